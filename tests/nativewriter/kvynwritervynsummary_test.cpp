// The summary section: the template rule, content counts, the scene
// information (which a version-6 file carries only here and the reader now
// gives back to the scene), the take list; and the property type suffixes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "attributes/kvynmesh.h"
#include "attributes/kvynnull.h"
#include "attributes/kvynshape.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvenode.h"
#include "fronts/kvynexporter.h"
#include "nativewriter/kvynwritervyn.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "nativewriter/kvynwritervyncommon.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsceneinfo.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"
#include "scene/kvyntakeinfo.h"
#include "tests/support/fieldtree.h"
#include "tests/support/testsupport.h"
#include "tests/support/writerroundtrip.h"

using namespace vynsdk_400;

namespace {

// Builds small scenes, writes each one through the native writer in layouts 5 and 6, and compares
// the dump of the resulting file line by line. The tests share one scene pointer: the node helper
// adds to the scene it points at, and the summary helper writes that scene and remembers the
// file's path, so a test can read the same file back afterwards. Two further tests look at names
// instead, one at stripping type suffixes from property names and one at renaming shape channels
// for version 5 and back.
struct Summary : ::testing::Test {
    Summary() : mScene(mManager.CreateKVynScene()) {}

    KVynNode* AddNull(char const* pName) {
        KVynNode* lNode = mManager.CreateKVynNode(pName);
        lNode->SetNodeAttribute(mManager.CreateKVynNull());
        mScene->GetRootNode()->AddChild(lNode);
        return lNode;
    }
    // The summary section's dump of a binary file of the layout.
    std::string SummaryOf(int pLayout, KStreamOptionsVyn* pOptions = nullptr) {
        // The running number gives s0.vyn, s1.vyn and so on, so a later write in the same test
        // does not overwrite an earlier file.
        std::string lPath = mDir.File("s" + std::to_string(mFiles++) + ".vyn");
        vyntest::WriteResult lResult = vyntest::WriteWithWriter(mManager, *mScene, pLayout, 1, lPath, pOptions);
        // An ASSERT cannot stand here because it returns without a value and this method returns a
        // string. After a failed write the steps below therefore still run.
        EXPECT_TRUE(lResult.Ok()) << lResult.mText;
        mLastPath = lPath;
        std::string lDump = vyntest::DumpFieldTree(lPath);
        size_t lAt = lDump.find("--- section 1\n");
        // The cut runs to the end of the dump, not of the section, so fields of a later section
        // would be found too. Without the header line the result is empty.
        return lAt == std::string::npos ? "" : lDump.substr(lAt);
    }

