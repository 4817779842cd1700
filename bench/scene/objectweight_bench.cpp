// The weight of scene objects other than nulls, at 5k and 50k objects: each
// case builds or reads N near-empty objects in a child process of its own
// and reports the growth of the resident size at its peak per object
// ("peak_kb_per_object", the manager and scene made before the count
// starts) and the heap allocations per object ("allocs_per_object"). Files
// also report their size and the peak over the file's bytes
// ("peak_per_file_byte").
//
// Kinds: null nodes (fresh, and placed through the node), one-triangle
// mesh nodes, materials (bare and given their shading values), lights and
// cameras made through the manager;
// OBJ files of one-face groups; DXF drawings of one 3DFACE per layer; BVH
// joints with three channels and HTR segments of one frame; unconnected
// native text "Model" blocks; native character poses with an empty scene.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "attributes/kvyncamera.h"
#include "attributes/kvynlight.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynnull.h"
#include "bench/support/sceneweightbench.h"
#include "formats/geometry/dxf/kvynreaderdxf.h"
#include "formats/geometry/obj/kvynreaderobj.h"
#include "formats/motion/bvh/kvynreaderbiovision.h"
#include "formats/motion/htr/kvynreadermotionanalysishtr.h"
#include "kernel/vyn/kvyn.h"

using namespace vynsdk_400;

namespace {

using vynbench::ChildResult;

// Measures pWork (given the manager and its scene) in a child.
template <class Work>
ChildResult Measure(Work pWork) {
    // Everything inside this lambda runs in the child, and only the ChildResult it returns comes
    // back, so pWork has to give its verdict as a bool and can't hand objects to the caller.
    return vynbench::InChild([&] {
        ChildResult lOwn;
        KVynSdkManager* lManager = new KVynSdkManager;
        KVynScene* lScene = lManager->CreateKVynScene();
        // Both baselines are read after the manager and scene exist and before the clock starts,
        // so the fixed cost of those two stays out of the per-object figures.
        long long const lBefore = vynbench::PeakBaseKb();
        long long const lAllocBefore = vynbench::gAllocations.load();
        auto const lStart = std::chrono::steady_clock::now();
        // A failed pWork still gets its figures filled in; mOk is what tells Report to discard
        // them.
        lOwn.mOk = pWork(*lManager, *lScene) ? 1 : 0;
        lOwn.mSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - lStart).count();
        lOwn.mAllocations = vynbench::gAllocations.load() - lAllocBefore;
        lOwn.mPeakGrowthKb = vynbench::StatusKb("VmHWM") - lBefore;
        // The teardown comes after the time, the allocations and the peak have been read, so it
        // enters none of them. Moving it up would charge the destruction to the objects.
        delete lManager;
        return lOwn;
    });
}

// Turns the totals of one child into per-object figures by dividing by pCount, which must not be
// zero. A growth of 100000 KB over 50000 objects, for instance, is reported as 2 KB per object. An
// empty pPath means the case has no file, and the file counters are left out.
void Report(benchmark::State& pState, int pCount, ChildResult const& pResult, std::string const& pPath) {
    // A failed run sets an error and no counters, so half-built scenes never show up as light
    // ones.
    if (!pResult.mOk) {
        pState.SkipWithError("the work failed");
        return;
    }
    pState.counters["peak_kb_per_object"] = static_cast<double>(pResult.mPeakGrowthKb) / pCount;
    pState.counters["peak_mb"] = static_cast<double>(pResult.mPeakGrowthKb) / 1024.0;
    pState.counters["allocs_per_object"] = static_cast<double>(pResult.mAllocations) / pCount;
    // Seconds are scaled to microseconds first: 0.5 s over 50000 objects gives 10.
    pState.counters["us_per_object"] = pResult.mSeconds * 1e6 / pCount;
    if (!pPath.empty()) {
        double const lBytes = static_cast<double>(vynbench::FileSize(pPath));
        pState.counters["file_kb"] = lBytes / 1024.0;
        // The growth is in KB and the size in bytes, hence the factor 1024: a growth of 2048 KB
        // for a file of 1048576 bytes gives 2. The test keeps an empty file from causing a
        // division by zero.
        if (lBytes > 0) pState.counters["peak_per_file_byte"] = pResult.mPeakGrowthKb * 1024.0 / lBytes;
    }
}

