// KVynCamera: the attribute of a camera node. Its animated settings (field
// of view, optical centre, roll, turntable, background colour) live as
// channels in every take of the node; the default take's curves hold their
// default values.
#pragma once

#include <cstdint>

#include "attributes/kvyncolor.h"
#include "kernel/math/kvynvector4.h"
#include "scene/kvynnodeattribute.h"

namespace vynsdk_400 {

class KVynCamera : public KVynNodeAttribute {
public:
    enum ECameraProjectionType : int32_t { ePerspective = 0, eOrthogonal = 1 };

    explicit KVynCamera(KVynSdkManager& pManager);
    ~KVynCamera() override;

    EAttributeType GetAttributeType() const override { return eCamera; }
    bool AddChannels(KVynTakeNode* pTakeNode) override;
    bool RemoveChannels(KVynTakeNode* pTakeNode) override;
    KString GetTypeName() override { return KString("Camera"); }
    KStringList GetTypeFlags() override;

    // The settings of a new camera.
    void Reset();

    void SetProjectionType(ECameraProjectionType pType) { mProjectionType = pType; }
    ECameraProjectionType GetProjectionType() const { return mProjectionType; }
    // Degrees, kept within [1, 179].
    void SetAngleOfView(double pAngle);
    double GetAngleOfView() const { return mAngleOfView; }
    // At least 0.001; the far plane is kept at or beyond the near plane.
    void SetNearPlane(double pDistance);
    double GetNearPlane() const { return mNearPlane; }
    void SetFarPlane(double pDistance);
    double GetFarPlane() const { return mFarPlane; }
    // The default translation of the node; nothing when detached.
    void SetPosition(KVynVector4 const& pPosition);
    KVynVector4 GetPosition() const;
    void SetUpVector(KVynVector4 const& pVector) { mUpVector = pVector; }
    KVynVector4 GetUpVector() const { return mUpVector; }
    void SetDefaultBackgroundColor(KVynColor const& pColor) { mBackgroundColor = pColor; }
    KVynColor GetDefaultBackgroundColor() const { return mBackgroundColor; }

    KVynCamera& operator=(KVynCamera& pOther);

private:
    KVynCamera(KVynCamera const&) = delete;

    ECameraProjectionType mProjectionType;
    double mAngleOfView;
    double mNearPlane;
    double mFarPlane;
    KVynVector4 mUpVector;
    KVynColor mBackgroundColor;
};

}  // namespace vynsdk_400
