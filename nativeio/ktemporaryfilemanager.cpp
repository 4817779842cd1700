#include "nativeio/ktemporaryfilemanager.h"

#include <unistd.h>

#include <memory>

#include "kernel/io/kdir.h"
#include "kernel/io/kfile.h"
#include "nativeio/kvynobjectmanager.h"

namespace vynsdk_400 {

namespace {
KCallbackFunction FileNewFunction() {
    return static_cast<KCallbackFunction>(&KTemporaryFileManager::FileNewEvent);
}
}  // namespace

KTemporaryFileManager::MyFileStruct::~MyFileStruct() {
    if (!mDelete) return;
    // Failures are of no consequence: the file may be gone already.
    KFile::Remove(mPath);
    int lSlash = mPath.ReverseFind('/');
    int lBackslash = mPath.ReverseFind('\\');
    int lLast = lSlash > lBackslash ? lSlash : lBackslash;
    if (lLast < 0) return;
    KString lDirectory = mPath.Left(static_cast<unsigned int>(lLast + 1));
    // rmdir removes a directory only while it is empty, so nothing that
    // arrived in it meanwhile is ever deleted with it.
    KDir lDir;
    if (lDir.IsEmpty(lDirectory)) rmdir(lDirectory);
}

KTemporaryFileManager::KTemporaryFileManager() : mKeepAll(true) { KVynObject_Register(this, FileNewFunction()); }

KTemporaryFileManager::~KTemporaryFileManager() {
    KVynObject_Unregister(this, FileNewFunction());
    CleanAllFile();
}

void* KTemporaryFileManager::IQuery(unsigned long pInterfaceId, int) {
    return pInterfaceId == 2 ? static_cast<ICallback*>(this) : nullptr;
}

void KTemporaryFileManager::Destroy(int) { delete this; }

void KTemporaryFileManager::AddFile(KString const& pPath, bool pDeleteLater) {
    if (!mPaths.insert(std::string(pPath.ToChars(), pPath.GetLen())).second) return;
    mFiles.push_back(new MyFileStruct(pPath, pDeleteLater));
}

void KTemporaryFileManager::CleanAllFile() {
    std::vector<MyFileStruct*> lFiles;
    lFiles.swap(mFiles);
    mPaths.clear();
    for (MyFileStruct* lFile : lFiles) {
        if (mKeepAll) lFile->mDelete = false;
        delete lFile;
    }
}

void KTemporaryFileManager::FileNewEvent(IRegister*, KEventBase* pEvent) {
    if (!pEvent || pEvent->GetTypeId() != kVynObjectEventType) return;
    if (static_cast<KVynObjectEvent*>(pEvent)->mCode == kVynObjectEventFileNew) CleanAllFile();
}

KTemporaryFileManager* GetTempFileManager() {
    // Destroyed with the other function statics when the library unloads.
    static std::unique_ptr<KTemporaryFileManager> sManager(new KTemporaryFileManager);
    return sManager.get();
}

}  // namespace vynsdk_400
