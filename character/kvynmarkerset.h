// KVynMarkerSet: the optical markers that feed an actor, grouped by body
// part.
#pragma once

#include "scene/kvynobject.h"

namespace vynsdk_400 {

class KVynMarkerSet : public KVynObject {
public:
    // The name comes prefixed.
    KVynMarkerSet(KVynSdkManager& pManager, char const* pName);
    ~KVynMarkerSet() override;

    ENameSpace GetNameSpace() const override { return kNameSpaceMarkerSet; }

    void Reset() {}

private:
    KVynMarkerSet(KVynMarkerSet const&) = delete;
    KVynMarkerSet& operator=(KVynMarkerSet const&) = delete;
};

}  // namespace vynsdk_400
