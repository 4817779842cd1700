/*
 * Keeps an ordered list of object handles and lets a notify target watch or veto changes, then
 * collects objects from a source tree into such a list. Adding, replacing, removing and clearing
 * first send a begin or clear event through Notify, and a false answer leaves the entries as they
 * were. The add, replace and remove paths send a second event once the array has changed. Since
 * the target may edit the list during an event, indices are checked or computed again afterwards.
 * The tree walks at the end share one traversal and differ only in their selection filter.
 */
#include "object/kobjectlist.h"

#include <cstring>
#include <unordered_set>
#include <vector>

KCLASSID_IMPLEMENT(KGenericObjectList, KObject, "KGenericObjectList", -1)
KCLASSID_IMPLEMENT(KObjectList, KGenericObjectList, "KObjectList", -1)

KGenericObjectList::KGenericObjectList() : mHandles(16), mNotifyTarget(this) {}

KGenericObjectList::~KGenericObjectList() { Clear(false); }

bool KGenericObjectList::Notify(kObjectListEvent pEvent, HdlKObject const& pHandle, int pIndex) {
    KObject* lTarget = mNotifyTarget ? mNotifyTarget : this;
    // The target gets its own copy: it may change the list while it looks.
    HdlKObject lHandle(pHandle);
    return lTarget->ListNotify(this, pEvent, lHandle, pIndex);
}

// An index outside the list yields HdlNull, so a caller cannot tell it from a stored null handle.
// Otherwise the reference points into the array itself, not to a copy.
HdlKObject const& KGenericObjectList::InternalGet(int pIndex) const {
    if (pIndex < 0 || pIndex >= mHandles.GetCount()) return HdlNull;
    return mHandles.GetArray()[pIndex];
}

int KGenericObjectList::InternalAdd(HdlKObject const& pHandle) {
    // The argument may refer to a slot of this very list, which the target can change during the
    // event, so a local copy is kept.
    HdlKObject lHandle(pHandle);
    if (!Notify(kObjectListAddBegin, lHandle, 0)) return -1;
    int lIndex = mHandles.Add(lHandle);
    Notify(kObjectListAdded, lHandle, 0);
    return lIndex;
}

int KGenericObjectList::InternalAddList(KGenericObjectList& pList) {
    // A snapshot, so that adding a list to itself ends.
    std::vector<HdlKObject> lHandles;
    lHandles.reserve(static_cast<size_t>(pList.GetCount()));
    for (int i = 0; i < pList.GetCount(); ++i) lHandles.push_back(pList.InternalGet(i));
    int lAccepted = 0;
    for (HdlKObject const& lHandle : lHandles) {
        if (InternalAdd(lHandle) >= 0) ++lAccepted;
    }
    return lAccepted;
}

int KGenericObjectList::InternalInsertAt(int pIndex, HdlKObject const& pHandle) {
    HdlKObject lHandle(pHandle);
    if (!Notify(kObjectListAddBegin, lHandle, 0)) return -1;
    // The position is clamped after the begin event, against the count as it is by then. With
    // three entries, -5 becomes 0 and 9 becomes 3, which appends.
    int lIndex = pIndex < 0 ? 0 : pIndex;
    if (lIndex > mHandles.GetCount()) lIndex = mHandles.GetCount();
    lIndex = mHandles.InsertAt(lIndex, lHandle);
    Notify(kObjectListAdded, lHandle, 0);
    return lIndex;
}

int KGenericObjectList::InternalSetAt(int pIndex, HdlKObject const& pHandle) {
    if (pIndex < 0 || pIndex >= mHandles.GetCount()) return -1;
    HdlKObject lHandle(pHandle);
    if (!Notify(kObjectListAddBegin, lHandle, 0)) return -1;
    // The target may have shortened the list meanwhile.
    if (pIndex >= mHandles.GetCount()) return -1;
    // The old handle is overwritten without any remove event; the target hears only of the new
    // one.
    mHandles.SetAt(pIndex, lHandle);
    Notify(kObjectListAdded, lHandle, 0);
    return pIndex;
}

bool KGenericObjectList::InternalRemove(int pIndex) {
    if (pIndex < 0 || pIndex >= mHandles.GetCount()) return false;
    HdlKObject lHandle(mHandles.GetAt(pIndex));
    if (!Notify(kObjectListRemoveBegin, lHandle, pIndex)) return false;
    // The begin event may have shifted entries, so the slot must still hold the same handle, or a
    // different one would be removed.
    if (pIndex >= mHandles.GetCount() || !(mHandles.GetAt(pIndex) == lHandle)) return false;
    mHandles.RemoveAt(pIndex);
    return Notify(kObjectListRemoved, lHandle, pIndex);
}

