/*
 * Rewrites the translation, rotation and scaling curves under a node so that they give the same
 * total transform inside another set of surrounding matrices and another rotation order. Apply
 * compares the two sets, holds the destination set inverted while DoConvert runs, then runs the
 * clean-up filters. DoConvert samples all nine curves at common times; for each sample Convert
 * builds the total with BuildChain, and ExtractTransforms solves it for the destination's
 * channels. Results go into new curves that enter the nodes only after the last sample. Samples
 * must run in time order, because each may fall back on the rotation before it.
 */
#include "curves/kfcurvefiltermatrixconverter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "curves/kfcurve.h"
#include "curves/kfcurvefilterconstantkeyreducer.h"
#include "curves/kfcurvefilterresample.h"
#include "curves/kfcurvefilterunroll.h"
#include "curves/kfcurvenode.h"
#include "kernel/math/kgerow3.h"
#include "object/kdatatype.h"

namespace {

// Absolute tolerance on each matrix element, shared by the identity test and the comparison of the
// two sets.
constexpr double kIdentityTolerance = 1e-6;

typedef KFCurveFilterMatrixConverter::Cell Cell;

void SetIdentity(KgeAMatrix& pMatrix) { std::memcpy(pMatrix.m, KmIdentity, sizeof(pMatrix.m)); }

// The first three columns, the only ones a set keeps.
void CopyColumns(KgeAMatrix& pTo, KgeAMatrix const& pFrom) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) pTo.m[i][j] = pFrom.m[i][j];
        // The fourth column is forced to 0, 0, 0, 1, so a stored matrix is affine whatever the
        // caller passed there.
        pTo.m[i][3] = i == 3 ? 1.0 : 0.0;
    }
}

bool IsIdentity(KgeAMatrix const& pMatrix) {
    // Only the three kept columns are tested. The negated comparison makes a NaN element count as
    // not identity.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            if (!(std::fabs(pMatrix.m[i][j] - KmIdentity[i][j]) <= kIdentityTolerance)) return false;
    return true;
}

// pTotal = pFactor * pTotal: the factor acts before the product so far.
void PutInFront(KgeAMatrix& pTotal, KgeAMatrix const& pFactor) {
    // The product goes through a separate result because pTotal is both an input and the
    // destination.
    KgeAMatrix lResult;
    SetIdentity(lResult);
    KmAA(lResult, pTotal, pFactor);
    pTotal = lResult;
}

void Inverse(KgeAMatrix& pOut, KgeAMatrix const& pIn) {
    SetIdentity(pOut);
    KmAi(pOut, pIn);
}

// Plain 3x3 products and inverses (row vectors: A * B applies A first).
struct M3 {
    double m[3][3];
};

M3 Part3(KgeRow4 const* pMatrix) {
    M3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = pMatrix[i][j];
    return r;
}

M3 Mul3(M3 const& a, M3 const& b) {
    M3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    return r;
}

// General inverse; a singular matrix gives the identity (the solve then
// leaves that factor in place rather than dividing by zero).
M3 Inverse3(M3 const& a) {
    double c00 = a.m[1][1] * a.m[2][2] - a.m[1][2] * a.m[2][1];
    double c01 = a.m[1][2] * a.m[2][0] - a.m[1][0] * a.m[2][2];
    double c02 = a.m[1][0] * a.m[2][1] - a.m[1][1] * a.m[2][0];
    double lDet = a.m[0][0] * c00 + a.m[0][1] * c01 + a.m[0][2] * c02;
    M3 r = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    if (lDet == 0.0 || !std::isfinite(lDet)) return r;
    // The cofactors go in transposed, c01 landing in row 1, column 0, and are divided by the
    // determinant. For a diagonal of 2, 4, 5 the determinant is 40 and c00 is 20, so the first
    // element becomes 0.5.
    r.m[0][0] = c00 / lDet;
    r.m[1][0] = c01 / lDet;
    r.m[2][0] = c02 / lDet;
    r.m[0][1] = (a.m[0][2] * a.m[2][1] - a.m[0][1] * a.m[2][2]) / lDet;
    r.m[1][1] = (a.m[0][0] * a.m[2][2] - a.m[0][2] * a.m[2][0]) / lDet;
    r.m[2][1] = (a.m[0][1] * a.m[2][0] - a.m[0][0] * a.m[2][1]) / lDet;
    r.m[0][2] = (a.m[0][1] * a.m[1][2] - a.m[0][2] * a.m[1][1]) / lDet;
    r.m[1][2] = (a.m[0][2] * a.m[1][0] - a.m[0][0] * a.m[1][2]) / lDet;
    r.m[2][2] = (a.m[0][0] * a.m[1][1] - a.m[0][1] * a.m[1][0]) / lDet;
    return r;
}

