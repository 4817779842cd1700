// Character model: characters with their links, filter and control sets,
// actors with their marker sets, the constraint list, bind and rest poses
// and character poses.
//
// A link, effector or marker counts only when its node lies in the written
// scene's entity (or, for links, when it names a template): a node of
// another scene would name an object the file does not hold. Indexes of
// actors, characters and marker sets come from one table built per list,
// so a scene of many characters stays linear.
//
// A character pose holds a scene of its own, written by a nested export
// into the open block in this file's layout. The nesting stops where the
// reader stops reading it.
#include <cstdint>
#include <string>

#include "attributes/kvynentity.h"
#include "character/kvynactor.h"
#include "character/kvyncharacter.h"
#include "character/kvyncharacternodeid.h"
#include "character/kvyncharacterpose.h"
#include "character/kvyncontrolset.h"
#include "character/kvynfilterset.h"
#include "character/kvynmarkerset.h"
#include "kernel/math/kvynmatrix.h"
#include "kernel/vyn/kvynfieldwriters.h"
#include "kernel/vyn/kvynwriteblock.h"
#include "nativeio/ivynobject.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "nativeio/kvynwriterfront.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "nativewriter/kvynwritervyncommon.h"
#include "object/kproperty.h"
#include "scene/kvynnode.h"
#include "scene/kvynpose.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