bool KGenericObjectList::InternalRemove(HdlKObject const& pHandle) {
    // Searches from the end, so with entries a, b, a the one at index 2 goes. At most one entry is
    // tried per call, even if the target refuses.
    for (int i = mHandles.GetCount() - 1; i >= 0; --i) {
        if (mHandles.GetArray()[i] == pHandle) {
            // True when the entry went, whatever the after-removal event says.
            int lBefore = mHandles.GetCount();
            InternalRemove(i);
            return mHandles.GetCount() < lBefore;
        }
    }
    return false;
}

void KGenericObjectList::Clear(bool pDestroy) {
    if (mHandles.GetCount() == 0) return;
    if (!Notify(kObjectListClear, HdlNull, 0)) return;
    if (pDestroy) {
        for (int i = mHandles.GetCount() - 1; i >= 0; --i) {
            // Destroying an object may shrink the list. If the count falls from 5 to 2 after index
            // 4, indices 3 and 2 are skipped.
            if (i >= mHandles.GetCount()) continue;
            KObject* lObject = mHandles.GetArray()[i].Get();
            if (lObject) lObject->Destroy(0);
        }
    }
    mHandles.Clear();
}

bool KGenericObjectList::Cleanup() {
    // One pass that keeps the order of the live handles.
    HdlKObject* lHandles = mHandles.GetArray();
    int lCount = mHandles.GetCount();
    int lKept = 0;
    for (int i = 0; i < lCount; ++i) {
        // Live handles slide down over dead ones: live, dead, live ends with lKept at 2, and the
        // tail is then cut off. No events are sent.
        if (lHandles[i].IsAlive()) lHandles[lKept++] = lHandles[i];
    }
    if (lKept == lCount) return false;
    mHandles.SetCount(lKept);
    return true;
}

int KGenericObjectList::FindIndex(char const* pFullName) const {
    if (!pFullName) return -1;
    for (int i = 0; i < mHandles.GetCount(); ++i) {
        KObject* lObject = mHandles.GetArray()[i].Get();
        if (!lObject) continue;
        char const* lName = lObject->GetObjectFullName();
        if (strcmp(lName ? lName : "", pFullName) == 0) return i;
    }
    return -1;
}

HdlKObject const& KGenericObjectList::Find(char const* pFullName) const {
    int lIndex = FindIndex(pFullName);
    return lIndex < 0 ? HdlNull : mHandles.GetArray()[lIndex];
}

int KGenericObjectList::FindIndex(HdlKObject const& pHandle) const {
    for (int i = 0; i < mHandles.GetCount(); ++i) {
        HdlKObject const& lHandle = mHandles.GetArray()[i];
        // A match must also be alive, so a dead handle is not found here although it still
        // occupies a slot.
        if (lHandle == pHandle && lHandle.IsAlive()) return i;
    }
    return -1;
}

HdlKObject const& KGenericObjectList::Find(HdlKObject const& pHandle) const {
    int lIndex = FindIndex(pHandle);
    return lIndex < 0 ? HdlNull : mHandles.GetArray()[lIndex];
}

// ---- walks over the object tree ----

namespace {

bool IsObject(KPlug* pPlug) { return pPlug && pPlug->Is(KObject::StaticClassId()); }

// Depth first over the sources, with an explicit stack so that deep trees
// cannot exhaust the call stack.
void WalkTree(KObject* pRoot, KObjectList& pList, int pClassId, bool pSelectedOnly) {
    if (!pRoot) return;
    struct Frame {
        KObject* mObject;
        int mNext;
    };
    std::vector<Frame> lStack;
    std::unordered_set<KObject*> lOnPath;
    auto lEnter = [&](KObject* pObject) {
        // The object is listed before its sources, so parents precede children.
        if (pObject->Is(pClassId) && (!pSelectedOnly || pObject->IsSelected())) pList.Add(HdlKObject(pObject));
        lStack.push_back(Frame{pObject, 0});
        lOnPath.insert(pObject);
    };
    lEnter(pRoot);
    while (!lStack.empty()) {
        Frame& lTop = lStack.back();
        if (lTop.mNext < lTop.mObject->GetSrcCount()) {
            // The index advances before lEnter, whose push_back may move the frames and leave lTop
            // dangling.
            KPlug* lSource = lTop.mObject->GetSrc(lTop.mNext++);
            if (IsObject(lSource)) {
                KObject* lChild = static_cast<KObject*>(lSource);
                // Only objects on the current path are barred, which breaks cycles. A source
                // shared by two branches is entered once through each.
                if (lOnPath.find(lChild) == lOnPath.end()) lEnter(lChild);
            }
        } else {
            lOnPath.erase(lTop.mObject);
            lStack.pop_back();
        }
    }
}

}  // namespace

// The root itself is a candidate too. A null root adds nothing, and the result is still true.
bool ObjectListGet(KObject* pRoot, KObjectList& pList, int pClassId) {
    WalkTree(pRoot, pList, pClassId, false);
    return true;
}

bool SelectedObjectListGet(KObject* pRoot, KObjectList& pList, int pClassId) {
    WalkTree(pRoot, pList, pClassId, true);
    return true;
}
