// Native stream options: defaults, bounds, copies, reset and class identity.
#include <gtest/gtest.h>

#include "nativeio/kstreamoptionsvyn.h"
#include "scene/kvynsceneinfo.h"
#include "scene/kvyntakeinfo.h"

using namespace vynsdk_400;

namespace {

// Checks the stream options object through its accessors and public fields. A fresh object must
// hold the defaults, an index outside the option or count range must be ignored on writing and
// read as false or zero, assignment must take over the source's values, and Reset must bring the
// defaults back. HasDefaults is the yardstick for both the new object and the reset one, and
// AddTake supplies the takes whose copies are followed. Silent only lends its address for
// comparing callbacks.
void Silent(char const*, char const*, float) {}

// Stops at the first mismatch. The progress callback is not looked at, so a caller that cares
// about it has to check it separately, as the reset check does.
bool HasDefaults(KStreamOptionsVyn const& pOptions) {
    for (int i = 0; i < KStreamOptionsVyn::kOptionCount; ++i) {
        // Two options are expected off and the rest on, so an option added with a default of off
        // must be named here too.
        bool lExpected = i != KStreamOptionsVyn::kNodeAnimation && i != KStreamOptionsVyn::kEmbedMedia;
        if (pOptions.GetOption((KStreamOptionsVyn::EOption)i) != lExpected) return false;
    }
    for (int i = 0; i < KStreamOptionsVyn::kContentCountCount; ++i)
        if (pOptions.GetContentCount((KStreamOptionsVyn::EContentCount)i) != 0) return false;
    return pOptions.mTakeInfo.GetCount() == 0 && pOptions.mCurrentTakeName.IsEmpty() && !pOptions.mSceneInfo &&
           !pOptions.mPasswordEnable && pOptions.mPassword.IsEmpty() && !pOptions.mTemplate;
}

// Nothing here deletes the take after Add, so its release is left to the options object.
void AddTake(KStreamOptionsVyn& pOptions, char const* pName) {
    KVynTakeInfo* lTake = new KVynTakeInfo;
    lTake->mName = pName;
    pOptions.mTakeInfo.Add(lTake);
}

TEST(KStreamOptionsVyn, DefaultsAndBounds) {
    KStreamOptionsVyn* lOptions = KStreamOptionsVynCreate();
    EXPECT_TRUE(HasDefaults(*lOptions));
    EXPECT_TRUE(lOptions->GetOption(KStreamOptionsVyn::kPivots));
    EXPECT_FALSE(lOptions->GetOption(KStreamOptionsVyn::kEmbedMedia));

    // The casts get past the enum type. Both writes ask for true, so a write that landed would
    // read back as true, and HasDefaults then shows that no valid entry was hit instead.
    lOptions->SetOption((KStreamOptionsVyn::EOption)12, true);
    lOptions->SetOption((KStreamOptionsVyn::EOption)-1, true);
    EXPECT_FALSE(lOptions->GetOption((KStreamOptionsVyn::EOption)12));
    EXPECT_FALSE(lOptions->GetOption((KStreamOptionsVyn::EOption)-1));
    EXPECT_TRUE(HasDefaults(*lOptions));
    lOptions->SetContentCount((KStreamOptionsVyn::EContentCount)6, 5);
    EXPECT_EQ(lOptions->GetContentCount((KStreamOptionsVyn::EContentCount)6), 0);
    EXPECT_EQ(lOptions->GetContentCount((KStreamOptionsVyn::EContentCount)-3), 0);

    // Each value is the opposite of its default (off to on, on to off, 0 to 7), so an ignored
    // write cannot pass.
    lOptions->SetOption(KStreamOptionsVyn::kEmbedMedia, true);
    lOptions->SetOption(KStreamOptionsVyn::kAttributes, false);
    lOptions->SetContentCount(KStreamOptionsVyn::kMediaCount, 7);
    EXPECT_TRUE(lOptions->GetOption(KStreamOptionsVyn::kEmbedMedia));
    EXPECT_FALSE(lOptions->GetOption(KStreamOptionsVyn::kAttributes));
    EXPECT_EQ(lOptions->GetContentCount(KStreamOptionsVyn::kMediaCount), 7);
    lOptions->Destroy(0);
}

TEST(KStreamOptionsVyn, CopiesOwnTakesAndShareTheSceneInfo) {
    KVynSceneInfo lSceneInfo;  // owned here, as the manager owns a reader's
    lSceneInfo.mTitle = "Shot 12";
    KStreamOptionsVyn lCopy;
    AddTake(lCopy, "stale");  // replaced by the copy
    {
        KStreamOptionsVyn* lSource = KStreamOptionsVynCreate();
        AddTake(*lSource, "Take 001");
        AddTake(*lSource, "Take 002");
        lSource->mCurrentTakeName = "Take 002";
        lSource->mSceneInfo = &lSceneInfo;
        lSource->mPasswordEnable = true;
        lSource->mPassword = "s3cret";
        lSource->mTemplate = true;
        lSource->SetOption(KStreamOptionsVyn::kNodeAnimation, true);
        lSource->SetOption(KStreamOptionsVyn::kGobos, false);
        lSource->SetContentCount(KStreamOptionsVyn::kModelCount, 12);
        lSource->SetProgressCallback(&Silent);
        lCopy = *lSource;
        // Different addresses show that the take was duplicated. This must come before Destroy,
        // after which the source can no longer be read.
        EXPECT_NE(lCopy.mTakeInfo[0], lSource->mTakeInfo[0]);
        lSource->Destroy(0);
    }
    // With "stale" still in the list the count would be 3. The assertion stops the test here
    // because the next lines index both takes.
    ASSERT_EQ(lCopy.mTakeInfo.GetCount(), 2);
    EXPECT_STREQ(lCopy.mTakeInfo[0]->mName.ToChars(), "Take 001");
    EXPECT_STREQ(lCopy.mTakeInfo[1]->mName.ToChars(), "Take 002");
    EXPECT_STREQ(lCopy.mCurrentTakeName.ToChars(), "Take 002");
    // The source's destruction left the shared scene info alone.
    EXPECT_EQ(lCopy.mSceneInfo, &lSceneInfo);
    EXPECT_STREQ(lCopy.mSceneInfo->mTitle.ToChars(), "Shot 12");
    EXPECT_TRUE(lCopy.mPasswordEnable);
    EXPECT_STREQ(lCopy.mPassword.ToChars(), "s3cret");
    EXPECT_TRUE(lCopy.mTemplate);
    EXPECT_TRUE(lCopy.GetOption(KStreamOptionsVyn::kNodeAnimation));
    EXPECT_FALSE(lCopy.GetOption(KStreamOptionsVyn::kGobos));
    EXPECT_EQ(lCopy.GetContentCount(KStreamOptionsVyn::kModelCount), 12);
    EXPECT_EQ(lCopy.GetProgressCallback(), &Silent);

    KStreamOptionsVyn const& lSame = lCopy;
    lCopy = lSame;  // assignment to itself keeps everything
    // An assignment that emptied the take list before copying from it would lose both takes here.
    EXPECT_EQ(lCopy.mTakeInfo.GetCount(), 2);
    EXPECT_STREQ(lCopy.mTakeInfo[1]->mName.ToChars(), "Take 002");

    // Reset through the base: takes go, the scene info is forgotten, not destroyed.
    KStreamOptions* lBase = &lCopy;
    lBase->Reset();
    EXPECT_TRUE(HasDefaults(lCopy));
    // HasDefaults leaves the callback out, so this is what shows that Reset dropped it.
    EXPECT_NE(lCopy.GetProgressCallback(), &Silent);
    EXPECT_STREQ(lSceneInfo.mTitle.ToChars(), "Shot 12");
}

TEST(KStreamOptionsVyn, ClassIdentity) {
    KStreamOptionsVyn* lOptions = KStreamOptionsVynCreate();
    EXPECT_GT(KStreamOptionsVyn::ClassId, 2);
    EXPECT_NE(KStreamOptionsVyn::ClassId, KStreamOptions::ClassId);
    EXPECT_EQ(lOptions->GetClassId(), KStreamOptionsVyn::ClassId);
    EXPECT_EQ(KPlug_GetClassId("KStreamOptionsVyn"), KStreamOptionsVyn::ClassId);
    EXPECT_STREQ(lOptions->GetClassIdName(), "KStreamOptionsVyn");
    EXPECT_EQ(lOptions->GetClassDefinition(), &KStreamOptionsVyn::ClassDefinition);
    EXPECT_EQ(KStreamOptionsVyn::ClassDefinition.mParent, &KStreamOptions::ClassDefinition);
    // Is has to accept the object's own class and each ancestor up to KPlug; the id is printed to
    // tell which one failed.
    for (int lId : {KStreamOptionsVyn::ClassId, KStreamOptions::ClassId, KObject::ClassId, KPlug::ClassId})
        EXPECT_TRUE(lOptions->Is(lId)) << lId;
    EXPECT_FALSE(lOptions->Is(0));
    EXPECT_FALSE(lOptions->Is(KPlug_GetClassId("KVynPropertyHandler")));
    KStreamOptions lPlain;
    // The relation runs one way: a plain base object is not one of the derived class.
    EXPECT_FALSE(lPlain.Is(KStreamOptionsVyn::ClassId));
    KObject lObject;
    EXPECT_EQ(lOptions->GetClassGroupId(), lObject.GetClassGroupId());
    EXPECT_STREQ(lOptions->GetClassGroupName(), lObject.GetClassGroupName());
    lOptions->Destroy(0);
}

}  // namespace
