// The version-5 media section. Names: 1.25k to 10k textures by doublings
// whose files share 100 base names (so each base name clashes size/100
// times), binary, nothing embedded: the time of one whole write, which
// should about double per doubling. Embedding: 500 and 1000 distinct files
// of 64 KiB embedded through a test converter (one that takes each file as
// it is, and one that fills pixels written as a TIFF first), the rate in
// MB/s of embedded bytes beside a plain fwrite of the same number of bytes.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "attributes/kvynentity.h"
#include "attributes/kvynimageconverter.h"
#include "attributes/kvyntexture.h"
#include "bench/support/nativewritebench.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

int const kFileBytes = 64 * 1024;

std::string TempBase() { return vynbench::BenchPath("kvynwritervynmedia_bench", ""); }

int TakeAsItIs(int pCode, KString&, ImageConverterBuffer& pBuffer) {
    if (pCode != 0) return 1;
    pBuffer.Init(0, 0, false, ImageConverterBuffer::eRGB, 4);
    return 0;
}

// 128 x 128 RGB: 48 KiB of pixels.
int FillPixels(int pCode, KString&, ImageConverterBuffer& pBuffer) {
    if (pCode != 0) return 1;
    pBuffer.SetOriginalFormat(false);
    pBuffer.Init(128, 128, true, ImageConverterBuffer::eRGB, 3);
    uint64_t const lBytes = pBuffer.GetPixelByteCount();
    for (uint64_t i = 0; i < lBytes; ++i) pBuffer.GetPixels()[i] = static_cast<uint8_t>(i * 7);
    return 0;
}

// Every iteration writes the scene in version-5 binary.
vynbench::WriteTimes TimeBinaryWrites(benchmark::State& pState, KVynSdkManager& pManager, KVynScene& pScene,
                                      std::string const& pPath, bool pEmbed) {
    return vynbench::TimeWrites(pState, {"Vyn5Binary", 5, KVynWriterVynCommon::kBinary, pEmbed}, pManager, pScene,
                                pPath);
}

void BM_MediaNames(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    for (int i = 0; i < lCount; ++i) {
        KVynTexture* lTexture = lManager.CreateKVynTexture(("T" + std::to_string(i)).c_str());
        std::string const lFile = "/textures/set" + std::to_string(i / 100) + "/base" + std::to_string(i % 100) + ".tif";
        lTexture->SetFileName(lFile.c_str());
        lScene->GetEntity()->AddTexture(lTexture);
    }
    std::string const lPath = TempBase() + ".vyn";
    vynbench::WriteTimes const lTimes = TimeBinaryWrites(pState, lManager, *lScene, lPath, false);
    pState.counters["write_ms"] = lTimes.PerWrite() * 1000.0;
    pState.counters["file_mb"] = static_cast<double>(vynbench::FileSize(lPath)) / (1024.0 * 1024.0);
    vynbench::ReportPeakRss(pState);
    remove(lPath.c_str());
}

void Embed(benchmark::State& pState, KVynImageConverterFunction pConverter) {
    int const lCount = static_cast<int>(pState.range(0));
    std::string const lDirectory = TempBase() + "_files";
    mkdir(lDirectory.c_str(), 0700);
    KVynSdkManager lManager;
    lManager.CreateKVynImageConverter()->RegisterConverterFunction("png", pConverter);
    KVynScene* lScene = lManager.CreateKVynScene();
    std::vector<std::string> lFiles;
    std::vector<char> lBytes(kFileBytes);
    for (int i = 0; i < lCount; ++i) {
        std::string const lFile = lDirectory + "/image" + std::to_string(i) + ".png";
        for (int b = 0; b < kFileBytes; ++b) lBytes[static_cast<size_t>(b)] = static_cast<char>((b * 31 + i) & 0xFF);
        if (FILE* f = fopen(lFile.c_str(), "wb")) {
            fwrite(lBytes.data(), 1, lBytes.size(), f);
            fclose(f);
        }
        lFiles.push_back(lFile);
        KVynTexture* lTexture = lManager.CreateKVynTexture(("T" + std::to_string(i)).c_str());
        lTexture->SetFileName(lFile.c_str());
        lScene->GetEntity()->AddTexture(lTexture);
    }
    std::string const lPath = TempBase() + ".vyn";
    vynbench::ReportWriteRates(pState, lPath, TimeBinaryWrites(pState, lManager, *lScene, lPath, true));
    vynbench::ReportPeakRss(pState);
    remove(lPath.c_str());
    for (std::string const& lFile : lFiles) remove(lFile.c_str());
    rmdir(lDirectory.c_str());
}

void BM_EmbedAsItIs(benchmark::State& pState) { Embed(pState, TakeAsItIs); }
void BM_EmbedConverted(benchmark::State& pState) { Embed(pState, FillPixels); }

BENCHMARK(BM_MediaNames)->Arg(1250)->Arg(2500)->Arg(5000)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmbedAsItIs)->Arg(500)->Arg(1000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmbedConverted)->Arg(500)->Arg(1000)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
