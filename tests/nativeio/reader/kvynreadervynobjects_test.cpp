// The objects of a file: the version-6 definitions and objects with their
// dispatch by type and subtype, and the version-5 models with their progress.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "nativeio/ivynobject.h"
#include "object/kstreamoptions.h"
#include "scene/kvynpose.h"
#include "tests/support/nativewholeread.h"

using namespace vynsdk_400;
using vyntest::NativeBody;
using vyntest::WriteDefinitions;
using vyntest::WriteField;
using vyntest::WriteInts;
using vyntest::WriteModel;
using vyntest::WriteObject;
using vyntest::WriteString;

namespace {

// Fixture for reading one generated file into a scene and then counting what appeared. A test
// calls Baseline, then Read, then compares Made with a string of words. Because the manager's
// counts span more than one scene, results that come from the manager are differences from the
// baseline, while the scene's own counts are taken as they stand.
struct ObjectReading : vyntest::NativeWholeRead {
    // What the read made, one word per kind, in a fixed order.
    std::string Made() {
        std::string lMade;
        // Appends the word pCount times with a space before each but the very first, so two nodes
        // and a material give "node node material". A count of zero adds nothing, which is why an
        // ignored object yields an empty string.
        auto lAdd = [&](int pCount, char const* pWord) {
            for (int i = 0; i < pCount; ++i) lMade += std::string(lMade.empty() ? "" : " ") + pWord;
        };
        // The order of these calls fixes the order of the words, whatever order the objects were
        // read in. Expected strings have to follow it.
        lAdd(mReader.mNodeArray.GetCount(), "node");
        lAdd(mManager.GetKVynMaterialCount() - mMaterialsBefore, "material");
        lAdd(mManager.GetKVynTextureCount() - mTexturesBefore, "texture");
        lAdd(mDeformers, "deformer");
        lAdd(mScene->GetPoseCount(), "pose");
        lAdd(mScene->GetCharacterPoseCount(), "characterpose");
        lAdd(mScene->GetGenericNodeCount(), "genericnode");
        lAdd(mScene->GetCharacterCount(), "character");
        lAdd(mScene->GetControlSetPlugCount(), "controlsetplug");
        return lMade;
    }
    // A fresh scene, and the manager's counts before the read.
    void Baseline() {
        // The counts are taken after the new scene exists, so whatever its creation adds to the
        // manager is already in the baseline and is not mistaken for something the read made.
        mManager.DestroyKVynScene(mScene, true);
        mScene = mManager.CreateKVynScene();
        mNodesBefore = mManager.GetKVynNodeCount();
        mMaterialsBefore = mManager.GetKVynMaterialCount();
        mTexturesBefore = mManager.GetKVynTextureCount();
    }
    // Zero until Baseline runs. A test that uses Made or these differences has to call it before
    // each read, or objects from an earlier read are counted again.
    int mNodesBefore = 0, mMaterialsBefore = 0, mTexturesBefore = 0;
    // The scene's deformers become skin links at the end of a read: they
    // are counted before that.
    int mDeformers = 0;
    // The hook samples the deformer count in the middle of the read. Asking the scene in Made
    // would come too late, since the count has changed by then.
    void SetUp() override {
        mReader.mOnConnections = [this] { mDeformers = mScene->GetDeformerCount(); };
    }
};

// At namespace scope because the progress callback is a plain function with no argument for a user
// pointer. It keeps its entries between reads, so a test clears it first.
std::vector<std::pair<std::string, float>> gProgressReadervynobjects;
void RecordProgressReadervynobjects(char const*, char const* pText, float pPercent) {
    // A null text is stored as "(null)": building a std::string from null is undefined, and this
    // way null stays distinct from an empty text in the comparison.
    gProgressReadervynobjects.emplace_back(pText ? pText : "(null)", pPercent);
}

}  // namespace

