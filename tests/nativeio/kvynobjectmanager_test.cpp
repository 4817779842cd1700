// The object event manager and the temporary media files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "kernel/io/kpath.h"
#include "nativeio/ktemporaryfilemanager.h"
#include "nativeio/kvynobjectmanager.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;

namespace {

// Drives the process-wide object event manager and the temporary file manager that listens to it.
// The first registration makes the event manager, events reach the listeners in order until one
// marks them handled, and a file-new event empties the temporary file list. Listener records what
// reaches it. The tests share one event manager, so their order matters: the first needs that none
// exists yet, and the last destroys it for good.
class Listener : public ICallback {
public:
    void* IQuery(unsigned long pId, int) override { return pId == 2 ? this : nullptr; }
    // Listeners live on the stack of a test, so there is nothing to free.
    void Destroy(int) override {}
    void OnEvent(IRegister* pRegister, KEventBase* pEvent) {
        mRegisters.push_back(pRegister);
        // The downcast holds because listeners are registered for the object event type only.
        mCodes.push_back(static_cast<KVynObjectEvent*>(pEvent)->mCode);
        if (mHandle) pEvent->SetHandled();
    }
    std::vector<IRegister*> mRegisters;
    std::vector<int> mCodes;
    bool mHandle = false;
};

// Turns a Listener member pointer into the general callback type. Calling it is valid only on an
// object that really is a Listener, as each one registered with it here is.
KCallbackFunction OnEvent() { return static_cast<KCallbackFunction>(&Listener::OnEvent); }

// The manager is process-wide: each test holds whether it runs alone or
// after the ones before it in this file.
TEST(KVynObjectManager, GenerateEventBeforeAnyRegistrationMakesNoManager) {
    // Fails if something has registered earlier in the process, so this test must stay ahead of
    // those that do.
    ASSERT_EQ(nullptr, gVynObject_Manager);
    KVynObject_GenerateEvent(nullptr, kVynObjectEventWrongPassword);
    EXPECT_EQ(nullptr, gVynObject_Manager);
    EXPECT_TRUE(gAllowNewInstance);
}

TEST(KVynObjectManager, RegistrationByTypeAndEventsOldestFirstUntilHandled) {
    Listener lFirst, lSecond;
    KVynObject_Register(&lFirst, OnEvent());
    ASSERT_NE(nullptr, gVynObject_Manager);
    EXPECT_FALSE(gAllowNewInstance);
    IKObject* lRoot = KVynObject_GetManager();
    ASSERT_EQ(static_cast<IKObject*>(static_cast<ICallback*>(gVynObject_Manager)), lRoot);
    // IQuery returns an untyped pointer, so the cast is right only for the id asked for, here 3.
    IRegister* lRegister = static_cast<IRegister*>(lRoot->IQuery(3, 0));
    ASSERT_NE(nullptr, lRegister);
    EXPECT_EQ(lRoot->IQuery(0, 0), lRoot->IQuery(2, 0));
    EXPECT_EQ(nullptr, lRoot->IQuery(51, 0));

    // Another event type is refused; the priority asked for plays no part.
    EXPECT_EQ(1, lRegister->Register(0x1234, &lSecond, OnEvent(), 5));
    // Registering returns 0 on success and 1 for a refused type.
    EXPECT_EQ(0, lRegister->Register(static_cast<int>(kVynObjectEventType), &lSecond, OnEvent(), 5));

    KVynObject_GenerateEvent(nullptr, kVynObjectEventWrongPassword);
    ASSERT_EQ(std::vector<int>{16}, lFirst.mCodes);
    ASSERT_EQ(std::vector<int>{16}, lSecond.mCodes);
    EXPECT_EQ(lRegister, lFirst.mRegisters[0]);

    lFirst.mHandle = true;
    // The first listener gets code 15 and marks it handled, so the second still holds only the 16
    // from before.
    KVynObject_GenerateEvent(nullptr, kVynObjectEventFileNew);
    EXPECT_EQ((std::vector<int>{16, 15}), lFirst.mCodes);
    EXPECT_EQ(std::vector<int>{16}, lSecond.mCodes);

    EXPECT_EQ(1, lRegister->Unregister(0x1234, &lSecond, OnEvent()));
    EXPECT_EQ(0, lRegister->Unregister(static_cast<int>(kVynObjectEventType), &lSecond, OnEvent()));
    // Not there any more: silent.
    EXPECT_EQ(0, lRegister->Unregister(static_cast<int>(kVynObjectEventType), &lSecond, OnEvent()));
    // The event manager outlives this test while both listeners are on its stack, so both must be
    // unregistered before it returns.
    KVynObject_Unregister(&lFirst, OnEvent());
    KVynObject_GenerateEvent(nullptr, kVynObjectEventFileNew);
    EXPECT_EQ(2u, lFirst.mCodes.size());
}

struct TempFiles : ::testing::Test {
    std::string Make(std::string const& pRelative) {
        std::string lPath = mDir.Path() + "/" + pRelative;
        size_t lSlash = lPath.rfind('/');
        // Makes one directory level only. The result is ignored because "shared" already exists
        // when its second file is made.
        mkdir(lPath.substr(0, lSlash).c_str(), 0700);
        EXPECT_TRUE(vyntest::WriteText(lPath, "media"));
        return lPath;
    }
    vyntest::TempDir mDir;
};

TEST_F(TempFiles, AddFileKeepsOneRecordWithTheFirstFlag) {
    KTemporaryFileManager lManager;
    lManager.AddFile("/x/a.tif", true);
    lManager.AddFile("/x/a.tif", false);
    lManager.AddFile("/x/b.tif", false);
    // The repeated path adds no record, and its false flag does not replace the first true.
    ASSERT_EQ(2, lManager.GetFileCount());
    EXPECT_TRUE(lManager.GetFileDelete(0));
    EXPECT_STREQ("/x/b.tif", lManager.GetFilePath(1));
    EXPECT_TRUE(lManager.GetKeepAllFileOverride());
    // With keep-all on, the clean-up leaves the disk alone; these paths are not files of the test.
    lManager.SetKeepAllFileOverride(true);
    lManager.CleanAllFile();
}

TEST_F(TempFiles, FileNewEventWithKeepAllOnAndOff) {
    // The keep-all round leaves its files on disk, and Make simply writes them again for the
    // second round.
    for (bool lKeepAll : {true, false}) {
        SCOPED_TRACE(lKeepAll);
        std::string lOwn = Make("own/a.tif");
        std::string lOwnShared = Make("shared/b.tif");
        std::string lForeign = Make("shared/c.tif");
        KTemporaryFileManager lManager;
        lManager.SetKeepAllFileOverride(lKeepAll);
        // The flag tells whether the manager may delete the file. With keep-all off, "own" loses
        // its only file and is removed as well, whereas "shared" still holds c.tif and stays.
        lManager.AddFile(lOwn.c_str(), true);
        lManager.AddFile(lOwnShared.c_str(), true);
        lManager.AddFile(lForeign.c_str(), false);

        // Code 16 reaches the handler and is ignored there.
        KVynObjectEvent lWrong(nullptr, kVynObjectEventWrongPassword);
        lManager.FileNewEvent(nullptr, &lWrong);
        EXPECT_EQ(3, lManager.GetFileCount());
        EXPECT_FALSE(lWrong.IsHandled());

        // Sent through the event manager this time, which shows that construction registered the
        // handler. The list is emptied in both rounds, whatever happens on disk.
        KVynObject_GenerateEvent(nullptr, kVynObjectEventFileNew);
        EXPECT_EQ(0, lManager.GetFileCount());
        EXPECT_EQ(lKeepAll, FileExist(lOwn.c_str()));
        EXPECT_EQ(lKeepAll, KDirectoryExist((mDir.Path() + "/own").c_str()));
        EXPECT_EQ(lKeepAll, FileExist(lOwnShared.c_str()));
        // A file the manager did not create stays, and so does its directory.
        EXPECT_TRUE(FileExist(lForeign.c_str()));
        EXPECT_TRUE(KDirectoryExist((mDir.Path() + "/shared").c_str()));
    }
}

TEST_F(TempFiles, DestructionCleansAndUnregisters) {
    std::string lOwn = Make("gone/a.tif");
    {
        KTemporaryFileManager lManager;
        lManager.SetKeepAllFileOverride(false);
        lManager.AddFile(lOwn.c_str(), true);
    }
    EXPECT_FALSE(FileExist(lOwn.c_str()));
    // The destroyed manager no longer listens.
    KVynObject_GenerateEvent(nullptr, kVynObjectEventFileNew);
}

TEST(KVynObjectManager, GetTempFileManagerIsOneListeningObject) {
    KTemporaryFileManager* lManager = GetTempFileManager();
    ASSERT_NE(nullptr, lManager);
    EXPECT_EQ(lManager, GetTempFileManager());
    lManager->AddFile("/nowhere/x.tif", false);
    KVynObject_GenerateEvent(nullptr, kVynObjectEventFileNew);
    EXPECT_EQ(0, lManager->GetFileCount());
}

// A suite of its own, defined last, so it runs after every other: once
// destroyed, no manager is made again.
TEST(KVynObjectManagerEnd, DestroyedManagerIsNeverRemade) {
    Listener lListener;
    // Makes sure there is a manager to destroy when this test runs alone.
    KVynObject_GetManager();
    DestroyKVynObjectManager();
    EXPECT_EQ(nullptr, gVynObject_Manager);
    EXPECT_EQ(nullptr, KVynObject_GetManager());
    // Registering without a manager has to be harmless, and the event after it must reach nobody.
    KVynObject_Register(&lListener, OnEvent());
    KVynObject_GenerateEvent(nullptr, kVynObjectEventFileNew);
    EXPECT_TRUE(lListener.mCodes.empty());
}

}  // namespace
