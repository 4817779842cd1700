// Packaged OBJ models (Debian minetest-data, found through dpkg; skipped
// when absent) and our own goldens, read by this reader and, where the
// peer library is found, by tinyobjloader: both must give the same
// triangles per material.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/formats/geometry/obj/kvynreaderobjtest.h"

#ifdef VYN_HAVE_TINYOBJ
#include <tiny_obj_loader.h>
#endif

using namespace vynsdk_400;
using objtest::ObjRead;

namespace {

// Checks the reader against models it did not come with: they must read into a sound scene and,
// where tinyobjloader is built in, give the triangles that library finds. Both sides turn polygons
// into fans of corner positions written as text and collect them by material in multisets, so
// neither the order of faces nor the numbering of points matters, while repeated triangles still
// count. PeerTriangles has to run first, because the material names it collects decide the keys
// OurTriangles uses.
std::vector<std::string> PackagedModels() {
    std::vector<std::string> lPaths;
    // Without dpkg or the package the command prints nothing to the pipe, and the empty list is
    // what makes the test skip.
    FILE* lList = popen("dpkg -L minetest-data 2>/dev/null", "r");
    if (!lList) return lPaths;
    char lLine[4096];
    while (fgets(lLine, sizeof(lLine), lList)) {
        std::string lPath(lLine);
        while (!lPath.empty() && (lPath.back() == '\n' || lPath.back() == '\r')) lPath.pop_back();
        // The line end has to be gone before the suffix is compared. The length test keeps size()
        // - 4 from wrapping and leaves out a bare ".obj".
        if (lPath.size() > 4 && lPath.compare(lPath.size() - 4, 4, ".obj") == 0) lPaths.push_back(lPath);
    }
    pclose(lList);
    return lPaths;
}

size_t Count(std::string const& pText, std::string const& pPart) {
    size_t lCount = 0;
    // The search resumes one character after a hit, so overlapping matches count: "aa" is found
    // twice in "aaa".
    for (size_t lAt = pText.find(pPart); lAt != std::string::npos; lAt = pText.find(pPart, lAt + 1)) ++lCount;
    return lCount;
}

TEST(ObjSamples, PackagedModelsRead) {
    std::vector<std::string> const lModels = PackagedModels();
    if (lModels.empty()) GTEST_SKIP() << "minetest-data is not installed";
    // Makes the test fail if the package no longer lists the boat, whose checks would otherwise be
    // passed over silently.
    bool lSawBoat = false;
    for (std::string const& lPath : lModels) {
        SCOPED_TRACE(lPath);
        ObjRead lRead;
        lRead.ReadFile(lPath, true);
        EXPECT_TRUE(lRead.mResult) << lRead.mMessage;
        EXPECT_EQ("", lRead.Check());
        // The read asks for a reference node, so the root has that one child and the model's nodes
        // hang below it.
        ASSERT_EQ(1, lRead.Root()->GetChildCount());
        EXPECT_GE(lRead.Root()->GetChild(0)->GetChildCount(), 1);
        if (lPath.find("boats_boat.obj") != std::string::npos) {
            lSawBoat = true;
            // Its library is not shipped: one warning, and the read goes on.
            EXPECT_EQ(1u, Count(lRead.mMessage, "Unable to load material library /"));
            KVynNode* lReference = lRead.Root()->GetChild(0);
            KVynMesh* lMesh = lReference->GetChild(0)->GetMesh();
            ASSERT_NE(nullptr, lMesh);
            EXPECT_GT(lMesh->GetPolygonCount(), 100);
        }
    }
    EXPECT_TRUE(lSawBoat);
}

#ifdef VYN_HAVE_TINYOBJ
// Well-formed files only: the peer reads out-of-range indexes from beyond
// its vertex list.
std::vector<std::string> Goldens() {
    return {vyntest::DataPath("obj/cube.obj"), vyntest::DataPath("obj/textured.obj"), vyntest::DataPath("obj/bom.obj")};
}

// Triangles, each as its three positions, by material key: the material's
// name where the peer knows a material of that name, "?" otherwise.
typedef std::map<std::string, std::multiset<std::string>> Triangles;

std::string Position(double pX, double pY, double pZ) {
    char lText[96];
    // Six significant digits let a single-precision and a double-precision copy of one coordinate
    // print alike. A number takes at most 13 characters, so the buffer has room to spare.
    snprintf(lText, sizeof(lText), "(%.6g %.6g %.6g)", pX, pY, pZ);
    return lText;
}

// A polygon as a fan of triangles from its first corner.
void AddFan(Triangles& pTriangles, std::string const& pKey, std::vector<std::string> const& pCorners) {
    // Corners a b c d give abc and acd; fewer than three give nothing. The text depends on the
    // first corner and the direction, so both readers must keep the file's corner order.
    for (size_t i = 1; i + 1 < pCorners.size(); ++i)
        pTriangles[pKey].insert(pCorners[0] + pCorners[i] + pCorners[i + 1]);
}

// Expects pNames to be empty, since the peer's material ids index it from 0.
Triangles PeerTriangles(std::string const& pPath, std::vector<std::string>& pNames) {
    tinyobj::ObjReaderConfig lConfig;
    // Polygons stay whole, so that AddFan splits them the same way for both readers.
    lConfig.triangulate = false;
    lConfig.vertex_color = false;
    tinyobj::ObjReader lReader;
    Triangles lTriangles;
    // EXPECT, because an ASSERT can't be used in a function that returns a value.
    EXPECT_TRUE(lReader.ParseFromFile(pPath, lConfig)) << lReader.Error();
    for (tinyobj::material_t const& lMaterial : lReader.GetMaterials()) pNames.push_back(lMaterial.name);
    std::vector<tinyobj::real_t> const& lV = lReader.GetAttrib().vertices;
    for (tinyobj::shape_t const& lShape : lReader.GetShapes()) {
        // The indices of a shape's faces lie end to end, so this runs on from face to face.
        size_t lAt = 0;
        for (size_t f = 0; f < lShape.mesh.num_face_vertices.size(); ++f) {
            std::vector<std::string> lCorners;
            for (unsigned c = 0; c < lShape.mesh.num_face_vertices[f]; ++c) {
                size_t const lIndex = static_cast<size_t>(lShape.mesh.indices[lAt++].vertex_index);
                lCorners.push_back(Position(lV[3 * lIndex], lV[3 * lIndex + 1], lV[3 * lIndex + 2]));
            }
            int const lMaterial = lShape.mesh.material_ids[f];
            AddFan(lTriangles, lMaterial >= 0 ? pNames[static_cast<size_t>(lMaterial)] : "?", lCorners);
        }
    }
    return lTriangles;
}

Triangles OurTriangles(ObjRead& pRead, std::vector<std::string> const& pPeerNames) {
    Triangles lTriangles;
    for (int n = 0; n < pRead.Root()->GetChildCount(); ++n) {
        KVynMesh* lMesh = pRead.Root()->GetChild(n)->GetMesh();
        if (!lMesh) continue;
        int const* lMaterials = lMesh->GetMaterialIndices();
        bool const lByPolygon = lMesh->GetMaterialMappingType() == KVynMesh::kMeshByPolygon;
        for (int p = 0; p < lMesh->GetPolygonCount(); ++p) {
            // Stays "?" for a mesh without materials by polygon and for a name the peer did not
            // load, matching the peer's negative id.
            std::string lKey = "?";
            if (lByPolygon && lMaterials) {
                KVynMaterial* lMaterial = lMesh->GetMaterial(lMaterials[p], 0);
                std::string const lName = lMaterial ? lMaterial->GetNameWithoutNameSpacePrefix().ToChars() : "";
                for (std::string const& lPeer : pPeerNames) {
                    if (lPeer == lName) lKey = lName;
                }
            }
            std::vector<std::string> lCorners;
            for (int v = 0; v < lMesh->GetPolygonSize(p); ++v) {
                KVynVector4 const& lPoint = lMesh->GetControlPoints()[lMesh->GetPolygonVertex(p, v)];
                lCorners.push_back(Position(lPoint[0], lPoint[1], lPoint[2]));
            }
            AddFan(lTriangles, lKey, lCorners);
        }
    }
    return lTriangles;
}

TEST(ObjSamples, TinyObjLoaderAgreesOnTrianglesPerMaterial) {
    std::vector<std::string> lFiles = Goldens();
    for (std::string const& lPath : PackagedModels()) lFiles.push_back(lPath);
    for (std::string const& lPath : lFiles) {
        SCOPED_TRACE(lPath);
        std::vector<std::string> lNames;
        Triangles const lPeer = PeerTriangles(lPath, lNames);
        ObjRead lRead;
        lRead.ReadFile(lPath, false);
        ASSERT_TRUE(lRead.mResult) << lRead.mMessage;
        Triangles const lOurs = OurTriangles(lRead, lNames);
        EXPECT_FALSE(lOurs.empty());
        // Equal sizes, with each of the peer's keys found below, leave no room for a material that
        // only this reader reports.
        EXPECT_EQ(lPeer.size(), lOurs.size());
        for (auto const& lEntry : lPeer) {
            SCOPED_TRACE(lEntry.first);
            auto const lFound = lOurs.find(lEntry.first);
            ASSERT_NE(lOurs.end(), lFound);
            EXPECT_EQ(lEntry.second, lFound->second);
        }
    }
}

#endif

}  // namespace
