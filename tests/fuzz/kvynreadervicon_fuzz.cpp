// libFuzzer entry for the C3D reader: the bytes are written to a file,
// which the reader opens, reads the options of (header and TIMECODES) and
// reads into a scene, then reads again with every option changed. Bad input
// must end in error 0, never a crash, a hang or an allocation beyond the
// file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/motion/c3d/kvynreadervicon.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/fuzz/fuzzinput.h"

using namespace vynsdk_400;

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t pSize) {
    if (pSize > (1u << 20)) return 0;
    std::string const lPath = fuzzinput::WriteInput("input.c3d", pData, pSize);
    if (lPath.empty()) return 0;

    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    KVynReaderVicon lReader(lManager);
    if (lScene && lReader.FileOpen(lPath.c_str())) {
        KStreamOptionsMotion* lOptions = static_cast<KStreamOptionsMotion*>(lReader.GetReadOptions(true));
        if (!lOptions) {
            lOptions = KStreamOptionsMotionCreate();
            lOptions->SetFrameCount(3);
        }
        lReader.Read(*lScene, lOptions);
        for (int i = 0; i < KStreamOptionsMotion::eOptionCount; ++i) {
            KStreamOptionsMotion::EOption lOption = static_cast<KStreamOptionsMotion::EOption>(i);
            lOptions->SetOption(lOption, lOptions->GetOption(lOption) == KStreamOptionsMotion::eOn
                                             ? KStreamOptionsMotion::eOff
                                             : KStreamOptionsMotion::eOn);
        }
        lReader.Read(*lScene, lOptions);
        lOptions->Destroy(0);
        lReader.FileClose();
    }
    return 0;
}
