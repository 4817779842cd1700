/*
 * Keeps one take's animation as a tree of curve nodes and finds curves in it by channel, name,
 * path, data type or property. The translation, rotation, scaling and visibility channels can
 * leave the tree for a compact Folded record, which holds each as plain values or as whole curves.
 * Look-ups that need the tree call Unfold first, so even const methods may rebuild nodes and
 * change the take. Unfold makes new nodes, so pointers to nodes taken before a fold must not be
 * used after it. Take names are shared through one table under a lock, while the tree and the
 * record have no lock here.
 */
#include "scene/kvyntakenode.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <new>
#include <utility>
#include <vector>

#include "curves/kfcurve.h"
#include "curves/kfcurvenode.h"
#include "kernel/containers/kslotpool.h"
#include "kernel/math/kvynxmatrix.h"
#include "object/kdatatype.h"
#include "scene/kvynuserproperty.h"

namespace vynsdk_400 {

namespace {

// The array is sized by eErrorCount, so an error code added to the enum without a text here leaves
// a null entry.
char const* const kTakeNodeErrors[KVynTakeNode::eErrorCount] = {"Curve not found"};

char const* const kRootName = "Defaults";

// Only A to Z change; other bytes, including those of UTF-8 sequences, are compared as they are,
// whatever the locale.
char LowerAscii(char pChar) { return pChar >= 'A' && pChar <= 'Z' ? static_cast<char>(pChar - 'A' + 'a') : pChar; }

// ASCII comparison ignoring case of a name with the first pLength characters
// of pText; channel names are matched this way.
bool EqualNoCase(char const* pName, char const* pText, size_t pLength) {
    if (!pName || !pText) return false;
    for (size_t i = 0; i < pLength; ++i, ++pName)
        if (*pName == 0 || LowerAscii(*pName) != LowerAscii(pText[i])) return false;
    // The name must end where the segment ends. "Trans" does not match "Transform", because after
    // five equal characters the name still has an "f"; the other way round, the loop stops at the
    // name's terminator.
    return *pName == 0;
}

bool IsText(char const* pText, size_t pLength, char pWanted) { return pLength == 1 && pText[0] == pWanted; }

// A segment of a path: pLength characters, no terminator needed.
bool SegmentMatches(KFCurveNode* pNode, char const* pSegment, size_t pLength) {
    if (!pNode) return false;
    // The node's own name is tried first. Only then do the exact capitals T, R and S stand for the
    // local transform types, so a channel of type gKDataTypeLclTranslation is found as "T"
    // whatever it is called. Types are compared by address.
    if (EqualNoCase(pNode->GetName(), pSegment, pLength)) return true;
    KDataType* const lType = pNode->GetDataType();
    if (!lType) return false;
    if (IsText(pSegment, pLength, 'T')) return lType == &gKDataTypeLclTranslation;
    if (IsText(pSegment, pLength, 'R')) return lType == &gKDataTypeLclRotation;
    if (IsText(pSegment, pLength, 'S')) return lType == &gKDataTypeLclScaling;
    return false;
}

KFCurveNode* FindChildSegment(KFCurveNode* pFrom, char const* pSegment, size_t pLength) {
    if (!pFrom) return nullptr;
    int const lCount = pFrom->GetCount();
    for (int i = 0; i < lCount; ++i) {
        KFCurveNode* lChild = pFrom->Get(i);
        // Only direct children are looked at, and the first match in child order wins. A null
        // child is turned down by SegmentMatches.
        if (SegmentMatches(lChild, pSegment, pLength)) return lChild;
    }
    return nullptr;
}

// One look-up of the channel table: null names are skipped; a data type,
// when set, is the last step instead of the component name.
struct ChannelEntry {
    char const* mNode;
    char const* mChild;
    char const* mComponent;
    // Compared by address. When it is set, GetChannel ignores mComponent and searches by type.
    KDataType* mType;
};

// Addresses of the built-in data types are link-time constants, so the table
// is constant-initialised.
ChannelEntry const kChannels[KVynTakeNode::eChannelCount] = {
    {"Transform", "T", "X", nullptr},
    {"Transform", "T", "Y", nullptr},
    {"Transform", "T", "Z", nullptr},
    {"Transform", "R", "X", nullptr},
    {"Transform", "R", "Y", nullptr},
    {"Transform", "R", "Z", nullptr},
    {"Transform", "S", "X", nullptr},
    {"Transform", "S", "Y", nullptr},
    {"Transform", "S", "Z", nullptr},
    {nullptr, nullptr, nullptr, &gKDataTypeVisibility},
    {nullptr, "Color", "X", nullptr},
    {nullptr, "Color", "Y", nullptr},
    {nullptr, "Color", "Z", nullptr},
    {nullptr, nullptr, "Intensity", nullptr},
    {nullptr, nullptr, "Cone angle", nullptr},
    {nullptr, nullptr, "Fog", nullptr},
    {nullptr, nullptr, "FieldOfView", nullptr},
    {nullptr, nullptr, "FieldOfViewX", nullptr},
    {nullptr, nullptr, "FieldOfViewY", nullptr},
    {nullptr, nullptr, "OpticalCenterX", nullptr},
    {nullptr, nullptr, "OpticalCenterY", nullptr},
    {nullptr, nullptr, "Roll", nullptr},
    {nullptr, nullptr, "TurnTable", nullptr},
    {nullptr, "BackgroundColor (Color)", "X", nullptr},
    {nullptr, "BackgroundColor (Color)", "Y", nullptr},
    {nullptr, "BackgroundColor (Color)", "Z", nullptr},
    {nullptr, nullptr, "Camera Index", nullptr},
    {nullptr, nullptr, nullptr, &gKDataTypeOcclusion},
    {nullptr, nullptr, nullptr, &gKDataTypeIKReachTranslation},
    {nullptr, nullptr, nullptr, &gKDataTypeIKReachRotation},
    {nullptr, "Translation", "X", nullptr},
    {nullptr, "Translation", "Y", nullptr},
    {nullptr, "Translation", "Z", nullptr},
    {nullptr, "Rotation", "X", nullptr},
    {nullptr, "Rotation", "Y", nullptr},
    {nullptr, "Rotation", "Z", nullptr},
    {nullptr, "Scaling", "X", nullptr},
    {nullptr, "Scaling", "Y", nullptr},
    {nullptr, "Scaling", "Z", nullptr},
    {nullptr, nullptr, "Alpha", nullptr},
    {nullptr, "Emissive", "X", nullptr},
    {nullptr, "Emissive", "Y", nullptr},
    {nullptr, "Emissive", "Z", nullptr},
    {nullptr, "Ambient", "X", nullptr},
    {nullptr, "Ambient", "Y", nullptr},
    {nullptr, "Ambient", "Z", nullptr},
    {nullptr, "Diffuse", "X", nullptr},
    {nullptr, "Diffuse", "Y", nullptr},
    {nullptr, "Diffuse", "Z", nullptr},
    {nullptr, "Specular", "X", nullptr},
    {nullptr, "Specular", "Y", nullptr},
    {nullptr, "Specular", "Z", nullptr},
    {nullptr, nullptr, "Opacity", nullptr},
    {nullptr, nullptr, "Reflectivity", nullptr},
    {nullptr, nullptr, "Shininess", nullptr},
};

// Depth-first search below pFrom, children in order, each child tested
// before its own subtree; an explicit stack so deep chains do not exhaust
// the call stack.
template <class Match>
KFCurveNode* SearchSubtree(KFCurveNode* pFrom, Match pMatch) {
    if (!pFrom) return nullptr;
    int const lCount = pFrom->GetCount();
    for (int i = 0; i < lCount; ++i) {
        KFCurveNode* lChild = pFrom->Get(i);
        // All direct children are tested before any subtree is entered. If pFrom holds A, which
        // has an X below it, and then an X of its own, the direct X is returned and not A's.
        if (lChild && pMatch(lChild)) return lChild;
    }
    std::vector<std::pair<KFCurveNode*, int>> lStack;
    lStack.emplace_back(pFrom, 0);
    while (!lStack.empty()) {
        // This reference points into the vector, so it must not be used after the emplace_back at
        // the end of the loop, which may move the elements.
        std::pair<KFCurveNode*, int>& lTop = lStack.back();
        if (lTop.second >= lTop.first->GetCount()) {
            lStack.pop_back();
            continue;
        }
        // The index advances before the child is pushed, so that when the child's entry is popped
        // the walk goes on with the next sibling.
        KFCurveNode* lChild = lTop.first->Get(lTop.second++);
        if (!lChild) continue;
        if (pMatch(lChild)) return lChild;
        lStack.emplace_back(lChild, 0);
    }
    return nullptr;
}

}  // namespace

namespace {

// This array and the two after it are parallel, in the order T, R, S. The same index c also picks
// the channel bit kFoldTranslation << c, so the order cannot change in one place alone.
KDataType* const kTransformTypes[3] = {&gKDataTypeLclTranslation, &gKDataTypeLclRotation, &gKDataTypeLclScaling};
char const* const kTransformChannelNames[3] = {"T", "R", "S"};
int const kTransformLayerTypes[3] = {1, 2, 3};
char const* const kComponentNames[3] = {"X", "Y", "Z"};
// These colours are also a test: a curve folds to a plain value only while it still has the colour
// given here, since the record stores no colour.
float const kComponentColors[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
float const kVisibilityColor[3] = {0.75f, 0.0f, 0.0f};

KFCurve* MakeChannelCurve(KFCurveNode* pNode, float pValue, float const* pColor, KFCurve* pKept = nullptr) {
    // A kept curve goes in as it is, with its keys, value and colour; pValue and pColor are then
    // ignored.
    if (pKept) {
        pNode->FCurveSet(pKept, false);
        return pKept;
    }
    KFCurve* lCurve = KFCurveCreate();
    pNode->FCurveReplace(lCurve);
    lCurve->SetValue(pValue);
    lCurve->SetColor(pColor);
    return lCurve;
}

bool SameColor(KFCurve* pCurve, float const* pColor) {
    float const* lColor = pCurve->GetColor();
    // Exact comparison is intended to recognise only the builders' constants; a curve with even a
    // slightly different colour keeps its own curve object.
    return lColor[0] == pColor[0] && lColor[1] == pColor[1] && lColor[2] == pColor[2];
}

// A leaf as the builders make it, holding a curve.
bool IsLeafAsMade(KFCurveNode* pNode, char const* pName, KDataType* pType) {
    // Stricter than the look-ups: the name must match in case, and the node must hold a curve.
    // IsBareCurve relies on that and uses the curve without a null test, so it may only be called
    // after this has returned true.
    if (!pNode || pNode->GetCount() != 0 || pNode->GetDataType() != pType) return false;
    char const* lName = pNode->GetName();
    return lName && std::strcmp(lName, pName) == 0 && pNode->FCurveGet();
}

// Its curve has no keys and its own colour: what the builders make.
bool IsBareCurve(KFCurveNode* pNode, float const* pColor) {
    KFCurve* lCurve = pNode->FCurveGet();
    return lCurve->KeyGetCount() == 0 && SameColor(lCurve, pColor);
}

}  // namespace

namespace takenode {

bool ChannelMatches(KFCurveNode* pNode, char const* pName) {
    return pName && SegmentMatches(pNode, pName, std::strlen(pName));
}

KFCurveNode* FindChild(KFCurveNode* pFrom, char const* pName) {
    return pName ? FindChildSegment(pFrom, pName, std::strlen(pName)) : nullptr;
}

KFCurveNode* FindDescendant(KFCurveNode* pFrom, char const* pName) {
    if (!pName) return nullptr;
    return SearchSubtree(pFrom, [pName](KFCurveNode* pNode) { return ChannelMatches(pNode, pName); });
}

KFCurveNode* FindDescendant(KFCurveNode* pFrom, KDataType* pType) {
    if (!pType) return nullptr;
    return SearchSubtree(pFrom, [pType](KFCurveNode* pNode) { return pNode->GetDataType() == pType; });
}

KString GetEffectivePropertyName(KString const& pName) {
    if (pName == "Lcl Translation") return KString("T");
    if (pName == "Lcl Rotation") return KString("R");
    if (pName == "Lcl Scaling") return KString("S");
    return pName;
}

KFCurveNode* FindPropertyChannel(KFCurveNode* pRoot, char const* pPropertyName) {
    if (!pRoot || !pPropertyName) return nullptr;
    KString const lName(pPropertyName);
    // Example: "Lcl Rotation" becomes "R" and is sought as Transform/R, then as R under the root,
    // and last under its full name. Any other name comes back unchanged and goes straight to the
    // last step.
    KString const lEffective = GetEffectivePropertyName(lName);
    if (lEffective != lName) {
        // The transform's own channel first; a tree built from the property
        // itself may hold it directly under the root.
        if (KFCurveNode* lChannel = FindChild(FindChild(pRoot, "Transform"), lEffective.ToChars())) return lChannel;
        if (KFCurveNode* lChannel = FindChild(pRoot, lEffective.ToChars())) return lChannel;
    }
    return FindChild(pRoot, pPropertyName);
}

namespace {
// Kept per thread, so a request made on one thread is not seen by work on another.
thread_local KVynTakeNode* tFoldTake = nullptr;
thread_local uint32_t tFoldKeep = 0;
}  // namespace

// The earlier request is saved and put back by the destructor, so requests can nest. They must end
// in reverse order on the thread that made them, as local objects do.
FoldRequest::FoldRequest(KVynTakeNode* pTake, uint32_t pKeepCurves) : mPreviousTake(tFoldTake), mPreviousKeep(tFoldKeep) {
    tFoldTake = pTake;
    tFoldKeep = pKeepCurves;
}

FoldRequest::~FoldRequest() {
    tFoldTake = mPreviousTake;
    tFoldKeep = mPreviousKeep;
}

bool FoldRequest::IsFor(KVynTakeNode const* pTake, uint32_t& pKeepCurves) {
    // The null test matters because tFoldTake is itself null when no request is open, and a null
    // take would otherwise match. pKeepCurves is left untouched when the answer is false.
    if (!pTake || pTake != tFoldTake) return false;
    pKeepCurves = tFoldKeep;
    return true;
}

KFCurveNode* MakeTransformNode() { return KFCurveNodeCreate("Transform", nullptr, 0, 0); }

KFCurveNode* MakeTransformChannel(int pWhich, float const pValues[3]) {
    KFCurve* const lNone[3] = {nullptr, nullptr, nullptr};
    return MakeTransformChannel(pWhich, pValues, lNone);
}

KFCurveNode* MakeTransformChannel(int pWhich, float const pValues[3], KFCurve* const pKept[3]) {
    KFCurveNode* lChannel =
        KFCurveNodeCreate(kTransformChannelNames[pWhich], kTransformTypes[pWhich], kTransformLayerTypes[pWhich], 0);
    for (int i = 0; i < 3; ++i) {
        KFCurveNode* lComponent = KFCurveNodeCreate(kComponentNames[i], nullptr, 0, 0);
        // Each component decides for itself between a kept curve and a new one with the given
        // value. pValues is read in both cases, so it needs three valid entries even when all
        // curves are kept.
        MakeChannelCurve(lComponent, pValues[i], kComponentColors[i], pKept[i]);
        lChannel->Add(lComponent);
    }
    return lChannel;
}

KFCurveNode* MakeVisibilityChannel(float pValue, KFCurve* pKept) {
    KFCurveNode* lNode = KFCurveNodeCreate("Visibility", &gKDataTypeVisibility, 1, 0);
    MakeChannelCurve(lNode, pValue, kVisibilityColor, pKept);
    return lNode;
}

}  // namespace takenode

// ---- Shared names

struct KVynTakeNode::SharedName::Entry {
    // Starts at 1 for the SharedName that creates the entry.
    std::atomic<uint32_t> mHolders{1};
    // The table's key is a view into this text, so it must not change while the entry is listed.
    std::string mText;
};

namespace {
// Names to their entries; an entry leaves with its last holder. Holders
// are dropped under the lock, so one found here is never being freed.
struct TakeNameTable {
    std::mutex mLock;
    std::unordered_map<std::string_view, void*> mEntries;
};
TakeNameTable& TakeNames() {
    // The table is never deleted, so names released during static destruction still find a live
    // table and mutex.
    static TakeNameTable* sTable = new TakeNameTable;
    return *sTable;
}
}  // namespace

KVynTakeNode::SharedName::Entry* KVynTakeNode::SharedName::Acquire(char const* pName) {
    // Null and empty names share the null entry, which takes no lock and no memory and which Get
    // reads as "".
    if (!pName || !*pName) return nullptr;
    TakeNameTable& lTable = TakeNames();
    std::lock_guard<std::mutex> const lGuard(lTable.mLock);
    auto lFound = lTable.mEntries.find(std::string_view(pName));
    if (lFound != lTable.mEntries.end()) {
        Entry* const lEntry = static_cast<Entry*>(lFound->second);
        // Relaxed order is enough: the lock already keeps Release from dropping the last hold at
        // the same time.
        lEntry->mHolders.fetch_add(1, std::memory_order_relaxed);
        return lEntry;
    }
    Entry* const lEntry = new Entry;
    lEntry->mText = pName;
    // The key must view the entry's own text, not pName, which belongs to the caller and may be
    // gone after the call.
    lTable.mEntries.emplace(std::string_view(lEntry->mText), lEntry);
    return lEntry;
}

void KVynTakeNode::SharedName::Release(Entry* pEntry) {
    if (!pEntry) return;
    TakeNameTable& lTable = TakeNames();
    std::lock_guard<std::mutex> const lGuard(lTable.mLock);
    // Dropping the hold inside the lock closes the gap between the count reaching zero and the
    // entry leaving the table; otherwise Acquire could hand out an entry about to be freed.
    if (pEntry->mHolders.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    // Erased before the delete, because the key reads the entry's text.
    lTable.mEntries.erase(std::string_view(pEntry->mText));
    delete pEntry;
}

KVynTakeNode::SharedName::SharedName(char const* pName) : mEntry(Acquire(pName)) {}

KVynTakeNode::SharedName::SharedName(SharedName const& pOther) : mEntry(pOther.mEntry) {
    // The other's hold keeps the entry alive meanwhile.
    if (mEntry) mEntry->mHolders.fetch_add(1, std::memory_order_relaxed);
}

KVynTakeNode::SharedName::~SharedName() { Release(mEntry); }

void KVynTakeNode::SharedName::Set(char const* pName) {
    // The new one first: pName may be this name's own text.
    Entry* const lNew = Acquire(pName);
    // With Set(Get()) on a name held once, Acquire raises the count to 2 and this lowers it to 1,
    // so the text survives. Releasing first would free the text before it was read.
    Release(mEntry);
    mEntry = lNew;
}

// The pointer is good only while some SharedName still holds the entry; a later Set on this name
// may free it.
char const* KVynTakeNode::SharedName::Get() const { return mEntry ? mEntry->mText.c_str() : ""; }

// The root is made on first reach: a node's pending default take may
// never be looked at, and an empty root reads as none.
KVynTakeNode::KVynTakeNode(char const* pName)
    : mName(pName ? pName : ""), mRoot(nullptr) {}

namespace {
// A copy is a clone of the whole tree: folded channels are made first.
KFCurveNode* CloneRoot(KVynTakeNode const& pOther, KFCurveNode* pRoot) {
    // Reading through GetKFCurveNode unfolds the source, so copying changes the take copied from
    // even though it is const. The root is taken from the return value because unfolding may have
    // just created it.
    if (pOther.GetFoldedChannels() || pOther.GetChannelsKeptAsCurves()) pRoot = pOther.GetKFCurveNode();
    return pRoot ? pRoot->Clone(false) : nullptr;
}
}  // namespace

KVynTakeNode::KVynTakeNode(KVynTakeNode const& pOther)
    : mName(pOther.mName), mRoot(CloneRoot(pOther, pOther.mRoot)) {}

KVynTakeNode::KVynTakeNode(KVynTakeNode const& pOther, char const* pName)
    : mName(pName ? pName : ""), mRoot(CloneRoot(pOther, pOther.mRoot)) {}

KFCurveNode* KVynTakeNode::GetKFCurveNode() const {
    // Unfolding comes first, as it may make the root itself. After both steps the root exists, so
    // a new take gives back an empty root and not null.
    if (mFolded) Unfold();
    if (!mRoot) mRoot = KFCurveNodeCreate(kRootName, nullptr, 0, 0);
    return mRoot;
}

// What FoldChannels took out of the tree: which channels, their values or
// the curves kept whole, and whether the "Transform" node and the root went
// with them. The kept curves follow the record in slot order, as many as
// it was made for: a take keeping three rotation curves carries three
// pointers, one keeping none carries none.
struct alignas(void*) KVynTakeNode::Folded {
    static constexpr int kSlots = 10;  // T, R, S (X, Y, Z each), visibility
    // The values of the slots whose channels are not kept as curves.
    float mValues[kSlots];
    // mWithCurves must remain a subset of these bits; a channel in mChannels alone is held as
    // values.
    uint32_t mChannels;
    uint32_t mWithCurves;  // among mChannels
    // When false, the "Transform" node is still the root's first child, and Unfold puts channels
    // back into it.
    bool mTransform;

    // The channel bit of a slot: three slots a transform channel, then the
    // visibility's.
    static uint32_t ChannelOf(int pSlot) { return 1u << (pSlot / 3); }
    static int SlotsOf(uint32_t pChannels) {
        int lSlots = 0;
        // Three slots for each transform channel and one for visibility: translation with
        // visibility gives 3 + 1 = 4.
        for (int c = 0; c < 3; ++c)
            if (pChannels & (kFoldTranslation << c)) lSlots += 3;
        return lSlots + ((pChannels & kFoldVisibility) ? 1 : 0);
    }
    // Where a kept slot's curve is among those that follow.
    int CurveAt(int pSlot) const { return SlotsOf(mWithCurves & (ChannelOf(pSlot) - 1u)) + (pSlot < 9 ? pSlot % 3 : 0); }
    // The pointers start right behind the record, in the same block, so a Folded must come from
    // Make, which allocates the room for them.
    KFCurve** Curves() { return reinterpret_cast<KFCurve**>(this + 1); }
    KFCurve* const* Curves() const { return reinterpret_cast<KFCurve* const*>(this + 1); }
    // Example with rotation and visibility kept, bits 2 and 8. Slot 4, rotation Y, has no kept
    // channel below it and gets index 0 + 1 = 1. Slot 9, visibility, has rotation's three below it
    // and gets index 3. A slot whose channel is not kept has no place in the array and gives null.
    KFCurve* Kept(int pSlot) const { return (mWithCurves & ChannelOf(pSlot)) ? Curves()[CurveAt(pSlot)] : nullptr; }

    // A record for pChannels, those of pWithCurves holding pCurves (by
    // slot; owned from then on), the others pValues.
    static Folded* Make(uint32_t pChannels, uint32_t pWithCurves, bool pTransform, float const pValues[kSlots],
                        KFCurve* const pCurves[kSlots]) {
        static_assert(sizeof(Folded) % alignof(KFCurve*) == 0, "the curves follow the record aligned");
        int const lCurves = SlotsOf(pWithCurves);
        // The block is longer than the type by one pointer for each kept slot. The number is fixed
        // here, so keeping more curves later means making a new record.
        Folded* lFolded = new (::operator new(sizeof(Folded) + sizeof(KFCurve*) * static_cast<size_t>(lCurves))) Folded;
        lFolded->mChannels = pChannels;
        lFolded->mWithCurves = pWithCurves;
        lFolded->mTransform = pTransform;
        for (int i = 0; i < kSlots; ++i) {
            bool const lKept = (pWithCurves & ChannelOf(i)) != 0;
            lFolded->mValues[i] = lKept ? 0.0f : pValues[i];
            // CurveAt reads mWithCurves, which therefore has to be set before this loop.
            if (lKept) lFolded->Curves()[lFolded->CurveAt(i)] = pCurves[i];
        }
        return lFolded;
    }
    // The class has its own operator delete because the block is larger than sizeof(Folded); a
    // sized global delete would be told the wrong size.
    static void operator delete(void* pBlock) { ::operator delete(pBlock); }
    // A slot's curve as MakeChannelCurve makes it.
    static KFCurve* MakeCurve(int pSlot, float pValue) {
        KFCurve* lCurve = KFCurveCreate();
        lCurve->SetValue(pValue);
        lCurve->SetColor(pSlot < 9 ? kComponentColors[pSlot % 3] : kVisibilityColor);
        return lCurve;
    }
    ~Folded() {
        // Kept goes by mWithCurves, so clearing those bits is how other methods take the curves
        // away from a record before it dies.
        for (int i = 0; i < kSlots; ++i)
            if (KFCurve* lCurve = Kept(i)) lCurve->Destroy();
    }

private:
    Folded() = default;
};

// Only channels held as values are reported here; those kept as curves are reported by
// GetChannelsKeptAsCurves.
uint32_t KVynTakeNode::GetFoldedChannels() const { return mFolded ? mFolded->mChannels & ~mFolded->mWithCurves : 0u; }

uint32_t KVynTakeNode::GetChannelsKeptAsCurves() const { return mFolded ? mFolded->mWithCurves : 0u; }

uint32_t KVynTakeNode::FoldChannels(uint32_t pWhich, uint32_t pKeepCurves) {
    // A take folds once: with a record already present, nothing is added to it and 0 is returned.
    if (mFolded || !mRoot) return 0;
    // Asking to keep a channel's curves also asks for the channel to be folded.
    pWhich |= pKeepCurves;
    // Made by AddChannels: "Transform" (T, R, S) first, "Visibility" second.
    KFCurveNode* lTransform = mRoot->GetCount() > 0 ? mRoot->Get(0) : nullptr;
    // Folding needs the exact layout that Unfold rebuilds. A "Transform" with a fourth child, a
    // curve of its own or a data type stays in the tree.
    bool const lTransformAsMade = lTransform && lTransform->GetCount() == 3 && !lTransform->FCurveGet() &&
                                  !lTransform->GetDataType() && lTransform->GetName() &&
                                  std::strcmp(lTransform->GetName(), "Transform") == 0;
    float lValues[Folded::kSlots] = {};
    KFCurve* lCurves[Folded::kSlots] = {};
    uint32_t lChannels = 0, lWithCurves = 0;
    // A slot's curve goes with its channel where it is to be kept.
    auto lTake = [&](int pSlot, KFCurveNode* pLeaf, bool pKeep) {
        // A kept curve is taken off its leaf, so that destroying the nodes further down does not
        // reach it. For the others only the value is copied.
        if (pKeep)
            lCurves[pSlot] = pLeaf->FCurveSet(nullptr, false);
        else
            lValues[pSlot] = pLeaf->FCurveGet()->GetValue();
    };
    for (int c = 0; c < 3 && lTransformAsMade; ++c) {
        if (!(pWhich & (kFoldTranslation << c))) continue;
        KFCurveNode* lChannel = lTransform->Get(c);
        bool lAsMade = lChannel && lChannel->GetCount() == 3 && !lChannel->FCurveGet() &&
                       lChannel->GetDataType() == kTransformTypes[c] && lChannel->GetName() &&
                       std::strcmp(lChannel->GetName(), kTransformChannelNames[c]) == 0;
        bool const lKeep = (pKeepCurves & (kFoldTranslation << c)) != 0;
        for (int i = 0; i < 3 && lAsMade; ++i) {
            KFCurveNode* lLeaf = lChannel->Get(i);
            // Curves to be kept may have keys or another colour, since they move over whole.
            // Otherwise each leaf must be bare, because a value is all that is stored.
            lAsMade = IsLeafAsMade(lLeaf, kComponentNames[i], nullptr) && (lKeep || IsBareCurve(lLeaf, kComponentColors[i]));
        }
        // All three leaves are checked before any is taken, so a channel folds whole or stays in
        // the tree untouched.
        if (!lAsMade) continue;
        for (int i = 0; i < 3; ++i) lTake(3 * c + i, lChannel->Get(i), lKeep);
        lChannels |= kFoldTranslation << c;
        if (lKeep) lWithCurves |= kFoldTranslation << c;
    }
    // Visibility is accepted only as the second child after a regular "Transform", the place where
    // Unfold inserts it again.
    KFCurveNode* lVisibility = lTransformAsMade && mRoot->GetCount() > 1 ? mRoot->Get(1) : nullptr;
    bool const lKeepVisibility = (pKeepCurves & kFoldVisibility) != 0;
    if ((pWhich & kFoldVisibility) && IsLeafAsMade(lVisibility, "Visibility", &gKDataTypeVisibility) &&
        (lKeepVisibility || IsBareCurve(lVisibility, kVisibilityColor))) {
        lTake(9, lVisibility, lKeepVisibility);
        lChannels |= kFoldVisibility;
        if (lKeepVisibility) lWithCurves |= kFoldVisibility;
    }
    // Up to here nothing has been taken from the tree, so this return leaves the take as it was.
    if (!lChannels) return 0;
    // Last place first, so the places before stay.
    if (lChannels & kFoldVisibility) {
        mRoot->Remove(1);
        lVisibility->Destroy(0);
    }
    for (int c = 2; c >= 0; --c) {
        if (!(lChannels & (kFoldTranslation << c))) continue;
        KFCurveNode* lChannel = lTransform->Get(c);
        lTransform->Remove(c);
        lChannel->Destroy(0);
    }
    bool lTransformGone = false;
    // lTransform cannot be null here: every channel, visibility included, is accepted only when
    // lTransformAsMade holds.
    if (lTransform->GetCount() == 0) {
        lTransformGone = true;
        mRoot->Remove(0);
        lTransform->Destroy(0);
    }
    // An emptied root goes too and is made again on demand, so a root pointer got before folding
    // is no longer valid.
    if (mRoot->GetCount() == 0 && !mRoot->FCurveGet()) {
        mRoot->Destroy(0);
        mRoot = nullptr;
    }
    mFolded.reset(Folded::Make(lChannels, lWithCurves, lTransformGone, lValues, lCurves));
    return lChannels;
}

void KVynTakeNode::MakeFolded(float const pValues[10], uint32_t pKeepCurves) {
    // Only a take with neither a tree nor a record can start out folded; otherwise its channels
    // would exist twice.
    if (mFolded || mRoot) return;
    uint32_t const lKept = pKeepCurves & kFoldAll;
    KFCurve* lCurves[Folded::kSlots] = {};
    for (int i = 0; i < Folded::kSlots; ++i)
        if (lKept & Folded::ChannelOf(i)) lCurves[i] = Folded::MakeCurve(i, pValues[i]);
    // The flag is true because there is no tree yet, so Unfold has to make the "Transform" node as
    // well.
    mFolded.reset(Folded::Make(kFoldAll, lKept, true, pValues, lCurves));
}

void KVynTakeNode::SetFoldedValue(int pSlot, float pValue) {
    if (!mFolded || pSlot < 0 || pSlot >= Folded::kSlots) return;
    uint32_t const lChannel = Folded::ChannelOf(pSlot);
    // The value is dropped silently when the channel is not in the record or is kept as a curve,
    // where mValues is not read.
    if ((mFolded->mChannels & lChannel) && !(mFolded->mWithCurves & lChannel)) mFolded->mValues[pSlot] = pValue;
}

void KVynTakeNode::KeepChannelsAsCurves(uint32_t pWhich) {
    if (!mFolded) return;
    // Picks the asked channels that are folded as values. With all four folded (15), rotation kept
    // (2) and translation and rotation asked (3), 15 & ~2 & 3 leaves 1, translation only.
    uint32_t const lTurn = mFolded->mChannels & ~mFolded->mWithCurves & pWhich;
    if (!lTurn) return;
    // A record with room for the new curves takes the old one's, which
    // then owns none.
    Folded& lOld = *mFolded;
    KFCurve* lCurves[Folded::kSlots] = {};
    for (int i = 0; i < Folded::kSlots; ++i) {
        if (lTurn & Folded::ChannelOf(i))
            lCurves[i] = Folded::MakeCurve(i, lOld.mValues[i]);
        else
            lCurves[i] = lOld.Kept(i);
    }
    Folded* const lNew = Folded::Make(lOld.mChannels, lOld.mWithCurves | lTurn, lOld.mTransform, lOld.mValues, lCurves);
    // Must come before the reset: the old record's destructor would otherwise destroy the curves
    // that the new one now holds.
    lOld.mWithCurves = 0;
    mFolded.reset(lNew);
}

uint32_t KVynTakeNode::FoldBareKeptCurves() {
    if (!mFolded || !mFolded->mWithCurves) return 0;
    Folded& lOld = *mFolded;
    uint32_t lBare = 0;
    for (int c = 0; c < 4; ++c) {
        uint32_t const lChannel = 1u << c;
        if (!(lOld.mWithCurves & lChannel)) continue;
        // A channel goes back to values only if all its curves are bare; one key on Y keeps X and
        // Z as curves too.
        bool lAll = true;
        // Channel 1 covers slots 3 to 5, and channel 3, visibility, covers slot 9 alone.
        for (int i = 3 * c; i < 3 * c + (c < 3 ? 3 : 1) && lAll; ++i) {
            KFCurve* const lCurve = lOld.Kept(i);
            lAll = lCurve->KeyGetCount() == 0 && SameColor(lCurve, i < 9 ? kComponentColors[i % 3] : kVisibilityColor);
        }
        if (lAll) lBare |= lChannel;
    }
    if (!lBare) return 0;
    float lValues[Folded::kSlots];
    KFCurve* lCurves[Folded::kSlots] = {};
    KFCurve* lBareCurves[Folded::kSlots] = {};
    for (int i = 0; i < Folded::kSlots; ++i) {
        KFCurve* const lKept = lOld.Kept(i);
        // Values are read from the curves while they still exist. Those of channels that stay
        // curves are read as well, but Make stores 0 for them.
        lValues[i] = lKept ? lKept->GetValue() : lOld.mValues[i];
        (lBare & Folded::ChannelOf(i) ? lBareCurves : lCurves)[i] = lKept;
    }
    Folded* const lNew = Folded::Make(lOld.mChannels, lOld.mWithCurves & ~lBare, lOld.mTransform, lValues, lCurves);
    lOld.mWithCurves = 0;
    mFolded.reset(lNew);
    // The new record has only the values of these curves and the old one has given them up, so
    // they are freed here.
    for (KFCurve* lCurve : lBareCurves)
        if (lCurve) lCurve->Destroy();
    return lBare;
}

KFCurve* KVynTakeNode::GetChannelKeepingFolded(EChannel pChannel) {
    // The channel number is used directly as the slot, so the enum's first ten channels must keep
    // the slot order: T, R and S with X, Y, Z each, then visibility.
    if (mFolded && pChannel >= eTranslationX && pChannel <= eVisibility)
        if (KFCurve* lCurve = mFolded->Kept(static_cast<int>(pChannel))) return lCurve;
    // For a channel folded as values this unfolds the whole take, and the curves kept for other
    // channels return to the tree with it.
    return GetChannel(pChannel);
}

void KVynTakeNode::Unfold() const {
    // Moving the record out first leaves mFolded null, so the take already counts as unfolded
    // while its tree is rebuilt.
    std::unique_ptr<Folded> lFolded(std::move(mFolded));
    if (!lFolded) return;
    // The kept curves go back into the tree: the record no longer owns them.
    KFCurve* lKept[Folded::kSlots];
    // The curves are read before mWithCurves is cleared, because Kept returns null once the bits
    // are gone.
    for (int i = 0; i < Folded::kSlots; ++i) lKept[i] = lFolded->Kept(i);
    lFolded->mWithCurves = 0;
    if (!mRoot) mRoot = KFCurveNodeCreate(kRootName, nullptr, 0, 0);
    if (lFolded->mTransform) mRoot->InsertAt(0, takenode::MakeTransformNode());
    // Place 0 holds "Transform" either way: just inserted, or left there by FoldChannels because
    // some channel stayed in it.
    KFCurveNode* const lTransform = mRoot->Get(0);
    for (int c = 0; c < 3; ++c) {
        if (!(lFolded->mChannels & (kFoldTranslation << c))) continue;
        float lValues[3] = {0.0f, 0.0f, 0.0f};
        for (int i = 0; i < 3; ++i)
            if (!lKept[3 * c + i]) lValues[i] = lFolded->mValues[3 * c + i];
        // Going upwards makes c the right place each time. With only R left in the tree, T goes in
        // at 0 and moves R to 1, then S goes in at 2.
        lTransform->InsertAt(c, takenode::MakeTransformChannel(c, lValues, lKept + 3 * c));
    }
    if (lFolded->mChannels & kFoldVisibility) {
        float const lValue = lKept[9] ? 0.0f : lFolded->mValues[9];
        mRoot->InsertAt(1, takenode::MakeVisibilityChannel(lValue, lKept[9]));
    }
}

KSLOTPOOL_CLASS_OPERATORS_IMPLEMENT(KVynTakeNode)

KVynTakeNode::~KVynTakeNode() {
    // Without a root there is no tree to take down; a folded record and its kept curves are freed
    // by their unique_ptr.
    if (!mRoot) return;
    if (mRoot->GetContainerType()) {
        // Container children are only referenced by their parent: each is
        // deleted here, its own container children first, last to first.
        std::vector<std::pair<KFCurveNode*, int>> lStack;
        // Each stack entry holds a node and the index of the child to handle next, counting down
        // so that a deletion does not move the children still to come.
        lStack.emplace_back(mRoot, mRoot->GetCount() - 1);
        while (!lStack.empty()) {
            std::pair<KFCurveNode*, int>& lTop = lStack.back();
            if (lTop.second < 0) {
                lStack.pop_back();
                if (!lStack.empty()) {
                    std::pair<KFCurveNode*, int>& lParent = lStack.back();
                    // The entry just popped was the child at lParent.second, and its own
                    // containers are already gone. The parent deletes it and moves to the child
                    // before.
                    lParent.first->Delete(lParent.second);
                    --lParent.second;
                }
                continue;
            }
            KFCurveNode* lChild = lTop.first->Get(lTop.second);
            // For a container child the parent's index stays where it is, since it names the child
            // to delete once the child's entry is popped. Other children are passed over and left
            // to the node that is destroyed later.
            if (lChild && lChild->GetContainerType())
                lStack.emplace_back(lChild, lChild->GetCount() - 1);
            else
                --lTop.second;
        }
    }
    mRoot->Destroy(0);
    mRoot = nullptr;
}

namespace {
// One counter for all takes. A reader can compare two values to learn that some take was renamed
// in between, but not which one.
std::atomic<uint32_t> gsTakeNodeRenames{0};
}  // namespace

void KVynTakeNode::SetName(char const* pName) {
    mName.Set(pName);
    // Counts every call, even one that sets the same name. Relaxed order is enough for a counter
    // that guards no other data.
    gsTakeNodeRenames.fetch_add(1, std::memory_order_relaxed);
}

uint32_t KVynTakeNode::GetRenameCount() { return gsTakeNodeRenames.load(std::memory_order_relaxed); }

bool KVynTakeNode::GetAnimationInterval(KTime& pStart, KTime& pStop) {
    // The curves kept folded count as they would in the tree.
    KTime lStart = KTime(KTime::kInfinite), lStop = KTime(KTime::kMinusInfinite);
    bool lFound = false;
    if (mFolded)
        for (int i = 0; i < Folded::kSlots; ++i) {
            // The record is read in place, so asking for the interval does not unfold the take.
            KFCurve* const lCurve = mFolded->Kept(i);
            if (!lCurve || lCurve->KeyGetCount() == 0) continue;
            KTime const lFirst = lCurve->KeyGetPtr(0)->GetTime();
            KTime const lLast = lCurve->KeyGetPtr(lCurve->KeyGetCount() - 1)->GetTime();
            if (lFirst < lStart) lStart = lFirst;
            if (lLast > lStop) lStop = lLast;
            lFound = true;
        }
    if (lFound) {
        // The caller's interval is only widened. With pStart at 5 and a first kept key at 8,
        // pStart stays 5, so the values passed in matter.
        if (lStart < pStart) pStart = lStart;
        if (lStop > pStop) pStop = lStop;
    }
    // Asked even when lFound is already true, as keys left in the tree may widen the interval
    // further.
    bool const lInTree = mRoot && mRoot->GetAnimationInterval(pStart, pStop);
    return lFound || lInTree;
}

KError& KVynTakeNode::GetError() {
    // The error object is made on first use, so a take that never fails carries none.
    if (!mError) mError.reset(new KError(kTakeNodeErrors, eErrorCount));
    return *mError;
}

KFCurve* KVynTakeNode::FailNotFound() {
    GetError().SetLastErrorID(eCurveNotFound);
    return nullptr;
}

KFCurveNode* KVynTakeNode::Walk(char const* pNode, char const* pChild) const {
    if (mFolded) Unfold();
    KFCurveNode* lNode = mRoot;
    // A null name skips its step, while a name that is not found makes the result null. Names may
    // lie at any depth below the node, not just one level down.
    if (pNode && lNode) lNode = takenode::FindDescendant(lNode, pNode);
    if (pChild && lNode) lNode = takenode::FindDescendant(lNode, pChild);
    return lNode;
}

KFCurve* KVynTakeNode::GetKFCurve(char const* pNode, char const* pChild, char const* pComponent) {
    KFCurveNode* lNode = Walk(pNode, pChild);
    if (pComponent && lNode) lNode = takenode::FindDescendant(lNode, pComponent);
    KFCurve* lCurve = lNode ? lNode->FCurveGet() : nullptr;
    // A node without a curve counts as not found, like a missing node. Success does not clear an
    // earlier error, so the error means something only after a null result.
    return lCurve ? lCurve : FailNotFound();
}

KFCurve* KVynTakeNode::GetKFCurve(char const* pNode, char const* pChild, KDataType* pType) {
    KFCurveNode* lNode = Walk(pNode, pChild);
    if (pType && lNode) lNode = takenode::FindDescendant(lNode, pType);
    KFCurve* lCurve = lNode ? lNode->FCurveGet() : nullptr;
    return lCurve ? lCurve : FailNotFound();
}

bool KVynTakeNode::IsChannelAnimated(char const* pNode, char const* pChild, char const* pComponent) {
    // A missing channel gives false but also sets eCurveNotFound, as GetKFCurve does.
    KFCurve* lCurve = GetKFCurve(pNode, pChild, pComponent);
    return lCurve && lCurve->KeyGetCount() > 0;
}

bool KVynTakeNode::IsChannelAnimated(char const* pNode, char const* pChild, KDataType* pType) {
    KFCurve* lCurve = GetKFCurve(pNode, pChild, pType);
    return lCurve && lCurve->KeyGetCount() > 0;
}

KFCurveNode* KVynTakeNode::FindChannel(char const* pPath) const {
    if (mFolded) Unfold();
    if (!pPath || !mRoot) return nullptr;
    KFCurveNode* lNode = mRoot;
    char const* lCursor = pPath;
    for (;;) {
        char const* lEnd = lCursor;
        while (*lEnd && *lEnd != '/') ++lEnd;
        // An empty segment ends the search, so an empty path, "/T", "T//X" and "T/" all return
        // null.
        if (lEnd == lCursor) return nullptr;
        // Each segment must name a direct child: "Transform/T/X" goes down exactly three levels,
        // whereas Walk would find its names at any depth. A failure here sets no error.
        lNode = FindChildSegment(lNode, lCursor, static_cast<size_t>(lEnd - lCursor));
        if (!lNode) return nullptr;
        if (*lEnd == 0) return lNode;
        lCursor = lEnd + 1;
    }
}

KFCurve* KVynTakeNode::GetChannel(EChannel pChannel) {
    if (pChannel < 0 || pChannel >= eChannelCount) return FailNotFound();
    ChannelEntry const& lEntry = kChannels[pChannel];
    // An entry with a data type uses the overload that searches by type, such as the one for
    // visibility, which has no names at all.
    if (lEntry.mType) return GetKFCurve(lEntry.mNode, lEntry.mChild, lEntry.mType);
    return GetKFCurve(lEntry.mNode, lEntry.mChild, lEntry.mComponent);
}

KFCurve* KVynTakeNode::GetPropertyAnimation(KVynUserProperty* pProperty, unsigned int pComponent) {
    if (mFolded) Unfold();
    if (!pProperty || !mRoot) return nullptr;
    KString const lName = pProperty->GetName();
    KFCurveNode* lChannel = takenode::FindPropertyChannel(mRoot, lName.ToChars());
    if (!lChannel) return nullptr;
    int const lCount = lChannel->GetCount();
    if (lCount > 0) {
        // With children, pComponent picks one by position, so for a channel of three only 0 to 2
        // are valid. A channel without children holds its own curve, reachable as component 0.
        if (pComponent >= static_cast<unsigned int>(lCount)) return nullptr;
        KFCurveNode* lChild = lChannel->Get(static_cast<int>(pComponent));
        return lChild ? lChild->FCurveGet() : nullptr;
    }
    return pComponent == 0 ? lChannel->FCurveGet() : nullptr;
}

bool KVynTakeNode::AddRotationToTranslation(KVynVector4 pRotation) {
    KFCurveNode* lT = Walk("Transform", "T");
    KFCurve* lCurves[3] = {nullptr, nullptr, nullptr};
    char const* const lNames[3] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        KFCurveNode* lNode = lT ? takenode::FindDescendant(lT, lNames[i]) : nullptr;
        lCurves[i] = lNode ? lNode->FCurveGet() : nullptr;
        // All three curves are needed, and this return comes before anything has been changed or
        // allocated.
        if (!lCurves[i]) return false;
    }

    int lCounts[3];
    KFCurve* lTemp[3];
    for (int i = 0; i < 3; ++i) {
        lCounts[i] = lCurves[i]->KeyGetCount();
        lTemp[i] = KFCurveCreate();
    }

    KVynXMatrix lMatrix;
    lMatrix.SetR(pRotation);
    // Worked out from the old default values before any curve is touched, and written back only
    // after the walk.
    KVynVector4 const lTurnedDefaults = lMatrix.MultT(
        KVynVector4(lCurves[0]->GetValue(), lCurves[1]->GetValue(), lCurves[2]->GetValue(), 0.0));
    // Stays at this value if no curve has keys; otherwise it ends as the turned value at the last
    // key time.
    KVynVector4 lTurned = lTurnedDefaults;

    // One walk over the three key lists in time order; a time shared by
    // several curves is visited once.
    int lIndex[3] = {0, 0, 0};
    int lHints[3] = {0, 0, 0};
    int lTempHints[3] = {0, 0, 0};
    for (;;) {
        int64_t lTimes[3];
        for (int i = 0; i < 3; ++i)
            lTimes[i] = lIndex[i] < lCounts[i] ? lCurves[i]->KeyGetPtr(lIndex[i])->GetTime().Get() : KTime::kInfinite;
        // The end is decided by the indices and not by the infinite placeholder time, so a real
        // key at that time would still be visited.
        if (lIndex[0] >= lCounts[0] && lIndex[1] >= lCounts[1] && lIndex[2] >= lCounts[2]) break;
        int64_t lTime = lTimes[0];
        if (lTimes[1] < lTime) lTime = lTimes[1];
        if (lTimes[2] < lTime) lTime = lTimes[2];
        // Every curve with a key at this time moves on. With X keyed at 0 and 10, Y at 10 and Z
        // not at all, the walk visits 0 and 10, and each rebuilt curve gets two keys.
        for (int i = 0; i < 3; ++i)
            if (lIndex[i] < lCounts[i] && lTimes[i] == lTime) ++lIndex[i];

        KTime const lAt(lTime);
        // Evaluate must see the original keys, since a turned component depends on all three old
        // ones; that is why the results collect in lTemp.
        KVynVector4 lValue(lCurves[0]->Evaluate(lAt, &lHints[0]), lCurves[1]->Evaluate(lAt, &lHints[1]),
                           lCurves[2]->Evaluate(lAt, &lHints[2]), 0.0);
        lTurned = lMatrix.MultT(lValue);
        for (int i = 0; i < 3; ++i) {
            // Every rebuilt key is cubic with automatic tangents, so the interpolation and
            // tangents of the old keys are not carried over.
            KFCurveKey lKey;
            lKey.Init();
            lKey.Set(lAt, static_cast<float>(lTurned[i]), KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, 0.0f,
                     0.0f, KFCURVE_WEIGHTED_NONE, KFCURVE_DEFAULT_WEIGHT, KFCURVE_DEFAULT_WEIGHT, 0.0f, 0.0f);
            lTemp[i]->KeyModifyBegin();
            lTemp[i]->KeyAdd(lAt, lKey, &lTempHints[i]);
            lTemp[i]->KeyModifyEnd();
        }
    }

    // The defaults turn only now: a curve without keys stands for its old
    // default value at every key time of the others.
    for (int i = 0; i < 3; ++i) lCurves[i]->SetValue(static_cast<float>(lTurnedDefaults[i]));

    // The rebuilt curves replace the keys; each curve keeps the last value
    // turned (the turned default value when no curve has keys).
    for (int i = 0; i < 3; ++i) {
        lCurves[i]->KeyModifyBegin();
        // The old keys go only now that the walk has finished reading them.
        lCurves[i]->Delete(KTime(KTime::kMinusInfinite), KTime(KTime::kInfinite));
        lCurves[i]->CopyFrom(*lTemp[i], true);
        lCurves[i]->SetValue(static_cast<float>(lTurned[i]));
        lCurves[i]->KeyModifyEnd();
        lTemp[i]->Destroy();
    }
    return true;
}

}  // namespace vynsdk_400
