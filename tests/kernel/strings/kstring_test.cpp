/*
 * Checks a string class that keeps short texts inside the object and longer ones on the heap, and
 * that has an error state besides its text. A string in error reads as empty, so IsOK is what
 * tells the two apart; the state passes through appends, copies and most derived strings until a
 * valid assignment or Empty ends it. Many cases sit on edges: the storage threshold, positions at
 * or past the end, null arguments, embedded zero bytes, and sources that point into the string
 * being changed.
 */
#include "kernel/strings/kstring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Tells inline from heap storage by asking whether the text pointer falls within the object's own
// bytes.
bool IsInsideObject(KString const& pString) {
    char const* lBegin = reinterpret_cast<char const*>(&pString);
    char const* lText = pString.ToChars();
    return lText >= lBegin && lText < lBegin + sizeof(KString);
}

KString ErrorString() {
    // A null text is what puts a string into the error state; the cast selects the constructor
    // that takes characters.
    return KString(static_cast<char const*>(nullptr));
}

std::string Text(KString const& pString) {
    // Passing the length keeps embedded zero bytes, at which a comparison of C strings would stop.
    return std::string(pString.ToChars(), pString.GetLen());
}

TEST(KStringTest, DefaultAndNullConstruction) {
    KString lEmpty;
    EXPECT_TRUE(lEmpty.IsOK());
    EXPECT_TRUE(lEmpty.IsEmpty());
    EXPECT_EQ(0u, lEmpty.GetLen());
    EXPECT_STREQ("", lEmpty.ToChars());

    KString lError = ErrorString();
    EXPECT_FALSE(lError.IsOK());
    EXPECT_TRUE(lError.IsEmpty());
    EXPECT_EQ(0u, lError.GetLen());
    EXPECT_STREQ("", lError.ToChars());

    // A count does not help: a null source gives the error state here as well.
    EXPECT_FALSE(KString(nullptr, 3u).IsOK());
    EXPECT_TRUE(kStringEmpty.IsOK());
    EXPECT_STREQ("", kStringEmpty.ToChars());
}

TEST(KStringTest, InlineUpTo62BytesThenHeap) {
    KString l62(std::string(62, 'x').c_str());
    KString l63(std::string(63, 'y').c_str());
    EXPECT_TRUE(IsInsideObject(l62));
    EXPECT_FALSE(IsInsideObject(l63));
    EXPECT_EQ(63u, l63.GetLen());
    EXPECT_EQ(std::string(63, 'y'), Text(l63));

    // Copies are deep and keep their own place.
    KString lCopy(l63);
    // Different addresses show that the heap copy has its own buffer, so neither string can free
    // or change the other's.
    EXPECT_NE(l63.ToChars(), lCopy.ToChars());
    KString lInlineCopy(l62);
    EXPECT_TRUE(IsInsideObject(lInlineCopy));
    EXPECT_EQ(Text(l62), Text(lInlineCopy));
}

TEST(KStringTest, NumberAndCharConstruction) {
    EXPECT_STREQ("-42", KString(-42).ToChars());
    EXPECT_STREQ("1.500000", KString(1.5f).ToChars());
    EXPECT_STREQ("0.250000", KString(0.25).ToChars());
    EXPECT_STREQ("***", KString('*', 3u).ToChars());
    KString lNone('*', 0u);
    EXPECT_TRUE(lNone.IsOK());
    EXPECT_TRUE(lNone.IsEmpty());

    // Huge magnitudes print longer than 63 characters and must still be whole.
    char lExpected[400];
    snprintf(lExpected, sizeof lExpected, "%f", 1e300);
    KString lHuge(1e300);
    EXPECT_TRUE(lHuge.IsOK());
    EXPECT_STREQ(lExpected, lHuge.ToChars());
    KString lAssigned;
    lAssigned = -1e200;
    snprintf(lExpected, sizeof lExpected, "%f", -1e200);
    EXPECT_STREQ(lExpected, lAssigned.ToChars());
}

TEST(KStringTest, ExactBytesKeepZeros) {
    KString lBytes("a\0b", 3u);
    // The length comes from the given count; stopping at the zero byte would give 1.
    EXPECT_EQ(3u, lBytes.GetLen());
    EXPECT_EQ(std::string("a\0b", 3), Text(lBytes));
    KString lCopy = lBytes;
    EXPECT_EQ(std::string("a\0b", 3), Text(lCopy));
}

