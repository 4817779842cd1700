#include "attributes/kvynentity.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "attributes/kvyndeformer.h"
#include "attributes/kvyngenericnode.h"
#include "scene/kvynnode.h"
#include "scene/kvynobject.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

namespace {

char const* const kEntityErrorTexts[KVynEntity::eErrorCount] = {
    "Node is null.",
    "Node is already owned by the entity.",
    "Node does not belong to the entity.",
    "Parameter is out of range.",
    "Material still in use.",
    "Material not found.",
    "Texture still in use.",
    "Texture not found.",
    "Gobo still in use.",
    "Gobo not found.",
    "Gobo name clash.",
    "",
    "",
    "",
    "",
    "",
    "",
};

}  // namespace

// ---- Use-counted references --------------------------------------------------

int KVynEntity::ReferenceList::Add(KVynObject* pObject) {
    auto lIt = mSlots.find(pObject);
    if (lIt != mSlots.end()) return ++lIt->second->mUseCount;
    KVynObjectReference* lReference = new KVynObjectReference{pObject, 1};
    mSlots.emplace(pObject, lReference);
    mList.push_back(lReference);
    return 1;
}

int KVynEntity::ReferenceList::Remove(KVynObject* pObject) {
    auto lIt = mSlots.find(pObject);
    if (lIt == mSlots.end()) return -1;
    KVynObjectReference* lReference = lIt->second;
    if (--lReference->mUseCount > 0) return lReference->mUseCount;
    mSlots.erase(lIt);
    // The last one goes at once; any other leaves a hole.
    if (!mList.empty() && mList.back() == lReference) {
        mList.pop_back();
    } else {
        auto lEntry = std::find(mList.rbegin(), mList.rend(), lReference);
        if (lEntry != mList.rend()) *lEntry = nullptr;
        mHoles = true;
    }
    delete lReference;
    return 0;
}

int KVynEntity::ReferenceList::UseCount(KVynObject const* pObject) const {
    auto lIt = mSlots.find(pObject);
    return lIt == mSlots.end() ? 0 : lIt->second->mUseCount;
}

void KVynEntity::ReferenceList::Compact() const {
    if (!mHoles) return;
    mList.erase(std::remove(mList.begin(), mList.end(), nullptr), mList.end());
    mHoles = false;
}

KVynObject* KVynEntity::ReferenceList::Get(int pIndex) const {
    Compact();
    if (pIndex < 0 || pIndex >= static_cast<int>(mList.size())) return nullptr;
    return mList[static_cast<size_t>(pIndex)]->mObject;
}

int KVynEntity::ReferenceList::FindByName(char const* pName) const {
    if (!pName) return -1;
    Compact();
    for (size_t i = 0; i < mList.size(); ++i) {
        char const* lName = mList[i]->mObject->GetName();
        if (lName && std::strcmp(lName, pName) == 0) return static_cast<int>(i);
    }
    return -1;
}

void KVynEntity::ReferenceList::Clear() {
    // Last first.
    for (auto lIt = mList.rbegin(); lIt != mList.rend(); ++lIt) delete *lIt;
    mList.clear();
    mSlots.clear();
    mHoles = false;
}

// ---- Entity ---------------------------------------------------------------------

KVynEntity::KVynEntity(KVynSdkManager& pManager)
    : mManager(pManager), mRootNode(nullptr), mNodeHoles(false), mError(kEntityErrorTexts, eErrorCount) {
    if (KVynNode* lRoot = pManager.CreateKVynNode("RootNode")) lRoot->SetEntity(this, true);
}

KVynEntity::~KVynEntity() {
    // Clear leaves no node pointing here.
    Clear();
    // Generic nodes and deformers outlive the entity and would otherwise
    // leave it through a dangling pointer when they go.
    for (int i = 0; i < mGenericNodes.Count(); ++i)
        if (KVynGenericNode* lGeneric = GetGenericNode(i)) lGeneric->ForgetEntity();
    for (int i = 0; i < mDeformers.Count(); ++i)
        if (KVynDeformer* lDeformer = GetDeformer(i)) lDeformer->ForgetEntity();
    mGenericNodes.Clear();
    mDeformers.Clear();
}

void KVynEntity::SetError(EError pError) { mError.SetLastErrorID(pError); }

void KVynEntity::CompactNodes() const {
    if (!mNodeHoles) return;
    mNodes.erase(std::remove(mNodes.begin(), mNodes.end(), nullptr), mNodes.end());
    // Positions moved: the slot map follows.
    auto& lSlots = const_cast<std::unordered_map<KVynNode const*, size_t>&>(mNodeSlots);
    for (size_t i = 0; i < mNodes.size(); ++i) lSlots[mNodes[i]] = i;
    mNodeHoles = false;
}

bool KVynEntity::AddNode(KVynNode* pNode) {
    if (!pNode) {
        SetError(eNodeIsNull);
        return false;
    }
    if (mNodeSlots.count(pNode)) {
        SetError(eNodeAlreadyOwned);
        return false;
    }
    mNodeSlots.emplace(pNode, mNodes.size());
    mNodes.push_back(pNode);
    return true;
}