namespace {

// The group blocks of a character in the order they are written; the
// control set writes the first ten (no "PROPS").
int32_t const kGroupOrder[] = {0, 1, 2, 9, 3, 4, 5, 6, 10, 11, 7};
// The table has eleven entries and leaves out group 8, which WriteKVynCharacter writes by itself
// after the filter set in version 5.
int const kGroupOrderCount = static_cast<int>(sizeof(kGroupOrder) / sizeof(kGroupOrder[0]));
// Bounds a loop over kGroupOrder, so it must not pass kGroupOrderCount. Moving entries in the
// table also changes which group the control set leaves out; as it stands that is the last one, 7.
int const kControlSetGroupCount = 10;
int32_t const kGameModeParentGroup = 8;

// Pairs the name of a block with the node id whose link fills it. WriteKVynCharacter walks the
// table in order, so the order of the entries is the order in the file.
struct SlotBlock {
    char const* mName;
    int32_t mNodeId;
};
// The node ids that belong to no group, each a block of its own.
SlotBlock const kSlotBlocks[] = {{"REFERENCE", kCharacterReferenceNodeId},
                                 {"LEFT_FLOOR", 68},
                                 {"RIGHT_FLOOR", 69},
                                 {"LEFT_HANDFLOOR", 88},
                                 {"RIGHT_HANDFLOOR", 89}};

int const kPropertiesVersion = 100;
int const kPoseVersion = 100;
double const kConstraintsVersion = 4.0;
// WriteKVynPose reads a pose matrix through a plain double pointer with this count, so it has to
// match the number of values the matrix holds.
int const kMatrixValueCount = 16;

// Compares addresses, so an entity counts only when it is the very same object. A null node gives
// false, which lets callers use the node without a further null test once this returns true.
bool InEntity(KVynNode const* pNode, KVynEntity const& pEntity) { return pNode && pNode->GetEntity() == &pEntity; }

// A template name alone is enough, so true does not mean that mNode may be used: it can be null or
// belong to another scene. WriteKVynCharacterLink therefore asks InEntity again before it takes
// the node's name.
bool IsLinked(KVynCharacterLink const& pLink, KVynEntity const& pEntity) {
    return InEntity(pLink.mNode, pEntity) || !pLink.mTemplateName.IsEmpty();
}

// Only the first three components go out, one field each; the fourth component of the vector is
// dropped.
void WriteOffsets(IVynObject& pFile, char const* const pNames[3], KVynVector4 const& pOffset) {
    for (int i = 0; i < 3; ++i) WriteDoubleField(pFile, pNames[i], pOffset[i]);
}

char const* const kTOffset[3] = {"TOFFSETX", "TOFFSETY", "TOFFSETZ"};
char const* const kROffset[3] = {"ROFFSETX", "ROFFSETY", "ROFFSETZ"};
char const* const kSOffset[3] = {"SOFFSETX", "SOFFSETY", "SOFFSETZ"};

void WritePropertyList(IVynObject& pFile, KVynObject& pObject) {
    KArrayTemplate<KProperty*> lProperties;
    pObject.FillPropertyList(&lProperties);
    pFile.FieldWritePropertiesList(lProperties);
}

// Writes field pName with a block of its own holding what pWrite writes.
template <class TWrite>
void WriteFieldBlock(IVynObject& pFile, char const* pName, TWrite&& pWrite) {
    pFile.FieldWriteBegin(pName);
    {
        // The inner braces end the life of the block object before FieldWriteEnd runs, so the
        // block closes inside the field that holds it. Callers that open their fields by hand keep
        // the same nesting.
        KVynWriteBlock lBlock(pFile);
        pWrite();
    }
    pFile.FieldWriteEnd();
}

// Writes one "LINK" block per element of character group pGroup that
// pLinked(id) holds linked, or that is an old element when pOldElements:
// pWrite(id, old) writes its contents.
template <class TLinked, class TWrite>
void WriteGroupLinks(IVynObject& pFile, int pGroup, bool pOldElements, TLinked&& pLinked, TWrite&& pWrite) {
    // Elements are visited in group order, and both callbacks run at once for an element, so what
    // they capture by reference only has to live as long as this call.
    int const lCount = KVynCharacter::GetCharacterGroupCount(pGroup);
    for (int i = 0; i < lCount; ++i) {
        ECharacterNodeId const lId = KVynCharacter::GetCharacterGroupElementByIndex(pGroup, i);
        char const* lName = KVynCharacter::GetCharacterGroupNameByIndex(pGroup, i);
        // An element without a valid id or a name cannot be written as a LINK, as the name is what
        // identifies the block, so it is passed over even when old elements are wanted.
        if (lId < 0 || !lName || !*lName) continue;
        bool const lLinked = pLinked(lId);
        // With pOldElements set, an unlinked element whose version is at most
        // kCharacterNodeVersion still gets its LINK block, while a newer unlinked one is skipped.
        // A newer element that is linked is written too, but with the old flag false.
        bool const lOld =
            pOldElements && KVynCharacter::GetCharacterGroupVersionByIndex(pGroup, i) <= kCharacterNodeVersion;
        if (!lLinked && !lOld) continue;
        pFile.FieldWriteBegin("LINK");
        pFile.FieldWriteC(lName);
        {
            KVynWriteBlock lBlock(pFile);
            pWrite(lId, lOld);
        }
        pFile.FieldWriteEnd();
    }
}

void AppendLine(KString& pText, KString const& pLine) {
    // The line break goes between two lines, never after the last: adding "b" to "a" gives "a", a
    // break and "b", while adding it to an empty text gives just "b".
    if (!pText.IsEmpty()) pText += "\n";
    pText += pLine;
}

// The actors, characters and marker sets of the scene by object, each its
// index + 1, for the length of one list writer; a writer called alone for
// another scene builds its own for its call.
class KSceneIndexes {
public:
    // Only the object that finds another scene, or none, in pIndexed becomes the owner. WriteActor
    // builds the table once, and the objects that WriteKVynActor makes for each actor see the same
    // scene and do nothing, neither here nor in the destructor.
    KSceneIndexes(KSet& pSet, KVynScene*& pIndexed, KVynScene& pScene)
        : mSet(pSet), mIndexed(pIndexed), mOwner(pIndexed != &pScene) {
        if (!mOwner) return;
        mSaved = pIndexed;
        mSet.Clear();
        // The three kinds share one table keyed by address, and each kind counts from 0. A null
        // entry is not added but still uses up its position, so the stored index stays the one
        // that GetActor and its like accept.
        for (int i = 0; i < pScene.GetActorCount(); ++i) Add(pScene.GetActor(i), i);
        for (int i = 0; i < pScene.GetCharacterCount(); ++i) Add(pScene.GetCharacter(i), i);
        for (int i = 0; i < pScene.GetMarkerSetCount(); ++i) Add(pScene.GetMarkerSet(i), i);
        mIndexed = &pScene;
    }
    ~KSceneIndexes() {
        if (!mOwner) return;
        // The addresses are only good while the scene stays as it was, so the owner empties the
        // table at the end instead of leaving it for a later write.
        mSet.Clear();
        mIndexed = mSaved;
    }
    // -1 for an object that is none of them.
    static int IndexOf(KSet const& pSet, void const* pObject) {
        if (!pObject) return -1;
        uintptr_t const lValue = pSet.Get(reinterpret_cast<uintptr_t>(pObject));
        // Get yields 0 for an address that was not added, hence the shift by one: the object at
        // index 0 is stored as 1 and comes back as 0, while an unknown object gives -1. The table
        // does not tell the kinds apart, so the caller must know which list the index belongs to.
        return lValue ? static_cast<int>(lValue - 1) : -1;
    }

private:
    KSceneIndexes(KSceneIndexes const&) = delete;
    KSceneIndexes& operator=(KSceneIndexes const&) = delete;

    // All added before the first look-up, so the table sorts once.
    void Add(void const* pObject, int pIndex) {
        if (pObject) mSet.Add(reinterpret_cast<uintptr_t>(pObject), static_cast<uintptr_t>(pIndex) + 1);
    }

    KSet& mSet;
    KVynScene*& mIndexed;
    KVynScene* mSaved = nullptr;
    bool mOwner;
};

// Character poses being written, counting every enclosing one: a pose
// scene is written by a writer of its own, so the count cannot live in one
// writer. (Writes run on one thread.)
int& CharacterPoseDepth() {
    static int sDepth = 0;
    return sDepth;
}

// Counts one pose level for as long as it lives, so the count also falls again on an early return
// or an exception.
class KPoseDepthScope {
public:
    KPoseDepthScope() { ++CharacterPoseDepth(); }
    ~KPoseDepthScope() { --CharacterPoseDepth(); }

private:
    KPoseDepthScope(KPoseDepthScope const&) = delete;
    KPoseDepthScope& operator=(KPoseDepthScope const&) = delete;
};

}  // namespace

