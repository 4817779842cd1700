// The OBJ number and corner scanning: the one-pass forms must give exactly
// what the full conversions give (the same bits, the same end), and a file
// read through them must give the same scene as one spelt to avoid them.
#include <gtest/gtest.h>

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "formats/geometry/obj/kobjtext.h"
#include "tests/formats/geometry/obj/kvynreaderobjtest.h"

namespace {

using namespace vynsdk_400;

uint64_t Bits(double pValue) {
    uint64_t lBits;
    memcpy(&lBits, &pValue, sizeof lBits);
    return lBits;
}

// Both readers on one text: the same answer, bits and end.
void ExpectSameDouble(std::string const& pText) {
    SCOPED_TRACE(pText);
    char const* const lBegin = pText.data();
    char const* const lEnd = lBegin + pText.size();
    char const* lFast = lBegin;
    char const* lFull = lBegin;
    double lFastValue = -7.0, lFullValue = -7.0;
    bool const lFastRead = KObjText_ReadDouble(lFast, lEnd, lFastValue);
    bool const lFullRead = KObjText_ReadDoubleFull(lFull, lEnd, lFullValue);
    ASSERT_EQ(lFullRead, lFastRead);
    EXPECT_EQ(Bits(lFullValue), Bits(lFastValue)) << lFullValue << " against " << lFastValue;
    EXPECT_EQ(lFull - lBegin, lFast - lBegin);
}

TEST(ObjTextNumbers, HardCasesReadAsTheFullConversion) {
    char const* const kTexts[] = {
        // plain forms
        "0", "-0", "0.0", "-0.0", "+0", "1", "-1", "+1", "1.", "-1.", ".5", "-.5", "+.5", "0.1", "0.2", "0.3",
        "0.000001", "123456.789012", "-0.001", "3.14159265358979", "2.718281828459045", "9007199254740992",
        "9007199254740993", "9007199254740991.5", "18446744073709551615", "1234567890123456789",
        "12345678901234567890", "0.12345678901234567890", "1.0000000000000000000000001",
        "1.00000000000000000000", "0.1000000000000000000000", "00000000000000000000001.5",
        "1e0", "1e22", "1e23", "1e-22", "1e-23", "1.5e+3", "1.5E-3", "-2.5e10", "4.9e-324", "2.2250738585072014e-308",
        "1.7976931348623157e308", "1e308", "1e309", "-1e309", "1e-400", "0e999999", "1e99999999999",
        "8.98846567431158e307", "5e-324", "123e-20", "1234567e-22", "9007199254740992e22", "9007199254740993e-22",
        "0.30000000000000004", "7.0e-10", "1.7976931348623159e308",
        // ends and other forms
        "1e", "1e+", "1e-", "1E+x", "2.5ex", "1.5abc", "1..2", "1.2.3", "--1", "+-1", "-+1", "++1", "+", "-", ".",
        "-.", "e5", "inf", "-inf", "nan", "infinity", "0x1p3", "0x10", "1,5", "1/2", "  \t 42.5  ", "3 4", "",
        "   ", "1e5.5", "5-3", "6+2", "1_000",
    };
    for (char const* lText : kTexts) ExpectSameDouble(lText);
}

TEST(ObjTextNumbers, RandomSweepReadsAsTheFullConversion) {
    std::mt19937_64 lRandom(20261218);
    std::uniform_int_distribution<int> lDigit(0, 9);
    char lBuffer[64];
    // Doubles printed as writers print them.
    char const* const kFormats[] = {"%.17g", "%.6f", "%g", "%.9g", "%.3e", "%.15g", "%.12f"};
    std::uniform_real_distribution<double> lUnit(-1.0, 1.0);
    for (int i = 0; i < 40000; ++i) {
        double lValue;
        switch (i % 4) {
            case 0: lValue = lUnit(lRandom); break;
            case 1: lValue = lUnit(lRandom) * std::pow(10.0, static_cast<int>(lRandom() % 60) - 30); break;
            case 2: {
                uint64_t const lBits = lRandom();
                memcpy(&lValue, &lBits, sizeof lValue);
                if (!std::isfinite(lValue)) lValue = 1.0;
                break;
            }
            default: lValue = static_cast<double>(static_cast<int64_t>(lRandom() % 2000000) - 1000000) / 1024.0;
        }
        snprintf(lBuffer, sizeof lBuffer, kFormats[i % 7], lValue);
        ExpectSameDouble(lBuffer);
    }
    // Digit strings of every length, with a point and an exponent here and
    // there: the edges of the exact range.
    for (int i = 0; i < 40000; ++i) {
        std::string lText;
        if (lRandom() % 3 == 0) lText += "-";
        int const lDigits = 1 + static_cast<int>(lRandom() % 24);
        int const lPoint = static_cast<int>(lRandom() % (lDigits + 2));
        for (int d = 0; d < lDigits; ++d) {
            if (d == lPoint) lText += ".";
            lText += static_cast<char>('0' + lDigit(lRandom));
        }
        if (lRandom() % 3 == 0) lText += "e" + std::to_string(static_cast<int>(lRandom() % 70) - 35);
        ExpectSameDouble(lText);
    }
}

// Whenever the one-pass corner reading takes a word, it gives the values
// of the full one; the plain forms are taken.
TEST(ObjTextCorners, PlainFormsAsTheFullParse) {
    struct Case {
        char const* mWord;
        bool mPlain;
    };
    Case const kCases[] = {
        {"7", true},        {"7/8", true},       {"7/8/9", true},      {"7//9", true},     {"007/08/09", true},
        {"123456789012345678", true},            {"1234567890123456789", false},           {"0", false},
        {"0/1/2", false},   {"-1/-2/-3", false}, {"+1/+2/+3", false},  {"7//", false},     {"7/", false},
        {"/5/6", false},    {"7/8/", false},     {"7/8/9/10", false},  {"7///9", false},   {"7/x/9", false},
        {"x", false},       {"7a", false},       {"7/8/9a", false},    {"1/0/0", true},    {"5//0", true},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.mWord);
        std::string const lWord(c.mWord);
        int64_t lV = -5, lT = -5, lN = -5;
        bool const lPlain = KObjText_ReadPlainCorner(lWord.data(), lWord.data() + lWord.size(), lV, lT, lN);
        EXPECT_EQ(c.mPlain, lPlain);
        if (!lPlain) continue;
        int64_t lFullV, lFullT, lFullN;
        EXPECT_TRUE(KVynReaderObj::ParseVertexGroup(lWord.data(), lWord.data() + lWord.size(), lFullV, lFullT, lFullN));
        EXPECT_EQ(std::make_tuple(lFullV, lFullT, lFullN), std::make_tuple(lV, lT, lN));
    }
    // Words of digits, slashes and a few other characters.
    std::mt19937 lRandom(71);
    char const kAlphabet[] = "0123456789//-+x";
    for (int i = 0; i < 50000; ++i) {
        std::string lWord;
        int const lLength = 1 + static_cast<int>(lRandom() % 12);
        for (int c = 0; c < lLength; ++c) lWord += kAlphabet[lRandom() % (sizeof kAlphabet - 1)];
        SCOPED_TRACE(lWord);
        int64_t lV, lT, lN, lFullV, lFullT, lFullN;
        if (!KObjText_ReadPlainCorner(lWord.data(), lWord.data() + lWord.size(), lV, lT, lN)) continue;
        ASSERT_TRUE(KVynReaderObj::ParseVertexGroup(lWord.data(), lWord.data() + lWord.size(), lFullV, lFullT, lFullN));
        ASSERT_EQ(std::make_tuple(lFullV, lFullT, lFullN), std::make_tuple(lV, lT, lN));
    }
}

