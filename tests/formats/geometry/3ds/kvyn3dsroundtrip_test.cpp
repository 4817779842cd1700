// Scenes written by the 3DS writer and read back by the 3DS reader into a
// fresh scene: names as shortened, the hierarchy through dummies, mesh
// corners in the node's own space, node transforms, sampled keys, lights
// and cameras, all equal within float precision.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "formats/geometry/3ds/kvynreader3ds.h"
#include "formats/motion/common/kvynmotiontake.h"
#include "kernel/io/kpath.h"
#include "scene/kvyntakeinfo.h"
#include "tests/formats/geometry/3ds/kvynreader3dstest.h"
#include "tests/formats/geometry/3ds/kvynwriter3dstest.h"

using namespace vynsdk_400;
using namespace writer3dstest;

namespace {

// Every node below the root, by name.
KVynNode* Find(KVynScene& pScene, std::string const& pName) {
    // Walks the tree depth first with an explicit stack, the root included. Names are compared
    // without their prefix, so a node created as "Model::Body" is found as "Body". If several
    // nodes share a name, the first one reached is returned, and later children are reached before
    // earlier ones; without a match the result is null.
    std::vector<KVynNode*> lStack(1, pScene.GetRootNode());
    while (!lStack.empty()) {
        KVynNode* lNode = lStack.back();
        lStack.pop_back();
        if (lNode->GetNameWithoutNameSpacePrefix() == pName.c_str()) return lNode;
        for (int i = 0; i < lNode->GetChildCount(); ++i) lStack.push_back(lNode->GetChild(i));
    }
    return nullptr;
}

// The triangle corners of a mesh, as points rounded to 1e-3 (so float
// noise does not change their order), sorted.
std::vector<std::vector<double>> Corners(KVynMesh* pMesh) {
    // Each polygon corner adds an entry, so a point shared by three triangles appears three times.
    // Sorting makes the list independent of vertex and polygon order, and no node transform is
    // applied to the points.
    std::vector<std::vector<double>> lCorners;
    for (int p = 0; p < pMesh->GetPolygonCount(); ++p)
        for (int v = 0; v < pMesh->GetPolygonSize(p); ++v) {
            KVynVector4 const& c = pMesh->GetControlPoints()[pMesh->GetPolygonVertex(p, v)];
            lCorners.push_back({std::round(c[0] * 1000) / 1000, std::round(c[1] * 1000) / 1000,
                                std::round(c[2] * 1000) / 1000});
        }
    std::sort(lCorners.begin(), lCorners.end());
    return lCorners;
}

// Adds the reading half to the writer's fixture. RoundTrip is called once the scene is built;
// afterwards mScene holds the source and mRead the scene made from the file, and the tests compare
// the two.
class RoundTrip3dsTest : public Writer3dsTest {
public:
    // Writes the scene and reads the file into mRead.
    void RoundTrip() {
        ASSERT_TRUE(Write());
        mRead = mReadManager.CreateKVynScene();
        KVynReader3DS lReader(mReadManager);
        ASSERT_TRUE(lReader.FileOpen(mPath.c_str()));
        KStreamOptions* lOptions = lReader.GetReadOptions(false);
        ASSERT_NE(nullptr, lOptions);
        bool const lRead = lReader.Read(*mRead, lOptions);
        // The options are released before the result is asserted, because a failing ASSERT returns
        // from here at once and would skip the call.
        lOptions->Destroy(0);
        ASSERT_TRUE(lRead) << lReader.GetLastErrorString();
        lReader.FileClose();
    }

    // Separate from the manager that built the source scene, so a material looked up here can only
    // have come from the read.
    KVynSdkManager mReadManager;
    // Null until RoundTrip has created it through mReadManager.
    KVynScene* mRead = nullptr;
};

// Compares x, y and z only. The fourth component is ignored, so callers may pass 0 or 1 there.
void ExpectNear3ds(KVynVector4 const& pExpected, KVynVector4 const& pActual, double pTolerance = 1e-4) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(pExpected[i], pActual[i], pTolerance) << "component " << i;
}

