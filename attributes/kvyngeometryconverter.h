// KVynGeometryConverter: turns NURBS surfaces and patches into meshes and
// one into the other. Created and destroyed by the manager.
#pragma once

namespace vynsdk_400 {

class KVynSdkManager;

class KVynGeometryConverter {
public:
    explicit KVynGeometryConverter(KVynSdkManager& pManager) : mManager(pManager) {}
    virtual ~KVynGeometryConverter() {}

    KVynSdkManager& GetSdkManager() const { return mManager; }

private:
    KVynGeometryConverter(KVynGeometryConverter const&) = delete;
    KVynGeometryConverter& operator=(KVynGeometryConverter const&) = delete;

    KVynSdkManager& mManager;
};

}  // namespace vynsdk_400
