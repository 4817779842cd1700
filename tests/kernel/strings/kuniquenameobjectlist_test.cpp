#include "kernel/strings/kuniquenameobjectlist.h"

#include <gtest/gtest.h>

#include <strings.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

int gObjects[16];

void const* Obj(int pIndex) {
    return &gObjects[pIndex];
}

std::vector<std::string> AddAll(KUniqueNameObjectList& pList, std::vector<std::string> const& pNames) {
    std::vector<std::string> lStored;
    int lIndex = 0;
    for (std::string const& lName : pNames) {
        char const* lResult = pList.AddObject(lName.c_str(), Obj(lIndex++ % 16));
        lStored.push_back(lResult ? lResult : "<null>");
    }
    return lStored;
}

TEST(KUniqueNameObjectList, AddMakesNamesUnique) {
    struct Case {
        std::vector<std::string> in;
        std::vector<std::string> out;
    };
    const Case lCases[] = {
        {{"Cube", "Cube", "Cube", "Cube"}, {"Cube", "Cube 1", "Cube 2", "Cube 3"}},
        {{"Cube5", "Cube5"}, {"Cube5", "Cube6"}},
        {{"Cube 5", "Cube 5"}, {"Cube 5", "Cube 6"}},
        {{"Part007", "Part007"}, {"Part007", "Part8"}},
        {{"Cube", "cube"}, {"Cube", "cube 1"}},
        {{"clip.mp3", "clip.mp3"}, {"clip.mp3", "clip.mp3 1"}},
        {{"clip.mpg45", "clip.mpg45"}, {"clip.mpg45", "clip.mpg46"}},
        {{"   "}, {"Default"}},
        {{"  Arm  ", "Arm"}, {"Arm", "Arm 1"}},
        {{""}, {"<null>"}},
        // Counting skips variants that are taken, whoever took them.
        {{"Cube 1", "Cube", "Cube"}, {"Cube 1", "Cube", "Cube 2"}},
        {{"Cube6", "Cube5", "Cube5"}, {"Cube6", "Cube5", "Cube7"}},
        {{"A1", "A", "A 1", "A", "A1"}, {"A1", "A", "A 1", "A 2", "A2"}},
        // A name that is a variant of a base ending in a digit.
        {{"clip.mpg007", "clip.mpg08", "clip.mpg007"}, {"clip.mpg007", "clip.mpg08", "clip.mpg09"}},
    };
    for (Case const& lCase : lCases) {
        KUniqueNameObjectList lList(10, 64);
        EXPECT_EQ(lCase.out, AddAll(lList, lCase.in)) << lCase.in[0];
    }
}

TEST(KUniqueNameObjectList, LookupsIgnoreCase) {
    for (unsigned int lBits : {0u, 10u}) {
        KUniqueNameObjectList lList(lBits, 4);
        EXPECT_EQ(lBits == 0 ? 1u : 1023u, lList.GetHashMask());
        AddAll(lList, {"Cube", "Cube", "Cube", "Sphere"});
        EXPECT_EQ(Obj(2), lList.GetObjectByName("cube 2"));
        EXPECT_EQ(Obj(3), lList.GetObjectByName("SPHERE"));
        EXPECT_EQ(nullptr, lList.GetObjectByName(" Sphere"));  // not trimmed
        EXPECT_EQ(nullptr, lList.GetObjectByName(""));
        EXPECT_EQ(nullptr, lList.GetObjectByName(nullptr));
        EXPECT_STREQ("Cube 1", lList.GetNameByObject(Obj(1)));
        EXPECT_EQ(nullptr, lList.GetNameByObject(Obj(9)));
        EXPECT_EQ(nullptr, lList.GetNameByObject(nullptr));
    }
}

TEST(KUniqueNameObjectList, NameByObjectIsTheHighestSlot) {
    KUniqueNameObjectList lList(10, 64);
    lList.AddObject("First", Obj(0));
    lList.AddObject("Second", Obj(0));
    EXPECT_STREQ("Second", lList.GetNameByObject(Obj(0)));
}

