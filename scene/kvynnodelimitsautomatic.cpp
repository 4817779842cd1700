// Automatic limits of a node, derived from its pose in the take "Default":
// translation and scaling limits from the local matrix, and the rotation
// default, axis and type from the direction in which the bone the node
// stands for points (towards its farthest suitable child, or the farthest
// control point of its geometry).
#include <cmath>

#include "attributes/kvyngeometry.h"
#include "attributes/kvynskeleton.h"
#include "kernel/math/kgemath.h"
#include "kernel/math/kgeometry.h"
#include "kernel/math/kmrir.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodelimits.h"

namespace vynsdk_400 {

namespace {

KgeAMatrix const& Affine(KVynXMatrix const& pMatrix) { return static_cast<KgeAMatrix const&>(pMatrix); }

double Length3(double const* p) { return std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]); }

double Dot3(double const* a, double const* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void Cross3(double* pOut, double const* a, double const* b) {
    double const lX = a[1] * b[2] - a[2] * b[1];
    double const lY = a[2] * b[0] - a[0] * b[2];
    double const lZ = a[0] * b[1] - a[1] * b[0];
    pOut[0] = lX;
    pOut[1] = lY;
    pOut[2] = lZ;
}

// Unit vector perpendicular to the unit vector pAxis, preferring the part
// of pHint (then of pSecond) that is perpendicular to it.
void Perpendicular(double* pOut, double const* pAxis, double const* pHint, double const* pSecond) {
    double const* lCandidates[2] = {pHint, pSecond};
    for (double const* lCandidate : lCandidates) {
        double const lDot = Dot3(lCandidate, pAxis);
        double lPart[3] = {lCandidate[0] - lDot * pAxis[0], lCandidate[1] - lDot * pAxis[1],
                           lCandidate[2] - lDot * pAxis[2]};
        double const lLength = Length3(lPart);
        if (lLength > 1e-9) {
            for (int i = 0; i < 3; ++i) pOut[i] = lPart[i] / lLength;
            return;
        }
    }
    // Neither hint helps: cross with the coordinate axis least along pAxis.
    double lBase[3] = {0.0, 0.0, 0.0};
    int lLeast = 0;
    for (int i = 1; i < 3; ++i)
        if (std::fabs(pAxis[i]) < std::fabs(pAxis[lLeast])) lLeast = i;
    lBase[lLeast] = 1.0;
    Cross3(pOut, pAxis, lBase);
    double const lLength = Length3(pOut);
    for (int i = 0; i < 3; ++i) pOut[i] = lLength > 0.0 ? pOut[i] / lLength : (i == 1 ? 1.0 : 0.0);
}

void RotationToEuler(KVynVector4& pOut, KgeRMatrix const& pRotation) {
    double lAngles[3] = {0.0, 0.0, 0.0};
    KmRtoVXYZ(lAngles, pRotation.m);
    pOut.Set(lAngles[0], lAngles[1], lAngles[2], 0.0);
}

void CopyRotation(KgeRMatrix& pOut, KgeRMatrix const& pIn) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) pOut.m[i][j] = pIn.m[i][j];
}

void SetIdentity(KgeRMatrix& pOut) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) pOut.m[i][j] = KmIdentity[i][j];
}

// Best child so far of one kind: the first of greatest length wins.
struct Candidate {
    KVynNode* mNode = nullptr;
    double mLength = 0.0;
    KVynVector4 mTranslation;

    void Offer(KVynNode* pNode, KVynVector4 const& pTranslation, double pLength) {
        if (mNode && !(pLength > mLength)) return;
        mNode = pNode;
        mLength = pLength;
        mTranslation = pTranslation;
    }
    bool Counts() const { return mNode && mLength > 0.0; }
};

}  // namespace

