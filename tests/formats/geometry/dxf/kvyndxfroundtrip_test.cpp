// Drawings written by the DXF writer read back: by our reader into the scene
// that was written (after the axis maps and with world positions baked in),
// and by two other DXF readers, which must find the same faces, positions,
// colours and layers.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "formats/geometry/dxf/kstreamoptionsdxf.h"
#include "formats/geometry/dxf/kvynreaderdxf.h"
#include "formats/geometry/dxf/kvynwriterdxf.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/support/scenedump.h"
#include "tests/support/testsupport.h"

#ifdef VYN_HAVE_DIME
#include <dime/Input.h>
#include <dime/Model.h>
#include <dime/entities/Polyline.h>
#include <dime/entities/Vertex.h>
#endif
#ifdef VYN_HAVE_DXFLIB
#include <dl_creationadapter.h>
#include <dl_dxf.h>
#endif

using namespace vynsdk_400;

namespace {

struct OptionsRelease {
    void operator()(KStreamOptionsDxf* p) const {
        if (p) p->Destroy(0);
    }
};
using DxfOptions = std::unique_ptr<KStreamOptionsDxf, OptionsRelease>;

struct Face {
    std::vector<int> mCorners;
    int mMaterial;
};

// One mesh as the test describes it: name, scene points, faces with a
// material index (-1 none), visibility, translation and rotation of its
// node, and the mesh whose node is its parent (none: the root).
struct MeshSpec {
    char const* mName;
    std::vector<KVynVector4> mPoints;
    std::vector<Face> mFaces;
    std::vector<KVynColor> mMaterials;
    bool mVisible;
    KVynVector4 mTranslation;
    KVynVector4 mRotation = {0, 0, 0, 0};
    char const* mParent = nullptr;
};

// Builds the meshes under the root, materials named as our reader names
// them ("Material" and a counter in order of first use, one per colour).
// Meshes named with a parent's name go under that mesh's node.
void Build(KVynSdkManager& pManager, KVynScene& pScene, std::vector<MeshSpec> const& pMeshes) {
    std::vector<std::pair<KVynColor, KVynMaterial*>> lMaterials;
    std::map<std::string, KVynNode*> lNodes;
    for (MeshSpec const& lSpec : pMeshes) {
        KVynMesh* lMesh = pManager.CreateKVynMesh();
        lMesh->InitControlPoints(static_cast<int>(lSpec.mPoints.size()));
        for (size_t i = 0; i < lSpec.mPoints.size(); ++i) lMesh->GetControlPoints()[i] = lSpec.mPoints[i];
        for (KVynColor const& lColor : lSpec.mMaterials) {
            KVynMaterial* lMaterial = nullptr;
            for (auto const& lKnown : lMaterials)
                if (lKnown.first == lColor) lMaterial = lKnown.second;
            if (!lMaterial) {
                std::string const lName = "Material" + std::to_string(lMaterials.size());
                lMaterial = pManager.CreateKVynMaterial(lName.c_str());
                lMaterial->SetDiffuse(lColor);
                lMaterials.push_back({lColor, lMaterial});
            }
            lMesh->AddMaterial(lMaterial, 0);
        }
        if (!lSpec.mMaterials.empty()) lMesh->InitMaterialIndices(KVynMesh::kMeshByPolygon);
        for (Face const& lFace : lSpec.mFaces) {
            lMesh->BeginPolygon(lFace.mMaterial);
            for (int lCorner : lFace.mCorners) lMesh->AddPolygon(lCorner);
            lMesh->EndPolygon();
        }
        KVynNode* lNode = pManager.CreateKVynNode(lSpec.mName);
        lNode->SetNodeAttribute(lMesh);
        lNode->SetVisibility(lSpec.mVisible);
        lNode->SetDefaultT(lSpec.mTranslation);
        lNode->SetDefaultR(lSpec.mRotation);
        KVynNode* lParent = lSpec.mParent ? lNodes[lSpec.mParent] : nullptr;
        (lParent ? lParent : pScene.GetRootNode())->AddChild(lNode);
        lNodes[lSpec.mName] = lNode;
    }
}

bool Write(KVynSdkManager& pManager, KVynScene& pScene, std::string const& pPath) {
    KVynWriterDxf lWriter(pManager);
    DxfOptions lOptions(KStreamOptionsDxfCreate());
    lOptions->SetOption(KStreamOptionsBase::kOptionForceTriangulation, 0);
    bool const lDone = lWriter.FileCreate(pPath.c_str()) && lWriter.Write(pScene, lOptions.get());
    return lWriter.FileClose() && lDone;
}

// A coloured square of two triangles moved up by 5, and a hidden pentagon
// whose fan gives three faces.
std::vector<MeshSpec> const kPeerMeshes = {
    {"Colored",
     {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, -1, 1}, {0, 0, -1, 1}},
     {{{0, 1, 2}, 0}, {{0, 2, 3}, 1}},
     {KVynColor(1, 0, 0, 1), KVynColor(0, 0, 1, 1)},
     true,
     {0, 5, 0, 0}},
    {"Hidden",
     {{0, 0, 0, 1}, {2, 0, 0, 1}, {3, 2, 0, 1}, {1, 3, 0, 1}, {-1, 2, 0, 1}},
     {{{0, 1, 2, 3, 4}, 0}},
     {KVynColor(0, 1, 0, 1)},
     false,
     {0, 0, 0, 0}},
};

