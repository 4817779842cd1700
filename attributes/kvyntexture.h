// KVynTexture: a named, animatable image reference with its mapping and a
// texture transform animated per take.
#pragma once

#include <cstdint>

#include "kernel/base/kerror.h"
#include "kernel/math/kvynvector2.h"
#include "kernel/strings/kstring.h"
#include "scene/kvyntakenodecontainer.h"

namespace vynsdk_400 {

class KVynTextureProperties;

class KVynTexture : public KVynTakeNodeContainer {
public:
    enum EError { eTakeNodeError = 0, eErrorCount };
    enum EMappingType : int32_t { eNull = 0, ePlanar, eSpherical, eCylindrical, eBox, eFace, eUV, eEnvironment };

    KVynTexture(KVynSdkManager& pManager, char const* pName);
    ~KVynTexture() override;

    void Destruct() override;
    ENameSpace GetNameSpace() const override { return kNameSpaceTexture; }
    KVynPropertyHandler* GetPropertyHandler() override;
    void FillPropertyList(void* pList) override;
    KString GetTypeName() override { return mTextureType; }
    void PropertyAdded(KVynUserProperty* pProperty) override;
    void PropertyRemoved(KVynUserProperty* pProperty) override;
    void AddChannels(KVynTakeNode* pTakeNode) override;

    void PublishProperties();
    static int GetClassID();

    bool SetFileName(char const* pName);
    char const* GetFileName() const { return mFileName.ToChars(); }
    bool SetRelativeFileName(char const* pName);
    char const* GetRelativeFileName() const { return mRelativeFileName.ToChars(); }
    void SetMediaName(char const* pName) { mMediaName = pName ? pName : ""; }
    char const* GetMediaName() const { return mMediaName.ToChars(); }
    void SetMappingType(EMappingType pType) { mMappingType = pType; }
    EMappingType GetMappingType() const { return mMappingType; }

    // Shared by every texture.
    static KError& GetError();
    int GetLastErrorID() const { return GetError().GetLastErrorID(); }
    char const* GetLastErrorString() const { return GetError().GetLastErrorString(); }

private:
    KVynTexture(KVynTexture const&) = delete;
    KVynTexture& operator=(KVynTexture const&) = delete;

    int32_t mCropping[4];  // left, right, top, bottom
    int32_t mAlphaSource;
    EMappingType mMappingType;
    int32_t mPlanarMappingNormal;
    KString mFileName;
    KString mRelativeFileName;
    KString mMediaName;
    KString mTextureType;
    KVynVector2 mUVScaling;
    KVynVector2 mUVTranslation;
    KVynTextureProperties* mPropertyHandler;
    bool mDestructed;
};

}  // namespace vynsdk_400
