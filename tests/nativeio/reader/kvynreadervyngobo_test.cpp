// The gobo section: gobos read, given to lights by name, and the unused ones
// destroyed; names that lead nowhere and hostile fields change nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "attributes/kvyngobo.h"
#include "attributes/kvynlight.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/support/nativereader.h"
#include "tests/support/nativewholeread.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;
using vyntest::NativeBody;
using vyntest::WriteField;
using vyntest::WriteInts;
using vyntest::WriteString;

namespace {

struct GoboSpec {
    char const* mName;
    char const* mPath;
    std::vector<int> mDraw;  // empty: no "DrawComponent"
};

void WriteGobo(KVyn& pFile, GoboSpec const& pGobo) {
    WriteField(pFile, "Gobo", NativeBody(), [&](KVyn& f) {
        WriteString(f, "GoboName", pGobo.mName);
        WriteString(f, "GoboPath", pGobo.mPath);
        if (!pGobo.mDraw.empty()) {
            f.FieldWriteBegin("DrawComponent");
            for (int lValue : pGobo.mDraw) f.FieldWriteI(lValue);
            f.FieldWriteEnd();
        }
    });
}

void WriteLightGobo(KVyn& pFile, char const* pNode, char const* pGobo) {
    WriteField(pFile, "LightGobo", [&](KVyn& f) {
        f.FieldWriteC(pNode);
        f.FieldWriteC(pGobo);
    });
}

struct GoboReading : vyntest::NativeReaderTest {
    GoboReading() {
        mScene = mManager.CreateKVynScene();
        // Root: L1 (light) with child L2 (light); M (no light); L3 (light).
        mL1 = AddLight(mScene->GetRootNode(), "L1");
        mL2 = AddLight(mL1->GetNode(), "L2");
        mPlain = mManager.CreateKVynNode("M");
        mScene->GetRootNode()->AddChild(mPlain);
        mL3 = AddLight(mScene->GetRootNode(), "L3");
    }

    KVynLight* AddLight(KVynNode* pParent, char const* pName) {
        KVynNode* lNode = mManager.CreateKVynNode(pName);
        KVynLight* lLight = mManager.CreateKVynLight();
        lNode->SetNodeAttribute(lLight);
        EXPECT_TRUE(pParent->AddChild(lNode));
        return lLight;
    }

    // Opens a file whose main section holds the "GoboManager" block and
    // reads the gobos into the scene.
    void ReadSection(NativeBody const& pManagerBlock) {
        OpenWith([&](KVyn& f) { WriteField(f, "GoboManager", NativeBody(), pManagerBlock); }, false);
        mReader.ReadGobo(*mScene);
    }

    int GoboCount(char const* pName) {
        int lCount = 0;
        while (mManager.FindKVynGobo(pName, lCount)) ++lCount;
        return lCount;
    }

