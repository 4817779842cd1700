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
#include "fronts/kvynimporter.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/fuzz/fuzzinput.h"

using namespace vynsdk_400;

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t pSize) {
    if (pSize > (1u << 20)) return 0;
    std::string const lPath = fuzzinput::WriteInput("input.vyn", pData, pSize);
    if (lPath.empty()) return 0;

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
    // Embedded media are extracted beside the input; they go with it.
    KDirectoryRemove(ChangeFileExtension(lPath.c_str(), ".pwm").ToChars(), true);
    return 0;
}