// What any reader must find: per layer the DXF positions (x, -z, y of the
// world point) and the faces as 1-based vertex numbers in file order with
// their colour numbers.
struct Expected {
    std::string mLayer;
    int mLayerColor;
    std::vector<std::vector<double>> mPositions;
    std::vector<std::vector<int>> mFaces;
    std::vector<int> mFaceColors;
};

std::vector<Expected> const kPeerExpected = {
    {"Colored", 5, {{0, 0, 5}, {1, 0, 5}, {1, 1, 5}, {0, 1, 5}}, {{3, 2, 1}, {4, 3, 1}}, {1, 5}},
    {"Hidden",
     -3,
     {{0, 0, 0}, {2, 0, 0}, {3, 0, 2}, {1, 0, 3}, {-1, 0, 2}},
     {{3, 2, 1}, {1, 4, 3}, {5, 4, 1}},
     {3, 3, 3}},
};

class DxfRoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        mScene = mManager.CreateKVynScene();
        Build(mManager, *mScene, kPeerMeshes);
        ASSERT_TRUE(Write(mManager, *mScene, mPath));
    }

    vyntest::TempDir mDir;
    std::string mPath = mDir.File("peers.dxf");
    KVynSdkManager mManager;
    KVynScene* mScene = nullptr;
};

}  // namespace

#ifdef VYN_HAVE_DIME
namespace {

struct DimeMesh {
    std::string mLayer;
    int mColor;
    std::vector<std::vector<double>> mPositions;
    std::vector<std::vector<int>> mFaces;
    std::vector<int> mFaceColors;
};

bool CollectPolyline(const dimeState* const, dimeEntity* pEntity, void* pData) {
    if (std::string(pEntity->getEntityName()) != "POLYLINE") return true;
    dimePolyline* lPolyline = static_cast<dimePolyline*>(pEntity);
    DimeMesh lMesh;
    lMesh.mLayer = lPolyline->getLayerName();
    lMesh.mColor = lPolyline->getColorNumber();
    for (int i = 0; i < lPolyline->getNumCoordVertices(); ++i) {
        dimeVec3f const& c = lPolyline->getCoordVertex(i)->getCoords();
        lMesh.mPositions.push_back({c.x, c.y, c.z});
    }
    for (int i = 0; i < lPolyline->getNumIndexVertices(); ++i) {
        dimeVertex* lFace = lPolyline->getIndexVertex(i);
        std::vector<int> lCorners;
        for (int k = 0; k < lFace->numIndices(); ++k) lCorners.push_back(lFace->getIndex(k));
        lMesh.mFaces.push_back(lCorners);
        lMesh.mFaceColors.push_back(lFace->getColorNumber());
    }
    static_cast<std::vector<DimeMesh>*>(pData)->push_back(lMesh);
    return true;
}

}  // namespace

TEST_F(DxfRoundTrip, DimeReadsFacesPositionsAndColours) {
    dimeInput lInput;
    ASSERT_TRUE(lInput.setFile(mPath.c_str()));
    // With its memory handler the library keeps its strings in its own
    // pools; without it, it frees some with the wrong form of delete.
    dimeModel lModel(true);
    ASSERT_TRUE(lModel.read(&lInput));
    std::vector<DimeMesh> lMeshes;
    lModel.traverseEntities(CollectPolyline, &lMeshes, false, true, false);
    ASSERT_EQ(kPeerExpected.size(), lMeshes.size());
    for (size_t m = 0; m < lMeshes.size(); ++m) {
        SCOPED_TRACE(kPeerExpected[m].mLayer);
        DimeMesh const& lGot = lMeshes[m];
        Expected const& lWant = kPeerExpected[m];
        EXPECT_EQ(lWant.mLayer, lGot.mLayer);
        EXPECT_EQ(std::abs(lWant.mLayerColor), lGot.mColor);
        ASSERT_EQ(lWant.mPositions.size(), lGot.mPositions.size());
        for (size_t i = 0; i < lWant.mPositions.size(); ++i)
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(lWant.mPositions[i][k], lGot.mPositions[i][k], 1e-6) << i;
        EXPECT_EQ(lWant.mFaces, lGot.mFaces);
        EXPECT_EQ(lWant.mFaceColors, lGot.mFaceColors);
    }
}
#endif

