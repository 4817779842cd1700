// The read-block guard leaves every block it entered, including one the
// token layer entered but refused to parse.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kernel/vyn/kvyn.h"
#include "kernel/vyn/kvynreadblock.h"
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

}  // namespace
