/*
 * Keeps the slot tables of a character's control set in step with the link records on the nodes,
 * and carries those tables to and from a plug's property lists. A slot setter takes the old node's
 * record off, stores the new value, then adds a record to the new node, so pointer and record come
 * and go together. FromPlug rebuilds through these setters, and ToPlug reads through the getters.
 * Records are added and removed under mOwner, so the owner has to be set before a slot is filled
 * and stay the same until it is emptied.
 */
#include "character/kvyncontrolset.h"

#include <cstring>

#include "character/kvyncontrolsetplug.h"
#include "character/kvyncontrolsetplugproperties.h"
#include "object/kpropertyobjectlist.h"
#include "scene/kvynnode.h"
#include "scene/kvynpropertyhandler.h"

namespace vynsdk_400 {

namespace {
// Kinds of link record. With the id and the sub-index they name one slot, and ClearSlotNode finds
// the slot from the same three numbers, so it and the setters must agree on them.
enum { kLinkControlSet = 1, kLinkEffector = 2, kLinkEffectorAux = 3 };

// The casts fold both bounds into one test: -1 becomes 4294967295, which is not below 44 or 191,
// so a negative id fails like one that is too large.
bool ValidId(int pId, int pCount) { return static_cast<unsigned int>(pId) < static_cast<unsigned int>(pCount); }

// Indexed by effector id, so the order matters: SetEffectorPresets counts on 0 to 4 being hips,
// ankles and wrists. Each id needs a name, because a missing one would leave a null pointer for
// strcmp in GetEffectorNodeId.
char const* const kEffectorNodeNames[KVynControlSet::kEffectorCount] = {
    "HipsEffector",
    "LeftAnkleEffector",
    "RightAnkleEffector",
    "LeftWristEffector",
    "RightWristEffector",
    "LeftKneeEffector",
    "RightKneeEffector",
    "LeftElbowEffector",
    "RightElbowEffector",
    "ChestOriginEffector",
    "ChestEndEffector",
    "LeftFootEffector",
    "RightFootEffector",
    "LeftShoulderEffector",
    "RightShoulderEffector",
    "HeadEffector",
    "LeftHipEffector",
    "RightHipEffector",
    "LeftHandEffector",
    "RightHandEffector",
    "LeftHandThumbEffector",
    "LeftHandIndexEffector",
    "LeftHandMiddleEffector",
    "LeftHandRingEffector",
    "LeftHandPinkyEffector",
    "LeftHandExtraFingerEffector",
    "RightHandThumbEffector",
    "RightHandIndexEffector",
    "RightHandMiddleEffector",
    "RightHandRingEffector",
    "RightHandPinkyEffector",
    "RightHandExtraFingerEffector",
    "LeftFootThumbEffector",
    "LeftFootIndexEffector",
    "LeftFootMiddleEffector",
    "LeftFootRingEffector",
    "LeftFootPinkyEffector",
    "LeftFootExtraFingerEffector",
    "RightFootThumbEffector",
    "RightFootIndexEffector",
    "RightFootMiddleEffector",
    "RightFootRingEffector",
    "RightFootPinkyEffector",
    "RightFootExtraFingerEffector",
};

// The node behind a list entry: entries are node property handlers; any
// other object, or one that is gone, gives no node.
KVynNode* NodeOfEntry(KObject* pEntry) {
    if (!pEntry || !pEntry->Is(KVynPropertyHandler::StaticClassId())) return nullptr;
    KVynObject* lObject = static_cast<KVynPropertyHandler*>(pEntry)->GetKVynObject();
    // A property handler may belong to something other than a node, such as a control set plug, so
    // the namespace is checked before the downcast.
    if (!lObject || lObject->GetNameSpace() != KVynObject::kNameSpaceModel) return nullptr;
    return static_cast<KVynNode*>(lObject);
}

KObject* EntryOfNode(KVynNode* pNode) { return pNode ? pNode->GetPropertyHandler() : nullptr; }

}  // namespace

// The auxiliary table holds raw pointers and needs its braces to start out null, whereas links and
// effectors null their node in their own constructors. The setters call through any non-null
// pointer they find in a slot.
KVynControlSet::KVynControlSet()
    : mOwner(nullptr), mType(EType()), mUseAxis(false), mLockTransform(false), mLock3DPick(false), mAuxNodes{} {
    SetEffectorPresets();
}

// Reset calls into every node still held, so those nodes must be alive here. A node that goes away
// first has to be taken out of its slots, which ClearSlotNode does.
KVynControlSet::~KVynControlSet() { Reset(); }

// Only switches flags on and never off, so it expects effectors that were just constructed or
// reset. Effector 0 gets both active flags, 1 and 2 also both candidate flags, 3 and 4 the T flags
// alone.
void KVynControlSet::SetEffectorPresets() {
    mEffectors[0].mTActive = mEffectors[0].mRActive = true;
    for (int i = 1; i <= 2; ++i)
        mEffectors[i].mTActive = mEffectors[i].mRActive = mEffectors[i].mCandidateTActive =
            mEffectors[i].mCandidateRActive = true;
    for (int i = 3; i <= 4; ++i) mEffectors[i].mTActive = mEffectors[i].mCandidateTActive = true;
}

void KVynControlSet::Reset() {
    for (int i = 0; i < kCharacterNodeCount; ++i) {
        // The record goes first, because resetting the slot drops the pointer needed to reach the
        // node.
        if (mLinks[i].mNode) mLinks[i].mNode->RemoveCharacterLink(mOwner, kLinkControlSet, i, 0);
        mLinks[i].Reset();
    }
    for (int i = 0; i < kEffectorCount; ++i) {
        if (mEffectors[i].mNode) mEffectors[i].mNode->RemoveCharacterLink(mOwner, kLinkEffector, i, 0);
        mEffectors[i].Reset();
        for (int s = 0; s < kEffectorSetCount; ++s) {
            if (mAuxNodes[i][s]) mAuxNodes[i][s]->RemoveCharacterLink(mOwner, kLinkEffectorAux, i, s);
            mAuxNodes[i][s] = nullptr;
        }
    }
    // Has to follow the loop, where each effector's Reset turned its flags off.
    SetEffectorPresets();
    mType = EType();
    mUseAxis = mLockTransform = mLock3DPick = false;
}

bool KVynControlSet::SetControlSetLink(int pCharacterNodeId, KVynControlSetLink const& pLink) {
    if (!ValidId(pCharacterNodeId, kCharacterNodeCount)) return false;
    KVynControlSetLink& lSlot = mLinks[pCharacterNodeId];
    // Also done when the same node is set again: its record is removed here and added back below,
    // so the slot keeps a single one.
    if (lSlot.mNode) lSlot.mNode->RemoveCharacterLink(mOwner, kLinkControlSet, pCharacterNodeId, 0);
    // A template name alone keeps the slot in use; it is then stored without any link record.
    if (!pLink.mNode && pLink.mTemplateName.IsEmpty()) {
        lSlot.Reset();
        return true;
    }
    lSlot = pLink;
    if (lSlot.mNode) lSlot.mNode->AddCharacterLink(mOwner, kLinkControlSet, pCharacterNodeId, 0);
    return true;
}

bool KVynControlSet::GetControlSetLink(int pCharacterNodeId, KVynControlSetLink* pLink) const {
    if (!ValidId(pCharacterNodeId, kCharacterNodeCount)) return false;
    KVynControlSetLink const& lSlot = mLinks[pCharacterNodeId];
    if (pLink) *pLink = lSlot;
    // True for a slot with only a template name, so a caller that needs the node must still test
    // mNode, as ToPlug does.
    return lSlot.mNode || !lSlot.mTemplateName.IsEmpty();
}

// Replaces the whole effector, flags included. To change just one part, read the slot with
// GetEffector, alter the copy and pass it back.
bool KVynControlSet::SetEffector(EEffectorNodeId pEffectorId, KVynEffector pEffector) {
    if (!ValidId(pEffectorId, kEffectorCount)) return false;
    KVynEffector& lSlot = mEffectors[pEffectorId];
    if (lSlot.mNode) lSlot.mNode->RemoveCharacterLink(mOwner, kLinkEffector, pEffectorId, 0);
    if (!pEffector.mNode) {
        // An effector without node keeps no flags.
        lSlot.Reset();
        return true;
    }
    lSlot = pEffector;
    lSlot.mNode->AddCharacterLink(mOwner, kLinkEffector, pEffectorId, 0);
    return true;
}

bool KVynControlSet::GetEffector(EEffectorNodeId pEffectorId, KVynEffector* pEffector) const {
    if (!ValidId(pEffectorId, kEffectorCount)) return false;
    // Copied even without node: a reader takes the current flags as its
    // defaults.
    if (pEffector) *pEffector = mEffectors[pEffectorId];
    return mEffectors[pEffectorId].mNode != nullptr;
}

bool KVynControlSet::SetEffectorAux(EEffectorNodeId pEffectorId, KVynNode* pNode, EEffectorSetId pSetId) {
    if (!ValidId(pEffectorId, kEffectorCount) || pSetId < 1 || pSetId > kEffectorSetCount) return false;
    // Sets count from 1 but the table from 0: set 1 sits at index 0, set 14 at index 13. The link
    // record carries the table index, which is what ClearSlotNode expects as pSubId.
    KVynNode*& lSlot = mAuxNodes[pEffectorId][pSetId - 1];
    if (lSlot) lSlot->RemoveCharacterLink(mOwner, kLinkEffectorAux, pEffectorId, pSetId - 1);
    lSlot = pNode;
    if (lSlot) lSlot->AddCharacterLink(mOwner, kLinkEffectorAux, pEffectorId, pSetId - 1);
    return true;
}

bool KVynControlSet::GetEffectorAux(EEffectorNodeId pEffectorId, KVynNode** pNode, EEffectorSetId pSetId) const {
    if (!ValidId(pEffectorId, kEffectorCount) || pSetId < 1 || pSetId > kEffectorSetCount) return false;
    KVynNode* lNode = mAuxNodes[pEffectorId][pSetId - 1];
    if (pNode) *pNode = lNode;
    return lNode != nullptr;
}

char const* KVynControlSet::GetEffectorNodeName(EEffectorNodeId pEffectorId) {
    return ValidId(pEffectorId, kEffectorCount) ? kEffectorNodeNames[pEffectorId] : nullptr;
}

EEffectorNodeId KVynControlSet::GetEffectorNodeId(char const* pName) {
    if (!pName) return -1;
    for (int i = 0; i < kEffectorCount; ++i)
        if (std::strcmp(kEffectorNodeNames[i], pName) == 0) return i;
    return -1;
}

bool KVynControlSet::ToPlug(KVynControlSetPlug* pPlug) {
    KVynControlSetPlugProperties* lHandler = pPlug ? pPlug->GetControlSetPlugProperties() : nullptr;
    if (!lHandler) return false;
    lHandler->ControlSetTypeSet(GetType());
    lHandler->UseAxisSet(GetUseAxis());
    for (int i = 0; i < lHandler->GetLinkPropertyCount(); ++i) {
        KPropertyObjectList* lList = lHandler->GetLinkProperty(i);
        if (!lList) continue;
        // Cleared before the slot is looked at, so an empty slot leaves an empty list rather than
        // the nodes of an earlier call.
        lList->Clear();
        KVynControlSetLink lLink;
        if (GetControlSetLink(lHandler->GetLinkPropertyNodeId(i), &lLink) && lLink.mNode)
            lList->Add(EntryOfNode(lLink.mNode));
    }
    for (int i = 0; i < lHandler->GetEffectorPropertyCount(); ++i) {
        KPropertyObjectList* lList = lHandler->GetEffectorProperty(i);
        if (!lList) continue;
        lList->Clear();
        EEffectorNodeId const lId = lHandler->GetEffectorPropertyId(i);
        KVynEffector lEffector;
        if (GetEffector(lId, &lEffector)) lList->Add(EntryOfNode(lEffector.mNode));
        // The list keeps no set numbers: the auxiliary nodes follow in set
        // order, gaps closed.
        for (EEffectorSetId lSet = 1; lSet <= kEffectorSetCount; ++lSet) {
            KVynNode* lNode = nullptr;
            // With an effector node and auxiliary nodes in sets 2 and 5, the list holds three
            // entries, at 0, 1 and 2. FromPlug takes the position as the set number, so these two
            // come back in sets 1 and 2.
            if (GetEffectorAux(lId, &lNode, lSet)) lList->Add(EntryOfNode(lNode));
        }
    }
    return true;
}

bool KVynControlSet::FromPlug(KVynControlSetPlug* pPlug) {
    KVynControlSetPlugProperties* lHandler = pPlug ? pPlug->GetControlSetPlugProperties() : nullptr;
    if (!lHandler) return false;
    // Comes after the plug checks, so a failed call leaves the control set as it was. It also puts
    // back the effector presets and turns the lock flags off.
    Reset();
    SetType(lHandler->ControlSetTypeGet());
    SetUseAxis(lHandler->UseAxisGet());
    for (int i = 0; i < lHandler->GetLinkPropertyCount(); ++i) {
        KPropertyObjectList* lList = lHandler->GetLinkProperty(i);
        KVynControlSetLink lLink;
        if (lList && lList->GetCount() > 0) lLink.mNode = NodeOfEntry(lList->GetAt(0));
        // An empty list, or an entry that gives no node, passes an empty link, which leaves the
        // slot empty.
        SetControlSetLink(lHandler->GetLinkPropertyNodeId(i), lLink);
    }
    for (int i = 0; i < lHandler->GetEffectorPropertyCount(); ++i) {
        KPropertyObjectList* lList = lHandler->GetEffectorProperty(i);
        EEffectorNodeId const lId = lHandler->GetEffectorPropertyId(i);
        // With no entries the loop does not run and SetEffector is not called, so that effector
        // keeps the presets from Reset.
        int const lCount = lList ? lList->GetCount() : 0;
        for (int j = 0; j < lCount; ++j) {
            KVynNode* lNode = NodeOfEntry(lList->GetAt(j));
            // Entry 0 is the effector's own node and entry j above 0 belongs to auxiliary set j. A
            // null node at j still counts as a successful set, so later entries keep their
            // positions.
            if (j == 0) {
                KVynEffector lEffector;
                lEffector.mNode = lNode;
                SetEffector(lId, lEffector);
            } else if (!SetEffectorAux(lId, lNode, j)) {
                // Reached at j = 15, since sets end at 14.
                break;  // past the last set
            }
        }
    }
    return true;
}

// Works from the three numbers of a link record. A slot that meanwhile holds another node is left
// alone and the result is still true, as false only reports a bad kind or index.
bool KVynControlSet::ClearSlotNode(int pLinkType, int pId, int pSubId, KVynNode* pNode) {
    switch (pLinkType) {
        case kLinkControlSet:
            if (!ValidId(pId, kCharacterNodeCount)) return false;
            if (pNode && mLinks[pId].mNode == pNode) {
                // The slot is nulled before the node is called, so a nested call for the same slot
                // finds no match and stops. The template name stays.
                mLinks[pId].mNode = nullptr;
                pNode->RemoveCharacterLink(mOwner, kLinkControlSet, pId, 0);
            }
            return true;
        case kLinkEffector:
            if (!ValidId(pId, kEffectorCount)) return false;
            if (pNode && mEffectors[pId].mNode == pNode) {
                // Unlike SetEffector with a null node, this drops the pointer only and keeps the
                // effector's flags.
                mEffectors[pId].mNode = nullptr;
                pNode->RemoveCharacterLink(mOwner, kLinkEffector, pId, 0);
            }
            return true;
        case kLinkEffectorAux:
            if (!ValidId(pId, kEffectorCount) || !ValidId(pSubId, kEffectorSetCount)) return false;
            if (pNode && mAuxNodes[pId][pSubId] == pNode) {
                mAuxNodes[pId][pSubId] = nullptr;
                pNode->RemoveCharacterLink(mOwner, kLinkEffectorAux, pId, pSubId);
            }
            return true;
        default: return false;
    }
}

}  // namespace vynsdk_400
