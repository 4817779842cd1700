#include "attributes/kvynmarker.h"

#include "attributes/kvynattributechannels.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvenode.h"
#include "object/kdatatype.h"
#include "scene/kvynnode.h"

namespace vynsdk_400 {

KVynMarker::KVynMarker(KVynSdkManager& pManager) : KVynNodeAttribute(pManager) { Reset(); }

KVynMarker::~KVynMarker() {}

void KVynMarker::Reset() {
    mType = eStandard;
    mLook = eCube;
    mSize = 100.0;
    mColor = KVynColor(1.0, 0.0, 0.0, 1.0);
    mShowLabel = false;
    mIKPivot = KVynVector4(0.0, 0.0, 0.0, 1.0);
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
