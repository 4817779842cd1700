// Damaged copies of the DXF goldens, seeded: whatever the bytes, every
// derivation reads to a result and leaves a scene the checker passes.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tests/formats/geometry/dxf/kvynreaderdxftesting.h"

using namespace vynsdk_400;

namespace {

// Edits that damage a text drawing: bytes changed, lost and gained, lines
// lost, repeated or swapped, numbers made huge or negative.
std::string Damage(std::string pText, std::mt19937& pRandom) {
    // These words are written over line text, so one can land where a group code or a value was
    // due. 99999999999 is past a 32-bit int and 1e999 past a double, while INSERT, ENDBLK or EOF
    // open or close structure out of turn.
    static char const* const kWords[] = {"0",        "-1",     "99999999999", "1e999", "-2147483648", "256",
                                         "INSERT",   "BLOCK",  "ENDBLK",      "SEQEND", "VERTEX",     "EOF",
                                         "SECTION",  "BLOCKS", "ENDSEC",      "128",   "192",         "9"};
    int const lEdits = 1 + static_cast<int>(pRandom() % 5);
    // An erase can leave nothing, and the text's size is the divisor for lAt, so the loop has to
    // stop on empty text.
    for (int e = 0; e < lEdits && !pText.empty(); ++e) {
        size_t lAt = pRandom() % pText.size();
        size_t lLineStart = pText.rfind('\n', lAt);
        lLineStart = lLineStart == std::string::npos ? 0 : lLineStart + 1;
        size_t lLineEnd = pText.find('\n', lAt);
        if (lLineEnd == std::string::npos) lLineEnd = pText.size();
        switch (pRandom() % 6) {
            case 0: pText[lAt] = static_cast<char>(pRandom()); break;
            case 1: pText.erase(lAt, 1 + pRandom() % 8); break;
            case 2: pText.insert(lAt, 1, static_cast<char>(pRandom() % 2 ? '\n' : ' ')); break;
            // Codes and values alternate line by line, so one lost line turns the values after it
            // into codes and the codes into values.
            case 3: pText.erase(lLineStart, lLineEnd - lLineStart + (lLineEnd < pText.size() ? 1 : 0)); break;
            case 4: pText.insert(lLineStart, pText.substr(lLineStart, lLineEnd - lLineStart) + "\n"); break;
            default:
                pText.replace(lLineStart, lLineEnd - lLineStart, kWords[pRandom() % (sizeof kWords / sizeof kWords[0])]);
                break;
        }
    }
    return pText;
}

TEST(DxfReaderFuzz, SeededDamageReadsToSoundScenes) {
    char const* const kGoldens[] = {"drawing.dxf", "selfinsert.dxf", "blockcycle.dxf", "colors.dxf",
                                    "faceindex.dxf", "closednovertex.dxf", "overflow.dxf"};
    dxftest::Options lUnweldedBlocks = dxftest::ByBlock();
    lUnweldedBlocks.mWeld = false;
    dxftest::Options const kWays[] = {dxftest::ByLayer(), dxftest::ByEntity(), lUnweldedBlocks};
    vyntest::TempDir lDir;
    // The seed is fixed and the draws are reduced with % rather than a standard distribution, so
    // each run damages the goldens alike. The goldens share one generator, so a golden added in
    // the middle or one more draw in Damage changes the files after it.
    std::mt19937 lRandom(4302u);
    int lRead = 0;
    for (char const* lGolden : kGoldens) {
        SCOPED_TRACE(lGolden);
        std::string const lText = vyntest::ReadText(vyntest::DataPath(std::string("dxf/") + lGolden));
        ASSERT_FALSE(lText.empty());
        for (int lRound = 0; lRound < 16; ++lRound) {
            std::string const lPath = lDir.File("damaged" + std::to_string(lRound) + ".dxf");
            ASSERT_TRUE(vyntest::WriteText(lPath, Damage(lText, lRandom)));
            for (dxftest::Options const& lWay : kWays) {
                dxftest::Result lResult = dxftest::ReadPath(lPath, lWay);
                ASSERT_TRUE(lResult.mOpened);
                EXPECT_EQ("", lResult.mCheck) << lPath << " round " << lRound;
                // A refused read is a fair result for damaged text; the scene check above has to
                // hold either way. The count catches a reader that refuses all 336 reads: 7
                // goldens by 16 rounds by 3 ways.
                if (lResult.mRead) ++lRead;
            }
            remove(lPath.c_str());
        }
    }
    // Much of the damage lands where nothing reads it.
    EXPECT_GT(lRead, 0);
}

}  // namespace
