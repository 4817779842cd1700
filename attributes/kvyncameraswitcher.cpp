/*
 * Keeps an owned list of camera names and exposes the active camera index as the value of a curve
 * on a take node. Adding and removing the channel act on the take passed in, while the index
 * accessors go through the attribute's node to that node's default take. The names and the curve
 * are independent, so changing one leaves the other alone.
 */
#include "attributes/kvyncameraswitcher.h"

#include <cstdint>

#include "attributes/kvynattributechannels.h"
#include "curves/kfcurve.h"
#include "scene/kvynnode.h"
#include "scene/kvyntakenode.h"

namespace vynsdk_400 {

namespace {
char const* const kCameraIndex = "Camera Index";
}

KVynCameraSwitcher::KVynCameraSwitcher(KVynSdkManager& pManager) : KVynNodeAttribute(pManager) {}

KVynCameraSwitcher::~KVynCameraSwitcher() { ClearCameraNames(); }

bool KVynCameraSwitcher::AddChannels(KVynTakeNode* pTakeNode) {
    KFCurveNode* lRoot = attributechannels::Root(pTakeNode);
    if (!lRoot) return false;
    return attributechannels::AddCurveChannel(lRoot, kCameraIndex, 1.0f, nullptr) != nullptr;
}

bool KVynCameraSwitcher::RemoveChannels(KVynTakeNode* pTakeNode) {
    KFCurveNode* lRoot = attributechannels::Root(pTakeNode);
    if (!lRoot) return false;
    attributechannels::RemoveChannel(lRoot, kCameraIndex);
    return true;
}

void KVynCameraSwitcher::SetDefaultCameraIndex(int pIndex) {
    KVynNode* lNode = GetNode();
    KVynTakeNode* lTake = lNode ? lNode->GetDefaultTakeNode() : nullptr;
    KFCurve* lCurve = lTake ? lTake->GetCameraIndex() : nullptr;
    if (lCurve) lCurve->SetValue(static_cast<float>(pIndex));
}

int KVynCameraSwitcher::GetDefaultCameraIndex() const {
    KVynNode* lNode = GetNode();
    KVynTakeNode* lTake = lNode ? lNode->GetDefaultTakeNode() : nullptr;
    KFCurve* lCurve = lTake ? lTake->GetCameraIndex() : nullptr;
    if (!lCurve) return 0;
    // The bounds are tested before the cast because converting an out-of-range double to int is
    // undefined: 2.9 reads as 2, 3e9 as INT32_MAX and NaN as 0.
    double const lValue = lCurve->GetValue();
    // Truncation toward zero; values beyond an int's range are pinned.
    if (!(lValue > -2147483648.0)) return lValue != lValue ? 0 : INT32_MIN;
    if (!(lValue < 2147483648.0)) return INT32_MAX;
    return static_cast<int>(lValue);
}

// Null is stored as an empty string, so GetCameraName can dereference every entry.
void KVynCameraSwitcher::AddCameraName(char const* pName) { mCameraNames.Add(new KString(pName ? pName : "")); }

char const* KVynCameraSwitcher::GetCameraName(int pIndex) const {
    if (pIndex < 0 || pIndex >= mCameraNames.GetCount()) return nullptr;
    return mCameraNames[pIndex]->ToChars();
}

void KVynCameraSwitcher::ClearCameraNames() {
    // The array holds raw pointers, so the strings must be deleted before Clear drops them.
    for (int i = mCameraNames.GetCount() - 1; i >= 0; --i) delete mCameraNames[i];
    mCameraNames.Clear();
}

}  // namespace vynsdk_400
