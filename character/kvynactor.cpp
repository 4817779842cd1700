#include "character/kvynactor.h"

namespace vynsdk_400 {

KVynActor::KVynActor(KVynSdkManager& pManager, char const* pName) : KVynObject(pManager, pName), mInputMarkerSet(nullptr) {
    Reset();
}

KVynActor::~KVynActor() {}

void KVynActor::Reset() { mInputMarkerSet = nullptr; }

}  // namespace vynsdk_400
