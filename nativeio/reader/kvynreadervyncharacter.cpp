// Marker sets, actors and characters: the version-5 "MARKERSET", "ACTOR"
// and "CHARACTER" sections, and the block of a version-6 character object.
// Every node is found by name through the node table, and the inputs named
// by position are bound once the section is read, from an index recorded
// per object; so the cost stays linear in the file whatever the scene holds.
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>

#include "character/kvynactor.h"
#include "character/kvyncharacter.h"
#include "character/kvyncharacternodeid.h"
#include "character/kvyncontrolset.h"
#include "character/kvynfilterset.h"
#include "character/kvynmarkerset.h"
#include "kernel/vyn/kvynreadblock.h"
#include "nativeio/ivynobject.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "nativeio/reader/kvynreadervynvalues.h"
#include "object/kproperty.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

namespace {

// A named text, or pDefault when the field is absent. Numbers go through
// FieldIntOr and FieldDoubleOr: an empty field counts as absent (the token
// layer would give 0 for a field short of its value).
std::string ReadText(IVynObject& pFile, char const* pName, char const* pDefault) {
    // Only a missing field gives pDefault. A field that is present but null or empty gives an
    // empty string, so callers that treat empty as missing must test for it.
    if (!pFile.FieldReadBegin(pName)) return pDefault;
    char const* lValue = pFile.FieldReadC();
    // The text is copied before FieldReadEnd closes the field, and a null pointer becomes ""
    // because building a std::string from null is undefined.
    std::string lText(lValue ? lValue : "");
    pFile.FieldReadEnd();
    return lText;
}

// x, y, z of pVector from three named fields; absent ones keep their value.
void ReadXYZ(IVynObject& pFile, char const* pX, char const* pY, char const* pZ, KVynVector4& pVector) {
    // Each component's current value is its own default, so a caller can preload pVector and let
    // the file override single axes. ReadKVynMarkerSet uses this to lay TOFFSETX, Y and Z over the
    // DEFAULT values.
    pVector[0] = FieldDoubleOr(pFile, pX, pVector[0]);
    pVector[1] = FieldDoubleOr(pFile, pY, pVector[1]);
    pVector[2] = FieldDoubleOr(pFile, pZ, pVector[2]);
}

// The node the block's "MODEL" names; null when empty or not read.
KVynNode* ModelNode(KVynReaderVyn& pReader, IVynObject& pFile) {
    std::string const lName = ReadText(pFile, "MODEL", "");
    // Leaves before the lookup, so an empty name is never searched for as a bare "Model::" prefix.
    if (lName.empty()) return nullptr;
    return pReader.FindNode(KVynSdkManager::PrefixName("Model::", lName.c_str()).ToChars());
}

// The name a field's "pField" gives, or pBase with the count of unnamed ones
// so far appended ("Actor", "Actor1", "Actor2" ...).
std::string ObjectName(IVynObject& pFile, char const* pField, char const* pBase, int& pUnnamed) {
    // A name field that is present is returned as it stands, even when empty, and does not advance
    // pUnnamed; only objects without the field use up a number.
    if (pFile.FieldReadBegin(pField)) {
        char const* lValue = pFile.FieldReadC();
        std::string lName(lValue ? lValue : "");
        pFile.FieldReadEnd();
        return lName;
    }
    std::string lName(pBase);
    if (pUnnamed > 0) lName += std::to_string(pUnnamed);
    // Stops at the largest int, since going past it would be signed overflow; from there on the
    // generated names repeat.
    if (pUnnamed < std::numeric_limits<int>::max()) ++pUnnamed;
    return lName;
}

// Runs pRead inside the block of the current instance of pField when it has
// one; the field is ended either way. False when the field is absent.
template <class Read>
bool WithBlock(IVynObject& pFile, char const* pField, Read pRead) {
    if (!pFile.FieldReadBegin(pField)) return false;
    {
        // The inner braces end lBlock's life before FieldReadEnd, so the block is closed while its
        // field is still the current one. A return inside pRead leaves only the callback, so both
        // closing steps still run.
        KVynReadBlock lBlock(pFile);
        if (lBlock.IsOpen()) pRead();
    }
    pFile.FieldReadEnd();
    // True means the field was there, even if it had no block and pRead did not run. EachBlock
    // needs this to go on past an instance without a block, and the CONTROLSET fallback depends on
    // it too.
    return true;
}

// Every instance of pField with a block, in file order.
template <class Read>
void EachBlock(IVynObject& pFile, char const* pField, Read pRead) {
    // Relies on each Begin and End pair moving on to the next instance of pField; the loop ends at
    // the first FieldReadBegin that finds none.
    while (WithBlock(pFile, pField, pRead)) {
    }
}

// The group blocks in reading order, with their character group. The
// control set reads the same list without "PROPS" and "GAMEMODEPARENT".
struct GroupBlock {
    char const* mName;
    int32_t mGroup;
};
// The order is part of the contract: ReadKVynControlSet walks the first kControlSetGroupBlockCount
// entries, so PROPS has to stay behind them. The group numbers do not follow the order, as NECK is
// fourth but is group 9.
GroupBlock const kCharacterGroupBlocks[] = {{"BASE", 0},     {"AUXILIARY", 1}, {"SPINE", 2},     {"NECK", 9},
                                            {"ROLL", 3},     {"SPECIAL", 4},   {"LEFTHAND", 5},  {"RIGHTHAND", 6},
                                            {"LEFTFOOT", 10}, {"RIGHTFOOT", 11}, {"PROPS", 7}};
int const kControlSetGroupBlockCount = 10;  // the first ten above
// Kept out of the table because ReadKVynCharacter reads it for version-5 files only, while it
// reads the whole table for both versions.
GroupBlock const kGameModeParentBlock = {"GAMEMODEPARENT", 8};

struct SlotBlock {
    char const* mName;
    int32_t mNodeId;
};
// Each of these blocks holds the fields of one link directly, with no LINK fields inside, so the
// node id is given here instead of being looked up through a group.
SlotBlock const kSlotBlocks[] = {
    {"REFERENCE", 67}, {"LEFT_FLOOR", 68}, {"RIGHT_FLOOR", 69}, {"LEFT_HANDFLOOR", 88}, {"RIGHT_HANDFLOOR", 89}};

// The "LINK" fields of a group block, each read through pReadLink(nodeId)
// inside its block: named links by the member's name (searched in groups 0
// to the group of the last name found), else positional ones by their place.
template <class ReadLink>
void ReadLinkGroup(IVynObject& pFile, int pGroup, ReadLink pReadLink) {
    if (pGroup < 0 || pGroup >= kCharacterGroupCount) return;
    bool lNamed = false;
    // Looks at the first LINK only to choose the form for the whole block: text in its value means
    // named links, otherwise they are positional. The position is then reset, or the loops below
    // would start at the second LINK.
    if (pFile.FieldReadBegin("LINK")) {
        char const* lFirst = pFile.FieldReadC();
        lNamed = lFirst && *lFirst;
        pFile.FieldReadEnd();
        pFile.FieldReadResetPosition();
    }
    if (lNamed) {
        // Lives outside the loop because the name lookup takes it and updates it. The node id is
        // then taken from the group the name was found in, which need not be pGroup.
        ECharacterGroupId lGroup = pGroup;
        while (pFile.FieldReadBegin("LINK")) {
            char const* lName = pFile.FieldReadC();
            int lIndex = -1;
            if (lName && KVynCharacter::FindCharacterGroupIndexByName(lName, true, lGroup, lIndex)) {
                ECharacterNodeId const lId = KVynCharacter::GetCharacterGroupElementByIndex(lGroup, lIndex);
                KVynReadBlock lBlock(pFile);
                if (lBlock.IsOpen() && lId >= 0) pReadLink(lId);
            }
            // Reached for unknown names too, so such a link is passed over and the loop moves on
            // to the next one.
            pFile.FieldReadEnd();
        }
        return;
    }
    int64_t const lCount = KVynCharacter::GetCharacterGroupCount(pGroup);
    for (int64_t i = 0; pFile.FieldReadBegin("LINK"); ++i) {
        // Links beyond the group's size are still begun and ended but not read. With 3 members and
        // 5 LINK fields, places 0 to 2 are read and 3 and 4 are dropped. A link without a block
        // still uses up its place, so those after it keep their members.
        if (i < lCount) {
            ECharacterNodeId const lId =
                KVynCharacter::GetCharacterGroupElementByIndex(pGroup, static_cast<int>(i));
            KVynReadBlock lBlock(pFile);
            if (lBlock.IsOpen() && lId >= 0) pReadLink(lId);
        }
        pFile.FieldReadEnd();
    }
}

}  // namespace