TEST(KStringTest, ErrorStatePropagates) {
    KString lAb("ab");
    EXPECT_FALSE((lAb + ErrorString()).IsOK());
    EXPECT_FALSE((ErrorString() + "ab").IsOK());
    EXPECT_FALSE((lAb + static_cast<char const*>(nullptr)).IsOK());

    KString lAppended("ab");
    lAppended += ErrorString();
    EXPECT_FALSE(lAppended.IsOK());

    KString lError = ErrorString();
    // Valid text added to a string in error does not repair it, whatever the type of the operand.
    lError += "ab";
    lError += 'c';
    lError += 5;
    EXPECT_FALSE(lError.IsOK());

    KString lCopy(lError);
    EXPECT_FALSE(lCopy.IsOK());
    KString lAssigned("x");
    lAssigned = lError;
    EXPECT_FALSE(lAssigned.IsOK());

    EXPECT_FALSE(lError.Upper().IsOK());
    EXPECT_FALSE(lError.Lower().IsOK());
    EXPECT_FALSE(lError.Reverse().IsOK());
    EXPECT_FALSE(lError.Pad(KString::ePadBoth, 5, '*').IsOK());
    EXPECT_FALSE(lError.UnPad(KString::ePadBoth).IsOK());
    EXPECT_FALSE(lError.Mid(0).IsOK());
    // On a valid string Left(0) is an empty string that is OK, so this shows that the state is
    // passed on even when no characters are asked for.
    EXPECT_FALSE(lError.Left(0).IsOK());
    EXPECT_EQ(0, lError.GetTokenCount(" "));
    // The line ending conversions are the exception: they return a valid string even from one in
    // error.
    EXPECT_TRUE(lError.ConvertToUnix().IsOK());
    EXPECT_TRUE(lError.ConvertToWindows().IsOK());

    lError = "ab";
    EXPECT_TRUE(lError.IsOK());
    EXPECT_STREQ("ab", lError.ToChars());

    KString lEmptied = ErrorString();
    lEmptied.Empty();
    EXPECT_TRUE(lEmptied.IsOK());

    KString lNullCopy("abc");
    // The count caps how much is copied. A null source or a negative count gives the error state,
    // 2 takes ab, and 10 stops at the end of abc. The valid calls also show that Copy clears an
    // earlier error.
    lNullCopy.Copy(2, nullptr);
    EXPECT_FALSE(lNullCopy.IsOK());
    lNullCopy.Copy(-1, "abc");
    EXPECT_FALSE(lNullCopy.IsOK());
    lNullCopy.Copy(2, "abc");
    EXPECT_STREQ("ab", lNullCopy.ToChars());
    lNullCopy.Copy(10, "abc");
    EXPECT_STREQ("abc", lNullCopy.ToChars());
}

TEST(KStringTest, AppendN) {
    KString lZero("x");
    // A count of zero is treated as an error, not as an append of nothing.
    lZero.AppendN("abc", 0);
    EXPECT_FALSE(lZero.IsOK());

    KString lShort("x");
    // The count is an upper limit: the source ends after two characters, so just those are added.
    lShort.AppendN("ab", 5);
    EXPECT_STREQ("xab", lShort.ToChars());
    lShort.AppendN("cdef", 2);
    EXPECT_STREQ("xabcd", lShort.ToChars());

    KString lNull("x");
    lNull.AppendN(nullptr, 2);
    EXPECT_FALSE(lNull.IsOK());
}