// Writes a file with a single object for each row and checks both what was made and how many
// objects were registered. The two differ: a pose is made but never registered, so its rows expect
// 0.
TEST_F(ObjectReading, DispatchByTypeAndSubtype) {
    struct Case {
        char const* mType;
        char const* mSubType;
        // The exact result of Made for this row; empty means that the pair of type and subtype is
        // passed over.
        char const* mMade;
        int mRegistered;
    } const kCases[] = {
        {"Model", "", "node", 1},
        {"Model", "Camera", "node", 1},
        {"Material", "", "material", 1},
        {"Texture", "TextureVideoClip", "texture", 1},
        {"Deformer", "Skin", "deformer", 1},
        {"Deformer", "Cluster", "deformer", 1},
        {"Deformer", "BlendShape", "", 0},
        {"Deformer", "skin", "", 0},
        {"Pose", "BindPose", "pose", 0},
        {"Pose", "RestPose", "pose", 0},
        {"Pose", "CharacterPose", "characterpose", 0},
        {"Pose", "OtherPose", "", 0},
        {"GenericNode", "", "genericnode", 1},
        {"Constraint", "Character", "character", 1},
        {"Constraint", "Actor", "", 0},
        {"ControlSetPlug", "ControlSetPlug", "controlsetplug", 1},
        {"ControlSetPlug", "", "", 0},
        {"Video", "Clip", "", 0},
        {"model", "", "", 0},
    };
    // Matching is exact and case-sensitive: "Skin" makes a deformer and "skin" makes nothing. A
    // pair that is not known is no error either, as Read has to return true for each row.
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(std::string(lCase.mType) + "/" + lCase.mSubType);
        Baseline();
        EXPECT_TRUE(Read(
            [&](KVyn& f) {
                // The definitions list the row's own type, even the lower-case "model". An empty
                // result therefore comes from the dispatch and not from a type absent in the
                // definitions.
                WriteDefinitions(f, {lCase.mType});
                WriteField(f, "Objects", NativeBody(),
                           [&](KVyn& o) { WriteObject(o, lCase.mType, "Obj", lCase.mSubType); });
            },
            true));
        EXPECT_EQ(lCase.mMade, Made());
        EXPECT_EQ(lCase.mRegistered, Registered());
    }
}

// Checks under which names objects can be fetched from the object layer after a read, and that the
// subtype of a pose decides whether it is a bind pose.
TEST_F(ObjectReading, RegistrationNamesAndPoseKinds) {
    Baseline();
    ASSERT_TRUE(Read(
        [&](KVyn& f) {
            WriteDefinitions(f, {"Model", "Material", "ControlSetPlug", "Pose"});
            WriteField(f, "Objects", NativeBody(), [&](KVyn& o) {
                WriteObject(o, "Model", "Model::Cube", "Mesh");
                WriteObject(o, "Material", "Material::Red", "");
                WriteObject(o, "ControlSetPlug", "ControlSetPlug::Rig", "ControlSetPlug");
                WriteObject(o, "Pose", "Pose::Bind", "BindPose");
                WriteObject(o, "Pose", "Pose::Rest", "RestPose");
            });
        },
        true));
    IVynObject& lLayer = *mReader.GetObjectLayer();
    KVynNode* lCube = mReader.FindNode("Model::Cube");
    ASSERT_NE(nullptr, lCube);
    // The node's property handler and the object fetched by name must be one and the same pointer,
    // not merely two objects with equal contents.
    EXPECT_EQ(lCube->GetPropertyHandler(), lLayer.ObjectFetch("Model::Cube"));
    EXPECT_NE(nullptr, lLayer.ObjectFetch("Material::Red"));
    // A control set plug is registered under the name the file gives.
    EXPECT_NE(nullptr, lLayer.ObjectFetch("ControlSetPlug::Rig"));
    // Poses are reached through the scene only; the layer does not know their names.
    EXPECT_EQ(nullptr, lLayer.ObjectFetch("Pose::Bind"));
    // An ASSERT, because the next lines index poses 0 and 1 and must not run with fewer.
    ASSERT_EQ(2, mScene->GetPoseCount());
    EXPECT_TRUE(mScene->GetPose(0)->IsBindPose());
    EXPECT_FALSE(mScene->GetPose(1)->IsBindPose());
    // The model leaves its mesh read and each pose its subtype, in the order of the definitions.
    // The material and the plug leave no entry.
    EXPECT_EQ((std::vector<std::string>{"Mesh-", "BindPose", "RestPose"}), mReader.mCalls);
}

