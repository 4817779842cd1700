// The import front: the format tables of both fronts, names opened at once,
// readers' errors translated, options fetched once per open file, and bad
// files ending in an error with the scene cleared and the file untouched.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "formats/geometry/3ds/kvynreader3ds.h"
#include "formats/geometry/3ds/kvynwriter3ds.h"
#include "formats/geometry/dxf/kvynreaderdxf.h"
#include "formats/geometry/dxf/kvynwriterdxf.h"
#include "formats/geometry/obj/kvynreaderobj.h"
#include "formats/geometry/obj/kvynwriterobj.h"
#include "formats/motion/aoa/kvynreaderadaptiveoptics.h"
#include "formats/motion/aoa/kvynwriteradaptiveoptics.h"
#include "formats/motion/asf/kvynreaderacclaimamc.h"
#include "formats/motion/asf/kvynreaderacclaimasf.h"
#include "formats/motion/asf/kvynwriteracclaimamc.h"
#include "formats/motion/asf/kvynwriteracclaimasf.h"
#include "formats/motion/brd/kvynreaderascension.h"
#include "formats/motion/brd/kvynwriterascension.h"
#include "formats/motion/bvh/kvynreaderbiovision.h"
#include "formats/motion/bvh/kvynwriterbiovision.h"
#include "formats/motion/c3d/kvynreadervicon.h"
#include "formats/motion/c3d/kvynwritervicon.h"
#include "formats/motion/htr/kvynreadermotionanalysishtr.h"
#include "formats/motion/htr/kvynwritermotionanalysishtr.h"
#include "formats/motion/mov/kvynreaderdravelonmov.h"
#include "formats/motion/mov/kvynwriterdravelonmov.h"
#include "formats/motion/trc/kvynreadermotionanalysistrc.h"
#include "formats/motion/trc/kvynwritermotionanalysistrc.h"
#include "formats/motion/vpm/kvynreaderpuppeteer.h"
#include "formats/motion/vpm/kvynwriterpuppeteer.h"
#include "nativeio/ivynobject.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "fronts/kvynexporter.h"
#include "fronts/kvynimporter.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "nativewriter/kvynwritervyn.h"
#include "nativewriter/kvynwritervyn6.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsceneinfo.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakeinfo.h"
#include "tests/nativeio/importtestsupport.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;
using importtest::ReaderScript;
using importtest::ScriptedImporter;

