/*
 * Keeps a character's named settings in step with the parameters of its filter set. The property
 * table in the header is expanded several times here, into accessors, list registration and reload
 * calls, and each row's family decides what SetValue writes out and what LoadValue reads back.
 * Construction follows a fixed order: properties enter the list by number, accessors are
 * registered, values are loaded, then link and object lists are set up. Afterwards PlugNotify
 * turns connections on those lists into slot bindings or a rebuilt control set. Without a
 * character, the filter-set reads and writes are skipped.
 */
#include "character/kvyncharacterproperties.h"

#include <climits>
#include <cmath>
#include <type_traits>

#include "character/kvyncharacter.h"
#include "character/kvyncontrolset.h"
#include "character/kvyncontrolsetplug.h"
#include "character/kvynfilterset.h"
#include "kernel/strings/kstring.h"
#include "scene/kvynnode.h"
#include "scene/kvynuserproperty.h"
#include "object/kmemberproperty.h"

namespace vynsdk_400 {

KCLASSID_IMPLEMENT(KVynCharacterProperties, KVynPropertyHandler, "KVynCharacterProperties", -1)

// ---- Name functions ---------------------------------------------------------------------

namespace {

// N is deduced from the array, so the range check follows a table when texts are added to it. With
// the two entries of kPostureTexts, 1 gives "Quadruped" while 2 and -1 give null.
template <int N>
char const* TextOf(char const* const (&pTexts)[N], int32_t pValue) {
    return pValue >= 0 && pValue < N ? pTexts[pValue] : nullptr;
}

// A text's position in its table is the number held by the setting. Inserting an entry before the
// end would relabel the values that follow it.
char const* const kPostureTexts[] = {"Biped", "Quadruped"};
char const* const kOffAutoUserTexts[] = {"Off", "Auto", "User"};
char const* const kAutoUserTexts[] = {"Auto", "User"};
char const* const kRollExtractionTexts[] = {"Relative", "Absolute"};
char const* const kFootFloorPivotTexts[] = {"Auto", "Ankle", "Toes"};
// Indexed by the same type as the foot table above, so the two must stay parallel: 0 is automatic
// in both, 1 and 2 name the matching joints of hand and foot.
char const* const kHandFloorPivotTexts[] = {"Auto", "Wrist", "Fingers"};
char const* const kHandContactTypeTexts[] = {"Normal", "Wrist", "FingerBase", "Hoof"};
char const* const kFootContactTypeTexts[] = {"Normal", "Ankle", "ToeBase", "Hoof"};
char const* const kFingerContactModeTexts[] = {"Sticky", "Spread", "Sticky & Spread"};
char const* const kHipsTranslationModeTexts[] = {"World Rigid", "Body Rigid"};
char const* const kContactBehaviourTexts[] = {"Never Sync", "Sync On Key", "Always Sync"};

}  // namespace

char const* KCharacter_GetPostureString(kCharacterPosture pValue) { return TextOf(kPostureTexts, pValue); }
char const* KCharacter_GetOffAutoUserModeString(kCharacterOffAutoUser pValue) {
    return TextOf(kOffAutoUserTexts, pValue);
}
char const* KCharacter_GetAutoUserModeString(kCharacterAutoUser pValue) { return TextOf(kAutoUserTexts, pValue); }
char const* KCharacter_GetRollExtractionModeString(kCharacterRollExtractionMode pValue) {
    return TextOf(kRollExtractionTexts, pValue);
}
char const* KCharacter_GetFootFloorPivotString(kCharacterFloorPivot pValue) {
    return TextOf(kFootFloorPivotTexts, pValue);
}
char const* KCharacter_GetHandFloorPivotString(kCharacterFloorPivot pValue) {
    return TextOf(kHandFloorPivotTexts, pValue);
}
char const* KCharacter_GetHandContactTypeString(kCharacterFloorContactType pValue) {
    return TextOf(kHandContactTypeTexts, pValue);
}
char const* KCharacter_GetFootContactTypeString(kCharacterFloorContactType pValue) {
    return TextOf(kFootContactTypeTexts, pValue);
}
char const* KCharacter_GetFingerContactModeString(kCharacterFingerContactMode pValue) {
    return TextOf(kFingerContactModeTexts, pValue);
}
char const* KCharacter_GetHipsTranslationModeString(kCharacterHipsTranslationMode pValue) {
    return TextOf(kHipsTranslationModeTexts, pValue);
}
char const* KCharacter_GetContactBehaviourString(kCharacterContactBehaviour pValue) {
    return TextOf(kContactBehaviourTexts, pValue);
}

// ---- Helpers ----------------------------------------------------------------------------

namespace {

typedef KVynCharacterProperties::EFamily EFamily;

// NaN goes to the low bound, so a clamped setting always holds a number.
double Clamp(double pValue, double pLow, double pHigh) {
    if (!(pValue >= pLow)) return pLow;
    return pValue > pHigh ? pHigh : pValue;
}

// Toward zero, kept within int (a stored value can be anything).
int32_t TruncateToInt(double pValue) {
    // Only a NaN differs from itself. It would fail both range tests below and reach the cast,
    // where the conversion is undefined.
    if (!(pValue == pValue)) return 0;
    // The limits are tested before the cast because converting a double outside the int range is
    // undefined. 2.9 gives 2, -2.9 gives -2 and 1e12 gives INT32_MAX.
    if (pValue >= static_cast<double>(INT32_MAX)) return INT32_MAX;
    if (pValue <= static_cast<double>(INT32_MIN)) return INT32_MIN;
    return static_cast<int32_t>(pValue);
}

// Overloaded on the mirror's type, so one getter macro serves numbers and vectors; a number passes
// through unchanged.
double MirrorResult(double pValue) { return pValue; }
// Forces w to 1 on each read, so an offset whose reload was skipped for want of a filter set still
// reads with w at 1.
KgeTVector MirrorResult(KgeTVector pValue) {
    pValue.w = 1.0;
    return pValue;
}

// Decides by family, which leaves out Weight: it is ePlain, and the constructor marks it
// separately.
bool IsAnimatable(EFamily pFamily) {
    return pFamily == KVynCharacterProperties::eModedValue || pFamily == KVynCharacterProperties::eMirror ||
           pFamily == KVynCharacterProperties::eOffset;
}

// Tells the enumerations kept in a parameter's mode from those kept in its value, which are
// eEnumValue.
bool IsMode(EFamily pFamily) {
    return pFamily == KVynCharacterProperties::eModeOffAutoUser || pFamily == KVynCharacterProperties::eModeAutoUser;
}

}  // namespace

// Looked up again for each read or write and not kept. Callers must test for null, which is how a
// set without a character works as plain storage.
KVynFilterSet* KVynCharacterProperties::GetFilterSet() const {
    return mCharacter ? &mCharacter->GetFilterSet() : nullptr;
}

// A parameter has a mode and a value side by side, so this is not interchangeable with WriteValue:
// on parameter 67 the mode belongs to LeftUpLegRollMode and the value to LeftUpLegRoll.
void KVynCharacterProperties::WriteMode(int pParameter, int pMode) {
    if (KVynFilterSet* lFilterSet = GetFilterSet()) lFilterSet->SetParameterMode(pParameter, pMode);
}

// The last argument is the same 0 that the loads pass to GetParameterValue, so a reload reads back
// the entry written here.
void KVynCharacterProperties::WriteValue(int pParameter, double pValue) {
    if (KVynFilterSet* lFilterSet = GetFilterSet()) lFilterSet->SetParameterValue(pParameter, pValue, 0);
}

// ---- Accessors --------------------------------------------------------------------------

#define KVYN_CHARACTER_WRITABLE(Type, Name, Number, Family, Parameter, Flag)                 \
    void KVynCharacterProperties::Name##Set(Type pValue) {                                    \
        SetValue(KVynCharacterProperties::Family, Parameter, mValues.m##Name, pValue);        \
    }                                                                                         \
    Type KVynCharacterProperties::Name##Get() { return mValues.m##Name; }
// Text completes the name of the text function: OffAutoUserMode leads to
// KCharacter_GetOffAutoUserModeString. The plain int is cast to the row's type, and a number
// without a text gives null.
#define KVYN_CHARACTER_ENUM(Type, Name, Number, Family, Parameter, Flag, Text)               \
    KVYN_CHARACTER_WRITABLE(Type, Name, Number, Family, Parameter, Flag)                      \
    char const* KVynCharacterProperties::Name##AsString(int pValue) {                         \
        return KCharacter_Get##Text##String(static_cast<Type>(pValue));                       \
    }
