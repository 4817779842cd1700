// The export front: states onto native options, the file mode, writers'
// errors translated, and a failed export leaving the file it would replace
// as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <dirent.h>
#include <string>
#include <vector>

#include "formats/geometry/dxf/kstreamoptionsdxf.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "fronts/kvynexporter.h"
#include "nativeio/kvynwriter.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;

namespace {

// Names come in the order readdir gives, which is unspecified, so callers compare a list of one
// name or just the size. A directory that cannot be opened gives an empty list.
std::vector<std::string> DirectoryEntries(std::string const& pPath) {
    std::vector<std::string> lNames;
    if (DIR* lDir = opendir(pPath.c_str())) {
        while (dirent* lEntry = readdir(lDir)) {
            // The name is copied at once, because the next readdir may overwrite the entry.
            std::string lName = lEntry->d_name;
            if (lName != "." && lName != "..") lNames.push_back(lName);
        }
        closedir(lDir);
    }
    return lNames;
}

// What a scripted writer does and what it saw.
struct WriterScript {
    // Zero cannot mean "no error" here, since 0 is itself one of the error numbers the tests
    // script.
    int mCreateError = -1;  // -1: the file is created
    bool mWriteFails = false;
    bool mCloseFails = false;
    int mWritersMade = 0;
    std::vector<std::string> mCreatedNames;
    std::vector<bool> mOptionsSeen;  // options 0-11 of the last write
};

// Writes "partial" on creation and "complete" on a successful write, so a
// test sees whether an unfinished file ever reached the target.
class ScriptedWriter : public KVynWriter {
public:
    // The script is held by reference and must outlive the writer. The tests declare it before the
    // exporter for that reason.
    ScriptedWriter(KVynSdkManager& pManager, WriterScript& pScript) : KVynWriter(pManager), mScript(pScript) {}
    // Closing twice does no harm: FileClose returns early once mFile is null.
    ~ScriptedWriter() override { FileClose(); }

    bool FileCreate(char const* pName) override {
        // The name is recorded before the scripted failure, so refused attempts are listed as
        // well.
        mScript.mCreatedNames.push_back(pName);
        if (mScript.mCreateError >= 0) {
            mError.SetLastError(mScript.mCreateError, "scripted create failure");
            return false;
        }
        mFile = fopen(pName, "wb");
        if (!mFile) return false;
        fputs("partial", mFile);
        return true;
    }
    // The stream is really closed even when a failure is scripted. Only the result changes, so no
    // handle stays open.
    bool FileClose() override {
        if (!mFile) return false;
        fclose(mFile);
        mFile = nullptr;
        return !mScript.mCloseFails;
    }
    bool IsFileOpen() override { return mFile != nullptr; }
    KStreamOptions* GetWriteOptions() override { return KStreamOptionsVynCreate(); }
    bool Write(KVynScene&, KStreamOptions* pOptions) override {
        mScript.mOptionsSeen.clear();
        // The class is checked before the cast. Null options or those of another class leave the
        // list empty.
        if (pOptions && pOptions->Is(KStreamOptionsVyn::StaticClassId()))
            for (int i = 0; i < KStreamOptionsVyn::kOptionCount; ++i)
                mScript.mOptionsSeen.push_back(
                    static_cast<KStreamOptionsVyn*>(pOptions)->GetOption(static_cast<KStreamOptionsVyn::EOption>(i)));
        mMessage = "scripted message";
        if (mScript.mWriteFails) {
            // The error has a text of its own, so that a test can tell whether the front passes it
            // on or replaces it. The options were recorded before this point, so a failed write
            // shows them too.
            mError.SetLastError(eUnidentifiedError, "field name longer than 255 bytes (object \"Model::A\")");
            return false;
        }
        fputs(" complete", mFile);
        return true;
    }

private:
    WriterScript& mScript;
    FILE* mFile = nullptr;
};

// Runs the real export front over a scripted writer, so that the handling of files and errors is
// tested without any real format.
class ScriptedExporter : public KVynExporter {
public:
    ScriptedExporter(KVynSdkManager& pManager, WriterScript& pScript) : KVynExporter(pManager), mScript(pScript) {}

protected:
    KVynWriter* CreateWriter(int pFormat) override {
        // An index outside the table gives no writer and is not counted in mWritersMade.
        if (pFormat < 0 || pFormat >= kFileFormatCount) return nullptr;
        ++mScript.mWritersMade;
        return new ScriptedWriter(GetSdkManager(), mScript);
    }

private:
    WriterScript& mScript;
};

// mTarget is built from mDir and mScene from mManager, so the sources have to be declared first.
struct ExporterFiles : ::testing::Test {
    vyntest::TempDir mDir;
    KVynSdkManager mManager;
    KVynScene* mScene = mManager.CreateKVynScene();
    std::string mTarget = mDir.File("scene.vyn");

