// Skinning commands: "newSkinCluster" and "skinPercent".
#include <algorithm>
#include <cmath>
#include <sstream>

#include "chain.h"
#include "geometry.h"
#include "skin.h"

namespace vesk {
namespace detail {

namespace {

// Like LeafPlug of the other command set, but with an element index: -1 addresses an attribute
// that is not indexed, 0 or more an element of an array attribute. A second index, where needed,
// is set by the caller in i1. On failure pPlug is left as it was.
bool PlugOf(uint32_t pNode, const char* pName, int32_t pIndex, Plug& pPlug) {
    Host& lHost = H();
    Node* n = lHost.GetNode(pNode);
    AttrPtr lAttr;
    uint32_t lId = 0;
    if (!n || !lHost.FindAttr(n, pName, lAttr, lId)) return false;
    pPlug = lHost.MakePlug(pNode, lAttr, lId);
    pPlug.i0 = pIndex;
    return true;
}

// Drops everything up to the last colon, so that companion nodes such as "<name>Set" are named
// without repeating the namespace.
std::string ShortNameOf(const Node* pNode) {
    size_t lColon = pNode->name.rfind(':');
    return lColon == std::string::npos ? pNode->name : pNode->name.substr(lColon + 1);
}

// Whether a bind pose ("bindPose" on) holds pNode already (a destination
// of its "message"); a rest pose does not count.
bool InSomeBindPose(uint32_t pNode) {
    // Walks every node that the "message" plug feeds and stops at the first pose whose "bindPose"
    // is not zero. NewSkinClusterCommand makes such a connection for each member it adds, so a
    // later bind finds those joints held and does not pose them twice.
    Host& lHost = H();
    Plug lMessage;
    if (!PlugOf(pNode, "message", -1, lMessage)) return false;
    for (const Connection* c : lHost.DestinationsOf(lMessage)) {
        Node* d = lHost.GetNode(c->dstNode);
        Plug lBind;
        if (!d || !d->kind->IsA(MFn::kDagPose) || !PlugOf(d->id, "bindPose", -1, lBind)) continue;
        double lOn = 0.0;
        if (lHost.GetNumber(lBind, lOn, nullptr) && lOn != 0.0) return true;
    }
    return false;
}

// The skin cluster in a shape's deformer chain, 0 when none.
uint32_t SkinOfShape(uint32_t pShape) {
    // Returns the first skin cluster in the order of DeformersOf. Other deformers in the chain are
    // passed over, so a shape with just a cluster on it can still be bound.
    for (uint32_t d : DeformersOf(pShape)) {
        Node* n = H().GetNode(d);
        if (n && n->kind->IsA(MFn::kSkinCluster)) return d;
    }
    return 0;
}

// "newSkinCluster "-toSelectedBones [-mi n] [-dr d]"": binds the selected
// geometry (one mesh or surface, whole or by components) to the selected
// joints, in selection order. Makes the skin cluster, its "matrix" and
// "bindPreMatrix" elements, "geomMatrix", a bind pose for the joints and
// their ancestors that are in no pose yet, and weight 1 from the nearest
// joint at every point.
MStatus NewSkinClusterCommand(Invocation& pCall, Value& pResult) {
    Host& lHost = H();
    // The options arrive inside one string argument, not as flags of the command, so they are
    // split at white space and parsed here. That is why this command's entry in the table has no
    // flags.
    std::istringstream lWords(pCall.positional[0].Text());
    std::string w;
    bool lToBones = false;
    int64_t lMax = 5;
    double lDropoff = 4.0;
    while (lWords >> w) {
        if (w == "-toSelectedBones" || w == "-tsb") {
            lToBones = true;
        } else if (w == "-mi" || w == "-dr") {
            std::string v;
            char* lEnd = nullptr;
            if (!(lWords >> v)) return pCall.Fail(MStatus::kInvalidParameter, "Missing value for " + w);
            double d = std::strtod(v.c_str(), &lEnd);
            // The whole word must be a number: "5x" leaves lEnd on the "x" and is refused, as are
            // infinities, NaN and negative values. For -mi a fraction is cut off, so 2.7 becomes
            // 2.
            if (!lEnd || *lEnd || !std::isfinite(d) || d < 0) return pCall.Fail(MStatus::kInvalidParameter, "Invalid value for " + w + ": " + v);
            if (w == "-mi") lMax = static_cast<int64_t>(d); else lDropoff = d;
        } else {
            return pCall.Fail(MStatus::kInvalidParameter, "Invalid flag: " + w);
        }
    }
    if (!lToBones) return pCall.Fail(MStatus::kInvalidParameter, "Only -toSelectedBones is supported");
    std::vector<uint32_t> lJoints;
    uint32_t lShape = 0;
    MDagPath lShapePath;
    for (const SelectionItem& lItem : lHost.scene.selection) {
        Node* n = lHost.GetNode(lItem.node);
        if (!n) continue;
        if (n->kind->IsA(MFn::kJoint)) {
            // Selection order decides the influence index of a joint. Joints already listed are
            // skipped, because a repeated one would get two indices in the skin cluster.
            if (std::find(lJoints.begin(), lJoints.end(), n->id) == lJoints.end()) lJoints.push_back(n->id);
            continue;
        }
        uint32_t s = ShapeOfKind(n->id, MFn::kMesh);
        if (!s) s = ShapeOfKind(n->id, MFn::kNurbsSurface);
        if (!s) continue;
        // Several selected items may lead to the same shape, for example two groups of its
        // vertices; a second, different shape is an error. Items that are neither joints nor
        // geometry were skipped above.
        if (lShape && lShape != s) return pCall.Fail(MStatus::kInvalidParameter, "More than one geometry is selected");
        lShape = s;
        lShapePath = lItem.path;
    }
    if (lJoints.empty()) return pCall.Fail(MStatus::kInvalidParameter, "No joints are selected");
    if (!lShape) return pCall.Fail(MStatus::kInvalidParameter, "No geometry is selected");
    // The last of the checks that need no new node. Up to here nothing has been created, so these
    // failures need no cleaning up.
    if (SkinOfShape(lShape)) return pCall.Fail(MStatus::kInvalidParameter, "The geometry is already bound to a skin cluster");
    PathLink* lLink = Access::Link(lShapePath);
    // The selected path may end at the transform and not at the shape. The shape's first path is
    // used then. lLink is fetched again from lShapePath after the Release, so lShapePath has to
    // stay alive as long as lLink is used.
    if (!lLink || lLink->node != lShape) {
        lLink = lHost.FirstPath(lShape);
        lShapePath = Access::FromLink(lLink);
        Release(lLink);
        lLink = Access::Link(lShapePath);
    }
    // This one matrix serves twice: it is stored as "geomMatrix" and later carries the points into
    // world space for the distance test. Both must use the same placement or the weights would not
    // fit the bind.
    MMatrix lGeom = lHost.PathMatrix(lLink, false);

    Node* lSkin = lHost.CreateNode(FindKind("skinCluster"), "skinCluster1", 0);
    std::string lError;
    // Used while the skin cluster is the only node made so far, so deleting it is enough to take
    // the command back.
    auto lUndo = [&](const std::string& pText) {
        lHost.DeleteNodes({lSkin->id});
        return pCall.Fail(MStatus::kFailure, pText);
    };
    Plug p, q;
    if (!AppendDeformer(lSkin->id, 0, lShape, &lError)) return lUndo("Cannot connect the skin cluster to its geometry: " + lError);
    PlugOf(lSkin->id, "geomMatrix", -1, p);
    lHost.SetMatrix(p, lGeom, &lError);
    PlugOf(lSkin->id, "maxInfluences", -1, p);
    lHost.SetNumber(p, static_cast<double>(lMax), &lError);
    PlugOf(lSkin->id, "dropoffRate", -1, p);
    lHost.SetNumber(p, lDropoff, &lError);
    std::vector<MMatrix> lWorld;
    // The position i in lJoints is the influence index everywhere: in "matrix", in
    // "bindPreMatrix", in lWorld and in the weights set at the end. Changing the order in one
    // place would tie weights to the wrong joint.
    for (size_t i = 0; i < lJoints.size(); ++i) {
        PathLink* j = lHost.FirstPath(lJoints[i]);
        lWorld.push_back(lHost.PathMatrix(j, true));
        Release(j);
        if (!PlugOf(lJoints[i], "worldMatrix", 0, p) || !PlugOf(lSkin->id, "matrix", static_cast<int32_t>(i), q) || !lHost.Connect(p, q, &lError))
            return lUndo("Cannot connect the influence: " + lError);
        PlugOf(lSkin->id, "bindPreMatrix", static_cast<int32_t>(i), p);
        // The inverse of the joint's world matrix at bind time. Multiplied by the still unchanged
        // joint matrix it gives the identity, so binding does not move the geometry; a joint at x
        // = 3 contributes a shift of -3 here that its own matrix cancels.
        lHost.SetMatrix(p, lWorld.back().inverse(), &lError);
        lHost.NoteElement(p);
    }
    // The bind pose: joints and their ancestors not held by a bind pose yet.
    std::vector<uint32_t> lMembers;
    // Climbs from each joint through its first parent to the world. With a hip above a knee and
    // the knee selected, the list becomes knee, hip. A node already listed or already in a bind
    // pose is not added, but the climb goes on, as nodes above it may still be missing.
    for (uint32_t j : lJoints)
        for (uint32_t a = j; a && a != lHost.scene.world;) {
            Node* n = lHost.GetNode(a);
            if (!n || n->kind->world) break;
            if (std::find(lMembers.begin(), lMembers.end(), a) == lMembers.end() && !InSomeBindPose(a)) lMembers.push_back(a);
            a = n->parents.empty() ? 0 : n->parents[0];
        }
    // If every joint and ancestor is held by a bind pose already, no new pose node is made.
    if (!lMembers.empty()) {
        Node* lPose = lHost.CreateNode(FindKind("dagPose"), "bindPose1", 0);
        PlugOf(lPose->id, "bindPose", -1, p);
        lHost.SetNumber(p, 1.0, &lError);
        for (size_t i = 0; i < lMembers.size(); ++i) {
            // One index ties a member to its matrices: "members", "worldMatrix" and "xformMatrix"
            // at k all belong to lMembers[i].
            int32_t k = static_cast<int32_t>(i);
            PathLink* l = lHost.FirstPath(lMembers[i]);
            MMatrix lMatrix = lHost.PathMatrix(l, true);
            Release(l);
            if (PlugOf(lMembers[i], "message", -1, p) && PlugOf(lPose->id, "members", k, q)) lHost.Connect(p, q, &lError);
            PlugOf(lPose->id, "worldMatrix", k, p);
            lHost.SetMatrix(p, lMatrix, &lError);
            lHost.NoteElement(p);
            PlugOf(lPose->id, "xformMatrix", k, p);
            // The pose keeps the member's local matrix next to its world matrix, both taken at the
            // moment of binding.
            lHost.SetMatrix(p, lHost.LocalMatrix(lMembers[i]), &lError);
            lHost.NoteElement(p);
        }
    }
    // Weight 1 from the nearest joint (world space).
    SkinData* lData = SkinOf(lSkin->id, true);
    std::vector<std::array<double, 4>> lPoints;
    // Mesh points are tried first, then the control points of a surface. The position in this list
    // is the point number under which the weight is stored; skinPercent and percent use the same
    // numbering for surfaces, u * cvsV + v.
    if (MeshData* m = MeshOf(lShape)) lPoints = m->points;
    else if (SurfaceData* s = SurfaceOf(lShape)) lPoints = s->cvs;
    std::vector<std::vector<std::pair<int32_t, double>>> lByJoint(lJoints.size());
    for (size_t v = 0; v < lPoints.size(); ++v) {
        double x = lPoints[v][0], y = lPoints[v][1], z = lPoints[v][2];
        // Row-vector convention: the point multiplies from the left and the translation sits in
        // row 3. With a geometry moved by 2 in x and otherwise unturned, the point (1, 0, 0) gives
        // wx = 1 * 1 + 2 = 3.
        double wx = x * lGeom(0, 0) + y * lGeom(1, 0) + z * lGeom(2, 0) + lGeom(3, 0);
        double wy = x * lGeom(0, 1) + y * lGeom(1, 1) + z * lGeom(2, 1) + lGeom(3, 1);
        double wz = x * lGeom(0, 2) + y * lGeom(1, 2) + z * lGeom(2, 2) + lGeom(3, 2);
        size_t lBest = 0;
        double lBestDistance = 0.0;
        for (size_t j = 0; j < lWorld.size(); ++j) {
            double dx = wx - lWorld[j](3, 0), dy = wy - lWorld[j](3, 1), dz = wz - lWorld[j](3, 2);
            double d = dx * dx + dy * dy + dz * dz;
            // Squared distances are enough to find the nearest joint, so no root is taken. The
            // first joint sets the starting value, and the strict comparison keeps the earlier
            // joint on a tie: with joints at x = 0 and x = 4, a point at x = 2 measures 4 to both
            // and goes to joint 0.
            if (j == 0 || d < lBestDistance) {
                lBest = j;
                lBestDistance = d;
            }
        }
        lByJoint[lBest].emplace_back(static_cast<int32_t>(v), 1.0);
    }
    // Joints that won no point are passed too, with an empty list. Each point appears in exactly
    // one list with weight 1, so its weights already sum to 1 whatever -mi says.
    for (size_t j = 0; j < lJoints.size(); ++j) SetSkinWeights(*lData, static_cast<int32_t>(j), lByJoint[j]);
    lHost.Touch();
    pResult.type = Value::kStringArray;
    pResult.sa = {lSkin->name};
    return MStatus::kSuccess;
}

// "skinPercent [-prw limit] [-normalize b] [-tv influence weight]... skin [points...]":
// the points named, else the skin's points in the selection (whole
// geometry for the shape itself). -prw drops weights below the limit,
// -tv sets an influence's weight (the others scaled to the rest),
// -normalize true scales each point's weights to sum 1.
MStatus SkinPercentCommand(Invocation& pCall, Value&) {
    Host& lHost = H();
    uint32_t lSkin = 0;
    std::string lError;
    MStatus s = lHost.ResolveNode(pCall.positional[0].Text(), lSkin, nullptr, &lError);
    if (!s) return pCall.Fail(s.statusCode(), lError);
    Node* lNode = lHost.GetNode(lSkin);
    if (!lNode->kind->IsA(MFn::kSkinCluster)) return pCall.Fail(MStatus::kInvalidParameter, "Not a skin cluster: " + lNode->name);
    uint32_t lShape = 0;
    // One call delivers both the number of points and the shape that the skin cluster deforms; the
    // items are compared with that shape below.
    int32_t lCount = SkinPointCount(lSkin, &lShape);
    std::vector<SelectionItem> lItems;
    for (size_t k = 1; k < pCall.positional.size(); ++k) {
        SelectionItem lItem;
        // Two answers come back: the return value says whether the text is a component at all, and
        // s whether that component could be resolved. Text that is no component is tried as a node
        // name, which is how a whole shape can be given.
        if (ResolveComponent(pCall.positional[k].Text(), lItem.node, lItem.path, lItem.component, s, &lError)) {
            if (!s) return pCall.Fail(s.statusCode(), lError);
        } else {
            s = lHost.ResolveNode(pCall.positional[k].Text(), lItem.node, &lItem.path, &lError);
            if (!s) return pCall.Fail(s.statusCode(), lError);
        }
        lItems.push_back(lItem);
    }
    // The selection is used when nothing but the skin cluster is named. It is not merged with
    // named points.
    if (pCall.positional.size() == 1) lItems = lHost.scene.selection;
    std::vector<int32_t> lPoints;
    bool lAny = false;
    for (const SelectionItem& lItem : lItems) {
        uint32_t n = lItem.node;
        if (n != lShape && ShapeOfKind(n, MFn::kMesh) != lShape && ShapeOfKind(n, MFn::kNurbsSurface) != lShape) {
            // A foreign item is an error when it was named but is passed over when it comes from
            // the selection, so joints selected together with the points do no harm.
            if (pCall.positional.size() > 1) return pCall.Fail(MStatus::kInvalidParameter, "Not the skin cluster's geometry");
            continue;
        }
        lAny = true;
        const std::shared_ptr<ObjectBody>& b = Access::Body(lItem.component);
        // No component means the whole geometry. The points collected so far are dropped and the
        // search ends, since the empty list is filled with all points further down.
        if (!b) {
            lPoints.clear();
            break;
        }
        SurfaceData* lSurface = SurfaceOf(lShape);
        if (b->componentType == MFn::kDoubleIndexedComponent && lSurface)
            for (size_t i = 0; i + 1 < b->indices.size(); i += 2) lPoints.push_back(b->indices[i] * lSurface->cvsV + b->indices[i + 1]);
        else
            lPoints.insert(lPoints.end(), b->indices.begin(), b->indices.end());
    }
    if (!lAny) return pCall.Fail(MStatus::kInvalidParameter, "No points of the skin cluster's geometry are given or selected");
    if (lPoints.empty())
        for (int32_t i = 0; i < lCount; ++i) lPoints.push_back(i);
    // Overlapping items can name a point more than once. Sorting first is needed because unique
    // removes just neighbouring duplicates: 3, 1, 3 becomes 1, 3.
    std::sort(lPoints.begin(), lPoints.end());
    lPoints.erase(std::unique(lPoints.begin(), lPoints.end()), lPoints.end());
    SkinData* lData = SkinOf(lSkin, true);
    if (const ParsedFlag* f = pCall.Get("pruneWeights")) {
        double lLimit = f->args[0].Number();
        if (!std::isfinite(lLimit)) return pCall.Fail(MStatus::kInvalidParameter, "-prw needs a finite number");
        // One mark per point, so that the loop over all influences can test a point directly
        // instead of searching lPoints each time.
        std::vector<char> lChosen(static_cast<size_t>(lCount), 0);
        for (int32_t p : lPoints) lChosen[static_cast<size_t>(p)] = 1;
        for (auto& e : lData->influences) {
            SkinInfluence lKept;
            for (size_t k = 0; k < e.second.points.size(); ++k) {
                int32_t p = e.second.points[k];
                // Drops a weight when its point was chosen and the weight lies strictly below the
                // limit: with a limit of 0.1, 0.05 goes and 0.1 stays. Points not chosen keep
                // their weights, as do entries with a number beyond the point count.
                if (p < lCount && lChosen[static_cast<size_t>(p)] && e.second.weights[k] < lLimit) continue;
                // Points and weights are parallel arrays, so both are extended together to keep
                // each weight with its point.
                lKept.points.push_back(p);
                lKept.weights.push_back(e.second.weights[k]);
            }
            e.second = std::move(lKept);
        }
    }
    bool lNormalize = false;
    if (const ParsedFlag* f = pCall.Get("normalize")) ToBool(f->args[0], lNormalize);
    // Comes after the pruning so that the weights left over are the ones scaled. If 0.05, 0.45 and
    // 0.5 are pruned at 0.1, the sum is 0.95 and the remaining two become about 0.474 and 0.526.
    if (lNormalize) NormalizeSkin(*lData, lCount, lPoints);
    lHost.Touch();
    return MStatus::kSuccess;
}

// "cluster -n name [-rel] [-bf] [-bs x] [-wn node node]": a cluster and
// its deformer set ("<name>Set", fed by the cluster's "message"). With -wn
// the node is the weighted node as it is: its "worldMatrix" feeds the
// cluster's "matrix" and nothing is added under it. Without, a new
// transform "<name>Handle" holds a cluster handle shape whose
// "clusterTransforms" feeds the cluster. Answers the cluster and the
// weighted node. Geometry joins through "percent".
MStatus ClusterCommand(Invocation& pCall, Value& pResult) {
    Host& lHost = H();
    std::string lName = pCall.Has("name") ? pCall.Get("name")->args[0].Text() : "cluster1";
    if (lName.empty()) return pCall.Fail(MStatus::kInvalidParameter, "The cluster name is empty");
    uint32_t lWeighted = 0;
    if (const ParsedFlag* f = pCall.Get("weightedNode")) {
        std::string lError;
        uint32_t lOther = 0;
        MStatus s = lHost.ResolveNode(f->args[0].Text(), lWeighted, nullptr, &lError);
        if (s) s = lHost.ResolveNode(f->args[1].Text(), lOther, nullptr, &lError);
        if (!s) return pCall.Fail(s.statusCode(), lError);
        Node* w = lHost.GetNode(lWeighted);
        // The flag takes two names, and both must lead to the same transform. This is settled
        // before any node is made, so a wrong -wn leaves the scene as it was.
        if (lOther != lWeighted || !w->kind->IsA(MFn::kTransform))
            return pCall.Fail(MStatus::kInvalidParameter, "-wn takes one transform twice");
    }
    Node* lCluster = lHost.CreateNode(FindKind("cluster"), lName, 0);
    // The set's name comes from the cluster node itself and not from lName, so it follows the name
    // the node really got. The handle below is named in the same way.
    Node* lSet = lHost.CreateNode(FindKind("deformerSet"), ShortNameOf(lCluster) + "Set", 0);
    std::string lError;
    Plug p, q;
    PlugOf(lCluster->id, "message", -1, p);
    PlugOf(lSet->id, "usedBy", 0, q);
    lHost.Connect(p, q, &lError);
    PlugOf(lCluster->id, "relative", -1, p);
    lHost.SetNumber(p, pCall.Has("relative") ? 1.0 : 0.0, &lError);
    // A non-zero lWeighted is the sign that -wn was given. The other branch fills it with the new
    // handle transform, so the result can name the weighted node from one variable in both cases.
    if (lWeighted) {
        PlugOf(lWeighted, "worldMatrix", 0, p);
        PlugOf(lCluster->id, "matrix", -1, q);
        lHost.Connect(p, q, &lError);
    } else {
        lWeighted = lHost.CreateNode(FindKind("transform"), ShortNameOf(lCluster) + "Handle", 0)->id;
        Node* w = lHost.GetNode(lWeighted);
        Node* lHandle = lHost.CreateNode(FindKind("clusterHandle"), ShortNameOf(w) + "Shape", lWeighted);
        // The handle's transforms go to "clusterXforms", whereas a weighted node given by the user
        // feeds "matrix". One cluster gets one of the two connections here, not both.
        PlugOf(lHandle->id, "clusterTransforms", 0, p);
        PlugOf(lCluster->id, "clusterXforms", -1, q);
        lHost.Connect(p, q, &lError);
    }
    lHost.Touch();
    pResult.type = Value::kStringArray;
    pResult.sa = {lCluster->name, lHost.GetNode(lWeighted)->name};
    return MStatus::kSuccess;
}

// "percent -v w cluster points...": the weight of each point named
// ("a.vtx[..]", "a.cv[..][..]") in the cluster's "weightList[g].weights".
// A geometry new to the cluster joins it: "outputGeometry[g]" goes last
// in the shape's deformer chain, "input[g].groupId" is g + 1.
MStatus PercentCommand(Invocation& pCall, Value&) {
    Host& lHost = H();
    const ParsedFlag* f = pCall.Get("value");
    if (!f) return pCall.Fail(MStatus::kInvalidParameter, "percent needs -v");
    double lWeight = f->args[0].Number();
    if (!std::isfinite(lWeight)) return pCall.Fail(MStatus::kInvalidParameter, "The weight must be finite");
    uint32_t lCluster = 0;
    std::string lError;
    MStatus s = lHost.ResolveNode(pCall.positional[0].Text(), lCluster, nullptr, &lError);
    if (!s) return pCall.Fail(s.statusCode(), lError);
    if (!lHost.GetNode(lCluster)->kind->IsA(MFn::kCluster)) return pCall.Fail(MStatus::kInvalidParameter, "Not a cluster: " + pCall.positional[0].Text());
    // The points of one argument, already flattened to point numbers, with the shape they belong
    // to.
    struct Target {
        uint32_t shape;
        std::vector<int32_t> points;
    };
    std::vector<Target> lTargets;
    // All arguments are resolved before the cluster is touched, so a misspelt name late in the
    // list does not leave the earlier points weighted.
    for (size_t k = 1; k < pCall.positional.size(); ++k) {
        SelectionItem lItem;
        if (!ResolveComponent(pCall.positional[k].Text(), lItem.node, lItem.path, lItem.component, s, &lError))
            return pCall.Fail(MStatus::kInvalidParameter, "Not a component: " + pCall.positional[k].Text());
        if (!s) return pCall.Fail(s.statusCode(), lError);
        const std::shared_ptr<ObjectBody>& b = Access::Body(lItem.component);
        Target t{lItem.node, {}};
        SurfaceData* lSurface = SurfaceOf(lItem.node);
        // The kind of shape decides how the indices are read: pairs of u and v for a surface,
        // plain point numbers otherwise.
        if (lSurface)
            for (size_t i = 0; i + 1 < b->indices.size(); i += 2) t.points.push_back(b->indices[i] * lSurface->cvsV + b->indices[i + 1]);
        else
            t.points = b->indices;
        lTargets.push_back(std::move(t));
    }
    if (lTargets.empty()) return pCall.Fail(MStatus::kInvalidParameter, "percent needs points");
    for (const Target& t : lTargets) {
        // The geometry's index in the cluster, joining it when new.
        int32_t g = -1, lNext = 0;
        Plug lOut;
        PlugOf(lCluster, "outputGeometry", -1, lOut);
        // The connections are read afresh for each target. If two arguments name points of the
        // same new shape, the first one joins it and the second finds it already there, so it does
        // not join twice.
        for (uint32_t k : lHost.GetNode(lCluster)->conns) {
            const Connection& c = lHost.scene.conns[k];
            if (!c.alive || c.srcNode != lCluster || c.src.attr != lOut.attrId) continue;
            // One more than the highest output index in use. With outputs 0 and 2 connected lNext
            // is 3; the gap at 1 is not filled, so an existing geometry keeps its index and its
            // weights.
            lNext = std::max(lNext, c.src.i0 + 1);
            if (ShapeDownstream(lCluster, c.src.i0) == t.shape) g = c.src.i0;
        }
        if (g < 0) {
            Plug p;
            // Tested before AppendDeformer so that a shape without a geometry input is refused
            // before the deformer chain is changed.
            if (GeometryInputOf(t.shape).IsNull()) return pCall.Fail(MStatus::kInvalidParameter, "Not a mesh or surface: " + lHost.GetNode(t.shape)->name);
            if (!AppendDeformer(lCluster, lNext, t.shape, &lError)) return pCall.Fail(MStatus::kFailure, lError);
            g = lNext;
            PlugOf(lCluster, "groupId", g, p);
            lHost.SetNumber(p, g + 1.0, &lError);
        }
        Plug w;
        // The weights have two indices: i0 selects the geometry within the cluster, and i1, set in
        // the loop, the point within that geometry.
        PlugOf(lCluster, "weights", g, w);
        for (int32_t v : t.points) {
            w.i1 = v;
            if (!lHost.SetNumber(w, lWeight, &lError)) return pCall.Fail(MStatus::kFailure, lError);
        }
    }
    lHost.Touch();
    return MStatus::kSuccess;
}

}  // namespace

void AddSlice3Commands(Host& pHost) {
    // An empty argument string marks a flag that is simply present or absent, such as -relative,
    // which is why ClusterCommand asks for it with Has. "percent" requires one positional argument
    // here, the cluster, and checks for points itself so that it can give its own message.
    static const std::vector<CommandSpec> sSpecs = {
        {"newSkinCluster", {}, false, 1, 1, NewSkinClusterCommand},
        {"skinPercent", {{"pruneWeights", "prw", "d", false}, {"normalize", "nrm", "b", false}}, false, 1, -1, SkinPercentCommand},
        {"cluster",
         {{"name", "n", "s", false}, {"relative", "rel", "", false}, {"before", "bf", "", false}, {"bindState", "bs", "d", false},
          {"weightedNode", "wn", "ss", false}},
         false, 0, 0, ClusterCommand},
        {"percent", {{"value", "v", "d", false}}, false, 1, -1, PercentCommand},
    };
    AddBuiltinCommands(pHost, sSpecs);
}

}  // namespace detail
}  // namespace vesk
