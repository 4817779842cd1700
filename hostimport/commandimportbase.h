// CommandImportBase: the base of the import command and the take queries,
// holding the one import driver kept open between commands with the name
// of the file it was opened with.
#pragma once

#include "kernel/strings/kstring.h"
#include "vesk/marglist.h"
#include "vesk/mpxcommand.h"

namespace vynsdk_400 {

class VynVeskImport;

class CommandImportBase : public MPxCommand {
public:
    ~CommandImportBase() override;
    MStatus doIt(MArgList const& pArgs) override = 0;

    // Deletes the shared driver (closing its file); the name is kept.
    static void ReleaseImporter();

    // Null when no file is held open.
    static VynVeskImport* smImporter;
    // Constant-initialised, so valid before any code of the library runs.
    static KString smFileName;

protected:
    CommandImportBase();
};

}  // namespace vynsdk_400