// ---- Marker sets ------------------------------------------------------------------------

void KVynReaderVyn::ReadMarkerSet(KVynScene& pScene) {
    // Has to run before ReadActor, which looks marker sets up by their position in the scene as
    // soon as its own section is read.
    if (!mObject) return;
    IVynObject& lFile = *mObject;
    int lUnnamed = 0;
    EachBlock(lFile, "MARKERSET", [&] {
        std::string const lName = ObjectName(lFile, "NAME", "Marker Set", lUnnamed);
        int const lIndex = pScene.CreateMarkerSet(lName.c_str());
        // A negative index means no set was created; that block is then passed over and the next
        // MARKERSET is still read.
        if (KVynMarkerSet* lSet = lIndex < 0 ? nullptr : pScene.GetMarkerSet(lIndex)) ReadKVynMarkerSet(*lSet);
    });
}

void KVynReaderVyn::ReadKVynMarkerSet(KVynMarkerSet& pMarkerSet) {
    if (!mObject) return;
    IVynObject& lFile = *mObject;
    EachBlock(lFile, "MARKER", [&] {
        KVynMarkerSetLink lLink;
        int const lVersion = FieldIntOr(lFile, "VERSION", -1);
        int lPart = FieldIntOr(lFile, "NODEINDEX", -1);
        lLink.mName = ReadText(lFile, "NAME", "").c_str();
        lLink.mOriented = FieldIntOr(lFile, "ORIENTED", 0) != 0;
        // The DEFAULT fields give the starting offset. The adjustment for older files is added to
        // it, and the TOFFSET fields then replace any axis they name.
        lLink.mTOffset[0] = FieldDoubleOr(lFile, "DEFAULTX", 0.0);
        lLink.mTOffset[1] = FieldDoubleOr(lFile, "DEFAULTY", 0.0);
        lLink.mTOffset[2] = FieldDoubleOr(lFile, "DEFAULTZ", 0.0);
        // Older files numbered the body parts without the one now at 10;
        // parts past the last are dropped below, so they need no shift.
        if (lVersion < 0 && lPart >= 9 && lPart < kActorBodyPartCount) {
            // A marker without VERSION counts as older. Its index 8 stays 8, 9 becomes 10 and 10
            // becomes 11. Only the one landing on 10 has its offset moved: a DEFAULTY of 5 becomes
            // 15.8, unless TOFFSETY is present and replaces it.
            ++lPart;
            if (lPart == 10) lLink.mTOffset += KVynVector4(0.0, 10.8, 2.0, 1.0);
        }
        ReadXYZ(lFile, "TOFFSETX", "TOFFSETY", "TOFFSETZ", lLink.mTOffset);
        lLink.mROffset[0] = FieldDoubleOr(lFile, "ROFFSETX", 0.0);
        lLink.mROffset[1] = FieldDoubleOr(lFile, "ROFFSETY", 0.0);
        lLink.mROffset[2] = FieldDoubleOr(lFile, "ROFFSETZ", 0.0);
        lLink.mNode = ModelNode(*this, lFile);
        // Drops this marker only, as the return leaves the callback and not the method. The range
        // is tested after the shift, because the last valid index of an older file has just been
        // moved one past the end.
        if (lPart < 0 || lPart >= kActorBodyPartCount || !lLink.mNode) return;
        // Must follow the null test above, since the fallback name comes from the node.
        if (lLink.mName.IsEmpty()) lLink.mName = lLink.mNode->GetName();
        pMarkerSet.AddMarkerSetLink(lPart, lLink);
    });
}

