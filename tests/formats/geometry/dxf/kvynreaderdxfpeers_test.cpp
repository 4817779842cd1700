// Drawings written by the two peer libraries, read by ours: faces, lines
// and layer colours arrive as the peers wrote them.
#include <gtest/gtest.h>

#include <string>

#include "tests/formats/geometry/dxf/kvynreaderdxftesting.h"

#if defined(VYN_HAVE_DIME)
#include <dime/Layer.h>
#include <dime/Model.h>
#include <dime/Output.h>
#include <dime/entities/3DFace.h>
#include <dime/entities/Line.h>
#include <dime/sections/EntitiesSection.h>
#endif
#if defined(VYN_HAVE_DXFLIB)
#include <dl_dxf.h>
#endif

using namespace vynsdk_400;

namespace {

// Two faces sharing an edge on one layer, one line on another: what both
// peers write, and what ours makes of it by layer (welded).
std::string const kExpected =
    std::string("node Faces children 0\n") + dxftest::kWeldedTwoFaces +
    "    materials bypolygon indextodirect\n"
    "      0 \"Material0\"\n"
    "      index 2: 0 0\n"
    "node Lines children 0\n"
    "  points 2\n"
    "    0 (0 0 0)\n"
    "    1 (0 2 0)\n"
    "  polygons 1\n"
    "    0 g-1: 0 1 0\n"
    "  layer 0\n"
    "    materials bypolygon indextodirect\n"
    "      0 \"Material1\"\n"
    "      index 1: 0\n"
    "material \"Material0\" model \"phong\"\n"
    "  diffuse (1 0 0 1)\n"
    "material \"Material1\" model \"phong\"\n"
    "  diffuse (0 0 1 1)\n";

// Each face gives its third corner twice, which is how a four-cornered 3DFACE holds a triangle.
// The two share the edge from (0,0,0) to (1,1,0), so welding has points to join. These are drawing
// coordinates, with z up.
double const kFaces[2][4][3] = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0}},
                                {{0, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 0}}};

#if defined(VYN_HAVE_DIME)
TEST(DxfPeers, DrawingWrittenByDime) {
    vyntest::TempDir lDir;
    std::string const lPath = lDir.File("dime.dxf");
    {
        // The model and the output end with this scope, before ReadPath opens the file; a read
        // inside it could miss text the output still buffers.
        dimeModel lModel;
        // The section passes to the model with insertSection and the entities to the section with
        // insertEntity, so nothing here deletes them.
        dimeEntitiesSection* lEntities = new dimeEntitiesSection(lModel.getMemHandler());
        lModel.insertSection(lEntities);
        dimeLayer const* lFaceLayer = lModel.addLayer("Faces", 1);
        dimeLayer const* lLineLayer = lModel.addLayer("Lines", 5);
        for (auto const& lCorners : kFaces) {
            dime3DFace* lFace = new dime3DFace;
            for (int i = 0; i < 4; ++i) {
                lFace->setVertex(i, dimeVec3f(static_cast<float>(lCorners[i][0]), static_cast<float>(lCorners[i][1]),
                                              static_cast<float>(lCorners[i][2])));
            }
            lFace->setLayer(lFaceLayer);
            // The entity carries the same colour number as its layer, 1 for red, so the expected
            // material is the same whichever of the two the reader takes.
            lFace->setColorNumber(1);
            lEntities->insertEntity(lFace);
        }
        dimeLine* lLine = new dimeLine;
        lLine->setCoords(0, dimeVec3f(0, 0, 0));
        // The line runs up the drawing's z axis, and the reader turns z into the scene's y:
        // (0,0,2) here is (0 2 0) in kExpected.
        lLine->setCoords(1, dimeVec3f(0, 0, 2));
        lLine->setLayer(lLineLayer);
        lLine->setColorNumber(5);
        lEntities->insertEntity(lLine);
        dimeOutput lOutput;
        ASSERT_TRUE(lOutput.setFilename(lPath.c_str()));
        ASSERT_TRUE(lModel.write(&lOutput));
    }
    dxftest::Result lResult = dxftest::ReadPath(lPath, dxftest::ByLayer());
    EXPECT_TRUE(lResult.mRead);
    EXPECT_EQ(kExpected, dxftest::Compact(lResult.mDump));
    EXPECT_EQ("", lResult.mCheck);
}
#endif

