#include "object/kplug.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <map>
#include <thread>
#include <string>
#include <vector>

#include "object/kclassidfilter.h"
#include "object/kdataplug.h"
#include "object/khdlmanager.h"
#include "object/kplugdeathwatch.h"

namespace {

std::vector<std::string>* gTrace = nullptr;
std::map<KPlug*, std::string>* gNames = nullptr;

std::string NameOf(KPlug* pPlug) {
    if (!pPlug) return "-";
    auto lIt = gNames->find(pPlug);
    return lIt == gNames->end() ? "?" : lIt->second;
}

// Records every plug notification as "receiver:code:index:partner[:third]".
class TracePlug : public KPlug {
public:
    explicit TracePlug(std::string const& pName) { (*gNames)[this] = pName; }
    ~TracePlug() override { gNames->erase(this); }

    bool PlugNotify(KPlugCallstack* pStack, kPlugAction pAction, KPlug* pPlug, int pIndex, KPlug* pOther,
                    kConnectionType pType, KPlug* pThird) override {
        if (mRecord) {
            std::string lLine = NameOf(pPlug) + ":" + std::to_string(pAction) + ":" + std::to_string(pIndex) + ":" +
                                NameOf(pOther);
            if (pThird) lLine += ":" + NameOf(pThird);
            gTrace->push_back(lLine);
        }
        if (pAction == mVetoCode) return false;
        if (pAction == mDestroyOnCode && mDestroyTarget) {
            KPlug* lTarget = mDestroyTarget;
            mDestroyTarget = nullptr;
            lTarget->Destroy(0);
        }
        return KPlug::PlugNotify(pStack, pAction, pPlug, pIndex, pOther, pType, pThird);
    }

    bool mRecord = true;
    int mVetoCode = -1;
    int mDestroyOnCode = -1;
    KPlug* mDestroyTarget = nullptr;
};

// Its sub-plugs made on demand are traced as "<owner>/sub".
class TraceOwner : public TracePlug {
public:
    using TracePlug::TracePlug;
    KPlug* SubPlugInstanciate(KPlugFilter*) override {
        TracePlug* lSub = new TracePlug(NameOf(this) + "/sub");
        lSub->Construct(nullptr);
        return lSub;
    }
};

// Accepts the traced plugs whose name starts with a prefix.
class NameFilter : public KPlugFilter {
public:
    explicit NameFilter(std::string pPrefix) : mPrefix(std::move(pPrefix)) {}
    bool Is(KPlug* pPlug) const override { return NameOf(pPlug).compare(0, mPrefix.size(), mPrefix) == 0; }
    bool IsEqual(KPlugFilter* pOther) const override { return pOther == this; }
    std::string mPrefix;
};

class PlugTest : public ::testing::Test {
protected:
    void SetUp() override {
        gTrace = &mTrace;
        gNames = &mNames;
    }
    void TearDown() override {
        for (KPlug* lPlug : mOwned) lPlug->Destroy(0);
        // After the plugs: their sub-plugs test against these filters to the end.
        for (KPlug* lFilter : mFilters) lFilter->Destroy(0);
        gTrace = nullptr;
        gNames = nullptr;
    }
    TracePlug* Make(std::string const& pName) {
        TracePlug* lPlug = new TracePlug(pName);
        mOwned.push_back(lPlug);
        return lPlug;
    }
    TraceOwner* MakeOwner(std::string const& pName) {
        TraceOwner* lPlug = new TraceOwner(pName);
        mOwned.push_back(lPlug);
        return lPlug;
    }
    // A sub-plug of pOwner made on demand for the plugs named pPrefix...
    KPlug* MakeSub(KPlug* pOwner, std::string const& pPrefix) {
        NameFilter* lFilter = new NameFilter(pPrefix);
        mFilters.push_back(lFilter);
        return pOwner->SubPlugGetOrCreate(lFilter);
    }
    void Forget(KPlug* pPlug) { mOwned.erase(std::find(mOwned.begin(), mOwned.end(), pPlug)); }
    std::vector<std::string> Take() {
        std::vector<std::string> lTrace;
        lTrace.swap(mTrace);
        return lTrace;
    }
    static std::vector<KPlug*> Sources(KPlug* pPlug) {
        std::vector<KPlug*> lList;
        for (int i = 0; i < pPlug->GetSrcCount(); ++i) lList.push_back(pPlug->GetSrc(i));
        return lList;
    }
    static std::vector<KPlug*> Destinations(KPlug* pPlug) {
        std::vector<KPlug*> lList;
        for (int i = 0; i < pPlug->GetDstCount(); ++i) lList.push_back(pPlug->GetDst(i));
        return lList;
    }

