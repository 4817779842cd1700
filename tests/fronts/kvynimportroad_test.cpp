// The import road's answers to damaged and hostile files: a read that met a
// block it could not parse fails with the corrupted-file error, a failed
// import tells its cause, and importing never changes the file unless the
// import succeeded and the file stays as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvyntexture.h"
#include "kernel/vyn/kvyn.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "fronts/kvynimporter.h"
#include "attributes/kvynentity.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/support/scenedump.h"
#include "tests/nativeio/importtestsupport.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;

namespace {

// ---- The whole import, one byte at a time

// The version-6 layout of a group with two nodes under it, a mesh with two
// materials and a texture, and their connections, as the writer lays it out
// less most of each object's properties: a few KB to sweep.
void Field(KVyn& pFile, char const* pName, std::function<void()> const& pValues,
           std::function<void()> const& pBlock = nullptr) {
    pFile.FieldWriteBegin(pName);
    if (pValues) pValues();
    if (pBlock) {
        pFile.FieldWriteBlockBegin();
        pBlock();
        pFile.FieldWriteBlockEnd();
    }
    pFile.FieldWriteEnd();
}

bool WriteSmallScene(std::string const& pPath) {
    KVyn f;
    KVynFileHeaderInfo lInfo;
    if (!f.ProjectCreate(pPath.c_str(), true, false, &lInfo)) return false;
    auto I = [&](char const* pName, int pValue) { Field(f, pName, [&] { f.FieldWriteI(pValue); }); };
    auto C = [&](char const* pName, char const* pValue) { Field(f, pName, [&] { f.FieldWriteC(pValue); }); };
    auto Properties = [&](double pX) {
        Field(f, "Properties60", nullptr, [&] {
            Field(f, "Property", [&] {
                for (char const* lText : {"Lcl Translation", "Vector3D", "A+"}) f.FieldWriteC(lText);
                for (double lValue : {pX, 0.5, -2.0}) f.FieldWriteD(lValue);
            });
            Field(f, "Property", [&] {
                for (char const* lText : {"Visibility", "Visibility", "A+"}) f.FieldWriteC(lText);
                f.FieldWriteD(1.0);
            });
        });
    };
    auto Model = [&](char const* pName, char const* pType, double pX, std::function<void()> const& pMore) {
        Field(
            f, "Model", [&] { f.FieldWriteC(pName); f.FieldWriteC(pType); },
            [&] {
                I("Version", 231);
                Properties(pX);
                I("MultiLayer", 0);
                I("MultiTake", 1);
                Field(f, "Shading", [&] { f.FieldWriteCH('Y'); });
                C("Culling", "CullingOff");
                pMore();
            });
    };
    Field(f, "Definitions", nullptr, [&] {
        I("Version", 100);
        I("Count", 6);
        for (auto lType : {std::make_pair("Model", 3), std::make_pair("Material", 2), std::make_pair("Texture", 1)})
            Field(f, "ObjectType", [&] { f.FieldWriteC(lType.first); }, [&] { I("Count", lType.second); });
    });
    Field(f, "Objects", nullptr, [&] {
        auto lNull = [&] {
            C("Type", "Null");
            C("TypeFlags", "Null");
        };
        Model("Model::Group", "Null", 1.0, lNull);
        Model("Model::Box", "Mesh", 2.0, [&] {
            Field(f, "Vertices", [&] {
                for (double lValue : {0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0}) f.FieldWriteD(lValue);
            });
            Field(f, "PolygonVertexIndex", [&] {
                for (int lIndex : {0, 1, -3}) f.FieldWriteI(lIndex);
            });
            I("GeometryVersion", 124);
            Field(f, "Layer", [&] { f.FieldWriteI(0); }, [&] { I("Version", 100); });
        });
        Model("Model::Empty", "Null", 3.0, lNull);
        for (char const* lName : {"Material::Red", "Material::Blue"})
            Field(
                f, "Material", [&] { f.FieldWriteC(lName); f.FieldWriteC(""); },
                [&] {
                    I("Version", 101);
                    C("ShadingModel", "phong");
                    I("MultiLayer", 0);
                    Field(f, "Properties60", nullptr, [&] {
                        Field(f, "Property", [&] {
                            for (char const* lText : {"Shininess", "double", ""}) f.FieldWriteC(lText);
                            f.FieldWriteD(0.5);
                        });
                    });
                });
        Field(
            f, "Texture", [&] { f.FieldWriteC("Texture::Wood"); f.FieldWriteC("TextureVideoClip"); },
            [&] {
                C("Type", "TextureVideoClip");
                I("Version", 202);
                C("TextureName", "Texture::Wood");
                C("Media", "");
                C("FileName", "wood.png");
                C("RelativeFilename", "");
            });
    });
    Field(f, "Connections", nullptr, [&] {
        std::pair<char const*, char const*> const kLinks[] = {
            {"Model::Group", "Model::Scene"},   {"Model::Box", "Model::Group"},   {"Model::Empty", "Model::Group"},
            {"Material::Red", "Model::Box"},    {"Material::Blue", "Model::Box"}, {"Texture::Wood", "Model::Box"}};
        for (auto const& lLink : kLinks)
            Field(f, "Connect", [&] {
                f.FieldWriteC("OO");
                f.FieldWriteC(lLink.first);
                f.FieldWriteC(lLink.second);
            });
    });
    Field(f, "Takes", nullptr, [&] { C("Current", ""); });
    bool lWritten = f.GetLastErrorID() == -1;
    return f.ProjectClose() && lWritten;
}

// What a read must give back whole: the node tree with each node's kind and
// materials, and the scene's textures and materials. Values may change.
std::string Shape(KVynScene& pScene) {
    std::string lText;
    auto lOrder = vyntest::scenedump_detail::WalkNodes(pScene.GetRootNode(), &lText);
    std::vector<std::string> lPaths = vyntest::scenedump_detail::NodePaths(lOrder);
    for (size_t i = 0; i < lOrder.size(); ++i) {
        KVynNode* lNode = lOrder[i].first;
        lText += lPaths[i];
        if (KVynNodeAttribute* lAttribute = lNode->GetNodeAttribute())
            lText += " kind " + std::to_string(lAttribute->GetAttributeType());
        if (KVynMesh* lMesh = lNode->GetMesh()) {
            for (int m = 0; m < lMesh->GetMaterialCount(0); ++m)
                if (KVynMaterial* lMaterial = lMesh->GetMaterial(m, 0))
                    lText += std::string(" material ") + vyntest::scenedump_detail::Str(lMaterial->GetName());
        }
        lText += "\n";
    }
    KVynEntity* lEntity = pScene.GetEntity();
    for (int t = 0; t < lEntity->GetTextureCount(); ++t)
        lText += std::string("texture ") + vyntest::scenedump_detail::Str(lEntity->GetTexture(t)->GetName()) + "\n";
    for (int m = 0; m < lEntity->GetMaterialCount(); ++m)
        lText += std::string("material ") + vyntest::scenedump_detail::Str(lEntity->GetMaterial(m)->GetName()) + "\n";
    return lText;
}

std::vector<std::string> ListDirectory(std::string const& pPath) {
    std::vector<std::string> lNames;
    if (DIR* lDir = opendir(pPath.c_str())) {
        while (dirent* lEntry = readdir(lDir))
            if (lEntry->d_name[0] != '.') lNames.push_back(lEntry->d_name);
        closedir(lDir);
    }
    std::sort(lNames.begin(), lNames.end());
    return lNames;
}

struct ImportOutcome {
    bool mDone = false;
    int mError = -1;
    std::string mText;
    std::string mShape;
};

ImportOutcome ImportFile(KVynSdkManager& pManager, std::string const& pPath) {
    ImportOutcome lOutcome;
    KVynImporter* lImporter = pManager.CreateKVynImporter();
    KVynScene* lScene = pManager.CreateKVynScene();
    if (lImporter->Initialize(pPath.c_str())) lOutcome.mDone = lImporter->Import(*lScene, nullptr);
    lOutcome.mError = lImporter->GetLastErrorID();
    lOutcome.mText = lImporter->GetLastErrorString();
    if (lOutcome.mDone) lOutcome.mShape = Shape(*lScene);
    pManager.DestroyKVynImporter(lImporter);
    pManager.DestroyKVynScene(lScene, true);
    return lOutcome;
}

// The file's records without their names and values: per section, each
// list's instances as value types and nested blocks, in a canonical order.
// Two files with the same skeleton differ only in what no check can catch.
std::string Skeleton(std::string const& pPath) {
    KVyn lFile;
    if (!lFile.ProjectOpen(pPath.c_str(), false, false, nullptr)) return "unopenable";
    std::function<std::string()> lList = [&]() {
        std::vector<std::string> lInstances;
        for (int i = 0; i < lFile.FieldGetCount(); ++i) {
            for (int j = 0; lFile.FieldReadBegin(i, j); ++j) {
                std::string lOne;
                for (int v = lFile.FieldReadGetCount(); v > 0; --v) {
                    lOne += lFile.FieldReadGetType();
                    lFile.FieldReadCH();
                }
                if (lFile.FieldReadIsBlock()) {
                    if (lFile.FieldReadBlockBegin()) {
                        lOne += "{" + lList() + "}";
                        lFile.FieldReadBlockEnd();
                    } else {
                        lOne += "{damaged}";
                    }
                }
                lInstances.push_back(lOne);
            }
        }
        std::sort(lInstances.begin(), lInstances.end());
        std::string lText;
        for (std::string const& lOne : lInstances) lText += lOne + ";";
        return lText;
    };
    std::string lText;
    for (int s = 0; s <= lFile.ProjectGetExtensionSectionCount(); ++s) {
        if (!lFile.ProjectOpenSection(s)) return lText + "unreadable section";
        lText += "[" + lList() + "]";
        lFile.ProjectCloseSection();
    }
    return lText;
}

// Every byte of the file set to 0xFF in turn. A copy whose records still
// stand (only a name or a value changed, which nothing can check) may read
// as it reads; every other copy either fails with the corrupted-file error
// or comes back whole. Under the sanitizers and on 32-bit builds a stride
// of the bytes keeps the suite quick.
TEST(KVynImportRoad, EveryByteSweepFailsOrReadsWhole) {
#if defined(__SANITIZE_ADDRESS__) || defined(__i386__)
    size_t const kStride = 37;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    size_t const kStride = 37;
#else
    size_t const kStride = 1;
#endif
#else
    size_t const kStride = 1;
#endif
    vyntest::TempDir lDir;
    KVynSdkManager lManager;
    std::string const lBase = lDir.File("small.vyn");
    ASSERT_TRUE(WriteSmallScene(lBase));
    // The first import adds the summary, so the copies' imports write
    // nothing back.
    ImportOutcome const lIntact = ImportFile(lManager, lBase);
    ASSERT_TRUE(lIntact.mDone) << lIntact.mText;
    std::vector<uint8_t> const lBytes = vyntest::ReadBytes(lBase);
    ASSERT_EQ(lIntact.mShape, ImportFile(lManager, lBase).mShape);
    ASSERT_EQ(lBytes, vyntest::ReadBytes(lBase));
    EXPECT_EQ("<root>\nGroup kind 1\nGroup/Box kind 4\nGroup/Empty kind 1\ntexture Texture::Wood\n"
              "material Material::Red\nmaterial Material::Blue\n",
              lIntact.mShape);
    std::string const lSkeleton = Skeleton(lBase);

    int lWhole = 0, lCorrupted = 0, lValueChanges = 0;
    for (size_t lAt = 0; lAt < lBytes.size(); lAt += kStride) {
        if (lBytes[lAt] == 0xFF) continue;
        std::vector<uint8_t> lCopy = lBytes;
        lCopy[lAt] = 0xFF;
        std::string const lPath = lDir.File("copy" + std::to_string(lAt) + ".vyn");
        ASSERT_TRUE(vyntest::WriteBytes(lPath, lCopy));
        ImportOutcome const lOutcome = ImportFile(lManager, lPath);
        // The file's own words (a version it names, its encryption type)
        // are values too.
        bool const lCorruptedError =
            lOutcome.mError == KVynIO::eFileCorrupted || lOutcome.mError == KVynIO::eFileVersionNotSupportedYet ||
            (lOutcome.mError == KVynIO::eUnidentifiedError && lOutcome.mText.rfind("File is corrupted", 0) == 0);
        if (lOutcome.mDone ? lOutcome.mShape == lIntact.mShape : lCorruptedError) {
            ++(lOutcome.mDone ? lWhole : lCorrupted);
        } else if (Skeleton(lPath) == lSkeleton) {
            ++lValueChanges;
        } else if (lOutcome.mDone) {
            ADD_FAILURE() << "byte " << lAt << " imports with a part missing:\n" << lOutcome.mShape;
        } else {
            ADD_FAILURE() << "byte " << lAt << " fails with " << lOutcome.mError << " " << lOutcome.mText;
        }
        remove(lPath.c_str());
    }
    EXPECT_GT(lCorrupted, 0);
    EXPECT_GT(lWhole, 0);
    printf("%zu bytes: %d copies failed as corrupted, %d read whole, %d changed a name or a value\n",
           lBytes.size(), lCorrupted, lWhole, lValueChanges);
}

// ---- A failed import tells its cause

// Files whose header reads but whose main section does not: the import
// keeps id 7 and passes the token layer's reason on.
TEST(KVynImportRoad, FailedReadsPassTheCauseOn) {
    vyntest::TempDir lDir;
    std::string const lSound = lDir.File("sound.vyn");
    ASSERT_TRUE(WriteSmallScene(lSound));
    std::vector<uint8_t> const lBytes = vyntest::ReadBytes(lSound);
    std::string const lText = lDir.File("sound_text.vyn");
    ASSERT_TRUE(importtest::WriteSmallNativeFile(lText, false));
    std::string const lTextBytes = vyntest::ReadText(lText);
    struct Case {
        char const* mName;
        std::vector<uint8_t> mBytes;
    };
    std::vector<uint8_t> lTruncated(lBytes.begin(), lBytes.begin() + static_cast<long>(lBytes.size() / 2));
    // The main section's identifier holds other constants than its footer
    // was made from: the origin test fails.
    std::vector<uint8_t> lOtherFooter = lBytes;
    static char const kId[] = "FileId";
    auto lAt = std::search(lOtherFooter.begin(), lOtherFooter.end(), kId, kId + 6);
    ASSERT_NE(lOtherFooter.end(), lAt);
    size_t const lValue = static_cast<size_t>(lAt - lOtherFooter.begin()) + 6 + 5;  // 'R' and its length word
    for (size_t i = lValue; i < lValue + 16; ++i) lOtherFooter[i] ^= 0x5A;
    std::string lUnclosed = lTextBytes.substr(0, lTextBytes.rfind('}'));
    std::vector<Case> const lCases = {
        {"truncated binary", lTruncated},
        {"other footer constants", lOtherFooter},
        {"text with an unclosed block", std::vector<uint8_t>(lUnclosed.begin(), lUnclosed.end())},
    };
    KVynSdkManager lManager;
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        std::string const lPath = lDir.File("case.vyn");
        ASSERT_TRUE(vyntest::WriteBytes(lPath, lCase.mBytes));
        for (bool lFetchFirst : {false, true}) {
            KVynImporter* lImporter = lManager.CreateKVynImporter();
            KVynScene* lScene = lManager.CreateKVynScene();
            EXPECT_TRUE(lImporter->Initialize(lPath.c_str()));
            KStreamOptionsVyn lOptions;
            EXPECT_FALSE(lImporter->Import(*lScene, lFetchFirst ? &lOptions : nullptr));
            EXPECT_EQ(KVynIO::eUnidentifiedError, lImporter->GetLastErrorID());
            EXPECT_STREQ("File is corrupted", lImporter->GetLastErrorString());
            lManager.DestroyKVynImporter(lImporter);
            lManager.DestroyKVynScene(lScene, true);
        }
        EXPECT_EQ(lCase.mBytes, vyntest::ReadBytes(lPath));
    }
}

