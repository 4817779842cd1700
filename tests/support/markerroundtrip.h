// Helpers for the marker file tests: a scene of animated, selected nodes to
// export, the sampled positions of a read-back scene, a message callback
// that records what it was shown, and the seeded damage of a fixture.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "attributes/kvynmarker.h"
#include "curves/kfcurve.h"
#include "kernel/math/kvynvector4.h"
#include "kernel/time/ktime.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakeinfo.h"
#include "scene/kvyntakenode.h"

namespace vyntest {

// Positions in centimetres, w the occlusion (0 or 1): [marker][frame].
using MarkerTracks = std::vector<std::vector<KVynVector4>>;

// One selected optical marker node per track under the scene's root, keyed
// in take pTake
// at pStart + f / pRate; occluded samples get occlusion 1.
inline void BuildMarkerScene(vynsdk_400::KVynSdkManager& pManager, vynsdk_400::KVynScene& pScene,
                             std::vector<std::string> const& pNames, MarkerTracks const& pTracks, char const* pTake,
                             KTime pStart, double pRate) {
    using namespace vynsdk_400;
    for (size_t m = 0; m < pTracks.size(); ++m) {
        KVynNode* lNode = pManager.CreateKVynNode(pNames[m].c_str());
        pScene.GetRootNode()->AddChild(lNode);
        lNode->SetSelected(true);
        // Optical markers: their take nodes carry the occlusion channel.
        KVynMarker* lMarker = pManager.CreateKVynMarker();
        lMarker->SetType(KVynMarker::eOptical);
        lNode->SetNodeAttribute(lMarker);
        lNode->CreateTakeNode(pTake);
        lNode->SetCurrentTakeNode(pTake);
        KVynTakeNode* lTake = lNode->GetCurrentTakeNode();
        KFCurve* lCurves[4] = {lTake->GetTranslationX(), lTake->GetTranslationY(), lTake->GetTranslationZ(),
                               lTake->GetOcclusion()};
        for (size_t f = 0; f < pTracks[m].size(); ++f) {
            KTime lTime;
            lTime.SetSecondDouble(pStart.GetSecondDouble() + static_cast<double>(f) / pRate);
            for (int c = 0; c < 4; ++c) {
                if (!lCurves[c]) continue;
                int lIndex = lCurves[c]->KeyAdd(lTime);
                KFCurveKey* lKey = lCurves[c]->KeyGetPtr(lIndex);
                lKey->Set(lTime, static_cast<float>(pTracks[m][f][c]),
                          c == 3 ? KFCURVE_INTERPOLATION_CONSTANT : KFCURVE_INTERPOLATION_LINEAR);
            }
        }
    }
    KVynTakeInfo lInfo;
    lInfo.mName = pTake;
    pScene.SetTakeInfo(lInfo);
    pScene.SetCurrentTake(pTake);
}

// The markers below pRoot, in child order: the times of their X keys, and
// x, y, z and occlusion there ([marker][key]).
struct ReadTracks {
    std::vector<std::string> mNames;
    MarkerTracks mTracks;
    std::vector<std::vector<KTime>> mTimes;
};

inline ReadTracks TracksOf(vynsdk_400::KVynNode* pRoot) {
    using namespace vynsdk_400;
    ReadTracks lOut;
    for (int i = 0; pRoot && i < pRoot->GetChildCount(); ++i) {
        KVynNode* lNode = pRoot->GetChild(i);
        lOut.mNames.push_back(lNode->GetNameWithoutNameSpacePrefix().ToChars());
        lOut.mTracks.emplace_back();
        lOut.mTimes.emplace_back();
        KVynTakeNode* lTake = lNode->GetCurrentTakeNode();
        if (!lTake) continue;
        KFCurve* lCurves[4] = {lTake->GetTranslationX(), lTake->GetTranslationY(), lTake->GetTranslationZ(),
                               lTake->GetOcclusion()};
        int const lCount = lCurves[0] ? lCurves[0]->KeyGetCount() : 0;
        for (int k = 0; k < lCount; ++k) {
            KTime const lTime = lCurves[0]->KeyGet(k).GetTime();
            KVynVector4 lPoint;
            // Constant stretches may have been reduced to fewer keys.
            for (int c = 0; c < 4; ++c) lPoint[c] = lCurves[c] ? lCurves[c]->Evaluate(lTime) : -999.0;
            lOut.mTracks.back().push_back(lPoint);
            lOut.mTimes.back().push_back(lTime);
        }
    }
    return lOut;
}

// The first child of the scene's root with this name (without its
// namespace prefix), or null.
inline vynsdk_400::KVynNode* ChildNamed(vynsdk_400::KVynScene& pScene, char const* pName) {
    vynsdk_400::KVynNode* lRoot = pScene.GetRootNode();
    for (int i = 0; i < lRoot->GetChildCount(); ++i) {
        if (std::string(lRoot->GetChild(i)->GetNameWithoutNameSpacePrefix().ToChars()) == pName) return lRoot->GetChild(i);
    }
    return nullptr;
}

// What the options' message callbacks were shown, and the answer they give.
struct MessageLog {
    struct Entry {
        std::string mCaption, mText, mButton1, mButton2;
        int mDefault;
    };
    std::vector<Entry> mEntries;
    int mAnswer = -1;  // -1: the caller's default
    bool* mSetOnCall = nullptr;  // set to true at each call when given

    static MessageLog& Get() {
        static MessageLog sLog;
        return sLog;
    }
    static void Clear() {
        Get().mEntries.clear();
        Get().mAnswer = -1;
        Get().mSetOnCall = nullptr;
    }
    static int Record(char const* pCaption, char const* pText, char const* pButton1, char const* pButton2,
                      char const*, int pDefault) {
        MessageLog& lLog = Get();
        lLog.mEntries.push_back({pCaption ? pCaption : "", pText ? pText : "", pButton1 ? pButton1 : "",
                                 pButton2 ? pButton2 : "", pDefault});
        if (lLog.mSetOnCall) *lLog.mSetOnCall = true;
        return lLog.mAnswer < 0 ? pDefault : lLog.mAnswer;
    }
};

// A few edits of a text fixture: bytes changed, flipped, dropped, doubled,
// or a number made huge.
inline std::vector<uint8_t> DamageText(std::vector<uint8_t> pBytes, std::mt19937& pRandom) {
    static char const* const kHuge[] = {"2147483647", "-1", "99999999999", "1e308", "nan", "\t\t\t\t", "\n"};
    int const lEdits = 1 + static_cast<int>(pRandom() % 5);
    for (int e = 0; e < lEdits && !pBytes.empty(); ++e) {
        size_t const lAt = pRandom() % pBytes.size();
        switch (pRandom() % 6) {
            case 0: pBytes[lAt] = static_cast<uint8_t>(pRandom()); break;
            case 1: pBytes[lAt] ^= static_cast<uint8_t>(1u << (pRandom() % 8)); break;
            case 2: pBytes.erase(pBytes.begin() + static_cast<long>(lAt)); break;
            case 3: pBytes.insert(pBytes.begin() + static_cast<long>(lAt), pBytes[lAt]); break;
            case 4: {
                std::string lText = kHuge[pRandom() % (sizeof kHuge / sizeof kHuge[0])];
                pBytes.insert(pBytes.begin() + static_cast<long>(lAt), lText.begin(), lText.end());
                break;
            }
            default: pBytes.resize(lAt); break;
        }
    }
    return pBytes;
}

}  // namespace vyntest
