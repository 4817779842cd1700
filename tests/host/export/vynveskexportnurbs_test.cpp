// NURBS surfaces on the export road: orders, forms, knots, control points
// and step with the host's U and V exchanged; surfaces the host answers
// unusably (degenerate, unreadable, injected failures) stay out, logged;
// blend-shape envelopes come back.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "attributes/kvynnurb.h"
#include "exporttest.h"
#include "host/export/vynveskexport.h"
#include "host/vynvesknode.h"
#include "scene/kvynscene.h"
#include "vesk/mdgmodifier.h"
#include "vesk/mfndagnode.h"
#include "vesk/mfnnurbssurface.h"
#include "vesk/mplug.h"
#include "vesk/mselectionlist.h"
#include "vesk/veskhost.h"
#include "vesktest.h"

namespace vynsdk_400 {
namespace {

using vesktest::Cmd;

typedef MFnNurbsSurface::Form Form;
Form const kOpen = MFnNurbsSurface::kOpen;
Form const kClosed = MFnNurbsSurface::kClosed;
Form const kPeriodic = MFnNurbsSurface::kPeriodic;

std::vector<double> Uniform(int pCount) {
    std::vector<double> k;
    for (int i = 0; i < pCount; ++i) k.push_back(i);
    return k;
}

// A host surface with the given knots: CV (u, v) at (u, 0, 10 v) with
// weight 1 + u / 100, a periodic direction wrapped onto its first CVs.
bool MakeSurface(char const* pName, int pDegreeU, int pDegreeV, Form pFormU, Form pFormV, std::vector<double> const& pKnotsU,
                 std::vector<double> const& pKnotsV) {
    int lCvsU = static_cast<int>(pKnotsU.size()) - pDegreeU + 1, lCvsV = static_cast<int>(pKnotsV.size()) - pDegreeV + 1;
    MFnDagNode lDag;
    MObject lTransform = lDag.create("transform", MString(pName));
    MPointArray lPoints;
    for (int u = 0; u < lCvsU; ++u)
        for (int v = 0; v < lCvsV; ++v) {
            int a = pFormU == kPeriodic && u >= lCvsU - pDegreeU ? u - (lCvsU - pDegreeU) : u;
            int b = pFormV == kPeriodic && v >= lCvsV - pDegreeV ? v - (lCvsV - pDegreeV) : v;
            lPoints.append(MPoint(a, 0.0, 10.0 * b, 1.0 + a / 100.0));
        }
    MDoubleArray lU, lV;
    for (double k : pKnotsU) lU.append(k);
    for (double k : pKnotsV) lV.append(k);
    MFnNurbsSurface f;
    MStatus s;
    f.create(lPoints, lU, lV, static_cast<unsigned>(pDegreeU), static_cast<unsigned>(pDegreeV), pFormU, pFormV, true, lTransform, &s);
    return static_cast<bool>(s);
}

class ExportNurbs : public ExportTest {
protected:
    // The node exported for the transform and its surface (null when none).
    KVynNurb* Exported(VynVeskExport& pExport, char const* pPath, VynVeskNode** pNode = nullptr) {
        VynVeskNode* n = pExport.FindByPath(pPath);
        if (pNode) *pNode = n;
        return n ? n->GetNurb() : nullptr;
    }
    std::string File() const { return mDir.File("nurbs.vyn"); }
};

// The surface's own edge cases, one row each.
TEST_F(ExportNurbs, SurfacesBecomeToolkitSurfaces) {
    struct Row {
        char const* mName;
        int mDegreeU, mDegreeV;
        Form mFormU, mFormV;
        std::vector<double> mKnotsU, mKnotsV;
        char const* mPrecision;  // setAttr text of curvePrecisionShaded, null: default 4
        // Expected, toolkit terms: U from the host's V.
        unsigned mUOrder, mVOrder;
        int mUCount, mVCount;
        KVynNurb::ENurbType mUType, mVType;
        std::vector<double> mUKnots;  // empty: not checked
        int mStep;
    } const kRows[] = {
        {"degrees", 3, 2, kOpen, kOpen, Uniform(6), Uniform(5), nullptr, 3, 4, 4, 4, KVynNurb::eOpen, KVynNurb::eOpen, {}, 4},
        // 8 CVs in U, degree 3, periodic: 5 toolkit V CVs, type periodic.
        {"periodic in U", 3, 1, kPeriodic, kOpen, Uniform(10), Uniform(3), nullptr, 2, 4, 3, 5, KVynNurb::eOpen, KVynNurb::ePeriodic, {}, 4},
        {"periodic in V", 1, 2, kOpen, kPeriodic, Uniform(2), Uniform(6), nullptr, 3, 2, 3, 2, KVynNurb::ePeriodic, KVynNurb::eOpen, {}, 4},
        {"closed is open", 1, 1, kClosed, kClosed, Uniform(3), Uniform(2), nullptr, 2, 2, 2, 3, KVynNurb::eOpen, KVynNurb::eOpen, {}, 4},
        {"knots mirrored", 1, 3, kOpen, kOpen, Uniform(2), {0, 0, 0, 1, 2, 2, 2}, nullptr, 4, 2, 5, 2, KVynNurb::eOpen, KVynNurb::eOpen,
         {0, 0, 0, 0, 1, 2, 2, 2, 2}, 4},
        {"uneven knots", 1, 1, kOpen, kOpen, Uniform(2), {1, 4}, nullptr, 2, 2, 2, 2, KVynNurb::eOpen, KVynNurb::eOpen, {-2, 1, 4, 7}, 4},
        {"step 20 is 15", 1, 1, kOpen, kOpen, Uniform(2), Uniform(2), "20", 2, 2, 2, 2, KVynNurb::eOpen, KVynNurb::eOpen, {}, 15},
        {"step 4.9 is 4", 1, 1, kOpen, kOpen, Uniform(2), Uniform(2), "4.9", 2, 2, 2, 2, KVynNurb::eOpen, KVynNurb::eOpen, {}, 4},
        {"step -5 is 1", 1, 1, kOpen, kOpen, Uniform(2), Uniform(2), "-5", 2, 2, 2, 2, KVynNurb::eOpen, KVynNurb::eOpen, {}, 1},
        {"step 0.5 is 1", 1, 1, kOpen, kOpen, Uniform(2), Uniform(2), "0.5", 2, 2, 2, 2, KVynNurb::eOpen, KVynNurb::eOpen, {}, 1},
        {"step NaN is 1", 1, 1, kOpen, kOpen, Uniform(2), Uniform(2), "nan", 2, 2, 2, 2, KVynNurb::eOpen, KVynNurb::eOpen, {}, 1},
    };
    for (Row const& r : kRows) {
        SCOPED_TRACE(r.mName);
        vesk::NewScene();
        ASSERT_TRUE(MakeSurface("patch", r.mDegreeU, r.mDegreeV, r.mFormU, r.mFormV, r.mKnotsU, r.mKnotsV));
        if (r.mPrecision) {
            MSelectionList l;
            MPlug p;
            ASSERT_TRUE(l.add("patchShape.curvePrecisionShaded"));
            ASSERT_TRUE(l.getPlug(0, p));
            ASSERT_TRUE(p.setValue(std::string(r.mPrecision) == "nan" ? std::nan("") : std::stod(r.mPrecision)));
        }
        VynVeskExport e;
        ASSERT_TRUE(e.Export(File().c_str()));
        VynVeskNode* n = nullptr;
        KVynNurb* s = Exported(e, "|patch", &n);
        ASSERT_NE(n, nullptr);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(n->GetShadingMode(), KVynNode::eTextureShading);
        EXPECT_EQ(s->GetUOrder(), r.mUOrder);
        EXPECT_EQ(s->GetVOrder(), r.mVOrder);
        EXPECT_EQ(s->GetUCount(), r.mUCount);
        EXPECT_EQ(s->GetVCount(), r.mVCount);
        EXPECT_EQ(s->GetNurbUType(), r.mUType);
        EXPECT_EQ(s->GetNurbVType(), r.mVType);
        EXPECT_EQ(s->GetUStep(), r.mStep);
        EXPECT_EQ(s->GetVStep(), r.mStep);
        // Every knot vector is filled whole: host count + 2.
        EXPECT_EQ(s->GetUKnotCount(), static_cast<int>(r.mKnotsV.size()) + 2);
        EXPECT_EQ(s->GetVKnotCount(), static_cast<int>(r.mKnotsU.size()) + 2);
        if (!r.mUKnots.empty()) {
            EXPECT_EQ(std::vector<double>(s->GetUKnotVector(), s->GetUKnotVector() + s->GetUKnotCount()), r.mUKnots);
        }
        EXPECT_EQ(s->GetControlPointsCount(), r.mUCount * r.mVCount);
        bool lStepLogged = LogText().find("curvePrecisionShaded") != std::string::npos;
        EXPECT_EQ(lStepLogged, r.mStep == 1);
    }
}

// A 2 by 3 grid (host U by V) is stored (0,0), (0,1), (0,2), (1,0), ...:
// the host's V, the toolkit's U, fastest; weights kept.
TEST_F(ExportNurbs, ControlPointsRunAlongTheHostV) {
    ASSERT_TRUE(MakeSurface("grid", 1, 1, kOpen, kOpen, Uniform(2), Uniform(3)));
    VynVeskExport e;
    ASSERT_TRUE(e.Export(File().c_str()));
    KVynNurb* s = Exported(e, "|grid");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->GetControlPointsCount(), 6);
    KVynVector4* p = s->GetControlPoints();
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j) {
            SCOPED_TRACE(i * 3 + j);
            EXPECT_EQ(p[i * 3 + j][0], i);
            EXPECT_EQ(p[i * 3 + j][2], 10.0 * j);
            EXPECT_DOUBLE_EQ(p[i * 3 + j][3], 1.0 + i / 100.0);
        }
}

