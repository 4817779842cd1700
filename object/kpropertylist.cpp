/*
 * Supplies do-nothing defaults for list data access, and a change bracket that always agrees to
 * begin, for derived lists to override.
 */
#include "object/kpropertylist.h"

KPropertyList::KPropertyList() {}

KPropertyList::~KPropertyList() {}

void KPropertyList::Init(KPropertyInfo*) { mInfo.ModifyFlag(KPropertyInfo::kFlagList, true); }

void KPropertyList::GetListData(int, void*) {}
void KPropertyList::SetListData(int, void*) {}
void KPropertyList::ClearListData() {}
bool KPropertyList::BeginChangeListData() { return true; }
void KPropertyList::EndChangeListData() {}
