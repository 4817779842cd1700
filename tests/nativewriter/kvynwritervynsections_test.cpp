// The version-6 object sections: "Definitions" counts and conditions,
// "Relations" order, "Connections" (the root's file name, shared objects
// written once, cycles refused), the token tables, and a deep chain walked
// on a small stack.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "attributes/kvynentity.h"
#include "attributes/kvyngenericnode.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynnull.h"
#include "attributes/kvyntexture.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "nativewriter/kvynlayertokens.h"
#include "nativewriter/kvynwritervyn6.h"
#include "scene/kvynnode.h"
#include "scene/kvynpose.h"
#include "scene/kvynpropertyhandler.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/support/fieldtree.h"
#include "tests/support/smallstack.h"
#include "tests/support/testsupport.h"
#include "tests/support/writerroundtrip.h"

using namespace vynsdk_400;

namespace {

struct Sections : ::testing::Test {
    Sections() : mScene(mManager.CreateKVynScene()) {}

    KVynNode* AddNull(KVynNode* pParent, char const* pName) {
        KVynNode* lNode = mManager.CreateKVynNode(pName);
        lNode->SetNodeAttribute(mManager.CreateKVynNull());
        pParent->AddChild(lNode);
        return lNode;
    }
    KVynNode* Root() { return mScene->GetRootNode(); }
    // The text file's lines inside the block of the top-level field pName.
    std::vector<std::string> Block(std::string const& pText, std::string const& pName) {
        std::vector<std::string> lLines;
        size_t lAt = pText.find("\n" + pName + ":");
        if (lAt == std::string::npos) return lLines;
        size_t lEnd = pText.find("\n}", lAt);
        std::string lBody = pText.substr(lAt + 1, lEnd - lAt);
        size_t lPos = lBody.find('\n');
        while (lPos != std::string::npos && lPos + 1 < lBody.size()) {
            size_t lNext = lBody.find('\n', lPos + 1);
            std::string lLine = lBody.substr(lPos + 1, (lNext == std::string::npos ? lBody.size() : lNext) - lPos - 1);
            size_t lStart = lLine.find_first_not_of(' ');
            if (lStart != std::string::npos) lLines.push_back(lLine.substr(lStart));
            lPos = lNext;
        }
        return lLines;
    }
    std::string WriteText(KStreamOptionsVyn* pOptions = nullptr) {
        std::string lPath = mDir.File("s" + std::to_string(mFiles++) + ".vyn");
        vyntest::WriteResult lResult = vyntest::WriteWithWriter(mManager, *mScene, 6, 0, lPath, pOptions);
        EXPECT_TRUE(lResult.Ok()) << lResult.mText;
        return vyntest::ReadText(lPath);
    }

