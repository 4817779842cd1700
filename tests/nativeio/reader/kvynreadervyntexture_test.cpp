// Textures and materials read from hand-made files of both layouts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "attributes/kvyncolor.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvyntexture.h"
#include "tests/support/nativereader.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;
using vyntest::WriteDoubles;
using vyntest::WriteField;
using vyntest::WriteInts;
using vyntest::WriteString;

namespace {

// Fixture whose two helpers each build a one-field file, position the open object on that field
// and hand back the texture the reader filled. They differ in where reading starts: a version-5
// texture is read from its field's own values, a version-6 one from inside a block that the caller
// has already opened. The tests then check the returned texture's getters, so a helper's own
// EXPECT failures show up in whichever test called it.
struct TextureReading : vyntest::NativeReaderTest {
    // A version-5 "Texture" field named "Wood" with the given block body.
    KVynTexture* ReadVersion5(vyntest::NativeBody const& pBlock, bool pBinary = true) {
        // OpenWith runs the lambda to write the file, then returns the object to read from. Its
        // second argument picks the layout, true for version 5, and the third picks binary or
        // text.
        IVynObject& lObject = OpenWith(
            [&](KVyn& pFile) {
                WriteField(pFile, "Texture", [](KVyn& f) { f.FieldWriteC("Wood"); }, pBlock);
            },
            true, pBinary);
        // The texture starts with an empty name, so a later check for "Wood" can only pass if the
        // reader took the name from the field.
        KVynTexture* lTexture = mManager.CreateKVynTexture("");
        // Only the field is opened here; the reader consumes the name value and the block itself.
        // EXPECT is used because gtest's ASSERT macros return without a value and so don't compile
        // in a function that returns a pointer.
        EXPECT_TRUE(lObject.FieldReadBegin("Texture"));
        EXPECT_TRUE(mReader.ReadKVynTexture(*lTexture));
        lObject.FieldReadEnd();
        return lTexture;
    }
    // A version-6 "Texture" object's block.
    KVynTexture* ReadVersion6(vyntest::NativeBody const& pBlock) {
        IVynObject& lObject = OpenWith(
            [&](KVyn& pFile) {
                // A version-6 header carries two strings, the prefixed object name and a second
                // one left empty here, where version 5 has the bare name alone.
                WriteField(
                    pFile, "Texture",
                    [](KVyn& f) {
                        f.FieldWriteC("Texture::Wood");
                        f.FieldWriteC("");
                    },
                    pBlock);
            },
            false);
        // The name is given up front, as the version-6 block reader does not see the header
        // values. Tests can therefore tell a name set from the block from one left over from
        // creation.
        KVynTexture* lTexture = mManager.CreateKVynTexture("Wood");
        EXPECT_TRUE(lObject.FieldReadBegin("Texture"));
        // The block must be open before the reader is called, and closed before the field is, so
        // the two End calls mirror the two Begin calls in reverse.
        EXPECT_TRUE(lObject.FieldReadBlockBegin());
        EXPECT_TRUE(mReader.ReadKVynTexture(*lTexture));
        lObject.FieldReadBlockEnd();
        lObject.FieldReadEnd();
        return lTexture;
    }
};

TEST_F(TextureReading, Version5BlockFillsEveryField) {
    // The same body is written and read once per encoding, so both must give identical values.
    for (bool lBinary : {true, false}) {
        SCOPED_TRACE(lBinary ? "binary" : "text");
        KVynTexture* lTexture = ReadVersion5(
            [](KVyn& f) {
                WriteString(f, "Media", "Video::Wood");
                // Only two numbers are given for a vector with more components, which exercises
                // the filling of the missing ones.
                WriteDoubles(f, "Translation", {1, 2});
                WriteDoubles(f, "Rotation", {10, 20, 30});
                WriteDoubles(f, "Scaling", {3, 4});
                WriteDoubles(f, "TextureAlpha", {0.25});
                WriteDoubles(f, "ModelUVTranslation", {0.5, 0.75});
                WriteDoubles(f, "ModelUVScaling", {2, 3});
                WriteString(f, "Texture_Alpha_Source", "Alpha_Black");
                // Four different numbers, so that two swapped sides would fail the checks below.
                WriteInts(f, "Cropping", {1, 2, 3, 4});
                WriteString(f, "Texture_Mapping_Type", "Cylindrical");
                WriteString(f, "Texture_Planar_Mapping_Normal", "Z");
                WriteInts(f, "SwapUV", {1});
                WriteInts(f, "MaterialMode", {1});
                WriteString(f, "TextureUse", "BumpNormalMap");
                // U and V get different values so that a reader mixing up the two axes is caught:
                // 1 must come back as clamp and 0 as repeat.
                WriteInts(f, "WrapU", {1});
                WriteInts(f, "WrapV", {0});
                WriteInts(f, "BlendMode", {2});
            },
            lBinary);
        EXPECT_STREQ("Wood", lTexture->GetNameWithoutNameSpacePrefix().ToChars());
        EXPECT_STREQ("Video::Wood", lTexture->GetMediaName());
        KVynVector4 lVector;
        // Missing components take the neutral value of their transform: translation {1, 2} gains z
        // = 0, while scaling {3, 4} gains z = 1 below, since a zero there would flatten the
        // texture.
        EXPECT_EQ(KVynVector4(1, 2, 0, 0), lTexture->GetDefaultT(lVector));
        EXPECT_EQ(KVynVector4(10, 20, 30, 0), lTexture->GetDefaultR(lVector));
        EXPECT_EQ(KVynVector4(3, 4, 1, 0), lTexture->GetDefaultS(lVector));
        EXPECT_DOUBLE_EQ(0.25, lTexture->GetDefaultAlpha());
        EXPECT_EQ(KVynVector2(0.5, 0.75), lTexture->GetUVTranslation());
        EXPECT_EQ(KVynVector2(2, 3), lTexture->GetUVScaling());
        EXPECT_EQ(KVynTexture::eBlack, lTexture->GetAlphaSource());
        // The file's order is left, right, top, bottom.
        EXPECT_EQ(1, lTexture->GetCroppingLeft());
        EXPECT_EQ(2, lTexture->GetCroppingRight());
        EXPECT_EQ(3, lTexture->GetCroppingTop());
        EXPECT_EQ(4, lTexture->GetCroppingBottom());
        EXPECT_EQ(KVynTexture::eCylindrical, lTexture->GetMappingType());
        EXPECT_EQ(KVynTexture::ePlanarNormalZ, lTexture->GetPlanarMappingNormal());
        EXPECT_TRUE(lTexture->GetSwapUV());
        EXPECT_EQ(KVynTexture::eDefaultMaterial, lTexture->GetMaterialUse());
        EXPECT_EQ(KVynTexture::eBumpNormalMap, lTexture->GetTextureUse());
        EXPECT_EQ(KVynTexture::eClamp, lTexture->GetWrapModeU());
        EXPECT_EQ(KVynTexture::eRepeat, lTexture->GetWrapModeV());
        EXPECT_EQ(KVynTexture::eModulate, lTexture->GetBlendMode());
    }
}

TEST_F(TextureReading, Version5WordsAndClamps) {
    // One row gives the words and alpha written to the file, each followed by the value expected
    // after reading.
    struct Case {
        char const* mMapping;
        KVynTexture::EMappingType mType;
        char const* mSource;
        KVynTexture::EAlphaSource mAlphaSource;
        double mAlpha;
        double mStoredAlpha;
    } const kCases[] = {
        {"UV", KVynTexture::eUV, "RGB_Intensity", KVynTexture::eRGBIntensity, 1.5, 1.0},
        // Words are compared with their letter case.
        {"uv", KVynTexture::eNull, "rgb_intensity", KVynTexture::eNone, -1.0, 0.0},
        {"Environment", KVynTexture::eEnvironment, "Unknown", KVynTexture::eNone, 0.5, 0.5},
    };
    // Alpha is clamped to the range 0 to 1: 1.5 is stored as 1.0, -1.0 as 0.0, and 0.5 passes
    // unchanged. An unknown mapping word gives eNull rather than leaving the reset value eUV, and
    // an unknown alpha source gives eNone.
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mMapping);
        KVynTexture* lTexture = ReadVersion5([&](KVyn& f) {
            WriteString(f, "Texture_Mapping_Type", lCase.mMapping);
            WriteString(f, "Texture_Alpha_Source", lCase.mSource);
            WriteDoubles(f, "TextureAlpha", {lCase.mAlpha});
        });
        EXPECT_EQ(lCase.mType, lTexture->GetMappingType());
        EXPECT_EQ(lCase.mAlphaSource, lTexture->GetAlphaSource());
        EXPECT_DOUBLE_EQ(lCase.mStoredAlpha, lTexture->GetDefaultAlpha());
    }
}

