// KVynImageConverter: converts texture media between image files. Created
// and destroyed by the manager.
#pragma once

namespace vynsdk_400 {

class KVynSdkManager;

class KVynImageConverter {
public:
    explicit KVynImageConverter(KVynSdkManager& pManager) : mManager(pManager) {}
    virtual ~KVynImageConverter() {}

    KVynSdkManager& GetSdkManager() const { return mManager; }

private:
    KVynImageConverter(KVynImageConverter const&) = delete;
    KVynImageConverter& operator=(KVynImageConverter const&) = delete;

    KVynSdkManager& mManager;
};

}  // namespace vynsdk_400
