// The object's own properties, evaluation states, transfers and merging.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "object/kdatatype.h"
#include "object/kevaluateinfo.h"
#include "object/kmergeinfo.h"
#include "object/kobject.h"
#include "object/kpropertytemplate.h"

namespace {

// Counts state-block initialisations and records the property list events.
class StateObject : public KObject {
public:
    bool EvaluationStateInit(KEvaluationState* pState, KEvaluationState* pSource) override {
        mInits.push_back(pSource != nullptr);
        if (pSource) memcpy(pState->mData, pSource->mData, static_cast<size_t>(GetStateSize()) + 8);
        return true;
    }
    bool PropertyNotify(kObjectListEvent pEvent, KProperty*, bool, char const*) override {
        mListEvents.push_back(pEvent);
        return true;
    }
    std::vector<bool> mInits;
    std::vector<int> mListEvents;
};

TEST(KObjectProperties, CreatePropertyFromTypeOverEveryCode) {
    struct Case {
        kPropertyType mType;
        bool mSupported;
        int mDataSize;
    };
    Case const kCases[] = {
        {kPropertyTypeUnknown, false, 0},      {kPropertyTypeInt, true, 4},
        {kPropertyTypeBool, true, 1},          {kPropertyTypeFloat, false, 0},
        {kPropertyTypeDouble, true, 8},        {kPropertyTypeCharPtr, false, 0},
        {kPropertyTypeEnum, true, 4},          {kPropertyTypeTime, true, 8},
        {kPropertyTypeString, true, static_cast<int>(sizeof(KString))},
        {kPropertyTypeObject, true, static_cast<int>(sizeof(void*))},
        {kPropertyTypeEvent, false, 0},        {kPropertyTypeStringList, false, 0},
        {kPropertyTypeVector4D, false, 0},     {kPropertyTypeVector3D, true, 24},
        {kPropertyTypeColorRGB, true, 24},     {kPropertyTypeColorRGBA, true, 32},
        {kPropertyTypeAction, true, 1},        {kPropertyTypeReference, true, static_cast<int>(sizeof(void*))},
        {kPropertyTypeVectorElement, false, 0},
    };
    StateObject* lObject = new StateObject;
    std::vector<std::string> lNames;
    int lSupported = 0;
    for (Case const& lCase : kCases) {
        KProperty* lProperty =
            lObject->CreatePropertyFromType("Size", lCase.mType, KDataTypeReal::DataType, lCase.mType == 4, true, nullptr);
        ASSERT_EQ(lProperty != nullptr, lCase.mSupported) << lCase.mType;
        if (!lProperty) continue;
        lNames.push_back(lProperty->GetPropertyName());
        EXPECT_EQ(lProperty->GetPropertyType(), lCase.mType);
        EXPECT_STREQ(lProperty->GetPropertyTypeName(), kPropertyTypeNames[lCase.mType]);
        EXPECT_EQ(lProperty->GetDataSize(), lCase.mDataSize) << lCase.mType;
        EXPECT_TRUE(lProperty->IsDynamic());
        EXPECT_TRUE(lProperty->IsUserProperty());
        EXPECT_EQ(lProperty->IsAnimatable(), lCase.mType == 4);
        EXPECT_EQ(lProperty->GetPropertyMin(), 0.0);
        EXPECT_EQ(lProperty->GetPropertyMax(), 100.0);
        EXPECT_EQ(lProperty->GetPropertyDataType(), KDataTypeReal::DataType);
        EXPECT_EQ(lProperty->GetOwnerObject(), lObject);
        ++lSupported;
    }
    EXPECT_EQ(lSupported, 12);
    EXPECT_EQ(lObject->GetPropertyCount(), 12);
    ASSERT_GE(lNames.size(), 3u);
    EXPECT_EQ(lNames[0], "Size");
    EXPECT_EQ(lNames[1], "Size 0");
    EXPECT_EQ(lNames[2], "Size 1");
    EXPECT_EQ(lNames.back(), "Size 10");
    EXPECT_EQ(lObject->FindPropertyByName("Size 4"), lObject->GetProperty(5));
    EXPECT_EQ(lObject->FindPropertyByName("size"), nullptr);
    EXPECT_EQ(lObject->FindPropertyByName(nullptr), nullptr);
    // 8 before and 11 after every addition.
    ASSERT_EQ(lObject->mListEvents.size(), 24u);
    EXPECT_EQ(lObject->mListEvents[0], kObjectListPropertyAddBegin);
    EXPECT_EQ(lObject->mListEvents[1], kObjectListPropertyAdded);
    lObject->Destroy(0);
}

TEST(KObjectProperties, UserAndReferenceProperties) {
    KObject* lCube = new KObject;
    lCube->SetObjectName("Cube");
    KProperty* lSize = lCube->CreatePropertyFromType("Size", kPropertyTypeDouble, nullptr, true, false, nullptr);
    lSize->SetPropertyMinMax(1, 5);
    KObject* lOther = new KObject;
    KProperty* lRef = lOther->AddUserReferenceProperty(lSize, nullptr);
    ASSERT_NE(lRef, nullptr);
    EXPECT_STREQ(lRef->GetPropertyName(), "Cube.Size");
    EXPECT_EQ(lRef->GetRefProperty(), lSize);
    EXPECT_TRUE(lRef->IsUserProperty());
    EXPECT_TRUE(lRef->IsAnimatable());
    EXPECT_FALSE(lRef->IsNoAutomaticRename());
    EXPECT_EQ(lRef->GetPropertyMin(), 1.0);
    EXPECT_EQ(lRef->GetPropertyMax(), 5.0);
    KProperty* lNamed = lOther->AddUserReferenceProperty(lSize, "Alias");
    EXPECT_TRUE(lNamed->IsNoAutomaticRename());
    EXPECT_EQ(lOther->AddUserReferenceProperty(nullptr, "X"), nullptr);
    KProperty* lObjectValued = lCube->CreatePropertyFromType("Obj", kPropertyTypeObject, nullptr, false, false, nullptr);
    EXPECT_EQ(lOther->AddUserReferenceProperty(lObjectValued, nullptr), nullptr);

    EXPECT_EQ(lOther->GetUserPropertyCount(), 2);
    EXPECT_EQ(lOther->GetUserProperty(1), lNamed);
    EXPECT_EQ(lOther->GetUserProperty(2), nullptr);
    EXPECT_EQ(lOther->GetUserReferencePropertyIndexBasedOnOriginal(lSize), 1);
    EXPECT_EQ(lOther->GetUserReferencePropertyBasedOnOriginal(lSize), lNamed);

    // Removing the target takes its references with it.
    HdlKPlug lRefHdl(lRef), lNamedHdl(lNamed);
    EXPECT_FALSE(lCube->PropertyDestroy(lSize));
    EXPECT_FALSE(lRefHdl.IsAlive());
    EXPECT_FALSE(lNamedHdl.IsAlive());
    EXPECT_EQ(lOther->GetUserPropertyCount(), 0);
    // Not in the list: true, nothing changes.
    KPropertyTemplate<int> lStranger;
    EXPECT_TRUE(lCube->PropertyDestroy(&lStranger));
    EXPECT_TRUE(lCube->PropertyRemoveFromList(&lStranger));
    EXPECT_EQ(lCube->GetPropertyCount(), 1);
    lOther->Destroy(0);
    lCube->Destroy(0);
}

TEST(KObjectProperties, CloneUserProperties) {
    KObject* lSource = new KObject;
    KProperty* lAnim = lSource->CreatePropertyFromType("Hue", kPropertyTypeDouble, KDataTypeColor::DataType, true,
                                                       true, nullptr);
    lAnim->SetPropertyMinMax(-1, 1);
    lSource->CreatePropertyFromType("Label", kPropertyTypeString, nullptr, false, true, nullptr);
    lSource->CreatePropertyFromType("Hidden", kPropertyTypeInt, nullptr, false, false, nullptr);
    KObject* lTarget = new KObject;
    lTarget->CloneUserProperties(lSource);
    ASSERT_EQ(lTarget->GetPropertyCount(), 2);
    // Animatable: the type follows the data type.
    EXPECT_EQ(lTarget->GetProperty(0)->GetPropertyType(), kPropertyTypeColorRGB);
    EXPECT_EQ(lTarget->GetProperty(0)->GetPropertyMin(), -1.0);
    EXPECT_EQ(lTarget->GetProperty(1)->GetPropertyType(), kPropertyTypeString);
    EXPECT_EQ(lTarget->CloneUserProperty(nullptr), nullptr);
    EXPECT_TRUE(lTarget->RemoveUserProperty(0));
    EXPECT_FALSE(lTarget->RemoveUserProperty(5));
    EXPECT_EQ(lTarget->GetPropertyCount(), 1);
    lTarget->Destroy(0);
    lSource->Destroy(0);
}

TEST(KObjectProperties, TransferRequiresEqualTypes) {
    KObject* lFrom = new KObject;
    KObject* lTo = new KObject;
    // Same names; "A" differs in type (double vs bool), "B" is text, "C" int.
    static_cast<KPropertyTemplate<double>*>(
        lFrom->CreatePropertyFromType("A", kPropertyTypeDouble, nullptr, false, false, nullptr))
        ->Set(123456.789);
    static_cast<KPropertyTemplate<KString>*>(
        lFrom->CreatePropertyFromType("B", kPropertyTypeString, nullptr, false, false, nullptr))
        ->Set(KString("a text long enough to live on the heap, well past the inline buffer of a string"));
    static_cast<KPropertyTemplate<int>*>(lFrom->CreatePropertyFromType("C", kPropertyTypeInt, nullptr, false, false,
                                                                       nullptr))
        ->Set(9);
    lFrom->CreatePropertyFromType("Anim", kPropertyTypeInt, nullptr, true, false, nullptr);

    auto* lA = static_cast<KPropertyTemplate<bool>*>(
        lTo->CreatePropertyFromType("A", kPropertyTypeBool, nullptr, false, false, nullptr));
    auto* lB = static_cast<KPropertyTemplate<KString>*>(
        lTo->CreatePropertyFromType("B", kPropertyTypeString, nullptr, false, false, nullptr));
    auto* lC = static_cast<KPropertyTemplate<int>*>(
        lTo->CreatePropertyFromType("C", kPropertyTypeInt, nullptr, false, false, nullptr));
    lTo->TransferPropertiesFrom(*lFrom, KObject::kTransferStatic);
    EXPECT_FALSE(lA->Get());  // a double's bytes never land in a bool
    EXPECT_STREQ(lB->Get(), "a text long enough to live on the heap, well past the inline buffer of a string");
    EXPECT_EQ(lC->Get(), 9);

    // Other transfer types do nothing; an object onto itself does nothing.
    lC->Set(1);
    lTo->TransferPropertiesFrom(*lFrom, static_cast<KObject::kPropertiesTransferType>(2));
    EXPECT_EQ(lC->Get(), 1);
    lTo->TransferStaticPropertiesFrom(*lTo);
    lTo->Destroy(0);
    lFrom->Destroy(0);
}

TEST(KObjectStates, LayoutArithmetic) {
    struct Step {
        int mSize;
        int mOffset;
        int mStateSize;
    };
    // Each row continues the layout of the row before it.
    Step const kSteps[] = {{8, 0, 20},  {4, 20, 36},  {1, 36, 52},    {2, 52, 68},
                           {8, 72, 92}, {3, 92, 108}, {16, 112, 140}};
    KObject* lObject = new KObject;
    for (Step const& lStep : kSteps) {
        KStateMember lMember = {1, lStep.mSize, -1};
        int lEnd = 0;
        EXPECT_EQ(lObject->StateMemberAdd(&lMember, lStep.mSize, lEnd), lStep.mOffset) << lStep.mSize;
        EXPECT_EQ(lMember.mOffset, lStep.mOffset);
        EXPECT_EQ(lObject->GetStateSize(), lStep.mStateSize) << lStep.mSize;
        EXPECT_EQ(lEnd, lStep.mStateSize - 12);
    }
    EXPECT_TRUE(lObject->StateMemberRemove(nullptr));
    int lEnd = 0;
    EXPECT_EQ(lObject->StateMemberAdd(nullptr, -4, lEnd), -1);
    lObject->Destroy(0);
}

TEST(KObjectStates, BlocksAreCreatedKeptAndStamped) {
    StateObject* lObject = new StateObject;
    KStateMember lMember = {1, 8, 0};
    int lEnd = 0;
    lObject->StateMemberAdd(&lMember, 8, lEnd);
    KEvaluationState* lBlock3 = lObject->GetEvaluationState(3);
    ASSERT_NE(lBlock3, nullptr);
    EXPECT_EQ(lObject->GetEvaluationStateCount(), 4);
    EXPECT_EQ(lObject->mInits, std::vector<bool>(4, false));
    EXPECT_EQ(lBlock3->mStamp, -1);
    EXPECT_EQ(lObject->GetEvaluationState(-1), nullptr);
    EXPECT_EQ(lObject->GetEvaluationState(1 << 30), nullptr);

    // Data survives a layout change; the new bytes are zero.
    double const lValue = 2.5;
    memcpy(lBlock3->mData + lMember.mOffset, &lValue, sizeof lValue);
    KStateMember lSecond = {1, 8, 0};
    lObject->StateMemberAdd(&lSecond, 8, lEnd);
    KEvaluationState* lMoved = lObject->GetEvaluationState(3);
    double lRead = 0;
    memcpy(&lRead, lMoved->mData + lMember.mOffset, sizeof lRead);
    EXPECT_EQ(lRead, 2.5);
    double lZero = -1;
    memcpy(&lZero, lMoved->mData + lSecond.mOffset, sizeof lZero);
    EXPECT_EQ(lZero, 0.0);
    EXPECT_EQ(lMoved->mStamp, -1);

    // An info reading state 3 from state 1: initialised once per stamp.
    KEvaluateInfo lInfo;
    lInfo.SetStateIndex(3);
    lInfo.SetSourceIndex(1);
    lInfo.SetStamp(7);
    lObject->mInits.clear();
    EXPECT_EQ(lObject->GetEvaluationState(&lInfo, &lSecond), lMoved);
    EXPECT_EQ(lObject->GetEvaluationState(&lInfo, &lSecond), lMoved);
    EXPECT_EQ(lObject->mInits, std::vector<bool>{true});
    EXPECT_EQ(lMoved->mStamp, 7);
    // A member without state use always reads block 0.
    KStateMember lStatic = {0, 4, 0};
    EXPECT_EQ(lObject->GetEvaluationState(&lInfo, &lStatic), lObject->GetEvaluationState(0));
    lObject->ClearStates();
    EXPECT_EQ(lObject->GetEvaluationStateCount(), 0);
    lObject->Destroy(0);
}

}  // namespace

