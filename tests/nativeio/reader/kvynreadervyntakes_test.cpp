// The takes: which takes are read, where their channels go (nodes, the camera
// switcher, generic nodes, characters, textures, materials), the time shift
// by offset mode, the current take afterwards, thumbnails, takes kept in
// separate files, progress, deep scenes and damaged files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "attributes/kvynentity.h"
#include "attributes/kvyngenericnode.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynnull.h"
#include "attributes/kvynskeleton.h"
#include "attributes/kvyntexture.h"
#include "character/kvyncharacter.h"
#include "curves/kfcurve.h"
#include "curves/kfcurveglobal.h"
#include "curves/kfcurvenode.h"
#include "kernel/containers/kset.h"
#include "kernel/vyn/kvyn.h"
#include "kernel/vyn/kvynfileheaderinfo.h"
#include "nativeio/ivynobject.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "fronts/kvynimporter.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakeinfo.h"
#include "scene/kvyntakenode.h"
#include "scene/kvynthumbnail.h"
#include "tests/support/curvekeys.h"
#include "tests/support/nativefile.h"
#include "tests/support/smallstack.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;
using vyntest::NativeBody;
using vyntest::Seconds;
using vyntest::WriteField;
using vyntest::WriteInts;
using vyntest::WriteString;

namespace {

// The using-declarations take over the base constructors and make mOptions public here, so a test
// can lend the reader its options and call ReadAnimation directly instead of going through a whole
// import.
class TakeReader : public KVynReaderVyn {
public:
    using KVynReaderVyn::KVynReaderVyn;
    using KVynReaderVyn::mOptions;
};

// A "Channel" field "T" whose "X" child has one key per time (seconds),
// valued 1, 2, 3 ...
void WriteTranslationReadervyntakes(KVyn& pFile, std::vector<double> const& pSeconds) {
    // Builds the small tree T / X in memory, stores it into the field that is open in pFile, then
    // frees it. The times {10, 12} give a key of value 1 at 10 s and one of value 2 at 12 s, so a
    // key's value tells its place in the list.
    KFCurveNode* lT = KFCurveNodeCreate("T");
    KFCurveNode* lX = KFCurveNodeCreate("X");
    lX->FCurveSet(KFCurveCreate(), false);
    for (size_t i = 0; i < pSeconds.size(); ++i)
        vyntest::AddKey(lX->FCurveGet(), Seconds(pSeconds[i]), static_cast<float>(i + 1));
    // X has to hang under T before the store, because T is the one node that is stored. It is also
    // the one node destroyed afterwards.
    lT->Add(lX);
    lT->VynStore(&pFile);
    lT->Destroy();
}

// An object field of a take ("Model", "Texture" ...) with its channel.
void WriteAnimated(KVyn& pFile, char const* pKind, char const* pName, std::vector<double> const& pSeconds) {
    // The first callback writes the field's value, here the object's name, and the second one its
    // block. The name goes in as given, so the caller decides whether it carries a prefix such as
    // "Model::".
    WriteField(
        pFile, pKind, [&](KVyn& v) { v.FieldWriteC(pName); }, [&](KVyn& b) { WriteTranslationReadervyntakes(b, pSeconds); });
}

// The name written here is what the reader compares with mName of the options' takes. pBlock fills
// the take's block and may write nothing but a thumbnail, or a file name together with channels.
void WriteTake(KVyn& pFile, char const* pName, NativeBody const& pBlock) {
    WriteField(
        pFile, "Take", [&](KVyn& v) { v.FieldWriteC(pName); }, pBlock);
}

// Wraps pTakes in the "Takes" field with its version in front. The empty NativeBody means the
// field has a block but no values of its own.
void WriteTakes(KVyn& pFile, NativeBody const& pTakes) {
    WriteField(pFile, "Takes", NativeBody(), [&](KVyn& b) {
        WriteInts(b, "Version", {101});
        pTakes(b);
    });
}

// Writes a square image in which every value is pFill, so one look at the first byte tells which
// thumbnail was read.
void WriteThumbnail(KVyn& pFile, int pFill) {
    WriteField(pFile, "Thumbnail", NativeBody(), [&](KVyn& b) {
        WriteInts(b, "Version", {100});
        WriteInts(b, "Format", {0});
        WriteInts(b, "Size", {64});
        WriteInts(b, "ImageEncoding", {0});
        // Begin and End enclose one field of many values: 64 * 64 * 3 = 12288, the byte size the
        // thumbnail test expects back. The count has to stay in step with the "Size" field above.
        b.FieldWriteBegin("ImageData");
        for (int i = 0; i < 64 * 64 * 3; ++i) b.FieldWriteI(pFill);
        b.FieldWriteEnd();
    });
}

// Progress calls in the order they came, as text and percentage. It is a global because the
// callback is a plain function that gets no context, so a test has to clear it before it reads.
std::vector<std::pair<std::string, float>> gProgressReadervyntakes;
void RecordProgressReadervyntakes(char const*, char const* pText, float pPercent) {
    // A null text is kept as "(null)", which keeps it apart from the empty text that some progress
    // calls pass.
    gProgressReadervyntakes.emplace_back(pText ? pText : "(null)", pPercent);
}

// Gives each test a fresh manager, importer, reader and scene, with nodes A and B under the root
// and options that list no take yet. A test adds take infos, adjusts them, calls Read with a
// lambda that writes the file, and then looks at the scene through Keys, TakeNames and
// SceneTakeInfos.
struct TakeReading : ::testing::Test {
    TakeReading() : mImporter(mManager), mReader(mManager, mImporter) {
        mScene = mManager.CreateKVynScene();
        mOptions = KStreamOptionsVynCreate();
        mA = AddNode(mScene->GetRootNode(), "A");
        mB = AddNode(mScene->GetRootNode(), "B");
    }
    // A file stays open after ReadFile, so it is closed here, before the options go and before the
    // members are destroyed.
    ~TakeReading() override {
        if (mReader.IsFileOpen()) mReader.FileClose();
        mOptions->Destroy(0);
    }

    // Uses EXPECT and not ASSERT because a function that returns a value cannot hold a fatal
    // googletest assertion. The node is returned even if adding it failed.
    KVynNode* AddNode(KVynNode* pParent, char const* pName) {
        KVynNode* lNode = mManager.CreateKVynNode(pName);
        EXPECT_TRUE(pParent->AddChild(lNode));
        return lNode;
    }
    // Lists a take in the options under one name for both the match with the file and the import.
    // A test may change the returned take info up to the read; the pointer is good until
    // ClearTakeInfos deletes it.
    KVynTakeInfo* AddTakeInfo(char const* pName, bool pSelect = true) {
        KVynTakeInfo* lTake = new KVynTakeInfo;
        lTake->mName = pName;
        lTake->mImportName = pName;
        lTake->mSelect = pSelect;
        mOptions->mTakeInfo.Add(lTake);
        return lTake;
    }
    // Deletes the take infos before emptying the array that holds their pointers. Pointers from
    // earlier AddTakeInfo calls dangle afterwards, so tables call this before they list a row's
    // takes.
    void ClearTakeInfos() {
        for (int i = 0; i < mOptions->mTakeInfo.GetCount(); ++i) delete mOptions->mTakeInfo[i];
        mOptions->mTakeInfo.Clear();
    }

    // Opens pPath at its main section and reads its takes into the scene.
    bool ReadFile(std::string const& pPath) {
        // The reader is shared by all reads of a test and keeps its last file open, so that one is
        // closed first.
        if (mReader.IsFileOpen()) mReader.FileClose();
        EXPECT_TRUE(mReader.FileOpen(pPath.c_str())) << mReader.GetLastErrorString();
        IVynObject* lLayer = mReader.GetObjectLayer();
        EXPECT_TRUE(lLayer && lLayer->ProjectOpenMainSection());
        // The checks above report a failure but do not stop, so a null layer has to be caught
        // before it is used.
        if (!lLayer) return false;
        // Set to false for whichever file is read, also for those written with header version
        // 1999. The tests on old headers therefore differ from the others in the header and not in
        // this flag.
        lLayer->SetIsBeforeVersion6(false);
        // The options are lent for the length of ReadAnimation and taken back right after, so the
        // reader is not left with a pointer to options the fixture destroys.
        mReader.mOptions = mOptions;
        bool const lRead = mReader.ReadAnimation(*mScene);
        mReader.mOptions = nullptr;
        return lRead;
    }
    // Writes a file and reads it at once. The default version 6000 gives a binary file, any other
    // version a text one. The counter gives each file of a test a name of its own.
    bool Read(NativeBody const& pBody, int pVersion = 6000) {
        std::string lPath = vyntest::WriteNativeFile(mDir, "t" + std::to_string(mFiles++) + ".vyn", pVersion,
                                                     pVersion == 6000, pBody);
        return ReadFile(lPath);
    }

