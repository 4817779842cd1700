/*
 * Checks the bridge that carries characters between a scene and the solver, which is reached
 * through named host procedures. A Solver records the calls and holds the answers, and
 * DefineSolver registers it in full, in part or not at all. Import tests compare the whole call
 * list, so the order of commands is part of what they check. Export tests script the solver's
 * count, names and links, then read the characters added to the scene.
 */
#include "host/vynveskcharacterbridge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "character/kvyncharacter.h"
#include "host/kvynpluginrenamingstrategy.h"
#include "host/vynveskhostinterface.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "vesk/veskhost.h"
#include "vesktest.h"

using namespace vynsdk_400;
using vesktest::Cmd;

namespace {

// What the solver's procedures were asked, and what they answer.
struct Solver {
    // Procedure name and words joined by single spaces, without quotes, in the order called.
    std::vector<std::string> mCalls;
    // Kept as text so that a test can answer with something that is not a number.
    std::string mCount = "0";
    // The index is the solver's character number, the value after -ci.
    std::vector<std::string> mNames;
    // Link answers by "-lti t -li l".
    std::vector<std::pair<std::string, std::string>> mLinks;
};

// Word boundaries are lost: the single word "a b" and the two words a and b read the same.
std::string Joined(std::vector<std::string> const& pWords) {
    std::string lText;
    for (std::string const& w : pWords) lText += (lText.empty() ? "" : " ") + w;
    return lText;
}

// pData is the Solver given at registration, so that object has to stay alive while its procedures
// can be called. The empty list means no answer.
std::vector<std::string> Record(char const* pName, std::vector<std::string> const& pWords, void* pData) {
    static_cast<Solver*>(pData)->mCalls.push_back(std::string(pName) + (pWords.empty() ? "" : " " + Joined(pWords)));
    return {};
}
// The callback receives words and data but not the procedure's own name, so the macro fixes the
// name inside a lambda without captures.
#define SOLVER_RECORDER(pName) \
    [](std::vector<std::string> const& pWords, void* pData) { return Record(pName, pWords, pData); }

std::vector<std::string> CountAnswer(std::vector<std::string> const& pWords, void* pData) {
    Record("ZRAGetCharacterCount", pWords, pData);
    return {static_cast<Solver*>(pData)->mCount};
}
std::vector<std::string> NameAnswer(std::vector<std::string> const& pWords, void* pData) {
    Solver* lSolver = static_cast<Solver*>(pData);
    Record("ZRAGetCharacterName", pWords, pData);
    // Expects "-ci N"; another word count is read as character 0, and a number past the names
    // gives an empty string.
    size_t const lIndex = pWords.size() == 2 ? static_cast<size_t>(std::stoi(pWords[1])) : 0;
    return {lIndex < lSolver->mNames.size() ? lSolver->mNames[lIndex] : std::string()};
}
std::vector<std::string> LinkAnswer(std::vector<std::string> const& pWords, void* pData) {
    Solver* lSolver = static_cast<Solver*>(pData);
    Record("ZRAGetCharacterNodeLink", pWords, pData);
    // From "-ci N -lti t -li l" the first two words are dropped, so each character gets the same
    // links.
    std::string const lAddress = pWords.size() == 6 ? Joined({pWords[2], pWords[3], pWords[4], pWords[5]}) : "";
    for (auto const& lLink : lSolver->mLinks)
        if (lLink.first == lAddress) return {lLink.second};
    return {};
}

// A character made is the solver's last, known by its name.
std::vector<std::string> CreateAnswer(std::vector<std::string> const& pWords, void* pData) {
    Solver* lSolver = static_cast<Solver*>(pData);
    Record("ZRACreateCharacter", pWords, pData);
    lSolver->mNames.push_back(pWords.empty() ? std::string() : pWords[0]);
    // Keeps the count in step with the names, so the next count answer is the new character's
    // number plus one.
    lSolver->mCount = std::to_string(lSolver->mNames.size());
    return {};
}

// kCreateOnly is a solver that can make a character but offers none of the other procedures.
enum ProcedureSet { kNone, kCreateOnly, kAll };

void DefineSolver(Solver& pSolver, ProcedureSet pSet) {
    if (pSet == kNone) return;
    if (pSet == kCreateOnly) {
        vesk::DefineProcedure("ZRACreateCharacter", SOLVER_RECORDER("ZRACreateCharacter"), &pSolver);
        return;
    }
    vesk::DefineProcedure("ZRACreateCharacter", CreateAnswer, &pSolver);
    vesk::DefineProcedure("ZRASetCharacterNodeLink", SOLVER_RECORDER("ZRASetCharacterNodeLink"), &pSolver);
    vesk::DefineProcedure("ZRASetCharacterNodeLinkTRS", SOLVER_RECORDER("ZRASetCharacterNodeLinkTRS"), &pSolver);
    vesk::DefineProcedure("ZRACharacterize", SOLVER_RECORDER("ZRACharacterize"), &pSolver);
    vesk::DefineProcedure("ZRAGetCharacterCount", CountAnswer, &pSolver);
    vesk::DefineProcedure("ZRAGetCharacterName", NameAnswer, &pSolver);
    vesk::DefineProcedure("ZRAGetCharacterNodeLink", LinkAnswer, &pSolver);
}

// The solver's address of a grouped node id, as the commands carry it.
std::string AddressOf(int pId) {
    ECharacterGroupId lGroup = 0;
    int lIndex = 0;
    EXPECT_TRUE(KVynCharacter::GetCharacterGroupIndexByElement(static_cast<ECharacterNodeId>(pId), lGroup, lIndex));
    // Groups are shifted up by one because type 0 is taken: id 67, in the tests below, is
    // addressed as -lti 0 -li 0.
    return "-lti " + std::to_string(lGroup + 1) + " -li " + std::to_string(lIndex);
}

class CharacterBridge : public vesktest::VeskTest {
protected:
    void SetUp() override {
        mScene = mManager.CreateKVynScene();
        for (char const* lName : {"hip", "spine", "ghost"}) {
            KVynNode* lNode = mManager.CreateKVynNode(lName);
            mScene->GetRootNode()->AddChild(lNode);
            mNodes.push_back(lNode);
        }
        // The host has hip and spine, not ghost.
        Cmd("createNode transform -n hip");
        Cmd("createNode transform -n spine -p hip");
    }