// ---- Actors -----------------------------------------------------------------------------

void KVynReaderVyn::ReadActor(KVynScene& pScene) {
    if (!mObject) return;
    IVynObject& lFile = *mObject;
    std::unordered_map<KVynActor*, int> lInputIndex;  // marker set position per actor read
    int lUnnamed = 0;
    EachBlock(lFile, "ACTOR", [&] {
        std::string const lName = ObjectName(lFile, "CONSTRAINT", "Actor", lUnnamed);
        int const lIndex = pScene.CreateActor(lName.c_str());
        KVynActor* lActor = lIndex < 0 ? nullptr : pScene.GetActor(lIndex);
        if (!lActor) return;
        // Stays -1 when the actor names no marker set, and the range test in the binding loop then
        // leaves its input alone.
        int lMarkerSetIndex = -1;
        ReadKVynActor(*lActor, lMarkerSetIndex);
        lInputIndex[lActor] = lMarkerSetIndex;
    });
    if (lInputIndex.empty()) return;
    int const lSetCount = pScene.GetMarkerSetCount();
    for (int i = 0; i < pScene.GetActorCount(); ++i) {
        KVynActor* lActor = pScene.GetActor(i);
        auto const lFound = lInputIndex.find(lActor);
        // Actors that were in the scene but not read from this section are not in the map, so
        // their input is left as it is.
        if (lFound == lInputIndex.end()) continue;
        int const lSet = lFound->second;
        if (lSet >= 0 && lSet < lSetCount) lActor->SetInputMarkerSet(pScene.GetMarkerSet(lSet));
    }
}

