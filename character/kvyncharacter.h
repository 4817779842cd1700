// KVynCharacter: how a skeleton of the scene maps onto the 191 character
// slots, with the control set that animates it. Stored and moved, never
// solved. Every node a slot points at carries a link record naming it.
#pragma once

#include <cstdint>

#include "character/kvyncontrolset.h"
#include "kernel/base/kerror.h"
#include "kernel/math/kvynvector4.h"
#include "kernel/strings/kstring.h"
#include "scene/kvyntakenodecontainer.h"

class KProperty;

namespace vynsdk_400 {

class KVynNode;

class KVynCharacterLink {
public:
    KVynCharacterLink() { Reset(); }
    // The copy starts without link property.
    KVynCharacterLink(KVynCharacterLink const& pOther) : mPropertyLink(nullptr) { Assign(pOther); }
    // The target keeps its own link property.
    KVynCharacterLink& operator=(KVynCharacterLink const& pOther) { return Assign(pOther); }
    void Reset();

    KVynNode* mNode;
    KString mTemplateName;
    KVynVector4 mOffsetT;
    KVynVector4 mOffsetR;
    KVynVector4 mOffsetS;
    KProperty* mPropertyLink;

private:
    KVynCharacterLink& Assign(KVynCharacterLink const& pOther);
};

class KVynCharacter : public KVynTakeNodeContainer {
public:
    enum { kCharacterNodeCount = KVynControlSet::kCharacterNodeCount };
    enum EError { eInternalError = 0, eErrorCount };
    enum ECharacterInputType : int32_t { eActorInput = 0, eCharacterInput = 1, eNoInput = 4 };

    // The name comes prefixed.
    KVynCharacter(KVynSdkManager& pManager, char const* pName);
    // Removes its link records from every node it points at, so no node
    // writes into it later.
    ~KVynCharacter() override;

    ENameSpace GetNameSpace() const override { return kNameSpaceCharacter; }
    KString GetTypeName() override { return KString("Character"); }
    KStringList GetTypeFlags() override;
    void AddChannels(KVynTakeNode* pTakeNode) override;

    // Slots and control set emptied, link records removed.
    void Reset();

    // False, nothing changed, for an id out of range.
    // The link property is refreshed with pUpdateLinkProperty once the
    // character has its property set.
    bool SetCharacterLink(int pCharacterNodeId, KVynCharacterLink const& pLink, bool pUpdateLinkProperty = true);
    bool GetCharacterLink(int pCharacterNodeId, KVynCharacterLink* pLink) const;

    void SetInputType(ECharacterInputType pType) { mInputType = pType; }
    ECharacterInputType GetInputType() const { return mInputType; }
    void SetInputObject(KVynObject* pObject) { mInputObject = pObject; }
    KVynObject* GetInputObject() const { return mInputObject; }

    KVynControlSet& GetControlSet() { return *mControlSet; }

    // A node's destructor calls it for each of its link records: the slot's
    // node becomes null when it still is pNode, and its record on pNode
    // goes. False (nothing written) for a kind or id out of range.
    bool ClearSlotNode(int pLinkType, int pId, int pSubId, KVynNode* pNode);

    KError& GetError() { return mError; }
    int GetLastErrorID() const { return mError.GetLastErrorID(); }
    char const* GetLastErrorString() const { return mError.GetLastErrorString(); }

private:
    KVynCharacter(KVynCharacter const&) = delete;
    KVynCharacter& operator=(KVynCharacter const&) = delete;

    KError mError;
    ECharacterInputType mInputType;
    KVynObject* mInputObject;
    KVynCharacterLink mLinks[kCharacterNodeCount];
    KVynControlSet* mControlSet;
};

}  // namespace vynsdk_400
