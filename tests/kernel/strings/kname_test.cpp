/*
 * Checks a name record that holds an initial and a current text, and the helpers that trim a name,
 * find its trailing number and write a number into a text. Setting the initial name also resets
 * the current one, while setting the current name leaves the initial one as it was. A name counts
 * as renamed just while the two texts differ. The record tests concentrate on storage: copies must
 * be independent, and a setter may be handed a pointer into the record it is changing.
 */
#include "kernel/strings/kname.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(KName, InitialAndCurrentNames) {
    KName lName("Head");
    EXPECT_FALSE(lName.IsRenamed());
    lName.SetCurrentName("Head1");
    EXPECT_STREQ("Head", lName.GetInitialName());
    EXPECT_STREQ("Head1", lName.GetCurrentName());
    EXPECT_TRUE(lName.IsRenamed());

    KName lCopy(lName);
    EXPECT_STREQ("Head", lCopy.GetInitialName());
    EXPECT_STREQ("Head1", lCopy.GetCurrentName());

    // Setting the initial name on a renamed record discards Head1 as well, so both getters return
    // Neck.
    lName.SetInitialName("Neck");
    EXPECT_STREQ("Neck", lName.GetInitialName());
    EXPECT_STREQ("Neck", lName.GetCurrentName());
    // The copy still carries Head1 from before, which the assignment has to remove.
    lCopy = lName;
    EXPECT_STREQ("Neck", lCopy.GetCurrentName());
    EXPECT_FALSE(lCopy.IsRenamed());
}

// The current name is held apart only once it differs: the edges of that.
TEST(KName, RenamedAndBack) {
    KName lName("Arm");
    lName.SetCurrentName("Arm");
    EXPECT_FALSE(lName.IsRenamed());
    // A null current name reads back as an empty text, which differs from Arm and so counts as a
    // rename.
    lName.SetCurrentName(nullptr);
    EXPECT_STREQ("", lName.GetCurrentName());
    EXPECT_STREQ("Arm", lName.GetInitialName());
    EXPECT_TRUE(lName.IsRenamed());
    lName.SetCurrentName("Arm");
    EXPECT_FALSE(lName.IsRenamed());

    // Its own texts given back to it.
    lName.SetCurrentName("Leg");
    // The argument points into the record's own storage, so the setter must not release or
    // overwrite that text before it has read it.
    lName.SetCurrentName(lName.GetCurrentName());
    EXPECT_STREQ("Leg", lName.GetCurrentName());
    // Here the source is the current text, which this same call resets.
    lName.SetInitialName(lName.GetCurrentName());
    EXPECT_STREQ("Leg", lName.GetInitialName());
    EXPECT_FALSE(lName.IsRenamed());

    // A renamed name assigned over a renamed one, and a plain one over it.
    KName lOther("Hip");
    lOther.SetCurrentName("Hip2");
    KName lTarget("Foot");
    lTarget.SetCurrentName("Foot1");
    lTarget = lOther;
    EXPECT_STREQ("Hip", lTarget.GetInitialName());
    EXPECT_STREQ("Hip2", lTarget.GetCurrentName());
    // The separate current text Hip2 must go, or the target would still look renamed.
    lTarget = KName("Toe");
    EXPECT_STREQ("Toe", lTarget.GetCurrentName());
    EXPECT_FALSE(lTarget.IsRenamed());
}

