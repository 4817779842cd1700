#include "attributes/kvynmaterial.h"

#include "attributes/kvynmaterialproperties.h"
#include "kernel/containers/karraytemplate.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

namespace {
char const* const kMaterialErrorTexts[KVynMaterial::eErrorCount] = {"Take node error"};
}

KVynMaterial::KVynMaterial(KVynSdkManager& pManager, char const* pName)
    : KVynTakeNodeContainer(pManager, pName, &mError),
      mPropertyHandler(nullptr),
      mShadingModel("phong"),
      mError(kMaterialErrorTexts, eErrorCount),
      mMultiLayer(false),
      mDestructed(false) {
    mPropertyHandler = new KVynMaterialProperties(this);
    Init();
}

KVynMaterial::~KVynMaterial() {
    if (mDestructed)
        delete mPropertyHandler;
    else
        mPropertyHandler->Destroy(0);
    mPropertyHandler = nullptr;
}

void KVynMaterial::Destruct() {
    if (mDestructed) return;
    mDestructed = true;
    mPropertyHandler->Destruct();
}

KVynPropertyHandler* KVynMaterial::GetPropertyHandler() { return mPropertyHandler; }

int KVynMaterial::GetClassID() { return KVynMaterialProperties::StaticClassId(); }

void KVynMaterial::FillPropertyList(void* pList) {
    if (!pList || !mPropertyHandler) return;
    KArrayTemplate<KProperty*>* lList = static_cast<KArrayTemplate<KProperty*>*>(pList);
    for (int i = 0; i < mPropertyHandler->GetPropertyCount(); ++i) lList->Add(mPropertyHandler->GetProperty(i));
}

void KVynMaterial::PropertyAdded(KVynUserProperty* pProperty) {
    if (!pProperty) return;
    mPropertyHandler->CreateKProperty(pProperty);
    KVynTakeNodeContainer::PropertyAdded(pProperty);
}

void KVynMaterial::PropertyRemoved(KVynUserProperty* pProperty) {
    if (!pProperty) return;
    KVynTakeNodeContainer::PropertyRemoved(pProperty);
    mPropertyHandler->DestroyKProperty(pProperty);
}

void KVynMaterial::AddChannels(KVynTakeNode* pTakeNode) {
    if (!pTakeNode || !mPropertyHandler) return;
    KProperty* const lShading[] = {&mPropertyHandler->Emissive, &mPropertyHandler->Ambient,
                                   &mPropertyHandler->Diffuse,  &mPropertyHandler->Specular,
                                   &mPropertyHandler->Opacity,  &mPropertyHandler->Reflectivity,
                                   &mPropertyHandler->Shininess};
    for (KProperty* lProperty : lShading) CreateChannelsForProperty(lProperty, pTakeNode);
}

void KVynMaterial::PublishProperties() {
    for (int i = 0; i < mPropertyHandler->GetPropertyCount(); ++i) {
        KProperty* lProperty = mPropertyHandler->GetProperty(i);
        if (!lProperty || GetProperty(lProperty)) continue;
        if (KVynUserProperty* lUser = GetSdkManager().CreateKVynUserProperty(lProperty)) AddProperty(lUser);
    }
}

}  // namespace vynsdk_400