    vyntest::TempDir mDir;
    // Must stay declared above mScene: members are initialised in declaration order, and the
    // constructor makes the scene from this manager.
    KVynSdkManager mManager;
    KVynScene* mScene;
    std::string mLastPath;
    int mFiles = 0;
};

TEST_F(Summary, TemplateRule) {
    struct Case {
        char const* mName;
        char const* mExpected;
    };
    // The cases fix the rule: a namespace prefix is ignored, upper and lower case differ, and a
    // name that merely begins with the marker does not count.
    for (Case lCase : {Case{"~vynexport~", "Template: 1"}, Case{"Set::~vynexport~", "Template: 1"},
                       Case{"~VYNEXPORT~", "Template: 0"}, Case{"~vynexport~x", "Template: 0"}}) {
        SCOPED_TRACE(lCase.mName);
        KVynScene* lScene = mManager.CreateKVynScene();
        // Each case needs a scene of its own, since a marker node left by an earlier case would
        // still make the file a template. Swapping the pointer redirects AddNull and SummaryOf;
        // the swap at the end of the loop restores the fixture's scene.
        std::swap(lScene, mScene);
        AddNull("Plain");
        AddNull(lCase.mName);
        KStreamOptionsVyn lOptions;
        for (int lLayout : {5, 6}) {
            std::string lSummary = SummaryOf(lLayout, &lOptions);
            EXPECT_EQ(std::vector<std::string>{lCase.mExpected}, vyntest::FieldLines(lSummary, "Template")) << lSummary;
            // The write also reports its finding through the options, which must agree with the
            // field in the file.
            EXPECT_EQ(std::string(lCase.mExpected) == "Template: 1", lOptions.mTemplate);
        }
        std::swap(lScene, mScene);
    }
}

TEST_F(Summary, CountsAndTakes) {
    AddNull("A");
    AddNull("B");
    mScene->CreateTake("Take 001");
    mScene->CreateTake("Hidden");
    mScene->SetCurrentTake("Take 001");
    KVynTakeInfo lInfo;
    lInfo.mName = "Take 001";
    lInfo.mDescription = "first";
    lInfo.mSelect = true;
    lInfo.mLocalTimeSpanStart = KTime(0);
    // A start of 0 with a stop other than 0 counts as a set span, so the writer keeps it and does
    // not fill in a gathered one.
    lInfo.mLocalTimeSpanStop = KTime(46186158000LL);
    mScene->SetTakeInfo(lInfo);
    KVynTakeInfo lHidden;
    lHidden.mName = "Hidden";
    lHidden.mSelect = false;
    mScene->SetTakeInfo(lHidden);
    for (int lLayout : {5, 6}) {
        SCOPED_TRACE(lLayout);
        std::string lSummary = SummaryOf(lLayout);
        // Nodes A and B make 2, as the root is not counted. Comparing the whole list also catches
        // a second line of the same field.
        EXPECT_EQ(std::vector<std::string>{"Model: 2"}, vyntest::FieldLines(lSummary, "Model")) << lSummary;
        EXPECT_EQ(std::vector<std::string>{"Media: 0"}, vyntest::FieldLines(lSummary, "Media"));
        // "Version" three times: the summary's, the counts' (a text) and the takes'.
        EXPECT_EQ((std::vector<std::string>{"Version: 100", "Version: 101", "Version: 101"}),
                  vyntest::FieldLines(lSummary, "Version"));
        // Neither "Default" nor the take flagged off.
        EXPECT_EQ(std::vector<std::string>{"Take: Take 001 {"}, vyntest::FieldLines(lSummary, "Take")) << lSummary;
        EXPECT_EQ(std::vector<std::string>{"Comments: first"}, vyntest::FieldLines(lSummary, "Comments"));
        EXPECT_EQ(std::vector<std::string>{"Current: Take 001"}, vyntest::FieldLines(lSummary, "Current"));
        EXPECT_EQ(std::vector<std::string>{"LocalTime: 0 46186158000"}, vyntest::FieldLines(lSummary, "LocalTime"));
    }
}

// M21: a version-6 file's scene information lives in its summary only; the
// reader hands it to the scene.
TEST_F(Summary, SceneInfoReachesTheScene) {
    AddNull("A");
    KVynSceneInfo* lInfo = mManager.CreateKVynSceneInfo();
    lInfo->mTitle = "The title";
    lInfo->mAuthor = "Someone";
    mScene->SetSceneInfo(lInfo);
    for (int lLayout : {5, 6}) {
        SCOPED_TRACE(lLayout);
        std::string lSummary = SummaryOf(lLayout);
        EXPECT_EQ(std::vector<std::string>{"Title: The title"}, vyntest::FieldLines(lSummary, "Title")) << lSummary;
        // A fresh scene for each layout, so the title and author found below can only have come
        // from the file.
        KVynScene* lRead = mManager.CreateKVynScene();
        std::string lError;
        // Reads the file SummaryOf has just written, so no other write may come between the two.
        ASSERT_TRUE(vyntest::ReadWithReader(mManager, *lRead, mLastPath, &lError)) << lError;
        ASSERT_NE(nullptr, lRead->GetSceneInfo());
        EXPECT_STREQ("The title", lRead->GetSceneInfo()->mTitle.ToChars());
        EXPECT_STREQ("Someone", lRead->GetSceneInfo()->mAuthor.ToChars());
        mManager.DestroyKVynScene(lRead, true);
    }
}

TEST(PropertyNames, RemoveTypeIdentifier) {
    struct Case {
        char const* mName;
        char const* mAny;  // any type's suffix
        int mType;         // the property's own type
        char const* mOwn;  // only that type's suffix
    };
    // Only the last suffix goes, so "A (Real) (Bool)" becomes "A (Real)". The blank before the
    // bracket is required, and a name that is nothing but a suffix ends up empty. With a type
    // given, another type's suffix stays.
    for (Case lCase :
         {Case{"Speed (Integer)", "Speed", 4, "Speed"}, Case{"Speed (Integer)", "Speed", 2, "Speed (Integer)"},
          Case{"A (Real) (Bool)", "A (Real)", 1, "A (Real)"}, Case{"A(Real)", "A(Real)", 2, "A(Real)"},
          Case{"Dir (Vector)", "Dir", 5, "Dir (Vector)"}, Case{"Plain", "Plain", 2, "Plain"},
          Case{" (Color)", "", 3, ""}}) {
        SCOPED_TRACE(lCase.mName);
        // The call edits its string in place, so each of the two checks starts from a new copy.
        KString lAny(lCase.mName);
        RemoveTypeIdentifierFromName(lAny);
        EXPECT_STREQ(lCase.mAny, lAny.ToChars());
        KString lOwn(lCase.mName);
        RemoveTypeIdentifierFromName(lOwn, lCase.mType);
        EXPECT_STREQ(lCase.mOwn, lOwn.ToChars());
    }
}

}  // namespace

