// KVynSdkManager: the factory and owner of every toolkit object of the
// scene model. Each kind has one list in creation order; a non-virtual
// CreateKVyn* fixes the name, calls the virtual AllocateKVyn* (the slot a
// host subclass overrides to make its own class) and registers the result.
// Destroyers look the pointer up first and refuse anything not registered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kernel/base/kerror.h"
#include "kernel/strings/kstring.h"
#include "kernel/containers/kslotpool.h"

class KProperty;
class KRenamingStrategy;

namespace vynsdk_400 {

class KVynCamera;
class KVynDeformer;
class KVynEntity;
class KVynExporter;
class KVynGenericNode;
class KVynGeometryConverter;
class KVynGobo;
class KVynImageConverter;
class KVynImporter;
class KVynLight;
class KVynLink;
class KVynMarker;
class KVynMaterial;
class KVynMesh;
class KVynNode;
class KVynNodeAttribute;
class KVynNull;
class KVynNurb;
class KVynObject;
class KVynOpticalReference;
class KVynPatch;
class KVynPose;
class KVynScene;
class KVynSceneInfo;
class KVynShape;
class KVynSkeleton;
class KVynTexture;
class KVynThumbnail;
class KVynUserProperty;

// Counts manager references; the library itself holds one from the first
// manager on, so creating and destroying managers never stops the kernel.
extern int gsManagerRefCount;

// "SubDeformer::" for a type name equal to "Cluster" in any case (null
// counts as no match), otherwise "Deformer::".
char const* GetDeformerPrefixFromTypeName(char const* pTypeName);

class KVynSdkManager {
public:
    enum EError { eObjectNotFound = 0, eErrorCount };

    // A new manager; the caller deletes it.
    static KVynSdkManager* CreateKVynSdkManager();

    KVynSdkManager();
    // Clear, the strategies, then the reference count.
    virtual ~KVynSdkManager();

    // ---- Creation (null when the allocator refuses; nothing registered)
    KVynScene* CreateKVynScene();
    KVynNode* CreateKVynNode(char const* pName);
    KVynNull* CreateKVynNull();
    KVynMarker* CreateKVynMarker();
    KVynCamera* CreateKVynCamera();
    KVynLight* CreateKVynLight();
    KVynSkeleton* CreateKVynSkeleton();
    KVynMesh* CreateKVynMesh();
    KVynPatch* CreateKVynPatch();
    KVynNurb* CreateKVynNurb();
    KVynOpticalReference* CreateKVynOpticalReference();
    KVynLink* CreateKVynLink();
    KVynMaterial* CreateKVynMaterial(char const* pName);
    KVynShape* CreateKVynShape();
    KVynTexture* CreateKVynTexture(char const* pName);
    KVynGobo* CreateKVynGobo(char const* pName);
    KVynPose* CreateKVynPose(char const* pName, bool pBindPose);
    KVynUserProperty* CreateKVynUserProperty(char const* pName, char const* pTypeName, char const* pLabel);
    KVynUserProperty* CreateKVynUserProperty(KProperty* pProperty);
    KVynDeformer* CreateKVynDeformer(char const* pName, char const* pTypeName);
    KVynGenericNode* CreateKVynGenericNode(char const* pName);
    KVynThumbnail* CreateKVynThumbnail();
    KVynSceneInfo* CreateKVynSceneInfo();
    KVynGeometryConverter* CreateKVynGeometryConverter();
    KVynImageConverter* CreateKVynImageConverter();
    KVynExporter* CreateKVynExporter();
    KVynImporter* CreateKVynImporter();

