// The scene's ambient light, fog and shadows.
#include <gtest/gtest.h>

#include <limits>

#include "attributes/kvyngloballightsettings.h"

using namespace vynsdk_400;

namespace {

typedef KVynGlobalLightSettings::KVynShadowPlane Plane;

// NaN compares false with every number, so a limit test written the wrong way round would let it
// through. The tables below pin where it ends: 0 for the fog start and the shadow intensity, the
// current start for the fog end.
double const kNaNGloballightsettings = std::numeric_limits<double>::quiet_NaN();
double const kInf = std::numeric_limits<double>::infinity();

// Alpha is checked by itself as well as through the colour comparison, so its default of 0 stays
// pinned whatever that comparison looks at.
TEST(GlobalLightSettings, Defaults) {
    KVynGlobalLightSettings lSettings;
    EXPECT_EQ(KVynColor(0.4, 0.4, 0.4, 0.0), lSettings.GetAmbientColor());
    EXPECT_DOUBLE_EQ(0.0, lSettings.GetAmbientColor().mAlpha);
    EXPECT_FALSE(lSettings.GetFogEnable());
    EXPECT_EQ(KVynColor(1.0, 1.0, 1.0, 0.0), lSettings.GetFogColor());
    EXPECT_DOUBLE_EQ(0.0, lSettings.GetFogColor().mAlpha);
    EXPECT_EQ(KVynGlobalLightSettings::eLinear, lSettings.GetFogMode());
    EXPECT_DOUBLE_EQ(0.3, lSettings.GetFogStart());
    EXPECT_DOUBLE_EQ(1000.0, lSettings.GetFogEnd());
    EXPECT_DOUBLE_EQ(0.002, lSettings.GetFogDensity());
    EXPECT_FALSE(lSettings.GetShadowEnable());
    EXPECT_DOUBLE_EQ(0.0, lSettings.GetShadowIntensity());
    EXPECT_EQ(0, lSettings.GetShadowPlaneCount());
}

// Each row starts from the defaults (start 0.3, end 1000).
TEST(GlobalLightSettings, FogRangeStaysOrdered) {
    enum Op { eStart, eEnd };
    // Both ends are given for each step because a setter is limited by the other value. In these
    // rows a setter changes its own value and leaves the other end where it was.
    struct Step {
        Op mOp;
        double mValue;
        double mStart;
        double mEnd;
    };
    // The first mCount entries of mSteps are real. The rest are zero-filled and must not be run:
    // such an entry would read as a start of 0 that expects an end of 0.
    struct Case {
        char const* mWhat;
        Step mSteps[3];
        int mCount;
    };
    Case const lCases[] = {
        {"start above end takes the end", {{eStart, 2000.0, 1000.0, 1000.0}}, 1},
        {"negative start becomes 0", {{eStart, -5.0, 0.0, 1000.0}}, 1},
        {"start within range", {{eStart, 250.0, 250.0, 1000.0}}, 1},
        {"start equal to end", {{eStart, 1000.0, 1000.0, 1000.0}}, 1},
        {"end below start takes the start",
         {{eStart, -5.0, 0.0, 1000.0}, {eEnd, -1.0, 0.0, 0.0}},
         2},
        {"end below a raised start", {{eStart, 600.0, 600.0, 1000.0}, {eEnd, 100.0, 600.0, 600.0}}, 2},
        {"end raised then start follows",
         {{eEnd, 5000.0, 0.3, 5000.0}, {eStart, 4000.0, 4000.0, 5000.0}},
         2},
        {"end equal to start", {{eEnd, 0.3, 0.3, 0.3}}, 1},
        {"NaN start falls to 0", {{eStart, 10.0, 10.0, 1000.0}, {eStart, kNaNGloballightsettings, 0.0, 1000.0}}, 2},
        {"NaN end falls to the start", {{eStart, 10.0, 10.0, 1000.0}, {eEnd, kNaNGloballightsettings, 10.0, 10.0}}, 2},
        {"infinite end holds", {{eEnd, kInf, 0.3, kInf}, {eStart, 7.0, 7.0, kInf}}, 2},
        {"negative infinite start becomes 0", {{eStart, -kInf, 0.0, 1000.0}}, 1},
    };
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mWhat);
        // A fresh object for each row keeps one row's range from limiting the next.
        KVynGlobalLightSettings lSettings;
        // Traced for "end below a raised start": 600 lies within 0.3 to 1000 and is kept, then an
        // end of 100 lies below that start and becomes 600, which leaves an empty range at 600.
        for (int i = 0; i < lCase.mCount; ++i) {
            Step const& lStep = lCase.mSteps[i];
            if (lStep.mOp == eStart)
                lSettings.SetFogStart(lStep.mValue);
            else
                lSettings.SetFogEnd(lStep.mValue);
            EXPECT_EQ(lStep.mStart, lSettings.GetFogStart()) << "step " << i;
            EXPECT_EQ(lStep.mEnd, lSettings.GetFogEnd()) << "step " << i;
            // The rule behind the table is 0 <= start <= end after each step. These two checks
            // also catch a stored NaN, since any comparison with it is false.
            EXPECT_LE(0.0, lSettings.GetFogStart());
            EXPECT_LE(lSettings.GetFogStart(), lSettings.GetFogEnd());
        }
    }
}

