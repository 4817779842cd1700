// KVynMaterial: a named, animatable surface description that geometry
// layers reference; its seven shading values are animated per take.
#pragma once

#include "kernel/base/kerror.h"
#include "kernel/strings/kstring.h"
#include "scene/kvyntakenodecontainer.h"

namespace vynsdk_400 {

class KVynMaterialProperties;

class KVynMaterial : public KVynTakeNodeContainer {
public:
    enum EError { eTakeNodeError = 0, eErrorCount };

    KVynMaterial(KVynSdkManager& pManager, char const* pName);
    ~KVynMaterial() override;

    void Destruct() override;
    ENameSpace GetNameSpace() const override { return kNameSpaceMaterial; }
    KVynPropertyHandler* GetPropertyHandler() override;
    void FillPropertyList(void* pList) override;
    void PropertyAdded(KVynUserProperty* pProperty) override;
    void PropertyRemoved(KVynUserProperty* pProperty) override;
    void AddChannels(KVynTakeNode* pTakeNode) override;

    void PublishProperties();
    static int GetClassID();
    KVynMaterialProperties* GetMaterialProperties() const { return mPropertyHandler; }

    void SetShadingModel(char const* pModel) { mShadingModel = pModel ? pModel : ""; }
    char const* GetShadingModel() const { return mShadingModel.ToChars(); }
    void SetMultiLayer(bool pMultiLayer) { mMultiLayer = pMultiLayer; }
    bool GetMultiLayer() const { return mMultiLayer; }

    KError& GetError() { return mError; }
    int GetLastErrorID() const { return mError.GetLastErrorID(); }
    char const* GetLastErrorString() const { return mError.GetLastErrorString(); }

private:
    KVynMaterial(KVynMaterial const&) = delete;
    KVynMaterial& operator=(KVynMaterial const&) = delete;

    KVynMaterialProperties* mPropertyHandler;
    KString mShadingModel;
    KError mError;
    bool mMultiLayer;
    bool mDestructed;
};

}  // namespace vynsdk_400
