// Damaged small native files through the whole import, seeded: whatever the
// bytes, the importer ends with success or an error of its table, never a
// crash, a hang or a read outside the file.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "fronts/kvynimporter.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/nativeio/importtestsupport.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;

namespace {

// A few edits anywhere past the first bytes. Binary files keep their
// length, or most would fail their trailer check at once; text files also
// lose and gain bytes.
std::vector<uint8_t> Damage(std::vector<uint8_t> pBytes, bool pKeepLength, std::mt19937& pRandom) {
    size_t const lFrom = 8;
    std::uniform_int_distribution<int> lKind(0, pKeepLength ? 2 : 4);
    int lEdits = 1 + static_cast<int>(pRandom() % 6);
    for (int e = 0; e < lEdits && pBytes.size() > lFrom; ++e) {
        size_t lAt = lFrom + pRandom() % (pBytes.size() - lFrom);
        switch (lKind(pRandom)) {
            case 0: pBytes[lAt] = static_cast<uint8_t>(pRandom()); break;
            case 1: pBytes[lAt] ^= static_cast<uint8_t>(1u << (pRandom() % 8)); break;
            case 2: {
                static uint8_t const kHuge[] = {0xFF, 0xFF, 0xFF, 0x7F};
                for (size_t i = 0; i < 4 && lAt + i < pBytes.size(); ++i) pBytes[lAt + i] = kHuge[i];
                break;
            }
            case 3: pBytes.erase(pBytes.begin() + static_cast<long>(lAt)); break;
            default: pBytes.insert(pBytes.begin() + static_cast<long>(lAt), static_cast<uint8_t>(pRandom())); break;
        }
    }
    return pBytes;
}

TEST(ImportFuzz, SeededDamageEndsInSuccessOrAnError) {
    vyntest::TempDir lDir;
    KVynSdkManager lManager;
    for (bool lBinary : {true, false}) {
        SCOPED_TRACE(lBinary ? "binary" : "text");
        std::string lBase = lDir.File(lBinary ? "base_binary.vyn" : "base_text.vyn");
        ASSERT_TRUE(importtest::WriteSmallNativeFile(lBase, lBinary));
        std::vector<uint8_t> const lBytes = vyntest::ReadBytes(lBase);
        std::mt19937 lRandom(lBinary ? 8101u : 8102u);
        int lImported = 0;
        for (int lRound = 0; lRound < 120; ++lRound) {
            // A new name each round: rewriting one file in place makes the
            // file system flush it at every close.
            std::string lPath = lDir.File("damaged" + std::to_string(lRound) + ".vyn");
            ASSERT_TRUE(vyntest::WriteBytes(lPath, Damage(lBytes, lBinary, lRandom)));
            KVynImporter* lImporter = lManager.CreateKVynImporter();
            KVynScene* lScene = lManager.CreateKVynScene();
            lImporter->Initialize(lPath.c_str());
            int lMajor = 0, lMinor = 0, lRevision = 0;
            lImporter->GetFileVersion(lMajor, lMinor, lRevision);
            for (int i = 0; i < lImporter->GetTakeCount(); ++i) lImporter->GetTakeInfo(i);
            bool lDone = lImporter->Import(*lScene, nullptr);
            if (lDone) {
                ++lImported;
            } else {
                EXPECT_GE(lImporter->GetLastErrorID(), 0);
                EXPECT_LT(lImporter->GetLastErrorID(), KVynIO::eErrorCount);
                EXPECT_EQ(0, lScene->GetRootNode()->GetChildCount());
            }
            lManager.DestroyKVynImporter(lImporter);
            lManager.DestroyKVynScene(lScene, true);
            remove(lPath.c_str());
        }
        // Some damage lands where nothing reads it.
        EXPECT_GT(lImported, 0);
    }
}

}  // namespace
