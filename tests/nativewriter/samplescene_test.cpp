// The sample scene of the README's main job (tests/data/sample/sample.vyn):
// a hierarchy, a textured mesh skinned to a three-joint chain, a camera, a
// light and two takes, in the version-5 text layout (the host writes the
// other one), with its texture skin.tif beside it. This test builds both and
// checks that the committed files still read back to what it builds; run it
// with VYN_UPDATE_GOLDENS=1 to write them anew.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "attributes/kvyncamera.h"
#include "attributes/kvynentity.h"
#include "attributes/kvynimageconverter.h"
#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynlight.h"
#include "attributes/kvynlink.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynnull.h"
#include "attributes/kvynskeleton.h"
#include "attributes/kvyntexture.h"
#include "kernel/math/kvynmatrix.h"
#include "kernel/math/kvynxmatrix.h"
#include "scene/kvynnode.h"
#include "scene/kvynpose.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakeinfo.h"
#include "scene/kvyntakenode.h"
#include "tests/support/curvekeys.h"
#include "tests/support/scenedump.h"
#include "tests/support/testsupport.h"
#include "tests/support/writerroundtrip.h"

using namespace vynsdk_400;

namespace {

KVynNode* SampleNode(KVynSdkManager& pManager, KVynNode* pParent, char const* pName, KVynNodeAttribute* pAttribute,
                     KVynVector4 const& pTranslation) {
    KVynNode* lNode = pManager.CreateKVynNode(pName);
    lNode->SetNodeAttribute(pAttribute ? pAttribute : pManager.CreateKVynNull());
    lNode->SetDefaultT(pTranslation);
    pParent->AddChild(lNode);
    return lNode;
}

KVynSkeleton* SampleJoint(KVynSdkManager& pManager, KVynSkeleton::ESkeletonType pType) {
    KVynSkeleton* lJoint = pManager.CreateKVynSkeleton();
    lJoint->SetSkeletonType(pType);
    return lJoint;
}

// A box of 8 points and 6 quads, 2 units tall, its UVs by polygon vertex
// and one material and texture for all of it.
KVynMesh* SampleBox(KVynSdkManager& pManager, KVynScene& pScene) {
    KVynMesh* lMesh = pManager.CreateKVynMesh();
    lMesh->InitControlPoints(8);
    for (int i = 0; i < 8; ++i)
        lMesh->GetControlPoints()[i] = KVynVector4((i & 1) ? 0.5 : -0.5, (i & 2) ? 2.0 : 0.0, (i & 4) ? 0.5 : -0.5, 1.0);
    int const kQuads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    lMesh->CreateLayer();
    KVynLayer* lLayer = lMesh->GetLayer(0);
    KVynLayerElementUV* lUVs = new KVynLayerElementUV;
    lUVs->mappingMode = KVynLayerElement::kByPolygonVertex;
    lUVs->referenceMode = KVynLayerElement::kIndexToDirect;
    KVynVector2 const kCorners[4] = {KVynVector2(0, 0), KVynVector2(1, 0), KVynVector2(1, 1), KVynVector2(0, 1)};
    for (KVynVector2 const& lCorner : kCorners) lUVs->directArray.Add(lCorner);
    for (auto const& lQuad : kQuads) {
        lMesh->BeginPolygon(-1, -1, -1);
        for (int k = 0; k < 4; ++k) {
            lMesh->AddPolygon(lQuad[k]);
            lUVs->indexArray.Add(k);
        }
        lMesh->EndPolygon();
    }
    lLayer->SetUVs(lUVs);

    KVynMaterial* lMaterial = pManager.CreateKVynMaterial("Skin");
    lMaterial->SetDiffuse(KVynColor(0.8, 0.6, 0.5, 1.0));
    pScene.GetEntity()->AddMaterial(lMaterial);
    KVynLayerElementMaterial* lMaterials = new KVynLayerElementMaterial;
    lMaterials->mappingMode = KVynLayerElement::kAllSame;
    lMaterials->referenceMode = KVynLayerElement::kIndexToDirect;
    lMaterials->directArray.Add(lMaterial);
    lMaterials->indexArray.Add(0);
    lLayer->SetMaterials(lMaterials);

    KVynTexture* lTexture = pManager.CreateKVynTexture("SkinColour");
    lTexture->SetFileName("skin.tif");
    pScene.GetEntity()->AddTexture(lTexture);
    KVynLayerElementTexture* lTextures = new KVynLayerElementTexture;
    lTextures->mappingMode = KVynLayerElement::kAllSame;
    lTextures->referenceMode = KVynLayerElement::kIndexToDirect;
    lTextures->directArray.Add(lTexture);
    lTextures->indexArray.Add(0);
    lLayer->SetTextures(lTextures);
    return lMesh;
}

// A skin: the lower four points follow the hips, the upper four the spine
// (normalized links: one skin cluster in the host), with the joints' bind
// placement as their link matrices and in a bind pose with the box.
void SampleSkin(KVynSdkManager& pManager, KVynScene& pScene, KVynMesh& pMesh, KVynNode* pBody, KVynNode* pHips, KVynNode* pSpine) {
    struct Influence {
        KVynNode* mJoint;
        double mHeight;
        int mFirstPoint;
    };
    Influence const kInfluences[2] = {{pHips, 0.0, 0}, {pSpine, 1.0, 2}};
    KVynPose* lPose = pManager.CreateKVynPose("Bind", true);
    KVynMatrix lAtOrigin;
    lPose->Add(pBody->GetName(), lAtOrigin);
    for (Influence const& lInfluence : kInfluences) {
        KVynLink* lLink = pManager.CreateKVynLink();
        lLink->SetLinkMode(KVynLink::kLinkNormalize);
        lLink->SetLink(lInfluence.mJoint);
        lLink->SetAssociateModel(pBody);
        for (int i = 0; i < 8; ++i)
            if ((i & 2) == (lInfluence.mFirstPoint & 2)) lLink->AddControlPointIndex(i, 1.0);
        KVynXMatrix lBody;
        KVynXMatrix lJoint(KVynVector4(0.0, lInfluence.mHeight, 0.0, 0.0), KVynVector4(0, 0, 0, 0), KVynVector4(1, 1, 1, 0));
        lLink->SetTransformMatrix(lBody);
        lLink->SetTransformLinkMatrix(lJoint);
        pMesh.AddLink(lLink);
        KVynMatrix lPlacement;
        lPlacement.SetTRS(KVynVector4(0.0, lInfluence.mHeight, 0.0, 1.0), KVynVector4(0, 0, 0, 1), KVynVector4(1, 1, 1, 1));
        lPose->Add(lInfluence.mJoint->GetName(), lPlacement);
    }
    pScene.AddPose(lPose);
}

// Rotation keys about Z on one joint: 0, pDegrees, 0 over pSeconds.
void SampleSwing(KVynNode* pJoint, char const* pTake, double pSeconds, float pDegrees) {
    ASSERT_TRUE(pJoint->SetCurrentTakeNode(pTake));
    KVynTakeNode* lTake = pJoint->GetCurrentTakeNode();
    ASSERT_NE(lTake, nullptr);
    KFCurve* lCurve = lTake->GetEulerRotationZ();
    ASSERT_NE(lCurve, nullptr);
    vyntest::AddKey(lCurve, vyntest::Seconds(0.0), 0.0f);
    vyntest::AddKey(lCurve, vyntest::Seconds(pSeconds / 2), pDegrees);
    vyntest::AddKey(lCurve, vyntest::Seconds(pSeconds), 0.0f);
}

void SampleTakeInfo(KVynScene& pScene, char const* pName, double pSeconds) {
    KVynTakeInfo lInfo;
    lInfo.mName = pName;
    lInfo.mLocalTimeSpanStart = vyntest::Seconds(0.0);
    lInfo.mLocalTimeSpanStop = vyntest::Seconds(pSeconds);
    lInfo.mReferenceTimeSpanStart = lInfo.mLocalTimeSpanStart;
    lInfo.mReferenceTimeSpanStop = lInfo.mLocalTimeSpanStop;
    ASSERT_TRUE(pScene.SetTakeInfo(lInfo));
}

void BuildSampleScene(KVynSdkManager& pManager, KVynScene& pScene) {
    KVynNode* lRoot = pScene.GetRootNode();
    KVynNode* lCharacter = SampleNode(pManager, lRoot, "Character", nullptr, KVynVector4(0, 0, 0, 0));
    KVynNode* lHips = SampleNode(pManager, lCharacter, "Hips", SampleJoint(pManager, KVynSkeleton::eRoot), KVynVector4(0, 0, 0, 0));
    KVynNode* lSpine = SampleNode(pManager, lHips, "Spine", SampleJoint(pManager, KVynSkeleton::eLimbNode), KVynVector4(0, 1, 0, 0));
    KVynNode* lHead = SampleNode(pManager, lSpine, "Head", SampleJoint(pManager, KVynSkeleton::eLimbNode), KVynVector4(0, 1, 0, 0));
    KVynMesh* lBox = SampleBox(pManager, pScene);
    KVynNode* lBody = SampleNode(pManager, lCharacter, "Body", lBox, KVynVector4(0, 0, 0, 0));
    SampleSkin(pManager, pScene, *lBox, lBody, lHips, lSpine);

    KVynCamera* lCamera = pManager.CreateKVynCamera();
    SampleNode(pManager, lRoot, "Camera", lCamera, KVynVector4(0, 1, 8, 0));
    KVynLight* lLight = pManager.CreateKVynLight();
    lLight->SetLightType(KVynLight::eSpot);
    SampleNode(pManager, lRoot, "KeyLight", lLight, KVynVector4(3, 5, 3, 0));

    for (char const* lTake : {"Walk", "Wave"}) ASSERT_TRUE(pScene.CreateTake(lTake));
    SampleSwing(lSpine, "Walk", 1.0, 15.0f);
    SampleSwing(lHead, "Wave", 2.0, 30.0f);
    SampleTakeInfo(pScene, "Walk", 1.0);
    SampleTakeInfo(pScene, "Wave", 2.0);
}

// Writes in the file's own directory, so the texture's names in the file
// ("skin.tif", beside it) hold no path of the machine that wrote it.
class InDirectory {
public:
    explicit InDirectory(std::string const& pDirectory) {
        char lOld[4096];
        if (getcwd(lOld, sizeof lOld)) mOld = lOld;
        mEntered = chdir(pDirectory.c_str()) == 0;
    }
    ~InDirectory() {
        if (mEntered && !mOld.empty() && chdir(mOld.c_str()) != 0) std::perror("chdir");
    }
    bool Entered() const { return mEntered; }

private:
    std::string mOld;
    bool mEntered = false;
};

std::string ReadDump(std::string const& pPath) {
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    std::string lError;
    if (!vyntest::ReadWithReader(lManager, *lScene, pPath, &lError)) return "unreadable: " + lError;
    std::string const lFaults = vyntest::CheckScene(*lScene);
    if (!lFaults.empty()) return "unsound: " + lFaults;
    // The reader makes the texture's name absolute: the file's directory
    // is left out, so files in two places compare.
    std::string lDump = vyntest::DumpScene(*lScene);
    std::string const lDirectory = pPath.substr(0, pPath.rfind('/') + 1);
    for (size_t lAt = lDump.find(lDirectory); lAt != std::string::npos; lAt = lDump.find(lDirectory, lAt))
        lDump.erase(lAt, lDirectory.size());
    return lDump;
}

// The box's texture: 8 x 8 RGB pixels in two colours, a checker of 2 x 2.
bool WriteSampleTexture(std::string const& pPath) {
    ImageConverterBuffer lImage;
    lImage.Init(8, 8, true, ImageConverterBuffer::eRGB, 3);
    if (!lImage.IsValid() || !lImage.GetPixels()) return false;
    for (int i = 0; i < 64; ++i) {
        bool const lLight = ((i % 8) / 2 + (i / 8) / 2) % 2 == 0;
        uint8_t const lPixel[3] = {static_cast<uint8_t>(lLight ? 230 : 150), static_cast<uint8_t>(lLight ? 180 : 100),
                                   static_cast<uint8_t>(lLight ? 160 : 90)};
        for (int c = 0; c < 3; ++c) lImage.GetPixels()[3 * i + c] = lPixel[c];
    }
    return WriteToTif(KString(pPath.c_str()), false, lImage);
}

TEST(SampleScene, CommittedFileIsWhatTheProjectWrites) {
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    BuildSampleScene(lManager, *lScene);
    ASSERT_FALSE(HasFatalFailure());
    vyntest::TempDir lDir;
    std::string const lFresh = lDir.File("sample.vyn");
    std::string const lCommitted = vyntest::DataPath("sample/sample.vyn");
    char const* lUpdate = std::getenv("VYN_UPDATE_GOLDENS");
    std::string const lTarget = lUpdate && *lUpdate ? lCommitted : lFresh;
    {
        InDirectory lHere(lTarget.substr(0, lTarget.rfind('/')));
        ASSERT_TRUE(lHere.Entered()) << lTarget;
        vyntest::WriteResult const lWrite =
            vyntest::WriteWithWriter(lManager, *lScene, 5, KVynWriterVynCommon::kAscii, lTarget.substr(lTarget.rfind('/') + 1));
        ASSERT_TRUE(lWrite.Ok()) << lWrite.mText;
    }

    std::string const lTexture = lTarget.substr(0, lTarget.rfind('/') + 1) + "skin.tif";
    ASSERT_TRUE(WriteSampleTexture(lTexture));
    ImageConverterBuffer lWritten, lCommittedTexture;
    ASSERT_TRUE(ReadFromTif(KString(lTexture.c_str()), lWritten, false));
    ASSERT_TRUE(ReadFromTif(KString(vyntest::DataPath("sample/skin.tif").c_str()), lCommittedTexture, false));
    ASSERT_EQ(lCommittedTexture.GetPixelByteCount(), lWritten.GetPixelByteCount());
    EXPECT_EQ(std::vector<uint8_t>(lCommittedTexture.GetPixels(), lCommittedTexture.GetPixels() + lWritten.GetPixelByteCount()),
              std::vector<uint8_t>(lWritten.GetPixels(), lWritten.GetPixels() + lWritten.GetPixelByteCount()));

    std::string const lExpected = ReadDump(lTarget);
    ASSERT_EQ(lExpected.find("unreadable"), std::string::npos) << lExpected;
    ASSERT_EQ(lExpected.find("unsound"), std::string::npos) << lExpected;
    // What the README lists of it: the nodes, the skinned and textured box,
    // and the two takes with their spans.
    for (char const* lPart : {"Hips", "Spine", "Head", "Body", "Camera", "KeyLight", "Walk", "Wave", "skin.tif"})
        EXPECT_NE(lExpected.find(lPart), std::string::npos) << lPart;
    // The skin: both links normalized (one skin cluster), and a bind pose.
    std::string const kNormalized = std::string("mode ") + std::to_string(static_cast<int>(KVynLink::kLinkNormalize));
    size_t const lFirst = lExpected.find(kNormalized);
    ASSERT_NE(lFirst, std::string::npos) << lExpected;
    EXPECT_NE(lExpected.find(kNormalized, lFirst + 1), std::string::npos) << lExpected;
    EXPECT_NE(lExpected.find("pose \"Bind\""), std::string::npos) << lExpected;
    EXPECT_EQ(ReadDump(lCommitted), lExpected) << "tests/data/sample/sample.vyn is stale: run this test with VYN_UPDATE_GOLDENS=1";
}

}  // namespace
