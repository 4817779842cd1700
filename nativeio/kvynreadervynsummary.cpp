// Summary, take list, scene information and thumbnails: not read yet. Until
// then no file offers a summary and nothing is written.
#include "nativeio/kvynreadervyn.h"

namespace vynsdk_400 {

bool KVynReaderVyn::ReadOptionsInExtensionSection(int& pIndex) {
    pIndex = -1;
    return false;
}

void KVynReaderVyn::WriteOptionsInExtensionSection(bool) {}

void KVynReaderVyn::ReadOptionsInMainSection() {}

void KVynReaderVyn::ReadTakeOptions() {}

void KVynReaderVyn::ReadOptionsInGenericSection() {}

KVynSceneInfo* KVynReaderVyn::ReadSceneInfo() { return nullptr; }

void KVynReaderVyn::WriteSceneInfo(KVynSceneInfo*) {}

KVynThumbnail* KVynReaderVyn::ReadThumbnail() { return nullptr; }

bool KVynReaderVyn::WriteThumbnail(KVynThumbnail*) { return true; }

}  // namespace vynsdk_400
