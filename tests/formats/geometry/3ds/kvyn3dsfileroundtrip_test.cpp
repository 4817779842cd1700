// A 3DS file read, written back by the 3DS writer and read again: the two
// scenes agree on names and hierarchy, meshes (corners with their UVs),
// materials with their texture file names and sidedness, the transforms
// over the take (the writer samples keys at every frame) and the take's
// span.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "formats/geometry/3ds/kstreamoptions3ds.h"
#include "formats/geometry/3ds/kvynwriter3ds.h"
#include "kernel/math/kvynxmatrix.h"
#include "scene/kvyntakeinfo.h"
#include "tests/formats/geometry/3ds/kvynreader3dstest.h"

using namespace vynsdk_400;
using namespace vyn3dstest;

namespace {

// A box-like pair of triangles with UVs.
void QuadFile3dsRoundTrip(File& pFile, char const* pName, float pX, char const* pMaterial) {
    // The quad is one unit wide and starts at pX, so calls with 0, 2 and 4 leave a gap of one unit
    // between neighbours. The two faces share the diagonal from vertex 0 to vertex 2.
    pFile.Mesh(pName, {pX, 0, 0, pX + 1, 0, 0, pX + 1, 1, 0, pX, 1, 0}, {0, 1, 2, 0, 2, 3}, [pMaterial](mesh3ds& m) {
        m.ntextverts = 4;
        // Each vertex gets its own UV, for example (0.75, 0.25) for vertex 3, so a swapped pair or
        // a flipped V changes the summary.
        for (int i = 0; i < 4; ++i) m.textarray[i] = {0.25f * i, 1.0f - 0.25f * i};
        File::Groups(m, {{pMaterial, {0, 1}}});
    });
}

// What the two reads must agree on, as text: values rounded so that float
// noise does not show.
std::string Summary3dsRoundTrip(KVynScene& pScene) {
    std::ostringstream lOut;
    auto lRound = [](double pValue) {
        double const lRounded = std::round(pValue * 1000.0) / 1000.0;
        // Negative zero compares equal to zero but prints as "-0". A value of -0.0004 rounds to
        // it, so a plain 0.0 is returned to keep the two texts alike.
        return lRounded == 0.0 ? 0.0 : lRounded;
    };
    KVynTakeInfo* lTake = pScene.GetTakeInfo(KString(pScene.GetCurrentTakeName()));
    if (lTake)
        lOut << "take " << pScene.GetCurrentTakeName() << " " << lTake->mLocalTimeSpanStart.GetSecondDouble() << " "
             << lTake->mLocalTimeSpanStop.GetSecondDouble() << "\n";
    auto const lNodes = vyntest::scenedump_detail::WalkNodes(pScene.GetRootNode(), nullptr);
    for (std::string const& lPath : vyntest::scenedump_detail::NodePaths(lNodes)) lOut << "node " << lPath << "\n";
    for (auto const& lEntry : lNodes) {
        KVynNode* lNode = lEntry.first;
        lOut << lNode->GetName() << " culling " << lNode->mCullingType << "\n";
        // The samples cover the 60 frames of the segment and fall on both position keys of
        // Quader01, at frames 10 and 40, as well as between and outside them.
        for (int f = 0; f <= 60; f += 10) {
            KTime lTime;
            lTime.SetTime(0, 0, 0, f, 0, KTime::kFrames30);
            KVynXMatrix const lLocal = lNode->GetLocalFromCurrentTake(lTime);
            KVynVector4 const t = lLocal.GetT(), r = lLocal.GetR(), sc = lLocal.GetS();
            lOut << "  " << f << " T " << lRound(t[0]) << " " << lRound(t[1]) << " " << lRound(t[2]) << " R "
                 << lRound(r[0]) << " " << lRound(r[1]) << " " << lRound(r[2]) << " S " << lRound(sc[0]) << " "
                 << lRound(sc[1]) << " " << lRound(sc[2]) << "\n";
        }
        KVynMesh* lMesh = lNode->GetMesh();
        if (!lMesh) continue;
        std::vector<std::string> const lCorners = vyn3dstest::SortedCorners3ds(*lMesh);
        lOut << "  polygons " << lMesh->GetPolygonCount() << "\n";
        for (std::string const& lCorner : lCorners) lOut << "  corner " << lCorner << "\n";
        // Materials are listed in the order the mesh holds them, not sorted, so a change of order
        // between the two reads counts as a difference.
        for (int m = 0; m < lMesh->GetMaterialCount(0); ++m) {
            KVynMaterial* lMaterial = lMesh->GetMaterial(m, 0);
            KVynColor const d = lMaterial->GetDiffuse();
            lOut << "  material " << lMaterial->GetName() << " diffuse " << lRound(d.mRed) << " " << lRound(d.mGreen)
                 << " " << lRound(d.mBlue) << "\n";
        }
        for (int k = 0; k < lMesh->GetTextureCount(0); ++k)
            lOut << "  texture file " << lMesh->GetTexture(k, 0)->GetFileName() << "\n";
    }
    return lOut.str();
}

// Builds a file with the toolkit's own structures, imports it, writes that scene out and imports
// the result. Comparing two imports, rather than an import with the source records, means that
// both sides have been through the same reader conversions.
TEST(KVyn3dsFileRoundTrip, ReadWriteReadAgrees) {
    vyntest::TempDir lDir;
    std::string const lFirstPath = lDir.File("first.3ds");
    {
        // The inner scope ends the toolkit file's life before the first import starts; only the
        // saved file on disk is carried over.
        File f;
        f.Material("Wall", [](material3ds& m) {
            m.diffuse = {0.5f, 0.25f, 0.125f};
            m.twosided = 1;
            Name(m.texture.name, sizeof m.texture.name, "CWALL01.JPG");
            m.texture.percent = 1.0f;
        });
        f.Material("Roof", [](material3ds& m) {
            m.diffuse = {0.1f, 0.2f, 0.3f};
            Name(m.texture.name, sizeof m.texture.name, "CWALL02.JPG");
            m.texture.percent = 1.0f;
        });
        f.Material("Plain", [](material3ds& m) { m.diffuse = {1, 1, 1}; });
        QuadFile3dsRoundTrip(f, "Quader01", 0, "Wall");
        QuadFile3dsRoundTrip(f, "Quader02", 2, "Roof");
        QuadFile3dsRoundTrip(f, "Quader03", 4, "Plain");
        // The two position keys move the node from the origin at frame 10 to (3, 2, 1) at frame
        // 40. Rotation and scale have one key each and stay constant.
        f.ObjectNode("Quader01", "", "", 2, 1, 1, [](kfmesh3ds& n) {
            n.pkeys[0].time = 10;
            n.pkeys[1].time = 40;
            n.pos[0] = {0, 0, 0};
            n.pos[1] = {3, 2, 1};
            n.rot[0] = {0, 0, 0, 1};
        });
        // As a child of the moving Quader01 this node has its own fixed offset and turn. The
        // summary takes local transforms, so the parent's motion must not show up in this node's
        // lines.
        f.ObjectNode("Quader02", "", "Quader01", 1, 1, 1, [](kfmesh3ds& n) {
            n.pos[0] = {1, 2, 3};
            n.rot[0] = {0.5f, 0, 0, 1};
        });
        f.ObjectNode("Quader03", "", "", 1, 1, 1);
        kfsets3ds* lSets = nullptr;
        InitKfSets3ds(&lSets);
        // The active segment covers the whole animation: 60 frames at 30 per second are the 2
        // seconds expected of the take below.
        lSets->anim = 60;
        lSets->seguse = 1;
        lSets->segbegin = 0;
        lSets->segend = 60;
        // The settings have to be in the database before they are released and before Save writes
        // the file.
        PutKfSets3ds(f.Db(), lSets);
        ReleaseKfSets3ds(&lSets);
        ASSERT_TRUE(f.Save(lFirstPath));
    }
    // This import must outlive the writer, which works on its manager and its scene, and it is
    // summarised again at the end.
    Import lFirst(lFirstPath);
    ASSERT_TRUE(lFirst.R().mOk) << lFirst.R().mMessage;
    EXPECT_EQ("", lFirst.R().mFaults);

    std::string const lSecondPath = lDir.File("second.3ds");
    {
        KVynWriter3DS lWriter(lFirst.Manager());
        ASSERT_TRUE(lWriter.FileCreate(lSecondPath.c_str()));
        KStreamOptions3ds* lOptions = KStreamOptions3dsCreate();
        lOptions->Reset();
        ASSERT_TRUE(lWriter.Write(lFirst.Scene(), lOptions));
        lOptions->Destroy(0);
        // The file is closed before the second import opens the same path.
        lWriter.FileClose();
    }
    Import lSecond(lSecondPath);
    ASSERT_TRUE(lSecond.R().mOk) << lSecond.R().mMessage;
    // The summary is taken after the write, so the expected text shows the first scene as the
    // writer left it, including any change the write made to it.
    std::string const lExpected = Summary3dsRoundTrip(lFirst.Scene());
    // Equal summaries alone would also pass if both reads had lost the same thing, so the take's
    // span and one texture path are checked against fixed text first.
    EXPECT_NE(std::string::npos, lExpected.find("take default take 0 2\n")) << lExpected;
    // The record holds just CWALL02.JPG; the import gives it the folder of the 3DS file. Both
    // files lie in the same folder, which is why the full paths can agree.
    EXPECT_NE(std::string::npos, lExpected.find("texture file " + lDir.File("CWALL02.JPG"))) << lExpected;
    EXPECT_EQ(lExpected, Summary3dsRoundTrip(lSecond.Scene()));
}

}  // namespace
