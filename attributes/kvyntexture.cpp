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

void KVynTexture::FillPropertyList(void* pList) {
    if (!pList || !mPropertyHandler) return;
    KArrayTemplate<KProperty*>* lList = static_cast<KArrayTemplate<KProperty*>*>(pList);
    for (int i = 0; i < mPropertyHandler->GetPropertyCount(); ++i) lList->Add(mPropertyHandler->GetProperty(i));
}

void KVynTexture::PropertyAdded(KVynUserProperty* pProperty) {
    if (!pProperty) return;
    mPropertyHandler->CreateKProperty(pProperty);
    KVynTakeNodeContainer::PropertyAdded(pProperty);
}

void KVynTexture::PropertyRemoved(KVynUserProperty* pProperty) {
    if (!pProperty) return;
    KVynTakeNodeContainer::PropertyRemoved(pProperty);
    mPropertyHandler->DestroyKProperty(pProperty);
}

void KVynTexture::AddChannels(KVynTakeNode* pTakeNode) {
    if (!pTakeNode || !mPropertyHandler) return;
    for (int i = 0; i < mPropertyHandler->GetPropertyCount(); ++i) {
        KProperty* lProperty = mPropertyHandler->GetProperty(i);
        if (lProperty && lProperty->IsAnimatable()) CreateChannelsForProperty(lProperty, pTakeNode);
    }
}

void KVynTexture::PublishProperties() {
    for (int i = 0; i < mPropertyHandler->GetPropertyCount(); ++i) {
        KProperty* lProperty = mPropertyHandler->GetProperty(i);
        if (!lProperty || GetProperty(lProperty)) continue;
        if (KVynUserProperty* lUser = GetSdkManager().CreateKVynUserProperty(lProperty)) AddProperty(lUser);
    }
}

bool KVynTexture::SetFileName(char const* pName) {
    mFileName = pName ? pName : "";
    return true;
}

bool KVynTexture::SetRelativeFileName(char const* pName) {
    mRelativeFileName = pName ? pName : "";
    return true;
}

}  // namespace vynsdk_400
