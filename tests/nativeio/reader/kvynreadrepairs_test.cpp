// What an import mends in its input reaches the importer's caller as
// warnings with counts; and the merge of layers and time warps spends one
// budget of resampled keys per import, so that a few kilobytes of animation
// cannot become gigabytes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "curves/kfcurve.h"
#include "curves/kfcurveglobal.h"
#include "curves/kfcurvenode.h"
#include "curves/kfcurveplot.h"
#include "kernel/containers/kset.h"
#include "kernel/vyn/kvyn.h"
#include "fronts/kvynimporter.h"
#include "nativeio/kvynimportwarnings.h"
#include "nativeio/kvynusernotification.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "nativeio/reader/kvynreadrepairs.h"
#include "object/kdatatype.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"
#include "tests/support/curvekeys.h"
#include "tests/support/nativefile.h"
#include "tests/support/nativewholeread.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;
using vyntest::NativeBody;
using vyntest::WriteDefinitions;
using vyntest::WriteDoubles;
using vyntest::WriteField;
using vyntest::WriteInts;
using vyntest::WriteObject;
using vyntest::WriteString;

namespace {

int64_t Periods(int64_t pCount) { return pCount * KFCURVE_GetPlotPeriod().Get(); }

KFCurveNode* Leaf(char const* pName, std::vector<std::pair<int64_t, float>> const& pKeys) {
    KFCurveNode* lNode = KFCurveNodeCreate(pName);
    lNode->FCurveSet(KFCurveCreate(), false);
    for (auto const& lKey : pKeys) vyntest::AddKey(lNode->FCurveGet(), KTime(lKey.first), lKey.second);
    return lNode;
}

// A translation node whose three curves hold the keys.
KFCurveNode* Translation(std::vector<std::pair<int64_t, float>> const& pKeys) {
    KFCurveNode* lT = KFCurveNodeCreate("T", KDataTypeLclTranslation::DataType, KFCL_ADD, 0);
    for (char const* lName : {"X", "Y", "Z"}) lT->Add(Leaf(lName, pKeys));
    return lT;
}

// A warp from 0 to pSpan ticks mapping time to itself.
KFCurveNode* IdentityWarp(int64_t pSpan) {
    KTime lEnd(pSpan);
    return Leaf("warp", {{0, 0.0f}, {pSpan, static_cast<float>(lEnd.GetSecondDouble())}});
}

// Every key of a tree, layers included.
int64_t KeysIn(KFCurveNode* pNode) {
    int64_t lKeys = 0;
    std::vector<KFCurveNode*> lPending{pNode};
    while (!lPending.empty()) {
        KFCurveNode* lNode = lPending.back();
        lPending.pop_back();
        if (!lNode) continue;
        if (lNode->FCurveGet()) lKeys += lNode->FCurveGet()->KeyGetCount();
        for (int i = 0; i < lNode->GetCount(); ++i) lPending.push_back(lNode->Get(i));
        lPending.push_back(lNode->LayerGet());
    }
    return lKeys;
}

int64_t Count(KVynImporter const& pImporter, KVynReadRepairs::EKind pKind) {
    return pImporter.GetImportRepairs().GetCount(pKind);
}

// The detail of the warning of that kind; "" when there is none.
std::string WarningDetail(KVynImporter const& pImporter, KVynReadRepairs::EKind pKind) {
    KVynUserNotification::AccumulatorEntry const* lEntry =
        pImporter.GetImportWarnings().FindEntry(KVynReadRepairs::GetDescription(pKind));
    if (!lEntry) return "";
    EXPECT_EQ(KString("Warning"), lEntry->GetKind());
    EXPECT_EQ(1, lEntry->GetDetailsCount());
    return lEntry->GetDetailsCount() > 0 ? lEntry->GetDetail(0)->ToChars() : "";
}

// A version-6 text file: model "A" (a quad mesh), more null models, the
// connections given, and one take whose channels the case writes. Channels
// that name warps are written with the warps installed.
struct RepairScene {
    RepairScene() { mScene = mManager.CreateKVynScene(); }
    ~RepairScene() {
        for (KFCurveNode* lNode : mOwned) lNode->Destroy();
        for (KFCurveNode* lWarp : mWarps) {
            lWarp->DecReferenceCount();
            KFCurveNodeReleaseTimeWarp(lWarp);
        }
        if (mImporter) mManager.DestroyKVynImporter(mImporter);
    }