    std::vector<std::string> mTrace;
    std::map<KPlug*, std::string> mNames;
    std::vector<KPlug*> mOwned;
    std::vector<KPlug*> mFilters;
};

using Trace = std::vector<std::string>;

TEST_F(PlugTest, ConnectDisconnectTraceWithVeto) {
    TracePlug* lA = Make("A");
    TracePlug* lB = Make("B");
    ASSERT_TRUE(lB->ConnectSrc(lA));
    EXPECT_EQ(Take(), (Trace{"B:0:-1:A", "A:1:-1:B", "B:2:-1:A", "A:3:-1:B", "B:4:0:A", "A:5:0:B"}));

    // A veto on the request leaves the graph as it was.
    TracePlug* lC = Make("C");
    lB->mVetoCode = kPlugRequestSrc;
    EXPECT_FALSE(lB->ConnectSrc(lC));
    EXPECT_EQ(Take(), (Trace{"B:0:-1:C"}));
    lB->mVetoCode = -1;
    lC->mVetoCode = kPlugRequestDst;
    EXPECT_FALSE(lB->ConnectSrc(lC));
    EXPECT_EQ(Take(), (Trace{"B:0:-1:C", "C:1:-1:B"}));
    EXPECT_EQ(Sources(lB), (std::vector<KPlug*>{lA}));
    EXPECT_EQ(lC->GetDstCount(), 0);
    // Only codes 0 and 1 veto: refusing the others changes nothing.
    lC->mVetoCode = kPlugDstConnectBegin;
    EXPECT_TRUE(lB->ConnectSrc(lC));
    lC->mVetoCode = -1;
    Take();

    ASSERT_TRUE(lB->DisconnectSrc(lA));
    EXPECT_EQ(Take(), (Trace{"B:6:-1:A", "A:7:-1:B", "B:8:0:A", "A:9:0:B"}));
    EXPECT_EQ(Sources(lB), (std::vector<KPlug*>{lC}));
    EXPECT_FALSE(lB->DisconnectSrc(lA));
    EXPECT_TRUE(Take().empty());
}

TEST_F(PlugTest, ReplaceAndMoveTrace) {
    TracePlug* lD = Make("D");
    TracePlug* lA = Make("A");
    TracePlug* lB = Make("B");
    TracePlug* lN = Make("N");
    lD->ConnectSrc(lA);
    lD->ConnectSrc(lB);
    Take();
    ASSERT_TRUE(lD->ReplaceInSrc(lA, lN, -1));
    EXPECT_EQ(Take(), (Trace{"D:12:-1:A:N", "A:10:-1:D:N",                                   //
                             "D:6:-1:A", "A:7:-1:D", "D:8:0:A", "A:9:0:D",                    //
                             "D:0:-1:N", "N:1:-1:D", "D:2:-1:N", "N:3:-1:D", "D:4:0:N", "N:5:0:D",  //
                             "D:13:-1:A:N", "A:11:-1:D:N"}));
    EXPECT_EQ(Sources(lD), (std::vector<KPlug*>{lN, lB}));

    // Replace on the source side: the old destination gets 12/13, this plug 10/11.
    TracePlug* lS = Make("S");
    TracePlug* lX = Make("X");
    lS->ConnectDst(lA);
    Take();
    ASSERT_TRUE(lS->ReplaceDstAt(0, lX));
    Trace lTrace = Take();
    ASSERT_GE(lTrace.size(), 2u);
    EXPECT_EQ(lTrace.front(), "A:12:-1:S:X");
    EXPECT_EQ(lTrace[1], "S:10:-1:A:X");
    EXPECT_EQ(lTrace[lTrace.size() - 2], "A:13:-1:S:X");
    EXPECT_EQ(lTrace.back(), "S:11:-1:A:X");
    EXPECT_EQ(Destinations(lS), (std::vector<KPlug*>{lX}));

    // Past the end a replace is a plain connect.
    EXPECT_TRUE(lD->ReplaceSrcAt(5, lA));
    EXPECT_EQ(Sources(lD), (std::vector<KPlug*>{lN, lB, lA}));
    EXPECT_FALSE(lD->ReplaceSrcAt(-1, lA));

    // Moves send nothing.
    Take();
    EXPECT_TRUE(lD->MoveSrc(0, 3));
    EXPECT_EQ(Sources(lD), (std::vector<KPlug*>{lB, lA, lN}));
    EXPECT_TRUE(lD->MoveSrc(lN, lB));
    EXPECT_EQ(Sources(lD), (std::vector<KPlug*>{lN, lB, lA}));
    EXPECT_TRUE(lD->MoveSrc(lN, lX));  // before a non-source: to the end
    EXPECT_EQ(Sources(lD), (std::vector<KPlug*>{lB, lA, lN}));
    EXPECT_TRUE(lD->SwapSrc(0, 1));
    EXPECT_EQ(Sources(lD), (std::vector<KPlug*>{lA, lB, lN}));
    EXPECT_FALSE(lD->MoveSrc(1, 1));
    EXPECT_FALSE(lD->MoveSrc(7, 0));
    EXPECT_TRUE(Take().empty());
}

TEST_F(PlugTest, DuplicatesInsertAndLaterRemovedFirst) {
    TracePlug* lA = Make("A");
    TracePlug* lB = Make("B");
    TracePlug* lC = Make("C");
    lB->ConnectSrc(lA);
    lB->ConnectSrc(lC);
    lB->ConnectSrc(lA);
    EXPECT_EQ(Sources(lB), (std::vector<KPlug*>{lA, lC, lA}));
    EXPECT_EQ(lA->GetDstCount(), 2);
    Take();
    lB->DisconnectSrc(lA);
    EXPECT_EQ(Sources(lB), (std::vector<KPlug*>{lA, lC}));
    EXPECT_EQ(Take(), (Trace{"B:6:-1:A", "A:7:-1:B", "B:8:2:A", "A:9:1:B"}));
    // Insert before an index.
    EXPECT_TRUE(lB->ConnectSrcAt(1, lA));
    EXPECT_EQ(Sources(lB), (std::vector<KPlug*>{lA, lA, lC}));
    EXPECT_TRUE(lB->IsConnectedSrc(lC));
    EXPECT_FALSE(lB->IsConnectedSrc(lB));
    EXPECT_FALSE(lB->ConnectSrc(lB));
    EXPECT_FALSE(lB->ConnectSrc(nullptr));
    EXPECT_EQ(lB->DisconnectAllSrc(), 0);
    EXPECT_EQ(lA->GetDstCount(), 0);
}

TEST_F(PlugTest, OneWayConnection) {
    TracePlug* lSrc = Make("S");
    TracePlug* lDst = Make("D");
    lDst->SetPlugFlags(lDst->GetPlugFlags() | KPlug::kFlagOneWaySrc);
    ASSERT_TRUE(lDst->ConnectSrc(lSrc));
    EXPECT_EQ(Take(), (Trace{"D:0:-1:S", "D:2:-1:S", "D:4:0:S"}));
    EXPECT_EQ(lDst->GetSrcCount(), 1);
    EXPECT_EQ(lDst->GetSrcType(0), kConnectionOneWay);
    EXPECT_EQ(lSrc->GetDstCount(), 0);
    EXPECT_TRUE(lDst->DisconnectSrc(lSrc));
    EXPECT_EQ(Take(), (Trace{"D:6:-1:S", "D:8:0:S"}));
    EXPECT_EQ(lDst->GetSrcCount(), 0);
}

TEST_F(PlugTest, ClassSubPlugMirrorsOwnerInOrder) {
    TracePlug* lOwner = Make("O");
    TracePlug* lPlain1 = Make("P1");
    KDataPlug* lData1 = new KDataPlug;
    KDataPlug* lData2 = new KDataPlug;
    mOwned.push_back(lData1);
    mOwned.push_back(lData2);
    (*gNames)[lData1] = "D1";
    (*gNames)[lData2] = "D2";
    lOwner->ConnectSrc(lData1);
    lOwner->ConnectSrc(lPlain1);
    KPlug* lSub = lOwner->SubPlugGetOrCreate(KPlug_GetFilter(KDataPlug::StaticClassId()));
    ASSERT_NE(lSub, nullptr);
    EXPECT_NE(lSub, lOwner);
    EXPECT_EQ(lOwner->SubPlugGetOrCreate(KPlug_GetFilter(KDataPlug::StaticClassId())), lSub);
    EXPECT_EQ(lOwner->SubPlugFind(KPlug_GetFilter(-1)), lOwner);
    EXPECT_EQ(lOwner->SubPlugFind(KPlug_GetFilter(KPlug::ClassId)), lOwner);
    EXPECT_EQ(Sources(lSub), (std::vector<KPlug*>{lData1}));

    // Inserted before P1, which follows the last data plug: the sub-plug appends.
    lOwner->ConnectSrcAt(1, lData2);
    EXPECT_EQ(Sources(lOwner), (std::vector<KPlug*>{lData1, lData2, lPlain1}));
    EXPECT_EQ(Sources(lSub), (std::vector<KPlug*>{lData1, lData2}));
    // Inserted first: the sub-plug keeps the owner's order.
    Take();
    lOwner->ConnectSrcAt(0, lData2);
    EXPECT_EQ(Sources(lSub), (std::vector<KPlug*>{lData2, lData1, lData2}));
    EXPECT_EQ(lSub->FindSrcIndexFromOwnerPlugIndex(lOwner, 3), 3);
    EXPECT_EQ(lSub->FindSrcIndexFromOwnerPlugIndex(lOwner, -2), -1);

    // Moving in the owner moves the mirrored entry too.
    lOwner->MoveSrc(0, 4);
    EXPECT_EQ(Sources(lOwner), (std::vector<KPlug*>{lData1, lData2, lPlain1, lData2}));
    EXPECT_EQ(Sources(lSub), (std::vector<KPlug*>{lData1, lData2, lData2}));

    // Acting on the sub-plug acts on its owner; its filter still chooses.
    TracePlug* lPlain2 = Make("P2");
    EXPECT_FALSE(lSub->ConnectSrc(lPlain2));
    KDataPlug* lData3 = new KDataPlug;
    mOwned.push_back(lData3);
    EXPECT_TRUE(lSub->ConnectSrc(lData3));
    EXPECT_EQ(Sources(lOwner), (std::vector<KPlug*>{lData1, lData2, lPlain1, lData2, lData3}));
    EXPECT_EQ(Sources(lSub), (std::vector<KPlug*>{lData1, lData2, lData2, lData3}));
    EXPECT_TRUE(lSub->DisconnectSrc(lData1));
    EXPECT_EQ(Sources(lOwner), (std::vector<KPlug*>{lData2, lPlain1, lData2, lData3}));
    EXPECT_EQ(Sources(lSub), (std::vector<KPlug*>{lData2, lData2, lData3}));

    // Destroying a data plug cleans owner and sub-plug alike.
    lData2->Destroy(0);
    mOwned.erase(std::find(mOwned.begin(), mOwned.end(), lData2));
    EXPECT_EQ(Sources(lOwner), (std::vector<KPlug*>{lPlain1, lData3}));
    EXPECT_EQ(Sources(lSub), (std::vector<KPlug*>{lData3}));
    gNames->erase(lData1);
    gNames->erase(lData2);
}

TEST_F(PlugTest, ManySubPlugsTakePart) {
    // No fixed limit on the sub-plugs taking part in one connect or disconnect.
    TracePlug* lOwner = Make("O");
    lOwner->mRecord = false;
    std::vector<KPlug*> lSubs;
    for (int i = 0; i < 300; ++i) {
        KPlug* lSub = new KPlug;
        lOwner->ConnectOwnedPlug(lSub);
        lSub->SetFilter(KPlug_GetFilter(-1), KPlug::kTypeOwned);
        lSubs.push_back(lSub);
    }
    EXPECT_EQ(lOwner->GetSubPlugCount(), 300);
    TracePlug* lSrc = Make("S");
    lSrc->mRecord = false;
    ASSERT_TRUE(lOwner->ConnectSrc(lSrc));
    for (KPlug* lSub : lSubs) EXPECT_EQ(lSub->GetSrc(0), lSrc);
    ASSERT_TRUE(lOwner->DisconnectSrc(lSrc));
    for (KPlug* lSub : lSubs) EXPECT_EQ(lSub->GetSrcCount(), 0);
    // Sub-plugs not created by the owner are dropped from its list, not destroyed.
    lOwner->SubPlugRemoveAll();
    EXPECT_EQ(lOwner->GetSubPlugCount(), 0);
    for (KPlug* lSub : lSubs) {
        lSub->SetOwnerPlug(nullptr);
        lSub->Destroy(0);
    }
}

TEST_F(PlugTest, HandlersCalledOldestFirstAndOwnedPlugsRouteToOwner) {
    TracePlug* lPlug = Make("P");
    TracePlug* lFirst = Make("H1");
    TracePlug* lSecond = Make("H2");
    lPlug->mRecord = false;
    lPlug->RegisterNotify(lFirst);
    lPlug->RegisterNotify(lSecond);
    lPlug->BeginChange();
    EXPECT_EQ(Take(), (Trace{"P:14:-1:-", "P:14:-1:-"}));
    lFirst->mRecord = false;
    lPlug->EndChange();
    EXPECT_EQ(Take(), (Trace{"P:15:-1:-"}));
    lPlug->RemoveNotify(lFirst);
    lPlug->RemoveNotify(lSecond);
    lPlug->EndChange();
    EXPECT_TRUE(Take().empty());

    // A plain owned plug's notifications go to its owner.
    TracePlug* lOwner = Make("O");
    TracePlug* lChild = Make("C");
    lChild->mRecord = false;
    EXPECT_TRUE(lOwner->ConnectOwnedPlug(lChild));
    EXPECT_FALSE(lOwner->ConnectOwnedPlug(lChild));
    EXPECT_TRUE(lChild->IsInState(kPlugStateDefault));
    lChild->BeginChange();
    EXPECT_EQ(Take(), (Trace{"C:14:-1:-"}));
    EXPECT_TRUE(lOwner->DisconnectOwnedPlug(lChild));
    EXPECT_FALSE(lOwner->DisconnectOwnedPlug(lChild));
}

TEST_F(PlugTest, DestroyDuringDisconnectIsPostponed) {
    TracePlug* lA = Make("A");
    TracePlug* lB = Make("B");
    lB->ConnectSrc(lA);
    HdlKPlug lHdlA(lA);
    // B destroys A on "a source is about to be disconnected".
    lB->mDestroyOnCode = kPlugSrcDisconnectBegin;
    lB->mDestroyTarget = lA;
    mOwned.erase(std::find(mOwned.begin(), mOwned.end(), lA));
    Take();
    EXPECT_TRUE(lB->DisconnectSrc(lA));
    EXPECT_EQ(lHdlA.Get(), nullptr);
    Trace lTrace = Take();
    // A still received its own "disconnected" before going away.
    EXPECT_NE(std::find(lTrace.begin(), lTrace.end(), "A:9:0:B"), lTrace.end());
    EXPECT_EQ(lB->GetSrcCount(), 0);
}

TEST_F(PlugTest, PostponedCountNestsWithoutWrapping) {
    TracePlug* lA = Make("A");
    for (int i = 0; i < 40; ++i) lA->PostponedDestroyBegin();
    EXPECT_EQ(lA->GetPostponedDestroyCount(), 40);
    HdlKPlug lHdl(lA);
    mOwned.erase(std::find(mOwned.begin(), mOwned.end(), lA));
    lA->Destroy(0);
    for (int i = 0; i < 39; ++i) lA->PostponedDestroyEnd();
    ASSERT_EQ(lHdl.Get(), lA);
    lA->PostponedDestroyEnd();
    EXPECT_EQ(lHdl.Get(), nullptr);
}

TEST_F(PlugTest, DestructNotifiesAndClears) {
    class StateSpy : public KPlug {
    public:
        bool PlugStateNotify(KPlugCallstack*, kPlugAction pAction, KPlug*, void*, void*, int) override {
            mActions.push_back(pAction);
            return true;
        }
        std::vector<int> mActions;
    };
    StateSpy lSpy;
    TracePlug* lA = Make("A");
    TracePlug* lB = Make("B");
    lA->RegisterNotify(&lSpy);
    lB->ConnectSrc(lA);
    lB->ConnectDst(lA);
    mOwned.erase(std::find(mOwned.begin(), mOwned.end(), lA));
    lA->Destroy(0);
    EXPECT_EQ(lSpy.mActions, (std::vector<int>{kPlugDestruct}));
    EXPECT_EQ(lB->GetSrcCount(), 0);
    EXPECT_EQ(lB->GetDstCount(), 0);
}

// Every code that a connect or disconnect sends, with the sub-plugs of both
// sides taking part at their own positions.
TEST_F(PlugTest, SubPlugsTraceOnConnectAndDisconnect) {
    TraceOwner* lD = MakeOwner("D");
    TraceOwner* lX1 = MakeOwner("X1");
    TracePlug* lX2 = Make("X2");
    TracePlug* lP = Make("P");
    KPlug* lDSub = MakeSub(lD, "X");   // D's sources named X...
    KPlug* lXSub = MakeSub(lX1, "D");  // X1's destinations named D...
    ASSERT_NE(lDSub, nullptr);
    ASSERT_NE(lXSub, nullptr);
    EXPECT_TRUE(Take().empty());

    ASSERT_TRUE(lD->ConnectSrc(lX1));
    EXPECT_EQ(Take(), (Trace{"D:0:-1:X1", "X1:1:-1:D", "D:2:-1:X1", "X1:3:-1:D",    //
                             "D/sub:0:-1:X1", "X1/sub:1:-1:D",                         //
                             "D/sub:2:-1:X1", "X1/sub:3:-1:D",                         //
                             "D:4:0:X1", "X1:5:0:D", "D/sub:4:0:X1", "X1/sub:5:0:D"}));
    // A partner the filter refuses leaves the sub-plug out altogether.
    ASSERT_TRUE(lD->ConnectSrc(lP));
    EXPECT_EQ(Take(), (Trace{"D:0:-1:P", "P:1:-1:D", "D:2:-1:P", "P:3:-1:D", "D:4:1:P", "P:5:0:D"}));
    // Before P, which follows the last X: the owner's index 1, the sub-plug's end.
    ASSERT_TRUE(lD->ConnectSrcAt(1, lX2));
    EXPECT_EQ(Take(), (Trace{"D:0:-1:X2", "X2:1:-1:D", "D:2:-1:X2", "X2:3:-1:D", "D/sub:0:-1:X2", "D/sub:2:-1:X2",
                             "D:4:1:X2", "X2:5:0:D", "D/sub:4:1:X2"}));
    EXPECT_EQ(Sources(lD), (std::vector<KPlug*>{lX1, lX2, lP}));
    EXPECT_EQ(Sources(lDSub), (std::vector<KPlug*>{lX1, lX2}));
    EXPECT_EQ(Destinations(lXSub), (std::vector<KPlug*>{lD}));

    ASSERT_TRUE(lD->DisconnectSrc(lX1));
    EXPECT_EQ(Take(), (Trace{"D:6:-1:X1", "X1:7:-1:D", "D/sub:6:-1:X1", "X1/sub:7:-1:D",  //
                             "D:8:0:X1", "X1:9:0:D", "D/sub:8:0:X1", "X1/sub:9:0:D"}));
    EXPECT_EQ(lXSub->GetDstCount(), 0);

    // Named through the sub-plug, the disconnect acts on its owner.
    ASSERT_TRUE(lDSub->DisconnectSrc(lX2));
    EXPECT_EQ(Take(), (Trace{"D:6:-1:X2", "X2:7:-1:D", "D/sub:6:-1:X2", "D:8:0:X2", "X2:9:0:D", "D/sub:8:0:X2"}));
    // So does the connect, once the sub-plug and its partner have agreed.
    ASSERT_TRUE(lDSub->ConnectSrc(lX2));
    EXPECT_EQ(Take(), (Trace{"D/sub:0:-1:X2", "X2:1:-1:D/sub", "D:0:-1:X2", "X2:1:-1:D",  //
                             "D:2:-1:X2", "X2:3:-1:D", "D/sub:0:-1:X2", "D/sub:2:-1:X2",   //
                             "D:4:1:X2", "X2:5:0:D", "D/sub:4:0:X2"}));
    EXPECT_EQ(Sources(lD), (std::vector<KPlug*>{lP, lX2}));
    EXPECT_FALSE(lDSub->ConnectSrc(lP));  // the sub-plug's filter refuses P
    EXPECT_TRUE(Take().empty());
}

TEST_F(PlugTest, OneWayConnectionLeavesSourceSubPlugsOut) {
    TraceOwner* lD = MakeOwner("D");
    TraceOwner* lS = MakeOwner("S1");
    lD->SetPlugFlags(lD->GetPlugFlags() | KPlug::kFlagOneWaySrc);
    KPlug* lDSub = MakeSub(lD, "S");
    KPlug* lSSub = MakeSub(lS, "D");
    ASSERT_TRUE(lD->ConnectSrc(lS));
    EXPECT_EQ(Take(), (Trace{"D:0:-1:S1", "D:2:-1:S1", "D/sub:0:-1:S1", "D/sub:2:-1:S1", "D:4:0:S1", "D/sub:4:0:S1"}));
    EXPECT_EQ(lDSub->GetSrcType(0), kConnectionOneWay);
    EXPECT_EQ(lS->GetDstCount(), 0);
    EXPECT_EQ(lSSub->GetDstCount(), 0);
    // The source side held no entry: neither it nor its sub-plugs hear of the disconnect.
    ASSERT_TRUE(lD->DisconnectSrc(lS));
    EXPECT_EQ(Take(), (Trace{"D:6:-1:S1", "D/sub:6:-1:S1", "D:8:0:S1", "D/sub:8:0:S1"}));
    EXPECT_EQ(lDSub->GetSrcCount(), 0);
}

TEST_F(PlugTest, ReplaceTraces) {
    // Sub-plugs of both sides of the replaced connection hear their owner's code.
    TraceOwner* lD = MakeOwner("D");
    TraceOwner* lX1 = MakeOwner("X1");
    TracePlug* lX2 = Make("X2");
    KPlug* lDSub = MakeSub(lD, "X");
    MakeSub(lX1, "D");
    lD->ConnectSrc(lX1);
    Take();
    ASSERT_TRUE(lD->ReplaceInSrc(lX1, lX2, -1));
    EXPECT_EQ(Take(), (Trace{"D:12:-1:X1:X2", "X1:10:-1:D:X2", "D/sub:12:-1:X1:X2", "X1/sub:10:-1:D:X2",  //
                             "D:6:-1:X1", "X1:7:-1:D", "D/sub:6:-1:X1", "X1/sub:7:-1:D",                  //
                             "D:8:0:X1", "X1:9:0:D", "D/sub:8:0:X1", "X1/sub:9:0:D",                      //
                             "D:0:-1:X2", "X2:1:-1:D", "D:2:-1:X2", "X2:3:-1:D",                          //
                             "D/sub:0:-1:X2", "D/sub:2:-1:X2", "D:4:0:X2", "X2:5:0:D", "D/sub:4:0:X2",    //
                             "D:13:-1:X1:X2", "X1:11:-1:D:X2", "D/sub:13:-1:X1:X2", "X1/sub:11:-1:D:X2"}));
    EXPECT_EQ(Sources(lDSub), (std::vector<KPlug*>{lX2}));

    // Source side in full: the old destination gets 12/13, this plug 10/11.
    TracePlug* lS = Make("S");
    TracePlug* lA = Make("A");
    TracePlug* lN = Make("N");
    lS->ConnectDst(lA);
    Take();
    ASSERT_TRUE(lS->ReplaceInDst(lA, lN, -1));
    EXPECT_EQ(Take(), (Trace{"A:12:-1:S:N", "S:10:-1:A:N",                                         //
                             "A:6:-1:S", "S:7:-1:A", "A:8:0:S", "S:9:0:A",                          //
                             "N:0:-1:S", "S:1:-1:N", "N:2:-1:S", "S:3:-1:N", "N:4:0:S", "S:5:0:N",  //
                             "A:13:-1:S:N", "S:11:-1:A:N"}));

    // A veto on the new connection: the old one is gone, the end is still sent, the result is false.
    TracePlug* lB = Make("B");
    TracePlug* lV = Make("V");
    lS->ConnectDst(lB);
    Take();
    lV->mVetoCode = kPlugRequestSrc;
    EXPECT_FALSE(lS->ReplaceInDst(lB, lV, -1));
    EXPECT_EQ(Take(), (Trace{"B:12:-1:S:V", "S:10:-1:B:V", "B:6:-1:S", "S:7:-1:B", "B:8:0:S", "S:9:1:B",
                             "V:0:-1:S", "B:13:-1:S:V", "S:11:-1:B:V"}));
    EXPECT_EQ(Destinations(lS), (std::vector<KPlug*>{lN}));
    // Replacing a plug that is not connected sends nothing.
    EXPECT_FALSE(lS->ReplaceInDst(lB, lV, -1));
    EXPECT_FALSE(lS->ReplaceDstAt(-1, lV));
    EXPECT_TRUE(Take().empty());
}

TEST_F(PlugTest, DestructAndPostponedDestroyTraces) {
    // A destroyed plug leaves its partners with the full disconnect sequence.
    TracePlug* lA = Make("A");
    TracePlug* lS = Make("S");
    TracePlug* lT = Make("T");
    lA->ConnectSrc(lS);
    lA->ConnectDst(lT);
    Take();
    Forget(lA);
    lA->Destroy(0);
    EXPECT_EQ(Take(), (Trace{"A:6:-1:S", "S:7:-1:A", "A:8:0:S", "S:9:0:A",  //
                             "T:6:-1:A", "A:7:-1:T", "T:8:0:A", "A:9:0:T"}));
    EXPECT_EQ(lS->GetDstCount(), 0);
    EXPECT_EQ(lT->GetSrcCount(), 0);

    // A destination that destroys itself on 6 goes only once the source has had 9.
    TracePlug* lB = Make("B");
    lB->ConnectSrc(lS);
    Take();
    HdlKPlug lHdlB(lB);
    Forget(lB);
    lB->mDestroyOnCode = kPlugSrcDisconnectBegin;
    lB->mDestroyTarget = lB;
    ASSERT_TRUE(lB->DisconnectSrc(lS));
    EXPECT_EQ(Take(), (Trace{"B:6:-1:S", "S:7:-1:B", "B:8:0:S", "S:9:0:B"}));
    EXPECT_EQ(lHdlB.Get(), nullptr);
    EXPECT_EQ(lS->GetDstCount(), 0);
}

// A partner that destroys the plug during its disconnect-all walk: the walk
// ends over the whole list, and only then does the plug go.
TEST_F(PlugTest, DestroyedDuringDisconnectAllFinishesTheWalk) {
    TracePlug* lB = Make("B");
    TracePlug* lS1 = Make("S1");
    TracePlug* lS2 = Make("S2");
    TracePlug* lS3 = Make("S3");
    lB->ConnectSrc(lS1);
    lB->ConnectSrc(lS2);
    lB->ConnectSrc(lS3);
    HdlKPlug lHdlB(lB);
    Forget(lB);
    lS2->mDestroyOnCode = kPlugDstDisconnected;
    lS2->mDestroyTarget = lB;
    Take();
    lB->DisconnectAllSrc();
    EXPECT_EQ(lHdlB.Get(), nullptr);
    for (TracePlug* lS : {lS1, lS2, lS3}) EXPECT_EQ(lS->GetDstCount(), 0) << NameOf(lS);
}

// A partner connected twice keeps the sub-plug in the owner's order.
TEST_F(PlugTest, SubPlugOrderWithDuplicatePartners) {
    TraceOwner* lO = MakeOwner("O");
    TracePlug* lX1 = Make("X1");
    TracePlug* lX2 = Make("X2");
    TracePlug* lP = Make("P");
    KPlug* lSub = MakeSub(lO, "X");
    lO->ConnectSrc(lX1);
    lO->ConnectSrc(lP);
    lO->ConnectSrc(lX1);
    EXPECT_EQ(Sources(lSub), (std::vector<KPlug*>{lX1, lX1}));
    Take();
    ASSERT_TRUE(lO->ConnectSrcAt(1, lX2));
    EXPECT_EQ(Sources(lO), (std::vector<KPlug*>{lX1, lX2, lP, lX1}));
    EXPECT_EQ(Sources(lSub), (std::vector<KPlug*>{lX1, lX2, lX1}));
    Trace lTrace = Take();
    EXPECT_NE(std::find(lTrace.begin(), lTrace.end(), "O/sub:4:1:X2"), lTrace.end());

    struct Case {
        int mOwnerIndex;
        int mSubIndex;
    };
    // Owner X1 X2 P X1, sub-plug X1 X2 X1.
    for (Case const& lCase : {Case{-1, -1}, Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 2}, Case{4, 3}, Case{9, 3}})
        EXPECT_EQ(lSub->FindSrcIndexFromOwnerPlugIndex(lO, lCase.mOwnerIndex), lCase.mSubIndex) << lCase.mOwnerIndex;

