// What the geometry reader and writer benchmarks share: peak resident size,
// file sizes, the grid mesh the writers print and their timed write loop.
#pragma once

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

namespace vynbench {

// Peak resident size of the process so far.
inline double PeakRssMegabytes() {
    rusage lUsage;
    getrusage(RUSAGE_SELF, &lUsage);
    return static_cast<double>(lUsage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Peak resident size since the last ResetPeak (or the start).
inline double PeakMegabytes() {
    FILE* lFile = fopen("/proc/self/status", "r");
    if (!lFile) return 0.0;
    char lLine[256];
    double lKb = 0.0;
    while (fgets(lLine, sizeof lLine, lFile)) {
        if (strncmp(lLine, "VmHWM:", 6) == 0) lKb = atof(lLine + 6);
    }
    fclose(lFile);
    return lKb / 1024.0;
}

// Restarts the peak after the memory freed before is given back.
inline void ResetPeak() {
    malloc_trim(0);
    FILE* lFile = fopen("/proc/self/clear_refs", "w");
    if (lFile) {
        fputs("5", lFile);
        fclose(lFile);
    }
}

// The peak resident size of one run of pWork on its own, made in a child
// process: the free memory the parent retains is given back first, so the
// run touches fresh pages, and its high-water mark less its start is its need.
template <class F>
double PeakOfOne(F const& pWork) {
    int lPipe[2];
    if (pipe(lPipe) != 0) return 0;
    pid_t const lChild = fork();
    if (lChild == 0) {
        close(lPipe[0]);
        ResetPeak();
        double const lStart = PeakMegabytes();
        pWork();
        double const lPeak = PeakMegabytes() - lStart;
        ssize_t const lWritten = write(lPipe[1], &lPeak, sizeof(lPeak));
        _exit(lWritten == sizeof(lPeak) ? 0 : 1);
    }
    close(lPipe[1]);
    double lPeak = 0;
    if (lChild < 0 || read(lPipe[0], &lPeak, sizeof(lPeak)) != sizeof(lPeak)) lPeak = 0;
    close(lPipe[0]);
    if (lChild > 0) waitpid(lChild, nullptr, 0);
    return lPeak;
}

inline long FileBytes(std::string const& pPath) {
    long lBytes = 0;
    if (FILE* lFile = fopen(pPath.c_str(), "rb")) {
        fseek(lFile, 0, SEEK_END);
        lBytes = ftell(lFile);
        fclose(lFile);
    }
    return lBytes;
}

// A square grid of pWidth x pWidth cells, two triangles per cell, the first
// of each cell red and the second blue (materials by polygon); with
// pNormalsAndUVs also a normal and a UV per point.
inline vynsdk_400::KVynNode* GridNode(vynsdk_400::KVynSdkManager& pManager, int pWidth, bool pNormalsAndUVs) {
    using namespace vynsdk_400;
    KVynMesh* lMesh = pManager.CreateKVynMesh();
    int const lSide = pWidth + 1;
    lMesh->InitControlPoints(lSide * lSide);
    if (pNormalsAndUVs) {
        lMesh->InitNormals();
        lMesh->InitTextureUV(0);
        lMesh->InitTextureUVIndices(KVynMesh::kMeshByControlPoint);
    }
    KVynVector4* lPoints = lMesh->GetControlPoints();
    KVynVector4* lNormals = pNormalsAndUVs ? lMesh->GetNormals() : nullptr;
    for (int y = 0; y < lSide; ++y)
        for (int x = 0; x < lSide; ++x) {
            lPoints[y * lSide + x] = KVynVector4(x * 0.5, 0.25 * (x % 3), y * 0.5, 1.0);
            if (!pNormalsAndUVs) continue;
            lNormals[y * lSide + x] = KVynVector4(0.0, 1.0, 0.0, 1.0);
            lMesh->AddTextureUV(KVynVector2(double(x) / pWidth, double(y) / pWidth));
        }
    KVynMaterial* lRed = pManager.CreateKVynMaterial("Red");
    lRed->SetDiffuse(KVynColor(1, 0, 0, 1));
    KVynMaterial* lBlue = pManager.CreateKVynMaterial("Blue");
    lBlue->SetDiffuse(KVynColor(0, 0, 1, 1));
    lMesh->AddMaterial(lRed, 0);
    lMesh->AddMaterial(lBlue, 0);
    lMesh->InitMaterialIndices(KVynMesh::kMeshByPolygon);
    for (int y = 0; y < pWidth; ++y) {
        for (int x = 0; x < pWidth; ++x) {
            int const a = y * lSide + x;
            lMesh->BeginPolygon(0);
            lMesh->AddPolygon(a);
            lMesh->AddPolygon(a + 1);
            lMesh->AddPolygon(a + lSide);
            lMesh->BeginPolygon(1);
            lMesh->AddPolygon(a + 1);
            lMesh->AddPolygon(a + lSide + 1);
            lMesh->AddPolygon(a + lSide);
        }
    }
    KVynNode* lNode = pManager.CreateKVynNode("Grid");
    lNode->SetNodeAttribute(lMesh);
    return lNode;
}

// Every iteration writes pScene to pPath with a fresh Writer, until a write
// fails; the size of the file last written whole.
template <class Writer, class Options>
long TimeWrites(benchmark::State& pState, vynsdk_400::KVynSdkManager& pManager, vynsdk_400::KVynScene& pScene,
                Options* pOptions, std::string const& pPath) {
    long lBytes = 0;
    for (auto _ : pState) {
        Writer lWriter(pManager);
        if (!lWriter.FileCreate(pPath.c_str()) || !lWriter.Write(pScene, pOptions) || !lWriter.FileClose()) {
            pState.SkipWithError("write failed");
            break;
        }
        lBytes = FileBytes(pPath);
    }
    return lBytes;
}

// The counters of a grid benchmark of pWidth, pBytes the file written.
inline void ReportGrid(benchmark::State& pState, int pWidth, long pBytes) {
    pState.counters["triangles"] = 2.0 * pWidth * pWidth;
    pState.counters["file_mb"] = static_cast<double>(pBytes) / (1024.0 * 1024.0);
    pState.counters["peak_rss_mb"] = PeakRssMegabytes();
}

}  // namespace vynbench
