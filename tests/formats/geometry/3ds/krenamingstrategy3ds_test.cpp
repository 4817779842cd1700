// Short names for 3DS files: the prefix dropped, names that fit kept whole,
// longer ones cut to the limit, and clashes answered by counters that never hand out a
// name twice and never outgrow the limit.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "formats/geometry/3ds/krenamingstrategy3ds.h"
#include "kernel/strings/kname.h"

using vynsdk_400::KRenamingStrategy3DS;

namespace {

// One call of Rename. Steps of a case share a strategy, so each result depends on the names handed
// out before it.
struct Step {
    char const* mName;
    char const* mShort;
    // What Rename must return: true only when a counter was needed. Dropping a prefix or cutting a
    // name does not count.
    bool mClash;
};

struct Case {
    char const* mTitle;
    int mLimit;
    std::vector<Step> mSteps;
};

// Clashes are judged on the cut name. Abcdefghijk is cut to Abcdefghij, which is taken, so the
// stem shrinks to nine characters to make room for the 1. A made name is taken like any other:
// once Box1 exists, a clash on Box moves on to Box2. With the limit of 2 nothing is cut, so
// LongName1 may be longer than the limit.
std::vector<Case> const kCases = {
    {"names that fit stay as they are", 10,
     {{"Model::Quader01", "Quader01", false},
      {"Model::Quader02", "Quader02", false},
      {"Quader05", "Quader05", false},
      {"Camera01", "Camera01", false}}},
    {"ten characters fit, eleven are cut, a clash gives up room for its counter", 10,
     {{"Model::Abcdefghij", "Abcdefghij", false},
      {"Model::Abcdefghijk", "Abcdefghi1", true},
      {"Abcdefghijkl", "Abcdefghi2", true}}},
    {"counter on clashes", 10,
     {{"Sphere", "Sphere", false}, {"Sphere", "Sphere1", true}, {"Sphere", "Sphere2", true}}},
    {"material limit", 15,
     {{"Material::VeryLongMaterialName", "VeryLongMateria", false},
      {"Material::VeryLongMateriaOther", "VeryLongMateri1", true}}},
    {"only the first prefix goes", 10, {{"a::b::c", "b::c", false}}},
    {"without prefix only cut", 10, {{"LongNodeName", "LongNodeNa", false}}},
    {"a made name is recorded", 10, {{"Box", "Box", false}, {"Box", "Box1", true}, {"Box1", "Box11", true}}},
    {"the counter skips names handed out", 10,
     {{"Box1", "Box1", false}, {"Box", "Box", false}, {"Box", "Box2", true}, {"Box", "Box3", true}}},
    {"an empty name", 10, {{"Model::", "", false}, {"", "1", true}}},
    {"a limit below 3 cuts nothing", 2, {{"Model::LongName", "LongName", false}, {"LongName", "LongName1", true}}},
};

TEST(KRenamingStrategy3DS, ClashCases) {
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mTitle);
        KRenamingStrategy3DS lStrategy;
        for (Step const& lStep : lCase.mSteps) {
            KName lName(lStep.mName);
            EXPECT_EQ(lStep.mClash, lStrategy.Rename(lName, lCase.mLimit)) << lStep.mName;
            EXPECT_STREQ(lStep.mShort, lName.GetCurrentName()) << lStep.mName;
            // Renaming changes the current name only; the initial one keeps its prefix and full
            // length.
            EXPECT_STREQ(lStep.mName, lName.GetInitialName());
        }
    }
}

// A thousand and more clashes: the stem gives up characters, so names stay
// within the limit and all differ.
TEST(KRenamingStrategy3DS, ManyClashesStayShortAndUnique) {
    for (int lLimit : {10, 15}) {
        KRenamingStrategy3DS lStrategy;
        std::set<std::string> lSeen;
        // The first name needs no counter, so the counters run to 11999 and pass from three digits
        // to four and five, where the stem must shrink again.
        for (int i = 0; i < 12000; ++i) {
            KName lName("Model::Sphere_with_a_long_name");
            lStrategy.Rename(lName, lLimit);
            std::string const lShort = lName.GetCurrentName();
            ASSERT_LE(lShort.size(), static_cast<size_t>(lLimit)) << lShort;
            ASSERT_TRUE(lSeen.insert(lShort).second) << "given twice: " << lShort;
        }
        // At limit 10 the counter 999 leaves seven characters for the stem, 9999 leaves six and
        // 10000 leaves five.
        std::vector<std::string> const lExpected =
            lLimit == 10 ? std::vector<std::string>{"Sphere_999", "Sphere9999", "Spher10000"}
                         : std::vector<std::string>{"Sphere_with_999", "Sphere_with9999", "Sphere_wit10000"};
        for (std::string const& lName : lExpected) EXPECT_EQ(1u, lSeen.count(lName)) << lName;
    }
}

TEST(KRenamingStrategy3DS, ClearCloneAndDefaultLimit) {
    KRenamingStrategy3DS lStrategy;
    KName lFirst("Model::Cylinder");
    EXPECT_FALSE(lStrategy.Rename(lFirst));
    EXPECT_STREQ("Cylinder", lFirst.GetCurrentName());
    // Clashes with the first name although that one came with a prefix, because the prefix is gone
    // before names are compared.
    KName lAgain("Cylinder");
    EXPECT_TRUE(lStrategy.Rename(lAgain));
    EXPECT_STREQ("Cylinder1", lAgain.GetCurrentName());

    // The caller owns the clone. It starts with no names taken, so Cylinder is free in it although
    // the source has already given it out.
    std::unique_ptr<KRenamingStrategy> lClone(lStrategy.Clone());
    ASSERT_NE(nullptr, dynamic_cast<KRenamingStrategy3DS*>(lClone.get()));
    KName lFresh("Cylinder");
    EXPECT_FALSE(lClone->Rename(lFresh));
    EXPECT_STREQ("Cylinder", lFresh.GetCurrentName());

    lStrategy.Clear();
    KName lAfterClear("Cylinder");
    EXPECT_FALSE(lStrategy.Rename(lAfterClear));
    // Clear forgets the counted names too, not just the plain ones.
    EXPECT_FALSE(lStrategy.IsSeen("Cylinder1"));
}

TEST(KRenamingStrategy3DS, BufferHelpers) {
    KRenamingStrategy3DS lStrategy;
    // A writable array, since the helpers edit the text in place.
    char lText[] = "Model::Box::Lid";
    char* p = lText;
    EXPECT_TRUE(lStrategy.RemovePWPrefix(p));
    EXPECT_STREQ("Box::Lid", lText);
    EXPECT_TRUE(lStrategy.ReduceName(p, 3));
    EXPECT_STREQ("Box", lText);
    // A name already within the limit is left alone, and the call still returns true.
    EXPECT_TRUE(lStrategy.ReduceName(p, 8));
    EXPECT_STREQ("Box", lText);
}

}  // namespace
