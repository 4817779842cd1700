// Both native writers: binary by default, the mode they are given, default
// native options, and a refused create that leaves nothing on disk until the
// sections are written.
#include <gtest/gtest.h>

#include <dirent.h>

#include <memory>

#include "nativeio/kstreamoptionsvyn.h"
#include "nativeio/kvynexporter.h"
#include "nativewriter/kvynwritervyn.h"
#include "nativewriter/kvynwritervyn6.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;

namespace {

bool IsEmptyDirectory(std::string const& pPath) {
    DIR* lDir = opendir(pPath.c_str());
    if (!lDir) return false;
    int lCount = 0;
    while (dirent* lEntry = readdir(lDir)) {
        std::string lName = lEntry->d_name;
        if (lName != "." && lName != "..") ++lCount;
    }
    closedir(lDir);
    return lCount == 0;
}

template <class Writer>
void CheckWriter() {
    vyntest::TempDir lDir;
    KVynSdkManager lManager;
    KVynExporter lExporter(lManager);
    KVynScene* lScene = lManager.CreateKVynScene();
    Writer lWriter(lManager, lExporter);
    EXPECT_EQ(Writer::kBinary, lWriter.GetExportMode());
    EXPECT_EQ(&lExporter, lWriter.GetExporter());
    for (auto lMode : {Writer::kAscii, Writer::kEncrypted, Writer::kBinary}) {
        lWriter.SetExportMode(lMode);
        EXPECT_EQ(lMode, lWriter.GetExportMode());
    }

    EXPECT_FALSE(lWriter.IsFileOpen());
    EXPECT_FALSE(lWriter.FileClose());
    EXPECT_EQ(KVynWriter::eFileNotOpened, lWriter.GetLastErrorID());
    EXPECT_FALSE(lWriter.FileCreate(lDir.File("out.vyn").c_str()));
    EXPECT_EQ(KVynWriter::eFileNotCreated, lWriter.GetLastErrorID());
    EXPECT_STREQ("File not created", lWriter.GetLastErrorString());
    EXPECT_FALSE(lWriter.IsFileOpen());
    EXPECT_TRUE(IsEmptyDirectory(lDir.Path()));

    // Default native options, the caller's to destroy.
    std::unique_ptr<KStreamOptions, void (*)(KStreamOptions*)> lOptions(lWriter.GetWriteOptions(),
                                                                          [](KStreamOptions* p) { p->Destroy(0); });
    ASSERT_NE(nullptr, lOptions.get());
    ASSERT_TRUE(lOptions->Is(KStreamOptionsVyn::StaticClassId()));
    auto* lNative = static_cast<KStreamOptionsVyn*>(lOptions.get());
    EXPECT_TRUE(lNative->GetOption(KStreamOptionsVyn::kAttributes));
    EXPECT_FALSE(lNative->GetOption(KStreamOptionsVyn::kNodeAnimation));
    EXPECT_FALSE(lNative->GetOption(KStreamOptionsVyn::kEmbedMedia));

    // No options: error 4; options but no file: nothing written, false.
    EXPECT_FALSE(lWriter.Write(*lScene, nullptr));
    EXPECT_EQ(KVynWriter::eStreamOptionsNotSet, lWriter.GetLastErrorID());
    EXPECT_FALSE(lWriter.Write(*lScene, lOptions.get()));
    EXPECT_EQ(KVynWriter::eFileNotCreated, lWriter.GetLastErrorID());
}

TEST(NativeWriters, Version6Writer) { CheckWriter<KVynWriterVyn6>(); }

TEST(NativeWriters, Version5Writer) { CheckWriter<KVynWriterVyn>(); }

}  // namespace