void KVynReaderVyn::ReadKVynActor(KVynActor& pActor, int& pMarkerSetIndex) {
    if (!mObject) return;
    IVynObject& lFile = *mObject;
    pMarkerSetIndex = FieldIntOr(lFile, "MARKERSETINDEX", -1);
    // NODESCALE fields carry no part number: the first instance belongs to part 0, the next to
    // part 1, and so on. Once they run out, the remaining parts are set to a scale of 1.
    for (EActorBodyPart lPart = 0; lPart < kActorBodyPartCount; ++lPart) {
        KVynVector4 lScale(1.0, 1.0, 1.0, 1.0);
        if (lFile.FieldReadBegin("NODESCALE")) {
            // A field short of values keeps 1 for the ones it lacks.
            for (int c = 0; c < 3 && lFile.FieldReadGetRemain() > 0; ++c) lScale[c] = lFile.FieldReadD();
            lFile.FieldReadEnd();
        }
        pActor.SetScale(lPart, lScale);
    }
}

// ---- Characters -------------------------------------------------------------------------

void KVynReaderVyn::ReadCharacter(KVynScene& pScene) {
    // Handles only files before version 6; ReadKVynCharacter below also accepts the block of a
    // version-6 object.
    if (!mObject || !mObject->IsBeforeVersion6()) return;
    IVynObject& lFile = *mObject;
    std::unordered_map<KVynCharacter*, int> lInputIndex;  // input position per character read
    int lUnnamed = 0;
    EachBlock(lFile, "CHARACTER", [&] {
        std::string const lName = ObjectName(lFile, "CONSTRAINT", "Character", lUnnamed);
        int const lIndex = pScene.CreateCharacter(lName.c_str());
        KVynCharacter* lCharacter = lIndex < 0 ? nullptr : pScene.GetCharacter(lIndex);
        if (!lCharacter) return;
        int lInput = -1;
        ReadKVynCharacter(*lCharacter, lInput);
        lInputIndex[lCharacter] = lInput;
    });
    if (lInputIndex.empty()) return;
    int const lActorCount = pScene.GetActorCount();
    int const lCharacterCount = pScene.GetCharacterCount();
    // Binding waits until every character exists, because an input may lie further on in the file:
    // the first character can name position 2, which is not yet created when its own block is
    // read.
    for (int i = 0; i < lCharacterCount; ++i) {
        KVynCharacter* lCharacter = pScene.GetCharacter(i);
        auto const lFound = lInputIndex.find(lCharacter);
        if (lFound == lInputIndex.end()) continue;
        int const lInput = lFound->second;
        // This is the type ReadKVynCharacter has just stored, and it decides whether the index
        // counts actors or characters. An index out of range leaves the character with the null
        // input set there.
        KVynCharacter::ECharacterInputType const lType = lCharacter->GetInputType();
        if (lType == KVynCharacter::eActorInput && lInput >= 0 && lInput < lActorCount) {
            lCharacter->SetInput(lType, pScene.GetActor(lInput));
        } else if (lType == KVynCharacter::eCharacterInput && lInput >= 0 && lInput < lCharacterCount) {
            lCharacter->SetInput(lType, pScene.GetCharacter(lInput));
        }
    }
}

