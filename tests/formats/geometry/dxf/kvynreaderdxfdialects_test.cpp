// DXF drawings as other programs write them (CRLF, group codes not
// right-aligned, decimal commas), the entities the reader skips counted by
// kind, failed reads with their cause and the scene cleared, and blocks
// copying blocks stopped at the budget.
#include <gtest/gtest.h>

#include <string>

#include "formats/geometry/dxf/kstreamoptionsdxf.h"
#include "formats/geometry/dxf/kvynreaderdxf.h"
#include "fronts/kvynimporter.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/formats/geometry/dxf/kvynreaderdxftesting.h"

using namespace vynsdk_400;
using dxftest::Text;

namespace {

std::string const kDialectEntities = "0|SECTION|2|ENTITIES|";
std::string const kDialectEnd = "0|ENDSEC|0|EOF";
std::string const kDialectFace = "0|3DFACE|8|Wall|62|3|10|0.5|20|0|30|0|11|1.5|21|0|31|0|12|1.5|22|2.25|32|0|13|0|23|2|33|0|";

// Each line's text through pLine: (code line, is code) to the line written.
template <class F>
std::string Rewrite(std::string const& pText, F const& pLine, char const* pEnd = "\n") {
    std::string lOut;
    size_t lAt = 0;
    bool lCode = true;
    while (lAt < pText.size()) {
        size_t const lEnd = pText.find('\n', lAt);
        std::string const lLine = pText.substr(lAt, lEnd - lAt);
        lOut += pLine(lLine, lCode) + pEnd;
        lCode = !lCode;
        lAt = lEnd == std::string::npos ? pText.size() : lEnd + 1;
    }
    return lOut;
}

// One drawing in the forms other programs write: the same scene from each.
TEST(DxfReaderDialects, OtherProgramsFormsReadAlike) {
    std::string const lPlain = Text(kDialectEntities + kDialectFace + "0|LINE|8|Wall|10|0|20|0|30|1|11|0|21|3|31|1|" +
                                    kDialectEnd);
    struct Case {
        char const* mName;
        std::string mText;
    };
    Case const kCases[] = {
        {"CRLF", Rewrite(lPlain, [](std::string const& l, bool) { return l; }, "\r\n")},
        {"codes right-aligned in three columns",
         Rewrite(lPlain, [](std::string const& l, bool c) { return c ? std::string(3 - l.size(), ' ') + l : l; })},
        {"codes left-aligned with trailing blanks",
         Rewrite(lPlain, [](std::string const& l, bool c) { return c ? l + "  " : l; })},
        {"values with blanks around them", Rewrite(lPlain, [](std::string const& l, bool c) { return c ? l : " " + l + " \t"; })},
    };
    for (dxftest::Options lOptions : {dxftest::ByLayer(), dxftest::ByEntity(), dxftest::ByBlock()}) {
        dxftest::Result const lExpected = dxftest::ReadText(lPlain, lOptions);
        ASSERT_TRUE(lExpected.mRead);
        EXPECT_NE(std::string::npos, lExpected.mDump.find("(1.5 0 -2.25)"));
        for (Case const& c : kCases) {
            SCOPED_TRACE(c.mName);
            dxftest::Result const lResult = dxftest::ReadText(c.mText, lOptions);
            EXPECT_TRUE(lResult.mRead);
            EXPECT_EQ("", lResult.mMessage);
            EXPECT_EQ(lExpected.mDump, lResult.mDump);
        }
    }
}

// Numbers written with a decimal comma read with the comma as the decimal
// point, and the read says how many it took so; a word with two commas is
// no such number.
TEST(DxfReaderDialects, DecimalCommasAreReadAndSaid) {
    std::string const lComma = Text(kDialectEntities +
                                    "0|3DFACE|8|Wall|62|3|10|0,5|20|0|30|0|11|1,5|21|0|31|0|12|1,5|22|2,25|32|0|13|0|"
                                    "23|2|33|0|" +
                                    kDialectEnd);
    dxftest::Result const lResult = dxftest::ReadText(lComma, dxftest::ByLayer());
    ASSERT_TRUE(lResult.mRead);
    EXPECT_EQ("Numbers written with a decimal comma were read with the comma as the decimal point: 4\n",
              lResult.mMessage);
    dxftest::Result const lPoint = dxftest::ReadText(Text(kDialectEntities + kDialectFace + kDialectEnd), dxftest::ByLayer());
    EXPECT_EQ(lPoint.mDump, lResult.mDump);

    dxftest::Result const lTwo =
        dxftest::ReadText(Text(kDialectEntities + "0|LINE|8|A|11|-6,63671875|21|1,2,3|" + kDialectEnd), dxftest::ByLayer());
    ASSERT_TRUE(lTwo.mRead);
    EXPECT_NE(std::string::npos, lTwo.mDump.find("(-6.63672 0 -1)")) << lTwo.mDump;
    EXPECT_EQ("Numbers written with a decimal comma were read with the comma as the decimal point: 1\n",
              lTwo.mMessage);
}

// Entities of kinds the reader does not read: one line with how many of
// which kinds, in every derivation; an entity of a block inserted twice
// counts once.
TEST(DxfReaderDialects, SkippedEntitiesAreCountedByKind) {
    std::string const lBlocks =
        "0|SECTION|2|BLOCKS|0|BLOCK|2|Part|10|0|20|0|30|0|0|CIRCLE|10|0|20|0|40|1|" + kDialectFace + "0|ENDBLK|0|ENDSEC|";
    std::string const lText = Text(lBlocks + kDialectEntities +
                                   "0|LWPOLYLINE|90|2|10|0|20|0|10|1|20|1|0|ARC|40|1|0|CIRCLE|40|2|0|LWPOLYLINE|90|1|"
                                   "0|ELLIPSE|0|MTEXT|1|note|0|INSERT|2|Part|10|1|0|INSERT|2|Part|10|2|" +
                                   kDialectEnd);
    for (dxftest::Options lOptions : {dxftest::ByLayer(), dxftest::ByEntity(), dxftest::ByBlock()}) {
        dxftest::Result const lResult = dxftest::ReadText(lText, lOptions);
        EXPECT_TRUE(lResult.mRead);
        EXPECT_EQ("Entities of kinds the reader does not read were skipped: 7 (1 ARC, 2 CIRCLE, 1 ELLIPSE, "
                  "2 LWPOLYLINE, 1 MTEXT)\n",
                  lResult.mMessage);
        EXPECT_EQ("", lResult.mCheck);
    }
    dxftest::Result const lOnly =
        dxftest::ReadText(Text(kDialectEntities + "0|CIRCLE|40|2|" + kDialectEnd), dxftest::ByLayer());
    EXPECT_TRUE(lOnly.mRead);
    EXPECT_EQ("Entities of kinds the reader does not read were skipped: 1 (1 CIRCLE)\n", lOnly.mMessage);
}

// A drawing cut short, an OBJ file named .dxf and a binary drawing fail
// through the import front with their cause and the path, and leave the
// scene without the reference node the read made.
TEST(DxfReaderDialects, FailedReadsSayWhyAndLeaveNoNode) {
    std::string const lWhole = Text(kDialectEntities + kDialectFace + kDialectFace + kDialectEnd);
    struct Case {
        char const* mName;
        std::string mText;
        char const* mCause;
    };
    Case const kCases[] = {
        {"cut short", lWhole.substr(0, lWhole.size() / 2), "The file ends before its drawing does"},
        {"no entities section", Text("0|SECTION|2|HEADER|0|ENDSEC|"), "The file ends before its drawing does"},
        {"an OBJ file", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "The file holds no DXF section"},
        {"empty", "", "The file is empty"},
        {"binary", std::string("Binary DXF\r\n\x1a\0\0SECTION", 22), "Binary DXF drawings are not read"},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.mName);
        vyntest::TempDir lDir;
        std::string const lPath = lDir.File("drawing.dxf");
        ASSERT_TRUE(vyntest::WriteText(lPath, c.mText));
        KVynSdkManager lManager;
        KVynScene* lScene = lManager.CreateKVynScene();
        KVynImporter* lImporter = lManager.CreateKVynImporter();
        lImporter->SetFileFormat(KVynImporter::kAutocadDxf);
        ASSERT_TRUE(lImporter->Initialize(lPath.c_str()));
        KStreamOptionsDxf* lOptions = KStreamOptionsDxfCreate();
        lOptions->SetOption(KStreamOptionsBase::kOptionCreateReferenceNode, 1);
        EXPECT_FALSE(lImporter->Import(*lScene, lOptions));
        std::string const lError = lImporter->GetLastErrorString();
        EXPECT_NE(std::string::npos, lError.find(c.mCause)) << lError;
        EXPECT_NE(std::string::npos, lError.find(lPath)) << lError;
        EXPECT_EQ(0, lScene->GetRootNode()->GetChildCount());
        lOptions->Destroy(0);
        lManager.DestroyKVynImporter(lImporter);
    }
}

