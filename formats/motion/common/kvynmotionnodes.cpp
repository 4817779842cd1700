/*
 * Chooses the nodes a motion export works on and prepares their transforms. The walks share one
 * scheme: an explicit stack from which a node is popped, handled and replaced by its children,
 * which yields depth-first order. The fill functions collect from a given root, while the skeleton
 * search covers the whole scene and reports why it found no single answer. Sampling changes
 * evaluation state stored on the nodes themselves, so each new time needs a new call before global
 * states are read.
 */
#include "formats/motion/common/kvynmotionnodes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "formats/motion/common/kstreamoptionsmotion.h"
#include "kernel/math/kvynxmatrix.h"
#include "nativeio/kvynwriter.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"

namespace vynsdk_400 {

KVynNode* MotionNodes_ExportRoot(KVynWriter& pWriter, KVynScene& pScene, KStreamOptionsMotion& pOptions) {
    if (pOptions.GetOption(KStreamOptionsMotion::eExportFromGlobalPosition) == KStreamOptionsMotion::eOn)
        return pScene.GetRootNode();
    KVynNode* lRoot = pWriter.FindRootNode(pScene);
    return lRoot ? lRoot : pScene.GetRootNode();
}

void MotionNodes_FillSelected(KArrayTemplate<KVynNode*>& pNodes, KVynNode* pRoot) {
    if (!pRoot) return;
    // An explicit stack, children pushed last first: deep chains do not
    // grow the call stack.
    std::vector<KVynNode*> lStack{pRoot};
    while (!lStack.empty()) {
        KVynNode* lNode = lStack.back();
        lStack.pop_back();
        // A node that is left out still has its children visited, so a selected joint below an
        // unselected parent or an optical reference is found.
        if (lNode->GetSelected(false) && !lNode->GetOpticalReference()) pNodes.Add(lNode);
        for (int i = lNode->GetChildCount() - 1; i >= 0; --i) {
            if (KVynNode* lChild = lNode->GetChild(i)) lStack.push_back(lChild);
        }
    }
}

void MotionNodes_FillMarkers(KArrayTemplate<KVynNode*>& pNodes, KVynNode* pRoot) {
    if (!pRoot) return;
    std::vector<KVynNode*> lStack{pRoot};
    while (!lStack.empty()) {
        KVynNode* lNode = lStack.back();
        lStack.pop_back();
        // Optical references are left out here too, even when the node has a marker.
        if (lNode->GetMarker() && !lNode->GetOpticalReference()) pNodes.Add(lNode);
        for (int i = lNode->GetChildCount() - 1; i >= 0; --i) {
            if (KVynNode* lChild = lNode->GetChild(i)) lStack.push_back(lChild);
        }
    }
}

KVynNode* MotionNodes_SkeletonRoot(KVynScene& pScene, KString& pMissing) {
    KVynNode* lFound = nullptr;
    int lCount = 0;
    std::vector<KVynNode*> lStack;
    if (KVynNode* lRoot = pScene.GetRootNode()) lStack.push_back(lRoot);
    while (!lStack.empty()) {
        KVynNode* lNode = lStack.back();
        lStack.pop_back();
        // A skeleton's top: below it every joint belongs to it.
        if (lNode->GetSkeleton()) {
            if (++lCount == 1) lFound = lNode;
            // Not descending means a skeleton lower in the same branch is not counted, even with a
            // plain node in between. Two skeletons in separate branches do count as two.
            continue;
        }
        for (int i = lNode->GetChildCount() - 1; i >= 0; --i) {
            if (KVynNode* lChild = lNode->GetChild(i)) lStack.push_back(lChild);
        }
    }
    if (lCount == 1) return lFound;
    pMissing = lCount == 0 ? "Can not find root node: no node is selected and the scene has no skeleton."
                           : "Can not find root node: no node is selected and the scene has more than one skeleton.";
    return nullptr;
}

// pRoot must not be null. The identity is set after the local states are read, so the root's own
// placement does not enter its descendants' global states.
void MotionNodes_SampleAt(KVynNode* pRoot, KTime pTime) {
    pRoot->SetLocalStateFromCurrentTake(pTime, true);
    pRoot->SetGlobalState(KVynXMatrix());
    pRoot->SetGlobalStateId(0, true);
    // This has to follow the call above, which covers the whole subtree and would put the root's
    // id back to 0.
    pRoot->SetGlobalStateId(1, false);
}

KString MotionNodes_ShortName(KVynNode* pNode) {
    char const* lName = pNode ? pNode->GetName() : nullptr;
    KString lFull(lName ? lName : "");
    int const lColon = lFull.ReverseFind(':');
    // "A:B:Hips" gives "Hips", and a name without a colon starts at offset 0. A null node gives an
    // empty name.
    return KString(lFull.ToChars() + (lColon < 0 ? 0 : lColon + 1));
}

bool MotionNodes_CheckDuplicateNames(KVynNode* pRoot, KString& pNames) {
    if (!pRoot) return true;
    std::vector<KVynNode*> lOrder;
    std::vector<KVynNode*> lStack{pRoot};
    while (!lStack.empty()) {
        KVynNode* const lNode = lStack.back();
        lStack.pop_back();
        lOrder.push_back(lNode);
        for (int i = lNode->GetChildCount() - 1; i >= 0; --i)
            if (KVynNode* lChild = lNode->GetChild(i)) lStack.push_back(lChild);
    }
    // Swapping with an empty vector releases the stack's memory before the sort arrays are
    // allocated; clear() would keep the capacity.
    std::vector<KVynNode*>().swap(lStack);
    auto const lNameOf = [&](uint32_t pAt) {
        char const* const lName = lOrder[pAt]->GetName();
        return lName ? lName : "";
    };
    // Walk positions sorted by name, equal names in walk order: every
    // position after the first of its run repeats a name. Each run's first
    // repeat stands for the run.
    std::vector<uint32_t> lByName(lOrder.size());
    for (uint32_t i = 0; i < lByName.size(); ++i) lByName[i] = i;
    std::stable_sort(lByName.begin(), lByName.end(),
                     [&](uint32_t pA, uint32_t pB) { return strcmp(lNameOf(pA), lNameOf(pB)) < 0; });
    std::vector<uint32_t> lFirstRepeats;
    // An entry counts when it equals the one before it but not the one two before. For the walk B,
    // A, B, A the sorted positions are 1, 3, 0, 2, so 3 and 2 are kept.
    for (size_t i = 1; i < lByName.size(); ++i)
        if (strcmp(lNameOf(lByName[i - 1]), lNameOf(lByName[i])) == 0 &&
            (i == 1 || strcmp(lNameOf(lByName[i - 2]), lNameOf(lByName[i])) != 0))
            lFirstRepeats.push_back(lByName[i]);
    if (lFirstRepeats.empty()) return true;
    // Back to walk order: 3 and 2 become 2 and 3, so B is listed before A.
    std::sort(lFirstRepeats.begin(), lFirstRepeats.end());
    for (uint32_t const lAt : lFirstRepeats) {
        // Names are appended, so text the caller already put in pNames stays in front.
        pNames += "\n    ";
        pNames += lNameOf(lAt);
    }
    return false;
}

}  // namespace vynsdk_400