// Surfaces that cannot become toolkit surfaces: the node stays (without
// attribute, its children keep their parent), the reason is logged.
TEST_F(ExportNurbs, UnusableSurfacesAreLoggedNotExported) {
    struct Row {
        char const* mName;
        int mDegreeU, mDegreeV;
        Form mFormU, mFormV;
        int mKnotsU, mKnotsV;
        char const* mFault;  // call failed once, null: none
        char const* mLogged;
    } const kRows[] = {
        // Periodic with no more CVs than its degree: nothing left.
        {"periodic, CVs = degree", 3, 1, kPeriodic, kOpen, 5, 2, nullptr, "no control vertex left"},
        {"periodic, CVs = degree in V", 1, 2, kOpen, kPeriodic, 2, 3, nullptr, "no control vertex left"},
        {"one knot", 1, 1, kOpen, kOpen, 1, 2, nullptr, "fewer than two knots"},
        {"form unreadable", 1, 1, kOpen, kOpen, 2, 2, "MFnNurbsSurface::formInV", "form"},
        {"degree unreadable", 1, 1, kOpen, kOpen, 2, 2, "MFnNurbsSurface::degreeU", "degrees"},
        {"count unreadable", 1, 1, kOpen, kOpen, 2, 2, "MFnNurbsSurface::numCVsInU", "counts"},
        {"knots unreadable", 1, 1, kOpen, kOpen, 2, 2, "MFnNurbsSurface::getKnotsInU", "knots"},
    };
    for (Row const& r : kRows) {
        SCOPED_TRACE(r.mName);
        vesk::NewScene();
        ASSERT_TRUE(MakeSurface("bad", r.mDegreeU, r.mDegreeV, r.mFormU, r.mFormV, Uniform(r.mKnotsU), Uniform(r.mKnotsV)));
        Cmd("createNode transform -n kid -p bad");
        if (r.mFault) vesk::FailNth(r.mFault, 1);
        VynVeskExport e;
        ASSERT_TRUE(e.Export(File().c_str()));
        vesk::ClearFaults();
        VynVeskNode* n = nullptr;
        EXPECT_EQ(Exported(e, "|bad", &n), nullptr);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->GetNodeAttribute(), nullptr);
        VynVeskNode* lKid = e.FindByPath("|bad|kid");
        ASSERT_NE(lKid, nullptr);
        EXPECT_EQ(lKid->GetParent(), n);
        std::string lLog = LogText();
        EXPECT_NE(lLog.find("NURBS surface not exported: |bad"), std::string::npos) << lLog;
        EXPECT_NE(lLog.find(r.mLogged), std::string::npos) << lLog;
    }
}