    // A move named on the sub-plug moves the owner's entries (X2 before the last X1).
    EXPECT_TRUE(lSub->MoveSrc(lX2, lX1));
    EXPECT_EQ(Sources(lO), (std::vector<KPlug*>{lX1, lP, lX2, lX1}));
    EXPECT_EQ(Sources(lSub), (std::vector<KPlug*>{lX1, lX2, lX1}));
    EXPECT_TRUE(lO->MoveSrc(3, 0));
    EXPECT_EQ(Sources(lO), (std::vector<KPlug*>{lX1, lX1, lP, lX2}));
    EXPECT_EQ(Sources(lSub), (std::vector<KPlug*>{lX1, lX1, lX2}));
    // The later entry goes first, in the owner and in the sub-plug alike.
    ASSERT_TRUE(lO->DisconnectSrc(lX1));
    EXPECT_EQ(Sources(lO), (std::vector<KPlug*>{lX1, lP, lX2}));
    EXPECT_EQ(Sources(lSub), (std::vector<KPlug*>{lX1, lX2}));
}

// An owner destroyed before the plugs it owns: neither a plain owned plug nor
// a sub-plug the owner did not create may reach it afterwards.
TEST_F(PlugTest, OwnerDestroyedBeforeItsOwnedPlugs) {
    TracePlug* lOwner = Make("O");
    TracePlug* lChild = Make("C");
    TracePlug* lSub = Make("S");
    TracePlug* lX = Make("X");
    ASSERT_TRUE(lOwner->ConnectOwnedPlug(lChild));
    ASSERT_TRUE(lOwner->ConnectOwnedPlug(lSub));
    lSub->SetFilter(KPlug_GetFilter(-1), KPlug::kTypeOwned);
    ASSERT_EQ(lOwner->GetSubPlugCount(), 1);
    Forget(lOwner);
    lOwner->Destroy(0);
    EXPECT_EQ(lChild->GetOwnerPlug(), nullptr);
    EXPECT_EQ(lSub->GetOwnerPlug(), nullptr);
    EXPECT_FALSE(lChild->IsInState(kPlugStateDefault));
    Take();
    // Notifications go to the plug's own handlers now.
    lChild->mRecord = false;
    TracePlug* lHandler = Make("H");
    lChild->RegisterNotify(lHandler);
    lChild->BeginChange();
    EXPECT_EQ(Take(), (Trace{"C:14:-1:-"}));
    lChild->RemoveNotify(lHandler);
    // The former sub-plug connects on its own behalf.
    lSub->mRecord = false;
    lX->mRecord = false;
    ASSERT_TRUE(lSub->ConnectSrc(lX));
    EXPECT_EQ(Sources(lSub), (std::vector<KPlug*>{lX}));
    EXPECT_TRUE(lSub->SwapSrc(0, 0));
    ASSERT_TRUE(lSub->DisconnectSrc(lX));
    EXPECT_EQ(lX->GetDstCount(), 0);
    // A new owner is taken as usual.
    TracePlug* lOwner2 = Make("O2");
    EXPECT_TRUE(lOwner2->ConnectOwnedPlug(lChild));
    EXPECT_EQ(lChild->GetOwnerPlug(), lOwner2);
    EXPECT_TRUE(lOwner2->DisconnectOwnedPlug(lChild));
}

