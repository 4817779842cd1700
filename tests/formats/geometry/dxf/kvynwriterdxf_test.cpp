// The DXF writer: whole drawings compared byte for byte with hand-checked
// files, the scene changes a write makes, colours by point and by polygon,
// and the refusals and write failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynlink.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynnurb.h"
#include "attributes/kvynshape.h"
#include "formats/geometry/dxf/kstreamoptionsdxf.h"
#include "formats/geometry/dxf/kvynwriterdxf.h"
#include "formats/geometry/obj/kstreamoptionsobj.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/support/smallstack.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;

namespace {

struct Polygon {
    std::vector<int> mCorners;
    int mMaterial;
};

// Public: the golden table builds its scenes through these.
class DxfWriterTest : public ::testing::Test {
public:
    void SetUp() override {
        mScene = mManager.CreateKVynScene();
        mOptions.reset(KStreamOptionsDxfCreate());
    }
    void TearDown() override { mOptions.reset(); }

    KVynNode* Root() { return mScene->GetRootNode(); }

    KVynMaterial* Material(char const* pName, double r, double g, double b) {
        KVynMaterial* lMaterial = mManager.CreateKVynMaterial(pName);
        lMaterial->SetDiffuse(KVynColor(r, g, b, 1.0));
        return lMaterial;
    }

    // A node carrying a mesh of the given points and polygons; with
    // materials, the polygons map them by polygon.
    KVynNode* MeshNode(char const* pName, std::vector<KVynVector4> const& pPoints, std::vector<Polygon> const& pPolygons,
                       std::vector<KVynMaterial*> const& pMaterials = {}, KVynNode* pParent = nullptr) {
        KVynMesh* lMesh = mManager.CreateKVynMesh();
        lMesh->InitControlPoints(static_cast<int>(pPoints.size()));
        for (size_t i = 0; i < pPoints.size(); ++i) lMesh->GetControlPoints()[i] = pPoints[i];
        for (KVynMaterial* lMaterial : pMaterials) lMesh->AddMaterial(lMaterial, 0);
        if (!pMaterials.empty()) lMesh->InitMaterialIndices(KVynMesh::kMeshByPolygon);
        for (Polygon const& lPolygon : pPolygons) {
            lMesh->BeginPolygon(lPolygon.mMaterial);
            for (int lCorner : lPolygon.mCorners) lMesh->AddPolygon(lCorner);
            lMesh->EndPolygon();
        }
        KVynNode* lNode = mManager.CreateKVynNode(pName);
        lNode->SetNodeAttribute(lMesh);
        (pParent ? pParent : Root())->AddChild(lNode);
        return lNode;
    }

    KVynNode* Triangle(char const* pName, std::vector<KVynMaterial*> const& pMaterials = {},
                       KVynNode* pParent = nullptr) {
        return MeshNode(pName, {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}}, {{{0, 1, 2}, pMaterials.empty() ? -1 : 0}},
                        pMaterials, pParent);
    }

    // Writes the scene into out.dxf.
    void WriteFile(bool pTriangulate) {
        mOptions->SetOption(KStreamOptionsBase::kOptionForceTriangulation, pTriangulate ? 1 : 0);
        KVynWriterDxf lWriter(mManager);
        EXPECT_TRUE(lWriter.FileCreate(mDir.File("out.dxf").c_str()));
        EXPECT_TRUE(lWriter.Write(*mScene, mOptions.get())) << lWriter.GetLastErrorString();
        lWriter.GetMessage(mMessage);
        EXPECT_TRUE(lWriter.FileClose());
    }
    // The same, returning the file's text.
    std::string WriteScene(bool pTriangulate = true) {
        WriteFile(pTriangulate);
        return vyntest::ReadText(mDir.File("out.dxf"));
    }

    void ExpectGolden(std::string const& pName, std::string const& pText) {
        std::vector<uint8_t> const lExpected = vyntest::ReadBytes(vyntest::DataPath("dxf/" + pName));
        ASSERT_FALSE(lExpected.empty()) << pName;
        std::vector<uint8_t> const lActual(pText.begin(), pText.end());
        EXPECT_EQ(lExpected, lActual) << pName << "\n" << vyntest::DescribeDifference(lExpected, lActual);
    }

