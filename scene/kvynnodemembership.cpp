#include "scene/kvynnode.h"
#include "scene/kvynnodeproperties.h"

namespace vynsdk_400 {

bool KVynNodeProperties::PlugNotify(KPlugCallstack* pCallstack, kPlugAction pAction, KPlug* pPlug, int pIndex,
                                    KPlug* pOther, kConnectionType pType, KPlug* pThird) {
    return KObject::PlugNotify(pCallstack, pAction, pPlug, pIndex, pOther, pType, pThird);
}

}  // namespace vynsdk_400
