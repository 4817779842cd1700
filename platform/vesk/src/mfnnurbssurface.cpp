// NURBS surfaces: geometry in the scene's store, read through
// MFnNurbsSurface and MItSurfaceCV.
#include <cmath>

#include "geometry.h"
#include "host.h"
#include "vesk/mfnnurbssurface.h"
#include "vesk/mitsurfacecv.h"

using namespace vesk::detail;

namespace vesk {
namespace detail {

// Uses find rather than the map's [] so that asking about an unknown node doesn't insert an empty
// entry. A missing entry and a null pointer both come back as null.
SurfaceData* SurfaceOf(uint32_t pNode) {
    Host& lHost = H();
    auto lIt = lHost.scene.geometry.find(pNode);
    return lIt == lHost.scene.geometry.end() || !lIt->second ? nullptr : lIt->second->surface();
}

}  // namespace detail
}  // namespace vesk

namespace {

// The error text in DirectionError spells out this limit as "1 to 7", so change both together.
const int kMaxDegree = 7;

// Same contract as AttachedMesh, for surfaces: null always means a failure is recorded on pCall.
// The SURFACE_READ and SURFACE_CALL macros rely on that when they return early.
SurfaceData* Attached(ApiCall& pCall, const MObject& pObject) {
    if (pCall.Failed()) return nullptr;
    uint32_t lId = Access::Node(pObject);
    if (!lId) {
        pCall.Done(MStatus::kInvalidParameter, "no surface attached");
        return nullptr;
    }
    if (!H().GetNode(lId)) {
        pCall.Done(MStatus::kNotFound, "Object does not exist");
        return nullptr;
    }
    SurfaceData* s = SurfaceOf(lId);
    if (!s) pCall.Done(MStatus::kFailure, "the surface has no geometry");
    return s;
}

// One direction's shape: the rules create enforces. Empty when sound.
std::string DirectionError(const char* pName, unsigned pDegree, int pForm, unsigned pKnots, int64_t pCVs) {
    std::string d(pName);
    // The degree is unsigned, so a negative value passed by a caller arrives as a huge number and
    // is refused by the upper bound.
    if (pDegree < 1 || pDegree > static_cast<unsigned>(kMaxDegree)) return "degree in " + d + " must be 1 to 7";
    if (pForm < MFnNurbsSurface::kOpen || pForm > MFnNurbsSurface::kPeriodic) return "form in " + d + " is not open, closed or periodic";
    // create derives pCVs from the knot count, so there the equality holds by construction and the
    // part that can fail is pCVs < 1, meaning too few knots for the degree.
    if (pCVs < 1 || static_cast<int64_t>(pKnots) != pCVs + pDegree - 1) return "knot count in " + d + " must be the CV count + degree - 1";
    return std::string();
}

// Equal neighbours are allowed, so repeated knots such as 0,0,0,1,1,1 pass. The finite test is
// needed as well as the order test, because every comparison with NaN is false and a NaN would
// slip through.
bool NonDecreasing(const MDoubleArray& pKnots) {
    for (unsigned i = 0; i < pKnots.length(); ++i) {
        if (!std::isfinite(pKnots[i])) return false;
        if (i > 0 && pKnots[i] < pKnots[i - 1]) return false;
    }
    return true;
}

// Compares all four components, w included, with a tolerance that grows with the size of a: 1e-9
// near zero, about 1e-6 at 1000. Exact equality would refuse wrapped points that differ only by
// rounding.
bool SamePoint(const std::array<double, 4>& a, const std::array<double, 4>& b) {
    for (int k = 0; k < 4; ++k)
        if (std::fabs(a[k] - b[k]) > 1e-9 * (1.0 + std::fabs(a[k]))) return false;
    return true;
}

}  // namespace

MFnNurbsSurface::MFnNurbsSurface(const MObject& pObject, MStatus* pStatus) {
    VESK_CALL("MFnNurbsSurface::MFnNurbsSurface", pStatus);
    if (lCall.Failed()) return;
    MStatus lStatus;
    Attach(pObject, &lStatus);
    lCall.Done(lStatus);
}

MFnNurbsSurface::MFnNurbsSurface(const MDagPath& pPath, MStatus* pStatus) {
    VESK_CALL("MFnNurbsSurface::MFnNurbsSurface(path)", pStatus);
    if (lCall.Failed()) return;
    lCall.Done(AttachShapePath(pPath, MFn::kNurbsSurface, mObject, mPath));
}

