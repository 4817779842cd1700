// A plug that selects plugs: the base of the class-id filter.
#pragma once

#include "object/kplug.h"

class KPlugFilter : public KPlug {
    KCLASSID_DECLARE(KPlugFilter)
    using KPlug::Is;

    // Does the filter accept this plug; the base accepts nothing.
    virtual bool Is(KPlug* pPlug) const;
    // Do two filters select the same plugs; false in the base.
    virtual bool IsEqual(KPlugFilter* pOther) const;
};
