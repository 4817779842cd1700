/*
 * Both bodies are empty, since entries live in the base plug's connections.
 */
#include "object/kpluglist.h"

KCLASSID_IMPLEMENT(KPlugList, KPlug, "KPlugList", -1)

KPlugList::KPlugList() {}

KPlugList::~KPlugList() {}
