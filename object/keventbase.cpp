/*
 * Defines the virtual destructors of the event records, both empty.
 */
#include "object/keventbase.h"

KEventBase::~KEventBase() {}

KGlobalEvent::~KGlobalEvent() {}
