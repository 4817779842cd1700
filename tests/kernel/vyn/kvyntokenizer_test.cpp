#include "kernel/vyn/kvyntokenizer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "kernel/io/kchainedfile.h"
#include "kernel/vyn/kvynfieldlist.h"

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

TEST(KVynFieldListText, LongLinesComeInPieces) {
    std::string lLong = "L: ";
    for (int i = 0; i < 3000; ++i) lLong += std::to_string(i % 10) + ",";
    lLong += "7\nNext: 1\n";
    TextInput lInput(lLong);
    KVynFieldList lList(&lInput.mFile, 0, false, false);
    ASSERT_TRUE(lList.Parse());
    KVynField* lL = lList.FindField("L");
    ASSERT_NE(nullptr, lL);
    // Cut at 4095 characters, the pieces are read as lines of their own; no
    // value is lost.
    int lValues = 0;
    for (int j = 0; j < lL->GetInstanceCount(); ++j) lValues += lL->GetInstance(j)->GetValueCount();
    EXPECT_EQ(3001, lValues);
    EXPECT_EQ(1, lL->GetInstanceCount());
    EXPECT_GT(lLong.find('\n'), 4095u);
    EXPECT_NE(nullptr, lList.FindField("Next"));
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

TEST(KVynFieldListText, FuzzRandomText) {
    std::mt19937 lRandom(77u);
    char const lAlphabet[] = "ab :,\"{}\n;\t\r1.\x01";
    for (int lRound = 0; lRound < 3000; ++lRound) {
        std::string lText(lRandom() % 200, ' ');
        for (char& lChar : lText) lChar = lAlphabet[lRandom() % (sizeof(lAlphabet) - 1)];
        ParseText(lText);
    }
}

}  // namespace
