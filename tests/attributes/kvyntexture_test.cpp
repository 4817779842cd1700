/*
 * Exercises textures made by an SDK manager, from their defaults to their place in an entity. A
 * texture keeps its settings partly in plain members, partly in a property set and partly in the
 * curves of its takes, so many checks write through one route and read through another. Enum
 * setters are fed values outside their range to pin down what is stored then. Equality and
 * assignment each skip certain settings, and not the same ones, so the tables and checks for the
 * two must be kept apart. The last test connects textures to nodes and counts what the entity
 * takes in.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "attributes/kvynentity.h"
#include "attributes/kvyntexture.h"
#include "attributes/kvyntextureproperties.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvenode.h"
#include "object/kdatatype.h"
#include "object/kproperty.h"
#include "scene/kvynnode.h"
#include "scene/kvynpropertyhandler.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"

using namespace vynsdk_400;

namespace {

// GoogleTest builds a new fixture for each test, so each one starts with its own manager and sees
// no textures of another.
class TextureTest : public ::testing::Test {
protected:
    // Uses EXPECT because an ASSERT can only stand in a function returning void. A failed creation
    // is thus reported here but still returned as null, and the caller has to stop on it before
    // using the pointer.
    KVynTexture* Make(char const* pName) {
        KVynTexture* lTexture = mManager.CreateKVynTexture(pName);
        EXPECT_NE(nullptr, lTexture);
        return lTexture;
    }
    KVynSdkManager mManager;
};

// The "CurrentMappingType" value as its text.
std::string MappingText(KVynTexture& pTexture) {
    // Reads the text of the value stored in the property, not the mapping type that the texture
    // reports; the two can differ. A null text becomes "(null)", since building a std::string from
    // a null pointer is undefined.
    KVynTextureProperties* lSet = pTexture.GetProperties();
    char const* lText = lSet->CurrentMappingTypeAsString(lSet->CurrentMappingTypeGet());
    return lText ? lText : "(null)";
}

TEST_F(TextureTest, NewTextureDefaultsAndDefinedAlpha) {
    KVynTexture* lTexture = Make("wood");
    ASSERT_NE(nullptr, lTexture);
    KVynTextureProperties* lSet = lTexture->GetProperties();
    // The name given at creation comes back with the prefix "Texture::", and lookups in an entity
    // need that full form.
    EXPECT_STREQ("Texture::wood", lTexture->GetName());
    EXPECT_EQ(KVynTexture::eUV, lTexture->GetMappingType());
    EXPECT_EQ("UV", MappingText(*lTexture));
    EXPECT_EQ(KVynTexture::eStandard, lTexture->GetTextureUse());
    EXPECT_EQ(KVynTexture::eDefaultMaterial, lTexture->GetMaterialUse());
    EXPECT_EQ(KVynTexture::eAdditive, lTexture->GetBlendMode());
    EXPECT_STREQ("Additive", lSet->CurrentTextureBlendModeAsString(lTexture->GetBlendMode()));
    EXPECT_EQ(KVynTexture::eRepeat, lTexture->GetWrapModeU());
    EXPECT_EQ(KVynTexture::eRepeat, lTexture->GetWrapModeV());
    EXPECT_EQ(1.0, lTexture->GetUVScaling()[0]);
    EXPECT_EQ(1.0, lTexture->GetUVScaling()[1]);
    EXPECT_STREQ("TextureVideoClip", lTexture->GetTypeName().ToChars());
    EXPECT_EQ(0.0, lTexture->GetTranslationU());
    EXPECT_EQ(0.0, lTexture->GetRotationW());
    EXPECT_EQ(1.0, lTexture->GetScaleV());
    EXPECT_FALSE(lSet->UseMipMapGet());
    // The alpha property is defined from the start, like every take's curve.
    EXPECT_EQ(1.0, lTexture->GetDefaultAlpha());
    ASSERT_NE(nullptr, lTexture->GetDefaultTakeNode()->GetTextureAlpha());
    // The curve stores a float while the property stores a double, so curve values are compared as
    // floats.
    EXPECT_FLOAT_EQ(1.0f, lTexture->GetDefaultTakeNode()->GetTextureAlpha()->GetValue());

    // Property list in creation order.
    char const* const lNames[] = {"Translation",  "Rotation",   "Scaling",   "Texture alpha",
                                  "TextureTypeUse", "CurrentTextureBlendMode", "UseMaterial", "UseMipMap",
                                  "CurrentMappingType", "UVSwap", "WrapModeU", "WrapModeV",
                                  "TextureRotationPivot", "TextureScalingPivot", "VideoProperty"};
    int const lCount = static_cast<int>(sizeof(lNames) / sizeof(lNames[0]));
    // At least this many, so properties may be added after these. Inserting one between them
    // shifts the indices and fails the loop below.
    ASSERT_GE(lSet->GetPropertyCount(), lCount);
    for (int i = 0; i < lCount; ++i) EXPECT_STREQ(lNames[i], lSet->GetProperty(i)->GetPropertyName()) << i;
    EXPECT_EQ(KVynTextureProperties::StaticClassId(), KVynTexture::GetClassID());
    // The pivots are four-component values, and w of the scaling pivot starts at 1.
    EXPECT_EQ(1.0, lSet->TextureScalingPivotGet().w);
}

TEST_F(TextureTest, ErrorsGoToTheOneSharedObject) {
    KVynTexture* lFirst = Make("a");
    KVynTexture* lSecond = Make("b");
    ASSERT_TRUE(lFirst && lSecond);
    EXPECT_EQ(&lFirst->GetError(), &lSecond->GetError());
    // A new texture has no take at index 7, so the call fails. The failure is raised on the first
    // texture and read through the second, which works only because both refer to one error
    // object.
    EXPECT_FALSE(lFirst->SetCurrentTakeNode(7));
    // This error's ID is 0, so the ID alone does not show that something failed; the text does.
    EXPECT_EQ(0, lSecond->GetLastErrorID());
    EXPECT_STREQ("Index out of range", lSecond->GetLastErrorString());
}

TEST_F(TextureTest, ChannelsWithoutCallbacksCopiedIntoNewTakes) {
    KVynTexture* lTexture = Make("wood");
    ASSERT_NE(nullptr, lTexture);
    EXPECT_EQ(0, lTexture->GetDefaultTakeCallbackCount());
    KFCurveNode* lRoot = lTexture->GetDefaultTakeNode()->GetKFCurveNode();
    ASSERT_NE(nullptr, lRoot);
    // One channel below the root node, in order: its name, its data type name, its layer type and
    // its number of child curves. The vector channels have one child per axis, while alpha holds
    // its curve directly and has no children.
    struct Expected {
        char const* mName;
        char const* mType;
        int mLayer;
        int mChildren;
    };
    Expected const lExpected[] = {
        {"Translation", "Translation", 1, 3}, {"Rotation", "Rotation", 2, 3}, {"Scaling", "Scaling", 3, 3},
        {"Alpha", "Number", 1, 0}};
    ASSERT_EQ(4, lRoot->GetCount());
    for (int i = 0; i < 4; ++i) {
        KFCurveNode* lNode = lRoot->Get(i);
        ASSERT_NE(nullptr, lNode);
        EXPECT_STREQ(lExpected[i].mName, lNode->GetName());
        ASSERT_NE(nullptr, lNode->GetDataType()) << lExpected[i].mName;
        EXPECT_EQ(KDataTypeGet(lExpected[i].mType), lNode->GetDataType());
        EXPECT_EQ(lExpected[i].mLayer, lNode->GetLayerType());
        EXPECT_EQ(lExpected[i].mChildren, lNode->GetCount());
    }
    // Index 1 is Rotation and index 2 its Z axis. The data type and the layer number belong to the
    // channel node, so the axis node below it has a null type and layer 0.
    KFCurve* lRotationZ = lRoot->Get(1)->Get(2)->FCurveGet();
    ASSERT_NE(nullptr, lRotationZ);
    EXPECT_STREQ("Z", lRoot->Get(1)->Get(2)->GetName());
    EXPECT_EQ(nullptr, lRoot->Get(1)->Get(2)->GetDataType());
    EXPECT_EQ(0, lRoot->Get(1)->Get(2)->GetLayerType());
    EXPECT_FLOAT_EQ(0.0f, lRotationZ->GetColor()[0]);
    EXPECT_FLOAT_EQ(1.0f, lRotationZ->GetColor()[2]);
    KFCurve* lZ = lTexture->GetDefaultTakeNode()->GetTextureScaleZ();
    ASSERT_NE(nullptr, lZ);
    // Scaling starts at 1, unlike translation and rotation, which start at 0.
    EXPECT_FLOAT_EQ(1.0f, lZ->GetValue());
    EXPECT_FLOAT_EQ(1.0f, lZ->GetColor()[2]);
    EXPECT_FLOAT_EQ(0.75f, lTexture->GetDefaultTakeNode()->GetTextureAlpha()->GetColor()[0]);

    // Default setters write both the curves and the properties.
    lTexture->SetScale(2.0, 3.0);
    lTexture->SetDefaultAlpha(0.25);
    // Filled with values that no default produces, so it shows which components GetDefaultS
    // writes. SetScale takes only U and V, so z must come back as the default 1, and w must keep
    // its 7.
    KVynVector4 lS(9.0, 9.0, 9.0, 7.0);
    lTexture->GetDefaultS(lS);
    EXPECT_EQ(2.0, lS[0]);
    EXPECT_EQ(3.0, lS[1]);
    EXPECT_EQ(1.0, lS[2]);
    EXPECT_EQ(7.0, lS[3]);  // w untouched
    EXPECT_EQ(3.0, lTexture->GetScaleV());
    EXPECT_EQ(0.25, lTexture->GetDefaultAlpha());
    // The property keeps the double, the curve its float.
    lTexture->SetDefaultAlpha(0.1);
    // 0.1 has no exact float form: passed through a float it would come back as about
    // 0.1000000015. The exact comparison therefore proves that the getter reads the property and
    // not the curve.
    EXPECT_EQ(0.1, lTexture->GetDefaultAlpha());
    EXPECT_EQ(0.1f, lTexture->GetDefaultTakeNode()->GetTextureAlpha()->GetValue());
    KPropertyVector3Buffer lBuffer = {{0.0, 0.0, 0.0}};
    // Reads the raw property rather than the texture's getter, to show that SetScale reached it.
    // Index 1 is the V scale.
    lTexture->GetProperties()->Scaling->GetData(&lBuffer, 0, nullptr, nullptr);
    EXPECT_EQ(3.0, lBuffer.m[1]);
    // A new take starts from the current default take, so its Y scale is the 3 set above and not
    // the initial 1.
    KVynTakeNode* lTake = lTexture->CreateTakeNode("Take 001");
    ASSERT_NE(nullptr, lTake);
    EXPECT_FLOAT_EQ(3.0f, lTake->GetTextureScaleY()->GetValue());

    // Reset brings the settings and the alpha back.
    lTexture->SetBlendMode(KVynTexture::eModulate);
    lTexture->SetMappingType(KVynTexture::eBox);
    // Besides the settings, Reset removes the additional take and leaves just the default one.
    // lTake must not be used after this call.
    lTexture->Reset();
    EXPECT_EQ(KVynTexture::eUV, lTexture->GetMappingType());
    EXPECT_EQ("UV", MappingText(*lTexture));
    EXPECT_EQ(1, lTexture->GetTakeNodeCount());
    EXPECT_EQ(KVynTexture::eAdditive, lTexture->GetBlendMode());
    EXPECT_EQ(1.0, lTexture->GetDefaultAlpha());
    EXPECT_EQ(1.0, lTexture->GetScaleV());
}

TEST_F(TextureTest, MappingTypeInBothCallOrders) {
    // mNormalFirst picks the order of the two setters, and mText is the property text expected
    // after both. The property has no planar entry: planar mapping is stored as the axis of its
    // normal, X, Y or Z, so the type and the normal share one value.
    struct Case {
        bool mNormalFirst;
        int mNormal;
        int mType;
        char const* mText;
    };
    Case const lCases[] = {
        {true, 1, KVynTexture::ePlanar, "Y"},     {false, 2, KVynTexture::ePlanar, "Z"},
        {true, 0, KVynTexture::ePlanar, "X"},     {false, 0, KVynTexture::ePlanar, "X"},
        {true, 2, KVynTexture::eNull, "None"},    {true, 0, KVynTexture::eSpherical, "Spherical"},
        {true, 0, KVynTexture::eCylindrical, "Cylindrical"}, {true, 0, KVynTexture::eBox, "Box"},
        {true, 0, KVynTexture::eFace, "Face"},    {true, 0, KVynTexture::eEnvironment, "Environment"},
        {false, 1, KVynTexture::eUV, "UV"},       {true, 0, 9, "None"},
        {true, 0, -3, "None"},
        // A normal given for another mapping leaves the value alone.
        {false, 1, KVynTexture::eBox, "Box"},
    };
    for (Case const& lCase : lCases) {
        KVynTexture* lTexture = Make("map");
        ASSERT_NE(nullptr, lTexture);
        KVynTexture::EMappingType const lType = static_cast<KVynTexture::EMappingType>(lCase.mType);
        KVynTexture::EPlanarMappingNormal const lNormal =
            static_cast<KVynTexture::EPlanarMappingNormal>(lCase.mNormal);
        if (lCase.mNormalFirst) {
            // The normal has to be remembered while another mapping is active, because nothing can
            // be stored for it until planar mapping is chosen. With normal 1 set first, the later
            // switch to planar must yield "Y".
            lTexture->SetPlanarMappingNormal(lNormal);
            lTexture->SetMappingType(lType);
        } else {
            // In this order planar mapping is already active, so the second call must replace the
            // axis stored by the first. Normal 2 thus ends as "Z".
            lTexture->SetMappingType(lType);
            lTexture->SetPlanarMappingNormal(lNormal);
        }
        EXPECT_EQ(lCase.mText, MappingText(*lTexture)) << lCase.mType << " " << lCase.mNormal;
        // The getter returns the type exactly as it was set, even 9 or -3, for which the property
        // falls back to "None".
        EXPECT_EQ(lType, lTexture->GetMappingType());
        mManager.DestroyKVynTexture(lTexture);
    }
    // An unknown planar normal leaves the previous value in place.
    KVynTexture* lTexture = Make("odd");
    // Setting box first gives the property a known text. The normal 5 maps to no axis, so the
    // switch to planar finds nothing to store and "Box" remains, although the mapping type is now
    // planar.
    lTexture->SetMappingType(KVynTexture::eBox);
    lTexture->SetPlanarMappingNormal(static_cast<KVynTexture::EPlanarMappingNormal>(5));
    lTexture->SetMappingType(KVynTexture::ePlanar);
    EXPECT_EQ("Box", MappingText(*lTexture));
}

TEST_F(TextureTest, TextureUseTableAndOutOfRangeValues) {
    KVynTexture* lTexture = Make("use");
    ASSERT_NE(nullptr, lTexture);
    KVynTextureProperties* lSet = lTexture->GetProperties();
    // The texture's own enum and the stored property number the uses differently: use 1 is stored
    // as 3 and use 3 as 1. mProperty is the stored number and mBack is the use read back from it.
    // Uses outside 0 to 5 are stored as 0, which is why 6 and -1 read back as 0.
    struct Case {
        int mUse;
        int mProperty;
        int mBack;
        char const* mText;
    };
    Case const lCases[] = {
        {0, 0, 0, "Color"},      {1, 3, 1, "Shadow Map"},           {2, 4, 2, "Light Map"},
        {3, 1, 3, "Spherical Reflection Map"}, {4, 2, 4, "Sphere Map"}, {5, 5, 5, "Bump Map (NormalMap)"},
        {6, 0, 0, "Color"},      {-1, 0, 0, "Color"},
    };
    for (Case const& lCase : lCases) {
        lTexture->SetTextureUse(static_cast<KVynTexture::ETextureUse>(lCase.mUse));
        EXPECT_EQ(lCase.mProperty, lSet->TextureTypeUseGet()) << lCase.mUse;
        EXPECT_EQ(lCase.mBack, lTexture->GetTextureUse()) << lCase.mUse;
        EXPECT_STREQ(lCase.mText, lSet->TextureTypeUseAsString(lSet->TextureTypeUseGet()));
    }
    // A stored value outside the table reads back as the standard use.
    lSet->TextureTypeUseSet(static_cast<KVynTextureTypes::ETextureUse6>(7));
    EXPECT_EQ(KVynTexture::eStandard, lTexture->GetTextureUse());

    // Texts exist only inside each table.
    EXPECT_EQ(nullptr, lSet->TextureTypeUseAsString(6));
    EXPECT_EQ(nullptr, lSet->TextureTypeUseAsString(-1));
    // The remaining tables are tried at their last index and one past it: 3 and 4 for blend modes,
    // 10 and 11 for mappings, 1 and 2 for wrap modes. Adding an entry to a table moves its limit
    // here.
    EXPECT_STREQ("Modulate2", lSet->CurrentTextureBlendModeAsString(3));
    EXPECT_EQ(nullptr, lSet->CurrentTextureBlendModeAsString(4));
    EXPECT_STREQ("None", lSet->CurrentMappingTypeAsString(10));
    EXPECT_STREQ("Projection", lSet->CurrentMappingTypeAsString(7));
    EXPECT_EQ(nullptr, lSet->CurrentMappingTypeAsString(11));
    EXPECT_STREQ("Clamp", lSet->WrapModeVAsString(1));
    EXPECT_EQ(nullptr, lSet->WrapModeUAsString(2));
    // The most negative int checks that the range test treats the value as signed and does not
    // alter it first.
    EXPECT_EQ(nullptr, lSet->WrapModeUAsString(INT32_MIN));

    lTexture->SetMaterialUse(KVynTexture::eModelMaterial);
    EXPECT_TRUE(lSet->UseMaterialGet());
    // The property is only a flag, so there are two possible answers, and an unknown use must
    // clear the flag set just before.
    lTexture->SetMaterialUse(static_cast<KVynTexture::EMaterialUse>(4));
    EXPECT_EQ(KVynTexture::eDefaultMaterial, lTexture->GetMaterialUse());

    // Four different values, so that two swapped sides cannot go unnoticed.
    lTexture->SetCropping(1, 2, 3, 4);  // left, top, right, bottom
    EXPECT_EQ(1, lTexture->GetCroppingLeft());
    EXPECT_EQ(2, lTexture->GetCroppingTop());
    EXPECT_EQ(3, lTexture->GetCroppingRight());
    EXPECT_EQ(4, lTexture->GetCroppingBottom());
}

// Two textures alike but for one change made to the second.
struct Difference {
    // mWhat only labels a failure. mName is the second texture's name, the first being "wood1"
    // throughout, and mEqual is the expected answer.
    char const* mWhat;
    char const* mName;
    // A plain function pointer, which lambdas convert to only if they capture nothing. Each change
    // must therefore write its values out in full.
    void (*mChange)(KVynTexture&);
    bool mEqual;
};

// Stands in for a change in the rows where only the names differ, so the loop can call mChange
// without a null check.
void Same(KVynTexture&) {}

TEST_F(TextureTest, EqualityIgnoresTrailingDigitsAndTheUnlistedSettings) {
    // Names are compared without their trailing digits and blanks, so "wood 12" matches "wood1",
    // whereas "12" has no such stem in common with it. The NaN row matters because a test of the
    // form "difference above a tolerance" is false for NaN and would report the two as equal.
    // Translation counts for U but not for z.
    Difference const lCases[] = {
        {"digits", "wood2", Same, true},
        {"blank and digits", "wood 12", Same, true},
        {"only digits", "12", Same, false},
        {"other name", "oak1", Same, false},
        {"relative file name", "wood2", [](KVynTexture& t) { t.SetRelativeFileName("other/wood.tif"); }, true},
        {"media name", "wood2", [](KVynTexture& t) { t.SetMediaName("Video::wood"); }, false},
        {"file name", "wood2", [](KVynTexture& t) { t.SetFileName("c:/wood2.tif"); }, false},
        // Reader duplicate removal merges textures differing only here.
        {"blend mode", "wood2", [](KVynTexture& t) { t.SetBlendMode(KVynTexture::eModulate); }, true},
        {"wrap mode", "wood2", [](KVynTexture& t) { t.SetWrapMode(KVynTexture::eClamp, KVynTexture::eClamp); },
         true},
        {"mip map", "wood2", [](KVynTexture& t) { t.GetProperties()->UseMipMapSet(true); }, true},
        {"translation z", "wood2", [](KVynTexture& t) { t.SetDefaultT(KVynVector4(0.0, 0.0, 5.0, 1.0)); }, true},
        {"translation u", "wood2", [](KVynTexture& t) { t.SetTranslation(0.5, 0.0); }, false},
        {"rotation w", "wood2", [](KVynTexture& t) { t.SetRotation(0.0, 0.0, 45.0); }, false},
        {"scale v", "wood2", [](KVynTexture& t) { t.SetScale(1.0, 2.0); }, false},
        {"alpha", "wood2", [](KVynTexture& t) { t.SetDefaultAlpha(0.5); }, false},
        {"NaN alpha", "wood2",
         [](KVynTexture& t) { t.SetDefaultAlpha(std::numeric_limits<double>::quiet_NaN()); }, false},
        {"cropping", "wood2", [](KVynTexture& t) { t.SetCropping(0, 0, 0, 1); }, false},
        {"alpha source", "wood2", [](KVynTexture& t) { t.SetAlphaSource(KVynTexture::eBlack); }, false},
        {"mapping", "wood2", [](KVynTexture& t) { t.SetMappingType(KVynTexture::eBox); }, false},
        {"texture use", "wood2", [](KVynTexture& t) { t.SetTextureUse(KVynTexture::eLightMap); }, false},
        {"swap", "wood2", [](KVynTexture& t) { t.SetSwapUV(true); }, false},
        {"uv scaling", "wood2", [](KVynTexture& t) { t.SetUVScaling(KVynVector2(1.0, 2.0)); }, false},
        {"uv translation", "wood2", [](KVynTexture& t) { t.SetUVTranslation(KVynVector2(0.5, 0.0)); }, false},
    };
    for (Difference const& lCase : lCases) {
        KVynTexture* lFirst = Make("wood1");
        KVynTexture* lSecond = Make(lCase.mName);
        ASSERT_TRUE(lFirst && lSecond);
        // Both start from the same file name, and the change has to come after it. Otherwise the
        // file name row would be overwritten and the pair would compare equal.
        lFirst->SetFileName("c:/wood.tif");
        lSecond->SetFileName("c:/wood.tif");
        lCase.mChange(*lSecond);
        // Asked in both directions, since a rule applied to one operand only would make the answer
        // depend on the order.
        EXPECT_EQ(lCase.mEqual, *lFirst == *lSecond) << lCase.mWhat;
        EXPECT_EQ(lCase.mEqual, *lSecond == *lFirst) << lCase.mWhat;
        mManager.DestroyKVynTexture(lFirst);
        mManager.DestroyKVynTexture(lSecond);
    }
}

TEST_F(TextureTest, AssignmentKeepsRelativeNameAndMipMap) {
    KVynTexture* lSource = Make("source");
    KVynTexture* lTarget = Make("target");
    ASSERT_TRUE(lSource && lTarget);
    lSource->SetFileName("c:/maps/stone.tif");
    lSource->SetRelativeFileName("maps/stone.tif");
    lSource->SetMediaName("Video::stone");
    lSource->SetSwapUV(true);
    lSource->SetCropping(1, 2, 3, 4);
    // The normal is set before the mapping type, so the stored value becomes "Y" when planar is
    // chosen. The target must receive that value along with the type.
    lSource->SetPlanarMappingNormal(KVynTexture::ePlanarNormalY);
    lSource->SetMappingType(KVynTexture::ePlanar);
    lSource->SetTextureUse(KVynTexture::eBumpNormalMap);
    lSource->SetBlendMode(KVynTexture::eModulate2);
    lSource->SetWrapMode(KVynTexture::eClamp, KVynTexture::eRepeat);
    lSource->SetUVScaling(KVynVector2(2.0, 4.0));
    lSource->SetTranslation(0.25, 0.5);
    lSource->GetProperties()->UseMipMapSet(true);
    // Gives the target a relative name of its own, so keeping it can be told apart from copying
    // the source's or clearing it.
    lTarget->SetRelativeFileName("keep/me.tif");

    *lTarget = *lSource;
    // The name is copied too, so both textures are called "Texture::source" afterwards and can no
    // longer be told apart by name.
    EXPECT_STREQ("Texture::source", lTarget->GetName());
    EXPECT_STREQ("c:/maps/stone.tif", lTarget->GetFileName());
    EXPECT_STREQ("keep/me.tif", lTarget->GetRelativeFileName());
    // The source has mip maps on, so false here means that the target kept its own default. A
    // caller who needs this setting has to carry it over separately.
    EXPECT_FALSE(lTarget->GetProperties()->UseMipMapGet());
    EXPECT_STREQ("Video::stone", lTarget->GetMediaName());
    EXPECT_TRUE(lTarget->GetSwapUV());
    EXPECT_EQ(3, lTarget->GetCroppingRight());
    // Mapping text, use and blend mode are read from the target's properties, so the assignment
    // has to copy property values as well as plain members.
    EXPECT_EQ("Y", MappingText(*lTarget));
    EXPECT_EQ(KVynTexture::eBumpNormalMap, lTarget->GetTextureUse());
    EXPECT_EQ(KVynTexture::eModulate2, lTarget->GetBlendMode());
    EXPECT_EQ(KVynTexture::eClamp, lTarget->GetWrapModeU());
    EXPECT_EQ(4.0, lTarget->GetUVScaling()[1]);
    // The takes come over with the curves.
    EXPECT_EQ(0.5, lTarget->GetTranslationV());

    // Self-assignment keeps everything.
    KVynTexture& lAlias = *lTarget;
    *lTarget = lAlias;
    EXPECT_STREQ("c:/maps/stone.tif", lTarget->GetFileName());
    EXPECT_EQ(1, lTarget->GetTakeNodeCount());
    EXPECT_EQ(0.5, lTarget->GetTranslationV());
}

TEST_F(TextureTest, ConnectingToNodesJoinsTheEntityOnce) {
    // The entity gathers textures from the nodes in its tree. A and B join that tree through
    // AddChild before anything is connected, while Loose is never added and so belongs to no
    // entity.
    KVynEntity lEntity(mManager);
    KVynNode* lRoot = lEntity.GetRootNode();
    ASSERT_NE(nullptr, lRoot);
    KVynNode* lA = mManager.CreateKVynNode("A");
    KVynNode* lB = mManager.CreateKVynNode("B");
    ASSERT_TRUE(lRoot->AddChild(lA));
    ASSERT_TRUE(lRoot->AddChild(lB));
    KVynNode* lLoose = mManager.CreateKVynNode("Loose");
    KVynTexture* lTexture = Make("wood");
    ASSERT_NE(nullptr, lTexture);

    // A node outside any entity is left alone.
    lLoose->GetPropertyHandler()->ConnectSrc(lTexture->GetPropertyHandler());
    EXPECT_EQ(0, lEntity.GetTextureCount());

    // Connecting the texture's property handler as a source of the node's handler is enough to add
    // the texture to the entity, with no explicit call on the entity. It is the same texture
    // object, found under its prefixed name.
    lA->GetPropertyHandler()->ConnectSrc(lTexture->GetPropertyHandler());
    EXPECT_EQ(1, lEntity.GetTextureCount());
    EXPECT_EQ(lTexture, lEntity.GetTexture(KString("Texture::wood")));
    // A second node of the same entity may share the texture. The count stays at 1, so the
    // connection must check whether the entity already holds the texture before adding it.
    lB->GetPropertyHandler()->ConnectSrc(lTexture->GetPropertyHandler());
    EXPECT_EQ(1, lEntity.GetTextureCount());
}

}  // namespace