double Determinant3(M3 const& a) {
    return a.m[0][0] * (a.m[1][1] * a.m[2][2] - a.m[1][2] * a.m[2][1]) -
           a.m[0][1] * (a.m[1][0] * a.m[2][2] - a.m[1][2] * a.m[2][0]) +
           a.m[0][2] * (a.m[1][0] * a.m[2][1] - a.m[1][1] * a.m[2][0]);
}

// Signed row lengths: negated together when the matrix mirrors.
void RowScales(M3 const& a, double* pScale) {
    for (int i = 0; i < 3; ++i) pScale[i] = KgeLength3(a.m[i][0], a.m[i][1], a.m[i][2]);
    // Negating three rows flips the sign of the determinant, so the rows divided by these scales
    // form a proper rotation. A diagonal of 2, 3, -4 gives the scales -2, -3, -4.
    if (Determinant3(a) < 0.0)
        for (int i = 0; i < 3; ++i) pScale[i] = -pScale[i];
}

// The chain of a set around T, R and S, as the total matrix is built: each
// further factor is put in front. True when the translation came to depend
// on the rotation or scaling (X8, or a pivot's inverse in the chain).
bool BuildChain(KgeAMatrix& pTotal, Cell const& pCell, KgeAMatrix const& pT, KgeAMatrix const& pR,
                KgeAMatrix const& pS) {
    typedef KFCurveFilterMatrixConverter C;
    bool lForced = false;
    // Factors flagged as identity are skipped, which saves a product and keeps a pivot that does
    // nothing from forcing the translation.
    auto lSet = [&](int pId) { return !pCell.mIsIdentity[pId]; };
    auto lPush = [&](int pId) {
        if (lSet(pId)) PutInFront(pTotal, pCell.mMatrix[pId]);
    };
    // A pivot is undone after its factor, which ties the translation to it.
    auto lPushPivotInverse = [&](int pId) {
        if (!lSet(pId)) return;
        KgeAMatrix lInverse;
        Inverse(lInverse, pCell.mMatrix[pId]);
        PutInFront(pTotal, lInverse);
        // Reported only for a pivot that is really set; its inverse stands before the rotation or
        // scaling, so the pair leaves a shift that changes with that factor.
        lForced = true;
    };
    // The product starts at the matrix that acts last and grows towards the one that acts first,
    // so the calls below read in the reverse of the order in which a point meets the factors.
    pTotal = pCell.mMatrix[C::eActsLast];
    lPush(C::eAfterTranslation);
    PutInFront(pTotal, pT);
    lPush(C::eBeforeTranslation);
    if (lSet(C::eRotationOffset)) {
        // M8 M4' R M3', reduced to its translation.
        KgeAMatrix lA;
        SetIdentity(lA);
        int lAfter = lSet(C::eAfterRotation) ? C::eAfterRotation
                     : lSet(C::eAfterRotationStandIn) ? C::eAfterRotationStandIn : -1;
        int lBefore = lSet(C::eBeforeRotation) ? C::eBeforeRotation
                      : lSet(C::eBeforeRotationStandIn) ? C::eBeforeRotationStandIn : -1;
        if (lAfter >= 0) lA = pCell.mMatrix[lAfter];
        PutInFront(lA, pR);
        if (lBefore >= 0) PutInFront(lA, pCell.mMatrix[lBefore]);
        PutInFront(lA, pCell.mMatrix[C::eRotationOffset]);
        KgeAMatrix lX8;
        SetIdentity(lX8);
        // Only the translation row is kept, so the rotation is not applied twice. An offset of 1
        // along X under a rotation that turns X into Y adds 1 along Y.
        for (int j = 0; j < 3; ++j) lX8.m[3][j] = lA.m[3][j];
        PutInFront(pTotal, lX8);
        lForced = true;
    }
    lPush(C::eRotationPivot);
    lPush(C::eAfterRotation);
    PutInFront(pTotal, pR);
    lPush(C::eBeforeRotation);
    lPushPivotInverse(C::eRotationPivot);
    lPush(C::eScalingPivot);
    lPush(C::eAfterScaling);
    PutInFront(pTotal, pS);
    lPush(C::eBeforeScaling);
    lPushPivotInverse(C::eScalingPivot);
    lPush(C::eActsFirst);
    return lForced;
}

void TranslationMatrix(KgeAMatrix& pMatrix, double const* pT) {
    SetIdentity(pMatrix);
    for (int j = 0; j < 3; ++j) pMatrix.m[3][j] = pT[j];
}

