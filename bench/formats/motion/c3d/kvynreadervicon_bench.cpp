// Reads of generated C3D takes (DEC floats, as the writer makes them)
// through the reader into a scene and through the file object alone (the
// C3D layer without the keys), beside a plain fread of the same records
// from the same file in the same run. Reported per frame in processor
// time, with the peak resident size of the read (the high-water mark is
// reset before each one) and the file's size. Sizes grow by 10 in frames
// and by 4 in markers, so the growth per doubling shows. A header counts at
// most 65,535 frames: the whole read of the 100k take reads that many (its
// figures are per frame read), the file object and fread all 100k.
#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "bench/support/motiontextbench.h"
#include "formats/motion/c3d/kviconloaderbase.h"
#include "formats/motion/c3d/kvynfilevicon.h"
#include "formats/motion/c3d/kvynreadervicon.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;
using namespace motionbench;

namespace {

void PutShort(std::vector<uint8_t>& pOut, int pValue) {
    pOut.push_back(static_cast<uint8_t>(pValue & 0xFF));
    pOut.push_back(static_cast<uint8_t>((pValue >> 8) & 0xFF));
}

void PutDecFloat(std::vector<uint8_t>& pOut, float pValue) {
    KViconLoaderBase::ConvertFloat(KViconLoaderBase::eIntel, KViconLoaderBase::eDec, &pValue);
    uint8_t lBytes[4];
    memcpy(lBytes, &pValue, 4);
    pOut.insert(pOut.end(), lBytes, lBytes + 4);
}

void PutRecord(std::vector<uint8_t>& pOut, char const* pName, int pGroup, std::vector<uint8_t> const& pValue) {
    pOut.push_back(static_cast<uint8_t>(strlen(pName)));
    pOut.push_back(static_cast<uint8_t>(pGroup));
    pOut.insert(pOut.end(), pName, pName + strlen(pName));
    PutShort(pOut, static_cast<int>(2 + pValue.size() + 1));
    pOut.insert(pOut.end(), pValue.begin(), pValue.end());
    pOut.push_back(0);
}

float Coordinate(int pFrame, int pMarker, int pAxis) {
    return 1000.0f * pMarker + 10.0f * pAxis + 0.01f * static_cast<float>(pFrame % 1000);
}

// A DEC file of float records: header, POINT with LABELS, then the frames.
std::string const& C3dFile(int pFrames, int pMarkers) {
    static std::map<std::pair<int, int>, std::string> sFiles;
    std::string& lPath = sFiles[{pFrames, pMarkers}];
    if (!lPath.empty()) return lPath;
    lPath = TempPath("take_" + std::to_string(pFrames) + "_" + std::to_string(pMarkers) + ".c3d");
    FILE* lFile = fopen(lPath.c_str(), "wb");
    if (!lFile) return lPath;

    std::vector<uint8_t> lParameters = {1, 0x50, 0, 85};
    lParameters.insert(lParameters.end(), {5, 0xFF, 'P', 'O', 'I', 'N', 'T', 3, 0, 0});
    std::vector<uint8_t> lUsed = {2, 0};
    PutShort(lUsed, pMarkers);
    PutRecord(lParameters, "USED", 1, lUsed);
    std::vector<uint8_t> lLabels = {0xFF, 2, 5, static_cast<uint8_t>(pMarkers)};
    for (int m = 0; m < pMarkers; ++m) {
        char lName[16];
        snprintf(lName, sizeof lName, "M%03d ", m);
        lLabels.insert(lLabels.end(), lName, lName + 5);
    }
    PutRecord(lParameters, "LABELS", 1, lLabels);
    lParameters.push_back(0);
    lParameters.push_back(0);
    int const lBlocks = static_cast<int>((lParameters.size() + 511) / 512);
    lParameters[2] = static_cast<uint8_t>(lBlocks);
    lParameters.resize(static_cast<size_t>(lBlocks) * 512, 0);

    int const lLast = pFrames > 65535 ? 65535 : pFrames;  // frames 1 to F
    std::vector<uint8_t> lHeader = {2, 0x50};
    PutShort(lHeader, pMarkers);
    PutShort(lHeader, 0);
    PutShort(lHeader, 1);
    PutShort(lHeader, lLast);
    PutShort(lHeader, 0);
    PutDecFloat(lHeader, -1.0f);
    PutShort(lHeader, 2 + lBlocks);
    PutShort(lHeader, 1);
    PutDecFloat(lHeader, 120.0f);
    lHeader.resize(298, 0);
    PutShort(lHeader, 12345);
    PutShort(lHeader, 0);
    lHeader.resize(512, 0);
    fwrite(lHeader.data(), 1, lHeader.size(), lFile);
    fwrite(lParameters.data(), 1, lParameters.size(), lFile);

    std::vector<uint8_t> lFrame;
    for (int f = 0; f < pFrames; ++f) {
        lFrame.clear();
        for (int m = 0; m < pMarkers; ++m) {
            for (int a = 0; a < 3; ++a) PutDecFloat(lFrame, Coordinate(f, m, a));
            PutDecFloat(lFrame, 0.0f);
        }
        fwrite(lFrame.data(), 1, lFrame.size(), lFile);
    }
    fclose(lFile);
    return lPath;
}

// The whole read into a fresh scene (65,535 frames at most: the header's
// limit); the scene's destruction is not timed.
void BM_C3dRead(benchmark::State& pState) {
    int const lFrames = static_cast<int>(pState.range(0)), lMarkers = static_cast<int>(pState.range(1));
    ReadInto(pState, C3dFile(lFrames, lMarkers), lFrames > 65535 ? 65535 : lFrames,
             [](KVynSdkManager& pManager) -> KVynReader* { return new KVynReaderVicon(pManager); });
}

// The C3D layer alone: header, parameters and every frame's records into
// points, nothing kept.
void BM_C3dFileObject(benchmark::State& pState) {
    int const lFrames = static_cast<int>(pState.range(0)), lMarkers = static_cast<int>(pState.range(1));
    std::string const& lPath = C3dFile(lFrames, lMarkers);
    TimePlain(pState, lPath, lFrames, "the read failed", [&](double& pSum) {
        KVynFileVicon lFile;
        int lMarkerCount = 0, lFrameCount = 0, lCounter = 0;
        KTime lStartTime, lTime;
        double lRate = 0, lScale = 0;
        bool lOk = lFile.Open(lPath.c_str(), "rb") == 0 &&
                   lFile.ReadHeader(lMarkerCount, lStartTime, lFrameCount, lRate, lScale);
        KArrayTemplate<KString*> lNames;
        for (int i = 0; lOk && i < lMarkerCount; ++i) lNames.Add(new KString());
        lOk = lOk && lFile.ReadAnimationHeader(lNames, true);
        KArrayTemplate<KVynVector4> lPoints(lMarkerCount > 0 ? lMarkerCount : 1);
        for (int f = 0; lOk && f < lFrames; ++f) {
            lPoints.Empty();
            lOk = lFile.ReadAnimationFrame(lPoints, lMarkerCount, lTime, lCounter, KTime(1), false);
            if (lOk) pSum += lPoints[0][0];
        }
        for (int i = 0; i < lNames.GetCount(); ++i) delete lNames[i];
        return lOk;
    });
}

// The same records with fread and nothing kept: the floor of reading them.
void BM_C3dFread(benchmark::State& pState) {
    int const lFrames = static_cast<int>(pState.range(0)), lMarkers = static_cast<int>(pState.range(1));
    std::vector<float> lFrame(static_cast<size_t>(lMarkers) * 4);
    ScanPlain(pState, C3dFile(lFrames, lMarkers), lFrames, "rb", [&](FILE* pFile) {
        double lSum = 0.0;
        unsigned char lHeader[512];
        size_t lGot = fread(lHeader, 1, 512, pFile);
        int const lDataStart = lGot == 512 ? (lHeader[16] | (lHeader[17] << 8)) : 1;
        fseeko(pFile, static_cast<off_t>(lDataStart - 1) * 512, SEEK_SET);
        for (int f = 0; f < lFrames; ++f) {
            if (fread(lFrame.data(), sizeof(float), lFrame.size(), pFile) != lFrame.size()) break;
            lSum += lFrame[0];
        }
        return lSum;
    });
}

void Sizes(benchmark::internal::Benchmark* pBench) {
    pBench->Args({10000, 50})->Args({100000, 50})->Args({10000, 200})->Args({100000, 200});
    pBench->Iterations(1)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_C3dRead)->Apply(Sizes);
BENCHMARK(BM_C3dFileObject)->Apply(Sizes);
BENCHMARK(BM_C3dFread)->Apply(Sizes);

}  // namespace
