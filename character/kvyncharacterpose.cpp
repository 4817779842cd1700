#include "character/kvyncharacterpose.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "character/kvyncharacter.h"
#include "character/kvyncontrolset.h"
#include "character/kvynfilterset.h"
#include "object/kproperty.h"
#include "scene/kvynnode.h"
#include "scene/kvynpropertyhandler.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

namespace {

// The first node of each name below pRoot in depth-first order, pRoot
// excluded: what a recursive search by name below pRoot finds.
class NameIndex {
public:
    explicit NameIndex(KVynNode* pRoot) {
        if (!pRoot) return;
        std::vector<KVynNode*> lStack;
        for (int i = pRoot->GetChildCount() - 1; i >= 0; --i) lStack.push_back(pRoot->GetChild(i));
        while (!lStack.empty()) {
            KVynNode* lNode = lStack.back();
            lStack.pop_back();
            if (!lNode) continue;
            if (char const* lName = lNode->GetName()) mNodes.emplace(std::string(lName), lNode);
            for (int i = lNode->GetChildCount() - 1; i >= 0; --i) lStack.push_back(lNode->GetChild(i));
        }
    }
    // The namesake of pNode, null when none (or for no node).
    KVynNode* Find(KVynNode const* pNode) const {
        char const* lName = pNode ? pNode->GetName() : nullptr;
        if (!lName) return nullptr;
        auto const lIt = mNodes.find(std::string(lName));
        return lIt == mNodes.end() ? nullptr : lIt->second;
    }

private:
    std::unordered_map<std::string, KVynNode*> mNodes;
};

}  // namespace

KVynCharacterPose::KVynCharacterPose(KVynSdkManager& pManager, char const* pName)
    : KVynObject(pManager, pName), mPoseScene(nullptr) {}

KVynCharacterPose::~KVynCharacterPose() {
    if (mPoseScene) GetSdkManager().DestroyKVynScene(mPoseScene, true);
    mPoseScene = nullptr;
}

KVynScene* KVynCharacterPose::GetPoseScene() const {
    if (!mPoseScene) {
        // A pose scene is a whole scene: made when first used, so that a
        // file of poses costs what it holds.
        mPoseScene = const_cast<KVynCharacterPose*>(this)->GetSdkManager().CreateKVynScene();
        if (mPoseScene) mPoseScene->CreateCharacter("PoseCharacter");
    }
    return mPoseScene;
}

int KVynCharacterPose::Reset() {
    // Not made yet, the pose scene is as Reset leaves it.
    if (!mPoseScene) return 0;
    mPoseScene->Clear();
    return mPoseScene->CreateCharacter("PoseCharacter");
}

KVynNode* KVynCharacterPose::GetRootNode() const {
    KVynScene* lScene = GetPoseScene();
    return lScene ? lScene->GetRootNode() : nullptr;
}

KVynCharacter* KVynCharacterPose::GetCharacter() const {
    KVynScene* lScene = GetPoseScene();
    return lScene ? lScene->GetCharacter(0) : nullptr;
}

KVynCharacterPose& KVynCharacterPose::operator=(KVynCharacterPose& pOther) {
    // A pose copied onto itself would copy its tree into itself.
    if (&pOther == this) return *this;
    KVynObject::operator=(pOther);
    // Two poses of unmade scenes are alike already.
    if (!pOther.HasPoseScene() && !HasPoseScene()) return *this;
    CopyNode(pOther.GetRootNode(), GetRootNode());
    CopyCharacter(pOther.GetCharacter(), GetCharacter(), GetRootNode());
    return *this;
}

void KVynCharacterPose::CopyNode(KVynNode* pSource, KVynNode* pDestination) {
    if (!pSource || !pDestination) return;
    // The source subtree in pre-order, each entry with the position of its
    // parent's entry (-1: pSource).
    std::vector<std::pair<KVynNode*, int>> lOrder;
    std::vector<std::pair<KVynNode*, int>> lStack;
    for (int i = pSource->GetChildCount() - 1; i >= 0; --i) lStack.emplace_back(pSource->GetChild(i), -1);
    while (!lStack.empty()) {
        std::pair<KVynNode*, int> const lEntry = lStack.back();
        lStack.pop_back();
        if (!lEntry.first) continue;
        int const lPosition = static_cast<int>(lOrder.size());
        lOrder.push_back(lEntry);
        for (int i = lEntry.first->GetChildCount() - 1; i >= 0; --i)
            lStack.emplace_back(lEntry.first->GetChild(i), lPosition);
    }
    // Copies made in pre-order; each copy's children in order.
    std::vector<KVynNode*> lCopies(lOrder.size(), nullptr);
    std::vector<std::vector<size_t>> lChildren(lOrder.size());
    std::vector<size_t> lTop;
    for (size_t i = 0; i < lOrder.size(); ++i) {
        KVynNode* lChild = lOrder[i].first;
        KVynNode* lCopy = GetSdkManager().CreateKVynNode(lChild->GetName());
        if (!lCopy) continue;
        *lCopy = *lChild;
        lCopies[i] = lCopy;
        int const lParent = lOrder[i].second;
        (lParent < 0 ? lTop : lChildren[static_cast<size_t>(lParent)]).push_back(i);
    }
    // Joined from the deepest parents up: a parent takes its children while
    // it hangs nowhere yet, so no join walks a long line of ancestors.
    for (size_t i = lOrder.size(); i-- > 0;) {
        if (!lCopies[i]) continue;
        for (size_t lChild : lChildren[i])
            if (lCopies[lChild]) lCopies[i]->AddChild(lCopies[lChild]);
    }
    for (size_t lChild : lTop)
        if (lCopies[lChild]) pDestination->AddChild(lCopies[lChild]);
}

