// Marker sets, actors and characters read from version-5 sections and from
// version-6 character objects: names, marker renumbering and drops, inputs
// by position, link groups, filter and control sets, effectors, and hostile
// fields that must change nothing and never read out of range.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "character/kvynactor.h"
#include "character/kvyncharacter.h"
#include "character/kvyncharacterproperties.h"
#include "character/kvyncontrolset.h"
#include "character/kvynfilterset.h"
#include "character/kvynmarkerset.h"
#include "nativeio/ivynobject.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "tests/support/nativewholeread.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;
using vyntest::NativeBody;
using vyntest::WriteDoubles;
using vyntest::WriteField;
using vyntest::WriteInts;
using vyntest::WriteString;

namespace {

// Written into the files in this order by the fixture. Having six matters: the props row links all
// of them to a group of five slots, so F is the one left over.
char const* const kNodes[] = {"A", "B", "C", "D", "E", "F"};

// A field with a block and no values.
void BlockReadervyncharacter(KVyn& pFile, char const* pName, NativeBody const& pBody) { WriteField(pFile, pName, NativeBody(), pBody); }

// A "LINK" field: the member's name (or an empty value) and its block.
void Link(KVyn& pFile, char const* pMember, NativeBody const& pBody) {
    // An empty pMember still writes a value, an empty string, and that makes the link positional:
    // it goes to the next member of its group instead of a named one. Capturing by reference is
    // enough here because the field is written before this call returns.
    WriteField(pFile, "LINK", [&](KVyn& f) { f.FieldWriteC(pMember); }, pBody);
}
// A link block naming its node.
NativeBody Model(char const* pNode) {
    // Copies the name, because the returned body runs later and the caller's characters may be
    // gone by then.
    std::string const lNode(pNode);
    return [lNode](KVyn& f) { WriteString(f, "MODEL", lNode.c_str()); };
}

// Each test writes a small file, reads it whole through Read and then looks at the scene. The
// loops expect the counts to start over with every read, so pointers taken from the scene belong
// to the last read and must be fetched again after the next one. The final argument of Read
// selects the layout: true for version 6, false for version 5.
struct CharacterRead : vyntest::NativeWholeRead {
    // A version-5 file with the nodes A to F, then pBody in the main section.
    void ReadV5(NativeBody const& pBody) {
        EXPECT_TRUE(Read(
            [&](KVyn& f) {
                // The nodes are part of each version-5 file, so a link to "A" to "F" can be
                // resolved and any other name stands for a missing node.
                for (char const* lNode : kNodes) vyntest::WriteModel(f, lNode, NativeBody());
                pBody(f);
            },
            false));
    }
    // A version-5 file with one character whose block is pBody.
    KVynCharacter* ReadOneCharacter(NativeBody const& pBody) {
        // The count is checked with EXPECT because ASSERT cannot be used in a function that
        // returns a value. The character returned belongs to this read.
        ReadV5([&](KVyn& f) { BlockReadervyncharacter(f, "CHARACTER", pBody); });
        EXPECT_EQ(1, mScene->GetCharacterCount());
        return mScene->GetCharacter(0);
    }
    // Takes the short name and adds the "Model::" prefix under which the reader knows the node.
    KVynNode* Node(char const* pName) { return mReader.FindNode((std::string("Model::") + pName).c_str()); }

