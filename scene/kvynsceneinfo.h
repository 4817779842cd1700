// KVynSceneInfo: a scene's descriptive texts and the thumbnail it points to
// (the manager owns thumbnails; the info never destroys one).
#pragma once

#include "kernel/strings/kstring.h"

namespace vynsdk_400 {

class KVynThumbnail;

class KVynSceneInfo {
public:
    KVynSceneInfo() : mSceneThumbnail(nullptr) {}
    ~KVynSceneInfo() {}
    // Copies the six texts and the thumbnail pointer.
    KVynSceneInfo& operator=(KVynSceneInfo const& pOther);

    KVynThumbnail* GetSceneThumbnail() const { return mSceneThumbnail; }
    void SetSceneThumbnail(KVynThumbnail* pThumbnail) { mSceneThumbnail = pThumbnail; }
    // Empties the texts and forgets the thumbnail.
    void Clear();

    KString mTitle;
    KString mSubject;
    KString mAuthor;
    KString mKeywords;
    KString mRevision;
    KString mComment;

private:
    KVynSceneInfo(KVynSceneInfo const&) = delete;

    KVynThumbnail* mSceneThumbnail;
};

}  // namespace vynsdk_400
