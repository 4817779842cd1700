// Seeds of the whole-import fuzz target (tests/fuzz/kvynimport_fuzz.cpp)
// for the parts of the native file no other seed holds: NURBS and patches,
// shapes and version-5 texture layers, gobos, version-5 control-set links,
// thumbnails, embedded media, maps named outside the file's folder, a take
// kept in a take file, and a damaged block. Each is written by the project's own writer from a small scene and
// imported back the way the fuzz target does (as "input.vyn", which is also
// the name the take-file seed names); the test checks that the import
// reaches what the seed is for.
//
// The committed seeds (tests/fuzz/seeds/import-*.vyn) were written by this
// test: run it with VYN_WRITE_SEEDS=<directory> to write them anew.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "attributes/kvynentity.h"
#include "attributes/kvyngobo.h"
#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynlight.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynnull.h"
#include "attributes/kvynnurb.h"
#include "attributes/kvynpatch.h"
#include "attributes/kvynshape.h"
#include "attributes/kvyntexture.h"
#include "character/kvyncharacter.h"
#include "character/kvyncontrolset.h"
#include "kernel/io/kpath.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "fronts/kvynimporter.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsceneinfo.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakeinfo.h"
#include "scene/kvyntakenode.h"
#include "scene/kvynthumbnail.h"
#include "tests/support/curvekeys.h"
#include "tests/support/testsupport.h"
#include "tests/support/writerroundtrip.h"

using namespace vynsdk_400;