// Runs pWork once per iteration in a child and reports the last run.
template <class Work>
void Run(benchmark::State& pState, std::string const& pPath, Work pWork) {
    int const lCount = static_cast<int>(pState.range(0));
    ChildResult lResult;
    for (auto _ : pState) {
        // Each pass overwrites the last result, so with more than one iteration the counters would
        // describe the final run alone, while the reported time would cover all of them.
        lResult = Measure(pWork);
        // The time measured inside the child replaces the wall clock, which would also count
        // starting the process and building the manager. The tiny fallback keeps the iteration
        // time above zero when the child reports none.
        pState.SetIterationTime(lResult.mSeconds > 0 ? lResult.mSeconds : 1e-9);
    }
    Report(pState, lCount, lResult, pPath);
    // The file must outlive both the loop, whose children read it, and Report, which asks for its
    // size.
    if (!pPath.empty()) remove(pPath.c_str());
}

// Writes pText to a bench file and returns its path, or an empty string when the file can't be
// opened. The count is part of the name, so the 5000 and 50000 cases of one tag use different
// files.
std::string TextFile(char const* pTag, int pCount, char const* pExtension, std::string const& pText) {
    std::string const lPath = vynbench::BenchPath((std::string(pTag) + "_" + std::to_string(pCount)).c_str(), pExtension);
    FILE* lFile = fopen(lPath.c_str(), "w");
    if (!lFile) return std::string();
    fwrite(pText.data(), 1, pText.size(), lFile);
    fclose(lFile);
    return lPath;
}

// Reader needs a constructor taking only the manager; ReadNative exists beside this because its
// reader takes an importer as well. A failed open returns before any options are requested.
template <class Reader>
bool ReadFile(KVynSdkManager& pManager, KVynScene& pScene, std::string const& pPath) {
    Reader lReader(pManager);
    if (!lReader.FileOpen(pPath.c_str())) return false;
    KStreamOptions* lOptions = lReader.GetReadOptions(true);
    // Missing options count as a failed read, and the short circuit keeps Read from being called
    // with a null pointer.
    bool const lRead = lOptions && lReader.Read(pScene, lOptions);
    // The options are destroyed here whether or not the read succeeded, and before the reader that
    // supplied them is closed.
    if (lOptions) lOptions->Destroy(0);
    lReader.FileClose();
    return lRead;
}

// ---- Made through the manager

// The i-th null node, given its attribute; null when either fails.
KVynNode* MakeNullNode(KVynSdkManager& pManager, int pIndex) {
    KVynNode* lNode = pManager.CreateKVynNode(("Null" + std::to_string(pIndex)).c_str());
    KVynNull* lNull = pManager.CreateKVynNull();
    // Both results are tested together, so a caller has a single null to check and never receives
    // a node without its attribute.
    if (!lNode || !lNull) return nullptr;
    lNode->SetNodeAttribute(lNull);
    return lNode;
}

void BM_NullNodes(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    // The empty path marks a case without a file: Report then skips the file counters and Run has
    // nothing to remove.
    Run(pState, std::string(), [lCount](KVynSdkManager& pManager, KVynScene& pScene) {
        for (int i = 0; i < lCount; ++i) {
            KVynNode* lNode = MakeNullNode(pManager, i);
            if (!lNode) return false;
            // Linking to the root is part of the measured work, so the figure includes what the
            // parent spends on holding its children.
            pScene.GetRootNode()->AddChild(lNode);
        }
        return true;
    });
}

// The same nulls, each placed and hidden through the node, as readers of
// other formats place theirs: what a transform that differs costs.
void BM_PlacedNullNodes(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    Run(pState, std::string(), [lCount](KVynSdkManager& pManager, KVynScene& pScene) {
        for (int i = 0; i < lCount; ++i) {
            KVynNode* lNode = MakeNullNode(pManager, i);
            if (!lNode) return false;
            // The values vary with the index so the nodes don't all share one transform. Node 361,
            // for example, gets translation (361, 1, 2), a Y rotation of 361 % 360 = 1, and is
            // hidden because its index is odd.
            lNode->SetDefaultT(KVynVector4(i, 1.0, 2.0, 0.0));
            lNode->SetDefaultR(KVynVector4(0.0, i % 360, 0.0, 0.0));
            lNode->SetVisibility(i % 2 == 0);
            pScene.GetRootNode()->AddChild(lNode);
        }
        return true;
    });
}

