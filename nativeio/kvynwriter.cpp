#include "nativeio/kvynwriter.h"

#include <vector>

#include "scene/kvynnode.h"
#include "scene/kvynscene.h"

namespace vynsdk_400 {

char const* const KVynWriter::sErrorTable[KVynWriter::eErrorCount] = {
    "File is corrupted",
    "File not opened",
    "File not created",
    "Out of disk space",
    "Stream options not set",
    "Unidentified error",
};

KVynWriter::KVynWriter(KVynSdkManager& pManager) : mManager(pManager), mError(sErrorTable, eErrorCount) {}

KVynWriter::~KVynWriter() {}

KVynNode* KVynWriter::FindRootNode(KVynScene& pScene) {
    KVynNode* lRoot = pScene.GetRootNode();
    if (!lRoot || lRoot->GetChildCount() != 1) return nullptr;
    // A loop down the chain, so any depth works; each step goes one level
    // lower, and a tree has no cycle, so it ends.
    KVynNode* lNode = lRoot->GetChild(0);
    while (lNode) {
        if (lNode->GetSelected(false)) return lNode;
        if (lNode->GetChildCount() != 1) return nullptr;
        lNode = lNode->GetChild(0);
    }
    return nullptr;
}

namespace {

bool HasBlank(char const* pName) {
    for (; pName && *pName; ++pName)
        if (*pName == ' ' || *pName == '\t' || *pName == '\n' || *pName == '\r') return true;
    return false;
}

}  // namespace

bool KVynWriter::CheckSpaceInNodeNameRecursive(KVynNode* pNode, KString& pNames) {
    if (!pNode) return true;
    // Node before children, children in order, on an explicit stack: the
    // reports come in the order of a recursive walk and a deep chain cannot
    // exhaust the call stack.
    bool lResult = true;
    std::vector<KVynNode*> lStack(1, pNode);
    while (!lStack.empty()) {
        KVynNode* lNode = lStack.back();
        lStack.pop_back();
        char const* lName = lNode->GetName();
        if (HasBlank(lName)) {
            pNames += "\n    ";
            pNames += lName;
            lResult = false;
        }
        for (int i = lNode->GetChildCount() - 1; i >= 0; --i)
            if (KVynNode* lChild = lNode->GetChild(i)) lStack.push_back(lChild);
    }
    return lResult;
}

}  // namespace vynsdk_400
