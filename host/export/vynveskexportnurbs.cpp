// NURBS surfaces of the host into toolkit surfaces. The host's U and V
// directions are exchanged on the way: the toolkit's U is the host's V.
#include <cmath>
#include <cstdint>
#include <memory>

#include "attributes/kvynnurb.h"
#include "host/export/vynveskexport.h"
#include "host/vynveskhostrestore.h"
#include "host/vynvesknode.h"
#include "host/vynveskutility.h"
#include "kernel/io/vynlogfile.h"
#include "vesk/marrays.h"
#include "vesk/mfnnurbssurface.h"
#include "vesk/mplug.h"

namespace vynsdk_400 {

namespace {

int const kMaxStep = 15;

// Switches a blend shape's envelope off while the surface is read and
// gives it back on every way out. The driver's restore object keeps the
// old value too, so a failed give-back is mended when the export ends.
class EnvelopeOff {
public:
    EnvelopeOff(MPlug const& pPlug, VynVeskHostRestore* pRestore) : mPlug(pPlug) {
        mSaved = mPlug.getValue(mOld) && pRestore && pRestore->SetNumber(mPlug, 0.0);
    }
    ~EnvelopeOff() {
        if (mSaved && !mPlug.setValue(mOld)) MStatus(MStatus::kFailure).perror("MPlug::setValue (envelope)");
    }

private:
    MPlug mPlug;
    double mOld = 0.0;
    bool mSaved = false;
};

bool NurbType(MFnNurbsSurface::Form pForm, KVynNurb::ENurbType& pType) {
    switch (pForm) {
    case MFnNurbsSurface::kOpen:
    case MFnNurbsSurface::kClosed: pType = KVynNurb::eOpen; return true;
    case MFnNurbsSurface::kPeriodic: pType = KVynNurb::ePeriodic; return true;
    default: return false;
    }
}

// The host knots k(0) .. k(n-1) with one more at each end, mirrored:
// 2 k(0) - k(1) first, 2 k(n-1) - k(n-2) last.
void ExtendKnots(MDoubleArray const& pKnots, double* pOut) {
    unsigned n = pKnots.length();
    pOut[0] = 2.0 * pKnots[0] - pKnots[1];
    for (unsigned i = 0; i < n; ++i) pOut[i + 1] = pKnots[i];
    pOut[n + 1] = 2.0 * pKnots[n - 1] - pKnots[n - 2];
}

}  // namespace

VynVeskNode* VynVeskExport::ExportGeometryNurb(MDagPath& pPath, MFnDagNode& pDagNode) {
    // A blend shape above is switched off while the surface is read.
    std::unique_ptr<EnvelopeOff> lEnvelope;
    MObject lChild = pPath.childCount() > 0 ? pPath.child(0) : MObject();
    MObject lBlend;
    if (!lChild.isNull() &&
        VynVeskUtility::GetDependencyOfThisType(&lChild, MFn::kBlendShape, &lBlend, MItDependencyGraph::kUpstream, MFn::kInvalid)) {
        MStatus s;
        MFnDependencyNode lBlendFn(lBlend, &s);
        MPlug lPlug = s ? lBlendFn.findPlug("envelope", &s) : MPlug();
        if (s) lEnvelope.reset(new EnvelopeOff(lPlug, mRestore));
    }

    // The shape and the geometry to read.
    MObject lShape, lUndeformed, lPointSource;
    MStatus lStatus;
    if (!FindObject(mLog, pPath, pDagNode, lStatus, 0, lShape, lUndeformed, lPointSource, mRestore, mWrapWarningShown)) return nullptr;

    // Function sets: the shape's serves the visibility, the undeformed
    // geometry's the surface, the point source's (when there is one) the CVs.
    MStatus s;
    MFnNurbsSurface lShapeFn(lShape, &s);
    MFnNurbsSurface lSurface(lUndeformed, &s);
    if (!s) {
        s.perror("MFnNurbsSurface constructor");
        return nullptr;
    }
    MFnNurbsSurface lPointFn;
    bool lOwnPoints = false;
    if (!lPointSource.isNull()) lOwnPoints = static_cast<bool>(lPointFn.setObject(lPointSource));
    MFnNurbsSurface& lPoints = lOwnPoints ? lPointFn : lSurface;

    // The node, recorded before its surface is checked.
    VynVeskNode* lNode = mManager.CreateVynVeskNode(pDagNode.name().asChar(), &pPath);
    if (!lNode) return nullptr;
    lNode->SetShadingMode(KVynNode::eTextureShading);
    lNode->SetShapeIndex(0);
    lNode->SetVisibility(GetNodeVisibility(lShapeFn));
    MString lFullPath = pPath.fullPathName();
    RecordPath(lFullPath.asChar(), lNode);

    // A surface the host answers unusably stays out: the node is kept,
    // without attribute, and the reason logged.
    auto Reject = [&](char const* pWhy) {
        if (mLog) *mLog += (KString("NURBS surface not exported: ") + lFullPath.asChar() + ": " + pWhy).ToChars();
        return lNode;
    };

    // Orders, toolkit U from the host's V.
    KVynNurb* lNurb = mManager.CreateKVynNurb();
    if (!lNurb) return Reject("no surface could be made");
    MStatus a, b;
    int lDegreeU = lSurface.degreeU(&a);
    int lDegreeV = lSurface.degreeV(&b);
    if (!a || !b || lDegreeU < 1 || lDegreeV < 1 || lDegreeU >= static_cast<int>(KVynNurb::kMaxOrder) ||
        lDegreeV >= static_cast<int>(KVynNurb::kMaxOrder))
        return Reject("its degrees cannot be read or are out of range");
    if (!lNurb->SetOrder(static_cast<unsigned>(lDegreeV + 1), static_cast<unsigned>(lDegreeU + 1))) return Reject("its orders are refused");

    // Counts and forms.
    MStatus c[6];
    int kV = lSurface.numKnotsInV(&c[0]);
    int kU = lSurface.numKnotsInU(&c[1]);
    int cV = lSurface.numCVsInV(&c[2]);
    int cU = lSurface.numCVsInU(&c[3]);
    MFnNurbsSurface::Form lFormU = lSurface.formInU(&c[4]);
    MFnNurbsSurface::Form lFormV = lSurface.formInV(&c[5]);
    for (MStatus const& t : c)
        if (!t) return Reject("its counts or forms cannot be read");
    KVynNurb::ENurbType lTypeU, lTypeV;
    if (!NurbType(lFormU, lTypeU) || !NurbType(lFormV, lTypeV)) return Reject("its form is not open, closed or periodic");
    // Mirroring needs two knots at each end's side.
    if (kU < 2 || kV < 2) return Reject("fewer than two knots in a direction");

    // Periodic directions drop the CVs that repeat.
    if (lTypeV == KVynNurb::ePeriodic) cV -= lDegreeV;
    if (lTypeU == KVynNurb::ePeriodic) cU -= lDegreeU;
    if (cU < 1 || cV < 1) return Reject("no control vertex left in a direction");

    // Grid: toolkit U from the host's V.
    if (!lNurb->InitControlPoints(cV, lTypeV, cU, lTypeU)) return Reject("its control-vertex grid is refused");
    if (lNurb->GetUKnotCount() != kV + 2 || lNurb->GetVKnotCount() != kU + 2) return Reject("its knot counts do not match its CVs");

    // Tessellation step, 1 to 15.
    int lStep = 1;
    {
        MStatus p;
        MPlug lPlug = lSurface.findPlug("curvePrecisionShaded", &p);
        double v = 1.0;
        if (p && lPlug.getValue(v) && std::isfinite(v)) {
            if (v > kMaxStep) v = kMaxStep;
            lStep = static_cast<int>(v);
        }
        if (lStep < 1) {
            if (mLog) *mLog += (KString("NURBS surface ") + lFullPath.asChar() + ": curvePrecisionShaded unusable, step 1 used").ToChars();
            lStep = 1;
        }
    }
    lNurb->SetStep(lStep, lStep);

    // Knots: the toolkit's U vector from the host's V knots.
    MDoubleArray lKnotsV, lKnotsU;
    if (!lSurface.getKnotsInV(lKnotsV) || !lSurface.getKnotsInU(lKnotsU) || lKnotsV.length() != static_cast<unsigned>(kV) ||
        lKnotsU.length() != static_cast<unsigned>(kU))
        return Reject("its knots cannot be read");
    for (unsigned i = 0; i < lKnotsU.length(); ++i)
        if (!std::isfinite(lKnotsU[i])) return Reject("a knot is not finite");
    for (unsigned i = 0; i < lKnotsV.length(); ++i)
        if (!std::isfinite(lKnotsV[i])) return Reject("a knot is not finite");
    ExtendKnots(lKnotsV, lNurb->GetUKnotVector());
    ExtendKnots(lKnotsU, lNurb->GetVKnotVector());

    // Control points in object space, the host's V fastest.
    KVynVector4* lOut = lNurb->GetControlPoints();
    int lUnread = 0;
    for (int i = 0; i < cU; ++i) {
        for (int j = 0; j < cV; ++j) {
            MPoint p;
            if (!lPoints.getCV(i, j, p, MSpace::kObject)) {
                ++lUnread;
                p = MPoint(0.0, 0.0, 0.0, 1.0);
            }
            lOut[static_cast<int64_t>(i) * cV + j] = KVynVector4(p.x, p.y, p.z, p.w);
        }
    }
    if (lUnread && mLog)
        *mLog += (KString("NURBS surface ") + lFullPath.asChar() + ": " + KString(lUnread) + " control vertices could not be read, set to the origin").ToChars();

    // What FindObject changed comes back through the restore object, the
    // envelope as this scope ends.
    lNode->SetNodeAttribute(lNurb);
    return lNode;
}

}  // namespace vynsdk_400
