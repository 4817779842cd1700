/*
 * Copies and empties a scene's description; both treat the thumbnail as a bare pointer, so after
 * an assignment two infos point to the same one and emptying either leaves that object alive.
 */
#include "scene/kvynsceneinfo.h"

namespace vynsdk_400 {

KVynSceneInfo& KVynSceneInfo::operator=(KVynSceneInfo const& pOther) {
    if (this == &pOther) return *this;
    mTitle = pOther.mTitle;
    mSubject = pOther.mSubject;
    mAuthor = pOther.mAuthor;
    mKeywords = pOther.mKeywords;
    mRevision = pOther.mRevision;
    mComment = pOther.mComment;
    mSceneThumbnail = pOther.mSceneThumbnail;
    return *this;
}

void KVynSceneInfo::Clear() {
    mTitle.Empty();
    mSubject.Empty();
    mAuthor.Empty();
    mKeywords.Empty();
    mRevision.Empty();
    mComment.Empty();
    mSceneThumbnail = nullptr;
}

}  // namespace vynsdk_400
