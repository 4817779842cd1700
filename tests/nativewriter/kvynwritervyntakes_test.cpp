// The takes section of both native writers: which takes and objects are
// written, the gathered time spans and the take infos they fill, the
// current take kept, the object blocks of each layout, the version-5
// shininess scaling (file only, the scene's curve untouched) and its
// reading back, the animated-channel tables, progress, hostile take names,
// stale take files beside the target, and round trips of animated nodes in
// every form and layout.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "attributes/kvynentity.h"
#include "attributes/kvyngenericnode.h"
#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynnull.h"
#include "attributes/kvyntexture.h"
#include "character/kvyncharacter.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvekey.h"
#include "curves/kfcurvenode.h"
#include "kernel/vyn/kvyn.h"
#include "kernel/vyn/kvynfileheaderinfo.h"
#include "nativeio/ivynobject.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "fronts/kvynexporter.h"
#include "fronts/kvynimporter.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "nativewriter/kvynanimatedchannels.h"
#include "nativewriter/kvynwritervyn.h"
#include "nativewriter/kvynwritervyn6.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakeinfo.h"
#include "scene/kvyntakenode.h"
#include "tests/nativewriter/writerblocks.h"
#include "tests/nativewriter/writermesh.h"
#include "tests/support/curvekeys.h"
#include "tests/support/fieldtree.h"
#include "tests/support/scenedump.h"
#include "tests/support/smallstack.h"
#include "tests/support/testsupport.h"
#include "tests/support/writerroundtrip.h"

using namespace vynsdk_400;
using Lines = std::vector<std::string>;

namespace {

int64_t const kSecond = KTime::kOneSecond;

KVynTakeNode* TakeOf(KVynTakeNodeContainer& pObject, char const* pTake) {
    for (int i = 0; i < pObject.GetTakeNodeCount(); ++i)
        if (KString(pObject.GetTakeNodeName(i)) == pTake) return pObject.GetTakeNode(i);
    return nullptr;
}

void Key(KFCurve* pCurve, double pSeconds, float pValue) {
    ASSERT_NE(nullptr, pCurve);
    vyntest::AddKey(pCurve, vyntest::Seconds(pSeconds), pValue);
}

// A cubic key with user tangents, so tangents reach the file.
void UserKey(KFCurve* pCurve, double pSeconds, float pValue, float pRight, float pNextLeft) {
    ASSERT_NE(nullptr, pCurve);
    KFCurveKey lKey;
    lKey.Set(vyntest::Seconds(pSeconds), pValue, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, pRight, pNextLeft);
    pCurve->KeyModifyBegin();
    pCurve->KeyAdd(vyntest::Seconds(pSeconds), lKey);
    pCurve->KeyModifyEnd();
}

// The lines of the first block whose head line starts with pHead at the
// indent, its closing line included; empty when there is none.
std::string Block(std::string const& pDump, std::string const& pHead, int pIndent = 0) {
    std::string const lIndent(static_cast<size_t>(pIndent), ' ');
    std::string const lStart = lIndent + pHead;
    size_t lAt = 0;
    while (lAt < pDump.size()) {
        size_t lEnd = pDump.find('\n', lAt);
        if (lEnd == std::string::npos) lEnd = pDump.size();
        if (pDump.compare(lAt, lStart.size(), lStart) == 0) {
            size_t const lClose = pDump.find("\n" + lIndent + "}\n", lAt);
            if (lClose == std::string::npos) return pDump.substr(lAt);
            return pDump.substr(lAt, lClose + lIndent.size() + 3 - lAt);
        }
        lAt = lEnd + 1;
    }
    return "";
}

// The main section's "Takes" block and the summary's of a file.
std::string MainTakes(std::string const& pPath) { return Block(vyntest::DumpFieldTree(pPath), "Takes:"); }
std::string SummaryTakes(std::string const& pPath) {
    std::string const lDump = vyntest::DumpFieldTree(pPath);
    size_t const lAt = lDump.find("--- section 1\n");
    return lAt == std::string::npos ? "" : Block(lDump.substr(lAt), "Takes:", 2);
}

size_t Count(std::string const& pText, std::string const& pPart) {
    size_t lCount = 0;
    for (size_t lAt = pText.find(pPart); lAt != std::string::npos; lAt = pText.find(pPart, lAt + 1)) ++lCount;
    return lCount;
}

std::vector<std::string> DirectoryEntries(std::string const& pPath) {
    std::vector<std::string> lNames;
    if (DIR* lDir = opendir(pPath.c_str())) {
        while (dirent* lEntry = readdir(lDir))
            if (std::strcmp(lEntry->d_name, ".") && std::strcmp(lEntry->d_name, "..")) lNames.push_back(lEntry->d_name);
        closedir(lDir);
    }
    std::sort(lNames.begin(), lNames.end());
    return lNames;
}

// The bytes of a curve: default value, then each key record.
std::vector<uint8_t> CurveBytes(KFCurve* pCurve) {
    std::vector<uint8_t> lBytes;
    float const lDefault = pCurve->GetValue();
    lBytes.insert(lBytes.end(), reinterpret_cast<uint8_t const*>(&lDefault),
                  reinterpret_cast<uint8_t const*>(&lDefault) + sizeof(lDefault));
    for (int k = 0; k < pCurve->KeyGetCount(); ++k) {
        KFCurveKey const* lKey = pCurve->KeyGetPtr(k);
        lBytes.insert(lBytes.end(), reinterpret_cast<uint8_t const*>(lKey),
                      reinterpret_cast<uint8_t const*>(lKey) + sizeof(KFCurveKey));
    }
    return lBytes;
}

// A native file holding only a "Comments" field, under a name without the
// extension the token layer adds.
bool WriteStaleTakeFile(std::string const& pPath) {
    KVynFileHeaderInfo lInfo;
    lInfo.mVersion = 6000;
    KVyn lStale;
    std::string const lMade = pPath + ".vyn";
    if (!lStale.ProjectCreate(lMade.c_str(), true, false, &lInfo)) return false;
    lStale.FieldWriteBegin("Comments");
    lStale.FieldWriteC("stale");
    lStale.FieldWriteEnd();
    return lStale.ProjectClose() && std::rename(lMade.c_str(), pPath.c_str()) == 0;
}

// Writers of both layouts with the hooks the tests need: a scene that
// refuses take infos, and the channel tables in sight.
template <class Writer>
class TestWriter : public vyntest::BlockWriter<Writer> {
public:
    using vyntest::BlockWriter<Writer>::BlockWriter;
    bool StoreTakeInfo(KVynScene& pScene, KVynTakeInfo const& pInfo) override {
        return !mRefuseTakeInfos && Writer::StoreTakeInfo(pScene, pInfo);
    }
    KSet& TextureChannels() { return this->mTextureChannels; }
    KSet& MaterialChannels() { return this->mMaterialChannels; }
    bool mRefuseTakeInfos = false;
};

// An exporter that keeps every progress report.
class RecordingExporter : public KVynExporter {
public:
    using KVynExporter::KVynExporter;
    void ProgressUpdate(char const*, char const* pMessage, char const*, float pPercent) override {
        mReports.emplace_back(pMessage ? pMessage : "", pPercent);
    }
    std::vector<std::pair<std::string, float>> mReports;
};

// A reader whose options the tests set, to read one section alone.
class TakeReader : public KVynReaderVyn {
public:
    using KVynReaderVyn::KVynReaderVyn;
    using KVynReaderVyn::mOptions;
};

struct TakeWriting : ::testing::Test {
    TakeWriting() : mScene(mManager.CreateKVynScene()) {}

