// Properties that hold a list of objects. KPropertyObjectList keeps the
// objects as its own plug connections (sources when the lowest direction bit
// of its flag word is set, destinations otherwise), so the list follows the
// objects' lifetime through the connection handles: a destroyed object reads
// as null until the plug machinery drops its entry.
#pragma once

#include "object/kpropertylist.h"

class KPropertyObjectList_Abstract : public KPropertyList {
public:
    KPropertyObjectList_Abstract() {}
    ~KPropertyObjectList_Abstract() override {}

    // ---- Virtual operations added here, in slot order
    virtual int GetCount() = 0;
    virtual KObject* GetAt(int pIndex) = 0;
    virtual bool Add(KObject* pObject) = 0;
    virtual bool SetAt(int pIndex, KObject* pObject) = 0;
    virtual bool RemoveAt(int pIndex) = 0;
    virtual bool InsertAt(int pIndex, KObject* pObject) = 0;
    virtual bool Remove(KObject* pObject) = 0;
    virtual bool Clear() = 0;
    virtual int GetUpdateID() = 0;
    virtual void IncrementUpdateID() = 0;
    virtual void SetContentSpec(int pContentKind, int pClassId) = 0;
    virtual void GetContentSpec(int& pContentKind, int& pClassId) = 0;
    virtual int FindIndex(KObject* pObject) = 0;

    // Same count and the same object pointer at every index (nulls included).
    static bool AreEqual(KPropertyObjectList_Abstract& pA, KPropertyObjectList_Abstract& pB);
    // Destination first: the destination takes the source's content kind,
    // accepted class id and objects, in the source's order, between
    // BeginChange and EndChange.
    static bool CopyPropertyList(KPropertyObjectList_Abstract& pDst, KPropertyObjectList_Abstract& pSrc);
    static void CopyContentSpec(KPropertyObjectList_Abstract& pDst, KPropertyObjectList_Abstract& pSrc);
};

class KPropertyObjectList : public KPropertyObjectList_Abstract {
    KCLASSID_DECLARE(KPropertyObjectList)
    using KPlug::Is;

public:
    KPropertyObjectList();
    ~KPropertyObjectList() override;

    // Creates a list owned by pOwner and adds it to the owner's properties.
    // Null for a null owner.
    static KPropertyObjectList* Create(KObject* pOwner, char const* pName, KPlug::kType pFilterType, int pClassId,
                                       int pContentKind, KPlug::kDirection pDirection, kPropertyFlag pFlags);

    // Info flags 4 (list) and 8 (object list); the argument is not used.
    void Init(KPropertyInfo* pInfo);

    int GetCount() override;
    // Null for an index outside the list, a dead entry or a non-object.
    KObject* GetAt(int pIndex) override;
    KObject* operator[](int pIndex) { return GetAt(pIndex); }
    bool Add(KObject* pObject) override;
    bool SetAt(int pIndex, KObject* pObject) override;
    bool RemoveAt(int pIndex) override;
    bool InsertAt(int pIndex, KObject* pObject) override;
    bool Remove(KObject* pObject) override;
    bool Clear() override;
    int GetUpdateID() override { return mUpdateId; }
    void IncrementUpdateID() override { ++mUpdateId; }
    // Content kind first, accepted class id second; the plug's filter
    // becomes that class's filter, keeping the current filter type.
    void SetContentSpec(int pContentKind, int pClassId) override;
    void GetContentSpec(int& pContentKind, int& pClassId) override;
    int FindIndex(KObject* pObject) override;

    // The list has no single value.
    void GetData(void* pValue, int pParam, KEvaluateInfo* pInfo, KWorldState* pState) override;
    void SetData(void* pValue, int pParam, KEvaluateInfo* pInfo, KWorldState* pState) override;

    bool PlugNotify(KPlugCallstack* pCallstack, kPlugAction pAction, KPlug* pPlug, int pIndex, KPlug* pOther,
                    kConnectionType pType, KPlug* pThird) override;

    // True when the objects are the sources.
    bool IsSrcList() const { return (GetPlugFlags() & KPlug::kDirectionSrc) != 0; }

private:
    int mClassId;
    int mContentKind;
    int mUpdateId;
};
