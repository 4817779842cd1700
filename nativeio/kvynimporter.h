// KVynImporter: the import front: opens a file and fills a scene from it.
// The manager creates, lists and destroys it.
#pragma once

namespace vynsdk_400 {

class KVynSdkManager;

class KVynImporter {
public:
    explicit KVynImporter(KVynSdkManager& pManager);
    virtual ~KVynImporter();

    KVynSdkManager& GetSdkManager() const { return mManager; }

private:
    KVynImporter(KVynImporter const&) = delete;
    KVynImporter& operator=(KVynImporter const&) = delete;

    KVynSdkManager& mManager;
};

}  // namespace vynsdk_400