void BM_MeshNodes(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    Run(pState, std::string(), [lCount](KVynSdkManager& pManager, KVynScene& pScene) {
        for (int i = 0; i < lCount; ++i) {
            KVynNode* lNode = pManager.CreateKVynNode(("Mesh" + std::to_string(i)).c_str());
            KVynMesh* lMesh = pManager.CreateKVynMesh();
            if (!lNode || !lMesh) return false;
            // The points must be sized before the pointer is fetched, since the three assignments
            // below write straight through it. Mesh 7 gets the corners (7,0,0), (8,0,0) and
            // (7,1,0).
            lMesh->InitControlPoints(3);
            KVynVector4* lPoints = lMesh->GetControlPoints();
            lPoints[0] = KVynVector4(i, 0, 0, 0);
            lPoints[1] = KVynVector4(i + 1, 0, 0, 0);
            lPoints[2] = KVynVector4(i, 1, 0, 0);
            lMesh->BeginPolygon();
            // The three indices refer to the control points set above and have to fall between
            // BeginPolygon and EndPolygon to form one triangle.
            for (int v = 0; v < 3; ++v) lMesh->AddPolygon(v);
            lMesh->EndPolygon();
            lNode->SetNodeAttribute(lMesh);
            pScene.GetRootNode()->AddChild(lNode);
        }
        return true;
    });
}

void BM_Materials(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    // The scene parameter is unnamed because the materials are put on no node here; the figure is
    // that of the material alone.
    Run(pState, std::string(), [lCount](KVynSdkManager& pManager, KVynScene&) {
        for (int i = 0; i < lCount; ++i)
            if (!pManager.CreateKVynMaterial(("Material" + std::to_string(i)).c_str())) return false;
        return true;
    });
}

// Materials given their shading values the way the file readers set them.
void BM_MaterialsWithValues(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    Run(pState, std::string(), [lCount](KVynSdkManager& pManager, KVynScene&) {
        for (int i = 0; i < lCount; ++i) {
            KVynMaterial* lMaterial = pManager.CreateKVynMaterial(("Material" + std::to_string(i)).c_str());
            if (!lMaterial) return false;
            // Cycles through 0.00 to 0.99, so values repeat every 100 materials. Material 230 gets
            // 0.3 as its ambient red, diffuse green, specular blue and shininess, and an opacity
            // of 0.7.
            double const lShade = static_cast<double>(i % 100) / 100.0;
            lMaterial->SetAmbient(KVynColor(lShade, 0.1, 0.1, 1.0));
            lMaterial->SetDiffuse(KVynColor(0.8, lShade, 0.2, 1.0));
            lMaterial->SetSpecular(KVynColor(0.3, 0.3, lShade, 1.0));
            lMaterial->SetShininess(lShade);
            lMaterial->SetOpacity(1.0 - lShade);
        }
        return true;
    });
}

void BM_Lights(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    // No node is made to carry the light, so this figure can't be compared directly with those of
    // the node cases, which include a node per object.
    Run(pState, std::string(), [lCount](KVynSdkManager& pManager, KVynScene&) {
        for (int i = 0; i < lCount; ++i)
            if (!pManager.CreateKVynLight()) return false;
        return true;
    });
}

void BM_Cameras(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    // Built like the light case, with bare attributes and no nodes, so the two can be compared
    // with each other.
    Run(pState, std::string(), [lCount](KVynSdkManager& pManager, KVynScene&) {
        for (int i = 0; i < lCount; ++i)
            if (!pManager.CreateKVynCamera()) return false;
        return true;
    });
}

// ---- Files of many near-empty objects

void BM_ObjOneFaceGroups(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    std::string lText = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    // OBJ vertex indices start at 1 and count over the whole file, so every group can name the
    // same three vertices. The file grows only by its group and face lines.
    for (int i = 0; i < lCount; ++i) lText += "g G" + std::to_string(i) + "\nf 1 2 3\n";
    std::string const lPath = TextFile("objectweight_obj", lCount, ".obj", lText);
    Run(pState, lPath, [&](KVynSdkManager& pManager, KVynScene& pScene) {
        return ReadFile<KVynReaderObj>(pManager, pScene, lPath);
    });
}

void BM_DxfOneFaceLayers(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    std::string lText = "  0\nSECTION\n  2\nENTITIES\n";
    // DXF is made of pairs of lines, a group code and then its value: code 0 starts an entity and
    // code 8 names its layer. A new layer name per face gives as many layers as faces.
    for (int i = 0; i < lCount; ++i) {
        lText += "  0\n3DFACE\n  8\nL" + std::to_string(i) + "\n";
        // The corners are (0,0,0), (1,0,0), (0,1,0) and (0,1,0) again: a 3DFACE has four corners,
        // and repeating the third makes it a triangle.
        lText += " 10\n0\n 20\n0\n 30\n0\n 11\n1\n 21\n0\n 31\n0\n 12\n0\n 22\n1\n 32\n0\n 13\n0\n 23\n1\n 33\n0\n";
    }
    lText += "  0\nENDSEC\n  0\nEOF\n";
    std::string const lPath = TextFile("objectweight_dxf", lCount, ".dxf", lText);
    Run(pState, lPath, [&](KVynSdkManager& pManager, KVynScene& pScene) {
        return ReadFile<KVynReaderDxf>(pManager, pScene, lPath);
    });
}

