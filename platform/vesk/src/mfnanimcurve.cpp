// Animation curves: keys in the curve node's plugs.
#include <algorithm>
#include <cmath>

#include "curvekeys.h"
#include "host.h"
#include "vesk/mfnattribute.h"
#include "vesk/mfnanimcurve.h"

using namespace vesk::detail;

namespace {

// Stores an animation curve's keys as paired elements of the node's keyTime and keyValue plugs. A
// key has two numbers: its element index, which stays in the plug's i0, and its position in the
// time order given by KeyOrderOf. Callers pass and receive positions; the methods resolve the node
// through CurveAttached and map a position to an element index before reading or writing. Adding
// or removing a key can shift the positions of later keys, so a position held across such an edit
// may name another key.
struct Keys {
    Plug times, values;
};

// On a null return the reason is already recorded in pCall, so callers simply return their
// fallback value. A call that had failed before keeps its earlier status.
Node* CurveAttached(ApiCall& pCall, const MObject& pObject, Keys& pKeys) {
    if (pCall.Failed()) return nullptr;
    Host& lHost = H();
    Node* lNode = lHost.GetNode(Access::Node(pObject));
    if (!lNode) {
        // A handle that is zero was never attached and gives kInvalidParameter; a nonzero handle
        // whose node is gone gives kNotFound.
        pCall.Done(Access::Node(pObject) ? MStatus::kNotFound : MStatus::kInvalidParameter, "no curve attached");
        return nullptr;
    }
    AttrPtr a;
    uint32_t lId;
    lHost.FindAttr(lNode, "keyTime", a, lId);
    pKeys.times = lHost.MakePlug(lNode->id, a, lId);
    lHost.FindAttr(lNode, "keyValue", a, lId);
    pKeys.values = lHost.MakePlug(lNode->id, a, lId);
    return lNode;
}

double Number(Plug pPlug, int32_t pLogical) {
    // The plug is a by-value copy, so aiming it at one element leaves the caller's plug unchanged.
    pPlug.i0 = pLogical;
    double v = 0.0;
    H().GetNumber(pPlug, v, nullptr);
    return v;
}

// Position of the first key at or after pTime in the time order.
size_t LowerKey(const Keys& pKeys, const std::vector<int32_t>& pOrder, double pTime) {
    // The binary search relies on pOrder being ascending by time. For keys at 0, 1 and 2, time 1
    // gives 1, time 1.5 gives 2, and time 3 gives 3, which equals the size and means no such key.
    return static_cast<size_t>(std::lower_bound(pOrder.begin(), pOrder.end(), pTime, [&](int32_t a, double t) { return Number(pKeys.times, a) < t; }) - pOrder.begin());
}

}  // namespace

MFnAnimCurve::MFnAnimCurve(const MObject& pCurve, MStatus* pStatus) {
    VESK_CALL("MFnAnimCurve::MFnAnimCurve", pStatus);
    if (lCall.Failed()) return;
    MStatus lStatus;
    Attach(pCurve, &lStatus);
    lCall.Done(lStatus);
}

MFnAnimCurve::MFnAnimCurve(const MPlug& pPlug, MStatus* pStatus) {
    VESK_CALL("MFnAnimCurve::MFnAnimCurve(plug)", pStatus);
    if (lCall.Failed()) return;
    Host& lHost = H();
    Plug p = Access::ToPlug(pPlug);
    if (p.IsNull() || !lHost.GetNode(p.node)) {
        lCall.Done(MStatus::kInvalidParameter, "null plug");
        return;
    }
    // Only the node directly feeding the plug is considered; a curve that reaches it through
    // another node is reported as not found.
    const Connection* c = lHost.SourceOf(p);
    Node* lSource = c ? lHost.GetNode(c->srcNode) : nullptr;
    if (!lSource || !lSource->kind->IsA(MFn::kAnimCurve)) {
        lCall.Done(MStatus::kNotFound, "no curve drives " + lHost.PlugName(p, true, false));
        return;
    }
    mObject = Access::FromNode(lSource->id);
    lCall.Done(MStatus::kSuccess);
}

