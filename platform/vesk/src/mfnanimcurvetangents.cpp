// Curve tangents: reading keys with their tangents, evaluation, and the
// tangent calls of MFnAnimCurve.
#include <algorithm>
#include <cmath>

#include "curvekeys.h"
#include "host.h"
#include "vesk/mfnanimcurve.h"

using namespace vesk::detail;

namespace {

// Loads curve keys with their tangents, evaluates the curve between keys and carries out the
// tangent calls of MFnAnimCurve. LoadCurve copies a window of keys in time order, EffectiveTangent
// turns a key's tangent type into a vector using its neighbours, and CurveValue blends the two
// keys around a time. The member calls use Keyed to load one key with its neighbours, then read
// that copy or write single plug elements through SetExtra. Tangents are kept in seconds and
// internal value units; only getTangent and setTangent convert to and from user-interface units.
const char* const kExtras[] = {"inTangentType", "outTangentType", "inTangentX", "inTangentY", "outTangentX", "outTangentY", "tangentLock", "weightLock"};
// These enumerators index kExtras, so both lists must keep the same order and kExtraCount must
// stay last.
enum Extra { kInType, kOutType, kInX, kInY, kOutX, kOutY, kLock, kWeightLock, kExtraCount };

// Returns false, leaving pPlug alone, when the node is gone or lacks the attribute. LoadCurve
// passes -1 as the index and fills in i0 later for each key.
bool ExtraPlug(const Host& pHost, uint32_t pCurve, int pExtra, int32_t pLogical, Plug& pPlug) {
    Node* n = pHost.GetNode(pCurve);
    AttrPtr a;
    uint32_t lId;
    if (!n || !pHost.FindAttr(n, kExtras[pExtra], a, lId)) return false;
    pPlug = pHost.MakePlug(pCurve, a, lId);
    pPlug.i0 = pLogical;
    return true;
}

// A missing node or attribute reads as 0.0, which LoadCurve takes as not weighted.
double Scalar(const Host& pHost, uint32_t pCurve, const char* pName) {
    Node* n = pHost.GetNode(pCurve);
    AttrPtr a;
    uint32_t lId;
    double v = 0.0;
    if (n && pHost.FindAttr(n, pName, a, lId)) pHost.GetNumber(pHost.MakePlug(pCurve, a, lId), v, nullptr);
    return v;
}

// Seconds to the user-interface time unit, and internal values to the
// channel's user-interface unit.
double TimeScale() { return MTime(1.0, MTime::kSeconds).as(MTime::uiUnit()); }
// The factor multiplies an internal value, which is radians for angles and centimeters for
// distances. With degrees as the angle unit it is about 57.3; kinds not listed are left unscaled.
double ValueScale(int32_t pKind) {
    switch (pKind) {
    case MFnAnimCurve::kAnimCurveTA:
    case MFnAnimCurve::kAnimCurveUA: return MAngle(1.0, MAngle::kRadians).as(MAngle::uiUnit());
    case MFnAnimCurve::kAnimCurveTL:
    case MFnAnimCurve::kAnimCurveUL: return MDistance(1.0, MDistance::kCentimeters).as(MDistance::uiUnit());
    case MFnAnimCurve::kAnimCurveTT:
    case MFnAnimCurve::kAnimCurveUT: return TimeScale();
    default: return 1.0;
    }
}

// Keys that share a time give slope 0 instead of a division by zero. From (0, 0) to (2, 6) the
// slope is 3.
double Slope(const CurveKey& a, const CurveKey& b) { return b.t > a.t ? (b.v - a.v) / (b.t - a.t) : 0.0; }

}  // namespace