namespace {

KVynNode* Add(KVynSdkManager& pManager, KVynNode* pParent, char const* pName, KVynNodeAttribute* pAttribute) {
    KVynNode* lNode = pManager.CreateKVynNode(pName);
    lNode->SetNodeAttribute(pAttribute ? pAttribute : pManager.CreateKVynNull());
    pParent->AddChild(lNode);
    return lNode;
}

// Four points, two triangles.
void MakeTrianglesVynimportseeds(KVynMesh& pMesh) {
    pMesh.InitControlPoints(4);
    KVynVector4* lPoints = pMesh.GetControlPoints();
    for (int i = 0; i < 4; ++i) lPoints[i] = KVynVector4(i & 1, i >> 1, 0, 1);
    int const kCorners[2][3] = {{0, 1, 2}, {1, 3, 2}};
    for (auto const& lPolygon : kCorners) {
        pMesh.BeginPolygon(-1, -1, -1);
        for (int lCorner : lPolygon) pMesh.AddPolygon(lCorner);
        pMesh.EndPolygon();
    }
}

// One texture per polygon on a layer of its own.
void SetTextures(KVynMesh& pMesh, int pLayer, KVynTexture* pTexture) {
    while (pMesh.GetLayerCount() <= pLayer) pMesh.CreateLayer();
    KVynLayerElementTexture* lElement = new KVynLayerElementTexture;
    lElement->mappingMode = KVynLayerElement::kByPolygon;
    lElement->referenceMode = KVynLayerElement::kIndexToDirect;
    lElement->directArray.Add(pTexture);
    for (int i = 0; i < pMesh.GetPolygonCount(); ++i) lElement->indexArray.Add(0);
    pMesh.GetLayer(pLayer)->SetTextures(lElement);
}

KVynThumbnail* MakeThumbnail(KVynSdkManager& pManager) {
    KVynThumbnail* lThumbnail = pManager.CreateKVynThumbnail();
    lThumbnail->SetDataFormat(KVynThumbnail::kRGB);
    lThumbnail->SetSize(KVynThumbnail::k64x64);
    std::vector<unsigned char> lPicture(64 * 64 * 3);
    for (size_t i = 0; i < lPicture.size(); ++i) lPicture[i] = static_cast<unsigned char>(i / 64);
    lThumbnail->SetThumbnailImage(lPicture.data());
    return lThumbnail;
}

void SurfacesAndGobo(KVynSdkManager& pManager, KVynScene& pScene, std::string const&) {
    KVynNode* lRoot = pScene.GetRootNode();
    KVynNurb* lNurb = pManager.CreateKVynNurb();
    lNurb->SetOrder(3, 3);
    lNurb->InitControlPoints(3, KVynNurb::eOpen, 3, KVynNurb::eOpen);
    for (int i = 0; i < lNurb->GetControlPointsCount(); ++i)
        lNurb->GetControlPoints()[i] = KVynVector4(i % 3, i / 3, 0.25 * i, 1.0);
    for (int i = 0; i < lNurb->GetUKnotCount(); ++i) lNurb->GetUKnotVector()[i] = i < 3 ? 0.0 : 1.0;
    for (int i = 0; i < lNurb->GetVKnotCount(); ++i) lNurb->GetVKnotVector()[i] = i < 3 ? 0.0 : 1.0;
    Add(pManager, lRoot, "Surface", lNurb);
    KVynPatch* lPatch = pManager.CreateKVynPatch();
    lPatch->InitControlPoints(4, KVynPatch::eBezier, 4, KVynPatch::eBezier);
    for (int i = 0; i < lPatch->GetControlPointsCount(); ++i)
        lPatch->GetControlPoints()[i] = KVynVector4(i % 4, i / 4, 0.0, 1.0);
    Add(pManager, lRoot, "Patch", lPatch);
    KVynLight* lLight = pManager.CreateKVynLight();
    KVynGobo* lGobo = pManager.CreateKVynGobo("Leaves");
    lGobo->SetFileName("leaves.tif");
    lGobo->SetGroundProjection(true);
    lLight->SetGobo(lGobo);
    Add(pManager, lRoot, "Lamp", lLight);
}

void ShapesAndLayers(KVynSdkManager& pManager, KVynScene& pScene, std::string const&) {
    KVynMesh* lMesh = pManager.CreateKVynMesh();
    MakeTrianglesVynimportseeds(*lMesh);
    for (int i = 0; i < 3; ++i) {
        std::string const lName = "Tex" + std::to_string(i);
        KVynTexture* lTexture = pManager.CreateKVynTexture(lName.c_str());
        lTexture->SetFileName((lName + ".tif").c_str());
        pScene.GetEntity()->AddTexture(lTexture);
        SetTextures(*lMesh, i, lTexture);
    }
    KVynShape* lShape = pManager.CreateKVynShape();
    lShape->InitControlPoints(4);
    for (int i = 0; i < 4; ++i) lShape->GetControlPoints()[i] = KVynVector4(i & 1, i >> 1, 0.5 * i, 1);
    lMesh->AddShape(lShape, "Bulge");
    Add(pManager, pScene.GetRootNode(), "Face", lMesh);
}

void Character(KVynSdkManager& pManager, KVynScene& pScene, std::string const&) {
    KVynNode* lHips = Add(pManager, pScene.GetRootNode(), "Hips", nullptr);
    KVynNode* lSpine = Add(pManager, lHips, "Spine", nullptr);
    KVynCharacter* lCharacter = pScene.GetCharacter(pScene.CreateCharacter("Bob"));
    KVynCharacterLink lBody;
    lBody.mNode = lHips;
    lCharacter->SetCharacterLink(0, lBody, true);
    KVynControlSet& lControls = lCharacter->GetControlSet();
    KVynControlSetLink lLink;
    lLink.mNode = lHips;
    lControls.SetControlSetLink(kCharacterReferenceNodeId, lLink);
    lControls.SetControlSetLink(0, lLink);
    lLink.mNode = lSpine;
    lControls.SetControlSetLink(8, lLink);
}

void Thumbnails(KVynSdkManager& pManager, KVynScene& pScene, std::string const&) {
    Add(pManager, pScene.GetRootNode(), "A", nullptr);
    KVynSceneInfo* lInfo = pManager.CreateKVynSceneInfo();
    lInfo->SetSceneThumbnail(MakeThumbnail(pManager));
    lInfo->mTitle = "Seed";
    pScene.SetSceneInfo(lInfo);
}

void Media(KVynSdkManager& pManager, KVynScene& pScene, std::string const& pDirectory) {
    std::string const lFile = pDirectory + "/wood.tif";
    ASSERT_TRUE(vyntest::WriteBytes(lFile, {'I', 'I', 42, 0, 0, 1, 2, 3}));
    KVynTexture* lTexture = pManager.CreateKVynTexture("Wood");
    lTexture->SetFileName(lFile.c_str());
    pScene.GetEntity()->AddTexture(lTexture);
    KVynMesh* lMesh = pManager.CreateKVynMesh();
    MakeTrianglesVynimportseeds(*lMesh);
    SetTextures(*lMesh, 0, lTexture);
    Add(pManager, pScene.GetRootNode(), "Board", lMesh);
}

// Maps named by a relative name climbing out of the file's folder, an
// absolute one elsewhere, a name in the folder (a link leading out where the
// scene was written) and a map of the folder, one texture layer each.
void OutsideNames(KVynSdkManager& pManager, KVynScene& pScene, std::string const& pDirectory) {
    ASSERT_TRUE(vyntest::WriteBytes(pDirectory + "/wood.tif", {'I', 'I', 42, 0, 0, 1, 2, 3}));
    ASSERT_EQ(0, symlink("/etc/hostname", (pDirectory + "/link.tif").c_str()));
    std::string const lWood = pDirectory + "/wood.tif";
    char const* const lNames[] = {"../../../../../../../../etc/passwd", "/etc/hostname", "link.tif", lWood.c_str()};
    KVynMesh* lMesh = pManager.CreateKVynMesh();
    MakeTrianglesVynimportseeds(*lMesh);
    for (int i = 0; i < 4; ++i) {
        KVynTexture* lTexture = pManager.CreateKVynTexture(("Map" + std::to_string(i)).c_str());
        lTexture->SetFileName(lNames[i]);
        lTexture->SetRelativeFileName(lNames[i]);
        pScene.GetEntity()->AddTexture(lTexture);
        SetTextures(*lMesh, i, lTexture);
    }
    Add(pManager, pScene.GetRootNode(), "Board", lMesh);
}

// The maps of OutsideNames read back: names resolved against the input's
// folder, the climbing one stopped at the top.
void CheckOutsideNames(KVynScene& pScene, KVynImporter&, bool pOk) {
    EXPECT_TRUE(pOk);
    KArrayTemplate<KVynTexture*> lTextures;
    pScene.FillTextureArray(lTextures);
    ASSERT_EQ(4, lTextures.GetCount());
    for (int i = 0; i < 4; ++i) {
        std::string const lName = lTextures[i]->GetNameWithoutNameSpacePrefix().ToChars();
        std::string const lFile = lTextures[i]->GetFileName();
        SCOPED_TRACE(lName + " " + lFile);
        if (lName == "Map0") {
            EXPECT_EQ("/etc/passwd", lFile);
        } else if (lName == "Map1") {
            EXPECT_EQ("/etc/hostname", lFile);
        } else {
            std::string const lEnd = lName == "Map2" ? "/link.tif" : "/wood.tif";
            ASSERT_GT(lFile.size(), lEnd.size());
            EXPECT_EQ('/', lFile[0]);
            EXPECT_EQ(lEnd, lFile.substr(lFile.size() - lEnd.size()));
        }
    }
}

void Animated(KVynSdkManager& pManager, KVynScene& pScene, std::string const&) {
    KVynNode* lNode = Add(pManager, pScene.GetRootNode(), "Walker", nullptr);
    pScene.CreateTake("Walk");
    for (int i = 0; i < lNode->GetTakeNodeCount(); ++i) {
        if (KString(lNode->GetTakeNodeName(i)) != "Walk") continue;
        vyntest::AddKey(lNode->GetTakeNode(i)->GetTranslationX(), vyntest::Seconds(0), 0.0f);
        vyntest::AddKey(lNode->GetTakeNode(i)->GetTranslationX(), vyntest::Seconds(1), 2.0f);
    }
}

// The take names a take file: the file itself, under the name the fuzz
// target gives its input.
bool NameTakeFile(std::string& pText) {
    std::string const lTake = "Take: \"Walk\" {\n";
    size_t lAt = pText.find(lTake);
    if (lAt == std::string::npos) return false;
    // Indented one step deeper than the take's own line.
    size_t lLine = pText.rfind('\n', lAt);
    std::string const lIndent = pText.substr(lLine + 1, lAt - lLine - 1) + "    ";
    pText.insert(lAt + lTake.size(), lIndent + "FileName: \"input.vyn\"\n");
    return true;
}

// The first "Properties60" block's first record gets a value count of
// 0xFF...: the reader meets a block it cannot parse.
bool DamageBlock(std::string& pBytes) {
    size_t lAt = pBytes.find("Properties60");
    if (lAt == std::string::npos) return false;
    lAt = pBytes.find("Property", lAt + 12);
    if (lAt == std::string::npos || lAt < 9) return false;
    // A binary record: end offset (4), value count (4), list length (4),
    // name length (1), name. The value count's high byte.
    pBytes[lAt - 6] = static_cast<char>(0xFF);
    return true;
}

struct Seed {
    char const* mName;
    int mLayout;
    int mMode;  // 0 text, 1 binary
    void (*mBuild)(KVynSdkManager&, KVynScene&, std::string const&);
    bool (*mEdit)(std::string&);  // null: as written
    bool mEmbed;
    bool mTakes;  // false: no animation, no global settings (smaller seeds)
    std::function<void(KVynScene&, KVynImporter&, bool)> mCheck;  // the import's result
};

KVynNode* Find(KVynScene& pScene, char const* pName) { return pScene.GetRootNode()->FindChild(pName, true, false); }

KVynNodeAttribute::EAttributeType TypeOf(KVynScene& pScene, char const* pName) {
    KVynNode* lNode = Find(pScene, pName);
    KVynNodeAttribute* lAttribute = lNode ? lNode->GetNodeAttribute() : nullptr;
    return lAttribute ? lAttribute->GetAttributeType() : KVynNodeAttribute::eUnidentified;
}

std::vector<Seed> const& Seeds() {
    static std::vector<Seed> const kSeeds = {
        {"import-surfaces-gobo.vyn", 6, 1, SurfacesAndGobo, nullptr, false, false,
         [](KVynScene& pScene, KVynImporter&, bool pOk) {
             EXPECT_TRUE(pOk);
             EXPECT_EQ(KVynNodeAttribute::eNurb, TypeOf(pScene, "Surface"));
             EXPECT_EQ(KVynNodeAttribute::ePatch, TypeOf(pScene, "Patch"));
             KVynNode* lLamp = Find(pScene, "Lamp");
             ASSERT_NE(nullptr, lLamp);
             ASSERT_EQ(KVynNodeAttribute::eLight, TypeOf(pScene, "Lamp"));
             EXPECT_NE(nullptr, static_cast<KVynLight*>(lLamp->GetNodeAttribute())->GetGobo());
         }},
        {"import-shapes-layers5.vyn", 5, 1, ShapesAndLayers, nullptr, false, false,
         [](KVynScene& pScene, KVynImporter&, bool pOk) {
             EXPECT_TRUE(pOk);
             ASSERT_EQ(KVynNodeAttribute::eMesh, TypeOf(pScene, "Face"));
             KVynMesh* lMesh = static_cast<KVynMesh*>(Find(pScene, "Face")->GetNodeAttribute());
             EXPECT_EQ(1, lMesh->GetShapeCount());
             EXPECT_EQ(3, lMesh->GetLayerCount());
         }},
        {"import-character5.vyn", 5, 1, Character, nullptr, false, false,
         [](KVynScene& pScene, KVynImporter&, bool pOk) {
             EXPECT_TRUE(pOk);
             ASSERT_EQ(1, pScene.GetCharacterCount());
             KVynControlSetLink lLink;
             EXPECT_TRUE(pScene.GetCharacter(0)->GetControlSet().GetControlSetLink(8, &lLink));
             EXPECT_EQ(Find(pScene, "Spine"), lLink.mNode);
         }},
        {"import-thumbnails.vyn", 6, 1, Thumbnails, nullptr, false, false,
         [](KVynScene& pScene, KVynImporter& pImporter, bool pOk) {
             EXPECT_TRUE(pOk);
             KVynSceneInfo* lInfo = pImporter.GetSceneInfo();
             ASSERT_NE(nullptr, lInfo);
             ASSERT_NE(nullptr, lInfo->GetSceneThumbnail());
             EXPECT_NE(nullptr, lInfo->GetSceneThumbnail()->GetThumbnailImage());
             (void)pScene;
         }},
        {"import-media5.vyn", 5, 1, Media, nullptr, true, false,
         [](KVynScene& pScene, KVynImporter&, bool pOk) {
             EXPECT_TRUE(pOk);
             // The clip holds the file's bytes; where they go is the reader's choice.
             EXPECT_EQ(1, pScene.GetEntity()->GetTextureCount());
         }},
        {"import-outside-names6.vyn", 6, 0, OutsideNames, nullptr, false, false, CheckOutsideNames},
        {"import-outside-names5.vyn", 5, 1, OutsideNames, nullptr, true, false, CheckOutsideNames},
        {"import-takefile.vyn", 6, 0, Animated, NameTakeFile, false, true,
         [](KVynScene& pScene, KVynImporter&, bool pOk) {
             EXPECT_TRUE(pOk);
             EXPECT_NE(nullptr, pScene.GetTakeInfo("Walk"));
         }},
        {"import-damaged-block.vyn", 6, 1, SurfacesAndGobo, DamageBlock, false, false,
         [](KVynScene& pScene, KVynImporter& pImporter, bool pOk) {
             // Either the damage is reported, or the intact file's nodes came through.
             if (!pOk) {
                 EXPECT_NE(-1, pImporter.GetLastErrorID());
             } else {
                 EXPECT_TRUE(pImporter.GetImportWarnings().GetNbEntries() > 0 || Find(pScene, "Lamp") != nullptr);
             }
         }},
    };
    return kSeeds;
}

// Imports the file as the fuzz target does (without its second import).
void Import(std::string const& pPath, std::function<void(KVynScene&, KVynImporter&, bool)> const& pCheck) {
    KVynSdkManager lManager;
    KVynImporter* lImporter = lManager.CreateKVynImporter();
    KVynScene* lScene = lManager.CreateKVynScene();
    ASSERT_NE(nullptr, lImporter);
    bool lOk = lImporter->Initialize(pPath.c_str());
    lOk = lImporter->Import(*lScene, nullptr) && lOk;
    pCheck(*lScene, *lImporter, lOk);
    lManager.DestroyKVynImporter(lImporter);
}

}  // namespace