// Swapping two sources exchanges exactly those two, in the owner and in a
// sub-plug alike; equal indexes change nothing; outside the list is refused.
TEST_F(PlugTest, SwapSrcTable) {
    struct Case {
        char const* mBefore;
        int mA;
        int mB;
        bool mResult;
        char const* mAfter;
    };
    Case const kCases[] = {
        {"abc", 0, 1, true, "bac"},   {"abc", 1, 0, true, "bac"},   {"abc", 0, 2, true, "cba"},
        {"abc", 2, 0, true, "cba"},   {"abc", 1, 2, true, "acb"},   {"abc", 0, 0, true, "abc"},
        {"abc", 1, 1, true, "abc"},   {"abc", 2, 2, true, "abc"},   {"abc", 0, 3, false, "abc"},
        {"abc", 3, 1, false, "abc"},  {"abc", -1, 1, false, "abc"}, {"abc", 1, -1, false, "abc"},
        {"abcd", 0, 3, true, "dbca"}, {"abcd", 3, 0, true, "dbca"}, {"abcd", 1, 3, true, "adcb"},
        {"abcd", 0, 2, true, "cbad"}, {"abcd", 1, 2, true, "acbd"}, {"abcd", 2, 3, true, "abdc"},
        {"abcd", 3, 3, true, "abcd"}, {"abcd", 0, 4, false, "abcd"}, {"abcd", 4, 4, false, "abcd"},
    };
    for (Case const& lCase : kCases) {
        TracePlug* lD = Make("D");
        lD->mRecord = false;
        std::map<char, KPlug*> lByName;
        for (char const* lName = lCase.mBefore; *lName; ++lName) {
            TracePlug* lSrc = Make(std::string(1, *lName));
            lSrc->mRecord = false;
            lByName[*lName] = lSrc;
            lD->ConnectSrc(lSrc);
        }
        std::string const lLabel = std::string(lCase.mBefore) + " " + std::to_string(lCase.mA) + "," +
                                   std::to_string(lCase.mB);
        EXPECT_EQ(lD->SwapSrc(lCase.mA, lCase.mB), lCase.mResult) << lLabel;
        std::string lAfter;
        for (KPlug* lSrc : Sources(lD)) lAfter += NameOf(lSrc);
        EXPECT_EQ(lAfter, lCase.mAfter) << lLabel;
    }

    // Named on a sub-plug, the swap exchanges the owner's two entries and
    // leaves the ones the sub-plug does not hold where they were.
    TraceOwner* lO = MakeOwner("O");
    lO->mRecord = false;
    KPlug* lSub = MakeSub(lO, "x");
    std::vector<KPlug*> lPlugs;
    for (char const* lName : {"x1", "p1", "x2", "x3", "p2"}) {
        TracePlug* lSrc = Make(lName);
        lSrc->mRecord = false;
        lPlugs.push_back(lSrc);
        lO->ConnectSrc(lSrc);
    }
    ASSERT_EQ(Sources(lSub), (std::vector<KPlug*>{lPlugs[0], lPlugs[2], lPlugs[3]}));
    EXPECT_TRUE(lSub->SwapSrc(2, 0));
    EXPECT_EQ(Sources(lO), (std::vector<KPlug*>{lPlugs[3], lPlugs[1], lPlugs[2], lPlugs[0], lPlugs[4]}));
    EXPECT_EQ(Sources(lSub), (std::vector<KPlug*>{lPlugs[3], lPlugs[2], lPlugs[0]}));
    EXPECT_FALSE(lSub->SwapSrc(0, 3));
    EXPECT_EQ(Sources(lSub), (std::vector<KPlug*>{lPlugs[3], lPlugs[2], lPlugs[0]}));
}

