// A concrete property handler for the scene tests: it serves no object and
// counts default-value notifications.
#pragma once

#include "scene/kvynpropertyhandler.h"
#include "scene/kvynuserproperty.h"

namespace scenetest {

class CountingHandler : public vynsdk_400::KVynPropertyHandler {
public:
    void DefaultValueChanged(vynsdk_400::KVynUserProperty* pProperty) override {
        ++mChanges;
        mLast = pProperty;
    }
    vynsdk_400::KVynObject* GetKVynObject() override { return nullptr; }

    int mChanges = 0;
    vynsdk_400::KVynUserProperty* mLast = nullptr;
};

}  // namespace scenetest