// Short names are kept inside the record and long ones apart: every length
// around that edge reads back whole through making, copying, assigning
// across the edge and being given its own text.
TEST(KName, EveryLengthReadsBackWhole) {
    // The lengths crowd around 23 because that is where storage changes; 64 and 300 lie well
    // beyond it.
    size_t const kLengths[] = {0, 1, 7, 8, 22, 23, 24, 25, 64, 300};
    for (size_t lLength : kLengths) {
        SCOPED_TRACE(lLength);
        std::string lText;
        // The letters run through the alphabet, so a shifted or cut text would not compare equal.
        for (size_t i = 0; i < lLength; ++i) lText += static_cast<char>('a' + i % 26);
        KName lName(lText.c_str());
        EXPECT_EQ(lText, lName.GetInitialName());
        EXPECT_EQ(lText, lName.GetCurrentName());
        EXPECT_FALSE(lName.IsRenamed());

        lName.SetInitialName(lName.GetInitialName());
        EXPECT_EQ(lText, lName.GetInitialName());
        lName.SetCurrentName(lName.GetInitialName());
        EXPECT_FALSE(lName.IsRenamed());

        KName lCopy(lName);
        EXPECT_EQ(lText, lCopy.GetInitialName());
        // Each pair of lengths is assigned in both directions, so the target passes from short to
        // long storage and back. The Z filling makes leftovers of the old text visible.
        for (size_t lOtherLength : kLengths) {
            std::string const lOther(lOtherLength, 'Z');
            KName lTarget(lOther.c_str());
            lTarget = lName;
            EXPECT_EQ(lText, lTarget.GetInitialName());
            lTarget.SetInitialName(lOther.c_str());
            EXPECT_EQ(lOther, lTarget.GetInitialName());
            // Changing the target must not reach the source, which would happen if the two shared
            // their storage.
            EXPECT_EQ(lText, lName.GetInitialName());
            lCopy = lTarget;
            EXPECT_EQ(lOther, lCopy.GetCurrentName());
            lCopy = lName;
            EXPECT_EQ(lText, lCopy.GetCurrentName());
        }
        lCopy = lCopy;
        EXPECT_EQ(lText, lCopy.GetInitialName());
        // Renamed to a text of another length and back.
        std::string const lLonger = lText + std::string(30, 'x');
        lName.SetCurrentName(lLonger.c_str());
        EXPECT_TRUE(lName.IsRenamed());
        EXPECT_EQ(lText, lName.GetInitialName());
        lName.SetCurrentName(lText.c_str());
        EXPECT_FALSE(lName.IsRenamed());
    }
}

TEST(KNameDigits, TrimAndFindNumberStart) {
    struct Case {
        char const* name;
        char const* result;
        // Index of the first digit of the trailing number, or the text's length if there is none.
        // In song.mp3 the 3 belongs to the extension, giving 8. In clip.mpg45 the 4 does too, so
        // the number starts at index 9 with the 5.
        unsigned int numberStart;
    };
    const Case lCases[] = {
        {"  Arm12 ", "Arm12", 3},
        {"ab1", "ab1", 2},
        {"song.mp3", "song.mp3", 8},
        {"clip.mpg45", "clip.mpg45", 9},
        {"take.sd7", "take.sd7", 8},
        {"Cube", "Cube", 4},
        {"Part007", "Part007", 4},
        {"   ", "Default", 7},
        {"", "Default", 7},
        {"42", "42", 0},
        {"\tTab ", "\tTab", 4},  // only the space character is trimmed
    };
    for (Case const& lCase : lCases) {
        KString lResult;
        // 99 matches no expected index, so a call that leaves the value unset is noticed.
        unsigned int lStart = 99;
        unsigned int lLength = UnSpaceBeginEndStringAndFindDigit(lCase.name, lResult, lStart);
        EXPECT_STREQ(lCase.result, lResult) << lCase.name;
        EXPECT_EQ(std::string(lCase.result).size(), lLength) << lCase.name;
        EXPECT_EQ(lCase.numberStart, lStart) << lCase.name;

        // The longest result, clip.mpg45, takes 11 bytes with its terminator, so each row fits
        // this buffer.
        char lBuffer[16];
        lStart = 99;
        EXPECT_EQ(lLength, UnSpaceBeginEndStringAndFindDigit(lCase.name, lBuffer, sizeof(lBuffer), lStart));
        EXPECT_STREQ(lCase.result, lBuffer);
        EXPECT_EQ(lCase.numberStart, lStart);
    }
}

TEST(KNameDigits, SmallBufferIsNeverOverrun) {
    char lBuffer[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    unsigned int lStart = 99;
    // Arm123 needs 7 bytes with its terminator and the buffer has 6. The call returns 7, stores an
    // empty string and sets the start to 0, while the x at index 1 stays.
    EXPECT_EQ(7u, UnSpaceBeginEndStringAndFindDigit(" Arm123 ", lBuffer, 6, lStart));
    EXPECT_STREQ("", lBuffer);
    EXPECT_EQ('x', lBuffer[1]);
    EXPECT_EQ(0u, lStart);
    // Arm12 with its terminator fills the 6 bytes exactly, and the return value is the text's
    // length.
    EXPECT_EQ(5u, UnSpaceBeginEndStringAndFindDigit("Arm12", lBuffer, 6, lStart));
    EXPECT_STREQ("Arm12", lBuffer);
}

TEST(KNameDigits, PutEndDigitString) {
    char lText[32] = "Cube ";
    // The 5 is the index to write at, here the end of the text, and the result is the count of
    // characters written.
    EXPECT_EQ(2u, PutEndDigitString(lText, 5, 12));
    EXPECT_STREQ("Cube 12", lText);
    EXPECT_EQ(2u, PutEndDigitString(lText, 0, 0xFFFFFFFFu));  // printed as a signed int
    EXPECT_STREQ("-1", lText);
}

}  // namespace
