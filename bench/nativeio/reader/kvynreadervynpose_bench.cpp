// Whole reads of version-5 files whose "SceneGenericPersistence" holds one
// bind pose of many entries, or many bind poses of one entry each, or many
// character poses, at growing sizes so that the growth per doubling shows.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "bench/support/nativereadbench.h"
#include "kernel/vyn/kvyn.h"

namespace {

// Generates a binary version-5 file in one of three pose shapes and times whole reads of it. The
// shape decides how pCount is spent: on entries within a single pose, or on separate poses, which
// tells the cost per entry from the cost per pose. Its value also goes into the file name, so
// shapes run at the same count, such as 10000 for the first two, get different files. The poses
// name their nodes only by string; no models are written.
enum EShape { kOnePoseManyEntries = 0, kManyBindPoses = 1, kManyCharacterPoses = 2 };

void WriteString(KVyn& pFile, char const* pName, char const* pValue) {
    pFile.FieldWriteBegin(pName);
    pFile.FieldWriteC(pValue);
    pFile.FieldWriteEnd();
}

// Writes one entry: a node name and a 4 by 4 identity matrix.
void WritePoseNode(KVyn& pFile, std::string const& pNode) {
    pFile.FieldWriteBegin("PoseNode");
    pFile.FieldWriteBlockBegin();
    WriteString(pFile, "Node", pNode.c_str());
    pFile.FieldWriteBegin("Matrix");
    // The diagonal of a 16-value matrix lies at 0, 5, 10 and 15, the multiples of 5.
    for (int v = 0; v < 16; ++v) pFile.FieldWriteD(v % 5 == 0 ? 1.0 : 0.0);
    pFile.FieldWriteEnd();
    pFile.FieldWriteBlockEnd();
    pFile.FieldWriteEnd();
}

// Leaves the pose's field and block open so that the caller can add its contents; each call needs
// a matching EndPose.
void BeginPose(KVyn& pFile, std::string const& pName, char const* pType) {
    pFile.FieldWriteBegin("Pose");
    pFile.FieldWriteC(pName.c_str());
    pFile.FieldWriteBlockBegin();
    WriteString(pFile, "Type", pType);
}

void EndPose(KVyn& pFile) {
    pFile.FieldWriteBlockEnd();
    pFile.FieldWriteEnd();
}

std::string WriteFile(int pCount, EShape pShape) {
    char lPath[80];
    snprintf(lPath, sizeof(lPath), "/tmp/vyn_pose_bench_%d_%d_%d.vyn", static_cast<int>(getpid()), pCount,
             static_cast<int>(pShape));
    KVynFileHeaderInfo lInfo;
    lInfo.mVersion = 5800;
    KVyn lFile;
    lFile.ProjectCreate(lPath, true, false, &lInfo);
    lFile.FieldWriteBegin("SceneGenericPersistence");
    lFile.FieldWriteBlockBegin();
    if (pShape == kOnePoseManyEntries) {
        BeginPose(lFile, "Bind", "BindPose");
        // The count is written ahead of the entries and equals the number of PoseNode blocks that
        // follow.
        lFile.FieldWriteBegin("NbPoseNodes");
        lFile.FieldWriteI(pCount);
        lFile.FieldWriteEnd();
        for (int i = 0; i < pCount; ++i) WritePoseNode(lFile, "Model::Node" + std::to_string(i));
        EndPose(lFile);
    } else {
        for (int i = 0; i < pCount; ++i) {
            std::string const lIndex = std::to_string(i);
            if (pShape == kManyBindPoses) {
                BeginPose(lFile, "Bind" + lIndex, "BindPose");
                lFile.FieldWriteBegin("NbPoseNodes");
                // Each of these poses holds exactly one entry, so pCount poses carry as many
                // entries in total as the single large pose does.
                lFile.FieldWriteI(1);
                lFile.FieldWriteEnd();
                WritePoseNode(lFile, "Model::Node" + lIndex);
            } else {
                BeginPose(lFile, "Character" + lIndex, "CharacterPose");
                // A character pose holds a nested scene instead of PoseNode entries: here one
                // model with an empty block, named differently in every pose.
                lFile.FieldWriteBegin("PoseScene");
                lFile.FieldWriteBlockBegin();
                lFile.FieldWriteBegin("Model");
                lFile.FieldWriteC(("Model::Hip" + lIndex).c_str());
                lFile.FieldWriteBlockBegin();
                lFile.FieldWriteBlockEnd();
                lFile.FieldWriteEnd();
                lFile.FieldWriteBlockEnd();
                lFile.FieldWriteEnd();
            }
            EndPose(lFile);
        }
    }
    lFile.FieldWriteBlockEnd();
    lFile.FieldWriteEnd();
    lFile.ProjectClose();
    return lPath;
}

void ReadWhole(benchmark::State& pState, EShape pShape) {
    int const lCount = static_cast<int>(pState.range(0));
    // The file is written while the arguments are evaluated, before the helper's timed loop
    // starts; the helper also removes it.
    vynbench::ReadNativeFileWhole(pState, WriteFile(lCount, pShape), lCount);
}

void BM_ReadOnePoseManyEntries(benchmark::State& pState) { ReadWhole(pState, kOnePoseManyEntries); }
void BM_ReadManyBindPoses(benchmark::State& pState) { ReadWhole(pState, kManyBindPoses); }
void BM_ReadManyCharacterPoses(benchmark::State& pState) { ReadWhole(pState, kManyCharacterPoses); }

}  // namespace

BENCHMARK(BM_ReadOnePoseManyEntries)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadManyBindPoses)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
// The counts differ between the shapes, so compare times within one shape, or by items per second.
BENCHMARK(BM_ReadManyCharacterPoses)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);
