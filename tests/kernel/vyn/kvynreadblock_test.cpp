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

TEST(KVynReadBlock, LeavesRefusedBlocksAndFieldsWithoutBlocks) {
    vyntest::TempDir lDir;
    // The writers stop nesting at the reader's depth: only the text form
    // still writes the rest of the file after the deepest block.
    for (bool lBinary : {false}) {
        int const lDepth = KVyn::kRecordStackSize;
        std::string lPath = WriteNested(lDir, lDepth, lBinary);
        KVyn lFile;
        ASSERT_TRUE(lFile.ProjectOpen(lPath.c_str())) << lFile.GetLastErrorString();
        {
            std::vector<std::unique_ptr<KVynReadBlock>> lBlocks;
            int lOpen = 0;
            while (lFile.FieldReadBegin("Level")) {
                lBlocks.emplace_back(new KVynReadBlock(lFile));
                if (!lBlocks.back()->IsOpen()) break;
                ++lOpen;
            }
            // The depth limit refuses a block; the guard still owes its end.
            EXPECT_LT(lOpen, lDepth);
            EXPECT_FALSE(lBlocks.back()->IsOpen());
            while (!lBlocks.empty()) {
                lBlocks.pop_back();
                lFile.FieldReadEnd();
            }
        }
        EXPECT_EQ(0, lFile.FieldReadGetBlockLevel());
        lFile.GetError().ClearLastError();
        EXPECT_EQ(7, lFile.FieldReadI("After", -1));
        // A field without a block is not entered.
        ASSERT_TRUE(lFile.FieldReadBegin("After"));
        {
            KVynReadBlock lNone(lFile);
            EXPECT_FALSE(lNone.IsOpen());
        }
        lFile.FieldReadEnd();
        EXPECT_EQ(0, lFile.FieldReadGetBlockLevel());
        EXPECT_TRUE(lFile.ProjectClose());
    }
}

}  // namespace