// The intensity is held within 0 to 300 with both limits allowed. An infinite input goes to the
// limit on its side, and NaN goes to 0.
TEST(GlobalLightSettings, ShadowIntensityClamp) {
    struct Case {
        double mIn;
        double mOut;
    };
    Case const lCases[] = {{500.0, 300.0}, {-1.0, 0.0},   {300.0, 300.0}, {0.0, 0.0},
                           {150.5, 150.5}, {kInf, 300.0}, {-kInf, 0.0},   {kNaNGloballightsettings, 0.0}};
    for (Case const& lCase : lCases) {
        KVynGlobalLightSettings lSettings;
        // Starting from 42 shows that the setter really writes. The default is already 0, so
        // without this step the rows that expect 0 would also pass if the bad input were simply
        // ignored.
        lSettings.SetShadowIntensity(42.0);
        lSettings.SetShadowIntensity(lCase.mIn);
        EXPECT_EQ(lCase.mOut, lSettings.GetShadowIntensity()) << "input " << lCase.mIn;
    }
}

// Unlike the fog range and the shadow intensity, these values get no limits: a negative density
// and a mode number given by a cast read back unchanged.
TEST(GlobalLightSettings, UncheckedValuesStoreAsGiven) {
    KVynGlobalLightSettings lSettings;
    lSettings.SetFogDensity(-3.5);
    EXPECT_DOUBLE_EQ(-3.5, lSettings.GetFogDensity());
    lSettings.SetFogMode(static_cast<KVynGlobalLightSettings::EFogMode>(77));
    EXPECT_EQ(77, lSettings.GetFogMode());
    lSettings.SetFogEnable(true);
    lSettings.SetShadowEnable(true);
    EXPECT_TRUE(lSettings.GetFogEnable());
    EXPECT_TRUE(lSettings.GetShadowEnable());
    // The alphas differ from the default of 0, so a setter that dropped alpha would show up in the
    // last check.
    lSettings.SetAmbientColor(KVynColor(0.1, 0.2, 0.3, 0.4));
    lSettings.SetFogColor(KVynColor(0.9, 0.8, 0.7, 0.6));
    EXPECT_EQ(KVynColor(0.1, 0.2, 0.3, 0.4), lSettings.GetAmbientColor());
    EXPECT_EQ(KVynColor(0.9, 0.8, 0.7, 0.6), lSettings.GetFogColor());
    EXPECT_DOUBLE_EQ(0.6, lSettings.GetFogColor().mAlpha);
}

// Valid indices run from 0 to the count less one. Anything else gives a null pointer and sets
// eIndexOutOfRange, so on an empty list index 0 already fails.
TEST(GlobalLightSettings, ShadowPlaneBounds) {
    KVynGlobalLightSettings lSettings;
    EXPECT_EQ(nullptr, lSettings.GetShadowPlane(0));
    EXPECT_EQ(KVynGlobalLightSettings::eIndexOutOfRange, lSettings.GetLastErrorID());
    EXPECT_STREQ("Index out of range.", lSettings.GetLastErrorString());

    lSettings.AddShadowPlane(Plane());
    Plane* lPlane = lSettings.GetShadowPlane(0);
    // This must be an ASSERT: the lines below dereference the pointer, and an EXPECT would carry
    // on into a null access.
    ASSERT_NE(nullptr, lPlane);
    EXPECT_TRUE(lPlane->mEnable);
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(0.0, lPlane->mOrigin[i]);
    double const lNormal[4] = {0.0, 1.0, 0.0, 0.0};
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(lNormal[i], lPlane->mNormal[i]);

    // With one plane stored, 1 is the first index past the end. The lowest int is written as
    // -2147483647 - 1 because 2147483648 does not fit an int.
    int const lBad[] = {-1, 1, 2, -2147483647 - 1, 2147483647};
    for (int lIndex : lBad) {
        // Clearing first proves that this very call sets the error, not an earlier turn of the
        // loop.
        lSettings.GetError().ClearLastError();
        EXPECT_EQ(nullptr, lSettings.GetShadowPlane(lIndex)) << lIndex;
        EXPECT_EQ(KVynGlobalLightSettings::eIndexOutOfRange, lSettings.GetLastErrorID()) << lIndex;
    }

    // Writable in place.
    lSettings.GetShadowPlane(0)->mEnable = false;
    EXPECT_FALSE(lSettings.GetShadowPlane(0)->mEnable);

    lSettings.RemoveAllShadowPlanes();
    EXPECT_EQ(0, lSettings.GetShadowPlaneCount());
    EXPECT_EQ(nullptr, lSettings.GetShadowPlane(0));
}

