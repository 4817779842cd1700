// The sections of a native file whose readers are not written yet. Each
// reads nothing and reports success, so the driver runs its whole order;
// a section's reader replaces its entry here when it is written in its own
// file.
#include "nativeio/kvynreadervyn.h"

namespace vynsdk_400 {

// ---- Hierarchy, name resolution and duplicates
bool KVynReaderVyn::ReadHierarchy(KVynNode&) { return true; }
bool KVynReaderVyn::ResolveCameraBackgrounds(KVynScene&) { return true; }
void KVynReaderVyn::RemoveDuplicateTextures(KVynScene&) {}
void KVynReaderVyn::RemoveDuplicateMaterials(KVynScene&) {}

// ---- Media
bool KVynReaderVyn::ReadMedia(KVynScene&, char const*) { return true; }

// ---- Marker sets, actors and characters
void KVynReaderVyn::ReadMarkerSet(KVynScene&) {}
void KVynReaderVyn::ReadActor(KVynScene&) {}
void KVynReaderVyn::ReadCharacter(KVynScene&) {}

// ---- Global settings
void KVynReaderVyn::ReadGlobalLightSettings(KVynScene&) {}
void KVynReaderVyn::ReadGlobalCameraAndTimeSettings(KVynScene&) {}
void KVynReaderVyn::ReadGlobalTimeSettings(KVynScene&) {}

// ---- Takes
bool KVynReaderVyn::ReadAnimation(KVynScene&) { return true; }

}  // namespace vynsdk_400