TEST_F(PlugTest, DisconnectAllOfOneClassAndQuery) {
    TracePlug* lO = Make("O");
    TracePlug* lA = Make("A");
    KDataPlug* lData1 = new KDataPlug;
    KDataPlug* lData2 = new KDataPlug;
    mOwned.push_back(lData1);
    mOwned.push_back(lData2);
    lO->ConnectSrc(lData1);
    lO->ConnectSrc(lA);
    lO->ConnectSrc(lData2);
    lO->ConnectDst(lData1);
    EXPECT_EQ(lO->DisconnectAllSrc(123456), 3);  // no such class: nothing goes
    EXPECT_EQ(lO->DisconnectAllSrc(KDataPlug::StaticClassId()), 1);
    EXPECT_EQ(Sources(lO), (std::vector<KPlug*>{lA}));
    EXPECT_EQ(lO->GetDstCount(), 1);
    EXPECT_EQ(lO->DisconnectAllDst(KDataPlug::StaticClassId()), 0);
    EXPECT_EQ(lData1->GetDstCount(), 0);
    EXPECT_EQ(lData1->GetSrcCount(), 0);

    for (unsigned long lId : {0ul, 2ul, 0xDE1947F3ul}) EXPECT_EQ(lO->IQuery(lId, 0), static_cast<KPlug*>(lO)) << lId;
    EXPECT_EQ(lO->IQuery(1, 0), nullptr);
}