TEST(KUniqueNameObjectList, RemoveFreesNameAndLowestSlot) {
    KUniqueNameObjectList lList(10, 64);
    AddAll(lList, {"Cube", "Cube", "Cube"});
    EXPECT_EQ(3, lList.GetSlotCount());
    lList.RemoveObject("cube 1", Obj(1));
    EXPECT_EQ(nullptr, lList.GetObjectByName("Cube 1"));
    EXPECT_EQ(3, lList.GetSlotCount());
    EXPECT_STREQ("Cube 1", lList.AddObject("Cube", Obj(5)));
    EXPECT_EQ(Obj(5), lList.GetObjectByName("Cube 1"));
    EXPECT_STREQ("Cube 3", lList.AddObject("Cube", Obj(6)));
    EXPECT_EQ(4, lList.GetSlotCount());  // slot 1 was reused

    // Removing the highest slots shrinks the slot count past freed ones.
    lList.RemoveObject("Cube 2", Obj(2));
    lList.RemoveObject("Cube 3", Obj(6));
    EXPECT_EQ(2, lList.GetSlotCount());
    lList.RemoveObject("Nothing", Obj(0));
    EXPECT_EQ(2, lList.GetEntryCount());

    lList.ClearObject();
    EXPECT_EQ(0, lList.GetSlotCount());
    EXPECT_EQ(nullptr, lList.GetObjectByName("Cube"));
    EXPECT_STREQ("Cube", lList.AddObject("Cube", Obj(0)));
}

TEST(KUniqueNameObjectList, RemoveTakesTheGivenObjectsEntry) {
    KUniqueNameObjectList lList(10, 64);
    AddAll(lList, {"Cube", "Cube", "Other"});  // Obj(1) holds "Cube 1"
    // Asked by its first name, the second object loses its own entry only.
    lList.RemoveObject("Cube", Obj(1));
    EXPECT_EQ(Obj(0), lList.GetObjectByName("Cube"));
    EXPECT_EQ(nullptr, lList.GetObjectByName("Cube 1"));
    // A name held by another object, with no variant of it for this one.
    lList.RemoveObject("Cube", Obj(2));
    EXPECT_EQ(Obj(0), lList.GetObjectByName("Cube"));
    EXPECT_EQ(Obj(2), lList.GetObjectByName("Other"));
}

TEST(KUniqueNameObjectList, LongNamesAndHugeNumbers) {
    KUniqueNameObjectList lList(10, 64);
    std::string lLong(5000, 'n');
    lLong += "12";
    EXPECT_EQ(lLong, lList.AddObject(("  " + lLong + "  ").c_str(), Obj(0)));
    EXPECT_EQ(lLong.substr(0, 5000) + "13", lList.AddObject(lLong.c_str(), Obj(1)));

    // A trailing number too large to count on is part of the name.
    std::string lHuge = "Big" + std::string(40, '9');
    EXPECT_EQ(lHuge, lList.AddObject(lHuge.c_str(), Obj(2)));
    EXPECT_EQ(lHuge + " 1", lList.AddObject(lHuge.c_str(), Obj(3)));
    std::string lLimit = "Lim99999999999999999";  // 17 digits: the largest counted number
    EXPECT_EQ(lLimit, lList.AddObject(lLimit.c_str(), Obj(4)));
    EXPECT_EQ("Lim100000000000000000", std::string(lList.AddObject(lLimit.c_str(), Obj(5))));
    std::string lOver = "Top100000000000000000";  // 10^17
    EXPECT_EQ(lOver, lList.AddObject(lOver.c_str(), Obj(6)));
    EXPECT_EQ(lOver + " 1", lList.AddObject(lOver.c_str(), Obj(7)));
}