void ScalingMatrix(KgeAMatrix& pMatrix, double const* pS) {
    SetIdentity(pMatrix);
    for (int j = 0; j < 3; ++j) pMatrix.m[j][j] = pS[j];
}

void RotationMatrix(KgeAMatrix& pMatrix, double const* pR, KRQRotationOrder const& pOrder) {
    KgeRMatrix lRotation;
    std::memcpy(lRotation.m, KmIdentity, sizeof(lRotation.m));
    // When the order object does not produce a matrix, the angles are taken as plain XYZ.
    if (!pOrder.V2M(lRotation, KgeRVector{pR[0], pR[1], pR[2]})) KmXYZtoR(lRotation, pR[0], pR[1], pR[2]);
    SetIdentity(pMatrix);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) pMatrix.m[i][j] = lRotation.m[i][j];
}

// The T, R and S nodes and their X, Y, Z holders, found as the transform
// curves are: by name, else by the local transform data types.
bool FindTransformNodes(KFCurveNode& pNode, KFCurveNode* pHolder[3][3]) {
    char const* const kGroups[3] = {"T", "R", "S"};
    KDataType* const kTypes[3] = {&gKDataTypeLclTranslation, &gKDataTypeLclRotation, &gKDataTypeLclScaling};
    char const* const kAxes[3] = {"X", "Y", "Z"};
    for (int g = 0; g < 3; ++g) {
        KFCurveNode* lGroup = pNode.FindRecursive(kGroups[g]);
        if (!lGroup) lGroup = pNode.FindRecursive(kTypes[g]);
        for (int a = 0; a < 3; ++a) {
            pHolder[g][a] = lGroup ? lGroup->FindRecursive(kAxes[a]) : nullptr;
            // All nine curves are required, since one total matrix mixes every channel. After a
            // false return the later entries of pHolder are not set and must not be read.
            if (!pHolder[g][a] || !pHolder[g][a]->FCurveGet()) return false;
        }
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------- Cell

void KFCurveFilterMatrixConverter::Cell::Reset() {
    for (int i = 0; i < eMatrixCount; ++i) {
        SetIdentity(mMatrix[i]);
        mIsIdentity[i] = true;
    }
    mIsAllIdentity = true;
}

// Inverts the set in place, so a second call brings the original back up to rounding. Matrices
// flagged as identity are left as they are, and the flags stay valid because the inverse of an
// identity is an identity.
void KFCurveFilterMatrixConverter::Cell::InverseMatrices() {
    if (mIsAllIdentity) return;
    for (int i = 0; i < eMatrixCount; ++i) {
        if (mIsIdentity[i]) continue;
        KgeAMatrix lInverse;
        Inverse(lInverse, mMatrix[i]);
        mMatrix[i] = lInverse;
    }
}

// ---------------------------------------------------------------- filter

KFCurveFilterMatrixConverter::KFCurveFilterMatrixConverter()
    : KFCurveFilter(kFCurveFilterMatrixConverterName, kFCurveFilterMatrixConverterErrors,
                    KFCurveFilterTableSize(kFCurveFilterMatrixConverterErrors)),
      mResamplingPeriod(0),
      mResamplingOnFrameRateMultiple(true),
      mApplyUnroll(true),
      mApplyConstantKeyReducer(true),
      mSourceRotationOrder(0),
      mDestRotationOrder(0),
      mGenerateLastKeyExactlyAtEndTime(true),
      mResampleTranslation(true) {
    // Brings both matrix sets to identity. The resampling period and the two rotation orders are
    // set only in the list above, because Reset does not touch them.
    Reset();
}

KFCurveFilterMatrixConverter::~KFCurveFilterMatrixConverter() {}

void KFCurveFilterMatrixConverter::Reset() {
    mResamplingOnFrameRateMultiple = true;
    mApplyUnroll = true;
    mApplyConstantKeyReducer = true;
    mGenerateLastKeyExactlyAtEndTime = true;
    mResampleTranslation = true;
    mSource.Reset();
    mDest.Reset();
    KFCurveFilter::Reset();
}

void KFCurveFilterMatrixConverter::GetSourceMatrix(EMatrixID pIndex, KgeAMatrix& pMatrix) const {
    if (pIndex < 0 || pIndex >= eMatrixCount) return;
    CopyColumns(pMatrix, mSource.mMatrix[pIndex]);
}

void KFCurveFilterMatrixConverter::SetSourceMatrix(EMatrixID pIndex, KgeAMatrix& pMatrix) {
    if (pIndex < 0 || pIndex >= eMatrixCount) return;
    CopyColumns(mSource.mMatrix[pIndex], pMatrix);
    // The flag has to follow the stored matrix, because BuildChain and ExtractTransforms go by it
    // and skip a flagged factor without looking at its elements.
    mSource.mIsIdentity[pIndex] = IsIdentity(mSource.mMatrix[pIndex]);
    // The set-wide flag is only cleared here, never raised. False therefore means that the single
    // flags must be looked at, not that some matrix differs from identity.
    if (!mSource.mIsIdentity[pIndex]) mSource.mIsAllIdentity = false;
}

void KFCurveFilterMatrixConverter::GetDestMatrix(EMatrixID pIndex, KgeAMatrix& pMatrix) const {
    if (pIndex < 0 || pIndex >= eMatrixCount) return;
    CopyColumns(pMatrix, mDest.mMatrix[pIndex]);
}

void KFCurveFilterMatrixConverter::SetDestMatrix(EMatrixID pIndex, KgeAMatrix& pMatrix) {
    if (pIndex < 0 || pIndex >= eMatrixCount) return;
    CopyColumns(mDest.mMatrix[pIndex], pMatrix);
    mDest.mIsIdentity[pIndex] = IsIdentity(mDest.mMatrix[pIndex]);
    if (!mDest.mIsIdentity[pIndex]) mDest.mIsAllIdentity = false;
}

bool KFCurveFilterMatrixConverter::MatricesEquivalence(KgeAMatrix const* pSource, KgeAMatrix const* pDest) const {
    for (int k = 0; k < eMatrixCount; ++k)
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 3; ++j)
                if (!(std::fabs(pSource[k].m[i][j] - pDest[k].m[i][j]) <= kIdentityTolerance)) return false;
    return true;
}

// The conversion needs to know which curve is which channel, and only a node tree tells it, so the
// array and single-curve forms are refused.
bool KFCurveFilterMatrixConverter::Apply(KFCurve**, int) {
    GetError().SetLastError(2, "MatrixConverter, invalid apply method.");
    return false;
}

bool KFCurveFilterMatrixConverter::Apply(KFCurve&) {
    GetError().SetLastError(2, "MatrixConverter, invalid apply method.");
    return false;
}

bool KFCurveFilterMatrixConverter::Apply(KFCurveNode& pNode, bool) {
    bool lResult = false;
    // Equal matrices still change the curves when the rotation orders differ.
    if (MatricesEquivalence(mSource.mMatrix, mDest.mMatrix) &&
        mSourceRotationOrder.GetOrder() == mDestRotationOrder.GetOrder()) {
        GetError().SetLastError(1, "MatrixConverter, No key were changed by filter.");
    } else {
        // While DoConvert runs, mDest holds the inverses, which is what ExtractTransforms expects.
        // The second call restores the set even when the conversion failed, so no return may be
        // put between the two.
        mDest.InverseMatrices();
        lResult = DoConvert(pNode);
        mDest.InverseMatrices();
    }
    // The clean-up filters run whether or not anything was converted, so the curves may change
    // even when the result is false. The result speaks for the conversion alone.
    if (mApplyUnroll) {
        // A tree without a rotation channel has nothing to unroll.
        KFCurveNode* lRotation = pNode.FindRecursive("R");
        if (lRotation) {
            // Unrolling comes before resampling, so the new rotation keys are taken from the
            // unrolled curves.
            KFCurveFilterUnroll lUnroll;
            lUnroll.Apply(*lRotation, true);
            if (mResamplingPeriod.Get() > 0) {
                KFCurveFilterResample lResample;
                lResample.SetIntelligentMode(true);
                lResample.SetPeriodTime(mResamplingPeriod);
                lResample.SetKeysOnFrame(mResamplingOnFrameRateMultiple);
                lResample.Apply(*lRotation, true);
            }
        }
    }
    if (mApplyConstantKeyReducer) {
        KFCurveFilterConstantKeyReducer lReducer;
        // Runs last and over the whole node, so it sees the keys as the earlier steps left them.
        lReducer.Apply(pNode, true);
    }
    return lResult;
}

void KFCurveFilterMatrixConverter::ComputeTotalMatrix(KgeAMatrix& pTotal, Cell& pSource, KgeAMatrix& pT,
                                                      KgeAMatrix& pR, KgeAMatrix& pS) {
    // Only ever switches the flag on. DoConvert reads it after the sampling, so a pivot or
    // rotation offset in the source set overrides a caller who asked to keep the translation
    // curves.
    if (BuildChain(pTotal, pSource, pT, pR, pS)) mResampleTranslation = true;
}

// Solves scaling and rotation first from the 3x3 parts, then the translation, which depends on
// both. pPrevious must not be the same object as pR, because it is the fallback when no usable
// rotation comes out.
void KFCurveFilterMatrixConverter::ExtractTransforms(KgeSVector& pS, KgeRVector& pR, KgeTVector& pT,
                                                     KgeAMatrix& pTotal, Cell& pDest, KgeRVector const& pPrevious) {
    typedef KFCurveFilterMatrixConverter C;
    // The destination set as given (the running conversion holds it inverted).
    Cell lDest = pDest;
    // Works on a copy, so the inverted set held by the filter stays as it is for the next sample.
    lDest.InverseMatrices();
    auto lPart = [&](int pId) {
        M3 r = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        if (!lDest.mIsIdentity[pId]) r = Part3(lDest.mMatrix[pId]);
        return r;
    };
    // Taken from the single flags, since the set-wide flag may be false for a set that is all
    // identity.
    bool lIdentity = true;
    for (bool lFlag : lDest.mIsIdentity) lIdentity = lIdentity && lFlag;

    // 3x3 parts: total = Pre S Mid R Post, solved for S and R with Mid taken
    // as a rotation with signed row scales.
    M3 lG = Part3(pTotal);
    M3 lMid = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    if (!lIdentity) {
        M3 lPivotInverse = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        if (!lDest.mIsIdentity[C::eScalingPivot]) lPivotInverse = Inverse3(lPart(C::eScalingPivot));
        M3 lRotationPivotInverse = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        if (!lDest.mIsIdentity[C::eRotationPivot]) lRotationPivotInverse = Inverse3(lPart(C::eRotationPivot));
        // With row vectors the leftmost factor acts first: lPre is what BuildChain places before
        // S, lMid what lies between S and R, lPost what follows R. The translation and X8 do not
        // appear because their 3x3 parts are identity.
        M3 lPre = Mul3(Mul3(lPart(C::eActsFirst), lPivotInverse), lPart(C::eBeforeScaling));
        lMid = Mul3(Mul3(Mul3(lPart(C::eAfterScaling), lPart(C::eScalingPivot)), lRotationPivotInverse),
                    lPart(C::eBeforeRotation));
        M3 lPost = Mul3(Mul3(Mul3(Mul3(lPart(C::eAfterRotation), lPart(C::eRotationPivot)),
                                  lPart(C::eBeforeTranslation)),
                             lPart(C::eAfterTranslation)),
                        lPart(C::eActsLast));
        // Stripping both ends leaves S Mid R, the only part that holds the unknowns.
        lG = Mul3(Mul3(Inverse3(lPre), lG), Inverse3(lPost));
    }
    double lMidScale[3];
    RowScales(lMid, lMidScale);
    M3 lMidRotation = lMid;
    // Dividing each row by its signed length leaves the rotation part of Mid. A row of length zero
    // becomes zeros instead of being divided.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) lMidRotation.m[i][j] = lMidScale[i] != 0.0 ? lMid.m[i][j] / lMidScale[i] : 0.0;

    double lScale[3];
    RowScales(lG, lScale);
    int lZeros = 0;
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(lScale[i])) lScale[i] = 0.0;
        // Each row of lG has the length of S times Mid's own scale, so that scale is divided out:
        // a row of length 6 with a Mid scale of 2 gives a scaling of 3. A zero Mid scale gives 0.
        pS[i] = lMidScale[i] != 0.0 ? lScale[i] / lMidScale[i] : 0.0;
        if (lScale[i] == 0.0) ++lZeros;
    }

    if (lZeros >= 2) {
        // Scaled to nothing: no rotation is left in the matrix.
        pR = pPrevious;
    } else {
        KgeAMatrix lRows;
        SetIdentity(lRows);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) lRows.m[i][j] = lG.m[i][j];
        KgeRMatrix lUnit;
        std::memcpy(lUnit.m, KmIdentity, sizeof(lUnit.m));
        // Takes the scales out of the rows. The loop after it brings each row that is not zero
        // back to unit length, so rounding does not reach the angles.
        KmRSi(lUnit, lRows, lScale);
        for (int i = 0; i < 3; ++i) {
            double l = KgeRowLength3(lUnit, i);
            if (l > 0.0)
                for (int j = 0; j < 3; ++j) lUnit.m[i][j] /= l;
        }
        if (!lIdentity) {
            // R = Mid^-1 (Mid R), Mid's rotation part being orthonormal.
            M3 lMidR = Part3(lUnit);
            M3 lMidT;
            // The transpose serves as the inverse here, which holds only because the row scales of
            // Mid were divided out above.
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) lMidT.m[i][j] = lMidRotation.m[j][i];
            M3 lR = Mul3(lMidT, lMidR);
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) lUnit.m[i][j] = lR.m[i][j];
        }
        double lAngles[3];
        KmRtoVXYZ(lAngles, lUnit);
        pR = KgeRVector{lAngles[0], lAngles[1], lAngles[2]};
        // The angles come out in XYZ order. For another destination order they are turned back
        // into a matrix and read again in that order; order 0 keeps them as they are.
        if (mDestRotationOrder.GetOrder() != 0) {
            KgeRMatrix lXYZ;
            std::memcpy(lXYZ.m, KmIdentity, sizeof(lXYZ.m));
            KmXYZtoR(lXYZ, lAngles[0], lAngles[1], lAngles[2]);
            mDestRotationOrder.M2V(pR, lXYZ);
        }
        // One angle that is not finite replaces the whole rotation, since angles from two
        // different solutions do not belong together.
        for (int i = 0; i < 3; ++i)
            if (!std::isfinite(pR[i])) pR = pPrevious;
    }

    // With no surrounding matrices the translation row of the total is the translation itself.
    if (lIdentity) {
        pT.x = pTotal.m[3][0];
        pT.y = pTotal.m[3][1];
        pT.z = pTotal.m[3][2];
        pT.w = 1.0;
        return;
    }
    // Translation: total = P T Q with Q = M1 M0; the chain built with T = 0
    // gives the rest, and T = (t - t0) Q^-1.
    double lZero[3] = {0.0, 0.0, 0.0};
    double lSValues[3] = {pS.x, pS.y, pS.z};
    double lRValues[3] = {pR.x, pR.y, pR.z};
    KgeAMatrix lTm, lRm, lSm, lChain;
    TranslationMatrix(lTm, lZero);
    RotationMatrix(lRm, lRValues, mDestRotationOrder);
    ScalingMatrix(lSm, lSValues);
    // Uses the scaling and rotation just found, so the shift from the destination's pivots and
    // offsets matches the values that will be written.
    BuildChain(lChain, lDest, lTm, lRm, lSm);
    M3 lQ = Mul3(lPart(C::eAfterTranslation), lPart(C::eActsLast));
    M3 lQi = Inverse3(lQ);
    double d[3];
    for (int j = 0; j < 3; ++j) d[j] = pTotal.m[3][j] - lChain.m[3][j];
    // Brings the remaining shift back through the factors that act after T. If they double X, a
    // total of 10 with a rest of 4 gives a translation of (10 - 4) / 2 = 3.
    for (int j = 0; j < 3; ++j) pT[j] = d[0] * lQi.m[0][j] + d[1] * lQi.m[1][j] + d[2] * lQi.m[2][j];
    pT.w = 1.0;
}

