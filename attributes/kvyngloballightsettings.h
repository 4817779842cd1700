// KVynGlobalLightSettings: the scene's ambient light, fog and shadows.
#pragma once

#include <cstdint>
#include <vector>

#include "attributes/kvyncolor.h"
#include "kernel/base/kerror.h"
#include "kernel/math/kvynvector4.h"

namespace vynsdk_400 {

// Setters defined inline here store what they are given, while the fog range and the shadow
// intensity go through clamping setters. Shadow planes are held by value in the order they were
// added.
class KVynGlobalLightSettings {
public:
    // eErrorCount must stay last: it sizes the table of error texts, whose entries stand in the
    // order of these values.
    enum EError { eIndexOutOfRange = 0, eErrorCount };
    enum EFogMode : int32_t { eLinear = 0, eExponential = 1, eSquareExponential = 2 };

    struct KVynShadowPlane {
        // A new plane is enabled, passes through the origin and has its normal along positive Y.
        KVynShadowPlane() : mEnable(true), mOrigin(0.0, 0.0, 0.0, 0.0), mNormal(0.0, 1.0, 0.0, 0.0) {}
        KVynShadowPlane(KVynShadowPlane const&) = default;
        KVynShadowPlane& operator=(KVynShadowPlane const&) = default;

        bool mEnable;
        KVynVector4 mOrigin;
        KVynVector4 mNormal;
    };

    KVynGlobalLightSettings();
    ~KVynGlobalLightSettings();

    // The defaults; every shadow plane removed.
    void RestoreDefaultSettings();

    void SetAmbientColor(KVynColor pColor) { mAmbientColor = pColor; }
    KVynColor GetAmbientColor() const { return mAmbientColor; }
    void SetFogEnable(bool pEnable) { mFogEnable = pEnable; }
    bool GetFogEnable() const { return mFogEnable; }
    void SetFogColor(KVynColor pColor) { mFogColor = pColor; }
    KVynColor GetFogColor() const { return mFogColor; }
    void SetFogMode(EFogMode pMode) { mFogMode = pMode; }
    EFogMode GetFogMode() const { return mFogMode; }
    // Stored as given, with no range check, unlike the fog distances.
    void SetFogDensity(double pDensity) { mFogDensity = pDensity; }
    double GetFogDensity() const { return mFogDensity; }
    // Kept within [0, fog end].
    void SetFogStart(double pStart);
    double GetFogStart() const { return mFogStart; }
    // Kept at or above the fog start.
    void SetFogEnd(double pEnd);
    double GetFogEnd() const { return mFogEnd; }
    void SetShadowEnable(bool pEnable) { mShadowEnable = pEnable; }
    bool GetShadowEnable() const { return mShadowEnable; }
    // Kept within [0, 300].
    void SetShadowIntensity(double pIntensity);
    double GetShadowIntensity() const { return mShadowIntensity; }

    // Cast to int so that the signed index in GetShadowPlane is compared with a signed count.
    int GetShadowPlaneCount() const { return static_cast<int>(mShadowPlanes.size()); }
    // Null with "Index out of range." outside the list.
    KVynShadowPlane* GetShadowPlane(int pIndex);
    // Growing the vector may move its elements, so a pointer from an earlier GetShadowPlane must
    // be fetched again afterwards.
    void AddShadowPlane(KVynShadowPlane pPlane) { mShadowPlanes.push_back(pPlane); }
    void RemoveAllShadowPlanes() { mShadowPlanes.clear(); }

    // Values and planes; the error holder is not copied.
    KVynGlobalLightSettings& operator=(KVynGlobalLightSettings const& pOther);

    KError& GetError() { return mError; }
    int GetLastErrorID() const { return mError.GetLastErrorID(); }
    char const* GetLastErrorString() const { return mError.GetLastErrorString(); }

private:
    // Only assignment is offered: to duplicate settings, construct an object with the defaults and
    // assign to it.
    KVynGlobalLightSettings(KVynGlobalLightSettings const&) = delete;

    KVynColor mAmbientColor;
    bool mFogEnable;
    KVynColor mFogColor;
    EFogMode mFogMode;
    // The setters, the defaults and assignment keep 0 <= mFogStart <= mFogEnd, and neither setter
    // lets a NaN in.
    double mFogStart;
    double mFogEnd;
    double mFogDensity;
    bool mShadowEnable;
    double mShadowIntensity;
    std::vector<KVynShadowPlane> mShadowPlanes;
    // A failed plane lookup sets this; a later successful lookup does not clear it.
    KError mError;
};

}  // namespace vynsdk_400
