#include "attributes/kvyncamera.h"

#include <cmath>

#include "attributes/kvynattributechannels.h"
#include "curves/kfcurvenode.h"
#include "scene/kvynnode.h"

namespace vynsdk_400 {

namespace {

struct CurveChannel {
    char const* mName;
    float mDefault;
    float mColor[3];
};
CurveChannel const kChannels[] = {
    {"FieldOfView", 25.115f, {0.55f, 0.55f, 0.81f}},  {"FieldOfViewX", 40.0f, {0.06f, 0.06f, 0.94f}},
    {"FieldOfViewY", 40.0f, {0.04f, 0.04f, 0.4f}},    {"OpticalCenterX", 0.0f, {0.5f, 0.88f, 0.73f}},
    {"OpticalCenterY", 0.0f, {0.13f, 0.56f, 0.34f}},  {"Roll", 0.0f, {0.13f, 0.18f, 0.4f}},
    {"TurnTable", 0.0f, {0.4f, 0.13f, 0.18f}},
};
char const* const kBackgroundColor = "BackgroundColor (Color)";

double Clamp(double pValue, double pMin, double pMax) {
    return pValue < pMin ? pMin : (pValue > pMax ? pMax : pValue);
}

}  // namespace

KVynCamera::KVynCamera(KVynSdkManager& pManager) : KVynNodeAttribute(pManager) { Reset(); }

KVynCamera::~KVynCamera() {}

KStringList KVynCamera::GetTypeFlags() {
    KStringList lFlags;
    lFlags.Add("Camera");
    return lFlags;
}

void KVynCamera::Reset() {
    SetPosition(KVynVector4(0.0, 0.0, -50.0, 1.0));
    mUpVector = KVynVector4(0.0, 1.0, 0.0, 1.0);
    mProjectionType = ePerspective;
    // The angle of a 35 mm lens over the default 0.612 inch film height.
    mAngleOfView = 2.0 * std::atan(0.612 * 25.4 / 70.0) * 57.29577951308232;
    mNearPlane = 10.0;
    mFarPlane = 4000.0;
    mBackgroundColor = KVynColor(0.0, 0.0, 0.0, 1.0);
}

void KVynCamera::SetAngleOfView(double pAngle) { mAngleOfView = Clamp(pAngle, 1.0, 179.0); }

void KVynCamera::SetNearPlane(double pDistance) {
    mNearPlane = Clamp(pDistance, 0.001, 600000.0);
    if (mFarPlane < mNearPlane) mFarPlane = mNearPlane;
}

void KVynCamera::SetFarPlane(double pDistance) {
    mFarPlane = Clamp(pDistance, 0.001, 600000.0);
    if (mNearPlane > mFarPlane) mNearPlane = mFarPlane;
}

void KVynCamera::SetPosition(KVynVector4 const& pPosition) {
    if (GetNode()) GetNode()->SetDefaultT(pPosition);
}

KVynVector4 KVynCamera::GetPosition() const {
    KVynVector4 lPosition;
    if (GetNode()) GetNode()->GetDefaultT(lPosition);
    return lPosition;
}

bool KVynCamera::AddChannels(KVynTakeNode* pTakeNode) {
    KFCurveNode* lRoot = attributechannels::Root(pTakeNode);
    if (!lRoot) return false;
    for (CurveChannel const& lChannel : kChannels)
        attributechannels::AddCurveChannel(lRoot, lChannel.mName, lChannel.mDefault, lChannel.mColor);
    float const lBackground[3] = {static_cast<float>(mBackgroundColor.mRed),
                                  static_cast<float>(mBackgroundColor.mGreen),
                                  static_cast<float>(mBackgroundColor.mBlue)};
    attributechannels::AddVectorChannel(lRoot, kBackgroundColor, lBackground);
    return true;
}

bool KVynCamera::RemoveChannels(KVynTakeNode* pTakeNode) {
    KFCurveNode* lRoot = attributechannels::Root(pTakeNode);
    if (!lRoot) return false;
    for (CurveChannel const& lChannel : kChannels) attributechannels::RemoveChannel(lRoot, lChannel.mName);
    attributechannels::RemoveChannel(lRoot, kBackgroundColor);
    return true;
}

KVynCamera& KVynCamera::operator=(KVynCamera& pOther) {
    if (&pOther == this) return *this;
    mUpVector = pOther.mUpVector;
    mProjectionType = pOther.mProjectionType;
    mAngleOfView = pOther.mAngleOfView;
    mNearPlane = pOther.mNearPlane;
    mFarPlane = pOther.mFarPlane;
    mBackgroundColor = pOther.mBackgroundColor;
    return *this;
}

}  // namespace vynsdk_400