TEST_F(TextureReading, Version5WithoutBlockKeepsOnlyTheName) {
    // An empty NativeBody stands for a field with no block. Reading must still succeed, since
    // ReadVersion5 expects true from the reader.
    KVynTexture* lTexture = ReadVersion5(vyntest::NativeBody());
    EXPECT_STREQ("Wood", lTexture->GetNameWithoutNameSpacePrefix().ToChars());
    EXPECT_STREQ("", lTexture->GetMediaName());
    EXPECT_EQ(KVynTexture::eUV, lTexture->GetMappingType()) << "a reset texture maps by UV";
}

TEST_F(TextureReading, Version6NamesAndSharedFields) {
    KVynTexture* lTexture = ReadVersion6([](KVyn& f) {
        // This differs from the "Wood" in both the header and the created texture, so the check
        // for "Oak" proves that TextureName replaces the name, with its "Texture::" prefix left
        // out of the result.
        WriteString(f, "TextureName", "Texture::Oak");
        WriteString(f, "FileName", "/maps/oak.tif");
        WriteString(f, "RelativeFilename", "maps/oak.tif");
        WriteString(f, "Media", "Video::Oak");
        WriteDoubles(f, "ModelUVScaling", {4, 5});
        WriteInts(f, "Cropping", {5, 6, 7, 8});
        // Version-5 only fields are not read from a version-6 object.
        WriteString(f, "Texture_Mapping_Type", "Box");
    });
    EXPECT_STREQ("Oak", lTexture->GetNameWithoutNameSpacePrefix().ToChars());
    EXPECT_STREQ("/maps/oak.tif", lTexture->GetFileName());
    EXPECT_STREQ("maps/oak.tif", lTexture->GetRelativeFileName());
    EXPECT_STREQ("Video::Oak", lTexture->GetMediaName());
    EXPECT_EQ(KVynVector2(4, 5), lTexture->GetUVScaling());
    EXPECT_EQ(5, lTexture->GetCroppingLeft());
    EXPECT_EQ(8, lTexture->GetCroppingBottom());
    // "Box" was written but the mapping stays at its reset value, which shows that the field was
    // skipped.
    EXPECT_EQ(KVynTexture::eUV, lTexture->GetMappingType());
}