#ifdef VYN_HAVE_DXFLIB
namespace {

class DxflibCollector : public DL_CreationAdapter {
public:
    void addLayer(const DL_LayerData& pData) override { mLayers[pData.name] = attributes.getColor(); }
    void addPolyline(const DL_PolylineData& pData) override {
        mPolylines.push_back({attributes.getLayer(), static_cast<int>(pData.flags), {}});
    }
    void addVertex(const DL_VertexData& pData) override {
        if (!mPolylines.empty()) mPolylines.back().mVertices.push_back({pData.x, pData.y, pData.z});
    }

    struct Polyline {
        std::string mLayer;
        int mFlags;
        std::vector<std::vector<double>> mVertices;
    };
    std::map<std::string, int> mLayers;
    std::vector<Polyline> mPolylines;
};

}  // namespace

TEST_F(DxfRoundTrip, DxflibReadsVerticesAndLayers) {
    DL_Dxf lDxf;
    DxflibCollector lCollector;
    ASSERT_TRUE(lDxf.in(mPath, &lCollector));
    // The layers with their colours, the hidden node's negative (off).
    EXPECT_EQ((std::map<std::string, int>{{"Colored", 5}, {"Hidden", -3}}), lCollector.mLayers);
    ASSERT_EQ(kPeerExpected.size(), lCollector.mPolylines.size());
    for (size_t m = 0; m < kPeerExpected.size(); ++m) {
        Expected const& lWant = kPeerExpected[m];
        DxflibCollector::Polyline const& lGot = lCollector.mPolylines[m];
        SCOPED_TRACE(lWant.mLayer);
        EXPECT_EQ(lWant.mLayer, lGot.mLayer);
        EXPECT_EQ(64, lGot.mFlags & 64);
        // Positions first; the face records follow as vertices at the origin.
        ASSERT_GE(lGot.mVertices.size(), lWant.mPositions.size());
        for (size_t i = 0; i < lWant.mPositions.size(); ++i)
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(lWant.mPositions[i][k], lGot.mVertices[i][k], 1e-6) << i;
    }
}
#endif

// Writes the meshes, reads the drawing back by layer and compares the scene
// with the one pRead describes (dumps within six significant digits).
void ExpectReadBack(std::vector<MeshSpec> const& pWritten, std::vector<MeshSpec> const& pRead) {
    vyntest::TempDir lDir;
    std::string const lPath = lDir.File("scene.dxf");
    KVynSdkManager lWriteManager;
    KVynScene* lSource = lWriteManager.CreateKVynScene();
    Build(lWriteManager, *lSource, pWritten);
    ASSERT_TRUE(Write(lWriteManager, *lSource, lPath));

    KVynSdkManager lReadManager;
    KVynScene* lScene = lReadManager.CreateKVynScene();
    KVynReaderDxf lReader(lReadManager);
    ASSERT_TRUE(lReader.FileOpen(lPath.c_str()));
    DxfOptions lOptions(KStreamOptionsDxfCreate());
    lOptions->SetOption(KStreamOptionsBase::kOptionCreateReferenceNode, 0);
    lOptions->SetObjectDerivation(KStreamOptionsDxf::kByLayer);
    ASSERT_TRUE(lReader.Read(*lScene, lOptions.get())) << lReader.GetLastErrorString();
    KString lMessage;
    lReader.GetMessage(lMessage);
    EXPECT_STREQ("", lMessage.Buffer());
    EXPECT_EQ("", vyntest::CheckScene(*lScene));

    KVynSdkManager lExpectedManager;
    KVynScene* lExpected = lExpectedManager.CreateKVynScene();
    Build(lExpectedManager, *lExpected, pRead);
    EXPECT_EQ(vyntest::DumpScene(*lExpected), vyntest::DumpScene(*lScene));
}

