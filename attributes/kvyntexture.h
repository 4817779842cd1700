// KVynTexture: a named, animatable image reference with its mapping, use,
// blending, wrapping and cropping, and a texture transform (translation,
// rotation, scaling, alpha) animated per take. The settings live in the
// companion KVynTextureProperties; the transform's defaults are the curves
// of the take "Default", written together with their properties.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "attributes/kvyntextureproperties.h"
#include "kernel/base/kerror.h"
#include "kernel/math/kvynvector2.h"
#include "kernel/math/kvynvector4.h"
#include "kernel/strings/kstring.h"
#include "scene/kvyntakenodecontainer.h"

class KFCurve;

namespace vynsdk_400 {

class KVynTexture : public KVynTakeNodeContainer, public KVynTextureTypes {
public:
    enum EError { eTakeNodeError = 0, eErrorCount };
    enum EMappingType : int32_t { eNull = 0, ePlanar, eSpherical, eCylindrical, eBox, eFace, eUV, eEnvironment };
    enum EPlanarMappingNormal : int32_t { ePlanarNormalX = 0, ePlanarNormalY, ePlanarNormalZ };
    enum EAlphaSource : int32_t { eNone = 0, eRGBIntensity, eBlack };
    enum EMaterialUse : int32_t { eModelMaterial = 0, eDefaultMaterial = 1 };
    enum ETextureUse : int32_t {
        eStandard = 0,
        eShadowMap = 1,
        eLightMap = 2,
        eSphericalReflexionMap = 3,
        eSphereReflexionMap = 4,
        eBumpNormalMap = 5
    };

    KVynTexture(KVynSdkManager& pManager, char const* pName);
    ~KVynTexture() override;

    void Destruct() override;
    ENameSpace GetNameSpace() const override { return kNameSpaceTexture; }
    KVynPropertyHandler* GetPropertyHandler() override;
    void FillPropertyList(void* pList) override;
    KString GetTypeName() override { return mTextureType; }
    void PropertyAdded(KVynUserProperty* pProperty) override;
    void PropertyRemoved(KVynUserProperty* pProperty) override;
    // The four transform channels with fixed values; no default-take ties,
    // the default setters write curves and properties themselves.
    void AddChannels(KVynTakeNode* pTakeNode) override;

    // The settings to their defaults; the names stay.
    void Init();
    // Every take rebuilt, then Init.
    void Reset();

    void PublishProperties();
    static int GetClassID();
    KVynTextureProperties* GetProperties() const { return mPropertyHandler; }

    // ---- Names
    // A new name forgets the admitted tree: the caller's own names have none.
    bool SetFileName(char const* pName);
    char const* GetFileName() const { return mFileName.ToChars(); }
    bool SetRelativeFileName(char const* pName);
    char const* GetRelativeFileName() const { return mRelativeFileName.ToChars(); }
    // The folder tree the file may be copied or embedded from: that of the
    // file the name was read from, shared by the textures read from it (see
    // KVynAdmittedTreeOf). Null for a name the caller set.
    void SetAdmittedTree(std::shared_ptr<std::string const> pTree) { mAdmittedTree = std::move(pTree); }
    std::shared_ptr<std::string const> const& GetAdmittedTree() const { return mAdmittedTree; }
    char const* GetAdmittedFolder() const { return mAdmittedTree ? mAdmittedTree->c_str() : nullptr; }
    void SetMediaName(char const* pName) { mMediaName = pName ? pName : ""; }
    char const* GetMediaName() const { return mMediaName.ToChars(); }
    KString GetTextureType() const { return mTextureType; }

