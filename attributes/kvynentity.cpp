/*
 * Tracks a scene's nodes, materials, textures, gobos, generic nodes and deformers in use-counted
 * lists that do not delete their objects. A list keeps its entries by position, leaves holes on
 * removal and uses prefix-sum trees to turn an index into a position; look-ups by pointer and by
 * name have their own indexes. Adding an object registers the entity as its holder with the
 * object's manager, and the rename and destruction notices keep the lists current. The entity's
 * public methods add type casts and error codes on top. On teardown the objects' back pointers are
 * cleared before the lists that reach them.
 */
#include "attributes/kvynentity.h"

#include <cstring>
#include <vector>

#include "attributes/kvyndeformer.h"
#include "attributes/kvyngenericnode.h"
#include "attributes/kvyngobo.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvyntexture.h"
#include "scene/kvynnode.h"
#include "scene/kvynobject.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

namespace {

char const* const kEntityErrorTexts[KVynEntity::eErrorCount] = {
    "Node is null.",
    "Node is already owned by the entity.",
    "Node does not belong to the entity.",
    "Parameter is out of range.",
    "Material still in use.",
    "Material not found.",
    "Texture still in use.",
    "Texture not found.",
    "Gobo still in use.",
    "Gobo not found.",
    "Gobo name clash.",
    "",
    "",
    "",
    "",
    "",
    "",
};

// Isolates the lowest set bit through unsigned two's complement negation: 12 (binary 1100) gives
// 4, and 0 gives 0.
inline size_t LowBit(size_t pValue) { return pValue & (~pValue + 1); }

// Holes are closed once they outnumber the live entries (and are more than
// a handful), so closing costs O(1) per removal over time.
constexpr size_t kMinHolesToCompact = 32;

}  // namespace

// ---- Ranks --------------------------------------------------------------------------

void KVynEntity::Ranks::Clear() {
    mTree.clear();
    mTotal = 0;
}

void KVynEntity::Ranks::Append(int32_t pValue) {
    // Node i (1-based) covers (i - lowbit(i), i]: its sum is the value plus
    // the live entries of that range before i.
    size_t const lIndex = mTree.size() + 1;
    // For the sixth entry the low bit is 2, so lFrom is 4 and the new node holds its own value
    // plus that of entry 5. Existing nodes need no change.
    size_t const lFrom = lIndex - LowBit(lIndex);
    int32_t const lSum = Before(lIndex - 1) - Before(lFrom);
    mTree.push_back(pValue + lSum);
    mTotal += pValue;
}

void KVynEntity::Ranks::PopBack() {
    if (mTree.empty()) return;
    size_t const lLast = mTree.size() - 1;
    // The tree stores sums, not values, so the last value is recovered as the difference of two
    // prefix sums. This has to happen before the pop.
    mTotal -= Before(lLast + 1) - Before(lLast);
    // No earlier node covers the last position.
    mTree.pop_back();
}

void KVynEntity::Ranks::Add(size_t pPosition, int32_t pDelta) {
    mTotal += pDelta;
    // Climbs through the nodes whose ranges cover the position. With 8 entries, a change at
    // position 2 updates nodes 3, 4 and 8.
    for (size_t i = pPosition + 1; i <= mTree.size(); i += LowBit(i)) mTree[i - 1] += pDelta;
}

int32_t KVynEntity::Ranks::Before(size_t pPosition) const {
    int32_t lSum = 0;
    // Adds up disjoint ranges from the top down: Before(7) sums nodes 7, 6 and 4. A position past
    // the end is cut to the size and yields the total.
    for (size_t i = pPosition < mTree.size() ? pPosition : mTree.size(); i > 0; i -= LowBit(i)) lSum += mTree[i - 1];
    return lSum;
}

size_t KVynEntity::Ranks::Select(int32_t pIndex) const {
    // Descends by powers of two to the last position whose prefix holds no
    // more than pIndex live entries; the next one is the wanted entry.
    size_t lStep = 1;
    while (lStep * 2 <= mTree.size()) lStep *= 2;
    // With live flags 1, 0, 1, 1 the nodes hold 1, 1, 1, 3. Looking for index 1, step 4 is refused
    // as 3 exceeds 1, step 2 is taken and leaves 0, and step 1 is refused, so the result is
    // position 2. An index not below the total would end at the size of the tree, so callers must
    // check it first.
    size_t lPosition = 0;
    int32_t lLeft = pIndex;
    for (; lStep > 0; lStep /= 2) {
        size_t const lNext = lPosition + lStep;
        if (lNext <= mTree.size() && mTree[lNext - 1] <= lLeft) {
            lPosition = lNext;
            lLeft -= mTree[lNext - 1];
        }
    }
    return lPosition;
}

