// Meshes on the export road: points, polygons and normals in both normal
// modes, vertex colours, UV sets, per-polygon materials with the default
// shader, meshes before deformation, the hard-edge split, host answers out
// of bounds and failed host calls.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "exporttest.h"
#include "host/export/vynveskexport.h"
#include "host/vynvesknode.h"
#include "host/vynveskuserparams.h"
#include "fronts/kvynimporter.h"
#include "scene/kvynscene.h"
#include "vesk/mdgmodifier.h"
#include "vesk/mfndependencynode.h"
#include "vesk/mfngeometryfilter.h"
#include "vesk/mfnmesh.h"
#include "vesk/mitdependencynodes.h"
#include "vesk/mselectionlist.h"
#include "vesk/veskhost.h"
#include "vesktest.h"
#include "vesktestscene.h"

namespace vynsdk_400 {
namespace {

using vesktest::Cmd;

unsigned const kBindPose = 14;

MDagPath PathOf(MObject const& pNode) {
    MDagPath p;
    MDagPath::getAPathTo(pNode, p);
    return p;
}

MPlug PlugOf(MObject const& pNode, char const* pName) { return MFnDependencyNode(pNode).findPlug(pName); }

// The mesh shape under a grid's transform.
MFnMesh ShapeOf(MObject const& pTransform) { return MFnMesh(PathOf(pTransform)); }

// Every node of the host scene with its kind, and the values the export
// may touch: what must read the same before and after an export.
std::string SceneStateExportmesh() {
    std::ostringstream lOut;
    for (MItDependencyNodes lIt; !lIt.isDone(); lIt.next()) {
        MObject o = lIt.thisNode();
        MFnDependencyNode n(o);
        lOut << n.name().asChar() << ":" << n.typeName().asChar();
        for (char const* lPlug : {"visibility", "divisions", "envelope"}) {
            MStatus s;
            MPlug p = n.findPlug(lPlug, &s);
            double v = 0.0;
            if (s && p.getValue(v)) lOut << " " << lPlug << "=" << v;
        }
        lOut << "\n";
    }
    return lOut.str();
}

// Indices the file refers by stay inside their arrays: polygon vertices
// inside the control points, every index array inside its direct array,
// one entry per polygon vertex or polygon as the mapping says.
void ExpectIndicesBounded(KVynMesh& pMesh) {
    int const lPoints = pMesh.GetControlPointsCount();
    int const lCorners = pMesh.GetPolygonVertexCount();
    int const lPolygons = pMesh.GetPolygonCount();
    for (int i = 0; i < lCorners; ++i) {
        ASSERT_GE(pMesh.GetPolygonVertices()[i], 0);
        ASSERT_LT(pMesh.GetPolygonVertices()[i], lPoints);
    }
    auto lExpected = [&](KVynLayerElement::EMappingMode pMode) {
        switch (pMode) {
        case KVynLayerElement::kByVertice: return lPoints;
        case KVynLayerElement::kByPolygonVertex: return lCorners;
        case KVynLayerElement::kByPolygon: return lPolygons;
        case KVynLayerElement::kAllSame: return 1;
        default: return -1;
        }
    };
    for (int l = 0; l < pMesh.GetLayerCount(); ++l) {
        SCOPED_TRACE(l);
        KVynLayer* lLayer = pMesh.GetLayer(l);
        if (KVynLayerElementNormal* n = lLayer->GetNormals()) {
            EXPECT_EQ(n->directArray.GetCount(), lExpected(n->mappingMode));
        }
        if (KVynLayerElementUV* u = lLayer->GetUVs()) {
            EXPECT_EQ(u->indexArray.GetCount(), lExpected(u->mappingMode));
            for (int i = 0; i < u->indexArray.GetCount(); ++i) {
                ASSERT_GE(u->indexArray[i], 0);
                ASSERT_LT(u->indexArray[i], u->directArray.GetCount());
            }
        }
        if (KVynLayerElementVertexColor* c = lLayer->GetVertexColors()) {
            EXPECT_EQ(c->indexArray.GetCount(), lExpected(c->mappingMode));
            for (int i = 0; i < c->indexArray.GetCount(); ++i) {
                ASSERT_GE(c->indexArray[i], 0);
                ASSERT_LT(c->indexArray[i], c->directArray.GetCount());
            }
        }
        if (KVynLayerElementTexture* t = lLayer->GetTextures()) {
            if (t->mappingMode == KVynLayerElement::kByPolygon) {
                EXPECT_EQ(t->indexArray.GetCount(), lPolygons);
            }
            for (int i = 0; i < t->indexArray.GetCount(); ++i) {
                ASSERT_GE(t->indexArray[i], -1);
                ASSERT_LT(t->indexArray[i], pMesh.GetTextureCount(static_cast<unsigned>(l)));
            }
        }
        if (KVynLayerElementMaterial* m = lLayer->GetMaterials()) {
            EXPECT_EQ(m->indexArray.GetCount(), lExpected(m->mappingMode));
            for (int i = 0; i < m->indexArray.GetCount(); ++i) {
                ASSERT_GE(m->indexArray[i], 0);
                ASSERT_LT(m->indexArray[i], pMesh.GetMaterialCount(static_cast<unsigned>(l)));
            }
        }
    }
}

class MeshExport : public ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        mParams = &VynVeskUserParams::Instance();
    }
    void Export(VynVeskExport& pExport) { ASSERT_TRUE(pExport.Export(mDir.File("mesh.vyn").c_str())); }
    // The mesh node the walk makes for the transform, before the passes
    // that follow the walk (no split yet).
    VynVeskNode* Build(VynVeskExport& pExport, MObject const& pTransform) {
        MDagPath lPath = PathOf(pTransform);
        MFnDagNode lDag(lPath);
        return pExport.BuildMeshGeometry(lPath, lDag);
    }
    VynVeskUserParams* mParams = nullptr;
};

