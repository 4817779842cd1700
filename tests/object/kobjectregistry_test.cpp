/*
 * Exercises the process-wide object registry, in which creator functions are filed under a group
 * and a name, and entries that share a name form a chain. The fixture empties the registry around
 * each test and points a global log at its own record. Tests register entries, read them back
 * through indexes, and call Object_Create, whose creators write to that log so the tests can check
 * what was called and with which arguments. Indexes are positions in sorted order, so they must be
 * looked up again after entries are added or removed.
 */
#include "object/kobjectregistry.h"

#include <gtest/gtest.h>

#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The count bounds the loop, which matters because Object_GetGroupName returns null past the end
// and a std::string cannot be built from null.
std::vector<std::string> GroupNames() {
    std::vector<std::string> lNames;
    for (int i = 0; i < Object_GetGroupCount(); ++i) lNames.push_back(Object_GetGroupName(i));
    return lNames;
}

std::vector<std::string> EntryNames(char const* pGroup) {
    std::vector<std::string> lNames;
    int lGroup = Object_GetGroupIndex(pGroup);
    for (int i = 0; i < Object_GetEntryCount(lGroup); ++i) lNames.push_back(Object_GetEntryName(lGroup, i));
    return lNames;
}

// Descriptions along the chain of a name, oldest first.
std::vector<std::string> Chain(char const* pGroup, char const* pName) {
    std::vector<std::string> lChain;
    int lGroup = Object_GetGroupIndex(pGroup);
    int lEntry = Object_GetEntryIndex(lGroup, pName);
    // The walk needs no chain count: Object_FindEntry returns null one past the last registration,
    // and that ends the loop.
    for (int i = 0; KObjectCreateEntry* lRecord = Object_FindEntry(lGroup, lEntry, i); ++i)
        lChain.push_back(lRecord->mDescription.ToChars());
    return lChain;
}

// A plain interface object, not a KObject.
class PlainObject : public IKObject {
public:
    // Answering null to each query is what marks this object as not a KObject, so the registry's
    // mLastObject handle stays null for it.
    void* IQuery(unsigned long, int) override { return nullptr; }
    // Deletes itself, so only instances made with new may be destroyed this way.
    void Destroy(int) override { delete this; }
};

// Parent and data are kept as bare pointers just to compare addresses, while the name is copied so
// it can be checked after the creator has returned.
struct CreatorLog {
    int mCalls = 0;
    IKObject* mParent = nullptr;
    std::string mName;
    void* mData = nullptr;
};
// Creators are plain function pointers and cannot carry a fixture, so they reach the current log
// through this global. They use it without a null check, so it must be set before Object_Create
// runs one of them.
CreatorLog* gLogObjectregistry = nullptr;

IKObject* CreatePlain(IKObject* pParent, char const* pName, void* pData) {
    ++gLogObjectregistry->mCalls;
    gLogObjectregistry->mParent = pParent;
    // Assigning a null pointer to a std::string is undefined, so a null name is logged as visible
    // text instead.
    gLogObjectregistry->mName = pName ? pName : "(null)";
    gLogObjectregistry->mData = pData;
    return new PlainObject;
}

// Makes the counterpart to PlainObject: a real KObject that answers the interface query and
// carries the requested name.
IKObject* CreateKObject(IKObject*, char const* pName, void*) {
    ++gLogObjectregistry->mCalls;
    KObject* lObject = new KObject;
    lObject->SetObjectName(pName);
    return lObject;
}

// Counts the call before returning null, so a test can tell a creator that ran and made nothing
// from one that was never called.
IKObject* CreateNothing(IKObject*, char const*, void*) {
    ++gLogObjectregistry->mCalls;
    return nullptr;
}

// Takes its own entry away while it runs.
IKObject* CreateAndUnregister(IKObject*, char const*, void*) {
    ++gLogObjectregistry->mCalls;
    Object_Unregister("Self", "gone", 0);
    return new PlainObject;
}

// The registry outlives each test, so it is emptied both before and after; leftovers would shift
// the indexes the next test expects.
struct RegistryTest : ::testing::Test {
    void SetUp() override {
        Object_UnregisterAll();
        gLogObjectregistry = &mLog;
    }
    void TearDown() override {
        Object_UnregisterAll();
        gLogObjectregistry = nullptr;
    }
    // Fills in the arguments most tests do not care about: multiplicity on, a fixed icon name and
    // a null icon handle. Returns the registry's own result, 0 for success.
    static int Add(char const* pGroup, char const* pName, char const* pDescription = "",
                   kObjectCreateFunction pCreator = CreatePlain) {
        return Object_Register(pGroup, pName, pDescription, pCreator, true, "icon", HdlKObject());
    }
    CreatorLog mLog;
};

