// Through the loaded plug-in binary only: a shaded, textured, coloured
// mesh with user attributes goes host to file to host. In a new scene the
// shader, its group, the texture with its placement, the colours and the
// attributes arrive; an exclusive merge makes no shader and gives the
// paired node no attribute it did not have.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/vynveskhostinterface.h"
#include "vesk/mdagpath.h"
#include "vesk/mfnattribute.h"
#include "vesk/mfndependencynode.h"
#include "vesk/mfnmesh.h"
#include "vesk/mplug.h"
#include "vesk/mselectionlist.h"
#include "vesk/veskhost.h"
#include "loadedplugin.h"
#include "vesktest.h"
#include "vesktestscene.h"

namespace {

using vesktest::Cmd;
using vesktest::CmdArray;
using vesktest::NodeNamed;
using vesktest::PlugNamed;
using vynsdk_400::QuoteForCommand;

// Asks connectedTo for the plugs that feed pPlug (second argument true), not those it feeds (third
// false), and gives the node name of the first. An undriven plug gives an empty string, so a lost
// connection shows up in the tests as a name mismatch.
std::string SourceOf(std::string const& pPlug) {
    MPlugArray lSources;
    PlugNamed(pPlug).connectedTo(lSources, true, false);
    return lSources.length() ? MFnDependencyNode(lSources[0].node()).name().str() : std::string();
}

class PluginMaterials : public loadedplugin::PluginTest {
protected:
    // A coloured grid shaded by "stone" with the file texture "stoneTex",
    // and two user attributes on its transform.
    static void BuildScene() {
        vesktest::MakeQuadGrid("floor", 2, 1, true, false, true);
        Cmd("shadingNode -as phong -n stone");
        Cmd("sets -renderable true -noSurfaceShader true -empty -name stoneSG");
        Cmd("connectAttr -f stone.outColor stoneSG.surfaceShader");
        Cmd("sets -e -forceElement stoneSG floor");
        // Set while the channel is still free. Once stoneTex is connected below it drives the
        // colour, so the test checks the source of stone.color and not these numbers.
        Cmd("setAttr stone.color 0.25 0.5 0.75");
        Cmd("shadingNode -at file -n stoneTex");
        Cmd("setAttr -type \"string\" stoneTex.fileTextureName \"/maps/stone.png\"");
        Cmd("shadingNode -au place2dTexture -n stoneTexPlace");
        Cmd("connectAttr stoneTexPlace.outUV stoneTex.uvCoord");
        Cmd("connectAttr stoneTex.outColor stone.color");
        // Neither value is the default (repeat 1, offset 0), so a placement node made on import
        // but never filled in fails the test.
        Cmd("setAttr stoneTexPlace.repeatU 4");
        Cmd("setAttr stoneTexPlace.offsetV 0.5");
        MFnDependencyNode lFloor(NodeNamed("floor"));
        MFnNumericAttribute n;
        ASSERT_TRUE(lFloor.addAttribute(n.createColor("tint", "tint")));
        ASSERT_TRUE(lFloor.addAttribute(n.create("wear", "wear", MFnNumericData::kDouble, 0.0)));
        Cmd("setAttr floor.tint 0.1 0.2 0.3");
        Cmd("setAttr floor.wear 0.5");
    }
    // Sets the mode before each import, because it is host state that outlasts a single VYNImport.
    static void Import(std::string const& pPath, char const* pMode) {
        Cmd(std::string("VYNImportMode -v ") + pMode);
        EXPECT_EQ(Cmd("VYNImport -f " + Lit(pPath)), "Success") << LastError();
    }
    static MColorArray Colours() {
        MSelectionList l;
        l.add("floorShape");
        MDagPath p;
        l.getDagPath(0, p);
        MColorArray c;
        MFnMesh(p).getFaceVertexColors(c);
        return c;
    }
};

TEST_F(PluginMaterials, NewSceneGetsShadersTexturesColoursAndAttributes) {
    BuildScene();
    // Read before the new scene destroys the mesh; the array is the only copy left to compare
    // with.
    MColorArray const lColours = Colours();
    std::string const lPath = Export("shaded.vyn");
    ASSERT_EQ(Cmd("file -f -new"), "");
    Import(lPath, "add");

    // The group comes back named after the mesh, floorSG, although it was exported as stoneSG; the
    // shader keeps its own name.
    EXPECT_EQ(SourceOf("floorSG.surfaceShader"), "stone");
    EXPECT_EQ(CmdArray("sets -q floorSG"), (std::vector<std::string>{"floorShape"}));
    EXPECT_EQ(SourceOf("stone.color"), "stoneTex");
    EXPECT_EQ(Cmd("getAttr stoneTex.fileTextureName"), "/maps/stone.png");
    // The placement node is found through its connection, so its name after import does not
    // matter. Without one the getAttr lines below would have no node to ask, hence the ASSERT.
    std::string const lPlacement = SourceOf("stoneTex.uvCoord");
    ASSERT_FALSE(lPlacement.empty());
    EXPECT_EQ(Cmd("getAttr " + lPlacement + ".repeatU"), "4");
    EXPECT_EQ(Cmd("getAttr " + lPlacement + ".offsetV"), "0.5");
    MColorArray const lBack = Colours();
    ASSERT_EQ(lBack.length(), lColours.length());
    for (unsigned i = 0; i < lBack.length(); ++i) EXPECT_NEAR(lBack[i].g, lColours[i].g, 1e-6) << i;
    double const kTint[3] = {0.1, 0.2, 0.3};
    char const* const kChannels[3] = {"R", "G", "B"};
    for (int c = 0; c < 3; ++c) {
        // No tint channel holds -1, so a read that writes nothing fails the comparison too. The
        // tolerance allows for float colours: 0.3 comes back as about 0.300000012.
        double v = -1.0;
        EXPECT_TRUE(PlugNamed(std::string("floor.tint") + kChannels[c]).getValue(v));
        EXPECT_NEAR(v, kTint[c], 1e-6) << c;
    }
    // Checks the type because 0.5 is exact in single precision as well, so the value could not
    // tell a double from a float.
    EXPECT_EQ(MFnNumericAttribute(MFnDependencyNode(NodeNamed("floor")).attribute("wear")).unitType(), MFnNumericData::kDouble);
}

TEST_F(PluginMaterials, ExclusiveMergeMakesNoShaderAndNoNewAttribute) {
    BuildScene();
    std::string const lPath = Export("shaded.vyn");
    ASSERT_EQ(Cmd("file -f -new"), "");
    // The same grid, bare: no shader, no attributes.
    vesktest::MakeQuadGrid("floor", 2, 1, true, false, true);
    Import(lPath, "exmerge");
    MSelectionList l;
    // add fails for a name the scene does not hold. floorSG is the name an "add" import gives the
    // group.
    EXPECT_FALSE(l.add("floorSG"));
    EXPECT_FALSE(l.add("stone"));
    EXPECT_TRUE(MFnDependencyNode(NodeNamed("floor")).attribute("tint").isNull());
    EXPECT_TRUE(MFnDependencyNode(NodeNamed("floor")).attribute("wear").isNull());
}

}  // namespace
