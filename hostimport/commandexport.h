// "VYNExport": shows the export window or exports the host scene at once.
// The window's button runs it again with the caller "VYNExportDialog": the
// controls are then read back into the settings and the export runs.
//
//   VYNExport -f|-file <name> [-caller <name>]
//
// The result "Success" is set only when the export succeeded; a failed
// export shows an error that names the log file.
#pragma once

#include "kernel/strings/kstring.h"
#include "vesk/marglist.h"
#include "vesk/mpxcommand.h"
#include "vesk/mstring.h"

namespace vynsdk_400 {

class CommandExport : public MPxCommand {
public:
    CommandExport();
    ~CommandExport() override;
    static void* creator();
    MStatus doIt(MArgList const& pArgs) override;

    MStatus DisplayExportDialog(MString const& pFileName);
    // One export driver for the length of the call; on failure the cause
    // it knows, with the file's name, in pCause (empty when it knows none).
    MStatus ExportFile(MString const& pFileName, KString* pCause = nullptr);

private:
    // False, with an error shown and nothing stored, when a control cannot
    // be read or the rate is refused.
    bool ReadBack();
};

}  // namespace vynsdk_400