// A second mesh under the grid's transform, feeding the first through a
// skin cluster: the original a deformer reads (nx by ny quads, raised by
// pLift so that its points tell apart).
// With pUneven the original has the final 2 by 1 grid's counts but a
// triangle and a pentagon for its two quads.
MObject Skin(MObject const& pTransform, int pNx, int pNy, double pLift, bool pUneven = false) {
    MObject lOrigGrid = vesktest::MakeQuadGrid("orig", pNx, pNy, false);
    if (pUneven) {
        Cmd("delete origShape");
        MPointArray p;
        for (double z : {0.0, 1.0})
            for (double x : {0.0, 1.0, 2.0}) p.append(MPoint(x, 0, z));
        MIntArray lCounts, lConnects;
        lCounts.append(3);
        lCounts.append(5);
        for (int c : {0, 3, 1, 1, 3, 4, 5, 2}) lConnects.append(c);
        MFnMesh lUneven;
        lUneven.create(6, 2, p, lCounts, lConnects, lOrigGrid);
    }
    MFnMesh lOrigShape = ShapeOf(lOrigGrid);
    MObject lOrig = lOrigShape.object();
    for (int i = 0; i < lOrigShape.numVertices(); ++i) {
        MPoint p;
        lOrigShape.getPoint(i, p);
        lOrigShape.setPoint(i, MPoint(p.x, p.y + pLift, p.z));
    }
    MFnDagNode(pTransform).addChild(lOrig, MFnDagNode::kNextPos, false);
    Cmd("delete orig");
    MFnDependencyNode lFn;
    MObject lSkin = lFn.create("skinCluster", "skin");
    MDGModifier m;
    m.connect(PlugOf(lOrig, "outMesh"), PlugOf(lSkin, "input").elementByLogicalIndex(0).child(0));
    m.connect(PlugOf(lSkin, "outputGeometry").elementByLogicalIndex(0), PlugOf(ShapeOf(pTransform).object(), "inMesh"));
    EXPECT_TRUE(m.doIt());
    return lSkin;
}