TEST_F(PlugTest, NullFilterAcceptsAll) {
    TracePlug* lA = Make("A");
    TracePlug* lB = Make("B");
    lB->SetFilter(nullptr, KPlug::kTypeNone);
    EXPECT_TRUE(lB->IsValidSrc(lA, kConnectionNormal));
    EXPECT_TRUE(lB->ConnectSrc(lA));
    // Flags still refuse.
    lB->SetPlugFlags(lB->GetPlugFlags() & ~static_cast<uint32_t>(KPlug::kFlagAcceptSrc));
    EXPECT_FALSE(lB->IsValidSrc(lA, kConnectionNormal));
    EXPECT_FALSE(lB->ConnectSrc(lA));
}

// Filters other than the accept-all one are held apart from the plugs: each
// plug must keep answering its own through any order of setting, resetting
// and destroying, and a plug back on the accept-all filter must read it.
TEST(PlugFilter, EachPlugKeepsItsOwnThroughAnyTeardownOrder) {
    KPlugFilter* const lAll = KPlug_GetFilter(-1);
    KPlugFilter* const lData = KPlug_GetFilter(KDataPlug::StaticClassId());
    ASSERT_NE(lAll, nullptr);
    ASSERT_NE(lData, nullptr);
    KPlugFilter lOwnFilter;
    int const kCount = 300;
    std::vector<KPlug*> lPlugs;
    std::vector<KPlugFilter*> lExpected;
    for (int i = 0; i < kCount; ++i) {
        KPlug* lPlug = new KPlug;
        EXPECT_EQ(lPlug->GetFilter(), lAll);
        KPlugFilter* const lChoices[] = {lData, &lOwnFilter, nullptr, lAll};
        KPlugFilter* const lFilter = lChoices[i % 4];
        lPlug->SetFilter(lFilter, KPlug::kTypeNone);
        // Every seventh goes back to the accept-all filter.
        if (i % 7 == 0) lPlug->SetFilter(lAll, KPlug::kTypeNone);
        lPlugs.push_back(lPlug);
        lExpected.push_back(i % 7 == 0 ? lAll : lFilter);
    }
    for (int i = 0; i < kCount; ++i) ASSERT_EQ(lPlugs[i]->GetFilter(), lExpected[i]) << i;
    // A filter decides what a plug takes.
    KDataPlug lDataPlug;
    KPlug lPlain;
    EXPECT_TRUE(lPlugs[4]->IsValidSrc(&lDataPlug, kConnectionNormal));
    EXPECT_FALSE(lPlugs[4]->IsValidSrc(&lPlain, kConnectionNormal));
    EXPECT_FALSE(lPlugs[1]->IsValidDst(&lDataPlug, kConnectionNormal));
    EXPECT_TRUE(lPlugs[2]->IsValidDst(&lPlain, kConnectionNormal));
    EXPECT_TRUE(lPlugs[7]->IsValidDst(&lPlain, kConnectionNormal));

    // Destroyed in a scattered order, the others unchanged after each.
    std::vector<int> lOrder;
    for (int i = 0; i < kCount; ++i) lOrder.push_back((i * 101) % kCount);
    std::vector<bool> lGone(kCount, false);
    for (int lVictim : lOrder) {
        lPlugs[lVictim]->Destroy(0);
        lGone[lVictim] = true;
        for (int i = 0; i < kCount; ++i) {
            if (!lGone[i]) {
                ASSERT_EQ(lPlugs[i]->GetFilter(), lExpected[i]) << i << " after " << lVictim;
            }
        }
    }
    // A new plug at a freed address starts on the accept-all filter.
    KPlug* lFresh = new KPlug;
    EXPECT_EQ(lFresh->GetFilter(), lAll);
    lFresh->Destroy(0);
}

