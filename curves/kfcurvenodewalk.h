// Depth-first walks over curve-node trees with an explicit stack, so that a
// chain of any depth is walked without exhausting the call stack.
#pragma once

#include <vector>

#include "curves/kfcurvenode.h"

// Visits pRoot, then each child's subtree in child order (evaluation order).
// With pLayers, a node's layer chain is walked right after the node itself,
// before its children. pVisit(node, channels, isRoot) returns whether the
// node's children (and layers) are to be walked; child i receives the channel
// list from entry i on, and a null list stays null at every depth.
template <class Visit>
void KFCurveNodeWalk(KFCurveNode* pRoot, bool* pChannels, bool pLayers, Visit pVisit) {
    struct Frame {
        KFCurveNode* mNode;
        bool* mChannels;
        int mNext;  // -1: the layer successor, then the children
    };
    if (!pRoot || !pVisit(pRoot, pChannels, true)) return;
    std::vector<Frame> lStack;
    lStack.push_back(Frame{pRoot, pChannels, pLayers ? -1 : 0});
    while (!lStack.empty()) {
        Frame& lTop = lStack.back();
        KFCurveNode* lNext = nullptr;
        bool* lChannels = nullptr;
        if (lTop.mNext < 0) {
            ++lTop.mNext;
            lNext = lTop.mNode->LayerGet();
            lChannels = lTop.mChannels;
        } else if (lTop.mNext < lTop.mNode->GetCount()) {
            int i = lTop.mNext++;
            lNext = lTop.mNode->Get(i);
            lChannels = lTop.mChannels ? lTop.mChannels + i : nullptr;
        } else {
            lStack.pop_back();
            continue;
        }
        // lTop is not used past this point: the push may move the frames.
        if (lNext && pVisit(lNext, lChannels, false)) lStack.push_back(Frame{lNext, lChannels, pLayers ? -1 : 0});
    }
}
