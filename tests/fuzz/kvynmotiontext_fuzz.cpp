// libFuzzer entry for the small text motion formats: the first byte picks
// AOA, VPM, MOV or BRD, the rest is the file. Each input is opened, asked
// for its options and read twice (with its own options, then with defaults
// that ask for many frames). Bad input must end in an error, never a crash,
// a hang or a read outside the file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "formats/motion/aoa/kvynreaderadaptiveoptics.h"
#include "formats/motion/brd/kvynreaderascension.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "formats/motion/mov/kvynreaderdravelonmov.h"
#include "formats/motion/vpm/kvynreaderpuppeteer.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/fuzz/fuzzinput.h"

using namespace vynsdk_400;

namespace {

KVynReader* MakeReader(KVynSdkManager& pManager, int pFormat) {
    switch (pFormat) {
        case 0: return new KVynReaderAdaptiveOptics(pManager, false);
        case 1: return new KVynReaderPuppeteer(pManager);
        case 2: return new KVynReaderDravelonMov(pManager);
        default: return new KVynReaderAscension(pManager);
    }
}

char const* const kNames[4] = {"input.aoa", "input.vpm", "input.mov", "input.brd"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t pSize) {
    if (pSize < 1 || pSize > (1u << 20)) return 0;
    int const lFormat = pData[0] % 4;
    std::string const lPath = fuzzinput::WriteInput(kNames[lFormat], pData + 1, pSize - 1);
    if (lPath.empty()) return 0;

    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    std::unique_ptr<KVynReader> lReader(MakeReader(lManager, lFormat));
    if (lScene && lReader->FileOpen(lPath.c_str())) {
        KStreamOptions* lOptions = lReader->GetReadOptions(true);
        if (lOptions) {
            lReader->Read(*lScene, lOptions);
            lOptions->Destroy(0);
        }
        KStreamOptionsMotion* lDefaults = KStreamOptionsMotionCreate();
        lDefaults->SetFrameCount(1000);
        for (int o = 0; o < KStreamOptionsMotion::eOptionCount; ++o)
            lDefaults->SetOption(static_cast<KStreamOptionsMotion::EOption>(o), KStreamOptionsMotion::eOn);
        lReader->Read(*lScene, lDefaults);
        lDefaults->Destroy(0);
        lReader->FileClose();
    }
    return 0;
}
