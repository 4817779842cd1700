/*
 * Turns a table of numbers into animated marker nodes. GetReadOptions scans the file for defaults,
 * and Read then uses the options to split the columns into nodes, creates the nodes outside the
 * scene, and appends one key per curve for each row. Only when all rows are keyed are the curves
 * finished and the nodes inserted, so a failure before that point can destroy the nodes and leave
 * the scene alone. Both entry points need an open file and move its shared line cursor.
 */
#include "formats/motion/mov/kvynreaderdravelonmov.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "attributes/kvynglobaltimesettings.h"
#include "attributes/kvynmarker.h"
#include "attributes/kvynopticalreference.h"
#include "curves/kfcurve.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "formats/motion/common/kvynmotionkeys.h"
#include "formats/motion/common/kvynmotiontake.h"
#include "formats/motion/mov/kvynfiledravelonmov.h"
#include "kernel/io/kpath.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakeinfo.h"
#include "scene/kvyntakenode.h"

namespace vynsdk_400 {

namespace {

// The nine curves of a node: translation, rotation, scaling, X Y Z each.
struct KNodeCurves {
    // Indexed as 3 * group + axis, so rotation Y is at 3 * 1 + 1 = 4.
    KFCurve* mCurve[9];
};

// Creates the take and makes it current before asking for it, as the curves come from the current
// take node. On false, pCurves may be partly filled and must not be used.
bool TakeCurves(KVynNode* pNode, char const* pTakeName, KNodeCurves& pCurves) {
    pNode->CreateTakeNode(pTakeName);
    pNode->SetCurrentTakeNode(pTakeName);
    KVynTakeNode* lTake = pNode->GetCurrentTakeNode();
    if (!lTake) return false;
    KFCurve* const lCurves[9] = {lTake->GetTranslationX(), lTake->GetTranslationY(), lTake->GetTranslationZ(),
                                 lTake->GetEulerRotationX(), lTake->GetEulerRotationY(), lTake->GetEulerRotationZ(),
                                 lTake->GetScaleX(),         lTake->GetScaleY(),         lTake->GetScaleZ()};
    for (int i = 0; i < 9; ++i) {
        if (!lCurves[i]) return false;
        pCurves.mCurve[i] = lCurves[i];
    }
    return true;
}

// Maps progress onto a part of the bar: 25 of 100 with range 50 and base 50 gives 25 * 50 / 100 +
// 50 = 62, the fraction being cut. The product is taken in 64 bits, and an empty total gives the
// base instead of a division by zero.
float Percent(int64_t pDone, int64_t pTotal, int pRange, int pBase) {
    if (pTotal <= 0) return static_cast<float>(pBase);
    return static_cast<float>(pDone * pRange / pTotal + pBase);
}

}  // namespace

KVynReaderDravelonMov::KVynReaderDravelonMov(KVynSdkManager& pManager)
    : KVynMotionTextReader(pManager), mMaxNodeCount(kMaxNodeCount) {}

// Keeps a running mean in which later intervals weigh more: times 0, 0.1, 0.15 give 10 first, then
// (10 + 20) / 2 = 15. Until a rate exists, intervals are measured from the first time, so repeated
// opening times do no harm.
double KVynReaderDravelonMov::EstimateFrameRate(double const* pTimes, int pCount) {
    double lRate = 0.0;
    for (int j = 1; j < pCount; ++j) {
        if (!(pTimes[j] > pTimes[0])) continue;
        // Repeated or falling times give no interval: they are passed over
        // instead of turning the estimate infinite.
        double const lInterval = lRate > 0.0 ? pTimes[j] - pTimes[j - 1] : pTimes[j] - pTimes[0];
        // Written as a negated comparison so that a NaN interval is passed over too.
        if (!(lInterval > 0.0)) continue;
        double const lInverse = 1.0 / lInterval;
        double const lNext = lRate > 0.0 ? (lRate + lInverse) * 0.5 : lInverse;
        // A tiny interval can make the inverse infinite; the last finite rate is then kept.
        if (std::isfinite(lNext)) lRate = lNext;
    }
    return lRate;
}

KStreamOptions* KVynReaderDravelonMov::GetReadOptions(bool) {
    if (!CheckFileOpen()) return nullptr;
    int lColumns = 0, lRows = 0;
    if (!mFile->GetColumnCount(lColumns) || !mFile->GetRowCount(lRows)) {
        mError.SetLastErrorID(eFileCorrupted);
        return nullptr;
    }
    double lTimes[10];
    int const lWanted = lRows < 10 ? lRows : 10;
    // Counting the rows has moved the cursor on, so the first ReadRow asks for the first line
    // again. Just one number per row, the time, is wanted here.
    int lRead = 0;
    while (lRead < lWanted && mFile->ReadRow(&lTimes[lRead], 1, lRead == 0)) ++lRead;
    double const lRate = EstimateFrameRate(lTimes, lRead);

    KStreamOptionsMotion* lOptions = KStreamOptionsMotionCreate();
    KTime lStart(0);
    if (lRead > 0) lStart.SetSecondDouble(lTimes[0]);
    lOptions->SetStart(lStart);
    lOptions->SetFrameCount(lRows);
    if (lRate > 0.0)
        lOptions->SetTimeMode(0, lRate);
    else
        lOptions->SetTimeMode(KTime::GetGlobalTimeMode(), 0.0);
    lOptions->SetOption(KStreamOptionsMotion::eTranslation, KStreamOptionsMotion::eOn);
    lOptions->SetOption(KStreamOptionsMotion::eRotation, KStreamOptionsMotion::eOn);
    lOptions->SetOption(KStreamOptionsMotion::eScaling, KStreamOptionsMotion::eOn);
    lOptions->SetOption(KStreamOptionsMotion::eImportAsOpticalSegments, KStreamOptionsMotion::eOff);
    return lOptions;
}

void KVynReaderDravelonMov::CreateNodeArray(KArrayTemplate<KVynNode*>& pNodes, int pCount) {
    for (int i = 0; i < pCount; ++i) {
        KString lName("Marker");
        lName += i;
        KVynNode* lNode = mManager.CreateKVynNode(lName.ToChars());
        // A node that cannot be created is left out, so the array can end up shorter than pCount;
        // Read compares the two to detect it.
        if (!lNode) continue;
        if (KVynMarker* lMarker = mManager.CreateKVynMarker()) {
            lMarker->SetType(KVynMarker::eOptical);
            lNode->SetNodeAttribute(lMarker);
        }
        pNodes.Add(lNode);
    }
}

void KVynReaderDravelonMov::InsertNodeArrayInScene(KStreamOptionsMotion* pOptions, KVynScene& pScene,
                                                   KArrayTemplate<KVynNode*>& pNodes) {
    MotionTake_InsertNodes(mManager, *pOptions, pScene, pNodes, "MOV");
}

bool KVynReaderDravelonMov::Read(KVynScene& pScene, KStreamOptions* pStreamOptions) {
    if (!CheckFileOpen()) return false;
    int lColumns = 0;
    if (!mFile->GetColumnCount(lColumns)) {
        mError.SetLastErrorID(eFileCorrupted);
        return false;
    }
    KStreamOptionsMotion* const lOptions = GetMotionOptions(pStreamOptions);
    if (!lOptions) return false;
    KTime const lStart = lOptions->GetStart();
    KTime const lPeriod = lOptions->GetFramePeriod();
    int const lFrameCount = lOptions->GetFrameCount();
    // The stop is the time of the last frame, not one period after it: 5 frames of 0.04 s from 0
    // end at 0.16 s.
    KTime const lStop = lFrameCount > 0 ? lStart + lPeriod * (lFrameCount - 1) : lStart;

    bool const lGroups[3] = {
        lOptions->GetOption(KStreamOptionsMotion::eTranslation) == KStreamOptionsMotion::eOn,
        lOptions->GetOption(KStreamOptionsMotion::eRotation) == KStreamOptionsMotion::eOn,
        lOptions->GetOption(KStreamOptionsMotion::eScaling) == KStreamOptionsMotion::eOn,
    };
    // Each enabled group counts as 1 in the sum, so translation and rotation alone give 6 channels
    // per node. Zero must be refused here, as the count is the divisor below.
    int const lChannels = 3 * (lGroups[0] + lGroups[1] + lGroups[2]);
    if (lChannels == 0) {
        mError.SetLastError(eUnidentifiedError, "No animation to import.");
        return false;
    }
    // The time column is taken off first and an incomplete last group is dropped: 14 columns with
    // 6 channels give 13 / 6 = 2 nodes, and the last column is not used.
    int lNodeCount = lColumns > 1 ? (lColumns - 1) / lChannels : 0;
    bool const lDropped = lNodeCount > mMaxNodeCount;
    if (lDropped) lNodeCount = mMaxNodeCount;

    // The nodes (outside the scene) come first, so each row is keyed as it
    // is read and only one row is held.
    KString const lTakeName = ExtractFileName(mFileName.ToChars(), false);
    KArrayTemplate<KVynNode*> lNodes;
    CreateNodeArray(lNodes, lNodeCount);
    std::vector<KNodeCurves> lCurves(static_cast<size_t>(lNodes.GetCount()));
    bool lOk = lNodes.GetCount() == lNodeCount;
    for (int l = 0; lOk && l < lNodes.GetCount(); ++l) {
        KNodeCurves& lNode = lCurves[static_cast<size_t>(l)];
        lOk = TakeCurves(lNodes[l], lTakeName.ToChars(), lNode);
        // Just the enabled groups are opened for keys; the same test guards the appending and the
        // closing below, and the three must agree.
        for (int g = 0; lOk && g < 3; ++g) {
            if (lGroups[g]) MotionKey_Begin(lNode.mCurve + 3 * g, 3, lFrameCount);
        }
    }

    std::vector<double> lRow(static_cast<size_t>(lColumns > 0 ? lColumns : 1));
    int lRows = 0;
    bool lShortRows = false;
    KTime lTime = lStart;
    // Key times advance by the options' period; the time column of the row is not used. A file
    // with fewer rows than the frame count ends the loop early and keeps what was read.
    for (; lOk && lRows < lFrameCount; ++lRows, lTime += lPeriod) {
        lOptions->ProgressUpdate(nullptr, "Reading MOV animation frames", Percent(lRows, lFrameCount, 50, 0));
        int lRead = 0;
        if (!mFile->ReadRow(lRow.data(), lColumns, lRows == 0, &lRead)) break;
        if (lRead < lColumns) lShortRows = true;
        // Skips the time in column 0. The index moves only for enabled groups, and nodes times
        // channels is at most lColumns - 1, so it stays inside lRow.
        int c = 1;
        for (int l = 0; lOk && l < lNodes.GetCount(); ++l) {
            KNodeCurves& lNode = lCurves[static_cast<size_t>(l)];
            for (int g = 0; lOk && g < 3; ++g) {
                if (!lGroups[g]) continue;
                for (int k = 0; lOk && k < 3; ++k, ++c)
                    lOk = MotionKey_Append(lNode.mCurve[3 * g + k], lTime, lRow[static_cast<size_t>(c)],
                                           KFCURVE_INTERPOLATION_CUBIC);
            }
        }
    }
    // No row at all is an error only when frames were asked for. The nodes are not in the scene
    // yet, so destroying them undoes the whole import.
    if (!lOk || (lRows == 0 && lFrameCount > 0)) {
        for (int l = lNodes.GetCount() - 1; l >= 0; --l) mManager.DestroyKVynNode(lNodes[l], true);
        mError.SetLastErrorID(eFileCorrupted);
        return false;
    }

    for (int l = 0; l < lNodes.GetCount(); ++l) {
        lOptions->ProgressUpdate(nullptr, "Loading MOV animation frames in nodes",
                                 Percent(l, lNodes.GetCount(), 50, 50));
        KFCurve** lNode = lCurves[static_cast<size_t>(l)].mCurve;
        for (int g = 0; g < 3; ++g) {
            if (!lGroups[g]) continue;
            MotionKey_End(lNode + 3 * g, 3);
            // Rotation is group 1, at curves 3 to 5. Its filter takes the three axes together,
            // after their keys are closed and before the same curves are reduced.
            if (g == 1) MotionKey_FilterRotation(lNode + 3);
            MotionKey_ReduceConstant(lNode + 3 * g, 3);
        }
    }
    InsertNodeArrayInScene(lOptions, pScene, lNodes);
    if (lShortRows) {
        lOptions->Message(1, "Warning",
                          "Some rows hold fewer numbers than the first one; the missing values were imported as 0.",
                          "Ok", nullptr, nullptr, 0);
    }
    if (lDropped) {
        KString lText("The file holds more nodes than can be imported; only the first ");
        lText += mMaxNodeCount;
        lText += " were.";
        lOptions->Message(1, "Warning", lText.ToChars(), "Ok", nullptr, nullptr, 0);
    }

    MotionTake_Add(pScene, lTakeName, lStart, lStop);
    MotionTake_SetTimeMode(pScene, *lOptions);
    return true;
}

}  // namespace vynsdk_400
