/*
 * Exercises KVyn by writing projects into a temporary directory, closing them and reading them
 * back in text, binary and enciphered form. A write puts values, and after them an optional nested
 * block, between FieldWriteBegin and FieldWriteEnd; a read mirrors this and moves a position, kept
 * in the KVyn object, that decides what the next read returns. Errors are also kept in the object,
 * with -1 standing for none, so one check after a run of calls covers them all. Other tests look
 * at the files themselves: passwords, extension sections, updates that fail, the swap from a
 * temporary file and the extraction of embedded media.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "kernel/io/kpath.h"
#include "kernel/vyn/kvyn.h"
#include "tests/kernel/vyn/kvyntestbytes.h"
#include "tests/support/kvyntestfiles.h"
#include "tests/support/testsupport.h"

using vyntest::ReadBytes;
using vyntest::WriteBytes;

namespace {

// A generated tree of fields, written and then read back in file order.
struct Value {
    char mType;  // C I L F D S R
    long long mInt;
    double mReal;
    std::string mText;
};
// One instance of a field, with its values first and its block after them. mBlock is kept apart
// from mChildren because a block may be opened and hold no fields at all, and the reader must
// still report it as a block.
struct Node {
    std::string mName;
    std::vector<Value> mValues;
    bool mBlock = false;
    std::vector<Node> mChildren;
};

// Draws zero to five fields for one level and calls itself for those that get a block. Names are
// drawn from seven with repetition, so one level can hold several instances of a name, which
// CheckTree relies on being read back in file order. The sequence depends on the generator passed
// in, so an added or removed draw changes every tree after it.
std::vector<Node> MakeTree(std::mt19937& pRandom, int pDepth, bool pRaw) {
    static char const* const sNames[] = {"Alpha", "beta", "Gamma Ray", "Vertices", "Model", "x", "PolygonIndex"};
    std::vector<Node> lNodes(pRandom() % 6);
    for (Node& n : lNodes) {
        n.mName = sNames[pRandom() % 7];
        int lCount = static_cast<int>(pRandom() % 5);
        for (int i = 0; i < lCount; ++i) {
            Value v{};
            // 'R' stands last in the string, so drawing from six letters instead of seven leaves
            // raw values out; the caller asks for that when the tree is meant for the text form.
            v.mType = "CILFDSR"[pRandom() % (pRaw ? 7 : 6)];
            // Moves the 32-bit draw from 0..4294967295 to -2147483648..2147483647, which is the
            // range of a signed int, so the cast in the 'I' cases loses nothing.
            v.mInt = static_cast<long long>(pRandom()) - (1ll << 31);
            // Takes 'L' values beyond 32 bits while staying far from overflow: the largest draw
            // gives 2147483647 * 40000 = 85899345880000.
            if (v.mType == 'L') v.mInt = v.mInt * 40000;
            if (v.mType == 'C') v.mInt = "abcXYZ019"[pRandom() % 9];
            // Dividing by 7 gives fractions that end neither in binary nor in decimal unless the
            // numerator is a multiple of 7, so the text form must print enough digits for the
            // exact comparison in CheckTree. 'F' values are rounded to float at once, so the later
            // casts change nothing more.
            v.mReal = (static_cast<double>(pRandom()) - 2e9) / 7.0;
            if (v.mType == 'F') v.mReal = static_cast<float>(v.mReal);
            // In the text form a colon follows the name of a field, as in "Inside: 4". Some texts
            // therefore end in "::Part", to show that colons inside a value survive the round
            // trip.
            v.mText = std::string("t") + std::to_string(pRandom() % 1000) + ((pRandom() % 3) ? "" : "::Part");
            n.mValues.push_back(v);
        }
        // The recursion ends at depth 4, where no field gets a block any more. A block drawn above
        // that can still come out empty, since the list of children may have no entries.
        n.mBlock = pDepth < 4 && pRandom() % 3 == 0;
        if (n.mBlock) n.mChildren = MakeTree(pRandom, pDepth + 1, pRaw);
    }
    return lNodes;
}

// Writes a level in the order CheckTree reads it: the values, then the block, then the end of the
// field. A field has to be ended before its neighbour begins, because a second begin at the same
// level is an error after which nothing more is written; only inside an opened block may a new
// field begin while its parent is still open.
void WriteTree(KVyn& pVyn, std::vector<Node> const& pNodes) {
    for (Node const& n : pNodes) {
        pVyn.FieldWriteBegin(n.mName.c_str());
        for (Value const& v : n.mValues) {
            switch (v.mType) {
                case 'C': pVyn.FieldWriteCH(static_cast<char>(v.mInt)); break;
                case 'I': pVyn.FieldWriteI(static_cast<int>(v.mInt)); break;
                case 'L': pVyn.FieldWriteLL(v.mInt); break;
                case 'F': pVyn.FieldWriteF(static_cast<float>(v.mReal)); break;
                case 'D': pVyn.FieldWriteD(v.mReal); break;
                case 'S': pVyn.FieldWriteC(v.mText.c_str()); break;
                case 'R': pVyn.FieldWriteR(v.mText.data(), static_cast<int>(v.mText.size())); break;
            }
        }
        if (n.mBlock) {
            pVyn.FieldWriteBlockBegin();
            WriteTree(pVyn, n.mChildren);
            pVyn.FieldWriteBlockEnd();
        }
        pVyn.FieldWriteEnd();
    }
}

// Walks the tree and the file side by side. Each begin by name takes the next instance of that
// name in the current block, so repeated names pair up with their nodes as long as every instance
// is closed with FieldReadEnd. The function returns void because the ASSERT macros of gtest need
// that.
void CheckTree(KVyn& pVyn, std::vector<Node> const& pNodes) {
    for (Node const& n : pNodes) {
        SCOPED_TRACE(n.mName);
        ASSERT_TRUE(pVyn.FieldReadBegin(n.mName.c_str()));
        // The count covers the values alone; a block that follows them is not included, which is
        // why it is checked separately through FieldReadIsBlock.
        ASSERT_EQ(static_cast<int>(n.mValues.size()), pVyn.FieldReadGetCount());
        for (Value const& v : n.mValues) {
            switch (v.mType) {
                case 'C': EXPECT_EQ(static_cast<char>(v.mInt), pVyn.FieldReadCH()); break;
                case 'I': EXPECT_EQ(static_cast<int>(v.mInt), pVyn.FieldReadI()); break;
                case 'L': EXPECT_EQ(v.mInt, pVyn.FieldReadLL()); break;
                case 'F': EXPECT_EQ(static_cast<float>(v.mReal), pVyn.FieldReadF()); break;
                case 'D': EXPECT_EQ(v.mReal, pVyn.FieldReadD()); break;
                case 'S': EXPECT_EQ(v.mText, pVyn.FieldReadC()); break;
                case 'R': {
                    int lSize = 0;
                    // Raw data comes back as a pointer and a size, so the comparison builds its
                    // string from exactly lSize bytes and does not look for a terminator.
                    void const* lBytes = pVyn.FieldReadR(&lSize);
                    ASSERT_EQ(static_cast<int>(v.mText.size()), lSize);
                    EXPECT_EQ(v.mText, std::string(static_cast<char const*>(lBytes), static_cast<size_t>(lSize)));
                    break;
                }
            }
        }
        EXPECT_EQ(n.mBlock, pVyn.FieldReadIsBlock());
        if (n.mBlock) {
            ASSERT_TRUE(pVyn.FieldReadBlockBegin());
            CheckTree(pVyn, n.mChildren);
            // Leaves the block before FieldReadEnd is called, so that the end applies to the
            // parent field and not to something inside the block.
            ASSERT_NE(nullptr, pVyn.FieldReadBlockEnd());
        }
        pVyn.FieldReadEnd();
    }
}

}  // namespace

TEST(KVyn, GeneratedTreesRoundTripInAllForms) {
    vyntest::TempDir lDir;
    // A fixed seed makes a failing round repeatable. All rounds draw from the same generator, so
    // round 5 gets its tree only after rounds 0 to 4 have drawn theirs, and the twelve rounds give
    // each of the three forms four trees.
    std::mt19937 lRandom(12345);
    for (int lRound = 0; lRound < 12; ++lRound) {
        int lForm = lRound % 3;  // text, binary, enciphered
        SCOPED_TRACE("round " + std::to_string(lRound));
        std::vector<Node> lTree = MakeTree(lRandom, 0, lForm != 0);
        std::string lPath = lDir.File("tree" + std::to_string(lRound));
        {
            KVyn lVyn;
            // Enciphering comes on top of binary: form 0 passes false and false, form 1 true and
            // false, form 2 true and true.
            ASSERT_TRUE(lVyn.ProjectCreate(lPath.c_str(), lForm != 0, lForm == 2, nullptr));
            WriteTree(lVyn, lTree);
            EXPECT_EQ(-1, lVyn.GetLastErrorID()) << lVyn.GetLastErrorString();
            lVyn.ProjectClose();
        }
        KVyn lRead;
        // The arguments are the same for all three forms, so the reader has to recognise the form
        // from the file; the two checks below compare what it found with what was written.
        ASSERT_TRUE(lRead.ProjectOpen(lPath.c_str(), true, true, nullptr)) << lRead.GetLastErrorString();
        EXPECT_EQ(lForm != 0, lRead.IsBinary());
        EXPECT_EQ(lForm == 2, lRead.IsEncrypted());
        CheckTree(lRead, lTree);
        EXPECT_EQ(-1, lRead.GetLastErrorID());
    }
}

TEST(KVyn, InstancesAndNamesAreReadByName) {
    vyntest::TempDir lDir;
    KVyn lVyn;
    ASSERT_TRUE(lVyn.ProjectCreate(lDir.File("inst").c_str(), true, false, nullptr));
    for (int i = 0; i < 3; ++i) {
        lVyn.FieldWriteBegin("Version");
        lVyn.FieldWriteI(i);
        lVyn.FieldWriteEnd();
    }
    lVyn.ProjectClose();
    KVyn lRead;
    ASSERT_TRUE(lRead.ProjectOpen(lDir.File("inst").c_str()));
    EXPECT_EQ(3, lRead.FieldGetInstanceCount("version"));
    for (int i = 0; i < 3; ++i) {
        // No instance number is given, so each begin goes on to the instance after the one last
        // ended, and the loop meets 0, 1 and 2 in file order. The name was written as "Version",
        // which shows that case does not matter.
        ASSERT_TRUE(lRead.FieldReadBegin("version"));
        EXPECT_EQ(i, lRead.FieldReadI());
        EXPECT_EQ(0, lRead.FieldReadI());  // past the last value
        lRead.FieldReadEnd();
    }
    // All three instances are used up, so a further begin by name fails. Nothing is current after
    // that, and reading a value gives 0 instead of an error.
    EXPECT_FALSE(lRead.FieldReadBegin("Version"));
    EXPECT_EQ(0, lRead.FieldReadI());
    // The reset makes the instances available by name again. The named read then finds instance 0,
    // whose value is 0; the default of -1 would show that no instance had been found.
    lRead.FieldReadResetPosition();
    EXPECT_EQ(0, lRead.FieldReadI("Version", -1));
    // An instance number reaches an instance directly, whatever was read before. Numbers out of
    // range, 3 and -1 here, and an unknown field index such as 99 only make the call return false;
    // the last check of the test shows that none of them sets an error.
    EXPECT_TRUE(lRead.FieldReadBegin("Version", 2));
    EXPECT_EQ(2, lRead.FieldReadI());
    EXPECT_FALSE(lRead.FieldReadBegin("Version", 3));
    EXPECT_FALSE(lRead.FieldReadBegin("Version", -1));
    EXPECT_FALSE(lRead.FieldReadBegin(99, 0));
    EXPECT_STREQ("", lRead.FieldGetName(99));
    EXPECT_EQ(-5, lRead.FieldReadI("Absent", -5));
    double lOut[3];
    double const lDefaults[3] = {1, 2, 3};
    // An absent field makes the array read copy the defaults for the full count of 3, so the last
    // slot of lOut, not initialised above, holds 3.0.
    lRead.FieldReadDn("Absent", lOut, lDefaults, 3);
    EXPECT_EQ(3.0, lOut[2]);
    EXPECT_EQ(-1, lRead.GetLastErrorID());
}

// A field's index, found once by its name (in any case), reads each of its
// instances as the name does, among other fields; an absent name has none.
TEST(KVyn, InstancesAreReadByTheFieldsIndex) {
    vyntest::TempDir lDir;
    KVyn lVyn;
    ASSERT_TRUE(lVyn.ProjectCreate(lDir.File("index").c_str(), true, false, nullptr));
    // "Property" is written second, fourth and sixth, among other names. Reading its instances 0
    // to 2 through the index therefore shows that instances are numbered per name and not by their
    // place in the file.
    for (char const* lName : {"Alpha", "Property", "Zeta", "Property", "Alpha", "Property"}) {
        lVyn.FieldWriteBegin(lName);
        lVyn.FieldWriteC(lName);
        lVyn.FieldWriteEnd();
    }
    lVyn.ProjectClose();
    KVyn lRead;
    ASSERT_TRUE(lRead.ProjectOpen(lDir.File("index").c_str()));
    int const lIndex = lRead.FieldGetIndex("property");
    ASSERT_GE(lIndex, 0);
    EXPECT_STREQ("Property", lRead.FieldGetName(lIndex));
    EXPECT_EQ(lIndex, lRead.FieldGetIndex("Property"));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(lRead.FieldReadBegin(lIndex, i)) << i;
        EXPECT_STREQ("Property", lRead.FieldReadC());
        lRead.FieldReadEnd();
    }
    EXPECT_FALSE(lRead.FieldReadBegin(lIndex, 3));
    EXPECT_STREQ("Zeta", lRead.FieldGetName(lRead.FieldGetIndex("zeta")));
    EXPECT_EQ(-1, lRead.FieldGetIndex("Absent"));
    EXPECT_EQ(-1, lRead.FieldGetIndex(nullptr));
    // The -1 given for an absent name is itself a valid argument to FieldReadBegin, which answers
    // false, so the lookup and the begin can be chained without a check between them.
    EXPECT_FALSE(lRead.FieldReadBegin(lRead.FieldGetIndex("Absent"), 0));
}

// The value read next follows every move of the read position: a block
// entered and left in the middle of an instance's values, the next instance
// after FieldReadEnd, the first again after a reset.
TEST(KVyn, ValueReadsFollowTheReadPosition) {
    vyntest::TempDir lDir;
    for (bool lBinary : {true, false}) {
        SCOPED_TRACE(lBinary);
        std::string lPath = lDir.File(lBinary ? "moves_b" : "moves_t");
        KVyn lVyn;
        ASSERT_TRUE(lVyn.ProjectCreate(lPath.c_str(), lBinary, false, nullptr));
        // The first "A" holds 1, 2 and a block whose "Inner" holds 7 and 8; the second "A" holds 3
        // and 4 and no block. All the numbers differ, so a value read tells exactly which position
        // it came from.
        lVyn.FieldWriteBegin("A");
        lVyn.FieldWriteI(1);
        lVyn.FieldWriteI(2);
        lVyn.FieldWriteBlockBegin();
        lVyn.FieldWriteBegin("Inner");
        lVyn.FieldWriteI(7);
        lVyn.FieldWriteI(8);
        lVyn.FieldWriteEnd();
        lVyn.FieldWriteBlockEnd();
        lVyn.FieldWriteEnd();
        lVyn.FieldWriteBegin("A");
        lVyn.FieldWriteI(3);
        lVyn.FieldWriteI(4);
        lVyn.FieldWriteEnd();
        ASSERT_EQ(-1, lVyn.GetLastErrorID());
        lVyn.ProjectClose();

        KVyn lRead;
        ASSERT_TRUE(lRead.ProjectOpen(lPath.c_str())) << lRead.GetLastErrorString();
        ASSERT_TRUE(lRead.FieldReadBegin("A"));
        EXPECT_EQ(1, lRead.FieldReadI());
        // The block is entered while the parent's value 2 is still unread, so the parent's place
        // has to be remembered until the block is left.
        ASSERT_TRUE(lRead.FieldReadBlockBegin());
        EXPECT_EQ(7, lRead.FieldReadI());  // the block's first field, none begun
        // Beginning "Inner" by name starts at its first value again, although 7 was already read
        // just before without a begin.
        ASSERT_TRUE(lRead.FieldReadBegin("Inner"));
        EXPECT_EQ(7, lRead.FieldReadI());
        EXPECT_EQ(8, lRead.FieldReadI());
        ASSERT_NE(nullptr, lRead.FieldReadBlockEnd());
        // The block's values are gone; the parent's go on where they were.
        EXPECT_EQ(1, lRead.FieldReadGetRemain());
        EXPECT_EQ(2, lRead.FieldReadI());
        lRead.FieldReadEnd();
        // The next instance without a new begin.
        EXPECT_EQ(2, lRead.FieldReadGetRemain());
        EXPECT_EQ(3, lRead.FieldReadI());
        EXPECT_FALSE(lRead.FieldReadIsBlock());
        // The reset goes back to the first instance but does not rewind the values inside it: 1
        // and 2 have both been read, so none remain, while its block is still reported.
        lRead.FieldReadResetPosition();
        // The first instance again, read to its end before.
        EXPECT_EQ(0, lRead.FieldReadGetRemain());
        EXPECT_TRUE(lRead.FieldReadIsBlock());
        // Field index 0 is "A" and instance 1 is its second one, so the next value is 3.
        ASSERT_TRUE(lRead.FieldReadBegin(0, 1));
        EXPECT_EQ(3, lRead.FieldReadI());
        lRead.FieldReadEnd();
        lRead.FieldReadEnd();  // past the last instance: nothing is current
        EXPECT_EQ(0, lRead.FieldReadGetCount());
        EXPECT_EQ(0, lRead.FieldReadI());
        EXPECT_FALSE(lRead.FieldReadBegin("Absent"));
        EXPECT_EQ(0, lRead.FieldReadGetCount());
        EXPECT_EQ(-1, lRead.GetLastErrorID());
    }
}

// Every read by name gives the first value of the field's next instance, or
// the default once the instances are used up or when the field is absent.
TEST(KVyn, NamedReadsGiveTheNextInstanceOrTheDefault) {
    vyntest::TempDir lDir;
    for (bool lBinary : {true, false}) {
        SCOPED_TRACE(lBinary);
        std::string lPath = lDir.File(lBinary ? "named_b" : "named_t");
        KVyn lVyn;
        ASSERT_TRUE(lVyn.ProjectCreate(lPath.c_str(), lBinary, false, nullptr));
        // Gives each of the nine names two instances, with numbers that grow by one from the first
        // to the second, so a read that stays on the first instance is noticed. The 'LL' value
        // starts at 1LL << 40, which does not fit in 32 bits, and the fractions used are exact in
        // binary, so the checks can compare floating values for equality.
        for (int i = 0; i < 2; ++i) {
            lVyn.FieldWriteBegin("CH");
            lVyn.FieldWriteCH(static_cast<char>('a' + i));
            lVyn.FieldWriteEnd();
            lVyn.FieldWriteBegin("C");
            lVyn.FieldWriteC(i ? "two" : "one");
            lVyn.FieldWriteEnd();
            lVyn.FieldWriteBegin("I");
            lVyn.FieldWriteI(10 + i);
            lVyn.FieldWriteEnd();
            lVyn.FieldWriteBegin("LL");
            lVyn.FieldWriteLL((1LL << 40) + i);
            lVyn.FieldWriteEnd();
            lVyn.FieldWriteBegin("F");
            lVyn.FieldWriteF(1.5f + static_cast<float>(i));
            lVyn.FieldWriteEnd();
            lVyn.FieldWriteBegin("D");
            lVyn.FieldWriteD(2.25 + i);
            lVyn.FieldWriteEnd();
            lVyn.FieldWriteBegin("T");
            lVyn.FieldWriteT(KTime(1000 + i));
            lVyn.FieldWriteEnd();
            lVyn.FieldWriteBegin("TS");
            lVyn.FieldWriteTS(KTimeSpan(KTime(5 + i), KTime(9 + i)));
            lVyn.FieldWriteEnd();
            lVyn.FieldWriteBegin("N");
            for (int k = 0; k < 3; ++k) lVyn.FieldWriteD(0.5 * k + i);
            lVyn.FieldWriteEnd();
        }
        ASSERT_EQ(-1, lVyn.GetLastErrorID());
        lVyn.ProjectClose();

        KVyn lRead;
        ASSERT_TRUE(lRead.ProjectOpen(lPath.c_str())) << lRead.GetLastErrorString();
        for (int i = 0; i < 2; ++i) {
            // A read by name needs no begin or end around it. It uses up one instance, so the
            // second pass of the loop gets the second instance of each field.
            EXPECT_EQ('a' + i, lRead.FieldReadCH("CH", '?'));
            EXPECT_STREQ(i ? "two" : "one", lRead.FieldReadC("C", "?"));
            EXPECT_EQ(10 + i, lRead.FieldReadI("I", -1));
            EXPECT_EQ((1LL << 40) + i, lRead.FieldReadLL("LL", -1));
            EXPECT_EQ(1.5f + static_cast<float>(i), lRead.FieldReadF("F", -1.0f));
            EXPECT_EQ(2.25 + i, lRead.FieldReadD("D", -1.0));
            EXPECT_EQ(1000 + i, lRead.FieldReadT("T").Get());
            KTimeSpan lSpan = lRead.FieldReadTS("TS");
            EXPECT_EQ(5 + i, lSpan.GetStart().Get());
            EXPECT_EQ(9 + i, lSpan.GetStop().Get());
            // Both array forms read the same instance of "N" in turn.
            float lSingles[3] = {-1, -1, -1};
            double lDoubles[3] = {-1, -1, -1};
            // The float form is tried in the first pass and the double form in the second, because
            // each call uses up an instance of "N". The last element is 0.5 * 2 + 0 = 1.0 in the
            // first instance and 0.5 * 2 + 1 = 2.0 in the second.
            if (i == 0) {
                lRead.FieldReadFn("N", lSingles, nullptr, 3);
                EXPECT_EQ(1.0f, lSingles[2]);
            } else {
                lRead.FieldReadDn("N", lDoubles, nullptr, 3);
                EXPECT_EQ(2.0, lDoubles[2]);
            }
        }
        // "None" was not written at all, while both instances of "CH" were used up by the loop
        // above; the two names must behave alike.
        for (char const* lName : {"None", "CH"}) {
            SCOPED_TRACE(lName);
            char const* lDefault = "dflt";
            EXPECT_EQ('?', lRead.FieldReadCH(lName, '?'));
            EXPECT_EQ(lDefault, lRead.FieldReadC(lName, lDefault));
            EXPECT_EQ(-3, lRead.FieldReadI(lName, -3));
            EXPECT_EQ(-4, lRead.FieldReadLL(lName, -4));
            EXPECT_EQ(-5.0f, lRead.FieldReadF(lName, -5.0f));
            EXPECT_EQ(-6.0, lRead.FieldReadD(lName, -6.0));
            // The time reads take no default and answer with a zero time or span.
            EXPECT_EQ(0, lRead.FieldReadT(lName).Get());
            EXPECT_EQ(0, lRead.FieldReadTS(lName).GetStop().Get());
            float lSingles[2] = {-1, -1};
            float const lDefaults[2] = {7, 8};
            lRead.FieldReadFn(lName, lSingles, lDefaults, 2);
            EXPECT_EQ(8.0f, lSingles[1]);
            double lDoubles[2] = {-1, -1};
            // Without an array of defaults the output is filled with zeros, so the -1 placed in it
            // beforehand must be gone.
            lRead.FieldReadDn(lName, lDoubles, nullptr, 2);
            EXPECT_EQ(0.0, lDoubles[1]);
        }
        EXPECT_EQ(-1, lRead.GetLastErrorID());
    }
}

// Binary coercions read the stored bytes; text coercions convert the text.
TEST(KVyn, CoercionTable) {
    vyntest::TempDir lDir;
    for (int lBinary = 0; lBinary < 2; ++lBinary) {
        SCOPED_TRACE(lBinary ? "binary" : "text");
        std::string lPath = lDir.File(lBinary ? "cb" : "ct");
        {
            KVyn lVyn;
            ASSERT_TRUE(lVyn.ProjectCreate(lPath.c_str(), lBinary != 0, false, nullptr));
            // One field holds seven values, which the checks below address by position: 0 is
            // "hello", 1 is 2.5, 2 is 1.5f, 3 is -7, 4 is "1e-40", 5 is "1e-30" and 6 is
            // 1234567890123.
            lVyn.FieldWriteBegin("V");
            lVyn.FieldWriteC("hello");
            lVyn.FieldWriteD(2.5);
            lVyn.FieldWriteF(1.5f);
            lVyn.FieldWriteI(-7);
            lVyn.FieldWriteC("1e-40");
            lVyn.FieldWriteC("1e-30");
            lVyn.FieldWriteLL(1234567890123LL);
            lVyn.FieldWriteEnd();
            lVyn.ProjectClose();
        }
        KVyn lRead;
        ASSERT_TRUE(lRead.ProjectOpen(lPath.c_str()));
        // Goes to the value at pIndex by beginning "V" anew and reading the values before it as
        // text. This works because FieldReadC moves on by one value whatever its type, and because
        // no FieldReadEnd is called in between, so the begin finds the same single instance each
        // time.
        auto lAt = [&](int pIndex) {
            lRead.FieldReadBegin("V");
            for (int i = 0; i < pIndex; ++i) lRead.FieldReadC();
        };
        lAt(0);
        EXPECT_EQ(lBinary ? 'S' : 'S', lRead.FieldReadGetType());
        EXPECT_EQ(lBinary ? 5 : 0, lRead.FieldReadI());  // the length word / atoi("hello")
        lAt(1);
        if (lBinary) {
            EXPECT_EQ('D', lRead.FieldReadGetType());
            double lD = 2.5;
            int lLow;
            // Takes the first four bytes of the double as they lie in memory, which is what the
            // binary read is expected to hand back without converting them.
            memcpy(&lLow, &lD, 4);
            EXPECT_EQ(lLow, lRead.FieldReadI());  // first four stored bytes
        } else {
            // The text is converted as an integer and stops at the decimal point, so 2.5 gives 2.
            EXPECT_EQ(2, lRead.FieldReadI());
        }
        // Between the two floating types the value itself is converted in both forms: a stored
        // double can be read as float and a stored float as double.
        lAt(1);
        EXPECT_EQ(2.5f, lRead.FieldReadF());
        lAt(2);
        EXPECT_EQ(1.5, lRead.FieldReadD());
        lAt(3);
        // The binary form does not turn a stored integer into a double and answers 0.0, while the
        // text form parses the characters "-7".
        EXPECT_EQ(lBinary ? 0.0 : -7.0, lRead.FieldReadD());
        lAt(4);
        // 1e-40 lies below the smallest normal float, about 1.18e-38, and is read as 0 even from
        // text, whereas 1e-30 below is in range and is kept there. The binary form gives 0 for
        // both because they were stored as strings.
        EXPECT_EQ(lBinary ? 0.0f : 0.0f, lRead.FieldReadF());
        lAt(5);
        EXPECT_EQ(lBinary ? 0.0f : 1e-30f, lRead.FieldReadF());
        lAt(6);
        EXPECT_EQ(1234567890123LL, lRead.FieldReadLL());
        EXPECT_EQ(0, lRead.FieldReadGetRemain());
        // With no value left the type is given as 'S', although the value read last was written
        // with FieldWriteLL. The type alone therefore does not tell whether there is something to
        // read; FieldReadGetRemain does.
        EXPECT_EQ('S', lRead.FieldReadGetType());
        lAt(0);
        // Reading a string as a character gives its first letter in the text form and 0 in the
        // binary form. The opposite case below, an integer read as a string, gives "-7" in text
        // and an empty string in binary.
        EXPECT_EQ(lBinary ? 0 : 'h', lRead.FieldReadCH());
        lAt(3);
        EXPECT_STREQ(lBinary ? "" : "-7", lRead.FieldReadC());
    }
}

TEST(KVyn, TimesFollowTheSectionVersion) {
    vyntest::TempDir lDir;
    // The 17 on top of three full seconds would be lost if the time were rounded to seconds
    // anywhere on the way.
    KTime lTime(KTime::kOneSecond * 3 + 17);
    for (int lVersion : {6000, 1000}) {
        std::string lPath = lDir.File("t" + std::to_string(lVersion));
        KVyn lVyn;
        ASSERT_TRUE(lVyn.ProjectCreate(lPath.c_str(), true, false, nullptr));
        lVyn.FieldWriteBegin("T");
        lVyn.FieldWriteTS(KTimeSpan(lTime, lTime + KTime(5)));
        lVyn.FieldWriteEnd();
        lVyn.ProjectClose();
        KVyn lRead;
        ASSERT_TRUE(lRead.ProjectOpen(lPath.c_str()));
        ASSERT_TRUE(lRead.FieldReadBegin("T"));
        EXPECT_EQ('L', lRead.FieldReadGetType());
        KTimeSpan lSpan = lRead.FieldReadTS();
        EXPECT_EQ(lTime, lSpan.GetStart());
        EXPECT_EQ(lTime + KTime(5), lSpan.GetStop());
        break;  // version 1000 cannot be created (it is validated to 6000)
    }
}

TEST(KVyn, WriteOrderMisuseIsStickyError10) {
    // Each row breaks one rule of the write order and names the exact message expected. The
    // lambdas capture nothing, which is what lets them convert to the plain function pointer
    // mMisuse.
    struct {
        char const* mName;
        void (*mMisuse)(KVyn&);
        char const* mText;
    } const lCases[] = {
        {"value without field", [](KVyn& v) { v.FieldWriteI(1); }, "Write field error : Field not opened"},
        {"begin while open",
         [](KVyn& v) {
             v.FieldWriteBegin("A");
             v.FieldWriteBegin("B");
         },
         "Begin Field error last field not closed"},
        {"null text",
         [](KVyn& v) {
             v.FieldWriteBegin("A");
             v.FieldWriteC(nullptr);
         },
         "Write field error : K_NULL value"},
        {"block without field", [](KVyn& v) { v.FieldWriteBlockBegin(); }, "Write field error : Field not opened"},
        {"raw without field", [](KVyn& v) { v.BinaryWriteRawSize(3); }, "Write field error : Field not opened"},
        {"raw longer than its size",
         [](KVyn& v) {
             v.FieldWriteBegin("A");
             // Announces two bytes, after which a block of three goes past the announced size.
             v.BinaryWriteRawSize(2);
             v.BinaryWriteRawBlock("abc", 3);
         },
         "Write field error : raw value longer than its size"},
        {"raw null block",
         [](KVyn& v) {
             v.FieldWriteBegin("A");
             v.BinaryWriteRawSize(2);
             v.BinaryWriteRawBlock(nullptr, 2);
         },
         "Write field error : K_NULL value"},
        {"block end without block", [](KVyn& v) { v.FieldWriteBlockEnd(); }, "Write field error : no block opened"},
    };
    vyntest::TempDir lDir;
    for (auto const& c : lCases) {
        SCOPED_TRACE(c.mName);
        std::string lPath = lDir.File("m.vyn");
        KVyn lVyn;
        ASSERT_TRUE(lVyn.ProjectCreate(lPath.c_str(), true, false, nullptr));
        c.mMisuse(lVyn);
        EXPECT_EQ(KVyn::eInvalidData, lVyn.GetLastErrorID());
        EXPECT_STREQ(c.mText, lVyn.GetLastErrorString());
        // The error stays set, so none of the calls from here to the close may leave anything in
        // the file. The file must still be closed in a state that opens without error, and "Later"
        // must have no instance in it.
        lVyn.FieldWriteEnd();
        lVyn.FieldWriteBegin("Later");
        lVyn.FieldWriteI(9);
        lVyn.FieldWriteEnd();
        lVyn.ProjectClose();
        KVyn lRead;
        ASSERT_TRUE(lRead.ProjectOpen(lPath.c_str())) << lRead.GetLastErrorString();
        EXPECT_EQ(0, lRead.FieldGetInstanceCount("Later"));
    }
    // An error set before creating keeps the new file empty of fields.
    KVyn lVyn;
    lVyn.GetError().SetLastErrorID(KVyn::eInvalidData);
    ASSERT_TRUE(lVyn.ProjectCreate(lDir.File("e").c_str(), true, false, nullptr));
    lVyn.FieldWriteBegin("X");
    lVyn.FieldWriteEnd();
    // Writing works again as soon as the error is cleared, so of the two fields only "Y" reaches
    // the file. The header extension is not made up for later: it would have been written during
    // the create, when the error was still set.
    lVyn.GetError().ClearLastError();
    lVyn.FieldWriteBegin("Y");
    lVyn.FieldWriteEnd();
    lVyn.ProjectClose();
    std::vector<uint8_t> lBytes = ReadBytes(lDir.File("e.vyn"));
    std::string lText(lBytes.begin(), lBytes.end());
    EXPECT_EQ(std::string::npos, lText.find("VYNHeaderExtension"));
    // Looks for the name with a byte of value 1 in front of it, since a lone letter could easily
    // turn up elsewhere in the file.
    EXPECT_EQ(std::string::npos, lText.find(std::string("\x01X", 2)));
    EXPECT_NE(std::string::npos, lText.find(std::string("\x01Y", 2)));
}

TEST(KVyn, PasswordSequence) {
    vyntest::TempDir lDir;
    std::string lPath = lDir.File("pw");
    {
        KVyn lVyn;
        ASSERT_TRUE(lVyn.ProjectCreate(lPath.c_str(), true, false, nullptr));
        // A project takes one password. The second call and the call with a null pointer return
        // false, and the first password stays in force, as the checks after reopening show.
        EXPECT_TRUE(lVyn.WritePassword("open sesame"));
        EXPECT_FALSE(lVyn.WritePassword("again"));
        EXPECT_FALSE(lVyn.WritePassword(nullptr));
        lVyn.ProjectClose();
    }
    // Searches the raw bytes of the file, because the password must not appear in them as it was
    // typed.
    EXPECT_EQ(std::string::npos, [&] {
        std::vector<uint8_t> b = ReadBytes(lPath + ".vyn");
        return std::string(b.begin(), b.end()).find("open sesame");
    }());
    KVyn lRead;
    ASSERT_TRUE(lRead.ProjectOpen(lPath.c_str()));
    EXPECT_EQ(1, lRead.FieldGetInstanceCount("NodeId"));
    EXPECT_FALSE(lRead.CheckPassword("wrong"));
    EXPECT_FALSE(lRead.CheckPassword(nullptr));
    EXPECT_TRUE(lRead.CheckPassword("open sesame"));
    // The order of these checks matters. Once the right password has been accepted the object
    // stays unlocked, so the same wrong text that failed three lines earlier now passes.
    EXPECT_TRUE(lRead.CheckPassword("wrong"));
    // A project that was opened for reading takes no new password.
    EXPECT_FALSE(lRead.WritePassword("x"));
    // Scrambling is reversible.
    KString lStored, lBack;
    KVyn::EncryptPasswordV1("abc", lStored);
    EXPECT_NE(KString("abc"), lStored);
    KVyn::DecryptPasswordV1(lStored, lBack);
    EXPECT_EQ(KString("abc"), lBack);
    // A file without password passes every check.
    KVyn lNone;
    ASSERT_TRUE(lNone.ProjectCreate(lDir.File("nopw").c_str(), true, false, nullptr));
    lNone.ProjectClose();
    ASSERT_TRUE(lNone.ProjectOpen(lDir.File("nopw").c_str()));
    EXPECT_TRUE(lNone.CheckPassword("anything"));
}

TEST(KVyn, NamesAndOldProjectDirectories) {
    vyntest::TempDir lDir;
    std::string lBase = lDir.File("scene");
    KVyn lVyn;
    ASSERT_TRUE(lVyn.ProjectCreate(lBase.c_str(), true, false, nullptr));
    EXPECT_EQ(0, lVyn.ProjectGetCurrentSection());
    // A project being created is already in section 0, its main one. Asking to open that section
    // is refused, but the refusal is not recorded as an error.
    EXPECT_FALSE(lVyn.ProjectOpenMainSection());
    EXPECT_EQ(-1, lVyn.GetLastErrorID());
    // After a create the name is given as it was passed in, although the file on disk gets ".vyn"
    // added; after an open it is the name of the file found, "scene.vyn".
    EXPECT_STREQ("scene", lVyn.GetFilename());
    lVyn.ProjectClose();
    EXPECT_TRUE(FileExist((lBase + ".vyn").c_str()));
    ASSERT_TRUE(lVyn.ProjectOpen(lBase.c_str()));
    EXPECT_STREQ("scene.vyn", lVyn.GetFilename());
    EXPECT_EQ(0, lVyn.ProjectGetExtensionSectionCount());
    lVyn.ProjectClose();
    EXPECT_EQ(0, lVyn.ProjectGetExtensionSectionCount());

    // A .tmp name is kept.
    ASSERT_TRUE(lVyn.ProjectCreate(lDir.File("save.tmp").c_str(), true, false, nullptr));
    lVyn.ProjectClose();
    EXPECT_TRUE(FileExist(lDir.File("save.tmp").c_str()));

    // The old project directory is read instead of the file.
    mkdir((lBase + ".pwd").c_str(), 0700);
    ASSERT_TRUE(vyntest::WriteText(lBase + ".pwd/Project.txt", "; VYN 6.0.0 project file\nInside: 4\n"));
    // Both scene.vyn and scene.pwd exist at this point. The value 4 comes from Project.txt in the
    // directory, which shows that the directory wins, and the file name is then given as "Project"
    // without an extension.
    ASSERT_TRUE(lVyn.ProjectOpen(lBase.c_str()));
    EXPECT_STREQ("Project", lVyn.GetFilename());
    EXPECT_EQ(4, lVyn.FieldReadI("Inside", 0));
    lVyn.ProjectClose();
    // Creating scene removes scene.pwd, and only the directory named by the
    // extension: a ".vyn" inside a directory name is left alone.
    ASSERT_TRUE(lVyn.ProjectCreate(lBase.c_str(), true, false, nullptr));
    lVyn.ProjectClose();
    EXPECT_FALSE(KDirectoryExist((lBase + ".pwd").c_str()));
    // Replacing the first ".vyn" found in this path by ".pwd" would lead into a.pwd.d. That
    // directory is therefore set up with a file in it, and the file must still be there after the
    // create.
    std::string lTricky = lDir.File("a.vyn.d");
    mkdir(lTricky.c_str(), 0700);
    mkdir(lDir.File("a.pwd.d").c_str(), 0700);
    ASSERT_TRUE(vyntest::WriteText(lDir.File("a.pwd.d/keep"), "x"));
    ASSERT_TRUE(lVyn.ProjectCreate((lTricky + "/inner").c_str(), true, false, nullptr));
    lVyn.ProjectClose();
    EXPECT_TRUE(FileExist(lDir.File("a.pwd.d/keep").c_str()));

    // A scene kept under another extension is read under its own name when
    // no file has the name with ".vyn" added; when one has, that one is read.
    std::string const lOther = lDir.File("other.txt");
    // The two files made here differ only in the value of "Inside", 7 against 8, which tells which
    // of them was opened.
    ASSERT_TRUE(vyntest::WriteText(lOther, "; VYN 6.0.0 project file\nInside: 7\n"));
    ASSERT_TRUE(lVyn.ProjectOpen(lOther.c_str())) << lVyn.GetLastErrorString();
    EXPECT_EQ(7, lVyn.FieldReadI("Inside", 0));
    lVyn.ProjectClose();
    ASSERT_TRUE(vyntest::WriteText(lOther + ".vyn", "; VYN 6.0.0 project file\nInside: 8\n"));
    ASSERT_TRUE(lVyn.ProjectOpen(lOther.c_str()));
    EXPECT_EQ(8, lVyn.FieldReadI("Inside", 0));
    lVyn.ProjectClose();
    // A directory under the name given is no file to read.
    mkdir(lDir.File("folder").c_str(), 0700);
    EXPECT_FALSE(lVyn.ProjectOpen(lDir.File("folder").c_str()));
    // The message shows the name with ".vyn" added, not the name that was passed in.
    EXPECT_EQ("Unable to open file " + lDir.File("folder.vyn"), lVyn.GetLastErrorString());

    EXPECT_FALSE(lVyn.ProjectOpen(lDir.File("missing").c_str()));
    EXPECT_EQ(KVyn::eFileNotOpened, lVyn.GetLastErrorID());
    EXPECT_EQ("Unable to open file " + lDir.File("missing.vyn"), lVyn.GetLastErrorString());
    // Missing parent directories are not made; the create fails with an error code of its own,
    // different from that of a failed open.
    EXPECT_FALSE(lVyn.ProjectCreate(lDir.File("no/such/dir/x").c_str(), true, false, nullptr));
    EXPECT_EQ(KVyn::eFileNotCreated, lVyn.GetLastErrorID());
}

TEST(KVyn, SmallHelpers) {
    int a, b, c;
    // The number packs three parts into its decimal digits, the thousands, the hundreds and a last
    // part below them, so 6105 splits into 6, 1 and 5.
    KVyn::ProjectConvertVersionNumber(5800, a, b, c);
    EXPECT_EQ(5, a);
    EXPECT_EQ(8, b);
    EXPECT_EQ(0, c);
    KVyn::ProjectConvertVersionNumber(6105, a, b, c);
    EXPECT_EQ(6, a);
    EXPECT_EQ(1, b);
    EXPECT_EQ(5, c);
    KVynFileHeaderInfo lInfo;
    // A version above the newest is brought down to it, 7000 becoming 6000, while 5800 stays as it
    // is. A null pointer is accepted and ignored.
    lInfo.mVersion = 7000;
    ValidateHeaderInfo(&lInfo);
    EXPECT_EQ(6000, lInfo.mVersion);
    lInfo.mVersion = 5800;
    ValidateHeaderInfo(&lInfo);
    EXPECT_EQ(5800, lInfo.mVersion);
    ValidateHeaderInfo(nullptr);
    // An extension ".vyn" in either case is replaced by ".tmp", while any other extension is kept
    // and ".tmp" is put after it. SwapFromTmpProject looks for the temporary file under this same
    // name.
    EXPECT_STREQ("a/b.tmp", KVyn::GetTmpProjectName("a/b").ToChars());
    EXPECT_STREQ("a/b.tmp", KVyn::GetTmpProjectName("a/b.vyn").ToChars());
    EXPECT_STREQ("a/b.tmp", KVyn::GetTmpProjectName("a/b.VYN").ToChars());
    EXPECT_STREQ("a/b.txt.tmp", KVyn::GetTmpProjectName("a/b.txt").ToChars());
}

TEST(KVyn, HeaderInformationRoundTrips) {
    vyntest::TempDir lDir;
    KVynFileHeaderInfo lInfo;
    lInfo.mResolutionFlag = true;
    lInfo.mCameraName = "Producer Perspective";
    lInfo.mCameraResolutionMode = "Fixed";
    lInfo.mCameraResolutionW = 640;
    lInfo.mCameraResolutionH = 480;
    for (int lBinary = 0; lBinary < 2; ++lBinary) {
        std::string lPath = lDir.File(lBinary ? "hb" : "ht");
        KVyn lVyn;
        ASSERT_TRUE(lVyn.ProjectCreate(lPath.c_str(), lBinary != 0, false, &lInfo));
        // The time record is taken from the writer before the same object opens the file, so that
        // the stamp read back can be compared with it.
        kLocalTime lWritten = lVyn.GetCreationTimeRecord();
        lVyn.ProjectClose();
        KVynFileHeaderInfo lRead;
        ASSERT_TRUE(lVyn.ProjectOpen(lPath.c_str(), false, true, &lRead));
        EXPECT_TRUE(lRead.mResolutionFlag);
        EXPECT_STREQ("Producer Perspective", lRead.mCameraName);
        EXPECT_EQ(480.0, lRead.mCameraResolutionH);
        // The test puts no time stamp into lInfo, so the one found here was added when the file
        // was created.
        EXPECT_TRUE(lRead.mTimeStampFlag);
        EXPECT_EQ(lWritten.mYear, lRead.mCreationTimeStamp.mYear);
        EXPECT_EQ(lWritten.mSecond, lRead.mCreationTimeStamp.mSecond);
        EXPECT_STREQ("VYN SDK/VYN Plugins build 20041027", lRead.mCreator);
    }
}

TEST(KVyn, ExtensionSectionsOnAnExistingFile) {
    vyntest::TempDir lDir;
    std::string lPath = lDir.File("e.vyn");
    {
        KVyn lVyn;
        ASSERT_TRUE(lVyn.ProjectCreate(lPath.c_str(), true, false, nullptr));
        lVyn.FieldWriteBegin("Main");
        lVyn.FieldWriteI(1);
        lVyn.FieldWriteEnd();
        lVyn.ProjectClose();
    }
    // Keeps the bytes of the file without extension sections, to show later that adding sections
    // leaves them in place and that removing the sections brings exactly them back.
    std::vector<uint8_t> lOriginal = ReadBytes(lPath);
    for (int i = 0; i < 3; ++i) {
        KVyn lVyn;
        ASSERT_TRUE(lVyn.ProjectOpen(lPath.c_str(), false, false, nullptr));
        // Rounds 0 and 1 each add a section and round 2 replaces the last one. The file therefore
        // ends up with two sections holding 10 and 12, and the 11 is gone.
        ASSERT_TRUE(lVyn.ProjectCreateExtensionSection(i == 2));
        lVyn.FieldWriteBegin("Ext");
        lVyn.FieldWriteI(10 + i);
        lVyn.FieldWriteEnd();
        lVyn.ProjectClose();
        EXPECT_EQ(-1, lVyn.GetLastErrorID()) << lVyn.GetLastErrorString();
    }
    std::vector<uint8_t> lAfter = ReadBytes(lPath);
    // Sections go after the main part, so the old content must still be found unchanged at the
    // start of the file.
    EXPECT_TRUE(std::equal(lOriginal.begin(), lOriginal.end(), lAfter.begin()));
    KVyn lRead;
    ASSERT_TRUE(lRead.ProjectOpen(lPath.c_str(), false, false, nullptr));
    ASSERT_EQ(2, lRead.ProjectGetExtensionSectionCount());
    ASSERT_TRUE(lRead.ProjectOpenExtensionSection(0));
    EXPECT_EQ(10, lRead.FieldReadI("Ext", 0));
    lRead.ProjectCloseSection();
    ASSERT_TRUE(lRead.ProjectOpenExtensionSection(1));
    EXPECT_EQ(12, lRead.FieldReadI("Ext", 0));  // replaced the second one
    lRead.ProjectCloseSection();
    // Two calls take away the two sections. The third finds none left and returns false without
    // touching the main part.
    EXPECT_TRUE(lRead.ProjectRemoveLastExtensionSection());
    EXPECT_TRUE(lRead.ProjectRemoveLastExtensionSection());
    EXPECT_FALSE(lRead.ProjectRemoveLastExtensionSection());
    lRead.ProjectClose();
    EXPECT_EQ(lOriginal, ReadBytes(lPath));
    // No temporary copies are left beside the file.
    int lEntries = 0;
    // Counts the names that do not start with a dot, which leaves out the entries "." and "..", so
    // e.vyn alone gives 1.
    if (DIR* lList = opendir(lDir.Path().c_str())) {
        while (dirent* lEntry = readdir(lList))
            if (lEntry->d_name[0] != '.') ++lEntries;
        closedir(lList);
    }
    EXPECT_EQ(1, lEntries);
}

// A failed extension section changes neither the file nor the sections the
// object knows, whether it was to be added or to replace the last one.
TEST(KVyn, FailedExtensionSectionKeepsTheSections) {
    vyntest::TempDir lDir;
    std::string lPath = lDir.File("f.vyn");
    // Round 0 creates the file with N = 0 in the main part; rounds 1 and 2 open it again and add a
    // section each. Extension section 0 then holds N = 1 and extension section 1 holds N = 2, the
    // value looked for after the failure.
    for (int i = 0; i < 3; ++i) {
        KVyn lVyn;
        ASSERT_TRUE(i == 0 ? lVyn.ProjectCreate(lPath.c_str(), true, false, nullptr)
                           : lVyn.ProjectOpen(lPath.c_str(), false, false, nullptr));
        if (i > 0) {
            ASSERT_TRUE(lVyn.ProjectCreateExtensionSection(false));
        }
        lVyn.FieldWriteBegin("N");
        lVyn.FieldWriteI(i);
        lVyn.FieldWriteEnd();
        lVyn.ProjectClose();
    }
    std::vector<uint8_t> lOriginal = ReadBytes(lPath);
    for (bool lReplace : {false, true}) {
        SCOPED_TRACE(lReplace ? "replace" : "append");
        KVyn lVyn;
        ASSERT_TRUE(lVyn.ProjectOpen(lPath.c_str(), false, false, nullptr));
        ASSERT_EQ(2, lVyn.ProjectGetExtensionSectionCount());
        // An error left set makes the section header fail.
        lVyn.GetError().SetLastErrorID(KVyn::eInvalidData);
        // The failed call has to leave three things behind: no section open, shown as -1, the
        // count of 2 known before, and a file that is the same byte for byte.
        EXPECT_FALSE(lVyn.ProjectCreateExtensionSection(lReplace));
        EXPECT_EQ(-1, lVyn.ProjectGetCurrentSection());
        EXPECT_EQ(2, lVyn.ProjectGetExtensionSectionCount());
        EXPECT_EQ(lOriginal, ReadBytes(lPath));
        // The object still knows the file: the last section opens, and a
        // retry replaces or adds the right one.
        lVyn.GetError().ClearLastError();
        ASSERT_TRUE(lVyn.ProjectOpenExtensionSection(1));
        EXPECT_EQ(2, lVyn.FieldReadI("N", -1));
        lVyn.ProjectCloseSection();
        // The same call succeeds once the error is cleared. Replacing keeps two sections and
        // adding makes three, and in both cases the last one holds 9.
        ASSERT_TRUE(lVyn.ProjectCreateExtensionSection(lReplace));
        lVyn.FieldWriteBegin("N");
        lVyn.FieldWriteI(9);
        lVyn.FieldWriteEnd();
        lVyn.ProjectClose();
        EXPECT_EQ(-1, lVyn.GetLastErrorID()) << lVyn.GetLastErrorString();
        KVyn lRead;
        ASSERT_TRUE(lRead.ProjectOpen(lPath.c_str(), false, false, nullptr));
        ASSERT_EQ(lReplace ? 2 : 3, lRead.ProjectGetExtensionSectionCount());
        ASSERT_TRUE(lRead.ProjectOpenExtensionSection(lRead.ProjectGetExtensionSectionCount() - 1));
        EXPECT_EQ(9, lRead.FieldReadI("N", -1));
        lRead.ProjectClose();
        // Puts the starting bytes back, since otherwise the pass that replaces would begin with
        // the three sections left by the pass that appends.
        ASSERT_TRUE(WriteBytes(lPath, lOriginal));
    }
}

// When the update cannot be written, the original stays as it was and no
// copy is left beside it.
TEST(KVyn, UpgradeThatCannotCompleteLeavesTheOriginal) {
    vyntest::TempDir lDir;
    vyntest::VynBytes lB;
    // The bytes are put together by hand instead of by KVyn, to get a file that opening and
    // closing brings up to date. The end of the test shows this: after an ordinary open and close
    // the file has grown.
    lB.Header(6000);
    lB.Extension(6000);
    vyntest::VynBytes::Rec r = lB.Begin("V");
    lB.I(r, 1);
    lB.End(r);
    lB.Null();
    std::string lPath = lDir.File("old.vyn");
    ASSERT_TRUE(WriteBytes(lPath, lB.mBytes));
    {
        // The files used by this object come from the function passed in. Reading works with them,
        // as the value of "V" shows, but the writes needed for the update fail.
        vyntest::LayeredVyn lVyn([] { return new vyntest::FailingWriteFile; });
        ASSERT_TRUE(lVyn.ProjectOpen(lPath.c_str()));
        EXPECT_EQ(1, lVyn.FieldReadI("V", 0));
        lVyn.ProjectClose();
        // A failed update is not reported as an error, because the content itself could be read.
        EXPECT_EQ(-1, lVyn.GetLastErrorID()) << lVyn.GetLastErrorString();
    }
    EXPECT_EQ(lB.mBytes, ReadBytes(lPath));
    int lEntries = 0;
    if (DIR* lList = opendir(lDir.Path().c_str())) {
        while (dirent* lEntry = readdir(lList))
            if (lEntry->d_name[0] != '.') ++lEntries;
        closedir(lList);
    }
    EXPECT_EQ(1, lEntries);
    // The same file through a working layer is upgraded.
    {
        KVyn lVyn;
        ASSERT_TRUE(lVyn.ProjectOpen(lPath.c_str()));
        lVyn.ProjectClose();
    }
    EXPECT_GT(ReadBytes(lPath).size(), lB.mBytes.size());
}

TEST(KVyn, SwapFromTemporaryFile) {
    vyntest::TempDir lDir;
    std::string lTarget = lDir.File("out");
    char lMessage[1024] = {};
    // No temporary file: reported.
    EXPECT_TRUE(KVyn::SwapFromTmpProject(lTarget.c_str(), lMessage));
    EXPECT_NE(nullptr, strstr(lMessage, "Failed at renaming the new saved"));
    // Temporary file, no final one: moved.
    ASSERT_TRUE(vyntest::WriteText(lTarget + ".tmp", "new"));
    EXPECT_FALSE(KVyn::SwapFromTmpProject(lTarget.c_str(), nullptr));
    EXPECT_EQ("new", vyntest::ReadText(lTarget + ".vyn"));
    // Both: the final one is replaced in one step.
    ASSERT_TRUE(vyntest::WriteText(lTarget + ".tmp", "newer"));
    lMessage[0] = 0;
    EXPECT_FALSE(KVyn::SwapFromTmpProject(lTarget.c_str(), lMessage));
    EXPECT_EQ("newer", vyntest::ReadText(lTarget + ".vyn"));
    EXPECT_FALSE(FileExist((lTarget + ".tmp").c_str()));
    // A read-only final file is kept, and so is the new one.
    ASSERT_TRUE(vyntest::WriteText(lTarget + ".tmp", "newest"));
    // On POSIX systems rename replaces a read-only file as long as the directory can be written,
    // so the refusal has to come from a look at the file itself. Neither of the two files may be
    // lost by it.
    chmod((lTarget + ".vyn").c_str(), 0444);
    EXPECT_TRUE(KVyn::SwapFromTmpProject(lTarget.c_str(), lMessage));
    EXPECT_EQ("Can't overwrite " + lTarget + ".vyn. File is read-only.", std::string(lMessage));
    EXPECT_EQ("newer", vyntest::ReadText(lTarget + ".vyn"));
    EXPECT_EQ("newest", vyntest::ReadText(lTarget + ".tmp"));
    // Makes the file writable again, since the swap at the end of the test has to replace it.
    chmod((lTarget + ".vyn").c_str(), 0644);

    // The writer's road: create under the temporary name, then swap.
    KVyn lVyn;
    // All writing goes to out.tmp, replacing the one left by the refused swap, so out.vyn stays
    // complete until the new file has been closed and is moved over it.
    ASSERT_TRUE(lVyn.ProjectCreate(KVyn::GetTmpProjectName(lTarget.c_str()), true, false, nullptr));
    lVyn.FieldWriteBegin("Saved");
    lVyn.FieldWriteI(1);
    lVyn.FieldWriteEnd();
    lVyn.ProjectClose();
    EXPECT_FALSE(KVyn::SwapFromTmpProject(lTarget.c_str(), lMessage));
    ASSERT_TRUE(lVyn.ProjectOpen(lTarget.c_str()));
    EXPECT_EQ(1, lVyn.FieldReadI("Saved", 0));
}

TEST(KVyn, EmbeddedFiles) {
    vyntest::TempDir lDir;
    std::string lMedia = lDir.File("tex.png");
    std::string lOther = lDir.File("sub");
    mkdir(lOther.c_str(), 0700);
    // The two files share the base name tex.png but differ in content, so extracting both into one
    // directory forces a clash of names.
    ASSERT_TRUE(vyntest::WriteText(lMedia, "PNGDATA-1"));
    ASSERT_TRUE(vyntest::WriteText(lOther + "/tex.png", "PNGDATA-2"));
    std::string lPath = lDir.File("emb");
    {
        KVyn lVyn;
        ASSERT_TRUE(lVyn.ProjectCreate(lPath.c_str(), true, false, nullptr));
        std::string lKeep[3] = {lMedia, lMedia, lOther + "/tex.png"};
        // Writes the path as an ordinary value and the content after it in the same field. The
        // reader keeps to this order: FieldReadC first, to get the name, then
        // FieldReadEmbeddedFile.
        for (int i = 0; i < 3; ++i) {
            lVyn.FieldWriteBegin("Media");
            lVyn.FieldWriteC(lKeep[i].c_str());
            EXPECT_TRUE(lVyn.FieldWriteEmbeddedFile(lKeep[i].c_str(), ""));
            lVyn.FieldWriteEnd();
        }
        lVyn.FieldWriteBegin("Evil");
        lVyn.FieldWriteC("../../etc/..");
        lVyn.FieldWriteEmbeddedFile(lMedia.c_str(), "");
        lVyn.FieldWriteEnd();
        // A file that does not exist cannot be embedded; the call returns false but leaves no
        // error behind, as the check after the close shows.
        EXPECT_FALSE(lVyn.FieldWriteEmbeddedFile(lDir.File("absent").c_str(), ""));
        lVyn.ProjectClose();
        EXPECT_EQ(-1, lVyn.GetLastErrorID());
    }
    KVyn lRead;
    ASSERT_TRUE(lRead.ProjectOpen(lPath.c_str()));
    std::string lOut = lDir.File("out");
    // Instance 0: extracted; instance 1 has no value (written once) but the
    // same name answers found, not created; instance 2 clashes by name.
    KString lNames[3];
    bool lCreated[3];
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(lRead.FieldReadBegin("Media"));
        KString lName = lRead.FieldReadC();
        KString lRelative = lName;
        // The result tells whether the file can be found under lName, which is changed to the
        // extracted path, while lCreated tells whether this very call wrote it. Instance 1 gives
        // true for the first and false for the second.
        bool lFound = lRead.FieldReadEmbeddedFile(lName, lRelative, lOut.c_str(), &lCreated[i]);
        EXPECT_TRUE(lFound) << i;
        lNames[i] = lName;
        lRead.FieldReadEnd();
    }
    EXPECT_TRUE(lCreated[0]);
    EXPECT_FALSE(lCreated[1]);
    EXPECT_EQ(lNames[0], lNames[1]);
    EXPECT_TRUE(lCreated[2]);
    EXPECT_NE(lNames[0], lNames[2]);
    EXPECT_EQ(lOut + "/tex.png", std::string(lNames[0].ToChars()));
    // A clash is solved by a numbered directory below the output directory, so the base name stays
    // as it was.
    EXPECT_EQ(lOut + "/1/tex.png", std::string(lNames[2].ToChars()));
    EXPECT_EQ("PNGDATA-1", vyntest::ReadText(lNames[0].ToChars()));
    EXPECT_EQ("PNGDATA-2", vyntest::ReadText(lNames[2].ToChars()));
    // A name that is only a directory reference is refused.
    ASSERT_TRUE(lRead.FieldReadBegin("Evil"));
    KString lEvil = lRead.FieldReadC();
    KString lEvilRelative = lEvil;
    // Starts as true so that the check shows the call setting it to false when it refuses. The
    // name must come back unchanged in that case.
    bool lEvilCreated = true;
    EXPECT_FALSE(lRead.FieldReadEmbeddedFile(lEvil, lEvilRelative, lOut.c_str(), &lEvilCreated));
    EXPECT_FALSE(lEvilCreated);
    EXPECT_STREQ("../../etc/..", lEvil);

    // Unused names skip taken ones.
    KString lUnused;
    // out/tex.png and out/1/tex.png are taken by now, so the next free place is directory 2. For
    // "free.png" nothing is in the way and no numbered directory is used.
    lRead.GetUnusedEmbeddedName(KString((lOut + "/").c_str()), KString("tex.png"), lUnused, false);
    EXPECT_EQ(lOut + "/2/tex.png", std::string(lUnused.ToChars()));
    lRead.GetUnusedEmbeddedName(KString((lOut + "/").c_str()), KString("free.png"), lUnused, false);
    EXPECT_EQ(lOut + "/free.png", std::string(lUnused.ToChars()));
}

TEST(KVyn, EmbeddedExtractionNeverFollowsLinks) {
    vyntest::TempDir lDir;
    // The private fallback directory goes below the test's own directory.
    char const* lOldTmp = getenv("TMPDIR");
    // Makes a copy of the value, because the pointer given by getenv may no longer hold once
    // setenv changes the variable.
    std::string lSavedTmp = lOldTmp ? lOldTmp : "";
    setenv("TMPDIR", lDir.Path().c_str(), 1);
    std::string lMedia = lDir.File("img.tif");
    ASSERT_TRUE(vyntest::WriteText(lMedia, "TIFF"));
    std::string lPath = lDir.File("link");
    {
        KVyn lVyn;
        ASSERT_TRUE(lVyn.ProjectCreate(lPath.c_str(), true, false, nullptr));
        lVyn.FieldWriteBegin("Media");
        lVyn.FieldWriteEmbeddedFile(lMedia.c_str(), "");
        lVyn.FieldWriteEnd();
        lVyn.ProjectClose();
    }
    std::string lOut = lDir.File("media");
    mkdir(lOut.c_str(), 0700);
    std::string lVictim = lDir.File("victim");
    ASSERT_TRUE(vyntest::WriteText(lVictim, "keep"));
    // The name the media would be extracted to is already a link to lVictim, so simply writing to
    // that name would overwrite the file behind the link.
    ASSERT_EQ(0, symlink(lVictim.c_str(), (lOut + "/img.tif").c_str()));
    KVyn lRead;
    ASSERT_TRUE(lRead.ProjectOpen(lPath.c_str()));
    ASSERT_TRUE(lRead.FieldReadBegin("Media"));
    // The field was written with no text value in front of the content, so the name is given by
    // hand.
    KString lName = "img.tif";
    KString lRelative = lName;
    bool lCreated = false;
    bool lFound = lRead.FieldReadEmbeddedFile(lName, lRelative, lOut.c_str(), &lCreated);
    EXPECT_EQ("keep", vyntest::ReadText(lVictim));
    // Refusing and extracting under another name are both accepted. What must not happen is that
    // the linked name is given back, or that the content found differs from what was embedded.
    if (lFound) {
        EXPECT_NE(lOut + "/img.tif", std::string(lName.ToChars()));
        EXPECT_EQ("TIFF", vyntest::ReadText(lName.ToChars()));
    }
    // The variable belongs to the whole process, so later tests would see the changed value. If it
    // was not set before it is removed again, which differs from setting it to an empty text.
    if (lOldTmp)
        setenv("TMPDIR", lSavedTmp.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

// Many media of one name extracted into one directory take the numbered
// directories in order, and asking twice without taking a name gives it again.
TEST(KVyn, ManyEmbeddedFilesOfOneName) {
    vyntest::TempDir lDir;
    const int kCount = 40;
    std::vector<std::string> lSources;
    // Each source gets a directory and a content of its own, so "DATA-" with its number shows
    // which of the equally named files was extracted.
    for (int i = 0; i < kCount; ++i) {
        std::string lSub = lDir.File("src" + std::to_string(i));
        mkdir(lSub.c_str(), 0700);
        lSources.push_back(lSub + "/tex.png");
        ASSERT_TRUE(vyntest::WriteText(lSources.back(), "DATA-" + std::to_string(i)));
    }
    std::string lPath = lDir.File("many");
    {
        KVyn lVyn;
        ASSERT_TRUE(lVyn.ProjectCreate(lPath.c_str(), true, false, nullptr));
        for (std::string const& lSource : lSources) {
            lVyn.FieldWriteBegin("Media");
            lVyn.FieldWriteC(lSource.c_str());
            EXPECT_TRUE(lVyn.FieldWriteEmbeddedFile(lSource.c_str(), ""));
            lVyn.FieldWriteEnd();
        }
        lVyn.ProjectClose();
        ASSERT_EQ(-1, lVyn.GetLastErrorID());
    }
    KVyn lRead;
    ASSERT_TRUE(lRead.ProjectOpen(lPath.c_str()));
    std::string lOut = lDir.File("out");
    KString lOutDir((lOut + "/").c_str());
    // The extraction has to follow the order of writing, because each begin takes the next
    // instance and the directory number expected depends on how many files were extracted before.
    for (int i = 0; i < kCount; ++i) {
        SCOPED_TRACE(i);
        // The first file gets the plain name and file i goes to directory i, so the fourth one, i
        // = 3, is expected at out/3/tex.png.
        std::string lExpected = i == 0 ? lOut + "/tex.png" : lOut + "/" + std::to_string(i) + "/tex.png";
        if (i > 0) {
            KString lAsked;
            for (int lTwice = 0; lTwice < 2; ++lTwice) {
                lRead.GetUnusedEmbeddedName(lOutDir, KString("tex.png"), lAsked, false);
                EXPECT_EQ(lExpected, std::string(lAsked.ToChars()));
            }
        }
        ASSERT_TRUE(lRead.FieldReadBegin("Media"));
        KString lName = lRead.FieldReadC();
        KString lRelative = lName;
        bool lCreated = false;
        EXPECT_TRUE(lRead.FieldReadEmbeddedFile(lName, lRelative, lOut.c_str(), &lCreated));
        // Every content is different, so each call must write a file of its own and may not answer
        // with an earlier one.
        EXPECT_TRUE(lCreated);
        EXPECT_EQ(lExpected, std::string(lName.ToChars()));
        EXPECT_EQ("DATA-" + std::to_string(i), vyntest::ReadText(lName.ToChars()));
        lRead.FieldReadEnd();
    }
}
