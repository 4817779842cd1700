// Blend shapes: bases in deformer chains through "outputGeometry[i]", weights as "weight"
// elements, targets kept beside the node (blend.h).
#include <algorithm>
#include <cmath>

#include "blend.h"
#include "chain.h"
#include "geometry.h"
#include "vesk/mfnblendshapedeformer.h"

using namespace vesk::detail;

namespace vesk {
namespace detail {

// Keeps the bases, targets and weight names of blend shape nodes in the scene's blends table,
// keyed by node id, while the weight values themselves live in the node's "weight" elements.
// BlendOf finds or makes a node's entry, and the table keeps ownership of what it returns.
// MFnBlendShapeDeformer checks its node with BlendAttached, then works on that entry. A base must
// be registered through create or addBaseObject before addTarget accepts it, and a weight index
// exists for weight and setWeight only after a target has been added to it.
BlendData* BlendOf(uint32_t pBlend, bool pCreate) {
    Host& lHost = H();
    Node* n = lHost.GetNode(pBlend);
    if (!n || !n->kind->IsA(MFn::kBlendShape)) return nullptr;
    // Queries pass pCreate as false, so asking about a node without data returns null and leaves
    // the table unchanged.
    auto lIt = lHost.scene.blends.find(pBlend);
    if (lIt != lHost.scene.blends.end()) return lIt->second.get();
    if (!pCreate) return nullptr;
    std::shared_ptr<BlendData>& lData = lHost.scene.blends[pBlend];
    lData = std::make_shared<BlendData>();
    return lData.get();
}

bool BlendWeightName(const Plug& pPlug, std::string& pName) {
    // A negative element index means the plug names no single weight, so there is no name to give.
    // Whenever the result is false, pName is left untouched.
    if (!pPlug.attr || pPlug.i0 < 0 || pPlug.attr->longName != "weight") return false;
    BlendData* b = BlendOf(pPlug.node, false);
    if (!b) return false;
    auto lIt = b->weights.find(pPlug.i0);
    if (lIt == b->weights.end() || lIt->second.name.empty()) return false;
    pName = lIt->second.name;
    return true;
}

}  // namespace detail
}  // namespace vesk

namespace {

// Shared entry check of the methods. A null result means the call already carries its status, so
// callers just return lCall.Status(). A handle with no node and a node that no longer exists give
// different errors.
Node* BlendAttached(ApiCall& pCall, const MObject& pObject) {
    if (pCall.Failed()) return nullptr;
    uint32_t lId = Access::Node(pObject);
    if (!lId) {
        pCall.Done(MStatus::kInvalidParameter, "no blend shape attached");
        return nullptr;
    }
    Node* n = H().GetNode(lId);
    if (!n) pCall.Done(MStatus::kNotFound, "Object does not exist");
    return n;
}

// The mesh or surface shape an object stands for (a transform: its first
// one), with geometry; 0 when none.
uint32_t GeometryShape(const MObject& pObject) {
    uint32_t lId = Access::Node(pObject);
    if (!lId || !H().GetNode(lId)) return 0;
    // A mesh wins over a surface when a transform has both. A mesh without geometry data does not
    // end the search; the surface is still tried.
    uint32_t lShape = ShapeOfKind(lId, MFn::kMesh);
    if (lShape && MeshOf(lShape)) return lShape;
    lShape = ShapeOfKind(lId, MFn::kNurbsSurface);
    if (lShape && SurfaceOf(lShape)) return lShape;
    return 0;
}

// Tests only for a mesh on each side, so both ids must have come from GeometryShape, where
// anything that is not a mesh is a surface.
bool SameGeometryKind(uint32_t a, uint32_t b) { return (MeshOf(a) != nullptr) == (MeshOf(b) != nullptr); }

// Checks a new base object and connects the deformer to it.
MStatus AddBase(uint32_t pBlend, BlendData* pData, const MObject& pObject) {
    Host& lHost = H();
    uint32_t lShape = GeometryShape(pObject);
    if (!lShape) return MStatus(MStatus::kInvalidParameter, "a base object must be a mesh or surface shape with geometry");
    // This runs before the search through the deformers, which would otherwise find this same
    // blend shape and report it as another one.
    if (pData && std::find(pData->bases.begin(), pData->bases.end(), lShape) != pData->bases.end())
        return MStatus(MStatus::kInvalidParameter, "already a base object of the blend shape");
    if (GeometryInputOf(lShape).IsNull()) return MStatus(MStatus::kInvalidParameter, "the shape takes no blend shape");
    for (uint32_t d : DeformersOf(lShape)) {
        Node* lOther = lHost.GetNode(d);
        if (lOther && lOther->kind->IsA(MFn::kBlendShape)) return MStatus(MStatus::kInvalidParameter, "the shape is a base object of another blend shape");
    }
    // With pBlend 0 the function stops at the checks and changes nothing, which is how create
    // tests a base in advance.
    if (pBlend) {
        std::string lError;
        BlendData* b = BlendOf(pBlend, true);
        // The current count is the new base's index: with two bases present, the third is
        // connected at 2. The base is recorded only after the connection succeeds, so positions in
        // the list and connected indices stay in step.
        MStatus s = AppendDeformer(pBlend, static_cast<int32_t>(b->bases.size()), lShape, &lError);
        if (!s) return MStatus(s.statusCode(), lError);
        BlendOf(pBlend, true)->bases.push_back(lShape);
    }
    return MStatus::kSuccess;
}

// The name a weight takes from its target: the target's transform.
std::string TargetName(uint32_t pTarget) {
    Host& lHost = H();
    Node* n = lHost.GetNode(pTarget);
    if (!n) return std::string();
    // For a shape the name comes from its first parent, unless that is the world, in which case
    // the shape's own name is used.
    if (n->kind->shape && !n->parents.empty()) {
        Node* lParent = lHost.GetNode(n->parents.front());
        if (lParent && !lParent->kind->world) n = lParent;
    }
    // Drops the namespaces by cutting after the last colon: "rig:face:smile" gives "smile".
    size_t lColon = n->name.rfind(':');
    return lColon == std::string::npos ? n->name : n->name.substr(lColon + 1);
}

}  // namespace

