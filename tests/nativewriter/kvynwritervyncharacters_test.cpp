// The character model writers of both layouts: characters with their link
// groups, filter and control sets, marker sets and actors, the constraint
// list, bind and rest poses and character poses (scenes nested in the
// file), checked field by field and read back through the project's reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "attributes/kvynnull.h"
#include "character/kvynactor.h"
#include "character/kvyncharacter.h"
#include "character/kvyncharacternodeid.h"
#include "character/kvyncharacterpose.h"
#include "character/kvyncontrolset.h"
#include "character/kvynfilterset.h"
#include "character/kvynmarkerset.h"
#include "kernel/math/kvynmatrix.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "fronts/kvynexporter.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "nativewriter/kvynwritervyn.h"
#include "nativewriter/kvynwritervyn6.h"
#include "scene/kvynnode.h"
#include "scene/kvynpose.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"
#include "tests/support/curvekeys.h"
#include "tests/support/fieldtree.h"
#include "tests/support/testsupport.h"
#include "tests/support/writerroundtrip.h"

using namespace vynsdk_400;

namespace {

using Lines = std::vector<std::string>;

// Cuts a text at its newlines. A closing newline adds no empty last line, while blank lines inside
// the text are kept as empty strings: "a\n\nb\n" gives "a", "" and "b". The helpers below depend
// on this and have to cope with empty entries.
Lines SplitText(std::string const& pText) {
    Lines lLines;
    size_t lAt = 0;
    while (lAt < pText.size()) {
        size_t lEnd = pText.find('\n', lAt);
        // The last line may lack a newline; taking the end of the text as its end keeps that line,
        // and the step past it then ends the loop.
        if (lEnd == std::string::npos) lEnd = pText.size();
        lLines.push_back(pText.substr(lAt, lEnd - lAt));
        lAt = lEnd + 1;
    }
    return lLines;
}

// The inside of the pInstance-th block whose head line starts (after its
// indent) with pHead, in a field-tree dump or the text of a text-form file,
// less the block's inner indent: its own fields start in the first column.
// Empty when there is no such block.
std::string BlockOf(std::string const& pDump, std::string const& pHead, int pInstance = 0) {
    Lines const lAll = SplitText(pDump);
    int lSeen = 0;
    for (size_t i = 0; i < lAll.size(); ++i) {
        // Indent is counted in spaces. A line that is blank or all spaces has no such position,
        // and it must be dropped by the npos test before compare() and back() see it, since both
        // need a non-empty line.
        size_t const lIndent = lAll[i].find_first_not_of(' ');
        if (lIndent == std::string::npos || lAll[i].compare(lIndent, pHead.size(), pHead) != 0) continue;
        // Matching is by prefix and at any depth, so callers narrow the text by nesting calls or
        // end the head with a colon: "ACTOR:" does not match an "ACTORINDEX:" field. A matching
        // line that opens no block is skipped without being counted, because the brace test comes
        // before the increment.
        if (lAll[i].back() != '{' || lSeen++ < pInstance) continue;
        Lines lInner;
        size_t lStrip = std::string::npos;
        // Collects lines up to the closing brace at the head line's own indent. Braces of nested
        // blocks sit deeper, so they stay in the result and a later call can search inside it.
        for (size_t j = i + 1; j < lAll.size(); ++j) {
            size_t const lAt = lAll[j].find_first_not_of(' ');
            if (lAt == lIndent && lAll[j].compare(lIndent, 1, "}") == 0) break;
            if (lAt == std::string::npos) continue;
            lInner.push_back(lAll[j]);
            // The smallest indent found becomes the first column. With head at 4 and fields at 8
            // spaces, 8 are stripped, and a nested field at 12 keeps 4, which is how Direct tells
            // it from the block's own fields.
            if (lAt < lStrip) lStrip = lAt;
        }
        std::string lText;
        // For an empty block this loop does not run, so lStrip is still npos but unused and the
        // result is "". That is also the answer for an absent block; HasBlock is what tells the
        // two apart.
        for (std::string const& lLine : lInner) lText += lLine.substr(lStrip) + "\n";
        return lText;
    }
    return "";
}

// Finds a block by the same prefix, brace and instance rules as BlockOf, but reports only whether
// it exists. Tests need it where an empty block and no block mean different things, as both give
// "" from BlockOf.
bool HasBlock(std::string const& pDump, std::string const& pHead, int pInstance = 0) {
    Lines const lAll = SplitText(pDump);
    int lSeen = 0;
    for (std::string const& lLine : lAll) {
        size_t const lIndent = lLine.find_first_not_of(' ');
        // The brace test stands before the increment, so a plain field with the same head does not
        // use up an instance number.
        if (lIndent != std::string::npos && lLine.compare(lIndent, pHead.size(), pHead) == 0 && lLine.back() == '{' &&
            lSeen++ == pInstance)
            return true;
    }
    return false;
}

// The field lines directly in a block (nested blocks left out); with
// pNamesOnly, only the names. A field tree lists a block's fields name by
// name (the instances of each in order); the text of a text-form file
// lists them as written.
Lines Direct(std::string const& pBlock, bool pNamesOnly = false) {
    Lines lOut;
    for (std::string const& lLine : SplitText(pBlock)) {
        // After BlockOf has stripped the indent, a leading space marks a nested line. Closing
        // braces and lines starting with ';' are not fields either.
        if (lLine.empty() || lLine[0] == ' ' || lLine[0] == '}' || lLine[0] == ';') continue;
        // The first colon ends the name, so "CONSTRAINT: Constraint::Bob" yields "CONSTRAINT". The
        // head of a nested block passes too: "LINK: Hips {" gives "LINK", which lets callers check
        // the order of blocks and fields together. Lines without a colon are skipped.
        size_t const lColon = lLine.find(':');
        if (lColon == std::string::npos) continue;
        lOut.push_back(pNamesOnly ? lLine.substr(0, lColon) : lLine);
    }
    return lOut;
}

// Takes its argument by value and returns the sorted copy. Expected fields are written down in
// file order, while a field tree lists them by name, so the expected side goes through here before
// the two are compared.
Lines Sorted(Lines pLines) {
    std::sort(pLines.begin(), pLines.end());
    return pLines;
}

// The first direct line of the block for the field, "" when there is none.
std::string Field(std::string const& pBlock, std::string const& pName, int pInstance = 0) {
    int lSeen = 0;
    // The colon belongs to the comparison, so asking for "NAME" does not find a longer name that
    // begins the same way. pInstance counts from 0 among fields of that name: instance 20 of
    // "NODESCALE" is the twenty-first. The whole line is returned, name included.
    for (std::string const& lLine : Direct(pBlock))
        if (lLine.compare(0, pName.size() + 1, pName + ":") == 0 && lSeen++ == pInstance) return lLine;
    return "";
}

// Counts plain fields and nested block heads alike, since Direct reports both by name. Blocks
// deeper down are not counted: the "LINK" blocks of a group are seen only when the group's own
// inside is passed.
int CountDirect(std::string const& pBlock, std::string const& pName) {
    int lCount = 0;
    for (std::string const& lName : Direct(pBlock, true))
        if (lName == pName) ++lCount;
    return lCount;
}

// The offset fields in the order a file lists them. These are the values for a member without a
// link: no translation, no rotation and a scale of 1.
Lines const kDefaultOffsets = {"TOFFSETX: 0", "TOFFSETY: 0", "TOFFSETZ: 0", "ROFFSETX: 0", "ROFFSETY: 0",
                               "ROFFSETZ: 0", "SOFFSETX: 1", "SOFFSETY: 1", "SOFFSETZ: 1"};
// The offsets Bind sets. All nine differ, so a writer that swaps two axes or two of the three
// vectors gives a visible mismatch.
Lines const kSetOffsets = {"TOFFSETX: 1", "TOFFSETY: 2", "TOFFSETZ: 3", "ROFFSETX: 4", "ROFFSETY: 5",
                           "ROFFSETZ: 6", "SOFFSETX: 7", "SOFFSETY: 8", "SOFFSETZ: 9"};

// pFirst is a copy, so a shared constant such as kModel can be passed and stays unchanged.
Lines Concat(Lines pFirst, Lines const& pSecond) {
    pFirst.insert(pFirst.end(), pSecond.begin(), pSecond.end());
    return pFirst;
}

// Creates a node with a null attribute under pParent. The parent decides which scene the node
// belongs to, and the tests use this to make nodes foreign to the scene being written.
KVynNode* AddNull(KVynSdkManager& pManager, KVynNode* pParent, char const* pName) {
    KVynNode* lNode = pManager.CreateKVynNode(pName);
    lNode->SetNodeAttribute(pManager.CreateKVynNull());
    pParent->AddChild(lNode);
    return lNode;
}

// CreateCharacter returns an index into the scene's list, so the pointer is fetched in a second
// step. Characters are written in creation order, and the tests rely on that when they ask for the
// i-th block.
KVynCharacter* AddCharacter(KVynScene& pScene, char const* pName) {
    return pScene.GetCharacter(pScene.CreateCharacter(pName));
}

// A link with offsets 1, 2, 3 / 4, 5, 6 / 7, 8, 9.
void Bind(KVynCharacter& pCharacter, int pId, KVynNode* pNode, char const* pTemplate = "") {
    // A link may carry a node, a template name or both; pNode is null for a link by template
    // alone. The fourth component stays 1 and has no field of its own in the file.
    KVynCharacterLink lLink;
    lLink.mNode = pNode;
    lLink.mTemplateName = pTemplate;
    lLink.mOffsetT = KVynVector4(1.0, 2.0, 3.0, 1.0);
    lLink.mOffsetR = KVynVector4(4.0, 5.0, 6.0, 1.0);
    lLink.mOffsetS = KVynVector4(7.0, 8.0, 9.0, 1.0);
    // A failed ASSERT leaves this function but not the test that called it. The test is still
    // marked as failed, yet it goes on with the link unset.
    ASSERT_TRUE(pCharacter.SetCharacterLink(pId, lLink, true));
}

// A character pose of pScene holding a copy of its node tree and of
// pCharacter mapped onto the copy; the copy's input (an object of the
// holding scene) is cleared, as a file cannot name it.
KVynCharacterPose* AddCharacterPose(KVynScene& pScene, char const* pName, KVynCharacter* pCharacter) {
    KVynCharacterPose* lPose = pScene.GetCharacterPose(pScene.CreateCharacterPose(pName));
    if (!lPose) return nullptr;
    // The node tree has to be copied before the character: CopyCharacter maps links onto nodes
    // under the pose's root, which must already be there.
    lPose->CopyNode(pScene.GetRootNode(), lPose->GetRootNode());
    // Without pCharacter the pose keeps just the copied nodes. Where a pose could not be created
    // at all the function returns null, and callers check for that.
    if (pCharacter && lPose->GetCharacter()) {
        lPose->CopyCharacter(pCharacter, lPose->GetCharacter(), lPose->GetRootNode());
        lPose->GetCharacter()->SetInput(KVynCharacter::eNoInput, nullptr);
    }
    return lPose;
}

// The number of levels of character poses, following the first of each.
int NestingOf(KVynScene& pScene) {
    int lDepth = 0;
    // Each step enters the scene of the first pose, so a scene holding P1, whose scene holds P2,
    // gives 2. A pose without a scene of its own ends the walk as well.
    for (KVynScene* lScene = &pScene; lScene && lScene->GetCharacterPoseCount() > 0; ++lDepth)
        lScene = lScene->GetCharacterPose(0)->GetPoseScene();
    return lDepth;
}

// Shared ground for the tests: one scene to write, with Spine under Hips, and a second scene of
// the same manager whose nodes, actors and marker sets serve as references the written file cannot
// name.
struct CharacterWriters : ::testing::Test {
    // The initialisers use mManager, so it must stay declared before the two scene pointers:
    // members are initialised in the order of their declaration.
    CharacterWriters() : mScene(mManager.CreateKVynScene()), mOther(mManager.CreateKVynScene()) {
        mHips = AddNull(mManager, mScene->GetRootNode(), "Hips");
        mSpine = AddNull(mManager, mHips, "Spine");
        mForeign = AddNull(mManager, mOther->GetRootNode(), "Foreign");
    }

