// libFuzzer entry for the TRC reader: the bytes are a TRC file, read through
// the reader's header, options and whole read (twice: with the options the
// header gave and with fresh ones), and, on their own, as a time-code file.
// Bad input must end in an error, never a crash, a hang, a read outside the
// file or an allocation out of proportion to it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "formats/motion/common/kstreamoptionsmotion.h"
#include "formats/motion/trc/kvynreadermotionanalysistrc.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/fuzz/fuzzinput.h"

using namespace vynsdk_400;

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t pSize) {
    if (pSize > (1u << 20)) return 0;
    std::string const lPath = fuzzinput::WriteInput("input.trc", pData, pSize);
    if (lPath.empty()) return 0;
    // No time-code file lies beside the input; do not look for one.
    KVynReaderMotionAnalysisTrc::smLoadTCFile = false;

    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    {
        KVynReaderMotionAnalysisTrc lReader(lManager);
        if (lScene && lReader.FileOpen(lPath.c_str())) {
            KStreamOptions* lOptions = lReader.GetReadOptions(true);
            if (lOptions) {
                lReader.Read(*lScene, lOptions);
                lOptions->Destroy(0);
            }
            KStreamOptionsMotion* lFresh = KStreamOptionsMotionCreate();
            lFresh->SetFrameCount(4);
            lFresh->SetOption(KStreamOptionsMotion::eRenameDuplicateNames, KStreamOptionsMotion::eOn);
            lReader.Read(*lScene, lFresh);
            lFresh->Destroy(0);
        }
    }
    if (FILE* lFile = fopen(lPath.c_str(), "rt")) {
        KTime lTime;
        KVynReaderMotionAnalysisTrc::GetTCFileTimecode(lFile, lTime);
        fclose(lFile);
    }
    if (lScene) lManager.DestroyKVynScene(lScene, true);
    return 0;
}
