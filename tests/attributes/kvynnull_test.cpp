// Null: the size and whether it was set, kept in the "Size" property.
#include <gtest/gtest.h>

#include "attributes/kvynnull.h"

#include <string>
#include <vector>

#include "attributes/kvynnullproperties.h"
#include "kernel/containers/karraytemplate.h"
#include "object/kproperty.h"
#include "scene/kvynnode.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

// The flag can't be derived by comparing the size with its default of 100, so it has to be stored
// beside the value and cleared by Reset together with it.
TEST(Null, SizeFlagFollowsTheSetterNotTheValue) {
    KVynSdkManager lManager;
    KVynNull lNull(lManager);
    EXPECT_DOUBLE_EQ(lNull.GetSize(), 100.0);
    EXPECT_FALSE(lNull.GetSizeIsSet());
    // Setting the default value still counts as set.
    lNull.SetSize(100.0);
    EXPECT_TRUE(lNull.GetSizeIsSet());
    // A negative size is stored as given, with no clamping to zero, and the property must read the
    // same -3.5.
    lNull.SetSize(-3.5);
    EXPECT_DOUBLE_EQ(lNull.GetSize(), -3.5);
    EXPECT_DOUBLE_EQ(lNull.GetPropertyHandler()->Size.Get(), -3.5);
    lNull.Reset();
    EXPECT_DOUBLE_EQ(lNull.GetSize(), 100.0);
    EXPECT_FALSE(lNull.GetSizeIsSet());

    KArrayTemplate<KProperty*> lList;
    lNull.FillPropertyList(&lList);
    // Stops the test here on a wrong count, because the next line indexes element 0.
    ASSERT_EQ(lList.GetCount(), 1);
    EXPECT_STREQ(lList[0]->GetPropertyName(), "Size");
    // A null list has to be tolerated. There is nothing to compare afterwards, so the check is
    // simply that the call returns.
    lNull.FillPropertyList(nullptr);
}

// The size and the "Size" property read alike whichever is reached first
// and whichever is written.
TEST(Null, SizeAndPropertyAgreeInEitherOrder) {
    struct Case {
        char const* mWhat;
        bool mSetBeforeHandler;
        bool mResetAfter;
    };
    Case const kCases[] = {
        {"size set, then the set asked for", true, false},
        {"set asked for, then size set", false, false},
        {"size set, set asked for, reset", true, true},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mWhat);
        KVynSdkManager lManager;
        KVynNull lNull(lManager);
        // Here the size is stored before the first GetPropertyHandler call, so the property must
        // come up holding 7.25 and not the default 100.
        if (lCase.mSetBeforeHandler) lNull.SetSize(7.25);
        KVynNullProperties* lSet = lNull.GetPropertyHandler();
        ASSERT_NE(lSet, nullptr);
        // Repeated calls must hand back the same object, since callers keep the pointer and expect
        // later writes to show through it.
        EXPECT_EQ(lNull.GetPropertyHandler(), lSet);
        if (!lCase.mSetBeforeHandler) lNull.SetSize(7.25);
        EXPECT_DOUBLE_EQ(lSet->Size.Get(), 7.25);
        EXPECT_DOUBLE_EQ(lNull.GetSize(), 7.25);
        EXPECT_TRUE(lNull.GetSizeIsSet());
        if (lCase.mResetAfter) {
            lNull.Reset();
            // Read through the pointer taken before Reset: the reset has to reach the existing
            // property, not replace it or leave it at 7.25.
            EXPECT_DOUBLE_EQ(lSet->Size.Get(), 100.0);
        }
        // A value written through the property is the null's size.
        lSet->Size.Set(-2.0);
        EXPECT_DOUBLE_EQ(lNull.GetSize(), -2.0);
    }
}

TEST(Null, CopyTakesValueAndFlag) {
    KVynSdkManager lManager;
    KVynNull lSet(lManager), lUnset(lManager), lTarget(lManager);
    lSet.SetSize(5.0);
    lTarget = lSet;
    EXPECT_DOUBLE_EQ(lTarget.GetSize(), 5.0);
    EXPECT_TRUE(lTarget.GetSizeIsSet());
    // The target is already set to 5, so copying an unset null has to clear the flag as well as
    // bring back 100.
    lTarget = lUnset;
    EXPECT_DOUBLE_EQ(lTarget.GetSize(), 100.0);
    EXPECT_FALSE(lTarget.GetSizeIsSet());
}


