#include "kernel/vyn/kvyntokenizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kernel/io/kchainedfile.h"
#include "kernel/vyn/kvynfieldlist.h"
#include "tests/support/testsupport.h"

namespace {

struct Token {
    KVynTokenizer::EKind mKind;
    std::string mText;
    bool operator==(Token const& pOther) const { return mKind == pOther.mKind && mText == pOther.mText; }
};

std::ostream& operator<<(std::ostream& pOut, Token const& pToken) {
    static char const* const kKinds[] = {"end", "name", "value", "marker"};
    return pOut << kKinds[pToken.mKind] << "[" << pToken.mText << "]";
}

std::vector<Token> Tokens(std::string const& pText) {
    KVynTokenizer lTokens(pText.data(), static_cast<int>(pText.size()));
    std::vector<Token> lResult;
    while (lTokens.Next() != KVynTokenizer::kEnd) {
        if (lTokens.GetKind() == KVynTokenizer::kValue && lTokens.GetText().empty() && !lTokens.IsQuoted()) {
            continue;  // an unquoted empty token adds nothing
        }
        lResult.push_back({lTokens.GetKind(), lTokens.GetText()});
    }
    return lResult;
}

// Empty when equal; else where two long texts first differ.
std::string DifferenceTokenizer(std::string const& pExpected, std::string const& pActual) {
    return vyntest::DescribeDifference(std::vector<uint8_t>(pExpected.begin(), pExpected.end()),
                                       std::vector<uint8_t>(pActual.begin(), pActual.end()));
}

const KVynTokenizer::EKind N = KVynTokenizer::kName;
const KVynTokenizer::EKind V = KVynTokenizer::kValue;
const KVynTokenizer::EKind M = KVynTokenizer::kMarker;

TEST(KVynTokenizer, Cases) {
    struct Case {
        char const* mText;
        std::vector<Token> mTokens;
    } const lCases[] = {
        {" X: 1,2,,3\n", {{N, "X"}, {V, "1"}, {V, "2"}, {V, "3"}}},
        {" X: \"\", \"b\"\n", {{N, "X"}, {V, ""}, {V, "b"}}},
        {" Some Name: 1\n", {{N, "Some Name"}, {V, "1"}}},
        {" X: a b\n", {{N, "X"}, {V, "a"}, {V, "b"}}},
        {" X: \"a, b: {c}\"\n", {{N, "X"}, {V, "a, b: {c}"}}},
        {" \"My Name\": 1\n", {{N, "My Name"}, {V, "1"}}},
        {" \"a:b\": \"x\"\n", {{N, "a:b"}, {V, "x"}}},
        {"\tA:\t1\t2\r\n B: -2.5e-3\n", {{N, "A"}, {V, "1"}, {V, "2"}, {N, "B"}, {V, "-2.5e-3"}}},
        // A wrapped line goes on with a comma after the indentation.
        {" X: 1,2\n        ,3,4\n", {{N, "X"}, {V, "1"}, {V, "2"}, {V, "3"}, {V, "4"}}},
        {" X: 1,2,\n        3\n", {{N, "X"}, {V, "1"}, {V, "2"}, {V, "3"}}},
        {" X: 1 \x01 Y: 2\n", {{N, "X"}, {V, "1"}, {M, ""}, {N, "Y"}, {V, "2"}}},
        {" X: 2\x01", {{N, "X"}, {V, "2"}, {M, ""}}},
        {" X:  \x01", {{N, "X"}, {M, ""}}},
        // A name may hold blanks only up to a ':' on its line, with no quote,
        // comma or marker on the way.
        {" a b, c: 1\n", {{V, "a"}, {V, "b"}, {N, "c"}, {V, "1"}}},
        {" a b \"c\": 1\n", {{V, "a"}, {V, "b"}, {N, "c"}, {V, "1"}}},
        {" a b\n c: 1\n", {{V, "a"}, {V, "b"}, {N, "c"}, {V, "1"}}},
        // Quoted parts run across line ends; an unclosed quote runs to the end.
        {" X: \"line1\nline2\"\n", {{N, "X"}, {V, "line1\nline2"}}},
        {" X: \"open", {{N, "X"}, {V, "open"}}},
        {" X: ab\"c,d\"e\n", {{N, "X"}, {V, "abc,de"}}},
        {"", {}},
        {" \n\t\r ", {}},
        {":::", {{N, ""}, {N, ""}, {N, ""}}},
    };
    for (Case const& lCase : lCases) EXPECT_EQ(lCase.mTokens, Tokens(lCase.mText)) << "text: " << lCase.mText;
}

TEST(KVynTokenizer, MarkerTableAndPositions) {
    // Only listed offsets are markers; a marker byte from the file is text.
    std::string lText = " A: \x01 B: x\x01y\n";
    int32_t lMarkers[] = {4};
    KVynTokenizer lTokens(lText.data(), static_cast<int>(lText.size()), lMarkers, 1);
    ASSERT_EQ(KVynTokenizer::kName, lTokens.Next());
    ASSERT_EQ(KVynTokenizer::kMarker, lTokens.Next());
    EXPECT_EQ(0, lTokens.GetMarkerIndex());
    ASSERT_EQ(KVynTokenizer::kName, lTokens.Next());
    ASSERT_EQ(KVynTokenizer::kValue, lTokens.Next());
    EXPECT_EQ("x\x01y", lTokens.GetText());
    EXPECT_EQ(KVynTokenizer::kEnd, lTokens.Next());
    // An empty table (a list without blocks hands over null data) means no
    // marker at all, not "every marker byte".
    std::vector<int32_t> lNone;
    KVynTokenizer lNoMarkers(lText.data(), static_cast<int>(lText.size()), lNone.data(), 0);
    std::vector<Token> lSeen;
    while (lNoMarkers.Next() != KVynTokenizer::kEnd) lSeen.push_back({lNoMarkers.GetKind(), lNoMarkers.GetText()});
    // The byte is an ordinary word, so "\x01 B" is one name.
    EXPECT_EQ((std::vector<Token>{{N, "A"}, {N, "\x01 B"}, {V, "x\x01y"}}), lSeen);

    // Spans and delimiters, and the list's own entry points.
    int lStart, lEnd;
    char lDelimiter;
    bool lEmptyQuoted;
    EXPECT_EQ(5, KVynFieldList::ParseLine("  abc:1", &lStart, &lEnd, &lDelimiter, &lEmptyQuoted));
    EXPECT_EQ(2, lStart);
    EXPECT_EQ(5, lEnd);
    EXPECT_EQ(':', lDelimiter);
    EXPECT_FALSE(lEmptyQuoted);
    EXPECT_EQ(3, KVynFieldList::ParseLine(" \"\",", &lStart, &lEnd, &lDelimiter, &lEmptyQuoted));
    EXPECT_EQ(2, lStart);
    EXPECT_EQ(2, lEnd);
    EXPECT_EQ(',', lDelimiter);
    EXPECT_TRUE(lEmptyQuoted);
    EXPECT_EQ(0, KVynFieldList::ParseLine(",x", &lStart, &lEnd, &lDelimiter, &lEmptyQuoted));
    EXPECT_EQ(3, KVynFieldList::ParseLine("abc", &lStart, &lEnd, &lDelimiter, &lEmptyQuoted));
    EXPECT_EQ(0, lDelimiter);

    EXPECT_EQ(9, KVynFieldList::PeakFieldName("Some Name: 1", 4));
    EXPECT_EQ(-1, KVynFieldList::PeakFieldName("a b, c: 1", 1));
    EXPECT_EQ(-1, KVynFieldList::PeakFieldName("a \"b\": 1", 1));
    EXPECT_EQ(-1, KVynFieldList::PeakFieldName("a b\nc: 1", 1));
    EXPECT_EQ(-1, KVynFieldList::PeakFieldName("a b", 1));
}

// ---- blocks of the text form, read through a list over a memory file ----

struct TextInput {
    explicit TextInput(std::string const& pText) : mText(pText), mFile(0, nullptr, KChainedFile::kRead, false) {
        mFile.Open(&mText[0], static_cast<unsigned int>(mText.size()));
    }
    ~TextInput() { mFile.Close(); }
    std::string mText;
    KChainedFile mFile;
};

// Field names, instance counts and values of a parsed list as one text:
// "name#instance=v1|v2{block}" per instance, ';' between fields.
std::string Describe(KVynFieldList& pList, int pDepth = 0) {
    std::string lResult;
    for (int i = 0; i < pList.GetFieldCount(); ++i) {
        KVynField* lField = pList.GetField(i);
        pList.SetCurrentField(i);
        for (int j = 0; j < lField->GetInstanceCount(); ++j) {
            KVynFieldInstance* lInstance = lField->GetInstance(j);
            if (!lResult.empty()) lResult += ";";
            lResult += pList.GetFieldName(i);
            lResult += "=";
            for (int v = 0; v < lInstance->GetValueCount(); ++v) {
                if (v) lResult += "|";
                lResult += lInstance->GetValueC(v, false);
            }
            if (lInstance->GetExtensionPosition() != 0 && pDepth < 20) {
                lField->SetReadCurrent(j);
                KVynFieldList* lChild = pList.CreateChildFieldList(lInstance->GetExtensionPosition());
                lResult += lChild->Parse() ? "{" + Describe(*lChild, pDepth + 1) + "}" : "{!}";
                pList.DeleteChildFieldList();
            }
        }
    }
    return lResult;
}

std::string ParseText(std::string const& pText, bool* pOk = nullptr) {
    TextInput lInput(pText);
    KVynFieldList lList(&lInput.mFile, 0, false, false);
    bool lOk = lList.Parse();
    if (pOk) *pOk = lOk;
    return Describe(lList);
}

TEST(KVynFieldListText, Blocks) {
    struct Case {
        char const* mText;
        char const* mFields;
    } const lCases[] = {
        // Header and comment lines are skipped, even inside a block.
        {"; VYN 6.0.0 project file\n; notice\n\nA: 1\n", "A=1"},
        {"Model: \"Cube\" {\n    ; comment {\n    Version: 2\n    Sub:  {\n        X: 1,2\n    }\n    Y: \"a\"\n}\n"
         "After: 3\n",
         "After=3;Model=Cube{Sub={X=1|2};Version=2;Y=a}"},
        // A brace inside quotes opens nothing.
        {"T: \"{not a block}\"\nU: 1\n", "T={not a block};U=1"},
        // Opened and closed on one line: an empty nested block.
        {"E: {}\nF: 1\n", "E={};F=1"},
        {"E: { In: 1 }\nF: 2\n", "E={In=1};F=2"},
        // Deeper blocks are skipped by the parent, line by line.
        {"A: {\n B: {\n  C: {\n  }\n }\n}\nZ: 9\n", "A={B={C={}}};Z=9"},
        // A field named twice gets two instances; lookup ignores case.
        {"k: 1\nK: 2\n", "k=1;k=2"},
        // Values before any name go to a field with an empty name.
        {"1, 2\nA: 3\n", "=1|2;A=3"},
        {"A: 1,\n    2,3\n", "A=1|2|3"},
        {"CRLF: 1,2\r\nNext: \"x\"\r\n", "CRLF=1|2;Next=x"},
        {"Last: 5", "Last=5"},
        {"", ""},
    };
    for (Case const& lCase : lCases) {
        bool lOk = false;
        EXPECT_EQ(lCase.mFields, ParseText(lCase.mText, &lOk)) << lCase.mText;
        EXPECT_TRUE(lOk) << lCase.mText;
    }
}

TEST(KVynFieldListText, IndexOrderAndTypes) {
    TextInput lInput("zeta: 1\nAlpha: \"x\", 2.5\nmid: 3\n");
    KVynFieldList lList(&lInput.mFile, 0, false, false);
    ASSERT_TRUE(lList.Parse());
    ASSERT_EQ(3, lList.GetFieldCount());
    EXPECT_STREQ("Alpha", lList.GetFieldName(0));
    EXPECT_STREQ("mid", lList.GetFieldName(1));
    EXPECT_STREQ("zeta", lList.GetFieldName(2));
    KVynFieldInstance* lAlpha = lList.FindField("ALPHA")->GetInstance(0);
    EXPECT_EQ('S', lAlpha->GetValueType(1));
    EXPECT_DOUBLE_EQ(2.5, lAlpha->GetValueD(1, false));
    EXPECT_EQ(2, lAlpha->GetValueI(1, false));
    EXPECT_EQ('x', lAlpha->GetValueCH(0, false));
}

// Lines are read in pieces of at most 4095 bytes; a line of any length must
// read back as written: no blank put in where a piece starts, no number cut in
// two, no quote state lost (a brace after a long quoted name still opens its
// block).
TEST(KVynFieldListText, LongLinesReadBackExactly) {
    const int kPiece = KVynFieldList::kTextLineSize - 1;
    int const lLengths[] = {kPiece - 1, kPiece, kPiece + 1, kPiece + 2, 2 * kPiece + 1, 2 * kPiece + 2,
                            2 * kPiece + 3, 100000};
    for (int lLength : lLengths) {
        SCOPED_TRACE(lLength);
        // A text value filling the whole line (line end included).
        {
            std::string lValue(static_cast<size_t>(lLength) - 6, 'x');
            for (size_t i = 0; i < lValue.size(); i += 7) lValue[i] = static_cast<char>('a' + i % 26);
            bool lOk = false;
            EXPECT_EQ("", DifferenceTokenizer("T=" + lValue + ";Z=1", ParseText("T: \"" + lValue + "\"\nZ: 1\n", &lOk)));
            EXPECT_TRUE(lOk);
        }
        // Runs of 9-digit numbers, shifted so that every position of a
        // number (and its comma) meets a piece's end once.
        for (int lShift = 0; lShift < 10; ++lShift) {
            std::string lLine = std::string(static_cast<size_t>(lShift), ' ') + "N: ";
            std::string lExpected = "N=";
            for (int i = 0; lLine.size() + 10 < static_cast<size_t>(lLength); ++i) {
                std::string lNumber = std::to_string(123456789 + i);
                if (i) lLine += ",", lExpected += "|";
                lLine += lNumber;
                lExpected += lNumber;
            }
            lLine.append(static_cast<size_t>(lLength) - 1 - lLine.size(), ' ');
            lLine += "\n";
            ASSERT_EQ(static_cast<size_t>(lLength), lLine.size());
            EXPECT_EQ("", DifferenceTokenizer(lExpected + ";Z=1", ParseText(lLine + "Z: 1\n"))) << "shift " << lShift;
        }
        // A quoted name running across the cut, its block opened at the
        // line's end: for the lengths around a piece the "{" is the last
        // byte of one piece or the first of the next.
        {
            std::string lName(static_cast<size_t>(lLength) - 6, 'n');
            bool lOk = false;
            std::string lText = "\"" + lName + "\": {\n    In: 1\n}\nZ: 2\n";
            EXPECT_EQ("", DifferenceTokenizer(lName + "={In=1};Z=2", ParseText(lText, &lOk)));
            EXPECT_TRUE(lOk);
        }
    }
}

TEST(KVynFieldListText, SetPositionToFirstBlock) {
    std::string lText = "; VYN 6.0.0 project file\n\nVYNHeaderExtension:  {\n    VYNVersion: 5800\n}\nMain: 1\n";
    {
        TextInput lInput(lText);
        KVynFieldList lList(&lInput.mFile, 0, false, false);
        int lPosition = 12;
        ASSERT_TRUE(lList.SetPositionToFirstBlock("VYNHeaderExtension", lPosition));
        EXPECT_EQ(12, lPosition);
        EXPECT_EQ(static_cast<int>(lText.find('{') + 1), lList.GetStart());
        ASSERT_TRUE(lList.Parse());
        EXPECT_EQ("VYNVersion=5800", Describe(lList));
    }
    for (char const* lOther : {"vynheaderextension", "Main"}) {
        TextInput lInput(lText);
        KVynFieldList lList(&lInput.mFile, 0, false, false);
        EXPECT_FALSE(lList.AsciiSetPositionToFirstBlock(lOther)) << lOther;
        EXPECT_EQ(0, lList.GetStart());
    }
    {
        TextInput lInput("VYNHeaderExtension: 1\nB: {\n}\n");
        KVynFieldList lList(&lInput.mFile, 0, false, false);
        EXPECT_FALSE(lList.AsciiSetPositionToFirstBlock("VYNHeaderExtension"));
    }
    // A raw 0x01 byte after the name is text, not a block.
    for (char const* lStray : {"VYNHeaderExtension: \x01\nMain: 1\n", "VYNHeaderExtension:\x01", "\x01"}) {
        TextInput lInput(lStray);
        KVynFieldList lList(&lInput.mFile, 0, false, false);
        EXPECT_FALSE(lList.AsciiSetPositionToFirstBlock("VYNHeaderExtension"));
        EXPECT_EQ(0, lList.GetStart());
    }
}

// Control bytes of the file are ordinary text: only a brace opens a block.
TEST(KVynFieldListText, StrayMarkerBytesAreText) {
    struct Case {
        char const* mText;
        char const* mFields;
    } const lCases[] = {
        {"A: x\x01y\n", "A=x\x01y"},
        {"A: \x01\nB: 2\n", "A=\x01;B=2"},
        {"\x01\x01: 1\n", "\x01\x01=1"},
        {"A: {\n\x01\n}\nB: \x01 {\n C: 3\n}\n", "A={=\x01};B=\x01{C=3}"},
    };
    for (Case const& lCase : lCases) {
        bool lOk = false;
        EXPECT_EQ(lCase.mFields, ParseText(lCase.mText, &lOk)) << lCase.mText;
        EXPECT_TRUE(lOk);
    }
}

// Braces that do not balance would make a list swallow the rest of the file:
// the parse fails.
TEST(KVynFieldListText, UnbalancedBracesAreCorrupted) {
    struct Case {
        char const* mText;
        bool mTopOk;
    } const lCases[] = {
        {"A: {\n  B: 1\n", false},            // nested block never closed
        {"A: {\n  B: {\n  }\nC: 1\n", false},  // inner closed, outer not
        {"A: \"{\"\nB: 1\n", true},            // quoted: balanced
    };
    for (Case const& lCase : lCases) {
        bool lOk = true;
        ParseText(lCase.mText, &lOk);
        EXPECT_EQ(lCase.mTopOk, lOk) << lCase.mText;
    }
    // A nested list whose closing brace never comes (its parent saw one).
    std::string lText = "A: {\n B: 1\n";
    TextInput lInput(lText);
    KVynFieldList lList(&lInput.mFile, 0, false, false);
    EXPECT_FALSE(lList.Parse());
    EXPECT_EQ(0, lList.GetFieldCount());
    KVynFieldList* lChild = lList.CreateChildFieldList(static_cast<int>(lText.find('{') + 1));
    EXPECT_FALSE(lChild->Parse());
    EXPECT_EQ(0, lChild->GetFieldCount());
}

// A parse of random text, entering every block: a failed parse leaves no
// field, every value and block lies inside the text, and reading one past
// the last value gives the empty value.
void CheckParse(KVynFieldList& pList, std::string const& pText, int pDepth) {
    if (!pList.Parse()) {
        EXPECT_EQ(0, pList.GetFieldCount());
        return;
    }
    if (pDepth > 20) return;
    for (int i = 0; i < pList.GetFieldCount(); ++i) {
        KVynField* lField = pList.GetField(i);
        pList.SetCurrentField(i);
        for (int j = 0; j < lField->GetInstanceCount(); ++j) {
            KVynFieldInstance* lInstance = lField->GetInstance(j);
            int lCount = lInstance->GetValueCount();
            size_t lTotal = 0;
            for (int v = 0; v < lCount; ++v) lTotal += strlen(lInstance->GetValueC(v, false));
            // Each line kept is preceded by one blank, which a quoted part
            // running across lines holds.
            EXPECT_LE(lTotal, pText.size() + static_cast<size_t>(std::count(pText.begin(), pText.end(), '\n')) + 1);
            EXPECT_STREQ("", lInstance->GetValueC(lCount, false));
            EXPECT_EQ(0, lInstance->GetValueCH(lCount, false));
            EXPECT_EQ(0, lInstance->GetValueI(lCount, false));
            EXPECT_EQ(0.0, lInstance->GetValueD(lCount, false));
            int lPosition = lInstance->GetExtensionPosition();
            if (lPosition != 0) {
                // Just after a '{' of the text.
                ASSERT_GT(lPosition, 0);
                ASSERT_LE(static_cast<size_t>(lPosition), pText.size());
                EXPECT_EQ('{', pText[static_cast<size_t>(lPosition) - 1]);
                lField->SetReadCurrent(j);
                CheckParse(*pList.CreateChildFieldList(lPosition), pText, pDepth + 1);
                pList.DeleteChildFieldList();
            }
        }
    }
}

TEST(KVynFieldListText, FuzzRandomText) {
    std::mt19937 lRandom(77u);
    char const lAlphabet[] = "ab :,\"{}\n;\t\r1.\x01";
    // Long rounds have few line ends, so their lines run across pieces.
    char const lLongAlphabet[] = "ab :,\"{}\t1.\x01";
    for (int lRound = 0; lRound < 3000; ++lRound) {
        bool lLong = lRound % 50 == 0;
        std::string lText(lLong ? 4000 + lRandom() % 9000 : lRandom() % 200, ' ');
        for (char& lChar : lText) {
            lChar = lLong ? lLongAlphabet[lRandom() % (sizeof(lLongAlphabet) - 1)]
                          : lAlphabet[lRandom() % (sizeof(lAlphabet) - 1)];
        }
        if (lLong) lText[lRandom() % lText.size()] = '\n';
        TextInput lInput(lText);
        KVynFieldList lList(&lInput.mFile, 0, false, false);
        CheckParse(lList, lText, 0);
    }
}

}  // namespace
