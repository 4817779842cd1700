/*
 * Sets up the three OBJ options, one for import and two for export, on top of the shared stream
 * options. Construction runs Reset, so a new object starts with the defaults.
 */
#include "formats/geometry/obj/kstreamoptionsobj.h"

namespace vynsdk_400 {

KCLASSID_IMPLEMENT(KStreamOptionsObj, KStreamOptionsBase, "KStreamOptionsObj", -1)

KStreamOptionsObj::KStreamOptionsObj() { KStreamOptionsObj::Reset(); }

KStreamOptionsObj::~KStreamOptionsObj() = default;

KStreamOptionsObj* KStreamOptionsObjCreate() { return new KStreamOptionsObj; }

bool KStreamOptionsObj::Is(int pClassId) const {
    return pClassId == StaticClassId() || KStreamOptionsBase::Is(pClassId);
}

void KStreamOptionsObj::Reset() {
    // Names KStreamOptions rather than the direct base, so a Reset in KStreamOptionsBase is not
    // run.
    KStreamOptions::Reset();
    SetSlot(kOptionCreateReferenceNode, 1, kModeImport, kTypeBool, "Create Reference Node", kOptionNone);
    SetSlot(kOptionForceTriangulation, 0, kModeExport, kTypeBool, "Force Triangulation", kOptionNone);
    SetSlot(kOptionEvaluateDeformations, 1, kModeExport, kTypeBool, "Evaluate Link/Shape deformations",
            kOptionNone);
}

KStreamOptionsObj& KStreamOptionsObj::operator=(KStreamOptionsObj const& pOther) {
    // With the copy constructor deleted, options are copied by assigning to an existing object.
    KStreamOptionsBase::operator=(pOther);
    return *this;
}

}  // namespace vynsdk_400