TEST(KUniqueNameObjectList, ManyClashesMatchPlainProbing) {
    // Adds and removes a mix of clashing names and compares with a direct
    // reading of the rule (probe k, k + 1, ... until free).
    KUniqueNameObjectList lList(4, 8);
    std::vector<std::pair<std::string, void const*>> lModel;  // stored name, object
    auto lTaken = [&](std::string const& pName) {
        for (auto const& lEntry : lModel) {
            if (lEntry.first.size() == pName.size() && strcasecmp(lEntry.first.c_str(), pName.c_str()) == 0) return true;
        }
        return false;
    };
    const char* lNames[] = {"Cube", "cube 2", "Cube1", "Cube 1", "Cube", "Cube10", "Cube9", "Cube 1", "CUBE"};
    unsigned int lSeed = 7;
    for (int lStep = 0; lStep < 400; ++lStep) {
        lSeed = lSeed * 1103515245u + 12345u;
        std::string lName = lNames[(lSeed >> 8) % 9];
        if ((lSeed >> 20) % 4 == 0 && !lModel.empty()) {
            size_t lPick = (lSeed >> 4) % lModel.size();
            lList.RemoveObject(lModel[lPick].first.c_str(), lModel[lPick].second);
            lModel.erase(lModel.begin() + static_cast<long>(lPick));
            continue;
        }
        std::string lExpected = lName;
        if (lTaken(lName)) {
            size_t lDigits = lName.size();
            while (lDigits > 0 && isdigit(static_cast<unsigned char>(lName[lDigits - 1]))) --lDigits;
            std::string lBase = lDigits < lName.size() ? lName.substr(0, lDigits) : lName + " ";
            unsigned long lK = lDigits < lName.size() ? std::stoul(lName.substr(lDigits)) + 1 : 1;
            while (lTaken(lBase + std::to_string(lK))) ++lK;
            lExpected = lBase + std::to_string(lK);
        }
        void const* lObject = Obj(lStep % 16);
        ASSERT_STREQ(lExpected.c_str(), lList.AddObject(lName.c_str(), lObject)) << lStep;
        lModel.emplace_back(lExpected, lObject);
    }
    EXPECT_EQ(static_cast<int>(lModel.size()), lList.GetEntryCount());
}

TEST(KUniqueNameObjectList, LookupsStayInStepThroughChurn) {
    // Names by object and objects by name are kept apart from the slots;
    // both must follow every add and removal, with slots reused lowest first.
    KUniqueNameObjectList lList(10, 64);
    std::vector<std::pair<std::string, int>> lSlots;  // stored name ("" free), object
    int lTargets[40];
    auto lObject = [&lTargets](int pIndex) -> void const* { return &lTargets[pIndex]; };
    auto lCheck = [&](int pStep) {
        int lEntries = 0;
        for (auto const& lSlot : lSlots) {
            if (lSlot.first.empty()) continue;
            ++lEntries;
            ASSERT_EQ(lObject(lSlot.second), lList.GetObjectByName(lSlot.first.c_str())) << pStep;
        }
        ASSERT_EQ(lEntries, lList.GetEntryCount()) << pStep;
        for (int lWho = 0; lWho < 40; ++lWho) {
            char const* lHighest = nullptr;
            for (auto const& lSlot : lSlots) {
                if (!lSlot.first.empty() && lSlot.second == lWho) lHighest = lSlot.first.c_str();
            }
            char const* lName = lList.GetNameByObject(lObject(lWho));
            if (!lHighest) {
                ASSERT_EQ(nullptr, lName) << pStep;
            } else {
                ASSERT_STREQ(lHighest, lName) << pStep;
            }
        }
    };
    unsigned int lSeed = 99;
    auto lRand = [&lSeed](unsigned int pMod) {
        lSeed = lSeed * 1103515245u + 12345u;
        return (lSeed >> 8) % pMod;
    };
    for (int lStep = 0; lStep < 6000; ++lStep) {
        bool lRemove = lRand(3) == 0;
        if (lRemove) {
            size_t lAt = lRand(static_cast<unsigned int>(lSlots.size() + 1));
            if (lAt >= lSlots.size() || lSlots[lAt].first.empty()) continue;
            lList.RemoveObject(lSlots[lAt].first.c_str(), lObject(lSlots[lAt].second));
            lSlots[lAt].first.clear();
            while (!lSlots.empty() && lSlots.back().first.empty()) lSlots.pop_back();
        } else {
            int lWho = static_cast<int>(lRand(40));
            std::string lName = "Node" + std::to_string(lRand(3000));
            char const* lStored = lList.AddObject(lName.c_str(), lObject(lWho));
            ASSERT_NE(nullptr, lStored);
            size_t lFree = 0;
            while (lFree < lSlots.size() && !lSlots[lFree].first.empty()) ++lFree;
            if (lFree == lSlots.size()) lSlots.emplace_back();
            lSlots[lFree] = {lStored, lWho};
        }
        ASSERT_EQ(static_cast<int>(lSlots.size()), lList.GetSlotCount()) << lStep;
        if (lStep % 500 == 0) lCheck(lStep);
    }
    lCheck(-1);
}

}  // namespace

