// The material step at growing sizes, by doublings so growth worse than
// linear shows: surfaces put in one shading group and each one's group
// found again; many file textures on one layer, each under its own shader.
// Counters: host calls per surface or texture, which must stay flat.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "attributes/kvynmesh.h"
#include "host/export/klayermapping.h"
#include "host/export/vynveskexport.h"
#include "host/vynvesknode.h"
#include "vesk/mfndagnode.h"
#include "vesk/mfnset.h"
#include "vesk/mglobal.h"
#include "vesk/mselectionlist.h"
#include "vesk/veskhost.h"

namespace {

using namespace vynsdk_400;

// Times two parts of the material export against a freshly reset host session, with the setup done
// while the timer is paused. One fills a single shading group and then looks the group up from
// every surface; the other sets many textures on one mesh node and then fills the layer data
// through a mapping per texture. Both clear the host's call counter just before the timed loops
// and read it just after, so a lookup that walks all earlier entries shows as calls per item
// rising with the size.
void Fresh() {
    vesk::ResetSession();
    vesk::SetRecording(false);
}

void BM_ShadingGroupOfManySurfaces(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    uint64_t lCalls = 0;
    for (auto _ : pState) {
        pState.PauseTiming();
        Fresh();
        std::vector<MDagPath> lShapes;
        MFnDagNode lFn;
        for (int i = 0; i < lCount; ++i) {
            MObject lTransform = lFn.create("transform", "surface" + std::to_string(i));
            MObject lShape = lFn.create("nurbsSurface", lTransform);
            MDagPath lPath;
            MDagPath::getAPathTo(lShape, lPath);
            lShapes.push_back(lPath);
        }
        // The group starts from an empty list, so every membership comes from the timed addMember
        // calls.
        MSelectionList lNone;
        MFnSet lGroup;
        lGroup.create(lNone, MFnSet::kRenderableOnly);
        vesk::ClearCounters();
        pState.ResumeTiming();
        for (MDagPath& p : lShapes) lGroup.addMember(p);
        // Runs once the group is full, so each lookup faces all lCount members, not a group still
        // growing.
        for (MDagPath& p : lShapes) benchmark::DoNotOptimize(VynVeskExport::FindShadingGroup(&p));
        lCalls = vesk::TotalApiCalls();
    }
    pState.counters["calls_per_surface"] = static_cast<double>(lCalls) / lCount;
    pState.SetItemsProcessed(pState.iterations() * lCount);
}
BENCHMARK(BM_ShadingGroupOfManySurfaces)->Arg(2000)->Arg(4000)->Arg(8000)->Arg(16000)->Unit(benchmark::kMillisecond);

void BM_TexturesOnOneLayer(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    uint64_t lCalls = 0;
    for (auto _ : pState) {
        pState.PauseTiming();
        Fresh();
        std::vector<MObject> lFiles;
        for (int i = 0; i < lCount; ++i) {
            MString lName;
            // The command hands back the name the node really got, and the later steps use that
            // one. The selection list then turns the name into the object that SetTexture takes.
            MGlobal::executeCommand(MString("shadingNode -at file -n tex") + MString(std::to_string(i).c_str()), lName);
            MGlobal::executeCommand(MString("setAttr -type \"string\" ") + lName + ".fileTextureName \"/maps/t.tif\"");
            MSelectionList l;
            l.add(lName);
            MObject o;
            l.getDependNode(0, o);
            lFiles.push_back(o);
        }
        MGlobal::executeCommand("createNode transform -n t");
        MSelectionList l;
        l.add("t");
        MDagPath lPath;
        l.getDagPath(0, lPath);
        // Held by pointer so that it can be destroyed at a chosen point, with the timer paused,
        // and not at the end of the loop body.
        std::unique_ptr<VynVeskExport> lOwner(new VynVeskExport);
        VynVeskExport& lExport = *lOwner;
        VynVeskNode* lNode = lExport.GetManager().CreateVynVeskNode("t", &lPath);
        // The node needs its mesh before the timed part, since FillLayerData is given the node's
        // geometry.
        lNode->SetNodeAttribute(lExport.GetManager().CreateKVynMesh());
        std::vector<std::unique_ptr<KLayerMapping>> lMappings;
        for (int i = 0; i < lCount; ++i)
            lMappings.emplace_back(new KLayerMapping(lCount, KVynLayerElement::kAllSame, KVynLayerElement::kByPolygon, KVynLayerElement::kByPolygon));
        vesk::ClearCounters();
        pState.ResumeTiming();
        // All textures are set before any layer data is filled, so each fill meets a layer that
        // already went through lCount SetTexture calls.
        for (int i = 0; i < lCount; ++i) lExport.SetTexture(lNode, lFiles[static_cast<size_t>(i)], *lMappings[static_cast<size_t>(i)], 0, 0, 1.0f, 0);
        for (int i = 0; i < lCount; ++i) {
            lMappings[static_cast<size_t>(i)]->mMaterialIndex = 0;
            lExport.FillLayerData(lMappings[static_cast<size_t>(i)].get(), lNode->GetGeometry(), true);
        }
        // Covers both loops, and is read before the teardown so that its host calls are left out.
        lCalls = vesk::TotalApiCalls();
        // Tearing the scene down is not the step's cost.
        pState.PauseTiming();
        lMappings.clear();
        lOwner.reset();
        pState.ResumeTiming();
    }
    pState.counters["calls_per_texture"] = static_cast<double>(lCalls) / lCount;
    pState.SetItemsProcessed(pState.iterations() * lCount);
}
BENCHMARK(BM_TexturesOnOneLayer)->Arg(2000)->Arg(4000)->Arg(8000)->Arg(16000)->Unit(benchmark::kMillisecond);

}  // namespace