// ---- Marker sets (version 5) ------------------------------------------------------------

bool KVynWriterVynCommon::WriteMarkerSet(KVynScene& pScene) {
    // Version 6 has no such section, and that is no failure: the step reports success with nothing
    // written.
    if (!Is5()) return true;
    IVynObject& lFile = *mObject;
    for (int i = 0; i < pScene.GetMarkerSetCount(); ++i) {
        KVynMarkerSet* lSet = pScene.GetMarkerSet(i);
        if (!lSet) continue;
        // StepFailed puts this name into its message when the token layer reports invalid data, so
        // it has to be set before the first field of the object is written.
        SetCurrentObjectName(lSet->GetName());
        WriteFieldBlock(lFile, "MARKERSET", [&] { WriteKVynMarkerSet(pScene, i); });
    }
    return true;
}

// Walks the links by their global index and lets the set translate each one into a body part,
// which goes out as NODEINDEX. The position within the part is fetched with it but not written, so
// markers of one part are told apart only by their order and names.
bool KVynWriterVynCommon::WriteKVynMarkerSet(KVynScene& pScene, int pIndex) {
    KVynMarkerSet* lSet = pScene.GetMarkerSet(pIndex);
    KVynEntity* lEntity = pScene.GetEntity();
    if (!lSet) return true;
    IVynObject& lFile = *mObject;
    WriteTextField(lFile, "NAME", lSet->GetName());
    for (int i = 0; i < lSet->GetMarkerSetLinkCount(); ++i) {
        KVynMarkerSetLink lLink;
        EActorBodyPart lPart = 0;
        int lLocal = 0;
        // The two look-ups come first because they fill lLink and lPart, which the lines below
        // rely on. A link that fails either of them is left out without an error.
        if (!lSet->GetMarkerSetLink(i, lLink) || !lSet->GetLocalFromGlobal(i, lPart, lLocal)) continue;
        if (!lEntity || !InEntity(lLink.mNode, *lEntity)) continue;
        // A link without a name of its own takes the node's name without its prefix. InEntity has
        // already ruled out a null node here.
        KString const lName = lLink.mName.IsEmpty() ? KVynObject::RemovePrefix(lLink.mNode->GetName()) : lLink.mName;
        lFile.FieldWriteBegin("MARKER");
        {
            KVynWriteBlock lBlock(lFile);
            WriteIntField(lFile, "VERSION", 0);
            WriteTextField(lFile, "NAME", lName.ToChars());
            WriteIntField(lFile, "NODEINDEX", lPart);
            WriteIntField(lFile, "ORIENTED", lLink.mOriented ? 1 : 0);
            char const* const kDefault[3] = {"DEFAULTX", "DEFAULTY", "DEFAULTZ"};
            // The translation offset is written twice, under the DEFAULT names and again under the
            // TOFFSET names, from the same field of the link.
            WriteOffsets(lFile, kDefault, lLink.mTOffset);
            WriteOffsets(lFile, kTOffset, lLink.mTOffset);
            WriteOffsets(lFile, kROffset, lLink.mROffset);
            WriteTextField(lFile, "MODEL", lLink.mNode->GetName());
        }
        lFile.FieldWriteEnd();
    }
    return true;
}

// ---- Actors (version 5) -----------------------------------------------------------------

bool KVynWriterVynCommon::WriteActor(KVynScene& pScene) {
    if (!Is5()) return true;
    // Kept alive over the whole loop so that the table is built once. Without it WriteKVynActor
    // would build and clear a table of its own for each actor, and the cost would grow with the
    // square of the count.
    KSceneIndexes lIndexes(mCharacterModelIndexes, mIndexedScene, pScene);
    IVynObject& lFile = *mObject;
    for (int i = 0; i < pScene.GetActorCount(); ++i) {
        KVynActor* lActor = pScene.GetActor(i);
        if (!lActor) continue;
        SetCurrentObjectName(lActor->GetName());
        WriteFieldBlock(lFile, "ACTOR", [&] { WriteKVynActor(pScene, i); });
    }
    return true;
}

