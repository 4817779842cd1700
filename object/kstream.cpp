/*
 * Makes a stream by asking the object registry for the file's extension, then runs a whole read or
 * write through it. KStreamGet and KStreamGetNoCheck both build on CreateStream and differ in
 * whether the file must be found. KStreamReadObject and KStreamWriteObject go on from there: they
 * put the object in, open or create, close, and destroy the stream. The search path is one
 * process-wide string.
 */
#include "object/kstream.h"

#include "kernel/base/kbaselib.h"
#include "kernel/io/kpath.h"
#include "object/kobjectregistry.h"

KCLASSID_IMPLEMENT(KStream, KObject, "KStream", -1)

namespace {

// Allocated on first use and not deleted, so the string stays usable while other statics are
// destroyed at exit.
KString& Global_StreamResourcePath() {
    static KString* sPath = new KString;
    return *sPath;
}

// Makes the object registered for the file's extension and keeps it only
// when it is a stream.
KStream* CreateStream(char const* pFileName, char const* pGroup) {
    if (!pFileName) return nullptr;
    KString lExtension = ExtractFileExtension(pFileName);
    IKObject* lCreated = Object_Create(pGroup ? pGroup : "", lExtension, nullptr, "", nullptr, 0);
    if (!lCreated) return nullptr;
    // static_cast checks nothing at run time, so IQuery and then Is must both succeed before the
    // downcast below.
    KObject* lObject = static_cast<KObject*>(lCreated->IQuery(KObject::kInterfaceId, 0));
    // lObject may be null here, so the destroy goes through lCreated.
    if (!lObject || !lObject->Is(KStream::ClassId)) {
        // A creator registered under an extension that makes something else.
        lCreated->Destroy(0);
        return nullptr;
    }
    return static_cast<KStream*>(lObject);
}

// Asks the handle again, so a stream that is already gone is skipped.
void DestroyStream(HdlKStream const& pStream) {
    if (KStream* lStream = pStream.Get()) lStream->Destroy(0);
}

}  // namespace

KStream::KStream() {}

KStream::~KStream() {}

void KStream::SetFileName(char const* pFileName) { mFileName = pFileName ? pFileName : ""; }

char const* KStream::GetFileName() const { return mFileName.ToChars(); }

bool KStream::IsStreamExist() { return FileExist(mFileName); }

bool KStream::IsStreamValid() { return IsStreamExist(); }

KStreamOptions* KStream::StreamGetCreateOptions() { return nullptr; }

KStreamOptions* KStream::StreamGetOpenOptions() { return nullptr; }

void KStream::StreamReleaseOptions(KStreamOptions*) {}

bool KStream::StreamCreate(HdlKStreamOptions) { return false; }

bool KStream::StreamOpen(HdlKStreamOptions) { return false; }

bool KStream::StreamClose() { return false; }

bool KStream::StreamIsContinuous() { return false; }

HdlKStream KStreamGet(char const* pFileName, char const* pGroup, bool pSearch) {
    KStream* lStream = CreateStream(pFileName, pGroup);
    if (!lStream) return HdlKStream();
    // The name as given wins over the resource path. It cannot be null here, as CreateStream has
    // refused null.
    if (FileExist(pFileName)) {
        lStream->SetFileName(pFileName);
        return HdlKStream(lStream);
    }
    if (pSearch) {
        // With the resource path "/data" and the name "a.x", this tries "/data/a.x". lPath is a
        // copy, so the stored path stays as it was.
        KString lPath(KStreamGetResourcePath());
        lPath += "/";
        lPath += pFileName;
        if (FileExist(lPath)) {
            lStream->SetFileName(lPath);
            return HdlKStream(lStream);
        }
    }
    // The caller gets a null handle and could not destroy the stream, so it must end here.
    lStream->Destroy(0);
    return HdlKStream();
}

HdlKStream KStreamGetNoCheck(char const* pFileName, char const* pGroup) {
    KStream* lStream = CreateStream(pFileName, pGroup);
    if (!lStream) return HdlKStream();
    lStream->SetFileName(pFileName);
    return HdlKStream(lStream);
}

HdlKObject KStreamReadObject(char const* pFileName, HdlKObject pObject, char const* pGroup, bool pSearch) {
    HdlKStream lHdl = KStreamGet(pFileName, pGroup, pSearch);
    KStream* lStream = lHdl.Get();
    if (!lStream) return HdlKObject();
    // Set before the open, so that an overriding StreamOpen can reach the object through
    // GetObject.
    lStream->SetObject(pObject);
    HdlKObject lResult;
    if (lStream->StreamOpen(HdlKStreamOptions())) {
        // A stream that went away while opening has nothing to give back.
        if ((lStream = lHdl.Get()) != nullptr) {
            // Taken before the stream is closed and destroyed. After a failed open the result
            // stays null, even when pObject was given.
            lResult = lStream->GetObject();
            lStream->StreamClose();
        }
    }
    DestroyStream(lHdl);
    return lResult;
}

bool KStreamWriteObject(char const* pFileName, HdlKObject pObject, char const* pGroup) {
    HdlKStream lHdl = KStreamGetNoCheck(pFileName, pGroup);
    KStream* lStream = lHdl.Get();
    if (!lStream) return false;
    lStream->SetObject(pObject);
    bool lCreated = lStream->StreamCreate(HdlKStreamOptions());
    if (lCreated && (lStream = lHdl.Get()) != nullptr) lStream->StreamClose();
    DestroyStream(lHdl);
    // Reports the creation only; the result of StreamClose is not looked at.
    return lCreated;
}

bool KStreamSetResourcePath(char const* pPath) {
    Global_StreamResourcePath() = pPath ? pPath : "";
    return true;
}

char const* KStreamGetResourcePath() {
    KString& lPath = Global_StreamResourcePath();
    if (lPath.IsEmpty()) {
        lPath = KLib_GetMasterDirectory();
        lPath += "/system";
    }
    return lPath.ToChars();
}
