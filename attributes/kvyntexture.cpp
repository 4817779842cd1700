/*
 * Builds a texture's animated transform channels and handles its settings, copying and comparison.
 * Setters store into plain members or into the property object that the constructor creates and
 * the destructor disposes of; the mapping lives in both and is kept in step. Transform and alpha
 * are written twice, to the curves of the default take and to the properties, but the transform is
 * read back from the curves and alpha from its property. Init writes through the property object,
 * so that object has to exist first. The functions at the end resolve a folder into a path string
 * that textures can share.
 */
#include "attributes/kvyntexture.h"

#include <climits>
#include <cstdlib>

#include "attributes/kvynattributechannels.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvenode.h"
#include "kernel/io/kpath.h"
#include "object/kdatatype.h"
#include "object/kproperty.h"
#include "object/kpropertytemplate.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"

namespace vynsdk_400 {

namespace {
// Indexed by EError and sized by eErrorCount, so a new error code needs its text here; without one
// its entry would be a null pointer.
char const* const kTextureErrorTexts[KVynTexture::eErrorCount] = {"Take node error"};

// One row per transform channel. DefaultCurve uses an ETransform value as the row index, so the
// rows must stay in the order translation, rotation, scaling.
struct TransformChannel {
    char const* mName;
    char const* mDataType;
    int mLayerType;
    // The neutral start value of the channel: 0 where layers add, 1 where they multiply, so an
    // untouched channel changes nothing.
    float mValue;
};
// In the order AddChannels builds them; the values are fixed and do not
// read the properties.
TransformChannel const kTransformChannels[3] = {
    {"Translation", "Translation", KFCL_ADD, 0.0f},
    {"Rotation", "Rotation", KFCL_EULER_XYZ, 0.0f},
    {"Scaling", "Scaling", KFCL_MULT, 1.0f},
};
float const kComponentColors[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
// The child names under each transform node. AddChannels creates the curves with them and
// DefaultCurve finds the curves by them, so both must use this table.
char const* const kComponentNames[3] = {"X", "Y", "Z"};
float const kAlphaColor[3] = {0.75f, 0.0f, 0.0f};

// The root's direct child of that name, made with the data type and layer
// type when missing.
KFCurveNode* ChannelNode(KFCurveNode* pRoot, char const* pName, char const* pDataType, int pLayerType) {
    // Looking the name up first keeps a second call for the same root from adding a duplicate
    // node. A negative index means not found.
    int const lIndex = pRoot->Find(pName);
    if (lIndex >= 0) return pRoot->Get(lIndex);
    KFCurveNode* lNode = KFCurveNodeCreate(pName, KDataTypeGet(pDataType), pLayerType);
    if (!lNode) return nullptr;
    pRoot->Add(lNode);
    return lNode;
}

// Without its trailing run of digits and white space.
KString TrimmedName(char const* pName) {
    KString const lName(pName ? pName : "");
    unsigned int lLength = lName.GetLen();
    char const* const lText = lName.ToChars();
    // Walks back from the end and stops at the first character that is neither digit nor blank.
    // "Wood 12" becomes "Wood", "Map2 3" becomes "Map", and a name made of digits alone becomes
    // empty. Digits further inside stay: "4Wall7" gives "4Wall".
    while (lLength > 0) {
        char const lChar = lText[lLength - 1];
        bool const lDigit = lChar >= '0' && lChar <= '9';
        bool const lBlank = lChar == ' ' || lChar == '\t' || lChar == '\n' || lChar == '\r' || lChar == '\v' ||
                            lChar == '\f';
        if (!lDigit && !lBlank) break;
        --lLength;
    }
    return lName.Left(lLength);
}

}  // namespace

KError& KVynTexture::GetError() {
    // Made on first use, so no file depends on another's initialisation.
    static KError sError(kTextureErrorTexts, eErrorCount);
    return sError;
}

// The body's order matters: Init writes through mPropertyHandler, so the handler is created first,
// and the base Init runs before Init looks for the curves of the default take.
KVynTexture::KVynTexture(KVynSdkManager& pManager, char const* pName)
    : KVynTakeNodeContainer(pManager, pName, &GetError()),
      mCropping{0, 0, 0, 0},
      mAlphaSource(eNone),
      mMappingType(eUV),
      mPlanarMappingNormal(ePlanarNormalX),
      mTextureType("TextureVideoClip"),
      mUVScaling(1.0, 1.0),
      mUVTranslation(0.0, 0.0),
      mPropertyHandler(nullptr),
      mDestructed(false) {
    mPropertyHandler = new KVynTextureProperties(this);
    KVynTakeNodeContainer::Init();
    Init();
}

// The handler is disposed of in one of two ways. After Destruct it has already had its own
// Destruct call, so only the delete is left; otherwise Destroy(0) is asked to do the whole job.
KVynTexture::~KVynTexture() {
    if (mDestructed)
        delete mPropertyHandler;
    else
        mPropertyHandler->Destroy(0);
    mPropertyHandler = nullptr;
}

void KVynTexture::Destruct() {
    if (mDestructed) return;
    // Set before the handler is called, so a nested or repeated call returns at once. The
    // destructor reads the same flag to choose how to dispose of the handler.
    mDestructed = true;
    mPropertyHandler->Destruct();
}

// Goes through the default setters for transform and alpha, so curves and properties are reset
// together. The names, "UseMipMap", the pivots and the video list keep their values.
void KVynTexture::Init() {
    mAlphaSource = eNone;
    for (int32_t& lCrop : mCropping) lCrop = 0;
    SetDefaultT(KVynVector4(0.0, 0.0, 0.0, 1.0));
    SetDefaultR(KVynVector4(0.0, 0.0, 0.0, 1.0));
    SetDefaultS(KVynVector4(1.0, 1.0, 1.0, 1.0));
    // The alpha property starts where every new take's curve starts, so the
    // default alpha is defined before anything sets it.
    SetDefaultAlpha(1.0);
    // UV mapping, and "CurrentMappingType" back to "UV" with it, so a reset
    // texture does not keep the text of its former mapping.
    mMappingType = eUV;
    mPlanarMappingNormal = ePlanarNormalX;
    // Written directly beside mMappingType instead of through SetMappingType; the two must always
    // change together.
    mPropertyHandler->CurrentMappingTypeSet(eUMT_UV);
    mPropertyHandler->UseMaterialSet(false);
    mPropertyHandler->UVSwapSet(false);
    mTextureType = "TextureVideoClip";
    mUVScaling.Set(1.0, 1.0);
    mUVTranslation.Set(0.0, 0.0);
    mPropertyHandler->TextureTypeUseSet(eColor);
    mPropertyHandler->CurrentTextureBlendModeSet(eAdditive);
    mPropertyHandler->WrapModeUSet(eRepeat);
    mPropertyHandler->WrapModeVSet(eRepeat);
}

void KVynTexture::Reset() {
    // The base goes first because Init then writes the default values into the curves of the
    // default take.
    KVynTakeNodeContainer::Reset();
    Init();
}

KVynPropertyHandler* KVynTexture::GetPropertyHandler() { return mPropertyHandler; }

int KVynTexture::GetClassID() { return KVynTextureProperties::StaticClassId(); }

void KVynTexture::FillPropertyList(void* pList) { FillPropertyListFrom(mPropertyHandler, pList); }

void KVynTexture::PropertyAdded(KVynUserProperty* pProperty) { HandlerPropertyAdded(mPropertyHandler, pProperty); }

void KVynTexture::PropertyRemoved(KVynUserProperty* pProperty) { HandlerPropertyRemoved(mPropertyHandler, pProperty); }

// Finds or makes each channel node under the take's root, then gives it X, Y and Z curves.
// DefaultCurve and DefaultAlphaCurve later search for the same names, so a name changed in one
// place breaks the lookup in the other. Without a root nothing is built.
void KVynTexture::AddChannels(KVynTakeNode* pTakeNode) {
    KFCurveNode* lRoot = attributechannels::Root(pTakeNode);
    if (!lRoot) return;
    for (TransformChannel const& lChannel : kTransformChannels) {
        KFCurveNode* lNode = ChannelNode(lRoot, lChannel.mName, lChannel.mDataType, lChannel.mLayerType);
        // A node that could not be made costs only its own channel; the remaining ones are still
        // built.
        if (!lNode) continue;
        for (int i = 0; i < 3; ++i)
            attributechannels::AddCurveChannel(lNode, kComponentNames[i], lChannel.mValue, kComponentColors[i]);
    }
    // Alpha is a single number, so its curve sits on the node itself and not on X, Y and Z
    // children.
    KFCurveNode* lAlpha = ChannelNode(lRoot, "Alpha", "Number", KFCL_ADD);
    if (!lAlpha) return;
    KFCurve* lCurve = lAlpha->FCurveGet();
    if (!lCurve) {
        lCurve = KFCurveCreate();
        lAlpha->FCurveReplace(lCurve);
    }
    // Runs for a curve that was already there too, so calling this again puts its alpha value back
    // to 1.
    lCurve->SetValue(1.0f);
    lCurve->SetColor(kAlphaColor);
}

void KVynTexture::PublishProperties() { PublishPropertiesOf(mPropertyHandler); }

// ------------------------------------------------------------ names

bool KVynTexture::SetFileName(char const* pName) {
    mFileName = pName ? pName : "";
    // The tree belongs to the file the former name was read from. A caller that wants one for the
    // new name must call SetAdmittedTree after this, not before.
    mAdmittedTree.reset();
    return true;
}

bool KVynTexture::SetRelativeFileName(char const* pName) {
    mRelativeFileName = pName ? pName : "";
    return true;
}

// ------------------------------------------------------------ settings

void KVynTexture::SetSwapUV(bool pSwap) { mPropertyHandler->UVSwapSet(pSwap); }
bool KVynTexture::GetSwapUV() { return mPropertyHandler->UVSwapGet(); }

// The parameters come as left, top, right, bottom but are stored as left, right, top, bottom,
// which the getters rely on. SetCropping(1, 2, 3, 4) stores {1, 3, 2, 4}.
void KVynTexture::SetCropping(int pLeft, int pTop, int pRight, int pBottom) {
    mCropping[0] = pLeft;
    mCropping[1] = pRight;
    mCropping[2] = pTop;
    mCropping[3] = pBottom;
}

// Folds the mapping type and the planar normal into the one value the property holds. Planar
// mapping with normal Z gives eUMT_Z; for the other types the normal is ignored, so box mapping
// gives eUMT_Box whatever the normal is.
void KVynTexture::UpdateMappingProperty() {
    EUnifiedMappingType lUnified = eUMT_None;
    switch (mMappingType) {
        case eNull: lUnified = eUMT_None; break;
        case ePlanar:
            switch (mPlanarMappingNormal) {
                case ePlanarNormalX: lUnified = eUMT_X; break;
                case ePlanarNormalY: lUnified = eUMT_Y; break;
                case ePlanarNormalZ: lUnified = eUMT_Z; break;
                default: return;  // an unknown normal leaves the value as it is
            }
            break;
        case eSpherical: lUnified = eUMT_Spherical; break;
        case eCylindrical: lUnified = eUMT_Cylindrical; break;
        case eBox: lUnified = eUMT_Box; break;
        case eFace: lUnified = eUMT_Face; break;
        case eUV: lUnified = eUMT_UV; break;
        case eEnvironment: lUnified = eUMT_Environment; break;
        default: lUnified = eUMT_None; break;
    }
    mPropertyHandler->CurrentMappingTypeSet(lUnified);
}

void KVynTexture::SetMappingType(EMappingType pType) {
    mMappingType = pType;
    UpdateMappingProperty();
}

void KVynTexture::SetPlanarMappingNormal(EPlanarMappingNormal pNormal) {
    mPlanarMappingNormal = pNormal;
    // With another mapping type the normal is only remembered. It reaches the property when
    // SetMappingType(ePlanar) is called later.
    if (mMappingType == ePlanar) UpdateMappingProperty();
}

// The property is a plain flag: eModelMaterial stores true and any other value false, which reads
// back as eDefaultMaterial.
void KVynTexture::SetMaterialUse(EMaterialUse pUse) { mPropertyHandler->UseMaterialSet(pUse == eModelMaterial); }

KVynTexture::EMaterialUse KVynTexture::GetMaterialUse() {
    return mPropertyHandler->UseMaterialGet() ? eModelMaterial : eDefaultMaterial;
}

// The public enum and the property's enum are separate types, so the values are matched by name
// and not cast. GetTextureUse holds the reverse table, and a new use has to be added to both.
// Values outside the table become eColor, which reads back as eStandard.
void KVynTexture::SetTextureUse(ETextureUse pUse) {
    ETextureUse6 lUse = eColor;
    switch (pUse) {
        case eStandard: lUse = eColor; break;
        case eShadowMap: lUse = eShadowMap6; break;
        case eLightMap: lUse = eLightMap6; break;
        case eSphericalReflexionMap: lUse = eSphericalReflectionMap; break;
        case eSphereReflexionMap: lUse = eSphereMap; break;
        case eBumpNormalMap: lUse = eBumpNormalMap6; break;
        default: lUse = eColor; break;
    }
    mPropertyHandler->TextureTypeUseSet(lUse);
}

KVynTexture::ETextureUse KVynTexture::GetTextureUse() {
    switch (mPropertyHandler->TextureTypeUseGet()) {
        case eColor: return eStandard;
        case eSphericalReflectionMap: return eSphericalReflexionMap;
        case eSphereMap: return eSphereReflexionMap;
        case eShadowMap6: return eShadowMap;
        case eLightMap6: return eLightMap;
        case eBumpNormalMap6: return eBumpNormalMap;
        default: return eStandard;
    }
}

void KVynTexture::SetWrapMode(EWrapMode pU, EWrapMode pV) {
    mPropertyHandler->WrapModeUSet(pU);
    mPropertyHandler->WrapModeVSet(pV);
}

KVynTexture::EWrapMode KVynTexture::GetWrapModeU() { return mPropertyHandler->WrapModeUGet(); }
KVynTexture::EWrapMode KVynTexture::GetWrapModeV() { return mPropertyHandler->WrapModeVGet(); }

void KVynTexture::SetBlendMode(EBlendMode pMode) { mPropertyHandler->CurrentTextureBlendModeSet(pMode); }

KVynTexture::EBlendMode KVynTexture::GetBlendMode() {
    // Starts at 0 so that the result is defined even if no data is written into it.
    int32_t lValue = 0;
    mPropertyHandler->CurrentTextureBlendMode.GetData(&lValue, 0, nullptr, nullptr);
    return static_cast<EBlendMode>(lValue);
}

// ------------------------------------------------------------ transform

KProperty* KVynTexture::TransformProperty(ETransform pWhich) const {
    switch (pWhich) {
        case eTranslation: return mPropertyHandler->Translation;
        case eRotation: return mPropertyHandler->Rotation;
        case eScaling: return mPropertyHandler->Scaling;
    }
    return nullptr;
}

// Walks from the default take's root to the channel node, then to the component node and its
// curve. For eRotation and component 1 it looks for "Rotation" and then "Y". A gap at any step
// gives null, which the callers take as nothing to read or write.
KFCurve* KVynTexture::DefaultCurve(ETransform pWhich, int pComponent) const {
    KVynTakeNode* lTake = GetDefaultTakeNode();
    // The component is checked here because it indexes kComponentNames further down.
    if (!lTake || pComponent < 0 || pComponent > 2) return nullptr;
    KFCurveNode* lRoot = lTake->GetKFCurveNode();
    if (!lRoot) return nullptr;
    int const lChannel = lRoot->Find(kTransformChannels[pWhich].mName);
    KFCurveNode* lNode = lChannel >= 0 ? lRoot->Get(lChannel) : nullptr;
    if (!lNode) return nullptr;
    int const lChild = lNode->Find(kComponentNames[pComponent]);
    KFCurveNode* lComponent = lChild >= 0 ? lNode->Get(lChild) : nullptr;
    return lComponent ? lComponent->FCurveGet() : nullptr;
}

KFCurve* KVynTexture::DefaultAlphaCurve() const {
    KVynTakeNode* lTake = GetDefaultTakeNode();
    KFCurveNode* lRoot = lTake ? lTake->GetKFCurveNode() : nullptr;
    if (!lRoot) return nullptr;
    int const lIndex = lRoot->Find("Alpha");
    KFCurveNode* lNode = lIndex >= 0 ? lRoot->Get(lIndex) : nullptr;
    return lNode ? lNode->FCurveGet() : nullptr;
}

// Writes x, y and z to the curves and to the matching property; w is dropped. The curve gets the
// value narrowed to float while the property gets the full double, so 0.1 enters the curve as
// about 0.100000001. A missing curve or property is skipped and the other side is still written.
void KVynTexture::SetDefaultVector(ETransform pWhich, KVynVector4 const& pValue) {
    for (int i = 0; i < 3; ++i)
        if (KFCurve* lCurve = DefaultCurve(pWhich, i)) lCurve->SetValue(static_cast<float>(pValue[i]));
    if (KProperty* lProperty = TransformProperty(pWhich)) {
        KPropertyVector3Buffer lBuffer = {{pValue[0], pValue[1], pValue[2]}};
        lProperty->SetData(&lBuffer, 0, nullptr, nullptr);
    }
}

KVynVector4& KVynTexture::GetDefaultVector(ETransform pWhich, KVynVector4& pValue) const {
    for (int i = 0; i < 3; ++i) {
        // A component without a curve keeps what the caller's vector held before.
        if (KFCurve* lCurve = DefaultCurve(pWhich, i)) pValue[i] = lCurve->GetValue();
    }
    return pValue;
}

void KVynTexture::SetDefaultT(KVynVector4 const& pValue) { SetDefaultVector(eTranslation, pValue); }
void KVynTexture::SetDefaultR(KVynVector4 const& pValue) { SetDefaultVector(eRotation, pValue); }
void KVynTexture::SetDefaultS(KVynVector4 const& pValue) { SetDefaultVector(eScaling, pValue); }
KVynVector4& KVynTexture::GetDefaultT(KVynVector4& pValue) { return GetDefaultVector(eTranslation, pValue); }
KVynVector4& KVynTexture::GetDefaultR(KVynVector4& pValue) { return GetDefaultVector(eRotation, pValue); }
KVynVector4& KVynTexture::GetDefaultS(KVynVector4& pValue) { return GetDefaultVector(eScaling, pValue); }

void KVynTexture::SetDefaultAlpha(double pAlpha) {
    if (KFCurve* lCurve = DefaultAlphaCurve()) lCurve->SetValue(static_cast<float>(pAlpha));
    if (KProperty* lProperty = mPropertyHandler->TextureAlpha) lProperty->SetDouble(pAlpha);
}

// Reads the property and not the curve, so the value is not narrowed to float. Without the
// property it gives 1, the same as the default set by Init.
double KVynTexture::GetDefaultAlpha() {
    KProperty* lProperty = mPropertyHandler->TextureAlpha;
    return lProperty ? lProperty->AsDouble() : 1.0;
}

// These setters replace all three components: translation puts 0 in the third and scale puts 1
// there, so a third value set earlier through SetDefaultT or SetDefaultS is lost.
void KVynTexture::SetTranslation(double pU, double pV) { SetDefaultT(KVynVector4(pU, pV, 0.0, 1.0)); }
void KVynTexture::SetRotation(double pU, double pV, double pW) { SetDefaultR(KVynVector4(pU, pV, pW, 1.0)); }
void KVynTexture::SetScale(double pU, double pV) { SetDefaultS(KVynVector4(pU, pV, 1.0, 1.0)); }

// This getter and those after it pick one component of the vector read from the default take's
// curves, so they show later changes to those curves as well.
double KVynTexture::GetTranslationU() {
    KVynVector4 lValue;
    return GetDefaultT(lValue)[0];
}
double KVynTexture::GetTranslationV() {
    KVynVector4 lValue;
    return GetDefaultT(lValue)[1];
}
double KVynTexture::GetRotationU() {
    KVynVector4 lValue;
    return GetDefaultR(lValue)[0];
}
double KVynTexture::GetRotationV() {
    KVynVector4 lValue;
    return GetDefaultR(lValue)[1];
}
double KVynTexture::GetRotationW() {
    KVynVector4 lValue;
    return GetDefaultR(lValue)[2];
}
double KVynTexture::GetScaleU() {
    KVynVector4 lValue;
    return GetDefaultS(lValue)[0];
}
double KVynTexture::GetScaleV() {
    KVynVector4 lValue;
    return GetDefaultS(lValue)[1];
}

// ------------------------------------------------------------ copy and comparison

KVynTexture& KVynTexture::operator=(KVynTexture const& pOther) {
    if (this == &pOther) return *this;
    KVynTakeNodeContainer::operator=(pOther);
    KVynTextureProperties& lOther = *pOther.mPropertyHandler;
    // Assigned directly because SetFileName would clear the admitted tree. Name and tree are
    // copied as a pair, and both textures then share the one string.
    mFileName = pOther.mFileName;
    mAdmittedTree = pOther.mAdmittedTree;
    mMediaName = pOther.mMediaName;
    SetSwapUV(lOther.UVSwapGet());
    mAlphaSource = pOther.mAlphaSource;
    for (int i = 0; i < 4; ++i) mCropping[i] = pOther.mCropping[i];
    SetMappingType(pOther.mMappingType);
    // Follows the type on purpose: SetMappingType has just used this texture's old normal. With an
    // old normal X and a source that is planar along Z, the property is first eUMT_X and then
    // eUMT_Z.
    SetPlanarMappingNormal(pOther.mPlanarMappingNormal);
    mPropertyHandler->UseMaterialSet(lOther.UseMaterialGet());
    mPropertyHandler->TextureTypeUseSet(lOther.TextureTypeUseGet());
    mPropertyHandler->CurrentTextureBlendModeSet(lOther.CurrentTextureBlendModeGet());
    mPropertyHandler->WrapModeUSet(lOther.WrapModeUGet());
    mPropertyHandler->WrapModeVSet(lOther.WrapModeVGet());
    mTextureType = pOther.mTextureType;
    mUVScaling = pOther.mUVScaling;
    mUVTranslation = pOther.mUVTranslation;
    return *this;
}

bool KVynTexture::operator==(KVynTexture const& pOther) const {
    if (this == &pOther) return true;
    // With the trailing digits gone, "Wood1" and "Wood 27" count as the same name.
    if (TrimmedName(GetName()) != TrimmedName(pOther.GetName())) return false;

    KVynVector4 lMine, lTheirs;
    GetDefaultVector(eTranslation, lMine);
    pOther.GetDefaultVector(eTranslation, lTheirs);
    // Only U and V are compared for translation and scaling, so a difference in the third
    // component goes unnoticed; rotation compares all three.
    if (lMine[0] != lTheirs[0] || lMine[1] != lTheirs[1]) return false;
    GetDefaultVector(eRotation, lMine);
    pOther.GetDefaultVector(eRotation, lTheirs);
    if (lMine[0] != lTheirs[0] || lMine[1] != lTheirs[1] || lMine[2] != lTheirs[2]) return false;
    GetDefaultVector(eScaling, lMine);
    pOther.GetDefaultVector(eScaling, lTheirs);
    if (lMine[0] != lTheirs[0] || lMine[1] != lTheirs[1]) return false;

    // A NaN alpha compares unequal to everything.
    KProperty* lAlpha = mPropertyHandler->TextureAlpha;
    KProperty* lOtherAlpha = pOther.mPropertyHandler->TextureAlpha;
    double const lA = lAlpha ? lAlpha->AsDouble() : 1.0;
    double const lB = lOtherAlpha ? lOtherAlpha->AsDouble() : 1.0;
    // The identity test at the top comes first, so a texture whose alpha is NaN still equals
    // itself.
    if (!(lA == lB)) return false;

    for (int i = 0; i < 4; ++i)
        if (mCropping[i] != pOther.mCropping[i]) return false;
    if (mAlphaSource != pOther.mAlphaSource || mMappingType != pOther.mMappingType ||
        mPlanarMappingNormal != pOther.mPlanarMappingNormal)
        return false;

    KVynTextureProperties& lMe = *mPropertyHandler;
    KVynTextureProperties& lYou = *pOther.mPropertyHandler;
    if (lMe.UseMaterialGet() != lYou.UseMaterialGet() || lMe.TextureTypeUseGet() != lYou.TextureTypeUseGet() ||
        lMe.UVSwapGet() != lYou.UVSwapGet())
        return false;

    return mFileName == pOther.mFileName && mMediaName == pOther.mMediaName && mTextureType == pOther.mTextureType &&
           mUVScaling[0] == pOther.mUVScaling[0] && mUVScaling[1] == pOther.mUVScaling[1] &&
           mUVTranslation[0] == pOther.mUVTranslation[0] && mUVTranslation[1] == pOther.mUVTranslation[1];
}

std::shared_ptr<std::string const> KVynAdmittedTreeOf(char const* pReadFile) {
    if (!pReadFile || !*pReadFile) return nullptr;
    KString const lFull = KFullPath(pReadFile);
    // If no full path can be formed, the folder is taken from the name as given.
    KString lFolder = ExtractDirectoryFromFilePath(lFull.IsOK() && !lFull.IsEmpty() ? lFull.ToChars() : pReadFile);
    // An empty folder passed on would be read as the working directory, so the root is named
    // explicitly.
    if (!lFolder.IsOK() || lFolder.IsEmpty()) lFolder = "/";
    return KVynAdmittedTreeAt(lFolder.ToChars());
}

// Makes the folder a full path, resolves its links and returns the result as a shared string. A
// repeated request for the same folder on the same thread gets the very same string without
// touching the file system again.
std::shared_ptr<std::string const> KVynAdmittedTreeAt(char const* pFolder) {
    KString const lFull = KFullPath(pFolder && *pFolder ? pFolder : ".");
    std::string const lFolder = lFull.IsOK() && !lFull.IsEmpty() ? lFull.ToChars() : "/";
    // Readers ask once per name they read, mostly for the same folder.
    thread_local std::string tLastFolder;
    // Each thread remembers only its latest folder, so no lock is needed. Asking for A, B and then
    // A again resolves A twice and gives two separate strings.
    thread_local std::shared_ptr<std::string const> tLastTree;
    if (tLastTree && tLastFolder == lFolder) return tLastTree;
    char* lReal = realpath(lFolder.c_str(), nullptr);
    // When the path cannot be resolved, for example because the folder does not exist, the
    // unresolved full path is kept. Otherwise realpath allocated the buffer, which is freed below
    // once copied.
    tLastTree = std::make_shared<std::string const>(lReal ? lReal : lFolder.c_str());
    free(lReal);
    tLastFolder = lFolder;
    return tLastTree;
}

}  // namespace vynsdk_400