TEST_F(TextureReading, Version6WithoutTextureNameHasAnEmptyName) {
    // No TextureName is written, so the "Wood" given at creation must be cleared rather than kept.
    KVynTexture* lTexture = ReadVersion6([](KVyn& f) { WriteString(f, "FileName", "a.tif"); });
    // An empty name is shown as the objects' placeholder, never the old one.
    EXPECT_STREQ("Name", lTexture->GetNameWithoutNameSpacePrefix().ToChars());
    EXPECT_EQ(mDir.File("a.tif"), lTexture->GetFileName());
}

// Version-6 file names are the file's folder's, never the working
// directory's: a relative one lies below the folder (a climb past the top
// stays at the top); an absolute one and another machine's stay as given,
// unless only the relative name finds the file there.
TEST_F(TextureReading, Version6NamesResolveAgainstTheFilesFolder) {
    // This is the one image the test creates, directly in the file's folder. It is asserted
    // because the row found by its relative name depends on the file being there; nothing is
    // created under maps.
    ASSERT_TRUE(vyntest::WriteText(mDir.File("oak.tif"), "oak"));
    struct Row {
        // mCase labels the row in failure output. mExpected is a std::string because some expected
        // paths are built from the test folder at run time.
        char const* mCase;
        char const* mFile;
        char const* mRelative;
        std::string mExpected;
    };
    // The first row expects a joined path although maps/oak.tif does not exist, so joining does
    // not depend on the file being present. The climbing row takes eight steps up, so it holds
    // only while the test folder lies no more than eight levels deep. The two rows with a drive
    // letter differ in their relative name alone: "maps\oak.tif" finds nothing and the given name
    // stays, "oak.tif" finds the file and wins.
    std::vector<Row> const lRows = {
        {"a relative name", "maps/oak.tif", "", mDir.File("maps/oak.tif")},
        {"a relative name climbing past the top", "../../../../../../../../etc/passwd", "", "/etc/passwd"},
        {"an absolute name", "/maps/oak.tif", "", "/maps/oak.tif"},
        {"another machine's name", "C:\\maps\\oak.tif", "maps\\oak.tif", "C:\\maps\\oak.tif"},
        {"another machine's name, found by its relative one", "C:\\maps\\oak.tif", "oak.tif", mDir.File("oak.tif")},
        {"only a relative name", "", "oak.tif", mDir.File("oak.tif")},
    };
    for (Row const& lRow : lRows) {
        SCOPED_TRACE(lRow.mCase);
        KVynTexture* lTexture = ReadVersion6([&](KVyn& f) {
            WriteString(f, "FileName", lRow.mFile);
            WriteString(f, "RelativeFilename", lRow.mRelative);
        });
        EXPECT_EQ(lRow.mExpected, lTexture->GetFileName());
        // The relative name is kept exactly as written, even when it was used to work out the full
        // name.
        EXPECT_STREQ(lRow.mRelative, lTexture->GetRelativeFileName());
    }
}

