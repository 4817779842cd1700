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

void KVynMaterial::FillPropertyList(void* pList) { FillPropertyListFrom(mPropertyHandler, pList); }

void KVynMaterial::PropertyAdded(KVynUserProperty* pProperty) { HandlerPropertyAdded(mPropertyHandler, pProperty); }

void KVynMaterial::PropertyRemoved(KVynUserProperty* pProperty) { HandlerPropertyRemoved(mPropertyHandler, pProperty); }

void KVynMaterial::AddChannels(KVynTakeNode* pTakeNode) {
    if (!pTakeNode || !mPropertyHandler) return;
    KProperty* const lShading[] = {&mPropertyHandler->Emissive, &mPropertyHandler->Ambient,
                                   &mPropertyHandler->Diffuse,  &mPropertyHandler->Specular,
                                   &mPropertyHandler->Opacity,  &mPropertyHandler->Reflectivity,
                                   &mPropertyHandler->Shininess};
    for (KProperty* lProperty : lShading) CreateChannelsForProperty(lProperty, pTakeNode);
}

void KVynMaterial::PublishProperties() { PublishPropertiesOf(mPropertyHandler); }

}  // namespace vynsdk_400
