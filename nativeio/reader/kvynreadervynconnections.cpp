// The version-6 "Connections" section: each "Connect" links two objects
// the "Objects" section registered by name, or an object to a property of
// another. Anything that cannot be resolved is skipped and counted as a
// repair. Also the reading of a block's channels into a curve-node tree and
// of a take's time warps, and their merge within the import's budget.
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "curves/kfcurve.h"
#include "curves/kfcurvefilterconstantkeyreducer.h"
#include "curves/kfcurveglobal.h"
#include "curves/kfcurvenode.h"
#include "curves/kfcurveplot.h"
#include "curves/kfcurverotationfilter.h"
#include "kernel/containers/kset.h"
#include "kernel/strings/kstring.h"
#include "kernel/vyn/kvynreadblock.h"
#include "nativeio/ivynobject.h"
#include "nativeio/kvynreaderfront.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "object/kobject.h"
#include "object/kplug.h"
#include "object/kproperty.h"

namespace vynsdk_400 {

namespace {

char const kConnections[] = "Connections";
char const kConnect[] = "Connect";
char const kTimeWarps[] = "TimeWarps";
char const kTimeWarp[] = "TW";
// A warp's interval over the plot period gives at most this many samples;
// a longer one is not resampled (a hostile interval would not end).
int64_t const kMaxWarpSamples = int64_t(1) << 22;

// The number of samples from pStart, every pPeriod, before pStop; -1 when
// there would be none or too many.
int64_t SampleCount(KTime pStart, KTime pStop, KTime pPeriod) {
    int64_t const lPeriod = pPeriod.Get();
    if (lPeriod <= 0 || pStart >= pStop) return -1;
    // In unsigned arithmetic: the difference of two times can pass INT64_MAX.
    uint64_t const lSpan = static_cast<uint64_t>(pStop.Get()) - static_cast<uint64_t>(pStart.Get());
    uint64_t const lCount = (lSpan + static_cast<uint64_t>(lPeriod) - 1) / static_cast<uint64_t>(lPeriod);
    return lCount > static_cast<uint64_t>(kMaxWarpSamples) ? -1 : static_cast<int64_t>(lCount);
}
unsigned long const kPlugInterfaceId = 0xDE1947F3ul;

// What a curve-node tree holds: its curves and their keys, layers included
// (time warps are counted where they are read). No recursion: trees can be
// deep; a node met twice is counted once.
struct TreeSize {
    int64_t mCurves = 0;
    int64_t mKeys = 0;
};
TreeSize MeasureTree(KFCurveNode* pNode) {
    TreeSize lSize;
    if (!pNode) return lSize;
    std::vector<KFCurveNode*> lPending{pNode};
    std::unordered_set<KFCurveNode*> lSeen{pNode};
    auto lPush = [&](KFCurveNode* pNext) {
        if (pNext && lSeen.insert(pNext).second) lPending.push_back(pNext);
    };
    while (!lPending.empty()) {
        KFCurveNode* lNode = lPending.back();
        lPending.pop_back();
        if (KFCurve* lCurve = lNode->FCurveGet()) {
            ++lSize.mCurves;
            lSize.mKeys += lCurve->KeyGetCount();
        }
        for (int i = 0; i < lNode->GetCount(); ++i) lPush(lNode->Get(i));
        lPush(lNode->LayerGet());
    }
    return lSize;
}

// Samples times curves evaluated per sample, saturated.
int64_t MergeCost(int64_t pSamples, int64_t pCurves) {
    if (pSamples <= 0) return 0;
    if (pCurves < 1) pCurves = 1;
    return pSamples > INT64_MAX / pCurves ? INT64_MAX : pSamples * pCurves;
}

// The two merge forms with the warp's curve count known (-1: measure it).
bool MergeWithLayer(KFCurveNode* pNode, KFCurveNode* pTimeWarp, int64_t pWarpCurves, KVynReadRepairs& pRepairs) {
    KTime lStart(KTime::kInfinite);
    KTime lStop(KTime::kMinusInfinite);
    (pTimeWarp ? pTimeWarp : pNode)->GetAnimationInterval(lStart, lStop);
    KTime const lPeriod = KFCURVE_GetPlotPeriod();
    // An interval without a sample plots nothing, as before any budget.
    if (lPeriod.Get() <= 0 || lStart >= lStop) return true;
    int64_t const lSamples = SampleCount(lStart, lStop, lPeriod);
    bool lFits = lSamples > 0;
    if (lFits) {
        // The plot evaluates every curve of the node's layers per sample,
        // and the warp when there is one.
        int64_t lCurves = MeasureTree(pNode).mCurves;
        if (pTimeWarp) lCurves += pWarpCurves >= 0 ? pWarpCurves : MeasureTree(pTimeWarp).mCurves;
        lFits = pRepairs.Spend(MergeCost(lSamples + 1, lCurves));
    }
    if (!lFits) {
        pRepairs.Add(KVynReadRepairs::kStoppedMerges);
        return false;
    }
    KFCurve_PlotInLayers(pNode, nullptr, 0, 16, lStart, lStop, lPeriod, nullptr, nullptr, true, nullptr);
    return true;
}

bool MergeWithoutLayer(KFCurveNode* pNode, KFCurveNode* pTimeWarp, int64_t pWarpCurves, KVynReadRepairs& pRepairs) {
    KFCurve* lCurve = pNode->FCurveGet();
    KFCurve* lWarpCurve = pTimeWarp ? pTimeWarp->FCurveGet() : nullptr;
    if (lCurve && lWarpCurve && lCurve->KeyGetCount() > 1 && lWarpCurve->KeyGetCount() > 1) {
        KTime lStart(KTime::kInfinite);
        KTime lStop(KTime::kMinusInfinite);
        pTimeWarp->GetAnimationInterval(lStart, lStop);
        KTime const lPeriod = KFCURVE_GetPlotPeriod();
        if (lPeriod.Get() > 0 && lStart < lStop) {
            int64_t const lSamples = SampleCount(lStart, lStop, lPeriod);
            int64_t const lWarpCurves = pWarpCurves >= 0 ? pWarpCurves : MeasureTree(pTimeWarp).mCurves;
            if (lSamples <= 0 || !pRepairs.Spend(MergeCost(lSamples, 1 + lWarpCurves))) {
                // Left as read: the warp still applies when it is evaluated.
                pRepairs.Add(KVynReadRepairs::kStoppedMerges);
                return false;
            }
            KFCurve* lNew = KFCurveCreate();
            lNew->SetColor(lCurve->GetColor());
            lNew->SetSelected(true);
            lNew->InitBuffers(static_cast<int>(lSamples));
            int lLast = 0;
            for (int64_t i = 0; i < lSamples; ++i) {
                KTime const lTime(lStart.Get() + i * lPeriod.Get());
                double lWarped = 0.0;
                pTimeWarp->CandidateEvaluate(&lWarped, lTime);
                KTime lLocal;
                lLocal.SetSecondDouble(lWarped);
                float const lValue = lCurve->Evaluate(lLocal, &lLast);
                KFCurveKey lKey;
                lKey.Set(lTime, lValue, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, 0.0f, 0.0f,
                         KFCURVE_WEIGHTED_NONE, 0.33333334f, 0.33333334f, 0.0f, 0.0f);
                lNew->KeyAdd(lTime, lKey);
            }
            lCurve->CopyFrom(*lNew, true);
            lNew->Destroy();
        }
    }
    pNode->TimeWarpSet(nullptr);
    return true;
}

// The registered object of that name as an object; null when the name is
// unknown or names no object.
KObject* FetchObject(IVynObject& pLayer, char const* pName) {
    IKObject* lObject = pLayer.ObjectFetch(pName);
    if (!lObject) return nullptr;
    KPlug* lPlug = static_cast<KPlug*>(lObject->IQuery(kPlugInterfaceId, 0));
    if (!lPlug || !lPlug->Is(KObject::ClassId)) return nullptr;
    return static_cast<KObject*>(lPlug);
}

}  // namespace

bool KVynReaderVyn::IsAlreadyConnected(KPlug& pSource, KPlug& pDestination) {
    // Searched from the side with fewer connections: a scene root with many
    // children, or a material on many nodes, is never scanned per connect.
    if (pDestination.GetSrcCount() <= pSource.GetDstCount()) return pDestination.IsConnectedSrc(&pSource);
    return pSource.IsConnectedDst(&pDestination);
}

bool KVynReaderVyn::ReadConnectionSection() {
    if (!mObject) return true;
    if (!mObject->FieldReadBegin(kConnections)) return true;
    {
        KVynReadBlock lBlock(*mObject);
        if (lBlock.IsOpen()) {
            while (mObject->FieldReadBegin(kConnect)) {
                ReadConnect();
                mObject->FieldReadEnd();
            }
        }
    }
    mObject->FieldReadEnd();
    return true;
}

void KVynReaderVyn::ReadConnect() {
    KString const lKind(mObject->FieldReadC());
    bool const lToProperty = lKind == "OP";
    if (!lToProperty && lKind != "OO") return;
    KString const lSourceName(mObject->FieldReadC());
    KString const lDestinationName(mObject->FieldReadC());
    KString const lPropertyName(lToProperty ? mObject->FieldReadC() : "");

    KObject* lSource = FetchObject(*mObject, lSourceName.ToChars());
    KObject* lOwner = FetchObject(*mObject, lDestinationName.ToChars());
    KPlug* lDestination = lOwner;
    if (lOwner && lToProperty)
        lDestination = lPropertyName.IsEmpty() ? nullptr : lOwner->FindPropertyByName(lPropertyName.ToChars());
    if (!lSource || !lDestination) {
        NoteRepair(KVynReadRepairs::kRefusedConnections);
        return;
    }
    if (IsAlreadyConnected(*lSource, *lDestination)) return;
    // A node made its own ancestor, or the root put under a node, is refused
    // by the node's own connection check; the connection is then absent.
    if (!lDestination->ConnectSrc(lSource, kConnectionNormal)) NoteRepair(KVynReadRepairs::kRefusedConnections);
}

KVynReadRepairs& KVynReaderVyn::GetReadRepairs() { return mFront->GetReadRepairs(); }

// ---- Channels and time warps

bool KVynReaderVyn::ReadAnimation(KVyn& pFile, KFCurveNode* pTree) {
    if (!pTree) return true;
    // Each call takes the next "Channel" instance, so this ends with them.
    while (KFCurveNodeCreate(&pFile, pTree, false, true, false)) {
    }
    return true;
}

bool KVynReaderVyn::ReadTimeWarps(KVyn& pFile, KSet& pSet) {
    if (!pFile.FieldReadBegin(kTimeWarps)) return true;
    {
        KVynReadBlock lBlock(pFile);
        if (lBlock.IsOpen()) {
            pFile.FieldReadI("Version", 0);
            // Numbers in the set so far, looked up without sorting it per warp.
            std::unordered_set<uintptr_t> lNumbers;
            for (int i = 0; i < pSet.GetCount(); ++i) {
                uintptr_t lKey = 0;
                pSet.GetFromIndex(i, &lKey);
                lNumbers.insert(lKey);
            }
            while (pFile.FieldReadBegin(kTimeWarp)) {
                int const lNumber = pFile.FieldReadI();
                KFCurveNode* lWarp = nullptr;
                {
                    KVynReadBlock lWarpBlock(pFile);
                    if (lWarpBlock.IsOpen()) lWarp = KFCurveNodeCreate(&pFile, false, false);
                }
                if (lWarp) {
                    GetReadRepairs().AddCarriedKeys(MeasureTree(lWarp).mKeys);
                    uintptr_t const lKey = static_cast<uintptr_t>(static_cast<uint32_t>(lNumber));
                    // A repeated number would leave its first warp unreachable.
                    if (!lNumbers.insert(lKey).second)
                        lWarp->Destroy();
                    else
                        pSet.Add(lKey, reinterpret_cast<uintptr_t>(lWarp));
                }
                pFile.FieldReadEnd();
            }
        }
    }
    pFile.FieldReadEnd();
    return true;
}

// ---- Time-warp merges

void KVynReaderVyn::MergeLayerAndTimeWarp(KFCurveNode* pNode, KFCurveNode* pTimeWarp) {
    if (!pNode) return;
    KVynReadRepairs& lRepairs = GetReadRepairs();
    // The keys this tree carries raise the budget before any of it is spent.
    lRepairs.AddCarriedKeys(MeasureTree(pNode).mKeys);
    // Curves of each warp, measured once however many nodes it retimes.
    std::unordered_map<KFCurveNode*, int64_t> lWarpCurves;
    auto lWarpSize = [&](KFCurveNode* pWarp) -> int64_t {
        if (!pWarp) return 0;
        auto lFound = lWarpCurves.find(pWarp);
        if (lFound != lWarpCurves.end()) return lFound->second;
        int64_t const lCurves = MeasureTree(pWarp).mCurves;
        lWarpCurves.emplace(pWarp, lCurves);
        return lCurves;
    };
    // Depth first with an explicit stack; a merged node gets its filters
    // once its children are done, as a recursive walk would.
    struct Visit {
        KFCurveNode* mNode;
        KFCurveNode* mTimeWarp;
        bool mFinish;
    };
    std::vector<Visit> lStack{{pNode, pTimeWarp, false}};
    // A node's own warp goes on to its children after the node may have
    // let go of it: held here until the walk ends.
    std::vector<KFCurveNode*> lHeld;
    while (!lStack.empty()) {
        Visit const lVisit = lStack.back();
        lStack.pop_back();
        KFCurveNode* lNode = lVisit.mNode;
        if (lVisit.mFinish) {
            KFCURVE_ApplyRotationFilter(lNode, KTime(KTime::kMinusInfinite), KTime(KTime::kInfinite));
            if (KFCURVE_GetUseConstantKeyReducer()) {
                KFCurveFilterConstantKeyReducer lReducer;
                lReducer.Apply(*lNode, true);
            }
            continue;
        }
        KFCurveNode* lWarp = lVisit.mTimeWarp;
        if (KFCurveNode* lOwn = lNode->TimeWarpGet()) {
            lOwn->IncReferenceCount();
            lHeld.push_back(lOwn);
            lWarp = lOwn;
        }
        if (lNode->LayerGet()) {
            if (MergeWithLayer(lNode, lWarp, lWarpSize(lWarp), lRepairs)) lStack.push_back({lNode, nullptr, true});
            continue;
        }
        if (lVisit.mTimeWarp) {
            if (MergeWithoutLayer(lNode, lWarp, lWarpSize(lWarp), lRepairs)) lStack.push_back({lNode, nullptr, true});
        }
        for (int i = lNode->GetCount() - 1; i >= 0; --i)
            if (KFCurveNode* lChild = lNode->Get(i)) lStack.push_back({lChild, lWarp, false});
    }
    for (KFCurveNode* lWarp : lHeld) {
        lWarp->DecReferenceCount();
        KFCurveNodeReleaseTimeWarp(lWarp);
    }
}

bool KVynReaderVyn::MergeTimeWarpWithLayer(KFCurveNode* pNode, KFCurveNode* pTimeWarp) {
    if (!pNode) return true;
    return MergeWithLayer(pNode, pTimeWarp, -1, GetReadRepairs());
}

bool KVynReaderVyn::MergeTimeWarpWithoutLayer(KFCurveNode* pNode, KFCurveNode* pTimeWarp) {
    if (!pNode) return true;
    return MergeWithoutLayer(pNode, pTimeWarp, -1, GetReadRepairs());
}

}  // namespace vynsdk_400
