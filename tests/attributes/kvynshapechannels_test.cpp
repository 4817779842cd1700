// Shape channels under their version-5 names and back, and the cleaning of
// legacy-named channels of NURBS surfaces and patches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "attributes/kvyngeometry.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynnurb.h"
#include "attributes/kvynpatch.h"
#include "attributes/kvynshape.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvenode.h"
#include "object/kproperty.h"
#include "scene/kvynpropertyhandler.h"
#include "scene/kvynnode.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"

using namespace vynsdk_400;

namespace {

// Runs shape channels through renaming to the version-5 form and back, and through the merging of
// legacy channels, over a node with two takes. Attach puts the geometry on the node and adds two
// shapes, Key gives each channel its own first value, and Channels and ExpectKeys then show
// whether names, order and keys survived. Attach must run first, since the other helpers read the
// node it stores. The manager is a member, so every test starts with a fresh scene.
struct ShapeChannelFixture : ::testing::Test {
    // A node with the takes "Default" and "Second" carrying the geometry,
    // with shapes Smile and Frown.
    KVynGeometry* Attach(KVynGeometry* pGeometry) {
        mNode = mManager.CreateKVynNode("Face");
        // The new node already has its default take at index 0, so this one becomes index 1. Both
        // exist before any shape is added.
        mNode->CreateTakeNode("Second");
        mNode->SetNodeAttribute(pGeometry);
        // AddShape returns the new shape's index, so the order here fixes Smile as shape 0 and
        // Frown as shape 1 in all tests.
        EXPECT_EQ(pGeometry->AddShape(mManager.CreateKVynShape(), "Smile"), 0);
        EXPECT_EQ(pGeometry->AddShape(mManager.CreateKVynShape(), "Frown"), 1);
        return pGeometry;
    }
    // Names of the root's direct children in order, the node's own
    // channels left out.
    std::vector<std::string> Channels(int pTake) {
        std::vector<std::string> lNames;
        KFCurveNode* lRoot = mNode->GetTakeNode(pTake)->GetKFCurveNode();
        for (int i = 0; i < lRoot->GetCount(); ++i) {
            std::string lName = lRoot->Get(i)->GetName();
            // These two belong to the node itself and would otherwise show up in every expected
            // list.
            if (lName != "Transform" && lName != "Visibility") lNames.push_back(lName);
        }
        return lNames;
    }
    // Returns null when the take has no channel of that name, so a caller must check before using
    // the curve.
    KFCurve* Curve(int pTake, char const* pName) {
        KFCurveNode* lRoot = mNode->GetTakeNode(pTake)->GetKFCurveNode();
        int lAt = lRoot->Find(pName);
        return lAt < 0 ? nullptr : lRoot->Get(lAt)->FCurveGet();
    }
    // Keys told apart by take and shape.
    void Key(KVynGeometry* pGeometry) {
        for (int t = 0; t < 2; ++t)
            for (int s = 0; s < 2; ++s) {
                KFCurve* lCurve = pGeometry->GetShapeChannel(mNode->GetTakeNode(t), s);
                ASSERT_NE(lCurve, nullptr);
                // The first key is 1 and 2 in take 0, and 11 and 12 in take 1. A curve that ends
                // up under the wrong shape or take is then recognised by its value.
                lCurve->KeyAppendFast(KTime(10), float(10 * t + s + 1));
                lCurve->KeyAppendFast(KTime(20), 0.5f);
            }
    }
    void ExpectKeys(int pTake, char const* pName, float pFirst) {
        KFCurve* lCurve = Curve(pTake, pName);
        // A fatal assertion leaves only this helper, but the null curve is not touched after it.
        ASSERT_NE(lCurve, nullptr) << pName << " in take " << pTake;
        ASSERT_EQ(lCurve->KeyGetCount(), 2);
        EXPECT_EQ(lCurve->KeyGet(0).GetValue(), pFirst);
        EXPECT_EQ(lCurve->KeyGet(1).GetValue(), 0.5f);
    }

