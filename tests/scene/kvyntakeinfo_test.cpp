/*
 * Checks what a new KVynTakeInfo starts with, then that copy construction and assignment carry its
 * fields over while the thumbnail is passed on as a bare pointer.
 */
#include "scene/kvyntakeinfo.h"

#include <gtest/gtest.h>

#include "scene/kvynthumbnail.h"

using namespace vynsdk_400;

TEST(KVynTakeInfo, DefaultsSelectAndAddTheOffset) {
    KVynTakeInfo lInfo;
    EXPECT_TRUE(lInfo.mSelect);
    EXPECT_EQ(1, lInfo.mImportOffsetType);
    EXPECT_EQ(KTime(0), lInfo.mImportOffset);
    EXPECT_EQ(KTime(0), lInfo.mLocalTimeSpanStop);
    EXPECT_EQ(nullptr, lInfo.GetTakeThumbnail());
    EXPECT_STREQ("", lInfo.mName.Buffer());
}

TEST(KVynTakeInfo, CopiesShareTheThumbnailAndNeverFreeIt) {
    // Lives on the stack and outlives the copies made in the inner block; a copy that deleted it
    // would go wrong at its own end.
    KVynThumbnail lThumb;
    KVynTakeInfo lInfo;
    lInfo.mName = "Take 001";
    lInfo.mDescription = "walk";
    lInfo.mImportOffsetType = 2;
    lInfo.mReferenceTimeSpanStop = KTime(KTime::kOneSecond);
    lInfo.SetTakeThumbnail(&lThumb);
    {
        KVynTakeInfo lCopy(lInfo);
        EXPECT_STREQ("Take 001", lCopy.mName.Buffer());
        EXPECT_EQ(&lThumb, lCopy.GetTakeThumbnail());
        KVynTakeInfo lAssigned;
        lAssigned = lInfo;
        EXPECT_STREQ("walk", lAssigned.mDescription.Buffer());
        EXPECT_EQ(2, lAssigned.mImportOffsetType);
        EXPECT_EQ(KTime(KTime::kOneSecond), lAssigned.mReferenceTimeSpanStop);
    }
    // Both copies are gone; the thumbnail is still whole.
    lThumb.SetSize(KVynThumbnail::k64x64);
    // 64 * 64 pixels at 3 bytes each make 12288.
    EXPECT_EQ(12288, lThumb.GetSizeInBytes());
}