TEST(KStringTest, AppendZeroCharAndSelf) {
    KString lText("ab");
    // The zero byte counts as a character, so the length grows to 3 although a C string reader
    // still sees ab.
    lText += '\0';
    EXPECT_EQ(3u, lText.GetLen());
    EXPECT_STREQ("ab", lText.ToChars());

    // Appending a string to itself, inline and across the heap threshold.
    KString lSelf("abc");
    lSelf += lSelf;
    EXPECT_STREQ("abcabc", lSelf.ToChars());
    KString lBig(std::string(40, 'q').c_str());
    // Going from 40 to 80 characters passes the 62 byte inline limit, so the text moves while it
    // is also the source. The bytes must be read before the old place is given up.
    lBig += lBig;
    EXPECT_EQ(std::string(80, 'q'), Text(lBig));
    lBig += lBig.ToChars();
    EXPECT_EQ(std::string(160, 'q'), Text(lBig));
    // The source is the last 10 of 160 heap characters, and the result is short enough to be kept
    // inline.
    lBig = lBig.ToChars() + 150;
    EXPECT_EQ(std::string(10, 'q'), Text(lBig));
}

TEST(KStringTest, ManySmallAppendsBuildTheWholeText) {
    KString lText;
    std::string lExpected;
    // The numbers take 18890 digits and the commas 5000 more, 23890 characters in all, so the text
    // has to grow many times without losing any.
    for (int i = 0; i < 5000; ++i) {
        lText += i;
        lText += ',';
        lExpected += std::to_string(i) + ",";
    }
    EXPECT_EQ(lExpected, Text(lText));
    EXPECT_EQ(lExpected.size(), lText.GetLen());
}

TEST(KStringTest, IndexOperators) {
    KString lText("abc");
    EXPECT_EQ('b', lText[1]);
    lText[1] = 'X';
    EXPECT_STREQ("aXc", lText.ToChars());
    // The index equal to the length is already out of range. It yields a reference to a zero
    // character that lies outside the text, so writing through it cannot damage the terminator.
    char& lPast = lText[3u];
    EXPECT_EQ(0, lPast);
    EXPECT_NE(lText.ToChars() + 3, &lPast);
    lPast = 'Z';
    EXPECT_STREQ("aXc", lText.ToChars());
    // Reads 0 again even though Z was just stored through the earlier out of range reference.
    EXPECT_EQ(0, lText[-1]);
    KString const& lConst = lText;
    EXPECT_EQ(0, lConst[99u]);
    EXPECT_EQ('a', lConst[0]);
}

TEST(KStringTest, SubStringBounds) {
    KString lAbc("abc");
    struct Case {
        unsigned int mStart;
        unsigned int mCount;
        bool mOk;
        char const* mText;
    };
    // A start equal to the length gives a valid empty string, one past it an error. Counts that
    // reach too far are cut to the end, but 0x80000000 and 0xFFFFFFFF are refused; in 32 bits, 2 +
    // 0xFFFFFFFF would wrap round to 1 and seem to be in range.
    Case const lCases[] = {
        {3, 10, true, ""},   {4, 1, false, ""},        {1, 10, true, "bc"},
        {0, 3, true, "abc"}, {1, 1, true, "b"},        {0, 0x80000000u, false, ""},
        {2, 0xFFFFFFFFu, false, ""}, {3, 0, true, ""},
    };
    for (Case const& lCase : lCases) {
        KString lMid = lAbc.Mid(lCase.mStart, lCase.mCount);
        EXPECT_EQ(lCase.mOk, lMid.IsOK()) << lCase.mStart << "," << lCase.mCount;
        EXPECT_STREQ(lCase.mText, lMid.ToChars()) << lCase.mStart << "," << lCase.mCount;
    }
    EXPECT_STREQ("bc", lAbc.Mid(1).ToChars());
    EXPECT_STREQ("abc", lAbc.Right(5).ToChars());
    EXPECT_STREQ("bc", lAbc.Right(2).ToChars());
    EXPECT_STREQ("ab", lAbc.Left(2).ToChars());
    KString lLeft0 = lAbc.Left(0);
    EXPECT_TRUE(lLeft0.IsOK());
    EXPECT_STREQ("", lLeft0.ToChars());
    EXPECT_STREQ("abc", lAbc.ToChars());
}

