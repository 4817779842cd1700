// The node's channels in every take, its published user properties, the
// default transform values and visibility.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_set>

#include "curves/kfcurve.h"
#include "curves/kfcurvenode.h"
#include "kernel/containers/karraytemplate.h"
#include "object/kdatatype.h"
#include "object/kproperty.h"
#include "object/kpropertytemplate.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodeattribute.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"
#include "scene/kvynuserproperty.h"

namespace vynsdk_400 {

namespace {

// Indexes of the cached user properties.
enum { kLclTranslation = 0, kLclRotation = 1, kLclScaling = 2, kVisibility = 3 };
char const* const kTransformNames[4] = {"Lcl Translation", "Lcl Rotation", "Lcl Scaling", "Visibility"};


bool IsDefaultTakeName(char const* pName) {
    if (!pName) return false;
    char const* lDefault = "default";
    for (; *pName && *lDefault; ++pName, ++lDefault) {
        char c = *pName;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != *lDefault) return false;
    }
    return *pName == 0 && *lDefault == 0;
}

}  // namespace

void KVynNode::AddChannels(KVynTakeNode* pTakeNode) {
    if (!pTakeNode) return;
    bool const lDefault = IsDefaultTakeName(pTakeNode->GetName());
    // Asked for, a take's transform and visibility go straight into their
    // folded form: their nodes are made only when the tree is reached.
    uint32_t lKeepCurves = 0;
    bool const lFolded = !lDefault && takenode::FoldRequest::IsFor(pTakeNode, lKeepCurves);
    if (!lFolded && !pTakeNode->GetKFCurveNode()) return;
    float lFoldedValues[10];
    KFCurveNode* lTransform = lFolded ? nullptr : takenode::MakeTransformNode();
    double const lDefaults[3] = {0.0, 0.0, 1.0};
    for (int c = 0; c < 3; ++c) {
        KPropertyVector3Buffer lValue = {{lDefaults[c], lDefaults[c], lDefaults[c]}};
        // The default take ties its curves to the properties; another take
        // only reads their values.
        KProperty* lProperty = nullptr;
        if (lDefault)
            lProperty = mPropertySet->FindPropertyByName(kTransformNames[c]);
        else if (mPropertySet->FindTransform(c, lProperty) >= 0 && !lProperty)
            mPropertySet->HeldTransform(c, lValue.m);
        // Only a value of three numbers fits: a property of another kind
        // under the name counts as none.
        if (lProperty && lProperty->GetDataSize() == static_cast<int>(sizeof lValue))
            lProperty->GetData(&lValue, 0, nullptr, nullptr);
        float const lValues[3] = {static_cast<float>(lValue.m[0]), static_cast<float>(lValue.m[1]),
                                  static_cast<float>(lValue.m[2])};
        if (lFolded) {
            for (int i = 0; i < 3; ++i) lFoldedValues[3 * c + i] = lValues[i];
            continue;
        }
        KFCurveNode* lChannel = takenode::MakeTransformChannel(c, lValues);
        if (lDefault && lProperty)
            for (int i = 0; i < 3; ++i) RegisterDefaultTakeCallback(lProperty, i, lChannel->Get(i)->FCurveGet());
        lTransform->Add(lChannel);
    }

    double lVisibility = 1.0;
    KProperty* lVisibilityProperty = nullptr;
    if (lDefault) {
        lVisibilityProperty = mPropertySet->FindPropertyByName(kTransformNames[kVisibility]);
    } else if (mPropertySet->FindTransform(kVisibility, lVisibilityProperty) >= 0 && !lVisibilityProperty) {
        double lHeld[3];
        mPropertySet->HeldTransform(kVisibility, lHeld);
        lVisibility = lHeld[0];
    }
    if (lVisibilityProperty) lVisibility = lVisibilityProperty->AsDouble();
    if (lFolded) {
        lFoldedValues[9] = static_cast<float>(lVisibility);
        pTakeNode->MakeFolded(lFoldedValues, lKeepCurves);
    } else {
        KFCurveNode* lVisibilityNode = takenode::MakeVisibilityChannel(static_cast<float>(lVisibility));
        if (lDefault && lVisibilityProperty)
            RegisterDefaultTakeCallback(lVisibilityProperty, 0, lVisibilityNode->FCurveGet());
        KFCurveNode* lRoot = pTakeNode->GetKFCurveNode();
        lRoot->Add(lTransform);
        lRoot->Add(lVisibilityNode);
    }

    int const lCount = mPropertySet->GetPropertyCount();
    for (int i = 0; i < lCount; ++i) {
        // The four by their names, before anything is made for them.
        if (!(mPropertySet->GetPropertyInfoFlags(i) & KPropertyInfo::kFlagAnimatable)) continue;
        char const* lName = mPropertySet->GetPropertyName(i);
        bool lOwn = false;
        for (char const* lTransformName : kTransformNames) lOwn = lOwn || (lName && std::strcmp(lName, lTransformName) == 0);
        if (lOwn) continue;
        if (KProperty* lProperty = mPropertySet->GetProperty(i)) CreateChannelsForProperty(lProperty, pTakeNode);
    }

    if (mNodeAttribute) mNodeAttribute->AddChannels(pTakeNode);
}

