// Geometry filters and skin clusters: their geometry is what starts and
// ends their deformer chain (other deformers passed over), else what their
// elements are connected from and to.
#include <algorithm>
#include <cmath>

#include "chain.h"
#include "host.h"
#include "vesk/mfngeometryfilter.h"

using namespace vesk::detail;

namespace {

// Resolves an attached deformer node, then reads what it is connected to or its envelope number.
// Filter turns the object into a live node or records why it cannot, so the methods stop on null
// and answer with the call's status. Ends gathers the node's connections on one attribute, orders
// them by index and follows each one along the deformer chain. The envelope methods find the
// attribute on the same node and go through the host's number access.
Node* Filter(ApiCall& pCall, const MObject& pObject) {
    if (pCall.Failed()) return nullptr;
    uint32_t lId = Access::Node(pObject);
    if (!lId) {
        pCall.Done(MStatus::kInvalidParameter, "no deformer attached");
        return nullptr;
    }
    Node* n = H().GetNode(lId);
    if (!n) pCall.Done(MStatus::kNotFound, "Object does not exist");
    return n;
}

// Nodes at the far end of the connections on one attribute of the node
// (into it when pInto, out of it otherwise), by logical index.
void Ends(const Node& pNode, const char* pAttribute, bool pInto, MObjectArray& pOut) {
    Host& lHost = H();
    pOut.clear();
    AttrPtr lAttr;
    uint32_t lId = 0;
    // A node without the attribute gives an empty array and no error, so the callers still report
    // success.
    if (!lHost.FindAttr(&pNode, pAttribute, lAttr, lId)) return;
    std::vector<std::pair<int32_t, uint32_t>> lFound;
    for (uint32_t c : pNode.conns) {
        const Connection& lConn = lHost.scene.conns[c];
        if (!lConn.alive) continue;
        if (pInto && lConn.dstNode == pNode.id && lConn.dst.attr == lId) lFound.emplace_back(lConn.dst.i0, lConn.srcNode);
        if (!pInto && lConn.srcNode == pNode.id && lConn.src.attr == lId) lFound.emplace_back(lConn.src.i0, lConn.dstNode);
    }
    // Only the index is compared; the stable sort keeps connections that share an index in the
    // order they have in pNode.conns.
    std::stable_sort(lFound.begin(), lFound.end(), [](const std::pair<int32_t, uint32_t>& a, const std::pair<int32_t, uint32_t>& b) { return a.first < b.first; });
    for (const auto& f : lFound) {
        uint32_t lEnd = pInto ? GeometryUpstream(pNode.id, f.first) : ShapeDownstream(pNode.id, f.first);
        // A chain that starts with no geometry has no input geometry.
        Node* lNear = H().GetNode(f.second);
        // Skipping makes the array shorter than the list of connections: if the second of three is
        // skipped, the third one's geometry lands at position 1. Positions are therefore not
        // logical indices.
        if (!lEnd && pInto && lNear && lNear->kind->IsA(MFn::kGeometryFilter)) continue;
        // When the walk along the chain finds nothing, the directly connected node is given
        // instead.
        pOut.append(Access::FromNode(lEnd ? lEnd : f.second));
    }
}

}  // namespace

MFnGeometryFilter::MFnGeometryFilter(const MObject& pObject, MStatus* pStatus) {
    VESK_CALL("MFnGeometryFilter::MFnGeometryFilter", pStatus);
    if (lCall.Failed()) return;
    MStatus lStatus;
    Attach(pObject, &lStatus);
    lCall.Done(lStatus);
}

MStatus MFnGeometryFilter::getInputGeometry(MObjectArray& pGeometry) const {
    VESK_CALL("MFnGeometryFilter::getInputGeometry", nullptr);
    Node* n = Filter(lCall, mObject);
    if (!n) return lCall.Status();
    Ends(*n, "inputGeometry", true, pGeometry);
    return lCall.Done(MStatus::kSuccess);
}

MStatus MFnGeometryFilter::getOutputGeometry(MObjectArray& pGeometry) const {
    VESK_CALL("MFnGeometryFilter::getOutputGeometry", nullptr);
    Node* n = Filter(lCall, mObject);
    if (!n) return lCall.Status();
    Ends(*n, "outputGeometry", false, pGeometry);
    return lCall.Done(MStatus::kSuccess);
}

// Answers 0 on failure as well, so a caller has to look at the status to tell that from an
// envelope of 0.
float MFnGeometryFilter::envelope(MStatus* pStatus) const {
    VESK_CALL("MFnGeometryFilter::envelope", pStatus);
    Node* n = Filter(lCall, mObject);
    if (!n) return 0.0f;
    Host& lHost = H();
    AttrPtr lAttr;
    uint32_t lId = 0;
    double v = 0.0;
    std::string lError;
    if (!lHost.FindAttr(n, "envelope", lAttr, lId)) {
        lCall.Done(MStatus::kNotFound, "no envelope");
        return 0.0f;
    }
    MStatus s = lHost.GetNumber(lHost.MakePlug(n->id, lAttr, lId), v, &lError);
    // A failure is rebuilt from its code and the text GetNumber left in lError.
    lCall.Done(s ? s : MStatus(s.statusCode(), lError));
    return static_cast<float>(v);
}

MStatus MFnGeometryFilter::setEnvelope(float pEnvelope) {
    VESK_CALL("MFnGeometryFilter::setEnvelope", nullptr);
    Node* n = Filter(lCall, mObject);
    if (!n) return lCall.Status();
    // Infinity and NaN are turned away before the plug is looked up, so the stored envelope stays
    // as it was.
    if (!std::isfinite(pEnvelope)) return lCall.Done(MStatus::kInvalidParameter, "the envelope must be finite");
    Host& lHost = H();
    AttrPtr lAttr;
    uint32_t lId = 0;
    std::string lError;
    if (!lHost.FindAttr(n, "envelope", lAttr, lId)) return lCall.Done(MStatus::kNotFound, "no envelope");
    MStatus s = lHost.SetNumber(lHost.MakePlug(n->id, lAttr, lId), pEnvelope, &lError);
    return lCall.Done(s ? s : MStatus(s.statusCode(), lError));
}

MFnSkinCluster::MFnSkinCluster(const MObject& pObject, MStatus* pStatus) {
    VESK_CALL("MFnSkinCluster::MFnSkinCluster", pStatus);
    if (lCall.Failed()) return;
    MStatus lStatus;
    Attach(pObject, &lStatus);
    lCall.Done(lStatus);
}