TEST(PlugHandle, StaleAfterDestroyAndSlotReuse) {
    KPlug* lPlug = new KPlug;
    HdlKPlug lHdl(lPlug);
    EXPECT_EQ(lHdl.Get(), lPlug);
    EXPECT_EQ(lHdl, HdlKPlug(lPlug));
    KHdlSlot* lSlot = lHdl.GetSlot();
    lPlug->Destroy(0);
    EXPECT_EQ(lHdl.Get(), nullptr);
    // The free list hands the same slot to the next plug.
    KPlug* lNext = new KPlug;
    EXPECT_EQ(lNext->GetHdlSlot(), lSlot);
    EXPECT_EQ(lHdl.Get(), nullptr);
    EXPECT_NE(HdlKPlug(lNext), lHdl);
    lNext->Destroy(0);
    EXPECT_TRUE(HdlKPlug(static_cast<KPlug*>(nullptr)).IsNull());
    HdlKPlugTemplate<KDataPlug> lTyped(new KDataPlug);
    EXPECT_TRUE(lTyped.Get()->Is(KDataPlug::StaticClassId()));
    lTyped.Get()->Destroy(0);
    EXPECT_EQ(lTyped.Get(), nullptr);
}

TEST(PlugHandle, ManagerPagesAndFreeList) {
    KHdlManager lManager;
    std::vector<KHdlSlot*> lSlots;
    for (int i = 0; i < KHdlManager::kSlotsPerPage + 1; ++i) lSlots.push_back(lManager.AllocateHdl(nullptr, i + 1));
    EXPECT_EQ(lManager.GetPageCount(), 2);
    EXPECT_EQ(lManager.GetFreeSlotCount(), KHdlManager::kSlotsPerPage - 1);
    EXPECT_EQ(lSlots[5]->mId, 6);
    lManager.InitMultithread();
    EXPECT_TRUE(lManager.IsMultithread());
    EXPECT_GE(HdlManager_GetOpenCount(), 1);  // live plugs or KPlug_Init keep it open
}

// A plug takes its slot when a handle on it is first asked for, under the
// id it was given at construction; one that is never asked takes none.
TEST(PlugHandle, SlotTakenWhenFirstAsked) {
    KPlug* lKeep = new KPlug;  // keeps the manager open throughout
    HdlKPlug const lKeepHdl(lKeep);
    KHdlManager* lManager = GetGlobal_ObjectHdlManager();
    auto lInUse = [lManager] {
        return lManager->GetPageCount() * KHdlManager::kSlotsPerPage - lManager->GetFreeSlotCount();
    };
    int const lUsed = lInUse();
    std::vector<KPlug*> lPlugs;
    for (int i = 0; i < 100; ++i) lPlugs.push_back(new KPlug);
    int const lLastId = KPlug_GetLastPlugId();
    EXPECT_EQ(lInUse(), lUsed);
    // Connections and queries that keep handles take slots on the way.
    EXPECT_TRUE(lPlugs[0]->ConnectDst(lPlugs[1]));
    EXPECT_EQ(lPlugs[1]->GetSrc(0), lPlugs[0]);
    HdlKPlug const lLast(lPlugs.back());
    EXPECT_EQ(lLast.GetId(), lLastId);
    EXPECT_EQ(lLast.Get(), lPlugs.back());
    EXPECT_EQ(HdlKPlug(lPlugs.back()), lLast);
    EXPECT_EQ(lInUse(), lUsed + 3);
    for (KPlug* lPlug : lPlugs) lPlug->Destroy(0);
    EXPECT_EQ(lLast.Get(), nullptr);
    EXPECT_EQ(lInUse(), lUsed);
    EXPECT_EQ(lKeepHdl.Get(), lKeep);
    lKeep->Destroy(0);
    EXPECT_EQ(lKeepHdl.Get(), nullptr);
}

