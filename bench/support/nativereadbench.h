// Whole reads of a generated native file for the reader benchmarks: each
// iteration opens the file and reads it into a fresh scene of its own
// manager; the file is removed afterwards.
#pragma once

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "kernel/vyn/kvyn.h"

#include "nativeio/kstreamoptionsvyn.h"
#include "fronts/kvynimporter.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

namespace vynbench {

// Seconds spent in the driver's phases over the reads of one benchmark.
struct PhaseTimes {
    double mDefinitions = 0, mObjects = 0, mHierarchy = 0, mTextures = 0, mConnections = 0, mTakes = 0;
    double mRead = 0;     // the whole Read, phases included
    double mDestroy = 0;  // the scene and the manager going away
};

// The reader with its section readers timed; each forwards to the reader's own.
class PhaseTimedReader : public vynsdk_400::KVynReaderVyn {
public:
    PhaseTimedReader(vynsdk_400::KVynSdkManager& pManager, vynsdk_400::KVynImporter& pImporter, PhaseTimes& pTimes)
        : KVynReaderVyn(pManager, pImporter), mTimes(pTimes) {}

    using Scene = vynsdk_400::KVynScene;
    using Types = KArrayTemplate<vynsdk_400::ObjectTypeInfo*>;
    bool ReadDefinitionSection(Scene& pScene, Types& pTypes) override {
        return Timed(mTimes.mDefinitions, [&] { return KVynReaderVyn::ReadDefinitionSection(pScene, pTypes); });
    }
    bool ReadObjectSection(Scene& pScene, Types& pTypes) override {
        return Timed(mTimes.mObjects, [&] { return KVynReaderVyn::ReadObjectSection(pScene, pTypes); });
    }
    bool ReadNode() override {
        return Timed(mTimes.mObjects, [&] { return KVynReaderVyn::ReadNode(); });
    }
    bool ReadHierarchy(vynsdk_400::KVynNode& pRoot) override {
        return Timed(mTimes.mHierarchy, [&] { return KVynReaderVyn::ReadHierarchy(pRoot); });
    }
    bool ResolveCameraBackgrounds(Scene& pScene) override {
        return Timed(mTimes.mTextures, [&] { return KVynReaderVyn::ResolveCameraBackgrounds(pScene); });
    }
    void RemoveDuplicateTextures(Scene& pScene) override {
        Timed(mTimes.mTextures, [&] { KVynReaderVyn::RemoveDuplicateTextures(pScene); return true; });
    }
    void RemoveDuplicateMaterials(Scene& pScene) override {
        Timed(mTimes.mTextures, [&] { KVynReaderVyn::RemoveDuplicateMaterials(pScene); return true; });
    }
    bool ReadMedia(Scene& pScene, char const* pDirectory) override {
        return Timed(mTimes.mTextures, [&] { return KVynReaderVyn::ReadMedia(pScene, pDirectory); });
    }
    bool ReadConnectionSection() override {
        return Timed(mTimes.mConnections, [&] { return KVynReaderVyn::ReadConnectionSection(); });
    }
    bool ReadAnimation(Scene& pScene) override {
        return Timed(mTimes.mTakes, [&] { return KVynReaderVyn::ReadAnimation(pScene); });
    }

