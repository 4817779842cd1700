// The geometry base: error ids of the material and texture operations,
// links, the shape list with its channels and node properties, the pivot,
// and copy.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "attributes/kvynentity.h"
#include "attributes/kvyngeometry.h"
#include "attributes/kvynlink.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynshape.h"
#include "attributes/kvyntexture.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvenode.h"
#include "object/kdatatype.h"
#include "object/kproperty.h"
#include "scene/kvynnode.h"
#include "scene/kvynpropertyhandler.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"

using namespace vynsdk_400;

namespace {

// The smallest concrete geometry: it adds nothing but an attribute type, so whatever the tests see
// is the behaviour of the base class.
class TestGeometry : public KVynGeometry {
public:
    explicit TestGeometry(KVynSdkManager& pManager) : KVynGeometry(pManager) {}
    EAttributeType GetAttributeType() const override { return eMesh; }
};

struct GeometryFixture : ::testing::Test {
    GeometryFixture() : mGeometry(new TestGeometry(mManager)) {}
    ~GeometryFixture() override {
        // The node belongs to the manager and is still alive at this point, so it must let go of
        // the geometry before the delete; otherwise it would keep a pointer to freed memory. Tests
        // that never attach leave mNode null and skip this.
        if (mNode) mNode->SetNodeAttribute(nullptr);
        delete mGeometry;
    }
    // The second take exists before the attribute is set, so attaching has to serve two takes and
    // not just the default one. Shapes may be added before or after this call, and the tests use
    // both orders.
    void Attach() {
        mNode = mManager.CreateKVynNode("Face");
        mNode->CreateTakeNode("Second");
        mNode->SetNodeAttribute(mGeometry);
    }
    KVynShape* NewShape() { return mManager.CreateKVynShape(); }