// Any one host call of the surface pass failing: never a crash, the export
// goes on, and a surface is either whole or absent.
TEST_F(ExportNurbs, EveryFailedCallLeavesASoundScene) {
    char const* const kCalls[] = {
        "MFnNurbsSurface::MFnNurbsSurface", "MFnNurbsSurface::degreeV",   "MFnNurbsSurface::numKnotsInV", "MFnNurbsSurface::numCVsInV",
        "MFnNurbsSurface::formInU",         "MFnNurbsSurface::getKnotsInV", "MFnNurbsSurface::getCV",     "MPlug::getValue",
        "MItDependencyGraph::MItDependencyGraph",
    };
    for (char const* lCall : kCalls) {
        for (uint32_t lNth : {1u, 2u}) {
            SCOPED_TRACE(std::string(lCall) + " #" + std::to_string(lNth));
            vesk::NewScene();
            ASSERT_TRUE(MakeSurface("patch", 2, 1, kOpen, kOpen, Uniform(4), Uniform(2)));  // 3 by 2 CVs
            vesk::FailNth(lCall, lNth);
            VynVeskExport e;
            e.Export(File().c_str());
            vesk::ClearFaults();
            KVynNurb* s = Exported(e, "|patch");
            if (s) {
                ASSERT_EQ(s->GetControlPointsCount(), s->GetUCount() * s->GetVCount());
                EXPECT_EQ(s->GetUCount(), 2);
                EXPECT_EQ(s->GetVCount(), 3);
            }
        }
    }
}

