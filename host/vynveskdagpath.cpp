#include "host/vynveskdagpath.h"

#include <string>
#include <vector>

#include "host/vynvesknode.h"
#include "vesk/mfndagnode.h"
#include "vesk/mitdag.h"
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

// The first path of a breadth-first DAG walk that a partial name names: by
// its node's name for a short name, by the tail of its full path for a
// name with "|". Top-level nodes come first, so a name that a top-level
// node carries finds that node, as its partial path is the name itself.
bool FirstOfWalk(MString const& pName, MDagPath& pPath) {
    std::string const lName = pName.asChar();
    if (lName.empty() || lName[0] == '|' || lName.back() == '|') return false;
    bool const lShort = lName.find('|') == std::string::npos;
    std::string const lTail = "|" + lName;
    MStatus lStatus;
    MItDag lWalk(MItDag::kBreadthFirst, MFn::kDagNode, &lStatus);
    if (!lStatus) return false;
    for (; !lWalk.isDone(); lWalk.next()) {
        MDagPath lPath;
        if (!lWalk.getPath(lPath)) continue;
        bool lMatch = false;
        if (lShort) {
            lMatch = MFnDagNode(lPath).name() == pName;
        } else {
            std::string const lFull = lPath.fullPathName().asChar();
            lMatch = lFull.size() >= lTail.size() && lFull.compare(lFull.size() - lTail.size(), lTail.size(), lTail) == 0;
        }
        if (lMatch) {
            pPath = lPath;
            return true;
        }
    }
    return false;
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
    if (LookUp(pName, lPath) && lPath.partialPathName() == pName) {
        pPath = lPath;
        return true;
    }
    // A name that several nodes answer to: the first of a walk, rather than
    // none (a character's link to it would be lost).
    return FirstOfWalk(pName, pPath);
}

}  // namespace vynsdk_400
