// Growth of the object model's everyday paths at 10k and 100k: node
// creation, look-up by name, connection, take look-up by name, user-property
// look-up, rename and destroy storms with many scenes alive, whole reads of
// text files of many character poses (each owns a scene), and the teardown
// of an imported scene against its import. Each path should grow about 10x
// from 10k to 100k; a quadratic one shows as 100x.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/nativereadbench.h"
#include "kernel/vyn/kvyn.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvynuserproperty.h"

namespace {

using namespace vynsdk_400;

using Clock = std::chrono::steady_clock;

// Freed memory stays with the allocator, so sizes after the first measure
// the work rather than the page faults of memory given back and taken again.
[[maybe_unused]] int const sKeepFreedMemory = mallopt(M_TRIM_THRESHOLD, 1 << 30);

double Seconds(Clock::time_point pFrom) { return std::chrono::duration<double>(Clock::now() - pFrom).count(); }

int64_t LiveBytes() { return static_cast<int64_t>(mallinfo2().uordblks); }

std::vector<std::string> Names(char const* pStem, int pCount) {
    std::vector<std::string> lNames;
    lNames.reserve(static_cast<size_t>(pCount));
    for (int i = 0; i < pCount; ++i) lNames.push_back(pStem + std::to_string(i));
    return lNames;
}

std::vector<KVynNode*> CreateNodes(KVynSdkManager& pManager, std::vector<std::string> const& pNames) {
    std::vector<KVynNode*> lNodes;
    lNodes.reserve(pNames.size());
    for (std::string const& lName : pNames) lNodes.push_back(pManager.CreateKVynNode(lName.c_str()));
    return lNodes;
}

void PerItem(benchmark::State& pState, int pCount) {
    pState.counters["per_item"] =
        benchmark::Counter(pCount, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// N nodes made by the manager; the manager's teardown is not timed. The
// bytes a node leaves behind once its manager is gone are reported too.
void BM_NodeCreation(benchmark::State& pState) {
    int const n = static_cast<int>(pState.range(0));
    std::vector<std::string> const lNames = Names("Node", n);
    double lLeft = 0;
    // One untimed round first: page faults cost more than the work here,
    // and every size should measure memory the allocator already holds.
    delete new KVynSdkManager;
    {
        int64_t const lBefore = LiveBytes();
        auto* lManager = new KVynSdkManager;
        CreateNodes(*lManager, lNames);
        delete lManager;
        lLeft = static_cast<double>(LiveBytes() - lBefore) / n;
    }
    for (auto _ : pState) {
        pState.PauseTiming();
        auto* lManager = new KVynSdkManager;
        pState.ResumeTiming();
        benchmark::DoNotOptimize(CreateNodes(*lManager, lNames).data());
        pState.PauseTiming();
        delete lManager;
        pState.ResumeTiming();
    }
    pState.counters["bytes_left_per_node"] = lLeft;
    PerItem(pState, n);
}

// Every node found by its name, among N.
void BM_NodeNameLookup(benchmark::State& pState) {
    int const n = static_cast<int>(pState.range(0));
    std::vector<std::string> const lNames = Names("Node", n);
    KVynSdkManager lManager;
    CreateNodes(lManager, lNames);
    for (auto _ : pState)
        for (std::string const& lName : lNames) benchmark::DoNotOptimize(lManager.FindKVynNode(lName.c_str()));
    PerItem(pState, n);
}

// N nodes put under a scene's root (each joins the scene's entity).
void BM_NodeConnection(benchmark::State& pState) {
    int const n = static_cast<int>(pState.range(0));
    std::vector<std::string> const lNames = Names("Node", n);
    for (auto _ : pState) {
        pState.PauseTiming();
        auto* lManager = new KVynSdkManager;
        KVynScene* lScene = lManager->CreateKVynScene();
        std::vector<KVynNode*> const lNodes = CreateNodes(*lManager, lNames);
        pState.ResumeTiming();
        for (KVynNode* lNode : lNodes) lScene->GetRootNode()->AddChild(lNode);
        pState.PauseTiming();
        delete lManager;
        pState.ResumeTiming();
    }
    PerItem(pState, n);
}

// A scene of N takes (on its root and camera switcher): every take made
// current on the root by name and found among the scene's take names.
// Making the takes is reported apart (it checks each name against the takes
// so far).
void BM_TakeLookupByName(benchmark::State& pState) {
    int const n = static_cast<int>(pState.range(0));
    std::vector<std::string> const lNames = Names("Take", n);
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    Clock::time_point const lStart = Clock::now();
    for (std::string const& lName : lNames) lScene->CreateTake(lName.c_str());
    pState.counters["make_ms"] = Seconds(lStart) * 1000.0;
    KVynNode* lRoot = lScene->GetRootNode();
    for (auto _ : pState) {
        for (std::string const& lName : lNames) {
            benchmark::DoNotOptimize(lRoot->SetCurrentTakeNode(lName.c_str()));
            benchmark::DoNotOptimize(lScene->FindTakeName(KString(lName.c_str())));
        }
    }
    PerItem(pState, n);
}

// N user properties on one node (each adds its channel to the node's
// takes), then every one found by name on the node and in the manager.
void BM_UserPropertyLookup(benchmark::State& pState) {
    int const n = static_cast<int>(pState.range(0));
    std::vector<std::string> const lNames = Names("Prop", n);
    KVynSdkManager lManager;
    KVynNode* lNode = lManager.CreateKVynNode("Holder");
    Clock::time_point const lStart = Clock::now();
    for (std::string const& lName : lNames) {
        KVynUserProperty* lProperty = lManager.CreateKVynUserProperty(lName.c_str(), "Number", lName.c_str());
        lProperty->ModifyFlag(KVynUserProperty::kUser, true);
        lNode->AddProperty(lProperty);
    }
    pState.counters["make_ms"] = Seconds(lStart) * 1000.0;
    for (auto _ : pState) {
        for (std::string const& lName : lNames) {
            benchmark::DoNotOptimize(lNode->FindPropertyByName(lName.c_str()));
            benchmark::DoNotOptimize(lManager.FindKVynUserProperty(lName.c_str()));
        }
    }
    PerItem(pState, n);
}

// N nodes in one scene while N / 100 other scenes are alive: every node
// renamed, then every node destroyed.
void BM_RenameAndDestroyStorm(benchmark::State& pState) {
    int const n = static_cast<int>(pState.range(0));
    std::vector<std::string> const lNames = Names("Node", n);
    std::vector<std::string> const lRenames = Names("Renamed", n);
    double lRename = 0, lDestroy = 0;
    for (auto _ : pState) {
        auto* lManager = new KVynSdkManager;
        for (int i = 0; i < n / 100; ++i) lManager->CreateKVynScene();
        KVynScene* lScene = lManager->CreateKVynScene();
        std::vector<KVynNode*> const lNodes = CreateNodes(*lManager, lNames);
        for (KVynNode* lNode : lNodes) lScene->GetRootNode()->AddChild(lNode);
        Clock::time_point lStart = Clock::now();
        for (int i = 0; i < n; ++i) lNodes[static_cast<size_t>(i)]->SetName(lRenames[static_cast<size_t>(i)].c_str());
        lRename += Seconds(lStart);
        lStart = Clock::now();
        for (KVynNode* lNode : lNodes) lManager->DestroyKVynNode(lNode);
        lDestroy += Seconds(lStart);
        delete lManager;
    }
    pState.counters["rename_ms"] = benchmark::Counter(lRename * 1000.0, benchmark::Counter::kAvgIterations);
    pState.counters["destroy_ms"] = benchmark::Counter(lDestroy * 1000.0, benchmark::Counter::kAvgIterations);
    PerItem(pState, n);
}

// A version-5 text file of N character poses, each a scene of one model.
std::string WriteCharacterPoses(int pCount) {
    char lPath[80];
    snprintf(lPath, sizeof(lPath), "/tmp/vyn_growth_poses_%d_%d.vyn", static_cast<int>(getpid()), pCount);
    KVynFileHeaderInfo lInfo;
    lInfo.mVersion = 5800;
    KVyn lFile;
    lFile.ProjectCreate(lPath, false, false, &lInfo);
    lFile.FieldWriteBegin("SceneGenericPersistence");
    lFile.FieldWriteBlockBegin();
    for (int i = 0; i < pCount; ++i) {
        std::string const lIndex = std::to_string(i);
        lFile.FieldWriteBegin("Pose");
        lFile.FieldWriteC(("Character" + lIndex).c_str());
        lFile.FieldWriteBlockBegin();
        lFile.FieldWriteBegin("Type");
        lFile.FieldWriteC("CharacterPose");
        lFile.FieldWriteEnd();
        lFile.FieldWriteBegin("PoseScene");
        lFile.FieldWriteBlockBegin();
        lFile.FieldWriteBegin("Model");
        lFile.FieldWriteC(("Model::Hip" + lIndex).c_str());
        lFile.FieldWriteBlockBegin();
        lFile.FieldWriteBlockEnd();
        lFile.FieldWriteEnd();
        lFile.FieldWriteBlockEnd();
        lFile.FieldWriteEnd();
        lFile.FieldWriteBlockEnd();
        lFile.FieldWriteEnd();
    }
    lFile.FieldWriteBlockEnd();
    lFile.FieldWriteEnd();
    lFile.ProjectClose();
    return lPath;
}

void BM_ReadCharacterPosesText(benchmark::State& pState) {
    int const n = static_cast<int>(pState.range(0));
    std::string const lPath = WriteCharacterPoses(n);
    FILE* lFile = fopen(lPath.c_str(), "rb");
    if (lFile) {
        fseek(lFile, 0, SEEK_END);
        pState.counters["file_kb"] = static_cast<double>(ftell(lFile)) / 1024.0;
        fclose(lFile);
    }
    vynbench::ReadNativeFileWhole(pState, lPath, n);
}

// Import of N nulls with T/R/S (binary) into a fresh manager, then the
// manager with its scene destroyed: destroy_pct is the teardown against
// the import.
void BM_ImportThenDestroy(benchmark::State& pState) {
    int const n = static_cast<int>(pState.range(0));
    std::string const lPath = vynbench::WriteConnectedNulls(n, false, "growth", true, true);
    vynbench::PhaseTimes lTimes;
    for (auto _ : pState) benchmark::DoNotOptimize(vynbench::ReadNativeFileOnce(lPath, &lTimes));
    pState.counters["import_ms"] = benchmark::Counter(lTimes.mRead * 1000.0, benchmark::Counter::kAvgIterations);
    pState.counters["destroy_ms"] = benchmark::Counter(lTimes.mDestroy * 1000.0, benchmark::Counter::kAvgIterations);
    pState.counters["destroy_pct"] = lTimes.mRead > 0 ? lTimes.mDestroy / lTimes.mRead * 100.0 : 0.0;
    remove(lPath.c_str());
    PerItem(pState, n);
}

}  // namespace

BENCHMARK(BM_NodeCreation)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_NodeNameLookup)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NodeConnection)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_TakeLookupByName)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_UserPropertyLookup)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RenameAndDestroyStorm)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReadCharacterPosesText)->Arg(3000)->Arg(6000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportThenDestroy)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
