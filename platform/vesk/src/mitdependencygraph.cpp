// Dependency-graph iteration along connections.
#include "host.h"
#include "vesk/mitdependencygraph.h"

using namespace vesk::detail;

MItDependencyGraph::MItDependencyGraph(MObject& pRoot, MFn::Type pFilter, Direction pDirection, Traversal pTraversal, Level pLevel, MStatus* pStatus) {
    Init(Access::Node(pRoot), pFilter, pDirection, pTraversal, pLevel, pStatus);
}

MItDependencyGraph::MItDependencyGraph(MPlug& pRoot, MFn::Type pFilter, Direction pDirection, Traversal pTraversal, Level pLevel, MStatus* pStatus) {
    Init(Access::ToPlug(pRoot).node, pFilter, pDirection, pTraversal, pLevel, pStatus);
}

// Both constructors end here. The root is queued as an ordinary candidate, so it is the first item
// when it passes the filter. Marking it seen at once keeps a cycle from bringing it back.
void MItDependencyGraph::Init(uint32_t pRoot, MFn::Type pFilter, Direction pDirection, Traversal pTraversal, Level pLevel, MStatus* pStatus) {
    VESK_CALL("MItDependencyGraph::MItDependencyGraph", pStatus);
    if (lCall.Failed()) return;
    if (!H().GetNode(pRoot)) {
        lCall.Done(MStatus::kNotFound, "Object does not exist");
        return;
    }
    if ((pDirection != kDownstream && pDirection != kUpstream) || (pTraversal != kDepthFirst && pTraversal != kBreadthFirst) ||
        (pLevel != kNodeLevel && pLevel != kPlugLevel)) {
        lCall.Done(MStatus::kInvalidParameter, "unknown direction, traversal or level");
        return;
    }
    mRoot = pRoot;
    mFilter = pFilter;
    mDirection = pDirection;
    mTraversal = pTraversal;
    mDone = false;
    mPending.push_back(pRoot);
    mSeen.insert(pRoot);
    Step();
    lCall.Done(MStatus::kSuccess);
}

// A node's list can hold connections on either side of it, so the end that matches pNode is
// checked against the direction. For a connection from A to B, expanding A downstream gives B, and
// expanding B upstream gives A.
void MItDependencyGraph::Expand(uint32_t pNode) {
    Host& lHost = H();
    Node* lNode = lHost.GetNode(pNode);
    if (!lNode) return;
    std::vector<uint32_t> lNext;
    for (uint32_t lConn : lNode->conns) {
        const Connection& c = lHost.scene.conns[lConn];
        // Connections that are no longer alive can still be listed, and must not be followed.
        if (!c.alive) continue;
        if (mDirection == kDownstream && c.srcNode == pNode) lNext.push_back(c.dstNode);
        if (mDirection == kUpstream && c.dstNode == pNode) lNext.push_back(c.srcNode);
    }
    if (mTraversal == kDepthFirst) {
        // Nodes are marked when queued, not when visited, so a node enters mPending once even if
        // several connections or a cycle lead to it. The reversed order makes the last one pushed
        // the first one taken.
        for (auto lIt = lNext.rbegin(); lIt != lNext.rend(); ++lIt)
            if (mSeen.insert(*lIt).second) mPending.push_back(*lIt);
    } else {
        for (uint32_t n : lNext)
            if (mSeen.insert(n).second) mPending.push_back(n);
    }
}

// A 0 in mCurrent means that there is no current node, so nothing is expanded for it. The
// neighbours of the current node are queued here, on leaving it, so that prune() can still hold
// them back.
void MItDependencyGraph::Step() {
    Host& lHost = H();
    if (mCurrent && !mPruned) Expand(mCurrent);
    mPruned = false;
    while (!mPending.empty()) {
        uint32_t lNext;
        if (mTraversal == kDepthFirst) {
            lNext = mPending.back();
            mPending.pop_back();
        } else {
            lNext = mPending.front();
            mPending.pop_front();
        }
        Node* lNode = lHost.GetNode(lNext);
        // A node deleted while it waited in the queue is skipped.
        if (!lNode) continue;
        mCurrent = lNext;
        if (lNode->kind->IsA(mFilter)) return;
        // The filter hides a node without cutting the walk: in A to B to C, a filter that accepts
        // only C still reaches it through the other two.
        Expand(lNext);
    }
    mCurrent = 0;
    mDone = true;
}

// Unlike MItDag::next, the step that runs off the end already returns kFailure, so that status can
// mean a normal finish.
MStatus MItDependencyGraph::next() {
    VESK_CALL("MItDependencyGraph::next", nullptr);
    if (lCall.Failed()) return lCall.Status();
    if (mDone) return lCall.Done(MStatus::kFailure, "past the end");
    Step();
    if (mDone) return lCall.Done(MStatus::kFailure, "past the end");
    return lCall.Done(MStatus::kSuccess);
}

bool MItDependencyGraph::isDone(MStatus* pStatus) const {
    if (pStatus) *pStatus = MStatus::kSuccess;
    return mDone;
}

MObject MItDependencyGraph::currentItem(MStatus* pStatus) const {
    VESK_CALL("MItDependencyGraph::currentItem", pStatus);
    if (lCall.Failed()) return MObject();
    if (mDone) {
        lCall.Done(MStatus::kFailure, "past the end");
        return MObject();
    }
    lCall.Done(MStatus::kSuccess);
    return Access::FromNode(mCurrent);
}

// The root stays available after the walk is done, since Step clears only mCurrent.
MObject MItDependencyGraph::rootNode(MStatus* pStatus) const {
    if (pStatus) *pStatus = mRoot ? MStatus::kSuccess : MStatus::kFailure;
    return Access::FromNode(mRoot);
}

// Takes effect in the next Step, which leaves out the current node's neighbours and clears the
// flag. A neighbour can still come by way of another node, because it has not been marked as seen.
MStatus MItDependencyGraph::prune() {
    if (mDone) return MStatus::kFailure;
    mPruned = true;
    return MStatus::kSuccess;
}
