// The DXF reader on generated drawings, through the importer, beside the two
// peer libraries reading the same files: 3DFACE drawings (by layer and by
// block, welded or not; by entity at a tenth of the size, since every
// entity becomes a scene node of its own), and drawings of INSERTs of 100
// blocks. Each benchmark reports the time per read and the peak resident
// size reached during it.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "bench/support/geometrybench.h"
#include "formats/geometry/dxf/kstreamoptionsdxf.h"
#include "fronts/kvynimporter.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

#if defined(VYN_HAVE_DIME)
#include <dime/Input.h>
#include <dime/Model.h>
#endif
#if defined(VYN_HAVE_DXFLIB)
#include <dl_creationadapter.h>
#include <dl_dxf.h>
#endif

using namespace vynsdk_400;
using namespace vynbench;

namespace {

// Appends one DXF group: the code right-aligned to three places on its own line, then the value on
// the next. Code 0 becomes "  0" and 62 becomes " 62". Only the code goes through the buffer, so
// the value may be of any length but must hold no line break.
void Pair(std::string& pOut, int pCode, char const* pValue) {
    char lBuffer[64];
    snprintf(lBuffer, sizeof lBuffer, "%3d\n", pCode);
    pOut += lBuffer;
    pOut += pValue;
    pOut += '\n';
}
void Real(std::string& pOut, int pCode, double pValue) {
    char lBuffer[64];
    snprintf(lBuffer, sizeof lBuffer, "%.6f", pValue);
    Pair(pOut, pCode, lBuffer);
}

// Two triangles per grid cell, grid cells on 16 layers, corners shared
// between neighbouring faces (what welding finds).
void Faces(std::string& pOut, int pCount, double pOffset) {
    int const lRow = 256;
    for (int i = 0; i < pCount; ++i) {
        int const lCell = i / 2;
        // The integer division is intended: cells fill rows of 256. Face 600 is in cell 300, which
        // lies at x = 44, y = 1. pOffset moves the faces along x only.
        double const x = lCell % lRow + pOffset, y = lCell / lRow;
        // Each row climbs from z = 0 to 0.5, so cells share corners with their left and right
        // neighbours, while the next row starts again at 0. The point x = 0, y = 1 therefore
        // occurs at both heights and stays two vertices after welding.
        double const c[4][3] = {{x, y, 0}, {x + 1, y, 0}, {x + 1, y + 1, 0.5}, {x, y + 1, 0.5}};
        // Even faces take corners 0, 1, 2 and odd ones 0, 2, 3, the two halves of the cell.
        int const k[3] = {0, 1 + (i & 1), 2 + (i & 1)};
        Pair(pOut, 0, "3DFACE");
        char lLayer[16];
        // Both triangles of a cell get the same layer. The modulo must agree with the 16 layers
        // that Head declares.
        snprintf(lLayer, sizeof lLayer, "L%d", lCell % 16);
        Pair(pOut, 8, lLayer);
        // Colour 256 means "by layer" in DXF. Every seventh face carries a colour of its own
        // instead, so a reader meets both cases.
        Pair(pOut, 62, i % 7 == 0 ? "3" : "256");
        for (int v = 0; v < 4; ++v) {
            // A 3DFACE has four corners; a triangle is written by repeating the third, so v = 3
            // reads the same point as v = 2.
            double const* p = c[k[v < 3 ? v : 2]];
            // The corner number is added to the group code: corner 0 uses 10, 20, 30 and corner 2
            // uses 12, 22, 32.
            Real(pOut, 10 + v, p[0]);
            Real(pOut, 20 + v, p[1]);
            Real(pOut, 30 + v, p[2]);
        }
    }
}

// Opens a drawing with the layer table, which comes before any entity so that layer colours are
// known when faces refer to them. Layers L0 to L15 get colours 1 to 16.
std::string Head() {
    std::string lText;
    Pair(lText, 0, "SECTION");
    Pair(lText, 2, "TABLES");
    Pair(lText, 0, "TABLE");
    Pair(lText, 2, "LAYER");
    for (int i = 0; i < 16; ++i) {
        char lName[16], lColor[16];
        snprintf(lName, sizeof lName, "L%d", i);
        snprintf(lColor, sizeof lColor, "%d", 1 + i);
        Pair(lText, 0, "LAYER");
        Pair(lText, 2, lName);
        Pair(lText, 70, "0");
        Pair(lText, 62, lColor);
    }
    Pair(lText, 0, "ENDTAB");
    Pair(lText, 0, "ENDSEC");
    return lText;
}

std::string FaceDrawing(int pFaces) {
    std::string lText = Head();
    Pair(lText, 0, "SECTION");
    Pair(lText, 2, "ENTITIES");
    Faces(lText, pFaces, 0.0);
    Pair(lText, 0, "ENDSEC");
    Pair(lText, 0, "EOF");
    return lText;
}

// 100 blocks of 8 faces each, inserted pInserts times in turn.
std::string InsertDrawing(int pInserts) {
    std::string lText = Head();
    Pair(lText, 0, "SECTION");
    Pair(lText, 2, "BLOCKS");
    for (int b = 0; b < 100; ++b) {
        char lName[16];
        snprintf(lName, sizeof lName, "Block%d", b);
        Pair(lText, 0, "BLOCK");
        Pair(lText, 8, "0");
        Pair(lText, 2, lName);
        Pair(lText, 70, "0");
        Real(lText, 10, 0.0);
        Real(lText, 20, 0.0);
        Real(lText, 30, 0.0);
        // Four cells in one row, moved along x by the block's number, so no two blocks have the
        // same geometry. The cell count restarts for each block, which means only layers L0 to L3
        // are used here.
        Faces(lText, 8, b);
        Pair(lText, 0, "ENDBLK");
    }
    Pair(lText, 0, "ENDSEC");
    Pair(lText, 0, "SECTION");
    Pair(lText, 2, "ENTITIES");
    for (int i = 0; i < pInserts; ++i) {
        char lName[16];
        snprintf(lName, sizeof lName, "Block%d", i % 100);
        Pair(lText, 0, "INSERT");
        Pair(lText, 8, "0");
        Pair(lText, 2, lName);
        // Inserts fill rows of 100 with a quarter turn more each time: insert 205 places Block5 at
        // x = 5, y = 2, turned by 90 degrees. As 100 is a multiple of 4, a given block always
        // comes with the same turn.
        Real(lText, 10, i % 100);
        Real(lText, 20, i / 100);
        Real(lText, 30, 0.0);
        Real(lText, 50, (i % 4) * 90.0);
    }
    Pair(lText, 0, "ENDSEC");
    Pair(lText, 0, "EOF");
    return lText;
}

// Files made once per drawing and removed at exit.
struct Files {
    std::map<std::string, std::string> mPaths;
    // Runs when the function's static object is destroyed at normal exit, so a run that is killed
    // or aborts leaves its drawings behind.
    ~Files() {
        for (auto const& lEntry : mPaths) unlink(lEntry.second.c_str());
    }
    static std::string const& Get(bool pInserts, int pCount) {
        static Files sFiles;
        // The key holds the kind and the count, such as "faces25000", so all benchmarks of that
        // size, the peers' included, read the very same file.
        std::string const lKey = (pInserts ? "inserts" : "faces") + std::to_string(pCount);
        auto lAt = sFiles.mPaths.find(lKey);
        // The reference stays valid while later drawings are added, because inserting into a
        // std::map does not move its entries. The callers hold it through their whole run.
        if (lAt != sFiles.mPaths.end()) return lAt->second;
        // An empty TMPDIR counts as unset.
        char const* lTemp = getenv("TMPDIR");
        std::string lPath = std::string(lTemp && *lTemp ? lTemp : "/tmp") + "/vyndxfbench_" + lKey + "_" +
                            std::to_string(getpid()) + ".dxf";
        std::string const lText = pInserts ? InsertDrawing(pCount) : FaceDrawing(pCount);
        FILE* lFile = fopen(lPath.c_str(), "wb");
        if (lFile) {
            fwrite(lText.data(), 1, lText.size(), lFile);
            fclose(lFile);
        }
        // The path is recorded even if the file could not be opened for writing; the failure then
        // shows up when a benchmark tries to read it.
        return sFiles.mPaths[lKey] = lPath;
    }
};

void Report(benchmark::State& pState, std::string const& pPath) {
    // The peak is taken before anything else, so that the file size check below cannot add to it.
    pState.counters["peak_rss_mb"] = PeakMegabytes();
    FILE* lFile = fopen(pPath.c_str(), "rb");
    if (lFile) {
        fseek(lFile, 0, SEEK_END);
        pState.counters["file_mb"] = static_cast<double>(ftell(lFile)) / (1024.0 * 1024.0);
        fclose(lFile);
    }
}

// Ours: the importer's road for format 14, a fresh manager per read.
void Ours(benchmark::State& pState, bool pInserts, KStreamOptionsDxf::EObjectDerivation pDerivation, bool pWeld) {
    // Getting the path may generate the whole drawing in memory, so it comes before ResetPeak and
    // outside the timed loop.
    std::string const& lPath = Files::Get(pInserts, static_cast<int>(pState.range(0)));
    ResetPeak();
    for (auto _ : pState) {
        // Manager, importer and options live inside the loop body, so tearing down the scene is
        // part of each timed read. The manager is declared first and therefore destroyed after the
        // importer that refers to it.
        KVynSdkManager lManager;
        KVynScene* lScene = lManager.CreateKVynScene();
        KVynImporter lImporter(lManager);
        lImporter.SetFileFormat(KVynImporter::kAutocadDxf);
        lImporter.Initialize(lPath.c_str());
        lImporter.FileOpen();
        KStreamOptionsDxf lOptions;
        lOptions.SetObjectDerivation(pDerivation);
        lOptions.SetOption(KStreamOptionsBase::kOptionWeldVertices, pWeld ? 1 : 0);
        // The results of Initialize and FileOpen are not looked at; this one decides whether the
        // pass counts as read.
        bool lRead = lImporter.Import(*lScene, &lOptions);
        if (!lRead) pState.SkipWithError("the drawing did not read");
        benchmark::DoNotOptimize(lScene);
    }
    Report(pState, lPath);
}

// BENCHMARK registers functions that take only the state, so these wrappers fix the drawing kind,
// derivation and welding for each case, and their names label the report.
void FacesByLayerWelded(benchmark::State& s) { Ours(s, false, KStreamOptionsDxf::kByLayer, true); }
void FacesByLayerUnwelded(benchmark::State& s) { Ours(s, false, KStreamOptionsDxf::kByLayer, false); }
void FacesByBlockWelded(benchmark::State& s) { Ours(s, false, KStreamOptionsDxf::kByBlock, true); }
void FacesByBlockUnwelded(benchmark::State& s) { Ours(s, false, KStreamOptionsDxf::kByBlock, false); }
void FacesByEntity(benchmark::State& s) { Ours(s, false, KStreamOptionsDxf::kByEntity, true); }
void InsertsByBlock(benchmark::State& s) { Ours(s, true, KStreamOptionsDxf::kByBlock, true); }
void InsertsByLayer(benchmark::State& s) { Ours(s, true, KStreamOptionsDxf::kByLayer, true); }

BENCHMARK(FacesByLayerWelded)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(FacesByLayerUnwelded)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(FacesByBlockWelded)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(FacesByBlockUnwelded)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(FacesByEntity)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond);
// The argument counts inserts, not faces: at 8 faces per block, 1,000 and 10,000 inserts stand for
// 8,000 and 80,000 placed faces.
BENCHMARK(InsertsByBlock)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(InsertsByLayer)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

