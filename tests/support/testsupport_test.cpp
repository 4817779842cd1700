/*
 * Checks that a temporary directory is usable while its object lives and gone once the scope ends,
 * and that difference reports cover equal, changed and longer buffers.
 */
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(TestSupport, TempDirIsPrivateAndRemoved) {
    std::string path;
    {
        vyntest::TempDir dir;
        path = dir.Path();
        ASSERT_FALSE(path.empty());
        ASSERT_TRUE(vyntest::WriteText(dir.File("a.txt"), "abc"));
        EXPECT_EQ(vyntest::ReadText(dir.File("a.txt")), "abc");
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        // The mask 077 keeps the group and other permission bits, which must all be clear.
        EXPECT_EQ(st.st_mode & 077, 0u);
    }
    struct stat st;
    EXPECT_NE(stat(path.c_str(), &st), 0);
}

TEST(TestSupport, DescribeDifference) {
    EXPECT_EQ(vyntest::DescribeDifference({1, 2, 3}, {1, 2, 3}), "");
    EXPECT_NE(vyntest::DescribeDifference({1, 2, 3}, {1, 2, 4}).find("offset 2"), std::string::npos);
    EXPECT_NE(vyntest::DescribeDifference({1, 2}, {1, 2, 3}).find("sizes 2/3"), std::string::npos);
}