void KVynNode::PublishProperties() {
    // What is wrapped already, gathered once: an open-addressed table on the
    // stack while it holds a new node's fifty (at most half full), a hashed
    // set once it grows past that.
    size_t const kTableSize = 256;
    size_t const kTabled = kTableSize / 2;
    KProperty* lTable[kTableSize] = {};
    size_t lListed = 0;
    std::unordered_set<KProperty*> lWrappedSet;
    auto lHome = [](KProperty* pProperty) {
        uint64_t const lKey = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pProperty)) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(lKey >> 56);
    };
    // The slot holding pProperty, or the empty one where it would go.
    auto lSlot = [&](KProperty* pProperty) -> KProperty*& {
        size_t i = lHome(pProperty);
        while (lTable[i] && lTable[i] != pProperty) i = (i + 1) & (kTableSize - 1);
        return lTable[i];
    };
    auto lWrapped = [&](KProperty* pProperty) {
        if (!lWrappedSet.empty()) return lWrappedSet.count(pProperty) != 0;
        return lSlot(pProperty) == pProperty;
    };
    auto lMarkWrapped = [&](KProperty* pProperty) {
        if (!lWrappedSet.empty()) {
            lWrappedSet.insert(pProperty);
            return;
        }
        KProperty*& lAt = lSlot(pProperty);
        if (lAt == pProperty) return;
        if (lListed < kTabled) {
            lAt = pProperty;
            ++lListed;
            return;
        }
        for (KProperty* lKept : lTable)
            if (lKept) lWrappedSet.insert(lKept);
        lWrappedSet.insert(pProperty);
    };
    int const lCount = mPropertySet->GetPropertyCount();
    ReservePropertyCount(GetPropertyCount() + lCount);
    for (int i = 0; i < GetPropertyCount(); ++i)
        if (KProperty* lKProperty = GetProperty(i)->GetKProperty()) lMarkWrapped(lKProperty);
    for (int i = 0; i < lCount; ++i) {
        KProperty* lProperty = mPropertySet->GetProperty(i);
        if (!lProperty || lWrapped(lProperty)) continue;
        KVynUserProperty* lUser = GetSdkManager().CreateKVynUserProperty(lProperty);
        if (!lUser) continue;
        lMarkWrapped(lProperty);
        AddNewProperty(lUser);
        lUser->SetPropertyHandler(mPropertySet);
    }
}