void KVynEntity::Ranks::Rebuild(std::vector<int32_t> const& pValues) {
    mTree = pValues;
    mTotal = 0;
    // Linear, where repeated Append calls would cost a logarithm each. Node i is complete when it
    // is reached, as its contributors come earlier, so it can hand its sum to its parent: values
    // 1, 1, 1, 1 become 1, 2, 1, 4. The ascending order is essential.
    for (size_t i = 1; i <= mTree.size(); ++i) {
        mTotal += pValues[i - 1];
        size_t const lParent = i + LowBit(i);
        if (lParent <= mTree.size()) mTree[lParent - 1] += mTree[i - 1];
    }
}

// ---- Reference lists --------------------------------------------------------------------

// One per listed object, so kept small: a position fits 32 bits (the
// list is read by int index), the kind is 0, 1 or 2, and the name it is
// filed under is the key of its name bucket, not a copy of its own.
struct KVynEntity::ReferenceList::Entry {
    KVynObjectReference mReference;
    // Index of this entry in mItems and in the rank trees; Compact rewrites it.
    uint32_t mPosition;
    // 0 in a list that does not sort by kind; in the deformer list 1 is a skin and 2 a cluster,
    // matching EDeformerType.
    int8_t mKind;
    bool mForeign;
    // The key of the bucket it is filed in, once the names are indexed.
    std::string const* mName;
};

template <class F>
void KVynEntity::ReferenceList::ForEach(F pVisit) const {
    // Visits in list order and skips holes. The visitor must not add or remove entries, as mItems
    // is being iterated.
    for (Entry* lEntry : mItems)
        if (lEntry) pVisit(lEntry->mReference.mObject);
}

bool KVynEntity::ReferenceList::ByPosition::operator()(Entry const* pA, Entry const* pB) const {
    // Keeps each name bucket in list order, so its first entry is the earliest object of that
    // name. Filed entries may change position only if their relative order stays the same.
    return pA->mPosition < pB->mPosition;
}

KVynEntity::ReferenceList::ReferenceList(KVynEntity& pOwner, bool pByKind)
    : mOwner(pOwner), mManager(pOwner.mManager), mByKind(pByKind), mEntryPool(sizeof(Entry), alignof(Entry), false) {}

KVynEntity::ReferenceList::~ReferenceList() { Clear(); }

int KVynEntity::ReferenceList::Add(KVynObject* pObject, int pKind) {
    if (!pObject) return 0;
    // An object listed already just gains a use; its position and the kind it was first filed
    // under stay as they are.
    if (Entry** lFound = mEntries.Find(pObject)) return ++(*lFound)->mReference.mUseCount;
    // New entries go to the end and holes are not refilled, so list order is the order of first
    // addition.
    Entry* lEntry = new (KSlotAllocate(mEntryPool, sizeof(Entry)))
        Entry{KVynObjectReference{pObject, 1}, static_cast<uint32_t>(mItems.size()),
              static_cast<int8_t>(mByKind ? pKind : 0), &pObject->GetSdkManager() != &mManager, nullptr};
    mEntries[pObject] = lEntry;
    mItems.push_back(lEntry);
    mLive.Append(1);
    // Both kind trees grow by one slot for every item, with 0 where the kind differs, so their
    // positions stay in step with mItems.
    if (mByKind) {
        mKinds[0].Append(lEntry->mKind == 1 ? 1 : 0);
        mKinds[1].Append(lEntry->mKind == 2 ? 1 : 0);
    }
    if (lEntry->mForeign) ++mForeign;
    // Until the first look-up by name there is no index to maintain; BuildNames then files all the
    // entries at once.
    if (mNamesBuilt) IndexName(lEntry);
    // The object's own manager tells its renames and destruction.
    pObject->GetSdkManager().HoldObject(pObject, &mOwner);
    return 1;
}

void KVynEntity::ReferenceList::IndexName(Entry* pEntry) const {
    // Objects with equal names share a bucket, which is created here for the first of them.
    auto const lBucket = mNames.try_emplace(std::string(pEntry->mReference.mObject->GetName())).first;
    lBucket->second.insert(pEntry);
    // Buckets are nodes of their own: the key stays put while it is filed.
    pEntry->mName = &lBucket->first;
}