// Rows hold the names whose folded bytes, as signed 8-bit values, sum to the
// row under the mask; the pool search finds a name only in its own row.
TEST(KUniqueNameObjectList, FindStringInPoolSearchesTheNamesRow) {
    KUniqueNameObjectList lList(4, 2);  // mask 15
    EXPECT_EQ(15u, lList.GetHashMask());
    // 'c' 'u' 'b' 'e' = 99 + 117 + 98 + 101 = 415; 415 & 15 = 15.
    EXPECT_EQ(15u, lList.GetRow("Cube", 4));
    EXPECT_EQ(15u, lList.GetRow("cUBE", 4)) << "the row of a name ignores case";
    char const kHigh[] = {'a', static_cast<char>(0xE9), '\0'};  // 97 - 23 = 74
    EXPECT_EQ(74u & 15u, lList.GetRow(kHigh, 2)) << "bytes above 127 count as negative";

    ASSERT_STREQ("Cube", lList.AddObject("Cube", Obj(0)));
    ASSERT_STREQ("Cube 1", lList.AddObject("Cube", Obj(1)));
    // "ebuC" sums as "Cube": the same row, after it.
    ASSERT_STREQ("ebuC", lList.AddObject("ebuC", Obj(2)));

    struct Case {
        char const* mName;
        unsigned int mLength;
        int mRowShift;  // added to the name's own row
        int mSlot;
        unsigned int mPosition;
    };
    Case const kCases[] = {
        {"Cube", 4, 0, 0, 0},   {"CUBE", 4, 0, 0, 0},   {"ebuc", 4, 0, 2, 1},    {"Cube 1", 6, 0, 1, 0},
        {"Cube", 4, 1, -1, 0},  {"Cub", 3, 0, -1, 0},   {"Cube 1", 4, 0, 0, 0},  {"Cub", 4, 0, -1, 0},
        {"Cube", 0, 0, -1, 0},  {"Sphere", 6, 0, -1, 0},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(std::string(lCase.mName) + " length " + std::to_string(lCase.mLength));
        unsigned int lRow = (lList.GetRow(lCase.mName, lCase.mLength) + static_cast<unsigned int>(lCase.mRowShift)) &
                            lList.GetHashMask();
        unsigned int lPosition = 99;
        EXPECT_EQ(lCase.mSlot, lList.FindStringInPool(lRow, lCase.mName, lCase.mLength, &lPosition));
        EXPECT_EQ(lCase.mSlot < 0 ? 99u : lCase.mPosition, lPosition);
    }
    EXPECT_EQ(-1, lList.FindStringInPool(16, "Cube", 4, nullptr)) << "beyond the mask";
    EXPECT_EQ(-1, lList.FindStringInPool(15, nullptr, 4, nullptr));

    // A removed name is gone from its row; the others keep their places.
    lList.RemoveObject("Cube", Obj(0));
    EXPECT_EQ(-1, lList.FindStringInPool(15, "Cube", 4, nullptr));
    unsigned int lPosition = 0;
    EXPECT_EQ(2, lList.FindStringInPool(15, "ebuC", 4, &lPosition));
    EXPECT_EQ(1u, lPosition);
}