// A generated grid with texture vertices and normals, two materials and
// runs of triangles and quads, written once in the plain forms and once
// spelt so that no shortcut applies (numbers of more than 19 digits,
// signed indexes): the two scenes print alike to the last digit.
std::string GridText(bool pPlain, int pSide) {
    std::string lText = "mtllib grid.mtl\ng grid\n";
    auto lNumber = [&](double pValue) {
        char lOut[64];
        if (pPlain) {
            snprintf(lOut, sizeof lOut, "%.6f", pValue);
        } else {
            // The same value, padded past the exact range.
            snprintf(lOut, sizeof lOut, "%.6f", pValue);
            std::string lPadded(lOut);
            if (lPadded.find('.') == std::string::npos) lPadded += ".";
            lPadded += "00000000000000000000";
            return lPadded;
        }
        return std::string(lOut);
    };
    for (int j = 0; j <= pSide; ++j) {
        for (int i = 0; i <= pSide; ++i) {
            double const x = i * 0.37, y = 0.001 * ((i * 7 + j * 13) % 17) - 0.004, z = j * -0.21;
            lText += "v " + lNumber(x) + " " + lNumber(y) + " " + lNumber(z) + "\n";
            lText += "vt " + lNumber(i / double(pSide)) + " " + lNumber(j / double(pSide)) + "\n";
            lText += "vn " + lNumber(0.1 * i) + " 1 " + lNumber(-0.05 * j) + "\n";
        }
    }
    auto lCorner = [&](int pIndex, int pForm) {
        char lOut[80];
        char const* const lSign = pPlain ? "" : "+";
        if (pForm == 0) snprintf(lOut, sizeof lOut, " %s%d", lSign, pIndex);
        if (pForm == 1) snprintf(lOut, sizeof lOut, " %s%d/%s%d", lSign, pIndex, lSign, pIndex);
        if (pForm == 2) snprintf(lOut, sizeof lOut, " %s%d/%s%d/%s%d", lSign, pIndex, lSign, pIndex, lSign, pIndex);
        if (pForm == 3) snprintf(lOut, sizeof lOut, " %s%d//%s%d", lSign, pIndex, lSign, pIndex);
        return std::string(lOut);
    };
    int lFace = 0;
    for (int j = 0; j < pSide; ++j) {
        if (j % 5 == 0) lText += j % 10 == 0 ? "usemtl red\n" : "usemtl blue\n";
        for (int i = 0; i < pSide; ++i, ++lFace) {
            int const a = j * (pSide + 1) + i + 1, b = a + 1, c = a + pSide + 2, d = a + pSide + 1;
            int const lForm = (lFace / 97) % 4;
            if ((lFace / 13) % 3 == 2) {
                lText += "f" + lCorner(a, lForm) + lCorner(b, lForm) + lCorner(c, lForm) + lCorner(d, lForm) + "\n";
            } else {
                lText += "f" + lCorner(a, lForm) + lCorner(b, lForm) + lCorner(c, lForm) + "\n";
                lText += "f" + lCorner(a, lForm) + lCorner(c, lForm) + lCorner(d, lForm) + "\n";
            }
        }
    }
    return lText;
}

