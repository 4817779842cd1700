// Plotting in layers: sampling a layered, possibly time-warped curve node at
// a regular period into plain curves, one per channel, and handing them to
// the target layer, to a result node or to no one. In evaluate mode the
// samples compose the node's layers; in solve mode (a total node given) they
// are what the target layer must hold so that the layers give the total.
// Smart mode also keys the source layers' key times, and reduces the result
// to those keys with broken tangents and extra keys where needed.
#pragma once

#include "curves/kfcurve.h"
#include "kernel/containers/karraytemplate.h"
#include "kernel/time/ktime.h"

class KFCurveNode;

// Flags of KFCurve_PlotInLayers; 4 takes precedence over 2, 8 over 0x10.
enum {
    KFCURVE_PLOT_REMOVE = 2,   // remove the listed layers (the base layer is emptied)
    KFCURVE_PLOT_ZERO = 4,     // set layers to their identity over [start, stop]
    KFCURVE_PLOT_MERGE = 8,    // merge the result into the target over [start, stop]
    KFCURVE_PLOT_REPLACE = 0x10  // the result curves replace the target's curves
};

struct KSmartPlotOptions {
    KSmartPlotOptions();

    bool mSmartPlot;
    bool mBreakTangents;
    double mSlopeThreshold;  // value units per second
    KTime mSmartOffset;      // around smart times; also the slope estimate step
    bool mIncreaseFidelity;
    double mFidelityTolerance;
    bool mFidelityBreakTangents;
    int32_t mFidelitySubdivisions;
    bool mKeepDenseCurves;
};

struct KMergeLayerOptions {
    KMergeLayerOptions();

    KTime mStart;
    KTime mStop;
    KTime mPlotPeriod;
    KSmartPlotOptions mSmartOptions;
};

// One per layer and channel during a smart plot: the curve and the index of
// its next key still ahead of the plot.
struct KFCurveSmartMergeInfos {
    KFCurveSmartMergeInfos();
    ~KFCurveSmartMergeInfos();

    KFCurve* mCurve;
    int32_t mNextKeyIndex;
};

// pLayerIDs: ascending ids, or null for every layer. pTotalNode selects
// solve mode. pOptions may be null (no smart plotting). Nothing is done for a
// period of 0 or less, a stop before the start, or more samples than a curve
// can hold. A result node given with bit 8 or 0x10 receives copies of the
// result curves, the target layer the curves themselves. After a bit-0x10
// bake in evaluate mode the other baked layers are set to their identity
// (no keys, the zero values as defaults) and a baked time warp is detached,
// so that the node evaluates to the baked values.
void KFCurve_PlotInLayers(KFCurveNode* pNode, KArrayTemplate<int>* pLayerIDs, int pTargetLayerID,
                          unsigned int pFlags, KTime pStart, KTime pStop, KTime pPeriod,
                          KFCurveNode* pResultNode = nullptr, KFCurveNode* pTotalNode = nullptr,
                          bool pUseTimeWarp = true, KSmartPlotOptions* pOptions = nullptr);

// pInfos[layer][channel], four channels per layer. Returns the next key time
// after pTime over all records (each record passes at most one key per
// call); pChannels (may be null) becomes the channels with a key then.
KTime GetNextSmartPlotTime(KTime* pTime, KFCurveSmartMergeInfos** pInfos, int pLayerCount,
                           KArrayTemplate<int>* pChannels);

// Breaks the tangents of the smart keys whose slopes differ from the dense
// curve's by more than the threshold.
void KFCURVE_BreakTangents(KFCurveNode* pSmart, KFCurveNode* pDense, KTime pOffset, double pThreshold);

// Inserts keys into the smart curves where they stray from the dense ones by
// more than the tolerance.
void KFCURVE_IncreaseFidelity(KFCurveNode* pSmart, KFCurveNode* pDense, double pTolerance, int pSubdivisions,
                              bool pBreakTangents, KTime pOffset, double pThreshold);
void KFCURVE_IncreaseFidelityRecursive(KTime pA, KTime pB, KFCurve* pSmart, KFCurve* pDense, double pTolerance,
                                       int pSubdivisions, bool pBreakTangents, KTime pOffset, double pThreshold);