void KVynEntity::ReferenceList::BuildNames() const {
    // Runs on the first look-up that needs the index, so a list not searched by name does not pay
    // for one. Afterwards Add, Unlink and Renamed keep it up to date until Clear drops it.
    if (mNamesBuilt) return;
    for (Entry* lEntry : mItems)
        if (lEntry) IndexName(lEntry);
    mNamesBuilt = true;
}

void KVynEntity::ReferenceList::DeleteEntry(Entry* pEntry) {
    // The entry was built by placement new in a pool slot, so its destructor is called by hand
    // before the slot goes back.
    pEntry->~Entry();
    KSlotFree(mEntryPool, pEntry, sizeof(Entry));
}

void KVynEntity::ReferenceList::UnindexName(Entry* pEntry) {
    if (!mNamesBuilt || !pEntry->mName) return;
    // Searches by the key it was filed under, not by the object's current name: after a rename
    // that name is already different, and during destruction it must not be read.
    auto lIt = mNames.find(*pEntry->mName);
    // Cleared before the bucket can be erased, because the pointer refers to the bucket's own key.
    pEntry->mName = nullptr;
    if (lIt == mNames.end()) return;
    // The set compares by mPosition, so the entry must still carry the position that matches its
    // place in the bucket.
    lIt->second.erase(pEntry);
    if (lIt->second.empty()) mNames.erase(lIt);
}

void KVynEntity::ReferenceList::Unlink(Entry* pEntry) {
    // Only the object's base is read: it may be half destroyed already.
    KVynObject const* lObject = pEntry->mReference.mObject;
    lObject->GetSdkManager().ReleaseObject(lObject, &mOwner);
    mEntries.Erase(lObject);
    UnindexName(pEntry);
    if (pEntry->mForeign) --mForeign;
    // Copied out because the entry is deleted before the position is last needed in this step.
    size_t const lPosition = pEntry->mPosition;
    mItems[lPosition] = nullptr;
    // Only trees that counted this entry as 1 are reduced, which leaves its slot at 0 in all of
    // them.
    mLive.Add(lPosition, -1);
    if (mByKind && pEntry->mKind == 1) mKinds[0].Add(lPosition, -1);
    if (mByKind && pEntry->mKind == 2) mKinds[1].Add(lPosition, -1);
    DeleteEntry(pEntry);
    // Trailing holes go at once, so removals in reverse order leave none.
    while (!mItems.empty() && !mItems.back()) {
        // The list and its trees shrink together. The popped slots already count as 0, so the
        // totals do not change.
        mItems.pop_back();
        mLive.PopBack();
        if (mByKind) {
            mKinds[0].PopBack();
            mKinds[1].PopBack();
        }
    }
    // mEntries holds only live entries, so the difference in size is the number of holes.
    size_t const lHoles = mItems.size() - mEntries.Size();
    // 40 holes beside 39 live entries are closed; 40 beside 60 are left, and so are 20 beside 5,
    // being fewer than the minimum.
    if (lHoles >= kMinHolesToCompact && lHoles > mEntries.Size()) Compact();
}

void KVynEntity::ReferenceList::Compact() {
    // Live entries slide down in place: positions 0, 3 and 5 become 0, 1 and 2. The write position
    // never passes the read position, so no entry is overwritten before it has been read.
    size_t lTo = 0;
    for (Entry* lEntry : mItems) {
        if (!lEntry) continue;
        // Order is kept, so the name buckets stay sorted.
        lEntry->mPosition = static_cast<uint32_t>(lTo);
        mItems[lTo++] = lEntry;
    }
    mItems.resize(lTo);
    // Every remaining slot is live, so the live tree is rebuilt from ones; the kind trees need
    // their flags collected again.
    mLive.Rebuild(std::vector<int32_t>(lTo, 1));
    if (mByKind) {
        std::vector<int32_t> lSkins(lTo), lClusters(lTo);
        for (size_t i = 0; i < lTo; ++i) {
            lSkins[i] = mItems[i]->mKind == 1 ? 1 : 0;
            lClusters[i] = mItems[i]->mKind == 2 ? 1 : 0;
        }
        mKinds[0].Rebuild(lSkins);
        mKinds[1].Rebuild(lClusters);
    }
}

