// KVynEntity: the content registry of one scene. It creates the root node
// "RootNode", lists the nodes of the scene (every node under the root and
// nothing else; KVynNode::SetEntity keeps that so) and keeps use-counted
// references to the materials, textures, gobos, generic nodes and
// deformers in use. The objects themselves belong to the manager.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "kernel/base/kerror.h"
#include "kernel/containers/karraytemplate.h"
#include "kernel/strings/kstring.h"
#include "scene/kvynnodeattribute.h"

namespace vynsdk_400 {

class KVynDeformer;
class KVynGenericNode;
class KVynGobo;
class KVynMaterial;
class KVynNode;
class KVynNodeFinderDuplicateName;
class KVynObject;
class KVynSdkManager;
class KVynTexture;

class KVynEntity {
public:
    enum EError {
        eNodeIsNull = 0,
        eNodeAlreadyOwned = 1,
        eNodeNotOwned = 2,
        eParameterOutOfRange = 3,
        eMaterialStillInUse = 4,
        eMaterialNotFound = 5,
        eTextureStillInUse = 6,
        eTextureNotFound = 7,
        eGoboStillInUse = 8,
        eGoboNotFound = 9,
        eGoboNameClash = 10,
        eGenericNodeStillInUse = 11,
        eGenericNodeNotFound = 12,
        eUnused13 = 13,
        eDeformerStillInUse = 14,
        eDeformerNotFound = 15,
        eUnused16 = 16,
        eErrorCount
    };

    // One use-counted reference.
    struct KVynObjectReference {
        KVynObject* mObject;
        int32_t mUseCount;
    };

    // Creates "RootNode" through the manager and makes it the root.
    explicit KVynEntity(KVynSdkManager& pManager);
    // Forgets everything (the nodes' entity pointers are cleared) and
    // destroys no node.
    ~KVynEntity();

    // ---- Nodes (each once, in the order added). AddNode leaves the
    // node's own entity pointer to KVynNode::SetEntity; RemoveNode clears
    // it when it points here.
    bool AddNode(KVynNode* pNode);
    bool RemoveNode(KVynNode* pNode);
    bool HasNode(KVynNode const* pNode) const;
    KVynNode* GetRootNode() const { return mRootNode; }
    int GetNodeCount() const { return static_cast<int>(mNodeSlots.size()); }
    // Null for an index out of range.
    KVynNode* GetNode(int pIndex) const;
    // Nodes whose attribute reports the type: list order, or depth first
    // from the root with pRecursive.
    void FillNodeArray(KArrayTemplate<KVynNode*>& pArray, KVynNodeAttribute::EAttributeType pType, bool pRecursive);

    // ---- Use-counted lists. Look-ups by object compare pointers, by name
    // the full name exactly.
    bool AddMaterial(KVynMaterial* pMaterial);
    bool RemoveMaterial(KVynMaterial* pMaterial);
    int GetMaterialCount() const { return mMaterials.Count(); }
    KVynMaterial* GetMaterial(int pIndex);
    KVynMaterial* GetMaterial(KString pName);
    int GetMaterialIndex(KString pName);

    bool AddTexture(KVynTexture* pTexture);
    bool RemoveTexture(KVynTexture* pTexture);
    int GetTextureCount() const { return mTextures.Count(); }
    KVynTexture* GetTexture(int pIndex);
    KVynTexture* GetTexture(KString pName);

    // False with "Gobo name clash." for another gobo of the same name.
    bool AddGobo(KVynGobo* pGobo);
    bool RemoveGobo(KVynGobo* pGobo);
    int GetGoboCount() const { return mGobos.Count(); }
    KVynGobo* GetGobo(int pIndex);

    bool AddGenericNode(KVynGenericNode* pGenericNode);
    bool RemoveGenericNode(KVynGenericNode* pGenericNode);
    int GetGenericNodeCount() const { return mGenericNodes.Count(); }
    KVynGenericNode* GetGenericNode(int pIndex);
    KVynGenericNode* GetGenericNode(char const* pName);