namespace vesk {
namespace detail {

// pFirst and pEnd are positions in time order, with pEnd exclusive, and both are clamped to the
// key count. For 5 keys, a request for 3 to 6 loads positions 3 and 4 with first 3 and total 5, so
// keys[j] is position first + j. An empty window still fills total, weighted and kind.
bool LoadCurve(const Host& pHost, uint32_t pCurve, CurveKeys& pKeys, size_t pFirst, size_t pEnd) {
    pKeys.keys.clear();
    pKeys.first = pKeys.total = 0;
    Node* n = pHost.GetNode(pCurve);
    AttrPtr lTimes, lValues;
    uint32_t lTimeId, lValueId;
    if (!n || !pHost.FindAttr(n, "keyTime", lTimes, lTimeId) || !pHost.FindAttr(n, "keyValue", lValues, lValueId)) return false;
    Plug lTimePlug = pHost.MakePlug(pCurve, lTimes, lTimeId);
    Plug lValuePlug = pHost.MakePlug(pCurve, lValues, lValueId);
    Plug lExtra[kExtraCount];
    bool lHasExtras = true;
    // It is all or nothing: if one tangent attribute is missing, each key keeps the tangent
    // defaults of CurveKey.
    for (int e = 0; e < kExtraCount; ++e) lHasExtras = lHasExtras && ExtraPlug(pHost, pCurve, e, -1, lExtra[e]);
    const std::vector<int32_t>& lOrder = pHost.KeyOrderOf(pCurve);
    pKeys.total = lOrder.size();
    pKeys.first = std::min(pFirst, lOrder.size());
    size_t lEnd = std::min(pEnd, lOrder.size());
    for (size_t j = pKeys.first; j < lEnd; ++j) {
        int32_t i = lOrder[j];
        CurveKey k;
        k.logical = i;
        Plug t = lTimePlug, v = lValuePlug;
        t.i0 = v.i0 = i;
        pHost.GetNumber(t, k.t, nullptr);
        pHost.GetNumber(v, k.v, nullptr);
        if (lHasExtras) {
            double x[kExtraCount];
            for (int e = 0; e < kExtraCount; ++e) {
                Plug p = lExtra[e];
                p.i0 = i;
                // The attribute's default goes in first, for keys whose tangents were never
                // written; the plain addKey stores only time and value.
                x[e] = p.attr->defaultValue;
                pHost.GetNumber(p, x[e], nullptr);
            }
            k.inType = static_cast<int32_t>(x[kInType]);
            k.outType = static_cast<int32_t>(x[kOutType]);
            k.ix = x[kInX];
            k.iy = x[kInY];
            k.ox = x[kOutX];
            k.oy = x[kOutY];
            k.locked = x[kLock] != 0.0;
        }
        pKeys.keys.push_back(k);
    }
    pKeys.weighted = Scalar(pHost, pCurve, "weightedTangents") != 0.0;
    pKeys.kind = static_cast<int32_t>(Scalar(pHost, pCurve, "curveKind"));
    return true;
}

// The result is a vector with x in seconds and y as the value change over x. Except for fixed
// tangents it depends on the neighbours in pKeys, so the window must include them; a neighbour
// that was not loaded makes the key look like the end of the curve.
void EffectiveTangent(const CurveKeys& pKeys, size_t i, bool pIn, double& pX, double& pY) {
    const std::vector<CurveKey>& k = pKeys.keys;
    const CurveKey& c = k[i];
    int32_t lType = pIn ? c.inType : c.outType;
    if (lType == MFnAnimCurve::kTangentFixed) {
        pX = pIn ? c.ix : c.ox;
        pY = pIn ? c.iy : c.oy;
        return;
    }
    bool lPrev = i > 0, lNext = i + 1 < k.size();
    // x: the segment's duration on this side (the other side's at an end).
    double lDt = 1.0;
    // For keys at times 0, 1 and 4, the middle key gets 1 on its in side and 3 on its out side. A
    // lone key keeps 1.0, so x is never left at zero for lack of neighbours.
    if (pIn && lPrev) lDt = c.t - k[i - 1].t;
    else if (!pIn && lNext) lDt = k[i + 1].t - c.t;
    else if (lPrev) lDt = c.t - k[i - 1].t;
    else if (lNext) lDt = k[i + 1].t - c.t;
    double lSlope = 0.0;
    switch (lType) {
    case MFnAnimCurve::kTangentLinear:
    case MFnAnimCurve::kTangentFast:
        // Linear and fast tangents aim at the neighbour on their own side; an end key borrows the
        // slope of its only segment.
        if (pIn && lPrev) lSlope = Slope(k[i - 1], c);
        else if (!pIn && lNext) lSlope = Slope(c, k[i + 1]);
        else if (lPrev) lSlope = Slope(k[i - 1], c);
        else if (lNext) lSlope = Slope(c, k[i + 1]);
        break;
    case MFnAnimCurve::kTangentFlat:
    case MFnAnimCurve::kTangentStep:
    case MFnAnimCurve::kTangentSlow: lSlope = 0.0; break;
    default: {  // global, smooth, clamped
        // The slope runs between the two neighbours and ignores the key's own value. For keys (0,
        // 0), (1, 4) and (4, 6) the middle slope is 6 / 4 = 1.5, giving an in vector of (1, 1.5)
        // and an out vector of (3, 4.5).
        if (lPrev && lNext) lSlope = k[i + 1].t > k[i - 1].t ? (k[i + 1].v - k[i - 1].v) / (k[i + 1].t - k[i - 1].t) : 0.0;
        else if (lPrev) lSlope = Slope(k[i - 1], c);
        else if (lNext) lSlope = Slope(c, k[i + 1]);
        if (lType == MFnAnimCurve::kTangentClamped && lPrev && lNext) {
            // Clamped: flat at an extremum or beside an equal neighbour, so
            // the curve never overshoots its keys.
            double a = k[i - 1].v - c.v, b = k[i + 1].v - c.v;
            // a and b have the same sign when both neighbours lie on one side of the key. Values
            // 0, 4, 1 give -4 and -3, product 12, so the tangent is flat; values 0, 4, 6 give -4
            // and 2, product -8, so the slope is kept. The 0.001 limit is absolute, in internal
            // value units.
            if (a * b >= 0.0 || std::fabs(a) < 0.001 || std::fabs(b) < 0.001) lSlope = 0.0;
        }
    }
    }
    pX = lDt;
    pY = lSlope * lDt;
}

double CurveValue(const CurveKeys& pKeys, double pTime) {
    const std::vector<CurveKey>& k = pKeys.keys;
    if (k.empty()) return 0.0;
    // The negated test also catches a NaN time, which would otherwise pass both range checks and
    // index past the last key.
    if (!(pTime > k.front().t)) return k.front().v;
    if (pTime >= k.back().t) return k.back().v;
    // The search finds the first key after pTime, and the one before it starts the segment. The
    // two returns above guarantee that both ends exist: for keys at 0, 1 and 4, time 2 gives i =
    // 1.
    size_t i = static_cast<size_t>(std::upper_bound(k.begin(), k.end(), pTime, [](double t, const CurveKey& c) { return t < c.t; }) - k.begin()) - 1;
    const CurveKey& a = k[i];
    const CurveKey& b = k[i + 1];
    double lDt = b.t - a.t;
    if (!(lDt > 0.0)) return b.v;
    // A stepped key holds its value up to, but not including, the next key's time, where the
    // search moves on to the next segment.
    if (a.outType == MFnAnimCurve::kTangentStep) return a.v;
    double ox, oy, ix, iy;
    EffectiveTangent(pKeys, i, false, ox, oy);
    EffectiveTangent(pKeys, i + 1, true, ix, iy);
    if (!pKeys.weighted) {
        // Without weights only the slope of each tangent counts, not its length; an x near zero is
        // given slope 0 to avoid the division.
        double mo = std::fabs(ox) > 1e-300 ? oy / ox : 0.0, mi = std::fabs(ix) > 1e-300 ? iy / ix : 0.0;
        double u = (pTime - a.t) / lDt, u2 = u * u, u3 = u2 * u;
        // This is the cubic Hermite form. The slopes are multiplied by lDt because u runs from 0
        // to 1 over the segment. From (0, 0) to (2, 6) with both slopes 3, u = 0.5 gives 0.125 * 6
        // + 0.5 * 6 - 0.125 * 6 = 3.
        return (2 * u3 - 3 * u2 + 1) * a.v + (u3 - 2 * u2 + u) * lDt * mo + (-2 * u3 + 3 * u2) * b.v + (u3 - u2) * lDt * mi;
    }
    // Weighted: a Bezier segment with handles a third of each tangent,
    // kept inside the segment in time so that time stays monotonic.
    double t1 = a.t + std::min(std::max(ox / 3.0, 0.0), lDt), v1 = a.v + (ox > 0 ? oy / 3.0 * std::min(1.0, 3.0 * lDt / ox) : 0.0);
    // When a handle is cut to the segment's length, its y shrinks by the same factor so that its
    // direction is kept. With lDt 2 and an in tangent of (12, 6), the handle's x falls from 4 to 2
    // and its y from 2 to 1.
    double t2 = b.t - std::min(std::max(ix / 3.0, 0.0), lDt), v2 = b.v - (ix > 0 ? iy / 3.0 * std::min(1.0, 3.0 * lDt / ix) : 0.0);
    auto Bez = [](double p0, double p1, double p2, double p3, double s) {
        double r = 1.0 - s;
        return r * r * r * p0 + 3 * r * r * s * p1 + 3 * r * s * s * p2 + s * s * s * p3;
    };
    // Time along the segment is itself a cubic in s, so s is found by bisection; this works
    // because the clamped handles keep time from running backwards. The found s then gives the
    // value.
    double lo = 0.0, hi = 1.0;
    for (int n = 0; n < 60; ++n) {
        double mid = 0.5 * (lo + hi);
        if (Bez(a.t, t1, t2, b.t, mid) < pTime) lo = mid;
        else hi = mid;
    }
    return Bez(a.v, v1, v2, b.v, 0.5 * (lo + hi));
}

double CurveValueAt(const Host& pHost, uint32_t pCurve, double pTime) {
    // Only the segment's keys and their neighbours are read: the segment
    // is found by a search over the time order.
    Node* n = pHost.GetNode(pCurve);
    AttrPtr lTimes;
    uint32_t lTimeId;
    if (!n || !pHost.FindAttr(n, "keyTime", lTimes, lTimeId)) return 0.0;
    Plug t = pHost.MakePlug(pCurve, lTimes, lTimeId);
    const std::vector<int32_t>& lOrder = pHost.KeyOrderOf(pCurve);
    auto lTimeOf = [&](int32_t pLogical) {
        Plug e = t;
        e.i0 = pLogical;
        double v = 0.0;
        pHost.GetNumber(e, v, nullptr);
        return v;
    };
    // Each comparison reads one key time from the host, so a long curve costs a logarithmic number
    // of reads, not a full load.
    size_t lAfter = static_cast<size_t>(std::upper_bound(lOrder.begin(), lOrder.end(), pTime, [&](double a, int32_t b) { return a < lTimeOf(b); }) - lOrder.begin());
    size_t lSegment = lAfter > 0 ? lAfter - 1 : 0;
    CurveKeys k;
    // The window holds up to four keys: the segment's two ends and one neighbour on each side,
    // which EffectiveTangent needs. For segment 4 these are positions 3 to 6.
    if (!LoadCurve(pHost, pCurve, k, lSegment > 0 ? lSegment - 1 : 0, lSegment + 3)) return 0.0;
    return CurveValue(k, pTime);
}

// Used by remove while it shifts keys down. The source element keeps its values; the next step
// overwrites them, or DropKeyExtras clears them for the last one.
void MoveKeyExtras(uint32_t pCurve, int32_t pFrom, int32_t pTo) {
    Host& lHost = H();
    for (int e = 0; e < kExtraCount; ++e) {
        Plug f, t;
        if (!ExtraPlug(lHost, pCurve, e, pFrom, f) || !ExtraPlug(lHost, pCurve, e, pTo, t)) return;
        double v = f.attr->defaultValue;
        lHost.GetNumber(f, v, nullptr);
        lHost.SetNumber(t, v, nullptr);
    }
}

// addKey can hand out a freed element index again, and without this cleanup the new key would
// inherit the removed key's tangents.
void DropKeyExtras(uint32_t pCurve, int32_t pLogical) {
    Host& lHost = H();
    Node* n = lHost.GetNode(pCurve);
    if (!n) return;
    for (int e = 0; e < kExtraCount; ++e) {
        Plug p;
        if (!ExtraPlug(lHost, pCurve, e, pLogical, p)) return;
        n->values.Erase(p.Key());
        if (n->elements) {
            std::vector<int32_t>& lIndices = (*n->elements)[p.attrId];
            lIndices.erase(std::remove(lIndices.begin(), lIndices.end(), pLogical), lIndices.end());
        }
    }
}

}  // namespace detail
}  // namespace vesk

