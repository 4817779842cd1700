// KVynPatch: the patch surface geometry.
#pragma once

#include "attributes/kvyngeometry.h"

namespace vynsdk_400 {

class KVynPatch : public KVynGeometry {
public:
    explicit KVynPatch(KVynSdkManager& pManager);
    ~KVynPatch() override;

    EAttributeType GetAttributeType() const override { return ePatch; }
    KString GetTypeName() override { return KString("Patch"); }
    KStringList GetTypeFlags() override { return KStringList(); }

    // The geometry's content (layers, points, links, shapes, pivot).
    KVynPatch& operator=(KVynPatch& pSource);

private:
    KVynPatch(KVynPatch const&) = delete;
};

}  // namespace vynsdk_400
