// The shading commands ("sets", "shadingNode", "connectAttr"), layered
// texture inputs by index and name, and plug names read back by the
// commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vesk/mfndagnode.h"
#include "vesk/mglobal.h"
#include "vesk/mplug.h"
#include "vesk/mselectionlist.h"
#include "vesk/veskhost.h"
#include "vesktest.h"
#include "vesktestscene.h"

namespace {

using vesktest::Cmd;
using vesktest::CmdArray;
using vesktest::CmdFails;

// Scene tests that build shading networks and sets from command text, then read them back through
// query commands or through plugs taken from the API. Most tests run their steps in order against
// one scene, so an early row sets up what later rows expect. A command meant to be refused goes
// through CmdFails, usually followed by a read that shows the scene kept its earlier state.
class VeskShading : public vesktest::VeskTest {
protected:
    // Looks the node up through a selection list, so the name must fit exactly one node. When the
    // add fails, the object comes back null instead of failing the test here.
    static MObject NodeNamed(const std::string& pName) {
        MSelectionList l;
        MObject o;
        if (l.add(pName.c_str())) l.getDependNode(0, o);
        return o;
    }
    // Asks connectedTo for the incoming side only (true, false), so plugs that this one drives are
    // left out. Each source is given by info(), which spells attributes with their long names,
    // such as "p.outColor".
    static std::vector<std::string> SourcesOf(const std::string& pNode, const std::string& pPlug) {
        MPlug lPlug = MFnDependencyNode(NodeNamed(pNode)).findPlug(pPlug.c_str());
        MPlugArray lSources;
        lPlug.connectedTo(lSources, true, false);
        std::vector<std::string> lOut;
        for (unsigned i = 0; i < lSources.length(); ++i) lOut.push_back(lSources[i].info().asChar());
        return lOut;
    }
};

TEST_F(VeskShading, ShadingNodeMakesKindsByCategory) {
    struct Case {
        const char* text;
        const char* result;  // null: the command fails
    };
    // All rows share one scene. A node made without -n takes its type name and the number 1, as in
    // file1, while in a given name each character not allowed becomes an underscore, so
    // "shiny;delete persp" gives shiny_delete_persp.
    const Case kCases[] = {
        {"shadingNode -at file", "file1"},
        {"shadingNode -asTexture layeredTexture -n stack", "stack"},
        {"shadingNode -au place2dTexture", "place2dTexture1"},
        {"shadingNode -as phong -n \"shiny;delete persp\"", "shiny_delete_persp"},
        {"shadingNode -as lambert", "lambert1"},
        {"shadingNode -at place2dTexture", nullptr},  // wrong category
        {"shadingNode -as file", nullptr},
        {"shadingNode -at -au file", nullptr},  // two categories
        {"shadingNode file", nullptr},          // none
        {"shadingNode -at nope", nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        if (c.result) {
            EXPECT_EQ(Cmd(c.text), c.result);
        } else {
            EXPECT_TRUE(CmdFails(c.text));
        }
    }
    // The name in the literal was text, not a second statement.
    EXPECT_EQ(Cmd("getAttr perspShape.focalLength"), "35");
}

TEST_F(VeskShading, ConnectAttrForcesAndRefuses) {
    Cmd("shadingNode -at file -n a");
    Cmd("shadingNode -at file -n b");
    Cmd("shadingNode -as phong -n p");
    Cmd("sets -renderable true -noSurfaceShader true -empty -name pSG");
    // Colour into colour, shader into a shading group: compounds of one shape.
    Cmd("connectAttr -f p.outColor pSG.surfaceShader");
    EXPECT_EQ(SourcesOf("pSG", "surfaceShader"), (std::vector<std::string>{"p.outColor"}));
    Cmd("connectAttr a.outColor p.color");
    EXPECT_TRUE(CmdFails("connectAttr b.outColor p.color"));  // already driven
    EXPECT_TRUE(CmdFails("connectAttr a.outColor p.color"));  // already connected
    // With -f the new source replaces the old one, so the plug ends with b alone, not with both.
    Cmd("connectAttr -f b.outColor p.color");
    EXPECT_EQ(SourcesOf("p", "color"), (std::vector<std::string>{"b.outColor"}));
    // The children of a driven colour answer the source's and cannot be set.
    Cmd("setAttr b.outColorG 0.25");
    // Only the source's green channel was set, so 0.25 here shows that a child of p.color reads
    // through the connection made on its parent.
    EXPECT_EQ(Cmd("getAttr p.colorG"), "0.25");
    EXPECT_TRUE(CmdFails("setAttr p.colorG 1"));
    EXPECT_TRUE(CmdFails("connectAttr a.outColor p.cosinePower"));  // compound into a number
    EXPECT_TRUE(CmdFails("connectAttr a.outColor nope.color"));
    // Force lifts the refusal for a plug that is already driven, not the one for types that don't
    // match: a file name is text and can't feed a colour.
    EXPECT_TRUE(CmdFails("connectAttr -f a.fileTextureName p.color"));
    // A refused forced connection leaves the old one.
    Cmd("setAttr -lock true p.color");
    // The lock has to be checked before the old source is disconnected; otherwise the refusal
    // would leave p.color with no source at all.
    EXPECT_TRUE(CmdFails("connectAttr -f a.outColor p.color"));
    EXPECT_EQ(SourcesOf("p", "color"), (std::vector<std::string>{"b.outColor"}));
}

TEST_F(VeskShading, SetsCreateEditAndQuery) {
    // Three quads in one row, so the valid polygons are f[0] to f[2] and f[3] is the first index
    // out of range.
    MObject lGrid = vesktest::MakeQuadGrid("grid", 3, 1);
    std::string const lShape = MFnDependencyNode(MFnDagNode(lGrid).child(0)).name().asChar();
    struct Case {
        std::string text;
        bool ok;
    };
    // The order of rows matters. The set plain gains persp, then grid, then loses persp, so
    // removing persp a second time must fail. gridSG takes the whole grid in the second row and
    // must still hold it after every refused row.
    const Case kCases[] = {
        {"sets -renderable true -noSurfaceShader true -empty -name gridSG", true},
        {"sets -e -forceElement gridSG grid", true},
        {"sets -empty -name plain", true},
        {"sets -e -forceElement plain persp", true},
        {"sets -e -addElement plain grid", true},
        {"sets -e -forceElement gridSG persp", false},  // no renderable shape
        {"sets -e -forceElement plain nope", false},
        {"sets -e -forceElement nope grid", false},
        {"sets -e -forceElement persp grid", false},  // not a set
        {"sets -e -forceElement gridSG", false},      // no member
        {"sets -e gridSG grid", false},                // no edit flag
        {"sets -forceElement gridSG grid", false},    // edit flag outside edit mode
        {"sets -empty -name bad persp", false},       // members with -empty
        {"sets -e -forceElement gridSG " + lShape + ".f[3]", false},  // out of range
        {"sets -e -forceElement gridSG " + lShape + ".f[2:1]", false},
        {"sets -e -forceElement gridSG " + lShape + ".f[-1]", false},
        {"sets -e -forceElement plain " + lShape + ".f[0]", false},  // polygons only in shading groups
        {"sets -e -forceElement gridSG " + lShape + ".f[0] nope", false},  // nothing changes
        {"sets -e -remove plain persp", true},
        {"sets -e -remove plain persp", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        if (c.ok) {
            Cmd(c.text);
        } else {
            EXPECT_TRUE(CmdFails(c.text));
        }
    }
    // The member was given as the transform grid, but a shading group answers with the shape below
    // it.
    EXPECT_EQ(CmdArray("sets -q gridSG"), (std::vector<std::string>{lShape}));
    Cmd("sets -renderable true -empty -name redSG");
    Cmd("sets -e -forceElement redSG " + lShape + ".f[0] " + lShape + ".f[2]");
    // Polygons 0 and 2 were forced into redSG, which takes them out of gridSG, so only polygon 1
    // of the three is left there.
    EXPECT_EQ(CmdArray("sets -q gridSG"), (std::vector<std::string>{lShape + ".f[1]"}));
    EXPECT_EQ(CmdArray("sets -q redSG"), (std::vector<std::string>{lShape + ".f[0]", lShape + ".f[2]"}));
    // The strings the query gives are accepted back as members.
    for (const std::string& lPart : CmdArray("sets -q redSG")) Cmd("sets -e -forceElement gridSG " + lPart);
    // Once all three polygons are back, the answer is the bare shape name again, not three
    // separate polygon entries.
    EXPECT_EQ(CmdArray("sets -q gridSG"), (std::vector<std::string>{lShape}));
    EXPECT_EQ(CmdArray("sets -q redSG"), std::vector<std::string>{});
    // Unlike a shading group, a plain set keeps the transform itself as its member.
    EXPECT_EQ(CmdArray("sets -q plain"), (std::vector<std::string>{"grid"}));
    // A set made without names takes the selection.
    Cmd("select -r persp top");
    Cmd("sets -name picked");
    EXPECT_EQ(CmdArray("sets -q picked"), (std::vector<std::string>{"persp", "top"}));
    // A failed member list makes no set.
    EXPECT_TRUE(CmdFails("sets -renderable true -name half grid persp"));
    EXPECT_TRUE(CmdFails("sets -q half"));
}

TEST_F(VeskShading, LayeredInputsAnswerByIndexAndName) {
    Cmd("shadingNode -at layeredTexture -n stack");
    Cmd("shadingNode -at file -n f0");
    Cmd("connectAttr f0.outColor stack.inputs[2].color");
    Cmd("setAttr stack.inputs[2].blendMode 6");
    Cmd("setAttr stack.inputs[2].alpha 0.25");
    MPlug lInputs = MFnDependencyNode(NodeNamed("stack")).findPlug("inputs");
    // Only index 2 was ever used, so the array has one element: its physical index is 0 and its
    // logical index is 2.
    ASSERT_EQ(lInputs.numElements(), 1u);
    MPlug lElement = lInputs.elementByPhysicalIndex(0);
    EXPECT_EQ(lElement.logicalIndex(), 2u);
    ASSERT_EQ(lElement.numChildren(), 4u);
    // The order is that of the element's children; the reads after the loop rely on it, with child
    // 1 as alpha and child 2 as blendMode.
    const char* kNames[4] = {"color", "alpha", "blendMode", "isVisible"};
    const char* kShort[4] = {"c", "a", "bm", "iv"};
    for (unsigned i = 0; i < 4; ++i) {
        SCOPED_TRACE(kNames[i]);
        MPlug lChild = lElement.child(i);
        EXPECT_EQ(std::string(lChild.info().asChar()), std::string("stack.inputs[2].") + kNames[i]);
        // Long and short names, through the commands and the selection list.
        std::string lShortName = std::string("stack.cs[2].") + kShort[i];
        EXPECT_EQ(std::string(lChild.name().asChar()), lShortName);
        MSelectionList l;
        ASSERT_TRUE(l.add(lShortName.c_str()));
        MPlug lBack;
        ASSERT_TRUE(l.getPlug(0, lBack));
        // Closes the round trip: the short text, parsed again by the selection list, must lead to
        // the same plug and not just to one with an equal value.
        EXPECT_TRUE(lBack == lChild);
    }
    EXPECT_EQ(lElement.child(2).asShort(), 6);
    EXPECT_DOUBLE_EQ(lElement.child(1).asDouble(), 0.25);
    MPlugArray lSources;
    lElement.child(0).connectedTo(lSources, true, false);
    ASSERT_EQ(lSources.length(), 1u);
    EXPECT_EQ(std::string(lSources[0].info().asChar()), "f0.outColor");
}

TEST_F(VeskShading, CommandsTakeThePlugNamesTheApiGives) {
    Cmd("shadingNode -at layeredTexture -n stack");
    Cmd("shadingNode -au place2dTexture -n place");
    Cmd("shadingNode -at file -n tex");
    MFnDependencyNode lStack(NodeNamed("stack")), lPlace(NodeNamed("place")), lTex(NodeNamed("tex"));
    // The plugs are chosen so that each can take the number 3: two children of array elements, at
    // indices 3 and 0, and two plain attributes.
    std::vector<MPlug> lPlugs = {lStack.findPlug("inputs").elementByLogicalIndex(3).child(1),
                                 lStack.findPlug("inputs").elementByLogicalIndex(0).child(2), lPlace.findPlug("repeatU"),
                                 lPlace.findPlug("rotateUV")};
    for (const MPlug& p : lPlugs) {
        // Each plug is spelled in up to three ways by the API, and each spelling is pasted
        // unchanged into the command text.
        for (const std::string& lName : {std::string(p.name().asChar()), std::string(p.info().asChar()),
                                         std::string(p.partialName(true, false, false, false, false, true).asChar())}) {
            SCOPED_TRACE(lName);
            Cmd("setAttr " + lName + " 3");
            EXPECT_EQ(Cmd("getAttr " + lName), "3");
        }
    }
    std::string lFileName = lTex.findPlug("fileTextureName").name().asChar();
    // The path holds a space, so it has to be quoted to reach setAttr as one value.
    Cmd("setAttr -type \"string\" " + lFileName + " \"/maps/a b.tif\"");
    EXPECT_EQ(Cmd("getAttr " + lFileName), "/maps/a b.tif");
    Cmd("connectAttr " + std::string(lPlace.findPlug("outUV").name().asChar()) + " " + lTex.findPlug("uvCoord").name().asChar());
    // Whatever spelling name() gave to connectAttr, the source is reported by its long name.
    EXPECT_EQ(SourcesOf("tex", "uvCoord"), (std::vector<std::string>{"place.outUV"}));
}

}  // namespace