// Reads from the property itself, where LoadMirror left the value; there is no field for it in
// mValues.
#define KVYN_CHARACTER_MIRROR(Type, Name, Number, Family, Parameter) \
    Type KVynCharacterProperties::Name##Get() { return MirrorResult(Name.GetStoredValue()); }
// Each row becomes function definitions here. The type of the mValues field then selects the
// SetValue overload for bool, double or an enumeration.
KVYN_CHARACTER_PROPERTIES(KVYN_CHARACTER_WRITABLE, KVYN_CHARACTER_ENUM, KVYN_CHARACTER_MIRROR)
#undef KVYN_CHARACTER_MIRROR
#undef KVYN_CHARACTER_ENUM
#undef KVYN_CHARACTER_WRITABLE

void KVynCharacterProperties::SetValue(EFamily pFamily, int pParameter, bool& pStored, bool pValue) {
    // The field is set even if nothing is written out, so Active and Lock, which are ePlain, end
    // here.
    pStored = pValue;
    if (pFamily == eFlag) WriteMode(pParameter, pValue ? 1 : 0);
}

void KVynCharacterProperties::SetValue(EFamily pFamily, int pParameter, double& pStored, double pValue) {
    // The clamped number is both stored and written, so the field and the filter set agree: an
    // iteration count of 45 becomes 30 in both places.
    switch (pFamily) {
        case eIteration:
            pStored = Clamp(pValue, 0.0, 30.0);
            WriteValue(pParameter, pStored);
            return;
        case eMeasurement:
            pStored = Clamp(pValue, 0.01, 1000.0);
            WriteValue(pParameter, pStored);
            return;
        // Weight and the moded values come here and do not reach the filter set. A later reload
        // therefore replaces a moded value with the parameter's own, unless its row has flag 1.
        default: pStored = pValue; return;
    }
}

