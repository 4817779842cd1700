#include <gtest/gtest.h>

#include <vector>

#include "curves/kfcurvenode.h"
#include "tests/curves/curvenodetreesupport.h"

using namespace nodetest;

namespace {

// Records every delivery: which listener, what it saw.
struct Listener {
    std::vector<int>* mOrder = nullptr;
    int mId = 0;
    int mCalls = 0;
    KFCurveNodeEvent mLast;
    // Optional action run on delivery.
    void (*mAction)(KFCurveNode*, KFCurveNodeEvent*, Listener*) = nullptr;
    KFCurveNode** mNodeSlot = nullptr;
    Listener* mOther = nullptr;

    static void Callback(KFCurveNode* pNode, KFCurveNodeEvent* pEvent, void* pObject) {
        Listener* lSelf = static_cast<Listener*>(pObject);
        ++lSelf->mCalls;
        lSelf->mLast = *pEvent;
        if (lSelf->mOrder) lSelf->mOrder->push_back(lSelf->mId);
        if (lSelf->mAction) lSelf->mAction(pNode, pEvent, lSelf);
    }
};

}  // namespace

TEST(KFCurveNodeCallback, DisabledEventsArriveAsOneWhenEnabled) {
    Listener l;  // outlives the node, which reports its destruction
    NodePtr n(KFCurveNodeCreate("T"));
    n->CallbackRegister(&Listener::Callback, &l);
    EXPECT_TRUE(n->CallbackIsEnable());
    n->CallbackEnable(false);
    EXPECT_FALSE(n->CallbackIsEnable());
    int lId = n->GetNodeUpdateId();
    n->TimeWarpSet(KFCurveNodeCreate("warp"));
    n->FCurveSet(KFCurveCreate(), true);
    EXPECT_EQ(l.mCalls, 0);
    EXPECT_EQ(n->GetNodeUpdateId(), lId + 2);
    n->CallbackEnable(true);
    ASSERT_EQ(l.mCalls, 1);
    EXPECT_EQ(l.mLast.mEventType, KFCURVENODEEVENT_FCURVE | KFCURVENODEEVENT_TIMEWARP);
    EXPECT_EQ(l.mLast.mEventCount, 2);
    n->CallbackEnable(true);  // no change: nothing delivered again
    EXPECT_EQ(l.mCalls, 1);
    // Enabled, each event is delivered at once, on its own.
    n->CallbackAddEvent(KFCURVENODEEVENT_CTRLCURVE);
    EXPECT_EQ(l.mCalls, 2);
    EXPECT_EQ(l.mLast.mEventType, KFCURVENODEEVENT_CTRLCURVE);
    EXPECT_EQ(l.mLast.mEventCount, 1);
    n->TimeWarpSet(nullptr);
}

