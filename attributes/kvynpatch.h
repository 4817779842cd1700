// KVynPatch: the patch surface geometry. A grid of U count x V count control
// points (U fastest) shaped by a patch type per direction; data only.
#pragma once

#include <cstdint>

#include "attributes/kvyngeometry.h"

namespace vynsdk_400 {

class KVynPatch : public KVynGeometry {
public:
    enum EPatchType : int32_t { eBezier = 0, eBezierQuadric, eCardinal, eBSpline, eLinear };

    explicit KVynPatch(KVynSdkManager& pManager);
    ~KVynPatch() override;

    EAttributeType GetAttributeType() const override { return ePatch; }
    KString GetTypeName() override { return KString("Patch"); }
    KStringList GetTypeFlags() override { return KStringList(); }

    // Both types linear, counts and steps 0, closed and capped flags off,
    // surface mode eHigh. The control points and the rest stay.
    void Reset();

    // Stores counts and types and sizes the control points to U · V.
    // Negative counts or a grid beyond kVynMaxGridPointCount are refused:
    // false, error eParameterOutOfRange, counts 0 and no control points.
    bool InitControlPoints(int pUCount, EPatchType pUType, int pVCount, EPatchType pVType);

    void SetStep(int pUStep, int pVStep) { mUStep = pUStep; mVStep = pVStep; }
    void SetClosed(bool pU, bool pV) { mUClosed = pU; mVClosed = pV; }
    void SetUCapped(bool pAtStart, bool pAtEnd) { mUCappedAtStart = pAtStart; mUCappedAtEnd = pAtEnd; }
    void SetVCapped(bool pAtStart, bool pAtEnd) { mVCappedAtStart = pAtStart; mVCappedAtEnd = pAtEnd; }
    void SetSurfaceMode(KVynGeometry::ESurfaceMode pMode) { mSurfaceMode = pMode; }

    EPatchType GetPatchUType() const { return mUType; }
    EPatchType GetPatchVType() const { return mVType; }
    int GetUCount() const { return mUCount; }
    int GetVCount() const { return mVCount; }
    int GetUStep() const { return mUStep; }
    int GetVStep() const { return mVStep; }
    bool GetUClosed() const { return mUClosed; }
    bool GetVClosed() const { return mVClosed; }
    bool GetUCappedAtStart() const { return mUCappedAtStart; }
    bool GetUCappedAtEnd() const { return mUCappedAtEnd; }
    bool GetVCappedAtStart() const { return mVCappedAtStart; }
    bool GetVCappedAtEnd() const { return mVCappedAtEnd; }
    KVynGeometry::ESurfaceMode GetSurfaceMode() const { return mSurfaceMode; }

    // Surface mode, steps, closed and capped flags, grid, then the
    // geometry's content (layers, points, links, shapes, pivot).
    KVynPatch& operator=(KVynPatch& pSource);

private:
    KVynPatch(KVynPatch const&) = delete;

    EPatchType mUType;
    EPatchType mVType;
    int32_t mUCount;
    int32_t mVCount;
    int32_t mUStep;
    int32_t mVStep;
    bool mUClosed;
    bool mVClosed;
    bool mUCappedAtStart;
    bool mUCappedAtEnd;
    bool mVCappedAtStart;
    bool mVCappedAtEnd;
    KVynGeometry::ESurfaceMode mSurfaceMode;
};

}  // namespace vynsdk_400