    vyntest::TempDir mDir;
    KVynSdkManager mManager;
    KVynScene* mScene;
    int mFiles = 0;
};

TEST_F(Sections, DefinitionsOfAnEmptyScene) {
    std::string lText = WriteText();
    EXPECT_EQ((std::vector<std::string>{"Version: 100", "Count: 0"}), Block(lText, "Definitions"));
    EXPECT_EQ((std::vector<std::string>{}), Block(lText, "Relations"));
    EXPECT_EQ((std::vector<std::string>{}), Block(lText, "Connections"));
    // And it reads back as an empty scene.
    KVynScene* lRead = mManager.CreateKVynScene();
    std::string lError;
    std::string lPath = mDir.File("s0.vyn");
    ASSERT_TRUE(vyntest::ReadWithReader(mManager, *lRead, lPath, &lError)) << lError;
    EXPECT_EQ(0, lRead->GetRootNode()->GetChildCount());
}

// The total and the object types follow the options: materials and textures
// only with options 1 and 2, poses always.
TEST_F(Sections, DefinitionsFollowTheOptions) {
    KVynNode* lA = AddNull(Root(), "A");
    AddNull(lA, "B");
    KVynMaterial* lMaterial = mManager.CreateKVynMaterial("Mat");
    mScene->GetEntity()->AddMaterial(lMaterial);
    KVynPose* lPose = mManager.CreateKVynPose("Bind", true);
    mScene->AddPose(lPose);

    struct Case {
        bool mMaterials;
        std::vector<std::string> mExpected;
    };
    for (Case const& lCase :
         {Case{true,
               {"Version: 100", "Count: 4", "ObjectType: \"Model\" {", "Count: 2", "}", "ObjectType: \"Material\" {",
                "Count: 1", "}", "ObjectType: \"Pose\" {", "Count: 1", "}"}},
          Case{false,
               {"Version: 100", "Count: 3", "ObjectType: \"Model\" {", "Count: 2", "}", "ObjectType: \"Pose\" {",
                "Count: 1", "}"}}}) {
        SCOPED_TRACE(lCase.mMaterials);
        KStreamOptionsVyn lOptions;
        lOptions.SetOption(KStreamOptionsVyn::kMaterials, lCase.mMaterials);
        std::string lText = WriteText(&lOptions);
        EXPECT_EQ(lCase.mExpected, Block(lText, "Definitions"));
        std::vector<std::string> lRelations = Block(lText, "Relations");
        bool lHasMaterial = false;
        for (std::string const& lLine : lRelations)
            if (lLine.rfind("Material: ", 0) == 0) lHasMaterial = true;
        EXPECT_EQ(lCase.mMaterials, lHasMaterial);
        // Materials go into "Objects" whatever the option.
        EXPECT_NE(std::string::npos, lText.find("Model::B")) << lText;
    }
}

// Relations and connections: pre-order, the root named as the reader names
// it, the scene's own root name unchanged.
TEST_F(Sections, RelationsAndConnectionsOfATree) {
    KVynNode* lA = AddNull(Root(), "A");
    AddNull(lA, "A1");
    AddNull(lA, "A2");
    AddNull(Root(), "B");
    std::string const lRootName = Root()->GetName();
    std::string lText = WriteText();
    EXPECT_EQ(
        (std::vector<std::string>{"Model: \"Model::A\", \"Null\" {", "}", "Model: \"Model::A1\", \"Null\" {", "}",
                                  "Model: \"Model::A2\", \"Null\" {", "}", "Model: \"Model::B\", \"Null\" {", "}"}),
        Block(lText, "Relations"));
    // Each object's own connections, then those of its sources in order.
    EXPECT_EQ((std::vector<std::string>{
                  "Connect: \"OO\", \"Model::A\", \"Model::Scene\"", "Connect: \"OO\", \"Model::B\", \"Model::Scene\"",
                  "Connect: \"OO\", \"Model::A1\", \"Model::A\"", "Connect: \"OO\", \"Model::A2\", \"Model::A\""}),
              Block(lText, "Connections"));
    EXPECT_EQ(lRootName, Root()->GetName());
}

// An object on two nodes (a material with its texture) is written once:
// its own connections do not repeat under the second node.
TEST_F(Sections, SharedObjectsAreWrittenOnce) {
    KVynNode* lA = AddNull(Root(), "A");
    KVynNode* lB = AddNull(Root(), "B");
    KVynMaterial* lMaterial = mManager.CreateKVynMaterial("Mat");
    KVynTexture* lTexture = mManager.CreateKVynTexture("Tex");
    mScene->GetEntity()->AddMaterial(lMaterial);
    mScene->GetEntity()->AddTexture(lTexture);
    ASSERT_TRUE(lMaterial->GetPropertyHandler()->ConnectSrc(lTexture->GetPropertyHandler()));
    ASSERT_TRUE(lA->GetPropertyHandler()->ConnectSrc(lMaterial->GetPropertyHandler()));
    ASSERT_TRUE(lB->GetPropertyHandler()->ConnectSrc(lMaterial->GetPropertyHandler()));
    std::vector<std::string> lConnections = Block(WriteText(), "Connections");
    int lTextureLines = 0;
    for (std::string const& lLine : lConnections)
        if (lLine == "Connect: \"OO\", \"Texture::Tex\", \"Material::Mat\"") ++lTextureLines;
    EXPECT_EQ(1, lTextureLines);
    EXPECT_NE(lConnections.end(),
              std::find(lConnections.begin(), lConnections.end(), "Connect: \"OO\", \"Material::Mat\", \"Model::A\""));
    EXPECT_NE(lConnections.end(),
              std::find(lConnections.begin(), lConnections.end(), "Connect: \"OO\", \"Material::Mat\", \"Model::B\""));
}

// Generic nodes: their object type, block and progress share.
TEST_F(Sections, GenericNodes) {
    AddNull(Root(), "A");
    KVynGenericNode* lGeneric = mManager.CreateKVynGenericNode("Helper");
    ASSERT_TRUE(mScene->AddGenericNode(lGeneric));
    std::string lText = WriteText();
    std::vector<std::string> lDefinitions = Block(lText, "Definitions");
    EXPECT_EQ((std::vector<std::string>{"Version: 100", "Count: 2", "ObjectType: \"Model\" {", "Count: 1", "}",
                                        "ObjectType: \"GenericNode\" {", "Count: 1", "}"}),
              lDefinitions);
    EXPECT_NE(std::string::npos,
              lText.find("GenericNode: \"Helper\", \"" + std::string(lGeneric->GetTypeName().ToChars()) +
                         "\" {\n        Version: 100\n"))
        << lText;
}

// Control set plugs only with option 7: object type, block, relations none
// (they have no relation record), connections after the root's.
TEST_F(Sections, ControlSetPlugsFollowOption7) {
    AddNull(Root(), "A");
    ASSERT_EQ(0, mScene->CreateControlSetPlug("Rig"));
    for (bool lCharacters : {true, false}) {
        SCOPED_TRACE(lCharacters);
        KStreamOptionsVyn lOptions;
        lOptions.SetOption(KStreamOptionsVyn::kCharacters, lCharacters);
        std::string lText = WriteText(&lOptions);
        std::vector<std::string> lDefinitions = Block(lText, "Definitions");
        bool lListed = std::find(lDefinitions.begin(), lDefinitions.end(), "ObjectType: \"ControlSetPlug\" {") !=
                       lDefinitions.end();
        EXPECT_EQ(lCharacters, lListed);
        size_t lBlock = lText.find(
            "ControlSetPlug: \"ControlSetPlug::Rig\", \"ControlSetPlug\" {\n"
            "        Type: \"ControlSetPlug\"\n        MultiLayer: 0\n");
        EXPECT_EQ(lCharacters, lBlock != std::string::npos) << lText;
    }
}

// A connection cycle (a node and its material sources of one another)
// fails with error 5 naming an object on it; through the exporter the old
// file stays as it was.
TEST_F(Sections, ConnectionCycleFails) {
    KVynNode* lA = AddNull(Root(), "A");
    KVynMaterial* lMaterial = mManager.CreateKVynMaterial("Mat");
    mScene->GetEntity()->AddMaterial(lMaterial);
    ASSERT_TRUE(lA->GetPropertyHandler()->ConnectSrc(lMaterial->GetPropertyHandler()));
    ASSERT_TRUE(lMaterial->GetPropertyHandler()->ConnectSrc(lA->GetPropertyHandler()));
    vyntest::WriteResult lResult = vyntest::WriteWithWriter(mManager, *mScene, 6, 1, mDir.File("cycle.vyn"));
    EXPECT_FALSE(lResult.mWritten);
    EXPECT_EQ(KVynWriter::eUnidentifiedError, lResult.mError);
    EXPECT_NE(std::string::npos, lResult.mText.find("Model::A")) << lResult.mText;

    std::string lTarget = mDir.File("kept.vyn");
    ASSERT_TRUE(vyntest::WriteText(lTarget, "previous"));
    KVynExporter lExporter(mManager);
    ASSERT_TRUE(lExporter.Initialize(lTarget.c_str()));
    KStreamOptionsVyn lOptions;
    EXPECT_FALSE(lExporter.Export(*mScene, &lOptions));
    EXPECT_EQ("previous", vyntest::ReadText(lTarget));
}

TEST_F(Sections, TokenTables) {
    struct Case {
        int mValue;
        char const* mMapping;
        char const* mReference;
        char const* mBlend;
    };
    for (Case const& lCase :
         {Case{0, "NoMappingInformation", "Direct", "Translucent"}, Case{1, "ByVertice", "Index", "Add"},
          Case{2, "ByPolygonVertex", "IndexToDirect", "Modulate"}, Case{3, "ByPolygon", "Direct", "Modulate2"},
          Case{4, "AllSame", "Direct", "MaxBlend"}, Case{5, "NoMappingInformation", "Direct", "Translucent"},
          Case{-1, "NoMappingInformation", "Direct", "Translucent"}}) {
        SCOPED_TRACE(lCase.mValue);
        EXPECT_STREQ(lCase.mMapping, GetMappingModeToken(static_cast<KVynLayerElement::EMappingMode>(lCase.mValue)));
        EXPECT_STREQ(lCase.mReference,
                     GetReferenceModeToken(static_cast<KVynLayerElement::EReferenceMode>(lCase.mValue)));
        EXPECT_STREQ(lCase.mBlend, GetBlendModeToken(static_cast<KVynLayerElementTexture::EBlendMode>(lCase.mValue)));
    }
}

// A deep chain: relations, connections and the model walk of both layouts
// on a small stack; the version-6 file reads back whole (node creation is
// slow, so one read, and a shorter chain in the sanitised and emulated
// builds: the small stack still overflows a recursive walk there).
TEST_F(Sections, DeepChainOnASmallStack) {
    int const kDepth = vyntest::kDeepChainDepth >= 100000 ? 10000 : 2000;
    KVynNode* lParent = Root();
    for (int i = 0; i < kDepth; ++i) lParent = AddNull(lParent, ("N" + std::to_string(i)).c_str());
    for (int lLayout : {5, 6}) {
        SCOPED_TRACE(lLayout);
        std::string lPath = mDir.File("deep" + std::to_string(lLayout) + ".vyn");
        vyntest::WriteResult lResult;
        vyntest::OnSmallStack([&] { lResult = vyntest::WriteWithWriter(mManager, *mScene, lLayout, 1, lPath); });
        ASSERT_TRUE(lResult.Ok()) << lResult.mText;
    }
    KVynScene* lRead = mManager.CreateKVynScene();
    std::string lError;
    ASSERT_TRUE(vyntest::ReadWithReader(mManager, *lRead, mDir.File("deep6.vyn"), &lError)) << lError;
    int lDepth = 0;
    for (KVynNode* lNode = lRead->GetRootNode(); lNode->GetChildCount() == 1; lNode = lNode->GetChild(0)) ++lDepth;
    EXPECT_EQ(kDepth, lDepth);
}

}  // namespace