// Gives back one use and returns how many are left. The entry is unlinked at 0, and -1 means the
// object was not listed.
int KVynEntity::ReferenceList::Remove(KVynObject* pObject) {
    Entry** lFound = mEntries.Find(pObject);
    if (!lFound) return -1;
    Entry* lEntry = *lFound;
    if (--lEntry->mReference.mUseCount > 0) return lEntry->mReference.mUseCount;
    Unlink(lEntry);
    return 0;
}

// Unlinks the object however many uses are left, unlike Remove.
bool KVynEntity::ReferenceList::Drop(KVynObject const* pObject) {
    Entry** lFound = mEntries.Find(pObject);
    if (!lFound) return false;
    Unlink(*lFound);
    return true;
}

int KVynEntity::ReferenceList::UseCount(KVynObject const* pObject) const {
    Entry* const* lFound = mEntries.Find(pObject);
    return lFound ? (*lFound)->mReference.mUseCount : 0;
}

bool KVynEntity::ReferenceList::Contains(KVynObject const* pObject) const {
    return pObject && mEntries.Contains(pObject);
}

int KVynEntity::ReferenceList::Count(int pKind) const {
    // Kind 0 stands for all entries. The other kinds read a running total, so no count walks the
    // list.
    if (pKind == 0) return static_cast<int>(mEntries.Size());
    if (!mByKind || pKind < 1 || pKind > 2) return 0;
    return mKinds[pKind - 1].Total();
}

KVynObject* KVynEntity::ReferenceList::Get(int pIndex, int pKind) const {
    // This check also gives Select the precondition it needs, an index below the total of the tree
    // it searches.
    if (pIndex < 0 || pIndex >= Count(pKind)) return nullptr;
    if (pKind == 0) {
        // Without holes the index is the position.
        if (mItems.size() == mEntries.Size()) return mItems[static_cast<size_t>(pIndex)]->mReference.mObject;
        // After the second of three objects is removed, index 1 has to skip the hole, and Select
        // returns position 2.
        return mItems[mLive.Select(pIndex)]->mReference.mObject;
    }
    return mItems[mKinds[pKind - 1].Select(pIndex)]->mReference.mObject;
}

// The number of live entries before this one, which is the index that Get takes for kind 0.
int KVynEntity::ReferenceList::IndexOf(Entry const* pEntry) const { return mLive.Before(pEntry->mPosition); }

KVynObject* KVynEntity::ReferenceList::FindByName(char const* pName, KVynObject const* pExcept, int* pIndex) const {
    if (!pName) return nullptr;
    // A single object of another manager turns the whole list to this linear walk, because a stale
    // bucket could hide a match or report a wrong one. Both paths return the first match in list
    // order and leave pIndex untouched on a miss.
    if (mForeign > 0) {
        // Some renames go unheard: compare the current names.
        for (Entry* lEntry : mItems) {
            if (!lEntry || lEntry->mReference.mObject == pExcept) continue;
            char const* lName = lEntry->mReference.mObject->GetName();
            if (lName && std::strcmp(lName, pName) == 0) {
                if (pIndex) *pIndex = IndexOf(lEntry);
                return lEntry->mReference.mObject;
            }
        }
        return nullptr;
    }
    BuildNames();
    auto lIt = mNames.find(std::string(pName));
    if (lIt == mNames.end()) return nullptr;
    // The bucket is sorted by position, so the first entry other than pExcept is the one the
    // linear walk would have met.
    for (Entry* lEntry : lIt->second) {
        if (lEntry->mReference.mObject == pExcept) continue;
        if (pIndex) *pIndex = IndexOf(lEntry);
        return lEntry->mReference.mObject;
    }
    return nullptr;
}

void KVynEntity::ReferenceList::Renamed(KVynObject const* pObject) {
    if (!mNamesBuilt) return;
    Entry** lFound = mEntries.Find(pObject);
    if (!lFound) return;
    Entry* lEntry = *lFound;
    // The bucket key still holds the name from before the notice; if it equals the current one,
    // the entry is already in the right place.
    if (lEntry->mName && *lEntry->mName == pObject->GetName()) return;
    UnindexName(lEntry);
    IndexName(lEntry);
}

// Foreign objects are left out, as they are held by another manager, which a sweep of this list's
// own manager does not cover.
size_t KVynEntity::ReferenceList::OwnCount() const { return mEntries.Size() - static_cast<size_t>(mForeign); }

