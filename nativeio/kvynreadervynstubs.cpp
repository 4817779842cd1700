// Readers of kinds that are not read yet. Each reads nothing of its block
// and reports success, so the object dispatch and the node's attribute
// table run whole; a kind's reader replaces its entry here when it is
// written in its own file.
#include "nativeio/kvynreadervyn.h"

namespace vynsdk_400 {

// Not read yet: the character's slots and settings.
bool KVynReaderVyn::ReadKVynCharacter(KVynCharacter&, int&) { return true; }

}  // namespace vynsdk_400