TEST(KFCurveNodeCallback, DeliveryOrders) {
    std::vector<int> lOrder;
    Listener a, b, c;
    a.mOrder = b.mOrder = c.mOrder = &lOrder;
    a.mId = 1, b.mId = 2, c.mId = 3;
    NodePtr n(KFCurveNodeCreate("T"));
    n->CallbackRegister(&Listener::Callback, &a);
    n->CallbackRegister(&Listener::Callback, &b);
    n->CallbackRegister(&Listener::Callback, &c);
    n->CallbackAddEvent(KFCURVENODEEVENT_FCURVE);
    EXPECT_EQ(lOrder, (std::vector<int>{3, 2, 1}));  // last registered first
    lOrder.clear();
    n->CallbackEnable(false);
    n->CallbackAddEvent(KFCURVENODEEVENT_FCURVE);
    n->CallbackEnable(true);
    EXPECT_EQ(lOrder, (std::vector<int>{1, 2, 3}));  // pending ones: first registered first
    lOrder.clear();
    // DataUpdated: its own event, whatever the state and the pending record.
    n->CallbackEnable(false);
    n->CallbackAddEvent(KFCURVENODEEVENT_TIMEWARP);
    int lData = 0;
    n->DataUpdated(reinterpret_cast<IData*>(&lData));
    EXPECT_EQ(lOrder, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(a.mLast.mEventType, KFCURVENODEEVENT_DATAUPDATED);
    EXPECT_EQ(a.mLast.mEventCount, 1);
    EXPECT_EQ(a.mLast.mData, &lData);
    lOrder.clear();
    n->CallbackEnable(true);
    EXPECT_EQ(a.mLast.mEventType, KFCURVENODEEVENT_TIMEWARP);
    EXPECT_EQ(lOrder.size(), 3u);
}

TEST(KFCurveNodeCallback, UnregisterRemovesTheLastEqualPairAndFreesAnEmptyRecord) {
    Listener a, b;
    NodePtr n(KFCurveNodeCreate("T"));
    n->CallbackRegister(&Listener::Callback, &a);
    n->CallbackRegister(&Listener::Callback, &b);
    n->CallbackRegister(&Listener::Callback, &a);
    n->CallbackUnregister(&Listener::Callback, &a);
    n->CallbackAddEvent(KFCURVENODEEVENT_FCURVE);
    EXPECT_EQ(a.mCalls, 1);
    EXPECT_EQ(b.mCalls, 1);
    n->CallbackUnregister(&Listener::Callback, &a);
    n->CallbackUnregister(&Listener::Callback, &b);
    n->CallbackEnable(false);  // the record is still there, empty
    EXPECT_FALSE(n->CallbackIsEnable());
    n->CallbackUnregister(&Listener::Callback, &b);  // nothing registered: freed
    EXPECT_TRUE(n->CallbackIsEnable());
    int lId = n->GetNodeUpdateId();
    n->CallbackAddEvent(KFCURVENODEEVENT_FCURVE);  // no record: no event, no count
    EXPECT_EQ(n->GetNodeUpdateId(), lId);
}

TEST(KFCurveNodeCallback, CallbacksMayUnregisterDuringDelivery) {
    std::vector<int> lOrder;
    Listener a, b, c;
    a.mOrder = b.mOrder = c.mOrder = &lOrder;
    a.mId = 1, b.mId = 2, c.mId = 3;
    NodePtr n(KFCurveNodeCreate("T"));
    // c runs first and takes a out; then b takes itself out.
    c.mOther = &a;
    c.mAction = [](KFCurveNode* pNode, KFCurveNodeEvent*, Listener* pSelf) {
        pNode->CallbackUnregister(&Listener::Callback, pSelf->mOther);
    };
    b.mAction = [](KFCurveNode* pNode, KFCurveNodeEvent*, Listener* pSelf) {
        pNode->CallbackUnregister(&Listener::Callback, pSelf);
    };
    n->CallbackRegister(&Listener::Callback, &a);
    n->CallbackRegister(&Listener::Callback, &b);
    n->CallbackRegister(&Listener::Callback, &c);
    n->CallbackAddEvent(KFCURVENODEEVENT_FCURVE);
    EXPECT_EQ(lOrder, (std::vector<int>{3, 2}));
    lOrder.clear();
    n->CallbackAddEvent(KFCURVENODEEVENT_FCURVE);
    EXPECT_EQ(lOrder, (std::vector<int>{3}));
    // The last one leaves and frees the record from inside its own call.
    lOrder.clear();
    c.mAction = [](KFCurveNode* pNode, KFCurveNodeEvent*, Listener* pSelf) {
        pNode->CallbackUnregister(&Listener::Callback, pSelf);
        pNode->CallbackUnregister(&Listener::Callback, pSelf);
    };
    n->CallbackAddEvent(KFCURVENODEEVENT_FCURVE);
    EXPECT_EQ(lOrder, (std::vector<int>{3}));
    n->CallbackAddEvent(KFCURVENODEEVENT_FCURVE);
    EXPECT_EQ(lOrder, (std::vector<int>{3}));
}

TEST(KFCurveNodeCallback, CallbacksMayDestroyTheNodeDuringDelivery) {
    // Under the sanitizers: nothing of the node is touched once it is gone.
    for (bool lPending : {false, true}) {
        KFCurveNode* n = MakeXYZ("T");
        std::vector<int> lOrder;
        Listener lFirst, lKiller;
        lFirst.mOrder = lKiller.mOrder = &lOrder;
        lFirst.mId = 1, lKiller.mId = 2;
        KFCurveNode* lSlot = n;
        lKiller.mNodeSlot = &lSlot;
        lKiller.mAction = [](KFCurveNode*, KFCurveNodeEvent* pEvent, Listener* pSelf) {
            if (!(pEvent->mEventType & KFCURVENODEEVENT_FCURVE) || !*pSelf->mNodeSlot) return;
            KFCurveNode* lNode = *pSelf->mNodeSlot;
            *pSelf->mNodeSlot = nullptr;
            lNode->Destroy();
        };
        // The killer is registered last: the others would run after it.
        n->CallbackRegister(&Listener::Callback, &lFirst);
        n->CallbackRegister(&Listener::Callback, &lKiller);
        n->CallbackRegister(&Listener::Callback, &lFirst);
        n->CallbackRegister(&Listener::Callback, &lKiller);
        if (lPending) {
            n->CallbackEnable(false);
            n->CallbackAddEvent(KFCURVENODEEVENT_FCURVE);
            n->CallbackEnable(true);
        } else {
            n->CallbackAddEvent(KFCURVENODEEVENT_FCURVE);
        }
        EXPECT_EQ(lSlot, nullptr);
        if (lPending) {
            // Still disabled while the pending event goes out: the destroy
            // event is not delivered, and nobody is called after the killer.
            EXPECT_EQ(lOrder, (std::vector<int>{1, 2}));
        } else {
            // The destroy event reaches everyone from inside the killing
            // call; the outer delivery then stops.
            EXPECT_EQ(lOrder, (std::vector<int>{2, 2, 1, 2, 1}));
            EXPECT_EQ(lFirst.mLast.mEventType & KFCURVENODEEVENT_DESTROY, KFCURVENODEEVENT_DESTROY);
        }
    }
}
