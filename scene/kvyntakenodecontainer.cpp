/*
 * Keeps an object's list of animation takes, take 0 being the default one, and ties the default
 * take's curves to the object's properties so that a changed curve value is written back into its
 * property. Init only marks the default take as wanted; BuildDefaultTake makes its channels at the
 * first call that needs them. Each tie is a heap record that serves as callback data of one curve
 * and is dropped when that curve is destroyed or the container goes. User property events add,
 * refresh or remove channels across the takes, and a set of lower-cased names remembers which
 * channels were made for them. Values going from a property to a curve are written with the
 * curve's callbacks off, so they do not echo back.
 */
#include "scene/kvyntakenodecontainer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "curves/kfcurve.h"
#include "curves/kfcurveevent.h"
#include "curves/kfcurvenode.h"
#include "kernel/base/kerror.h"
#include "kernel/containers/karraytemplate.h"
#include "object/kdatatype.h"
#include "object/kproperty.h"
#include "scene/kvynpropertyhandler.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvynuserproperty.h"

namespace vynsdk_400 {

namespace {

// SetError and GetErrorText index this table by the EError value, so the texts have to stay in the
// order of the enum.
char const* const kErrorTexts[KVynTakeNodeContainer::eErrorCount] = {
    "Index out of range",
    "Unknown take node name",
    "Take node does not exist",
    "Cannot remove default take node",
    "Take node already exists",
};

// MemberChild names the first four children of a channel from this table whatever the data type
// calls its members, so a fourth member becomes "toto".
char const* const kMemberNames[4] = {"X", "Y", "Z", "toto"};

// Folds A to Z only, whatever the locale; other bytes pass through and null gives an empty string.
// The names in mUserChannels are stored in this form, so each lookup there has to fold its name
// too.
std::string LowerName(char const* pName) {
    std::string lName(pName ? pName : "");
    for (char& c : lName)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lName;
}

// Take 0's name.
char const* const kDefaultTakeName = "Default";

// The take names whose channels are made as the default take's.
bool IsDefaultTakeName(char const* pName) {
    // Case is ignored here while FindTakeNode compares exactly: "DEFAULT" does not clash with an
    // existing "Default", yet CreateTakeNode does not send it down the shortcut for pending takes.
    return pName && KString(pName).CompareNoCase(kDefaultTakeName) == 0;
}

// A name counts as a local transform one when takenode maps it to a different name; a name that
// maps to itself does not.
bool IsLocalTransformName(KString const& pName) {
    return takenode::GetEffectivePropertyName(pName) != pName;
}

// A new child with a new empty curve, appended.
KFCurveNode* AddChildWithCurve(KFCurveNode* pParent, char const* pName) {
    KFCurveNode* lChild = KFCurveNodeCreate(pName, nullptr, 0, 0);
    lChild->FCurveReplace(KFCurveCreate());
    pParent->Add(lChild);
    return lChild;
}

// Child i of a channel, created with a curve (named after member i) when the
// channel has fewer children.
KFCurveNode* MemberChild(KFCurveNode* pChannel, int pIndex, KDataType* pType) {
    // An existing child is returned as it is, even without a curve, so callers that need one check
    // for it.
    if (KFCurveNode* lChild = pChannel->Get(pIndex)) return lChild;
    KString lName;
    if (pIndex < 4) {
        lName = kMemberNames[pIndex];
    } else {
        char const* lTypeName = pType ? pType->GetMemberName(pIndex) : nullptr;
        // A missing, empty or "?" member name from the type falls back to a name built from the
        // index.
        if (lTypeName && *lTypeName && std::strcmp(lTypeName, "?") != 0) {
            lName = lTypeName;
        } else {
            lName = "Member ";
            lName += pIndex;
        }
    }
    AddChildWithCurve(pChannel, lName.ToChars());
    // The new child was appended, so this finds it only if the channel already had exactly pIndex
    // children. Callers therefore ask for the members in order from 0.
    return pChannel->Get(pIndex);
}

// Reads a value of up to four doubles; false when the property does not move
// whole doubles, or moves more than four.
bool ReadDoubles(KProperty* pProperty, double pValues[4], int& pCount) {
    int const lSize = pProperty->GetDataSize();
    // The size check protects the caller's four-element buffer, since GetData is given no limit:
    // 24 bytes pass as three doubles, while 12 bytes (not whole doubles) and 40 bytes (five of
    // them) are refused.
    if (lSize <= 0 || lSize > static_cast<int>(4 * sizeof(double)) || lSize % static_cast<int>(sizeof(double)))
        return false;
    pCount = lSize / static_cast<int>(sizeof(double));
    pProperty->GetData(pValues, 0, nullptr, nullptr);
    return true;
}

// v truncated toward zero, kept inside the int range (NaN gives 0).
int TruncateToInt(double pValue) {
    // NaN is the one value that differs from itself. It and the values outside the int range are
    // caught first because casting them to int is undefined; 3e9 gives 2147483647 and -2.7 gives
    // -2.
    if (!(pValue == pValue)) return 0;
    if (pValue >= 2147483647.0) return 2147483647;
    if (pValue <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(pValue);
}

// Properties are written whole, so the value is read, one member replaced and everything written
// back: (1, 2, 3) with component 1 and value 5 becomes (1, 5, 3). A component outside the value
// changes nothing.
void ReplaceMember(KProperty* pProperty, int pComponent, double pValue) {
    double lValues[4] = {0.0, 0.0, 0.0, 0.0};
    int lCount = 0;
    if (pComponent < 0 || !ReadDoubles(pProperty, lValues, lCount) || pComponent >= lCount) return;
    lValues[pComponent] = pValue;
    pProperty->SetData(lValues, 0, nullptr, nullptr);
}

// The curve's default value into the record's component of the property.
void PushDefaultValue(KVynDefaultTakeCallback const& pRecord, double pValue) {
    KProperty* lProperty = pRecord.GetProperty();
    if (!lProperty) return;
    switch (lProperty->GetPropertyType()) {
        // Scalars by their own accessors, data type or not: their values are
        // not doubles in memory.
        case kPropertyTypeInt:
        case kPropertyTypeBool:
        case kPropertyTypeEnum: lProperty->SetInteger(TruncateToInt(pValue)); return;
        case kPropertyTypeFloat:
        case kPropertyTypeDouble: lProperty->SetDouble(pValue); return;
        default: break;
    }
    // With a data type present, its member count decides which components exist, and the return
    // below keeps such a property away from the second switch. The 32 bytes are the four doubles
    // ReplaceMember can hold.
    if (KDataType* lType = lProperty->GetPropertyDataType()) {
        if (lType->SizeOf() <= 32 && pRecord.mComponent < lType->GetMemberCount())
            ReplaceMember(lProperty, pRecord.mComponent, pValue);
        return;
    }
    switch (lProperty->GetPropertyType()) {
        case kPropertyTypeVector4D:
        case kPropertyTypeVector3D:
        case kPropertyTypeColorRGB:
        case kPropertyTypeColorRGBA: ReplaceMember(lProperty, pRecord.mComponent, pValue); return;
        default: return;
    }
}

}  // namespace

// ------------------------------------------------------------ free helpers

void SetDefaultValueMuted(KFCurve* pCurve, double pValue) {
    if (!pCurve) return;
    // With callbacks on, a tied curve would send the value straight back into the property it came
    // from, rounded to float on the way. What was gathered meanwhile is cleared before callbacks
    // are enabled again, so it is not delivered late.
    pCurve->CallbackEnable(false);
    pCurve->SetValue(static_cast<float>(pValue));
    pCurve->CallbackClear();
    pCurve->CallbackEnable(true);
}

int GetChannelMemberCount(KProperty* pProperty) {
    if (!pProperty) return 1;
    // A data type's own count goes before the property type. A null or unlisted property counts as
    // one member, which puts the curve on the channel itself rather than on children.
    if (KDataType* lType = pProperty->GetPropertyDataType()) return lType->GetMemberCount();
    switch (pProperty->GetPropertyType()) {
        case kPropertyTypeVector3D:
        case kPropertyTypeColorRGB: return 3;
        case kPropertyTypeVector4D:
        case kPropertyTypeColorRGBA: return 4;
        default: return 1;
    }
}

void UpdateDefaultValuesWithProperty(KFCurveNode* pNode, KVynUserProperty* pProperty) {
    if (!pNode || !pProperty) return;
    KVynUserProperty::EUserPropertyType const lType = pProperty->GetPropertyType();
    // Colours and vectors keep one curve per child. This overload makes missing children and
    // curves, whereas the KProperty overload below only writes to curves that are already there.
    if (lType == KVynUserProperty::kColor || lType == KVynUserProperty::kVector) {
        double lValues[3] = {0.0, 0.0, 0.0};
        pProperty->GetDefaultValue(lValues[0], lValues[1], lValues[2]);
        for (int i = 0; i < 3; ++i) {
            KFCurveNode* lChild = MemberChild(pNode, i, nullptr);
            if (!lChild->FCurveGet()) lChild->FCurveReplace(KFCurveCreate());
            SetDefaultValueMuted(lChild->FCurveGet(), lValues[i]);
        }
        return;
    }
    double lValue = 0.0;
    // The type of the variable picks the GetDefaultValue overload, so booleans and integers are
    // read into their own type first and widened afterwards; true becomes 1.0.
    switch (lType) {
        case KVynUserProperty::kBool: {
            bool lBool = false;
            pProperty->GetDefaultValue(lBool);
            lValue = lBool ? 1.0 : 0.0;
            break;
        }
        case KVynUserProperty::kInteger: {
            int lInt = 0;
            pProperty->GetDefaultValue(lInt);
            lValue = lInt;
            break;
        }
        default: pProperty->GetDefaultValue(lValue); break;
    }
    if (!pNode->FCurveGet()) pNode->FCurveReplace(KFCurveCreate());
    SetDefaultValueMuted(pNode->FCurveGet(), lValue);
}

void UpdateDefaultValuesWithProperty(KFCurveNode* pNode, KProperty* pProperty) {
    if (!pNode || !pProperty) return;
    int const lMembers = GetChannelMemberCount(pProperty);
    // Three and four member values go to the children's curves, other counts to the channel's own
    // curve if it has one. The value is the property's present one, not a user property's default.
    if (lMembers == 3 || lMembers == 4) {
        double lValues[4] = {0.0, 0.0, 0.0, 0.0};
        int lCount = 0;
        if (!ReadDoubles(pProperty, lValues, lCount)) return;
        // Both limits are needed because lCount comes from the data size and lMembers from the
        // type: four members over 24 bytes write only three curves.
        for (int i = 0; i < lMembers && i < lCount; ++i) {
            KFCurveNode* lChild = pNode->Get(i);
            if (lChild && lChild->FCurveGet()) SetDefaultValueMuted(lChild->FCurveGet(), lValues[i]);
        }
        return;
    }
    if (KFCurve* lCurve = pNode->FCurveGet()) SetDefaultValueMuted(lCurve, pProperty->AsDouble());
}

void DefaultTakeValueChangedCallback(KFCurve* pCurve, KFCurveEvent* pEvent, void* pData) {
    KVynDefaultTakeCallback* lRecord = static_cast<KVynDefaultTakeCallback*>(pData);
    if (!pCurve || !pEvent || !lRecord) return;
    // One event can carry both bits. The value is handled first because unregistering deletes the
    // record that PushDefaultValue reads.
    if (pEvent->mType & KFCURVEEVENT_VALUE) PushDefaultValue(*lRecord, pCurve->GetValue());
    if ((pEvent->mType & KFCURVEEVENT_DESTROY) && lRecord->mContainer)
        lRecord->mContainer->UnregisterDefaultTakeCallback(lRecord);
}

// ------------------------------------------------------------ records

KVynDefaultTakeCallback::KVynDefaultTakeCallback(KProperty* pProperty, int pComponent, KFCurve* pCurve,
                                                 KVynTakeNodeContainer* pContainer)
    : mProperty(pProperty), mComponent(pComponent), mCurve(pCurve), mContainer(pContainer) {}

// ------------------------------------------------------------ container

char const* KVynTakeNodeContainer::GetErrorText(EError pError) {
    // A code outside the table gives an empty string rather than null, so the result can always be
    // printed.
    return pError >= 0 && pError < eErrorCount ? kErrorTexts[pError] : "";
}

// The current index stays at -1 until Init selects take 0; until then GetCurrentTakeNode fails
// with an error and returns null.
KVynTakeNodeContainer::KVynTakeNodeContainer(KVynSdkManager& pManager, char const* pName, KError* pError)
    : KVynObject(pManager, pName), mCurrentTakeNode(-1), mError(pError) {}

KVynTakeNodeContainer::~KVynTakeNodeContainer() {
    // The takes go first, while the container and its tables are still there for the destroy
    // events of their curves. The last call then unties whatever records remain, such as those on
    // curves that outlive the takes.
    DeleteAllTakeNodes();
    mCurrentTakeNode = -1;
    UnregisterAllDefaultTakeCallback();
}

void KVynTakeNodeContainer::SetError(EError pError) {
    // Without an error object the failure is still visible in the caller's return value, but its
    // text is lost.
    if (mError) mError->SetLastError(0, kErrorTexts[pError]);
}

void KVynTakeNodeContainer::DeleteAllTakeNodes() {
    // The default take's curves untie their records as they go.
    mDefaultPending = false;
    // The name index stores list positions, which mean nothing once the list is emptied.
    ForgetTakeNames();
    mDefaultUnmade = false;
    // Takes go from the back, so the default take is destroyed last, and each one leaves the list
    // before its delete so that nothing can look it up while it is being torn down.
    while (!mTakeNodesHeld.empty()) {
        KVynTakeNode* lTake = mTakeNodesHeld.back();
        mTakeNodesHeld.pop_back();
        delete lTake;
    }
}

void KVynTakeNodeContainer::TakeList::reserve(size_t pCount) {
    if (pCount <= mCapacity) return;
    KVynTakeNode** const lBlock = new KVynTakeNode*[pCount];
    // The pointers are copied before mHeap and mCapacity change, because begin() and end() must
    // still describe the old storage. A capacity above kInline means the old storage was a heap
    // block to free.
    std::copy(begin(), end(), lBlock);
    if (mCapacity > kInline) delete[] mHeap;
    mHeap = lBlock;
    mCapacity = static_cast<uint32_t>(pCount);
}

void KVynTakeNodeContainer::TakeList::push_back(KVynTakeNode* pTake) {
    // Doubling, say from 16 to 32, keeps repeated appends cheap; the size_t cast lets the product
    // exceed 32 bits where size_t is wider.
    if (mSize == mCapacity) reserve(size_t(mCapacity) * 2);
    Data()[mSize++] = pTake;
}

void KVynTakeNodeContainer::TakeList::push_front(KVynTakeNode* pTake) {
    if (mSize == mCapacity) reserve(size_t(mCapacity) * 2);
    KVynTakeNode** const lData = Data();
    // Source and target overlap by all but one slot, so the copy runs from the end: [A, B] becomes
    // [A, A, B] and then [T, A, B]. A forward copy would overwrite B with A before moving it.
    std::copy_backward(lData, lData + mSize, lData + mSize + 1);
    lData[0] = pTake;
    ++mSize;
}

// Only closes the gap, [D, A, B] without index 1 becoming [D, B]. The index must be valid, and
// deleting the take is left to the caller.
void KVynTakeNodeContainer::TakeList::erase_at(size_t pIndex) {
    KVynTakeNode** const lData = Data();
    std::copy(lData + pIndex + 1, lData + mSize, lData + pIndex);
    --mSize;
}

void KVynTakeNodeContainer::MakeDefaultNode() const {
    // Takes may already be held while the default node is unmade. Putting it in front moves each
    // of them up one slot just as the flag drops, so the indices that callers know stay the same.
    mDefaultUnmade = false;
    mTakeNodesHeld.push_front(new KVynTakeNode(kDefaultTakeName));
}

KVynTakeNode* KVynTakeNodeContainer::HoldPendingTake(char const* pName) {
    KVynTakeNode* lTake = new KVynTakeNode(pName);
    // The take goes straight into the held list, not through TakeNodes(), so adding it does not by
    // itself call for the default take's node.
    mTakeNodesHeld.push_back(lTake);
    return lTake;
}

KVynTakeNode* KVynTakeNodeContainer::TakeAt(int pIndex) const {
    // While the default node is unmade, the held list starts with take 1, so public index 3 is
    // held slot 2. The index is not checked here; callers compare it with GetTakeNodeCount first.
    if (!mDefaultUnmade) return mTakeNodesHeld[static_cast<size_t>(pIndex)];
    if (pIndex == 0) return TakeNodes()[0];
    return mTakeNodesHeld[static_cast<size_t>(pIndex - 1)];
}

void KVynTakeNodeContainer::Init() {
    if (GetTakeNodeCount() == 0) {
        // Most objects of a scene are never animated: the default take's
        // channels wait for their first use, and its node for the first
        // look at the takes.
        mDefaultUnmade = true;
        mDefaultPending = true;
    } else {
        // With takes already present, the ordinary path applies, and it refuses a second "Default"
        // with an error.
        CreateTakeNode(kDefaultTakeName);
    }
    mCurrentTakeNode = 0;
}

void KVynTakeNodeContainer::BuildDefaultTake() {
    if (!mDefaultPending || mBuildingDefault) return;
    // The flag drops before AddChannels runs, so a nested call, for instance through
    // GetDefaultTakeNode, returns at once instead of building again.
    mDefaultPending = false;
    if (TakeNodes().empty()) return;
    mBuildingDefault = true;
    AddChannels(TakeNodes()[0]);
    mBuildingDefault = false;
}

KVynTakeNode* KVynTakeNodeContainer::GetDefaultTakeNode() const {
    if (TakeNodes().empty()) return nullptr;
    // Handing out the node lets the caller look at its channels, so the postponed work is done
    // now, even through a const method.
    const_cast<KVynTakeNodeContainer*>(this)->BuildDefaultTake();
    return TakeNodes()[0];
}

int KVynTakeNodeContainer::GetDefaultTakeCallbackCount() const {
    // Records come into being with the default take's channels; counting before they are made
    // would miss them.
    const_cast<KVynTakeNodeContainer*>(this)->BuildDefaultTake();
    return mTies ? static_cast<int>(mTies->mCallbacks.size()) : 0;
}

KVynTakeNodeContainer::Ties& KVynTakeNodeContainer::MadeTies() {
    // The tables are allocated at the first tie or claim, so code that only reads them has to test
    // mTies for null first.
    if (!mTies) mTies.reset(new Ties);
    return *mTies;
}

void KVynTakeNodeContainer::Reset() {
    std::unordered_set<std::string> lClaimed;
    // The claims are taken out before the takes go and put back only for channels the new default
    // take really has. A claimed "weight" returns if the root has a child "Weight", and is
    // forgotten otherwise.
    if (mTies) lClaimed.swap(mTies->mUserChannels);
    DeleteAllTakeNodes();
    Init();
    // The new default take rebuilds the user properties' channels: they stay
    // theirs, so removing such a property still takes its channels along.
    KVynTakeNode* lDefault = GetDefaultTakeNode();
    KFCurveNode* lRoot = lDefault ? lDefault->GetKFCurveNode() : nullptr;
    for (int i = 0; lRoot && !lClaimed.empty() && i < lRoot->GetCount(); ++i) {
        KFCurveNode* lChannel = lRoot->Get(i);
        if (!lChannel || !lChannel->GetName()) continue;
        std::string lName = LowerName(lChannel->GetName());
        if (lClaimed.count(lName)) MadeTies().mUserChannels.insert(std::move(lName));
    }
}

KVynTakeNodeContainer& KVynTakeNodeContainer::operator=(KVynTakeNodeContainer const& pOther) {
    if (this == &pOther) return *this;
    KVynObject::operator=(pOther);
    // The source's channels must exist before its takes are copied: this container's pending flag
    // is cleared below, so channels missing from the copy would not be built later.
    const_cast<KVynTakeNodeContainer&>(pOther).BuildDefaultTake();
    DeleteAllTakeNodes();
    TakeNodes().reserve(pOther.TakeNodes().size());
    for (KVynTakeNode* lTake : pOther.TakeNodes()) TakeNodes().push_back(new KVynTakeNode(*lTake));
    // The copied takes may hold anything the source did to them, so they no longer count as plain
    // results of AddChannels and FoldTakeChannels will decline.
    mTakesMadeByChannels = false;
    mCurrentTakeNode = pOther.mCurrentTakeNode;
    // The claims are replaced, not merged, since the old channels they named are gone.
    if (pOther.mTies && !pOther.mTies->mUserChannels.empty())
        MadeTies().mUserChannels = pOther.mTies->mUserChannels;
    else if (mTies)
        mTies->mUserChannels.clear();
    return *this;
}

// Reads the held list directly, so that asking the question does not cause the default node to be
// made.
bool KVynTakeNodeContainer::IsDefaultTake(KVynTakeNode const* pTakeNode) const {
    // A take not made yet is none of the takes handed out.
    return pTakeNode && !mDefaultUnmade && !mTakeNodesHeld.empty() && mTakeNodesHeld[0] == pTakeNode;
}

namespace {
// Up to this many takes are scanned rather than looked up.
size_t const kScannedTakeCount = 16;
}  // namespace

// Needed whenever takes are removed, because later positions shift. Appending does not need it, as
// FindTakeNode goes on from where the index stopped.
void KVynTakeNodeContainer::ForgetTakeNames() { mTakeNames.reset(); }

int KVynTakeNodeContainer::FindTakeNode(char const* pName) const {
    if (!pName) return -1;
    int const lCount = GetTakeNodeCount();
    if (static_cast<size_t>(lCount) <= kScannedTakeCount) {
        // The default take's node not made yet has its name all the same.
        for (int i = 0; i < lCount; ++i)
            if (std::strcmp(i == 0 && mDefaultUnmade ? kDefaultTakeName : TakeAt(i)->GetName(), pName) == 0) return i;
        return -1;
    }
    uint32_t const lRenames = KVynTakeNode::GetRenameCount();
    // A changed rename count means a stored name may be stale, and an index longer than the list
    // means takes have gone. In both cases it is rebuilt from the first take.
    if (!mTakeNames || mTakeNames->mRenames != lRenames || mTakeNames->mIndexed > TakeNodes().size()) {
        mTakeNames.reset(new TakeNames);
        mTakeNames->mRenames = lRenames;
    }
    // Only takes added since the last lookup are entered, so creating many takes, each with its
    // own duplicate check, does not rescan the whole list each time.
    TakeNames& lNames = *mTakeNames;
    // New takes come last: the first of a name keeps its place.
    for (; lNames.mIndexed < TakeNodes().size(); ++lNames.mIndexed)
        lNames.mFirst.emplace(TakeNodes()[lNames.mIndexed]->GetName(), static_cast<int32_t>(lNames.mIndexed));
    auto lIt = lNames.mFirst.find(pName);
    return lIt == lNames.mFirst.end() ? -1 : lIt->second;
}

KVynTakeNode* KVynTakeNodeContainer::GetTakeNode(int pIndex) {
    if (pIndex < 0 || pIndex >= GetTakeNodeCount()) {
        SetError(eTakeNodeDoesNotExist);
        return nullptr;
    }
    // Only take 0 can be waiting for its channels; the other takes get theirs when they are
    // created.
    if (pIndex == 0) BuildDefaultTake();
    return TakeAt(pIndex);
}

char const* KVynTakeNodeContainer::GetTakeNodeName(int pIndex) {
    if (pIndex < 0 || pIndex >= GetTakeNodeCount()) {
        SetError(eTakeNodeDoesNotExist);
        return nullptr;
    }
    // A name needs the node but not the channels, so the default take stays pending here.
    return TakeAt(pIndex)->GetName();
}

KVynTakeNode* KVynTakeNodeContainer::GetCurrentTakeNode() { return GetTakeNode(mCurrentTakeNode); }

char const* KVynTakeNodeContainer::GetCurrentTakeNodeName() { return GetTakeNodeName(mCurrentTakeNode); }

bool KVynTakeNodeContainer::SetCurrentTakeNode(int pIndex) {
    if (pIndex < 0 || pIndex >= GetTakeNodeCount()) {
        SetError(eIndexOutOfRange);
        // A bad index does not leave the selection alone but falls back to the default take: with
        // three takes, asking for index 3 selects take 0 and returns false.
        mCurrentTakeNode = 0;
        return false;
    }
    mCurrentTakeNode = pIndex;
    return true;
}

bool KVynTakeNodeContainer::SetCurrentTakeNode(char const* pName) {
    int const lIndex = FindTakeNode(pName);
    if (lIndex < 0) {
        SetError(eUnknownTakeNodeName);
        mCurrentTakeNode = 0;
        return false;
    }
    mCurrentTakeNode = lIndex;
    return true;
}

KVynTakeNode* KVynTakeNodeContainer::CreateTakeNode(char const* pName) {
    // A null name is treated as the empty name and takes part in the duplicate check as such.
    char const* lName = pName ? pName : "";
    if (FindTakeNode(lName) >= 0) {
        SetError(eTakeNodeAlreadyExists);
        return nullptr;
    }
    if (mDefaultPending && !IsDefaultTakeName(lName)) {
        // A copy of an untouched default take is what AddChannels makes
        // from the same values, less the ties to the properties.
        KVynTakeNode* lTake = HoldPendingTake(lName);
        // IsDefaultTake is false for this take, since slot 0 belongs to the default take or its
        // node is still unmade. Its curves therefore get values but no records.
        AddChannels(lTake);
        return lTake;
    }
    BuildDefaultTake();
    if (!TakeNodes().empty()) {
        // The default take's channels may have been changed since they were made, and the copy
        // carries that along, so folding is off for this container from here on.
        mTakesMadeByChannels = false;
        // Named as made: no take node was renamed.
        KVynTakeNode* lTake = new KVynTakeNode(*TakeNodes()[0], lName);
        TakeNodes().push_back(lTake);
        return lTake;
    }
    // The first take: appended before its channels are made, so that they
    // are made as the default take's.
    KVynTakeNode* lTake = new KVynTakeNode(lName);
    TakeNodes().push_back(lTake);
    AddChannels(lTake);
    return lTake;
}

KVynTakeNode* KVynTakeNodeContainer::CreateFoldedTakeNode(char const* pName, uint32_t pKeepCurves) {
    char const* lName = pName ? pName : "";
    if (mDefaultPending && mTakesMadeByChannels && !IsDefaultTakeName(lName) && FindTakeNode(lName) < 0) {
        KVynTakeNode* lTake = HoldPendingTake(lName);
        // This has to be a named local: a temporary would be destroyed at the end of its own
        // statement, before AddChannels runs.
        takenode::FoldRequest const lRequest(lTake, pKeepCurves);
        AddChannels(lTake);
        // An object whose AddChannels made the tree folds it now.
        if (!lTake->GetFoldedChannels() && !lTake->GetChannelsKeptAsCurves())
            lTake->FoldChannels(KVynTakeNode::kFoldAll, pKeepCurves);
        return lTake;
    }
    KVynTakeNode* lTake = CreateTakeNode(lName);
    // CreateTakeNode appends, so the new take has the last index. If it is the very first take,
    // that index is 0 and the fold is declined.
    if (lTake) FoldTakeChannels(GetTakeNodeCount() - 1, KVynTakeNode::kFoldAll, pKeepCurves);
    return lTake;
}

uint32_t KVynTakeNodeContainer::FoldTakeChannels(int pIndex, uint32_t pWhich, uint32_t pKeepCurves) {
    // Take 0 is refused because its curves carry the ties to the properties. A refusal returns 0
    // without setting an error.
    if (pIndex <= 0 || pIndex >= GetTakeNodeCount() || !mTakesMadeByChannels) return 0;
    return TakeAt(pIndex)->FoldChannels(pWhich, pKeepCurves);
}

bool KVynTakeNodeContainer::RemoveTakeNodeAt(int pIndex) {
    if (pIndex == 0) {
        SetError(eCannotRemoveDefaultTakeNode);
        return false;
    }
    if (pIndex < 0 || pIndex >= GetTakeNodeCount()) {
        SetError(eIndexOutOfRange);
        return false;
    }
    // The current take stays the same take, or becomes the one before it
    // when it is the one removed.
    if (pIndex <= mCurrentTakeNode) --mCurrentTakeNode;
    // Going through TakeNodes() keeps slot 0 for the default take, so the public index fits both
    // this read and erase_at. By now the current index has been adjusted: with take 2 current,
    // removing take 1 or take 2 leaves 1.
    KVynTakeNode* lTake = TakeNodes()[static_cast<size_t>(pIndex)];
    TakeNodes().erase_at(static_cast<size_t>(pIndex));
    // Each take after the gap has moved down one position, so the positions in the name index are
    // out of date.
    ForgetTakeNames();
    delete lTake;
    if (mCurrentTakeNode < 0 || mCurrentTakeNode >= GetTakeNodeCount()) mCurrentTakeNode = 0;
    return true;
}

bool KVynTakeNodeContainer::RemoveTakeNode(int pIndex) { return RemoveTakeNodeAt(pIndex); }

bool KVynTakeNodeContainer::RemoveTakeNode(char const* pName) {
    int const lIndex = FindTakeNode(pName);
    if (lIndex < 0) {
        SetError(eUnknownTakeNodeName);
        return false;
    }
    return RemoveTakeNodeAt(lIndex);
}

bool KVynTakeNodeContainer::GetAnimationInterval(KTime& pStart, KTime& pStop) {
    // The early returns leave pStart and pStop as they were passed in, so the caller must look at
    // the result before using them.
    if (mCurrentTakeNode < 0 || mCurrentTakeNode >= GetTakeNodeCount()) return false;
    // Channels not made yet hold no key.
    if (mCurrentTakeNode == 0 && mDefaultPending) return false;
    return TakeAt(mCurrentTakeNode)->GetAnimationInterval(pStart, pStop);
}

bool KVynTakeNodeContainer::IsChannelAnimated(char const* pNode, char const* pChild, char const* pComponent) {
    // Starts at 1: keys in the default take do not count as animation here, and its pending
    // channels are not built just to answer this.
    for (int i = 1; i < GetTakeNodeCount(); ++i)
        if (TakeAt(i)->IsChannelAnimated(pNode, pChild, pComponent)) return true;
    return false;
}

bool KVynTakeNodeContainer::IsChannelAnimated(char const* pNode, char const* pChild, KDataType* pType) {
    for (int i = 1; i < GetTakeNodeCount(); ++i)
        if (TakeAt(i)->IsChannelAnimated(pNode, pChild, pType)) return true;
    return false;
}

// ------------------------------------------------------------ properties

KFCurveNode* KVynTakeNodeContainer::CreateChannelsForProperty(KProperty* pProperty, KVynTakeNode* pTakeNode) {
    if (!pProperty || !pTakeNode || !pTakeNode->GetKFCurveNode()) return nullptr;
    KFCurveNode* lRoot = pTakeNode->GetKFCurveNode();
    char const* lName = pProperty->GetPropertyName();
    if (!lName) return nullptr;
    // Only the root's own child of that name is the property's channel: a
    // deeper node of the same name belongs to another channel.
    if (KFCurveNode* lExisting = takenode::FindChild(lRoot, lName)) return lExisting;
    bool const lDefault = IsDefaultTake(pTakeNode);
    int const lMembers = GetChannelMemberCount(pProperty);
    KFCurveNode* lChannel = nullptr;
    // With fewer than two members the channel carries the curve itself. Otherwise each member gets
    // a child: a three-component vector makes X, Y and Z, tied as components 0, 1 and 2.
    if (lMembers < 2) {
        lChannel = lRoot->FindOrCreate(lName, true);
        if (lDefault) RegisterDefaultTakeCallback(pProperty, 0, lChannel->FCurveGet());
    } else {
        lChannel = lRoot->FindOrCreate(lName, false);
        KDataType* lType = pProperty->GetPropertyDataType();
        for (int i = 0; i < lMembers; ++i) {
            KFCurveNode* lChild = MemberChild(lChannel, i, lType);
            if (lDefault && lChild) RegisterDefaultTakeCallback(pProperty, i, lChild->FCurveGet());
        }
    }
    // The default take's curves are tied by now, so this write depends on the muting in
    // SetDefaultValueMuted to stay out of the property.
    UpdateDefaultValuesWithProperty(lChannel, pProperty);
    return lChannel;
}

bool KVynTakeNodeContainer::IsTiedTo(KFCurveNode* pChannel, KProperty* pProperty) const {
    if (!pChannel || !pProperty || !mTies) return false;
    auto lTied = [this, pProperty](KFCurve* pCurve) {
        if (!pCurve) return false;
        // One curve may have several records, so the whole range for it is searched for the
        // property. The caller tests the channel's own curve and those of its direct children, no
        // deeper.
        auto lRange = mTies->mCurveCallbacks.equal_range(pCurve);
        for (auto it = lRange.first; it != lRange.second; ++it)
            if (it->second->GetProperty() == pProperty) return true;
        return false;
    };
    if (lTied(pChannel->FCurveGet())) return true;
    for (int i = 0; i < pChannel->GetCount(); ++i) {
        KFCurveNode* lChild = pChannel->Get(i);
        if (lChild && lTied(lChild->FCurveGet())) return true;
    }
    return false;
}

bool KVynTakeNodeContainer::OwnsChannel(KVynUserProperty* pProperty, KString const& pName) {
    // The tests that need no channels come first, because the last one makes a pending default
    // take build its channels. That one accepts a built-in channel if its curves are tied to this
    // same property.
    if (IsLocalTransformName(pName)) return true;
    if (mTies && mTies->mUserChannels.count(LowerName(pName.ToChars()))) return true;
    KVynTakeNode* lDefault = GetDefaultTakeNode();
    KFCurveNode* lChannel = lDefault ? takenode::FindChild(lDefault->GetKFCurveNode(), pName.ToChars()) : nullptr;
    return IsTiedTo(lChannel, pProperty->GetKProperty());
}

void KVynTakeNodeContainer::PropertyAdded(KVynUserProperty* pProperty) {
    if (!pProperty || !pProperty->GetFlag(KVynUserProperty::kAnimatable)) return;
    KProperty* lKProperty = pProperty->GetKProperty();
    if (lKProperty) lKProperty->ModifyPropertyFlag(kPropertyFlagAnimated, true);
    if (mDefaultPending) {
        // The object's own properties get their channels, with their
        // values, when the pending default take is made: nothing to do while
        // it is the only take. Anything else needs the channels now.
        KVynPropertyHandler* lHandler = GetPropertyHandler();
        if (GetTakeNodeCount() == 1 && lKProperty && lHandler &&
            lKProperty->GetOwnerObject() == static_cast<KObject*>(lHandler))
            return;
        BuildDefaultTake();
    }
    KString const lName = pProperty->GetName();
    KVynUserProperty::EUserPropertyType const lType = pProperty->GetPropertyType();
    bool const lThree = lType == KVynUserProperty::kColor || lType == KVynUserProperty::kVector;

    // Local transform names refer to channels found by FindPropertyChannel, so these are refreshed
    // in each take that has one, and none is created or claimed.
    if (IsLocalTransformName(lName)) {
        for (KVynTakeNode* lTake : TakeNodes()) {
            KFCurveNode* lChannel = takenode::FindPropertyChannel(lTake->GetKFCurveNode(), lName.ToChars());
            if (lChannel) UpdateDefaultValuesWithProperty(lChannel, pProperty);
        }
        return;
    }

    // A channel of that name that is not the property's own (a built-in one,
    // or another owner's) is left alone.
    KVynTakeNode* lDefault = GetDefaultTakeNode();
    // Taken before the loop, which may itself create the channel; the last step uses it to claim
    // only names that were new to the default take.
    bool const lExists = lDefault && takenode::FindChild(lDefault->GetKFCurveNode(), lName.ToChars());
    if (lExists && !OwnsChannel(pProperty, lName)) return;

    for (size_t i = 0; i < TakeNodes().size(); ++i) {
        KFCurveNode* lRoot = TakeNodes()[i]->GetKFCurveNode();
        if (!lRoot) continue;
        if (KFCurveNode* lChannel = takenode::FindChild(lRoot, lName.ToChars())) {
            UpdateDefaultValuesWithProperty(lChannel, pProperty);
            continue;
        }
        KFCurveNode* lChannel = KFCurveNodeCreate(lName.ToChars(), nullptr, 0, 0);
        if (!lThree) lChannel->FCurveReplace(KFCurveCreate());
        lRoot->Add(lChannel);
        // Only the default take is tied. Its three children must exist before that, while in the
        // other takes UpdateDefaultValuesWithProperty makes them below.
        if (i == 0 && lKProperty) {
            if (lThree) {
                for (int c = 0; c < 3; ++c) {
                    KFCurveNode* lChild = MemberChild(lChannel, c, nullptr);
                    if (!lChild->FCurveGet()) lChild->FCurveReplace(KFCurveCreate());
                    RegisterDefaultTakeCallback(lKProperty, c, lChild->FCurveGet());
                }
            } else {
                RegisterDefaultTakeCallback(lKProperty, 0, lChannel->FCurveGet());
            }
        }
        UpdateDefaultValuesWithProperty(lChannel, pProperty);
    }
    // A channel made here is the property's own; one reached through its
    // tie stays the object's.
    if (!lExists && !TakeNodes().empty()) MadeTies().mUserChannels.insert(LowerName(lName.ToChars()));
}

void KVynTakeNodeContainer::PropertyRemoved(KVynUserProperty* pProperty) {
    if (!pProperty) return;
    KString const lName = pProperty->GetName();
    // Only a channel made for a user property goes; built-in channels of the
    // same name stay.
    if (!mTies) return;
    auto lClaim = mTies->mUserChannels.find(LowerName(lName.ToChars()));
    if (lClaim == mTies->mUserChannels.end()) return;
    mTies->mUserChannels.erase(lClaim);
    // A pending default take is built first so that the loop also finds and removes the channel it
    // makes for this property.
    BuildDefaultTake();
    for (KVynTakeNode* lTake : TakeNodes()) {
        KFCurveNode* lRoot = lTake->GetKFCurveNode();
        if (!lRoot) continue;
        int const lIndex = lRoot->Find(lName.ToChars());
        if (lIndex < 0) continue;
        // The pointer is fetched before the removal, since afterwards this index no longer stands
        // for the channel.
        KFCurveNode* lChannel = lRoot->Get(lIndex);
        lRoot->Remove(lIndex);
        // Detached, the node belongs to no one: destroyed here, its curves
        // untie their records.
        if (lChannel) lChannel->Destroy(0);
    }
}

// Does nothing when the take has no channel for the property, but may add missing curves to one it
// has. pProperty must not be null.
void KVynTakeNodeContainer::WriteDefaultsFromUserProperty(KVynTakeNode* pTakeNode, KVynUserProperty* pProperty) {
    if (!pTakeNode || !pTakeNode->GetKFCurveNode()) return;
    KString const lName = pProperty->GetName();
    KFCurveNode* lChannel = takenode::FindPropertyChannel(pTakeNode->GetKFCurveNode(), lName.ToChars());
    if (lChannel) UpdateDefaultValuesWithProperty(lChannel, pProperty);
}

void KVynTakeNodeContainer::PropertyDefaultValueChanged(KVynUserProperty* pProperty) {
    if (!pProperty || !pProperty->GetFlag(KVynUserProperty::kAnimatable)) return;
    KVynTakeNode* lCurrent =
        mCurrentTakeNode >= 0 && mCurrentTakeNode < GetTakeNodeCount() ? TakeNodes()[mCurrentTakeNode] : nullptr;
    if (!lCurrent || !lCurrent->GetKFCurveNode()) return;
    KString const lName = pProperty->GetName();
    if (mDefaultPending && IsLocalTransformName(lName)) {
        // The pending default take reads the new value when it is made.
        if (mCurrentTakeNode != 0) WriteDefaultsFromUserProperty(lCurrent, pProperty);
        return;
    }
    if (!OwnsChannel(pProperty, lName)) return;
    // The default take is written as well as the current one. When take 0 is current, the second
    // call merely repeats the same values.
    WriteDefaultsFromUserProperty(lCurrent, pProperty);
    WriteDefaultsFromUserProperty(GetDefaultTakeNode(), pProperty);
}

void KVynTakeNodeContainer::UpdateDefaultTakeFromProperties() {
    // A pending default take takes the values when it is made.
    if (mDefaultPending) return;
    KVynTakeNode* lDefault = GetDefaultTakeNode();
    if (!lDefault || !lDefault->GetKFCurveNode()) return;
    KArrayTemplate<KProperty*> lProperties;
    // Only properties reported by FillPropertyList are refreshed, and only where a channel exists;
    // none is created here.
    FillPropertyList(&lProperties);
    for (int i = 0; i < lProperties.GetCount(); ++i) {
        KProperty* lProperty = lProperties[i];
        if (!lProperty) continue;
        KFCurveNode* lChannel =
            takenode::FindPropertyChannel(lDefault->GetKFCurveNode(), lProperty->GetPropertyName());
        if (lChannel) UpdateDefaultValuesWithProperty(lChannel, lProperty);
    }
}

// ------------------------------------------------------------ records

void KVynTakeNodeContainer::RegisterDefaultTakeCallback(KProperty* pProperty, int pComponent, KFCurve* pCurve) {
    if (!pProperty || !pCurve) return;
    KVynDefaultTakeCallback* lRecord = new KVynDefaultTakeCallback(pProperty, pComponent, pCurve, this);
    Ties& lTies = MadeTies();
    // The slot is the size before push_back, which is the index the record is about to get, so
    // these two lines must stay in this order.
    lTies.mCallbackSlots.emplace(lRecord, lTies.mCallbacks.size());
    lTies.mCallbacks.push_back(lRecord);
    lTies.mCurveCallbacks.emplace(pCurve, lRecord);
    pCurve->CallbackRegister(DefaultTakeValueChangedCallback, lRecord);
}

void KVynTakeNodeContainer::UnregisterDefaultTakeCallback(KVynDefaultTakeCallback*& pRecord) {
    if (!pRecord || !mTies) return;
    Ties& lTies = *mTies;
    // The pointer is looked up by value before it is used, so one that is not in the table is
    // never dereferenced and stays as the caller passed it.
    auto lSlot = lTies.mCallbackSlots.find(pRecord);
    if (lSlot == lTies.mCallbackSlots.end()) return;
    KVynDefaultTakeCallback* lRecord = pRecord;
    size_t const lIndex = lSlot->second;
    lTies.mCallbackSlots.erase(lSlot);
    // The last record fills the hole.
    std::vector<KVynDefaultTakeCallback*>& lRecords = lTies.mCallbacks;
    // Removing A from [A, B, C] gives [C, B], with C's slot now 0. When the record is already last
    // this must be skipped, or the assignment would put its erased slot entry back.
    if (lIndex + 1 != lRecords.size()) {
        lRecords[lIndex] = lRecords.back();
        lTies.mCallbackSlots[lRecords[lIndex]] = lIndex;
    }
    lRecords.pop_back();
    if (lRecord->mCurve) {
        // Other records may share the curve, so only the entry holding this record is erased, not
        // the whole key.
        auto lRange = lTies.mCurveCallbacks.equal_range(lRecord->mCurve);
        for (auto it = lRange.first; it != lRange.second; ++it) {
            if (it->second == lRecord) {
                lTies.mCurveCallbacks.erase(it);
                break;
            }
        }
        // The curve must forget the record before it is deleted, or its next event would call back
        // with a dangling pointer.
        lRecord->mCurve->CallbackUnregister(DefaultTakeValueChangedCallback, lRecord);
    }
    delete lRecord;
    pRecord = nullptr;
}

void KVynTakeNodeContainer::UnregisterAllDefaultTakeCallback() {
    while (mTies && !mTies->mCallbacks.empty()) {
        KVynDefaultTakeCallback* lRecord = mTies->mCallbacks.back();
        // Taking records from the back means no hole has to be filled. The loop ends because each
        // record in the vector also has a slot entry, so each call shortens it by one.
        UnregisterDefaultTakeCallback(lRecord);
    }
    if (mTies) mTies->mCurveCallbacks.clear();
}

KVynDefaultTakeCallback* KVynTakeNodeContainer::GetDefaultTakeCallback(int pIndex) const {
    // The count call does more than check the range: it builds a pending default take, and a count
    // above the index means mTies is not null.
    return pIndex >= 0 && pIndex < GetDefaultTakeCallbackCount() ? mTies->mCallbacks[static_cast<size_t>(pIndex)] : nullptr;
}

// ---------------------------------------------------------------- handlers

void KVynTakeNodeContainer::FillPropertyListFrom(KVynPropertyHandler* pHandler, void* pList) {
    if (!pList || !pHandler) return;
    // The void pointer has to point to a KArrayTemplate of KProperty pointers; the cast cannot
    // check this. Properties are appended to whatever the list already holds.
    KArrayTemplate<KProperty*>* lList = static_cast<KArrayTemplate<KProperty*>*>(pList);
    for (int i = 0; i < pHandler->GetPropertyCount(); ++i) lList->Add(pHandler->GetProperty(i));
}

void KVynTakeNodeContainer::AddAnimatableChannels(KVynPropertyHandler* pHandler, KVynTakeNode* pTakeNode) {
    if (!pTakeNode || !pHandler) return;
    for (int i = 0; i < pHandler->GetPropertyCount(); ++i) {
        // Properties for which the flag lookup gives null are skipped. Running this again for the
        // same take adds nothing, as CreateChannelsForProperty returns a channel that already
        // exists.
        if (KProperty* lProperty = pHandler->GetPropertyWithFlag(i, KPropertyInfo::kFlagAnimatable))
            CreateChannelsForProperty(lProperty, pTakeNode);
    }
}

void KVynTakeNodeContainer::PublishPropertiesOf(KVynPropertyHandler* pHandler) {
    if (!pHandler) return;
    for (int i = 0; i < pHandler->GetPropertyCount(); ++i) {
        KProperty* lProperty = pHandler->GetProperty(i);
        // A property that already has its user property is passed over, so publishing the same
        // handler twice does not add it twice.
        if (!lProperty || GetProperty(lProperty)) continue;
        if (KVynUserProperty* lUser = GetSdkManager().CreateKVynUserProperty(lProperty)) AddProperty(lUser);
    }
}

void KVynTakeNodeContainer::HandlerPropertyAdded(KVynPropertyHandler* pHandler, KVynUserProperty* pProperty) {
    if (!pProperty) return;
    // The KProperty must exist before PropertyAdded, which fetches it to set the animated flag and
    // to tie the default take's curves to it.
    if (pHandler) pHandler->CreateKProperty(pProperty);
    // The qualified call always runs this class's version, so an override in a derived class can
    // use this helper without calling itself again.
    KVynTakeNodeContainer::PropertyAdded(pProperty);
}

void KVynTakeNodeContainer::HandlerPropertyRemoved(KVynPropertyHandler* pHandler, KVynUserProperty* pProperty) {
    if (!pProperty) return;
    // The reverse order of adding: the channels and their records go while the KProperty still
    // exists, because the records point to it.
    KVynTakeNodeContainer::PropertyRemoved(pProperty);
    if (pHandler) pHandler->DestroyKProperty(pProperty);
}

}  // namespace vynsdk_400