bool KVynNode::OweOwnProperties() {
    KVynPropertyHandler* const lHandler = GetPropertyHandler();
    if (!lHandler || lHandler != mPropertySet || KVynObject::GetPropertyCount() != 0) return false;
    // Publishing would add each wrapper with PropertyAdded. While the
    // default take is pending and the only one, that does no more for the
    // set's own properties than mark the animatable ones animated: that is
    // done now, the rest waits for the first look at the list.
    if (!IsDefaultTakePending() || GetTakeNodeCount() != 1) return false;
    // A new set holds some fifty: gathered once, on the stack.
    size_t const kMost = 96;
    KProperty* lAnimatable[kMost];
    size_t lAnimatableCount = 0;
    int const lCount = lHandler->GetPropertyCount();
    if (lCount > static_cast<int>(kMost)) return false;
    for (int i = 0; i < lCount; ++i) {
        // A built-in not made yet is the set's own, and only made here when
        // it has a flag to take.
        if (!lHandler->IsPropertyMade(i) && !(lHandler->GetPropertyInfoFlags(i) & KPropertyInfo::kFlagAnimatable))
            continue;
        // Nor when it would be made with the flag already.
        int const lSlot = lHandler->GetUnmadeSlot(i);
        if (lSlot >= 0 && (lHandler->GetBuiltInProperties()->Get(lSlot).mFlags & kPropertyFlagAnimated)) continue;
        KProperty* lProperty = lHandler->GetProperty(i);
        if (!lProperty || lProperty->GetOwnerPlug() != static_cast<KPlug*>(lHandler)) return false;
        if (KVynUserProperty::GetFlagOf(lProperty, KVynUserProperty::kAnimatable))
            lAnimatable[lAnimatableCount++] = lProperty;
    }
    if (!OweProperties(&KVynNode::PayOwnProperties, lCount)) return false;
    static bool const sHooked = (KObject_SetPropertyLeaveHook(&KVynNode::PropertyLeavingSet), true);
    (void)sHooked;
    for (size_t i = 0; i < lAnimatableCount; ++i) lAnimatable[i]->ModifyPropertyFlag(kPropertyFlagAnimated, true);
    return true;
}

void KVynNode::PayOwnProperties(KVynObject& pObject, int32_t pCount, uint64_t pSerial) {
    KVynNode& lNode = static_cast<KVynNode&>(pObject);
    KVynNodeProperties* const lSet = lNode.mPropertySet;
    if (!lSet) return;
    KVynSdkManager& lManager = lNode.GetSdkManager();
    int const lCount = std::min(static_cast<int>(pCount), lSet->GetPropertyCount());
    lNode.ReservePropertyCount(lCount);
    for (int i = 0; i < lCount; ++i) {
        KProperty* lProperty = lSet->GetProperty(i);
        if (!lProperty) continue;
        KVynUserProperty* lUser = lManager.CreateOwedUserProperty(lProperty, pSerial + static_cast<uint64_t>(i));
        if (!lUser) continue;
        lNode.AppendOwedProperty(lUser);
        lNode.NoteTransformUserProperty(lUser);
        lUser->SetPropertyHandler(lSet);
    }
}

void KVynNode::PropertyLeavingSet(KObject& pObject) {
    if (!pObject.Is(KVynNodeProperties::StaticClassId())) return;
    if (KVynNode* lNode = static_cast<KVynNodeProperties&>(pObject).GetKVynNode()) lNode->Settle();
}

void KVynNode::PropertyAdded(KVynUserProperty* pProperty) {
    if (!pProperty) return;
    if (!pProperty->GetKProperty()) mPropertySet->CreateKProperty(pProperty);
    KVynTakeNodeContainer::PropertyAdded(pProperty);
    NoteTransformUserProperty(pProperty);
}

void KVynNode::NoteTransformUserProperty(KVynUserProperty* pProperty) {
    // A later user property of one of the four names does not replace the
    // first: look-ups by name find the first too.
    KProperty* lKProperty = pProperty->GetKProperty();
    char const* lKName = lKProperty ? lKProperty->GetPropertyName() : nullptr;
    KString const lName = lKName ? KString() : pProperty->GetName();
    char const* const lText = lKName ? lKName : lName.ToChars();
    KVynUserProperty** const lCached = Rare().mTransformUserProperties;
    for (int i = 0; i < 4; ++i)
        if (!lCached[i] && lText[0] == kTransformNames[i][0] &&
            std::strcmp(lText, kTransformNames[i]) == 0)
            lCached[i] = pProperty;
}

void KVynNode::PropertyRemoved(KVynUserProperty* pProperty) {
    if (!pProperty) return;
    KVynTakeNodeContainer::PropertyRemoved(pProperty);
    mPropertySet->DestroyKProperty(pProperty);
    if (mRare)
        for (KVynUserProperty*& lCached : mRare->mTransformUserProperties)
            if (lCached == pProperty) lCached = nullptr;
}

KVynUserProperty* KVynNode::GetTransformUserProperty(int pWhich) {
    KVynUserProperty*& lCached = Rare().mTransformUserProperties[pWhich];
    if (!lCached) lCached = FindPropertyByName(kTransformNames[pWhich]);
    return lCached;
}

