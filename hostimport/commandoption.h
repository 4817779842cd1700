// The option commands: small host commands that set one import or export
// setting each from a script, "<command> -v <value>" (or "-value"), and the
// three left from older versions. They change the settings in memory only;
// the settings file is written at unload or when a window stores them.
//
// Success sets the result "Success". A usage error shows the command's
// usage text as an error, returns failure and changes nothing: a wrong flag
// (the comparison is exact: "-V" is wrong) or argument count, a value that
// does not convert (a boolean such as "maybe" too), a rate not above 0 and
// at most 1000, an unknown import mode.
#pragma once

#include "vesk/marglist.h"
#include "vesk/mpxcommand.h"

namespace vynsdk_400 {

// Root of the family: the argument check, usage errors and success.
class CommandOption : public MPxCommand {
public:
    ~CommandOption() override;

protected:
    CommandOption();
    // Exactly two arguments, the first "-v" or "-value".
    static bool HasValueFlag(MArgList const& pArgs);
    // Shows the usage text as an error; answers failure.
    static MStatus UsageError(char const* pUsage);
    // Sets the result "Success"; answers success.
    static MStatus Succeed();
};

// Sets one boolean entry of the settings; the entry and the usage text are
// the command's.
class CommandBoolOption : public CommandOption {
public:
    ~CommandBoolOption() override;
    MStatus doIt(MArgList const& pArgs) override;

    unsigned int GetEntry() const { return mEntry; }
    char const* GetUsage() const { return mUsage; }

protected:
    CommandBoolOption(unsigned int pEntry, char const* pUsage);

private:
    unsigned int mEntry;
    char const* mUsage;
};

// "VYNImportShowUI", entry 43.
class CommandImportShowUI : public CommandBoolOption {
public:
    CommandImportShowUI();
    static void* creator();
};

// "VYNImportMergeBackNullPivots", entry 34.
class CommandImportMergeBackNullPivots : public CommandBoolOption {
public:
    CommandImportMergeBackNullPivots();
    static void* creator();
};

// "VYNImportConvertDeformingNullsToJoint", entry 45.
class CommandImportConvertDeformingNullsToJoint : public CommandBoolOption {
public:
    CommandImportConvertDeformingNullsToJoint();
    static void* creator();
};

// "VYNImportHardEdges", entry 46.
class CommandImportHardEdges : public CommandBoolOption {
public:
    CommandImportHardEdges();
    static void* creator();
};

// "VYNImportProtectDrivenKeys", entry 47.
class CommandImportProtectDrivenKeys : public CommandBoolOption {
public:
    CommandImportProtectDrivenKeys();
    static void* creator();
};

// "VYNExportShowUI", entry 49.
class CommandExportShowUI : public CommandBoolOption {
public:
    CommandExportShowUI();
    static void* creator();
};

// "VYNExportApplyConstantKeyReducer", entry 16.
class CommandExportApplyConstantKeyReducer : public CommandBoolOption {
public:
    CommandExportApplyConstantKeyReducer();
    static void* creator();
};

// "VYNExportEmbeddedTextures", entry 7.
class CommandExportEmbeddedTextures : public CommandBoolOption {
public:
    CommandExportEmbeddedTextures();
    static void* creator();
};

// "VYNExportConvert2Tif", entry 8.
class CommandExportConvert2Tif : public CommandBoolOption {
public:
    CommandExportConvert2Tif();
    static void* creator();
};

// "VYNExportHardEdges", entry 51.
class CommandExportHardEdges : public CommandBoolOption {
public:
    CommandExportHardEdges();
    static void* creator();
};

// "VYNExportInAscii", entry 3; the plug-in does not register it.
class CommandExportInAscii : public CommandBoolOption {
public:
    CommandExportInAscii();
    static void* creator();
};

// "VYNResamplingRate -v <rate>": both resampling rates, export first.
class CommandResamplingRate : public CommandOption {
public:
    ~CommandResamplingRate() override;
    static void* creator();
    MStatus doIt(MArgList const& pArgs) override;
    // Above 0 and at most 1000, as given and as the settings hold it.
    static bool IsAcceptedRate(double pRate);
};

// "VYNImportMode -v exmerge|add|merge" (any letter case): the import mode.
class CommandImportMode : public CommandOption {
public:
    ~CommandImportMode() override;
    static void* creator();
    MStatus doIt(MArgList const& pArgs) override;
};

// "VYNImportMerge": obsolete, always fails pointing at "VYNImportMode".
class CommandImportMerge : public CommandOption {
public:
    ~CommandImportMerge() override;
    static void* creator();
    MStatus doIt(MArgList const& pArgs) override;
};

// "VYNImportMergeAnimationOnly": obsolete, always fails likewise.
class CommandImportMergeAnimationOnly : public CommandOption {
public:
    ~CommandImportMergeAnimationOnly() override;
    static void* creator();
    MStatus doIt(MArgList const& pArgs) override;
};

// "VYNExportReplacePivotsByNulls": left from older versions; accepts
// anything, changes nothing and succeeds.
class CommandExportReplacePivotsByNulls : public CommandOption {
public:
    ~CommandExportReplacePivotsByNulls() override;
    static void* creator();
    MStatus doIt(MArgList const& pArgs) override;
};

}  // namespace vynsdk_400