namespace {

// The curve's keys with the call's checks: a curve attached, the index in range.
bool Keyed(ApiCall& pCall, const MObject& pObject, CurveKeys& pKeys, unsigned pIndex, bool pNeedIndex, size_t& pLocal) {
    pLocal = 0;
    if (pCall.Failed()) return false;
    Host& lHost = H();
    Node* n = lHost.GetNode(Access::Node(pObject));
    if (!n) {
        pCall.Done(Access::Node(pObject) ? MStatus::kNotFound : MStatus::kInvalidParameter, "no curve attached");
        return false;
    }
    // The key and its neighbours: enough for its tangents.
    size_t lFirst = pIndex > 0 ? pIndex - 1 : 0;
    // Index 3 loads positions 2 to 4, so first is 2 and pLocal becomes 1. When no index is needed
    // the window is empty and only the curve-wide fields are filled, which lets those calls work
    // on a curve without keys.
    LoadCurve(lHost, n->id, pKeys, pNeedIndex ? lFirst : 0, pNeedIndex ? static_cast<size_t>(pIndex) + 2 : 0);
    // total counts all keys of the curve, not just the loaded window, so the range check has to
    // follow the load.
    if (pNeedIndex && pIndex >= pKeys.total) {
        pCall.Done(MStatus::kInvalidParameter, "key index out of range");
        return false;
    }
    pLocal = pIndex - pKeys.first;
    return true;
}

// pLogical is the element index, not the position in time; callers take it from CurveKey::logical
// or from the key order.
MStatus SetExtra(const MObject& pObject, int pExtra, int32_t pLogical, double pValue) {
    Plug p;
    Host& lHost = H();
    if (!ExtraPlug(lHost, Access::Node(pObject), pExtra, pLogical, p)) return MStatus::kFailure;
    std::string lError;
    MStatus s = lHost.SetNumber(p, pValue, &lError);
    return s ? s : MStatus(s.statusCode(), lError);
}

// The range test relies on the tangent types being numbered without gaps from kTangentGlobal to
// kTangentClamped.
bool ValidType(int pType) { return pType >= MFnAnimCurve::kTangentGlobal && pType <= MFnAnimCurve::kTangentClamped; }

}  // namespace