    // The manager is declared first because the constructor passes it to the geometry. It is also
    // destroyed after the destructor body has run, so the geometry is deleted while its manager is
    // still there.
    KVynSdkManager mManager;
    TestGeometry* mGeometry;
    // Stays null until a test attaches the geometry; the destructor reads it to decide whether to
    // detach.
    KVynNode* mNode = nullptr;
};

TEST_F(GeometryFixture, MaterialAndTextureErrors) {
    KVynMaterial* lMaterial = mManager.CreateKVynMaterial("Red");
    KVynTexture* lTexture = mManager.CreateKVynTexture("Wood");
    // An id of -1 means that no error has been reported yet.
    EXPECT_EQ(mGeometry->GetLastErrorID(), -1);
    EXPECT_EQ(mGeometry->AddMaterial(lMaterial, 0), 0);
    // A material is refused the second time on the same layer, whereas a texture added twice below
    // simply gives back its existing index 0.
    EXPECT_EQ(mGeometry->AddMaterial(lMaterial, 0), -1);
    EXPECT_EQ(mGeometry->GetLastErrorID(), KVynGeometry::eMaterialAlreadyAdded);
    EXPECT_STREQ(mGeometry->GetLastErrorString(), "Material already added.");
    // A success leaves the last error as it was.
    EXPECT_EQ(mGeometry->AddTexture(lTexture, 0), 0);
    EXPECT_EQ(mGeometry->AddTexture(lTexture, 0), 0);
    // Lookup takes a name with its prefix, as here, or without it, as for "Red" below.
    EXPECT_EQ(mGeometry->GetTextureIndex("Texture::Wood", 0), 0);
    EXPECT_EQ(mGeometry->GetMaterialIndex("Red", 0), 0);
    // The 3 is still the eMaterialAlreadyAdded of the refused AddMaterial; none of the successful
    // calls in between cleared it.
    EXPECT_EQ(mGeometry->GetLastErrorID(), 3);

    TestGeometry* lGeometry = mGeometry;
    struct Case {
        char const* mCall;
        // Returns true when the call failed in the expected way. A plain function pointer accepts
        // only lambdas without captures, so the geometry and the texture come in as arguments.
        bool (*mFails)(TestGeometry*, KVynTexture*);
        int mError;
        char const* mText;
    } const kCases[] = {
        {"GetMaterial past the end", [](TestGeometry* g, KVynTexture*) { return !g->GetMaterial(1, 0); }, 0,
         "Parameter out of range."},
        {"GetTexture on a missing layer", [](TestGeometry* g, KVynTexture*) { return !g->GetTexture(0, 4); }, 0,
         "Parameter out of range."},
        {"GetMaterialIndex of an unknown name",
         [](TestGeometry* g, KVynTexture*) { return g->GetMaterialIndex("Blue", 0) == -1; }, 2, "Material not found."},
        {"GetTextureIndex of an unknown name",
         [](TestGeometry* g, KVynTexture*) { return g->GetTextureIndex("Oak", 0) == -1; }, 4, "Texture not found."},
        {"AddMaterial of null", [](TestGeometry* g, KVynTexture*) { return g->AddMaterial(nullptr, 0) == -1; }, 1,
         "Parameter is NULL."},
        {"AddTexture of null", [](TestGeometry* g, KVynTexture*) { return g->AddTexture(nullptr, 0) == -1; }, 1,
         "Parameter is NULL."},
        {"AddTexture beyond reach",
         [](TestGeometry* g, KVynTexture* t) { return g->AddTexture(t, 0xFFFFFFFFu) == -1; }, 0,
         "Parameter out of range."},
        {"GetTextureIndex of null",
         [](TestGeometry* g, KVynTexture*) { return g->GetTextureIndex(nullptr, 0) == -1; }, 4, "Texture not found."},
    };
    for (Case const& lCase : kCases) {
        // Another error first, so each case shows its own id.
        lGeometry->GetError().SetLastErrorID(KVynGeometry::eNoShapeCurveFound);
        EXPECT_TRUE(lCase.mFails(lGeometry, lTexture)) << lCase.mCall;
        EXPECT_EQ(lGeometry->GetLastErrorID(), lCase.mError) << lCase.mCall;
        EXPECT_STREQ(lGeometry->GetLastErrorString(), lCase.mText) << lCase.mCall;
    }
    // Still the one layer from the start: neither reading layer 4 nor the refused add at
    // 0xFFFFFFFF created another.
    EXPECT_EQ(mGeometry->GetLayerCount(), 1);
}

TEST_F(GeometryFixture, Links) {
    KVynLink* lFirst = mManager.CreateKVynLink();
    KVynLink* lSecond = mManager.CreateKVynLink();
    EXPECT_EQ(mGeometry->AddLink(lFirst), 0);
    EXPECT_EQ(mGeometry->AddLink(lSecond), 1);
    EXPECT_EQ(mGeometry->GetLinkCount(), 2);
    EXPECT_EQ(mGeometry->GetLink(1), lSecond);
    // RemoveLink hands back the link it took out, or null when the index is out of range.
    EXPECT_EQ(mGeometry->RemoveLink(5), nullptr);
    EXPECT_EQ(mGeometry->GetLastErrorID(), KVynGeometry::eParameterOutOfRange);
    EXPECT_EQ(mGeometry->GetLink(-1), nullptr);
    // Removing index 0 moves the later links down, so lSecond goes from index 1 to 0.
    EXPECT_EQ(mGeometry->RemoveLink(0), lFirst);
    EXPECT_EQ(mGeometry->GetLink(0), lSecond);
    mGeometry->ClearLink();
    EXPECT_EQ(mGeometry->GetLinkCount(), 0);
    // Removed and cleared links are alive and still the manager's.
    EXPECT_TRUE(mManager.DestroyKVynLink(lFirst));
    EXPECT_TRUE(mManager.DestroyKVynLink(lSecond));
}

TEST_F(GeometryFixture, AddShapeChecksObjectAndName) {
    KVynShape* lSmile = NewShape();
    KVynShape* lOther = NewShape();
    // The rows run in order on one geometry and build on each other. The first stores "  Smile "
    // trimmed to "Smile", which is why the second row clashes with it.
    struct Case {
        KVynShape* mShape;
        char const* mName;
        int mResult;
        // The last error after the call, which is not always an error of that call. The last row
        // succeeds with index 1 and still shows the eParameterIsNull left by the row before it.
        int mError;
    } const kCases[] = {
        {lSmile, "  Smile ", 0, -1},
        {lOther, "Smile", -1, KVynGeometry::eShapeNameIsAlreadyUsed},
        {lOther, "  \t ", -1, KVynGeometry::eShapeNameIsInvalid},
        {lOther, "", -1, KVynGeometry::eShapeNameIsInvalid},
        {lOther, nullptr, -1, KVynGeometry::eShapeNameIsInvalid},
        {lSmile, "Frown", -1, KVynGeometry::eShapeAlreadyAdded},
        {nullptr, "Frown", -1, KVynGeometry::eParameterIsNull},
        {lOther, "smile", 1, KVynGeometry::eParameterIsNull},  // names are case-sensitive
    };
    for (Case const& lCase : kCases) {
        EXPECT_EQ(mGeometry->AddShape(lCase.mShape, lCase.mName), lCase.mResult) << (lCase.mName ? lCase.mName : "null");
        EXPECT_EQ(mGeometry->GetLastErrorID(), lCase.mError) << (lCase.mName ? lCase.mName : "null");
    }
    EXPECT_EQ(mGeometry->GetShapeCount(), 2);
    EXPECT_STREQ(mGeometry->GetShapeName(0), "Smile");
    EXPECT_EQ(mGeometry->GetShape(1), lOther);
    EXPECT_EQ(mGeometry->GetShapeName(2), nullptr);
    EXPECT_EQ(mGeometry->GetShape(-1), nullptr);
    EXPECT_EQ(mGeometry->GetLastErrorID(), KVynGeometry::eParameterOutOfRange);

    // ClearShape forgets them without destroying; the names are free again.
    mGeometry->ClearShape();
    EXPECT_EQ(mGeometry->GetShapeCount(), 0);
    // The two shapes go back in with their order swapped, which works only if both the names and
    // the objects were forgotten.
    EXPECT_EQ(mGeometry->AddShape(lOther, "Smile"), 0);
    EXPECT_EQ(mGeometry->AddShape(lSmile, "Frown"), 1);
}

TEST_F(GeometryFixture, ManyShapesKeepTheirChecks) {
    // Enough shapes that the checks for a used name and a used object must hold far from either
    // end of the list.
    int const kCount = 2000;
    std::vector<KVynShape*> lShapes;
    for (int i = 0; i < kCount; ++i) {
        lShapes.push_back(NewShape());
        ASSERT_EQ(mGeometry->AddShape(lShapes.back(), ("S" + std::to_string(i)).c_str()), i);
    }
    KVynShape* lExtra = NewShape();
    EXPECT_EQ(mGeometry->AddShape(lExtra, "S1234"), -1);
    EXPECT_EQ(mGeometry->GetLastErrorID(), KVynGeometry::eShapeNameIsAlreadyUsed);
    EXPECT_EQ(mGeometry->AddShape(lShapes[777], "New"), -1);
    EXPECT_EQ(mGeometry->GetLastErrorID(), KVynGeometry::eShapeAlreadyAdded);
    // Both refusals left nothing behind: lExtra was not recorded when "S1234" failed, and "New"
    // was not reserved when shape 777 was turned down. The add therefore gets the next index,
    // 2000.
    EXPECT_EQ(mGeometry->AddShape(lExtra, "New"), kCount);
}

TEST_F(GeometryFixture, ShapeChannelsAndPropertiesOnTheNode) {
    // Shapes added before attaching get their channels when attached.
    KVynShape* lFirst = NewShape();
    EXPECT_EQ(mGeometry->AddShape(lFirst, "Smile"), 0);
    Attach();
    KVynPropertyHandler* lHandler = mNode->GetPropertyHandler();
    ASSERT_EQ(mNode->GetTakeNodeCount(), 2);
    for (int t = 0; t < 2; ++t) {
        // The shape was added before the node had the geometry, so this curve can only come from
        // attaching. Index 0 is red.
        KFCurve* lCurve = mGeometry->GetShapeChannel(mNode->GetTakeNode(t), 0);
        ASSERT_NE(lCurve, nullptr) << t;
        EXPECT_EQ(lCurve->GetColor()[0], 1.0f);
        EXPECT_EQ(lCurve->GetColor()[1], 0.0f);
    }
    KProperty* lProperty = lHandler->FindPropertyByName("Smile");
    ASSERT_NE(lProperty, nullptr);
    EXPECT_STREQ(lProperty->GetPropertyDataType()->GetName(), "Shape");
    EXPECT_TRUE(lProperty->IsAnimatable());
    EXPECT_TRUE(lProperty->IsAnimated());
    EXPECT_EQ(lProperty->AsDouble(), 0.0);

    // Shapes added while attached: channel in every take, colour by index
    // modulo 20.
    for (int i = 1; i <= 20; ++i) ASSERT_EQ(mGeometry->AddShape(NewShape(), ("Shape" + std::to_string(i)).c_str()), i);
    float const kColors[][3] = {{0, 1, 0}, {0, 0, 1}, {1, 1, 0}};
    for (int i = 1; i <= 3; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(mGeometry->GetShapeChannel(mNode->GetTakeNode(1), i)->GetColor()[c], kColors[i - 1][c]);
    // Index 20 wraps round: 20 modulo 20 is 0, so it is red again, like "Smile".
    KFCurve* lTwentyFirst = mGeometry->GetShapeChannel(mNode->GetTakeNode(1), 20);
    ASSERT_NE(lTwentyFirst, nullptr);
    EXPECT_EQ(lTwentyFirst->GetColor()[0], 1.0f);
    EXPECT_EQ(lTwentyFirst->GetColor()[1], 0.0f);
    EXPECT_EQ(lTwentyFirst->GetColor()[2], 0.0f);
    EXPECT_NE(lHandler->FindPropertyByName("Shape20"), nullptr);

    // Default values live in the default take's curve.
    mGeometry->SetDefaultShape(0, 0.75);
    // 0.75 has an exact float form, so the value survives the curve's float storage and can be
    // compared with EXPECT_EQ.
    EXPECT_EQ(mGeometry->GetDefaultShape(0), 0.75);
    EXPECT_EQ(mGeometry->GetShapeChannel(mNode->GetTakeNode(0), 0)->GetValue(), 0.75f);
    EXPECT_EQ(mGeometry->GetShapeChannel(mNode->GetTakeNode(1), 0)->GetValue(), 0.0f);
    // The first call removes the channel and the second finds none. With the default take's
    // channel gone, the default value of 0.75 is gone too and reads as 0.0.
    EXPECT_TRUE(mGeometry->RemoveShapeChannel(mNode->GetTakeNode(0), 0));
    EXPECT_FALSE(mGeometry->RemoveShapeChannel(mNode->GetTakeNode(0), 0));
    EXPECT_EQ(mGeometry->GetDefaultShape(0), 0.0);
    EXPECT_EQ(mGeometry->GetLastErrorID(), KVynGeometry::eNoShapeCurveFound);
    EXPECT_TRUE(mGeometry->AddShapeChannel(mNode->GetTakeNode(0), 0));
    EXPECT_NE(mGeometry->GetShapeCurveNode(mNode->GetTakeNode(0), 0), nullptr);
    EXPECT_EQ(mGeometry->GetShapeCurveNode(nullptr, 0), nullptr);
    EXPECT_EQ(mGeometry->GetLastErrorID(), KVynGeometry::eParameterIsNull);
    // With both arguments bad, the index is judged before the take: the error is out of range, not
    // null.
    EXPECT_EQ(mGeometry->GetShapeCurveNode(nullptr, -1), nullptr);
    EXPECT_EQ(mGeometry->GetLastErrorID(), KVynGeometry::eParameterOutOfRange);

    // ClearShape takes the channels away and leaves the properties.
    std::vector<KVynShape*> lShapes;
    // The pointers are collected first because the geometry can no longer reach the shapes once
    // they are cleared. Destroying them at the end shows that they stayed alive and with the
    // manager.
    for (int i = 0; i < mGeometry->GetShapeCount(); ++i) lShapes.push_back(mGeometry->GetShape(i));
    mGeometry->ClearShape();
    for (int t = 0; t < 2; ++t)
        EXPECT_EQ(mNode->GetTakeNode(t)->GetKFCurveNode()->Find("Smile"), -1);
    EXPECT_NE(lHandler->FindPropertyByName("Smile"), nullptr);
    for (KVynShape* lShape : lShapes) EXPECT_TRUE(mManager.DestroyKVynShape(lShape));
}

// Attaching finds a channel already named like a shape (in any case) and
// gives it a curve; detaching takes each shape's channel away again.
TEST_F(GeometryFixture, AttachReusesChannelsDetachRemovesThem) {
    // Attach() is not used here, since the channel has to be on the node before the geometry is.
    KVynNode* lNode = mManager.CreateKVynNode("Face");
    KFCurveNode* lRoot = lNode->GetDefaultTakeNode()->GetKFCurveNode();
    int const lBefore = lRoot->GetCount();
    // The new channel lands at index lBefore, has no curve yet and differs from the shape's name
    // in case.
    lRoot->Add(KFCurveNodeCreate("SMILE"));
    ASSERT_EQ(mGeometry->AddShape(NewShape(), "Smile"), 0);
    ASSERT_EQ(mGeometry->AddShape(NewShape(), "Frown"), 1);
    // Stored in the fixture so that its destructor detaches the geometry even if an assertion ends
    // the test early.
    mNode = lNode;
    mNode->SetNodeAttribute(mGeometry);
    // Two more than before: the channel added by hand is reused for "Smile" and just "Frown" is
    // new. A count of lBefore + 3 would mean a duplicate.
    EXPECT_EQ(lRoot->GetCount(), lBefore + 2);
    KFCurve* lSmile = mGeometry->GetShapeChannel(mNode->GetDefaultTakeNode(), 0);
    ASSERT_NE(lSmile, nullptr);
    EXPECT_EQ(lRoot->Get(lBefore)->FCurveGet(), lSmile);
    EXPECT_EQ(lSmile->GetColor()[0], 1.0f);
    EXPECT_EQ(mGeometry->GetShapeChannel(mNode->GetDefaultTakeNode(), 1)->GetColor()[1], 1.0f);
    mNode->SetNodeAttribute(nullptr);
    // The channel added by hand goes as well, since by now it serves as the channel of "Smile".
    EXPECT_EQ(lRoot->GetCount(), lBefore);
    EXPECT_EQ(lRoot->Find("Smile"), -1);
    EXPECT_EQ(lRoot->Find("Frown"), -1);
    EXPECT_EQ(mGeometry->GetNode(), nullptr);
}

TEST_F(GeometryFixture, DefaultShapeWhenDetached) {
    EXPECT_EQ(mGeometry->AddShape(NewShape(), "Smile"), 0);
    // The value lives in the curve of the default take, and without a node there is none. The
    // write is dropped and the read gives 0.0, both without an error.
    mGeometry->SetDefaultShape(0, 0.5);
    EXPECT_EQ(mGeometry->GetDefaultShape(0), 0.0);
    EXPECT_EQ(mGeometry->GetLastErrorID(), -1);
}

TEST_F(GeometryFixture, ShapesAndGeometryShareTheEntity) {
    KVynEntity lEntity(mManager);
    KVynMaterial* lMaterial = mManager.CreateKVynMaterial("Skin");
    KVynShape* lShape = NewShape();
    // The shape has no entity yet, so this use of the material is counted only once AddShape
    // passes the geometry's entity on to the shape.
    lShape->AddMaterial(lMaterial, 0);
    mGeometry->SetEntity(&lEntity);
    EXPECT_EQ(mGeometry->AddShape(lShape, "Smile"), 0);
    EXPECT_EQ(lShape->GetEntity(), &lEntity);
    // One use, brought in by the shape alone, as the geometry itself holds no material. ClearShape
    // undoes the same chain: the shape leaves the entity and its material goes with it.
    EXPECT_EQ(lEntity.GetMaterialUseCount(lMaterial), 1);
    mGeometry->ClearShape();
    EXPECT_EQ(lShape->GetEntity(), nullptr);
    EXPECT_EQ(lEntity.GetMaterialUseCount(lMaterial), 0);
    // The entity is a local and goes at the end of this test, while the geometry lives on until
    // the fixture's destructor, so the tie is cut here.
    mGeometry->UnsetEntity();
    EXPECT_TRUE(mManager.DestroyKVynShape(lShape));
}

TEST_F(GeometryFixture, CopyTakesLayersLinksShapesAndPivot) {
    TestGeometry lSource(mManager);
    lSource.InitControlPoints(2);
    lSource.GetControlPoints()[1] = KVynVector4(4, 5, 6, 1);
    KVynLink* lLink = mManager.CreateKVynLink();
    lSource.AddLink(lLink);
    KVynShape* lShape = NewShape();
    lShape->InitControlPoints(2);
    lShape->GetControlPoints()[0] = KVynVector4(9, 9, 9, 1);
    lSource.AddShape(lShape, "Smile");
    KVynXMatrix lPivot(KVynVector4(1, 2, 3, 0), KVynVector4(0, 0, 0, 0), KVynVector4(1, 1, 1, 0));
    lSource.SetPivot(lPivot);

    // The target's former shape goes.
    mGeometry->AddShape(NewShape(), "Old");
    EXPECT_EQ(&(*mGeometry = lSource), mGeometry);
    EXPECT_EQ(mGeometry->GetControlPointsCount(), 2);
    EXPECT_EQ(mGeometry->GetControlPoints()[1], KVynVector4(4, 5, 6, 1));
    ASSERT_EQ(mGeometry->GetLinkCount(), 1);
    // The target gets links and shapes of its own and does not share the source's, so changing or
    // clearing one geometry leaves the other alone.
    EXPECT_NE(mGeometry->GetLink(0), lLink);
    ASSERT_EQ(mGeometry->GetShapeCount(), 1);
    EXPECT_STREQ(mGeometry->GetShapeName(0), "Smile");
    EXPECT_NE(mGeometry->GetShape(0), lShape);
    EXPECT_EQ(mGeometry->GetShape(0)->GetControlPoints()[0], KVynVector4(9, 9, 9, 1));
    KVynXMatrix lCopied;
    EXPECT_TRUE(mGeometry->GetPivot(lCopied) == lPivot);
    EXPECT_EQ(mGeometry->GetNode(), nullptr);

    KVynGeometry& lSame = *mGeometry;
    // Self-assignment through the base operator: a copy that emptied its target first would lose
    // the link and the shape here.
    static_cast<KVynGeometry&>(*mGeometry) = lSame;
    EXPECT_EQ(mGeometry->GetShapeCount(), 1);
    EXPECT_EQ(mGeometry->GetLinkCount(), 1);
}

// A surface without links, shapes or pivot answers as an empty one; the
// pivot is kept bit for bit (a negative zero included), the identity forgets
// it, and copying a bare source empties a deformed target.
TEST_F(GeometryFixture, BareSurfaceAnswersEmptyAndKeepsWhatIsSet) {
    TestGeometry lBare(mManager);
    EXPECT_EQ(lBare.GetLinkCount(), 0);
    EXPECT_EQ(lBare.GetShapeCount(), 0);
    EXPECT_EQ(lBare.GetLink(0), nullptr);
    EXPECT_EQ(lBare.GetLastErrorID(), KVynGeometry::eParameterOutOfRange);
    EXPECT_EQ(lBare.RemoveLink(0), nullptr);
    EXPECT_EQ(lBare.GetShapeName(0), nullptr);
    EXPECT_EQ(lBare.GetShapeChannel(nullptr, 0), nullptr);
    EXPECT_EQ(lBare.GetLastErrorID(), KVynGeometry::eParameterOutOfRange);
    KVynXMatrix lPivot(KVynVector4(1, 2, 3, 0), KVynVector4(0, 0, 0, 0), KVynVector4(1, 1, 1, 0));
    // The matrix passed in starts with a translation, so getting the identity back proves that
    // GetPivot writes it even when no pivot was set.
    lBare.GetPivot(lPivot);
    EXPECT_TRUE(lPivot == KVynXMatrix());

    KVynXMatrix lSigned;
    // -0.0 compares equal to 0.0, so this matrix passes for the identity in a comparison by value.
    // A shortcut that skips storing an identity that way would lose the sign; hence the signbit
    // check below.
    static_cast<KgeAMatrix&>(lSigned).m[3][1] = -0.0;
    lBare.SetPivot(lSigned);
    // Starts with sevens so that a value GetPivot failed to write would show.
    KVynXMatrix lBack(KVynVector4(7, 7, 7, 0), KVynVector4(0, 0, 0, 0), KVynVector4(1, 1, 1, 0));
    lBare.GetPivot(lBack);
    EXPECT_TRUE(std::signbit(lBack.Get(3, 1)));
    KVynXMatrix lIdentity;
    lBare.SetPivot(lIdentity);
    lBare.GetPivot(lBack);
    EXPECT_FALSE(std::signbit(lBack.Get(3, 1)));
    EXPECT_TRUE(lBack == KVynXMatrix());

    mGeometry->AddLink(mManager.CreateKVynLink());
    mGeometry->AddShape(NewShape(), "Frown");
    KVynXMatrix lMove(KVynVector4(5, 0, 0, 0), KVynVector4(0, 0, 0, 0), KVynVector4(1, 1, 1, 0));
    mGeometry->SetPivot(lMove);
    *mGeometry = lBare;
    // Copying replaces and does not merge: the target's own link, shape and pivot all go, although
    // the source has none to put in their place.
    EXPECT_EQ(mGeometry->GetLinkCount(), 0);
    EXPECT_EQ(mGeometry->GetShapeCount(), 0);
    mGeometry->GetPivot(lBack);
    EXPECT_TRUE(lBack == KVynXMatrix());
    // The former shape's name is free again.
    EXPECT_EQ(mGeometry->AddShape(NewShape(), "Frown"), 0);
}

// Points move by the whole pivot; normals turn by its rotation alone.
TEST_F(GeometryFixture, ApplyPivotPointsAndNormals) {
    // Translation gives (1,2,3) + (1,2,3) = (2,4,6), and the scale gives 2 * (1,2,3), the same
    // point. The mirror diag(-1,1,1) is no rotation; negated as a whole it is diag(1,-1,-1), a
    // half turn about x, and that takes the normal (0.6, 0.8, 0) to (0.6, -0.8, 0).
    struct Case {
        char const* mName;
        KVynVector4 mT, mS;
        KVynVector4 mPoint;   // (1, 2, 3) moved
        KVynVector4 mNormal;  // (0.6, 0.8, 0) turned
    } const kCases[] = {
        {"translation", KVynVector4(1, 2, 3, 0), KVynVector4(1, 1, 1, 0), KVynVector4(2, 4, 6, 1),
         KVynVector4(0.6, 0.8, 0, 1)},
        {"uniform scale", KVynVector4(0, 0, 0, 0), KVynVector4(2, 2, 2, 0), KVynVector4(2, 4, 6, 1),
         KVynVector4(0.6, 0.8, 0, 1)},
        {"mirror", KVynVector4(0, 0, 0, 0), KVynVector4(-1, 1, 1, 0), KVynVector4(-1, 2, 3, 1),
         KVynVector4(0.6, -0.8, 0, 1)},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mName);
        // A new geometry for each case, because ApplyPivot changes the points in place and one
        // case would carry over into the next.
        TestGeometry lGeometry(mManager);
        lGeometry.InitControlPoints(2);
        lGeometry.GetControlPoints()[0] = KVynVector4(1, 2, 3, 1);
        lGeometry.InitNormals(3);  // by polygon vertex: every value turns
        for (int i = 0; i < 3; ++i) lGeometry.GetNormals()[i] = KVynVector4(0.6, 0.8, 0, 1);
        KVynXMatrix lPivot(lCase.mT, KVynVector4(0, 0, 0, 0), lCase.mS);
        lGeometry.SetPivot(lPivot);
        lGeometry.ApplyPivot();
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(lGeometry.GetControlPoints()[0][c], lCase.mPoint[c], 1e-12) << c;
            // Point 1 was never set and is all zeros, w included. It still moves by the full
            // translation and keeps its w of 0, so w does not weight the move.
            EXPECT_NEAR(lGeometry.GetControlPoints()[1][c], c == 3 ? 0.0 : lCase.mT[c], 1e-12) << c;
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(lGeometry.GetNormals()[i][c], lCase.mNormal[c], 1e-12) << c;
        }
        KVynXMatrix lAfter;
        // Applying the pivot does not reset it to the identity; it stays set as it was.
        EXPECT_TRUE(lGeometry.GetPivot(lAfter) == lPivot);
    }
}