// Returns true on every path. pInputIndex is written only for a version-5 actor or character
// input, so the caller must set it to -1 beforehand.
bool KVynReaderVyn::ReadKVynCharacter(KVynCharacter& pCharacter, int& pInputIndex) {
    if (!mObject) return true;
    IVynObject& lFile = *mObject;
    bool const lVersion5 = lFile.IsBeforeVersion6();
    if (!lVersion5) {
        KArrayTemplate<KProperty*> lList;
        pCharacter.FillPropertyList(&lList);
        lFile.FieldReadPropertiesList(lList, pCharacter.GetPropertyHandler());
    }
    PublishKVynProperties(pCharacter);
    // Kept by the file for its writer; nothing here takes them.
    FieldIntOr(lFile, "CHARACTERIZE", 0);
    FieldIntOr(lFile, "LOCK_XFORM", 0);
    FieldIntOr(lFile, "LOCK_PICK", 0);
    if (lVersion5) {
        // The value is dropped, as ReadCharacter has already used this field to name the
        // character.
        ReadText(lFile, "CONSTRAINT", "");
        KVynCharacter::ECharacterInputType const lType =
            FieldIntOr(lFile, "INPUTOUTPUTTYPE", pCharacter.GetInputType());
        if (lType == KVynCharacter::eActorInput) pInputIndex = FieldIntOr(lFile, "ACTORINDEX", -1);
        if (lType == KVynCharacter::eCharacterInput) pInputIndex = FieldIntOr(lFile, "CHARACTERINDEX", -1);
        // Stores the type with no object yet; ReadCharacter reads the type back and supplies the
        // object from pInputIndex.
        pCharacter.SetInput(lType, nullptr);
    }
    for (SlotBlock const& lSlot : kSlotBlocks)
        WithBlock(lFile, lSlot.mName, [&] { ReadKVynCharacterLink(pCharacter, lSlot.mNodeId); });
    for (GroupBlock const& lGroup : kCharacterGroupBlocks)
        WithBlock(lFile, lGroup.mName, [&] { ReadKVynCharacterLinkGroup(pCharacter, lGroup.mGroup); });
    // A version-6 block ends here; the game mode parent, filter set and control set blocks are
    // read from version-5 files only.
    if (!lVersion5) return true;
    WithBlock(lFile, kGameModeParentBlock.mName,
              [&] { ReadKVynCharacterLinkGroup(pCharacter, kGameModeParentBlock.mGroup); });
    WithBlock(lFile, "FILTERSET", [&] { ReadKVynFilterSet(pCharacter.GetFilterSet()); });
    auto const lReadControlSet = [&] { ReadKVynControlSet(pCharacter.GetControlSet()); };
    // The RQ_CONTROLSET name is tried only when the CONTROLSET field is absent. A CONTROLSET
    // without a block still counts as present and stops the fallback.
    if (!WithBlock(lFile, "CONTROLSET", lReadControlSet)) WithBlock(lFile, "RQ_CONTROLSET", lReadControlSet);
    return true;
}

void KVynReaderVyn::ReadKVynCharacterLinkGroup(KVynCharacter& pCharacter, int pGroup) {
    if (!mObject) return;
    ReadLinkGroup(*mObject, pGroup, [&](int pNodeId) { ReadKVynCharacterLink(pCharacter, pNodeId); });
}

