// Temporary scene files for the curve storage tests.
#pragma once

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "kernel/vyn/kvyn.h"
#include "tests/support/testsupport.h"

namespace curvetest {

struct VynFiles {
    vyntest::TempDir mDir;
    int mCount = 0;
    // A new file whose main section holds what pWrite writes.
    std::string Write(bool pBinary, std::function<void(KVyn&)> const& pWrite) {
        std::string lPath = mDir.File("f" + std::to_string(mCount++));
        KVyn lVyn;
        EXPECT_TRUE(lVyn.ProjectCreate(lPath.c_str(), pBinary, false, nullptr));
        pWrite(lVyn);
        EXPECT_EQ(-1, lVyn.GetLastErrorID()) << lVyn.GetLastErrorString();
        lVyn.ProjectClose();
        return lPath;
    }
    std::unique_ptr<KVyn> Open(std::string const& pPath) {
        std::unique_ptr<KVyn> lVyn(new KVyn);
        EXPECT_TRUE(lVyn->ProjectOpen(pPath.c_str())) << lVyn->GetLastErrorString();
        return lVyn;
    }
    static std::string Text(std::string const& pPath) {
        // The token layer adds its extension to a bare name.
        std::ifstream lIn(pPath + ".vyn", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(lIn), std::istreambuf_iterator<char>());
    }
};

}  // namespace curvetest
