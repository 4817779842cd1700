// The scene information and thumbnail blocks, written the same way by the
// reader's summary update and by both native writers.
#pragma once

class KVyn;

namespace vynsdk_400 {

class KVynSceneInfo;
class KVynThumbnail;

// A "Thumbnail" block; nothing without a thumbnail or without a picture of
// its format's bytes for its size. Always true: token errors stay in pFile.
bool KVynSummaryBlocks_WriteThumbnail(KVyn& pFile, KVynThumbnail* pThumbnail);
// "SceneInfo" "SceneInfo::GlobalInfo" with its block (type, version, the
// scene thumbnail, the "MetaData" texts); nothing for a null information.
void KVynSummaryBlocks_WriteSceneInfo(KVyn& pFile, KVynSceneInfo* pSceneInfo);

}  // namespace vynsdk_400
