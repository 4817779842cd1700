// Base of the operations that rewrite the keys of curves in place. A filter
// has a display name, an inclusive time span it may change and an error
// holder over its own table of short texts; its node form works on the
// children first and the node's own curve last.
#pragma once

#include <vector>

#include "curves/kfcurve.h"
#include "curves/kfcurvenode.h"
#include "kernel/base/kerror.h"
#include "kernel/time/ktime.h"

// Display names and short error texts of the filters. Every table starts
// with "No key" and "Left unchanged", except the resampler's.
inline constexpr char const* kFCurveFilterConstantKeyReducerName = "Constant Key Reducer";
inline constexpr char const* kFCurveFilterConstantKeyReducerErrors[] = {"No key", "Left unchanged"};
inline constexpr char const* kFCurveFilterMatrixConverterName = "FCurve Matrix Converter";
inline constexpr char const* kFCurveFilterMatrixConverterErrors[] = {
    "No key", "Left unchanged",
    "Invalid Apply method.  Use KFCurveFilterMatrixConverter::Apply(KFCurveNode&, bool)",
    "Missing at least a transform KFCurve.  pCurveNode must possess T(x, y, z), R(x, y, z), S(x, y, z) KFCurves"};
inline constexpr char const* kFCurveFilterResampleName = "FCurve Resample";
inline constexpr char const* kFCurveFilterResampleErrors[] = {"Bad Period", "Bad Interval"};
inline constexpr char const* kFCurveFilterUnrollName = "Unroll Filter";
inline constexpr char const* kFCurveFilterUnrollErrors[] = {"No key", "Left unchanged", "Need rotation curvenode",
                                                            "Unexepected"};
inline constexpr char const* kFCurveFilterGimbleKillerName = "Gimble Killer";
inline constexpr char const* kFCurveFilterGimbleKillerErrors[] = {"No key", "Left unchanged", "Not 3 curve",
                                                                  "Not rotation node"};
inline constexpr char const* kFCurveFilterKeyReducerName = "Bezier Fit/Key Reducer";
inline constexpr char const* kFCurveFilterKeyReducerErrors[] = {"No key", "Left unchanged"};
inline constexpr char const* kFCurveFilterKeySyncName = "FCurve Key Synchronizer";
inline constexpr char const* kFCurveFilterKeySyncErrors[] = {"No key", "Left unchanged", "Multiple key count",
                                                             "Unsynched keys", "Too many curves"};
inline constexpr char const* kFCurveFilterTimeShiftAndScaleName = "TimeShiftAndScaleFilter";
inline constexpr char const* kFCurveFilterTimeShiftAndScaleErrors[] = {"No key", "Left unchanged"};

template <int N>
constexpr int KFCurveFilterTableSize(char const* const (&)[N]) {
    return N;
}

class KFCurveFilter {
public:
    // The name and table are static texts; neither is copied nor owned.
    KFCurveFilter(char const* pName, char const* const* pErrorTable, int pErrorCount);
    virtual ~KFCurveFilter();

    KFCurveFilter(KFCurveFilter const&) = delete;
    KFCurveFilter& operator=(KFCurveFilter const&) = delete;

    // The virtual slots keep this order; subclasses add theirs after them.
    virtual bool NeedApply(KFCurveNode& pCurveNode, bool pRecursive = true);
    virtual bool NeedApply(KFCurve** pCurve, int pCount);
    virtual bool NeedApply(KFCurve& pCurve);
    // The node and array forms have bodies that subclasses call explicitly:
    // every element is visited even after a failure, and the answer is true.
    // The node forms walk the subtree themselves (children first, the node's
    // own curve last) and reach each curve through the element form, so deep
    // chains do not use the stack; a filter that must act at every level of
    // the tree overrides the node form and walks with WalkNode.
    virtual bool Apply(KFCurveNode& pCurveNode, bool pRecursive = true) = 0;
    virtual bool Apply(KFCurve** pCurve, int pCount) = 0;
    virtual bool Apply(KFCurve& pCurve) = 0;
    // The whole time line.
    virtual void Reset();
    virtual void UpdateProgressInformation(KTime pStart, KTime pStop);

    char const* GetName() const { return mName; }

    // The span is inclusive at both ends; nothing checks its order.
    KTime& GetStartTime() { return mStart; }
    void SetStartTime(KTime const& pTime) { mStart = pTime; }
    KTime& GetStopTime() { return mStop; }
    void SetStopTime(KTime const& pTime) { mStop = pTime; }

    // First key a filter looks at: the key before the span's first key, so
    // the key bounding the span on the left is seen. -1 without keys.
    int GetStartKey(KFCurve& pCurve) const;
    // One past the last key in the span; may equal the key count. -1
    // without keys.
    int GetStopKey(KFCurve& pCurve) const;

    KError& GetError() { return mError; }
    int GetLastErrorID() const { return mError.GetLastErrorID(); }
    char const* GetLastErrorString() const { return mError.GetLastErrorString(); }

protected:
    // Depth first in child order, without recursion: pEnter(node) when a node
    // is reached, pLeave(node) once its children are done. Only the node
    // itself when not recursive. Missing children are skipped.
    template <class Enter, class Leave>
    static void WalkNode(KFCurveNode& pNode, bool pRecursive, Enter&& pEnter, Leave&& pLeave);

    char const* mName;
    KTime mStart;
    KTime mStop;
    KError mError;
};

template <class Enter, class Leave>
void KFCurveFilter::WalkNode(KFCurveNode& pNode, bool pRecursive, Enter&& pEnter, Leave&& pLeave) {
    struct Frame {
        KFCurveNode* mNode;
        int mNext;
    };
    std::vector<Frame> lStack;
    pEnter(pNode);
    lStack.push_back({&pNode, 0});
    while (!lStack.empty()) {
        Frame& lTop = lStack.back();
        if (pRecursive && lTop.mNext < lTop.mNode->GetCount()) {
            KFCurveNode* lChild = lTop.mNode->Get(lTop.mNext++);
            if (lChild) {
                pEnter(*lChild);
                lStack.push_back({lChild, 0});
            }
            continue;
        }
        KFCurveNode* lDone = lTop.mNode;
        lStack.pop_back();
        pLeave(*lDone);
    }
}
