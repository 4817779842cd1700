// Materials and textures on the export road: shader values into materials,
// the texture placement, layered textures by layer, texture uses keyed by
// layer and index, the material step of surfaces, and failed host calls.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynnurb.h"
#include "attributes/kvyntexture.h"
#include "exporttest.h"
#include "host/export/klayermapping.h"
#include "host/export/vynveskexport.h"
#include "host/vynvesknode.h"
#include "vesk/mfndagnode.h"
#include "vesk/mfnnurbssurface.h"
#include "vesk/mitdependencynodes.h"
#include "vesk/mplug.h"
#include "vesk/mselectionlist.h"
#include "vesk/veskhost.h"
#include "vesktest.h"

namespace vynsdk_400 {
namespace {

using vesktest::Cmd;

// Every node with its kind, and every connection: what an export must give
// back as it found it.
std::set<std::string> SceneState() {
    // A set makes the result independent of the order in which the host lists its nodes, so two
    // snapshots compare with ==. Attribute values are not recorded, only names, kinds and
    // connections.
    std::set<std::string> lState;
    for (MItDependencyNodes it; !it.isDone(); it.next()) {
        MFnDependencyNode lNode(it.item());
        lState.insert(std::string("node ") + lNode.name().asChar() + " " + lNode.typeName().asChar());
        MPlugArray lPlugs;
        lNode.getConnections(lPlugs);
        for (unsigned i = 0; i < lPlugs.length(); ++i) {
            MPlugArray lSources;
            // Only sources are asked for, so a connection is recorded from its destination end, as
            // in "link tex.outColor s.color", and not a second time from the other end.
            lPlugs[i].connectedTo(lSources, true, false);
            for (unsigned j = 0; j < lSources.length(); ++j)
                lState.insert(std::string("link ") + lSources[j].info().asChar() + " " + lPlugs[i].info().asChar());
        }
    }
    return lState;
}

// Most tests here call single material steps on toolkit nodes that the fixture makes by hand; only
// the test of the whole road runs Export. The helpers build the host side with commands and
// therefore need a scene in which their node names are still free.
class ExportMaterial : public ExportTest {
protected:
    // A toolkit node for the host transform, with a mesh or a surface.
    VynVeskNode* Node(VynVeskExport& pExport, std::string const& pTransform, bool pSurface) {
        MDagPath lPath = vesktest::PathNamed(pTransform);
        VynVeskNode* lNode = pExport.GetManager().CreateVynVeskNode(pTransform.c_str(), &lPath);
        // The attribute starts empty and takes nothing from the host shape. A test that needs
        // control points must set them itself, as the placement test does. The kind chosen here
        // decides how the export treats the node, whatever shape the host has under the transform.
        if (pSurface)
            lNode->SetNodeAttribute(pExport.GetManager().CreateKVynNurb());
        else
            lNode->SetNodeAttribute(pExport.GetManager().CreateKVynMesh());
        return lNode;
    }
    // A file texture with a placement node.
    static void FileTexture(std::string const& pName, std::string const& pFile) {
        // The placement node is named after the texture with "Place" added, so tests set its
        // values through names such as texPlace.repeatU. The file name is set as a string
        // attribute and the file itself need not exist.
        Cmd("shadingNode -at file -n " + pName);
        Cmd("setAttr -type \"string\" " + pName + ".fileTextureName \"" + pFile + "\"");
        Cmd("shadingNode -au place2dTexture -n " + pName + "Place");
        Cmd("connectAttr " + pName + "Place.outUV " + pName + ".uvCoord");
    }
    // A surface under a transform, shaded by a new Phong shader.
    static void ShadedSurface(std::string const& pName, std::string const& pShader) {
        // The order matters: the shading group must exist before the shader can be connected to it
        // and before the surface can be made its member. The group takes the shader's name with
        // "SG" added.
        Cmd("createNode transform -n " + pName);
        Cmd("createNode nurbsSurface -n " + pName + "Shape -p " + pName);
        Cmd("shadingNode -as phong -n " + pShader);
        Cmd("sets -renderable true -noSurfaceShader true -empty -name " + pShader + "SG");
        Cmd("connectAttr -f " + pShader + ".outColor " + pShader + "SG.surfaceShader");
        Cmd("sets -e -forceElement " + pShader + "SG " + pName);
    }
};

// The shader's values into its material, by the function sets that take it.
TEST_F(ExportMaterial, ShaderValuesBecomeMaterialValues) {
    // A value of -1 stands for the toolkit's own default, which is read from a fresh material. The
    // shininess is the power divided by 128 and held within 0 and 1: 20 gives 0.15625, 200 would
    // give 1.5625 and becomes 1, and -5 becomes 0. The opacity is 1 less the transparency: 0.3,
    // 0.6 and 0.9 have the mean 0.6, which leaves 0.4.
    struct Row {
        char const* mWhat;
        char const* mKind;
        std::vector<std::string> mSets;  // setAttr texts on node "s"
        double mShininess, mOpacity;
        double mDiffuse, mAmbient, mSpecular;  // red components
    } const kRows[] = {
        {"lambert with transparency", "lambert", {"s.transparency 0.3 0.6 0.9", "s.color 0.25 0 0", "s.ambientColor 0.125 0 0"}, -1, 0.4, 0.25, 0.125, -1},
        {"phong, power 200", "phong", {"s.cosinePower 200", "s.specularColor 0.75 0 0"}, 1.0, 1.0, 0.5, 0.0, 0.75},
        {"phong, power 20", "phong", {"s.cosinePower 20"}, 0.15625, 1.0, 0.5, 0.0, 0.5},
        {"phong, power below 0", "phong", {"s.cosinePower -5"}, 0.0, 1.0, 0.5, 0.0, 0.5},
        {"blinn: reflective and Lambertian", "blinn", {"s.specularColor 0.25 0 0"}, -1, 1.0, 0.5, 0.0, 0.25},
        {"surface shader: grey only", "surfaceShader", {}, -1, -1, 0.5, 0.5, -1},
    };
    for (Row const& r : kRows) {
        SCOPED_TRACE(r.mWhat);
        // Each row names its nodes "s" and "t" again, so the scene must be emptied first.
        Cmd("file -f -new");
        Cmd(std::string("shadingNode -as ") + r.mKind + " -n s");
        for (std::string const& lSet : r.mSets) Cmd("setAttr " + lSet);
        Cmd("createNode transform -n t");
        VynVeskExport lExport;
        VynVeskNode* lNode = Node(lExport, "t", false);
        MObject lShader = vesktest::NodeNamed("s");
        // This material is never filled from a shader, so it shows the defaults that a row's -1
        // refers to without writing them into the test.
        KVynMaterial lFresh(lExport.GetManager(), "fresh");
        int const lIndex = lExport.DefineMaterial("s", lShader, lNode->GetGeometry());
        ASSERT_EQ(lIndex, 0);
        // Defined once per name: the same index again, no second material.
        EXPECT_EQ(lExport.DefineMaterial("s", lShader, lNode->GetGeometry()), 0);
        // The second call above must not have connected the material to the geometry again.
        EXPECT_EQ(lNode->GetGeometry()->GetMaterialCount(0), 1);
        KVynMaterial* m = lNode->GetGeometry()->GetMaterial(0, 0);
        ASSERT_NE(m, nullptr);
        EXPECT_STREQ(m->GetName(), "Material::s");
        EXPECT_NEAR(m->GetShininess(), r.mShininess < 0 ? lFresh.GetShininess() : r.mShininess, 1e-12);
        EXPECT_NEAR(m->GetOpacity(), r.mOpacity < 0 ? lFresh.GetOpacity() : r.mOpacity, 1e-6);
        EXPECT_NEAR(m->GetDiffuse().mRed, r.mDiffuse, 1e-6);
        EXPECT_NEAR(m->GetAmbient().mRed, r.mAmbient, 1e-6);
        EXPECT_NEAR(m->GetSpecular().mRed, r.mSpecular < 0 ? lFresh.GetSpecular().mRed : r.mSpecular, 1e-6);
    }
    // No shader at all: the empty name's material, grey.
    VynVeskExport lExport;
    // The transform "t" is still there from the last row, since no new scene was opened after the
    // loop.
    VynVeskNode* lNode = Node(lExport, "t", false);
    MObject lNull;
    int const lIndex = lExport.DefineMaterial("", lNull, lNode->GetGeometry());
    // The returned index is used for the look-up, so the test does not depend on where the
    // material lands in the list.
    ASSERT_GE(lIndex, 0);
    EXPECT_NEAR(lNode->GetGeometry()->GetMaterial(lIndex, 0)->GetDiffuse().mGreen, 0.5, 1e-12);
}

// Placement values into the texture: meshes as given, surfaces swapped and
// mirrored, closed directions shifted by two spans unless they have no
// control point.
TEST_F(ExportMaterial, PlacementIntoTheTexture) {
    // A mesh takes offset less frame translation: 0.25 - 0.5 = -0.25 in U and 0.125 - 0.75 =
    // -0.625 in V. A surface has the opposite signs, 0.25 and 0.625, and its two repeats change
    // places, so (2, 3) becomes (3, 2); the translations keep their own directions.
    struct Row {
        char const* mWhat;
        bool mSurface;
        KVynNurb::ENurbType mUType, mVType;
        // A closed direction shifts the other one by 2 divided by its number of points. Closed in
        // U with 4 points adds 0.5 to V; closed in V with 5 points adds 0.4 to U. With a count of
        // 0 there is nothing to divide by, so no shift is made.
        int mUCount, mVCount;
        // A quarter turn adds 1 to the translation in U for a mesh, -0.25 + 1 = 0.75, and in V for
        // a surface, 0.625 + 1 = 1.625. The surface also turns the other way, by -90.
        double mRotateUv;  // degrees
        double mScale[2], mTranslation[2], mRotationW;
        bool mSwap;
    } const kRows[] = {
        // oU 0.25, oV 0.125, tU 0.5, tV 0.75, repeat (2, 3), rotateFrame 0.
        {"mesh, no rotation", false, KVynNurb::eOpen, KVynNurb::eOpen, 0, 0, 0.0, {2, 3}, {-0.25, -0.625}, 0.0, false},
        {"mesh, rotateUV 90", false, KVynNurb::eOpen, KVynNurb::eOpen, 0, 0, 90.0, {2, 3}, {0.75, -0.625}, 90.0, false},
        {"open surface", true, KVynNurb::eOpen, KVynNurb::eOpen, 4, 4, 90.0, {3, 2}, {0.25, 1.625}, -90.0, true},
        {"closed in U, 4 points", true, KVynNurb::eClosed, KVynNurb::eOpen, 4, 5, 0.0, {3, 2}, {0.25, 0.625 + 0.5}, 0.0, true},
        {"closed in V, 5 points", true, KVynNurb::eOpen, KVynNurb::eClosed, 4, 5, 0.0, {3, 2}, {0.25 + 0.4, 0.625}, 0.0, true},
        {"closed without points", true, KVynNurb::eClosed, KVynNurb::eClosed, 0, 0, 0.0, {3, 2}, {0.25, 0.625}, 0.0, true},
    };
    for (Row const& r : kRows) {
        SCOPED_TRACE(r.mWhat);
        Cmd("file -f -new");
        Cmd("createNode transform -n t");
        FileTexture("tex", "/maps/wood.tif");
        for (char const* lSet : {"texPlace.offsetU 0.25", "texPlace.offsetV 0.125", "texPlace.translateFrameU 0.5",
                                 "texPlace.translateFrameV 0.75", "texPlace.repeatU 2", "texPlace.repeatV 3"})
            Cmd(std::string("setAttr ") + lSet);
        Cmd("setAttr texPlace.rotateUV " + std::to_string(r.mRotateUv));
        VynVeskExport lExport;
        VynVeskNode* lNode = Node(lExport, "t", r.mSurface);
        // The control points must be in place before SetTexture, because the shift for closed
        // directions depends on their number. Mesh rows hold no surface to set them on.
        if (r.mSurface) lNode->GetNurb()->InitControlPoints(r.mUCount, r.mUType, r.mVCount, r.mVType);
        KLayerMapping lMapping(1, KVynLayerElement::kAllSame, KVynLayerElement::kByPolygon, KVynLayerElement::kAllSame);
        MObject lFile = vesktest::NodeNamed("tex");
        ASSERT_TRUE(lExport.SetTexture(lNode, lFile, lMapping, 0, 0, 1.0f, 0));
        KVynTexture* t = lNode->GetGeometry()->GetTexture(0, 0);
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t->GetFileName(), "/maps/wood.tif");
        // The texture keeps single precision.
        EXPECT_NEAR(t->GetScaleU(), r.mScale[0], 1e-6);
        EXPECT_NEAR(t->GetScaleV(), r.mScale[1], 1e-6);
        EXPECT_NEAR(t->GetTranslationU(), r.mTranslation[0], 1e-6);
        EXPECT_NEAR(t->GetTranslationV(), r.mTranslation[1], 1e-6);
        EXPECT_NEAR(t->GetRotationW(), r.mRotationW, 1e-5);
        EXPECT_EQ(t->GetSwapUV(), r.mSwap);
    }
}

// Input e of a layered texture goes to layer n - e - 1, with its blend mode
// and alpha; a missing file name gives no texture and says so.
TEST_F(ExportMaterial, LayeredTextureInputsGoToLayersFromTheTop) {
    Cmd("createNode transform -n t");
    Cmd("shadingNode -as lambert -n s");
    Cmd("shadingNode -at layeredTexture -n stack");
    Cmd("connectAttr stack.outColor s.color");
    // The names follow the host's order, in which input 0 lies on top; with three inputs it must
    // therefore end up in layer 2.
    char const* kFiles[3] = {"/maps/top.tif", "/maps/middle.tif", "/maps/bottom.tif"};
    for (int e = 0; e < 3; ++e) {
        std::string const lName = "in" + std::to_string(e);
        FileTexture(lName, kFiles[e]);
        Cmd("connectAttr " + lName + ".outColor stack.inputs[" + std::to_string(e) + "].color");
        // The alphas 0.25, 0.5 and 0.75 all differ, so an input that lands in the wrong layer
        // shows up.
        Cmd("setAttr stack.inputs[" + std::to_string(e) + "].alpha " + std::to_string(0.25 * (e + 1)));
    }
    // Mode 6 must come out as modulate and mode 4 as add. Input 2 keeps the host's default mode,
    // which comes out as translucent.
    Cmd("setAttr stack.inputs[0].blendMode 6");
    Cmd("setAttr stack.inputs[1].blendMode 4");
    VynVeskExport lExport;
    VynVeskNode* lNode = Node(lExport, "t", false);
    KLayerMapping lMapping(2, KVynLayerElement::kAllSame, KVynLayerElement::kByPolygon, KVynLayerElement::kAllSame);
    MObject lShader = vesktest::NodeNamed("s");
    ASSERT_TRUE(lExport.DefineTextures(lShader, lNode, lMapping));
    KVynGeometry* g = lNode->GetGeometry();
    ASSERT_EQ(g->GetLayerCount(), 3);
    KVynLayerElementTexture::EBlendMode const kBlend[3] = {KVynLayerElementTexture::kModulate, KVynLayerElementTexture::kAdd,
                                                          KVynLayerElementTexture::kTranslucent};
    for (int e = 0; e < 3; ++e) {
        SCOPED_TRACE(e);
        // This undoes the reversal: input 0 is looked up in layer 2, input 1 in layer 1 and input
        // 2 in layer 0.
        KVynLayerElementTexture* lElement = g->GetLayer(2 - e)->GetTextures();
        ASSERT_NE(lElement, nullptr);
        EXPECT_EQ(lElement->blendMode, kBlend[e]);
        EXPECT_EQ(lElement->referenceMode, KVynLayerElement::kIndexToDirect);
        KVynTexture* t = g->GetTexture(0, static_cast<unsigned>(2 - e));
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t->GetFileName(), kFiles[e]);
        // The blend mode is held both by the layer's element and by the texture itself, in two
        // different enum types, hence the casts to int.
        EXPECT_EQ(static_cast<int>(t->GetBlendMode()), static_cast<int>(kBlend[e]));
        EXPECT_NEAR(t->GetDefaultAlpha(), 0.25 * (e + 1), 1e-6);
    }
    // The layer list in first-use order, one key per layer.
    ASSERT_EQ(lMapping.GetLayerCount(), 3);
    // The inputs are walked from 0 upwards, so the first layer used is 2 and the last is 0.
    EXPECT_EQ(lMapping.GetLayer(0), 2);
    EXPECT_EQ(lMapping.GetLayer(2), 0);
    // DefineTextures sets up textures only. The material's index and its flag are filled in by
    // hand so that FillLayerData has a material to enter on layer 0.
    lMapping.mMaterialIndex = 0;
    lMapping.mMaterialDefined = true;
    lExport.FillLayerData(&lMapping, g, true);
    for (int l = 0; l < 3; ++l) EXPECT_EQ(g->GetLayer(l)->GetTextures()->indexArray.GetCount(), 1);
    EXPECT_EQ(g->GetLayer(0)->GetMaterials()->indexArray.GetCount(), 1);

