// The writer frame of both layouts: construction and modes, file creation
// and closing with their errors, the option checks, the top-level section
// order, a handed-in object layer, and failed steps.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "attributes/kvynnull.h"
#include "nativeio/ivynobject.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "fronts/kvynexporter.h"
#include "nativewriter/kvynwritervyn.h"
#include "nativewriter/kvynwritervyn6.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/support/envelope.h"
#include "tests/support/fieldtree.h"
#include "tests/support/kvyntestfiles.h"
#include "tests/support/testsupport.h"
#include "tests/support/writerroundtrip.h"

using namespace vynsdk_400;

namespace {

// Shared ground for the tests of both writer layouts: a scratch directory, a manager, an exporter
// that serves as the writers' front, and an empty scene. A test usually adds nodes to the scene,
// writes it as layout 5 and then 6, and checks the returned error or a dump of the file. Some
// tests let the writer create its file; others hand it an object layer they opened themselves,
// which they must also close. The tests of failure put the error in the layer or its file and
// check that the writer, the layer or the exporter reports it.
struct WriterFrame : ::testing::Test {
    WriterFrame() : mExporter(mManager), mScene(mManager.CreateKVynScene()) {}

    // Gives the node its attribute before it joins the parent, and returns it so that a caller can
    // hang further nodes below it. The short name comes back with a prefix: "A" is found in the
    // files as "Model::A".
    KVynNode* AddNull(KVynNode* pParent, char const* pName) {
        KVynNode* lNode = mManager.CreateKVynNode(pName);
        lNode->SetNodeAttribute(mManager.CreateKVynNull());
        pParent->AddChild(lNode);
        return lNode;
    }
    // Layout 5 gives KVynWriterVyn and any other number KVynWriterVyn6. Both come back as the
    // common base, so the tests can loop over the layouts; deleting them through it relies on the
    // base's virtual destructor. The writers are bound to mExporter, so a test that needs another
    // exporter must build its own.
    std::unique_ptr<KVynWriterVynCommon> MakeWriter(int pLayout) {
        if (pLayout == 5) return std::unique_ptr<KVynWriterVynCommon>(new KVynWriterVyn(mManager, mExporter));
        return std::unique_ptr<KVynWriterVynCommon>(new KVynWriterVyn6(mManager, mExporter));
    }