// Both arrays hold nine values: translation at 0 to 2, rotation at 3 to 5, scaling at 6 to 8.
// pPrevious is read as the fallback rotation and then updated for the next sample.
void KFCurveFilterMatrixConverter::Convert(double const* pIn, double* pOut, KgeRVector& pPrevious) {
    KgeAMatrix lT, lR, lS, lTotal;
    TranslationMatrix(lT, pIn);
    RotationMatrix(lR, pIn + 3, mSourceRotationOrder);
    ScalingMatrix(lS, pIn + 6);
    ComputeTotalMatrix(lTotal, mSource, lT, lR, lS);
    KgeSVector lScale{0.0, 0.0, 0.0};
    KgeRVector lRotation{0.0, 0.0, 0.0};
    KgeTVector lTranslation{0.0, 0.0, 0.0, 1.0};
    ExtractTransforms(lScale, lRotation, lTranslation, lTotal, mDest, pPrevious);
    pPrevious = lRotation;
    for (int i = 0; i < 3; ++i) {
        pOut[i] = lTranslation[i];
        pOut[3 + i] = lRotation[i];
        pOut[6 + i] = lScale[i];
    }
}

// Needs a key in at least one of the nine curves; without one, the first and last times keep their
// opposite infinite starting values.
void KFCurveFilterMatrixConverter::FindTimeInterval(KTime& pStart, KTime& pStop, KFCurve** pT, KFCurve** pR,
                                                    KFCurve** pS) {
    KTime lFirst(KTime::kInfinite), lLast(KTime::kMinusInfinite);
    KFCurve** lGroups[3] = {pT, pR, pS};
    for (KFCurve** lGroup : lGroups) {
        for (int a = 0; a < 3; ++a) {
            int n = lGroup[a]->KeyGetCount();
            if (n == 0) continue;
            lFirst = std::min(lFirst, lGroup[a]->KeyGetPtr(0)->GetTime());
            lLast = std::max(lLast, lGroup[a]->KeyGetPtr(n - 1)->GetTime());
        }
    }
    pStop = std::min(GetStopTime(), lLast);
    // The start is held at or below the stop when the span misses the keys. Keys from 0 to 100
    // with a span of 200 to 300 give 100 for both, hence a single sample.
    pStart = std::min(std::max(GetStartTime(), lFirst), pStop);
    // Moves the start onto a multiple of the period, so that the samples fall on the grid: 2500
    // with a period of 1000 becomes 2000.
    if (mResamplingOnFrameRateMultiple && mResamplingPeriod.Get() > 0)
        pStart = KTime(pStart.Get() / mResamplingPeriod.Get() * mResamplingPeriod.Get());
}