    // Without a file name the texture is skipped, with the host's message.
    Cmd("file -f -new");
    Cmd("createNode transform -n t");
    Cmd("shadingNode -as lambert -n s");
    Cmd("shadingNode -at layeredTexture -n stack");
    Cmd("connectAttr stack.outColor s.color");
    Cmd("shadingNode -at file -n named");
    Cmd("shadingNode -at file -n unnamed");
    Cmd("setAttr -type \"string\" named.fileTextureName \"/maps/named.tif\"");
    Cmd("connectAttr named.outColor stack.inputs[0].color");
    Cmd("connectAttr unnamed.outColor stack.inputs[1].color");
    VynVeskExport lSecond;
    lNode = Node(lSecond, "t", false);
    KLayerMapping lMissing(1, KVynLayerElement::kAllSame, KVynLayerElement::kByPolygon, KVynLayerElement::kAllSame);
    lShader = vesktest::NodeNamed("s");
    // The second read of a string fails. Input 0 is read first and gets its name, so the fault
    // hits the input fed by "unnamed".
    vesk::FailNth("MPlug::getValue(MString)", 2);
    // A skipped texture does not make the whole step fail: the result is still true, and the
    // message is the only sign of it.
    EXPECT_TRUE(lSecond.DefineTextures(lShader, lNode, lMissing));
    bool lSaid = false;
    for (std::string const& lError : vesk::Errors()) lSaid = lSaid || lError.find("Cannot find the texture file name.") != std::string::npos;
    EXPECT_TRUE(lSaid);
    // Only the named texture, in layer 1; the mapping lacks layer 0, so it
    // adds no material index.
    EXPECT_EQ(lMissing.GetLayerCount(), 1);
    // With two inputs, input 0 goes to layer 2 - 0 - 1 = 1, and the skipped input 1 would have
    // been layer 0.
    EXPECT_EQ(lMissing.GetLayer(0), 1);
    lMissing.mMaterialIndex = 0;
    lSecond.FillLayerData(&lMissing, lNode->GetGeometry(), true);
    // Layer 0 may be absent or present without materials; both mean that no material index was
    // added.
    EXPECT_TRUE(lNode->GetGeometry()->GetLayer(0) == nullptr || lNode->GetGeometry()->GetLayer(0)->GetMaterials() == nullptr);
}

