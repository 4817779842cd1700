// Camera switcher, global light, camera and time settings, gobos.
#include "nativewriter/kvynwritervyncommon.h"

namespace vynsdk_400 {

bool KVynWriterVynCommon::WriteCameraSwitcher(KVynScene&) { return true; }
void KVynWriterVynCommon::WriteGlobalLightSettings(KVynScene&) {}
void KVynWriterVynCommon::WriteAmbientColor(KVynScene&) {}
void KVynWriterVynCommon::WriteFogOption(KVynScene&) {}
void KVynWriterVynCommon::WriteShadowPlane(KVynScene&) {}
void KVynWriterVynCommon::WriteShadowPlaneSection(KVynScene&) {}
void KVynWriterVynCommon::WriteGobo(KVynScene&) {}
void KVynWriterVynCommon::WriteGoboSection(KVynScene&) {}
void KVynWriterVynCommon::WriteKVynGobo(KVynGobo&) {}
void KVynWriterVynCommon::WriteGlobalCameraAndTimeSettings(KVynScene&) {}
void KVynWriterVynCommon::WriteGlobalCameraSettings(KVynScene&) {}
void KVynWriterVynCommon::WriteGlobalTimeSettings(KVynScene&) {}

}  // namespace vynsdk_400