namespace {

class RecordingApply : public IApplyManager {
public:
    bool Apply(KObjectList& pList, int pParam) override {
        mCount = pList.GetCount();
        mFirst = pList.GetCount() ? pList.InternalGet(0).HdlKPlug::Get() : nullptr;
        mParam = pParam;
        return true;
    }
    int mCount = -1;
    KPlug* mFirst = nullptr;
    int mParam = -1;
};

TEST(KObjectMerge, MergeOverPasses) {
    KObject* lNew = new KObject;
    KObject* lOld = new KObject;
    lOld->SetObjectFullName("P:Old");
    auto* lNewValue = static_cast<KPropertyTemplate<int>*>(
        lNew->CreatePropertyFromType("V", kPropertyTypeInt, nullptr, false, false, nullptr));
    auto* lOldValue = static_cast<KPropertyTemplate<int>*>(
        lOld->CreatePropertyFromType("V", kPropertyTypeInt, nullptr, false, false, nullptr));
    lNewValue->Set(5);
    KObject* lChild = new KObject;
    lChild->SetObjectName("Child");
    lNew->ConnectSrc(lChild);

    KMergeInfo lInfo;
    RecordingApply lApply;
    EXPECT_FALSE(lNew->MergeOver(*lOld, KObject::kMergeSources, lApply, lInfo));
    EXPECT_EQ(lNew->GetSrcCount(), 0);  // the child moved to the old object
    EXPECT_EQ(lOld->GetSrc(0), lChild);
    EXPECT_TRUE(lNew->MergeOver(*lOld, KObject::kMergeStatic, lApply, lInfo));
    EXPECT_EQ(lOldValue->Get(), 5);
    EXPECT_TRUE(lNew->MergeOver(*lOld, KObject::kMergeCleanup, lApply, lInfo));
    EXPECT_EQ(lApply.mCount, 1);
    EXPECT_EQ(lApply.mFirst, lOld);
    EXPECT_EQ(lApply.mParam, 0);
    EXPECT_STREQ(lNew->GetObjectFullName(), "P:Old");
    EXPECT_TRUE(lNew->IsMergeable());
    EXPECT_FALSE(lNew->CustomConflict());

    lInfo.mNewObjects.Add(HdlKObject(lNew));
    lInfo.mOldObjects.Add(HdlKObject(lOld));
    lNew->FillOldToNewSet(lInfo);
    EXPECT_EQ(lInfo.mOldToNew.Get(reinterpret_cast<uintptr_t>(lOld)), reinterpret_cast<uintptr_t>(lNew));
    lChild->Destroy(0);
    lOld->Destroy(0);
    lNew->Destroy(0);
}

}  // namespace