namespace {

// Drives the import front from three sides: real reader and writer objects made by index, small
// native files written into a temporary folder, and a scripted reader whose counters and recorded
// values show which calls reached it. The two probe structs expose the factories, and the row
// table feeds them to the table test. The other tests follow an importer from format choice and
// Initialize through queries to Import, checking error id, scene content and file bytes
// afterwards. Each test declares its manager before its importers, so those on the stack are
// destroyed while the manager still exists.
struct ImporterProbeImporter : KVynImporter {
    using KVynImporter::KVynImporter;
    using KVynImporter::CreateReader;
};

// Derives from the export front despite its name. The using declaration makes CreateWriter
// callable from the tests without overriding it, so the table test runs the front's own factory.
struct ExporterProbeImporter : KVynExporter {
    using KVynExporter::KVynExporter;
    using KVynExporter::CreateWriter;
};

// Both fronts' tables as one: the texts, the class each index makes, and
// the export mode of a native writer or the Superfluo flag (-1: neither).
struct FormatRow {
    // Picks the front that the row is checked against. The same index means different formats in
    // the two fronts: 0 is ascii for import but binary for export.
    bool mImport;
    // Cast to the front's EFileFormat for the text lookups and passed as a plain int to the
    // factory. It is stored in the row, so the checks do not depend on row order.
    int mIndex;
    char const* mDescription;
    char const* mExtension;
    // A type_index rather than a type_info, because type_info cannot be copied into a vector
    // element. It is compared with the dynamic type of the object the factory returns.
    std::type_index mClass;
    // How it is read depends on the class made: native writers compare it with GetExportMode, and
    // the Adaptive Optics classes treat 1 as Superfluo and 0 as not. For the other classes no
    // check looks at it.
    int mModeOrFlag;
};

// The table is built on the first call and shared by reference afterwards, so callers must not
// expect a copy of their own.
std::vector<FormatRow> const& FormatRows() {
    // A new format needs its row here and also moves the first index past the end, which the table
    // test spells out as 17 for import and 19 for export.
    static std::vector<FormatRow> const sRows = {
        {true, 0, "VYN ascii (*.vyn)", "vyn", typeid(KVynReaderVyn), -1},
        {true, 1, "VYN binary (*.vyn)", "vyn", typeid(KVynReaderVyn), -1},
        {true, 2, "VYN encrypted (*.vyn)", "vyn", typeid(KVynReaderVyn), -1},
        {true, 3, "Biovision (*.bvh)", "bvh", typeid(KVynReaderBiovision), -1},
        {true, 4, "Motion Analysis (*.htr)", "htr", typeid(KVynReaderMotionAnalysisHtr), -1},
        {true, 5, "Motion Analysis (*.trc)", "trc", typeid(KVynReaderMotionAnalysisTrc), -1},
        {true, 6, "Acclaim ASF (*.asf)", "asf", typeid(KVynReaderAcclaimAsf), -1},
        {true, 7, "Acclaim AMC (*.amc)", "amc", typeid(KVynReaderAcclaimAmc), -1},
        {true, 8, "Vicon C3D (*.c3d)", "c3d", typeid(KVynReaderVicon), -1},
        {true, 9, "Adaptive Optics AOA (*.aoa)", "aoa", typeid(KVynReaderAdaptiveOptics), 0},
        {true, 10, "Superfluo MCD (*.mcd)", "mcd", typeid(KVynReaderAdaptiveOptics), 1},
        {true, 11, "Puppeteer VPM (*.vpm)", "vpm", typeid(KVynReaderPuppeteer), -1},
        {true, 12, "Dravelon MOV (*.mov)", "mov", typeid(KVynReaderDravelonMov), -1},
        {true, 13, "Ascension BRD (*.brd)", "brd", typeid(KVynReaderAscension), -1},
        {true, 14, "Autocad DXF (*.dxf)", "dxf", typeid(KVynReaderDxf), -1},
        {true, 15, "3D Studio 3DS (*.3ds)", "3ds", typeid(KVynReader3DS), -1},
        {true, 16, "Quarn OBJ (*.obj)", "obj", typeid(KVynReaderObj), -1},
        {false, 0, "VYN binary (*.vyn)", "vyn", typeid(KVynWriterVyn6), 1},
        {false, 1, "VYN ascii (*.vyn)", "vyn", typeid(KVynWriterVyn6), 0},
        {false, 2, "VYN encrypted (*.vyn)", "vyn", typeid(KVynWriterVyn6), 2},
        {false, 3, "VYN 5.0 binary (*.vyn)", "vyn", typeid(KVynWriterVyn), 1},
        {false, 4, "VYN 5.0 ascii (*.vyn)", "vyn", typeid(KVynWriterVyn), 0},
        {false, 5, "Biovision (*.bvh)", "bvh", typeid(KVynWriterBiovision), -1},
        {false, 6, "Motion Analysis HTR (*.htr)", "htr", typeid(KVynWriterMotionAnalysisHtr), -1},
        {false, 7, "Motion Analysis TRC (*.trc)", "trc", typeid(KVynWriterMotionAnalysisTrc), -1},
        {false, 8, "Acclaim ASF (*.asf)", "asf", typeid(KVynWriterAcclaimAsf), -1},
        {false, 9, "Acclaim AMC (*.amc)", "amc", typeid(KVynWriterAcclaimAmc), -1},
        {false, 10, "Vicon C3D (*.c3d)", "c3d", typeid(KVynWriterVicon), -1},
        {false, 11, "Adaptive Optics AOA (*.aoa)", "aoa", typeid(KVynWriterAdaptiveOptics), 0},
        {false, 12, "Superfluo MCD (*.mcd)", "mcd", typeid(KVynWriterAdaptiveOptics), 1},
        {false, 13, "Puppeteer VPM (*.vpm)", "vpm", typeid(KVynWriterPuppeteer), -1},
        {false, 14, "Dravelon MOV (*.mov)", "mov", typeid(KVynWriterDravelonMov), -1},
        {false, 15, "Ascension BRD (*.brd)", "brd", typeid(KVynWriterAscension), -1},
        {false, 16, "Autocad DXF (*.dxf)", "dxf", typeid(KVynWriterDxf), -1},
        {false, 17, "3D Studio 3DS (*.3ds)", "3ds", typeid(KVynWriter3DS), -1},
        {false, 18, "Quarn OBJ (*.obj)", "obj", typeid(KVynWriterObj), -1},
    };
    return sRows;
}

// Each row is checked through the static text lookups and then through an object made by the
// factory. The trace names front and index, since a bare mismatch would not tell which of the rows
// failed.
TEST(FormatTables, EveryIndexHasItsTextsClassAndMode) {
    KVynSdkManager lManager;
    ImporterProbeImporter lImporter(lManager);
    ExporterProbeImporter lExporter(lManager);
    int lImportRows = 0, lExportRows = 0;
    for (FormatRow const& lRow : FormatRows()) {
        SCOPED_TRACE(std::string(lRow.mImport ? "import " : "export ") + std::to_string(lRow.mIndex));
        if (lRow.mImport) {
            ++lImportRows;
            auto lIndex = static_cast<KVynImporter::EFileFormat>(lRow.mIndex);
            EXPECT_STREQ(lRow.mDescription, KVynImporter::GetFileFormatDescription(lIndex));
            EXPECT_STREQ(lRow.mExtension, KVynImporter::GetFileFormatExtension(lIndex));
            // Import indices 0 to 2 are the native ones. Index 3, Biovision, is the first that
            // must answer false.
            EXPECT_EQ(lRow.mIndex <= 2, KVynImporter::IsNativeFormat(lRow.mIndex));
            KVynReader* lReader = lImporter.CreateReader(lRow.mIndex);
            // This has to stop the test rather than just record a failure: typeid on a
            // dereferenced null pointer throws, and the lines below use the reader as well.
            ASSERT_NE(nullptr, lReader);
            // Dereferencing gives the class actually made. Without the star, typeid would describe
            // the pointer type and be the same for all rows.
            EXPECT_EQ(lRow.mClass, std::type_index(typeid(*lReader)));
            EXPECT_EQ(&lManager, &lReader->GetSdkManager());
            // The cast gives null for readers of other formats, which skips the check. A native
            // reader must point back to the importer that made it.
            if (auto* lNative = dynamic_cast<KVynReaderVyn*>(lReader)) {
                EXPECT_EQ(&lImporter, lNative->GetFront());
            }
            if (auto* lOptics = dynamic_cast<KVynReaderAdaptiveOptics*>(lReader)) {
                // Rows 9 and 10 make the same class, so the class check cannot tell them apart;
                // the flag does. Row 10 holds 1 and expects true, row 9 holds 0 and expects false.
                EXPECT_EQ(lRow.mModeOrFlag == 1, lOptics->IsSuperfluo());
            }
            // The caller owns what CreateReader returns, so each reader is deleted before the next
            // row.
            delete lReader;
        } else {
            ++lExportRows;
            auto lIndex = static_cast<KVynExporter::EFileFormat>(lRow.mIndex);
            EXPECT_STREQ(lRow.mDescription, KVynExporter::GetFileFormatDescription(lIndex));
            EXPECT_STREQ(lRow.mExtension, KVynExporter::GetFileFormatExtension(lIndex));
            // The export table has five native rows, 0 to 4, because the 5.0 forms have indices of
            // their own. The import limit of 2 must not be reused here.
            EXPECT_EQ(lRow.mIndex <= 4, KVynExporter::IsNativeFormat(lRow.mIndex));
            KVynWriter* lWriter = lExporter.CreateWriter(lRow.mIndex);
            ASSERT_NE(nullptr, lWriter);
            EXPECT_EQ(lRow.mClass, std::type_index(typeid(*lWriter)));
            EXPECT_EQ(&lManager, &lWriter->GetSdkManager());
            if (auto* lVyn6 = dynamic_cast<KVynWriterVyn6*>(lWriter)) {
                // The mode is what separates export indices 0, 1 and 2, which all make this class:
                // binary is 1, ascii 0 and encrypted 2.
                EXPECT_EQ(lRow.mModeOrFlag, lVyn6->GetExportMode());
                EXPECT_EQ(&lExporter, lVyn6->GetFront());
            }
            if (auto* lVyn5 = dynamic_cast<KVynWriterVyn*>(lWriter)) {
                // The 5.0 writer is a separate class with the same mode numbers: index 3 expects 1
                // for binary and index 4 expects 0 for ascii.
                EXPECT_EQ(lRow.mModeOrFlag, lVyn5->GetExportMode());
                EXPECT_EQ(&lExporter, lVyn5->GetFront());
            }
            if (auto* lOptics = dynamic_cast<KVynWriterAdaptiveOptics*>(lWriter)) {
                EXPECT_EQ(lRow.mModeOrFlag == 1, lOptics->IsSuperfluo());
            }
            delete lWriter;
        }
    }
    // The rows are counted while walking and compared with the fronts' own constants, so a format
    // added to a front without a row here makes the test fail.
    EXPECT_EQ(KVynImporter::kFileFormatCount, lImportRows);
    EXPECT_EQ(KVynExporter::kFileFormatCount, lExportRows);

    // Past either end: no texts and no reader or writer.
    for (int lIndex : {-1, 17}) {
        // Valid import indices run from 0 to 16, so 17 is the first one past the end. The texts
        // must be empty strings rather than null, as callers may use them directly.
        EXPECT_STREQ("", KVynImporter::GetFileFormatDescription(static_cast<KVynImporter::EFileFormat>(lIndex)));
        EXPECT_STREQ("", KVynImporter::GetFileFormatExtension(static_cast<KVynImporter::EFileFormat>(lIndex)));
        EXPECT_EQ(nullptr, lImporter.CreateReader(lIndex));
    }
    // The export table is two rows longer, so its first index past the end is 19 and not 17.
    for (int lIndex : {-1, 19}) {
        EXPECT_STREQ("", KVynExporter::GetFileFormatDescription(static_cast<KVynExporter::EFileFormat>(lIndex)));
        EXPECT_STREQ("", KVynExporter::GetFileFormatExtension(static_cast<KVynExporter::EFileFormat>(lIndex)));
        EXPECT_EQ(nullptr, lExporter.CreateWriter(lIndex));
    }
}

// An index outside the table fails the open with "Index out of range" and
// calls no reader; the scene of an import that cannot start is cleared.
TEST(Importer, IndexOutsideTheTableFailsCleanly) {
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    for (int lIndex : {17, 200, -1}) {
        SCOPED_TRACE(lIndex);
        KVynImporter lImporter(lManager);
        // The setter takes a bad index without complaint. The error shows up when something tries
        // to open the file.
        lImporter.SetFileFormat(static_cast<KVynImporter::EFileFormat>(lIndex));
        // Succeeds even with a bad index, because this name does not hold the native extension and
        // so nothing is opened yet.
        EXPECT_TRUE(lImporter.Initialize("scene.obj"));
        EXPECT_FALSE(lImporter.FileOpen());
        EXPECT_EQ(KVynIO::eIndexOutOfRange, lImporter.GetLastErrorID());
        EXPECT_FALSE(lImporter.IsFileOpen());
        // The scene needs some content before the import; otherwise a child count of zero would
        // not show that it was cleared. The scene is shared by the three rounds, so the node is
        // added again each time.
        lScene->GetRootNode()->AddChild(lManager.CreateKVynNode("Left"));
        // Real options are passed so that the index is the sole reason for the failure. Null
        // options with a format that is not native would give an error of their own.
        KStreamOptionsVyn lOptions;
        EXPECT_FALSE(lImporter.Import(*lScene, &lOptions));
        EXPECT_EQ(KVynIO::eIndexOutOfRange, lImporter.GetLastErrorID());
        EXPECT_EQ(0, lScene->GetRootNode()->GetChildCount());
        // With no file open, the queries give a count of zero and null options instead of failing
        // harder.
        EXPECT_EQ(0, lImporter.GetTakeCount());
        EXPECT_EQ(nullptr, lImporter.GetImportOptions(KVynImporter::kParseFile));
    }
}

TEST(Importer, NamesHoldingTheNativeExtensionOpenAtOnce) {
    vyntest::TempDir lDir;
    KVynSdkManager lManager;
    // The upper-case extension is lower-cased first; "avynb" merely holds
    // "vyn" (the token layer looks for "x.avynb.vyn").
    ASSERT_TRUE(importtest::WriteSmallNativeFile(lDir.File("x.VYN"), true));
    ASSERT_TRUE(importtest::WriteSmallNativeFile(lDir.File("x.avynb"), false));
    {
        KVynImporter lImporter(lManager);
        EXPECT_TRUE(lImporter.Initialize(lDir.File("x.VYN").c_str())) << lImporter.GetLastErrorString();
        EXPECT_TRUE(lImporter.IsFileOpen());
        // The index tells the form the file has.
        EXPECT_EQ(KVynImporter::kVynBinary, lImporter.GetFileFormat());
        // Starting from -1 shows that the call really wrote the values, since 0 is a valid minor
        // version.
        int lMajor = -1, lMinor = -1, lRevision = -1;
        lImporter.GetFileVersion(lMajor, lMinor, lRevision);
        EXPECT_EQ(6, lMajor);
        EXPECT_EQ(0, lMinor);
    }
    {
        KVynImporter lImporter(lManager);
        EXPECT_TRUE(lImporter.Initialize(lDir.File("x.avynb").c_str())) << lImporter.GetLastErrorString();
        EXPECT_TRUE(lImporter.IsFileOpen());
        EXPECT_EQ(KVynImporter::kVynAscii, lImporter.GetFileFormat());
    }
    {
        // Not opened by its name; Import opens it with the stored index.
        ReaderScript lScript;
        // The scripted importer hands out a reader driven by lScript. The script is declared first
        // because the importer uses it for its whole life.
        ScriptedImporter lImporter(lManager, lScript);
        lImporter.SetFileFormat(KVynImporter::kQuarnObj);
        EXPECT_TRUE(lImporter.Initialize(lDir.File("x.obj").c_str()));
        EXPECT_FALSE(lImporter.IsFileOpen());
        // Initialize must not have touched the reader at all, which the false result of IsFileOpen
        // alone would not prove.
        EXPECT_EQ(0, lScript.mOpenCalls);
        KVynScene* lScene = lManager.CreateKVynScene();
        KStreamOptionsVyn lOptions;
        EXPECT_TRUE(lImporter.Import(*lScene, &lOptions));
        // The factory was asked for the index set before Initialize, so neither Initialize nor
        // Import replaced it by a guess from the name.
        EXPECT_EQ(KVynImporter::kQuarnObj, lImporter.mCreatedFor);
        EXPECT_EQ(1, lScript.mOpenCalls);
        // Import leaves the file open after it is done, even when it did the opening itself.
        EXPECT_TRUE(lImporter.IsFileOpen());
    }
    {
        // The real OBJ reader: x.obj is not there, so it cannot be opened.
        KVynImporter lImporter(lManager);
        lImporter.SetFileFormat(KVynImporter::kQuarnObj);
        EXPECT_TRUE(lImporter.Initialize(lDir.File("x.obj").c_str()));
        KVynScene* lScene = lManager.CreateKVynScene();
        // Options are needed here although the read never starts: for formats that are not native,
        // null options are refused with a different error.
        KStreamOptionsVyn lOptions;
        EXPECT_FALSE(lImporter.Import(*lScene, &lOptions));
        EXPECT_EQ(KVynIO::eFileNotOpened, lImporter.GetLastErrorID());
        EXPECT_STREQ("File not opened", lImporter.GetLastErrorString());
    }
    {
        KVynImporter lImporter(lManager);
        EXPECT_TRUE(lImporter.Initialize(""));
        EXPECT_FALSE(lImporter.FileOpen());
        EXPECT_EQ(KVynIO::eUninitializedFilename, lImporter.GetLastErrorID());
    }
}

TEST(Importer, SceneKnowsTheFileItWasReadFrom) {
    // Writers copy the maps of the source's folder tree: the name is kept
    // resolved, so a later change of directory does not move it.
    vyntest::TempDir lDir;
    ASSERT_TRUE(importtest::WriteSmallNativeFile(lDir.File("x.vyn"), true));
    // Resolves links and relative parts in the same way the scene is expected to. It returns null
    // for a path that does not exist, so the file must be written first.
    char* lResolved = realpath(lDir.File("x.vyn").c_str(), nullptr);
    ASSERT_NE(nullptr, lResolved);
    // Copied into a string before the free below, because realpath allocated the buffer and the
    // test has to release it.
    std::string const lExpected = lResolved;
    free(lResolved);
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    EXPECT_STREQ("", lScene->GetSourceFileName());
    {
        // The importer lives only in this block while the scene goes on, so the name checked later
        // belongs to the scene and not to an importer.
        KVynImporter lImporter(lManager);
        ASSERT_TRUE(lImporter.Initialize(lDir.File("x.vyn").c_str())) << lImporter.GetLastErrorString();
        ASSERT_TRUE(lImporter.Import(*lScene, nullptr)) << lImporter.GetLastErrorString();
        EXPECT_EQ(lExpected, lScene->GetSourceFileName());
    }
    {
        // A failed read leaves the scene cleared, source included.
        KVynImporter lImporter(lManager);
        // The same scene is used again on purpose: it still holds the path of x.vyn, so an empty
        // name afterwards shows that the failed import removed it.
        lImporter.SetFileFormat(KVynImporter::kQuarnObj);
        EXPECT_TRUE(lImporter.Initialize(lDir.File("missing.obj").c_str()));
        KStreamOptionsVyn lOptions;
        EXPECT_FALSE(lImporter.Import(*lScene, &lOptions));
        EXPECT_STREQ("", lScene->GetSourceFileName());
    }
}

// Reader ids at FileOpen: 0-3 kept with the reader's text, others 7. At
// Import: 5 is the password error with its own text, others 7.
TEST(Importer, ReaderErrorsAreTranslated) {
    struct Case {
        int mReaderId;
        int mAtOpen;
        int mAtImport;
    };
    // Each row is reader id, id after a failed open, id after a failed read. Id 2, for example,
    // stays 2 at open but becomes 7 at import, while id 5 becomes 7 at open and 9 at import. The
    // same reader id can therefore end as two different errors.
    Case const kCases[] = {{0, 0, 7}, {1, 1, 7}, {2, 2, 7}, {3, 3, 7}, {4, 7, 7}, {5, 7, 9}, {6, 7, 7}, {7, 7, 7}};
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mReaderId);
        {
            ReaderScript lScript;
            lScript.mOpenError = lCase.mReaderId;
            ScriptedImporter lImporter(lManager, lScript);
            // The name holds the native extension, so Initialize opens at once and already reports
            // the scripted failure. No such file is needed, as the scripted reader stands in for
            // the real one.
            EXPECT_FALSE(lImporter.Initialize("scene.vyn"));
            EXPECT_EQ(lCase.mAtOpen, lImporter.GetLastErrorID());
            // The reader's text is kept even where its id was replaced by 7, so the text says more
            // than the id.
            EXPECT_STREQ("scripted open failure", lImporter.GetLastErrorString());
            EXPECT_FALSE(lImporter.IsFileOpen());
        }
        {
            ReaderScript lScript;
            lScript.mReadError = lCase.mReaderId;
            ScriptedImporter lImporter(lManager, lScript);
            // Stops the test if the open fails, because Import would then report an open error and
            // the read translation would go unchecked.
            ASSERT_TRUE(lImporter.Initialize("scene.vyn"));
            EXPECT_FALSE(lImporter.Import(*lScene, nullptr));
            EXPECT_EQ(lCase.mAtImport, lImporter.GetLastErrorID());
            // Id 7 carries the reader's own text.
            EXPECT_STREQ(lCase.mAtImport == 9 ? "File is password protected and the provided password is wrong."
                                              : "scripted read failure",
                         lImporter.GetLastErrorString());
            // The file stays open and the reader's message is kept.
            EXPECT_TRUE(lImporter.IsFileOpen());
            KString lMessage;
            lImporter.GetMessage(lMessage);
            EXPECT_STREQ("scripted message", lMessage.ToChars());
        }
    }
}

