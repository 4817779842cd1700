/*
 * Holds the process-wide display evaluate info and runs the lifetime of world states. A state made
 * with a parent takes a reference on it and enters its child list; its destructor undoes both, so
 * one release can end a chain of ancestors. The child list itself owns nothing.
 */
#include "object/kevaluateinfo.h"

#include "object/kworld.h"

KEvaluateInfo GlobalDisplayEvaluateInfo;
bool GlobalDisplayEvaluateInfoInitialised = false;
int Global_WorldStateId = 1;

void SetDisplayEvaluateInfo(KEvaluateInfo* pInfo) {
    // A null record leaves both the stored info and the flag as they were.
    if (!pInfo) return;
    GlobalDisplayEvaluateInfo = *pInfo;
    GlobalDisplayEvaluateInfoInitialised = true;
}

bool IsDisplayEvaluateInfoInitialised() { return GlobalDisplayEvaluateInfoInitialised; }

KEvaluateInfo* GetDisplayEvaluateInfo() { return &GlobalDisplayEvaluateInfo; }

// ---- KWorldState ----

KWorldState::KWorldState(KWorld* pWorld, kType pType, KWorldState* pParent)
    : mWorld(pWorld),
      mReferenceCount(1),
      mIndex(-1),
      mType(pType),
      mCompanion(nullptr),
      mParent(pParent),
      mInheritedMark(1),
      mCloneCount(1),
      mStateId(++Global_WorldStateId) {
    if (mParent) {
        ++mParent->mReferenceCount;
        mParent->Add(this);
        mInheritedMark = mParent->mInheritedMark;
    }
}

KWorldState::~KWorldState() {
    if (mWorld) mWorld->UnregisterState(this);
    if (mParent) {
        KWorldState* lParent = mParent;
        mParent = nullptr;
        lParent->Remove(this);
        lParent->Release();
    }
    // The children themselves are not released; they forget this parent so
    // that their own end does not reach a deleted state.
    for (KWorldState* lChild : mChildren) {
        if (lChild->mParent == this) lChild->mParent = nullptr;
    }
}

KWorldState* KWorldState::Create(KWorld* pWorld, kType pType, KWorldState* pParent) {
    KWorldState* lState = new KWorldState(pWorld, pType, pParent);
    // Registration comes before the companion is made, so the state enters the world ahead of its
    // companion.
    if (pWorld) pWorld->RegisterState(lState);
    // The companion is a plain state: a companion of its own would never end.
    if (pType == kTypeCompanion) lState->mCompanion = Create(pWorld, kTypePlain, lState);
    return lState;
}

KWorldState* KWorldState::Clone() {
    KWorldState* lChild = Create(mWorld, kTypePlain, this);
    ++mCloneCount;
    return lChild;
}

void KWorldState::Release() {
    --mReferenceCount;
    // A fresh companion type has count 2: its creator's and its companion's. The creator's release
    // leaves 1, the companion is deleted, and its destructor releases this state again, to 0.
    // Clearing mCompanion first lets that nested call reach the delete.
    if (mReferenceCount == 1 && mCompanion) {
        // The companion holds the other reference: releasing it ends this state.
        KWorldState* lCompanion = mCompanion;
        mCompanion = nullptr;
        lCompanion->Release();
        // This state is normally deleted by now, so no member may be touched.
        return;
    }
    if (mReferenceCount <= 0) delete this;
}

void KWorldState::Add(KWorldState* pChild) {
    if (!pChild) return;
    ChildList::iterator lAt = mChildren.insert(mChildren.end(), pChild);
    mChildPositions[pChild].push_back(lAt);
}

void KWorldState::Remove(KWorldState* pChild) {
    auto lFound = mChildPositions.find(pChild);
    if (lFound == mChildPositions.end()) return;
    std::vector<ChildList::iterator>& lPositions = lFound->second;
    // Erasing from a std::list leaves the other stored iterators valid.
    mChildren.erase(lPositions.front());
    lPositions.erase(lPositions.begin());
    if (lPositions.empty()) mChildPositions.erase(lFound);
}

KWorldState* KWorldState::GetChild(int pIndex) const {
    if (pIndex < 0 || pIndex >= GetChildCount()) return nullptr;
    ChildList::const_iterator lAt = mChildren.begin();
    for (int i = 0; i < pIndex; ++i) ++lAt;
    return *lAt;
}
