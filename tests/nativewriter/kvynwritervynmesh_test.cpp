// The mesh writer and the geometry base of both layouts: polygon vertex
// indexes and their faults, the pivot over points and normals, version-5
// materials, textures, UVs, vertex colours, groups and U/V fields, the
// geometry base's order, whole round trips, and the reader's result of
// damaged files written back in every form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynlink.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynnull.h"
#include "attributes/kvynnurb.h"
#include "attributes/kvynpatch.h"
#include "attributes/kvynshape.h"
#include "attributes/kvynskeleton.h"
#include "attributes/kvyntexture.h"
#include "kernel/vyn/kvynfileheaderinfo.h"
#include "nativeio/ivynobject.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "fronts/kvynexporter.h"
#include "nativeio/kvynwriter.h"
#include "tests/fuzz/kvynwriteback.h"
#include "tests/nativewriter/writerblocks.h"
#include "tests/nativewriter/writermesh.h"
#include "scene/kvynpropertyhandler.h"
#include "tests/support/nativefile.h"
#include "tests/support/scenedump.h"
#include "tests/support/writerroundtrip.h"

using namespace vynsdk_400;
using namespace vyntest;

namespace {

using E = KVynLayerElement;

// Gives each test a manager with one scene to fill and a temporary directory, and carries the
// scene through the usual round: AddMesh builds it, Write puts it into a file, Read or ReadMesh
// loads that file into a second scene. mScene and mRead share mManager, so they can be compared
// without a second manager. The table-driven tests mostly build a manager and scene of their own
// for each case, so that nothing from one case is written with the next.
struct MeshWriting : ::testing::Test {
    MeshWriting() : mScene(mManager.CreateKVynScene()) {}
    ~MeshWriting() override {
        // mRead stays null in a test that never reads back, so it is checked first. This body runs
        // before the members are destroyed, so the manager is still there to take the scene back.
        if (mRead) mManager.DestroyKVynScene(mRead, true);
    }

    // The mesh pointer is returned after the mesh has been attached, so a test can go on changing
    // it and write it again. Version5UAndVFields does this to compare two states of one mesh.
    KVynMesh* AddMesh(char const* pName, int pPoints, Polygons const& pPolygons, int pGroup = -1) {
        KVynMesh* lMesh = MakeMesh(mManager, pPoints, pPolygons, pGroup);
        AttachNode(mManager, *mScene, pName, lMesh);
        return lMesh;
    }
    // The scene written in text form of the layout; the file's path.
    std::string Write(int pLayout, int pMode = 0) {
        // The counter gives successive writes the names m0.vyn, m1.vyn and so on. A path returned
        // earlier therefore still names its own file after a later write, which NoControlPoints
        // needs when it holds a version-5 and a version-6 file at once.
        std::string const lPath = mDir.File("m" + std::to_string(mFiles++) + ".vyn");
        // The check is an EXPECT because a fatal ASSERT returns without a value and cannot stand
        // in a function that returns a string. After a failed write the caller still gets the path
        // and goes on.
        EXPECT_EQ("", WriteScene(mManager, *mScene, pLayout, pMode, lPath));
        return lPath;
    }
    // The file read back into a fresh scene.
    KVynScene& Read(std::string const& pPath) {
        // The scene of the previous read is destroyed here, so a node or mesh taken from it must
        // not be used after the next Read or ReadMesh.
        if (mRead) mManager.DestroyKVynScene(mRead, true);
        mRead = mManager.CreateKVynScene();
        std::string lError;
        EXPECT_TRUE(ReadWithReader(mManager, *mRead, pPath, &lError)) << lError;
        return *mRead;
    }
    // Returns null when the scene read has no node of that name, so callers assert on the result
    // before using it. The mesh belongs to mRead and lasts until the next read.
    KVynMesh* ReadMesh(std::string const& pPath, char const* pName) {
        KVynNode* lNode = FindRead(Read(pPath), pName);
        return lNode ? lNode->GetMesh() : nullptr;
    }

