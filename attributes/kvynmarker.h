// KVynMarker: a visible point of a motion-capture or rigging setup. Its type
// decides its channels: an optical marker has an occlusion channel, an IK
// effector the two IK reach channels.
#pragma once

#include <cstdint>

#include "attributes/kvyncolor.h"
#include "kernel/math/kvynvector4.h"
#include "scene/kvynnodeattribute.h"

namespace vynsdk_400 {

class KVynMarker : public KVynNodeAttribute {
public:
    enum EType : int32_t { eStandard = 0, eOptical = 1, eIK_Effector = 2, eFK_Effector = 3 };
    enum ELook : int32_t { eCube = 0, eHardCross, eLightCross, eSphere };

    explicit KVynMarker(KVynSdkManager& pManager);
    ~KVynMarker() override;

    EAttributeType GetAttributeType() const override { return eMarker; }
    bool AddChannels(KVynTakeNode* pTakeNode) override;
    bool RemoveChannels(KVynTakeNode* pTakeNode) override;
    // "Marker", "OpticalMarker", "IKEffector", "FKEffector"; "Marker" for
    // anything else.
    KString GetTypeName() override;
    KStringList GetTypeFlags() override;

    void Reset();
    // An attached marker is detached and attached again so its channels
    // follow the type.
    void SetType(EType pType);
    EType GetType() const { return mType; }

    void SetLook(ELook pLook) { mLook = pLook; }
    ELook GetLook() const { return mLook; }
    void SetSize(double pSize) { mSize = pSize; }
    double GetSize() const { return mSize; }
    void SetColor(KVynColor const& pColor) { mColor = pColor; }
    KVynColor GetColor() const { return mColor; }
    void SetShowLabel(bool pShow) { mShowLabel = pShow; }
    bool GetShowLabel() const { return mShowLabel; }
    void SetIKPivot(KVynVector4 const& pPivot) { mIKPivot = pPivot; }
    KVynVector4 GetIKPivot() const { return mIKPivot; }

    // Look, size, colour and label; not the type nor the IK pivot.
    KVynMarker& operator=(KVynMarker& pOther);

private:
    KVynMarker(KVynMarker const&) = delete;

    EType mType;
    ELook mLook;
    double mSize;
    KVynColor mColor;
    bool mShowLabel;
    KVynVector4 mIKPivot;
};

}  // namespace vynsdk_400