unsigned MFnAnimCurve::addKey(const MTime& pTime, double pValue, TangentType pIn, TangentType pOut, MStatus* pStatus) {
    VESK_CALL("MFnAnimCurve::addKey(tangents)", pStatus);
    if (lCall.Failed()) return 0;
    // Checking the types first means that a bad one is refused before any key is added.
    if (!ValidType(pIn) || !ValidType(pOut)) {
        lCall.Done(MStatus::kInvalidParameter, "unknown tangent type");
        return 0;
    }
    MStatus s;
    unsigned lIndex = addKey(pTime, pValue, &s);
    if (!s) {
        lCall.Done(s);
        return 0;
    }
    const std::vector<int32_t>& lOrder = H().KeyOrderOf(Access::Node(mObject));
    if (lIndex >= lOrder.size()) {
        lCall.Done(MStatus::kFailure, "key not found after adding it");
        return 0;
    }
    // addKey returns a position in time order, while the tangent plugs are addressed by element,
    // so the position is mapped through the order as it stands after the insertion.
    int32_t lLogical = lOrder[lIndex];
    s = SetExtra(mObject, kInType, lLogical, pIn);
    if (s) s = SetExtra(mObject, kOutType, lLogical, pOut);
    lCall.Done(s);
    return lIndex;
}