    // ---- Allocators: construct only
    virtual KVynScene* AllocateKVynScene();
    virtual KVynNode* AllocateKVynNode(char const* pName);
    virtual KVynNull* AllocateKVynNull();
    virtual KVynMarker* AllocateKVynMarker();
    virtual KVynCamera* AllocateKVynCamera();
    virtual KVynLight* AllocateKVynLight();
    virtual KVynSkeleton* AllocateKVynSkeleton();
    virtual KVynMesh* AllocateKVynMesh();
    virtual KVynPatch* AllocateKVynPatch();
    virtual KVynNurb* AllocateKVynNurb();
    virtual KVynOpticalReference* AllocateKVynOpticalReference();
    virtual KVynLink* AllocateKVynLink();
    virtual KVynMaterial* AllocateKVynMaterial(char const* pName);
    virtual KVynShape* AllocateKVynShape();
    virtual KVynTexture* AllocateKVynTexture(char const* pName);
    virtual KVynGobo* AllocateKVynGobo(char const* pName);
    virtual KVynPose* AllocateKVynPose(char const* pName, bool pBindPose);
    // Null when the name or the label is null.
    virtual KVynUserProperty* AllocateKVynUserProperty(char const* pName, char const* pTypeName, char const* pLabel);
    virtual KVynUserProperty* AllocateKVynUserProperty(KProperty* pProperty);
    virtual KVynGenericNode* AllocateKVynGenericNode(char const* pName);
    // Null when the name or the type name is null.
    virtual KVynDeformer* AllocateKVynDeformer(char const* pName, char const* pTypeName);
    virtual KVynThumbnail* AllocateKVynThumbnail();
    virtual KVynSceneInfo* AllocateKVynSceneInfo();
    virtual KVynGeometryConverter* AllocateKVynGeometryConverter();
    virtual KVynImageConverter* AllocateKVynImageConverter();
    virtual KVynExporter* AllocateKVynExporter();
    virtual KVynImporter* AllocateKVynImporter();

    // ---- Destroyers: false with "Object not found" for anything not
    // registered (null included), touching nothing.
    // With pRecursive the root node and its tree go too.
    virtual bool DestroyKVynScene(KVynScene* pScene, bool pRecursive);
    // Every scene, node and node attribute at once, in one pass as the
    // manager's end takes them; everything else stays. For a manager whose
    // scenes are the whole of its nodes' use.
    void DestroyAllScenesAndNodes();
    // With pRecursive the children (last first) and the attribute go
    // first; false when one of them was not registered, the node itself
    // is destroyed in either case.
    virtual bool DestroyKVynNode(KVynNode* pNode, bool pRecursive = false);
    // The attribute is taken off its node before it is deleted.
    virtual bool DestroyKVynNodeAttribute(KVynNodeAttribute* pAttribute);
    virtual bool DestroyKVynLink(KVynLink* pLink);
    virtual bool DestroyKVynMaterial(KVynMaterial* pMaterial);
    virtual bool DestroyKVynShape(KVynShape* pShape);
    virtual bool DestroyKVynTexture(KVynTexture* pTexture);
    virtual bool DestroyKVynGobo(KVynGobo* pGobo);
    virtual bool DestroyKVynPose(KVynPose* pPose);
    virtual bool DestroyKVynUserProperty(KVynUserProperty* pProperty);
    virtual bool DestroyKVynGenericNode(KVynGenericNode* pGenericNode);
    virtual bool DestroyKVynDeformer(KVynDeformer* pDeformer);
    virtual bool DestroyKVynThumbnail(KVynThumbnail* pThumbnail);
    virtual bool DestroyKVynSceneInfo(KVynSceneInfo* pSceneInfo);
    bool DestroyKVynGeometryConverter(KVynGeometryConverter* pConverter);
    bool DestroyKVynImageConverter(KVynImageConverter* pConverter);
    bool DestroyKVynExporter(KVynExporter* pExporter);
    bool DestroyKVynImporter(KVynImporter* pImporter);

    // ---- Finders. Node, material and texture names get their kind's
    // prefix; the index-th object of that full name in creation order.
    // None: "Object not found", null.
    virtual KVynNode* FindKVynNode(char const* pName, int pIndex = 0);
    virtual KVynMaterial* FindKVynMaterial(char const* pName, int pIndex = 0);
    virtual KVynTexture* FindKVynTexture(char const* pName, int pIndex = 0);
    // Gobos compare the name as given (they are registered unprefixed).
    virtual KVynGobo* FindKVynGobo(char const* pName, int pIndex = 0);
    // Exact names, no prefix added.
    virtual KVynPose* FindKVynPose(char const* pName);
    // No error is set when none matches.
    virtual KVynUserProperty* FindKVynUserProperty(char const* pName);
    virtual KVynGenericNode* FindKVynGenericNode(char const* pName);