#if defined(VYN_HAVE_DXFLIB)
TEST(DxfPeers, DrawingWrittenByDxflib) {
    vyntest::TempDir lDir;
    std::string const lPath = lDir.File("dxflib.dxf");
    {
        DL_Dxf lDxf;
        DL_WriterA* lWriter = lDxf.out(lPath.c_str(), DL_Codes::AC1009);
        ASSERT_NE(nullptr, lWriter);
        // writeHeader leaves the HEADER section open for further variables, so the sectionEnd
        // after it is needed before the tables begin.
        lDxf.writeHeader(*lWriter);
        lWriter->sectionEnd();
        lWriter->sectionTables();
        // The 2 is the layer count written into the table's head, so it has to match the
        // writeLayer calls that follow.
        lWriter->tableLayers(2);
        lDxf.writeLayer(*lWriter, DL_LayerData("Faces", 0), DL_Attributes("", 1, 0, "CONTINUOUS", 1.0));
        lDxf.writeLayer(*lWriter, DL_LayerData("Lines", 0), DL_Attributes("", 5, 0, "CONTINUOUS", 1.0));
        lWriter->tableEnd();
        lWriter->sectionEnd();
        lWriter->sectionEntities();
        for (auto const& c : kFaces) {
            // Colour 256 means by layer, so red and blue can reach the materials only through the
            // layer table written above. The dime drawing sets colours on its entities as well.
            lDxf.write3dFace(*lWriter,
                             DL_3dFaceData(c[0][0], c[0][1], c[0][2], c[1][0], c[1][1], c[1][2], c[2][0], c[2][1],
                                           c[2][2], c[3][0], c[3][1], c[3][2]),
                             DL_Attributes("Faces", 256, 0, "BYLAYER", 1.0));
        }
        lDxf.writeLine(*lWriter, DL_LineData(0, 0, 0, 0, 0, 2), DL_Attributes("Lines", 256, 0, "BYLAYER", 1.0));
        lWriter->sectionEnd();
        lWriter->dxfEOF();
        // The file has to be closed before ReadPath opens it; the writer came from out() and is
        // the caller's to delete.
        lWriter->close();
        delete lWriter;
    }
    dxftest::Result lResult = dxftest::ReadPath(lPath, dxftest::ByLayer());
    EXPECT_TRUE(lResult.mRead);
    EXPECT_EQ(kExpected, dxftest::Compact(lResult.mDump));
    EXPECT_EQ("", lResult.mCheck);
}
#endif

// Keeps the program meaningful where neither peer is built in.
TEST(DxfPeers, ExpectedSceneHoldsWithoutPeers) {
    // The entities below have no 62 group, so their colours too come from the layers, 1 and 5.
    std::string lText = "0|SECTION|2|TABLES|0|TABLE|2|LAYER|0|LAYER|2|Faces|62|1|0|LAYER|2|Lines|62|5|0|ENDTAB|0|ENDSEC|"
                        "0|SECTION|2|ENTITIES|";
    for (auto const& c : kFaces) {
        lText += "0|3DFACE|8|Faces";
        for (int i = 0; i < 4; ++i) {
            // The tens of the group code pick the axis and the units the corner: y of corner 2 is
            // 10 + 10 * 1 + 2 = 22, and z of corner 3 is 33.
            for (int a = 0; a < 3; ++a) lText += "|" + std::to_string(10 + 10 * a + i) + "|" + std::to_string(c[i][a]);
        }
        lText += "|";
    }
    // The start point's groups 10, 20 and 30 are left out, and kExpected still has it at (0 0 0),
    // so this also holds the reader to zero for missing coordinates.
    lText += "0|LINE|8|Lines|11|0|21|0|31|2|0|ENDSEC|0|EOF";
    dxftest::Result lResult = dxftest::ReadText(dxftest::Text(lText), dxftest::ByLayer());
    EXPECT_TRUE(lResult.mRead);
    EXPECT_EQ(kExpected, dxftest::Compact(lResult.mDump));
}

}  // namespace