TEST(KStringTest, Searches) {
    KString lAbc("abc");
    EXPECT_EQ(-1, lAbc.Find('c', 99));
    // The terminator can be found too, at the index equal to the length.
    EXPECT_EQ(3, lAbc.Find('\0', 0));
    EXPECT_EQ(2, lAbc.Find('c'));
    EXPECT_EQ(-1, lAbc.Find('a', 1));
    // An empty pattern matches at the start position itself, while a null one returns 0 whatever
    // the start.
    EXPECT_EQ(1, lAbc.Find("", 1));
    EXPECT_EQ(0, lAbc.Find(static_cast<char const*>(nullptr), 2));
    EXPECT_EQ(1, lAbc.Find("bc"));
    EXPECT_EQ(-1, lAbc.Find("bc", 2));
    EXPECT_EQ(-1, lAbc.FindOneOf(nullptr));
    EXPECT_EQ(-1, lAbc.FindOneOf(""));
    // The earliest position in the text wins, not the first character of the set: b at 1 comes
    // before c at 2.
    EXPECT_EQ(1, lAbc.FindOneOf("cb"));
    EXPECT_EQ(2, lAbc.FindOneOf("cb", 2));
    EXPECT_EQ(-1, lAbc.FindOneOf("a", 10));
    KString lAbca("abca");
    EXPECT_EQ(3, lAbca.ReverseFind('a'));
    EXPECT_EQ(-1, lAbca.ReverseFind('z'));
    EXPECT_EQ(-1, ErrorString().Find('a'));
}

TEST(KStringTest, FindAndReplace) {
    KString lText("abcb");
    // One call replaces one occurrence, the first at or after the start index. The second b stays
    // and has moved to index 5, where the next call, starting at 4, finds it.
    EXPECT_TRUE(lText.FindAndReplace("b", "XYZ", 0));
    EXPECT_STREQ("aXYZcb", lText.ToChars());
    EXPECT_TRUE(lText.FindAndReplace("b", "XYZ", 4));
    EXPECT_STREQ("aXYZcXYZ", lText.ToChars());
    EXPECT_FALSE(lText.FindAndReplace("q", "-", 0));
    EXPECT_STREQ("aXYZcXYZ", lText.ToChars());
    EXPECT_FALSE(lText.FindAndReplace(nullptr, "-", 0));
    // An empty replacement deletes the match, again just the first of the two.
    EXPECT_TRUE(lText.FindAndReplace("XYZ", "", 0));
    EXPECT_STREQ("acXYZ", lText.ToChars());
}

TEST(KStringTest, FindAndReplaceLongTexts) {
    // An occurrence from byte 4096 on is refused and changes nothing.
    std::string lLong(5000, 'a');
    lLong[4096] = 'b';
    KString lRefused(lLong.c_str());
    EXPECT_FALSE(lRefused.FindAndReplace("b", "c", 0));
    EXPECT_EQ(lLong, Text(lRefused));

    // An occurrence before 4096 in a longer text keeps all of the rest.
    std::string lText(10000, 'a');
    lText[10] = 'b';
    KString lKept(lText.c_str());
    std::string lReplacement(5000, 'R');
    EXPECT_TRUE(lKept.FindAndReplace("b", lReplacement.c_str(), 0));
    // The result is 10 + 5000 + 9989 = 14999 characters, so neither the replacement nor the tail
    // may be cut at 4096.
    std::string lExpected = lText.substr(0, 10) + lReplacement + lText.substr(11);
    EXPECT_EQ(lExpected, Text(lKept));
}

TEST(KStringTest, Tokens) {
    KString lText(" a,,b  c ");
    // Neighbouring delimiters count as one gap, and those at the ends add nothing, so no empty
    // tokens appear.
    EXPECT_EQ(3, lText.GetTokenCount(const_cast<char*>(" ,")));
    struct Case {
        int mIndex;
        char const* mToken;
    };
    // An index outside the tokens gives an empty string that is still OK, not the error state.
    Case const lCases[] = {{0, "a"}, {1, "b"}, {2, "c"}, {3, ""}, {-1, ""}};
    for (Case const& lCase : lCases) {
        KString lToken = lText.GetToken(lCase.mIndex, " ,");
        EXPECT_TRUE(lToken.IsOK());
        EXPECT_STREQ(lCase.mToken, lToken.ToChars()) << lCase.mIndex;
    }
    EXPECT_EQ(0, KString("  ").GetTokenCount(" "));
    // Without delimiters the whole text is a single token.
    EXPECT_EQ(1, KString("abc").GetTokenCount(""));
    EXPECT_STREQ("abc", KString("abc").GetToken(0, nullptr).ToChars());
}