// A blend shape feeding the surface is off while the surface is read and
// back afterwards, also when the function set cannot be made.
TEST_F(ExportNurbs, EnvelopeComesBack) {
    for (bool lFail : {false, true}) {
        SCOPED_TRACE(lFail ? "function set fails" : "plain");
        vesk::NewScene();
        ASSERT_TRUE(MakeSurface("patch", 1, 1, kOpen, kOpen, Uniform(2), Uniform(2)));
        Cmd("createNode blendShape -n morph");
        Cmd("setAttr morph.envelope 0.75");
        MSelectionList l;
        MPlug lOut, lIn;
        ASSERT_TRUE(l.add("morph.outputGeometry[0]"));
        ASSERT_TRUE(l.add("patchShape.create"));
        l.getPlug(0, lOut);
        l.getPlug(1, lIn);
        MDGModifier m;
        ASSERT_TRUE(m.connect(lOut, lIn));
        ASSERT_TRUE(m.doIt());
        // The second surface set is the one on the geometry read.
        if (lFail) vesk::FailNth("MFnNurbsSurface::MFnNurbsSurface", 2);
        vesk::ClearRecord();
        VynVeskExport e;
        ASSERT_TRUE(e.Export(File().c_str()));
        vesk::ClearFaults();
        EXPECT_EQ(Exported(e, "|patch") == nullptr, lFail);
        EXPECT_EQ(Cmd("getAttr morph.envelope"), "0.75");
        if (!lFail) {
            // Read with the envelope at 0: a set before the first CV read.
            bool lSetBefore = false, lRead = false;
            for (vesk::RecordEntry const& r : vesk::Record()) {
                if (r.kind != vesk::RecordEntry::kApi) continue;
                std::string lName = r.text;
                if (lName == "MFnNurbsSurface::getCV") lRead = true;
                if (!lRead && lName.find("MPlug::setValue") == 0) lSetBefore = true;
            }
            EXPECT_TRUE(lRead);
            EXPECT_TRUE(lSetBefore);
        }
    }
}

}  // namespace
}  // namespace vynsdk_400
