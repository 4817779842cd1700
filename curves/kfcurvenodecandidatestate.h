// Snapshot of the candidate state of a curve-node tree: the node's candidate
// bookkeeping, its own curve's candidate and default value, one sub-state
// per child and the state of the next layer node.
#pragma once

#include <cstdint>
#include <vector>

#include "kernel/time/ktime.h"

class KFCurveNodeCandidateState {
public:
    KFCurveNodeCandidateState();
    // Deletes the sub-states and the layer state.
    ~KFCurveNodeCandidateState();
    KFCurveNodeCandidateState(KFCurveNodeCandidateState const&) = delete;
    KFCurveNodeCandidateState& operator=(KFCurveNodeCandidateState const&) = delete;

    // Drops the sub-states and the layer state.
    void Clear();
    // Writes the state through the discarding trace function, each line
    // preceded by pIndent blanks; nested states one blank deeper.
    void Dump(int pIndent = 0) const;

    int32_t mSpecificCandidateMethod;
    int32_t mTotalCandidateMethod;
    // At least four values, one per value of the node when it has more.
    std::vector<double> mCandidateTotalValue;
    KTime mCandidateTotalTime;
    double mCandidateSpecificValue;
    double mFCurveValue;
    KTime mCandidateSpecificTime;
    // One per child, owned; null for a child without a state.
    std::vector<KFCurveNodeCandidateState*> mSubStates;
    // State of the next layer node, owned; null when absent.
    KFCurveNodeCandidateState* mLayerState;
};
