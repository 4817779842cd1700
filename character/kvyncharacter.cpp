/*
 * Keeps three views of a slot in agreement: the node pointer held here, the link record on that
 * node, and the slot's link property. SetCharacterLink takes the old record off, stores the link,
 * puts the new record on and then may update the property, whose change report comes back into the
 * character. ClearSlotNode releases a slot from the node's side, and ClearSlots empties the slots
 * for both Reset and the destructor. Assignment goes through the same setters, so a copy puts
 * records of its own on the shared nodes. The static lookups at the end read the constant tables
 * and add "Reference", which no group holds.
 */
#include "character/kvyncharacter.h"

#include "character/kvyncharacterproperties.h"
#include "character/kvynfilterset.h"
#include "kernel/containers/karraytemplate.h"
#include "object/kproperty.h"
#include "object/kpropertyobjectlist.h"
#include "scene/kvynnode.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvynuserproperty.h"

namespace vynsdk_400 {

namespace {
enum { kLinkCharacter = 0 };
char const* const kCharacterErrorTexts[KVynCharacter::eErrorCount] = {"internal error"};

// One comparison covers both ends of the range: cast to unsigned, -1 becomes 4294967295 and fails
// against 191 just as 191 itself does, while 0 to 190 pass.
bool ValidId(int pId, int pCount) { return static_cast<unsigned int>(pId) < static_cast<unsigned int>(pCount); }
}  // namespace

// ---- Links ------------------------------------------------------------------------------

void KVynCharacterLink::Reset() {
    mNode = nullptr;
    mTemplateName = "";
    mOffsetT = KVynVector4(0.0, 0.0, 0.0, 1.0);
    mOffsetR = KVynVector4(0.0, 0.0, 0.0, 1.0);
    // A scale is neutral at 1, so unlike the two offsets above it cannot start from zeros.
    mOffsetS = KVynVector4(1.0, 1.0, 1.0, 1.0);
    mPropertyLink = nullptr;
}

// Copies everything but mPropertyLink, which ties a link object to one slot's property. Were it
// copied, a slot assigned from another character's link would from then on update that character's
// property.
KVynCharacterLink& KVynCharacterLink::Assign(KVynCharacterLink const& pOther) {
    if (&pOther == this) return *this;
    mNode = pOther.mNode;
    mTemplateName = pOther.mTemplateName;
    mOffsetT = pOther.mOffsetT;
    mOffsetR = pOther.mOffsetR;
    mOffsetS = pOther.mOffsetS;
    return *this;
}

// ---- Life -------------------------------------------------------------------------------

KVynCharacter::KVynCharacter(KVynSdkManager& pManager, char const* pName)
    : KVynTakeNodeContainer(pManager, pName, &mError),
      mError(kCharacterErrorTexts, eErrorCount),
      mInputType(eNoInput),
      mInputObject(nullptr),
      mControlSet(new KVynControlSet),
      mFilterSet(nullptr),
      mProperties(nullptr) {
    mControlSet->SetOwner(this);
    mFilterSet = new KVynFilterSet;
    // The property set reads the filter set, and the links take its link
    // properties: both exist by now.
    mProperties = new KVynCharacterProperties(this);
    // Only the property pointer is set here; the rest of each link already has its defaults from
    // the link's own constructor.
    for (int i = 0; i < kCharacterNodeCount; ++i) mLinks[i].mPropertyLink = mProperties->GetLinkProperty(i);
    Init();
}

KVynCharacter::~KVynCharacter() {
    if (mProperties) {
        // Its link properties report their disconnections to this
        // character, which is still whole.
        mProperties->Destroy(0);
        mProperties = nullptr;
    }
    // Every node forgets this character before it goes. The name is left:
    // the manager may already be going.
    ClearSlots();
    delete mControlSet;
    mControlSet = nullptr;
    delete mFilterSet;
    mFilterSet = nullptr;
}

// Leaves mProperties itself set, so the destructor still destroys the set. With the link pointers
// null, a later SetCharacterLink skips its property step instead of using a property that is gone.
void KVynCharacter::Destruct() {
    if (!mProperties) return;
    mProperties->Destruct();
    // The link properties went with it.
    for (KVynCharacterLink& lLink : mLinks) lLink.mPropertyLink = nullptr;
}

KVynPropertyHandler* KVynCharacter::GetPropertyHandler() { return mProperties; }

void KVynCharacter::FillPropertyList(void* pList) { FillPropertyListFrom(mProperties, pList); }

KStringList KVynCharacter::GetTypeFlags() {
    KStringList lFlags;
    lFlags.Add("Character");
    return lFlags;
}

void KVynCharacter::AddChannels(KVynTakeNode* pTakeNode) { AddAnimatableChannels(mProperties, pTakeNode); }

void KVynCharacter::PublishProperties() {
    if (!mProperties) return;
    for (int i = 0; i < mProperties->GetPropertyCount(); ++i) {
        KProperty* lProperty = mProperties->GetProperty(i);
        // A property that already has its user property is passed over, so a second call adds only
        // what is new since the first.
        if (!lProperty || GetProperty(lProperty)) continue;
        KVynUserProperty* lUser = GetSdkManager().CreateKVynUserProperty(lProperty);
        if (!lUser) continue;
        AddProperty(lUser);
        lUser->SetPropertyHandler(mProperties);
    }
}

void KVynCharacter::Reset() {
    SetInitialName("");
    ClearSlots();
}

void KVynCharacter::ClearSlots() {
    mInputType = eNoInput;
    mInputObject = nullptr;
    for (int i = 0; i < kCharacterNodeCount; ++i) {
        // The record has to go while mNode is still known, because the Reset below sets it to
        // null. The same kind, slot id and sub id 0 are used here as when the record was added.
        if (mLinks[i].mNode) mLinks[i].mNode->RemoveCharacterLink(this, kLinkCharacter, i, 0);
        // Drops the link property too: later updates leave the set alone.
        mLinks[i].Reset();
    }
    if (mControlSet) mControlSet->Reset();
}

// ---- Input ------------------------------------------------------------------------------

namespace {
// Takes the type as a plain integer, since callers may store values outside the enumeration.
// Those, like eNoInput, fall through to false.
bool ValidInput(KVynCharacter const* pSelf, int32_t pType, KVynObject const* pObject) {
    if (!pObject) return false;
    if (pType == KVynCharacter::eActorInput) return pObject->GetNameSpace() == KVynObject::kNameSpaceActor;
    if (pType == KVynCharacter::eCharacterInput)
        return pObject->GetNameSpace() == KVynObject::kNameSpaceCharacter && pObject != pSelf;
    return false;
}
}  // namespace

void KVynCharacter::SetInput(ECharacterInputType pType, KVynObject* pObject) {
    // The type is stored even when the object is refused: type 1 with this very character leaves
    // type 1 and a null object.
    mInputType = pType;
    mInputObject = ValidInput(this, pType, pObject) ? pObject : nullptr;
}

KVynObject* KVynCharacter::GetInputObject() const {
    return ValidInput(this, mInputType, mInputObject) ? mInputObject : nullptr;
}

// ---- Slots ------------------------------------------------------------------------------

bool KVynCharacter::SetCharacterLink(int pCharacterNodeId, KVynCharacterLink const& pLink, bool pUpdateLinkProperty) {
    if (!ValidId(pCharacterNodeId, kCharacterNodeCount)) return false;
    KVynCharacterLink& lSlot = mLinks[pCharacterNodeId];
    // Removed before the slot is overwritten, as the old node is known only from the slot. When
    // old and new node are the same, the record is taken off and put back, so the slot still has
    // just one.
    if (lSlot.mNode) lSlot.mNode->RemoveCharacterLink(this, kLinkCharacter, pCharacterNodeId, 0);
    // The assignment keeps the slot's own mPropertyLink, which the property step below relies on.
    lSlot = pLink;
    KVynNode* const lNode = lSlot.mNode;
    if (lNode) lNode->AddCharacterLink(this, kLinkCharacter, pCharacterNodeId, 0);
    if (pUpdateLinkProperty && lSlot.mPropertyLink) {
        KPropertyObjectList* lProperty = lSlot.mPropertyLink;
        KVynPropertyHandler* lHandler = lNode ? lNode->GetPropertyHandler() : nullptr;
        // The list reports its change back (the slot is set again to the
        // same node); nothing here depends on the slot after this.
        if (lHandler)
            lProperty->SetAt(0, lHandler);
        else
            lProperty->Clear();
    }
    return true;
}

bool KVynCharacter::GetCharacterLink(int pCharacterNodeId, KVynCharacterLink* pLink) const {
    if (!ValidId(pCharacterNodeId, kCharacterNodeCount)) return false;
    KVynCharacterLink const& lSlot = mLinks[pCharacterNodeId];
    // A template name alone makes a slot count as in use, so a caller that gets true must still
    // check mNode for null.
    if (!lSlot.mNode && lSlot.mTemplateName.IsEmpty()) return false;
    if (pLink) *pLink = lSlot;
    return true;
}

bool KVynCharacter::ClearSlotNode(int pLinkType, int pId, int pSubId, KVynNode* pNode) {
    if (pLinkType == kLinkCharacter) {
        if (!ValidId(pId, kCharacterNodeCount)) return false;
        // A slot that has since moved to another node is left alone, yet the call still returns
        // true: the result tells that the id was valid, not that something was cleared.
        if (pNode && mLinks[pId].mNode == pNode) {
            mLinks[pId].mNode = nullptr;
            pNode->RemoveCharacterLink(this, kLinkCharacter, pId, 0);
        }
        return true;
    }
    // Kinds other than 0 belong to the control set, which checks the ids by its own rules.
    return mControlSet && mControlSet->ClearSlotNode(pLinkType, pId, pSubId, pNode);
}

// ---- Assignment -------------------------------------------------------------------------

KVynCharacter& KVynCharacter::operator=(KVynCharacter& pSource) {
    if (&pSource == this) return *this;
    KVynObject::operator=(pSource);
    // When pSource is driven by this character, SetInput refuses the object, as a character cannot
    // be its own input: the type becomes 1 and the object null.
    SetInput(pSource.GetInputType(), pSource.GetInputObject());

    // One link serves all rounds, since each successful GetCharacterLink overwrites every member
    // but the property link, which stays null here. A slot not in use in pSource is skipped, so
    // this character keeps whatever it had there. The nodes are pSource's own, not looked up by
    // name as KVynCharacterPose::CopyCharacter does.
    KVynCharacterLink lLink;
    for (int i = 0; i < kCharacterNodeCount; ++i)
        if (pSource.GetCharacterLink(i, &lLink)) SetCharacterLink(i, lLink, true);

    // By name: a parameter this set does not know is skipped. The range
    // accessors hold nothing, so mode and value are all there is.
    KVynFilterSet& lSourceFilters = pSource.GetFilterSet();
    for (int j = 0; j < lSourceFilters.GetParameterCount(); ++j) {
        // The index is looked up anew because the two sets need not hold a parameter at the same
        // position.
        int const lIndex = mFilterSet->GetParameterIndex(lSourceFilters.GetParameterName(j));
        if (lIndex < 0) continue;
        mFilterSet->SetParameterMode(lIndex, lSourceFilters.GetParameterMode(j));
        mFilterSet->SetParameterValue(lIndex, lSourceFilters.GetParameterValue(j, 0), 0);
    }

    KVynControlSet& lSourceControls = pSource.GetControlSet();
    mControlSet->SetType(lSourceControls.GetType());
    KVynControlSetLink lControlLink;
    for (int i = 0; i < kCharacterNodeCount; ++i)
        if (lSourceControls.GetControlSetLink(i, &lControlLink)) mControlSet->SetControlSetLink(i, lControlLink);
    KVynEffector lEffector;
    for (int i = 0; i < KVynControlSet::kEffectorCount; ++i)
        if (lSourceControls.GetEffector(i, &lEffector)) mControlSet->SetEffector(i, lEffector);
    for (int i = 0; i < KVynControlSet::kEffectorCount; ++i) {
        KVynNode* lAux = nullptr;
        if (lSourceControls.GetEffectorAux(i, &lAux, 1)) mControlSet->SetEffectorAux(i, lAux, 1);
    }
    return *this;
}

// ---- The slot vocabulary ----------------------------------------------------------------

int KVynCharacter::GetCharacterGroupCount(ECharacterGroupId pGroup) { return characternodeid::GetGroupCount(pGroup); }

ECharacterNodeId KVynCharacter::GetCharacterGroupElementByIndex(ECharacterGroupId pGroup, int pIndex) {
    KVynCharacterGroupElement const* lElement = characternodeid::GetElement(pGroup, pIndex);
    // The failure value is -1 because 0 is itself a valid node id.
    return lElement ? lElement->mNodeId : -1;
}

char const* KVynCharacter::GetCharacterGroupNameByIndex(ECharacterGroupId pGroup, int pIndex) {
    KVynCharacterGroupElement const* lElement = characternodeid::GetElement(pGroup, pIndex);
    return lElement ? lElement->mName : nullptr;
}

int KVynCharacter::GetCharacterGroupVersionByIndex(ECharacterGroupId pGroup, int pIndex) {
    KVynCharacterGroupElement const* lElement = characternodeid::GetElement(pGroup, pIndex);
    return lElement ? lElement->mVersion : 0;
}

bool KVynCharacter::FindCharacterGroupIndexByName(char const* pName, bool pLimited, ECharacterGroupId& pGroup,
                                                  int& pIndex) {
    // pGroup is both input and output: its incoming value is read here, before the search can
    // write the found group into it. Limited with pGroup 2, groups 0 to 2 are searched; unlimited,
    // 0 to 11.
    ECharacterGroupId const lLast = pLimited ? pGroup : kCharacterGroupCount - 1;
    return characternodeid::FindName(pName, lLast, pGroup, pIndex);
}

bool KVynCharacter::GetCharacterGroupIndexByElement(ECharacterNodeId pId, ECharacterGroupId& pGroup, int& pIndex) {
    return characternodeid::FindElement(pId, pGroup, pIndex);
}

bool KVynCharacter::GetCharacterGroupNameByElement(ECharacterNodeId pId, char const*& pName) {
    ECharacterGroupId lGroup = 0;
    int lIndex = 0;
    if (characternodeid::FindElement(pId, lGroup, lIndex)) {
        // The tables can be read directly, since a successful FindElement has just supplied a
        // group and index that exist.
        pName = sCharacterGroupElementByIndex[lGroup][lIndex].mName;
        return true;
    }
    // Id 67 gets past this line to be answered by hand; an id without a name, such as 68, returns
    // false and leaves pName as it was.
    if (pId != kCharacterReferenceNodeId) return false;
    pName = "Reference";
    return true;
}

bool KVynCharacter::GetCharacterGroupVersionByElement(ECharacterNodeId pId, int& pVersion) {
    ECharacterGroupId lGroup = 0;
    int lIndex = 0;
    if (characternodeid::FindElement(pId, lGroup, lIndex)) {
        pVersion = sCharacterGroupElementByIndex[lGroup][lIndex].mVersion;
        return true;
    }
    if (pId != kCharacterReferenceNodeId) return false;
    pVersion = kCharacterNodeVersion;
    return true;
}

bool KVynCharacter::FindCharacterGroupElementByName(char const* pName, ECharacterNodeId& pId) {
    ECharacterGroupId lGroup = 0;
    int lIndex = 0;
    if (FindCharacterGroupIndexByName(pName, false, lGroup, lIndex)) {
        pId = sCharacterGroupElementByIndex[lGroup][lIndex].mNodeId;
        return true;
    }
    // The null test must come first, before a KString is built from the name. The comparison is
    // exact, so "reference" is not found.
    if (!pName || KString(pName) != "Reference") return false;
    pId = kCharacterReferenceNodeId;
    return true;
}

}  // namespace vynsdk_400