bool KVynEntity::RemoveNode(KVynNode* pNode) {
    if (!pNode) {
        SetError(eNodeIsNull);
        return false;
    }
    auto lIt = mNodeSlots.find(pNode);
    if (lIt == mNodeSlots.end()) {
        SetError(eNodeNotOwned);
        return false;
    }
    size_t const lSlot = lIt->second;
    mNodeSlots.erase(lIt);
    if (lSlot + 1 == mNodes.size()) {
        mNodes.pop_back();
    } else {
        mNodes[lSlot] = nullptr;
        mNodeHoles = true;
    }
    if (pNode == mRootNode) mRootNode = nullptr;
    // A node never points at an entity that does not list it, so none is
    // left pointing here once the entity goes.
    if (pNode->mEntity == this) pNode->mEntity = nullptr;
    // Many holes: close them now so the list stays small.
    if (mNodeHoles && mNodes.size() > 64 && mNodes.size() > 2 * mNodeSlots.size()) CompactNodes();
    return true;
}

bool KVynEntity::HasNode(KVynNode const* pNode) const { return pNode && mNodeSlots.count(pNode) != 0; }

KVynNode* KVynEntity::GetNode(int pIndex) const {
    CompactNodes();
    if (pIndex < 0 || pIndex >= static_cast<int>(mNodes.size())) return nullptr;
    return mNodes[static_cast<size_t>(pIndex)];
}

void KVynEntity::FillNodeArray(KArrayTemplate<KVynNode*>& pArray, KVynNodeAttribute::EAttributeType pType,
                               bool pRecursive) {
    pArray.Clear();
    auto lMatches = [pType](KVynNode* pNode) {
        KVynNodeAttribute* lAttribute = pNode->GetNodeAttribute();
        return lAttribute && lAttribute->GetAttributeType() == pType;
    };
    if (!pRecursive) {
        CompactNodes();
        for (KVynNode* lNode : mNodes)
            if (lMatches(lNode)) pArray.Add(lNode);
        return;
    }
    if (!mRootNode) return;
    std::vector<KVynNode*> lStack(1, mRootNode);
    while (!lStack.empty()) {
        KVynNode* lNode = lStack.back();
        lStack.pop_back();
        if (lMatches(lNode)) pArray.Add(lNode);
        for (int i = lNode->GetChildCount() - 1; i >= 0; --i) lStack.push_back(lNode->GetChild(i));
    }
}

int KVynEntity::GetDeformerCount(int pType) const {
    if (pType < 0 || pType > 2) return 0;
    if (pType == 0) return mDeformers.Count();
    int lCount = 0;
    for (int i = 0; i < mDeformers.Count(); ++i)
        if (DeformerType(mDeformers.Get(i)) == pType) ++lCount;
    return lCount;
}

KVynDeformer* KVynEntity::GetDeformer(int pIndex, int pType) const {
    if (pType < 0 || pType > 2 || pIndex < 0) return nullptr;
    int lSeen = 0;
    for (int i = 0; i < mDeformers.Count(); ++i) {
        KVynObject* lObject = mDeformers.Get(i);
        if (pType != 0 && DeformerType(lObject) != pType) continue;
        if (lSeen++ == pIndex) return AsDeformer(lObject);
    }
    return nullptr;
}

KVynDeformer* KVynEntity::GetDeformer(char const* pName) const {
    int const lIndex = mDeformers.FindByName(pName);
    return lIndex < 0 ? nullptr : AsDeformer(mDeformers.Get(lIndex));
}

bool KVynEntity::ValidateName(KVynObject& pObject, char const* pName, unsigned int* pIndex) {
    if (!pName) return false;
    // The lists the namespace selects, in look-up order.
    std::vector<ReferenceList const*> lLists;
    bool lNodes = false;
    switch (pObject.GetNameSpace()) {
        case KVynObject::kNameSpaceModel: lLists = {&mGenericNodes}; lNodes = true; break;
        case KVynObject::kNameSpaceTexture: lLists = {&mGenericNodes, &mTextures}; break;
        case KVynObject::kNameSpaceMaterial: lLists = {&mGenericNodes, &mMaterials}; break;
        case KVynObject::kNameSpaceVideo: lLists = {&mGenericNodes, &mGobos}; break;
        case KVynObject::kNameSpaceUnprefixed:
            lLists = {&mMaterials, &mTextures, &mGobos, &mGenericNodes};
            lNodes = true;
            break;
        default: return false;
    }
    for (ReferenceList const* lList : lLists) {
        int const lIndex = lList->FindByName(pName);
        if (lIndex >= 0 && lList->Get(lIndex) != &pObject) {
            if (pIndex) *pIndex = static_cast<unsigned int>(lIndex);
            return true;
        }
    }
    if (lNodes) {
        CompactNodes();
        for (size_t i = 0; i < mNodes.size(); ++i) {
            KVynObject* lNode = mNodes[i];
            if (lNode != &pObject && std::strcmp(lNode->GetName(), pName) == 0) {
                if (pIndex) *pIndex = static_cast<unsigned int>(i);
                return true;
            }
        }
    }
    return false;
}

bool KVynEntity::ValidateNewName(KVynObject& pObject, char const* pName) {
    return pName && !ValidateName(pObject, pName, nullptr);
}

void KVynEntity::Clear() {
    CompactNodes();
    for (KVynNode* lNode : mNodes) {
        lNode->mEntity = nullptr;
        ForgetGeometryEntity(lNode);
    }
    mRootNode = nullptr;
    mNodes.clear();
    mNodeSlots.clear();
    mNodeHoles = false;
    mMaterials.Clear();
    mTextures.Clear();
    mGobos.Clear();
}

}  // namespace vynsdk_400