TEST(Importer, OptionsAreFetchedOncePerOpenFile) {
    KVynSdkManager lManager;
    ReaderScript lScript;
    ScriptedImporter lImporter(lManager, lScript);
    ASSERT_TRUE(lImporter.Initialize("scene.vyn"));
    // The first take query makes the importer fetch the options. The take lookups, the current
    // take name and the import below all use that one fetch, which the counter confirms.
    EXPECT_EQ(2, lImporter.GetTakeCount());
    ASSERT_NE(nullptr, lImporter.GetTakeInfo(1));
    EXPECT_STREQ("Take 002", lImporter.GetTakeInfo(1)->mName.ToChars());
    // Two takes have indices 0 and 1, so 2 is the first one outside and gives null, as does -1.
    EXPECT_EQ(nullptr, lImporter.GetTakeInfo(2));
    EXPECT_EQ(nullptr, lImporter.GetTakeInfo(-1));
    EXPECT_STREQ("Take 002", lImporter.GetCurrentTakeName());
    KVynScene* lScene = lManager.CreateKVynScene();
    EXPECT_TRUE(lImporter.Import(*lScene, nullptr));
    EXPECT_EQ(1, lScript.mOptionsCalls);
    // A new open fetches anew; GetImportOptions always does.
    lImporter.FileClose();
    // Closing dropped the stored options, so the take count after this open brings the counter
    // from 1 to 2.
    ASSERT_TRUE(lImporter.FileOpen());
    EXPECT_EQ(2, lImporter.GetTakeCount());
    EXPECT_EQ(2, lScript.mOptionsCalls);
    // Options returned by GetImportOptions belong to the caller until they are released. They are
    // separate from the stored ones, hence a third fetch although the file is still the same.
    lImporter.ReleaseImportOptions(lImporter.GetImportOptions(KVynImporter::kParseFile));
    EXPECT_EQ(3, lScript.mOptionsCalls);

    // Not native: no take queries reach the file.
    lImporter.SetFileFormat(KVynImporter::kBiovisionBvh);
    EXPECT_EQ(0, lImporter.GetTakeCount());
    EXPECT_EQ(nullptr, lImporter.GetTakeInfo(0));
    EXPECT_STREQ("", lImporter.GetCurrentTakeName());
    EXPECT_EQ(nullptr, lImporter.GetSceneInfo());
    EXPECT_EQ(3, lScript.mOptionsCalls);

    // Options that cannot be had: no takes, and Import stops with error 7.
    ReaderScript lEmpty;
    // The open still succeeds with this script; just the options are withheld, so the failure
    // appears at the first query or import that needs them.
    lEmpty.mGivesOptions = false;
    ScriptedImporter lBare(lManager, lEmpty);
    ASSERT_TRUE(lBare.Initialize("scene.vyn"));
    EXPECT_EQ(0, lBare.GetTakeCount());
    EXPECT_FALSE(lBare.Import(*lScene, nullptr));
    EXPECT_EQ(KVynIO::eUnidentifiedError, lBare.GetLastErrorID());
    // Import gives up before the read, so the reader is never started without options.
    EXPECT_EQ(0, lEmpty.mReadCalls);
}