    // The node of a character slot; null for an empty slot.
    KVynNode* SlotNode(KVynCharacter& pCharacter, int pId) {
        // Null has two meanings here: the slot has no link, or it has a link that carries a
        // template name but no node. Tests that must tell the two apart call GetCharacterLink
        // themselves.
        KVynCharacterLink lLink;
        return pCharacter.GetCharacterLink(pId, &lLink) ? lLink.mNode : nullptr;
    }
};

// ---- Marker sets --------------------------------------------------------------------------

TEST_F(CharacterRead, MarkerSetNamesCountUnnamedSetsOnly) {
    // The suffix counts the unnamed sets seen so far, not the position in the scene. The first
    // unnamed set gets no number, the named one in between uses none up, and the next two become 1
    // and 2.
    ReadV5([](KVyn& f) {
        BlockReadervyncharacter(f, "MARKERSET", [](KVyn&) {});
        WriteString(f, "MARKERSET", "no block");  // skipped, and not counted
        BlockReadervyncharacter(f, "MARKERSET", [](KVyn& g) { WriteString(g, "NAME", "Mine"); });
        BlockReadervyncharacter(f, "MARKERSET", [](KVyn&) {});
        BlockReadervyncharacter(f, "MARKERSET", [](KVyn&) {});
    });
    // Five fields give four sets, as the one without a block makes none.
    ASSERT_EQ(4, mScene->GetMarkerSetCount());
    EXPECT_STREQ("MarkerSet::Marker Set", mScene->GetMarkerSet(0)->GetName());
    EXPECT_STREQ("MarkerSet::Mine", mScene->GetMarkerSet(1)->GetName());
    EXPECT_STREQ("MarkerSet::Marker Set1", mScene->GetMarkerSet(2)->GetName());
    EXPECT_STREQ("MarkerSet::Marker Set2", mScene->GetMarkerSet(3)->GetName());
}

// One "MARKER" per row: where it lands, or that it is dropped.
TEST_F(CharacterRead, MarkerTable) {
    // A row writes the fields of one marker and states the body part it must end up in. For a
    // dropped marker mPart is -1 and the remaining columns are not looked at.
    struct Row {
        char const* mCase;
        std::function<void(KVyn&)> mFields;
        int mPart;  // -1: dropped
        char const* mName;
        KVynVector4 mT;
        KVynVector4 mR;
        bool mOriented;
    };
    // Three different numbers, so that mixed-up axes would show. The rows capture this lambda by
    // reference, so it has to be declared before them and live as long as they do.
    auto const lDefaults = [](KVyn& f) {
        WriteDoubles(f, "DEFAULTX", {1.0});
        WriteDoubles(f, "DEFAULTY", {2.0});
        WriteDoubles(f, "DEFAULTZ", {3.0});
    };
    KVynVector4 const lZero(0.0, 0.0, 0.0, 1.0);
    std::vector<Row> const lRows = {
        {"old file, part 9 renumbered to 10 with the offset added",
         [&](KVyn& f) {
             // There is no VERSION field, which marks the old numbering: 9 becomes 10. The offset
             // is then added to all four components of (1, 2, 3, 1): 2 + 10.8 gives 12.8, 3 + 2
             // gives 5, and the fourth goes from 1 to 2.
             WriteInts(f, "NODEINDEX", {9});
             lDefaults(f);
             WriteString(f, "MODEL", "A");
         },
         10, "Model::A", KVynVector4(1.0, 12.8, 5.0, 2.0), lZero, false},
        {"old file, part 8 stays",
         [&](KVyn& f) {
             // The part just below the first renumbered one: neither the index nor the offset
             // changes.
             WriteInts(f, "NODEINDEX", {8});
             lDefaults(f);
             WriteString(f, "MODEL", "A");
         },
         8, "Model::A", KVynVector4(1.0, 2.0, 3.0, 1.0), lZero, false},
        {"old file, part 19 moves to 20 without offset",
         [&](KVyn& f) {
             // The index still moves up by one, but the extra offset seen with part 9 is not
             // added: with no DEFAULT fields the translation stays at zero.
             WriteInts(f, "NODEINDEX", {19});
             WriteString(f, "MODEL", "A");
         },
         20, "Model::A", lZero, lZero, false},
        {"old file, part 20 moves past the last and is dropped",
         [&](KVyn& f) {
             // 20 would be a valid part as it stands, since the row above ends there. It becomes
             // 21 by renumbering, so the range has to be tested on the new number.
             WriteInts(f, "NODEINDEX", {20});
             WriteString(f, "MODEL", "A");
         },
         -1, nullptr, lZero, lZero, false},
        {"version 1, part 9 stays",
         [&](KVyn& f) {
             // The same index and offsets as in the first row. With a VERSION field the 9 is
             // already in the new numbering and nothing is added.
             WriteInts(f, "VERSION", {1});
             WriteInts(f, "NODEINDEX", {9});
             lDefaults(f);
             WriteString(f, "MODEL", "A");
         },
         9, "Model::A", KVynVector4(1.0, 2.0, 3.0, 1.0), lZero, false},
        {"version 0 counts as renumbered",
         [&](KVyn& f) {
             // It is the absence of the field that marks an old file, not a low number in it: a
             // VERSION of 0 is enough to keep part 9 where it is.
             WriteInts(f, "VERSION", {0});
             WriteInts(f, "NODEINDEX", {9});
             WriteString(f, "MODEL", "A");
         },
         9, "Model::A", lZero, lZero, false},
        {"offsets, name, orientation and a prefixed model",
         [&](KVyn& f) {
             // TOFFSETY replaces DEFAULTY instead of adding to it: Y is -4 and not 2 - 4 = -2,
             // while X and Z keep their defaults. A given NAME wins over the model's name, which
             // the other rows fall back on. Any non-zero ORIENTED counts as true, and a model name
             // that already has its prefix is found as well.
             WriteInts(f, "VERSION", {2});
             WriteInts(f, "NODEINDEX", {0});
             WriteString(f, "NAME", "Marker");
             WriteInts(f, "ORIENTED", {5});
             lDefaults(f);
             WriteDoubles(f, "TOFFSETY", {-4.0});
             WriteDoubles(f, "ROFFSETX", {10.0});
             WriteDoubles(f, "ROFFSETZ", {30.0});
             WriteString(f, "MODEL", "Model::B");
         },
         0, "Marker", KVynVector4(1.0, -4.0, 3.0, 1.0), KVynVector4(10.0, 0.0, 30.0, 1.0), true},
        {"version 1, part 21 dropped",
         [&](KVyn& f) {
             // 20 is the last part, so 21 is the first one out of range when no renumbering takes
             // place.
             WriteInts(f, "VERSION", {1});
             WriteInts(f, "NODEINDEX", {21});
             WriteString(f, "MODEL", "A");
         },
         -1, nullptr, lZero, lZero, false},
        {"missing node dropped",
         [&](KVyn& f) {
             WriteInts(f, "NODEINDEX", {1});
             WriteString(f, "MODEL", "Nobody");
         },
         -1, nullptr, lZero, lZero, false},
        {"no model dropped", [&](KVyn& f) { WriteInts(f, "NODEINDEX", {1}); }, -1, nullptr, lZero, lZero, false},
        {"no body part dropped", [&](KVyn& f) { WriteString(f, "MODEL", "A"); }, -1, nullptr, lZero, lZero, false},
        {"largest part of an old file dropped",
         [&](KVyn& f) {
             // Adding one to INT_MAX overflows a signed int, which is undefined in C++. The index
             // therefore has to be checked before it is renumbered as well.
             WriteInts(f, "NODEINDEX", {INT_MAX});
             WriteString(f, "MODEL", "A");
         },
         -1, nullptr, lZero, lZero, false},
        {"negative part dropped",
         [&](KVyn& f) {
             // A negative index must be refused before it is used as a position.
             WriteInts(f, "NODEINDEX", {INT_MIN});
             WriteString(f, "MODEL", "A");
         },
         -1, nullptr, lZero, lZero, false},
    };
    for (Row const& lRow : lRows) {
        SCOPED_TRACE(lRow.mCase);
        // Each row is a file of its own with one set holding one marker.
        ReadV5([&](KVyn& f) { BlockReadervyncharacter(f, "MARKERSET", [&](KVyn& g) { BlockReadervyncharacter(g, "MARKER", lRow.mFields); }); });
        ASSERT_EQ(1, mScene->GetMarkerSetCount());
        KVynMarkerSet& lSet = *mScene->GetMarkerSet(0);
        // Dropping a marker does not drop its set: the set was counted above and is merely empty.
        if (lRow.mPart < 0) {
            EXPECT_EQ(0, lSet.GetMarkerSetLinkCount());
            continue;
        }
        ASSERT_EQ(1, lSet.GetMarkerSetLinkCount());
        // One link in the whole set and one under this part together mean that the marker was
        // stored here and nowhere else. This also has to hold before link 0 is asked for.
        ASSERT_EQ(1, lSet.GetMarkerSetLinkCount(lRow.mPart));
        KVynMarkerSetLink lLink;
        ASSERT_TRUE(lSet.GetMarkerSetLink(lRow.mPart, 0, lLink));
        EXPECT_STREQ(lRow.mName, lLink.mName.ToChars());
        EXPECT_EQ(lRow.mOriented, lLink.mOriented);
        for (int i = 0; i < 4; ++i) {
            EXPECT_DOUBLE_EQ(lRow.mT[i], lLink.mTOffset[i]) << "T " << i;
            EXPECT_DOUBLE_EQ(lRow.mR[i], lLink.mROffset[i]) << "R " << i;
        }
        EXPECT_NE(nullptr, lLink.mNode);
    }
}

// ---- Actors -------------------------------------------------------------------------------

TEST_F(CharacterRead, ActorInputMarkerSetByPosition) {
    // mIndex has three forms: empty writes no field, -99 writes the field without a value, and any
    // other number is written as the index.
    struct Row {
        char const* mCase;
        std::vector<int> mIndex;  // empty: no field
        int mExpected;            // -1: no input
    };
    // The files hold two marker sets, so 0 and 1 are the valid positions and 2 is the first past
    // the end. An index outside that range leaves the actor without an input; it is not moved to
    // the nearest valid one.
    std::vector<Row> const lRows = {
        {"first", {0}, 0},       {"second", {1}, 1},         {"equal to the count", {2}, -1},
        {"negative", {-1}, -1},  {"absent", {}, -1},          {"largest", {INT_MAX}, -1},
        {"smallest", {INT_MIN}, -1}, {"field without value", {-99}, -1},
    };
    for (Row const& lRow : lRows) {
        SCOPED_TRACE(lRow.mCase);
        ReadV5([&](KVyn& f) {
            // Actors come before their sets in the file: the input is bound
            // after the whole section.
            BlockReadervyncharacter(f, "ACTOR", [&](KVyn& g) {
                if (lRow.mIndex.empty()) return;
                // -99 is a signal to this test and is never written to a file. The "negative" row
                // uses -1 for a real negative index.
                if (lRow.mIndex[0] == -99)
                    WriteField(g, "MARKERSETINDEX", NativeBody());
                else
                    WriteInts(g, "MARKERSETINDEX", {lRow.mIndex[0]});
            });
            BlockReadervyncharacter(f, "MARKERSET", [](KVyn&) {});
            BlockReadervyncharacter(f, "MARKERSET", [](KVyn&) {});
        });
        ASSERT_EQ(1, mScene->GetActorCount());
        // Compares the pointers themselves, so the input has to be the very set at that position
        // in the scene, not an equal one.
        KVynMarkerSet* lExpected = lRow.mExpected < 0 ? nullptr : mScene->GetMarkerSet(lRow.mExpected);
        EXPECT_EQ(lExpected, mScene->GetActor(0)->GetInputMarkerSet());
    }
}

TEST_F(CharacterRead, ActorNamesAndNodeScales) {
    ReadV5([](KVyn& f) {
        BlockReadervyncharacter(f, "ACTOR", [](KVyn& g) {
            // NODESCALE has no part number in it: the n-th field belongs to body part n. Field 0
            // gives part 0 the scale (2, 3, 4), field 4 gives part 4 the scale (6, 7, 8), and the
            // parts after that keep 1.
            for (int i = 0; i < 5; ++i) WriteDoubles(g, "NODESCALE", {i + 2.0, i + 3.0, i + 4.0});
        });
        BlockReadervyncharacter(f, "ACTOR", [](KVyn& g) {
            WriteString(g, "CONSTRAINT", "Bob");
            // More fields than body parts; a short one keeps 1 where it lacks.
            WriteDoubles(g, "NODESCALE", {5.0});
            // With the short field above this makes 30 fields. Those left over once each body part
            // has its own must be ignored, not written past the end.
            for (int i = 1; i < 30; ++i) WriteDoubles(g, "NODESCALE", {7.0, 7.0, 7.0});
        });
        BlockReadervyncharacter(f, "ACTOR", [](KVyn&) {});
    });
    ASSERT_EQ(3, mScene->GetActorCount());
    // Naming follows the rule for marker sets: the unnamed third actor is number 1, because "Bob"
    // does not count.
    EXPECT_STREQ("Constraint::Actor", mScene->GetActor(0)->GetName());
    EXPECT_STREQ("Constraint::Bob", mScene->GetActor(1)->GetName());
    EXPECT_STREQ("Constraint::Actor1", mScene->GetActor(2)->GetName());
    for (int lPart = 0; lPart < kActorBodyPartCount; ++lPart) {
        SCOPED_TRACE(lPart);
        KVynVector4 const lFirst = mScene->GetActor(0)->GetScale(lPart);
        KVynVector4 const lExpected =
            lPart < 5 ? KVynVector4(lPart + 2.0, lPart + 3.0, lPart + 4.0, 1.0) : KVynVector4(1.0, 1.0, 1.0, 1.0);
        for (int c = 0; c < 4; ++c) EXPECT_DOUBLE_EQ(lExpected[c], lFirst[c]);
        KVynVector4 const lSecond = mScene->GetActor(1)->GetScale(lPart);
        // Part 0 got a single number, so X is 5 while Y and Z stay 1. The short field still used
        // up its turn, and the sevens begin at part 1.
        KVynVector4 const lSecondExpected =
            lPart == 0 ? KVynVector4(5.0, 1.0, 1.0, 1.0) : KVynVector4(7.0, 7.0, 7.0, 1.0);
        for (int c = 0; c < 4; ++c) EXPECT_DOUBLE_EQ(lSecondExpected[c], lSecond[c]);
        KVynVector4 const lThird = mScene->GetActor(2)->GetScale(lPart);
        // The third actor wrote no scales; 1 everywhere shows that nothing carried over from the
        // actor before it.
        for (int c = 0; c < 4; ++c) EXPECT_DOUBLE_EQ(1.0, lThird[c]);
    }
}

// ---- Character inputs ---------------------------------------------------------------------

TEST_F(CharacterRead, CharacterInputsByPosition) {
    ReadV5([](KVyn& f) {
        BlockReadervyncharacter(f, "ACTOR", [](KVyn&) {});
        BlockReadervyncharacter(f, "ACTOR", [](KVyn&) {});
        // The type decides which index field is read: ACTORINDEX for type 0, CHARACTERINDEX for
        // type 1. Passing the field name separately allows pairs that do not belong together, as
        // with character 5.
        auto const lCharacter = [&](int pType, char const* pField, std::vector<int> pIndex) {
            BlockReadervyncharacter(f, "CHARACTER", [=](KVyn& g) {
                WriteInts(g, "INPUTOUTPUTTYPE", {pType});
                for (int lIndex : pIndex) WriteInts(g, pField, {lIndex});
            });
        };
        lCharacter(1, "CHARACTERINDEX", {0});     // 0: itself, kept without input
        lCharacter(1, "CHARACTERINDEX", {8});     // 1: one later in the file
        lCharacter(0, "ACTORINDEX", {1});         // 2: the second actor
        lCharacter(0, "ACTORINDEX", {2});         // 3: past the actors
        lCharacter(1, "CHARACTERINDEX", {9});     // 4: equal to the count
        lCharacter(0, "CHARACTERINDEX", {0});     // 5: the other type's field is not read
        lCharacter(4, "ACTORINDEX", {0});         // 6: no input
        lCharacter(1, "CHARACTERINDEX", {INT_MIN});  // 7
        lCharacter(1, "CHARACTERINDEX", {7});     // 8: an earlier one
    });
    ASSERT_EQ(9, mScene->GetCharacterCount());
    // Characters without a name are numbered like actors: no suffix for the first, 1 for the
    // second.
    EXPECT_STREQ("Constraint::Character", mScene->GetCharacter(0)->GetName());
    EXPECT_STREQ("Constraint::Character1", mScene->GetCharacter(1)->GetName());
    struct Expect {
        int mType;
        KVynObject* mInput;
    };
    // The type is kept even if the input could not be bound. Character 1 points forward to 8, so
    // inputs can only be bound once all characters have been made. Character 8 in turn points back
    // to 7.
    Expect const lExpected[] = {
        {1, nullptr}, {1, mScene->GetCharacter(8)}, {0, mScene->GetActor(1)}, {0, nullptr}, {1, nullptr},
        {0, nullptr}, {4, nullptr},                 {1, nullptr},            {1, mScene->GetCharacter(7)}};
    // Checks type and input separately, so a refused index cannot hide a type that was lost with
    // it.
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lExpected[i].mType, mScene->GetCharacter(i)->GetInputType());
        EXPECT_EQ(lExpected[i].mInput, mScene->GetCharacter(i)->GetInputObject());
    }
}

