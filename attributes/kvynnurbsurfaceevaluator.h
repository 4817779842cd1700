// KVYNNURBSurfaceEvaluator: samples a rational B-spline surface with any
// knot vectors, step samples per non-degenerate knot span. Keeps the base's
// driver, output layout, caps and mapping protocol; the mapping receives
// unnormalised rational weights (basis product times control-point weight).
//
// Auxiliary arrays by kind: 0 weights (one per control point), 1 U knots,
// 2 V knots, 3 and 4 stored unused, 5 homogeneous points (3 doubles per
// control point, filled at each evaluation). Knots of a closed direction
// number n + 2k - 1, of an open one n + k.
//
// Refused beside the base's cases: missing, non-finite or decreasing knots, a
// knot array shorter than the direction needs (when its length was given), no
// span, weights not positive and finite, a sample whose weight sum is 0.
#pragma once

#include "attributes/kvynsurfaceevaluator.h"

namespace vynsdk_400 {

// B-spline basis function i of order k at x (Cox-de Boor, denominators of
// 1e-8 or less dropping their term); reads knots[i] to knots[i + k]. Orders
// above KVYNNURBSurfaceEvaluator::kMaxNurbOrder give 0.
double Compute_Bik(double pX, unsigned int pI, unsigned int pK, double* pKnots);
// Its derivative with respect to x, by the same recursion and guards.
double Compute_dBik(double pX, unsigned int pI, unsigned int pK, double* pKnots);

class KVYNNURBSurfaceEvaluator : public KVYNSurfaceEvaluator {
public:
    enum EAuxKind { eWeights = 0, eUKnots, eVKnots, eAux3, eAux4, eHomogeneousPoints };

    // Highest order evaluated: the highest a surface may hold. A sample
    // blends order x order control points, each direction's tables order
    // values per sample.
    static constexpr unsigned int kMaxNurbOrder = 1024;

    ~KVYNNURBSurfaceEvaluator() override;

    int GetCurvePointCountX() override;
    int GetCurvePointCountY() override;
    void SetAuxSourceArray(int pKind, double* pArray) override;
    // The same, with the array's length in doubles: knots and weights
    // shorter than the surface needs are then refused instead of overread.
    void SetAuxSourceArray(int pKind, double* pArray, unsigned int pCount);
    bool SetBiTable() override;
    bool SetBjTable() override;
    bool SetBijTable() override;
    bool SetBdijTable() override;
    bool SetBidjTable() override;
    bool SetOtherTable() override;
    bool EvaluateSurfaceExactNormal() override;
    bool ComputeBlendingFactor(KVynWeightedMapping* pMapping) override;

    // Knot intervals t[j] - t[j-1] above 1e-8 for j = order .. knotCount -
    // order.
    unsigned int Find_Number_Of_Span(double* pKnots, unsigned int pKnotCount, unsigned int pOrder);

    int GetSpanCountU() const { return mSpanCountU; }
    int GetSpanCountV() const { return mSpanCountV; }

protected:
    KVYNNURBSurfaceEvaluator();

    bool CheckSource() override;
    uint32_t WindowWidth(bool pU) const override;

private:
    uint64_t KnotCount(bool pU) const;
    uint32_t CountNurbPoints(bool pU);
    bool BuildAxis(bool pU);

    double* mWeights;
    double* mHomogeneousPoints;
    double* mAux3;
    double* mAux4;
    double* mUKnots;
    double* mVKnots;
    // Lengths given with the arrays; 0 = not given.
    unsigned int mWeightCount;
    unsigned int mUKnotCount;
    unsigned int mVKnotCount;
    unsigned int mHomogeneousCount;
    int mSpanCountU;
    int mSpanCountV;
    int mSampleCount;
    // Homogeneous points when the caller gave no kind-5 array.
    std::unique_ptr<double[]> mOwnHomogeneous;
    uint64_t mOwnHomogeneousCount;

    friend KVYNNURBSurfaceEvaluator* KVYNNURBSurfaceEvaluatorCreate(unsigned int, unsigned int);
};

// A new evaluator of the two orders (null when memory is short).
KVYNNURBSurfaceEvaluator* KVYNNURBSurfaceEvaluatorCreate(unsigned int pUOrder, unsigned int pVOrder);

}  // namespace vynsdk_400