// Sends the number to one of two places. FootFloorPivot at 2 writes the value 2.0 to parameter 53,
// while ScaleCompensationMode at 2 writes mode 2 to parameter 3.
template <class T>
void KVynCharacterProperties::SetValue(EFamily pFamily, int pParameter, T& pStored, T pValue) {
    static_assert(std::is_enum<T>::value, "enumeration properties only");
    pStored = pValue;
    if (pFamily == eEnumValue)
        WriteValue(pParameter, static_cast<double>(static_cast<int32_t>(pValue)));
    else if (IsMode(pFamily))
        WriteMode(pParameter, static_cast<int32_t>(pValue));
}

// ---- Reloading from the filter set ------------------------------------------------------

void KVynCharacterProperties::LoadValue(KPropertyTemplate<bool>&, bool& pStored, EFamily pFamily, int pParameter,
                                        int) {
    KVynFilterSet* lFilterSet = GetFilterSet();
    // Any mode other than 0 loads as true. A plain flag has parameter -1, so the family test also
    // keeps that number away from the filter set.
    if (lFilterSet && pFamily == eFlag) pStored = lFilterSet->GetParameterMode(pParameter) != 0;
}

void KVynCharacterProperties::LoadValue(KPropertyTemplate<double>& pProperty, double& pStored, EFamily pFamily,
                                        int pParameter, int pFlag) {
    KVynFilterSet* lFilterSet = GetFilterSet();
    if (!lFilterSet) return;
    switch (pFamily) {
        case eIteration:
        // Goes straight into the field, past the setter, so a reload neither clamps the number nor
        // writes to the filter set.
        case eMeasurement: pStored = lFilterSet->GetParameterValue(pParameter, 0); return;
        case eModedValue:
            // The compensation values are never reloaded.
            if (!pFlag) pProperty.Set(lFilterSet->GetParameterValue(pParameter, 0));
            return;
        default: return;
    }
}