#if defined(VYN_HAVE_DIME)
// Reads into the library's own model and stops there, whereas Ours also builds a scene; keep this
// in mind when comparing the times. Input and model are new for each pass and destroyed within it.
void Dime(benchmark::State& pState, bool pInserts) {
    std::string const& lPath = Files::Get(pInserts, static_cast<int>(pState.range(0)));
    ResetPeak();
    for (auto _ : pState) {
        dimeInput lInput;
        if (!lInput.setFile(lPath.c_str())) pState.SkipWithError("dime cannot open the drawing");
        dimeModel lModel;
        if (!lModel.read(&lInput)) pState.SkipWithError("dime did not read the drawing");
        benchmark::DoNotOptimize(lModel.getNumSections());
    }
    Report(pState, lPath);
}
void FacesDime(benchmark::State& s) { Dime(s, false); }
void InsertsDime(benchmark::State& s) { Dime(s, true); }
BENCHMARK(FacesDime)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(InsertsDime)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
#endif

#if defined(VYN_HAVE_DXFLIB)
// dxflib stores no drawing but calls back for each entity it meets, and the adapter's other
// callbacks do nothing. An INSERT counts as one, however many faces its block holds.
struct Counting : DL_CreationAdapter {
    long mFaces = 0, mInserts = 0;
    void add3dFace(DL_3dFaceData const&) override { ++mFaces; }
    void addInsert(DL_InsertData const&) override { ++mInserts; }
};
void Dxflib(benchmark::State& pState, bool pInserts) {
    std::string const& lPath = Files::Get(pInserts, static_cast<int>(pState.range(0)));
    ResetPeak();
    for (auto _ : pState) {
        Counting lCounting;
        DL_Dxf lDxf;
        if (!lDxf.in(lPath, &lCounting)) pState.SkipWithError("dxflib did not read the drawing");
        // Using both counts keeps the compiler from discarding the work of the callbacks.
        benchmark::DoNotOptimize(lCounting.mFaces + lCounting.mInserts);
    }
    Report(pState, lPath);
}
void FacesDxflib(benchmark::State& s) { Dxflib(s, false); }
void InsertsDxflib(benchmark::State& s) { Dxflib(s, true); }
BENCHMARK(FacesDxflib)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(InsertsDxflib)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
