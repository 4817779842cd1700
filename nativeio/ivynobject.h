// The object layer of an open native file: the token file extended with a
// registry of the objects already read (so later fields can name them),
// property lists in the version-5 ("Properties") and version-6
// ("Properties60") layouts, generic storable objects, and the registration
// of extracted media with the temporary file manager.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kernel/containers/karraytemplate.h"
#include "kernel/strings/kstring.h"
#include "kernel/vyn/kvyn.h"
#include "nativeio/kvynobjectnameregistry.h"
#include "object/kobject.h"
#include "object/kpwobjectholder.h"

class KObjectSet;
class KProperty;

namespace vynsdk_400 {

class IVynObject;

// Kinds of embedded media whose warning can be silenced.
// A fixed underlying type: callers may pass any int, and values above 3 are
// ignored rather than undefined.
enum kVynEmbedType : int { kVynEmbedTexture = 0, kVynEmbedVideo = 1, kVynEmbedAudio = 2, kVynEmbedOther = 3 };

// What an object offers to be written and created generically (IQuery 1001).
class IVynStorable : public IKObject {
public:
    enum { kInterfaceId = 1001 };

    virtual char const* GetStorableObjectName() = 0;
    virtual char const* GetStorableFieldName() = 0;
    virtual char const* GetStorableTypeName() = 0;
    virtual bool Store(IVynObject* pObject, int pStage) = 0;
    virtual bool Retrieve(IVynObject* pObject, int pStage) = 0;
};

// Registry group of the creators of storable objects; file content only
// ever chooses an entry inside it.
extern char const* const kVynStorableGroup;

class IVynObject : public ICallback, public KVyn, public IPWObjectHolder {
public:
    enum { kInterfaceId = 1002 };
    // Stage of the clean-up pass after a version-5 file was read.
    enum { kStageCleanup = 8, kStageStore = 3 };

    IVynObject();
    ~IVynObject() override;

    // 51: the holder face; 0 and 1002: the object layer; null otherwise.
    void* IQuery(unsigned long pInterfaceId, int pParam) override;
    void Destroy(int pLocal) override;
    KPWObjectHolder* GetPWHolder() override { return &mHolder; }

    // The token file's extraction, then the file goes to the temporary file
    // manager, marked for deletion only when this call created it.
    bool FieldReadEmbeddedFile(KString& pFileName, KString& pRelativeFileName, char const* pMediaDirectory,
                               bool* pWritten) override;

    // ---- Flags
    void SetIsBeforeVersion6(bool pValue) { mBeforeVersion6 = pValue; }
    bool IsBeforeVersion6() const { return mBeforeVersion6; }
    void SetConvertImageToTiff(bool pValue) { mConvertImageToTiff = pValue; }
    bool GetConvertImageToTiff() const { return mConvertImageToTiff; }
    void SetIsSaveAs(bool pValue) { mSaveAs = pValue; }
    bool GetIsSaveAs() const { return mSaveAs; }
    void SetSkipEmbedWarningMessage(kVynEmbedType pType, bool pValue);
    bool GetSkipEmbedWarningMessage(kVynEmbedType pType) const;

    // ---- Name registry
    void ObjectRegister(char const* pName, IKObject* pObject);
    void ObjectNameUnregister(char const* pName);
    void ObjectUnregister(IKObject* pObject);
    IKObject* ObjectFetch(char const* pName) const;
    int GetRegisteredCount() const { return mRegistry.GetCount(); }
    // The registry itself, for a reader that sets it aside during a nested read.
    KVynObjectNameRegistry& GetNameRegistry() { return mRegistry; }

    // ---- References
    void FieldWriteObjectReference(char const* pFieldName, IKObject* pObject);
    void FieldWriteObjectReference(IKObject* pObject);
    IKObject* FieldReadObjectReference();
    IKObject* FieldReadObjectReference(char const* pFieldName);
    IKObject* FieldReadObjectReferenceAppend(char const* pSuffix);
    IKObject* FieldReadObjectReferenceAppend(char const* pFieldName, char const* pSuffix);

    // ---- Generic objects
    bool FieldWriteObjectBegin(IKObject* pObject);
    bool FieldWriteObject(IKObject* pObject);
    using KVyn::FieldWriteObjectBegin;
    // Enters the field and its block for a given object.
    bool FieldReadBeginObject(IKObject* pObject, char const* pFieldName, int pStage);
    IKObject* FieldReadBeginObject(char const* pFieldName, int pStage);
    IKObject* FieldReadBeginObject(char const* pFieldName, int pStage, bool* pFound);
    IKObject* FieldReadBeginObject(char const* pFieldName, char* pNameOut, int pNameOutSize, int pStage,
                                   bool* pFound);
    IKObject* FieldReadBeginObjectAppend(char const* pSuffix, char const* pFieldName, int pStage, bool* pFound);
    // pNameOut receives at most pNameOutSize - 1 characters and a zero (nothing
    // for a size below 1).
    IKObject* FieldReadBeginObjectAppend(char const* pSuffix, char const* pFieldName, char* pNameOut,
                                         int pNameOutSize, int pStage, bool* pFound);
    IKObject* FieldReadBeginObjectWithDuplicate(char const* pFieldName, int pStage, IKObject** pDuplicate);
    void FieldReadEndObject();