// ---- Character links ----------------------------------------------------------------------

TEST_F(CharacterRead, LinkGroupTable) {
    // A row's block is written into a single character. mSlots lists the slots that must be filled
    // and mEmpty those next to them that a wrong placement would be likely to hit.
    struct Row {
        char const* mCase;
        std::function<void(KVyn&)> mBlock;             // the character's block
        std::vector<std::pair<int, char const*>> mSlots;  // slot -> node
        std::vector<int> mEmpty;                           // slots that stay empty
    };
    std::vector<Row> const lRows = {
        {"named spine",
         [](KVyn& f) {
             // The slots of a group are not consecutive: Spine1 is 10, Spine2 is 29 and Spine3 is
             // 30. A link's place has to come from the group's member list and cannot be worked
             // out as first slot plus position.
             BlockReadervyncharacter(f, "SPINE", [](KVyn& g) {
                 Link(g, "Spine1", Model("A"));
                 Link(g, "Spine2", Model("B"));
             });
         },
         {{10, "A"}, {29, "B"}},
         {30}},
        {"positional spine",
         [](KVyn& f) {
             // With empty names the links take the members in order, which gives the same slots as
             // the names Spine1, Spine2 and Spine3.
             BlockReadervyncharacter(f, "SPINE", [](KVyn& g) {
                 Link(g, "", Model("A"));
                 Link(g, "", Model("B"));
                 Link(g, "", Model("C"));
             });
         },
         {{10, "A"}, {29, "B"}, {30, "C"}},
         {}},
        {"positional props keep five",
         [](KVyn& f) {
             // Six links for five members: A to E fill 71 to 75, and F has nowhere to go.
             BlockReadervyncharacter(f, "PROPS", [](KVyn& g) {
                 for (char const* lNode : kNodes) Link(g, "", Model(lNode));
             });
         },
         {{71, "A"}, {72, "B"}, {73, "C"}, {74, "D"}, {75, "E"}},
         {}},
        {"neck: a name found in a lower group narrows the search",
         [](KVyn& f) {
             // The order of the links matters. "Neck" is found at slot 19, and from then on
             // "Neck1" is no longer found, so B is lost and 92 stays empty. The row after this one
             // shows that "Neck1" alone does reach slot 92.
             BlockReadervyncharacter(f, "NECK", [](KVyn& g) {
                 Link(g, "Neck", Model("A"));
                 Link(g, "Neck1", Model("B"));
             });
         },
         {{19, "A"}},
         {92}},
        {"neck names of its own group are found",
         [](KVyn& f) { BlockReadervyncharacter(f, "NECK", [](KVyn& g) { Link(g, "Neck1", Model("B")); }); },
         {{92, "B"}},
         {}},
        {"a name of a higher group is not found",
         [](KVyn& f) { BlockReadervyncharacter(f, "BASE", [](KVyn& g) { Link(g, "Spine1", Model("A")); }); },
         {},
         {10}},
        {"unknown names and links without block are skipped",
         [](KVyn& f) {
             // Neither bad link ends the group: the unknown name and the link without a block are
             // passed over, and Spine3 after them still lands in its own slot.
             BlockReadervyncharacter(f, "SPINE", [](KVyn& g) {
                 Link(g, "Nope", Model("A"));
                 WriteString(g, "LINK", "Spine2");
                 Link(g, "Spine3", Model("C"));
             });
         },
         {{30, "C"}},
         {10, 29}},
        {"positional links without block still count",
         [](KVyn& f) {
             // The middle link fills nothing but uses up the second position, so C goes to the
             // third member, slot 30, and not to 29.
             BlockReadervyncharacter(f, "SPINE", [](KVyn& g) {
                 Link(g, "", Model("A"));
                 WriteField(g, "LINK", [](KVyn& v) { v.FieldWriteC(""); });
                 Link(g, "", Model("C"));
             });
         },
         {{10, "A"}, {30, "C"}},
         {29}},
        {"slots and the game-mode parent group",
         [](KVyn& f) {
             // A single slot has its MODEL directly in its block, without a LINK field around it.
             // D is not in this row's slot list because its slot number is looked up after the
             // loop.
             BlockReadervyncharacter(f, "REFERENCE", Model("A"));
             BlockReadervyncharacter(f, "LEFT_FLOOR", Model("B"));
             BlockReadervyncharacter(f, "RIGHT_HANDFLOOR", Model("C"));
             BlockReadervyncharacter(f, "GAMEMODEPARENT", [](KVyn& g) { Link(g, "", Model("D")); });
         },
         {{67, "A"}, {68, "B"}, {89, "C"}},
         {69, 88}},
        {"missing nodes leave the slot empty",
         [](KVyn& f) {
             // A name that no node has and an empty name end the same way: no node in the slot,
             // and the read goes on.
             BlockReadervyncharacter(f, "REFERENCE", Model("Nobody"));
             BlockReadervyncharacter(f, "SPINE", [](KVyn& g) { Link(g, "Spine1", Model("")); });
         },
         {},
         {67, 10}},
    };
    for (Row const& lRow : lRows) {
        SCOPED_TRACE(lRow.mCase);
        KVynCharacter* lCharacter = ReadOneCharacter(lRow.mBlock);
        ASSERT_NE(nullptr, lCharacter);
        // The node is looked up again for every row, since each row reads a new file. The non-null
        // check is needed beside the comparison: if a node were missing, null would equal the null
        // of an empty slot and the row would pass.
        for (auto const& lSlot : lRow.mSlots) {
            EXPECT_EQ(Node(lSlot.second), SlotNode(*lCharacter, lSlot.first)) << "slot " << lSlot.first;
            ASSERT_NE(nullptr, Node(lSlot.second));
        }
        for (int lSlot : lRow.mEmpty) EXPECT_EQ(nullptr, SlotNode(*lCharacter, lSlot)) << "slot " << lSlot;
    }
    // The game-mode parent group's first member.
    KVynCharacter* lCharacter = ReadOneCharacter(
        [](KVyn& f) { BlockReadervyncharacter(f, "GAMEMODEPARENT", [](KVyn& g) { Link(g, "", Model("D")); }); });
    // The slot number is asked for by group and position, the way a positional link is placed,
    // instead of being written out here.
    int const lFirst = KVynCharacter::GetCharacterGroupElementByIndex(8, 0);
    EXPECT_EQ(Node("D"), SlotNode(*lCharacter, lFirst));
}

