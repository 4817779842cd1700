// The media section at growing sizes: N clips (no content) and N textures
// naming them, read by the section reader alone against a scene that holds
// the textures, and as part of whole reads of version-6 files that also
// carry the texture objects. The growth per doubling shows whether the
// look-ups stay linear.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "attributes/kvynentity.h"
#include "attributes/kvyntexture.h"
#include "bench/support/nativereadbench.h"
#include "kernel/vyn/kvyn.h"
#include "nativeio/ivynobject.h"
#include "fronts/kvynimporter.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

std::string MediaName(int pIndex) { return "Video::Clip" + std::to_string(pIndex); }

void WriteString(KVyn& pFile, char const* pName, char const* pValue) {
    pFile.FieldWriteBegin(pName);
    pFile.FieldWriteC(pValue);
    pFile.FieldWriteEnd();
}

std::string WriteFile(int pCount, bool pWithTextures) {
    char lPath[96];
    snprintf(lPath, sizeof(lPath), "/tmp/vyn_media_bench_%d_%d_%d.vyn", static_cast<int>(getpid()), pCount,
             pWithTextures ? 1 : 0);
    KVynFileHeaderInfo lInfo;
    lInfo.mVersion = 6000;
    KVyn lFile;
    lFile.ProjectCreate(lPath, true, false, &lInfo);
    lFile.FieldWriteBegin("Definitions");
    lFile.FieldWriteBlockBegin();
    WriteString(lFile, "ObjectType", "Texture");
    lFile.FieldWriteBlockEnd();
    lFile.FieldWriteEnd();
    if (pWithTextures) {
        lFile.FieldWriteBegin("Objects");
        lFile.FieldWriteBlockBegin();
        for (int i = 0; i < pCount; ++i) {
            std::string const lName = "Texture::T" + std::to_string(i);
            lFile.FieldWriteBegin("Texture");
            lFile.FieldWriteC(lName.c_str());
            lFile.FieldWriteC("");
            lFile.FieldWriteBlockBegin();
            WriteString(lFile, "Media", MediaName(i).c_str());
            lFile.FieldWriteBlockEnd();
            lFile.FieldWriteEnd();
        }
        lFile.FieldWriteBlockEnd();
        lFile.FieldWriteEnd();
    }
    lFile.FieldWriteBegin("Media");
    lFile.FieldWriteBlockBegin();
    lFile.FieldWriteBegin("Video");
    lFile.FieldWriteBlockBegin();
    for (int i = 0; i < pCount; ++i) {
        lFile.FieldWriteBegin("Video");
        lFile.FieldWriteC(MediaName(i).c_str());
        lFile.FieldWriteBlockBegin();
        WriteString(lFile, "Type", "Clip");
        std::string const lImage = "maps/image" + std::to_string(i) + ".tif";
        WriteString(lFile, "Filename", lImage.c_str());
        WriteString(lFile, "RelativeFilename", lImage.c_str());
        lFile.FieldWriteBlockEnd();
        lFile.FieldWriteEnd();
    }
    lFile.FieldWriteBlockEnd();
    lFile.FieldWriteEnd();
    lFile.FieldWriteBlockEnd();
    lFile.FieldWriteEnd();
    lFile.ProjectClose();
    return lPath;
}

// The section alone: the file stays open and the section is read again
// each iteration into the same textures.
void BM_ReadMediaSection(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    std::string const lPath = WriteFile(lCount, false);
    KVynSdkManager lManager;
    KVynImporter lImporter(lManager);
    KVynReaderVyn lReader(lManager, lImporter);
    KVynScene* lScene = lManager.CreateKVynScene();
    for (int i = 0; i < lCount; ++i) {
        KVynTexture* lTexture = lManager.CreateKVynTexture(("T" + std::to_string(i)).c_str());
        // Named in reverse, so the look-ups do not follow the file's order.
        lTexture->SetMediaName(MediaName(lCount - 1 - i).c_str());
        lScene->GetEntity()->AddTexture(lTexture);
    }
    bool lOpen = lReader.FileOpen(lPath.c_str()) && lReader.GetObjectLayer()->ProjectOpenMainSection();
    if (lOpen) lReader.GetObjectLayer()->SetIsBeforeVersion6(false);
    for (auto _ : pState) {
        if (!lOpen) break;
        lReader.GetObjectLayer()->FieldReadResetPosition();
        benchmark::DoNotOptimize(lReader.ReadMedia(*lScene, ""));
    }
    pState.SetItemsProcessed(pState.iterations() * lCount);
    if (lOpen) lReader.FileClose();
    remove(lPath.c_str());
}

void BM_ReadMediaWhole(benchmark::State& pState) {
    int const lCount = static_cast<int>(pState.range(0));
    vynbench::ReadNativeFileWhole(pState, WriteFile(lCount, true), lCount);
}

}  // namespace

BENCHMARK(BM_ReadMediaSection)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMediaWhole)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
