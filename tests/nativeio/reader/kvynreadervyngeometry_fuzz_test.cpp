// Damaged geometry blocks, seeded: whatever the bytes, the mesh, NURBS and
// patch readers end without a crash, a hang or a read outside the input.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/fuzz/kvyngeometrywalk.h"
#include "tests/support/nativefile.h"

using namespace vynsdk_400;
using vyntest::WriteDoubles;
using vyntest::WriteField;
using vyntest::WriteInts;
using vyntest::WriteString;

namespace {

// Writes one geometry block that mixes mesh, layer, NURBS and patch fields, then feeds damaged
// copies of it to the geometry readers, once in binary and once in text form. WriteEverything
// supplies the content, Damage edits a copy of the bytes, and the test keeps the undamaged bytes
// as the base of each round. One seeded generator per form runs through all its rounds, so the
// damage of a round depends on the draws before it and repeats only when the rounds run in the
// same order.
void WriteWords(KVyn& pFile, char const* pName, char const* pFirst, char const* pSecond) {
    pFile.FieldWriteBegin(pName);
    pFile.FieldWriteC(pFirst);
    pFile.FieldWriteC(pSecond);
    pFile.FieldWriteEnd();
}

// One block with the fields of every geometry reader.
void WriteEverything(KVyn& f) {
    WriteInts(f, "GeometryVersion", {100});
    WriteDoubles(f, "Vertices", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
    // A negative value closes a polygon and stands for -(index + 1): -3 is point 2 and -4 is point
    // 3, giving the triangles 0 1 2 and 0 2 3.
    WriteInts(f, "PolygonVertexIndex", {0, 1, -3, 0, 2, -4});
    WriteDoubles(f, "Normals", {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1});
    WriteInts(f, "PolygonGroup", {1, 2});
    WriteField(f, "VertexColorInfo", nullptr, [](KVyn& g) {
        WriteString(g, "MappingInformationType", "ByPolygonVertex");
        WriteDoubles(g, "Colors", {1, 0, 0, 1});
        WriteInts(g, "ColorIndex", {0, 0, 0, 0, 0, 0});
    });
    WriteField(
        f, "Texture", [](KVyn& g) { g.FieldWriteC("Texture::T"); },
        [](KVyn& g) { WriteString(g, "Media", "Video::V"); });
    WriteField(f, "GeometryLayer", nullptr, [](KVyn& g) {
        WriteField(g, "LayerTextureInfo", nullptr, [](KVyn& h) {
            WriteInts(h, "TextureMode", {6});
            WriteInts(h, "TextureId", {0, 0});
            WriteInts(h, "UVMode", {8});
            WriteInts(h, "UVCount", {2});
            WriteDoubles(h, "UV", {0, 0, 1, 1});
            // Six ids, one for each corner of the two triangles, choosing between the two UV pairs
            // above.
            WriteInts(h, "UVId", {0, 1, 1, 0, 1, 1});
        });
    });
    WriteString(f, "MaterialAssignation", "ByPolygon");
    WriteInts(f, "Materials", {0, 0});
    WriteInts(f, "TextureId", {0, 0});
    WriteField(f, "GeometryUVInfo", nullptr, [](KVyn& g) {
        WriteString(g, "MappingInformationType", "ByPolygon");
        WriteDoubles(g, "TextureUV", {0, 0, 1, 1});
        WriteInts(g, "TextureVertexIndex", {0, 1, 1, 0, 1, 1});
    });
    WriteField(
        f, "LayerElementUV", [](KVyn& g) { g.FieldWriteI(0); },
        [](KVyn& g) {
            WriteString(g, "MappingInformationType", "ByPolygonVertex");
            WriteString(g, "ReferenceInformationType", "IndexToDirect");
            WriteDoubles(g, "UV", {0, 0, 1, 1});
            WriteInts(g, "UVIndex", {0, 1, 1, 0, 1, 1});
        });
    WriteField(
        f, "LayerElementTexture", [](KVyn& g) { g.FieldWriteI(0); },
        [](KVyn& g) {
            WriteString(g, "MappingInformationType", "ByPolygon");
            WriteString(g, "ReferenceInformationType", "IndexToDirect");
            WriteInts(g, "TextureId", {0, 1});
        });
    WriteField(
        f, "Layer", [](KVyn& g) { g.FieldWriteI(0); },
        [](KVyn& g) {
            // Typed index 0 picks the first element of each type, so both bindings reach an
            // element written above.
            for (char const* lType : {"LayerElementUV", "LayerElementTexture"}) {
                WriteField(g, "LayerElement", nullptr, [&](KVyn& h) {
                    WriteString(h, "Type", lType);
                    WriteInts(h, "TypedIndex", {0});
                });
            }
        });
    WriteInts(f, "NurbOrder", {2, 2});
    WriteWords(f, "Form", "Open", "Open");
    WriteInts(f, "SurfaceDisplay", {4, 2, 2});
    WriteInts(f, "Dimensions", {2, 2});
    // Four values per control point, and 2 by 2 points from Dimensions, make the sixteen numbers.
    WriteDoubles(f, "Points", {0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1});
    WriteInts(f, "MultiplicityU", {1, 1});
    WriteDoubles(f, "KnotVectorU", {0, 0, 1, 1});
    WriteWords(f, "PatchType", "Bezier", "BSpline");
    WriteInts(f, "Closed", {1, 0});
}

// Takes the bytes by value, so the caller's base stays intact. One to eight edits fall inside
// [pFrom, pTo) and the length never changes; an empty range gets no edit, which also keeps the
// modulo from dividing by zero.
std::vector<uint8_t> Damage(std::vector<uint8_t> pBytes, size_t pFrom, size_t pTo, std::mt19937& pRandom) {
    int const lEdits = 1 + static_cast<int>(pRandom() % 8);
    for (int e = 0; e < lEdits && pTo > pFrom; ++e) {
        size_t const lAt = pFrom + pRandom() % (pTo - pFrom);
        switch (pRandom() % 3) {
            case 0: pBytes[lAt] = static_cast<uint8_t>(pRandom()); break;
            case 1: pBytes[lAt] ^= static_cast<uint8_t>(1u << (pRandom() % 8)); break;
            default: {
                // A count or a value made huge or negative.
                static uint8_t const kHuge[] = {0xFF, 0xFF, 0xFF, 0x7F};
                // Read as a little-endian 32-bit integer the four bytes are INT_MAX, but the
                // position is not aligned, so they can straddle two values. Near pTo the write is
                // cut short: at pTo - 2 only two bytes change.
                for (size_t i = 0; i < 4 && lAt + i < pTo; ++i) pBytes[lAt + i] = kHuge[i];
                break;
            }
        }
    }
    return pBytes;
}

TEST(KVynReaderVynGeometryFuzz, SeededDamageNeverBreaksTheReaders) {
    vyntest::TempDir lDir;
    for (bool lBinary : {true, false}) {
        SCOPED_TRACE(lBinary ? "binary" : "text");
        std::string const lPath = vyntest::WriteNativeFile(lDir, lBinary ? "b.vyn" : "t.vyn", 6000, lBinary,
                                                           WriteEverything);
        std::vector<uint8_t> const lBase = vyntest::ReadBytes(lPath);
        // Keeps the range below valid: with 513 bytes, the binary end is 257, still past 200, and
        // the unsigned subtraction cannot wrap.
        ASSERT_GT(lBase.size(), 512u);
        KVynSdkManager lManager;
        // The undamaged bytes have to pass first, or failures in the rounds would say nothing
        // about the damage.
        ASSERT_TRUE(vynfuzz::WalkGeometryBytes(lManager, lBase));
        std::mt19937 lRandom(lBinary ? 7141u : 7142u);
        // Past the header; the binary trailer stays whole.
        size_t const lFrom = 200;
        size_t const lTo = lBinary ? lBase.size() - 256 : lBase.size();
        int lOpened = 0;
        for (int lRound = 0; lRound < 300; ++lRound) {
            // A new manager each round, so objects left by one damaged file cannot affect the
            // next.
            KVynSdkManager lRoundManager;
            lOpened += vynfuzz::WalkGeometryBytes(lRoundManager, Damage(lBase, lFrom, lTo, lRandom)) ? 1 : 0;
        }
        // A single round may be refused, but if all were, the damage would never get as far as the
        // geometry.
        EXPECT_GT(lOpened, 0);
    }
}

}  // namespace
