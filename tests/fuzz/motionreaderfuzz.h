// One libFuzzer input for a motion reader: opened, asked for its options and
// read twice (with its own options, then with defaults that ask for many
// frames). Bad input must end in an error, never a crash, a hang or a read
// outside the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/motion/common/kstreamoptionsmotion.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/fuzz/fuzzinput.h"

namespace fuzzinput {

// pName is the file the input is written to (its extension the format's).
template <class TReader>
int ReadMotionInput(char const* pName, uint8_t const* pData, size_t pSize) {
    using namespace vynsdk_400;
    if (pSize > (1u << 20)) return 0;
    std::string const lPath = WriteInput(pName, pData, pSize);
    if (lPath.empty()) return 0;
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    TReader lReader(lManager);
    if (lScene && lReader.FileOpen(lPath.c_str())) {
        if (KStreamOptions* lOptions = lReader.GetReadOptions(true)) {
            lReader.Read(*lScene, lOptions);
            lOptions->Destroy(0);
        }
        KStreamOptionsMotion* lDefaults = KStreamOptionsMotionCreate();
        lDefaults->SetFrameCount(1000);
        lDefaults->SetOption(KStreamOptionsMotion::eImportCreateReferenceNode, KStreamOptionsMotion::eOff);
        lReader.Read(*lScene, lDefaults);
        lDefaults->Destroy(0);
        lReader.FileClose();
    }
    return 0;
}

}  // namespace fuzzinput
