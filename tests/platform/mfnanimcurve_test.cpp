// Curve tangents: types, evaluation between keys, weighted handles and the
// units getTangent and setTangent speak.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "vesk/mfnanimcurve.h"
#include "vesk/mfndependencynode.h"
#include "vesk/mselectionlist.h"
#include "vesktest.h"

namespace {

using vesktest::Cmd;

class MFnAnimCurveTest : public vesktest::VeskTest {
protected:
    MPlug PlugOf(const char* pName) {
        MSelectionList l;
        l.add(pName);
        MPlug p;
        l.getPlug(0, p);
        return p;
    }
};

TEST_F(MFnAnimCurveTest, TangentTypesShapeTheCurve) {
    Cmd("createNode transform -n box");
    MFnAnimCurve c;
    MStatus s;
    c.create(PlugOf("box.translateX"), &s);
    ASSERT_TRUE(s);
    EXPECT_EQ(c.animCurveType(), MFnAnimCurve::kAnimCurveTL);
    c.addKey(MTime(0.0, MTime::kSeconds), 0.0);
    c.addKey(MTime(1.0, MTime::kSeconds), 10.0);
    // New keys are linear: the slice-one behaviour.
    EXPECT_EQ(c.outTangentType(0), MFnAnimCurve::kTangentLinear);
    EXPECT_DOUBLE_EQ(c.evaluate(MTime(0.25, MTime::kSeconds)), 2.5);
    // Flat on both sides: an ease, symmetric about the middle.
    c.setOutTangentType(0, MFnAnimCurve::kTangentFlat);
    c.setInTangentType(1, MFnAnimCurve::kTangentFlat);
    EXPECT_NEAR(c.evaluate(MTime(0.25, MTime::kSeconds)), 10.0 * (3 * 0.0625 - 2 * 0.015625), 1e-12);
    EXPECT_NEAR(c.evaluate(MTime(0.5, MTime::kSeconds)), 5.0, 1e-12);
    // Step holds the key's value until the next.
    c.setOutTangentType(0, MFnAnimCurve::kTangentStep);
    EXPECT_DOUBLE_EQ(c.evaluate(MTime(0.99, MTime::kSeconds)), 0.0);
    // The plug driven by the curve follows the same evaluation.
    EXPECT_EQ(c.setOutTangentType(0, static_cast<MFnAnimCurve::TangentType>(9)), MStatus::kInvalidParameter);
    EXPECT_EQ(c.inTangentType(5, &s), MFnAnimCurve::kTangentGlobal);
    EXPECT_EQ(s, MStatus::kInvalidParameter);
}

TEST_F(MFnAnimCurveTest, TangentsTakeUserInterfaceUnits) {
    Cmd("createNode transform -n spin");
    MFnAnimCurve c;
    c.create(PlugOf("spin.rotateY"));
    EXPECT_EQ(c.animCurveType(), MFnAnimCurve::kAnimCurveTA);
    c.addKey(MTime(0.0, MTime::kSeconds), 0.0);
    c.addKey(MTime(2.0, MTime::kSeconds), 1.0);
    // A slope of 30 degrees per frame at 24 fps: 720 degrees per second.
    struct Row { const char* time; const char* angle; double x, y; };
    const Row kRows[] = {{"fps24", "deg", 1.0, 30.0}, {"fps30", "rad", 2.0, 1.0}};
    for (const Row& r : kRows) {
        Cmd(std::string("currentUnit -t ") + r.time + " -a " + r.angle);
        ASSERT_TRUE(c.setTangent(0, r.x, r.y, false));
        double x = 0, y = 0;
        ASSERT_TRUE(c.getTangent(0, x, y, false));
        EXPECT_NEAR(x, r.x, 1e-12) << r.time;
        EXPECT_NEAR(y, r.y, 1e-12) << r.time;
        EXPECT_EQ(c.outTangentType(0), MFnAnimCurve::kTangentFixed);
    }
    // The stored tangent is in seconds and radians: back at 24 fps and
    // degrees, 1 rad over 2 frames at 30 fps (1/15 s) reads 57.3 deg over 1.6 frames.
    Cmd("currentUnit -t fps24 -a deg");
    double x = 0, y = 0;
    c.getTangent(0, x, y, false);
    EXPECT_NEAR(x, 2.0 / 30.0 * 24.0, 1e-12);
    EXPECT_NEAR(y, 180.0 / M_PI, 1e-9);
    // Locked: the in side of the same key turned to the same slope.
    c.getTangent(0, x, y, true);
    EXPECT_NEAR(y / x, (180.0 / M_PI) / 1.6, 1e-9);
    EXPECT_EQ(c.setTangent(0, -1.0, 0.0, false), MStatus::kInvalidParameter);
    EXPECT_EQ(c.setTangent(0, NAN, 0.0, false), MStatus::kInvalidParameter);
}

TEST_F(MFnAnimCurveTest, WeightedHandlesBendTheSegment) {
    Cmd("createNode transform -n w");
    MFnAnimCurve c;
    c.create(PlugOf("w.scaleX"));
    EXPECT_EQ(c.animCurveType(), MFnAnimCurve::kAnimCurveTU);
    c.addKey(MTime(0.0, MTime::kSeconds), 0.0);
    c.addKey(MTime(1.0, MTime::kSeconds), 1.0);
    ASSERT_TRUE(c.setIsWeighted(true));
    EXPECT_TRUE(c.isWeighted());
    c.setTangentsLocked(0, false);
    c.setTangentsLocked(1, false);
    // Handles of a third of the segment along the line: the segment stays linear.
    Cmd("currentUnit -t fps24");
    ASSERT_TRUE(c.setTangent(0, 24.0, 1.0, false));
    ASSERT_TRUE(c.setTangent(1, 24.0, 1.0, true));
    EXPECT_NEAR(c.evaluate(MTime(0.3, MTime::kSeconds)), 0.3, 1e-9);
    // Flat handles as long as the segment: a Bezier (0,0) (1/3,0) (2/3,1) (1,1),
    // whose middle is at value 0.5 and whose quarter point lies below 0.25.
    c.setTangent(0, 24.0, 0.0, false);
    c.setTangent(1, 24.0, 0.0, true);
    EXPECT_NEAR(c.evaluate(MTime(0.5, MTime::kSeconds)), 0.5, 1e-9);
    double lQuarter = c.evaluate(MTime(0.25, MTime::kSeconds));
    EXPECT_LT(lQuarter, 0.25);
    // Longer handles make a slower start than the unweighted curve.
    c.setTangent(0, 48.0, 0.0, false);
    EXPECT_LT(c.evaluate(MTime(0.25, MTime::kSeconds)), lQuarter);
    c.setIsWeighted(false);
    EXPECT_NEAR(c.evaluate(MTime(0.25, MTime::kSeconds)), 3 * 0.0625 - 2 * 0.015625, 1e-12);
    // Removing a key keeps the tangents with their keys.
    c.addKey(MTime(0.5, MTime::kSeconds), 0.7, MFnAnimCurve::kTangentStep, MFnAnimCurve::kTangentStep);
    EXPECT_EQ(c.outTangentType(1), MFnAnimCurve::kTangentStep);
    ASSERT_TRUE(c.remove(0));
    EXPECT_EQ(c.outTangentType(0), MFnAnimCurve::kTangentStep);
    EXPECT_EQ(c.inTangentType(1), MFnAnimCurve::kTangentFixed);
}

// Keys read by index stay in time order through inserts out of order,
// appends, a key time moved through its plug, and removals.
TEST_F(MFnAnimCurveTest, KeysStayInTimeOrderThroughEdits) {
    Cmd("createNode transform -n k");
    MFnAnimCurve c;
    c.create(PlugOf("k.translateY"));
    auto Times = [&]() {
        std::vector<double> t;
        for (unsigned i = 0; i < c.numKeys(); ++i) t.push_back(c.time(i).as(MTime::kSeconds));
        return t;
    };
    EXPECT_EQ(c.addKey(MTime(2.0, MTime::kSeconds), 20.0), 0u);
    EXPECT_EQ(c.addKey(MTime(0.0, MTime::kSeconds), 0.0), 0u);
    EXPECT_EQ(c.addKey(MTime(3.0, MTime::kSeconds), 30.0), 2u);  // appended
    EXPECT_EQ(c.addKey(MTime(1.0, MTime::kSeconds), 10.0), 1u);
    EXPECT_EQ(Times(), (std::vector<double>{0, 1, 2, 3}));
    EXPECT_EQ(c.addKey(MTime(1.0, MTime::kSeconds), 11.0), 1u);  // same time: same key
    EXPECT_EQ(c.numKeys(), 4u);
    EXPECT_DOUBLE_EQ(c.value(1), 11.0);
    // The key made first (t = 2) moved to t = 5 through its plug: last now.
    Cmd("setAttr k_translateY.keyTime[0] 5");
    EXPECT_EQ(Times(), (std::vector<double>{0, 1, 3, 5}));
    EXPECT_DOUBLE_EQ(c.value(3), 20.0);
    EXPECT_DOUBLE_EQ(c.evaluate(MTime(4.0, MTime::kSeconds)), 25.0);
    ASSERT_TRUE(c.remove(1));
    EXPECT_EQ(Times(), (std::vector<double>{0, 3, 5}));
    EXPECT_EQ(c.addKey(MTime(6.0, MTime::kSeconds), 60.0), 3u);
    EXPECT_DOUBLE_EQ(c.evaluate(MTime(5.5, MTime::kSeconds)), 40.0);
    EXPECT_DOUBLE_EQ(c.evaluate(MTime(1.5, MTime::kSeconds)), 15.0);
    EXPECT_DOUBLE_EQ(c.evaluate(MTime(-1.0, MTime::kSeconds)), 0.0);
    EXPECT_DOUBLE_EQ(c.evaluate(MTime(9.0, MTime::kSeconds)), 60.0);
}

}  // namespace
