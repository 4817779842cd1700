// KVynControlSetPlug: a scene object that exposes a control set as
// connectable properties, animated per take.
#pragma once

#include "kernel/base/kerror.h"
#include "scene/kvyntakenodecontainer.h"

namespace vynsdk_400 {

class KVynControlSetPlug : public KVynTakeNodeContainer {
public:
    enum EError { eInternalError = 0, eErrorCount };

    // The name comes prefixed.
    KVynControlSetPlug(KVynSdkManager& pManager, char const* pName);
    ~KVynControlSetPlug() override;

    ENameSpace GetNameSpace() const override { return kNameSpaceControlSetPlug; }
    KString GetTypeName() override { return KString("ControlSetPlug"); }
    KStringList GetTypeFlags() override;
    void AddChannels(KVynTakeNode* pTakeNode) override;

    KError& GetError() { return mError; }

private:
    KVynControlSetPlug(KVynControlSetPlug const&) = delete;
    KVynControlSetPlug& operator=(KVynControlSetPlug const&) = delete;

    KError mError;
};

}  // namespace vynsdk_400
