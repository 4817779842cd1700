// Damaged settings files, seeded: whatever the bytes, a load ends without a
// crash or a hang, with 52 entries, a known import type and rates and
// scales the drivers may use, and what it kept saves and loads back alike.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "host/vynveskuserparams.h"
#include "kernel/base/kbaselib.h"
#include "tests/support/testsupport.h"
#include "vesk/veskhost.h"

using vynsdk_400::VynVeskUserParams;

namespace {

// Takes its own copy of the text and makes one to six edits on it. The generator is passed by
// reference, so the cases differ while one seed repeats the same run.
std::string Damage(std::string pText, std::mt19937& pRandom) {
    static char const kPieces[][12] = {"[", "]", "=", ";", "\\", "\\x", "\n", "\r", "\x01", "\x7f", "nan", "1e99",
                                      "-", "9999999", " ", "\t", "[Vesk50]", "\0"};
    int const lEdits = 1 + static_cast<int>(pRandom() % 6);
    // An empty text ends the loop early, since the modulo by its size below would divide by zero.
    for (int e = 0; e < lEdits && !pText.empty(); ++e) {
        size_t const lAt = pRandom() % pText.size();
        switch (pRandom() % 4) {
            case 0: pText[lAt] = static_cast<char>(pRandom() % 256); break;
            case 1: pText.erase(lAt, 1 + pRandom() % 16); break;
            case 2: {
                size_t const lPiece = pRandom() % (sizeof kPieces / sizeof kPieces[0]);
                // The last piece begins with a zero byte and would become an empty string if read
                // as a C string, so it is put in as one explicit character.
                pText.insert(lAt, kPieces[lPiece][0] ? std::string(kPieces[lPiece]) : std::string(1, '\0'));
                break;
            }
            default: pText.resize(lAt); break;
        }
    }
    return pText;
}

// The assertion on the count leaves only this function, not the calling test.
void ExpectUsable(VynVeskUserParams& pParams, std::string const& pWhat) {
    ASSERT_EQ(52, pParams.GetNbParameters()) << pWhat;
    EXPECT_GE(pParams.GetImportType(), 0) << pWhat;
    EXPECT_LE(pParams.GetImportType(), 2) << pWhat;
    for (bool lImport : {false, true}) {
        EXPECT_TRUE(VynVeskUserParams::IsValidRate(pParams.GetResamplingRate(lImport))) << pWhat;
        EXPECT_TRUE(VynVeskUserParams::IsValidMasterScale(pParams.GetMasterScale(lImport))) << pWhat;
    }
}

TEST(VynVeskUserParamsFuzz, DamagedFilesLoadSafely) {
    vesk::ResetSession();
    vyntest::TempDir lDir;
    KLib_SetConfigDirectory(lDir.Path().c_str());
    std::string const lPath = lDir.File(VynVeskUserParams::GetRegistryPath().ToChars());
    std::string lGolden;
    {
        // The object's destructor saves again, so this block ends before the loop writes its first
        // damaged file.
        VynVeskUserParams lParams;
        lParams.SetResamplingRate(24.0, false);
        lParams.SetMasterScale(2.5, true);
        lParams.SetStringParam(24, "kMerge");
        ASSERT_TRUE(lParams.Save());
        lGolden = "[Other]\nkey = 1\n\n" + vyntest::ReadText(lPath);
    }
    std::mt19937 lRandom(37);
    for (int i = 0; i < 100; ++i) {
        std::string const lDamaged = Damage(lGolden, lRandom);
        ASSERT_TRUE(vyntest::WriteText(lPath, lDamaged));
        std::string const lWhat = "case " + std::to_string(i);
        VynVeskUserParams lParams;
        ExpectUsable(lParams, lWhat);
        std::vector<std::string> lLoaded;
        for (int k = 0; k < 52; ++k) lLoaded.push_back(lParams.GetStringParam(static_cast<unsigned int>(k)).ToChars());
        // Save replaces entry 24 with the name of the current import type, so unknown text loaded
        // there is expected back as the name of the type it fell back to.
        lLoaded[24] = VynVeskUserParams::LoadModeToString(lParams.GetImportType()).ToChars();
        ASSERT_TRUE(lParams.Save()) << lWhat;

        // Both objects save at the end of the pass; the next pass overwrites the file before it
        // builds a new one.
        VynVeskUserParams lBack;
        ExpectUsable(lBack, lWhat);
        // Entries 0 and 1 are unit texts that a load recomputes, so they are left out.
        for (unsigned int k = 2; k < 52; ++k) {
            // Doubles come back in their written form ("1.0000" as "1.000000").
            if (lBack.Entry(k)->mType == vynsdk_400::KVynUserParamEntry::kDouble) {
                EXPECT_EQ(static_cast<float>(atof(lLoaded[k].c_str())), static_cast<float>(lBack.GetDoubleParam(k)))
                    << lWhat << " entry " << k;
            } else {
                EXPECT_EQ(lLoaded[k], lBack.GetStringParam(k).ToChars()) << lWhat << " entry " << k;
            }
        }
        if (HasFailure()) break;
    }
    KLib_SetConfigDirectory("");
}

}  // namespace