TEST_F(CharacterRead, LinkOffsetsAndTemplateName) {
    KVynCharacter* lCharacter = ReadOneCharacter([](KVyn& f) {
        // Sets just some of the axes, so the rest show the defaults: 0 for translation and
        // rotation, 1 for scale. A scale field without a value must also give 1, because 0 would
        // flatten whatever it is applied to.
        BlockReadervyncharacter(f, "REFERENCE", [](KVyn& g) {
            WriteString(g, "MODEL", "A");
            WriteString(g, "NAME", "Ref");
            WriteDoubles(g, "TOFFSETX", {1.0});
            WriteDoubles(g, "TOFFSETZ", {3.0});
            WriteDoubles(g, "ROFFSETY", {45.0});
            WriteDoubles(g, "SOFFSETX", {2.0});
            WriteField(g, "SOFFSETY", NativeBody());  // no value: the default
        });
        BlockReadervyncharacter(f, "LEFT_FLOOR", [](KVyn& g) { WriteString(g, "NAME", "FloorOnly"); });
    });
    KVynCharacterLink lLink;
    ASSERT_TRUE(lCharacter->GetCharacterLink(67, &lLink));
    EXPECT_EQ(Node("A"), lLink.mNode);
    EXPECT_STREQ("Ref", lLink.mTemplateName.ToChars());
    double const lT[] = {1.0, 0.0, 3.0}, lR[] = {0.0, 45.0, 0.0}, lS[] = {2.0, 1.0, 1.0};
    for (int c = 0; c < 3; ++c) {
        EXPECT_DOUBLE_EQ(lT[c], lLink.mOffsetT[c]);
        EXPECT_DOUBLE_EQ(lR[c], lLink.mOffsetR[c]);
        EXPECT_DOUBLE_EQ(lS[c], lLink.mOffsetS[c]);
    }
    // The node knows its slot, so either side can go first.
    ASSERT_EQ(1, Node("A")->GetCharacterLinkCount());
    // A link exists here although it has no node; the template name alone is enough to keep it.
    // lLink still holds A from the check above, so the null shows that the call overwrote it.
    ASSERT_TRUE(lCharacter->GetCharacterLink(68, &lLink));
    EXPECT_EQ(nullptr, lLink.mNode);
    EXPECT_STREQ("FloorOnly", lLink.mTemplateName.ToChars());
}