// Fixes the failure values callers rely on: -1 for an index, null for a pointer, 0 for a count and
// 1 for a refused removal. Clearing an already empty registry still succeeds with 0.
TEST_F(RegistryTest, EmptyRegistry) {
    EXPECT_EQ(0, Object_GetGroupCount());
    EXPECT_EQ(-1, Object_GetGroupIndex("Stream"));
    EXPECT_EQ(nullptr, Object_GetGroupName(0));
    EXPECT_EQ(0, Object_GetEntryCount(0));
    EXPECT_EQ(-1, Object_GetEntryIndex(0, "x"));
    EXPECT_EQ(nullptr, Object_FindEntry(0, 0, 0));
    EXPECT_EQ(1, Object_Unregister("Stream", "x", 0));
    EXPECT_EQ(nullptr, Object_Create("Stream", "x", nullptr, "", nullptr, 0));
    EXPECT_EQ(0, Object_UnregisterAll());
}

TEST_F(RegistryTest, GroupLevels) {
    struct Case {
        char const* mGroup;
        std::vector<std::string> mGroups;  // in index order
    } const kCases[] = {
        {"Stream", {"Stream"}},
        {"A/B", {"A", "A/B"}},
        {"A/B/", {"A", "A/B/"}},  // a "/" at the end makes no extra level
        {"A/B/C", {"A", "A/B", "A/B/C"}},
        {"/A", {"", "/A"}},
        {"", {""}},
    };
    for (Case const& lCase : kCases) {
        // SetUp runs once per test, not once per case, so groups of the previous case have to be
        // cleared here.
        Object_UnregisterAll();
        ASSERT_EQ(0, Add(lCase.mGroup, "x"));
        EXPECT_EQ(lCase.mGroups, GroupNames()) << lCase.mGroup;
        // Only the full group holds the entry.
        for (std::string const& lGroup : lCase.mGroups)
            EXPECT_EQ(lGroup == lCase.mGroup ? 1 : 0, Object_GetEntryCount(Object_GetGroupIndex(lGroup.c_str())))
                << lCase.mGroup << " / " << lGroup;
    }
    // Levels that exist already are not made twice.
    Object_UnregisterAll();
    Add("A/B", "x");
    Add("A/C", "x");
    // Group A already exists as an empty level made by A/B, so this adds an entry to it rather
    // than a fourth group.
    Add("A", "y");
    EXPECT_EQ((std::vector<std::string>{"A", "A/B", "A/C"}), GroupNames());
}

TEST_F(RegistryTest, IndexesFollowNameOrder) {
    for (char const* lGroup : {"obj", "Dxf", "bvh"}) Add(lGroup, "x");
    // A case-sensitive sort would put Dxf first, since capitals precede small letters in ASCII.
    EXPECT_EQ((std::vector<std::string>{"bvh", "Dxf", "obj"}), GroupNames()) << "names compare without case";
    EXPECT_EQ(1, Object_GetGroupIndex("DXF"));
    for (char const* lName : {"zeta", "Alpha", "mid"}) Add("obj", lName);
    // The x comes from the first loop, which put one in each group.
    EXPECT_EQ((std::vector<std::string>{"Alpha", "mid", "x", "zeta"}), EntryNames("obj"));
    EXPECT_EQ(2, Object_GetEntryIndex(Object_GetGroupIndex("obj"), "X"));
    EXPECT_EQ(-1, Object_GetEntryIndex(Object_GetGroupIndex("obj"), "none"));
    EXPECT_EQ(-1, Object_GetEntryIndex(-1, "x"));
    // Three groups occupy indexes 0 to 2, so 3 is the first invalid one.
    EXPECT_EQ(-1, Object_GetEntryIndex(3, "x"));
    EXPECT_EQ(nullptr, Object_GetGroupName(3));

    // Removing the last entry of a group removes the group; later ones shift.
    EXPECT_EQ(0, Object_Unregister("Dxf", "x", 0));
    EXPECT_EQ((std::vector<std::string>{"bvh", "obj"}), GroupNames());
    // With bvh, Dxf and obj, obj stood at 2; losing Dxf moves it down to 1.
    EXPECT_EQ(1, Object_GetGroupIndex("obj"));
    EXPECT_EQ(-1, Object_GetGroupIndex("Dxf"));
}

