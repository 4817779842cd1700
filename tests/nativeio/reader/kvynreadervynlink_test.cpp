// Skin links, cluster and skin deformers and blend shapes read from
// hand-made files.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "attributes/kvyndeformer.h"
#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynlink.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynnurb.h"
#include "attributes/kvynshape.h"
#include "kernel/math/kvynmatrix.h"
#include "kernel/math/kvynxmatrix.h"
#include "tests/support/nativereader.h"

using namespace vynsdk_400;
using vyntest::WriteDoubles;
using vyntest::WriteField;
using vyntest::WriteInts;
using vyntest::WriteString;

namespace {

// The sixteen values run row by row with the translation in the last row, so Translation(1, 0, 0)
// puts its 1 at row 3, column 0, where the cluster tests look for it with Get(3, 0).
std::vector<double> Translation(double pX, double pY, double pZ) {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, pX, pY, pZ, 1};
}

// A quarter turn about z: x goes to y.
std::vector<double> QuarterTurnZ() { return {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// Writes the values as consecutive doubles of one field, in the order given. The length is not
// checked, so a caller has to pass all sixteen.
void WriteMatrix(KVyn& pFile, char const* pName, std::vector<double> const& pValues) {
    pFile.FieldWriteBegin(pName);
    for (double lValue : pValues) pFile.FieldWriteD(lValue);
    pFile.FieldWriteEnd();
}

// The fourth component is left out of the comparison, so the 0 that the expected vectors carry
// there says nothing about what the getters return.
void ExpectNear(KVynVector4 const& pExpected, KVynVector4 const& pActual) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(pExpected[i], pActual[i], 1e-9) << "component " << i;
}

// Every test here goes through Read, which writes one "Link" field for Model::Bone with the block
// of the test and reads it back into the shared mLink.
struct LinkReading : vyntest::NativeReaderTest {
    KVynLink mLink;
    void Read(vyntest::NativeBody const& pBlock) {
        IVynObject& lObject = OpenWith(
            [&](KVyn& pFile) { WriteField(pFile, "Link", [](KVyn& f) { f.FieldWriteC("Model::Bone"); }, pBlock); },
            true);
        // mLink serves several reads within one test. Without the reset, a value from an earlier
        // block could pass for one that the current block wrote or left at its default.
        mLink.Reset();
        ASSERT_TRUE(lObject.FieldReadBegin("Link"));
        // The field is open but neither its name nor its block has been read: ReadKVynLink takes
        // both itself, unlike the deformer and shape readers below, which start further in.
        EXPECT_TRUE(mReader.ReadKVynLink(mLink));
        lObject.FieldReadEnd();
    }
};

// The null word writes no Mode field at all and so checks the default, which is the same mode as
// "Normalize".
TEST_F(LinkReading, ModeWordsIgnoreLetterCase) {
    struct Case {
        char const* mWord;
        KVynLink::ELinkMode mMode;
    } const kCases[] = {{"Additive", KVynLink::eAdditive},
                        {"ADDITIVE", KVynLink::eAdditive},
                        {"total1", KVynLink::eTotal1},
                        {"Normalize", KVynLink::eNormalize},
                        {nullptr, KVynLink::eNormalize}};
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mWord ? lCase.mWord : "absent");
        Read([&](KVyn& f) {
            if (lCase.mWord) WriteString(f, "Mode", lCase.mWord);
        });
        EXPECT_EQ(lCase.mMode, mLink.GetLinkMode());
        EXPECT_STREQ("Model::Bone", mLink.GetLinkName().ToChars());
        // Reading keeps the name of the bone but leaves the node pointer null.
        EXPECT_EQ(nullptr, mLink.GetLink());
    }
}