// Joints of three rotation channels in a flat row under the root, one frame.
void BM_BvhJoints(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    std::string lText = "HIERARCHY\nROOT R\n{\nOFFSET 0 0 0\nCHANNELS 3 Zrotation Xrotation Yrotation\n";
    // Starts at 1 because the root is itself a joint with three channels, which brings the total
    // to lCount.
    for (int j = 1; j < lCount; ++j)
        lText += "JOINT J" + std::to_string(j) + "\n{\nOFFSET 0 1 0\nCHANNELS 3 Zrotation Xrotation Yrotation\n"
                 "End Site\n{\nOFFSET 0 1 0\n}\n}\n";
    lText += "}\nMOTION\nFrames: 1\nFrame Time: 0.0333333\n";
    // The single frame is one line with three values per joint, in the order of the CHANNELS
    // lists. The loop starts at 0 to include the root, so 5000 joints need 15000 values.
    for (int j = 0; j < lCount; ++j) lText += "1 2 3 ";
    lText += "\n";
    std::string const lPath = TextFile("objectweight_bvh", lCount, ".bvh", lText);
    Run(pState, lPath, [&](KVynSdkManager& pManager, KVynScene& pScene) {
        return ReadFile<KVynReaderBiovision>(pManager, pScene, lPath);
    });
}

// Segments flat under the first, one frame each.
void BM_HtrSegments(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    // NumSegments has to agree with the three loops below, which each cover S0 to the last
    // segment: the hierarchy, the base positions and the data sections.
    std::string lText = "[Header]\nFileType htr\nDataType HTRS\nFileVersion 1\nNumSegments " + std::to_string(lCount) +
                        "\nNumFrames 1\nDataFrameRate 30\nEulerRotationOrder ZYX\nCalibrationUnits mm\n"
                        "RotationUnits Degrees\nGlobalAxisofGravity Y\nBoneLengthAxis Y\nScaleFactor 1.0\n"
                        "[SegmentNames&Hierarchy]\n";
    lText += "S0\tGLOBAL\n";
    for (int j = 1; j < lCount; ++j) lText += "S" + std::to_string(j) + "\tS0\n";
    lText += "[BasePosition]\n";
    // After the name come translation, rotation and bone length: one unit up Y, no rotation,
    // length 1. In the data sections below, the row starts with the frame number and ends with a
    // scale of 1.
    for (int j = 0; j < lCount; ++j) lText += "S" + std::to_string(j) + "\t0\t1\t0\t0\t0\t0\t1\n";
    for (int j = 0; j < lCount; ++j) lText += "[S" + std::to_string(j) + "]\n1\t0\t0\t0\t0\t0\t0\t1\n";
    lText += "[EndOfFile]\n";
    std::string const lPath = TextFile("objectweight_htr", lCount, ".htr", lText);
    Run(pState, lPath, [&](KVynSdkManager& pManager, KVynScene& pScene) {
        return ReadFile<KVynReaderMotionAnalysisHtr>(pManager, pScene, lPath);
    });
}

bool ReadNative(KVynSdkManager& pManager, KVynScene& pScene, std::string const& pPath) {
    KVynImporter lImporter(pManager);
    KVynReaderVyn lReader(pManager, lImporter);
    KStreamOptionsVyn* lOptions = KStreamOptionsVynCreate();
    // A failed open skips the read, but the options are still destroyed and the reader closed on
    // the way out.
    bool const lOk = lReader.FileOpen(pPath.c_str()) && lReader.Read(pScene, lOptions);
    lOptions->Destroy(0);
    lReader.FileClose();
    return lOk;
}

