// User properties found by name past the count a scan covers, on a node and
// in the manager: the look-ups follow kernel properties renamed behind the
// wrappers' backs, removals, destructions and new properties, and keep
// answering the first entry of a name, as a scan of the lists would.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "object/kproperty.h"
#include "scene/kvynnode.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvynuserproperty.h"

using namespace vynsdk_400;

namespace {

class UserPropertyNames : public ::testing::Test {
protected:
    void SetUp() override {
        mNode = mManager.CreateKVynNode("Holder");
        for (int i = 0; i < 200; ++i) Add(Name(i));
    }
    static std::string Name(int pIndex) { return "P" + std::to_string(pIndex); }
    KVynUserProperty* Add(std::string const& pName) {
        KVynUserProperty* lProperty = mManager.CreateKVynUserProperty(pName.c_str(), "Real", pName.c_str());
        lProperty->ModifyFlag(KVynUserProperty::kUser, true);
        mNode->AddProperty(lProperty);
        mCreated.push_back(lProperty);
        return lProperty;
    }
    void Rename(int pIndex, char const* pName) {
        KProperty* lKernel = mCreated[static_cast<size_t>(pIndex)]->GetKProperty();
        ASSERT_NE(nullptr, lKernel);
        ASSERT_TRUE(lKernel->SetPropertyName(pName, false));
    }
    // What a scan of each list answers, against the look-ups.
    void Check(std::vector<std::string> const& pNames) {
        for (std::string const& lName : pNames) {
            SCOPED_TRACE(lName);
            KVynUserProperty* lOnNode = nullptr;
            for (int i = 0; i < mNode->GetPropertyCount() && !lOnNode; ++i)
                if (mNode->GetProperty(i)->GetName() == lName.c_str()) lOnNode = mNode->GetProperty(i);
            KVynUserProperty* lInManager = nullptr;
            for (KVynUserProperty* lProperty : mCreated)
                if (lProperty->GetName() == lName.c_str()) {
                    lInManager = lProperty;
                    break;
                }
            EXPECT_EQ(lOnNode, mNode->FindPropertyByName(lName.c_str()));
            EXPECT_EQ(lInManager, mManager.FindKVynUserProperty(lName.c_str()));
        }
    }

    KVynSdkManager mManager;
    KVynNode* mNode = nullptr;
    std::vector<KVynUserProperty*> mCreated;
};

TEST_F(UserPropertyNames, KernelRenamesAreFollowedAndTheFirstOfANameWins) {
    std::vector<std::string> const lNames = {"P3", "P5", "P10", "P50", "P199", "Moved", "P200", "Translation"};
    Check(lNames);
    // A later entry given a taken name does not hide the first.
    Rename(50, "P10");
    Check(lNames);
    Rename(5, "Moved");
    Check(lNames);
    // An earlier one does.
    Rename(3, "P10");
    Check(lNames);
    // Renamed back.
    Rename(3, "P3");
    Check(lNames);
}

TEST_F(UserPropertyNames, RemovalsDestructionsAndNewEntriesAreFollowed) {
    std::vector<std::string> const lNames = {"P0", "P10", "P11", "P150", "P199", "P200", "Extra"};
    Check(lNames);
    // Off the node only: the manager still lists it.
    mNode->RemoveProperty(mCreated[10]);
    Check(lNames);
    // A second of an existing name comes after the first.
    Add("P11");
    Add("Extra");
    Check(lNames);
    mNode->RemoveProperty(mCreated[11]);
    Check(lNames);
    // Gone from the manager too.
    KVynUserProperty* lGone = mCreated[11];
    mCreated.erase(mCreated.begin() + 11);
    ASSERT_TRUE(mManager.DestroyKVynUserProperty(lGone));
    Check(lNames);
    lGone = mCreated[0];
    mNode->RemoveProperty(lGone);
    mCreated.erase(mCreated.begin());
    ASSERT_TRUE(mManager.DestroyKVynUserProperty(lGone));
    Check(lNames);
    Add("P0");
    Check(lNames);
}

// Wrappers read their names through the kernel property they hold: when
// that property ends behind their backs, the look-ups follow the names
// they read then, as a scan would.
TEST_F(UserPropertyNames, AKernelPropertyEndingBehindItsWrappersIsFollowed) {
    std::vector<std::string> const lNames = {"P20", "P21", ""};
    KProperty* const lKernel = mCreated[20]->GetKProperty();
    ASSERT_NE(nullptr, lKernel);
    KVynUserProperty* const lSecond = mManager.CreateKVynUserProperty(lKernel);
    ASSERT_NE(nullptr, lSecond);
    mCreated.push_back(lSecond);
    Check(lNames);
    lKernel->Destroy(0);
    ASSERT_EQ(nullptr, lSecond->GetKProperty());
    Check(lNames);
}

}  // namespace
