#include "character/kvynmarkerset.h"

namespace vynsdk_400 {

KVynMarkerSet::KVynMarkerSet(KVynSdkManager& pManager, char const* pName) : KVynObject(pManager, pName) { Reset(); }

KVynMarkerSet::~KVynMarkerSet() { Reset(); }

}  // namespace vynsdk_400