MFnAnimCurve::AnimCurveType MFnAnimCurve::animCurveType(MStatus* pStatus) const {
    VESK_CALL("MFnAnimCurve::animCurveType", pStatus);
    CurveKeys k;
    size_t li = 0;
    if (!Keyed(lCall, mObject, k, 0, false, li)) return kAnimCurveUnknown;
    lCall.Done(MStatus::kSuccess);
    // A stored number outside the enum's range is reported as kAnimCurveUnknown instead of being
    // cast.
    return k.kind >= 0 && k.kind <= kAnimCurveUnknown ? static_cast<AnimCurveType>(k.kind) : kAnimCurveUnknown;
}

MFnAnimCurve::TangentType MFnAnimCurve::inTangentType(unsigned pIndex, MStatus* pStatus) const {
    VESK_CALL("MFnAnimCurve::inTangentType", pStatus);
    CurveKeys k;
    size_t li = 0;
    if (!Keyed(lCall, mObject, k, pIndex, true, li)) return kTangentGlobal;
    lCall.Done(MStatus::kSuccess);
    return static_cast<TangentType>(k.keys[li].inType);
}

MFnAnimCurve::TangentType MFnAnimCurve::outTangentType(unsigned pIndex, MStatus* pStatus) const {
    VESK_CALL("MFnAnimCurve::outTangentType", pStatus);
    CurveKeys k;
    size_t li = 0;
    if (!Keyed(lCall, mObject, k, pIndex, true, li)) return kTangentGlobal;
    lCall.Done(MStatus::kSuccess);
    return static_cast<TangentType>(k.keys[li].outType);
}

