// Whole reads of a version-6 file with a flat scene (every null a child of
// the scene root) and one take animating the translation of every node, at
// growing sizes so that the growth per doubling shows.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "curves/kfcurve.h"
#include "curves/kfcurvekey.h"
#include "curves/kfcurvenode.h"
#include "kernel/vyn/kvyn.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "fronts/kvynimporter.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakeinfo.h"

using namespace vynsdk_400;

namespace {

// Times whole reads of a generated scene in which a single take animates every node. WriteFile
// writes the nodes, their links to the scene root and then the take, storing one curve tree again
// for each node. The benchmark asks for that take by this same name through the stream options, so
// the name written and the name requested cannot drift apart.
char const kTake[] = "Take 001";

// Objects, Connections and Takes all refer to a node by this string, so it must come out the same
// in each section.
std::string Name(int pIndex) { return "Model::Null" + std::to_string(pIndex); }

// Fits only fields without values, as the block opens right after the name. Model and Take carry
// values and are begun by hand, but End still closes them.
void Begin(KVyn& pFile, char const* pName) {
    pFile.FieldWriteBegin(pName);
    pFile.FieldWriteBlockBegin();
}
void End(KVyn& pFile) {
    pFile.FieldWriteBlockEnd();
    pFile.FieldWriteEnd();
}

std::string WriteFile(int pCount) {
    char lPath[80];
    snprintf(lPath, sizeof(lPath), "/tmp/vyn_takes_bench_%d_%d.vyn", static_cast<int>(getpid()), pCount);
    KVynFileHeaderInfo lInfo;
    lInfo.mVersion = 6000;
    KVyn lFile;
    lFile.ProjectCreate(lPath, true, false, &lInfo);
    Begin(lFile, "Definitions");
    lFile.FieldWriteBegin("ObjectType");
    lFile.FieldWriteC("Model");
    lFile.FieldWriteEnd();
    End(lFile);
    Begin(lFile, "Objects");
    for (int i = 0; i < pCount; ++i) {
        lFile.FieldWriteBegin("Model");
        lFile.FieldWriteC(Name(i).c_str());
        lFile.FieldWriteC("Null");
        lFile.FieldWriteBlockBegin();
        lFile.FieldWriteBegin("Type");
        lFile.FieldWriteC("Null");
        lFile.FieldWriteEnd();
        End(lFile);
    }
    End(lFile);
    Begin(lFile, "Connections");
    for (int i = 0; i < pCount; ++i) {
        lFile.FieldWriteBegin("Connect");
        lFile.FieldWriteC("OO");
        lFile.FieldWriteC(Name(i).c_str());
        lFile.FieldWriteC("Model::Scene");
        lFile.FieldWriteEnd();
    }
    End(lFile);

    // The same channel on every node: T with two keys on X, Y and Z.
    KFCurveNode* lT = KFCurveNodeCreate("T");
    for (char const* lAxis : {"X", "Y", "Z"}) {
        KFCurveNode* lChild = KFCurveNodeCreate(lAxis);
        lChild->FCurveSet(KFCurveCreate(), false);
        KFCurve* lCurve = lChild->FCurveGet();
        for (int k = 0; k < 2; ++k) {
            KTime lTime;
            // Keys lie at 10 and 11 seconds with values 0 and 1. Since the take does not start at
            // 0, offset mode 0 has a real shift to make, moving them to 0 and 1 seconds.
            lTime.SetSecondDouble(10.0 + k);
            KFCurveKey lKey;
            lKey.Init();
            lKey.Set(lTime, static_cast<float>(k));
            lCurve->KeyModifyBegin();
            lCurve->KeyAdd(lTime, lKey);
            lCurve->KeyModifyEnd();
        }
        lT->Add(lChild);
    }
    Begin(lFile, "Takes");
    lFile.FieldWriteBegin("Current");
    lFile.FieldWriteC(kTake);
    lFile.FieldWriteEnd();
    lFile.FieldWriteBegin("Take");
    lFile.FieldWriteC(kTake);
    lFile.FieldWriteBlockBegin();
    for (int i = 0; i < pCount; ++i) {
        lFile.FieldWriteBegin("Model");
        lFile.FieldWriteC(Name(i).c_str());
        lFile.FieldWriteBlockBegin();
        // The same tree is stored under every node, giving six keys per node, or 75000 for 12500
        // nodes, without building more curves. It must therefore live until this loop ends.
        lT->VynStore(&lFile);
        End(lFile);
    }
    // Closes the Take, then the Takes section around it.
    End(lFile);
    End(lFile);
    lT->Destroy();
    lFile.ProjectClose();
    return lPath;
}

// Offset mode 0: the take is moved so that it starts at 0, which gathers
// its interval and shifts every node.
void BM_ReadFlatSceneWithOneTake(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    std::string const lPath = WriteFile(lCount);
    for (auto _ : pState) {
        KVynSdkManager lManager;
        KVynImporter lImporter(lManager);
        KVynReaderVyn lReader(lManager, lImporter);
        KVynScene* lScene = lManager.CreateKVynScene();
        KStreamOptionsVyn* lOptions = KStreamOptionsVynCreate();
        // The take is described by name and import name, both equal to the one in the file, and
        // also made the current take.
        KVynTakeInfo* lTake = new KVynTakeInfo;
        lTake->mName = kTake;
        lTake->mImportName = kTake;
        lTake->mImportOffsetType = 0;
        lOptions->mTakeInfo.Add(lTake);
        lOptions->mCurrentTakeName = kTake;
        bool lRead = lReader.FileOpen(lPath.c_str()) && lReader.Read(*lScene, lOptions);
        benchmark::DoNotOptimize(lRead);
        // A read that succeeds without the take would time less work, so that counts as a failure
        // too. SkipWithError does not leave the loop body, so the cleanup below still runs.
        if (!lRead || !lScene->GetTakeInfo(KString(kTake))) pState.SkipWithError("the take was not read");
        lOptions->Destroy(0);
        lReader.FileClose();
    }
    pState.SetItemsProcessed(pState.iterations() * lCount);
    remove(lPath.c_str());
}

}  // namespace

BENCHMARK(BM_ReadFlatSceneWithOneTake)->Arg(12500)->Arg(25000)->Arg(50000)->Unit(benchmark::kMillisecond);
// The largest size is timed for one iteration only, which bounds how long it runs.
BENCHMARK(BM_ReadFlatSceneWithOneTake)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
