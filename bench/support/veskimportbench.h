// One import of a file through the host import driver into a fresh, unrecorded
// stand-in host session, for the import benchmarks: the session reset is left
// out of the timing; the stand-in's call and command counts are the import's.
// Also the settings they import with.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "attributes/kvynmesh.h"
#include "host/vynveskuserparams.h"
#include "hostimport/import/vynveskimport.h"
#include "kernel/base/kbaselib.h"
#include "kernel/math/kvynvector4.h"
#include "scene/kvynsdkmanager.h"
#include "vesk/mstring.h"
#include "vesk/veskhost.h"

namespace vynbench {

// A flat grid of pColumns x pRows quads in the XZ plane, pSpacing apart.
inline vynsdk_400::KVynMesh* QuadGridMesh(vynsdk_400::KVynSdkManager& pManager, int pColumns, int pRows,
                                          double pSpacing) {
    vynsdk_400::KVynMesh* lMesh = pManager.CreateKVynMesh();
    lMesh->InitControlPoints((pColumns + 1) * (pRows + 1));
    for (int j = 0; j <= pRows; ++j)
        for (int i = 0; i <= pColumns; ++i)
            lMesh->GetControlPoints()[j * (pColumns + 1) + i] = vynsdk_400::KVynVector4(i * pSpacing, 0, j * pSpacing, 1);
    for (int j = 0; j < pRows; ++j)
        for (int i = 0; i < pColumns; ++i) {
            int const a = j * (pColumns + 1) + i;
            lMesh->BeginPolygon();
            for (int p : {a, a + pColumns + 1, a + pColumns + 2, a + 1}) lMesh->AddPolygon(p);
            lMesh->EndPolygon();
        }
    return lMesh;
}

// The settings the import benchmarks run with: no dialogs, merge into the
// host scene, the log in /tmp.
inline void UseBatchMergeImport() {
    KLib_SetMasterDirectory("/tmp/");
    vynsdk_400::VynVeskUserParams::Instance().Reset();
    vynsdk_400::VynVeskUserParams::Instance().SetBoolParam(vynsdk_400::VynVeskUserParams::kImportShowUI, false);
    vynsdk_400::VynVeskUserParams::Instance().SetImportType(vynsdk_400::KVynUserParams::kMerge);
}

// A new, unrecorded stand-in host session with its counters at 0.
inline void FreshHostSession() {
    vesk::ResetSession();
    vesk::SetRecording(false);
    vesk::ClearCounters();
}

// One import of pPath through the driver into the host as it is.
inline bool ImportIntoHost(std::string const& pPath) {
    vynsdk_400::VynVeskImport lImport;
    return lImport.OpenProject(MString(pPath.c_str())) && lImport.Import();
}

// False (and the state skipped with an error) when the import failed.
inline bool ImportIntoFreshHost(benchmark::State& pState, std::string const& pPath) {
    pState.PauseTiming();
    FreshHostSession();
    pState.ResumeTiming();
    if (ImportIntoHost(pPath)) return true;
    pState.SkipWithError("the import failed");
    return false;
}

}  // namespace vynbench
