// KVynMesh: the polygon mesh geometry.
#pragma once

#include "attributes/kvyngeometry.h"

namespace vynsdk_400 {

class KVynMesh : public KVynGeometry {
public:
    explicit KVynMesh(KVynSdkManager& pManager);
    ~KVynMesh() override;

    EAttributeType GetAttributeType() const override { return eMesh; }
    KString GetTypeName() override { return KString("Mesh"); }
    KStringList GetTypeFlags() override { return KStringList(); }

    // The geometry's content (layers, points, links, shapes, pivot).
    KVynMesh& operator=(KVynMesh& pSource);

private:
    KVynMesh(KVynMesh const&) = delete;
};

}  // namespace vynsdk_400
