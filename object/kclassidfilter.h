// The filter that accepts the plugs of one class and its descendants. One
// per registered class, owned by the class registry; the filter of id -1
// (the "None" filter) accepts every plug, a null one included.
#pragma once

#include "object/kplugfilter.h"

class KClassIdFilter : public KPlugFilter {
    KCLASSID_DECLARE(KClassIdFilter)
    using KPlugFilter::Is;

    explicit KClassIdFilter(int pClassId) : mFilterClassId(pClassId) {}

    bool Is(KPlug* pPlug) const override;
    bool IsEqual(KPlugFilter* pOther) const override;

    int GetFilterClassId() const { return mFilterClassId; }

private:
    int mFilterClassId;
};