void KVynReaderVyn::ReadKVynCharacterLink(KVynCharacter& pCharacter, int pNodeId) {
    if (!mObject) return;
    IVynObject& lFile = *mObject;
    KVynCharacterLink lLink;
    // In a version-6 block MODEL is not consulted, and mNode keeps the value the link was
    // constructed with.
    if (lFile.IsBeforeVersion6()) lLink.mNode = ModelNode(*this, lFile);
    std::string const lTemplate = ReadText(lFile, "NAME", "");
    if (!lTemplate.empty()) lLink.mTemplateName = lTemplate.c_str();
    ReadXYZ(lFile, "TOFFSETX", "TOFFSETY", "TOFFSETZ", lLink.mOffsetT);
    ReadXYZ(lFile, "ROFFSETX", "ROFFSETY", "ROFFSETZ", lLink.mOffsetR);
    ReadXYZ(lFile, "SOFFSETX", "SOFFSETY", "SOFFSETZ", lLink.mOffsetS);
    // The link is stored even when no node was found, so its offsets and template name are kept.
    // ReadKVynControlSetLink is stricter.
    pCharacter.SetCharacterLink(pNodeId, lLink, true);
}

// ---- Filter sets ------------------------------------------------------------------------

void KVynReaderVyn::ReadKVynFilterSet(KVynFilterSet& pFilterSet) {
    if (!mObject) return;
    IVynObject& lFile = *mObject;
    EachBlock(lFile, "PARAM", [&] {
        std::string const lName = ReadText(lFile, "NAME", "PARAM");
        int const lMode = FieldIntOr(lFile, "MODE", 0);
        double lValue = FieldDoubleOr(lFile, "VALUE", 0.0);
        // VALUE0 wins over VALUE when both are present; with neither, the value is 0.
        lValue = FieldDoubleOr(lFile, "VALUE0", lValue);
        double const lMin = FieldDoubleOr(lFile, "MIN", 0.0);
        double const lMax = FieldDoubleOr(lFile, "MAX", 0.0);
        auto const lSet = [&](int pIndex, double pValue) {
            pFilterSet.SetParameterMode(pIndex, lMode);
            pFilterSet.SetParameterValue(pIndex, pValue, 0);
            pFilterSet.SetParameterMinValue(pIndex, lMin);
            pFilterSet.SetParameterMaxValue(pIndex, lMax);
        };
        // One PARAM feeds three parameters here, with missing axes taking the first value.
        // ChestTOffset with VALUE0 2, VALUE1 5 and no VALUE2 sets ChestTOffsetX to 2,
        // ChestTOffsetY to 5 and ChestTOffsetZ to 2.
        if (lName == "ChestTOffset" || lName == "HipsTOffset") {
            double const lValues[3] = {lValue, FieldDoubleOr(lFile, "VALUE1", lValue), FieldDoubleOr(lFile, "VALUE2", lValue)};
            char const* const lAxes[3] = {"X", "Y", "Z"};
            for (int i = 0; i < 3; ++i) {
                int const lIndex = pFilterSet.GetParameterIndex((lName + lAxes[i]).c_str());
                if (lIndex != -1) lSet(lIndex, lValues[i]);
            }
            return;
        }
        int const lIndex = pFilterSet.GetParameterIndex(lName.c_str());
        // An index of -1 means the filter set has no parameter of that name, and the PARAM is
        // ignored.
        if (lIndex != -1) lSet(lIndex, lValue);
    });
}

// ---- Control sets -----------------------------------------------------------------------

void KVynReaderVyn::ReadKVynControlSet(KVynControlSet& pControlSet) {
    if (!mObject) return;
    IVynObject& lFile = *mObject;
    // The set's current values serve as defaults here and for the two locks, so an absent field
    // changes nothing.
    pControlSet.SetType(static_cast<KVynControlSet::EType>(FieldIntOr(lFile, "TYPE", pControlSet.GetType())));
    pControlSet.SetLockTransform(FieldIntOr(lFile, "LOCK_XFORM", pControlSet.GetLockTransform() ? 1 : 0) != 0);
    pControlSet.SetLock3DPick(FieldIntOr(lFile, "LOCK_PICK", pControlSet.GetLock3DPick() ? 1 : 0) != 0);
    // As in the character's slot blocks, the fields of this single link sit directly in the block,
    // with no LINK inside.
    WithBlock(lFile, "REFERENCE", [&] { ReadKVynControlSetLink(pControlSet, kCharacterReferenceNodeId); });
    for (int i = 0; i < kControlSetGroupBlockCount; ++i) {
        GroupBlock const& lGroup = kCharacterGroupBlocks[i];
        WithBlock(lFile, lGroup.mName, [&] { ReadKVynControlSetLinkGroup(pControlSet, lGroup.mGroup); });
    }
    // The outer field is read once and each LINK inside it describes one effector, identified by
    // its NAME and not by its place.
    WithBlock(lFile, "EFFECTOR", [&] { EachBlock(lFile, "LINK", [&] { ReadKVynEffector(pControlSet); }); });
    WithBlock(lFile, "EFFECTOR_AUX1", [&] { EachBlock(lFile, "LINK", [&] { ReadKVynEffectorAux(pControlSet); }); });
}

