// KVynMarker: a visible point of a motion-capture or rigging setup. Its type
// decides its channels: an optical marker has an occlusion channel, an IK
// effector the two IK reach channels.
#pragma once

#include <cstdint>

#include "attributes/kvyncolor.h"
#include "attributes/kvynmarkerproperties.h"
#include "kernel/math/kvynvector4.h"
#include "scene/kvynnodeattribute.h"

class KFCurve;

namespace vynsdk_400 {

class KVynMarker : public KVynNodeAttribute, public KVynMarkerTypes {
public:
    enum EType : int32_t { eStandard = 0, eOptical = 1, eIK_Effector = 2, eFK_Effector = 3 };

    explicit KVynMarker(KVynSdkManager& pManager);
    ~KVynMarker() override;

    EAttributeType GetAttributeType() const override { return eMarker; }
    bool AddChannels(KVynTakeNode* pTakeNode) override;
    bool RemoveChannels(KVynTakeNode* pTakeNode) override;
    // "Marker", "OpticalMarker", "IKEffector", "FKEffector"; "Marker" for
    // anything else.
    KString GetTypeName() override;
    KStringList GetTypeFlags() override;
    // Appends the set's properties to a KArrayTemplate<KProperty*>.
    void FillPropertyList(void* pList) override;
    KVynMarkerProperties* GetPropertyHandler() const { return mProperties; }

    void Reset();
    // An attached marker is detached and attached again so its channels
    // follow the type.
    void SetType(EType pType);
    EType GetType() const { return mType; }

    void SetLook(ELook pLook) { mProperties->LookSet(pLook); }
    ELook GetLook() const { return mProperties->LookGet(); }
    void SetSize(double pSize) { mProperties->SizeSet(pSize); }
    double GetSize() const { return mProperties->SizeGet(); }
    // Red, green and blue are kept; the alpha read back is 1.
    void SetColor(KVynColor const& pColor);
    KVynColor GetColor() const;
    void SetDefaultColor(KVynColor& pColor) { SetColor(pColor); }
    void GetDefaultColor(KVynColor& pColor) const { pColor = GetColor(); }
    void SetShowLabel(bool pShow) { mProperties->ShowLabelSet(pShow); }
    bool GetShowLabel() const { return mProperties->ShowLabelGet(); }
    // x, y and z are kept; the fourth component read back is 1.
    void SetIKPivot(KVynVector4 const& pPivot);
    KVynVector4 GetIKPivot() const;

    // Default values of the type's channels in the node's default take.
    // A marker of another type, or without node, reads 0 and stores nothing.
    double GetDefaultOcclusion() const;
    void SetDefaultOcclusion(double pValue);
    double GetDefaultIKReachTranslation() const;
    void SetDefaultIKReachTranslation(double pValue);
    double GetDefaultIKReachRotation() const;
    void SetDefaultIKReachRotation(double pValue);

    // Look, size, colour and label; not the type nor the IK pivot.
    KVynMarker& operator=(KVynMarker& pOther);

private:
    KVynMarker(KVynMarker const&) = delete;

    enum EChannel { eChannelOcclusion, eChannelIKReachTranslation, eChannelIKReachRotation };
    // The default take's curve of a channel when the type has it, or null.
    KFCurve* DefaultCurve(EChannel pChannel) const;

    EType mType;
    KVynMarkerProperties* mProperties;  // owned
};

}  // namespace vynsdk_400
