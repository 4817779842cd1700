// Animation curves: keys in the curve node's plugs.
#include <algorithm>
#include <cmath>

#include "curvekeys.h"
#include "host.h"
#include "vesk/mfnattribute.h"
#include "vesk/mfnanimcurve.h"

using namespace vesk::detail;

namespace {

struct Keys {
    Plug times, values;
};

Node* CurveAttached(ApiCall& pCall, const MObject& pObject, Keys& pKeys) {
    if (pCall.Failed()) return nullptr;
    Host& lHost = H();
    Node* lNode = lHost.GetNode(Access::Node(pObject));
    if (!lNode) {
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

// (time, value, logical index) sorted by time.
std::vector<std::pair<double, std::pair<double, int32_t>>> Sorted(const Keys& pKeys) {
    Host& lHost = H();
    std::vector<std::pair<double, std::pair<double, int32_t>>> lOut;
    for (int32_t i : lHost.ExistingElements(pKeys.times)) {
        Plug t = pKeys.times, v = pKeys.values;
        t.i0 = v.i0 = i;
        double lTime = 0.0, lValue = 0.0;
        lHost.GetNumber(t, lTime, nullptr);
        lHost.GetNumber(v, lValue, nullptr);
        lOut.push_back({lTime, {lValue, i}});
    }
    std::sort(lOut.begin(), lOut.end());
    return lOut;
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
    Node* lCurve = lHost.CreateNode(FindKind("animCurve"), lTarget->name + "_" + p.attr->longName, 0);
    AttrPtr lOutput;
    uint32_t lOutputId;
    lHost.FindAttr(lCurve, "output", lOutput, lOutputId);
    std::string lError;
    MStatus lStatus = lHost.Connect(lHost.MakePlug(lCurve->id, lOutput, lOutputId), p, &lError);
    if (!lStatus) {
        lHost.DeleteNodes({lCurve->id});
        lCall.Done(lStatus.statusCode(), lError);
        return MObject();
    }
    // The curve's kind follows the unit of the plug it drives.
    int32_t lKind = kAnimCurveTU;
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
    return static_cast<unsigned>(H().ExistingElements(k.times).size());
}

unsigned MFnAnimCurve::addKey(const MTime& pTime, double pValue, MStatus* pStatus) {
    VESK_CALL("MFnAnimCurve::addKey", pStatus);
    Keys k;
    if (!CurveAttached(lCall, mObject, k)) return 0;
    double lTime = pTime.as(MTime::kSeconds);
    if (!std::isfinite(lTime)) {
        lCall.Done(MStatus::kInvalidParameter, "key time is not finite");
        return 0;
    }
    Host& lHost = H();
    auto lKeys = Sorted(k);
    int32_t lIndex = -1;
    for (const auto& e : lKeys)
        if (e.first == lTime) lIndex = e.second.second;
    if (lIndex < 0) {
        std::vector<int32_t> lExisting = lHost.ExistingElements(k.times);
        lIndex = lExisting.empty() ? 0 : lExisting.back() + 1;
    }
    Plug t = k.times, v = k.values;
    t.i0 = v.i0 = lIndex;
    std::string lError;
    MStatus lStatus = lHost.SetNumber(t, lTime, &lError);
    if (lStatus) lStatus = lHost.SetNumber(v, pValue, &lError);
    if (!lStatus) {
        lCall.Done(lStatus.statusCode(), lError);
        return 0;
    }
    lKeys = Sorted(k);
    unsigned lPosition = 0;
    for (size_t i = 0; i < lKeys.size(); ++i)
        if (lKeys[i].second.second == lIndex) lPosition = static_cast<unsigned>(i);
    lCall.Done(MStatus::kSuccess);
    return lPosition;
}

MStatus MFnAnimCurve::remove(unsigned pIndex) {
    VESK_CALL("MFnAnimCurve::remove", nullptr);
    Keys k;
    if (!CurveAttached(lCall, mObject, k)) return lCall.Status();
    auto lKeys = Sorted(k);
    if (pIndex >= lKeys.size()) return lCall.Done(MStatus::kInvalidParameter, "key index out of range");
    // Later keys move down one element so that elements stay dense.
    Host& lHost = H();
    for (size_t i = pIndex; i + 1 < lKeys.size(); ++i) {
        Plug t = k.times, v = k.values;
        t.i0 = v.i0 = lKeys[i].second.second;
        lHost.SetNumber(t, lKeys[i + 1].first, nullptr);
        lHost.SetNumber(v, lKeys[i + 1].second.first, nullptr);
        MoveKeyExtras(k.times.node, lKeys[i + 1].second.second, lKeys[i].second.second);
    }
    int32_t lLast = lKeys.back().second.second;
    DropKeyExtras(k.times.node, lLast);
    Node* lNode = lHost.GetNode(k.times.node);
    for (const Plug& p : {k.times, k.values}) {
        Plug e = p;
        e.i0 = lLast;
        if (lNode->values) lNode->values->erase(e.Key());
        if (lNode->elements) {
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
    auto lKeys = Sorted(k);
    if (pIndex >= lKeys.size()) {
        lCall.Done(MStatus::kInvalidParameter, "key index out of range");
        return MTime();
    }
    lCall.Done(MStatus::kSuccess);
    return MTime(lKeys[pIndex].first, MTime::kSeconds);
}

double MFnAnimCurve::value(unsigned pIndex, MStatus* pStatus) const {
    VESK_CALL("MFnAnimCurve::value", pStatus);
    Keys k;
    if (!CurveAttached(lCall, mObject, k)) return 0.0;
    auto lKeys = Sorted(k);
    if (pIndex >= lKeys.size()) {
        lCall.Done(MStatus::kInvalidParameter, "key index out of range");
        return 0.0;
    }
    lCall.Done(MStatus::kSuccess);
    return lKeys[pIndex].second.first;
}

MStatus MFnAnimCurve::setValue(unsigned pIndex, double pValue) {
    VESK_CALL("MFnAnimCurve::setValue", nullptr);
    Keys k;
    if (!CurveAttached(lCall, mObject, k)) return lCall.Status();
    auto lKeys = Sorted(k);
    if (pIndex >= lKeys.size()) return lCall.Done(MStatus::kInvalidParameter, "key index out of range");
    Plug v = k.values;
    v.i0 = lKeys[pIndex].second.second;
    std::string lError;
    MStatus lStatus = H().SetNumber(v, pValue, &lError);
    return lCall.Done(lStatus ? lStatus : MStatus(lStatus.statusCode(), lError));
}

MStatus MFnAnimCurve::evaluate(const MTime& pTime, double& pValue) const {
    VESK_CALL("MFnAnimCurve::evaluate", nullptr);
    Keys k;
    if (!CurveAttached(lCall, mObject, k)) return lCall.Status();
    pValue = CurveValueAt(H(), k.times.node, pTime.as(MTime::kSeconds));
    return lCall.Done(MStatus::kSuccess);
}

double MFnAnimCurve::evaluate(const MTime& pTime, MStatus* pStatus) const {
    double v = 0.0;
    MStatus lStatus = evaluate(pTime, v);
    if (pStatus) *pStatus = lStatus;
    return v;
}
