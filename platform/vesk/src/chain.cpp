// Deformer chains: one walk a link at a time, bounded by the number of
// connections so that a looped graph ends.
#include "chain.h"

namespace vesk {
namespace detail {

// Finds, follows and extends the chain of deformers feeding a shape. This function turns a node,
// an attribute name and an element index into a plug, and answers a null plug when the node or
// attribute is missing, which callers test before going on. The walks hop from plug to connection
// to the next node, carrying the element index along. Only AppendDeformer changes connections; the
// others just read the host's graph.
Plug NamedPlug(uint32_t pNode, const char* pName, int32_t pIndex) {
    Host& lHost = H();
    Node* n = lHost.GetNode(pNode);
    AttrPtr lAttr;
    uint32_t lId = 0;
    if (!n || !lHost.FindAttr(n, pName, lAttr, lId)) return Plug();
    Plug p = lHost.MakePlug(pNode, lAttr, lId);
    p.i0 = pIndex;
    return p;
}

namespace {

bool IsFilter(uint32_t pNode) {
    Node* n = H().GetNode(pNode);
    return n && n->kind->IsA(MFn::kGeometryFilter);
}

bool Named(const AttrPtr& pAttr, const char* pName) { return pAttr && pAttr->longName == pName; }

// A chain without a loop uses each connection at most once, so with 5 connections the limit of 6
// never cuts a real chain short.
size_t StepLimit() { return H().scene.conns.size() + 1; }

}  // namespace

// The null plug also serves as the test for "not a shape" in the functions below.
Plug GeometryInputOf(uint32_t pShape) {
    Node* n = H().GetNode(pShape);
    if (!n) return Plug();
    if (n->kind->IsA(MFn::kMesh)) return NamedPlug(pShape, "inMesh", -1);
    if (n->kind->IsA(MFn::kNurbsSurface)) return NamedPlug(pShape, "create", -1);
    return Plug();
}

std::vector<uint32_t> DeformersOf(uint32_t pShape) {
    Host& lHost = H();
    std::vector<uint32_t> lOut;
    Plug lInput = GeometryInputOf(pShape);
    if (lInput.IsNull()) return lOut;
    const Connection* c = lHost.SourceOf(lInput);
    for (size_t lSteps = StepLimit(); c && lSteps > 0; --lSteps) {
        // A source that is no deformer, or that leaves by another attribute, is where the geometry
        // comes from, so the list ends before it.
        if (!IsFilter(c->srcNode) || !Named(c->srcAttr, "outputGeometry")) break;
        lOut.push_back(c->srcNode);
        // The element index goes along: arriving from outputGeometry of element 2, the walk
        // continues at inputGeometry of element 2.
        Plug lNext = NamedPlug(c->srcNode, "inputGeometry", c->src.i0);
        c = lNext.IsNull() ? nullptr : lHost.SourceOf(lNext);
    }
    return lOut;
}

MStatus AppendDeformer(uint32_t pDeformer, int32_t pIndex, uint32_t pShape, std::string* pError) {
    Host& lHost = H();
    Plug lInput = GeometryInputOf(pShape);
    Plug lOut = NamedPlug(pDeformer, "outputGeometry", pIndex);
    Plug lIn = NamedPlug(pDeformer, "inputGeometry", pIndex);
    if (lInput.IsNull() || lOut.IsNull() || lIn.IsNull()) {
        if (pError) *pError = "not a deformer and a geometry";
        return MStatus::kInvalidParameter;
    }
    const Connection* c = lHost.SourceOf(lInput);
    // With nothing feeding the shape there is nothing to pass on, so the deformer's own input
    // stays unconnected.
    if (!c) return lHost.Connect(lOut, lInput, pError);
    // Checked before the first disconnect, so a refusal leaves the chain untouched.
    if (lHost.SourceOf(lIn)) {
        if (pError) *pError = "the deformer's input is taken";
        return MStatus::kInvalidParameter;
    }
    // Copied field by field because c refers to the very connection that the Disconnect below
    // takes away.
    Plug lFeed;
    lFeed.node = c->srcNode;
    lFeed.attr = c->srcAttr;
    lFeed.attrId = c->src.attr;
    lFeed.i0 = c->src.i0;
    lFeed.i1 = c->src.i1;
    MStatus s = lHost.Disconnect(lFeed, lInput, pError);
    if (!s) return s;
    // With A feeding the shape, these two steps give A to deformer, then deformer to shape.
    s = lHost.Connect(lFeed, lIn, pError);
    if (s) s = lHost.Connect(lOut, lInput, pError);
    if (!s) {
        // Back as it was.
        lHost.Disconnect(lFeed, lIn, nullptr);
        // Null error pointers here keep the message of the connect that failed, and s keeps its
        // status.
        lHost.Connect(lFeed, lInput, nullptr);
    }
    return s;
}

uint32_t ShapeDownstream(uint32_t pDeformer, int32_t pIndex) {
    Host& lHost = H();
    uint32_t lNode = pDeformer;
    int32_t lIndex = pIndex;
    for (size_t lSteps = StepLimit(); lSteps > 0; --lSteps) {
        Plug lOut = NamedPlug(lNode, "outputGeometry", lIndex);
        if (lOut.IsNull()) return 0;
        const Connection* lNext = nullptr;
        // Only the first destination is followed when an output feeds several.
        for (const Connection* c : lHost.DestinationsOf(lOut)) {
            lNext = c;
            break;
        }
        if (!lNext) return 0;
        if (!IsFilter(lNext->dstNode)) return GeometryInputOf(lNext->dstNode).IsNull() ? 0 : lNext->dstNode;
        if (!Named(lNext->dstAttr, "inputGeometry")) return 0;
        lNode = lNext->dstNode;
        lIndex = lNext->dst.i0;
    }
    // Reached only when the steps run out, as in a loop, which has no shape at its end.
    return 0;
}

uint32_t GeometryUpstream(uint32_t pDeformer, int32_t pIndex) {
    Host& lHost = H();
    uint32_t lNode = pDeformer;
    int32_t lIndex = pIndex;
    for (size_t lSteps = StepLimit(); lSteps > 0; --lSteps) {
        Plug lIn = NamedPlug(lNode, "inputGeometry", lIndex);
        const Connection* c = lIn.IsNull() ? nullptr : lHost.SourceOf(lIn);
        if (!c) return 0;
        // Unlike the downstream walk, this accepts any kind of node as the start.
        if (!IsFilter(c->srcNode) || !Named(c->srcAttr, "outputGeometry")) return c->srcNode;
        lNode = c->srcNode;
        lIndex = c->src.i0;
    }
    return 0;
}

}  // namespace detail
}  // namespace vesk
