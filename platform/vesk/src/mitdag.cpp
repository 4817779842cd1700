// DAG iteration over paths.
#include "host.h"
#include "vesk/mitdag.h"

using namespace vesk::detail;

// The walk begins at the world, which is not itself an item: the first current path is the first
// one below it that passes the filter.
MItDag::MItDag(TraversalType pType, MFn::Type pFilter, MStatus* pStatus) {
    VESK_CALL("MItDag::MItDag", pStatus);
    if (lCall.Failed()) return;
    if (pType != kDepthFirst && pType != kBreadthFirst) {
        lCall.Done(MStatus::kInvalidParameter, "unknown traversal type");
        return;
    }
    mType = pType;
    mFilter = pFilter;
    Host& lHost = H();
    PathLink* lWorld = NewLink(lHost.scene.world, nullptr);
    mRoot = Access::FromLink(lWorld);
    // The link made here is let go only after mRoot has been built from it. Expand follows the
    // same order for each child.
    Release(lWorld);
    Start(mRoot, false);
    lCall.Done(MStatus::kSuccess);
}

MItDag::~MItDag() = default;

// The world is refused under every filter, and so is a path whose node no longer exists.
bool MItDag::Accepts(const MDagPath& pPath) const {
    Node* lNode = H().GetNode(Access::Link(pPath)->node);
    return lNode && !lNode->kind->world && lNode->kind->IsA(mFilter);
}

// Children A, B, C go on the stack as C, B, A, so A is taken first. Nodes met before are not
// dropped: a node reached under two parents comes once for each path.
void MItDag::Expand(PathLink* pAt) {
    Node* lNode = H().GetNode(pAt->node);
    if (!lNode) return;
    // Depth-first keeps a stack whose back is the next path: children go in
    // reversed. Breadth-first keeps a queue.
    if (mType == kDepthFirst) {
        for (auto lIt = lNode->children.rbegin(); lIt != lNode->children.rend(); ++lIt) {
            PathLink* l = NewLink(*lIt, pAt);
            mPending.push_back(Access::FromLink(l));
            Release(l);
        }
    } else {
        for (uint32_t lChild : lNode->children) {
            PathLink* l = NewLink(lChild, pAt);
            mPending.push_back(Access::FromLink(l));
            Release(l);
        }
    }
}

// mCurrent must be emptied before Advance, which would otherwise queue the children of the old
// walk's current path. Without pYieldRoot the root's children are queued in its place.
void MItDag::Start(const MDagPath& pRoot, bool pYieldRoot) {
    mPending.clear();
    mDone = false;
    mPruned = false;
    mCurrent = MDagPath();
    if (pYieldRoot)
        mPending.push_back(pRoot);
    else
        Expand(Access::Link(pRoot));
    Advance();
}

// Children are queued only when the walk leaves their parent, which gives prune() its chance in
// between. If A has children A1 and A2, and B follows A, depth-first gives A, A1, A2, B and
// breadth-first gives A, B, A1, A2. On return either mCurrent is an accepted path, or mDone is set
// and mCurrent is empty.
void MItDag::Advance() {
    Host& lHost = H();
    if (Access::Link(mCurrent) && !mPruned) Expand(Access::Link(mCurrent));
    mPruned = false;
    for (;;) {
        if (mPending.empty()) {
            mDone = true;
            mCurrent = MDagPath();
            return;
        }
        MDagPath lNext;
        if (mType == kDepthFirst) {
            lNext = mPending.back();
            mPending.pop_back();
        } else {
            lNext = mPending.front();
            mPending.pop_front();
        }
        // A node may have gone since its path was queued; such a path is passed over and nothing
        // below it is queued.
        if (!lHost.GetNode(Access::Link(lNext)->node)) continue;
        mCurrent = lNext;
        if (Accepts(mCurrent)) return;
        // Filtered out: its children still come.
        Expand(Access::Link(mCurrent));
    }
}