// Validates all input first and only then makes the node, so a refused surface leaves no empty
// shape in the scene. The unnamed bool is ignored. On success this function set is attached to the
// new shape, while the return value is the transform if one was made, otherwise the shape.
MObject MFnNurbsSurface::create(const MPointArray& pControlVertices, const MDoubleArray& pKnotsU, const MDoubleArray& pKnotsV, unsigned pDegreeU,
                                unsigned pDegreeV, Form pFormU, Form pFormV, bool, const MObject& pParent, MStatus* pStatus) {
    VESK_CALL("MFnNurbsSurface::create", pStatus);
    if (lCall.Failed()) return MObject();
    Host& lHost = H();
    // The knot counts give the CV counts; the points must fill the grid.
    int64_t lCVsU = static_cast<int64_t>(pKnotsU.length()) - static_cast<int64_t>(pDegreeU) + 1;
    // The counts are widened to signed 64 bits before subtracting, because unsigned arithmetic
    // would wrap. Six knots at degree 3 give 6 - 3 + 1 = 4 CVs; one knot at degree 3 gives -1,
    // which DirectionError refuses.
    int64_t lCVsV = static_cast<int64_t>(pKnotsV.length()) - static_cast<int64_t>(pDegreeV) + 1;
    std::string lError = DirectionError("u", pDegreeU, pFormU, pKnotsU.length(), lCVsU);
    // Each later check runs only while lError is empty, so the first problem found is the one
    // reported.
    if (lError.empty()) lError = DirectionError("v", pDegreeV, pFormV, pKnotsV.length(), lCVsV);
    if (lError.empty() && lCVsU * lCVsV != static_cast<int64_t>(pControlVertices.length()))
        lError = "the control vertices do not fill the knots' grid";
    if (lError.empty() && (!NonDecreasing(pKnotsU) || !NonDecreasing(pKnotsV))) lError = "knots must be finite and non-decreasing";
    if (lError.empty())
        for (unsigned i = 0; i < pControlVertices.length() && lError.empty(); ++i) {
            const MPoint& p = pControlVertices[i];
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !std::isfinite(p.w)) lError = "a control vertex is not finite";
        }
    if (!lError.empty()) {
        lCall.Done(MStatus::kInvalidParameter, lError);
        return MObject();
    }
    // CVs are stored with v running fastest: CV (u, v) sits at u * cvsV + v. With 4 CVs in v, CV
    // (2, 1) is element 9. getCV, setCV and the iterator use the same formula, so the layout can't
    // be changed in one place alone.
    std::vector<std::array<double, 4>> lCVs(pControlVertices.length());
    for (unsigned i = 0; i < pControlVertices.length(); ++i) {
        const MPoint& p = pControlVertices[i];
        lCVs[i] = {{p.x, p.y, p.z, p.w}};
    }
    // A periodic direction wraps: its last degree CVs repeat its first.
    auto At = [&](int64_t u, int64_t v) -> const std::array<double, 4>& { return lCVs[static_cast<size_t>(u * lCVsV + v)]; };
    // With 7 CVs in u at degree 3, CVs 0, 1 and 2 are compared with 4, 5 and 6, for every v. The
    // points must already repeat: nothing here adds or corrects the wrapped ones.
    if (pFormU == kPeriodic)
        for (int64_t k = 0; k < pDegreeU && k < lCVsU; ++k)
            for (int64_t v = 0; v < lCVsV; ++v)
                if (!SamePoint(At(k, v), At(lCVsU - pDegreeU + k, v))) lError = "a periodic direction's last CVs must repeat its first (u)";
    // The same test with the roles swapped. If both directions fail, the v message replaces the u
    // message.
    if (pFormV == kPeriodic)
        for (int64_t k = 0; k < pDegreeV && k < lCVsV; ++k)
            for (int64_t u = 0; u < lCVsU; ++u)
                if (!SamePoint(At(u, k), At(u, lCVsV - pDegreeV + k))) lError = "a periodic direction's last CVs must repeat its first (v)";
    if (!lError.empty()) {
        lCall.Done(MStatus::kInvalidParameter, lError);
        return MObject();
    }
    Node* lTransform = nullptr;
    Node* lShape = CreateShapeNode(lCall, pParent, "nurbsSurface", "nurbsSurface", lTransform);
    if (!lShape) return MObject();
    std::shared_ptr<GeometryData> g = std::make_shared<GeometryData>();
    // The kind must be set along with surfaceData, as the same GeometryData type also holds
    // meshes.
    g->kind = GeometryData::kSurface;
    SurfaceData& s = g->surfaceData;
    s.degreeU = static_cast<int32_t>(pDegreeU);
    s.degreeV = static_cast<int32_t>(pDegreeV);
    s.formU = pFormU;
    s.formV = pFormV;
    s.knotsU = pKnotsU.items();
    s.knotsV = pKnotsV.items();
    s.cvsU = static_cast<int32_t>(lCVsU);
    s.cvsV = static_cast<int32_t>(lCVsV);
    // The move empties lCVs, and At reads through it, so neither may be used after this line.
    s.cvs = std::move(lCVs);
    // Stored under the shape's id, not the transform's; this is the key SurfaceOf looks up.
    lHost.scene.geometry[lShape->id] = g;
    lHost.Touch();
    mObject = Access::FromNode(lShape->id);
    mPath = MDagPath();
    lCall.Done(MStatus::kSuccess);
    return Access::FromNode(lTransform ? lTransform->id : lShape->id);
}

