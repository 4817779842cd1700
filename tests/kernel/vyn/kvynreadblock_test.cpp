// The read-block guard leaves every block it entered, and owes nothing for
// one the token layer refused to parse.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kernel/vyn/kvyn.h"
#include "kernel/vyn/kvynreadblock.h"
#include "tests/kernel/vyn/kvyntestbytes.h"
#include "tests/support/testsupport.h"

namespace {

// "Level" fields nested pDepth deep, then a top-level "After" field.
std::string WriteNested(vyntest::TempDir& pDir, int pDepth, bool pBinary) {
    std::string lPath = pDir.File(pBinary ? "nested.vyn" : "nestedtext.vyn");
    KVyn lFile;
    EXPECT_TRUE(lFile.ProjectCreate(lPath.c_str(), pBinary));
    for (int i = 0; i < pDepth; ++i) {
        lFile.FieldWriteBegin("Level");
        lFile.FieldWriteI(i);
        lFile.FieldWriteBlockBegin();
    }
    lFile.FieldWriteBegin("Leaf");
    lFile.FieldWriteI(1);
    lFile.FieldWriteEnd();
    for (int i = 0; i < pDepth; ++i) {
        lFile.FieldWriteBlockEnd();
        lFile.FieldWriteEnd();
    }
    lFile.FieldWriteBegin("After");
    lFile.FieldWriteI(7);
    lFile.FieldWriteEnd();
    EXPECT_TRUE(lFile.ProjectClose());
    return lPath;
}

TEST(KVynReadBlock, EntersAndLeavesOnlyRealBlocks) {
    vyntest::TempDir lDir;
    for (bool lBinary : {true, false}) {
        SCOPED_TRACE(lBinary ? "binary" : "text");
        std::string lPath = WriteNested(lDir, 3, lBinary);
        KVyn lFile;
        ASSERT_TRUE(lFile.ProjectOpen(lPath.c_str())) << lFile.GetLastErrorString();
        {
            std::vector<std::unique_ptr<KVynReadBlock>> lBlocks;
            while (lFile.FieldReadBegin("Level")) {
                lBlocks.emplace_back(new KVynReadBlock(lFile));
                ASSERT_TRUE(lBlocks.back()->IsOpen());
                EXPECT_EQ(static_cast<int>(lBlocks.size()), lFile.FieldReadGetBlockLevel());
            }
            EXPECT_EQ(3u, lBlocks.size());
            EXPECT_EQ(1, lFile.FieldReadI("Leaf", -1));
            while (!lBlocks.empty()) {
                lBlocks.pop_back();
                lFile.FieldReadEnd();
            }
        }
        EXPECT_EQ(0, lFile.FieldReadGetBlockLevel());
        // A field without a block is not entered, and nothing is owed.
        ASSERT_TRUE(lFile.FieldReadBegin("After"));
        {
            KVynReadBlock lNone(lFile);
            EXPECT_FALSE(lNone.IsOpen());
        }
        EXPECT_EQ(0, lFile.FieldReadGetBlockLevel());
        EXPECT_EQ(7, lFile.FieldReadI());
        lFile.FieldReadEnd();
        EXPECT_TRUE(lFile.ProjectClose());
    }
}

// "Outer" { "Inner" {broken} "Kept": 5 } "After": 3, with the inner block's
// first record running past its parent.
std::vector<uint8_t> NestedWithBrokenBlock() {
    vyntest::VynBytes b;
    b.Header(6000);
    b.Extension(6000);
    vyntest::VynBytes::Rec lOuter = b.Begin("Outer");
    b.I(lOuter, 1);
    vyntest::VynBytes::Rec lInner = b.Begin("Inner");
    b.I(lInner, 2);
    vyntest::VynBytes::Rec lBroken = b.Begin("Broken");
    b.I(lBroken, 9);
    b.End(lBroken);
    b.Put32At(lBroken.mStart, 0x00FFFFFFu);
    b.Null();
    b.End(lInner);
    vyntest::VynBytes::Rec lKept = b.Begin("Kept");
    b.I(lKept, 5);
    b.End(lKept);
    b.Null();
    b.End(lOuter);
    vyntest::VynBytes::Rec lAfter = b.Begin("After");
    b.I(lAfter, 3);
    b.End(lAfter);
    b.Null();
    return b.mBytes;
}

// Callers that leave a block only when they entered it, and the guard, stay
// at their depth past a broken block and find what follows it.
TEST(KVynReadBlock, EveryCallerStaysAtItsDepthPastABrokenBlock) {
    vyntest::TempDir lDir;
    std::string lPath = lDir.File("broken.vyn");
    ASSERT_TRUE(vyntest::WriteBytes(lPath, NestedWithBrokenBlock()));
    for (bool lGuard : {false, true}) {
        SCOPED_TRACE(lGuard ? "KVynReadBlock" : "leaves on success only");
        KVyn lVyn;
        ASSERT_TRUE(lVyn.ProjectOpen(lPath.c_str(), false, true, nullptr)) << lVyn.GetLastErrorString();
        ASSERT_TRUE(lVyn.FieldReadBegin("Outer"));
        ASSERT_TRUE(lVyn.FieldReadBlockBegin());
        ASSERT_TRUE(lVyn.FieldReadBegin("Inner"));
        if (lGuard) {
            KVynReadBlock lBlock(lVyn);
            EXPECT_FALSE(lBlock.IsOpen());
            EXPECT_EQ(1, lVyn.FieldReadGetBlockLevel());
        } else if (lVyn.FieldReadBlockBegin()) {
            ADD_FAILURE() << "a broken block was entered";
            lVyn.FieldReadBlockEnd();
        }
        lVyn.FieldReadEnd();
        EXPECT_EQ(1, lVyn.FieldReadGetBlockLevel());
        EXPECT_EQ(KVyn::eFileCorrupted, lVyn.GetLastErrorID());
        EXPECT_EQ(1, lVyn.FieldReadGetDamagedBlockCount());
        EXPECT_EQ(5, lVyn.FieldReadI("Kept", -1));
        EXPECT_NE(nullptr, lVyn.FieldReadBlockEnd());
        lVyn.FieldReadEnd();
        EXPECT_EQ(0, lVyn.FieldReadGetBlockLevel());
        EXPECT_EQ(3, lVyn.FieldReadI("After", -1));
        // The count lasts while the file is open, across sections.
        lVyn.ProjectCloseSection();
        EXPECT_EQ(1, lVyn.FieldReadGetDamagedBlockCount());
        lVyn.GetError().ClearLastError();
        ASSERT_TRUE(lVyn.ProjectOpen(lPath.c_str(), false, true, nullptr)) << lVyn.GetLastErrorString();
        EXPECT_EQ(0, lVyn.FieldReadGetDamagedBlockCount());
    }
}

}  // namespace
