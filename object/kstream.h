// KStream: the base of an object stream, which reads one object of the
// model from a file or writes one to a file. Concrete streams come from
// loaded libraries, registered in the object registry under their file
// extension; KStreamGet and its kin make them by file name.
//
// The base opens and creates nothing: every stream operation fails until a
// subclass overrides it.
#pragma once

#include "kernel/strings/kstring.h"
#include "object/kobject.h"
#include "object/kstreamoptions.h"

typedef HdlKObjectTemplate<KStreamOptions> HdlKStreamOptions;

class KStream : public KObject {
    KCLASSID_DECLARE(KStream)

public:
    KStream();
    ~KStream() override;

    // Copies the text (null reads as empty).
    virtual void SetFileName(char const* pFileName);
    virtual char const* GetFileName() const;
    // True when the file opens for reading.
    virtual bool IsStreamExist();
    // IsStreamExist, through the virtual call.
    virtual bool IsStreamValid();
    // The base has no options: null.
    virtual KStreamOptions* StreamGetCreateOptions();
    virtual KStreamOptions* StreamGetOpenOptions();
    virtual void StreamReleaseOptions(KStreamOptions* pOptions);
    // All false in the base.
    virtual bool StreamCreate(HdlKStreamOptions pOptions);
    virtual bool StreamOpen(HdlKStreamOptions pOptions);
    virtual bool StreamClose();
    virtual bool StreamIsContinuous();

    HdlKObject GetObject() const { return mObject; }
    void SetObject(HdlKObject pObject) { mObject = pObject; }

private:
    HdlKObject mObject;
    KString mFileName;
};

typedef HdlKObjectTemplate<KStream> HdlKStream;

// A new stream for the file, made by the entry named after the file's
// extension in the group (null: ""), its file name set: the name itself when
// the file exists, else, with pSearch, the resource path "/" the name when
// that exists. The null handle when no stream class is registered, when the
// registered creator makes something that is not a KStream (it is
// destroyed), or when the file is not found. The caller destroys the stream.
HdlKStream KStreamGet(char const* pFileName, char const* pGroup, bool pSearch);
// The same without looking for the file.
HdlKStream KStreamGetNoCheck(char const* pFileName, char const* pGroup);
// Opens a stream on the file for the object; the stream's object after a
// successful open, else the null handle. The stream is gone afterwards.
HdlKObject KStreamReadObject(char const* pFileName, HdlKObject pObject, char const* pGroup, bool pSearch);
// Creates a stream on the file from the object; true when it was created.
bool KStreamWriteObject(char const* pFileName, HdlKObject pObject, char const* pGroup);

// Where KStreamGet searches; null or "" brings the default back. True.
bool KStreamSetResourcePath(char const* pPath);
// The stored path; when empty it first becomes the master directory
// followed by "/system".
char const* KStreamGetResourcePath();