// The low-level store takes the name as given, once, in the lowest free
// slot, and refuses what would break the lookups.
TEST(KUniqueNameObjectList, AddObjectAndStringInPoolStoresAsGiven) {
    KUniqueNameObjectList lList(10, 64);
    ASSERT_STREQ("a", lList.AddObject("a", Obj(0)));
    ASSERT_STREQ("b", lList.AddObject("b", Obj(1)));
    lList.RemoveObject("a", Obj(0));

    char const kText[] = "  Box 3  tail";
    unsigned int const lRow = lList.GetRow(kText, 9);
    char const* lStored = lList.AddObjectAndStringInPool(Obj(2), lRow, kText, 9);
    ASSERT_STREQ("  Box 3  ", lStored) << "no trimming, and only the given length";
    EXPECT_EQ(0, lList.FindStringInPool(lRow, "  box 3  ", 9, nullptr)) << "the freed lowest slot";
    EXPECT_EQ(Obj(2), lList.GetObjectByName("  BOX 3  "));
    EXPECT_STREQ(lStored, lList.GetNameByObject(Obj(2)));

    EXPECT_EQ(nullptr, lList.AddObjectAndStringInPool(Obj(3), lRow, "  BOX 3  ", 9)) << "taken, in any case";
    EXPECT_EQ(nullptr, lList.AddObjectAndStringInPool(Obj(3), lRow + 1, "Other", 5)) << "not the name's row";
    EXPECT_EQ(nullptr, lList.AddObjectAndStringInPool(Obj(3), lList.GetRow("ab", 2), "ab", 3)) << "shorter than said";
    EXPECT_EQ(nullptr, lList.AddObjectAndStringInPool(Obj(3), 0, "", 0));
    EXPECT_EQ(2, lList.GetEntryCount());

    // AddObject trims: its "Box 3" is another name, numbered on as usual.
    EXPECT_STREQ("Box 3", lList.AddObject(" Box 3", Obj(4)));
    EXPECT_STREQ("Box 4", lList.AddObject("Box 3", Obj(5)));
}

// Every name sits in one pool; removing the last names gives their bytes
// back, a name removed in the middle waits for the names behind it, and a
// stored name never moves while it is stored.
TEST(KUniqueNameObjectList, NamesShareOnePool) {
    KUniqueNameObjectList lList(10, 64);  // grows by 64 * 16 bytes: room for all of these
    EXPECT_EQ(0u, lList.GetPoolUsed());
    for (int i = 0; i < 50; ++i) lList.AddObject("Node", Obj(i % 16));
    uint64_t lBytes = 4 + 1;
    for (int i = 1; i < 50; ++i) lBytes += 5 + std::to_string(i).size() + 1;
    EXPECT_EQ(lBytes, lList.GetPoolUsed());
    EXPECT_EQ(1024u, lList.GetPoolSize());

    lList.RemoveObject("Node 48", Obj(48 % 16));
    EXPECT_EQ(lBytes, lList.GetPoolUsed()) << "a name in the middle leaves its bytes";
    lList.RemoveObject("Node 49", Obj(49 % 16));
    lBytes -= 2 * (5 + 2 + 1);
    EXPECT_EQ(lBytes, lList.GetPoolUsed()) << "the last name takes the gap before it along";
    EXPECT_STREQ("Node 48", lList.AddObject("Node", Obj(3)));
    lBytes += 5 + 2 + 1;
    EXPECT_EQ(lBytes, lList.GetPoolUsed());

    for (int i = 48; i >= 1; --i) lList.RemoveObject(("Node " + std::to_string(i)).c_str(), Obj(i == 48 ? 3 : i % 16));
    lList.RemoveObject("Node", Obj(0));
    EXPECT_EQ(0, lList.GetEntryCount());
    EXPECT_EQ(0u, lList.GetPoolUsed());
    lList.ClearObject();
    EXPECT_EQ(0u, lList.GetPoolSize());

    // Small steps: many chunks. Names stay put, and chunks no name uses are freed.
    KUniqueNameObjectList lSmall(10, 1);
    std::vector<char const*> lStored;
    for (int i = 0; i < 200; ++i) lStored.push_back(lSmall.AddObject("Node", Obj(i % 16)));
    for (int i = 0; i < 200; ++i) EXPECT_STREQ(i ? ("Node " + std::to_string(i)).c_str() : "Node", lStored[i]);
    uint64_t const lAllSize = lSmall.GetPoolSize();
    for (int i = 0; i < 199; ++i) lSmall.RemoveObject(lSmall.GetNameByObject(Obj(i % 16)), Obj(i % 16));
    EXPECT_EQ(1, lSmall.GetEntryCount());
    EXPECT_LT(lSmall.GetPoolSize(), lAllSize / 4);
}
