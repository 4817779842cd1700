// Connection lists against a plain array under a seeded run of appends,
// inserts and removals at the front, back and middle, with handles held
// more than once: same order, and the last entry of each handle found,
// as the list passes the length from which it keeps counts and back.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "object/kplugconnectionlist.h"

namespace {

class ConnectionListModel : public ::testing::Test {
protected:
    ConnectionListModel() : mSlots(40) {}
    HdlKPlug Handle(int pIndex) { return HdlKPlug(pIndex + 1, &mSlots[static_cast<size_t>(pIndex)]); }
    void Compare() {
        ASSERT_EQ(mModel.size(), mList.size());
        for (size_t i = 0; i < mModel.size(); ++i) ASSERT_TRUE(mModel[i] == mList[i].mHdl) << i;
        for (int h = 0; h < static_cast<int>(mSlots.size()); ++h) {
            int lLast = -1;
            for (size_t i = 0; i < mModel.size(); ++i)
                if (mModel[i] == Handle(h)) lLast = static_cast<int>(i);
            ASSERT_EQ(lLast, mList.FindLast(Handle(h))) << h;
        }
    }

    std::vector<KHdlSlot> mSlots;
    std::vector<HdlKPlug> mModel;
    KPlugConnectionList mList;
};

TEST_F(ConnectionListModel, FollowsAPlainArray) {
    std::mt19937 lRandom(20261216u);
    for (int lStep = 0; lStep < 4000; ++lStep) {
        int const lOp = static_cast<int>(lRandom() % 8);
        // Growth first, then mostly removals, so the list crosses the long
        // length both ways.
        bool const lGrow = (lStep / 500) % 2 == 0;
        HdlKPlug const lHdl = Handle(static_cast<int>(lRandom() % mSlots.size()));
        size_t const lAt = mModel.empty() ? 0 : lRandom() % mModel.size();
        if (lGrow ? lOp < 5 : lOp < 2) {
            if (lOp == 1) {
                mList.insert(mList.begin(), {lHdl, kConnectionNormal});
                mModel.insert(mModel.begin(), lHdl);
            } else if (lOp == 2) {
                mList.insert(mList.begin() + lAt, {lHdl, kConnectionNormal});
                mModel.insert(mModel.begin() + static_cast<std::ptrdiff_t>(lAt), lHdl);
            } else {
                mList.push_back({lHdl, kConnectionNormal});
                mModel.push_back(lHdl);
            }
        } else if (!mModel.empty()) {
            size_t const lWhich = lOp % 3 == 0 ? 0 : lOp % 3 == 1 ? mModel.size() - 1 : lAt;
            mList.erase(mList.begin() + lWhich);
            mModel.erase(mModel.begin() + static_cast<std::ptrdiff_t>(lWhich));
        }
        if (lStep % 16 == 0) {
            Compare();
            if (HasFatalFailure()) return;
        }
    }
    Compare();
}

TEST_F(ConnectionListModel, EmptiedFromTheFrontAndFilledAgain) {
    for (int lRound = 0; lRound < 2; ++lRound) {
        for (int i = 0; i < 300; ++i) {
            mList.push_back({Handle(i % 40), kConnectionNormal});
            mModel.push_back(Handle(i % 40));
        }
        Compare();
        while (!mModel.empty()) {
            mList.erase(mList.begin());
            mModel.erase(mModel.begin());
            if (mModel.size() % 37 == 0) Compare();
        }
        Compare();
        EXPECT_TRUE(mList.empty());
    }
}

// Lists of none, one and a few entries, the lengths nearly every plug has:
// each way in and out of them, dropping by predicate included, keeps the
// entries and their connection types in order.
TEST_F(ConnectionListModel, ShortListsEveryWay) {
    std::mt19937 lRandom(20261218u);
    std::vector<kConnectionType> lTypes;
    auto lCheckTypes = [&] {
        ASSERT_EQ(lTypes.size(), mList.size());
        size_t i = 0;
        for (KPlugConnection const& lEntry : mList) EXPECT_EQ(lTypes[i++], lEntry.mType);
    };
    for (int lStep = 0; lStep < 3000; ++lStep) {
        int const lOp = static_cast<int>(lRandom() % 5);
        HdlKPlug const lHdl = Handle(static_cast<int>(lRandom() % 4));
        kConnectionType const lType = lRandom() % 2 ? kConnectionNormal : kConnectionOneWay;
        size_t const lAt = lRandom() % (mModel.size() + 1);
        if (lOp == 0 && mModel.size() < 3) {
            mList.push_back({lHdl, lType});
            mModel.push_back(lHdl);
            lTypes.push_back(lType);
        } else if (lOp == 1 && mModel.size() < 3) {
            mList.insert(mList.begin() + lAt, {lHdl, lType});
            mModel.insert(mModel.begin() + static_cast<std::ptrdiff_t>(lAt), lHdl);
            lTypes.insert(lTypes.begin() + static_cast<std::ptrdiff_t>(lAt), lType);
        } else if (lOp == 2 && !mModel.empty()) {
            size_t const lWhich = lAt % mModel.size();
            mList.erase(mList.begin() + lWhich);
            mModel.erase(mModel.begin() + static_cast<std::ptrdiff_t>(lWhich));
            lTypes.erase(lTypes.begin() + static_cast<std::ptrdiff_t>(lWhich));
        } else if (lOp == 3) {
            size_t lDropped = 0;
            for (size_t i = mModel.size(); i-- > 0;) {
                if (mModel[i] == lHdl) {
                    mModel.erase(mModel.begin() + static_cast<std::ptrdiff_t>(i));
                    lTypes.erase(lTypes.begin() + static_cast<std::ptrdiff_t>(i));
                    ++lDropped;
                }
            }
            EXPECT_EQ(lDropped, mList.EraseIf([&](KPlugConnection const& pEntry) { return pEntry.mHdl == lHdl; }));
        }
        EXPECT_EQ(mModel.empty(), mList.empty());
        EXPECT_EQ(static_cast<size_t>(mList.end() - mList.begin()), mList.size());
        Compare();
        lCheckTypes();
        if (HasFatalFailure()) return;
    }
}

}  // namespace
