/*
 * Tests KWorld together with the things that register in it: states, objects, flagged properties,
 * and the global display evaluate info. A world hands out the lowest free index of each kind and
 * takes it back on release, unregistering or destruction, so many expected numbers depend on the
 * exact order of earlier calls. States also count references, with a clone holding one on its
 * parent. Other tests cover the index allocator alone, the lock, and what remains valid after a
 * world is gone. Worlds end through Destroy, and objects and states left over must be ended by the
 * test.
 */
#include "object/kworld.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

#include "kernel/containers/kbitset.h"
#include "object/kevaluateinfo.h"
#include "object/kobject.h"
#include "object/kproperty.h"

namespace {

// Pins both the initial values and the byte layout. Seventeen four-byte words put the stamp at 17
// * 4 = 68, with the two indexes following at 72 and 76. Four-byte alignment moves the word after
// the byte at 100 to 104, and rounds the end after the byte at 112 up to 116. Adding or reordering
// a field breaks these numbers.
TEST(EvaluateInfo, DefaultsAndLayout) {
    KEvaluateInfo lInfo;
    for (int32_t lWord : lInfo.mWords) EXPECT_EQ(lWord, 0);
    EXPECT_EQ(lInfo.GetStamp(), -1);
    EXPECT_EQ(lInfo.GetStateIndex(), 0);
    EXPECT_EQ(lInfo.GetSourceIndex(), 1);
    EXPECT_EQ(lInfo.mWord20, 1);
    for (int32_t lWord : lInfo.mWords21) EXPECT_EQ(lWord, 0);
    EXPECT_EQ(lInfo.mByte25, 0);
    EXPECT_EQ(lInfo.mWord26, 255);
    EXPECT_EQ(lInfo.mWord27, 0);
    EXPECT_EQ(lInfo.mByte28, 0);
    // Seventeen words, then stamp, state index and source index.
    EXPECT_EQ(offsetof(KEvaluateInfo, mStamp), 68u);
    EXPECT_EQ(offsetof(KEvaluateInfo, mStateIndex), 72u);
    EXPECT_EQ(offsetof(KEvaluateInfo, mSourceIndex), 76u);
    EXPECT_EQ(offsetof(KEvaluateInfo, mByte25), 100u);
    EXPECT_EQ(offsetof(KEvaluateInfo, mWord26), 104u);
    EXPECT_EQ(offsetof(KEvaluateInfo, mByte28), 112u);
    EXPECT_EQ(sizeof(KEvaluateInfo), 116u);
}

TEST(EvaluateInfo, DisplayInfoIsCopiedWhole) {
    EXPECT_EQ(GetDisplayEvaluateInfo(), &GlobalDisplayEvaluateInfo);
    // The display info is global, so its content and its flag are saved here and put back at the
    // end, to keep this test from affecting others.
    KEvaluateInfo lSaved = GlobalDisplayEvaluateInfo;
    bool lWasSet = IsDisplayEvaluateInfoInitialised();
    KEvaluateInfo lInfo;
    lInfo.SetStateIndex(3);
    lInfo.SetStamp(77);
    // The last of the seventeen words, so a copy that stops short would be noticed.
    lInfo.mWords[16] = 5;
    SetDisplayEvaluateInfo(&lInfo);
    EXPECT_TRUE(IsDisplayEvaluateInfoInitialised());
    EXPECT_EQ(GlobalDisplayEvaluateInfo.GetStateIndex(), 3);
    EXPECT_EQ(GlobalDisplayEvaluateInfo.GetStamp(), 77);
    EXPECT_EQ(GlobalDisplayEvaluateInfo.mWords[16], 5);

    // An object read without an explicit info uses the display info's state.
    KObject lObject;
    KStateMember lMember = {1, 8, 0};
    int lEnd = 0;
    lObject.StateMemberAdd(&lMember, 8, lEnd);
    // With a null info the state index comes from the display info, set to 3 above, so the result
    // must be the same state as an explicit GetEvaluationState(3).
    KEvaluationState* lState = lObject.GetEvaluationState(nullptr, &lMember);
    EXPECT_EQ(lState, lObject.GetEvaluationState(3));

    SetDisplayEvaluateInfo(&lSaved);
    // Must come after the restoring call, because SetDisplayEvaluateInfo itself turns the flag on.
    GlobalDisplayEvaluateInfoInitialised = lWasSet;
    SetDisplayEvaluateInfo(nullptr);  // ignored
}

TEST(WorldState, NewWorldStatesTakeIndexesZeroAndOneAndTheNextIds) {
    // State ids come from a counter shared by all worlds, so they are compared with its value
    // before creation. If it stood at 10, the new states would get 11 and 12, while their indexes
    // start again at 0 in each world.
    int lLastId = Global_WorldStateId;
    KWorld* lWorld = KWorld::Create();
    ASSERT_NE(lWorld->GetFirstState(), nullptr);
    EXPECT_EQ(lWorld->GetFirstState()->GetIndex(), 0);
    EXPECT_EQ(lWorld->GetSecondState()->GetIndex(), 1);
    EXPECT_EQ(lWorld->GetFirstState()->GetStateId(), lLastId + 1);
    EXPECT_EQ(lWorld->GetSecondState()->GetStateId(), lLastId + 2);
    EXPECT_EQ(lWorld->GetFirstState()->GetWorld(), lWorld);
    EXPECT_EQ(lWorld->GetFirstState()->GetParent(), nullptr);
    EXPECT_EQ(lWorld->GetFirstState()->GetInheritedMark(), 1);
    EXPECT_EQ(lWorld->GetFirstState()->GetReferenceCount(), 1);
    EXPECT_FALSE(lWorld->GetFirstState()->Swap());
    lWorld->Destroy();
}

TEST(WorldState, CloneAndRelease) {
    KWorld* lWorld = KWorld::Create();
    KWorldState* lParent = KWorldState::Create(lWorld, KWorldState::kTypePlain, nullptr);
    // Indexes 0 and 1 belong to the two states the world makes for itself, so the first one added
    // gets 2.
    EXPECT_EQ(lParent->GetIndex(), 2);
    KWorldState* lChild = lParent->Clone();
    EXPECT_EQ(lChild->GetParent(), lParent);
    // The clone count starts at 1, as the fresh child shows below, so one clone makes it 2. The
    // reference count also goes from 1 to 2, because the child holds its parent.
    EXPECT_EQ(lParent->GetCloneCount(), 2);
    EXPECT_EQ(lParent->GetReferenceCount(), 2);
    EXPECT_EQ(lChild->GetCloneCount(), 1);
    EXPECT_EQ(lChild->GetIndex(), 3);
    EXPECT_EQ(lChild->GetStateId(), lParent->GetStateId() + 1);
    KWorldState* lSecond = lParent->Clone();
    ASSERT_EQ(lParent->GetChildCount(), 2);
    EXPECT_EQ(lParent->GetChild(0), lChild);
    EXPECT_EQ(lParent->GetChild(1), lSecond);
    // An index past the last child answers null instead of failing.
    EXPECT_EQ(lParent->GetChild(2), nullptr);

    lChild->Release();  // gives back its reference on the parent, frees index 3
    // The second clone had raised the count to 3, so giving one back leaves 2: the test's own and
    // the one held by lSecond.
    EXPECT_EQ(lParent->GetReferenceCount(), 2);
    EXPECT_EQ(lParent->GetChildCount(), 1);
    EXPECT_EQ(lParent->GetChild(0), lSecond);
    EXPECT_FALSE(lWorld->GetStateIndexSet()->IsBitSet(3));
    KWorldState* lThird = lParent->Clone();
    // lSecond holds index 4, yet the new clone gets 3, so a gap is filled before the range grows.
    EXPECT_EQ(lThird->GetIndex(), 3);  // lowest free index again
    lThird->Release();
    lSecond->Release();
    EXPECT_EQ(lParent->GetReferenceCount(), 1);  // survives until its own last release
    EXPECT_EQ(lParent->GetChildCount(), 0);
    lParent->Release();
    EXPECT_FALSE(lWorld->GetStateIndexSet()->IsBitSet(2));
    lWorld->Destroy();
}

TEST(WorldState, CompanionStateEndsWithItsOwner) {
    KWorld* lWorld = KWorld::Create();
    // This type makes a second state along with the first, as its child. The pair takes two
    // indexes, here 2 and 3.
    KWorldState* lState = KWorldState::Create(lWorld, KWorldState::kTypeCompanion, nullptr);
    ASSERT_TRUE(lState->Swap());
    KWorldState* lCompanion = lState->GetCompanion();
    EXPECT_EQ(lCompanion->GetParent(), lState);
    EXPECT_EQ(lCompanion->GetType(), KWorldState::kTypePlain);
    // The companion is of the plain type and has none of its own, so the creation does not go on
    // forever.
    EXPECT_FALSE(lCompanion->Swap());
    // One reference belongs to the creator and one to the companion. A single Release must still
    // end both, so the owner has to let go of its companion when only that reference is left.
    EXPECT_EQ(lState->GetReferenceCount(), 2);
    EXPECT_EQ(lState->GetIndex(), 2);
    EXPECT_EQ(lCompanion->GetIndex(), 3);
    lState->Release();  // both end (the leak checker sees it otherwise)
    EXPECT_FALSE(lWorld->GetStateIndexSet()->IsBitSet(2));
    EXPECT_FALSE(lWorld->GetStateIndexSet()->IsBitSet(3));
    lWorld->Destroy();
}

TEST(WorldState, StatesWithoutWorldStayUnregistered) {
    // Without a world there is no index set to draw from, so the index stays -1, and a clone takes
    // over the missing world.
    KWorldState* lState = KWorldState::Create(nullptr, KWorldState::kTypePlain, nullptr);
    EXPECT_EQ(lState->GetIndex(), -1);
    KWorldState* lChild = lState->Clone();
    EXPECT_EQ(lChild->GetIndex(), -1);
    lChild->Release();
    lState->Release();
}

TEST(WorldState, ChildListRemovesTheFirstOccurrence) {
    KWorldState* lParent = KWorldState::Create(nullptr, KWorldState::kTypePlain, nullptr);
    KWorldState* lA = KWorldState::Create(nullptr, KWorldState::kTypePlain, nullptr);
    KWorldState* lB = KWorldState::Create(nullptr, KWorldState::kTypePlain, nullptr);
    lParent->Add(lA);
    lParent->Add(lB);
    // Nothing prevents duplicates: the list is now A, B, A. Removing A takes out the first one and
    // keeps the order of the rest, leaving B, A.
    lParent->Add(lA);
    lParent->Remove(lA);
    ASSERT_EQ(lParent->GetChildCount(), 2);
    EXPECT_EQ(lParent->GetChild(0), lB);
    EXPECT_EQ(lParent->GetChild(1), lA);
    lParent->Remove(lParent);  // absent: nothing
    lParent->Remove(lB);
    lParent->Remove(lA);
    EXPECT_EQ(lParent->GetChildCount(), 0);
    lA->Release();
    lB->Release();
    lParent->Release();
}

TEST(World, CurrentWorld) {
    // Relies on no earlier test leaving a current world behind, which is also why this test sets
    // it back to null before destroying its own.
    EXPECT_EQ(KWorld::GetCurrent(), nullptr);
    KWorld* lWorld = KWorld::Create();
    // SetCurrent answers the world that is now current, not the previous one.
    EXPECT_EQ(KWorld::SetCurrent(lWorld), lWorld);
    EXPECT_EQ(KWorld::GetCurrent(), lWorld);
    EXPECT_EQ(KWorld::SetCurrent(nullptr), nullptr);
    lWorld->Destroy();
}

TEST(World, ObjectIndexesAreReusedLowestFirst) {
    KWorld* lWorld = KWorld::Create();
    KObject* lObjects[5];
    for (int i = 0; i < 5; ++i) {
        lObjects[i] = new KObject();
        // -2 marks an object that has never been registered; one that was taken out of its world
        // reads -1 instead, as checked below.
        EXPECT_EQ(lObjects[i]->GetWorldIndex(), -2);
    }
    // Construct registers the object as a side effect, so it takes index 0 just as a direct
    // RegisterObject call would.
    lObjects[0]->Construct(lWorld);
    EXPECT_EQ(lObjects[0]->GetWorldIndex(), 0);
    EXPECT_EQ(lObjects[0]->GetWorld(), lWorld);
    EXPECT_EQ(lWorld->RegisterObject(lObjects[1]), 1);
    EXPECT_EQ(lWorld->RegisterObject(lObjects[2]), 2);
    EXPECT_EQ(lWorld->GetObject(1), lObjects[1]);

    lWorld->UnregisterObject(lObjects[1]);
    EXPECT_EQ(lObjects[1]->GetWorld(), nullptr);
    EXPECT_EQ(lObjects[1]->GetWorldIndex(), -1);
    EXPECT_EQ(lWorld->GetObject(1), nullptr);
    EXPECT_EQ(lWorld->RegisterObject(lObjects[3]), 1);

    lWorld->UnregisterObject(lObjects[2]);
    lWorld->UnregisterObject(lObjects[0]);
    // Slots 0 and 2 are free while 1 and nothing higher is in use, so the next three registrations
    // get 0, 2 and then 3. An object gets no claim to its old index: lObjects[0] moves from 0 to
    // 3.
    EXPECT_EQ(lWorld->RegisterObject(lObjects[4]), 0);
    EXPECT_EQ(lWorld->RegisterObject(lObjects[2]), 2);
    EXPECT_EQ(lWorld->RegisterObject(lObjects[0]), 3);
    EXPECT_EQ(lWorld->GetObjectSlotCount(), 4);
    // Four slots cover 0 to 3, so 4 is the first index past the end; both it and -1 answer null.
    EXPECT_EQ(lWorld->GetObject(4), nullptr);
    EXPECT_EQ(lWorld->GetObject(-1), nullptr);

    // Destroying an object takes it out of its world.
    lObjects[4]->Destroy(0);
    // lObjects[4] had taken over index 0, so that is the slot and the bit its end must clear.
    EXPECT_EQ(lWorld->GetObject(0), nullptr);
    EXPECT_FALSE(lWorld->GetObjectIndexSet()->IsBitSet(0));
    for (int i : {0, 2, 3}) lObjects[i]->Destroy(0);
    delete lObjects[1];
    lWorld->Destroy();
}

TEST(World, IndexAllocatorMatchesTheBitSetRule) {
    // The lowest clear bit, else the last set bit + 1.
    KWorldIndexAllocator lAllocator;
    std::vector<int> lTaken;
    for (int i = 0; i < 100; ++i) lTaken.push_back(lAllocator.Allocate());
    for (int i = 0; i < 100; ++i) EXPECT_EQ(lTaken[i], i);
    // Freed out of order on purpose of the check: the allocations below must come back sorted as
    // 7, 50, 98, 99, not in the order of the Free calls. Only when these gaps are filled does the
    // range grow to 100.
    for (int i : {99, 50, 7, 98}) lAllocator.Free(i);
    lAllocator.Free(50);   // not in use: nothing
    lAllocator.Free(-3);
    lAllocator.Free(1000);
    EXPECT_EQ(lAllocator.Allocate(), 7);
    EXPECT_EQ(lAllocator.Allocate(), 50);
    EXPECT_EQ(lAllocator.Allocate(), 98);
    EXPECT_EQ(lAllocator.Allocate(), 99);
    EXPECT_EQ(lAllocator.Allocate(), 100);
    // Indexes 0 to 100 are all in use, which makes 101 bits; the ignored Free calls must not have
    // disturbed the count.
    EXPECT_EQ(lAllocator.GetBitSet()->GetCountOfSetBits(), 101);
    EXPECT_TRUE(lAllocator.IsUsed(100));
    EXPECT_FALSE(lAllocator.IsUsed(101));
}

TEST(World, IndexAllocatorStaysInStepWithItsBitsUnderChurn) {
    // The freed indexes are kept apart from the bits; every allocation must
    // still be the lowest clear bit.
    KWorldIndexAllocator lAllocator;
    std::vector<int> lUsed;
    unsigned int lSeed = 7;
    // A linear congruential generator with a fixed seed, so a failing step can be repeated.
    // Unsigned arithmetic wraps by definition, and the shift drops the low bits, which repeat
    // soonest in such a generator.
    auto lRand = [&lSeed](unsigned int pMod) {
        lSeed = lSeed * 1103515245u + 12345u;
        return (lSeed >> 8) % pMod;
    };
    for (int lStep = 0; lStep < 5000; ++lStep) {
        // Allocates in about three steps of five and frees in the other two, so the set grows
        // slowly while gaps keep opening. An empty set forces an allocation, which also keeps
        // lRand from dividing by zero below.
        if (lUsed.empty() || lRand(5) < 3) {
            // Must be read before Allocate, which sets that bit and so changes the answer.
            int lExpected = lAllocator.GetBitSet()->GetNextFreeIndex();
            int lIndex = lAllocator.Allocate();
            ASSERT_EQ(lExpected, lIndex) << "step " << lStep;
            lUsed.push_back(lIndex);
        } else {
            size_t lAt = lRand(static_cast<unsigned int>(lUsed.size()));
            lAllocator.Free(lUsed[lAt]);
            // If the index were recorded as free twice, two later allocations could hand it out to
            // two owners.
            lAllocator.Free(lUsed[lAt]);  // a second free does nothing
            ASSERT_FALSE(lAllocator.IsUsed(lUsed[lAt]));
            // Fills the hole with the last entry and shortens the vector; the order of lUsed does
            // not matter, as the entry to free is picked at random.
            lUsed[lAt] = lUsed.back();
            lUsed.pop_back();
        }
    }
    EXPECT_EQ(static_cast<int>(lUsed.size()), lAllocator.GetBitSet()->GetCountOfSetBits());
}

TEST(World, FlaggedPropertiesFollowTheirObject) {
    KWorld* lWorld = KWorld::Create();
    KObject* lObject = new KObject();
    KProperty* lFlagged = new KProperty();
    KProperty* lPlain = new KProperty();
    KProperty* lFlagged2 = new KProperty();
    // The flag has to be set before Construct, since registering the object is what picks out its
    // flagged properties.
    lFlagged->GetPropertyInfo()->ModifyFlag(KPropertyInfo::kFlagWorldRegistered, true);
    lFlagged2->GetPropertyInfo()->ModifyFlag(KPropertyInfo::kFlagWorldRegistered, true);
    lObject->PropertyAddToList(lFlagged);
    lObject->PropertyAddToList(lPlain);
    lObject->PropertyAddToList(lFlagged2);
    ASSERT_EQ(lObject->GetPropertyCount(), 3);

    lObject->Construct(lWorld);
    EXPECT_EQ(lFlagged->GetPropertyInfo()->GetWorldIndex(), 0);
    EXPECT_EQ(lPlain->GetPropertyInfo()->GetWorldIndex(), -1);
    // The plain property between the two takes no index, so the second flagged one gets 1 rather
    // than its list position 2.
    EXPECT_EQ(lFlagged2->GetPropertyInfo()->GetWorldIndex(), 1);
    EXPECT_EQ(lWorld->GetProperty(1), lFlagged2);

    lWorld->UnregisterObject(lObject);
    EXPECT_EQ(lObject->GetWorld(), nullptr);
    EXPECT_EQ(lObject->GetWorldIndex(), -1);
    EXPECT_EQ(lFlagged->GetPropertyInfo()->GetWorldIndex(), -1);
    EXPECT_EQ(lFlagged2->GetPropertyInfo()->GetWorldIndex(), -1);
    EXPECT_EQ(lWorld->GetProperty(0), nullptr);
    // Unregistering empties the slots but does not shrink the table, so the slot count stays 2
    // with no property registered.
    EXPECT_EQ(lWorld->GetPropertySlotCount(), 2);

    // Unregistering what is not registered changes nothing.
    lWorld->UnregisterProperty(lPlain);
    EXPECT_EQ(lWorld->GetPropertyIndexSet()->GetCountOfSetBits(), 0);
    // A direct call registers the property even without the flag; the flag matters only when its
    // object is registered. Index 0 is free again by now.
    KPropertyInfo* lInfo = lWorld->RegisterProperty(lPlain);
    EXPECT_EQ(lInfo, lPlain->GetPropertyInfo());
    EXPECT_EQ(lInfo->GetWorldIndex(), 0);
    lWorld->UnregisterProperty(lPlain);
    lObject->Destroy(0);
    // Made on their own, not by the object: its teardown unlists them only.
    for (KProperty* lProperty : {lFlagged, lPlain, lFlagged2}) lProperty->Destroy(0);
    lWorld->Destroy();
}

// What outlives its world is taken out of it, so its own end does not reach
// the deleted world (the address checker sees it otherwise).
TEST(World, ObjectsAndStatesThatOutliveTheWorldForgetIt) {
    KWorld* lWorld = KWorld::Create();
    KObject* lObject = new KObject();
    KProperty* lFlagged = new KProperty();
    lFlagged->GetPropertyInfo()->ModifyFlag(KPropertyInfo::kFlagWorldRegistered, true);
    lObject->PropertyAddToList(lFlagged);
    lObject->Construct(lWorld);
    ASSERT_EQ(lObject->GetWorld(), lWorld);
    ASSERT_EQ(lFlagged->GetPropertyInfo()->GetWorldIndex(), 0);
    // A clone keeps the first state alive past the world's own release.
    KWorldState* lFirst = lWorld->GetFirstState();
    // lFirst now has two references, the world's and the clone's, while lLoose has only the one
    // from its creation.
    KWorldState* lClone = lFirst->Clone();
    KWorldState* lLoose = KWorldState::Create(lWorld, KWorldState::kTypePlain, nullptr);

    lWorld->Destroy();
    EXPECT_EQ(lObject->GetWorld(), nullptr);
    EXPECT_EQ(lObject->GetWorldIndex(), -1);
    EXPECT_EQ(lFlagged->GetPropertyInfo()->GetWorldIndex(), -1);
    for (KWorldState* lState : {lFirst, lClone, lLoose}) {
        EXPECT_EQ(lState->GetWorld(), nullptr);
        EXPECT_EQ(lState->GetIndex(), -1);
    }
    // The world gave up its reference, so the one left belongs to lClone. The test never owned one
    // on lFirst and must not release it directly.
    EXPECT_EQ(lFirst->GetReferenceCount(), 1);
    lClone->Release();  // ends the first state too
    lLoose->Release();
    lObject->Destroy(0);
    // Destroyed after the object, which still lists the property until its own teardown.
    lFlagged->Destroy(0);
}

TEST(World, RecursiveLock) {
    KWorld* lWorld = KWorld::Create();
    EXPECT_EQ(lWorld->LockWorld(), 0);
    // A second lock by the same thread must return at once; a lock that is not recursive would
    // hang here. Each LockWorld needs its own UnlockWorld.
    EXPECT_EQ(lWorld->LockWorld(), 0);
    std::atomic<bool> lEntered(false);
    std::thread lOther([&] {
        lWorld->LockWorld();
        lEntered = true;
        lWorld->UnlockWorld();
    });
    EXPECT_EQ(lWorld->UnlockWorld(), 0);
    // Gives the other thread time to reach the lock. A correct lock passes however slowly that
    // thread starts, because the flag cannot be set while this thread still holds one level.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(lEntered);  // still held once
    EXPECT_EQ(lWorld->UnlockWorld(), 0);
    // Joining first makes sure the flag has been written and the other thread is done with the
    // world before it is destroyed.
    lOther.join();
    EXPECT_TRUE(lEntered);
    lWorld->Destroy();
}

}  // namespace
