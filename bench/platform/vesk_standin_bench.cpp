// The stand-in host alone: creating and finding nodes (flat, one shared
// name, a deep chain) and tokenizing command text, each by doublings so a
// growth worse than linear shows. Counters: host calls per node, which
// must stay flat.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "vesk/mfnanimcurve.h"
#include "vesk/mfndagnode.h"
#include "vesk/mfnmesh.h"
#include "vesk/mitdag.h"
#include "vesk/mitmeshpolygon.h"
#include "vesk/mitmeshvertex.h"
#include "vesk/mselectionlist.h"
#include "vesk/veskhost.h"

namespace {

// Empties the host session so that nodes left by an earlier iteration or case cannot change the
// names or the growth being measured. Recording is switched off after the reset, each time. The
// first three cases call this with the clock paused; the mesh and curve cases call it inside the
// timed part, so there the clearing of the previous iteration's scene counts.
void Fresh() {
    vesk::ResetSession();
    vesk::SetRecording(false);
}

// N transforms with distinct names, then each found by its name.
void BM_CreateAndFindNodes(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    for (auto _ : pState) {
        pState.PauseTiming();
        Fresh();
        pState.ResumeTiming();
        MFnDagNode lFn;
        for (int i = 0; i < lCount; ++i) lFn.create("transform", "node" + std::to_string(i));
        for (int i = 0; i < lCount; ++i) {
            // A new list for each name, so that each look-up starts from an empty selection.
            MSelectionList lList;
            lList.add("node" + std::to_string(i));
            benchmark::DoNotOptimize(lList.length());
        }
    }
    // Divided by N so that sizes can be compared: 50,000 calls for 12,500 nodes would read 4, and
    // the same 4 is expected at 100,000 nodes.
    pState.counters["calls_per_node"] = static_cast<double>(vesk::TotalApiCalls()) / lCount;
    pState.SetItemsProcessed(pState.iterations() * lCount);
}
BENCHMARK(BM_CreateAndFindNodes)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

// N transforms asking for one name: each takes the next free number.
void BM_CreateSameName(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    for (auto _ : pState) {
        pState.PauseTiming();
        Fresh();
        pState.ResumeTiming();
        MFnDagNode lFn;
        // If the host tried the numbers from the start for each node, the work would grow with the
        // square of N and each doubling would take four times as long.
        for (int i = 0; i < lCount; ++i) lFn.create("transform", "null");
        benchmark::DoNotOptimize(lFn.name());
    }
    pState.SetItemsProcessed(pState.iterations() * lCount);
}
BENCHMARK(BM_CreateSameName)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A chain N deep: built, walked with the DAG iterator, its leaf found by
// its partial name.
void BM_DeepChain(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    for (auto _ : pState) {
        pState.PauseTiming();
        Fresh();
        pState.ResumeTiming();
        MFnDagNode lFn;
        MObject lParent;
        // lParent starts as an empty object, so "c0" is made without a parent; after that each new
        // node becomes the parent of the next.
        for (int i = 0; i < lCount; ++i) lParent = lFn.create("transform", "c" + std::to_string(i), lParent);
        size_t lSeen = 0;
        for (MItDag lIt; !lIt.isDone(); lIt.next()) ++lSeen;
        MSelectionList lList;
        // For N = 12,500 this looks up "c12499", the deepest node, without spelling out its path.
        lList.add("c" + std::to_string(lCount - 1));
        benchmark::DoNotOptimize(lSeen);
    }
    pState.counters["calls_per_node"] = static_cast<double>(vesk::TotalApiCalls()) / lCount;
    pState.SetItemsProcessed(pState.iterations() * lCount);
}
BENCHMARK(BM_DeepChain)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same number of plain hash-map inserts and node allocations, without
// the host: the machine's own growth, to read the host's figures against.
void BM_ReferenceHashInserts(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    // A name and two index lists give each entry several separate allocations, so the reference
    // also feels the allocator and the cache as N grows.
    struct Plain {
        std::string name;
        std::vector<uint32_t> parents, children;
    };
    for (auto _ : pState) {
        std::unordered_map<std::string, std::vector<uint32_t>> lByName;
        std::vector<std::unique_ptr<Plain>> lNodes;
        for (int i = 0; i < lCount; ++i) {
            std::string lName = "node" + std::to_string(i);
            // The name maps to a list of indices, so a repeated name would add to it instead of
            // replacing the entry; with the distinct names used here each list holds one index.
            lByName[lName].push_back(static_cast<uint32_t>(i));
            lNodes.emplace_back(new Plain{lName, {0u}, {}});
        }
        for (int i = 0; i < lCount; ++i) benchmark::DoNotOptimize(lByName.find("node" + std::to_string(i)));
        // The contents are torn down with the clock stopped, as the host cases do with Fresh. Left
        // to the destructors at the end of the iteration, this would be timed.
        pState.PauseTiming();
        lNodes.clear();
        lByName.clear();
        pState.ResumeTiming();
    }
    pState.SetItemsProcessed(pState.iterations() * lCount);
}
BENCHMARK(BM_ReferenceHashInserts)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Tokenizing command text of 128 KiB to 1 MiB.
void BM_Tokenize(benchmark::State& pState) {
    size_t const lBytes = static_cast<size_t>(pState.range(0));
    std::string lText;
    // Whole pieces are appended until the size is reached, so the text never ends inside a quoted
    // string and may run past lBytes by less than one piece. The piece mixes escaped quotes, a
    // semicolon within a string, node paths, an exponent number, backquotes and a plain call.
    const std::string lPiece =
        "confirmDialog -t \"VYN Export Warning\" -m \"a \\\"quoted\\\" line\\nnext;line\" -b \"Ok\"; setAttr |a|b.translateX -3.5e2; "
        "$v = `ls -sl`; setChannelBoxVisible(1);\n";
    while (lText.size() < lBytes) lText += lPiece;
    // Kept across iterations and passed to each Tokenize call; the counter below reports its size
    // after the last one.
    std::vector<vesk::Token> lTokens;
    for (auto _ : pState) {
        bool lOk = vesk::Tokenize(lText, lTokens);
        benchmark::DoNotOptimize(lOk);
    }
    pState.counters["tokens"] = static_cast<double>(lTokens.size());
    // Uses the real length of the text rather than the requested one, which it can exceed.
    pState.SetBytesProcessed(static_cast<int64_t>(pState.iterations() * lText.size()));
}
BENCHMARK(BM_Tokenize)->RangeMultiplier(2)->Range(128 << 10, 1 << 20)->Unit(benchmark::kMillisecond);

// A grid of N quads built, then read the way an exporter reads it: both
// iterators, UV ids and colours per face vertex.
void BM_MeshBuildAndIterate(benchmark::State& pState) {
    const int n = static_cast<int>(pState.range(0));
    // Both registered sizes are perfect squares, giving sides of 500 and 1000. Another N would be
    // rounded down to a whole square, which is why the counter at the end divides by lSide * lSide
    // and not by n.
    const int lSide = static_cast<int>(std::sqrt(static_cast<double>(n)));
    uint64_t lCalls = 0;
    for (auto _ : pState) {
        Fresh();
        // A grid of lSide quads has lSide + 1 points along each side, so 500 gives 501 * 501 =
        // 251,001 points, stored row by row.
        MPointArray lPoints(static_cast<unsigned>((lSide + 1) * (lSide + 1)));
        for (int j = 0; j <= lSide; ++j)
            for (int i = 0; i <= lSide; ++i) lPoints[static_cast<unsigned>(j * (lSide + 1) + i)] = MPoint(i, 0, j);
        MIntArray lCounts(static_cast<unsigned>(lSide * lSide), 4), lConnects(static_cast<unsigned>(4 * lSide * lSide));
        for (int j = 0; j < lSide; ++j)
            for (int i = 0; i < lSide; ++i) {
                unsigned q = static_cast<unsigned>(j * lSide + i);
                // The quad's first corner. Rows of points are one longer than rows of quads, so a
                // and q drift apart by one per row: with a side of 500, quad 500 starts at point
                // 501. Quad 0 is wound 0, 501, 502, 1.
                int a = j * (lSide + 1) + i;
                lConnects[4 * q] = a;
                lConnects[4 * q + 1] = a + lSide + 1;
                lConnects[4 * q + 2] = a + lSide + 2;
                lConnects[4 * q + 3] = a + 1;
            }
        MFnMesh lMesh;
        MObject lTransform = lMesh.create(static_cast<int>(lPoints.length()), static_cast<int>(lCounts.length()), lPoints, lCounts, lConnects);
        // One UV for each point, in the same order, which lets assignUVs below reuse the vertex
        // connections as UV ids.
        MFloatArray u(lPoints.length(), 0.5f), v(lPoints.length(), 0.5f);
        lMesh.setUVs(u, v);
        lMesh.assignUVs(lCounts, lConnects);
        MDagPath lPath;
        MDagPath::getAPathTo(lTransform, lPath);
        // Drops the calls made while building, so calls_per_polygon covers just the reading: the
        // vertex pass with its normals and the polygon pass.
        vesk::ClearCounters();
        MItMeshVertex lVertices(lPath);
        MVectorArray lNormals;
        for (; !lVertices.isDone(); lVertices.next()) lVertices.getNormals(lNormals);
        MItMeshPolygon lPolygons(lPath);
        // Collects each index that is read so that the optimizer cannot drop the reads.
        int64_t lSum = 0;
        for (; !lPolygons.isDone(); lPolygons.next()) {
            unsigned c = lPolygons.polygonVertexCount();
            for (unsigned j = 0; j < c; ++j) {
                int lId = 0;
                lSum += lPolygons.vertexIndex(static_cast<int>(j)) + lPolygons.normalIndex(static_cast<int>(j));
                lPolygons.getUVIndex(static_cast<int>(j), lId);
                lSum += lId;
            }
        }
        benchmark::DoNotOptimize(lSum);
        lCalls = vesk::TotalApiCalls();
    }
    pState.counters["calls_per_polygon"] = static_cast<double>(lCalls) / (lSide * lSide);
}
BENCHMARK(BM_MeshBuildAndIterate)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// N curves of 2 keys with user tangents, evaluated between the keys.
void BM_CurveTangents(benchmark::State& pState) {
    const int n = static_cast<int>(pState.range(0));
    for (auto _ : pState) {
        Fresh();
        MFnDagNode lDag;
        double lSum = 0.0;
        for (int i = 0; i < n; ++i) {
            // All nodes ask for the name "t", so the cost seen in BM_CreateSameName is part of
            // this case too.
            MFnDependencyNode lDep(lDag.create("transform", "t"));
            MFnAnimCurve c;
            c.create(lDep.findPlug("translateX"));
            c.addKey(MTime(0.0, MTime::kSeconds), 0.0);
            c.addKey(MTime(1.0, MTime::kSeconds), 1.0);
            c.setTangent(0, 12.0, 2.0, false);
            // Halfway between the keys at 0 and 1 seconds, so the host has to compute the curve
            // from its tangents and cannot return a stored key.
            lSum += c.evaluate(MTime(0.5, MTime::kSeconds));
        }
        benchmark::DoNotOptimize(lSum);
    }
}
BENCHMARK(BM_CurveTangents)->Arg(12500)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace

// One curve of N keys built, read back by index and sampled, then a mesh's
// vertex normals asked one vertex at a time: each must grow linearly.
void BM_LongCurveAndVertexNormals(benchmark::State& pState) {
    const int n = static_cast<int>(pState.range(0));
    for (auto _ : pState) {
        Fresh();
        MFnDagNode lDag;
        MFnDependencyNode lDep(lDag.create("transform", "t"));
        MFnAnimCurve c;
        c.create(lDep.findPlug("translateX"));
        // Keys come in rising time, so each goes at the end of the curve. The values cycle from 0
        // to 6, which keeps the curve from being flat.
        for (int i = 0; i < n; ++i) c.addKey(MTime(i, MTime::kSeconds), i % 7);
        double lSum = 0.0;
        for (unsigned i = 0; i < c.numKeys(); ++i) {
            double x = 0.0, y = 0.0;
            c.getTangent(i, x, y, false);
            lSum += c.time(i).as(MTime::kSeconds) + c.value(i) + y;
            // Samples the middle of each span; for the last key this lies half a second beyond the
            // end of the curve.
            lSum += c.evaluate(MTime(i + 0.5, MTime::kSeconds));
        }
        // A strip of n quads.
        MPointArray lPoints(static_cast<unsigned>(2 * (n + 1)));
        // Column i owns points 2i and 2i + 1, one on each edge of the strip.
        for (int i = 0; i <= n; ++i) {
            lPoints[static_cast<unsigned>(2 * i)] = MPoint(i, 0, 0);
            lPoints[static_cast<unsigned>(2 * i + 1)] = MPoint(i, 0, 1);
        }
        MIntArray lCounts(static_cast<unsigned>(n), 4), lConnects(static_cast<unsigned>(4 * n));
        for (int i = 0; i < n; ++i) {
            unsigned q = static_cast<unsigned>(4 * i);
            // The corners go round the quad: the first is 0, 1, 3, 2 and the second 2, 3, 5, 4, so
            // neighbours share two points.
            lConnects[q] = 2 * i;
            lConnects[q + 1] = 2 * i + 1;
            lConnects[q + 2] = 2 * i + 3;
            lConnects[q + 3] = 2 * i + 2;
        }
        MFnMesh lMesh;
        lMesh.create(static_cast<int>(lPoints.length()), n, lPoints, lCounts, lConnects);
        MVector lNormal;
        // For n = 200,000 this makes 400,002 separate requests. A host that worked through the
        // whole mesh for each one would turn this loop quadratic.
        for (int v = 0; v < lMesh.numVertices(); ++v) {
            lMesh.getVertexNormal(v, lNormal, MSpace::kObject);
            lSum += lNormal.y;
        }
        benchmark::DoNotOptimize(lSum);
    }
}
BENCHMARK(BM_LongCurveAndVertexNormals)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);