    TempDir mDir;
    KVynSdkManager mManager;
    // Members are initialised in the order of their declaration, and the constructor makes this
    // scene through mManager. It must stay declared after the manager.
    KVynScene* mScene;
    KVynScene* mRead = nullptr;
    int mFiles = 0;
};

// ---- Polygon vertex index

TEST_F(MeshWriting, PolygonEndsAreComplemented) {
    // The last corner of a polygon is written as its complement, -c - 1, which marks the end
    // without a separate count. Plain negation would not do, since corner 0 would stay 0. For {2},
    // {0, 1}, {1, 2, 0} the ends 2, 1 and 0 become -3, -2 and -1, which gives "-3 0 -2 1 2 -1".
    struct Case {
        char const* mWhat;
        int mPoints;
        Polygons mPolygons;
        char const* mExpected;
    } const kCases[] = {
        {"triangle then quad", 5, {{0, 1, 2}, {2, 1, 3, 4}}, "0 1 -3 2 1 3 -5"},
        {"one corner", 4, {{3}}, "-4"},
        {"corner 0 alone", 1, {{0}}, "-1"},
        {"two corners", 2, {{0, 1}}, "0 -2"},
        {"one and two corners", 3, {{2}, {0, 1}, {1, 2, 0}}, "-3 0 -2 1 2 -1"},
    };
    for (Case const& lCase : kCases) {
        for (int lLayout : {5, 6}) {
            SCOPED_TRACE(std::string(lCase.mWhat) + " layout " + std::to_string(lLayout));
            KVynSdkManager lManager;
            KVynScene* lScene = lManager.CreateKVynScene();
            AttachNode(lManager, *lScene, "M", MakeMesh(lManager, lCase.mPoints, lCase.mPolygons));
            // The same name is used for every case and layout, so the file is overwritten on each
            // turn. Both the text check and the read below have to happen before the next turn.
            std::string const lPath = mDir.File("pvi.vyn");
            ASSERT_EQ("", WriteScene(lManager, *lScene, lLayout, 0, lPath));
            EXPECT_EQ(lCase.mExpected, FieldValue(lPath, "PolygonVertexIndex"));
            // Read back, every polygon keeps its corners.
            KVynScene* lRead = lManager.CreateKVynScene();
            ASSERT_TRUE(ReadWithReader(lManager, *lRead, lPath));
            KVynNode* lNode = FindRead(*lRead, "M");
            ASSERT_TRUE(lNode && lNode->GetMesh());
            KVynMesh& lMesh = *lNode->GetMesh();
            // The counts must agree before the loop, because the loop runs over the polygons read
            // back and uses the same number to index the expected ones.
            ASSERT_EQ(static_cast<int>(lCase.mPolygons.size()), lMesh.GetPolygonCount());
            for (int p = 0; p < lMesh.GetPolygonCount(); ++p) {
                // The corners are gathered into a list and compared whole, so a polygon that came
                // back with a corner too many or too few fails as clearly as one with a wrong
                // corner.
                std::vector<int> lCorners;
                for (int k = 0; k < lMesh.GetPolygonSize(p); ++k) lCorners.push_back(lMesh.GetPolygonVertex(p, k));
                EXPECT_EQ(lCase.mPolygons[static_cast<size_t>(p)], lCorners);
            }
            lManager.DestroyKVynScene(lRead, true);
            lManager.DestroyKVynScene(lScene, true);
        }
    }
}

// ---- Polygon faults

// A polygon naming no control point, or none at all, fails the write with
// error 5 naming the node, in both layouts; through the exporter the file
// already at the target stays as it was.
TEST_F(MeshWriting, BadPolygonsFailNamingTheNode) {
    // Numbers in the messages count from 0, and with 3 points the valid corners are 0 to 2. A
    // corner of -1 could not be stored faithfully, as -1 in the index means a polygon ending at
    // control point 0. A polygon without corners has no last corner to complement, so it could not
    // be marked either.
    struct Case {
        char const* mWhat;
        int mPoints;
        Polygons mPolygons;
        char const* mText;
    } const kCases[] = {
        {"corner -1", 3, {{0, 1, 2}, {0, -1, 2}}, "polygon 1 corner 1 names control point -1 of 3"},
        {"corner past the points", 3, {{0, 1, 3}}, "polygon 0 corner 2 names control point 3 of 3"},
        {"empty polygon", 3, {{0, 1, 2}, {}}, "polygon 1 has no corner"},
        {"huge corner", 3, {{std::numeric_limits<int>::max(), 0, 1}}, "names control point 2147483647 of 3"},
    };
    std::string const lTarget = mDir.File("target.vyn");
    for (Case const& lCase : kCases) {
        KVynSdkManager lManager;
        KVynScene* lScene = lManager.CreateKVynScene();
        AttachNode(lManager, *lScene, "Bad", MakeMesh(lManager, lCase.mPoints, lCase.mPolygons));
        // One scene goes through all six pairs of layout and mode. A failed write must therefore
        // leave it such that the next attempt meets the same fault and gives the same text.
        for (int lLayout : {5, 6}) {
            for (int lMode : {0, 1, 2}) {
                SCOPED_TRACE(std::string(lCase.mWhat) + " layout " + std::to_string(lLayout) + " mode " +
                             std::to_string(lMode));
                WriteResult const lResult =
                    WriteWithWriter(lManager, *lScene, lLayout, lMode, mDir.File("bad.vyn"));
                EXPECT_FALSE(lResult.mWritten);
                EXPECT_EQ(KVynWriter::eUnidentifiedError, lResult.mError);
                // The node name and the fault are looked for separately, so the words between them
                // are left open. The node is named with its "Model::" prefix in both layouts.
                EXPECT_NE(std::string::npos, lResult.mText.find("Mesh \"Model::Bad\"")) << lResult.mText;
                EXPECT_NE(std::string::npos, lResult.mText.find(lCase.mText)) << lResult.mText;
            }
        }
        for (int lFormat : {KVynExporter::kVynBinary, KVynExporter::kVynAscii, KVynExporter::kVyn5Binary}) {
            // The old content is put back before each export, so a format that did overwrite the
            // target cannot spoil the check of the next format.
            ASSERT_TRUE(WriteText(lTarget, "previous"));
            KVynExporter lExporter(lManager);
            ASSERT_TRUE(lExporter.Initialize(lTarget.c_str()));
            lExporter.SetFileFormat(static_cast<KVynExporter::EFileFormat>(lFormat));
            KStreamOptionsVyn lOptions;
            // The export has to report the failure by its result as well as leave the file alone.
            // The content check below would also pass if the exporter had done nothing and claimed
            // success.
            EXPECT_FALSE(lExporter.Export(*lScene, &lOptions));
            EXPECT_EQ("previous", ReadText(lTarget));
        }
        lManager.DestroyKVynScene(lScene, true);
    }
}

// Without control points a version-6 mesh writes none of its fields, not
// even the geometry base; a version-5 one only its U and V fields.
TEST_F(MeshWriting, NoControlPoints) {
    KVynMesh* lMesh = AddMesh("Empty", 0, {});
    // Both counts are set to non-zero values because the version-5 writer leaves out the U and V
    // fields when one of them is 0. They are independent of the control points, of which this mesh
    // has none.
    lMesh->SetCount(4, 3);
    std::string const l6 = Write(6);
    for (char const* lField : {"Vertices", "PolygonVertexIndex", "GeometryVersion", "Layer"})
        EXPECT_FALSE(HasField(l6, lField)) << lField;
    std::string const l5 = Write(5);
    for (char const* lField : {"Vertices", "GeometryVersion", "MaterialAssignation", "GeometryUVInfo"})
        EXPECT_FALSE(HasField(l5, lField)) << lField;
    EXPECT_EQ("4", FieldValue(l5, "UCount"));
    EXPECT_EQ("3", FieldValue(l5, "VCount"));
    // Both read back as a mesh.
    for (std::string const& lPath : {l5, l6}) {
        // Each turn replaces the fixture's read scene, so lRead is valid only within its own turn.
        // The node must still carry a mesh attribute although no geometry was written for it.
        KVynMesh* lRead = ReadMesh(lPath, "Empty");
        ASSERT_NE(nullptr, lRead);
        EXPECT_EQ(0, lRead->GetControlPointsCount());
    }
}

// ---- Pivot

std::vector<double> Numbers(std::string const& pText) {
    // Splits the text at spaces and converts each piece. An empty text gives an empty list, and a
    // run of several spaces adds nothing because pieces of length 0 are skipped. "1 -2  0.5" gives
    // 1, -2 and 0.5.
    std::vector<double> lValues;
    size_t lAt = 0;
    while (lAt < pText.size()) {
        size_t lEnd = pText.find(' ', lAt);
        // The last number has no space after it, so the end of the text stands in. Left at npos,
        // lEnd + 1 would wrap round to 0 and the loop would start again from the beginning without
        // end.
        if (lEnd == std::string::npos) lEnd = pText.size();
        // strtod returns 0 for a piece that is no number, so wrong text shows up as a wrong value
        // in the comparison and not as an error here.
        if (lEnd > lAt) lValues.push_back(std::strtod(pText.substr(lAt, lEnd - lAt).c_str(), nullptr));
        lAt = lEnd + 1;
    }
    return lValues;
}

// Compares with an absolute tolerance of 1e-9, since the values have been through a matrix and
// then through decimal text. The size check ends this helper alone on a mismatch: the calling test
// carries on with its next step.
void ExpectNearWritervynmesh(std::vector<double> const& pExpected, std::vector<double> const& pActual) {
    ASSERT_EQ(pExpected.size(), pActual.size());
    for (size_t i = 0; i < pExpected.size(); ++i) {
        EXPECT_TRUE(std::isfinite(pActual[i])) << i;
        EXPECT_NEAR(pExpected[i], pActual[i], 1e-9) << i;
    }
}

// Points go through the whole pivot, normals through its rotation alone, in
// both layouts (version 6's element normals too), and a shape's point and
// normal offsets alike: a mirroring pivot still turns normals by a proper
// rotation, and one without scale in a row leaves them as they are.
TEST_F(MeshWriting, PivotOverPointsAndNormals) {
    // mNormals holds where the three axes must end up, three numbers each. Turned by 90 degrees
    // about z, x becomes (0 1 0) and y becomes (-1 0 0), and the scale of 2 must not lengthen
    // them. For the mirror, the matrix diag(-1, 1, 1) is not a rotation, but its negative diag(1,
    // -1, -1) is: a half turn about x, so x stays while y and z change sign.
    struct Case {
        char const* mWhat;
        KVynVector4 mR;
        KVynVector4 mS;
        std::vector<double> mNormals;  // of (1 0 0), (0 1 0), (0 0 1)
    } const kCases[] = {
        {"identity", KVynVector4(0, 0, 0, 0), KVynVector4(1, 1, 1, 0), {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        {"rotated and scaled", KVynVector4(0, 0, 90, 0), KVynVector4(2, 2, 2, 0), {0, 1, 0, -1, 0, 0, 0, 0, 1}},
        {"rotated about x", KVynVector4(90, 0, 0, 0), KVynVector4(1, 3, 1, 0), {1, 0, 0, 0, 0, 1, 0, -1, 0}},
        {"mirrored", KVynVector4(0, 0, 0, 0), KVynVector4(-1, 1, 1, 0), {1, 0, 0, 0, -1, 0, 0, 0, -1}},
        {"zero scale", KVynVector4(0, 0, 90, 0), KVynVector4(0, 1, 1, 0), {1, 0, 0, 0, 1, 0, 0, 0, 1}},
    };
    // A translation far from zero, the same in each case. It must move the points, while a normal
    // that picked it up would miss its expected value by as much as 10.
    KVynVector4 const lT(10, -2, 0.5, 0);
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mWhat);
        KVynSdkManager lManager;
        KVynScene* lScene = lManager.CreateKVynScene();
        KVynMesh* lMesh = MakeMesh(lManager, 3, {{0, 1, 2}});
        AttachNode(lManager, *lScene, "P", lMesh);
        // The normals are the three axes in order, one for each control point, so the nine numbers
        // written are the images of the axes and can be compared with mNormals directly.
        LayerAt(*lMesh, 0)->SetNormals(NewNormals(E::kByVertice, E::kDirect,
                                                  {KVynVector4(1, 0, 0, 0), KVynVector4(0, 1, 0, 0),
                                                   KVynVector4(0, 0, 1, 0)}));
        // A shape moving point 1 and turning its normal from y to x.
        KVynShape* lShape = lManager.CreateKVynShape();
        lShape->InitControlPoints(3);
        // A shape holds full positions for all points and not offsets. Copying the mesh's points
        // first leaves points 0 and 2 without a difference, so the change to point 1 is the single
        // delta that the writer should find.
        for (int i = 0; i < 3; ++i) lShape->GetControlPoints()[i] = lMesh->GetControlPoints()[i];
        lShape->GetControlPoints()[1] = KVynVector4(4, -1, 2, 1);
        LayerAt(*lShape, 0)->SetNormals(NewNormals(E::kByVertice, E::kDirect,
                                                   {KVynVector4(1, 0, 0, 0), KVynVector4(1, 0, 0, 0),
                                                    KVynVector4(0, 0, 1, 0)}));
        lMesh->AddShape(lShape, "Moved");
        KVynXMatrix lPivot = Pivot(lT, lCase.mR, lCase.mS);
        lMesh->SetPivot(lPivot);
        std::vector<double> lPoints;
        for (int i = 0; i < 3; ++i) {
            // The expected points come from the pivot's own MultT. The test thus checks that the
            // writer applies the whole pivot to the points, not how the matrix itself is put
            // together.
            KVynVector4 const lPoint = lPivot.MultT(lMesh->GetControlPoints()[i]);
            lPoints.insert(lPoints.end(), {lPoint[0], lPoint[1], lPoint[2]});
        }
        KVynVector4 const lTo = lPivot.MultT(lShape->GetControlPoints()[1]);
        // Indexes 3 to 5 are the coordinates of point 1 after the pivot. The delta is the
        // difference of two transformed points, so the translation cancels out and the rotation
        // and scale remain.
        std::vector<double> const lDelta = {lTo[0] - lPoints[3], lTo[1] - lPoints[4], lTo[2] - lPoints[5]};
        std::vector<double> lNormalDelta;
        // Point 1's normal goes from y to x, so its offset is the turned x minus the turned y. In
        // the case turned about z and scaled this is (0 1 0) - (-1 0 0) = (1 1 0).
        for (int c = 0; c < 3; ++c) lNormalDelta.push_back(lCase.mNormals[c] - lCase.mNormals[3 + c]);
        for (int lLayout : {5, 6}) {
            SCOPED_TRACE(lLayout);
            std::string const lPath = mDir.File("pivot.vyn");
            ASSERT_EQ("", WriteScene(lManager, *lScene, lLayout, 0, lPath));
            // The mesh's fields hold three points, the shape's one delta.
            for (char const* lField : {"Vertices", "Normals"}) {
                // The mesh and the shape use the same field names, so two values are expected in
                // the file: one for the mesh and one for the shape.
                std::vector<std::string> const lValues = FieldValues(lPath, lField);
                ASSERT_EQ(2u, lValues.size()) << lField;
                // The two values are told apart by their length: three points give 9 numbers, one
                // delta gives 3. The check then holds whichever of the two the layout writes
                // first.
                bool const lMeshFirst = Numbers(lValues[0]).size() == 9;
                bool const lVertices = std::string(lField) == "Vertices";
                ExpectNearWritervynmesh(lVertices ? lPoints : lCase.mNormals, Numbers(lValues[lMeshFirst ? 0 : 1]));
                ExpectNearWritervynmesh(lVertices ? lDelta : lNormalDelta, Numbers(lValues[lMeshFirst ? 1 : 0]));
            }
        }
        lManager.DestroyKVynScene(lScene, true);
    }
}

// A NaN or infinite pivot leaves normals unturned rather than NaN; NaN
// points are written as they are and the file reads.
TEST_F(MeshWriting, NonFinitePivotAndPoints) {
    // A NaN compares unequal to everything, itself included. The values of the points are
    // therefore not compared after the read: the counts of points and polygons show that the file
    // was taken in whole.
    double const lNaN = std::numeric_limits<double>::quiet_NaN();
    KVynMesh* lMesh = AddMesh("N", 3, {{0, 1, 2}});
    LayerAt(*lMesh, 0)->SetNormals(NewNormals(E::kByVertice, E::kDirect,
                                              {KVynVector4(1, 0, 0, 0), KVynVector4(0, 1, 0, 0),
                                               KVynVector4(0, 0, 1, 0)}));
    lMesh->GetControlPoints()[1] = KVynVector4(lNaN, 0, 0, 1);
    // The infinity sits in the scale, so it reaches the rows from which the rotation for the
    // normals is taken. Without a guard the division by an infinite length would yield NaN
    // normals.
    KVynXMatrix lPivot = Pivot(KVynVector4(0, 0, 0, 0), KVynVector4(0, 0, 0, 0),
                               KVynVector4(std::numeric_limits<double>::infinity(), 1, 1, 0));
    lMesh->SetPivot(lPivot);
    for (int lLayout : {5, 6}) {
        for (int lMode : {0, 1}) {
            SCOPED_TRACE(std::to_string(lLayout) + " mode " + std::to_string(lMode));
            std::string const lPath = Write(lLayout, lMode);
            // Numbers works on text, so the normals are compared in mode 0, the text form. In mode
            // 1 the test asks no more than that the file reads back with its points and its
            // polygon.
            if (lMode == 0) ExpectNearWritervynmesh({1, 0, 0, 0, 1, 0, 0, 0, 1}, Numbers(FieldValue(lPath, "Normals")));
            KVynMesh* lRead = ReadMesh(lPath, "N");
            ASSERT_NE(nullptr, lRead);
            EXPECT_EQ(3, lRead->GetControlPointsCount());
            EXPECT_EQ(1, lRead->GetPolygonCount());
        }
    }
}

// ---- Version-5 fields

TEST_F(MeshWriting, Version5MaterialNumbers) {
    // The mesh has 3 polygons and 5 points, which sets how many numbers are expected. A short
    // index is filled up with 0: {1} by polygon gives "1 0 0". Where no index can be used, the
    // number of the last material stands in, so three materials in direct mode give 2 for each
    // polygon although the index array holds 0, 1, 0. Without a material the numbers are 0.
    struct Case {
        char const* mWhat;
        int mMaterials;
        E::EMappingMode mMapping;
        E::EReferenceMode mReference;
        std::vector<int> mIndex;
        char const* mWord;
        char const* mNumbers;
    } const kCases[] = {
        {"no material", 0, E::kByPolygon, E::kIndexToDirect, {1, 1, 1}, "ByPolygon", "0 0 0"},
        {"one material, no indices", 1, E::kByPolygon, E::kDirect, {}, "ByPolygon", "0 0 0"},
        {"three materials, direct", 3, E::kByPolygon, E::kDirect, {0, 1, 0}, "ByPolygon", "2 2 2"},
        {"by polygon, short index", 2, E::kByPolygon, E::kIndexToDirect, {1}, "ByPolygon", "1 0 0"},
        {"by polygon, index mode", 2, E::kByPolygon, E::kIndex, {1, 1, 0}, "ByPolygon", "1 1 0"},
        {"by control point", 2, E::kByVertice, E::kIndexToDirect, {0, 1, 1, 0, 1}, "ByVertice", "0 1 1 0 1"},
        {"by control point, short", 2, E::kByVertice, E::kIndexToDirect, {1, 1}, "ByVertice", "1 1 0 0 0"},
        {"all same", 2, E::kAllSame, E::kIndexToDirect, {1}, "AllSame", "1"},
        {"all same, empty index", 2, E::kAllSame, E::kIndexToDirect, {}, "AllSame", "1"},
        {"by polygon vertex", 2, E::kByPolygonVertex, E::kIndexToDirect, {1}, "AllSame", "1"},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mWhat);
        KVynSdkManager lManager;
        KVynScene* lScene = lManager.CreateKVynScene();
        KVynMesh* lMesh = MakeMesh(lManager, 5, {{0, 1, 2}, {2, 1, 3}, {3, 4, 0}});
        KVynNode* lNode = AttachNode(lManager, *lScene, "M", lMesh);
        for (int i = 0; i < lCase.mMaterials; ++i) {
            KVynMaterial* lMaterial = lManager.CreateKVynMaterial(("Mat" + std::to_string(i)).c_str());
            // The materials are added in order to layer 0, so material i has the number i that the
            // expected texts refer to.
            lMesh->AddMaterial(lMaterial, 0);
            // Index mode names the node's connected materials.
            if (lCase.mReference == E::kIndex) lNode->GetPropertyHandler()->ConnectSrc(lMaterial->GetPropertyHandler());
        }
        KVynLayer* lLayer = LayerAt(*lMesh, 0);
        // The case without materials never calls AddMaterial, so an element is made here if the
        // layer has none. One that is already there is kept, and just its modes and indexes are
        // set below.
        if (!lLayer->GetMaterials()) lLayer->SetMaterials(new KVynLayerElementMaterial);
        KVynLayerElementMaterial* lElement = lLayer->GetMaterials();
        lElement->mappingMode = lCase.mMapping;
        lElement->referenceMode = lCase.mReference;
        for (int lEntry : lCase.mIndex) lElement->indexArray.Add(lEntry);
        std::string const lPath = mDir.File("materials.vyn");
        ASSERT_EQ("", WriteScene(lManager, *lScene, 5, 0, lPath));
        EXPECT_EQ(lCase.mWord, FieldValue(lPath, "MaterialAssignation"));
        EXPECT_EQ(lCase.mNumbers, FieldValue(lPath, "Materials"));
        lManager.DestroyKVynScene(lScene, true);
    }
}