TEST_F(ObjectReading, FailedPosesAreDestroyedAgain) {
    // Both pose reads are made to report failure. The calls recorded below prove that they were
    // still attempted, so the zero counts mean removal and not that the poses were skipped.
    mReader.mPoseResult = false;
    mReader.mCharacterPoseResult = false;
    // Taken from the manager as well as the scene: a pose that was only detached from the scene
    // would still show up in this count.
    int const lPoses = mManager.GetKVynPoseCount();
    ASSERT_TRUE(Read(
        [&](KVyn& f) {
            WriteDefinitions(f, {"Pose"});
            WriteField(f, "Objects", NativeBody(), [&](KVyn& o) {
                WriteObject(o, "Pose", "Pose::Bind", "BindPose");
                WriteObject(o, "Pose", "Pose::Char", "CharacterPose");
            });
        },
        true));
    EXPECT_EQ((std::vector<std::string>{"BindPose", "CharacterPose"}), mReader.mCalls);
    EXPECT_EQ(0, mScene->GetPoseCount());
    EXPECT_EQ(0, mScene->GetCharacterPoseCount());
    EXPECT_EQ(lPoses, mManager.GetKVynPoseCount());
}

TEST_F(ObjectReading, ObjectsAreReadTypeByTypeInTheOrderOfTheDefinitions) {
    // The file holds the models first; the definitions list the materials
    // first, twice "Model", and no "Texture".
    std::vector<int> lMaterialsAtEachModel;
    // Runs at each model's mesh read and notes how many materials exist by then. Reading in file
    // order would give 0 for Model::A and 1 for Model::B; reading type by type gives 2 for both.
    mReader.mOnMesh = [&] { lMaterialsAtEachModel.push_back(mManager.GetKVynMaterialCount() - mMaterialsBefore); };
    for (bool lBinary : {true, false}) {
        SCOPED_TRACE(lBinary ? "binary" : "text");
        // The hook lives on across both rounds and appends to the same vector, so the binary
        // round's entries have to go before the text round.
        lMaterialsAtEachModel.clear();
        Baseline();
        ASSERT_TRUE(Read(
            [&](KVyn& f) {
                // "Model" is listed twice to show that a repeated type is not read again, which
                // would make more than two nodes and add entries beyond {2, 2}.
                WriteDefinitions(f, {"Material", "Model", "Model"});
                WriteField(f, "Objects", NativeBody(), [&](KVyn& o) {
                    WriteObject(o, "Model", "Model::A", "");
                    WriteObject(o, "Texture", "Texture::T", "");
                    WriteObject(o, "Material", "Material::M1", "");
                    WriteObject(o, "Model", "Model::B", "");
                    WriteObject(o, "Material", "Material::M2", "");
                });
            },
            true, lBinary));
        EXPECT_EQ((std::vector<int>{2, 2}), lMaterialsAtEachModel);
        // The nodes come first here although the materials were read first, because Made has its
        // own fixed order.
        EXPECT_EQ("node node material material", Made());
        EXPECT_NE(nullptr, mReader.FindNode("Model::A"));
        EXPECT_NE(nullptr, mReader.FindNode("Model::B"));
        // The texture is in the file, but its type is not in the definitions, so it is neither
        // made nor registered.
        EXPECT_EQ(nullptr, mReader.GetObjectLayer()->ObjectFetch("Texture::T"));
    }
}

TEST_F(ObjectReading, ObjectsWithoutDefinitionsOrBlocksAreNotRead) {
    Baseline();
    ASSERT_TRUE(Read(
        [&](KVyn& f) {
            WriteDefinitions(f, {"Model"});
            WriteField(f, "Objects", NativeBody(), [&](KVyn& o) {
                // A field without a block names no object to read.
                WriteField(o, "Model", [](KVyn& v) {
                    // The field carries a name and a subtype just as a full object does; the lack
                    // of a block is the one difference from Model::Full.
                    v.FieldWriteC("Model::Bare");
                    v.FieldWriteC("");
                });
                WriteObject(o, "Model", "Model::Full", "");
            });
        },
        true));
    EXPECT_EQ("node", Made());
    EXPECT_EQ(nullptr, mReader.FindNode("Model::Bare"));

    // No "Definitions" at all: nothing is read.
    Baseline();
    ASSERT_TRUE(Read(
        [&](KVyn& f) {
            // The field holds a number instead of a block, so it can list no object type. The read
            // still succeeds, and the model below stays unread.
            WriteInts(f, "Definitions", {0});
            WriteField(f, "Objects", NativeBody(), [&](KVyn& o) { WriteObject(o, "Model", "Model::X", ""); });
        },
        true));
    EXPECT_EQ("", Made());
}