bool KVynWriterVynCommon::WriteKVynActor(KVynScene& pScene, int pIndex) {
    KVynActor* lActor = pScene.GetActor(pIndex);
    if (!lActor) return true;
    KSceneIndexes lIndexes(mCharacterModelIndexes, mIndexedScene, pScene);
    IVynObject& lFile = *mObject;
    WriteIntField(lFile, "ACTIVE", 1);
    WriteTextField(lFile, "CONSTRAINT", lActor->GetName());
    WriteIntField(lFile, "OUTPUTMARKERSETINDEX", -1);
    lFile.FieldWriteBegin("Properties");
    {
        KVynWriteBlock lBlock(lFile);
        WriteIntField(lFile, "Version", kPropertiesVersion);
        // These colours, like the marker size below, are fixed values; nothing of them is read
        // from the actor.
        double const kMeshColor[3] = {0.4, 0.4, 0.5};
        double const kBoneColor[3] = {0.2, 0.2, 0.33};
        lFile.FieldWriteBegin("MeshColor");
        lFile.FieldWriteDn(kMeshColor, 3);
        lFile.FieldWriteEnd();
        lFile.FieldWriteBegin("BoneColor");
        lFile.FieldWriteDn(kBoneColor, 3);
        lFile.FieldWriteEnd();
        WriteDoubleField(lFile, "MarkerSize", 100.0);
    }
    lFile.FieldWriteEnd();
    KVynMarkerSet* lInput = lActor->GetInputMarkerSet();
    // A marker set of another scene has no index here.
    WriteIntField(lFile, "MARKERSETINDEX", KSceneIndexes::IndexOf(mCharacterModelIndexes, lInput));
    // NODESCALE is repeated once per body part without saying which part it means, so the position
    // alone tells them apart. No part may be skipped and the loop must run in ascending order.
    for (EActorBodyPart lPart = 0; lPart < kActorBodyPartCount; ++lPart)
        WriteXYZField(lFile, "NODESCALE", lActor->GetScale(lPart));
    return true;
}

// ---- Characters -------------------------------------------------------------------------

bool KVynWriterVynCommon::WriteCharacter(KVynScene& pScene) {
    KSceneIndexes lIndexes(mCharacterModelIndexes, mIndexedScene, pScene);
    IVynObject& lFile = *mObject;
    for (int i = 0; i < pScene.GetCharacterCount(); ++i) {
        KVynCharacter* lCharacter = pScene.GetCharacter(i);
        if (!lCharacter) continue;
        SetCurrentObjectName(lCharacter->GetName());
        // Version 5 gives a character a plain CHARACTER block. Version 6 writes it as a Constraint
        // field with name and type, puts the property list first and then the same body, where
        // WriteKVynCharacter itself leaves out the parts that belong to version 5.
        if (Is5()) {
            WriteFieldBlock(lFile, "CHARACTER", [&] { WriteKVynCharacter(pScene, i); });
            continue;
        }
        KString const lType = lCharacter->GetTypeName();
        lFile.FieldWriteBegin("Constraint");
        lFile.FieldWriteC(lCharacter->GetName());
        lFile.FieldWriteC(lType.ToChars());
        {
            KVynWriteBlock lBlock(lFile);
            WriteTextField(lFile, "Type", lType.ToChars());
            WriteIntField(lFile, "MultiLayer", 0);
            WritePropertyList(lFile, *lCharacter);
            WriteKVynCharacter(pScene, i);
        }
        lFile.FieldWriteEnd();
    }
    return true;
}

bool KVynWriterVynCommon::WriteKVynCharacter(KVynScene& pScene, int pIndex) {
    KVynCharacter* lCharacter = pScene.GetCharacter(pIndex);
    KVynEntity* lEntity = pScene.GetEntity();
    // Without an entity no node could be tested for belonging to the scene, so the body stays
    // empty and the step still counts as done.
    if (!lCharacter || !lEntity) return true;
    KSceneIndexes lIndexes(mCharacterModelIndexes, mIndexedScene, pScene);
    IVynObject& lFile = *mObject;
    WriteIntField(lFile, "CHARACTERIZE", 1);
    WriteIntField(lFile, "LOCK_XFORM", 0);
    WriteIntField(lFile, "LOCK_PICK", 0);
    if (Is5()) {
        WriteTextField(lFile, "CONSTRAINT", lCharacter->GetName());
        KVynCharacter::ECharacterInputType const lType = lCharacter->GetInputType();
        WriteIntField(lFile, "INPUTOUTPUTTYPE", lType);
        // An input of another scene has no index here.
        KVynObject* lInput = lCharacter->GetInputObject();
        // At most one of the two indexes is set, as chosen by the input type. A character driven
        // by the first actor gets ACTORINDEX 0 and CHARACTERINDEX -1; with any other input type
        // both stay -1. The type has to pick the look-up because the table would return an index
        // for either kind.
        int lActor = -1, lSource = -1;
        if (lType == KVynCharacter::eActorInput) lActor = KSceneIndexes::IndexOf(mCharacterModelIndexes, lInput);
        if (lType == KVynCharacter::eCharacterInput)
            lSource = KSceneIndexes::IndexOf(mCharacterModelIndexes, lInput);
        WriteIntField(lFile, "ACTORINDEX", lActor);
        WriteIntField(lFile, "CHARACTERINDEX", lSource);
    }
    // The block of a slot is written even when nothing is linked to it. In version 5 it then holds
    // the neutral offsets, since the flag is true; in version 6 it stays empty.
    for (SlotBlock const& lSlot : kSlotBlocks)
        WriteFieldBlock(lFile, lSlot.mName,
                        [&] { WriteKVynCharacterLink(*lCharacter, lSlot.mNodeId, *lEntity, true); });
    for (int i = 0; i < kGroupOrderCount; ++i)
        WriteFieldBlock(lFile, characternodeid::GetGroupBlockName(kGroupOrder[i]),
                        [&] { WriteKVynCharacterLinkGroup(*lCharacter, kGroupOrder[i], *lEntity, true); });
    // Version 6 ends with the groups. The filter set, group 8 and the control set that follow are
    // written for version 5 only.
    if (!Is5()) return true;
    WriteFieldBlock(lFile, "FILTERSET", [&] { WriteKVynFilterSet(lCharacter->GetFilterSet()); });
    WriteFieldBlock(lFile, characternodeid::GetGroupBlockName(kGameModeParentGroup),
                    [&] { WriteKVynCharacterLinkGroup(*lCharacter, kGameModeParentGroup, *lEntity, true); });
    WriteFieldBlock(lFile, "RQ_CONTROLSET", [&] { WriteKVynControlSet(lCharacter->GetControlSet(), *lEntity, true); });
    return true;
}