// Materials follow the same pattern as textures, with the section version as an extra input
// because it changes how shininess is read.
struct MaterialReading : vyntest::NativeReaderTest {
    KVynMaterial* ReadVersion5(vyntest::NativeBody const& pBlock, int pVersion = 6000) {
        IVynObject& lObject = OpenWith(
            [&](KVyn& pFile) {
                // Only version 6000 is written as binary; any other section version is written as
                // text.
                WriteField(pFile, "Material", [](KVyn& f) { f.FieldWriteC("Red"); }, pBlock);
            },
            true, pVersion == 6000, pVersion);
        // Created without a name, so that "Red" has to come from the field.
        KVynMaterial* lMaterial = mManager.CreateKVynMaterial("");
        EXPECT_TRUE(lObject.FieldReadBegin("Material"));
        EXPECT_TRUE(mReader.ReadKVynMaterial(*lMaterial));
        lObject.FieldReadEnd();
        return lMaterial;
    }
};

TEST_F(MaterialReading, Version5ShininessScaleFollowsTheSectionVersion) {
    struct Case {
        int mVersion;
        // The raw value in the file, chosen for each version so that every row must come out as
        // 0.5.
        double mShininess;
    } const kCases[] = {{2000, 64.0}, {3000, 50.0}, {6000, 50.0}};
    // Version 2000 counts shininess up to 128, so 64 / 128 = 0.5; versions 3000 and 6000 count up
    // to 100, so 50 / 100 = 0.5. The rows place the change somewhere after 2000 and no later than
    // 3000.
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mVersion);
        KVynMaterial* lMaterial =
            ReadVersion5([&](KVyn& f) { WriteDoubles(f, "Shininess", {lCase.mShininess}); }, lCase.mVersion);
        EXPECT_NEAR(0.5, lMaterial->GetDefaultShininess(), 1e-9);
    }
}