// Weights pair with indexes by position: 3 takes 0.25, -1 takes 0.5 and is dropped along with it,
// 7 takes 0.75, and 0.9 and 1.0 have no index to belong to.
TEST_F(LinkReading, WeightsFollowTheIndexes) {
    Read([](KVyn& f) {
        f.FieldWriteBegin("UserData");
        f.FieldWriteC("id");
        f.FieldWriteC("data");
        f.FieldWriteEnd();
        WriteInts(f, "Indexes", {3, -1, 7});
        WriteDoubles(f, "Weights", {0.25, 0.5, 0.75, 0.9, 1.0});
    });
    EXPECT_STREQ("id", mLink.GetUserDataID().ToChars());
    EXPECT_STREQ("data", mLink.GetUserData().ToChars());
    // The negative index goes with its weight; extra weights are not read.
    ASSERT_EQ(2, mLink.GetControlPointIndicesCount());
    EXPECT_EQ(3, mLink.GetControlPointIndices()[0]);
    EXPECT_EQ(7, mLink.GetControlPointIndices()[1]);
    EXPECT_DOUBLE_EQ(0.25, mLink.GetControlPointWeights()[0]);
    EXPECT_DOUBLE_EQ(0.75, mLink.GetControlPointWeights()[1]);

    Read([](KVyn& f) { WriteDoubles(f, "Weights", {0.5}); });
    EXPECT_EQ(0, mLink.GetControlPointIndicesCount()) << "no weight without indexes";
}

// Two translations give (1, 2, 0) in either order, so the last case is the one that fixes the
// order. The offset (1, 0, 0) sent through the turn lands on (0, 1, 0); with the factors swapped
// it would stay (1, 0, 0).
TEST_F(LinkReading, TransformIsComposedWithTheLinkTransform) {
    struct Case {
        char const* mName;
        std::vector<double> mTransform;
        std::vector<double> mLinkTransform;  // empty: no field
        KVynVector4 mT;
    } const kCases[] = {
        {"no link transform", Translation(1, 0, 0), {}, KVynVector4(1, 0, 0, 0)},
        {"two translations", Translation(1, 0, 0), Translation(0, 2, 0), KVynVector4(1, 2, 0, 0)},
        // The transform acts first, then the link's: its translation turns.
        {"translation then turn", Translation(1, 0, 0), QuarterTurnZ(), KVynVector4(0, 1, 0, 0)},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mName);
        Read([&](KVyn& f) {
            WriteMatrix(f, "Transform", lCase.mTransform);
            if (!lCase.mLinkTransform.empty()) WriteMatrix(f, "TransformLink", lCase.mLinkTransform);
        });
        KVynVector4 lVector;
        ExpectNear(lCase.mT, mLink.GetTransformT(lVector));
        // With no TransformLink field the link transform reads back as the identity, with scale 1
        // and translation 0. These checks are exact and include the fourth component.
        if (lCase.mLinkTransform.empty()) {
            EXPECT_EQ(KVynVector4(1, 1, 1, 1), mLink.GetTransformLinkS(lVector));
            EXPECT_EQ(KVynVector4(0, 0, 0, 1), mLink.GetTransformLinkT(lVector));
        }
    }
}

// The associate model's transform is composed with the link transform: (1, 1, 0) followed by (0,
// 0, 5) gives (1, 1, 5). The parent transform is not, or its z would be 5 instead of 0.
TEST_F(LinkReading, AssociateModelAndParent) {
    Read([](KVyn& f) {
        WriteMatrix(f, "TransformLink", Translation(0, 0, 5));
        // The model's name is the value of the field, while its matrix sits in the block beneath
        // it.
        WriteField(
            f, "AssociateModel", [](KVyn& g) { g.FieldWriteC("Model::Other"); },
            [](KVyn& g) { WriteMatrix(g, "Transform", Translation(1, 1, 0)); });
        WriteMatrix(f, "TransformParent", Translation(0, 3, 0));
    });
    EXPECT_STREQ("Model::Other", mLink.GetAssociateModelName().ToChars());
    EXPECT_EQ(nullptr, mLink.GetAssociateModel());
    KVynVector4 lVector;
    ExpectNear(KVynVector4(1, 1, 5, 0), mLink.GetTransformAssociateModelT(lVector));
    EXPECT_TRUE(mLink.IsTransformParentSet());
    ExpectNear(KVynVector4(0, 3, 0, 0), mLink.GetTransformParentT(lVector));

    // An empty block must leave the parent transform marked as not set and the associate name
    // empty, although the read before filled both.
    Read([](KVyn&) {});
    EXPECT_FALSE(mLink.IsTransformParentSet());
    EXPECT_STREQ("", mLink.GetAssociateModelName().ToChars());
}