TEST_F(RegistryTest, ChainsOfTheSameName) {
    Add("G", "n", "first");
    Add("G", "N", "second");  // the same name without case
    Add("G", "n", "third");
    EXPECT_EQ(1, Object_GetEntryCount(Object_GetGroupIndex("G")));
    EXPECT_EQ((std::vector<std::string>{"first", "second", "third"}), Chain("G", "n"));
    int lGroup = Object_GetGroupIndex("G");
    // Three registrations make one entry with a chain of three: the entry count counts distinct
    // names, the chain count counts registrations.
    EXPECT_EQ(3, Object_GetChainCount(lGroup, 0));
    EXPECT_EQ(nullptr, Object_FindEntry(lGroup, 0, 3));
    EXPECT_EQ(nullptr, Object_FindEntry(lGroup, 0, -1));
    EXPECT_EQ(nullptr, Object_FindEntry(lGroup, 1, 0));
    EXPECT_STREQ("second", Object_GetEntryDescription(lGroup, 0, 1));

    EXPECT_EQ(1, Object_Unregister("G", "n", 5));
    EXPECT_EQ((std::vector<std::string>{"first", "second", "third"}), Chain("G", "n")) << "nothing removed";
    // A negative index is refused while the chain has several members, just like one past its end.
    EXPECT_EQ(1, Object_Unregister("G", "n", -1));
    EXPECT_EQ(0, Object_Unregister("G", "n", 1));
    EXPECT_EQ((std::vector<std::string>{"first", "third"}), Chain("G", "n"));
    // Chain indexes close up after a removal: first and third now sit at 0 and 1, so index 0
    // removes first.
    EXPECT_EQ(0, Object_Unregister("G", "n", 0));
    EXPECT_EQ((std::vector<std::string>{"third"}), Chain("G", "n"));
    // Alone under its name: any index removes it, and the group with it.
    EXPECT_EQ(0, Object_Unregister("G", "n", 7));
    EXPECT_EQ(-1, Object_GetGroupIndex("G"));
}

TEST_F(RegistryTest, AppendingAfterRemovalsKeepsTheOrder) {
    for (char const* lDescription : {"a", "b", "c"}) Add("G", "t", lDescription);
    // Removing the tail and then appending checks that the new registration links after b, the new
    // last member, and not after the removed c.
    EXPECT_EQ(0, Object_Unregister("G", "t", 2));  // the last one
    Add("G", "t", "d");
    EXPECT_EQ((std::vector<std::string>{"a", "b", "d"}), Chain("G", "t"));
    EXPECT_EQ(0, Object_Unregister("G", "t", 0));
    Add("G", "t", "e");
    EXPECT_EQ((std::vector<std::string>{"b", "d", "e"}), Chain("G", "t"));
}

// The name listed for a chain is that of its oldest member. Once obj is gone the list shows OBJ,
// yet a lookup by obj still finds it because case is ignored.
TEST_F(RegistryTest, ChainHeadTakesTheNextNameWhenRemoved) {
    Add("G", "obj", "lower");
    Add("G", "OBJ", "upper");
    EXPECT_EQ(0, Object_Unregister("G", "obj", 0));
    EXPECT_EQ((std::vector<std::string>{"OBJ"}), EntryNames("G"));
    EXPECT_EQ((std::vector<std::string>{"upper"}), Chain("G", "obj"));
}

TEST_F(RegistryTest, UnregisterMissing) {
    Add("G", "n");
    EXPECT_EQ(1, Object_Unregister("H", "n", 0)) << "no such group";
    // A missing name in an existing group counts as success, unlike a missing group, so a result
    // of 0 does not prove that something was removed.
    EXPECT_EQ(0, Object_Unregister("G", "m", 0)) << "no such name in the group";
    EXPECT_EQ(1, Object_Unregister(nullptr, "n", 0));
    EXPECT_EQ((std::vector<std::string>{"G"}), GroupNames());
}

