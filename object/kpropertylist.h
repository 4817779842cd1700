// The base of properties that hold a list instead of a single value.
#pragma once

#include "object/kproperty.h"

class KPropertyList : public KProperty {
public:
    KPropertyList();
    ~KPropertyList() override;

    // Marks the property as a list (info flag 4); the argument is not used.
    void Init(KPropertyInfo* pInfo);

    // ---- Virtual operations added by KPropertyList, in slot order
    virtual void GetListData(int pIndex, void* pValue);
    virtual void SetListData(int pIndex, void* pValue);
    virtual void ClearListData();
    virtual bool BeginChangeListData();
    virtual void EndChangeListData();
};
