// The translator's file test on damaged starts of native files: mutated
// copies of a binary and a text header, read from buffers of their exact
// size (so a read past the end is caught under the sanitisers), never
// claimed wrongly and never read beyond what the host handed over.
#include <gtest/gtest.h>

#include <strings.h>

#include <memory>
#include <random>
#include <string>

#include "hostimport/vynvesktranslator.h"
#include "tests/support/testsupport.h"

namespace vynsdk_400 {
namespace {

TEST(TranslatorFuzz, DamagedHeaders) {
    std::string const lBinary = vyntest::ReadText(vyntest::DataPath("../fuzz/seeds/import-surfaces-gobo.vyn")).substr(0, 64);
    std::string const lText = "; VYN 6.0.0 project file\n;  Tolvane VYN scene interchange file\n";
    ASSERT_TRUE(VynVeskTranslator::StartsLikeNativeFile(lBinary.data(), static_cast<int>(lBinary.size())));
    ASSERT_TRUE(VynVeskTranslator::StartsLikeNativeFile(lText.data(), static_cast<int>(lText.size())));
    std::mt19937 lRandom(4242);
    for (std::string const& lSeed : {lBinary, lText}) {
        for (int lRun = 0; lRun < 2000; ++lRun) {
            std::string lCopy = lSeed;
            int const lEdits = 1 + static_cast<int>(lRandom() % 4);
            for (int e = 0; e < lEdits; ++e) {
                size_t const lAt = lRandom() % lCopy.size();
                switch (lRandom() % 3) {
                    case 0: lCopy[lAt] = static_cast<char>(lRandom()); break;
                    case 1: lCopy.resize(lAt); break;
                    default: lCopy.insert(lAt, 1, static_cast<char>(lRandom())); break;
                }
                if (lCopy.empty()) lCopy = " ";
            }
            std::unique_ptr<char[]> lExact(new char[lCopy.size()]);
            std::copy(lCopy.begin(), lCopy.end(), lExact.get());
            bool const lLooks = VynVeskTranslator::StartsLikeNativeFile(lExact.get(), static_cast<int>(lCopy.size()));
            // Only a start the reader would take for a native file is claimed.
            bool const lMagic = lCopy.compare(0, 20, "Tolvane VYN Binary  ") == 0;
            if (lMagic) {
                EXPECT_TRUE(lLooks);
            }
            if (lLooks && !lMagic && strncasecmp(lCopy.c_str(), "Tolvane VYN Binary  ", 20) != 0) {
                EXPECT_EQ(lCopy[0], ';') << lCopy;
                EXPECT_NE(lCopy.find("project"), std::string::npos) << lCopy;
            }
        }
    }
}

}  // namespace
}  // namespace vynsdk_400
