// Motion options: the defaults, the switch table and its bounds, the time
// mode rules, copies, and the lifetime of the skeleton scene the options
// may own.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "formats/motion/common/kstreamoptionsmotion.h"
#include "kernel/time/ktime.h"

using namespace vynsdk_400;

namespace {

struct OptionsRelease {
    // Options are ended through Destroy rather than delete, so the smart pointer needs this
    // deleter.
    void operator()(KStreamOptionsMotion* p) const {
        if (p) p->Destroy(0);
    }
};
typedef std::unique_ptr<KStreamOptionsMotion, OptionsRelease> OptionsPtr;

OptionsPtr NewOptions() { return OptionsPtr(KStreamOptionsMotionCreate()); }

typedef KStreamOptionsMotion::EOption Opt;

TEST(KStreamOptionsMotionTest, FreshObjectHoldsTheDefaults) {
    OptionsPtr lOptions = NewOptions();
    EXPECT_TRUE(lOptions->GetTakeName().IsEmpty());
    EXPECT_EQ(lOptions->GetStart(), KTime(0));
    EXPECT_EQ(lOptions->GetFrameCount(), 0);
    // The expected mode and rate are read from the global setting instead of being written as
    // numbers, because a fresh object follows whatever that setting is.
    EXPECT_EQ(lOptions->GetTimeMode(), KTime::GetGlobalTimeMode());
    EXPECT_DOUBLE_EQ(lOptions->GetFrameRate(), KTime::GetFrameRate(KTime::GetGlobalTimeMode()));
    EXPECT_EQ(lOptions->GetASFScene(), nullptr);
    EXPECT_FALSE(lOptions->GetASFSceneOwned());
    // Switches have three states: an untouched one reads eNotSet, which is distinct from an
    // explicit eOff.
    for (int i = 0; i < KStreamOptionsMotion::eOptionCount; ++i)
        EXPECT_EQ(lOptions->GetOption(static_cast<Opt>(i)), KStreamOptionsMotion::eNotSet) << i;

    // The object must answer to its own class id and to those of its ancestors, up to KPlug.
    EXPECT_TRUE(lOptions->Is(KStreamOptionsMotion::StaticClassId()));
    EXPECT_TRUE(lOptions->Is(KStreamOptions::StaticClassId()));
    EXPECT_TRUE(lOptions->Is(KObject::StaticClassId()));
    EXPECT_TRUE(lOptions->Is(KPlug::StaticClassId()));
    EXPECT_STREQ(lOptions->GetClassIdName(), "KStreamOptionsMotion");
    EXPECT_EQ(lOptions->GetClassId(), KStreamOptionsMotion::StaticClassId());
    EXPECT_EQ(KPlug_GetClassId("KStreamOptionsMotion"), KStreamOptionsMotion::StaticClassId());
    EXPECT_EQ(lOptions->GetClassDefinition()->mParent, &KStreamOptions::ClassDefinition);
    // A plain KObject supplies the expected group, showing that the options class keeps the group
    // of its base.
    KObject lObject;
    EXPECT_EQ(lOptions->GetClassGroupId(), lObject.GetClassGroupId());
    EXPECT_STREQ(lOptions->GetClassGroupName(), lObject.GetClassGroupName());
}

TEST(KStreamOptionsMotionTest, SwitchNamesAndBounds) {
    // The position in this list is the enum value, so a new switch needs its name at the matching
    // index. The loop below runs to eOptionCount and would read past the array if the enum alone
    // grew.
    char const* const lNames[] = {"Translation",
                                  "Rotation",
                                  "Scaling",
                                  "UnusedSegments",
                                  "ImportAsOpticalSegments",
                                  "ImportExactZeroAsOccluded",
                                  "ImportSetOccludedToLastValidPosition",
                                  "ImportActorPrefix",
                                  "ImportCreateReferenceNode",
                                  "ImportDummyNodes",
                                  "ImportLimits",
                                  "ExportGapsAsValidData",
                                  "ExportC3DRealFormat",
                                  "ExportFromGlobalPosition",
                                  "ExportRequireSingleRootNode",
                                  "ExportFrameRate",
                                  "ExportFrameRange",
                                  "RenameDuplicateNames"};
    OptionsPtr lOptions = NewOptions();
    for (int i = 0; i < KStreamOptionsMotion::eOptionCount; ++i) {
        EXPECT_STREQ(gOptionNames[i], lNames[i]);
        EXPECT_STREQ(lOptions->GetOptionName(static_cast<Opt>(i)).ToChars(), lNames[i]);
    }
    // The loop checks names by number only; this ties a named enumerator to its string, so a
    // reordered enum would show up.
    EXPECT_STREQ(lOptions->GetOptionName(KStreamOptionsMotion::eExportC3DRealFormat).ToChars(),
                 "ExportC3DRealFormat");

    lOptions->SetOption(KStreamOptionsMotion::eExportFromGlobalPosition, KStreamOptionsMotion::eOn);
    lOptions->SetOption(KStreamOptionsMotion::eTranslation, KStreamOptionsMotion::eOff);
    EXPECT_EQ(lOptions->GetOption(KStreamOptionsMotion::eExportFromGlobalPosition), KStreamOptionsMotion::eOn);
    EXPECT_EQ(lOptions->GetOption(KStreamOptionsMotion::eTranslation), KStreamOptionsMotion::eOff);

    // There are 18 names, so 18 is the first index past the end and -1 the last one before the
    // start. Writes to such indices are dropped, reads give eNotSet and the name is empty.
    for (int lBad : {18, -1, 1000, std::numeric_limits<int>::min()}) {
        lOptions->SetOption(static_cast<Opt>(lBad), KStreamOptionsMotion::eOn);
        EXPECT_EQ(lOptions->GetOption(static_cast<Opt>(lBad)), KStreamOptionsMotion::eNotSet) << lBad;
        EXPECT_TRUE(lOptions->GetOptionName(static_cast<Opt>(lBad)).IsEmpty()) << lBad;
    }
    // Counting the switches that are on shows that none of the rejected writes landed in a valid
    // slot. Only eExportFromGlobalPosition counts, since eTranslation was set to eOff.
    int lOn = 0;
    for (int i = 0; i < KStreamOptionsMotion::eOptionCount; ++i)
        lOn += lOptions->GetOption(static_cast<Opt>(i)) == KStreamOptionsMotion::eOn;
    EXPECT_EQ(lOn, 1);

    // A negative frame count never becomes visible: the getter still gives 0.
    lOptions->SetFrameCount(-5);
    EXPECT_EQ(lOptions->GetFrameCount(), 0);
    lOptions->SetFrameCount(12);
    EXPECT_EQ(lOptions->GetFrameCount(), 12);
}

TEST(KStreamOptionsMotionTest, TimeModeRules) {
    int const lGlobal = KTime::GetGlobalTimeMode();
    double const lGlobalRate = KTime::GetFrameRate(lGlobal);
    double const kNan = std::numeric_limits<double>::quiet_NaN();
    double const kInf = std::numeric_limits<double>::infinity();
    // Mode 0 in the input means that no mode is named and the rate has to decide. The last three
    // fields are what the object must report afterwards.
    struct Row {
        int mMode;
        double mRate;
        int mExpectedMode;
        double mExpectedRate;
        double mPeriodSeconds;
    };
    // In the second row 29.9995 is close enough to 30 to select mode 6. The rate reads back as
    // given, yet the period is that of the mode, 1/30 second. In the third row 17 matches no
    // standard mode, so the mode stays 0 and the period comes from the rate.
    Row const lRows[] = {
        {6, 12.0, 6, 30.0, 1.0 / 30.0},              // a mode brings its own rate
        {0, 29.9995, 6, 29.9995, 1.0 / 30.0},        // nearest standard mode, the rate kept
        {0, 17.0, 0, 17.0, 1.0 / 17.0},              // no standard mode: a custom rate
        {0, 0.0, lGlobal, lGlobalRate, 1.0 / lGlobalRate},
        {0, -24.0, lGlobal, lGlobalRate, 1.0 / lGlobalRate},  // rates that cannot time a frame
        {0, kNan, lGlobal, lGlobalRate, 1.0 / lGlobalRate},
        {0, kInf, lGlobal, lGlobalRate, 1.0 / lGlobalRate},
        {0, 24.0, 11, 24.0, 1.0 / 24.0},
    };
    for (Row const& lRow : lRows) {
        // A new object for each row keeps the mode and rate of one row from leaking into the next.
        OptionsPtr lOptions = NewOptions();
        lOptions->SetTimeMode(lRow.mMode, lRow.mRate);
        EXPECT_EQ(lOptions->GetTimeMode(), lRow.mExpectedMode) << lRow.mMode << " " << lRow.mRate;
        EXPECT_DOUBLE_EQ(lOptions->GetFrameRate(), lRow.mExpectedRate) << lRow.mMode << " " << lRow.mRate;
        // The tolerance allows for rounding to whole ticks, yet still tells 1/30 from 1/29.9995,
        // which differ by about 5.6e-7 second.
        EXPECT_NEAR(lOptions->GetFramePeriod().GetSecondDouble(), lRow.mPeriodSeconds, 1e-9)
            << lRow.mMode << " " << lRow.mRate;
    }
    // Under mode 0 the period is exactly 1 / rate seconds, in ticks.
    OptionsPtr lOptions = NewOptions();
    lOptions->SetTimeMode(0, 17.0);
    KTime lExpected;
    lExpected.SetSecondDouble(1.0 / 17.0);
    // Both sides go through the same conversion from seconds, so the ticks can be compared
    // exactly, without a tolerance.
    EXPECT_EQ(lOptions->GetFramePeriod(), lExpected);
    // Under a mode it is that mode's frame.
    lOptions->SetTimeMode(6, 0.0);
    // The rate of 0 passed along with mode 6 does no harm, because a named mode ignores the rate.
    // The custom rate of 17 set before is gone as well.
    EXPECT_EQ(lOptions->GetFramePeriod().Get(), KTime::GetOneFrameTicks(6));
}

TEST(KStreamOptionsMotionTest, ResetClearsEverything) {
    OptionsPtr lOptions = NewOptions();
    // Each setting is first moved away from its default, since a reset that skipped one would
    // otherwise pass unnoticed.
    lOptions->SetTakeName(KString("walk"));
    lOptions->SetStart(KTime(1234));
    lOptions->SetFrameCount(9);
    lOptions->SetTimeMode(0, 17.0);
    lOptions->SetOption(KStreamOptionsMotion::eRenameDuplicateNames, KStreamOptionsMotion::eOn);
    // A lambda without captures converts to a plain function pointer, so it can serve as the
    // callback.
    lOptions->SetProgressCallback([](char const*, char const*, float) {});
    lOptions->Reset();
    EXPECT_TRUE(lOptions->GetTakeName().IsEmpty());
    EXPECT_EQ(lOptions->GetStart(), KTime(0));
    EXPECT_EQ(lOptions->GetFrameCount(), 0);
    EXPECT_EQ(lOptions->GetTimeMode(), KTime::GetGlobalTimeMode());
    EXPECT_EQ(lOptions->GetOption(KStreamOptionsMotion::eRenameDuplicateNames), KStreamOptionsMotion::eNotSet);
    // Reset puts back the empty callback function, not a null pointer.
    EXPECT_EQ(lOptions->GetProgressCallback(), &EmptyProgressUpdateCallback);
}

TEST(KStreamOptionsMotionTest, CopyTakesEverythingButOwnership) {
    OptionsPtr lSource = NewOptions();
    KObject* lScene = new KObject;
    // The handle reads null once its object is destroyed. This lets the test detect the end of the
    // scene without touching the raw pointer, which from then on may only be compared.
    HdlKObject lWatch(lScene);
    lSource->SetTakeName(KString("run"));
    lSource->SetStart(KTime(77));
    lSource->SetFrameCount(40);
    lSource->SetTimeMode(0, 17.0);
    // Passing true makes the source responsible for destroying the scene.
    lSource->SetASFScene(lScene, true);
    lSource->SetOption(KStreamOptionsMotion::eImportLimits, KStreamOptionsMotion::eOff);

    OptionsPtr lCopy = NewOptions();
    *lCopy = *lSource;
    EXPECT_STREQ(lCopy->GetTakeName().ToChars(), "run");
    EXPECT_EQ(lCopy->GetStart(), KTime(77));
    EXPECT_EQ(lCopy->GetFrameCount(), 40);
    EXPECT_EQ(lCopy->GetTimeMode(), 0);
    EXPECT_DOUBLE_EQ(lCopy->GetFrameRate(), 17.0);
    EXPECT_EQ(lCopy->GetOption(KStreamOptionsMotion::eImportLimits), KStreamOptionsMotion::eOff);
    EXPECT_EQ(lCopy->GetASFScene(), lScene);
    // The copy refers to the same scene but does not own it; with two owners the scene would be
    // destroyed twice.
    EXPECT_FALSE(lCopy->GetASFSceneOwned());

    // Resetting the copy leaves the scene alive; resetting the owner ends it.
    lCopy->Reset();
    EXPECT_EQ(lWatch.Get(), lScene);
    *lCopy = *lSource;
    // The copy was assigned again just before, so it refers to the scene at the moment its owner
    // gives it up.
    lSource->Reset();
    EXPECT_EQ(lWatch.Get(), nullptr);
    // The copy reads null now instead of pointing at the freed scene.
    EXPECT_EQ(lCopy->GetASFScene(), nullptr);

    // A copy whose source (the owner) is destroyed likewise.
    KObject* lSecond = new KObject;
    HdlKObject lWatchSecond(lSecond);
    OptionsPtr lOwner = NewOptions();
    lOwner->SetASFScene(lSecond, true);
    *lCopy = *lOwner;
    // This is the reset of the smart pointer, which destroys the options object itself, unlike the
    // Reset call above that only clears it. Both ways must end an owned scene.
    lOwner.reset();
    EXPECT_EQ(lWatchSecond.Get(), nullptr);
    EXPECT_EQ(lCopy->GetASFScene(), nullptr);
    lCopy.reset();  // nothing to destroy twice
}

TEST(KStreamOptionsMotionTest, ReplacingAnOwnedSceneReleasesIt) {
    KObject* lFirst = new KObject;
    KObject* lSecond = new KObject;
    KObject* lBorrowed = new KObject;
    // Each scene gets its own watch, so the test can tell exactly which of them was released at
    // each step.
    HdlKObject lWatchFirst(lFirst), lWatchSecond(lSecond), lWatchBorrowed(lBorrowed);

    OptionsPtr lOptions = NewOptions();
    lOptions->SetASFScene(lFirst, true);
    // Releasing the old scene without first comparing it with the new one would destroy the very
    // scene being set.
    lOptions->SetASFScene(lFirst, true);  // the same scene again stays
    EXPECT_EQ(lWatchFirst.Get(), lFirst);
    // A different scene replaces the first, which the options owned, so the first is destroyed
    // here.
    lOptions->SetASFScene(lSecond, true);
    EXPECT_EQ(lWatchFirst.Get(), nullptr);
    EXPECT_EQ(lOptions->GetASFScene(), lSecond);

    // Assignment over an owned scene releases it too, unless it copies in
    // that very scene.
    OptionsPtr lOther = NewOptions();
    // Passing false only lends the scene: the test stays responsible for it.
    lOther->SetASFScene(lBorrowed, false);
    OptionsPtr lShare = NewOptions();
    *lShare = *lOptions;
    *lOptions = *lShare;  // brings back its own scene: kept, still owned
    EXPECT_EQ(lWatchSecond.Get(), lSecond);
    // The flag stays true although lShare, the source of the assignment, does not own the scene.
    // Taking over its false would leave the scene without an owner.
    EXPECT_TRUE(lOptions->GetASFSceneOwned());
    *lOptions = *lOther;
    // This time the incoming scene is a different one, so the owned one is released, and lShare,
    // which still referred to it, reads null.
    EXPECT_EQ(lWatchSecond.Get(), nullptr);
    EXPECT_EQ(lShare->GetASFScene(), nullptr);
    EXPECT_EQ(lOptions->GetASFScene(), lBorrowed);
    // The flag has to drop together with the old scene; left at true, it would make the options
    // destroy a scene they were only lent.
    EXPECT_FALSE(lOptions->GetASFSceneOwned());

    // A borrowed scene is never destroyed by the options.
    lOptions.reset();
    lOther.reset();
    // Both options objects that referred to the scene are gone by now. The check is an assertion
    // because the next line uses the raw pointer.
    ASSERT_EQ(lWatchBorrowed.Get(), lBorrowed);
    lBorrowed->Destroy(0);
}

}  // namespace