    KVynScene* mScene = nullptr;
    KVynLight* mL1 = nullptr;
    KVynLight* mL2 = nullptr;
    KVynLight* mL3 = nullptr;
    KVynNode* mPlain = nullptr;
};

// The gobo table: each row of assignments against the same two gobos "A"
// and "B" (and a second "A" that must never be chosen).
TEST_F(GoboReading, GoboTable) {
    struct Row {
        char const* mCase;
        std::vector<std::pair<char const*, char const*>> mAssignments;
        char const* mL1;  // expected gobo name of each light, null for none
        char const* mL2;
        char const* mL3;
        int mKeptA;  // gobos named A / B left in the manager
        int mKeptB;
    };
    std::vector<Row> const lRows = {
        {"no assignment keeps nothing", {}, nullptr, nullptr, nullptr, 0, 0},
        {"one light", {{"L1", "A"}}, "Video::A", nullptr, nullptr, 1, 0},
        {"nested light found below the root", {{"L2", "B"}}, nullptr, "Video::B", nullptr, 0, 1},
        {"one gobo shared by two lights", {{"L1", "A"}, {"L3", "A"}}, "Video::A", nullptr, "Video::A", 1, 0},
        {"node without light", {{"M", "A"}}, nullptr, nullptr, nullptr, 0, 0},
        {"missing light", {{"Nobody", "A"}}, nullptr, nullptr, nullptr, 0, 0},
        {"missing gobo", {{"L1", "Z"}}, nullptr, nullptr, nullptr, 0, 0},
        {"prefixed names", {{"Model::L3", "Video::B"}}, nullptr, nullptr, "Video::B", 0, 1},
        {"light named twice keeps its last", {{"L1", "A"}, {"L1", "B"}}, "Video::B", nullptr, nullptr, 0, 1},
    };
    for (Row const& lRow : lRows) {
        SCOPED_TRACE(lRow.mCase);
        mL1->SetGobo(nullptr);
        mL2->SetGobo(nullptr);
        mL3->SetGobo(nullptr);
        ReadSection([&](KVyn& f) {
            WriteGobo(f, {"A", "a.tif", {1, 0, 1}});
            WriteGobo(f, {"B", "b.tif", {}});
            WriteGobo(f, {"A", "second.tif", {0, 1, 0}});
            for (auto const& lPair : lRow.mAssignments) WriteLightGobo(f, lPair.first, lPair.second);
        });
        KVynLight* lLights[] = {mL1, mL2, mL3};
        char const* lExpected[] = {lRow.mL1, lRow.mL2, lRow.mL3};
        for (int i = 0; i < 3; ++i) {
            KVynGobo* lGobo = lLights[i]->GetGobo();
            if (!lExpected[i]) {
                EXPECT_EQ(nullptr, lGobo) << "light " << i;
                continue;
            }
            ASSERT_NE(nullptr, lGobo) << "light " << i;
            EXPECT_STREQ(lExpected[i], lGobo->GetName());
            if (std::string(lExpected[i]) == "Video::A") {
                // Always the first gobo of the name, with its flags.
                EXPECT_STREQ("a.tif", lGobo->GetFileName());
                EXPECT_TRUE(lGobo->GetGroundProjection());
                EXPECT_FALSE(lGobo->GetVolumetricProjection());
                EXPECT_TRUE(lGobo->GetFrontVolumetricProjection());
            } else {
                EXPECT_STREQ("b.tif", lGobo->GetFileName());
            }
        }
        EXPECT_EQ(lRow.mKeptA, GoboCount("Video::A"));
        EXPECT_EQ(lRow.mKeptB, GoboCount("Video::B"));
        mL1->SetGobo(nullptr);
        mL2->SetGobo(nullptr);
        mL3->SetGobo(nullptr);
        // Gobos left from the row are freed so the next row counts afresh.
        while (KVynGobo* lLeft = mManager.FindKVynGobo("Video::A")) mManager.DestroyKVynGobo(lLeft);
        while (KVynGobo* lLeft = mManager.FindKVynGobo("Video::B")) mManager.DestroyKVynGobo(lLeft);
    }
}

TEST_F(GoboReading, AbsentDrawComponentKeepsTheGobosDefaults) {
    KVynGobo* lDefaults = mManager.CreateKVynGobo("D");
    bool const lGround = lDefaults->GetGroundProjection();
    bool const lVolumetric = lDefaults->GetVolumetricProjection();
    bool const lFront = lDefaults->GetFrontVolumetricProjection();
    mManager.DestroyKVynGobo(lDefaults);

    // A "DrawComponent" short of its three flags counts as absent.
    for (std::vector<int> const& lDraw : {std::vector<int>{}, std::vector<int>{1}, std::vector<int>{1, 1}}) {
        mL1->SetGobo(nullptr);
        ReadSection([&](KVyn& f) {
            WriteGobo(f, {"A", "a.tif", lDraw});
            WriteLightGobo(f, "L1", "A");
        });
        KVynGobo* lGobo = mL1->GetGobo();
        ASSERT_NE(nullptr, lGobo);
        EXPECT_EQ(lGround, lGobo->GetGroundProjection());
        EXPECT_EQ(lVolumetric, lGobo->GetVolumetricProjection());
        EXPECT_EQ(lFront, lGobo->GetFrontVolumetricProjection());
    }
}

// Hostile fields: short "LightGobo" fields, "Gobo" fields without blocks,
// a block with no fields, many assignments to missing names, no manager
// block at all. Nothing is given and nothing is left behind.
TEST_F(GoboReading, HostileFieldsChangeNothing) {
    ReadSection([&](KVyn& f) {
        WriteString(f, "Gobo", "no block");
        WriteField(f, "Gobo", NativeBody(), [](KVyn&) {});
        WriteGobo(f, {"A", "a.tif", {7, -3, 2147483647}});
        WriteString(f, "LightGobo", "L1");
        WriteField(f, "LightGobo", NativeBody());
        WriteInts(f, "LightGobo", {1, 2});
        for (int i = 0; i < 2000; ++i) WriteLightGobo(f, ("N" + std::to_string(i)).c_str(), "A");
    });
    EXPECT_EQ(nullptr, mL1->GetGobo());
    EXPECT_EQ(0, GoboCount("Video::A"));
    EXPECT_EQ(0, GoboCount("Video::Name"));

    // Every gobo is read before any assignment, wherever it stands.
    ReadSection([&](KVyn& f) {
        WriteLightGobo(f, "L1", "A");
        WriteGobo(f, {"A", "a.tif", {1, 1, 1}});
    });
    ASSERT_NE(nullptr, mL1->GetGobo());
    EXPECT_EQ(1, GoboCount("Video::A"));
    mL1->SetGobo(nullptr);
    while (KVynGobo* lLeft = mManager.FindKVynGobo("Video::A")) mManager.DestroyKVynGobo(lLeft);

    // Non-zero flags of any size are on.
    ReadSection([&](KVyn& f) {
        WriteGobo(f, {"A", "a.tif", {7, -3, 2147483647}});
        WriteLightGobo(f, "L1", "A");
    });
    ASSERT_NE(nullptr, mL1->GetGobo());
    EXPECT_TRUE(mL1->GetGobo()->GetGroundProjection());
    EXPECT_TRUE(mL1->GetGobo()->GetVolumetricProjection());
    EXPECT_TRUE(mL1->GetGobo()->GetFrontVolumetricProjection());

    // No "GoboManager" field, or one without a block.
    mL2->SetGobo(nullptr);
    OpenWith([](KVyn& f) { WriteString(f, "GoboManager", "x"); }, false);
    mReader.ReadGobo(*mScene);
    OpenWith([](KVyn& f) { WriteInts(f, "Other", {1}); }, false);
    mReader.ReadGobo(*mScene);
    EXPECT_EQ(nullptr, mL2->GetGobo());
}

// Many lights and many assignments: one index pass, the right gobo each.
TEST_F(GoboReading, ManyLightsEachGetTheirGobo) {
    int const kLights = 200;
    std::vector<KVynLight*> lLights;
    KVynNode* lParent = mScene->GetRootNode();
    for (int i = 0; i < kLights; ++i) {
        lLights.push_back(AddLight(lParent, ("P" + std::to_string(i)).c_str()));
        if (i % 40 == 39) lParent = lLights.back()->GetNode();  // some depth too
    }
    ReadSection([&](KVyn& f) {
        for (int i = 0; i < kLights; ++i) WriteGobo(f, {("G" + std::to_string(i)).c_str(), "g.tif", {}});
        for (int i = kLights - 1; i >= 0; --i)
            WriteLightGobo(f, ("P" + std::to_string(i)).c_str(), ("G" + std::to_string(i)).c_str());
    });
    for (int i = 0; i < kLights; ++i) {
        ASSERT_NE(nullptr, lLights[static_cast<size_t>(i)]->GetGobo()) << i;
        EXPECT_EQ("Video::G" + std::to_string(i), lLights[static_cast<size_t>(i)]->GetGobo()->GetName());
    }
}

// Damaged files, seeded: the section ends without a crash or a read outside
// the file.
TEST_F(GoboReading, SeededDamageNeverBreaksTheSection) {
    NativeBody const lBody = [](KVyn& f) {
        WriteField(f, "GoboManager", NativeBody(), [](KVyn& g) {
            WriteGobo(g, {"A", "a.tif", {1, 0, 1}});
            WriteGobo(g, {"B", "b.tif", {0, 1, 0}});
            WriteLightGobo(g, "L1", "A");
            WriteLightGobo(g, "L2", "B");
            WriteLightGobo(g, "L3", "A");
        });
    };
    for (bool lBinary : {true, false}) {
        SCOPED_TRACE(lBinary ? "binary" : "text");
        std::string const lPath =
            vyntest::WriteNativeFile(mDir, lBinary ? "base.vyn" : "text.vyn", 6000, lBinary, lBody);
        std::vector<uint8_t> const lBase = vyntest::ReadBytes(lPath);
        ASSERT_GT(lBase.size(), 300u);
        size_t const lFrom = 200;
        size_t const lTo = lBinary ? lBase.size() - 256 : lBase.size();
        int lRead = 0;
        std::uint32_t const lSeed = lBinary ? 2711u : 2712u;
        vyntest::ForEachDamagedCopy(mDir, lBase, lFrom, lTo, lSeed, 60, [&](std::string const& lDamaged) {
            if (mReader.IsFileOpen()) mReader.FileClose();
            if (!mReader.FileOpen(lDamaged.c_str())) return;
            if (!mReader.GetObjectLayer()->ProjectOpenMainSection()) return;
            mReader.GetObjectLayer()->SetIsBeforeVersion6(false);
            mReader.ReadGobo(*mScene);
            ++lRead;
            for (KVynLight* lLight : {mL1, mL2, mL3}) lLight->SetGobo(nullptr);
        });
        EXPECT_GT(lRead, 0);
    }
}

// Whole reads: the section is read only under its option.
struct GoboWholeRead : vyntest::NativeWholeRead {};

TEST_F(GoboWholeRead, SectionGatedByOption) {
    for (bool lOn : {true, false}) {
        SCOPED_TRACE(lOn ? "on" : "off");
        mOptions->SetOption(KStreamOptionsVyn::kGobos, lOn);
        EXPECT_TRUE(Read(
            [](KVyn& f) {
                vyntest::WriteDefinitions(f, {});
                WriteField(f, "GoboManager", NativeBody(), [](KVyn& g) {
                    WriteGobo(g, {"A", "a.tif", {1, 1, 1}});
                    WriteLightGobo(g, "Nobody", "A");
                });
            },
            true));
        // The gobo no light takes is gone either way; the read must not fail.
        EXPECT_EQ(nullptr, mManager.FindKVynGobo("Video::A"));
    }
}

// A version-6 file's light is below the root only once the connections are
// read: the gobo finds it then, under the option.
TEST_F(GoboWholeRead, Version6LightPlacedByTheConnections) {
    // Off first: a gobo kept by a read stays with the manager.
    for (bool lOn : {false, true}) {
        SCOPED_TRACE(lOn ? "on" : "off");
        mOptions->SetOption(KStreamOptionsVyn::kGobos, lOn);
        EXPECT_TRUE(Read(
            [](KVyn& f) {
                vyntest::WriteDefinitions(f, {"Model"});
                WriteField(f, "Objects", NativeBody(), [](KVyn& o) {
                    vyntest::WriteObject(o, "Model", "Model::Lamp", "Light",
                                         [](KVyn& m) { WriteString(m, "Type", "Light"); });
                });
                WriteField(f, "GoboManager", NativeBody(), [](KVyn& g) {
                    WriteGobo(g, {"A", "a.tif", {1, 1, 1}});
                    WriteLightGobo(g, "Model::Lamp", "A");
                });
                WriteField(f, "Connections", NativeBody(), [](KVyn& c) {
                    WriteField(c, "Connect", [](KVyn& v) {
                        v.FieldWriteC("OO");
                        v.FieldWriteC("Model::Lamp");
                        v.FieldWriteC("Model::Scene");
                    });
                });
            },
            true));
        KVynNode* lLamp = mScene->GetRootNode()->GetChildCount() == 1 ? mScene->GetRootNode()->GetChild(0) : nullptr;
        ASSERT_NE(nullptr, lLamp);
        ASSERT_NE(nullptr, lLamp->GetLight());
        KVynGobo* lGobo = mManager.FindKVynGobo("Video::A");
        EXPECT_EQ(lOn ? lGobo : nullptr, lLamp->GetLight()->GetGobo());
        EXPECT_EQ(lOn, lGobo != nullptr);
        if (lGobo) {
            EXPECT_STREQ("a.tif", lGobo->GetFileName());
        }
    }
}

}  // namespace
