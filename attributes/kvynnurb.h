// KVynNurb: the NURBS surface geometry. A grid of U count x V count control
// points (U fastest; w is the point's weight) with an order, a type and a
// knot vector per direction, and one multiplicity per control point of
// each direction. Data only: evaluation lives in the surface evaluators.
#pragma once

#include <cstdint>

#include "attributes/kvyngeometry.h"

namespace vynsdk_400 {

class KVynNurb : public KVynGeometry {
public:
    // Any other value counts as open (the value read as unsigned above 1).
    enum ENurbType : int32_t { ePeriodic = 0, eClosed = 1, eOpen = 2 };

    // Orders above this are refused: a hostile order must not size the
    // knot vectors.
    static constexpr unsigned int kMaxOrder = 1024;

    explicit KVynNurb(KVynSdkManager& pManager);
    ~KVynNurb() override;

    EAttributeType GetAttributeType() const override { return eNurb; }
    KString GetTypeName() override { return KString("Nurb"); }
    KStringList GetTypeFlags() override { return KStringList(); }

    // Frees the vectors; orders, counts and steps 0, both types open,
    // surface mode eHigh, flags off. Control points, layers, links and
    // shapes stay.
    void Reset();

    // Set the orders before InitControlPoints: the knot lengths follow them.
    // Changing an order later resizes the knot vectors to the new length
    // (values kept as far as they go, new ones 0). False, nothing changed
    // and error eParameterOutOfRange when an order exceeds kMaxOrder or
    // memory is short.
    bool SetOrder(unsigned int pUOrder, unsigned int pVOrder);
    void SetStep(int pUStep, int pVStep) { mUStep = pUStep; mVStep = pVStep; }
    void SetSurfaceMode(KVynGeometry::ESurfaceMode pMode) { mSurfaceMode = pMode; }
    void SetApplyFlipUV(bool pFlip) { mApplyFlipUV = pFlip; }
    void SetApplyFlipLinks(bool pFlip) { mApplyFlipLinks = pFlip; }
    bool GetApplyFlipUV() const { return mApplyFlipUV; }
    bool GetApplyFlipLinks() const { return mApplyFlipLinks; }

    // Sizes the control points to U · V, stores counts and types, allocates
    // the knot vectors at GetUKnotCount() and GetVKnotCount() doubles (all 0)
    // and the multiplicity vectors at U and V ints, every entry 1. Negative
    // counts or a grid beyond kVynMaxGridPointCount are refused: false,
    // error eParameterOutOfRange, and the surface is left with counts 0 (no
    // control points) and knot vectors of the matching length.
    bool InitControlPoints(int pUCount, ENurbType pUType, int pVCount, ENurbType pVType);

    // Open: order + count; periodic or closed: count + 2 · order - 1; never
    // below 0. The knot vectors always hold at least this many values.
    int GetUKnotCount() const { return KnotCount(mUOrder, mUCount, mUType); }
    int GetVKnotCount() const { return KnotCount(mVOrder, mVCount, mVType); }
    // Writable in place; null while the length is 0.
    double* GetUKnotVector() const { return mUKnotVector; }
    double* GetVKnotVector() const { return mVKnotVector; }
    // U count and V count entries; null while the count is 0.
    int* GetUMultiplicityVector() const { return mUMultiplicityVector; }
    int* GetVMultiplicityVector() const { return mVMultiplicityVector; }

    unsigned int GetUOrder() const { return mUOrder; }
    unsigned int GetVOrder() const { return mVOrder; }
    int GetUCount() const { return mUCount; }
    int GetVCount() const { return mVCount; }
    int GetUStep() const { return mUStep; }
    int GetVStep() const { return mVStep; }
    ENurbType GetNurbUType() const { return mUType; }
    ENurbType GetNurbVType() const { return mVType; }
    KVynGeometry::ESurfaceMode GetSurfaceMode() const { return mSurfaceMode; }

    // Flags, surface mode, orders, steps, grid, knots and multiplicities
    // (independent copies), then the geometry's content (layers, points,
    // links, shapes, pivot).
    KVynNurb& operator=(KVynNurb& pSource);

    static int KnotCount(unsigned int pOrder, int pCount, ENurbType pType);

private:
    KVynNurb(KVynNurb const&) = delete;
    void FreeVectors();
    // Counts stored and all four vectors allocated for them; false (counts
    // kept, no vectors) when memory is short.
    bool AllocateGrid(int pUCount, int pVCount);
    // Puts a new knot vector in place of the old one, keeping what fits.
    static void ReplaceKnots(double*& pVector, int32_t& pLength, double* pNewVector, int pNewLength);

    uint32_t mUOrder;
    uint32_t mVOrder;
    int32_t mUCount;
    int32_t mVCount;
    int32_t mUStep;
    int32_t mVStep;
    ENurbType mUType;
    ENurbType mVType;
    double* mUKnotVector;
    double* mVKnotVector;
    int32_t* mUMultiplicityVector;
    int32_t* mVMultiplicityVector;
    // Lengths of the knot vectors as allocated.
    int32_t mUKnotLength;
    int32_t mVKnotLength;
    KVynGeometry::ESurfaceMode mSurfaceMode;
    bool mApplyFlipUV;
    bool mApplyFlipLinks;
};

}  // namespace vynsdk_400