bool KVynWriterVynCommon::WriteKVynCharacterLinkGroup(KVynCharacter& pCharacter, int pGroup, KVynEntity& pEntity,
                                                      bool pFlag) {
    // Decides which elements get a LINK block and leaves the contents to WriteKVynCharacterLink.
    // That method fetches the link again and applies the same IsLinked test, so the two must keep
    // the same idea of what is linked. Old elements without a link are asked for in version 5
    // only, whatever pFlag says.
    WriteGroupLinks(
        *mObject, pGroup, Is5() && pFlag,
        [&](ECharacterNodeId pId) {
            KVynCharacterLink lLink;
            return pCharacter.GetCharacterLink(pId, &lLink) && IsLinked(lLink, pEntity);
        },
        [&](ECharacterNodeId pId, bool pOld) { WriteKVynCharacterLink(pCharacter, pId, pEntity, pOld); });
    return true;
}

bool KVynWriterVynCommon::WriteKVynCharacterLink(KVynCharacter& pCharacter, int pLink, KVynEntity& pEntity,
                                                 bool pFlag) {
    IVynObject& lFile = *mObject;
    KVynCharacterLink lLink;
    bool const lLinked = pCharacter.GetCharacterLink(pLink, &lLink) && IsLinked(lLink, pEntity);
    // An unlinked element leaves no trace in version 6, even with pFlag set.
    if (Is6() && !lLinked) return true;
    if (lLinked) {
        // The node travels by the connections in version 6.
        if (Is5() && InEntity(lLink.mNode, pEntity)) WriteTextField(lFile, "MODEL", lLink.mNode->GetName());
        // Independent of the node: a link may carry a template name, a node of this scene, or
        // both, and each is written on its own.
        if (!lLink.mTemplateName.IsEmpty()) WriteTextField(lFile, "NAME", lLink.mTemplateName.ToChars());
    } else {
        // GetCharacterLink may have filled the structure although the link does not count, for
        // example when its node lies in another scene. The offsets are therefore overwritten with
        // neutral ones, zero for translation and rotation and one for scale, so nothing of the
        // foreign link reaches the file.
        lLink.mOffsetT = KVynVector4(0.0, 0.0, 0.0, 1.0);
        lLink.mOffsetR = KVynVector4(0.0, 0.0, 0.0, 1.0);
        lLink.mOffsetS = KVynVector4(1.0, 1.0, 1.0, 1.0);
    }
    // Reached unlinked in version 5 only. With pFlag, as for a slot or an old element, the neutral
    // offsets go out; without it nothing is written.
    if (!lLinked && !pFlag) return true;
    WriteOffsets(lFile, kTOffset, lLink.mOffsetT);
    WriteOffsets(lFile, kROffset, lLink.mOffsetR);
    WriteOffsets(lFile, kSOffset, lLink.mOffsetS);
    return true;
}

// ---- Filter and control sets (version 5) ------------------------------------------------

bool KVynWriterVynCommon::WriteKVynFilterSet(KVynFilterSet& pFilterSet) {
    IVynObject& lFile = *mObject;
    for (int i = 0; i < pFilterSet.GetParameterCount(); ++i) {
        lFile.FieldWriteBegin("PARAM");
        {
            KVynWriteBlock lBlock(lFile);
            WriteTextField(lFile, "NAME", pFilterSet.GetParameterName(i));
            WriteIntField(lFile, "MODE", pFilterSet.GetParameterMode(i));
            WriteDoubleField(lFile, "MIN", pFilterSet.GetParameterMinValue(i));
            WriteDoubleField(lFile, "MAX", pFilterSet.GetParameterMaxValue(i));
            // Only the value at index 0 of a parameter is stored.
            WriteDoubleField(lFile, "VALUE0", pFilterSet.GetParameterValue(i, 0));
        }
        lFile.FieldWriteEnd();
    }
    return true;
}

