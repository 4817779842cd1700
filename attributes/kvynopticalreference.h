// KVynOpticalReference: marks a node as an optical reference; no data, no
// channels.
#pragma once

#include "scene/kvynnodeattribute.h"

namespace vynsdk_400 {

class KVynOpticalReference : public KVynNodeAttribute {
public:
    explicit KVynOpticalReference(KVynSdkManager& pManager) : KVynNodeAttribute(pManager) {}
    ~KVynOpticalReference() override {}

    EAttributeType GetAttributeType() const override { return eOpticalReference; }
    KString GetTypeName() override { return KString("Optical"); }
    KStringList GetTypeFlags() override;

    KVynOpticalReference& operator=(KVynOpticalReference&) { return *this; }

private:
    KVynOpticalReference(KVynOpticalReference const&) = delete;
};

}  // namespace vynsdk_400
