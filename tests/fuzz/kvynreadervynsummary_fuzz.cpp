// libFuzzer entry for the native reader's summary: any bytes, saved as a
// native file, are opened and asked for their read options without and with
// parsing (which may add a summary to the file), then once more.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fronts/kvynimporter.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "object/kstreamoptions.h"
#include "scene/kvynsdkmanager.h"
#include "tests/fuzz/fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t pSize) {
    if (pSize > (1u << 20)) return 0;
    std::string const lPath = fuzzinput::WriteInput("input.vyn", pData, pSize);
    if (lPath.empty()) return 0;
    vynsdk_400::KVynSdkManager lManager;
    vynsdk_400::KVynImporter* lImporter = lManager.CreateKVynImporter();
    if (!lImporter) return 0;
    vynsdk_400::KVynReaderVyn lReader(lManager, *lImporter);
    if (lReader.FileOpen(lPath.c_str())) {
        for (bool lParse : {false, true, false}) {
            KStreamOptions* lOptions = lReader.GetReadOptions(lParse);
            if (lOptions) lOptions->Destroy(0);
        }
        lReader.FileClose();
    }
    return 0;
}
