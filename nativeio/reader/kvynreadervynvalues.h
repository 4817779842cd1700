// Value runs of the native reader's geometry fields: a field's values go
// into an array sized once from the field's value count, then filled in one
// pass. Shared by the geometry, mesh and surface readers.
#pragma once

#include "attributes/kvyncolor.h"
#include "kernel/containers/karraytemplate.h"
#include "kernel/vyn/kvynreadblock.h"
#include "nativeio/ivynobject.h"

namespace vynsdk_400 {

// The value count of the field just begun, never negative.
inline int FieldValueCount(IVynObject& pObject) {
    int const lCount = pObject.FieldReadGetCount();
    return lCount > 0 ? lCount : 0;
}

// The first value of the named field; false, and pValue untouched, when the
// field is absent or holds no value.
inline bool ReadFieldInt(IVynObject& pObject, char const* pName, int& pValue) {
    if (!pObject.FieldReadBegin(pName)) return false;
    bool const lHas = FieldValueCount(pObject) > 0;
    if (lHas) pValue = pObject.FieldReadI();
    pObject.FieldReadEnd();
    return lHas;
}
inline bool ReadFieldDouble(IVynObject& pObject, char const* pName, double& pValue) {
    if (!pObject.FieldReadBegin(pName)) return false;
    bool const lHas = FieldValueCount(pObject) > 0;
    if (lHas) pValue = pObject.FieldReadD();
    pObject.FieldReadEnd();
    return lHas;
}
// The same, pDefault standing for an absent or empty field.
inline int FieldIntOr(IVynObject& pObject, char const* pName, int pDefault) {
    ReadFieldInt(pObject, pName, pDefault);
    return pDefault;
}
inline double FieldDoubleOr(IVynObject& pObject, char const* pName, double pDefault) {
    ReadFieldDouble(pObject, pName, pDefault);
    return pDefault;
}

// pCount new items at the end of pArray (zeroed); their first, or null when
// the array cannot grow.
template <class T>
T* AppendItems(KArrayTemplate<T>& pArray, int pCount) {
    if (pCount <= 0) return nullptr;
    int const lFirst = pArray.AddMultiple(static_cast<unsigned int>(pCount));
    return lFirst < 0 ? nullptr : pArray.GetArray() + lFirst;
}

// Every int of the open field appended to pArray.
inline void AppendOpenFieldInts(IVynObject& pObject, KArrayTemplate<int>& pArray) {
    int const lCount = FieldValueCount(pObject);
    int* lOut = AppendItems(pArray, lCount);
    if (!lOut) return;
    for (int i = 0; i < lCount; ++i) lOut[i] = pObject.FieldReadI();
}

// Every int of the named field appended to pArray; false when the field is
// absent.
inline bool AppendFieldInts(IVynObject& pObject, char const* pField, KArrayTemplate<int>& pArray) {
    if (!pObject.FieldReadBegin(pField)) return false;
    AppendOpenFieldInts(pObject, pArray);
    pObject.FieldReadEnd();
    return true;
}

// The named field's values taken pPer at a time (a remainder is dropped);
// each group fills one new item through pFill(item, values). False when
// the field is absent.
template <int Per, class T, class Fill>
bool AppendFieldGroups(IVynObject& pObject, char const* pField, KArrayTemplate<T>& pArray, Fill pFill) {
    if (!pObject.FieldReadBegin(pField)) return false;
    int const lCount = FieldValueCount(pObject) / Per;
    T* lOut = AppendItems(pArray, lCount);
    if (lOut) {
        double lValues[Per];
        for (int i = 0; i < lCount; ++i) {
            for (double& lValue : lValues) lValue = pObject.FieldReadD();
            pFill(lOut[i], lValues);
        }
    }
    pObject.FieldReadEnd();
    return true;
}

// Vertex colours keep what the file gives: the members are set directly,
// past the colour's clamping setters.
inline void StoreColor(KVynColor& pColor, double const* pValues) {
    pColor.mRed = pValues[0];
    pColor.mGreen = pValues[1];
    pColor.mBlue = pValues[2];
    pColor.mAlpha = pValues[3];
}

}  // namespace vynsdk_400
