// What one import through the front leaves the caller: the scene root where
// it was whatever the connections ask, no error in the scene once the takes
// are read, and one progress run from 0 to 100 percent over every section.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "curves/kfcurve.h"
#include "curves/kfcurvenode.h"
#include "kernel/vyn/kvyn.h"
#include "fronts/kvynimporter.h"
#include "object/kstreamoptions.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/support/curvekeys.h"
#include "tests/support/nativefile.h"
#include "tests/support/nativewholeread.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;
using vyntest::NativeBody;
using vyntest::WriteField;
using vyntest::WriteInts;
using vyntest::WriteString;

namespace {

std::vector<std::pair<std::string, float>> gProgress;
void RecordProgress(char const*, char const* pText, float pPercent) {
    gProgress.emplace_back(pText ? pText : "(null)", pPercent);
}

// A "T" channel keyed once at each of the times (seconds).
void WriteTranslation(KVyn& pFile, std::vector<double> const& pSeconds) {
    KFCurveNode* lT = KFCurveNodeCreate("T");
    KFCurveNode* lX = KFCurveNodeCreate("X");
    lX->FCurveSet(KFCurveCreate(), false);
    for (size_t i = 0; i < pSeconds.size(); ++i)
        vyntest::AddKey(lX->FCurveGet(), vyntest::Seconds(pSeconds[i]), static_cast<float>(i + 1));
    lT->Add(lX);
    lT->VynStore(&pFile);
    lT->Destroy();
}

struct ImportReports : ::testing::Test {
    ImportReports() : mScene(mManager.CreateKVynScene()) {}

    // Three models A, B, C; the connections as given; takes "Walk" (A) and
    // "Run" (B), "Walk" current. Version 6 unless pVersion5, whose models
    // name their children instead.
    std::string WriteScene(std::vector<std::vector<char const*>> const& pConnections, bool pVersion5 = false) {
        char const* const kModels[] = {"Model::A", "Model::B", "Model::C"};
        NativeBody const lBody = [&](KVyn& f) {
            if (pVersion5) {
                for (char const* lName : kModels)
                    vyntest::WriteModel(f, lName, [&](KVyn& b) {
                        if (std::string(lName) == "Model::A")
                            WriteField(b, "Children", [](KVyn& v) { v.FieldWriteC("Model::B"); });
                    });
            } else {
                vyntest::WriteDefinitions(f, {"Model"});
                WriteField(f, "Objects", NativeBody(), [&](KVyn& o) {
                    for (char const* lName : kModels)
                        vyntest::WriteObject(o, "Model", lName, "Null", [](KVyn& b) { WriteString(b, "Type", "Null"); });
                });
                WriteField(f, "Connections", NativeBody(), [&](KVyn& c) {
                    for (std::vector<char const*> const& lConnect : pConnections)
                        WriteField(c, "Connect", [&](KVyn& v) {
                            for (char const* lValue : lConnect) v.FieldWriteC(lValue);
                        });
                });
            }
            WriteField(f, "Takes", NativeBody(), [&](KVyn& t) {
                WriteInts(t, "Version", {101});
                WriteString(t, "Current", "Walk");
                for (auto const& lTake : {std::make_pair("Walk", "Model::A"), std::make_pair("Run", "Model::B")}) {
                    WriteField(
                        t, "Take", [&](KVyn& v) { v.FieldWriteC(lTake.first); },
                        [&](KVyn& b) {
                            b.FieldWriteBegin("LocalTime");
                            b.FieldWriteTS(KTimeSpan(KTime(0), vyntest::Seconds(1.0)));
                            b.FieldWriteEnd();
                            WriteField(
                                b, "Model", [&](KVyn& v) { v.FieldWriteC(lTake.second); },
                                [](KVyn& m) { WriteTranslation(m, {0.0, 1.0}); });
                        });
                }
            });
        };
        return vyntest::WriteNativeFile(mDir, "scene" + std::to_string(mFiles++) + ".vyn", pVersion5 ? 5800 : 6000,
                                        false, lBody);
    }

    // Imports the file the way the host does, with the file's own options
    // and the progress recorded.
    bool Import(std::string const& pPath) {
        KVynImporter* lImporter = mManager.CreateKVynImporter();
        if (!lImporter || !lImporter->Initialize(pPath.c_str())) return false;
        KStreamOptions* lOptions = lImporter->GetImportOptions(KVynImporter::kParseFile);
        EXPECT_NE(nullptr, lOptions);
        if (lOptions) lOptions->SetProgressCallback(RecordProgress);
        gProgress.clear();
        bool const lImported = lImporter->Import(*mScene, lOptions);
        mImportError = lImporter->GetLastErrorString();
        if (lOptions) lImporter->ReleaseImportOptions(lOptions);
        mManager.DestroyKVynImporter(lImporter);
        return lImported;
    }

    KVynNode* Node(char const* pName) { return mScene->GetRootNode() ? mScene->GetRootNode()->FindChild(pName) : nullptr; }