    // Key times (ticks) of T/X in the object's take of that name; empty when
    // the take or the curve is missing.
    static std::vector<int64_t> Keys(KVynTakeNodeContainer* pObject, char const* pTake) {
        // Looks for the first take node of that name and walks down T and X, checking each step,
        // since Find answers -1 for a missing child. A missing take, a missing curve and a curve
        // without keys all give an empty list, so an empty result alone does not tell them apart.
        std::vector<int64_t> lTimes;
        for (int i = 0; i < pObject->GetTakeNodeCount(); ++i) {
            if (KString(pObject->GetTakeNodeName(i)) != pTake) continue;
            KFCurveNode* lTree = pObject->GetTakeNode(i)->GetKFCurveNode();
            int const lT = lTree ? lTree->Find("T") : -1;
            KFCurveNode* lTNode = lT >= 0 ? lTree->Get(lT) : nullptr;
            int const lX = lTNode ? lTNode->Find("X") : -1;
            KFCurve* lCurve = lX >= 0 && lTNode->Get(lX) ? lTNode->Get(lX)->FCurveGet() : nullptr;
            if (!lCurve) return lTimes;
            for (int k = 0; k < lCurve->KeyGetCount(); ++k) lTimes.push_back(lCurve->KeyGetPtr(k)->GetTime().Get());
            return lTimes;
        }
        return lTimes;
    }
    // Joins the take names in index order with single spaces. "Default T" therefore also says that
    // the default take has index 0 and the take read from the file index 1.
    static std::string TakeNames(KVynTakeNodeContainer* pObject) {
        std::string lNames;
        for (int i = 0; i < pObject->GetTakeNodeCount(); ++i) {
            if (i) lNames += " ";
            lNames += pObject->GetTakeNodeName(i);
        }
        return lNames;
    }
    // Keeps the names the scene has a take info for, in the order of pNames and not of the scene.
    // Names that should be absent must be passed too, or their presence would go unnoticed.
    std::string SceneTakeInfos(std::vector<std::string> const& pNames) {
        std::string lFound;
        for (std::string const& lName : pNames)
            if (mScene->GetTakeInfo(KString(lName.c_str()))) lFound += (lFound.empty() ? "" : " ") + lName;
        return lFound;
    }