// Texture uses are told apart by (layer, index): 1,025 textures on one
// layer keep their own indices, and a texture on layers 0 and 2 is in both
// layers' lists with each layer's own index.
TEST_F(ExportMaterial, TextureUsesKeyedByLayerAndIndex) {
    Cmd("createNode transform -n t");
    // The last of 1,025 textures has index 1024. If layer and index were packed into one number as
    // layer * 1024 + index, that texture could not be told from the first one of layer 1.
    int const kCount = 1025;
    VynVeskExport lExport;
    VynVeskNode* lNode = Node(lExport, "t", false);
    KVynGeometry* g = lNode->GetGeometry();
    // Each texture has its own mapping, which must live on until the second loop hands it to
    // FillLayerData.
    std::vector<std::unique_ptr<KLayerMapping>> lMappings;
    for (int i = 0; i < kCount; ++i) {
        std::string const lName = "tex" + std::to_string(i);
        Cmd("shadingNode -at file -n " + lName);
        Cmd("setAttr -type \"string\" " + lName + ".fileTextureName \"/maps/" + lName + ".tif\"");
        lMappings.emplace_back(new KLayerMapping(kCount, KVynLayerElement::kAllSame, KVynLayerElement::kByPolygon,
                                                 KVynLayerElement::kByPolygon));
        MObject lFile = vesktest::NodeNamed(lName);
        ASSERT_TRUE(lExport.SetTexture(lNode, lFile, *lMappings.back(), 0, 0, 1.0f, 0));
    }
    // The mode is set to by-polygon before the second loop, where each FillLayerData call stands
    // for one polygon and is to add one index. The layer then holds 1,025 indices, as checked
    // below.
    g->GetLayer(0)->GetTextures()->mappingMode = KVynLayerElement::kByPolygon;
    for (int i = 0; i < kCount; ++i) {
        lMappings[static_cast<size_t>(i)]->mMaterialIndex = 0;
        lExport.FillLayerData(lMappings[static_cast<size_t>(i)].get(), g, true);
    }
    KVynLayerElementTexture* lElement = g->GetLayer(0)->GetTextures();
    ASSERT_EQ(lElement->directArray.GetCount(), kCount);
    ASSERT_EQ(lElement->indexArray.GetCount(), kCount);
    EXPECT_EQ(lElement->indexArray[1024], 1024);
    // The look-up takes two steps: the index array gives a place in the direct array, and that
    // place holds the texture.
    EXPECT_STREQ(lElement->directArray[lElement->indexArray[1024]]->GetFileName(), "/maps/tex1024.tif");
    // A texture at index 1024 of layer 0 is not the first of layer 1.
    KLayerMapping lKeys(1, KVynLayerElement::kAllSame, KVynLayerElement::kAllSame, KVynLayerElement::kAllSame);
    lKeys.AddData(0, 1024, MObject());
    // The three calls carry two different pairs. The repeated (0, 1024) must find its existing
    // key, while (1, 0) needs a key of its own.
    lKeys.AddData(1, 0, MObject());
    lKeys.AddData(0, 1024, MObject());
    ASSERT_EQ(lKeys.GetKeyCount(), 2);
    EXPECT_EQ(lKeys.GetUseCount(0), 1);
    EXPECT_EQ(lKeys.GetKey(lKeys.KeyOfLayer(1)).mTextureIndex, 0);

    // One file texture on layer 0 (second in its list, after "other") and
    // as input 0 of a three-input layered texture, so on layer 2.
    Cmd("file -f -new");
    Cmd("createNode transform -n t");
    FileTexture("shared", "/maps/shared.tif");
    FileTexture("other", "/maps/other.tif");
    for (char const* lShader : {"c", "a", "b"}) Cmd(std::string("shadingNode -as lambert -n ") + lShader);
    Cmd("shadingNode -at layeredTexture -n stack");
    Cmd("connectAttr other.outColor c.color");
    Cmd("connectAttr shared.outColor a.color");
    Cmd("connectAttr stack.outColor b.color");
    // Of three inputs, input 0 goes to layer 2, so "shared" is used there as well as on layer 0
    // through shader "a". Inputs 1 and 2 put "other" on layers 1 and 0.
    Cmd("connectAttr shared.outColor stack.inputs[0].color");
    Cmd("connectAttr other.outColor stack.inputs[1].color");
    Cmd("connectAttr other.outColor stack.inputs[2].color");
    VynVeskExport lSecond;
    lNode = Node(lSecond, "t", false);
    g = lNode->GetGeometry();
    KLayerMapping lC(3, KVynLayerElement::kAllSame, KVynLayerElement::kByPolygon, KVynLayerElement::kAllSame);
    KLayerMapping lA(3, KVynLayerElement::kAllSame, KVynLayerElement::kByPolygon, KVynLayerElement::kAllSame);
    KLayerMapping lB(3, KVynLayerElement::kAllSame, KVynLayerElement::kByPolygon, KVynLayerElement::kAllSame);
    // The order of the shaders matters. "c" goes first and makes "other" the first texture of
    // layer 0, so "shared", which comes with "a", gets index 1 there. "b" then uses both textures
    // again.
    for (auto& lUse : std::vector<std::pair<char const*, KLayerMapping*>>{{"c", &lC}, {"a", &lA}, {"b", &lB}}) {
        MObject lShader = vesktest::NodeNamed(lUse.first);
        ASSERT_TRUE(lSecond.DefineTextures(lShader, lNode, *lUse.second));
    }
    // The three shaders make five texture uses, yet each host texture becomes only one toolkit
    // texture.
    EXPECT_EQ(lSecond.GetManager().GetKVynTextureCount(), 2);
    KVynTexture* lShared = g->GetTexture(1, 0);
    ASSERT_NE(lShared, nullptr);
    EXPECT_STREQ(lShared->GetFileName(), "/maps/shared.tif");
    EXPECT_EQ(lA.GetKey(0).mLayer, 0);
    EXPECT_EQ(lA.GetKey(0).mTextureIndex, 1);
    // KeyOfLayer takes a place in the mapping's list of layers, not a layer number. The list is in
    // first-use order, so place 0 of this mapping is layer 2.
    int const lTop = lB.KeyOfLayer(0);
    ASSERT_GE(lTop, 0);
    EXPECT_EQ(lB.GetKey(lTop).mLayer, 2);
    ASSERT_GE(lB.GetKey(lTop).mTextureIndex, 0);
    // The index belongs to layer 2's own list. Using the index 1 from layer 0 here could reach
    // another texture or none.
    EXPECT_EQ(g->GetTexture(lB.GetKey(lTop).mTextureIndex, 2), lShared);
    lB.mMaterialIndex = 0;
    lSecond.FillLayerData(&lB, g, true);
    KVynLayerElementTexture* lLayer2 = g->GetLayer(2)->GetTextures();
    ASSERT_EQ(lLayer2->indexArray.GetCount(), 1);
    ASSERT_LT(lLayer2->indexArray[0], lLayer2->directArray.GetCount());
    // Both layers must lead to the same texture object, not to a copy with the same file name.
    EXPECT_EQ(lLayer2->directArray[lLayer2->indexArray[0]], lShared);
}