TEST_F(MeshWriting, Version5TextureNumbers) {
    // By polygon, the numbers are written one per polygon and a short index is filled with 0. One
    // texture for the whole mesh is written as the mode "ByModel" without numbers, and a mapping
    // by control point has no form in this layout, so neither field appears.
    struct Case {
        E::EMappingMode mMapping;
        std::vector<int> mIndex;
        char const* mMode;  // "" for no "TextureMode"
        char const* mIds;   // "-" for no "TextureId"
    } const kCases[] = {
        {E::kByPolygon, {1, 0, 1}, "ByPolygon", "1 0 1"},
        {E::kByPolygon, {1}, "ByPolygon", "1 0 0"},
        {E::kAllSame, {1}, "ByModel", "-"},
        {E::kByVertice, {1, 0, 0, 0, 0}, "", "-"},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mMode);
        KVynSdkManager lManager;
        KVynScene* lScene = lManager.CreateKVynScene();
        KVynMesh* lMesh = MakeMesh(lManager, 5, {{0, 1, 2}, {2, 1, 3}, {3, 4, 0}});
        AttachNode(lManager, *lScene, "M", lMesh);
        lMesh->AddTexture(lManager.CreateKVynTexture("T0"), 0);
        lMesh->AddTexture(lManager.CreateKVynTexture("T1"), 0);
        KVynLayerElementTexture* lTextures = lMesh->GetLayer(0)->GetTextures();
        lTextures->mappingMode = lCase.mMapping;
        for (int lEntry : lCase.mIndex) lTextures->indexArray.Add(lEntry);
        std::string const lPath = mDir.File("textures.vyn");
        ASSERT_EQ("", WriteScene(lManager, *lScene, 5, 0, lPath));
        // FieldValue gives an empty string for a field that is not in the file, so the empty
        // expected mode also covers the case in which nothing may be written.
        EXPECT_EQ(lCase.mMode, FieldValue(lPath, "TextureMode"));
        // The dash stands for a field that must be absent. It is checked with HasField, because a
        // field present but empty would look the same as a missing one through FieldValue.
        if (std::string(lCase.mIds) == "-")
            EXPECT_FALSE(HasField(lPath, "TextureId"));
        else
            EXPECT_EQ(lCase.mIds, FieldValue(lPath, "TextureId"));
        lManager.DestroyKVynScene(lScene, true);
    }
}