    // A warp kept alive by the fixture, stored under number pNumber.
    KFCurveNode* AddWarp(KFCurveNode* pWarp) {
        pWarp->IncReferenceCount();
        mWarps.push_back(pWarp);
        return pWarp;
    }
    // The channel tree of model pName in the take (owned by the fixture).
    void Animate(char const* pName, KFCurveNode* pTree) {
        mOwned.push_back(pTree);
        mAnimated.emplace_back(pName, pTree);
    }

    void WriteScene(KVyn& pFile) {
        WriteDefinitions(pFile, {"Model"});
        WriteField(pFile, "Objects", NativeBody(), [&](KVyn& o) {
            WriteObject(o, "Model", "Model::A", "Mesh", [&](KVyn& f) {
                WriteDoubles(f, "Vertices", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
                f.FieldWriteBegin("PolygonVertexIndex");
                for (int lIndex : mPolygons) f.FieldWriteI(lIndex);
                f.FieldWriteEnd();
            });
            for (std::string const& lName : mNulls)
                WriteObject(o, "Model", ("Model::" + lName).c_str(), "Null",
                            [](KVyn& f) { WriteString(f, "Type", "Null"); });
        });
        WriteField(pFile, "Connections", NativeBody(), [&](KVyn& c) {
            for (std::vector<std::string> const& lConnect : mConnections)
                WriteField(c, "Connect", [&](KVyn& v) {
                    for (std::string const& lValue : lConnect) v.FieldWriteC(lValue.c_str());
                });
        });
        WriteField(pFile, "Takes", NativeBody(), [&](KVyn& t) {
            WriteInts(t, "Version", {101});
            WriteString(t, "Current", "Take 001");
            WriteField(
                t, "Take", [](KVyn& v) { v.FieldWriteC("Take 001"); },
                [&](KVyn& b) {
                    KSet lNumbers;
                    if (!mWarps.empty()) {
                        WriteField(b, "TimeWarps", NativeBody(), [&](KVyn& w) {
                            WriteInts(w, "Version", {100});
                            for (size_t i = 0; i < mWarps.size(); ++i) {
                                WriteField(
                                    w, "TW", [i](KVyn& v) { v.FieldWriteI(static_cast<int>(i + 1)); },
                                    [&](KVyn& c) { mWarps[i]->VynStore(&c); });
                                lNumbers.Add(i + 1, reinterpret_cast<uintptr_t>(mWarps[i]));
                            }
                        });
                    }
                    KFCurve_SetTWSet(&lNumbers);
                    for (auto const& lAnimated : mAnimated)
                        WriteField(
                            b, "Model", [&](KVyn& v) { v.FieldWriteC(("Model::" + lAnimated.first).c_str()); },
                            [&](KVyn& m) { lAnimated.second->VynStore(&m); });
                    KFCurve_SetTWSet(nullptr);
                });
        });
    }

    bool Import(bool pNodeAnimation = true) {
        std::string const lPath = vyntest::WriteNativeFile(mDir, "scene" + std::to_string(mFiles++) + ".vyn", 6000,
                                                           false, [&](KVyn& f) { WriteScene(f); });
        mFileSize = static_cast<int64_t>(vyntest::ReadBytes(lPath).size());
        if (!mImporter) mImporter = mManager.CreateKVynImporter();
        if (!mImporter || !mImporter->Initialize(lPath.c_str())) return false;
        // The states apply once the file's options were fetched.
        mImporter->GetTakeCount();
        mImporter->SetState(KVynImporter::kImportNodeAnimation, pNodeAnimation);
        return mImporter->Import(*mScene, nullptr);
    }

    KVynNode* Node(char const* pName) {
        std::vector<KVynNode*> lPending{mScene->GetRootNode()};
        while (!lPending.empty()) {
            KVynNode* lNode = lPending.back();
            lPending.pop_back();
            if (KString(lNode->GetName()) == (std::string("Model::") + pName).c_str()) return lNode;
            for (int i = 0; i < lNode->GetChildCount(); ++i) lPending.push_back(lNode->GetChild(i));
        }
        return nullptr;
    }
    // The take tree of the node in "Take 001", or null.
    KFCurveNode* TakeTree(char const* pName) {
        KVynNode* lNode = Node(pName);
        for (int i = 0; lNode && i < lNode->GetTakeNodeCount(); ++i)
            if (KString(lNode->GetTakeNodeName(i)) == "Take 001") return lNode->GetTakeNode(i)->GetKFCurveNode();
        return nullptr;
    }
    // The "T" channel the take gave the node, or null.
    KFCurveNode* Channel(char const* pName) {
        KFCurveNode* lTree = TakeTree(pName);
        int const lIndex = lTree ? lTree->Find("T") : -1;
        return lIndex >= 0 ? lTree->Get(lIndex) : nullptr;
    }
    int64_t SceneKeys() {
        int64_t lKeys = 0;
        for (char const* lName : {"A", "B", "C", "D"})
            if (KFCurveNode* lTree = TakeTree(lName)) lKeys += KeysIn(lTree);
        return lKeys;
    }

    vyntest::TempDir mDir;
    KVynSdkManager mManager;
    KVynScene* mScene = nullptr;
    KVynImporter* mImporter = nullptr;
    std::vector<int> mPolygons{0, 1, 2, -4};
    std::vector<std::string> mNulls;
    std::vector<std::vector<std::string>> mConnections{{"OO", "Model::A", "Model::Scene"}};
    std::vector<KFCurveNode*> mWarps;
    std::vector<KFCurveNode*> mOwned;
    std::vector<std::pair<std::string, KFCurveNode*>> mAnimated;
    int64_t mFileSize = 0;
    int mFiles = 0;
};

struct ImportRepairs : ::testing::Test, RepairScene {};

}  // namespace

// ---- The budget of resampled keys

TEST(ReadRepairs, BudgetGrowsWithTheKeysCarriedAndSpendsOnlyWhatFits) {
    KVynReadRepairs lRepairs;
    EXPECT_EQ(KVynReadRepairs::kBudgetFloor, lRepairs.GetBudget());
    lRepairs.AddCarriedKeys(10);
    EXPECT_EQ(KVynReadRepairs::kBudgetFloor + 10 * KVynReadRepairs::kBudgetPerKey, lRepairs.GetBudget());
    lRepairs.SetBudgetFloor(100);
    EXPECT_EQ(100 + 10 * KVynReadRepairs::kBudgetPerKey, lRepairs.GetBudget());
    EXPECT_TRUE(lRepairs.Spend(700));
    EXPECT_FALSE(lRepairs.Spend(41));  // 740 in all: one past
    EXPECT_TRUE(lRepairs.Spend(40));
    EXPECT_EQ(740, lRepairs.GetSpent());
    EXPECT_FALSE(lRepairs.Spend(-1));
    // Huge figures saturate rather than wrap.
    lRepairs.AddCarriedKeys(INT64_MAX);
    EXPECT_EQ(INT64_MAX, lRepairs.GetBudget());
    lRepairs.Add(KVynReadRepairs::kSkippedBlocks, INT64_MAX);
    lRepairs.Add(KVynReadRepairs::kSkippedBlocks, 5);
    EXPECT_EQ(INT64_MAX, lRepairs.GetCount(KVynReadRepairs::kSkippedBlocks));
    lRepairs.Reset();
    EXPECT_FALSE(lRepairs.HasRepairs());
    EXPECT_EQ(0, lRepairs.GetSpent());
    EXPECT_EQ(100, lRepairs.GetBudget());

    // Warnings: one entry per kind that happened, its count the detail.
    lRepairs.Add(KVynReadRepairs::kDroppedPolygons, 3);
    lRepairs.Add(KVynReadRepairs::kStoppedMerges);
    KVynImportWarnings lWarnings;
    EXPECT_EQ(2, lRepairs.ReportTo(lWarnings));
    ASSERT_EQ(2, lWarnings.GetNbEntries());
    EXPECT_EQ(KString(KVynReadRepairs::GetDescription(KVynReadRepairs::kDroppedPolygons)),
              lWarnings.GetEntry(0)->GetDescription());
    EXPECT_EQ(KString("3"), *lWarnings.GetEntry(0)->GetDetail(0));
    EXPECT_EQ(KString("1"), *lWarnings.GetEntry(1)->GetDetail(0));
    EXPECT_STREQ("", KVynReadRepairs::GetDescription(KVynReadRepairs::kKindCount));
}

// Small hostile files: each finishes at once, keeps about the keys it
// carries and says that it stopped. Periods are plot periods (a frame).
TEST_F(ImportRepairs, HostileAnimationStopsWithAWarning) {
    struct Case {
        char const* mName;
        std::function<void(RepairScene&)> mBuild;
        int64_t mStopped;
    };
    int64_t const kFar = Periods(4000000);
    std::vector<Case> const lCases = {
        {"layered T, keys 4M periods apart",
         [&](RepairScene& f) {
             KFCurveNode* lT = Translation({{0, 0.0f}, {kFar, 1.0f}});
             lT->CreateLayerAt(1);
             vyntest::AddKey(lT->LayerGet(1)->Get(0)->FCurveGet(), KTime(kFar / 2), 3.0f);
             f.Animate("A", lT);
         },
         1},
        {"a warp spanning 4M periods",
         [&](RepairScene& f) {
             KFCurveNode* lT = Translation({{0, 0.0f}, {Periods(10), 1.0f}});
             lT->TimeWarpSet(f.AddWarp(IdentityWarp(kFar)));
             f.Animate("A", lT);
         },
         3},
        {"curves held still past their keys under one long warp",
         [&](RepairScene& f) {
             f.mNulls = {"B", "C", "D"};
             KFCurveNode* lWarp = f.AddWarp(IdentityWarp(Periods(3000000)));
             for (char const* lName : {"A", "B", "C", "D"}) {
                 KFCurveNode* lT = Translation({{0, 0.0f}, {KTime::kOneSecond, 1.0f}});
                 lT->TimeWarpSet(lWarp);
                 f.Animate(lName, lT);
             }
         },
         12},
    };
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        RepairScene f;
        lCase.mBuild(f);
        for (std::string const& lName : f.mNulls) f.mConnections.push_back({"OO", "Model::" + lName, "Model::Scene"});
        auto const lStart = std::chrono::steady_clock::now();
        ASSERT_TRUE(f.Import()) << f.mImporter->GetLastErrorString();
        double const lSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - lStart).count();
        EXPECT_LT(lSeconds, 20.0);  // generous: sanitised and emulated builds
        EXPECT_LT(f.mFileSize, 16 * 1024);
        // Nothing resampled: the scene holds what the file carries.
        EXPECT_LT(f.SceneKeys(), 64);
        EXPECT_EQ(lCase.mStopped, Count(*f.mImporter, KVynReadRepairs::kStoppedMerges));
        EXPECT_EQ(std::to_string(lCase.mStopped), WarningDetail(*f.mImporter, KVynReadRepairs::kStoppedMerges));
        EXPECT_EQ(1, f.mImporter->GetImportWarnings().GetNbEntries());
        // A node left unmerged is left as read: its layers and warp still
        // give its animation.
        KFCurveNode* lT = f.Channel("A");
        ASSERT_NE(nullptr, lT);
        EXPECT_TRUE(lT->LayerGet() || lT->TimeWarpGet());
        EXPECT_EQ(2, lT->Get(0)->FCurveGet()->KeyGetCount());
    }
}

