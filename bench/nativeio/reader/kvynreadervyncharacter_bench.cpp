// Whole reads of version-5 files whose marker sets, actors and characters
// grow with the node count: every marker and link names a node, every actor
// and character takes its input by position. The time per doubling shows
// whether the lookups stay linear.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "bench/support/nativereadbench.h"
#include "kernel/vyn/kvyn.h"

namespace {

std::string Name(int pIndex) { return "N" + std::to_string(pIndex); }

void Int(KVyn& pFile, char const* pName, int pValue) {
    pFile.FieldWriteBegin(pName);
    pFile.FieldWriteI(pValue);
    pFile.FieldWriteEnd();
}

void Text(KVyn& pFile, char const* pName, char const* pValue) {
    pFile.FieldWriteBegin(pName);
    pFile.FieldWriteC(pValue);
    pFile.FieldWriteEnd();
}

void BlockBegin(KVyn& pFile, char const* pName, char const* pValue = nullptr) {
    pFile.FieldWriteBegin(pName);
    if (pValue) pFile.FieldWriteC(pValue);
    pFile.FieldWriteBlockBegin();
}

void BlockEnd(KVyn& pFile) {
    pFile.FieldWriteBlockEnd();
    pFile.FieldWriteEnd();
}

// pCount nodes; per 16 of them one marker set of 16 markers, one actor and
// one character with its reference, the nine spine links by name and an
// effector.
std::string WriteFile(int pCount) {
    char lPath[80];
    snprintf(lPath, sizeof(lPath), "/tmp/vyn_character_bench_%d_%d.vyn", static_cast<int>(getpid()), pCount);
    KVynFileHeaderInfo lInfo;
    lInfo.mVersion = 5800;
    KVyn lFile;
    lFile.ProjectCreate(lPath, true, false, &lInfo);
    for (int i = 0; i < pCount; ++i) {
        BlockBegin(lFile, "Model", Name(i).c_str());
        BlockEnd(lFile);
    }
    int const lGroups = pCount / 16;
    for (int g = 0; g < lGroups; ++g) {
        BlockBegin(lFile, "MARKERSET");
        for (int m = 0; m < 16; ++m) {
            BlockBegin(lFile, "MARKER");
            Int(lFile, "VERSION", 1);
            Int(lFile, "NODEINDEX", m);
            Text(lFile, "MODEL", Name(g * 16 + m).c_str());
            BlockEnd(lFile);
        }
        BlockEnd(lFile);
    }
    for (int g = 0; g < lGroups; ++g) {
        BlockBegin(lFile, "ACTOR");
        Int(lFile, "MARKERSETINDEX", g);
        BlockEnd(lFile);
    }
    char const* const lSpine[] = {"Spine1", "Spine2", "Spine3", "Spine4", "Spine5",
                                  "Spine6", "Spine7", "Spine8", "Spine9"};
    for (int g = 0; g < lGroups; ++g) {
        BlockBegin(lFile, "CHARACTER");
        Int(lFile, "INPUTOUTPUTTYPE", g % 2);
        Int(lFile, g % 2 ? "CHARACTERINDEX" : "ACTORINDEX", g % 2 ? g - 1 : g);
        BlockBegin(lFile, "REFERENCE");
        Text(lFile, "MODEL", Name(g * 16).c_str());
        BlockEnd(lFile);
        BlockBegin(lFile, "SPINE");
        for (int s = 0; s < 9; ++s) {
            BlockBegin(lFile, "LINK", lSpine[s]);
            Text(lFile, "MODEL", Name(g * 16 + 1 + s).c_str());
            BlockEnd(lFile);
        }
        BlockEnd(lFile);
        BlockBegin(lFile, "CONTROLSET");
        BlockBegin(lFile, "EFFECTOR");
        BlockBegin(lFile, "LINK");
        Text(lFile, "NAME", "HipsEffector");
        Text(lFile, "MODEL", Name(g * 16 + 10).c_str());
        BlockEnd(lFile);
        BlockEnd(lFile);
        BlockEnd(lFile);
        BlockEnd(lFile);
    }
    lFile.ProjectClose();
    return lPath;
}

void BM_ReadCharacters(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    vynbench::ReadNativeFileWhole(pState, WriteFile(lCount), lCount);
}

}  // namespace

BENCHMARK(BM_ReadCharacters)->Arg(4000)->Arg(8000)->Arg(16000)->Unit(benchmark::kMillisecond);