// Normals in both modes: by control point (a vertex with several normals
// takes the averaged one), per polygon vertex in polygon order, and the
// single polygon whose corners are as many as its points.
TEST_F(MeshExport, NormalModes) {
    struct Row {
        char const* mWhat;
        int mNx;
        bool mHardEdges;
        bool mCornerNormals;  // one host normal per face vertex, tilted per polygon
        KVynLayerElement::EMappingMode mMode;
        int mNormals;
    } const kRows[] = {
        {"face normals, setting off", 2, false, false, KVynLayerElement::kByVertice, 6},
        {"corner normals, setting off: averaged", 2, false, true, KVynLayerElement::kByVertice, 6},
        {"corner normals, setting on", 2, true, true, KVynLayerElement::kByPolygonVertex, 8},
        {"face normals, setting on: fewer than points", 2, true, false, KVynLayerElement::kByVertice, 6},
        {"one quad, setting on: as many corners as points", 1, true, true, KVynLayerElement::kByVertice, 4},
    };
    for (Row const& r : kRows) {
        SCOPED_TRACE(r.mWhat);
        vesk::ResetSession();
        mParams->SetBoolParam(VynVeskUserParams::kExportHardEdges, r.mHardEdges);
        MObject lGrid = vesktest::MakeQuadGrid("grid", r.mNx, 1);
        MFnMesh lShape = ShapeOf(lGrid);
        int const lCorners = lShape.numFaceVertices();
        if (r.mCornerNormals) {
            // Corner k of polygon p leans by p in x: the two quads' shared
            // vertices get two normals each; one extra unused normal.
            MFloatVectorArray n(static_cast<unsigned>(lCorners + 1));
            MIntArray lIds(static_cast<unsigned>(lCorners));
            for (int k = 0; k < lCorners; ++k) {
                n[static_cast<unsigned>(k)] = MFloatVector(k / 4 == 0 ? -0.6f : 0.6f, 0.8f, 0.01f * static_cast<float>(k));
                lIds[static_cast<unsigned>(k)] = k;
            }
            ASSERT_TRUE(lShape.setNormalTable(n, lIds));
        }
        VynVeskExport lExport;
        VynVeskNode* lNode = Build(lExport, lGrid);
        ASSERT_NE(lNode, nullptr);
        KVynMesh* lMesh = lNode->GetMesh();
        ASSERT_NE(lMesh, nullptr);
        EXPECT_EQ(lNode->GetShadingMode(), KVynNode::eTextureShading);
        EXPECT_EQ(lMesh->GetControlPointsCount(), 2 * (r.mNx + 1));
        EXPECT_EQ(lMesh->GetPolygonCount(), r.mNx);
        EXPECT_EQ(lMesh->GetPolygonVertex(0, 1), r.mNx + 1);
        KVynLayerElementNormal* n = lMesh->GetLayer(0)->GetNormals();
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->mappingMode, r.mMode);
        EXPECT_EQ(n->referenceMode, KVynLayerElement::kDirect);
        ASSERT_EQ(n->directArray.GetCount(), r.mNormals);
        ExpectIndicesBounded(*lMesh);
        for (int i = 0; i < r.mNormals; ++i) EXPECT_DOUBLE_EQ(n->directArray[i][3], 1.0);
        if (!r.mCornerNormals) {
            EXPECT_DOUBLE_EQ(n->directArray[0][1], 1.0);
        } else if (r.mMode == KVynLayerElement::kByVertice && r.mNx == 2) {
            // Vertex 1 lies on both quads: the averaged normal leans nowhere.
            EXPECT_NEAR(n->directArray[1][0], 0.0, 1e-6);
            EXPECT_GT(n->directArray[1][1], 0.9);
            EXPECT_NEAR(n->directArray[0][0], -0.6, 1e-6);
        } else {
            // Polygon order: corner 5 is the second quad's second corner.
            int k = r.mNormals == 8 ? 5 : 2;
            EXPECT_NEAR(n->directArray[k][2], 0.01 * k, 1e-6);
        }
    }
}