// ---- The file is written back only after an import that succeeded

struct FileState {
    std::vector<uint8_t> mBytes;
    ino_t mInode = 0;
    mode_t mMode = 0;
    uid_t mOwner = 0;
    gid_t mGroup = 0;
};

FileState StateOf(std::string const& pPath) {
    FileState lState;
    struct stat lStat;
    if (stat(pPath.c_str(), &lStat) != 0) return lState;
    lState.mBytes = vyntest::ReadBytes(pPath);
    lState.mInode = lStat.st_ino;
    lState.mMode = lStat.st_mode & 07777;
    lState.mOwner = lStat.st_uid;
    lState.mGroup = lStat.st_gid;
    return lState;
}

bool Import(KVynSdkManager& pManager, std::string const& pPath, char const* pPassword, int* pError = nullptr) {
    KVynImporter* lImporter = pManager.CreateKVynImporter();
    KVynScene* lScene = pManager.CreateKVynScene();
    bool lDone = lImporter->Initialize(pPath.c_str());
    if (pPassword) lImporter->SetPassword(pPassword);
    lDone = lDone && lImporter->Import(*lScene, nullptr);
    if (pError) *pError = lImporter->GetLastErrorID();
    pManager.DestroyKVynImporter(lImporter);
    pManager.DestroyKVynScene(lScene, true);
    return lDone;
}

