// KVynControlSetPlug: a scene object that exposes a control set as
// connectable properties (its property set), animated per take. A control
// set is written into it with KVynControlSet::ToPlug and rebuilt from it
// with KVynControlSet::FromPlug.
#pragma once

#include "kernel/base/kerror.h"
#include "scene/kvyntakenodecontainer.h"

namespace vynsdk_400 {

class KVynControlSetPlugProperties;

class KVynControlSetPlug : public KVynTakeNodeContainer {
public:
    enum EError { eError = 0, eErrorCount };

    // The name comes prefixed.
    KVynControlSetPlug(KVynSdkManager& pManager, char const* pName);
    ~KVynControlSetPlug() override;

    // ---- Virtual operations
    void Destruct() override;
    ENameSpace GetNameSpace() const override { return kNameSpaceControlSetPlug; }
    KVynPropertyHandler* GetPropertyHandler() override;
    // Appends the property set's properties, in its order, to a
    // KArrayTemplate<KProperty*>.
    void FillPropertyList(void* pList) override;
    KString GetTypeName() override { return KString("ControlSetPlug"); }
    KStringList GetTypeFlags() override;
    // The user property's kernel property is made in the property set
    // before the channels; on removal it goes after them.
    void PropertyAdded(KVynUserProperty* pProperty) override;
    void PropertyRemoved(KVynUserProperty* pProperty) override;
    // The channels of the property set's animatable properties.
    void AddChannels(KVynTakeNode* pTakeNode) override;

    KVynControlSetPlugProperties* GetControlSetPlugProperties() { return mPropertyHandler; }
    // Wraps every property of the set not wrapped yet in a user property of
    // the plug.
    void PublishProperties();

    KError& GetError() { return mError; }
    int GetLastErrorID() const { return mError.GetLastErrorID(); }
    char const* GetLastErrorString() const { return mError.GetLastErrorString(); }

private:
    KVynControlSetPlug(KVynControlSetPlug const&) = delete;
    KVynControlSetPlug& operator=(KVynControlSetPlug const&) = delete;

    KError mError;
    KVynControlSetPlugProperties* mPropertyHandler;  // owned
};

}  // namespace vynsdk_400