    vyntest::TempDir mDir;
    // The order of these members matters: the importer is constructed from the manager, and the
    // reader from both. C++ constructs members in the order of declaration and destroys them in
    // reverse, so neither outlives what it was given.
    KVynSdkManager mManager;
    KVynImporter mImporter;
    TakeReader mReader;
    KVynScene* mScene = nullptr;
    KStreamOptionsVyn* mOptions = nullptr;
    KVynNode* mA = nullptr;
    KVynNode* mB = nullptr;
    // Number of the next file name. Read, WriteScene and the kept-channels test all draw from it,
    // so their files in mDir do not overwrite one another.
    int mFiles = 0;
};

// A time in seconds as the tick count that Keys returns.
int64_t Ticks(double pSeconds) { return Seconds(pSeconds).Get(); }

// ---- Which takes are read

TEST_F(TakeReading, TakeSelectionTable) {
    // One combination of listed takes and file take. The two results are checked apart: mTakeNodes
    // for the node, mRecorded for the take info in the scene.
    struct Row {
        char const* mCase;
        std::vector<std::pair<char const*, bool>> mListed;  // options' takes, selected or not
        char const* mFileTake;
        bool mWithBlock;
        char const* mImportName;  // null: the take's name
        char const* mTakeNodes;   // A's take nodes after the read
        bool mRecorded;           // take info in the scene
    };
    // In the last row the first entry named "T" is selected and the second is not. The take is
    // read, so the first match decides; had the last one decided, A would hold just "Default".
    std::vector<Row> const lRows = {
        {"listed and selected", {{"T", true}}, "T", true, nullptr, "Default T", true},
        {"not selected", {{"T", false}}, "T", true, nullptr, "Default", false},
        {"not listed", {{"Other", true}}, "T", true, nullptr, "Default", false},
        {"names compare with case", {{"t", true}}, "T", true, nullptr, "Default", false},
        {"an empty name matches none", {{"", true}}, "", true, nullptr, "Default", false},
        {"a take without block", {{"T", true}}, "T", false, nullptr, "Default", false},
        {"stored under its import name", {{"T", true}}, "T", true, "Renamed", "Default Renamed", true},
        {"the first of two listed of a name", {{"T", true}, {"T", false}}, "T", true, nullptr, "Default T", true},
    };
    for (Row const& lRow : lRows) {
        SCOPED_TRACE(lRow.mCase);
        // Clear empties the scene, so A is made again for each row. mB is not, and must not be
        // used in this test.
        mScene->Clear();
        mA = AddNode(mScene->GetRootNode(), "A");
        ClearTakeInfos();
        for (auto const& lListed : lRow.mListed) {
            KVynTakeInfo* lTake = AddTakeInfo(lListed.first, lListed.second);
            if (lRow.mImportName) lTake->mImportName = lRow.mImportName;
        }
        // The read has to succeed in every row: a take that is not listed, not selected or without
        // a block is passed over and is no error.
        ASSERT_TRUE(Read([&](KVyn& f) {
            WriteTakes(f, [&](KVyn& t) {
                if (lRow.mWithBlock)
                    WriteTake(t, lRow.mFileTake, [](KVyn& b) { WriteAnimated(b, "Model", "A", {0.0, 1.0}); });
                else
                    WriteField(t, "Take", [&](KVyn& v) { v.FieldWriteC(lRow.mFileTake); });
            });
        }));
        EXPECT_EQ(std::string(lRow.mTakeNodes), TakeNames(mA));
        // The scene is asked by the take's name in the file, also in the row where the take nodes
        // carry the import name: "T" finds the info whose mImportName is "Renamed".
        EXPECT_EQ(lRow.mRecorded ? 1 : 0, mScene->GetTakeInfo(KString(lRow.mFileTake)) != nullptr);
        if (lRow.mRecorded && lRow.mImportName) {
            EXPECT_STREQ(lRow.mImportName, mScene->GetTakeInfo(KString(lRow.mFileTake))->mImportName.ToChars());
        }
        // These options name no current take, so the default take stays current even after "T" was
        // read.
        EXPECT_EQ(0, mA->GetCurrentTakeNodeIndex());
    }
}

// Every kind of object gets its take node; names the scene lacks are
// skipped; progress counts models, textures and materials.
TEST_F(TakeReading, EveryObjectKindAndTheProgress) {
    KVynTexture* lTexture = mManager.CreateKVynTexture("Wood");
    KVynMaterial* lMaterial = mManager.CreateKVynMaterial("Red");
    KVynGenericNode* lGeneric = mManager.CreateKVynGenericNode("G");
    ASSERT_TRUE(mScene->GetEntity()->AddTexture(lTexture));
    ASSERT_TRUE(mScene->GetEntity()->AddMaterial(lMaterial));
    ASSERT_TRUE(mScene->AddGenericNode(lGeneric));
    // The file is written with the name the node reports, so the test does not depend on the
    // manager keeping "G" as it is.
    std::string const lGenericName = lGeneric->GetName();
    // The import name differs from the name in the file, so the progress text and the take nodes
    // below show which of the two was used.
    AddTakeInfo("Walk")->mImportName = "Walk 2";
    mOptions->SetProgressCallback(RecordProgressReadervyntakes);
    // The importer gets the options here as well as the reader, since this test is about progress.
    // They are withdrawn after the read, before the fixture destroys them.
    mImporter.SetCurrentStreamOptions(mOptions);
    gProgressReadervyntakes.clear();
    ASSERT_TRUE(Read([&](KVyn& f) {
        WriteTakes(f, [&](KVyn& t) {
            WriteTake(t, "Walk", [&](KVyn& b) {
                WriteAnimated(b, "Model", "A", {0.0});
                WriteAnimated(b, "Model", "Model::Missing", {0.0});
                WriteAnimated(b, "GenericNode", lGenericName.c_str(), {3.0});
                WriteAnimated(b, "Texture", "Texture::Wood", {1.0});
                WriteAnimated(b, "Material", "Material::Red", {2.0});
            });
        });
    }));
    mImporter.SetCurrentStreamOptions(nullptr);
    // Four blocks count: two models, one of them missing from the scene, one texture and one
    // material. The steps are 100 / 4 = 25, each reported before its object, so the last is 75 and
    // 100 does not appear. The generic node adds no step, or the steps would be 20.
    std::vector<std::pair<std::string, float>> const lExpected = {
        {"Retrieving take Walk 2", 0.0f}, {"", 0.0f}, {"", 25.0f}, {"", 50.0f}, {"", 75.0f}};
    EXPECT_EQ(lExpected, gProgressReadervyntakes);
    // Each object was written with a key time of its own, 0 to 3 s, so a channel that went to the
    // wrong object would show in these comparisons.
    EXPECT_EQ(std::vector<int64_t>{0}, Keys(mA, "Walk 2"));
    EXPECT_EQ(std::vector<int64_t>{Ticks(1.0)}, Keys(lTexture, "Walk 2"));
    EXPECT_EQ(std::vector<int64_t>{Ticks(2.0)}, Keys(lMaterial, "Walk 2"));
    EXPECT_EQ(std::vector<int64_t>{Ticks(3.0)}, Keys(lGeneric, "Walk 2"));
    EXPECT_EQ("Default", TakeNames(mB));
    // The four kinds are checked through their common base. None of them is switched to the new
    // take.
    for (KVynTakeNodeContainer* lObject : std::vector<KVynTakeNodeContainer*>{mA, lTexture, lMaterial, lGeneric})
        EXPECT_EQ(0, lObject->GetCurrentTakeNodeIndex());
}

// "Constraint" blocks animate the scene's character of that name, with or
// without its prefix; a name no character has, or one only a node has, is
// skipped.
TEST_F(TakeReading, ConstraintBlocksAnimateTheCharacterOfThatName) {
    // CreateCharacter returns an index, which GetCharacter turns into the character.
    KVynCharacter* lHero = mScene->GetCharacter(mScene->CreateCharacter("Hero"));
    KVynCharacter* lSide = mScene->GetCharacter(mScene->CreateCharacter("Side"));
    ASSERT_NE(nullptr, lHero);
    ASSERT_NE(nullptr, lSide);
    AddTakeInfo("Walk");
    ASSERT_TRUE(Read([&](KVyn& f) {
        WriteTakes(f, [&](KVyn& t) {
            WriteTake(t, "Walk", [&](KVyn& b) {
                WriteAnimated(b, "Constraint", "Constraint::Hero", {4.0});
                WriteAnimated(b, "Constraint", "Side", {5.0});
                WriteAnimated(b, "Constraint", "Constraint::Nobody", {6.0});
                // A does exist as a node, but a "Constraint" block is looked up among the
                // characters alone. The last check, that A has just its default take, rests on
                // this line.
                WriteAnimated(b, "Constraint", "Model::A", {7.0});
            });
        });
    }));
    EXPECT_EQ(std::vector<int64_t>{Ticks(4.0)}, Keys(lHero, "Walk"));
    EXPECT_EQ(std::vector<int64_t>{Ticks(5.0)}, Keys(lSide, "Walk"));
    EXPECT_EQ(0, lHero->GetCurrentTakeNodeIndex());
    EXPECT_EQ("Default", TakeNames(mA));
}

// "Camera Switcher", with or without "Model::", is the scene's switcher,
// never a node of that name.
TEST_F(TakeReading, CameraSwitcherByNameInBothForms) {
    // A plain node with the switcher's name. A lookup by node name would find it, so it shows
    // whether the switcher was chosen ahead of the nodes.
    KVynNode* lImpostor = AddNode(mScene->GetRootNode(), "Camera Switcher");
    KVynNode* lSwitcher = mScene->GetCameraSwitcher();
    ASSERT_NE(nullptr, lSwitcher);
    for (char const* lName : {"Model::Camera Switcher", "Camera Switcher"}) {
        SCOPED_TRACE(lName);
        ClearTakeInfos();
        // The scene is not cleared between the two rounds, so each round has its own take name.
        // With a shared name the second round could pass on the keys the first one left.
        std::string const lTake = std::string("T ") + lName;
        AddTakeInfo(lTake.c_str());
        ASSERT_TRUE(Read([&](KVyn& f) {
            WriteTakes(f, [&](KVyn& t) {
                WriteTake(t, lTake.c_str(), [&](KVyn& b) { WriteAnimated(b, "Model", lName, {4.0}); });
            });
        }));
        EXPECT_EQ(std::vector<int64_t>{Ticks(4.0)}, Keys(lSwitcher, lTake.c_str()));
        EXPECT_EQ(0, lSwitcher->GetCurrentTakeNodeIndex());
    }
    // After both rounds the plain node still has nothing but its default take.
    EXPECT_EQ("Default", TakeNames(lImpostor));
}

// A recursive name search's answer: the first node of the name in
// pre-order, found in one pass however deep.
TEST_F(TakeReading, NodesFoundAsARecursiveSearchFindsThem) {
    // Pre-order visits A, Inner, the deep Dup, B and then the shallow Dup, so the deeper node
    // comes first. A search level by level would choose the shallow one instead.
    KVynNode* lDeep = AddNode(AddNode(mA, "Inner"), "Dup");
    KVynNode* lShallow = AddNode(mScene->GetRootNode(), "Dup");
    // Confirms with the node's own recursive search which Dup is the right answer, before the
    // reader's lookup is compared with it.
    ASSERT_EQ(lDeep, mScene->GetRootNode()->FindChild("Dup", true, false));
    AddTakeInfo("T");
    ASSERT_TRUE(Read([&](KVyn& f) {
        WriteTakes(f, [&](KVyn& t) { WriteTake(t, "T", [&](KVyn& b) { WriteAnimated(b, "Model", "Dup", {1.0}); }); });
    }));
    EXPECT_EQ("Default T", TakeNames(lDeep));
    EXPECT_EQ("Default", TakeNames(lShallow));
}

// ---- The time shift

TEST_F(TakeReading, ShiftTable) {
    // Ticks in one second, written out so that the expected key times are plain multiples of it.
    int64_t const kSecond = 46186158000LL;
    // One import offset with the key times it must give. mSpanShift is the amount added to both
    // ends of the take's local span.
    struct Row {
        char const* mCase;
        int mMode;
        int64_t mOffset;
        std::vector<double> mKeys;  // seconds; empty: a channel without keys
        std::vector<int64_t> mExpected;
        int64_t mSpanShift;  // how far the local span moves
    };
    // In mode 1 the offset itself is the shift. In mode 0 the earliest key is moved onto the
    // offset, so the shift is the offset minus that key: 5 s - 10 s = -5 s turns 10 and 12 into 5
    // and 7. Without keys mode 0 has no earliest key and nothing moves, however large the offset.
    std::vector<Row> const lRows = {
        {"mode 1, one second later", 1, kSecond, {0.0, 2.0}, {kSecond, 3 * kSecond}, kSecond},
        {"mode 1, offset 0 moves nothing", 1, 0, {0.0, 2.0}, {0, 2 * kSecond}, 0},
        {"mode 1, backwards", 1, -kSecond, {5.0}, {4 * kSecond}, -kSecond},
        {"mode 0, earliest key to 0", 0, 0, {10.0, 12.0}, {0, 2 * kSecond}, -10 * kSecond},
        {"mode 0, earliest key to 5 s", 0, 5 * kSecond, {10.0, 12.0}, {5 * kSecond, 7 * kSecond}, -5 * kSecond},
        {"mode 0, already there", 0, 10 * kSecond, {10.0}, {10 * kSecond}, 0},
        {"mode 2 counts as 0", 2, 0, {3.0}, {0}, -3 * kSecond},
        {"mode 0 without keys stays", 0, 7 * kSecond, {}, {}, 0},
        {"mode 0 without keys, extreme offset", 0, KTime::kInfinite, {}, {}, 0},
    };
    for (Row const& lRow : lRows) {
        SCOPED_TRACE(lRow.mCase);
        mScene->Clear();
        mA = AddNode(mScene->GetRootNode(), "A");
        mB = AddNode(mScene->GetRootNode(), "B");
        // B is not in the take; its default take has a key at 0 that the
        // take's shift neither counts nor moves.
        KFCurveNode* lDefaultTree = mB->GetDefaultTakeNode()->GetKFCurveNode();
        KFCurveNode* lDefaultX = lDefaultTree->FindOrCreate("T", false)->FindOrCreate("X");
        // If this key at 0 counted, the row with keys at 10 and 12 s and offset 0 would find 0 as
        // the earliest key and shift by nothing. If it moved along, the check on B's default take
        // would fail.
        vyntest::AddKey(lDefaultX->FCurveGet(), KTime(0), 1.0f);
        ClearTakeInfos();
        KVynTakeInfo* lTake = AddTakeInfo("T");
        lTake->mImportOffsetType = lRow.mMode;
        lTake->mImportOffset = KTime(lRow.mOffset);
        // Both spans start out as 1 to 20 s, so the checks can tell them apart after the read. A
        // shift of -10 s gives a local span of -9 to 10 s, while the reference span stays where it
        // was.
        lTake->mLocalTimeSpanStart = KTime(kSecond);
        lTake->mLocalTimeSpanStop = KTime(20 * kSecond);
        lTake->mReferenceTimeSpanStart = KTime(kSecond);
        lTake->mReferenceTimeSpanStop = KTime(20 * kSecond);
        ASSERT_TRUE(Read([&](KVyn& f) {
            WriteTakes(f, [&](KVyn& t) {
                WriteTake(t, "T", [&](KVyn& b) {
                    // A row without keys still names A, but its field has no block at all and so
                    // no curve.
                    if (lRow.mKeys.empty())
                        WriteField(b, "Model", [](KVyn& v) { v.FieldWriteC("A"); });
                    else
                        WriteAnimated(b, "Model", "A", lRow.mKeys);
                });
            });
        }));
        EXPECT_EQ(lRow.mExpected, Keys(mA, "T"));
        EXPECT_EQ(std::vector<int64_t>{0}, Keys(mB, "Default"));
        // The spans are checked on the take info found in the scene, not on the one the options
        // hold.
        KVynTakeInfo* lRecorded = mScene->GetTakeInfo(KString("T"));
        ASSERT_NE(nullptr, lRecorded);
        EXPECT_EQ(kSecond + lRow.mSpanShift, lRecorded->mLocalTimeSpanStart.Get());
        EXPECT_EQ(20 * kSecond + lRow.mSpanShift, lRecorded->mLocalTimeSpanStop.Get());
        EXPECT_EQ(kSecond, lRecorded->mReferenceTimeSpanStart.Get());
        EXPECT_EQ(20 * kSecond, lRecorded->mReferenceTimeSpanStop.Get());
    }
}

// The shift moves every key of the take: a node's, a generic node's and a
// character's alike, and the earliest key of mode 0 is searched among all
// of them.
TEST_F(TakeReading, ShiftMovesGenericNodeAndCharacterKeys) {
    int64_t const kSecond = 46186158000LL;
    struct Row {
        char const* mCase;
        int mMode;
        int64_t mOffset;
        // One key time for each kind of object. They differ in the mode 0 rows, so the object that
        // has the earliest key is known.
        double mNodeKey, mGenericKey, mCharacterKey;  // seconds
        int64_t mShift;
    } const kRows[] = {
        {"mode 1, one second later", 1, kSecond, 1.0, 1.0, 1.0, kSecond},
        {"mode 0, the generic node's key is the earliest", 0, 0, 4.0, 2.0, 3.0, -2 * kSecond},
        {"mode 0, the character's key is the earliest", 0, kSecond, 4.0, 3.0, 2.0, -kSecond},
    };
    for (Row const& lRow : kRows) {
        SCOPED_TRACE(lRow.mCase);
        // Takes everything out of the scene, so the node, the generic node and the character are
        // made again for each row.
        mScene->Clear();
        mA = AddNode(mScene->GetRootNode(), "A");
        KVynGenericNode* lGeneric = mManager.CreateKVynGenericNode("G");
        ASSERT_TRUE(mScene->AddGenericNode(lGeneric));
        std::string const lGenericName = lGeneric->GetName();
        KVynCharacter* lHero = mScene->GetCharacter(mScene->CreateCharacter("Hero"));
        ASSERT_NE(nullptr, lHero);
        ClearTakeInfos();
        KVynTakeInfo* lTake = AddTakeInfo("T");
        lTake->mImportOffsetType = lRow.mMode;
        lTake->mImportOffset = KTime(lRow.mOffset);
        ASSERT_TRUE(Read([&](KVyn& f) {
            WriteTakes(f, [&](KVyn& t) {
                WriteTake(t, "T", [&](KVyn& b) {
                    WriteAnimated(b, "Model", "A", {lRow.mNodeKey});
                    WriteAnimated(b, "GenericNode", lGenericName.c_str(), {lRow.mGenericKey});
                    WriteAnimated(b, "Constraint", "Constraint::Hero", {lRow.mCharacterKey});
                });
            });
        }));
        // One shift applies to the three objects, so the distances between their keys stay as they
        // were written.
        EXPECT_EQ(std::vector<int64_t>{Ticks(lRow.mNodeKey) + lRow.mShift}, Keys(mA, "T"));
        EXPECT_EQ(std::vector<int64_t>{Ticks(lRow.mGenericKey) + lRow.mShift}, Keys(lGeneric, "T"));
        EXPECT_EQ(std::vector<int64_t>{Ticks(lRow.mCharacterKey) + lRow.mShift}, Keys(lHero, "T"));
        EXPECT_EQ(0, lHero->GetCurrentTakeNodeIndex());
        EXPECT_EQ(0, lGeneric->GetCurrentTakeNodeIndex());
    }
}

// Offsets and key times at the ends of the time line: the shift and the
// moved span stop at the ends instead of wrapping.
TEST_F(TakeReading, ExtremeShiftsStopAtTheEndsOfTheTimeLine) {
    // Mode 0 has to bring the earliest key, at -1 s, onto kInfinite. That shift would be kInfinite
    // plus one second, which lies past the end of the time line.
    KVynTakeInfo* lTake = AddTakeInfo("T");
    lTake->mImportOffsetType = 0;
    lTake->mImportOffset = KTime(KTime::kInfinite);
    lTake->mLocalTimeSpanStart = KTime(KTime::kMinusInfinite);
    lTake->mLocalTimeSpanStop = KTime(KTime::kInfinite - 5);
    ASSERT_TRUE(Read([&](KVyn& f) {
        WriteTakes(f, [&](KVyn& t) {
            WriteTake(t, "T", [&](KVyn& b) { WriteAnimated(b, "Model", "A", {-1.0, 0.0}); });
        });
    }));
    KVynTakeInfo* lRecorded = mScene->GetTakeInfo(KString("T"));
    ASSERT_NE(nullptr, lRecorded);
    // The stop was 5 ticks short of the end and the shift is far larger, so it has to rest exactly
    // on the end.
    EXPECT_EQ(KTime::kInfinite, lRecorded->mLocalTimeSpanStop.Get());
    std::vector<int64_t> const lKeys = Keys(mA, "T");
    ASSERT_EQ(2u, lKeys.size());
    // Only order and sign are checked. Keys that wrapped round would turn negative or change
    // places, and keys that were both pushed onto the end would become equal.
    EXPECT_LT(lKeys[0], lKeys[1]);
    EXPECT_GT(lKeys[0], 0);
}

// ---- The current take and thumbnails

TEST_F(TakeReading, CurrentTakeAfterTheRead) {
    // One choice of current take. mSceneTake is the name the scene must report, and mNodeTake the
    // index of that take on A.
    struct Row {
        char const* mCurrent;
        char const* mSceneTake;
        int mNodeTake;  // A's current take node index
    };
    // Index 0 is the default take, so Walk has 1 and Run has 2, in the order of the file. "Idle"
    // is in the file but not selected, and an empty name picks no take, so both fall back to
    // "Default".
    std::vector<Row> const lRows = {
        {"Run", "Run", 2}, {"Walk", "Walk", 1}, {"Idle", "Default", 0}, {"", "Default", 0}};
    for (Row const& lRow : lRows) {
        SCOPED_TRACE(lRow.mCurrent);
        mScene->Clear();
        mA = AddNode(mScene->GetRootNode(), "A");
        ClearTakeInfos();
        AddTakeInfo("Walk");
        AddTakeInfo("Run");
        AddTakeInfo("Idle", false);
        mOptions->mCurrentTakeName = lRow.mCurrent;
        ASSERT_TRUE(Read([&](KVyn& f) {
            WriteTakes(f, [&](KVyn& t) {
                for (char const* lName : {"Walk", "Run", "Idle"})
                    WriteTake(t, lName, [](KVyn& b) { WriteAnimated(b, "Model", "A", {1.0}); });
            });
        }));
        EXPECT_STREQ(lRow.mSceneTake, mScene->GetCurrentTakeName());
        EXPECT_EQ(lRow.mNodeTake, mA->GetCurrentTakeNodeIndex());
        // Whatever the current take is, the two selected takes are recorded and the unselected one
        // is not.
        EXPECT_EQ("Walk Run", SceneTakeInfos({"Walk", "Run", "Idle"}));
    }
}

TEST_F(TakeReading, TheTakeBlockDecidesTheThumbnail) {
    // Both takes start with this thumbnail, so the test can see that a thumbnail in the block
    // replaces it and that a block without one removes it.
    KVynThumbnail* lFromSummary = mManager.CreateKVynThumbnail();
    KVynTakeInfo* lWith = AddTakeInfo("With");
    KVynTakeInfo* lWithout = AddTakeInfo("Without");
    lWith->SetTakeThumbnail(lFromSummary);
    lWithout->SetTakeThumbnail(lFromSummary);
    ASSERT_TRUE(Read([&](KVyn& f) {
        WriteTakes(f, [&](KVyn& t) {
            WriteTake(t, "With", [](KVyn& b) { WriteThumbnail(b, 7); });
            WriteTake(t, "Without", [](KVyn& b) { WriteAnimated(b, "Model", "A", {0.0}); });
        });
    }));
    KVynThumbnail* lRead = lWith->GetTakeThumbnail();
    ASSERT_NE(nullptr, lRead);
    EXPECT_NE(lFromSummary, lRead);
    EXPECT_EQ(64 * 64 * 3, lRead->GetSizeInBytes());
    EXPECT_EQ(7, lRead->GetThumbnailImage()[0]);
    EXPECT_EQ(nullptr, lWithout->GetTakeThumbnail());
    // Pointers are compared: the scene's take info and the options' take refer to one and the same
    // thumbnail object.
    EXPECT_EQ(lRead, mScene->GetTakeInfo(KString("With"))->GetTakeThumbnail());
}

// ---- Time warps

// The set a take's warps go into is the curve readers' only while the take
// is read; its warps never outlive what holds them.
TEST_F(TakeReading, TheTimeWarpSetIsUninstalledAfterEveryTake) {
    // A warp that maps each time to itself: value 0 at 0 s and 1 at 1 s, with linear keys between.
    KFCurveNode* lWarp = KFCurveNodeCreate("warp");
    lWarp->FCurveSet(KFCurveCreate(), false);
    vyntest::AddLinearKey(lWarp->FCurveGet(), Seconds(0.0), 0.0f);
    vyntest::AddLinearKey(lWarp->FCurveGet(), Seconds(1.0), 1.0f);
    // Writes a "TimeWarps" block with one warp numbered 1. That is the number
    // KFCurve_FindTWFromNickNumber is asked for after the read, where null means that no installed
    // set knows it.
    auto lWriteWarps = [&](KVyn& b) {
        WriteField(b, "TimeWarps", NativeBody(), [&](KVyn& w) {
            WriteInts(w, "Version", {100});
            WriteField(
                w, "TW", [](KVyn& v) { v.FieldWriteI(1); }, [&](KVyn& c) { lWarp->VynStore(&c); });
        });
    };
    // Both settings of the option run, since the warps are used in different ways and the set has
    // to be gone after either.
    for (bool lMerge : {false, true}) {
        SCOPED_TRACE(lMerge);
        ClearTakeInfos();
        AddTakeInfo("Kept");
        AddTakeInfo("Failing");
        mOptions->SetOption(KStreamOptionsVyn::kNodeAnimation, lMerge);
        // An older header: the failing take's missing file fails the take,
        // the other is still read.
        EXPECT_FALSE(Read(
            [&](KVyn& f) {
                // The failing take comes first. A set left over from it, or a read that stopped
                // there, would show in the take that follows.
                WriteTakes(f, [&](KVyn& t) {
                    WriteTake(t, "Failing", [&](KVyn& b) {
                        WriteString(b, "FileName", "missing.vyn");
                        // The failing take has warps as well, so leaving by the error path is
                        // covered along with the ordinary one.
                        lWriteWarps(b);
                    });
                    WriteTake(t, "Kept", [&](KVyn& b) {
                        lWriteWarps(b);
                        WriteAnimated(b, "Model", "A", {0.0, 1.0});
                    });
                });
            },
            1999));
        EXPECT_EQ(nullptr, KFCurve_FindTWFromNickNumber(1));
        EXPECT_EQ(2u, Keys(mA, "Kept").size());
        // The take that failed is not recorded in the scene, though it was listed and selected.
        EXPECT_EQ("Kept", SceneTakeInfos({"Kept", "Failing"}));
    }
    // The warp is stored again in each round by the lambda, so it can go only after the loop.
    lWarp->Destroy();
}

// With node animation on, a warped channel is baked through its take's warp
// (one key per plot period over the warp); off, it keeps its keys and its warp.
TEST_F(TakeReading, NodeAnimationMergesTheTakesTimeWarps) {
    KFCurveNode* lWarp = KFCurveNodeCreate("warp");
    lWarp->FCurveSet(KFCurveCreate(), false);
    vyntest::AddLinearKey(lWarp->FCurveGet(), Seconds(0.0), 0.0f);
    vyntest::AddLinearKey(lWarp->FCurveGet(), Seconds(1.0), 1.0f);
    // A reference of the test's own, given back at the end after T, which uses the warp, has been
    // destroyed.
    lWarp->IncReferenceCount();
    KFCurveNode* lT = KFCurveNodeCreate("T");
    KFCurveNode* lX = KFCurveNodeCreate("X");
    lX->FCurveSet(KFCurveCreate(), false);
    // Three keys at 0, 0.5 and 1 s, valued 1, 2 and 3. They are linear, and cover the same second
    // as the warp.
    for (int i = 0; i < 3; ++i) vyntest::AddLinearKey(lX->FCurveGet(), Seconds(i * 0.5), static_cast<float>(i + 1));
    lT->Add(lX);
    lT->TimeWarpSet(lWarp);
    for (bool lMerge : {false, true}) {
        SCOPED_TRACE(lMerge);
        mScene->Clear();
        mA = AddNode(mScene->GetRootNode(), "A");
        ClearTakeInfos();
        AddTakeInfo("T");
        mOptions->SetOption(KStreamOptionsVyn::kNodeAnimation, lMerge);
        ASSERT_TRUE(Read([&](KVyn& f) {
            WriteTakes(f, [&](KVyn& t) {
                WriteTake(t, "T", [&](KVyn& b) {
                    WriteField(b, "TimeWarps", NativeBody(), [&](KVyn& w) {
                        WriteInts(w, "Version", {100});
                        WriteField(
                            w, "TW", [](KVyn& v) { v.FieldWriteI(1); }, [&](KVyn& c) { lWarp->VynStore(&c); });
                    });
                    // The channel names its warp by number while it is written.
                    KSet lNumbers;
                    // Maps the number 1, used for the warp in the block above, to the warp's
                    // address, so that both sides of the file agree on the number.
                    lNumbers.Add(1, reinterpret_cast<uintptr_t>(lWarp));
                    KFCurve_SetTWSet(&lNumbers);
                    WriteField(
                        b, "Model", [](KVyn& v) { v.FieldWriteC("A"); }, [&](KVyn& m) { lT->VynStore(&m); });
                    // lNumbers is a local of this lambda, so the set is taken out again before the
                    // lambda returns. Otherwise the curve code would keep a pointer to a destroyed
                    // set.
                    KFCurve_SetTWSet(nullptr);
                });
            });
        }));
        // The test removed its own set while writing, so a warp found here could come only from
        // the read.
        EXPECT_EQ(nullptr, KFCurve_FindTWFromNickNumber(1));
        std::vector<int64_t> const lKeys = Keys(mA, "T");
        // Merged, the warp's one second gives 30 keys a thirtieth of a second apart, the first at
        // 0 and the last at 29/30 s, so the end itself gets no key. Unmerged, the three written
        // keys remain, the last at 1 s.
        ASSERT_EQ(lMerge ? 30u : 3u, lKeys.size());
        EXPECT_EQ(lMerge ? KTime::kOneSecond / 30 * 29 : Ticks(1.0), lKeys.back());
    }
    lT->Destroy();
    lWarp->DecReferenceCount();
    KFCurveNodeReleaseTimeWarp(lWarp);
}

// ---- Takes kept in separate files

struct SeparateTakeFiles : TakeReading {
    // The scene files go into "project" and the names they hold are relative to it. mDir itself
    // lies one level up, which gives the tests a place for a take file outside the project.
    SeparateTakeFiles() {
        mProject = mDir.File("project");
        EXPECT_EQ(0, mkdir(mProject.c_str(), 0700));
        EXPECT_EQ(0, mkdir((mProject + "/takes").c_str(), 0700));
    }
    // A take file: its main section holds the take's fields.
    std::string WriteTakeFile(std::string const& pPath, double pKey) {
        // Unlike a scene file, a take file has no "Takes" or "Take" field around its content: the
        // channel of A lies directly in the main section. pKey marks where a key came from. The
        // path is handed back for further use.
        KVyn lFile;
        KVynFileHeaderInfo lInfo;
        lInfo.mVersion = 6000;
        EXPECT_TRUE(lFile.ProjectCreate(pPath.c_str(), true, false, &lInfo));
        WriteAnimated(lFile, "Model", "A", {pKey});
        EXPECT_TRUE(lFile.ProjectClose());
        return pPath;
    }
    // Writes a text scene file with one take for each file name, called T0, T1 and so on, so a
    // test has to list its takes by these names.
    std::string WriteScene(std::vector<std::string> const& pFileNames, int pVersion) {
        return vyntest::WriteNativeFile(
            mDir, "project/scene" + std::to_string(mFiles++) + ".vyn", pVersion, false, [&](KVyn& f) {
                WriteTakes(f, [&](KVyn& t) {
                    for (size_t i = 0; i < pFileNames.size(); ++i) {
                        std::string const lName = "T" + std::to_string(i);
                        // Each take has both a file name and channels of its own. The key at 9 s
                        // shows up in A when the take's own block was used instead of the file.
                        WriteTake(t, lName.c_str(), [&](KVyn& b) {
                            WriteString(b, "FileName", pFileNames[i].c_str());
                            // What the take's own block holds.
                            WriteAnimated(b, "Model", "A", {9.0});
                        });
                    }
                });
            });
    }
    std::string mProject;
};

TEST_F(SeparateTakeFiles, ReadFromTheFileOrTheTakesOwnBlock) {
    std::string const lInside = WriteTakeFile(mProject + "/takes/walk.vyn", 2.0);
    // This file exists and holds a key at 5 s, which no case expects: reaching it through
    // "../outside.vyn" has to fail like a missing file.
    WriteTakeFile(mDir.File("outside.vyn"), 5.0);
    // Kept for two purposes: its beginning becomes the broken file, and at the end it shows that
    // reading left the take file as it was.
    std::vector<uint8_t> const lBytes = vyntest::ReadBytes(lInside);
    // A binary take file cut short inside its header.
    ASSERT_TRUE(vyntest::WriteBytes(mProject + "/takes/broken.vyn",
                                    std::vector<uint8_t>(lBytes.begin(), lBytes.begin() + 30)));
    // One file name for take T0 and its outcome under both header versions.
    struct Case {
        std::string mFileName;
        double mKey;      // where the keys came from, in a file of version 6000
        int mOldError;    // the error in a file of an older header; -1: read
    };
    // Both kinds of slash reach the file inside the project. The other names do not, not even the
    // path of that same file given as lInside or the name of the directory. The broken file is
    // found but has its own error, so it stays distinct from one that cannot be opened.
    std::vector<Case> const lCases = {
        {"takes/walk.vyn", 2.0, -1},
        {"takes\\walk.vyn", 2.0, -1},
        {"missing.vyn", 9.0, KVynReader::eFileNotOpened},
        {"../outside.vyn", 9.0, KVynReader::eFileNotOpened},
        {lInside, 9.0, KVynReader::eFileNotOpened},
        {"takes", 9.0, KVynReader::eFileNotOpened},
        {"takes/broken.vyn", 9.0, KVynReader::eFileCorrupted},
    };
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mFileName);
        // Under the newer header a take file that cannot be used makes the reader fall back to the
        // take's own block, with keys at 9 s. Under the older one the same case is an error for
        // that take.
        for (int lVersion : {6000, 1999}) {
            SCOPED_TRACE(lVersion);
            mScene->Clear();
            mA = AddNode(mScene->GetRootNode(), "A");
            ClearTakeInfos();
            AddTakeInfo("T0");
            AddTakeInfo("T1");
            // T1 always reads from the take file inside the tree.
            bool const lRead = ReadFile(WriteScene({lCase.mFileName, "takes/walk.vyn"}, lVersion));
            bool const lOld = lVersion < 2000;
            if (lOld && lCase.mOldError >= 0) {
                EXPECT_FALSE(lRead);
                // T1 was read successfully after T0 failed, yet the error of T0 is still the one
                // reported.
                EXPECT_EQ(lCase.mOldError, mReader.GetLastErrorID());
                // No fallback under the older header: the channels in the take's block are not
                // used, and the take is neither on the node nor in the scene.
                EXPECT_EQ(std::vector<int64_t>{}, Keys(mA, "T0"));
                EXPECT_EQ(nullptr, mScene->GetTakeInfo(KString("T0")));
            } else {
                EXPECT_TRUE(lRead);
                EXPECT_EQ(std::vector<int64_t>{Ticks(lCase.mKey)}, Keys(mA, "T0"));
            }
            // T1 has to be complete whether T0 was read, fell back or failed.
            EXPECT_EQ(std::vector<int64_t>{Ticks(2.0)}, Keys(mA, "T1"));
        }
    }
    EXPECT_EQ(lBytes, vyntest::ReadBytes(lInside));
}

