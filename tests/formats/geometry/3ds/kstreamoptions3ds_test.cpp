// 3DS options: content counts and their bounds.
#include <gtest/gtest.h>

#include "formats/geometry/3ds/kstreamoptions3ds.h"

using namespace vynsdk_400;

namespace {

// Gives each content count of a 3DS options object its own value, tries one index on either side
// of the enum as well, and checks that only the counts inside it are kept and that Reset clears
// them.
typedef KStreamOptions3ds T;

TEST(KStreamOptions3ds, ContentCountsAndBounds) {
    T* lOptions = KStreamOptions3dsCreate();
    // The loop stores 10, 11 and 12 for the valid counts; the 9 at -1 and the 13 at 3 must be
    // dropped.
    for (int i = -1; i <= 3; ++i) lOptions->SetContentCount((T::EContentCount)i, 10 + i);
    EXPECT_EQ(lOptions->GetContentCount((T::EContentCount)-1), 0);
    EXPECT_EQ(lOptions->GetContentCount(T::kContentCount0), 10);
    EXPECT_EQ(lOptions->GetContentCount(T::kContentCount1), 11);
    EXPECT_EQ(lOptions->GetContentCount(T::kContentCount2), 12);
    EXPECT_EQ(lOptions->GetContentCount((T::EContentCount)3), 0);
    lOptions->SetTakeName("Take 001");
    lOptions->Reset();
    for (int i = 0; i < T::kContentCountCount; ++i) EXPECT_EQ(lOptions->GetContentCount((T::EContentCount)i), 0);
    // The take name is no option: Reset leaves it.
    EXPECT_STREQ(lOptions->GetTakeName(), "Take 001");
    lOptions->Destroy(0);
}

}  // namespace
