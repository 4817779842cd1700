// libFuzzer entry for the native reader's cameras and lights: the bytes are
// written to a private file whose main section is opened; every "Model"
// block is read, in both layouts, into an attached camera, a producer-like
// detached camera and a light. Bad input must never crash or hang.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "attributes/kvyncamera.h"
#include "attributes/kvynlight.h"
#include "nativeio/ivynobject.h"
#include "fronts/kvynimporter.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "scene/kvynnode.h"
#include "scene/kvynsdkmanager.h"
#include "tests/fuzz/fuzzinput.h"

using namespace vynsdk_400;

namespace {

// Caps the blocks read from one input so a file of many models stays quick.
int const kMaxModels = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t pSize) {
    if (pSize > (1u << 20)) return 0;
    std::string const lPath = fuzzinput::WriteInput("input.vyn", pData, pSize);
    if (lPath.empty()) return 0;

    KVynSdkManager lManager;
    KVynImporter lImporter(lManager);
    {
        KVynReaderVyn lReader(lManager, lImporter);
        if (lReader.FileOpen(lPath.c_str())) {
            IVynObject* lObject = lReader.GetObjectLayer();
            if (lObject && lObject->ProjectOpenMainSection()) {
                for (bool lVersion5 : {true, false}) {
                    lObject->SetIsBeforeVersion6(lVersion5);
                    lObject->FieldReadResetPosition();
                    for (int i = 0; i < kMaxModels && lObject->FieldReadBegin("Model"); ++i) {
                        if (lObject->FieldReadIsBlock()) {
                            lObject->FieldReadBlockBegin();
                            KVynCamera* lCamera = lManager.CreateKVynCamera();
                            KVynNode* lNode = lManager.CreateKVynNode("cam");
                            if (lNode && lCamera) lNode->SetNodeAttribute(lCamera);
                            if (lCamera) lReader.ReadKVynCamera(*lCamera);
                            if (KVynCamera* lDetached = lManager.CreateKVynCamera()) lReader.ReadKVynCamera(*lDetached);
                            if (KVynLight* lLight = lManager.CreateKVynLight()) lReader.ReadKVynLight(*lLight);
                            lObject->FieldReadBlockEnd();
                        }
                        lObject->FieldReadEnd();
                    }
                }
            }
        }
        lReader.FileClose();
    }
    return 0;
}
