// KObjLineReader against a plain splitter: every line and whether it holds
// a NUL byte, for mixed line ends and lines on both sides of the buffer's
// edges.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "formats/geometry/obj/kobjlinereader.h"

namespace {

using namespace vynsdk_400;

// Lines ended by LF, CR LF or a lone CR; the last one whether or not an end
// follows it; a leading byte order mark skipped.
std::vector<std::string> SplitLines(std::string const& pText) {
    std::vector<std::string> lLines;
    size_t lAt = pText.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    std::string lLine;
    while (lAt < pText.size()) {
        char const c = pText[lAt++];
        if (c == '\n' || c == '\r') {
            if (c == '\r' && lAt < pText.size() && pText[lAt] == '\n') ++lAt;
            lLines.push_back(lLine);
            lLine.clear();
        } else {
            lLine += c;
        }
    }
    if (!lLine.empty()) lLines.push_back(lLine);
    return lLines;
}

void ExpectLinesOf(std::string const& pText) {
    FILE* lFile = tmpfile();
    ASSERT_NE(nullptr, lFile);
    ASSERT_EQ(pText.size(), fwrite(pText.data(), 1, pText.size(), lFile));
    rewind(lFile);
    KObjLineReader lReader;
    lReader.Attach(lFile);
    std::vector<std::string> const lExpected = SplitLines(pText);
    char const *lLine, *lLineEnd;
    size_t lCount = 0;
    while (lReader.NextLine(lLine, lLineEnd)) {
        ASSERT_LT(lCount, lExpected.size());
        std::string const lGot(lLine, lLineEnd);
        ASSERT_EQ(lExpected[lCount], lGot) << "line " << lCount;
        ASSERT_EQ(lGot.find('\0') != std::string::npos, lReader.LineHasNul()) << "line " << lCount;
        ++lCount;
    }
    EXPECT_EQ(lExpected.size(), lCount);
    EXPECT_FALSE(lReader.HadReadError());
    lReader.Detach();
    fclose(lFile);
}

TEST(ObjLineReader, LineEndsAndNulBytes) {
    std::string const kNul("a\0b", 3);
    std::string const kCases[] = {
        "",
        "v 1 2 3",
        "v 1\nv 2\n",
        "v 1\r\nv 2\r\n\r\n",
        "a\rb\rc",
        "a\r\rb\n\nc\r\n",
        "\xEF\xBB\xBFv 1\nv 2",
        kNul + "\nplain\n" + kNul + "\r\n" + kNul,
        "x\n" + kNul + "\rlast",
        std::string("\0\0\n\0", 4),
    };
    for (std::string const& lText : kCases) {
        SCOPED_TRACE(lText);
        ExpectLinesOf(lText);
    }
}

TEST(ObjLineReader, MixedEndsAcrossBuffers) {
    // Several buffers' worth of short and long lines with every end, NUL
    // bytes now and then, so ends and NULs fall on the buffers' edges too.
    std::mt19937 lRandom(3);
    char const* const kEnds[] = {"\n", "\r\n", "\r"};
    for (int lRound = 0; lRound < 4; ++lRound) {
        std::string lText;
        while (lText.size() < (size_t(1) << 18)) {
            size_t const lLength = lRandom() % 8 == 0 ? lRandom() % 100000 : lRandom() % 40;
            for (size_t i = 0; i < lLength; ++i) {
                unsigned const r = lRandom() % 1000;
                lText += r == 0 ? '\0' : static_cast<char>('a' + r % 26);
            }
            lText += lRound == 0 ? "\n" : kEnds[lRandom() % 3];
        }
        if (lRound == 3) lText += "tail without end";
        ExpectLinesOf(lText);
    }
}

}  // namespace
