// The object name registry: handing every entry of one object to another in
// place, so that a merged object's names find the object it was merged into.
#include <gtest/gtest.h>

#include "nativeio/kvynobjectnameregistry.h"

using namespace vynsdk_400;

namespace {

struct Dummy : IKObject {
    void* IQuery(unsigned long, int) override { return nullptr; }
    void Destroy(int) override {}
};

TEST(KVynObjectNameRegistry, ReplaceObjectKeepsEachEntrysPlace) {
    Dummy lOld, lOther, lNew;
    KVynObjectNameRegistry lRegistry;
    lRegistry.Add("a", &lOther);
    lRegistry.Add("a", &lOld);  // second under "a": stays second
    lRegistry.Add("b", &lOld);
    lRegistry.Add("b", &lOld);  // twice under one name
    lRegistry.Add("c", &lNew);
    int const lCount = lRegistry.GetCount();

    EXPECT_EQ(3, lRegistry.ReplaceObject(&lOld, &lNew));
    EXPECT_EQ(lCount, lRegistry.GetCount());
    EXPECT_EQ(&lOther, lRegistry.Get("a"));
    EXPECT_EQ(&lNew, lRegistry.Get("b"));
    EXPECT_TRUE(lRegistry.Remove("a"));
    EXPECT_EQ(&lNew, lRegistry.Get("a"));
    // The old object has no entry left; the new one answers for them all.
    EXPECT_EQ(0, lRegistry.RemoveObject(&lOld));
    EXPECT_EQ(0, lRegistry.ReplaceObject(&lOld, &lNew));
    EXPECT_EQ(4, lRegistry.RemoveObject(&lNew));
    EXPECT_EQ(0, lRegistry.GetCount());
    EXPECT_EQ(nullptr, lRegistry.Get("b"));

    // Null and self replacements change nothing.
    lRegistry.Add("d", &lOld);
    EXPECT_EQ(0, lRegistry.ReplaceObject(&lOld, nullptr));
    EXPECT_EQ(0, lRegistry.ReplaceObject(nullptr, &lNew));
    EXPECT_EQ(0, lRegistry.ReplaceObject(&lOld, &lOld));
    EXPECT_EQ(&lOld, lRegistry.Get("d"));
}

}  // namespace