// ---- Filter sets --------------------------------------------------------------------------

TEST_F(CharacterRead, FilterSetParameters) {
    // An untouched set, used as the reference for each parameter the file does not name correctly.
    KVynFilterSet lDefaults;
    KVynCharacter* lCharacter = ReadOneCharacter([](KVyn& f) {
        BlockReadervyncharacter(f, "FILTERSET", [](KVyn& g) {
            // One PARAM can fill three parameters: the name gets X, Y and Z added, and VALUE,
            // VALUE1 and VALUE2 supply them in that order.
            BlockReadervyncharacter(g, "PARAM", [](KVyn& p) {
                WriteString(p, "NAME", "HipsTOffset");
                WriteDoubles(p, "VALUE", {1.0});
                WriteDoubles(p, "VALUE1", {2.0});
                WriteDoubles(p, "VALUE2", {3.0});
            });
            // VALUE0 wins over VALUE, so X is 4 and not 9. Y and Z have no field of their own and
            // take the value of X, which is 4 as well.
            BlockReadervyncharacter(g, "PARAM", [](KVyn& p) {
                WriteString(p, "NAME", "ChestTOffset");
                WriteDoubles(p, "VALUE", {9.0});
                WriteDoubles(p, "VALUE0", {4.0});  // overrides VALUE; Y and Z follow it
            });
            BlockReadervyncharacter(g, "PARAM", [](KVyn& p) {
                // A parameter without axes, found under its plain name. The file's MIN and MAX
                // must not affect the result, which stays 25.
                WriteString(p, "NAME", "PullIterationCount");
                WriteDoubles(p, "VALUE", {25.0});
                WriteDoubles(p, "MIN", {-1.0});
                WriteDoubles(p, "MAX", {1.0e300});
            });
            BlockReadervyncharacter(g, "PARAM", [](KVyn& p) {
                WriteString(p, "NAME", "NoSuchParameter");
                WriteDoubles(p, "VALUE", {77.0});
            });
            BlockReadervyncharacter(g, "PARAM", [](KVyn& p) { WriteDoubles(p, "VALUE", {78.0}); });  // named "PARAM"
        });
    });
    KVynFilterSet& lSet = lCharacter->GetFilterSet();
    struct Expect {
        char const* mName;
        double mValue;
    };
    Expect const lExpected[] = {{"HipsTOffsetX", 1.0}, {"HipsTOffsetY", 2.0},  {"HipsTOffsetZ", 3.0},
                                {"ChestTOffsetX", 4.0}, {"ChestTOffsetY", 4.0}, {"ChestTOffsetZ", 4.0},
                                {"PullIterationCount", 25.0}};
    // One flag per parameter, set for those the file was meant to change, so that the last loop
    // can compare all the others with the defaults.
    std::vector<char> lChanged(static_cast<size_t>(lSet.GetParameterCount()), 0);
    for (Expect const& lEntry : lExpected) {
        int const lIndex = lSet.GetParameterIndex(lEntry.mName);
        // Has to stop the test on failure: a negative index would turn into a huge number in the
        // size_t conversion below.
        ASSERT_GE(lIndex, 0) << lEntry.mName;
        EXPECT_DOUBLE_EQ(lEntry.mValue, lSet.GetParameterValue(lIndex)) << lEntry.mName;
        lChanged[static_cast<size_t>(lIndex)] = 1;
    }
    // Unknown names touched nothing else.
    for (int i = 0; i < lSet.GetParameterCount(); ++i) {
        if (lChanged[static_cast<size_t>(i)]) continue;
        EXPECT_DOUBLE_EQ(lDefaults.GetParameterValue(i), lSet.GetParameterValue(i)) << lSet.GetParameterName(i);
    }
}

// ---- Control sets and effectors -----------------------------------------------------------

