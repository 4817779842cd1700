// "VYNImport": opens a file into the shared import driver, checks the take,
// and either shows the import window or imports at once. The window's
// button runs it again with the caller "VYNImportDialog": the controls are
// then read back into the settings and the import runs.
//
//   VYNImport -f|-file <name> [-t|-take <index>] [-caller <name>] [-discardChanges]
//
// The result "Success" is set only when the import succeeded; a failed
// import shows an error that names the log file. "-discardChanges" lets an
// import into a new scene (mode 2) drop unsaved host changes without asking.
#pragma once

#include "hostimport/commandimportbase.h"
#include "kernel/strings/kstring.h"
#include "vesk/mstring.h"

namespace vynsdk_400 {

class CommandImport : public CommandImportBase {
public:
    CommandImport();
    ~CommandImport() override;
    static void* creator();
    MStatus doIt(MArgList const& pArgs) override;

    // Imports the shared driver's file with the take (-1: none) and releases
    // the driver.
    MStatus ImportFile(int pTakeIndex);
    // The take to import for the index given (-1 or less: none given) and
    // the file's take count: 0 or more a take, -1 none, kNoSuchTake refused.
    static int ResolveTake(int pTakeIndex, int pTakeCount);
    enum { kNoSuchTake = -2 };
    // Marks the take selected (or animation off for -1) on the driver's
    // importer and names it to the driver; answers the progress label.
    static KString SelectTake(VynVeskImport& pDriver, int pTakeIndex);
    // Builds and shows the import window for the shared driver's file;
    // failure when no file is open.
    MStatus DisplayImportDialog(MString const& pFileName);

private:
    // The window's controls into the settings, then the import.
    MStatus ReadBackAndImport(MString const& pFileName, bool pFileGiven);
};

}  // namespace vynsdk_400