// Merges that each fit share one budget: once it is spent, the later nodes
// stop, however short each is.
TEST_F(ImportRepairs, OneBudgetForTheWholeRead) {
    mNulls = {"B", "C", "D"};
    for (std::string const& lName : mNulls) mConnections.push_back({"OO", "Model::" + lName, "Model::Scene"});
    KFCurveNode* lWarp = AddWarp(IdentityWarp(Periods(300)));
    for (char const* lName : {"A", "B", "C", "D"}) {
        KFCurveNode* lT = Translation({{0, 0.0f}, {Periods(300), 1.0f}});
        lT->TimeWarpSet(lWarp);
        Animate(lName, lT);
    }
    // Each curve costs 300 samples times 2 curves (its own and the warp's).
    // The budget is 2000 and 64 per key read so far: the warp's 2, then 6
    // per node. So A's three curves fit (1800 of 2512), then one curve of
    // each later node as its keys raise the budget (to 3664 at D).
    mImporter = mManager.CreateKVynImporter();
    mImporter->SetResampleBudgetFloor(2000);
    ASSERT_TRUE(Import());
    EXPECT_EQ(2000 + 26 * KVynReadRepairs::kBudgetPerKey, mImporter->GetImportRepairs().GetBudget());
    EXPECT_EQ(6 * 600, mImporter->GetImportRepairs().GetSpent());
    EXPECT_EQ(6, Count(*mImporter, KVynReadRepairs::kStoppedMerges));
    EXPECT_EQ("6", WarningDetail(*mImporter, KVynReadRepairs::kStoppedMerges));
    EXPECT_EQ(300, Channel("A")->Get(2)->FCurveGet()->KeyGetCount());
    for (char const* lName : {"B", "C", "D"}) {
        EXPECT_EQ(300, Channel(lName)->Get(0)->FCurveGet()->KeyGetCount()) << lName;
        EXPECT_EQ(2, Channel(lName)->Get(1)->FCurveGet()->KeyGetCount()) << lName;
        EXPECT_EQ(2, Channel(lName)->Get(2)->FCurveGet()->KeyGetCount()) << lName;
    }
    // The floor stays for the next import; the counts start again.
    ASSERT_TRUE(Import());
    EXPECT_EQ(2000, mImporter->GetResampleBudgetFloor());
    EXPECT_EQ(6, Count(*mImporter, KVynReadRepairs::kStoppedMerges));
}