// The scene info is the importer's own copy, made and destroyed through the
// manager, also when the manager goes first with the importer still listed.
TEST(Importer, SceneInfoIsAnOwnCopy) {
    KVynSdkManager lManager;
    ReaderScript lScript;
    lScript.mGivesSceneInfo = true;
    ScriptedImporter lImporter(lManager, lScript);
    ASSERT_TRUE(lImporter.Initialize("scene.vyn"));
    KVynSceneInfo* lInfo = lImporter.GetSceneInfo();
    ASSERT_NE(nullptr, lInfo);
    EXPECT_STREQ("Scripted scene", lInfo->mTitle.ToChars());
    KStreamOptions* lOptions = lImporter.GetImportOptions(KVynImporter::kParseFile);
    ASSERT_NE(nullptr, lOptions);
    KVynSceneInfo* lAgain = lImporter.GetSceneInfo();
    // Compares addresses, not contents: the options carry a scene info of their own, and the
    // importer must not hand out that object, which goes away when the options are released. The
    // cast relies on a native reader giving native options.
    EXPECT_NE(static_cast<KStreamOptionsVyn*>(lOptions)->mSceneInfo, lAgain);
    lImporter.ReleaseImportOptions(lOptions);

    // Made on the heap so that it can be deleted while its importer still exists. The importer is
    // not deleted separately and its pointer must not be used afterwards. There is nothing to
    // compare; the delete has to run through.
    auto* lOwned = new KVynSdkManager;
    KVynImporter* lListed = lOwned->CreateKVynImporter();
    ASSERT_NE(nullptr, lListed);
    delete lOwned;
}

