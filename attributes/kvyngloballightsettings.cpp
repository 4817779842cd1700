/*
 * Keeps a set of ambient, fog and shadow values, clamping the fog range and shadow intensity as
 * they are set. Construction and reset share one routine for the defaults, so a new field needs a
 * value there and a line in the assignment operator. A shadow plane lookup outside the list
 * reports through the object's own error holder.
 */
#include "attributes/kvyngloballightsettings.h"

namespace vynsdk_400 {

namespace {
char const* const kLightSettingsErrorTexts[KVynGlobalLightSettings::eErrorCount] = {"Index out of range."};
}

KVynGlobalLightSettings::KVynGlobalLightSettings() : mError(kLightSettingsErrorTexts, eErrorCount) {
    RestoreDefaultSettings();
}

KVynGlobalLightSettings::~KVynGlobalLightSettings() {}

void KVynGlobalLightSettings::RestoreDefaultSettings() {
    mAmbientColor = KVynColor(0.4, 0.4, 0.4, 0.0);
    mFogEnable = false;
    mFogColor = KVynColor(1.0, 1.0, 1.0, 0.0);
    mFogMode = eLinear;
    // The fog fields are written directly because during construction mFogEnd holds no value yet
    // for SetFogStart to compare with.
    mFogStart = 0.3;
    mFogEnd = 1000.0;
    mFogDensity = 0.002;
    mShadowEnable = false;
    mShadowIntensity = 0.0;
    mShadowPlanes.clear();
}

// A NaN fails every comparison and would slip past the bounds, so each
// setter tests for the in-range case and falls to the lower bound otherwise.
void KVynGlobalLightSettings::SetFogStart(double pStart) {
    if (pStart > mFogEnd)
        mFogStart = mFogEnd;
    else if (pStart >= 0.0)
        mFogStart = pStart;
    else
        mFogStart = 0.0;
}

// The two fog bounds limit each other, so call order matters: going from 500..1000 to 10..100, the
// start must be set first, or the end of 100 is raised to 500.
void KVynGlobalLightSettings::SetFogEnd(double pEnd) { mFogEnd = pEnd >= mFogStart ? pEnd : mFogStart; }

void KVynGlobalLightSettings::SetShadowIntensity(double pIntensity) {
    if (pIntensity > 300.0)
        mShadowIntensity = 300.0;
    else if (pIntensity >= 0.0)
        mShadowIntensity = pIntensity;
    else
        mShadowIntensity = 0.0;
}

KVynGlobalLightSettings::KVynShadowPlane* KVynGlobalLightSettings::GetShadowPlane(int pIndex) {
    if (pIndex < 0 || pIndex >= GetShadowPlaneCount()) {
        mError.SetLastErrorID(eIndexOutOfRange);
        return nullptr;
    }
    // This points into the vector, so adding or clearing planes can invalidate it.
    return &mShadowPlanes[static_cast<size_t>(pIndex)];
}

KVynGlobalLightSettings& KVynGlobalLightSettings::operator=(KVynGlobalLightSettings const& pOther) {
    if (&pOther == this) return *this;
    mAmbientColor = pOther.mAmbientColor;
    mFogEnable = pOther.mFogEnable;
    mFogColor = pOther.mFogColor;
    mFogMode = pOther.mFogMode;
    // Copied without the setters, which would clamp against this object's old range; the source
    // pair is already in order.
    mFogStart = pOther.mFogStart;
    mFogEnd = pOther.mFogEnd;
    mFogDensity = pOther.mFogDensity;
    mShadowEnable = pOther.mShadowEnable;
    mShadowIntensity = pOther.mShadowIntensity;
    mShadowPlanes = pOther.mShadowPlanes;
    return *this;
}

}  // namespace vynsdk_400
