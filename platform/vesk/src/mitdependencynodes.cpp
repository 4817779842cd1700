// Iteration over every node of the scene.
#include "host.h"
#include "vesk/mitdependencynodes.h"

using namespace vesk::detail;

// Walks the scene's nodes in ascending id order, stopping at those whose kind matches the filter.
// The constructor and reset() both end on the first match, so item() can be read before any call
// to next(). mNext is the next id to test and mCurrent the id last found, where zero means the
// walk is over.
MItDependencyNodes::MItDependencyNodes(MFn::Type pFilter, MStatus* pStatus) {
    VESK_CALL("MItDependencyNodes::MItDependencyNodes", pStatus);
    if (lCall.Failed()) {
        mNext = 0xFFFFFFFFu;
        return;
    }
    reset(pFilter);
    lCall.Done(MStatus::kSuccess);
}

MStatus MItDependencyNodes::reset(MFn::Type pFilter) {
    mFilter = pFilter;
    mNext = H().scene.base;
    mCurrent = 0;
    Seek();
    return MStatus::kSuccess;
}

void MItDependencyNodes::Seek() {
    Host& lHost = H();
    mCurrent = 0;
    // Recomputed on each call, so the scan bound follows the node list as it grows during a walk.
    uint32_t lEnd = lHost.scene.base + static_cast<uint32_t>(lHost.scene.nodes.size());
    if (mNext < lHost.scene.base) mNext = lEnd;  // a scene made since: nothing left
    while (mNext < lEnd) {
        // The id advances before the tests, so the next Seek resumes just after the node found
        // here.
        Node* lNode = lHost.GetNode(mNext++);
        if (lNode && !lNode->kind->world && lNode->kind->IsA(mFilter)) {
            mCurrent = lNode->id;
            return;
        }
    }
}

MStatus MItDependencyNodes::next() {
    VESK_CALL("MItDependencyNodes::next", nullptr);
    if (lCall.Failed()) return lCall.Status();
    if (!mCurrent) return lCall.Done(MStatus::kFailure, "past the end");
    Seek();
    return lCall.Done(MStatus::kSuccess);
}

bool MItDependencyNodes::isDone(MStatus* pStatus) const {
    if (pStatus) *pStatus = MStatus::kSuccess;
    return mCurrent == 0;
}

MObject MItDependencyNodes::item(MStatus* pStatus) const {
    VESK_CALL("MItDependencyNodes::item", pStatus);
    if (lCall.Failed()) return MObject();
    if (!mCurrent) {
        lCall.Done(MStatus::kFailure, "past the end");
        return MObject();
    }
    lCall.Done(MStatus::kSuccess);
    return Access::FromNode(mCurrent);
}
