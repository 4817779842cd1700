// The weighted mapping: bookkeeping on both sides, sums and normalisation,
// pairs added twice, bounds-checked indexes, and adds in any order checked
// against a plain model.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "attributes/kvynweightedmapping.h"

using namespace vynsdk_400;

namespace {

// Checks a container of weighted relations between two numbered sets, where a relation added once
// can be read, and its weight changed, from either side. The small tests fill a mapping of a few
// elements with Add and compare positions, sums and normalised weights with results worked out by
// hand. The expected positions rely on an element's relations being listed in the order they were
// added. The last test runs for two patterns of adds, feeds the same relations to the mapping and
// to plain vectors, and compares the two before and after Normalize.
typedef KVynWeightedMapping M;

TEST(WeightedMapping, BothSidesOfARelation) {
    M lMapping(3, 4);
    EXPECT_EQ(lMapping.GetElementCount(M::kSourceSet), 3);
    EXPECT_EQ(lMapping.GetElementCount(M::kDestinationSet), 4);
    ASSERT_TRUE(lMapping.Add(0, 3, 0.25));
    // Both relations end at destination 3, so that element lists sources 0 and 2 at positions 0
    // and 1, while each of the two sources has a list of one.
    ASSERT_TRUE(lMapping.Add(2, 3, 0.75));
    EXPECT_EQ(lMapping.GetTotalRelationCount(), 2);
    EXPECT_EQ(lMapping.GetRelationCount(M::kDestinationSet, 3), 2);
    EXPECT_EQ(lMapping.GetRelationCount(M::kDestinationSet, 0), 0);
    EXPECT_DOUBLE_EQ(lMapping.GetRelationSum(M::kDestinationSet, 3, false), 1.0);
    ASSERT_EQ(lMapping.GetRelationCount(M::kSourceSet, 0), 1);
    EXPECT_EQ(lMapping.GetRelation(M::kSourceSet, 0, 0).index, 3);
    EXPECT_EQ(lMapping.GetRelation(M::kSourceSet, 0, 0).weight, 0.25);
    EXPECT_EQ(lMapping.GetRelation(M::kDestinationSet, 3, 1).index, 2);
    // The answer is a position in the element's own list, not a count over the whole mapping:
    // source 2 holds only this relation, so it is 0 although the relation was added second. A pair
    // that was never added gives -1.
    EXPECT_EQ(lMapping.GetRelationIndex(M::kSourceSet, 2, 3), 0);
    EXPECT_EQ(lMapping.GetRelationIndex(M::kSourceSet, 1, 3), -1);
    EXPECT_EQ(lMapping.GetRelationIndex(M::kDestinationSet, 3, 2), 1);

    // A weight written through one side shows on the other.
    lMapping.GetRelation(M::kDestinationSet, 3, 1).weight = 0.5;
    // Source 2's only relation is the mirror of the one just written from destination 3, so the
    // record has to show 0.5 and no longer the 0.75 it was added with.
    M::KRelationRecord lRecord = lMapping.GetRelationRecord(M::kSourceSet, 2, 0);
    EXPECT_EQ(lRecord.index, 3);
    EXPECT_EQ(lRecord.weight, 0.5);

    // Reset replaces the element counts and drops the relations. Both sets now have two elements,
    // so one loop can cover the two sides.
    lMapping.Reset(2, 2);
    EXPECT_EQ(lMapping.GetElementCount(M::kSourceSet), 2);
    EXPECT_EQ(lMapping.GetTotalRelationCount(), 0);
    for (int e = 0; e < 2; ++e) {
        EXPECT_EQ(lMapping.GetRelationCount(M::kSourceSet, e), 0);
        EXPECT_EQ(lMapping.GetRelationCount(M::kDestinationSet, e), 0);
    }
    lMapping.Clear();
    EXPECT_EQ(lMapping.GetElementCount(M::kDestinationSet), 0);
    // After Clear there are no elements at all, so even the pair 0, 0 is out of range.
    EXPECT_FALSE(lMapping.Add(0, 0, 1.0));
}

TEST(WeightedMapping, NormalizeAbsoluteOrSigned) {
    struct Case {
        bool mAbsolute;
        double mSum;
        double mFirst;
        double mSecond;
    };
    // Destination 1 holds 1 and -3. In absolute mode the sum is 1 + 3 = 4 and the weights become
    // |1/4| = 0.25 and |-3/4| = 0.75. In signed mode the sum is -2, which gives 1/-2 = -0.5 and
    // -3/-2 = 1.5, so the signs flip but the weights still add up to 1.
    Case const kCases[] = {{true, 4.0, 0.25, 0.75}, {false, -2.0, -0.5, 1.5}};
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mAbsolute);
        M lMapping(3, 2);
        lMapping.Add(0, 1, 1.0);
        lMapping.Add(2, 1, -3.0);
        // Destination 0 has a single relation, whose weight becomes 2/2 = 1 in both modes. This
        // shows that destinations are normalised separately and not by one common sum.
        lMapping.Add(1, 0, 2.0);
        EXPECT_DOUBLE_EQ(lMapping.GetRelationSum(M::kDestinationSet, 1, lCase.mAbsolute), lCase.mSum);
        lMapping.Normalize(M::kDestinationSet, lCase.mAbsolute);
        EXPECT_DOUBLE_EQ(lMapping.GetRelation(M::kDestinationSet, 1, 0).weight, lCase.mFirst);
        EXPECT_DOUBLE_EQ(lMapping.GetRelation(M::kDestinationSet, 1, 1).weight, lCase.mSecond);
        EXPECT_DOUBLE_EQ(lMapping.GetRelation(M::kDestinationSet, 0, 0).weight, 1.0);
        // The mirrors on the source side agree.
        EXPECT_DOUBLE_EQ(lMapping.GetRelation(M::kSourceSet, 0, 0).weight, lCase.mFirst);
        EXPECT_DOUBLE_EQ(lMapping.GetRelation(M::kSourceSet, 2, 0).weight, lCase.mSecond);
        EXPECT_DOUBLE_EQ(lMapping.GetRelation(M::kSourceSet, 1, 0).weight, 1.0);
    }
}