void KVynReaderVyn::ReadKVynControlSetLinkGroup(KVynControlSet& pControlSet, int pGroup) {
    if (!mObject) return;
    ReadLinkGroup(*mObject, pGroup, [&](int pNodeId) { ReadKVynControlSetLink(pControlSet, pNodeId); });
}

void KVynReaderVyn::ReadKVynControlSetLink(KVynControlSet& pControlSet, int pNodeId) {
    if (!mObject) return;
    IVynObject& lFile = *mObject;
    KVynControlSetLink lLink;
    lLink.mNode = ModelNode(*this, lFile);
    std::string const lTemplate = ReadText(lFile, "NAME", "");
    if (!lTemplate.empty()) lLink.mTemplateName = lTemplate.c_str();
    // A link with neither a node nor a template name is not stored, so an empty entry does not
    // overwrite what the control set holds for that id.
    if (lLink.mNode || !lLink.mTemplateName.IsEmpty()) pControlSet.SetControlSetLink(pNodeId, lLink);
}

void KVynReaderVyn::ReadKVynEffector(KVynControlSet& pControlSet) {
    if (!mObject) return;
    IVynObject& lFile = *mObject;
    // The temporary string lasts until the end of this statement, so its c_str() stays valid
    // during the lookup. A negative id means the name matches no effector, and the link is
    // skipped.
    EEffectorNodeId const lId = KVynControlSet::GetEffectorNodeId(ReadText(lFile, "NAME", "Unknown").c_str());
    if (lId < 0) return;
    KVynNode* lNode = ModelNode(*this, lFile);
    // Without a node nothing is written, so the flags in this link are ignored as well.
    if (!lNode) return;
    // Copied out whether in use or not: its flags are the defaults below.
    KVynEffector lEffector;
    pControlSet.GetEffector(lId, &lEffector);
    lEffector.mNode = lNode;
    lEffector.mShow = FieldIntOr(lFile, "SHOW", lEffector.mShow ? 1 : 0) != 0;
    lEffector.mTActive = FieldIntOr(lFile, "TACTIVE", lEffector.mTActive ? 1 : 0) != 0;
    lEffector.mRActive = FieldIntOr(lFile, "RACTIVE", lEffector.mRActive ? 1 : 0) != 0;
    lEffector.mCandidateTActive = FieldIntOr(lFile, "CANDIDATE_TACTIVE", lEffector.mCandidateTActive ? 1 : 0) != 0;
    lEffector.mCandidateRActive = FieldIntOr(lFile, "CANDIDATE_RACTIVE", lEffector.mCandidateRActive ? 1 : 0) != 0;
    // Writes the whole effector back, which is why it was copied out first: flags the file leaves
    // out return with their old values.
    pControlSet.SetEffector(lId, lEffector);
}

void KVynReaderVyn::ReadKVynEffectorAux(KVynControlSet& pControlSet) {
    if (!mObject) return;
    IVynObject& lFile = *mObject;
    EEffectorNodeId const lId = KVynControlSet::GetEffectorNodeId(ReadText(lFile, "NAME", "Unknown").c_str());
    if (lId < 0) return;
    // Only the node is taken from an auxiliary link; the SHOW and active flags are read in
    // ReadKVynEffector alone.
    if (KVynNode* lNode = ModelNode(*this, lFile)) pControlSet.SetEffectorAux(lId, lNode, 1);
}

}  // namespace vynsdk_400
