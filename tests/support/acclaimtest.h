// Helpers for the Acclaim ASF and AMC tests: files read through their
// readers into a scene, a skeleton scene built in memory, and the rotation
// of a node at a time in its current take.
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "attributes/kvynskeleton.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvekey.h"
#include "formats/motion/asf/kvynreaderacclaimamc.h"
#include "formats/motion/asf/kvynreaderacclaimasf.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "kernel/math/kgemath.h"
#include "kernel/math/kvynvector4.h"
#include "kernel/time/ktime.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakeinfo.h"
#include "scene/kvyntakenode.h"
#include "tests/support/motiontexttest.h"
#include "tests/support/testsupport.h"

namespace vyntest {

// Writes pAsf (and pAmc, when not empty) as "<pName>.asf" / ".amc" in
// pDir, reads the skeleton into pScene with the reader's options changed by
// pAdjust, then the motion with the same options. The options are handed
// back; the results say how far it got.
struct AcclaimRead {
    bool mAsfRead = false;
    bool mAmcRead = false;
    int mAsfError = -1;
    int mAmcError = -1;
    MotionOptionsPtr mOptions;
};

template <class Adjust>
AcclaimRead ReadAcclaim(vynsdk_400::KVynSdkManager& pManager, vynsdk_400::KVynScene& pScene, TempDir& pDir,
                        std::string const& pAsf, std::string const& pAmc, Adjust pAdjust,
                        char const* pName = "walk") {
    using namespace vynsdk_400;
    AcclaimRead lResult;
    std::string const lAsfPath = pDir.File(std::string(pName) + ".asf");
    WriteText(lAsfPath, pAsf);
    {
        KVynReaderAcclaimAsf lReader(pManager);
        if (!lReader.FileOpen(lAsfPath.c_str())) return lResult;
        lResult.mOptions.reset(static_cast<KStreamOptionsMotion*>(lReader.GetReadOptions(true)));
        pAdjust(*lResult.mOptions);
        lResult.mAsfRead = lReader.Read(pScene, lResult.mOptions.get());
        lResult.mAsfError = lReader.GetLastErrorID();
    }
    if (!lResult.mAsfRead || pAmc.empty()) return lResult;
    std::string const lAmcPath = pDir.File(std::string(pName) + ".amc");
    WriteText(lAmcPath, pAmc);
    KVynReaderAcclaimAmc lReader(pManager);
    if (!lReader.FileOpen(lAmcPath.c_str())) return lResult;
    // The motion's own options carry its rate and range; the skeleton and
    // the switches come from the skeleton read's.
    MotionOptionsPtr lOptions(static_cast<KStreamOptionsMotion*>(lReader.GetReadOptions(true)));
    if (!lOptions) {
        lResult.mAmcError = lReader.GetLastErrorID();
        return lResult;
    }
    lResult.mOptions->SetStart(lOptions->GetStart());
    lResult.mOptions->SetFrameCount(lOptions->GetFrameCount());
    lResult.mOptions->SetTimeMode(lOptions->GetTimeMode(), lOptions->GetFrameRate());
    pAdjust(*lResult.mOptions);
    lResult.mAmcRead = lReader.Read(pScene, lResult.mOptions.get());
    lResult.mAmcError = lReader.GetLastErrorID();
    return lResult;
}

inline AcclaimRead ReadAcclaim(vynsdk_400::KVynSdkManager& pManager, vynsdk_400::KVynScene& pScene, TempDir& pDir,
                               std::string const& pAsf, std::string const& pAmc = std::string()) {
    return ReadAcclaim(pManager, pScene, pDir, pAsf, pAmc, [](vynsdk_400::KStreamOptionsMotion&) {});
}

// The first node of the scene named pName (without namespace prefix), or null.
inline vynsdk_400::KVynNode* FindNode(vynsdk_400::KVynScene& pScene, char const* pName) {
    return pScene.GetRootNode()->FindChild(pName, true);
}

// The node's default rotation, or its current take's rotation at pTime.
inline vynsdk_400::KVynVector4 RotationAt(vynsdk_400::KVynNode* pNode, KTime pTime) {
    using namespace vynsdk_400;
    KVynVector4 lRotation;
    pNode->GetDefaultR(lRotation);
    KVynTakeNode* lTake = pNode->GetCurrentTakeNode();
    if (!lTake || lTake == pNode->GetDefaultTakeNode()) return lRotation;
    KFCurve* lCurves[3] = {lTake->GetEulerRotationX(), lTake->GetEulerRotationY(), lTake->GetEulerRotationZ()};
    for (int i = 0; i < 3; ++i)
        if (lCurves[i]) lRotation[i] = lCurves[i]->Evaluate(pTime);
    return lRotation;
}

inline vynsdk_400::KVynVector4 TranslationAt(vynsdk_400::KVynNode* pNode, KTime pTime) {
    using namespace vynsdk_400;
    KVynVector4 lTranslation;
    pNode->GetDefaultT(lTranslation);
    KVynTakeNode* lTake = pNode->GetCurrentTakeNode();
    if (!lTake || lTake == pNode->GetDefaultTakeNode()) return lTranslation;
    KFCurve* lCurves[3] = {lTake->GetTranslationX(), lTake->GetTranslationY(), lTake->GetTranslationZ()};
    for (int i = 0; i < 3; ++i)
        if (lCurves[i]) lTranslation[i] = lCurves[i]->Evaluate(pTime);
    return lTranslation;
}

// A LimbNode skeleton node under pParent at translation pT and rotation pR.
inline vynsdk_400::KVynNode* AddJoint(vynsdk_400::KVynSdkManager& pManager, vynsdk_400::KVynNode* pParent,
                                      char const* pName, vynsdk_400::KVynVector4 pT,
                                      vynsdk_400::KVynVector4 pR = vynsdk_400::KVynVector4()) {
    using namespace vynsdk_400;
    KVynNode* lNode = pManager.CreateKVynNode(pName);
    KVynSkeleton* lSkeleton = pManager.CreateKVynSkeleton();
    lSkeleton->SetSkeletonType(KVynSkeleton::eLimbNode);
    lNode->SetNodeAttribute(lSkeleton);
    lNode->SetDefaultT(pT);
    lNode->SetDefaultR(pR);
    pParent->AddChild(lNode);
    return lNode;
}

// Keys the node's rotation (and translation when pT is given) in take
// pTake at the frames' times, linear keys.
inline void KeyJoint(vynsdk_400::KVynNode* pNode, char const* pTake, std::vector<KTime> const& pTimes,
                     std::vector<vynsdk_400::KVynVector4> const& pR,
                     std::vector<vynsdk_400::KVynVector4> const* pT = nullptr) {
    using namespace vynsdk_400;
    pNode->CreateTakeNode(pTake);
    pNode->SetCurrentTakeNode(pTake);
    KVynTakeNode* lTake = pNode->GetCurrentTakeNode();
    KFCurve* lRotation[3] = {lTake->GetEulerRotationX(), lTake->GetEulerRotationY(), lTake->GetEulerRotationZ()};
    KFCurve* lTranslation[3] = {lTake->GetTranslationX(), lTake->GetTranslationY(), lTake->GetTranslationZ()};
    for (size_t f = 0; f < pTimes.size(); ++f) {
        for (int c = 0; c < 3; ++c) {
            int lIndex = lRotation[c]->KeyAdd(pTimes[f]);
            lRotation[c]->KeyGetPtr(lIndex)->Set(pTimes[f], static_cast<float>(pR[f][c]), KFCURVE_INTERPOLATION_LINEAR);
            if (!pT) continue;
            lIndex = lTranslation[c]->KeyAdd(pTimes[f]);
            lTranslation[c]->KeyGetPtr(lIndex)->Set(pTimes[f], static_cast<float>((*pT)[f][c]),
                                                   KFCURVE_INTERPOLATION_LINEAR);
        }
    }
}

// The frame times of pCount frames at pRate from pStart.
inline std::vector<KTime> FrameTimes(int pCount, double pRate, double pStart = 0.0) {
    std::vector<KTime> lTimes;
    for (int f = 0; f < pCount; ++f) {
        KTime lTime;
        lTime.SetSecondDouble(pStart + f / pRate);
        lTimes.push_back(lTime);
    }
    return lTimes;
}

// The angle in degrees between two XYZ Euler rotations: the rotation of
// a·bᵀ, its cosine from the trace and its sine from the skew part (an arc
// cosine alone loses the digits near 0).
inline double RotationDistance(vynsdk_400::KVynVector4 const& pA, vynsdk_400::KVynVector4 const& pB) {
    KgeRMatrix a, b;
    KmXYZtoR(a, pA[0], pA[1], pA[2]);
    KmXYZtoR(b, pB[0], pB[1], pB[2]);
    double m[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = a[i][0] * b[j][0] + a[i][1] * b[j][1] + a[i][2] * b[j][2];
    double const lCos = (m[0][0] + m[1][1] + m[2][2] - 1.0) / 2.0;
    double const s[3] = {m[1][2] - m[2][1], m[2][0] - m[0][2], m[0][1] - m[1][0]};
    double const lSin = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]) / 2.0;
    return std::atan2(lSin, lCos) * 57.29577951308232;
}

}  // namespace vyntest