    KVynSdkManager mManager;
    KVynScene* mScene = nullptr;
    struct OptionsRelease {
        void operator()(KStreamOptionsDxf* p) const {
            if (p) p->Destroy(0);
        }
    };
    std::unique_ptr<KStreamOptionsDxf, OptionsRelease> mOptions;
    vyntest::TempDir mDir;
    KString mMessage;
};

// The lines of a drawing, code and value lines alike.
std::vector<std::string> Lines(std::string const& pText) {
    std::vector<std::string> lLines;
    size_t lStart = 0;
    while (lStart < pText.size()) {
        size_t lEnd = pText.find('\n', lStart);
        if (lEnd == std::string::npos) lEnd = pText.size();
        lLines.push_back(pText.substr(lStart, lEnd - lStart));
        lStart = lEnd + 1;
    }
    return lLines;
}

// The values under one code in the ENTITIES section, in order.
std::vector<std::string> Values(std::string const& pText, std::string const& pCode) {
    size_t const lEntities = pText.find("\n  2\nENTITIES\n");
    std::vector<std::string> const lLines = Lines(lEntities == std::string::npos ? "" : pText.substr(lEntities + 1));
    std::vector<std::string> lValues;
    for (size_t i = 0; i + 1 < lLines.size(); i += 2)
        if (lLines[i] == pCode) lValues.push_back(lLines[i + 1]);
    return lValues;
}

// A value of the first POLYLINE header.
std::string Header(std::string const& pText, std::string const& pCode) {
    size_t const lStart = pText.find("\nPOLYLINE\n");
    size_t const lEnd = pText.find("\nVERTEX\n", lStart);
    if (lStart == std::string::npos) return "";
    std::vector<std::string> const lLines = Lines(pText.substr(lStart + 1, lEnd - lStart));
    for (size_t i = 1; i + 1 < lLines.size(); i += 2)
        if (lLines[i] == pCode) return lLines[i + 1];
    return "";
}

size_t FaceRecords(std::string const& pText) {
    std::vector<std::string> const lFlags = Values(pText, " 70");
    return static_cast<size_t>(std::count(lFlags.begin(), lFlags.end(), "   128"));
}

int const kLargeFaces = KVynWriterDxf::kSixteenBitLimit;

std::vector<KVynVector4> const kSquare = {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}};

}  // namespace