// With hard edges the finished mesh is split: every polygon vertex gets
// its own point; points that already shared a position are reported.
TEST_F(MeshExport, HardEdgesSplitAndReportSharedPositions) {
    mParams->SetBoolParam(VynVeskUserParams::kExportHardEdges, true);
    // Two quads sharing an edge (points 0-5) and a third apart whose first
    // point lies where point 2 does.
    MPointArray p;
    for (double z : {0.0, 1.0})
        for (double x : {0.0, 1.0, 2.0}) p.append(MPoint(x, 0, z));
    for (double x : {2.0, 3.0})
        for (double z : {0.0, 1.0}) p.append(MPoint(x, 0, z));
    MIntArray lCounts(3, 4), lConnects;
    for (int c : {0, 3, 4, 1, 1, 4, 5, 2, 6, 7, 9, 8}) lConnects.append(c);
    MFnDagNode lDag;
    MObject lTransform = lDag.create("transform", "pair");
    MFnMesh lMesh;
    lMesh.create(10, 3, p, lCounts, lConnects, lTransform);
    MFloatVectorArray n(12, MFloatVector(0.0f, 1.0f, 0.0f));
    MIntArray lIds;
    for (int k = 0; k < 12; ++k) lIds.append(k);
    ASSERT_TRUE(lMesh.setNormalTable(n, lIds));
    VynVeskExport lExport;
    Export(lExport);
    VynVeskNode* lNode = lExport.FindByPath("|pair");
    ASSERT_NE(lNode, nullptr);
    ASSERT_NE(lNode->GetMesh(), nullptr);
    EXPECT_EQ(lNode->GetMesh()->GetNormalsMappingType(), KVynMesh::kMeshByControlPoint);
    EXPECT_EQ(lNode->GetMesh()->GetControlPointsCount(), 12);
    ExpectIndicesBounded(*lNode->GetMesh());
    std::string lLog = LogText();
    EXPECT_NE(lLog.find("Vertices 2 and 6 of mesh Model::pair have the same 3D coordinate."), std::string::npos) << lLog;
    EXPECT_EQ(lLog.find("Vertices 3 and"), std::string::npos) << lLog;
}

// Colours: set ones as given, an unset corner (index -1) pointing at one
// added white, a mesh with only unset colours without an element.
TEST_F(MeshExport, VertexColours) {
    struct Row {
        char const* mWhat;
        std::function<void(MFnMesh&)> mSetup;
        bool mElement;
        int mDirect;
    } const kRows[] = {
        {"every corner set", [](MFnMesh&) {}, true, 8},
        {"one corner unset",
         [](MFnMesh& m) {
             MIntArray lIds;
             for (int k = 0; k < 8; ++k) lIds.append(k == 6 ? -1 : k);
             ASSERT_TRUE(m.assignColors(lIds));
         },
         true, 9},
        {"none set", [](MFnMesh& m) { ASSERT_TRUE(m.assignColors(MIntArray(8, -1))); }, false, 0},
    };
    for (Row const& r : kRows) {
        SCOPED_TRACE(r.mWhat);
        vesk::ResetSession();
        MObject lGrid = vesktest::MakeQuadGrid("tinted", 2, 1, false, false, true);
        MFnMesh lShape = ShapeOf(lGrid);
        r.mSetup(lShape);
        VynVeskExport lExport;
        VynVeskNode* lNode = Build(lExport, lGrid);
        ASSERT_NE(lNode, nullptr);
        KVynMesh* lMesh = lNode->GetMesh();
        ASSERT_NE(lMesh, nullptr);
        KVynLayer* lLayer = lMesh->GetLayer(0, KVynLayerElement::kVertexColorsElement);
        if (!r.mElement) {
            EXPECT_EQ(lLayer, nullptr);
            continue;
        }
        ASSERT_NE(lLayer, nullptr);
        KVynLayerElementVertexColor* c = lLayer->GetVertexColors();
        EXPECT_EQ(c->mappingMode, KVynLayerElement::kByPolygonVertex);
        EXPECT_EQ(c->referenceMode, KVynLayerElement::kIndexToDirect);
        ASSERT_EQ(c->directArray.GetCount(), r.mDirect);
        ASSERT_EQ(c->indexArray.GetCount(), 8);
        EXPECT_EQ(c->indexArray[5], 5);
        EXPECT_DOUBLE_EQ(c->directArray[c->indexArray[1]].mRed, 0.25);
        if (r.mDirect == 9) {
            EXPECT_EQ(c->indexArray[6], 8);
            EXPECT_DOUBLE_EQ(c->directArray[8].mRed, 1.0);
        }
        ExpectIndicesBounded(*lMesh);
    }
}

