/*
 * Runs names through the renaming strategy in both directions. Towards the file, two passes add
 * _ncl markers until the names differ even without regard to case. From the file, a single Rename
 * takes the markers off, puts the letter case back and splits off the namespace. The strategy
 * keeps that namespace only until the next Rename, so it has to be read straight after each call.
 */
#include "host/vynveskrenamingstrategy.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "kernel/strings/klowercase.h"

using vynsdk_400::KVynPluginRenamingStrategy;
using vynsdk_400::VynVeskRenamingStrategy;

namespace {

// A name as the file has it, then the namespace and the current name expected after one Rename.
struct NamespaceCase {
    char const* mName;
    char const* mNamespace;
    char const* mCurrent;
};

// Only the first colon splits: "a:b:c" gives namespace "a", and the second colon turns into an
// underscore, giving "b_c". A leading colon gives an empty namespace, a trailing one an empty
// name.
TEST(VynVeskRenamingStrategy, NamespaceSplitsAtTheFirstColon) {
    NamespaceCase const kCases[] = {
        {"a:b:c", "a", "b_c"},
        {":x", "", "x"},
        {"plain", "", "plain"},
        {"n.s:leg.L", "n_s", "leg_L"},
        {"rig:hip_ncl1_2", "rig", "hip"},
        {"rig:hip_ncl2_lu16", "rig", "Hip"},
        {"x:", "x", ""},
    };
    // One strategy serves the whole table, so "plain" after ":x" also shows that nothing is
    // carried over.
    VynVeskRenamingStrategy lStrategy(KVynPluginRenamingStrategy::kFromVyn, false);
    for (NamespaceCase const& lCase : kCases) {
        KName lName(lCase.mName);
        lStrategy.Rename(lName);
        EXPECT_STREQ(lCase.mNamespace, lStrategy.GetNamespace()) << lCase.mName;
        EXPECT_STREQ(lCase.mCurrent, lName.GetCurrentName()) << lCase.mName;
        // The initial name stays exactly as given, markers and namespace included.
        EXPECT_STREQ(lCase.mName, lName.GetInitialName()) << lCase.mName;
    }
}

TEST(VynVeskRenamingStrategy, ImportSequenceLeavesEachNamespace) {
    // A name without a namespace empties it; the next one sets it again.
    std::vector<std::pair<std::string, std::string>> const kSequence = {
        {"rig:a", "rig"}, {"rig:b", "rig"}, {"x", ""}, {"rig:d", "rig"}};
    VynVeskRenamingStrategy lStrategy(KVynPluginRenamingStrategy::kFromVyn, false);
    for (auto const& lStep : kSequence) {
        KName lName(lStep.first.c_str());
        lStrategy.Rename(lName);
        EXPECT_EQ(lStep.second, lStrategy.GetNamespace().ToChars()) << lStep.first;
    }
    // The clone belongs to the caller. The cast fails if Clone returns a base strategy, which
    // would lose the host's own renaming.
    std::unique_ptr<KRenamingStrategy> lClone(lStrategy.Clone());
    ASSERT_NE(nullptr, dynamic_cast<VynVeskRenamingStrategy*>(lClone.get()));
}

// The export's two passes: case clashes first, then exact duplicates.
std::vector<std::string> ExportNames(std::vector<std::string> const& pNames) {
    // The same strategy object runs both passes; only its clash type is switched between them.
    VynVeskRenamingStrategy lStrategy(KVynPluginRenamingStrategy::kToVyn, false);
    std::vector<std::string> lNames;
    for (std::string const& lName : pNames) lNames.push_back("Model::" + lName);
    KVynPluginRenamingStrategy::EClashType const kPasses[] = {KVynPluginRenamingStrategy::kCaseClashes,
                                                              KVynPluginRenamingStrategy::kDuplicateClashes};
    for (KVynPluginRenamingStrategy::EClashType lPass : kPasses) {
        lStrategy.SetClashSoverType(lPass);
        for (std::string& lText : lNames) {
            KName lName(lText.c_str());
            lStrategy.Rename(lName);
            // The result is written back, so the duplicate pass works on names that already carry
            // case markers.
            lText = lName.GetCurrentName();
        }
    }
    return lNames;
}

// In the third row the case pass turns both "joint" entries into "Joint_ncl2_ul1". They are then
// exact duplicates, so the second pass adds "_ncl1_1" to the later one.
TEST(VynVeskRenamingStrategy, ExportClashTable) {
    struct Case {
        std::vector<std::string> mHost;
        std::vector<std::string> mFile;
    };
    Case const kCases[] = {
        {{"Joint", "Joint"}, {"Model::Joint", "Model::Joint_ncl1_1"}},
        {{"Joint", "joint"}, {"Model::Joint", "Model::Joint_ncl2_ul1"}},
        {{"Joint", "joint", "Joint", "joint"},
         {"Model::Joint", "Model::Joint_ncl2_ul1", "Model::Joint_ncl1_1", "Model::Joint_ncl2_ul1_ncl1_1"}},
        {{"a:b", "a:B"}, {"Model::a:b", "Model::a:b_ncl2_lu4"}},
    };
    for (Case const& lCase : kCases) EXPECT_EQ(lCase.mFile, ExportNames(lCase.mHost));
}

// Host names through both export passes and back keep their letter case and
// namespace.
TEST(VynVeskRenamingStrategy, HostNamesSurviveTheRoundTrip) {
    // Two names of 60 letters that differ only in the last one, so letter case must survive far
    // along a name.
    std::string const lLong(60, 'k');
    std::string lLongUpper = lLong;
    lLongUpper[59] = 'K';
    std::vector<std::string> const lHost = {"Joint",   "joint",  "JOINT", "Joint",   "rig:hip", "rig:Hip",
                                            "rig:hip", "a1",     "A1",    "pelvis",  "RIG:hip", lLong,
                                            lLongUpper, lLong,   "x_y",   "Joint",   "jOINT"};
    std::vector<std::string> const lFile = ExportNames(lHost);

    // insert gives false for a name already in the set. The folded set is the stricter one; the
    // exact set tells a plain duplicate from a case clash in the message.
    std::set<std::string> lExact;
    std::set<std::string> lFolded;
    for (std::string const& lName : lFile) {
        EXPECT_TRUE(lExact.insert(lName).second) << "duplicate " << lName;
        EXPECT_TRUE(lFolded.insert(KLowerCase(lName.c_str())).second) << "case clash " << lName;
    }

    VynVeskRenamingStrategy lImport(KVynPluginRenamingStrategy::kFromVyn, false);
    for (size_t i = 0; i < lHost.size(); ++i) {
        // The class prefix has to come off first, or the split at the first colon would take
        // "Model" for the namespace.
        KName lName(KVynPluginRenamingStrategy::NoPrefixName(lFile[i].c_str()));
        lImport.Rename(lName);
        std::string lBack = lName.GetCurrentName();
        // Joined again because the host name was given with its namespace in front, while Rename
        // leaves only the part behind the colon.
        if (!lImport.GetNamespace().IsEmpty()) lBack = std::string(lImport.GetNamespace().ToChars()) + ":" + lBack;
        EXPECT_EQ(lHost[i], lBack) << lFile[i];
    }
}

// A pose names its nodes with the class prefix; both roads give one name.
TEST(VynVeskRenamingStrategy, PoseNamesMatchNodeNames) {
    VynVeskRenamingStrategy lImport(KVynPluginRenamingStrategy::kFromVyn, false);
    KName lNode("rig:Joint_ncl2_ul16");
    lImport.Rename(lNode);
    KName lPose(KVynPluginRenamingStrategy::NoPrefixName("Model::rig:Joint_ncl2_ul16"));
    lImport.Rename(lPose);
    // Equal initial names let a pose entry be matched to its node after both were renamed.
    EXPECT_STREQ(lNode.GetInitialName(), lPose.GetInitialName());
    EXPECT_STREQ("joint", lPose.GetCurrentName());
}

}  // namespace