// The second import builds its options from the importer's copies, so a
// state changed between the two takes effect.
TEST(Importer, SecondImportSeesStatesSetBetween) {
    KVynSdkManager lManager;
    ReaderScript lScript;
    ScriptedImporter lImporter(lManager, lScript);
    ASSERT_TRUE(lImporter.Initialize("scene.vyn"));
    KVynScene* lScene = lManager.CreateKVynScene();
    ASSERT_TRUE(lImporter.Import(*lScene, nullptr));
    // The two states are moved in opposite directions, one off and one on, so a second import that
    // merely reset everything to one value would not pass.
    lImporter.SetState(KVynImporter::kImportAnimation, false);
    lImporter.SetState(KVynImporter::kImportNodeAnimation, true);
    ASSERT_TRUE(lImporter.Import(*lScene, nullptr));
    ASSERT_EQ(2u, lScript.mOptionsSeen.size());
    // One entry for each flag the script recorded. The two expected vectors differ in exactly two
    // places: slot 6 goes from true to false for animation, and slot 10 from false to true for
    // node animation.
    std::vector<bool> lFirst(12, true), lSecond(12, true);
    lFirst[10] = lFirst[11] = false;  // the file's options: the defaults
    lSecond[6] = false;
    lSecond[11] = false;  // embedding has no import state
    EXPECT_EQ(lFirst, lScript.mOptionsSeen[0]);
    EXPECT_EQ(lSecond, lScript.mOptionsSeen[1]);
    // Two imports but one fetch: the second set of options was built by the importer without
    // asking the reader again.
    EXPECT_EQ(1, lScript.mOptionsCalls);

    // States outside 0-10 are ignored and read false.
    lImporter.SetState(static_cast<KVynImporter::EImportState>(11), true);
    EXPECT_FALSE(lImporter.GetState(static_cast<KVynImporter::EImportState>(11)));
    // Animation was switched off above, so reading true afterwards shows that the reset went back
    // to the defaults.
    lImporter.ResetConfiguration();
    EXPECT_TRUE(lImporter.GetState(KVynImporter::kImportAnimation));
}

