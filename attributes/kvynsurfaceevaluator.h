// KVYNSurfaceEvaluator: samples a uniform piecewise-cubic surface (patch
// kinds Bezier, BezierQuadric, Cardinal, BSpline, Linear) on a regular grid,
// writing points and unnormalised normals into caller arrays and, on request,
// each control point's share of each sample into a weighted mapping.
//
// Grids are U fastest: control point (u, v) is source[v * uCount + u], output
// point (x, y) is at y * X + x; 4 doubles per point (x, y, z written).
//
// Per-direction sample tables are built once and kept until a step,
// after-step, matrix, tension, order, mode or source size changes, so blend
// shapes of the same size reuse them. The products of the two directions'
// basis values are kept factored (one table per direction), never as one
// 16-double entry per sample.
//
// Refused setups (evaluation returns false, point counts are 0, the error
// holder says why): orders outside 1..4 (1..kMaxNurbOrder for the rational
// evaluator), steps or after-steps of 0, fewer than two control points or
// fewer than the order in a direction, a grid of more than kMaxPointCount
// points, a grid whose order makes it cost more than kMaxWork terms, missing
// arrays or blending matrix.
#pragma once

#include <cstdint>
#include <memory>

#include "kernel/base/kerror.h"

namespace vynsdk_400 {

class KVynWeightedMapping;

// Blending matrices, row-major 4 x 4: row i is control point i of a segment,
// columns are the coefficients of t^3, t^2, t, 1.
inline constexpr double Bezier[16] = {-1, 3, -3, 1, 3, -6, 3, 0, -3, 3, 0, 0, 1, 0, 0, 0};
inline constexpr double BezierQuadric[16] = {0, 1, -2, 1, 0, -2, 2, 0, 0, 1, 0, 0, 0, 0, 0, 0};
inline constexpr double Cardinal[16] = {-0.5, 1, -0.5, 0, 1.5, -2.5, 0, 1, -1.5, 2, 0.5, 0, 0.5, -0.5, 0, 0};
inline constexpr double BSpline[16] = {-1.0 / 6.0, 0.5, -0.5, 1.0 / 6.0, 0.5, -1, 0, 2.0 / 3.0,
                                       -0.5,       0.5, 0.5,  1.0 / 6.0, 1.0 / 6.0, 0, 0, 0};
inline constexpr double Linear[16] = {0, 0, -1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};

class KVYNSurfaceEvaluator {
public:
    enum EError {
        eBadOrder = 0,
        eZeroStep,
        eTooFewPoints,
        eTooManyPoints,
        eNoSource,
        eNoDestination,
        eNoBlendingMatrix,
        eBadKnots,
        eBadWeights,
        eMappingTooSmall,
        eOutOfMemory,
        eTablesNotBuilt,
        eTooMuchWork,
        eErrorCount
    };

    // Largest evaluated grid (X * Y) accepted; larger grids are refused
    // before anything is allocated.
    static constexpr uint32_t kMaxPointCount = 1u << 25;
    // Largest control-point grid accepted.
    static constexpr uint32_t kMaxSourceCount = 1u << 26;
    // Blending rows carried per segment of the uniform kinds.
    static constexpr unsigned int kMaxOrder = 4;
    // Multiply-adds one evaluation may cost (tables, points and tangents,
    // and the mapping when one is asked for): orders and counts come from
    // files, and the work grows with their product.
    static constexpr uint64_t kMaxWork = uint64_t(1) << 31;
    // Basis values (and as many window indexes) one direction may hold.
    static constexpr uint64_t kMaxTableValues = uint64_t(1) << 26;

    virtual ~KVYNSurfaceEvaluator();

    // Points, normals, then (mapping not null) the blending factors. False,
    // with the error set and the arrays possibly untouched, when refused.
    virtual bool EvaluateSurface(KVynWeightedMapping* pMapping);