template <class T>
void KVynCharacterProperties::LoadValue(KPropertyTemplate<T>& pProperty, T& pStored, EFamily pFamily,
                                        int pParameter, int pFlag) {
    KVynFilterSet* lFilterSet = GetFilterSet();
    if (!lFilterSet) return;
    if (pFamily == eEnumValue) {
        // The parameter is a double that may be fractional, huge or NaN, so it is brought into int
        // range before it becomes an enumeration.
        pStored = static_cast<T>(TruncateToInt(lFilterSet->GetParameterValue(pParameter, 0)));
    } else if (IsMode(pFamily)) {
        T const lMode = static_cast<T>(lFilterSet->GetParameterMode(pParameter));
        // The damping and stabilisation modes go through their setters,
        // which hand the same mode back.
        if (pFlag)
            pProperty.Set(lMode);
        else
            pStored = lMode;
    }
}

// Mirrors are registered without a setter, so Set leaves the value in the property, where the
// getter finds it with GetStoredValue.
void KVynCharacterProperties::LoadMirror(KPropertyTemplate<double>& pProperty, int pParameter) {
    if (KVynFilterSet* lFilterSet = GetFilterSet()) pProperty.Set(lFilterSet->GetParameterValue(pParameter, 0));
}

// Three consecutive parameters make one vector: HipsTOffset names 38 and reads 38, 39 and 40 as X,
// Y and Z.
void KVynCharacterProperties::LoadMirror(KPropertyTemplate<KgeTVector>& pProperty, int pParameter) {
    KVynFilterSet* lFilterSet = GetFilterSet();
    if (!lFilterSet) return;
    KgeTVector const lValue{lFilterSet->GetParameterValue(pParameter, 0),
                            lFilterSet->GetParameterValue(pParameter + 1, 0),
                            lFilterSet->GetParameterValue(pParameter + 2, 0), 1.0};
    pProperty.Set(lValue);
}

