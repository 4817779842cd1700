// Growth of surface evaluation with the number of samples: a grid of bicubic
// Bezier patches and an open bicubic NURBS surface, each at about 250k, 500k
// and 1M samples; the NURBS surface also with its blending factors recorded
// into a weighted mapping, as the geometry converter asks. Evaluation is
// linear in the samples, so the 1M cases take about four times the 250k ones.
//
// As in the mesh benchmarks, the allocator keeps freed memory and every case
// runs once untimed, so the ratios do not measure fresh page faults.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <cmath>
#include <string>
#include <vector>

#include "attributes/kvynnurbsurfaceevaluator.h"
#include "attributes/kvynsurfaceevaluator.h"
#include "attributes/kvynweightedmapping.h"

using namespace vynsdk_400;

namespace {

double PeakRssMegabytes() {
    rusage lUsage;
    getrusage(RUSAGE_SELF, &lUsage);
    return static_cast<double>(lUsage.ru_maxrss) / 1024.0;
}

std::vector<double> Grid(int pCount) {
    std::vector<double> lPoints(4 * static_cast<size_t>(pCount) * pCount, 1.0);
    for (int v = 0; v < pCount; ++v)
        for (int u = 0; u < pCount; ++u) {
            double* p = &lPoints[4 * (static_cast<size_t>(v) * pCount + u)];
            p[0] = u;
            p[1] = v;
            p[2] = std::sin(0.3 * u) * std::cos(0.2 * v);
        }
    return lPoints;
}

struct Output {
    std::vector<double> mPoints, mNormals;
    void Attach(KVYNSurfaceEvaluator& pE) {
        size_t const lCount = 4 * static_cast<size_t>(pE.GetCurvePointCountX()) * pE.GetCurvePointCountY();
        mPoints.assign(lCount, 0.0);
        mNormals.assign(lCount, 0.0);
        pE.SetDestinationArray(mPoints.data());
        pE.SetDestinationNormalArray(mNormals.data());
    }
};

void Finish(benchmark::State& pState, KVYNSurfaceEvaluator& pE) {
    int64_t const lSamples = static_cast<int64_t>(pE.GetCurvePointCountX()) * pE.GetCurvePointCountY();
    pState.SetItemsProcessed(pState.iterations() * lSamples);
    pState.counters["samples"] = static_cast<double>(lSamples);
    pState.counters["peak_rss_MB"] = PeakRssMegabytes();
}

// Patches of 4 x 4 control points sharing borders, step 4: 12 p + 1 samples
// per direction for p patches.
void BM_BezierPatches(benchmark::State& pState, int pPatches) {
    int const lCount = 3 * pPatches + 1;
    std::vector<double> lSource = Grid(lCount);
    KVYNSurfaceEvaluator* lE = VYNCreateGeneralUniformSurface(0, 0);
    lE->SetSourceArray(lSource.data(), lCount, lCount);
    Output lOut;
    lOut.Attach(*lE);
    if (!lE->EvaluateSurface(nullptr)) pState.SkipWithError("refused");
    for (auto _ : pState) {
        lE->EvaluateSurface(nullptr);
        benchmark::DoNotOptimize(lOut.mPoints.data());
    }
    Finish(pState, *lE);
    lE->Destroy(0);
}

struct Nurbs {
    int mCount;
    std::vector<double> mSource, mKnots, mWeights, mHomogeneous;
    KVYNNURBSurfaceEvaluator* mE;
    // n control points per direction, clamped uniform knots, step 4: 4 (n - 3)
    // + 1 samples per direction.
    explicit Nurbs(int pCount) : mCount(pCount), mSource(Grid(pCount)) {
        for (int i = 0; i < 4; ++i) mKnots.push_back(0.0);
        for (int i = 1; i <= pCount - 4; ++i) mKnots.push_back(i);
        for (int i = 0; i < 4; ++i) mKnots.push_back(pCount - 3);
        size_t const lPoints = static_cast<size_t>(pCount) * pCount;
        mWeights.assign(lPoints, 1.0);
        for (size_t i = 0; i < lPoints; i += 3) mWeights[i] = 0.75;
        mHomogeneous.assign(3 * lPoints, 0.0);
        mE = KVYNNURBSurfaceEvaluatorCreate(4, 4);
        mE->SetSourceArray(mSource.data(), pCount, pCount);
        mE->SetAuxSourceArray(1, mKnots.data(), static_cast<unsigned>(mKnots.size()));
        mE->SetAuxSourceArray(2, mKnots.data(), static_cast<unsigned>(mKnots.size()));
        mE->SetAuxSourceArray(0, mWeights.data(), static_cast<unsigned>(lPoints));
        mE->SetAuxSourceArray(5, mHomogeneous.data(), static_cast<unsigned>(3 * lPoints));
    }
    ~Nurbs() { mE->Destroy(0); }
};

void BM_NurbsSurface(benchmark::State& pState, int pCount) {
    Nurbs lSurface(pCount);
    Output lOut;
    lOut.Attach(*lSurface.mE);
    if (!lSurface.mE->EvaluateSurface(nullptr)) pState.SkipWithError("refused");
    for (auto _ : pState) {
        lSurface.mE->EvaluateSurface(nullptr);
        benchmark::DoNotOptimize(lOut.mPoints.data());
    }
    Finish(pState, *lSurface.mE);
}

void BM_NurbsSurfaceWithMapping(benchmark::State& pState, int pCount) {
    Nurbs lSurface(pCount);
    Output lOut;
    lOut.Attach(*lSurface.mE);
    int const lSamples = lSurface.mE->GetCurvePointCountX() * lSurface.mE->GetCurvePointCountY();
    KVynWeightedMapping lMapping(pCount * pCount, lSamples);
    if (!lSurface.mE->EvaluateSurface(&lMapping)) pState.SkipWithError("refused");
    for (auto _ : pState) {
        pState.PauseTiming();
        lMapping.Reset(pCount * pCount, lSamples);
        pState.ResumeTiming();
        lSurface.mE->EvaluateSurface(&lMapping);
        benchmark::DoNotOptimize(lMapping.GetTotalRelationCount());
    }
    Finish(pState, *lSurface.mE);
}

int RegisterAll() {
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    // Samples per direction: about 500, 710 and 1000.
    struct Size {
        char const* mName;
        int mPatches, mNurbsCount;
    } const kSizes[] = {{"250k", 42, 128}, {"500k", 59, 180}, {"1M", 83, 253}};
    for (Size const& lSize : kSizes) {
        std::string const lSuffix = std::string("/") + lSize.mName;
        benchmark::RegisterBenchmark(("BM_BezierPatches" + lSuffix).c_str(), BM_BezierPatches, lSize.mPatches)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_NurbsSurface" + lSuffix).c_str(), BM_NurbsSurface, lSize.mNurbsCount)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_NurbsSurfaceWithMapping" + lSuffix).c_str(), BM_NurbsSurfaceWithMapping,
                                     lSize.mNurbsCount)
            ->Unit(benchmark::kMillisecond);
    }
    return 0;
}

[[maybe_unused]] int const kRegistered = RegisterAll();

}  // namespace
