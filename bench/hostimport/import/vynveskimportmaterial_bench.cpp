// The import of one large mesh with eight materials by polygon (each
// polygon the next material, so no two neighbours share one) and two UV
// sets, at sizes doubling so that growth shows. The file is written once
// per size outside the timing; each timed import starts from a new host
// session. Counters: the host's API calls and commands per polygon, and
// the set edits per shading group (the polygons of a group go in at once).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "bench/support/nativewritebench.h"
#include "bench/support/veskimportbench.h"
#include "host/vynveskuserparams.h"
#include "hostimport/import/vynveskimport.h"
#include "kernel/base/kbaselib.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "fronts/kvynexporter.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "vesk/veskhost.h"

namespace {

using namespace vynsdk_400;

int const kMaterials = 8;

// A grid of pCount quads, 1000 a row.
bool WriteShadedMesh(int pCount, std::string const& pPath) {
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    int const nx = 1000, ny = pCount / 1000;
    KVynMesh* lMesh = vynbench::QuadGridMesh(lManager, nx, ny, 1.0);
    for (int m = 0; m < kMaterials; ++m) lMesh->AddMaterial(lManager.CreateKVynMaterial(("m" + std::to_string(m)).c_str()), 0);
    KVynLayerElementMaterial* lMaterials = lMesh->GetLayer(0)->GetMaterials();
    lMaterials->mappingMode = KVynLayerElement::kByPolygon;
    lMaterials->referenceMode = KVynLayerElement::kIndexToDirect;
    lMaterials->indexArray.Clear();
    for (int p = 0; p < nx * ny; ++p) lMaterials->indexArray.Add(p % kMaterials);
    for (int l = 0; l < 2; ++l) {
        while (lMesh->GetLayerCount() <= l) lMesh->CreateLayer();
        KVynLayerElementUV* lUvs = new KVynLayerElementUV;
        lUvs->mappingMode = KVynLayerElement::kByVertice;
        lUvs->referenceMode = KVynLayerElement::kDirect;
        for (int j = 0; j <= ny; ++j)
            for (int i = 0; i <= nx; ++i) lUvs->directArray.Add(KVynVector2(i / double(nx), (j + l) / double(ny + 1)));
        lMesh->GetLayer(l)->SetUVs(lUvs);
    }
    KVynNode* lNode = lManager.CreateKVynNode("ground");
    lNode->SetNodeAttribute(lMesh);
    lScene->GetRootNode()->AddChild(lNode);
    KVynExporter lExporter(lManager);
    KStreamOptionsVyn lOptions;
    bool const lOk = lExporter.Initialize(pPath.c_str()) && lExporter.Export(*lScene, &lOptions);
    lManager.DestroyKVynScene(lScene, true);
    return lOk;
}

void BM_ImportShadedMesh(benchmark::State& pState) {
    int const n = static_cast<int>(pState.range(0));
    std::string const lPath = vynbench::BenchPath("vynveskimportmaterial");
    KLib_SetMasterDirectory("/tmp/");
    VynVeskUserParams::Instance().Reset();
    VynVeskUserParams::Instance().SetBoolParam(VynVeskUserParams::kImportShowUI, false);
    VynVeskUserParams::Instance().SetImportType(KVynUserParams::kMerge);
    if (!WriteShadedMesh(n, lPath)) {
        pState.SkipWithError("the fixture could not be written");
        return;
    }
    uint64_t lCalls = 0, lCommands = 0, lSetEdits = 0;
    for (auto _ : pState) {
        vynbench::ImportIntoFreshHost(pState, lPath);
        lCalls = vesk::TotalApiCalls();
        lCommands = vesk::TotalCommands();
        // Set commands beyond the groups' creation, and member additions.
        uint64_t const lSets = vesk::CommandCount("sets");
        lSetEdits = vesk::ApiCount("MFnSet::addMembers") + vesk::ApiCount("MFnSet::addMember") +
                    (lSets > static_cast<uint64_t>(kMaterials) ? lSets - kMaterials : 0);
    }
    pState.counters["calls_per_polygon"] = static_cast<double>(lCalls) / n;
    pState.counters["commands_per_polygon"] = static_cast<double>(lCommands) / n;
    pState.counters["set_edits_per_group"] = static_cast<double>(lSetEdits) / kMaterials;
    vynbench::ReportPeakRss(pState);
    std::remove(lPath.c_str());
}

BENCHMARK(BM_ImportShadedMesh)->Arg(125000)->Arg(250000)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