void KFCurveFilterMatrixConverter::FillInterpAndTangeant(KTime& pTime, KFCurve** pCurves,
                                                         unsigned int* pInterpolations,
                                                         unsigned int* pTangeantModes) {
    for (int a = 0; a < 3; ++a) {
        pInterpolations[a] = KFCURVE_INTERPOLATION_CUBIC;
        pTangeantModes[a] = KFCURVE_TANGEANT_AUTO;
        KFCurve* lCurve = pCurves[a];
        int n = lCurve->KeyGetCount();
        if (n == 0) continue;
        // KeyFind gives a fractional position, and dropping the fraction picks the key that opens
        // the segment: 2.7 gives key 2. The clamp covers times outside the keys.
        int i = (int)lCurve->KeyFind(pTime);
        i = std::max(0, std::min(i, n - 1));
        KFCurveKey const* lKey = lCurve->KeyGetPtr(i);
        pInterpolations[a] = lKey->GetInterpolation();
        unsigned int lMode = lKey->GetTangeantMode();
        switch (lMode) {
        case KFCURVE_TANGEANT_AUTO:
        case KFCURVE_TANGEANT_AUTO_BREAK:
        case KFCURVE_TANGEANT_TCB:
        case KFCURVE_TANGEANT_USER:
        case KFCURVE_TANGEANT_BREAK: pTangeantModes[a] = lMode; break;
        // Any mode not listed above is replaced by the automatic one.
        default: pTangeantModes[a] = KFCURVE_TANGEANT_AUTO; break;
        }
    }
}

