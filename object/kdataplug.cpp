/*
 * Defines the class identity record of KDataPlug and registers it.
 */
#include "object/kdataplug.h"

KCLASSID_IMPLEMENT(KDataPlug, KPlug, "KDataPlug", -1)