    KVynNode* AddNode(char const* pName, KVynNode* pParent = nullptr) {
        KVynNode* lNode = mManager.CreateKVynNode(pName);
        EXPECT_TRUE((pParent ? pParent : mScene->GetRootNode())->AddChild(lNode));
        return lNode;
    }
    KVynMaterial* AddMaterial(char const* pName) {
        KVynMaterial* lMaterial = mManager.CreateKVynMaterial(pName);
        EXPECT_TRUE(mScene->GetEntity()->AddMaterial(lMaterial));
        return lMaterial;
    }
    KVynTexture* AddTexture(char const* pName) {
        KVynTexture* lTexture = mManager.CreateKVynTexture(pName);
        EXPECT_TRUE(mScene->GetEntity()->AddTexture(lTexture));
        return lTexture;
    }
    void SetSpans(char const* pTake, int64_t pLocalStart, int64_t pLocalStop, int64_t pReferenceStart,
                  int64_t pReferenceStop, bool pSelect = true) {
        KVynTakeInfo lInfo;
        lInfo.mName = pTake;
        lInfo.mImportName = pTake;
        lInfo.mSelect = pSelect;
        lInfo.mLocalTimeSpanStart = KTime(pLocalStart);
        lInfo.mLocalTimeSpanStop = KTime(pLocalStop);
        lInfo.mReferenceTimeSpanStart = KTime(pReferenceStart);
        lInfo.mReferenceTimeSpanStop = KTime(pReferenceStop);
        ASSERT_TRUE(mScene->SetTakeInfo(lInfo));
    }
    std::string Path(char const* pStem, int pLayout, int pMode) {
        return mDir.File(std::string(pStem) + std::to_string(mFiles++) + "_" + std::to_string(pLayout) +
                         std::to_string(pMode) + ".vyn");
    }
    std::string Write(int pLayout, int pMode, char const* pStem = "t") {
        std::string const lPath = Path(pStem, pLayout, pMode);
        vyntest::WriteResult lResult = vyntest::WriteWithWriter(mManager, *mScene, pLayout, pMode, lPath);
        EXPECT_TRUE(lResult.Ok()) << lResult.mText;
        return lPath;
    }
    // Writes through a writer of the test's own making.
    template <class Writer>
    bool WriteWith(Writer& pWriter, std::string const& pPath, int pMode = 1) {
        pWriter.SetExportMode(static_cast<KVynWriterVynCommon::EExportMode>(pMode));
        KStreamOptionsVyn lOptions;
        bool lOk = pWriter.FileCreate(pPath.c_str()) && pWriter.Write(*mScene, &lOptions);
        return pWriter.FileClose() && lOk;
    }

