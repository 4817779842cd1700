// Damaged 3DS files, seeded: mutated copies of small golden files go
// through the whole import without a crash, a hang or a read outside the
// input, and whatever the reader keeps is a sound scene.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/formats/geometry/3ds/kvynreader3dstest.h"

using namespace vynsdk_400;
using vyn3dstest::File;

namespace {

// A scene of every kind the reader takes: meshes with groups, smoothing
// and texture vertices, two-map materials, lights, a camera and key-frame
// nodes with tracks and parents.
void Golden(File& f) {
    f.MasterScale(0.5f);
    f.Material("Wood", [](material3ds& m) {
        strcpy(m.texture.name, "wood.jpg");
        strcpy(m.texture2.name, "bump.png");
        m.texture.uscale = 2, m.texture.rotation = 30, m.texture.tiling = 2;
        m.shininess = 0.4f, m.transparency = 0.1f;
    });
    f.Material("Red");
    f.Mesh("Box", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1}, {0, 1, 2, 0, 2, 3, 0, 1, 4, 1, 5, 4},
           [](mesh3ds& m) {
               m.ntextverts = m.nvertices;
               for (ushort3ds i = 0; i < m.nvertices; ++i) m.textarray[i] = {0.1f * i, 0.2f * i};
               File::Smoothing(m, {1, 1, 2, 6});
               File::Groups(m, {{"Wood", {0, 1}}, {"Red", {2, 3}}});
               float const lM[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 2, 3};
               memcpy(m.locmatrix, lM, sizeof lM);
           });
    f.Mesh("Tri", {0, 0, 0, 2, 0, 0, 0, 2, 0}, {0, 1, 2});
    f.Omni("Omni", [](light3ds& l) { l.multiplier = 2; });
    f.Spot("Spot", [](light3ds& l) {
        l.spot->projector = 1;
        strcpy(l.spot->projectorname, "slide.tga");
    });
    f.Camera("Cam", [](camera3ds& c) { c.fov = 40; });
    f.ObjectNode("$$$DUMMY", "Group", "", 1, 1, 1);
    f.ObjectNode("Box", "", "$$$DUMMY.Group", 3, 3, 2, [](kfmesh3ds& n) {
        n.pos[2] = {1, 2, 3};
        n.rot[1] = {1.5f, 0, 0, 1};
        n.rot[2] = {1.5f, 1, 0, 0};
        n.pkeys[1].rflags = 7, n.pkeys[1].tension = 0.5f;
        n.pivot = {0.5f, 0.5f, 0};
    });
    f.ObjectNode("Tri", "1", "Box", 2, 0, 0);
    f.ObjectNode("Tri", "2", "Box", 0, 0, 0);
    f.OmniNode("Omni", "Box");
    f.SpotNode("Spot", "Tri.1", "");
    f.CameraNode("Cam", "", [](kfcamera3ds& n) { n.tpos[0] = {5, 5, 5}; });
}

std::vector<uint8_t> Mutate(std::vector<uint8_t> pBytes, std::mt19937& pRandom) {
    int const lSteps = 1 + static_cast<int>(pRandom() % 4);
    for (int s = 0; s < lSteps; ++s) {
        size_t const lAt = pBytes.empty() ? 0 : pRandom() % pBytes.size();
        // Mostly values changed in place, which the toolkit loads and the
        // reader must take; now and then the structure, which the toolkit
        // refuses whole.
        static int const kKinds[10] = {0, 0, 1, 1, 5, 5, 5, 2, 3, 4};
        switch (kKinds[pRandom() % 10]) {
            case 0:  // a random byte
                if (!pBytes.empty()) pBytes[lAt] = static_cast<uint8_t>(pRandom());
                break;
            case 1: {  // an extreme 16- or 32-bit word: counts, indexes, lengths
                static uint32_t const kWords[] = {0, 1, 0xFFFF, 0x8000, 0xFFFFFFFFu, 0x7FFFFFFF, 70000, 0x7FC00000};
                uint32_t const w = kWords[pRandom() % (sizeof kWords / sizeof kWords[0])];
                size_t const n = (pRandom() & 1) ? 2 : 4;
                for (size_t i = 0; i < n && lAt + i < pBytes.size(); ++i)
                    pBytes[lAt + i] = static_cast<uint8_t>(w >> (8 * i));
                break;
            }
            case 2:  // cut short
                pBytes.resize(lAt);
                break;
            case 3: {  // a span again, elsewhere
                size_t const lLength = 1 + pRandom() % 64;
                if (lAt + lLength <= pBytes.size()) {
                    std::vector<uint8_t> const lSpan(pBytes.begin() + static_cast<long>(lAt),
                                                     pBytes.begin() + static_cast<long>(lAt + lLength));
                    size_t const lTo = pRandom() % (pBytes.size() + 1);
                    pBytes.insert(pBytes.begin() + static_cast<long>(lTo), lSpan.begin(), lSpan.end());
                }
                break;
            }
            case 4:  // a span removed
                if (!pBytes.empty()) pBytes.erase(pBytes.begin() + static_cast<long>(lAt),
                                                  pBytes.begin() + static_cast<long>(std::min(pBytes.size(), lAt + 1 + pRandom() % 32)));
                break;
            default:  // a bit flipped
                if (!pBytes.empty()) pBytes[lAt] = static_cast<uint8_t>(pBytes[lAt] ^ (1u << (pRandom() % 8)));
                break;
        }
    }
    return pBytes;
}

TEST(KVynReader3DSFuzz, MutatedGoldensGiveSoundScenes) {
    vyntest::TempDir lDir;
    std::string const lPath = lDir.File("golden.3ds");
    {
        File f;
        Golden(f);
        ASSERT_TRUE(f.Save(lPath));
    }
    std::vector<uint8_t> const lGolden = vyntest::ReadBytes(lPath);
    ASSERT_FALSE(lGolden.empty());
    std::mt19937 lRandom(20261216u);
    std::string const lInput = lDir.File("input.3ds");
    int lRead = 0;
    KVynSdkManager lManager;
    for (int i = 0; i < 120; ++i) {
        std::vector<uint8_t> const lBytes = Mutate(lGolden, lRandom);
        ASSERT_TRUE(vyntest::WriteBytes(lInput, lBytes));
        uint32_t const lFlags = lRandom();
        KVynScene* lScene = lManager.CreateKVynScene();
        vyn3dstest::Result const r = vyn3dstest::ReadInto(lManager, *lScene, lInput, [lFlags](KStreamOptions3ds& o) {
            int const kOptions[] = {1, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
            for (int b = 0; b < 11; ++b)
                if (lFlags & (1u << b)) o.SetOption(static_cast<KStreamOptionsBase::EOption>(kOptions[b]), 0);
            if (lFlags & (1u << 12)) o.SetOption(KStreamOptionsBase::kOptionCreateReferenceNode, 1);
            if (lFlags & (1u << 13)) o.SetOption(KStreamOptionsBase::kOptionReduceKeys, 1);
        }, false);
        lRead += r.mOk ? 1 : 0;
        ASSERT_EQ("", r.mFaults) << "iteration " << i;
        if (!r.mOk) {
            ASSERT_EQ(KVynReader::eFileCorrupted, r.mError) << "iteration " << i;
        }
        // Reading never damages the file read.
        ASSERT_EQ(lBytes, vyntest::ReadBytes(lInput));
        lManager.DestroyKVynScene(lScene, true);
    }
    // Much of the damage still leaves a readable file.
    EXPECT_GT(lRead, 24);
}

}  // namespace