    KVynSdkManager mManager;
    KVynScene* mScene = nullptr;
    // In the order of the names in SetUp: 0 hip, 1 spine, 2 ghost.
    std::vector<KVynNode*> mNodes;
    Solver mSolver;
};

TEST_F(CharacterBridge, ImportSendsLinksByProcedureSet) {
    // The quote and semicolon would end the command early if the name went out unescaped.
    ASSERT_EQ(0, mScene->CreateCharacter("Hero\"; VYNCANARY; \""));
    KVynCharacter* lCharacter = mScene->GetCharacter(0);
    KVynCharacterLink lLink;
    lLink.mNode = mNodes[0];
    lLink.mOffsetT.Set(1, 2, 3, 1);
    // 90 degrees, which the TRS command has to carry in radians as pi / 2.
    lLink.mOffsetR.Set(90, 0, 0, 1);
    lLink.mOffsetS.Set(1, 1, 2, 1);
    lCharacter->SetCharacterLink(1, lLink, true);
    KVynCharacterLink lSpine;
    lSpine.mNode = mNodes[1];
    lCharacter->SetCharacterLink(67, lSpine, true);
    KVynCharacterLink lGhost;
    lGhost.mNode = mNodes[2];  // not in the host: no command
    lCharacter->SetCharacterLink(2, lGhost, true);
    lCharacter->SetCharacterLink(68, lSpine, true);  // in no group: no address

    // The solver knows the character by its name without the class prefix.
    std::string const lName = KVynPluginRenamingStrategy::NoPrefixName(lCharacter->GetName()).ToChars();
    ASSERT_EQ(lName, "Hero\"; VYNCANARY; \"");
    std::string const lQuoted = QuoteForCommand(lName.c_str()).ToChars();
    std::string const kPi2 = "1.5707963267948966";
    // Without the create procedure the import returns false and sends nothing; with it alone the
    // character is made, the links are left out and the result is still true. In the full set the
    // first count asks what the solver already holds, and the second, now 1, gives the number 0
    // used after -ci.
    struct Case {
        ProcedureSet mSet;
        bool mResult;
        std::vector<std::string> mCalls;
    } const kCases[] = {
        {kNone, false, {}},
        {kCreateOnly, true, {"ZRACreateCharacter " + lName}},
        {kAll,
         true,
         {"ZRAGetCharacterCount", "ZRACreateCharacter " + lName, "ZRAGetCharacterCount",
          "ZRASetCharacterNodeLink -ci 0 " + AddressOf(1) + " -nn hip",
          "ZRASetCharacterNodeLinkTRS -ci 0 " + AddressOf(1) + " -t 1 2 3 -r " + kPi2 + " 0 0 -s 1 1 2",
          "ZRASetCharacterNodeLink -ci 0 -lti 0 -li 0 -nn spine",
          "ZRASetCharacterNodeLinkTRS -ci 0 -lti 0 -li 0 -t 0 0 0 -r 0 0 0 -s 1 1 1",
          "ZRACharacterize -ci 0 -keepTstance"}},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.mSet);
        vesk::ResetSession();
        Cmd("createNode transform -n hip");
        Cmd("createNode transform -n spine -p hip");
        mSolver = Solver();
        DefineSolver(mSolver, c.mSet);
        // Drops the createNode commands above, so the record holds what the bridge itself runs.
        vesk::ClearRecord();
        EXPECT_EQ(c.mResult, VYNCharacterPostLoad(mScene));
        EXPECT_EQ(c.mCalls, mSolver.mCalls);
        // Every command the bridge ran: the checks, then the procedures.
        std::vector<std::string> lExists = vesk::Commands("exists");
        ASSERT_FALSE(lExists.empty());
        EXPECT_EQ("exists ZRACreateCharacter", lExists[0]);
        if (c.mSet == kAll) {
            // 19 is the length of "ZRACreateCharacter" and its space; the rest has to be the
            // quoted name as a whole.
            EXPECT_EQ(lQuoted, vesk::Commands("ZRACreateCharacter").at(0).substr(19));
        }
    }
}

