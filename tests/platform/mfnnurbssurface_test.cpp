// NURBS surfaces: building, reading back through the function set and the
// CV iterator, and the shapes the host refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "vesk/mfnnurbssurface.h"
#include "vesk/mitsurfacecv.h"
#include "vesk/mplug.h"
#include "vesk/mselectionlist.h"
#include "vesktest.h"
#include "vesktestsurface.h"

namespace {

using vesktest::Cmd;

// Builds NURBS surfaces and reads them back through the function set and the CV iterator, then
// checks which inputs creation refuses. Points lie in one flat array with V running fastest, and
// that order links the grid helper, the indices and the iterator. Knot counts, degrees and forms
// have to agree with that array, so the refusal table breaks such rules case by case. The last
// test covers a surface without geometry and a failure injected on purpose.
class MFnNurbsSurfaceTest : public vesktest::VeskTest {};

MDagPath PathOfMfnnurbssurface(const MObject& pNode) {
    MDagPath p;
    MDagPath::getAPathTo(pNode, p);
    return p;
}

// Lets a knot vector be written inline in the case table.
MDoubleArray Knots(std::initializer_list<double> p) {
    MDoubleArray a;
    for (double d : p) a.append(d);
    return a;
}

// CV (u, v) lands at index u * pV + v, the layout creation expects. In a 4 x 2 grid, CV (3, 1) is
// entry 7. All weights are 1.
MPointArray Grid(int pU, int pV) {
    MPointArray a;
    for (int u = 0; u < pU; ++u)
        for (int v = 0; v < pV; ++v) a.append(MPoint(u, 0.0, v, 1.0));
    return a;
}

TEST_F(MFnNurbsSurfaceTest, PatchReadsBackThroughSetAndIterator) {
    // 4 x 5 CVs, degrees 3 and 2: 6 knots in U, 6 in V.
    MObject lPatch = vesktest::MakeNurbsPatch("patch", 4, 5, 3, 2);
    ASSERT_FALSE(lPatch.isNull());
    MDagPath lPath = PathOfMfnnurbssurface(lPatch);
    EXPECT_TRUE(lPath.hasFn(MFn::kNurbsSurface));  // the transform answers for its shape
    MStatus s;
    MFnNurbsSurface f(lPath, &s);
    ASSERT_TRUE(s);
    EXPECT_EQ(f.name(), "patchShape");
    EXPECT_EQ(f.degreeU(), 3);
    EXPECT_EQ(f.degreeV(), 2);
    EXPECT_EQ(f.numCVsInU(), 4);
    EXPECT_EQ(f.numCVsInV(), 5);
    // A direction has CVs + degree - 1 knots: 4 + 3 - 1 = 6 in U and 5 + 2 - 1 = 6 in V.
    EXPECT_EQ(f.numKnotsInU(), 6);
    EXPECT_EQ(f.numKnotsInV(), 6);
    // An open direction has CVs - degree spans, here 4 - 3 = 1.
    EXPECT_EQ(f.numSpansInU(), 1);
    EXPECT_EQ(f.formInU(), MFnNurbsSurface::kOpen);
    MDoubleArray k;
    ASSERT_TRUE(f.getKnotsInV(k));
    ASSERT_EQ(k.length(), 6u);
    EXPECT_EQ(k[5], 5.0);
    MPoint p;
    ASSERT_TRUE(f.getCV(2, 3, p));
    // Position and weight come back side by side: x and z are still the plain grid numbers
    // although w is not 1.
    EXPECT_EQ(p.x, 2.0);
    EXPECT_EQ(p.z, 3.0);
    EXPECT_DOUBLE_EQ(p.w, 1.2);
    // U indices run from 0 to 3, so 4 is one past the end.
    EXPECT_EQ(f.getCV(4, 0, p), MStatus::kInvalidParameter);
    // World space is refused even though the set was attached through a path.
    EXPECT_EQ(f.getCV(0, 0, p, MSpace::kWorld), MStatus::kInvalidParameter);
    // Moves one CV so that the iterator at the end of this test can be seen to read the same
    // surface.
    ASSERT_TRUE(f.setCV(1, 1, MPoint(9, 9, 9, 1)));
    EXPECT_EQ(Cmd("getAttr patchShape.curvePrecisionShaded"), "4");

    // Row by row, U rows: u fixed, v fastest; the flat walk sees the same order.
    for (bool lURows : {true, false}) {
        MItSurfaceCV it(lPath, lURows, &s);
        ASSERT_TRUE(s);
        std::vector<int> lRows, lFlat;
        // The inner loop stops at the end of a row, and nextRow starts the following one; the flat
        // walk below crosses rows with next alone.
        for (; !it.isDone(); it.nextRow())
            for (; !it.isRowDone(); it.next()) lRows.push_back(it.index());
        // Attached by object instead of path, which must give the same walk.
        MItSurfaceCV lAll(lPatch, lURows);
        for (; !lAll.isDone(); lAll.next()) lFlat.push_back(lAll.index());
        ASSERT_EQ(lRows.size(), 20u);
        EXPECT_EQ(lRows, lFlat);
        // U rows hold 5 CVs (v runs), V rows 4 (u runs).
        EXPECT_EQ(lRows[1], lURows ? 1 : 5);
        // The flat index is u * 5 + v. The second U row starts at (1, 0), index 5; the second V
        // row starts at (0, 1), index 1.
        EXPECT_EQ(lURows ? lRows[5] : lRows[4], lURows ? 5 : 1);
        EXPECT_FALSE(lAll.next());
    }
    // Without a row argument the walk uses U rows. Six steps reach index 6 = 1 x 5 + 1, which is
    // (1, 1); V rows would have led to (2, 1).
    MItSurfaceCV it(lPath);
    it.next();
    it.next();
    it.next();
    it.next();
    it.next();
    it.next();  // (1, 1)
    int u = -1, v = -1;
    ASSERT_TRUE(it.getIndex(u, v));
    EXPECT_EQ(u, 1);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(it.position().x, 9.0);
}

TEST_F(MFnNurbsSurfaceTest, CreateRefusesUnsoundSurfaces) {
    MPoint lOff(5, 5, 5, 1);
    MPointArray lPeriodicBad = Grid(4, 2);  // periodic in U, degree 1: CV 3 must repeat CV 0
    // CV counts follow from the knots: at degree 1, two knots mean two CVs. That is why a 2 x 3
    // grid with two knots each way is refused, as it brings 6 points where 4 fit. Degree 8 has a
    // fitting count, 9 + 8 - 1 = 16 knots, and is still refused for its degree.
    struct Case {
        const char* name;
        MPointArray points;
        MDoubleArray knotsU, knotsV;
        unsigned degreeU, degreeV;
        MFnNurbsSurface::Form formU, formV;
    } const kCases[] = {
        {"degree 0", Grid(2, 2), Knots({0, 1, 2}), Knots({0, 1}), 0, 1, MFnNurbsSurface::kOpen, MFnNurbsSurface::kOpen},
        {"degree 8", Grid(9, 2), Knots({0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1}), Knots({0, 1}), 8, 1, MFnNurbsSurface::kOpen,
         MFnNurbsSurface::kOpen},
        {"knot count", Grid(2, 2), Knots({0, 1, 2}), Knots({0, 1}), 1, 1, MFnNurbsSurface::kOpen, MFnNurbsSurface::kOpen},
        {"grid not filled", Grid(2, 3), Knots({0, 1}), Knots({0, 1}), 1, 1, MFnNurbsSurface::kOpen, MFnNurbsSurface::kOpen},
        {"knots decrease", Grid(3, 2), Knots({0, 2, 1}), Knots({0, 1}), 1, 1, MFnNurbsSurface::kOpen, MFnNurbsSurface::kOpen},
        {"knot NaN", Grid(2, 2), Knots({0, NAN}), Knots({0, 1}), 1, 1, MFnNurbsSurface::kOpen, MFnNurbsSurface::kOpen},
        {"form invalid", Grid(2, 2), Knots({0, 1}), Knots({0, 1}), 1, 1, MFnNurbsSurface::kInvalid, MFnNurbsSurface::kOpen},
        {"form last", Grid(2, 2), Knots({0, 1}), Knots({0, 1}), 1, 1, MFnNurbsSurface::kOpen, MFnNurbsSurface::kLast},
        {"periodic without wrap", lPeriodicBad, Knots({0, 1, 2, 3}), Knots({0, 1}), 1, 1, MFnNurbsSurface::kPeriodic, MFnNurbsSurface::kOpen},
    };
    for (const Case& c : kCases) {
        // Puts the case's name into a failure message, since the checks below share the same
        // lines.
        SCOPED_TRACE(c.name);
        MFnNurbsSurface f;
        MStatus s;
        MObject o = f.create(c.points, c.knotsU, c.knotsV, c.degreeU, c.degreeV, c.formU, c.formV, true, MObject::kNullObj, &s);
        EXPECT_EQ(s, MStatus::kInvalidParameter);
        EXPECT_TRUE(o.isNull());
    }
    // A refused creation must leave nothing behind, neither a shape nor the transform made to hold
    // it.
    EXPECT_TRUE(vesktest::CmdArray("ls -type nurbsSurface").empty());
    EXPECT_EQ(vesktest::CmdArray("ls -type transform").size(), 4u);  // the four cameras only

    // With the wrap it is taken; a one-CV direction of degree 1 too (one knot).
    MPointArray lWrapped = Grid(4, 2);
    // With V fastest and two CVs in V, entries 6 and 7 are (3, 0) and (3, 1). Copying entries 0
    // and 1 there closes the surface in U.
    lWrapped[6] = lWrapped[0];
    lWrapped[7] = lWrapped[1];
    MFnNurbsSurface f;
    MStatus s;
    MObject o = f.create(lWrapped, Knots({0, 1, 2, 3}), Knots({0, 1}), 1, 1, MFnNurbsSurface::kPeriodic, MFnNurbsSurface::kOpen, true,
                         MObject::kNullObj, &s);
    ASSERT_TRUE(s);
    EXPECT_EQ(f.formInU(), MFnNurbsSurface::kPeriodic);
    // Without a parent, creation returns a new transform, and the surface shape is its one child.
    EXPECT_EQ(MFnDagNode(o).childCount(), 1u);
    MFnNurbsSurface g;
    // One CV at degree 1 needs 1 + 1 - 1 = 1 knot.
    g.create(Grid(1, 2), Knots({0}), Knots({0, 1}), 1, 1, MFnNurbsSurface::kOpen, MFnNurbsSurface::kOpen, true, MObject::kNullObj, &s);
    EXPECT_TRUE(s);
    EXPECT_EQ(g.numKnotsInU(), 1);
}

TEST_F(MFnNurbsSurfaceTest, SurfaceWithoutGeometryAndFailedCalls) {
    // A surface node made by command has no geometry: every call fails.
    Cmd("createNode nurbsSurface -n bare");
    MSelectionList l;
    ASSERT_TRUE(l.add("bare"));
    MObject lBare;
    l.getDependNode(0, lBare);
    MStatus s;
    MFnNurbsSurface f(lBare, &s);
    // Attaching succeeds because the node is of the right kind; only the queries that need
    // geometry fail.
    ASSERT_TRUE(s);
    EXPECT_EQ(f.numCVsInU(&s), 0);
    EXPECT_EQ(s, MStatus::kFailure);
    EXPECT_EQ(f.formInV(&s), MFnNurbsSurface::kInvalid);
    // A set refuses a transform without a surface.
    MFnDagNode lDag;
    MObject lEmpty = lDag.create("transform", MString("empty"));
    MFnNurbsSurface t(PathOfMfnnurbssurface(lEmpty), &s);
    EXPECT_EQ(s, MStatus::kInvalidParameter);
    // An injected failure answers kInvalid for a form.
    MObject lPatch = vesktest::MakeNurbsPatch("p", 2, 2, 1, 1);
    MFnNurbsSurface p(PathOfMfnnurbssurface(lPatch));
    // Arms a failure for the first call of this method alone, so the second call below must work
    // again.
    vesk::FailNth("MFnNurbsSurface::formInU", 1);
    EXPECT_EQ(p.formInU(&s), MFnNurbsSurface::kInvalid);
    EXPECT_FALSE(s);
    EXPECT_EQ(p.formInU(&s), MFnNurbsSurface::kOpen);
    EXPECT_TRUE(s);
}

}  // namespace
