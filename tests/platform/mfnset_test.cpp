// Sets and shading groups through MFnSet, the set query of DAG nodes, the
// shader function sets, and the mesh's per-polygon shading groups.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "vesk/mfndagnode.h"
#include "vesk/mfnlambertshader.h"
#include "vesk/mfnmesh.h"
#include "vesk/mfnset.h"
#include "vesk/mselectionlist.h"
#include "vesk/veskhost.h"
#include "vesktest.h"
#include "vesktestscene.h"

namespace {

using vesktest::Cmd;
using vesktest::CmdFails;

class MFnSetTest : public vesktest::VeskTest {
protected:
    static MObject NodeNamed(const char* pName) {
        MSelectionList l;
        MObject o;
        if (l.add(pName)) l.getDependNode(0, o);
        return o;
    }
    static MDagPath PathOf(const char* pName) {
        MSelectionList l;
        MDagPath p;
        if (l.add(pName)) l.getDagPath(0, p);
        return p;
    }
    // A grid and the path and name of its mesh shape.
    static MDagPath Grid(const char* pName, int pQuads, std::string& pShape) {
        MObject lTransform = vesktest::MakeQuadGrid(pName, pQuads, 1);
        MFnDagNode lDag(lTransform);
        MObject lShape = lDag.child(0);
        pShape = MFnDependencyNode(lShape).name().asChar();
        MDagPath lPath;
        MDagPath::getAPathTo(lShape, lPath);
        return lPath;
    }
    static std::vector<int> GroupsOfPolygons(const MDagPath& pShape, std::vector<std::string>& pNames) {
        MFnMesh lMesh(pShape);
        MObjectArray lGroups;
        MIntArray lIndices;
        EXPECT_TRUE(lMesh.getConnectedShaders(0, lGroups, lIndices));
        pNames.clear();
        for (unsigned i = 0; i < lGroups.length(); ++i) pNames.push_back(MFnDependencyNode(lGroups[i]).name().asChar());
        return lIndices.items();
    }
};

TEST_F(MFnSetTest, ShaderSetsAttachByKindAndKeepTheirValues) {
    MStatus s;
    MFnPhongShader lPhong;
    MObject lShader = lPhong.create(true, &s);
    ASSERT_TRUE(s);
    EXPECT_EQ(std::string(lPhong.name().asChar()), "phong1");
    EXPECT_FLOAT_EQ(lPhong.cosPower(), 20.0f);
    ASSERT_TRUE(lPhong.setCosPower(3.0f));
    ASSERT_TRUE(lPhong.setSpecularColor(MColor(0.3f, 0.2f, 0.1f)));
    ASSERT_TRUE(lPhong.setTransparency(MColor(0.3f, 0.6f, 0.9f)));
    EXPECT_EQ(Cmd("getAttr phong1.cosinePower"), "3");
    // A Phong shader takes all three sets; their calls share the plugs.
    MFnReflectShader lReflect(lShader, &s);
    ASSERT_TRUE(s);
    EXPECT_FLOAT_EQ(lReflect.specularColor().g, 0.2f);
    MFnLambertShader lLambert(lShader, &s);
    ASSERT_TRUE(s);
    EXPECT_FLOAT_EQ(lLambert.transparency().b, 0.9f);
    // A surface shader takes none; a Lambert shader no reflective set.
    Cmd("shadingNode -asShader surfaceShader -n flat");
    MFnLambertShader lNone(NodeNamed("flat"), &s);
    EXPECT_EQ(s, MStatus::kInvalidParameter);
    EXPECT_FALSE(lNone.setColor(MColor(1, 1, 1)));
    Cmd("shadingNode -asShader lambert -n matte");
    MFnReflectShader lNotReflect(NodeNamed("matte"), &s);
    EXPECT_EQ(s, MStatus::kInvalidParameter);
    // Values that are not numbers are refused and change nothing.
    EXPECT_EQ(lLambert.setColor(MColor(NAN, 0, 0)), MStatus::kInvalidParameter);
    EXPECT_FLOAT_EQ(lLambert.color().r, 0.5f);
    // A driven colour cannot be set through the set.
    Cmd("shadingNode -asTexture file -n tex");
    Cmd("connectAttr tex.outColor phong1.color");
    EXPECT_FALSE(lLambert.setColor(MColor(1, 1, 1)));
    // A failing creation makes no node.
    vesk::FailNth("MFnPhongShader::create", 1);
    MFnPhongShader lFailed;
    lFailed.create(true, &s);
    EXPECT_FALSE(s);
    EXPECT_TRUE(CmdFails("getAttr phong2.cosinePower"));
}

TEST_F(MFnSetTest, ShadingGroupsHoldShapesAndPolygonsExclusively) {
    std::string lShape;
    MDagPath lPath = Grid("grid", 4, lShape);
    MSelectionList lNone;
    MFnSet lRed, lBlue, lPlain;
    MStatus s;
    MObject lRedSet = lRed.create(lNone, MFnSet::kRenderableOnly, &s);
    ASSERT_TRUE(s);
    EXPECT_EQ(lRed.restriction(), MFnSet::kRenderableOnly);
    lBlue.create(lNone, MFnSet::kRenderableOnly);
    MObject lPlainSet = lPlain.create(lNone, MFnSet::kNone, &s);
    ASSERT_TRUE(s);
    EXPECT_EQ(lPlain.restriction(), MFnSet::kNone);
    EXPECT_FALSE(lPlain.create(lNone, MFnSet::kVerticesOnly, &s).hasFn(MFn::kSet));
    EXPECT_EQ(s, MStatus::kInvalidParameter);

    // A transform given to a shading group stands for its shape.
    ASSERT_TRUE(lRed.addMember(PathOf("grid")));
    EXPECT_TRUE(lRed.isMember(lPath));
    std::vector<std::string> lNames;
    EXPECT_EQ(GroupsOfPolygons(lPath, lNames), (std::vector<int>{0, 0, 0, 0}));
    // Polygons forced into another group leave the first one.
    Cmd("sets -e -forceElement " + std::string(lBlue.name().asChar()) + " " + lShape + ".f[1:2]");
    EXPECT_EQ(GroupsOfPolygons(lPath, lNames), (std::vector<int>{0, 1, 1, 0}));
    // Without force a member of another shading group is refused.
    EXPECT_TRUE(CmdFails("sets -e -addElement " + std::string(lRed.name().asChar()) + " " + lShape + ".f[1]"));
    MSelectionList lMembers;
    ASSERT_TRUE(lBlue.getMembers(lMembers, false));
    ASSERT_EQ(lMembers.length(), 1u);
    MDagPath lMemberPath;
    MObject lComponent;
    ASSERT_TRUE(lMembers.getDagPath(0, lMemberPath, lComponent));
    EXPECT_TRUE(lMemberPath == lPath);
    EXPECT_FALSE(lComponent.isNull());
    // The whole shape forced into blue leaves red altogether.
    Cmd("sets -e -forceElement " + std::string(lBlue.name().asChar()) + " " + lShape);
    EXPECT_FALSE(lRed.isMember(lPath));
    EXPECT_EQ(GroupsOfPolygons(lPath, lNames), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(lNames, (std::vector<std::string>{lBlue.name().asChar()}));

    // The set query of the shape: a plain set and a shading group.
    ASSERT_TRUE(lPlain.addMember(lPath));
    MFnDagNode lDag(lPath);
    MObjectArray lSets, lComponents;
    ASSERT_TRUE(lDag.getConnectedSetsAndMembers(0, lSets, lComponents, false));
    ASSERT_EQ(lSets.length(), 2u);
    EXPECT_TRUE(lSets[1] == lPlainSet);
    ASSERT_TRUE(lDag.getConnectedSetsAndMembers(0, lSets, lComponents, true));
    ASSERT_EQ(lSets.length(), 1u);
    EXPECT_FALSE(lSets[0] == lRedSet);
    EXPECT_EQ(lDag.getConnectedSetsAndMembers(1, lSets, lComponents, false), MStatus::kInvalidParameter);
    // A plain set holds any node; a shading group only renderable shapes.
    EXPECT_TRUE(lPlain.addMember(PathOf("persp")));
    EXPECT_EQ(lRed.addMember(PathOf("persp")), MStatus::kInvalidParameter);
    ASSERT_TRUE(lPlain.removeMember(lPath));
    EXPECT_FALSE(lPlain.isMember(lPath));
    EXPECT_EQ(lPlain.removeMember(lPath), MStatus::kNotFound);
    ASSERT_TRUE(lPlain.clear());
    ASSERT_TRUE(lPlain.getMembers(lMembers, true));
    EXPECT_EQ(lMembers.length(), 0u);

    // Deleting a group leaves the polygons without one.
    Cmd("delete " + std::string(lBlue.name().asChar()));
    EXPECT_EQ(GroupsOfPolygons(lPath, lNames), (std::vector<int>{-1, -1, -1, -1}));
}

TEST_F(MFnSetTest, InstancesJoinSetsOnTheirOwn) {
    std::string lShape;
    MDagPath lPath = Grid("grid", 2, lShape);
    Cmd("createNode transform -n other");
    MFnDagNode lOther(NodeNamed("other"));
    MObject lShapeNode = lPath.node();
    ASSERT_TRUE(lOther.addChild(lShapeNode, MFnDagNode::kNextPos, true));
    Cmd("sets -renderable true -noSurfaceShader true -empty -name redSG");
    Cmd("sets -e -forceElement redSG other|" + lShape);
    MFnSet lRed(NodeNamed("redSG"));
    std::vector<MDagPath> lPaths;
    MDagPath::getAllPathsTo(lShapeNode, lPaths);
    ASSERT_EQ(lPaths.size(), 2u);
    EXPECT_FALSE(lRed.isMember(lPaths[0]));
    EXPECT_TRUE(lRed.isMember(lPaths[1]));
    EXPECT_EQ(vesktest::CmdArray("sets -q redSG"), (std::vector<std::string>{"other|" + lShape}));
    // The instance plug, named as MPlug names it, is the other member.
    MPlug lGroups = MFnDependencyNode(lShapeNode).findPlug("instObjGroups");
    std::string lPlugName = lGroups.elementByLogicalIndex(0).name().asChar();
    Cmd("sets -e -forceElement redSG " + lPlugName);
    EXPECT_TRUE(lRed.isMember(lPaths[0]));
    std::string lBadName = lGroups.elementByLogicalIndex(5).name().asChar();
    EXPECT_TRUE(CmdFails("sets -e -forceElement redSG " + lBadName));
}

}  // namespace