// Records the state notifications it is told of and the disconnections.
class NullSettingsWatch : public KPlug {
public:
    bool PlugStateNotify(KPlugCallstack*, kPlugAction pAction, KPlug*, void*, void*, int) override {
        // Stored as int so that two traces compare with one vector equality, which covers the
        // order of the notifications as well as their number.
        mTrace.push_back(static_cast<int>(pAction));
        return true;
    }
    bool PlugNotify(KPlugCallstack*, kPlugAction pAction, KPlug*, int, KPlug*, kConnectionType, KPlug*) override {
        // Either end of a connection may be the one reported, so both actions count.
        if (pAction == kPlugSrcDisconnected || pAction == kPlugDstDisconnected) ++mDisconnected;
        return true;
    }
    std::vector<int> mTrace;
    int mDisconnected = 0;
};

// A null's settings go with their manager: who listens to them or to their
// "Size", or is connected to "Size", hears what a full destroy of the same
// settings tells; their handles read null after.
TEST(Null, SettingsEndTellsWhoListensWhatAFullDestroyTells) {
    // Each value picks one way of attaching the watcher. With eNobody nothing is attached, so both
    // traces must stay empty.
    enum Watch { eNobody, eOnSettings, eOnSize, eSizeConnected };
    struct Case {
        char const* mName;
        Watch mWatch;
    } const lCases[] = {{"nobody", eNobody},
                        {"listener on the settings", eOnSettings},
                        {"listener on the size", eOnSize},
                        {"size connected", eSizeConnected}};
    auto const lWatchOn = [](KVynNullProperties& pSettings, Watch pWatch, NullSettingsWatch& pWatcher) {
        if (pWatch == eOnSettings) pSettings.RegisterNotify(&pWatcher);
        if (pWatch == eOnSize) pSettings.Size.RegisterNotify(&pWatcher);
        if (pWatch == eSizeConnected) {
            // The watcher becomes a destination of Size, which makes Size one of the watcher's
            // sources. That link is what GetSrcCount looks for after the teardown.
            EXPECT_TRUE(pSettings.Size.ConnectDst(&pWatcher));
        }
    };
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        // The full way, on settings of their own.
        NullSettingsWatch* const lReference = new NullSettingsWatch;
        KVynNullProperties* const lAlone = new KVynNullProperties;
        lWatchOn(*lAlone, lCase.mWatch, *lReference);
        // Drops whatever attaching the watcher may have reported, so the trace holds only what the
        // destroy tells. The other watcher is cleared at the same point to keep the two
        // comparable.
        lReference->mTrace.clear();
        lAlone->Destroy(0);

        NullSettingsWatch* const lWatcher = new NullSettingsWatch;
        KVynSdkManager* const lManager = new KVynSdkManager;
        KVynNode* const lNode = lManager->CreateKVynNode("Null");
        KVynNull* const lNull = lManager->CreateKVynNull();
        // The null hangs on a node of the scene, so its settings end as part of the manager's
        // teardown and not by a direct call.
        lNode->SetNodeAttribute(lNull);
        KVynNullProperties* const lSettings = lNull->GetPropertyHandler();
        lWatchOn(*lSettings, lCase.mWatch, *lWatcher);
        lWatcher->mTrace.clear();
        // The handles must be taken while the settings live. After the delete the raw lSettings
        // pointer dangles, and only the handles can still be asked.
        HdlKPlug const lHeld(lSettings), lSizeHeld(&lSettings->Size);
        delete lManager;
        EXPECT_EQ(nullptr, lHeld.Get());
        EXPECT_EQ(nullptr, lSizeHeld.Get());
        EXPECT_EQ(lReference->mTrace, lWatcher->mTrace);
        EXPECT_EQ(lReference->mDisconnected, lWatcher->mDisconnected);
        // No link back to the destroyed Size may remain, or the watcher's own Destroy below would
        // run into a dead source.
        EXPECT_EQ(0, lWatcher->GetSrcCount());
        if (lCase.mWatch == eOnSettings) {
            // Two empty traces would also compare equal, so this makes sure the listener really
            // heard something.
            EXPECT_FALSE(lWatcher->mTrace.empty());
        }
        if (lCase.mWatch == eSizeConnected) {
            EXPECT_EQ(1, lWatcher->mDisconnected);
        }
        // The watchers belong to neither the settings nor the manager, so they outlive both and
        // are ended here.
        lReference->Destroy(0);
        lWatcher->Destroy(0);
    }
}

}  // namespace