TEST_F(RegistryTest, EntryFieldsAreCopies) {
    char lGroup[16], lName[16], lDescription[16], lIcon[16];
    strcpy(lGroup, "Grp/Sub");
    strcpy(lName, "ext");
    strcpy(lDescription, "a reader");
    strcpy(lIcon, "reader.png");
    ASSERT_EQ(0, Object_Register(lGroup, lName, lDescription, CreatePlain, true, lIcon, HdlKObject()));
    // Overwriting the caller's buffers would show through in the checks below if the registry had
    // kept pointers to them.
    memset(lGroup, 'X', 15);
    memset(lName, 'X', 15);
    memset(lDescription, 'X', 15);
    memset(lIcon, 'X', 15);

    int lIndex = Object_GetGroupIndex("Grp/Sub");
    ASSERT_GE(lIndex, 0);
    EXPECT_STREQ("ext", Object_GetEntryName(lIndex, 0));
    EXPECT_STREQ("a reader", Object_GetEntryDescription(lIndex, 0, 0));
    EXPECT_STREQ("reader.png", Object_GetIconName(lIndex, 0, 0));
    EXPECT_STREQ("", Object_GetEntryDLLName(lIndex, 0, 0));
    EXPECT_TRUE(Object_GetMultiplicity(lIndex, 0, 0));
    EXPECT_EQ(&CreatePlain, Object_GetEntryCreatorFunction(lIndex, 0, 0));
    EXPECT_TRUE(Object_GetIcon(lIndex, 0, 0).IsNull());
    // Missing entries read as nothing.
    EXPECT_EQ(nullptr, Object_GetEntryName(lIndex, 1));
    EXPECT_EQ(nullptr, Object_GetEntryDescription(lIndex, 0, 1));
    EXPECT_EQ(nullptr, Object_GetEntryCreatorFunction(lIndex, 0, 1));
    EXPECT_FALSE(Object_GetMultiplicity(lIndex, 0, 1));
    // Nulls are refused, not stored.
    EXPECT_EQ(1, Object_Register(nullptr, "n", "", CreatePlain, true, "", HdlKObject()));
    EXPECT_EQ(1, Object_Register("G", nullptr, "", CreatePlain, true, "", HdlKObject()));
    // Only the group and the name are required; a null description is accepted and reads back as
    // an empty string.
    EXPECT_EQ(0, Object_Register("G", "n", nullptr, CreatePlain, true, nullptr, HdlKObject()));
    EXPECT_STREQ("", Object_GetEntryDescription(Object_GetGroupIndex("G"), 0, 0));
    EXPECT_EQ(0, Object_Register("G", "n", "short form"));
    EXPECT_EQ(1, Object_GetChainCount(Object_GetGroupIndex("G"), 0)) << "the short form registers nothing";
}

TEST_F(RegistryTest, BorrowedCreators) {
    Add("Readers", "obj", "own", CreatePlain);
    Add("Readers", "obj", "later", CreateNothing);
    // This overload names another group and entry to take the creator from, instead of passing a
    // function.
    ASSERT_EQ(0, Object_Register("Borrowing", "meshreader", "borrowed", "Readers", "obj", "", HdlKObject()));
    // Registration succeeds even when the source entry or group does not exist; the lack of a
    // creator shows only when creating.
    ASSERT_EQ(0, Object_Register("Borrowing", "none", "borrowed", "Readers", "missing", "", HdlKObject()));
    ASSERT_EQ(0, Object_Register("Borrowing", "void", "borrowed", "Nowhere", "obj", "", HdlKObject()));
    int lBorrowing = Object_GetGroupIndex("Borrowing");
    int lMeshReader = Object_GetEntryIndex(lBorrowing, "meshreader");
    EXPECT_EQ(&CreatePlain, Object_GetEntryCreatorFunction(lBorrowing, lMeshReader, 0)) << "the chain's first";
    // The flag is not inherited: the source entry was added with multiplicity on, but the
    // borrowing one reads false.
    EXPECT_FALSE(Object_GetMultiplicity(lBorrowing, lMeshReader, 0));

    IKObject* lMade = Object_Create("Borrowing", "meshreader", nullptr, "n", nullptr, 0);
    ASSERT_NE(nullptr, lMade);
    lMade->Destroy(0);
    EXPECT_EQ(1, mLog.mCalls);
    // Entries without a creator make nothing.
    EXPECT_EQ(nullptr, Object_Create("Borrowing", "none", nullptr, "n", nullptr, 0));
    EXPECT_EQ(nullptr, Object_Create("Borrowing", "void", nullptr, "n", nullptr, 0));
    EXPECT_EQ(1, mLog.mCalls);
}

