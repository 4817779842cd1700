// KVynActor: the body that drives a character from motion capture, fed by
// a marker set.
#pragma once

#include "scene/kvynobject.h"

namespace vynsdk_400 {

class KVynMarkerSet;

class KVynActor : public KVynObject {
public:
    enum { kBodyPartCount = 21 };

    // The name comes prefixed.
    KVynActor(KVynSdkManager& pManager, char const* pName);
    ~KVynActor() override;

    ENameSpace GetNameSpace() const override { return kNameSpaceActor; }

    void Reset();
    void SetInputMarkerSet(KVynMarkerSet* pSet) { mInputMarkerSet = pSet; }
    KVynMarkerSet* GetInputMarkerSet() const { return mInputMarkerSet; }

private:
    KVynActor(KVynActor const&) = delete;
    KVynActor& operator=(KVynActor const&) = delete;

    KVynMarkerSet* mInputMarkerSet;  // shared, not owned
};

}  // namespace vynsdk_400
