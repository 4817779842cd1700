#include "attributes/kvynskeleton.h"

namespace vynsdk_400 {

KVynSkeleton::KVynSkeleton(KVynSdkManager& pManager) : KVynNodeAttribute(pManager) { Reset(); }

KVynSkeleton::~KVynSkeleton() {}

void KVynSkeleton::Reset() {
    mSkeletonType = eRoot;
    mLimbNodeSize = GetLimbNodeSizeDefaultValue();
    mLimbLength = GetLimbLengthDefaultValue();
    mColor[0] = mColor[1] = mColor[2] = 0.8;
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
}

bool KVynSkeleton::SetLimbLength(double pLength) {
    if (mSkeletonType != eLimb) return false;
    mLimbLength = pLength;
    mLimbLengthIsSet = true;
    return true;
}

bool KVynSkeleton::SetLimbNodeSize(double pSize) {
    mLimbNodeSize = pSize;
    mLimbNodeSizeIsSet = true;
    return true;
}

bool KVynSkeleton::SetLimbNodeColor(KVynColor const& pColor) {
    if (mSkeletonType != eLimb && mSkeletonType != eLimbNode) return false;
    mColor[0] = pColor.mRed;
    mColor[1] = pColor.mGreen;
    mColor[2] = pColor.mBlue;
    mLimbNodeColorIsSet = true;
    return true;
}

KVynColor KVynSkeleton::GetLimbNodeColor() const { return KVynColor(mColor[0], mColor[1], mColor[2], 1.0); }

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
