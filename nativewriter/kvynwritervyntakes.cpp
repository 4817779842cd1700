// Takes and animation.
#include "nativewriter/kvynwritervyncommon.h"

namespace vynsdk_400 {

bool KVynWriterVynCommon::WriteAnimation(KVynScene&) { return true; }
bool KVynWriterVynCommon::WriteAnimation(KVynNode&, char const*) { return true; }
bool KVynWriterVynCommon::WriteTakeNode(KVynTakeNodeContainer&, char const*, char const*, bool) { return true; }
void KVynWriterVynCommon::FindAnimatedChannels(KVynScene&) {}
void KVynWriterVynCommon::ClearAnimatedChannels() {}

}  // namespace vynsdk_400
