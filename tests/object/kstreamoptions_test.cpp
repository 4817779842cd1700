/*
 * Checks how KStreamOptions holds one progress callback and a few numbered message callbacks. The
 * fixture points a file-wide pointer at its own vector, so that plain functions, which carry no
 * state, can log what reached them. SetAll fills the slots with distinguishable callbacks and
 * HasDefaults tells whether the empty ones are in place. The tests use this pair to follow the
 * callbacks through calls, resets, null or out-of-range settings, assignment and a subclass, and
 * the last one checks the class identity.
 */
#include "object/kstreamoptions.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "object/kstream.h"

namespace {

// Set only between SetUp and TearDown of StreamOptionsTest; RecordProgress and AnswerYes
// dereference it without a check, so they must not run outside that fixture.
std::vector<std::string>* gCalls = nullptr;

// A null title is logged as "null", but pText must not be null because it is appended straight to
// a std::string. The percentage is cut to an integer, so 42.0f is logged as "42" and the expected
// text needs no decimals.
void RecordProgress(char const* pTitle, char const* pText, float pPercent) {
    gCalls->push_back(std::string("progress:") + (pTitle ? pTitle : "null") + ":" + pText + ":" +
                      std::to_string(static_cast<int>(pPercent)));
}

// The three answers differ (1, 2, 3) and ignore the default passed in, so the result alone tells
// which slot was called. Only this one logs, which is why three Message calls leave a single
// "message:" entry.
int AnswerYes(char const* pCaption, char const*, char const*, char const*, char const*, int) {
    gCalls->push_back(std::string("message:") + pCaption);
    return 1;
}
int AnswerNo(char const*, char const*, char const*, char const*, char const*, int) { return 2; }
int AnswerCancel(char const*, char const*, char const*, char const*, char const*, int) { return 3; }

// Compares function addresses, so a callback that merely behaves like the empty one would not
// pass.
bool HasDefaults(KStreamOptions const& pOptions) {
    if (pOptions.GetProgressCallback() != &EmptyProgressUpdateCallback) return false;
    for (int i = 0; i < KStreamOptions::kMessageCallbackCount; ++i)
        if (pOptions.GetMessageCallback(i) != &EmptyMessageCallback) return false;
    return true;
}

// Each message slot gets a different function, so a mixed-up index shows in the result.
void SetAll(KStreamOptions& pOptions) {
    pOptions.SetProgressCallback(RecordProgress);
    pOptions.SetMessageCallback(0, AnswerYes);
    pOptions.SetMessageCallback(1, AnswerNo);
    pOptions.SetMessageCallback(2, AnswerCancel);
}

// Options of a format: its own field, reset after the base's.
class FormatOptions : public KStreamOptions {
public:
    // Runs after the member initialiser, so a new object ends with mLevel 5, not 0. The qualified
    // name fixes the call to this class's version.
    FormatOptions() { FormatOptions::Reset(); }
    void Reset() override {
        // An override replaces the base version, so without this call the callbacks would survive
        // a reset.
        KStreamOptions::Reset();
        mLevel = 5;
    }
    FormatOptions& operator=(FormatOptions const& pOther) {
        // A hand-written assignment operator does not assign the base by itself; leaving this out
        // would copy mLevel and drop the callbacks.
        KStreamOptions::operator=(pOther);
        mLevel = pOther.mLevel;
        return *this;
    }
    int mLevel = 0;
};

struct StreamOptionsTest : ::testing::Test {
    // googletest builds a new fixture object for each test, so every test starts with an empty
    // log.
    void SetUp() override { gCalls = &mCalls; }
    void TearDown() override { gCalls = nullptr; }
    std::vector<std::string> mCalls;
};

TEST_F(StreamOptionsTest, EmptyMessageCallbackAnswersTheCallersDefault) {
    // Negative and extreme values show that the default comes back untouched, with no clamping.
    for (int lDefault : {0, 1, -5, 7, INT_MIN, INT_MAX})
        EXPECT_EQ(lDefault, EmptyMessageCallback("Error", "text", "Ok", nullptr, nullptr, lDefault));
    EmptyProgressUpdateCallback(nullptr, "text", 50.0f);  // does nothing, and takes a null title
}

TEST_F(StreamOptionsTest, NewOptionsHaveTheEmptyCallbacks) {
    KStreamOptions lOptions;
    EXPECT_TRUE(HasDefaults(lOptions));
    // A caller without hooks gets its own default back.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(i + 10, lOptions.Message(i, "Warning", "t", "Ok", nullptr, nullptr, i + 10));
    lOptions.ProgressUpdate(nullptr, "Storing models", 10.0f);
    EXPECT_TRUE(mCalls.empty());
}

TEST_F(StreamOptionsTest, CallbacksAreCalledAndResetRestoresTheDefaults) {
    KStreamOptions lOptions;
    SetAll(lOptions);
    lOptions.ProgressUpdate(nullptr, "Reading", 42.0f);
    EXPECT_EQ(1, lOptions.Message(0, "Time Code File", "Load?", "Yes", "No", nullptr, 0));
    EXPECT_EQ(2, lOptions.Message(1, "Error", "bad", "Ok", nullptr, nullptr, 0));
    EXPECT_EQ(3, lOptions.Message(2, "Error", "bad", "Ok", nullptr, nullptr, 0));
    EXPECT_EQ((std::vector<std::string>{"progress:null:Reading:42", "message:Time Code File"}), mCalls);

    // Reset has to clear the progress callback and all message slots, since HasDefaults looks at
    // each of them.
    lOptions.Reset();
    EXPECT_TRUE(HasDefaults(lOptions));
}

TEST_F(StreamOptionsTest, NullAndOutOfRangeSettings) {
    KStreamOptions lOptions;
    SetAll(lOptions);
    // Null is not stored: the slot goes back to the empty function, so a caller can use the
    // getter's result without a null check.
    lOptions.SetProgressCallback(nullptr);
    lOptions.SetMessageCallback(1, nullptr);
    EXPECT_EQ(&EmptyProgressUpdateCallback, lOptions.GetProgressCallback());
    EXPECT_EQ(&EmptyMessageCallback, lOptions.GetMessageCallback(1));
    EXPECT_EQ(&AnswerYes, lOptions.GetMessageCallback(0));
    // Indexes outside 0..2 change nothing and answer the default.
    lOptions.SetMessageCallback(3, AnswerNo);
    lOptions.SetMessageCallback(-1, AnswerNo);
    EXPECT_EQ(&EmptyMessageCallback, lOptions.GetMessageCallback(3));
    EXPECT_EQ(&EmptyMessageCallback, lOptions.GetMessageCallback(-1));
    EXPECT_EQ(9, lOptions.Message(3, "c", "t", nullptr, nullptr, nullptr, 9));
    // Slot 2 is the neighbour of the rejected index 3, so this shows that the write did not land
    // beside its target.
    EXPECT_EQ(&AnswerCancel, lOptions.GetMessageCallback(2));
}

TEST_F(StreamOptionsTest, AssignmentCopiesOnlyTheCallbacks) {
    KStreamOptions lSource;
    SetAll(lSource);
    lSource.SetObjectName("Source");
    KStreamOptions lTarget;
    lTarget.SetObjectName("Target");
    // Taken before the assignment, to show afterwards that the target keeps its own handle as well
    // as its name.
    HdlKPlug lTargetHdl = lTarget.GetHdl();

    KStreamOptions& lResult = (lTarget = lSource);
    EXPECT_EQ(&lTarget, &lResult);
    EXPECT_EQ(&RecordProgress, lTarget.GetProgressCallback());
    EXPECT_EQ(&AnswerYes, lTarget.GetMessageCallback(0));
    EXPECT_EQ(&AnswerNo, lTarget.GetMessageCallback(1));
    EXPECT_EQ(&AnswerCancel, lTarget.GetMessageCallback(2));
    EXPECT_STREQ("Target", lTarget.GetObjectName());
    EXPECT_TRUE(lTargetHdl == lTarget.GetHdl());
    EXPECT_STREQ("Source", lSource.GetObjectName());

    // Assigning defaults back clears the hooks; self-assignment keeps them.
    KStreamOptions& lSelf = lSource;
    // lSelf is another name for lSource, so source and target are the same object here.
    lSource = lSelf;
    EXPECT_EQ(&RecordProgress, lSource.GetProgressCallback());
    KStreamOptions lDefaults;
    lSource = lDefaults;
    EXPECT_TRUE(HasDefaults(lSource));
}

TEST_F(StreamOptionsTest, SubclassResetAndAssignmentBuildOnTheBase) {
    FormatOptions lOptions;
    EXPECT_EQ(5, lOptions.mLevel);
    EXPECT_TRUE(HasDefaults(lOptions));
    SetAll(lOptions);
    lOptions.mLevel = 9;
    KStreamOptions* lBase = &lOptions;
    lBase->Reset();  // virtual: the format's own Reset
    EXPECT_EQ(5, lOptions.mLevel);
    EXPECT_TRUE(HasDefaults(lOptions));

    FormatOptions lOther;
    SetAll(lOther);
    // Differs from the 5 that Reset sets, so the 1 found after the assignment can only have been
    // copied.
    lOther.mLevel = 1;
    lOptions = lOther;
    EXPECT_EQ(1, lOptions.mLevel);
    EXPECT_EQ(&AnswerNo, lOptions.GetMessageCallback(1));
}

TEST_F(StreamOptionsTest, ClassIdentity) {
    // Made with new because Destroy(0) ends it at the bottom of the test; no delete may follow.
    KStreamOptions* lOptions = new KStreamOptions;
    EXPECT_GT(KStreamOptions::ClassId, 2);
    EXPECT_EQ(KStreamOptions::ClassId, lOptions->GetClassId());
    EXPECT_EQ(KStreamOptions::ClassId, KPlug_GetClassId("KStreamOptions"));
    EXPECT_STREQ("KStreamOptions", lOptions->GetClassIdName());
    EXPECT_EQ(&KStreamOptions::ClassDefinition, lOptions->GetClassDefinition());
    EXPECT_TRUE(lOptions->Is(KStreamOptions::ClassId));
    EXPECT_TRUE(lOptions->Is(KObject::ClassId));
    EXPECT_TRUE(lOptions->Is(KPlug::ClassId));
    EXPECT_FALSE(lOptions->Is(KStream::ClassId));
    // A plain KObject serves as the reference: the options must report the same class group,
    // whatever its id and name are.
    KObject lObject;
    EXPECT_EQ(lObject.GetClassGroupId(), lOptions->GetClassGroupId());
    EXPECT_STREQ(lObject.GetClassGroupName(), lOptions->GetClassGroupName());
    EXPECT_EQ(lOptions, lOptions->IQuery(KObject::kInterfaceId, 0));
    lOptions->Destroy(0);
}

}  // namespace
