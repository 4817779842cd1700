// The time order of curve keys, kept beside the key plugs so that reading
// keys by index costs no sort per call.
#include <algorithm>

#include "host.h"

namespace vesk {
namespace detail {

namespace {

bool KeyTimePlug(const Host& pHost, uint32_t pCurve, Plug& pPlug) {
    Node* n = pHost.GetNode(pCurve);
    AttrPtr a;
    uint32_t lId;
    if (!n || !n->kind->IsA(MFn::kAnimCurve) || !pHost.FindAttr(n, "keyTime", a, lId)) return false;
    pPlug = pHost.MakePlug(pCurve, a, lId);
    return true;
}

double KeyTime(const Host& pHost, Plug pTimes, int32_t pLogical) {
    pTimes.i0 = pLogical;
    PlugValue* v = pHost.FindValue(pTimes);
    return v && v->type == PlugValue::kNumber ? v->Number() : pTimes.attr->defaultValue;
}

}  // namespace

const std::vector<int32_t>& Host::KeyOrderOf(uint32_t pCurve) const {
    static const std::vector<int32_t> kNone;
    auto lIt = scene.keyOrders.find(pCurve);
    if (lIt != scene.keyOrders.end()) return lIt->second.logical;
    Plug lTimes;
    if (!KeyTimePlug(*this, pCurve, lTimes)) return kNone;
    Scene::KeyOrder& lOrder = scene.keyOrders[pCurve];
    lOrder.logical = ExistingElements(lTimes);
    if (!lOrder.logical.empty()) lOrder.maxLogical = lOrder.logical.back();  // elements are kept ascending
    std::vector<std::pair<double, int32_t>> lByTime;
    lByTime.reserve(lOrder.logical.size());
    for (int32_t i : lOrder.logical) lByTime.push_back({KeyTime(*this, lTimes, i), i});
    std::stable_sort(lByTime.begin(), lByTime.end());
    for (size_t i = 0; i < lByTime.size(); ++i) lOrder.logical[i] = lByTime[i].second;
    return lOrder.logical;
}

void Host::KeyTimeWritten(const Plug& pPlug, double pTime) {
    auto lIt = scene.keyOrders.find(pPlug.node);
    if (lIt == scene.keyOrders.end() || pPlug.attr->longName != "keyTime") return;
    Scene::KeyOrder& lOrder = lIt->second;
    const std::vector<int32_t>& l = lOrder.logical;
    // A new key at or after the last one appends; the last key moving
    // forward stays last; anything else sorts again on next use.
    if (pPlug.i0 > lOrder.maxLogical && (l.empty() || KeyTime(*this, pPlug, l.back()) <= pTime)) {
        lOrder.logical.push_back(pPlug.i0);
        lOrder.maxLogical = pPlug.i0;
        return;
    }
    if (!l.empty() && l.back() == pPlug.i0 && (l.size() == 1 || KeyTime(*this, pPlug, l[l.size() - 2]) <= pTime)) return;
    scene.keyOrders.erase(lIt);
}

}  // namespace detail
}  // namespace vesk
