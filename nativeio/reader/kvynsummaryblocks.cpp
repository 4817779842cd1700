/*
 * Writes a picture block and a scene information block into a KVyn file as nested fields, straight
 * from the objects passed in. The scene information writer calls the thumbnail writer inside its
 * own open block, so a thumbnail lands between "Version" and "MetaData". Neither keeps state
 * between calls, and both depend on strict nesting: a field is begun, its values or block written,
 * then block and field are closed in reverse order.
 */
#include "nativeio/reader/kvynsummaryblocks.h"

#include "kernel/strings/kstring.h"
#include "kernel/vyn/kvynfieldwriters.h"
#include "scene/kvynsceneinfo.h"
#include "scene/kvynthumbnail.h"

namespace vynsdk_400 {

namespace {

const int kSceneInfoVersion = 100;
const int kThumbnailVersion = 100;


}  // namespace

bool KVynSummaryBlocks_WriteThumbnail(KVyn& pFile, KVynThumbnail* pThumbnail) {
    if (!pThumbnail) return true;
    // The byte count follows the format and the size code: 0 for a size
    // that holds no picture.
    int const lBytes = pThumbnail->GetSizeInBytes();
    unsigned char const* lImage = pThumbnail->GetThumbnailImage();
    // Tested before the first field is begun, so a missing picture leaves no empty "Thumbnail"
    // block behind.
    if (lBytes <= 0 || !lImage) return true;
    pFile.FieldWriteBegin("Thumbnail");
    pFile.FieldWriteBlockBegin();
    WriteIntField(pFile, "Version", kThumbnailVersion);
    WriteIntField(pFile, "Format", pThumbnail->GetDataFormat());
    WriteIntField(pFile, "Size", pThumbnail->GetSize());
    WriteIntField(pFile, "ImageEncoding", 0);
    pFile.FieldWriteBegin("ImageData");
    // One value per byte, handed over in runs.
    int lRun[1024];
    // The inner loop advances lAt, which is why this one has no step. With lBytes at 2500 the runs
    // hold 1024, 1024 and 452 values.
    for (int lAt = 0; lAt < lBytes;) {
        int lCount = 0;
        while (lCount < 1024 && lAt < lBytes) lRun[lCount++] = lImage[lAt++];
        pFile.FieldWriteIn(lRun, static_cast<unsigned int>(lCount));
    }
    pFile.FieldWriteEnd();
    pFile.FieldWriteBlockEnd();
    pFile.FieldWriteEnd();
    return true;
}

void KVynSummaryBlocks_WriteSceneInfo(KVyn& pFile, KVynSceneInfo* pSceneInfo) {
    if (!pSceneInfo) return;
    pFile.FieldWriteBegin("SceneInfo");
    pFile.FieldWriteC("SceneInfo::GlobalInfo");
    pFile.FieldWriteBlockBegin();
    pFile.FieldWriteBegin("Type");
    pFile.FieldWriteC("UserData");
    pFile.FieldWriteEnd();
    WriteIntField(pFile, "Version", kSceneInfoVersion);
    KVynSummaryBlocks_WriteThumbnail(pFile, pSceneInfo->GetSceneThumbnail());
    pFile.FieldWriteBegin("MetaData");
    pFile.FieldWriteBlockBegin();
    WriteIntField(pFile, "Version", kSceneInfoVersion);
    // Points at the strings inside pSceneInfo without copying them; the order here is the order in
    // the file.
    struct {
        char const* mName;
        KString const* mText;
    } const lTexts[] = {{"Title", &pSceneInfo->mTitle},       {"Subject", &pSceneInfo->mSubject},
                        {"Author", &pSceneInfo->mAuthor},     {"Keywords", &pSceneInfo->mKeywords},
                        {"Revision", &pSceneInfo->mRevision}, {"Comment", &pSceneInfo->mComment}};
    for (auto const& lText : lTexts) {
        pFile.FieldWriteBegin(lText.mName);
        pFile.FieldWriteC(lText.mText->ToChars());
        pFile.FieldWriteEnd();
    }
    pFile.FieldWriteBlockEnd();
    pFile.FieldWriteEnd();
    pFile.FieldWriteBlockEnd();
    pFile.FieldWriteEnd();
}

}  // namespace vynsdk_400
