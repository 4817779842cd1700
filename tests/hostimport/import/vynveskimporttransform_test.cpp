// Transforms through the import road: curves of the take with their units,
// static values, pivots, limits (the recorded commands), rotation orders,
// visibility and the cached global transform; a host scene exported,
// imported and exported again keeps its pivots, limits and orders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "animationfixture.h"
#include "attributes/kvynnull.h"
#include "host/export/vynveskexport.h"
#include "host/vynvesknode.h"
#include "host/vynveskutility.h"
#include "fronts/kvynimporter.h"
#include "scene/kvynlimits.h"
#include "object/kproperty.h"
#include "scene/kvynnodelimits.h"
#include "scene/kvynnodeproperties.h"
#include "vesk/mfntransform.h"
#include "vesk/munits.h"

namespace vynsdk_400 {
namespace {

using vesktest::Cmd;

// Builds small scene files through the SDK, imports them into a host session and compares the
// host's plugs, curves, limits and recorded commands with what was written. Data usually passes
// from a fill callback through WriteScene to a file path, then through ImportTake or ImportFile to
// the host, where plugs and queries are read back. Where the result lies in the scene between file
// and host, a scene inspector set on the importer copies it into locals that are checked after the
// import. The round trip tests start from host nodes instead, export them, empty the session and
// import the file. The host session is shared state, so tests that import more than once reset it
// or open a new scene between passes.
double const kTransformTestPi = 3.14159265358979323846;

// Fixture for scenes that are a flat row of nulls. Scene hands its fill callback the nodes in the
// order of pNodes, so a test can match n[i] with the i-th row of its own case table.
class ImportTransformRoad : public AnimationImportTest {
protected:
    // Null nodes under the root, then the take.
    std::string Scene(char const* pName, std::vector<char const*> const& pNodes,
                      std::function<void(KVynSdkManager&, KVynScene&, std::vector<KVynNode*>&)> pFill) {
        // The take is created before pFill runs, because the callbacks ask TakeOf for a node's
        // take channels. The nodes are collected first and passed on by reference, so the callback
        // needs no lookup by name.
        return WriteScene(pName, [&](KVynSdkManager& m, KVynScene& s, KVynNode& r) {
            std::vector<KVynNode*> lNodes;
            for (char const* n : pNodes) {
                KVynNode* k = Child(m, r, n);
                k->SetNodeAttribute(m.CreateKVynNull());
                lNodes.push_back(k);
            }
            s.CreateTake("Take 001");
            pFill(m, s, lNodes);
        });
    }
};

// Each of the three keyed channels has its own unit: translation is compared as written, rotation
// goes in as degrees and comes out as radians, and scale has no unit.
TEST_F(ImportTransformRoad, CurvesWithTheirUnitsAndStaticValues) {
    std::string const lPath = Scene("curves.vyn", {"box"}, [](KVynSdkManager&, KVynScene&, std::vector<KVynNode*>& n) {
        KVynTakeNode* t = TakeOf(*n[0]);
        ASSERT_NE(t, nullptr);
        Key(t->GetTranslationX(), 0.0, 0.0f);
        Key(t->GetTranslationX(), 1.0, 10.0f);
        Key(t->GetEulerRotationY(), 0.0, 0.0f);
        Key(t->GetEulerRotationY(), 1.0, 90.0f);
        Key(t->GetScaleZ(), 0.0, 1.0f);
        // This is the latest key of the file, at 2 seconds, and the check of the host's maximum
        // time at the end of the test rests on it.
        Key(t->GetScaleZ(), 2.0, 3.0f);
        // Static values stand in both takes, as the export writes them.
        for (KVynTakeNode* k : {t, n[0]->GetDefaultTakeNode()}) {
            k->GetTranslationY()->SetValue(2.0f);
            k->GetEulerRotationZ()->SetValue(30.0f);
        }
    });
    ASSERT_TRUE(ImportTake(lPath)) << LogText();
    using Keys = std::vector<std::pair<double, double>>;
    // Exact comparison works here because 0, 1 and 10 have exact float and double forms. The
    // rotation below needs a tolerance, since its 90 degrees become pi/2 by a multiplication.
    EXPECT_EQ(KeysOf("box.translateX"), (Keys{{0.0, 0.0}, {1.0, 10.0}}));
    Keys const lRotate = KeysOf("box.rotateY");
    // An ASSERT, not an EXPECT, since the next line indexes the second key and would read past the
    // end of a shorter list.
    ASSERT_EQ(lRotate.size(), 2u);
    EXPECT_NEAR(lRotate[1].second, kTransformTestPi / 2, 1e-6);
    EXPECT_EQ(KeysOf("box.scaleZ"), (Keys{{0.0, 1.0}, {2.0, 3.0}}));
    // The tangents looked at are the outer ones, into the first key and out of the last, where no
    // neighbouring key gives a slope.
    MFnAnimCurve c(HostPlug("box.translateX"));
    EXPECT_EQ(c.inTangentType(0), MFnAnimCurve::kTangentLinear);
    EXPECT_EQ(c.outTangentType(1), MFnAnimCurve::kTangentLinear);
    // Channels without keys get no curve, only their value at the current time.
    EXPECT_FALSE(HasCurve("box.translateY"));
    EXPECT_DOUBLE_EQ(PlugValue("box.translateY"), 2.0);
    EXPECT_NEAR(PlugValue("box.rotateZ"), 30.0 * kTransformTestPi / 180.0, 1e-6);
    // The time range follows the take.
    EXPECT_DOUBLE_EQ(MAnimControl::maxTime().as(MTime::kSeconds), 2.0);
}

// The recorded texts: minimum above an inactive maximum, both active, a
// translation and a scale axis, and a limit that is no number.
TEST_F(ImportTransformRoad, LimitCommandsAsRecorded) {
    // One row makes one node with a single limited axis. mKind indexes the lKinds array below and
    // mAxis counts x, y, z from 0, so both must stay within 0 to 2. In row "a" the minimum 90 is
    // on and the maximum 45 is off, so the free maximum is lifted and the command reads 90 90. Row
    // "d" is the mirror case: the active maximum 1 pulls the free minimum down from 3. With both
    // sides on, as in "b", the crossed bounds 90 45 go out unchanged.
    struct Case {
        char const* mNode;
        int mKind;  // 0 translation, 1 rotation, 2 scaling
        int mAxis;
        double mMin, mMax;
        bool mMinOn, mMaxOn;
        char const* mText;  // null: no command
    } const kCases[] = {
        {"a", 1, 0, 90, 45, true, false, "transformLimits -rx 90 90 -erx 1 0 \"|a\""},
        {"b", 1, 0, 90, 45, true, true, "transformLimits -rx 90 45 -erx 1 1 \"|b\""},
        {"c", 0, 1, -1.5, 2, true, true, "transformLimits -ty -1.5 2 -ety 1 1 \"|c\""},
        {"d", 2, 2, 3, 1, false, true, "transformLimits -sz 1 1 -esz 0 1 \"|d\""},
        {"e", 1, 1, std::nan(""), 10, true, true, nullptr},
        {"f", 0, 0, 1, std::numeric_limits<double>::infinity(), false, true, nullptr},
    };
    std::vector<char const*> lNames;
    for (Case const& c : kCases) lNames.push_back(c.mNode);
    std::string const lPath = Scene("limits.vyn", lNames, [&](KVynSdkManager&, KVynScene&, std::vector<KVynNode*>& n) {
        for (size_t i = 0; i < n.size(); ++i) {
            Case const& c = kCases[i];
            KVynNodeLimits& l = n[i]->GetLimits();
            // The order of this array gives mKind its meaning: 0 translation, 1 rotation, 2
            // scaling. The three ifs at the end of the loop must follow the same numbering.
            KVynLimits* const lKinds[3] = {&l.mTranslationLimits, &l.mRotationLimits, &l.mScalingLimits};
            KVynLimits& k = *lKinds[c.mKind];
            // The two axes a case does not name stay at zero with both flags off. The expected
            // list has no command for them, so an import that sent unused axes would fail the
            // comparison.
            KVynVector4 lMin(0, 0, 0, 0), lMax(0, 0, 0, 0);
            lMin[c.mAxis] = c.mMin;
            lMax[c.mAxis] = c.mMax;
            bool lMinOn[3] = {false, false, false}, lMaxOn[3] = {false, false, false};
            lMinOn[c.mAxis] = c.mMinOn;
            lMaxOn[c.mAxis] = c.mMaxOn;
            k.SetLimitMin(lMin);
            k.SetLimitMax(lMax);
            k.SetLimitMinActive(lMinOn[0], lMinOn[1], lMinOn[2]);
            k.SetLimitMaxActive(lMaxOn[0], lMaxOn[1], lMaxOn[2]);
            // Each kind of limit has a switch of its own besides the flags per axis. Only the
            // switch of the case's kind is turned on.
            if (c.mKind == 0) l.SetTranslationLimitActive(true);
            if (c.mKind == 1) l.SetRotationLimitActive(true);
            if (c.mKind == 2) l.SetScalingLimitActive(true);
        }
    });
    // Emptied right before the import, so that the list compared below holds only commands
    // recorded from here on.
    vesk::ClearRecord();
    ASSERT_TRUE(ImportTake(lPath)) << LogText();
    // The expected texts follow the order of the table, so the comparison also fixes the order in
    // which the nodes get their limits. Rows "e" and "f" add nothing here and are looked for in
    // the log instead.
    std::vector<std::string> lWant;
    for (Case const& c : kCases)
        if (c.mText) lWant.push_back(c.mText);
    EXPECT_EQ(vesk::Commands("transformLimits"), lWant);
    // The message names node and channel. An infinite bound is reported in the same words as a
    // NaN, as the next check shows for "f".
    EXPECT_NE(LogText().find("Limit that is not a number left out: e ry"), std::string::npos) << LogText();
    EXPECT_NE(LogText().find("Limit that is not a number left out: f tx"), std::string::npos);
    // The host took them: the minimum lifted to 90 where the maximum was free.
    EXPECT_EQ(vesktest::CmdArray("transformLimits -q -rx a"), (std::vector<std::string>{"90", "90"}));
}

// A paired host node whose rotate channel a curve of the file drives: the
// host refuses the reordered angles, so the order is set alone and the
// still channels get the file's angles; an axis the file holds without
// limits is switched off on the host and keeps the host's bounds.
TEST_F(ImportTransformRoad, PairedNodeGetsItsOrderUnderACurveAndKeepsUnusedBounds) {
    std::string const lPath = Scene("paired.vyn", {"box"}, [](KVynSdkManager&, KVynScene&, std::vector<KVynNode*>& n) {
        // XZY is number 3 in the host's rotateOrder, which is the value read back after the
        // import.
        n[0]->SetRotationOrder(KVynNode::kSourcePivotSet, kEulerXZY);
        KVynTakeNode* t = TakeOf(*n[0]);
        ASSERT_NE(t, nullptr);
        // Only Z is keyed, so Z is the channel that a curve drives on the host while X and Y are
        // the still ones that must receive 30 and 20 degrees.
        Key(t->GetEulerRotationZ(), 0.0, 0.0f);
        Key(t->GetEulerRotationZ(), 1.0, 45.0f);
        for (KVynTakeNode* k : {t, n[0]->GetDefaultTakeNode()}) {
            k->GetEulerRotationX()->SetValue(30.0f);
            k->GetEulerRotationY()->SetValue(20.0f);
        }
        KVynNodeLimits& l = n[0]->GetLimits();
        l.SetRotationLimitActive(true);
        // Only X is limited. The zeros on Y are bounds of an axis that is switched off, and they
        // must not replace the -20 and 20 the host node holds.
        l.mRotationLimits.SetLimitMin(KVynVector4(-10, 0, 0, 0));
        l.mRotationLimits.SetLimitMax(KVynVector4(10, 0, 0, 0));
        l.mRotationLimits.SetLimitMinActive(true, false, false);
        l.mRotationLimits.SetLimitMaxActive(true, false, false);
    });
    // The host node carries the name of the file's node and exists before the import, so that
    // merge mode pairs the two instead of making a second box.
    Cmd("createNode transform -n box");
    Cmd("transformLimits -ry -20 20 -ery 1 1 box");
    SetMode(KVynUserParams::kMerge);
    ASSERT_TRUE(ImportTake(lPath)) << LogText();
    ASSERT_TRUE(HasCurve("box.rotateZ"));
    EXPECT_EQ(PlugValue("box.rotateOrder"), 3.0);  // XZY
    EXPECT_NEAR(PlugValue("box.rotateX"), 30.0 * kTransformTestPi / 180.0, 1e-6);
    EXPECT_NEAR(PlugValue("box.rotateY"), 20.0 * kTransformTestPi / 180.0, 1e-6);
    EXPECT_EQ(vesktest::CmdArray("transformLimits -q -erx box"), (std::vector<std::string>{"1", "1"}));
    EXPECT_EQ(vesktest::CmdArray("transformLimits -q -rx box"), (std::vector<std::string>{"-10", "10"}));
    // Flags and bounds are queried apart: the Y flags must have gone from 1 1 to 0 0 while the
    // bounds next to them stay at -20 and 20.
    EXPECT_EQ(vesktest::CmdArray("transformLimits -q -ery box"), (std::vector<std::string>{"0", "0"}));
    EXPECT_EQ(vesktest::CmdArray("transformLimits -q -ry box"), (std::vector<std::string>{"-20", "20"}));
}

// Hidden and restored once around the first node with limits, the channel
// box reopened only when the editor had been closed; never in batch.
TEST_F(ImportTransformRoad, AttributeEditorOncePerImport) {
    // Two nodes with limits are needed to show that hiding happens once: two transformLimits
    // commands are expected below, but just one pair of editor commands.
    std::string const lPath = Scene("editor.vyn", {"p", "q"}, [](KVynSdkManager&, KVynScene&, std::vector<KVynNode*>& n) {
        for (KVynNode* k : n) {
            k->GetLimits().SetRotationLimitActive(true);
            k->GetLimits().mRotationLimits.SetLimitMinActive(true, false, false);
        }
    });
    // mWant is the full list of editor and channel box commands in their order, so an extra or a
    // misplaced one fails too. For batch mode it is empty.
    struct Case {
        bool mBatch;
        bool mEditorOpen;
        std::vector<std::string> mWant;
    } const kCases[] = {
        {false, true, {"setAttributeEditorVisible 0", "setAttributeEditorVisible 1"}},
        {false, false, {"setAttributeEditorVisible 0", "setAttributeEditorVisible 1", "setChannelBoxVisible(1)"}},
        {true, true, {}},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(std::to_string(c.mBatch) + std::to_string(c.mEditorOpen));
        Cmd("optionVar -iv aeInMainWindow 1");
        // Sent before the record is cleared, or this command would itself turn up among those
        // collected below. In the batch case it is not sent at all.
        if (!c.mBatch) Cmd(std::string("setAttributeEditorVisible ") + (c.mEditorOpen ? "1" : "0"));
        vesk::SetBatchMode(c.mBatch);
        vesk::ClearRecord();
        ASSERT_TRUE(ImportTake(lPath)) << LogText();
        std::vector<std::string> lGot;
        // rfind with position 0 finds a match only at the start of the text, so this keeps
        // commands by prefix. The shorter "setChannelBox" covers the expected
        // setChannelBoxVisible(1).
        for (std::string const& t : vesk::Commands())
            if (t.rfind("setAttributeEditorVisible", 0) == 0 || t.rfind("setChannelBox", 0) == 0) lGot.push_back(t);
        EXPECT_EQ(lGot, c.mWant);
        // The limits must reach both nodes in each case, in batch too, where the editor is left
        // alone.
        EXPECT_EQ(vesk::Commands("transformLimits").size(), 2u);
        // Batch mode is a setting of the whole host session, so it is turned off again before the
        // next case. The new scene then removes p and q, and the next import makes them afresh.
        vesk::SetBatchMode(false);
        Cmd("file -f -new");
    }
}

TEST_F(ImportTransformRoad, VisibilityKeysStepAndTheNodeFlagWins) {
    std::string const lPath = Scene("visibility.vyn", {"on", "off"}, [](KVynSdkManager&, KVynScene&, std::vector<KVynNode*>& n) {
        KVynTakeNode* t = TakeOf(*n[0]);
        Key(t->GetVisibility(), 0.0, 0.5f);
        Key(t->GetVisibility(), 1.0, 0.00001f);
        Key(t->GetVisibility(), 2.0, 1.0f);
        n[1]->SetVisibility(false);
    });
    ASSERT_TRUE(ImportTake(lPath)) << LogText();
    using Keys = std::vector<std::pair<double, double>>;
    EXPECT_EQ(KeysOf("on.visibility"), (Keys{{0.0, 1.0}, {1.0, 0.0}, {2.0, 1.0}}));
    MFnAnimCurve c(HostPlug("on.visibility"));
    // A step tangent holds the first key's 1 until the key at 1 second. A sloped curve would give
    // values between on and off.
    EXPECT_EQ(c.outTangentType(0), MFnAnimCurve::kTangentStep);
    // Starts as the opposite of the expected value, so a read that leaves the variable untouched
    // fails the check.
    bool lVisible = true;
    HostPlug("off.visibility").getValue(lVisible);
    EXPECT_FALSE(lVisible);
}

// Without a take, the static transforms and visibility come from the
// nodes' own values, whole (0.1 is no float), and no node's default take
// is built for them.
TEST_F(ImportTransformRoad, StaticValuesWithoutATakeBuildNoDefaultTake) {
    std::string const lPath = WriteScene("static.vyn", [](KVynSdkManager& m, KVynScene&, KVynNode& r) {
        KVynNode* lStill = Child(m, r, "still");
        lStill->SetNodeAttribute(m.CreateKVynNull());
        // The third value would show a detour through float: 0.1 stored as a float reads back as
        // about 0.1000000015, which the EXPECT_DOUBLE_EQ on translateZ rejects.
        lStill->SetDefaultT(KVynVector4(1.25, -2.0, 0.1, 0.0));
        lStill->SetDefaultR(KVynVector4(0.0, 45.0, 0.0, 0.0));
        lStill->SetDefaultS(KVynVector4(2.0, 1.0, 0.5, 0.0));
        KVynNode* lHidden = Child(m, r, "hidden");
        lHidden->SetNodeAttribute(m.CreateKVynNull());
        lHidden->SetVisibility(false);
    });
    VynVeskImport d;
    int lNodes = 0, lPending = 0;
    // Runs inside ImportTake and looks at the scene being imported. The counters are captured by
    // reference and are checked once the import has returned.
    d.SetSceneInspector([&](KVynScene& s) {
        for (int i = 0; i < s.GetRootNode()->GetChildCount(); ++i) {
            ++lNodes;
            if (s.GetRootNode()->GetChild(i)->IsDefaultTakePending()) ++lPending;
        }
    });
    ASSERT_TRUE(ImportTake(lPath, nullptr, &d)) << LogText();
    // Comparing lPending with lNodes alone would also pass at 0 and 0, if the inspector saw no
    // node, so the count of two is checked first.
    EXPECT_EQ(lNodes, 2);
    EXPECT_EQ(lPending, lNodes);
    EXPECT_DOUBLE_EQ(PlugValue("still.translateX"), 1.25);
    EXPECT_DOUBLE_EQ(PlugValue("still.translateZ"), 0.1);
    // The tolerance is far tighter than the 1e-6 used for channel values set as floats, because
    // these 45 degrees are written as a double.
    EXPECT_NEAR(PlugValue("still.rotateY"), 45.0 * kTransformTestPi / 180.0, 1e-12);
    EXPECT_DOUBLE_EQ(PlugValue("still.scaleZ"), 0.5);
    bool lVisible = false;
    HostPlug("still.visibility").getValue(lVisible);
    EXPECT_TRUE(lVisible);
    HostPlug("hidden.visibility").getValue(lVisible);
    EXPECT_FALSE(lVisible);
}

// Without a take, a node is visible when its visibility is, as the default
// take's channel would hold it, above the threshold: a value the set holds,
// or the property once made, read alike; a NaN is no value above it.
TEST_F(ImportTransformRoad, StaticVisibilityByTheValueItHolds) {
    // Most values appear twice, once written into the property set and once through a made
    // property, so that both ways of holding a value are compared on the same number.
    struct Case {
        char const* mName;
        double mValue;
        bool mMade;  // the property made before the write
        bool mVisible;
    };
    double const lNaN = std::numeric_limits<double>::quiet_NaN();
    // A NaN compares false with everything, so a test for "above the threshold" gives hidden.
    // Turning the comparison round into "not at or below it" would make the two NaN nodes visible.
    Case const lCases[] = {
        {"half", 0.5, false, true},       {"halfmade", 0.5, true, true},   {"tiny", 1e-6, false, false},
        {"tinymade", 1e-6, true, false},  {"none", 0.0, false, false},     {"nonemade", 0.0, true, false},
        {"negative", -1.0, false, false}, {"nan", lNaN, false, false},     {"nanmade", lNaN, true, false},
        {"whole", 1.0, true, true},
    };
    std::string const lPath = WriteScene("staticvisibility.vyn", [&](KVynSdkManager& m, KVynScene&, KVynNode& r) {
        for (Case const& c : lCases) {
            KVynNode* n = Child(m, r, c.mName);
            n->SetNodeAttribute(m.CreateKVynNull());
            if (c.mMade) {
                KProperty* p = n->GetPropertySet()->FindPropertyByName("Visibility");
                ASSERT_NE(p, nullptr);
                p->SetDouble(c.mValue);
            } else {
                // The visibility goes into the first of the three values and the others stay zero.
                // This path leaves the property unmade, unlike the lookup by name in the other
                // branch.
                double const lValue[3] = {c.mValue, 0.0, 0.0};
                n->GetPropertySet()->WriteHeldTransform(3, lValue);
            }
        }
    });
    ASSERT_TRUE(ImportTake(lPath)) << LogText();
    for (Case const& c : lCases) {
        // Set to the opposite of what the case expects, so each row fails if its plug is not read.
        bool lVisible = !c.mVisible;
        HostPlug((std::string(c.mName) + ".visibility").c_str()).getValue(lVisible);
        EXPECT_EQ(lVisible, c.mVisible) << c.mName;
    }
}

// Plain nulls come through the passes (world matrix, pivots for the host,
// limits) with their pivot sets and limits never made: both sets read as
// active fresh sets, the world matrix is cached all the same, and the host
// gets the same values as from a node whose sets are made.
TEST_F(ImportTransformRoad, PlainNullsLeaveTheirPivotSetsUnmade) {
    std::string const lPath = WriteScene("plainnulls.vyn", [](KVynSdkManager& m, KVynScene&, KVynNode& r) {
        KVynNode* lPlain = Child(m, r, "plain");
        lPlain->SetNodeAttribute(m.CreateKVynNull());
        lPlain->SetDefaultT(KVynVector4(1.0, 2.0, 3.0, 0.0));
        lPlain->SetDefaultR(KVynVector4(0.0, 0.0, 90.0, 0.0));
        KVynNode* lInner = Child(m, *lPlain, "inner");
        lInner->SetNodeAttribute(m.CreateKVynNull());
        lInner->SetDefaultT(KVynVector4(1.0, 0.0, 0.0, 0.0));
        // The contrast to the two plain nulls: setting a pivot and a state makes its source set,
        // which shows that the lookup in the inspector can tell a made set from an unmade one.
        KVynNode* lPivoted = Child(m, r, "pivoted");
        lPivoted->SetNodeAttribute(m.CreateKVynNull());
        lPivoted->SetRotationPivot(KVynNode::kSourcePivotSet, KVynVector4(0.0, 1.0, 0.0, 1.0));
        lPivoted->SetPivotState(KVynNode::kSourcePivotSet, KVynNode::kPivotActive);
    });
    // What the inspector copies out for one node. The defaults are the opposite of what the plain
    // nulls must show, so an entry the inspector did not fill fails the checks.
    struct Seen {
        bool mMade = true, mLimits = true, mCached = false;
        KVynNode::EPivotState mStates[2] = {KVynNode::kPivotReference, KVynNode::kPivotReference};
        KVynVector4 mWorldT;
    };
    std::vector<Seen> lSeen(3);
    VynVeskImport d;
    d.SetSceneInspector([&](KVynScene& s) {
        KVynNode* lRoot = s.GetRootNode();
        ASSERT_EQ(lRoot->GetChildCount(), 2);
        // Children come in the order they were made: plain is 0 and pivoted is 1 under the root,
        // and inner hangs under plain. The indexes of lSeen follow this array.
        KVynNode* const lNodes[3] = {lRoot->GetChild(0), lRoot->GetChild(0)->GetChild(0), lRoot->GetChild(1)};
        for (int i = 0; i < 3; ++i) {
            ASSERT_NE(lNodes[i], nullptr);
            // The lookups for made sets and limits come before the getters below, so anything
            // those getters might create cannot count as left by the import. FindLimits is used
            // because the question is whether limits exist at all.
            lSeen[i].mMade = lNodes[i]->GetPropertySet()->mPivots.Find(KVynNode::kSourcePivotSet) != nullptr;
            lSeen[i].mLimits = lNodes[i]->FindLimits() != nullptr;
            lSeen[i].mCached = lNodes[i]->IsGlobalMatrixCached(KVynNode::kSourcePivotSet);
            lNodes[i]->GetPivotState(KVynNode::kSourcePivotSet, lSeen[i].mStates[0]);
            lNodes[i]->GetPivotState(KVynNode::kDestinationPivotSet, lSeen[i].mStates[1]);
            lSeen[i].mWorldT = lNodes[i]->GetGlobalT(KVynNode::kSourcePivotSet);
        }
    });
    ASSERT_TRUE(ImportTake(lPath, nullptr, &d)) << LogText();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(lSeen[i].mMade);
        EXPECT_FALSE(lSeen[i].mLimits);
        EXPECT_TRUE(lSeen[i].mCached);
        EXPECT_EQ(lSeen[i].mStates[0], KVynNode::kPivotActive);
        EXPECT_EQ(lSeen[i].mStates[1], KVynNode::kPivotActive);
    }
    EXPECT_TRUE(lSeen[2].mMade);
    EXPECT_EQ(lSeen[2].mStates[1], KVynNode::kPivotActive);
    // The inner null's world position: its parent turns it a quarter about Z.
    EXPECT_NEAR(lSeen[1].mWorldT[0], 1.0, 1e-12);
    // Inner stands at (1, 0, 0) in its parent. A quarter turn about Z makes that (0, 1, 0), and
    // the parent's own (1, 2, 3) is added, which gives (1, 3, 3).
    EXPECT_NEAR(lSeen[1].mWorldT[1], 3.0, 1e-12);
    EXPECT_NEAR(lSeen[1].mWorldT[2], 3.0, 1e-12);
    EXPECT_DOUBLE_EQ(PlugValue("plain.translateY"), 2.0);
    EXPECT_DOUBLE_EQ(PlugValue("inner.translateX"), 1.0);
    EXPECT_NEAR(PlugValue("plain.rotateZ"), 0.5 * kTransformTestPi, 1e-12);
}

// Scene rotation orders to host codes (a spheric order reaches the pass
// as XYZ). A mirroring parent gives negative cached scales.
TEST_F(ImportTransformRoad, RotationOrdersAndCachedGlobals) {
    // Pairs a scene order with the host code expected for it. The spheric row shares kXYZ with the
    // first one.
    struct Case {
        ERotationOrder mOrder;
        MTransformationMatrix::RotationOrder mHost;
    } const kCases[] = {{kEulerXYZ, MTransformationMatrix::kXYZ}, {kEulerXZY, MTransformationMatrix::kXZY},
                        {kEulerYZX, MTransformationMatrix::kYZX}, {kEulerYXZ, MTransformationMatrix::kYXZ},
                        {kEulerZXY, MTransformationMatrix::kZXY}, {kEulerZYX, MTransformationMatrix::kZYX},
                        {kSphericXYZ, MTransformationMatrix::kXYZ}};
    // The first seven names run parallel to kCases. The mirror must stay at index 7, since both
    // the fill and the inspector address it by that number.
    std::vector<char const*> const lNames = {"o0", "o1", "o2", "o3", "o4", "o5", "o6", "mirror"};
    std::string const lPath = Scene("orders.vyn", lNames, [&](KVynSdkManager& m, KVynScene&, std::vector<KVynNode*>& n) {
        for (size_t i = 0; i < 7; ++i) {
            n[i]->SetRotationOrder(KVynNode::kSourcePivotSet, kCases[i].mOrder);
            n[i]->SetRotationOrder(KVynNode::kDestinationPivotSet, kCases[i].mOrder);
            // A turn about X alone is the same in each rotation order, so rotateX must read 10
            // degrees in all seven cases, whatever order arrives.
            TakeOf(*n[i])->GetEulerRotationX()->SetValue(10.0f);
        }
        // The scale of -2 on one axis makes the child's frame left-handed although the child has
        // no scale of its own. The child is added here because Scene makes nodes only directly
        // under the root.
        TakeOf(*n[7])->GetScaleX()->SetValue(-2.0f);
        KVynNode* lChild = Child(m, *n[7], "child");
        lChild->SetNodeAttribute(m.CreateKVynNull());
    });
    VynVeskImport d;
    // Starts at zero, so the three checks for negative values fail if the inspector does not run.
    KgeSVector lScale{0, 0, 0};
    d.SetSceneInspector([&](KVynScene& s) {
        KVynNode* lMirror = s.GetRootNode()->GetChild(7);
        ASSERT_NE(lMirror, nullptr);
        ASSERT_EQ(lMirror->GetChildCount(), 1);
        // The cast is unchecked and relies on the import's scene being made of VynVeskNode
        // objects, which hold the cached scaling.
        lScale = static_cast<VynVeskNode*>(lMirror->GetChild(0))->GetGlobalScaling();
    });
    ASSERT_TRUE(ImportTake(lPath, "Take 001", &d)) << LogText();
    for (size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(lNames[i]);
        MFnTransform t(HostObject(lNames[i]));
        EXPECT_EQ(t.rotationOrder(), kCases[i].mHost);
        EXPECT_NEAR(PlugValue((std::string(lNames[i]) + ".rotateX").c_str()), 10.0 * kTransformTestPi / 180.0, 1e-6);
    }
    EXPECT_LT(lScale.x, 0.0);
    EXPECT_LT(lScale.y, 0.0);
    EXPECT_LT(lScale.z, 0.0);
    // The size of the product is that of the mirror's scales, 2 * 1 * 1 = 2. Three negative
    // factors keep the product negative, as the mirroring needs, even though only X was negative
    // in the file.
    EXPECT_NEAR(std::fabs(lScale.x) * std::fabs(lScale.y) * std::fabs(lScale.z), 2.0, 1e-9);
}

// Host to file to host to file: the second file holds the first one's
// pivots, limits and rotation order.
TEST_F(ImportTransformRoad, PivotsLimitsAndOrderSurviveTheRoundTrip) {
    // A joint, because the test also needs a jointOrient. The values differ from axis to axis, so
    // swapped axes or mixed up pivots change the description.
    Cmd("createNode joint -n arm");
    Cmd("setAttr arm.jointOrient 10 20 30");
    Cmd("setAttr arm.rotateAxis 5 -15 25");
    Cmd("setAttr arm.rotatePivot 1 2 3");
    Cmd("setAttr arm.rotatePivotTranslation 0.5 0 -0.5");
    Cmd("setAttr arm.scalePivot -1 0 2");
    Cmd("setAttr arm.scalePivotTranslation 0 0.25 0");
    // Host and file number the orders differently: the host's 4 is YXZ, which is 3 in the scene's
    // enumeration. That is why "order3" is looked for below.
    Cmd("setAttr arm.rotateOrder 4");
    Cmd("transformLimits -rx -45 60 -erx 1 1 -ty -2 0 -ety 1 0 -sz 0.5 4 -esz 0 1 arm");
    // Reads a file with a manager of its own, apart from the host, and turns the pivots, order and
    // limits of "arm" into one text for comparison. The text stays empty if the file cannot be
    // read or holds no such node.
    auto Describe = [](std::string const& pFile) {
        KVynSdkManager m;
        KVynImporter lImporter(m);
        KVynScene* s = m.CreateKVynScene();
        std::string lText;
        if (lImporter.Initialize(pFile.c_str()) && lImporter.Import(*s, nullptr)) {
            KVynNode* n = nullptr;
            for (int i = 0; i < s->GetRootNode()->GetChildCount(); ++i)
                if (KString(s->GetRootNode()->GetChild(i)->GetNameWithoutNameSpacePrefix()) == "arm") n = s->GetRootNode()->GetChild(i);
            if (n) {
                char b[64];
                auto Add = [&](char const* pWhat, KVynVector4 const& v) {
                    // Nine significant digits hide rounding noise from the two conversions but
                    // show real changes. The buffer is large enough: the longest name, "post", and
                    // three numbers of up to 16 characters make 57.
                    std::snprintf(b, sizeof b, " %s(%.9g %.9g %.9g)", pWhat, v[0], v[1], v[2]);
                    lText += b;
                };
                KVynNode::EPivotSet const k = KVynNode::kSourcePivotSet;
                Add("pre", n->GetPreRotation(k));
                Add("post", n->GetPostRotation(k));
                Add("rp", n->GetRotationPivot(k));
                Add("ro", n->GetRotationOffset(k));
                Add("sp", n->GetScalingPivot(k));
                Add("so", n->GetScalingOffset(k));
                ERotationOrder o = kEulerXYZ;
                n->GetRotationOrder(k, o);
                lText += " order" + std::to_string(static_cast<int>(o));
                KVynNodeLimits& l = n->GetLimits();
                for (KVynLimits* x : {&l.mTranslationLimits, &l.mRotationLimits, &l.mScalingLimits}) {
                    bool a[3], c[3];
                    x->GetLimitMinActive(a[0], a[1], a[2]);
                    x->GetLimitMaxActive(c[0], c[1], c[2]);
                    Add("min", x->GetLimitMin());
                    Add("max", x->GetLimitMax());
                    // Adds a pair of digits per axis, minimum flag first. The rotation limits set
                    // above, on for X alone, give " 11 00 00".
                    for (int i = 0; i < 3; ++i) lText += std::string(" ") + (a[i] ? "1" : "0") + (c[i] ? "1" : "0");
                }
            }
        }
        // The scene is destroyed while its manager still exists. The text is a separate string and
        // does not depend on either of them.
        m.DestroyKVynScene(s, true);
        return lText;
    };
    std::string const lFirst = mDir.File("first.vyn");
    {
        // The exporter lives only in this block, so it is gone before the file is read back.
        VynVeskExport e;
        ASSERT_TRUE(e.Export(lFirst.c_str()));
    }
    std::string const lWant = Describe(lFirst);
    // Guards the final comparison: two files that could not be read would both give an empty text
    // and compare equal.
    ASSERT_NE(lWant.find("order3"), std::string::npos) << lWant;
    // Removes the original arm, so that the second export can only describe what the import built
    // from the first file.
    Cmd("file -f -new");
    ASSERT_TRUE(ImportTake(lFirst, nullptr)) << LogText();
    std::string const lSecond = mDir.File("second.vyn");
    {
        VynVeskExport e;
        ASSERT_TRUE(e.Export(lSecond.c_str()));
    }
    EXPECT_EQ(Describe(lSecond), lWant);
}

}  // namespace
}  // namespace vynsdk_400

