// Walks the DAG below the world, one path per instance. The world itself is
// never yielded; shapes are. Depth-first visits children in child order
// before the next sibling; breadth-first visits level by level.
#pragma once

#include <deque>
#include <vector>

#include "vesk/mdagpath.h"
#include "vesk/mfn.h"
#include "vesk/mobject.h"

class MItDag {
public:
    enum TraversalType : int { kInvalidType = 0, kDepthFirst = 1, kBreadthFirst = 2 };

    // A filter keeps the paths whose node is-a the given type (kInvalid:
    // all). An unknown traversal code fails with kInvalidParameter.
    MItDag(TraversalType pType = kDepthFirst, MFn::Type pFilter = MFn::kInvalid, MStatus* pStatus = nullptr);
    ~MItDag();
    MItDag(const MItDag&) = delete;
    MItDag& operator=(const MItDag&) = delete;

    // Restarts below the given node or path (the root itself is yielded
    // first unless it is the world).
    MStatus reset(const MObject& pRoot, TraversalType pType = kDepthFirst, MFn::Type pFilter = MFn::kInvalid);
    MStatus reset(const MDagPath& pRoot, TraversalType pType = kDepthFirst, MFn::Type pFilter = MFn::kInvalid);
    MStatus reset();
    MStatus next();
    bool isDone(MStatus* pStatus = nullptr) const;
    MStatus getPath(MDagPath& pPath) const;
    MObject currentItem(MStatus* pStatus = nullptr) const;
    MObject item(MStatus* pStatus = nullptr) const { return currentItem(pStatus); }
    MString fullPathName(MStatus* pStatus = nullptr) const;
    MString partialPathName(MStatus* pStatus = nullptr) const;
    unsigned depth(MStatus* pStatus = nullptr) const;
    // Skips the children of the current path.
    MStatus prune();
    TraversalType getType(MStatus* pStatus = nullptr) const { if (pStatus) *pStatus = MStatus::kSuccess; return mType; }

private:
    void Start(const MDagPath& pRoot, bool pYieldRoot);
    void Advance();
    bool Accepts(const MDagPath& pPath) const;
    void Expand(vesk::detail::PathLink* pAt);

    TraversalType mType = kDepthFirst;
    MFn::Type mFilter = MFn::kInvalid;
    MDagPath mRoot;
    MDagPath mCurrent;
    bool mDone = true;
    bool mPruned = false;
    std::deque<MDagPath> mPending;  // stack (depth-first, back = next) or queue (breadth-first)
};
