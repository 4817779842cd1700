// VynVeskTranslator: the host file translator "Vyn". It does no work of its
// own: reading runs "VYNImport", writing "VYNExport", each with the file's
// full name as a string literal and the caller "VYNVeskTranslator", so every
// import and export goes through the commands, and the host learns their
// status.
#pragma once

#include "vesk/mpxfiletranslator.h"
#include "vesk/mstring.h"

namespace vynsdk_400 {

class VynVeskTranslator : public MPxFileTranslator {
public:
    VynVeskTranslator();
    ~VynVeskTranslator() override;
    static void* creator();

    // The status of the command run; a name holding control bytes other
    // than line feed and tab, which no literal carries unchanged, fails.
    MStatus reader(MFileObject const& pFile, MString const& pOptions, FileAccessMode pMode) override;
    MStatus writer(MFileObject const& pFile, MString const& pOptions, FileAccessMode pMode) override;
    bool haveReadMethod() const override;
    bool haveWriteMethod() const override;
    MString defaultExtension() const override;
    bool canBeOpened() const override;
    // Ours: a name whose extension is the default one (any case), or any
    // name when the buffer starts like a native file (binary or text).
    MFileKind identifyFile(MFileObject const& pFile, char const* pBuffer, short pSize) const override;

    // "<command> -f <literal of the name> -caller "VYNVeskTranslator"".
    static MString BuildCommand(char const* pCommand, MString const& pFullName);
    // Whether the first bytes are those of a binary or a text native file.
    static bool StartsLikeNativeFile(char const* pBuffer, int pSize);
    // Whether a literal carries the text unchanged.
    static bool IsQuotable(MString const& pText);

private:
    MStatus RunCommand(char const* pCommand, MFileObject const& pFile);
};

}  // namespace vynsdk_400
