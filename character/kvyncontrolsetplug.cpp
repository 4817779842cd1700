/*
 * Implements the plug as a thin shell around one property handler, which holds the actual
 * properties. The constructor makes the handler, the destructor destroys it, and the property and
 * channel calls in between are passed on with it to helpers.
 */
#include "character/kvyncontrolsetplug.h"

#include "character/kvyncontrolsetplugproperties.h"

namespace vynsdk_400 {

namespace {
char const* const kControlSetPlugErrorTexts[KVynControlSetPlug::eErrorCount] = {"Error"};
}

KVynControlSetPlug::KVynControlSetPlug(KVynSdkManager& pManager, char const* pName)
    : KVynTakeNodeContainer(pManager, pName, &mError),
      mError(kControlSetPlugErrorTexts, eErrorCount),
      mPropertyHandler(new KVynControlSetPlugProperties(this)) {
    // Runs last, when the error object and the property handler both exist.
    Init();
}

KVynControlSetPlug::~KVynControlSetPlug() {
    if (mPropertyHandler) mPropertyHandler->Destroy(0);
    mPropertyHandler = nullptr;
}

// Passes the call to the handler but keeps the pointer; the handler itself is given up in the
// destructor.
void KVynControlSetPlug::Destruct() {
    if (mPropertyHandler) mPropertyHandler->Destruct();
}

KVynPropertyHandler* KVynControlSetPlug::GetPropertyHandler() { return mPropertyHandler; }

void KVynControlSetPlug::FillPropertyList(void* pList) { FillPropertyListFrom(mPropertyHandler, pList); }

KStringList KVynControlSetPlug::GetTypeFlags() {
    KStringList lFlags;
    lFlags.Add("ControlSetPlug");
    return lFlags;
}

void KVynControlSetPlug::PropertyAdded(KVynUserProperty* pProperty) {
    HandlerPropertyAdded(mPropertyHandler, pProperty);
}

void KVynControlSetPlug::PropertyRemoved(KVynUserProperty* pProperty) {
    HandlerPropertyRemoved(mPropertyHandler, pProperty);
}

void KVynControlSetPlug::AddChannels(KVynTakeNode* pTakeNode) { AddAnimatableChannels(mPropertyHandler, pTakeNode); }

void KVynControlSetPlug::PublishProperties() { PublishPropertiesOf(mPropertyHandler); }

}  // namespace vynsdk_400
