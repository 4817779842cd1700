/*
 * Accepts plugs by walking their class chain through Is, and treats two filters as equal when both
 * hold the same class id.
 */
#include "object/kclassidfilter.h"

KCLASSID_IMPLEMENT(KClassIdFilter, KPlugFilter, "KClassIdFilter", -1)

bool KClassIdFilter::Is(KPlug* pPlug) const {
    if (mFilterClassId == -1) return true;
    return pPlug && pPlug->Is(mFilterClassId);
}

bool KClassIdFilter::IsEqual(KPlugFilter* pOther) const {
    if (!pOther || !pOther->Is(KClassIdFilter::StaticClassId())) return false;
    return static_cast<KClassIdFilter*>(pOther)->mFilterClassId == mFilterClassId;
}
