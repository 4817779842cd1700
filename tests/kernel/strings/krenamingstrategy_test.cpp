/*
 * Checks the strategy that makes clashing names differ by appending a number. It counts how often
 * each incoming text has been seen: the first is kept, and later ones get 1, 2 and so on. The
 * counts live in the strategy object, so results depend on the order of calls until Clear is
 * called.
 */
#include "kernel/strings/krenamingstrategy.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Feeds the names in order to one strategy. Along the way it checks that Rename returns true just
// when the current name changed, and that the initial name stays.
std::vector<std::string> RenameAll(KRenamingStrategy& pStrategy, std::vector<std::string> const& pNames) {
    std::vector<std::string> lOut;
    for (std::string const& lText : pNames) {
        KName lName(lText.c_str());
        bool lChanged = pStrategy.Rename(lName);
        EXPECT_EQ(lChanged, lText != lName.GetCurrentName()) << lText;
        EXPECT_STREQ(lText.c_str(), lName.GetInitialName());
        lOut.push_back(lName.GetCurrentName());
    }
    return lOut;
}

TEST(KNumberRenamingStrategy, Sequences) {
    struct Case {
        std::vector<std::string> in;
        std::vector<std::string> out;
    };
    // Counting goes by incoming text: the second Box1 is the first repeat of Box1, so it gets its
    // own 1 and becomes Box11.
    const Case lCases[] = {
        {{"Box", "Box", "Box", "Sphere"}, {"Box", "Box1", "Box2", "Sphere"}},
        // Produced names are not recorded, so a later Box1 is kept.
        {{"Box", "Box", "Box1", "Box1"}, {"Box", "Box1", "Box1", "Box11"}},
        // Exact comparison: case matters.
        {{"box", "Box", "box"}, {"box", "Box", "box1"}},
        {{"", ""}, {"", "1"}},
    };
    for (Case const& lCase : lCases) {
        KNumberRenamingStrategy lStrategy;
        EXPECT_EQ(lCase.out, RenameAll(lStrategy, lCase.in));
    }
}

TEST(KNumberRenamingStrategy, ClearAndClone) {
    KNumberRenamingStrategy lStrategy;
    EXPECT_EQ((std::vector<std::string>{"Box", "Box1"}), RenameAll(lStrategy, {"Box", "Box"}));
    lStrategy.Clear();
    EXPECT_EQ((std::vector<std::string>{"Box", "Box1"}), RenameAll(lStrategy, {"Box", "Box"}));

    std::unique_ptr<KRenamingStrategy> lClone(lStrategy.Clone());
    // The clone starts without the counts, so it keeps Box, while the original has seen two and
    // goes on with Box2.
    EXPECT_EQ((std::vector<std::string>{"Box"}), RenameAll(*lClone, {"Box"}));
    EXPECT_EQ((std::vector<std::string>{"Box2"}), RenameAll(lStrategy, {"Box"}));
}

TEST(KNumberRenamingStrategy, ManyClashesKeepCounting) {
    KNumberRenamingStrategy lStrategy;
    KName lFirst("N");
    EXPECT_FALSE(lStrategy.Rename(lFirst));
    for (int i = 1; i <= 1000; ++i) {
        KName lName("N");
        // The assertion ends the test at the first wrong name, which avoids up to a thousand
        // repeated failures.
        ASSERT_TRUE(lStrategy.Rename(lName));
        ASSERT_EQ("N" + std::to_string(i), lName.GetCurrentName());
    }
}

}  // namespace
