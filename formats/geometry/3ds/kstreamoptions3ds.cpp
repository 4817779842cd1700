/*
 * Holds the switches a 3DS read or write consults, plus three counts that this class stores but
 * does not interpret. The constructor runs Reset, so a new object starts with its defaults.
 * Assignment copies the base's state first and the counts after it.
 */
#include "formats/geometry/3ds/kstreamoptions3ds.h"

namespace vynsdk_400 {

KCLASSID_IMPLEMENT(KStreamOptions3ds, KStreamOptionsBase, "KStreamOptions3ds", -1)

KStreamOptions3ds::KStreamOptions3ds() : mContentCounts{} { KStreamOptions3ds::Reset(); }

KStreamOptions3ds::~KStreamOptions3ds() = default;

KStreamOptions3ds* KStreamOptions3dsCreate() { return new KStreamOptions3ds; }

bool KStreamOptions3ds::Is(int pClassId) const {
    return pClassId == StaticClassId() || KStreamOptionsBase::Is(pClassId);
}

bool KStreamOptions3ds::HandleTakes() const { return true; }

void KStreamOptions3ds::Reset() {
    // The qualified name goes to KStreamOptions, past the direct base KStreamOptionsBase, so a
    // Reset defined there is not run from here.
    KStreamOptions::Reset();
    SetSlot(kOptionCreateReferenceNode, 0, kModeBoth, kTypeBool, "Create Reference Node", kOptionNone);
    SetSlot(kOptionMaterials, 1, kModeBoth, kTypeBool, "Materials", kOptionNone);
    // The last argument ties this option to kOptionMaterials; the other slots set here pass
    // kOptionNone.
    SetSlot(kOptionTextureMapping, 1, kModeBoth, kTypeBool, "Texture Mapping", kOptionMaterials);
    SetSlot(kOptionAnim, 1, kModeBoth, kTypeBool, "Anim", kOptionNone);
    SetSlot(kOptionGeometries, 1, kModeBoth, kTypeBool, "Geometries", kOptionNone);
    SetSlot(kOptionLights, 1, kModeBoth, kTypeBool, "Lights", kOptionNone);
    SetSlot(kOptionCamera, 1, kModeBoth, kTypeBool, "Camera", kOptionNone);
    SetSlot(kOptionAmbientLight, 1, kModeBoth, kTypeBool, "Ambient Light", kOptionNone);
    SetSlot(kOptionRescale, 1, kModeBoth, kTypeBool, "Rescale", kOptionNone);
    // Off by default, like Create Reference Node; the other slots set here start at 1.
    SetSlot(kOptionReduceKeys, 0, kModeImport, kTypeBool, "Reduce Keys", kOptionNone);
    SetSlot(kOptionSmoothGroup, 1, kModeBoth, kTypeBool, "Smooth Group", kOptionNone);
    SetSlot(kOptionUVPerPolygon, 1, kModeExport, kTypeBool, "UV per polygon", kOptionNone);
    for (int i = 0; i < kContentCountCount; ++i) mContentCounts[i] = 0;
}

KStreamOptions3ds& KStreamOptions3ds::operator=(KStreamOptions3ds const& pOther) {
    if (this == &pOther) return *this;
    KStreamOptionsBase::operator=(pOther);
    for (int i = 0; i < kContentCountCount; ++i) mContentCounts[i] = pOther.mContentCounts[i];
    return *this;
}

void KStreamOptions3ds::SetContentCount(EContentCount pCount, int pValue) {
    // An enum can carry a value outside its list through a cast, so the index is tested before it
    // reaches the array.
    if (pCount < 0 || pCount >= kContentCountCount) return;
    mContentCounts[pCount] = pValue;
}

int KStreamOptions3ds::GetContentCount(EContentCount pCount) const {
    if (pCount < 0 || pCount >= kContentCountCount) return 0;
    return mContentCounts[pCount];
}

}  // namespace vynsdk_400