// A normal layered or warped file merges as it always did, with no warning.
TEST_F(ImportRepairs, NormalLayeredAndWarpedFilesMergeAsBefore) {
    mNulls = {"B"};
    mConnections.push_back({"OO", "Model::B", "Model::Scene"});
    auto lLayered = [] {
        KFCurveNode* lT = Translation({{0, 0.0f}, {KTime::kOneSecond, 2.0f}});
        lT->CreateLayerAt(1);
        vyntest::AddKey(lT->LayerGet(1)->Get(0)->FCurveGet(), KTime(0), 1.0f);
        vyntest::AddKey(lT->LayerGet(1)->Get(0)->FCurveGet(), KTime(KTime::kOneSecond / 2), 3.0f);
        return lT;
    };
    Animate("A", lLayered());
    KFCurveNode* lWarped = Translation({{0, 0.0f}, {KTime::kOneSecond / 2, 1.0f}, {KTime::kOneSecond, 2.0f}});
    lWarped->TimeWarpSet(AddWarp(IdentityWarp(KTime::kOneSecond)));
    Animate("B", lWarped);

    // What the merge gives, from the same trees plotted and resampled here.
    KFCurveNode* lExpected = lLayered();
    KTime lStart(KTime::kInfinite), lStop(KTime::kMinusInfinite);
    lExpected->GetAnimationInterval(lStart, lStop);
    KFCurve_PlotInLayers(lExpected, nullptr, 0, 16, lStart, lStop, KFCURVE_GetPlotPeriod(), nullptr, nullptr, true,
                         nullptr);

    ASSERT_TRUE(Import());
    EXPECT_EQ(0, mImporter->GetImportWarnings().GetNbEntries());
    EXPECT_FALSE(mImporter->GetImportRepairs().HasRepairs());
    KFCurveNode* lA = Channel("A");
    for (int c = 0; c < 3; ++c) {
        KFCurve* lGot = lA->Get(c)->FCurveGet();
        KFCurve* lWant = lExpected->Get(c)->FCurveGet();
        // The reader's key reducer may drop keys of constant stretches.
        EXPECT_GE(lWant->KeyGetCount(), 31) << c;
        EXPECT_LE(lGot->KeyGetCount(), lWant->KeyGetCount()) << c;
        for (int k = 0; k <= 30; ++k) {
            KTime const lTime(k * KFCURVE_GetPlotPeriod().Get());
            EXPECT_FLOAT_EQ(lWant->Evaluate(lTime), lGot->Evaluate(lTime)) << c << " " << k;
        }
    }
    EXPECT_FLOAT_EQ(4.0f, lA->Get(0)->FCurveGet()->Evaluate(KTime(KTime::kOneSecond / 2)));  // 1 + layer 3
    KFCurveNode* lB = Channel("B");
    KFCurve* lBX = lB->Get(0)->FCurveGet();
    // One key per frame from 0 up to, not including, 1 s.
    ASSERT_EQ(30, lBX->KeyGetCount());
    EXPECT_EQ(29 * KFCURVE_GetPlotPeriod().Get(), lBX->KeyGetPtr(29)->GetTime().Get());
    EXPECT_EQ(nullptr, lB->Get(0)->TimeWarpGet());
    lExpected->Destroy();
}

