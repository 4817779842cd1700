// Helpers for the VPM, MOV and BRD reader and writer tests: stream options
// owned by the test, and the curve filters held off so that every key stays
// as it was read or written.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "curves/kfcurveglobal.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/support/markerroundtrip.h"
#include "tests/support/scenedump.h"
#include "tests/support/testsupport.h"

namespace vyntest {

struct MotionOptionsDeleter {
    void operator()(vynsdk_400::KStreamOptionsMotion* p) const {
        if (p) p->Destroy(0);
    }
};
using MotionOptionsPtr = std::unique_ptr<vynsdk_400::KStreamOptionsMotion, MotionOptionsDeleter>;

// No constant key reducer and no rotation filter while it lives; the
// settings it found are put back when it goes.
class CurveFiltersOff {
public:
    CurveFiltersOff()
        : mReducer(KFCURVE_GetUseConstantKeyReducer()), mRotationFilter(KFCURVE_GetRotationFilterToApply()) {
        KFCURVE_SetUseConstantKeyReducer(false);
        KFCURVE_SetRotationFilterToApply(KFCURVE_ROTATION_FILTER_NONE);
    }
    ~CurveFiltersOff() {
        KFCURVE_SetUseConstantKeyReducer(mReducer);
        KFCURVE_SetRotationFilterToApply(mRotationFilter);
    }
    CurveFiltersOff(CurveFiltersOff const&) = delete;
    CurveFiltersOff& operator=(CurveFiltersOff const&) = delete;

private:
    bool mReducer;
    int mRotationFilter;
};

// Writes the scene with a new TWriter at pRate frames a second for pFrames
// frames; the writer's error goes to pError when given.
template <class TWriter>
bool WriteMotion(vynsdk_400::KVynSdkManager& pManager, vynsdk_400::KVynScene& pScene, std::string const& pPath,
                 double pRate, int pFrames, int* pError = nullptr) {
    TWriter lWriter(pManager);
    if (!lWriter.FileCreate(pPath.c_str())) return false;
    MotionOptionsPtr lOptions(static_cast<vynsdk_400::KStreamOptionsMotion*>(lWriter.GetWriteOptions()));
    lOptions->SetTimeMode(0, pRate);
    lOptions->SetFrameCount(pFrames);
    bool const lOk = lWriter.Write(pScene, lOptions.get());
    if (pError) *pError = lWriter.GetLastErrorID();
    return lOk;
}

// The words of a text that are whole numbers, in order.
inline std::vector<double> Numbers(std::string const& pText) {
    std::vector<double> lValues;
    std::istringstream lIn(pText);
    std::string lWord;
    while (lIn >> lWord) {
        char* lEnd = nullptr;
        double const lValue = strtod(lWord.c_str(), &lEnd);
        if (lEnd != lWord.c_str() && *lEnd == '\0') lValues.push_back(lValue);
    }
    return lValues;
}

// pCount damaged copies of the fixture pGolden, written to pPath one after
// the other, each read by a new TReader: a read either succeeds with a sound
// scene or fails leaving the scene as it was, and the file read stays as it
// was. pSetDefaults fills the options used when the file gives none.
template <class TReader>
void ReadDamagedCopies(vynsdk_400::KVynSdkManager& pManager, std::string const& pGolden, std::string const& pPath,
                       uint32_t pSeed, int pCount,
                       std::function<void(vynsdk_400::KStreamOptionsMotion&)> const& pSetDefaults) {
    std::vector<uint8_t> const lGolden = ReadBytes(DataPath(pGolden));
    std::mt19937 lRandom(pSeed);
    for (int i = 0; i < pCount; ++i) {
        std::vector<uint8_t> const lBytes = DamageText(lGolden, lRandom);
        ASSERT_TRUE(WriteBytes(pPath, lBytes));
        vynsdk_400::KVynScene* lScene = pManager.CreateKVynScene();
        std::string const lBefore = DumpScene(*lScene);
        {
            TReader lReader(pManager);
            ASSERT_TRUE(lReader.FileOpen(pPath.c_str()));
            KStreamOptions* lOptions = lReader.GetReadOptions(true);
            MotionOptionsPtr lDefaults(vynsdk_400::KStreamOptionsMotionCreate());
            pSetDefaults(*lDefaults);
            if (lReader.Read(*lScene, lOptions ? lOptions : lDefaults.get()))
                EXPECT_EQ("", CheckScene(*lScene)) << i;
            else
                EXPECT_EQ(lBefore, DumpScene(*lScene)) << i;
            if (lOptions) lOptions->Destroy(0);
        }
        EXPECT_EQ(lBytes, ReadBytes(pPath));
        pManager.DestroyKVynScene(lScene, true);
    }
}

}  // namespace vyntest
