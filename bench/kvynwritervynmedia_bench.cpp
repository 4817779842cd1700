// The version-5 media section. Names: 1.25k to 10k textures by doublings
// whose files share 100 base names (so each base name clashes size/100
// times), binary, nothing embedded: the time of one whole write, which
// should about double per doubling. Embedding: 500 and 1000 distinct files
// of 64 KiB embedded through a test converter (one that takes each file as
// it is, and one that fills pixels written as a TIFF first), the rate in
// MB/s of embedded bytes beside a plain fwrite of the same number of bytes.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "attributes/kvynentity.h"
#include "attributes/kvynimageconverter.h"
#include "attributes/kvyntexture.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "nativeio/kvynexporter.h"
#include "nativewriter/kvynwritervyn.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

// Measures two costs of the version-5 writer's media handling: many textures whose file names
// clash, and files embedded through an image converter. Each benchmark builds its own manager and
// scene before its loop, so nothing is shared between runs. Both paths go through WriteOnce, which
// times one complete write and returns the seconds for the caller to average. Embed also creates
// source images on disk, hands the converter function to the manager, and clears its files away at
// the end.
int const kFileBytes = 64 * 1024;

// Returns a stem without an extension. Callers add ".vyn" for the scene file and "_files" for the
// image directory, so both carry the process id and do not collide with another run.
std::string TempBase() {
    char const* lDir = getenv("TMPDIR");
    return std::string(lDir && *lDir ? lDir : "/tmp") + "/kvynwritervynmedia_bench_" + std::to_string(getpid());
}

long long FileSize(std::string const& pPath) {
    struct stat lInfo;
    return stat(pPath.c_str(), &lInfo) == 0 ? static_cast<long long>(lInfo.st_size) : 0;
}

// Seconds for a plain fwrite of pBytes bytes, in 1 MiB pieces.
double PlainWriteSeconds(std::string const& pPath, long long pBytes) {
    std::vector<char> lPiece(1 << 20, 'x');
    auto const lStart = std::chrono::steady_clock::now();
    FILE* lFile = fopen(pPath.c_str(), "wb");
    if (!lFile) return 0.0;
    for (long long lLeft = pBytes; lLeft > 0; lLeft -= static_cast<long long>(lPiece.size()))
        fwrite(lPiece.data(), 1, static_cast<size_t>(lLeft < (long long)lPiece.size() ? lLeft : lPiece.size()), lFile);
    // The close falls inside the timed span, so buffered bytes are counted.
    fclose(lFile);
    double const lSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - lStart).count();
    // Removal comes after the clock has stopped. When fopen fails the function has already
    // returned, and the file at pPath is left for the caller to remove.
    remove(pPath.c_str());
    return lSeconds;
}

// Answers only code 0; for another code it returns 1 and leaves the buffer alone. Unlike
// FillPixels it gives the buffer no dimensions and does not switch off the original format.
int TakeAsItIs(int pCode, KString&, ImageConverterBuffer& pBuffer) {
    if (pCode != 0) return 1;
    pBuffer.Init(0, 0, false, ImageConverterBuffer::eRGB, 4);
    return 0;
}

// 128 x 128 RGB: 48 KiB of pixels.
int FillPixels(int pCode, KString&, ImageConverterBuffer& pBuffer) {
    if (pCode != 0) return 1;
    // Marks the buffer as no longer holding the source file's own format, which separates this
    // converter from TakeAsItIs.
    pBuffer.SetOriginalFormat(false);
    pBuffer.Init(128, 128, true, ImageConverterBuffer::eRGB, 3);
    // The loop bound comes from the buffer itself, so it follows the size given to Init. The fill
    // wraps at 256: byte 37 gets 259 - 256 = 3.
    uint64_t const lBytes = pBuffer.GetPixelByteCount();
    for (uint64_t i = 0; i < lBytes; ++i) pBuffer.GetPixels()[i] = static_cast<uint8_t>(i * 7);
    return 0;
}

// Writes the scene in version-5 binary; seconds of the write, 0 on failure.
double WriteOnce(KVynSdkManager& pManager, KVynScene& pScene, std::string const& pPath, bool pEmbed,
                 benchmark::State& pState) {
    // A new exporter and writer serve each write, so no writer state carries over from one
    // iteration to the next. They are made before the clock starts.
    KVynExporter lExporter(pManager);
    KVynWriterVyn lWriter(pManager, lExporter);
    lWriter.SetExportMode(KVynWriterVynCommon::kBinary);
    KStreamOptionsVyn lOptions;
    lOptions.SetOption(KStreamOptionsVyn::kEmbedMedia, pEmbed);
    auto const lStart = std::chrono::steady_clock::now();
    bool lOk = lWriter.FileCreate(pPath.c_str()) && lWriter.Write(pScene, &lOptions);
    // The close is evaluated first so that it happens after a failed write too, and a failing
    // close also turns the result false.
    lOk = lWriter.FileClose() && lOk;
    double const lSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - lStart).count();
    if (!lOk) pState.SkipWithError(lWriter.GetLastErrorString());
    return lSeconds;
}