// A password given before the first import reaches the reader on every
// import, though options read from a file never carry one.
TEST(Importer, PasswordReachesTheReaderOnEveryImport) {
    KVynSdkManager lManager;
    ReaderScript lScript;
    ScriptedImporter lImporter(lManager, lScript);
    // Set before the file is opened, so the importer has to keep it through Initialize and the
    // options fetch.
    lImporter.SetPassword("s3cret");
    ASSERT_TRUE(lImporter.Initialize("scene.vyn"));
    // Makes the importer fetch and store the options before the import. The password must still
    // reach the reader when Import uses options that were stored earlier.
    EXPECT_EQ(2, lImporter.GetTakeCount());
    KVynScene* lScene = lManager.CreateKVynScene();
    ASSERT_TRUE(lImporter.Import(*lScene, nullptr));
    ASSERT_TRUE(lImporter.Import(*lScene, nullptr));
    // One entry for each read, in order. The extra parentheses keep the commas inside the braces
    // from splitting the macro's arguments.
    EXPECT_EQ((std::vector<std::string>{"s3cret", "s3cret"}), lScript.mPasswordsSeen);
}

TEST(Importer, NullOptionsAndObjectLayersAreRefused) {
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    ReaderScript lScript;
    ScriptedImporter lImporter(lManager, lScript);
    // Null options mean "use the file's own" for native formats only. This format is not native,
    // so the import below has to be refused.
    lImporter.SetFileFormat(KVynImporter::kAcclaimAmc);
    ASSERT_TRUE(lImporter.Initialize("walk.amc"));
    lScene->GetRootNode()->AddChild(lManager.CreateKVynNode("Left"));
    EXPECT_FALSE(lImporter.Import(*lScene, nullptr));
    EXPECT_EQ(KVynIO::eStreamOptionsNotSet, lImporter.GetLastErrorID());
    EXPECT_EQ(0, lScene->GetRootNode()->GetChildCount());
    // The refusal comes before the reader is used, but the scene has already been cleared, as the
    // child count above shows.
    EXPECT_EQ(0, lScript.mReadCalls);

    KStreamOptionsVyn lOptions;
    // With both pointers null the missing options are reported first. The next call passes
    // options, and then the missing layer is the error.
    EXPECT_FALSE(lImporter.Import(*lScene, nullptr, nullptr));
    EXPECT_EQ(KVynIO::eStreamOptionsNotSet, lImporter.GetLastErrorID());
    EXPECT_FALSE(lImporter.Import(*lScene, &lOptions, nullptr));
    EXPECT_EQ(KVynIO::eFileNotCreated, lImporter.GetLastErrorID());
    // The cast picks the overload that takes an object layer, as opposed to the one that takes a
    // parse mode.
    EXPECT_EQ(nullptr, lImporter.GetImportOptions(static_cast<IVynObject*>(nullptr)));
    EXPECT_EQ(KVynIO::eFileNotCreated, lImporter.GetLastErrorID());
    EXPECT_FALSE(lImporter.UpdateImportOptions(&lOptions));
}