TEST(KVynImportRoad, WrongPasswordLeavesTheFileAsItWas) {
    vyntest::TempDir lDir;
    std::string const lPath = lDir.File("protected.vyn");
    ASSERT_TRUE(importtest::WriteSmallNativeFile(lPath, true, false, "secret"));
    FileState const lBefore = StateOf(lPath);
    KVynSdkManager lManager;
    int lError = -1;
    EXPECT_FALSE(Import(lManager, lPath, "wrong", &lError));
    EXPECT_EQ(KVynIO::ePasswordError, lError);
    FileState const lAfter = StateOf(lPath);
    EXPECT_EQ(lBefore.mBytes, lAfter.mBytes);
    EXPECT_EQ(lBefore.mInode, lAfter.mInode);
    // Nothing is left beside it either.
    EXPECT_EQ(std::vector<std::string>{"protected.vyn"}, ListDirectory(lDir.Path()));

    // The right password: the summary is added, the mode kept.
    ASSERT_EQ(0, chmod(lPath.c_str(), 0640));
    EXPECT_TRUE(Import(lManager, lPath, "secret", &lError));
    FileState const lWritten = StateOf(lPath);
    EXPECT_GT(lWritten.mBytes.size(), lBefore.mBytes.size());
    EXPECT_EQ(static_cast<mode_t>(0640), lWritten.mMode);
    EXPECT_EQ(std::vector<std::string>{"protected.vyn"}, ListDirectory(lDir.Path()));
}