void KVynEntity::ReferenceList::Clear(bool pOwnReleased) {
    // The objects of this list's own manager leave its holder index in one
    // sweep where they are many; those of another manager one by one.
    auto const lHeld = [](void const* pList, KVynObject const* pObject) {
        // All lists of an entity share it as the holder, so the sweep needs this test to release
        // only what belongs to this list.
        Entry* const* lFound = static_cast<ReferenceList const*>(pList)->mEntries.Find(pObject);
        return lFound && !(*lFound)->mForeign;
    };
    // The flag means that the caller has already released this manager's objects. Otherwise a
    // sweep is tried, and if it reports false the loop below releases the objects individually.
    bool const lReleased = pOwnReleased || (OwnCount() > 0 && mManager.ReleaseObjects(&mOwner, OwnCount(), lHeld, this));
    if (lReleased && mForeign == 0 && !mNamesBuilt && mEntryPool.GetUsedCount() == mEntries.Size()) {
        // Every entry is a slot with nothing left to do or free (no name
        // filed): they go with the pool's chunks, none read.
        mEntryPool.ReleaseAll();
    } else {
        for (auto lIt = mItems.rbegin(); lIt != mItems.rend(); ++lIt) {
            if (!*lIt) continue;
            if (!lReleased || (*lIt)->mForeign) {
                KVynObject const* lObject = (*lIt)->mReference.mObject;
                lObject->GetSdkManager().ReleaseObject(lObject, &mOwner);
            }
            DeleteEntry(*lIt);
        }
    }
    mItems.clear();
    // Emptied only after the sweep, whose test looks objects up in this table.
    mEntries.Clear();
    mNames.clear();
    mNamesBuilt = false;
    mLive.Clear();
    mKinds[0].Clear();
    mKinds[1].Clear();
    mForeign = 0;
}

// ---- Entity ---------------------------------------------------------------------------------

KVynEntity::KVynEntity(KVynSdkManager& pManager)
    : mManager(pManager),
      mRootNode(nullptr),
      mNodes(*this, false),
      mMaterials(*this, false),
      mTextures(*this, false),
      mGobos(*this, false),
      mGenericNodes(*this, false),
      mDeformers(*this, true),
      mError(kEntityErrorTexts, eErrorCount) {
    // Done in the body, once the lists and mError exist, because SetEntity is handed this entity.
    // If no node can be created, mRootNode stays null.
    if (KVynNode* lRoot = pManager.CreateKVynNode("RootNode")) lRoot->SetEntity(this, true);
}

KVynEntity::~KVynEntity() {
    // Back pointers are cleared while the lists can still reach the objects; after the lists are
    // emptied there would be no way to find them.
    ForgetNodes();
    // Generic nodes and deformers outlive the entity and would otherwise
    // leave it through a dangling pointer when they go.
    mGenericNodes.ForEach([](KVynObject* pObject) { static_cast<KVynGenericNode*>(pObject)->ForgetEntity(); });
    mDeformers.ForEach([](KVynObject* pObject) { static_cast<KVynDeformer*>(pObject)->ForgetEntity(); });
    // Everything it holds goes: where that is much, it leaves the manager's
    // holder index in one sweep.
    size_t const lOwn = mNodes.OwnCount() + mMaterials.OwnCount() + mTextures.OwnCount() + mGobos.OwnCount() +
                        mGenericNodes.OwnCount() + mDeformers.OwnCount();
    // No test is passed here, as all lists are going. The result tells each Clear below whether
    // only foreign objects are left to release.
    bool const lSwept = lOwn > 0 && mManager.ReleaseObjects(this, lOwn, nullptr, nullptr);
    ClearLists(lSwept);
    // ClearLists leaves these two lists alone, since Clear keeps their contents, so the destructor
    // empties them itself.
    mGenericNodes.Clear(lSwept);
    mDeformers.Clear(lSwept);
}

void KVynEntity::SetError(EError pError) { mError.SetLastErrorID(pError); }

// ---- Nodes

bool KVynEntity::AddNode(KVynNode* pNode) {
    if (!pNode) {
        SetError(eNodeIsNull);
        return false;
    }
    // A second addition is refused rather than counted, so a node's use count stays at 1 and one
    // RemoveNode is enough.
    if (mNodes.Contains(pNode)) {
        SetError(eNodeAlreadyOwned);
        return false;
    }
    // Only lists the node; setting its mEntity pointer is not done here.
    mNodes.Add(pNode);
    return true;
}