    vyntest::TempDir mDir;
    KVynSdkManager mManager;
    KVynScene* mScene;
    int mFiles = 0;
};

// ---- Which takes are written, with which spans

TEST_F(TakeWriting, OnlyTheDefaultTakeWritesCurrentAndNoTake) {
    AddNode("A");
    for (int lLayout : {5, 6}) {
        SCOPED_TRACE(lLayout);
        std::string const lTakes = MainTakes(Write(lLayout, 1));
        EXPECT_EQ(Lines{"Current: "}, vyntest::FieldLines(lTakes, "Current")) << lTakes;
        EXPECT_TRUE(vyntest::FieldLines(lTakes, "Take").empty()) << lTakes;
        EXPECT_EQ(std::string::npos, lTakes.find("FileName"));
    }
}

// A take without a take info gets one stored; spans unset in it are filled
// with the interval gathered over the section so far (0 to 1 s when
// nothing is keyed), set ones are written as they are; a take flagged off
// is left out; no "FileName" in any case.
TEST_F(TakeWriting, TimeSpansTable) {
    struct Row {
        char const* mWhat;
        void (*mBuild)(TakeWriting&);
        Lines mLocal;      // "LocalTime" of each take written
        Lines mReference;  // "ReferenceTime" of each take written
    };
    static std::string const S1 = std::to_string(kSecond);
    auto lSpan = [](double a, double b) {
        return "LocalTime: " + std::to_string(static_cast<int64_t>(a * kSecond)) + " " +
               std::to_string(static_cast<int64_t>(b * kSecond));
    };
    auto lRef = [](double a, double b) {
        return "ReferenceTime: " + std::to_string(static_cast<int64_t>(a * kSecond)) + " " +
               std::to_string(static_cast<int64_t>(b * kSecond));
    };
    Row const kRows[] = {
        {"nothing keyed: 0 to 1 s",
         [](TakeWriting& t) {
             t.AddNode("A");
             t.mScene->CreateTake("Take 001");
         },
         {lSpan(0, 1)},
         {lRef(0, 1)}},
        {"a second unset take gets the union",
         [](TakeWriting& t) {
             KVynNode* lA = t.AddNode("A");
             t.mScene->CreateTake("Take 001");
             t.mScene->CreateTake("Take 002");
             Key(TakeOf(*lA, "Take 001")->GetTranslationX(), 2, 1.0f);
             Key(TakeOf(*lA, "Take 001")->GetTranslationX(), 4, 2.0f);
             Key(TakeOf(*lA, "Take 002")->GetTranslationX(), 1, 1.0f);
             Key(TakeOf(*lA, "Take 002")->GetTranslationX(), 3, 2.0f);
         },
         {lSpan(2, 4), lSpan(1, 4)},
         {lRef(2, 4), lRef(1, 4)}},
        {"keys deep in the tree count",
         [](TakeWriting& t) {
             KVynNode* lLeaf = t.AddNode("C", t.AddNode("B", t.AddNode("A")));
             t.mScene->CreateTake("Take 001");
             Key(TakeOf(*lLeaf, "Take 001")->GetScaleY(), 0.5, 1.0f);
             Key(TakeOf(*lLeaf, "Take 001")->GetScaleY(), 1.5, 2.0f);
         },
         {lSpan(0.5, 1.5)},
         {lRef(0.5, 1.5)}},
        // The first take's gathered interval was empty, so 0 to 1 s,
        // which the second's keys widen.
        {"set spans are kept and gather nothing",
         [](TakeWriting& t) {
             KVynNode* lA = t.AddNode("A");
             t.mScene->CreateTake("Take 001");
             t.mScene->CreateTake("Take 002");
             Key(TakeOf(*lA, "Take 001")->GetTranslationX(), 5, 1.0f);
             Key(TakeOf(*lA, "Take 001")->GetTranslationX(), 6, 1.0f);
             t.SetSpans("Take 001", 10 * kSecond, 20 * kSecond, 11 * kSecond, 12 * kSecond);
             Key(TakeOf(*lA, "Take 002")->GetTranslationX(), 1, 1.0f);
             Key(TakeOf(*lA, "Take 002")->GetTranslationX(), 2, 1.0f);
         },
         {lSpan(10, 20), lSpan(0, 2)},
         {lRef(11, 12), lRef(0, 2)}},
        {"only the unset span is filled",
         [](TakeWriting& t) {
             KVynNode* lA = t.AddNode("A");
             t.mScene->CreateTake("Take 001");
             Key(TakeOf(*lA, "Take 001")->GetTranslationX(), 1, 1.0f);
             Key(TakeOf(*lA, "Take 001")->GetTranslationX(), 2, 1.0f);
             t.SetSpans("Take 001", 0, 7 * kSecond, 0, 0);
         },
         {lSpan(0, 7)},
         {lRef(1, 2)}},
        {"the camera switcher's keys count",
         [](TakeWriting& t) {
             t.AddNode("A");
             t.mScene->CreateTake("Take 001");
             KVynTakeNode* lTake = TakeOf(*t.mScene->GetCameraSwitcher(), "Take 001");
             ASSERT_NE(nullptr, lTake);
             Key(lTake->GetCameraIndex(), 3, 1.0f);
             Key(lTake->GetCameraIndex(), 8, 2.0f);
         },
         {lSpan(3, 8)},
         {lRef(3, 8)}},
        {"a take flagged off is left out",
         [](TakeWriting& t) {
             t.AddNode("A");
             t.mScene->CreateTake("Off");
             t.mScene->CreateTake("Take 001");
             t.SetSpans("Off", 0, 0, 0, 0, false);
         },
         {lSpan(0, 1)},
         {lRef(0, 1)}},
    };
    for (Row const& lRow : kRows) {
        for (int lLayout : {5, 6}) {
            SCOPED_TRACE(std::string(lRow.mWhat) + " layout " + std::to_string(lLayout));
            KVynScene* lScene = mManager.CreateKVynScene();
            std::swap(lScene, mScene);
            lRow.mBuild(*this);
            std::string const lTakes = MainTakes(Write(lLayout, 1));
            EXPECT_EQ(lRow.mLocal, vyntest::FieldLines(lTakes, "LocalTime")) << lTakes;
            EXPECT_EQ(lRow.mReference, vyntest::FieldLines(lTakes, "ReferenceTime")) << lTakes;
            EXPECT_EQ(lRow.mLocal.size(), vyntest::FieldLines(lTakes, "Take").size());
            EXPECT_EQ(std::string::npos, lTakes.find("Take: Off"));
            EXPECT_EQ(std::string::npos, lTakes.find("FileName"));
            // The spans written are the take infos' now.
            KArrayTemplate<KString*> lNames;
            mScene->FillTakeNameArray(lNames);
            size_t lWritten = 0;
            for (int i = 0; i < lNames.GetCount(); ++i) {
                KVynTakeInfo* lInfo = mScene->GetTakeInfo(*lNames[i]);
                if (*lNames[i] != "Default" && *lNames[i] != "Off" && lWritten < lRow.mLocal.size()) {
                    ASSERT_NE(nullptr, lInfo);
                    EXPECT_EQ(lRow.mLocal[lWritten], "LocalTime: " + std::to_string(lInfo->mLocalTimeSpanStart.Get()) +
                                                         " " + std::to_string(lInfo->mLocalTimeSpanStop.Get()));
                    ++lWritten;
                }
                delete lNames[i];
            }
            std::swap(lScene, mScene);
            mManager.DestroyKVynScene(lScene, true);
        }
    }
}

// A scene that does not keep the take info made for a take still gets the
// take written, from a take info of the writer's own.
TEST_F(TakeWriting, RefusedTakeInfoFallsBackOnALocalOne) {
    KVynNode* lA = AddNode("A");
    mScene->CreateTake("Take 001");
    Key(TakeOf(*lA, "Take 001")->GetTranslationX(), 1, 1.0f);
    for (int lLayout : {5, 6}) {
        SCOPED_TRACE(lLayout);
        KVynExporter lExporter(mManager);
        std::string const lPath = Path("refused", lLayout, 1);
        bool lOk = false;
        if (lLayout == 5) {
            TestWriter<KVynWriterVyn> lWriter(mManager, lExporter);
            lWriter.mRefuseTakeInfos = true;
            lOk = WriteWith(lWriter, lPath);
        } else {
            TestWriter<KVynWriterVyn6> lWriter(mManager, lExporter);
            lWriter.mRefuseTakeInfos = true;
            lOk = WriteWith(lWriter, lPath);
        }
        ASSERT_TRUE(lOk);
        std::string const lTakes = MainTakes(lPath);
        EXPECT_EQ(Lines{"Take: Take 001 {"}, vyntest::FieldLines(lTakes, "Take")) << lTakes;
        EXPECT_EQ(Lines{"LocalTime: " + std::to_string(kSecond) + " " + std::to_string(kSecond)},
                  vyntest::FieldLines(lTakes, "LocalTime"));
        EXPECT_NE(std::string::npos, lTakes.find("Model: Model::A {"));
        EXPECT_EQ(nullptr, mScene->GetTakeInfo(KString("Take 001")));
    }
}

// M20: the take current when the write began is the current take of both
// "Takes" blocks and of the scene afterwards, although the section made
// each take to gather current in turn; every object's current take node
// and the scene's error are as they were.
TEST_F(TakeWriting, CurrentTakeIsKeptThroughTheSection) {
    KVynNode* lA = AddNode("A");
    KVynNode* lB = AddNode("B");
    for (char const* lTake : {"Take 001", "Take 002", "Take 003"}) ASSERT_TRUE(mScene->CreateTake(lTake));
    KVynNode* lLate = AddNode("Late");  // holds only "Default": the scene's take change fails on it
    mScene->SetCurrentTake("Take 002");
    lB->SetCurrentTakeNode("Take 003");  // out of step with the scene on purpose
    mScene->GetError().ClearLastError();
    for (int lLayout : {5, 6}) {
        for (int lMode : {0, 1}) {
            SCOPED_TRACE(std::to_string(lLayout) + " mode " + std::to_string(lMode));
            for (char const* lTake : {"Take 001", "Take 002", "Take 003"}) SetSpans(lTake, 0, 0, 0, 0);
            std::string const lPath = Write(lLayout, lMode);
            EXPECT_EQ(Lines{"Current: Take 002"}, vyntest::FieldLines(MainTakes(lPath), "Current"));
            if (lMode == 1) {
                EXPECT_EQ(Lines{"Current: Take 002"}, vyntest::FieldLines(SummaryTakes(lPath), "Current"));
            }
            EXPECT_STREQ("Take 002", mScene->GetCurrentTakeName());
            EXPECT_STREQ("Take 002", lA->GetCurrentTakeNodeName());
            EXPECT_STREQ("Take 003", lB->GetCurrentTakeNodeName());
            EXPECT_STREQ("Default", lLate->GetCurrentTakeNodeName());
            EXPECT_EQ(-1, mScene->GetLastErrorID()) << mScene->GetLastErrorString();
        }
    }
}

// ---- The blocks of one take

// Each layout's groups in order, with the comments of the text form; the
// version-6 layout adds generic nodes and characters and, like version 5,
// the camera switcher's block.
TEST_F(TakeWriting, ObjectBlocksOfEachLayout) {
    KVynNode* lA = AddNode("A");
    AddTexture("Tex");
    AddMaterial("Mat");
    KVynGenericNode* lGeneric = mManager.CreateKVynGenericNode("Gen");
    ASSERT_TRUE(mScene->GetEntity()->AddGenericNode(lGeneric));
    KVynCharacter* lCharacter = mScene->GetCharacter(mScene->CreateCharacter("Hero"));
    ASSERT_NE(nullptr, lCharacter);
    ASSERT_TRUE(mScene->CreateTake("Take 001"));
    ASSERT_NE(nullptr, lGeneric->CreateTakeNode("Take 001"));
    ASSERT_NE(nullptr, lCharacter->CreateTakeNode("Take 001"));
    Key(TakeOf(*lA, "Take 001")->GetTranslationX(), 1, 1.0f);
    KVynTakeInfo lInfo;
    lInfo.mName = "Take 001";
    lInfo.mDescription = "a walk";
    ASSERT_TRUE(mScene->SetTakeInfo(lInfo));
    std::string const lSwitcher = mScene->GetCameraSwitcher()->GetName();
    struct Expected {
        int mLayout;
        Lines mOrder;
        Lines mComments;  // in the order written
    } const kExpected[] = {
        {5,
         {"LocalTime", "ReferenceTime", "Comments", "Model", "Texture", "Material"},
         {";Models animation", ";Textures animation", ";Materials animation"}},
        {6,
         {"LocalTime", "ReferenceTime", "Comments", "Model", "GenericNode", "Constraint", "Texture", "Material"},
         {";Models animation", ";Generic nodes animation", ";Character nodes animation", ";Textures animation",
          ";Materials animation"}},
    };
    for (Expected const& lCase : kExpected) {
        SCOPED_TRACE(lCase.mLayout);
        std::string const lPath = Write(lCase.mLayout, 0);
        EXPECT_EQ(lCase.mOrder, vyntest::TextFieldOrder(lPath, "Take"));
        std::string const lText = vyntest::ReadText(lPath);
        size_t lAt = lText.find(";Takes and animation section");
        ASSERT_NE(std::string::npos, lAt);
        for (std::string const& lComment : lCase.mComments) {
            size_t const lNext = lText.find(lComment, lAt);
            ASSERT_NE(std::string::npos, lNext) << lComment;
            lAt = lNext;
        }
        EXPECT_EQ(1u, Count(lText, ";----------------------------------------------------\n;Textures") +
                          Count(lText, ";Textures animation\n"));
        std::string const lTakes = MainTakes(lPath);
        std::string const lTake = Block(lTakes, "Take: Take 001", 2);
        // The switcher's block comes first, then the root's children.
        Lines const lModels = vyntest::FieldLines(lTake, "Model");
        ASSERT_EQ(2u, lModels.size()) << lTake;
        EXPECT_EQ("Model: " + lSwitcher + " {", lModels[0]);
        EXPECT_EQ("Model: Model::A {", lModels[1]);
        EXPECT_EQ(Lines{"Comments: a walk"}, vyntest::FieldLines(lTake, "Comments"));
        // Every object block holds its version beside its channels.
        for (char const* lHead : {"Model: Model::A", "Texture: Texture::Tex", "Material: Material::Mat"}) {
            std::string const lObject = Block(lTake, lHead, 4);
            EXPECT_EQ(Lines{"Version: 1.1"}, vyntest::FieldLines(lObject, "Version")) << lHead;
            EXPECT_NE(std::string::npos, lObject.find("Channel: ")) << lHead;
        }
    }
}

// A node without a take node of the take writes no block; the walk writes
// a node's children before its next sibling, after the switcher's block.
TEST_F(TakeWriting, TakeNodeBlocksByWhatTheObjectHolds) {
    KVynNode* lA = AddNode("A");
    KVynNode* lA1 = AddNode("A1", lA);
    AddNode("B");
    ASSERT_TRUE(mScene->CreateTake("Take 001"));
    AddNode("Late", lA1);  // made after the take: only "Default"
    for (int lLayout : {5, 6}) {
        SCOPED_TRACE(lLayout);
        std::string const lTake = Block(MainTakes(Write(lLayout, 1)), "Take: Take 001", 2);
        Lines const lModels = vyntest::FieldLines(lTake, "Model");
        ASSERT_EQ(4u, lModels.size()) << lTake;
        EXPECT_EQ((Lines{"Model: Model::A {", "Model: Model::A1 {", "Model: Model::B {"}),
                  Lines(lModels.begin() + 1, lModels.end()));
        EXPECT_EQ(std::string::npos, lTake.find("Model::Late"));
    }
}

// Writing a take leaves the objects' pending default takes as they were:
// the default take writes no channels, so none are made to find that out.
// The section reads the same once they are made.
TEST_F(TakeWriting, TakesMakeNoDefaultChannels) {
    KVynNode* lA = AddNode("A");
    KVynNode* lB = AddNode("B");
    ASSERT_TRUE(mScene->CreateTake("Take 001"));
    KVynTakeNode* lTake = TakeOf(*lA, "Take 001");
    ASSERT_NE(nullptr, lTake);
    Key(lTake->GetTranslationX(), 0.0, 1.0f);
    Key(lTake->GetTranslationX(), 1.0, 2.0f);
    ASSERT_TRUE(lA->IsDefaultTakePending() && lB->IsDefaultTakePending());
    std::string lPending[2];
    for (int lMode : {0, 1}) {
        SCOPED_TRACE(lMode);
        lPending[lMode] = MainTakes(Write(6, lMode));
        EXPECT_TRUE(lA->IsDefaultTakePending());
        EXPECT_TRUE(lB->IsDefaultTakePending());
        EXPECT_NE(std::string::npos, lPending[lMode].find("Model: Model::B")) << lPending[lMode];
        EXPECT_EQ(0, lA->GetCurrentTakeNodeIndex());
    }
    ASSERT_NE(nullptr, lA->GetDefaultTakeNode());
    ASSERT_NE(nullptr, lB->GetDefaultTakeNode());
    for (int lMode : {0, 1}) EXPECT_EQ(lPending[lMode], MainTakes(Write(6, lMode))) << lMode;
}

struct TakeNodeBlocks : vyntest::WriterBlockTest {};

// Called alone: an object without a take node of the take writes nothing
// and says so; one whose take node of that name is its default one writes
// only "Version".
TEST_F(TakeNodeBlocks, DirectCalls) {
    KVynNode* lA = AddNode("A");
    ASSERT_TRUE(mSourceScene->CreateTake("Take 001"));
    KVynNode* lLate = AddNode("Late");
    for (bool lVersion5 : {true, false}) {
        SCOPED_TRACE(lVersion5);
        bool lWritten[2] = {true, false};
        std::string const lPath = WriteFile(lVersion5, true, [&](KVynWriterVynCommon& w) {
            lWritten[0] = w.WriteTakeNode(*lLate, "Take 001", "Model", false);
            lWritten[1] = w.WriteTakeNode(*lA, "Default", "Model", false);
        });
        EXPECT_FALSE(lWritten[0]);
        EXPECT_TRUE(lWritten[1]);
        std::string const lDump = vyntest::DumpFieldTree(lPath);
        EXPECT_EQ(std::string::npos, lDump.find("Model::Late"));
        std::string const lIndent(lVersion5 ? 0 : 2, ' ');
        EXPECT_NE(std::string::npos,
                  lDump.find(lIndent + "Model: Model::A {\n" + lIndent + "  Version: 1.1\n" + lIndent + "}\n"))
            << lDump;
    }
}

// Objects whose take nodes stand in another order than the scene's take
// list still get each take's own channels.
TEST_F(TakeWriting, TakesAreFoundWhateverTheObjectsOrder) {
    KVynNode* lA = AddNode("A");
    KVynNode* lB = AddNode("B");
    ASSERT_NE(nullptr, lA->CreateTakeNode("One"));
    ASSERT_NE(nullptr, lA->CreateTakeNode("Two"));
    ASSERT_NE(nullptr, lB->CreateTakeNode("Two"));
    ASSERT_NE(nullptr, lB->CreateTakeNode("One"));
    Key(TakeOf(*lA, "One")->GetTranslationX(), 1, 11.0f);
    Key(TakeOf(*lA, "Two")->GetTranslationX(), 1, 12.0f);
    Key(TakeOf(*lB, "One")->GetTranslationX(), 1, 21.0f);
    Key(TakeOf(*lB, "Two")->GetTranslationX(), 1, 22.0f);
    for (int lLayout : {5, 6}) {
        SCOPED_TRACE(lLayout);
        std::string const lTakes = MainTakes(Write(lLayout, 1));
        for (char const* lTake : {"One", "Two"}) {
            std::string const lBlock = Block(lTakes, std::string("Take: ") + lTake, 2);
            for (char const* lNode : {"A", "B"}) {
                std::string const lModel = Block(lBlock, std::string("Model: Model::") + lNode, 4);
                std::string const lValue =
                    std::to_string((lNode[0] == 'A' ? 10 : 20) + (std::string(lTake) == "One" ? 1 : 2));
                EXPECT_NE(std::string::npos, lModel.find("Key: " + std::to_string(kSecond) + " " + lValue + " "))
                    << lTake << " " << lNode << "\n"
                    << lModel;
            }
        }
    }
}

// ---- Shininess (M14)

struct ShininessCase {
    std::vector<float> mKeys = {0.5f, 0.3f, 0.7f};
    float mDefault = 0.25f;
};

// Version 5 writes a material take's shininess keys, tangents and default
// times 100 from a copy: the scene's curve keeps every bit, and the reader
// divides them again. Version 6 keeps the scene's scale.
TEST_F(TakeWriting, Version5ShininessIsScaledInTheFileOnly) {
    KVynMaterial* lMaterial = AddMaterial("Mat");
    ASSERT_TRUE(mScene->CreateTake("Take 001"));
    KFCurve* lCurve = TakeOf(*lMaterial, "Take 001")->GetMaterialShininess();
    ASSERT_NE(nullptr, lCurve);
    UserKey(lCurve, 1, 0.5f, 0.2f, -0.4f);
    UserKey(lCurve, 2, 0.3f, 0.1f, 0.3f);
    UserKey(lCurve, 3, 0.7f, 0.0f, 0.0f);
    lCurve->SetValue(0.25f);
    std::vector<uint8_t> const lBefore = CurveBytes(lCurve);

    for (int lLayout : {5, 6}) {
        for (int lMode : {0, 1, 2}) {
            SCOPED_TRACE(std::to_string(lLayout) + " mode " + std::to_string(lMode));
            std::string const lPath = Write(lLayout, lMode);
            EXPECT_EQ(lBefore, CurveBytes(lCurve));
            std::string const lChannel =
                Block(Block(MainTakes(lPath), "Material: Material::Mat", 4), "Channel: Shininess", 6);
            ASSERT_FALSE(lChannel.empty()) << MainTakes(lPath);
            bool const lScaled = lLayout == 5;
            EXPECT_EQ(Lines{lScaled ? "Default: 25" : "Default: 0.25"}, vyntest::FieldLines(lChannel, "Default"));
            Lines const lKeys = vyntest::FieldLines(lChannel, "Key");
            ASSERT_EQ(1u, lKeys.size());
            EXPECT_EQ(0u,
                      lKeys[0].find("Key: " + std::to_string(kSecond) + (lScaled ? " 50 U s 20 -40" : " 0.5 U s 0.2")))
                << lKeys[0];

            // Read back into a scene holding a material of that name.
            KVynSdkManager lManager;
            KVynImporter lImporter(lManager);
            TakeReader lReader(lManager, lImporter);
            KVynScene* lScene = lManager.CreateKVynScene();
            KVynMaterial* lRead = lManager.CreateKVynMaterial("Mat");
            ASSERT_TRUE(lScene->GetEntity()->AddMaterial(lRead));
            ASSERT_TRUE(lReader.FileOpen(lPath.c_str())) << lReader.GetLastErrorString();
            IVynObject* lLayer = lReader.GetObjectLayer();
            ASSERT_TRUE(lLayer && lLayer->ProjectOpenMainSection());
            lLayer->SetIsBeforeVersion6(lLayout == 5);
            KStreamOptionsVyn* lOptions = KStreamOptionsVynCreate();
            KVynTakeInfo* lInfo = new KVynTakeInfo;
            lInfo->mName = lInfo->mImportName = "Take 001";
            lOptions->mTakeInfo.Add(lInfo);
            lReader.mOptions = lOptions;
            EXPECT_TRUE(lReader.ReadAnimation(*lScene));
            lReader.mOptions = nullptr;
            KVynTakeNode* lReadTake = TakeOf(*lRead, "Take 001");
            KFCurve* lBack = lReadTake ? lReadTake->GetMaterialShininess() : nullptr;
            ASSERT_NE(nullptr, lBack);
            ASSERT_EQ(3, lBack->KeyGetCount());
            float const kExpected[3] = {0.5f, 0.3f, 0.7f};
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(kExpected[k], lBack->KeyGetPtr(k)->GetValue(), 1e-6) << k;
            EXPECT_NEAR(0.2f, lBack->KeyGetPtr(0)->GetDataPtr()[0], 1e-6);
            EXPECT_NEAR(-0.4f, lBack->KeyGetPtr(0)->GetDataPtr()[1], 1e-6);
            EXPECT_NEAR(0.25f, lBack->GetValue(), 1e-6);
            lReader.FileClose();
            lOptions->Destroy(0);
            lManager.DestroyKVynScene(lScene, true);
        }
    }
}

// A version-5 material take without a shininess channel keeps the curve
// its take started from: only a channel the file holds is on the file's
// scale.
TEST_F(TakeWriting, Version5ReaderScalesOnlyAShininessChannelItRead) {
    KVynMaterial* lMaterial = AddMaterial("Mat");
    ASSERT_TRUE(mScene->CreateTake("Take 001"));
    KFCurveNode* lTree = TakeOf(*lMaterial, "Take 001")->GetKFCurveNode();
    int const lShininess = lTree->Find("Shininess");
    ASSERT_GE(lShininess, 0);
    lTree->Delete(lShininess);
    Key(TakeOf(*lMaterial, "Take 001")->GetMaterialOpacity(), 1, 0.5f);
    std::string const lPath = Write(5, 1);
    ASSERT_EQ(std::string::npos, MainTakes(lPath).find("Channel: Shininess"));

    KVynSdkManager lManager;
    KVynImporter lImporter(lManager);
    TakeReader lReader(lManager, lImporter);
    KVynScene* lScene = lManager.CreateKVynScene();
    KVynMaterial* lRead = lManager.CreateKVynMaterial("Mat");
    ASSERT_TRUE(lScene->GetEntity()->AddMaterial(lRead));
    lRead->SetDefaultShininess(0.5);
    float const lDefault = lRead->GetDefaultTakeNode()->GetMaterialShininess()->GetValue();
    ASSERT_TRUE(lReader.FileOpen(lPath.c_str()));
    ASSERT_TRUE(lReader.GetObjectLayer()->ProjectOpenMainSection());
    lReader.GetObjectLayer()->SetIsBeforeVersion6(true);
    KStreamOptionsVyn* lOptions = KStreamOptionsVynCreate();
    KVynTakeInfo* lInfo = new KVynTakeInfo;
    lInfo->mName = lInfo->mImportName = "Take 001";
    lOptions->mTakeInfo.Add(lInfo);
    lReader.mOptions = lOptions;
    EXPECT_TRUE(lReader.ReadAnimation(*lScene));
    lReader.mOptions = nullptr;
    KVynTakeNode* lTake = TakeOf(*lRead, "Take 001");
    ASSERT_NE(nullptr, lTake);
    ASSERT_NE(nullptr, lTake->GetMaterialShininess());
    EXPECT_EQ(lDefault, lTake->GetMaterialShininess()->GetValue());
    EXPECT_EQ(1, lTake->GetMaterialOpacity()->KeyGetCount());
    lReader.FileClose();
    lOptions->Destroy(0);
    lManager.DestroyKVynScene(lScene, true);
}

// ---- Animated-channel tables

TEST_F(TakeWriting, AnimatedChannelTables) {
    KVynTexture* lAlpha = AddTexture("AlphaOnly");
    KVynTexture* lMoved = AddTexture("Moved");
    KVynTexture* lStill = AddTexture("Still");
    KVynMaterial* lMaterial = AddMaterial("Mat");
    ASSERT_TRUE(mScene->CreateTake("Take 001"));
    Key(TakeOf(*lAlpha, "Take 001")->GetTextureAlpha(), 1, 0.5f);
    Key(TakeOf(*lMoved, "Take 001")->GetTextureTranslationY(), 1, 0.5f);
    Key(TakeOf(*lMoved, "Take 001")->GetTextureScaleZ(), 1, 0.5f);
    Key(TakeOf(*lMaterial, "Take 001")->GetMaterialDiffuseColorG(), 1, 0.5f);
    Key(TakeOf(*lMaterial, "Take 001")->GetMaterialShininess(), 1, 0.5f);
    // Keys on the default take are no animation.
    Key(lStill->GetDefaultTakeNode()->GetTextureAlpha(), 1, 0.5f);

    KVynExporter lExporter(mManager);
    TestWriter<KVynWriterVyn> lWriter5(mManager, lExporter);
    lWriter5.FindAnimatedChannels(*mScene);
    EXPECT_EQ(3, lWriter5.TextureChannels().GetCount());
    EXPECT_EQ(1, lWriter5.MaterialChannels().GetCount());
    struct TextureRow {
        KVynTexture* mTexture;
        bool mFlags[4];
    } const kTextures[] = {{lAlpha, {false, false, false, true}},
                           {lMoved, {true, false, true, false}},
                           {lStill, {false, false, false, false}}};
    for (TextureRow const& lRow : kTextures) {
        SCOPED_TRACE(lRow.mTexture->GetName());
        KVynTextureChannels const* lRecord = KVynFindTextureChannels(lWriter5.TextureChannels(), lRow.mTexture);
        ASSERT_NE(nullptr, lRecord);
        EXPECT_EQ(lRow.mFlags[0], lRecord->mTranslation);
        EXPECT_EQ(lRow.mFlags[1], lRecord->mRotation);
        EXPECT_EQ(lRow.mFlags[2], lRecord->mScaling);
        EXPECT_EQ(lRow.mFlags[3], lRecord->mAlpha);
        EXPECT_EQ(lRow.mFlags[0] || lRow.mFlags[2] || lRow.mFlags[3], lRecord->Any());
    }
    KVynMaterialChannels const* lRecord = KVynFindMaterialChannels(lWriter5.MaterialChannels(), lMaterial);
    ASSERT_NE(nullptr, lRecord);
    EXPECT_TRUE(lRecord->mDiffuse && lRecord->mShininess);
    EXPECT_FALSE(lRecord->mAmbient || lRecord->mSpecular || lRecord->mEmissive || lRecord->mOpacity ||
                 lRecord->mReflectivity);
    EXPECT_EQ(nullptr, KVynFindMaterialChannels(lWriter5.MaterialChannels(), nullptr));
    // A second build replaces the first.
    lWriter5.FindAnimatedChannels(*mScene);
    EXPECT_EQ(3, lWriter5.TextureChannels().GetCount());
    lWriter5.ClearAnimatedChannels();
    EXPECT_EQ(0, lWriter5.TextureChannels().GetCount());
    EXPECT_EQ(0, lWriter5.MaterialChannels().GetCount());

    TestWriter<KVynWriterVyn6> lWriter6(mManager, lExporter);
    lWriter6.FindAnimatedChannels(*mScene);
    EXPECT_EQ(0, lWriter6.TextureChannels().GetCount());
    EXPECT_EQ(nullptr, KVynFindTextureChannels(lWriter6.TextureChannels(), lAlpha));
    // A whole version-5 write leaves no table behind.
    EXPECT_TRUE(WriteWith(lWriter5, Path("tables", 5, 1)));
    EXPECT_EQ(0, lWriter5.TextureChannels().GetCount());
}

// ---- Progress

// "Storing take" once per take, then one report per model and per
// texture and material, never above 100; a take with nothing to count
// reports 0.
TEST_F(TakeWriting, ProgressPerTake) {
    struct Row {
        int mNodes;
        int mTextures;
    } const kRows[] = {{0, 0}, {3, 2}};
    for (Row const& lRow : kRows) {
        for (int lLayout : {5, 6}) {
            SCOPED_TRACE(std::to_string(lRow.mNodes) + " nodes layout " + std::to_string(lLayout));
            KVynScene* lScene = mManager.CreateKVynScene();
            std::swap(lScene, mScene);
            for (int i = 0; i < lRow.mNodes; ++i) AddNode(("N" + std::to_string(i)).c_str());
            for (int i = 0; i < lRow.mTextures; ++i) AddTexture(("T" + std::to_string(i)).c_str());
            mScene->CreateTake("Take 001");
            RecordingExporter lExporter(mManager);
            std::unique_ptr<KVynWriterVynCommon> lWriter;
            if (lLayout == 5)
                lWriter.reset(new KVynWriterVyn(mManager, lExporter));
            else
                lWriter.reset(new KVynWriterVyn6(mManager, lExporter));
            ASSERT_TRUE(WriteWith(*lWriter, Path("progress", lLayout, 1)));
            auto lAt =
                std::find_if(lExporter.mReports.begin(), lExporter.mReports.end(),
                             [](std::pair<std::string, float> const& r) { return r.first == "Storing take Take 001"; });
            ASSERT_NE(lExporter.mReports.end(), lAt);
            EXPECT_EQ(0.0f, lAt->second);
            std::vector<float> lPercents;
            for (++lAt; lAt != lExporter.mReports.end() && lAt->first.empty(); ++lAt) lPercents.push_back(lAt->second);
            // The root, each node, each texture.
            ASSERT_EQ(static_cast<size_t>(1 + lRow.mNodes + lRow.mTextures), lPercents.size());
            EXPECT_EQ(0.0f, lPercents.front());
            for (float lPercent : lPercents) EXPECT_TRUE(lPercent >= 0.0f && lPercent <= 100.0f) << lPercent;
            if (lRow.mNodes) {
                // One step more than the total: the root's.
                EXPECT_FLOAT_EQ(100.0f, lPercents.back());
                EXPECT_FLOAT_EQ(20.0f, lPercents[1]);
            }
            std::swap(lScene, mScene);
            mManager.DestroyKVynScene(lScene, true);
        }
    }
}

// ---- Hostile take names and files beside the target

// Blanks, tabs, separators and ".." stay the take's name: nothing but the
// target is made beside it, and the take reads back under that name. A
// double quote the text form cannot hold fails the export under the take's
// name and leaves the previous file as it was.
TEST_F(TakeWriting, TakeNamesAreNeverPaths) {
    KVynNode* lA = AddNode("A");
    char const* const kNames[] = {"a b\tc", "../up", "dir/take", "..", "/abs"};
    for (char const* lName : kNames) {
        ASSERT_TRUE(mScene->CreateTake(lName));
        Key(TakeOf(*lA, lName)->GetTranslationX(), 1, 3.0f);
    }
    for (int lLayout : {5, 6}) {
        for (int lMode : {0, 1, 2}) {
            SCOPED_TRACE(std::to_string(lLayout) + " mode " + std::to_string(lMode));
            vyntest::TempDir lDir;
            std::string const lPath = lDir.File("scene.vyn");
            vyntest::WriteResult lResult = vyntest::WriteWithWriter(mManager, *mScene, lLayout, lMode, lPath);
            ASSERT_TRUE(lResult.Ok()) << lResult.mText;
            EXPECT_EQ(Lines{"scene.vyn"}, DirectoryEntries(lDir.Path()));
            KVynSdkManager lManager;
            KVynScene* lScene = lManager.CreateKVynScene();
            std::string lError;
            ASSERT_TRUE(vyntest::ReadWithReader(lManager, *lScene, lPath, &lError)) << lError;
            KVynNode* lBack = lScene->GetRootNode()->FindChild("Model::A", true, false);
            ASSERT_NE(nullptr, lBack);
            for (char const* lName : kNames) {
                KVynTakeNode* lTake = TakeOf(*lBack, lName);
                ASSERT_NE(nullptr, lTake) << lName;
                ASSERT_NE(nullptr, lTake->GetTranslationX());
                EXPECT_EQ(1, lTake->GetTranslationX()->KeyGetCount()) << lName;
            }
            lManager.DestroyKVynScene(lScene, true);
        }
    }

    ASSERT_TRUE(mScene->CreateTake("say \"cut\""));
    for (int lFormat : {KVynExporter::kVynAscii, KVynExporter::kVyn5Ascii}) {
        SCOPED_TRACE(lFormat);
        std::string const lPath = mDir.File("previous" + std::to_string(lFormat) + ".vyn");
        ASSERT_TRUE(vyntest::WriteText(lPath, "previous"));
        KVynExporter lExporter(mManager);
        lExporter.SetFileFormat(static_cast<KVynExporter::EFileFormat>(lFormat));
        ASSERT_TRUE(lExporter.Initialize(lPath.c_str()));
        bool const lOk =
            lExporter.FileCreatePart1() && lExporter.FileCreatePart2() && lExporter.Export(*mScene, nullptr);
        lExporter.FileClose();
        EXPECT_FALSE(lOk);
        EXPECT_EQ("previous", vyntest::ReadText(lPath));
    }
    // The writer's own error says why.
    for (int lLayout : {5, 6}) {
        vyntest::WriteResult lResult =
            vyntest::WriteWithWriter(mManager, *mScene, lLayout, 0, Path("quote", lLayout, 0));
        EXPECT_FALSE(lResult.mWritten);
        EXPECT_NE(std::string::npos, lResult.mText.find("double quote")) << lResult.mText;
    }
}

// A stale take file of the name the take's file once had, and files named
// like the take, beside the target: the file names none of them, so
// reading it back gives the same scene as without them.
TEST_F(TakeWriting, FilesBesideTheTargetChangeNothingOnReRead) {
    KVynNode* lA = AddNode("A");
    ASSERT_TRUE(mScene->CreateTake("Take 001"));
    Key(TakeOf(*lA, "Take 001")->GetTranslationX(), 1, 1.0f);
    Key(TakeOf(*lA, "Take 001")->GetTranslationX(), 2, 5.0f);
    ASSERT_TRUE(mScene->SetCurrentTake("Take 001"));
    for (int lLayout : {5, 6}) {
        for (int lMode : {0, 1, 2}) {
            SCOPED_TRACE(std::to_string(lLayout) + " mode " + std::to_string(lMode));
            vyntest::TempDir lClean, lDirty;
            std::string const lExpected =
                vyntest::RoundTripDump(mManager, *mScene, lLayout, lMode, lClean.File("scene.vyn"));
            ASSERT_FALSE(lExpected.empty());
            // A take file that would empty the take, and foreign files.
            ASSERT_TRUE(WriteStaleTakeFile(lDirty.File("Take_001.tak")));
            ASSERT_TRUE(vyntest::WriteText(lDirty.File("Take 001"), "not a take"));
            ASSERT_TRUE(vyntest::WriteText(lDirty.File("Take 001.tak"), "not a take"));
            std::string const lRead =
                vyntest::RoundTripDump(mManager, *mScene, lLayout, lMode, lDirty.File("scene.vyn"));
            EXPECT_EQ("", vyntest::CompareDumps(lExpected, lRead));
            EXPECT_EQ(vyntest::ReadText(lDirty.File("Take 001")), "not a take");
        }
    }
}

// ---- Round trips

struct AnimatedScene {
    int mNodes;
    bool mChain;
};

// Nodes with T, R and S keyed in two takes, flat under one group (the
// version-5 reader attaches the root's children in an order of its own)
// and as a chain.
void BuildAnimated(KVynSdkManager& pManager, KVynScene& pScene, AnimatedScene pShape) {
    KVynNode* lParent = pManager.CreateKVynNode("Group");
    lParent->SetNodeAttribute(pManager.CreateKVynNull());
    pScene.GetRootNode()->AddChild(lParent);
    std::vector<KVynNode*> lNodes;
    for (int i = 0; i < pShape.mNodes; ++i) {
        KVynNode* lNode = pManager.CreateKVynNode(("N" + std::to_string(i)).c_str());
        lNode->SetNodeAttribute(pManager.CreateKVynNull());
        lParent->AddChild(lNode);
        if (pShape.mChain) lParent = lNode;
        lNodes.push_back(lNode);
    }
    pScene.CreateTake("Take 001");
    pScene.CreateTake("Walk");
    for (size_t i = 0; i < lNodes.size(); ++i) {
        for (char const* lName : {"Take 001", "Walk"}) {
            KVynTakeNode* lTake = TakeOf(*lNodes[i], lName);
            float const lBase = static_cast<float>(i) + (lName[0] == 'W' ? 0.5f : 0.0f);
            Key(lTake->GetTranslationX(), 0, lBase);
            Key(lTake->GetTranslationX(), 1, lBase + 1.0f);
            Key(lTake->GetEulerRotationY(), 0.5, 10.0f + lBase);
            Key(lTake->GetEulerRotationY(), 2, 20.0f);
            vyntest::AddLinearKey(lTake->GetScaleZ(), vyntest::Seconds(0), 1.0f);
            vyntest::AddLinearKey(lTake->GetScaleZ(), vyntest::Seconds(1.5), 2.0f + lBase);
        }
    }
    KVynTakeInfo lInfo;
    lInfo.mName = lInfo.mImportName = "Walk";
    lInfo.mDescription = "walk cycle";
    pScene.SetTakeInfo(lInfo);
    pScene.SetCurrentTake("Walk");
}

TEST_F(TakeWriting, AnimatedNodesRoundTripInEveryFormAndLayout) {
    for (AnimatedScene lShape : {AnimatedScene{16, false}, AnimatedScene{16, true}}) {
        for (int lLayout : {5, 6}) {
            for (int lMode : {0, 1, 2}) {
                SCOPED_TRACE(std::string(lShape.mChain ? "chain" : "flat") + " layout " + std::to_string(lLayout) +
                             " mode " + std::to_string(lMode));
                KVynSdkManager lManager;
                KVynScene* lScene = lManager.CreateKVynScene();
                BuildAnimated(lManager, *lScene, lShape);
                std::string const lWritten = vyntest::DumpScene(*lScene);
                std::string const lRead = vyntest::RoundTripDump(
                    lManager, *lScene, lLayout, lMode, Path(lShape.mChain ? "chain" : "flat", lLayout, lMode));
                EXPECT_EQ("", vyntest::CompareDumps(lWritten, lRead));
                // Three curves per node and take.
                EXPECT_EQ(static_cast<size_t>(2 * 3 * lShape.mNodes), Count(lRead, "curve node "))
                    << lRead.substr(0, 2000);
                // The take infos as the write left them, which the dumps'
                // comparison leaves out.
                auto lInfos = [](std::string const& pDump) {
                    Lines lLines;
                    size_t lAt = 0;
                    while ((lAt = pDump.find("  takeinfo ", lAt)) != std::string::npos) {
                        size_t const lEnd = pDump.find('\n', lAt);
                        lLines.push_back(pDump.substr(lAt, lEnd - lAt));
                        lAt = lEnd;
                    }
                    return lLines;
                };
                Lines const lInfosRead = lInfos(lRead);
                EXPECT_EQ(2u, lInfosRead.size());
                EXPECT_EQ(lInfos(vyntest::DumpScene(*lScene)), lInfosRead);
                lManager.DestroyKVynScene(lScene, true);
            }
        }
    }
}

// A deep chain animated in one take is written on a stack a walk that
// recursed would overflow, and its deepest node's keys come back. Making
// and reading nodes with takes is slow in this tree: a few thousand nodes
// here, the 100k-deep chain in the benchmark.
TEST_F(TakeWriting, DeepAnimatedChainOnASmallStack) {
    int const lDepth = vyntest::kDeepChainDepth >= 100000 ? 2000 : 300;
    KVynNode* lParent = nullptr;
    for (int i = 0; i < lDepth; ++i) lParent = AddNode(("c" + std::to_string(i)).c_str(), lParent);
    ASSERT_TRUE(mScene->CreateTake("Take 001"));
    Key(TakeOf(*lParent, "Take 001")->GetTranslationX(), 1, 1.0f);
    Key(TakeOf(*lParent, "Take 001")->GetTranslationX(), 9, 2.0f);
    for (int lLayout : {5, 6}) {
        SCOPED_TRACE(lLayout);
        std::string const lPath = Path("deep", lLayout, 1);
        vyntest::WriteResult lWrite;
        vyntest::OnSmallStack([&] { lWrite = vyntest::WriteWithWriter(mManager, *mScene, lLayout, 1, lPath); },
                              64 * 1024);
        ASSERT_TRUE(lWrite.Ok()) << lWrite.mText;
        KVynTakeInfo* lInfo = mScene->GetTakeInfo(KString("Take 001"));
        ASSERT_NE(nullptr, lInfo);
        EXPECT_EQ(1 * kSecond, lInfo->mLocalTimeSpanStart.Get());
        EXPECT_EQ(9 * kSecond, lInfo->mLocalTimeSpanStop.Get());
        KVynSdkManager lManager;
        KVynScene* lScene = lManager.CreateKVynScene();
        std::string lError;
        vyntest::OnSmallStack(
            [&] { EXPECT_TRUE(vyntest::ReadWithReader(lManager, *lScene, lPath, &lError)) << lError; }, 64 * 1024);
        KVynNode* lDeepest = lScene->GetRootNode()->FindChild(lParent->GetName(), true, false);
        ASSERT_NE(nullptr, lDeepest);
        KVynTakeNode* lTake = TakeOf(*lDeepest, "Take 001");
        ASSERT_NE(nullptr, lTake);
        EXPECT_EQ(2, lTake->GetTranslationX()->KeyGetCount());
        lManager.DestroyKVynScene(lScene, true);
    }
}

// ---- Mismatch rows mended here

std::string gRowDirectory;

void BuildTakeFileRow(KVynSdkManager& pManager, KVynScene& pScene) {
    KVynNode* lA = pManager.CreateKVynNode("A");
    lA->SetNodeAttribute(pManager.CreateKVynNull());
    pScene.GetRootNode()->AddChild(lA);
    pScene.CreateTake("Take 001");
    Key(TakeOf(*lA, "Take 001")->GetTranslationX(), 1, 1.0f);
    Key(TakeOf(*lA, "Take 001")->GetTranslationX(), 2, 4.0f);
    pScene.SetCurrentTake("Take 001");
    KVynTakeInfo lInfo;
    lInfo.mName = lInfo.mImportName = "Take 001";
    lInfo.mLocalTimeSpanStart = lInfo.mReferenceTimeSpanStart = KTime(kSecond);
    lInfo.mLocalTimeSpanStop = lInfo.mReferenceTimeSpanStop = KTime(2 * kSecond);
    pScene.SetTakeInfo(lInfo);
    // A take file of the name once written, holding no animation.
    EXPECT_TRUE(WriteStaleTakeFile(gRowDirectory + "/Take_001.tak"));
}

// Version 5 keeps a material only inside the geometry that uses it; the
// mesh is in the form the reader gives it back.
void BuildShininessRow(KVynSdkManager& pManager, KVynScene& pScene) {
    using E = KVynLayerElement;
    KVynMaterial* lMaterial = pManager.CreateKVynMaterial("Mat");
    KVynMesh* lMesh = vyntest::MakeMesh(pManager, 3, {{0, 1, 2}}, 0);
    KVynLayer* lLayer = vyntest::LayerAt(*lMesh, 0);
    auto* lElement = vyntest::NewElement<KVynLayerElementMaterial>(E::kAllSame, E::kIndexToDirect, {0});
    lElement->directArray.Add(lMaterial);
    lLayer->SetMaterials(lElement);
    lLayer->SetUVs(vyntest::NewUVs(E::kAllSame, E::kDirect, {KVynVector2(0, 0), KVynVector2(0, 0), KVynVector2(0, 0)}));
    vyntest::AttachNode(pManager, pScene, "A", lMesh);
    pScene.CreateTake("Take 001");
    KFCurve* lCurve = TakeOf(*lMaterial, "Take 001")->GetMaterialShininess();
    Key(lCurve, 1, 0.5f);
    Key(lCurve, 2, 0.3f);
    pScene.SetCurrentTake("Take 001");
}

void BuildCurrentTakeRow(KVynSdkManager& pManager, KVynScene& pScene) {
    KVynNode* lA = pManager.CreateKVynNode("A");
    lA->SetNodeAttribute(pManager.CreateKVynNull());
    pScene.GetRootNode()->AddChild(lA);
    for (char const* lTake : {"Take 001", "Take 002", "Take 003"}) {
        pScene.CreateTake(lTake);
        Key(TakeOf(*lA, lTake)->GetTranslationX(), 1, 2.0f);
    }
    pScene.SetCurrentTake("Take 002");
}

TEST_F(TakeWriting, MismatchRowsMendedHere) {
    vyntest::MismatchRow const kRows[] = {
        {"M3", "a take file beside the export replaced the take's animation", 56, BuildTakeFileRow, true},
        {"M14", "version-5 shininess keys came back times 100", 5, BuildShininessRow, true},
        {"M20", "the summary named the last take gathered as current", 56, BuildCurrentTakeRow, true},
    };
    for (vyntest::MismatchRow const& lRow : kRows) {
        vyntest::TempDir lDir;
        gRowDirectory = lDir.Path();
        vyntest::CheckMismatchRow(lRow, lDir.Path());
    }
}

}  // namespace