// In version 5 the models stand at the top level of the file, with neither definitions nor an
// "Objects" block around them.
TEST_F(ObjectReading, Version5ModelsAndTheirProgress) {
    mOptions->SetProgressCallback(RecordProgressReadervynobjects);
    // The options are handed to the importer as well as to the read, and taken back after it, so
    // that the importer does not keep a pointer to them.
    mImporter.SetCurrentStreamOptions(mOptions);
    gProgressReadervynobjects.clear();
    Baseline();
    ASSERT_TRUE(Read(
        [&](KVyn& f) {
            for (char const* lName : {"Model::A", "Model::B", "Model::C"}) WriteModel(f, lName, NativeBody());
            // The last model has no block: it is made and found, not registered.
            WriteField(f, "Model", [](KVyn& v) { v.FieldWriteC("Model::D"); });
        },
        false));
    mImporter.SetCurrentStreamOptions(nullptr);
    // One run over the read's two sections (models, then the passes over
    // the scene), ending at 100.
    std::vector<std::pair<std::string, float>> const lExpected = {
        {"", 0.0f},  {"Retrieving models", 0.0f}, {"", 0.0f},  {"", 12.5f},
        {"", 25.0f}, {"", 37.5f},                 {"", 50.0f}, {"", 100.0f}};
    // The models fill the first half of the range: four models share 50, so each is worth 12.5,
    // the one without a block included. The remaining half ends at 100. These values are exact in
    // binary, so comparing floats for equality is sound.
    EXPECT_EQ(lExpected, gProgressReadervynobjects);
    EXPECT_EQ("node node node node", Made());
    for (char const* lName : {"Model::A", "Model::B", "Model::C", "Model::D"})
        EXPECT_NE(nullptr, mReader.FindNode(lName)) << lName;
    // Only A, B and C count; D becomes a node that FindNode returns, but it has no entry in the
    // layer.
    EXPECT_EQ(3, Registered());
    EXPECT_EQ(nullptr, mReader.GetObjectLayer()->ObjectFetch("Model::D"));
    // Three mesh reads: the model without a block reads nothing.
    EXPECT_EQ((std::vector<std::string>{"Mesh-", "Mesh-", "Mesh-"}), mReader.mCalls);
}

TEST_F(ObjectReading, LongAndHostileListsStayBounded) {
    // Thousands of type names, mostly repeated, and objects of types that
    // are listed many times: each type is kept and read once.
    Baseline();
    ASSERT_TRUE(Read(
        [&](KVyn& f) {
            WriteField(f, "Definitions", NativeBody(), [&](KVyn& d) {
                for (int i = 0; i < 4000; ++i) {
                    // Odd numbers give "Model" 2000 times, even ones 2000 different names such as
                    // "Type0" and "Type2" that no object uses.
                    std::string lName = (i % 2) ? "Model" : "Type" + std::to_string(i);
                    WriteString(d, "ObjectType", lName.c_str());
                }
                // An entry whose value is a number, not a string, must not upset the list.
                WriteInts(d, "ObjectType", {7});
            });
            WriteField(f, "Objects", NativeBody(), [&](KVyn& o) {
                for (int i = 0; i < 300; ++i) WriteObject(o, "Model", ("Model::N" + std::to_string(i)).c_str(), "");
            });
        },
        true));
    // Reading the models once per listing would mean 2000 times 300 reads. Both the node count and
    // the mesh calls must be exactly 300.
    EXPECT_EQ(300, mManager.GetKVynNodeCount() - mNodesBefore);
    EXPECT_EQ(300u, mReader.mCalls.size());
}

