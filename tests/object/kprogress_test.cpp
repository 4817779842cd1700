/*
 * Checks the progress reporter through its IProgress interface. Status text set on it comes back
 * as the title, while titles, values, steps and percentages passed to the other setters are
 * accepted and dropped. Cancelling is a pair of states: whether anyone has polled for it, and
 * whether it was requested. The last test covers the shared global reporter, which has to be
 * destroyed before a new one is made.
 */
#include "object/kprogress.h"

#include <gtest/gtest.h>

namespace {

struct ProgressTest : ::testing::Test {
    void SetUp() override { mProgress = KProgressCreate(); }
    void TearDown() override { mProgress->Destroy(0); }
    IProgress* mProgress = nullptr;
};

TEST_F(ProgressTest, InterfaceQueries) {
    // The result is a void pointer to the IRegister face, so it may only be cast back to
    // IRegister, not straight to IProgress.
    void* lRegister = mProgress->IQuery(0, 0);
    ASSERT_NE(nullptr, lRegister);
    EXPECT_EQ(lRegister, mProgress->IQuery(3, 0));
    EXPECT_EQ(mProgress, mProgress->IQuery(12, 0));
    // Back from the IRegister face to the same object.
    IRegister* lFace = static_cast<IRegister*>(lRegister);
    EXPECT_EQ(mProgress, lFace->IQuery(IProgress::kInterfaceId, 0));
    // Ids next to the accepted ones, such as 11 and 13 around 12, must give null too.
    for (unsigned long lId : {1ul, 2ul, 4ul, 11ul, 13ul, 0x98ABD146ul}) EXPECT_EQ(nullptr, mProgress->IQuery(lId, 0));
    // Registration is accepted and ignored.
    EXPECT_EQ(0, lFace->Register(1, nullptr, nullptr, 0));
    EXPECT_EQ(0, lFace->Unregister(1, nullptr, nullptr));
}

TEST_F(ProgressTest, StatusTexts) {
    struct StatusCase {
        char const* mWhat;
        void (*mAct)(IProgress*);
        char const* mTitle;
    } const kCases[] = {
        {"SetStatus", [](IProgress* p) { p->SetStatus("Reading nodes"); }, "Reading nodes"},
        {"WaitBegin", [](IProgress* p) { p->WaitBegin("Please wait"); }, "Please wait"},
        {"SetStatus(null)", [](IProgress* p) { p->SetStatus(nullptr); }, ""},
        {"ClearStatus", [](IProgress* p) { p->SetStatus("x"); p->ClearStatus(); }, ""},
        {"WaitDone keeps it", [](IProgress* p) { p->WaitBegin("w"); p->WaitDone(); }, "w"},
        {"the Set operations change nothing",
         [](IProgress* p) {
             EXPECT_EQ(0, p->SetProgressInfo("t", "v", 50));
             EXPECT_EQ(0, p->SetProgressTitle("t"));
             EXPECT_EQ(0, p->SetProgressValue("v"));
         },
         ""},
    };
    EXPECT_STREQ("", mProgress->GetProgressTitle());
    EXPECT_STREQ("", mProgress->GetProgressValue());
    for (StatusCase const& lCase : kCases) {
        SCOPED_TRACE(lCase.mWhat);
        // The cases share one reporter, so each starts from cleared text. Without this the "w"
        // kept by WaitDone would still be the title in the last case, which expects it empty.
        mProgress->ClearStatus();
        lCase.mAct(mProgress);
        EXPECT_STREQ(lCase.mTitle, mProgress->GetProgressTitle());
        EXPECT_STREQ("", mProgress->GetProgressValue());
    }
    mProgress->SetPixmapFilename(const_cast<char*>("icon.png"));
    EXPECT_STREQ("", mProgress->GetPixmapFilename());
}

TEST_F(ProgressTest, StepsAndSectionsChangeNothing) {
    mProgress->SetStatus("run");
    mProgress->ProgressBegin();
    mProgress->ProgressAddSteps(10);
    mProgress->DivideSection(3);
    for (int i = 0; i < 3; ++i) {
        mProgress->UpdateSection(nullptr, nullptr);
        mProgress->ProgressStep(1);
    }
    mProgress->CloseSection();
    EXPECT_EQ(0, mProgress->SetProgressPercent(80));
    mProgress->ProgressDone();
    EXPECT_EQ(0, mProgress->GetProgressPercent());
    EXPECT_STREQ("run", mProgress->GetProgressTitle());
    EXPECT_STREQ("", mProgress->GetProgressValue());
    EXPECT_FALSE(mProgress->GetCanCancelCommand());
    // The cast goes through IRegister first because that is the type the void pointer was made
    // from; only then can the compiler adjust the address to KProgress.
    EXPECT_EQ(0, static_cast<KProgress*>(static_cast<IRegister*>(mProgress->IQuery(0, 0)))->ComputePercent(5));
}

TEST_F(ProgressTest, CancelRequests) {
    EXPECT_FALSE(mProgress->GetCanCancelCommand());
    EXPECT_FALSE(mProgress->GetCancelCommand());   // polling is recorded
    EXPECT_TRUE(mProgress->GetCanCancelCommand());
    mProgress->SetCancelCommand();
    EXPECT_TRUE(mProgress->GetCancelCommand());
    EXPECT_TRUE(mProgress->GetCancelCommand());    // stays set
    mProgress->ProgressClear();
    // Asked before the next poll, since GetCancelCommand would itself set this state again, as at
    // the start of the test.
    EXPECT_FALSE(mProgress->GetCanCancelCommand());
    EXPECT_FALSE(mProgress->GetCancelCommand());
}

TEST(GlobalProgressTest, MadeOnFirstUseRemadeAfterDestroy) {
    IProgress* lFirst = KGetGlobalProgress();
    ASSERT_NE(nullptr, lFirst);
    EXPECT_EQ(lFirst, KGetGlobalProgress());
    lFirst->SetStatus("first");
    lFirst->Destroy(0);
    IProgress* lSecond = KGetGlobalProgress();
    ASSERT_NE(nullptr, lSecond);
    // The new reporter may land at the old address, so comparing pointers would prove nothing; the
    // lost "first" text does.
    EXPECT_STREQ("", lSecond->GetProgressTitle());  // a new reporter
    EXPECT_EQ(lSecond, KGetGlobalProgress());
    // Destroying some other reporter leaves the global one alone.
    KProgressCreate()->Destroy(0);
    EXPECT_EQ(lSecond, KGetGlobalProgress());
    lSecond->Destroy(0);
}

}  // namespace