bool KVynEntity::RemoveNode(KVynNode* pNode) {
    if (!pNode) {
        SetError(eNodeIsNull);
        return false;
    }
    if (!mNodes.Drop(pNode)) {
        SetError(eNodeNotOwned);
        return false;
    }
    if (pNode == mRootNode) mRootNode = nullptr;
    // A node never points at an entity that does not list it, so none is
    // left pointing here once the entity goes.
    if (pNode->mEntity == this) pNode->mEntity = nullptr;
    return true;
}

bool KVynEntity::HasNode(KVynNode const* pNode) const { return mNodes.Contains(pNode); }

KVynNode* KVynEntity::GetNode(int pIndex) const { return static_cast<KVynNode*>(mNodes.Get(pIndex)); }

void KVynEntity::FillNodeArray(KArrayTemplate<KVynNode*>& pArray, KVynNodeAttribute::EAttributeType pType,
                               bool pRecursive) {
    // Earlier contents are discarded. Without recursion the listed nodes are taken in list order;
    // with it the child links are followed from the root, whether or not the nodes met are listed.
    pArray.Clear();
    auto lMatches = [pType](KVynNode* pNode) {
        KVynNodeAttribute* lAttribute = pNode->GetNodeAttribute();
        return lAttribute && lAttribute->GetAttributeType() == pType;
    };
    if (!pRecursive) {
        mNodes.ForEach([&](KVynObject* pObject) {
            KVynNode* lNode = static_cast<KVynNode*>(pObject);
            if (lMatches(lNode)) pArray.Add(lNode);
        });
        return;
    }
    if (!mRootNode) return;
    // A node before its children, children in order; an explicit stack so
    // deep chains cannot exhaust the call stack.
    std::vector<KVynNode*> lStack(1, mRootNode);
    while (!lStack.empty()) {
        KVynNode* lNode = lStack.back();
        lStack.pop_back();
        if (lMatches(lNode)) pArray.Add(lNode);
        // Pushed last to first, so the first child ends on top. For children A, B and C, the whole
        // subtree of A is visited before B.
        for (int i = lNode->GetChildCount() - 1; i >= 0; --i)
            if (KVynNode* lChild = lNode->GetChild(i)) lStack.push_back(lChild);
    }
}

// ---- Materials

bool KVynEntity::AddMaterial(KVynMaterial* pMaterial) { return pMaterial && mMaterials.Add(pMaterial) > 0; }

// Returns true only when the last use goes. After two AddMaterial calls the first removal gives
// back a use, sets eMaterialStillInUse and returns false; the second returns true. A null or
// unlisted material sets eMaterialNotFound.
bool KVynEntity::RemoveMaterial(KVynMaterial* pMaterial) {
    int const lLeft = pMaterial ? mMaterials.Remove(pMaterial) : -1;
    if (lLeft < 0) SetError(eMaterialNotFound);
    if (lLeft > 0) SetError(eMaterialStillInUse);
    return lLeft == 0;
}

KVynMaterial* KVynEntity::GetMaterial(int pIndex) {
    KVynObject* lObject = mMaterials.Get(pIndex);
    if (!lObject) SetError(eParameterOutOfRange);
    return static_cast<KVynMaterial*>(lObject);
}

KVynMaterial* KVynEntity::GetMaterial(KString pName) {
    KVynObject* lObject = mMaterials.FindByName(pName.ToChars());
    if (!lObject) SetError(eMaterialNotFound);
    return static_cast<KVynMaterial*>(lObject);
}

int KVynEntity::GetMaterialIndex(KString pName) {
    int lIndex = -1;
    // No object is excluded from the search, and lIndex is written only when a match is found.
    if (!mMaterials.FindByName(pName.ToChars(), nullptr, &lIndex)) {
        SetError(eMaterialNotFound);
        return -1;
    }
    return lIndex;
}

int KVynEntity::GetMaterialUseCount(KVynMaterial* pMaterial) const { return mMaterials.UseCount(pMaterial); }

// ---- Textures

bool KVynEntity::AddTexture(KVynTexture* pTexture) { return pTexture && mTextures.Add(pTexture) > 0; }

// Counts uses as RemoveMaterial does, so false can also mean that a use was given back while
// others remain.
bool KVynEntity::RemoveTexture(KVynTexture* pTexture) {
    int const lLeft = pTexture ? mTextures.Remove(pTexture) : -1;
    if (lLeft < 0) SetError(eTextureNotFound);
    if (lLeft > 0) SetError(eTextureStillInUse);
    return lLeft == 0;
}