// Reports the highest resident size the process has reached so far, so the figure includes earlier
// benchmarks in the same run.
void SetPeak(benchmark::State& pState) {
    struct rusage lUsage;
    if (getrusage(RUSAGE_SELF, &lUsage) == 0)
        pState.counters["peak_rss_mb"] = static_cast<double>(lUsage.ru_maxrss) / 1024.0;
}

void BM_MediaNames(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    for (int i = 0; i < lCount; ++i) {
        KVynTexture* lTexture = lManager.CreateKVynTexture(("T" + std::to_string(i)).c_str());
        // Quotient and remainder keep full paths distinct while base names repeat: texture 1234
        // gets /textures/set12/base34.tif and shares base34.tif with texture 34. With 1250
        // textures a base name occurs 12 or 13 times. No such files are created here, as this
        // benchmark writes with embedding off.
        std::string const lFile = "/textures/set" + std::to_string(i / 100) + "/base" + std::to_string(i % 100) + ".tif";
        lTexture->SetFileName(lFile.c_str());
        lScene->GetEntity()->AddTexture(lTexture);
    }
    std::string const lPath = TempBase() + ".vyn";
    double lSeconds = 0.0;
    int lWrites = 0;
    for (auto _ : pState) {
        lSeconds += WriteOnce(lManager, *lScene, lPath, false, pState);
        ++lWrites;
    }
    // Averages the seconds returned by WriteOnce, so building the scene is left out.
    pState.counters["write_ms"] = lWrites ? lSeconds * 1000.0 / lWrites : 0.0;
    pState.counters["file_mb"] = static_cast<double>(FileSize(lPath)) / (1024.0 * 1024.0);
    SetPeak(pState);
    remove(lPath.c_str());
}

// Shared body of the two embedding benchmarks, which differ only in pConverter. The order matters:
// the images must be on disk and the converter registered before the first write, and the images
// must stay until the last one.
void Embed(benchmark::State& pState, KVynImageConverterFunction pConverter) {
    int const lCount = static_cast<int>(pState.range(0));
    std::string const lDirectory = TempBase() + "_files";
    // The result is not checked, so a directory that already exists is simply used.
    mkdir(lDirectory.c_str(), 0700);
    KVynSdkManager lManager;
    // The converter is registered under "png", which matches the extension given to the image
    // files below.
    lManager.CreateKVynImageConverter()->RegisterConverterFunction("png", pConverter);
    KVynScene* lScene = lManager.CreateKVynScene();
    std::vector<std::string> lFiles;
    std::vector<char> lBytes(kFileBytes);
    for (int i = 0; i < lCount; ++i) {
        std::string const lFile = lDirectory + "/image" + std::to_string(i) + ".png";
        // Each image starts from a different offset, so neighbouring files differ. The value is
        // cut to one byte, so image 256 has the same content as image 0, under another name.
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
    double lSeconds = 0.0;
    int lWrites = 0;
    for (auto _ : pState) {
        lSeconds += WriteOnce(lManager, *lScene, lPath, true, pState);
        ++lWrites;
    }
    // Rates use the real size of the written file, not 500 * 64 KiB = 31.25 MiB, because a
    // converter can change how many bytes are embedded per image.
    long long const lFileBytes = FileSize(lPath);
    double const lMegabytes = static_cast<double>(lFileBytes) / (1024.0 * 1024.0);
    double const lPerWrite = lWrites ? lSeconds / lWrites : 0.0;
    pState.counters["file_mb"] = lMegabytes;
    pState.counters["write_mb_s"] = lPerWrite > 0 ? lMegabytes / lPerWrite : 0.0;
    double const lPlain = PlainWriteSeconds(lPath, lFileBytes);
    pState.counters["fwrite_mb_s"] = lPlain > 0 ? lMegabytes / lPlain : 0.0;
    SetPeak(pState);
    remove(lPath.c_str());
    // The images go first, because rmdir removes only an empty directory.
    for (std::string const& lFile : lFiles) remove(lFile.c_str());
    rmdir(lDirectory.c_str());
}

void BM_EmbedAsItIs(benchmark::State& pState) { Embed(pState, TakeAsItIs); }
void BM_EmbedConverted(benchmark::State& pState) { Embed(pState, FillPixels); }

// Iteration counts are fixed, so the library does not repeat these long writes until it reaches
// its usual minimum time.
BENCHMARK(BM_MediaNames)->Arg(1250)->Arg(2500)->Arg(5000)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmbedAsItIs)->Arg(500)->Arg(1000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmbedConverted)->Arg(500)->Arg(1000)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