    // Destroys every object and empties every list (scenes first).
    virtual void Clear();

    // ---- Lists (null for an index out of range)
    int GetKVynNodeCount() const;
    KVynNode* GetKVynNode(int pIndex) const;
    int GetKVynMaterialCount() const;
    KVynMaterial* GetKVynMaterial(int pIndex) const;
    int GetKVynTextureCount() const;
    KVynTexture* GetKVynTexture(int pIndex) const;
    int GetKVynPoseCount() const;
    KVynPose* GetKVynPose(int pIndex) const;
    int GetKVynLinkCount() const;
    KVynLink* GetKVynLink(int pIndex) const;
    // The scenes, so a bind pose can be checked against every scene's poses.
    int GetKVynSceneCount() const;
    KVynScene* GetKVynScene(int pIndex) const;
    // The image converters in creation order, the order readers try them.
    int GetKVynImageConverterCount() const;
    KVynImageConverter* GetKVynImageConverter(int pIndex) const;

    // ---- Errors
    KError& GetError() { return mError; }
    int GetLastErrorID() const { return mError.GetLastErrorID(); }
    char const* GetLastErrorString() const { return mError.GetLastErrorString(); }

    // The name with everything up to and including its first "::" dropped,
    // "Name" when nothing is left, and a non-empty prefix put in front: a
    // name keeps at most the prefix it is given. Null texts count as empty.
    static KString PrefixName(char const* pPrefix, char const* pName);

    // A scene object's current name changed (KVynObject calls it) so the
    // name look-ups follow.
    void ObjectNameChanged(KVynObject& pObject);
    // A scene object is going away (KVynObject's destructor): the entities
    // that hold it drop their reference.
    void ObjectDestroyed(KVynObject& pObject);
    // An entity took (or let go of) one reference to an object of this
    // manager: only the entities holding an object hear of its renames and
    // destruction. Counted, so one entity may hold an object in several
    // lists.
    void HoldObject(KVynObject const* pObject, KVynEntity* pEntity);
    void ReleaseObject(KVynObject const* pObject, KVynEntity* pEntity);
    // ReleaseObject for each of pCount objects pHeld tells (given pContext)
    // in one sweep of the index instead of a look-up apiece; done only when
    // they are a large share of it, as the sweep walks the whole index.
    // False, nothing done, when it is not worth it: each is then released
    // by the caller. pHeld reads no object (they may be half destroyed); a
    // null pHeld lets go of every reference the entity holds.
    bool ReleaseObjects(KVynEntity* pEntity, size_t pCount, bool (*pHeld)(void const*, KVynObject const*),
                        void const* pContext);

protected:
    // Applied to every new node's, material's or texture's name record when
    // set; owned. A subclass installs them.
    KRenamingStrategy* mNodeRenamingStrategy;
    KRenamingStrategy* mMaterialRenamingStrategy;
    KRenamingStrategy* mTextureRenamingStrategy;

private:
    friend class KVynObject;
    friend class KVynNode;
    KVynSdkManager(KVynSdkManager const&) = delete;
    KVynSdkManager& operator=(KVynSdkManager const&) = delete;

    // Objects owing their own wrappers (KVynObject::OweProperties). Owing
    // is allowed only while this manager's class keeps the allocator of
    // wrapped kernel properties: an override sees every call when it
    // happens.
    bool MakesOwnUserProperties() const;
    uint64_t TakeUserPropertySerials(uint32_t pCount) {
        uint64_t const lFirst = mNextUserSerial;
        mNextUserSerial += pCount;
        return lFirst;
    }
    int32_t AddDebtor(KVynObject* pObject);
    // The object moved into the freed place, if any.
    KVynObject* RemoveDebtor(int32_t pAt);
    // Every owed wrapper made, before a look-up that must see them all.
    void PayDebtors();
    KVynUserProperty* CreateOwedUserProperty(KProperty* pProperty, uint64_t pSerial);
    // Listed and named, at its place in creation order.
    void Registered(KVynUserProperty* pProperty, uint64_t pSerial);

