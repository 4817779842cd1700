// The DXF reader: tiny drawings of the format's edge cases read into scenes,
// compared through their dumps; the reader's frame of open, options and
// read; the bad-input fixtures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "attributes/kvynmaterial.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "fronts/kvynimporter.h"
#include "scene/kvynnode.h"
#include "tests/formats/geometry/dxf/kvynreaderdxftesting.h"
#include "tests/support/smallstack.h"

using namespace vynsdk_400;
using dxftest::Text;

namespace {

// Sections and entities the cases put together.
std::string const kEntities = "0|SECTION|2|ENTITIES|";
// Closes the ENTITIES section and the drawing. It has no bar at its end, so it goes last in a
// case; Text adds the final line end unless told not to, as "last pair without a line end" does.
std::string const kEnd = "0|ENDSEC|0|EOF";
// A line on layer A from (1 2 3) to (4 5 6). Three different values per point show up any mix-up
// of axes: (1 2 3) must read as (1 3 -2), that is (x, z, -y).
std::string const kLineA = "0|LINE|8|A|10|1|20|2|30|3|11|4|21|5|31|6|";
// A face on layer A whose fourth corner repeats the third, which makes it a triangle. The corners
// (0 0 0), (1 0 0), (0 1 0) come back in reverse, as (0 0 -1), (1 0 0), (0 0 0).
std::string const kTriangle = "0|3DFACE|8|A|10|0|20|0|30|0|11|1|21|0|31|0|12|0|22|1|32|0|13|0|23|1|33|0|";
// Wraps pBody in a BLOCK record named pName. pBase holds the base point's pairs and goes ahead of
// the body, because pairs after the first entity would belong to that entity. Both pBase and a
// pBody that isn't empty must end in a bar, or their last value runs into the next group code.
std::string Block(std::string const& pName, std::string const& pBody, char const* pBase = "10|0|20|0|30|0|") {
    return "0|BLOCK|8|0|2|" + pName + "|70|0|" + pBase + pBody + "0|ENDBLK|";
}
// A whole BLOCKS section that ends in a bar, so it can stand before kEntities or, after an ENDSEC,
// behind the entities.
std::string Blocks(std::string const& pBody) { return "0|SECTION|2|BLOCKS|" + pBody + "0|ENDSEC|"; }
// A TABLES section with one LAYER table. The count under 70 stays 1 whatever pRecords holds:
// "layer named twice" passes two records with colours 3 and 5 and expects green, the colour of the
// first.
std::string Layers(std::string const& pRecords) {
    return "0|SECTION|2|TABLES|0|TABLE|2|LAYER|70|1|" + pRecords + "0|ENDTAB|0|ENDSEC|";
}

// Two triangles on layer A that share the diagonal from (0 0 0) to (1 1 0). Their six corners
// stand at four distinct positions, so the same text tells welding from no welding: "weld off"
// expects all 6 points.
std::string const kTwoFaces =
    "0|3DFACE|8|A|10|0|20|0|30|0|11|1|21|0|31|0|12|1|22|1|32|0|13|1|23|1|33|0|"
    "0|3DFACE|8|A|10|0|20|0|30|0|11|1|21|1|31|0|12|0|22|1|32|0|13|0|23|1|33|0|";
// A polyface left open after its four position vertices (flags 192, which is 128 + 64). A case
// adds the face records, whose flags are 128 alone and whose corners count from 1, and then the
// SEQEND. The header announces one face, yet "polyface 73 = 0" adds two and expects both.
std::string const kPolyface =
    "0|POLYLINE|8|P|66|1|70|64|71|4|72|1|"
    "0|VERTEX|10|0|20|0|30|0|70|192|0|VERTEX|10|1|20|0|30|0|70|192|"
    "0|VERTEX|10|1|20|1|30|0|70|192|0|VERTEX|10|0|20|1|30|0|70|192|";

// What kLineA reads as, below its node line, and the one material whose
// diffuse colour is pDiffuse.
std::string const kLineARead =
    "  points 2\n"
    "    0 (1 3 -2)\n"
    "    1 (4 6 -5)\n"
    "  polygons 1\n"
    "    0 g-1: 0 1 0\n"
    "  layer 0\n";
// What a line from the origin to (1 0 0) reads as, below its node line.
std::string const kUnitLineRead =
    "  points 2\n"
    "    0 (0 0 0)\n"
    "    1 (1 0 0)\n"
    "  polygons 1\n"
    "    0 g-1: 0 1 0\n"
    "  layer 0\n";
// Joins the material lines of a mesh to the scene's material list, which follows the last node in
// a dump. It therefore fits just where the last node's mesh has one polygon and the scene one
// material; "two layers share a colour" spells out the lines of its first node by hand for that
// reason.
std::string Material0(char const* pDiffuse) {
    return std::string("    materials bypolygon indextodirect\n"
                       "      0 \"Material0\"\n"
                       "      index 1: 0\n"
                       "material \"Material0\" model \"phong\"\n"
                       "  diffuse (") +
           pDiffuse + ")\n";
}

// The default options with the reference node asked for. The case that uses it shows that even a
// drawing without entities gets its "case_root" node.
dxftest::Options RefNode() {
    dxftest::Options o;
    o.mReferenceNode = true;
    return o;
}

// One drawing and what reading it must give. Where mRead is false the dump is empty as well:
// "entities end at eof" holds a complete LINE, and the failed read must still leave no node of it.
struct Case {
    char const* mName;
    // The drawing as the reader sees it, already passed through Text.
    std::string mText;
    dxftest::Options mOptions;
    bool mRead;
    // Compared after Compact, so it must be written in that shorter form: a block inserted at the
    // origin has no T line here, one inserted at 1 2 3 has "T (1 3 -2)".
    std::string mDump;
};

// Inserts follow the same axis map as points. Scales 2, 3, 4 for x, y, z become S (2 4 3), without
// a sign change, and a turn of 30 becomes R (0 30 0), about the scene's Y. Order in the file
// matters for layers but not for blocks: a layer table after the entities gives them no colour,
// while an INSERT finds a block defined later. Block names must match in case; layers "b" and "B"
// share one node, named as first met.
TEST(DxfReaderCases, DrawingsToScenes) {
    // A segment becomes a polygon that goes out and back, such as "0 1 0", and a closed polyline
    // of three points gives three of them, the last being "0 2 0". Faces are reversed: polyface
    // corners 1 2 3 4 read as "3 2 1 0". A negative corner counts by its size, so -2, 3, -4 read
    // as "3 2 1". A face record with two corners becomes a segment. A degenerate face adds no
    // points, but its layer still gets a node with an empty mesh.
    std::vector<Case> const lCases = {

        {"eof only", Text("0|EOF"), dxftest::ByLayer(), true,
         ""},
        {"eof only, reference node", Text("0|EOF"), RefNode(), true,
         "node case_root children 0\n"},
        {"last pair without a line end", Text(kEntities + kLineA + kEnd, false), dxftest::ByLayer(), true,
         "node A children 0\n" +
             kLineARead},
        {"end without EOF or ENTITIES", Text("0|SECTION|2|HEADER|9|$ACADVER|1|AC1008|0|ENDSEC"), dxftest::ByLayer(), false,
         ""},
        {"tables after entities", Text(kEntities + kLineA + "0|ENDSEC|" + Layers("0|LAYER|2|A|62|1|") + "0|EOF"), dxftest::ByLayer(), true,
         "node A children 0\n" +
             kLineARead},
        {"tables before entities", Text(Layers("0|LAYER|2|A|62|1|") + kEntities + kLineA + kEnd), dxftest::ByLayer(), true,
         "node A children 0\n" +
             kLineARead +
             Material0("1 0 0 1")},
        {"blocks after entities", Text(kEntities + "0|INSERT|2|B|10|1|20|0|30|0|0|ENDSEC|" + Blocks(Block("B", kTriangle)) + "0|EOF"), dxftest::ByBlock(), true,
         "node B children 0\n"
             "  T (1 0 0) R (0 0 0) S (1 1 1)\n"
             "  points 3\n"
             "    0 (0 0 -1)\n"
             "    1 (1 0 0)\n"
             "    2 (0 0 0)\n"
             "  polygons 1\n"
             "    0 g-1: 0 1 2\n"
             "  layer 0\n"},
        {"block name differing in case", Text(Blocks(Block("B", kTriangle)) + kEntities + "0|INSERT|2|b|" + kEnd), dxftest::ByBlock(), true,
         ""},
        {"two lines by entity", Text(kEntities + kLineA + kLineA + kEnd), dxftest::ByEntity(), true,
         "node LINE children 0\n"
             "  visibility 1 visible 1 shading 1 culling 0\n" +
             kLineARead +
             "node LINE1 children 0\n"
             "  visibility 1 visible 1 shading 1 culling 0\n" +
             kLineARead},
        {"insert at 1 2 3", Text(Blocks(Block("B", kTriangle)) + kEntities + "0|INSERT|2|B|10|1|20|2|30|3|" + kEnd), dxftest::ByBlock(), true,
         "node B children 0\n"
             "  T (1 3 -2) R (0 0 0) S (1 1 1)\n"
             "  points 3\n"
             "    0 (0 0 -1)\n"
             "    1 (1 0 0)\n"
             "    2 (0 0 0)\n"
             "  polygons 1\n"
             "    0 g-1: 0 1 2\n"
             "  layer 0\n"},
        {"insert scale and rotation", Text(Blocks(Block("B", kTriangle, "10|1|20|1|30|1|")) + kEntities + "0|INSERT|2|B|41|2|42|3|43|4|50|30|" + kEnd), dxftest::ByLayer(), true,
         "node B children 0\n"
             "  T (1 1 -1) R (0 30 0) S (2 4 3)\n"
             "  points 3\n"
             "    0 (0 0 -1)\n"
             "    1 (1 0 0)\n"
             "    2 (0 0 0)\n"
             "  polygons 1\n"
             "    0 g-1: 0 1 2\n"
             "  layer 0\n"},
        {"block inserted twice", Text(Blocks(Block("B", kTriangle)) + kEntities + "0|INSERT|2|B|0|INSERT|2|B|" + kEnd), dxftest::ByBlock(), true,
         "node B children 0\n"
             "  points 3\n"
             "    0 (0 0 -1)\n"
             "    1 (1 0 0)\n"
             "    2 (0 0 0)\n"
             "  polygons 1\n"
             "    0 g-1: 0 1 2\n"
             "  layer 0\n"
             "node B1 children 0\n"
             "  points 3\n"
             "    0 (0 0 -1)\n"
             "    1 (1 0 0)\n"
             "    2 (0 0 0)\n"
             "  polygons 1\n"
             "    0 g-1: 0 1 2\n"
             "  layer 0\n"},
        {"3dface corner 4 = 3", Text(kEntities + "0|3DFACE|10|1|20|0|30|0|11|2|21|0|31|0|12|3|22|0|32|0|13|3|23|0|33|0|" + kEnd), dxftest::ByEntity(), true,
         "node 3DFACE children 0\n"
             "  points 3\n"
             "    0 (3 0 0)\n"
             "    1 (2 0 0)\n"
             "    2 (1 0 0)\n"
             "  polygons 1\n"
             "    0 g-1: 0 1 2\n"
             "  layer 0\n"},
        {"weld on", Text(kEntities + kTwoFaces + kEnd), dxftest::ByLayer(true), true,
         std::string("node A children 0\n") + dxftest::kWeldedTwoFaces},
        {"weld off", Text(kEntities + kTwoFaces + kEnd), dxftest::ByLayer(false), true,
         "node A children 0\n"
             "  points 6\n"
             "    0 (1 0 -1)\n"
             "    1 (1 0 0)\n"
             "    2 (0 0 0)\n"
             "    3 (0 0 -1)\n"
             "    4 (1 0 -1)\n"
             "    5 (0 0 0)\n"
             "  polygons 2\n"
             "    0 g-1: 0 1 2\n"
             "    1 g-1: 3 4 5\n"
             "  layer 0\n"},
        {"polyface quad", Text(kEntities + kPolyface + "0|VERTEX|70|128|71|1|72|2|73|3|74|4|0|SEQEND|" + kEnd), dxftest::ByEntity(), true,
         "node POLYLINE children 0\n"
             "  points 4\n"
             "    0 (0 0 0)\n"
             "    1 (1 0 0)\n"
             "    2 (1 0 -1)\n"
             "    3 (0 0 -1)\n"
             "  polygons 1\n"
             "    0 g-1: 3 2 1 0\n"
             "  layer 0\n"},
        {"polyface 73 = 0", Text(kEntities + kPolyface + "0|VERTEX|70|128|71|1|72|2|0|VERTEX|70|128|71|-2|72|3|73|-4|0|SEQEND|" + kEnd), dxftest::ByEntity(), true,
         "node POLYLINE children 0\n"
             "  points 4\n"
             "    0 (0 0 0)\n"
             "    1 (1 0 0)\n"
             "    2 (1 0 -1)\n"
             "    3 (0 0 -1)\n"
             "  polygons 2\n"
             "    0 g-1: 0 1 0\n"
             "    1 g-1: 3 2 1\n"
             "  layer 0\n"},
        {"closed 3d polyline", Text(kEntities + "0|POLYLINE|8|P|70|9|0|VERTEX|10|0|20|0|30|0|70|32|0|VERTEX|10|1|20|0|30|0|70|32|0|VERTEX|10|0|20|1|30|0|70|32|0|SEQEND|" + kEnd), dxftest::ByEntity(), true,
         "node POLYLINE children 0\n"
             "  points 3\n"
             "    0 (0 0 0)\n"
             "    1 (1 0 0)\n"
             "    2 (0 0 -1)\n"
             "  polygons 3\n"
             "    0 g-1: 1 0 1\n"
             "    1 g-1: 2 1 2\n"
             "    2 g-1: 0 2 0\n"
             "  layer 0\n"},
        {"layer colour -3", Text(Layers("0|LAYER|2|Off|62|-3|") + kEntities + "0|LINE|8|Off|11|1|" + kEnd), dxftest::ByLayer(), true,
         "node Off children 0\n"
             "  visibility 0 visible 0 shading 3 culling 0\n"
             "  points 2\n"
             "    0 (0 0 0)\n"
             "    1 (1 0 0)\n"
             "  polygons 1\n"
             "    0 g-1: 0 1 0\n"
             "  layer 0\n" +
             Material0("0 1 0 1")},
        {"layers in name order without case", Text(kEntities + "0|LINE|8|b|11|1|0|LINE|8|A|11|1|0|LINE|8|B|11|2|" + kEnd), dxftest::ByLayer(), true,
         "node A children 0\n" +
             kUnitLineRead +
             "node b children 0\n"
             "  points 3\n"
             "    0 (0 0 0)\n"
             "    1 (1 0 0)\n"
             "    2 (2 0 0)\n"
             "  polygons 2\n"
             "    0 g-1: 0 1 0\n"
             "    1 g-1: 0 2 0\n"
             "  layer 0\n"},
        {"layer named twice", Text(Layers("0|LAYER|2|A|62|3|0|LAYER|2|A|62|5|") + kEntities + kLineA + kEnd), dxftest::ByLayer(), true,
         "node A children 0\n" +
             kLineARead +
             Material0("0 1 0 1")},
        {"values keep their inner blanks", Text(kEntities + "0|LINE|8|Layer 1|11|1|0|LINE|8|Layer 2  |11|2|" + kEnd), dxftest::ByLayer(), true,
         "node Layer 1 children 0\n"
             "  points 2\n"
             "    0 (0 0 0)\n"
             "    1 (1 0 0)\n"
             "  polygons 1\n"
             "    0 g-1: 0 1 0\n"
             "  layer 0\n"
         "node Layer 2 children 0\n"
             "  points 2\n"
             "    0 (0 0 0)\n"
             "    1 (2 0 0)\n"
             "  polygons 1\n"
             "    0 g-1: 0 1 0\n"
             "  layer 0\n"},
        {"blank value repeats the name", Text(kEntities + "0|LINE|2|Named|8||11|1|" + kEnd), dxftest::ByLayer(), true,
         "node Named children 0\n" +
             kUnitLineRead},
        {"insert inside a block", Text(Blocks(Block("Inner", kTriangle) + Block("Outer", "0|INSERT|2|Inner|10|0|20|0|30|5|")) + kEntities + "0|INSERT|2|Outer|" + kEnd), dxftest::ByBlock(), true,
         "node Outer children 1\n"
             "node Outer/Inner children 0\n"
             "  T (0 5 0) R (0 0 0) S (1 1 1)\n"
             "  points 3\n"
             "    0 (0 0 -1)\n"
             "    1 (1 0 0)\n"
             "    2 (0 0 0)\n"
             "  polygons 1\n"
             "    0 g-1: 0 1 2\n"
             "  layer 0\n"},
        {"empty block", Text(Blocks(Block("E", "")) + kEntities + "0|INSERT|2|E|" + kEnd), dxftest::ByBlock(), true,
         ""},
        {"degenerate face by layer", Text(kEntities + "0|3DFACE|8|D|13|1|" + kEnd), dxftest::ByLayer(), true,
         "node D children 0\n"
             "  points 0\n"
             "  polygons 0\n"},
        {"two layers share a colour", Text(kEntities + "0|LINE|8|X|62|5|11|1|0|LINE|8|Y|62|5|11|1|" + kEnd), dxftest::ByLayer(), true,
         "node X children 0\n" +
             kUnitLineRead +
             "    materials bypolygon indextodirect\n"
             "      0 \"Material0\"\n"
             "      index 1: 0\n"
             "node Y children 0\n"
             "  points 2\n"
             "    0 (0 0 0)\n"
             "    1 (1 0 0)\n"
             "  polygons 1\n"
             "    0 g-1: 0 1 0\n"
             "  layer 0\n" +
             Material0("0 0 1 1")},
        {"entities end at eof", Text(kEntities + kLineA + "0|EOF"), dxftest::ByLayer(), false,
         ""},
    };
    // The checks in this loop don't stop the test, so one run reports the outcome of the whole
    // table, with the case's name in the trace.
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        dxftest::Result lResult = dxftest::ReadText(lCase.mText, lCase.mOptions);
        // Opening must succeed even for the two drawings whose reading fails: a broken structure
        // is found by Read, not by FileOpen.
        EXPECT_TRUE(lResult.mOpened);
        EXPECT_EQ(lCase.mRead, lResult.mRead);
        EXPECT_EQ(lCase.mDump, dxftest::Compact(lResult.mDump));
        // The checker's findings must be empty for failed reads too, since the caller keeps the
        // scene after a failure.
        EXPECT_EQ("", lResult.mCheck);
    }
}

}  // namespace

