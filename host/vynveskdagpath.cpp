#include "host/vynveskdagpath.h"

#include <vector>

#include "host/vynvesknode.h"
#include "vesk/mselectionlist.h"

namespace vynsdk_400 {

namespace {

// The one path the host's look-up gives for the name.
bool LookUp(MString const& pName, MDagPath& pPath) {
    if (pName.length() == 0) return false;
    MSelectionList lList;
    if (!lList.add(pName) || lList.length() != 1) return false;
    MDagPath lPath;
    if (!lList.getDagPath(0, lPath)) return false;
    pPath = lPath;
    return true;
}

}  // namespace

VynVeskNode* GetVynNodeFromDagPath(VynVeskNode* pNode, MDagPath* pPath) {
    if (!pNode || !pPath) return nullptr;
    std::vector<KVynNode*> lStack(1, pNode);
    while (!lStack.empty()) {
        KVynNode* lNode = lStack.back();
        lStack.pop_back();
        if (VynVeskNode* lHostNode = dynamic_cast<VynVeskNode*>(lNode)) {
            MDagPath* lPath = lHostNode->GetDagPath();
            if (lPath && *lPath == *pPath) return lHostNode;
        }
        // Pushed first to last, so the last child is searched first.
        int const lCount = lNode->GetChildCount();
        for (int i = 0; i < lCount; ++i)
            if (KVynNode* lChild = lNode->GetChild(i)) lStack.push_back(lChild);
    }
    return nullptr;
}

bool ExtractPath(MString const& pName, MDagPath& pPath) {
    return pName.length() > 0 && pName[0] == '|' ? ExtractFullPath(pName, pPath) : ExtractPartialPath(pName, pPath);
}

bool ExtractFullPath(MString const& pName, MDagPath& pPath) {
    MDagPath lPath;
    if (!LookUp(pName, lPath) || lPath.fullPathName() != pName) return false;
    pPath = lPath;
    return true;
}

bool ExtractPartialPath(MString const& pName, MDagPath& pPath) {
    MDagPath lPath;
    if (!LookUp(pName, lPath) || lPath.partialPathName() != pName) return false;
    pPath = lPath;
    return true;
}

}  // namespace vynsdk_400