    virtual void SetEvaluationModeU(int pMode);
    virtual void SetEvaluationModeV(int pMode);
    virtual void SetEvaluationStepU(unsigned int pStep);
    virtual void SetEvaluationStepV(unsigned int pStep);

    virtual bool GetBottomCapU();
    virtual bool GetTopCapU();
    virtual bool GetBottomCapV();
    virtual bool GetTopCapV();

    virtual void SetDestinationArray(double* pArray);
    // Points per output row (U) and output rows (V); 0 when the setup of
    // that direction is refused.
    virtual int GetCurvePointCountX();
    virtual int GetCurvePointCountY();
    virtual void SetDestinationNormalArray(double* pArray);
    virtual void SetSurfaceTensionU(double pTension);
    virtual void SetSurfaceTensionV(double pTension);
    // uCount * vCount control points of 4 doubles (x, y, z, w), U fastest.
    virtual void SetSourceArray(double* pPoints, unsigned int pUCount, unsigned int pVCount);
    virtual void SetAuxSourceArray(int pKind, double* pArray);

    virtual bool SetBiTable();
    virtual bool SetBjTable();
    virtual bool SetBijTable();
    virtual bool SetBdijTable();
    virtual bool SetBidjTable();
    virtual bool SetOtherTable();
    virtual bool EvaluateSurfaceExactNormal();
    virtual bool ComputeBlendingFactor(KVynWeightedMapping* pMapping);
    // For the 16 window entries: pIndices[i] = (pWindow[i] - pBase) / pStride
    // and pOut[i] = pCoefficients[i] (times pScales[i] when pScales is set).
    virtual void ComputeBlendingCV(double* pBase, double** pWindow, unsigned int pStride, double* pCoefficients,
                                   double* pScales, double* pOut, unsigned int* pIndices);
    // Adds (pIndices[i] -> pDestination, pContributions[i]) for every entry
    // not equal to 0; a refused add makes the evaluation report failure.
    virtual void AddBlendingCV(KVynWeightedMapping* pMapping, double* pContributions, unsigned int* pIndices,
                               unsigned int pDestination);

    void SetOrderU(unsigned int pOrder);
    void SetOrderV(unsigned int pOrder);
    void SetAfterStepU(unsigned int pAfterStep);
    void SetAfterStepV(unsigned int pAfterStep);
    // 16 doubles, row by row.
    void Set_U_Blending_Parameters(const double* pMatrix);
    void Set_V_Blending_Parameters(const double* pMatrix);
    void Set_Cap_Flag();
    void Correct_Cap_Normal();

    int GetEvaluationModeU() const { return mEvaluationModeU; }
    int GetEvaluationModeV() const { return mEvaluationModeV; }
    unsigned int GetOrderU() const { return mOrderU; }
    unsigned int GetOrderV() const { return mOrderV; }
    unsigned int GetEvaluationStepU() const { return mEvaluationStepU; }
    unsigned int GetEvaluationStepV() const { return mEvaluationStepV; }
    unsigned int GetAfterStepU() const { return mAfterStepU; }
    unsigned int GetAfterStepV() const { return mAfterStepV; }

    KError& GetError() { return mError; }

    // Deletes the evaluator; the argument is ignored.
    void Destroy(int pLocal = 0);

protected:
    KVYNSurfaceEvaluator();

    // Samples of one direction: a table of basis values and tangent factors
    // (mWidth each per table sample) and, per output sample, its table sample
    // and the mWidth control-point indices (wrapped) of its window. The
    // uniform kinds carry 4 per sample, a rational direction its order.
    struct Axis {
        std::unique_ptr<double[]> mBasis;
        std::unique_ptr<double[]> mDerivative;
        std::unique_ptr<double[]> mTangentFactor;
        std::unique_ptr<uint32_t[]> mEntry;
        std::unique_ptr<uint32_t[]> mWindow;
        uint32_t mTableCount = 0;
        uint32_t mSampleCount = 0;
        uint32_t mWidth = 4;
        void Reset();
    };