// Two ways to reach a zero sum: destination 0 cancels out with 2 - 2, and destination 1 holds a
// single zero weight. Normalising must then store 0 in place of the result of a division by zero.
TEST(WeightedMapping, ZeroSumGivesZeroWeights) {
    M lMapping(2, 2);
    lMapping.Add(0, 0, 2.0);
    lMapping.Add(1, 0, -2.0);
    lMapping.Add(0, 1, 0.0);
    // Signed mode matters here. With absolute sums destination 0 would add up to 4 and its weights
    // would both become 0.5.
    lMapping.Normalize(M::kDestinationSet, false);
    EXPECT_EQ(lMapping.GetRelation(M::kDestinationSet, 0, 0).weight, 0.0);
    EXPECT_EQ(lMapping.GetRelation(M::kDestinationSet, 0, 1).weight, 0.0);
    EXPECT_EQ(lMapping.GetRelation(M::kSourceSet, 1, 0).weight, 0.0);
    EXPECT_EQ(lMapping.GetRelation(M::kDestinationSet, 1, 0).weight, 0.0);
    EXPECT_FALSE(std::isnan(lMapping.GetRelation(M::kSourceSet, 0, 1).weight));
}

TEST(WeightedMapping, PairAddedTwiceKeepsBothMirrorsCurrent) {
    M lMapping(1, 2);
    lMapping.Add(0, 1, 1.0);
    // The second add of the same pair neither replaces nor merges with the first: it becomes a
    // relation of its own, so source 0 ends with three relations and destination 1 with two.
    lMapping.Add(0, 1, 3.0);
    lMapping.Add(0, 0, 5.0);
    EXPECT_EQ(lMapping.GetRelationCount(M::kSourceSet, 0), 3);
    EXPECT_EQ(lMapping.GetRelationCount(M::kDestinationSet, 1), 2);
    // With the pair present at positions 0 and 1, the search reports the first.
    EXPECT_EQ(lMapping.GetRelationIndex(M::kSourceSet, 0, 1), 0);
    lMapping.Normalize(M::kDestinationSet, true);
    EXPECT_DOUBLE_EQ(lMapping.GetRelation(M::kDestinationSet, 1, 0).weight, 0.25);
    EXPECT_DOUBLE_EQ(lMapping.GetRelation(M::kDestinationSet, 1, 1).weight, 0.75);
    // Each occurrence has its own mirror: neither keeps a stale weight.
    EXPECT_DOUBLE_EQ(lMapping.GetRelation(M::kSourceSet, 0, 0).weight, 0.25);
    EXPECT_DOUBLE_EQ(lMapping.GetRelation(M::kSourceSet, 0, 1).weight, 0.75);
    // Position 2 is the relation to destination 0, alone there, so 5/5 = 1.
    EXPECT_DOUBLE_EQ(lMapping.GetRelation(M::kSourceSet, 0, 2).weight, 1.0);
    // Source 0 now holds 0.25, 0.75 and 1, which sum to 2. Dividing by that gives 0.125, 0.375 and
    // 0.5, and the second occurrence must show its 0.375 on the destination side too.
    lMapping.Normalize(M::kSourceSet, true);
    EXPECT_DOUBLE_EQ(lMapping.GetRelationSum(M::kSourceSet, 0, false), 1.0);
    EXPECT_DOUBLE_EQ(lMapping.GetRelation(M::kDestinationSet, 1, 1).weight, 0.375);
}

