// Matrix converter: re-bakes a transform channel tree's T, R and S curves so
// that the node moves exactly as before when the fixed matrices around its
// T, R and S change from a source set to a destination set.
//
// Total matrix (row vectors, the leftmost factor acts first):
//   M7 M12^-1 M6 S M5 M12 M11^-1 M4 R M3 M11 X8 M2 T M1 M0
// where X8, present when matrix 8 is set, is the pure translation by the
// translation row of M8 M4' R M3' (M4' is matrix 4, or 10 when 4 is the
// identity; M3' likewise with 3 and 9).
#pragma once

#include "curves/kfcurvefilter.h"
#include "kernel/math/kgemath.h"
#include "kernel/math/krqrotationorder.h"

class KFCurveFilterMatrixConverter : public KFCurveFilter {
public:
    enum EMatrixID {
        eActsLast = 0,
        eAfterTranslation = 1,
        eBeforeTranslation = 2,
        eAfterRotation = 3,
        eBeforeRotation = 4,
        eAfterScaling = 5,
        eBeforeScaling = 6,
        eActsFirst = 7,
        eRotationOffset = 8,
        eAfterRotationStandIn = 9,
        eBeforeRotationStandIn = 10,
        eRotationPivot = 11,
        eScalingPivot = 12,
        eMatrixCount = 13
    };

    // One set of fixed matrices; only the first three columns are kept.
    struct Cell {
        KgeAMatrix mMatrix[eMatrixCount];
        bool mIsIdentity[eMatrixCount];
        bool mIsAllIdentity;

        Cell() { Reset(); }
        void Reset();
        // Every matrix that is not the identity becomes its inverse (nothing
        // when the whole set is the identity).
        void InverseMatrices();
    };

    KFCurveFilterMatrixConverter();
    ~KFCurveFilterMatrixConverter() override;

    // The node must hold "T", "R" and "S", each with X, Y, Z curves.
    bool Apply(KFCurveNode& pCurveNode, bool pRecursive = true) override;
    // Refused: the conversion needs the whole transform tree.
    bool Apply(KFCurve** pCurve, int pCount) override;
    bool Apply(KFCurve& pCurve) override;
    void Reset() override;

    // An id outside 0..12 is ignored (the Get forms leave the matrix as is).
    void GetSourceMatrix(EMatrixID pIndex, KgeAMatrix& pMatrix) const;
    void SetSourceMatrix(EMatrixID pIndex, KgeAMatrix& pMatrix);
    void GetDestMatrix(EMatrixID pIndex, KgeAMatrix& pMatrix) const;
    void SetDestMatrix(EMatrixID pIndex, KgeAMatrix& pMatrix);

    // Must be positive for curves with keys to be converted.
    KTime GetResamplingPeriod() const { return mResamplingPeriod; }
    void SetResamplingPeriod(KTime& pPeriod) { mResamplingPeriod = pPeriod; }
    bool GetResamplingOnFrameRateMultiple() const { return mResamplingOnFrameRateMultiple; }
    void SetResamplingOnFrameRateMultiple(bool pOn) { mResamplingOnFrameRateMultiple = pOn; }
    bool GetApplyUnroll() const { return mApplyUnroll; }
    void SetApplyUnroll(bool pApply) { mApplyUnroll = pApply; }
    bool GetApplyConstantKeyReducer() const { return mApplyConstantKeyReducer; }
    void SetApplyConstantKeyReducer(bool pApply) { mApplyConstantKeyReducer = pApply; }
    bool GetGenerateLastKeyExactlyAtEndTime() const { return mGenerateLastKeyExactlyAtEndTime; }
    void SetGenerateLastKeyExactlyAtEndTime(bool pGenerate) { mGenerateLastKeyExactlyAtEndTime = pGenerate; }
    // Forced on by a conversion whose translation depends on the rotation or
    // scaling (matrix 8, 11 or 12 set); stays on afterwards.
    bool GetResampleTranslation() const { return mResampleTranslation; }
    void SetResampleTranslation(bool pResample) { mResampleTranslation = pResample; }

    // The order the R curves are read in and the order they are rebuilt in
    // (Euler XYZ, code 0, after construction; Reset keeps them). A code
    // outside 0..12 is refused and the held one kept.
    KRQRotationOrder GetSourceRotationOrder() const { return mSourceRotationOrder; }
    bool SetSourceRotationOrder(KRQRotationOrder const& pOrder) {
        return mSourceRotationOrder.SetOrder(pOrder.GetOrder());
    }
    KRQRotationOrder GetDestRotationOrder() const { return mDestRotationOrder; }
    bool SetDestRotationOrder(KRQRotationOrder const& pOrder) { return mDestRotationOrder.SetOrder(pOrder.GetOrder()); }

    // True when all 13 matrices of the two sets agree within 1e-6.
    bool MatricesEquivalence(KgeAMatrix const* pSource, KgeAMatrix const* pDest) const;

protected:
    bool DoConvert(KFCurveNode& pCurveNode);
    void ComputeTotalMatrix(KgeAMatrix& pTotal, Cell& pSource, KgeAMatrix& pT, KgeAMatrix& pR, KgeAMatrix& pS);
    // pDest holds the inverted destination set while a conversion runs.
    // pPrevious is the rotation kept when the scaling leaves none (two or
    // more zero scale factors).
    void ExtractTransforms(KgeSVector& pS, KgeRVector& pR, KgeTVector& pT, KgeAMatrix& pTotal, Cell& pDest,
                           KgeRVector const& pPrevious);
    void FindTimeInterval(KTime& pStart, KTime& pStop, KFCurve** pT, KFCurve** pR, KFCurve** pS);
    void FillInterpAndTangeant(KTime& pTime, KFCurve** pCurves, unsigned int* pInterpolations,
                               unsigned int* pTangeantModes);

private:
    // One sample: the nine values (T, R, S by axis) through the chains.
    void Convert(double const* pIn, double* pOut, KgeRVector& pPrevious);

    Cell mSource;
    Cell mDest;
    KTime mResamplingPeriod;
    bool mResamplingOnFrameRateMultiple;
    bool mApplyUnroll;
    bool mApplyConstantKeyReducer;
    KRQRotationOrder mSourceRotationOrder;
    KRQRotationOrder mDestRotationOrder;
    bool mGenerateLastKeyExactlyAtEndTime;
    bool mResampleTranslation;
};
