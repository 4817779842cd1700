// Class identity of the object model: process-wide class ids, the registry
// that maps class names to ids and hands every registered class one shared
// class-id filter, and the macros every class uses to take part.
//
// Run-time type tests are Is(classId) calls that walk the chain of class
// definitions; the language's own type information is never used.
#pragma once

#include <cstdint>

class KPlugFilter;
class KClassIdFilter;

// One static record per class. The first three fields are address constants,
// so the record is ready before any dynamic initialiser runs.
struct KClassDefinition {
    int* mClassIdLocation;            // the class's static ClassId
    KClassDefinition const* mParent;  // null for the root (KPlug)
    char const* mName;
    KClassIdFilter* mFilter;          // set on registration, cleared by KPlug_Terminate
};

// Class id of the "None" definition.
extern int GlobalClassIdNone;

// Registers pDefinition under pClassId, or under the next automatic id when
// pClassId is -1 (ids 1 and 2 are KObject and KPlug). Returns the id.
int KPlug_RegisterClassId(KClassDefinition* pDefinition, int pClassId);
// Next automatic id for a name without a definition or filter.
int KPlug_RegisterSDKClassId(char const* pName);
// -1 asks for the next automatic group id (from 3); any other id is returned as is.
int KPlug_RegisterClassGroupId(char const* pName, int pGroupId);
// Case-insensitive; 0 when the name is not registered.
int KPlug_GetClassId(char const* pName);
// Null for an unknown id or once the tables are gone.
KClassDefinition* KPlug_GetClassDefinition(int pClassId);
// The class's filter; -1 gives the "None" filter that accepts every plug.
KPlugFilter* KPlug_GetFilter(int pClassId);
void KPlug_Check();

// Entries in the definitions table (the definition of id n sits at n + 1);
// 0 before the first registration and after the tables are deleted.
int KPlug_GetClassDefinitionCount();
// True when a definition on the chain from pDefinition to the root carries pClassId.
bool KPlug_IsClassInChain(KClassDefinition const* pDefinition, int pClassId);
// Deletes the name table, every filter and the definitions table (the last
// KPlug_Terminate does this).
void KPlug_ClearClassTables();

// Installs KPlug_Init/KPlug_Terminate as the kernel's start and stop hooks.
// Runs automatically on the first class registration; calling it again is harmless.
void KObjectLib_InstallHooks();

// Inside the class body of every registered class below KPlug.
#define KCLASSID_DECLARE(ThisClass)                                          \
public:                                                                      \
    static KClassDefinition ClassDefinition;                                 \
    static int ClassId;                                                      \
    static char const* ClassName;                                            \
    /* Registers the class (and its bases) on first call; use it where */   \
    /* code may run during static initialisation. */                        \
    static int StaticClassId();                                              \
    int GetClassId() const override;                                         \
    char const* GetClassIdName() const override;                             \
    KClassDefinition const* GetClassDefinition() const override;

// In the class's .cpp file. pFixedId is -1 for an automatic id.
#define KCLASSID_IMPLEMENT(ThisClass, ParentClass, NameText, FixedId)       \
    KClassDefinition ThisClass::ClassDefinition = {                          \
        &ThisClass::ClassId, &ParentClass::ClassDefinition, NameText, nullptr}; \
    int ThisClass::ClassId = ((FixedId) > 0 ? (FixedId) : 0);                \
    char const* ThisClass::ClassName = NameText;                             \
    int ThisClass::StaticClassId() {                                         \
        static int const sId = ((void)ParentClass::StaticClassId(),          \
            ThisClass::ClassId = KPlug_RegisterClassId(&ThisClass::ClassDefinition, (FixedId))); \
        return sId;                                                          \
    }                                                                        \
    int ThisClass::GetClassId() const { return StaticClassId(); }            \
    char const* ThisClass::GetClassIdName() const { return ClassDefinition.mName; } \
    KClassDefinition const* ThisClass::GetClassDefinition() const {          \
        (void)StaticClassId();                                               \
        return &ClassDefinition;                                             \
    }                                                                        \
    [[maybe_unused]] static int const sLoadRegistration_##ThisClass = ThisClass::StaticClassId();
