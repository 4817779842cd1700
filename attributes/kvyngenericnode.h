// KVynGenericNode: a named scene object outside the node tree that carries
// only user properties, animatable per take; registered in one entity at a
// time. KVynGenericNodeProperties holds the kernel properties of its user
// properties.
#pragma once

#include "kernel/base/kerror.h"
#include "scene/kvynpropertyhandler.h"
#include "scene/kvyntakenodecontainer.h"

namespace vynsdk_400 {

class KVynEntity;
class KVynGenericNode;

class KVynGenericNodeProperties : public KVynPropertyHandler {
    KCLASSID_DECLARE(KVynGenericNodeProperties)

public:
    explicit KVynGenericNodeProperties(KVynTakeNodeContainer* pOwner);
    ~KVynGenericNodeProperties() override;

    using KObject::Is;

    void DefaultValueChanged(KVynUserProperty* pProperty) override;
    KVynObject* GetKVynObject() override;
    KVynGenericNode* GetKVynGenericNode();

private:
    KVynGenericNodeProperties(KVynGenericNodeProperties const&) = delete;
    KVynGenericNodeProperties& operator=(KVynGenericNodeProperties const&) = delete;

    KVynTakeNodeContainer* mOwner;
};

class KVynGenericNode : public KVynTakeNodeContainer {
public:
    enum EError { eError = 0, eErrorCount };

    KVynGenericNode(KVynSdkManager& pManager, char const* pName);
    ~KVynGenericNode() override;

    void Destruct() override;
    ENameSpace GetNameSpace() const override { return kNameSpaceUnprefixed; }
    KVynPropertyHandler* GetPropertyHandler() override;
    void FillPropertyList(void* pList) override;
    KString GetTypeName() override { return KString("GenericNode"); }
    KStringList GetTypeFlags() override;
    void PropertyAdded(KVynUserProperty* pProperty) override;
    void PropertyRemoved(KVynUserProperty* pProperty) override;
    void AddChannels(KVynTakeNode* pTakeNode) override;

    void PublishProperties();

    // Joins the entity or, with null, leaves the current one.
    bool SetEntity(KVynEntity* pEntity);
    KVynEntity* GetEntity() const { return mEntity; }
    // The entity going away drops the pointer without being called back.
    void ForgetEntity() { mEntity = nullptr; }

    KError& GetError() { return mError; }
    int GetLastErrorID() const { return mError.GetLastErrorID(); }
    char const* GetLastErrorString() const { return mError.GetLastErrorString(); }

private:
    KVynGenericNode(KVynGenericNode const&) = delete;
    KVynGenericNode& operator=(KVynGenericNode const&) = delete;

    KError mError;
    KVynEntity* mEntity;
    KVynGenericNodeProperties* mPropertyHandler;
    bool mDestructed;
};

}  // namespace vynsdk_400
