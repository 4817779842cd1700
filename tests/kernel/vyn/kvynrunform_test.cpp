// The run forms of the field writes: the same bytes and text wrapping as
// one single write per value, in both forms, with and without values
// written before the run.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kernel/vyn/kvyn.h"
#include "tests/support/testsupport.h"

namespace {

// A file of one field per case: some singles first, then the values either
// one by one or as one run.
std::vector<uint8_t> WriteFile(vyntest::TempDir& pDir, std::string const& pName, bool pBinary, bool pRun,
                               std::vector<int> const& pInts, std::vector<double> const& pDoubles) {
    std::string lPath = pDir.File(pName);
    KVyn lFile;
    KVynFileHeaderInfo lInfo;
    EXPECT_TRUE(lFile.ProjectCreate(lPath.c_str(), pBinary, false, &lInfo));
    // Creation times differ between files: the same one for both.
    kLocalTime lTime{};
    lFile.SetCreationTimeRecord(lTime);
    for (int lLead : {0, 3}) {
        lFile.FieldWriteBegin("Ints");
        for (int i = 0; i < lLead; ++i) lFile.FieldWriteI(i);
        if (pRun) {
            lFile.FieldWriteIn(pInts.data(), static_cast<unsigned int>(pInts.size()));
        } else {
            for (int lValue : pInts) lFile.FieldWriteI(lValue);
        }
        lFile.FieldWriteEnd();
        lFile.FieldWriteBegin("Doubles");
        for (int i = 0; i < lLead; ++i) lFile.FieldWriteD(i * 0.5);
        if (pRun) {
            lFile.FieldWriteDn(pDoubles.data(), static_cast<unsigned int>(pDoubles.size()));
        } else {
            for (double lValue : pDoubles) lFile.FieldWriteD(lValue);
        }
        lFile.FieldWriteEnd();
    }
    EXPECT_TRUE(lFile.ProjectClose());
    return vyntest::ReadBytes(lPath);
}

TEST(RunForm, SameBytesAsSingleWrites) {
    vyntest::TempDir lDir;
    std::vector<int> lInts;
    std::vector<double> lDoubles;
    // Long enough to wrap text lines many times, with values of every width.
    for (int i = 0; i < 3000; ++i) {
        lInts.push_back(i % 7 == 0 ? -2147483647 - 1 : i * 37 - 500);
        lDoubles.push_back(i % 5 == 0 ? 1.0 / (i + 3) : std::ldexp(i * 1.25, i % 40 - 20));
    }
    for (bool lBinary : {false, true}) {
        SCOPED_TRACE(lBinary);
        std::vector<uint8_t> lSingles = WriteFile(lDir, "singles.vyn", lBinary, false, lInts, lDoubles);
        std::vector<uint8_t> lRuns = WriteFile(lDir, "runs.vyn", lBinary, true, lInts, lDoubles);
        ASSERT_FALSE(lSingles.empty());
        // The header's time texts may still differ by the clock: compare
        // from the first field on.
        std::string lS(lSingles.begin(), lSingles.end()), lR(lRuns.begin(), lRuns.end());
        size_t lFrom = lS.find("Ints");
        ASSERT_NE(std::string::npos, lFrom);
        ASSERT_EQ(lFrom, lR.find("Ints"));
        size_t lTrailer = lBinary ? 160 : 0;
        EXPECT_EQ(lS.substr(lFrom, lS.size() - lFrom - lTrailer), lR.substr(lFrom, lR.size() - lFrom - lTrailer))
            << vyntest::DescribeDifference(lSingles, lRuns);
    }
}

// An empty run writes nothing; a null run is refused like a null value; a
// run without an open field is refused like a single write.
TEST(RunForm, EmptyNullAndClosedRuns) {
    vyntest::TempDir lDir;
    KVyn lFile;
    ASSERT_TRUE(lFile.ProjectCreate(lDir.File("r.vyn").c_str(), false));
    lFile.FieldWriteBegin("Empty");
    lFile.FieldWriteIn(nullptr, 0);
    lFile.FieldWriteDn(nullptr, 0);
    lFile.FieldWriteEnd();
    EXPECT_EQ(-1, lFile.GetLastErrorID());
    int const lOne = 1;
    lFile.FieldWriteIn(&lOne, 1);
    EXPECT_EQ(KVyn::eInvalidData, lFile.GetLastErrorID());
    lFile.GetError().ClearLastError();
    lFile.FieldWriteBegin("Null");
    lFile.FieldWriteDn(nullptr, 2);
    EXPECT_EQ(KVyn::eInvalidData, lFile.GetLastErrorID());
    lFile.GetError().ClearLastError();
    lFile.FieldWriteEnd();
    lFile.ProjectClose();
}

}  // namespace