// ---- Repairs reach the caller

// Records what an application's accumulator is given.
class Presenter : public KVynUserNotification {
public:
    Presenter() : KVynUserNotification("notes.txt", "Import") {}
    void InitOutput() override {}
    void TerminateOutput() override {}
    void StartOutput() override {}
    void StopOutput() override {}
    bool SendEntry(AccumulatorEntry const& pEntry, bool) override {
        mShown.push_back(std::string(pEntry.GetDescription().ToChars()) + " " +
                         (pEntry.GetDetailsCount() ? pEntry.GetDetail(0)->ToChars() : ""));
        return true;
    }
    bool SendAllEntries(KArrayTemplate<AccumulatorEntry*> const&, bool) override { return true; }
    std::vector<std::string> mShown;
};

TEST_F(ImportRepairs, EveryRepairIsAWarningWithItsCount) {
    mNulls = {"B"};
    // Two polygons name a point the quad lacks.
    mPolygons = {0, 1, 2, -4, 0, 1, 9, -3, 7, 1, -3};
    // A missing object and a missing property.
    mConnections = {{"OO", "Model::A", "Model::Scene"},
                    {"OO", "Model::B", "Model::Scene"},
                    {"OO", "Model::Ghost", "Model::A"},
                    {"OP", "Model::B", "Model::A", "No Such Property"}};
    // A warp the budget cannot pay for: three curves stop.
    KFCurveNode* lT = Translation({{0, 0.0f}, {Periods(2), 1.0f}});
    lT->TimeWarpSet(AddWarp(IdentityWarp(Periods(4000000))));
    Animate("A", lT);
    Presenter lPresenter;
    mImporter = mManager.CreateKVynImporter();
    mImporter->SetUserNotification(&lPresenter);

    ASSERT_TRUE(Import()) << mImporter->GetLastErrorString();
    EXPECT_EQ("2", WarningDetail(*mImporter, KVynReadRepairs::kDroppedPolygons));
    EXPECT_EQ("2", WarningDetail(*mImporter, KVynReadRepairs::kRefusedConnections));
    EXPECT_EQ("3", WarningDetail(*mImporter, KVynReadRepairs::kStoppedMerges));
    EXPECT_EQ(3, mImporter->GetImportWarnings().GetNbEntries());
    EXPECT_EQ(3u, lPresenter.mShown.size());
    EXPECT_EQ(std::string(KVynReadRepairs::GetDescription(KVynReadRepairs::kDroppedPolygons)) + " 2",
              lPresenter.mShown.empty() ? "" : lPresenter.mShown[0]);

    // The same importer on a clean file: no warning, none left over.
    mPolygons = {0, 1, 2, -4};
    mConnections = {{"OO", "Model::A", "Model::Scene"}, {"OO", "Model::B", "Model::Scene"}};
    lT->TimeWarpSet(nullptr);
    lPresenter.mShown.clear();
    ASSERT_TRUE(Import());
    EXPECT_EQ(0, mImporter->GetImportWarnings().GetNbEntries());
    EXPECT_FALSE(mImporter->GetImportRepairs().HasRepairs());
    EXPECT_TRUE(lPresenter.mShown.empty());
    mImporter->SetUserNotification(nullptr);
}
