// Scene pieces the geometry writer tests share.
#pragma once

#include "attributes/kvynnurb.h"
#include "kernel/math/kvynvector4.h"
#include "scene/kvynsdkmanager.h"

namespace vyntest {

// A flat bilinear patch over the unit square of the XZ plane, ready to be
// triangulated; null when the surface cannot be set up.
inline vynsdk_400::KVynNurb* UnitSquareNurb(vynsdk_400::KVynSdkManager& pManager) {
    using namespace vynsdk_400;
    KVynNurb* lNurb = pManager.CreateKVynNurb();
    if (!lNurb || !lNurb->SetOrder(2, 2) || !lNurb->InitControlPoints(2, KVynNurb::eOpen, 2, KVynNurb::eOpen))
        return nullptr;
    lNurb->SetStep(1, 1);
    for (int k = 0; k < 4; ++k) lNurb->GetUKnotVector()[k] = lNurb->GetVKnotVector()[k] = k < 2 ? 0.0 : 1.0;
    KVynVector4* lPoints = lNurb->GetControlPoints();
    lPoints[0] = KVynVector4(0, 0, 0, 1);
    lPoints[1] = KVynVector4(1, 0, 0, 1);
    lPoints[2] = KVynVector4(0, 0, 1, 1);
    lPoints[3] = KVynVector4(1, 0, 1, 1);
    return lNurb;
}

}  // namespace vyntest
