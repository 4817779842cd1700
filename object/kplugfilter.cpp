/*
 * The base filter accepts no plug and equals no filter, itself included.
 */
#include "object/kplugfilter.h"

KCLASSID_IMPLEMENT(KPlugFilter, KPlug, "KPlugFilter", -1)

bool KPlugFilter::Is(KPlug*) const { return false; }

bool KPlugFilter::IsEqual(KPlugFilter*) const { return false; }