TEST(GlobalLightSettings, CopyOwnsItsPlanes) {
    KVynGlobalLightSettings lSource;
    // The planes are made distinguishable: enabled is true, false, true, and the second origin
    // component is 0, 2, 4. A lost, repeated or reordered plane therefore fails the loop further
    // down.
    for (int i = 0; i < 3; ++i) {
        Plane lPlane;
        lPlane.mEnable = i != 1;
        lPlane.mOrigin = KVynVector4(i, 2.0 * i, 0.0, 1.0);
        lSource.AddShadowPlane(lPlane);
    }
    lSource.SetAmbientColor(KVynColor(0.2, 0.2, 0.2, 1.0));
    lSource.SetFogEnable(true);
    lSource.SetFogMode(KVynGlobalLightSettings::eExponential);
    // Both 50 and 20 satisfy the fog range rule against the values present at the time, so neither
    // is limited and the copy can be compared with the numbers given here.
    lSource.SetFogEnd(50.0);
    lSource.SetFogStart(20.0);
    lSource.SetFogDensity(0.5);
    lSource.SetShadowEnable(true);
    lSource.SetShadowIntensity(120.0);

    KVynGlobalLightSettings lCopy;
    lCopy.AddShadowPlane(Plane());  // replaced, not appended to
    lCopy = lSource;
    EXPECT_EQ(KVynColor(0.2, 0.2, 0.2, 1.0), lCopy.GetAmbientColor());
    EXPECT_TRUE(lCopy.GetFogEnable());
    EXPECT_EQ(KVynGlobalLightSettings::eExponential, lCopy.GetFogMode());
    EXPECT_DOUBLE_EQ(20.0, lCopy.GetFogStart());
    EXPECT_DOUBLE_EQ(50.0, lCopy.GetFogEnd());
    EXPECT_DOUBLE_EQ(0.5, lCopy.GetFogDensity());
    EXPECT_TRUE(lCopy.GetShadowEnable());
    EXPECT_DOUBLE_EQ(120.0, lCopy.GetShadowIntensity());
    ASSERT_EQ(3, lCopy.GetShadowPlaneCount());
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Different addresses show that the planes themselves were copied, not just pointers to
        // them.
        EXPECT_NE(lSource.GetShadowPlane(i), lCopy.GetShadowPlane(i));
        EXPECT_EQ(i != 1, lCopy.GetShadowPlane(i)->mEnable);
        EXPECT_DOUBLE_EQ(2.0 * i, lCopy.GetShadowPlane(i)->mOrigin[1]);
    }

    // Independent after the copy.
    lSource.GetShadowPlane(0)->mEnable = false;
    // Plane 0 was switched off in the source and then all its planes were removed. The copy must
    // still hold three, with plane 0 enabled.
    lSource.RemoveAllShadowPlanes();
    EXPECT_EQ(3, lCopy.GetShadowPlaneCount());
    EXPECT_TRUE(lCopy.GetShadowPlane(0)->mEnable);

    // The error holder stays with its object.
    lSource.GetShadowPlane(5);
    // The source now holds an out-of-range error because its list is empty. The copy's own error
    // is cleared before the assignment, so finding that ID afterwards would mean the assignment
    // carried it over.
    lCopy.GetError().ClearLastError();
    lCopy = lSource;
    EXPECT_NE(KVynGlobalLightSettings::eIndexOutOfRange, lCopy.GetLastErrorID());

    // Self-assignment keeps the planes.
    KVynGlobalLightSettings lSelf;
    lSelf.AddShadowPlane(Plane());
    lSelf.AddShadowPlane(Plane());
    // Assigning through a reference runs operator= with the same object on both sides. An
    // assignment that removed its own planes before copying would end with none here.
    KVynGlobalLightSettings& lAlias = lSelf;
    lSelf = lAlias;
    EXPECT_EQ(2, lSelf.GetShadowPlaneCount());
    EXPECT_TRUE(lSelf.GetShadowPlane(1)->mEnable);
}

// Each value set first differs from its default, so a field that the restore skipped would be
// noticed. The planes go as well, because the default list is empty.
TEST(GlobalLightSettings, RestoreRemovesPlanesAndValues) {
    KVynGlobalLightSettings lSettings;
    lSettings.AddShadowPlane(Plane());
    lSettings.SetFogEnd(10.0);
    lSettings.SetFogStart(5.0);
    lSettings.SetShadowIntensity(9.0);
    lSettings.SetFogEnable(true);
    lSettings.RestoreDefaultSettings();
    EXPECT_EQ(0, lSettings.GetShadowPlaneCount());
    EXPECT_DOUBLE_EQ(0.3, lSettings.GetFogStart());
    EXPECT_DOUBLE_EQ(1000.0, lSettings.GetFogEnd());
    EXPECT_DOUBLE_EQ(0.0, lSettings.GetShadowIntensity());
    EXPECT_FALSE(lSettings.GetFogEnable());
}

}  // namespace