KVynVector4 KVynNodeLimits::GetEndSite(KVynNode* pNode) {
    KVynVector4 lResult(0.0, 0.0, 0.0, 1.0);
    KVynGeometry* lGeometry = pNode ? pNode->GetGeometry() : nullptr;
    int const lCount = lGeometry ? lGeometry->GetControlPointsCount() : 0;
    KVynVector4 const* lPoints = lGeometry ? lGeometry->GetControlPoints() : nullptr;
    if (lCount <= 0 || !lPoints) return lResult;
    lResult = KVynVector4(0.0, 0.0, 0.0, 0.0);
    double lBest = 0.0;
    for (int i = 0; i < lCount; ++i) {
        double const lLength = lPoints[i].Length();
        if (lLength > lBest) {
            lBest = lLength;
            lResult = lPoints[i];
        }
    }
    return lResult;
}

KVynVector4 KVynNodeLimits::GetEndPointTranslation(KVynNode* pNode) {
    if (!pNode) return KVynVector4(0.0, 0.0, 0.0, 1.0);
    Candidate lAny, lPlain, lMarker, lBone, lRootBone;
    int const lChildren = pNode->GetChildCount();
    for (int i = 0; i < lChildren; ++i) {
        KVynNode* lChild = pNode->GetChild(i);
        if (!lChild) continue;
        KVynVector4 const lT = lChild->GetLocalFromDefaultTake().GetT();
        double const lLength = lT.Length();
        lAny.Offer(lChild, lT, lLength);
        if (!lChild->GetNodeAttribute()) lPlain.Offer(lChild, lT, lLength);
        if (lChild->GetMarker()) lMarker.Offer(lChild, lT, lLength);
        if (KVynSkeleton* lSkeleton = lChild->GetSkeleton()) {
            if (lSkeleton->GetSkeletonType() != 0)
                lBone.Offer(lChild, lT, lLength);
            else
                lRootBone.Offer(lChild, lT, lLength);
        }
    }
    // A child of the node's own kind first, then any child.
    Candidate const* lKind = nullptr;
    if (KVynSkeleton* lSkeleton = pNode->GetSkeleton())
        lKind = lSkeleton->GetSkeletonType() != 0 ? &lBone : &lRootBone;
    else if (!pNode->GetNodeAttribute())
        lKind = &lPlain;
    else if (pNode->GetMarker())
        lKind = &lMarker;
    Candidate const* lChosen = lKind && lKind->Counts() ? lKind : (lAny.Counts() ? &lAny : nullptr);
    if (!lChosen) return GetEndSite(pNode);
    KVynVector4 lResult = lChosen->mTranslation;
    lResult[3] = 1.0;
    return lResult;
}

