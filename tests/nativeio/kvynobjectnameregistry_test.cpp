// The object name registry: handing every entry of one object to another in
// place, so that a merged object's names find the object it was merged into.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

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

// Random additions and removals by name, by object and by replacement,
// with clears between rounds, against a plain list of entries in
// registration order: the look-ups and counts agree at every step, before
// and after the first removal by object (which makes the object side).
TEST(KVynObjectNameRegistry, AgreesWithAPlainListUnderChurn) {
    std::mt19937 lRandom(7);
    std::vector<Dummy> lObjects(12);
    KVynObjectNameRegistry lRegistry;
    for (int lRound = 0; lRound < 4; ++lRound) {
        std::vector<std::pair<std::string, IKObject*>> lEntries;
        auto lCheck = [&](int pStep) {
            ASSERT_EQ(static_cast<int>(lEntries.size()), lRegistry.GetCount()) << pStep;
            for (int n = 0; n < 20; ++n) {
                std::string const lName = "n" + std::to_string(n);
                IKObject* lFirst = nullptr;
                for (auto const& lEntry : lEntries)
                    if (lEntry.first == lName) {
                        lFirst = lEntry.second;
                        break;
                    }
                ASSERT_EQ(lFirst, lRegistry.Get(lName.c_str())) << pStep << " " << lName;
            }
        };
        for (int lStep = 0; lStep < 400; ++lStep) {
            int const lWhat = static_cast<int>(lRandom() % 10);
            std::string const lName = "n" + std::to_string(lRandom() % 20);
            IKObject* lObject = &lObjects[lRandom() % lObjects.size()];
            // Object-side operations wait until the second half of a round.
            if (lWhat < 6 || (lWhat >= 8 && lStep < 200)) {
                lRegistry.Add(lName.c_str(), lObject);
                lEntries.emplace_back(lName, lObject);
            } else if (lWhat < 8) {
                auto lFound = std::find_if(lEntries.begin(), lEntries.end(),
                                           [&](auto const& pEntry) { return pEntry.first == lName; });
                EXPECT_EQ(lFound != lEntries.end(), lRegistry.Remove(lName.c_str()));
                if (lFound != lEntries.end()) lEntries.erase(lFound);
            } else if (lWhat == 8) {
                size_t const lBefore = lEntries.size();
                lEntries.erase(std::remove_if(lEntries.begin(), lEntries.end(),
                                              [&](auto const& pEntry) { return pEntry.second == lObject; }),
                               lEntries.end());
                EXPECT_EQ(static_cast<int>(lBefore - lEntries.size()), lRegistry.RemoveObject(lObject));
            } else {
                IKObject* lNew = &lObjects[lRandom() % lObjects.size()];
                int lReplaced = 0;
                if (lNew != lObject)
                    for (auto& lEntry : lEntries)
                        if (lEntry.second == lObject) {
                            lEntry.second = lNew;
                            ++lReplaced;
                        }
                EXPECT_EQ(lReplaced, lRegistry.ReplaceObject(lObject, lNew));
            }
            lCheck(lStep);
        }
        lRegistry.Clear();
        EXPECT_EQ(0, lRegistry.GetCount());
    }
}

// Sizing the table ahead, empty or with entries in it (duplicates and the
// holes removals leave), loses no entry and changes no look-up, and the
// table still grows past the size asked for.
TEST(KVynObjectNameRegistry, ReserveKeepsEveryEntry) {
    std::vector<Dummy> lObjects(3);
    for (int lBefore : {0, 5, 300}) {
        KVynObjectNameRegistry lRegistry;
        auto lName = [](int i) { return "Model::N" + std::to_string(i); };
        for (int i = 0; i < lBefore; ++i) lRegistry.Add(lName(i).c_str(), &lObjects[0]);
        // A second entry under a name, and a name taken out again.
        lRegistry.Add(lName(0).c_str(), &lObjects[1]);
        lRegistry.Add("gone", &lObjects[2]);
        EXPECT_TRUE(lRegistry.Remove("gone"));
        lRegistry.Reserve(1000);
        for (int i = lBefore; i < 2000; ++i) lRegistry.Add(lName(i).c_str(), &lObjects[2]);
        lRegistry.Reserve(10);
        EXPECT_EQ(2001, lRegistry.GetCount()) << lBefore;
        EXPECT_EQ(nullptr, lRegistry.Get("gone"));
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ(i < lBefore ? &lObjects[0] : i == 0 ? &lObjects[1] : &lObjects[2], lRegistry.Get(lName(i).c_str()))
                << lBefore << " " << i;
        // The first entry goes, the second is found.
        EXPECT_TRUE(lRegistry.Remove(lName(0).c_str()));
        EXPECT_EQ(lBefore > 0 ? &lObjects[1] : &lObjects[2], lRegistry.Get(lName(0).c_str())) << lBefore;
    }
}

}  // namespace