// UVs: a corner without a UV points at one (0, 0) added at the end; of two
// sets without textures the second ends in layer 0.
TEST_F(MeshExport, UvSets) {
    MObject lGrid = vesktest::MakeQuadGrid("mapped", 1, 1, true, false);
    MFnMesh lShape = ShapeOf(lGrid);
    MIntArray lCounts(1, 4), lIds;
    for (int k : {0, 2, -1, 1}) lIds.append(k);
    ASSERT_TRUE(lShape.assignUVs(lCounts, lIds));
    {
        VynVeskExport lExport;
        VynVeskNode* lNode = Build(lExport, lGrid);
        ASSERT_NE(lNode, nullptr);
        KVynLayerElementUV* u = lNode->GetMesh()->GetLayer(0)->GetUVs();
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->mappingMode, KVynLayerElement::kByPolygonVertex);
        EXPECT_EQ(u->referenceMode, KVynLayerElement::kIndexToDirect);
        ASSERT_EQ(u->directArray.GetCount(), 5);
        EXPECT_TRUE(u->directArray[4] == KVynVector2(0.0, 0.0));
        EXPECT_TRUE(u->directArray[2] == KVynVector2(0.0, 1.0));
        ASSERT_EQ(u->indexArray.GetCount(), 4);
        EXPECT_EQ(u->indexArray[1], 2);
        EXPECT_EQ(u->indexArray[2], 4);
        ExpectIndicesBounded(*lNode->GetMesh());
    }
    vesk::ResetSession();
    MObject lTwo = vesktest::MakeQuadGrid("two", 1, 1, true, true);
    VynVeskExport lExport;
    VynVeskNode* lNode = Build(lExport, lTwo);
    ASSERT_NE(lNode, nullptr);
    KVynLayerElementUV* u = lNode->GetMesh()->GetLayer(0)->GetUVs();
    ASSERT_NE(u, nullptr);
    // The second set holds one UV per corner, the first one per point.
    EXPECT_EQ(u->directArray.GetCount(), 4);
    EXPECT_EQ(u->indexArray[3], 3);
}

// Materials: polygons without a shading group share one material from the
// default shader, which is gone from the host afterwards, also when it
// cannot be made; two shaders give one index per polygon.
TEST_F(MeshExport, MaterialsOnePerPolygon) {
    struct Row {
        char const* mWhat;
        std::vector<char const*> mCommands;
        char const* mFault;
        KVynLayerElement::EMappingMode mMode;
        int mIndices;
    } const kRows[] = {
        {"no shading group", {}, nullptr, KVynLayerElement::kAllSame, 1},
        {"default shader cannot be made", {}, "MFnPhongShader::create", KVynLayerElement::kAllSame, 1},
        {"two shaders",
         {"shadingNode -asShader lambert -n red", "sets -renderable true -noSurfaceShader true -empty -name redSG",
          "connectAttr red.outColor redSG.surfaceShader", "sets -e -forceElement redSG shadedShape.f[1]"},
         nullptr, KVynLayerElement::kByPolygon, 2},
        {"layered texture on one of two polygons",
         {"shadingNode -asShader lambert -n red", "sets -renderable true -noSurfaceShader true -empty -name redSG",
          "connectAttr red.outColor redSG.surfaceShader", "sets -e -forceElement redSG shadedShape.f[1]",
          "shadingNode -asTexture file -n low", "setAttr -type \"string\" low.fileTextureName \"low.tif\"",
          "shadingNode -asTexture file -n high", "setAttr -type \"string\" high.fileTextureName \"high.tif\"",
          "shadingNode -asTexture layeredTexture -n stack", "connectAttr low.outColor stack.inputs[0].color",
          "connectAttr high.outColor stack.inputs[1].color", "connectAttr stack.outColor red.color"},
         nullptr, KVynLayerElement::kByPolygon, 2},
    };
    for (Row const& r : kRows) {
        SCOPED_TRACE(r.mWhat);
        vesk::ResetSession();
        vesktest::MakeQuadGrid("shaded", 2, 1);
        for (char const* c : r.mCommands) Cmd(c);
        std::string const lBefore = SceneStateExportmesh();
        if (r.mFault) vesk::FailNth(r.mFault, 1);
        VynVeskExport lExport;
        Export(lExport);
        vesk::ClearFaults();
        VynVeskNode* lNode = lExport.FindByPath("|shaded");
        ASSERT_NE(lNode, nullptr);
        KVynMesh* lMesh = lNode->GetMesh();
        ASSERT_NE(lMesh, nullptr);
        KVynLayerElementMaterial* m = lMesh->GetLayer(0)->GetMaterials();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->mappingMode, r.mMode);
        EXPECT_EQ(m->indexArray.GetCount(), r.mIndices);
        if (r.mIndices == 2) {
            EXPECT_NE(m->indexArray[0], m->indexArray[1]);
        }
        if (r.mCommands.size() > 4) {
            // Input 0 on layer 1, used by the second polygon only; the
            // first polygon has no texture there.
            ASSERT_GE(lMesh->GetLayerCount(), 2);
            KVynLayerElementTexture* t = lMesh->GetLayer(1)->GetTextures();
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->mappingMode, KVynLayerElement::kByPolygon);
            ASSERT_EQ(t->indexArray.GetCount(), 2);
            EXPECT_EQ(t->indexArray[0], -1);
            EXPECT_EQ(t->indexArray[1], 0);
        }
        ExpectIndicesBounded(*lMesh);
        EXPECT_TRUE(vesktest::NodeNamed("Default_Material").isNull());
        EXPECT_EQ(SceneStateExportmesh(), lBefore);
    }
}

