// Shaders, shading groups, textures and vertex colours of the import in the
// stand-in host: shaders shared by material name, groups per node, the
// three material mappings with the control-point vote, single and layered
// textures, vertex colours, and material data that does not hold together.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "attributes/kvyncolor.h"
#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynnurb.h"
#include "attributes/kvyntexture.h"
#include "host/vynveskhostinterface.h"
#include "host/vynvesknode.h"
#include "host/vynvesksdkmanager.h"
#include "host/vynveskuserparams.h"
#include "hostimport/import/vynveskimport.h"
#include "kernel/io/kpath.h"
#include "kernel/io/vynlogfile.h"
#include "fronts/kvynimporter.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/hostimport/hostimporttest.h"
#include "vesk/mfndependencynode.h"
#include "vesk/mfnlambertshader.h"
#include "vesk/mfnmesh.h"
#include "vesk/mfnnurbssurface.h"
#include "vesk/mglobal.h"
#include "vesk/mplug.h"
#include "vesk/mselectionlist.h"
#include "vesk/veskhost.h"
#include "vesktest.h"
#include "vesktestscene.h"
#include "vesktestsurface.h"

using namespace vynsdk_400;

namespace {

// The node feeding the plug, "" when none.
std::string SourceOf(std::string const& pPlug) {
    // The flags ask for the plugs that feed this one, not for those it drives. An input plug takes
    // at most one connection, so the first entry is the whole answer. The result is the node's
    // name without the attribute, so callers can append a further plug, as in SourceOf(x) +
    // ".uvCoord", and walk upstream.
    MPlugArray lSources;
    vesktest::PlugNamed(pPlug).connectedTo(lSources, true, false);
    if (lSources.length() == 0) return std::string();
    return MFnDependencyNode(lSources[0].node()).name().str();
}

// Fixture with one importer per test, driven step by step instead of through the file command.
// Nodes are made in the importer's own manager, then geometry is imported, then materials, and the
// host scene is asked what came of it. The import type is global state, so a test may change it
// between the steps.
class ImportMaterial : public vesktest::VeskTest {
protected:
    void SetUp() override {
        VynVeskUserParams::Instance().SetImportType(KVynUserParams::kMerge);
        VynVeskUserParams::Instance().SetBoolParam(VynVeskUserParams::kImportShowUI, false);
        mImport.SetLog(&mLog);
    }
    void TearDown() override {
        // The log goes first because mLog is declared after mImport and is therefore destroyed
        // before it. Detaching it here keeps the importer from holding a pointer to a dead log.
        mImport.SetLog(nullptr);
        // The parameters are a singleton that outlives the test, so the import type and the UI
        // switch set here would otherwise carry over into the next one.
        VynVeskUserParams::Instance().Reset();
    }

    VynVeskSdkManager& M() { return mImport.GetManager(); }

    // A strip of pQuads quads, made in the host.
    VynVeskNode* StripNode(char const* pName, int pQuads) {
        // The points come in pairs, 2i at z = 0 and 2i + 1 at z = 1, and neighbouring quads share
        // a pair. With 3 quads there are 2 * (3 + 1) = 8 points, and quad 1 has the corners 2, 4,
        // 5, 3. Tests that give data per control point depend on this numbering.
        KVynMesh* m = M().CreateKVynMesh();
        int const n = 2 * (pQuads + 1);
        m->InitControlPoints(n);
        for (int i = 0; i <= pQuads; ++i) {
            m->GetControlPoints()[2 * i] = KVynVector4(i, 0, 0, 1);
            m->GetControlPoints()[2 * i + 1] = KVynVector4(i, 0, 1, 1);
        }
        for (int q = 0; q < pQuads; ++q) {
            m->BeginPolygon();
            for (int v : {2 * q, 2 * q + 2, 2 * q + 3, 2 * q + 1}) m->AddPolygon(v);
            m->EndPolygon();
        }
        VynVeskNode* lNode = M().CreateVynVeskNode(pName, nullptr);
        lNode->SetNodeAttribute(m);
        return lNode;
    }
    KVynMesh& MeshOf(VynVeskNode* pNode) { return *static_cast<KVynMesh*>(pNode->GetNodeAttribute()); }
    KVynMaterial* Material(KVynMesh& pMesh, char const* pName, double pShininess = 0.25) {
        // The order of the calls sets the index a material has on the mesh: the first call gives
        // 0, the next 1. The index lists of the tests rely on that. The opacity of 0.75 has to
        // come out in the host as a transparency of 1 - 0.75 = 0.25.
        KVynMaterial* lMaterial = M().CreateKVynMaterial(pName);
        lMaterial->SetDiffuse(KVynColor(0.1, 0.2, 0.3, 1.0));
        lMaterial->SetDefaultShininess(pShininess);
        lMaterial->SetDefaultOpacity(0.75);
        EXPECT_GE(pMesh.AddMaterial(lMaterial, 0), 0);
        return lMaterial;
    }
    static void SetMaterialIndices(KVynMesh& pMesh, KVynLayerElement::EMappingMode pMapping, std::vector<int> const& pIndices) {
        // Needs an earlier Material() call on the mesh, since that is what puts layer 0 and its
        // material element there. The indices present are cleared first, so the list afterwards is
        // exactly pIndices, even when it is too short for the mesh or names materials that do not
        // exist.
        KVynLayerElementMaterial* e = pMesh.GetLayer(0)->GetMaterials();
        e->mappingMode = pMapping;
        e->referenceMode = KVynLayerElement::kIndexToDirect;
        e->indexArray.Clear();
        for (int i : pIndices) e->indexArray.Add(i);
    }
    KVynTexture* Texture(char const* pName, char const* pFile) {
        KVynTexture* t = M().CreateKVynTexture(pName);
        t->SetFileName(pFile);
        return t;
    }
    // Makes the host node, then the materials.
    void Import(VynVeskNode* pNode) {
        // A failed ASSERT leaves this helper but not the test that called it. The materials are
        // then not built, so BuildMaterialInformation is reached only with a host node in place.
        ASSERT_TRUE(mImport.ImportGeometry(pNode));
        ASSERT_NE(pNode->GetDagPath(), nullptr);
        mImport.BuildMaterialInformation(pNode);
    }
    // The shading group of each host polygon, "" for none.
    static std::vector<std::string> GroupsOfPolygons(VynVeskNode* pNode) {
        // The path is copied before it is extended, so the node keeps its path to the transform
        // while the mesh functions get the shape.
        MDagPath p = *pNode->GetDagPath();
        p.extendToShape();
        MFnMesh lMesh(p);
        MObjectArray lShaders;
        MIntArray lIndices;
        EXPECT_TRUE(lMesh.getConnectedShaders(0, lShaders, lIndices));
        std::vector<std::string> lResult;
        // The host gives one entry per polygon, an index into the list of groups or a negative
        // number for a polygon in no group. The result therefore has one name per polygon, in
        // polygon order, and its size is the polygon count.
        for (unsigned i = 0; i < lIndices.length(); ++i)
            lResult.push_back(lIndices[i] < 0 ? std::string() : MFnDependencyNode(lShaders[static_cast<unsigned>(lIndices[i])]).name().str());
        return lResult;
    }
    bool Logged(char const* pPart) const {
        // Looks through everything logged since the fixture was made. In a test with several
        // imports a hit may stem from an earlier one, so the parts searched for should be
        // particular to the case in question.
        for (int i = 0; i < mLog.GetMessageCount(); ++i)
            if (std::string(mLog.GetMessage(i)).find(pPart) != std::string::npos) return true;
        return false;
    }

