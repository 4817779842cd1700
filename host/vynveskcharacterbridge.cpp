#include "host/vynveskcharacterbridge.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "character/kvyncharacter.h"
#include "host/kvynpluginrenamingstrategy.h"
#include "host/vynveskdagpath.h"
#include "host/vynveskhostinterface.h"
#include "kernel/math/kvynvector4.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "vesk/marrays.h"
#include "vesk/mfndagnode.h"
#include "vesk/mglobal.h"

namespace vynsdk_400 {

namespace {

double const kDegreesToRadians = 0.017453292519943295;
// Past this many host characters the rest are left out.
int const kMaxHostCharacters = 1024;

// The first string of a command's answer; false when there is none.
bool FirstAnswer(MString const& pCommand, std::string& pAnswer) {
    MStringArray lResult;
    MGlobal::executeCommand(pCommand, lResult, false, false);
    if (lResult.length() == 0) return false;
    pAnswer = lResult[0].asChar();
    return true;
}

void Run(MString const& pCommand) {
    MStringArray lResult;
    MGlobal::executeCommand(pCommand, lResult, false, false);
}

// A whole decimal integer, nothing else.
bool ReadInteger(std::string const& pText, long long& pValue) {
    if (pText.empty()) return false;
    char* lEnd = nullptr;
    errno = 0;
    pValue = std::strtoll(pText.c_str(), &lEnd, 10);
    return errno == 0 && lEnd && *lEnd == 0;
}

// The solver's address of a node id: id 67 is (0, 0), an id of group g at
// index i is (g + 1, i). Ids in no group (68, 69, 88, 89) have none.
bool LinkAddress(int pId, int& pLinkType, int& pLinkIndex) {
    if (pId == 67) {
        pLinkType = 0;
        pLinkIndex = 0;
        return true;
    }
    ECharacterGroupId lGroup;
    int lIndex = 0;
    if (!KVynCharacter::GetCharacterGroupIndexByElement(static_cast<ECharacterNodeId>(pId), lGroup, lIndex)) return false;
    pLinkType = static_cast<int>(lGroup) + 1;
    pLinkIndex = lIndex;
    return true;
}

MString Address(char const* pProcedure, int pHostIndex, int pLinkType, int pLinkIndex) {
    return MString(pProcedure) + " -ci " + static_cast<double>(pHostIndex) + " -lti " + static_cast<double>(pLinkType) +
           " -li " + static_cast<double>(pLinkIndex);
}

MString& AppendVector(MString& pText, char const* pFlag, KVynVector4 const& pValue, double pScale) {
    pText += pFlag;
    pText += pValue[0] * pScale;
    pText += " ";
    pText += pValue[1] * pScale;
    pText += " ";
    pText += pValue[2] * pScale;
    return pText;
}

// Every node of the scene by current name, the first in depth-first order
// winning, as a recursive name search would find it.
std::unordered_map<std::string, KVynNode*> NodesByName(KVynScene* pScene) {
    std::unordered_map<std::string, KVynNode*> lNodes;
    KVynNode* lRoot = pScene ? pScene->GetRootNode() : nullptr;
    if (!lRoot) return lNodes;
    std::vector<KVynNode*> lStack;
    for (int i = lRoot->GetChildCount() - 1; i >= 0; --i) lStack.push_back(lRoot->GetChild(i));
    while (!lStack.empty()) {
        KVynNode* lNode = lStack.back();
        lStack.pop_back();
        if (!lNode) continue;
        if (lNode->GetName()) lNodes.emplace(lNode->GetName(), lNode);
        for (int i = lNode->GetChildCount() - 1; i >= 0; --i) lStack.push_back(lNode->GetChild(i));
    }
    return lNodes;
}

int LinkIds(KVynCharacter* pCharacter, int pHostIndex, std::unordered_map<std::string, KVynNode*> const& pNodes) {
    if (!ProcedureExist("ZRAGetCharacterNodeLink")) return 0;
    for (int lId = 0; lId < KVynCharacter::kCharacterNodeCount; ++lId) {
        int lLinkType = 0, lLinkIndex = 0;
        if (!LinkAddress(lId, lLinkType, lLinkIndex)) continue;
        std::string lAnswer;
        if (!FirstAnswer(Address("ZRAGetCharacterNodeLink", pHostIndex, lLinkType, lLinkIndex), lAnswer)) continue;
        MDagPath lPath;
        if (lAnswer.empty() || !ExtractPath(MString(lAnswer.c_str()), lPath)) continue;
        MFnDagNode lNode(lPath);
        KString const lName = KVynSdkManager::PrefixName("Model::", lNode.name().asChar());
        auto lFound = pNodes.find(lName.ToChars());
        if (lFound == pNodes.end()) continue;
        KVynCharacterLink lLink;
        lLink.mNode = lFound->second;
        pCharacter->SetCharacterLink(lId, lLink, true);
    }
    ZRAProperty2VYNParam(pHostIndex, pCharacter);
    return 1;
}

}  // namespace

bool ProcedureExist(char const* pName) {
    if (!pName) return false;
    std::string lAnswer;
    long long lValue = 0;
    return FirstAnswer(MString("exists ") + pName, lAnswer) && ReadInteger(lAnswer, lValue) && lValue == 1;
}

bool VYNCharacterPreLoad(KVynScene*) { return true; }
bool VYNCharacterPreSave(KVynScene*) { return true; }

bool VYNCharacterPostLoad(KVynScene* pScene) {
    if (!ProcedureExist("ZRACreateCharacter")) return false;
    if (!pScene || pScene->GetCharacterCount() == 0) return true;
    // The solver numbers its characters from 0 in the order they were made,
    // those the host held before included. A host character of the scene
    // character's name is that character (a merge of the file it came
    // from): it takes the links again, and no second one is made. A solver
    // that cannot be asked gets one new character per scene character,
    // addressed by the scene's index.
    bool const lAsk = ProcedureExist("ZRAGetCharacterCount") && ProcedureExist("ZRAGetCharacterName");
    auto lHostCount = [] {
        std::string lAnswer;
        long long lCount = 0;
        if (!FirstAnswer(MString("ZRAGetCharacterCount"), lAnswer) || !ReadInteger(lAnswer, lCount) || lCount < 0) return 0LL;
        return lCount > kMaxHostCharacters ? static_cast<long long>(kMaxHostCharacters) : lCount;
    };
    std::unordered_map<std::string, int> lHeld;
    if (lAsk) {
        long long const lCount = lHostCount();
        for (int k = 0; k < static_cast<int>(lCount); ++k) {
            std::string lName;
            if (FirstAnswer(MString("ZRAGetCharacterName  -ci ") + static_cast<double>(k), lName)) lHeld.emplace(lName, k);
        }
    }
    for (int i = 0; i < pScene->GetCharacterCount(); ++i) {
        KVynCharacter* lCharacter = pScene->GetCharacter(i);
        if (!lCharacter) continue;
        // The solver gets the character's own name, as the file's reader
        // found it before the class prefix was put in front.
        KString const lName = KVynPluginRenamingStrategy::NoPrefixName(lCharacter->GetName());
        int lIndex = i;
        auto const lFound = lHeld.find(lName.ToChars());
        if (lFound != lHeld.end()) {
            lIndex = lFound->second;
        } else {
            Run(MString("ZRACreateCharacter ") + QuoteForCommand(lName.ToChars()).ToChars());
            if (lAsk) {
                // The new character is the solver's last.
                long long const lCount = lHostCount();
                if (lCount < 1) continue;
                lIndex = static_cast<int>(lCount - 1);
            }
        }
        ExtractCharacterFromVyn(lCharacter, lIndex);
    }
    return true;
}

int ExtractCharacterFromVyn(KVynCharacter* pCharacter, int pHostIndex) {
    for (char const* lProcedure : {"ZRASetCharacterNodeLink", "ZRASetCharacterNodeLinkTRS", "ZRACharacterize"})
        if (!ProcedureExist(lProcedure)) return 0;
    if (!pCharacter) return 0;
    for (int lId = 0; lId < KVynCharacter::kCharacterNodeCount; ++lId) {
        KVynCharacterLink lLink;
        if (!pCharacter->GetCharacterLink(lId, &lLink) || !lLink.mNode) continue;
        // The host knows the node by its name without the class prefix.
        KString const lName = KVynPluginRenamingStrategy::NoPrefixName(lLink.mNode->GetName());
        MDagPath lPath;
        if (!ExtractPath(MString(lName.ToChars()), lPath)) continue;
        int lLinkType = 0, lLinkIndex = 0;
        if (!LinkAddress(lId, lLinkType, lLinkIndex)) continue;
        Run(Address("ZRASetCharacterNodeLink", pHostIndex, lLinkType, lLinkIndex) + " -nn " +
            QuoteForCommand(lName.ToChars()).ToChars());
        MString lOffsets = Address("ZRASetCharacterNodeLinkTRS", pHostIndex, lLinkType, lLinkIndex);
        AppendVector(lOffsets, " -t ", lLink.mOffsetT, 1.0);
        AppendVector(lOffsets, " -r ", lLink.mOffsetR, kDegreesToRadians);
        AppendVector(lOffsets, " -s ", lLink.mOffsetS, 1.0);
        Run(lOffsets);
    }
    Run(MString("ZRACharacterize  -ci ") + static_cast<double>(pHostIndex) + " -keepTstance");
    VYNParam2ZRAProperty(pCharacter, pHostIndex);
    return 1;
}

bool VYNCharacterPostSave(KVynScene* pScene) {
    if (!ProcedureExist("ZRAGetCharacterCount")) return false;
    std::string lAnswer;
    long long lCount = 0;
    if (!FirstAnswer(MString("ZRAGetCharacterCount"), lAnswer) || !ReadInteger(lAnswer, lCount) || lCount < 0) lCount = 0;
    if (lCount > kMaxHostCharacters) {
        MGlobal::displayWarning(MString("VYN export: the host reports ") + static_cast<double>(lCount) +
                                " characters; only the first " + static_cast<double>(kMaxHostCharacters) +
                                " are exported.");
        lCount = kMaxHostCharacters;
    }
    if (!pScene || lCount == 0) return true;
    std::unordered_map<std::string, KVynNode*> const lNodes = NodesByName(pScene);
    for (int i = 0; i < static_cast<int>(lCount); ++i) {
        std::string lName;
        FirstAnswer(MString("ZRAGetCharacterName  -ci ") + static_cast<double>(i), lName);
        int const lIndex = pScene->CreateCharacter(lName.c_str());
        KVynCharacter* lCharacter = pScene->GetCharacter(lIndex);
        if (lCharacter) LinkIds(lCharacter, i, lNodes);
    }
    return true;
}

int ExtractCharacterFromVesk(int pHostIndex, KVynScene* pScene, KVynCharacter* pCharacter) {
    if (!pCharacter) return ProcedureExist("ZRAGetCharacterNodeLink") ? 1 : 0;
    return LinkIds(pCharacter, pHostIndex, NodesByName(pScene));
}

void VYNParam2ZRAProperty(KVynCharacter*, int) {}
void ZRAProperty2VYNParam(int, KVynCharacter*) {}

}  // namespace vynsdk_400