TEST_F(MaterialReading, Version5ColoursAndShadingModel) {
    KVynMaterial* lMaterial = ReadVersion5([](KVyn& f) {
        // Written with a capital and expected back in lower case, so the reader normalises the
        // word.
        WriteString(f, "ShadingModel", "Phong");
        WriteDoubles(f, "Ambient", {0.1, 0.2, 0.3});
        WriteDoubles(f, "Diffuse", {0.4, 0.5, 0.6});
        WriteDoubles(f, "Specular", {0.7, 0.8, 0.9});
        WriteDoubles(f, "Emissive", {0.0, 0.1, 0.0});
        WriteDoubles(f, "Reflectivity", {0.3});
        WriteDoubles(f, "Alpha", {0.6});
    });
    EXPECT_STREQ("Red", lMaterial->GetNameWithoutNameSpacePrefix().ToChars());
    EXPECT_STREQ("phong", lMaterial->GetShadingModel());
    // One colour is reused for all the getters, each of which overwrites it. The components
    // checked differ from one colour to the next, and their values do too, so that mixed-up fields
    // or channels show.
    KVynColor lColor;
    lMaterial->GetDefaultDiffuseColor(lColor);
    EXPECT_NEAR(0.4, lColor.mRed, 1e-6);
    EXPECT_NEAR(0.6, lColor.mBlue, 1e-6);
    // The file gives three components per colour, and the fourth comes back as fully opaque. The
    // material's own "Alpha" field does not reach the colour; it becomes the opacity checked
    // below.
    EXPECT_DOUBLE_EQ(1.0, lColor.mAlpha);
    lMaterial->GetDefaultSpecularColor(lColor);
    EXPECT_NEAR(0.8, lColor.mGreen, 1e-6);
    lMaterial->GetDefaultAmbientColor(lColor);
    EXPECT_NEAR(0.1, lColor.mRed, 1e-6);
    lMaterial->GetDefaultEmissiveColor(lColor);
    EXPECT_NEAR(0.1, lColor.mGreen, 1e-6);
    EXPECT_NEAR(0.3, lMaterial->GetDefaultReflectivity(), 1e-6);
    EXPECT_NEAR(0.6, lMaterial->GetDefaultOpacity(), 1e-6);

    // A block with no ShadingModel field at all, to check the fallback to "phong".
    KVynMaterial* lPlain = ReadVersion5([](KVyn& f) { WriteDoubles(f, "Alpha", {1.0}); });
    EXPECT_STREQ("phong", lPlain->GetShadingModel()) << "absent shading model";
}

TEST_F(MaterialReading, Version6HeaderFields) {
    // Written out here rather than in a helper, as this is the only version-6 material read in
    // these tests.
    IVynObject& lObject = OpenWith(
        [](KVyn& pFile) {
            WriteField(
                pFile, "Material",
                [](KVyn& f) {
                    f.FieldWriteC("Material::Red");
                    f.FieldWriteC("");
                },
                [](KVyn& f) {
                    WriteInts(f, "Version", {102});
                    WriteString(f, "ShadingModel", "LAMBERT");
                    WriteInts(f, "MultiLayer", {1});
                });
        },
        false);
    KVynMaterial* lMaterial = mManager.CreateKVynMaterial("Red");
    // These can be ASSERT, as a test body returns void: without an open field and block the reads
    // that follow would mean nothing.
    ASSERT_TRUE(lObject.FieldReadBegin("Material"));
    ASSERT_TRUE(lObject.FieldReadBlockBegin());
    EXPECT_TRUE(mReader.ReadKVynMaterial(*lMaterial));
    lObject.FieldReadBlockEnd();
    lObject.FieldReadEnd();
    EXPECT_STREQ("lambert", lMaterial->GetShadingModel());
    EXPECT_TRUE(lMaterial->GetMultiLayer());
    // Unlike a texture, whose block may rename it through TextureName, the material read here must
    // keep the name it was created with.
    EXPECT_STREQ("Red", lMaterial->GetNameWithoutNameSpacePrefix().ToChars()) << "the object reader's name stays";
}

}  // namespace
