// libFuzzer entry for the native reader's frame: the bytes are written to a
// private file, which the reader opens, reports on, gathers its options from
// and reads into a scene. Bad input must end in an error, never a crash.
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

    static KVynSdkManager sManager;
    KVynImporter lImporter(sManager);
    KVynScene* lScene = sManager.CreateKVynScene();
    {
        KVynReaderVyn lReader(sManager, lImporter);
        if (lReader.FileOpen(lPath.c_str())) {
            lReader.GetImportMode();
            int lMajor, lMinor, lRevision;
            lReader.GetVersion(lMajor, lMinor, lRevision);
            KStreamOptions* lOptions = lReader.GetReadOptions(true);
            KStreamOptionsVyn* lRead = KStreamOptionsVynCreate();
            lReader.Read(*lScene, lRead);
            lReader.UpdateImportOptions(lRead);
            lRead->Destroy(0);
            if (lOptions) lOptions->Destroy(0);
        }
        lReader.FileClose();
    }
    sManager.DestroyKVynScene(lScene, true);
    return 0;
}
