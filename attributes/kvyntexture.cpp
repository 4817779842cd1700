#include "attributes/kvyntexture.h"

#include "attributes/kvyntextureproperties.h"
#include "kernel/containers/karraytemplate.h"
#include "object/kproperty.h"
#include "object/kpropertytemplate.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

namespace {
char const* const kTextureErrorTexts[KVynTexture::eErrorCount] = {"Take node error"};
}

KError& KVynTexture::GetError() {
    // Made on first use, so no file depends on another's initialisation.
    static KError sError(kTextureErrorTexts, eErrorCount);
    return sError;
}

KVynTexture::KVynTexture(KVynSdkManager& pManager, char const* pName)
    : KVynTakeNodeContainer(pManager, pName, &GetError()),
      mCropping{0, 0, 0, 0},
      mAlphaSource(0),
      mMappingType(eUV),
      mPlanarMappingNormal(0),
      mTextureType("TextureVideoClip"),
      mUVScaling(1.0, 1.0),
      mUVTranslation(0.0, 0.0),
      mPropertyHandler(nullptr),
      mDestructed(false) {
    mPropertyHandler = new KVynTextureProperties(this);
    Init();
    // The animated transform starts neutral and opaque.
    if (KProperty* lScaling = mPropertyHandler->FindPropertyByName("Scaling")) {
        KPropertyVector3Buffer lOne = {{1.0, 1.0, 1.0}};
        lScaling->SetData(&lOne, 0, nullptr, nullptr);
    }
    if (KProperty* lAlpha = mPropertyHandler->FindPropertyByName("Texture alpha")) lAlpha->SetDouble(1.0);
    UpdateDefaultTakeFromProperties();
}

KVynTexture::~KVynTexture() {
    if (mDestructed)
        delete mPropertyHandler;
    else
        mPropertyHandler->Destroy(0);
    mPropertyHandler = nullptr;
}

void KVynTexture::Destruct() {
    if (mDestructed) return;
    mDestructed = true;
    mPropertyHandler->Destruct();
}

KVynPropertyHandler* KVynTexture::GetPropertyHandler() { return mPropertyHandler; }

int KVynTexture::GetClassID() { return KVynTextureProperties::StaticClassId(); }

void KVynTexture::FillPropertyList(void* pList) { FillPropertyListFrom(mPropertyHandler, pList); }

void KVynTexture::PropertyAdded(KVynUserProperty* pProperty) { HandlerPropertyAdded(mPropertyHandler, pProperty); }

void KVynTexture::PropertyRemoved(KVynUserProperty* pProperty) { HandlerPropertyRemoved(mPropertyHandler, pProperty); }

void KVynTexture::AddChannels(KVynTakeNode* pTakeNode) { AddAnimatableChannels(mPropertyHandler, pTakeNode); }

void KVynTexture::PublishProperties() { PublishPropertiesOf(mPropertyHandler); }

bool KVynTexture::SetFileName(char const* pName) {
    mFileName = pName ? pName : "";
    return true;
}

bool KVynTexture::SetRelativeFileName(char const* pName) {
    mRelativeFileName = pName ? pName : "";
    return true;
}

}  // namespace vynsdk_400