// "GeometryUVInfo": by polygon vertex is the reader's "ByPolygon"; indexed
// UVs by control point go expanded to one per point (the reader reads that
// many, directly); a direct element's stray index array stays out.
TEST_F(MeshWriting, Version5UVInfo) {
    // There are two UVs for the three points of the mesh. Indexed by control point with {1, 0, 9}
    // they are written as the second, the first and then "0 0", because entry 9 names no UV. In
    // the direct case the two are written as they stand, without a third being made up.
    std::vector<KVynVector2> const lUVs = {KVynVector2(0.25, 0.5), KVynVector2(1, 0.75)};
    // The last two columns give what the reader makes of the file, which need not be what was set.
    // A direct element by polygon vertex comes back as index to direct, and the mapping by polygon
    // comes back as all same, since the file says "NoMappingInformation" and holds no UVs.
    struct Case {
        char const* mWhat;
        E::EMappingMode mMapping;
        E::EReferenceMode mReference;
        std::vector<int> mIndex;
        char const* mWord;
        char const* mUV;     // "-" for no "TextureUV"
        char const* mIndexes;  // "-" for no "TextureUVVerticeIndex"
        E::EMappingMode mReadMapping;
        E::EReferenceMode mReadReference;
    } const kCases[] = {
        {"by control point", E::kByVertice, E::kDirect, {}, "ByVertice", "0.25 0.5 1 0.75", "-", E::kByVertice,
         E::kDirect},
        {"by control point, indexed", E::kByVertice, E::kIndexToDirect, {1, 0, 9}, "ByVertice",
         "1 0.75 0.25 0.5 0 0", "-", E::kByVertice, E::kDirect},
        {"by polygon vertex, indexed", E::kByPolygonVertex, E::kIndexToDirect, {0, 1, 1}, "ByPolygon",
         "0.25 0.5 1 0.75", "0 1 1", E::kByPolygonVertex, E::kIndexToDirect},
        {"by polygon vertex, direct", E::kByPolygonVertex, E::kDirect, {1, 1, 1}, "ByPolygon", "0.25 0.5 1 0.75",
         "-", E::kByPolygonVertex, E::kIndexToDirect},
        {"by polygon", E::kByPolygon, E::kDirect, {}, "NoMappingInformation", "-", "-", E::kAllSame, E::kDirect},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mWhat);
        KVynSdkManager lManager;
        KVynScene* lScene = lManager.CreateKVynScene();
        KVynMesh* lMesh = MakeMesh(lManager, 3, {{0, 1, 2}});
        AttachNode(lManager, *lScene, "M", lMesh);
        auto* lElement = NewUVs(lCase.mMapping, lCase.mReference, lUVs);
        for (int lEntry : lCase.mIndex) lElement->indexArray.Add(lEntry);
        LayerAt(*lMesh, 0)->SetUVs(lElement);
        std::string const lPath = mDir.File("uvs.vyn");
        ASSERT_EQ("", WriteScene(lManager, *lScene, 5, 0, lPath));
        EXPECT_EQ(lCase.mWord, FieldValue(lPath, "MappingInformationType"));
        // Several blocks of the file carry a "Version" field, so 240 is looked for among all their
        // values and not at a fixed place.
        std::vector<std::string> const lVersions = FieldValues(lPath, "Version");
        EXPECT_NE(lVersions.end(), std::find(lVersions.begin(), lVersions.end(), "240"));
        std::string const lNone = "-";
        EXPECT_EQ(lCase.mUV, HasField(lPath, "TextureUV") ? FieldValue(lPath, "TextureUV") : lNone);
        EXPECT_EQ(lCase.mIndexes,
                  HasField(lPath, "TextureUVVerticeIndex") ? FieldValue(lPath, "TextureUVVerticeIndex") : lNone);
        // The file was written through lManager and is read through the fixture's mManager. The
        // reader therefore works from the file alone, without the objects of the scene that was
        // written.
        KVynMesh* lRead = ReadMesh(lPath, "M");
        ASSERT_NE(nullptr, lRead);
        KVynLayerElementUV* lBack = lRead->GetLayer(0) ? lRead->GetLayer(0)->GetUVs() : nullptr;
        ASSERT_NE(nullptr, lBack);
        EXPECT_EQ(lCase.mReadMapping, lBack->mappingMode);
        EXPECT_EQ(lCase.mReadReference, lBack->referenceMode);
        lManager.DestroyKVynScene(lScene, true);
    }
}

// "VertexColorInfo" only for an element the reader takes whole: by control
// point or by polygon vertex, with as many colours (direct) or indexes
// (index to direct) as there are places.
TEST_F(MeshWriting, Version5VertexColourConsistency) {
    // The mesh has 4 points and two triangles, so an element needs 4 entries by control point or 6
    // by polygon vertex. A direct element with 3 colours by point is one short and gets no block,
    // while 2 colours with the index {0, 1, 1, 0} fill the 4 places and are written. Index mode
    // and the mapping by polygon are left out even when their counts fit.
    struct Case {
        char const* mWhat;
        E::EMappingMode mMapping;
        E::EReferenceMode mReference;
        int mColors;
        std::vector<int> mIndex;
        char const* mWord;  // "" for no block
    } const kCases[] = {
        {"by point, direct", E::kByVertice, E::kDirect, 4, {}, "ByVertice"},
        {"by point, too few", E::kByVertice, E::kDirect, 3, {}, ""},
        {"by point, indexed", E::kByVertice, E::kIndexToDirect, 2, {0, 1, 1, 0}, "ByVertice"},
        {"by point, short index", E::kByVertice, E::kIndexToDirect, 4, {0, 1}, ""},
        {"by polygon vertex, direct", E::kByPolygonVertex, E::kDirect, 6, {}, "ByPolygonVertex"},
        {"by polygon vertex, indexed", E::kByPolygonVertex, E::kIndexToDirect, 2, {0, 1, 0, 1, 0, 1},
         "ByPolygonVertex"},
        {"index mode", E::kByVertice, E::kIndex, 4, {0, 1, 2, 3}, ""},
        {"by polygon", E::kByPolygon, E::kDirect, 2, {}, ""},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mWhat);
        KVynSdkManager lManager;
        KVynScene* lScene = lManager.CreateKVynScene();
        KVynMesh* lMesh = MakeMesh(lManager, 4, {{0, 1, 2}, {2, 1, 3}});
        AttachNode(lManager, *lScene, "M", lMesh);
        auto* lColors = NewElement<KVynLayerElementVertexColor>(lCase.mMapping, lCase.mReference);
        // The red value grows by 0.25 with each colour, so the colours differ from one another and
        // a lost or shifted entry shows. All the components are exact in binary, which lets the
        // comparison below use equality after the trip through text.
        for (int i = 0; i < lCase.mColors; ++i) lColors->directArray.Add(KVynColor(0.25 * i, 0.5, 1, 0.75));
        for (int lEntry : lCase.mIndex) lColors->indexArray.Add(lEntry);
        LayerAt(*lMesh, 0)->SetVertexColors(lColors);
        std::string const lPath = mDir.File("colours.vyn");
        ASSERT_EQ("", WriteScene(lManager, *lScene, 5, 0, lPath));
        std::string const lWord = lCase.mWord;
        EXPECT_EQ(!lWord.empty(), HasField(lPath, "VertexColorInfo"));
        if (lWord.empty()) continue;
        // Other layer blocks in the file may have a mapping word of their own, and the colour
        // block's comes last, so the last value is taken.
        EXPECT_EQ(lWord, FieldValues(lPath, "MappingInformationType").back());
        // The index field belongs to the indexed form alone. Its presence is what separates the
        // two forms in the file, and the reference mode read back below has to follow it.
        EXPECT_EQ(lCase.mReference == E::kIndexToDirect, HasField(lPath, "ColorIndex"));
        KVynMesh* lRead = ReadMesh(lPath, "M");
        ASSERT_NE(nullptr, lRead);
        KVynLayerElementVertexColor* lBack = lRead->GetLayer(0)->GetVertexColors();
        ASSERT_NE(nullptr, lBack);
        EXPECT_EQ(lCase.mMapping, lBack->mappingMode);
        EXPECT_EQ(lCase.mReference, lBack->referenceMode);
        // The count is asserted first, because the next line reads the last colour from both
        // arrays by the same index.
        ASSERT_EQ(lCase.mColors, lBack->directArray.GetCount());
        EXPECT_EQ(lColors->directArray[lCase.mColors - 1], lBack->directArray[lCase.mColors - 1]);
        lManager.DestroyKVynScene(lScene, true);
    }
}