// A scene nested in a file another reader has open: read through the given
// object layer, with the options set as the current ones only meanwhile.
TEST(Importer, NestedScenesReadThroughAnOpenObjectLayer) {
    vyntest::TempDir lDir;
    std::string lPath = lDir.File("outer.vyn");
    ASSERT_TRUE(importtest::WriteSmallNativeFile(lPath, true));
    // Declared before the importer, so it outlives it. The test owns and opens the layer; the
    // importer just reads through it.
    IVynObject lLayer;
    ASSERT_TRUE(lLayer.ProjectOpen(lPath.c_str()));
    KVynSdkManager lManager;
    // Gets neither a name nor Initialize: everything it reads comes through the layer.
    KVynImporter lImporter(lManager);
    KStreamOptions* lOptions = lImporter.GetImportOptions(&lLayer);
    ASSERT_NE(nullptr, lOptions);
    ASSERT_TRUE(lOptions->Is(KStreamOptionsVyn::StaticClassId()));
    KVynScene* lScene = lManager.CreateKVynScene();
    EXPECT_TRUE(lImporter.Import(*lScene, lOptions, &lLayer)) << lImporter.GetLastErrorString();
    // Null again after the import. Had the pointer stayed, it would dangle once the options are
    // released below.
    EXPECT_EQ(nullptr, lImporter.GetCurrentStreamOptions());
    // The layer stays open and positioned for its own reader.
    EXPECT_NE(-1, lLayer.ProjectGetCurrentSection());
    lImporter.ReleaseImportOptions(lOptions);
    // Options of another kind are refused by the reader: error 7.
    KStreamOptions lOther;
    // The layer has already been read once, and the options are of the base kind. The import must
    // fail with an error instead of treating them as native options.
    EXPECT_FALSE(lImporter.Import(*lScene, &lOther, &lLayer));
    EXPECT_EQ(KVynIO::eUnidentifiedError, lImporter.GetLastErrorID());
}

// Gives a text file another version number: its first line and its header
// extension's "VYNVersion" (which wins).
bool SetTextVersion(std::string const& pPath, int pVersion) {
    // Returns false without writing when either text is not found, so a changed sample file stops
    // the test instead of being tested with its old version.
    std::string lText = vyntest::ReadText(pPath);
    size_t lAt = lText.find("6.0.0");
    size_t lField = lText.find("VYNVersion: 6000");
    // The dotted number has to begin within the first 17 characters, which ties it to the file's
    // opening line and not to some later value that looks the same.
    if (lAt == std::string::npos || lAt > 16 || lField == std::string::npos) return false;
    // The later position is replaced first, so lAt stays valid. The 16 is the length of
    // "VYNVersion: 6000".
    lText.replace(lField, 16, "VYNVersion: " + std::to_string(pVersion));
    // 6102 gives 6, 102 / 100 = 1 and 102 % 100 = 2, so "6.1.2". 4050 gives "4.0.50", one
    // character longer than the five it replaces.
    std::string lDotted = std::to_string(pVersion / 1000) + "." + std::to_string(pVersion % 1000 / 100) + "." +
                          std::to_string(pVersion % 100);
    lText.replace(lAt, 5, lDotted);
    return vyntest::WriteText(pPath, lText);
}

TEST(Importer, VersionsOneToFourReadAsFive) {
    struct Case {
        int mStored;
        bool mOpens;
        int mMajor, mMinor, mRevision;
    };
    // Versions below 5000 report 5.0.0 whatever their own digits: 4050 loses its 50 as well. From
    // 5000 on the digits are kept, so 5800 reads 5.8.0. 7100 is refused.
    Case const kCases[] = {
        {1000, true, 5, 0, 0}, {3000, true, 5, 0, 0}, {4050, true, 5, 0, 0}, {5800, true, 5, 8, 0},
        {6000, true, 6, 0, 0}, {6102, true, 6, 1, 2}, {7100, false, 7, 1, 0},
    };
    vyntest::TempDir lDir;
    KVynSdkManager lManager;
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mStored);
        std::string lPath = lDir.File("v" + std::to_string(lCase.mStored) + ".vyn");
        ASSERT_TRUE(importtest::WriteSmallNativeFile(lPath, false));
        ASSERT_TRUE(SetTextVersion(lPath, lCase.mStored));
        KVynImporter lImporter(lManager);
        EXPECT_EQ(lCase.mOpens, lImporter.Initialize(lPath.c_str())) << lImporter.GetLastErrorString();
        if (!lCase.mOpens) {
            EXPECT_EQ(KVynIO::eFileVersionNotSupportedYet, lImporter.GetLastErrorID());
        }
        // Also asked after a refused open: 7100 must still report 7.1.0, so a caller can say which
        // version was turned down.
        int lMajor = -1, lMinor = -1, lRevision = -1;
        lImporter.GetFileVersion(lMajor, lMinor, lRevision);
        EXPECT_EQ(lCase.mMajor, lMajor);
        EXPECT_EQ(lCase.mMinor, lMinor);
        EXPECT_EQ(lCase.mRevision, lRevision);
    }
    // Nothing opened yet: 0.0.0.
    KVynImporter lIdle(lManager);
    int lMajor = -1, lMinor = -1, lRevision = -1;
    lIdle.GetFileVersion(lMajor, lMinor, lRevision);
    // Values left untouched would sum to -3, so a sum of zero shows that the call wrote them.
    EXPECT_EQ(0, lMajor + lMinor + lRevision);
}

TEST(Importer, SmallNativeFilesImport) {
    vyntest::TempDir lDir;
    KVynSdkManager lManager;
    for (bool lBinary : {true, false}) {
        SCOPED_TRACE(lBinary ? "binary" : "text");
        std::string lPath = lDir.File(lBinary ? "small_binary.vyn" : "small_text.vyn");
        ASSERT_TRUE(importtest::WriteSmallNativeFile(lPath, lBinary));
        KVynImporter lImporter(lManager);
        ASSERT_TRUE(lImporter.Initialize(lPath.c_str())) << lImporter.GetLastErrorString();
        KVynScene* lScene = lManager.CreateKVynScene();
        EXPECT_TRUE(lImporter.Import(*lScene, nullptr)) << lImporter.GetLastErrorString();
        // The second import runs on the same open importer and into the same scene. It covers
        // reading a file again without reopening it, this time with options rebuilt from the
        // importer's states.
        lImporter.SetState(KVynImporter::kImportAnimation, false);
        EXPECT_TRUE(lImporter.Import(*lScene, nullptr)) << lImporter.GetLastErrorString();
    }
}