    // The scene written in text form in pLayout, as a field tree.
    std::string Tree(int pLayout, KStreamOptions* pOptions = nullptr) {
        // The counter gives each write its own file, so a test may call Tree several times without
        // one result replacing another.
        std::string const lPath = mDir.File("c" + std::to_string(mFiles++) + ".vyn");
        vyntest::WriteResult const lResult = vyntest::WriteWithWriter(mManager, *mScene, pLayout, 0, lPath, pOptions);
        // EXPECT is used because an ASSERT cannot stand in a function that returns a value. After
        // a failed write the dump is still attempted, and the failure is already recorded.
        EXPECT_TRUE(lResult.Ok()) << lResult.mText;
        // Text and ReadBack look at this path, so they describe the latest Tree call. A test that
        // writes both layouts has to read the text before it writes the next file.
        mLastPath = lPath;
        return vyntest::DumpFieldTree(lPath);
    }
    // The file as written, which keeps the order of fields and puts names in quotes. The tests
    // check order here and values in the field tree, where fields are arranged by name.
    std::string Text() const { return vyntest::ReadText(mLastPath); }
    // The file last written, read back into a fresh scene of the manager.
    KVynScene* ReadBack() {
        KVynScene* lScene = mManager.CreateKVynScene();
        std::string lError;
        // The scene is returned even when reading fails, possibly incomplete, so tests check its
        // counts with ASSERT before they reach for its objects.
        EXPECT_TRUE(vyntest::ReadWithReader(mManager, *lScene, mLastPath, &lError)) << lError;
        return lScene;
    }