// The U and V fields come only when both counts are set, in their order.
TEST_F(MeshWriting, Version5UAndVFields) {
    KVynMesh* lMesh = AddMesh("UV", 3, {{0, 1, 2}});
    // A V count of 0 is enough to suppress the U fields as well, although U is set to 4.
    lMesh->SetCount(4, 0);
    EXPECT_FALSE(HasField(Write(5), "UCount"));
    lMesh->SetCount(4, 3);
    // The counts, extents and steps are all different numbers, 3 to 8, and the flags are opposite
    // for U and V. A writer or reader that swapped two fields or the two directions could not give
    // the expected values.
    lMesh->SetCountExtent(5, 6);
    lMesh->SetClosed(true, false);
    lMesh->SetCapped(false, true);
    lMesh->SetStep(7, 8);
    std::string const lPath = Write(5);
    std::vector<std::string> const lOrder = TextFieldOrder(lPath, "Model");
    std::vector<std::string> const kNames = {"UExtendedCount", "UClosed", "UTopCap", "UStep", "UCount",
                                             "VExtendedCount", "VClosed", "VTopCap", "VStep", "VCount"};
    // Keeps the file's order and drops just the fields of other names. A field written twice would
    // appear twice here, so the comparison checks the order and that none is missing or repeated.
    std::vector<std::string> lFound;
    for (std::string const& lName : lOrder)
        if (std::find(kNames.begin(), kNames.end(), lName) != kNames.end()) lFound.push_back(lName);
    EXPECT_EQ(kNames, lFound);
    // The values stand in the order of kNames, U first: extent 5, closed 1, cap 0, step 7, count
    // 4, then the same five for V.
    char const* const kValues[] = {"5", "1", "0", "7", "4", "6", "0", "1", "8", "3"};
    for (size_t i = 0; i < kNames.size(); ++i) EXPECT_EQ(kValues[i], FieldValue(lPath, kNames[i])) << kNames[i];
    KVynMesh* lRead = ReadMesh(lPath, "UV");
    ASSERT_NE(nullptr, lRead);
    EXPECT_EQ(4, lRead->GetUCount());
    EXPECT_EQ(3, lRead->GetVCount());
    EXPECT_EQ(6, lRead->GetVCountExtent());
    EXPECT_TRUE(lRead->GetUClosed());
    EXPECT_TRUE(lRead->GetVCapped());
    EXPECT_EQ(8, lRead->GetVStep());
}

// "PolygonGroup" whenever a group is not 0: the reader gives 0 to every
// polygon of a file without it.
TEST_F(MeshWriting, Version5PolygonGroups) {
    // Three groups all equal to 3 must still be written, since leaving them out would bring them
    // back as 0. The value -1 counts as a group other than 0 too and is written as it is.
    struct Case {
        std::vector<int> mGroups;
        char const* mField;  // "" for none
    } const kCases[] = {{{0, 0, 0}, ""}, {{3, 3, 3}, "3 3 3"}, {{0, 2, 0}, "0 2 0"}, {{-1, -1, -1}, "-1 -1 -1"}};
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mField);
        KVynSdkManager lManager;
        KVynScene* lScene = lManager.CreateKVynScene();
        KVynMesh* lMesh = lManager.CreateKVynMesh();
        lMesh->InitControlPoints(4);
        for (int lGroup : lCase.mGroups) {
            // The polygons are built by hand, as each needs its own group. All three use the
            // corners 0, 1, 2, so the group is the one thing in which they differ.
            lMesh->BeginPolygon(-1, -1, lGroup);
            for (int k = 0; k < 3; ++k) lMesh->AddPolygon(k);
        }
        AttachNode(lManager, *lScene, "G", lMesh);
        std::string const lPath = mDir.File("groups.vyn");
        ASSERT_EQ("", WriteScene(lManager, *lScene, 5, 0, lPath));
        EXPECT_EQ(lCase.mField, FieldValue(lPath, "PolygonGroup"));
        KVynScene* lRead = lManager.CreateKVynScene();
        ASSERT_TRUE(ReadWithReader(lManager, *lRead, lPath));
        KVynMesh* lBack = FindRead(*lRead, "G")->GetMesh();
        for (int p = 0; p < 3; ++p) EXPECT_EQ(lCase.mGroups[static_cast<size_t>(p)], lBack->GetPolygonGroup(p));
        lManager.DestroyKVynScene(lRead, true);
        lManager.DestroyKVynScene(lScene, true);
    }
}

// Version-5 normals in the form the reader infers from their count: one
// per control point when the count is the point count, else one per
// polygon vertex; indexed, by-polygon and all-same ones come expanded, an
// index naming no normal as a zero normal.
TEST_F(MeshWriting, Version5NormalsExpanded) {
    KVynVector4 const a(1, 0, 0, 0), b(0, 1, 0, 0), c(0, 0, 1, 0);
    // The numbers are the normals written out place by place. By point with the index {1, 0, 1, 7}
    // over a and c gives c, a, c and then a zero normal for entry 7. By polygon, a is repeated for
    // the 3 corners of the triangle and c for the 2 of the second polygon. All same with index 1
    // gives b five times.
    struct Case {
        char const* mWhat;
        E::EMappingMode mMapping;
        E::EReferenceMode mReference;
        std::vector<KVynVector4> mNormals;
        std::vector<int> mIndex;
        std::vector<double> mWritten;
        E::EMappingMode mRead;
    } const kCases[] = {
        {"by point", E::kByVertice, E::kDirect, {a, b, c, a}, {}, {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0}, E::kByVertice},
        {"by point, indexed", E::kByVertice, E::kIndexToDirect, {a, c}, {1, 0, 1, 7},
         {0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0}, E::kByVertice},
        {"by point, index mode", E::kByVertice, E::kIndex, {a, c}, {1, 1, 0, 0}, {0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0},
         E::kByVertice},
        {"by polygon vertex, indexed", E::kByPolygonVertex, E::kIndexToDirect, {a, b}, {0, 1, 0, 1, 1},
         {1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0}, E::kByPolygonVertex},
        {"by polygon", E::kByPolygon, E::kDirect, {a, c}, {},
         {1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1}, E::kByPolygonVertex},
        {"all same", E::kAllSame, E::kIndexToDirect, {a, b}, {1},
         {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0}, E::kByPolygonVertex},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mWhat);
        KVynSdkManager lManager;
        KVynScene* lScene = lManager.CreateKVynScene();
        // Five polygon vertices over four points.
        KVynMesh* lMesh = MakeMesh(lManager, 4, {{0, 1, 2}, {2, 3}});
        AttachNode(lManager, *lScene, "M", lMesh);
        auto* lNormals = NewNormals(lCase.mMapping, lCase.mReference, lCase.mNormals);
        for (int lEntry : lCase.mIndex) lNormals->indexArray.Add(lEntry);
        LayerAt(*lMesh, 0)->SetNormals(lNormals);
        std::string const lPath = mDir.File("normals.vyn");
        ASSERT_EQ("", WriteScene(lManager, *lScene, 5, 0, lPath));
        ExpectNearWritervynmesh(lCase.mWritten, Numbers(FieldValue(lPath, "Normals")));
        KVynScene* lRead = lManager.CreateKVynScene();
        ASSERT_TRUE(ReadWithReader(lManager, *lRead, lPath));
        KVynLayerElementNormal* lBack = FindRead(*lRead, "M")->GetMesh()->GetLayer(0)->GetNormals();
        ASSERT_NE(nullptr, lBack);
        EXPECT_EQ(lCase.mRead, lBack->mappingMode);
        EXPECT_EQ(E::kDirect, lBack->referenceMode);
        // Three numbers make one normal, so 12 numbers must come back as 4 normals and 15 as 5.
        EXPECT_EQ(static_cast<int>(lCase.mWritten.size() / 3), lBack->directArray.GetCount());
        lManager.DestroyKVynScene(lRead, true);
        lManager.DestroyKVynScene(lScene, true);
    }
}

// The version-5 reader tells the forms apart by count alone: normals by
// polygon vertex as many as the control points read back as one per point
// (same values, another mapping). Recorded, not mended: the layout has no
// word for the mapping.
TEST_F(MeshWriting, Version5NormalsPerPolygonVertexLikeThePointCount) {
    // The polygon names its points in the order 0 to 3, so corner k is point k and the changed
    // mapping still gives each corner its own normal. With the corners in another order, the same
    // four values would land on other points.
    KVynMesh* lMesh = AddMesh("Q", 4, {{0, 1, 2, 3}});
    LayerAt(*lMesh, 0)->SetNormals(NewNormals(E::kByPolygonVertex, E::kDirect,
                                              {KVynVector4(0, 0, 1, 0), KVynVector4(0, 1, 0, 0),
                                               KVynVector4(1, 0, 0, 0), KVynVector4(0, 0, 1, 0)}));
    KVynMesh* lRead = ReadMesh(Write(5), "Q");
    ASSERT_NE(nullptr, lRead);
    KVynLayerElementNormal* lBack = lRead->GetLayer(0)->GetNormals();
    ASSERT_NE(nullptr, lBack);
    EXPECT_EQ(E::kByVertice, lBack->mappingMode);
    ASSERT_EQ(4, lBack->directArray.GetCount());
    // The third normal is the one along x, so this also shows that the order of the normals was
    // kept.
    EXPECT_EQ(1.0, lBack->directArray[2][0]);
}

// ---- Geometry base

// A writer that notes the geometry base's steps; the object writers of
// other groups only note their argument.
template <class Writer>
class RecordingWriter : public BlockWriter<Writer> {
public:
    using BlockWriter<Writer>::BlockWriter;
    // The names of the steps in the order of their calls. A step is noted on entry, whether or not
    // the writer then puts anything into the file for it.
    std::vector<std::string> mSteps;