TEST_F(DxfWriterTest, DrawingsMatchTheirGoldens) {
    struct Case {
        char const* mGolden;
        bool mTriangulate;
        std::function<void(DxfWriterTest&)> mBuild;
    };
    std::vector<Case> const lCases = {
        // No child: the head, empty TABLES, BLOCKS and ENTITIES.
        {"writer_empty.dxf", true, [](DxfWriterTest&) {}},
        // No material: no " 62" in the entity, one face 3, 2, 1.
        {"writer_triangle.dxf", false, [](DxfWriterTest& t) { t.Triangle("Triangle"); }},
        // The LAYER count is the root's one child; both meshes are written,
        // the inner one moved by (0, 0, 5), which lowers its " 20" by 5.
        {"writer_nested.dxf", false,
         [](DxfWriterTest& t) {
             KVynNode* lOuter = t.Triangle("Outer", {t.Material("Red", 1, 0, 0)});
             KVynNode* lInner = t.Triangle("Inner", {}, lOuter);
             lInner->SetDefaultT(KVynVector4(0, 0, 5, 0));
         }},
        // Hidden: the same layer entry with its colour negated.
        {"writer_hidden.dxf", false,
         [](DxfWriterTest& t) { t.Triangle("Hidden", {t.Material("Green", 0, 1, 0)})->SetVisibility(false); }},
        {"writer_quad.dxf", false, [](DxfWriterTest& t) { t.MeshNode("Quad", kSquare, {{{0, 1, 2, 3}, -1}}); }},
        {"writer_quad_triangulated.dxf", true,
         [](DxfWriterTest& t) { t.MeshNode("Quad", kSquare, {{{0, 1, 2, 3}, -1}}); }},
        // Triangulated even with option 2 off.
        {"writer_nurbs.dxf", false,
         [](DxfWriterTest& t) {
             KVynNurb* lNurb = t.mManager.CreateKVynNurb();
             ASSERT_TRUE(lNurb->SetOrder(2, 2));
             ASSERT_TRUE(lNurb->InitControlPoints(2, KVynNurb::eOpen, 2, KVynNurb::eOpen));
             lNurb->SetStep(1, 1);
             for (int k = 0; k < 4; ++k) lNurb->GetUKnotVector()[k] = lNurb->GetVKnotVector()[k] = k < 2 ? 0.0 : 1.0;
             KVynVector4* lPoints = lNurb->GetControlPoints();
             for (int v = 0; v < 2; ++v)
                 for (int u = 0; u < 2; ++u) lPoints[v * 2 + u] = KVynVector4(u, v, 0.0, 1.0);
             KVynNode* lNode = t.mManager.CreateKVynNode("Surface");
             lNode->SetNodeAttribute(lNurb);
             t.Root()->AddChild(lNode);
         }},
        // Five corners: the fan's three triangles, the first 3, 2, 1; the
        // later records carry the polygon's colour after one blank.
        {"writer_pentagon.dxf", false,
         [](DxfWriterTest& t) {
             t.MeshNode("Pentagon", {{0, 0, 0, 1}, {2, 0, 0, 1}, {3, 2, 0, 1}, {1, 3, 0, 1}, {-1, 2, 0, 1}},
                        {{{0, 1, 2, 3, 4}, 0}}, {t.Material("Blue", 0, 0, 1)});
         }},
    };
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mGolden);
        KVynNode* lRoot = Root();
        while (lRoot->GetChildCount() > 0) mManager.DestroyKVynNode(lRoot->GetChild(0), true);
        lCase.mBuild(*this);
        ExpectGolden(lCase.mGolden, WriteScene(lCase.mTriangulate));
    }
}

// Writing changes the scene: surfaces always become triangle meshes, meshes
// only under option 2.
TEST_F(DxfWriterTest, TriangulationHappensInTheScene) {
    for (bool lTriangulate : {false, true}) {
        SCOPED_TRACE(lTriangulate);
        KVynNode* lQuad = MeshNode("Quad", kSquare, {{{0, 1, 2, 3}, -1}});
        std::string const lText = WriteScene(lTriangulate);
        ASSERT_NE(nullptr, lQuad->GetMesh());
        EXPECT_EQ(lTriangulate ? 2 : 1, lQuad->GetMesh()->GetPolygonCount());
        EXPECT_EQ(lTriangulate ? 2u : 1u, FaceRecords(lText));
        EXPECT_EQ(lTriangulate ? 0u : 1u, Values(lText, " 74").size());
        mManager.DestroyKVynNode(lQuad, true);
    }
}

// Colour numbers by control point and by polygon; material indexes that
// name no material give no colour.
TEST_F(DxfWriterTest, ColoursFollowTheMaterialMapping) {
    KVynMaterial* lRed = Material("Red", 1, 0, 0);
    KVynMaterial* lBlue = Material("Blue", 0, 0, 1);

    KVynNode* lByPolygon =
        MeshNode("ByPolygon", kSquare, {{{0, 1, 2}, 1}, {{0, 2, 3}, 7}, {{1, 2, 3}, -1}, {{0, 1, 3}, 0}}, {lRed, lBlue});
    std::string lText = WriteScene(false);
    // The polyline takes the last material; faces their own or none.
    EXPECT_EQ((std::vector<std::string>{"   5", "   5", "   1"}), Values(lText, " 62"));
    mManager.DestroyKVynNode(lByPolygon, true);

    KVynNode* lByPoint = MeshNode("ByPoint", kSquare, {{{0, 1, 2, 3}, -1}}, {lRed, lBlue});
    KVynMesh* lMesh = lByPoint->GetMesh();
    lMesh->InitMaterialIndices(KVynMesh::kMeshByControlPoint);
    KArrayTemplate<int>& lIndices = lMesh->GetLayer(0)->GetMaterials()->indexArray;
    ASSERT_EQ(4, lIndices.GetCount());
    lIndices[0] = 0;
    lIndices[1] = 1;
    lIndices[2] = 2;  // past the two materials
    lIndices[3] = -5;
    lText = WriteScene(false);
    // The polyline, vertices 0 and 1, then the face in the mesh colour.
    EXPECT_EQ((std::vector<std::string>{"   5", "   1", "   5", "   5"}), Values(lText, " 62"));
}

