// The node's two pivot sets, its per-node transform settings and the
// synchronisation between the properties and the source set plus limits.
#include <cmath>
#include <cstring>

#include "scene/kvynnode.h"
#include "scene/kvynnodelimits.h"

namespace vynsdk_400 {

namespace {

// Stores a node's source and destination pivot sets lazily: until a value needs real storage,
// reads come from shared fresh sets, a few bits on the node, and rotation values parked in the
// node's limits. MadePivotSets is the one step that gathers those scattered values into a real
// pair, and from then on the pair is what reads and writes go to. Setters therefore look for the
// pair first and make it only for a value the light storage cannot hold. The last two methods copy
// between the node's properties and the source set plus limits, one in each direction.
typedef KVynNodeProperties::KVynPivot Pivot;

// What an unknown set, or one not made yet, reads as: a fresh set, in the
// given state and with the given limit-space flag.
Pivot MakeFresh(int32_t pState, bool pLimitOnly) {
    Pivot lPivot;
    lPivot.mPivotState = pState;
    lPivot.mRotationSpaceForLimitOnly = pLimitOnly;
    return lPivot;
}

Pivot const& NeutralPivot(int32_t pState = KVynNode::kPivotReference, bool pLimitOnly = false) {
    // The order of the four entries must match the index computed below: state in bit 0,
    // limit-space flag in bit 1. An active set with the flag on gives 1 | 2 = 3, the last entry. A
    // state other than active reads as reference.
    static Pivot const sFresh[4] = {
        MakeFresh(KVynNode::kPivotReference, false), MakeFresh(KVynNode::kPivotActive, false),
        MakeFresh(KVynNode::kPivotReference, true), MakeFresh(KVynNode::kPivotActive, true)};
    return sFresh[(pState == KVynNode::kPivotActive ? 1 : 0) | (pLimitOnly ? 2 : 0)];
}

// The bits of a set not made yet (KVynNode::mUnmadePivotBits).
uint8_t ActiveBit(int pSet) { return static_cast<uint8_t>(1u << pSet); }
// The two flags share one byte without overlap: the active bits are 1 and 2, the limit-space bits
// 4 and 8, for sets 0 and 1.
uint8_t LimitOnlyBit(int pSet) { return static_cast<uint8_t>(4u << pSet); }

// Guards the shifts and the indexing into the pair, since an enum argument can carry another
// number through a cast.
bool IsPivotSet(KVynNode::EPivotSet pSet) {
    return pSet == KVynNode::kSourcePivotSet || pSet == KVynNode::kDestinationPivotSet;
}

// True when writing pValue to a set not made yet would change nothing: the
// value is bit for bit that of a fresh set.
template <class V>
bool FreshValue(V Pivot::*pMember, V const& pValue) {
    // Bits rather than numbers are compared, so -0.0 does not pass for 0.0 and is stored instead
    // of being dropped.
    return std::memcmp(&(NeutralPivot().*pMember), &pValue, sizeof(V)) == 0;
}

// What limits read as before they are made.
KVynNodeLimits const& FreshLimits() {
    // One shared object stands in for the limits of every node without its own, so it is handed
    // out as const only.
    static KVynNodeLimits const sFresh(nullptr);
    return sFresh;
}

// A NaN differs.
bool Differs(double pA, double pB) { return !(std::fabs(pA - pB) <= 1e-6); }

// The fourth component is not compared, so a value differing only in w counts as equal.
bool DiffersXYZ(KgeTVector const& pValue, double pReference) {
    return Differs(pValue.x, pReference) || Differs(pValue.y, pReference) || Differs(pValue.z, pReference);
}

bool DiffersXYZ(KgeTVector const& pValue, KVynVector4 const& pReference) {
    return Differs(pValue.x, pReference[0]) || Differs(pValue.y, pReference[1]) || Differs(pValue.z, pReference[2]);
}

// All four components, as the source set stores them.
KVynVector4 ToVector(KgeTVector const& pValue) { return KVynVector4(pValue.x, pValue.y, pValue.z, pValue.w); }
// The counterpart of ToVector; w is carried along in both directions.
KgeTVector ToProperty(KVynVector4 const& pValue) { return KgeTVector{pValue[0], pValue[1], pValue[2], pValue[3]}; }

}  // namespace

// While a node's pair is not made, its limits (when it has them) hold the
// source set's pre-rotation, post-rotation and order: a skeleton file
// writes them on most joints, and they are a few bytes of a whole set.
struct KVynHeldRotation {
    // The limits holding the values of pSet; null once the pair is made,
    // for the destination set and for a node without limits.
    static KVynNodeLimits* Of(KVynNode const& pNode, KVynNode::EPivotSet pSet) {
        // This test decides where the held values live. Once the pair exists the limits are no
        // longer consulted, so a caller that wants the held values must ask before making the
        // pair.
        if (pSet != KVynNode::kSourcePivotSet || pNode.GetPropertySet()->mPivots.Find(pSet)) return nullptr;
        // The const is cast away because getters on a const node share this lookup with the
        // setters, and because making the pair from a const method empties the held values.
        return const_cast<KVynNodeLimits*>(pNode.FindLimits());
    }
    // Null for a member the limits have no slot for, which sends the setter on to the pair.
    static KVynVector4* Vector(KVynNodeLimits& pLimits, KVynVector4 Pivot::*pMember) {
        if (pMember == &Pivot::mPreRotation) return &pLimits.mHeldPreRotation;
        if (pMember == &Pivot::mPostRotation) return &pLimits.mHeldPostRotation;
        return nullptr;
    }
    // A reference, so the same accessor serves reading and writing. The order is kept as a plain
    // integer, hence the casts back to the enum.
    static int32_t& Order(KVynNodeLimits& pLimits) { return pLimits.mHeldRotationOrder; }
    // True when the held values read as a fresh set's.
    static bool Fresh(KVynNodeLimits const& pLimits) {
        // The three values must all match before the limits can be ignored; a single differing bit
        // in either vector is enough to fail.
        return FreshValue(&Pivot::mPreRotation, pLimits.mHeldPreRotation) &&
               FreshValue(&Pivot::mPostRotation, pLimits.mHeldPostRotation) &&
               pLimits.mHeldRotationOrder == NeutralPivot().mRotationOrder;
    }
    static void MoveInto(KVynNodeLimits& pLimits, Pivot& pSource) {
        pSource.mPreRotation = pLimits.mHeldPreRotation;
        pSource.mPostRotation = pLimits.mHeldPostRotation;
        pSource.mRotationOrder = static_cast<ERotationOrder>(pLimits.mHeldRotationOrder);
        // The held values go back to fresh because nothing reads them while the pair exists. If
        // they stayed, dropping the pair later would bring the old rotation back to life.
        Reset(pLimits);
    }
    static void Reset(KVynNodeLimits& pLimits) {
        pLimits.mHeldPreRotation = NeutralPivot().mPreRotation;
        pLimits.mHeldPostRotation = NeutralPivot().mPostRotation;
        pLimits.mHeldRotationOrder = NeutralPivot().mRotationOrder;
    }
};

// Const, yet it may allocate: callers see the same values before and after, only their storage
// moves. The result points at the source set, with the destination set right behind it, so it can
// be indexed by set.
KVynNodeProperties::KVynPivot* KVynNode::MadePivotSets() const {
    if (Pivot* lMade = mPropertySet->mPivots.Find(kSourcePivotSet)) return lMade;
    // Has to come before the pair is created on the next line, after which the lookup returns null
    // and the held rotation would be lost.
    KVynNodeLimits* const lHeld = KVynHeldRotation::Of(*this, kSourcePivotSet);
    Pivot* const lPair = &mPropertySet->mPivots[kSourcePivotSet];
    if (lHeld) KVynHeldRotation::MoveInto(*lHeld, lPair[kSourcePivotSet]);
    for (int i = 0; i < 2; ++i) {
        lPair[i].mPivotState = (mUnmadePivotBits & ActiveBit(i)) ? kPivotActive : kPivotReference;
        lPair[i].mRotationSpaceForLimitOnly = (mUnmadePivotBits & LimitOnlyBit(i)) != 0;
        // A world matrix computed before the pair existed is carried over with its valid flag,
        // because GlobalMatrixCache answers from the pair from now on. A reference it gave out
        // earlier still points at the old cache and no longer follows the node.
        if (KVynWorldCache const* lCache = WorldCacheOf(static_cast<EPivotSet>(i), false)) {
            lPair[i].mGlobalMatrix = lCache->mMatrix;
            lPair[i].mGlobalMatrixValid = lCache->mValid;
        }
    }
    // The bits now live in the pair. Clearing them keeps a later return to the unmade state from
    // starting with old flags.
    mUnmadePivotBits = 0;
    return lPair;
}

void KVynNode::ResetPivotSets() {
    // Does nothing when the pair is made, since the held values were already emptied when they
    // moved into it.
    if (KVynNodeLimits* lHeld = KVynHeldRotation::Of(*this, kSourcePivotSet)) KVynHeldRotation::Reset(*lHeld);
    mPropertySet->mPivots.Reset();
    mUnmadePivotBits = 0;
    // Existing caches are overwritten in place rather than freed, which clears the matrix and its
    // valid flag together. A cache that was never made stays unmade.
    for (int i = 0; i < 2; ++i)
        if (KVynWorldCache* lCache = WorldCacheOf(static_cast<EPivotSet>(i), false)) *lCache = KVynWorldCache();
}

// The source cache sits directly on the node, the destination cache in the node's rarely used
// block. With pMake false nothing is allocated and the result may be null; with pMake true both
// the block and the cache are made as needed. Any set other than the source is taken for the
// destination.
KVynNode::KVynWorldCache* KVynNode::WorldCacheOf(EPivotSet pSet, bool pMake) const {
    if (pSet == kSourcePivotSet) return pMake ? &Made(mSourceWorldCache) : mSourceWorldCache.get();
    if (pMake) return &Made(Rare().mDestinationWorldCache);
    return mRare ? mRare->mDestinationWorldCache.get() : nullptr;
}

KVynNodeProperties::KVynPivot* KVynNode::GetPivotSet(EPivotSet pSet) const {
    // An unknown set returns before the pair is made, so a bad argument costs no storage.
    if (!IsPivotSet(pSet)) return nullptr;
    return MadePivotSets() + pSet;
}

// The set as it reads apart from the values its limits hold.
static KVynNodeProperties::KVynPivot const& SetOrFresh(KVynNode const& pNode, KVynNode::EPivotSet pSet,
                                                       uint8_t pUnmadeBits) {
    // The fresh results are shared between nodes, and a reference to one does not follow the node:
    // a later write makes the pair, and the reference still shows the fresh values.
    if (!IsPivotSet(pSet)) return NeutralPivot();
    if (Pivot const* lPivot = pNode.GetPropertySet()->mPivots.Find(pSet)) return *lPivot;
    return NeutralPivot((pUnmadeBits & ActiveBit(pSet)) ? KVynNode::kPivotActive : KVynNode::kPivotReference,
                        (pUnmadeBits & LimitOnlyBit(pSet)) != 0);
}

// A whole set is asked for: held values that differ make the pair.
KVynNodeProperties::KVynPivot const& KVynNode::PivotOrFresh(EPivotSet pSet) const {
    KVynNodeLimits const* const lHeld = KVynHeldRotation::Of(*this, pSet);
    // The shared fresh sets cannot show this node's own rotation, so the held values must first be
    // moved into a real set. Even this read can therefore allocate.
    if (lHeld && !KVynHeldRotation::Fresh(*lHeld)) return MadePivotSets()[pSet];
    return SetOrFresh(*this, pSet, mUnmadePivotBits);
}

KVynMatrix& KVynNode::GlobalMatrixCache(EPivotSet pSet, bool*& pValid) {
    // The pair takes precedence over the separate cache, so the matrix and the flag returned
    // through pValid always come from the same storage.
    if (Pivot* lPivot = mPropertySet->mPivots.Find(pSet)) {
        pValid = &lPivot->mGlobalMatrixValid;
        return lPivot->mGlobalMatrix;
    }
    // Only the small cache is made here, not the pair, so evaluating a node with fresh pivots
    // stays cheap.
    KVynWorldCache* const lCache = WorldCacheOf(pSet, true);
    pValid = &lCache->mValid;
    return lCache->mMatrix;
}

bool KVynNode::IsGlobalMatrixCached(EPivotSet pSet) const {
    if (!IsPivotSet(pSet)) return false;
    if (Pivot const* lPivot = mPropertySet->mPivots.Find(pSet)) return lPivot->mGlobalMatrixValid;
    // Asked without making: a cache that does not exist simply counts as not valid.
    KVynWorldCache const* const lCache = WorldCacheOf(pSet, false);
    return lCache && lCache->mValid;
}

// The set a member is written to; null for a set other than 0 or 1, and
// while the pair is not made for a value that of a fresh set.
template <class V>
static Pivot* SetToWrite(KVynNode const& pNode, KVynNode::EPivotSet pSet, V Pivot::*pMember, V const& pValue) {
    if (!IsPivotSet(pSet)) return nullptr;
    if (Pivot* lMade = pNode.GetPropertySet()->mPivots.Find(pSet)) return lMade;
    // The unmade set already reads as this value, so skipping the write changes nothing a getter
    // can see. Once the pair exists the test is not reached, and a fresh value is written like any
    // other, overwriting what was there.
    if (FreshValue(pMember, pValue)) return nullptr;
    return pNode.GetPivotSet(pSet);
}

// Getters by value or through an argument read without making the sets;
// a getter handing out a reference makes them, so that the reference stays
// the set's for good. The pivot state alone does not make them.
void KVynNode::SetPivotState(EPivotSet pSet, EPivotState pState) {
    if (!IsPivotSet(pSet)) return;
    int32_t const lState = pState;
    if (Pivot* lPivot = mPropertySet->mPivots.Find(pSet)) {
        lPivot->mPivotState = lState;
    } else if (lState == kPivotActive || lState == kPivotReference) {
        // For example, with the source active the bits are 1. Making the destination active gives
        // 1 | 2 = 3, and setting the source back to reference then gives 3 & ~1 = 2.
        uint8_t const lBit = ActiveBit(pSet);
        mUnmadePivotBits = lState == kPivotActive ? (mUnmadePivotBits | lBit) : (mUnmadePivotBits & ~lBit);
    } else {
        // One bit can tell only two states apart, so any other number needs the real field.
        MadePivotSets()[pSet].mPivotState = lState;
    }
}

void KVynNode::GetPivotState(EPivotSet pSet, EPivotState& pState) const {
    // The limits hold no pivot state, so the held values need not be looked at and the pair is not
    // made.
    pState = static_cast<EPivotState>(SetOrFresh(*this, pSet, mUnmadePivotBits).mPivotState);
}

void KVynNode::SetRotationOrder(EPivotSet pSet, ERotationOrder pOrder) {
    // A held slot takes any order, fresh or not, without making the pair. For the destination set,
    // or a node without limits, an order other than the fresh one makes it.
    if (KVynNodeLimits* lHeld = KVynHeldRotation::Of(*this, pSet)) {
        KVynHeldRotation::Order(*lHeld) = pOrder;
        return;
    }
    if (Pivot* lPivot = SetToWrite(*this, pSet, &Pivot::mRotationOrder, pOrder))
        lPivot->mRotationOrder = pOrder;
}

void KVynNode::GetRotationOrder(EPivotSet pSet, ERotationOrder& pOrder) const {
    // The held order must be asked for first: while the pair is unmade, SetOrFresh knows nothing
    // of it and would answer with the fresh order.
    if (KVynNodeLimits* lHeld = KVynHeldRotation::Of(*this, pSet)) {
        pOrder = static_cast<ERotationOrder>(KVynHeldRotation::Order(*lHeld));
        return;
    }
    pOrder = SetOrFresh(*this, pSet, mUnmadePivotBits).mRotationOrder;
}

// Limits made by hand set this on most joints of a skeleton file: a bit
// holds it until the pair is made for something else.
void KVynNode::SetUseRotationSpaceForLimitOnly(EPivotSet pSet, bool pUse) {
    if (!IsPivotSet(pSet)) return;
    if (Pivot* lPivot = mPropertySet->mPivots.Find(pSet)) {
        lPivot->mRotationSpaceForLimitOnly = pUse;
        return;
    }
    // Turning the flag on for the source adds 4 to the bits and for the destination 8; the active
    // bits are left alone. MadePivotSets later copies the flag into the pair.
    uint8_t const lBit = LimitOnlyBit(pSet);
    mUnmadePivotBits = pUse ? (mUnmadePivotBits | lBit) : (mUnmadePivotBits & ~lBit);
}

bool KVynNode::GetUseRotationSpaceForLimitOnly(EPivotSet pSet) const {
    return SetOrFresh(*this, pSet, mUnmadePivotBits).mRotationSpaceForLimitOnly;
}

// Tries the held slot first, which exists only for the pre- and post-rotation of the source set,
// then the pair. The vector is taken by value, so a reference obtained from one of the getters can
// be passed in even though the write may make the pair.
#define KVYN_PIVOT_VECTOR_SETTER(Name)                                                              \
    void KVynNode::Set##Name(EPivotSet pSet, KVynVector4 pVector) {                                 \
        if (KVynNodeLimits* lHeld = KVynHeldRotation::Of(*this, pSet))                              \
            if (KVynVector4* lSlot = KVynHeldRotation::Vector(*lHeld, &Pivot::m##Name)) {           \
                *lSlot = pVector;                                                                   \
                return;                                                                             \
            }                                                                                       \
        if (Pivot* lPivot = SetToWrite(*this, pSet, &Pivot::m##Name, pVector)) lPivot->m##Name = pVector; \
    }
// Reading through such a getter makes the pair although the getter is const. Making it also moves
// any held rotation in, so the value returned is the current one. An unknown set returns the
// shared neutral value.
#define KVYN_PIVOT_VECTOR_BY_REFERENCE(Name)                      \
    KVYN_PIVOT_VECTOR_SETTER(Name)                                \
    KVynVector4 const& KVynNode::Get##Name(EPivotSet pSet) const { \
        Pivot const* lPivot = GetPivotSet(pSet);                  \
        return (lPivot ? *lPivot : NeutralPivot()).m##Name;       \
    }
// Fits only members the limits never hold. Used for the pre- or post-rotation, it would miss the
// held value and return the fresh one.
#define KVYN_PIVOT_VECTOR_BY_VALUE(Name)                    \
    KVYN_PIVOT_VECTOR_SETTER(Name)                          \
    KVynVector4 KVynNode::Get##Name(EPivotSet pSet) const { \
        return SetOrFresh(*this, pSet, mUnmadePivotBits).m##Name; \
    }

KVYN_PIVOT_VECTOR_BY_REFERENCE(RotationOffset)
KVYN_PIVOT_VECTOR_BY_REFERENCE(RotationPivot)
KVYN_PIVOT_VECTOR_BY_REFERENCE(RotationPivotUpdateOffset)
KVYN_PIVOT_VECTOR_BY_REFERENCE(PreRotation)
KVYN_PIVOT_VECTOR_BY_REFERENCE(PostRotation)
KVYN_PIVOT_VECTOR_BY_REFERENCE(ScalingOffset)
KVYN_PIVOT_VECTOR_BY_REFERENCE(ScalingPivot)
KVYN_PIVOT_VECTOR_BY_REFERENCE(ScalingPivotUpdateOffset)
KVYN_PIVOT_VECTOR_BY_VALUE(GeometricTranslation)
KVYN_PIVOT_VECTOR_BY_VALUE(GeometricRotation)
KVYN_PIVOT_VECTOR_BY_VALUE(GeometricScaling)

#undef KVYN_PIVOT_VECTOR_BY_REFERENCE
#undef KVYN_PIVOT_VECTOR_BY_VALUE
#undef KVYN_PIVOT_VECTOR_SETTER

void KVynNode::SetUseQuaternionForInterpolation(bool pUse) {
    mPropertySet->QuaternionInterpolate().Set(pUse);
}

bool KVynNode::GetUseQuaternionForInterpolation() { return mPropertySet->QuaternionInterpolate().Get(); }

// The fourth component is dropped and reads back as 1: setting (0.2, 0.3, 0.4, 0.7) returns (0.2,
// 0.3, 0.4, 1).
void KVynNode::SetRotationStiffness(KVynVector4 pStiffness) {
    mPropertySet->RotationStiffnessXSet(pStiffness[0]);
    mPropertySet->RotationStiffnessYSet(pStiffness[1]);
    mPropertySet->RotationStiffnessZSet(pStiffness[2]);
}

KVynVector4 KVynNode::GetRotationStiffness() const {
    return KVynVector4(mPropertySet->RotationStiffnessXGet(), mPropertySet->RotationStiffnessYGet(),
                       mPropertySet->RotationStiffnessZGet(), 1.0);
}

void KVynNode::SetTransformationInheritType(ETransformInheritType pType) { mPropertySet->InheritTypeSet(pType); }

void KVynNode::GetTransformationInheritType(ETransformInheritType& pType) const {
    pType = mPropertySet->InheritTypeGet();
}

namespace {

// One limit kind's properties, in the order they are copied.
struct LimitProperties {
    bool (KVynNodeProperties::*mActive)();
    void (KVynNodeProperties::*mSetActive)(bool);
    // Each array of three is indexed by axis, in the order x, y, z.
    bool (KVynNodeProperties::*mMin[3])();
    void (KVynNodeProperties::*mSetMin[3])(bool);
    bool (KVynNodeProperties::*mMax[3])();
    void (KVynNodeProperties::*mSetMax[3])(bool);
    KgeTVector (KVynNodeProperties::*mMinVector)();
    void (KVynNodeProperties::*mSetMinVector)(KgeTVector);
    KgeTVector (KVynNodeProperties::*mMaxVector)();
    void (KVynNodeProperties::*mSetMaxVector)(KgeTVector);
};

// The initialisers are matched to the members by position alone. The Min and Max rows have the
// same types, so swapping them, or two axes, would still compile.
#define KVYN_LIMIT_PROPERTIES(Kind)                                                                       \
    LimitProperties {                                                                                     \
        &KVynNodeProperties::Kind##ActiveGet, &KVynNodeProperties::Kind##ActiveSet,                       \
            {&KVynNodeProperties::Kind##MinXGet, &KVynNodeProperties::Kind##MinYGet,                      \
             &KVynNodeProperties::Kind##MinZGet},                                                         \
            {&KVynNodeProperties::Kind##MinXSet, &KVynNodeProperties::Kind##MinYSet,                      \
             &KVynNodeProperties::Kind##MinZSet},                                                         \
            {&KVynNodeProperties::Kind##MaxXGet, &KVynNodeProperties::Kind##MaxYGet,                      \
             &KVynNodeProperties::Kind##MaxZGet},                                                         \
            {&KVynNodeProperties::Kind##MaxXSet, &KVynNodeProperties::Kind##MaxYSet,                      \
             &KVynNodeProperties::Kind##MaxZSet},                                                         \
            &KVynNodeProperties::Kind##MinGet, &KVynNodeProperties::Kind##MinSet,                         \
            &KVynNodeProperties::Kind##MaxGet, &KVynNodeProperties::Kind##MaxSet                          \
    }

// Index 0 is translation, 1 rotation and 2 scaling. The limit types and the two helpers below rely
// on the same numbering, so a change of order has to be made in all of them.
LimitProperties const kLimitProperties[3] = {KVYN_LIMIT_PROPERTIES(Translation), KVYN_LIMIT_PROPERTIES(Rotation),
                                             KVYN_LIMIT_PROPERTIES(Scaling)};
#undef KVYN_LIMIT_PROPERTIES

KVynNodeLimits::ELimitType const kLimitTypes[3] = {KVynNodeLimits::kTranslation, KVynNodeLimits::kRotation,
                                                   KVynNodeLimits::kScaling};

// The limits store the opposite notion, so an automatic kind is one whose limit is off.
bool LimitActive(KVynNodeLimits const& pLimits, KVynNodeLimits::ELimitType pType) { return !pLimits.GetAuto(pType); }

KVynLimits& LimitsOf(KVynNodeLimits& pLimits, int pKind) {
    return pKind == 0 ? pLimits.mTranslationLimits : (pKind == 1 ? pLimits.mRotationLimits : pLimits.mScalingLimits);
}

// The const is dropped only to share the choice of member above; the result is const again.
KVynLimits const& LimitsOf(KVynNodeLimits const& pLimits, int pKind) {
    return LimitsOf(const_cast<KVynNodeLimits&>(pLimits), pKind);
}

void SetLimitActive(KVynNodeLimits& pLimits, int pKind, bool pActive) {
    if (pKind == 0) pLimits.SetTranslationLimitActive(pActive);
    else if (pKind == 1) pLimits.SetRotationLimitActive(pActive);
    else pLimits.SetScalingLimitActive(pActive);
}

}  // namespace

// The pivot half and the limit half are independent, and each writes only when the properties
// carry something worth storing, so a plain node gets neither a pair nor limits.
void KVynNode::UpdatePivotsAndLimitsFromProperties() {
    KVynNodeProperties& lSet = *mPropertySet;
    // The order matters twice: entries 0 to 9 are neutral at zero and entry 10, the geometric
    // scaling, at one, and the copy below picks the values by index.
    KgeTVector const lVectors[11] = {lSet.RotationOffsetGet(),       lSet.RotationPivotGet(),
                                     lSet.RotationPivotUpdateOffsetGet(), lSet.PreRotationGet(),
                                     lSet.PostRotationGet(),         lSet.ScalingOffsetGet(),
                                     lSet.ScalingPivotGet(),         lSet.ScalingPivotUpdateOffsetGet(),
                                     lSet.GeometricTranslationGet(), lSet.GeometricRotationGet(),
                                     lSet.GeometricScalingGet()};
    // A component within 1e-6 of neutral does not count, so a pre-rotation of 0.0000005 leaves
    // this false while 0.000002 sets it. The limit-space flag alone does not set it either.
    bool lPivot = lSet.RotationOrderGet() != kEulerXYZ;
    for (int i = 0; i < 10 && !lPivot; ++i) lPivot = DiffersXYZ(lVectors[i], 0.0);
    if (!lPivot) lPivot = DiffersXYZ(lVectors[10], 1.0);
    if (lPivot) {
        // All eleven vectors are copied once any of them matters, so the source set never mixes
        // new values with older ones. When none matters, the set keeps what it holds.
        KVynNodeProperties::KVynPivot& lSource = MadePivotSets()[kSourcePivotSet];
        lSource.mRotationOffset = ToVector(lVectors[0]);
        lSource.mRotationPivot = ToVector(lVectors[1]);
        lSource.mRotationPivotUpdateOffset = ToVector(lVectors[2]);
        lSource.mPreRotation = ToVector(lVectors[3]);
        lSource.mPostRotation = ToVector(lVectors[4]);
        lSource.mScalingOffset = ToVector(lVectors[5]);
        lSource.mScalingPivot = ToVector(lVectors[6]);
        lSource.mScalingPivotUpdateOffset = ToVector(lVectors[7]);
        lSource.mGeometricTranslation = ToVector(lVectors[8]);
        lSource.mGeometricRotation = ToVector(lVectors[9]);
        lSource.mGeometricScaling = ToVector(lVectors[10]);
        lSource.mRotationOrder = lSet.RotationOrderGet();
        lSource.mRotationSpaceForLimitOnly = lSet.RotationSpaceForLimitOnlyGet();
        lSource.mPivotState = kPivotActive;
        // The cached world matrix was computed from the previous pivots, so it must not be taken
        // as current.
        lSource.mGlobalMatrixValid = false;
        // The destination set is replaced whole by a default one, losing its values, its state and
        // its cached matrix.
        lSet.mPivots[kDestinationPivotSet] = KVynNodeProperties::KVynPivot();
    }

    // Compared as they read; made only to take a difference.
    KVynNodeLimits const* const lMade = FindLimits();
    // A node without limits is compared with the fresh ones, so properties at their defaults show
    // no difference.
    KVynNodeLimits const& lCurrent = lMade ? *lMade : FreshLimits();
    bool lDiffers = false;
    for (int k = 0; k < 3 && !lDiffers; ++k) {
        LimitProperties const& lProperties = kLimitProperties[k];
        KVynLimits const& lKind = LimitsOf(lCurrent, k);
        bool lMin[3], lMax[3];
        lKind.GetLimitMinActive(lMin[0], lMin[1], lMin[2]);
        lKind.GetLimitMaxActive(lMax[0], lMax[1], lMax[2]);
        // A plain assignment loses nothing here, because the loop is entered only while no
        // difference has been found. The checks after it use a short circuit, so the first
        // difference ends the property reads.
        lDiffers = (lSet.*lProperties.mActive)() != LimitActive(lCurrent, kLimitTypes[k]);
        for (int a = 0; a < 3; ++a) {
            lDiffers = lDiffers || (lSet.*lProperties.mMin[a])() != lMin[a];
            lDiffers = lDiffers || (lSet.*lProperties.mMax[a])() != lMax[a];
        }
        // Bounds are compared with the same 1e-6 tolerance: 45 against 45.0000005 is no
        // difference, 45 against 45.001 is one.
        lDiffers = lDiffers || DiffersXYZ((lSet.*lProperties.mMinVector)(), lKind.GetLimitMin()) ||
                   DiffersXYZ((lSet.*lProperties.mMaxVector)(), lKind.GetLimitMax());
    }
    // Returning before GetLimits is what keeps a node with default limits from being given its
    // own.
    if (!lDiffers) return;
    KVynNodeLimits& lLimits = GetLimits();
    // One difference in any kind copies all three, flags and bounds alike.
    for (int k = 0; k < 3; ++k) {
        LimitProperties const& lProperties = kLimitProperties[k];
        KVynLimits& lKind = LimitsOf(lLimits, k);
        SetLimitActive(lLimits, k, (lSet.*lProperties.mActive)());
        lKind.SetLimitMinActive((lSet.*lProperties.mMin[0])(), (lSet.*lProperties.mMin[1])(),
                                (lSet.*lProperties.mMin[2])());
        lKind.SetLimitMaxActive((lSet.*lProperties.mMax[0])(), (lSet.*lProperties.mMax[1])(),
                                (lSet.*lProperties.mMax[2])());
        lKind.SetLimitMin(ToVector((lSet.*lProperties.mMinVector)()));
        lKind.SetLimitMax(ToVector((lSet.*lProperties.mMaxVector)()));
    }
}

void KVynNode::UpdatePropertiesFromPivotsAndLimits() {
    KVynNodeProperties& lSet = *mPropertySet;
    // May make the pair when the limits hold a rotation, since the properties need the real
    // pre-rotation, post-rotation and order. The destination set is not read.
    KVynNodeProperties::KVynPivot const& lSource = PivotOrFresh(kSourcePivotSet);
    // The setters keep each property's fourth component.
    lSet.RotationOffsetSet(ToProperty(lSource.mRotationOffset));
    lSet.RotationPivotSet(ToProperty(lSource.mRotationPivot));
    lSet.RotationPivotUpdateOffsetSet(ToProperty(lSource.mRotationPivotUpdateOffset));
    lSet.PreRotationSet(ToProperty(lSource.mPreRotation));
    lSet.PostRotationSet(ToProperty(lSource.mPostRotation));
    lSet.ScalingOffsetSet(ToProperty(lSource.mScalingOffset));
    lSet.ScalingPivotSet(ToProperty(lSource.mScalingPivot));
    lSet.ScalingPivotUpdateOffsetSet(ToProperty(lSource.mScalingPivotUpdateOffset));
    lSet.GeometricTranslationSet(ToProperty(lSource.mGeometricTranslation));
    lSet.GeometricRotationSet(ToProperty(lSource.mGeometricRotation));
    lSet.GeometricScalingSet(ToProperty(lSource.mGeometricScaling));
    lSet.RotationOrderSet(lSource.mRotationOrder);
    // The pivot state has no property here and is not passed on. Reading the properties back makes
    // the source set active whenever one of them is not neutral.
    lSet.RotationSpaceForLimitOnlySet(lSource.mRotationSpaceForLimitOnly);

    KVynNodeLimits const* const lMade = FindLimits();
    // Without limits the fresh values are still written, so that properties left from earlier
    // limits are overwritten, and the node is not given limits for it.
    KVynNodeLimits const& lLimits = lMade ? *lMade : FreshLimits();
    for (int k = 0; k < 3; ++k) {
        LimitProperties const& lProperties = kLimitProperties[k];
        KVynLimits const& lKind = LimitsOf(lLimits, k);
        bool lMin[3], lMax[3];
        lKind.GetLimitMinActive(lMin[0], lMin[1], lMin[2]);
        lKind.GetLimitMaxActive(lMax[0], lMax[1], lMax[2]);
        (lSet.*lProperties.mSetActive)(LimitActive(lLimits, kLimitTypes[k]));
        // The flags are written axis by axis from the values read above, while each bound goes
        // over as one vector with its fourth component.
        for (int a = 0; a < 3; ++a) (lSet.*lProperties.mSetMin[a])(lMin[a]);
        for (int a = 0; a < 3; ++a) (lSet.*lProperties.mSetMax[a])(lMax[a]);
        (lSet.*lProperties.mSetMinVector)(ToProperty(lKind.GetLimitMin()));
        (lSet.*lProperties.mSetMaxVector)(ToProperty(lKind.GetLimitMax()));
    }
}

}  // namespace vynsdk_400