TEST(ImportSeeds, WrittenSeedsReachWhatTheyAreFor) {
    char const* const lOut = std::getenv("VYN_WRITE_SEEDS");
    for (Seed const& lSeed : Seeds()) {
        SCOPED_TRACE(lSeed.mName);
        vyntest::TempDir lDir;
        KVynSdkManager lManager;
        KVynScene* lScene = lManager.CreateKVynScene();
        lSeed.mBuild(lManager, *lScene, lDir.Path());
        std::string const lPath = lDir.File("written.vyn");
        KStreamOptionsVyn lOptions;
        lOptions.SetOption(KStreamOptionsVyn::kEmbedMedia, lSeed.mEmbed);
        lOptions.SetOption(KStreamOptionsVyn::kAnimation, lSeed.mTakes);
        lOptions.SetOption(KStreamOptionsVyn::kGlobalSettings, lSeed.mTakes);
        vyntest::WriteResult lResult = vyntest::WriteWithWriter(lManager, *lScene, lSeed.mLayout, lSeed.mMode, lPath, &lOptions);
        ASSERT_TRUE(lResult.Ok()) << lResult.mText;
        std::vector<uint8_t> lBytes = vyntest::ReadBytes(lPath);
        if (lSeed.mEdit) {
            std::string lText(lBytes.begin(), lBytes.end());
            ASSERT_TRUE(lSeed.mEdit(lText));
            lBytes.assign(lText.begin(), lText.end());
        }
        // Read where the writer's media are gone, as the fuzz target reads.
        vyntest::TempDir lReadDir;
        std::string const lInput = lReadDir.File("input.vyn");
        ASSERT_TRUE(vyntest::WriteBytes(lInput, lBytes));
        Import(lInput, lSeed.mCheck);
        if (lOut && *lOut) {
            EXPECT_TRUE(vyntest::WriteBytes(std::string(lOut) + "/" + lSeed.mName, lBytes));
        }
    }
}

// The committed seeds still import as the ones written now do.
TEST(ImportSeeds, CommittedSeedsStillImport) {
    for (Seed const& lSeed : Seeds()) {
        SCOPED_TRACE(lSeed.mName);
        std::vector<uint8_t> const lBytes = vyntest::ReadBytes(vyntest::DataPath(std::string("../fuzz/seeds/") + lSeed.mName));
        ASSERT_FALSE(lBytes.empty());
        vyntest::TempDir lDir;
        std::string const lInput = lDir.File("input.vyn");
        ASSERT_TRUE(vyntest::WriteBytes(lInput, lBytes));
        Import(lInput, lSeed.mCheck);
    }
}