KVynTexture* KVynEntity::GetTexture(int pIndex) {
    KVynObject* lObject = mTextures.Get(pIndex);
    if (!lObject) SetError(eParameterOutOfRange);
    return static_cast<KVynTexture*>(lObject);
}

KVynTexture* KVynEntity::GetTexture(KString pName) {
    KVynObject* lObject = mTextures.FindByName(pName.ToChars());
    if (!lObject) SetError(eTextureNotFound);
    return static_cast<KVynTexture*>(lObject);
}

int KVynEntity::GetTextureUseCount(KVynTexture* pTexture) const { return mTextures.UseCount(pTexture); }

// ---- Gobos

bool KVynEntity::AddGobo(KVynGobo* pGobo) {
    if (!pGobo) return false;
    // The walk in list order meets the first gobo of the name: another
    // one there is a clash, the gobo itself one more use.
    KVynObject* lFirst = mGobos.FindByName(pGobo->GetName());
    // A gobo that is already listed is refused as well if another one of the same name stands
    // before it, which a rename can bring about.
    if (lFirst && lFirst != pGobo) {
        SetError(eGoboNameClash);
        return false;
    }
    mGobos.Add(pGobo);
    return true;
}

bool KVynEntity::RemoveGobo(KVynGobo* pGobo) {
    int const lLeft = pGobo ? mGobos.Remove(pGobo) : -1;
    if (lLeft < 0) SetError(eGoboNotFound);
    if (lLeft > 0) SetError(eGoboStillInUse);
    return lLeft == 0;
}

KVynGobo* KVynEntity::GetGobo(int pIndex) {
    KVynObject* lObject = mGobos.Get(pIndex);
    if (!lObject) SetError(eParameterOutOfRange);
    return static_cast<KVynGobo*>(lObject);
}

int KVynEntity::GetGoboUseCount(KVynGobo* pGobo) const { return mGobos.UseCount(pGobo); }

// ---- Generic nodes

bool KVynEntity::AddGenericNode(KVynGenericNode* pGenericNode) {
    return pGenericNode && mGenericNodes.Add(pGenericNode) > 0;
}

bool KVynEntity::RemoveGenericNode(KVynGenericNode* pGenericNode) {
    int const lLeft = pGenericNode ? mGenericNodes.Remove(pGenericNode) : -1;
    if (lLeft < 0) SetError(eGenericNodeNotFound);
    if (lLeft > 0) SetError(eGenericNodeStillInUse);
    return lLeft == 0;
}

KVynGenericNode* KVynEntity::GetGenericNode(int pIndex) {
    KVynObject* lObject = mGenericNodes.Get(pIndex);
    if (!lObject) SetError(eParameterOutOfRange);
    return static_cast<KVynGenericNode*>(lObject);
}

KVynGenericNode* KVynEntity::GetGenericNode(char const* pName) {
    // A miss returns null and sets no error, unlike the look-up by index.
    return static_cast<KVynGenericNode*>(mGenericNodes.FindByName(pName));
}

int KVynEntity::GetGenericNodeUseCount(KVynGenericNode* pGenericNode) const {
    return mGenericNodes.UseCount(pGenericNode);
}

// ---- Deformers

bool KVynEntity::AddDeformer(KVynDeformer* pDeformer) {
    // The type never changes after construction, so it is filed once.
    return pDeformer && mDeformers.Add(pDeformer, static_cast<int>(pDeformer->GetDeformerType())) > 0;
}

// Leaves the deformer's own entity pointer alone; SetEntity replaces that pointer after this call.
bool KVynEntity::RemoveDeformer(KVynDeformer* pDeformer) {
    int const lLeft = pDeformer ? mDeformers.Remove(pDeformer) : -1;
    if (lLeft < 0) SetError(eDeformerNotFound);
    if (lLeft > 0) SetError(eDeformerStillInUse);
    return lLeft == 0;
}

int KVynEntity::GetDeformerCount(int pType) const {
    // 0 selects all deformers, 1 the skins and 2 the clusters.
    if (pType < 0 || pType > 2) return 0;
    return mDeformers.Count(pType);
}

KVynDeformer* KVynEntity::GetDeformer(int pIndex, int pType) const {
    if (pType < 0 || pType > 2) return nullptr;
    return static_cast<KVynDeformer*>(mDeformers.Get(pIndex, pType));
}

