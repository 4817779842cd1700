/*
 * Exercises texture conversion in both directions through the same functions: mode 0 turns a
 * source texture into pixels in a buffer, and mode 1 writes buffer pixels back under the original
 * name. A result of 0 means the conversion was handled, 1 that the file stays as it is or the step
 * failed. The file name is passed in and may be rewritten, while the buffer carries the original
 * name and a flag for unconverted data. The fixture redirects temporary files to a scratch
 * directory so that leftovers can be seen.
 */
#include "host/vynveskimageconversion.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "attributes/kvynimageconverter.h"
#include "host/export/vynveskexport.h"
#include "host/vynvesksdkmanager.h"
#include "host/vynveskuserparams.h"
#include "tests/support/testsupport.h"
#include "vesk/mimage.h"
#include "vesk/veskhost.h"
#include "vesktest.h"

using namespace vynsdk_400;

namespace {

// Index of the boolean user parameter that the tests switch to turn conversion on or off.
unsigned int const kConvertSetting = 8;

// Entries of a directory, "." and ".." left out.
std::vector<std::string> EntriesOf(std::string const& pDirectory) {
    // A directory that cannot be opened gives the same empty list as an empty one. The order is
    // whatever readdir yields, so callers count or sort.
    std::vector<std::string> lNames;
    if (DIR* lDir = opendir(pDirectory.c_str())) {
        while (dirent* e = readdir(lDir))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") lNames.push_back(e->d_name);
        closedir(lDir);
    }
    return lNames;
}

std::vector<uint8_t> TexturePixels() {
    std::vector<uint8_t> lPixels(5 * 3 * 4);
    // The 60 bytes run from 255 down to 255 - 59 * 3 = 78 without wrapping. No value repeats, so
    // swapped channels or rows would show up.
    for (size_t i = 0; i < lPixels.size(); ++i) lPixels[i] = static_cast<uint8_t>(255 - i * 3);
    return lPixels;
}

// A texture in the stand-in host's raw form, whatever its extension.
bool WriteTexture(std::string const& pPath) {
    std::vector<uint8_t> const lPixels = TexturePixels();
    return vyntest::WriteText(pPath, "VESKIMAGE 5 3\n" + std::string(lPixels.begin(), lPixels.end()));
}

// A host session, the conversion setting and TMPDIR pointed at a scratch
// directory, all restored afterwards.
class ImageConversion : public vesktest::VeskTest {
protected:
    void SetUp() override {
        char const* lOld = getenv("TMPDIR");
        // Kept apart from the value because an unset variable and an empty one have to be restored
        // differently.
        mHadTmp = lOld != nullptr;
        if (lOld) mOldTmp = lOld;
        setenv("TMPDIR", mTemp.Path().c_str(), 1);
        mOldSetting = VynVeskUserParams::Instance().GetBoolParam(kConvertSetting);
    }
    void TearDown() override {
        VynVeskUserParams::Instance().SetBoolParam(kConvertSetting, mOldSetting);
        if (mHadTmp)
            setenv("TMPDIR", mOldTmp.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    void SetConvert(bool pOn) { VynVeskUserParams::Instance().SetBoolParam(kConvertSetting, pOn); }

    // Temporary files go here and source textures into mFiles, so an empty listing of this
    // directory means the conversion left nothing behind.
    vyntest::TempDir mTemp;
    vyntest::TempDir mFiles;
    bool mHadTmp = false;
    std::string mOldTmp;
    bool mOldSetting = false;
};

TEST_F(ImageConversion, RegistersOneConverterOfEighteenFormats) {
    VynVeskSdkManager lManager(VynVeskSdkManager::eExport);
    // The count is taken first because the manager may start with converters of its own; the new
    // one is then found at that index.
    int const lBefore = lManager.GetKVynImageConverterCount();
    VynVeskRegisterImageConverters(&lManager);
    ASSERT_EQ(lBefore + 1, lManager.GetKVynImageConverterCount());
    KVynImageConverter* lConverter = lManager.GetKVynImageConverter(lBefore);
    ASSERT_NE(nullptr, lConverter);
    EXPECT_EQ(18, lConverter->GetConverterFunctionCount());
    // The overload taking a reference adds a second converter; repeated registration is not
    // merged.
    VynVeskRegisterImageConverters(lManager);
    EXPECT_EQ(lBefore + 2, lManager.GetKVynImageConverterCount());
    // A null manager must simply be ignored; the check is that the call returns.
    VynVeskRegisterImageConverters(static_cast<KVynSdkManager*>(nullptr));
}

TEST_F(ImageConversion, SettingOffEmbedsEveryFormatUnconverted) {
    SetConvert(false);
    for (char const* lName : {"wood.jpg", "wood.tga", "wood.tif", "wood.TIFF", "wood.yuv"}) {
        SCOPED_TRACE(lName);
        std::string const lPath = mFiles.File(lName);
        ASSERT_TRUE(WriteTexture(lPath));
        KString lFile(lPath.c_str());
        ImageConverterBuffer lBuffer;
        // The extension is lowered to choose the function, so wood.TIFF goes to ConvertTif like
        // wood.tif.
        std::string const lExtension = KVynImageConverter::GetExtension(lFile).Lower().ToChars();
        int const lResult = lExtension == "tif" || lExtension == "tiff" ? ConvertTif(0, lFile, lBuffer)
                                                                         : Convert(0, lFile, lBuffer);
        // Result 1 together with the original-format flag means embedding the file unchanged: the
        // name is kept and no pixels are loaded.
        EXPECT_EQ(1, lResult);
        EXPECT_TRUE(lBuffer.GetOriginalFormat());
        EXPECT_STREQ(lPath.c_str(), lFile.ToChars());
        EXPECT_STREQ(lPath.c_str(), lBuffer.GetOriginalFileName().ToChars());
        EXPECT_EQ(0u, lBuffer.GetPixelByteCount());
    }
    EXPECT_TRUE(EntriesOf(mTemp.Path()).empty());
}

TEST_F(ImageConversion, SettingOnReadsTheTextureThroughTheHost) {
    SetConvert(true);
    std::string const lPath = mFiles.File("wood.jpg");
    ASSERT_TRUE(WriteTexture(lPath));
    KString lFile(lPath.c_str());
    ImageConverterBuffer lBuffer;
    // The call rewrites lFile to a temporary name, so the source path survives only in the buffer.
    ASSERT_EQ(0, Convert(0, lFile, lBuffer));
    EXPECT_FALSE(lBuffer.GetOriginalFormat());
    EXPECT_STREQ(lPath.c_str(), lBuffer.GetOriginalFileName().ToChars());
    EXPECT_EQ(5, lBuffer.GetWidth());
    EXPECT_EQ(3, lBuffer.GetHeight());
    EXPECT_EQ(4, lBuffer.GetBytesPerPixel());
    std::vector<uint8_t> const lPixels = TexturePixels();
    ASSERT_EQ(lPixels.size(), lBuffer.GetPixelByteCount());
    EXPECT_EQ(lPixels, std::vector<uint8_t>(lBuffer.GetPixels(), lBuffer.GetPixels() + lPixels.size()));
    // A fresh temporary TIFF name under the temporary directory; nothing is
    // left there (the media writer writes into a file of its own).
    std::string const lName = lFile.ToChars();
    EXPECT_EQ(0u, lName.find(mTemp.Path() + "/"));
    EXPECT_NE(std::string::npos, lName.find("/texfile"));
    EXPECT_EQ(".tif", lName.substr(lName.size() - 4));
    EXPECT_TRUE(EntriesOf(mTemp.Path()).empty());

    // A TIFF is converted only when it is not compressed already.
    for (bool lCompressed : {false, true}) {
        SCOPED_TRACE(lCompressed);
        std::string const lTif = mFiles.File(lCompressed ? "packed.tif" : "plain.tif");
        // Writes the pixels that the conversion above left in lBuffer, so this loop depends on
        // that conversion having succeeded.
        ASSERT_TRUE(WriteToTif(KString(lTif.c_str()), lCompressed, lBuffer));
        KString lTifName(lTif.c_str());
        ImageConverterBuffer lTifBuffer;
        // The packed file returns 1 with its name untouched; the plain one returns 0 and gets a
        // new name.
        EXPECT_EQ(lCompressed ? 1 : 0, ConvertTif(0, lTifName, lTifBuffer));
        EXPECT_EQ(lCompressed, lTifBuffer.GetOriginalFormat());
        EXPECT_EQ(lCompressed, lTifName == lTif.c_str());
    }
}

TEST_F(ImageConversion, FillBufferFailures) {
    SetConvert(true);
    std::string const lPath = mFiles.File("wood.jpg");
    ASSERT_TRUE(WriteTexture(lPath));
    {
        // Unreadable: the buffer keeps what the caller set.
        KString lFile(mFiles.File("missing.jpg").c_str());
        ImageConverterBuffer lBuffer;
        // Set to false beforehand so that a change by the failing call would be noticed.
        lBuffer.SetOriginalFormat(false);
        EXPECT_EQ(1, FillBuffer(lBuffer, lFile));
        EXPECT_FALSE(lBuffer.GetOriginalFormat());
        EXPECT_EQ(0u, lBuffer.GetPixelByteCount());
    }
    {
        // A failed size query embeds the file as it is.
        KString lFile(lPath.c_str());
        ImageConverterBuffer lBuffer;
        // The file can be read but its size cannot be had. Unlike the direct FillBuffer call
        // above, Convert then sets the original-format flag.
        vesk::FailNth("MImage::getSize", 1);
        EXPECT_EQ(1, Convert(0, lFile, lBuffer));
        EXPECT_TRUE(lBuffer.GetOriginalFormat());
        EXPECT_STREQ(lPath.c_str(), lFile.ToChars());
    }
    {
        // A temporary directory whose path does not fit fails the conversion.
        std::string const lLong = mTemp.Path() + "/" + std::string(250, 'd');
        ASSERT_EQ(0, mkdir(lLong.c_str(), 0700));
        setenv("TMPDIR", lLong.c_str(), 1);
        KString lFile(lPath.c_str());
        ImageConverterBuffer lBuffer;
        EXPECT_EQ(1, Convert(0, lFile, lBuffer));
        EXPECT_STREQ(lPath.c_str(), lFile.ToChars());
        EXPECT_TRUE(EntriesOf(lLong).empty());
        setenv("TMPDIR", mTemp.Path().c_str(), 1);
    }
}

// A buffer as the reader hands it over after extracting a converted file.
void ConvertedBuffer(ImageConverterBuffer& pBuffer, char const* pSource) {
    std::vector<uint8_t> const lPixels = TexturePixels();
    // Init comes before the copy, which needs room for 5 * 3 * 4 = 60 bytes behind GetPixels.
    pBuffer.Init(5, 3, true, 0, 4);
    std::copy(lPixels.begin(), lPixels.end(), pBuffer.GetPixels());
    // False marks the data as converted, which is what makes mode 1 restore it.
    pBuffer.SetOriginalFormat(false);
    pBuffer.SetOriginalFileName(KString(pSource));
}

TEST_F(ImageConversion, RestoresConvertedTextures) {
    // Only the last component of mSource is used, joined to the directory of the extracted file:
    // C:/textures/wood.jpg becomes wood.jpg beside extracted.tif. Upper case is kept.
    struct Case {
        char const* mSource;
        int mResult;
        char const* mFinal;  // the name handed back, "" for the extracted one
    } const kCases[] = {
        {"C:/textures/wood.jpg", 0, "wood.jpg"},
        {"/textures/WOOD.JPG", 0, "WOOD.JPG"},
        {"wood.bmp", 0, "wood.bmp"},
        // TGA is converted but not restored: the TIFF stays, the answer is 1.
        {"wood.tga", 1, ""},
        // A converted TIFF stays under the extracted name.
        {"/textures/wood.tif", 0, ""},
        {"wood.psd", 1, ""},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.mSource);
        vyntest::TempDir lDir;
        // Nothing is written under this name beforehand; the pixels come from the buffer, and
        // ConvertTif has to create the file.
        std::string const lExtracted = lDir.File("extracted.tif");
        KString lFile(lExtracted.c_str());
        ImageConverterBuffer lBuffer;
        ConvertedBuffer(lBuffer, c.mSource);
        EXPECT_EQ(c.mResult, ConvertTif(1, lFile, lBuffer));
        std::string const lFinal = *c.mFinal ? lDir.File(c.mFinal) : lExtracted;
        EXPECT_STREQ(lFinal.c_str(), lFile.ToChars());
        MImage lImage;
        ASSERT_TRUE(lImage.readFromFile(MString(lFinal.c_str())));
        std::vector<uint8_t> const lPixels = TexturePixels();
        EXPECT_EQ(lPixels, std::vector<uint8_t>(lImage.pixels(), lImage.pixels() + lPixels.size()));
        // One entry means a restored texture replaced the intermediate TIFF instead of lying next
        // to it.
        EXPECT_EQ(1u, EntriesOf(lDir.Path()).size());
    }
}

TEST_F(ImageConversion, RestoreNeverOverwritesAFile) {
    vyntest::TempDir lDir;
    ASSERT_TRUE(vyntest::WriteText(lDir.File("wood.jpg"), "keep me"));
    KString lFile(lDir.File("extracted.tif").c_str());
    ImageConverterBuffer lBuffer;
    ConvertedBuffer(lBuffer, "wood.jpg");
    ASSERT_EQ(0, ConvertTif(1, lFile, lBuffer));
    // The name is taken, so a number goes before the extension and the existing file keeps its
    // contents.
    EXPECT_STREQ(lDir.File("wood-1.jpg").c_str(), lFile.ToChars());
    EXPECT_EQ("keep me", vyntest::ReadText(lDir.File("wood.jpg")));

    // A failed host write leaves the extracted TIFF and the name as they were.
    KString lSecond(lDir.File("second.tif").c_str());
    ConvertedBuffer(lBuffer, "wood.jpg");
    vesk::FailNth("MImage::writeToFile", 1);
    EXPECT_EQ(1, ConvertTif(1, lSecond, lBuffer));
    EXPECT_STREQ(lDir.File("second.tif").c_str(), lSecond.ToChars());
    std::vector<std::string> lEntries = EntriesOf(lDir.Path());
    // Sorting makes the comparison independent of directory order; "-" sorts before ".", so
    // wood-1.jpg precedes wood.jpg. A wood-2.jpg here would be a leftover of the failed write.
    std::sort(lEntries.begin(), lEntries.end());
    EXPECT_EQ((std::vector<std::string>{"second.tif", "wood-1.jpg", "wood.jpg"}), lEntries);
}

TEST_F(ImageConversion, OtherModesAndKeptOriginalsTouchNothing) {
    vyntest::TempDir lDir;
    std::string const lName = lDir.File("extracted.tif");
    // Modes other than 0 and 1 must return 1 from both functions and leave name and pixels alone.
    for (int lMode : {-1, 2, 7}) {
        KString lFile(lName.c_str());
        ImageConverterBuffer lBuffer;
        ConvertedBuffer(lBuffer, "wood.jpg");
        EXPECT_EQ(1, Convert(lMode, lFile, lBuffer));
        EXPECT_EQ(1, ConvertTif(lMode, lFile, lBuffer));
        EXPECT_STREQ(lName.c_str(), lFile.ToChars());
        EXPECT_EQ(15u * 4u, lBuffer.GetPixelByteCount());
    }
    KString lFile(lName.c_str());
    ImageConverterBuffer lBuffer;
    ConvertedBuffer(lBuffer, "wood.jpg");
    // With the flag set there is nothing to restore, so mode 1 declines in both functions.
    lBuffer.SetOriginalFormat(true);
    EXPECT_EQ(1, ConvertTif(1, lFile, lBuffer));
    EXPECT_EQ(1, Convert(1, lFile, lBuffer));
    lBuffer.SetOriginalFormat(false);
    // For a converted buffer Convert reports 0 in mode 1 but writes no file, unlike ConvertTif, so
    // the directory is still empty.
    EXPECT_EQ(0, Convert(1, lFile, lBuffer));
    EXPECT_TRUE(EntriesOf(lDir.Path()).empty());
}

}  // namespace
