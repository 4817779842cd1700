#include "scene/kvynpath.h"

#include <vector>

#include "scene/kvynnode.h"

namespace vynsdk_400 {

namespace {

// Whether the ancestors of pNode end at a root (two pointers, one twice as
// fast, meet when they form a cycle).
bool ReachesRoot(KVynNode const* pNode) {
    KVynNode const* lSlow = pNode;
    KVynNode const* lFast = pNode;
    for (;;) {
        for (int i = 0; i < 2; ++i) {
            lFast = lFast->GetParent();
            if (!lFast) return true;
        }
        lSlow = lSlow->GetParent();
        if (lSlow == lFast) return false;
    }
}

}  // namespace

KVynPath::KVynPath() : mNode(nullptr), mRootNode(nullptr) {}

KVynPath::KVynPath(KVynPath const& pOther) : mNode(nullptr), mRootNode(nullptr) { Set(pOther); }

KVynPath::KVynPath(KVynNode* pNode) : mNode(nullptr), mRootNode(nullptr) { Set(pNode); }

void KVynPath::Clear() {
    mNode = nullptr;
    mRootNode = nullptr;
    mSteps.Clear();
}

bool KVynPath::Set(KVynNode* pNode) {
    Clear();
    if (!pNode || !ReachesRoot(pNode)) return false;
    // Gathered from the node upwards, then stored root first: no insertion
    // at the front, so a deep chain costs its depth.
    std::vector<int32_t> lSteps;
    KVynNode* lCurrent = pNode;
    while (KVynNode* lParent = lCurrent->GetParent()) {
        int const lCount = lParent->GetChildCount();
        int lIndex = -1;
        for (int i = 0; i < lCount && lIndex < 0; ++i)
            if (lParent->GetChild(i) == lCurrent) lIndex = i;
        // A node its parent does not list has no place to record.
        if (lIndex < 0) return false;
        lSteps.push_back(static_cast<int32_t>(lIndex));
        lCurrent = lParent;
    }
    mSteps.Reserve(static_cast<int>(lSteps.size()));
    for (auto lIt = lSteps.rbegin(); lIt != lSteps.rend(); ++lIt) mSteps.Add(*lIt);
    mNode = pNode;
    mRootNode = lCurrent;
    return true;
}

void KVynPath::Set(KVynPath const& pOther) {
    if (this == &pOther) return;
    Clear();
    mNode = pOther.mNode;
    mRootNode = pOther.mRootNode;
    mSteps.Reserve(pOther.mSteps.GetCount());
    for (int i = 0; i < pOther.mSteps.GetCount(); ++i) mSteps.Add(pOther.mSteps[i]);
}

KVynPath& KVynPath::operator=(KVynPath const& pOther) {
    Set(pOther);
    return *this;
}

KVynNode* KVynPath::GetParentNode(int pIndex) const {
    if (pIndex < 0 || pIndex > mSteps.GetCount()) return nullptr;
    KVynNode* lNode = mRootNode;
    for (int i = 0; i < pIndex && lNode; ++i) lNode = lNode->GetChild(mSteps[i]);
    return lNode;
}

char const* KVynPath::GetParentNodeName(int pIndex) const {
    KVynNode* lNode = GetParentNode(pIndex);
    return lNode ? lNode->GetName() : nullptr;
}

bool KVynPath::operator==(KVynPath const& pOther) const {
    int const lCount = mSteps.GetCount();
    if (lCount != pOther.mSteps.GetCount()) return false;
    for (int i = 0; i < lCount; ++i)
        if (mSteps[i] != pOther.mSteps[i]) return false;
    return true;
}

}  // namespace vynsdk_400