// ---- Deep scenes and damaged files

// Takes over a deep chain on a small stack: the name index, the interval
// and the shift walk it without recursion. (A few thousand nodes already
// overflow so small a stack for a walk that recursed; node making is what
// costs here.)
TEST_F(TakeReading, DeepChainIsFoundAndShifted) {
    // Uses the common depth for deep chains, but at most 4000 nodes.
    int const kDepth = vyntest::kDeepChainDepth < 4000 ? vyntest::kDeepChainDepth : 4000;
    KVynNode* lTop = mManager.CreateKVynNode("N0");
    KVynNode* lLast = lTop;
    // Each node becomes the child of the one before, so lLast ends up at the bottom. The numbers
    // make the names unique, and just one node in the scene can answer to lLastName.
    for (int i = 1; i < kDepth; ++i) lLast = AddNode(lLast, ("N" + std::to_string(i)).c_str());
    ASSERT_TRUE(mB->AddChild(lTop));
    std::string const lLastName = lLast->GetName();
    KVynTakeInfo* lTake = AddTakeInfo("T");
    lTake->mImportOffsetType = 0;
    lTake->mImportOffset = KTime(0);
    // Lives outside the lambda so that the result can be asserted afterwards in the test itself. A
    // fatal assertion inside would leave the lambda and not the test.
    bool lRead = false;
    // Only the read and the interval run on the small stack. The chain was built before, on the
    // ordinary one.
    vyntest::OnSmallStack([&] {
        lRead = Read([&](KVyn& f) {
            WriteTakes(f, [&](KVyn& t) {
                WriteTake(t, "T", [&](KVyn& b) {
                    WriteAnimated(b, "Model", lLastName.c_str(), {10.0, 11.0});
                    WriteAnimated(b, "Model", "A", {12.0});
                });
            });
        });
        // Makes the take that was read the current one before the interval is asked for.
        mScene->SetCurrentTake("T");
        // The interval starts inside out, with the start at the far end and the stop at the near
        // one, so the first key found already narrows both.
        KTime lStart(KTime::kInfinite);
        KTime lStop(-KTime::kInfinite);
        EXPECT_TRUE(mScene->GetRootNode()->GetAnimationInterval(lStart, lStop));
        // The earliest key, 10 s, is on the deepest node. Offset 0 in mode 0 gives a shift of -10
        // s, so 10, 11 and 12 s become 0, 1 and 2 s and the interval runs from 0 to 2 s.
        EXPECT_EQ(0, lStart.Get());
        EXPECT_EQ(Ticks(2.0), lStop.Get());
    }, 64 * 1024);
    ASSERT_TRUE(lRead);
    EXPECT_EQ((std::vector<int64_t>{0, Ticks(1.0)}), Keys(lLast, "T"));
    EXPECT_EQ(std::vector<int64_t>{Ticks(2.0)}, Keys(mA, "T"));
}