TEST_F(CharacterRead, ControlSetLinksAndEffectors) {
    int const kHips = KVynControlSet::GetEffectorNodeId("HipsEffector");
    int const kLeftAnkle = KVynControlSet::GetEffectorNodeId("LeftAnkleEffector");
    int const kRightWrist = KVynControlSet::GetEffectorNodeId("RightWristEffector");
    // The ids are looked up by name and used as positions further down, so a name that is not
    // known must end the test here.
    ASSERT_GE(kHips, 0);
    ASSERT_GE(kLeftAnkle, 0);
    ASSERT_GE(kRightWrist, 0);
    // Keeps the flags of an effector in a fresh control set. The file gives LeftAnkleEffector a
    // model but no flags, and these are the values it must still have afterwards.
    KVynControlSet lFresh;
    KVynEffector lAnkleBefore;
    lFresh.GetEffector(kLeftAnkle, &lAnkleBefore);

    KVynCharacter* lCharacter = ReadOneCharacter([](KVyn& f) {
        BlockReadervyncharacter(f, "CONTROLSET", [](KVyn& g) {
            // Both locks are true for any non-zero number, as the 3 shows.
            WriteInts(g, "TYPE", {2});
            WriteInts(g, "LOCK_XFORM", {1});
            WriteInts(g, "LOCK_PICK", {3});
            BlockReadervyncharacter(g, "REFERENCE", Model("A"));
            // Three results in one group: a link with a node, a link kept for its template name
            // alone, and one that has neither and is not stored.
            BlockReadervyncharacter(g, "SPINE", [](KVyn& s) {
                Link(s, "Spine1", Model("B"));
                Link(s, "Spine2", [](KVyn& l) { WriteString(l, "NAME", "OnlyTemplate"); });
                Link(s, "Spine3", Model("Nobody"));  // neither node nor template: not set
            });
            BlockReadervyncharacter(g, "PROPS", [](KVyn& s) { Link(s, "", Model("C")); });  // not a control-set group
            BlockReadervyncharacter(g, "EFFECTOR", [](KVyn& e) {
                // Effector links have no value; the effector is named by the NAME field inside the
                // block. That is why they are written with the block helper and not with Link.
                BlockReadervyncharacter(e, "LINK", [](KVyn& l) {
                    WriteString(l, "NAME", "HipsEffector");
                    WriteString(l, "MODEL", "D");
                    WriteInts(l, "SHOW", {0});
                    WriteInts(l, "TACTIVE", {0});
                    // Just three of the flags are written, so the ones left out must come through
                    // with their presets. The 9 checks that any non-zero number counts as true.
                    WriteInts(l, "CANDIDATE_RACTIVE", {9});
                });
                BlockReadervyncharacter(e, "LINK", [](KVyn& l) {
                    WriteString(l, "NAME", "LeftAnkleEffector");
                    WriteString(l, "MODEL", "E");
                });
                BlockReadervyncharacter(e, "LINK", [](KVyn& l) { WriteString(l, "NAME", "RightWristEffector"); });  // no model
                BlockReadervyncharacter(e, "LINK", [](KVyn& l) {
                    WriteString(l, "NAME", "Unknown");
                    WriteString(l, "MODEL", "F");
                });
                BlockReadervyncharacter(e, "LINK", [](KVyn& l) { WriteString(l, "MODEL", "F"); });  // "Unknown" by default
            });
            // The number at the end of the field name is the auxiliary index that GetEffectorAux
            // is asked for below. The right wrist gets a node here although its main effector has
            // none, so the two are stored independently.
            BlockReadervyncharacter(g, "EFFECTOR_AUX1", [](KVyn& e) {
                BlockReadervyncharacter(e, "LINK", [](KVyn& l) {
                    WriteString(l, "NAME", "RightWristEffector");
                    WriteString(l, "MODEL", "F");
                });
                BlockReadervyncharacter(e, "LINK", [](KVyn& l) {
                    WriteString(l, "NAME", "HipsEffector");
                    WriteString(l, "MODEL", "Nobody");
                });
            });
        });
    });
    KVynControlSet& lSet = lCharacter->GetControlSet();
    EXPECT_EQ(2, static_cast<int>(lSet.GetType()));
    EXPECT_TRUE(lSet.GetLockTransform());
    EXPECT_TRUE(lSet.GetLock3DPick());
    KVynControlSetLink lLink;
    ASSERT_TRUE(lSet.GetControlSetLink(67, &lLink));
    EXPECT_EQ(Node("A"), lLink.mNode);
    ASSERT_TRUE(lSet.GetControlSetLink(10, &lLink));
    EXPECT_EQ(Node("B"), lLink.mNode);
    ASSERT_TRUE(lSet.GetControlSetLink(29, &lLink));
    EXPECT_EQ(nullptr, lLink.mNode);
    EXPECT_STREQ("OnlyTemplate", lLink.mTemplateName.ToChars());
    // Passing null for the link asks only whether the slot is set. Slot 30 was named with a
    // missing node, and 71 belongs to the props, which a control set does not have.
    EXPECT_FALSE(lSet.GetControlSetLink(30, nullptr));
    EXPECT_FALSE(lSet.GetControlSetLink(71, nullptr));

    KVynEffector lEffector;
    ASSERT_TRUE(lSet.GetEffector(kHips, &lEffector));
    EXPECT_EQ(Node("D"), lEffector.mNode);
    EXPECT_FALSE(lEffector.mShow);
    EXPECT_FALSE(lEffector.mTActive);
    EXPECT_TRUE(lEffector.mRActive);  // its preset stays
    EXPECT_FALSE(lEffector.mCandidateTActive);
    EXPECT_TRUE(lEffector.mCandidateRActive);
    ASSERT_TRUE(lSet.GetEffector(kLeftAnkle, &lEffector));
    EXPECT_EQ(Node("E"), lEffector.mNode);
    EXPECT_EQ(lAnkleBefore.mShow, lEffector.mShow);
    EXPECT_EQ(lAnkleBefore.mTActive, lEffector.mTActive);
    EXPECT_EQ(lAnkleBefore.mCandidateRActive, lEffector.mCandidateRActive);
    // The link for this effector had a name but no model, and a name alone does not set an
    // effector.
    EXPECT_FALSE(lSet.GetEffector(kRightWrist, nullptr));
    // "Unknown" names no effector: F went nowhere but the auxiliary slot.
    for (int i = 0; i < KVynControlSet::kEffectorCount; ++i) {
        if (lSet.GetEffector(i, &lEffector)) {
            EXPECT_NE(Node("F"), lEffector.mNode) << i;
        }
    }
    KVynNode* lAux = nullptr;
    ASSERT_TRUE(lSet.GetEffectorAux(kRightWrist, &lAux, 1));
    EXPECT_EQ(Node("F"), lAux);
    // lAux still holds F from the check above. It is cleared so that a call that leaves it alone
    // ends in null and cannot pass on the old node.
    lAux = nullptr;
    lSet.GetEffectorAux(kHips, &lAux, 1);
    EXPECT_EQ(nullptr, lAux);
}

TEST_F(CharacterRead, RequestControlSetReadOnlyWithoutControlSet) {
    // The request set counts only when the file has no CONTROLSET. With both present the type is 1
    // and the request's REFERENCE link is missing too, so the two blocks are not merged.
    for (bool lBoth : {false, true}) {
        SCOPED_TRACE(lBoth ? "both" : "request only");
        KVynCharacter* lCharacter = ReadOneCharacter([&](KVyn& f) {
            if (lBoth) BlockReadervyncharacter(f, "CONTROLSET", [](KVyn& g) { WriteInts(g, "TYPE", {1}); });
            BlockReadervyncharacter(f, "RQ_CONTROLSET", [](KVyn& g) {
                WriteInts(g, "TYPE", {3});
                BlockReadervyncharacter(g, "REFERENCE", Model("A"));
            });
        });
        KVynControlSet& lSet = lCharacter->GetControlSet();
        EXPECT_EQ(lBoth ? 1 : 3, static_cast<int>(lSet.GetType()));
        // Slot 67 can be filled by the request block alone, which makes it the sign of whether any
        // part of that block was read.
        EXPECT_EQ(!lBoth, lSet.GetControlSetLink(67, nullptr));
    }
}

// ---- Version-6 character objects ----------------------------------------------------------

