// Drawings from packaged sample collections (found through the package
// manager; skipped when absent): every one reads, its 2D entities passed
// over, and leaves a scene the checker passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/formats/geometry/dxf/kvynreaderdxftesting.h"

namespace {

// The package's files ending in ".dxf", sorted.
std::vector<std::string> PackageDrawings(char const* pPackage) {
    std::vector<std::string> lFiles;
    std::string const lCommand = std::string("dpkg -L ") + pPackage + " 2>/dev/null";
    FILE* lList = popen(lCommand.c_str(), "r");
    if (!lList) return lFiles;
    char lLine[4096];
    while (fgets(lLine, sizeof lLine, lList)) {
        std::string lPath(lLine);
        while (!lPath.empty() && (lPath.back() == '\n' || lPath.back() == '\r')) lPath.pop_back();
        if (lPath.size() > 4 && lPath.compare(lPath.size() - 4, 4, ".dxf") == 0) lFiles.push_back(lPath);
    }
    pclose(lList);
    std::sort(lFiles.begin(), lFiles.end());
    return lFiles;
}

void ReadAll(std::vector<std::string> const& pFiles) {
    for (std::string const& lPath : pFiles) {
        SCOPED_TRACE(lPath);
        for (dxftest::Options const& lWay : {dxftest::ByLayer(), dxftest::ByEntity(), dxftest::ByBlock()}) {
            dxftest::Result lResult = dxftest::ReadPath(lPath, lWay);
            EXPECT_TRUE(lResult.mOpened);
            EXPECT_TRUE(lResult.mRead) << lResult.mMessage;
            EXPECT_EQ("", lResult.mCheck);
        }
    }
}

TEST(DxfSamples, EveryTestingDrawing) {
    std::vector<std::string> const lFiles = PackageDrawings("openscad-testing-data");
    if (lFiles.empty()) GTEST_SKIP() << "no sample drawings installed";
    ReadAll(lFiles);
}

// Every fortieth drawing of the library collection, in name order.
TEST(DxfSamples, FixedSubsetOfTheLibrary) {
    std::vector<std::string> const lAll = PackageDrawings("librecad-data");
    if (lAll.empty()) GTEST_SKIP() << "no library drawings installed";
    std::vector<std::string> lSubset;
    for (size_t i = 0; i < lAll.size(); i += 40) lSubset.push_back(lAll[i]);
    ReadAll(lSubset);
}

}  // namespace