    VynVeskImport mImport;
    VynLogFile mLog{"materialtest.txt", "test", false, false};
};

// The group's name follows from the node, floor plus SG, but the shader's name is not fixed by the
// test, so it is found through the connection. All three polygons must be in the one group even
// though the mesh has no material element to say so.
TEST_F(ImportMaterial, MeshWithoutMaterialsGetsTheDefaultShaderWhole) {
    VynVeskNode* lNode = StripNode("floor", 3);
    Import(lNode);
    EXPECT_EQ(GroupsOfPolygons(lNode), (std::vector<std::string>{"floorSG", "floorSG", "floorSG"}));
    std::string const lShader = SourceOf("floorSG.surfaceShader");
    ASSERT_FALSE(lShader.empty());
    MFnPhongShader lPhong(vesktest::NodeNamed(lShader));
    EXPECT_EQ(lPhong.color(), MColor(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(lPhong.specularColor(), MColor(0.3f, 0.3f, 0.3f, 1.0f));
    EXPECT_EQ(lPhong.ambientColor(), MColor(0.4f, 0.4f, 0.4f, 1.0f));
    EXPECT_EQ(lPhong.transparency(), MColor(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(lPhong.cosPower(), 3.0f);
}

// A material met again shares its shader; every node has its own group.
// Exclusive merge and matched nodes get nothing.
TEST_F(ImportMaterial, ShadersSharedByNameGroupsPerNodeAndModes) {
    VynVeskNode* lA = StripNode("a", 1);
    VynVeskNode* lB = StripNode("b", 1);
    // The first name carries the prefix and the second does not, yet both must lead to the host
    // shader "wood". The shininess differs, 0.5 here and 0.25 by default on the other, so the
    // cosPower of 64 below also shows that the second import left the shader's values as the first
    // one set them.
    Material(MeshOf(lA), "Material::wood", 0.5);
    Material(MeshOf(lB), "wood");
    Import(lA);
    Import(lB);
    EXPECT_EQ(GroupsOfPolygons(lA), (std::vector<std::string>{"aSG"}));
    EXPECT_EQ(GroupsOfPolygons(lB), (std::vector<std::string>{"bSG"}));
    EXPECT_EQ(SourceOf("aSG.surfaceShader"), "wood");
    EXPECT_EQ(SourceOf("bSG.surfaceShader"), "wood");
    MFnPhongShader lWood(vesktest::NodeNamed("wood"));
    EXPECT_FLOAT_EQ(lWood.cosPower(), 64.0f);
    EXPECT_EQ(lWood.color(), MColor(0.1f, 0.2f, 0.3f, 1.0f));
    EXPECT_FLOAT_EQ(lWood.transparency().r, 0.25f);

    VynVeskNode* lMatched = StripNode("matched", 1);
    // The geometry is imported before the node is marked as matched. That way there is a host mesh
    // whose polygons can be asked for their groups, and the mark is seen by the material step
    // alone.
    ASSERT_TRUE(mImport.ImportGeometry(lMatched));
    lMatched->mMatched = true;
    mImport.BuildMaterialInformation(lMatched);
    // The import type is switched around the calls: the node is created under exclusive merge, its
    // geometry is imported under merge so that a host mesh exists, and the materials are built
    // under exclusive merge again. The empty group below is then the doing of the material step.
    VynVeskUserParams::Instance().SetImportType(KVynUserParams::kExclusiveMerge);
    VynVeskNode* lExclusive = StripNode("exclusive", 1);
    VynVeskUserParams::Instance().SetImportType(KVynUserParams::kMerge);
    ASSERT_TRUE(mImport.ImportGeometry(lExclusive));
    VynVeskUserParams::Instance().SetImportType(KVynUserParams::kExclusiveMerge);
    mImport.BuildMaterialInformation(lExclusive);
    EXPECT_EQ(GroupsOfPolygons(lMatched), (std::vector<std::string>{""}));
    EXPECT_EQ(GroupsOfPolygons(lExclusive), (std::vector<std::string>{""}));
    // Adding a name that matches nothing fails, so this shows that the groups were not made at
    // all, which is more than the polygons being in none.
    MSelectionList l;
    EXPECT_FALSE(l.add("matchedSG"));
    EXPECT_FALSE(l.add("exclusiveSG"));
}

// By polygon: one walk, one set edit per group.
TEST_F(ImportMaterial, ByPolygonTakesOneSetEditPerGroup) {
    VynVeskNode* lNode = StripNode("strip", 6);
    KVynMesh& lMesh = MeshOf(lNode);
    Material(lMesh, "red");
    Material(lMesh, "green");
    Material(lMesh, "blue");
    // Red gets polygons 0 and 3, green 1, 4 and 5, blue 2. The repeats are not adjacent, so an
    // import that opened a new edit at each change of material would need five edits for these six
    // polygons instead of three.
    SetMaterialIndices(lMesh, KVynLayerElement::kByPolygon, {0, 1, 2, 0, 1, 1});
    ASSERT_TRUE(mImport.ImportGeometry(lNode));
    // Cleared after the geometry step, so that the counts below hold the calls of the material
    // step and nothing of the mesh creation.
    vesk::ClearCounters();
    mImport.BuildMaterialInformation(lNode);
    EXPECT_EQ(vesk::ApiCount("MFnSet::addMembers"), 3u);
    EXPECT_EQ(vesk::CommandCount("sets"), 3u);  // the three groups made; none edited by command
    // Each material its own group of this node: the host numbers the names.
    std::vector<std::string> const lGroups = GroupsOfPolygons(lNode);
    ASSERT_EQ(lGroups.size(), 6u);
    // The group names are the host's choice, so the test compares polygons with one another,
    // following the index list, and reaches the expected material through the shader connected to
    // the group.
    EXPECT_EQ(lGroups[0], lGroups[3]);
    EXPECT_EQ(lGroups[1], lGroups[4]);
    EXPECT_EQ(lGroups[1], lGroups[5]);
    EXPECT_NE(lGroups[0], lGroups[1]);
    EXPECT_NE(lGroups[1], lGroups[2]);
    EXPECT_EQ(SourceOf(lGroups[0] + ".surfaceShader"), "red");
    EXPECT_EQ(SourceOf(lGroups[1] + ".surfaceShader"), "green");
    EXPECT_EQ(SourceOf(lGroups[2] + ".surfaceShader"), "blue");
}

// The control points' materials vote per polygon; the first met wins a tie.
TEST_F(ImportMaterial, ControlPointVoteTable) {
    struct Case {
        std::vector<int> pointMaterials;  // of the triangle's three points
        int winner;
    };
    // In {2, 1, 1} material 1 has two votes of three and wins although 2 was met first. In {2, 1,
    // 3} each has one vote and the first met, 2, is taken. In {7, 7, 1} the winner is 7, which
    // none of the four materials has: the polygon stays without group, and the vote does not fall
    // back to material 1.
    Case const kCases[] = {{{2, 1, 1}, 1}, {{2, 1, 3}, 2}, {{0, 0, 3}, 0}, {{3, 3, 1}, 3}, {{7, 7, 1}, -1}};
    int n = 0;
    for (Case const& c : kCases) {
        SCOPED_TRACE(n);
        // Node names differ from case to case so that each has its own group, while the material
        // names m0 to m3 repeat, so later cases meet shaders that are already in the host.
        std::string const lName = "tri" + std::to_string(n++);
        KVynMesh* m = M().CreateKVynMesh();
        m->InitControlPoints(3);
        m->GetControlPoints()[1] = KVynVector4(1, 0, 0, 1);
        m->GetControlPoints()[2] = KVynVector4(0, 1, 0, 1);
        m->BeginPolygon();
        for (int v : {0, 1, 2}) m->AddPolygon(v);
        m->EndPolygon();
        // Added in the order of their numbers, so index k on the mesh is the material mk and the
        // winner of a case can be turned into a shader name.
        for (char const* lMaterial : {"m0", "m1", "m2", "m3"}) Material(*m, lMaterial);
        // One index per control point here, not per polygon. The triangle uses the points 0, 1, 2
        // in that order, so the order in a table row is also the order in which the votes are met.
        SetMaterialIndices(*m, KVynLayerElement::kByVertice, c.pointMaterials);
        VynVeskNode* lNode = M().CreateVynVeskNode(lName.c_str(), nullptr);
        lNode->SetNodeAttribute(m);
        Import(lNode);
        std::vector<std::string> const lGroups = GroupsOfPolygons(lNode);
        ASSERT_EQ(lGroups.size(), 1u);
        if (c.winner < 0) {
            EXPECT_EQ(lGroups[0], "");
        } else {
            EXPECT_EQ(SourceOf(lGroups[0] + ".surfaceShader"), "m" + std::to_string(c.winner));
        }
    }
    // Asked once after the loop: of the five cases only the last has indices outside the four
    // materials.
    EXPECT_TRUE(Logged("name a material the node does not have"));
}

// Indices shorter than the polygons, a texture index of 99, colour
// indices out of range, control points by count 0: what holds is used,
// the rest is left out and said.
TEST_F(ImportMaterial, HostileMaterialDataIsCheckedAndSaid) {
    VynVeskNode* lNode = StripNode("bad", 4);
    KVynMesh& lMesh = MeshOf(lNode);
    Material(lMesh, "one");
    Material(lMesh, "two");
    // Two indices for four polygons: polygon 0 gets material 1, "two", polygon 1 gets material 0,
    // "one", and polygons 2 and 3 have no entry. They must end up in no group and be counted, not
    // take over the last index.
    SetMaterialIndices(lMesh, KVynLayerElement::kByPolygon, {1, 0});
    KVynLayerElementTexture* lTextures = new KVynLayerElementTexture;
    lTextures->mappingMode = KVynLayerElement::kByPolygon;
    lTextures->referenceMode = KVynLayerElement::kIndexToDirect;
    lTextures->directArray.Add(Texture("Texture::brick", "/textures/brick.png"));
    // The texture indices line up with the polygons, and through them with the materials: 99
    // belongs to polygon 0 and so to "two", 0 to polygon 1 and so to "one". The entries lacking
    // for polygons 2 and 3 are not counted as references left out, hence the 1 in the message.
    lTextures->indexArray.Add(99);
    lTextures->indexArray.Add(0);
    lMesh.GetLayer(0)->SetTextures(lTextures);
    KVynLayerElementVertexColor* lColours = new KVynLayerElementVertexColor;
    lColours->mappingMode = KVynLayerElement::kByPolygonVertex;
    lColours->referenceMode = KVynLayerElement::kIndexToDirect;
    lColours->directArray.Add(KVynColor(1, 0, 0, 1));
    // Four quads have 16 corners. The first corner of each quad has the valid index 0, the second
    // 5, which is past the one colour there is, and the other two -3. That leaves 4 good entries
    // and 12 that are dropped, with both ends of the range tried.
    for (int i = 0; i < 16; ++i) lColours->indexArray.Add(i % 4 == 0 ? 0 : (i % 4 == 1 ? 5 : -3));
    lMesh.GetLayer(0)->SetVertexColors(lColours);

    Import(lNode);
    std::vector<std::string> const lGroups = GroupsOfPolygons(lNode);
    ASSERT_EQ(lGroups.size(), 4u);
    EXPECT_EQ(SourceOf(lGroups[0] + ".surfaceShader"), "two");
    EXPECT_EQ(SourceOf(lGroups[1] + ".surfaceShader"), "one");
    EXPECT_EQ(lGroups[2], "");
    EXPECT_EQ(lGroups[3], "");
    EXPECT_TRUE(Logged("2 polygon(s) without material index"));
    // Index 99 names no texture: "two" stays untextured, "one" gets brick.
    EXPECT_EQ(SourceOf("two.color"), "");
    EXPECT_EQ(SourceOf("one.color"), "brick");
    EXPECT_TRUE(Logged("1 texture reference(s) left out"));
    // One corner in four has a colour; the others are out of range.
    EXPECT_TRUE(Logged("12 vertex colour reference(s) left out"));
    MDagPath lShape = *lNode->GetDagPath();
    lShape.extendToShape();
    MColorArray lHostColours;
    ASSERT_TRUE(MFnMesh(lShape).getFaceVertexColors(lHostColours));
    ASSERT_EQ(lHostColours.length(), 16u);
    EXPECT_EQ(lHostColours[0], MColor(1, 0, 0, 1));
    // The host reports a corner without colour as -1 in all four channels, so a dropped reference
    // can be told from a corner that was coloured black.
    EXPECT_EQ(lHostColours[1], MColor(-1, -1, -1, -1));

    // Materials by control point on a mesh of no points.
    KVynMesh* lEmpty = M().CreateKVynMesh();
    Material(*lEmpty, "lone");
    lEmpty->InitMaterialIndices(KVynMesh::kMeshByControlPoint);
    lEmpty->GetLayer(0)->GetMaterials()->mappingMode = KVynLayerElement::kByVertice;
    VynVeskNode* lEmptyNode = M().CreateVynVeskNode("empty", nullptr);
    lEmptyNode->SetNodeAttribute(lEmpty);
    // The result is not checked, since the test accepts either outcome for a mesh without points.
    // Only if a host node came of it are the materials built and the message required.
    mImport.ImportGeometry(lEmptyNode);
    if (lEmptyNode->GetDagPath()) {
        mImport.BuildMaterialInformation(lEmptyNode);
        EXPECT_TRUE(Logged("without control points"));
    }
}

// Vertex colours by control point: the count must fit; (0, 0, 0, 0) is no
// colour.
TEST_F(ImportMaterial, VertexColoursByControlPoint) {
    // The one quad has four control points. Four colours fit; with three the whole element is
    // refused, and no corner gets a colour, not even those whose point has one.
    for (int lCount : {4, 3}) {
        SCOPED_TRACE(lCount);
        VynVeskNode* lNode = StripNode(lCount == 4 ? "fits" : "short", 1);
        KVynMesh& lMesh = MeshOf(lNode);
        // No material is added in this test, so layer 0 has to be made by hand before the colours
        // can be set on it.
        lMesh.CreateLayer();
        KVynLayerElementVertexColor* lColours = new KVynLayerElementVertexColor;
        lColours->mappingMode = KVynLayerElement::kByVertice;
        lColours->referenceMode = KVynLayerElement::kDirect;
        // Red carries the point number, 0.25 per point, so the corner order can be read from the
        // result: the corners at points 0, 2, 3 have red 0, 0.5 and 0.75. Point 1 holds the (0, 0,
        // 0, 0) and is the quad's last corner.
        for (int i = 0; i < lCount; ++i) lColours->directArray.Add(i == 1 ? KVynColor(0, 0, 0, 0) : KVynColor(0.25 * i, 0.5, 1, 1));
        lMesh.GetLayer(0)->SetVertexColors(lColours);
        ASSERT_TRUE(mImport.ImportGeometry(lNode));
        MDagPath lShape = *lNode->GetDagPath();
        lShape.extendToShape();
        MObject lMeshObject = lShape.node();
        // SetVertexColors is called directly on the shape, without the material step, so that its
        // own result can be checked: true for the fitting count, false for the short one.
        EXPECT_EQ(mImport.SetVertexColors(lNode, lMeshObject), lCount == 4);
        MColorArray lHost;
        ASSERT_TRUE(MFnMesh(lShape).getFaceVertexColors(lHost));
        ASSERT_EQ(lHost.length(), 4u);
        // Corners of the quad: points 0, 2, 3, 1.
        if (lCount == 4) {
            EXPECT_EQ(lHost[0], MColor(0, 0.5f, 1, 1));
            EXPECT_EQ(lHost[1], MColor(0.5f, 0.5f, 1, 1));
            EXPECT_EQ(lHost[2], MColor(0.75f, 0.5f, 1, 1));
            EXPECT_EQ(lHost[3], MColor(-1, -1, -1, -1));
        } else {
            for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(lHost[i], MColor(-1, -1, -1, -1));
        }
    }
}

// Three textures on one record make a layered texture, the first at the
// highest input; the counter names them across imports.
TEST_F(ImportMaterial, LayeredTexturesAndTheirNames) {
    VynVeskNode* lNode = StripNode("wall", 1);
    KVynMesh& lMesh = MeshOf(lNode);
    Material(lMesh, "paint");
    char const* const kFiles[3] = {"/t/first.png", "/t/second.png", "/t/third.png"};
    KVynLayerElementTexture::EBlendMode const kBlends[3] = {KVynLayerElementTexture::kAdd, KVynLayerElementTexture::kModulate,
                                                           KVynLayerElementTexture::kTranslucent};
    // One texture per layer, since a texture element maps the polygons to a single texture. Layer
    // 0 is there already from Material(), so the inner loop adds layers 1 and 2.
    for (int l = 0; l < 3; ++l) {
        while (lMesh.GetLayerCount() <= l) lMesh.CreateLayer();
        KVynLayerElementTexture* e = new KVynLayerElementTexture;
        e->mappingMode = KVynLayerElement::kAllSame;
        e->referenceMode = KVynLayerElement::kIndexToDirect;
        e->blendMode = kBlends[l];
        e->directArray.Add(Texture((std::string("tex") + std::to_string(l)).c_str(), kFiles[l]));
        e->indexArray.Add(0);
        lMesh.GetLayer(l)->SetTextures(e);
    }
    Import(lNode);
    std::string const lLayered = SourceOf("paint.color");
    ASSERT_EQ(lLayered.rfind("layeredTexture", 0), 0u) << lLayered;
    // The prefix "layeredTexture" has 14 characters and the rest is the counter. Its value is read
    // and not assumed, so the second half of the test can ask for exactly one more.
    int const lNumber = std::stoi(lLayered.substr(14));
    // The input number runs against the layer number: with three textures, layer l goes to input 2
    // - l. The blend mode has to travel with its texture, so add from layer 0 is the 4 at input 2,
    // modulate the 6 at input 1, and translucent the 0 at input 0.
    EXPECT_EQ(SourceOf(lLayered + ".inputs[2].color"), "tex0");
    EXPECT_EQ(SourceOf(lLayered + ".inputs[1].color"), "tex1");
    EXPECT_EQ(SourceOf(lLayered + ".inputs[0].color"), "tex2");
    EXPECT_EQ(vesktest::Cmd("getAttr " + lLayered + ".inputs[2].blendMode"), "4");
    EXPECT_EQ(vesktest::Cmd("getAttr " + lLayered + ".inputs[1].blendMode"), "6");
    EXPECT_EQ(vesktest::Cmd("getAttr " + lLayered + ".inputs[0].blendMode"), "0");
    EXPECT_EQ(vesktest::Cmd("getAttr tex0.fileTextureName"), "/t/first.png");
    // Each file texture has its own placement.
    EXPECT_FALSE(SourceOf("tex0.uvCoord").empty());
    EXPECT_NE(SourceOf("tex0.uvCoord"), SourceOf("tex1.uvCoord"));

    VynVeskNode* lAgain = StripNode("wall2", 1);
    KVynMesh& lMesh2 = MeshOf(lAgain);
    // A new material name is needed here, because "paint" would find the shader of the first
    // import, which already has its colour connected.
    Material(lMesh2, "paint2");
    for (int l = 0; l < 2; ++l) {
        while (lMesh2.GetLayerCount() <= l) lMesh2.CreateLayer();
        KVynLayerElementTexture* e = new KVynLayerElementTexture;
        e->mappingMode = KVynLayerElement::kAllSame;
        e->referenceMode = KVynLayerElement::kIndexToDirect;
        e->directArray.Add(Texture((std::string("again") + std::to_string(l)).c_str(), kFiles[l]));
        e->indexArray.Add(0);
        lMesh2.GetLayer(l)->SetTextures(e);
    }
    Import(lAgain);
    EXPECT_EQ(SourceOf("paint2.color"), "layeredTexture" + std::to_string(lNumber + 1));
}

// Hostile node and material names stay names: the commands built from
// them run nothing.
TEST_F(ImportMaterial, HostileNamesReachCommandsAsLiterals) {
    // In a script command the double quote would end a string, the semicolon start a new
    // statement, the backquotes evaluate their content and the $ name a variable. The test asks
    // for a group and a shader connected to it, but not for their names, which need not equal
    // these strings.
    VynVeskNode* lNode = StripNode("evil\";VYNCANARY;`VYNCANARY`$x", 1);
    Material(MeshOf(lNode), "mat\";VYNCANARY;\"");
    Import(lNode);
    std::vector<std::string> const lGroups = GroupsOfPolygons(lNode);
    ASSERT_EQ(lGroups.size(), 1u);
    EXPECT_FALSE(lGroups[0].empty());
    EXPECT_FALSE(SourceOf(lGroups[0] + ".surfaceShader").empty());
}

// A placement's values as the host holds them.
struct Placement {
    // The two angles are in radians, as the plugs return them; setAttr in the round trip test
    // below takes degrees. PlacementOf fills the struct by position, so the order here and the
    // order of its reads must stay the same.
    double offsetU, offsetV, frameU, frameV, rotateFrame, rotateUV, repeatU, repeatV;
};

Placement PlacementOf(std::string const& pNode) {
    auto lGet = [&pNode](char const* pPlug) {
        double v = 0.0;
        EXPECT_TRUE(vesktest::PlugNamed(pNode + "." + pPlug).getValue(v)) << pPlug;
        return v;
    };
    return {lGet("offsetU"), lGet("offsetV"), lGet("translateFrameU"), lGet("translateFrameV"),
            lGet("rotateFrame"), lGet("rotateUV"), lGet("repeatU"), lGet("repeatV")};
}

// The texture values the export makes of a placement (scale U, V,
// translation U, V, rotation W): the effective UV transform.
std::vector<double> ExportedValues(Placement const& p, bool pSurface, int pClosedUCount, int pClosedVCount) {
    // Both rotations add up to one angle, in degrees because that is the unit of the texture's
    // rotation. The next line takes it back to radians for the sine and cosine.
    double const lTheta = (p.rotateFrame + p.rotateUV) * 57.29577951308232;
    double const c = std::cos(lTheta * 0.017453292519943295), s = std::sin(lTheta * 0.017453292519943295);
    // How far the point (0.5, 0.5) moves when turned about the origin. Taking it off makes the
    // rotation one about the centre of the tile. Without rotation both are 0; at 90 degrees c = 0
    // and s = 1 give du = -1 and dv = 0.
    double const du = 0.5 * (c - s) - 0.5, dv = 0.5 * (s + c) - 0.5;
    double oU = p.offsetU, oV = p.offsetV;
    if (!pSurface) return {p.repeatU, p.repeatV, oU - p.frameU - du, oV - p.frameV - dv, lTheta};
    // On a surface the two directions change places, so being closed in U shifts the V offset and
    // the other way round. The shift is two control points' share: 2 / 5 = 0.4 for five points in
    // U. A count of 0 means open in that direction and also keeps the division away.
    if (pClosedUCount) oV -= 2.0 / pClosedUCount;
    if (pClosedVCount) oU -= 2.0 / pClosedVCount;
    // The surface case exchanges the repeats, reverses the rotation and turns the signs of the
    // offset and the frame around, compared with the mesh case above.
    return {p.repeatV, p.repeatU, p.frameU - dv - oU, p.frameV - du - oV, -lTheta};
}

void ExpectNear(std::vector<double> const& pA, std::vector<double> const& pB, double pTolerance) {
    // Guards the indexing below, and makes a texture that was not found, for which the round trip
    // test has an empty list, fail against one that was. It leaves this helper only.
    ASSERT_EQ(pA.size(), pB.size());
    for (size_t i = 0; i < pA.size(); ++i) EXPECT_NEAR(pA[i], pB[i], pTolerance) << i;
}

// Texture values give the placement that exports back to them, on a mesh
// and on surfaces closed in either direction; "rotateUV" and
// "translateFrame" stay 0.
TEST_F(ImportMaterial, PlacementIsTheInverseOfTheExport) {
    struct Case {
        char const* name;
        bool surface;
        KVynNurb::ENurbType u, v;
    };
    // The mesh row takes the plain formula, the three surface rows the exchanged one with no
    // shift, a shift from U and a shift from V.
    Case const kCases[] = {{"plane", false, KVynNurb::eOpen, KVynNurb::eOpen},
                           {"sheet", true, KVynNurb::eOpen, KVynNurb::eOpen},
                           {"tubeU", true, KVynNurb::eClosed, KVynNurb::eOpen},
                           {"tubeV", true, KVynNurb::eOpen, KVynNurb::eClosed}};
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        VynVeskNode* lNode = nullptr;
        KVynGeometry* lGeometry = nullptr;
        if (c.surface) {
            KVynNurb* n = M().CreateKVynNurb();
            n->SetOrder(4, 4);
            // Five points in U and six in V, stored with U running fastest: u = 2, v = 3 is entry
            // 2 + 5 * 3 = 17. The same 5 and 6 are the counts handed to ExportedValues at the end
            // and have to change together with these.
            n->InitControlPoints(5, c.u, 6, c.v);
            for (int v = 0; v < 6; ++v)
                for (int u = 0; u < 5; ++u) n->GetControlPoints()[u + 5 * v] = KVynVector4(u, v, u * v * 0.1, 1.0);
            for (int i = 0; i < n->GetUKnotCount(); ++i) n->GetUKnotVector()[i] = i;
            for (int i = 0; i < n->GetVKnotCount(); ++i) n->GetVKnotVector()[i] = i;
            lNode = M().CreateVynVeskNode(c.name, nullptr);
            lNode->SetNodeAttribute(n);
            lGeometry = n;
        } else {
            lNode = StripNode(c.name, 2);
            lGeometry = lNode->GetGeometry();
        }
        KVynTexture* t = Texture((std::string(c.name) + "Tex").c_str(), "/t/stone.png");
        // The values differ between U and V in size or sign, and the angle is no multiple of 90
        // degrees, so exchanged directions, a lost sign or a mixed-up sine and cosine show in the
        // result and do not cancel out.
        t->SetScale(2.0, 0.5);
        t->SetTranslation(0.3, -0.7);
        t->SetRotation(0.0, 0.0, 37.5);
        ASSERT_GE(lGeometry->AddTexture(t, 0), 0);
        KVynLayerElementTexture* e = lGeometry->GetLayer(0)->GetTextures();
        e->mappingMode = KVynLayerElement::kAllSame;
        e->referenceMode = KVynLayerElement::kIndexToDirect;
        e->indexArray.Clear();
        e->indexArray.Add(0);
        Import(lNode);
        std::string const lTexture = std::string(c.name) + "Tex";
        ASSERT_FALSE(SourceOf(lTexture + ".uvCoord").empty());
        Placement const p = PlacementOf(SourceOf(lTexture + ".uvCoord"));
        // With these three at 0 the rotation is left to rotateFrame and the translation to the
        // offsets. For the mesh, 37.5 degrees gives du = -0.4077 and dv = 0.2011, so the offsets
        // must be 0.3 - 0.4077 = -0.1077 in U and -0.7 + 0.2011 = -0.4989 in V.
        EXPECT_EQ(p.rotateUV, 0.0);
        EXPECT_EQ(p.frameU, 0.0);
        EXPECT_EQ(p.frameV, 0.0);
        ExpectNear(ExportedValues(p, c.surface, c.u == KVynNurb::eClosed ? 5 : 0, c.v == KVynNurb::eClosed ? 6 : 0),
                   {2.0, 0.5, 0.3, -0.7, 37.5}, 1e-6);
    }
}

// Relative texture names are taken from the imported file's directory.
class ImportMaterialFile : public HostImportTest {};

TEST_F(ImportMaterialFile, RelativeTexturePathFollowsTheFile) {
    std::string const lDirectory = mFiles.File("scenes");
    // Given the path of a file, not of a directory, and needed before the write below, which puts
    // the file into "maps".
    ASSERT_TRUE(KEnsureDirectoryExistance((lDirectory + "/maps/brick.png").c_str()));
    ASSERT_TRUE(vyntest::WriteText(lDirectory + "/maps/brick.png", "not an image"));
    std::string const lPath = lDirectory + "/wall.vyn";
    {
        KVynSdkManager lManager;
        KVynScene* lScene = lManager.CreateKVynScene();
        KVynNode* lNode = lManager.CreateKVynNode("wall");
        KVynMesh* m = lManager.CreateKVynMesh();
        m->InitControlPoints(3);
        m->GetControlPoints()[1] = KVynVector4(1, 0, 0, 1);
        m->GetControlPoints()[2] = KVynVector4(0, 1, 0, 1);
        m->BeginPolygon();
        for (int v : {0, 1, 2}) m->AddPolygon(v);
        m->EndPolygon();
        lNode->SetNodeAttribute(m);
        lScene->GetRootNode()->AddChild(lNode);
        KVynTexture* t = lManager.CreateKVynTexture("brick");
        // Both names are relative, so the file holds no absolute path to fall back on, and the
        // full path expected at the end can only come from where the scene file lies.
        t->SetFileName("maps/brick.png");
        t->SetRelativeFileName("maps/brick.png");
        ASSERT_GE(m->AddTexture(t, 0), 0);
        m->GetLayer(0)->GetTextures()->mappingMode = KVynLayerElement::kAllSame;
        m->GetLayer(0)->GetTextures()->indexArray.Add(0);
        KVynExporter lExporter(lManager);
        ASSERT_TRUE(lExporter.Initialize(lPath.c_str()));
        KStreamOptionsVyn lOptions;
        ASSERT_TRUE(lExporter.Export(*lScene, &lOptions));
    }
    // Another current directory changes nothing.
    vyntest::TempDir lElsewhere;
    std::string const lOld = KGetCurrentDirectory().ToChars();
    ASSERT_EQ(chdir(lElsewhere.Path().c_str()), 0);
    int const lStatus = Run("file -i -type \"Vyn\" " + std::string(QuoteForCommand(lPath.c_str()).ToChars()));
    // The old directory is restored before the status is checked. A failing ASSERT returns at once
    // and would otherwise leave the process in the temporary directory for the tests that follow.
    ASSERT_EQ(chdir(lOld.c_str()), 0);
    ASSERT_EQ(lStatus, 0) << LastError();
    EXPECT_EQ(vesktest::Cmd("getAttr brick.fileTextureName"), lDirectory + "/maps/brick.png");
}

// A file whose material data does not hold together: short material
// indices, a texture index of 99, colour indices out of range and a
// hostile material name. The import goes through, says what it left out
// and runs nothing.
TEST_F(ImportMaterialFile, HostileMaterialFile) {
    std::string const lPath = mFiles.File("hostile.vyn");
    {
        KVynSdkManager lManager;
        KVynScene* lScene = lManager.CreateKVynScene();
        KVynNode* lNode = lManager.CreateKVynNode("slab");
        KVynMesh* m = lManager.CreateKVynMesh();
        m->InitControlPoints(6);
        // Integer division gives x = 0, 0, 1, 1, 2, 2 and the remainder z = 0, 1 in turn: the same
        // strip as StripNode makes, here with two quads.
        for (int i = 0; i < 6; ++i) m->GetControlPoints()[i] = KVynVector4(i / 2, 0, i % 2, 1);
        for (int q = 0; q < 2; ++q) {
            m->BeginPolygon();
            for (int v : {2 * q, 2 * q + 2, 2 * q + 3, 2 * q + 1}) m->AddPolygon(v);
            m->EndPolygon();
        }
        m->AddMaterial(lManager.CreateKVynMaterial("a\";VYNCANARY;\""), 0);
        m->AddMaterial(lManager.CreateKVynMaterial("b`VYNCANARY`"), 0);
        KVynLayerElementMaterial* lMaterials = m->GetLayer(0)->GetMaterials();
        lMaterials->mappingMode = KVynLayerElement::kByPolygon;
        lMaterials->referenceMode = KVynLayerElement::kIndexToDirect;
        // A single index for two polygons: the first gets the second material, the other has no
        // entry and must show up in the log as being without index.
        lMaterials->indexArray.Add(1);
        KVynTexture* t = lManager.CreateKVynTexture("grain");
        t->SetFileName("/maps/grain.png");
        m->AddTexture(t, 0);
        KVynLayerElementTexture* lTextures = m->GetLayer(0)->GetTextures();
        lTextures->mappingMode = KVynLayerElement::kByPolygon;
        // By index: the writer keeps the ids as they are.
        lTextures->referenceMode = KVynLayerElement::kIndex;
        lTextures->indexArray.Add(99);
        lTextures->indexArray.Add(99);
        KVynLayerElementVertexColor* lColours = new KVynLayerElementVertexColor;
        lColours->mappingMode = KVynLayerElement::kByPolygonVertex;
        lColours->referenceMode = KVynLayerElement::kIndexToDirect;
        lColours->directArray.Add(KVynColor(0, 1, 0, 1));
        // The first quad's four corners name the one colour there is, the second quad's four name
        // 7, which does not exist. These bad indices get through the reader, so it is the import
        // that reports them.
        for (int i = 0; i < 8; ++i) lColours->indexArray.Add(i < 4 ? 0 : 7);
        m->GetLayer(0)->SetVertexColors(lColours);
        lNode->SetNodeAttribute(m);
        lScene->GetRootNode()->AddChild(lNode);
        KVynExporter lExporter(lManager);
        ASSERT_TRUE(lExporter.Initialize(lPath.c_str()));
        KStreamOptionsVyn lOptions;
        ASSERT_TRUE(lExporter.Export(*lScene, &lOptions));
    }
    ASSERT_EQ(Run("VYNImportMode -v add"), 0);
    ASSERT_EQ(Run("VYNImport -f " + std::string(QuoteForCommand(lPath.c_str()).ToChars())), 0) << LastError();
    // Whatever the reader kept of it, the host holds the mesh, and every
    // reference the import could not use was said in the log.
    MSelectionList l;
    ASSERT_TRUE(l.add("slab"));
    std::string const lLog = vyntest::ReadText(Master() + "vynvesklog.txt");
    // The unknown texture ids are the reader's mend, said once, by it.
    EXPECT_NE(lLog.find("Read warning: Polygons read without texture, their texture id names none: (2)"), std::string::npos) << lLog;
    // The reader has already dealt with the bad ids by the time the materials are built, so the
    // import finds no texture reference to leave out. The earlier test hands its nodes to the
    // import without a file, and there the import does say it.
    EXPECT_EQ(lLog.find("texture reference(s) left out"), std::string::npos) << lLog;
    EXPECT_NE(lLog.find("vertex colour reference(s) left out"), std::string::npos) << lLog;
    EXPECT_NE(lLog.find("without material index"), std::string::npos) << lLog;
}

// Host to file to host to file through the plug-in: a textured and
// coloured mesh and a textured closed surface keep their shaders, textures,
// colours and effective placements.
TEST_F(ImportMaterialFile, HostFileHostRoundTrip) {
    using vesktest::Cmd;
    vesktest::MakeQuadGrid("floor", 2, 2, true, false, true);
    ASSERT_FALSE(vesktest::MakeNurbsPatch("tube", 6, 5, 3, 3, MFnNurbsSurface::kClosed, MFnNurbsSurface::kOpen).isNull());
    struct Shaded {
        char const* node;
        char const* shader;
        char const* texture;
    };
    // The groups are named after the shaders here, stoneSG and metalSG. The import names groups
    // after the nodes, so floorSG and tubeSG are the ones looked for afterwards.
    for (Shaded const& s : {Shaded{"floor", "stone", "stoneTex"}, Shaded{"tube", "metal", "metalTex"}}) {
        std::string const lShader = s.shader, lTex = s.texture;
        Cmd("shadingNode -as phong -n " + lShader);
        Cmd("sets -renderable true -noSurfaceShader true -empty -name " + lShader + "SG");
        Cmd("connectAttr -f " + lShader + ".outColor " + lShader + "SG.surfaceShader");
        Cmd(std::string("sets -e -forceElement ") + lShader + "SG " + s.node);
        Cmd("shadingNode -at file -n " + lTex);
        Cmd("setAttr -type \"string\" " + lTex + ".fileTextureName \"/t/" + lTex + ".png\"");
        Cmd("shadingNode -au place2dTexture -n " + lTex + "Place");
        Cmd("connectAttr " + lTex + "Place.outUV " + lTex + ".uvCoord");
        Cmd("connectAttr " + lTex + ".outColor " + lShader + ".color");
        // Every value is set away from its default and the repeats differ, so a term left out on
        // the way changes the effective transform. The two rotations together make 32.5 degrees.
        Cmd("setAttr " + lTex + "Place.offsetU 0.125");
        Cmd("setAttr " + lTex + "Place.offsetV -0.25");
        Cmd("setAttr " + lTex + "Place.translateFrameU 0.0625");
        Cmd("setAttr " + lTex + "Place.translateFrameV 0.375");
        Cmd("setAttr " + lTex + "Place.rotateFrame 20");
        Cmd("setAttr " + lTex + "Place.rotateUV 12.5");
        Cmd("setAttr " + lTex + "Place.repeatU 2");
        Cmd("setAttr " + lTex + "Place.repeatV 3");
    }
    MDagPath lFloor;
    {
        MSelectionList l;
        l.add("floorShape");
        l.getDagPath(0, lFloor);
    }
    MColorArray lColours;
    ASSERT_TRUE(MFnMesh(lFloor).getFaceVertexColors(lColours));
    // Read now, as the placement nodes are gone once the new scene is opened.
    Placement const lStone = PlacementOf("stoneTexPlace"), lMetal = PlacementOf("metalTexPlace");

    std::string const lFirst = mFiles.File("first.vyn"), lSecond = mFiles.File("second.vyn");
    std::string const lLit1 = QuoteForCommand(lFirst.c_str()).ToChars(), lLit2 = QuoteForCommand(lSecond.c_str()).ToChars();
    ASSERT_EQ(Cmd("file -exportAll -type \"Vyn\" " + lLit1), lFirst) << LastError();
    // Empties the host, so that whatever is found after the import has come from the file.
    ASSERT_EQ(Cmd("file -f -new"), "");
    Cmd("VYNImportMode -v add");
    ASSERT_EQ(Cmd("file -i -type \"Vyn\" " + lLit1), lFirst) << LastError();

    // Shaders, groups and textures are back.
    for (Shaded const& s : {Shaded{"floor", "stone", "stoneTex"}, Shaded{"tube", "metal", "metalTex"}}) {
        SCOPED_TRACE(s.node);
        EXPECT_EQ(SourceOf(std::string(s.shader) + ".color"), s.texture);
        EXPECT_EQ(Cmd(std::string("getAttr ") + s.texture + ".fileTextureName"), std::string("/t/") + s.texture + ".png");
        std::vector<std::string> const lMembers = vesktest::CmdArray(std::string("sets -q ") + s.node + "SG");
        EXPECT_FALSE(lMembers.empty());
        EXPECT_EQ(SourceOf(std::string(s.node) + "SG.surfaceShader"), s.shader);
    }
    // The effective transforms are the ones the host started with.
    ExpectNear(ExportedValues(PlacementOf(SourceOf("stoneTex.uvCoord")), false, 0, 0), ExportedValues(lStone, false, 0, 0), 1e-6);
    // The tube is closed in U, yet the counts are 0: the shift for a closed direction would be the
    // same constant on both sides and drop out of the comparison.
    ExpectNear(ExportedValues(PlacementOf(SourceOf("metalTex.uvCoord")), true, 0, 0), ExportedValues(lMetal, true, 0, 0), 1e-6);
    {
        // The path has to be fetched again, since the earlier one belongs to the shape of the
        // scene that was discarded.
        MSelectionList l;
        l.add("floorShape");
        l.getDagPath(0, lFloor);
    }
    MColorArray lBack;
    ASSERT_TRUE(MFnMesh(lFloor).getFaceVertexColors(lBack));
    ASSERT_EQ(lBack.length(), lColours.length());
    for (unsigned i = 0; i < lBack.length(); ++i) {
        EXPECT_NEAR(lBack[i].r, lColours[i].r, 1e-6) << i;
        EXPECT_NEAR(lBack[i].g, lColours[i].g, 1e-6) << i;
        EXPECT_NEAR(lBack[i].b, lColours[i].b, 1e-6) << i;
    }

    // And the file made of the imported scene holds the same texture values.
    ASSERT_EQ(Cmd("file -exportAll -type \"Vyn\" " + lLit2), lSecond) << LastError();
    // Reads a file with the SDK alone, in a manager of its own, so neither the host nor the other
    // file can lend it a texture. The checks are EXPECT because ASSERT needs a function returning
    // void; a missing texture is reported and gives an empty list.
    auto lValues = [](std::string const& pPath, char const* pTexture) {
        KVynSdkManager lManager;
        KVynScene* lScene = lManager.CreateKVynScene();
        KVynImporter lImporter(lManager);
        EXPECT_TRUE(lImporter.Initialize(pPath.c_str()));
        EXPECT_TRUE(lImporter.Import(*lScene, nullptr));
        KVynTexture* t = lManager.FindKVynTexture(pTexture);
        if (!t) t = lManager.FindKVynTexture((std::string("Texture::") + pTexture).c_str());
        EXPECT_NE(t, nullptr) << pTexture;
        if (!t) return std::vector<double>();
        return std::vector<double>{t->GetScaleU(), t->GetScaleV(), t->GetTranslationU(), t->GetTranslationV(), t->GetRotationW()};
    };
    for (char const* lTexture : {"stoneTex", "metalTex"}) {
        SCOPED_TRACE(lTexture);
        ExpectNear(lValues(lSecond, lTexture), lValues(lFirst, lTexture), 1e-6);
    }
}

}  // namespace
