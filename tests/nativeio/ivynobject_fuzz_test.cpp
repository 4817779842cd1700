// Damaged property lists and object blocks, seeded: whatever the bytes,
// reading ends without a crash, a hang or a read outside the input.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "nativeio/ivynobject.h"
#include "tests/fuzz/ivynobjectwalk.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;

namespace {

// A file holding every record form the object layer reads.
std::vector<uint8_t> MakeBase(vyntest::TempDir& pDir, bool pBinary) {
    std::string lPath = pDir.File(pBinary ? "base_binary.vyn" : "base_text.vyn");
    KObject* lOwner = vynfuzz::MakeOwner();
    lOwner->FindPropertyByName("P6")->GetEnumStringList(true)->SetText("a~b~c");
    lOwner->FindPropertyByName("P8")->SetString("some text");
    vynfuzz::WalkStorable* lThing = new vynfuzz::WalkStorable("Crate");
    lThing->CreatePropertyFromType("Size", kPropertyTypeDouble, nullptr, false, true, nullptr);
    {
        IVynObject lWriter;
        EXPECT_TRUE(lWriter.ProjectCreate(lPath.c_str(), pBinary, false, nullptr));
        lWriter.FieldWritePropertiesObject(lOwner);
        lWriter.SetIsBeforeVersion6(true);
        lWriter.FieldWritePropertiesObject(lOwner);
        lWriter.SetIsBeforeVersion6(false);
        // The older block form.
        lWriter.FieldWriteBegin("Properties60");
        lWriter.FieldWriteBlockBegin();
        lWriter.FieldWriteBegin("P4");
        lWriter.FieldWriteC("double");
        lWriter.FieldWriteC("U");
        lWriter.FieldWriteD(1.5);
        lWriter.FieldWriteD(0.0);
        lWriter.FieldWriteD(10.0);
        lWriter.FieldWriteEnd();
        lWriter.FieldWriteBlockEnd();
        lWriter.FieldWriteEnd();
        for (int i = 0; i < 3; ++i) lWriter.FieldWriteObject(static_cast<KObject*>(lThing));
        lWriter.FieldWriteObjectBegin("Model", "Model::Cube", "Mesh");
        lWriter.FieldWritePropertiesObject(lOwner);
        lWriter.FieldWriteObjectEnd();
        lWriter.FieldWriteObjectReference("Ref", static_cast<KObject*>(lThing));
        lWriter.ProjectClose();
    }
    lThing->Destroy(0);
    lOwner->Destroy(0);
    return vyntest::ReadBytes(lPath);
}

// Edits inside [pFrom, pTo) of the bytes. Text files also lose or gain
// bytes; binary ones keep their length, since a binary file of another
// length fails its trailer check and never reaches the section readers.
std::vector<uint8_t> Damage(std::vector<uint8_t> pBytes, size_t pFrom, size_t pTo, bool pKeepLength,
                            std::mt19937& pRandom) {
    std::uniform_int_distribution<int> lKind(0, pKeepLength ? 2 : 4);
    int lEdits = 1 + static_cast<int>(pRandom() % 8);
    for (int e = 0; e < lEdits && pTo > pFrom && pTo <= pBytes.size(); ++e) {
        size_t lAt = pFrom + pRandom() % (pTo - pFrom);
        switch (lKind(pRandom)) {
            case 0: pBytes[lAt] = static_cast<uint8_t>(pRandom()); break;
            case 1: pBytes[lAt] ^= static_cast<uint8_t>(1u << (pRandom() % 8)); break;
            case 2: {
                // A plausible count, length or offset made huge or negative.
                static uint8_t const kHuge[] = {0xFF, 0xFF, 0xFF, 0x7F};
                for (size_t i = 0; i < 4 && lAt + i < pTo; ++i) pBytes[lAt + i] = kHuge[i];
                break;
            }
            case 3: pBytes.erase(pBytes.begin() + static_cast<long>(lAt), pBytes.begin() + static_cast<long>(lAt) + 1); --pTo; break;
            default: pBytes.insert(pBytes.begin() + static_cast<long>(lAt), static_cast<uint8_t>(pRandom())); ++pTo; break;
        }
    }
    return pBytes;
}

// Where the records begin: the first property list.
size_t RecordsStart(std::vector<uint8_t> const& pBytes) {
    static char const kName[] = "Properties60";
    for (size_t i = 0; i + sizeof kName - 1 <= pBytes.size(); ++i)
        if (memcmp(&pBytes[i], kName, sizeof kName - 1) == 0) return i > 16 ? i - 16 : 0;
    return 0;
}

struct DamagedFiles : ::testing::Test {
    void SetUp() override { vynfuzz::RegisterWalkCreators(); }
    void TearDown() override { Object_UnregisterAll(); }
};

TEST_F(DamagedFiles, IntactFilesReadEveryForm) {
    vyntest::TempDir lDir;
    for (bool lBinary : {true, false}) {
        std::vector<uint8_t> lBytes = MakeBase(lDir, lBinary);
        ASSERT_FALSE(lBytes.empty());
        std::vector<uint8_t> lCopy = lBytes;
        lCopy.push_back(0);
        IVynObject lLayer;
        ASSERT_TRUE(lLayer.ProjectOpen(lCopy.data(), static_cast<unsigned int>(lBytes.size()), false, true, nullptr));
        EXPECT_EQ(2, lLayer.FieldGetInstanceCount("Properties60"));
        EXPECT_EQ(1, lLayer.FieldGetInstanceCount("Properties"));
        EXPECT_EQ(3, lLayer.FieldGetInstanceCount("Thing"));
        vynfuzz::Walk(lLayer);
    }
}

TEST_F(DamagedFiles, SeededDamageNeverBreaksTheReaders) {
    vyntest::TempDir lDir;
    for (bool lBinary : {true, false}) {
        SCOPED_TRACE(lBinary ? "binary" : "text");
        std::vector<uint8_t> const lBase = MakeBase(lDir, lBinary);
        std::mt19937 lRandom(lBinary ? 2404u : 2405u);
        size_t const lFrom = RecordsStart(lBase);
        // The binary trailer stays whole.
        size_t const lTo = lBinary ? lBase.size() - 256 : lBase.size();
        ASSERT_LT(lFrom, lTo);
        int lOpened = 0;
        for (int lRound = 0; lRound < 400; ++lRound)
            lOpened += vynfuzz::WalkBytes(Damage(lBase, lFrom, lTo, lBinary, lRandom)) ? 1 : 0;
        // Most damage lands in the sections, so most files still open.
        EXPECT_GT(lOpened, 200);
    }
}

}  // namespace