// Version-6 text, "Objects" of models with a type and nothing else, which no
// connection puts into the scene.
void BM_NativeUnconnectedModels(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    std::string const lPath = vynbench::BenchPath(("objectweight_models_" + std::to_string(lCount)).c_str());
    {
        // The inner scope ends the writer's life before Run starts, and ProjectClose has finished
        // the file by the time a child opens it.
        KVynFileHeaderInfo lInfo;
        lInfo.mVersion = 6000;
        KVyn lFile;
        lFile.ProjectCreate(lPath.c_str(), false, false, &lInfo);
        lFile.FieldWriteBegin("Definitions");
        lFile.FieldWriteBlockBegin();
        lFile.FieldWriteBegin("ObjectType");
        lFile.FieldWriteC("Model");
        lFile.FieldWriteEnd();
        lFile.FieldWriteBlockEnd();
        lFile.FieldWriteEnd();
        lFile.FieldWriteBegin("Objects");
        lFile.FieldWriteBlockBegin();
        // Every begin needs its matching end, innermost first. Model 7 becomes a "Model" field
        // with the values "Model::M7" and "Null" and an empty block.
        for (int i = 0; i < lCount; ++i) {
            lFile.FieldWriteBegin("Model");
            lFile.FieldWriteC(("Model::M" + std::to_string(i)).c_str());
            lFile.FieldWriteC("Null");
            lFile.FieldWriteBlockBegin();
            lFile.FieldWriteBlockEnd();
            lFile.FieldWriteEnd();
        }
        lFile.FieldWriteBlockEnd();
        lFile.FieldWriteEnd();
        lFile.ProjectClose();
    }
    // Only the reader's own success is checked here; the number of models read is not compared
    // with lCount.
    Run(pState, lPath, [&](KVynSdkManager& pManager, KVynScene& pScene) { return ReadNative(pManager, pScene, lPath); });
}

// Version-5 text: character poses of an empty scene each.
void BM_NativeCharacterPoses(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    std::string const lPath = vynbench::BenchPath(("objectweight_poses_" + std::to_string(lCount)).c_str());
    {
        KVynFileHeaderInfo lInfo;
        lInfo.mVersion = 5800;
        KVyn lFile;
        lFile.ProjectCreate(lPath.c_str(), false, false, &lInfo);
        lFile.FieldWriteBegin("SceneGenericPersistence");
        lFile.FieldWriteBlockBegin();
        for (int i = 0; i < lCount; ++i) {
            // Each pose holds two fields, its type and an empty "PoseScene" block, so the weight
            // measured is that of the pose and its own scene rather than of any content.
            lFile.FieldWriteBegin("Pose");
            lFile.FieldWriteC(("P" + std::to_string(i)).c_str());
            lFile.FieldWriteBlockBegin();
            lFile.FieldWriteBegin("Type");
            lFile.FieldWriteC("CharacterPose");
            lFile.FieldWriteEnd();
            lFile.FieldWriteBegin("PoseScene");
            lFile.FieldWriteBlockBegin();
            lFile.FieldWriteBlockEnd();
            lFile.FieldWriteEnd();
            lFile.FieldWriteBlockEnd();
            lFile.FieldWriteEnd();
        }
        lFile.FieldWriteBlockEnd();
        lFile.FieldWriteEnd();
        lFile.ProjectClose();
    }
    Run(pState, lPath, [&](KVynSdkManager& pManager, KVynScene& pScene) {
        // Comparing the count makes the case fail if poses are dropped, which would otherwise pass
        // for a very low weight per object.
        return ReadNative(pManager, pScene, lPath) && pScene.GetCharacterPoseCount() == lCount;
    });
}

}  // namespace

// UseManualTime relies on the SetIterationTime call in Run, so a benchmark registered here has to
// go through Run or set the time itself. One iteration already handles all 5000 or 50000 objects.
// The closing semicolon is left to the place of use.
#define OBJECTWEIGHT_SIZES(pName) \
    BENCHMARK(pName)->Arg(5000)->Arg(50000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond)

// A new case needs its own line in this list, as a function that isn't registered is never run.
OBJECTWEIGHT_SIZES(BM_NullNodes);
OBJECTWEIGHT_SIZES(BM_PlacedNullNodes);
OBJECTWEIGHT_SIZES(BM_MeshNodes);
OBJECTWEIGHT_SIZES(BM_Materials);
OBJECTWEIGHT_SIZES(BM_MaterialsWithValues);
OBJECTWEIGHT_SIZES(BM_Lights);
OBJECTWEIGHT_SIZES(BM_Cameras);
OBJECTWEIGHT_SIZES(BM_ObjOneFaceGroups);
OBJECTWEIGHT_SIZES(BM_DxfOneFaceLayers);
OBJECTWEIGHT_SIZES(BM_BvhJoints);
OBJECTWEIGHT_SIZES(BM_HtrSegments);
OBJECTWEIGHT_SIZES(BM_NativeUnconnectedModels);
OBJECTWEIGHT_SIZES(BM_NativeCharacterPoses);