TEST(KStringTest, Comparisons) {
    EXPECT_EQ(0, KString("abc").CompareNoCase("ABC"));
    EXPECT_GT(KString("abd").CompareNoCase("ABC"), 0);
    // A null argument compares like an empty text.
    EXPECT_EQ(0, KString().Compare(nullptr));
    EXPECT_EQ(0, KString().CompareNoCase(nullptr));
    EXPECT_LT(KString("a").Compare("b"), 0);
    KString lA("a");
    KString lB("b");
    EXPECT_TRUE(lA == "a");
    EXPECT_TRUE(lA != lB);
    EXPECT_TRUE(lA < lB);
    EXPECT_TRUE(lA <= "a");
    EXPECT_TRUE(lB >= lA);
    EXPECT_TRUE(lB > "a");
    EXPECT_FALSE(lA > lB);
    // Bytes compare unsigned, as the C library does.
    EXPECT_GT(KString("\xE9").Compare("a"), 0);
}

TEST(KStringTest, CaseAndReverse) {
    EXPECT_STREQ("ABC1", KString("aBc1").Upper().ToChars());
    EXPECT_STREQ("abc1", KString("aBc1").Lower().ToChars());
    EXPECT_STREQ("cba", KString("abc").Reverse().ToChars());
    EXPECT_STREQ("", KString("").Reverse().ToChars());
}

TEST(KStringTest, Pad) {
    struct Case {
        char const* mText;
        KString::PaddingType mType;
        unsigned int mWidth;
        char mFill;
        char const* mResult;
    };
    // For both sides the odd character goes to the right: width 6 leaves 3 to fill, 1 before and 2
    // after. A width below the length cuts the text, so abc at 2 becomes ab, and a type outside
    // the known ones changes nothing.
    Case const lCases[] = {
        {"abc", KString::ePadBoth, 7, '*', "**abc**"},
        {"abc", KString::ePadBoth, 6, '*', "*abc**"},
        {"abc", KString::ePadRight, 2, '*', "ab"},
        {"7", KString::ePadLeft, 5, '0', "00007"},
        {"ab", KString::ePadRight, 4, '.', "ab.."},
        {"ab", static_cast<KString::PaddingType>(3), 4, '.', "ab"},
    };
    for (Case const& lCase : lCases) {
        EXPECT_STREQ(lCase.mResult, KString(lCase.mText).Pad(lCase.mType, lCase.mWidth, lCase.mFill).ToChars())
            << lCase.mText << " " << lCase.mWidth;
    }
}

TEST(KStringTest, UnPad) {
    // Tabs are stripped like spaces, while the blank between a and b stays because only the ends
    // are touched.
    KString lText("  a b \t");
    EXPECT_STREQ("a b", lText.UnPad(KString::ePadBoth).ToChars());
    EXPECT_STREQ("  a b", lText.UnPad(KString::ePadRight).ToChars());
    EXPECT_STREQ("a b \t", lText.UnPad(KString::ePadLeft).ToChars());
    KString lBlanks = KString("   ").UnPad(KString::ePadBoth);
    EXPECT_TRUE(lBlanks.IsOK());
    EXPECT_STREQ("", lBlanks.ToChars());
}

TEST(KStringTest, LineEndings) {
    struct Case {
        char const* mText;
        char const* mUnix;
        char const* mWindows;
    };
    // Only a carriage return followed by a line feed counts as a line ending, so a lone one is
    // kept. An existing pair must not gain a second carriage return in the Windows form.
    Case const lCases[] = {
        {"a\r\nb", "a\nb", "a\r\nb"},
        {"a\nb", "a\nb", "a\r\nb"},
        {"a\r\n", "a\n", "a\r\n"},
        {"a\rb", "a\rb", "a\rb"},
        {"\n\n", "\n\n", "\r\n\r\n"},
        {"", "", ""},
    };
    for (Case const& lCase : lCases) {
        KString lText(lCase.mText);
        EXPECT_STREQ(lCase.mUnix, lText.ConvertToUnix().ToChars()) << lCase.mText;
        EXPECT_STREQ(lCase.mWindows, lText.ConvertToWindows().ToChars()) << lCase.mText;
    }
}