// Polygons the format cannot hold are left out and the face count says so;
// large meshes are written whole with a warning.
TEST_F(DxfWriterTest, FaceRecordsAndCountsAgree) {
    MeshNode("Mixed", kSquare, {{{0, 1}, -1}, {{0, 1, 2}, -1}, {{0, 1, 9}, -1}, {{}, -1}, {{0, 1, 2, 3}, -1}});
    std::string lText = WriteScene(false);
    EXPECT_EQ("   2", Header(lText, " 72"));
    EXPECT_EQ(2u, FaceRecords(lText));
    EXPECT_EQ((std::vector<std::string>{"   4", "   3", "   4"}), Values(lText, " 71"));
    EXPECT_NE(std::string::npos, std::string(mMessage.ToChars()).find("\"Mixed\": 3 polygons"));

    for (int lSize : {kLargeFaces, kLargeFaces + 1}) {
        SCOPED_TRACE(lSize);
        KVynNode* lRoot = Root();
        while (lRoot->GetChildCount() > 0) mManager.DestroyKVynNode(lRoot->GetChild(0), true);
        KVynMesh* lMesh = MeshNode("Large", kSquare, {})->GetMesh();
        for (int p = 0; p < lSize; ++p) {
            lMesh->BeginPolygon();
            for (int v = 0; v < 3; ++v) lMesh->AddPolygon(v);
        }
        lText = WriteScene(false);
        EXPECT_EQ("   " + std::to_string(lSize), Header(lText, " 72"));
        bool const lWarned = std::string(mMessage.ToChars()).find("16 bits") != std::string::npos;
        EXPECT_EQ(lSize > KVynWriterDxf::kSixteenBitLimit, lWarned);
    }
}

TEST_F(DxfWriterTest, RefusalsAndFailures) {
    Triangle("Triangle");
    KVynWriterDxf lWriter(mManager);
    EXPECT_FALSE(lWriter.IsFileOpen());
    EXPECT_TRUE(lWriter.FileClose());

    // Nowhere to write.
    EXPECT_FALSE(lWriter.FileCreate(mDir.File("missing/out.dxf").c_str()));
    EXPECT_EQ(KVynWriter::eFileNotOpened, lWriter.GetLastErrorID());
    EXPECT_STREQ("File not opened", lWriter.GetLastErrorString());
    EXPECT_FALSE(lWriter.IsFileOpen());
    EXPECT_FALSE(lWriter.Write(*mScene, mOptions.get()));
    EXPECT_EQ(KVynWriter::eFileNotOpened, lWriter.GetLastErrorID());

    // Options of another class: nothing written.
    std::string const lPath = mDir.File("out.dxf");
    ASSERT_TRUE(vyntest::WriteText(lPath, "old"));
    ASSERT_TRUE(lWriter.FileCreate(lPath.c_str()));
    EXPECT_TRUE(lWriter.IsFileOpen());
    KStreamOptionsVyn lVyn;
    KStreamOptionsObj* lObj = KStreamOptionsObjCreate();
    for (KStreamOptions* lOptions : {static_cast<KStreamOptions*>(nullptr), static_cast<KStreamOptions*>(&lVyn),
                                     static_cast<KStreamOptions*>(lObj)}) {
        EXPECT_FALSE(lWriter.Write(*mScene, lOptions));
        EXPECT_EQ(KVynWriter::eStreamOptionsNotSet, lWriter.GetLastErrorID());
        EXPECT_STREQ("Stream options not set", lWriter.GetLastErrorString());
    }
    lObj->Destroy(0);
    EXPECT_TRUE(lWriter.FileClose());
    EXPECT_FALSE(lWriter.IsFileOpen());
    EXPECT_EQ("", vyntest::ReadText(lPath));

    // A stream that takes nothing: error 3, not success.
    if (FILE* lFull = fopen("/dev/full", "w")) {
        fclose(lFull);
        ASSERT_TRUE(lWriter.FileCreate("/dev/full"));
        EXPECT_FALSE(lWriter.Write(*mScene, mOptions.get()));
        EXPECT_EQ(KVynWriter::eOutOfDiskSpace, lWriter.GetLastErrorID());
        EXPECT_TRUE(lWriter.FileClose());
    }
}

