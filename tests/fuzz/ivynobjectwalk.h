// Reads everything the object layer reads from a native file, over any
// bytes: property lists of both layouts into an owner that creates what it
// lacks, storable objects with their nested lists, references. Shared by
// the seeded fuzz test and the libFuzzer target.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "nativeio/ivynobject.h"
#include "object/kdatatype.h"
#include "object/kproperty.h"
#include "object/kobjectregistry.h"

namespace vynfuzz {

using vynsdk_400::IVynObject;
using vynsdk_400::IVynStorable;

// A storable object that reads its own property list when retrieved.
class WalkStorable : public KObject, public IVynStorable {
public:
    explicit WalkStorable(char const* pName) : KObject(pName, HdlKEntity()) {}
    // With two bases, the IVynStorable part can lie at another address than the object itself. The
    // cast must therefore come before the pointer turns into void*, which no longer carries the
    // type needed to adjust it.
    void* IQuery(unsigned long pId, int pParam) override {
        if (pId == IVynStorable::kInterfaceId) return static_cast<IVynStorable*>(this);
        return KObject::IQuery(pId, pParam);
    }
    void Destroy(int pLocal) override { KObject::Destroy(pLocal); }
    char const* GetStorableObjectName() override { return GetObjectName(); }
    char const* GetStorableFieldName() override { return "Thing"; }
    char const* GetStorableTypeName() override { return "Box"; }
    bool Store(IVynObject* pLayer, int) override {
        pLayer->FieldWritePropertiesObject(static_cast<KObject*>(this));
        return true;
    }
    // A Keep value of 0 makes the retrieve report failure, so the input bytes can drive both
    // outcomes.
    bool Retrieve(IVynObject* pLayer, int) override {
        pLayer->FieldReadPropertiesObject(static_cast<KObject*>(this));
        return pLayer->FieldReadI("Keep", 1) != 0;
    }
};

inline IKObject* CreateWalkStorable(IKObject*, char const* pName, void*) {
    return static_cast<KObject*>(new WalkStorable(pName));
}

// Every entry shares one creator. The index test skips entries already present, so calling this
// again adds no duplicates.
inline void RegisterWalkCreators() {
    for (char const* lGroup : {"VynStorable/Thing", "VynStorable/Model"}) {
        for (char const* lEntry : {"Box", "Null", "Default"}) {
            if (Object_GetEntryIndex(Object_GetGroupIndex(lGroup), lEntry) < 0)
                Object_Register(lGroup, lEntry, "", CreateWalkStorable, true, "", HdlKObject());
        }
    }
}

// An owner with one property of each creatable code, named as the seeds
// name them.
inline KObject* MakeOwner() {
    KObject* lOwner = new KObject();
    static char const* const kNames[] = {"P0",  "P1",  "P2",  "P3",  "P4",  "P5",  "P6",  "P7",  "P8",  "P9",
                                         "P10", "P11", "P12", "P13", "P14", "P15", "P16", "P17", "P18"};
    // Property Pn gets type code n, so kNames must hold at least kPropertyTypeCount names. The two
    // flags vary with the code: 6 sets both, 3 only the first, 4 only the second, 5 neither.
    for (int lCode = 0; lCode < kPropertyTypeCount; ++lCode)
        lOwner->CreatePropertyFromType(kNames[lCode], static_cast<kPropertyType>(lCode), nullptr, lCode % 3 == 0,
                                       lCode % 2 == 0, nullptr);
    lOwner->CreatePropertyFromType("Weight", kPropertyTypeDouble, KDataTypeNumber::DataType, true, true, nullptr);
    return lOwner;
}

inline void ReadLists(IVynObject& pLayer, KObject* pOwner, char const* pBlock) {
    int const lCount = pLayer.FieldGetInstanceCount(pBlock);
    // Reads once more than the instance count, so a count of 2 gives three reads, the last with no
    // list left. The cap bounds the work on input that repeats the block many times.
    for (int i = 0; i <= lCount && i < 4096; ++i) pLayer.FieldReadPropertiesObject(pOwner);
    KArrayTemplate<KProperty*> lList;
    // Gathered after the reads above, so properties they added to the owner are included.
    for (int i = 0; i < pOwner->GetPropertyCount() && i < 64; ++i) lList.Add(pOwner->GetProperty(i));
    pLayer.FieldReadResetPosition();
    pLayer.FieldReadPropertiesList(lList, nullptr);
    for (int i = 0; i < lList.GetCount(); ++i) {
        pLayer.FieldReadProperty(lList[i]);
        (void)lList[i]->AsString();
    }
}

inline void Walk(IVynObject& pLayer) {
    for (bool lOld : {false, true}) {
        pLayer.SetIsBeforeVersion6(lOld);
        pLayer.FieldReadResetPosition();
        // A fresh owner for each layout keeps properties created by the first pass out of the
        // second.
        KObject* lOwner = MakeOwner();
        ReadLists(pLayer, lOwner, lOld ? "Properties" : "Properties60");
        lOwner->Destroy(0);
    }
    // The loop ends with the old layout set, so it is switched back before objects are read.
    pLayer.SetIsBeforeVersion6(false);
    // A set, so an object handed out more than once by the two loops is still destroyed only once.
    std::set<IKObject*> lMade;
    pLayer.FieldReadResetPosition();
    for (int i = 0; i < 64; ++i) {
        char lName[24];
        bool lFound = false;
        IKObject* lObject = pLayer.FieldReadBeginObject("Thing", lName, static_cast<int>(sizeof lName), 1, &lFound);
        if (!lObject) break;
        lMade.insert(lObject);
        pLayer.FieldReadEndObject();
    }
    pLayer.FieldReadResetPosition();
    for (int i = 0; i < 64; ++i) {
        IKObject* lDuplicate = nullptr;
        IKObject* lObject = pLayer.FieldReadBeginObjectWithDuplicate("Model", 1, &lDuplicate);
        if (!lObject) break;
        lMade.insert(lObject);
        pLayer.FieldReadEndObject();
    }
    pLayer.FieldReadResetPosition();
    // References are read while the objects from both loops are still alive.
    pLayer.FieldReadObjectReference("Ref");
    pLayer.FieldReadObjectReferenceAppend("Ref", "&ab1&");
    for (IKObject* lObject : lMade) {
        // Unregistered first, while the pointer is still valid, and destroyed after that.
        pLayer.ObjectUnregister(lObject);
        lObject->Destroy(0);
    }
}

// Opens the bytes as a file (never written) and walks it; false when they
// do not open.
inline bool WalkBytes(std::vector<uint8_t> pBytes) {
    // The size is taken before the zero is appended: three input bytes make a four-byte buffer
    // opened with size 3. The extra byte also means the buffer is never empty.
    size_t const lSize = pBytes.size();
    pBytes.push_back(0);
    IVynObject lLayer;
    bool const lOpened = lLayer.ProjectOpen(pBytes.data(), static_cast<unsigned int>(lSize), false, true, nullptr);
    if (lOpened) Walk(lLayer);
    // The buffer belongs to this call and outlives the layer; closing happens whether or not the
    // open succeeded.
    lLayer.ProjectClose();
    return lOpened;
}

}  // namespace vynfuzz