TEST(WeightedMapping, IndexesAreBoundsChecked) {
    M lMapping(2, 3);
    ASSERT_TRUE(lMapping.Add(1, 2, 1.0));
    // The four refused adds step just past each end of both ranges, 0 to 1 for sources and 0 to 2
    // for destinations. The count afterwards shows that none of them left a relation behind.
    EXPECT_FALSE(lMapping.Add(2, 0, 1.0));
    EXPECT_FALSE(lMapping.Add(-1, 0, 1.0));
    EXPECT_FALSE(lMapping.Add(0, 3, 1.0));
    EXPECT_FALSE(lMapping.Add(0, -1, 1.0));
    EXPECT_EQ(lMapping.GetTotalRelationCount(), 1);

    // One past the two real sets, which have the values 0 and 1.
    M::ESet const kBadSet = static_cast<M::ESet>(2);
    EXPECT_EQ(lMapping.GetElementCount(kBadSet), 0);
    EXPECT_EQ(lMapping.GetRelationCount(kBadSet, 0), 0);
    EXPECT_EQ(lMapping.GetRelationCount(M::kSourceSet, 2), 0);
    EXPECT_EQ(lMapping.GetRelationCount(M::kSourceSet, -1), 0);
    EXPECT_EQ(lMapping.GetRelationIndex(M::kDestinationSet, 7, 1), -1);
    EXPECT_EQ(lMapping.GetRelationSum(M::kDestinationSet, -3, true), 0.0);
    lMapping.Normalize(kBadSet, true);

    // Out of range: a scratch relation that belongs to nothing.
    for (auto lAt : {std::make_pair(1, 1), std::make_pair(1, -1), std::make_pair(5, 0)}) {
        // The three pairs are a position one past source 1's single relation, a negative position,
        // and an element that does not exist.
        M::KRelation lRelation = lMapping.GetRelation(M::kSourceSet, lAt.first, lAt.second);
        EXPECT_EQ(lRelation.index, -1);
        // Writing to the scratch relation must not reach the mapping: the next read out of range
        // still reports index -1, and the real weight checked after the loop is still 1.0.
        lRelation.weight = 42.0;
        EXPECT_EQ(lMapping.GetRelationRecord(M::kSourceSet, lAt.first, lAt.second).index, -1);
    }
    EXPECT_EQ(lMapping.GetRelation(kBadSet, 0, 0).index, -1);
    EXPECT_EQ(lMapping.GetRelation(M::kSourceSet, 1, 0).weight, 1.0);

    // Counts that are negative or would size memory without bound.
    EXPECT_TRUE(lMapping.Reset(-5, 2));
    // A negative count is taken as zero and Reset still succeeds, with the other set sized as
    // asked.
    EXPECT_EQ(lMapping.GetElementCount(M::kSourceSet), 0);
    EXPECT_EQ(lMapping.GetElementCount(M::kDestinationSet), 2);
    EXPECT_FALSE(lMapping.Reset(M::kMaxElementCount + 1, 2));
    // A refused Reset leaves the mapping empty and does not keep the earlier two destinations.
    EXPECT_EQ(lMapping.GetElementCount(M::kDestinationSet), 0);
    // A constructor has no result to return, so a refused size can only be seen from the zero
    // count and from Add failing afterwards.
    M lHuge(2, 0x7FFFFFFF);
    EXPECT_EQ(lHuge.GetElementCount(M::kDestinationSet), 0);
    EXPECT_FALSE(lHuge.Add(0, 0, 1.0));
}

