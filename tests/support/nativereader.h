// A native reader over a hand-made file, positioned in its main section
// with the layout a test asks for, so one section reader can be run alone.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "nativeio/ivynobject.h"
#include "fronts/kvynimporter.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "scene/kvynsdkmanager.h"
#include "tests/support/nativefile.h"

namespace vyntest {

struct NativeReaderTest : ::testing::Test {
    NativeReaderTest() : mImporter(mManager), mReader(mManager, mImporter) {}

    // The file open with its main section, the layout set by hand.
    vynsdk_400::IVynObject& Open(std::string const& pPath, bool pVersion5) {
        EXPECT_TRUE(mReader.FileOpen(pPath.c_str())) << mReader.GetLastErrorString();
        vynsdk_400::IVynObject* lObject = mReader.GetObjectLayer();
        EXPECT_NE(nullptr, lObject);
        EXPECT_TRUE(lObject->ProjectOpenMainSection());
        lObject->SetIsBeforeVersion6(pVersion5);
        return *lObject;
    }
    // Writes the main section through pBody and opens the file.
    vynsdk_400::IVynObject& OpenWith(NativeBody const& pBody, bool pVersion5, bool pBinary = true,
                                     int pVersion = 6000) {
        std::string lPath = WriteNativeFile(mDir, "f" + std::to_string(mFiles++) + ".vyn", pVersion, pBinary, pBody);
        if (mReader.IsFileOpen()) mReader.FileClose();
        return Open(lPath, pVersion5);
    }

    TempDir mDir;
    vynsdk_400::KVynSdkManager mManager;
    vynsdk_400::KVynImporter mImporter;
    vynsdk_400::KVynReaderVyn mReader;
    int mFiles = 0;
};

}  // namespace vyntest
