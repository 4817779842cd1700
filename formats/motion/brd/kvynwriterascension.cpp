/*
 * Turns the nodes picked for export into text lines, one per node and frame. Write checks the
 * options, the time span and the frame numbers before it collects the nodes, then has WriteFrames
 * call back for each frame; from there WriteFrame goes through the nodes and WriteNode prints
 * position, quaternion and time through mFile. mTrackers links these steps: Write fills it in node
 * order before the frames and empties it after them, and WriteFrame looks numbers up in it by node
 * position.
 */
#include "formats/motion/brd/kvynwriterascension.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "curves/kfcurve.h"
#include "formats/motion/brd/kvynfileascension.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "formats/motion/common/kvynmotionnodes.h"
#include "formats/motion/common/kvynmotiontake.h"
#include "kernel/math/kvynxmatrix.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvyntakenode.h"

namespace vynsdk_400 {

KVynWriterAscension::KVynWriterAscension(KVynSdkManager& pManager) : KVynMotionTextWriter(pManager) {}

KStreamOptions* KVynWriterAscension::GetWriteOptions() {
    KStreamOptionsMotion* lOptions = KStreamOptionsMotionCreate();
    lOptions->SetOption(KStreamOptionsMotion::eExportGapsAsValidData, KStreamOptionsMotion::eOn);
    lOptions->SetOption(KStreamOptionsMotion::eExportFromGlobalPosition, KStreamOptionsMotion::eOff);
    return lOptions;
}

void KVynWriterAscension::FillNodeArray(KArrayTemplate<KVynNode*>& pNodes, KVynNode* pNode) {
    MotionNodes_FillSelected(pNodes, pNode);
}

void KVynWriterAscension::WriteNode(KVynNode* pNode, KTime pTime, int pFrame, int pTracker, bool pSkipOccluded) {
    // With pSkipOccluded, an occlusion value of 0.5 or more drops the line and leaves a gap for
    // the tracker at this frame; 0.49 still prints. A node without a current take or an occlusion
    // curve is printed.
    if (pSkipOccluded) {
        KVynTakeNode* lTake = pNode->GetCurrentTakeNode();
        KFCurve* lOcclusion = lTake ? lTake->GetOcclusion() : nullptr;
        if (lOcclusion && lOcclusion->Evaluate(pTime) >= 0.5f) return;
    }
    // Neither state call takes pTime, which only samples the occlusion curve and fills the time
    // column, so the node must already stand at that time.
    pNode->ComputeGlobalState(1, false);
    KVynXMatrix const& lGlobal = pNode->GetGlobalState();
    mFile->PrintLine(pFrame, pTracker, lGlobal.GetT(), lGlobal.GetQ(), pTime);
}

void KVynWriterAscension::WriteFrame(KArrayTemplate<KVynNode*>& pNodes, KTime pTime, int pFrame, bool pSkipOccluded) {
    for (int i = 0; i < pNodes.GetCount(); ++i)
        WriteNode(pNodes[i], pTime, pFrame, static_cast<size_t>(i) < mTrackers.size() ? mTrackers[static_cast<size_t>(i)] : i,
                  pSkipOccluded);
}

int64_t KVynWriterAscension::GetFirstFrameNumber(KTime pStart, double pFrameRate) {
    // Half up also holds below zero, because floor runs after the 0.5 is added: 2.5 gives 3 and
    // -2.5 gives -2. A start of 2 seconds at 30 frames a second gives 60.
    double const lFrame = std::floor(pStart.GetSecondDouble() * pFrameRate + 0.5);
    if (!std::isfinite(lFrame) || lFrame >= 9.2e18 || lFrame <= -9.2e18) return INT64_MAX;
    return static_cast<int64_t>(lFrame);
}

bool KVynWriterAscension::Write(KVynScene& pScene, KStreamOptions* pStreamOptions) {
    KStreamOptionsMotion* const lMotionOptions = GetMotionOptions(pStreamOptions);
    if (!lMotionOptions) return false;
    KStreamOptionsMotion& lOptions = *lMotionOptions;
    KMotionExportSpanScope lSpan(pScene, lOptions);
    if (!lSpan.IsValid()) {
        mError.SetLastError(eUnidentifiedError, lSpan.GetMissing());
        return false;
    }
    int const lFrameCount = lOptions.GetFrameCount();
    KTime const lStart = lOptions.GetStart();
    bool const lSkipOccluded =
        lOptions.GetOption(KStreamOptionsMotion::eExportGapsAsValidData) == KStreamOptionsMotion::eOff;

    // Frame numbers a reader can take back: all within 32 bits.
    int64_t const lFirst = GetFirstFrameNumber(lStart, lOptions.GetFrameRate());
    int64_t const lLast = lFrameCount > 0 ? lFirst + (lFrameCount - 1) : lFirst;
    if (lFirst < INT32_MIN || lLast > INT32_MAX) {
        mError.SetLastErrorID(eUnidentifiedError);
        return false;
    }

    KArrayTemplate<KVynNode*> lNodes;
    KVynNode* const lRoot = GetExportNodes(pScene, lOptions, lNodes);
    if (!lRoot) return false;

    mTrackers = TrackerNumbers(lNodes);
    WriteFrames(lOptions, lRoot, "Writing BRD animation frames", [&](int pFrame, KTime pTime) {
        WriteFrame(lNodes, pTime, static_cast<int>(lFirst + pFrame), lSkipOccluded);
    });
    mTrackers.clear();
    return FlushFile();
}

// Stops at the first name that does not qualify and then drops the numbers gathered so far, so
// names and positions are never mixed in one file. Marker7 and Marker3 give 7 and 3; Marker7 and
// Marker07 both read as 7 and give an empty list.
std::vector<int> KVynWriterAscension::TrackerNumbers(KArrayTemplate<KVynNode*>& pNodes) {
    std::vector<int> lNumbers;
    std::unordered_set<int> lSeen;
    for (int i = 0; i < pNodes.GetCount(); ++i) {
        KString const lName = MotionNodes_ShortName(pNodes[i]);
        char const* lText = lName.ToChars();
        if (std::strncmp(lText, "Marker", 6) != 0 || !lText[6]) break;
        char* lEnd = nullptr;
        long long const lNumber = std::strtoll(lText + 6, &lEnd, 10);
        // The range is tested before the cast to int, so a number too large for 32 bits cannot
        // wrap onto another tracker. Text after the digits, as in Marker7b, leaves lEnd short of
        // the end and is refused.
        if (*lEnd || lText[6] == '-' || lText[6] == '+' || lNumber > INT32_MAX || !lSeen.insert(static_cast<int>(lNumber)).second)
            break;
        lNumbers.push_back(static_cast<int>(lNumber));
    }
    if (static_cast<int>(lNumbers.size()) != pNodes.GetCount()) lNumbers.clear();
    return lNumbers;
}

}  // namespace vynsdk_400
