// KVynCharacter: how a skeleton of the scene maps onto the 191 character
// slots, with the input that drives it, the control set that animates it,
// its solver parameters (filter set) and its property set. Stored and
// moved, never solved. Every node a slot points at carries a link record
// naming the slot, so either side can go first.
#pragma once

#include <cstdint>

#include "character/kvyncharacternodeid.h"
#include "character/kvyncontrolset.h"
#include "kernel/base/kerror.h"
#include "kernel/math/kvynvector4.h"
#include "kernel/strings/kstring.h"
#include "scene/kvyntakenodecontainer.h"

class KPropertyObjectList;

namespace vynsdk_400 {

class KVynCharacterProperties;
class KVynFilterSet;
class KVynNode;

class KVynCharacterLink {
public:
    KVynCharacterLink() { Reset(); }
    // The copy starts without link property.
    KVynCharacterLink(KVynCharacterLink const& pOther) : mPropertyLink(nullptr) { Assign(pOther); }
    // The target keeps its own link property.
    KVynCharacterLink& operator=(KVynCharacterLink const& pOther) { return Assign(pOther); }
    // No node, no template name, default offsets, no link property.
    void Reset();

    KVynNode* mNode;  // not owned
    KString mTemplateName;
    KVynVector4 mOffsetT;
    KVynVector4 mOffsetR;
    KVynVector4 mOffsetS;
    // The slot's "%sLink" property in the character's property set; null
    // for a slot without a name.
    KPropertyObjectList* mPropertyLink;

private:
    KVynCharacterLink& Assign(KVynCharacterLink const& pOther);
};

class KVynCharacter : public KVynTakeNodeContainer {
public:
    enum { kCharacterNodeCount = kCharacterNodeIdCount };
    enum EError { eInternalError = 0, eErrorCount };
    // Any other value is stored and handed back, with no input object.
    typedef int32_t ECharacterInputType;
    enum { eActorInput = 0, eCharacterInput = 1, eNoInput = 4 };

    // The name comes prefixed. Builds the control set, the filter set and
    // the property set, in that order, then the take "Default".
    KVynCharacter(KVynSdkManager& pManager, char const* pName);
    // The property set goes first; then every link record this character
    // put on nodes is removed.
    ~KVynCharacter() override;

    void Destruct() override;
    ENameSpace GetNameSpace() const override { return kNameSpaceCharacter; }
    KVynPropertyHandler* GetPropertyHandler() override;
    // Appends the property set's properties to a KArrayTemplate<KProperty*>.
    void FillPropertyList(void* pList) override;
    KString GetTypeName() override { return KString("Character"); }
    KStringList GetTypeFlags() override;
    void AddChannels(KVynTakeNode* pTakeNode) override;
    // A user property for each property of the set that has none yet, served
    // by the set.
    void PublishProperties();

    // Initial (and current) name emptied; input, slots and control set
    // emptied (link records removed); the filter set and the property set
    // stay.
    void Reset();

    // The object is kept only for type 0 with an actor, or type 1 with a
    // character other than this one.
    void SetInput(ECharacterInputType pType, KVynObject* pObject);
    ECharacterInputType GetInputType() const { return mInputType; }
    // Null unless still valid for the type by SetInput's rule.
    KVynObject* GetInputObject() const;

    // False, nothing changed, for an id out of range. With
    // pUpdateLinkProperty the slot's link property is set to the new node's
    // property set (cleared without a node).
    bool SetCharacterLink(int pCharacterNodeId, KVynCharacterLink const& pLink, bool pUpdateLinkProperty = true);
    // False for an id out of range or a slot not in use (no node, no
    // template name); otherwise the slot is assigned into pLink when given.
    bool GetCharacterLink(int pCharacterNodeId, KVynCharacterLink* pLink) const;

    // Object part, input, the slots in use, the filter set and the control
    // set (without its flags and with auxiliary set 1 only) of pSource.
    KVynCharacter& operator=(KVynCharacter& pSource);

    KVynControlSet& GetControlSet() { return *mControlSet; }
    KVynFilterSet& GetFilterSet() { return *mFilterSet; }
    KVynCharacterProperties* GetCharacterProperties() const { return mProperties; }

    // A node's destructor calls it for each of its link records: the slot's
    // node becomes null when it still is pNode (the rest of the slot stays),
    // and its record on pNode goes. False (nothing written) for a kind or id
    // out of range.
    bool ClearSlotNode(int pLinkType, int pId, int pSubId, KVynNode* pNode);

    // ---- The slot vocabulary (no character needed). Out of range: count
    // 0, node id -1, name null, version 0, false.
    static int GetCharacterGroupCount(ECharacterGroupId pGroup);
    static ECharacterNodeId GetCharacterGroupElementByIndex(ECharacterGroupId pGroup, int pIndex);
    static char const* GetCharacterGroupNameByIndex(ECharacterGroupId pGroup, int pIndex);
    static int GetCharacterGroupVersionByIndex(ECharacterGroupId pGroup, int pIndex);
    // Groups 0 to 11, or with pLimited 0 to pGroup as given; exact names.
    static bool FindCharacterGroupIndexByName(char const* pName, bool pLimited, ECharacterGroupId& pGroup,
                                              int& pIndex);
    static bool GetCharacterGroupIndexByElement(ECharacterNodeId pId, ECharacterGroupId& pGroup, int& pIndex);
    // Id 67 answers "Reference" and 4000.
    static bool GetCharacterGroupNameByElement(ECharacterNodeId pId, char const*& pName);
    static bool GetCharacterGroupVersionByElement(ECharacterNodeId pId, int& pVersion);
    static bool FindCharacterGroupElementByName(char const* pName, ECharacterNodeId& pId);

    KError& GetError() { return mError; }
    int GetLastErrorID() const { return mError.GetLastErrorID(); }
    char const* GetLastErrorString() const { return mError.GetLastErrorString(); }

private:
    friend class KVynCharacterProperties;

    KVynCharacter(KVynCharacter const&) = delete;
    // Reset without the name: input, slots and control set.
    void ClearSlots();

    KError mError;
    ECharacterInputType mInputType;
    KVynObject* mInputObject;  // not owned
    KVynCharacterLink mLinks[kCharacterNodeCount];
    KVynControlSet* mControlSet;            // owned
    KVynFilterSet* mFilterSet;              // owned
    KVynCharacterProperties* mProperties;   // owned; destroyed first
};

}  // namespace vynsdk_400