    bool AddDeformer(KVynDeformer* pDeformer);
    bool RemoveDeformer(KVynDeformer* pDeformer);
    // pType is a KVynDeformer::EDeformerType: 0 every type, 1 skin,
    // 2 cluster; any other value counts 0.
    int GetDeformerCount(int pType = 0) const;
    // The index-th deformer of the type in list order; null out of range.
    KVynDeformer* GetDeformer(int pIndex, int pType = 0) const;
    KVynDeformer* GetDeformer(char const* pName) const;

    // Use count of a referenced object; 0 when it is not referenced.
    int GetMaterialUseCount(KVynMaterial* pMaterial) const;
    int GetTextureUseCount(KVynTexture* pTexture) const;
    int GetGoboUseCount(KVynGobo* pGobo) const;

    // ---- Names. ValidateName is true when another object of the lists
    // that the object's namespace selects already has the name (the index
    // output then gets its position in that list); ValidateNewName is its
    // negation: true for a free name. Lists keep their order.
    bool ValidateName(KVynObject& pObject, char const* pName, unsigned int* pIndex = nullptr);
    bool ValidateNewName(KVynObject& pObject, char const* pName);

    // Every node forgets the entity (their geometry too), the root and the
    // node list go, the material, texture and gobo references are deleted.
    // Generic nodes and deformers stay.
    void Clear();

    KError& GetError() { return mError; }
    int GetLastErrorID() const { return mError.GetLastErrorID(); }
    char const* GetLastErrorString() const { return mError.GetLastErrorString(); }

    KVynSdkManager& GetSdkManager() const { return mManager; }

private:
    friend class KVynNode;

    KVynEntity(KVynEntity const&) = delete;
    KVynEntity& operator=(KVynEntity const&) = delete;

    // Use-counted references in the order added; removal leaves a hole
    // that the next indexed read closes, so adds and removes cost no
    // search.
    class ReferenceList {
    public:
        ~ReferenceList() { Clear(); }
        // The new use count; 1 for a new reference.
        int Add(KVynObject* pObject);
        // The use count left, -1 when not referenced.
        int Remove(KVynObject* pObject);
        int UseCount(KVynObject const* pObject) const;
        int Count() const { return static_cast<int>(mSlots.size()); }
        // Null out of range.
        KVynObject* Get(int pIndex) const;
        // Index of the first object with exactly that full name, -1 when none.
        int FindByName(char const* pName) const;
        void Clear();

    private:
        void Compact() const;
        mutable std::vector<KVynObjectReference*> mList;
        mutable bool mHoles = false;
        std::unordered_map<KVynObject const*, KVynObjectReference*> mSlots;
    };

    void SetError(EError pError);
    void CompactNodes() const;
    // The kind-specific parts (they need the attribute classes).
    static int DeformerType(KVynObject* pObject);
    static KVynDeformer* AsDeformer(KVynObject* pObject);
    // A node's geometry and its shapes forget the entity.
    static void ForgetGeometryEntity(KVynNode* pNode);
    // The materials, textures and gobos a membership change collected.
    void AddCollected(KVynNodeFinderDuplicateName& pFinder);
    void RemoveCollected(KVynNodeFinderDuplicateName& pFinder);

    KVynSdkManager& mManager;
    KVynNode* mRootNode;
    // Nodes in the order added; removed ones are null until the next
    // indexed read compacts the list.
    mutable std::vector<KVynNode*> mNodes;
    mutable bool mNodeHoles;
    std::unordered_map<KVynNode const*, size_t> mNodeSlots;
    ReferenceList mMaterials;
    ReferenceList mTextures;
    ReferenceList mGobos;
    ReferenceList mGenericNodes;
    ReferenceList mDeformers;
    KError mError;
};

}  // namespace vynsdk_400
