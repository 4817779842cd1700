#include "character/kvyncontrolsetplug.h"

namespace vynsdk_400 {

namespace {
char const* const kControlSetPlugErrorTexts[KVynControlSetPlug::eErrorCount] = {"internal error"};
}

KVynControlSetPlug::KVynControlSetPlug(KVynSdkManager& pManager, char const* pName)
    : KVynTakeNodeContainer(pManager, pName, &mError), mError(kControlSetPlugErrorTexts, eErrorCount) {
    Init();
}

KVynControlSetPlug::~KVynControlSetPlug() {}

KStringList KVynControlSetPlug::GetTypeFlags() {
    KStringList lFlags;
    lFlags.Add("ControlSetPlug");
    return lFlags;
}

void KVynControlSetPlug::AddChannels(KVynTakeNode*) {}

}  // namespace vynsdk_400