KVynDeformer* KVynEntity::GetDeformer(char const* pName) const {
    return static_cast<KVynDeformer*>(mDeformers.FindByName(pName));
}

int KVynEntity::GetDeformerUseCount(KVynDeformer* pDeformer) const { return mDeformers.UseCount(pDeformer); }

// ---- Names

bool KVynEntity::ValidateName(KVynObject& pObject, char const* pName, unsigned int* pIndex) {
    // True means that the name is taken by another object. The index then written is relative to
    // the list in which the match was found, and which list that was is not reported.
    if (!pName) return false;
    // The lists the namespace selects, in look-up order.
    ReferenceList const* lLists[5] = {};
    int lCount = 0;
    switch (pObject.GetNameSpace()) {
        case KVynObject::kNameSpaceModel:
            lLists[lCount++] = &mGenericNodes;
            lLists[lCount++] = &mNodes;
            break;
        case KVynObject::kNameSpaceTexture:
            lLists[lCount++] = &mGenericNodes;
            lLists[lCount++] = &mTextures;
            break;
        case KVynObject::kNameSpaceMaterial:
            lLists[lCount++] = &mGenericNodes;
            lLists[lCount++] = &mMaterials;
            break;
        case KVynObject::kNameSpaceVideo:
            lLists[lCount++] = &mGenericNodes;
            lLists[lCount++] = &mGobos;
            break;
        case KVynObject::kNameSpaceUnprefixed:
            // An unprefixed name is compared with the names in five lists. The deformer list is
            // searched for no namespace.
            lLists[lCount++] = &mNodes;
            lLists[lCount++] = &mMaterials;
            lLists[lCount++] = &mTextures;
            lLists[lCount++] = &mGobos;
            lLists[lCount++] = &mGenericNodes;
            break;
        // Any other namespace selects no list, so its names are never reported as taken.
        default: return false;
    }
    for (int i = 0; i < lCount; ++i) {
        int lIndex = -1;
        // The object itself is excluded, so its own current name does not count as a clash.
        if (lLists[i]->FindByName(pName, &pObject, &lIndex)) {
            if (pIndex) *pIndex = static_cast<unsigned int>(lIndex);
            return true;
        }
    }
    return false;
}

bool KVynEntity::ValidateNewName(KVynObject& pObject, char const* pName) {
    // The opposite of ValidateName, except that a null name is false in both.
    return pName && !ValidateName(pObject, pName, nullptr);
}

// ---- Manager notices

void KVynEntity::ObjectRenamed(KVynObject& pObject) {
    // The notice does not say which list holds the object, so each is asked; a list without it, or
    // without a name index, returns at once.
    mNodes.Renamed(&pObject);
    mMaterials.Renamed(&pObject);
    mTextures.Renamed(&pObject);
    mGobos.Renamed(&pObject);
    mGenericNodes.Renamed(&pObject);
    mDeformers.Renamed(&pObject);
}

void KVynEntity::ObjectDestroyed(KVynObject& pObject) {
    // Only the pointer is used: the object is half destroyed already.
    if (mNodes.Drop(&pObject) && static_cast<KVynObject*>(mRootNode) == &pObject) mRootNode = nullptr;
    // Drop ignores use counts, since the object is going however many uses are left.
    mMaterials.Drop(&pObject);
    mTextures.Drop(&pObject);
    mGobos.Drop(&pObject);
    mGenericNodes.Drop(&pObject);
    mDeformers.Drop(&pObject);
}

// ---- Clear

void KVynEntity::ForgetNodes() {
    // Has to run before the node list is emptied, as that list is how the nodes are reached. The
    // list itself is not changed here.
    mNodes.ForEach([](KVynObject* pObject) {
        KVynNode* lNode = static_cast<KVynNode*>(pObject);
        lNode->mEntity = nullptr;
        ForgetGeometryEntity(lNode);
    });
    mRootNode = nullptr;
}

void KVynEntity::ClearLists(bool pOwnReleased) {
    mNodes.Clear(pOwnReleased);
    mMaterials.Clear(pOwnReleased);
    mTextures.Clear(pOwnReleased);
    mGobos.Clear(pOwnReleased);
}

void KVynEntity::Clear() {
    // Generic nodes and deformers stay listed. No new root is created, so a recursive
    // FillNodeArray finds nothing until mRootNode is set again.
    ForgetNodes();
    ClearLists(false);
}

}  // namespace vynsdk_400
