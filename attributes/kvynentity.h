// KVynEntity: the content registry of one scene. It creates the root node
// "RootNode", lists the nodes of the scene (every node under the root and
// nothing else; KVynNode::SetEntity keeps that so) and keeps use-counted
// references to the materials, textures, gobos, generic nodes and
// deformers in use. The objects themselves belong to the manager.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "kernel/base/kerror.h"
#include "kernel/containers/karraytemplate.h"
#include "kernel/containers/kflatpointermap.h"
#include "kernel/containers/kslotpool.h"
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
    int GetNodeCount() const { return mNodes.Count(); }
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
    int GetGenericNodeUseCount(KVynGenericNode* pGenericNode) const;
    int GetDeformerUseCount(KVynDeformer* pDeformer) const;

    // ---- Names. ValidateName is true when another object of the lists
    // that the object's namespace selects already has the name (the index
    // output then gets that object's index in its list); ValidateNewName
    // is its negation: true for a name free in every consulted list. A
    // null name or a namespace that selects no list is never taken (and
    // a null name is never a valid new one). No list is reordered.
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

    // Notices from the manager of a listed object (only the entities that
    // hold an object hear of it): it was renamed (the name look-ups
    // follow), or is being destroyed (every reference to it goes whatever
    // its use count, so nothing dangles).
    void ObjectRenamed(KVynObject& pObject);
    void ObjectDestroyed(KVynObject& pObject);

private:
    friend class KVynNode;

    KVynEntity(KVynEntity const&) = delete;
    KVynEntity& operator=(KVynEntity const&) = delete;

    // Live counts over positions (a Fenwick tree): the index of a position
    // among the live ones and the position of an index cost log n.
    class Ranks {
    public:
        void Clear();
        void Append(int32_t pValue);
        void PopBack();
        void Add(size_t pPosition, int32_t pDelta);
        // Live entries before the position.
        int32_t Before(size_t pPosition) const;
        // Position of the live entry of that index; the index must be
        // below Total().
        size_t Select(int32_t pIndex) const;
        int32_t Total() const { return mTotal; }
        // One value per position, built in one pass.
        void Rebuild(std::vector<int32_t> const& pValues);

    private:
        std::vector<int32_t> mTree;
        int32_t mTotal = 0;
    };

    // Objects in the order added, each once with its use count. Removal
    // leaves a hole that the rank trees skip, and holes are closed once
    // they outnumber the live entries, so an add, a removal, a read by
    // index and a look-up by object or by full name each cost O(log n)
    // amortised. Deformer lists also rank each type apart.
    class ReferenceList {
    public:
        ReferenceList(KVynEntity& pOwner, bool pByKind);
        ~ReferenceList();
        // The new use count; 1 for a new reference. pKind (1 or 2) only
        // counts in a list ranked by kind.
        int Add(KVynObject* pObject, int pKind = 0);
        // The use count left, -1 when not referenced.
        int Remove(KVynObject* pObject);
        // Drops the reference whatever its use count; false when absent.
        bool Drop(KVynObject const* pObject);
        int UseCount(KVynObject const* pObject) const;
        bool Contains(KVynObject const* pObject) const;
        // pKind 0: all; 1 or 2: that kind of a list ranked by kind.
        int Count(int pKind = 0) const;
        // Null out of range.
        KVynObject* Get(int pIndex, int pKind = 0) const;
        // The first object in list order with exactly that full name,
        // pExcept skipped; its index through pIndex. Null when none.
        KVynObject* FindByName(char const* pName, KVynObject const* pExcept = nullptr, int* pIndex = nullptr) const;
        void Renamed(KVynObject const* pObject);
        // Visits the objects in list order.
        template <class F>
        void ForEach(F pVisit) const;
        // Deletes every reference, last first. With pOwnReleased the
        // objects of the list's own manager were let go of already.
        void Clear(bool pOwnReleased = false);
        // The references to objects of the list's own manager.
        size_t OwnCount() const;

    private:
        struct Entry;
        struct ByPosition {
            bool operator()(Entry const* pA, Entry const* pB) const;
        };
        using NameBucket = std::set<Entry*, ByPosition>;

        ReferenceList(ReferenceList const&) = delete;
        ReferenceList& operator=(ReferenceList const&) = delete;

        void Unlink(Entry* pEntry);
        void Compact();
        void IndexName(Entry* pEntry) const;
        void UnindexName(Entry* pEntry);
        // The name index, built when first asked for and kept from then on.
        void BuildNames() const;
        void DeleteEntry(Entry* pEntry);
        int IndexOf(Entry const* pEntry) const;

        // The entity whose list it is: it holds the listed objects.
        KVynEntity& mOwner;
        KVynSdkManager& mManager;
        bool mByKind;
        // Null where an entry went.
        std::vector<Entry*> mItems;
        Ranks mLive;
        Ranks mKinds[2];
        KFlatPointerMap<KVynObject, Entry*> mEntries;
        mutable std::unordered_map<std::string, NameBucket> mNames;
        mutable bool mNamesBuilt = false;
        KSlotPool mEntryPool;
        // Objects of another manager: their renames are not heard, so name
        // look-ups compare current names while any is listed.
        int32_t mForeign = 0;
    };

    void SetError(EError pError);
    // Every node forgets the entity (their geometry too); the root goes.
    void ForgetNodes();
    // The node, material, texture and gobo references go.
    void ClearLists(bool pOwnReleased);
    // A node's geometry and its shapes forget the entity.
    static void ForgetGeometryEntity(KVynNode* pNode);
    // The materials, textures and gobos a membership change collected.
    void AddCollected(KVynNodeFinderDuplicateName& pFinder);
    void RemoveCollected(KVynNodeFinderDuplicateName& pFinder);

    KVynSdkManager& mManager;
    KVynNode* mRootNode;
    // Nodes in the order added (not use-counted).
    ReferenceList mNodes;
    ReferenceList mMaterials;
    ReferenceList mTextures;
    ReferenceList mGobos;
    ReferenceList mGenericNodes;
    ReferenceList mDeformers;
    KError mError;
};

}  // namespace vynsdk_400
