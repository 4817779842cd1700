// libFuzzer entry for the native reader's objects and nodes: the bytes are
// written to a private file and read whole, twice (the second read rewinds
// the open main section). Each input gets its own manager, so everything
// the reads made goes with it. Bad input must never crash.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "nativeio/kstreamoptionsvyn.h"
#include "fronts/kvynimporter.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/fuzz/fuzzinput.h"

using namespace vynsdk_400;

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t pSize) {
    if (pSize > (1u << 20)) return 0;
    std::string const lPath = fuzzinput::WriteInput("input.vyn", pData, pSize);
    if (lPath.empty()) return 0;
    {
        KVynSdkManager lManager;
        KVynImporter lImporter(lManager);
        KVynScene* lScene = lManager.CreateKVynScene();
        KVynReaderVyn lReader(lManager, lImporter);
        if (lReader.FileOpen(lPath.c_str())) {
            KStreamOptionsVyn* lOptions = KStreamOptionsVynCreate();
            lReader.Read(*lScene, lOptions);
            lReader.Read(*lScene, lOptions);
            lOptions->Destroy(0);
        }
        lReader.FileClose();
    }
    return 0;
}