MStatus MFnAnimCurve::setInTangentType(unsigned pIndex, TangentType pType) {
    VESK_CALL("MFnAnimCurve::setInTangentType", nullptr);
    CurveKeys k;
    size_t li = 0;
    if (!Keyed(lCall, mObject, k, pIndex, true, li)) return lCall.Status();
    if (!ValidType(pType)) return lCall.Done(MStatus::kInvalidParameter, "unknown tangent type");
    return lCall.Done(SetExtra(mObject, kInType, k.keys[li].logical, pType));
}

MStatus MFnAnimCurve::setOutTangentType(unsigned pIndex, TangentType pType) {
    VESK_CALL("MFnAnimCurve::setOutTangentType", nullptr);
    CurveKeys k;
    size_t li = 0;
    if (!Keyed(lCall, mObject, k, pIndex, true, li)) return lCall.Status();
    if (!ValidType(pType)) return lCall.Done(MStatus::kInvalidParameter, "unknown tangent type");
    return lCall.Done(SetExtra(mObject, kOutType, k.keys[li].logical, pType));
}

MStatus MFnAnimCurve::getTangent(unsigned pIndex, double& pX, double& pY, bool pInTangent) const {
    VESK_CALL("MFnAnimCurve::getTangent", nullptr);
    CurveKeys k;
    size_t li = 0;
    if (!Keyed(lCall, mObject, k, pIndex, true, li)) return lCall.Status();
    double x, y;
    EffectiveTangent(k, li, pInTangent, x, y);
    // With 24 frames per second as the time unit, an x of 0.5 seconds is returned as 12. On
    // failure pX and pY are left unchanged.
    pX = x * TimeScale();
    pY = y * ValueScale(k.kind);
    return lCall.Done(MStatus::kSuccess);
}

MStatus MFnAnimCurve::getTangent(unsigned pIndex, float& pX, float& pY, bool pInTangent) const {
    // Unlike the double form, this one writes zeros to pX and pY when the call fails.
    double x = 0.0, y = 0.0;
    MStatus s = getTangent(pIndex, x, y, pInTangent);
    pX = static_cast<float>(x);
    pY = static_cast<float>(y);
    return s;
}

