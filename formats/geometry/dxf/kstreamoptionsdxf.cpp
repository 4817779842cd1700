/*
 * Sets up the DXF import and export options and their defaults. The object derivation is held
 * twice, as a member and as the chosen entry of a list option: setting it writes both, while
 * reading it lets the list option win and brings the member up to date. Construction goes through
 * Reset, so new and reset objects start from the same defaults.
 */
#include "formats/geometry/dxf/kstreamoptionsdxf.h"

namespace vynsdk_400 {

KCLASSID_IMPLEMENT(KStreamOptionsDxf, KStreamOptionsBase, "KStreamOptionsDxf", -1)

namespace {

// Option 6 lists its labels Layer, Block, Entity.
enum : int { kLabelLayer = 0, kLabelBlock = 1, kLabelEntity = 2 };

}  // namespace

KStreamOptionsDxf::KStreamOptionsDxf() : mObjectDerivation(kByLayer), mBlockCopyBudget(0) { KStreamOptionsDxf::Reset(); }

KStreamOptionsDxf::~KStreamOptionsDxf() = default;

KStreamOptionsDxf* KStreamOptionsDxfCreate() { return new KStreamOptionsDxf; }

bool KStreamOptionsDxf::Is(int pClassId) const {
    return pClassId == StaticClassId() || KStreamOptionsBase::Is(pClassId);
}

void KStreamOptionsDxf::Reset() {
    KStreamOptions::Reset();
    SetSlot(kOptionCreateReferenceNode, 1, kModeImport, kTypeBool, "Create Reference Node", kOptionNone);
    SetSlot(kOptionForceTriangulation, 1, kModeExport, kTypeBool, "Force Triangulation", kOptionNone);
    SetSlot(kOptionEvaluateDeformations, 1, kModeExport, kTypeBool, "Evaluate Link/Shape deformations",
            kOptionNone);
    SetSlot(kOptionWeldVertices, 1, kModeImport, kTypeBool, "Weld Vertices", kOptionNone);
    SetSlot(kOptionObjectDerivation, 0, kModeImport, kTypeNone, "Object Derivation", kOptionNone);
    SetSlot(kOptionObjectDerivationList, kLabelLayer, kModeImport, kTypeList, "Layer~Block~Entity", kOptionNone);
    // Matches the list default kLabelLayer set above; the two must change together.
    mObjectDerivation = kByLayer;
    mBlockCopyBudget = 0;
}

KStreamOptionsDxf& KStreamOptionsDxf::operator=(KStreamOptionsDxf const& pOther) {
    if (this == &pOther) return *this;
    // The base copies its own part; the two members declared here have to be copied by hand.
    KStreamOptionsBase::operator=(pOther);
    mObjectDerivation = pOther.mObjectDerivation;
    mBlockCopyBudget = pOther.mBlockCopyBudget;
    return *this;
}

void KStreamOptionsDxf::SetObjectDerivation(EObjectDerivation pDerivation) {
    mObjectDerivation = pDerivation;
    // Derivation values are mapped to list positions case by case, so the two enums need not share
    // numbers.
    switch (pDerivation) {
        case kByLayer: SetOption(kOptionObjectDerivationList, kLabelLayer); break;
        case kByBlock: SetOption(kOptionObjectDerivationList, kLabelBlock); break;
        case kByEntity: SetOption(kOptionObjectDerivationList, kLabelEntity); break;
    }
}

KStreamOptionsDxf::EObjectDerivation KStreamOptionsDxf::GetObjectDerivation() {
    // The list option may have been changed directly through SetOption, so it is read afresh on
    // each call. This updates the member, which is why the method is not const.
    switch (GetOption(kOptionObjectDerivationList)) {
        case kLabelLayer: mObjectDerivation = kByLayer; break;
        case kLabelBlock: mObjectDerivation = kByBlock; break;
        case kLabelEntity: mObjectDerivation = kByEntity; break;
        // A list value outside the three labels leaves the last known derivation in force.
        default: break;
    }
    return mObjectDerivation;
}

}  // namespace vynsdk_400