// A watch reads null from the moment its plug is deleted, whatever watches
// nest around it, and takes no handle slot.
TEST(PlugDeathWatch, ReadsNullOnceThePlugIsDeleted) {
    KPlug* lKeep = new KPlug;  // keeps the manager open throughout
    HdlKPlug const lKeepHdl(lKeep);
    KHdlManager* lManager = GetGlobal_ObjectHdlManager();
    int const lFree = lManager->GetFreeSlotCount();
    KPlug* lOuter = new KPlug;
    KPlug* lInner = new KPlug;
    {
        KPlugDeathWatch const lOuterWatch(lOuter);
        KPlugDeathWatch const lSameWatch(lOuter);
        {
            KPlugDeathWatch const lInnerWatch(lInner);
            lOuter->Destroy(0);
            EXPECT_EQ(lOuterWatch.Get(), nullptr);
            EXPECT_EQ(lSameWatch.Get(), nullptr);
            EXPECT_EQ(lInnerWatch.Get(), lInner);
        }
        // A watch made after the inner one ended is not disturbed by it.
        KPlugDeathWatch const lLater(lInner);
        EXPECT_TRUE(lLater.IsAlive());
        lInner->Destroy(0);
        EXPECT_FALSE(lLater.IsAlive());
    }
    EXPECT_EQ(lManager->GetFreeSlotCount(), lFree);
    lKeep->Destroy(0);
}

// Slots released in a batch read null at once and reach the free list at its
// end in the order single releases leave: the last released is handed out first.
TEST(PlugHandle, ReleaseBatchKeepsTheFreeOrder) {
    KPlug* lKeep = new KPlug;
    HdlKPlug const lKeepHdl(lKeep);
    KHdlManager* lManager = GetGlobal_ObjectHdlManager();
    std::vector<KPlug*> lPlugs;
    std::vector<HdlKPlug> lHdls;
    for (int i = 0; i < 3; ++i) {
        lPlugs.push_back(new KPlug);
        lHdls.push_back(HdlKPlug(lPlugs.back()));
    }
    int const lFree = lManager->GetFreeSlotCount();
    {
        KHdlReleaseBatch const lBatch;
        {
            KHdlReleaseBatch const lNested;
            for (KPlug* lPlug : lPlugs) lPlug->Destroy(0);
        }
        for (HdlKPlug const& lHdl : lHdls) EXPECT_EQ(lHdl.Get(), nullptr);
        EXPECT_EQ(lManager->GetFreeSlotCount(), lFree);  // the outer batch still holds them
    }
    EXPECT_EQ(lManager->GetFreeSlotCount(), lFree + 3);
    for (size_t i = lHdls.size(); i-- > 0;) {
        KPlug* lNew = new KPlug;
        EXPECT_EQ(lNew->GetHdlSlot(), lHdls[i].GetSlot()) << i;
        EXPECT_EQ(lHdls[i].Get(), nullptr);
        lPlugs[i] = lNew;
    }
    for (KPlug* lPlug : lPlugs) lPlug->Destroy(0);
    // A batch holds back at most a page's worth: handles taken meanwhile
    // reuse slots rather than open pages.
    {
        KHdlReleaseBatch const lBatch;
        int const lPages = lManager->GetPageCount();
        for (int i = 0; i < 4 * KHdlManager::kSlotsPerPage; ++i) {
            KPlug* lPlug = new KPlug;
            EXPECT_TRUE(HdlKPlug(lPlug).IsAlive());
            lPlug->Destroy(0);
        }
        EXPECT_LE(lManager->GetPageCount(), lPages + 1);
    }
    lKeep->Destroy(0);
}

// A plug's end holds its slot back only in a batch of the process-wide
// manager opened on its own thread; anywhere else the slot is free at once,
// on the process-wide free list. Either way the handle reads null at once.
TEST(PlugHandle, PlugEndHoldsBackInItsOwnBatchOnly) {
    enum Batch { kNone, kOwn, kOtherManager, kOtherThread };
    struct Case {
        char const* mName;
        Batch mBatch;
        int mFreedAtOnce;  // slots on the free list right after the plug's end
    };
    Case const kCases[] = {{"no batch", kNone, 1},
                           {"own batch", kOwn, 0},
                           {"batch of another manager", kOtherManager, 1},
                           {"batch on another thread", kOtherThread, 1}};
    KHdlManager* lManager = GetGlobal_ObjectHdlManager();
    for (Case const& lCase : kCases) {
        KPlug* lKeep = new KPlug;  // keeps the plug system open throughout
        KPlug* lPlug = new KPlug;
        HdlKPlug const lHdl(lPlug);
        KHdlManager lOther;
        std::promise<void> lOpened, lClose;
        std::future<void> lCloseSignal = lClose.get_future();
        std::thread lThread;
        if (lCase.mBatch == kOwn) lManager->BeginReleaseBatch();
        if (lCase.mBatch == kOtherManager) lOther.BeginReleaseBatch();
        if (lCase.mBatch == kOtherThread) {
            lThread = std::thread([&lOpened, &lCloseSignal] {
                KHdlReleaseBatch const lBatch;
                lOpened.set_value();
                lCloseSignal.wait();
            });
            lOpened.get_future().wait();
        }
        int const lFree = lManager->GetFreeSlotCount();
        lPlug->Destroy(0);
        EXPECT_EQ(lHdl.Get(), nullptr) << lCase.mName;
        EXPECT_EQ(lManager->GetFreeSlotCount(), lFree + lCase.mFreedAtOnce) << lCase.mName;
        if (lCase.mBatch == kOwn) lManager->EndReleaseBatch();
        if (lCase.mBatch == kOtherManager) lOther.EndReleaseBatch();
        if (lCase.mBatch == kOtherThread) {
            lClose.set_value();
            lThread.join();
        }
        EXPECT_EQ(lManager->GetFreeSlotCount(), lFree + 1) << lCase.mName;
        EXPECT_EQ(lOther.GetFreeSlotCount(), 0) << lCase.mName;
        // The slot is handed out again, and the old handle stays null.
        KPlug* lNew = new KPlug;
        EXPECT_EQ(lNew->GetHdlSlot(), lHdl.GetSlot()) << lCase.mName;
        EXPECT_EQ(lHdl.Get(), nullptr) << lCase.mName;
        lNew->Destroy(0);
        lKeep->Destroy(0);
    }
}

}  // namespace