namespace vynsdk_400 {
namespace {

// Host to file to host, pivots kept and as nulls: every node stands where
// it stood (its world matrix to 1e-9), with rotate axes and joint orients
// on every axis.
TEST_F(ImportTransformRoad, WorldMatricesSurviveTheRoundTrip) {
    for (bool lNulls : {false, true}) {
        SCOPED_TRACE(lNulls ? "pivots as nulls" : "pivots kept");
        // Both passes use the same node names, so the nodes of the first must be gone before the
        // second creates its own.
        vesk::ResetSession();
        // The two settings are switched together, so pivots exported as nulls meet an import that
        // is told to turn nulls into pivots.
        VynVeskUserParams::Instance().SetBoolParam(KVynUserParams::kExportPivotToNull, lNulls);
        VynVeskUserParams::Instance().SetBoolParam(KVynUserParams::kImportNullsToPivot, lNulls);
        Cmd("createNode transform -n rig");
        Cmd("setAttr rig.translate 1 -2 0.5");
        Cmd("setAttr rig.rotate 30 -15 40");
        Cmd("createNode joint -n j1 -p rig");
        Cmd("setAttr j1.translate 0.5 1 -0.25");
        Cmd("setAttr j1.rotate 10 20 30");
        Cmd("setAttr j1.jointOrient 45 -20 15");
        // Rotate axis and joint orient are set on two joints in a row, so an error in the first
        // also moves j2 and the tip below it.
        Cmd("setAttr j1.rotateAxis 30 15 -25");
        Cmd("createNode joint -n j2 -p j1");
        Cmd("setAttr j2.translate 0 2 0");
        Cmd("setAttr j2.rotate -20 5 12");
        Cmd("setAttr j2.jointOrient -10 35 5");
        Cmd("setAttr j2.rotateAxis 5 -40 20");
        Cmd("createNode transform -n tip -p j2");
        Cmd("setAttr tip.translate 0 1 0");
        char const* const kNodes[] = {"rig", "j1", "j2", "tip"};
        std::vector<MMatrix> lBefore;
        // The matrices are copied out while the original nodes exist, because the new scene below
        // removes them.
        for (char const* n : kNodes) lBefore.push_back(vesktest::PathNamed(n).inclusiveMatrix());
        std::string const lFile = mDir.File("world.vyn");
        {
            VynVeskExport e;
            ASSERT_TRUE(e.Export(lFile.c_str()));
        }
        Cmd("file -f -new");
        ASSERT_TRUE(ImportTake(lFile, nullptr)) << LogText();
        for (size_t i = 0; i < lBefore.size(); ++i) {
            SCOPED_TRACE(kNodes[i]);
            // Nulls a version-6 file brings are kept: a node's frame is then
            // its "__Post_" null's.
            MSelectionList lPost;
            MDagPath lPath = vesktest::PathNamed(kNodes[i]);
            // Adding a name that does not exist fails and leaves lPath at the node itself. Only
            // when the null is found does its path take over.
            if (lPost.add((std::string(kNodes[i]) + "__Post_").c_str())) lPost.getDagPath(0, lPath);
            ASSERT_TRUE(lPath.isValid());
            MMatrix const lAfter = lPath.inclusiveMatrix();
            // All sixteen entries are compared, so rotation and scale count as well as position. A
            // failure prints row and column as two digits.
            for (unsigned r = 0; r < 4; ++r)
                for (unsigned c = 0; c < 4; ++c) EXPECT_NEAR(lAfter(r, c), lBefore[i](r, c), 1e-9) << r << c;
        }
    }
}

}  // namespace
}  // namespace vynsdk_400

