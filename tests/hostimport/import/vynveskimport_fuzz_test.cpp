// Damaged copies of small native files, binary and text, through the whole
// import road into the stand-in host: no crash, the scene the passes leave
// sound, the host scene walkable, the canary silent and the file unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <cmath>
#include <cstring>

#include "attributes/kvyncamera.h"
#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynlight.h"
#include "attributes/kvynlink.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynnull.h"
#include "attributes/kvynnurb.h"
#include "attributes/kvynshape.h"
#include "attributes/kvynskeleton.h"
#include "attributes/kvyntexture.h"
#include "importfixture.h"
#include "kernel/math/kvynmatrix.h"
#include "scene/kvynlimits.h"
#include "scene/kvynnodelimits.h"
#include "scene/kvynpose.h"
#include "scene/kvyntakeinfo.h"
#include "scene/kvyntakenode.h"
#include "scene/kvynuserproperty.h"
#include "tests/support/curvekeys.h"
#include "tests/support/nativefile.h"
#include "tests/support/scenedump.h"

namespace vynsdk_400 {
namespace {

// The text header's creation time at one fixed moment: the damaged copies
// then fall on the same bytes whenever the base is written.
void FixClock(std::vector<uint8_t>& pBytes) {
    // The text is rebuilt line by line, with each line's own newline kept at its end. The new
    // bytes replace the old ones only when the whole text has been walked, so offsets into lText
    // stay valid while lOut grows.
    std::string lText(pBytes.begin(), pBytes.end());
    std::string lOut;
    lOut.reserve(lText.size());
    size_t lAt = 0;
    while (lAt < lText.size()) {
        size_t lEnd = lText.find('\n', lAt);
        // A last line without a newline runs to the end of the text. Otherwise lEnd steps past the
        // newline, so lLine is at least one character long and back() below has something to read.
        lEnd = lEnd == std::string::npos ? lText.size() : lEnd + 1;
        std::string lLine = lText.substr(lAt, lEnd - lAt);
        size_t const lIndent = lLine.find_first_not_of(' ');
        for (char const* lField : {"Month: ", "Day: ", "Hour: ", "Minute: ", "Second: ", "Millisecond: "}) {
            // A line of nothing but spaces gives npos, and compare() would throw on that position,
            // so the test for it comes first.
            if (lIndent != std::string::npos && lLine.compare(lIndent, std::strlen(lField), lField) == 0) {
                // The indent and the line ending survive and the value becomes 10: "    Month: 3"
                // turns into "    Month: 10". Two digits everywhere also keep the length fixed; a
                // value going from 9 to 10 would otherwise shift every byte after it, and the same
                // seed would damage other places.
                lLine = lLine.substr(0, lIndent) + lField + "10" + (lLine.back() == '\n' ? "\n" : "");
                break;
            }
        }
        // This line is matched only at column 0, and 14 is the length of "CreationTime: " with its
        // space. The fields above are matched after any indent.
        if (lLine.compare(0, 14, "CreationTime: ") == 0)
            lLine = std::string("CreationTime: \"2000-10-10 10:10:10:010\"") + (lLine.back() == '\n' ? "\n" : "");
        lOut += lLine;
        lAt = lEnd;
    }
    pBytes.assign(lOut.begin(), lOut.end());
}

// Builds the two base scenes that the first test damages. Each builder hands back the path
// WriteScene gives, and pBinary picks the file form, so one scene can be damaged in both
// encodings.
class ImportFuzz : public ImportTest {
protected:
    std::string Fixture(char const* pName, bool pBinary) {
        return WriteScene(
            pName,
            [pBinary](KVynSdkManager& m, KVynScene& s, KVynNode& r) {
                KVynNode* lArm = Child(m, r, "rig:arm");
                lArm->SetNodeAttribute(m.CreateKVynNull());
                KVynNode* lHip = Child(m, *lArm, "hip");
                lHip->SetNodeAttribute(m.CreateKVynSkeleton());
                // Names a host command must never run.
                Child(m, *lHip, "knee;VYNCANARY")->SetNodeAttribute(m.CreateKVynSkeleton());
                Child(m, r, "q`VYNCANARY`$x")->SetNodeAttribute(m.CreateKVynNull());
                KVynNode* lCam = Child(m, r, "shot");
                lCam->SetNodeAttribute(m.CreateKVynCamera());
                KVynMesh* lMesh = m.CreateKVynMesh();
                lMesh->InitControlPoints(4);
                // Bit 0 of i gives x and bit 1 gives y, so points 0 to 3 are (0,0), (1,0), (0,1)
                // and (1,1).
                for (int i = 0; i < 4; ++i) lMesh->GetControlPoints()[i] = KVynVector4(i & 1, i >> 1, 0, 1);
                lMesh->BeginPolygon();
                // The order 0, 1, 3, 2 walks round the edge of the square. Taking the points as 0,
                // 1, 2, 3 would cross over and give a bow-tie face.
                for (int p : {0, 1, 3, 2}) lMesh->AddPolygon(p);
                lMesh->EndPolygon();
                Child(m, *lArm, "skin")->SetNodeAttribute(lMesh);
                // Deformer seeds: a joint link and a relative cluster link.
                KVynLink* lJointLink = m.CreateKVynLink();
                lJointLink->SetLinkMode(KVynLink::kLinkNormalize);
                lJointLink->SetLink(lHip);
                // Each point gets 0.5 from this link, so its weights do not add up to one by
                // themselves. Point 1 also gets 0.25 from the cluster link below, 0.75 in all,
                // which puts one point under two links of different kinds.
                for (int i = 0; i < 4; ++i) lJointLink->AddControlPointIndex(i, 0.5);
                lMesh->AddLink(lJointLink);
                KVynLink* lClusterLink = m.CreateKVynLink();
                // This link drives the skin from the camera node, not from a skeleton joint, so
                // the import also meets a driver that is no joint.
                lClusterLink->SetLink(lCam);
                lClusterLink->SetUserData("Vesk_ClusterHint", "WeightedRelativeCluster");
                lClusterLink->AddControlPointIndex(1, 0.25);
                lMesh->AddLink(lClusterLink);
                // Shaded: materials by polygon, a texture and a user property
                // whose label a command must never run.
                lMesh->AddMaterial(m.CreateKVynMaterial("stone"), 0);
                lMesh->AddMaterial(m.CreateKVynMaterial("moss;VYNCANARY"), 0);
                lMesh->InitMaterialIndices(KVynMesh::kMeshByPolygon);
                // The mesh has a single polygon. Counting from 0, index 1 is the second material
                // added, so the name with the semicolon is the one the face refers to.
                lMesh->GetLayer(0)->GetMaterials()->indexArray.Add(1);
                KVynTexture* lTexture = m.CreateKVynTexture("bark");
                lTexture->SetFileName("maps/bark`VYNCANARY`.png");
                lTexture->SetScale(2.0, 3.0);
                lTexture->SetRotation(0.0, 0.0, 30.0);
                lMesh->AddTexture(lTexture, 0);
                lMesh->GetLayer(0)->GetTextures()->mappingMode = KVynLayerElement::kAllSame;
                lMesh->GetLayer(0)->GetTextures()->indexArray.Add(0);
                // The label mixes a double quote, semicolons, backticks and a dollar sign. Pasted
                // unescaped into a quoted command argument, the quote would end the string early
                // and what follows would be read as commands.
                KVynUserProperty* lLabelled = m.CreateKVynUserProperty("note", "Real", "x\";VYNCANARY;`VYNCANARY`$y");
                lLabelled->ModifyFlag(KVynUserProperty::kUser, true);
                lArm->AddProperty(lLabelled);
                KVynNurb* lNurb = m.CreateKVynNurb();
                lNurb->SetOrder(2, 2);
                // The point counts and the order have to be set before the knot loops below, which
                // take their lengths from the surface.
                lNurb->InitControlPoints(2, KVynNurb::eOpen, 2, KVynNurb::eOpen);
                for (int i = 0; i < 4; ++i) lNurb->GetControlPoints()[i] = KVynVector4(i & 1, 0, i >> 1, 1);
                // By the usual rule a direction with 2 points and order 2 has 2 + 2 = 4 knots,
                // filled here as 0, 0, 1, 1. The doubled end values make the flat patch reach its
                // corner points.
                for (int i = 0; i < lNurb->GetUKnotCount(); ++i) lNurb->GetUKnotVector()[i] = i < 2 ? 0 : 1;
                for (int i = 0; i < lNurb->GetVKnotCount(); ++i) lNurb->GetVKnotVector()[i] = i < 2 ? 0 : 1;
                Child(m, r, "patch")->SetNodeAttribute(lNurb);
                // Blend shapes on both geometries, one named with a prefix.
                for (KVynGeometry* g : {static_cast<KVynGeometry*>(lMesh), static_cast<KVynGeometry*>(lNurb)}) {
                    KVynShape* lShape = m.CreateKVynShape();
                    lShape->InitControlPoints(4);
                    for (int i = 0; i < 4; ++i) lShape->GetControlPoints()[i] = KVynVector4(i & 1, 1, i >> 1, 1);
                    g->AddShape(lShape, g == lMesh ? "Face.Smile" : "Bulge");
                    // Half weight by default, so the shape has an effect at rest even though this
                    // scene has no keys.
                    g->SetDefaultShape(0, 50.0);
                }
                // The text form cannot carry a double quote in a name.
                if (pBinary) Child(m, r, "say\"VYNCANARY\"")->SetNodeAttribute(m.CreateKVynNull());
                KVynPose* lPose = m.CreateKVynPose("bind", true);
                KVynMatrix lMatrix;
                // The pose refers to its node by name, with the "Model::" prefix that Child() was
                // not given. Only the hip is listed; the other nodes have no bind matrix.
                lPose->Add("Model::hip", lMatrix);
                s.AddPose(lPose);
            },
            pBinary);
    }
    // Animated: a light, an aimed camera in its group, limits that are no
    // number, and keys in "Take 001", with names a command must never run.
    std::string AnimatedFixture(char const* pName, bool pBinary) {
        return WriteScene(
            pName,
            [](KVynSdkManager& m, KVynScene& s, KVynNode& r) {
                KVynNode* lArm = Child(m, r, "rig:arm;VYNCANARY");
                lArm->SetNodeAttribute(m.CreateKVynNull());
                KVynNode* lHip = Child(m, *lArm, "hip`VYNCANARY`");
                lHip->SetNodeAttribute(m.CreateKVynSkeleton());
                KVynNode* lLamp = Child(m, r, "lamp");
                KVynLight* lLight = m.CreateKVynLight();
                lLight->SetLightType(KVynLightTypes::eSpot);
                lLamp->SetNodeAttribute(lLight);
                KVynNode* lGroup = Child(m, r, "view_group");
                lGroup->SetNodeAttribute(m.CreateKVynNull());
                KVynNode* lView = Child(m, *lGroup, "view");
                lView->SetNodeAttribute(m.CreateKVynCamera());
                KVynNode* lAim = Child(m, *lGroup, "view_aim");
                lAim->SetNodeAttribute(m.CreateKVynNull());
                KVynNode* lUp = Child(m, *lGroup, "view_up");
                lUp->SetNodeAttribute(m.CreateKVynNull());
                // The aim and up nodes are siblings of the camera under one group, and the camera
                // refers to them by link, not by parentage. Damage can therefore break the link
                // and leave the nodes, or the other way round.
                lView->SetTarget(lAim);
                lView->SetTargetUp(lUp);
                lArm->GetLimits().SetRotationLimitActive(true);
                // The value that is no number sits on X, whose minimum is switched on in the next
                // line together with Y. Z stays off, so one limit mixes a bad active axis, a good
                // active axis and an inactive one.
                lArm->GetLimits().mRotationLimits.SetLimitMin(KVynVector4(std::nan(""), 10, 0, 0));
                lArm->GetLimits().mRotationLimits.SetLimitMinActive(true, true, false);
                s.CreateTake("Take 001");
                KVynTakeInfo lInfo;
                lInfo.mName = "Take 001";
                s.SetTakeInfo(lInfo);
                auto Keys = [](KFCurve* pCurve, float a, float b) {
                    // A take node need not have every curve asked for below, such as light curves
                    // on a joint, so a null curve is passed over and one key list can serve all
                    // the nodes.
                    if (!pCurve) return;
                    vyntest::AddKey(pCurve, vyntest::Seconds(0.0), a);
                    vyntest::AddKey(pCurve, vyntest::Seconds(1.0), b);
                };
                // A blend-shape weight with keys.
                KVynNode* lFace = Child(m, r, "face");
                KVynMesh* lMesh = UnitSquare(m);
                lFace->SetNodeAttribute(lMesh);
                KVynShape* lShape = m.CreateKVynShape();
                lShape->InitControlPoints(4);
                for (int i = 0; i < 4; ++i) lShape->GetControlPoints()[i] = KVynVector4(i & 1, 2, i >> 1, 1);
                lMesh->AddShape(lShape, "Smile");
                // This node is made after CreateTake, so it may not hold the take yet. It is then
                // created and made current, because the weight channel fetched below belongs to
                // the current take node.
                if (!lFace->SetCurrentTakeNode("Take 001")) {
                    lFace->CreateTakeNode("Take 001");
                    lFace->SetCurrentTakeNode("Take 001");
                }
                // The channel is asked for after AddShape, since index 0 means the shape just
                // added. Its weight runs from 0 to 100 over one second.
                Keys(lMesh->GetShapeChannel(lFace->GetCurrentTakeNode(), 0), 0.0f, 100.0f);
                for (KVynNode* n : {lArm, lHip, lLamp, lView, lAim, lGroup}) {
                    n->SetCurrentTakeNode("Take 001");
                    KVynTakeNode* t = n->GetCurrentTakeNode();
                    if (!t) continue;
                    Keys(t->GetTranslationX(), 0.0f, 1.0f);
                    Keys(t->GetEulerRotationY(), 0.0f, 90.0f);
                    Keys(t->GetVisibility(), 1.0f, 0.0f);
                    Keys(t->GetLightIntensity(), 100.0f, 0.0f);
                    Keys(t->GetLightConeAngle(), 10.0f, 80.0f);
                    // The keys run to both ends of the circle, 0 and 360 degrees, where a
                    // conversion from angle to lens values through a tangent degenerates.
                    Keys(t->GetCameraFieldOfView(), 0.0f, 360.0f);
                    Keys(t->GetCameraRoll(), 0.0f, 45.0f);
                }
            },
            pBinary);
    }
};

TEST_F(ImportFuzz, DamagedFilesThroughTheImportRoad) {
    struct Case {
        char const* mName;
        bool mBinary;
        uint32_t mSeed;
        bool mAnimated;
    } const kCases[] = {{"fuzz.vyn", true, 9001u, false},
                        {"fuzztext.vyn", false, 9002u, false},
                        {"fuzzanim.vyn", true, 9003u, true},
                        {"fuzzanimtext.vyn", false, 9004u, true}};
    for (Case const& c : kCases) {
        std::vector<uint8_t> lBase =
            vyntest::ReadBytes(c.mAnimated ? AnimatedFixture(c.mName, c.mBinary) : Fixture(c.mName, c.mBinary));
        ASSERT_FALSE(lBase.empty());
        if (!c.mBinary) FixClock(lBase);
        int lRound = 0, lImported = 0;
        uint64_t lTargets = 0;
        // The range handed over is the whole file, header included, and each case has its own
        // seed. Everything inside the callback is set up anew per copy, apart from the counters,
        // which add up over the case.
        vyntest::ForEachDamagedCopy(mDir, lBase, 0, lBase.size(), c.mSeed, 40, [&](std::string const& pPath) {
            SCOPED_TRACE(pPath);
            vesk::ResetSession();
            // Every mode in turn; a new scene may discard what is there.
            SetMode(static_cast<KVynUserParams::ELoadMode>(lRound++ % 3));
            std::vector<uint8_t> const lBefore = vyntest::ReadBytes(pPath);
            VynVeskImport d;
            // Without this, a new-scene import in batch mode is refused while the host has unsaved
            // changes, and those copies would never get as far as the passes.
            d.SetDiscardChanges(true);
            d.SetTakeName("Take 001");
            d.SetSceneInspector([](KVynScene& s) { EXPECT_EQ("", vyntest::CheckScene(s)); });
            // A refused copy is no failure, since damage may well make a file unreadable. Only the
            // total is checked after the loop, so that the case cannot pass with every copy turned
            // away at the door.
            if (ImportFile(pPath, &d)) ++lImported;
            lTargets += vesk::ApiCount("MFnBlendShapeDeformer::addTarget");
            EXPECT_TRUE(vyntest::ReadBytes(pPath) == lBefore);
        });
        // Damage that keeps the file readable reaches the passes too.
        EXPECT_GT(lImported, 0) << c.mName;
        EXPECT_GT(lTargets, 0u) << c.mName << ": the blend shapes are reached";
    }
}

// Fills the stack the next calls' locals take with one byte, so a value read
// before it is written shows as a difference between two patterns.
__attribute__((noinline)) void FillStack(unsigned char pByte) {
    // volatile keeps the writes from being dropped as dead stores, and noinline on the function
    // gives the array a frame of its own. That frame is released on return with the bytes still in
    // it, and the next call's locals land on them.
    volatile unsigned char lBytes[64 * 1024];
    for (size_t i = 0; i < sizeof(lBytes); ++i) lBytes[i] = pByte;
}

// Damaged copies whose skins are bound through bind poses the host places:
// each import's scene comes from its file alone, sound and the same whatever
// ran before it.
TEST_F(ImportFuzz, DamagedSkinsSameWhateverRanBefore) {
    struct Seed {
        char const* mName;
        int mMode;
    } const kSeeds[] = {{"hostimport-bindpose-damaged.vyn", 2},
                        {"hostimport-skin-damaged-text.vyn", 0},
                        // Its mesh lost a point and its face: the links still name the point.
                        {"hostimport-skin-points-damaged-text.vyn", 0},
                        // Its joint lost the connection to its parent: the link still names it.
                        {"hostimport-skin-driver-damaged-text.vyn", 0}};
    auto Import = [this](Seed const& pSeed, unsigned char pStale) {
        std::string const lPath = vyntest::DataPath(std::string("../fuzz/seeds/") + pSeed.mName);
        std::vector<uint8_t> const lBefore = vyntest::ReadBytes(lPath);
        // An ASSERT here would not compile, because it returns without a value and this lambda
        // returns a string.
        EXPECT_FALSE(lBefore.empty()) << lPath;
        vesk::ResetSession();
        SetMode(static_cast<KVynUserParams::ELoadMode>(pSeed.mMode));
        VynVeskImport d;
        d.SetDiscardChanges(true);
        d.SetTakeName("Take 001");
        // Stays empty when the import stops before the inspector runs. The comparison below then
        // still demands the same outcome in every run.
        std::string lScene;
        d.SetSceneInspector([&lScene](KVynScene& s) {
            EXPECT_EQ("", vyntest::CheckScene(s));
            lScene = vyntest::DumpScene(s);
        });
        // Must stay directly before the import: a call in between would overwrite part of the
        // pattern with its own frame.
        FillStack(pStale);
        ImportFile(lPath, &d);
        EXPECT_TRUE(vyntest::ReadBytes(lPath) == lBefore);
        return lScene;
    };
    std::vector<std::string> lAlone;
    // The reference dumps, one per seed in table order, taken over a stack of zeros. A stale
    // double would read as 0.0 here.
    for (Seed const& lSeed : kSeeds) lAlone.push_back(Import(lSeed, 0));
    // Other patterns change what a stale read yields: eight 0xFF bytes make a double that is no
    // number, eight 0x7F bytes a huge one. From the second round of imports on, the first seed
    // also follows the last one, where its reference run had nothing before it.
    for (unsigned char lStale : {0x7F, 0xFF, 0x41}) {
        for (size_t i = 0; i < sizeof(kSeeds) / sizeof(kSeeds[0]); ++i) {
            SCOPED_TRACE(kSeeds[i].mName);
            EXPECT_EQ(lAlone[i], Import(kSeeds[i], lStale));
        }
    }
}

}  // namespace
}  // namespace vynsdk_400