// The material step of a surface node: the shading group of its shape, one
// material all the same, the texture in layer 0, textured shading.
TEST_F(ExportMaterial, SurfaceNodeGetsItsShadingGroupsMaterial) {
    ShadedSurface("patch", "shiny");
    FileTexture("tex", "/maps/patch.tif");
    Cmd("connectAttr tex.outColor shiny.color");
    VynVeskExport lExport;
    VynVeskNode* lNode = Node(lExport, "patch", true);
    // Only the node is passed in; the step has to get from its host path to the shape, the shading
    // group and the shader by itself.
    lExport.SetNodeGeometryMaterial(lNode);
    KVynGeometry* g = lNode->GetGeometry();
    ASSERT_GE(g->GetLayerCount(), 1);
    KVynLayerElementMaterial* lMaterials = g->GetLayer(0)->GetMaterials();
    ASSERT_NE(lMaterials, nullptr);
    EXPECT_EQ(lMaterials->mappingMode, KVynLayerElement::kAllSame);
    ASSERT_EQ(lMaterials->indexArray.GetCount(), 1);
    KVynMaterial* m = g->GetMaterial(lMaterials->indexArray[0], 0);
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->GetName(), "Material::shiny");
    // Textured: ambient and diffuse grey.
    EXPECT_NEAR(m->GetAmbient().mRed, 0.5, 1e-12);
    KVynLayerElementTexture* lTextures = g->GetLayer(0)->GetTextures();
    ASSERT_NE(lTextures, nullptr);
    EXPECT_EQ(lTextures->mappingMode, KVynLayerElement::kAllSame);
    ASSERT_EQ(lTextures->indexArray.GetCount(), 1);
    EXPECT_STREQ(g->GetTexture(lTextures->indexArray[0], 0)->GetFileName(), "/maps/patch.tif");
    EXPECT_EQ(lNode->GetShadingMode(), KVynNode::eTextureShading);

    // The unused look-ups: the last child of a kind, a plug's single source.
    MDagPath lPatch = vesktest::PathNamed("patch");
    // The result is the child's index, so 0 means found in first place and -1 means that no child
    // is of that kind.
    EXPECT_EQ(VynVeskExport::GetLastChildOfThisType(&lPatch, MFn::kNurbsSurface), 0);
    EXPECT_EQ(VynVeskExport::GetLastChildOfThisType(&lPatch, MFn::kMesh), -1);
    MObject lShiny = vesktest::NodeNamed("shiny");
    EXPECT_TRUE(VynVeskExport::FindPlug(lShiny, "color") == vesktest::NodeNamed("tex"));
    // An attribute without a source and an attribute that does not exist both give a null object,
    // so a caller cannot tell them apart by the result.
    EXPECT_TRUE(VynVeskExport::FindPlug(lShiny, "transparency").isNull());
    EXPECT_TRUE(VynVeskExport::FindPlug(lShiny, "nope").isNull());

    // A mesh node, or a shape in no shading group, is left alone.
    Cmd("createNode transform -n bare");
    Cmd("createNode nurbsSurface -n bareShape -p bare");
    VynVeskNode* lBare = Node(lExport, "bare", true);
    lExport.SetNodeGeometryMaterial(lBare);
    EXPECT_EQ(lBare->GetGeometry()->GetMaterialCount(0), 0);
    // The host transform is the same shaded "patch" as before, but the toolkit node carries a
    // mesh. The kind of the toolkit attribute therefore decides that nothing is done.
    VynVeskNode* lMeshNode = Node(lExport, "patch", false);
    lExport.SetNodeGeometryMaterial(lMeshNode);
    EXPECT_EQ(lMeshNode->GetGeometry()->GetLayerCount(), 0);
}

