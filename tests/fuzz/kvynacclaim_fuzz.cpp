// libFuzzer entry for the Acclaim formats: the input up to its first NUL is
// an ASF skeleton, the rest an AMC motion for it. The skeleton is read with
// its reader's options, then the motion with the skeleton's options and the
// motion's own range and rate, then again with every switch on. Bad input
// must end in an error, never a crash, a hang or a read outside the file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "formats/motion/asf/kvynreaderacclaimamc.h"
#include "formats/motion/asf/kvynreaderacclaimasf.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/fuzz/fuzzinput.h"

using namespace vynsdk_400;

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t pSize) {
    if (pSize > (1u << 20)) return 0;
    uint8_t const* lSplit = static_cast<uint8_t const*>(memchr(pData, 0, pSize));
    size_t const lAsfSize = lSplit ? static_cast<size_t>(lSplit - pData) : pSize;
    size_t const lAmcSize = lSplit ? pSize - lAsfSize - 1 : 0;
    std::string const lAsf = fuzzinput::WriteInput("input.asf", pData, lAsfSize);
    std::string const lAmc = fuzzinput::WriteInput("input.amc", lSplit ? lSplit + 1 : pData, lAmcSize);
    if (lAsf.empty() || lAmc.empty()) return 0;

    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    if (!lScene) return 0;
    KStreamOptionsMotion* lOptions = nullptr;
    {
        KVynReaderAcclaimAsf lReader(lManager);
        if (lReader.FileOpen(lAsf.c_str())) {
            lOptions = static_cast<KStreamOptionsMotion*>(lReader.GetReadOptions(true));
            // The first byte picks the switches of the skeleton read.
            int const lBits = pSize > 0 ? pData[0] : 0;
            lOptions->SetOption(KStreamOptionsMotion::eImportDummyNodes,
                                lBits & 1 ? KStreamOptionsMotion::eOn : KStreamOptionsMotion::eOff);
            lOptions->SetOption(KStreamOptionsMotion::eImportLimits,
                                lBits & 2 ? KStreamOptionsMotion::eOn : KStreamOptionsMotion::eOff);
            lReader.Read(*lScene, lOptions);
        }
    }
    if (lOptions && lOptions->GetASFScene()) {
        KVynReaderAcclaimAmc lReader(lManager);
        if (lReader.FileOpen(lAmc.c_str())) {
            if (KStreamOptionsMotion* lOwn = static_cast<KStreamOptionsMotion*>(lReader.GetReadOptions(true))) {
                lOptions->SetStart(lOwn->GetStart());
                lOptions->SetFrameCount(lOwn->GetFrameCount());
                lOptions->SetTimeMode(lOwn->GetTimeMode(), lOwn->GetFrameRate());
                lOwn->Destroy(0);
            }
            lReader.Read(*lScene, lOptions);
            lOptions->SetFrameCount(1000);
            for (int o = 0; o < KStreamOptionsMotion::eOptionCount; ++o)
                lOptions->SetOption(static_cast<KStreamOptionsMotion::EOption>(o), KStreamOptionsMotion::eOn);
            lReader.Read(*lScene, lOptions);
            lReader.FileClose();
        }
    }
    if (lOptions) lOptions->Destroy(0);
    return 0;
}
