// Base of plug-in file translators, and the file object the host hands them.
#pragma once

#include "vesk/mstring.h"

// Carries one file name from the host to a plug-in translator and defines the calls a translator
// answers. Both setters overwrite the same string, so the last call wins. Subclasses override the
// virtual methods they support.
class MFileObject {
public:
    MFileObject() = default;
    MStatus setRawFullName(const MString& pName) { mFullName = pName; return MStatus::kSuccess; }
    MStatus setFullName(const MString& pName) { mFullName = pName; return MStatus::kSuccess; }
    MString rawFullName() const { return mFullName; }
    MString fullName() const { return mFullName; }
    // No resolving happens: after setRawFullName("a/b.x") this, rawFullName and fullName all give
    // "a/b.x".
    MString resolvedFullName() const { return mFullName; }
    // The name without its directory.
    MString name() const;
    MString resolvedName() const { return name(); }
    // The directory with its trailing "/", "" when the name has none.
    MString path() const;
    MString resolvedPath() const { return path(); }
    bool exists() const;

private:
    MString mFullName;
};

class MPxFileTranslator {
public:
    enum FileAccessMode {
        kUnknownAccessMode = 0, kOpenAccessMode = 1, kReferenceAccessMode = 2, kImportAccessMode = 3,
        kSaveAccessMode = 4, kExportAccessMode = 5, kExportActiveAccessMode = 6
    };
    // A match is 0, so compare with the enumerators; as a plain condition kIsMyFileType tests
    // false.
    enum MFileKind { kIsMyFileType = 0, kCouldBeMyFileType = 1, kNotMyFileType = 2 };

    MPxFileTranslator() = default;
    virtual ~MPxFileTranslator() = default;
    virtual MStatus reader(const MFileObject& pFile, const MString& pOptions, FileAccessMode pMode);
    virtual MStatus writer(const MFileObject& pFile, const MString& pOptions, FileAccessMode pMode);
    // Independent of reader: a subclass overriding only reader still answers false here.
    virtual bool haveReadMethod() const { return false; }
    virtual bool haveWriteMethod() const { return false; }
    virtual bool haveNamespaceSupport() const { return false; }
    virtual MString defaultExtension() const { return MString(); }
    virtual MString filter() const;
    virtual bool canBeOpened() const { return true; }
    // The short pSize can describe at most 32767 bytes of pBuffer.
    virtual MFileKind identifyFile(const MFileObject& pFile, const char* pBuffer, short pSize) const;
};