struct DeformerReading : vyntest::NativeReaderTest {
    // Writes one "Deformer" field and reads its block into a deformer made beforehand. pType goes
    // both into the file and to the manager, so the object is of the kind the file names. Returns
    // null if none could be made, which callers must check before using it.
    KVynDeformer* Read(char const* pType, vyntest::NativeBody const& pBlock) {
        IVynObject& lObject = OpenWith(
            [&](KVyn& pFile) {
                WriteField(
                    pFile, "Deformer",
                    [&](KVyn& f) {
                        f.FieldWriteC("Deformer::D");
                        f.FieldWriteC(pType);
                    },
                    pBlock);
            },
            false);
        KVynDeformer* lDeformer = mManager.CreateKVynDeformer("D", pType);
        EXPECT_NE(nullptr, lDeformer);
        if (!lDeformer) return nullptr;
        EXPECT_TRUE(lObject.FieldReadBegin("Deformer"));
        // ReadKVynDeformer expects to start inside the block, so it is opened here, and block and
        // field are then closed in reverse order.
        EXPECT_TRUE(lObject.FieldReadBlockBegin());
        EXPECT_TRUE(mReader.ReadKVynDeformer(*lDeformer));
        lObject.FieldReadBlockEnd();
        lObject.FieldReadEnd();
        return lDeformer;
    }
};

TEST_F(DeformerReading, ClusterFields) {
    KVynDeformer* lCluster = Read("Cluster", [](KVyn& f) {
        WriteInts(f, "Version", {100});
        WriteInts(f, "MultiLayer", {1});
        WriteString(f, "Mode", "Total1");
        WriteInts(f, "Indexes", {0, 4});
        // One weight for two indexes: the index 4 is kept and its missing weight reads as 0, so a
        // short weight list does not shorten the index list.
        WriteDoubles(f, "Weights", {0.5});
        WriteMatrix(f, "Transform", Translation(1, 0, 0));
        WriteMatrix(f, "TransformLink", QuarterTurnZ());
        // No value is written, so the associate model has no name here; its transform is still
        // read and composed.
        WriteField(f, "AssociateModel", nullptr,
                   [](KVyn& g) { WriteMatrix(g, "Transform", Translation(0, 2, 0)); });
        WriteMatrix(f, "TransformParent", Translation(0, 0, 9));
    });
    ASSERT_NE(nullptr, lCluster);
    EXPECT_TRUE(lCluster->GetMultiLayer());
    EXPECT_EQ(KVynLink::eTotal1, lCluster->GetLinkMode());
    ASSERT_EQ(2, lCluster->GetControlPointIndicesCount());
    EXPECT_EQ(4, lCluster->GetControlPointIndices()[1]);
    EXPECT_DOUBLE_EQ(0.5, lCluster->GetControlPointWeights()[0]);
    EXPECT_DOUBLE_EQ(0.0, lCluster->GetControlPointWeights()[1]);
    // Transform first, then the link transform's quarter turn.
    EXPECT_NEAR(0.0, lCluster->GetTransform().Get(3, 0), 1e-9);
    EXPECT_NEAR(1.0, lCluster->GetTransform().Get(3, 1), 1e-9);
    // The offset (0, 2, 0) goes through the same quarter turn, which sends y to minus x, and comes
    // out as (-2, 0, 0).
    EXPECT_NEAR(-2.0, lCluster->GetTransformAssociateModel().Get(3, 0), 1e-9);
    EXPECT_NEAR(0.0, lCluster->GetTransformAssociateModel().Get(3, 1), 1e-9);
    EXPECT_NEAR(1.0, lCluster->GetTransformLink().Get(0, 1), 1e-12) << "the link transform stays as read";
    EXPECT_TRUE(lCluster->IsTransformParentSet());
    EXPECT_DOUBLE_EQ(9.0, lCluster->GetTransformParent().Get(3, 2));
}