MFnBlendShapeDeformer::MFnBlendShapeDeformer(const MObject& pObject, MStatus* pStatus) {
    VESK_CALL("MFnBlendShapeDeformer::MFnBlendShapeDeformer", pStatus);
    if (lCall.Failed()) return;
    MStatus lStatus;
    Attach(pObject, &lStatus);
    lCall.Done(lStatus);
}

MObject MFnBlendShapeDeformer::create(const MObject& pBaseObject, Origin pOrigin, MStatus* pStatus) {
    VESK_CALL("MFnBlendShapeDeformer::create", pStatus);
    if (lCall.Failed()) return MObject();
    if (pOrigin != kLocalOrigin && pOrigin != kWorldOrigin) {
        lCall.Done(MStatus::kInvalidParameter, "no such origin");
        return MObject();
    }
    // Checked before the node is made: a refused base makes nothing.
    MStatus s = AddBase(0, nullptr, pBaseObject);
    if (!s) {
        lCall.Done(s);
        return MObject();
    }
    Host& lHost = H();
    const KindInfo* lKind = FindKind("blendShape");
    Node* n = lHost.CreateNode(lKind, lHost.DefaultName(lKind), 0);
    BlendData* lData = BlendOf(n->id, true);
    lData->origin = pOrigin;
    // The second pass has a real node id, so it repeats the checks and then connects. If that
    // fails the new node is deleted again, and mObject still holds its earlier value because it is
    // assigned after this point.
    s = AddBase(n->id, lData, pBaseObject);
    if (!s) {
        lHost.DeleteNodes({n->id});
        lCall.Done(s);
        return MObject();
    }
    mObject = Access::FromNode(n->id);
    lHost.Touch();
    lCall.Done(MStatus::kSuccess);
    return mObject;
}

MStatus MFnBlendShapeDeformer::addBaseObject(const MObject& pObject) {
    VESK_CALL("MFnBlendShapeDeformer::addBaseObject", nullptr);
    Node* n = BlendAttached(lCall, mObject);
    if (!n) return lCall.Status();
    MStatus s = AddBase(n->id, BlendOf(n->id, true), pObject);
    return lCall.Done(s);
}