TEST_F(GeometryFixture, ApplyPivotWithAZeroRowKeepsNormalsDefined) {
    // One axis at a time is scaled to zero. Such a matrix has no inverse, and bringing its empty
    // row to unit length would divide by zero, so the normals could easily turn into NaN.
    for (int lRow = 0; lRow < 3; ++lRow) {
        SCOPED_TRACE(lRow);
        TestGeometry lGeometry(mManager);
        lGeometry.InitControlPoints(1);
        lGeometry.GetControlPoints()[0] = KVynVector4(1, 2, 3, 1);
        lGeometry.InitNormals();
        lGeometry.GetNormals()[0] = KVynVector4(0, 0.6, 0.8, 1);
        KVynVector4 lScale(1, 1, 1, 0);
        lScale[lRow] = 0.0;
        KVynXMatrix lPivot(KVynVector4(0, 0, 0, 0), KVynVector4(0, 0, 0, 0), lScale);
        lGeometry.SetPivot(lPivot);
        lGeometry.ApplyPivot();
        for (int c = 0; c < 3; ++c) {
            EXPECT_TRUE(std::isfinite(lGeometry.GetNormals()[0][c])) << c;
            // The start point is (1,2,3), so coordinate c holds c + 1 unless its axis was
            // flattened: row 1 gives (1,0,3).
            EXPECT_EQ(lGeometry.GetControlPoints()[0][c], c == lRow ? 0.0 : (c + 1.0)) << c;
        }
    }
    // Without normals only the points move.
    TestGeometry lBare(mManager);
    lBare.InitControlPoints(1);
    KVynXMatrix lMove(KVynVector4(1, 2, 3, 0), KVynVector4(0, 0, 0, 0), KVynVector4(1, 1, 1, 0));
    lBare.SetPivot(lMove);
    lBare.ApplyPivot();
    // The point starts as all zeros, so it ends at the translation itself with w still 0.
    EXPECT_EQ(lBare.GetControlPoints()[0], KVynVector4(1, 2, 3, 0));
    // ApplyPivot must not create normals where there were none.
    EXPECT_EQ(lBare.GetNormals(), nullptr);
}

}  // namespace
