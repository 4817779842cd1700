/*
 * Checks a process-wide set of class ids that is filled either by id or by class name. Ids count
 * at once, sorted and without repeats, while a name waits until a count or membership query turns
 * it into an id. The state is global, so the fixture empties it before and after each test.
 */
#include "object/knonmanagedpersistentclasses.h"

#include <gtest/gtest.h>

#include <cstring>

#include "object/kobjectregistry.h"
#include "object/kstream.h"

namespace {

struct PersistentClassesTest : ::testing::Test {
    void SetUp() override { UnregisterAllNonManagedPersistentClasses(); }
    void TearDown() override { UnregisterAllNonManagedPersistentClasses(); }
};

TEST_F(PersistentClassesTest, ClassesByIdAreASet) {
    EXPECT_EQ(0, GetNumNonManagedPersistentClasses());
    EXPECT_EQ(0, GetNthNonManagedPersistentClass(0));
    EXPECT_FALSE(IsNonManagedPersistentClass(7));
    // Four registrations with 9 given twice leave three ids, read back in ascending order and not
    // in order of arrival.
    for (int lId : {9, 7, 9, 12}) RegisterNonManagedPersistentClass(lId);
    EXPECT_EQ(3, GetNumNonManagedPersistentClasses());
    EXPECT_EQ(7, GetNthNonManagedPersistentClass(0));
    EXPECT_EQ(9, GetNthNonManagedPersistentClass(1));
    EXPECT_EQ(12, GetNthNonManagedPersistentClass(2));
    // Index 3 is one past the end and -1 lies before the start; both give 0, as any index does
    // while the set is empty.
    EXPECT_EQ(0, GetNthNonManagedPersistentClass(3));
    EXPECT_EQ(0, GetNthNonManagedPersistentClass(-1));
    EXPECT_TRUE(IsNonManagedPersistentClass(9));
    EXPECT_FALSE(IsNonManagedPersistentClass(8));
    EXPECT_EQ(0, UnregisterAllNonManagedPersistentClasses());
    EXPECT_EQ(0, GetNumNonManagedPersistentClasses());
}

TEST_F(PersistentClassesTest, NamesResolveOnTheNextQuery) {
    char lName[16];
    strcpy(lName, "KStream");
    RegisterNonManagedPersistentClass(lName);
    strcpy(lName, "Scratch");  // the registry keeps its own copy
    // A null name adds nothing: the count below is 1, from KStream alone.
    RegisterNonManagedPersistentClass(static_cast<char const*>(nullptr));
    EXPECT_EQ(0, GetNthNonManagedPersistentClass(0)) << "the n-th query does not resolve";
    EXPECT_TRUE(IsNonManagedPersistentClass(KStream::ClassId));
    EXPECT_EQ(1, GetNumNonManagedPersistentClasses());
    EXPECT_EQ(KStream::ClassId, GetNthNonManagedPersistentClass(0));

    // The same class by name and by id counts once; an unknown name gives
    // the id of an unknown name.
    RegisterNonManagedPersistentClass("kstream");
    // The lookup of "kstream" ignores case and finds KStream again, so the count rises only from 1
    // to 2.
    RegisterNonManagedPersistentClass("NoSuchClass");
    EXPECT_EQ(2, GetNumNonManagedPersistentClasses());
    EXPECT_TRUE(IsNonManagedPersistentClass(KPlug_GetClassId("NoSuchClass")));
}

TEST_F(PersistentClassesTest, UnregisterAllOfTheRegistryForgetsThem) {
    RegisterNonManagedPersistentClass(5);
    RegisterNonManagedPersistentClass("KStreamOptions");
    // This drops the stored id and the name that is still waiting, so the queries below have
    // nothing left to resolve.
    EXPECT_EQ(0, Object_UnregisterAll());
    EXPECT_EQ(0, GetNumNonManagedPersistentClasses());
    EXPECT_FALSE(IsNonManagedPersistentClass(KStreamOptions::ClassId));
}

}  // namespace
