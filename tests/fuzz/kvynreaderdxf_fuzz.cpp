// libFuzzer entry for the DXF reader: the bytes are written to a file and
// read by layer, by entity and by block, welded or not. Bad input must end
// in a result, never a crash, a hang or a read outside the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include <unistd.h>

#include "formats/geometry/dxf/kstreamoptionsdxf.h"
#include "formats/geometry/dxf/kvynreaderdxf.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/fuzz/fuzzinput.h"

using namespace vynsdk_400;

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t pSize) {
    if (pSize > (1u << 20)) return 0;
    std::string const lPath = fuzzinput::WriteInput("input.dxf", pData, pSize);
    if (lPath.empty()) return 0;
    struct Way {
        KStreamOptionsDxf::EObjectDerivation mDerivation;
        bool mWeld;
    };
    Way const kWays[] = {{KStreamOptionsDxf::kByLayer, true},
                         {KStreamOptionsDxf::kByEntity, false},
                         {KStreamOptionsDxf::kByBlock, true},
                         {KStreamOptionsDxf::kByBlock, false}};
    for (Way const& lWay : kWays) {
        KVynSdkManager lManager;
        KVynScene* lScene = lManager.CreateKVynScene();
        KVynReaderDxf lReader(lManager);
        if (!lScene || !lReader.FileOpen(lPath.c_str())) break;
        KStreamOptionsDxf lOptions;
        lOptions.SetObjectDerivation(lWay.mDerivation);
        lOptions.SetOption(KStreamOptionsBase::kOptionWeldVertices, lWay.mWeld ? 1 : 0);
        lReader.Read(*lScene, &lOptions);
        // A second read goes on from where the first stopped.
        lReader.Read(*lScene, &lOptions);
    }
    unlink(lPath.c_str());
    return 0;
}