// Options as built for the caller; each Write appends a whole drawing.
TEST_F(DxfWriterTest, OptionsAndRepeatedWrites) {
    KVynWriterDxf lWriter(mManager);
    KStreamOptions* lOptions = lWriter.GetWriteOptions();
    ASSERT_NE(nullptr, lOptions);
    ASSERT_TRUE(lOptions->Is(KStreamOptionsDxf::StaticClassId()));
    KStreamOptionsDxf* lDxf = static_cast<KStreamOptionsDxf*>(lOptions);
    EXPECT_EQ(1, lDxf->GetOption(KStreamOptionsBase::kOptionForceTriangulation));
    EXPECT_EQ(1, lDxf->GetOption(KStreamOptionsBase::kOptionEvaluateDeformations));

    std::string const lPath = mDir.File("twice.dxf");
    ASSERT_TRUE(lWriter.FileCreate(lPath.c_str()));
    EXPECT_TRUE(lWriter.Write(*mScene, lOptions));
    EXPECT_TRUE(lWriter.Write(*mScene, lOptions));
    // A second create replaces the file.
    std::string const lOther = mDir.File("other.dxf");
    ASSERT_TRUE(lWriter.FileCreate(lOther.c_str()));
    EXPECT_TRUE(lWriter.FileClose());
    lOptions->Destroy(0);
    std::string const lOnce = vyntest::ReadText(vyntest::DataPath("dxf/writer_empty.dxf"));
    EXPECT_EQ(lOnce + lOnce, vyntest::ReadText(lPath));
    EXPECT_EQ("", vyntest::ReadText(lOther));
}

// Names go without their namespace prefix; a line break would split the
// pair, so it is replaced and reported.
TEST_F(DxfWriterTest, NamesAreOneValueLine) {
    KVynNode* lNode = Triangle("Plain");
    std::string lText = WriteScene(false);
    EXPECT_NE(std::string::npos, lText.find("LAYER\n  2\nPlain\n"));
    EXPECT_EQ(std::string::npos, lText.find("Model::"));
    EXPECT_EQ(std::vector<std::string>(5, "Plain"), Values(lText, "  8"));

    lNode->SetInitialName("Model::Two\nLines");
    lText = WriteScene(false);
    EXPECT_NE(std::string::npos, lText.find("LAYER\n  2\nTwo_Lines\n"));
    EXPECT_EQ(std::vector<std::string>(5, "Two_Lines"), Values(lText, "  8"));
    EXPECT_NE(std::string::npos, std::string(mMessage.ToChars()).find("Two_Lines"));
}

// Nodes between meshes are passed through, however deep, on a small stack.
// A walk that recursed would need far more than the stack holds at this
// depth already; creating the nodes costs the most here, so the depth stays
// moderate.
TEST_F(DxfWriterTest, DeepChainsAreWalkedWithoutRecursion) {
    int const lDepth = std::min(vyntest::kDeepChainDepth, 10000);
    KVynNode* lParent = Root();
    for (int i = 0; i < lDepth; ++i) {
        KVynNode* lNode = mManager.CreateKVynNode(("N" + std::to_string(i)).c_str());
        ASSERT_TRUE(lParent->AddChild(lNode));
        lParent = lNode;
    }
    Triangle("Bottom", {}, lParent);
    vyntest::OnSmallStack([&]() { WriteFile(true); }, 64 * 1024);
    std::string const lText = vyntest::ReadText(mDir.File("out.dxf"));
    EXPECT_EQ(std::vector<std::string>(5, "Bottom"), Values(lText, "  8"));
    EXPECT_EQ("   1", Header(lText, " 72"));
}