    // Returns true without writing, so the geometry base takes the step as done and goes on to the
    // next. This keeps the test to the order of the calls and free of what the object writers
    // need.
    bool WriteKVynMaterial(KVynMaterial& pMaterial) override {
        return Note("Material " + Name(pMaterial));
    }
    bool WriteKVynTexture(KVynTexture& pTexture) override { return Note("Texture " + Name(pTexture)); }
    bool WriteKVynLink(KVynLink&) override { return Note("Link"); }
    // Shapes are noted by the name passed in, which is the one given to AddShape, and not by a
    // name of the shape object. Both shapes in the test are created without one.
    bool WriteKVynShape(KVynShape&, KString pName, KVynGeometry&) override {
        return Note(std::string("Shape ") + pName.ToChars());
    }
    bool WriteKVynGeometryLayer(KVynGeometry&) override { return Note("GeometryLayer"); }
    // Unlike the object writers above, the layer element steps are noted and then carried out. The
    // call names Writer explicitly, since a plain call would come back to this override and never
    // end.
    bool WriteKVynLayerElementNormals(KVynLayerContainer& pLayers, KSet& pSet) override {
        Note("Normals");
        return Writer::WriteKVynLayerElementNormals(pLayers, pSet);
    }
    bool WriteKVynLayerElementMaterials(KVynLayerContainer& pLayers, KSet& pSet) override {
        Note("Materials");
        return Writer::WriteKVynLayerElementMaterials(pLayers, pSet);
    }
    bool WriteKVynLayerElementTextures(KVynLayerContainer& pLayers, KSet& pSet) override {
        Note("Textures");
        return Writer::WriteKVynLayerElementTextures(pLayers, pSet);
    }
    bool WriteKVynLayerElementPolygonGroups(KVynLayerContainer& pLayers, KSet& pSet) override {
        Note("PolygonGroups");
        return Writer::WriteKVynLayerElementPolygonGroups(pLayers, pSet);
    }
    bool WriteKVynLayerElementVertexColors(KVynLayerContainer& pLayers, KSet& pSet) override {
        Note("VertexColors");
        return Writer::WriteKVynLayerElementVertexColors(pLayers, pSet);
    }
    bool WriteKVynLayerElementUVs(KVynLayerContainer& pLayers, KSet& pSet) override {
        Note("UVs");
        return Writer::WriteKVynLayerElementUVs(pLayers, pSet);
    }
    // The layers step receives the set that the element steps were given as well, so it has to run
    // for real after them and with the same arguments.
    bool WriteKVynLayers(KVynLayerContainer& pLayers, KSet& pSet) override {
        Note("Layers");
        return Writer::WriteKVynLayers(pLayers, pSet);
    }

private:
    // The prefix is dropped so that the noted names match those given at creation. The text is
    // copied into a string before the expression ends, so it does not depend on how long the name
    // object lives.
    static std::string Name(KVynObject& pObject) { return pObject.GetNameWithoutNameSpacePrefix().ToChars(); }
    // The constant true lets an override end with a plain return of Note and so report success.
    bool Note(std::string const& pStep) {
        mSteps.push_back(pStep);
        return true;
    }
};

// The geometry base's steps, written into a file of its own.
template <class Writer>
std::vector<std::string> GeometryBaseSteps(KVynSdkManager& pManager, std::string const& pPath, bool pVersion5,
                                           KVynGeometry& pGeometry) {
    // pVersion5 has to go with the writer type: the calls below pass true with KVynWriterVyn and
    // false with KVynWriterVyn6. The steps are returned by value, because the writer that holds
    // them ends with this function.
    KVynExporter lExporter(pManager);
    RecordingWriter<Writer> lWriter(pManager, lExporter);
    WriteBlocks(lWriter, pPath, pVersion5, [&] { lWriter.WriteKVynGeometry(pGeometry); });
    return lWriter.mSteps;
}

// Version 5: layer 0's materials, every layer's textures (once per use),
// links, shapes, the texture layers. Version 6: the mesh elements, UVs of
// every geometry, materials, textures, the layers, then the shapes.
TEST_F(MeshWriting, GeometryBaseOrder) {
    KVynMesh* lMesh = AddMesh("M", 3, {{0, 1, 2}});
    lMesh->AddMaterial(mManager.CreateKVynMaterial("Red"), 0);
    lMesh->AddMaterial(mManager.CreateKVynMaterial("Blue"), 0);
    // This material is in layer 1 and must not show up among the version-5 steps, which take their
    // materials from layer 0.
    lMesh->AddMaterial(mManager.CreateKVynMaterial("Other"), 1);
    // One texture object is used on two layers. Version 5 writes it once per use, so "Texture T0"
    // is expected twice in a row, followed by T1 from the second layer.
    KVynTexture* lShared = mManager.CreateKVynTexture("T0");
    lMesh->AddTexture(lShared, 0);
    lMesh->AddTexture(lShared, 1);
    lMesh->AddTexture(mManager.CreateKVynTexture("T1"), 1);
    lMesh->AddLink(mManager.CreateKVynLink());
    lMesh->AddLink(mManager.CreateKVynLink());
    lMesh->AddShape(mManager.CreateKVynShape(), "S0");
    lMesh->AddShape(mManager.CreateKVynShape(), "S1");

    std::vector<std::string> const k5 = {"Material Red", "Material Blue", "Texture T0", "Texture T0",
                                         "Texture T1",   "Link",          "Link",       "Shape S0",
                                         "Shape S1",     "GeometryLayer"};
    EXPECT_EQ(k5, GeometryBaseSteps<KVynWriterVyn>(mManager, mDir.File("base5.vyn"), true, *lMesh));
    // The links do not appear here, and the materials and textures are noted as one element step
    // each instead of object by object. The element steps are called even though this test sets no
    // normals, UVs or colours on the mesh.
    std::vector<std::string> const k6 = {"Normals",  "PolygonGroups", "VertexColors", "UVs",     "Materials",
                                         "Textures", "Layers",        "Shape S0",     "Shape S1"};
    std::string const lPath6 = mDir.File("base6.vyn");
    EXPECT_EQ(k6, GeometryBaseSteps<KVynWriterVyn6>(mManager, lPath6, false, *lMesh));
    EXPECT_EQ("124", FieldValue(lPath6, "GeometryVersion"));

    KVynNurb* lNurb = mManager.CreateKVynNurb();
    // A surface that is no mesh skips the steps for normals, polygon groups and vertex colours but
    // keeps the UVs. It has no shapes, so the layers are its last step.
    std::vector<std::string> const kSurface = {"UVs", "Materials", "Textures", "Layers"};
    EXPECT_EQ(kSurface, GeometryBaseSteps<KVynWriterVyn6>(mManager, mDir.File("nurb6.vyn"), false, *lNurb));
    // The surface was never attached to a node, so it is destroyed by itself and not along with a
    // scene.
    mManager.DestroyKVynNodeAttribute(lNurb);
}

// ---- Mismatch rows and round trips

KVynVector4 const kA(1, 0, 0, 0), kB(0, 1, 0, 0), kC(0, 0, 1, 0);

// Under one null, so the version-5 reader keeps the order.
KVynMesh* RowMesh(KVynSdkManager& pManager, KVynScene& pScene, int pPoints, Polygons const& pPolygons, int pGroup) {
    // DeformedMesh later finds these two nodes by the names "Group" and "Mesh", so the names have
    // to stay the same there and here.
    KVynNode* lGroup = AttachNode(pManager, pScene, "Group", pManager.CreateKVynNull());
    KVynMesh* lMesh = MakeMesh(pManager, pPoints, pPolygons, pGroup);
    AttachNode(pManager, pScene, "Mesh", lMesh, lGroup);
    return lMesh;
}

// M1: a UV and a polygon-group element the layout cannot hold in layer 0
// took the numbers of layer 1's, whose elements then came back in layer 0.
void SkippedElementsBeforeOthers(KVynSdkManager& pManager, KVynScene& pScene, bool pReadForm) {
    // Builds either the scene to be written or the one expected from the reader. The two differ in
    // layer 0 alone: its elements are in modes that the layout has no form for, so the read form
    // goes without them.
    KVynMesh* lMesh = RowMesh(pManager, pScene, 4, {{0, 1, 2}, {2, 1, 3}}, -1);
    if (!pReadForm) {
        LayerAt(*lMesh, 0)->SetUVs(NewUVs(E::kByVertice, E::kIndex, PointUVs(2), {0, 1, 1, 0}));
        LayerAt(*lMesh, 0)->SetPolygonGroups(
            NewElement<KVynLayerElementPolygonGroup>(E::kByPolygon, E::kDirect, {4, 5}));
    }
    // These elements are the same in both forms and must come back in layer 1. If the skipped ones
    // in layer 0 used up a number, the layer would refer to the wrong element.
    LayerAt(*lMesh, 1)->SetUVs(NewUVs(E::kByPolygonVertex, E::kIndexToDirect, PointUVs(3), {0, 1, 2, 2, 1, 0}));
    LayerAt(*lMesh, 1)->SetPolygonGroups(NewElement<KVynLayerElementPolygonGroup>(E::kByPolygon, E::kIndex, {7, 8}));
}
// The row table holds functions that take a manager and a scene and nothing else, so two small
// functions fix the third argument.
void M1Written(KVynSdkManager& pManager, KVynScene& pScene) { SkippedElementsBeforeOthers(pManager, pScene, false); }
void M1Read(KVynSdkManager& pManager, KVynScene& pScene) { SkippedElementsBeforeOthers(pManager, pScene, true); }

