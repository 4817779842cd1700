// KVynControlSet: the rig through which a character is animated: per
// character slot the node that controls it, 44 effectors with their nodes
// and activity flags, and per effector 14 auxiliary nodes. Owned by its
// character; every node it points at carries a link record naming the slot.
#pragma once

#include <cstdint>

#include "kernel/strings/kstring.h"

namespace vynsdk_400 {

class KVynCharacter;
class KVynControlSetPlug;
class KVynNode;

// Effector ids 0 to 43, auxiliary sets 1 to 14: plain integers.
typedef int32_t EEffectorNodeId;
typedef int32_t EEffectorSetId;

class KVynControlSetLink {
public:
    KVynControlSetLink() : mNode(nullptr) {}
    KVynControlSetLink(KVynControlSetLink const& pOther) : mNode(nullptr) { *this = pOther; }
    KVynControlSetLink& operator=(KVynControlSetLink const& pOther) {
        mNode = pOther.mNode;
        mTemplateName = pOther.mTemplateName;
        return *this;
    }
    void Reset() {
        mNode = nullptr;
        mTemplateName = "";
    }

    KVynNode* mNode;
    KString mTemplateName;
};

class KVynEffector {
public:
    KVynEffector() { Reset(); }
    void Reset() {
        mNode = nullptr;
        mShow = true;
        mTActive = mRActive = mCandidateTActive = mCandidateRActive = false;
    }

    KVynNode* mNode;
    bool mShow;
    bool mTActive;
    bool mRActive;
    bool mCandidateTActive;
    bool mCandidateRActive;
};

class KVynControlSet {
public:
    enum { kCharacterNodeCount = 191, kEffectorCount = 44, kEffectorSetCount = 14 };
    // An integer; its values have no names.
    enum EType : int32_t {};

    KVynControlSet();
    // Removes its link records from the nodes.
    ~KVynControlSet();

    // Every slot emptied (link records removed, template names dropped),
    // type 0, the three flags off, the effector presets.
    void Reset();

    void SetOwner(KVynCharacter* pOwner) { mOwner = pOwner; }
    KVynCharacter* GetOwner() const { return mOwner; }

    void SetType(EType pType) { mType = pType; }
    EType GetType() const { return mType; }
    void SetUseAxis(bool pOn) { mUseAxis = pOn; }
    bool GetUseAxis() const { return mUseAxis; }
    void SetLockTransform(bool pOn) { mLockTransform = pOn; }
    bool GetLockTransform() const { return mLockTransform; }
    void SetLock3DPick(bool pOn) { mLock3DPick = pOn; }
    bool GetLock3DPick() const { return mLock3DPick; }

    // Setters: false, nothing changed, for an id or set out of range. A link
    // without node and name, or an effector without node, empties the slot.
    // Getters: false, output untouched, for an id or set out of range; else
    // the slot is copied out (an empty one too, so a caller sees an empty
    // effector's current flags) and the result tells whether it is in use. A
    // null output only asks.
    bool SetControlSetLink(int pCharacterNodeId, KVynControlSetLink const& pLink);
    bool GetControlSetLink(int pCharacterNodeId, KVynControlSetLink* pLink) const;
    bool SetEffector(EEffectorNodeId pEffectorId, KVynEffector pEffector);
    bool GetEffector(EEffectorNodeId pEffectorId, KVynEffector* pEffector) const;
    // pSetId runs from 1 to 14.
    bool SetEffectorAux(EEffectorNodeId pEffectorId, KVynNode* pNode, EEffectorSetId pSetId);
    bool GetEffectorAux(EEffectorNodeId pEffectorId, KVynNode** pNode, EEffectorSetId pSetId) const;

    // The effector table: null outside 0 to 43; -1 for a name not in it
    // (compared exactly) or null.
    static char const* GetEffectorNodeName(EEffectorNodeId pEffectorId);
    static EEffectorNodeId GetEffectorNodeId(char const* pName);

    // The type, UseAxis and the node of every link, effector and auxiliary slot
    // written into the plug's lists (template names, effector flags and the
    // lock flags do not travel). False for a null plug.
    bool ToPlug(KVynControlSetPlug* pPlug);
    // Reset, then rebuilt from the plug: the type, UseAxis, a link per
    // non-empty link list and an effector (default flags) with its auxiliary
    // nodes per effector list. Entries that are not node property handlers
    // count as no node. False for a null plug.
    bool FromPlug(KVynControlSetPlug* pPlug);

    // The node of the slot a link record names (kind 1 link, 2 effector,
    // 3 auxiliary with sub = set - 1) becomes null when it still is pNode,
    // and its record on pNode goes. False for a slot out of range.
    bool ClearSlotNode(int pLinkType, int pId, int pSubId, KVynNode* pNode);

private:
    KVynControlSet(KVynControlSet const&) = delete;
    KVynControlSet& operator=(KVynControlSet const&) = delete;

    void SetEffectorPresets();

    KVynCharacter* mOwner;
    EType mType;
    bool mUseAxis;
    bool mLockTransform;
    bool mLock3DPick;
    KVynControlSetLink mLinks[kCharacterNodeCount];
    KVynEffector mEffectors[kEffectorCount];
    KVynNode* mAuxNodes[kEffectorCount][kEffectorSetCount];
};

}  // namespace vynsdk_400
