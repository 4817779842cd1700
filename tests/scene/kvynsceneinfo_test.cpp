/*
 * Checks that assigning a scene info copies its six texts but shares the thumbnail by pointer, and
 * that clearing the source empties it without touching the copy or the thumbnail.
 */
#include "scene/kvynsceneinfo.h"

#include <gtest/gtest.h>

#include "scene/kvynthumbnail.h"

using vynsdk_400::KVynSceneInfo;
using vynsdk_400::KVynThumbnail;

namespace {

TEST(KVynSceneInfo, AssignCopiesTextsAndThumbnailClearForgetsThem) {
    KVynThumbnail lThumbnail;
    lThumbnail.SetSize(KVynThumbnail::k64x64);
    KVynSceneInfo lInfo;
    // A new info starts with no thumbnail and an empty title, so the later checks can't pass on
    // leftovers.
    EXPECT_EQ(lInfo.GetSceneThumbnail(), nullptr);
    EXPECT_TRUE(lInfo.mTitle.IsEmpty());
    lInfo.mTitle = "Title";
    lInfo.mSubject = "Subject";
    lInfo.mAuthor = "Author";
    lInfo.mKeywords = "Keywords";
    lInfo.mRevision = "Revision";
    lInfo.mComment = "Comment";
    lInfo.SetSceneThumbnail(&lThumbnail);

    KVynSceneInfo lCopy;
    lCopy = lInfo;
    EXPECT_STREQ(lCopy.mTitle.ToChars(), "Title");
    EXPECT_STREQ(lCopy.mSubject.ToChars(), "Subject");
    EXPECT_STREQ(lCopy.mAuthor.ToChars(), "Author");
    EXPECT_STREQ(lCopy.mKeywords.ToChars(), "Keywords");
    EXPECT_STREQ(lCopy.mRevision.ToChars(), "Revision");
    EXPECT_STREQ(lCopy.mComment.ToChars(), "Comment");
    // The same address, not an equal thumbnail: lThumbnail is a local, so neither info may delete
    // it.
    EXPECT_EQ(lCopy.GetSceneThumbnail(), &lThumbnail);

    lInfo.Clear();
    EXPECT_TRUE(lInfo.mTitle.IsEmpty());
    EXPECT_TRUE(lInfo.mComment.IsEmpty());
    EXPECT_EQ(lInfo.GetSceneThumbnail(), nullptr);
    // The former thumbnail lives on.
    EXPECT_NE(lThumbnail.GetThumbnailImage(), nullptr);
    // Read after the source was cleared, so the copy can't be sharing its text.
    EXPECT_STREQ(lCopy.mAuthor.ToChars(), "Author");
}

}  // namespace