// Nodes under a node, the node itself included, walked without recursion.
int CountDxfNodes(KVynNode* pNode) {
    int lCount = 0;
    std::vector<KVynNode*> lTodo{pNode};
    while (!lTodo.empty()) {
        KVynNode* lNode = lTodo.back();
        lTodo.pop_back();
        ++lCount;
        for (int i = 0; i < lNode->GetChildCount(); ++i) lTodo.push_back(lNode->GetChild(i));
    }
    return lCount;
}

// Each block placing two copies of the one before, 30 levels: 2^30 copies
// followed through. The copies inside blocks stop at the budget (by default
// in proportion to the file, else as set), the read succeeds with what it
// made, and the message says how many INSERTs added nothing.
TEST(DxfReaderDialects, DoublingBlocksStopAtTheBudget) {
    int const kLevels = 30;
    std::string lBlocks = "0|SECTION|2|BLOCKS|0|BLOCK|2|B0|10|0|20|0|30|0|" + kDialectFace + "0|ENDBLK|";
    for (int i = 1; i < kLevels; ++i) {
        std::string const lPrevious = "B" + std::to_string(i - 1);
        lBlocks += "0|BLOCK|2|B" + std::to_string(i) + "|10|0|20|0|30|0|0|INSERT|2|" + lPrevious + "|10|1|0|INSERT|2|" +
                   lPrevious + "|10|2|0|ENDBLK|";
    }
    std::string const lText =
        Text(lBlocks + "0|ENDSEC|" + kDialectEntities + "0|INSERT|2|B" + std::to_string(kLevels - 1) + "|" + kDialectEnd);
    struct Case {
        char const* mName;
        int64_t mBudget;
        int64_t mCopies;
    };
    int64_t const lDefault =
        KStreamOptionsDxf::kBlockCopyFloor + static_cast<int64_t>(lText.size()) / KStreamOptionsDxf::kBlockCopyBytes;
    Case const kCases[] = {{"default", 0, lDefault}, {"set", 40, 40}};
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.mName);
        vyntest::TempDir lDir;
        std::string const lPath = lDir.File("doubling.dxf");
        ASSERT_TRUE(vyntest::WriteText(lPath, lText));
        KVynSdkManager lManager;
        KVynScene* lScene = lManager.CreateKVynScene();
        KVynReaderDxf lReader(lManager);
        ASSERT_TRUE(lReader.FileOpen(lPath.c_str()));
        KStreamOptionsDxf lOptions;
        dxftest::Configure(lOptions, dxftest::ByBlock());
        lOptions.SetBlockCopyBudget(c.mBudget);
        ASSERT_TRUE(lReader.Read(*lScene, &lOptions));
        EXPECT_EQ("", vyntest::CheckScene(*lScene));
        // The root, the drawing's own INSERT and the copies inside blocks.
        KString lMessage;
        lReader.GetMessage(lMessage);
        EXPECT_EQ(2 + c.mCopies, CountDxfNodes(lScene->GetRootNode())) << lMessage.Buffer();
        std::string const lExpected = " (budget " + std::to_string(c.mCopies) + " copies inside blocks)\n";
        std::string const lText2 = lMessage.Buffer();
        EXPECT_EQ(0u, lText2.find("Block insertions past the read's budget added nothing: ")) << lText2;
        EXPECT_NE(std::string::npos, lText2.find(lExpected)) << lText2;
    }
}

}  // namespace