TEST_F(ObjectReading, DamagedFilesReadWithoutHarm) {
    // A file with every kind, damaged byte by byte with a fixed seed; each
    // damaged copy must open or fail cleanly and read without harm.
    std::string lPath = vyntest::WriteNativeFile(mDir, "whole.vyn", 6000, true, [](KVyn& f) {
        WriteDefinitions(f, {"Model", "Material", "Texture", "Deformer", "Pose", "GenericNode", "Constraint",
                             "ControlSetPlug"});
        WriteField(f, "Objects", NativeBody(), [](KVyn& o) {
            WriteObject(o, "Model", "Model::A", "", [](KVyn& b) {
                WriteString(b, "Type", "Null");
                // Model::B is in the file and Model::C is not, so the undamaged file already holds
                // one child name that leads nowhere.
                WriteField(b, "Children", [](KVyn& v) {
                    v.FieldWriteC("Model::B");
                    v.FieldWriteC("Model::C");
                });
            });
            WriteObject(o, "Model", "Model::B", "", [](KVyn& b) { WriteString(b, "Type", "LimbNode"); });
            WriteObject(o, "Material", "Material::M", "");
            WriteObject(o, "Texture", "Texture::T", "");
            WriteObject(o, "Deformer", "Deformer::S", "Skin");
            WriteObject(o, "Pose", "Pose::P", "BindPose");
            WriteObject(o, "GenericNode", "G", "");
            WriteObject(o, "Constraint", "Character::C", "Character");
            WriteObject(o, "ControlSetPlug", "ControlSetPlug::P", "ControlSetPlug");
        });
    });
    // The second source covers the version-5 layout, with nested limits, pivots and a user
    // property for the damage to land in.
    std::string lFive = vyntest::WriteNativeFile(mDir, "five.vyn", 5800, true, [](KVyn& f) {
        WriteModel(f, "Model::A", [](KVyn& b) {
            WriteString(b, "Type", "Marker");
            WriteField(b, "Limits", NativeBody(), [](KVyn& l) { WriteInts(l, "TEnable", {1}); });
            WriteField(b, "Pivots", NativeBody(), [](KVyn& p) {
                WriteField(p, "Package", NativeBody(), [](KVyn& s) { WriteInts(s, "PivotEnabled", {1}); });
            });
            WriteField(b, "UserProperty", NativeBody(), [](KVyn& u) {
                WriteString(u, "Name", "W");
                WriteString(u, "Type", "Vector");
            });
        });
        WriteModel(f, "Model::B", [](KVyn& b) { WriteString(b, "Type", "Camera"); });
    });
    // The same seed gives the same numbers on each run, so a round that fails can be repeated.
    std::mt19937 lRandom(20261215u);
    for (int lRound = 0; lRound < 80; ++lRound) {
        // Even rounds take the version-6 file and odd rounds the version-5 one, 40 each. The bytes
        // are read anew from the intact file, so damage does not pile up from round to round.
        std::vector<uint8_t> const lBytes = vyntest::ReadBytes(lRound % 2 ? lFive : lPath);
        // Keeps size minus 27 well above zero, which the modulo below relies on.
        ASSERT_GT(lBytes.size(), 64u);
        std::vector<uint8_t> lDamaged = lBytes;
        int const lHits = 1 + static_cast<int>(lRandom() % 8);
        // Flips one random bit per hit, from offset 27 up to the last byte; the first 27 bytes
        // stay as written. Two hits on the same bit cancel each other out.
        for (int i = 0; i < lHits; ++i) lDamaged[27 + lRandom() % (lDamaged.size() - 27)] ^= uint8_t(1u << (lRandom() % 8));
        std::string lCopy = mDir.File("damaged.vyn");
        ASSERT_TRUE(vyntest::WriteBytes(lCopy, lDamaged));
        if (mReader.IsFileOpen()) mReader.FileClose();
        // A refused file is an acceptable outcome, so the round simply ends.
        if (!mReader.FileOpen(lCopy.c_str())) continue;
        // The result is ignored on purpose, since success and failure are both allowed. What
        // counts is that the call returns, on a scene that carries over from round to round.
        mReader.Read(*mScene, mOptions);
    }
}