namespace {

void FillSetList(KVynNodeProperties& pSet, KVynNodeAttribute* pAttribute, void* pList, bool pStandIns) {
    if (!pList) return;
    KArrayTemplate<KProperty*>& lList = *static_cast<KArrayTemplate<KProperty*>*>(pList);
    int const lCount = pSet.GetPropertyCount();
    for (int i = 0; i < lCount; ++i) lList.Add(pStandIns ? pSet.GetPropertyEntry(i) : pSet.GetProperty(i));
    if (pAttribute) pAttribute->FillPropertyList(pList);
}

}  // namespace

void KVynNode::FillPropertyList(void* pList) { FillSetList(*mPropertySet, mNodeAttribute, pList, false); }

void KVynNode::FillPropertyEntries(void* pList) { FillSetList(*mPropertySet, mNodeAttribute, pList, true); }

void KVynNode::SetDefaultTransform(int pWhich, KVynVector4 const& pValue) {
    // While the wrappers are owed and the pending default take is current,
    // the wrapper's write would only set its kernel property (the take
    // reads the value when it is made): that is done here, and neither the
    // wrappers nor the set's other properties are made for it.
    if (GetOwedCount() && IsDefaultTakePending() && GetCurrentTakeNodeIndex() == 0) {
        bool lFound = false;
        bool lHeld = false;
        KProperty* lProperty = TransformKernelProperty(pWhich, lFound, &lHeld);
        double const lValues[3] = {pValue[0], pValue[1], pValue[2]};
        if (lHeld && mPropertySet->WriteHeldTransform(pWhich, lValues)) return;
        if (lProperty && lProperty->GetPropertyType() == kPropertyTypeVector3D &&
            lProperty->GetDataSize() == static_cast<int>(sizeof(KPropertyVector3Buffer))) {
            KPropertyVector3Buffer lValue = {{pValue[0], pValue[1], pValue[2]}};
            lProperty->SetData(&lValue, 0, nullptr, nullptr);
            return;
        }
    }
    if (KVynUserProperty* lProperty = GetTransformUserProperty(pWhich))
        lProperty->SetDefaultValue(pValue[0], pValue[1], pValue[2]);
}

void KVynNode::SetDefaultT(KVynVector4 const& pT) { SetDefaultTransform(kLclTranslation, pT); }
void KVynNode::SetDefaultR(KVynVector4 const& pR) { SetDefaultTransform(kLclRotation, pR); }
void KVynNode::SetDefaultS(KVynVector4 const& pS) { SetDefaultTransform(kLclScaling, pS); }

KProperty* KVynNode::TransformKernelProperty(int pWhich, bool& pFound, bool* pHeld) {
    if (pHeld) *pHeld = false;
    // The entry at pAt, named as looked for: its property, made unless the
    // set may keep the value.
    auto lEntry = [&](int pAt) -> KProperty* {
        if (pHeld && mPropertySet->GetUnmadeSlot(pAt) >= KVynNodeProperties::kLclTranslationSlot) {
            *pHeld = true;
            return nullptr;
        }
        return mPropertySet->GetProperty(pAt);
    };
    // Owed, the wrapper would be the first of the owed ones of that name.
    if (int const lOwed = GetOwedCount()) {
        int const lCount = std::min(static_cast<int>(lOwed), mPropertySet->GetPropertyCount());
        char const* const lName = kTransformNames[pWhich];
        // The owed ones are the class's own, the same list for every node:
        // where the name was found last is tried before the walk.
        thread_local int tLastAt[4] = {-1, -1, -1, -1};
        int const lAt = tLastAt[pWhich];
        if (lAt >= 0 && lAt < lCount) {
            char const* const lListed = mPropertySet->GetPropertyName(lAt);
            KProperty* lProperty = lListed && std::strcmp(lListed, lName) == 0 ? lEntry(lAt) : nullptr;
            if (lProperty || (pHeld && *pHeld)) {
                pFound = true;
                return lProperty;
            }
        }
        // Read by name: the built-ins before it are not made for that.
        for (int i = 0; i < lCount; ++i) {
            char const* const lListed = mPropertySet->GetPropertyName(i);
            if (lListed && std::strcmp(lListed, lName) == 0) {
                KProperty* lProperty = lEntry(i);
                pFound = lProperty != nullptr || (pHeld && *pHeld);
                if (pFound) {
                    tLastAt[pWhich] = i;
                    return lProperty;
                }
            }
        }
        pFound = false;
        return nullptr;
    }
    KVynUserProperty* lUser = GetTransformUserProperty(pWhich);
    pFound = lUser != nullptr;
    return lUser ? lUser->GetKProperty() : nullptr;
}