namespace {

// drawing.dxf inserts its wall block twice and the window block twice in
// each wall: every copy dumps the same mesh below its node line.
char const kWallMesh[] =
    "  points 4\n"
    "    0 (0 3 0)\n"
    "    1 (4 3 0)\n"
    "    2 (4 0 0)\n"
    "    3 (0 0 0)\n"
    "  polygons 1\n"
    "    0 g-1: 0 1 2 3\n"
    "  layer 0\n"
    "    materials bypolygon indextodirect\n"
    "      0 \"Material2\"\n"
    "      index 1: 0\n";
// A quad and a segment with one material each: in "index 2: 0 1" the 2 counts polygons and the
// numbers after it pick from the two names above. The text is the same for all four windows
// because the copies share materials and keep their points local; they differ in name and T R S
// line, which the fixture adds.
char const kWindowMesh[] =
    "  points 6\n"
    "    0 (0 1 0)\n"
    "    1 (1 1 0)\n"
    "    2 (1 0 0)\n"
    "    3 (0 0 0)\n"
    "    4 (0 0.5 0)\n"
    "    5 (1 0.5 0)\n"
    "  polygons 2\n"
    "    0 g-1: 0 1 2 3\n"
    "    1 g-1: 4 5 4\n"
    "  layer 0\n"
    "    materials bypolygon indextodirect\n"
    "      0 \"Material0\"\n"
    "      1 \"Material1\"\n"
    "      index 2: 0 1\n";

// The hostile fixtures: each read with every derivation never fails the
// checker; one derivation's scene is pinned, with what the message says.
struct Fixture {
    char const* mFile;
    // Holds for all three derivations, unlike the message and the dump below.
    bool mRead;
    // Picks the derivation whose message and dump are pinned; just its mDerivation is compared.
    dxftest::Options mOptions;
    // The reader's whole message, line ends included. It is empty where there is nothing to
    // report, and also for the binary drawing, whose refusal shows in the error instead.
    char const* mMessage;
    std::string mDump;
};

// Names are counted over the whole read, not per parent: the second wall's windows are Window2 and
// Window3 although they hang under another node. In blockcycle.dxf the INSERT that leads back to A
// adds nothing, so A/B has no children, while the geometry of both blocks stays. Bad parts are
// dropped one by one: faceindex.dxf still yields its good face and overflow.dxf its good line.
TEST(DxfReaderFixtures, BadInputReadsSoundly) {
    // Polygon indices point into the mesh's own material list, not at the numbers in the names. In
    // drawing.dxf the ENTITIES mesh ends its index row with 6 6 6 6; entry 6 of its list is
    // "Material0", so its last four polygons use that one and not "Material6".
    std::vector<Fixture> const lFixtures = {
        {"drawing.dxf", true, dxftest::ByBlock(), "Entities of kinds the reader does not read were skipped: 1 (1 CIRCLE)\n",
         std::string("node Wall children 2\n") + kWallMesh +
             "node Wall/Window children 0\n"
             "  T (1.5 1 0) R (0 90 0) S (1.5 2 1)\n" +
             kWindowMesh +
             "node Wall/Window1 children 0\n"
             "  T (3 1 0) R (0 0 0) S (1 1 1)\n" +
             kWindowMesh +
             "node Wall1 children 2\n"
             "  T (0 0 -4) R (0 -90 0) S (1 1 1)\n" +
             kWallMesh +
             "node Wall1/Window2 children 0\n"
             "  T (1.5 1 0) R (0 90 0) S (1.5 2 1)\n" +
             kWindowMesh +
             "node Wall1/Window3 children 0\n"
             "  T (3 1 0) R (0 0 0) S (1 1 1)\n" +
             kWindowMesh +
             "node ENTITIES children 0\n"
             "  points 14\n"
             "    0 (4 0 -4)\n"
             "    1 (4 0 0)\n"
             "    2 (0 0 0)\n"
             "    3 (0 0 -4)\n"
             "    4 (0 3 0)\n"
             "    5 (0 3 0)\n"
             "    6 (4 3 0)\n"
             "    7 (4 3 -4)\n"
             "    8 (0 3 -4)\n"
             "    9 (2 5 -2)\n"
             "    10 (0 0 0)\n"
             "    11 (4 0 0)\n"
             "    12 (4 0 -4)\n"
             "    13 (0 0 -4)\n"
             "  polygons 11\n"
             "    0 g-1: 0 1 2\n"
             "    1 g-1: 3 0 2\n"
             "    2 g-1: 2 4 2\n"
             "    3 g-1: 9 6 5\n"
             "    4 g-1: 9 7 6\n"
             "    5 g-1: 9 8 7\n"
             "    6 g-1: 9 5 8\n"
             "    7 g-1: 11 10 11\n"
             "    8 g-1: 12 11 12\n"
             "    9 g-1: 13 12 13\n"
             "    10 g-1: 10 13 10\n"
             "  layer 0\n"
             "    materials bypolygon indextodirect\n"
             "      0 \"Material2\"\n"
             "      1 \"Material3\"\n"
             "      2 \"Material4\"\n"
             "      3 \"Material5\"\n"
             "      4 \"Material6\"\n"
             "      5 \"Material7\"\n"
             "      6 \"Material0\"\n"
             "      index 11: 0 1 0 2 3 4 5 6 6 6 6\n"
             "material \"Material0\" model \"phong\"\n"
             "  diffuse (0.65 0.4875 0 1)\n"
             "material \"Material1\" model \"phong\"\n"
             "  diffuse (0 1 0 1)\n"
             "material \"Material2\" model \"phong\"\n"
             "  diffuse (1 0 0 1)\n"
             "material \"Material3\" model \"phong\"\n"
             "  diffuse (1 1 0 1)\n"
             "material \"Material4\" model \"phong\"\n"
             "  diffuse (0 0 1 1)\n"
             "material \"Material5\" model \"phong\"\n"
             "  diffuse (1 0 1 1)\n"
             "material \"Material6\" model \"phong\"\n"
             "  diffuse (1 1 1 1)\n"
             "material \"Material7\" model \"phong\"\n"
             "  diffuse (0.502 0.502 0.502 1)\n"},
        {"selfinsert.dxf", true, dxftest::ByBlock(), "Blocks inserting themselves were inserted once; the repeats added nothing\n", 
         "node A children 0\n"
             "  T (1 3 -2) R (0 0 0) S (1 1 1)\n"
             "  points 3\n"
             "    0 (0 0 -1)\n"
             "    1 (1 0 0)\n"
             "    2 (0 0 0)\n"
             "  polygons 1\n"
             "    0 g-1: 0 1 2\n"
             "  layer 0\n"},
        {"blockcycle.dxf", true, dxftest::ByBlock(), "Blocks inserting themselves were inserted once; the repeats added nothing\n", 
         "node A children 1\n"
             "  points 3\n"
             "    0 (0 0 -1)\n"
             "    1 (1 0 0)\n"
             "    2 (0 0 0)\n"
             "  polygons 1\n"
             "    0 g-1: 0 1 2\n"
             "  layer 0\n"
             "node A/B children 0\n"
             "  T (0 1 0) R (0 0 0) S (1 1 1)\n"
             "  points 3\n"
             "    0 (0 0 -1)\n"
             "    1 (1 0 0)\n"
             "    2 (0 0 0)\n"
             "  polygons 1\n"
             "    0 g-1: 0 1 2\n"
             "  layer 0\n"},
        {"colors.dxf", true, dxftest::ByLayer(), "Colour numbers outside 1 to 255 were read as no colour\n", 
         "node L1000 children 0\n" +
             kUnitLineRead +
             "node L256 children 0\n" +
             kUnitLineRead +
             "node L257 children 0\n" +
             kUnitLineRead +
             "node LNEG children 0\n"
             "  visibility 0 visible 0 shading 3 culling 0\n" +
             kUnitLineRead +
             "    materials bypolygon indextodirect\n"
             "      0 \"Material0\"\n"
             "      index 1: 0\n"
             "node LRED children 0\n"
             "  points 8\n"
             "    0 (0 0 0)\n"
             "    1 (1 0 0)\n"
             "    2 (0 1 0)\n"
             "    3 (1 1 0)\n"
             "    4 (0 2 0)\n"
             "    5 (1 2 0)\n"
             "    6 (0 3 0)\n"
             "    7 (1 3 0)\n"
             "  polygons 4\n"
             "    0 g-1: 0 1 0\n"
             "    1 g-1: 2 3 2\n"
             "    2 g-1: 4 5 4\n"
             "    3 g-1: 6 7 6\n"
             "  layer 0\n"
             "    materials bypolygon indextodirect\n"
             "      0 \"Material0\"\n"
             "      index 4: 0 0 0 0\n"
             "material \"Material0\" model \"phong\"\n"
             "  diffuse (1 0 0 1)\n"},
        {"faceindex.dxf", true, dxftest::ByEntity(), "Polyface faces naming vertices outside their polyline were skipped\n", 
         "node POLYLINE children 0\n"
             "  points 3\n"
             "    0 (0 0 0)\n"
             "    1 (1 0 0)\n"
             "    2 (0 0 -1)\n"
             "  polygons 1\n"
             "    0 g-1: 2 1 0\n"
             "  layer 0\n"},
        {"closednovertex.dxf", true, dxftest::ByEntity(), "", 
         "node POLYLINE1 children 0\n"
             "  points 0\n"
             "  polygons 0\n"},
        {"longline.dxf", true, dxftest::ByEntity(), "", 
         "node LINE children 0\n"
             "  visibility 1 visible 1 shading 1 culling 0\n" +
             kLineARead +
             Material0("0 1 0 1")},
        {"badcode.dxf", true, dxftest::ByLayer(), "Group codes outside the 32-bit range were skipped with their values\n", 
         "node A children 0\n"
             "  points 2\n"
             "    0 (1 0 0)\n"
             "    1 (2 0 0)\n"
             "  polygons 1\n"
             "    0 g-1: 0 1 0\n"
             "  layer 0\n"},
        {"overflow.dxf", true, dxftest::ByLayer(), "Entities with coordinates out of range were skipped\n", 
         "node A children 0\n"
             "  points 2\n"
             "    0 (0 0 0)\n"
             "    1 (0 1 0)\n"
             "  polygons 1\n"
             "    0 g-1: 0 1 0\n"
             "  layer 0\n"},
        {"binary.dxf", false, dxftest::ByLayer(), "", 
         ""},
    };
    for (Fixture const& lFixture : lFixtures) {
        SCOPED_TRACE(lFixture.mFile);
        std::string const lPath = vyntest::DataPath(std::string("dxf/") + lFixture.mFile);
        // Kept to compare with the file after the three reads, which must leave it untouched.
        std::string const lBefore = vyntest::ReadText(lPath);
        // Bad input takes different paths by layer, by entity and by block, so each fixture goes
        // through all three, even though one of them is pinned.
        for (dxftest::Options lOptions : {dxftest::ByLayer(), dxftest::ByEntity(), dxftest::ByBlock()}) {
            dxftest::Result lResult = dxftest::ReadPath(lPath, lOptions);
            // The derivation decides how the scene is laid out, not whether the file can be read.
            EXPECT_EQ(lFixture.mRead, lResult.mRead);
            // A failed read says why (a binary drawing is refused as such).
            EXPECT_EQ(lFixture.mRead ? -1 : 0, lResult.mError);
            EXPECT_EQ("", lResult.mCheck);
            // The checks above run for each derivation; those below hold for the pinned one, as
            // node names and grouping differ in the others.
            if (lOptions.mDerivation != lFixture.mOptions.mDerivation) continue;
            EXPECT_EQ(lFixture.mMessage, lResult.mMessage);
            EXPECT_EQ(lFixture.mDump, dxftest::Compact(lResult.mDump));
        }
        EXPECT_EQ(lBefore, vyntest::ReadText(lPath));
    }
}

}  // namespace

