#include "kernel/containers/kflatpointermap.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace {

struct FlatMapKey {
    int mValue;
};

// Random insertions, updates and removals over a small key set, so probe
// runs wrap around the table and removals pull entries back across them:
// the map agrees with an ordered map at every step.
TEST(KFlatPointerMap, AgreesWithAnOrderedMapThroughChurn) {
    std::vector<FlatMapKey> lKeys(3000);
    KFlatPointerMap<FlatMapKey, int> lMap;
    std::map<FlatMapKey const*, int> lModel;
    std::mt19937 lRandom(7);
    for (int lStep = 0; lStep < 200000; ++lStep) {
        // The live set swells and shrinks, so the table grows past its first sizes.
        size_t const lSpan = 1 + static_cast<size_t>(lStep / 50 % lKeys.size());
        FlatMapKey const* lKey = &lKeys[lRandom() % lSpan];
        if (lRandom() % 3 == 0) {
            EXPECT_EQ(lModel.erase(lKey) == 1, lMap.Erase(lKey));
        } else {
            int const lValue = static_cast<int>(lRandom());
            lMap[lKey] = lValue;
            lModel[lKey] = lValue;
        }
        if (lStep % 997 == 0) {
            ASSERT_EQ(lModel.size(), lMap.Size());
            for (FlatMapKey const& lEach : lKeys) {
                auto lIt = lModel.find(&lEach);
                int const* lFound = lMap.Find(&lEach);
                ASSERT_EQ(lIt != lModel.end(), lFound != nullptr);
                if (lFound) {
                    ASSERT_EQ(lIt->second, *lFound);
                }
            }
        }
    }
    size_t lVisited = 0;
    lMap.ForEach([&](FlatMapKey const* pKey, int pValue) {
        ++lVisited;
        EXPECT_EQ(lModel.at(pKey), pValue);
    });
    EXPECT_EQ(lModel.size(), lVisited);
}

TEST(KFlatPointerMap, NullIsNoKeyAndClearEmpties) {
    KFlatPointerMap<FlatMapKey, int> lMap;
    EXPECT_EQ(nullptr, lMap.Find(nullptr));
    EXPECT_FALSE(lMap.Erase(nullptr));
    FlatMapKey lKey{1};
    EXPECT_EQ(0, lMap[&lKey]);  // a new value starts value-initialised
    lMap[&lKey] = 5;
    EXPECT_TRUE(lMap.Contains(&lKey));
    lMap.Clear();
    EXPECT_TRUE(lMap.Empty());
    EXPECT_EQ(nullptr, lMap.Find(&lKey));
    EXPECT_EQ(0, lMap[&lKey]);
}

}  // namespace