KVynVector4& KVynNode::ReadDefault(int pWhich, KVynVector4& pVector) {
    bool lFound = false;
    bool lHeld = false;
    KProperty* lProperty = TransformKernelProperty(pWhich, lFound, &lHeld);
    if (!lFound) return pVector;
    double lX = 0.0, lY = 0.0, lZ = 0.0;
    if (lHeld) {
        double lValue[3];
        mPropertySet->HeldTransform(pWhich, lValue);
        lX = lValue[0];
        lY = lValue[1];
        lZ = lValue[2];
    } else {
        KVynUserProperty::GetDefaultValueOf(lProperty, lX, lY, lZ);
    }
    pVector[0] = lX;
    pVector[1] = lY;
    pVector[2] = lZ;
    return pVector;
}

KVynVector4& KVynNode::GetDefaultT(KVynVector4& pT) { return ReadDefault(kLclTranslation, pT); }
KVynVector4& KVynNode::GetDefaultR(KVynVector4& pR) { return ReadDefault(kLclRotation, pR); }
KVynVector4& KVynNode::GetDefaultS(KVynVector4& pS) { return ReadDefault(kLclScaling, pS); }

void KVynNode::SetDefaultVisibility(double pVisibility) {
    if (KVynUserProperty* lProperty = GetTransformUserProperty(kVisibility)) lProperty->SetDefaultValue(pVisibility);
}

double KVynNode::GetDefaultVisibility() {
    bool lFound = false;
    bool lHeld = false;
    KProperty* lProperty = TransformKernelProperty(kVisibility, lFound, &lHeld);
    double lValue = 1.0;
    if (lHeld) {
        double lHeldValue[3];
        mPropertySet->HeldTransform(kVisibility, lHeldValue);
        lValue = lHeldValue[0];
    } else if (lFound) {
        KVynUserProperty::GetDefaultValueOf(lProperty, lValue);
    }
    return lValue;
}

float KVynNode::GetDefaultTakeVisibility() {
    if (IsDefaultTakePending()) {
        // Built, the channel would hold the property's value as a float.
        return static_cast<float>(SetVisibilityValue());
    }
    KVynTakeNode* lDefault = GetDefaultTakeNode();
    KFCurve* lCurve = lDefault ? lDefault->GetVisibility() : nullptr;
    return lCurve ? lCurve->GetValue() : 1.0f;
}

void KVynNode::SetVisibility(bool pVisible) {
    mPropertySet->Show().Set(pVisible);
    double const lValue[3] = {pVisible ? 1.0 : 0.0, 0.0, 0.0};
    KProperty* lVisibility = nullptr;
    int const lAt = mPropertySet->FindTransform(kVisibility, lVisibility);
    if (lAt < 0) return;
    if (lVisibility)
        lVisibility->SetDouble(lValue[0]);
    else
        mPropertySet->WriteHeldTransformAt(kVisibility, lAt, lValue);
}

bool KVynNode::GetVisibility() {
    KProperty* lVisibility = nullptr;
    if (mPropertySet->FindTransform(kVisibility, lVisibility) < 0) return false;
    // A NaN counts as visible.
    return !(VisibilityOf(lVisibility) == 0.0);
}

double KVynNode::SetVisibilityValue() const {
    KProperty* lVisibility = nullptr;
    if (mPropertySet->FindTransform(kVisibility, lVisibility) < 0) return 1.0;
    return VisibilityOf(lVisibility);
}

double KVynNode::VisibilityOf(KProperty* pMade) const {
    if (pMade) return pMade->AsDouble();
    double lHeld[3];
    mPropertySet->HeldTransform(kVisibility, lHeld);
    return lHeld[0];
}

}  // namespace vynsdk_400