    // Declared first and therefore destroyed last, after the manager and its scenes.
    vyntest::TempDir mDir;
    KVynSdkManager mManager;
    KVynScene* mScene;
    KVynScene* mOther;  // holds nodes outside mScene
    KVynNode* mHips;
    KVynNode* mSpine;
    KVynNode* mForeign;
    int mFiles = 0;
    std::string mLastPath;
};

// ---- Characters -------------------------------------------------------------------------

TEST_F(CharacterWriters, Version5CharacterFieldsAndUnlinkedSingleBlocks) {
    AddCharacter(*mScene, "Bob");
    // Tree runs first in this statement, so the Text call in the next check reads the file just
    // written.
    std::string const lCharacter = BlockOf(Tree(5), "CHARACTER:");
    // Order matters here, so the names come from the text. A character without links, inputs or
    // control set entries still gets all of its group and set blocks.
    EXPECT_EQ((Lines{"CHARACTERIZE",    "LOCK_XFORM", "LOCK_PICK",  "CONSTRAINT", "INPUTOUTPUTTYPE", "ACTORINDEX",
                     "CHARACTERINDEX",  "REFERENCE",  "LEFT_FLOOR", "RIGHT_FLOOR", "LEFT_HANDFLOOR", "RIGHT_HANDFLOOR",
                     "BASE",            "AUXILIARY",  "SPINE",      "NECK",       "ROLL",            "SPECIAL",
                     "LEFTHAND",        "RIGHTHAND",  "LEFTFOOT",   "RIGHTFOOT",  "PROPS",           "FILTERSET",
                     "GAMEMODEPARENT", "RQ_CONTROLSET"}),
              Direct(BlockOf(Text(), "CHARACTER:"), true));
    // The field name is cut from the expected line at its first colon and then looked up, so each
    // string serves both as the key and as the expected result.
    for (std::string lField : {"CHARACTERIZE: 1", "LOCK_XFORM: 0", "LOCK_PICK: 0", "CONSTRAINT: Constraint::Bob",
                               "ACTORINDEX: -1", "CHARACTERINDEX: -1"})
        EXPECT_EQ(lField, Field(lCharacter, lField.substr(0, lField.find(':'))));
    EXPECT_EQ("INPUTOUTPUTTYPE: " + std::to_string(KVynCharacter::eNoInput), Field(lCharacter, "INPUTOUTPUTTYPE"));
    for (char const* lSingle : {"REFERENCE:", "LEFT_FLOOR:", "RIGHT_FLOOR:", "LEFT_HANDFLOOR:", "RIGHT_HANDFLOOR:"}) {
        SCOPED_TRACE(lSingle);
        // An unlinked single block holds the nine default offsets and no "MODEL" or "NAME". The
        // comparison is exact, so an extra field would fail it.
        EXPECT_EQ(Sorted(kDefaultOffsets), Direct(BlockOf(lCharacter, lSingle)));
    }
}

// Inputs by their index in the scene's lists; an input of another scene,
// or none, has no index.
TEST_F(CharacterWriters, Version5InputIndexes) {
    // A0 exists to push A1 to index 1. With a single actor the right index would be 0, and a
    // writer that put 0 regardless would pass.
    mScene->CreateActor("A0");
    KVynActor* lA1 = mScene->GetActor(mScene->CreateActor("A1"));
    // This actor has index 0 in its own scene. The file must show -1 for it: an index taken from
    // the other scene would point at A0 here.
    KVynActor* lForeignActor = mOther->GetActor(mOther->CreateActor("Elsewhere"));
    KVynCharacter* lOtherCharacter = AddCharacter(*mOther, "OtherCharacter");
    KVynCharacter* lC0 = AddCharacter(*mScene, "C0");
    AddCharacter(*mScene, "C1")->SetInput(KVynCharacter::eActorInput, lA1);
    AddCharacter(*mScene, "C2")->SetInput(KVynCharacter::eCharacterInput, lC0);
    AddCharacter(*mScene, "C3")->SetInput(KVynCharacter::eActorInput, lForeignActor);
    AddCharacter(*mScene, "C4")->SetInput(KVynCharacter::eCharacterInput, lOtherCharacter);
    struct Row {
        int mType;
        int mActor;
        int mCharacter;
    };
    // One row per character, C0 to C4. In the last two the type is still written although neither
    // index is set, so the kind of input survives in the file while its target does not.
    Row const kRows[] = {{KVynCharacter::eNoInput, -1, -1},
                         {KVynCharacter::eActorInput, 1, -1},
                         {KVynCharacter::eCharacterInput, -1, 0},
                         {KVynCharacter::eActorInput, -1, -1},
                         {KVynCharacter::eCharacterInput, -1, -1}};
    std::string const lTree = Tree(5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        std::string const lBlock = BlockOf(lTree, "CHARACTER:", i);
        EXPECT_EQ("INPUTOUTPUTTYPE: " + std::to_string(kRows[i].mType), Field(lBlock, "INPUTOUTPUTTYPE"));
        EXPECT_EQ("ACTORINDEX: " + std::to_string(kRows[i].mActor), Field(lBlock, "ACTORINDEX"));
        EXPECT_EQ("CHARACTERINDEX: " + std::to_string(kRows[i].mCharacter), Field(lBlock, "CHARACTERINDEX"));
    }
    KVynScene* lRead = ReadBack();
    // The count is asserted first, because the checks below take characters by index.
    ASSERT_EQ(5, lRead->GetCharacterCount());
    // Compared with objects of the read scene: an index of 1 in the file has to resolve to the
    // reader's own second actor, not to the one that was written.
    EXPECT_EQ(lRead->GetActor(1), lRead->GetCharacter(1)->GetInputObject());
    EXPECT_EQ(lRead->GetCharacter(0), lRead->GetCharacter(2)->GetInputObject());
    // C3 was saved with type actor and index -1, so it comes back with no input object.
    EXPECT_EQ(nullptr, lRead->GetCharacter(3)->GetInputObject());
}

// One member of a group, per layout: version 5 writes the old members (4000)
// always, with default offsets when unlinked, and the newer ones (4500)
// only when linked; version 6 writes linked members only, without "MODEL".
TEST_F(CharacterWriters, LinkGroupTable) {
    // The ways a member may be bound. The last two do hold a node, but one outside the written
    // scene: a node of the second scene, or one that was created and not added to any tree.
    enum How { kNone, kNode, kTemplate, kForeignNode, kLooseNode };
    struct Row {
        // Each row gives, per layout, whether the member's "LINK" block is written and which
        // fields it holds. Fields are listed in file order and sorted when compared.
        char const* mCase;
        int mId;  // 19 "Neck" (4000) or 90 "LeftFingerBase" (4500), both in "AUXILIARY"
        How mHow;
        bool mWritten5;
        Lines mFields5;
        bool mWritten6;
        Lines mFields6;
    };
    Lines const kModel = {"MODEL: Model::Member"};
    Lines const kName = {"NAME: Template"};
    std::vector<Row> const kRows = {
        {"4000 linked", 19, kNode, true, Concat(kModel, kSetOffsets), true, kSetOffsets},
        {"4000 unlinked", 19, kNone, true, kDefaultOffsets, false, {}},
        {"4000 on a node of another scene", 19, kForeignNode, true, kDefaultOffsets, false, {}},
        {"4000 on a node of no scene", 19, kLooseNode, true, kDefaultOffsets, false, {}},
        {"4000 by template", 19, kTemplate, true, Concat(kName, kSetOffsets), true, Concat(kName, kSetOffsets)},
        {"4500 linked", 90, kNode, true, Concat(kModel, kSetOffsets), true, kSetOffsets},
        {"4500 unlinked", 90, kNone, false, {}, false, {}},
        {"4500 on a node of another scene", 90, kForeignNode, false, {}, false, {}},
        {"4500 by template", 90, kTemplate, true, Concat(kName, kSetOffsets), true, Concat(kName, kSetOffsets)},
    };
    for (Row const& lRow : kRows) {
        for (int lLayout : {5, 6}) {
            SCOPED_TRACE(std::string(lRow.mCase) + ", layout " + std::to_string(lLayout));
            // A manager of its own for each case keeps nodes and characters of earlier rows out of
            // the file. The fixture supplies only the folder and the file counter.
            KVynSdkManager lManager;
            KVynScene* lScene = lManager.CreateKVynScene();
            KVynScene* lOther = lManager.CreateKVynScene();
            KVynNode* lMember = AddNull(lManager, lScene->GetRootNode(), "Member");
            KVynNode* lForeign = AddNull(lManager, lOther->GetRootNode(), "Foreign");
            // Not added to a parent, so it is in no scene at all. The writer must treat it like a
            // foreign node instead of writing a "MODEL" name that the file does not define.
            KVynNode* lLoose = lManager.CreateKVynNode("Loose");
            KVynCharacter* lCharacter = AddCharacter(*lScene, "Bob");
            if (lRow.mHow == kNode) Bind(*lCharacter, lRow.mId, lMember);
            if (lRow.mHow == kTemplate) Bind(*lCharacter, lRow.mId, nullptr, "Template");
            if (lRow.mHow == kForeignNode) Bind(*lCharacter, lRow.mId, lForeign);
            if (lRow.mHow == kLooseNode) Bind(*lCharacter, lRow.mId, lLoose);
            std::string const lPath = mDir.File("g" + std::to_string(mFiles++) + ".vyn");
            vyntest::WriteResult const lResult = vyntest::WriteWithWriter(lManager, *lScene, lLayout, 0, lPath);
            ASSERT_TRUE(lResult.Ok()) << lResult.mText;
            std::string const lTree = vyntest::DumpFieldTree(lPath);
            // Version 5 keeps the character in a "CHARACTER" block, version 6 in a "Constraint"
            // object whose head also carries the type word. The groups inside have the same names,
            // so the remaining checks are shared.
            std::string const lCharacterBlock =
                BlockOf(lTree, lLayout == 5 ? "CHARACTER:" : "Constraint: Constraint::Bob Character");
            std::string const lGroup = BlockOf(lCharacterBlock, "AUXILIARY:");
            // The two ids the rows use stand for these member names. The name is part of the block
            // head, which picks out this member among the others of the group.
            char const* lName = lRow.mId == 19 ? "LINK: Neck" : "LINK: LeftFingerBase";
            bool const lWritten = lLayout == 5 ? lRow.mWritten5 : lRow.mWritten6;
            // Existence is tested on its own first: a "LINK" that is wrongly absent and one that
            // is wrongly empty would both come back as "" from BlockOf.
            EXPECT_EQ(lWritten, HasBlock(lGroup, lName));
            if (lWritten) {
                EXPECT_EQ(Sorted(lLayout == 5 ? lRow.mFields5 : lRow.mFields6), Direct(BlockOf(lGroup, lName)));
            }
            // The other group blocks are there, empty but for the old
            // members version 5 always writes.
            EXPECT_TRUE(HasBlock(lCharacterBlock, "BASE:"));
            if (lLayout == 6) {
                EXPECT_EQ("", BlockOf(lCharacterBlock, "BASE:"));
            } else {
                // No row links a member of "BASE", so all 15 blocks counted here are old members
                // written with default offsets.
                EXPECT_EQ(15, CountDirect(BlockOf(lCharacterBlock, "BASE:"), "LINK"));
            }
        }
    }
}

TEST_F(CharacterWriters, Version6ConstraintObject) {
    KVynCharacter* lBob = AddCharacter(*mScene, "Bob");
    // Id 0 is the member "Hips" of the group "BASE", checked below under that name.
    Bind(*lBob, 0, mHips);
    // The actor is there so that the check for no "ACTOR" block means something: the scene has
    // one, and this layout leaves it out.
    mScene->CreateActor("Actor");
    std::string const lTree = Tree(6);
    std::string const lObject = BlockOf(lTree, "Constraint: Constraint::Bob Character");
    std::string const lText = Text();
    // The same group order as in version 5, but without the input fields, "FILTERSET",
    // "GAMEMODEPARENT" and "RQ_CONTROLSET". The head is quoted because this is the raw text.
    EXPECT_EQ((Lines{"Type",          "MultiLayer",  "Properties60", "CHARACTERIZE", "LOCK_XFORM", "LOCK_PICK",
                     "REFERENCE",     "LEFT_FLOOR",  "RIGHT_FLOOR",  "LEFT_HANDFLOOR", "RIGHT_HANDFLOOR", "BASE",
                     "AUXILIARY",     "SPINE",       "NECK",         "ROLL",       "SPECIAL",   "LEFTHAND",
                     "RIGHTHAND",     "LEFTFOOT",    "RIGHTFOOT",    "PROPS"}),
              Direct(BlockOf(lText, "Constraint: \"Constraint::Bob\""), true));
    EXPECT_EQ("Type: Character", Field(lObject, "Type"));
    EXPECT_EQ("MultiLayer: 0", Field(lObject, "MultiLayer"));
    // An empty result could also mean no such block, but the list of names above has already shown
    // that "REFERENCE" is there. So it stands in the file with nothing inside.
    EXPECT_EQ("", BlockOf(lObject, "REFERENCE:"));
    // A linked member with its offsets and no "MODEL" field. The comparison takes in the whole
    // block, so a model name would fail it.
    EXPECT_EQ(Sorted(kSetOffsets), Direct(BlockOf(BlockOf(lObject, "BASE:"), "LINK: Hips")));
    // None of the version-5 character blocks.
    for (char const* lName : {"CHARACTER", "ACTOR", "MARKERSET", "Constraints"})
        EXPECT_TRUE(vyntest::FieldLines(lTree, lName).empty()) << lName;
}

TEST_F(CharacterWriters, Version5ControlSetWithEffectors) {
    KVynCharacter* lBob = AddCharacter(*mScene, "Bob");
    KVynControlSet& lControls = lBob->GetControlSet();
    // A plain number is cast so that the same 2 can be expected in the file and again after
    // reading.
    lControls.SetType(static_cast<KVynControlSet::EType>(2));
    lControls.SetLockTransform(true);
    KVynControlSetLink lLink;
    lLink.mNode = mHips;
    // One link object is reused for several members, so the order of the changes below matters:
    // the node is cleared before the template is set, and the template is cleared before the
    // foreign node is used.
    ASSERT_TRUE(lControls.SetControlSetLink(kCharacterReferenceNodeId, lLink));
    ASSERT_TRUE(lControls.SetControlSetLink(0, lLink));
    lLink.mNode = nullptr;
    lLink.mTemplateName = "FingerTemplate";
    ASSERT_TRUE(lControls.SetControlSetLink(90, lLink));
    lLink.mNode = mForeign;
    lLink.mTemplateName = "";
    // The setter accepts a node of another scene. It is the writer that leaves it out, as the
    // checks on "LINK: Spine" and on id 9 after reading show.
    ASSERT_TRUE(lControls.SetControlSetLink(9, lLink));
    KVynEffector lEffector;
    // Some flags are turned away from their defaults and others are left alone, so the expected
    // block shows that each flag goes to its own field.
    lEffector.mNode = mHips;
    lEffector.mShow = false;
    lEffector.mTActive = true;
    lEffector.mCandidateTActive = true;
    ASSERT_TRUE(lControls.SetEffector(0, lEffector));
    // Reset brings back the defaults, which the second expected block spells out: shown, with all
    // four active flags off. Without it the last effector would inherit the flags of the first.
    lEffector.Reset();
    lEffector.mNode = mSpine;
    // The last valid slot, together with slot 0, checks both ends of the effector range.
    ASSERT_TRUE(lControls.SetEffector(KVynControlSet::kEffectorCount - 1, lEffector));
    lEffector.mNode = mForeign;
    ASSERT_TRUE(lControls.SetEffector(5, lEffector));
    ASSERT_TRUE(lControls.SetEffectorAux(2, mSpine, 1));
    // An auxiliary node in set 2, where the others are in set 1. The block list below expects
    // "EFFECTOR_AUX1" alone, so this entry must neither appear there nor open a block of its own.
    ASSERT_TRUE(lControls.SetEffectorAux(3, mHips, 2));
    ASSERT_TRUE(lControls.SetEffectorAux(4, mForeign, 1));

    std::string const lSet = BlockOf(BlockOf(Tree(5), "CHARACTER:"), "RQ_CONTROLSET:");
    EXPECT_EQ((Lines{"TYPE", "LOCK_XFORM", "LOCK_PICK", "REFERENCE", "BASE", "AUXILIARY", "SPINE", "NECK", "ROLL",
                     "SPECIAL", "LEFTHAND", "RIGHTHAND", "LEFTFOOT", "RIGHTFOOT", "EFFECTOR", "EFFECTOR_AUX1"}),
              Direct(BlockOf(BlockOf(Text(), "CHARACTER:"), "RQ_CONTROLSET:"), true));
    EXPECT_EQ("TYPE: 2", Field(lSet, "TYPE"));
    EXPECT_EQ("LOCK_XFORM: 1", Field(lSet, "LOCK_XFORM"));
    EXPECT_EQ("LOCK_PICK: 0", Field(lSet, "LOCK_PICK"));
    EXPECT_EQ((Lines{"MODEL: Model::Hips"}), Direct(BlockOf(lSet, "REFERENCE:")));
    std::string const lBase = BlockOf(lSet, "BASE:");
    EXPECT_EQ((Lines{"MODEL: Model::Hips"}), Direct(BlockOf(lBase, "LINK: Hips")));
    // A link on a node of another scene writes nothing of it.
    EXPECT_EQ("", BlockOf(lBase, "LINK: Spine"));
    EXPECT_EQ((Lines{"NAME: FingerTemplate"}), Direct(BlockOf(BlockOf(lSet, "AUXILIARY:"), "LINK: LeftFingerBase")));

    std::string const lEffectors = BlockOf(lSet, "EFFECTOR:");
    // Three effectors were set and two are written: slot 5 holds a node of another scene and is
    // dropped together with its flags. The blocks follow slot order, so instance 0 is slot 0 and
    // instance 1 the last slot.
    ASSERT_EQ(2, CountDirect(lEffectors, "LINK"));
    EXPECT_EQ(Sorted({std::string("NAME: ") + KVynControlSet::GetEffectorNodeName(0), "MODEL: Model::Hips", "SHOW: 0",
                      "TACTIVE: 1", "RACTIVE: 0", "CANDIDATE_TACTIVE: 1", "CANDIDATE_RACTIVE: 0"}),
              Direct(BlockOf(lEffectors, "LINK:", 0)));
    EXPECT_EQ(Sorted({std::string("NAME: ") + KVynControlSet::GetEffectorNodeName(KVynControlSet::kEffectorCount - 1),
                      "MODEL: Model::Spine", "SHOW: 1", "TACTIVE: 0", "RACTIVE: 0", "CANDIDATE_TACTIVE: 0",
                      "CANDIDATE_RACTIVE: 0"}),
              Direct(BlockOf(lEffectors, "LINK:", 1)));
    EXPECT_EQ((Lines{"NAME", "MODEL", "SHOW", "TACTIVE", "RACTIVE", "CANDIDATE_TACTIVE", "CANDIDATE_RACTIVE"}),
              Direct(BlockOf(BlockOf(Text(), "EFFECTOR:"), "LINK:"), true));
    std::string const lAux = BlockOf(lSet, "EFFECTOR_AUX1:");
    // Out of the entries for effectors 2, 3 and 4 just the first remains: 3 belongs to set 2, and
    // 4 is on a foreign node.
    ASSERT_EQ(1, CountDirect(lAux, "LINK"));
    EXPECT_EQ(Sorted({std::string("NAME: ") + KVynControlSet::GetEffectorNodeName(2), "MODEL: Model::Spine"}),
              Direct(BlockOf(lAux, "LINK:")));

    // Read back: what was written comes back on the read nodes.
    KVynScene* lRead = ReadBack();
    ASSERT_EQ(1, lRead->GetCharacterCount());
    KVynControlSet& lReadSet = lRead->GetCharacter(0)->GetControlSet();
    // The lookup needs the full name with its "Model::" prefix. The nodes found here are the
    // reader's own, and the links and effectors below have to point at them.
    KVynNode* lReadHips = lRead->GetRootNode()->FindChild("Model::Hips", true, false);
    KVynNode* lReadSpine = lRead->GetRootNode()->FindChild("Model::Spine", true, false);
    ASSERT_NE(nullptr, lReadHips);
    EXPECT_EQ(2, lReadSet.GetType());
    EXPECT_TRUE(lReadSet.GetLockTransform());
    KVynEffector lRead0;
    ASSERT_TRUE(lReadSet.GetEffector(0, &lRead0));
    EXPECT_EQ(lReadHips, lRead0.mNode);
    EXPECT_FALSE(lRead0.mShow);
    EXPECT_TRUE(lRead0.mTActive);
    EXPECT_TRUE(lRead0.mCandidateTActive);
    // What the writer left out must come back as unset, not as an entry with a null node. The same
    // holds for auxiliary node 4 and link 9 below.
    EXPECT_FALSE(lReadSet.GetEffector(5, nullptr));
    KVynNode* lAuxNode = nullptr;
    EXPECT_TRUE(lReadSet.GetEffectorAux(2, &lAuxNode, 1));
    EXPECT_EQ(lReadSpine, lAuxNode);
    EXPECT_FALSE(lReadSet.GetEffectorAux(4, &lAuxNode, 1));
    KVynControlSetLink lReadLink;
    ASSERT_TRUE(lReadSet.GetControlSetLink(90, &lReadLink));
    EXPECT_STREQ("FingerTemplate", lReadLink.mTemplateName.ToChars());
    EXPECT_FALSE(lReadSet.GetControlSetLink(9, nullptr));
}

TEST_F(CharacterWriters, Version5FilterSetParameters) {
    KVynCharacter* lBob = AddCharacter(*mScene, "Bob");
    KVynFilterSet& lFilters = lBob->GetFilterSet();
    ASSERT_GT(lFilters.GetParameterCount(), 0);
    // A parameter whose mode takes 0 or 1, flipped, and its value changed.
    int lIndex = -1;
    // Takes the first parameter of mode type 1; the second loop condition stops the search at that
    // one. If there is none, lIndex stays -1 and the assert ends the test.
    for (int i = 0; i < lFilters.GetParameterCount() && lIndex < 0; ++i)
        if (lFilters.GetParameterModeType(i) == 1) lIndex = i;
    ASSERT_GE(lIndex, 0);
    // Turns 0 into 1 and 1 into 0, so the mode differs from its starting value whatever that was,
    // and a reader that merely kept the default would fail.
    int const lMode = 1 - lFilters.GetParameterMode(lIndex);
    lFilters.SetParameterMode(lIndex, lMode);
    // 0.375 is 3/8 and exact in binary, so the written digits and the value read back can be
    // compared for equality.
    lFilters.SetParameterValue(lIndex, 0.375);

    std::string const lSet = BlockOf(BlockOf(Tree(5), "CHARACTER:"), "FILTERSET:");
    // All parameters are written, not just the changed one, and in index order. That is why lIndex
    // can also serve as the block instance in the next check.
    ASSERT_EQ(lFilters.GetParameterCount(), CountDirect(lSet, "PARAM"));
    EXPECT_EQ(Sorted({std::string("NAME: ") + lFilters.GetParameterName(lIndex), "MODE: " + std::to_string(lMode),
                      "MIN: 0", "MAX: 0", "VALUE0: 0.375"}),
              Direct(BlockOf(lSet, "PARAM:", lIndex)));
    EXPECT_EQ((Lines{"NAME", "MODE", "MIN", "MAX", "VALUE0"}), Direct(BlockOf(Text(), "PARAM:"), true));
    KVynScene* lRead = ReadBack();
    ASSERT_EQ(1, lRead->GetCharacterCount());
    KVynFilterSet& lReadFilters = lRead->GetCharacter(0)->GetFilterSet();
    EXPECT_EQ(lMode, lReadFilters.GetParameterMode(lIndex));
    EXPECT_EQ(0.375, lReadFilters.GetParameterValue(lIndex, 0));
}

// ---- Marker sets, actors, constraints ---------------------------------------------------

TEST_F(CharacterWriters, Version5MarkerSetsAndActors) {
    // Takes index 0, so that the actor fed by "Body" must show 1. A set without markers is also
    // kept: two sets are expected after reading.
    mScene->CreateMarkerSet("Empty");
    KVynMarkerSet* lSet = mScene->GetMarkerSet(mScene->CreateMarkerSet("Body"));
    KVynMarkerSet* lForeignSet = mOther->GetMarkerSet(mOther->CreateMarkerSet("ForeignSet"));
    KVynMarkerSetLink lLink;
    lLink.mName = "Knee";
    lLink.mNode = mHips;
    lLink.mOriented = true;
    lLink.mTOffset = KVynVector4(1.0, 2.0, 3.0, 1.0);
    lLink.mROffset = KVynVector4(4.0, 5.0, 6.0, 1.0);
    // The position given here is what the file calls "NODEINDEX", and positions may have gaps: 3,
    // 5 and 20 are used.
    ASSERT_TRUE(lSet->AddMarkerSetLink(3, lLink));
    // Clears the name and offsets of the first marker. The two that follow are therefore unnamed,
    // which the check on the second marker depends on.
    lLink.Reset();
    lLink.mNode = mForeign;
    ASSERT_TRUE(lSet->AddMarkerSetLink(5, lLink));
    lLink.mNode = mSpine;
    ASSERT_TRUE(lSet->AddMarkerSetLink(20, lLink));
    KVynActor* lFed = mScene->GetActor(mScene->CreateActor("Fed"));
    lFed->SetInputMarkerSet(lSet);
    // The last body part is scaled so that the end of the list is checked. Its three values appear
    // below as the last of 21 "NODESCALE" fields.
    lFed->SetScale(kActorBodyPartCount - 1, KVynVector4(2.0, 3.0, 4.0, 1.0));
    mScene->CreateActor("Unfed");
    // Fed by a marker set of the other scene. Like the unfed actor it gets -1, so nothing in the
    // file refers to a set the scene does not hold.
    mScene->GetActor(mScene->CreateActor("FedElsewhere"))->SetInputMarkerSet(lForeignSet);

    std::string const lTree = Tree(5);
    std::string const lText = Text();
    std::string const lBody = BlockOf(lTree, "MARKERSET:", 1);
    EXPECT_EQ("NAME: MarkerSet::Body", Field(lBody, "NAME"));
    // The marker on a node of another scene is left out.
    ASSERT_EQ(2, CountDirect(lBody, "MARKER"));
    // The translation offset 1, 2, 3 appears twice, as the default and as the offset fields, while
    // the rotation appears once.
    EXPECT_EQ(Sorted({"VERSION: 0", "NAME: Knee", "NODEINDEX: 3", "ORIENTED: 1", "DEFAULTX: 1", "DEFAULTY: 2",
                      "DEFAULTZ: 3", "TOFFSETX: 1", "TOFFSETY: 2", "TOFFSETZ: 3", "ROFFSETX: 4", "ROFFSETY: 5",
                      "ROFFSETZ: 6", "MODEL: Model::Hips"}),
              Direct(BlockOf(lBody, "MARKER:", 0)));
    EXPECT_EQ((Lines{"VERSION", "NAME", "NODEINDEX", "ORIENTED", "DEFAULTX", "DEFAULTY", "DEFAULTZ", "TOFFSETX",
                     "TOFFSETY", "TOFFSETZ", "ROFFSETX", "ROFFSETY", "ROFFSETZ", "MODEL"}),
              Direct(BlockOf(lText, "MARKER:"), true));
    // An unnamed marker takes its node's name without the prefix.
    std::string const lSecond = BlockOf(lBody, "MARKER:", 1);
    EXPECT_EQ("NAME: Spine", Field(lSecond, "NAME"));
    EXPECT_EQ("NODEINDEX: 20", Field(lSecond, "NODEINDEX"));

    std::string const lActor = BlockOf(lTree, "ACTOR:", 0);
    Lines lOrder = Direct(BlockOf(lText, "ACTOR:"), true);
    // 26 is the 5 leading fields checked next plus one "NODESCALE" for each of the 21 body parts.
    // The list is then cut to those 5.
    EXPECT_EQ(26u, lOrder.size());
    lOrder.resize(5);
    EXPECT_EQ((Lines{"ACTIVE", "CONSTRAINT", "OUTPUTMARKERSETINDEX", "Properties", "MARKERSETINDEX"}), lOrder);
    for (std::string lField : {"ACTIVE: 1", "CONSTRAINT: Constraint::Fed", "OUTPUTMARKERSETINDEX: -1",
                               "MARKERSETINDEX: 1"})
        EXPECT_EQ(lField, Field(lActor, lField.substr(0, lField.find(':'))));
    EXPECT_EQ(21, CountDirect(lActor, "NODESCALE"));
    // Parts whose scale was not set are written as 1 1 1, so the position of a field tells which
    // part it belongs to.
    EXPECT_EQ("NODESCALE: 1 1 1", Field(lActor, "NODESCALE", 0));
    EXPECT_EQ("NODESCALE: 2 3 4", Field(lActor, "NODESCALE", 20));
    EXPECT_EQ(Sorted({"Version: 100", "MeshColor: 0.4 0.4 0.5", "BoneColor: 0.2 0.2 0.33", "MarkerSize: 100"}),
              Direct(BlockOf(lActor, "Properties:")));
    EXPECT_EQ((Lines{"Version", "MeshColor", "BoneColor", "MarkerSize"}),
              Direct(BlockOf(BlockOf(lText, "ACTOR:"), "Properties:"), true));
    EXPECT_EQ("MARKERSETINDEX: -1", Field(BlockOf(lTree, "ACTOR:", 1), "MARKERSETINDEX"));
    EXPECT_EQ("MARKERSETINDEX: -1", Field(BlockOf(lTree, "ACTOR:", 2), "MARKERSETINDEX"));

    KVynScene* lRead = ReadBack();
    ASSERT_EQ(2, lRead->GetMarkerSetCount());
    ASSERT_EQ(3, lRead->GetActorCount());
    // The set had three links. The one on the foreign node is not in the file, so two come back.
    EXPECT_EQ(2, lRead->GetMarkerSet(1)->GetMarkerSetLinkCount());
    EXPECT_EQ(lRead->GetMarkerSet(1), lRead->GetActor(0)->GetInputMarkerSet());
    EXPECT_EQ(nullptr, lRead->GetActor(2)->GetInputMarkerSet());
    // Component 2 is the z value, the 4 of 2, 3, 4.
    EXPECT_EQ(4.0, lRead->GetActor(0)->GetScale(kActorBodyPartCount - 1)[2]);
}

TEST_F(CharacterWriters, ConstraintsTable) {
    struct Row {
        int mCharacters;
        int mActors;
        Lines mEntries;  // head lines of the "Constraint" entries; empty: no block
    };
    // The rows cover none, characters alone, both, and actors alone. In the mixed row the
    // characters come first in the block.
    std::vector<Row> const kRows = {
        {0, 0, {}},
        {2, 0, {"Constraint: Constraint::C0 {", "Constraint: Constraint::C1 {"}},
        {1, 1, {"Constraint: Constraint::C0 {", "Constraint: Constraint::A0 {"}},
        {0, 1, {"Constraint: Constraint::A0 {"}},
    };
    for (Row const& lRow : kRows) {
        SCOPED_TRACE(std::to_string(lRow.mCharacters) + " characters, " + std::to_string(lRow.mActors) + " actors");
        while (mScene->GetCharacterCount() > 0) mScene->DestroyCharacter(0);
        while (mScene->GetActorCount() > 0) mScene->DestroyActor(0);
        // Actors are created before characters, the reverse of the order expected in the file. The
        // order of the entries must therefore come from the writer and not from the order of
        // creation.
        for (int i = 0; i < lRow.mActors; ++i) mScene->CreateActor(("A" + std::to_string(i)).c_str());
        for (int i = 0; i < lRow.mCharacters; ++i) AddCharacter(*mScene, ("C" + std::to_string(i)).c_str());
        // The version 6 file has to be written before the version 5 one, because the Text call
        // further down must read the version 5 file.
        EXPECT_FALSE(HasBlock(Tree(6), "Constraints:"));
        std::string const lTree = Tree(5);
        if (lRow.mEntries.empty()) {
            EXPECT_FALSE(HasBlock(lTree, "Constraints:"));
            continue;
        }
        std::string const lBlock = BlockOf(lTree, "Constraints:");
        EXPECT_EQ((Lines{"Version", "Group"}), Direct(BlockOf(Text(), "Constraints:"), true));
        // Version 5 puts all entries in a single group. Its head line is listed like a field, with
        // the opening brace still on it.
        EXPECT_EQ(Sorted({"Version: 4", "Group: Constraint Group {"}), Direct(lBlock));
        std::string const lGroup = BlockOf(lBlock, "Group: Constraint Group");
        EXPECT_EQ(lRow.mEntries, Direct(lGroup));
        for (int i = 0; i < static_cast<int>(lRow.mEntries.size()); ++i) {
            // Entries below mCharacters are characters and the rest actors. With one of each,
            // entry 0 is C0 and entry 1 is A0.
            bool const lCharacter = i < lRow.mCharacters;
            // The two kinds differ in more than their type: an actor entry has no "Flags", its
            // "MultiLayer" is 0 and its "Description" is written but empty.
            EXPECT_EQ(Sorted(lCharacter ? Lines{"Type: Character", "MultiLayer: 1", "Flags: Active",
                                                "Description: Character"}
                                        : Lines{"Type: Actor", "MultiLayer: 0", "Description: "}),
                      Direct(BlockOf(lGroup, "Constraint:", i)));
        }
    }
}

// ---- Poses ------------------------------------------------------------------------------

TEST_F(CharacterWriters, BindAndRestPosesInBothLayouts) {
    KVynMatrix lCounting;
    // Fills the matrix with 1 to 16 row by row: i = 6 goes to row 1, column 2 as 7. The file lists
    // them in the same order, so a transposed matrix would show.
    for (int i = 0; i < 16; ++i) lCounting.Set(i / 4, i % 4, i + 1.0);
    KVynMatrix lIdentity;
    KVynPose* lBind = mManager.CreateKVynPose("Bind", true);
    lBind->Add("Model::Hips", lCounting);
    lBind->Add("Model::Spine", lIdentity);
    KVynPose* lRest = mManager.CreateKVynPose("Rest", false);
    // The last argument marks the entry as local. A rest pose writes this mark for both values, as
    // 1 here and 0 for the next entry; a bind pose has no such field.
    lRest->Add("Model::Hips", lIdentity, true);
    lRest->Add("Model::Spine", lCounting, false);
    KVynPose* lEmpty = mManager.CreateKVynPose("Empty", false);
    for (KVynPose* lPose : {lBind, lRest, lEmpty}) ASSERT_TRUE(mScene->AddPose(lPose));
    // Taken before any write, so both layouts are compared with the same untouched scene.
    std::string const lWritten = vyntest::DumpScene(*mScene);
    for (int lLayout : {5, 6}) {
        SCOPED_TRACE(lLayout);
        std::string const lTree = Tree(lLayout);
        // Version 5 keeps poses in "SceneGenericPersistence", version 6 among the "Objects".
        // Looking inside the holder also proves that the pose was put in the right section.
        std::string const lHolder =
            lLayout == 5 ? BlockOf(lTree, "SceneGenericPersistence:") : BlockOf(lTree, "Objects:");
        // Version 6 repeats the type in the head line. The match is by prefix, so the head has to
        // be spelled out to check that word.
        std::string const lBindHead = lLayout == 5 ? "Pose: Pose::Bind" : "Pose: Pose::Bind BindPose";
        std::string const lRestHead = lLayout == 5 ? "Pose: Pose::Rest" : "Pose: Pose::Rest RestPose";
        std::string const lEmptyHead = lLayout == 5 ? "Pose: Pose::Empty" : "Pose: Pose::Empty RestPose";
        std::string const lBindBlock = BlockOf(lHolder, lBindHead);
        std::string const lRestBlock = BlockOf(lHolder, lRestHead);
        // "PoseNode" is listed twice since each test pose with entries has two. Version 6 adds
        // "Version" and "Properties60" between the type and the count.
        Lines const lHead = lLayout == 5 ? Lines{"Type", "NbPoseNodes", "PoseNode", "PoseNode"}
                                         : Lines{"Type", "Version", "Properties60", "NbPoseNodes", "PoseNode",
                                                 "PoseNode"};
        EXPECT_EQ(lHead, Direct(BlockOf(Text(), "Pose: \"Pose::Bind\""), true));
        EXPECT_EQ(lHead, Direct(BlockOf(Text(), "Pose: \"Pose::Rest\""), true));
        EXPECT_EQ("Type: BindPose", Field(lBindBlock, "Type"));
        EXPECT_EQ("Type: RestPose", Field(lRestBlock, "Type"));
        // Field returns "" where the block has no such field, which is the expected result for
        // version 5.
        EXPECT_EQ(lLayout == 6 ? "Version: 100" : "", Field(lBindBlock, "Version"));
        // No Sorted is needed here: "Matrix" and "Node", like "Local" in the next check, are
        // already in alphabetical order.
        EXPECT_EQ((Lines{"Matrix: 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16", "Node: Model::Hips"}),
                  Direct(BlockOf(lBindBlock, "PoseNode:", 0)));
        EXPECT_EQ((Lines{"Local: 1", "Matrix: 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1", "Node: Model::Hips"}),
                  Direct(BlockOf(lRestBlock, "PoseNode:", 0)));
        EXPECT_EQ("Local: 0", Field(BlockOf(lRestBlock, "PoseNode:", 1), "Local"));
        EXPECT_EQ("", Field(BlockOf(lBindBlock, "PoseNode:", 1), "Local"));
        // A pose without entries: a count of 0 and nothing else.
        EXPECT_EQ("NbPoseNodes: 0", Field(BlockOf(lHolder, lEmptyHead), "NbPoseNodes"));
        EXPECT_EQ(0, CountDirect(BlockOf(lHolder, lEmptyHead), "PoseNode"));

        KVynScene* lRead = ReadBack();
        // The empty string stands for two equal dumps; otherwise the text tells the difference and
        // shows up in the failure message.
        EXPECT_EQ("", vyntest::CompareDumps(lWritten, vyntest::DumpScene(*lRead)));
    }
}

// ---- Character poses --------------------------------------------------------------------

// The pose's scene comes back as a scene of its own, its character on its
// own copied nodes, in every form of both layouts.
TEST_F(CharacterWriters, CharacterPoseSceneComesBack) {
    KVynCharacter* lBob = AddCharacter(*mScene, "Bob");
    Bind(*lBob, 0, mHips);
    Bind(*lBob, 9, mSpine, "SpineTemplate");
    // Made after the links are set, since the pose takes a copy of the character as it is at this
    // moment.
    KVynCharacterPose* lPose = AddCharacterPose(*mScene, "Stance", lBob);
    ASSERT_NE(nullptr, lPose);
    KVynNode* lPosed = lPose->GetRootNode()->FindChild("Model::Spine", true, false);
    ASSERT_NE(nullptr, lPosed);
    // Moves the copied Spine and leaves the scene's own one where it was. The two trees now
    // differ, so mixing up the pose's nodes with those of the holding scene changes the dump.
    lPosed->SetDefaultT(KVynVector4(0.0, 5.0, 0.0, 1.0));
    std::string const lWritten = vyntest::DumpScene(*mScene);
    for (int lLayout : {5, 6}) {
        for (int lMode : {0, 1, 2}) {
            SCOPED_TRACE(std::to_string(lLayout) + " mode " + std::to_string(lMode));
            // Tree writes mode 0 alone, so this test writes its files itself and sets the path
            // that ReadBack uses.
            mLastPath = mDir.File("p" + std::to_string(lLayout) + std::to_string(lMode) + ".vyn");
            vyntest::WriteResult const lResult = vyntest::WriteWithWriter(mManager, *mScene, lLayout, lMode, mLastPath);
            ASSERT_TRUE(lResult.Ok()) << lResult.mText;
            KVynScene* lRead = ReadBack();
            EXPECT_EQ("", vyntest::CompareDumps(lWritten, vyntest::DumpScene(*lRead)));
            ASSERT_EQ(1, lRead->GetCharacterPoseCount());
            KVynScene* lPoseScene = lRead->GetCharacterPose(0)->GetPoseScene();
            ASSERT_NE(nullptr, lPoseScene);
            ASSERT_EQ(1, lPoseScene->GetCharacterCount());
            KVynCharacterLink lLink;
            ASSERT_TRUE(lPoseScene->GetCharacter(0)->GetCharacterLink(0, &lLink));
            ASSERT_NE(nullptr, lLink.mNode);
            // The linked node must belong to the pose's scene. Both scenes have a node of the same
            // name, and a link to the outer one would otherwise go unnoticed.
            EXPECT_EQ(lPoseScene->GetEntity(), lLink.mNode->GetEntity());
            EXPECT_EQ("", vyntest::CheckScene(*lRead));
            // Each pass removes the scene it read, so the six results do not pile up in the shared
            // manager.
            mManager.DestroyKVynScene(lRead, true);
        }
    }
}

// Poses nested in poses: the reader stops at its bound, and so does the
// writer, naming what it left out.
TEST_F(CharacterWriters, CharacterPoseNestingStopsAtTheReadersBound) {
    int const kMax = KVynReaderVyn::kMaxCharacterPoseDepth;
    // Exactly at the bound everything is written and no message is expected; one level more leaves
    // out a single pose and names it.
    for (int lLevels : {kMax, kMax + 1}) {
        for (int lLayout : {5, 6}) {
            SCOPED_TRACE(std::to_string(lLevels) + " levels, layout " + std::to_string(lLayout));
            KVynSdkManager lManager;
            KVynScene* lScene = lManager.CreateKVynScene();
            KVynScene* lLevel = lScene;
            for (int i = 1; i <= lLevels; ++i) {
                // The node goes into the scene that will hold pose i, so the innermost scene stays
                // empty. With kMax + 1 levels, the scene at depth kMax holds both the node "Level"
                // kMax + 1 and the pose that is left out.
                AddNull(lManager, lLevel->GetRootNode(), ("Level" + std::to_string(i)).c_str());
                KVynCharacterPose* lPose =
                    lLevel->GetCharacterPose(lLevel->CreateCharacterPose(("P" + std::to_string(i)).c_str()));
                ASSERT_NE(nullptr, lPose);
                lLevel = lPose->GetPoseScene();
            }
            ASSERT_EQ(lLevels, NestingOf(*lScene));
            std::string const lPath = mDir.File("n" + std::to_string(lLevels) + std::to_string(lLayout) + ".vyn");
            // The writer is driven step by step here because the test needs its message after the
            // write. The exporter is declared first, so it outlives the writer that was given it.
            KVynExporter lExporter(lManager);
            std::unique_ptr<KVynWriterVynCommon> lWriter;
            if (lLayout == 5)
                lWriter.reset(new KVynWriterVyn(lManager, lExporter));
            else
                lWriter.reset(new KVynWriterVyn6(lManager, lExporter));
            KStreamOptionsVyn lOptions;
            ASSERT_TRUE(lWriter->FileCreate(lPath.c_str()));
            EXPECT_TRUE(lWriter->Write(*lScene, &lOptions)) << lWriter->GetLastErrorString();
            ASSERT_TRUE(lWriter->FileClose());
            KString lMessage;
            lWriter->GetMessage(lMessage);
            // The quotes are part of the search, so a pose whose name merely begins with the same
            // digits cannot be taken for this one.
            std::string const lLeftOut = "\"Pose::P" + std::to_string(kMax + 1) + "\"";
            if (lLevels > kMax)
                EXPECT_NE(std::string::npos, std::string(lMessage.ToChars()).find(lLeftOut)) << lMessage.ToChars();
            else
                EXPECT_STREQ("", lMessage.ToChars());

            KVynScene* lRead = lManager.CreateKVynScene();
            ASSERT_TRUE(vyntest::ReadWithReader(lManager, *lRead, lPath));
            // Both runs come back with kMax levels: the first because that was all it had, the
            // second because the extra level was dropped.
            ASSERT_EQ(kMax, NestingOf(*lRead));
            // The deepest scene written keeps its node, but not its pose.
            KVynScene* lLast = lRead;
            for (int i = 0; i < kMax; ++i) lLast = lLast->GetCharacterPose(0)->GetPoseScene();
            EXPECT_EQ(0, lLast->GetCharacterPoseCount());
            // At kMax + 1 levels the last scene that is written still has its node, hence 1. At
            // kMax levels it is the empty innermost scene, hence 0.
            EXPECT_EQ(lLevels > kMax ? 1 : 0, lLast->GetRootNode()->GetChildCount());
        }
    }
}

// The message of the nested writes reaches the front through the exporter.
TEST_F(CharacterWriters, LeftOutPoseIsNamedThroughTheExporter) {
    KVynScene* lLevel = mScene;
    // Builds one level more than the bound, so the last pose made is the one that must be left
    // out.
    for (int i = 1; i <= KVynReaderVyn::kMaxCharacterPoseDepth + 1; ++i)
        lLevel = lLevel->GetCharacterPose(lLevel->CreateCharacterPose(("Deep" + std::to_string(i)).c_str()))
                     ->GetPoseScene();
    KVynExporter lExporter(mManager);
    std::string const lPath = mDir.File("deep.vyn");
    ASSERT_TRUE(lExporter.Initialize(lPath.c_str()));
    lExporter.SetFileFormat(KVynExporter::kVynBinary);
    ASSERT_TRUE(lExporter.Export(*mScene, nullptr)) << lExporter.GetLastErrorString();
    KString lMessage;
    lExporter.GetMessage(lMessage);
    // The name is fixed text and holds for a bound of 8, where the pose one past it is Deep9. With
    // another bound this string has to change as well.
    EXPECT_NE(std::string::npos, std::string(lMessage.ToChars()).find("Pose::Deep9")) << lMessage.ToChars();
}

// A pose scene the writer refuses fails the whole write, naming the pose.
TEST_F(CharacterWriters, FailedPoseSceneFailsTheWrite) {
    // The pose scene is the faulty part here. The outer scene is fine by itself, so a failure must
    // have been passed up from the nested write.
    KVynCharacterPose* lPose = mScene->GetCharacterPose(mScene->CreateCharacterPose("Bad"));
    ASSERT_NE(nullptr, lPose);
    // The reader gives this name to the root: no writer writes another node of it.
    AddNull(mManager, lPose->GetRootNode(), "Scene");
    for (int lLayout : {5, 6}) {
        SCOPED_TRACE(lLayout);
        vyntest::WriteResult const lResult =
            vyntest::WriteWithWriter(mManager, *mScene, lLayout, 1, mDir.File("bad" + std::to_string(lLayout)));
        EXPECT_FALSE(lResult.mWritten);
        // The error text alone would not show that the code is set too. The name of the pose has
        // to be in the text, so that the user learns which of several poses stopped the write.
        EXPECT_EQ(KVynWriter::eUnidentifiedError, lResult.mError);
        EXPECT_NE(std::string::npos, lResult.mText.find("Pose::Bad")) << lResult.mText;
    }
}

// ---- Round trip -------------------------------------------------------------------------

// Two characters, an actor with its marker set, bind and rest poses and a
// character pose; pWhole false builds what the version-6 layout keeps of
// it (no marker sets, actors, inputs, filter or control sets).
void BuildCharacterScene(KVynSdkManager& pManager, KVynScene& pScene, bool pWhole) {
    KVynNode* lHips = AddNull(pManager, pScene.GetRootNode(), "Hips");
    KVynNode* lSpine = AddNull(pManager, lHips, "Spine");
    KVynNode* lHead = AddNull(pManager, lSpine, "Head");
    KVynCharacter* lBob = AddCharacter(pScene, "Bob");
    KVynCharacter* lAnn = AddCharacter(pScene, "Ann");
    // The links cover a node alone, a node with a template, and a template alone, on old members
    // as well as on id 90 of the newer ones.
    Bind(*lBob, 0, lHips);
    Bind(*lBob, 9, lSpine);
    Bind(*lBob, 20, lHead, "HeadTemplate");
    Bind(*lBob, 90, nullptr, "Finger");
    Bind(*lAnn, 0, lSpine);
    // This part has no place in a version 6 file. The round trip leaves it out of the expected
    // scene while the written scene still holds it.
    if (pWhole) {
        KVynMarkerSet* lSet = pScene.GetMarkerSet(pScene.CreateMarkerSet("Markers"));
        KVynMarkerSetLink lMarker;
        lMarker.mName = "HeadMarker";
        lMarker.mNode = lHead;
        // Halves, quarters and eighths are exact in binary and in a few decimal digits, so text
        // and binary forms give back the same values.
        lMarker.mTOffset = KVynVector4(0.5, 0.25, 0.125, 1.0);
        lSet->AddMarkerSetLink(2, lMarker);
        KVynActor* lActor = pScene.GetActor(pScene.CreateActor("Performer"));
        lActor->SetInputMarkerSet(lSet);
        lActor->SetScale(4, KVynVector4(1.5, 1.5, 1.5, 1.0));
        // Bob is driven by the actor and Ann by Bob, so both kinds of input are covered and both
        // targets lie in this scene.
        lBob->SetInput(KVynCharacter::eActorInput, lActor);
        lAnn->SetInput(KVynCharacter::eCharacterInput, lBob);
        KVynEffector lEffector;
        lEffector.mNode = lHips;
        lEffector.mTActive = true;
        lBob->GetControlSet().SetEffector(0, lEffector);
        lBob->GetControlSet().SetEffectorAux(1, lSpine, 1);
        lBob->GetFilterSet().SetParameterValue(0, 0.75);
    }
    KVynMatrix lMatrix;
    lMatrix.Set(3, 0, 2.0);
    KVynPose* lBind = pManager.CreateKVynPose("BindPose", true);
    lBind->Add("Model::Hips", lMatrix);
    lBind->Add("Model::Head", lMatrix);
    pScene.AddPose(lBind);
    KVynPose* lRest = pManager.CreateKVynPose("RestPose", false);
    lRest->Add("Model::Spine", lMatrix, true);
    pScene.AddPose(lRest);
    // Comes last, so the pose copies the finished node tree and Bob with all his links and
    // settings.
    KVynCharacterPose* lPose = AddCharacterPose(pScene, "Stance", lBob);
    if (!lPose) return;
    if (!pWhole && lPose->GetCharacter()) {
        // The pose holds a character of its own, so its control and filter sets are reset
        // separately to match what version 6 gives back.
        lPose->GetCharacter()->GetControlSet().Reset();
        lPose->GetCharacter()->GetFilterSet().Reset();
    }
}

void BuildWhole(KVynSdkManager& pManager, KVynScene& pScene) { BuildCharacterScene(pManager, pScene, true); }

TEST(CharacterRoundTrip, EveryFormAndLayout) {
    vyntest::TempDir lDir;
    for (int lLayout : {5, 6}) {
        for (int lMode : {0, 1, 2}) {
            SCOPED_TRACE(std::to_string(lLayout) + " mode " + std::to_string(lMode));
            KVynSdkManager lManager;
            KVynScene* lScene = lManager.CreateKVynScene();
            BuildWhole(lManager, *lScene);
            KVynScene* lExpected = lManager.CreateKVynScene();
            // For version 6 the expected scene is the reduced one, although the whole one is
            // written. What the layout cannot hold has to vanish without a trace and without
            // harming the rest.
            BuildCharacterScene(lManager, *lExpected, lLayout == 5);
            // Dumped before the write and compared again afterwards, because a writer may have to
            // alter the scene while it works and must put it back.
            std::string const lBefore = vyntest::DumpScene(*lScene);
            std::string const lPath = lDir.File("rt" + std::to_string(lLayout) + std::to_string(lMode) + ".vyn");
            std::string const lRead = vyntest::RoundTripDump(lManager, *lScene, lLayout, lMode, lPath);
            EXPECT_EQ("", vyntest::CompareDumps(vyntest::DumpScene(*lExpected), lRead));
            // The write leaves the written scene as it was.
            EXPECT_EQ("", vyntest::CompareDumps(lBefore, vyntest::DumpScene(*lScene)));
        }
    }
}

// ---- Writer-reader mismatches this group mends ------------------------------------------

// A character animated in a take. (The scene lists the takes of its nodes,
// so a node has the take too.)
void BuildAnimatedCharacter(KVynSdkManager& pManager, KVynScene& pScene) {
    KVynNode* lHips = AddNull(pManager, pScene.GetRootNode(), "Hips");
    KVynCharacter* lBob = AddCharacter(pScene, "Bob");
    // Both take nodes bear the same name, so they are parts of one take. The character's curve is
    // what is being tested; the node's curve makes the scene list that take.
    KVynTakeNode* lNodeTake = lHips->CreateTakeNode("Take 001");
    KVynTakeNode* lTake = lBob ? lBob->CreateTakeNode("Take 001") : nullptr;
    KFCurve* lCurve = lTake ? lTake->GetKFCurve("Weight", nullptr, static_cast<char const*>(nullptr)) : nullptr;
    KFCurve* lNodeCurve = lNodeTake ? lNodeTake->GetKFCurve("T", "X", static_cast<char const*>(nullptr)) : nullptr;
    // Any step above that failed leaves a null curve here, so one test covers the character, the
    // takes and the channels. Adding keys without it would use a null pointer.
    if (!lCurve || !lNodeCurve) {
        ADD_FAILURE() << "no weight or translation channel";
        return;
    }
    vyntest::AddKey(lCurve, vyntest::Seconds(1.0), 0.5f);
    // The second key has another value, so the order and the times of the keys matter for the
    // comparison. All values used are exact as floats.
    vyntest::AddKey(lCurve, vyntest::Seconds(2.0), 0.25f);
    vyntest::AddKey(lNodeCurve, vyntest::Seconds(1.0), 3.0f);
    pScene.SetCurrentTake("Take 001");
}

// A character pose, in a layout that keeps no inputs.
void BuildPosedCharacter(KVynSdkManager& pManager, KVynScene& pScene) {
    KVynNode* lHips = AddNull(pManager, pScene.GetRootNode(), "Hips");
    KVynCharacter* lBob = AddCharacter(pScene, "Bob");
    if (!lBob) return;
    // The character is linked before it is copied into the pose, so the pose's character has a
    // link that must be mapped to the pose's own node.
    Bind(*lBob, 0, lHips);
    AddCharacterPose(pScene, "Stance", lBob);
}

TEST(CharacterMismatchRows, EveryFormOfTheirLayouts) {
    vyntest::TempDir lDir;
    // Each row names a mismatch, the layout it concerns and the function that builds a scene
    // showing it. A new case needs a builder taking a manager and a scene, plus a row here.
    vyntest::MismatchRow const kRows[] = {
        {"M4", "version-6 take \"Constraint\" blocks reach the character of that name", 6, BuildAnimatedCharacter,
         true},
        {"M15", "version-6 character poses are written as \"Pose\" objects holding their scene", 6,
         BuildPosedCharacter, true},
    };
    for (vyntest::MismatchRow const& lRow : kRows) vyntest::CheckMismatchRow(lRow, lDir.Path());
}

}  // namespace
