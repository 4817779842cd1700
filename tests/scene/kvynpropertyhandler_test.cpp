/*
 * Checks how a property handler makes kernel properties and ties them to KVynUserProperty
 * descriptions. A test builds a description against the fixture's manager, passes its address to
 * CreateKProperty, then reads the outcome from both sides: the description's GetKProperty and the
 * handler's lookup by name or property count. DestroyKProperty is the reverse step, and a
 * description has to be unlinked before it can be linked again. Refused calls are expected to
 * return false and leave the handler's property count as it was.
 */
#include "scene/kvynpropertyhandler.h"

#include <gtest/gtest.h>

#include <cstring>

#include "object/kdatatype.h"
#include "object/kproperty.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvynuserproperty.h"
#include "tests/scene/countinghandler.h"

using scenetest::CountingHandler;
using vynsdk_400::KVynPropertyHandler;
using vynsdk_400::KVynSdkManager;
using vynsdk_400::KVynUserProperty;

namespace {

// The handler is a kernel object, so it ends through Destroy and not delete. TearDown runs before
// the members are destroyed, so the handler goes while mManager still exists. Descriptions local
// to a test body are gone before either of them.
class KVynPropertyHandlerFixture : public ::testing::Test {
protected:
    void SetUp() override { mHandler = new CountingHandler; }
    void TearDown() override {
        // GoogleTest still calls TearDown when SetUp fails, and mHandler is then null.
        if (mHandler) mHandler->Destroy(0);
    }
    KVynSdkManager mManager;
    CountingHandler* mHandler = nullptr;
};

TEST_F(KVynPropertyHandlerFixture, ClassIdentity) {
    EXPECT_GT(KVynPropertyHandler::ClassId, 2);
    EXPECT_EQ(mHandler->GetClassId(), KVynPropertyHandler::ClassId);
    EXPECT_STREQ(mHandler->GetClassIdName(), "KVynPropertyHandler");
    EXPECT_STREQ(KVynPropertyHandler::ClassName, "KVynPropertyHandler");
    EXPECT_EQ(KPlug_GetClassId("KVynPropertyHandler"), KVynPropertyHandler::ClassId);
    EXPECT_EQ(mHandler->GetClassDefinition()->mParent, &KObject::ClassDefinition);
    EXPECT_TRUE(mHandler->Is(KVynPropertyHandler::ClassId));
    EXPECT_TRUE(mHandler->Is(KObject::ClassId));
    // Is accepts the class itself and its ancestors, KObject and KPlug here. KProperty is outside
    // that chain, so the next check is false.
    EXPECT_TRUE(mHandler->Is(KPlug::ClassId));
    EXPECT_FALSE(mHandler->Is(KProperty::StaticClassId()));
    // The qualified call bypasses virtual dispatch, so this holds only while the handler reports
    // the same group as its base.
    EXPECT_EQ(mHandler->GetClassGroupId(), mHandler->KObject::GetClassGroupId());
}

TEST_F(KVynPropertyHandlerFixture, TypedPropertyIsAnimatableOnlyWhenAsked) {
    KProperty* lPlain = mHandler->CreatePropertyFromType("a", kPropertyTypeDouble, KDataTypeReal::DataType, false,
                                                         false, nullptr);
    KProperty* lAnimatable = mHandler->CreatePropertyFromType("b", kPropertyTypeDouble, KDataTypeReal::DataType,
                                                              true, true, nullptr);
    ASSERT_NE(lPlain, nullptr);
    ASSERT_NE(lAnimatable, nullptr);
    EXPECT_FALSE(lPlain->IsAnimatable());
    EXPECT_TRUE(lAnimatable->IsAnimatable());
    EXPECT_TRUE(lAnimatable->IsUserProperty());
    EXPECT_EQ(mHandler->FindPropertyByName("b"), lAnimatable);
    // Creation can fail: this type with a null data type gives a null result, so callers have to
    // check the pointer.
    EXPECT_EQ(mHandler->CreatePropertyFromType("c", kPropertyTypeCount, nullptr, true, false, nullptr), nullptr);
}

// One row: a user type name and the kernel type and data type expected for it. Data types are
// compared by address.
struct LinkCase {
    char const* mTypeName;
    kPropertyType mKernelType;
    KDataType* mDataType;
};

TEST_F(KVynPropertyHandlerFixture, CreateKPropertyMakesTheKernelTypeOfEachUserType) {
    LinkCase const lCases[] = {
        {"Bool", kPropertyTypeBool, KDataTypeBool::DataType},
        {"Real", kPropertyTypeDouble, KDataTypeReal::DataType},
        {"Color", kPropertyTypeColorRGB, KDataTypeColor::DataType},
        {"Integer", kPropertyTypeInt, KDataTypeInteger::DataType},
        {"Vector", kPropertyTypeVector3D, KDataTypeVector::DataType},
    };
    for (LinkCase const& lCase : lCases) {
        SCOPED_TRACE(lCase.mTypeName);
        // The type name doubles as the property name. Properties of earlier rows stay on the
        // shared handler, so distinct names keep the lookup below unambiguous.
        KVynUserProperty lProperty(mManager, lCase.mTypeName, lCase.mTypeName, "");
        ASSERT_TRUE(mHandler->CreateKProperty(&lProperty));
        KProperty* lKernel = lProperty.GetKProperty();
        ASSERT_NE(lKernel, nullptr);
        EXPECT_EQ(lKernel->GetPropertyType(), lCase.mKernelType);
        EXPECT_EQ(lKernel->GetPropertyDataType(), lCase.mDataType);
        EXPECT_EQ(lProperty.GetPropertyHandler(), mHandler);
        EXPECT_EQ(mHandler->FindPropertyByName(lCase.mTypeName), lKernel);
        // The name stands in for the empty label.
        EXPECT_STREQ(lKernel->GetPropertyLabel(), lCase.mTypeName);
        EXPECT_TRUE(lProperty == lKernel);
    }
}

TEST_F(KVynPropertyHandlerFixture, CreateKPropertyCarriesTheFlagsOver) {
    // The cast is needed because C++ does not convert an integer to an enum implicitly.
    KVynUserProperty lProperty(mManager, "p", KVynUserProperty::kReal, "Label",
                               static_cast<KVynUserProperty::EFlags>(7));
    ASSERT_TRUE(mHandler->CreateKProperty(&lProperty));
    KProperty* lKernel = lProperty.GetKProperty();
    EXPECT_TRUE(lKernel->IsAnimatable());
    EXPECT_TRUE(lKernel->IsAnimated());
    EXPECT_TRUE(lKernel->IsUserProperty());
    EXPECT_TRUE(lKernel->IsTemporary());
    EXPECT_STREQ(lKernel->GetPropertyLabel(), "Label");

    // The opposite case on the same handler: with kNoFlag even the user flag is off, so
    // CreateKProperty adds no flag of its own.
    KVynUserProperty lBare(mManager, "q", KVynUserProperty::kReal, "", KVynUserProperty::kNoFlag);
    ASSERT_TRUE(mHandler->CreateKProperty(&lBare));
    EXPECT_FALSE(lBare.GetKProperty()->IsAnimatable());
    EXPECT_FALSE(lBare.GetKProperty()->IsAnimated());
    EXPECT_FALSE(lBare.GetKProperty()->IsUserProperty());
    EXPECT_FALSE(lBare.GetKProperty()->IsTemporary());
}

TEST_F(KVynPropertyHandlerFixture, CreateKPropertyRefusals) {
    // Counts are compared with this starting value, so the test does not rely on a new handler
    // being empty.
    int const lBefore = mHandler->GetPropertyCount();
    // Type names are case-sensitive here: "color" is not "Color", which leaves the description
    // unidentified and nothing to create from.
    KVynUserProperty lUnidentified(mManager, "u", "color", "");
    EXPECT_EQ(lUnidentified.GetPropertyType(), KVynUserProperty::kUnidentified);
    EXPECT_FALSE(mHandler->CreateKProperty(&lUnidentified));
    EXPECT_FALSE(mHandler->CreateKProperty(nullptr));
    EXPECT_EQ(mHandler->GetPropertyCount(), lBefore);

    KVynUserProperty lProperty(mManager, "p", "Real", "");
    ASSERT_TRUE(mHandler->CreateKProperty(&lProperty));
    KProperty* lKernel = lProperty.GetKProperty();
    // Linking a linked description is refused and keeps the first kernel property, so the count
    // has grown by one and not two.
    EXPECT_FALSE(mHandler->CreateKProperty(&lProperty));
    EXPECT_EQ(lProperty.GetKProperty(), lKernel);
    EXPECT_EQ(mHandler->GetPropertyCount(), lBefore + 1);
}

TEST_F(KVynPropertyHandlerFixture, DestroyKPropertyUnlinksAndTheDescriptionComesBack) {
    KVynUserProperty lProperty(mManager, "p", "Real", "Label");
    EXPECT_FALSE(mHandler->DestroyKProperty(&lProperty));
    EXPECT_FALSE(mHandler->DestroyKProperty(nullptr));
    ASSERT_TRUE(mHandler->CreateKProperty(&lProperty));
    lProperty.SetLabel("Linked");
    // Taken before the unlink, since the description gives up its kernel property there. The
    // handle can still be asked whether the object lives, which a raw pointer could not.
    HdlKPlug const lKernel(lProperty.GetKProperty());

    EXPECT_TRUE(mHandler->DestroyKProperty(&lProperty));
    EXPECT_FALSE(lKernel.IsAlive());
    EXPECT_EQ(mHandler->FindPropertyByName("p"), nullptr);
    EXPECT_FALSE(lProperty.IsLinked());
    // Only the link to the kernel property is dropped; the description still remembers its
    // handler.
    EXPECT_EQ(lProperty.GetPropertyHandler(), mHandler);
    EXPECT_STREQ(lProperty.GetName().ToChars(), "p");
    // The description was not updated while linked.
    EXPECT_STREQ(lProperty.GetLabel(false).ToChars(), "Label");
    EXPECT_EQ(lProperty.GetPropertyType(), KVynUserProperty::kReal);
    EXPECT_FALSE(mHandler->DestroyKProperty(&lProperty));
    // Linked again, any number of times.
    EXPECT_TRUE(mHandler->CreateKProperty(&lProperty));
    EXPECT_TRUE(lProperty.IsLinked());
}

}  // namespace