    template <class F>
    static bool Timed(double& pTotal, F const& pWork) {
        auto const lStart = std::chrono::steady_clock::now();
        bool const lResult = pWork();
        pTotal += std::chrono::duration<double>(std::chrono::steady_clock::now() - lStart).count();
        return lResult;
    }

private:
    PhaseTimes& mTimes;
};

// One whole read into a fresh manager, destroyed again at the end.
inline bool ReadNativeFileOnce(std::string const& pPath, PhaseTimes* pTimes = nullptr) {
    using namespace vynsdk_400;
    PhaseTimes lUnused;
    PhaseTimes& lTimes = pTimes ? *pTimes : lUnused;
    bool lRead = false;
    auto* lManager = new KVynSdkManager;
    {
        KVynImporter lImporter(*lManager);
        PhaseTimedReader lReader(*lManager, lImporter, lTimes);
        KVynScene* lScene = lManager->CreateKVynScene();
        KStreamOptionsVyn* lOptions = KStreamOptionsVynCreate();
        PhaseTimedReader::Timed(lTimes.mRead,
                                [&] { return lRead = lReader.FileOpen(pPath.c_str()) && lReader.Read(*lScene, lOptions); });
        lOptions->Destroy(0);
        lReader.FileClose();
    }
    PhaseTimedReader::Timed(lTimes.mDestroy, [&] {
        delete lManager;
        return true;
    });
    return lRead;
}

// With pWarm, one untimed read first: the timed ones then run on memory the
// allocator holds already (the caller keeps freed memory from going back),
// so every size measures the same thing rather than the first paying the
// page faults of the process's heap. Reports the milliseconds per read of
// each driver phase and the process's peak resident size so far (sizes run
// in growing order, so it is that of the largest read yet).
inline void ReadNativeFileWhole(benchmark::State& pState, std::string const& pPath, int pItems, bool pWarm = false) {
    if (pWarm) benchmark::DoNotOptimize(ReadNativeFileOnce(pPath));
    PhaseTimes lTimes;
    for (auto _ : pState) benchmark::DoNotOptimize(ReadNativeFileOnce(pPath, &lTimes));
    pState.SetItemsProcessed(pState.iterations() * pItems);
    auto const lPerRead = [&](double pSeconds) {
        return benchmark::Counter(pSeconds * 1000.0, benchmark::Counter::kAvgIterations);
    };
    double const lPhases = lTimes.mDefinitions + lTimes.mObjects + lTimes.mHierarchy + lTimes.mTextures +
                           lTimes.mConnections + lTimes.mTakes;
    pState.counters["objects_ms"] = lPerRead(lTimes.mObjects);
    pState.counters["hierarchy_ms"] = lPerRead(lTimes.mHierarchy);
    pState.counters["textures_ms"] = lPerRead(lTimes.mTextures);
    pState.counters["connections_ms"] = lPerRead(lTimes.mConnections);
    pState.counters["takes_ms"] = lPerRead(lTimes.mTakes);
    pState.counters["other_ms"] = lPerRead(lTimes.mRead - lPhases);
    pState.counters["destroy_ms"] = lPerRead(lTimes.mDestroy);
    struct rusage lUsage;
    if (getrusage(RUSAGE_SELF, &lUsage) == 0) pState.counters["peak_rss_mb"] = static_cast<double>(lUsage.ru_maxrss) / 1024.0;
    remove(pPath.c_str());
}

// What the models of WriteConnectedNulls are: nulls (their "Type" and
// "TypeFlags" written as the writer does), or models without a "Type",
// which the reader takes as empty meshes.
enum class ModelKind { Null, Mesh };

// A version-6 file, binary or text, of models "Model::Null<i>" (empty, or
// with their transform in "Properties60") linked by "Connections":
// every null a child of "Model::Scene" (flat), or null i a child of null
// i - 1 (one chain as deep as the count, written from the top down so each
// link lands under the deepest node so far). Returns the path.
inline std::string WriteConnectedNulls(int pCount, bool pChain, char const* pTag, bool pBinary = true,
                                       bool pProperties = false, ModelKind pKind = ModelKind::Null) {
    using namespace vynsdk_400;
    char lPath[96];
    snprintf(lPath, sizeof(lPath), "/tmp/vyn_%s_%d_%d_%d%d%d%d.vyn", pTag, static_cast<int>(getpid()), pCount,
             pChain ? 1 : 0, pBinary ? 1 : 0, pProperties ? 1 : 0, pKind == ModelKind::Mesh ? 1 : 0);
    auto lName = [](int pIndex) { return "Model::Null" + std::to_string(pIndex); };
    KVynFileHeaderInfo lInfo;
    lInfo.mVersion = 6000;
    KVyn lFile;
    lFile.ProjectCreate(lPath, pBinary, false, &lInfo);
    lFile.FieldWriteBegin("Definitions");
    lFile.FieldWriteBlockBegin();
    lFile.FieldWriteBegin("ObjectType");
    lFile.FieldWriteC("Model");
    lFile.FieldWriteEnd();
    lFile.FieldWriteBlockEnd();
    lFile.FieldWriteEnd();
    lFile.FieldWriteBegin("Objects");
    lFile.FieldWriteBlockBegin();
    for (int i = 0; i < pCount; ++i) {
        lFile.FieldWriteBegin("Model");
        lFile.FieldWriteC(lName(i).c_str());
        lFile.FieldWriteC("Null");
        lFile.FieldWriteBlockBegin();
        if (pKind == ModelKind::Null) {
            for (char const* lField : {"Type", "TypeFlags"}) {
                lFile.FieldWriteBegin(lField);
                lFile.FieldWriteC("Null");
                lFile.FieldWriteEnd();
            }
        }
        if (pProperties) {
            lFile.FieldWriteBegin("Properties60");
            lFile.FieldWriteBlockBegin();
            for (char const* lProperty : {"Lcl Translation", "Lcl Rotation", "Lcl Scaling"}) {
                lFile.FieldWriteBegin("Property");
                lFile.FieldWriteC(lProperty);
                lFile.FieldWriteC(lProperty);
                lFile.FieldWriteC("A+");
                for (int c = 0; c < 3; ++c) lFile.FieldWriteD(lProperty[4] == 'S' ? 1.0 : i + c);
                lFile.FieldWriteEnd();
            }
            lFile.FieldWriteBlockEnd();
            lFile.FieldWriteEnd();
        }
        lFile.FieldWriteBlockEnd();
        lFile.FieldWriteEnd();
    }
    lFile.FieldWriteBlockEnd();
    lFile.FieldWriteEnd();
    lFile.FieldWriteBegin("Connections");
    lFile.FieldWriteBlockBegin();
    for (int i = 0; i < pCount; ++i) {
        lFile.FieldWriteBegin("Connect");
        lFile.FieldWriteC("OO");
        lFile.FieldWriteC(lName(i).c_str());
        lFile.FieldWriteC(pChain && i > 0 ? lName(i - 1).c_str() : "Model::Scene");
        lFile.FieldWriteEnd();
    }
    lFile.FieldWriteBlockEnd();
    lFile.FieldWriteEnd();
    lFile.ProjectClose();
    return lPath;
}

}  // namespace vynbench