bool KVynWriterVynCommon::WriteKVynControlSet(KVynControlSet& pControlSet, KVynEntity& pEntity, bool pOldElements) {
    IVynObject& lFile = *mObject;
    WriteIntField(lFile, "TYPE", pControlSet.GetType());
    WriteIntField(lFile, "LOCK_XFORM", pControlSet.GetLockTransform() ? 1 : 0);
    WriteIntField(lFile, "LOCK_PICK", pControlSet.GetLock3DPick() ? 1 : 0);
    WriteFieldBlock(lFile, "REFERENCE",
                    [&] { WriteKVynControlSetLink(pControlSet, kCharacterReferenceNodeId, pEntity); });
    // Runs over the start of the same order table that the character uses, so the groups of both
    // come in the same sequence, less the last one.
    for (int i = 0; i < kControlSetGroupCount; ++i)
        WriteFieldBlock(lFile, characternodeid::GetGroupBlockName(kGroupOrder[i]),
                        [&] { WriteKVynControlSetLinkGroup(pControlSet, kGroupOrder[i], pEntity, pOldElements); });
    // Both effector blocks are written even when no effector has a node in this scene; they are
    // empty then, because the two methods return before opening a LINK.
    WriteFieldBlock(lFile, "EFFECTOR", [&] {
        for (int i = 0; i < KVynControlSet::kEffectorCount; ++i) WriteKVynEffector(pControlSet, i, pEntity);
    });
    WriteFieldBlock(lFile, "EFFECTOR_AUX1", [&] {
        for (int i = 0; i < KVynControlSet::kEffectorCount; ++i) WriteKVynEffectorAux(pControlSet, i, pEntity);
    });
    return true;
}

bool KVynWriterVynCommon::WriteKVynControlSetLinkGroup(KVynControlSet& pControlSet, int pGroup, KVynEntity& pEntity,
                                                       bool pOldElements) {
    // Works like the character's group writer, but the old flag is ignored when the contents are
    // written. An unlinked old element therefore ends up as a LINK with its name and an empty
    // block, without the neutral offsets a character link would get.
    WriteGroupLinks(
        *mObject, pGroup, Is5() && pOldElements,
        [&](ECharacterNodeId pId) {
            KVynControlSetLink lLink;
            return pControlSet.GetControlSetLink(pId, &lLink) &&
                   (InEntity(lLink.mNode, pEntity) || !lLink.mTemplateName.IsEmpty());
        },
        [&](ECharacterNodeId pId, bool) { WriteKVynControlSetLink(pControlSet, pId, pEntity); });
    return true;
}

bool KVynWriterVynCommon::WriteKVynControlSetLink(KVynControlSet& pControlSet, int pLink, KVynEntity& pEntity) {
    KVynControlSetLink lLink;
    if (!pControlSet.GetControlSetLink(pLink, &lLink)) return true;
    IVynObject& lFile = *mObject;
    // A node of another scene is dropped here while a template name on the same link is still
    // written.
    if (InEntity(lLink.mNode, pEntity)) WriteTextField(lFile, "MODEL", lLink.mNode->GetName());
    if (!lLink.mTemplateName.IsEmpty()) WriteTextField(lFile, "NAME", lLink.mTemplateName.ToChars());
    return true;
}

bool KVynWriterVynCommon::WriteKVynEffector(KVynControlSet& pControlSet, int pEffector, KVynEntity& pEntity) {
    KVynEffector lEffector;
    char const* lName = KVynControlSet::GetEffectorNodeName(pEffector);
    // The order of the tests matters: GetEffector has to fill lEffector before InEntity looks at
    // its node. Passing them also guarantees a node for the MODEL field below.
    if (!lName || !pControlSet.GetEffector(pEffector, &lEffector) || !InEntity(lEffector.mNode, pEntity)) return true;
    IVynObject& lFile = *mObject;
    lFile.FieldWriteBegin("LINK");
    {
        KVynWriteBlock lBlock(lFile);
        WriteTextField(lFile, "NAME", lName);
        WriteTextField(lFile, "MODEL", lEffector.mNode->GetName());
        WriteIntField(lFile, "SHOW", lEffector.mShow ? 1 : 0);
        WriteIntField(lFile, "TACTIVE", lEffector.mTActive ? 1 : 0);
        WriteIntField(lFile, "RACTIVE", lEffector.mRActive ? 1 : 0);
        WriteIntField(lFile, "CANDIDATE_TACTIVE", lEffector.mCandidateTActive ? 1 : 0);
        WriteIntField(lFile, "CANDIDATE_RACTIVE", lEffector.mCandidateRActive ? 1 : 0);
    }
    lFile.FieldWriteEnd();
    return true;
}

