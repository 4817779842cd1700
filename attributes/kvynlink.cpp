/*
 * Holds what a cluster records: the driving node and associate model, user data, four transforms
 * and the weighted control points. Each transform is kept as separate translation, rotation and
 * scale vectors; the matrix setters split a matrix into them and the getters build one from them.
 * Indexes and weights are parallel arrays, matched by position. The parent transform has an extra
 * flag telling whether it was given. Both assignments call Reset before they copy, so no old state
 * mixes with the new.
 */
#include "attributes/kvynlink.h"

#include "attributes/kvyndeformer.h"
#include "scene/kvynnode.h"

namespace vynsdk_400 {

namespace {

void MatrixToXMatrix(KVynMatrix const& pFrom, KVynXMatrix& pTo) {
    // KVynXMatrix converts to a pointer to its own 16 doubles, so the writes land in pTo. Element
    // (1, 2) goes to slot 1 * 4 + 2 = 6.
    double* lData = pTo;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) lData[i * 4 + j] = pFrom.Get(i, j);
}

}  // namespace

KVynLink::KVynLink() { Reset(); }

KVynLink::~KVynLink() {}

void KVynLink::Reset() {
    KVynVector4 const lZero(0.0, 0.0, 0.0, 1.0);
    KVynVector4 const lOne(1.0, 1.0, 1.0, 1.0);
    mLink = nullptr;
    mLinkName = "";
    mLinkMode = eAdditive;
    mAssociateModel = nullptr;
    mAssociateModelName = "";
    mUserDataID = "";
    mUserData = "";
    // Zero translation and rotation (with w = 1) and unit scale are the neutral transform, so a
    // matrix getter called before any setter has defined input.
    mTransformT = mTransformR = lZero;
    mTransformS = lOne;
    mTransformLinkT = mTransformLinkR = lZero;
    mTransformLinkS = lOne;
    mTransformAssociateModelT = mTransformAssociateModelR = lZero;
    mTransformAssociateModelS = lOne;
    mTransformParentSet = false;
    mTransformParentT = mTransformParentR = lZero;
    mTransformParentS = lOne;
    mControlPointIndices.Clear();
    mControlPointWeights.Clear();
}

void KVynLink::SetLink(KVynNode* pNode) {
    if (!pNode) return;
    mLink = pNode;
    mLinkName = pNode->GetName();
}

void KVynLink::SetLinkName(char const* pName) {
    // Passing null here clears both node and name, which SetLink cannot do because it ignores
    // null.
    mLink = nullptr;
    mLinkName = pName ? pName : "";
}

void KVynLink::SetAssociateModelName(char const* pName) {
    // The pointer must go: GetAssociateModelName would otherwise overwrite the given name with the
    // old node's.
    mAssociateModel = nullptr;
    mAssociateModelName = pName ? pName : "";
}

void KVynLink::SetAssociateModel(KVynNode* pNode) {
    mAssociateModel = pNode;
    mAssociateModelName = pNode ? pNode->GetName() : "";
}

KString KVynLink::GetAssociateModelName() {
    // A node renamed from A to B after it was set gives B here, while GetLinkName keeps the name
    // taken by SetLink.
    if (mAssociateModel) mAssociateModelName = mAssociateModel->GetName();
    return mAssociateModelName;
}

void KVynLink::SetUserData(KString pUserDataID, KString pUserData) {
    mUserDataID = pUserDataID;
    mUserData = pUserData;
}

KString KVynLink::GetUserData(KString pUserDataID) const {
    return mUserDataID.CompareNoCase(pUserDataID.ToChars()) == 0 ? mUserData : KString();
}

// The parent setters are written out below instead, because they also raise mTransformParentSet.
#define KVYN_LINK_SETTER(Name) \
    void KVynLink::Set##Name(KVynVector4 const& pVector) { m##Name = pVector; }
KVYN_LINK_SETTER(TransformT)
KVYN_LINK_SETTER(TransformR)
KVYN_LINK_SETTER(TransformS)
KVYN_LINK_SETTER(TransformLinkT)
KVYN_LINK_SETTER(TransformLinkR)
KVYN_LINK_SETTER(TransformLinkS)
KVYN_LINK_SETTER(TransformAssociateModelT)
KVYN_LINK_SETTER(TransformAssociateModelR)
KVYN_LINK_SETTER(TransformAssociateModelS)
#undef KVYN_LINK_SETTER

void KVynLink::SetTransformParentT(KVynVector4 const& pVector) {
    mTransformParentT = pVector;
    mTransformParentSet = true;
}
void KVynLink::SetTransformParentR(KVynVector4 const& pVector) {
    mTransformParentR = pVector;
    mTransformParentSet = true;
}
void KVynLink::SetTransformParentS(KVynVector4 const& pVector) {
    mTransformParentS = pVector;
    mTransformParentSet = true;
}

void KVynLink::SetTransformMatrix(KVynXMatrix& pMatrix) {
    // Only what translation, rotation and scale can express survives; shear in pMatrix is lost.
    mTransformR = pMatrix.GetR();
    mTransformT = pMatrix.GetT();
    mTransformS = pMatrix.GetS();
}
void KVynLink::SetTransformLinkMatrix(KVynXMatrix& pMatrix) {
    mTransformLinkR = pMatrix.GetR();
    mTransformLinkT = pMatrix.GetT();
    mTransformLinkS = pMatrix.GetS();
}
void KVynLink::SetTransformAssociateModelMatrix(KVynXMatrix& pMatrix) {
    mTransformAssociateModelR = pMatrix.GetR();
    mTransformAssociateModelT = pMatrix.GetT();
    mTransformAssociateModelS = pMatrix.GetS();
}
void KVynLink::SetTransformParentMatrix(KVynXMatrix& pMatrix) {
    mTransformParentR = pMatrix.GetR();
    mTransformParentT = pMatrix.GetT();
    mTransformParentS = pMatrix.GetS();
    mTransformParentSet = true;
}

