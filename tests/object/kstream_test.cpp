/*
 * Tests file streams and the functions that make them from a file name. Creators are registered by
 * group and extension; KStreamGet looks one up, makes a stream and keeps it only if the file is
 * found, while KStreamGetNoCheck skips that test. KStreamReadObject then opens the stream and
 * KStreamWriteObject creates it, with a close after success. The test classes report to a shared
 * TraceStream, whose live count must be back at 0 in TearDown. The registry and the resource path
 * are global, so the fixture resets both around each test.
 */
#include "object/kstream.h"

#include <gtest/gtest.h>

#include <string>

#include "kernel/base/kbaselib.h"
#include "object/kobjectregistry.h"
#include "tests/support/testsupport.h"

namespace {

// What the test streams and objects did.
struct TraceStream {
    int mLive = 0;          // test streams and plain objects alive
    int mCreated = 0;
    int mOpens = 0;
    int mCreates = 0;
    int mCloses = 0;
    bool mOpenResult = true;
    bool mCreateResult = true;
    HdlKObject mOpenedObject;  // what an open reads into
};
// The creators and test classes reach the running test's trace through this pointer. It must stay
// set as long as one of their objects lives, because the live count is also written when they go.
TraceStream* gTraceStream = nullptr;

class TestStream : public KStream {
public:
    TestStream() { ++gTraceStream->mLive; }
    ~TestStream() override { --gTraceStream->mLive; }
    bool StreamOpen(HdlKStreamOptions pOptions) override {
        EXPECT_TRUE(pOptions.IsNull());
        ++gTraceStream->mOpens;
        // Without an object here the stream keeps whatever the caller put in, which is how the
        // read test gets the given object back.
        if (gTraceStream->mOpenResult && !gTraceStream->mOpenedObject.IsNull()) SetObject(gTraceStream->mOpenedObject);
        return gTraceStream->mOpenResult;
    }
    bool StreamCreate(HdlKStreamOptions pOptions) override {
        EXPECT_TRUE(pOptions.IsNull());
        ++gTraceStream->mCreates;
        return gTraceStream->mCreateResult;
    }
    bool StreamClose() override {
        ++gTraceStream->mCloses;
        return true;
    }
};

// An object that is no stream.
class NotAStream : public KObject {
public:
    NotAStream() { ++gTraceStream->mLive; }
    ~NotAStream() override { --gTraceStream->mLive; }
};

// Not a KObject at all, and IQuery answers nothing, so a caller has no way to turn it into a
// stream and can do no more than destroy it.
class PlainObjectStream : public IKObject {
public:
    PlainObjectStream() { ++gTraceStream->mLive; }
    void* IQuery(unsigned long, int) override { return nullptr; }
    void Destroy(int) override {
        --gTraceStream->mLive;
        delete this;
    }
};

IKObject* CreateTestStream(IKObject*, char const*, void*) {
    ++gTraceStream->mCreated;
    return new TestStream;
}
IKObject* CreateNotAStream(IKObject*, char const*, void*) {
    ++gTraceStream->mCreated;
    return new NotAStream;
}
IKObject* CreatePlainObject(IKObject*, char const*, void*) {
    ++gTraceStream->mCreated;
    return new PlainObjectStream;
}

int Register(char const* pGroup, char const* pExtension, kObjectCreateFunction pCreator) {
    return Object_Register(pGroup, pExtension, "", pCreator, true, "", HdlKObject());
}

struct StreamTest : ::testing::Test {
    void SetUp() override {
        gTraceStream = &mTrace;
        // Entries left by earlier tests would otherwise decide which creators are found.
        Object_UnregisterAll();
        ASSERT_TRUE(vyntest::WriteText(mDir.File("scene.tst"), "data"));
        // A folder apart from mDir, so a test can tell which of the two a file was found in.
        KStreamSetResourcePath(mResources.Path().c_str());
    }
    void TearDown() override {
        Object_UnregisterAll();
        KStreamSetResourcePath("");
        EXPECT_EQ(0, mTrace.mLive) << "every stream and refused object is destroyed";
        gTraceStream = nullptr;
    }
    std::string File(char const* pName) { return mDir.File(pName); }

