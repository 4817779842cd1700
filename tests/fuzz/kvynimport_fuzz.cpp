// libFuzzer entry for the whole import road: the bytes are written to a
// file, which one importer opens by its name, asks for its version and
// takes, and imports twice, the second time with a state changed. Bad input
// must end in an error, never a crash, a hang or a read outside the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "kernel/io/kpath.h"
#include "nativeio/kvynimporter.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

// One private directory for the whole run; the file is rewritten per input.
std::string const& InputPath() {
    static std::string const sPath = [] {
        char const* lTmp = getenv("TMPDIR");
        std::string lTemplate = std::string(lTmp && *lTmp ? lTmp : "/tmp") + "/kvynimport_fuzz_XXXXXX";
        char* lDir = mkdtemp(&lTemplate[0]);
        if (lDir) {
            static std::string sDir = lDir;
            atexit([] { rmdir(sDir.c_str()); });
        }
        return std::string(lDir ? lDir : ".") + "/input.vyn";
    }();
    return sPath;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t pSize) {
    if (pSize > (1u << 20)) return 0;
    std::string const& lPath = InputPath();
    FILE* lFile = fopen(lPath.c_str(), "wb");
    if (!lFile) return 0;
    bool lWritten = pSize == 0 || fwrite(pData, 1, pSize, lFile) == pSize;
    if (fclose(lFile) != 0 || !lWritten) return 0;

    KVynSdkManager lManager;
    KVynImporter* lImporter = lManager.CreateKVynImporter();
    KVynScene* lScene = lManager.CreateKVynScene();
    if (lImporter && lScene) {
        lImporter->Initialize(lPath.c_str());
        int lMajor = 0, lMinor = 0, lRevision = 0;
        lImporter->GetFileVersion(lMajor, lMinor, lRevision);
        for (int i = 0; i < lImporter->GetTakeCount(); ++i) lImporter->GetTakeInfo(i);
        lImporter->GetSceneInfo();
        lImporter->Import(*lScene, nullptr);
        lImporter->SetState(KVynImporter::kImportAnimation, false);
        lImporter->Import(*lScene, nullptr);
    }
    if (lImporter) lManager.DestroyKVynImporter(lImporter);
    remove(lPath.c_str());
    // Embedded media are extracted beside the input; they go with it.
    KDirectoryRemove(ChangeFileExtension(lPath.c_str(), ".pwm").ToChars(), true);
    return 0;
}