// The body has a translation, a rotation and a non-uniform scale below a translated group. A
// transform that leaks into the points, or a parent offset added to the child, would therefore
// show up in one of the checks.
TEST_F(RoundTrip3dsTest, MeshesHierarchyAndTransforms) {
    KVynNode* lGroup = Node("Model::GroupWithALongName");
    KVynNode* lBody = Node("Model::Body", lGroup);
    // Four points form a flat quad and the fifth lies off its plane, so the mesh has extent along
    // all three axes.
    std::vector<KVynVector4> const lPoints = {{0, 0, 0, 1}, {2, 0, 0, 1}, {2, 1, 0, 1}, {0, 1, 0, 1}, {1, 0.5, 3, 1}};
    KVynMesh* lMesh = Mesh(lBody, lPoints, {{0, 1, 2}, {0, 2, 3}, {0, 1, 4}});
    lBody->SetDefaultT(KVynVector4(1, 2, 3, 1));
    lBody->SetDefaultR(KVynVector4(10, 20, 30, 0));
    lBody->SetDefaultS(KVynVector4(1, 2, 1, 1));
    lGroup->SetDefaultT(KVynVector4(-4, 0.5, 7, 1));
    // Collected before the write, so these are the corners as built: three triangles give nine
    // entries.
    std::vector<std::vector<double>> const lExpected = Corners(lMesh);

    RoundTrip();
    KVynNode* lReadBody = Find(*mRead, "Body");
    ASSERT_NE(nullptr, lReadBody);
    // The dummy comes back named after its instance, the name shortened.
    KVynNode* lReadGroup = lReadBody->GetParent();
    ASSERT_NE(nullptr, lReadGroup);
    // "GroupWithALongName" is cut to its first ten characters, "GroupWithA", and follows the
    // dummy's own name and a dot.
    EXPECT_STREQ("$$$DUMMY.GroupWithA", lReadGroup->GetNameWithoutNameSpacePrefix().ToChars());
    // The write also shortens the name in the source scene and keeps its prefix. A test that
    // compares names afterwards has to expect the short form.
    EXPECT_STREQ("Model::GroupWithA", lGroup->GetName());

    KVynVector4 t, r, s;
    ExpectNear3ds(KVynVector4(1, 2, 3, 1), lReadBody->GetDefaultT(t));
    // Rotations get ten times the tolerance of positions and scales.
    ExpectNear3ds(KVynVector4(10, 20, 30, 0), lReadBody->GetDefaultR(r), 1e-3);
    ExpectNear3ds(KVynVector4(1, 2, 1, 1), lReadBody->GetDefaultS(s));
    ExpectNear3ds(KVynVector4(-4, 0.5, 7, 1), lReadGroup->GetDefaultT(t));

    KVynMesh* lReadMesh = lReadBody->GetMesh();
    ASSERT_NE(nullptr, lReadMesh);
    std::vector<std::vector<double>> const lRead = Corners(lReadMesh);
    ASSERT_EQ(lExpected.size(), lRead.size());
    // Both lists are already rounded to 1e-3, so the small tolerance asks for the same rounded
    // value. The source coordinates sit exactly on that grid, which keeps float noise from tipping
    // one of them over to the next step.
    for (size_t i = 0; i < lRead.size(); ++i)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(lExpected[i][c], lRead[i][c], 1e-9) << i;
}