namespace vynsdk_400 {
namespace {

// A node the import makes starts at the host's defaults, and zeros are not
// sent to it again; a paired node is sent everything. Either way the
// pivots, offsets, rotate axis and joint orient come out the same, bit for
// bit (a negative zero stays one), and nothing the paired node held before
// is left over.
TEST_F(ImportTransformRoad, MadeAndPairedNodesGetTheSamePivots) {
    // Each number is used on all three axes of its kind: mPivot for the rotation and scaling
    // pivots, mOffset for both offsets.
    struct Case {
        char const* mWhat;
        double mPre, mPost, mPivot, mOffset;
    } const kCases[] = {
        {"all zero", 0.0, 0.0, 0.0, 0.0},
        {"negative zeros", -0.0, -0.0, -0.0, -0.0},
        {"pivots only", 0.0, 0.0, 0.75, 0.0},
        {"rotations only", 20.0, -35.0, 0.0, 0.0},
        {"everything", 10.0, 15.0, 0.5, -2.0},
    };
    char const* const kNodes[] = {"box", "bone"};
    // The order here, with kAxes inside it and kNodes outside, fixes the position of each value in
    // lArrived.
    char const* const kStems[] = {"rotatePivot", "rotatePivotTranslation", "scalePivot", "scalePivotTranslation", "rotateAxis", "jointOrient"};
    char const* const kAxes[] = {"X", "Y", "Z"};
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.mWhat);
        std::string const lPath = WriteScene("pivots.vyn", [&](KVynSdkManager& m, KVynScene&, KVynNode& r) {
            Child(m, r, "box")->SetNodeAttribute(m.CreateKVynNull());
            Joint(m, r, "bone", KVynSkeleton::eLimbNode);
            for (char const* lName : kNodes) {
                KVynNode* n = r.FindChild(lName, true);
                KVynNode::EPivotSet const S = KVynNode::kSourcePivotSet;
                n->SetPivotState(S, KVynNode::kPivotActive);
                n->SetPreRotation(S, KVynVector4(c.mPre, c.mPre, c.mPre, 0));
                n->SetPostRotation(S, KVynVector4(c.mPost, c.mPost, c.mPost, 0));
                n->SetRotationPivot(S, KVynVector4(c.mPivot, c.mPivot, c.mPivot, 0));
                n->SetScalingPivot(S, KVynVector4(c.mPivot, c.mPivot, c.mPivot, 0));
                n->SetRotationOffset(S, KVynVector4(c.mOffset, c.mOffset, c.mOffset, 0));
                n->SetScalingOffset(S, KVynVector4(c.mOffset, c.mOffset, c.mOffset, 0));
            }
        });
        // Index 0 holds the values of nodes the import made, index 1 those of nodes that were
        // paired.
        std::vector<double> lArrived[2];
        for (int lPaired = 0; lPaired < 2; ++lPaired) {
            vesk::ResetSession();
            if (lPaired) {
                // Host nodes of the file's names with values of their own.
                Cmd("createNode transform -n box");
                // Has to be a joint like the file's node, since the loop below sets jointOrient on
                // it, which is skipped for the plain transform.
                Cmd("createNode joint -n bone");
                for (char const* lName : kNodes)
                    for (char const* lStem : kStems)
                        if (std::string(lStem) != "jointOrient" || std::string(lName) == "bone")
                            Cmd(std::string("setAttr ") + lName + "." + lStem + " 3 -4 5");
            }
            ASSERT_TRUE(ImportFile(lPath)) << LogText();
            for (char const* lName : kNodes)
                for (char const* lStem : kStems)
                    for (char const* lAxis : kAxes) {
                        std::string const lPlug = std::string(lName) + "." + lStem + lAxis;
                        MPlug p = HostPlug(lPlug.c_str());
                        // box has no jointOrient, so its plug may be null. The 7 then stands in
                        // for it in both passes and keeps the two lists at 2 * 6 * 3 = 36 values
                        // in the same order.
                        double v = 7.0;
                        if (!p.isNull()) p.getValue(v);
                        lArrived[lPaired].push_back(v);
                    }
        }
        ASSERT_EQ(lArrived[0].size(), lArrived[1].size());
        // The printed index leads back to the plug: i / 18 is the node, i % 18 / 3 the stem and i
        // % 3 the axis. For example, 22 is bone.rotatePivotTranslationY.
        for (size_t i = 0; i < lArrived[0].size(); ++i) {
            EXPECT_EQ(lArrived[0][i], lArrived[1][i]) << i;
            // 0.0 and -0.0 compare equal, so the check above cannot tell them apart and the sign
            // is compared on its own.
            EXPECT_EQ(std::signbit(lArrived[0][i]), std::signbit(lArrived[1][i])) << i;
        }
    }
}

}  // namespace
}  // namespace vynsdk_400
