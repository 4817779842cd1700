// KVynControlSet: the rig through which a character is animated: per
// character slot the node that controls it, 44 effectors with their nodes
// and activity flags, and per effector 14 auxiliary nodes. Owned by its
// character; every node it points at carries a link record naming the slot.
#pragma once

#include <cstdint>

#include "kernel/strings/kstring.h"

namespace vynsdk_400 {

class KVynCharacter;
class KVynNode;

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
    enum EType : int32_t { eNone = 0, eFkIk = 1, eIkOnly = 2 };

    KVynControlSet();
    // Removes its link records from the nodes.
    ~KVynControlSet();

    // Every slot emptied (link records removed), the effector presets, the
    // flags off.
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

    // False, nothing changed, for an id out of range.
    bool SetControlSetLink(int pCharacterNodeId, KVynControlSetLink const& pLink);
    bool GetControlSetLink(int pCharacterNodeId, KVynControlSetLink* pLink) const;
    bool SetEffector(int pEffectorId, KVynEffector pEffector);
    bool GetEffector(int pEffectorId, KVynEffector* pEffector) const;
    // pSetId runs from 1 to 14.
    bool SetEffectorAux(int pEffectorId, KVynNode* pNode, int pSetId);
    bool GetEffectorAux(int pEffectorId, KVynNode** pNode, int pSetId) const;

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