// The matrix scales x by -2. The determinant is checked instead of single entries, so the test
// holds whichever axis carries the minus sign, but fails with +2 if the sign is lost.
TEST_F(DeformerReading, ReflectionSurvivesNormalisation) {
    KVynDeformer* lCluster = Read("Cluster", [](KVyn& f) {
        WriteMatrix(f, "Transform", {-2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    });
    ASSERT_NE(nullptr, lCluster);
    KVynMatrix const& lTransform = lCluster->GetTransform();
    // Expansion along the first row of the upper left 3 by 3 part: -2 * (1 * 1 - 0 * 0) - 0 + 0 =
    // -2.
    double lDeterminant = lTransform.Get(0, 0) * (lTransform.Get(1, 1) * lTransform.Get(2, 2) -
                                                  lTransform.Get(1, 2) * lTransform.Get(2, 1)) -
                          lTransform.Get(0, 1) * (lTransform.Get(1, 0) * lTransform.Get(2, 2) -
                                                  lTransform.Get(1, 2) * lTransform.Get(2, 0)) +
                          lTransform.Get(0, 2) * (lTransform.Get(1, 0) * lTransform.Get(2, 1) -
                                                  lTransform.Get(1, 1) * lTransform.Get(2, 0));
    EXPECT_NEAR(-2.0, lDeterminant, 1e-9);
}

TEST_F(DeformerReading, SkinReadsItsAccuracyOnly) {
    KVynDeformer* lSkin = Read("Skin", [](KVyn& f) {
        // The field name has to keep this spelling: it is the one whose value comes back through
        // GetLinkDeformAccuracy. The Indexes beside it must be ignored for a skin.
        WriteDoubles(f, "Link_DeformAcuracy", {25.0});
        WriteInts(f, "Indexes", {1, 2});
    });
    ASSERT_NE(nullptr, lSkin);
    EXPECT_DOUBLE_EQ(25.0, lSkin->GetLinkDeformAccuracy());
    EXPECT_EQ(0, lSkin->GetControlPointIndicesCount());
}

struct ShapeReading : vyntest::NativeReaderTest {
    // Reads one "Shape" block against pGeometry.
    KVynShape* Read(KVynGeometry& pGeometry, vyntest::NativeBody const& pBlock) {
        IVynObject& lObject = OpenWith(
            [&](KVyn& pFile) { WriteField(pFile, "Shape", [](KVyn& f) { f.FieldWriteC("Smile"); }, pBlock); }, false);
        KVynShape* lShape = mManager.CreateKVynShape();
        EXPECT_TRUE(lObject.FieldReadBegin("Shape"));
        // The shape's name is taken from the field here, before ReadKVynShape, which is left with
        // the block. pGeometry supplies the base points and normals that the offsets are added to.
        EXPECT_STREQ("Smile", lObject.FieldReadC());
        EXPECT_TRUE(mReader.ReadKVynShape(*lShape, pGeometry));
        lObject.FieldReadEnd();
        return lShape;
    }
    // Point i lies at x = i, so a result shows which base point it came from. Without pNormals the
    // mesh never gets normals, which is a case of its own below.
    KVynMesh* Mesh(int pPoints, bool pNormals) {
        KVynMesh* lMesh = mManager.CreateKVynMesh();
        lMesh->InitControlPoints(pPoints);
        for (int i = 0; i < pPoints; ++i) lMesh->GetControlPoints()[i] = KVynVector4(i, 0, 0, 1);
        if (pNormals) {
            lMesh->InitNormals();
            for (int i = 0; i < pPoints; ++i) lMesh->GetNormals()[i] = KVynVector4(0, 0, 1, 0);
        }
        return lMesh;
    }
};

// Shape vertices are stored as offsets but come out as full positions: point 2 plus (0, 0, 1) is
// (2, 0, 1), point 5 plus (0, 1, 0) is (5, 1, 0), and the other six equal the mesh's points.
TEST_F(ShapeReading, OffsetsMoveOnlyTheIndexedPoints) {
    KVynMesh* lMesh = Mesh(8, true);
    KVynShape* lShape = Read(*lMesh, [](KVyn& f) {
        // The third index is out of range and the fourth triple has no
        // index: both are skipped.
        WriteInts(f, "Indexes", {2, 5, 99});
        WriteDoubles(f, "Vertices", {0, 0, 1, 0, 1, 0, 5, 5, 5, 7, 7, 7});
        // There is one normal offset for three indexes, so point 2 changes and point 5 keeps the
        // mesh's normal.
        WriteDoubles(f, "Normals", {1, 0, 0});
    });
    ASSERT_EQ(8, lShape->GetControlPointsCount());
    for (int i = 0; i < 8; ++i) {
        KVynVector4 lExpected(i, 0, 0, 1);
        if (i == 2) lExpected = KVynVector4(2, 0, 1, 1);
        if (i == 5) lExpected = KVynVector4(5, 1, 0, 1);
        EXPECT_EQ(lExpected, lShape->GetControlPoints()[i]) << i;
    }
    KVynLayerElementNormal* lNormals = lShape->GetLayer(0)->GetNormals();
    ASSERT_NE(nullptr, lNormals);
    EXPECT_EQ(KVynLayerElement::kByVertice, lNormals->mappingMode);
    EXPECT_EQ(KVynLayerElement::kDirect, lNormals->referenceMode);
    ASSERT_EQ(8, lNormals->directArray.GetCount());
    // The sum of (0, 0, 1) and (1, 0, 0) is kept as it is, not scaled back to unit length.
    EXPECT_EQ(KVynVector4(1, 0, 1, 0), lNormals->directArray[2]);
    EXPECT_EQ(KVynVector4(0, 0, 1, 0), lNormals->directArray[5]);
}

TEST_F(ShapeReading, MeshWithoutNormalsAndNonMeshes) {
    KVynShape* lShape = Read(*Mesh(3, false), [](KVyn& f) {
        WriteInts(f, "Indexes", {0});
        // The mesh has no normals to add this offset to, so the shape gets a normal element in
        // layer 0 whose array stays empty.
        WriteDoubles(f, "Normals", {1, 0, 0});
    });
    EXPECT_EQ(0, lShape->GetControlPointsCount()) << "no vertices, no points";
    ASSERT_NE(nullptr, lShape->GetLayer(0));
    ASSERT_NE(nullptr, lShape->GetLayer(0)->GetNormals());
    EXPECT_EQ(0, lShape->GetLayer(0)->GetNormals()->directArray.GetCount());

    KVynNurb* lNurb = mManager.CreateKVynNurb();
    lShape = Read(*lNurb, [](KVyn& f) { WriteInts(f, "Indexes", {0}); });
    EXPECT_EQ(0, lShape->GetLayerCount()) << "only meshes get shape normals";
}

// A shape field with no block still reads successfully, as Read expects, but creates neither
// points nor a layer, even though this mesh has normals.
TEST_F(ShapeReading, BlockMissingLeavesTheShapeEmpty) {
    KVynShape* lShape = Read(*Mesh(2, true), vyntest::NativeBody());
    EXPECT_EQ(0, lShape->GetControlPointsCount());
    EXPECT_EQ(0, lShape->GetLayerCount());
}

}  // namespace
