/*
 * Checks KChainedFile, a file layer that either works on a file or memory block itself or passes
 * its calls to an inner layer. The tests cover the mode each way of opening leads to, the answers
 * of a layer that was never opened, and a two-layer stack where the outer layer owns the inner one
 * or merely borrows it.
 */
#include "kernel/io/kchainedfile.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/testsupport.h"

namespace {

using vyntest::ReadText;
using vyntest::TempDir;
using vyntest::WriteText;

TEST(KChainedFile, OpenModes) {
    TempDir lDir;
    std::string lPath = lDir.File("modes.bin");
    ASSERT_TRUE(WriteText(lPath, "data"));
    struct Case {
        char const* modeText;
        KChainedFile::EMode expected;
    };
    // The reported mode is coarser than the text: r+b counts as kRead although it permits writing.
    // The w+b case empties the file, and the later ones only need it to exist.
    const Case kCases[] = {{"w+b", KChainedFile::kWrite}, {"rb", KChainedFile::kRead}, {"r+b", KChainedFile::kRead}};
    for (Case const& c : kCases) {
        KChainedFile lLayer(0, nullptr, KChainedFile::kClosed, false);
        EXPECT_TRUE(lLayer.Open(lPath.c_str(), c.modeText)) << c.modeText;
        EXPECT_EQ(c.expected, lLayer.GetMode()) << c.modeText;
        lLayer.Close();
        EXPECT_EQ(KChainedFile::kClosed, lLayer.GetMode());
    }
    KChainedFile lLayer(0, nullptr, KChainedFile::kClosed, false);
    EXPECT_TRUE(lLayer.Open(lPath.c_str(), kFileRead, false));
    EXPECT_EQ(KChainedFile::kRead, lLayer.GetMode());
    // Opens over a layer that is still open; the new mode replaces the old one.
    EXPECT_TRUE(lLayer.Open(lPath.c_str(), kFileAppend, false));
    EXPECT_EQ(KChainedFile::kWrite, lLayer.GetMode());
    // A failed Open leaves the layer closed, not on the file it had before.
    EXPECT_FALSE(lLayer.Open(lDir.File("missing").c_str(), "rb"));
    EXPECT_EQ(KChainedFile::kClosed, lLayer.GetMode());
    EXPECT_FALSE(lLayer.IsOpened());

    char lMemory[8] = "abcdefg";
    EXPECT_TRUE(lLayer.Open(lMemory, 8));
    EXPECT_EQ(KChainedFile::kRead, lLayer.GetMode());
    EXPECT_FALSE(lLayer.Open(nullptr, 8));
    EXPECT_EQ(KChainedFile::kClosed, lLayer.GetMode());
}

TEST(KChainedFile, NeverOpenedAnswersAsClosed) {
    KChainedFile lLayer(0, nullptr, KChainedFile::kClosed, false);
    char lBuffer[4];
    EXPECT_FALSE(lLayer.IsOpened());
    EXPECT_EQ(0u, lLayer.Read(lBuffer, 4));
    EXPECT_EQ(0u, lLayer.Write(lBuffer, 4));
    EXPECT_EQ(nullptr, lLayer.ReadString(lBuffer, 4));
    EXPECT_EQ(0, lLayer.GetPosition());
    EXPECT_EQ(-1, lLayer.Truncate(0));
    EXPECT_FALSE(lLayer.EndOfFile());
    EXPECT_EQ(0, lLayer.GetError());
    // These calls have nothing to check; they must simply do no harm on a closed layer.
    lLayer.Seek(kSeekEnd, 0);
    lLayer.SetPosition(1);
    lLayer.ClearError();
    lLayer.Format("%d", 1);
    lLayer.Close();
}

TEST(KChainedFile, StackForwardsToTheBottomFile) {
    TempDir lDir;
    std::string lPath = lDir.File("stack.txt");
    KChainedFile* lBottom = new KChainedFile(0, nullptr, KChainedFile::kClosed, false);
    // The last argument hands lBottom over to lTop, so there is no delete here. Close leaves the
    // inner object alive, which is why lBottom can still be asked afterwards.
    KChainedFile lTop(0, lBottom, KChainedFile::kClosed, true);
    ASSERT_TRUE(lTop.Open(lPath.c_str(), "w+b"));
    EXPECT_EQ(KChainedFile::kWrite, lTop.GetMode());
    EXPECT_EQ(KChainedFile::kWrite, lBottom->GetMode());
    lTop.Format("line %d\n", 1);
    EXPECT_EQ(5u, lTop.Write("tail\n", 5));
    EXPECT_EQ(12, lTop.GetPosition());
    lTop.SetPosition(0);
    char lLine[32];
    ASSERT_NE(nullptr, lTop.ReadString(lLine, sizeof(lLine)));
    EXPECT_STREQ("line 1\n", lLine);
    // Five bytes before the end is offset 7, so a request for 10 bytes gets 5.
    lTop.Seek(kSeekEnd, -5);
    EXPECT_EQ(5u, lTop.Read(lLine, 10));
    EXPECT_EQ(0, lTop.Truncate(6));
    lTop.Close();
    EXPECT_FALSE(lBottom->IsOpened());
    EXPECT_EQ("line 1", ReadText(lPath));
}

TEST(KChainedFile, NotOwnedInnerSurvivesTheOuterLayer) {
    TempDir lDir;
    std::string lPath = lDir.File("inner.bin");
    KChainedFile lBottom(0, nullptr, KChainedFile::kClosed, false);
    ASSERT_TRUE(lBottom.Open(lPath.c_str(), "w+b"));
    {
        // The inner file is already open, so the mode is given directly instead of through Open.
        // Since the layer does not own lBottom, its end leaves the file open and the next write
        // goes on at offset 3.
        KChainedFile lOuter(0, &lBottom, KChainedFile::kWrite, false);
        EXPECT_EQ(3u, lOuter.Write("abc", 3));
    }
    EXPECT_TRUE(lBottom.IsOpened());
    EXPECT_EQ(2u, lBottom.Write("de", 2));
    lBottom.Close();
    EXPECT_EQ("abcde", ReadText(lPath));
}

}  // namespace
