/*
 * Connects a generic node's user properties to a property handler and its membership to an
 * entity's use-counted list. The node creates the handler and passes it to inherited helpers for
 * property and channel work, while the handler forwards default value changes back to its owner.
 * SetEntity keeps the node's entity pointer and the entity's list in step, and the destructor
 * leaves the entity before it disposes of the handler.
 */
#include "attributes/kvyngenericnode.h"

#include "attributes/kvynentity.h"
#include "kernel/containers/karraytemplate.h"
#include "object/kproperty.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

KCLASSID_IMPLEMENT(KVynGenericNodeProperties, KVynPropertyHandler, "KVynGenericNodeProperties", -1)

KVynGenericNodeProperties::KVynGenericNodeProperties(KVynTakeNodeContainer* pOwner) : mOwner(pOwner) {}

KVynGenericNodeProperties::~KVynGenericNodeProperties() {}

void KVynGenericNodeProperties::DefaultValueChanged(KVynUserProperty* pProperty) {
    if (mOwner) mOwner->PropertyDefaultValueChanged(pProperty);
}

KVynObject* KVynGenericNodeProperties::GetKVynObject() { return mOwner; }

// The cast is unchecked: it holds only when the handler was built with a KVynGenericNode as owner,
// as that class's constructor does.
KVynGenericNode* KVynGenericNodeProperties::GetKVynGenericNode() { return static_cast<KVynGenericNode*>(mOwner); }

namespace {
// Indexed by EError; a code added there without a text here would leave a null entry.
char const* const kGenericNodeErrorTexts[KVynGenericNode::eErrorCount] = {"Error"};
}

KVynGenericNode::KVynGenericNode(KVynSdkManager& pManager, char const* pName)
    : KVynTakeNodeContainer(pManager, pName, &mError),
      mError(kGenericNodeErrorTexts, eErrorCount),
      mEntity(nullptr),
      mPropertyHandler(nullptr),
      mDestructed(false) {
    mPropertyHandler = new KVynGenericNodeProperties(this);
    Init();
}

KVynGenericNode::~KVynGenericNode() {
    if (mEntity) SetEntity(nullptr);
    // Once Destruct has run, the handler's own Destruct was already called, so it is deleted
    // directly instead of going through Destroy.
    if (mDestructed)
        delete mPropertyHandler;
    else
        mPropertyHandler->Destroy(0);
    mPropertyHandler = nullptr;
}

void KVynGenericNode::Destruct() {
    if (mDestructed) return;
    mDestructed = true;
    mPropertyHandler->Destruct();
}

KVynPropertyHandler* KVynGenericNode::GetPropertyHandler() { return mPropertyHandler; }

void KVynGenericNode::FillPropertyList(void* pList) { FillPropertyListFrom(mPropertyHandler, pList); }

KStringList KVynGenericNode::GetTypeFlags() {
    KStringList lFlags;
    lFlags.Add("GenericNode");
    return lFlags;
}

void KVynGenericNode::PropertyAdded(KVynUserProperty* pProperty) { HandlerPropertyAdded(mPropertyHandler, pProperty); }

void KVynGenericNode::PropertyRemoved(KVynUserProperty* pProperty) { HandlerPropertyRemoved(mPropertyHandler, pProperty); }

void KVynGenericNode::AddChannels(KVynTakeNode* pTakeNode) { AddAnimatableChannels(mPropertyHandler, pTakeNode); }

void KVynGenericNode::PublishProperties() { PublishPropertiesOf(mPropertyHandler); }

bool KVynGenericNode::SetEntity(KVynEntity* pEntity) {
    // Setting the current entity again must not add a second use, since leaving gives back only
    // one.
    if (pEntity == mEntity) return true;
    if (mEntity) mEntity->RemoveGenericNode(this);
    mEntity = pEntity;
    if (mEntity) mEntity->AddGenericNode(this);
    return true;
}

}  // namespace vynsdk_400
