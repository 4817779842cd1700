// libFuzzer entry for the OBJ reader: the input up to its first NUL byte is
// the OBJ file, the rest its material library "input.mtl" (which the OBJ
// names with "mtllib input.mtl"). Bad input must end in a warning or a
// refusal, never a crash, and whatever is read must be a sound scene.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "formats/geometry/obj/kstreamoptionsobj.h"
#include "formats/geometry/obj/kvynreaderobj.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/fuzz/fuzzinput.h"
#include "tests/support/scenedump.h"

using namespace vynsdk_400;

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t pSize) {
    if (pSize > (1u << 20)) return 0;
    uint8_t const* lSplit = static_cast<uint8_t const*>(memchr(pData, 0, pSize));
    size_t const lObjSize = lSplit ? static_cast<size_t>(lSplit - pData) : pSize;
    size_t const lMtlSize = lSplit ? pSize - lObjSize - 1 : 0;
    std::string const lMtl = fuzzinput::WriteInput("input.mtl", lSplit ? lSplit + 1 : pData, lMtlSize);
    std::string const lObj = fuzzinput::WriteInput("input.obj", pData, lObjSize);
    if (lObj.empty() || lMtl.empty()) return 0;

    // A manager per input: the materials and textures of one input go with it.
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    {
        KVynReaderObj lReader(lManager);
        if (lReader.FileOpen(lObj.c_str())) {
            KStreamOptions* lOptions = lReader.GetReadOptions(false);
            lReader.Read(*lScene, lOptions);
            if (lOptions) lOptions->Destroy(0);
            if (!vyntest::CheckScene(*lScene).empty()) abort();
        }
        lReader.FileClose();
    }
    lManager.DestroyKVynScene(lScene, true);
    return 0;
}
