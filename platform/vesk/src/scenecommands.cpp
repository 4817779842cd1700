// Scene commands of the command language.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "host.h"
#include "mathutil.h"
#include "vesk/mfnattribute.h"
#include "vesk/mpxfiletranslator.h"
#include "vesk/munits.h"

namespace vesk {
namespace detail {

namespace {

// Carries out the scene commands: creating, deleting, parenting, selecting and listing nodes,
// reading and writing attributes, and handling namespaces, files, units, time, baking and
// plug-ins. A handler gets a parsed Invocation, works on the shared Host that h() returns, and
// puts its answer, if it has one, into the Value passed in; errors go back through pCall.Fail.
// Names turn into nodes or plugs through the host's Resolve functions, and some commands fall back
// to the selection through Targets. Numbers are held in internal units and converted to the host's
// current units only on the way in or out. The Specs table ties command words to flags, argument
// counts and handlers, and AddSceneCommands enters it into a host's command map.
Host& h() { return H(); }

// Internal value of a unit attribute from user-interface units, and back.
double UiScale(const AttrDef* pAttr) {
    // The result is a factor: multiply by it to go from user units to internal ones, divide to go
    // back. Attributes without a unit get 1.0, so callers can apply it without testing the kind
    // first.
    if (pAttr->kind != AttrKind::kUnit) return 1.0;
    Host& lHost = h();
    switch (pAttr->dataType) {
    // Distances are held in centimeters, so with inches as the current unit the factor is 2.54:
    // setting 2 stores 5.08, and reading 5.08 gives 2 again.
    case MFnUnitAttribute::kDistance: return MDistance::CentimetersPer(static_cast<MDistance::Unit>(lHost.distanceUnit));
    // Angles are held in radians. With degrees current the factor is about 0.0174533, so 90 is
    // stored as about 1.5708.
    case MFnUnitAttribute::kAngle: return MAngle::RadiansPer(static_cast<MAngle::Unit>(lHost.angleUnit));
    case MFnUnitAttribute::kTime: return MTime::SecondsPer(static_cast<MTime::Unit>(lHost.timeUnit));
    default: return 1.0;
    }
}

// The nodes named, or the selection when none is named.
MStatus Targets(Invocation& pCall, size_t pFirst, std::vector<SelectionItem>& pOut) {
    Host& lHost = h();
    // The selection stands in only when there are no names from pFirst on. It may itself be empty,
    // and that still counts as success, so a caller that needs at least one target has to test
    // pOut itself.
    if (pCall.positional.size() <= pFirst) {
        pOut = lHost.scene.selection;
        return MStatus::kSuccess;
    }
    // Names are resolved in the order given and nothing is merged, so a name given twice yields
    // two items. The first name that fails ends the whole call with an error.
    for (size_t k = pFirst; k < pCall.positional.size(); ++k) {
        SelectionItem lItem;
        std::string lError;
        MStatus lStatus;
        // The returned bool and lStatus answer different questions. True means the text was dealt
        // with as a component, and lStatus then tells whether that worked; false sends the text on
        // to the plain node lookup below.
        if (ResolveComponent(pCall.positional[k].Text(), lItem.node, lItem.path, lItem.component, lStatus, &lError)) {
            if (!lStatus) return pCall.Fail(lStatus.statusCode(), lError);
            pOut.push_back(lItem);
            continue;
        }
        lStatus = lHost.ResolveNode(pCall.positional[k].Text(), lItem.node, &lItem.path, &lError);
        if (!lStatus) return pCall.Fail(lStatus.statusCode(), lError);
        pOut.push_back(lItem);
    }
    return MStatus::kSuccess;
}

// Gives the name to show for a node: the bare name for a node outside the DAG, otherwise a full or
// partial path name. With an empty path it uses the node's first path, and a node that no longer
// exists gives an empty string.
std::string DisplayName(uint32_t pNode, const MDagPath& pPath, bool pLong) {
    Host& lHost = h();
    Node* lNode = lHost.GetNode(pNode);
    if (!lNode) return std::string();
    if (!lNode->kind->dag) return lNode->name;
    PathLink* lLink = Access::Link(pPath);
    // Tracks who owns the link. One taken from pPath still belongs to that path, while one from
    // FirstPath comes with a reference that has to be released here; releasing the borrowed one
    // would take away a reference the path still counts on.
    bool lOwn = false;
    if (!lLink) {
        lLink = lHost.FirstPath(pNode);
        lOwn = true;
    }
    std::string lName = pLong ? lHost.FullPathName(lLink) : lHost.PartialPathName(lLink);
    if (lOwn) Release(lLink);
    return lName;
}

// ---- createNode, rename, delete, parent -------------------------------------------

MStatus CreateNodeCommand(Invocation& pCall, Value& pResult) {
    Host& lHost = h();
    std::string lType = pCall.positional[0].Text();
    const KindInfo* lKind = FindKind(lType);
    // Kinds that exist but are not marked creatable get the same message as unknown ones.
    if (!lKind || !lKind->creatable) return pCall.Fail(MStatus::kInvalidParameter, "Unknown object type: " + lType);
    std::string lName = pCall.Has("name") ? pCall.Get("name")->args[0].s : std::string();
    // 0 stands for no parent given. It stays 0 without -parent, and the shape case below tests for
    // exactly that.
    uint32_t lParent = 0;
    if (pCall.Has("parent")) {
        if (!lKind->dag) return pCall.Fail(MStatus::kInvalidParameter, lType + " is not a DAG node kind");
        std::string lError;
        MStatus lStatus = lHost.ResolveNode(pCall.Get("parent")->args[0].s, lParent, nullptr, &lError);
        if (!lStatus) return pCall.Fail(lStatus.statusCode(), lError);
        Node* lParentNode = lHost.GetNode(lParent);
        // A parent must be a DAG node that is not a shape. The check runs before anything is
        // created, so a refused call leaves no new node behind.
        if (!lParentNode->kind->dag || lParentNode->kind->shape) return pCall.Fail(MStatus::kInvalidParameter, "Cannot parent under " + lParentNode->name);
    }
    // A shape cannot stand on its own, so without -parent a transform is made first and the shape
    // goes under it. The empty name leaves the naming of that transform to the host.
    if (lKind->shape && lParent == 0) lParent = lHost.CreateNode(FindKind("transform"), std::string(), 0)->id;
    Node* lNode = lHost.CreateNode(lKind, lName, lParent);
    // The new node replaces the whole selection unless -skipSelect is given. For a shape with an
    // automatic transform it is the shape that gets selected.
    if (!pCall.Has("skipSelect")) {
        lHost.scene.selection.clear();
        SelectionItem lItem;
        lItem.node = lNode->id;
        // FirstPath hands over a reference and the MDagPath made from it holds its own, so the
        // extra one is released right after. The comma keeps both steps under the one if, which
        // leaves the path empty for nodes outside the DAG.
        if (lKind->dag) lItem.path = Access::FromLink(lHost.FirstPath(lNode->id)), Release(Access::Link(lItem.path));
        lHost.scene.selection.push_back(lItem);
    }
    // The answer is read from the node, not from -name, because the name is optional and the
    // caller needs the one the node really has.
    pResult = Value::String(lNode->name);
    return MStatus::kSuccess;
}

// Resolves the first argument to a node and hands the second to Host::Rename. The result is the
// name Rename returns, which callers should use from then on in place of the one they asked for.
MStatus RenameCommand(Invocation& pCall, Value& pResult) {
    Host& lHost = h();
    uint32_t lNode = 0;
    std::string lError;
    MStatus lStatus = lHost.ResolveNode(pCall.positional[0].Text(), lNode, nullptr, &lError);
    if (!lStatus) return pCall.Fail(lStatus.statusCode(), lError);
    Node* lTarget = lHost.GetNode(lNode);
    if (lTarget->kind->world) return pCall.Fail(MStatus::kInvalidParameter, "the world cannot be renamed");
    pResult = Value::String(lHost.Rename(lTarget, pCall.positional[1].Text()));
    return MStatus::kSuccess;
}

// Deletes the named or selected nodes, or with -channels leaves them in place and deletes only the
// animation curves feeding them. An empty target list is an error here, unlike in Targets.
MStatus DeleteCommand(Invocation& pCall, Value&) {
    Host& lHost = h();
    std::vector<SelectionItem> lTargets;
    MStatus lStatus = Targets(pCall, 0, lTargets);
    if (!lStatus) return lStatus;
    if (lTargets.empty()) return pCall.Fail(MStatus::kInvalidParameter, "Not enough objects or values.");
    std::vector<uint32_t> lNodes;
    for (const SelectionItem& lItem : lTargets) lNodes.push_back(lItem.node);
    if (!pCall.Has("channels")) {
        lHost.DeleteNodes(lNodes);
        return MStatus::kSuccess;
    }
    // Channels: the curves that drive the nodes' plugs (and, with
    // -hierarchy, their descendants').
    bool lHierarchy = pCall.Has("hierarchy") && pCall.Get("hierarchy")->args[0].i != 0;
    // A work list in place of recursion: it starts with the targets and, with -hierarchy, grows by
    // the children of each node taken off it.
    std::vector<uint32_t> lWork = lNodes;
    std::unordered_set<uint32_t> lSeen;
    std::vector<uint32_t> lCurves;
    while (!lWork.empty()) {
        uint32_t lId = lWork.back();
        lWork.pop_back();
        // A node can be reached more than once, for example when both a parent and its child were
        // named, or through instances. The seen set makes sure its connections are looked at only
        // once.
        if (!lSeen.insert(lId).second) continue;
        Node* lNode = lHost.GetNode(lId);
        if (!lNode) continue;
        for (uint32_t lConn : lNode->conns) {
            const Connection& c = lHost.scene.conns[lConn];
            // A node's conns list holds connections in both directions and may hold dead ones, so
            // only live ones that end at this node count. Without the dstNode test, a target curve
            // would be found as the source of its own outgoing connection and deleted.
            if (!c.alive || c.dstNode != lId) continue;
            Node* lSource = lHost.GetNode(c.srcNode);
            if (lSource && lSource->kind->IsA(MFn::kAnimCurve)) lCurves.push_back(c.srcNode);
        }
        if (lHierarchy)
            for (uint32_t lChild : lNode->children) lWork.push_back(lChild);
    }
    // Deletion waits until the walk is over, because the loops above run over the conns and
    // children lists that deleting nodes would change.
    lHost.DeleteNodes(lCurves);
    return MStatus::kSuccess;
}

// The local matrix that keeps a node where it is under a new parent, put
// back into translation, rotation, scale and shear.
MStatus KeepWorldPlace(Invocation& pCall, uint32_t pChild, const MMatrix& pWorld, uint32_t pNewParent) {
    Host& lHost = h();
    Node* lNode = lHost.GetNode(pChild);
    // Kinds that are not transforms are left as they are and reported as success, since there are
    // no translate, rotate and scale values to rewrite.
    if (!lNode->kind->IsA(MFn::kTransform)) return MStatus::kSuccess;
    // These attributes must all be zero, because the code below writes only translation, rotation,
    // scale and shear. With a pivot or an extra orientation in play, those values alone would no
    // longer add up to the computed local matrix.
    const char* lOffsets[] = {"rotatePivotX", "rotatePivotY", "rotatePivotZ", "scalePivotX", "scalePivotY", "scalePivotZ",
                              "rotatePivotTranslationX", "rotatePivotTranslationY", "rotatePivotTranslationZ",
                              "scalePivotTranslationX", "scalePivotTranslationY", "scalePivotTranslationZ",
                              "rotateAxisX", "rotateAxisY", "rotateAxisZ", "jointOrientX", "jointOrientY", "jointOrientZ"};
    for (const char* lName : lOffsets)
        if (lHost.Leaf(pChild, lName) != 0.0)
            return pCall.Fail(MStatus::kInvalidParameter, "keeping the world place of a node with pivots, rotate axis or joint orient needs -relative: " + lNode->name);
    // Starts as the identity and stays so for a parent that is 0 or the world node, in which case
    // the local matrix equals the world matrix.
    MMatrix lParentWorld;
    if (pNewParent && pNewParent != lHost.scene.world) {
        PathLink* lLink = lHost.FirstPath(pNewParent);
        lParentWorld = lHost.PathMatrix(lLink, true);
        Release(lLink);
    }
    MStatus lStatus;
    // Matrices act on row vectors here, so world = local * parentWorld and the parent's inverse
    // goes on the right. With a child at world x = 10 and an unrotated, unscaled parent at x = 4,
    // the local translateX comes out as 6.
    MMatrix lLocal = pWorld * lParentWorld.inverse(&lStatus);
    // A parent scaled to zero on an axis has no inverse, so no local matrix could give the child
    // its old place.
    if (!lStatus) return pCall.Fail(MStatus::kFailure, "the new parent's matrix is singular");
    double lScale[3], lShear[3];
    MMatrix lRotation;
    DecomposeLinear(lLocal, lScale, lShear, lRotation);
    // The angles are worked out for the node's own rotateOrder, which is not changed. The same
    // three angles under another order would describe a different rotation.
    MEulerRotation lEuler = MEulerRotation::decompose(lRotation, static_cast<MEulerRotation::RotationOrder>(static_cast<int>(lHost.Leaf(pChild, "rotateOrder"))));
    const char* lAxes[3] = {"X", "Y", "Z"};
    const double lAngles[3] = {lEuler.x, lEuler.y, lEuler.z};
    for (int i = 0; i < 3; ++i) {
        std::string a = lAxes[i];
        // Translation sits in the last row of the matrix, so lLocal(3, 0) is translateX. These
        // writes use internal units, centimeters and radians, so UiScale has no part in them.
        lHost.SetLeaf(pChild, ("translate" + a).c_str(), lLocal(3, i));
        lHost.SetLeaf(pChild, ("rotate" + a).c_str(), lAngles[i]);
        lHost.SetLeaf(pChild, ("scale" + a).c_str(), lScale[i]);
    }
    lHost.SetLeaf(pChild, "shearXY", lShear[0]);
    lHost.SetLeaf(pChild, "shearXZ", lShear[1]);
    lHost.SetLeaf(pChild, "shearYZ", lShear[2]);
    return MStatus::kSuccess;
}

// Moves nodes under a new parent, adds a further parent with -addObject, or takes one instance
// away with -removeObject. By default a moved node keeps its place in the world; -relative keeps
// its local values instead, so it may shift.
MStatus ParentCommand(Invocation& pCall, Value& pResult) {
    Host& lHost = h();
    bool lWorld = pCall.Has("world");
    bool lRemove = pCall.Has("removeObject");
    // Without -world or -removeObject the last name is the parent: "a b c" puts a and b under c.
    // With either flag all names are children.
    size_t lChildren = lWorld || lRemove ? pCall.positional.size() : pCall.positional.size() - 1;
    // With no names at all the subtraction above wraps around to a huge size_t rather than giving
    // 0, and the second test catches that case.
    if (lChildren == 0 || (pCall.positional.empty())) return pCall.Fail(MStatus::kInvalidParameter, "Not enough objects or values.");
    uint32_t lParent = lHost.scene.world;
    if (!lWorld && !lRemove) {
        std::string lError;
        MStatus lStatus = lHost.ResolveNode(pCall.positional.back().Text(), lParent, nullptr, &lError);
        if (!lStatus) return pCall.Fail(lStatus.statusCode(), lError);
    }
    // The type is set before the loop so that the answer is a string array even when nothing is
    // added to it, as with -removeObject.
    pResult.type = Value::kStringArray;
    for (size_t k = 0; k < lChildren; ++k) {
        uint32_t lChild = 0;
        MDagPath lPath;
        std::string lError;
        MStatus lStatus = lHost.ResolveNode(pCall.positional[k].Text(), lChild, &lPath, &lError);
        if (!lStatus) return pCall.Fail(lStatus.statusCode(), lError);
        if (lRemove) {
            // The link tells which instance was named, and its parent is the one to be removed.
            // That is why the path is asked for along with the node: the node alone would not say
            // which of several parents is meant.
            PathLink* lLink = Access::Link(lPath);
            if (!lLink || !lLink->parent) return pCall.Fail(MStatus::kInvalidParameter, "not a DAG node: " + pCall.positional[k].Text());
            lStatus = lHost.RemoveParent(lChild, lLink->parent->node);
            if (!lStatus) return pCall.Fail(lStatus.statusCode(), "cannot remove the instance " + pCall.positional[k].Text());
            continue;
        }
        // The world matrix has to be read before Reparent. Afterwards the node hangs under the new
        // parent and its old place could no longer be computed from the scene.
        MMatrix lWorldMatrix = lHost.PathMatrix(Access::Link(lPath), true);
        lStatus = lHost.Reparent(lChild, lParent, pCall.Has("addObject"), &lError);
        if (!lStatus) return pCall.Fail(lStatus.statusCode(), lError);
        // An added instance is left alone, because the node has one set of local values shared by
        // its instances, and fitting them to the new parent would move the existing ones.
        if (!pCall.Has("relative") && !pCall.Has("addObject")) {
            lStatus = KeepWorldPlace(pCall, lChild, lWorldMatrix, lParent);
            if (!lStatus) return lStatus;
        }
        // The path is fetched again after the move, so the reported name reflects the new
        // hierarchy. The link comes with a reference, released once the name is made.
        PathLink* lLink = lHost.FirstPath(lChild);
        pResult.sa.push_back(lHost.PartialPathName(lLink));
        Release(lLink);
    }
    return MStatus::kSuccess;
}

// ---- select, ls ------------------------------------------------------------------

MStatus SelectCommand(Invocation& pCall, Value&) {
    Host& lHost = h();
    // -clear wins over whatever else was given, including names.
    if (pCall.Has("clear")) {
        lHost.scene.selection.clear();
        return MStatus::kSuccess;
    }
    std::vector<SelectionItem> lItems;
    // Targets is called only when there are names, since it would otherwise hand back the
    // selection itself. A bare "select" therefore reaches the replace case with an empty list and
    // clears the selection.
    if (!pCall.positional.empty()) {
        MStatus lStatus = Targets(pCall, 0, lItems);
        if (!lStatus) return lStatus;
    }
    std::vector<SelectionItem>& lSelection = lHost.scene.selection;
    // Two items are the same only if node, path and component all match, so two instances of a
    // node, or the node and one of its components, are separate entries.
    auto lIndexOf = [&](const SelectionItem& p) {
        for (size_t i = 0; i < lSelection.size(); ++i)
            if (lSelection[i].node == p.node && lSelection[i].path == p.path && SameComponent(lSelection[i].component, p.component))
                return static_cast<int>(i);
        return -1;
    };
    if (pCall.Has("deselect")) {
        for (const SelectionItem& lItem : lItems) {
            // The index is looked up anew for each item, because an erase shifts the entries
            // behind it and an earlier index could point at the wrong one.
            int i = lIndexOf(lItem);
            if (i >= 0) lSelection.erase(lSelection.begin() + i);
        }
    } else if (pCall.Has("toggle")) {
        for (const SelectionItem& lItem : lItems) {
            // The test runs against the selection as it stands at that moment, so a name given
            // twice is switched twice and ends up as it began.
            int i = lIndexOf(lItem);
            if (i >= 0)
                lSelection.erase(lSelection.begin() + i);
            else
                lSelection.push_back(lItem);
        }
    } else {
        // Replacing is the default and differs from -add only in this clear. The check below keeps
        // the list free of repeats: "select a a" leaves one entry, and the order of first mention
        // is kept.
        if (!pCall.Has("add")) lSelection.clear();
        for (const SelectionItem& lItem : lItems)
            if (lIndexOf(lItem) < 0) lSelection.push_back(lItem);
    }
    return MStatus::kSuccess;
}

// Gathers candidates from the selection, the given names or the whole scene, in that order of
// preference, and then puts them through one filter. With -selection any names are ignored.
MStatus LsCommand(Invocation& pCall, Value& pResult) {
    Host& lHost = h();
    bool lLong = pCall.Has("long");
    std::vector<const KindInfo*> lTypes;
    for (const ParsedFlag* lFlag : pCall.All("type")) {
        const KindInfo* lKind = FindKind(lFlag->args[0].s);
        if (!lKind) return pCall.Fail(MStatus::kInvalidParameter, "Unknown object type: " + lFlag->args[0].s);
        lTypes.push_back(lKind);
    }
    // The flags narrow the list together, while several -type flags widen each other: a node
    // passes if it matches any of them. IsA also lets kinds derived from a listed type through.
    auto lKeep = [&](const Node* n) {
        if (pCall.Has("dag") && !n->kind->dag) return false;
        if (pCall.Has("transforms") && !n->kind->IsA(MFn::kTransform)) return false;
        if (pCall.Has("shapes") && !n->kind->shape) return false;
        if (lTypes.empty()) return true;
        for (const KindInfo* k : lTypes)
            if (n->kind->IsA(k->type)) return true;
        return false;
    };
    pResult.type = Value::kStringArray;
    std::vector<SelectionItem> lItems;
    if (pCall.Has("selection")) {
        lItems = lHost.scene.selection;
    } else if (!pCall.positional.empty()) {
        for (const Value& lName : pCall.positional) {
            std::vector<PathLink*> lPaths;
            // One name can match several DAG paths, and each becomes an item of its own so that
            // instances are listed separately. The links arrive with references, which are
            // released once the MDagPath has been made.
            if (lHost.FindPaths(lName.Text(), lPaths, nullptr)) {
                for (PathLink* l : lPaths) {
                    SelectionItem lItem;
                    lItem.node = l->node;
                    lItem.path = Access::FromLink(l);
                    Release(l);
                    lItems.push_back(lItem);
                }
            } else {
                uint32_t lNode;
                // Fallback for names that gave no DAG path. A name that still matches nothing is
                // left out without an error, so ls can be used to test whether a node exists.
                if (lHost.ResolveNode(lName.Text(), lNode, nullptr, nullptr)) lItems.push_back(SelectionItem{lNode, MDagPath(), MObject()});
            }
        }
    } else {
        // Slots of the node table can be empty, hence the null test. Items made here carry no
        // path, so a node appears once under its first path, however many instances it has.
        for (const auto& lSlot : lHost.scene.nodes)
            if (lSlot && !lSlot->kind->world) lItems.push_back(SelectionItem{lSlot->id, MDagPath(), MObject()});
    }
    for (const SelectionItem& lItem : lItems) {
        Node* lNode = lHost.GetNode(lItem.node);
        if (lNode && lKeep(lNode)) pResult.sa.push_back(DisplayName(lItem.node, lItem.path, lLong));
    }
    return MStatus::kSuccess;
}

// ---- getAttr, setAttr ----------------------------------------------------------------

std::string TypeName(const AttrDef* a) {
    // The names returned are those of the command language and do not always follow the C++ type:
    // kInt is called "long". Numeric types without a case of their own are reported as "double".
    switch (a->kind) {
    case AttrKind::kNumeric:
        switch (a->dataType) {
        case MFnNumericData::kBoolean: return "bool";
        case MFnNumericData::kByte: return "byte";
        case MFnNumericData::kChar: return "char";
        case MFnNumericData::kShort: return "short";
        case MFnNumericData::kInt: return "long";
        case MFnNumericData::kFloat: return "float";
        case MFnNumericData::k3Float: return "float3";
        case MFnNumericData::k3Double: return "double3";
        default: return "double";
        }
    case AttrKind::kUnit:
        // Distance has no test of its own: what is neither an angle nor a time counts as
        // "doubleLinear".
        return a->dataType == MFnUnitAttribute::kAngle ? "doubleAngle" : a->dataType == MFnUnitAttribute::kTime ? "time" : "doubleLinear";
    case AttrKind::kEnum: return "enum";
    case AttrKind::kTyped: return a->dataType == MFnData::kString ? "string" : "matrix";
    case AttrKind::kMatrix: return "matrix";
    case AttrKind::kMessage: return "message";
    // A compound of exactly three children whose first is a unit attribute counts as "double3";
    // other compounds are just "compound". Only the first child's kind is tested.
    case AttrKind::kCompound: return a->children.size() == 3 && a->children[0]->kind == AttrKind::kUnit ? "double3" : "compound";
    }
    return "unknown";
}

// Plug for one child of a compound. Copying the parent keeps the node and the element indices, so
// a child of an array element stays in that element; only the attribute and its id are replaced.
// pIndex must be below the number of children.
Plug ChildPlug(const Host& pHost, const Plug& pParent, size_t pIndex) {
    Plug lChild = pParent;
    lChild.attr = pParent.attr->children[pIndex];
    pHost.AttrId(pHost.GetNode(pParent.node), lChild.attr.get(), lChild.attrId);
    return lChild;
}

// Answers a question about the plug or reads its value. The flags are tested in the order -type,
// -lock, -keyable, -size, and the first one present decides the answer.
MStatus GetAttrCommand(Invocation& pCall, Value& pResult) {
    Host& lHost = h();
    Plug lPlug;
    std::string lError;
    MStatus lStatus = lHost.ResolvePlug(pCall.positional[0].Text(), lPlug, &lError);
    if (!lStatus) return pCall.Fail(lStatus.statusCode(), lError);
    const AttrDef* a = lPlug.attr.get();
    if (pCall.Has("type")) {
        pResult = Value::String(TypeName(a));
        return MStatus::kSuccess;
    }
    if (pCall.Has("lock")) {
        pResult = Value::Int(lHost.IsLocked(lPlug) ? 1 : 0);
        return MStatus::kSuccess;
    }
    if (pCall.Has("keyable")) {
        pResult = Value::Int(a->keyable ? 1 : 0);
        return MStatus::kSuccess;
    }
    if (pCall.Has("size")) {
        // This comes before the completeness check below, because -size is asked of the array as a
        // whole, without an index. The count is that of existing elements, so gaps in the indices
        // do not add to it.
        if (!a->array) return pCall.Fail(MStatus::kInvalidParameter, "not an array attribute");
        pResult = Value::Int(static_cast<int64_t>(lHost.ExistingElements(lPlug).size()));
        return MStatus::kSuccess;
    }
    if (!a->readable) return pCall.Fail(MStatus::kFailure, "attribute is not readable");
    if (!lHost.PlugComplete(lPlug)) return pCall.Fail(MStatus::kInvalidParameter, "array attribute without an index (use -size): " + pCall.positional[0].Text());
    // Typed attributes can hold matrices as well as text, so this test has to stand before the
    // general kTyped branch, which would read the matrix as a string.
    if (a->kind == AttrKind::kMatrix || (a->kind == AttrKind::kTyped && a->dataType == MFnData::kMatrix)) {
        MMatrix m;
        lStatus = lHost.GetMatrix(lPlug, m, &lError);
        if (!lStatus) return pCall.Fail(lStatus.statusCode(), lError);
        pResult.type = Value::kDoubleArray;
        // The 16 numbers go out row by row, which puts the translation at positions 12 to 14.
        // SetAttrCommand reads them in the same order. No unit conversion is applied.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) pResult.da.push_back(m(r, c));
        return MStatus::kSuccess;
    }
    if (a->kind == AttrKind::kTyped) {
        std::string lText;
        lStatus = lHost.GetText(lPlug, lText, &lError);
        if (!lStatus) return pCall.Fail(lStatus.statusCode(), lError);
        pResult = Value::String(lText);
        return MStatus::kSuccess;
    }
    if (!a->IsLeaf()) {
        // A compound can be returned as a plain number list only if its children are all leaves
        // with a number in them. One string, matrix, message or nested compound among them makes
        // the whole read fail.
        bool lAllNumbers = true;
        for (const AttrPtr& c : a->children)
            if (!c->IsLeaf() || c->kind == AttrKind::kTyped || c->kind == AttrKind::kMatrix || c->kind == AttrKind::kMessage) lAllNumbers = false;
        if (!lAllNumbers) return pCall.Fail(MStatus::kInvalidParameter, "compound attribute has no single value: " + pCall.positional[0].Text());
        pResult.type = Value::kDoubleArray;
        for (size_t i = 0; i < a->children.size(); ++i) {
            Plug lChild = ChildPlug(lHost, lPlug, i);
            double v = 0.0;
            lHost.GetNumber(lChild, v, nullptr);
            // The scale is looked up per child, since the unit belongs to the child attributes and
            // not to the compound. With degrees current, a rotation stored as (1.5708, 0, 0) reads
            // as about (90, 0, 0).
            pResult.da.push_back(v / UiScale(lChild.attr.get()));
        }
        return MStatus::kSuccess;
    }
    if (a->kind == AttrKind::kMessage) return pCall.Fail(MStatus::kInvalidParameter, "message attributes have no value");
    double v = 0.0;
    lStatus = lHost.GetNumber(lPlug, v, &lError);
    if (!lStatus) return pCall.Fail(lStatus.statusCode(), lError);
    // Integral values go out as integers without a unit scale; the others are divided by it to get
    // user units.
    if (a->IsIntegral())
        pResult = Value::Int(static_cast<int64_t>(v));
    else
        pResult = Value::Double(v / UiScale(a));
    return MStatus::kSuccess;
}

// Writes a value, a lock state or both. The attribute's kind picks the branch, and the values and
// -type must fit that kind exactly; nothing is padded or cut off.
MStatus SetAttrCommand(Invocation& pCall, Value&) {
    Host& lHost = h();
    Plug lPlug;
    std::string lError;
    MStatus lStatus = lHost.ResolvePlug(pCall.positional[0].Text(), lPlug, &lError);
    if (!lStatus) return pCall.Fail(lStatus.statusCode(), lError);
    const AttrDef* a = lPlug.attr.get();
    // What follows the plug name is the value list. It may be empty, which is how the two tests
    // below recognize a call that is only about flags.
    std::vector<Value> lValues(pCall.positional.begin() + 1, pCall.positional.end());
    std::string lName = pCall.positional[0].Text();
    if (pCall.Has("keyable") && lValues.empty()) return pCall.Fail(MStatus::kInvalidParameter, "keyable state is fixed by the attribute in this host");
    if (pCall.Has("lock") && lValues.empty()) return lHost.SetLocked(lPlug, pCall.Get("lock")->args[0].i != 0);
    std::string lType = pCall.Has("type") ? pCall.Get("type")->args[0].s : std::string();
    // Turns the values into numbers, or returns false if the count is off or one of them does not
    // fit. Words that ToBool understands count as 1 or 0, but only when the value is not marked
    // literal. After false, pOut may be partly filled and must not be used.
    auto lNumbers = [&](size_t pCount, std::vector<double>& pOut) {
        if (lValues.size() != pCount) return false;
        for (const Value& v : lValues) {
            bool b;
            if (v.IsNumber())
                pOut.push_back(v.Number());
            else if (v.type == Value::kString && !v.literal && ToBool(v, b))
                pOut.push_back(b ? 1.0 : 0.0);
            else
                return false;
        }
        return true;
    };
    if (a->kind == AttrKind::kMatrix || (a->kind == AttrKind::kTyped && a->dataType == MFnData::kMatrix)) {
        // Matrix and string values need their -type spelled out, whereas for plain numbers an
        // explicit -type is an error.
        if (lType != "matrix") return pCall.Fail(MStatus::kInvalidParameter, "a matrix needs -type \"matrix\": " + lName);
        std::vector<double> lN;
        if (!lNumbers(16, lN)) return pCall.Fail(MStatus::kInvalidParameter, "a matrix takes 16 numbers: " + lName);
        double m[4][4];
        // Row by row again: value 12 lands in m[3][0], the x translation.
        for (int i = 0; i < 16; ++i) m[i / 4][i % 4] = lN[static_cast<size_t>(i)];
        lStatus = lHost.SetMatrix(lPlug, MMatrix(m), &lError);
    } else if (a->kind == AttrKind::kTyped) {
        if (lType != "string") return pCall.Fail(MStatus::kInvalidParameter, "a string needs -type \"string\": " + lName);
        if (lValues.size() != 1 || (lValues[0].type != Value::kString && !lValues[0].IsNumber()))
            return pCall.Fail(MStatus::kInvalidParameter, "a string takes one value: " + lName);
        // A number is accepted as text and converted by Text(), so setting 5 with -type "string"
        // stores the string form of the number.
        lStatus = lHost.SetText(lPlug, lValues[0].type == Value::kString ? lValues[0].s : lValues[0].Text(), &lError);
    } else if (!a->IsLeaf()) {
        if (!lType.empty() && lType != "double3" && lType != "float3")
            return pCall.Fail(MStatus::kInvalidParameter, "type " + lType + " does not match " + lName);
        std::vector<double> lN;
        if (!lNumbers(a->children.size(), lN)) return pCall.Fail(MStatus::kInvalidParameter, "wrong values for " + lName);
        // lStatus is still the success from ResolvePlug when the loop starts. The loop ends at the
        // first child that cannot be set; children before it have been written by then.
        for (size_t i = 0; i < a->children.size() && lStatus; ++i) {
            Plug lChild = ChildPlug(lHost, lPlug, i);
            // The counterpart of the division in GetAttrCommand: 90 with degrees current is stored
            // as about 1.5708.
            lStatus = lHost.SetNumber(lChild, lN[i] * UiScale(lChild.attr.get()), &lError);
        }
    } else {
        if (!lType.empty()) return pCall.Fail(MStatus::kInvalidParameter, "type " + lType + " does not match " + lName);
        std::vector<double> lN;
        if (!lNumbers(1, lN)) return pCall.Fail(MStatus::kInvalidParameter, "one number expected for " + lName);
        lStatus = lHost.SetNumber(lPlug, lN[0] * UiScale(a), &lError);
    }
    if (!lStatus) return pCall.Fail(lStatus.statusCode(), lError);
    // The lock is set last, so one call can write a value and then lock the plug. It is reached
    // only if the write succeeded.
    if (pCall.Has("lock")) lHost.SetLocked(lPlug, pCall.Get("lock")->args[0].i != 0);
    return MStatus::kSuccess;
}

// ---- Namespaces ----------------------------------------------------------------------

bool ValidNamespace(const std::string& p) {
    // Accepts letters, digits, underscores and single colons between parts: "a:b" passes, while
    // "", ":a", "a:" and "a::b" do not. A leading colon must be stripped by the caller first.
    if (p.empty()) return false;
    for (char c : p)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':')) return false;
    return p.front() != ':' && p.back() != ':' && p.find("::") == std::string::npos;
}

// Absolute namespace name from what a command gave: ":" and "" are the
// root, a leading ":" is absolute, anything else is under the current one.
std::string AbsoluteNamespace(const std::string& pName, const std::string& pParent) {
    if (pName == ":" || pName.empty()) return std::string();
    // With "a" as parent, ":b" becomes "b" and "b" becomes "a:b". Stored names have no leading
    // colon, and the empty string is the root.
    if (pName[0] == ':') return pName.substr(1);
    return pParent.empty() ? pName : pParent + ":" + pName;
}

// Tests, adds, enters or removes a namespace, one action per call; if several flags are given, the
// order of the branches decides. Names are made absolute first, so the scene holds only full
// names.
MStatus NamespaceCommand(Invocation& pCall, Value& pResult) {
    Host& lHost = h();
    Scene& s = lHost.scene;
    if (pCall.Has("exists")) {
        pResult = Value::Int(lHost.NamespaceExists(AbsoluteNamespace(pCall.Get("exists")->args[0].s, s.currentNamespace)) ? 1 : 0);
        return MStatus::kSuccess;
    }
    if (pCall.Has("add")) {
        std::string lParent = s.currentNamespace;
        // -parent is read from the root, not from the current namespace, so "p" and ":p" mean the
        // same here.
        if (pCall.Has("parent")) lParent = AbsoluteNamespace(pCall.Get("parent")->args[0].s, std::string());
        if (!lHost.NamespaceExists(lParent)) return pCall.Fail(MStatus::kNotFound, "no namespace " + lParent);
        std::string lName = pCall.Get("add")->args[0].s;
        // One leading colon only marks the name as absolute, so it is taken off for the check,
        // which would otherwise refuse it.
        if (!ValidNamespace(lName.size() && lName[0] == ':' ? lName.substr(1) : lName))
            return pCall.Fail(MStatus::kInvalidParameter, "not a valid namespace name: " + lName);
        std::string lFull = AbsoluteNamespace(lName, lParent);
        if (lHost.NamespaceExists(lFull)) return pCall.Fail(MStatus::kInvalidParameter, "namespace already exists: " + lFull);
        // The name itself may contain colons, and namespaces are not created on the way. Adding
        // "x:y" under "a" gives "a:x:y" and needs "a:x" to exist already.
        size_t lColon = lFull.rfind(':');
        if (lColon != std::string::npos && !lHost.NamespaceExists(lFull.substr(0, lColon)))
            return pCall.Fail(MStatus::kNotFound, "no namespace " + lFull.substr(0, lColon));
        s.namespaces.insert(lFull);
        lHost.Touch();
        pResult = Value::String(lFull);
        return MStatus::kSuccess;
    }
    if (pCall.Has("set")) {
        std::string lFull = AbsoluteNamespace(pCall.Get("set")->args[0].s, s.currentNamespace);
        if (!lHost.NamespaceExists(lFull)) return pCall.Fail(MStatus::kNotFound, "no namespace " + pCall.Get("set")->args[0].s);
        s.currentNamespace = lFull;
        // The root is held as an empty string but shown as ":", which AbsoluteNamespace turns back
        // into the root when it is passed in again.
        pResult = Value::String(lFull.empty() ? ":" : lFull);
        return MStatus::kSuccess;
    }
    if (pCall.Has("removeNamespace")) {
        std::string lFull = AbsoluteNamespace(pCall.Get("removeNamespace")->args[0].s, s.currentNamespace);
        // An empty full name is the root, which cannot be removed.
        if (lFull.empty() || !lHost.NamespaceExists(lFull)) return pCall.Fail(MStatus::kNotFound, "no namespace " + lFull);
        // The colon at the end limits the match to real members: for "a" the prefix "a:" finds
        // "a:x" but not "ab" or "ab:x".
        std::string lPrefix = lFull + ":";
        for (const auto& n : s.byName)
            if (n.first.compare(0, lPrefix.size(), lPrefix) == 0) return pCall.Fail(MStatus::kFailure, "namespace is not empty: " + lFull);
        // Nested namespaces count as content too, even when they hold no nodes, so removal has to
        // go from the innermost outwards.
        for (const std::string& n : s.namespaces)
            if (n.compare(0, lPrefix.size(), lPrefix) == 0) return pCall.Fail(MStatus::kFailure, "namespace is not empty: " + lFull);
        // Falls back to the root if the namespace being removed is the current one; otherwise new
        // relative names would be built on a namespace that is gone.
        if (s.currentNamespace == lFull) s.currentNamespace.clear();
        s.namespaces.erase(lFull);
        lHost.Touch();
        return MStatus::kSuccess;
    }
    return pCall.Fail(MStatus::kInvalidParameter, "namespace needs -add, -set, -removeNamespace or -exists");
}

// Reports the current namespace, with the root shown as ":", or the full names of the registered
// ones in sorted order. With both flags the current namespace is the one answered.
MStatus NamespaceInfoCommand(Invocation& pCall, Value& pResult) {
    Host& lHost = h();
    if (pCall.Has("currentNamespace")) {
        pResult = Value::String(lHost.scene.currentNamespace.empty() ? ":" : lHost.scene.currentNamespace);
        return MStatus::kSuccess;
    }
    if (pCall.Has("listOnlyNamespaces")) {
        pResult.type = Value::kStringArray;
        pResult.sa.assign(lHost.scene.namespaces.begin(), lHost.scene.namespaces.end());
        std::sort(pResult.sa.begin(), pResult.sa.end());
        return MStatus::kSuccess;
    }
    return pCall.Fail(MStatus::kInvalidParameter, "namespaceInfo needs -listOnlyNamespaces or -currentNamespace");
}

// ---- file, about, optionVar, units, axis, time ------------------------------------------

MStatus FileCommand(Invocation& pCall, Value& pResult) {
    Host& lHost = h();
    // The only state that can be queried is whether the scene is modified, given as 1 or 0.
    if (pCall.query) {
        if (pCall.Has("modified")) {
            pResult = Value::Int(lHost.scene.modified ? 1 : 0);
            return MStatus::kSuccess;
        }
        return pCall.Fail(MStatus::kInvalidParameter, "file -query needs -modified");
    }
    if (pCall.Has("newFile")) {
        // An unsaved scene is thrown away only with -force. The check stands before BuildNewScene,
        // so a refused call leaves the scene as it was.
        if (lHost.scene.modified && !pCall.Has("force")) return pCall.Fail(MStatus::kFailure, "the scene has unsaved changes (use -force)");
        lHost.BuildNewScene();
        return MStatus::kSuccess;
    }
    bool lImport = pCall.Has("import"), lExport = pCall.Has("exportAll");
    // Both directions need exactly one file name and a translator named with -type; the type is
    // not guessed from the file's extension. If both flags are given, the import is run.
    if (lImport || lExport) {
        if (pCall.positional.size() != 1) return pCall.Fail(MStatus::kInvalidParameter, "a file name is expected");
        if (!pCall.Has("type")) return pCall.Fail(MStatus::kInvalidParameter, "a translator is named with -type");
        std::string lType = pCall.Get("type")->args[0].s;
        std::string lFile = pCall.positional[0].Text();
        MStatus lStatus = lImport ? RunTranslatorReader(lType, lFile) : RunTranslatorWriter(lType, lFile);
        if (!lStatus) return pCall.Fail(lStatus.statusCode(), "translator " + lType + " failed on " + lFile);
        pResult = Value::String(lFile);
        return MStatus::kSuccess;
    }
    return pCall.Fail(MStatus::kInvalidParameter, "file needs -newFile, -import, -exportAll or -query -modified");
}

// Answers one question per call; with several flags, -batch comes before -version and -version
// before -operatingSystem. Version and system are fixed strings, so only -batch depends on the
// host.
MStatus AboutCommand(Invocation& pCall, Value& pResult) {
    if (pCall.Has("batch")) {
        pResult = Value::Int(h().batch ? 1 : 0);
        return MStatus::kSuccess;
    }
    if (pCall.Has("version")) {
        pResult = Value::String("1.0");
        return MStatus::kSuccess;
    }
    if (pCall.Has("operatingSystem")) {
        pResult = Value::String("linux");
        return MStatus::kSuccess;
    }
    return pCall.Fail(MStatus::kInvalidParameter, "about needs -batch, -version or -operatingSystem");
}

// Works in two stages: first the setting and removing flags run in the order written, then at most
// one question is answered. So "-intValue a 5 -query a" answers 5. A call that only sets or
// removes succeeds and leaves pResult alone.
MStatus OptionVarCommand(Invocation& pCall, Value& pResult) {
    Host& lHost = h();
    for (const ParsedFlag& f : pCall.flags) {
        std::string lFlag = f.spec->longName;
        // The three setters store the same way because args[1] is a Value that carries its own
        // type. Setting a name again replaces the old value and its type.
        if (lFlag == "intValue")
            lHost.optionVars[f.args[0].s] = f.args[1];
        else if (lFlag == "floatValue")
            lHost.optionVars[f.args[0].s] = f.args[1];
        else if (lFlag == "stringValue")
            lHost.optionVars[f.args[0].s] = f.args[1];
        else if (lFlag == "remove")
            lHost.optionVars.erase(f.args[0].s);
    }
    // Here -query is an ordinary flag with the variable's name as argument, as declared in Specs,
    // and not the query mode that other handlers read from pCall.query.
    if (pCall.Has("query")) {
        auto lIt = lHost.optionVars.find(pCall.Get("query")->args[0].s);
        // An option variable never set reads as 0.
        pResult = lIt == lHost.optionVars.end() ? Value::Int(0) : lIt->second;
    } else if (pCall.Has("exists")) {
        pResult = Value::Int(lHost.optionVars.count(pCall.Get("exists")->args[0].s) ? 1 : 0);
    } else if (pCall.Has("list")) {
        pResult.type = Value::kStringArray;
        for (const auto& lVar : lHost.optionVars) pResult.sa.push_back(lVar.first);
        std::sort(pResult.sa.begin(), pResult.sa.end());
    } else if (pCall.flags.empty()) {
        return pCall.Fail(MStatus::kInvalidParameter, "optionVar needs a flag");
    }
    return MStatus::kSuccess;
}

// One row of a unit table. The code is what the host stores, and it is later cast straight to the
// matching MDistance, MAngle or MTime unit, so it has to equal that enum's value.
struct UnitName {
    const char* shortName;
    const char* longName;
    int32_t code;
};
const UnitName kLinearUnits[] = {{"in", "inch", 1}, {"ft", "foot", 2}, {"yd", "yard", 3}, {"mi", "mile", 4},
                                 {"mm", "millimeter", 5}, {"cm", "centimeter", 6}, {"km", "kilometer", 7}, {"m", "meter", 8}};
// "min" and "sec" appear here and in the time table with other meanings and codes, so a name must
// be looked up only in the table of its own flag.
const UnitName kAngleUnits[] = {{"rad", "radian", 1}, {"deg", "degree", 2}, {"min", "minute", 3}, {"sec", "second", 4}};
const UnitName kTimeUnits[] = {{"hour", "hour", 1},   {"min", "minute", 2}, {"sec", "second", 3},   {"millisec", "millisecond", 4},
                               {"fps15", "fps15", 5}, {"fps24", "fps24", 6}, {"fps30", "fps30", 7}, {"fps30d", "fps30d", 8},
                               {"fps48", "fps48", 9}, {"fps50", "fps50", 10}, {"fps60", "fps60", 11}};

// Looks a name up by its short or long form, matching case exactly: "cm" and "centimeter" both
// give 6 from kLinearUnits. The table's length is deduced from the array, so new rows need no
// count. pCode is left untouched when the name is unknown.
template <size_t N>
bool UnitCode(const UnitName (&pTable)[N], const std::string& pName, int32_t& pCode) {
    for (const UnitName& u : pTable)
        if (pName == u.shortName || pName == u.longName) {
            pCode = u.code;
            return true;
        }
    return false;
}

// The reverse of UnitCode: 6 in kLinearUnits gives "cm", or "centimeter" with pLong. A code that
// is not in the table gives an empty string.
template <size_t N>
std::string UnitText(const UnitName (&pTable)[N], int32_t pCode, bool pLong) {
    for (const UnitName& u : pTable)
        if (u.code == pCode) return pLong ? u.longName : u.shortName;
    return std::string();
}

// A query answers one unit, while setting can change several in one call. Stored values are not
// touched: they stay in internal units, and only the numbers that commands accept and show change.
MStatus CurrentUnitCommand(Invocation& pCall, Value& pResult) {
    Host& lHost = h();
    bool lLong = pCall.Has("fullName");
    if (pCall.query) {
        if (pCall.Has("linear")) pResult = Value::String(UnitText(kLinearUnits, lHost.distanceUnit, lLong));
        else if (pCall.Has("angle")) pResult = Value::String(UnitText(kAngleUnits, lHost.angleUnit, lLong));
        else if (pCall.Has("time")) pResult = Value::String(UnitText(kTimeUnits, lHost.timeUnit, lLong));
        else return pCall.Fail(MStatus::kInvalidParameter, "currentUnit -query needs -linear, -angle or -time");
        return MStatus::kSuccess;
    }
    int32_t lCode;
    if (pCall.Has("linear")) {
        // Units are applied one at a time, linear, angle, then time, so an unknown name stops the
        // call but leaves the units set before it in place.
        if (!UnitCode(kLinearUnits, pCall.Get("linear")->args[0].s, lCode)) return pCall.Fail(MStatus::kInvalidParameter, "unknown linear unit");
        lHost.distanceUnit = lCode;
    }
    if (pCall.Has("angle")) {
        if (!UnitCode(kAngleUnits, pCall.Get("angle")->args[0].s, lCode)) return pCall.Fail(MStatus::kInvalidParameter, "unknown angle unit");
        lHost.angleUnit = lCode;
    }
    if (pCall.Has("time")) {
        if (!UnitCode(kTimeUnits, pCall.Get("time")->args[0].s, lCode)) return pCall.Fail(MStatus::kInvalidParameter, "unknown time unit");
        lHost.timeUnit = lCode;
    }
    return MStatus::kSuccess;
}

// The up axis is held as one bool, zUp, so only "y" and "z" are accepted, in lower case, and
// anything else is refused before the host is changed.
MStatus UpAxisCommand(Invocation& pCall, Value& pResult) {
    Host& lHost = h();
    if (pCall.query) {
        if (!pCall.Has("axis")) return pCall.Fail(MStatus::kInvalidParameter, "upAxis -query needs -axis");
        pResult = Value::String(lHost.zUp ? "z" : "y");
        return MStatus::kSuccess;
    }
    if (!pCall.Has("axis")) return pCall.Fail(MStatus::kInvalidParameter, "upAxis needs -axis");
    std::string lAxis = pCall.Get("axis")->args[0].s;
    if (lAxis != "y" && lAxis != "z") return pCall.Fail(MStatus::kInvalidParameter, "the up axis is y or z");
    lHost.zUp = lAxis == "z";
    return MStatus::kSuccess;
}

// The display scale of joints: "-q -a" answers it, a number sets it
// (0 and more).
MStatus JointDisplayScaleCommand(Invocation& pCall, Value& pResult) {
    Host& lHost = h();
    if (pCall.query) {
        pResult = Value::Double(lHost.jointScale);
        return MStatus::kSuccess;
    }
    if (pCall.positional.size() != 1 || !pCall.positional[0].IsNumber()) return pCall.Fail(MStatus::kInvalidParameter, "a scale is expected");
    double lScale = pCall.positional[0].Number();
    // Written as a negated comparison because NaN fails every comparison: !(NaN >= 0) is true,
    // whereas NaN < 0 would let it pass. isfinite then keeps out infinity.
    if (!(lScale >= 0.0) || !std::isfinite(lScale)) return pCall.Fail(MStatus::kInvalidParameter, "the scale is a finite number, 0 or more");
    lHost.jointScale = lScale;
    return MStatus::kSuccess;
}

// Reads or sets the current time in the current time unit. The host holds seconds, so at fps24
// setting 48 stores 2, and after a change to fps30 the same moment reads as 60.
MStatus CurrentTimeCommand(Invocation& pCall, Value& pResult) {
    Host& lHost = h();
    double lSeconds = MTime::SecondsPer(static_cast<MTime::Unit>(lHost.timeUnit));
    if (pCall.query) {
        pResult = Value::Double(lHost.currentTime / lSeconds);
        return MStatus::kSuccess;
    }
    if (pCall.positional.size() != 1 || !pCall.positional[0].IsNumber()) return pCall.Fail(MStatus::kInvalidParameter, "a time is expected");
    lHost.currentTime = pCall.positional[0].Number() * lSeconds;
    pResult = Value::Double(pCall.positional[0].Number());
    return MStatus::kSuccess;
}

// Keys on every frame of the range for each keyable plug of the targets
// that something other than a curve drives.
MStatus BakeResultsCommand(Invocation& pCall, Value&) {
    Host& lHost = h();
    if (!pCall.Has("time")) return pCall.Fail(MStatus::kInvalidParameter, "bakeResults needs -time \"start:end\"");
    std::string lRange = pCall.Get("time")->args[0].s;
    // The range is split at the first colon, and both halves must be numbers in full. With "1:10x"
    // the parser stops at the x and not at the end of the string, so the range is refused.
    size_t lColon = lRange.find(':');
    char* lEnd = nullptr;
    double lStart = 0.0, lStop = 0.0;
    bool lOk = lColon != std::string::npos;
    if (lOk) {
        std::string a = lRange.substr(0, lColon), b = lRange.substr(lColon + 1);
        lStart = std::strtod(a.c_str(), &lEnd);
        // The empty test is needed as well: for an empty string strtod leaves the end pointer on
        // the terminator, which alone would look like a complete number.
        lOk = !a.empty() && *lEnd == '\0';
        lStop = std::strtod(b.c_str(), &lEnd);
        // strtod also reads words such as "inf" and "nan", hence the finite checks. Start and end
        // may be equal, which gives a single key.
        lOk = lOk && !b.empty() && *lEnd == '\0' && std::isfinite(lStart) && std::isfinite(lStop) && lStart <= lStop;
    }
    if (!lOk) return pCall.Fail(MStatus::kInvalidParameter, "not a time range: " + lRange);
    std::vector<SelectionItem> lTargets;
    MStatus lStatus = Targets(pCall, 0, lTargets);
    if (!lStatus) return lStatus;
    // Seconds per frame in the current time unit; it turns the range's frame numbers into the
    // seconds that currentTime and the keys use.
    double lFrame = MTime::SecondsPer(static_cast<MTime::Unit>(lHost.timeUnit));
    // Limits the work and the memory for the keys, as each frame costs one evaluation and one key
    // per plug.
    if (lStop - lStart > 1e6) return pCall.Fail(MStatus::kInvalidParameter, "time range too long: " + lRange);
    for (const SelectionItem& lItem : lTargets) {
        Node* lNode = lHost.GetNode(lItem.node);
        if (!lNode) continue;
        // The driven plugs are collected before anything is changed, because the second loop
        // disconnects and connects, which would alter the conns list and the connection table this
        // loop is reading.
        std::vector<Plug> lDriven;
        for (uint32_t lConn : lNode->conns) {
            const Connection& c = lHost.scene.conns[lConn];
            // Only live connections into this node that end at a keyable attribute count. Plugs
            // already driven by a curve are passed over below, so baking again does not replace
            // their curves.
            if (!c.alive || c.dstNode != lItem.node || !c.dstAttr->keyable) continue;
            Node* lSource = lHost.GetNode(c.srcNode);
            if (lSource && !lSource->kind->IsA(MFn::kAnimCurve)) lDriven.push_back(Plug{c.dstNode, c.dstAttr, c.dst.attr, c.dst.i0, c.dst.i1});
        }
        for (const Plug& lPlug : lDriven) {
            std::vector<std::pair<double, double>> lKeys;
            // Sampling moves the host's current time, since values are computed for that time. The
            // old time is put back after the samples, so the command does not shift the scene's
            // clock.
            double lSaved = lHost.currentTime;
            // The step is one frame from the start, so "1:10" gives 10 keys and "1.5:4" gives keys
            // at 1.5, 2.5 and 3.5. The small margin keeps rounding from losing the last frame.
            for (double t = lStart; t <= lStop + 1e-9; t += 1.0) {
                lHost.currentTime = t * lFrame;
                double v = 0.0;
                lHost.GetNumber(lPlug, v, nullptr);
                // The values have to be sampled while the old connection still stands, as it is
                // what produces them. They stay in internal units and go into the curve unscaled.
                lKeys.emplace_back(t * lFrame, v);
            }
            lHost.currentTime = lSaved;
            const Connection* lSource = lHost.SourceOf(lPlug);
            // The source is copied into a Plug of its own before Disconnect, because lSource
            // points at the very connection that is about to be cut.
            Plug lFrom{lSource->srcNode, lSource->srcAttr, lSource->src.attr, lSource->src.i0, lSource->src.i1};
            lHost.Disconnect(lFrom, lPlug, nullptr);
            // The curve is named after node and attribute, so translateX on "ball" asks for
            // "ball_translateX". It replaces the old source, and the plug must be free before it
            // can be connected.
            Node* lCurve = lHost.CreateNode(FindKind("animCurve"), lNode->name + "_" + lPlug.attr->longName, 0);
            AttrPtr lTimes, lValues, lOutput;
            uint32_t lTimeId, lValueId, lOutputId;
            lHost.FindAttr(lCurve, "keyTime", lTimes, lTimeId);
            lHost.FindAttr(lCurve, "keyValue", lValues, lValueId);
            lHost.FindAttr(lCurve, "output", lOutput, lOutputId);
            for (size_t k = 0; k < lKeys.size(); ++k) {
                Plug t = lHost.MakePlug(lCurve->id, lTimes, lTimeId), v = lHost.MakePlug(lCurve->id, lValues, lValueId);
                // Time and value of a key share the element index, which is what pairs them up.
                // Frames are visited in rising order, so the keys are also stored sorted by time.
                t.i0 = v.i0 = static_cast<int32_t>(k);
                lHost.SetNumber(t, lKeys[k].first, nullptr);
                lHost.SetNumber(v, lKeys[k].second, nullptr);
            }
            // The curve is connected only once its keys are in place, so the plug goes straight
            // from its old source to a finished curve.
            lHost.Connect(lHost.MakePlug(lCurve->id, lOutput, lOutputId), lPlug, nullptr);
        }
    }
    return MStatus::kSuccess;
}

// Loads a plug-in by the name or path given and answers with that same text. On failure the
// loader's own error text is added to the message, as the status code alone would say little.
MStatus LoadPluginCommand(Invocation& pCall, Value& pResult) {
    MStatus lStatus = LoadPlugin(pCall.positional[0].Text());
    if (!lStatus) return pCall.Fail(lStatus.statusCode(), "cannot load plug-in " + pCall.positional[0].Text() + ": " + lStatus.errorString().asChar());
    pResult = Value::String(pCall.positional[0].Text());
    return MStatus::kSuccess;
}

// Passes the name to UnloadPlugin and turns a failure into a command error that names the plug-in.
// On success there is no result.
MStatus UnloadPluginCommand(Invocation& pCall, Value&) {
    MStatus lStatus = UnloadPlugin(pCall.positional[0].Text());
    if (!lStatus) return pCall.Fail(lStatus.statusCode(), "cannot unload plug-in " + pCall.positional[0].Text());
    return MStatus::kSuccess;
}

// The command table. A row gives the word, its flags (long name, short name, argument letters,
// whether it may repeat), whether the command has a query mode, the least and greatest number of
// plain arguments, with -1 for no limit, and the handler. Many handlers read positional[0] or [1]
// unchecked and rely on the minimum given here, so lowering it means adding a check there.
const std::vector<CommandSpec>& Specs() {
    // Static because AddBuiltinCommands keeps pointers to these rows. The table is built on the
    // first call and must neither move nor change afterwards.
    static const std::vector<CommandSpec> sSpecs = {
        {"createNode", {{"name", "n", "s", false}, {"parent", "p", "s", false}, {"skipSelect", "ss", "", false}, {"shared", "s", "", false}}, false, 1, 1, CreateNodeCommand},
        {"rename", {}, false, 2, 2, RenameCommand},
        {"delete",
         {{"channels", "c", "", false}, {"unitlessAnimationCurves", "uac", "b", false}, {"hierarchy", "hi", "b", false},
          {"controlPoints", "cp", "b", false}, {"shape", "s", "b", false}},
         false, 0, -1, DeleteCommand},
        {"parent", {{"world", "w", "", false}, {"relative", "r", "", false}, {"absolute", "a", "", false}, {"addObject", "add", "", false},
                    {"removeObject", "rm", "", false}, {"shape", "s", "", false}}, false, 1, -1, ParentCommand},
        {"select", {{"replace", "r", "", false}, {"add", "add", "", false}, {"deselect", "d", "", false}, {"clear", "cl", "", false},
                    {"toggle", "tgl", "", false}, {"noExpand", "ne", "", false}}, false, 0, -1, SelectCommand},
        {"ls", {{"selection", "sl", "", false}, {"type", "typ", "s", true}, {"long", "l", "", false}, {"dag", "dag", "", false},
                {"transforms", "tr", "", false}, {"shapes", "s", "", false}}, false, 0, -1, LsCommand},
        {"getAttr", {{"type", "typ", "", false}, {"lock", "l", "", false}, {"keyable", "k", "", false}, {"size", "s", "", false}}, false, 1, 1, GetAttrCommand},
        {"setAttr", {{"type", "typ", "s", false}, {"lock", "l", "b", false}, {"keyable", "k", "b", false}}, false, 1, -1, SetAttrCommand},
        {"namespace", {{"add", "add", "s", false}, {"set", "set", "s", false}, {"removeNamespace", "rm", "s", false}, {"exists", "ex", "s", false},
                       {"parent", "p", "s", false}}, false, 0, 0, NamespaceCommand},
        {"namespaceInfo", {{"listOnlyNamespaces", "lon", "", false}, {"currentNamespace", "cur", "", false}}, false, 0, 0, NamespaceInfoCommand},
        {"file", {{"force", "f", "", false}, {"newFile", "new", "", false}, {"modified", "mf", "", false}, {"import", "i", "", false},
                  {"exportAll", "ea", "", false}, {"type", "typ", "s", false}}, true, 0, 1, FileCommand},
        {"about", {{"batch", "b", "", false}, {"version", "v", "", false}, {"operatingSystem", "os", "", false}}, false, 0, 0, AboutCommand},
        {"optionVar", {{"intValue", "iv", "si", true}, {"floatValue", "fv", "sd", true}, {"stringValue", "sv", "ss", true}, {"query", "q", "s", false},
                       {"exists", "ex", "s", false}, {"remove", "rm", "s", true}, {"list", "l", "", false}}, false, 0, 0, OptionVarCommand},
        {"currentUnit", {{"linear", "l", "s", false}, {"angle", "a", "s", false}, {"time", "t", "s", false}, {"fullName", "f", "", false}}, true, 0, 0, CurrentUnitCommand},
        {"upAxis", {{"axis", "ax", "s", false}}, true, 0, 0, UpAxisCommand},
        {"currentTime", {}, true, 0, 1, CurrentTimeCommand},
        {"jointDisplayScale", {{"absolute", "a", "", false}}, true, 0, 1, JointDisplayScaleCommand},
        {"bakeResults", {{"simulation", "sm", "b", false}, {"time", "t", "s", false}}, false, 0, -1, BakeResultsCommand},
        {"loadPlugin", {}, false, 1, 1, LoadPluginCommand},
        {"unloadPlugin", {}, false, 1, 1, UnloadPluginCommand},
    };
    return sSpecs;
}

}  // namespace

// Registers a table of commands under their words. Only the address of each spec is stored, so
// pSpecs must outlive the host's command map; a temporary vector would leave dangling pointers. A
// word that is already registered is replaced by the later one.
void AddBuiltinCommands(Host& pHost, const std::vector<CommandSpec>& pSpecs) {
    for (const CommandSpec& lSpec : pSpecs) {
        CommandEntry lEntry;
        lEntry.spec = &lSpec;
        pHost.commands[lSpec.word] = lEntry;
    }
}

// Entry point for this group of commands. Calling it again for the same host just writes the same
// entries once more, and several hosts can share the one static table.
void AddSceneCommands(Host& pHost) { AddBuiltinCommands(pHost, Specs()); }

}  // namespace detail
}  // namespace vesk
