/*
 * Checks that Reset sets the progress meter's static values and that its display calls send the
 * host no command.
 */
#include "host/vynveskprogressmeter.h"

#include <gtest/gtest.h>

#include "vesk/veskhost.h"
#include "vesktest.h"

using vynsdk_400::VynVeskProgressMeter;

namespace {

class ProgressMeter : public vesktest::VeskTest {};

// The values are static and outlive a test, so these first checks hold only while nothing earlier
// in the process has changed them.
TEST_F(ProgressMeter, ResetAndSilentDisplay) {
    EXPECT_EQ(0, VynVeskProgressMeter::smIndex);
    EXPECT_FALSE(VynVeskProgressMeter::smShowUI);
    EXPECT_STREQ("", VynVeskProgressMeter::smWindowName);
    EXPECT_STREQ("", VynVeskProgressMeter::smSection);

    // Both are changed first, so that the 0 and the empty text below must come from Reset.
    VynVeskProgressMeter::smIndex = 7;
    VynVeskProgressMeter::smSection = "left over";
    VynVeskProgressMeter::Reset(true, "VYN Import");
    EXPECT_EQ(0, VynVeskProgressMeter::smIndex);
    EXPECT_TRUE(VynVeskProgressMeter::smShowUI);
    EXPECT_STREQ("VYN Import", VynVeskProgressMeter::smWindowName);
    EXPECT_STREQ("", VynVeskProgressMeter::smSection);

    // The display operations reach no host.
    VynVeskProgressMeter::Activate("a\"; VYNCANARY; \"");
    VynVeskProgressMeter::Label("label");
    VynVeskProgressMeter::Section("section");
    VynVeskProgressMeter::Activate(nullptr);
    EXPECT_EQ(0u, vesk::TotalCommands());
    EXPECT_STREQ("", VynVeskProgressMeter::smSection);

    // A null window name is stored as an empty string.
    VynVeskProgressMeter::Reset(false, nullptr);
    EXPECT_FALSE(VynVeskProgressMeter::smShowUI);
    EXPECT_STREQ("", VynVeskProgressMeter::smWindowName);
}

}  // namespace