// Opens a method that returns a value and reports through pStatus. It expects a parameter of that
// name and leaves lCall and s in scope. The last return has no semicolon, so the caller supplies
// it.
#define SURFACE_READ(pName, pFailValue)        \
    VESK_CALL(pName, pStatus);                 \
    SurfaceData* s = Attached(lCall, mObject); \
    if (!s) return pFailValue

// The counterpart for methods that return MStatus: there is no pStatus, and a failed attach is
// returned directly.
#define SURFACE_CALL(pName)                    \
    VESK_CALL(pName, nullptr);                 \
    SurfaceData* s = Attached(lCall, mObject); \
    if (!s) return lCall.Status()

// On failure the getter returns pType(), which is 0 for int, so only the status tells a failure
// from a real zero. The cast narrows the size_t of the knot counts to int.
#define SURFACE_GETTER(pMethod, pType, pExpr)              \
    pType MFnNurbsSurface::pMethod(MStatus* pStatus) const { \
        SURFACE_READ("MFnNurbsSurface::" #pMethod, pType()); \
        lCall.Done(MStatus::kSuccess);                       \
        return static_cast<pType>(pExpr);                    \
    }

// The span count comes from the CV count and the degree, not from distinct knots: 4 CVs at degree
// 3 make 1 span, and 7 make 4. Repeated knots don't lower it.
SURFACE_GETTER(degreeU, int, s->degreeU)
SURFACE_GETTER(degreeV, int, s->degreeV)
SURFACE_GETTER(numCVsInU, int, s->cvsU)
SURFACE_GETTER(numCVsInV, int, s->cvsV)
SURFACE_GETTER(numKnotsInU, int, s->knotsU.size())
SURFACE_GETTER(numKnotsInV, int, s->knotsV.size())
SURFACE_GETTER(numSpansInU, int, s->cvsU - s->degreeU)
SURFACE_GETTER(numSpansInV, int, s->cvsV - s->degreeV)

MFnNurbsSurface::Form MFnNurbsSurface::formInU(MStatus* pStatus) const {
    // Fails with kInvalid rather than a default value, so a failure can't be read as one of the
    // three forms create accepts.
    SURFACE_READ("MFnNurbsSurface::formInU", kInvalid);
    lCall.Done(MStatus::kSuccess);
    return static_cast<Form>(s->formU);
}

MFnNurbsSurface::Form MFnNurbsSurface::formInV(MStatus* pStatus) const {
    SURFACE_READ("MFnNurbsSurface::formInV", kInvalid);
    lCall.Done(MStatus::kSuccess);
    return static_cast<Form>(s->formV);
}

MStatus MFnNurbsSurface::getKnotsInU(MDoubleArray& pKnots) const {
    SURFACE_CALL("MFnNurbsSurface::getKnotsInU");
    // Replaces whatever the caller's array held. On a failed attach the macro has already
    // returned, so the array is left alone.
    pKnots = MDoubleArray(s->knotsU.data(), static_cast<unsigned>(s->knotsU.size()));
    return lCall.Done(MStatus::kSuccess);
}

MStatus MFnNurbsSurface::getKnotsInV(MDoubleArray& pKnots) const {
    SURFACE_CALL("MFnNurbsSurface::getKnotsInV");
    pKnots = MDoubleArray(s->knotsV.data(), static_cast<unsigned>(s->knotsV.size()));
    return lCall.Done(MStatus::kSuccess);
}

double MFnNurbsSurface::knotInU(int pIndex, MStatus* pStatus) const {
    SURFACE_READ("MFnNurbsSurface::knotInU", 0.0);
    // 0.0 is also a legal knot value, so callers must check the status to tell it from a bad
    // index.
    if (pIndex < 0 || static_cast<size_t>(pIndex) >= s->knotsU.size()) {
        lCall.Done(MStatus::kInvalidParameter, "knot index out of range");
        return 0.0;
    }
    lCall.Done(MStatus::kSuccess);
    return s->knotsU[pIndex];
}

double MFnNurbsSurface::knotInV(int pIndex, MStatus* pStatus) const {
    SURFACE_READ("MFnNurbsSurface::knotInV", 0.0);
    if (pIndex < 0 || static_cast<size_t>(pIndex) >= s->knotsV.size()) {
        lCall.Done(MStatus::kInvalidParameter, "knot index out of range");
        return 0.0;
    }
    lCall.Done(MStatus::kSuccess);
    return s->knotsV[pIndex];
}

MStatus MFnNurbsSurface::getCV(int pU, int pV, MPoint& pPoint, MSpace::Space pSpace) const {
    SURFACE_CALL("MFnNurbsSurface::getCV");
    if (pSpace == MSpace::kWorld) return lCall.Done(MStatus::kInvalidParameter, "world space needs a path; not kept here");
    if (pU < 0 || pU >= s->cvsU || pV < 0 || pV >= s->cvsV) return lCall.Done(MStatus::kInvalidParameter, "CV index out of range");
    // The cast makes the multiplication run in size_t, so a large grid can't overflow int.
    const auto& p = s->cvs[static_cast<size_t>(pU) * s->cvsV + pV];
    pPoint = MPoint(p[0], p[1], p[2], p[3]);
    return lCall.Done(MStatus::kSuccess);
}

MStatus MFnNurbsSurface::setCV(int pU, int pV, const MPoint& pPoint, MSpace::Space pSpace) {
    SURFACE_CALL("MFnNurbsSurface::setCV");
    if (pSpace == MSpace::kWorld) return lCall.Done(MStatus::kInvalidParameter, "world space needs a path; not kept here");
    if (pU < 0 || pU >= s->cvsU || pV < 0 || pV >= s->cvsV) return lCall.Done(MStatus::kInvalidParameter, "CV index out of range");
    // Keeps the rule create enforces, that stored CVs are finite. The periodic wrap is not checked
    // here: moving CV 0 of a periodic direction leaves its repeated partner where it was.
    if (!std::isfinite(pPoint.x) || !std::isfinite(pPoint.y) || !std::isfinite(pPoint.z) || !std::isfinite(pPoint.w))
        return lCall.Done(MStatus::kInvalidParameter, "a control vertex is not finite");
    s->cvs[static_cast<size_t>(pU) * s->cvsV + pV] = {{pPoint.x, pPoint.y, pPoint.z, pPoint.w}};
    H().Touch();
    return lCall.Done(MStatus::kSuccess);
}

MStatus MFnNurbsSurface::getCVs(MPointArray& pPoints, MSpace::Space pSpace) const {
    SURFACE_CALL("MFnNurbsSurface::getCVs");
    if (pSpace == MSpace::kWorld) return lCall.Done(MStatus::kInvalidParameter, "world space needs a path; not kept here");
    pPoints.setLength(static_cast<unsigned>(s->cvs.size()));
    // Points come out in storage order, the order create takes them in: with 4 CVs in v, element 9
    // is CV (2, 1).
    for (size_t i = 0; i < s->cvs.size(); ++i) pPoints[static_cast<unsigned>(i)] = MPoint(s->cvs[i][0], s->cvs[i][1], s->cvs[i][2], s->cvs[i][3]);
    return lCall.Done(MStatus::kSuccess);
}

// ---- MItSurfaceCV --------------------------------------------------------

bool MItSurfaceCV::Setup(uint32_t pNode, MStatus* pStatus) {
    // Shared by both constructors, and needs mURows set beforehand, which their initialiser lists
    // do. Node 0 stands for "no shape found" and fails here. mNode is set only on success.
    SurfaceData* s = pNode ? SurfaceOf(pNode) : nullptr;
    if (!s) {
        if (pStatus) *pStatus = MStatus(MStatus::kInvalidParameter, "not a NURBS surface");
        return false;
    }
    mNode = pNode;
    // A row holds one index fixed while the column walks the other. For 4 CVs in u and 5 in v, U
    // rows give 4 rows of 5, otherwise 5 rows of 4.
    mRows = mURows ? s->cvsU : s->cvsV;
    mColumns = mURows ? s->cvsV : s->cvsU;
    mRow = mColumn = 0;
    return true;
}

MItSurfaceCV::MItSurfaceCV(const MDagPath& pSurface, bool pUseURows, MStatus* pStatus) : mURows(pUseURows) {
    VESK_CALL("MItSurfaceCV::MItSurfaceCV", pStatus);
    if (lCall.Failed()) return;
    PathLink* l = Access::Link(pSurface);
    // A null or invalid link turns into node 0, so Setup reports it the same way as a path to
    // something that isn't a surface.
    uint32_t lNode = l && H().LinkValid(l) ? ShapeOfKind(l->node, MFn::kNurbsSurface) : 0;
    MStatus s;
    Setup(lNode, &s);
    lCall.Done(s);
}

MItSurfaceCV::MItSurfaceCV(const MObject& pSurface, bool pUseURows, MStatus* pStatus) : mURows(pUseURows) {
    VESK_CALL("MItSurfaceCV::MItSurfaceCV(object)", pStatus);
    if (lCall.Failed()) return;
    MStatus s;
    Setup(ShapeOfKind(Access::Node(pSurface), MFn::kNurbsSurface), &s);
    lCall.Done(s);
}

// The surface is looked up on every call: a deleted shape fails cleanly.
#define ITER_SURFACE(pName, pFail)                                                 \
    VESK_CALL(pName, pStatus);                                                     \
    if (lCall.Failed()) return pFail;                                              \
    SurfaceData* s = mNode ? SurfaceOf(mNode) : nullptr;                           \
    if (!s) {                                                                      \
        lCall.Done(MStatus::kInvalidParameter, "the iterator has no surface");     \
        return pFail;                                                              \
    }

bool MItSurfaceCV::isDone(MStatus* pStatus) const {
    // Failure returns true, so a loop that runs until isDone stops when the surface has gone.
    ITER_SURFACE("MItSurfaceCV::isDone", true);
    (void)s;
    lCall.Done(MStatus::kSuccess);
    return mRow >= mRows || mColumns == 0;
}

// Steps along the row and wraps to the next. With 2 rows of 3, (0, 2) goes to (1, 0) with
// mRowEnded set, and (1, 2) goes to (2, 0), where isDone turns true.
MStatus MItSurfaceCV::next() {
    // The macro passes a variable called pStatus to VESK_CALL, and this method has no such
    // parameter, so a null one stands in.
    MStatus* pStatus = nullptr;
    ITER_SURFACE("MItSurfaceCV::next", lCall.Status());
    (void)s;
    if (mRow >= mRows) return lCall.Done(MStatus::kFailure, "past the last CV");
    mRowEnded = false;
    if (++mColumn >= mColumns) {
        mColumn = 0;
        ++mRow;
        mRowEnded = true;
    }
    return lCall.Done(MStatus::kSuccess);
}

// When a row ends, next() has already moved to the start of the following one, so the position
// alone can't show it; mRowEnded does. The flag stays set until next, nextRow or reset clears it,
// so an inner loop on isRowDone needs a nextRow before it can run again.
bool MItSurfaceCV::isRowDone(MStatus* pStatus) const {
    ITER_SURFACE("MItSurfaceCV::isRowDone", true);
    (void)s;
    lCall.Done(MStatus::kSuccess);
    return mRowEnded || mRow >= mRows;
}

// Works from the middle of a row or after its end. From (0, 1) it skips to (1, 0); if next() has
// just finished row 0 the position is already (1, 0), and only the flag is cleared.
MStatus MItSurfaceCV::nextRow() {
    MStatus* pStatus = nullptr;
    ITER_SURFACE("MItSurfaceCV::nextRow", lCall.Status());
    (void)s;
    // Also reached when next() has finished the last row, so the usual nested loop gets kFailure
    // from its final nextRow and ends through isDone.
    if (mRow >= mRows) return lCall.Done(MStatus::kFailure, "past the last row");
    // next() already stepped onto the row's start when the row ended.
    if (!mRowEnded) ++mRow;
    mColumn = 0;
    mRowEnded = false;
    return lCall.Done(MStatus::kSuccess);
}

MStatus MItSurfaceCV::reset() {
    MStatus* pStatus = nullptr;
    ITER_SURFACE("MItSurfaceCV::reset", lCall.Status());
    // The row and column counts are cached, unlike the surface itself, so a restart reads them
    // again.
    mRows = mURows ? s->cvsU : s->cvsV;
    mColumns = mURows ? s->cvsV : s->cvsU;
    mRow = mColumn = 0;
    mRowEnded = false;
    return lCall.Done(MStatus::kSuccess);
}

namespace {

// Maps the walk position back to u and v, then checks it against the surface's own counts rather
// than the cached ones. Without U rows, row 2 and column 1 mean u = 1, v = 2. Both outputs are
// written even when the result is false.
bool Current(const SurfaceData& s, bool pURows, int pRow, int pColumn, int& pU, int& pV) {
    pU = pURows ? pRow : pColumn;
    pV = pURows ? pColumn : pRow;
    return pU >= 0 && pU < s.cvsU && pV >= 0 && pV < s.cvsV;
}

}  // namespace

int MItSurfaceCV::index(MStatus* pStatus) const {
    ITER_SURFACE("MItSurfaceCV::index", -1);
    int u, v;
    if (!Current(*s, mURows, mRow, mColumn, u, v)) {
        lCall.Done(MStatus::kFailure, "the iterator is past the last CV");
        return -1;
    }
    lCall.Done(MStatus::kSuccess);
    // The index follows storage order whatever the walk direction. With 5 CVs in v, (1, 2) gives
    // 7. Walking U rows it rises by 1 per step; otherwise it jumps by cvsV within a row.
    return u * s->cvsV + v;
}

MStatus MItSurfaceCV::getIndex(int& pU, int& pV) const {
    MStatus* pStatus = nullptr;
    ITER_SURFACE("MItSurfaceCV::getIndex", lCall.Status());
    // pU and pV are overwritten even on failure, so use them only when the status is success.
    if (!Current(*s, mURows, mRow, mColumn, pU, pV)) return lCall.Done(MStatus::kFailure, "the iterator is past the last CV");
    return lCall.Done(MStatus::kSuccess);
}

// A failure returns a default MPoint, which looks like any other point, so the status is what
// tells them apart.
MPoint MItSurfaceCV::position(MSpace::Space pSpace, MStatus* pStatus) const {
    ITER_SURFACE("MItSurfaceCV::position", MPoint());
    int u, v;
    if (pSpace == MSpace::kWorld) {
        lCall.Done(MStatus::kInvalidParameter, "world space needs a path; not kept here");
        return MPoint();
    }
    if (!Current(*s, mURows, mRow, mColumn, u, v)) {
        lCall.Done(MStatus::kFailure, "the iterator is past the last CV");
        return MPoint();
    }
    const auto& p = s->cvs[static_cast<size_t>(u) * s->cvsV + v];
    lCall.Done(MStatus::kSuccess);
    return MPoint(p[0], p[1], p[2], p[3]);
}

// Writes the current CV in place without moving the iterator, so editing during a walk doesn't
// disturb it. Like setCV, it refuses non-finite values and changes one stored CV only.
MStatus MItSurfaceCV::setPosition(const MPoint& pPoint, MSpace::Space pSpace) {
    MStatus* pStatus = nullptr;
    ITER_SURFACE("MItSurfaceCV::setPosition", lCall.Status());
    int u, v;
    if (pSpace == MSpace::kWorld) return lCall.Done(MStatus::kInvalidParameter, "world space needs a path; not kept here");
    if (!Current(*s, mURows, mRow, mColumn, u, v)) return lCall.Done(MStatus::kFailure, "the iterator is past the last CV");
    if (!std::isfinite(pPoint.x) || !std::isfinite(pPoint.y) || !std::isfinite(pPoint.z) || !std::isfinite(pPoint.w))
        return lCall.Done(MStatus::kInvalidParameter, "a control vertex is not finite");
    s->cvs[static_cast<size_t>(u) * s->cvsV + v] = {{pPoint.x, pPoint.y, pPoint.z, pPoint.w}};
    H().Touch();
    return lCall.Done(MStatus::kSuccess);
}
