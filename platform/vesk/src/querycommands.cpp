// The stand-in's own query commands, for batch runs and whoever reads their
// output: what the scene holds, one result line per item. They are not the
// host's commands; plug-ins never call them.
//
//   listNodes [-all]   every DAG node, depth first with children in order:
//                      "<full path> <kind>"; the startup cameras (persp, top,
//                      front, side and their shapes) only with -all
//   listMeshes         every mesh shape in the same order:
//                      "<full path> <points> points <polygons> polygons",
//                      then per deformer of its chain, first applied first,
//                      ", <kind> <name>" (a skin cluster with its influences
//                      in parentheses, by name)
//   listAnimation      "range <start> <end>" (the animation range in the
//                      user-interface time unit), then per animation curve
//                      "<curve> <driven plug> <keys> keys"
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "chain.h"
#include "geometry.h"
#include "host.h"
#include "vesk/mstring.h"
#include "vesk/munits.h"

namespace vesk {
namespace detail {

namespace {

// A top-level transform made by every new scene: one of the four camera
// names holding the camera shape named after it.
bool IsStartupCamera(const Host& pHost, const Node& pNode) {
    static const char* const kNames[] = {"persp", "top", "front", "side"};
    if (std::find(std::begin(kNames), std::end(kNames), pNode.name) == std::end(kNames)) return false;
    if (pNode.parents.size() != 1 || pNode.parents[0] != pHost.scene.world || pNode.children.size() != 1) return false;
    const Node* lShape = pHost.GetNode(pNode.children[0]);
    return lShape && lShape->kind->IsA(MFn::kCamera) && lShape->name == pNode.name + "Shape";
}

// Visits every DAG path below the world, depth first, children in order,
// with its full path name; no recursion, so deep chains work. Each path
// name is built from its parent's, so the work is the size of the names.
template <class Visit>
void WalkDag(Host& pHost, bool pStartupCameras, Visit pVisit) {
    Node* lWorld = pHost.World();
    if (!lWorld) return;
    std::vector<std::pair<uint32_t, std::string>> lTodo;
    auto lPush = [&](const Node& pParent, const std::string& pPath) {
        for (size_t k = pParent.children.size(); k-- > 0;) lTodo.emplace_back(pParent.children[k], pPath);
    };
    lPush(*lWorld, std::string());
    while (!lTodo.empty()) {
        uint32_t const lId = lTodo.back().first;
        std::string lPath = std::move(lTodo.back().second);
        lTodo.pop_back();
        Node* lNode = pHost.GetNode(lId);
        if (!lNode) continue;
        if (!pStartupCameras && lPath.empty() && IsStartupCamera(pHost, *lNode)) continue;
        lPath += "|" + lNode->name;
        pVisit(*lNode, lPath);
        lPush(*lNode, lPath);
    }
}

MStatus ListNodesCommand(Invocation& pCall, Value& pResult) {
    pResult.type = Value::kStringArray;
    WalkDag(H(), pCall.Has("all"), [&](const Node& pNode, const std::string& pPath) {
        pResult.sa.push_back(pPath + " " + pNode.kind->name);
    });
    return MStatus::kSuccess;
}

// The nodes feeding a skin cluster's "matrix" elements, by logical index.
std::string InfluenceNames(const Node& pSkin) {
    Host& lHost = H();
    std::vector<std::pair<int32_t, std::string>> lFound;
    for (uint32_t c : pSkin.conns) {
        const Connection& lConn = lHost.scene.conns[c];
        if (!lConn.alive || lConn.dstNode != pSkin.id || !lConn.dstAttr || lConn.dstAttr->longName != "matrix") continue;
        if (const Node* n = lHost.GetNode(lConn.srcNode)) lFound.emplace_back(lConn.dst.i0, n->name);
    }
    std::sort(lFound.begin(), lFound.end());
    std::string lOut;
    for (const auto& f : lFound) lOut += (lOut.empty() ? "" : " ") + f.second;
    return lOut;
}

MStatus ListMeshesCommand(Invocation&, Value& pResult) {
    pResult.type = Value::kStringArray;
    WalkDag(H(), true, [&](const Node& pNode, const std::string& pPath) {
        if (!pNode.kind->IsA(MFn::kMesh)) return;
        const MeshData* lMesh = MeshOf(pNode.id);
        size_t const lPoints = lMesh ? lMesh->points.size() : 0;
        size_t const lPolygons = lMesh ? lMesh->counts.size() : 0;
        std::string lLine = pPath + " " + std::to_string(lPoints) + " points " + std::to_string(lPolygons) + " polygons";
        std::vector<uint32_t> lChain = DeformersOf(pNode.id);
        for (auto lIt = lChain.rbegin(); lIt != lChain.rend(); ++lIt) {
            const Node* d = H().GetNode(*lIt);
            if (!d) continue;
            lLine += ", " + d->kind->name + " " + d->name;
            if (d->kind->IsA(MFn::kSkinCluster)) lLine += " (" + InfluenceNames(*d) + ")";
        }
        pResult.sa.push_back(lLine);
    });
    return MStatus::kSuccess;
}

MStatus ListAnimationCommand(Invocation&, Value& pResult) {
    Host& lHost = H();
    double const lUnit = MTime::SecondsPer(static_cast<MTime::Unit>(lHost.timeUnit));
    pResult.type = Value::kStringArray;
    pResult.sa.push_back("range " + MString::FormatDouble(lHost.minTime / lUnit) + " " +
                         MString::FormatDouble(lHost.maxTime / lUnit));
    for (const auto& lSlot : lHost.scene.nodes) {
        if (!lSlot || !lSlot->kind->IsA(MFn::kAnimCurve)) continue;
        std::string lDriven = "(nothing)";
        AttrPtr lOutput;
        uint32_t lOutputId;
        if (lHost.FindAttr(lSlot.get(), "output", lOutput, lOutputId)) {
            std::vector<const Connection*> lTargets = lHost.DestinationsOf(lHost.MakePlug(lSlot->id, lOutput, lOutputId));
            if (!lTargets.empty()) {
                const Connection* c = lTargets.front();
                lDriven = lHost.PlugName(Plug{c->dstNode, c->dstAttr, c->dst.attr, c->dst.i0, c->dst.i1}, true, false);
            }
        }
        pResult.sa.push_back(lSlot->name + " " + lDriven + " " + std::to_string(lHost.KeyOrderOf(lSlot->id).size()) + " keys");
    }
    return MStatus::kSuccess;
}

const std::vector<CommandSpec>& Specs() {
    static const std::vector<CommandSpec> sSpecs = {
        {"listNodes", {{"all", "a", "", false}}, false, 0, 0, ListNodesCommand},
        {"listMeshes", {}, false, 0, 0, ListMeshesCommand},
        {"listAnimation", {}, false, 0, 0, ListAnimationCommand},
    };
    return sSpecs;
}

}  // namespace

void AddQueryCommands(Host& pHost) { AddBuiltinCommands(pHost, Specs()); }

}  // namespace detail
}  // namespace vesk
