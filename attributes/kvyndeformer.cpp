/*
 * Implements a deformer that is a skin or a cluster, decided once in the constructor from the type
 * name. Property and channel calls are forwarded to a handler object built for that type, while
 * the cluster data lives in the deformer itself and its setters ignore a skin. SetEntity moves the
 * deformer from one entity's list to another's. Where Destruct is called ahead of the destructor,
 * it changes how the handler is disposed of.
 */
#include "attributes/kvyndeformer.h"

#include "attributes/kvyndeformerproperties.h"
#include "attributes/kvynentity.h"
#include "attributes/kvynlink.h"
#include "kernel/containers/karraytemplate.h"
#include "object/kproperty.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

namespace {

char const* const kDeformerErrorTexts[KVynDeformer::eErrorCount] = {"Error"};

void XMatrixToMatrix(KVynXMatrix const& pFrom, KVynMatrix& pTo) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) pTo.Set(i, j, pFrom.Get(i, j));
}

}  // namespace

bool KVynDeformer::IsClusterTypeName(char const* pTypeName) {
    return pTypeName && KString(pTypeName).CompareNoCase("Cluster") == 0;
}

// The base class is constructed before mError, so at this point it can keep the address but must
// not use the object.
KVynDeformer::KVynDeformer(KVynSdkManager& pManager, char const* pName, char const* pTypeName)
    : KVynTakeNodeContainer(pManager, pName, &mError),
      mError(kDeformerErrorTexts, eErrorCount),
      mEntity(nullptr),
      mPropertyHandler(nullptr),
      mDestructed(false),
      mMultiLayer(false),
      mDeformerType(IsClusterTypeName(pTypeName) ? eCluster : eSkin),
      mLinkDeformAccuracy(50.0),
      mLinkMode(0),
      mTransformParentSet(false) {
    if (mDeformerType == eCluster)
        mPropertyHandler = new KVynClusterDeformerProperties(this);
    else
        mPropertyHandler = new KVynSkinDeformerProperties(this);
    // Comes last, so that whatever Init reaches through this object finds the handler in place.
    Init();
}

KVynDeformer::~KVynDeformer() {
    // Gives back the use that SetEntity took in the entity. When the entity goes first,
    // ForgetEntity has already nulled the pointer and nothing is called.
    if (mEntity) SetEntity(nullptr);
    // Destruct has already run on the handler in the first case, so it is deleted directly;
    // otherwise its own Destroy ends it.
    if (mDestructed)
        delete mPropertyHandler;
    else
        mPropertyHandler->Destroy(0);
    mPropertyHandler = nullptr;
}

void KVynDeformer::Destruct() {
    // The destructor may run after it: once only.
    if (mDestructed) return;
    // Set before the handler is called, so a nested Destruct returns at once.
    mDestructed = true;
    mPropertyHandler->Destruct();
}

KVynPropertyHandler* KVynDeformer::GetPropertyHandler() { return mPropertyHandler; }

int KVynDeformer::GetClassID() { return KVynDeformerProperties::StaticClassId(); }

void KVynDeformer::FillPropertyList(void* pList) { FillPropertyListFrom(mPropertyHandler, pList); }

KString KVynDeformer::GetTypeName() { return KString(mPropertyHandler ? mPropertyHandler->GetTypeName() : ""); }

KStringList KVynDeformer::GetTypeFlags() {
    KStringList lFlags;
    lFlags.Add("Deformer");
    return lFlags;
}

void KVynDeformer::PropertyAdded(KVynUserProperty* pProperty) { HandlerPropertyAdded(mPropertyHandler, pProperty); }

void KVynDeformer::PropertyRemoved(KVynUserProperty* pProperty) { HandlerPropertyRemoved(mPropertyHandler, pProperty); }

void KVynDeformer::AddChannels(KVynTakeNode* pTakeNode) { AddAnimatableChannels(mPropertyHandler, pTakeNode); }

void KVynDeformer::PublishProperties() { PublishPropertiesOf(mPropertyHandler); }