// M2: index-to-direct normals lost their index array.
void IndexedNormals(KVynSdkManager& pManager, KVynScene& pScene, bool pReadForm) {
    // The layout stores these normals without an index, so the read form is the index worked out:
    // {0, 1, 1, 2, 0, 1} over kA, kB, kC gives kA, kB, kB, kC, kA, kB, one for each of the 6
    // corners.
    KVynMesh* lMesh = RowMesh(pManager, pScene, 3, {{0, 1, 2}, {2, 1, 0}}, -1);
    if (pReadForm)
        LayerAt(*lMesh, 0)->SetNormals(NewNormals(E::kByPolygonVertex, E::kDirect, {kA, kB, kB, kC, kA, kB}));
    else
        LayerAt(*lMesh, 0)->SetNormals(
            NewNormals(E::kByPolygonVertex, E::kIndexToDirect, {kA, kB, kC}, {0, 1, 1, 2, 0, 1}));
}
void M2Written(KVynSdkManager& pManager, KVynScene& pScene) { IndexedNormals(pManager, pScene, false); }
void M2Read(KVynSdkManager& pManager, KVynScene& pScene) { IndexedNormals(pManager, pScene, true); }

// M17: version-5 normals and by-control-point UVs with index arrays were
// written as their direct arrays, which the reader took for other counts.
void IndexedVersion5Values(KVynSdkManager& pManager, KVynScene& pScene, bool pReadForm) {
    // Both elements hold 2 values for 3 points, so their direct arrays alone would have the wrong
    // count. Worked out, the normal index {1, 0, 1} gives kB, kA, kB and the UV index {1, 1, 0}
    // gives the second UV twice and then the first.
    KVynMesh* lMesh = RowMesh(pManager, pScene, 3, {{0, 1, 2}}, 0);
    std::vector<KVynVector2> const lUVs = PointUVs(2);
    if (pReadForm) {
        LayerAt(*lMesh, 0)->SetNormals(NewNormals(E::kByVertice, E::kDirect, {kB, kA, kB}));
        LayerAt(*lMesh, 0)->SetUVs(NewUVs(E::kByVertice, E::kDirect, {lUVs[1], lUVs[1], lUVs[0]}));
    } else {
        LayerAt(*lMesh, 0)->SetNormals(NewNormals(E::kByVertice, E::kIndexToDirect, {kA, kB}, {1, 0, 1}));
        LayerAt(*lMesh, 0)->SetUVs(NewUVs(E::kByVertice, E::kIndexToDirect, lUVs, {1, 1, 0}));
    }
}
void M17Written(KVynSdkManager& pManager, KVynScene& pScene) { IndexedVersion5Values(pManager, pScene, false); }
void M17Read(KVynSdkManager& pManager, KVynScene& pScene) { IndexedVersion5Values(pManager, pScene, true); }

// M18: polygons all of one group other than 0 came back in group 0.
void M18(KVynSdkManager& pManager, KVynScene& pScene) {
    KVynMesh* lMesh = RowMesh(pManager, pScene, 4, {{0, 1, 2}, {2, 1, 3}}, 3);
    // This row has no read form, so the scene must be built just as the reader returns it. The
    // group 3 therefore stands both on the polygons and in a layer element.
    LayerAt(*lMesh, 0)->SetPolygonGroups(NewElement<KVynLayerElementPolygonGroup>(E::kByPolygon, E::kIndex, {3, 3}));
    LayerAt(*lMesh, 0)->SetUVs(NewUVs(E::kByVertice, E::kDirect, PointUVs(4)));
}

// M23: NURBS and patches lost their UV elements in version 6.
void M23(KVynSdkManager& pManager, KVynScene& pScene) {
    KVynNode* lGroup = AttachNode(pManager, pScene, "Group", pManager.CreateKVynNull());
    KVynNurb* lNurb = pManager.CreateKVynNurb();
    lNurb->SetOrder(2, 2);
    // 2 by 3 control points make 6, the number of UVs given to the surface in layer 0 and of
    // indexes in layer 1. The remainder and the whole-number division by 2 turn the running index
    // into a place in the grid: point 3 is (1, 1).
    lNurb->InitControlPoints(2, KVynNurb::eOpen, 3, KVynNurb::eOpen);
    for (int i = 0; i < lNurb->GetControlPointsCount(); ++i)
        lNurb->GetControlPoints()[i] = KVynVector4(i % 2, i / 2, 0, 1);
    // The knots are numbered 0, 1, 2 and so on, which keeps each vector in rising order as NURBS
    // knots have to be. The lengths are asked of the surface itself and so follow from its order
    // and point counts.
    double* lU = lNurb->GetUKnotVector();
    for (int i = 0; i < lNurb->GetUKnotCount(); ++i) lU[i] = i;
    double* lV = lNurb->GetVKnotVector();
    for (int i = 0; i < lNurb->GetVKnotCount(); ++i) lV[i] = i;
    LayerAt(*lNurb, 0)->SetUVs(NewUVs(E::kByVertice, E::kDirect, PointUVs(6)));
    LayerAt(*lNurb, 1)->SetUVs(NewUVs(E::kByVertice, E::kIndexToDirect, PointUVs(2), {0, 1, 0, 1, 0, 1}));
    AttachNode(pManager, pScene, "Surface", lNurb, lGroup);
    KVynPatch* lPatch = pManager.CreateKVynPatch();
    // The patch has 2 by 2 points and 4 UVs to match. It lies at z = 1, apart from the surface at
    // z = 0, so the two cannot be confused in the dump.
    lPatch->InitControlPoints(2, KVynPatch::eLinear, 2, KVynPatch::eLinear);
    for (int i = 0; i < lPatch->GetControlPointsCount(); ++i)
        lPatch->GetControlPoints()[i] = KVynVector4(i % 2, i / 2, 1, 1);
    LayerAt(*lPatch, 0)->SetUVs(NewUVs(E::kByVertice, E::kDirect, PointUVs(4)));
    AttachNode(pManager, pScene, "Patch", lPatch, lGroup);
}

// Joins a row with the way it is to be checked. The choice rests on mReadForm: with a function the
// result is compared with the scene it builds, and with null the row goes to the common check.
struct MeshRow {
    MismatchRow mRow;
    // The scene as the reader gives the written one back, when the layout
    // holds its data in another form; null when it comes back as it was.
    void (*mReadForm)(KVynSdkManager&, KVynScene&);
};

// In a row with a read form the third value must name one layout, 5 or 6, because CheckRowReadsAs
// passes it on to the writer as it is.
MeshRow const kMeshRows[] = {
    {{"M1", "skipped elements took later elements' numbers", 6, M1Written, true}, M1Read},
    {{"M2", "indexed normals lost their index", 6, M2Written, true}, M2Read},
    {{"M17", "version-5 indexed normals and UVs by point", 5, M17Written, true}, M17Read},
    {{"M18", "one polygon group other than 0", 5, M18, true}, nullptr},
    {{"M23", "surface UV elements", 6, M23, true}, nullptr},
};

// A row whose read form differs from what was written: the written scene
// must come back as its read form, exactly, in every form of its layouts.
void CheckRowReadsAs(MeshRow const& pRow, std::string const& pDirectory) {
    // The row's one layout is written in the three modes, and the expected scene is the same for
    // each, so the mode must make no difference to what comes back.
    for (int lMode : {0, 1, 2}) {
        int const lLayout = pRow.mRow.mLayouts;
        SCOPED_TRACE(std::string(pRow.mRow.mId) + " (" + pRow.mRow.mWhat + ") layout " + std::to_string(lLayout) +
                     " mode " + std::to_string(lMode));
        KVynSdkManager lManager;
        KVynScene* lScene = lManager.CreateKVynScene();
        pRow.mRow.mBuild(lManager, *lScene);
        KVynScene* lExpected = lManager.CreateKVynScene();
        // The expected scene is never written. It is built in memory and dumped, so a fault in the
        // writer cannot slip into both sides of the comparison.
        pRow.mReadForm(lManager, *lExpected);
        // The row's name and the mode go into the file name, so the files of different rows and
        // modes do not overwrite one another.
        std::string const lPath = pDirectory + "/" + pRow.mRow.mId + "_" + std::to_string(lMode) + ".vyn";
        std::string const lRead = RoundTripDump(lManager, *lScene, lLayout, lMode, lPath);
        EXPECT_EQ("", CompareDumps(DumpScene(*lExpected), lRead));
        lManager.DestroyKVynScene(lExpected, true);
        lManager.DestroyKVynScene(lScene, true);
    }
}

TEST_F(MeshWriting, MismatchRows) {
    for (MeshRow const& lRow : kMeshRows) {
        // Reading a null function as "comes back unchanged" keeps CheckRowReadsAs from being
        // called without a scene to compare with.
        if (lRow.mReadForm)
            CheckRowReadsAs(lRow, mDir.Path());
        else
            CheckMismatchRow(lRow.mRow, mDir.Path());
    }
}

