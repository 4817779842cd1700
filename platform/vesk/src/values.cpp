// Attributes of nodes, the plug value store, connections and the values
// worked out on read (matrices, curve outputs).
#include <algorithm>
#include <cmath>
#include <set>

#include "curvekeys.h"
#include "host.h"
#include "mathutil.h"
#include "vesk/mfnattribute.h"

namespace vesk {
namespace detail {

namespace {

// Puts the node id in the upper half and mixes in the hash of the key. Different plugs can still
// share a result, so SourceOf compares node and key again after the lookup.
uint64_t DstHash(uint32_t pNode, const PlugKey& pKey) {
    return (static_cast<uint64_t>(pNode) << 32) ^ PlugKeyHash()(pKey);
}

// The attribute and all its descendants, parents first.
void Flatten(const AttrPtr& pAttr, std::vector<AttrPtr>& pOut) {
    std::vector<AttrPtr> lWork{pAttr};
    while (!lWork.empty()) {
        AttrPtr lAttr = lWork.back();
        lWork.pop_back();
        pOut.push_back(lAttr);
        // Children are pushed last to first so that they are popped in their own order: a compound
        // with children X, Y and Z comes out as the compound, X, Y, Z.
        for (auto lIt = lAttr->children.rbegin(); lIt != lAttr->children.rend(); ++lIt) lWork.push_back(*lIt);
    }
}

// Units and enums count as numbers too, so they go through GetNumber and SetNumber and can be
// connected to plain numeric attributes.
bool NumericLeaf(const AttrDef* p) {
    return p->IsLeaf() && (p->kind == AttrKind::kNumeric || p->kind == AttrKind::kUnit || p->kind == AttrKind::kEnum);
}

// Compounds of the same shape (a colour into a colour): numeric leaves
// child by child.
bool MatchingCompounds(const AttrDef* s, const AttrDef* d) {
    // Only one level of children is accepted, since a nested compound is not a leaf. The number
    // types of the children need not agree, but three children never match two.
    if (s->IsLeaf() || d->IsLeaf() || s->children.size() != d->children.size()) return false;
    for (size_t i = 0; i < s->children.size(); ++i)
        if (!NumericLeaf(s->children[i].get()) || !NumericLeaf(d->children[i].get())) return false;
    return true;
}

}  // namespace

// ---- Attributes of a node ------------------------------------------------------------

bool Host::FindAttr(const Node* pNode, const std::string& pName, AttrPtr& pAttr, uint32_t& pId) const {
    // The attributes of the node's kind are searched before the dynamic ones. For the former the
    // id is also the index into attrs. The outputs are written only when something is found.
    auto lIt = pNode->kind->byName.find(pName);
    if (lIt != pNode->kind->byName.end()) {
        pId = lIt->second;
        pAttr = pNode->kind->attrs[pId];
        return true;
    }
    for (const NodeAttr& lAttr : pNode->dyn)
        if (lAttr.def->longName == pName || lAttr.def->shortName == pName) {
            pAttr = lAttr.def;
            pId = lAttr.id;
            return true;
        }
    return false;
}

// Looks the definition up by address, not by name, so a different definition with the same name
// does not match.
bool Host::AttrId(const Node* pNode, const AttrDef* pDef, uint32_t& pId) const {
    auto lIt = pNode->kind->byDef.find(pDef);
    if (lIt != pNode->kind->byDef.end()) {
        pId = lIt->second;
        return true;
    }
    for (const NodeAttr& lAttr : pNode->dyn)
        if (lAttr.def.get() == pDef) {
            pId = lAttr.id;
            return true;
        }
    return false;
}

uint32_t Host::AttributeCount(const Node* pNode) const { return static_cast<uint32_t>(pNode->kind->attrs.size() + pNode->dyn.size()); }

// Numbers the attributes of the kind first and the dynamic ones after them. With 10 attributes in
// the kind, index 12 is the third dynamic one. Its id is read from the entry, because ids of
// dynamic attributes stop following the index once one has been removed.
bool Host::AttributeAt(const Node* pNode, uint32_t pIndex, AttrPtr& pAttr, uint32_t& pId) const {
    size_t lStatic = pNode->kind->attrs.size();
    if (pIndex < lStatic) {
        pAttr = pNode->kind->attrs[pIndex];
        pId = pIndex;
        return true;
    }
    if (pIndex - lStatic < pNode->dyn.size()) {
        pAttr = pNode->dyn[pIndex - lStatic].def;
        pId = pNode->dyn[pIndex - lStatic].id;
        return true;
    }
    return false;
}

// Rests on dynamic ids being numbered from the count of the kind's attributes upwards, so
// nextDynId must never start below that count.
bool Host::IsDynamic(const Node* pNode, uint32_t pId) const { return pId >= pNode->kind->attrs.size(); }

// Adds a whole attribute tree to the node. Names are checked for the entire tree before the first
// entry is made, so a clash on one child leaves the node as it was.
MStatus Host::AddAttribute(Node* pNode, const AttrPtr& pAttr) {
    if (!pAttr->parent.expired()) return MStatus(MStatus::kInvalidParameter, "a child attribute is added with its compound");
    std::vector<AttrPtr> lAll;
    Flatten(pAttr, lAll);
    for (const AttrPtr& lAttr : lAll) {
        AttrPtr lFound;
        uint32_t lId;
        if (lAttr->longName.empty() || FindAttr(pNode, lAttr->longName, lFound, lId) || FindAttr(pNode, lAttr->shortName, lFound, lId))
            return MStatus(MStatus::kInvalidParameter, "attribute name already used on " + pNode->name + ": " + lAttr->longName);
    }
    for (const AttrPtr& lAttr : lAll) {
        lAttr->added = true;
        // Compound and children each get an entry and an id of their own. Ids are counted up and
        // not reused here, so a key left from a removed attribute cannot match a new one.
        pNode->dyn.push_back(NodeAttr{lAttr, pNode->nextDynId++});
    }
    Touch();
    return MStatus::kSuccess;
}

// Takes an attribute tree off the node. The ids are gathered first and the entries in dyn erased
// last, because AttrId finds dynamic attributes through those entries.
MStatus Host::RemoveAttribute(Node* pNode, const AttrPtr& pAttr) {
    uint32_t lId;
    if (!AttrId(pNode, pAttr.get(), lId) || !IsDynamic(pNode, lId))
        return MStatus(MStatus::kInvalidParameter, "not a dynamic attribute of " + pNode->name);
    if (!pAttr->parent.expired()) return MStatus(MStatus::kInvalidParameter, "a child attribute goes with its compound");
    std::vector<AttrPtr> lAll;
    Flatten(pAttr, lAll);
    // Covers the children as well as the compound, since values and connections are keyed by the
    // id of the attribute they belong to.
    std::unordered_set<uint32_t> lIds;
    for (const AttrPtr& lAttr : lAll) {
        uint32_t lChildId;
        if (AttrId(pNode, lAttr.get(), lChildId)) lIds.insert(lChildId);
    }
    // Connections and values of the attribute go with it.
    std::vector<uint32_t> lConns(pNode->conns.begin(), pNode->conns.end());
    // Walks a copy of the list, because Disconnect removes entries from the node's own list.
    for (uint32_t lConn : lConns) {
        Connection& c = scene.conns[lConn];
        if (!c.alive) continue;
        // Either end may lie on the attribute being removed, so both are tested, each together
        // with its node: the same id means another attribute on another node.
        if ((c.srcNode == pNode->id && lIds.count(c.src.attr)) || (c.dstNode == pNode->id && lIds.count(c.dst.attr))) {
            // The plugs hold their own references to the attributes, which Disconnect resets in
            // the connection.
            Plug lSrc{c.srcNode, c.srcAttr, c.src.attr, c.src.i0, c.src.i1};
            Plug lDst{c.dstNode, c.dstAttr, c.dst.attr, c.dst.i0, c.dst.i1};
            Disconnect(lSrc, lDst, nullptr);
        }
    }
    pNode->values.EraseIf([&](const PlugKey& pKey) { return lIds.count(pKey.attr) != 0; });
    if (pNode->elements)
        for (uint32_t lChildId : lIds) pNode->elements->erase(lChildId);
    pNode->dyn.erase(std::remove_if(pNode->dyn.begin(), pNode->dyn.end(), [&](const NodeAttr& p) { return lIds.count(p.id) != 0; }),
                     pNode->dyn.end());
    Touch();
    return MStatus::kSuccess;
}

// The indices are left at their defaults; the caller fills in i0 and i1 for array elements.
Plug Host::MakePlug(uint32_t pNode, const AttrPtr& pAttr, uint32_t pId) const {
    Plug lPlug;
    lPlug.node = pNode;
    lPlug.attr = pAttr;
    lPlug.attrId = pId;
    return lPlug;
}

// Lists the array attributes on the way from the root to this one, itself included, outermost
// first. The first entry goes with index i0 and the second with i1, an order the other methods
// depend on.
std::vector<const AttrDef*> Host::ArrayLevels(const AttrDef* pAttr) const {
    std::vector<const AttrDef*> lLevels;
    std::shared_ptr<AttrDef> lHold;
    for (const AttrDef* l = pAttr; l;) {
        if (l->array) lLevels.insert(lLevels.begin(), l);
        // The parent link is weak, so the shared pointer is held while the raw pointer is in use.
        lHold = l->parent.lock();
        l = lHold.get();
    }
    return lLevels;
}

// Tells whether the plug names a single value: one index for one array level, both for two. Deeper
// nesting cannot be expressed with two indices and is refused. A plug with no array above it is
// complete without an index.
bool Host::PlugComplete(const Plug& pPlug) const {
    size_t lLevels = ArrayLevels(pPlug.attr.get()).size();
    if (lLevels > 2) return false;
    if (lLevels >= 1 && pPlug.i0 < 0) return false;
    if (lLevels >= 2 && pPlug.i1 < 0) return false;
    return true;
}

// Returns null when the node is gone or nothing is stored, in which case readers fall back to a
// default. Reading through here adds no entry.
PlugValue* Host::FindValue(const Plug& pPlug) const {
    Node* lNode = GetNode(pPlug.node);
    return lNode ? lNode->values.Find(pPlug.Key()) : nullptr;
}

// The way in for writers, which also records the element index. The node must exist, and the
// callers do their checks first so that a refused write leaves no trace.
PlugValue& Host::EditValue(const Plug& pPlug) {
    Node* lNode = GetNode(pPlug.node);
    NoteElement(pPlug);
    // A transform is mostly given its translation, rotation and scaling
    // together: room for the nine at once.
    return lNode->values.Edit(pPlug.Key(), lNode->kind->transformLike ? kPooledValueCount : decltype(lNode->values)::kFirstBlock);
}

// Keeps, per outermost array, a sorted list of the indices in use. Only the first index is
// recorded; ExistingElements finds second-level indices by scanning.
void Host::NoteElement(const Plug& pPlug) {
    if (pPlug.i0 < 0) return;
    std::vector<const AttrDef*> lLevels = ArrayLevels(pPlug.attr.get());
    if (lLevels.empty()) return;
    Node* lNode = GetNode(pPlug.node);
    uint32_t lArrayId;
    if (!lNode || !AttrId(lNode, lLevels[0], lArrayId)) return;
    // The map is made on first use, so nodes without array elements carry only an empty pointer.
    if (!lNode->elements) lNode->elements.reset(new std::unordered_map<uint32_t, std::vector<int32_t>>);
    std::vector<int32_t>& lIndices = (*lNode->elements)[lArrayId];
    // The binary search keeps the list sorted and free of repeats: adding 3 to 0, 5 gives 0, 3, 5,
    // and adding 5 again changes nothing.
    auto lAt = std::lower_bound(lIndices.begin(), lIndices.end(), pPlug.i0);
    if (lAt == lIndices.end() || *lAt != pPlug.i0) lIndices.insert(lAt, pPlug.i0);
}

// Answers in one of three ways: by instance for the world and parent matrices, from the recorded
// list for an outermost array, and by a scan for an array inside an element.
std::vector<int32_t> Host::ExistingElements(const Plug& pArrayPlug) const {
    std::vector<int32_t> lOut;
    Node* lNode = GetNode(pArrayPlug.node);
    if (!lNode) return lOut;
    const AttrDef* lDef = pArrayPlug.attr.get();
    // These matrices have one element per path to the node, so three instances give 0, 1 and 2
    // although nothing is stored for them. Each path handed out has to be released.
    if (lDef->computed == kWorldMatrix || lDef->computed == kParentMatrix || lDef->computed == kWorldInverseMatrix) {
        std::vector<PathLink*> lPaths = const_cast<Host&>(*this).AllPathsOf(lNode->id);
        for (size_t i = 0; i < lPaths.size(); ++i) {
            lOut.push_back(static_cast<int32_t>(i));
            Release(lPaths[i]);
        }
        return lOut;
    }
    std::vector<const AttrDef*> lLevels = ArrayLevels(lDef);
    if (lLevels.empty()) return lOut;
    // Without a first index, a nested array also answers with the elements of its outermost array.
    if (lLevels.size() == 1 || pArrayPlug.i0 < 0) {
        uint32_t lArrayId;
        if (lNode->elements && AttrId(lNode, lLevels[0], lArrayId)) {
            auto lIt = lNode->elements->find(lArrayId);
            if (lIt != lNode->elements->end()) lOut = lIt->second;
        }
        return lOut;
    }
    // Second level: scan the values and connections of this element.
    std::vector<AttrPtr> lSub;
    uint32_t lArrayId;
    if (!AttrId(lNode, lLevels[1], lArrayId)) return lOut;
    std::unordered_set<uint32_t> lIds;
    AttrPtr lRoot;
    uint32_t lCount = AttributeCount(lNode);
    // Collects the ids of the inner array and of whatever lies below it, by climbing from each
    // attribute to its ancestors. Values are stored under the leaf's own id, so looking for the
    // array's id alone would miss elements that only have child values.
    for (uint32_t i = 0; i < lCount; ++i) {
        AttrPtr lAttr;
        uint32_t lId;
        AttributeAt(lNode, i, lAttr, lId);
        for (const AttrDef* l = lAttr.get(); l;) {
            if (l == lLevels[1]) {
                lIds.insert(lId);
                break;
            }
            std::shared_ptr<AttrDef> lUp = l->parent.lock();
            l = lUp.get();
        }
    }
    // An index can turn up in several values and connections; the set drops repeats and leaves
    // them in ascending order.
    std::set<int32_t> lFound;
    lNode->values.ForEach([&](const PlugKey& pKey, const PlugValue&) {
        if (lIds.count(pKey.attr) && pKey.i0 == pArrayPlug.i0 && pKey.i1 >= 0) lFound.insert(pKey.i1);
    });
    // An element may exist only through a connection, with no value stored, and the node can be at
    // either end of it.
    for (uint32_t lConn : lNode->conns) {
        const Connection& c = scene.conns[lConn];
        if (!c.alive) continue;
        if (c.dstNode == lNode->id && lIds.count(c.dst.attr) && c.dst.i0 == pArrayPlug.i0 && c.dst.i1 >= 0) lFound.insert(c.dst.i1);
        if (c.srcNode == lNode->id && lIds.count(c.src.attr) && c.src.i0 == pArrayPlug.i0 && c.src.i1 >= 0) lFound.insert(c.src.i1);
    }
    lOut.assign(lFound.begin(), lFound.end());
    return lOut;
}

// ---- Values ----------------------------------------------------------------------

bool Host::IsLocked(const Plug& pPlug) const {
    // Spares the walk below while nothing has ever been locked. SetLocked raises the flag, and
    // unlocking does not lower it.
    if (!scene.anyLocked) return false;
    PlugValue* lValue = FindValue(pPlug);
    if (lValue && lValue->locked) return true;
    // A compound or array element locks what lies below it.
    std::shared_ptr<AttrDef> lParent = pPlug.attr->parent.lock();
    Plug lUp = pPlug;
    // Steps outwards one level per call. For a[2].b[5].c the plugs tested are a[2].b[5].c,
    // a[2].b[5], a[2].b, a[2] and a, and the first locked one decides. The attribute's own index
    // is i0 when it is the only array level and i1 when it is the second.
    if (pPlug.attr->array && (ArrayLevels(pPlug.attr.get()).size() == 1 ? pPlug.i0 >= 0 : pPlug.i1 >= 0)) {
        // The element first, then the whole array.
        if (ArrayLevels(pPlug.attr.get()).size() == 1)
            lUp.i0 = -1;
        else
            lUp.i1 = -1;
        return IsLocked(lUp);
    }
    if (!lParent) return false;
    Node* lNode = GetNode(pPlug.node);
    uint32_t lId;
    if (!lNode || !AttrId(lNode, lParent.get(), lId)) return false;
    lUp = MakePlug(pPlug.node, lParent, lId);
    // The parent keeps only as many indices as it has array levels. With a surplus index its key
    // would not match the one its lock is stored under.
    size_t lLevels = ArrayLevels(lParent.get()).size();
    lUp.i0 = lLevels >= 1 ? pPlug.i0 : -1;
    lUp.i1 = lLevels >= 2 ? pPlug.i1 : -1;
    return IsLocked(lUp);
}

MStatus Host::SetLocked(const Plug& pPlug, bool pLocked) {
    // Unlocking a plug that has no stored entry returns early, because EditValue would otherwise
    // make one for nothing.
    if (!pLocked && !FindValue(pPlug)) return MStatus::kSuccess;
    if (pLocked) scene.anyLocked = true;
    // Only the plug's own mark changes. After unlocking a child, IsLocked still answers true if
    // its compound is locked.
    EditValue(pPlug).locked = pLocked;
    Touch();
    return MStatus::kSuccess;
}

// Finds the connection that drives exactly this plug, without regard to its compound. Connect
// allows one source per destination, so the first match is the only one. The pointer leads into
// scene.conns, so it should not be kept across a Connect, which may enlarge that container.
const Connection* Host::SourceOf(const Plug& pDestination) const {
    if (scene.connsByDst.empty()) return nullptr;
    auto lIt = scene.connsByDst.find(DstHash(pDestination.node, pDestination.Key()));
    if (lIt == scene.connsByDst.end()) return nullptr;
    for (uint32_t lId : lIt->second) {
        const Connection& c = scene.conns[lId];
        // Plugs with the same hash share a bucket, so node and key are compared in full.
        if (c.alive && c.dstNode == pDestination.node && c.dst == pDestination.Key()) return &c;
    }
    return nullptr;
}

// Sources have no index of their own, so the node's connections are scanned. The list holds
// incoming and outgoing ones alike, which is why the source node is tested as well as the key.
std::vector<const Connection*> Host::DestinationsOf(const Plug& pSource) const {
    std::vector<const Connection*> lOut;
    Node* lNode = GetNode(pSource.node);
    if (!lNode) return lOut;
    for (uint32_t lId : lNode->conns) {
        const Connection& c = scene.conns[lId];
        if (c.alive && c.srcNode == pSource.node && c.src == pSource.Key()) lOut.push_back(&c);
    }
    return lOut;
}

namespace {

// Curve output at the current time, by the keys' tangents.
double EvaluateCurve(const Host& pHost, uint32_t pCurve, double pTime) { return CurveValueAt(pHost, pCurve, pTime); }

// A driven-key curve is evaluated at its driver's value ("input" connected),
// any other at the current time. Driver chains nest; past a bound depth
// (a cycle) the current time is used.
int sDriverDepth = 0;
double CurveInput(const Host& pHost, uint32_t pCurve) {
    Node* n = pHost.GetNode(pCurve);
    AttrPtr a;
    uint32_t lId;
    // A curve without an "input" attribute, or nested too deep, uses the current time. The depth
    // test lets 65 reads nest, at depths 0 to 64, before it gives up.
    if (!n || !pHost.FindAttr(n, "input", a, lId) || sDriverDepth > 64) return pHost.currentTime;
    Plug lInput = pHost.MakePlug(pCurve, a, lId);
    if (!pHost.SourceOf(lInput)) return pHost.currentTime;
    // GetNumber can come back here when the driver is itself driven by a curve, so the depth is
    // shared by the nested calls. It has to be lowered again before the function returns, or later
    // reads would start too deep.
    ++sDriverDepth;
    double v = pHost.currentTime;
    bool lRead = static_cast<bool>(pHost.GetNumber(lInput, v, nullptr));
    --sDriverDepth;
    return lRead ? v : pHost.currentTime;
}

}  // namespace

namespace {

// A child of a compound driven by a compound of the same shape is driven by
// the source's child at its position.
bool SourceThroughParent(const Host& pHost, const Plug& pPlug, Plug& pSource) {
    // No connection at all: no source, through a parent or not.
    if (pHost.scene.connsByDst.empty()) return false;
    // An attribute with no parent leaves the node null and is answered with false just below.
    std::shared_ptr<AttrDef> lParent = pPlug.attr->parent.lock();
    Node* lNode = lParent ? pHost.GetNode(pPlug.node) : nullptr;
    uint32_t lId;
    if (!lNode || !pHost.AttrId(lNode, lParent.get(), lId)) return false;
    Plug lUp = pHost.MakePlug(pPlug.node, lParent, lId);
    // The compound is looked up with the child's own indices, so element 2 of a compound array is
    // matched to the connection into element 2.
    lUp.i0 = pPlug.i0;
    lUp.i1 = pPlug.i1;
    const Connection* c = pHost.SourceOf(lUp);
    // If a colour drives another colour, the second child has childIndex 1 and is driven by
    // children[1] of the source. A position the source does not have gives no source.
    if (!c || pPlug.attr->childIndex >= c->srcAttr->children.size()) return false;
    Node* lSrc = pHost.GetNode(c->srcNode);
    AttrPtr lChild = c->srcAttr->children[pPlug.attr->childIndex];
    if (!lSrc || !pHost.AttrId(lSrc, lChild.get(), lId)) return false;
    pSource = pHost.MakePlug(c->srcNode, lChild, lId);
    // The indices come from the source end of the connection, which may be a different element
    // than the one being driven.
    pSource.i0 = c->src.i0;
    pSource.i1 = c->src.i1;
    return true;
}

}  // namespace

// Gives the number a plug shows: that of the plug at the far end of its chain of connections, or a
// curve's value if the chain meets a curve output. A stored value on a driven plug is not
// consulted.
MStatus Host::GetNumber(const Plug& pPlug, double& pValue, std::string* pError) const {
    const AttrDef* lDef = pPlug.attr.get();
    if (!NumericLeaf(lDef)) {
        if (pError) *pError = "not a number: " + PlugName(pPlug, true, false);
        return MStatus::kInvalidParameter;
    }
    if (!PlugComplete(pPlug)) {
        if (pError) *pError = "array plug without index: " + PlugName(pPlug, true, false);
        return MStatus::kInvalidParameter;
    }
    // A driven plug answers its source; chains are followed without
    // recursion, and a cycle ends the walk.
    Plug lAt = pPlug;
    // The limit on hops is what ends a cycle; the value is then read from the plug reached last.
    // In a chain where C drives B and B drives A, reading A moves to B, then to C, and stops there
    // as C has no source.
    for (uint32_t lHops = 0; lHops < 100000; ++lHops) {
        // A curve output has no stored value, so it is worked out here, at the time or driver
        // value that CurveInput returns.
        if (lAt.attr->computed == kCurveOutput) {
            pValue = EvaluateCurve(*this, lAt.node, CurveInput(*this, lAt.node));
            return MStatus::kSuccess;
        }
        // A connection to the plug itself is tried before one to its compound.
        const Connection* lSource = SourceOf(lAt);
        Plug lNext;
        if (lSource) {
            lNext = Plug{lSource->srcNode, lSource->srcAttr, lSource->src.attr, lSource->src.i0, lSource->src.i1};
        } else if (!SourceThroughParent(*this, lAt, lNext)) {
            break;
        }
        if (!NumericLeaf(lNext.attr.get())) break;
        lAt = lNext;
    }
    PlugValue* lValue = FindValue(lAt);
    // Nothing stored, or a stored value that is not a number, gives the default of the attribute
    // reached, not that of the plug asked for.
    pValue = lValue && lValue->type == PlugValue::kNumber ? lValue->Number() : lAt.attr->defaultValue;
    return MStatus::kSuccess;
}

// Checks first, then converts the number to the attribute's type, then clamps and stores. A
// refused write returns before EditValue and so leaves no entry.
MStatus Host::SetNumber(const Plug& pPlug, double pValue, std::string* pError) {
    const AttrDef* lDef = pPlug.attr.get();
    // The plug's name is put together only when an error text is wanted.
    auto lFail = [&](MStatus::MStatusCode pCode, const char* pWhy) {
        if (pError) *pError = pWhy + PlugName(pPlug, true, false);
        return MStatus(pCode);
    };
    if (!NumericLeaf(lDef) || lDef->computed) return lFail(MStatus::kInvalidParameter, "cannot set a number on ");
    if (!PlugComplete(pPlug)) return lFail(MStatus::kInvalidParameter, "array plug without index: ");
    if (!lDef->writable) return lFail(MStatus::kFailure, "attribute is not writable: ");
    if (IsLocked(pPlug)) return lFail(MStatus::kFailure, "attribute is locked: ");
    Plug lThroughParent;
    // A child also counts as connected when its compound is driven, since GetNumber would answer
    // from the source and the written value would not show.
    if (SourceOf(pPlug) || SourceThroughParent(*this, pPlug, lThroughParent)) return lFail(MStatus::kFailure, "attribute is connected: ");
    if (!std::isfinite(pValue) && lDef->IsIntegral()) return lFail(MStatus::kInvalidParameter, "not a finite number for ");
    double lValue = pValue;
    if (lDef->kind == AttrKind::kEnum) {
        // An enum without fields takes any whole number; otherwise the value must equal that of
        // one of its fields.
        bool lKnown = lDef->fields.empty();
        for (const auto& lField : lDef->fields)
            if (lField.second == lValue) lKnown = true;
        if (!lKnown || lValue != std::trunc(lValue)) return lFail(MStatus::kInvalidParameter, "no such enum value for ");
    } else if (lDef->kind == AttrKind::kNumeric) {
        switch (lDef->dataType) {
        case MFnNumericData::kBoolean: lValue = lValue != 0.0 ? 1.0 : 0.0; break;
        case MFnNumericData::kByte:
        case MFnNumericData::kChar:
        case MFnNumericData::kShort:
        case MFnNumericData::kInt: {
            double lLimit = lDef->dataType == MFnNumericData::kInt ? 2147483647.0 : lDef->dataType == MFnNumericData::kShort ? 32767.0 : 127.0;
            // The fraction is dropped before the range is tested, so 32767.9 becomes 32767 and
            // fits a short, while 32768 is refused. The lower bound lies one further out: -32768
            // for a short and -128 for the two smallest types.
            lValue = std::trunc(lValue);
            if (lValue > lLimit || lValue < -lLimit - 1.0) return lFail(MStatus::kInvalidParameter, "value out of range for ");
            break;
        }
        // Passing through float rounds the number, so a later read returns the precision the type
        // can hold.
        case MFnNumericData::kFloat: lValue = static_cast<float>(lValue); break;
        default: break;
        }
    }
    // Numbers outside the minimum and maximum are moved to the nearer bound without an error,
    // unlike those outside the range of the type.
    if (lDef->hasMin && lValue < lDef->minValue) lValue = lDef->minValue;
    if (lDef->hasMax && lValue > lDef->maxValue) lValue = lDef->maxValue;
    PlugValue& lStored = EditValue(pPlug);
    lStored.SetNumber(lValue);
    // Gets the number as it was stored, after conversion and clamping.
    if (!scene.keyOrders.empty()) KeyTimeWritten(pPlug, lValue);
    Touch();
    return MStatus::kSuccess;
}

MStatus Host::GetText(const Plug& pPlug, std::string& pValue, std::string* pError) const {
    const AttrDef* lDef = pPlug.attr.get();
    if (lDef->kind != AttrKind::kTyped || lDef->dataType != MFnData::kString) {
        if (pError) *pError = "not a string: " + PlugName(pPlug, true, false);
        return MStatus::kInvalidParameter;
    }
    const Connection* lSource = SourceOf(pPlug);
    PlugValue* lValue = FindValue(lSource ? Plug{lSource->srcNode, lSource->srcAttr, lSource->src.attr, lSource->src.i0, lSource->src.i1} : pPlug);
    // A plug with no text stored reads as an empty string and still succeeds.
    pValue = lValue && lValue->Text() ? *lValue->Text() : std::string();
    return MStatus::kSuccess;
}

MStatus Host::SetText(const Plug& pPlug, const std::string& pValue, std::string* pError) {
    const AttrDef* lDef = pPlug.attr.get();
    std::string lName = PlugName(pPlug, true, false);
    if (lDef->kind != AttrKind::kTyped || lDef->dataType != MFnData::kString) {
        if (pError) *pError = "not a string: " + lName;
        return MStatus::kInvalidParameter;
    }
    // The three reasons share one message and are tested before the value is touched.
    if (IsLocked(pPlug) || !lDef->writable || SourceOf(pPlug)) {
        if (pError) *pError = "attribute cannot be set: " + lName;
        return MStatus::kFailure;
    }
    PlugValue& lStored = EditValue(pPlug);
    lStored.SetText(pValue);
    Touch();
    return MStatus::kSuccess;
}

// Computed matrices are worked out from the scene and do not consult connections. Other matrices
// follow their source by recursion and end at a stored value or a default MMatrix.
MStatus Host::GetMatrix(const Plug& pPlug, MMatrix& pValue, std::string* pError) const {
    const AttrDef* lDef = pPlug.attr.get();
    if (lDef->kind != AttrKind::kMatrix && !(lDef->kind == AttrKind::kTyped && lDef->dataType == MFnData::kMatrix)) {
        if (pError) *pError = "not a matrix: " + PlugName(pPlug, true, false);
        return MStatus::kInvalidParameter;
    }
    if (!PlugComplete(pPlug)) {
        if (pError) *pError = "array plug without index: " + PlugName(pPlug, true, false);
        return MStatus::kInvalidParameter;
    }
    Host& lSelf = const_cast<Host&>(*this);
    switch (lDef->computed) {
    case kLocalMatrix: pValue = LocalMatrix(pPlug.node); return MStatus::kSuccess;
    case kWorldMatrix:
    case kParentMatrix:
    case kWorldInverseMatrix: {
        std::vector<PathLink*> lPaths = lSelf.AllPathsOf(pPlug.node);
        // The index is the number of the instance, so it has to be below the count of paths.
        bool lFound = pPlug.i0 >= 0 && static_cast<size_t>(pPlug.i0) < lPaths.size();
        if (lFound) {
            // The parent matrix leaves out the node's own transform; the world matrix and its
            // inverse include it.
            pValue = lSelf.PathMatrix(lPaths[static_cast<size_t>(pPlug.i0)], lDef->computed != kParentMatrix);
            if (lDef->computed == kWorldInverseMatrix) pValue = pValue.inverse();
        }
        // The paths are released before the error return too, so a wrong index leaks nothing.
        for (PathLink* l : lPaths) Release(l);
        if (!lFound) {
            if (pError) *pError = "no such instance: " + PlugName(pPlug, true, false);
            return MStatus::kNotFound;
        }
        return MStatus::kSuccess;
    }
    default: break;
    }
    const Connection* lSource = SourceOf(pPlug);
    if (lSource) return GetMatrix(Plug{lSource->srcNode, lSource->srcAttr, lSource->src.attr, lSource->src.i0, lSource->src.i1}, pValue, pError);
    PlugValue* lValue = FindValue(pPlug);
    pValue = lValue && lValue->Matrix() ? *lValue->Matrix() : MMatrix();
    return MStatus::kSuccess;
}

MStatus Host::SetMatrix(const Plug& pPlug, const MMatrix& pValue, std::string* pError) {
    const AttrDef* lDef = pPlug.attr.get();
    std::string lName = PlugName(pPlug, true, false);
    if (lDef->kind != AttrKind::kMatrix && !(lDef->kind == AttrKind::kTyped && lDef->dataType == MFnData::kMatrix)) {
        if (pError) *pError = "not a matrix: " + lName;
        return MStatus::kInvalidParameter;
    }
    if (!PlugComplete(pPlug)) {
        if (pError) *pError = "array plug without index: " + lName;
        return MStatus::kInvalidParameter;
    }
    // A computed matrix is refused because GetMatrix would never read a value stored on it.
    if (lDef->computed || !lDef->writable || IsLocked(pPlug) || SourceOf(pPlug)) {
        if (pError) *pError = "attribute cannot be set: " + lName;
        return MStatus::kFailure;
    }
    PlugValue& lStored = EditValue(pPlug);
    lStored.SetMatrix(pValue);
    Touch();
    return MStatus::kSuccess;
}

// Builds the name used in messages: the node, a dot, then the attribute parts. For an array a
// holding a plain compound b with a leaf c, element 2 reads node.a[2].c. A missing node leaves the
// part before the dot empty.
std::string Host::PlugName(const Plug& pPlug, bool pLongNames, bool pFullPath) const {
    std::string lNodeName;
    Node* lNode = GetNode(pPlug.node);
    if (lNode) {
        // Nodes in the hierarchy go by the path of their first instance, full or partial as asked;
        // others go by their plain name.
        if (lNode->kind->dag) {
            Host& lSelf = const_cast<Host&>(*this);
            PathLink* lLink = lSelf.FirstPath(lNode->id);
            lNodeName = pFullPath ? FullPathName(lLink) : PartialPathName(lLink);
            Release(lLink);
        } else {
            lNodeName = lNode->name;
        }
    }
    std::vector<const AttrDef*> lChain;
    std::shared_ptr<AttrDef> lHold;
    // Parents are inserted at the front, so the chain runs from the root attribute down to the
    // plug's own.
    for (const AttrDef* l = pPlug.attr.get(); l;) {
        lChain.insert(lChain.begin(), l);
        lHold = l->parent.lock();
        l = lHold.get();
    }
    std::string lAttr;
    int lLevel = 0;
    for (size_t k = 0; k < lChain.size(); ++k) {
        const AttrDef* l = lChain[k];
        bool lLast = k + 1 == lChain.size();
        std::string lPart = pLongNames ? l->longName : l->shortName;
        if (l->array) {
            // The outermost array takes i0 and the next one i1, in line with ArrayLevels. A
            // negative index is left out, so the array as a whole is written without brackets.
            int32_t lIndex = lLevel == 0 ? pPlug.i0 : pPlug.i1;
            ++lLevel;
            if (lIndex >= 0) lPart += "[" + std::to_string(lIndex) + "]";
        } else if (!lLast) {
            continue;  // plain compounds are not written before their children
        }
        lAttr += (lAttr.empty() ? "" : ".") + lPart;
    }
    return lNodeName + "." + lAttr;
}

// ---- Transforms ------------------------------------------------------------------

double Host::Leaf(uint32_t pNode, const char* pName) const {
    // Reads a number by attribute name through GetNumber, so connections and curves are taken into
    // account. A missing node or attribute gives 0.0, which a caller cannot tell from a stored
    // zero.
    Node* lNode = GetNode(pNode);
    AttrPtr lAttr;
    uint32_t lId;
    if (!lNode || !FindAttr(lNode, pName, lAttr, lId)) return 0.0;
    double lValue = 0.0;
    GetNumber(MakePlug(pNode, lAttr, lId), lValue, nullptr);
    return lValue;
}

// Does nothing when the node or attribute is missing, and drops the status, so a locked or
// connected attribute keeps its value without notice.
void Host::SetLeaf(uint32_t pNode, const char* pName, double pValue) {
    Node* lNode = GetNode(pNode);
    AttrPtr lAttr;
    uint32_t lId;
    if (lNode && FindAttr(lNode, pName, lAttr, lId)) SetNumber(MakePlug(pNode, lAttr, lId), pValue, nullptr);
}

// Builds the matrix afresh from the node's attributes on each call. Nodes that are not transforms
// give a default MMatrix, so PathMatrix can multiply by it whatever the kind.
MMatrix Host::LocalMatrix(uint32_t pNode) const {
    Node* lNode = GetNode(pNode);
    if (!lNode || !lNode->kind->IsA(MFn::kTransform)) return MMatrix();
    TransformParts p;
    const char* lAxes[3] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        std::string a = lAxes[i];
        p.t[i] = Leaf(pNode, ("translate" + a).c_str());
        p.r[i] = Leaf(pNode, ("rotate" + a).c_str());
        p.s[i] = Leaf(pNode, ("scale" + a).c_str());
        p.rp[i] = Leaf(pNode, ("rotatePivot" + a).c_str());
        p.rpt[i] = Leaf(pNode, ("rotatePivotTranslation" + a).c_str());
        p.sp[i] = Leaf(pNode, ("scalePivot" + a).c_str());
        p.spt[i] = Leaf(pNode, ("scalePivotTranslation" + a).c_str());
    }
    p.sh[0] = Leaf(pNode, "shearXY");
    p.sh[1] = Leaf(pNode, "shearXZ");
    p.sh[2] = Leaf(pNode, "shearYZ");
    // The number is read as a double and goes through int to the enumeration.
    p.order = static_cast<MEulerRotation::RotationOrder>(static_cast<int>(Leaf(pNode, "rotateOrder")));
    p.ra = EulerMatrix(Leaf(pNode, "rotateAxisX"), Leaf(pNode, "rotateAxisY"), Leaf(pNode, "rotateAxisZ"), MEulerRotation::kXYZ);
    // Only joints have their orientation read; for other transforms that part keeps its initial
    // value.
    if (lNode->kind->IsA(MFn::kJoint))
        p.jo = EulerMatrix(Leaf(pNode, "jointOrientX"), Leaf(pNode, "jointOrientY"), Leaf(pNode, "jointOrientZ"), MEulerRotation::kXYZ);
    return ComposeTransform(p);
}

MMatrix Host::PathMatrix(const PathLink* pLink, bool pInclusive) const {
    MMatrix lOut;
    // Without pInclusive the walk starts at the parent link, which gives the matrix the node is
    // placed in. A null link skips the loop.
    const PathLink* l = pInclusive ? pLink : (pLink ? pLink->parent : nullptr);
    // Local matrices from the node up; a node that does not inherit its
    // parent's transform ends the product.
    for (; l && l->parent; l = l->parent) {
        // The node's own matrix stands leftmost and each ancestor is multiplied on the right: for
        // C under P the result is C * P. The topmost link, which has no parent, adds nothing.
        lOut = lOut * LocalMatrix(l->node);
        Node* lNode = GetNode(l->node);
        // Tested after the multiplication, so the node that does not inherit still counts and only
        // its ancestors are left out.
        if (lNode && lNode->kind->IsA(MFn::kTransform) && Leaf(l->node, "inheritsTransform") == 0.0) break;
    }
    return lOut;
}

// ---- Connections -------------------------------------------------------------------

MStatus Host::Connect(const Plug& pSource, const Plug& pDestination, std::string* pError) {
    // Both nodes are needed further down to list the connection, so they are looked up before the
    // other checks. Nothing in the scene changes until the last check has passed.
    Node* lSrc = GetNode(pSource.node);
    Node* lDst = GetNode(pDestination.node);
    if (!lSrc || !lDst) {
        if (pError) *pError = "Object does not exist";
        return MStatus::kNotFound;
    }
    const AttrDef* s = pSource.attr.get();
    const AttrDef* d = pDestination.attr.get();
    // Named only for an error: a plug name can cost a walk over same-named nodes.
    auto lText = [&]() { return PlugName(pSource, true, false) + " -> " + PlugName(pDestination, true, false); };
    if (!PlugComplete(pSource) || !PlugComplete(pDestination)) {
        if (pError) *pError = "array plugs connect by element: " + lText();
        return MStatus::kInvalidParameter;
    }
    // Only the destination is barred from being computed; a curve output may well be a source.
    if (!s->connectable || !d->connectable || !d->writable || (d->computed && d->computed != kNotComputed)) {
        if (pError) *pError = "attributes cannot be connected: " + lText();
        return MStatus::kInvalidParameter;
    }
    // Numbers of different types may be connected, and so may compounds with the same number of
    // numeric children.
    bool lNumbers = (NumericLeaf(s) && NumericLeaf(d)) || MatchingCompounds(s, d);
    bool lMatrices = (s->kind == AttrKind::kMatrix) && (d->kind == AttrKind::kMatrix);
    bool lMessages = s->kind == AttrKind::kMessage && d->kind == AttrKind::kMessage;
    // Despite the name this accepts two typed attributes of any data type, as long as it is the
    // same one.
    bool lStrings = s->kind == AttrKind::kTyped && d->kind == AttrKind::kTyped && s->dataType == d->dataType;
    if (!(lNumbers || lMatrices || lMessages || lStrings)) {
        if (pError) *pError = "attribute types do not match: " + lText();
        return MStatus::kInvalidParameter;
    }
    // The keys include the indices, so one element of an array may still drive another.
    if (pSource.node == pDestination.node && pSource.Key() == pDestination.Key()) {
        if (pError) *pError = "a plug cannot drive itself: " + lText();
        return MStatus::kInvalidParameter;
    }
    // Keeps to one source per destination, which SourceOf and Disconnect depend on. An old source
    // must be disconnected first.
    if (SourceOf(pDestination)) {
        if (pError) *pError = "destination already has a source: " + lText();
        return MStatus::kFailure;
    }
    if (IsLocked(pDestination)) {
        if (pError) *pError = "destination is locked: " + lText();
        return MStatus::kFailure;
    }
    uint32_t lId;
    // Ids are positions in scene.conns, so dead slots are filled again instead of being erased,
    // which would shift the ids held by the nodes.
    if (!scene.freeConns.empty()) {
        lId = scene.freeConns.back();
        scene.freeConns.pop_back();
    } else {
        lId = static_cast<uint32_t>(scene.conns.size());
        scene.conns.emplace_back();
    }
    // Taken only after the slot exists, since adding one can move the earlier connections.
    Connection& c = scene.conns[lId];
    c.alive = true;
    c.srcNode = pSource.node;
    c.dstNode = pDestination.node;
    c.src = pSource.Key();
    c.dst = pDestination.Key();
    c.srcAttr = pSource.attr;
    c.dstAttr = pDestination.attr;
    scene.connsByDst[DstHash(c.dstNode, c.dst)].push_back(lId);
    lSrc->conns.push_back(lId);
    // A connection between two plugs of one node is listed once, so walks over the list do not
    // meet it twice.
    if (lDst != lSrc) lDst->conns.push_back(lId);
    // A connected element counts as existing even if no value was ever written to it.
    NoteElement(pSource);
    NoteElement(pDestination);
    Touch();
    return MStatus::kSuccess;
}

MStatus Host::Disconnect(const Plug& pSource, const Plug& pDestination, std::string* pError) {
    // The destination alone identifies the connection; the source is then compared, so naming the
    // wrong one changes nothing.
    const Connection* lFound = SourceOf(pDestination);
    if (!lFound || lFound->srcNode != pSource.node || !(lFound->src == pSource.Key())) {
        if (pError) *pError = "not connected: " + PlugName(pSource, true, false) + " -> " + PlugName(pDestination, true, false);
        return MStatus::kNotFound;
    }
    // The id is the distance from the start of the array.
    uint32_t lId = static_cast<uint32_t>(lFound - scene.conns.data());
    Connection& c = scene.conns[lId];
    c.alive = false;
    auto lBucket = scene.connsByDst.find(DstHash(c.dstNode, c.dst));
    if (lBucket != scene.connsByDst.end()) {
        std::vector<uint32_t>& lIds = lBucket->second;
        lIds.erase(std::remove(lIds.begin(), lIds.end(), lId), lIds.end());
        // Empty buckets are removed, so connsByDst is empty again once the last connection goes
        // and the early exits in SourceOf and SourceThroughParent apply.
        if (lIds.empty()) scene.connsByDst.erase(lBucket);
    }
    // When both ends are on one node, the second pass simply finds nothing left to remove.
    for (uint32_t lNodeId : {c.srcNode, c.dstNode}) {
        Node* lNode = GetNode(lNodeId);
        if (lNode) lNode->conns.erase(std::remove(lNode->conns.begin(), lNode->conns.end(), lId), lNode->conns.end());
    }
    // Frees the attribute definitions, which a dead slot would otherwise keep in use. The ids and
    // keys stay in the slot until it is filled again, so readers have to test alive.
    c.srcAttr.reset();
    c.dstAttr.reset();
    scene.freeConns.push_back(lId);
    Touch();
    return MStatus::kSuccess;
}

// Cuts the node's connections in both directions. The list is copied first because Disconnect
// shortens the original during the walk.
void Host::DropConnections(Node* pNode) {
    std::vector<uint32_t> lConns(pNode->conns.begin(), pNode->conns.end());
    for (uint32_t lId : lConns) {
        Connection& c = scene.conns[lId];
        if (!c.alive) continue;
        Plug lSrc{c.srcNode, c.srcAttr, c.src.attr, c.src.i0, c.src.i1};
        Plug lDst{c.dstNode, c.dstAttr, c.dst.attr, c.dst.i0, c.dst.i1};
        Disconnect(lSrc, lDst, nullptr);
    }
}

}  // namespace detail
}  // namespace vesk