// Everything that can be refused is refused before the first new curve is allocated, so an error
// return has nothing to free and has replaced nothing.
bool KFCurveFilterMatrixConverter::DoConvert(KFCurveNode& pNode) {
    KFCurveNode* lHolder[3][3];
    if (!FindTransformNodes(pNode, lHolder)) {
        GetError().SetLastError(3, "MatrixConverter, Missing curve.");
        return false;
    }
    KFCurve* lSource[3][3];
    bool lAnyKey = false;
    for (int g = 0; g < 3; ++g)
        for (int a = 0; a < 3; ++a) {
            lSource[g][a] = lHolder[g][a]->FCurveGet();
            lAnyKey = lAnyKey || lSource[g][a]->KeyGetCount() > 0;
        }

    KTime lStart, lStop;
    int64_t lSamples = 0;  // keys before the last one
    KTime lEpsilon;
    if (lAnyKey) {
        // Sampling needs a period; refused before anything is divided or
        // replaced.
        if (mResamplingPeriod.Get() <= 0) {
            GetError().SetLastError(1, "MatrixConverter, The resampling period must be positive.");
            return false;
        }
        FindTimeInterval(lStart, lStop, lSource[0], lSource[1], lSource[2]);
        // A fortieth of the period: a grid time this close to the stop is left out, since the last
        // key takes its place.
        lEpsilon.SetSecondDouble(0.025 * mResamplingPeriod.GetSecondDouble());
        // Counted in unsigned ticks: any two times differ by less than 2^64.
        uint64_t lSpan = (uint64_t)lStop.Get() - (uint64_t)lStart.Get();
        uint64_t lEps = (uint64_t)std::max<int64_t>(0, lEpsilon.Get());
        uint64_t lPeriod = (uint64_t)mResamplingPeriod.Get();
        // Rounds up the number of periods in the span less epsilon. With a period of 1000 and an
        // epsilon of 25, a span of 3010 gives 2984 / 1000 + 1 = 3 samples, at 0, 1000 and 2000,
        // and a span of 3030 gives 4.
        uint64_t lCount = lSpan > lEps ? (lSpan - lEps - 1) / lPeriod + 1 : 0;
        // Leaves space in an int for the last key, which is added to this count when the room is
        // reserved.
        if (lCount > (uint64_t)(INT_MAX - 2)) {
            GetError().SetLastError(1, "MatrixConverter, Too many samples for the resampling period.");
            return false;
        }
        lSamples = (int64_t)lCount;
    }

    KFCurve* lNew[3][3];
    for (int g = 0; g < 3; ++g)
        for (int a = 0; a < 3; ++a) {
            lNew[g][a] = new KFCurve;
            lNew[g][a]->CopyFrom(*lSource[g][a], false);
        }

    double lIn[9], lOut[9];
    KgeRVector lPrevious{0.0, 0.0, 0.0};
    for (int g = 0; g < 3; ++g)
        for (int a = 0; a < 3; ++a) lIn[3 * g + a] = lSource[g][a]->GetValue();
    // Converts the curves' own values, which is the whole job when there are no keys. It also
    // seeds lPrevious with a rotation for the first sample.
    Convert(lIn, lOut, lPrevious);
    for (int g = 0; g < 3; ++g)
        for (int a = 0; a < 3; ++a) lNew[g][a]->SetValue((float)lOut[3 * g + a]);

    if (lAnyKey) {
        // One key for each grid sample and one for the last time; lSample writes straight into
        // this room, so it must not be called more often.
        int lRoom = (int)lSamples + 1;
        for (auto& lGroup : lNew)
            for (KFCurve* lCurve : lGroup) lCurve->KeyModifyBegin(lRoom);
        // One search hint for each source curve, because their keys need not lie at the same
        // times.
        int lEvaluateHint[9] = {0};
        int lWritten = 0;
        auto lSample = [&](KTime pTime) {
            unsigned int lInterp[9], lMode[9];
            for (int g = 0; g < 3; ++g) {
                // All nine curves are read at the same time, even those without a key there, since
                // any output channel may depend on every input.
                for (int a = 0; a < 3; ++a) lIn[3 * g + a] = lSource[g][a]->Evaluate(pTime, &lEvaluateHint[3 * g + a]);
                FillInterpAndTangeant(pTime, lSource[g], lInterp + 3 * g, lMode + 3 * g);
            }
            Convert(lIn, lOut, lPrevious);
            for (int g = 0; g < 3; ++g)
                for (int a = 0; a < 3; ++a) {
                    KFCurveKey* lKey = lNew[g][a]->KeyGetPtr(lWritten);
                    lKey->Init();
                    lKey->Set(pTime, (float)lOut[3 * g + a], KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, 0.0f,
                              0.0f, KFCURVE_WEIGHTED_NONE, KFCURVE_DEFAULT_WEIGHT, KFCURVE_DEFAULT_WEIGHT, 0.0f, 0.0f);
                    // The shape comes from the source key of the same channel, although the value
                    // may now mix several channels.
                    lKey->SetInterpolation(lInterp[3 * g + a]);
                    lKey->SetTangeantMode(lMode[3 * g + a]);
                }
            ++lWritten;
        };
        uint64_t lPeriod = (uint64_t)mResamplingPeriod.Get();
        uint64_t lBase = (uint64_t)lStart.Get();
        // The sum is made in unsigned arithmetic, where a negative start wraps round and comes
        // back right in the cast.
        for (int64_t k = 0; k < lSamples; ++k) lSample(KTime((int64_t)(lBase + (uint64_t)k * lPeriod)));
        KTime lLastTime = lStop;
        if (!mGenerateLastKeyExactlyAtEndTime) {
            // The first grid time not earlier than stop - epsilon; never past
            // the largest time.
            uint64_t lOffset = (uint64_t)lSamples * lPeriod;
            // The unsigned difference is the distance from the start to the largest time, also for
            // a negative start. If the grid time lies beyond it, the stop time is kept.
            if (lOffset <= (uint64_t)INT64_MAX - lBase)
                lLastTime = KTime((int64_t)(lBase + lOffset));
        }
        lSample(lLastTime);
        for (auto& lGroup : lNew)
            for (KFCurve* lCurve : lGroup) lCurve->KeyModifyEnd(lWritten);
    }

    // Rotation and scaling are always replaced. The sources may be replaced only now, since every
    // sample was read from them.
    for (int g = 1; g < 3; ++g)
        for (int a = 0; a < 3; ++a) lHolder[g][a]->FCurveReplace(lNew[g][a]);
    for (int a = 0; a < 3; ++a) {
        if (mResampleTranslation) lHolder[0][a]->FCurveReplace(lNew[0][a]);
        else lNew[0][a]->Destroy();
    }
    return true;
}