TEST(KStringTest, Utf8ToAnsi) {
    // The two bytes C3 A9 encode one character, so they yield one replacement character and not
    // two.
    char const* lSource = "\xC3\xA9!";
    struct Case {
        int mSize;
        char const* mResult;
    };
    // The size includes the terminator: 2 leaves room for one character and 1 for none.
    Case const lCases[] = {{8, "?!"}, {2, "?"}, {1, ""}};
    for (Case const& lCase : lCases) {
        char lBuffer[8];
        memset(lBuffer, 'Z', sizeof lBuffer);
        UTF8_to_ANSI(lSource, lBuffer, lCase.mSize, '?');
        EXPECT_STREQ(lCase.mResult, lBuffer) << lCase.mSize;
    }
    char lUntouched[4] = {'Z', 'Z', 'Z', 0};
    // With a size of 0 not even a terminator may be written.
    UTF8_to_ANSI(lSource, lUntouched, 0, '?');
    EXPECT_STREQ("ZZZ", lUntouched);

    char lBuffer[16];
    // The literal is split because b and c are hex digits and would be read as part of the escape
    // before them. The three byte sequence becomes one #, while the stray continuation byte 80 is
    // copied as it is.
    UTF8_to_ANSI("a\xE2\x82\xAC" "b\x80" "c", lBuffer, sizeof lBuffer, '#');
    EXPECT_STREQ("a#b\x80" "c", lBuffer);
    // A lead byte at the very end must not run past the terminator.
    UTF8_to_ANSI("x\xF0", lBuffer, sizeof lBuffer, '#');
    EXPECT_STREQ("x#", lBuffer);
}

TEST(KStringTest, AssignmentForms) {
    KString lText;
    lText = 'q';
    EXPECT_STREQ("q", lText.ToChars());
    // A zero character makes a string of length 1, not an empty one.
    lText = '\0';
    EXPECT_EQ(1u, lText.GetLen());
    lText = 12;
    EXPECT_STREQ("12", lText.ToChars());
    lText = 2.5f;
    EXPECT_STREQ("2.500000", lText.ToChars());
    lText = static_cast<char const*>(nullptr);
    EXPECT_FALSE(lText.IsOK());
    lText = KString("back");
    EXPECT_STREQ("back", lText.ToChars());
    KString& lSame = lText;
    lText = lSame;  // assignment to itself
    EXPECT_STREQ("back", lText.ToChars());
    // Adding a number appends its decimal text.
    EXPECT_STREQ("back1", (lText + 1).ToChars());
    EXPECT_STREQ("back!", (lText + '!').ToChars());
    EXPECT_STREQ("back0.500000", (lText + 0.5f).ToChars());
}

// Assigning a piece of the string's own text, inline or on the heap.
TEST(KStringTest, AssignFromOwnText) {
    // 102 characters, so it starts on the heap. The pieces taken from it are 12 and 4 long and
    // would fit inline, so the old buffer may be released during the assignment.
    std::string const kLong = std::string(100, 'x') + "yz";
    struct Case {
        char const* mWhat;
        std::string mStart;
        int mOffset;
        int mCount;  // -1: assign the C text, else Copy that many
        std::string mExpected;
    };
    const Case kCases[] = {
        {"inline tail", "abc", 1, -1, "bc"},
        {"inline whole", "abc", 0, -1, "abc"},
        {"inline counted", "abcdef", 2, 3, "cde"},
        {"heap tail", kLong, 90, -1, kLong.substr(90)},
        {"heap to inline", kLong, 95, 4, kLong.substr(95, 4)},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mWhat);
        KString lAssigned(lCase.mStart.c_str());
        // Points into the string's own text, so it is valid only until the assignment below and is
        // not used afterwards.
        char const* lFrom = lAssigned.ToChars() + lCase.mOffset;
        if (lCase.mCount < 0) {
            lAssigned = lFrom;
        } else {
            lAssigned.Copy(lCase.mCount, lFrom);
        }
        EXPECT_EQ(lCase.mExpected, Text(lAssigned));
        EXPECT_TRUE(lAssigned.IsOK());
    }
}

}  // namespace