KVynXMatrix& KVynLink::GetTransformMatrix(KVynXMatrix& pMatrix) const {
    pMatrix.SetTRS(mTransformT, mTransformR, mTransformS);
    return pMatrix;
}
KVynXMatrix& KVynLink::GetTransformLinkMatrix(KVynXMatrix& pMatrix) const {
    pMatrix.SetTRS(mTransformLinkT, mTransformLinkR, mTransformLinkS);
    return pMatrix;
}
KVynXMatrix& KVynLink::GetTransformAssociateModelMatrix(KVynXMatrix& pMatrix) const {
    pMatrix.SetTRS(mTransformAssociateModelT, mTransformAssociateModelR, mTransformAssociateModelS);
    return pMatrix;
}
KVynXMatrix& KVynLink::GetTransformParentMatrix(KVynXMatrix& pMatrix) const {
    pMatrix.SetTRS(mTransformParentT, mTransformParentR, mTransformParentS);
    return pMatrix;
}

void KVynLink::AddControlPointIndex(int pIndex, double pWeight) {
    // Returning before both adds keeps index k and weight k paired. Duplicates are not merged, and
    // no upper bound is checked, as the point count is not known here.
    if (pIndex < 0) return;
    mControlPointIndices.Add(pIndex);
    mControlPointWeights.Add(pWeight);
}

int KVynLink::GetControlPointIndex(int pPosition, int pControlPointCount) const {
    if (pPosition < 0 || pPosition >= mControlPointIndices.GetCount()) return -1;
    int const lIndex = mControlPointIndices[pPosition];
    // With indexes 4 and 9 and 8 control points, position 0 gives 4, position 1 gives -1, and
    // position 2 gives -1 for being past the end.
    return lIndex >= 0 && lIndex < pControlPointCount ? lIndex : -1;
}

bool KVynLink::AreControlPointIndicesBelow(int pControlPointCount) const {
    for (int i = 0; i < mControlPointIndices.GetCount(); ++i) {
        int const lIndex = mControlPointIndices[i];
        // Negative values are tested again because the assignment operators copy whole arrays
        // without going through AddControlPointIndex. An empty list gives true.
        if (lIndex < 0 || lIndex >= pControlPointCount) return false;
    }
    return true;
}

KVynLink& KVynLink::operator=(KVynLink& pSource) {
    // Without this test Reset would wipe the source.
    if (&pSource == this) return *this;
    Reset();
    SetLink(pSource.mLink);
    SetAssociateModel(pSource.mAssociateModel);
    mUserDataID = pSource.mUserDataID;
    mUserData = pSource.mUserData;
    mLinkMode = pSource.mLinkMode;
    mTransformT = pSource.mTransformT;
    mTransformR = pSource.mTransformR;
    mTransformS = pSource.mTransformS;
    mTransformLinkT = pSource.mTransformLinkT;
    mTransformLinkR = pSource.mTransformLinkR;
    mTransformLinkS = pSource.mTransformLinkS;
    mTransformAssociateModelT = pSource.mTransformAssociateModelT;
    mTransformAssociateModelR = pSource.mTransformAssociateModelR;
    mTransformAssociateModelS = pSource.mTransformAssociateModelS;
    // Copied member by member: the setters would raise the flag even for a source without a parent
    // transform.
    mTransformParentT = pSource.mTransformParentT;
    mTransformParentR = pSource.mTransformParentR;
    mTransformParentS = pSource.mTransformParentS;
    mTransformParentSet = pSource.mTransformParentSet;
    mControlPointIndices = pSource.mControlPointIndices;
    mControlPointWeights = pSource.mControlPointWeights;
    return *this;
}

KVynLink& KVynLink::operator=(KVynDeformer& pDeformer) {
    Reset();
    if (pDeformer.GetDeformerType() != KVynDeformer::eCluster) return *this;
    // The number is carried over unchanged, so both enums must number the modes alike.
    mLinkMode = static_cast<ELinkMode>(pDeformer.mLinkMode);
    mUserDataID = pDeformer.mUserDataID;
    mUserData = pDeformer.mUserData;
    mControlPointIndices = pDeformer.mControlPointIndices;
    mControlPointWeights = pDeformer.mControlPointWeights;
    KVynXMatrix lMatrix;
    MatrixToXMatrix(pDeformer.mTransform, lMatrix);
    SetTransformMatrix(lMatrix);
    MatrixToXMatrix(pDeformer.mTransformLink, lMatrix);
    SetTransformLinkMatrix(lMatrix);
    MatrixToXMatrix(pDeformer.mTransformAssociateModel, lMatrix);
    SetTransformAssociateModelMatrix(lMatrix);
    MatrixToXMatrix(pDeformer.mTransformParent, lMatrix);
    SetTransformParentMatrix(lMatrix);
    // Must follow SetTransformParentMatrix, which sets the flag to true whatever the deformer
    // says.
    mTransformParentSet = pDeformer.mTransformParentSet;
    return *this;
}

}  // namespace vynsdk_400