// The mesh before deformation: with the bind-pose setting a skinned mesh
// takes its points from the skin's input; a mismatched original leaves the
// node without mesh, flagged, with the history warning.
TEST_F(MeshExport, MeshBeforeDeformation) {
    struct Row {
        char const* mWhat;
        bool mBindPose;
        int mOrigNx;  // 0: no skin
        bool mUneven;
        bool mMesh;
        double mY;  // y of the first control point
    } const kRows[] = {
        {"no skin", true, 0, false, true, 0.0},
        {"skin, setting off: the final mesh", false, 2, false, true, 0.0},
        {"skin, setting on: the original's points", true, 2, false, true, 3.0},
        {"skin, setting on, original of other counts", true, 1, false, false, 0.0},
        {"skin, setting on, same counts, other polygon sizes", true, 2, true, false, 0.0},
    };
    for (Row const& r : kRows) {
        SCOPED_TRACE(r.mWhat);
        vesk::ResetSession();
        mParams->SetBoolParam(kBindPose, r.mBindPose);
        MObject lGrid = vesktest::MakeQuadGrid("body", 2, 1);
        if (r.mOrigNx > 0) Skin(lGrid, r.mOrigNx, 1, 3.0, r.mUneven);
        std::string const lBefore = SceneStateExportmesh();
        VynVeskExport lExport;
        Export(lExport);
        VynVeskNode* lNode = lExport.FindByPath("|body");
        ASSERT_NE(lNode, nullptr);
        EXPECT_EQ(lNode->mMeshMismatch, !r.mMesh);
        EXPECT_EQ(SceneStateExportmesh(), lBefore);
        if (!r.mMesh) {
            EXPECT_EQ(lNode->GetMesh(), nullptr);
            std::string lLog = LogText();
            EXPECT_NE(lLog.find("\tVYN Export Warning: Mismatched number of vertices between the original and the final mesh of the node:  "
                                "Model::body\n\tThis problem is most likely caused by unsupported operators in the construction hystory.\n"),
                      std::string::npos)
                << lLog;
            continue;
        }
        ASSERT_NE(lNode->GetMesh(), nullptr);
        EXPECT_DOUBLE_EQ(lNode->GetMesh()->GetControlPoints()[0][1], r.mY);
    }
}