// Damaged copies of a file with takes, time warps and a take file: reading
// never crashes, and no time-warp set stays installed.
TEST_F(TakeReading, SeededDamageNeverCrashes) {
    KVynTexture* lTexture = mManager.CreateKVynTexture("Wood");
    ASSERT_TRUE(mScene->GetEntity()->AddTexture(lTexture));
    std::string const lPath = vyntest::WriteNativeFile(mDir, "good.vyn", 6000, true, [&](KVyn& f) {
        WriteTakes(f, [&](KVyn& t) {
            for (char const* lName : {"T", "U"}) {
                WriteTake(t, lName, [&](KVyn& b) {
                    // The file names itself as the take file. Damaged copies lie in the same
                    // directory, so an intact name still leads to the undamaged original.
                    WriteString(b, "FileName", "good.vyn");
                    WriteThumbnail(b, 3);
                    WriteAnimated(b, "Model", "A", {0.0, 1.0, 2.0});
                    WriteAnimated(b, "Model", "Camera Switcher", {1.0});
                    WriteAnimated(b, "Texture", "Texture::Wood", {1.0});
                    WriteAnimated(b, "Material", "Material::None", {1.0});
                });
            }
        });
    });
    std::vector<uint8_t> const lGood = vyntest::ReadBytes(lPath);
    // A fixed seed: mt19937 gives the same sequence everywhere, so a round that fails can be
    // repeated.
    std::mt19937 lRandom(20261216);
    for (int lRound = 0; lRound < 60; ++lRound) {
        // Damage does not add up from round to round: each starts from the good bytes and
        // overwrites 1 to 8 places. A new byte can happen to equal the old one.
        std::vector<uint8_t> lBytes = lGood;
        int const lFlips = 1 + static_cast<int>(lRandom() % 8);
        for (int i = 0; i < lFlips; ++i) lBytes[lRandom() % lBytes.size()] = static_cast<uint8_t>(lRandom());
        // About one round in four also cuts the file short, to anything from empty up to one byte
        // less than the whole.
        if (lRandom() % 4 == 0) lBytes.resize(lRandom() % lBytes.size());
        std::string const lDamaged = mDir.File("damaged.vyn");
        ASSERT_TRUE(vyntest::WriteBytes(lDamaged, lBytes));
        ClearTakeInfos();
        KVynTakeInfo* lTake = AddTakeInfo("T");
        // Alternates at random between modes 0 and 1, so the search for the earliest key also runs
        // on damaged channels.
        lTake->mImportOffsetType = static_cast<int>(lRandom() % 2);
        AddTakeInfo("U");
        // Opens the file by hand and not through ReadFile, which would report a failure when the
        // file does not open. Here that is an allowed outcome.
        if (mReader.IsFileOpen()) mReader.FileClose();
        if (mReader.FileOpen(lDamaged.c_str()) && mReader.GetObjectLayer()->ProjectOpenMainSection()) {
            mReader.mOptions = mOptions;
            // The result is ignored on purpose, since a damaged file may be read or refused.
            mReader.ReadAnimation(*mScene);
            mReader.mOptions = nullptr;
        }
        // Checked in every round, also when the file did not open or the read gave up halfway.
        EXPECT_EQ(nullptr, KFCurve_FindTWFromNickNumber(1));
    }
}

}  // namespace