// The shape-name walks reach every geometry of the tree, however deep, in
// every take, and a version-5 write gives the scene its names back.
TEST_F(Summary, ShapeNameWalksReachTheWholeTreeAndAreUndone) {
    KVynNode* lParent = mScene->GetRootNode();
    std::vector<KVynNode*> lNodes;
    for (int i = 0; i < 3; ++i) {
        KVynNode* lNode = mManager.CreateKVynNode(("Face" + std::to_string(i)).c_str());
        // The second take has to exist before the key loop below, which asks for take nodes 0 and
        // 1.
        lNode->CreateTakeNode("Second");
        KVynMesh* lMesh = mManager.CreateKVynMesh();
        lNode->SetNodeAttribute(lMesh);
        lMesh->AddShape(mManager.CreateKVynShape(), "Smile");
        for (int t = 0; t < 2; ++t) lMesh->GetShapeChannel(lNode->GetTakeNode(t), 0)->KeyAppendFast(KTime(10), 1.0f);
        lParent->AddChild(lNode);
        // Hangs the next node under this one, giving the chain Face0, Face1, Face2, so a walk over
        // the root's children alone would miss two meshes.
        lParent = lNode;
        lNodes.push_back(lNode);
    }
    // Counts pairs of node and take whose channel tree holds the name; 3 nodes with 2 takes give
    // at most 6.
    auto lChannelNames = [&](char const* pName) {
        int lFound = 0;
        for (KVynNode* lNode : lNodes)
            for (int t = 0; t < 2; ++t)
                if (lNode->GetTakeNode(t)->GetKFCurveNode()->Find(pName) >= 0) ++lFound;
        return lFound;
    };
    // Without this starting count, the later checks for 0 could pass on a scene that never had the
    // channels.
    ASSERT_EQ(6, lChannelNames("Smile"));

    KVynExporter lExporter(mManager);
    KVynWriterVyn lWriter(mManager, lExporter);
    lWriter.ConvertShapeNamesToV5Format(*mScene->GetRootNode());
    EXPECT_EQ(6, lChannelNames("Smile (Shape)"));
    EXPECT_EQ(0, lChannelNames("Smile"));
    lWriter.RevertShapeNamesToV6Format(*mScene->GetRootNode());
    EXPECT_EQ(6, lChannelNames("Smile"));

    // Here the writer converts the names by itself during a version-5 write. The returned text is
    // not needed, only the state in which the scene is left.
    SummaryOf(5);
    EXPECT_EQ(6, lChannelNames("Smile"));
    EXPECT_EQ(0, lChannelNames("Smile (Shape)"));
}