// A protected, enciphered file: the importer's password reaches the check;
// a wrong or missing one is error 9 with the scene cleared and the file as
// it was.
TEST(Importer, ProtectedFilesNeedTheirPassword) {
    vyntest::TempDir lDir;
    std::string lPath = lDir.File("locked.vyn");
    ASSERT_TRUE(importtest::WriteSmallNativeFile(lPath, true, true, "open sesame"));
    // Taken before any import and compared at the end of each round, so a reader that changed or
    // truncated the file would be noticed.
    std::vector<uint8_t> const lBytes = vyntest::ReadBytes(lPath);
    KVynSdkManager lManager;
    // "open" is the beginning of the right password, so a check that compared only a prefix would
    // be caught.
    for (char const* lPassword : {"", "open", "open sesame"}) {
        SCOPED_TRACE(lPassword);
        bool lRight = std::string(lPassword) == "open sesame";
        KVynImporter lImporter(lManager);
        lImporter.SetPassword(lPassword);
        // Opening succeeds for a wrong password too. The password is checked by the import, so
        // callers cannot take a successful open as proof of it.
        ASSERT_TRUE(lImporter.Initialize(lPath.c_str())) << lImporter.GetLastErrorString();
        // No format was set, so this index was found from the file itself, before any password was
        // accepted.
        EXPECT_EQ(KVynImporter::kVynEncrypted, lImporter.GetFileFormat());
        KVynScene* lScene = lManager.CreateKVynScene();
        lScene->GetRootNode()->AddChild(lManager.CreateKVynNode("Before"));
        EXPECT_EQ(lRight, lImporter.Import(*lScene, nullptr)) << lImporter.GetLastErrorString();
        if (!lRight) {
            EXPECT_EQ(KVynIO::ePasswordError, lImporter.GetLastErrorID());
            EXPECT_STREQ("File is password protected and the provided password is wrong.",
                         lImporter.GetLastErrorString());
        }
        // The scene is cleared first: the node put there before is gone,
        // and a refused read leaves nothing of the file.
        KVynNode* lRoot = lScene->GetRootNode();
        // Checked for wrong passwords only, since a successful import may put nodes of its own
        // under the root.
        if (!lRight) {
            EXPECT_EQ(0, lRoot->GetChildCount());
        }
        for (int i = 0; i < lRoot->GetChildCount(); ++i) {
            // The name is compared with its "Model::" prefix, although the node was created as
            // "Before".
            EXPECT_STRNE("Model::Before", lRoot->GetChild(i)->GetName());
        }
        EXPECT_EQ(lBytes, vyntest::ReadBytes(lPath));
    }
}

// Bad files: a translated error, a cleared scene, the file as it was.
TEST(Importer, BadFilesFailWithTheSceneClearedAndTheFileUntouched) {
    vyntest::TempDir lDir;
    std::string lGood = lDir.File("good.vyn");
    ASSERT_TRUE(importtest::WriteSmallNativeFile(lGood, true));
    std::vector<uint8_t> const lBytes = vyntest::ReadBytes(lGood);
    std::string lFuture = lDir.File("future.vyn");
    // Written as text because SetTextVersion searches for readable version strings, which it then
    // replaces.
    ASSERT_TRUE(importtest::WriteSmallNativeFile(lFuture, false));
    ASSERT_TRUE(SetTextVersion(lFuture, 9000));

    // A file whose header is whole opens; its sections fail the import.
    struct Case {
        char const* mName;
        std::vector<uint8_t> mBytes;
        // Also the exact id expected after Initialize: -1 is what the importer reports when no
        // error occurred.
        int mOpenError;  // -1: the file opens
        int mImportError;
    };
    // Half of the binary file still has its header at the front, so it opens and fails later with
    // error 7. The other three fail at the open, and Import on the unopened file ends with the
    // same error again.
    std::vector<Case> lCases = {
        {"truncated.vyn", std::vector<uint8_t>(lBytes.begin(), lBytes.begin() + lBytes.size() / 2), -1,
         KVynIO::eUnidentifiedError},
        {"empty.vyn", {}, KVynIO::eFileCorrupted, KVynIO::eFileCorrupted},
        {"other.vyn", std::vector<uint8_t>{'s', 'o', 'l', 'i', 'd', ' ', '1', '\n'}, KVynIO::eFileCorrupted,
         KVynIO::eFileCorrupted},
        {"future.vyn", vyntest::ReadBytes(lFuture), KVynIO::eFileVersionNotSupportedYet,
         KVynIO::eFileVersionNotSupportedYet},
    };
    KVynSdkManager lManager;
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        std::string lPath = lDir.File(lCase.mName);
        ASSERT_TRUE(vyntest::WriteBytes(lPath, lCase.mBytes));
        KVynScene* lScene = lManager.CreateKVynScene();
        lScene->GetRootNode()->AddChild(lManager.CreateKVynNode("Before"));
        KVynImporter lImporter(lManager);
        // A negative expected error means that the open must succeed, so one column gives both the
        // result and the id.
        EXPECT_EQ(lCase.mOpenError < 0, lImporter.Initialize(lPath.c_str()));
        EXPECT_EQ(lCase.mOpenError, lImporter.GetLastErrorID()) << lImporter.GetLastErrorString();
        // Zero even for the truncated file, which did open: its takes cannot be read, and the
        // query has to answer without failing.
        EXPECT_EQ(0, lImporter.GetTakeCount());
        EXPECT_FALSE(lImporter.Import(*lScene, nullptr));
        EXPECT_EQ(lCase.mImportError, lImporter.GetLastErrorID()) << lImporter.GetLastErrorString();
        EXPECT_STRNE("", lImporter.GetLastErrorString());
        EXPECT_EQ(0, lScene->GetRootNode()->GetChildCount());
        // Compared with the bytes that were written, after the open, the take query and the import
        // have all run on the file.
        EXPECT_EQ(lCase.mBytes, vyntest::ReadBytes(lPath));
    }
}

}  // namespace