    void SetUp() override {
        ASSERT_TRUE(vyntest::WriteText(mTarget, "old scene"));
        // The mode is set explicitly after writing, as the umask would shape it otherwise. The
        // tests that replace the file look for this 0640 afterwards.
        chmod(mTarget.c_str(), 0640);
    }
    // The old file as it was and nothing else beside it.
    void ExpectOldFileAlone() {
        EXPECT_EQ("old scene", vyntest::ReadText(mTarget));
        // The whole listing is compared, so a leftover temporary file fails the test just as a
        // missing target does.
        EXPECT_EQ(std::vector<std::string>{"scene.vyn"}, DirectoryEntries(mDir.Path()));
    }
};

TEST(Exporter, StatesMapOntoNativeOptions) {
    KVynSdkManager lManager;
    KVynExporter lExporter(lManager);
    KStreamOptionsVyn lOptions;
    lExporter.SetExportOptionsInfo(&lOptions);
    // A fresh exporter: 0-9 on, node animation (no state) and embedding off.
    for (int i = 0; i < KStreamOptionsVyn::kOptionCount; ++i)
        EXPECT_EQ(i <= 9, lOptions.GetOption(static_cast<KStreamOptionsVyn::EOption>(i))) << i;
    EXPECT_FALSE(lOptions.mPasswordEnable);

    // Each state alone flipped: the one option it sets.
    int const kOptionOfState[KVynExporter::kExportStateCount] = {0, 1, 2, 11, 3, 4, 5, 6, 7, 8, 9};
    for (int lState = 0; lState < KVynExporter::kExportStateCount; ++lState) {
        SCOPED_TRACE(lState);
        // The reset undoes the flip of the round before, so one state at a time differs from the
        // defaults.
        lExporter.ResetConfiguration();
        auto lIndex = static_cast<KVynExporter::EExportState>(lState);
        lExporter.SetState(lIndex, !lExporter.GetState(lIndex));
        lExporter.SetExportOptionsInfo(&lOptions);
        KStreamOptionsVyn lDefaults;
        // lOptions was filled before this second reset and keeps the flipped state, while
        // lDefaults takes the fresh ones. For state 3 the two must differ at option 11 and nowhere
        // else.
        lExporter.ResetConfiguration();
        lExporter.SetExportOptionsInfo(&lDefaults);
        for (int i = 0; i < KStreamOptionsVyn::kOptionCount; ++i) {
            auto lOption = static_cast<KStreamOptionsVyn::EOption>(i);
            EXPECT_EQ(i == kOptionOfState[lState], lOptions.GetOption(lOption) != lDefaults.GetOption(lOption)) << i;
        }
    }
    // The states run from 0 to 10, so 11 is one past the end: setting it is ignored and reading it
    // gives false.
    lExporter.SetState(static_cast<KVynExporter::EExportState>(11), true);
    EXPECT_FALSE(lExporter.GetState(static_cast<KVynExporter::EExportState>(11)));

    lExporter.SetPassword("pw");
    // The password reaches the options when they are filled, so they are filled again after each
    // change.
    lExporter.SetExportOptionsInfo(&lOptions);
    EXPECT_TRUE(lOptions.mPasswordEnable);
    EXPECT_STREQ("pw", lOptions.mPassword.ToChars());
    lExporter.SetPassword("");
    lExporter.SetExportOptionsInfo(&lOptions);
    EXPECT_FALSE(lOptions.mPasswordEnable);
    EXPECT_STREQ("", lOptions.mPassword.ToChars());
}

TEST(Exporter, FileModeBinarySelectsTheVersion6Rows) {
    KVynSdkManager lManager;
    KVynExporter lExporter(lManager);
    EXPECT_EQ(KVynExporter::kVynBinary, lExporter.GetFileFormat());
    EXPECT_TRUE(lExporter.IsFileModeBinary());
    lExporter.SetFileModeBinary(false);
    EXPECT_EQ(KVynExporter::kVynAscii, lExporter.GetFileFormat());
    EXPECT_FALSE(lExporter.IsFileModeBinary());
    lExporter.SetFileFormat(KVynExporter::kVyn5Binary);
    EXPECT_TRUE(lExporter.IsFileModeBinary());
    lExporter.SetFileFormat(KVynExporter::kVyn5Ascii);
    EXPECT_FALSE(lExporter.IsFileModeBinary());
    // Setting the mode does not keep the version: from kVyn5Ascii it leads to kVynBinary, not to
    // kVyn5Binary.
    lExporter.SetFileModeBinary(true);
    EXPECT_EQ(KVynExporter::kVynBinary, lExporter.GetFileFormat());
}

TEST_F(ExporterFiles, NullOptionsWithAMotionFormatCreateNoFile) {
    KVynExporter lExporter(mManager);
    ASSERT_TRUE(lExporter.Initialize(mDir.File("walk.bvh").c_str()));
    lExporter.SetFileFormat(KVynExporter::kBiovisionBvh);
    // Null options are filled in from the states for the native format, as later tests show, but a
    // motion format has to be given its own. The check comes before any file is made, so walk.bvh
    // does not appear.
    EXPECT_FALSE(lExporter.Export(*mScene, nullptr));
    EXPECT_EQ(KVynIO::eStreamOptionsNotSet, lExporter.GetLastErrorID());
    ExpectOldFileAlone();
}

// The 3DS writer goes on with its defaults when given options of another
// class: the finished file replaces the old one, which keeps its mode.
TEST_F(ExporterFiles, ThreeDsExportsWithOtherOptions) {
    KVynExporter lExporter(mManager);
    ASSERT_TRUE(lExporter.Initialize(mTarget.c_str()));
    lExporter.SetFileFormat(KVynExporter::k3dStudio3ds);
    KStreamOptionsVyn lOptions;
    EXPECT_TRUE(lExporter.Export(*mScene, &lOptions)) << lExporter.GetLastErrorString();
    std::vector<uint8_t> const lBytes = vyntest::ReadBytes(mTarget);
    // A 3DS file opens with its main chunk, a two-byte id of 0x4D 0x4D and a four-byte length, so
    // six bytes are the least it can have. The assertion also guards the indexing below.
    ASSERT_GE(lBytes.size(), 6u);
    EXPECT_EQ(0x4D, lBytes[0]);
    EXPECT_EQ(0x4D, lBytes[1]);
    EXPECT_EQ(std::vector<std::string>{"scene.vyn"}, DirectoryEntries(mDir.Path()));
    struct stat lStat;
    ASSERT_EQ(0, stat(mTarget.c_str(), &lStat));
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(0640u, lStat.st_mode & 0777u);
}

// The DXF writer creates its file but refuses native options; with its own
// options the drawing replaces the old file.
TEST_F(ExporterFiles, DxfExportsWithItsOwnOptions) {
    KVynExporter lExporter(mManager);
    ASSERT_TRUE(lExporter.Initialize(mTarget.c_str()));
    lExporter.SetFileFormat(KVynExporter::kAutocadDxf);
    KStreamOptionsVyn lNative;
    EXPECT_FALSE(lExporter.Export(*mScene, &lNative));
    // The front reports a failed write under this one number whatever the cause, here options of
    // the wrong class.
    EXPECT_EQ(KVynIO::eOutOfDiskSpace, lExporter.GetLastErrorID());
    ExpectOldFileAlone();

    KStreamOptions* lOptions = lExporter.GetExportOptions();
    ASSERT_NE(nullptr, lOptions);
    EXPECT_TRUE(lOptions->Is(KStreamOptionsDxf::StaticClassId()));
    EXPECT_TRUE(lExporter.Export(*mScene, lOptions)) << lExporter.GetLastErrorString();
    // Options obtained from GetExportOptions go back to the same exporter, and only after the
    // export that uses them.
    lExporter.ReleaseExportOptions(lOptions);
    // The drawing must begin with this text. In DXF, group code 999 marks a comment.
    EXPECT_EQ(0u, vyntest::ReadText(mTarget).find("999\nTolvane Dxf writer for VYN\n"));
    EXPECT_EQ(std::vector<std::string>{"scene.vyn"}, DirectoryEntries(mDir.Path()));
}

// Create failures: 0 stays 0, 2 becomes 4, others 7, with the writer's text;
// Export turns every one into 4.
TEST_F(ExporterFiles, CreateFailuresAreTranslated) {
    // Pairs the number the writer sets with the one the front must report from FileCreatePart2.
    struct Case {
        int mWriterId;
        int mAtCreate;
    };
    for (Case lCase : {Case{0, 0}, Case{1, 7}, Case{2, 4}, Case{3, 7}, Case{5, 7}}) {
        SCOPED_TRACE(lCase.mWriterId);
        // A new script and exporter for each case keep the last error of one case from passing for
        // that of the next.
        WriterScript lScript;
        lScript.mCreateError = lCase.mWriterId;
        ScriptedExporter lExporter(mManager, lScript);
        ASSERT_TRUE(lExporter.Initialize(mTarget.c_str()));
        EXPECT_FALSE(lExporter.FileCreatePart2());
        EXPECT_EQ(lCase.mAtCreate, lExporter.GetLastErrorID());
        EXPECT_STREQ("scripted create failure", lExporter.GetLastErrorString());
        // Export tries the creation again and fails in the same way, but reports its own number in
        // place of the translated one.
        EXPECT_FALSE(lExporter.Export(*mScene, nullptr));
        EXPECT_EQ(KVynIO::eFileNotCreated, lExporter.GetLastErrorID());
        ExpectOldFileAlone();
    }
    KVynExporter lNoName(mManager);
    // Without Initialize there is no name. FileCreatePart2 says so exactly, while Export reports
    // its general creation error.
    EXPECT_FALSE(lNoName.FileCreatePart2());
    EXPECT_EQ(KVynIO::eUninitializedFilename, lNoName.GetLastErrorID());
    EXPECT_FALSE(lNoName.Export(*mScene, nullptr));
    EXPECT_EQ(KVynIO::eFileNotCreated, lNoName.GetLastErrorID());
}

// A failed write or close is error 5 and the half-written file never
// replaces the old one.
TEST_F(ExporterFiles, FailedWritesKeepTheOldFile) {
    for (bool lCloseFails : {false, true}) {
        SCOPED_TRACE(lCloseFails ? "close fails" : "write fails");
        WriterScript lScript;
        lScript.mWriteFails = !lCloseFails;
        // Exactly one of the two fails in each round. When the close fails, the text was already
        // written in full, and still the file must not replace the old one.
        lScript.mCloseFails = lCloseFails;
        ScriptedExporter lExporter(mManager, lScript);
        ASSERT_TRUE(lExporter.Initialize(mTarget.c_str()));
        EXPECT_FALSE(lExporter.Export(*mScene, nullptr));
        EXPECT_EQ(KVynIO::eOutOfDiskSpace, lExporter.GetLastErrorID());
        // The writer's own text reaches the caller.
        if (!lCloseFails) {
            // The scripted close sets no error text, so there is one to compare only when the
            // write fails.
            EXPECT_STREQ("field name longer than 255 bytes (object \"Model::A\")", lExporter.GetLastErrorString());
        }
        // It wrote beside the target, under another name.
        ASSERT_EQ(1u, lScript.mCreatedNames.size());
        EXPECT_NE(mTarget, lScript.mCreatedNames[0]);
        // A name in the target's own directory is on the same file system, which a rename over the
        // target would need.
        EXPECT_EQ(mDir.Path(), lScript.mCreatedNames[0].substr(0, mDir.Path().size()));
        ExpectOldFileAlone();
    }
}

TEST_F(ExporterFiles, CompleteFilesReplaceTheOldOneWithItsPermissions) {
    WriterScript lScript;
    ScriptedExporter lExporter(mManager, lScript);
    ASSERT_TRUE(lExporter.Initialize(mTarget.c_str()));
    lExporter.SetState(KVynExporter::kExportEmbedMedia, true);
    lExporter.SetState(KVynExporter::kExportGobos, false);
    // Null options are accepted for the native format, and the exporter then builds them from its
    // states.
    EXPECT_TRUE(lExporter.Export(*mScene, nullptr)) << lExporter.GetLastErrorString();
    EXPECT_EQ("partial complete", vyntest::ReadText(mTarget));
    EXPECT_EQ(std::vector<std::string>{"scene.vyn"}, DirectoryEntries(mDir.Path()));
    struct stat lStat;
    ASSERT_EQ(0, stat(mTarget.c_str(), &lStat));
    EXPECT_EQ(0640u, lStat.st_mode & 0777u);
    // The states reached the writer through the options.
    std::vector<bool> lExpected(12, true);
    // Gobos are state 6, which sets option 5. Option 10 has no state and stays off, and option 11
    // is on because embedding was switched on above.
    lExpected[5] = false;
    lExpected[10] = false;
    EXPECT_EQ(lExpected, lScript.mOptionsSeen);
    KString lMessage;
    lExporter.GetMessage(lMessage);
    EXPECT_STREQ("scripted message", lMessage.ToChars());

    // A native name without its extension gets ".vyn", as the token layer
    // would give it; other formats keep the name.
    WriterScript lOther;
    ScriptedExporter lBare(mManager, lOther);
    ASSERT_TRUE(lBare.Initialize(mDir.File("bare").c_str()));
    EXPECT_TRUE(lBare.Export(*mScene, nullptr));
    EXPECT_EQ("partial complete", vyntest::ReadText(mDir.File("bare.vyn")));
    KStreamOptionsVyn lOptions;
    lBare.SetFileFormat(KVynExporter::kAutocadDxf);
    ASSERT_TRUE(lBare.Initialize(mDir.File("plan").c_str()));
    // Native options will do here because the scripted writer takes any class, unlike the real DXF
    // writer.
    EXPECT_TRUE(lBare.Export(*mScene, &lOptions));
    EXPECT_EQ("partial complete", vyntest::ReadText(mDir.File("plan")));
}

// A replaced native file takes its old project directory along, as creating
// it in place did; a failed export leaves both.
TEST_F(ExporterFiles, ReplacedFilesTakeTheirProjectDirectory) {
    std::string lProject = mDir.File("scene.pwd");
    ASSERT_EQ(0, mkdir(lProject.c_str(), 0700));
    // The directory is given a file so that removing it means clearing its contents too, as rmdir
    // refuses one that is not empty.
    ASSERT_TRUE(vyntest::WriteText(lProject + "/data", "old data"));
    // The failing export has to come first, since it needs the directory to be still there. The
    // successful one then removes it.
    for (bool lFails : {true, false}) {
        WriterScript lScript;
        lScript.mWriteFails = lFails;
        ScriptedExporter lExporter(mManager, lScript);
        ASSERT_TRUE(lExporter.Initialize(mTarget.c_str()));
        EXPECT_EQ(!lFails, lExporter.Export(*mScene, nullptr));
        struct stat lStat;
        // stat succeeds while the directory exists, so the directory must be there exactly when
        // the export failed.
        EXPECT_EQ(lFails, stat(lProject.c_str(), &lStat) == 0);
    }
    EXPECT_EQ("partial complete", vyntest::ReadText(mTarget));
}

// A file created but never completed by Export is discarded on close.
TEST_F(ExporterFiles, FilesNotCompletedAreDiscarded) {
    WriterScript lScript;
    {
        ScriptedExporter lExporter(mManager, lScript);
        ASSERT_TRUE(lExporter.Initialize(mTarget.c_str()));
        ASSERT_TRUE(lExporter.FileCreatePart2());
        // Two entries are the old file and the unfinished one beside it.
        EXPECT_EQ(2u, DirectoryEntries(mDir.Path()).size());
        lExporter.FileClose();
        ExpectOldFileAlone();
        // The exporter can create again after a close. This file is left open on purpose, so that
        // the end of the block destroys the exporter with it.
        ASSERT_TRUE(lExporter.FileCreatePart2());
    }
    // Destroyed with its file open: the same.
    ExpectOldFileAlone();
}

// GetExportOptions makes the writer that the next Export uses.
TEST_F(ExporterFiles, ExportOptionsKeepTheirWriter) {
    WriterScript lScript;
    ScriptedExporter lExporter(mManager, lScript);
    ASSERT_TRUE(lExporter.Initialize(mTarget.c_str()));
    KStreamOptions* lOptions = lExporter.GetExportOptions();
    ASSERT_NE(nullptr, lOptions);
    EXPECT_TRUE(lExporter.Export(*mScene, lOptions));
    lExporter.ReleaseExportOptions(lOptions);
    // One writer for both calls: Export took over the one that GetExportOptions had made instead
    // of making a second.
    EXPECT_EQ(1, lScript.mWritersMade);
}

TEST_F(ExporterFiles, IndexesOutsideTheTableAndMissingObjectLayersFail) {
    KVynExporter lExporter(mManager);
    ASSERT_TRUE(lExporter.Initialize(mTarget.c_str()));
    lExporter.SetFileFormat(static_cast<KVynExporter::EFileFormat>(19));
    EXPECT_FALSE(lExporter.FileCreatePart1());
    EXPECT_EQ(nullptr, lExporter.GetExportOptions());
    EXPECT_EQ(KVynIO::eFileNotCreated, lExporter.GetLastErrorID());
    KStreamOptionsVyn lOptions;
    EXPECT_FALSE(lExporter.Export(*mScene, &lOptions));
    EXPECT_EQ(KVynIO::eFileNotCreated, lExporter.GetLastErrorID());
    // The options are checked before the format, so null options give eStreamOptionsNotSet even
    // with a format index that would fail by itself.
    EXPECT_FALSE(lExporter.Export(*mScene, nullptr));
    EXPECT_EQ(KVynIO::eStreamOptionsNotSet, lExporter.GetLastErrorID());
    ExpectOldFileAlone();

    // The overload taking an object keeps the same order: null options are reported first, and the
    // null object only once options are given.
    EXPECT_FALSE(lExporter.Export(*mScene, nullptr, nullptr));
    EXPECT_EQ(KVynIO::eStreamOptionsNotSet, lExporter.GetLastErrorID());
    EXPECT_FALSE(lExporter.Export(*mScene, &lOptions, nullptr));
    EXPECT_EQ(KVynIO::eFileNotCreated, lExporter.GetLastErrorID());
    // The cast selects the overload that takes an object.
    EXPECT_EQ(nullptr, lExporter.GetExportOptions(static_cast<IVynObject*>(nullptr)));
    EXPECT_EQ(KVynIO::eFileNotCreated, lExporter.GetLastErrorID());
}

}  // namespace
