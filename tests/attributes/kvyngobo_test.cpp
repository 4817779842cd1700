// Gobo: defaults and comparison by file and projection flags only.
#include <gtest/gtest.h>

#include "attributes/kvyngobo.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

TEST(KVynGobo, NewGoboIsEmptyAndInItsNameSpace) {
    KVynSdkManager lManager;
    KVynGobo lGobo(lManager, "Spot");
    EXPECT_STREQ(lGobo.GetFileName(), "");
    EXPECT_FALSE(lGobo.GetGroundProjection());
    EXPECT_FALSE(lGobo.GetVolumetricProjection());
    EXPECT_FALSE(lGobo.GetFrontVolumetricProjection());
    EXPECT_EQ(lGobo.GetNameSpace(), 4);
    // A null name is accepted and reported as success. It reads back as an empty string, so the
    // getter does not return null here.
    EXPECT_TRUE(lGobo.SetFileName(nullptr));
    EXPECT_STREQ(lGobo.GetFileName(), "");
}

// Two gobos are equal when the file name and all three projection flags agree. The object name
// plays no part, and the file name is compared with case, so "Pattern.tif" differs from
// "pattern.tif".
TEST(KVynGobo, EqualityIgnoresNames) {
    KVynSdkManager lManager;
    // Each row departs from the reference in at most one property, so a failing row points at the
    // comparison that is wrong.
    struct Case {
        char const* mName;
        char const* mFile;
        bool mGround, mVolume, mFront;
        bool mEqual;
    };
    // Compared with "A" on "pattern.tif", ground on, others off.
    Case const lCases[] = {
        {"A", "pattern.tif", true, false, false, true},
        {"B", "pattern.tif", true, false, false, true},
        {"A", "other.tif", true, false, false, false},
        {"A", "Pattern.tif", true, false, false, false},
        {"A", "pattern.tif", false, false, false, false},
        {"A", "pattern.tif", true, true, false, false},
        {"A", "pattern.tif", true, false, true, false},
        {"A", "", true, false, false, false},
    };
    KVynGobo lReference(lManager, "A");
    lReference.SetFileName("pattern.tif");
    // The two volumetric flags are left at their default of false, which the rows rely on.
    lReference.SetGroundProjection(true);
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(testing::Message() << lCase.mName << " " << lCase.mFile << lCase.mGround << lCase.mVolume
                                        << lCase.mFront);
        KVynGobo lGobo(lManager, lCase.mName);
        lGobo.SetFileName(lCase.mFile);
        lGobo.SetGroundProjection(lCase.mGround);
        lGobo.SetVolumetricProjection(lCase.mVolume);
        lGobo.SetFrontVolumetricProjection(lCase.mFront);
        EXPECT_EQ(lGobo == lReference, lCase.mEqual);
        // Compared in both directions, since equality must not depend on which side is which.
        EXPECT_EQ(lReference == lGobo, lCase.mEqual);
    }
}

}  // namespace