TEST_F(CharacterRead, Version6CharacterObject) {
    EXPECT_TRUE(Read(
        [](KVyn& f) {
            // The version-6 layout lists its object types ahead of the objects themselves.
            vyntest::WriteDefinitions(f, {"Model", "Constraint"});
            BlockReadervyncharacter(f, "Objects", [](KVyn& o) {
                vyntest::WriteObject(o, "Model", "Model::A", "Null");
                // The sub-type "Character" is what turns this constraint into a character, and its
                // name is taken from the object, not made up as in version 5.
                vyntest::WriteObject(o, "Constraint", "Constraint::Hero", "Character", [](KVyn& c) {
                    // The weight comes through the general property block and must reach the
                    // character's own properties.
                    BlockReadervyncharacter(c, "Properties60", [](KVyn& p) {
                        WriteField(p, "Property", [](KVyn& v) {
                            v.FieldWriteC("Weight");
                            v.FieldWriteC("double");
                            v.FieldWriteC("");
                            v.FieldWriteD(42.0);
                        });
                    });
                    WriteInts(c, "CHARACTERIZE", {1});
                    WriteInts(c, "INPUTOUTPUTTYPE", {1});  // version-5 only
                    WriteInts(c, "CHARACTERINDEX", {0});
                    BlockReadervyncharacter(c, "REFERENCE", [](KVyn& l) {
                        WriteString(l, "MODEL", "A");  // nodes come from the connections here
                        WriteString(l, "NAME", "RefTemplate");
                        WriteDoubles(l, "SOFFSETZ", {2.0});
                    });
                    BlockReadervyncharacter(c, "SPINE", [](KVyn& g) { Link(g, "Spine1", [](KVyn& l) { WriteString(l, "NAME", "S1"); }); });
                    BlockReadervyncharacter(c, "GAMEMODEPARENT", [](KVyn& g) { Link(g, "", [](KVyn& l) { WriteString(l, "NAME", "G"); }); });
                    // Filter and control sets inside a version-6 object are not taken into the
                    // character. The values 33 and 5 are written so that reading them by mistake
                    // would show.
                    BlockReadervyncharacter(c, "FILTERSET", [](KVyn& g) {
                        BlockReadervyncharacter(g, "PARAM", [](KVyn& p) {
                            WriteString(p, "NAME", "PullIterationCount");
                            WriteDoubles(p, "VALUE", {33.0});
                        });
                    });
                    BlockReadervyncharacter(c, "CONTROLSET", [](KVyn& g) { WriteInts(g, "TYPE", {5}); });
                });
            });
            // Version-5 sections in a version-6 file are not characters.
            BlockReadervyncharacter(f, "CHARACTER", [](KVyn&) {});
        },
        true));
    // One character and not two: the CHARACTER section at the end of the file must not make
    // another.
    ASSERT_EQ(1, mScene->GetCharacterCount());
    KVynCharacter& lCharacter = *mScene->GetCharacter(0);
    EXPECT_STREQ("Constraint::Hero", lCharacter.GetName());
    ASSERT_NE(nullptr, lCharacter.GetCharacterProperties());
    EXPECT_DOUBLE_EQ(42.0, lCharacter.GetCharacterProperties()->WeightGet());
    // The file holds INPUTOUTPUTTYPE 1, the type for a character as input. In this layout the
    // field is not read.
    EXPECT_NE(KVynCharacter::eCharacterInput, lCharacter.GetInputType());

    KVynCharacterLink lLink;
    ASSERT_TRUE(lCharacter.GetCharacterLink(67, &lLink));
    // The node name in the block is ignored, while the template name and the scale from the same
    // block are kept.
    EXPECT_EQ(nullptr, lLink.mNode);
    EXPECT_STREQ("RefTemplate", lLink.mTemplateName.ToChars());
    EXPECT_DOUBLE_EQ(2.0, lLink.mOffsetS[2]);
    ASSERT_TRUE(lCharacter.GetCharacterLink(10, &lLink));
    EXPECT_STREQ("S1", lLink.mTemplateName.ToChars());
    // The version-5 layout fills this slot from the same group, but here it has to stay unset even
    // though a link was written.
    EXPECT_FALSE(lCharacter.GetCharacterLink(KVynCharacter::GetCharacterGroupElementByIndex(8, 0), nullptr));

    KVynFilterSet lDefaults;
    int const lPull = lCharacter.GetFilterSet().GetParameterIndex("PullIterationCount");
    EXPECT_DOUBLE_EQ(lDefaults.GetParameterValue(lPull), lCharacter.GetFilterSet().GetParameterValue(lPull));
    EXPECT_NE(5, static_cast<int>(lCharacter.GetControlSet().GetType()));
    // Registered for the connections under its name.
    EXPECT_NE(nullptr, mReader.GetObjectLayer()->ObjectFetch("Constraint::Hero"));
}

TEST_F(CharacterRead, SectionsGatedByOption) {
    // Must be set before the read. The file is still read successfully, as ReadV5 checks; just the
    // three kinds of section are passed over.
    mOptions->SetOption(KStreamOptionsVyn::kCharacters, false);
    ReadV5([](KVyn& f) {
        BlockReadervyncharacter(f, "MARKERSET", [](KVyn&) {});
        BlockReadervyncharacter(f, "ACTOR", [](KVyn&) {});
        BlockReadervyncharacter(f, "CHARACTER", [](KVyn&) {});
    });
    EXPECT_EQ(0, mScene->GetMarkerSetCount());
    EXPECT_EQ(0, mScene->GetActorCount());
    EXPECT_EQ(0, mScene->GetCharacterCount());
}

// ---- Hostile input ------------------------------------------------------------------------