    // Pointers in creation order; removal leaves a hole closed by the next
    // indexed read, so registration checks and removals cost no search.
    // An add only appends: the pointers are hashed when a check first needs
    // them, so a list nobody asks of (some fifty user properties a node)
    // never builds its table, and one emptied from its end never searches.
    // A pointer added again keeps its last place once hashed; one added
    // twice and taken off the end before any check keeps its first place
    // (allocators construct, so only a host's faulty override does that).
    class PointerList {
    public:
        void Add(void* pObject);
        // False when not listed.
        bool Remove(void* pObject);
        bool Contains(void const* pObject) const;
        int Count() const;
        // At least Count(): places with holes and repeats, without a look at them.
        size_t Places() const { return mItems.size(); }
        void* Get(int pIndex) const;
        // The first listed object, null when empty.
        void* First() const;
        void* Last() const;
        // Before the list is emptied from its end: a pointer listed twice
        // keeps its last place (as removals would leave it), then the table
        // goes, so each removal off the end costs no search. A check made
        // meanwhile hashes the list again, once.
        void DropTable();
        // Takes the last listed object off, null when empty.
        void* PopLast();
        // Each listed object, in no set order; one listed twice may come twice.
        template <class F>
        void ForEach(F pVisit) const {
            for (void* lItem : mItems)
                if (lItem) pVisit(lItem);
        }
        // Empties the list at once and hands back its entries in list
        // order, holes as nulls: PopLast would have taken the others off
        // from the end.
        std::vector<void*> TakeAll();

    private:
        void Compact() const;
        // Hashes the pointers appended since the last check; a pointer
        // listed again keeps only its last place.
        void Index() const;
        // Open addressing with linear probing: a node-based map spent an
        // allocation and a cache miss on each entry. A removal shifts the
        // following run back, so no tombstones pile up. An entry is the
        // pointer and its position in the list, nothing more, so the table
        // stays small.
        struct Entry {
            void const* mKey;
            size_t mPosition;
        };
        static void const* EmptyKey() { return reinterpret_cast<void const*>(~uintptr_t(0)); }
        static constexpr size_t kNoIndex = ~size_t(0);
        size_t Home(void const* pObject) const;
        size_t FindIndex(void const* pObject) const;
        Entry* FindSlot(void const* pObject) const;
        // Room for pCount entries within the load limit.
        void Reserve(size_t pCount) const;
        void EraseAt(size_t pIndex);
        // Drops the holes at the end and gives an emptied list's memory back.
        void Trim();
        mutable std::vector<void*> mItems;
        mutable bool mHoles = false;
        mutable std::vector<Entry> mTable;
        // Positions below it are in the table.
        mutable size_t mIndexed = 0;
        mutable size_t mTableCount = 0;
        // Listed objects; a pointer appended twice counts once from the
        // moment it is indexed.
        mutable size_t mCount = 0;
        // Removals found by a walk while nothing is hashed; past a few,
        // the table is built, so removals never add up to a square.
        static constexpr uint8_t kMaxScans = 8;
        mutable uint8_t mScans = 0;
    };

    // Objects of one list by current full name, each bucket in creation
    // order. Flat tables, no allocation of its own per object: the names
    // live in a pool of the index (compacted when mostly dead), a bucket
    // holds its first object in place.
    // Made at the first look-up, from the kind's list (in creation order,
    // as the serials rank same-named objects), and kept up from then on:
    // a read of many objects that nobody looks up by name pays nothing.
    class NameIndex {
    public:
        void Add(KVynObject* pObject, uint64_t pSerial);
        void Remove(KVynObject* pObject);
        void Renamed(KVynObject* pObject);
        // The index-th object named exactly so, null when none; pList holds
        // the kind's objects, pObjectOf gives the object of an entry.
        KVynObject* Find(PointerList const& pList, KVynObject* (*pObjectOf)(void*), char const* pFullName,
                         int pIndex);
        void Clear();