    // Refuses a setup the direction cannot be sampled from; the error is set.
    virtual bool CheckSource();
    // Control points one sample of a direction blends.
    virtual uint32_t WindowWidth(bool pU) const;
    // Refuses a grid whose evaluation would cost more than kMaxWork.
    bool CheckWork(uint32_t pX, uint32_t pY, bool pMapping);

    // Point count of one direction, 0 with the error set when refused.
    uint32_t CountPoints(bool pU);
    bool CheckCounts(uint32_t& pX, uint32_t& pY);
    bool TablesMatch();
    void MarkTablesBuilt();
    // Shared sampling loop: Q has pStride doubles per control point; pWeights
    // null for a polynomial surface.
    bool Evaluate(double const* pQ, unsigned int pStride, double const* pWeights, bool pRational);
    bool AddFactors(KVynWeightedMapping* pMapping, double* pWeights);
    static bool Allocate(std::unique_ptr<double[]>& pArray, uint64_t pCount);
    static bool Allocate(std::unique_ptr<uint32_t[]>& pArray, uint64_t pCount);

    int mEvaluationModeU;
    int mEvaluationModeV;
    unsigned int mOrderU;
    unsigned int mOrderV;
    unsigned int mEvaluationStepU;
    unsigned int mEvaluationStepV;
    unsigned int mAfterStepU;
    unsigned int mAfterStepV;
    int mPointCountX;
    int mPointCountY;
    double* mDestinationArray;
    double* mDestinationNormalArray;
    double mTensionU;
    double mTensionV;
    unsigned int mSourceCountU;
    unsigned int mSourceCountV;
    double* mSourceArray;
    std::unique_ptr<double[]> mUDerivativeArray;
    std::unique_ptr<double[]> mVDerivativeArray;
    bool mTablesDirty;
    bool mCapsDirty;
    bool mBottomCapU;
    bool mTopCapU;
    bool mBottomCapV;
    bool mTopCapV;
    bool mUMatrixSet;
    bool mVMatrixSet;
    // A relation the mapping could not take (memory short).
    bool mMappingFailed;
    double mUBlending[16];
    double mVBlending[16];
    double mUDerivativeMatrix[12];
    double mVDerivativeMatrix[12];
    Axis mU;
    Axis mV;
    // One output row's control columns blended along V: 4 doubles each for
    // the point sums and 4 for the V-tangent sums, kept between evaluations.
    std::unique_ptr<double[]> mRowSums;
    uint64_t mRowSumsCount = 0;
    // What the tables and derivative arrays were built for.
    struct Built {
        uint32_t mX = 0, mY = 0, mSourceU = 0, mSourceV = 0;
        int mModeU = 0, mModeV = 0;
        unsigned int mOrderU = 0, mOrderV = 0;
        bool mValid = false;
    } mBuilt;
    KError mError;

    friend KVYNSurfaceEvaluator* KVYNSurfaceEvaluatorCreate();

private:
    KVYNSurfaceEvaluator(KVYNSurfaceEvaluator const&) = delete;
    KVYNSurfaceEvaluator& operator=(KVYNSurfaceEvaluator const&) = delete;
};

// A new evaluator without blending matrices (null when memory is short).
KVYNSurfaceEvaluator* KVYNSurfaceEvaluatorCreate();
// A new evaluator set up for the two patch types (0 Bezier, 1 BezierQuadric,
// 2 Cardinal, 3 BSpline, 4 Linear); another value leaves that direction
// without a blending matrix.
KVYNSurfaceEvaluator* VYNCreateGeneralUniformSurface(int pUType, int pVType);
// Matrix, order and after-step of a patch type, then step 4. Other types
// change nothing.
void SetSurfaceCurveTypeU(KVYNSurfaceEvaluator* pEvaluator, int pType);
void SetSurfaceCurveTypeV(KVYNSurfaceEvaluator* pEvaluator, int pType);

}  // namespace vynsdk_400