// ---- A null's take keeps what the file does not animate as values

namespace {

// Compares the bytes, not the numbers: 0.0 and -0.0 count as different, and a NaN equals a copy of
// itself, whereas == would say the opposite in both cases.
bool SameBitsReadervyntakes(float pA, float pB) { return std::memcmp(&pA, &pB, sizeof(float)) == 0; }

// Two trees alike in all a read sets: names, types, layers, values, keys
// (time, value, flags, data words, bit for bit), extrapolations, colours.
void ExpectSameChannelsReadervyntakes(KFCurveNode* pRead, KFCurveNode* pReference, std::string const& pCase) {
    // Pairs still to be compared, kept in a list so that the walk needs no recursion. A failed
    // ASSERT ends this function but not the caller, which goes on with its next node.
    std::vector<std::pair<KFCurveNode*, KFCurveNode*>> lPairs{{pRead, pReference}};
    while (!lPairs.empty()) {
        KFCurveNode* lA = lPairs.back().first;
        KFCurveNode* lB = lPairs.back().second;
        lPairs.pop_back();
        ASSERT_TRUE(lA && lB) << pCase;
        std::string const lAt = pCase + " at " + lB->GetName();
        EXPECT_STREQ(lA->GetName(), lB->GetName()) << lAt;
        EXPECT_STREQ(lA->GetTimeWarpName(), lB->GetTimeWarpName()) << lAt;
        EXPECT_EQ(lA->GetDataType(), lB->GetDataType()) << lAt;
        EXPECT_EQ(lA->GetLayerType(), lB->GetLayerType()) << lAt;
        EXPECT_EQ(lA->GetLayerID(), lB->GetLayerID()) << lAt;
        // Fatal, because the next line fetches the children of both nodes by the same index.
        ASSERT_EQ(lA->GetCount(), lB->GetCount()) << lAt;
        for (int i = 0; i < lA->GetCount(); ++i) lPairs.emplace_back(lA->Get(i), lB->Get(i));
        KFCurve* lCa = lA->FCurveGet();
        KFCurve* lCb = lB->FCurveGet();
        // A curve on one side alone ends the comparison. Where neither node has a curve, as with
        // pure groups, there is nothing further to compare.
        ASSERT_EQ(lCa != nullptr, lCb != nullptr) << lAt;
        if (!lCa) continue;
        EXPECT_TRUE(SameBitsReadervyntakes(lCa->GetValue(), lCb->GetValue()))
            << lAt << ": " << lCa->GetValue() << " " << lCb->GetValue();
        EXPECT_EQ(lCa->GetPreExtrapolation(), lCb->GetPreExtrapolation()) << lAt;
        EXPECT_EQ(lCa->GetPostExtrapolation(), lCb->GetPostExtrapolation()) << lAt;
        EXPECT_EQ(lCa->GetPreExtrapolationCount(), lCb->GetPreExtrapolationCount()) << lAt;
        EXPECT_EQ(lCa->GetPostExtrapolationCount(), lCb->GetPostExtrapolationCount()) << lAt;
        for (int c = 0; c < 3; ++c) EXPECT_TRUE(SameBitsReadervyntakes(lCa->GetColor()[c], lCb->GetColor()[c])) << lAt;
        // The key counts must agree before keys are fetched in pairs.
        ASSERT_EQ(lCa->KeyGetCount(), lCb->KeyGetCount()) << lAt;
        for (int k = 0; k < lCa->KeyGetCount(); ++k) {
            KFCurveKey const* lKa = lCa->KeyGetPtr(k);
            KFCurveKey const* lKb = lCb->KeyGetPtr(k);
            EXPECT_EQ(lKa->GetTime().Get(), lKb->GetTime().Get()) << lAt << " key " << k;
            EXPECT_TRUE(SameBitsReadervyntakes(lKa->GetValue(), lKb->GetValue())) << lAt << " key " << k;
            EXPECT_EQ(lKa->GetFlags(), lKb->GetFlags()) << lAt << " key " << k;
            for (int d = 0; d < 4; ++d)
                EXPECT_TRUE(SameBitsReadervyntakes(lKa->GetDataPtr()[d], lKb->GetDataPtr()[d]))
                    << lAt << " key " << k << " word " << d;
        }
    }
}

// The channels a null's take is made with, from the node's values, as the
// reference a case changes.
KFCurveNode* MadeChannelsReadervyntakes(float const pValues[10]) {
    // pValues holds translation in 0 to 2, rotation in 3 to 5, scaling in 6 to 8 and visibility in
    // 9. The transform is added before the visibility, an order ComponentReadervyntakes relies on.
    // The caller owns the tree and destroys it.
    KFCurveNode* lRoot = KFCurveNodeCreate("Defaults");
    KFCurveNode* lTransform = takenode::MakeTransformNode();
    for (int c = 0; c < 3; ++c) lTransform->Add(takenode::MakeTransformChannel(c, pValues + 3 * c));
    lRoot->Add(lTransform);
    lRoot->Add(takenode::MakeVisibilityChannel(pValues[9]));
    return lRoot;
}

// Finds a component's curve by position: groups 0 to 2 are translation, rotation and scaling under
// the transform, so (1, 2) is the third rotation component. Group 3 is the visibility, which holds
// its curve directly and ignores pComponent.
KFCurve* ComponentReadervyntakes(KFCurveNode* pRoot, int pGroup, int pComponent) {
    if (pGroup == 3) return pRoot->Get(1)->FCurveGet();
    return pRoot->Get(0)->Get(pGroup)->Get(pComponent)->FCurveGet();
}

// One shape of channels to write and what the read must make of it. The same case runs for text
// and binary files and for three kinds of nodes.
struct KeptCaseReadervyntakes {
    char const* mName;
    // Changes the reference; the file holds what it then holds.
    std::function<void(KFCurveNode*)> mChange;
    // The channels left as values after the read.
    uint32_t mKept;
    // Key times (seconds) written out of order into T/X over its sorted
    // keys, and the times that must be read back; none when empty.
    std::vector<double> mWrittenTimes;
    // Each time listed here must also occur in mWrittenTimes, because the check looks it up there
    // to find the value expected with it.
    std::vector<double> mReadTimes;
    // Whether the read equals the reference in every bit: false where the
    // read mends what was written.
    bool mAsWritten = true;
};

}  // namespace

