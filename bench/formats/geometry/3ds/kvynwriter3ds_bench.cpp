// 3DS exports of scenes like the reader benchmark's files: meshes of 65,535
// vertices whose faces change smoothing group every few faces, with two
// materials (1 and 8 meshes); 8 animated nodes sampled over 1k and 10k
// frames; and chains of 5k and 50k dummies, one below the other. Each
// scene is built before timing and written by the 3DS writer; beside it the
// packaged 3DS library, where found, saves the same content built in its own
// structures. Reported: time per write, file size and peak resident size.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/support/geometrybench.h"
#include "curves/kfcurve.h"
#include "formats/geometry/3ds/kstreamoptions3ds.h"
#include "formats/geometry/3ds/kvynwriter3ds.h"
#include "scene/kvyntakenode.h"

#ifdef VYN_HAVE_LIB3DS
#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#include <lib3ds/tracks.h>
#endif

using namespace vynsdk_400;
using namespace vynbench;

namespace {

// The benchmark library passes arguments as plain integers, so Sizes hands these values over as
// range(0) and both benchmarks cast them back; the numbers also appear in the reported case names.
enum EKind { kMeshes = 0, kKeys = 1, kChain = 2 };

// Kept this low so that every index and count fits 3DS's 16-bit words: the last vertex is 2 *
// 32767 - 1 = 65,533 and the face count 2 * 32766 = 65,532. One more column would bring the vertex
// count to 65,536, which no longer fits.
int const kColumns = 32767;  // two rows: 65,534 vertices, 65,532 faces

// The process id keeps runs going on at the same time from overwriting each other, and pKind keeps
// the two writers' files apart within one run.
std::string BenchPath(char const* pKind) {
    return "/tmp/kvynwriter3ds_bench_" + std::to_string(getpid()) + "_" + pKind + ".3ds";
}

// A strip of two rows of points, two triangles per column, faces folding
// every 16 faces so that smoothing groups change; per-point normals.
KVynNode* StripNode(KVynSdkManager& pManager, int pIndex, KVynMaterial* pRed, KVynMaterial* pBlue) {
    KVynMesh* lMesh = pManager.CreateKVynMesh();
    // InitNormals takes no count, and the loop below writes one normal per control point, so the
    // points are sized first and both pointers are taken only after the two calls.
    lMesh->InitControlPoints(2 * kColumns);
    lMesh->InitNormals();
    KVynVector4* p = lMesh->GetControlPoints();
    KVynVector4* n = lMesh->GetNormals();
    for (int i = 0; i < kColumns; ++i) {
        // Eight columns lie flat at 0, the next eight at 0.3: column 7 gives 0, column 8 gives 0.3
        // and column 16 is back at 0. The slope between columns 7 and 8 is what makes the fold.
        double const z = (i / 8) % 2 ? 0.3 : 0.0;
        p[i] = KVynVector4(0.01 * i, 0, z, 1);
        p[kColumns + i] = KVynVector4(0.01 * i, 1, z, 1);
        n[i] = n[kColumns + i] = KVynVector4(0, 0, 1, 0);
    }
    // The order sets the indices that BeginPolygon uses below: 0 is red, 1 is blue. Every strip of
    // a scene shares the same two materials.
    lMesh->AddMaterial(pRed, 0);
    lMesh->AddMaterial(pBlue, 0);
    lMesh->InitMaterialIndices(KVynMesh::kMeshByPolygon);
    // Stops one column early because each quad needs a right-hand neighbour. The first quad gives
    // faces (0, 1, 32767) and (1, 32768, 32767), which share the diagonal and run the same way
    // round.
    for (int i = 0; i + 1 < kColumns; ++i) {
        lMesh->BeginPolygon(0);
        lMesh->AddPolygon(i);
        lMesh->AddPolygon(i + 1);
        lMesh->AddPolygon(kColumns + i);
        lMesh->BeginPolygon(1);
        lMesh->AddPolygon(i + 1);
        lMesh->AddPolygon(kColumns + i + 1);
        lMesh->AddPolygon(kColumns + i);
    }
    KVynNode* lNode = pManager.CreateKVynNode(("Strip" + std::to_string(pIndex)).c_str());
    lNode->SetNodeAttribute(lMesh);
    return lNode;
}

// Fills one curve with a key on every frame from 0 to pFrames - 1. The keys are appended in rising
// time order inside one KeyModifyBegin/KeyModifyEnd pair, so no key has to be searched for or
// moved.
void Keys(KFCurve* pCurve, int pFrames, double pScale) {
    pCurve->KeyModifyBegin(pFrames);
    for (int f = 0; f < pFrames; ++f) {
        KTime lTime;
        lTime.SetTime(0, 0, 0, f, 0, KTime::kFrames30);
        // As 37 and 101 share no factor, the values run through all of 0 to 100 before repeating:
        // frames 0, 1, 2, 3 give 0, 37, 74, 10 before scaling. Neighbouring keys thus always
        // differ, and no run of equal keys can be dropped or merged.
        pCurve->KeyAppendFast(lTime, static_cast<float>(pScale * ((f * 37) % 101)));
    }
    pCurve->KeyModifyEnd(pCurve->KeyGetCount());
}

// The scene of one benchmark case, and its size in items.
void BuildScene(KVynSdkManager& pManager, KVynScene& pScene, EKind pKind, int pSize) {
    KVynNode* lRoot = pScene.GetRootNode();
    if (pKind == kMeshes) {
        KVynMaterial* lRed = pManager.CreateKVynMaterial("Red");
        KVynMaterial* lBlue = pManager.CreateKVynMaterial("Blue");
        for (int k = 0; k < pSize; ++k) lRoot->AddChild(StripNode(pManager, k, lRed, lBlue));
    } else if (pKind == kKeys) {
        for (int k = 0; k < 8; ++k) {
            KVynNode* lNode = pManager.CreateKVynNode(("Mover" + std::to_string(k)).c_str());
            lRoot->AddChild(lNode);
            KVynTakeNode* lTake = lNode->GetCurrentTakeNode();
            KFCurve* const lCurves[6] = {lTake->GetTranslationX(),   lTake->GetTranslationY(),
                                         lTake->GetTranslationZ(),   lTake->GetEulerRotationX(),
                                         lTake->GetEulerRotationY(), lTake->GetEulerRotationZ()};
            // The first three curves are translations and peak at 10; the last three are rotations
            // and peak at 100.
            for (int c = 0; c < 6; ++c) Keys(lCurves[c], pSize, c < 3 ? 0.1 : 1.0);
        }
    } else {
        // Each new node becomes the parent of the next, so the depth equals pSize. The loop builds
        // this without recursion, however long the chain.
        KVynNode* lParent = lRoot;
        for (int k = 0; k < pSize; ++k) {
            KVynNode* lNode = pManager.CreateKVynNode(("C" + std::to_string(k)).c_str());
            lParent->AddChild(lNode);
            lParent = lNode;
        }
    }
}

void BM_Write(benchmark::State& pState) {
    EKind const lKind = static_cast<EKind>(pState.range(0));
    int const lSize = static_cast<int>(pState.range(1));
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    BuildScene(lManager, *lScene, lKind, lSize);
    KStreamOptions3ds* lOptions = KStreamOptions3dsCreate();
    // The dummies of a chain have no keys, so this case turns the animation option off; the other
    // two kinds keep the default.
    if (lKind == kChain) lOptions->SetOption(KStreamOptionsBase::kOptionAnim, 0);
    std::string const lPath = BenchPath("ours");
    // Comes after the scene is built, so that the peak read after the loop is about the writes and
    // not the building.
    ResetPeak();
    for (auto _ : pState) {
        // A new writer for each pass, so its construction and destruction are timed too. Every
        // pass writes to the same path, and the file left by the last one is measured below.
        KVynWriter3DS lWriter(lManager);
        if (!lWriter.FileCreate(lPath.c_str()) || !lWriter.Write(*lScene, lOptions)) {
            pState.SkipWithError("write failed");
            // Leaves the loop but not the function, so the file is still removed and the options
            // destroyed after a failure.
            break;
        }
    }
    pState.counters["bytes"] = static_cast<double>(FileBytes(lPath));
    pState.counters["peak_MB"] = PeakMegabytes();
    remove(lPath.c_str());
    lOptions->Destroy(0);
}

#ifdef VYN_HAVE_LIB3DS

// The same content in the library's own structures.
Lib3dsFile* BuildLib3ds(EKind pKind, int pSize) {
    // Everything inserted into this file belongs to it from then on; the caller's single
    // lib3ds_file_free releases the materials, meshes and nodes together.
    Lib3dsFile* lFile = lib3ds_file_new();
    if (pKind == kMeshes) {
        for (char const* lName : {"Red", "Blue"}) {
            Lib3dsMaterial* lMaterial = lib3ds_material_new();
            snprintf(lMaterial->name, sizeof lMaterial->name, "%s", lName);
            lib3ds_file_insert_material(lFile, lMaterial);
        }
        for (int k = 0; k < pSize; ++k) {
            Lib3dsMesh* lMesh = lib3ds_mesh_new(("Strip" + std::to_string(k)).c_str());
            lib3ds_mesh_new_point_list(lMesh, 2 * kColumns);
            lib3ds_mesh_new_face_list(lMesh, 2 * (kColumns - 1));
            for (int i = 0; i < kColumns; ++i) {
                float const z = (i / 8) % 2 ? 0.3f : 0.0f;
                // Our point (x, y, z) is stored here as (x, -z, y). For column 8 the scene's
                // (0.08, 0, 0.3) and (0.08, 1, 0.3) become (0.08, -0.3, 0) and (0.08, -0.3, 1).
                lMesh->pointL[i].pos[0] = lMesh->pointL[kColumns + i].pos[0] = 0.01f * i;
                lMesh->pointL[i].pos[1] = -z;
                lMesh->pointL[kColumns + i].pos[1] = -z;
                lMesh->pointL[kColumns + i].pos[2] = 1;
            }
            for (int i = 0; i + 1 < kColumns; ++i) {
                Lib3dsFace* f = &lMesh->faceL[2 * i];
                f[0].points[0] = static_cast<Lib3dsWord>(i);
                f[0].points[1] = static_cast<Lib3dsWord>(i + 1);
                f[0].points[2] = static_cast<Lib3dsWord>(kColumns + i);
                f[1].points[0] = static_cast<Lib3dsWord>(i + 1);
                f[1].points[1] = static_cast<Lib3dsWord>(kColumns + i + 1);
                f[1].points[2] = static_cast<Lib3dsWord>(kColumns + i);
                f[0].flags = f[1].flags = 7;
                // One smoothing bit per run of eight columns, matching the folds: columns 0 to 7
                // use bit 0, 8 to 15 bit 1, and column 240 starts at bit 0 again. The modulo keeps
                // the shift below the width of the word.
                f[0].smoothing = f[1].smoothing = 1u << ((i / 8) % 30);
                // Faces refer to their material by name, so these strings must match the names
                // inserted above.
                snprintf(f[0].material, sizeof f[0].material, "Red");
                snprintf(f[1].material, sizeof f[1].material, "Blue");
            }
            lib3ds_file_insert_mesh(lFile, lMesh);
        }
    } else {
        // The key case is few nodes with many keys, the chain many nodes with one key each.
        int const lCount = pKind == kKeys ? 8 : pSize;
        int const lFrames = pKind == kKeys ? pSize : 1;
        Lib3dsNode* lParent = nullptr;
        for (int k = 0; k < lCount; ++k) {
            Lib3dsNode* lNode = lib3ds_node_new_object();
            snprintf(lNode->name, sizeof lNode->name, "%s", "$$$DUMMY");
            snprintf(lNode->data.object.instance, sizeof lNode->data.object.instance, "C%d", k);
            // Ids are 16 bits and 0xFFFF means no parent, so a chain must stay at 65,535 nodes or
            // fewer; the largest case ends at id 49,999.
            lNode->node_id = static_cast<Lib3dsWord>(k);
            // Only the chain links its nodes; in the key case all eight stay at the top level
            // although lParent is set.
            lNode->parent_id = lParent && pKind == kChain ? lParent->node_id : 0xFFFF;
            // Keys built newest first, so that each insertion is at the head.
            for (int f = lFrames - 1; f >= 0; --f) {
                Lib3dsLin3Key* lKey = lib3ds_lin3_key_new();
                lKey->tcb.frame = f;
                lKey->value[0] = 0.1f * ((f * 37) % 101);
                lib3ds_lin3_track_insert(&lNode->data.object.pos_track, lKey);
                Lib3dsQuatKey* lRotation = lib3ds_quat_key_new();
                lRotation->tcb.frame = f;
                lRotation->axis[0] = 1;
                lRotation->angle = 0.01f * ((f * 37) % 101);
                lib3ds_quat_track_insert(&lNode->data.object.rot_track, lRotation);
                Lib3dsLin3Key* lScale = lib3ds_lin3_key_new();
                lScale->tcb.frame = f;
                lScale->value[0] = lScale->value[1] = lScale->value[2] = 1;
                lib3ds_lin3_track_insert(&lNode->data.object.scl_track, lScale);
            }
            // Parents go in before their children, since the library finds the parent by its id
            // among the nodes already inserted.
            lib3ds_file_insert_node(lFile, lNode);
            lParent = lNode;
        }
        lFile->frames = lFrames;
    }
    return lFile;
}

// Mirrors BM_Write step by step with the same arguments and counters, so rows of equal arguments
// can be compared. The structures are built once, outside the timing, and only the save is
// repeated.
void BM_Lib3dsSave(benchmark::State& pState) {
    EKind const lKind = static_cast<EKind>(pState.range(0));
    int const lSize = static_cast<int>(pState.range(1));
    Lib3dsFile* lFile = BuildLib3ds(lKind, lSize);
    std::string const lPath = BenchPath("lib3ds");
    ResetPeak();
    for (auto _ : pState) {
        if (!lib3ds_file_save(lFile, lPath.c_str())) {
            pState.SkipWithError("save failed");
            break;
        }
    }
    pState.counters["bytes"] = static_cast<double>(FileBytes(lPath));
    pState.counters["peak_MB"] = PeakMegabytes();
    remove(lPath.c_str());
    lib3ds_file_free(lFile);
}

#endif

void Sizes(benchmark::internal::Benchmark* pBench) {
    pBench->Args({kMeshes, 1})->Args({kMeshes, 8});
    pBench->Args({kKeys, 1000})->Args({kKeys, 10000});
    pBench->Args({kChain, 5000})->Args({kChain, 50000});
    // The fixed count of two passes replaces the library's own search for an iteration count,
    // which keeps the large cases short.
    pBench->Unit(benchmark::kMillisecond)->Iterations(2);
}

}  // namespace

BENCHMARK(BM_Write)->Apply(Sizes);
#ifdef VYN_HAVE_LIB3DS
BENCHMARK(BM_Lib3dsSave)->Apply(Sizes);
#endif