    vyntest::TempDir mDir;
    // Must stay declared ahead of mExporter and mScene: members are initialised in the order of
    // declaration, and the constructor uses the manager for both. On destruction the exporter goes
    // first, while the manager still exists.
    KVynSdkManager mManager;
    KVynExporter mExporter;
    KVynScene* mScene;
};

TEST_F(WriterFrame, ConstructionModesAndOptions) {
    for (int lLayout : {5, 6}) {
        SCOPED_TRACE(lLayout);
        auto lWriter = MakeWriter(lLayout);
        EXPECT_EQ(KVynWriterVynCommon::kBinary, lWriter->GetExportMode());
        EXPECT_EQ(&mExporter, lWriter->GetFront());
        EXPECT_FALSE(lWriter->IsFileOpen());
        // Closing with nothing open is an error of its own and not a silent success.
        EXPECT_FALSE(lWriter->FileClose());
        EXPECT_EQ(KVynWriter::eFileNotOpened, lWriter->GetLastErrorID());

        // The caller owns the options it gets here and gives them back with Destroy(0) instead of
        // delete, hence the custom deleter, which also runs when an ASSERT leaves the test early.
        std::unique_ptr<KStreamOptions, void (*)(KStreamOptions*)> lOptions(lWriter->GetWriteOptions(),
                                                                            [](KStreamOptions* p) { p->Destroy(0); });
        ASSERT_NE(nullptr, lOptions.get());
        // Checked with ASSERT because the static_cast below is valid only for this class.
        ASSERT_TRUE(lOptions->Is(KStreamOptionsVyn::StaticClassId()));
        auto* lNative = static_cast<KStreamOptionsVyn*>(lOptions.get());
        EXPECT_TRUE(lNative->GetOption(KStreamOptionsVyn::kAttributes));
        EXPECT_FALSE(lNative->GetOption(KStreamOptionsVyn::kNodeAnimation));

        // No options: 4; options of another class: 4; no file: 2.
        EXPECT_FALSE(lWriter->Write(*mScene, nullptr));
        EXPECT_EQ(KVynWriter::eStreamOptionsNotSet, lWriter->GetLastErrorID());
        // An object of the base class: not null, yet not the KStreamOptionsVyn the writer asks
        // for.
        KStreamOptions lOther;
        EXPECT_FALSE(lWriter->Write(*mScene, &lOther));
        EXPECT_EQ(KVynWriter::eStreamOptionsNotSet, lWriter->GetLastErrorID());
        // No file is open in the two calls before either, yet they report the options. So the
        // options are checked first, and only the right class of options gets as far as the
        // missing file.
        EXPECT_FALSE(lWriter->Write(*mScene, lOptions.get()));
        EXPECT_EQ(KVynWriter::eFileNotCreated, lWriter->GetLastErrorID());
    }
}

// Writer {5, 6} x mode {0, 1, 2, 7}: the header says the form and version;
// any mode but 1 and 2 is text.
TEST_F(WriterFrame, ModesWriteTheirForm) {
    AddNull(mScene->GetRootNode(), "A");
    for (int lLayout : {5, 6}) {
        for (int lMode : {0, 1, 2, 7}) {
            SCOPED_TRACE(std::to_string(lLayout) + " mode " + std::to_string(lMode));
            // One file per combination, such as "m57.vyn" for layout 5 and mode 7, so no case can
            // read what another one wrote.
            std::string lPath = mDir.File("m" + std::to_string(lLayout) + std::to_string(lMode) + ".vyn");
            vyntest::WriteResult lResult = vyntest::WriteWithWriter(mManager, *mScene, lLayout, lMode, lPath);
            ASSERT_TRUE(lResult.Ok()) << lResult.mText;
            KVyn lFile;
            ASSERT_TRUE(lFile.ProjectOpen(lPath.c_str()));
            // Read back from the file's header, not from the writer. Mode 2 is both binary and
            // encrypted, mode 1 binary only, while 0 and 7 must come out as neither.
            EXPECT_EQ(lMode == 1 || lMode == 2, lFile.IsBinary());
            EXPECT_EQ(lMode == 2, lFile.IsEncrypted());
            EXPECT_EQ(lLayout == 5 ? 5800 : 6000, lFile.GetVersion());
            lFile.ProjectClose();
            EXPECT_EQ("", vyntest::CheckEnvelope(lPath, lLayout == 5 ? 5800 : 6000));
            // Only binary files take extension sections, so only they carry
            // the summary.
            std::string lDump = vyntest::DumpFieldTree(lPath);
            // The search for the summary starts at the mark of section 1, so a field of that name
            // in the main part of the file would not count.
            size_t lSection = lDump.find("--- section 1\n");
            // Compares two truths, so the text modes are tested for having no summary as strictly
            // as the binary ones for having it.
            EXPECT_EQ(lMode == 1 || lMode == 2,
                      lSection != std::string::npos && lDump.find("\nSummary: {", lSection) != std::string::npos)
                << lDump;
        }
    }
}

// The version-6 top-level order, and the motion-capture options' sections.
TEST_F(WriterFrame, Version6SectionOrder) {
    AddNull(mScene->GetRootNode(), "A");
    std::string lPath = mDir.File("order.vyn");
    ASSERT_TRUE(vyntest::WriteWithWriter(mManager, *mScene, 6, 0, lPath).Ok());
    // The text form keeps the order of writing.
    std::string lText = vyntest::ReadText(lPath);
    // The line end in front ties each search to a heading at the very start of a line; an indented
    // field or a word in a comment does not match.
    size_t lDefinitions = lText.find("\nDefinitions:");
    size_t lObjects = lText.find("\nObjects:");
    size_t lRelations = lText.find("\nRelations:");
    size_t lConnections = lText.find("\nConnections:");
    size_t lVersion5 = lText.find("\nVersion5:");
    // A section that is not found has the position npos, the largest size_t. Missing any but the
    // last therefore breaks the chain below, as npos is less than nothing.
    ASSERT_NE(std::string::npos, lDefinitions) << lText;
    EXPECT_LT(lDefinitions, lObjects);
    EXPECT_LT(lObjects, lRelations);
    EXPECT_LT(lRelations, lConnections);
    EXPECT_LT(lConnections, lVersion5);
    // The chain cannot see that the last section is missing: any position found is less than npos.
    // Hence this check of its own.
    EXPECT_NE(std::string::npos, lVersion5);
    EXPECT_NE(
        std::string::npos,
        lText.find("; Object definitions\n;------------------------------------------------------------------\n"));
}

TEST_F(WriterFrame, FileCreateMapsTokenErrors) {
    for (int lLayout : {5, 6}) {
        SCOPED_TRACE(lLayout);
        auto lWriter = MakeWriter(lLayout);
        // The parent directories do not exist, so the file cannot be created whatever the rights
        // of the user running the test.
        std::string lMissing = mDir.File("no/such/dir/x.vyn");
        EXPECT_FALSE(lWriter->FileCreate(lMissing.c_str()));
        EXPECT_EQ(KVynWriter::eFileNotCreated, lWriter->GetLastErrorID());
        EXPECT_NE(std::string::npos, std::string(lWriter->GetLastErrorString()).find("Unable to create file"));
        // The layer stays until the writer is closed.
        EXPECT_TRUE(lWriter->IsFileOpen());
        // After a failed creation the writer still has to be closed; only that drops the layer and
        // makes IsFileOpen false again.
        lWriter->FileClose();
        EXPECT_FALSE(lWriter->IsFileOpen());
    }
}

// The file is written where it is: an existing (owner-only) file keeps its
// inode and mode, and a link in its place is refused, its target untouched.
TEST_F(WriterFrame, CreateOpensInPlaceFollowingNoLink) {
    std::string lPath = mDir.File("fresh.vyn");
    ASSERT_TRUE(vyntest::WriteText(lPath, "old"));
    // A mode that differs from what a newly created file commonly gets, so that a replaced file
    // would show in the mode as well as in the inode.
    ASSERT_EQ(0, chmod(lPath.c_str(), 0600));
    struct stat lBefore;
    ASSERT_EQ(0, stat(lPath.c_str(), &lBefore));
    ASSERT_TRUE(vyntest::WriteWithWriter(mManager, *mScene, 6, 1, lPath).Ok());
    struct stat lAfter;
    ASSERT_EQ(0, stat(lPath.c_str(), &lAfter));
    // Writing a temporary file and renaming it over the old one would give another inode.
    EXPECT_EQ(lBefore.st_ino, lAfter.st_ino);
    // The mask leaves only the permission bits; st_mode also holds the file type.
    EXPECT_EQ(0600u, lAfter.st_mode & 0777);
    // Without this the checks above would also hold for a writer that never touched the file.
    EXPECT_NE("old", vyntest::ReadText(lPath));

    std::string lTarget = mDir.File("target.txt");
    std::string lLink = mDir.File("link.vyn");
    ASSERT_TRUE(vyntest::WriteText(lTarget, "keep"));
    ASSERT_EQ(0, symlink(lTarget.c_str(), lLink.c_str()));
    // The link's target exists and is writable, so the refusal can only come from the link itself.
    vyntest::WriteResult lResult = vyntest::WriteWithWriter(mManager, *mScene, 6, 1, lLink);
    EXPECT_FALSE(lResult.mCreated);
    EXPECT_EQ(KVynWriter::eFileNotCreated, lResult.mError);
    // Opening through the link and truncating would already have emptied the target, even if the
    // write had then been refused.
    EXPECT_EQ("keep", vyntest::ReadText(lTarget));
}

// A handed-in layer gets the sections but no section close and no summary;
// the writer's own (absent) layer is put back.
TEST_F(WriterFrame, HandedInLayer) {
    AddNull(mScene->GetRootNode(), "A");
    for (int lLayout : {5, 6}) {
        SCOPED_TRACE(lLayout);
        std::string lPath = mDir.File("handed" + std::to_string(lLayout) + ".vyn");
        IVynObject* lLayer = KVynObjectCreate();
        // No FileCreate of the writer runs here, so the test itself tells the layer that it is to
        // hold the older layout, before the file is created.
        if (lLayout == 5) lLayer->SetIsBeforeVersion6(true);
        ASSERT_TRUE(lLayer->ProjectCreate(lPath.c_str(), false));
        auto lWriter = MakeWriter(lLayout);
        KStreamOptionsVyn lOptions;
        EXPECT_TRUE(lWriter->Write(*mScene, &lOptions, lLayer)) << lWriter->GetLastErrorString();
        // Write borrows the layer for the length of the call only. Afterwards the writer is back
        // to having none, and so counts as not open.
        EXPECT_EQ(nullptr, lWriter->GetObjectLayer());
        EXPECT_FALSE(lWriter->IsFileOpen());
        // Level 0 means that every block the writer opened was closed again, so the caller could
        // go on writing at the top level.
        EXPECT_EQ(0, lLayer->FieldWriteGetBlockLevel());
        // Closing and destroying stay with the caller; a writer that had closed the layer would
        // make this close fail or act twice.
        EXPECT_TRUE(lLayer->ProjectClose());
        lLayer->Destroy(0);
        std::string lDump = vyntest::DumpFieldTree(lPath);
        EXPECT_EQ(std::string::npos, lDump.find("Summary:")) << lDump;
        EXPECT_NE(std::string::npos, lDump.find("Model: Model::A")) << lDump;
    }
}

// A step that fails after bytes went out: false with writer error 3; through
// the exporter the old file stays byte-identical.
TEST_F(WriterFrame, FailedStepKeepsTheOldFile) {
    // Enough nodes for the scene to need far more than the 2000 bytes the failing file below
    // accepts.
    for (int i = 0; i < 300; ++i) AddNull(mScene->GetRootNode(), ("N" + std::to_string(i)).c_str());
    for (int lLayout : {5, 6}) {
        SCOPED_TRACE(lLayout);
        // The layer makes its file through the function given here, which is how the tests put a
        // failing file under an otherwise ordinary layer.
        vyntest::LayeredObject lLayer([] { return new vyntest::FailingWriteFile(2000); });
        if (lLayout == 5) lLayer.SetIsBeforeVersion6(true);
        std::string lPath = mDir.File("failing" + std::to_string(lLayout) + ".vyn");
        ASSERT_TRUE(lLayer.ProjectCreate(lPath.c_str(), false));
        // The text form flushes little at a time: fill past the budget.
        auto lWriter = MakeWriter(lLayout);
        KStreamOptionsVyn lOptions;
        bool lWritten = lWriter->Write(*mScene, &lOptions, &lLayer);
        lLayer.ProjectClose();
        // Pending bytes may reach the file only at the close; either the
        // write or the close reports the failure.
        if (lWritten)
            EXPECT_NE(-1, lLayer.GetLastErrorID());
        else
            EXPECT_EQ(KVynWriter::eOutOfDiskSpace, lWriter->GetLastErrorID());
    }

    std::string lTarget = mDir.File("scene.vyn");
    ASSERT_TRUE(vyntest::WriteText(lTarget, "previous"));
    // This node becomes "Model::Scene", a name the writers refuse (see NodeNamedSceneFailsFirst),
    // which makes the exports below fail without any failing file.
    KVynNode* lBad = AddNull(mScene->GetRootNode(), "Scene");
    for (int lFormat : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(lFormat);
        KVynExporter lExporter(mManager);
        ASSERT_TRUE(lExporter.Initialize(lTarget.c_str()));
        lExporter.SetFileFormat(static_cast<KVynExporter::EFileFormat>(lFormat));
        KStreamOptionsVyn lOptions;
        EXPECT_FALSE(lExporter.Export(*mScene, &lOptions));
        // The exporter may let new content take the target's place only once the write has
        // succeeded. Each format starts from the same old text, as no earlier round may have
        // changed it.
        EXPECT_EQ("previous", vyntest::ReadText(lTarget));
    }
    (void)lBad;
}

// The object layer's file failing at any point of the file, in every form
// of both layouts: the write or the close reports it, never both success.
TEST_F(WriterFrame, FileFailingAnywhereIsNeverSuccess) {
    for (int i = 0; i < 40; ++i) AddNull(mScene->GetRootNode(), ("N" + std::to_string(i)).c_str());
    for (int lLayout : {5, 6}) {
        for (int lMode : {0, 1, 2}) {
            std::string lWhole = mDir.File("whole.vyn");
            // A run without failure comes first, to learn how long the file is in this layout and
            // mode.
            vyntest::WriteResult lResult = vyntest::WriteWithWriter(mManager, *mScene, lLayout, lMode, lWhole);
            ASSERT_TRUE(lResult.Ok()) << lResult.mText;
            int64_t const lSize = static_cast<int64_t>(vyntest::ReadBytes(lWhole).size());
            for (int k = 0; k < 8; ++k) {
                // Steps through the file in eighths: for 8000 bytes the budgets are 0, 1000, 2000
                // and so on up to 7000, so each is below the full size and the first lets nothing
                // through.
                int64_t const lBudget = lSize * k / 8;
                SCOPED_TRACE(std::to_string(lLayout) + " mode " + std::to_string(lMode) + " budget " +
                             std::to_string(lBudget) + " of " + std::to_string(lSize));
                vyntest::LayeredObject lLayer([lBudget] { return new vyntest::FailingWriteFile(lBudget); });
                if (lLayout == 5) lLayer.SetIsBeforeVersion6(true);
                std::string lPath = mDir.File("budget.vyn");
                // Mode 0 opens the layer as text, 1 as binary and 2 as binary and encrypted. With
                // a small budget the creation itself may fail; that already reports the error, and
                // there is no open layer to write to.
                if (!lLayer.ProjectCreate(lPath.c_str(), lMode != 0, lMode == 2)) continue;  // the header failed
                auto lWriter = MakeWriter(lLayout);
                KStreamOptionsVyn lOptions;
                bool const lWritten = lWriter->Write(*mScene, &lOptions, &lLayer);
                bool const lClosed = lLayer.ProjectClose();
                // Three places can report the failure: the result of the write, the result of the
                // close and the error left in the layer, where -1 means none. One is enough, since
                // bytes held back in a buffer may reach the file only at the close.
                EXPECT_FALSE(lWritten && lClosed && lLayer.GetLastErrorID() == -1);
                // If the write is what fails, it must also give the reason; a general error would
                // hide that space ran out.
                if (!lWritten) {
                    EXPECT_EQ(KVynWriter::eOutOfDiskSpace, lWriter->GetLastErrorID());
                }
            }
        }
    }
}

// M19: a node other than the root named "Model::Scene" fails before
// anything is written.
TEST_F(WriterFrame, NodeNamedSceneFailsFirst) {
    AddNull(mScene->GetRootNode(), "A");
    // An ordinary child node whose full name equals the one that stands for the scene itself in
    // connections.
    AddNull(mScene->GetRootNode(), "Scene");
    for (int lLayout : {5, 6}) {
        SCOPED_TRACE(lLayout);
        std::string lPath = mDir.File("scene" + std::to_string(lLayout) + ".vyn");
        vyntest::WriteResult lResult = vyntest::WriteWithWriter(mManager, *mScene, lLayout, 0, lPath);
        // The file exists by then, because creation comes before the write; it is the write that
        // refuses. The dump below then shows that neither definitions nor models were begun.
        EXPECT_TRUE(lResult.mCreated);
        EXPECT_FALSE(lResult.mWritten);
        EXPECT_EQ(KVynWriter::eUnidentifiedError, lResult.mError);
        // The message has to name the node, so that the user knows which one to rename.
        EXPECT_NE(std::string::npos, lResult.mText.find("Model::Scene"));
        std::string lDump = vyntest::DumpFieldTree(lPath);
        EXPECT_EQ(std::string::npos, lDump.find("Definitions:")) << lDump;
        EXPECT_EQ(std::string::npos, lDump.find("Model:")) << lDump;
    }
}

// Names the text form cannot hold (a quote, a line end) fail with error 5
// naming the object; the binary form writes them; through the exporter the
// old file stays byte-identical.
TEST_F(WriterFrame, UnsafeTextNames) {
    for (char const* lName : {"Say\"Hi\"", "Two\nLines"}) {
        SCOPED_TRACE(lName);
        KVynScene* lScene = mManager.CreateKVynScene();
        // Puts a fresh scene in the fixture's place, so that the second name is not tested in a
        // scene that still holds the first. The swap at the end of the round puts the fixture's
        // own scene back.
        std::swap(lScene, mScene);
        KVynNode* lNode = AddNull(mScene->GetRootNode(), lName);
        for (int lLayout : {5, 6}) {
            SCOPED_TRACE(lLayout);
            vyntest::WriteResult lText = vyntest::WriteWithWriter(mManager, *mScene, lLayout, 0, mDir.File("u.vyn"));
            EXPECT_FALSE(lText.mWritten);
            EXPECT_EQ(KVynWriter::eUnidentifiedError, lText.mError);
            EXPECT_NE(std::string::npos, lText.mText.find(lNode->GetName())) << lText.mText;
            // Same scene and same path as the refused text write, so only the form of the file
            // makes the difference.
            EXPECT_TRUE(vyntest::WriteWithWriter(mManager, *mScene, lLayout, 1, mDir.File("u.vyn")).Ok());
        }
        std::string lTarget = mDir.File("kept.vyn");
        ASSERT_TRUE(vyntest::WriteText(lTarget, "previous"));
        KVynExporter lExporter(mManager);
        ASSERT_TRUE(lExporter.Initialize(lTarget.c_str()));
        // The text form has to be chosen here, since the binary form would accept the name and
        // replace the target.
        lExporter.SetFileFormat(KVynExporter::kVynAscii);
        KStreamOptionsVyn lOptions;
        EXPECT_FALSE(lExporter.Export(*mScene, &lOptions));
        EXPECT_EQ("previous", vyntest::ReadText(lTarget));
        std::swap(lScene, mScene);
    }
}

// Passwords: text mode refuses with error 5, the text never holding the
// password; binary files carry the record and the summary flag.
TEST_F(WriterFrame, Passwords) {
    AddNull(mScene->GetRootNode(), "A");
    for (int lLayout : {5, 6}) {
        SCOPED_TRACE(lLayout);
        KStreamOptionsVyn lOptions;
        lOptions.mPasswordEnable = true;
        lOptions.mPassword = "s3cret";
        vyntest::WriteResult lText =
            vyntest::WriteWithWriter(mManager, *mScene, lLayout, 0, mDir.File("pt.vyn"), &lOptions);
        EXPECT_FALSE(lText.mWritten);
        EXPECT_EQ(KVynWriter::eUnidentifiedError, lText.mError);
        // The error text may end up in logs or on screen, so it must say what is wrong without
        // quoting the password.
        EXPECT_EQ(std::string::npos, lText.mText.find("s3cret"));

        std::string lPath = mDir.File("pb" + std::to_string(lLayout) + ".vyn");
        ASSERT_TRUE(vyntest::WriteWithWriter(mManager, *mScene, lLayout, 1, lPath, &lOptions).Ok());
        std::string lDump = vyntest::DumpFieldTree(lPath);
        // Exactly one such field, not merely some: a record written twice would fail here.
        EXPECT_EQ(1u, vyntest::FieldLines(lDump, "NodeId").size()) << lDump;
        EXPECT_EQ(std::vector<std::string>{"PasswordProtection: 1"}, vyntest::FieldLines(lDump, "PasswordProtection"));

        // mPasswordEnable stays true for this second write, yet no NodeId field and a flag of 0
        // are expected. The enable flag alone does not decide it; mPassword counts too.
        lOptions.mPassword = "";
        ASSERT_TRUE(vyntest::WriteWithWriter(mManager, *mScene, lLayout, 1, lPath, &lOptions).Ok());
        lDump = vyntest::DumpFieldTree(lPath);
        EXPECT_TRUE(vyntest::FieldLines(lDump, "NodeId").empty());
        EXPECT_EQ(std::vector<std::string>{"PasswordProtection: 0"}, vyntest::FieldLines(lDump, "PasswordProtection"));
    }
}

// A writer whose tested steps can fail: the step numbered pFailAt sets the
// given token error after writing; every step records that it ran.
template <class Base>
struct InjectingWriter : Base {
    InjectingWriter(KVynSdkManager& pManager, KVynExporter& pExporter) : Base(pManager, pExporter) {}
    // Index into the steps as they run, from 0. The default -1 matches no step, so nothing fails.
    int mFailAt = -1;
    int mTokenError = KVyn::eNoSpaceLeftOnDevice;
    // Null leaves the text to the layer's error object; the test then expects the plain "Out of
    // disk space".
    char const* mTokenText = nullptr;
    // Names of the steps run so far, in order. Its size doubles as the index of the step now
    // running.
    std::vector<std::string> mRan;
    // Compares before it appends, so the size is still the index of the current step: with mFailAt
    // 2 the error is set when two names are recorded, that is in the third step. The failing step
    // is recorded as well. The calls through this-> are needed because names from a base that
    // depends on a template parameter are not found otherwise.
    void Step(char const* pName) {
        if (static_cast<int>(mRan.size()) == mFailAt) {
            this->SetCurrentObjectName("Model::Culprit");
            this->GetObjectLayer()->GetError().SetLastError(mTokenError, mTokenText);
        }
        mRan.push_back(pName);
    }
    // Pattern for the overrides below: the real step runs first, then Step may plant an error, and
    // the result returned is the one from before that. The writer can thus learn of the failure
    // only by looking at the layer's error.
    bool WriteObjectDefinition(KVynScene& pScene) override {
        bool lOk = Base::WriteObjectDefinition(pScene);
        Step("definitions");
        return lOk;
    }
    bool WriteObjectProperties(KVynScene& pScene) override {
        bool lOk = Base::WriteObjectProperties(pScene);
        Step("objects");
        return lOk;
    }
    bool WritePassword() override {
        bool lOk = Base::WritePassword();
        Step("password");
        return lOk;
    }
    bool WriteObjectRelations(KVynScene& pScene) override {
        bool lOk = Base::WriteObjectRelations(pScene);
        Step("relations");
        return lOk;
    }
    bool WriteObjectConnections(KVynScene& pScene) override {
        bool lOk = Base::WriteObjectConnections(pScene);
        Step("connections");
        return lOk;
    }
    bool WriteAnimation(KVynScene& pScene) override {
        bool lOk = Base::WriteAnimation(pScene);
        Step("takes");
        return lOk;
    }
    // Returns nothing, so the layer's error is the only way a failure in here can be noticed.
    void WriteGlobalTimeSettings(KVynScene& pScene) override {
        Base::WriteGlobalTimeSettings(pScene);
        Step("version5");
    }
    bool WriteCameraSwitcher(KVynScene& pScene) override {
        bool lOk = Base::WriteCameraSwitcher(pScene);
        Step("switcher");
        return lOk;
    }
    // Counted in layout 5 only, whose list of steps has "models". The list for layout 6 has no
    // such step, so recording one there would shift the indices of all that follow.
    bool WriteNode(KVynNode& pNode) override {
        bool lOk = Base::WriteNode(pNode);
        if (this->Is5()) Step("models");
        return lOk;
    }
    bool WriteSceneGenericPersistenceSection(KVynScene& pScene) override {
        bool lOk = Base::WriteSceneGenericPersistenceSection(pScene);
        Step("persistence");
        return lOk;
    }
    void WriteGlobalCameraAndTimeSettings(KVynScene& pScene) override {
        Base::WriteGlobalCameraAndTimeSettings(pScene);
        Step("settings");
    }
};

// Each tested step failing in turn: the later guarded steps are skipped,
// error 11 gives writer error 3 (the size limit with its own text), any
// other error 5 with the token text and the object being written.
TEST_F(WriterFrame, FailingAtEachTestedStep) {
    AddNull(mScene->GetRootNode(), "A");
    // mSteps must name the steps in the order the writer runs them: a position in it is both the
    // mFailAt of a round and the last entry of the expected record.
    struct Layout {
        int mLayout;
        std::vector<std::string> mSteps;
    };
    for (Layout const& lLayout :
         {Layout{6, {"definitions", "objects", "password", "relations", "connections", "switcher", "takes",
                     "version5"}},
          Layout{5, {"switcher", "models", "password", "takes", "persistence", "settings"}}}) {
        for (size_t lAt = 0; lAt < lLayout.mSteps.size(); ++lAt) {
            // mToken and mText are planted in the layer; mWriter and mExpected are what the writer
            // has to make of them.
            struct Error {
                int mToken;
                char const* mText;
                int mWriter;
                char const* mExpected;
            };
            for (Error lError :
                 {Error{KVyn::eNoSpaceLeftOnDevice, nullptr, KVynWriter::eOutOfDiskSpace, "Out of disk space"},
                  Error{KVyn::eNoSpaceLeftOnDevice, KVyn::kFileTooLargeText, KVynWriter::eOutOfDiskSpace,
                        "file too large for the format"},
                  Error{KVyn::eInvalidData, "Write field error : field name longer than 255 bytes",
                        KVynWriter::eUnidentifiedError,
                        "Write field error : field name longer than 255 bytes (object \"Model::Culprit\")"}}) {
                SCOPED_TRACE(std::to_string(lLayout.mLayout) + " " + lLayout.mSteps[lAt] + " " +
                             std::to_string(lError.mToken));
                std::string lPath = mDir.File("inject.vyn");
                std::unique_ptr<KVynWriterVynCommon> lWriter;
                // Points into the writer, since the common base type kept in lWriter has no mRan.
                // It is valid only while lWriter holds that object.
                std::vector<std::string>* lRan = nullptr;
                if (lLayout.mLayout == 6) {
                    auto* lInjecting = new InjectingWriter<KVynWriterVyn6>(mManager, mExporter);
                    lInjecting->mFailAt = static_cast<int>(lAt);
                    lInjecting->mTokenError = lError.mToken;
                    lInjecting->mTokenText = lError.mText;
                    lRan = &lInjecting->mRan;
                    lWriter.reset(lInjecting);
                } else {
                    auto* lInjecting = new InjectingWriter<KVynWriterVyn>(mManager, mExporter);
                    lInjecting->mFailAt = static_cast<int>(lAt);
                    lInjecting->mTokenError = lError.mToken;
                    lInjecting->mTokenText = lError.mText;
                    lRan = &lInjecting->mRan;
                    lWriter.reset(lInjecting);
                }
                ASSERT_TRUE(lWriter->FileCreate(lPath.c_str()));
                KStreamOptionsVyn lOptions;
                EXPECT_FALSE(lWriter->Write(*mScene, &lOptions));
                EXPECT_EQ(lError.mWriter, lWriter->GetLastErrorID());
                EXPECT_STREQ(lError.mExpected, lWriter->GetLastErrorString());
                // The steps up to and including the failing one. For layout 6 and lAt 2 these are
                // definitions, objects and password; a fourth name would mean that the writer went
                // on after the error.
                std::vector<std::string> lExpected(lLayout.mSteps.begin(), lLayout.mSteps.begin() + lAt + 1);
                EXPECT_EQ(lExpected, *lRan);
                lWriter->FileClose();
            }
        }
    }
}

// Progress: only the outermost write reports, from 0 to at most 100; a
// total of 0 reports 0.
struct ProgressExporter : KVynExporter {
    explicit ProgressExporter(KVynSdkManager& pManager) : KVynExporter(pManager) {}
    // Records the value and then passes the call on, so the exporter still behaves as it would
    // without the recording.
    void ProgressUpdate(char const* pTitle, char const* pMessage, char const* pDetail, float pPercent) override {
        mPercents.push_back(pPercent);
        KVynExporter::ProgressUpdate(pTitle, pMessage, pDetail, pPercent);
    }
    std::vector<float> mPercents;
};

TEST_F(WriterFrame, ProgressStaysWithinBounds) {
    KVynNode* lA = AddNull(mScene->GetRootNode(), "A");
    AddNull(lA, "A1");
    AddNull(lA, "A2");
    for (int lLayout : {5, 6}) {
        SCOPED_TRACE(lLayout);
        ProgressExporter lExporter(mManager);
        // Declared after lExporter so that it is destroyed first, as it was built on that
        // exporter. MakeWriter does not serve here because it binds to mExporter.
        std::unique_ptr<KVynWriterVynCommon> lWriter;
        if (lLayout == 5)
            lWriter.reset(new KVynWriterVyn(mManager, lExporter));
        else
            lWriter.reset(new KVynWriterVyn6(mManager, lExporter));
        ASSERT_TRUE(lWriter->FileCreate(mDir.File("p.vyn").c_str()));
        KStreamOptionsVyn lOptions;
        ASSERT_TRUE(lWriter->Write(*mScene, &lOptions));
        // Without this the loop below would pass on an empty list, that is if no progress were
        // reported at all.
        ASSERT_FALSE(lExporter.mPercents.empty());
        for (float lPercent : lExporter.mPercents) {
            EXPECT_GE(lPercent, 0.0f);
            EXPECT_LE(lPercent, 100.0f);
        }
        lWriter->FileClose();
    }
}

// A write nested in another one (a scene written into a layer while the
// outer write runs) leaves the progress to the outer write.
struct NestingWriter : KVynWriterVyn6 {
    // Keeps references only: the inner writer and the layer belong to the caller and must outlive
    // this writer.
    NestingWriter(KVynSdkManager& pManager, KVynExporter& pExporter, KVynWriterVynCommon& pInner,
                  IVynObject& pLayer)
        : KVynWriterVyn6(pManager, pExporter), mInner(pInner), mLayer(pLayer) {}
    // Runs a complete second write while the outer one is under way, then does the outer step as
    // usual. The inner result is kept aside instead of returned, so the outer write goes on either
    // way and the test can check both.
    bool WriteObjectDefinition(KVynScene& pScene) override {
        KStreamOptionsVyn lOptions;
        mInnerResult = mInner.Write(pScene, &lOptions, &mLayer);
        return KVynWriterVyn6::WriteObjectDefinition(pScene);
    }
    KVynWriterVynCommon& mInner;
    IVynObject& mLayer;
    bool mInnerResult = false;
};

TEST_F(WriterFrame, NestedWritesLeaveProgressToTheOutermost) {
    AddNull(mScene->GetRootNode(), "A");
    // One exporter each, so that it can be told which of the two writers reported.
    ProgressExporter lOuterExporter(mManager), lInnerExporter(mManager);
    KVynWriterVyn lInner(mManager, lInnerExporter);
    IVynObject* lLayer = KVynObjectCreate();
    lLayer->SetIsBeforeVersion6(true);
    ASSERT_TRUE(lLayer->ProjectCreate(mDir.File("inner.vyn").c_str(), false));
    NestingWriter lOuter(mManager, lOuterExporter, lInner, *lLayer);
    ASSERT_TRUE(lOuter.FileCreate(mDir.File("outer.vyn").c_str()));
    KStreamOptionsVyn lOptions;
    EXPECT_TRUE(lOuter.Write(*mScene, &lOptions));
    EXPECT_TRUE(lOuter.mInnerResult);
    EXPECT_FALSE(lOuterExporter.mPercents.empty());
    // Empty although the inner write ran to its end, which mInnerResult has just shown.
    EXPECT_TRUE(lInnerExporter.mPercents.empty());
    // Alone, the inner writer reports again.
    EXPECT_TRUE(lInner.Write(*mScene, &lOptions, lLayer));
    // The nesting must end with the outer write; a mark left behind would keep this writer silent
    // from then on.
    EXPECT_FALSE(lInnerExporter.mPercents.empty());
    lOuter.FileClose();
    lLayer->ProjectClose();
    lLayer->Destroy(0);
}

// End to end: a null and a camera through the exporter, format 0, read back.
TEST_F(WriterFrame, ExporterEndToEnd) {
    AddNull(mScene->GetRootNode(), "Null");
    KVynNode* lCamera = mManager.CreateKVynNode("Camera");
    lCamera->SetNodeAttribute(mManager.CreateKVynCamera());
    mScene->GetRootNode()->AddChild(lCamera);
    std::string lTarget = mDir.File("end.vyn");
    KVynExporter lExporter(mManager);
    ASSERT_TRUE(lExporter.Initialize(lTarget.c_str()));
    lExporter.SetFileFormat(KVynExporter::kVynBinary);
    KStreamOptionsVyn lOptions;
    ASSERT_TRUE(lExporter.Export(*mScene, &lOptions)) << lExporter.GetLastErrorString();
    // A second scene, so that what is checked below can only have come from the file.
    KVynScene* lRead = mManager.CreateKVynScene();
    std::string lError;
    ASSERT_TRUE(vyntest::ReadWithReader(mManager, *lRead, lTarget, &lError)) << lError;
    // Must hold before the children are fetched by index below.
    ASSERT_EQ(2, lRead->GetRootNode()->GetChildCount());
    // The children come back in the order they were added, with the prefix in their names.
    EXPECT_STREQ("Model::Null", lRead->GetRootNode()->GetChild(0)->GetName());
    EXPECT_STREQ("Model::Camera", lRead->GetRootNode()->GetChild(1)->GetName());
    EXPECT_EQ(KVynNodeAttribute::eCamera, lRead->GetRootNode()->GetChild(1)->GetNodeAttribute()->GetAttributeType());
}

}  // namespace