bool KVynWriterVynCommon::WriteKVynEffectorAux(KVynControlSet& pControlSet, int pEffector, KVynEntity& pEntity) {
    KVynNode* lNode = nullptr;
    char const* lName = KVynControlSet::GetEffectorNodeName(pEffector);
    // Asks for auxiliary effector 1 only, which goes into the block named EFFECTOR_AUX1. Unlike
    // the main effector it has just a name and a node to write.
    if (!lName || !pControlSet.GetEffectorAux(pEffector, &lNode, 1) || !InEntity(lNode, pEntity)) return true;
    IVynObject& lFile = *mObject;
    lFile.FieldWriteBegin("LINK");
    {
        KVynWriteBlock lBlock(lFile);
        WriteTextField(lFile, "NAME", lName);
        WriteTextField(lFile, "MODEL", lNode->GetName());
    }
    lFile.FieldWriteEnd();
    return true;
}

// ---- Constraints (version 5) ------------------------------------------------------------

bool KVynWriterVynCommon::WriteConstraint(KVynScene& pScene) {
    // A scene with neither characters nor actors gets no Constraints section rather than an empty
    // one.
    if (!Is5() || (pScene.GetCharacterCount() == 0 && pScene.GetActorCount() == 0)) return true;
    IVynObject& lFile = *mObject;
    lFile.FieldWriteBegin("Constraints");
    {
        KVynWriteBlock lBlock(lFile);
        WriteDoubleField(lFile, "Version", kConstraintsVersion);
        lFile.FieldWriteBegin("Group");
        lFile.FieldWriteC("Constraint Group");
        {
            KVynWriteBlock lGroup(lFile);
            // One entry for either kind. A character has MultiLayer 1, the Active flag and a
            // description; an actor has MultiLayer 0, no flags and an empty description. Null
            // objects are passed over.
            auto const lWrite = [&](KVynObject* pObject, bool pCharacter) {
                if (!pObject) return;
                lFile.FieldWriteBegin("Constraint");
                lFile.FieldWriteC(pObject->GetName());
                {
                    KVynWriteBlock lEntry(lFile);
                    WriteTextField(lFile, "Type", pCharacter ? "Character" : "Actor");
                    WriteIntField(lFile, "MultiLayer", pCharacter ? 1 : 0);
                    if (pCharacter) WriteTextField(lFile, "Flags", "Active");
                    WriteTextField(lFile, "Description", pCharacter ? "Character" : "");
                }
                lFile.FieldWriteEnd();
            };
            for (int i = 0; i < pScene.GetCharacterCount(); ++i) lWrite(pScene.GetCharacter(i), true);
            for (int i = 0; i < pScene.GetActorCount(); ++i) lWrite(pScene.GetActor(i), false);
        }
        lFile.FieldWriteEnd();
    }
    lFile.FieldWriteEnd();
    return true;
}

// ---- Character poses --------------------------------------------------------------------

bool KVynWriterVynCommon::WriteCharacterPose(KVynScene& pScene) {
    bool lOk = true;
    for (int i = 0; i < pScene.GetCharacterPoseCount(); ++i) {
        KVynCharacterPose* lPose = pScene.GetCharacterPose(i);
        if (lPose && !WriteKVynCharacterPose(*lPose)) lOk = false;
        // -1 is the token layer's value for no error. Once it holds anything else nothing more can
        // be written, so the remaining poses are not tried. A pose that fails for another reason
        // gets there too, since FailWrite sets the token error.
        if (mObject->GetLastErrorID() != -1) return false;
    }
    return lOk;
}

namespace {

// The scene a pose writes while its own is not made: one as the pose would
// make it, for the length of the write, so the pose stays light.
class KBlankPoseScene {
public:
    explicit KBlankPoseScene(KVynCharacterPose& pPose) : mManager(pPose.GetSdkManager()), mBlank(nullptr) {
        if (pPose.HasPoseScene()) return;
        mBlank = mManager.CreateKVynScene();
        if (mBlank) mBlank->CreateCharacter("PoseCharacter");
    }
    ~KBlankPoseScene() {
        if (mBlank) mManager.DestroyKVynScene(mBlank, true);
    }
    // Returns the temporary scene if there is one, else the pose's own. The temporary scene dies
    // with this object, so the result must not be used after it.
    KVynScene* Get(KVynCharacterPose& pPose) const { return mBlank ? mBlank : pPose.GetPoseScene(); }

private:
    KBlankPoseScene(KBlankPoseScene const&) = delete;
    KBlankPoseScene& operator=(KBlankPoseScene const&) = delete;

    KVynSdkManager& mManager;
    KVynScene* mBlank;
};

}  // namespace

