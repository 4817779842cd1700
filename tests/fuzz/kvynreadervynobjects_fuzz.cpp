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
#include "nativeio/kvynimporter.h"
#include "nativeio/kvynreadervyn.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

std::string const& FilePath() {
    static std::string const sPath = [] {
        char lTemplate[] = "/tmp/kvynreadervynobjects_fuzz.XXXXXX";
        char const* lDir = mkdtemp(lTemplate);
        return std::string(lDir ? lDir : "/tmp") + "/input.vyn";
    }();
    return sPath;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t pSize) {
    if (pSize > (1u << 20)) return 0;
    std::string const& lPath = FilePath();
    FILE* lFile = fopen(lPath.c_str(), "wb");
    if (!lFile) return 0;
    bool lWritten = fwrite(pData, 1, pSize, lFile) == pSize;
    fclose(lFile);
    if (!lWritten) return 0;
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
    unlink(lPath.c_str());
    return 0;
}
