// The 3DS toolkit's own load and save, beside the packaged 3DS library in
// the same run. Files come from a small generator written against that
// library (the toolkit writes them where it is missing): meshes of 65,535
// vertices with smoothing and material groups (1 and 8 meshes), and 8
// key-frame nodes whose position, rotation and scale tracks have 1k and 10k
// keys. Reported: time per load or save, and the peak resident size of one.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

#include "bench/support/ftk3dsbench.h"
#include "bench/support/geometrybench.h"
#include "ftk3ds/ftk3ds.h"

#ifdef VYN_HAVE_LIB3DS
#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#include <lib3ds/tracks.h>
#endif

using namespace vynbench;

namespace {

// First argument of each case, cast back to this type when the source file is looked up. It
// decides what the second argument means: the number of meshes for kMeshes, the number of keys in
// each track for kKeys.
enum EKind { kMeshes = 0, kKeys = 1 };

int const kColumns = 32767;  // two rows and one more point: 65,535 vertices
// 65,535 is the largest count that fits the 16-bit words in which 3DS meshes store their sizes and
// indices. The faces use points 0 to 65,533; the extra last one belongs to no face.
int const kVertices = 2 * kColumns + 1;
// Two triangles for each gap between neighbouring columns: 2 * 32,766 = 65,532.
int const kFaces = 2 * (kColumns - 1);

// The process id keeps runs at the same time apart, and pWhat keeps sources and the two savers'
// outputs apart. RemoveSources rebuilds these names to delete the files, so the result must depend
// on nothing but the arguments and the process.
std::string BenchPath(char const* pWhat, int pKind, int pSize) {
    return "/tmp/ftk3ds_bench_" + std::to_string(getpid()) + "_" + pWhat + "_" + std::to_string(pKind) + "_" +
           std::to_string(pSize) + ".3ds";
}

#ifdef VYN_HAVE_LIB3DS

bool Generate(EKind pKind, int pSize, std::string const& pPath) {
    Lib3dsFile* lFile = lib3ds_file_new();
    if (pKind == kMeshes) {
        // The faces below refer to these materials by name, so the spellings must agree.
        for (char const* lName : {"Red", "Blue"}) {
            Lib3dsMaterial* lMaterial = lib3ds_material_new();
            snprintf(lMaterial->name, sizeof lMaterial->name, "%s", lName);
            lib3ds_file_insert_material(lFile, lMaterial);
        }
        for (int k = 0; k < pSize; ++k) {
            Lib3dsMesh* lMesh = lib3ds_mesh_new(("Strip" + std::to_string(k)).c_str());
            lib3ds_mesh_new_point_list(lMesh, kVertices);
            lib3ds_mesh_new_face_list(lMesh, kFaces);
            // Points 0 to 32,766 form one row and 32,767 to 65,533 the other, so a point and its
            // partner across the strip are kColumns apart.
            for (int i = 0; i < kColumns; ++i) {
                lMesh->pointL[i].pos[0] = lMesh->pointL[kColumns + i].pos[0] = 0.01f * static_cast<float>(i);
                lMesh->pointL[i].pos[2] = 0.001f * static_cast<float>(i % 17);
                lMesh->pointL[kColumns + i].pos[1] = 1;
            }
            for (int i = 0; i + 1 < kColumns; ++i) {
                Lib3dsFace* f = &lMesh->faceL[2 * i];
                // Both triangles share the diagonal from i to kColumns + i + 1. For i = 0 they are
                // (0, 1, 32768) and (0, 32768, 32767).
                f[0].points[0] = static_cast<Lib3dsWord>(i);
                f[0].points[1] = static_cast<Lib3dsWord>(i + 1);
                f[0].points[2] = static_cast<Lib3dsWord>(kColumns + i + 1);
                f[1].points[0] = static_cast<Lib3dsWord>(i);
                f[1].points[1] = static_cast<Lib3dsWord>(kColumns + i + 1);
                f[1].points[2] = static_cast<Lib3dsWord>(kColumns + i);
                f[0].flags = f[1].flags = 7;
                // Eight quads in a row share one smoothing bit: quads 0 to 7 take bit 0, 8 to 15
                // bit 1, and quad 256 wraps round to bit 0. The shift needs the unsigned 1u
                // because it reaches bit 31.
                f[0].smoothing = f[1].smoothing = 1u << ((i / 8) % 32);
                // The two triangles of a quad always get different materials, and the pair swaps
                // every 64 quads, so both material groups are scattered over the whole mesh
                // instead of being one run each.
                snprintf(f[0].material, sizeof f[0].material, "%s", (i / 64) % 2 ? "Blue" : "Red");
                snprintf(f[1].material, sizeof f[1].material, "%s", (i / 64) % 2 ? "Red" : "Blue");
            }
            // From here the file owns the mesh, which is why only lib3ds_file_free appears at the
            // end.
            lib3ds_file_insert_mesh(lFile, lMesh);
        }
    } else {
        for (int k = 0; k < 8; ++k) {
            Lib3dsNode* lNode = lib3ds_node_new_object();
            snprintf(lNode->name, sizeof lNode->name, "Node%d", k);
            lNode->node_id = static_cast<Lib3dsWord>(k);
            // The nodes form one chain: node 0 has no parent and each later one hangs under the
            // node before it.
            lNode->parent_id = k ? static_cast<Lib3dsWord>(k - 1) : 0xFFFF;
            // Newest first: each insertion is at the head of the track.
            for (int f = pSize - 1; f >= 0; --f) {
                // All three tracks get a key at each frame from 0 to pSize - 1, so one node holds
                // 3 * pSize keys.
                Lib3dsLin3Key* lKey = lib3ds_lin3_key_new();
                lKey->tcb.frame = f;
                lKey->tcb.flags = 1;
                lKey->tcb.tens = 0.25f;
                lKey->value[0] = static_cast<float>(f);
                lKey->value[1] = 0.5f * static_cast<float>(f);
                lib3ds_lin3_track_insert(&lNode->data.object.pos_track, lKey);
                Lib3dsQuatKey* lRotation = lib3ds_quat_key_new();
                lRotation->tcb.frame = f;
                lRotation->axis[2] = 1;
                lRotation->angle = 0.01f;
                lib3ds_quat_track_insert(&lNode->data.object.rot_track, lRotation);
                Lib3dsLin3Key* lScale = lib3ds_lin3_key_new();
                lScale->tcb.frame = f;
                lScale->value[0] = lScale->value[2] = 1;
                lScale->value[1] = 1 + 0.001f * static_cast<float>(f);
                lib3ds_lin3_track_insert(&lNode->data.object.scl_track, lScale);
            }
            lib3ds_file_insert_node(lFile, lNode);
        }
        lFile->frames = static_cast<Lib3dsDword>(pSize);
    }
    bool const lOk = lib3ds_file_save(lFile, pPath.c_str()) != 0;
    lib3ds_file_free(lFile);
    return lOk;
}

#else

// Without the library the toolkit writes the same meshes (without material
// groups) and tracks.
bool Generate(EKind pKind, int pSize, std::string const& pPath) {
    // Takes the same arguments and gives the same result as the library's version, so Source needs
    // no knowledge of which one was built. Here each record is filled, put into the database and
    // released at once, whereas the library's file keeps the records inserted in it.
    database3ds* db = nullptr;
    InitDatabase3ds(&db);
    CreateNewDatabase3ds(db, 1);
    if (pKind == kMeshes) {
        for (char const* lName : {"Red", "Blue"}) {
            material3ds* m = nullptr;
            InitMaterial3ds(&m);
            snprintf(m->name, sizeof m->name, "%s", lName);
            PutMaterial3ds(db, m);
            ReleaseMaterial3ds(&m);
        }
        for (int k = 0; k < pSize; ++k) {
            mesh3ds* m = nullptr;
            InitMeshObj3ds(&m, kVertices, kFaces, InitVertexArray3ds | InitFaceArray3ds | InitSmoothArray3ds);
            if (!m) break;
            snprintf(m->name, sizeof m->name, "Strip%d", k);
            vynbench::FillQuadStrip(m, kColumns, false);
            PutMesh3ds(db, m);
            RelMeshObj3ds(&m);
        }
    } else {
        ulong3ds const n = static_cast<ulong3ds>(pSize);
        for (int k = 0; k < 8; ++k) {
            kfmesh3ds* m = nullptr;
            // Position, rotation and scale get n keys each; the two remaining tracks stay empty.
            InitObjectMotion3ds(&m, n, n, n, 0, 0);
            if (!m) break;
            snprintf(m->name, sizeof m->name, "Node%d", k);
            // The toolkit links a node to its parent by name, so this must match the name given to
            // the node one step earlier.
            if (k) snprintf(m->parent, sizeof m->parent, "Node%d", k - 1);
            for (ulong3ds i = 0; i < n; ++i) {
                float const t = static_cast<float>(i);
                m->pkeys[i].time = m->rkeys[i].time = m->skeys[i].time = static_cast<long3ds>(i);
                m->pos[i] = {t, 0.5f * t, 0};
                m->rot[i] = {0.01f, 0, 0, 1};
                m->scale[i] = {1, 1 + 0.001f * t, 1};
            }
            PutObjectMotion3ds(db, m);
            ReleaseObjectMotion3ds(&m);
        }
    }
    bool const lOk = FtkSave(db, pPath);
    ReleaseDatabase3ds(&db);
    return lOk;
}

#endif

// One file per kind and size, written once per run.
std::string const& Source(EKind pKind, int pSize) {
    // Load and save cases share these files. An empty path marks a file that has not been written:
    // if Generate fails, the entry stays empty, the caller reports it and a later call tries
    // again. References into a std::map stay valid when others are added, so callers may hold the
    // result.
    static std::map<std::pair<int, int>, std::string> sFiles;
    std::string& lPath = sFiles[std::make_pair(static_cast<int>(pKind), pSize)];
    if (lPath.empty()) {
        std::string const lName = BenchPath("source", pKind, pSize);
        if (Generate(pKind, pSize, lName)) lPath = lName;
    }
    return lPath;
}

void BM_FtkLoad(benchmark::State& pState) {
    std::string const& lPath = Source(static_cast<EKind>(pState.range(0)), static_cast<int>(pState.range(1)));
    if (lPath.empty()) {
        pState.SkipWithError("the file could not be written");
        return;
    }
    // One full round, load and release, so repeated loads do not pile up databases and the release
    // is part of the time.
    auto lLoad = [&] {
        database3ds* db = FtkLoad(lPath);
        bool const lOk = db != nullptr;
        ReleaseDatabase3ds(&db);
        return lOk;
    };
    // Measured on its own before the timed loop, so that it does not enter the time per load.
    double const lPeak = PeakOfOne(lLoad);
    for (auto _ : pState)
        if (!lLoad()) pState.SkipWithError("load failed");
    pState.counters["peak_rss_mb"] = lPeak;
    pState.counters["file_mb"] = static_cast<double>(FileBytes(lPath)) / (1024.0 * 1024.0);
}

void BM_FtkSave(benchmark::State& pState) {
    std::string const& lPath = Source(static_cast<EKind>(pState.range(0)), static_cast<int>(pState.range(1)));
    // Loaded once outside the timing; each iteration then saves the same database over the same
    // output file.
    database3ds* db = lPath.empty() ? nullptr : FtkLoad(lPath);
    if (!db) {
        pState.SkipWithError("the file could not be written or loaded");
        return;
    }
    std::string const lOut = BenchPath("ftk", static_cast<int>(pState.range(0)), static_cast<int>(pState.range(1)));
    double const lPeak = PeakOfOne([&] { FtkSave(db, lOut); });
    for (auto _ : pState)
        if (!FtkSave(db, lOut)) pState.SkipWithError("save failed");
    pState.counters["peak_rss_mb"] = lPeak;
    // The size has to be read before the output is removed below.
    pState.counters["file_mb"] = static_cast<double>(FileBytes(lOut)) / (1024.0 * 1024.0);
    remove(lOut.c_str());
    ReleaseDatabase3ds(&db);
}

// Gives the toolkit and the library the same four cases, so their rows can be compared one to one.
// A size added here must also go into the list in RemoveSources, or its source file stays behind
// in /tmp.
void Sizes(benchmark::internal::Benchmark* pBench) {
    pBench->ArgNames({"kind", "size"});
    pBench->Args({kMeshes, 1})->Args({kMeshes, 8})->Args({kKeys, 1000})->Args({kKeys, 10000});
    pBench->Unit(benchmark::kMillisecond)->Iterations(2);
}

BENCHMARK(BM_FtkLoad)->Apply(Sizes);
BENCHMARK(BM_FtkSave)->Apply(Sizes);

#ifdef VYN_HAVE_LIB3DS
void BM_Lib3dsLoad(benchmark::State& pState) {
    // Reads the very file that BM_FtkLoad reads for the same arguments, whichever case asked for
    // it first.
    std::string const& lPath = Source(static_cast<EKind>(pState.range(0)), static_cast<int>(pState.range(1)));
    auto lLoad = [&] {
        Lib3dsFile* f = lib3ds_file_load(lPath.c_str());
        if (f) lib3ds_file_free(f);
        return f != nullptr;
    };
    double const lPeak = PeakOfOne(lLoad);
    for (auto _ : pState)
        if (!lLoad()) pState.SkipWithError("load failed");
    pState.counters["peak_rss_mb"] = lPeak;
}

void BM_Lib3dsSave(benchmark::State& pState) {
    std::string const& lPath = Source(static_cast<EKind>(pState.range(0)), static_cast<int>(pState.range(1)));
    // Held in the library's own form, so the timed loop measures its writer without its reader.
    Lib3dsFile* lFile = lPath.empty() ? nullptr : lib3ds_file_load(lPath.c_str());
    if (!lFile) {
        pState.SkipWithError("the file could not be written or loaded");
        return;
    }
    std::string const lOut = BenchPath("lib3ds", static_cast<int>(pState.range(0)), static_cast<int>(pState.range(1)));
    double const lPeak = PeakOfOne([&] { lib3ds_file_save(lFile, lOut.c_str()); });
    for (auto _ : pState)
        if (!lib3ds_file_save(lFile, lOut.c_str())) pState.SkipWithError("save failed");
    pState.counters["peak_rss_mb"] = lPeak;
    pState.counters["file_mb"] = static_cast<double>(FileBytes(lOut)) / (1024.0 * 1024.0);
    remove(lOut.c_str());
    lib3ds_file_free(lFile);
}

BENCHMARK(BM_Lib3dsLoad)->Apply(Sizes);
BENCHMARK(BM_Lib3dsSave)->Apply(Sizes);
#endif

// The generated files go when the run ends.
struct RemoveSources {
    // Runs at program exit and tries all eight pairs of kind and size, though Sizes uses four;
    // remove simply fails for a file that does not exist. The names are rebuilt rather than taken
    // from the map in Source, which is created later and therefore destroyed earlier.
    ~RemoveSources() {
        for (int k : {kMeshes, kKeys})
            for (int s : {1, 8, 1000, 10000}) remove(BenchPath("source", k, s).c_str());
    }
} sRemoveSources;

}  // namespace