// A file the replacement could not keep as it was is left untouched, and
// the import goes on.
TEST(KVynImportRoad, FilesAReplacementWouldChangeStayUntouched) {
    vyntest::TempDir lDir;
    KVynSdkManager lManager;
    std::string const lLinked = lDir.File("linked.vyn");
    std::string const lOther = lDir.File("other_name.vyn");
    ASSERT_TRUE(WriteSmallScene(lLinked));
    ASSERT_EQ(0, link(lLinked.c_str(), lOther.c_str()));
    FileState const lBefore = StateOf(lLinked);
    EXPECT_TRUE(Import(lManager, lLinked, nullptr));
    FileState const lAfter = StateOf(lLinked);
    EXPECT_EQ(lBefore.mBytes, lAfter.mBytes);
    EXPECT_EQ(lBefore.mInode, lAfter.mInode);
    EXPECT_EQ(lBefore.mInode, StateOf(lOther).mInode);

    // One link: the summary goes in, with owner, group and mode kept.
    std::string const lSingle = lDir.File("single.vyn");
    ASSERT_TRUE(WriteSmallScene(lSingle));
    ASSERT_EQ(0, chmod(lSingle.c_str(), 0604));
    bool const lRoot = geteuid() == 0;
    if (lRoot) {
        ASSERT_EQ(0, chown(lSingle.c_str(), 4321, 5432));
    }
    FileState const lSingleBefore = StateOf(lSingle);
    EXPECT_TRUE(Import(lManager, lSingle, nullptr));
    FileState const lSingleAfter = StateOf(lSingle);
    EXPECT_GT(lSingleAfter.mBytes.size(), lSingleBefore.mBytes.size());
    EXPECT_EQ(static_cast<mode_t>(0604), lSingleAfter.mMode);
    EXPECT_EQ(lSingleBefore.mOwner, lSingleAfter.mOwner);
    EXPECT_EQ(lSingleBefore.mGroup, lSingleAfter.mGroup);
}

}  // namespace