// A polygon-smooth-facet node beside a skin has its divisions at 0 while
// the export runs and back afterwards; a wrap is warned about once.
TEST_F(MeshExport, SmoothFacetAndWrapBesideTheSkin) {
    mParams->SetBoolParam(kBindPose, true);
    mParams->SetBoolParam(VynVeskUserParams::kExportShowUI, true);
    MObject lGrid = vesktest::MakeQuadGrid("body", 2, 1);
    MObject lSkin = Skin(lGrid, 2, 1, 0.0);
    MFnDependencyNode lFn;
    MObject lFacet = lFn.create("polySmoothFacet", "smooth");
    Cmd("setAttr smooth.divisions 2");
    MDGModifier m;
    m.connect(PlugOf(lSkin, "outputGeometry").elementByLogicalIndex(1), PlugOf(lFacet, "inputPolymesh"));
    ASSERT_TRUE(m.doIt());
    // Two wrapped meshes: one dialog for both.
    for (char const* lName : {"wrappedA", "wrappedB"}) {
        MObject lWrapped = vesktest::MakeQuadGrid(lName, 1, 1);
        MObject lWrap = lFn.create("wrap");
        MDGModifier w;
        w.connect(PlugOf(lWrap, "outputGeometry").elementByLogicalIndex(0), PlugOf(ShapeOf(lWrapped).object(), "inMesh"));
        ASSERT_TRUE(w.doIt());
    }
    std::string const lBefore = SceneStateExportmesh();
    vesk::QueueDialogAnswer("Ok");
    vesk::QueueDialogAnswer("Ok");
    vesk::ClearRecord();
    {
        VynVeskExport lExport;
        Export(lExport);
        EXPECT_NE(lExport.FindByPath("|wrappedA")->GetMesh(), nullptr);
    }
    // Divisions and visibility go through plugs and come back.
    EXPECT_EQ(SceneStateExportmesh(), lBefore);
    EXPECT_TRUE(vesk::Commands("setAttr").empty());
    // The skin export reads only the geometry matrix by command.
    for (std::string const& lText : vesk::Commands("getAttr")) EXPECT_NE(lText.find(".geomMatrix"), std::string::npos) << lText;
    std::vector<std::string> lTitles;
    for (vesk::DialogShown const& d : vesk::DialogsShown()) lTitles.push_back(d.title);
    EXPECT_EQ(lTitles, (std::vector<std::string>{"VYN Export Warning", "VYN Export Warning"}));
    std::string lLog = LogText();
    EXPECT_NE(lLog.find("VYN Export Warning: The plugin has detected a polygonSmoothFacet operator and a skinCluster.\n"
                        "\tThis combination of operators is not supported by the plugin. The 'divisions' \n"
                        "\tattribute is reset to 0 while exporting.\n"),
              std::string::npos)
        << lLog;
    EXPECT_NE(lLog.find("A Wrap deformer has been detected on the following object:  / wrappedA / wrappedAShape"), std::string::npos) << lLog;
    EXPECT_NE(lLog.find("A Wrap deformer has been detected on the following object:  / wrappedB / wrappedBShape"), std::string::npos) << lLog;
    EXPECT_EQ(vesk::PendingDialogAnswers(), 0u);
}