MObject MFnAnimCurve::create(const MPlug& pPlug, MStatus* pStatus) {
    VESK_CALL("MFnAnimCurve::create", pStatus);
    if (lCall.Failed()) return MObject();
    Host& lHost = H();
    Plug p = Access::ToPlug(pPlug);
    Node* lTarget = p.IsNull() ? nullptr : lHost.GetNode(p.node);
    if (!lTarget) {
        lCall.Done(MStatus::kInvalidParameter, "null plug");
        return MObject();
    }
    // The requested name joins node and attribute, so translateX on a node called ball asks for
    // ball_translateX.
    Node* lCurve = lHost.CreateNode(FindKind("animCurve"), lTarget->name + "_" + p.attr->longName, 0);
    AttrPtr lOutput;
    uint32_t lOutputId;
    lHost.FindAttr(lCurve, "output", lOutput, lOutputId);
    std::string lError;
    MStatus lStatus = lHost.Connect(lHost.MakePlug(lCurve->id, lOutput, lOutputId), p, &lError);
    if (!lStatus) {
        // Deleting the new node keeps a refused connection from leaving a stray curve behind.
        // mObject is assigned only after success, so a previous attachment survives the failure.
        lHost.DeleteNodes({lCurve->id});
        lCall.Done(lStatus.statusCode(), lError);
        return MObject();
    }
    // The curve's kind follows the unit of the plug it drives.
    int32_t lKind = kAnimCurveTU;
    // Plugs without a unit, and units not listed here, keep kAnimCurveTU.
    if (p.attr->kind == AttrKind::kUnit) {
        if (p.attr->dataType == MFnUnitAttribute::kAngle) lKind = kAnimCurveTA;
        else if (p.attr->dataType == MFnUnitAttribute::kDistance) lKind = kAnimCurveTL;
        else if (p.attr->dataType == MFnUnitAttribute::kTime) lKind = kAnimCurveTT;
    }
    AttrPtr lKindAttr;
    uint32_t lKindId;
    if (lHost.FindAttr(lCurve, "curveKind", lKindAttr, lKindId)) lHost.SetNumber(lHost.MakePlug(lCurve->id, lKindAttr, lKindId), lKind, nullptr);
    mObject = Access::FromNode(lCurve->id);
    lCall.Done(MStatus::kSuccess);
    return mObject;
}

unsigned MFnAnimCurve::numKeys(MStatus* pStatus) const {
    VESK_CALL("MFnAnimCurve::numKeys", pStatus);
    Keys k;
    if (!CurveAttached(lCall, mObject, k)) return 0;
    lCall.Done(MStatus::kSuccess);
    return static_cast<unsigned>(H().KeyOrderOf(k.times.node).size());
}

unsigned MFnAnimCurve::addKey(const MTime& pTime, double pValue, MStatus* pStatus) {
    VESK_CALL("MFnAnimCurve::addKey", pStatus);
    Keys k;
    if (!CurveAttached(lCall, mObject, k)) return 0;
    double lTime = pTime.as(MTime::kSeconds);
    // A NaN compares false with every time and would break the ordering that LowerKey searches.
    if (!std::isfinite(lTime)) {
        lCall.Done(MStatus::kInvalidParameter, "key time is not finite");
        return 0;
    }
    Host& lHost = H();
    const std::vector<int32_t>* lOrder = &lHost.KeyOrderOf(k.times.node);
    size_t lAt = LowerKey(k, *lOrder, lTime);
    int32_t lIndex = -1;
    // A key at exactly this time is reused, so adding at time 1 to keys at 0 and 1 overwrites the
    // second key's value and returns position 1.
    if (lAt < lOrder->size() && Number(k.times, (*lOrder)[lAt]) == lTime) lIndex = (*lOrder)[lAt];
    if (lIndex < 0) {
        // One past the highest element (elements are kept ascending).
        lIndex = 0;
        Node* lNode = lHost.GetNode(k.times.node);
        // With elements 0, 1 and 4 the new key gets 5; gaps are not filled. With no elements the
        // index stays 0.
        if (lNode->elements) {
            auto lIt = lNode->elements->find(k.times.attrId);
            if (lIt != lNode->elements->end() && !lIt->second.empty()) lIndex = lIt->second.back() + 1;
        }
    }
    Plug t = k.times, v = k.values;
    // Time and value must share one element index, since that index is all that pairs them.
    t.i0 = v.i0 = lIndex;
    std::string lError;
    MStatus lStatus = lHost.SetNumber(t, lTime, &lError);
    if (lStatus) lStatus = lHost.SetNumber(v, pValue, &lError);
    if (!lStatus) {
        lCall.Done(lStatus.statusCode(), lError);
        return 0;
    }
    // Writing the time may have changed the order, so it is fetched again. Given elements 0 and 1
    // at times 0 and 2, a key at time 1 becomes element 2, yet its returned position is 1.
    lOrder = &lHost.KeyOrderOf(k.times.node);
    unsigned lPosition = static_cast<unsigned>(LowerKey(k, *lOrder, lTime));
    lCall.Done(MStatus::kSuccess);
    return lPosition;
}