    vyntest::TempDir mDir;
    KVynSdkManager mManager;
    KVynScene* mScene;
    std::string mImportError;
    int mFiles = 0;
};

std::vector<std::vector<char const*>> const kTree = {
    {"OO", "Model::A", "Model::Scene"}, {"OO", "Model::B", "Model::A"}, {"OO", "Model::C", "Model::Scene"}};

// The root named as the child of a model, of one outside the scene or of one
// inside it: the connection is refused, the rest is read, and a second
// import into the same scene finds the same scene.
TEST_F(ImportReports, TheRootStaysTheRoot) {
    struct Case {
        char const* mLabel;
        std::vector<std::vector<char const*>> mConnections;
        bool mAPlaced, mBPlaced;  // in the scene through the other connections
    };
    std::vector<Case> const kCases = {
        {"under a model outside the scene",
         {{"OO", "Model::Scene", "Model::A"}, {"OO", "Model::C", "Model::Scene"}},
         false,
         false},
        {"under a model inside it",
         {{"OO", "Model::A", "Model::Scene"}, {"OO", "Model::Scene", "Model::A"}, {"OO", "Model::C", "Model::Scene"}},
         true,
         false},
        {"before its children", {{"OO", "Model::Scene", "Model::B"}, kTree[0], kTree[1], kTree[2]}, true, true},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mLabel);
        std::string const lPath = WriteScene(lCase.mConnections);
        KVynNode* const lRoot = mScene->GetRootNode();
        for (int lRound = 0; lRound < 2; ++lRound) {
            SCOPED_TRACE(lRound);
            ASSERT_TRUE(Import(lPath)) << mImportError;
            ASSERT_EQ(lRoot, mScene->GetRootNode());
            EXPECT_EQ(nullptr, lRoot->GetParent());
            EXPECT_NE(nullptr, Node("C"));
            EXPECT_EQ(lCase.mAPlaced, Node("A") != nullptr);
            EXPECT_EQ(lCase.mBPlaced, Node("B") != nullptr);
        }
    }
}

// Two takes, each animating a node the other does not: every take switch
// the read makes fails on some object, none of which is the file's fault.
// The import succeeds and leaves the scene's error holder clean, in both
// layouts and on a second import into the same scene.
TEST_F(ImportReports, NoStaleTakeErrorAfterASuccessfulImport) {
    for (bool lVersion5 : {false, true}) {
        SCOPED_TRACE(lVersion5 ? "version 5" : "version 6");
        std::string const lPath = WriteScene(kTree, lVersion5);
        for (int lRound = 0; lRound < 2; ++lRound) {
            ASSERT_TRUE(Import(lPath)) << mImportError;
            ASSERT_NE(nullptr, Node("A"));
            ASSERT_NE(nullptr, Node("B"));
            EXPECT_STREQ("Walk", mScene->GetCurrentTakeName());
            EXPECT_STREQ("Walk", Node("A")->GetCurrentTakeNodeName());
            EXPECT_EQ(-1, mScene->GetLastErrorID()) << mScene->GetLastErrorString();
            EXPECT_STREQ("", mScene->GetLastErrorString());
        }
    }
    // A real failure of the caller's own still reports.
    EXPECT_FALSE(mScene->SetCurrentTake("Run"));
    EXPECT_STREQ("Not all nodes have a take node called Run", mScene->GetLastErrorString());
}

// One import, one run: it starts at 0, never goes back, ends at 100 once,
// and the objects are reported before the takes, each take once.
TEST_F(ImportReports, OneProgressRunFromZeroToHundred) {
    for (bool lVersion5 : {false, true}) {
        SCOPED_TRACE(lVersion5 ? "version 5" : "version 6");
        ASSERT_TRUE(Import(WriteScene(kTree, lVersion5))) << mImportError;
        ASSERT_GE(gProgress.size(), 2u);
        EXPECT_EQ(0.0f, gProgress.front().second);
        EXPECT_EQ(100.0f, gProgress.back().second);
        int lAtHundred = 0, lModels = -1, lWalk = -1, lRun = -1, lObjectSteps = 0;
        for (size_t i = 0; i < gProgress.size(); ++i) {
            float const lPercent = gProgress[i].second;
            EXPECT_GE(lPercent, 0.0f) << i;
            EXPECT_LE(lPercent, 100.0f) << i;
            if (i > 0) {
                EXPECT_GE(lPercent, gProgress[i - 1].second) << i;
            }
            if (lPercent == 100.0f) ++lAtHundred;
            std::string const& lText = gProgress[i].first;
            if (lText == "Retrieving models") lModels = lModels < 0 ? static_cast<int>(i) : -2;
            if (lText == "Retrieving take Walk") lWalk = lWalk < 0 ? static_cast<int>(i) : -2;
            if (lText == "Retrieving take Run") lRun = lRun < 0 ? static_cast<int>(i) : -2;
            if (lModels >= 0 && lWalk < 0 && lPercent > gProgress[static_cast<size_t>(lModels)].second) ++lObjectSteps;
        }
        EXPECT_EQ(1, lAtHundred);
        ASSERT_GE(lModels, 0);
        ASSERT_GT(lWalk, lModels);
        ASSERT_GT(lRun, lWalk);
        // The objects move the run before any take does.
        EXPECT_GE(lObjectSteps, 2);
        EXPECT_GT(gProgress[static_cast<size_t>(lWalk)].second, gProgress[static_cast<size_t>(lModels)].second);
        EXPECT_GT(gProgress[static_cast<size_t>(lRun)].second, gProgress[static_cast<size_t>(lWalk)].second);
        EXPECT_LT(gProgress[static_cast<size_t>(lRun)].second, 100.0f);
    }
}

}  // namespace