// A failing host call of each kind the material step makes: no crash, the
// fault reported, the host scene as it was, and what was made stays sound.
TEST_F(ExportMaterial, FailedHostCallsAreSkipped) {
    char const* const kKinds[] = {
        "MFnDagNode::getConnectedSetsAndMembers",
        "MFnSet::MFnSet",
        "MFnSet::restriction",
        "MFnDependencyNode::findPlug",
        "MPlug::connectedTo",
        "MFnDependencyNode::name",
        "MFnPhongShader::cosPower",
        "MFnReflectShader::specularColor",
        "MFnLambertShader::color",
        "MFnLambertShader::transparency",
        "MPlug::getValue(MString)",
        "MPlug::getValue",
        "MPlug::elementByPhysicalIndex",
        "MPlug::child",
        "MDagPath::childCount",
        "MDagPath::instanceNumber",
    };
    for (char const* lKind : kKinds) {
        SCOPED_TRACE(lKind);
        Cmd("file -f -new");
        ShadedSurface("patch", "shiny");
        FileTexture("tex", "/maps/patch.tif");
        FileTexture("deep", "/maps/deep.tif");
        // The layered texture makes the step walk array elements and their children, so the kinds
        // of call listed for plugs come up as well.
        Cmd("shadingNode -at layeredTexture -n stack");
        Cmd("connectAttr stack.outColor shiny.color");
        Cmd("connectAttr tex.outColor stack.inputs[0].color");
        Cmd("connectAttr deep.outColor stack.inputs[1].color");
        Cmd("setAttr texPlace.repeatU 2");
        // The snapshot is taken once the scene is complete and before any fault is set, since
        // SceneState makes host calls of its own.
        std::set<std::string> const lBefore = SceneState();
        VynVeskExport lExport;
        VynVeskNode* lNode = Node(lExport, "patch", true);
        // The count from before the step shows afterwards whether the step made this kind of call
        // at all; a kind that no longer occurs would otherwise pass without testing anything.
        uint64_t const lCalls = vesk::ApiCount(lKind);
        vesk::ClearRecord();
        // The fault is set as the last thing before the step, so that building the scene and the
        // node cannot use it up. The record is cleared first and then holds only what the step
        // caused.
        vesk::FailNth(lKind, 1);
        lExport.SetNodeGeometryMaterial(lNode);
        // Faults are cleared before the second snapshot, because SceneState reads names and
        // connections through the same host calls.
        vesk::ClearFaults();
        ASSERT_GT(vesk::ApiCount(lKind), lCalls) << "the step makes no such call";
        bool lFired = false;
        for (vesk::RecordEntry const& e : vesk::Record()) lFired = lFired || e.kind == vesk::RecordEntry::kFault;
        // The count above shows that the call was made; the record shows that it really failed.
        EXPECT_TRUE(lFired);
        EXPECT_EQ(SceneState(), lBefore);
        // Whatever was filled in refers only to what exists.
        KVynGeometry* g = lNode->GetGeometry();
        for (int l = 0; l < g->GetLayerCount(); ++l) {
            // After a fault a layer may lack its materials or its textures, so each element is
            // looked at only if it exists.
            if (KVynLayerElementMaterial* m = g->GetLayer(l)->GetMaterials()) {
                for (int i = 0; i < m->indexArray.GetCount(); ++i) {
                    EXPECT_GE(m->indexArray[i], 0);
                    EXPECT_LT(m->indexArray[i], m->directArray.GetCount());
                }
            }
            if (KVynLayerElementTexture* t = g->GetLayer(l)->GetTextures()) {
                for (int i = 0; i < t->indexArray.GetCount(); ++i) EXPECT_LT(t->indexArray[i], t->directArray.GetCount());
            }
        }
    }
}

