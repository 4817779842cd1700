// The sections of a native file whose readers are not written yet. Each
// reads nothing and reports success, so the driver runs its whole order;
// a section's reader replaces its entry here when it is written in its own
// file.
#include "nativeio/kvynreadervyn.h"

namespace vynsdk_400 {


// ---- Poses and character poses
void KVynReaderVyn::ReadPose(KVynScene&) {}
bool KVynReaderVyn::ReadCharacterPose(KVynScene&) { return true; }

}  // namespace vynsdk_400