void KVynCharacterPose::CopyCharacter(KVynCharacter* pSource, KVynCharacter* pDestination, KVynNode* pRoot) {
    if (!pSource || !pDestination || pSource == pDestination) return;
    NameIndex const lIndex(pRoot);

    pDestination->SetInput(pSource->GetInputType(), pSource->GetInputObject());

    for (int i = 0; i < KVynCharacter::kCharacterNodeCount; ++i) {
        KVynCharacterLink lSourceLink;
        if (!pSource->GetCharacterLink(i, &lSourceLink)) continue;
        KVynNode* lNode = lIndex.Find(lSourceLink.mNode);
        if (!lNode) continue;
        // A new link: the offsets come along, the template name does not.
        KVynCharacterLink lLink;
        lLink.mNode = lNode;
        lLink.mOffsetT = lSourceLink.mOffsetT;
        lLink.mOffsetR = lSourceLink.mOffsetR;
        lLink.mOffsetS = lSourceLink.mOffsetS;
        pDestination->SetCharacterLink(i, lLink, true);
    }

    KVynFilterSet& lFrom = pSource->GetFilterSet();
    KVynFilterSet& lTo = pDestination->GetFilterSet();
    for (int j = 0; j < lFrom.GetParameterCount(); ++j) {
        int const lIndexTo = lTo.GetParameterIndex(lFrom.GetParameterName(j));
        if (lIndexTo < 0) continue;
        lTo.SetParameterMode(lIndexTo, lFrom.GetParameterMode(j));
        lTo.SetParameterValue(lIndexTo, lFrom.GetParameterValue(j, 0), 0);
        if (lFrom.GetParameterValueType(j) == 1) {
            lTo.SetParameterValue(lIndexTo, lFrom.GetParameterValue(j, 1), 1);
            lTo.SetParameterValue(lIndexTo, lFrom.GetParameterValue(j, 2), 2);
        }
        lTo.SetParameterMinValue(lIndexTo, lFrom.GetParameterMinValue(j));
        lTo.SetParameterMaxValue(lIndexTo, lFrom.GetParameterMaxValue(j));
    }

    KVynControlSet& lControlsFrom = pSource->GetControlSet();
    KVynControlSet& lControlsTo = pDestination->GetControlSet();
    lControlsTo.SetType(lControlsFrom.GetType());
    lControlsTo.SetLockTransform(lControlsFrom.GetLockTransform());
    lControlsTo.SetLock3DPick(lControlsFrom.GetLock3DPick());
    for (int i = 0; i < KVynCharacter::kCharacterNodeCount; ++i) {
        KVynControlSetLink lLink;
        if (!lControlsFrom.GetControlSetLink(i, &lLink)) continue;
        if (lLink.mNode) lLink.mNode = lIndex.Find(lLink.mNode);
        lControlsTo.SetControlSetLink(i, lLink);
    }
    for (int i = 0; i < KVynControlSet::kEffectorCount; ++i) {
        KVynEffector lEffector;
        if (!lControlsFrom.GetEffector(i, &lEffector)) continue;
        KVynNode* lNode = lIndex.Find(lEffector.mNode);
        if (!lNode) continue;
        lEffector.mNode = lNode;
        lControlsTo.SetEffector(i, lEffector);
    }
    for (int i = 0; i < KVynControlSet::kEffectorCount; ++i) {
        KVynNode* lAux = nullptr;
        if (!lControlsFrom.GetEffectorAux(i, &lAux, 1)) continue;
        if (KVynNode* lNode = lIndex.Find(lAux)) lControlsTo.SetEffectorAux(i, lNode, 1);
    }
}

}  // namespace vynsdk_400