namespace {

// One reader goes through four refused calls and then a good read, so an error left by one call
// must not spoil the next. The order matters: the first two need a reader without an open file,
// the next two an open one, so that each meets the check it is meant for.
TEST(DxfReaderFrame, OpenOptionsAndErrors) {
    vyntest::TempDir lDir;
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    KVynReaderDxf lReader(lManager);

    // Valid options, so that the refusal below can come from nothing but the file that was not
    // opened.
    KStreamOptionsDxf lDxf;
    EXPECT_FALSE(lReader.Read(*lScene, &lDxf));
    EXPECT_EQ(KVynReader::eFileNotOpened, lReader.GetLastErrorID());
    EXPECT_FALSE(lReader.FileOpen(lDir.File("missing.dxf").c_str()));
    EXPECT_EQ(KVynReader::eFileNotOpened, lReader.GetLastErrorID());
    EXPECT_STREQ("File not opened", lReader.GetLastErrorString());
    EXPECT_FALSE(lReader.IsFileOpen());
    // Closing with no file open counts as success, so a caller may close after a failed open.
    EXPECT_TRUE(lReader.FileClose());

    std::string lPath = lDir.File("frame.dxf");
    ASSERT_TRUE(vyntest::WriteText(lPath, Text(kEntities + kLineA + kEnd)));
    ASSERT_TRUE(lReader.FileOpen(lPath.c_str()));
    EXPECT_TRUE(lReader.IsFileOpen());
    // Refused for its options, the reader keeps the file open: the good read further down works
    // without another FileOpen.
    EXPECT_FALSE(lReader.Read(*lScene, nullptr));
    EXPECT_EQ(KVynReader::eStreamOptionsNotSet, lReader.GetLastErrorID());
    // Options of another format's class. They are not null, so the reader must look at the class
    // before it uses them as its own.
    KStreamOptionsVyn lNative;
    EXPECT_FALSE(lReader.Read(*lScene, &lNative));
    EXPECT_EQ(KVynReader::eStreamOptionsNotSet, lReader.GetLastErrorID());
    // The refused reads must add nothing, not even a reference node. The GetChild(0) below relies
    // on this to find the node of the good read.
    EXPECT_EQ(0, lScene->GetRootNode()->GetChildCount());

    // The defaults: by layer, welded, under "<file>_root".
    KStreamOptions* lOptions = lReader.GetReadOptions(false);
    ASSERT_NE(nullptr, lOptions);
    // Checked before the read, which refuses options of any other class.
    ASSERT_TRUE(lOptions->Is(KStreamOptionsDxf::StaticClassId()));
    EXPECT_TRUE(lReader.Read(*lScene, lOptions));
    // Options from GetReadOptions are the caller's to destroy, and no longer needed once Read
    // returns. The ones declared as locals above go with their scope.
    lOptions->Destroy(0);
    KVynNode* lRoot = lScene->GetRootNode()->GetChild(0);
    ASSERT_NE(nullptr, lRoot);
    // Taken from the file's name, frame.dxf, without its extension.
    EXPECT_STREQ("frame_root", lRoot->GetNameWithoutNameSpacePrefix().Buffer());
    // Stops the test if the layer's node is missing, as the next line uses it.
    ASSERT_EQ(1, lRoot->GetChildCount());
    EXPECT_STREQ("A", lRoot->GetChild(0)->GetNameWithoutNameSpacePrefix().Buffer());
    EXPECT_TRUE(lReader.FileClose());
    EXPECT_FALSE(lReader.IsFileOpen());
    // Reading leaves the drawing as it was; compared after FileClose, so that a change made on
    // closing would show too.
    EXPECT_EQ(Text(kEntities + kLineA + kEnd), vyntest::ReadText(lPath));
}

// Name counters and materials belong to the reader: a second file read by
// the same reader continues the names and reuses the colour's material,
// unless that material has left the manager in between.
TEST(DxfReaderFrame, NamesAndMaterialsLastAsLongAsTheReader) {
    vyntest::TempDir lDir;
    std::string lPath = lDir.File("red.dxf");
    // A line with colour 1 and no layer. Read by entity, its node is named after its kind, LINE.
    ASSERT_TRUE(vyntest::WriteText(lPath, Text(kEntities + "0|LINE|62|1|11|1|" + kEnd)));
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    // Declared after the manager, so it is destroyed before the manager whose materials it
    // remembers.
    KVynReaderDxf lReader(lManager);
    KStreamOptionsDxf lOptions;
    dxftest::Configure(lOptions, dxftest::ByEntity());
    // Opens the file anew for each read, with no FileClose in between, and reads into the same
    // scene.
    auto ReadOnce = [&]() {
        EXPECT_TRUE(lReader.FileOpen(lPath.c_str()));
        EXPECT_TRUE(lReader.Read(*lScene, &lOptions));
    };
    ReadOnce();
    ReadOnce();
    // The second read adds to the scene instead of replacing what is there.
    ASSERT_EQ(2, lScene->GetRootNode()->GetChildCount());
    EXPECT_STREQ("LINE1", lScene->GetRootNode()->GetChild(1)->GetNameWithoutNameSpacePrefix().Buffer());
    ASSERT_EQ(1, lManager.GetKVynMaterialCount());
    // The meshes that use it go first: a mesh does not let go of a material.
    while (lScene->GetRootNode()->GetChildCount()) lManager.DestroyKVynNode(lScene->GetRootNode()->GetChild(0), true);
    // The reader is not told of this. Its next read meets the same colour and must notice that the
    // material it remembers is gone, rather than put it on a mesh.
    lManager.DestroyKVynMaterial(lManager.GetKVynMaterial(0));
    ReadOnce();
    ASSERT_EQ(1, lManager.GetKVynMaterialCount());
    // The name counter goes on although "Material0" is free again, so the new material is
    // "Material1".
    EXPECT_STREQ("Material1", lManager.GetKVynMaterial(0)->GetNameWithoutNameSpacePrefix().Buffer());
    EXPECT_EQ("", vyntest::CheckScene(*lScene));
}

// The same reading through the importer front, with the options it hands out left unchanged. The
// expected dump shows that they match the reader's defaults: reference node, by layer, welded.
TEST(DxfReaderFrame, ImportFormat14) {
    vyntest::TempDir lDir;
    std::string lPath = lDir.File("front.dxf");
    ASSERT_TRUE(vyntest::WriteText(lPath, Text(kEntities + kTwoFaces + kEnd)));
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    KVynImporter lImporter(lManager);
    // Set before Initialize, so the importer works with this format from the start.
    lImporter.SetFileFormat(KVynImporter::kAutocadDxf);
    ASSERT_TRUE(lImporter.Initialize(lPath.c_str()));
    ASSERT_TRUE(lImporter.FileOpen());
    KStreamOptions* lOptions = lImporter.GetImportOptions(KVynImporter::kParseFile);
    ASSERT_NE(nullptr, lOptions);
    EXPECT_TRUE(lImporter.Import(*lScene, lOptions));
    // Options from the importer go back through the importer, not through Destroy as those of the
    // reader do.
    lImporter.ReleaseImportOptions(lOptions);
    // The root is named after front.dxf, and the four welded points show that the default options
    // reached the reader.
    EXPECT_EQ(std::string("node front_root children 1\n"
                          "node front_root/A children 0\n") +
                  dxftest::kWeldedTwoFaces,
              dxftest::Compact(vyntest::DumpScene(*lScene)));
}

// Each block inserts the next, read on a small stack that no reading which
// recursed along the chain would fit (scene nodes are heavy: a fiftieth of
// the deep-chain depth).
TEST(DxfReaderBlocks, DeepChainsReadWithoutRecursion) {
    int const kDepth = vyntest::kDeepChainDepth / 50;
    std::string lText = "0\nSECTION\n2\nBLOCKS\n";
    // Block Bi holds nothing but the INSERT of the next block, and the last one holds a face. The
    // scene should thus be one line of nodes, with a mesh at its end.
    for (int i = 0; i < kDepth; ++i) {
        lText += "0\nBLOCK\n2\nB" + std::to_string(i) + "\n";
        // Names a block that comes later in the file, so the chain can't be resolved while the
        // blocks are first passed over.
        if (i + 1 < kDepth) lText += "0\nINSERT\n2\nB" + std::to_string(i + 1) + "\n";
        else lText += Text("0|3DFACE|11|1|22|1|13|1");
        lText += "0\nENDBLK\n";
    }
    // The single INSERT outside the blocks, which sets off the whole chain.
    lText += Text("0|ENDSEC|0|SECTION|2|ENTITIES|0|INSERT|2|B0|10|1|" + kEnd);
    vyntest::TempDir lDir;
    std::string lPath = lDir.File("chain.dxf");
    ASSERT_TRUE(vyntest::WriteText(lPath, lText));
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    KVynReaderDxf lReader(lManager);
    ASSERT_TRUE(lReader.FileOpen(lPath.c_str()));
    KStreamOptionsDxf lOptions;
    dxftest::Configure(lOptions, dxftest::ByBlock());
    bool lRead = false;
    // Just the read runs on the small stack of 64 * 1024; building the text and walking the result
    // stay on the normal one, so a failure here points at the reader. The result leaves through
    // lRead and is checked back on the normal stack.
    vyntest::OnSmallStack([&] { lRead = lReader.Read(*lScene, &lOptions); }, 64 * 1024);
    EXPECT_TRUE(lRead);
    int lDepth = 0;
    KVynNode* lNode = lScene->GetRootNode();
    // Goes down in a loop as long as there is exactly one child, so a missing or doubled node ends
    // the walk early and the depth below comes out too small.
    while (lNode->GetChildCount() == 1) {
        lNode = lNode->GetChild(0);
        ++lDepth;
    }
    // B0 counts as 1, so the last block, numbered kDepth - 1, is reached at kDepth.
    EXPECT_EQ(kDepth, lDepth);
    EXPECT_STREQ(("B" + std::to_string(kDepth - 1)).c_str(), lNode->GetNameWithoutNameSpacePrefix().Buffer());
    // The innermost node carries the mesh of the face, so the chain was read to its end and not
    // cut off at an empty node.
    EXPECT_NE(nullptr, lNode->GetNodeAttribute());
}

// Blocks inserting the next one twice, 24 deep: 2^24 copies if followed
// through. The copies stop at the budget, by default set by the file's
// size, and the message says how many INSERTs added nothing.
TEST(DxfReaderBlocks, CopiesAreBoundedByTheFileSize) {
    // Followed through, B0 to B23 would give 1 + 2 + 4 + ... + 2^23 = 2^24 - 1 copies, from a file
    // of a few kilobytes.
    std::string lBlocks;
    int const kLevels = 24;
    for (int i = 0; i < kLevels; ++i) {
        std::string lNext = "B" + std::to_string(i + 1);
        std::string lBody = i + 1 < kLevels ? "0|INSERT|2|" + lNext + "|0|INSERT|2|" + lNext + "|" : kTriangle;
        lBlocks += Block("B" + std::to_string(i), lBody);
    }
    std::string lText = Text(Blocks(lBlocks) + kEntities + "0|INSERT|2|B0|" + kEnd);
    dxftest::Result lResult = dxftest::ReadText(lText, dxftest::ByBlock());
    EXPECT_TRUE(lResult.mRead);
    // The small count comes from copying depth first: once the 572 copies are made, the INSERTs
    // still waiting in the blocks on the way down are refused, and there are 20. Breadth first, B0
    // and its 572 copies would hold 2 * 573 INSERTs, of which 574 would be refused. The budget
    // follows the file's size, so a change to the text above, even to a block name, can move both
    // numbers.
    EXPECT_EQ("Block insertions past the read's budget added nothing: 20 (budget 572 copies inside blocks)\n",
              lResult.mMessage);
    // Running out of budget is not a failure: the read succeeds, and the part of the tree that was
    // built must be sound.
    EXPECT_EQ("", lResult.mCheck);
}

// Blocks that never end, each inserting the next twice, before a long run of
// pairs nothing reads: every copy reads on through that run. Copies stop at
// their bound, and reading stops once it has read far more than the file
// holds, as a failure.
TEST(DxfReaderBlocks, EndlessBlocksStopReading) {
    // Written with plain line ends instead of Block, which would add the ENDBLK that this test has
    // to leave out.
    std::string lText = "0\nSECTION\n2\nBLOCKS\n";
    for (int i = 0; i < 64; ++i) {
        std::string const lNext = std::to_string(i + 1);
        lText += "0\nBLOCK\n2\nB" + std::to_string(i) + "\n0\nINSERT\n2\nB" + lNext + "\n0\nINSERT\n2\nB" + lNext + "\n";
    }
    // Four bytes a pair, 200000 in all: this run makes up nearly the whole file, so a few copies
    // that read through it already cost several times the file's size.
    for (int i = 0; i < 50000; ++i) lText += "0\nX\n";
    lText += Text("0|ENDSEC|" + kEntities + "0|INSERT|2|B0|" + kEnd);
    dxftest::Result lResult = dxftest::ReadText(lText, dxftest::ByBlock());
    EXPECT_FALSE(lResult.mRead);
    // The limit on reading is reported as a corrupted file, unlike the budget on copies in the
    // test above, which leaves the read a success.
    EXPECT_EQ(KVynReader::eFileCorrupted, lResult.mError);
    // The reason for stopping comes first, then the usual notes. The skipped X entities count
    // 50000, once per pair in the file, although the copies pass over them again. The last number
    // depends on the file's size, so it moves with the text built above.
    EXPECT_EQ("Reading stopped: the file's blocks make it read far more than its size\n"
              "Entities of kinds the reader does not read were skipped: 50000 (50000 X)\n"
              "Block insertions past the reading the file's size allows added nothing: 3016\n",
              lResult.mMessage);
    // A read that was stopped halfway must still leave a scene the checker accepts.
    EXPECT_EQ("", lResult.mCheck);
}

// A value far longer than usual line buffers, which must be neither cut nor split into further
// pairs: a split would shift the group codes after it.
TEST(DxfReaderCases, LongLayerNamesAreKeptWhole) {
    std::string const lName(5000, 'L');
    dxftest::Result lResult =
        dxftest::ReadText(Text(kEntities + "0|LINE|8|" + lName + "|62|3|11|1|" + kEnd), dxftest::ByLayer());
    EXPECT_TRUE(lResult.mRead);
    // Searches for the node line with its text on both sides of the name, so a name cut short or
    // made longer is not found. The rest of the dump is left to the cases above.
    EXPECT_NE(std::string::npos, lResult.mDump.find("node " + lName + " children 0\n"));
}

}  // namespace