    TraceStream mTrace;
    vyntest::TempDir mDir;
    vyntest::TempDir mResources;
};

TEST_F(StreamTest, BaseStream) {
    KStream* lStream = new KStream;
    EXPECT_STREQ("", lStream->GetFileName());
    EXPECT_TRUE(lStream->GetObject().IsNull());
    EXPECT_FALSE(lStream->IsStreamExist());
    lStream->SetFileName(File("scene.tst").c_str());
    EXPECT_EQ(File("scene.tst"), lStream->GetFileName());
    EXPECT_TRUE(lStream->IsStreamExist());
    EXPECT_TRUE(lStream->IsStreamValid());
    lStream->SetFileName(File("absent.tst").c_str());
    EXPECT_FALSE(lStream->IsStreamValid());
    // Null is taken as an empty name.
    lStream->SetFileName(nullptr);
    EXPECT_STREQ("", lStream->GetFileName());

    EXPECT_EQ(nullptr, lStream->StreamGetCreateOptions());
    EXPECT_EQ(nullptr, lStream->StreamGetOpenOptions());
    lStream->StreamReleaseOptions(nullptr);
    KStreamOptions* lOptions = new KStreamOptions;
    // The base class refuses to create, open or close; a derived stream has to override these to
    // do anything.
    EXPECT_FALSE(lStream->StreamCreate(HdlKStreamOptions(lOptions)));
    EXPECT_FALSE(lStream->StreamOpen(HdlKStreamOptions(lOptions)));
    lOptions->Destroy(0);
    EXPECT_FALSE(lStream->StreamClose());
    EXPECT_FALSE(lStream->StreamIsContinuous());

    KObject* lObject = new KObject;
    lStream->SetObject(HdlKObject(lObject));
    EXPECT_EQ(lObject, lStream->GetObject().Get());
    // The handle follows the object: once it is destroyed, Get gives null instead of the old
    // address.
    lObject->Destroy(0);
    EXPECT_EQ(nullptr, lStream->GetObject().Get());

    EXPECT_EQ(KStream::ClassId, KPlug_GetClassId("KStream"));
    EXPECT_STREQ("KStream", lStream->GetClassIdName());
    EXPECT_TRUE(lStream->Is(KStream::ClassId));
    EXPECT_TRUE(lStream->Is(KObject::ClassId));
    EXPECT_TRUE(lStream->Is(KPlug::ClassId));
    EXPECT_FALSE(lStream->Is(KStreamOptions::ClassId));
    EXPECT_NE(KStream::ClassId, KStreamOptions::ClassId);
    lStream->Destroy(0);
}

// A stream whose own test of existence decides validity.
TEST_F(StreamTest, ValidityFollowsTheExistenceOverride) {
    // No file name is set here, yet IsStreamValid returns true, so it goes by the virtual
    // IsStreamExist and not by a file check of its own.
    struct AlwaysThere : KStream {
        bool IsStreamExist() override { return true; }
    };
    AlwaysThere* lStream = new AlwaysThere;
    EXPECT_TRUE(lStream->IsStreamValid());
    lStream->Destroy(0);
}

TEST_F(StreamTest, NoRegisteredStreamGivesNothing) {
    for (bool lSearch : {false, true}) {
        EXPECT_TRUE(KStreamGet(File("scene.tst").c_str(), nullptr, lSearch).IsNull());
        EXPECT_TRUE(KStreamGet(File("absent.tst").c_str(), "Readers", lSearch).IsNull());
    }
    EXPECT_TRUE(KStreamGetNoCheck(File("scene.tst").c_str(), nullptr).IsNull());
    EXPECT_TRUE(KStreamReadObject(File("scene.tst").c_str(), HdlKObject(), nullptr, true).IsNull());
    EXPECT_FALSE(KStreamWriteObject(File("out.tst").c_str(), HdlKObject(), nullptr));
    EXPECT_TRUE(KStreamGet(nullptr, nullptr, true).IsNull());
    EXPECT_TRUE(KStreamGetNoCheck(nullptr, nullptr).IsNull());
}

TEST_F(StreamTest, StreamsAreMadeByExtensionAndGroup) {
    Register("", "tst", CreateTestStream);
    // Registered as TST under Readers and later asked for as tst under readers: the case of
    // neither matters.
    Register("Readers", "TST", CreateTestStream);

    HdlKStream lStream = KStreamGet(File("scene.tst").c_str(), nullptr, false);
    ASSERT_NE(nullptr, lStream.Get());
    EXPECT_TRUE(lStream.Get()->Is(KStream::ClassId));
    EXPECT_EQ(File("scene.tst"), lStream->GetFileName());
    EXPECT_TRUE(lStream == HdlKStream(lStream.Get())) << "the stream's own handle";
    lStream->Destroy(0);

    lStream = KStreamGet(File("scene.tst").c_str(), "readers", false);
    ASSERT_NE(nullptr, lStream.Get());
    lStream->Destroy(0);
    EXPECT_EQ(2, mTrace.mCreated);
    // A named group does not fall back to the entry without a group, and an unknown extension
    // finds nothing; no creator runs in either case, so the count stays at 2.
    EXPECT_TRUE(KStreamGet(File("scene.tst").c_str(), "Writers", false).IsNull());
    EXPECT_TRUE(KStreamGet(File("scene.obj").c_str(), nullptr, false).IsNull());
    EXPECT_EQ(2, mTrace.mCreated);
}

TEST_F(StreamTest, MissingFilesAndTheResourcePath) {
    Register("", "tst", CreateTestStream);
    ASSERT_TRUE(vyntest::WriteText(mResources.File("shared.tst"), "data"));

    // Not found: the new stream is destroyed.
    EXPECT_TRUE(KStreamGet("shared.tst", nullptr, false).IsNull());
    EXPECT_TRUE(KStreamGet(File("absent.tst").c_str(), nullptr, true).IsNull());
    // Both failed calls made a stream first and checked for the file afterwards, hence two
    // creations and none left alive.
    EXPECT_EQ(2, mTrace.mCreated);
    EXPECT_EQ(0, mTrace.mLive);

    // The bare name is looked for in the resource folder, and the stream gets the full path of
    // what was found.
    HdlKStream lStream = KStreamGet("shared.tst", nullptr, true);
    ASSERT_NE(nullptr, lStream.Get());
    EXPECT_EQ(mResources.Path() + "/shared.tst", lStream->GetFileName());
    lStream->Destroy(0);

    // Without the check the name is taken as it is.
    lStream = KStreamGetNoCheck(File("absent.tst").c_str(), nullptr);
    ASSERT_NE(nullptr, lStream.Get());
    EXPECT_EQ(File("absent.tst"), lStream->GetFileName());
    lStream->Destroy(0);
}

TEST_F(StreamTest, FileNamesWithoutExtensionAskForTheEmptyEntry) {
    Register("", "", CreateTestStream);
    // Only the empty extension is registered, so a stream is made exactly when the name has none.
    // A dot before the last separator belongs to a folder, as in dir.d/plain, and both kinds of
    // slash count as separators.
    struct Case {
        char const* mName;
        bool mMade;
    } const kCases[] = {
        {"plain", true},
        {"dir.d/plain", true},
        {"dir.d\\plain", true},
        {"plain.tst", false},
        {"dir/plain.", true},  // a dot with nothing after it
    };
    for (Case const& lCase : kCases) {
        HdlKStream lStream = KStreamGetNoCheck(lCase.mName, nullptr);
        EXPECT_EQ(lCase.mMade, lStream.Get() != nullptr) << lCase.mName;
        if (KStream* lMade = lStream.Get()) lMade->Destroy(0);
    }
}

TEST_F(StreamTest, ObjectsThatAreNoStreamsAreRefused) {
    Register("", "kob", CreateNotAStream);
    Register("", "iko", CreatePlainObject);
    ASSERT_TRUE(vyntest::WriteText(File("a.kob"), "x"));
    ASSERT_TRUE(vyntest::WriteText(File("a.iko"), "x"));
    EXPECT_TRUE(KStreamGet(File("a.kob").c_str(), nullptr, false).IsNull());
    EXPECT_TRUE(KStreamGet(File("a.iko").c_str(), nullptr, false).IsNull());
    EXPECT_TRUE(KStreamGetNoCheck(File("a.kob").c_str(), nullptr).IsNull());
    EXPECT_TRUE(KStreamReadObject(File("a.kob").c_str(), HdlKObject(), nullptr, false).IsNull());
    EXPECT_FALSE(KStreamWriteObject(File("a.iko").c_str(), HdlKObject(), nullptr));
    // Five calls, five objects: each call ran its creator before finding that the result was no
    // stream.
    EXPECT_EQ(5, mTrace.mCreated);
    EXPECT_EQ(0, mTrace.mLive) << "each refused object was destroyed";
}

TEST_F(StreamTest, ReadingThroughAStream) {
    Register("", "tst", CreateTestStream);
    KObject* lGiven = new KObject;
    KObject* lRead = new KObject;

    mTrace.mOpenedObject = HdlKObject(lRead);
    // StreamOpen puts lRead in place of lGiven, and the read returns what the stream holds after
    // opening.
    HdlKObject lResult = KStreamReadObject(File("scene.tst").c_str(), HdlKObject(lGiven), nullptr, false);
    EXPECT_EQ(lRead, lResult.Get());
    EXPECT_EQ(1, mTrace.mOpens);
    EXPECT_EQ(1, mTrace.mCloses);

    // An open that keeps the given object hands that one back.
    mTrace.mOpenedObject = HdlKObject();
    EXPECT_EQ(lGiven, KStreamReadObject(File("scene.tst").c_str(), HdlKObject(lGiven), nullptr, false).Get());

    // A failed open gives nothing and closes nothing.
    mTrace.mOpenResult = false;
    EXPECT_TRUE(KStreamReadObject(File("scene.tst").c_str(), HdlKObject(lGiven), nullptr, false).IsNull());
    EXPECT_EQ(3, mTrace.mOpens);
    // Three opens but two closes, since the failed one was not followed by a close.
    EXPECT_EQ(2, mTrace.mCloses);
    // A file that is not there is never opened.
    EXPECT_TRUE(KStreamReadObject(File("absent.tst").c_str(), HdlKObject(lGiven), nullptr, false).IsNull());
    EXPECT_EQ(3, mTrace.mOpens);
    lGiven->Destroy(0);
    lRead->Destroy(0);
}

TEST_F(StreamTest, WritingThroughAStream) {
    Register("", "tst", CreateTestStream);
    KObject* lObject = new KObject;
    // new.tst does not exist, which does not stop a write: the file is not required before
    // StreamCreate.
    EXPECT_TRUE(KStreamWriteObject(File("new.tst").c_str(), HdlKObject(lObject), nullptr));
    EXPECT_EQ(1, mTrace.mCreates);
    EXPECT_EQ(1, mTrace.mCloses);
    mTrace.mCreateResult = false;
    EXPECT_FALSE(KStreamWriteObject(File("new.tst").c_str(), HdlKObject(lObject), nullptr));
    EXPECT_EQ(2, mTrace.mCreates);
    EXPECT_EQ(1, mTrace.mCloses);
    lObject->Destroy(0);
}

TEST(StreamResourcePath, DefaultsToTheSystemFolderOfTheMasterDirectory) {
    // Copied into a string to put the directory back at the end, because the setting is global.
    std::string lMaster = KLib_GetMasterDirectory();
    KLib_SetMasterDirectory("/opt/vyn");
    // An empty or null path drops the current one, so that the default is built anew from the
    // master directory in force; without that, the later change to /elsewhere has no effect.
    KStreamSetResourcePath("");
    EXPECT_STREQ("/opt/vyn/system", KStreamGetResourcePath());
    // The default is kept once made.
    KLib_SetMasterDirectory("/elsewhere");
    EXPECT_STREQ("/opt/vyn/system", KStreamGetResourcePath());
    EXPECT_TRUE(KStreamSetResourcePath("/data/resources"));
    EXPECT_STREQ("/data/resources", KStreamGetResourcePath());
    EXPECT_TRUE(KStreamSetResourcePath(nullptr));
    EXPECT_STREQ("/elsewhere/system", KStreamGetResourcePath());
    KLib_SetMasterDirectory(lMaster.c_str());
    // Drops the default made from /elsewhere, which would otherwise stay for later tests.
    KStreamSetResourcePath("");
}

}  // namespace
