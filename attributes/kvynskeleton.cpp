/*
 * Holds a bone's type, size, length and colour in one of two places: a small optional block of
 * plain values, or the property set once somebody has asked for it. Each getter and setter looks
 * at the property set first, then at the block, then at the defaults, so the set wins as soon as
 * it exists. The type decides which setters are accepted and whether the colour is saved, so it
 * has to be set before the length and the colour.
 */
#include "attributes/kvynskeleton.h"

#include "kernel/containers/karraytemplate.h"

namespace vynsdk_400 {

namespace {
// A reset skeleton's colour.
KgeRGBVector const kDefaultColor{0.8, 0.8, 0.8, 1.0};
}  // namespace

KSLOTPOOL_CLASS_OPERATORS_IMPLEMENT(KVynSkeleton)

KVynSkeleton::KVynSkeleton(KVynSdkManager& pManager)
    : KVynNodeAttribute(pManager),
      mSkeletonType(eRoot),
      mProperties(nullptr) {
    // Also gives the four "is set" flags their first values. It branches on mProperties, which
    // must therefore be null already.
    Reset();
}

KVynSkeleton::Values& KVynSkeleton::MadeValues() {
    // All three values are filled in, since setting one makes the getters read the others from
    // here too: after a size of 5 the length still reads 1.
    if (!mValues)
        mValues.reset(new Values{GetLimbNodeSizeDefaultValue(), GetLimbLengthDefaultValue(), kDefaultColor});
    return *mValues;
}

KVynSkeleton::~KVynSkeleton() {
    if (mProperties) mProperties->Destroy(0);
    mProperties = nullptr;
}

KVynSkeletonProperties* KVynSkeleton::GetPropertyHandler() const {
    if (!mProperties) {
        KVynSkeletonProperties* lSet = new KVynSkeletonProperties;
        // mValues stays behind after this but is no longer read, as the set takes precedence.
        lSet->SizeSet(GetLimbNodeSize());
        lSet->LimbLengthSet(GetLimbLength());
        lSet->ColorSet(mValues ? mValues->mColor : kDefaultColor);
        lSet->Color.ModifyPropertyFlag(kPropertyFlagNotSavable, mSkeletonType != eLimb && mSkeletonType != eLimbNode);
        mProperties = lSet;
    }
    return mProperties;
}

void KVynSkeleton::FillPropertyList(void* pList) {
    if (!pList) return;
    KArrayTemplate<KProperty*>& lList = *static_cast<KArrayTemplate<KProperty*>*>(pList);
    // Asking for the list makes the property set if there is none yet.
    KVynSkeletonProperties* const lSet = GetPropertyHandler();
    for (int i = 0; i < lSet->GetPropertyCount(); ++i) lList.Add(lSet->GetProperty(i));
}

void KVynSkeleton::UpdateColorFlag() {
    // Unmade, the set takes the flag from the type when it is made.
    if (mProperties)
        mProperties->Color.ModifyPropertyFlag(kPropertyFlagNotSavable,
                                              mSkeletonType != eLimb && mSkeletonType != eLimbNode);
}

void KVynSkeleton::SetColorValue(KgeRGBVector const& pColor) {
    if (mProperties)
        mProperties->ColorSet(pColor);
    else
        MadeValues().mColor = pColor;
}

void KVynSkeleton::Reset() {
    mSkeletonType = eRoot;
    if (mProperties) {
        mProperties->SizeSet(GetLimbNodeSizeDefaultValue());
        mProperties->LimbLengthSet(GetLimbLengthDefaultValue());
        mProperties->ColorSet(kDefaultColor);
    } else {
        // Dropping the block is enough: without it the getters give the defaults.
        mValues.reset();
    }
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
    // The flag follows the type, so each change of type has to refresh it.
    UpdateColorFlag();
}

bool KVynSkeleton::SetLimbLength(double pLength) {
    // Refused for other types, leaving both the value and its flag as they were.
    if (mSkeletonType != eLimb) return false;
    if (mProperties)
        mProperties->LimbLengthSet(pLength);
    else
        MadeValues().mLimbLength = pLength;
    mLimbLengthIsSet = true;
    return true;
}

bool KVynSkeleton::SetLimbNodeSize(double pSize) {
    if (mProperties)
        mProperties->SizeSet(pSize);
    else
        MadeValues().mSize = pSize;
    mLimbNodeSizeIsSet = true;
    return true;
}

bool KVynSkeleton::SetLimbNodeColor(KVynColor const& pColor) {
    if (mSkeletonType != eLimb && mSkeletonType != eLimbNode) return false;
    // The given alpha is dropped and stored as 1.
    SetColorValue(KgeRGBVector{pColor.mRed, pColor.mGreen, pColor.mBlue, 1.0});
    mLimbNodeColorIsSet = true;
    return true;
}

KVynColor KVynSkeleton::GetLimbNodeColor() const {
    KgeRGBVector const lColor = mProperties ? mProperties->ColorGet() : mValues ? mValues->mColor : kDefaultColor;
    return KVynColor(lColor.mRed, lColor.mGreen, lColor.mBlue, 1.0);
}

KVynSkeleton& KVynSkeleton::operator=(KVynSkeleton& pOther) {
    if (&pOther == this) return *this;
    Reset();
    // The type goes first, because the length and colour setters refuse by the current type.
    SetSkeletonType(pOther.GetSkeletonType());
    SetLimbNodeSize(pOther.GetLimbNodeSize());
    if (pOther.GetSkeletonType() == eLimb) SetLimbLength(pOther.GetLimbLength());
    if (pOther.GetSkeletonType() == eLimb || pOther.GetSkeletonType() == eLimbNode)
        SetLimbNodeColor(pOther.GetLimbNodeColor());
    // The setters above raised these flags, so the source's are copied last: a limb whose length
    // was never set stays "not set" here although SetLimbLength ran.
    mLimbLengthIsSet = pOther.mLimbLengthIsSet;
    mLimbNodeSizeIsSet = pOther.mLimbNodeSizeIsSet;
    mLimbNodeColorIsSet = pOther.mLimbNodeColorIsSet;
    mSkeletonTypeIsSet = pOther.mSkeletonTypeIsSet;
    return *this;
}

}  // namespace vynsdk_400