bool KVynDeformer::SetEntity(KVynEntity* pEntity) {
    // Without this early return, setting the same entity again would take a use away and add it
    // back, which could move the deformer to the end of the entity's list.
    if (pEntity == mEntity) return true;
    if (mEntity) mEntity->RemoveDeformer(this);
    mEntity = pEntity;
    if (mEntity) mEntity->AddDeformer(this);
    return true;
}

void KVynDeformer::SetLinkMode(int32_t pMode) {
    if (mDeformerType == eCluster) mLinkMode = pMode;
}

void KVynDeformer::SetUserData(KString pUserDataID, KString pUserData) {
    if (mDeformerType != eCluster) return;
    mUserDataID = pUserDataID;
    mUserData = pUserData;
}

bool KVynDeformer::SetControlPointIndicesCount(int pCount) {
    if (mDeformerType != eCluster || pCount < 0) return false;
    // The old length is kept for the way back. Growing from 4 to 10 where only the indices succeed
    // leaves lengths 10 and 4, and both then return to 4.
    int const lOld = mControlPointIndices.GetCount();
    mControlPointIndices.Resize(pCount);
    mControlPointWeights.Resize(pCount);
    if (mControlPointIndices.GetCount() == pCount && mControlPointWeights.GetCount() == pCount) return true;
    // Short of memory: both arrays keep one length.
    mControlPointIndices.Resize(lOld);
    mControlPointWeights.Resize(lOld);
    return false;
}

void KVynDeformer::SetTransform(KVynMatrix const& pMatrix) {
    if (mDeformerType == eCluster) mTransform = pMatrix;
}

void KVynDeformer::SetTransformLink(KVynMatrix const& pMatrix) {
    if (mDeformerType == eCluster) mTransformLink = pMatrix;
}

void KVynDeformer::SetTransformAssociateModel(KVynMatrix const& pMatrix) {
    if (mDeformerType == eCluster) mTransformAssociateModel = pMatrix;
}

void KVynDeformer::SetTransformParent(KVynMatrix const& pMatrix) {
    if (mDeformerType != eCluster) return;
    mTransformParent = pMatrix;
    mTransformParentSet = true;
}

int KVynDeformer::GetControlPointIndex(int pPosition, int pControlPointCount) const {
    // Two separate checks: the position against the stored array, then the stored index against
    // the caller's point count. With indices 3 and 12 and 10 control points, position 0 gives 3
    // and position 1 gives -1.
    if (pPosition < 0 || pPosition >= mControlPointIndices.GetCount()) return -1;
    int const lIndex = mControlPointIndices[pPosition];
    return lIndex >= 0 && lIndex < pControlPointCount ? lIndex : -1;
}

KVynDeformer& KVynDeformer::operator=(KVynLink& pLink) {
    if (mDeformerType != eCluster) return *this;
    mLinkMode = pLink.GetLinkMode();
    mUserDataID = pLink.GetUserDataID();
    mUserData = pLink.GetUserData();
    mControlPointIndices.Clear();
    mControlPointWeights.Clear();
    for (int i = 0; i < pLink.GetControlPointIndicesCount(); ++i) {
        // Added in pairs, so one position refers to the same control point in both arrays.
        mControlPointIndices.Add(pLink.GetControlPointIndices()[i]);
        mControlPointWeights.Add(pLink.GetControlPointWeights()[i]);
    }
    // The parent matrix below is copied whether or not the link had it set, so this flag is what
    // tells the two cases apart.
    mTransformParentSet = pLink.IsTransformParentSet();
    // One scratch matrix serves all four reads, because each result is copied out before the next
    // getter receives it.
    KVynXMatrix lMatrix;
    XMatrixToMatrix(pLink.GetTransformMatrix(lMatrix), mTransform);
    XMatrixToMatrix(pLink.GetTransformLinkMatrix(lMatrix), mTransformLink);
    XMatrixToMatrix(pLink.GetTransformAssociateModelMatrix(lMatrix), mTransformAssociateModel);
    XMatrixToMatrix(pLink.GetTransformParentMatrix(lMatrix), mTransformParent);
    return *this;
}

}  // namespace vynsdk_400
