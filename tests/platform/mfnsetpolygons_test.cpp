// Polygons given to a shading group through MFnSet::addMembers as a mesh
// path with a single-indexed component: they join the group (and leave
// the others), checked before anything changes; other sets keep taking
// whole members.
#include <gtest/gtest.h>

#include <string>

#include "vesk/marrays.h"
#include "vesk/mfncomponent.h"
#include "vesk/mfndagnode.h"
#include "vesk/mfnmesh.h"
#include "vesk/mfnset.h"
#include "vesk/mselectionlist.h"
#include "vesk/veskhost.h"
#include "vesktest.h"
#include "vesktestscene.h"

namespace {

using vesktest::Cmd;

class MFnSetPolygons : public vesktest::VeskTest {
protected:
    static MObject NodeNamed(char const* pName) {
        MSelectionList l;
        MObject o;
        if (l.add(pName)) l.getDependNode(0, o);
        return o;
    }
    static MObject Faces(std::initializer_list<int> pFaces) {
        MFnSingleIndexedComponent c;
        MObject o = c.create(MFn::kSingleIndexedComponent);
        MIntArray lFaces;
        for (int f : pFaces) lFaces.append(f);
        EXPECT_TRUE(c.addElements(lFaces));
        return o;
    }
    static MStatus Add(char const* pSet, MDagPath const& pPath, MObject const& pFaces) {
        MSelectionList l;
        EXPECT_TRUE(l.add(pPath, pFaces));
        MFnSet lSet(NodeNamed(pSet));
        return lSet.addMembers(l);
    }
    // The group of each polygon of the grid's mesh ("" for none).
    static std::string Groups(MDagPath const& pShape) {
        MObjectArray lGroups;
        MIntArray lIndices;
        MFnMesh(pShape).getConnectedShaders(0, lGroups, lIndices);
        std::string lText;
        for (unsigned i = 0; i < lIndices.length(); ++i)
            lText += (i ? " " : "") + (lIndices[i] < 0 ? std::string("-") : MFnDependencyNode(lGroups[static_cast<unsigned>(lIndices[i])]).name().str());
        return lText;
    }
};

TEST_F(MFnSetPolygons, ComponentsGoToShadingGroupsAsPolygons) {
    vesktest::MakeQuadGrid("grid", 4, 1);
    Cmd("sets -renderable true -noSurfaceShader true -empty -name redSG");
    Cmd("sets -renderable true -noSurfaceShader true -empty -name blueSG");
    Cmd("sets -empty -name plain");
    MSelectionList l;
    l.add("gridShape");
    MDagPath lShape;
    l.getDagPath(0, lShape);

    vesk::ClearCounters();
    ASSERT_TRUE(Add("redSG", lShape, Faces({0, 2, 3})));
    EXPECT_EQ(Groups(lShape), "redSG - redSG redSG");
    // Moved, not shared: polygon 3 leaves red for blue.
    ASSERT_TRUE(Add("blueSG", lShape, Faces({1, 3})));
    EXPECT_EQ(Groups(lShape), "redSG blueSG redSG blueSG");
    EXPECT_EQ(vesk::CommandCount("sets"), 0u);
    // The set query answers the polygons as ranges.
    EXPECT_EQ(vesktest::CmdArray("sets -q blueSG"), (std::vector<std::string>{"gridShape.f[1]", "gridShape.f[3]"}));

    // A polygon outside the mesh changes nothing.
    MStatus const lBad = Add("blueSG", lShape, Faces({0, 4}));
    EXPECT_EQ(lBad.statusCode(), MStatus::kInvalidParameter);
    EXPECT_EQ(Groups(lShape), "redSG blueSG redSG blueSG");

    // A plain set still takes the whole object.
    ASSERT_TRUE(Add("plain", lShape, Faces({0})));
    EXPECT_TRUE(MFnSet(NodeNamed("plain")).isMember(lShape));
}

}  // namespace