TEST_F(TakeReading, KeptChannelsReadAsTheWholeTreeWould) {
    using T = KVynTakeNode;
    // A group can stay as values if it has no keys, so the expected mask names the groups the case
    // left unkeyed. Two cases expect 0 despite unkeyed groups: a changed time warp name or a
    // fourth component in the rotation makes the whole take keep its channels as a tree.
    std::vector<KeptCaseReadervyntakes> const lCases = {
        {"translation keyed",
         [](KFCurveNode* r) {
             for (int i = 0; i < 3; ++i) {
                 vyntest::AddKey(ComponentReadervyntakes(r, 0, i), Seconds(0), 1.0f + i);
                 vyntest::AddKey(ComponentReadervyntakes(r, 0, i), Seconds(1), 5.0f - i);
             }
             // Changed but not keyed: the rotation and the scaling stay folded and have to come
             // back with these values instead of the usual 0 and 1.
             ComponentReadervyntakes(r, 1, 2)->SetValue(45.0f);
             ComponentReadervyntakes(r, 2, 1)->SetValue(2.0f);
         },
         T::kFoldRotation | T::kFoldScaling | T::kFoldVisibility, {}, {}},
        {"nothing keyed, every value changed",
         [](KFCurveNode* r) {
             // Gives the ten components ten different values, from -1.0 for the first up to 0.25 *
             // 9 - 1 = 1.25 for the visibility, so two components that were swapped would show.
             for (int g = 0; g < 4; ++g)
                 for (int i = 0; i < (g == 3 ? 1 : 3); ++i)
                     ComponentReadervyntakes(r, g, i)->SetValue(0.25f * (g * 3 + i) - 1.0f);
         },
         T::kFoldAll, {}, {}},
        {"one rotation component keyed",
         [](KFCurveNode* r) { vyntest::AddKey(ComponentReadervyntakes(r, 1, 1), Seconds(2), 30.0f); },
         T::kFoldTranslation | T::kFoldScaling | T::kFoldVisibility, {}, {}},
        {"scaling keyed once and extrapolated",
         [](KFCurveNode* r) {
             vyntest::AddKey(ComponentReadervyntakes(r, 2, 2), Seconds(1), 3.0f);
             ComponentReadervyntakes(r, 2, 2)->SetPostExtrapolation(KFCURVE_EXTRAPOLATION_REPETITION);
             ComponentReadervyntakes(r, 2, 2)->SetPostExtrapolationCount(3);
         },
         T::kFoldTranslation | T::kFoldRotation | T::kFoldVisibility, {}, {}},
        {"a component named apart from its time warp name",
         [](KFCurveNode* r) {
             r->Get(0)->Get(1)->Get(0)->SetTimeWarpName("Pitch");
             vyntest::AddKey(ComponentReadervyntakes(r, 0, 1), Seconds(1), 3.0f);
         },
         0u, {}, {}},
        {"a rotation with a fourth component",
         [](KFCurveNode* r) {
             // An extra curve beyond the three a rotation is made with. The read does not return
             // it as written, so this case is compared with the skeleton's tree and not with the
             // reference.
             KFCurveNode* lW = KFCurveNodeCreate("W");
             lW->FCurveSet(KFCurveCreate(), false);
             lW->FCurveGet()->SetValue(0.5f);
             r->Get(0)->Get(1)->Add(lW);
         },
         0u, {}, {}, false},
        {"visibility keyed",
         [](KFCurveNode* r) {
             vyntest::AddKey(ComponentReadervyntakes(r, 3, 0), Seconds(0), 1.0f, KFCURVE_INTERPOLATION_CONSTANT);
             vyntest::AddKey(ComponentReadervyntakes(r, 3, 0), Seconds(1), 0.0f, KFCURVE_INTERPOLATION_CONSTANT);
         },
         T::kFoldTranslation | T::kFoldRotation | T::kFoldScaling, {}, {}},
        {"every channel keyed",
         [](KFCurveNode* r) {
             for (int g = 0; g < 4; ++g)
                 for (int i = 0; i < (g == 3 ? 1 : 3); ++i)
                     vyntest::AddKey(ComponentReadervyntakes(r, g, i), Seconds(g + i), 1.0f);
         },
         0u, {}, {}},
        {"unsorted and repeated key times",
         [](KFCurveNode*) {},
         T::kFoldRotation | T::kFoldScaling | T::kFoldVisibility,
         {0, 2, 1, 2, 3},
         {0, 2, 3}},
    };
    // The values a node starts with: translation and rotation 0, scaling 1, visibility 1.
    float const lMade[10] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1};
    for (bool const lBinary : {true, false}) {
        for (KeptCaseReadervyntakes const& lCase : lCases) {
            std::string const lName = std::string(lCase.mName) + (lBinary ? " (binary)" : " (text)");
            // Every round has a manager, scene, reader and options of its own. Of the fixture it
            // uses just the directory and the file counter, so no take from an earlier case is
            // left on the nodes.
            KVynSdkManager lManager;
            KVynScene* lScene = lManager.CreateKVynScene();
            // A bare node and a null take the kept path; a skeleton, whose take
            // is made whole, reads the same block by the channels' own reader.
            KVynNode* lBare = lManager.CreateKVynNode("Bare");
            KVynNode* lNull = lManager.CreateKVynNode("Null");
            KVynNode* lWhole = lManager.CreateKVynNode("Whole");
            lNull->SetNodeAttribute(lManager.CreateKVynNull());
            lWhole->SetNodeAttribute(lManager.CreateKVynSkeleton());
            for (KVynNode* lNode : {lBare, lNull, lWhole}) ASSERT_TRUE(lScene->GetRootNode()->AddChild(lNode));

            KFCurveNode* lReference = MadeChannelsReadervyntakes(lMade);
            lCase.mChange(lReference);
            // The file is written from a copy, so the out-of-order keys below do not get into the
            // reference.
            KFCurveNode* lWritten = lReference->Clone(false);
            if (!lCase.mWrittenTimes.empty()) {
                KFCurve* lX = ComponentReadervyntakes(lWritten, 0, 0);
                // The keys are first added in order at 0, 1, 2 ... s and then given their final
                // times one by one through their pointers. This puts an unsorted list into the
                // curve while key k keeps the value k + 1.
                for (size_t k = 0; k < lCase.mWrittenTimes.size(); ++k)
                    vyntest::AddLinearKey(lX, Seconds(static_cast<double>(k)), static_cast<float>(k + 1));
                for (size_t k = 0; k < lCase.mWrittenTimes.size(); ++k)
                    lX->KeyGetPtr(static_cast<int>(k))->SetTime(Seconds(lCase.mWrittenTimes[k]));
            }
            std::string const lPath = vyntest::WriteNativeFile(
                mDir, "kept" + std::to_string(mFiles++) + ".vyn", 6000, lBinary, [&](KVyn& f) {
                    WriteTakes(f, [&](KVyn& b) {
                        WriteTake(b, "Take 001", [&](KVyn& t) {
                            for (char const* lNode : {"Model::Bare", "Model::Null", "Model::Whole"}) {
                                WriteField(
                                    t, "Model", [&](KVyn& v) { v.FieldWriteC(lNode); },
                                    [&](KVyn& m) {
                                        // The children of the root are stored and not the root
                                        // itself, so the transform and the visibility lie directly
                                        // in the model's block.
                                        for (int i = 0; i < lWritten->GetCount(); ++i)
                                            lWritten->Get(i)->VynStore(&m, false, true);
                                    });
                            }
                        });
                    });
                });
            lWritten->Destroy();

            KVynImporter lImporter(lManager);
            TakeReader lReader(lManager, lImporter);
            KStreamOptionsVyn* lOptions = KStreamOptionsVynCreate();
            KVynTakeInfo* lInfo = new KVynTakeInfo;
            lInfo->mName = "Take 001";
            lInfo->mImportName = "Take 001";
            lOptions->mTakeInfo.Add(lInfo);
            ASSERT_TRUE(lReader.FileOpen(lPath.c_str())) << lName;
            IVynObject* lLayer = lReader.GetObjectLayer();
            ASSERT_TRUE(lLayer && lLayer->ProjectOpenMainSection()) << lName;
            lLayer->SetIsBeforeVersion6(false);
            lReader.mOptions = lOptions;
            EXPECT_TRUE(lReader.ReadAnimation(*lScene)) << lName;
            // The reader lets go of the options and closes its file before the options are
            // destroyed.
            lReader.mOptions = nullptr;
            lReader.FileClose();
            lOptions->Destroy(0);

            for (KVynNode* lNode : {lBare, lNull, lWhole}) {
                std::string const lAt = lName + ", " + lNode->GetName();
                // The default take and the one just read, which therefore has index 1.
                ASSERT_EQ(lNode->GetTakeNodeCount(), 2) << lAt;
                KVynTakeNode* lTake = lNode->GetTakeNode(1);
                // Checked before the tree is asked for, so this is the state the read left behind.
                // The skeleton must have nothing folded in any case.
                EXPECT_EQ(lTake->GetFoldedChannels(), lNode == lWhole ? 0u : lCase.mKept) << lAt;
                if (lCase.mAsWritten && lCase.mWrittenTimes.empty())
                    ExpectSameChannelsReadervyntakes(lTake->GetKFCurveNode(), lReference, lAt);
                if (!lCase.mWrittenTimes.empty()) {
                    // The keys out of order are dropped; the others keep
                    // their values (1, 2 ... as written).
                    KFCurve* lX = ComponentReadervyntakes(lTake->GetKFCurveNode(), 0, 0);
                    // Of the times 0, 2, 1, 2, 3 the second 2 and the 1 do not come after the key
                    // before them and are dropped, which leaves three keys.
                    ASSERT_EQ(lX->KeyGetCount(), static_cast<int>(lCase.mReadTimes.size())) << lAt;
                    for (size_t k = 0; k < lCase.mReadTimes.size(); ++k) {
                        // Finds the first written key with this time, since the first of two equal
                        // times is the one kept. Time 2 is found at index 1 and expects the value
                        // 2, not the 4 of its repetition; time 3 is at index 4 and expects 5.
                        size_t w = 0;
                        while (lCase.mWrittenTimes[w] != lCase.mReadTimes[k]) ++w;
                        KFCurveKey const* lKey = lX->KeyGetPtr(static_cast<int>(k));
                        EXPECT_EQ(lKey->GetTime().Get(), Ticks(lCase.mReadTimes[k])) << lAt;
                        EXPECT_EQ(lKey->GetValue(), static_cast<float>(w + 1)) << lAt;
                    }
                }
                // The bare node and the null must end up with the same tree as the skeleton, also
                // in the cases that are not compared with the reference.
                if (lNode != lWhole)
                    ExpectSameChannelsReadervyntakes(lTake->GetKFCurveNode(),
                                                     lWhole->GetTakeNode(1)->GetKFCurveNode(), lAt);
            }
            lReference->Destroy();
        }
    }
}