    private:
        static constexpr size_t kNone = ~size_t(0);
        struct Entry {
            uint64_t mSerial;
            KVynObject* mObject;
        };
        struct Key {
            char const* mName;
            uint32_t mLength;
            uint64_t mHash;
        };
        struct Bucket {
            Key mKey{nullptr, 0, 0};
            Entry mFirst{0, nullptr};
            std::vector<Entry> mRest;
            size_t Size() const { return mFirst.mObject ? 1 + mRest.size() : 0; }
            Entry const& At(size_t pIndex) const { return pIndex ? mRest[pIndex - 1] : mFirst; }
        };
        struct Named {
            KVynObject const* mObject = nullptr;
            Key mKey{nullptr, 0, 0};
            uint64_t mSerial = 0;
        };
        static Key MakeKey(char const* pName);
        size_t FindBucket(Key const& pKey) const;
        size_t FindObject(KVynObject const* pObject) const;
        void Insert(Key const& pKey, Entry pEntry);
        void Erase(Key const& pKey, KVynObject* pObject, uint64_t pSerial);
        char const* Keep(Key const& pKey);
        void Compact();
        static bool SlotEmpty(Bucket const& pSlot) { return !pSlot.mKey.mName; }
        static bool SlotEmpty(Named const& pSlot) { return !pSlot.mObject; }
        static size_t SlotHome(Bucket const& pSlot);
        static size_t SlotHome(Named const& pSlot);
        template <class Slot>
        static void Grow(std::vector<Slot>& pTable, size_t pCount);
        template <class Slot>
        static void EraseSlot(std::vector<Slot>& pTable, size_t pAt);
        std::vector<Bucket> mBuckets;  // open addressing by name hash
        size_t mBucketCount = 0;
        std::vector<Named> mNames;  // open addressing by object
        size_t mNameCount = 0;
        std::vector<std::vector<char>> mPool;
        size_t mPoolBytes = 0;
        size_t mLiveBytes = 0;
        bool mBuilt = false;
    };

    // The user properties by current name; made when first asked, kept
    // while no property name anywhere changed (a kernel property can be
    // renamed without telling its wrapper). Each bucket knows its first
    // by creation serial: owed wrappers are listed late but rank early.
    class UserPropertyNames {
    public:
        KVynUserProperty* Find(PointerList const& pList, char const* pName);
        void Added(KVynUserProperty* pProperty);
        void Removed(KVynUserProperty* pProperty);
        void Clear();

    private:
        struct Bucket {
            std::vector<KVynUserProperty*> mEntries;
            KVynUserProperty* mFirst = nullptr;
            void Add(KVynUserProperty* pProperty);
        };
        bool Current() const;
        std::unordered_map<std::string, Bucket> mBuckets;
        uint32_t mChanges = 0;
        bool mBuilt = false;
    };

    void NotFound() { mError.SetLastErrorID(eObjectNotFound); }
    // Registration of a new object with its name record renamed by the
    // strategy when one is set (the kinds of the attribute, character and
    // file-front folders use it too).
    void RegisterNamed(PointerList& pList, NameIndex* pNames, void* pEntry, KVynObject* pObject,
                       KRenamingStrategy* pStrategy);
    // The deleters of the kinds whose classes live in the attribute and
    // file-front folders (their own unit), each by the rule of its list.
    void DeleteLink(void* pLink);
    void DeleteMaterial(void* pMaterial);
    void DeleteShape(void* pShape);
    void DeleteTexture(void* pTexture);
    void DeleteGobo(void* pGobo);
    void DeleteGenericNode(void* pGenericNode);
    void DeleteDeformer(void* pDeformer);
    void DeleteGeometryConverter(void* pConverter);
    void DeleteImageConverter(void* pConverter);
    void DeleteExporter(void* pExporter);
    void DeleteImporter(void* pImporter);
    // Empties a list through its deleter, first created first.
    void ClearList(PointerList& pList, NameIndex* pNames, void (KVynSdkManager::*pDelete)(void*));
    // ClearList of the user properties, whose ends call nobody back.
    void ClearUserProperties();
    // Before the nodes go: the links among them that only they would hear of.
    void DropLinksAmongNodes();
    // Deletes a scene or a pose, the core kinds.
    void DeleteScene(void* pScene);
    void DeletePose(void* pPose);
    void DeleteUserProperty(void* pProperty);
    void DeleteThumbnail(void* pThumbnail);
    void DeleteSceneInfo(void* pSceneInfo);
    void DeleteAttribute(void* pAttribute);
    void DeleteNodeEntry(void* pNode);
    // The node without its list entry (already removed): children and
    // attribute with pRecursive, then Destruct and delete. Iterative, so
    // a deep chain cannot exhaust the stack.
    bool DestroyNodeTree(KVynNode* pNode, bool pRecursive);
    void DeleteNode(KVynNode* pNode);

