// Character model: characters, control sets, actors, marker sets, constraints, poses.
#include "nativewriter/kvynwritervyncommon.h"

namespace vynsdk_400 {

bool KVynWriterVynCommon::WriteMarkerSet(KVynScene&) { return true; }
bool KVynWriterVynCommon::WriteKVynMarkerSet(KVynScene&, int) { return true; }
bool KVynWriterVynCommon::WriteActor(KVynScene&) { return true; }
bool KVynWriterVynCommon::WriteKVynActor(KVynScene&, int) { return true; }
bool KVynWriterVynCommon::WriteCharacter(KVynScene&) { return true; }
bool KVynWriterVynCommon::WriteKVynCharacter(KVynScene&, int) { return true; }
bool KVynWriterVynCommon::WriteKVynCharacterLinkGroup(KVynCharacter&, int, KVynEntity&, bool) { return true; }
bool KVynWriterVynCommon::WriteKVynCharacterLink(KVynCharacter&, int, KVynEntity&, bool) { return true; }
bool KVynWriterVynCommon::WriteKVynFilterSet(KVynFilterSet&) { return true; }
bool KVynWriterVynCommon::WriteKVynControlSet(KVynControlSet&, KVynEntity&, bool) { return true; }
bool KVynWriterVynCommon::WriteKVynControlSetLinkGroup(KVynControlSet&, int, KVynEntity&, bool) { return true; }
bool KVynWriterVynCommon::WriteKVynControlSetLink(KVynControlSet&, int, KVynEntity&) { return true; }
bool KVynWriterVynCommon::WriteKVynEffector(KVynControlSet&, int, KVynEntity&) { return true; }
bool KVynWriterVynCommon::WriteKVynEffectorAux(KVynControlSet&, int, KVynEntity&) { return true; }
bool KVynWriterVynCommon::WriteConstraint(KVynScene&) { return true; }
bool KVynWriterVynCommon::WriteCharacterPose(KVynScene&) { return true; }
bool KVynWriterVynCommon::WriteKVynCharacterPose(KVynCharacterPose&) { return true; }
bool KVynWriterVynCommon::WritePose(KVynScene&) { return true; }
bool KVynWriterVynCommon::WriteKVynPose(KVynPose&) { return true; }

}  // namespace vynsdk_400