// A link to a node whose short name two host nodes carry still reaches the
// solver: the host path is the first of a DAG walk.
TEST_F(CharacterBridge, LinkToASharedShortNameIsKept) {
    ASSERT_EQ(0, mScene->CreateCharacter("Hero"));
    KVynCharacterLink lSpine;
    lSpine.mNode = mNodes[1];
    mScene->GetCharacter(0)->SetCharacterLink(67, lSpine, true);
    vesk::ResetSession();
    Cmd("createNode transform -n hip");
    Cmd("createNode transform -n spine -p hip");
    Cmd("createNode transform -n other");
    Cmd("createNode transform -n spine -p other");
    mSolver = Solver();
    DefineSolver(mSolver, kAll);
    EXPECT_TRUE(VYNCharacterPostLoad(mScene));
    // The node goes out by its short name, just as it does when that name is unique.
    std::vector<std::string> const lWant = {"ZRAGetCharacterCount", "ZRACreateCharacter Hero", "ZRAGetCharacterCount",
                                            "ZRASetCharacterNodeLink -ci 0 -lti 0 -li 0 -nn spine",
                                            "ZRASetCharacterNodeLinkTRS -ci 0 -lti 0 -li 0 -t 0 0 0 -r 0 0 0 -s 1 1 1",
                                            "ZRACharacterize -ci 0 -keepTstance"};
    EXPECT_EQ(lWant, mSolver.mCalls);
}

// The solver numbers characters over the host: a new one after the two the
// host holds is addressed as 2, and the host's own "Hero" (a merge of the
// file it came from) takes the links again without a second one made.
TEST_F(CharacterBridge, ImportAddressesTheSolversOwnNumbers) {
    ASSERT_EQ(0, mScene->CreateCharacter("Hero"));
    ASSERT_EQ(1, mScene->CreateCharacter("Extra"));
    KVynCharacterLink lSpine;
    lSpine.mNode = mNodes[1];
    mScene->GetCharacter(0)->SetCharacterLink(67, lSpine, true);
    mScene->GetCharacter(1)->SetCharacterLink(67, lSpine, true);
    vesk::ResetSession();
    Cmd("createNode transform -n hip");
    Cmd("createNode transform -n spine -p hip");
    mSolver = Solver();
    // Hero is number 1 in the solver but 0 in the scene, so an import that used the scene's index
    // would write its links to Villain.
    mSolver.mNames = {"Villain", "Hero"};
    mSolver.mCount = "2";
    DefineSolver(mSolver, kAll);
    EXPECT_TRUE(VYNCharacterPostLoad(mScene));
    // The names are read once, before the first character: Extra is created without asking for
    // them again. The count is then 3, so its number is 3 - 1 = 2.
    std::vector<std::string> const lWant = {"ZRAGetCharacterCount", "ZRAGetCharacterName -ci 0", "ZRAGetCharacterName -ci 1",
                                            "ZRASetCharacterNodeLink -ci 1 -lti 0 -li 0 -nn spine",
                                            "ZRASetCharacterNodeLinkTRS -ci 1 -lti 0 -li 0 -t 0 0 0 -r 0 0 0 -s 1 1 1",
                                            "ZRACharacterize -ci 1 -keepTstance", "ZRACreateCharacter Extra", "ZRAGetCharacterCount",
                                            "ZRASetCharacterNodeLink -ci 2 -lti 0 -li 0 -nn spine",
                                            "ZRASetCharacterNodeLinkTRS -ci 2 -lti 0 -li 0 -t 0 0 0 -r 0 0 0 -s 1 1 1",
                                            "ZRACharacterize -ci 2 -keepTstance"};
    EXPECT_EQ(lWant, mSolver.mCalls);
    EXPECT_EQ(mSolver.mNames, (std::vector<std::string>{"Villain", "Hero", "Extra"}));
}