// The whole road: a textured surface through Export; the host scene as it
// was; a texture that cannot give its file name is skipped and logged.
TEST_F(ExportMaterial, ExportedSurfaceCarriesItsMaterialAndTexture) {
    MFnDagNode lDag;
    MObject lTransform = lDag.create("transform", "patch");
    MPointArray lPoints;
    // V runs fastest: the four points of one U row are appended before the next row begins.
    for (int u = 0; u < 4; ++u)
        for (int v = 0; v < 4; ++v) lPoints.append(MPoint(u, 0.0, v));
    // Four control points of degree 3 need 4 + 3 - 1 = 6 knots in the host's convention. The same
    // knots serve both directions, as U and V have equal counts and degrees.
    double const kKnots[6] = {0, 0, 0, 1, 1, 1};
    MDoubleArray lKnots(kKnots, 6);
    MFnNurbsSurface lSurface;
    MStatus s;
    lSurface.create(lPoints, lKnots, lKnots, 3, 3, MFnNurbsSurface::kOpen, MFnNurbsSurface::kOpen, false, lTransform, &s);
    ASSERT_TRUE(s);
    Cmd("shadingNode -as blinn -n glossy");
    Cmd("sets -renderable true -noSurfaceShader true -empty -name glossySG");
    Cmd("connectAttr -f glossy.outColor glossySG.surfaceShader");
    Cmd("sets -e -forceElement glossySG patch");
    Cmd("shadingNode -at layeredTexture -n stack");
    Cmd("connectAttr stack.outColor glossy.color");
    FileTexture("wood", "/maps/wood.tif");
    // A source with no file name to read: a shader feeding the second input.
    Cmd("shadingNode -as lambert -n blank");
    Cmd("connectAttr wood.outColor stack.inputs[0].color");
    Cmd("connectAttr blank.outColor stack.inputs[1].color");
    // The snapshot covers the complete scene, with shading group and layered texture, so it also
    // shows whether the export left nodes or connections behind.
    std::set<std::string> const lBefore = SceneState();
    VynVeskExport lExport;
    ASSERT_TRUE(lExport.Export(mDir.File("patch.vyn").c_str()));
    EXPECT_EQ(SceneState(), lBefore);
    VynVeskNode* lNode = lExport.FindByPath("|patch");
    ASSERT_NE(lNode, nullptr);
    ASSERT_NE(lNode->GetNurb(), nullptr);
    KVynGeometry* g = lNode->GetGeometry();
    // Input 0 of two: layer 1; nothing on layer 0 but the material.
    ASSERT_EQ(g->GetLayerCount(), 2);
    KVynLayerElementMaterial* lMaterials = g->GetLayer(0)->GetMaterials();
    ASSERT_NE(lMaterials, nullptr);
    ASSERT_EQ(lMaterials->indexArray.GetCount(), 1);
    EXPECT_STREQ(g->GetMaterial(lMaterials->indexArray[0], 0)->GetName(), "Material::glossy");
    // The failed texture leaves no texture element behind.
    EXPECT_EQ(g->GetLayer(0)->GetTextures(), nullptr);
    KVynTexture* t = g->GetTexture(0, 1);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->GetFileName(), "/maps/wood.tif");
    // The swap shows that the texture was placed by the rules for surfaces, not by those for
    // meshes.
    EXPECT_TRUE(t->GetSwapUV());
    // The input fed by the shader must leave no texture object in the manager either.
    EXPECT_EQ(lExport.GetManager().GetKVynTextureCount(), 1);
    // The log lies in the same directory as the exported file. If it could not be opened, the text
    // would stay empty and the search below would fail.
    std::ifstream lIn(mDir.File("vynvesklog.txt"));
    std::stringstream lText;
    lText << lIn.rdbuf();
    EXPECT_NE(lText.str().find("Cannot find the texture file name."), std::string::npos) << lText.str();
}

