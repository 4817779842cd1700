// Node callbacks and events. A callback may unregister itself or others, or
// destroy the node, while an event is being delivered: deliveries walk a
// snapshot of the lists and stop as soon as the node is gone.
#include <vector>

#include "curves/kfcurvenode.h"

namespace {

struct Pair {
    kFCurveNodeCallback mFunction;
    void* mObject;
};

}  // namespace

void KFCurveNode::CallbackRegister(kFCurveNodeCallback pCallback, void* pObject) {
    if (!mCallback) mCallback = new KFCurveNodeCallback;
    mCallback->mCallbackFunctions.push_back(pCallback);
    mCallback->mCallbackObjects.push_back(pObject);
    for (KFCurveNodeCallback::Delivery* d = mCallback->mDelivery; d; d = d->mOuter) d->mChanged = true;
}

void KFCurveNode::CallbackUnregister(kFCurveNodeCallback pCallback, void* pObject) {
    if (!mCallback) return;
    std::vector<kFCurveNodeCallback>& lFunctions = mCallback->mCallbackFunctions;
    std::vector<void*>& lObjects = mCallback->mCallbackObjects;
    if (lFunctions.empty()) {
        // Freed only when no delivery is walking the record.
        if (!mCallback->mDelivery) CallbackFree();
        return;
    }
    for (size_t i = lFunctions.size(); i-- > 0;) {
        if (lFunctions[i] == pCallback && lObjects[i] == pObject) {
            lFunctions.erase(lFunctions.begin() + (long)i);
            lObjects.erase(lObjects.begin() + (long)i);
            for (KFCurveNodeCallback::Delivery* d = mCallback->mDelivery; d; d = d->mOuter) d->mChanged = true;
            break;
        }
    }
}

void KFCurveNode::CallbackFree() {
    if (!mCallback) return;
    for (KFCurveNodeCallback::Delivery* d = mCallback->mDelivery; d; d = d->mOuter) d->mAlive = false;
    delete mCallback;
    mCallback = nullptr;
}

namespace {

// Calls every pair of the snapshot with pEvent, first to last or last to
// first. A pair unregistered meanwhile is skipped. False when the node (or
// its record) went away during a call.
bool DeliverPairs(KFCurveNode* pNode, KFCurveNodeCallback* pRecord, KFCurveNodeEvent* pEvent, bool pFirstFirst) {
    std::vector<Pair> lSnapshot;
    lSnapshot.reserve(pRecord->mCallbackFunctions.size());
    for (size_t i = 0; i < pRecord->mCallbackFunctions.size(); ++i)
        lSnapshot.push_back(Pair{pRecord->mCallbackFunctions[i], pRecord->mCallbackObjects[i]});
    KFCurveNodeCallback::Delivery lDelivery{true, false, pRecord->mDelivery};
    pRecord->mDelivery = &lDelivery;
    size_t n = lSnapshot.size();
    for (size_t k = 0; k < n; ++k) {
        Pair const& lPair = lSnapshot[pFirstFirst ? k : n - 1 - k];
        if (lDelivery.mChanged) {
            bool lStill = false;
            for (size_t i = 0; i < pRecord->mCallbackFunctions.size() && !lStill; ++i)
                lStill = pRecord->mCallbackFunctions[i] == lPair.mFunction &&
                         pRecord->mCallbackObjects[i] == lPair.mObject;
            if (!lStill) continue;
        }
        if (lPair.mFunction) lPair.mFunction(pNode, pEvent, lPair.mObject);
        if (!lDelivery.mAlive) return false;
    }
    pRecord->mDelivery = lDelivery.mOuter;
    return true;
}

}  // namespace

void KFCurveNode::CallbackEnable(bool pEnable) {
    if (!mCallback || mCallback->mCallbackEnable == pEnable) return;
    if (pEnable && mCallback->mEvent.mEventCount > 0) {
        // Delivered from a copy: events raised by the callbacks start afresh.
        KFCurveNodeCallback* lRecord = mCallback;
        KFCurveNodeEvent lEvent = lRecord->mEvent;
        lRecord->mEvent.Clear();
        if (!DeliverPairs(this, lRecord, &lEvent, true)) return;
        if (mCallback != lRecord) return;
    }
    mCallback->mCallbackEnable = pEnable;
}

bool KFCurveNode::CallbackIsEnable() const { return mCallback ? mCallback->mCallbackEnable : true; }

void KFCurveNode::CallbackClear() {
    if (mCallback) mCallback->mEvent.Clear();
}

void KFCurveNode::CallbackAddEvent(int pWhat) {
    if (!mCallback) return;
    mCallback->mEvent.Add(pWhat);
    ++mUpdateId;
    if (!mCallback->mCallbackEnable) return;
    KFCurveNodeCallback* lRecord = mCallback;
    KFCurveNodeEvent lEvent = lRecord->mEvent;
    lRecord->mEvent.Clear();
    DeliverPairs(this, lRecord, &lEvent, false);
}

void KFCurveNode::DataUpdated(IData* pData) {
    if (!mCallback) return;
    KFCurveNodeEvent lEvent;
    lEvent.mEventType = KFCURVENODEEVENT_DATAUPDATED;
    lEvent.mEventCount = 1;
    lEvent.mData = pData;
    DeliverPairs(this, mCallback, &lEvent, false);
}
