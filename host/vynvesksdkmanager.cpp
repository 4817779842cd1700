#include "host/vynvesksdkmanager.h"

#include <cstring>
#include <memory>

#include "attributes/kvynmaterial.h"
#include "attributes/kvyntexture.h"
#include "host/kvynpluginrenamingstrategy.h"
#include "host/vynvesknode.h"
#include "host/vynveskrenamingstrategy.h"
#include "kernel/strings/kname.h"
#include "scene/kvynpose.h"

namespace vynsdk_400 {

namespace {

// Where a name's text starts after its class prefix ("Model::"): the
// position after the first "::", 0 without one.
int PrefixEnd(KString const& pName) {
    int const lAt = pName.Find("::");
    return lAt < 0 ? 0 : lAt + 2;
}

// Renames one object through the strategy, the name given as it stands
// (pWithPrefix) or without its class prefix, and takes both names back.
void RenameObject(KVynObject& pObject, KVynPluginRenamingStrategy& pStrategy, bool pWithPrefix) {
    KString const lPrefix = pWithPrefix ? KString("") : pObject.GetNameSpacePrefix();
    KString const lGiven =
        pWithPrefix ? KString(pObject.GetName()) : KVynPluginRenamingStrategy::NoPrefixName(pObject.GetName());
    KName lName(lGiven.ToChars());
    pStrategy.Rename(lName);
    KString lInitial(lPrefix);
    lInitial += lName.GetInitialName();
    KString lCurrent(lPrefix);
    lCurrent += lName.GetCurrentName();
    // Most names come through unchanged: the manager's look-ups and the
    // holders are told only of a change.
    if (std::strcmp(pObject.GetInitialName(), lInitial.ToChars()) != 0) pObject.SetInitialName(lInitial.ToChars());
    KString const lStored = KVynSdkManager::PrefixName(pObject.GetNameSpacePrefix().ToChars(), lCurrent.ToChars());
    if (std::strcmp(pObject.GetName(), lStored.ToChars()) != 0) pObject.SetName(lCurrent.ToChars());
}

}  // namespace

VynVeskSdkManager::VynVeskSdkManager(EMode pMode) : KVynSdkManager(), mMode(pMode), mMergeMatcher(nullptr) {}

// The matcher belongs to the import side, which makes and deletes it.
VynVeskSdkManager::~VynVeskSdkManager() { DestroyVynVeskMergeNodeMatcher(mMergeMatcher); }

KVynNode* VynVeskSdkManager::AllocateKVynNode(char const* pName) { return new VynVeskNode(*this, pName); }

VynVeskNode* VynVeskSdkManager::CreateVynVeskNode(char const* pName, MDagPath* pPath) {
    // Every node this manager allocates is a VynVeskNode.
    VynVeskNode* lNode = static_cast<VynVeskNode*>(CreateKVynNode(pName));
    if (lNode) lNode->SetDagPath(pPath);
    return lNode;
}

bool VynVeskSdkManager::DestroyVynVeskNode(VynVeskNode* pNode, bool pRecursive) {
    return DestroyKVynNode(pNode, pRecursive);
}

void VynVeskSdkManager::ResolveNameClashing() {
    // The strategy is the node renaming strategy only while this runs; the
    // base deletes whatever is installed, so it is taken back before the
    // local owner goes.
    std::unique_ptr<VynVeskRenamingStrategy> lStrategy(new VynVeskRenamingStrategy(
        mMode == eExport ? KVynPluginRenamingStrategy::kToVyn : KVynPluginRenamingStrategy::kFromVyn, false));
    mNodeRenamingStrategy = lStrategy.get();
    if (mMode == eExport) {
        ResolveExportNames();
    } else {
        ResolveImportNames();
    }
    mNodeRenamingStrategy = nullptr;
}

void VynVeskSdkManager::ResolveExportNames() {
    VynVeskRenamingStrategy& lStrategy = *static_cast<VynVeskRenamingStrategy*>(mNodeRenamingStrategy);
    int const lCount = GetKVynNodeCount();
    lStrategy.SetClashSoverType(KVynPluginRenamingStrategy::kCaseClashes);
    for (int i = 0; i < lCount; ++i) {
        KVynNode* lNode = GetKVynNode(i);
        if (!lNode) continue;
        KString const lName(lNode->GetName());
        int const lStart = PrefixEnd(lName);
        int const lColon = lName.Find(':', static_cast<unsigned int>(lStart));
        if (lColon > lStart) {
            if (VynVeskNode* lHostNode = dynamic_cast<VynVeskNode*>(lNode)) {
                lHostNode->mNamespace = lName.Mid(static_cast<unsigned int>(lStart)).Left(
                    static_cast<unsigned int>(lColon - lStart));
                lHostNode->mNamespaceStart = true;
            }
        }
        RenameObject(*lNode, lStrategy, true);
    }
    // A new type forgets the names seen.
    lStrategy.SetClashSoverType(KVynPluginRenamingStrategy::kDuplicateClashes);
    for (int i = 0; i < lCount; ++i) {
        if (KVynNode* lNode = GetKVynNode(i)) RenameObject(*lNode, lStrategy, true);
    }
}

void VynVeskSdkManager::ResolveImportNames() {
    VynVeskRenamingStrategy& lStrategy = *static_cast<VynVeskRenamingStrategy*>(mNodeRenamingStrategy);
    KString lPrevious("");
    int const lNodeCount = GetKVynNodeCount();
    for (int i = 0; i < lNodeCount; ++i) {
        KVynNode* lNode = GetKVynNode(i);
        if (!lNode) continue;
        RenameObject(*lNode, lStrategy, false);
        KString const& lNamespace = lStrategy.GetNamespace();
        VynVeskNode* lHostNode = dynamic_cast<VynVeskNode*>(lNode);
        if (lHostNode && !lNamespace.IsEmpty()) {
            lHostNode->mNamespace = lNamespace;
            if (lNamespace != lPrevious) {
                lPrevious = lNamespace;
                lHostNode->mNamespaceStart = true;
            } else {
                lHostNode->mNamespaceStart = false;
            }
        }
    }
    int const lMaterialCount = GetKVynMaterialCount();
    for (int i = 0; i < lMaterialCount; ++i) {
        if (KVynMaterial* lMaterial = GetKVynMaterial(i)) RenameObject(*lMaterial, lStrategy, false);
    }
    int const lTextureCount = GetKVynTextureCount();
    for (int i = 0; i < lTextureCount; ++i) {
        if (KVynTexture* lTexture = GetKVynTexture(i)) RenameObject(*lTexture, lStrategy, false);
    }
    int const lPoseCount = GetKVynPoseCount();
    for (int p = 0; p < lPoseCount; ++p) {
        KVynPose* lPose = GetKVynPose(p);
        if (!lPose) continue;
        int const lEntries = lPose->GetCount();
        for (int e = 0; e < lEntries; ++e) {
            KName lName(KVynPluginRenamingStrategy::NoPrefixName(lPose->GetNodeName(e)).ToChars());
            lStrategy.Rename(lName);
            lPose->ReplaceNodeName(e, lName.GetInitialName());
        }
    }
}

}  // namespace vynsdk_400