    // ---- Property lists
    // pOwner: whose built-in slots the list's stand-ins are (see
    // KObject::GetPropertyEntry); a stand-in is written from the value its
    // owner holds, without making the property.
    void FieldWritePropertiesList(KArrayTemplate<KProperty*>& pList, KObject* pOwner = nullptr);
    void FieldWritePropertiesObject(IKObject* pObject);
    // One version-5 record; false for a property that has no record form.
    bool FieldWriteProperty(KProperty* pProperty);
    bool FieldReadPropertiesList(KArrayTemplate<KProperty*>& pList, KObject* pOwner);
    bool FieldReadPropertiesObject(IKObject* pObject);
    bool FieldReadProperty(KProperty* pProperty);

    // ---- Persistence
    void SpecifyObjectsToPersist(KObjectSet* pSet, bool pOnlyThese);
    bool MustPersist(IKObject* pObject) const;
    void MarkObjectAsPersisted(char const* pName, IKObject* pObject);
    // The handle kept for a persisted name; null when the name is not kept.
    HdlKObject const* GetPersisted(char const* pName) const;

    // ---- Clean-up after a version-5 read
    void AddToCleanupCallback(KObject* pObject);
    void DoCleanupCallback();
    int GetCleanupCount() const { return mCleanup ? mCleanup->GetCount() : 0; }

    // ---- Nested reads
    // How many scenes nested in this file (character poses) are being read
    // right now; the reader bounds it.
    int GetNestedReadDepth() const { return mNestedReadDepth; }
    void SetNestedReadDepth(int pDepth) { mNestedReadDepth = pDepth; }

private:
    IVynObject(IVynObject const&) = delete;
    IVynObject& operator=(IVynObject const&) = delete;

    void WritePropertiesV6(KArrayTemplate<KProperty*>& pList, KObject* pOwner);
    void WritePropertyV6(KProperty* pProperty);
    void WriteBuiltInV6(KObject& pOwner, int pSlot);
    void WritePropertiesV5(KArrayTemplate<KProperty*>& pList);
    void ReadPropertiesV6(KArrayTemplate<KProperty*>& pList, KObject* pOwner);
    // The rest of one record, after its name.
    class PropertyIndex;
    void ReadPropertyRecordV6(char const* pName, PropertyIndex& pByName, KObject* pOwner);
    void ReadPropertiesV5(KArrayTemplate<KProperty*>& pList);
    // Creates a storable object of a file's type in the group of the field;
    // null for names the group cannot hold.
    IKObject* CreateStorable(char const* pFieldName, char const* pType, char const* pObjectName);

    KPWObjectHolder mHolder;
    KVynObjectNameRegistry mRegistry;
    std::unordered_map<std::string, HdlKObject> mPersisted;
    HdlKObject mPersistSet;
    bool mPersistOnlyThese;
    std::unordered_set<IKObject*> mPersistSelection;
    bool mBeforeVersion6;
    bool mConvertImageToTiff;
    bool mSaveAs;
    KArrayTemplate<KObject*>* mCleanup;
    bool mSkipEmbedWarning[4];
    int32_t mNestedReadDepth = 0;
    // The by-name order of the last property list read, with the name of
    // each of its entries: objects of one kind follow each other, so their
    // lists are sorted once, not once an object.
    std::vector<char const*> mIndexNames;
    std::vector<int> mIndexOrder;
    // Per entry: the first of its name, so a name found there by position
    // is the one the by-name order finds.
    std::vector<char> mIndexFirst;
    // The property type of each record type name met so far (a file names
    // a dozen or so, each thousands of times); the entry after the last
    // one found is tried first, as records come in the same order.
    struct TypeCode {
        std::string mName;
        kPropertyType mCode;
    };
    std::vector<TypeCode> mTypeCodes;
    size_t mTypeCodeNext = 0;
    kPropertyType PropertyTypeOfName(char const* pName, size_t pLength);
};

// A new, closed object layer; the caller destroys it.
IVynObject* KVynObjectCreate();

// Closes the token file of a reader's or writer's object layer and destroys
// the layer whatever the close gave. No layer: pNotOpenedId. A failed close:
// pNotOpenedId when the token layer says the file was not open, else
// pUnidentifiedId with the token layer's text.
bool KVynCloseObjectLayer(IVynObject*& pObject, KError& pError, int pNotOpenedId, int pUnidentifiedId);

}  // namespace vynsdk_400
