// Function sets of components: single-indexed (mesh vertices, type 533)
// and double-indexed (surface CVs, type 521). A component object is a
// handle: copies share the elements, and the sets edit them in place.
#pragma once

#include "vesk/marrays.h"
#include "vesk/mfnbase.h"

class MFnComponent : public MFnBase {
public:
    MFnComponent() = default;
    MFn::Type type() const override { return MFn::kComponent; }
    int elementCount(MStatus* pStatus = nullptr) const;
    bool isEmpty(MStatus* pStatus = nullptr) const { return elementCount(pStatus) == 0; }
    MFn::Type componentType(MStatus* pStatus = nullptr) const;

protected:
    // A new component object of the kind, attached.
    MObject Create(MFn::Type pKind, MFn::Type pAllowed, MStatus* pStatus);
};

class MFnSingleIndexedComponent : public MFnComponent {
public:
    MFnSingleIndexedComponent() = default;
    MFnSingleIndexedComponent(const MObject& pObject, MStatus* pStatus = nullptr);
    MFn::Type type() const override { return MFn::kSingleIndexedComponent; }
    // Only kSingleIndexedComponent (mesh vertices) is made here.
    MObject create(MFn::Type pType, MStatus* pStatus = nullptr);
    MStatus addElement(int pIndex);
    MStatus addElements(const MIntArray& pIndices);
    // Elements 0 to pCount - 1.
    MStatus setCompleteData(int pCount);
    int element(int pPosition, MStatus* pStatus = nullptr) const;
    MStatus getElements(MIntArray& pIndices) const;
};

class MFnDoubleIndexedComponent : public MFnComponent {
public:
    MFnDoubleIndexedComponent() = default;
    MFnDoubleIndexedComponent(const MObject& pObject, MStatus* pStatus = nullptr);
    MFn::Type type() const override { return MFn::kDoubleIndexedComponent; }
    // Only kDoubleIndexedComponent (surface CVs) is made here.
    MObject create(MFn::Type pType, MStatus* pStatus = nullptr);
    MStatus addElement(int pU, int pV);
    // Every (u, v) with u below pCountU and v below pCountV, u major.
    MStatus setCompleteData(int pCountU, int pCountV);
    MStatus getElement(int pPosition, int& pU, int& pV) const;
    MStatus getElements(MIntArray& pU, MIntArray& pV) const;
};
