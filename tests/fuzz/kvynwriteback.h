// Write-back of whatever the reader makes of a file: the scene read through
// the importer is written by both native writers in every form, and each
// written file is read again. A written file must always read; a write may
// refuse the scene only with writer error 5. Shared by the seeded fuzz test
// and the libFuzzer target.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "nativeio/kstreamoptionsvyn.h"
#include "fronts/kvynexporter.h"
#include "fronts/kvynimporter.h"
#include "nativeio/kvynwriter.h"
#include "nativewriter/kvynwritervyn.h"
#include "nativewriter/kvynwritervyn6.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

namespace vynfuzz {

using namespace vynsdk_400;

inline bool ImportFile(KVynSdkManager& pManager, KVynScene& pScene, std::string const& pPath) {
    KVynImporter lImporter(pManager);
    return lImporter.Initialize(pPath.c_str()) && lImporter.Import(pScene, nullptr);
}

// Writes pScene with the writer of the layout (5 or 6) in the mode (0
// text, 1 binary, 2 enciphered); "" when written, "refused" for error 5,
// else what went wrong.
inline std::string WriteScene(KVynSdkManager& pManager, KVynScene& pScene, int pLayout, int pMode,
                              std::string const& pPath) {
    KVynExporter lExporter(pManager);
    std::unique_ptr<KVynWriterVynCommon> lWriter;
    if (pLayout == 5)
        lWriter.reset(new KVynWriterVyn(pManager, lExporter));
    else
        lWriter.reset(new KVynWriterVyn6(pManager, lExporter));
    lWriter->SetExportMode(static_cast<KVynWriterVynCommon::EExportMode>(pMode));
    if (!lWriter->FileCreate(pPath.c_str())) return std::string("not created: ") + lWriter->GetLastErrorString();
    KStreamOptionsVyn lOptions;
    bool const lWritten = lWriter->Write(pScene, &lOptions);
    int const lError = lWriter->GetLastErrorID();
    std::string const lText = lWriter->GetLastErrorString() ? lWriter->GetLastErrorString() : "";
    bool const lClosed = lWriter->FileClose();
    if (!lWritten)
        return lError == KVynWriter::eUnidentifiedError ? "refused" : "error " + std::to_string(lError) + ": " + lText;
    if (!lClosed) return "not closed: " + std::string(lWriter->GetLastErrorString());
    return "";
}

// Checks a scene read back; "" when it is sound.
using SceneCheck = std::function<std::string(KVynScene& pFirst, KVynScene& pAgain)>;

// The file at pInput read, written back six ways into pDirectory and each
// result read again (and handed to pCheck with the first read): "" when
// all is well, else the first fault. pWrites counts the files written.
inline std::string WriteBack(KVynSdkManager& pManager, std::string const& pInput, std::string const& pDirectory,
                             SceneCheck const& pCheck = SceneCheck(), int* pWrites = nullptr) {
    KVynScene* lScene = pManager.CreateKVynScene();
    std::string lFault;
    if (lScene && ImportFile(pManager, *lScene, pInput)) {
        for (int lLayout : {5, 6}) {
            for (int lMode : {0, 1, 2}) {
                std::string const lPath =
                    pDirectory + "/writeback" + std::to_string(lLayout) + std::to_string(lMode) + ".vyn";
                std::string const lWrite = WriteScene(pManager, *lScene, lLayout, lMode, lPath);
                std::string const lForm = "layout " + std::to_string(lLayout) + " mode " + std::to_string(lMode);
                if (lWrite == "refused") continue;
                if (!lWrite.empty()) {
                    lFault = lForm + ": " + lWrite;
                } else {
                    if (pWrites) ++*pWrites;
                    KVynScene* lAgain = pManager.CreateKVynScene();
                    if (!ImportFile(pManager, *lAgain, lPath))
                        lFault = lForm + ": the written file does not read";
                    else if (pCheck)
                        lFault = pCheck(*lScene, *lAgain);
                    if (!lFault.empty() && lFault.compare(0, lForm.size(), lForm) != 0) lFault = lForm + ": " + lFault;
                    pManager.DestroyKVynScene(lAgain, true);
                }
                if (!lFault.empty()) break;
            }
            if (!lFault.empty()) break;
        }
    }
    if (lScene) pManager.DestroyKVynScene(lScene, true);
    return lFault;
}

}  // namespace vynfuzz
