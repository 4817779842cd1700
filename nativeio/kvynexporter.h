// KVynExporter: the export front: writes a scene into a file.
// The manager creates, lists and destroys it.
#pragma once

namespace vynsdk_400 {

class KVynSdkManager;

class KVynExporter {
public:
    explicit KVynExporter(KVynSdkManager& pManager);
    virtual ~KVynExporter();

    KVynSdkManager& GetSdkManager() const { return mManager; }

private:
    KVynExporter(KVynExporter const&) = delete;
    KVynExporter& operator=(KVynExporter const&) = delete;

    KVynSdkManager& mManager;
};

}  // namespace vynsdk_400