    // ---- Settings
    void SetSwapUV(bool pSwap);
    bool GetSwapUV();
    void SetAlphaSource(EAlphaSource pSource) { mAlphaSource = pSource; }
    EAlphaSource GetAlphaSource() const { return mAlphaSource; }
    // Left, top, right, bottom in this order.
    void SetCropping(int pLeft, int pTop, int pRight, int pBottom);
    int GetCroppingLeft() const { return mCropping[0]; }
    int GetCroppingRight() const { return mCropping[1]; }
    int GetCroppingTop() const { return mCropping[2]; }
    int GetCroppingBottom() const { return mCropping[3]; }
    // Both also set "CurrentMappingType"; see the mapping table.
    void SetMappingType(EMappingType pType);
    EMappingType GetMappingType() const { return mMappingType; }
    void SetPlanarMappingNormal(EPlanarMappingNormal pNormal);
    EPlanarMappingNormal GetPlanarMappingNormal() const { return mPlanarMappingNormal; }
    void SetMaterialUse(EMaterialUse pUse);
    EMaterialUse GetMaterialUse();
    void SetTextureUse(ETextureUse pUse);
    ETextureUse GetTextureUse();
    void SetWrapMode(EWrapMode pU, EWrapMode pV);
    EWrapMode GetWrapModeU();
    EWrapMode GetWrapModeV();
    void SetBlendMode(EBlendMode pMode);
    EBlendMode GetBlendMode();
    void SetUVTranslation(KVynVector2 const& pValue) { mUVTranslation = pValue; }
    KVynVector2& GetUVTranslation() { return mUVTranslation; }
    void SetUVScaling(KVynVector2 const& pValue) { mUVScaling = pValue; }
    KVynVector2& GetUVScaling() { return mUVScaling; }

    // ---- Texture transform of the take "Default"
    void SetDefaultT(KVynVector4 const& pValue);
    void SetDefaultR(KVynVector4 const& pValue);
    void SetDefaultS(KVynVector4 const& pValue);
    // x, y, z of the curves into the caller's vector; w untouched.
    KVynVector4& GetDefaultT(KVynVector4& pValue);
    KVynVector4& GetDefaultR(KVynVector4& pValue);
    KVynVector4& GetDefaultS(KVynVector4& pValue);
    void SetDefaultAlpha(double pAlpha);
    double GetDefaultAlpha();
    void SetTranslation(double pU, double pV);
    void SetRotation(double pU, double pV, double pW);
    void SetScale(double pU, double pV);
    double GetTranslationU();
    double GetTranslationV();
    double GetRotationU();
    double GetRotationV();
    double GetRotationW();
    double GetScaleU();
    double GetScaleV();

    // ---- Copy and comparison
    // Takes, names (with their admitted tree) and settings; the relative file name, "UseMipMap", the
    // pivots, the video list and the transform properties stay.
    KVynTexture& operator=(KVynTexture const& pOther);
    // Names compared without their trailing digits and blanks; blend and
    // wrap modes, "UseMipMap", the pivots and the relative file name take no
    // part.
    bool operator==(KVynTexture const& pOther) const;
    bool operator!=(KVynTexture const& pOther) const { return !(*this == pOther); }

    // Shared by every texture.
    static KError& GetError();
    int GetLastErrorID() const { return GetError().GetLastErrorID(); }
    char const* GetLastErrorString() const { return GetError().GetLastErrorString(); }

private:
    KVynTexture(KVynTexture const&) = delete;

    enum ETransform { eTranslation = 0, eRotation, eScaling };
    void SetDefaultVector(ETransform pWhich, KVynVector4 const& pValue);
    KVynVector4& GetDefaultVector(ETransform pWhich, KVynVector4& pValue) const;
    KProperty* TransformProperty(ETransform pWhich) const;
    KFCurve* DefaultCurve(ETransform pWhich, int pComponent) const;
    KFCurve* DefaultAlphaCurve() const;
    void UpdateMappingProperty();

    int32_t mCropping[4];  // left, right, top, bottom
    EAlphaSource mAlphaSource;
    EMappingType mMappingType;
    EPlanarMappingNormal mPlanarMappingNormal;
    KString mFileName;
    KString mRelativeFileName;
    std::shared_ptr<std::string const> mAdmittedTree;
    KString mMediaName;
    KString mTextureType;
    KVynVector2 mUVScaling;
    KVynVector2 mUVTranslation;
    KVynTextureProperties* mPropertyHandler;
    bool mDestructed;
};

// The admitted tree of the names read from pReadFile: its folder, resolved
// now (links followed), so a later change of the working directory or of a
// link does not move it. Null when there is no file name. Asked again for
// the file asked last, it gives the same string, so the textures of one file
// share one.
std::shared_ptr<std::string const> KVynAdmittedTreeOf(char const* pReadFile);
// The same for names read from a file in the folder pFolder (empty: the
// working directory).
std::shared_ptr<std::string const> KVynAdmittedTreeAt(char const* pFolder);

}  // namespace vynsdk_400