    KVynSdkManager mManager;
    KVynNode* mNode = nullptr;
};

using Names = std::vector<std::string>;

TEST(ShapeChannelNames, ByIndexAndByName) {
    // The index is counted from 1 and padded to two digits, so 0 gives "Shape 01" and 119 gives
    // "Shape 120". A negative index gives an empty name.
    EXPECT_STREQ(KVynGeometry::CreateShapeChannelName(0).ToChars(), "Shape 01 (Shape)");
    EXPECT_STREQ(KVynGeometry::CreateShapeChannelName(119).ToChars(), "Shape 120 (Shape)");
    EXPECT_STREQ(KVynGeometry::CreateShapeChannelName(-1).ToChars(), "");
    struct Case {
        char const* mName;
        char const* mChannel;
    } const kCases[] = {
        {"Smile", "Smile (Shape)"},
        {"Smile  \t", "Smile (Shape)"},
        {"Smile (Shape)", "Smile (Shape)"},
        {"Smile (Shape) ", "Smile (Shape)"},
        {"", " (Shape)"},
    };
    // Trailing blanks are cut and the suffix is added only when it is not there yet, so converting
    // a name twice does no harm. An empty name still gets the suffix.
    for (Case const& lCase : kCases)
        EXPECT_STREQ(KVynGeometry::CreateShapeChannelName(KString(lCase.mName)).ToChars(), lCase.mChannel) << lCase.mName;
}

TEST_F(ShapeChannelFixture, MeshConvertsEveryTakeAndReverts) {
    KVynGeometry* lMesh = Attach(mManager.CreateKVynMesh());
    Key(lMesh);
    // One call handles one take, so a caller has to loop over the takes itself.
    for (int t = 0; t < 2; ++t) lMesh->ConvertShapeNamesToV5Format(mNode->GetTakeNode(t));
    for (int t = 0; t < 2; ++t) {
        EXPECT_EQ(Channels(t), (Names{"Smile (Shape)", "Frown (Shape)"}));
        ExpectKeys(t, "Smile (Shape)", float(10 * t + 1));
        ExpectKeys(t, "Frown (Shape)", float(10 * t + 2));
    }
    // For a mesh only the channels are renamed; the shapes keep their own names, unlike with a
    // NURBS surface.
    EXPECT_STREQ(lMesh->GetShapeName(0), "Smile");
    EXPECT_STREQ(lMesh->GetShapeName(1), "Frown");

    for (int t = 0; t < 2; ++t) lMesh->RevertShapeNamesToV6Format(mNode->GetTakeNode(t));
    // The recorded names serve every take, so they are cleared only after the last one has been
    // reverted.
    lMesh->ClearTemporaryShapeNames();
    for (int t = 0; t < 2; ++t) {
        EXPECT_EQ(Channels(t), (Names{"Smile", "Frown"}));
        ExpectKeys(t, "Smile", float(10 * t + 1));
        ExpectKeys(t, "Frown", float(10 * t + 2));
    }
    // A reversion with nothing recorded changes nothing.
    lMesh->RevertShapeNamesToV6Format(mNode->GetTakeNode(1));
    EXPECT_EQ(Channels(1), (Names{"Smile", "Frown"}));
}

// Every take of a NURBS surface gets the version-5 names, and the revert
// brings the version-6 names back in all of them: later takes must not
// overwrite the recorded names with the version-5 ones.
TEST_F(ShapeChannelFixture, TwoTakeNurbsConvertsAndRevertsEveryTake) {
    KVynGeometry* lNurb = Attach(mManager.CreateKVynNurb());
    Key(lNurb);
    for (int t = 0; t < 2; ++t) lNurb->ConvertShapeNamesToV5Format(mNode->GetTakeNode(t));
    // A NURBS surface has the shape itself renamed by number as well. When the second take is
    // converted the shape therefore no longer says "Smile", and its channel must be found through
    // the recorded name.
    EXPECT_STREQ(lNurb->GetShapeName(0), "Shape 01");
    EXPECT_STREQ(lNurb->GetShapeName(1), "Shape 02");
    for (int t = 0; t < 2; ++t) {
        EXPECT_EQ(Channels(t), (Names{"Shape 01 (Shape)", "Shape 02 (Shape)"})) << "take " << t;
        ExpectKeys(t, "Shape 01 (Shape)", float(10 * t + 1));
        ExpectKeys(t, "Shape 02 (Shape)", float(10 * t + 2));
    }

    for (int t = 0; t < 2; ++t) lNurb->RevertShapeNamesToV6Format(mNode->GetTakeNode(t));
    // Clearing inside the loop above would leave the second take with no names to go back to.
    lNurb->ClearTemporaryShapeNames();
    EXPECT_STREQ(lNurb->GetShapeName(0), "Smile");
    EXPECT_STREQ(lNurb->GetShapeName(1), "Frown");
    for (int t = 0; t < 2; ++t) {
        EXPECT_EQ(Channels(t), (Names{"Smile", "Frown"})) << "take " << t;
        ExpectKeys(t, "Smile", float(10 * t + 1));
        ExpectKeys(t, "Frown", float(10 * t + 2));
    }
    // The name checks of AddShape see the restored names.
    EXPECT_EQ(lNurb->AddShape(mManager.CreateKVynShape(), "Smile"), -1);
    EXPECT_EQ(lNurb->GetLastErrorID(), KVynGeometry::eShapeNameIsAlreadyUsed);

    // A second write converts afresh from the restored names.
    lNurb->ConvertShapeNamesToV5Format(mNode->GetTakeNode(1));
    EXPECT_EQ(Channels(1), (Names{"Shape 01 (Shape)", "Shape 02 (Shape)"}));
    lNurb->RevertShapeNamesToV6Format(mNode->GetTakeNode(1));
    EXPECT_EQ(Channels(1), (Names{"Smile", "Frown"}));
}

TEST_F(ShapeChannelFixture, ConversionOfSingleShapesOutOfOrder) {
    KVynGeometry* lPatch = Attach(mManager.CreateKVynPatch());
    KVynTakeNode* lTake = mNode->GetTakeNode(1);
    // Shape 1 goes first on purpose. The two calls after the valid ones pass an index past the
    // last shape and a null take, and both must change nothing.
    lPatch->ConvertShapeNamesToV5Format(lTake, 1);
    lPatch->ConvertShapeNamesToV5Format(lTake, 0);
    lPatch->ConvertShapeNamesToV5Format(lTake, 5);
    lPatch->ConvertShapeNamesToV5Format(nullptr, 0);
    // A converted channel moves to the end: Smile, Frown becomes Smile, Shape 02, and then Shape
    // 02, Shape 01. Reverting in the same order moves them the same way and ends with Frown,
    // Smile.
    EXPECT_EQ(Channels(1), (Names{"Shape 02 (Shape)", "Shape 01 (Shape)"}));
    lPatch->RevertShapeNamesToV6Format(lTake, 1);
    lPatch->RevertShapeNamesToV6Format(lTake, 0);
    lPatch->RevertShapeNamesToV6Format(lTake, -3);
    EXPECT_EQ(Channels(1), (Names{"Frown", "Smile"}));
    EXPECT_STREQ(lPatch->GetShapeName(0), "Smile");
    EXPECT_STREQ(lPatch->GetShapeName(1), "Frown");
}

// Records left by a conversion must not be applied to the shapes that
// replace the cleared ones.
TEST_F(ShapeChannelFixture, ClearingShapesDropsTheRecordedNames) {
    KVynGeometry* lNurb = Attach(mManager.CreateKVynNurb());
    lNurb->ConvertShapeNamesToV5Format(mNode->GetTakeNode(1));
    // ClearShape has to drop the records with the shapes, or the revert below would rename "Blink"
    // to "Smile".
    lNurb->ClearShape();
    ASSERT_EQ(lNurb->AddShape(mManager.CreateKVynShape(), "Blink"), 0);
    lNurb->RevertShapeNamesToV6Format(mNode->GetTakeNode(1));
    EXPECT_STREQ(lNurb->GetShapeName(0), "Blink");
}

TEST_F(ShapeChannelFixture, DetachedGeometryIsNotConverted) {
    KVynNurb* lNurb = mManager.CreateKVynNurb();
    ASSERT_EQ(lNurb->AddShape(mManager.CreateKVynShape(), "Smile"), 0);
    KVynNode* lOther = mManager.CreateKVynNode("Other");
    // The geometry hangs on no node and the take belongs to an unrelated one, so neither
    // converting nor cleaning may touch the shape.
    lNurb->ConvertShapeNamesToV5Format(lOther->GetDefaultTakeNode());
    EXPECT_STREQ(lNurb->GetShapeName(0), "Smile");
    lNurb->CleanShapeChannels(lOther->GetDefaultTakeNode());
}

// A value set on a shape's default-take channel is its property's value,
// the one a file keeps; other takes' channels are not tied to it.
TEST_F(ShapeChannelFixture, DefaultTakeChannelIsTheShapeProperty) {
    KVynGeometry* lMesh = Attach(mManager.CreateKVynMesh());
    KVynPropertyHandler* lHandler = mNode->GetPropertyHandler();
    ASSERT_NE(lHandler, nullptr);
    for (int s = 0; s < 2; ++s) {
        // Each shape has a property on the node, found under the shape's name.
        KProperty* lProperty = lHandler->FindPropertyByName(s == 0 ? "Smile" : "Frown");
        ASSERT_NE(lProperty, nullptr);
        lMesh->GetShapeChannel(mNode->GetDefaultTakeNode(), s)->SetValue(25.0f + s);
        EXPECT_DOUBLE_EQ(lProperty->AsDouble(), 25.0 + s) << s;
        // The property must still read 25 plus s after this, which shows the second take's channel
        // holds its own value.
        lMesh->GetShapeChannel(mNode->GetTakeNode(1), s)->SetValue(70.0f);
        EXPECT_DOUBLE_EQ(lProperty->AsDouble(), 25.0 + s) << s;
        EXPECT_DOUBLE_EQ(lMesh->GetDefaultShape(s), 25.0 + s) << s;
    }
    // One channel per shape in each take still.
    EXPECT_EQ(Channels(0), (std::vector<std::string>{"Smile", "Frown"}));
    EXPECT_EQ(Channels(1), (std::vector<std::string>{"Smile", "Frown"}));
}

TEST_F(ShapeChannelFixture, TwentyFirstShapeSharesTheFirstColour) {
    KVynGeometry* lNurb = Attach(mManager.CreateKVynNurb());
    // Adds S2 to S20 to the two existing shapes, 21 in all, so the last index is 20.
    for (int i = 2; i < 21; ++i) ASSERT_EQ(lNurb->AddShape(mManager.CreateKVynShape(), ("S" + std::to_string(i)).c_str()), i);
    KFCurve* lFirst = lNurb->GetShapeChannel(mNode->GetTakeNode(1), 0);
    KFCurve* lTwentyFirst = lNurb->GetShapeChannel(mNode->GetTakeNode(1), 20);
    ASSERT_TRUE(lFirst && lTwentyFirst);
    // The colours repeat after 20 shapes, so index 20 is back at the colour of index 0, which is
    // pure red.
    for (int c = 0; c < 3; ++c) EXPECT_EQ(lTwentyFirst->GetColor()[c], lFirst->GetColor()[c]);
    EXPECT_EQ(lTwentyFirst->GetColor()[0], 1.0f);
    EXPECT_EQ(lTwentyFirst->GetColor()[1], 0.0f);
    EXPECT_EQ(lTwentyFirst->GetColor()[2], 0.0f);
}

// A legacy channel "Shape 01 (Shape)" with keys beside the empty channel
// named like shape 0: the keys move over and the legacy channel goes.
TEST_F(ShapeChannelFixture, CleaningAPatchMovesLegacyKeys) {
    KVynGeometry* lPatch = Attach(mManager.CreateKVynPatch());
    KFCurveNode* lRoot = mNode->GetTakeNode(1)->GetKFCurveNode();
    // Creates the channel with its curve directly under the take's root, bypassing the shapes, and
    // gives it one key whose value identifies it.
    auto AddLegacy = [&](char const* pName, float pValue) {
        KFCurveNode* lLegacy = lRoot->FindOrCreate(pName, true);
        lLegacy->FCurveGet()->KeyAppendFast(KTime(5), pValue);
    };
    // Three cases: a channel named by the number of shape 0, one named after shape 1 with the
    // suffix, and a number with no shape behind it, as only two exist. The first two are merged
    // into the shapes' channels and removed; the third stays.
    AddLegacy("Shape 01 (Shape)", 7.0f);
    AddLegacy("Frown (Shape)", 8.0f);
    AddLegacy("Shape 09 (Shape)", 9.0f);
    lPatch->CleanShapeChannels(mNode->GetTakeNode(1));
    EXPECT_EQ(Channels(1), (Names{"Smile", "Frown", "Shape 09 (Shape)"}));
    ASSERT_EQ(Curve(1, "Smile")->KeyGetCount(), 1);
    EXPECT_EQ(Curve(1, "Smile")->KeyGet(0).GetValue(), 7.0f);
    ASSERT_EQ(Curve(1, "Frown")->KeyGetCount(), 1);
    EXPECT_EQ(Curve(1, "Frown")->KeyGet(0).GetValue(), 8.0f);
    // Without a channel named like the shape the legacy one stays.
    lRoot->Delete(lRoot->Find("Smile"));
    AddLegacy("Shape 01 (Shape)", 3.0f);
    lPatch->CleanShapeChannel(mNode->GetTakeNode(1), 0);
    EXPECT_EQ(Channels(1), (Names{"Frown", "Shape 09 (Shape)", "Shape 01 (Shape)"}));
}

TEST_F(ShapeChannelFixture, CleaningLeavesAMeshAlone) {
    KVynGeometry* lMesh = Attach(mManager.CreateKVynMesh());
    KFCurveNode* lRoot = mNode->GetTakeNode(0)->GetKFCurveNode();
    // The name would match shape 0 on a patch, so its survival shows that the geometry's type
    // decides and not the channel name.
    lRoot->FindOrCreate("Shape 01 (Shape)", true);
    Names const lBefore = Channels(0);
    lMesh->CleanShapeChannels(mNode->GetTakeNode(0));
    EXPECT_EQ(Channels(0), lBefore);
}

}  // namespace
