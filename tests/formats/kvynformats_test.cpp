// The reader and writer of the one format not written yet (3DS): each
// refuses its file with the base's error and touches nothing on disk, so
// the fronts report the format as unsupported.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/geometry/kvynreader3ds.h"
#include "formats/geometry/kvynwriter3ds.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;

namespace {

using ReaderMaker = std::function<KVynReader*(KVynSdkManager&)>;
using WriterMaker = std::function<KVynWriter*(KVynSdkManager&)>;

// Returns a factory rather than an object, because the list is filled before the manager exists.
// The base-class return type lets different reader classes share one list, and the caller owns
// what a call returns.
template <class T>
ReaderMaker Reader() {
    return [](KVynSdkManager& m) -> KVynReader* { return new T(m); };
}
template <class T>
WriterMaker Writer() {
    return [](KVynSdkManager& m) -> KVynWriter* { return new T(m); };
}

TEST(PendingFormats, ReadersRefuseEveryFile) {
    std::vector<ReaderMaker> const lReaders = {
        Reader<KVynReader3DS>(),
    };
    vyntest::TempDir lDir;
    std::string lPath = lDir.File("input.txt");
    // The input really exists, so the refusal below cannot come from a missing file, and its text
    // gives the last check something to compare with.
    ASSERT_TRUE(vyntest::WriteText(lPath, "1 2 3\n"));
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    for (size_t i = 0; i < lReaders.size(); ++i) {
        SCOPED_TRACE(i);
        // The reader is deleted at the end of the pass, before the manager it was built with goes
        // out of scope.
        std::unique_ptr<KVynReader> lReader(lReaders[i](lManager));
        EXPECT_FALSE(lReader->FileOpen(lPath.c_str()));
        EXPECT_EQ(KVynReader::eFileVersionNotSupportedYet, lReader->GetLastErrorID());
        EXPECT_STREQ("File version is not supported yet", lReader->GetLastErrorString());
        EXPECT_FALSE(lReader->IsFileOpen());
        EXPECT_EQ(nullptr, lReader->GetReadOptions(true));
        KStreamOptionsVyn lOptions;
        lScene->GetRootNode()->AddChild(lManager.CreateKVynNode("Kept"));
        // Read without an open file replaces the earlier error with eFileNotOpened, so the checks
        // of the version error have to come before this call.
        EXPECT_FALSE(lReader->Read(*lScene, &lOptions));
        EXPECT_EQ(KVynReader::eFileNotOpened, lReader->GetLastErrorID());
        EXPECT_TRUE(lReader->FileClose());
        EXPECT_EQ("1 2 3\n", vyntest::ReadText(lPath));
    }
}

TEST(PendingFormats, WritersCreateNoFile) {
    std::vector<WriterMaker> const lWriters = {
        Writer<KVynWriter3DS>(),
    };
    vyntest::TempDir lDir;
    // Just a path: nothing may exist there beforehand, or the last check would fail for the wrong
    // reason.
    std::string lPath = lDir.File("output.txt");
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    for (size_t i = 0; i < lWriters.size(); ++i) {
        SCOPED_TRACE(i);
        std::unique_ptr<KVynWriter> lWriter(lWriters[i](lManager));
        EXPECT_FALSE(lWriter->FileCreate(lPath.c_str()));
        EXPECT_EQ(KVynWriter::eFileNotCreated, lWriter->GetLastErrorID());
        EXPECT_STREQ("File not created", lWriter->GetLastErrorString());
        EXPECT_FALSE(lWriter->IsFileOpen());
        EXPECT_EQ(nullptr, lWriter->GetWriteOptions());
        KStreamOptionsVyn lOptions;
        EXPECT_FALSE(lWriter->Write(*lScene, &lOptions));
        EXPECT_TRUE(lWriter->FileClose());
        // access returns 0 for a path that exists, so a nonzero result after create, write and
        // close shows that none of them left even an empty file.
        EXPECT_NE(0, access(lPath.c_str(), F_OK));
    }
}

}  // namespace
