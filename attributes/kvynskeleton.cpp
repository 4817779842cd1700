#include "attributes/kvynskeleton.h"

#include "kernel/containers/karraytemplate.h"

namespace vynsdk_400 {

KVynSkeleton::KVynSkeleton(KVynSdkManager& pManager) : KVynNodeAttribute(pManager), mProperties(new KVynSkeletonProperties) {
    Reset();
}

KVynSkeleton::~KVynSkeleton() {
    mProperties->Destroy(0);
    mProperties = nullptr;
}

void KVynSkeleton::FillPropertyList(void* pList) {
    if (!pList) return;
    KArrayTemplate<KProperty*>& lList = *static_cast<KArrayTemplate<KProperty*>*>(pList);
    for (int i = 0; i < mProperties->GetPropertyCount(); ++i) lList.Add(mProperties->GetProperty(i));
}

void KVynSkeleton::UpdateColorFlag() {
    mProperties->Color.ModifyPropertyFlag(kPropertyFlagNotSavable,
                                          mSkeletonType != eLimb && mSkeletonType != eLimbNode);
}

void KVynSkeleton::Reset() {
    mSkeletonType = eRoot;
    mProperties->SizeSet(GetLimbNodeSizeDefaultValue());
    mProperties->LimbLengthSet(GetLimbLengthDefaultValue());
    mProperties->ColorSet(KgeRGBVector{0.8, 0.8, 0.8, 1.0});
    UpdateColorFlag();
    mLimbLengthIsSet = mLimbNodeSizeIsSet = mLimbNodeColorIsSet = mSkeletonTypeIsSet = false;
}

KString KVynSkeleton::GetTypeName() {
    switch (mSkeletonType) {
        case eRoot:
        case eEffector: return KString("Root");
        case eLimb: return KString("Limb");
        case eLimbNode: return KString("LimbNode");
        default: return KString();
    }
}

KStringList KVynSkeleton::GetTypeFlags() {
    KStringList lFlags;
    switch (mSkeletonType) {
        case eRoot:
        case eEffector:
            lFlags.Add("Null");
            lFlags.Add("Skeleton");
            lFlags.Add("Root");
            break;
        case eLimb:
        case eLimbNode: lFlags.Add("Skeleton"); break;
        default: break;
    }
    return lFlags;
}

void KVynSkeleton::SetSkeletonType(ESkeletonType pType) {
    mSkeletonType = pType;
    mSkeletonTypeIsSet = true;
    UpdateColorFlag();
}

bool KVynSkeleton::SetLimbLength(double pLength) {
    if (mSkeletonType != eLimb) return false;
    mProperties->LimbLengthSet(pLength);
    mLimbLengthIsSet = true;
    return true;
}

bool KVynSkeleton::SetLimbNodeSize(double pSize) {
    mProperties->SizeSet(pSize);
    mLimbNodeSizeIsSet = true;
    return true;
}

bool KVynSkeleton::SetLimbNodeColor(KVynColor const& pColor) {
    if (mSkeletonType != eLimb && mSkeletonType != eLimbNode) return false;
    mProperties->ColorSet(KgeRGBVector{pColor.mRed, pColor.mGreen, pColor.mBlue, 1.0});
    mLimbNodeColorIsSet = true;
    return true;
}

KVynColor KVynSkeleton::GetLimbNodeColor() const {
    KgeRGBVector const lColor = mProperties->ColorGet();
    return KVynColor(lColor.mRed, lColor.mGreen, lColor.mBlue, 1.0);
}

KVynSkeleton& KVynSkeleton::operator=(KVynSkeleton& pOther) {
    if (&pOther == this) return *this;
    Reset();
    SetSkeletonType(pOther.GetSkeletonType());
    SetLimbNodeSize(pOther.GetLimbNodeSize());
    if (pOther.GetSkeletonType() == eLimb) SetLimbLength(pOther.GetLimbLength());
    if (pOther.GetSkeletonType() == eLimb || pOther.GetSkeletonType() == eLimbNode)
        SetLimbNodeColor(pOther.GetLimbNodeColor());
    mLimbLengthIsSet = pOther.mLimbLengthIsSet;
    mLimbNodeSizeIsSet = pOther.mLimbNodeSizeIsSet;
    mLimbNodeColorIsSet = pOther.mLimbNodeColorIsSet;
    mSkeletonTypeIsSet = pOther.mSkeletonTypeIsSet;
    return *this;
}

}  // namespace vynsdk_400
