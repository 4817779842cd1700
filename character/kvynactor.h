// KVynActor: the motion-capture body that can drive a character. It takes a
// marker set as input and scales each of its 21 body parts. The input is
// not owned; a marker set that goes clears it.
#pragma once

#include <cstdint>

#include "character/kvynmarkerset.h"
#include "kernel/math/kvynvector4.h"
#include "scene/kvynobject.h"

namespace vynsdk_400 {

class KVynActor : public KVynObject {
public:
    enum { kBodyPartCount = kActorBodyPartCount };

    // The name comes prefixed.
    KVynActor(KVynSdkManager& pManager, char const* pName);
    ~KVynActor() override;

    ENameSpace GetNameSpace() const override { return kNameSpaceActor; }

    // No input, every scale (1, 1, 1, 1).
    void Reset();

    // Shared, not owned; null clears it.
    void SetInputMarkerSet(KVynMarkerSet* pSet);
    KVynMarkerSet* GetInputMarkerSet() const { return mInputMarkerSet; }

    // A part outside 0 to 20 is ignored by the setter and reads (1, 1, 1, 1).
    void SetScale(EActorBodyPart pPart, KVynVector4 const& pScale);
    KVynVector4 GetScale(EActorBodyPart pPart) const;

    // Names as the object's assignment, then the input (shared) and the
    // scales.
    KVynActor& operator=(KVynActor const& pOther);

private:
    friend class KVynMarkerSet;
    KVynActor(KVynActor const&) = delete;

    // The input set is being destroyed.
    void MarkerSetGone(KVynMarkerSet* pSet);

    KVynMarkerSet* mInputMarkerSet;  // shared, not owned
    int32_t mInputSlot;              // place among the input set's actors
    KVynVector4 mScales[kBodyPartCount];
};

}  // namespace vynsdk_400