// Adds across several storage pages, walked forwards, backwards and
// searched, against a model of two lists per element. Scattered: runs in
// order first, then any order on both sides. By destination: as the
// surface evaluators add, every destination's relations together, the
// sources wrapping around.
class WeightedMappingOrder : public testing::TestWithParam<bool> {};

// Adds 36000 relations to the mapping and the model alike, compares all of them from both sides,
// normalises the destinations in both, and compares again. The parameter selects the order of the
// adds.
TEST_P(WeightedMappingOrder, MatchesModel) {
    bool const lScattered = GetParam();
    // The fixed seed makes a failing run repeatable with the same standard library; the
    // distributions themselves may give other numbers with another one.
    std::mt19937 lRandom(20261215);
    int const kSources = 300;
    int const kDestinations = 2000;
    int const kRelations = 36000;
    M lMapping(kSources, kDestinations);
    // The first index is the set, 0 for sources and 1 for destinations, then comes the element. An
    // entry holds the element on the other side and the weight, in the order added.
    std::vector<std::vector<std::pair<int, double>>> lModel[2];
    lModel[0].resize(kSources);
    lModel[1].resize(kDestinations);
    std::uniform_int_distribution<int> lSource(0, kSources - 1);
    std::uniform_int_distribution<int> lDestination(0, kDestinations - 1);
    std::uniform_real_distribution<double> lWeight(-1.0, 2.0);
    for (int r = 0; r < kRelations; ++r) {
        int s, d;
        if (!lScattered) {
            // 36000 / 2000 gives 18 adds in a row for each destination. The largest product, 35999
            // * 2000, still fits in an int.
            d = r * kDestinations / kRelations;
            // The term r % 16 * 13 takes 16 values, so two of a destination's 18 sources come
            // twice. For destination 0, r = 0 and r = 16 both give source 0, and r = 1 and r = 17
            // both give source 13.
            s = (d * 7 + r % 16 * 13) % kSources;
        } else if (r < 1000) {
            // Consecutive adds repeat the pair: r = 40 to 43 give source 10 with destinations 20,
            // 20, 21 and 21.
            s = r / 4 % kSources;
            d = r / 2;
        } else {
            s = lSource(lRandom);
            d = lDestination(lRandom);
        }
        double w = lWeight(lRandom);
        ASSERT_TRUE(lMapping.Add(s, d, w));
        lModel[0][s].push_back({d, w});
        lModel[1][d].push_back({s, w});
        // This is the last add of the ordered run, just before the random ones start. The size
        // test is for the other pattern, which does not promise source 10 two relations by then.
        if (r == 999 && lModel[0][10].size() > 1) {
            // Reading between adds must not disturb what follows.
            EXPECT_EQ(lMapping.GetRelationRecord(M::kSourceSet, 10, 1).index, lModel[0][10][1].first);
        }
    }
    ASSERT_EQ(lMapping.GetTotalRelationCount(), kRelations);

    // The lambda captures by reference, so its second call sees the normalised model. A failing
    // ASSERT inside it leaves only the lambda, not the whole test.
    auto lCheck = [&](char const* pStage) {
        SCOPED_TRACE(pStage);
        for (int lSet = 0; lSet < 2; ++lSet) {
            M::ESet lS = static_cast<M::ESet>(lSet);
            for (int e = 0; e < static_cast<int>(lModel[lSet].size()); ++e) {
                auto const& lList = lModel[lSet][e];
                ASSERT_EQ(lMapping.GetRelationCount(lS, e), static_cast<int>(lList.size()));
                for (int n = 0; n < static_cast<int>(lList.size()); ++n) {
                    M::KRelation lRelation = lMapping.GetRelation(lS, e, n);
                    ASSERT_EQ(lRelation.index, lList[n].first);
                    ASSERT_DOUBLE_EQ(lRelation.weight, lList[n].second);
                }
                // Backwards, as random access.
                for (int n = static_cast<int>(lList.size()) - 1; n >= 0; n -= 3)
                    ASSERT_EQ(lMapping.GetRelationRecord(lS, e, n).index, lList[n].first);
                if (!lList.empty()) {
                    // Looks up the element of the last entry, which may also occur earlier. In the
                    // by-destination pattern destination 0 ends with source 13, first seen at
                    // position 1, so the search has to answer 1 and not 17.
                    int lOther = lList.back().first;
                    int lFirst = 0;
                    while (lList[lFirst].first != lOther) ++lFirst;
                    ASSERT_EQ(lMapping.GetRelationIndex(lS, e, lOther), lFirst);
                }
            }
        }
    };
    lCheck("added");

    // Normalising the destinations, in the model on both lists at once.
    for (int d = 0; d < kDestinations; ++d) {
        double lSum = 0.0;
        for (auto const& lRelation : lModel[1][d]) lSum += std::fabs(lRelation.second);
        // Counts how often a source has come up for this destination, so it starts again at zero
        // with the next one.
        std::vector<int> lSeen(kSources, 0);
        for (auto& lRelation : lModel[1][d]) {
            lRelation.second = lSum == 0.0 ? 0.0 : std::fabs(lRelation.second / lSum);
            // The k-th occurrence of the pair on one side is the k-th on the other.
            int lOccurrence = lSeen[lRelation.first]++;
            // The countdown runs only on entries that match this destination. For the second
            // occurrence lOccurrence is 1: the first match lowers it to 0 and the second match is
            // the one written.
            for (auto& lMirror : lModel[0][lRelation.first]) {
                if (lMirror.first == d && lOccurrence-- == 0) {
                    lMirror.second = lRelation.second;
                    break;
                }
            }
        }
    }
    lMapping.Normalize(M::kDestinationSet, true);
    lCheck("normalised");
    for (int d = 0; d < kDestinations; ++d) {
        // Random adds may leave a destination without relations, and its sum would be 0. For the
        // others the signed sum is 1 because absolute mode leaves no negative weights; the
        // tolerance covers rounding.
        if (lMapping.GetRelationCount(M::kDestinationSet, d)) {
            ASSERT_NEAR(lMapping.GetRelationSum(M::kDestinationSet, d, false), 1.0, 1e-12);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(WeightedMapping, WeightedMappingOrder, testing::Values(true, false),
                         [](testing::TestParamInfo<bool> const& pInfo) {
                             // Becomes the last part of the test name, in place of a plain number.
                             return pInfo.param ? "Scattered" : "ByDestination";
                         });

}  // namespace