TEST_F(CharacterBridge, ExportReadsHostCharactersInOrder) {
    DefineSolver(mSolver, kAll);
    mSolver.mCount = "2";
    mSolver.mNames = {"Hero", "Villain"};
    // A link answer may be a short name or a full path; "nowhere" matches no node, so that link
    // ends up without one.
    mSolver.mLinks = {{AddressOf(1), "hip"}, {"-lti 0 -li 0", "|hip|spine"}, {AddressOf(2), "nowhere"}};
    // Export adds to the characters the scene already holds, so the new ones start at this index.
    int const lBefore = mScene->GetCharacterCount();
    ASSERT_TRUE(VYNCharacterPostSave(mScene));
    ASSERT_EQ(lBefore + 2, mScene->GetCharacterCount());
    for (int i = 0; i < 2; ++i) {
        KVynCharacter* lCharacter = mScene->GetCharacter(lBefore + i);
        ASSERT_NE(nullptr, lCharacter);
        EXPECT_STREQ(i == 0 ? "Constraint::Hero" : "Constraint::Villain", lCharacter->GetName());
        KVynCharacterLink lLink;
        ASSERT_TRUE(lCharacter->GetCharacterLink(1, &lLink));
        EXPECT_EQ(mNodes[0], lLink.mNode);
        ASSERT_TRUE(lCharacter->GetCharacterLink(67, &lLink));
        EXPECT_EQ(mNodes[1], lLink.mNode);
        // Holds both when the link is absent and when it exists without a node.
        EXPECT_FALSE(lCharacter->GetCharacterLink(2, &lLink) && lLink.mNode);
    }
    // The list starts with the count and the name of character 0, followed by 187 link queries for
    // that character, so the next name query sits at index 189.
    EXPECT_EQ("ZRAGetCharacterName -ci 1", mSolver.mCalls.at(1 + 1 + 187));
}

TEST_F(CharacterBridge, ExportCountsAreReadStrictly) {
    DefineSolver(mSolver, kAll);
    // The text has to be a number as a whole: "2x" gives 0, not 2. Negative and empty counts give
    // 0 too, and a huge one is cut to 1024.
    struct Case {
        char const* mCount;
        int mCharacters;
    } const kCases[] = {{"0", 0}, {"", 0}, {"-3", 0}, {"2x", 0}, {"1000000000", 1024}};
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.mCount);
        // A new scene for each count, so the characters found come from this case alone.
        KVynSdkManager lManager;
        KVynScene* lScene = lManager.CreateKVynScene();
        mSolver.mCount = c.mCount;
        mSolver.mNames.clear();
        // Spares the largest case 1024 x 187 = 191488 link queries, and shows that the export
        // still returns true without link answers.
        vesk::RemoveProcedure("ZRAGetCharacterNodeLink");
        EXPECT_TRUE(VYNCharacterPostSave(lScene));
        EXPECT_EQ(c.mCharacters, lScene->GetCharacterCount());
        DefineSolver(mSolver, kAll);
    }
    // Without the count procedure nothing is asked further.
    vesk::RemoveProcedure("ZRAGetCharacterCount");
    mSolver.mCalls.clear();
    EXPECT_FALSE(VYNCharacterPostSave(mScene));
    EXPECT_TRUE(mSolver.mCalls.empty());
}

TEST(CharacterBridgeProcedures, ExistsAnswersCommandsAndProcedures) {
    vesktest::HostSession lSession;
    EXPECT_TRUE(ProcedureExist("exists"));
    EXPECT_TRUE(ProcedureExist("createNode"));
    EXPECT_FALSE(ProcedureExist("ZRACreateCharacter"));
    EXPECT_FALSE(ProcedureExist(nullptr));
    Solver lSolver;
    EXPECT_TRUE(vesk::DefineProcedure("ZRACreateCharacter", SOLVER_RECORDER("ZRACreateCharacter"), &lSolver));
    // A procedure cannot take the name of a built-in command.
    EXPECT_FALSE(vesk::DefineProcedure("createNode", SOLVER_RECORDER("createNode"), &lSolver));
    EXPECT_TRUE(ProcedureExist("ZRACreateCharacter"));
    // The quoted "a b" arrives without its quotes, and the record then joins the words with
    // spaces.
    EXPECT_EQ("", Cmd("ZRACreateCharacter -ci 3 \"a b\" 1.5"));
    EXPECT_EQ((std::vector<std::string>{"ZRACreateCharacter -ci 3 a b 1.5"}), lSolver.mCalls);
    vesk::RemoveProcedure("ZRACreateCharacter");
    EXPECT_FALSE(ProcedureExist("ZRACreateCharacter"));
    // The steps before load and save accept a null scene and report success.
    EXPECT_TRUE(VYNCharacterPreLoad(nullptr));
    EXPECT_TRUE(VYNCharacterPreSave(nullptr));
}

}  // namespace
