// Walks the dependency graph along connections from a root node:
// downstream follows connections out of the node, upstream into it. The
// root is the first node visited; every node is visited once.
#pragma once

#include <deque>
#include <unordered_set>

#include "vesk/mfn.h"
#include "vesk/mobject.h"
#include "vesk/mplug.h"

class MItDependencyGraph {
public:
    enum Direction { kDownstream = 0, kUpstream = 1 };
    enum Traversal { kDepthFirst = 1, kBreadthFirst = 2 };
    enum Level { kNodeLevel = 1, kPlugLevel = 2 };

    MItDependencyGraph(MObject& pRoot, MFn::Type pFilter = MFn::kInvalid, Direction pDirection = kDownstream,
                       Traversal pTraversal = kDepthFirst, Level pLevel = kNodeLevel, MStatus* pStatus = nullptr);
    MItDependencyGraph(MPlug& pRoot, MFn::Type pFilter = MFn::kInvalid, Direction pDirection = kDownstream,
                       Traversal pTraversal = kDepthFirst, Level pLevel = kNodeLevel, MStatus* pStatus = nullptr);
    // Past the last node, next() fails with kFailure.
    MStatus next();
    bool isDone(MStatus* pStatus = nullptr) const;
    MObject currentItem(MStatus* pStatus = nullptr) const;
    MObject thisNode(MStatus* pStatus = nullptr) const { return currentItem(pStatus); }
    MObject rootNode(MStatus* pStatus = nullptr) const;
    MStatus prune();

private:
    void Init(uint32_t pRoot, MFn::Type pFilter, Direction pDirection, Traversal pTraversal, Level pLevel, MStatus* pStatus);
    void Step();
    void Expand(uint32_t pNode);

    uint32_t mRoot = 0;
    uint32_t mCurrent = 0;
    MFn::Type mFilter = MFn::kInvalid;
    Direction mDirection = kDownstream;
    Traversal mTraversal = kDepthFirst;
    bool mDone = true;
    bool mPruned = false;
    std::deque<uint32_t> mPending;
    std::unordered_set<uint32_t> mSeen;
};
