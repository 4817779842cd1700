// KVynNurb: the NURBS surface geometry.
#pragma once

#include "attributes/kvyngeometry.h"

namespace vynsdk_400 {

class KVynNurb : public KVynGeometry {
public:
    explicit KVynNurb(KVynSdkManager& pManager);
    ~KVynNurb() override;

    EAttributeType GetAttributeType() const override { return eNurb; }
    KString GetTypeName() override { return KString("Nurb"); }
    KStringList GetTypeFlags() override { return KStringList(); }

    // The geometry's content (layers, points, links, shapes, pivot).
    KVynNurb& operator=(KVynNurb& pSource);

private:
    KVynNurb(KVynNurb const&) = delete;
};

}  // namespace vynsdk_400