// Writes the rotation default and axis into the source pivot set's pre-
// and post-rotation and the rotation type into its rotation order. Those
// values feed the node's global matrices, so writers take every matrix
// they need first and call this afterwards.
void KVynNodeLimits::UpdateAutomatic(KVynNode* pNode) {
    if (!pNode) return;
    KVynNode* lParent = pNode->GetParent();
    if (!lParent) return;
    bool const lTranslation = GetAuto(kTranslation);
    bool const lRotation = GetAuto(kRotation);
    bool const lScaling = GetAuto(kScaling);
    if (!lTranslation && !lRotation && !lScaling) return;

    KVynXMatrix const lP = lParent->GetGlobalFromDefaultTake();
    KVynXMatrix const lG = pNode->GetGlobalFromDefaultTake();
    KVynXMatrix const lL = pNode->GetLocalFromDefaultTake();
    KgeAMatrix const& lLocal = Affine(lL);

    if (lTranslation) {
        KVynVector4 const lT(lLocal.m[3][0], lLocal.m[3][1], lLocal.m[3][2], 0.0);
        SetMin(kTranslation, lT);
        SetMax(kTranslation, lT);
    }

    if (lRotation) {
        KVynVector4 const lEnd = GetEndPointTranslation(pNode);
        double const lC = lEnd.Length();
        double lD[3] = {lG.Get(3, 0) - lP.Get(3, 0), lG.Get(3, 1) - lP.Get(3, 1), lG.Get(3, 2) - lP.Get(3, 2)};
        double const lDl = Length3(lD);

        // Rows to unit length; a zero-length row is rebuilt from the others
        // (all rows zero: the identity), so a zero scale divides nothing.
        KgeRMatrix lRG, lRP, lF;
        SetIdentity(lRG);
        SetIdentity(lRP);
        KgeSetRM(lRG, Affine(lG));
        KgeSetRM(lRP, Affine(lP));
        CopyRotation(lF, lRG);

        if (lC > 0.0) {
            double const lU[3] = {lEnd[0] / lC, lEnd[1] / lC, lEnd[2] / lC};
            double lW[3];
            for (int j = 0; j < 3; ++j) lW[j] = lU[0] * lRG.m[0][j] + lU[1] * lRG.m[1][j] + lU[2] * lRG.m[2][j];
            double lN[3] = {0.0, 0.0, 0.0};
            double lNl = 0.0;
            if (lDl > 0.0) {
                double const lDir[3] = {lD[0] / lDl, lD[1] / lDl, lD[2] / lDl};
                Cross3(lN, lDir, lW);
                lNl = Length3(lN);
            }
            if (lNl > 0.0) {
                for (int j = 0; j < 3; ++j) {
                    lF.m[0][j] = lW[j];
                    lF.m[2][j] = lN[j] / lNl;
                }
                Cross3(lF.m[1], lF.m[2], lF.m[0]);
            } else if (Length3(lW) > 0.0 && Length3(lRG.m[0]) > 0.0) {
                // (A singular frame can turn the direction into nothing; the
                // frame then stays as it is.)
                KgeQuaternion lQ{0.0, 0.0, 0.0, 1.0};
                double const lCos = Dot3(lRG.m[0], lW) / (Length3(lRG.m[0]) * Length3(lW));
                if (1.0 + lCos <= 1e-12) {
                    // Opposite directions leave the turning axis free: half a
                    // turn about the frame's second row (made perpendicular
                    // to the first) brings the first row onto the direction.
                    double lAxis[3];
                    Perpendicular(lAxis, lRG.m[0], lRG.m[1], lRG.m[2]);
                    lQ = KgeQuaternion{lAxis[0], lAxis[1], lAxis[2], 0.0};
                } else {
                    KgeTVector const lFrom{lRG.m[0][0], lRG.m[0][1], lRG.m[0][2], 0.0};
                    KgeTVector const lTo{lW[0], lW[1], lW[2], 0.0};
                    GetQuaternionFromPositionToPosition(lQ, lFrom, lTo);
                }
                KgeRMatrix lTurn;
                SetIdentity(lTurn);
                KmQtoR(lTurn.m, lQ);
                KmRR(lF.m, lTurn.m, lRG.m);
            }
        }

        KgeRMatrix lRelative;
        SetIdentity(lRelative);
        KVynVector4 lAngles;
        KmRiR(lRelative.m, lRP.m, lF.m);
        RotationToEuler(lAngles, lRelative);
        SetDefault(kRotation, lAngles);
        KmRiR(lRelative.m, lRG.m, lF.m);
        RotationToEuler(lAngles, lRelative);
        SetRotationAxis(lAngles);
        SetAxisLength(lC);
        bool const lEuler = lDl > 0.0;
        SetRotationType(lEuler ? kRotationEuler : kRotationSpheric);
        SetRotationClampType(lEuler ? kRotationClampRectangular : kRotationClampElipsoid);
    }

    if (lScaling) {
        double lS[3] = {Length3(lLocal.m[0]), Length3(lLocal.m[1]), Length3(lLocal.m[2])};
        double lCross[3];
        Cross3(lCross, lLocal.m[0], lLocal.m[1]);
        if (Dot3(lCross, lLocal.m[2]) < 0.0)
            for (double& lValue : lS) lValue = -lValue;
        KVynVector4 const lScale(lS[0], lS[1], lS[2], 0.0);
        SetMin(kScaling, lScale);
        SetMax(kScaling, lScale);
    }
}

}  // namespace vynsdk_400