MStatus MFnAnimCurve::remove(unsigned pIndex) {
    VESK_CALL("MFnAnimCurve::remove", nullptr);
    Keys k;
    if (!CurveAttached(lCall, mObject, k)) return lCall.Status();
    Host& lHost = H();
    // The order is copied because the loop rewrites key times, which may change the host's own
    // list.
    const std::vector<int32_t> lOrder = lHost.KeyOrderOf(k.times.node);
    if (pIndex >= lOrder.size()) return lCall.Done(MStatus::kInvalidParameter, "key index out of range");
    // Later keys move down one element so that elements stay dense.
    for (size_t i = pIndex; i + 1 < lOrder.size(); ++i) {
        Plug t = k.times, v = k.values;
        t.i0 = v.i0 = lOrder[i];
        // With order 0, 1, 2 and position 0 removed, element 0 takes the key of element 1, element
        // 1 takes that of element 2, and element 2 is dropped. Going forward means each source is
        // read before it is overwritten.
        lHost.SetNumber(t, Number(k.times, lOrder[i + 1]), nullptr);
        lHost.SetNumber(v, Number(k.values, lOrder[i + 1]), nullptr);
        MoveKeyExtras(k.times.node, lOrder[i + 1], lOrder[i]);
    }
    int32_t lLast = lOrder.back();
    // The erasures below go straight to the node's storage instead of through SetNumber, hence the
    // explicit calls to drop the key order here and to Touch at the end.
    lHost.DropKeyOrder(k.times.node);
    DropKeyExtras(k.times.node, lLast);
    Node* lNode = lHost.GetNode(k.times.node);
    for (const Plug& p : {k.times, k.values}) {
        Plug e = p;
        e.i0 = lLast;
        lNode->values.Erase(e.Key());
        if (lNode->elements) {
            // The index must go along with the value; addKey takes the last entry of this list as
            // the highest element in use.
            std::vector<int32_t>& lIndices = (*lNode->elements)[p.attrId];
            lIndices.erase(std::remove(lIndices.begin(), lIndices.end(), lLast), lIndices.end());
        }
    }
    lHost.Touch();
    return lCall.Done(MStatus::kSuccess);
}

MTime MFnAnimCurve::time(unsigned pIndex, MStatus* pStatus) const {
    VESK_CALL("MFnAnimCurve::time", pStatus);
    Keys k;
    if (!CurveAttached(lCall, mObject, k)) return MTime();
    const std::vector<int32_t>& lOrder = H().KeyOrderOf(k.times.node);
    if (pIndex >= lOrder.size()) {
        lCall.Done(MStatus::kInvalidParameter, "key index out of range");
        return MTime();
    }
    lCall.Done(MStatus::kSuccess);
    // Times are stored in seconds, as addKey writes them, whatever unit the caller used.
    return MTime(Number(k.times, lOrder[pIndex]), MTime::kSeconds);
}

double MFnAnimCurve::value(unsigned pIndex, MStatus* pStatus) const {
    VESK_CALL("MFnAnimCurve::value", pStatus);
    Keys k;
    if (!CurveAttached(lCall, mObject, k)) return 0.0;
    const std::vector<int32_t>& lOrder = H().KeyOrderOf(k.times.node);
    if (pIndex >= lOrder.size()) {
        lCall.Done(MStatus::kInvalidParameter, "key index out of range");
        return 0.0;
    }
    lCall.Done(MStatus::kSuccess);
    return Number(k.values, lOrder[pIndex]);
}

MStatus MFnAnimCurve::setValue(unsigned pIndex, double pValue) {
    VESK_CALL("MFnAnimCurve::setValue", nullptr);
    Keys k;
    if (!CurveAttached(lCall, mObject, k)) return lCall.Status();
    const std::vector<int32_t>& lOrder = H().KeyOrderOf(k.times.node);
    if (pIndex >= lOrder.size()) return lCall.Done(MStatus::kInvalidParameter, "key index out of range");
    Plug v = k.values;
    // Only the value is written, so the key keeps its time and its position.
    v.i0 = lOrder[pIndex];
    std::string lError;
    MStatus lStatus = H().SetNumber(v, pValue, &lError);
    return lCall.Done(lStatus ? lStatus : MStatus(lStatus.statusCode(), lError));
}

MStatus MFnAnimCurve::evaluate(const MTime& pTime, double& pValue) const {
    VESK_CALL("MFnAnimCurve::evaluate", nullptr);
    Keys k;
    if (!CurveAttached(lCall, mObject, k)) return lCall.Status();
    // pValue is assigned only once a curve is found; on failure the caller's variable is left as
    // it was.
    pValue = CurveValueAt(H(), k.times.node, pTime.as(MTime::kSeconds));
    return lCall.Done(MStatus::kSuccess);
}

double MFnAnimCurve::evaluate(const MTime& pTime, MStatus* pStatus) const {
    // This form returns 0.0 on failure, so a caller that must tell that from a real zero has to
    // pass pStatus.
    double v = 0.0;
    MStatus lStatus = evaluate(pTime, v);
    if (pStatus) *pStatus = lStatus;
    return v;
}