// Huge counts, crafted names and indexes, fields without values or blocks:
// nothing out of range is read or written, and the read goes on.
TEST_F(CharacterRead, HostileFieldsStayInRange) {
    ReadV5([](KVyn& f) {
        BlockReadervyncharacter(f, "MARKERSET", [](KVyn& g) {
            // Odd rounds count down from INT_MAX and even ones up from INT_MIN, so no index is a
            // valid part. Every third model name is the bare prefix with nothing after it.
            for (int i = 0; i < 300; ++i) {
                BlockReadervyncharacter(g, "MARKER", [i](KVyn& m) {
                    WriteInts(m, "NODEINDEX", {i % 2 ? INT_MAX - i : INT_MIN + i});
                    WriteString(m, "MODEL", i % 3 ? "A" : "Model::");
                });
            }
            // A marker without a block, followed by one whose fields have no values; neither may
            // add a link.
            WriteField(g, "MARKER", NativeBody());
            BlockReadervyncharacter(g, "MARKER", [](KVyn& m) {
                WriteField(m, "VERSION", NativeBody());
                WriteField(m, "NODEINDEX", NativeBody());
                WriteField(m, "MODEL", NativeBody());
            });
        });
        BlockReadervyncharacter(f, "ACTOR", [](KVyn& g) {
            WriteInts(g, "MARKERSETINDEX", {INT_MAX});
            WriteField(g, "NODESCALE", NativeBody());
        });
        BlockReadervyncharacter(f, "CHARACTER", [](KVyn& g) {
            WriteInts(g, "INPUTOUTPUTTYPE", {0});
            WriteInts(g, "ACTORINDEX", {INT_MIN});
            WriteField(g, "REFERENCE", [](KVyn& v) { v.FieldWriteI(1); });  // no block
            BlockReadervyncharacter(g, "SPINE", [](KVyn& s) {
                // Far more links than the group has members. Link 0 names A and fills slot 10,
                // link 1 names a missing node and leaves slot 29 empty, and those past the last
                // member are skipped.
                for (int i = 0; i < 5000; ++i) Link(s, "", Model(i % 2 ? "Nobody" : "A"));
            });
            BlockReadervyncharacter(g, "PROPS", [](KVyn& s) {
                // None of these names belongs to the group, so no slot may be filled, however many
                // links there are. The temporary string lasts until Link returns, which is long
                // enough because the name is written during the call.
                for (int i = 0; i < 2000; ++i) Link(s, ("Bogus" + std::to_string(i)).c_str(), Model("A"));
            });
            BlockReadervyncharacter(g, "FILTERSET", [](KVyn& s) {
                for (int i = 0; i < 500; ++i)
                    BlockReadervyncharacter(s, "PARAM", [i](KVyn& p) { WriteString(p, "NAME", i % 2 ? "HipsTOffset" : "X"); });
                BlockReadervyncharacter(s, "PARAM", [](KVyn& p) { WriteField(p, "NAME", NativeBody()); });
            });
            BlockReadervyncharacter(g, "CONTROLSET", [](KVyn& s) {
                BlockReadervyncharacter(s, "EFFECTOR", [](KVyn& e) {
                    // Near misses of a real effector name: one has an extra control character at
                    // the end, one is in lower case. Names must match exactly, so none of them may
                    // set an effector.
                    char const* const lNames[] = {"", "Unknown", "HipsEffector\x01", "hipseffector", "Effector"};
                    for (char const* lName : lNames) {
                        BlockReadervyncharacter(e, "LINK", [lName](KVyn& l) {
                            WriteString(l, "NAME", lName);
                            WriteString(l, "MODEL", "A");
                        });
                    }
                    for (int i = 0; i < 1000; ++i) WriteString(e, "LINK", "no block");
                });
                // A link with a model but no name falls back on "Unknown" and must not set an
                // auxiliary node either.
                BlockReadervyncharacter(s, "EFFECTOR_AUX1", [](KVyn& e) {
                    BlockReadervyncharacter(e, "LINK", [](KVyn& l) { WriteString(l, "MODEL", "A"); });
                });
            });
        });
        BlockReadervyncharacter(f, "CHARACTER", [](KVyn& g) {
            WriteInts(g, "INPUTOUTPUTTYPE", {1});
            WriteInts(g, "CHARACTERINDEX", {INT_MAX});
        });
        BlockReadervyncharacter(f, "CHARACTER", [](KVyn& g) { WriteInts(g, "INPUTOUTPUTTYPE", {INT_MIN}); });
    });
    ASSERT_EQ(1, mScene->GetMarkerSetCount());
    // All 302 markers were refused, but the set that held them is still there.
    EXPECT_EQ(0, mScene->GetMarkerSet(0)->GetMarkerSetLinkCount());
    ASSERT_EQ(1, mScene->GetActorCount());
    EXPECT_EQ(nullptr, mScene->GetActor(0)->GetInputMarkerSet());
    // The NODESCALE field had no value, so part 0 keeps 1 like the parts that had no field at all.
    for (int lPart = 0; lPart < kActorBodyPartCount; ++lPart) EXPECT_DOUBLE_EQ(1.0, mScene->GetActor(0)->GetScale(lPart)[0]);
    ASSERT_EQ(3, mScene->GetCharacterCount());
    KVynCharacter& lFirst = *mScene->GetCharacter(0);
    EXPECT_EQ(nullptr, lFirst.GetInputObject());
    EXPECT_EQ(nullptr, mScene->GetCharacter(1)->GetInputObject());
    // The type is stored as it was read, without a range check, so code that acts on it has to
    // cope with any number.
    EXPECT_EQ(INT_MIN, mScene->GetCharacter(2)->GetInputType());
    // The spine's members took the first links; the rest were skipped.
    EXPECT_EQ(Node("A"), SlotNode(lFirst, 10));
    // Empty because the second link named a missing node. The third one was not moved up to fill
    // the gap.
    EXPECT_EQ(nullptr, SlotNode(lFirst, 29));
    EXPECT_FALSE(lFirst.GetCharacterLink(67, nullptr));
    for (int lSlot = 71; lSlot <= 75; ++lSlot) EXPECT_FALSE(lFirst.GetCharacterLink(lSlot, nullptr));
    KVynFilterSet lDefaults;
    int const lHipsX = lFirst.GetFilterSet().GetParameterIndex("HipsTOffsetX");
    // The parameter name was valid but came without a VALUE field, and the result has to be 0.
    EXPECT_DOUBLE_EQ(0.0, lFirst.GetFilterSet().GetParameterValue(lHipsX));
    KVynEffector lEffector;
    for (int i = 0; i < KVynControlSet::kEffectorCount; ++i) {
        EXPECT_FALSE(lFirst.GetControlSet().GetEffector(i, &lEffector)) << i;
        KVynNode* lAux = nullptr;
        lFirst.GetControlSet().GetEffectorAux(i, &lAux, 1);
        EXPECT_EQ(nullptr, lAux) << i;
    }
}

// Damaged files, seeded: the sections end without a crash or a read outside
// the file.
TEST_F(CharacterRead, SeededDamageNeverBreaksTheSections) {
    // A small sound file with at least one of each section and references between them, so the
    // damage can hit counts, names, indexes and blocks.
    NativeBody const lBody = [](KVyn& f) {
        for (char const* lNode : kNodes) vyntest::WriteModel(f, lNode, NativeBody());
        BlockReadervyncharacter(f, "MARKERSET", [](KVyn& g) {
            BlockReadervyncharacter(g, "MARKER", [](KVyn& m) {
                WriteInts(m, "NODEINDEX", {9});
                WriteString(m, "MODEL", "A");
            });
        });
        BlockReadervyncharacter(f, "ACTOR", [](KVyn& g) {
            WriteInts(g, "MARKERSETINDEX", {0});
            WriteDoubles(g, "NODESCALE", {1.0, 2.0, 3.0});
        });
        BlockReadervyncharacter(f, "CHARACTER", [](KVyn& g) {
            WriteInts(g, "INPUTOUTPUTTYPE", {0});
            WriteInts(g, "ACTORINDEX", {0});
            BlockReadervyncharacter(g, "REFERENCE", Model("B"));
            BlockReadervyncharacter(g, "SPINE", [](KVyn& s) {
                Link(s, "Spine1", Model("C"));
                Link(s, "Spine2", Model("D"));
            });
            BlockReadervyncharacter(g, "FILTERSET", [](KVyn& s) {
                BlockReadervyncharacter(s, "PARAM", [](KVyn& p) {
                    WriteString(p, "NAME", "HipsTOffset");
                    WriteDoubles(p, "VALUE1", {2.0});
                });
            });
            BlockReadervyncharacter(g, "CONTROLSET", [](KVyn& s) {
                BlockReadervyncharacter(s, "EFFECTOR", [](KVyn& e) {
                    BlockReadervyncharacter(e, "LINK", [](KVyn& l) {
                        WriteString(l, "NAME", "HipsEffector");
                        WriteString(l, "MODEL", "E");
                    });
                });
            });
        });
    };
    for (bool lBinary : {true, false}) {
        SCOPED_TRACE(lBinary ? "binary" : "text");
        std::string const lPath = vyntest::WriteNativeFile(mDir, lBinary ? "base.vyn" : "text.vyn", 5800, lBinary, lBody);
        std::vector<uint8_t> const lBase = vyntest::ReadBytes(lPath);
        // Makes sure there is something to damage: even in the binary form, where 200 bytes at the
        // start and 256 at the end are left out, more than 140 bytes remain.
        ASSERT_GT(lBase.size(), 600u);
        size_t const lFrom = 200;
        size_t const lTo = lBinary ? lBase.size() - 256 : lBase.size();
        int lRead = 0;
        // A fixed seed for each format, so a failing copy can be made again.
        std::uint32_t const lSeed = lBinary ? 1281u : 1282u;
        vyntest::ForEachDamagedCopy(mDir, lBase, lFrom, lTo, lSeed, 60, [&](std::string const& lDamaged) {
            // The reader and the scene are shared by all the copies, so the file from the round
            // before has to be closed before the next one is opened.
            if (mReader.IsFileOpen()) mReader.FileClose();
            if (!mReader.FileOpen(lDamaged.c_str())) return;
            // The result is not checked, since a damaged file may well fail to read. What counts
            // is that the call returns and the next copy can be read with the same reader.
            mReader.Read(*mScene, mOptions);
            ++lRead;
        });
        // Fails if every copy was refused on opening, which would leave the sections untested.
        EXPECT_GT(lRead, 0);
    }
}

}  // namespace
