// libFuzzer entry for the 3DS reader: the input is the 3DS file, read
// through the toolkit and the whole import with the default options, then
// again with every flag turned the other way. Bad input must end in a
// refusal or a warning, never a crash, and whatever is read must be a
// sound scene.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "formats/geometry/3ds/kstreamoptions3ds.h"
#include "formats/geometry/3ds/kvynreader3ds.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/fuzz/fuzzinput.h"
#include "tests/support/scenedump.h"

using namespace vynsdk_400;

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t pSize) {
    if (pSize > (1u << 20)) return 0;
    std::string const lPath = fuzzinput::WriteInput("input.3ds", pData, pSize);
    if (lPath.empty()) return 0;
    for (int lPass = 0; lPass < 2; ++lPass) {
        // A manager per read: what one read made goes with it.
        KVynSdkManager lManager;
        KVynScene* lScene = lManager.CreateKVynScene();
        {
            KVynReader3DS lReader(lManager);
            if (lReader.FileOpen(lPath.c_str())) {
                KStreamOptions3ds* lOptions = static_cast<KStreamOptions3ds*>(lReader.GetReadOptions(false));
                if (lPass == 1) {
                    int const kOptions[] = {1, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
                    for (int lOption : kOptions) {
                        KStreamOptionsBase::EOption const e = static_cast<KStreamOptionsBase::EOption>(lOption);
                        lOptions->SetOption(e, lOptions->GetOption(e) == 1 ? 0 : 1);
                    }
                }
                lReader.Read(*lScene, lOptions);
                lOptions->Destroy(0);
                if (!vyntest::CheckScene(*lScene).empty()) abort();
            }
            lReader.FileClose();
        }
        lManager.DestroyKVynScene(lScene, true);
    }
    return 0;
}
