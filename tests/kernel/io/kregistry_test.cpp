#include "kernel/io/kregistry.h"

#include <gtest/gtest.h>

#include <string>

#include "kernel/base/kbaselib.h"
#include "tests/support/testsupport.h"

namespace {

class KRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        mSaved = KLib_GetConfigDirectory();
        KLib_SetConfigDirectory(mDir.Path().c_str());
    }
    void TearDown() override {
        KRegistry::Instance().Close();
        KLib_SetConfigDirectory(mSaved.c_str());
    }

    vyntest::TempDir mDir;
    std::string mSaved;
};

}  // namespace

TEST_F(KRegistryTest, SingletonIsBoundAtLoad) { EXPECT_EQ(&KRegistry::Instance(), &KRegistry::smInstance); }

TEST_F(KRegistryTest, WritesAndReadsTheConnectedSection) {
    KRegistry& lRegistry = KRegistry::Instance();
    ASSERT_TRUE(lRegistry.Connect("vynplugins6.0registry.txt", "Vesk50"));
    EXPECT_TRUE(lRegistry.WriteInt("UserParams", "kCount", -12));
    EXPECT_TRUE(lRegistry.WriteFloat("UserParams", "kScale", 30.0f));
    EXPECT_TRUE(lRegistry.WriteFloat("UserParams", "kSmall", 0.1f));
    EXPECT_TRUE(lRegistry.WriteString("UserParams", "kPath", "/home/me/scenes"));
    EXPECT_EQ("[Vesk50]\nkCount = -12\nkScale = 30.000000\nkSmall = 0.100000\nkPath = /home/me/scenes\n",
              vyntest::ReadText(mDir.File("vynplugins6.0registry.txt")));

    EXPECT_EQ(-12, lRegistry.ReadInt("UserParams", "kcount", 7));
    EXPECT_EQ(30, lRegistry.ReadInt("UserParams", "kScale", 7)) << "%d reads the leading number";
    EXPECT_EQ(7, lRegistry.ReadInt("UserParams", "kPath", 7));
    EXPECT_EQ(7, lRegistry.ReadInt("UserParams", "kMissing", 7));
    EXPECT_FLOAT_EQ(0.1f, lRegistry.ReadFloat("UserParams", "kSmall", 2.0f));
    EXPECT_FLOAT_EQ(2.0f, lRegistry.ReadFloat("UserParams", "kPath", 2.0f));
    KString lOut;
    EXPECT_STREQ("/home/me/scenes", lRegistry.ReadString("UserParams", "kPath", "none", lOut));
    EXPECT_STREQ("none", lRegistry.ReadString("UserParams", "kMissing", "none", lOut));

    // Another section of the same file.
    ASSERT_TRUE(lRegistry.Connect("vynplugins6.0registry.txt", "Other"));
    EXPECT_EQ(1, lRegistry.ReadInt("", "kCount", 1));
    EXPECT_STREQ("Other", lRegistry.GetSectionName());
}

TEST_F(KRegistryTest, FailuresAreReported) {
    KRegistry& lRegistry = KRegistry::Instance();
    lRegistry.Close();
    EXPECT_EQ(3, lRegistry.ReadInt("", "k", 3));
    EXPECT_FALSE(lRegistry.WriteInt("", "k", 1));
    KString lOut;
    EXPECT_STREQ("d", lRegistry.ReadString("", "k", "d", lOut));

    ASSERT_TRUE(lRegistry.Connect("reg.txt", "S"));
    EXPECT_FALSE(lRegistry.WriteString("", "k", "a;b"));
    EXPECT_FALSE(lRegistry.WriteString("", "k", "two\nlines"));
    KLib_SetConfigDirectory(mDir.File("missing").c_str());
    ASSERT_TRUE(lRegistry.Connect("reg.txt", "S"));
    EXPECT_FALSE(lRegistry.WriteInt("", "k", 1));
}