bool KVynWriterVynCommon::WriteKVynCharacterPose(KVynCharacterPose& pPose) {
    KBlankPoseScene const lBlank(pPose);
    KVynScene* lPoseScene = lBlank.Get(pPose);
    if (!lPoseScene) return true;
    // The reader leaves out what lies deeper, so it is not written.
    if (CharacterPoseDepth() >= KVynReaderVyn::kMaxCharacterPoseDepth) {
        // The outermost pose sees a depth of 0, so exactly kMaxCharacterPoseDepth levels are
        // written: with a limit of 2, depths 0 and 1 pass and the third level is left out. That is
        // a loss to report in the message, not an error, so the write goes on.
        KString lText("The character pose \"");
        lText += pPose.GetName();
        lText += "\" is nested deeper than ";
        lText += std::to_string(KVynReaderVyn::kMaxCharacterPoseDepth).c_str();
        lText += " levels and was left out";
        AppendLine(mMessage, lText);
        return true;
    }
    SetCurrentObjectName(pPose.GetName());
    IVynObject& lFile = *mObject;
    // The pose needs its nodes, links and character only.
    KStreamOptionsVyn lOptions;
    KStreamOptionsVyn::EOption const kOff[] = {
        KStreamOptionsVyn::kAttributes, KStreamOptionsVyn::kMaterials, KStreamOptionsVyn::kTextures,
        KStreamOptionsVyn::kShapes,     KStreamOptionsVyn::kGobos,     KStreamOptionsVyn::kAnimation,
        KStreamOptionsVyn::kGlobalSettings, KStreamOptionsVyn::kPivots, KStreamOptionsVyn::kEmbedMedia};
    for (KStreamOptionsVyn::EOption lOption : kOff) lOptions.SetOption(lOption, false);

    bool lWritten = false;
    KString lNestedMessage;
    lFile.FieldWriteBegin("Pose");
    lFile.FieldWriteC(pPose.GetName());
    if (Is6()) lFile.FieldWriteC("CharacterPose");
    {
        KVynWriteBlock lBlock(lFile);
        WriteTextField(lFile, "Type", "CharacterPose");
        // Has to live through ExportNested, because the poses inside the nested scene check the
        // count from a different writer. It is made after the depth test, so a pose does not count
        // itself.
        KPoseDepthScope lDepth;
        if (Is6()) {
            // The reader takes the pose scene from the object's own block.
            lWritten = mFront->ExportNested(*lPoseScene, &lOptions, lFile, true, lNestedMessage);
        } else {
            // Version 5 puts the nested scene into a PoseScene field of its own, one level deeper
            // than version 6, and passes false where version 6 passes true.
            lFile.FieldWriteBegin("PoseScene");
            {
                KVynWriteBlock lScene(lFile);
                lWritten = mFront->ExportNested(*lPoseScene, &lOptions, lFile, false, lNestedMessage);
            }
            lFile.FieldWriteEnd();
        }
    }
    lFile.FieldWriteEnd();
    SetCurrentObjectName(pPose.GetName());

    // What the nested write had to say is kept whether it succeeded or not, so its warnings reach
    // the outer caller.
    if (!lNestedMessage.IsEmpty()) AppendLine(mMessage, lNestedMessage);
    if (lWritten) return true;
    // A token error is the frame's to report; anything else is named here.
    if (lFile.GetLastErrorID() == -1) {
        KString lText("The character pose \"");
        lText += pPose.GetName();
        lText += "\" could not be written";
        FailWrite(lText.ToChars());
    }
    return false;
}

// ---- Poses ------------------------------------------------------------------------------

bool KVynWriterVynCommon::WritePose(KVynScene& pScene) {
    for (int i = 0; i < pScene.GetPoseCount(); ++i)
        if (KVynPose* lPose = pScene.GetPose(i)) WriteKVynPose(*lPose);
    return true;
}

bool KVynWriterVynCommon::WriteKVynPose(KVynPose& pPose) {
    IVynObject& lFile = *mObject;
    SetCurrentObjectName(pPose.GetName());
    // A pose that is not a bind pose is written as a rest pose; there is no third case.
    bool const lBind = pPose.IsBindPose();
    char const* const lType = lBind ? "BindPose" : "RestPose";
    lFile.FieldWriteBegin("Pose");
    lFile.FieldWriteC(pPose.GetName());
    if (Is6()) lFile.FieldWriteC(pPose.GetTypeName().ToChars());
    {
        KVynWriteBlock lBlock(lFile);
        WriteTextField(lFile, "Type", lType);
        if (Is6()) {
            WriteIntField(lFile, "Version", kPoseVersion);
            WritePropertyList(lFile, pPose);
        }
        int const lCount = pPose.GetCount();
        // The count comes ahead of the entries and equals their number, since the loop writes one
        // PoseNode per index without skipping any. A filter added to the loop would have to change
        // this count as well.
        WriteIntField(lFile, "NbPoseNodes", lCount);
        for (int i = 0; i < lCount; ++i) {
            lFile.FieldWriteBegin("PoseNode");
            {
                KVynWriteBlock lNode(lFile);
                WriteTextField(lFile, "Node", pPose.GetNodeName(i).ToChars());
                lFile.FieldWriteBegin("Matrix");
                lFile.FieldWriteDn(static_cast<double const*>(pPose.GetMatrix(i)), kMatrixValueCount);
                lFile.FieldWriteEnd();
                // A bind pose carries no Local field, so only for a rest pose does the file say
                // whether a matrix is local.
                if (!lBind) WriteIntField(lFile, "Local", pPose.IsLocalMatrix(i) ? 1 : 0);
            }
            lFile.FieldWriteEnd();
        }
    }
    lFile.FieldWriteEnd();
    return true;
}

}  // namespace vynsdk_400
