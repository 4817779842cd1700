// The media files that reading native files extracted to disk. Files this
// process created are marked for deletion; a file-new event or the unload
// removes them, unless the keep-all setting (on from the start) holds them.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "kernel/strings/kstring.h"
#include "object/iregister.h"
#include "object/kplug.h"

namespace vynsdk_400 {

class KTemporaryFileManager : public ICallback {
public:
    struct MyFileStruct {
        MyFileStruct(KString const& pPath, bool pDelete) : mPath(pPath), mDelete(pDelete) {}
        // Removes the file when marked, then its directory when that is
        // left empty.
        ~MyFileStruct();
        bool IsEqual(KString const& pPath) const { return mPath == pPath; }
        MyFileStruct& operator=(MyFileStruct const& pOther) {
            mPath = pOther.mPath;
            return *this;
        }

        KString mPath;
        bool mDelete;

    private:
        MyFileStruct(MyFileStruct const&) = delete;
    };

    // Registers for the file-new event (which brings the event manager into
    // being).
    KTemporaryFileManager();
    ~KTemporaryFileManager() override;

    void* IQuery(unsigned long pInterfaceId, int pParam) override;
    void Destroy(int pLocal) override;

    // Nothing when the path is listed already (the first flag stays).
    void AddFile(KString const& pPath, bool pDeleteLater);
    void SetKeepAllFileOverride(bool pKeepAll) { mKeepAll = pKeepAll; }
    bool GetKeepAllFileOverride() const { return mKeepAll; }
    // Removes the marked files (none while keep-all is on) and empties the list.
    void CleanAllFile();
    // Code 15 cleans up; other codes are ignored and left unhandled.
    void FileNewEvent(IRegister* pRegister, KEventBase* pEvent);

    int GetFileCount() const { return static_cast<int>(mFiles.size()); }
    KString const& GetFilePath(int pIndex) const { return mFiles[static_cast<size_t>(pIndex)]->mPath; }
    bool GetFileDelete(int pIndex) const { return mFiles[static_cast<size_t>(pIndex)]->mDelete; }

private:
    KTemporaryFileManager(KTemporaryFileManager const&) = delete;
    KTemporaryFileManager& operator=(KTemporaryFileManager const&) = delete;

    bool mKeepAll;
    std::vector<MyFileStruct*> mFiles;
    // The listed paths, so that adding stays constant-time however many.
    std::unordered_set<std::string> mPaths;
};

// The single manager, made on the first call and destroyed at unload.
KTemporaryFileManager* GetTempFileManager();

}  // namespace vynsdk_400