    PointerList mScenes;
    PointerList mNodes;
    PointerList mNodeAttributes;
    PointerList mLinks;
    PointerList mMaterials;
    PointerList mShapes;
    PointerList mTextures;
    PointerList mGobos;
    PointerList mPoses;
    PointerList mUserProperties;
    PointerList mThumbnails;
    PointerList mSceneInfos;
    PointerList mGenericNodes;
    PointerList mDeformers;
    PointerList mGeometryConverters;
    PointerList mImageConverters;
    PointerList mExporters;
    PointerList mImporters;

    // The entities holding each object, by object; open addressing keyed
    // by the object, so the entries of one object share its probe run.
    class HolderIndex {
    public:
        void Add(KVynObject const* pObject, KVynEntity* pEntity);
        void Remove(KVynObject const* pObject, KVynEntity* pEntity);
        // The holders of the object, copied out (up to pMax into pHolders,
        // the rest into pMore) so that a notice may change the index;
        // returns how many went into pHolders.
        size_t Collect(KVynObject const* pObject, KVynEntity** pHolders, size_t pMax,
                       std::vector<KVynEntity*>& pMore) const;
        bool Empty() const { return mCount == 0; }
        size_t Capacity() const { return mTable.size(); }
        // One reference of pEntity less to each object pHeld tells (every
        // reference of it without pHeld), in one pass; the table is then
        // built anew from the entries left.
        void RemoveHeld(KVynEntity const* pEntity, bool (*pHeld)(void const*, KVynObject const*),
                        void const* pContext);

    private:
        // The entity with its reference count in the low bits its alignment
        // leaves free: an entity holds an object once per list of its, so
        // the count rarely outgrows them; the part past them is kept aside.
        struct Entry {
            KVynObject const* mObject;
            uintptr_t mHolder;
        };
        size_t Home(KVynObject const* pObject) const;
        size_t Find(KVynObject const* pObject, KVynEntity const* pEntity) const;
        void Grow();
        // One reference more or less of the entry's pair; false when the
        // entry holds none after a decrement.
        void Increment(Entry& pEntry);
        bool Decrement(Entry& pEntry);
        std::vector<Entry> mTable;
        size_t mCount = 0;
        // Counts past the entries' bits, by (object, entity).
        std::map<std::pair<void const*, void const*>, size_t> mOverflow;
    };
    // Notices the holders of an object through pNotice.
    void NotifyHolders(KVynObject& pObject, void (KVynEntity::*pNotice)(KVynObject&));

    NameIndex mNodeNames;
    NameIndex mMaterialNames;
    NameIndex mTextureNames;
    HolderIndex mHolders;
    UserPropertyNames mUserPropertyNames;
    // The storage of the user properties the manager allocates itself (the
    // manager serves one call at a time: no lock).
    KSlotPool mUserPropertyPool;
    // Creation serials of the named kinds: they order same-named objects.
    uint64_t mNextSerial = 0;
    // Creation serials of the user properties, owed ones included.
    uint64_t mNextUserSerial = 0;
    std::vector<KVynObject*> mDebtors;
    // This class's own table of virtual operations, as its constructor
    // sees it.
    void const* const* mOwnTable;

    KError mError;
};

}  // namespace vynsdk_400