// A mesh with every layer element the layout holds: groups, normals, UVs
// and colours by polygon vertex through indexes in layer 0, and in version
// 6 a second layer by control point.
void LayeredMesh(KVynSdkManager& pManager, KVynScene& pScene, int pLayout) {
    // Version 5 keeps the groups on the polygons as well; version 6 gives
    // the polygons none, the element holds them.
    KVynMesh* lMesh = RowMesh(pManager, pScene, 6, {}, -1);
    // The polygons have 4, 3 and 3 corners, 10 in all, and the elements by polygon vertex below
    // need 10 normals or indexes each. They are added by hand after RowMesh has made the points,
    // because in version 5 each polygon has a group of its own.
    Polygons const lPolygons = {{0, 1, 2, 3}, {3, 2, 4}, {4, 5, 3}};
    for (int p = 0; p < 3; ++p) {
        lMesh->BeginPolygon(-1, -1, pLayout == 5 ? p : -1);
        for (int lPoint : lPolygons[static_cast<size_t>(p)]) lMesh->AddPolygon(lPoint);
    }
    KVynLayer* lLayer = LayerAt(*lMesh, 0);
    lLayer->SetPolygonGroups(NewElement<KVynLayerElementPolygonGroup>(E::kByPolygon, E::kIndex, {0, 1, 2}));
    std::vector<KVynVector4> lNormals;
    // The three axes take turns along the corners, so neighbouring corners have different normals
    // and a shift by one place would show.
    for (int i = 0; i < 10; ++i) lNormals.push_back(i % 3 == 0 ? kA : (i % 3 == 1 ? kB : kC));
    lLayer->SetNormals(NewNormals(E::kByPolygonVertex, E::kDirect, lNormals));
    lLayer->SetUVs(NewUVs(E::kByPolygonVertex, E::kIndexToDirect, PointUVs(4), {0, 1, 2, 3, 3, 2, 1, 1, 0, 3}));
    auto* lColors = NewElement<KVynLayerElementVertexColor>(E::kByPolygonVertex, E::kIndexToDirect,
                                                            {0, 1, 2, 0, 1, 2, 0, 1, 2, 2});
    // The three colours are added after the element has been given its indexes, which run from 0
    // to 2. The three must all be there before the scene is written.
    lColors->directArray.Add(KVynColor(1, 0, 0, 1));
    lColors->directArray.Add(KVynColor(0, 0.5, 0, 0.25));
    lColors->directArray.Add(KVynColor(0, 0, 0.75, 1));
    lLayer->SetVertexColors(lColors);
    // The further layers are built for version 6 alone, so the version-5 scene stays with what
    // that layout can give back unchanged.
    if (pLayout == 6) {
        KVynLayer* lSecond = LayerAt(*lMesh, 1);
        lSecond->SetUVs(NewUVs(E::kByVertice, E::kDirect, PointUVs(6)));
        lSecond->SetNormals(NewNormals(E::kByVertice, E::kDirect, {kA, kA, kB, kB, kC, kC}));
        auto* lPointColors = NewElement<KVynLayerElementVertexColor>(E::kByVertice, E::kDirect);
        for (int i = 0; i < 6; ++i) lPointColors->directArray.Add(KVynColor(0.125 * i, 0.5, 0.25, 1));
        lSecond->SetVertexColors(lPointColors);
        // A third layer holds polygon groups alone, while the second has none. The groups must
        // return to the first and third layers and not move up into the gap.
        KVynLayer* lThird = LayerAt(*lMesh, 2);
        lThird->SetPolygonGroups(NewElement<KVynLayerElementPolygonGroup>(E::kByPolygon, E::kIndex, {9, 9, 8}));
    }
}

// The layered mesh skinned to a bone under the group, with a shape moving
// two of its points.
void DeformedMesh(KVynSdkManager& pManager, KVynScene& pScene, int pLayout) {
    LayeredMesh(pManager, pScene, pLayout);
    // The nodes are looked up by the names that RowMesh gave them. The bone goes under the same
    // group as the mesh.
    KVynNode* lGroup = FindRead(pScene, "Group");
    KVynMesh* lMesh = FindRead(pScene, "Mesh")->GetMesh();
    KVynSkeleton* lSkeleton = pManager.CreateKVynSkeleton();
    lSkeleton->SetSkeletonType(KVynSkeleton::eLimbNode);
    KVynNode* lBone = AttachNode(pManager, pScene, "Bone", lSkeleton, lGroup);
    KVynLink* lLink = pManager.CreateKVynLink();
    lLink->SetLink(lBone);
    // Points 0, 2 and 4 get the weights 0.25, 0.75 and 1.25. The weights do not add up to 1 and
    // one lies above it, so they must be stored as they are and not normalised.
    for (int i = 0; i < 6; i += 2) lLink->AddControlPointIndex(i, 0.25 * (i + 1));
    // The two matrices have different translations, (1, 2, 3) and (0, 1, 0), so exchanging them on
    // the way would show in the dump.
    KVynXMatrix lTransform = Pivot(KVynVector4(1, 2, 3, 0), KVynVector4(0, 0, 0, 0), KVynVector4(1, 1, 1, 0));
    KVynXMatrix lTransformLink = Pivot(KVynVector4(0, 1, 0, 0), KVynVector4(0, 0, 0, 0), KVynVector4(1, 1, 1, 0));
    lLink->SetTransformMatrix(lTransform);
    lLink->SetTransformLinkMatrix(lTransformLink);
    lMesh->AddLink(lLink);
    KVynShape* lShape = pManager.CreateKVynShape();
    lShape->InitControlPoints(6);
    // All six positions are copied from the mesh before two are changed. Points 1 and 4 are thus
    // the ones that differ, and the reader has to rebuild the other four from the mesh's own
    // points.
    for (int i = 0; i < 6; ++i) lShape->GetControlPoints()[i] = lMesh->GetControlPoints()[i];
    lShape->GetControlPoints()[1] = KVynVector4(7, 8, 9, 1);
    lShape->GetControlPoints()[4] = KVynVector4(-1, -2, -3, 1);
    lMesh->AddShape(lShape, "Smile");
}

TEST_F(MeshWriting, MeshesRoundTripInEveryFormAndLayout) {
    struct Kind {
        char const* mWhat;
        void (*mBuild)(KVynSdkManager&, KVynScene&, int);
    } const kKinds[] = {{"layered", LayeredMesh}, {"skinned, with a shape", DeformedMesh}};
    for (Kind const& lKind : kKinds) {
        for (int lLayout : {5, 6}) {
            for (int lMode : {0, 1, 2}) {
                SCOPED_TRACE(std::string(lKind.mWhat) + " layout " + std::to_string(lLayout) + " mode " +
                             std::to_string(lMode));
                KVynSdkManager lManager;
                KVynScene* lScene = lManager.CreateKVynScene();
                lKind.mBuild(lManager, *lScene, lLayout);
                // The dump is taken before the write and serves twice: against the scene read
                // back, and against the source scene afterwards.
                std::string const lWritten = DumpScene(*lScene);
                std::string const lPath = mDir.File("rt" + std::to_string(lLayout) + std::to_string(lMode) + ".vyn");
                std::string const lRead = RoundTripDump(lManager, *lScene, lLayout, lMode, lPath);
                EXPECT_EQ("", CompareDumps(lWritten, lRead));
                // The write leaves the scene as it was.
                EXPECT_EQ("", CompareDumps(lWritten, DumpScene(*lScene)));
                lManager.DestroyKVynScene(lScene, true);
            }
        }
    }
}

// ---- Write-back of damaged files

// Damaged copies of small written files (a skinned, layered mesh with a
// shape, version 6 binary and version 5 text): whatever the reader makes of each is written back in
// every form of both layouts, and every written file reads again, soundly
// when the first read was sound.
TEST_F(MeshWriting, DamagedFilesWriteBackAndReadAgain) {
    struct Base {
        int mLayout;
        int mMode;
        uint32_t mSeed;
    } const kBases[] = {{6, 1, 3401u}, {5, 0, 3402u}};
    // CheckScene gives an empty text for a sound scene. If the scene of the damaged file was
    // already unsound, nothing is asked of the second read and the check passes. If it was sound,
    // a fault found after writing and reading again is reported.
    vynfuzz::SceneCheck const lCheck = [](KVynScene& pFirst, KVynScene& pAgain) -> std::string {
        if (!CheckScene(pFirst).empty()) return "";
        std::string const lFaults = CheckScene(pAgain);
        return lFaults.empty() ? "" : "read again unsound: " + lFaults;
    };
    int const kRounds = 16;
    int lWritten = 0;
    int lFiles = 0;
    for (Base const& lBase : kBases) {
        SCOPED_TRACE(lBase.mLayout);
        // Only the bytes of the base file outlive the block below. Its scene and manager are gone
        // before the first damaged copy is read.
        std::vector<uint8_t> lBytes;
        {
            KVynSdkManager lManager;
            KVynScene* lScene = lManager.CreateKVynScene();
            DeformedMesh(lManager, *lScene, lBase.mLayout);
            std::string const lPath = mDir.File("base.vyn");
            ASSERT_EQ("", WriteScene(lManager, *lScene, lBase.mLayout, lBase.mMode, lPath));
            lBytes = ReadBytes(lPath);
            lManager.DestroyKVynScene(lScene, true);
        }
        ASSERT_FALSE(lBytes.empty());
        // The damaged copies and the files written back from them go into a directory of their own
        // for each base, which is removed with it.
        TempDir lWork;
        ForEachDamagedCopy(lWork, lBytes, lBytes.size() / 10, lBytes.size(), lBase.mSeed, kRounds,
                           [&](std::string const& pDamaged) {
                               // A new manager for each copy keeps whatever a damaged file leaves
                               // behind from reaching the next one.
                               KVynSdkManager lManager;
                               std::string const lFault =
                                   vynfuzz::WriteBack(lManager, pDamaged, lWork.Path(), lCheck, &lFiles);
                               EXPECT_EQ("", lFault) << pDamaged;
                               // Counts the copies tried, including those that the reader refuses.
                               // lFiles counts separately, inside WriteBack.
                               ++lWritten;
                           });
    }
    // Two bases with 16 rounds make 32 calls. The check would catch a loop that ended early or
    // never ran, which would otherwise pass without a fault.
    EXPECT_EQ(2 * kRounds, lWritten);
    // Many damaged copies still read (a damaged block fails the read, so
    // not all): their scenes were written back.
    EXPECT_GT(lFiles, 4 * kRounds) << lFiles;
}

}  // namespace