// Written and read back by layer, a scene is the one written with every
// node's world transform baked into its points: nodes flat under the root,
// sorted by name without regard to case, the hidden layer invisible.
TEST(DxfRoundTripOurs, ScenesReadBackAsWritten) {
    KVynColor const lRed(1, 0, 0, 1), lBlue(0, 0, 1, 1), lGreen(0, 1, 0, 1);
    std::vector<MeshSpec> lWritten = {
        {"Gamma", {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}}, {{{0, 1, 2}, 0}}, {lGreen}, false, {0, 0, 0, 0}},
        {"Alpha",
         {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}, {2, 0, 0, 1}},
         {{{0, 1, 2, 3}, 0}, {{1, 4, 2}, 1}},
         {lRed, lBlue},
         true,
         {1, 2, 3, 0}},
        // Turned a quarter about X: (x, y, z) goes to (x, -z, y).
        {"beta", {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}}, {{{0, 1, 2}, 0}}, {lRed}, true, {0, 0, 0, 0},
         {90, 0, 0, 0}},
        {"Delta", {{0, 0, 0, 1}, {0.5, 0, 0, 1}, {0, 0, 0.25, 1}}, {{{2, 1, 0}, 0}}, {lBlue}, true, {0, 1, 0, 0},
         {0, 0, 0, 0}, "Gamma"},
    };
    std::vector<MeshSpec> const lRead = {
        {"Alpha",
         {{1, 2, 3, 1}, {2, 2, 3, 1}, {2, 3, 3, 1}, {1, 3, 3, 1}, {3, 2, 3, 1}},
         {{{0, 1, 2, 3}, 0}, {{1, 4, 2}, 1}},
         {lRed, lBlue},
         true,
         {0, 0, 0, 0}},
        {"beta", {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}}, {{{0, 1, 2}, 0}}, {lRed}, true, {0, 0, 0, 0}},
        {"Delta", {{0, 1, 0, 1}, {0.5, 1, 0, 1}, {0, 1, 0.25, 1}}, {{{2, 1, 0}, 0}}, {lBlue}, true, {0, 0, 0, 0}},
        {"Gamma", {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}}, {{{0, 1, 2}, 0}}, {lGreen}, false, {0, 0, 0, 0}},
    };
    ExpectReadBack(lWritten, lRead);
}

// More scenes of what a drawing holds, each written and read back by layer
// into the scene with the world transforms baked in: names with blanks
// (written without the node prefix, read back with it), many meshes with
// their point and face counts, and nodes moved and turned in a chain.
TEST(DxfRoundTripOurs, TableOfScenes) {
    KVynColor const lRed(1, 0, 0, 1), lBlue(0, 0, 1, 1);
    std::vector<KVynVector4> const lTriangle = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}};
    struct Case {
        char const* mName;
        std::vector<MeshSpec> mWritten;
        std::vector<MeshSpec> mRead;
    };
    std::vector<MeshSpec> lMany;
    std::vector<std::string> lNames;
    lNames.reserve(24);
    for (int i = 0; i < 24; ++i) {
        lNames.push_back("part" + std::to_string(100 + i));
        std::string const* lName = &lNames.back();
        std::vector<KVynVector4> lPoints = {{0, 0, 0, 1}, {1.0 + i, 0, 0, 1}, {0, 0.5 * i + 1, 0, 1}, {1, 1, 0.25 * i, 1}};
        std::vector<Face> lFaces = {{{0, 1, 2}, 0}};
        if (i % 3) lFaces.push_back({{1, 3, 2}, 0});
        lMany.push_back({lName->c_str(), lPoints, lFaces, {i % 2 ? lRed : lBlue}, true, {0, 0, 0, 0}});
    }
    Case const kCases[] = {
        {"names with blanks",
         {{"Left Wall", lTriangle, {{{0, 1, 2}, 0}}, {lRed}, true, {0, 0, 0, 0}},
          {"Left  Wall 2", lTriangle, {{{2, 1, 0}, 0}}, {lBlue}, true, {0, 0, 0, 0}}},
         // In name order: the double blank sorts first.
         {{"Left  Wall 2", lTriangle, {{{2, 1, 0}, 0}}, {lBlue}, true, {0, 0, 0, 0}},
          {"Left Wall", lTriangle, {{{0, 1, 2}, 0}}, {lRed}, true, {0, 0, 0, 0}}}},
        {"many meshes", lMany, lMany},
        // Turned a quarter about Z ((x, y, z) to (-y, x, z)) and moved, and
        // a child moved once more under it.
        {"moved and turned in a chain",
         {{"Base", lTriangle, {{{0, 1, 2}, 0}}, {lRed}, true, {0.125, 2.5, -1.75, 0}, {0, 0, 90, 0}},
          {"Child", lTriangle, {{{0, 1, 2}, 0}}, {lBlue}, true, {1, 0, 0, 0}, {0, 0, 0, 0}, "Base"}},
         {{"Base", {{0.125, 2.5, -1.75, 1}, {0.125, 3.5, -1.75, 1}, {-0.875, 2.5, -1.75, 1}}, {{{0, 1, 2}, 0}}, {lRed},
           true, {0, 0, 0, 0}},
          {"Child", {{0.125, 3.5, -1.75, 1}, {0.125, 4.5, -1.75, 1}, {-0.875, 3.5, -1.75, 1}}, {{{0, 1, 2}, 0}},
           {lBlue}, true, {0, 0, 0, 0}}}},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.mName);
        ExpectReadBack(c.mWritten, c.mRead);
    }
}