// Walks the table in declaration order, and the property's type picks the load overload. Without a
// filter set each load returns early and the present values stay.
void KVynCharacterProperties::FilterSetToProperties() {
#define KVYN_CHARACTER_WRITABLE(Type, Name, Number, Family, Parameter, Flag) \
    LoadValue(Name, mValues.m##Name, Family, Parameter, Flag);
#define KVYN_CHARACTER_ENUM(Type, Name, Number, Family, Parameter, Flag, Text) \
    KVYN_CHARACTER_WRITABLE(Type, Name, Number, Family, Parameter, Flag)
#define KVYN_CHARACTER_MIRROR(Type, Name, Number, Family, Parameter) LoadMirror(Name, Parameter);
    KVYN_CHARACTER_PROPERTIES(KVYN_CHARACTER_WRITABLE, KVYN_CHARACTER_ENUM, KVYN_CHARACTER_MIRROR)
#undef KVYN_CHARACTER_MIRROR
#undef KVYN_CHARACTER_ENUM
#undef KVYN_CHARACTER_WRITABLE
}

// ---- Construction -----------------------------------------------------------------------

KVynCharacterProperties::KVynCharacterProperties(KVynCharacter* pCharacter) : mCharacter(pCharacter), mValues() {
    // The array has no initialiser of its own. Slots that get no link property keep this null, and
    // GetLinkProperty returns it.
    for (KPropertyObjectList*& lLink : mLinkProperties) lLink = nullptr;

    // The list takes the declared properties by their numbers, which differ
    // from the declaration order.
    KProperty* lByNumber[kDeclaredPropertyCount + 1] = {};
// Entry 0 stays unused because the numbers start at 1. RollExtractionMode is declared before
// LeftUpLegRoll, yet its 64 places it after RightForeArmRollMode at 63. A number used twice would
// drop the earlier property and leave a null entry elsewhere.
#define KVYN_CHARACTER_NUMBER(Type, Name, Number, ...) lByNumber[Number] = &Name;
    KVYN_CHARACTER_PROPERTIES(KVYN_CHARACTER_NUMBER, KVYN_CHARACTER_NUMBER, KVYN_CHARACTER_NUMBER)
#undef KVYN_CHARACTER_NUMBER
    for (int i = 1; i <= kDeclaredPropertyCount; ++i) PropertyAddToList(lByNumber[i]);

#define KVYN_CHARACTER_WRITABLE(Type, Name, Number, Family, Parameter, Flag)                                   \
    Register(Name, #Name, &KVynCharacterProperties::Name##Get, &KVynCharacterProperties::Name##Set, Family, \
             nullptr);
#define KVYN_CHARACTER_ENUM(Type, Name, Number, Family, Parameter, Flag, Text)                                 \
    Register(Name, #Name, &KVynCharacterProperties::Name##Get, &KVynCharacterProperties::Name##Set, Family, \
             static_cast<KPropertyInfo::AsStringFunction>(&KVynCharacterProperties::Name##AsString));
// With no setter to register, a mirror is marked read-only as well; its value still arrives
// through LoadMirror.
#define KVYN_CHARACTER_MIRROR(Type, Name, Number, Family, Parameter)                                \
    Register(Name, #Name, &KVynCharacterProperties::Name##Get, nullptr, Family, nullptr); \
    Name.SetReadOnly(true);
    KVYN_CHARACTER_PROPERTIES(KVYN_CHARACTER_WRITABLE, KVYN_CHARACTER_ENUM, KVYN_CHARACTER_MIRROR)
#undef KVYN_CHARACTER_MIRROR
#undef KVYN_CHARACTER_ENUM
#undef KVYN_CHARACTER_WRITABLE
    Weight.GetPropertyInfo()->ModifyFlag(KPropertyInfo::kFlagAnimatable, true);
    SyncMode.ModifyPropertyFlag(kPropertyFlagScene, true);

    // Must follow the registration above, since parts of the reload go through the property's Set.
    // Virtual accessors reached from here are this class's own, even while a derived object is
    // being built.
    FilterSetToProperties();
    CreateLinkProperties();

    RegisterObjectList(SourceObject, "SourceObject", KPlug::kTypeOwned, KPlug::kDirectionSrc);
    RegisterObjectList(DestinationObject, "DestinationObject", KPlug::kTypeOwned, KPlug::kDirectionDst);
    RegisterObjectList(Actor, "Actor", KPlug::kTypeNone, KPlug::kDirectionSrc);
    RegisterObjectList(Character, "Character", KPlug::kTypeNone, KPlug::kDirectionSrc);
    RegisterObjectList(ControlSet, "ControlSet", KPlug::kTypeNone, KPlug::kDirectionSrc);
}

// Nothing to delete: mLinkProperties only points at lists that the property list owns.
KVynCharacterProperties::~KVynCharacterProperties() {}

// The animatable flag belongs to the property info, so it is set after the call that fills that
// info in.
template <class T, class Getter, class Setter>
void KVynCharacterProperties::Register(KPropertyTemplate<T>& pProperty, char const* pName, Getter pGetter,
                                       Setter pSetter, EFamily pFamily, KPropertyInfo::AsStringFunction pText) {
    KSetMemberPropertyInfo(this, pProperty, pName, pGetter, pSetter, pText);
    if (IsAnimatable(pFamily)) pProperty.GetPropertyInfo()->ModifyFlag(KPropertyInfo::kFlagAnimatable, true);
}

void KVynCharacterProperties::RegisterObjectList(KPropertyObjectList& pList, char const* pName, KPlug::kType pType,
                                                 uint32_t pDirection) {
    PropertyAddToList(&pList);
    pList.Init(nullptr);
    pList.SetPropertyInfo(pName, this, nullptr, nullptr);
    pList.SetFilter(KPlug_GetFilter(-1), pType);
    pList.SetPropertyType(kPropertyTypeObject);
    pList.SetContentSpec(1, -1);
    // The old direction bits are cleared first. With a plain OR, a list that started as a source
    // and is given kDirectionDst would end up as both.
    uint32_t const lDirectionMask = KPlug::kDirectionSrc | KPlug::kDirectionDst | KPlug::kDirectionSrcOneWay;
    pList.SetPlugFlags((pList.GetPlugFlags() & ~lDirectionMask) | pDirection);
}

// Walks all node ids and gives each named slot a list that can be connected from either side. A
// slot called "Hips" would get the property "HipsLink".
void KVynCharacterProperties::CreateLinkProperties() {
    KPlug::kDirection const lBoth = static_cast<KPlug::kDirection>(KPlug::kDirectionSrc | KPlug::kDirectionDst);
    for (int32_t lId = 0; lId < kCharacterNodeIdCount; ++lId) {
        char const* lSlotName = nullptr;
        // An id without a name is skipped, not treated as an error; it stays null in the array and
        // absent from the map.
        if (!KVynCharacter::GetCharacterGroupNameByElement(lId, lSlotName) || !lSlotName) continue;
        KString lName(lSlotName);
        lName += "Link";
        KPropertyObjectList* lList =
            KPropertyObjectList::Create(this, lName.ToChars(), KPlug::kTypeNone, -1, 1, lBoth, kPropertyFlagNone);
        if (!lList) continue;
        // Recorded in both directions, id to list and list to id; PlugNotify needs the second
        // because it is handed only the plug. Both entries must be made together.
        mLinkProperties[lId] = lList;
        mLinkPropertyIds[lList] = lId;
    }
}

// ---- Handler services -------------------------------------------------------------------

void KVynCharacterProperties::DefaultValueChanged(KVynUserProperty* pProperty) {
    if (mCharacter) mCharacter->PropertyDefaultValueChanged(pProperty);
}

KVynObject* KVynCharacterProperties::GetKVynObject() { return mCharacter; }

KPropertyObjectList* KVynCharacterProperties::GetLinkProperty(int pCharacterNodeId) const {
    if (pCharacterNodeId < 0 || pCharacterNodeId >= kCharacterNodeIdCount) return nullptr;
    return mLinkProperties[pCharacterNodeId];
}

int KVynCharacterProperties::GetLinkPropertyNodeId(KPlug const* pPlug) const {
    auto const lIt = mLinkPropertyIds.find(pPlug);
    return lIt == mLinkPropertyIds.end() ? -1 : lIt->second;
}

// ---- Connections ------------------------------------------------------------------------

namespace {

// The scene object behind a plug that is a property handler; null for any
// other plug.
KVynObject* HandlerObject(KPlug* pPlug) {
    if (!pPlug || !pPlug->Is(KVynPropertyHandler::StaticClassId())) return nullptr;
    return static_cast<KVynPropertyHandler*>(pPlug)->GetKVynObject();
}

}  // namespace

bool KVynCharacterProperties::PlugNotify(KPlugCallstack* pCallstack, kPlugAction pAction, KPlug* pPlug, int pIndex,
                                         KPlug* pOther, kConnectionType pType, KPlug* pThird) {
    bool const lList = pPlug && pPlug->Is(KPropertyObjectList::StaticClassId());
    // If the other side is not a control-set plug's property set, the link branch is not tried and
    // the call goes on to the base class.
    if (lList && mCharacter && pPlug == &ControlSet && pAction == kPlugSrcConnected) {
        // Only a control-set plug's set is taken for one.
        if (KVynControlSetPlug* lPlug = dynamic_cast<KVynControlSetPlug*>(HandlerObject(pOther))) {
            mCharacter->GetControlSet().FromPlug(lPlug);
            return false;
        }
    } else if (lList && mCharacter && (pAction == kPlugSrcConnected || pAction == kPlugSrcDisconnectBegin)) {
        // Changes on the other object lists, such as Actor, arrive here too; they have no slot id,
        // get -1 and pass on to the base class.
        int const lId = GetLinkPropertyNodeId(pPlug);
        // Stays null on a disconnection whatever the other plug is, and that null is what unbinds
        // the slot below.
        KVynNode* lNode = pAction == kPlugSrcConnected ? dynamic_cast<KVynNode*>(HandlerObject(pOther)) : nullptr;
        // A connection of anything but a node's set leaves the slot alone.
        if (lId >= 0 && (lNode || pAction == kPlugSrcDisconnectBegin)) {
            KVynCharacterLink lLink;
            // Starts from the slot's present link so that only mNode changes and whatever else the
            // link holds is carried over.
            lLink = mCharacter->mLinks[lId];
            lLink.mNode = lNode;
            // False: the link property reporting the change stays as it is.
            mCharacter->SetCharacterLink(lId, lLink, false);
            return false;
        }
    }
    return KVynPropertyHandler::PlugNotify(pCallstack, pAction, pPlug, pIndex, pOther, pType, pThird);
}

}  // namespace vynsdk_400