MStatus MFnAnimCurve::setTangent(unsigned pIndex, double pX, double pY, bool pInTangent) {
    VESK_CALL("MFnAnimCurve::setTangent", nullptr);
    CurveKeys k;
    size_t li = 0;
    if (!Keyed(lCall, mObject, k, pIndex, true, li)) return lCall.Status();
    if (!std::isfinite(pX) || !std::isfinite(pY) || pX < 0.0) return lCall.Done(MStatus::kInvalidParameter, "tangent x must be finite and not negative");
    // Dividing by the same factors that getTangent multiplies by lets a tangent be read and set
    // back unchanged, apart from rounding.
    double x = pX / TimeScale(), y = pY / ValueScale(k.kind);
    int32_t l = k.keys[li].logical;
    const CurveKey& c = k.keys[li];
    // The type must become fixed, because EffectiveTangent uses the stored x and y for no other
    // type.
    MStatus s = SetExtra(mObject, pInTangent ? kInType : kOutType, l, kTangentFixed);
    if (s) s = SetExtra(mObject, pInTangent ? kInX : kOutX, l, x);
    if (s) s = SetExtra(mObject, pInTangent ? kInY : kOutY, l, y);
    // A locked key turns its other side to the same direction, keeping
    // that side's x (unweighted) or its length (weighted).
    if (s && c.locked && x > 0.0) {
        double ox, oy;
        // k was loaded before the writes above, so this is the other side's tangent as it stood
        // before the call. If x is 0 the block is skipped, as y / x would have no value.
        EffectiveTangent(k, li, !pInTangent, ox, oy);
        double nx = ox, ny = ox * (y / x);
        // For a given (1, 2) and another side of (3, 0), the unweighted result is (3, 6).
        // Weighted, the length 3 is kept and the result is about (1.34, 2.68).
        if (k.weighted) {
            double lLength = std::sqrt(ox * ox + oy * oy), lGiven = std::sqrt(x * x + y * y);
            nx = lLength * x / lGiven;
            ny = lLength * y / lGiven;
        }
        s = SetExtra(mObject, pInTangent ? kOutType : kInType, l, kTangentFixed);
        if (s) s = SetExtra(mObject, pInTangent ? kOutX : kInX, l, nx);
        if (s) s = SetExtra(mObject, pInTangent ? kOutY : kInY, l, ny);
    }
    return lCall.Done(s);
}

bool MFnAnimCurve::tangentsLocked(unsigned pIndex, MStatus* pStatus) const {
    VESK_CALL("MFnAnimCurve::tangentsLocked", pStatus);
    CurveKeys k;
    size_t li = 0;
    if (!Keyed(lCall, mObject, k, pIndex, true, li)) return false;
    lCall.Done(MStatus::kSuccess);
    return k.keys[li].locked;
}

MStatus MFnAnimCurve::setTangentsLocked(unsigned pIndex, bool pLocked) {
    VESK_CALL("MFnAnimCurve::setTangentsLocked", nullptr);
    CurveKeys k;
    size_t li = 0;
    if (!Keyed(lCall, mObject, k, pIndex, true, li)) return lCall.Status();
    // Only the flag is stored. Locking does not align the two sides by itself; that happens at the
    // next setTangent on this key.
    return lCall.Done(SetExtra(mObject, kLock, k.keys[li].logical, pLocked ? 1.0 : 0.0));
}

bool MFnAnimCurve::isWeighted(MStatus* pStatus) const {
    VESK_CALL("MFnAnimCurve::isWeighted", pStatus);
    CurveKeys k;
    size_t li = 0;
    if (!Keyed(lCall, mObject, k, 0, false, li)) return false;
    lCall.Done(MStatus::kSuccess);
    return k.weighted;
}

MStatus MFnAnimCurve::setIsWeighted(bool pWeighted) {
    VESK_CALL("MFnAnimCurve::setIsWeighted", nullptr);
    CurveKeys k;
    size_t li = 0;
    if (!Keyed(lCall, mObject, k, 0, false, li)) return lCall.Status();
    Host& lHost = H();
    Node* n = lHost.GetNode(Access::Node(mObject));
    AttrPtr a;
    uint32_t lId;
    if (!lHost.FindAttr(n, "weightedTangents", a, lId)) return lCall.Done(MStatus::kFailure, "not a curve");
    std::string lError;
    // Only the flag changes and the stored tangents stay as they are; CurveValue then picks the
    // Bezier or the Hermite form from it.
    MStatus s = lHost.SetNumber(lHost.MakePlug(n->id, a, lId), pWeighted ? 1.0 : 0.0, &lError);
    return lCall.Done(s ? s : MStatus(s.statusCode(), lError));
}