// Names that fit come back as they were, however many; materials come
// back one per scene material and map, each naming its own texture file;
// a mesh without a texture keeps its UVs; sidedness comes back.
TEST_F(RoundTrip3dsTest, NamesMaterialsMapsAndUVs) {
    std::vector<KVynVector4> const lPoints = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}};
    // One row per mesh. The rows cover a material and map used by two meshes, a one-sided mesh
    // with a map, and one material used without a map in both culling settings.
    struct Part {
        char const* mNode;
        int mMaterial;  // index into the materials below
        char const* mTexture;
        int mCulling;
    } const kParts[] = {{"Quader01", 0, "CWALL01.JPG", 0}, {"Quader02", 1, "CWALL02.JPG", 0},
                        {"Quader03", 1, "CWALL02.JPG", 0}, {"Quader04", 2, "CWALL03.JPG", 1},
                        {"Quader05", 3, nullptr, 0},       {"Camera01", 3, nullptr, 1}};
    // The order must match mMaterial in the table: 0 is Wall, 1 Floor, 2 Roof and 3 Plain.
    KVynMaterial* lMaterials[4] = {mManager.CreateKVynMaterial("Material::Wall"),
                                   mManager.CreateKVynMaterial("Material::Floor"),
                                   mManager.CreateKVynMaterial("Material::Roof"),
                                   mManager.CreateKVynMaterial("Material::Plain")};
    std::map<std::string, KVynTexture*> lTextures;
    for (Part const& lPart : kParts) {
        KVynNode* lNode = Node((std::string("Model::") + lPart.mNode).c_str());
        lNode->mCullingType = lPart.mCulling;
        KVynMesh* lMesh = Mesh(lNode, lPoints, {{0, 1, 2}});
        lMesh->AddMaterial(lMaterials[lPart.mMaterial], 0);
        lMesh->InitMaterialIndices(KVynMesh::kMeshAllSame);
        lMesh->InitTextureUVIndices(KVynMesh::kMeshByControlPoint);
        // The three points get (0, 1), (0.25, 0.5) and (0.5, 0), so both U and V differ at each
        // point.
        for (int i = 0; i < 3; ++i) lMesh->AddTextureUV(KVynVector2(0.25 * i, 1.0 - 0.5 * i));
        // Leaves only after the UVs have been added, so that the rows without a map still test
        // that UVs are kept.
        if (!lPart.mTexture) continue;
        // The reference points into the map, where a new key starts as null. Quader02 creates the
        // texture for CWALL02.JPG, and Quader03 finds it there and shares the same object.
        KVynTexture*& lTexture = lTextures[lPart.mTexture];
        if (!lTexture) {
            lTexture = mManager.CreateKVynTexture((std::string("Texture::") + lPart.mTexture).c_str());
            lTexture->SetFileName(const_cast<char*>(lPart.mTexture));
        }
        lMesh->AddTexture(lTexture, 0);
        lMesh->InitTextureIndices(KVynMesh::kMeshAllSame);
    }

    RoundTrip();
    std::set<KVynMaterial*> lReadMaterials;
    for (Part const& lPart : kParts) {
        SCOPED_TRACE(lPart.mNode);
        KVynNode* lNode = Find(*mRead, lPart.mNode);
        ASSERT_NE(nullptr, lNode);
        KVynMesh* lMesh = lNode->GetMesh();
        ASSERT_NE(nullptr, lMesh);
        EXPECT_EQ(lPart.mCulling, lNode->mCullingType);
        ASSERT_EQ(1, lMesh->GetMaterialCount(0));
        // A set of pointers counts distinct material objects, not uses: Quader02 and Quader03
        // should add one between them, while Quader05 and Camera01 should add one each because
        // their culling differs.
        lReadMaterials.insert(lMesh->GetMaterial(0, 0));
        if (lPart.mTexture) {
            ASSERT_EQ(1, lMesh->GetTextureCount(0));
            // The bare name the file holds, found beside the file.
            EXPECT_STREQ(lPart.mTexture, lMesh->GetTexture(0, 0)->GetRelativeFileName());
            // The test creates no picture files, so the full path has to come from the folder of
            // the 3DS file and not from the source texture, which held the bare name.
            EXPECT_EQ(mDir.File(lPart.mTexture), lMesh->GetTexture(0, 0)->GetFileName());
        } else {
            EXPECT_EQ(0, lMesh->GetTextureCount(0));
        }
        ASSERT_EQ(3, lMesh->GetTextureUVCount());
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(0.25 * i, lMesh->GetTextureUV()[i][0], 1e-6);
            EXPECT_NEAR(1.0 - 0.5 * i, lMesh->GetTextureUV()[i][1], 1e-6);
        }
    }
    // Wall, Floor (two meshes, one record), Roof one-sided, Plain in both
    // sidednesses.
    EXPECT_EQ(5u, lReadMaterials.size());
    // Looked up in the reading manager, where the source's materials of the same names do not
    // exist.
    EXPECT_NE(nullptr, mReadManager.FindKVynMaterial("Material::Wall", 0));
    EXPECT_NE(nullptr, mReadManager.FindKVynMaterial("Material::Floor", 0));
}