// A layered texture that feeds itself, and a long chain of them, end.
TEST_F(ExportMaterial, LayeredTextureCyclesAndChainsEnd) {
    Cmd("createNode transform -n t");
    Cmd("shadingNode -as lambert -n s");
    // The depth is far beyond what a real scene is likely to hold, so a walk whose cost or stack
    // use grows badly with each level has a chance to show it.
    int const kDepth = 2000;
    for (int i = 0; i < kDepth; ++i) Cmd("shadingNode -at layeredTexture -n stack" + std::to_string(i));
    Cmd("connectAttr stack0.outColor s.color");
    // Each layered texture takes the next one as its input 0, so the walk from "s" starts at
    // stack0 and meets the only file texture after stack1999.
    for (int i = 0; i + 1 < kDepth; ++i)
        Cmd("connectAttr stack" + std::to_string(i + 1) + ".outColor stack" + std::to_string(i) + ".inputs[0].color");
    FileTexture("tex", "/maps/end.tif");
    Cmd("connectAttr tex.outColor stack" + std::to_string(kDepth - 1) + ".inputs[0].color");
    // The first layered texture also feeds the last one's second input.
    Cmd("connectAttr stack0.outColor stack" + std::to_string(kDepth - 1) + ".inputs[1].color");
    VynVeskExport lExport;
    VynVeskNode* lNode = Node(lExport, "t", false);
    KLayerMapping lMapping(1, KVynLayerElement::kAllSame, KVynLayerElement::kByPolygon, KVynLayerElement::kAllSame);
    MObject lShader = vesktest::NodeNamed("s");
    EXPECT_TRUE(lExport.DefineTextures(lShader, lNode, lMapping));
    // The file texture is recorded once. Coming back to stack0 through the last one's second input
    // must add no further key and must not start the chain again.
    EXPECT_EQ(lMapping.GetKeyCount(), 1);
    EXPECT_EQ(lExport.GetManager().GetKVynTextureCount(), 1);
}

}  // namespace
}  // namespace vynsdk_400