MStatus MFnBlendShapeDeformer::getBaseObjects(MObjectArray& pObjects) const {
    VESK_CALL("MFnBlendShapeDeformer::getBaseObjects", nullptr);
    // Cleared before the handle is checked, so a failed call leaves an empty array and not old
    // contents.
    pObjects.clear();
    Node* n = BlendAttached(lCall, mObject);
    if (!n) return lCall.Status();
    // Bases whose node is gone are skipped, so a position in the result can differ from the base's
    // index in the deformer.
    if (BlendData* b = BlendOf(n->id, false))
        for (uint32_t lBase : b->bases)
            if (H().GetNode(lBase)) pObjects.append(Access::FromNode(lBase));
    return lCall.Done(MStatus::kSuccess);
}

MStatus MFnBlendShapeDeformer::addTarget(const MObject& pBaseObject, int pWeightIndex, const MObject& pTarget, double pFullWeight) {
    VESK_CALL("MFnBlendShapeDeformer::addTarget", nullptr);
    Node* n = BlendAttached(lCall, mObject);
    if (!n) return lCall.Status();
    Host& lHost = H();
    BlendData* b = BlendOf(n->id, true);
    uint32_t lBase = GeometryShape(pBaseObject);
    if (!lBase || std::find(b->bases.begin(), b->bases.end(), lBase) == b->bases.end())
        return lCall.Done(MStatus::kInvalidParameter, "not a base object of the blend shape");
    if (pWeightIndex < 0) return lCall.Done(MStatus::kInvalidParameter, "weight index below 0");
    // NaN, infinities and 0 are refused, but a negative full weight such as -1 is accepted.
    if (!std::isfinite(pFullWeight) || pFullWeight == 0.0) return lCall.Done(MStatus::kInvalidParameter, "the full weight must be finite and not 0");
    uint32_t lTarget = GeometryShape(pTarget);
    if (!lTarget || !SameGeometryKind(lBase, lTarget))
        return lCall.Done(MStatus::kInvalidParameter, "a target must be a shape of the base object's kind, with geometry");
    if (std::find(b->bases.begin(), b->bases.end(), lTarget) != b->bases.end())
        return lCall.Done(MStatus::kInvalidParameter, "a base object cannot be a target of its blend shape");
    auto lIt = b->weights.find(pWeightIndex);
    if (lIt != b->weights.end()) {
        for (const BlendTarget& t : lIt->second.targets) {
            // Conflicts count only for the same base and for targets that still exist. If weight 0
            // holds a target at 1.0, another at 1.0 for that base is refused, but one at 0.5, or
            // one at 1.0 for a different base, is accepted.
            if (t.base != lBase || !lHost.GetNode(t.target)) continue;
            if (t.target == lTarget) return lCall.Done(MStatus::kInvalidParameter, "the target is already on that weight");
            if (t.fullWeight == pFullWeight) return lCall.Done(MStatus::kInvalidParameter, "the weight has a target at that full weight");
        }
    }
    Plug lElement = NamedPlug(n->id, "weight", pWeightIndex);
    // A new weight starts at 0.0. Its element is written first, so if that fails no weight entry
    // is left without a value. The name comes from the target that opens the weight, and later
    // targets do not change it.
    if (lIt == b->weights.end()) {
        std::string lError;
        MStatus s = lHost.SetNumber(lElement, 0.0, &lError);
        if (!s) return lCall.Done(s.statusCode(), lError);
        lHost.NoteElement(lElement);
        lIt = b->weights.emplace(pWeightIndex, BlendWeight()).first;
        lIt->second.name = TargetName(lTarget);
    }
    // The entry refers to base and target by node id and holds no geometry, which is why readers
    // check that the target node still exists.
    BlendTarget t;
    t.base = lBase;
    t.target = lTarget;
    t.fullWeight = pFullWeight;
    lIt->second.targets.push_back(t);
    lHost.Touch();
    return lCall.Done(MStatus::kSuccess);
}

MStatus MFnBlendShapeDeformer::getTargets(const MObject& pBaseObject, int pWeightIndex, MObjectArray& pTargets) const {
    VESK_CALL("MFnBlendShapeDeformer::getTargets", nullptr);
    pTargets.clear();
    Node* n = BlendAttached(lCall, mObject);
    if (!n) return lCall.Status();
    BlendData* b = BlendOf(n->id, false);
    uint32_t lBase = GeometryShape(pBaseObject);
    if (!b || !lBase || std::find(b->bases.begin(), b->bases.end(), lBase) == b->bases.end())
        return lCall.Done(MStatus::kInvalidParameter, "not a base object of the blend shape");
    auto lIt = b->weights.find(pWeightIndex);
    if (lIt == b->weights.end()) return lCall.Done(MStatus::kInvalidParameter, "no weight of index " + std::to_string(pWeightIndex));
    // One weight can serve several bases, so targets of the others are filtered out, along with
    // those whose node is gone.
    for (const BlendTarget& t : lIt->second.targets)
        if (t.base == lBase && H().GetNode(t.target)) pTargets.append(Access::FromNode(t.target));
    return lCall.Done(MStatus::kSuccess);
}