// The source curves have keys at frames 0 and 6 only. The file is expected to hold a key for every
// frame, each with the value the source curve has there.
TEST_F(RoundTrip3dsTest, SampledKeys) {
    KVynNode* lNode = Node("Mover");
    Mesh(lNode, {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}}, {{0, 1, 2}});
    KVynTakeNode* lTake = lNode->GetCurrentTakeNode();
    Key(lTake->GetTranslationX(), 0, 0.0);
    Key(lTake->GetTranslationX(), 6, 3.0);
    Key(lTake->GetTranslationY(), 0, 1.0);
    Key(lTake->GetTranslationY(), 6, -2.0);
    Key(lTake->GetEulerRotationY(), 0, 0.0);
    Key(lTake->GetEulerRotationY(), 6, 60.0);
    // The curves are evaluated before the write, so the expected values for frames 1 to 5 follow
    // whatever interpolation the keys have. The vector serves as a plain triple: translation X,
    // translation Y, rotation Y.
    std::vector<KVynVector4> lExpected;
    for (int f = 0; f <= 6; ++f) {
        KTime lTime;
        lTime.SetTime(0, 0, 0, f, 0, KTime::kFrames30);
        lExpected.push_back(KVynVector4(lTake->GetTranslationX()->Evaluate(lTime),
                                        lTake->GetTranslationY()->Evaluate(lTime),
                                        lTake->GetEulerRotationY()->Evaluate(lTime), 0));
    }

    RoundTrip();
    KVynNode* lRead = Find(*mRead, "Mover");
    ASSERT_NE(nullptr, lRead);
    KVynTakeNode* lReadTake = lRead->GetCurrentTakeNode();
    ASSERT_NE(nullptr, lReadTake);
    KFCurve* x = lReadTake->GetTranslationX();
    KFCurve* y = lReadTake->GetTranslationY();
    KFCurve* ry = lReadTake->GetEulerRotationY();
    ASSERT_TRUE(x && y && ry);
    // Frames 0 to 6 inclusive make seven keys, so key index and frame number are the same in the
    // loop below.
    ASSERT_EQ(7, x->KeyGetCount());
    for (int f = 0; f <= 6; ++f) {
        SCOPED_TRACE(f);
        EXPECT_NEAR(lExpected[f][0], x->KeyGetPtr(f)->GetValue(), 1e-4);
        EXPECT_NEAR(lExpected[f][1], y->KeyGetPtr(f)->GetValue(), 1e-4);
        EXPECT_NEAR(lExpected[f][2], ry->KeyGetPtr(f)->GetValue(), 1e-3);
        KTime lTime;
        lTime.SetTime(0, 0, 0, f, 0, KTime::kFrames30);
        // Key times are compared exactly: each key must sit right on its frame at 30 per second,
        // not merely close to it.
        EXPECT_EQ(lTime, x->KeyGetPtr(f)->GetTime());
    }
}

// The bulb hangs below a node that carries nothing, and the eye sits at the top level. This covers
// a light whose parent has to become a dummy as well as a camera without a target.
TEST_F(RoundTrip3dsTest, LightsAndCameras) {
    KVynNode* lRig = Node("Rig");
    KVynNode* lBulbNode = Node("Bulb", lRig);
    KVynLight* lBulb = mManager.CreateKVynLight();
    lBulbNode->SetNodeAttribute(lBulb);
    lBulb->SetLightType(KVynLightTypes::ePoint);
    // Colour and intensity are checked separately after the read. If the intensity of 80 were
    // folded into the colour, green would come back as 0.4 instead of 0.5.
    KVynColor lOrange(1, 0.5, 0, 1);
    lBulb->SetDefaultColor(lOrange);
    lBulb->SetDefaultIntensity(80);
    lBulbNode->SetDefaultT(KVynVector4(1, 2, 3, 1));
    KVynNode* lEyeNode = Node("Eye");
    KVynCamera* lEye = mManager.CreateKVynCamera();
    lEyeNode->SetNodeAttribute(lEye);
    lEyeNode->SetDefaultT(KVynVector4(4, 5, 6, 1));

    RoundTrip();
    KVynNode* lReadBulb = Find(*mRead, "Bulb");
    ASSERT_NE(nullptr, lReadBulb);
    ASSERT_NE(nullptr, lReadBulb->GetLight());
    EXPECT_EQ(KVynLightTypes::ePoint, lReadBulb->GetLight()->GetLightType());
    EXPECT_NEAR(80.0, lReadBulb->GetLight()->GetDefaultIntensity(), 1e-4);
    KVynColor lColor;
    lReadBulb->GetLight()->GetDefaultColor(lColor);
    EXPECT_NEAR(0.5, lColor.mGreen, 1e-6);
    KVynVector4 t;
    ExpectNear3ds(KVynVector4(1, 2, 3, 1), lReadBulb->GetDefaultT(t));
    ASSERT_NE(nullptr, lReadBulb->GetParent());
    // Rig has no attribute, so it travels as a dummy and returns with the dummy's name in front.
    // Its three letters need no shortening.
    EXPECT_STREQ("$$$DUMMY.Rig", lReadBulb->GetParent()->GetNameWithoutNameSpacePrefix().ToChars());
    KVynNode* lReadEye = Find(*mRead, "Eye");
    ASSERT_NE(nullptr, lReadEye);
    EXPECT_NE(nullptr, lReadEye->GetCamera());
    ExpectNear3ds(KVynVector4(4, 5, 6, 1), lReadEye->GetDefaultT(t));
}

}  // namespace

