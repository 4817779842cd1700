/*
 * Keeps seven shading values in two forms: doubles in a property set and float curves in the
 * takes. AddChannels fills a new take's curves from the current properties, and for the default
 * take it also registers callbacks that carry curve changes back to the properties. Default
 * getters and setters use the curve once the default take is made, and the property before that or
 * when the curve is missing. The table kChannels drives all of this, so channel loops need no case
 * for a single channel.
 */
#include "attributes/kvynmaterial.h"

#include <cstring>

#include "attributes/kvynmaterialproperties.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvenode.h"
#include "kernel/containers/karraytemplate.h"
#include "object/kdatatype.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"

namespace vynsdk_400 {

namespace {

char const* const kDefaultShadingModel = "phong";

// Sized by eErrorCount, so a new error code needs a text here or its entry is null.
char const* const kMaterialErrorTexts[KVynMaterial::eErrorCount] = {"Take node error"};

typedef KFCurve* (KVynTakeNode::*CurveGetter)();

// Describes one shading channel. mColor decides between three components and one; for a one-value
// channel the last two defaults are filler and the last two getters are null, which DefaultCurve
// answers with a null curve.
struct ChannelInfo {
    char const* mName;
    bool mColor;
    double mDefault[3];
    // One getter per component; the one-value channels use the first.
    CurveGetter mCurves[3];
};

// Indexed by EChannel, so the rows must keep the order of that enumeration. Shininess is held in
// curve scale: 6.4 / 128 reads back as 0.05.
ChannelInfo const kChannels[KVynMaterial::eChannelCount] = {
    {"Emissive",
     true,
     {0.0, 0.0, 0.0},
     {&KVynTakeNode::GetMaterialEmissiveColorR, &KVynTakeNode::GetMaterialEmissiveColorG,
      &KVynTakeNode::GetMaterialEmissiveColorB}},
    {"Ambient",
     true,
     {0.2, 0.2, 0.2},
     {&KVynTakeNode::GetMaterialAmbientColorR, &KVynTakeNode::GetMaterialAmbientColorG,
      &KVynTakeNode::GetMaterialAmbientColorB}},
    {"Diffuse",
     true,
     {0.8, 0.8, 0.8},
     {&KVynTakeNode::GetMaterialDiffuseColorR, &KVynTakeNode::GetMaterialDiffuseColorG,
      &KVynTakeNode::GetMaterialDiffuseColorB}},
    {"Specular",
     true,
     {0.2, 0.2, 0.2},
     {&KVynTakeNode::GetMaterialSpecularColorR, &KVynTakeNode::GetMaterialSpecularColorG,
      &KVynTakeNode::GetMaterialSpecularColorB}},
    {"Opacity", false, {1.0, 0.0, 0.0}, {&KVynTakeNode::GetMaterialOpacity, nullptr, nullptr}},
    {"Reflectivity", false, {0.3, 0.0, 0.0}, {&KVynTakeNode::GetMaterialReflectivity, nullptr, nullptr}},
    {"Shininess", false, {6.4, 0.0, 0.0}, {&KVynTakeNode::GetMaterialShininess, nullptr, nullptr}},
};

// The children of a colour channel are named X, Y and Z but hold red, green and blue, in that
// order.
char const* const kComponentNames[3] = {"X", "Y", "Z"};
float const kComponentColors[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
float const kValueColor[3] = {0.75f, 0.0f, 0.0f};

// A NaN gives the low bound: a stored default is always a number.
double Clamp01(double pValue) {
    // The negated test is what catches a NaN: every ordered comparison with it is false, so pValue
    // < 0.0 would let it through.
    if (!(pValue >= 0.0)) return 0.0;
    return pValue > 1.0 ? 1.0 : pValue;
}

// As Clamp01 but a NaN stays, so that comparisons see it.
double ClampRead(double pValue) {
    if (pValue < 0.0) return 0.0;
    return pValue > 1.0 ? 1.0 : pValue;
}

// A value as a curve keeps it.
double AsCurveValue(double pValue) { return static_cast<double>(static_cast<float>(pValue)); }

KFCurve* NewCurve(double pValue, float const* pColor) {
    KFCurve* lCurve = KFCurveCreate();
    lCurve->SetValue(static_cast<float>(pValue));
    lCurve->SetColor(pColor);
    return lCurve;
}

}  // namespace

KVynMaterial::KVynMaterial(KVynSdkManager& pManager, char const* pName)
    : KVynTakeNodeContainer(pManager, pName, &mError),
      mPropertyHandler(nullptr),
      mShadingModel(),
      mError(kMaterialErrorTexts, eErrorCount),
      mMultiLayer(false),
      mDestructed(false) {
    // The set must exist before Init, because AddChannels does nothing without it and reads the
    // starting curve values from it.
    mPropertyHandler = new KVynMaterialProperties(this);
    KVynTakeNodeContainer::Init();
    MarkChannelProperties();
    InitSettings();
}

KVynMaterial::~KVynMaterial() {
    // After Destruct the set has already had its own Destruct call, so just the delete remains;
    // otherwise it is ended through Destroy.
    if (mDestructed)
        delete mPropertyHandler;
    else
        mPropertyHandler->Destroy(0);
    mPropertyHandler = nullptr;
}

void KVynMaterial::Destruct() {
    if (mDestructed) return;
    // Set before the call, so a repeated or nested Destruct returns at once and the set is
    // destructed a single time.
    mDestructed = true;
    mPropertyHandler->Destruct();
}

void KVynMaterial::InitSettings() {
    mShadingModel.reset();
    mMultiLayer = false;
}

void KVynMaterial::SetShadingModel(char const* pModel) {
    // strcmp and strlen below need a real string, so null is replaced first.
    if (!pModel) pModel = "";
    if (mShadingModel && pModel == mShadingModel.get()) return;
    // The usual model costs no text of its own.
    if (std::strcmp(pModel, kDefaultShadingModel) == 0) {
        mShadingModel.reset();
        return;
    }
    size_t const lSize = std::strlen(pModel) + 1;
    // The copy is finished before the move releases the old text, so pModel may point into the
    // text now held. The size counts the terminator: "lambert" takes 8 bytes.
    std::unique_ptr<char[]> lText(new char[lSize]);
    std::memcpy(lText.get(), pModel, lSize);
    mShadingModel = std::move(lText);
}

// The pointer belongs to the material or to a constant; a stored text is gone after the next
// change of model or Reset, so callers that keep it need a copy.
char const* KVynMaterial::GetShadingModel() const {
    return mShadingModel ? mShadingModel.get() : kDefaultShadingModel;
}

char const* KVynMaterial::GetChannelName(EChannel pChannel) {
    return pChannel >= 0 && pChannel < eChannelCount ? kChannels[pChannel].mName : nullptr;
}

KVynPropertyHandler* KVynMaterial::GetPropertyHandler() { return mPropertyHandler; }

int KVynMaterial::GetClassID() { return KVynMaterialProperties::StaticClassId(); }

void KVynMaterial::FillPropertyList(void* pList) { FillPropertyListFrom(mPropertyHandler, pList); }

void KVynMaterial::PropertyAdded(KVynUserProperty* pProperty) { HandlerPropertyAdded(mPropertyHandler, pProperty); }

void KVynMaterial::PropertyRemoved(KVynUserProperty* pProperty) { HandlerPropertyRemoved(mPropertyHandler, pProperty); }

void KVynMaterial::PublishProperties() { PublishPropertiesOf(mPropertyHandler); }

void KVynMaterial::Reset() {
    // The property values are not put back to the table's defaults here. The flags are marked
    // again after the takes are rebuilt.
    KVynTakeNodeContainer::Reset();
    MarkChannelProperties();
    InitSettings();
}

// ------------------------------------------------------------ channels

// The channel properties are animatable from the start (their set lists
// them so before they are made); a made one gets the flags back.
void KVynMaterial::MarkChannelProperties() {
    for (int c = 0; c < eChannelCount; ++c) {
        if (KProperty* lProperty = mPropertyHandler->FindChannelProperty(static_cast<EChannel>(c))) {
            lProperty->GetPropertyInfo()->ModifyFlag(KPropertyInfo::kFlagAnimatable, true);
            lProperty->ModifyPropertyFlag(kPropertyFlagAnimated, true);
        }
    }
}

void KVynMaterial::AddChannels(KVynTakeNode* pTakeNode) {
    KFCurveNode* lRoot = pTakeNode ? pTakeNode->GetKFCurveNode() : nullptr;
    if (!lRoot || !mPropertyHandler) return;
    // The name alone marks the default take, and case is ignored, so "default" is tied as well.
    bool const lDefault = KString(pTakeNode->GetName()).CompareNoCase("Default") == 0;
    KDataType* const lColorType = KDataTypeGet("Color");
    KDataType* const lNumberType = KDataTypeGet("Number");
    for (int c = 0; c < eChannelCount; ++c) {
        EChannel const lChannel = static_cast<EChannel>(c);
        ChannelInfo const& lInfo = kChannels[c];
        // A root that already has the channel keeps it as it is.
        if (lRoot->Find(lInfo.mName) >= 0) continue;
        // Only the default take's curves are tied, so only they need the property made.
        KProperty* lProperty = lDefault ? mPropertyHandler->GetChannelProperty(lChannel) : nullptr;
        double lValues[3] = {lInfo.mDefault[0], lInfo.mDefault[1], lInfo.mDefault[2]};
        // The property value replaces the table's default for each component in use: with opacity
        // at 0.5, a new take's Opacity curve starts at 0.5, not 1.0.
        for (int i = 0; i < (lInfo.mColor ? 3 : 1); ++i) lValues[i] = GetPropertyValue(lChannel, i);
        KFCurveNode* lNode = nullptr;
        if (lInfo.mColor) {
            // A colour channel is a parent node with three child nodes, and the curves sit in the
            // children.
            lNode = KFCurveNodeCreate(lInfo.mName, lColorType, KFCL_ADD, 0);
            for (int i = 0; i < 3; ++i) {
                KFCurveNode* lChild = KFCurveNodeCreate(kComponentNames[i], nullptr, KFCL_NOLAYER, 0);
                KFCurve* lCurve = NewCurve(lValues[i], kComponentColors[i]);
                lChild->FCurveReplace(lCurve);
                lNode->Add(lChild);
                // Tied after the value is in, so the property keeps its double.
                if (lDefault) RegisterDefaultTakeCallback(lProperty, i, lCurve);
            }
        } else {
            lNode = KFCurveNodeCreate(lInfo.mName, lNumberType, KFCL_NOLAYER, 0);
            KFCurve* lCurve = NewCurve(lValues[0], kValueColor);
            lNode->FCurveReplace(lCurve);
            if (lDefault) RegisterDefaultTakeCallback(lProperty, 0, lCurve);
        }
        lRoot->Add(lNode);
    }
}

// Brings the properties in line with curves that came from elsewhere, as after a copy: each curve
// found gives its value to the property, then gets its callback. A component without a curve keeps
// its property value and stays untied.
void KVynMaterial::TieDefaultTake() {
    KVynTakeNode* lTake = GetDefaultTakeNode();
    if (!lTake || !mPropertyHandler) return;
    for (int c = 0; c < eChannelCount; ++c) {
        EChannel const lChannel = static_cast<EChannel>(c);
        KProperty* lProperty = mPropertyHandler->GetChannelProperty(lChannel);
        for (int i = 0; i < (kChannels[c].mColor ? 3 : 1); ++i) {
            KFCurve* lCurve = DefaultCurve(lChannel, i);
            if (!lCurve) continue;
            SetPropertyValue(lChannel, i, lCurve->GetValue());
            RegisterDefaultTakeCallback(lProperty, i, lCurve);
        }
    }
}

// ------------------------------------------------------------ defaults

KFCurve* KVynMaterial::DefaultCurve(EChannel pChannel, int pComponent) const {
    // Both indexes are checked before the table is read. Component 1 or 2 of a one-value channel
    // passes this test and is stopped by its null getter below.
    if (pChannel < 0 || pChannel >= eChannelCount || pComponent < 0 || pComponent > 2) return nullptr;
    CurveGetter lGetter = kChannels[pChannel].mCurves[pComponent];
    KVynTakeNode* lTake = GetDefaultTakeNode();
    return lTake && lGetter ? (lTake->*lGetter)() : nullptr;
}

// Does no range check, so pChannel must be a valid channel. A colour component other than 0 or 1
// reads blue; a one-value channel ignores the component.
double KVynMaterial::GetPropertyValue(EChannel pChannel, int pComponent) const {
    KVynMaterialProperties& lSet = *mPropertyHandler;
    if (kChannels[pChannel].mColor) {
        KgeRGBVector lColor = lSet.GetChannelColor(pChannel);
        return pComponent == 0 ? lColor.mRed : pComponent == 1 ? lColor.mGreen : lColor.mBlue;
    }
    return lSet.GetChannelNumber(pChannel);
}

void KVynMaterial::SetPropertyValue(EChannel pChannel, int pComponent, double pValue) {
    KVynMaterialProperties& lSet = *mPropertyHandler;
    if (kChannels[pChannel].mColor) {
        // The whole colour is read, changed in one component and written back, so the other two
        // components and the alpha survive.
        KgeRGBVector lColor = lSet.GetChannelColor(pChannel);
        (pComponent == 0 ? lColor.mRed : pComponent == 1 ? lColor.mGreen : lColor.mBlue) = pValue;
        lSet.SetChannelColor(pChannel, lColor);
    } else {
        lSet.SetChannelNumber(pChannel, pValue);
    }
}

KFCurve* KVynMaterial::MadeDefaultCurve(EChannel pChannel, int pComponent) const {
    // The pending test must come first, since DefaultCurve asks for the default take and that
    // could make it.
    return IsDefaultTakePending() ? nullptr : DefaultCurve(pChannel, pComponent);
}

// A property of 0.2 reads as about 0.200000003 while the take is pending, just as it will from the
// curve. If the take is made but lacks the curve, the plain 0.2 is returned.
double KVynMaterial::GetDefaultValue(EChannel pChannel, int pComponent) const {
    if (KFCurve* lCurve = MadeDefaultCurve(pChannel, pComponent)) return lCurve->GetValue();
    double const lValue = GetPropertyValue(pChannel, pComponent);
    // While the default take waits, what its curve will hold.
    return IsDefaultTakePending() ? AsCurveValue(lValue) : lValue;
}

void KVynMaterial::SetDefaultValue(EChannel pChannel, int pComponent, double pValue) {
    // The tie carries the curve's value into the property; while the
    // default take waits, the property takes that value itself and the
    // curve is made from it later.
    if (KFCurve* lCurve = MadeDefaultCurve(pChannel, pComponent))
        lCurve->SetValue(static_cast<float>(pValue));
    else
        SetPropertyValue(pChannel, pComponent, IsDefaultTakePending() ? AsCurveValue(pValue) : pValue);
}

// Components are stored one by one and without clamping, unlike opacity, reflectivity and
// shininess.
void KVynMaterial::SetDefaultColor(EChannel pChannel, KVynColor const& pColor) {
    SetDefaultValue(pChannel, 0, pColor.mRed);
    SetDefaultValue(pChannel, 1, pColor.mGreen);
    SetDefaultValue(pChannel, 2, pColor.mBlue);
}

KVynColor& KVynMaterial::GetDefaultColor(EChannel pChannel, KVynColor& pColor) const {
    return pColor.Set(GetDefaultValue(pChannel, 0), GetDefaultValue(pChannel, 1), GetDefaultValue(pChannel, 2),
                      pColor.mAlpha);
}

KVynColor KVynMaterial::GetColor(EChannel pChannel) const {
    KVynColor lColor(0.0, 0.0, 0.0, 1.0);
    return GetDefaultColor(pChannel, lColor);
}

void KVynMaterial::SetDefaultOpacity(double pValue) { SetDefaultValue(eOpacity, 0, Clamp01(pValue)); }
// Clamping happens on writing, not here, so a curve set directly to 1.5 reads as 1.5.
double KVynMaterial::GetDefaultOpacity() const { return GetDefaultValue(eOpacity, 0); }
void KVynMaterial::SetDefaultReflectivity(double pValue) { SetDefaultValue(eReflectivity, 0, Clamp01(pValue)); }
double KVynMaterial::GetDefaultReflectivity() const { return GetDefaultValue(eReflectivity, 0); }

void KVynMaterial::SetDefaultShininess(double pValue) {
    // Clamped before scaling, so 0.5 is stored as 64 and 2.0 as 128.
    SetDefaultValue(eShininess, 0, Clamp01(pValue) * kShininessScale);
}

double KVynMaterial::GetDefaultShininess() const {
    // Clamped after scaling down, since the curve can be changed directly: 64 gives 0.5, and 200
    // gives 1.5625, cut to 1. A NaN passes through.
    return ClampRead(GetDefaultValue(eShininess, 0) / kShininessScale);
}

// ------------------------------------------------------------ copy and compare

KVynMaterial& KVynMaterial::operator=(KVynMaterial const& pOther) {
    if (&pOther == this) return *this;
    // The base copies the takes first, because TieDefaultTake below works on the curves that this
    // leaves in place.
    KVynTakeNodeContainer::operator=(pOther);
    SetShadingModel(pOther.GetShadingModel());
    // The copied curves would otherwise leave the properties behind.
    TieDefaultTake();
    return *this;
}

bool KVynMaterial::operator==(KVynMaterial const& pOther) const {
    if (std::strcmp(GetName(), pOther.GetName()) != 0) return false;
    EChannel const lColors[] = {eAmbient, eDiffuse, eSpecular, eEmissive};
    // GetDefaultValue rounds to float while a take is pending, so a material whose default take is
    // not made can equal one whose take is, and comparing makes neither.
    for (EChannel lChannel : lColors)
        for (int i = 0; i < 3; ++i)
            if (!(GetDefaultValue(lChannel, i) == pOther.GetDefaultValue(lChannel, i))) return false;
    // As the getters give them: shininess on its 0..1 scale.
    if (!(GetDefaultOpacity() == pOther.GetDefaultOpacity())) return false;
    // Compared after clamping, so curve values 128 and 200 both read as 1 and count as equal.
    if (!(GetDefaultShininess() == pOther.GetDefaultShininess())) return false;
    if (!(GetDefaultReflectivity() == pOther.GetDefaultReflectivity())) return false;
    // "Phong" and "phong" are equal here, although SetShadingModel, which compares with case,
    // keeps "Phong" as a text of its own.
    return KString(GetShadingModel()).CompareNoCase(pOther.GetShadingModel()) == 0;
}

}  // namespace vynsdk_400