unsigned MFnBlendShapeDeformer::numWeights(MStatus* pStatus) const {
    VESK_CALL("MFnBlendShapeDeformer::numWeights", pStatus);
    Node* n = BlendAttached(lCall, mObject);
    if (!n) return 0;
    BlendData* b = BlendOf(n->id, false);
    lCall.Done(MStatus::kSuccess);
    // This is a count, not an upper bound for indices: weights at 0 and 5 give 2. Use
    // weightIndexList to visit them.
    return b ? static_cast<unsigned>(b->weights.size()) : 0u;
}

MStatus MFnBlendShapeDeformer::weightIndexList(MIntArray& pIndices) const {
    VESK_CALL("MFnBlendShapeDeformer::weightIndexList", nullptr);
    pIndices.clear();
    Node* n = BlendAttached(lCall, mObject);
    if (!n) return lCall.Status();
    if (BlendData* b = BlendOf(n->id, false))
        for (const auto& w : b->weights) pIndices.append(w.first);
    return lCall.Done(MStatus::kSuccess);
}

float MFnBlendShapeDeformer::weight(unsigned pIndex, MStatus* pStatus) const {
    VESK_CALL("MFnBlendShapeDeformer::weight", pStatus);
    Node* n = BlendAttached(lCall, mObject);
    if (!n) return 0.0f;
    BlendData* b = BlendOf(n->id, false);
    // Weights are keyed by signed 32-bit index. The range test comes first because 0x80000000 and
    // above would not fit the cast that follows.
    if (!b || pIndex > 0x7FFFFFFFu || !b->weights.count(static_cast<int32_t>(pIndex))) {
        lCall.Done(MStatus::kInvalidParameter, "no weight of index " + std::to_string(pIndex));
        return 0.0f;
    }
    double v = 0.0;
    std::string lError;
    // Reads the value from the node's element, not from the blend data, which holds names and
    // targets.
    MStatus s = H().GetNumber(NamedPlug(n->id, "weight", static_cast<int32_t>(pIndex)), v, &lError);
    lCall.Done(s ? s : MStatus(s.statusCode(), lError));
    return static_cast<float>(v);
}

MStatus MFnBlendShapeDeformer::setWeight(unsigned pIndex, float pWeight) {
    VESK_CALL("MFnBlendShapeDeformer::setWeight", nullptr);
    Node* n = BlendAttached(lCall, mObject);
    if (!n) return lCall.Status();
    BlendData* b = BlendOf(n->id, false);
    if (!b || pIndex > 0x7FFFFFFFu || !b->weights.count(static_cast<int32_t>(pIndex)))
        return lCall.Done(MStatus::kInvalidParameter, "no weight of index " + std::to_string(pIndex));
    // Values are not clamped here, so -0.5 or 2 is passed on to SetNumber.
    if (!std::isfinite(pWeight)) return lCall.Done(MStatus::kInvalidParameter, "the weight must be finite");
    std::string lError;
    MStatus s = H().SetNumber(NamedPlug(n->id, "weight", static_cast<int32_t>(pIndex)), pWeight, &lError);
    return lCall.Done(s ? s : MStatus(s.statusCode(), lError));
}

MFnBlendShapeDeformer::Origin MFnBlendShapeDeformer::origin(MStatus* pStatus) const {
    VESK_CALL("MFnBlendShapeDeformer::origin", pStatus);
    Node* n = BlendAttached(lCall, mObject);
    // The local origin is also the answer on failure and for a node without blend data, so check
    // the status to tell a failure apart.
    if (!n) return kLocalOrigin;
    BlendData* b = BlendOf(n->id, false);
    lCall.Done(MStatus::kSuccess);
    return b && b->origin == kWorldOrigin ? kWorldOrigin : kLocalOrigin;
}