// A failed host call of each kind the mesh export makes: the export goes
// on, the mesh is whole or left out (flagged, logged), its indices stay in
// bounds, and the host scene is as it was.
TEST_F(MeshExport, FailedHostCallsSkipSafely) {
    char const* const kCalls[] = {"MFnMesh::MFnMesh",
                                  "MFnMesh::MFnMesh(path)",
                                  "MFnMesh::numVertices",
                                  "MFnMesh::numPolygons",
                                  "MFnMesh::numFaceVertices",
                                  "MFnMesh::numNormals",
                                  "MFnMesh::getNormals",
                                  "MFnMesh::getPoints",
                                  "MFnMesh::polygonVertexCount",
                                  "MFnMesh::getVertexNormal",
                                  "MItMeshVertex::MItMeshVertex",
                                  "MItMeshVertex::getNormals",
                                  "MItMeshPolygon::MItMeshPolygon",
                                  "MItMeshPolygon::polygonVertexCount",
                                  "MItMeshPolygon::vertexIndex",
                                  "MItMeshPolygon::normalIndex",
                                  "MFnMesh::getFaceVertexColors",
                                  "MFnMesh::getFaceVertexColorIndex",
                                  "MFnMesh::getConnectedShaders",
                                  "MFnMesh::getUVSetNames",
                                  "MFnMesh::numUVs",
                                  "MFnMesh::getUVs",
                                  "MFnMesh::getPolygonUVid",
                                  "MFnMesh::getAssociatedUVSetTextures",
                                  "MFnPhongShader::create",
                                  "MDGModifier::doIt",
                                  "MFnSkinCluster::MFnSkinCluster",
                                  "MFnGeometryFilter::getInputGeometry",
                                  "MPlug::getValue(MObject)",
                                  "MItDependencyGraph::MItDependencyGraph"};
    for (bool lHardEdges : {false, true})
        for (char const* lCall : kCalls) {
            SCOPED_TRACE(std::string(lCall) + (lHardEdges ? " (hard edges)" : ""));
            vesk::ResetSession();
            mParams->SetBoolParam(VynVeskUserParams::kExportHardEdges, lHardEdges);
            mParams->SetBoolParam(kBindPose, true);
            MObject lGrid = vesktest::MakeQuadGrid("body", 2, 2, true, true, true);
            MFnMesh lShape = ShapeOf(lGrid);
            MFloatVectorArray n(17, MFloatVector(0.0f, 1.0f, 0.0f));
            MIntArray lIds;
            for (int k = 0; k < 16; ++k) lIds.append(k);
            ASSERT_TRUE(lShape.setNormalTable(n, lIds));
            Skin(lGrid, 2, 2, 1.0);
            std::string const lBefore = SceneStateExportmesh();
            vesk::FailNth(lCall, 1);
            VynVeskExport lExport;
            Export(lExport);
            vesk::ClearFaults();
            EXPECT_EQ(SceneStateExportmesh(), lBefore);
            VynVeskNode* lNode = lExport.FindByPath("|body");
            if (!lNode) continue;  // the walk's own call failed: no node
            if (!lNode->GetMesh()) {
                EXPECT_TRUE(lNode->mMeshMismatch);
                EXPECT_NE(LogText().find("body"), std::string::npos);
                continue;
            }
            ExpectIndicesBounded(*lNode->GetMesh());
        }
}

// The file read back: the mesh's counts, layers and indices as written.
TEST_F(MeshExport, ReadsBackFromTheFile) {
    MObject lGrid = vesktest::MakeQuadGrid("round", 2, 2, true, true, true);
    std::string const lPath = mDir.File("round.vyn");
    {
        VynVeskExport lExport;
        ASSERT_TRUE(lExport.Export(lPath.c_str()));
    }
    KVynSdkManager lManager;
    KVynImporter lImporter(lManager);
    ASSERT_TRUE(lImporter.Initialize(lPath.c_str()));
    KVynScene* lScene = lManager.CreateKVynScene();
    ASSERT_TRUE(lImporter.Import(*lScene, nullptr));
    ASSERT_EQ(lScene->GetRootNode()->GetChildCount(), 1);
    KVynMesh* lMesh = lScene->GetRootNode()->GetChild(0)->GetMesh();
    ASSERT_NE(lMesh, nullptr);
    EXPECT_EQ(lMesh->GetControlPointsCount(), 9);
    EXPECT_EQ(lMesh->GetPolygonCount(), 4);
    EXPECT_EQ(lMesh->GetPolygonVertex(3, 2), 8);
    ExpectIndicesBounded(*lMesh);
    ASSERT_NE(lMesh->GetLayer(0)->GetVertexColors(), nullptr);
    ASSERT_NE(lMesh->GetLayer(0)->GetUVs(), nullptr);
    EXPECT_EQ(lMesh->GetLayer(0)->GetUVs()->directArray.GetCount(), 16);
    ASSERT_NE(lMesh->GetLayer(0)->GetMaterials(), nullptr);
    EXPECT_EQ(lMesh->GetLayer(0)->GetMaterials()->indexArray.GetCount(), 1);
}

}  // namespace
}  // namespace vynsdk_400