// The object is turned into a single path, and the walk covers what lies under that path.
MStatus MItDag::reset(const MObject& pRoot, TraversalType pType, MFn::Type pFilter) {
    VESK_CALL("MItDag::reset", nullptr);
    if (lCall.Failed()) return lCall.Status();
    MDagPath lPath;
    MStatus lStatus = MDagPath::getAPathTo(pRoot, lPath);
    if (!lStatus) return lCall.Done(lStatus);
    return lCall.Done(reset(lPath, pType, pFilter));
}

// The checks come before any member changes, so a refused reset leaves the running walk as it was.
// A root with a parent link is the first candidate itself; one without, as the constructor makes
// for the world, only supplies its children.
MStatus MItDag::reset(const MDagPath& pRoot, TraversalType pType, MFn::Type pFilter) {
    if (pType != kDepthFirst && pType != kBreadthFirst) return MStatus(MStatus::kInvalidParameter, "unknown traversal type");
    PathLink* l = Access::Link(pRoot);
    if (!l || !H().LinkValid(l)) return MStatus(MStatus::kNotFound, "the root path does not exist");
    mType = pType;
    mFilter = pFilter;
    mRoot = pRoot;
    Start(mRoot, l->parent != nullptr);
    return MStatus::kSuccess;
}

// Repeats the walk with the kept root, type and filter. If the root's node is gone, nothing can be
// taken from the queue and the walk is done at once.
MStatus MItDag::reset() {
    PathLink* l = Access::Link(mRoot);
    if (!l) return MStatus(MStatus::kFailure, "the iterator was not made");
    Start(mRoot, l->parent != nullptr);
    return MStatus::kSuccess;
}

// The step that runs off the end still succeeds; only a further call fails. Loops should therefore
// test isDone().
MStatus MItDag::next() {
    VESK_CALL("MItDag::next", nullptr);
    if (lCall.Failed()) return lCall.Status();
    if (mDone) return lCall.Done(MStatus::kFailure, "past the end");
    Advance();
    return lCall.Done(MStatus::kSuccess);
}

bool MItDag::isDone(MStatus* pStatus) const {
    if (pStatus) *pStatus = MStatus::kSuccess;
    return mDone;
}

MStatus MItDag::getPath(MDagPath& pPath) const {
    VESK_CALL("MItDag::getPath", nullptr);
    if (lCall.Failed()) return lCall.Status();
    if (mDone) return lCall.Done(MStatus::kFailure, "past the end");
    pPath = mCurrent;
    return lCall.Done(MStatus::kSuccess);
}

MObject MItDag::currentItem(MStatus* pStatus) const {
    VESK_CALL("MItDag::currentItem", pStatus);
    if (lCall.Failed()) return MObject();
    if (mDone) {
        lCall.Done(MStatus::kFailure, "past the end");
        return MObject();
    }
    lCall.Done(MStatus::kSuccess);
    return Access::FromNode(Access::Link(mCurrent)->node);
}

// At the end mCurrent is an empty path, so mDone is tested before it is asked for a name. The same
// holds for partialPathName and depth.
MString MItDag::fullPathName(MStatus* pStatus) const {
    if (mDone) {
        if (pStatus) *pStatus = MStatus::kFailure;
        return MString();
    }
    return mCurrent.fullPathName(pStatus);
}

MString MItDag::partialPathName(MStatus* pStatus) const {
    if (mDone) {
        if (pStatus) *pStatus = MStatus::kFailure;
        return MString();
    }
    return mCurrent.partialPathName(pStatus);
}

unsigned MItDag::depth(MStatus* pStatus) const {
    if (pStatus) *pStatus = mDone ? MStatus::kFailure : MStatus::kSuccess;
    return mDone ? 0 : Access::Link(mCurrent)->depth;
}

// Only sets a flag, which the next Advance reads and clears. Pruning at A in a walk of A, A1, A2,
// B makes B the next item; paths already queued stay.
MStatus MItDag::prune() {
    if (mDone) return MStatus::kFailure;
    mPruned = true;
    return MStatus::kSuccess;
}