// Under option 3 the mesh's own points take the shape deformation and the
// file shows them; without it the rest positions are written.
TEST_F(DxfWriterTest, DeformationsChangeTheScenesPoints) {
    for (bool lEvaluate : {false, true}) {
        SCOPED_TRACE(lEvaluate);
        KVynNode* lNode = Triangle("Shaped");
        KVynMesh* lMesh = lNode->GetMesh();
        KVynShape* lShape = mManager.CreateKVynShape();
        lShape->InitControlPoints(3);
        for (int i = 0; i < 3; ++i) lShape->GetControlPoints()[i] = lMesh->GetControlPoints()[i] + KVynVector4(0, 0, 1, 0);
        ASSERT_EQ(0, lMesh->AddShape(lShape, "Lift"));
        lMesh->SetDefaultShape(0, 50.0);
        mOptions->SetOption(KStreamOptionsBase::kOptionEvaluateDeformations, lEvaluate ? 1 : 0);
        std::string const lText = WriteScene(false);
        std::vector<std::string> const lDepths = Values(lText, " 20");
        ASSERT_EQ(5u, lDepths.size());  // the polyline, three vertices, one face
        for (int i = 0; i < 3; ++i) {
            double const z = lMesh->GetControlPoints()[i][2];
            EXPECT_EQ(lEvaluate, z != 0.0) << i;
            EXPECT_DOUBLE_EQ(-z, std::stod(lDepths[static_cast<size_t>(i + 1)])) << i;
        }
        mManager.DestroyKVynNode(lNode, true);
    }
}

// The skin deformation gets the mesh node's global matrix: a link whose
// node moved by (0, 0, 10) since binding carries the points along, and the
// node's own translation (3, 0, 0) applies once, after it.
TEST_F(DxfWriterTest, LinkDeformationUsesTheMeshsGlobalMatrix) {
    KVynNode* lNode = Triangle("Skinned");
    lNode->SetDefaultT(KVynVector4(3, 0, 0, 0));
    KVynNode* lBone = mManager.CreateKVynNode("Bone");
    lBone->SetDefaultT(KVynVector4(0, 0, 10, 0));
    Root()->AddChild(lBone);
    KVynLink* lLink = mManager.CreateKVynLink();
    lLink->SetLink(lBone);
    lLink->SetLinkMode(KVynLink::kLinkNormalize);
    KVynXMatrix lBound(KVynVector4(3, 0, 0, 0), KVynVector4(0, 0, 0, 0), KVynVector4(1, 1, 1, 0));
    KVynXMatrix lAtOrigin;
    lLink->SetTransformMatrix(lBound);
    lLink->SetTransformLinkMatrix(lAtOrigin);
    for (int i = 0; i < 3; ++i) lLink->AddControlPointIndex(i, 1.0);
    lNode->GetMesh()->AddLink(lLink);

    std::string const lText = WriteScene(false);
    std::vector<std::string> const lX = Values(lText, " 10");
    std::vector<std::string> const lDepth = Values(lText, " 20");
    std::vector<std::string> const lUp = Values(lText, " 30");
    ASSERT_EQ(5u, lX.size());  // the polyline, three vertices, one face
    EXPECT_EQ((std::vector<std::string>{"3.000000", "4.000000", "3.000000"}),
              std::vector<std::string>(lX.begin() + 1, lX.end() - 1));
    EXPECT_EQ(std::vector<std::string>(3, "-10.000000"), std::vector<std::string>(lDepth.begin() + 1, lDepth.end() - 1));
    EXPECT_EQ((std::vector<std::string>{"0.000000", "0.000000", "1.000000"}),
              std::vector<std::string>(lUp.begin() + 1, lUp.end() - 1));
}