namespace {

// The whole scene as text, values rounded so float noise does not show:
// the take's span (with pTake), and per node (by name) its parent, what it carries, its
// transform, and for a mesh its points, polygons, corners with their UVs
// and the bare names of its maps.
std::string SummaryRoundTrip3ds(KVynScene& pScene, bool pTake) {
    // Both scenes go through this function and the two texts are compared whole, so whatever is
    // printed here must survive the trip, and whatever is left out goes unchecked.
    std::ostringstream lOut;
    auto lRound = [](double pValue) {
        double const lRounded = std::round(pValue * 1000.0) / 1000.0;
        return lRounded == 0.0 ? 0.0 : lRounded;
    };
    KVynTakeInfo* lTake = pScene.GetTakeInfo(KString(pScene.GetCurrentTakeName()));
    if (lTake && pTake)
        lOut << "take " << lTake->mLocalTimeSpanStart.GetSecondDouble() << " "
             << lTake->mLocalTimeSpanStop.GetSecondDouble() << "\n";
    // The map puts nodes in name order, so the order of children does not matter. Names within a
    // scene must differ once the prefix is dropped, because a later node of the same name would
    // replace the earlier one.
    std::map<std::string, KVynNode*> lNodes;
    std::vector<KVynNode*> lStack(1, pScene.GetRootNode());
    while (!lStack.empty()) {
        KVynNode* lNode = lStack.back();
        lStack.pop_back();
        // The root gets no line of its own; nodes directly below it show "<root>" as their parent,
        // whatever the root is called.
        if (lNode != pScene.GetRootNode()) lNodes[lNode->GetNameWithoutNameSpacePrefix().ToChars()] = lNode;
        for (int i = 0; i < lNode->GetChildCount(); ++i) lStack.push_back(lNode->GetChild(i));
    }
    for (auto const& lEntry : lNodes) {
        KVynNode* lNode = lEntry.second;
        KVynNode* lParent = lNode->GetParent();
        lOut << "node " << lEntry.first << " under "
             << (lParent == pScene.GetRootNode() || !lParent ? "<root>"
                                                             : lParent->GetNameWithoutNameSpacePrefix().ToChars());
        if (lNode->GetMesh()) lOut << " mesh";
        if (lNode->GetCamera()) lOut << " camera";
        if (lNode->GetLight()) lOut << " light";
        if (lNode->GetTarget()) lOut << " target " << lNode->GetTarget()->GetNameWithoutNameSpacePrefix().ToChars();
        KVynVector4 t, r, s;
        lNode->GetDefaultT(t);
        lNode->GetDefaultR(r);
        lNode->GetDefaultS(s);
        lOut << " T " << lRound(t[0]) << " " << lRound(t[1]) << " " << lRound(t[2]) << " R " << lRound(r[0]) << " "
             << lRound(r[1]) << " " << lRound(r[2]) << " S " << lRound(s[0]) << " " << lRound(s[1]) << " "
             << lRound(s[2]) << "\n";
        KVynMesh* lMesh = lNode->GetMesh();
        if (!lMesh) continue;
        lOut << "  points " << lMesh->GetControlPointsCount() << " polygons " << lMesh->GetPolygonCount() << " uvs "
             << (lMesh->GetTextureUV() ? "yes" : "no") << "\n";
        std::vector<std::string> const lCorners = vyn3dstest::SortedCorners3ds(*lMesh);
        for (std::string const& lCorner : lCorners) lOut << "  corner " << lCorner << "\n";
        // Only the bare name is compared, since the source may point to a picture in another
        // folder while the reader looks beside the 3DS file.
        for (int k = 0; k < lMesh->GetTextureCount(0); ++k)
            lOut << "  map " << ExtractFileName(lMesh->GetTexture(k, 0)->GetFileName(), true).ToChars() << "\n";
    }
    return lOut.str();
}

// One row's scene and files, apart from the test's own.
struct RoundTripCase3ds final : RoundTrip3dsTest {
    // The base class leaves TestBody pure virtual, so an empty one is needed before a fixture can
    // be created as a local object.
    void TestBody() override {}
};

// Round trips whose scenes must arrive as they left, each from a small
// scene of its own; pCheck sees the message of the write.
TEST_F(RoundTrip3dsTest, WhatLeftArrives) {
    std::vector<KVynVector4> const kQuad = {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}};
    // Lives outside the table because the lambdas capture it by reference and use it when the rows
    // run. It is not the folder the 3DS file is written to.
    vyntest::TempDir lElsewhere;
    // mBuild fills a fresh fixture's scene. mCheck runs after the comparison and looks for the
    // detail that the row is about, so that a loss shared by both summaries is still noticed.
    struct Row {
        char const* mName;
        std::function<void(RoundTrip3dsTest&)> mBuild;
        std::function<void(std::string const& pWritten, std::string const& pMessage)> mCheck;
    };
    Row const kRows[] = {
        {"two objects whose names share their first 10 characters",
         [&](RoundTrip3dsTest& t) {
             // "Icosphere." is exactly ten characters long, so cutting both names there would make
             // them equal. The second mesh lies ten units along x, which shows whether each name
             // kept its own geometry.
             t.Mesh(t.Node("Icosphere.001"), {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}}, {{0, 1, 2}});
             t.Mesh(t.Node("Icosphere.002"), {{10, 0, 0, 1}, {11, 0, 0, 1}, {10, 1, 0, 1}}, {{0, 1, 2}});
         },
         [](std::string const& pWritten, std::string const&) {
             EXPECT_NE(std::string::npos, pWritten.find("corner 11 0 0")) << pWritten;
         }},
        {"a mesh with UVs per corner, shared where point and UV agree, and one without",
         [&](RoundTrip3dsTest& t) {
             // Six corners use four UVs. Each corner takes the UV with the same index as its
             // point, so the corners that share points 0 and 2 agree and no point has to be split:
             // four points must come back.
             KVynMesh* lWith = t.Mesh(t.Node("WithUVs"), kQuad, {{0, 1, 2}, {0, 2, 3}});
             lWith->InitTextureUVIndices(KVynMesh::kMeshByPolygonVertex);
             for (KVynVector2 const& lUV : {KVynVector2(0, 0), KVynVector2(1, 0), KVynVector2(1, 1), KVynVector2(0, 1)})
                 lWith->AddTextureUV(lUV);
             int const kCorners[6] = {0, 1, 2, 0, 2, 3};
             // c / 3 is the polygon and c % 3 the corner within it. For c = 4 that is corner 1 of
             // polygon 1, which gets UV 2.
             for (int c = 0; c < 6; ++c) lWith->SetTextureUVIndex(c / 3, c % 3, kCorners[c]);
             t.Mesh(t.Node("NoUVs"), kQuad, {{0, 1, 2}, {0, 2, 3}});
         },
         [](std::string const& pWritten, std::string const&) {
             EXPECT_NE(std::string::npos, pWritten.find("points 4 polygons 2 uvs yes")) << pWritten;
             EXPECT_NE(std::string::npos, pWritten.find("points 4 polygons 2 uvs no")) << pWritten;
         }},
        {"a still scene keeps its take's span",
         [&](RoundTrip3dsTest& t) {
             KVynNode* lStill = t.Node("Still");
             t.Mesh(lStill, kQuad, {{0, 1, 2}});
             // The take gets a node but no keys, so the span cannot be derived from any curve and
             // has to come from the take itself.
             lStill->CreateTakeNode("Take 001");
             KTime lStop;
             // One second, which the summary prints as "take 0 1".
             lStop.SetTime(0, 0, 1, 0, 0, KTime::kFrames30);
             MotionTake_Add(*t.mScene, KString("Take 001"), KTime(0), lStop);
         },
         [](std::string const& pWritten, std::string const&) {
             EXPECT_NE(std::string::npos, pWritten.find("take 0 1\n")) << pWritten;
         }},
        {"a camera and its target node, no dummy added",
         [&](RoundTrip3dsTest& t) {
             KVynNode* lEye = t.Node("Eye");
             lEye->SetNodeAttribute(t.mManager.CreateKVynCamera());
             lEye->SetDefaultT(KVynVector4(4, 5, 6, 1));
             KVynNode* lLook = t.Node("EyeLook");
             lLook->SetDefaultT(KVynVector4(0, 1, 0, 1));
             // The target is an ordinary node with a position and no attribute. If it were also
             // written as a dummy, the read scene would have an extra node line and the summaries
             // would differ.
             lEye->SetTarget(lLook);
         },
         [](std::string const& pWritten, std::string const&) {
             EXPECT_NE(std::string::npos, pWritten.find("target EyeLook")) << pWritten;
         }},
        {"a map outside both trees: not copied, and said by name",
         [&](RoundTrip3dsTest& t) {
             std::string const lMap = lElsewhere.File("wood.png");
             // The picture really exists on disk, so the message tested below concerns a file that
             // is there and was not copied, not one that is missing.
             ASSERT_TRUE(vyntest::WriteText(lMap, "not really a picture"));
             KVynMesh* lMesh = t.Mesh(t.Node("Board"), kQuad, {{0, 1, 2}});
             lMesh->InitTextureUVIndices(KVynMesh::kMeshByControlPoint);
             for (int i = 0; i < 4; ++i) lMesh->AddTextureUV(KVynVector2(0.25 * i, 0.5));
             KVynTexture* lTexture = t.mManager.CreateKVynTexture("Texture::wood");
             lTexture->SetFileName(lMap.c_str());
             lMesh->AddTexture(lTexture, 0);
             lMesh->InitTextureIndices(KVynMesh::kMeshAllSame);
             lMesh->AddMaterial(t.mManager.CreateKVynMaterial("Material::Board"), 0);
             lMesh->InitMaterialIndices(KVynMesh::kMeshAllSame);
         },
         [&](std::string const& pWritten, std::string const& pMessage) {
             EXPECT_NE(std::string::npos, pWritten.find("map wood.png")) << pWritten;
             EXPECT_NE(std::string::npos, pMessage.find("not copied; the 3DS file names their maps only by file name"))
                 << pMessage;
             // The message has to give the number of maps, 1, and the full path in quotes, since
             // the 3DS file itself keeps only the bare name.
             EXPECT_NE(std::string::npos, pMessage.find(": 1 (\"" + lElsewhere.File("wood.png") + "\")")) << pMessage;
             EXPECT_EQ(std::string::npos, pMessage.find("kept as references")) << pMessage;
         }},
    };
    // Each row gets its own fixture, so scenes and managers do not mix between rows. A failing
    // ASSERT in this loop ends the whole test, including the rows still to come.
    for (Row const& lRow : kRows) {
        SCOPED_TRACE(lRow.mName);
        RoundTripCase3ds t;
        // The framework calls SetUp only for the fixture it creates itself, so a local one needs
        // the call before mBuild can use its scene.
        t.SetUp();
        lRow.mBuild(t);
        std::string lMessage;
        ASSERT_TRUE(t.Write(nullptr, &lMessage)) << lMessage;
        // The read is spelled out here instead of calling RoundTrip, because the row needs the
        // message that Write returns.
        KVynScene* lRead = t.mReadManager.CreateKVynScene();
        KVynReader3DS lReader(t.mReadManager);
        ASSERT_TRUE(lReader.FileOpen(t.mPath.c_str()));
        KStreamOptions* lOptions = lReader.GetReadOptions(false);
        bool const lOk = lReader.Read(*lRead, lOptions);
        lOptions->Destroy(0);
        ASSERT_TRUE(lOk) << lReader.GetLastErrorString();
        // A scene without a take gets the reader's own.
        bool const lTake = t.mScene->GetTakeInfo(KString(t.mScene->GetCurrentTakeName())) != nullptr;
        // Taken after the write, so names that the writer shortened or changed in the source scene
        // appear here in the form the file should hold.
        std::string const lWritten = SummaryRoundTrip3ds(*t.mScene, lTake);
        EXPECT_EQ(lWritten, SummaryRoundTrip3ds(*lRead, lTake));
        lRow.mCheck(lWritten, lMessage);
    }
}

}  // namespace
