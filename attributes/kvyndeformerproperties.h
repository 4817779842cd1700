// The property sets of deformers: one class id for the family, a skin set
// without properties and a cluster set with the node lists "SrcModel" and
// "SrcModelReference".
#pragma once

#include "object/kpropertyobjectlist.h"
#include "scene/kvynpropertyhandler.h"

namespace vynsdk_400 {

class KVynDeformer;
class KVynTakeNodeContainer;

class KVynDeformerProperties : public KVynPropertyHandler {
    KCLASSID_DECLARE(KVynDeformerProperties)

public:
    explicit KVynDeformerProperties(KVynTakeNodeContainer* pOwner);
    ~KVynDeformerProperties() override;

    using KObject::Is;

    void DefaultValueChanged(KVynUserProperty* pProperty) override;
    KVynObject* GetKVynObject() override;
    KVynDeformer* GetKVynDeformer();
    // "Skin" or "Cluster".
    virtual char const* GetTypeName() = 0;

protected:
    KVynTakeNodeContainer* mOwner;

private:
    KVynDeformerProperties(KVynDeformerProperties const&) = delete;
    KVynDeformerProperties& operator=(KVynDeformerProperties const&) = delete;
};

class KVynSkinDeformerProperties : public KVynDeformerProperties {
public:
    explicit KVynSkinDeformerProperties(KVynTakeNodeContainer* pOwner) : KVynDeformerProperties(pOwner) {}
    ~KVynSkinDeformerProperties() override {}
    char const* GetTypeName() override { return "Skin"; }
};

class KVynClusterDeformerProperties : public KVynDeformerProperties {
public:
    explicit KVynClusterDeformerProperties(KVynTakeNodeContainer* pOwner);
    ~KVynClusterDeformerProperties() override;
    char const* GetTypeName() override { return "Cluster"; }

    KObject* SrcModelGet(int pIndex) { return SrcModel.GetAt(pIndex); }
    void SrcModelSet(int pIndex, KObject* pObject) { SrcModel.SetAt(pIndex, pObject); }
    KObject* SrcModelReferenceGet(int pIndex) { return SrcModelReference.GetAt(pIndex); }
    void SrcModelReferenceSet(int pIndex, KObject* pObject) { SrcModelReference.SetAt(pIndex, pObject); }

    KPropertyObjectList SrcModel;
    // Its first node becomes the link's associate model.
    KPropertyObjectList SrcModelReference;

private:
    void RegisterNodeList(KPropertyObjectList& pList, char const* pName);
};

}  // namespace vynsdk_400