TEST(ObjTextScene, PlainAndFullSpellingsReadAlike) {
    std::map<std::string, std::string> const kLibrary = {
        {"grid.mtl", "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\nmap_Kd blue.png\n"}};
    std::string lDumps[2];
    vyntest::TempDir lDir;
    for (int lPlain = 0; lPlain < 2; ++lPlain) {
        objtest::ObjRead lRead;
        objtest::ReadText(lRead, lDir, GridText(lPlain == 1, 24), kLibrary);
        ASSERT_TRUE(lRead.mResult) << lRead.mMessage;
        EXPECT_EQ("", lRead.Check());
        ASSERT_NE(nullptr, lRead.Mesh("grid"));
        lDumps[lPlain] = vyntest::DumpScene(*lRead.mScene, 17);
    }
    EXPECT_EQ(lDumps[0], lDumps[1]);
}

// The polygons of a large mesh go to it in runs: every polygon, its
// material, texture and UV indexes as the faces give them, across runs of
// sizes and materials and past the length of one run.
TEST(ObjTextScene, PolygonRunsKeepEveryPolygon) {
    int const kFaces = 70000;
    std::string lText = "mtllib m.mtl\ng runs\n";
    for (int i = 0; i < 1000; ++i) lText += "v " + std::to_string(i) + " " + std::to_string(i % 7) + " 0\nvt 0.5 0.5\n";
    std::vector<std::vector<int>> lFaces;
    std::vector<int> lMaterialOf;
    std::mt19937 lRandom(5);
    int lCurrent = -1;
    for (int f = 0; f < kFaces; ++f) {
        if (f % 20000 == 0 || f == 150) {
            lCurrent = (lCurrent + 1) % 2;
            lText += lCurrent == 0 ? "usemtl a\n" : "usemtl b\n";
        }
        int const lSize = (f / 1000) % 3 == 1 ? 4 : 3;
        std::vector<int> lFace;
        lText += "f";
        for (int c = 0; c < lSize; ++c) {
            int const v = static_cast<int>(lRandom() % 1000);
            lFace.push_back(v);
            lText += " " + std::to_string(v + 1) + "/" + std::to_string(v + 1);
        }
        lText += "\n";
        lFaces.push_back(lFace);
        lMaterialOf.push_back(lCurrent);
    }
    vyntest::TempDir lDir;
    objtest::ObjRead lRead;
    objtest::ReadText(lRead, lDir, lText, {{"m.mtl", "newmtl a\nKd 1 0 0\nnewmtl b\nKd 0 1 0\nmap_Kd b.png\n"}});
    ASSERT_TRUE(lRead.mResult) << lRead.mMessage;
    KVynMesh* lMesh = lRead.Mesh("runs");
    ASSERT_NE(nullptr, lMesh);
    ASSERT_EQ(kFaces, lMesh->GetPolygonCount());
    // Control points numbered by first use of each (vertex, normal, UV)
    // triple; the normals are the faces' own (flat group), so the number
    // is told by the vertex and the face's normal alike: follow the mesh's
    // numbering, checking that each corner's point is the right vertex.
    KVynVector4 const* lPoints = lMesh->GetControlPoints();
    KVynLayer* lLayer = lMesh->GetLayer(0);
    ASSERT_NE(nullptr, lLayer);
    KVynLayerElementMaterial* lMaterials = lLayer->GetMaterials();
    KVynLayerElementTexture* lTextures = lLayer->GetTextures();
    KVynLayerElementUV* lUVs = lLayer->GetUVs();
    ASSERT_NE(nullptr, lMaterials);
    ASSERT_NE(nullptr, lTextures);
    ASSERT_NE(nullptr, lUVs);
    ASSERT_EQ(kFaces, lMaterials->indexArray.GetCount());
    ASSERT_EQ(kFaces, lTextures->indexArray.GetCount());
    int lCorner = 0;
    int lNextPoint = 0;
    for (int f = 0; f < kFaces; ++f) {
        SCOPED_TRACE(f);
        ASSERT_EQ(static_cast<int>(lFaces[f].size()), lMesh->GetPolygonSize(f));
        ASSERT_EQ(lCorner, lMesh->GetPolygonVertexIndex(f));
        // Each face has a normal of its own: its distinct vertices are new
        // points, a vertex named twice in it one point.
        std::map<int, int> lPointOf;
        for (size_t c = 0; c < lFaces[f].size(); ++c, ++lCorner) {
            int const lPoint = lMesh->GetPolygonVertex(f, static_cast<int>(c));
            auto const lKnown = lPointOf.emplace(lFaces[f][c], lNextPoint);
            if (lKnown.second) ++lNextPoint;
            ASSERT_EQ(lKnown.first->second, lPoint);
            ASSERT_EQ(static_cast<double>(lFaces[f][c]), lPoints[lPoint][0]);
            ASSERT_EQ(lPoint, lUVs->indexArray[lCorner]);
        }
        KVynMaterial* lMaterial = lMesh->GetMaterial(lMaterials->indexArray[f], 0);
        ASSERT_NE(nullptr, lMaterial);
        EXPECT_STREQ(lMaterialOf[f] == 0 ? "a" : "b", lMaterial->GetNameWithoutNameSpacePrefix().ToChars());
        KVynTexture* lTexture = lMesh->GetTexture(lTextures->indexArray[f], 0);
        if (lMaterialOf[f] == 1) {
            ASSERT_NE(nullptr, lTexture);
        }
    }
    EXPECT_EQ(lCorner, lUVs->indexArray.GetCount());
    EXPECT_EQ(lNextPoint, lMesh->GetControlPointsCount());
}

}  // namespace
