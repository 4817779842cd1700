// Non-managed persistent classes: the classes the persistence code is told
// to store itself. Classes are marked by id, or by name for classes that may
// not be registered yet; names are resolved to ids on the next query.
#pragma once

// Adds the class id; an id already marked is not added again.
void RegisterNonManagedPersistentClass(int pClassId);
// Keeps a copy of the name until the next query resolves it.
void RegisterNonManagedPersistentClass(char const* pClassName);
// Both resolve pending names first.
bool IsNonManagedPersistentClass(int pClassId);
int GetNumNonManagedPersistentClasses();
// The n-th marked id in id order, 0 when there is none; pending names are
// not resolved first.
int GetNthNonManagedPersistentClass(int pIndex);
// Forgets every id and pending name; returns 0.
int UnregisterAllNonManagedPersistentClasses();
