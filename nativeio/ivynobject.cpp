#include "nativeio/ivynobject.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "kernel/strings/kstringlist.h"
#include "nativeio/ktemporaryfilemanager.h"
#include "object/kbuiltinproperties.h"
#include "object/kdatatype.h"
#include "object/kobjectlist.h"
#include "object/kobjectregistry.h"
#include "object/kobjectset.h"
#include "object/kproperty.h"

namespace vynsdk_400 {

// The slash at the end matters, since CreateStorable puts the field name straight after it: the
// field "Model" gives the group "VynStorable/Model".
char const* const kVynStorableGroup = "VynStorable/";

namespace {

char const* const kProperties60 = "Properties60";
char const* const kProperties = "Properties";
char const* const kProperty = "Property";
// Written into the older property block, and also the lowest version that ReadPropertiesV5
// accepts, so raising it makes blocks written earlier unreadable.
int const kPropertiesVersion = 100;
// Longest type or field name that names a storable creator.
size_t const kMaxStorableNameLength = 256;

// Registered names ending in "&xyz&" are kept without those five characters.
bool HasAmpersandSuffix(char const* pName, size_t pLength) {
    // The length test comes first because the character five from the end is looked at.
    // "A::B&123&" passes and is kept as "A::B".
    return pLength > 4 && pName[pLength - 1] == '&' && pName[pLength - 5] == '&';
}

IVynStorable* StorableOf(IKObject* pObject) {
    // The query hands back an untyped pointer, so the cast holds only if IQuery has already
    // adjusted it to the interface asked for, as IVynObject::IQuery does for IPWObjectHolder.
    // Callers take null to mean that the object lacks this interface.
    return static_cast<IVynStorable*>(IQUERYFNC(pObject, IVynStorable::kInterfaceId, 0));
}

KObject* KObjectOf(IKObject* pObject) {
    return static_cast<KObject*>(IQUERYFNC(pObject, KObject::kInterfaceId, 0));
}

char const* TextOrEmpty(char const* pText) { return pText ? pText : ""; }

// Truncation toward zero that saturates instead of overflowing.
int TruncateToInt(double pValue) {
    // Converting a double outside the int range is undefined in C++, so NaN and both limits are
    // handled before the cast. -2.7 gives -2, 3e9 gives 2147483647 and NaN gives 0.
    double lTrunc = std::trunc(pValue);
    if (std::isnan(lTrunc)) return 0;
    if (lTrunc >= 2147483647.0) return 2147483647;
    if (lTrunc <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(lTrunc);
}

// One property value as the records carry it: up to four numbers, a time
// or a text.
struct Value {
    // Single numbers sit in mD[0], vectors and colours run on from there. Components that nobody
    // fills keep their starting value, which FieldWriteProperty uses for a missing fourth one.
    double mD[4] = {0.0, 0.0, 0.0, 0.0};
    KTime mTime;
    KString mText;
};

// A numeric value of a storage of pType that moves pSize bytes, read by
// pRead(buffer, size) into a buffer of exactly that size, so a storage of
// any kind is never read into the wrong shape. False when the storage is of
// no numeric record kind, of another size, or pRead fails.
template <class Read>
bool ReadNumeric(kPropertyType pType, int pSize, Value& pValue, Read const& pRead) {
    switch (pType) {
        case kPropertyTypeInt:
        case kPropertyTypeEnum: {
            int lInt = 0;
            if (pSize != static_cast<int>(sizeof lInt) || !pRead(&lInt, pSize)) return false;
            pValue.mD[0] = lInt;
            return true;
        }
        case kPropertyTypeBool:
        case kPropertyTypeAction: {
            bool lBool = false;
            if (pSize != static_cast<int>(sizeof lBool) || !pRead(&lBool, pSize)) return false;
            pValue.mD[0] = lBool ? 1.0 : 0.0;
            return true;
        }
        case kPropertyTypeFloat: {
            float lFloat = 0.0f;
            if (pSize != static_cast<int>(sizeof lFloat) || !pRead(&lFloat, pSize)) return false;
            pValue.mD[0] = lFloat;
            return true;
        }
        case kPropertyTypeDouble: return pSize == static_cast<int>(sizeof(double)) && pRead(&pValue.mD[0], pSize);
        case kPropertyTypeTime:
            // The time itself is kept whole in mTime, which is what the writers use; mD[0] is a
            // copy of its count as a plain number.
            if (pSize != static_cast<int>(sizeof(KTime)) || !pRead(&pValue.mTime, pSize)) return false;
            pValue.mD[0] = static_cast<double>(pValue.mTime.Get());
            return true;
        case kPropertyTypeVector3D:
        case kPropertyTypeColorRGB:
        case kPropertyTypeVector4D:
        case kPropertyTypeColorRGBA:
            // The size, not the type, decides how many components arrive. Anything but three or
            // four doubles is refused, since mD has room for four; with three, mD[3] stays as the
            // caller left it.
            if (pSize != static_cast<int>(3 * sizeof(double)) && pSize != static_cast<int>(4 * sizeof(double)))
                return false;
            return pRead(pValue.mD, pSize);
        default: return false;
    }
}

// The property's current value; false when the storage is of none of the
// record kinds.
bool GetValue(KProperty* pProperty, Value& pValue) {
    kPropertyType const lType = pProperty->GetPropertyType();
    if (lType == kPropertyTypeCharPtr || lType == kPropertyTypeString) {
        pValue.mText = pProperty->AsString();
        return true;
    }
    // ReadNumeric has compared GetDataSize with the buffer before it calls this, which is why the
    // size argument can be ignored here.
    return ReadNumeric(lType, pProperty->GetDataSize(), pValue, [pProperty](void* pBuffer, int) {
        pProperty->GetData(pBuffer, 0, nullptr, nullptr);
        return true;
    });
}

// A record's numeric value converted to a storage of pType that moves
// pSize bytes, handed to pWrite(buffer, size); false for a storage of no
// numeric kind, or of another size.
template <class Write>
bool WriteNumeric(kPropertyType pType, int pSize, Value const& pValue, Write const& pWrite) {
    // Each case converts into a local of the storage's own type and writes it only when the size
    // fits that type, so a storage of an unexpected size is left untouched.
    switch (pType) {
        case kPropertyTypeInt:
        case kPropertyTypeEnum: {
            int lInt = TruncateToInt(pValue.mD[0]);
            if (pSize == static_cast<int>(sizeof lInt)) pWrite(&lInt, pSize);
            return true;
        }
        case kPropertyTypeBool:
        case kPropertyTypeAction: {
            bool lBool = pValue.mD[0] != 0.0;
            if (pSize == static_cast<int>(sizeof lBool)) pWrite(&lBool, pSize);
            return true;
        }
        case kPropertyTypeFloat: {
            float lFloat = static_cast<float>(pValue.mD[0]);
            if (pSize == static_cast<int>(sizeof lFloat)) pWrite(&lFloat, pSize);
            return true;
        }
        case kPropertyTypeDouble: {
            double lDouble = pValue.mD[0];
            if (pSize == static_cast<int>(sizeof lDouble)) pWrite(&lDouble, pSize);
            return true;
        }
        case kPropertyTypeTime: {
            // A time storage takes mTime and ignores mD[0].
            KTime lTime = pValue.mTime;
            if (pSize == static_cast<int>(sizeof lTime)) pWrite(&lTime, pSize);
            return true;
        }
        case kPropertyTypeVector3D:
        case kPropertyTypeColorRGB:
        case kPropertyTypeVector4D:
        case kPropertyTypeColorRGBA: {
            // The copy gives pWrite a buffer it may take as non-const, while pValue stays const.
            // With a size of three doubles the fourth is not passed on.
            double lValues[4] = {pValue.mD[0], pValue.mD[1], pValue.mD[2], pValue.mD[3]};
            if (pSize == static_cast<int>(3 * sizeof(double)) || pSize == static_cast<int>(4 * sizeof(double)))
                pWrite(lValues, pSize);
            return true;
        }
        default: return false;
    }
}

// Sets the property from a record's value, converted to its storage.
void SetValue(KProperty* pProperty, Value const& pValue) {
    kPropertyType const lType = pProperty->GetPropertyType();
    if (lType == kPropertyTypeCharPtr || lType == kPropertyTypeString) {
        pProperty->SetString(pValue.mText);
        return;
    }
    WriteNumeric(lType, pProperty->GetDataSize(), pValue,
                 [pProperty](void* pBuffer, int) { pProperty->SetData(pBuffer, 0, nullptr, nullptr); });
}

bool IsStored(KProperty* pProperty) { return pProperty && !pProperty->GetPropertyFlag(kPropertyFlagNotSavable); }

// A built-in's value as GetValue reads its property, without making it;
// false for a slot whose value is not of a numeric record kind.
bool GetBuiltInValue(KObject& pOwner, int pSlot, Value& pValue) {
    // The owner must have a built-in table; WritePropertiesV6 checks that before it comes here.
    // Type and size are taken from the table, and a failing BuiltInGetData makes the result false.
    KBuiltInProperty const& lEntry = pOwner.GetBuiltInProperties()->Get(pSlot);
    return ReadNumeric(lEntry.mType, lEntry.mDataSize, pValue,
                       [&pOwner, pSlot](void* pBuffer, int pSize) { return pOwner.BuiltInGetData(pSlot, pBuffer, pSize); });
}

// A record's value, as its type code writes it.
void WriteRecordValue(IVynObject& pFile, kPropertyType pCode, Value const& pValue) {
    // The code decides how many values follow the flags: one for a number, text or time, three or
    // four for vectors and colours. A code without a case writes nothing, and ReadPropertyRecordV6
    // reads nothing for it, so the two switches must keep the same cases.
    switch (pCode) {
        case kPropertyTypeInt:
        case kPropertyTypeEnum: pFile.FieldWriteI(TruncateToInt(pValue.mD[0])); break;
        case kPropertyTypeBool:
        case kPropertyTypeAction: pFile.FieldWriteI(pValue.mD[0] != 0.0 ? 1 : 0); break;
        case kPropertyTypeDouble: pFile.FieldWriteD(pValue.mD[0]); break;
        case kPropertyTypeCharPtr:
        case kPropertyTypeString: pFile.FieldWriteC(pValue.mText); break;
        case kPropertyTypeTime: pFile.FieldWriteT(pValue.mTime); break;
        case kPropertyTypeVector4D:
        case kPropertyTypeColorRGBA:
            for (int i = 0; i < 4; ++i) pFile.FieldWriteD(pValue.mD[i]);
            break;
        case kPropertyTypeVector3D:
        case kPropertyTypeColorRGB:
            for (int i = 0; i < 3; ++i) pFile.FieldWriteD(pValue.mD[i]);
            break;
        default: break;
    }
}

// Each stand-in of pOwner in pList becomes its property (made for that).
void ResolveStandIns(KArrayTemplate<KProperty*>& pList, KObject* pOwner) {
    for (int i = 0; i < pList.GetCount(); ++i)
        if (KObject::IsUnmadeEntry(pList[i]))
            pList[i] = pOwner ? pOwner->GetBuiltInProperty(KObject::SlotOfEntry(pList[i])) : nullptr;
}

// The type code a record of the property is written with.
kPropertyType RecordCode(KProperty* pProperty) {
    // An animatable property is described by its data type, any other by its property type. The
    // reader makes the same split on the 'A' flag, so the code it derives matches the values
    // written.
    return pProperty->IsAnimatable() ? DataTypeToPropertyType(pProperty->GetPropertyDataType())
                                     : pProperty->GetPropertyType();
}

// Writer and reader both use this test to choose between an item list and a minimum and maximum at
// the end of a user property's record, so they must go on sharing it.
bool IsEnumDataType(KProperty* pProperty) { return pProperty->GetPropertyDataType() == KDataTypeEnum::DataType; }

// A name the storable group may hold: not empty, bounded, one level only.
bool IsStorableName(char const* pName) {
    if (!pName || !*pName) return false;
    // Looking one character past the limit tells a name of 256 characters, which is accepted, from
    // a longer one, without scanning all of a huge text.
    size_t lLength = strnlen(pName, kMaxStorableNameLength + 1);
    if (lLength > kMaxStorableNameLength) return false;
    for (size_t i = 0; i < lLength; ++i) {
        // As unsigned char, bytes from 0x80 up are not mistaken for control characters where char
        // is signed.
        unsigned char lChar = static_cast<unsigned char>(pName[i]);
        if (lChar == '/' || lChar == '\\' || lChar < 0x20) return false;
    }
    return true;
}

void CopyBounded(char* pOut, int pOutSize, char const* pText) {
    if (!pOut || pOutSize < 1) return;
    // One byte is kept for the terminating zero, so "Cube" copied into a buffer of 4 arrives as
    // "Cub". pText must not be null.
    size_t lRoom = static_cast<size_t>(pOutSize) - 1;
    size_t lLength = strnlen(pText, lRoom);
    memcpy(pOut, pText, lLength);
    pOut[lLength] = 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Life cycle and interfaces

IVynObject::IVynObject()
    : mPersistOnlyThese(false),
      mBeforeVersion6(false),
      mConvertImageToTiff(false),
      mSaveAs(false),
      mCleanup(nullptr),
      mSkipEmbedWarning{false, false, false, false} {}

// Names and handles are let go before the file is closed. The clean-up array is deleted, but not
// the objects it points to. After KVynCloseObjectLayer the ProjectClose here is a second call,
// whose result is ignored; without it, this is the call that closes the file.
IVynObject::~IVynObject() {
    mPersisted.clear();
    mPersistSelection.clear();
    mRegistry.Clear();
    delete mCleanup;
    mCleanup = nullptr;
    ProjectClose();
}

// The caller owns the result and frees it with Destroy, as KVynCloseObjectLayer does.
IVynObject* KVynObjectCreate() { return new IVynObject; }

void* IVynObject::IQuery(unsigned long pInterfaceId, int) {
    switch (pInterfaceId) {
        // The cast is needed because the IPWObjectHolder part may lie at another address than the
        // object itself.
        case IPWObjectHolder::kInterfaceId: return static_cast<IPWObjectHolder*>(this);
        case 0:
        case kInterfaceId: return this;
        default: return nullptr;
    }
}

void IVynObject::Destroy(int) { delete this; }

bool IVynObject::FieldReadEmbeddedFile(KString& pFileName, KString& pRelativeFileName, char const* pMediaDirectory,
                                       bool* pWritten) {
    bool lWritten = false;
    bool lResult = KVyn::FieldReadEmbeddedFile(pFileName, pRelativeFileName, pMediaDirectory, &lWritten);
    // The temporary file manager is told of the file only on success, together with whether this
    // call wrote it. A local flag is used because pWritten may be null; the caller's flag is
    // filled in on failure too.
    if (lResult) GetTempFileManager()->AddFile(pFileName, lWritten);
    if (pWritten) *pWritten = lWritten;
    return lResult;
}

void IVynObject::SetSkipEmbedWarningMessage(kVynEmbedType pType, bool pValue) {
    // A type outside 0 to 3 would index past the four flags, so it is ignored here and reads as
    // false below.
    if (pType >= 0 && pType <= 3) mSkipEmbedWarning[pType] = pValue;
}

bool IVynObject::GetSkipEmbedWarningMessage(kVynEmbedType pType) const {
    return pType >= 0 && pType <= 3 && mSkipEmbedWarning[pType];
}

// ---------------------------------------------------------------------------
// Name registry

void IVynObject::ObjectRegister(char const* pName, IKObject* pObject) {
    if (!pName) return;
    if (!strstr(pName, "::")) {
        mRegistry.Add(pName, pObject);
        return;
    }
    size_t lLength = strlen(pName);
    // A name with "::" can be registered under two names: the name itself, without its suffix if
    // it has one, and the object's label. "Model::Cube&123&" is added as "Model::Cube".
    bool lCut = HasAmpersandSuffix(pName, lLength);
    if (lCut) mRegistry.Add(std::string(pName, lLength - 5).c_str(), pObject);
    if (KObject* lObject = KObjectOf(pObject)) {
        KString lLabel = lObject->GetObjectLabelName(true);
        // The label is added only if it is shorter than the name given and still free, so an
        // object already known by that label keeps it.
        if (!lLabel.IsEmpty() && lLabel.GetLen() < lLength && !mRegistry.Get(lLabel)) mRegistry.Add(lLabel, pObject);
    }
    if (!lCut) mRegistry.Add(pName, pObject);
}

void IVynObject::ObjectNameUnregister(char const* pName) { mRegistry.Remove(pName); }

void IVynObject::ObjectUnregister(IKObject* pObject) { mRegistry.RemoveObject(pObject); }

IKObject* IVynObject::ObjectFetch(char const* pName) const {
    if (!pName) return nullptr;
    // The suffix is cut just as ObjectRegister cuts it, so a reference written with the suffix
    // reaches the entry kept without it. Names without "::" are looked up unchanged in both
    // places.
    size_t lLength = strlen(pName);
    if (strstr(pName, "::") && HasAmpersandSuffix(pName, lLength))
        return mRegistry.Get(std::string(pName, lLength - 5).c_str());
    return mRegistry.Get(pName);
}

// ---------------------------------------------------------------------------
// References

void IVynObject::FieldWriteObjectReference(char const* pFieldName, IKObject* pObject) {
    FieldWriteBegin(pFieldName);
    FieldWriteObjectReference(pObject);
    FieldWriteEnd();
}

void IVynObject::FieldWriteObjectReference(IKObject* pObject) {
    // A KObject is written by its reference name, any other storable by its storable name. An
    // object that is neither adds no value, and the field stays empty.
    if (KObject* lObject = KObjectOf(pObject)) {
        FieldWriteC(lObject->GetObjectReferenceName());
    } else if (IVynStorable* lStorable = StorableOf(pObject)) {
        FieldWriteC(TextOrEmpty(lStorable->GetStorableObjectName()));
    }
}

// The name is resolved at once through the registry, so an object has to be registered before a
// reference to it is read.
IKObject* IVynObject::FieldReadObjectReference() { return ObjectFetch(FieldReadC()); }

IKObject* IVynObject::FieldReadObjectReference(char const* pFieldName) {
    // A field that was not begun must not be ended, hence the return before FieldReadEnd.
    if (!FieldReadBegin(pFieldName)) return nullptr;
    IKObject* lObject = FieldReadObjectReference();
    FieldReadEnd();
    return lObject;
}

IKObject* IVynObject::FieldReadObjectReferenceAppend(char const* pSuffix) {
    KString lName(FieldReadC());
    lName += TextOrEmpty(pSuffix);
    return ObjectFetch(lName);
}

IKObject* IVynObject::FieldReadObjectReferenceAppend(char const* pFieldName, char const* pSuffix) {
    if (!FieldReadBegin(pFieldName)) return nullptr;
    IKObject* lObject = FieldReadObjectReferenceAppend(pSuffix);
    FieldReadEnd();
    return lObject;
}

// ---------------------------------------------------------------------------
// Generic objects

bool IVynObject::FieldWriteObjectBegin(IKObject* pObject) {
    IVynStorable* lStorable = StorableOf(pObject);
    // Nothing has been opened when this returns false, so FieldWriteObjectEnd is owed only after
    // true.
    if (!lStorable) return false;
    KObject* lObject = KObjectOf(pObject);
    KString lName = lObject ? lObject->GetObjectReferenceName() : KString(TextOrEmpty(lStorable->GetStorableObjectName()));
    KVyn::FieldWriteObjectBegin(TextOrEmpty(lStorable->GetStorableFieldName()), lName,
                                lStorable->GetStorableTypeName());
    return true;
}

bool IVynObject::FieldWriteObject(IKObject* pObject) {
    if (!FieldWriteObjectBegin(pObject)) return false;
    bool lResult = StorableOf(pObject)->Store(this, kStageStore);
    // Runs whether or not Store succeeded, so a failing object still closes its field and block.
    FieldWriteObjectEnd();
    return lResult;
}

IKObject* IVynObject::CreateStorable(char const* pFieldName, char const* pType, char const* pObjectName) {
    // The file chooses only an entry inside the storable group, never
    // another group, so no other creator is reachable from file content.
    if (!IsStorableName(pFieldName) || !IsStorableName(pType)) return nullptr;
    KString lGroup = KString(kVynStorableGroup) + pFieldName;
    return Object_Create(lGroup, pType, nullptr, pObjectName, nullptr, 0);
}

bool IVynObject::FieldReadBeginObject(IKObject* pObject, char const* pFieldName, int pStage) {
    if (!FieldReadBegin(pFieldName)) return false;
    if (!FieldReadBlockBegin()) {
        FieldReadEnd();
        return false;
    }
    // The result says only that the block is open: it is true even if the object is not storable
    // or Retrieve failed, and the caller then owes FieldReadEndObject. After false nothing is left
    // open.
    if (IVynStorable* lStorable = StorableOf(pObject)) {
        if (lStorable->Retrieve(this, pStage)) MarkObjectAsPersisted(lStorable->GetStorableObjectName(), pObject);
    }
    return true;
}

IKObject* IVynObject::FieldReadBeginObject(char const* pFieldName, int pStage) {
    return FieldReadBeginObjectAppend("", pFieldName, nullptr, 0, pStage, nullptr);
}

IKObject* IVynObject::FieldReadBeginObject(char const* pFieldName, int pStage, bool* pFound) {
    return FieldReadBeginObjectAppend("", pFieldName, nullptr, 0, pStage, pFound);
}

IKObject* IVynObject::FieldReadBeginObject(char const* pFieldName, char* pNameOut, int pNameOutSize, int pStage,
                                           bool* pFound) {
    return FieldReadBeginObjectAppend("", pFieldName, pNameOut, pNameOutSize, pStage, pFound);
}

IKObject* IVynObject::FieldReadBeginObjectAppend(char const* pSuffix, char const* pFieldName, int pStage,
                                                 bool* pFound) {
    return FieldReadBeginObjectAppend(pSuffix, pFieldName, nullptr, 0, pStage, pFound);
}

IKObject* IVynObject::FieldReadBeginObjectAppend(char const* pSuffix, char const* pFieldName, char* pNameOut,
                                                 int pNameOutSize, int pStage, bool* pFound) {
    if (pFound) *pFound = false;
    if (!FieldReadBegin(pFieldName)) return nullptr;
    // Copied at once, because further texts of the block are read before the name is last used.
    std::string lName(FieldReadC());
    std::string const lSuffix(TextOrEmpty(pSuffix));
    // The suffix is removed as often as it occurs at the end, then added once for the key:
    // "Cube_L_L" with "_L" gives the name "Cube" and the key "Cube_L". An empty suffix has to be
    // skipped, since it would match for ever.
    if (!lSuffix.empty()) {
        while (lName.size() >= lSuffix.size() &&
               lName.compare(lName.size() - lSuffix.size(), lSuffix.size(), lSuffix) == 0)
            lName.resize(lName.size() - lSuffix.size());
    }
    std::string const lKey = lName + lSuffix;
    // Known objects are looked up only when the caller passes pFound and so can tell the two
    // outcomes apart. Without it a new object is created each time.
    IKObject* lKnown = pFound ? mRegistry.Get(lKey.c_str()) : nullptr;
    if (!FieldReadBlockBegin()) {
        FieldReadEnd();
        return nullptr;
    }
    // The known object is returned without a Retrieve, but with its block open, so the caller
    // still reads what it wants from it and calls FieldReadEndObject.
    if (lKnown) {
        *pFound = true;
        return lKnown;
    }
    KString lType(FieldReadC("Type", "Default"));
    if (lType.IsEmpty()) lType = "Default";
    IKObject* lObject = CreateStorable(pFieldName, lType, lName.c_str());
    IVynStorable* lStorable = StorableOf(lObject);
    if (!lObject || !lStorable || !lStorable->Retrieve(this, pStage)) {
        // The object is not registered yet, so no name is left pointing to it. Block and field are
        // closed as well: after null the caller has nothing to end.
        if (lObject) lObject->Destroy(0);
        FieldReadEndObject();
        return nullptr;
    }
    CopyBounded(pNameOut, pNameOutSize, lName.c_str());
    // The registry gets the key with the suffix, while the object, pNameOut and the persisted mark
    // use the name without it.
    mRegistry.Add(lKey.c_str(), lObject);
    MarkObjectAsPersisted(lName.c_str(), lObject);
    return lObject;
}

IKObject* IVynObject::FieldReadBeginObjectWithDuplicate(char const* pFieldName, int pStage, IKObject** pDuplicate) {
    if (pDuplicate) *pDuplicate = nullptr;
    if (!FieldReadBegin(pFieldName)) return nullptr;
    KString lName(FieldReadC());
    if (!FieldReadBlockBegin()) {
        FieldReadEnd();
        return nullptr;
    }
    KString lType(FieldReadC("Type", "Default"));
    if (lType.IsEmpty()) lType = "Default";
    IKObject* lObject = CreateStorable(pFieldName, lType, lName);
    IVynStorable* lStorable = StorableOf(lObject);
    // These two types go by the name the new object gives itself, not by the one in the file, so
    // both the search for a duplicate and the registration below use that name.
    if (lStorable && (lType == "BindPose" || lType == "RestPose")) lName = TextOrEmpty(lStorable->GetStorableObjectName());
    if (pDuplicate) {
        *pDuplicate = mRegistry.Get(lName);
        // The older object gives up the name before the new one retrieves itself, so a look-up of
        // that name no longer finds it; the caller has it through pDuplicate. Without pDuplicate
        // no search is made.
        if (*pDuplicate) mRegistry.Remove(lName);
    }
    if (lStorable && lStorable->Retrieve(this, pStage)) {
        mRegistry.Add(lName, lObject);
        MarkObjectAsPersisted(lName, lObject);
        return lObject;
    }
    if (lObject) lObject->Destroy(0);
    // A model that cannot be created or retrieved is replaced by one of type "Null" under the same
    // name. It is returned with the block open, like a normal result, but is not marked as
    // persisted.
    if (KString(TextOrEmpty(pFieldName)).CompareNoCase("Model") == 0) {
        if (IKObject* lNull = CreateStorable(pFieldName, "Null", lName)) {
            mRegistry.Add(lName, lNull);
            return lNull;
        }
    }
    FieldReadEndObject();
    return nullptr;
}

void IVynObject::FieldReadEndObject() {
    // The block is closed before the field that holds it, the reverse of how they were opened.
    FieldReadBlockEnd();
    FieldReadEnd();
}

// ---------------------------------------------------------------------------
// Property lists: writing

void IVynObject::FieldWritePropertiesList(KArrayTemplate<KProperty*>& pList, KObject* pOwner) {
    if (mBeforeVersion6) {
        ResolveStandIns(pList, pOwner);
        WritePropertiesV5(pList);
    } else {
        WritePropertiesV6(pList, pOwner);
    }
}

void IVynObject::FieldWritePropertiesObject(IKObject* pObject) {
    KObject* lObject = KObjectOf(pObject);
    if (!lObject) return;
    KArrayTemplate<KProperty*> lList;
    for (int i = 0; i < lObject->GetPropertyCount(); ++i) lList.Add(lObject->GetProperty(i));
    FieldWritePropertiesList(lList);
}

void IVynObject::WritePropertiesV6(KArrayTemplate<KProperty*>& pList, KObject* pOwner) {
    FieldWriteBegin(kProperties60);
    FieldWriteBlockBegin();
    for (int i = 0; i < pList.GetCount(); ++i) {
        KProperty* const lEntry = pList[i];
        if (!KObject::IsUnmadeEntry(lEntry)) {
            if (IsStored(lEntry)) WritePropertyV6(lEntry);
        } else if (pOwner && pOwner->GetBuiltInProperties()) {
            WriteBuiltInV6(*pOwner, KObject::SlotOfEntry(lEntry));
        }
    }
    FieldWriteBlockEnd();
    FieldWriteEnd();
}

// A record holds the name, the type name, the flags and the value, and for a user property then
// its enum items or its minimum and maximum. ReadPropertyRecordV6 takes them by position, so their
// order must not change.
void IVynObject::WritePropertyV6(KProperty* pProperty) {
    bool const lAnimatable = pProperty->IsAnimatable();
    kPropertyType const lCode = RecordCode(pProperty);
    char const* lTypeName = nullptr;
    if (lAnimatable) {
        KDataType* lDataType = pProperty->GetPropertyDataType();
        // The reader looks up an animatable record's type with KDataTypeGet, so the data type's
        // own name is written; the property type name stands in when there is none.
        lTypeName = lDataType ? lDataType->GetName() : nullptr;
    }
    if (!lTypeName) lTypeName = pProperty->GetPropertyTypeName();
    // Room for all three letters and the zero: an animated user property gives "A+U". The reader
    // searches for each letter, so their order does not matter.
    char lFlags[4];
    int lFlagCount = 0;
    if (lAnimatable) {
        lFlags[lFlagCount++] = 'A';
        if (pProperty->IsAnimated()) lFlags[lFlagCount++] = '+';
    }
    if (pProperty->IsUserProperty()) lFlags[lFlagCount++] = 'U';
    lFlags[lFlagCount] = 0;

    FieldWriteBegin(kProperty);
    FieldWriteC(TextOrEmpty(pProperty->GetPropertyName()));
    FieldWriteC(TextOrEmpty(lTypeName));
    FieldWriteC(lFlags);

    Value lValue;
    if (lAnimatable) {
        GetValue(pProperty, lValue);
    } else {
        switch (lCode) {
            case kPropertyTypeInt:
            case kPropertyTypeBool:
            case kPropertyTypeDouble:
            case kPropertyTypeEnum:
            // AsDouble lets the property convert its own storage to a number, whereas GetValue
            // copies the storage as it is.
            case kPropertyTypeAction: lValue.mD[0] = pProperty->AsDouble(); break;
            case kPropertyTypeCharPtr:
            case kPropertyTypeString: lValue.mText = pProperty->AsString(); break;
            default: GetValue(pProperty, lValue); break;
        }
    }
    WriteRecordValue(*this, lCode, lValue);
    if (pProperty->IsUserProperty()) {
        if (IsEnumDataType(pProperty)) {
            if (KStringList* lItems = pProperty->GetEnumStringList(false)) {
                KString lText;
                lItems->GetText(lText);
                FieldWriteC(lText);
            }
        } else {
            FieldWriteD(pProperty->GetPropertyMin());
            FieldWriteD(pProperty->GetPropertyMax());
        }
    }
    FieldWriteEnd();
}

// A built-in's record as WritePropertyV6 writes its property: neither
// animatable nor a user property (the table says; otherwise it is made).
void IVynObject::WriteBuiltInV6(KObject& pOwner, int pSlot) {
    KBuiltInProperty const& lEntry = pOwner.GetBuiltInProperties()->Get(pSlot);
    int const lKinds = KPropertyInfo::kFlagAnimatable | KPropertyInfo::kFlagUser;
    if ((lEntry.mInfoFlags & lKinds) || (lEntry.mFlags & kPropertyFlagNotSavable)) {
        // A slot that is not savable writes nothing at all; an animatable or user one is made and
        // written as a full property.
        if (!(lEntry.mFlags & kPropertyFlagNotSavable)) WritePropertyV6(pOwner.GetBuiltInProperty(pSlot));
        return;
    }
    Value lValue;
    // If the value cannot be read from a slot that has data, the property is made and writes
    // itself. A slot without data goes on and is written with the empty value.
    if (!GetBuiltInValue(pOwner, pSlot, lValue) && lEntry.mDataSize > 0) {
        if (KProperty* lProperty = pOwner.GetBuiltInProperty(pSlot)) WritePropertyV6(lProperty);
        return;
    }
    FieldWriteBegin(kProperty);
    FieldWriteC(lEntry.mName);
    kPropertyType const lCode = lEntry.mType;
    // A type outside the table of names takes entry 0 instead of reading past its end.
    FieldWriteC(kPropertyTypeNames[lCode >= 0 && lCode < kPropertyTypeCount ? lCode : 0]);
    // The empty text keeps the place of the flags; without it the reader would take the value for
    // them.
    FieldWriteC("");
    WriteRecordValue(*this, lCode, lValue);
    FieldWriteEnd();
}

void IVynObject::WritePropertiesV5(KArrayTemplate<KProperty*>& pList) {
    FieldWriteBegin(kProperties);
    FieldWriteBlockBegin();
    FieldWriteBegin("Version");
    FieldWriteI(kPropertiesVersion);
    FieldWriteEnd();
    for (int i = 0; i < pList.GetCount(); ++i) {
        // Each property is a field of its own name with no type beside it, so the reader needs a
        // list with the same properties to make sense of the values.
        if (IsStored(pList[i])) FieldWriteProperty(pList[i]);
    }
    FieldWriteBlockEnd();
    FieldWriteEnd();
}

bool IVynObject::FieldWriteProperty(KProperty* pProperty) {
    if (!IsStored(pProperty) || pProperty->IsAnimatable()) return false;
    FieldWriteBegin(TextOrEmpty(pProperty->GetPropertyName()));
    bool lResult = true;
    Value lValue;
    switch (pProperty->GetPropertyType()) {
        case kPropertyTypeInt:
        case kPropertyTypeBool:
        case kPropertyTypeEnum: FieldWriteI(pProperty->AsInteger()); break;
        case kPropertyTypeDouble: FieldWriteD(pProperty->AsDouble()); break;
        case kPropertyTypeTime:
            GetValue(pProperty, lValue);
            FieldWriteT(lValue.mTime);
            break;
        case kPropertyTypeString: FieldWriteC(pProperty->AsString()); break;
        case kPropertyTypeVector4D:
        case kPropertyTypeVector3D:
            // A four-component property may be stored as three doubles, and GetValue then leaves
            // mD[3] alone: 1, 2, 3 is written as 1, 2, 3, 1.
            lValue.mD[3] = 1.0;
            GetValue(pProperty, lValue);
            for (int i = 0; i < (pProperty->GetPropertyType() == kPropertyTypeVector4D ? 4 : 3); ++i)
                FieldWriteD(lValue.mD[i]);
            break;
        case kPropertyTypeColorRGB:
        case kPropertyTypeColorRGBA:
            GetValue(pProperty, lValue);
            for (int i = 0; i < (pProperty->GetPropertyType() == kPropertyTypeColorRGBA ? 4 : 3); ++i)
                FieldWriteD(lValue.mD[i]);
            break;
        case kPropertyTypeObject:
        case kPropertyTypeReference: break;
        // The field has already been begun, so it is still ended below and stays in the file
        // without a value.
        default: lResult = false; break;
    }
    FieldWriteEnd();
    return lResult;
}

// ---------------------------------------------------------------------------
// Property lists: reading

bool IVynObject::FieldReadPropertiesList(KArrayTemplate<KProperty*>& pList, KObject* pOwner) {
    if (mBeforeVersion6) {
        // That form reads every stored property of the list by its name.
        ResolveStandIns(pList, pOwner);
        ReadPropertiesV5(pList);
    } else
        ReadPropertiesV6(pList, pOwner);
    // True as well when the file has no property block; the properties then keep the values they
    // had.
    return true;
}

bool IVynObject::FieldReadPropertiesObject(IKObject* pObject) {
    KObject* lObject = KObjectOf(pObject);
    if (!lObject) return true;
    KArrayTemplate<KProperty*> lList;
    for (int i = 0; i < lObject->GetPropertyCount(); ++i) lList.Add(lObject->GetProperty(i));
    // Passing the owner lets records with unknown names create new properties on it. Those are not
    // added to lList, which is a snapshot taken beforehand.
    return FieldReadPropertiesList(lList, lObject);
}

// Finds the property of a record's name in a list, first of a name winning,
// by a search in the list's by-name order. That order is the layer's: it is
// kept from one list to the next while the lists hold the same names (the
// same name texts, still in order), so lists of one kind are sorted once.
// The properties the records create go into a map of their own, made only
// when one is.
class IVynObject::PropertyIndex {
public:
    // pOwner: whose built-in slots the list's stand-ins are.
    PropertyIndex(KArrayTemplate<KProperty*>& pList, KObject* pOwner, std::vector<char const*>& pNames,
                  std::vector<int>& pOrder, std::vector<char>& pFirst)
        : mList(pList), mOwner(pOwner), mNames(pNames), mOrder(pOrder), mFirst(pFirst) {}

    KProperty* Find(char const* pName) {
        // The order is prepared at the first search, so a block without records costs no sorting.
        if (!mReady) Prepare();
        // Files list an object's properties in the object's order: the entry
        // after the last one found is tried first.
        if (mNext < mNames.size() && mFirst[mNext] && strcmp(mNames[mNext], pName) == 0) return mList[static_cast<int>(mNext++)];
        // lower_bound stops at the first entry of a run of equal names, and such runs are ordered
        // by place, so the earliest property in the list is the one returned.
        auto lAt = std::lower_bound(mOrder.begin(), mOrder.end(), pName,
                                    [this](int pIndex, char const* pKey) { return strcmp(mNames[pIndex], pKey) < 0; });
        if (lAt != mOrder.end() && strcmp(mNames[*lAt], pName) == 0) {
            mNext = static_cast<size_t>(*lAt) + 1;
            return mList[*lAt];
        }
        // Properties made from earlier records are looked at last. A name the file repeats then
        // finds the property already created instead of making another.
        if (!mCreated.empty()) {
            auto lFound = mCreated.find(pName);
            if (lFound != mCreated.end()) return lFound->second;
        }
        return nullptr;
    }
    void AddCreated(KProperty* pProperty) { mCreated.emplace(pProperty->GetPropertyName(), pProperty); }

private:
    char const* NameOf(KProperty* pProperty) const {
        if (!pProperty) return nullptr;
        if (!KObject::IsUnmadeEntry(pProperty)) return pProperty->GetPropertyName();
        KBuiltInProperties const* lTable = mOwner ? mOwner->GetBuiltInProperties() : nullptr;
        return lTable ? lTable->Get(KObject::SlotOfEntry(pProperty)).mName : nullptr;
    }

    bool Before(int pA, int pB) const {
        // Equal names are ordered by their place in the list, which fixes the result of std::sort
        // and lets the first one win.
        int const lOrder = strcmp(mNames[pA], mNames[pB]);
        return lOrder < 0 || (lOrder == 0 && pA < pB);
    }

    // The kept order serves when every entry has the name text it was made
    // for and those texts still sort that way.
    bool KeptOrderServes() const {
        // The name pointers are compared before any text is read: an old pointer may outlive its
        // text, and strcmp runs only once all of them match the names of the present list. The
        // second loop notices texts changed in place.
        int const lCount = mList.GetCount();
        if (static_cast<size_t>(lCount) != mNames.size() || mFirst.size() != mNames.size()) return false;
        for (int i = 0; i < lCount; ++i)
            if (NameOf(mList[i]) != mNames[i]) return false;
        for (size_t k = 1; k < mOrder.size(); ++k)
            if (!Before(mOrder[k - 1], mOrder[k])) return false;
        return true;
    }

    void Prepare() {
        mReady = true;
        if (KeptOrderServes()) return;
        int const lCount = mList.GetCount();
        // mNames and mFirst have one entry per list entry, so a place in them is also a place in
        // the list; mOrder holds only the places that have a name.
        mNames.assign(static_cast<size_t>(lCount), nullptr);
        mOrder.clear();
        for (int i = 0; i < lCount; ++i) {
            mNames[static_cast<size_t>(i)] = NameOf(mList[i]);
            if (mNames[static_cast<size_t>(i)]) mOrder.push_back(i);
        }
        std::sort(mOrder.begin(), mOrder.end(), [this](int pA, int pB) { return Before(pA, pB); });
        // Equal names sort by place: the first of each run is the one found.
        mFirst.assign(static_cast<size_t>(lCount), 0);
        for (size_t k = 0; k < mOrder.size(); ++k)
            mFirst[static_cast<size_t>(mOrder[k])] = k == 0 || strcmp(mNames[static_cast<size_t>(mOrder[k - 1])],
                                                                       mNames[static_cast<size_t>(mOrder[k])]) != 0;
    }

    KArrayTemplate<KProperty*>& mList;
    KObject* mOwner;
    // These three belong to the IVynObject and outlive this index, which is how the next list can
    // reuse the order. The list itself must not change while the index is in use.
    std::vector<char const*>& mNames;
    std::vector<int>& mOrder;
    std::vector<char>& mFirst;
    // The place tried first by the next search. After the entry at 1 is found it is 2; a record
    // out of order is found by the full search, which moves it to just behind that entry.
    size_t mNext = 0;
    bool mReady = false;
    std::unordered_map<std::string, KProperty*> mCreated;
};

void IVynObject::ReadPropertiesV6(KArrayTemplate<KProperty*>& pList, KObject* pOwner) {
    if (!FieldReadBegin(kProperties60)) return;
    if (!FieldReadBlockBegin()) {
        FieldReadEnd();
        return;
    }
    PropertyIndex lByName(pList, pOwner, mIndexNames, mIndexOrder, mIndexFirst);
    // The count also tells the two forms apart: with no instance of the common field the block is
    // read as the older form, where the record has no name value and starts with its type.
    int const lCount = FieldGetInstanceCount(kProperty);
    if (lCount > 0) {
        // The records' field found once, not once a record.
        int const lField = FieldGetIndex(kProperty);
        for (int i = 0; i < lCount; ++i) {
            if (!FieldReadBegin(lField, i)) continue;
            // Valid until the record's next read: the record looks it up first.
            ReadPropertyRecordV6(FieldReadC(), lByName, pOwner);
            FieldReadEnd();
        }
    } else {
        // The older form: each field name of the block is a property name
        // and its first instance the record.
        int const lNames = FieldGetCount();
        for (int i = 0; i < lNames; ++i) {
            KString lName(TextOrEmpty(FieldGetName(i)));
            if (!FieldReadBegin(i, 0)) continue;
            ReadPropertyRecordV6(lName, lByName, pOwner);
            FieldReadEnd();
        }
    }
    FieldReadBlockEnd();
    FieldReadEnd();
}

kPropertyType IVynObject::PropertyTypeOfName(char const* pName, size_t pLength) {
    auto lSame = [&](TypeCode const& pEntry) {
        return pEntry.mName.size() == pLength && std::memcmp(pEntry.mName.data(), pName, pLength) == 0;
    };
    size_t const lCount = mTypeCodes.size();
    // Types tend to recur in the same sequence, so the entry after the last hit is tried before
    // the whole list. With int and double remembered, a double following an int is found at the
    // first try.
    if (mTypeCodeNext < lCount && lSame(mTypeCodes[mTypeCodeNext])) return mTypeCodes[mTypeCodeNext++].mCode;
    for (size_t i = 0; i < lCount; ++i) {
        if (!lSame(mTypeCodes[i])) continue;
        mTypeCodeNext = i + 1;
        return mTypeCodes[i].mCode;
    }
    kPropertyType const lCode = KProperty::GetPropertyTypeFromTypeName(pName);
    // A file of ever new names is looked up each time, not remembered.
    if (lCount < 64) {
        mTypeCodes.push_back({std::string(pName, pLength), lCode});
        // This points just past the new entry, so the next call searches from the start unless it
        // adds another.
        mTypeCodeNext = lCount + 1;
    }
    return lCode;
}

void IVynObject::ReadPropertyRecordV6(char const* pName, PropertyIndex& pByName, KObject* pOwner) {
    // A text lasts until the record's next one: the property is looked up
    // before anything else is read, and the name kept only when a property
    // is to be made; the type is kept (on the stack when short), the flags
    // are looked at at once.
    KProperty* lProperty = pByName.Find(pName);
    std::string lNewName;
    if (!lProperty) lNewName = pName;
    char lTypeShort[64];
    std::string lTypeLong;
    char const* lTypeName = FieldReadC();
    size_t const lTypeLength = std::strlen(lTypeName);
    // The comparison is strict so that the terminating zero fits too: up to 63 characters stay on
    // the stack, 64 or more go into the string.
    if (lTypeLength < sizeof lTypeShort) {
        std::memcpy(lTypeShort, lTypeName, lTypeLength + 1);
        lTypeName = lTypeShort;
    } else {
        lTypeLong = lTypeName;
        lTypeName = lTypeLong.c_str();
    }
    char const* const lFlags = FieldReadC();
    bool const lAnimatable = std::strchr(lFlags, 'A') != nullptr;
    bool const lUser = std::strchr(lFlags, 'U') != nullptr;
    bool const lAnimated = std::strchr(lFlags, '+') != nullptr;
    KDataType* lDataType = lAnimatable ? KDataTypeGet(lTypeName) : nullptr;
    kPropertyType const lCode =
        lAnimatable ? DataTypeToPropertyType(lDataType) : PropertyTypeOfName(lTypeName, lTypeLength);

    if (!lProperty && pOwner) {
        // An enum record makes an enum-typed property, so that its item list
        // is read (and written again) as items rather than as a range.
        KDataType* lCreateType = lDataType;
        if (!lCreateType && lCode == kPropertyTypeEnum) lCreateType = KDataTypeEnum::DataType;
        lProperty = pOwner->CreatePropertyFromType(lNewName.c_str(), lCode, lCreateType, lAnimatable, lUser, nullptr);
        // If no animatable property can be made, a plain one is tried with the same code, so that
        // the record's value still has a place to go.
        if (!lProperty && lAnimatable)
            lProperty = pOwner->CreatePropertyFromType(lNewName.c_str(), lCode, lCreateType, false, lUser, nullptr);
        if (lProperty) {
            if (!lProperty->IsUserProperty())
                lProperty->GetPropertyInfo()->ModifyFlag(KPropertyInfo::kFlagTemporary, true);
            if (lProperty->GetPropertyName()) pByName.AddCreated(lProperty);
        }
    }
    // Without a property, and without an owner to make one, the record is dropped. Its remaining
    // values stay unread, and the caller's FieldReadEnd leaves the field.
    if (!lProperty) return;
    // Times and vectors are set whole, never through the number path.
    bool const lWhole = lCode == kPropertyTypeTime || (lCode >= kPropertyTypeVector4D && lCode <= kPropertyTypeColorRGBA);
    // A built-in not made yet takes a plain value as it stands; a flag or a
    // text makes it.
    int lSlot = -1;
    if (KObject::IsUnmadeEntry(lProperty)) {
        lSlot = KObject::SlotOfEntry(lProperty);
        KBuiltInProperties const* lTable = pOwner ? pOwner->GetBuiltInProperties() : nullptr;
        if (!lTable) return;
        KBuiltInProperty const& lEntry = lTable->Get(lSlot);
        bool const lText = lCode == kPropertyTypeCharPtr || lCode == kPropertyTypeString;
        // The codes whose records carry a value (the switch below).
        bool const lValued = lCode == kPropertyTypeInt || lCode == kPropertyTypeEnum || lCode == kPropertyTypeBool ||
                             lCode == kPropertyTypeAction || lCode == kPropertyTypeDouble || lWhole;
        // A slot made animated anyway takes the flag as it stands.
        bool const lFlagged = lAnimated && !(lEntry.mFlags & kPropertyFlagAnimated);
        // The slot cannot take the record directly if the animated flag is new to it, the record
        // is a user one, a text is involved on either side, or there is a value but mSet is empty.
        // The property is made then and lSlot goes back to -1.
        if (lFlagged || lUser || lText || (lValued && !lEntry.mSet) || lEntry.mType == kPropertyTypeCharPtr ||
            lEntry.mType == kPropertyTypeString) {
            lProperty = pOwner->GetBuiltInProperty(lSlot);
            lSlot = -1;
            if (!lProperty) return;
        }
    }
    // For a slot still unmade nothing is lost here: it got this far with the animated flag only
    // because its table entry has that flag already.
    if (lAnimated && lSlot < 0) lProperty->ModifyPropertyFlag(kPropertyFlagAnimated, true);

    Value lValue;
    bool lHasValue = true;
    switch (lCode) {
        case kPropertyTypeInt:
        case kPropertyTypeEnum: lValue.mD[0] = FieldReadI(); break;
        case kPropertyTypeBool:
        // Any non-zero number counts as true, so 7 is kept as 1.
        case kPropertyTypeAction: lValue.mD[0] = FieldReadI() != 0 ? 1.0 : 0.0; break;
        case kPropertyTypeDouble: lValue.mD[0] = FieldReadD(); break;
        case kPropertyTypeCharPtr:
        case kPropertyTypeString:
            // Never a stand-in: a text record makes the property first.
            lProperty->SetString(FieldReadC());
            // The text has been set already, so the value step below is skipped, but the tail of a
            // user record is still read.
            lHasValue = false;
            break;
        case kPropertyTypeTime: lValue.mTime = FieldReadT(); break;
        case kPropertyTypeVector4D:
        case kPropertyTypeColorRGBA:
            for (int i = 0; i < 4; ++i) lValue.mD[i] = FieldReadD();
            break;
        case kPropertyTypeVector3D:
        case kPropertyTypeColorRGB:
            for (int i = 0; i < 3; ++i) lValue.mD[i] = FieldReadD();
            break;
        default: lHasValue = false; break;
    }
    if (lHasValue && lSlot >= 0) {
        // Converted as the property would take it: by SetData below, or by
        // SetDouble, which truncates and takes numbers only.
        KBuiltInProperty const& lEntry = pOwner->GetBuiltInProperties()->Get(lSlot);
        // This is the case where a made property would go through SetDouble, so the same
        // conversion has to be imitated for the slot.
        if (!lAnimatable && !(lEntry.mInfoFlags & KPropertyInfo::kFlagAnimatable) && !lWhole) {
            switch (lEntry.mType) {
                case kPropertyTypeBool:
                // Truncating first matters for fractions: 0.5 becomes 0 and thus false, while
                // WriteNumeric alone would take any non-zero value as true.
                case kPropertyTypeAction: lValue.mD[0] = TruncateToInt(lValue.mD[0]) != 0 ? 1.0 : 0.0; break;
                case kPropertyTypeInt:
                case kPropertyTypeEnum:
                case kPropertyTypeFloat:
                case kPropertyTypeDouble: break;
                // A plain number does not fit a time, vector or colour slot, which therefore keeps
                // its value.
                default: return;
            }
        }
        WriteNumeric(lEntry.mType, lEntry.mDataSize, lValue,
                     [pOwner, lSlot](void* pBuffer, int pSize) { pOwner->BuiltInSetData(lSlot, pBuffer, pSize); });
        return;
    }
    // A record whose code carries no value changes nothing in a slot, and the lines below need a
    // real property.
    if (lSlot >= 0) return;
    if (lHasValue) {
        // Animatable, time and vector values are copied into the storage in its own shape; a plain
        // number is left to the property to convert.
        if (lAnimatable || lProperty->IsAnimatable() || lWhole)
            SetValue(lProperty, lValue);
        else
            lProperty->SetDouble(lValue.mD[0]);
    }
    // The tail follows the value in the record, so it can be read only now. It is either one text
    // with all enum items or the minimum followed by the maximum, just as WritePropertyV6 puts
    // them.
    if (lUser) {
        if (IsEnumDataType(lProperty)) {
            KString lItems(FieldReadC());
            lProperty->GetEnumStringList(true)->SetText(lItems);
        } else {
            double lMin = FieldReadD();
            double lMax = FieldReadD();
            lProperty->SetPropertyMinMax(lMin, lMax);
        }
    }
}

void IVynObject::ReadPropertiesV5(KArrayTemplate<KProperty*>& pList) {
    if (!FieldReadBegin(kProperties)) return;
    if (!FieldReadBlockBegin()) {
        FieldReadEnd();
        return;
    }
    // A block without a version counts as version 0 and is skipped whole, yet it is still closed
    // below.
    if (FieldReadI("Version", 0) >= kPropertiesVersion) {
        for (int i = 0; i < pList.GetCount(); ++i) {
            if (IsStored(pList[i])) FieldReadProperty(pList[i]);
        }
    }
    FieldReadBlockEnd();
    FieldReadEnd();
}

bool IVynObject::FieldReadProperty(KProperty* pProperty) {
    if (!IsStored(pProperty) || pProperty->IsAnimatable()) return false;
    if (!FieldReadBegin(TextOrEmpty(pProperty->GetPropertyName()))) return false;
    bool lResult = true;
    Value lValue;
    switch (pProperty->GetPropertyType()) {
        case kPropertyTypeInt:
        case kPropertyTypeBool:
        case kPropertyTypeEnum:
            // A field without a value sets the property to what it already holds, so an empty
            // field does not turn it into 0.
            pProperty->SetInteger(FieldReadGetRemain() > 0 ? FieldReadI() : pProperty->AsInteger());
            break;
        case kPropertyTypeDouble:
            pProperty->SetDouble(FieldReadGetRemain() > 0 ? FieldReadD() : pProperty->AsDouble());
            break;
        case kPropertyTypeTime:
            // The present value is read first so that it survives when the field has no time in
            // it.
            GetValue(pProperty, lValue);
            if (FieldReadGetRemain() > 0) lValue.mTime = FieldReadT();
            SetValue(pProperty, lValue);
            break;
        case kPropertyTypeString:
            lValue.mText = pProperty->AsString();
            if (FieldReadGetRemain() > 0) lValue.mText = FieldReadC();
            SetValue(pProperty, lValue);
            break;
        case kPropertyTypeVector4D:
        case kPropertyTypeColorRGBA:
        case kPropertyTypeVector3D:
        case kPropertyTypeColorRGB: {
            kPropertyType const lType = pProperty->GetPropertyType();
            int const lCount = (lType == kPropertyTypeVector4D || lType == kPropertyTypeColorRGBA) ? 4 : 3;
            // Components the field lacks keep their present value: a property at 5, 6, 7 and a
            // field holding 1, 2 give 1, 2, 7.
            GetValue(pProperty, lValue);
            for (int i = 0; i < lCount; ++i)
                if (FieldReadGetRemain() > 0) lValue.mD[i] = FieldReadD();
            SetValue(pProperty, lValue);
            break;
        }
        case kPropertyTypeObject:
        case kPropertyTypeReference: break;
        default: lResult = false; break;
    }
    FieldReadEnd();
    return lResult;
}

// ---------------------------------------------------------------------------
// Persistence and clean-up

void IVynObject::MarkObjectAsPersisted(char const* pName, IKObject* pObject) {
    // The first object marked under a name stays; later marks of that name are ignored. An object
    // that is not a KObject is recorded with an empty handle.
    if (!pName || mPersisted.count(pName)) return;
    KObject* lObject = KObjectOf(pObject);
    mPersisted.emplace(pName, lObject ? HdlKObject(lObject) : HdlKObject());
}

HdlKObject const* IVynObject::GetPersisted(char const* pName) const {
    if (!pName) return nullptr;
    auto lFound = mPersisted.find(pName);
    // Null means the name was never marked, while a pointer to an empty handle means it was marked
    // for something other than a KObject. The pointer leads into the map, so it must not be kept
    // once the map is cleared.
    return lFound == mPersisted.end() ? nullptr : &lFound->second;
}

void IVynObject::SpecifyObjectsToPersist(KObjectSet* pSet, bool pOnlyThese) {
    mPersistSet = pSet ? HdlKObject(static_cast<KObject*>(pSet)) : HdlKObject();
    mPersistOnlyThese = pOnlyThese;
    mPersistSelection.clear();
    // With pOnlyThese set and no set given, the selection stays empty and MustPersist refuses
    // every object. The members are copied now, so later changes to the set have no effect until
    // this is called again.
    if (!pOnlyThese || !pSet) return;
    KObjectList lMembers;
    pSet->ListObjects(lMembers, -1);
    for (int i = 0; i < lMembers.GetCount(); ++i) {
        KObject* lObject = lMembers.InternalGet(i).Get();
        // Asking for interface 0 gives one identifying pointer for an object, whichever of its
        // interfaces the caller holds. MustPersist asks the same way, otherwise equal objects
        // could compare as different.
        if (lObject) mPersistSelection.insert(static_cast<IKObject*>(lObject->IQuery(0, 0)));
    }
}

bool IVynObject::MustPersist(IKObject* pObject) const {
    if (!mPersistOnlyThese) return true;
    if (!pObject) return false;
    return mPersistSelection.count(static_cast<IKObject*>(pObject->IQuery(0, 0))) != 0;
}

void IVynObject::AddToCleanupCallback(KObject* pObject) {
    // Objects are collected only for the older form; in the newer one the call does nothing. The
    // array holds plain pointers, so each object must still exist when DoCleanupCallback runs.
    if (!mBeforeVersion6 || !pObject) return;
    if (!mCleanup) mCleanup = new KArrayTemplate<KObject*>;
    mCleanup->Add(pObject);
}

void IVynObject::DoCleanupCallback() {
    if (!mCleanup) return;
    for (int i = 0; i < mCleanup->GetCount(); ++i) {
        // Entries that are not storable are passed over and the result of Retrieve is ignored. The
        // array is not emptied, so a second call would run the same objects again.
        if (IVynStorable* lStorable = StorableOf((*mCleanup)[i])) lStorable->Retrieve(this, kStageCleanup);
    }
}

bool KVynCloseObjectLayer(IVynObject*& pObject, KError& pError, int pNotOpenedId, int pUnidentifiedId) {
    if (!pObject) {
        pError.SetLastErrorID(pNotOpenedId);
        return false;
    }
    bool const lClosed = pObject->ProjectClose();
    if (!lClosed) {
        // The error has to be taken over before Destroy, as the object and its error text are gone
        // afterwards. An unopened file gets the caller's own code, any other failure the general
        // code with the layer's message.
        if (pObject->GetLastErrorID() == KVyn::eFileNotOpened)
            pError.SetLastErrorID(pNotOpenedId);
        else
            pError.SetLastError(pUnidentifiedId, pObject->GetLastErrorString());
    }
    // The object is freed even when closing failed, and the caller's pointer becomes null. A
    // second call therefore reports "not opened" and does not touch freed memory.
    pObject->Destroy(0);
    pObject = nullptr;
    return lClosed;
}

}  // namespace vynsdk_400