TEST_F(RegistryTest, CreateCallsTheCreatorAndRemembers) {
    Add("Plain", "p", "", CreatePlain);
    Add("Plain", "p", "", CreateNothing);
    Add("Objects", "o", "", CreateKObject);
    // Lives on the stack, so Destroy must not be called on it; it serves only as an address to
    // compare.
    PlainObject lParent;
    int lData = 0;

    // The different case of group and name checks that creation looks names up without case too.
    IKObject* lPlain = Object_Create("plain", "P", &lParent, "made", &lData, 0);
    ASSERT_NE(nullptr, lPlain);
    EXPECT_EQ(1, mLog.mCalls);
    EXPECT_EQ(&lParent, mLog.mParent);
    EXPECT_EQ("made", mLog.mName);
    EXPECT_EQ(&lData, mLog.mData);
    KObjectCreateEntry* lEntry = Object_FindEntry(Object_GetGroupIndex("Plain"), 0, 0);
    EXPECT_EQ(lPlain, lEntry->mLastCreated);
    EXPECT_TRUE(lEntry->mLastObject.IsNull()) << "not a KObject";
    lPlain->Destroy(0);

    // The chain index picks the registration.
    EXPECT_EQ(nullptr, Object_Create("Plain", "p", nullptr, "", nullptr, 1));
    // CreateNothing ran, so the count rises to 2 although the result is null. Index 2 below lies
    // past the two-member chain and leaves the count alone.
    EXPECT_EQ(2, mLog.mCalls);
    EXPECT_EQ(nullptr, Object_Create("Plain", "p", nullptr, "", nullptr, 2));
    EXPECT_EQ(2, mLog.mCalls);

    IKObject* lMade = Object_Create("Objects", "o", nullptr, "Cube", nullptr, 0);
    ASSERT_NE(nullptr, lMade);
    // IQuery returns an untyped pointer, so the cast is valid only because the id asked for is
    // that of KObject itself.
    KObject* lObject = static_cast<KObject*>(lMade->IQuery(KObject::kInterfaceId, 0));
    ASSERT_NE(nullptr, lObject);
    EXPECT_STREQ("Cube", lObject->GetObjectName());
    KObjectCreateEntry* lObjectEntry = Object_FindEntry(Object_GetGroupIndex("Objects"), 0, 0);
    EXPECT_EQ(lObject, lObjectEntry->mLastObject.Get());
    lMade->Destroy(0);
    EXPECT_EQ(nullptr, lObjectEntry->mLastObject.Get()) << "the handle is weak";

    // Unknown groups and entries call nothing.
    EXPECT_EQ(nullptr, Object_Create("Nope", "o", nullptr, "", nullptr, 0));
    EXPECT_EQ(nullptr, Object_Create("Objects", "nope", nullptr, "", nullptr, 0));
    EXPECT_EQ(nullptr, Object_Create(nullptr, "o", nullptr, "", nullptr, 0));
    EXPECT_EQ(nullptr, Object_Create(-1, 0, nullptr, "", nullptr, 0));
    // The three calls are one each to CreatePlain, CreateNothing and CreateKObject; none of the
    // failed lookups added to them.
    EXPECT_EQ(3, mLog.mCalls);
}

// The creator removes its entry, and with it the group, while Object_Create is still running. The
// new object must still be returned, so the registry cannot depend on the entry surviving the
// call.
TEST_F(RegistryTest, CreatorMayUnregisterItsEntry) {
    Add("Self", "gone", "", CreateAndUnregister);
    IKObject* lMade = Object_Create("Self", "gone", nullptr, "", nullptr, 0);
    ASSERT_NE(nullptr, lMade);
    lMade->Destroy(0);
    EXPECT_EQ(-1, Object_GetGroupIndex("Self"));
}

TEST_F(RegistryTest, ManyGroupsAndEntries) {
    // Names added out of order all stay reachable by name and by index.
    std::vector<std::string> lNames;
    // 7919 shares no factor with 300, so the 300 values are all different but scattered: the first
    // ones are e0, e119, e238 and e57.
    for (int i = 0; i < 300; ++i) lNames.push_back("e" + std::to_string((i * 7919) % 300));
    for (std::string const& lName : lNames) Add("Big", lName.c_str());
    int lGroup = Object_GetGroupIndex("Big");
    ASSERT_EQ(300, Object_GetEntryCount(lGroup));
    // Strictly less, not less or equal, so this also proves that no name appears twice.
    for (int i = 1; i < 300; ++i) EXPECT_LT(strcasecmp(Object_GetEntryName(lGroup, i - 1), Object_GetEntryName(lGroup, i)), 0);
    for (std::string const& lName : lNames)
        EXPECT_STREQ(lName.c_str(), Object_GetEntryName(lGroup, Object_GetEntryIndex(lGroup, lName.c_str())));
}

}  // namespace
