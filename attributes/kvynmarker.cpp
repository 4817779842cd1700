/*
 * Implements a node attribute that keeps its display settings in a property set it owns and its
 * animated defaults in curves of the node's default take. AddChannels, RemoveChannels and
 * DefaultCurve all branch on mType, so adding and removing must see the same type. The default
 * getters and setters pass through DefaultCurve, where null stands for a channel that cannot be
 * reached.
 */
#include "attributes/kvynmarker.h"

#include "attributes/kvynattributechannels.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvenode.h"
#include "kernel/containers/karraytemplate.h"
#include "object/kdatatype.h"
#include "scene/kvynnode.h"
#include "scene/kvyntakenode.h"

namespace vynsdk_400 {

// The property set starts with size 0 and black, so Reset runs here to give the working look: a
// red cube of size 100, label off.
KVynMarker::KVynMarker(KVynSdkManager& pManager)
    : KVynNodeAttribute(pManager), mType(eStandard), mProperties(new KVynMarkerProperties) {
    Reset();
}

KVynMarker::~KVynMarker() {
    mProperties->Destroy(0);
    mProperties = nullptr;
}

void KVynMarker::Reset() {
    mType = eStandard;
    mProperties->LookSet(eCube);
    mProperties->SizeSet(100.0);
    mProperties->ColorSet(KgeRGBVector{1.0, 0.0, 0.0, 1.0});
    mProperties->ShowLabelSet(false);
    KgeTVector lPivot;
    lPivot.x = lPivot.y = lPivot.z = 0.0;
    lPivot.w = 1.0;
    mProperties->IKPivotSet(lPivot);
}

void KVynMarker::FillPropertyList(void* pList) {
    if (!pList) return;
    // The cast is unchecked, so the caller must really pass this array type. The properties stay
    // with the set and must not be used after the marker is gone.
    KArrayTemplate<KProperty*>& lList = *static_cast<KArrayTemplate<KProperty*>*>(pList);
    for (int i = 0; i < mProperties->GetPropertyCount(); ++i) lList.Add(mProperties->GetProperty(i));
}

void KVynMarker::SetColor(KVynColor const& pColor) {
    mProperties->ColorSet(KgeRGBVector{pColor.mRed, pColor.mGreen, pColor.mBlue, 1.0});
}

KVynColor KVynMarker::GetColor() const {
    KgeRGBVector const lColor = mProperties->ColorGet();
    // Alpha is forced again here because the set can be written directly through
    // GetPropertyHandler.
    return KVynColor(lColor.mRed, lColor.mGreen, lColor.mBlue, 1.0);
}

void KVynMarker::SetIKPivot(KVynVector4 const& pPivot) {
    KgeTVector lPivot;
    lPivot.x = pPivot[0];
    lPivot.y = pPivot[1];
    lPivot.z = pPivot[2];
    lPivot.w = 1.0;
    mProperties->IKPivotSet(lPivot);
}

KVynVector4 KVynMarker::GetIKPivot() const {
    KgeTVector const lPivot = mProperties->IKPivotGet();
    return KVynVector4(lPivot.x, lPivot.y, lPivot.z, 1.0);
}

KFCurve* KVynMarker::DefaultCurve(EChannel pChannel) const {
    // Occlusion belongs to optical markers, both reach channels to IK effectors. Asking an optical
    // marker for eChannelIKReachRotation gives owner 2 against type 1, hence null.
    EType const lOwner = pChannel == eChannelOcclusion ? eOptical : eIK_Effector;
    if (mType != lOwner) return nullptr;
    KVynNode* lNode = GetNode();
    KVynTakeNode* lTake = lNode ? lNode->GetDefaultTakeNode() : nullptr;
    if (!lTake) return nullptr;
    switch (pChannel) {
        case eChannelOcclusion: return lTake->GetOcclusion();
        case eChannelIKReachTranslation: return lTake->GetIKReachTranslation();
        default: return lTake->GetIKReachRotation();
    }
}

namespace {
// Null reads as 0, which lets the getters below go without their own checks of type, node and
// take.
double ReadDefault(KFCurve* pCurve) { return pCurve ? pCurve->GetValue() : 0.0; }
void WriteDefault(KFCurve* pCurve, double pValue) {
    // The curve takes a float, so 0.1 is stored as about 0.1000000015.
    if (pCurve) pCurve->SetValue(static_cast<float>(pValue));
}
}  // namespace

double KVynMarker::GetDefaultOcclusion() const { return ReadDefault(DefaultCurve(eChannelOcclusion)); }
void KVynMarker::SetDefaultOcclusion(double pValue) { WriteDefault(DefaultCurve(eChannelOcclusion), pValue); }
double KVynMarker::GetDefaultIKReachTranslation() const {
    return ReadDefault(DefaultCurve(eChannelIKReachTranslation));
}
void KVynMarker::SetDefaultIKReachTranslation(double pValue) {
    WriteDefault(DefaultCurve(eChannelIKReachTranslation), pValue);
}
double KVynMarker::GetDefaultIKReachRotation() const { return ReadDefault(DefaultCurve(eChannelIKReachRotation)); }
void KVynMarker::SetDefaultIKReachRotation(double pValue) {
    WriteDefault(DefaultCurve(eChannelIKReachRotation), pValue);
}

KString KVynMarker::GetTypeName() {
    switch (mType) {
        case eOptical: return KString("OpticalMarker");
        case eIK_Effector: return KString("IKEffector");
        case eFK_Effector: return KString("FKEffector");
        default: return KString("Marker");
    }
}

KStringList KVynMarker::GetTypeFlags() {
    KStringList lFlags;
    lFlags.Add("Marker");
    return lFlags;
}

bool KVynMarker::AddChannels(KVynTakeNode* pTakeNode) {
    KFCurveNode* lRoot = attributechannels::Root(pTakeNode);
    if (!lRoot) return false;
    // Channels of these kinds are found by data type, so they carry one.
    static float const kColor[3] = {0.75f, 0.0f, 0.0f};
    // Builds a channel from the inside out: the curve gets its value and colour, goes into its
    // node, and the node joins the root last.
    auto lAdd = [lRoot](char const* pName, int pLayerType) {
        KFCurveNode* lNode = KFCurveNodeCreate(pName, KDataTypeGet(pName), pLayerType, 0);
        if (!lNode) return;
        KFCurve* lCurve = KFCurveCreate();
        lCurve->SetValue(0.0f);
        lCurve->SetColor(kColor);
        lNode->FCurveReplace(lCurve);
        lRoot->Add(lNode);
    };
    // The data type names are the channel names.
    if (mType == eOptical) {
        lAdd("Occlusion", 0);
    } else if (mType == eIK_Effector) {
        lAdd("IK Reach Translation", 1);
        lAdd("IK Reach Rotation", 1);
    }
    // True means that the take had a root; standard markers and FK effectors get it too, with
    // nothing added.
    return true;
}

bool KVynMarker::RemoveChannels(KVynTakeNode* pTakeNode) {
    KFCurveNode* lRoot = attributechannels::Root(pTakeNode);
    if (!lRoot) return false;
    if (mType == eOptical) {
        attributechannels::RemoveChannelOfType(lRoot, "Occlusion");
    } else if (mType == eIK_Effector) {
        attributechannels::RemoveChannelOfType(lRoot, "IK Reach Translation");
        attributechannels::RemoveChannelOfType(lRoot, "IK Reach Rotation");
    }
    return true;
}

void KVynMarker::SetType(EType pType) {
    if (pType == mType) return;
    KVynNode* lNode = GetNode();
    if (!lNode) {
        mType = pType;
        return;
    }
    // Detaching comes while mType still names the old type, because RemoveChannels picks the
    // channels by it. Going from optical to IK effector takes out Occlusion, then adds the two
    // reach channels; with mType assigned first, the removal would look for the reach channels
    // instead.
    UnsetNode();
    mType = pType;
    SetNode(*lNode);
}

KVynMarker& KVynMarker::operator=(KVynMarker& pOther) {
    if (&pOther == this) return *this;
    SetLook(pOther.GetLook());
    SetSize(pOther.GetSize());
    SetColor(pOther.GetColor());
    SetShowLabel(pOther.GetShowLabel());
    return *this;
}

}  // namespace vynsdk_400
