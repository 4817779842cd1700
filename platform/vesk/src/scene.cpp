// Nodes, the name rule, the DAG and name look-ups.
#include <algorithm>
#include <cctype>
#include <iterator>

#include "host.h"
#include "vesk/mfnattribute.h"

namespace vesk {
namespace detail {

namespace {

// The cast matters: a negative plain char, such as a byte of UTF-8 text, is undefined input for
// isalnum.
bool NameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Empty pieces are kept, since FindPaths uses them to reject a name. "a||b" gives "a", "", "b",
// and the <= in the loop lets "a|" end with an empty piece rather than lose it.
std::vector<std::string> SplitBars(const std::string& pText) {
    std::vector<std::string> lParts;
    size_t lStart = 0;
    while (lStart <= pText.size()) {
        size_t lBar = pText.find('|', lStart);
        if (lBar == std::string::npos) lBar = pText.size();
        lParts.push_back(pText.substr(lStart, lBar - lStart));
        lStart = lBar + 1;
    }
    return lParts;
}

}  // namespace

// ---- Paths -------------------------------------------------------------------

PathLink* NewLink(uint32_t pNode, PathLink* pParent) {
    // The new link starts with one reference, owned by the caller, and holds one on its parent, so
    // keeping the last link keeps the whole path. The world link has no parent and depth 0.
    PathLink* lLink = new PathLink{pNode, pParent, 1, pParent ? pParent->depth + 1 : 0};
    if (pParent) ++pParent->refs;
    return lLink;
}

void Retain(PathLink* p) {
    if (p) ++p->refs;
}

// Gives back the caller's reference. When it was the last, the link is deleted and the loop goes
// on to drop the reference that link held on its parent. Null is accepted.
void Release(PathLink* p) {
    // Iterative: releasing the tail of a 100k-deep path must not recurse.
    while (p && --p->refs == 0) {
        PathLink* lParent = p->parent;
        delete p;
        p = lParent;
    }
}

// ---- Scene -----------------------------------------------------------------------

void Host::BuildNewScene() {
    // This must come before the swap, because it releases the path links cached on the nodes that
    // scene still holds.
    ForgetPaths();
    for (SelectionItem& lItem : scene.selection) lItem.path = MDagPath();
    Scene lFresh;
    // After the swap lFresh holds the old scene, so the assignment below destroys the old nodes
    // while the member already is the empty new one.
    std::swap(scene, lFresh);
    lFresh = Scene();  // the old nodes go now
    // Ids run on from scene to scene, and a node's slot is its id minus base: with base 10, node
    // 12 sits in slot 2. Each id taken must therefore be matched by one push to scene.nodes.
    scene.base = nextId;
    Node* lWorld = nullptr;
    {
        // Built by hand, not by CreateNode: NameTaken reserves "world", so CreateNode would name
        // this node "world1". It has no parent and is not put in the name indexes.
        std::unique_ptr<Node> lNode(new Node);
        lNode->id = nextId++;
        lNode->kind = WorldKind();
        lNode->name = "world";
        lWorld = lNode.get();
        scene.nodes.push_back(std::move(lNode));
    }
    // Needed before the cameras are made, as CreateNode puts a node given parent 0 under
    // scene.world.
    scene.world = lWorld->id;

    const KindInfo* lTransform = FindKind("transform");
    const KindInfo* lCamera = FindKind("camera");
    struct DefaultCamera {
        const char* name;
        double t[3];
        double r[3];  // degrees
        bool ortho;
    };
    const DefaultCamera lCameras[4] = {
        {"persp", {28.0, 21.0, 28.0}, {-27.9, 45.0, 0.0}, false},
        {"top", {0.0, 1000.0, 0.0}, {-90.0, 0.0, 0.0}, true},
        {"front", {0.0, 0.0, 1000.0}, {0.0, 0.0, 0.0}, true},
        {"side", {1000.0, 0.0, 0.0}, {0.0, 90.0, 0.0}, true},
    };
    const char* lAxes[3] = {"X", "Y", "Z"};
    for (const DefaultCamera& lCam : lCameras) {
        // The transform comes first because the shape needs its id as parent; "persp" thus holds
        // "perspShape".
        Node* lXform = CreateNode(lTransform, lCam.name, 0);
        Node* lShape = CreateNode(lCamera, std::string(lCam.name) + "Shape", lXform->id);
        for (int i = 0; i < 3; ++i) {
            SetLeaf(lXform->id, (std::string("translate") + lAxes[i]).c_str(), lCam.t[i]);
            // The table is in degrees and the attribute gets radians: 45 becomes about 0.7854.
            SetLeaf(lXform->id, (std::string("rotate") + lAxes[i]).c_str(), lCam.r[i] * 0.017453292519943295);
        }
        if (lCam.ortho) SetLeaf(lShape->id, "orthographic", 1.0);
    }
    // Cleared last, after the nodes and values above are in place, so that a new scene starts out
    // unmodified.
    scene.modified = false;
}

std::string Host::DefaultName(const KindInfo* pKind) { return pKind->name + "1"; }

// Makes a legal name but not a free one; UniqueName does that next. With current namespace "ns",
// "a b" becomes "ns:a_b" and ":a b" becomes "a_b". The text before the last colon is the
// namespace, so "a:b:c" is "c" in "a:b".
std::string Host::SanitiseName(const std::string& pName) const {
    std::string lName = pName;
    bool lRoot = false;
    // A leading colon asks for the root, so the current namespace is not put in front later on.
    if (!lName.empty() && lName[0] == ':') {
        lRoot = true;
        lName.erase(0, 1);
    }
    size_t lColon = lName.rfind(':');
    std::string lSpace = lColon == std::string::npos ? std::string() : lName.substr(0, lColon);
    std::string lBase = lColon == std::string::npos ? lName : lName.substr(lColon + 1);
    for (char& c : lBase)
        if (!NameChar(c)) c = '_';
    if (lBase.empty()) lBase = "_";
    if (lColon == std::string::npos) {
        if (!lRoot && !scene.currentNamespace.empty()) return scene.currentNamespace + ":" + lBase;
        return lBase;
    }
    // A known namespace is taken as written, without the current one in front. The empty one
    // counts as known, so "::cube" loses its first colon above and ends as "cube".
    if (NamespaceExists(lSpace)) return lSpace.empty() ? lBase : lSpace + ":" + lBase;
    // An unknown namespace is not made: its text joins the name.
    std::string lJoined = lSpace + "_" + lBase;
    // The pass runs over the joined text, so colons inside the unknown namespace go too: "a:b:c"
    // is joined as "a:b_c" and ends as "a_b_c".
    for (char& c : lJoined)
        if (!NameChar(c)) c = '_';
    if (!lRoot && !scene.currentNamespace.empty()) return scene.currentNamespace + ":" + lJoined;
    return lJoined;
}

// pFor is the node being named, whose own present name does not count against it; it is 0 for a
// node not yet made. pParents matters only when pDag is true.
bool Host::NameTaken(const std::string& pName, uint32_t pFor, const IdVector& pParents, bool pDag) const {
    if (pName == "world") return true;
    // Nodes outside the DAG are unique by name; DAG nodes only among their
    // siblings. Only the counts are looked at: a name many shapes share
    // must not cost a walk over all of them.
    if (pDag) {
        // A name held by a node outside the DAG is refused to DAG nodes under whatever parent,
        // which lets ResolveNode tell the two sorts apart by name.
        auto lNonDag = scene.nonDagByName.find(pName);
        if (lNonDag != scene.nonDagByName.end() && lNonDag->second > 0) return true;
        // An instance has to be free of clashes under each of its parents, not just the first.
        for (uint32_t lParent : pParents) {
            uint32_t const lChild = ChildNamed(lParent, pName);
            if (lChild && lChild != pFor) return true;
        }
        return false;
    }
    auto lIt = scene.byName.find(pName);
    if (lIt == scene.byName.end() || lIt->second.empty()) return false;
    const IdVector& lIds = lIt->second;
    // byName holds DAG and other nodes alike. Two or more holders mean that at least one is not
    // pFor; a single holder is fine only when it is pFor itself.
    return lIds.size() > 1 || lIds.front() != pFor;
}

// A free name comes back unchanged; otherwise its trailing digits are replaced by a counter. If
// "cube7" is taken, the stem is "cube" and the first try is "cube1".
std::string Host::UniqueName(const std::string& pName, uint32_t pFor, const IdVector& pParents, bool pDag) {
    if (!NameTaken(pName, pFor, pParents, pDag)) return pName;
    size_t lEnd = pName.size();
    while (lEnd > 0 && std::isdigit(static_cast<unsigned char>(pName[lEnd - 1]))) --lEnd;
    std::string lStem = pName.substr(0, lEnd);
    // A name that is all digits, or has only digits after its namespace, would leave no stem. The
    // whole name is used then: "12" gives "12_1" and "ns:5" gives "ns:5_1".
    if (lStem.empty() || lStem.back() == ':') lStem = pName + "_";
    // The counter is kept per stem in the scene, so making many nodes of one name does not try all
    // numbers from 1 again. Numbers passed over are not tried again, even if their names come
    // free, and nodes under different parents share the counter.
    uint32_t& lNext = scene.nextSuffix[lStem];
    if (lNext == 0) lNext = 1;
    for (;;) {
        std::string lCandidate = lStem + std::to_string(lNext);
        ++lNext;
        if (!NameTaken(lCandidate, pFor, pParents, pDag)) return lCandidate;
    }
}

namespace {

// The name of a node for the children index.
struct NameOfNode {
    // Gives the children index a node's current name by id, or null when there is no such node.
    // The pointer reaches into the node, so it holds only until the node is renamed or freed.
    const Host* host;
    const std::string* operator()(uint32_t pId) const {
        const Node* lNode = host->GetNode(pId);
        return lNode ? &lNode->name : nullptr;
    }
};

}  // namespace

// Returns 0 when the parent has no child of that name. The answer comes from the index, not from
// the children list, so a node is found here only after IndexName.
uint32_t Host::ChildNamed(uint32_t pParent, const std::string& pName) const {
    return scene.childByName.Find(pParent, pName, NameOfNode{this});
}

// Reads the node's name and parents, so both must be final. Whoever changes either calls
// UnindexName first, changes it, then calls this; otherwise entries stay under the old name or
// parent.
void Host::IndexName(Node* pNode) {
    scene.byName[pNode->name].push_back(pNode->id);
    if (!pNode->kind->dag) ++scene.nonDagByName[pNode->name];
    for (uint32_t lParent : pNode->parents) scene.childByName.Put(lParent, pNode->name, pNode->id, NameOfNode{this});
}

// Must run while the node still has the name and parents it was indexed with. Entries that become
// empty are erased, so unused names do not pile up.
void Host::UnindexName(Node* pNode) {
    auto lIt = scene.byName.find(pNode->name);
    if (lIt != scene.byName.end()) {
        IdVector& lIds = lIt->second;
        // Searched from the back: the node renamed is most often the newest
        // of its name, and the order of the others is kept.
        auto lAt = std::find(lIds.rbegin(), lIds.rend(), pNode->id);
        // base() of a reverse iterator points one past its element, so the step by next is what
        // makes the forward iterator land on the id found.
        if (lAt != lIds.rend()) lIds.erase(std::next(lAt).base());
        if (lIds.empty()) scene.byName.erase(lIt);
    }
    if (!pNode->kind->dag) {
        auto lCount = scene.nonDagByName.find(pNode->name);
        if (lCount != scene.nonDagByName.end() && --lCount->second == 0) scene.nonDagByName.erase(lCount);
    }
    for (uint32_t lParent : pNode->parents) scene.childByName.Remove(lParent, pNode->name, pNode->id, NameOfNode{this});
}

// The scene owns the node. The pointer returned stays good when scene.nodes grows, since only the
// unique_ptrs move, and ends with DeleteNodes or a new scene.
Node* Host::CreateNode(const KindInfo* pKind, const std::string& pName, uint32_t pParent) {
    std::unique_ptr<Node> lNode(new Node);
    lNode->id = nextId++;
    lNode->kind = pKind;
    // Starts past the indices of the kind's own attributes: with 40 of them, 0 to 39 are taken and
    // this is 40.
    lNode->nextDynId = static_cast<uint32_t>(pKind->attrs.size());
    // Parent 0 means the world. A node outside the DAG gets no parent, whatever was passed.
    if (pKind->dag) lNode->parents.push_back(pParent ? pParent : scene.world);
    std::string lWanted = pName.empty() ? DefaultName(pKind) : pName;
    // The name is settled before the node enters an index, so 0 can stand for it and it cannot
    // clash with itself.
    lNode->name = UniqueName(SanitiseName(lWanted), 0, lNode->parents, pKind->dag);
    Node* lRaw = lNode.get();
    scene.nodes.push_back(std::move(lNode));
    // A parent id that is passed in must be that of a live node. dagGeneration is left alone: a
    // new node has no children, so paths already cached stay right.
    for (uint32_t lParent : lRaw->parents) GetNode(lParent)->children.push_back(lRaw->id);
    IndexName(lRaw);
    Touch();
    return lRaw;
}

// Returns the name really given, which may differ from the one asked for; an empty request means
// the default name. Path links hold ids, not names, so cached paths outlive a rename.
std::string Host::Rename(Node* pNode, const std::string& pName) {
    std::string lWanted = pName.empty() ? DefaultName(pNode->kind) : pName;
    std::string lName = UniqueName(SanitiseName(lWanted), pNode->id, pNode->parents, pNode->kind->dag);
    if (lName == pNode->name) return lName;
    ReindexName(pNode, lName);
    Touch();
    return lName;
}

// As UnindexName, a new name, then IndexName; an index entry that held
// only this node is moved to the new name rather than freed and made
// again (a node is most often created under a default name, then named).
void Host::ReindexName(Node* pNode, const std::string& pName) {
    // The children entries go while the node holds its old name.
    for (uint32_t lParent : pNode->parents) scene.childByName.Remove(lParent, pNode->name, pNode->id, NameOfNode{this});
    auto lOld = scene.byName.find(pNode->name);
    if (lOld != scene.byName.end() && lOld->second.size() == 1 && lOld->second.front() == pNode->id) {
        // The map entry is taken out with its id list intact. That list already holds just this
        // node, so only the key has to change.
        auto lEntry = scene.byName.extract(lOld);
        lEntry.key() = pName;
        // A name other nodes hold already: this one joins them.
        auto lPut = scene.byName.insert(std::move(lEntry));
        // When the name is already present the insert does nothing, and the extracted entry is
        // freed with lPut.
        if (!lPut.inserted) lPut.position->second.push_back(pNode->id);
    } else {
        if (lOld != scene.byName.end()) {
            IdVector& lIds = lOld->second;
            auto lAt = std::find(lIds.rbegin(), lIds.rend(), pNode->id);
            if (lAt != lIds.rend()) lIds.erase(std::next(lAt).base());
            if (lIds.empty()) scene.byName.erase(lOld);
        }
        scene.byName[pName].push_back(pNode->id);
    }
    if (!pNode->kind->dag) {
        auto lCount = scene.nonDagByName.find(pNode->name);
        if (lCount != scene.nonDagByName.end() && --lCount->second == 0) scene.nonDagByName.erase(lCount);
        ++scene.nonDagByName[pName];
    }
    // Set after the look-ups by the old name above and before Put, whose NameOfNode reads the name
    // from the node.
    pNode->name = pName;
    for (uint32_t lParent : pNode->parents) scene.childByName.Put(lParent, pNode->name, pNode->id, NameOfNode{this});
}

// Climbs through the parents of each node, so instances are followed along all their paths; lSeen
// keeps shared ancestors from being walked twice. A node counts as its own descendant, which
// Reparent relies on.
bool Host::IsDescendant(uint32_t pNode, uint32_t pAncestor) const {
    std::vector<uint32_t> lWork{pNode};
    std::unordered_set<uint32_t> lSeen;
    while (!lWork.empty()) {
        uint32_t lId = lWork.back();
        lWork.pop_back();
        if (lId == pAncestor) return true;
        if (!lSeen.insert(lId).second) continue;
        Node* lNode = GetNode(lId);
        if (lNode)
            for (uint32_t lParent : lNode->parents) lWork.push_back(lParent);
    }
    return false;
}

// Moves the child, or with pKeepExisting adds a further parent and so makes an instance. Parent 0
// means the world. All checks come before the first change, so a failure leaves the scene as it
// was.
MStatus Host::Reparent(uint32_t pChild, uint32_t pParent, bool pKeepExisting, std::string* pError) {
    Node* lChild = GetNode(pChild);
    Node* lParent = GetNode(pParent ? pParent : scene.world);
    if (!lChild || !lParent) {
        if (pError) *pError = "Object does not exist";
        return MStatus::kNotFound;
    }
    if (!lChild->kind->dag || lChild->kind->world || !lParent->kind->dag) {
        if (pError) *pError = "Only DAG nodes can be parented: " + lChild->name;
        return MStatus::kInvalidParameter;
    }
    if (lParent->kind->shape) {
        if (pError) *pError = "A shape cannot have children: " + lParent->name;
        return MStatus::kInvalidParameter;
    }
    // The new parent must not lie below the child, or the hierarchy would close into a loop and
    // the walks up to the world would not end there.
    if (IsDescendant(lParent->id, lChild->id)) {
        if (pError) *pError = "Cannot parent a node under itself or its descendants: " + lChild->name;
        return MStatus::kInvalidParameter;
    }
    bool lAlready = std::find(lChild->parents.begin(), lChild->parents.end(), lParent->id) != lChild->parents.end();
    if (pKeepExisting && lAlready) {
        if (pError) *pError = lChild->name + " is already a child of " + lParent->name;
        return MStatus::kInvalidParameter;
    }
    // Moving a node to the only parent it has is a success that changes nothing, not even its
    // place among its siblings. With several parents the move goes on and leaves just the given
    // one.
    if (!pKeepExisting && lAlready && lChild->parents.size() == 1) return MStatus::kSuccess;
    UnindexName(lChild);
    ++scene.dagGeneration;
    // multiParent counts the nodes with more than one parent. The child is taken out by its old
    // state here and put back by its new one below: going from 2 parents to 3 leaves the count
    // unchanged, from 1 to 2 adds one.
    if (lChild->parents.size() > 1) --scene.multiParent;
    if (!pKeepExisting) {
        for (uint32_t lOld : lChild->parents) {
            Node* lOldNode = GetNode(lOld);
            if (lOldNode) lOldNode->children.erase(std::remove(lOldNode->children.begin(), lOldNode->children.end(), pChild), lOldNode->children.end());
        }
        lChild->parents.clear();
    }
    lChild->parents.push_back(lParent->id);
    if (lChild->parents.size() > 1) ++scene.multiParent;
    lParent->children.push_back(pChild);
    // Needs the new parent list, because the name must be free among the siblings there. A "cube1"
    // moved next to another "cube1" gets a new number.
    lChild->name = UniqueName(lChild->name, pChild, lChild->parents, true);
    IndexName(lChild);
    Touch();
    return MStatus::kSuccess;
}

MStatus Host::RemoveParent(uint32_t pChild, uint32_t pParent) {
    Node* lChild = GetNode(pChild);
    Node* lParent = GetNode(pParent);
    if (!lChild || !lParent) return MStatus::kNotFound;
    auto lIt = std::find(lChild->parents.begin(), lChild->parents.end(), pParent);
    if (lIt == lChild->parents.end()) return MStatus::kInvalidParameter;
    UnindexName(lChild);
    ++scene.dagGeneration;
    // Only the step from 2 parents to 1 ends the instancing; a node going from 3 to 2 still
    // counts.
    if (lChild->parents.size() == 2) --scene.multiParent;
    lChild->parents.erase(lIt);
    lParent->children.erase(std::remove(lParent->children.begin(), lParent->children.end(), pChild), lParent->children.end());
    // A node that loses its last parent is not deleted but goes to the end of the world's
    // children. Only then is the name checked again, as the parents that remain already had it
    // among their children.
    if (lChild->parents.empty()) {
        lChild->parents.push_back(scene.world);
        World()->children.push_back(pChild);
        lChild->name = UniqueName(lChild->name, pChild, lChild->parents, true);
    }
    IndexName(lChild);
    Touch();
    return MStatus::kSuccess;
}

void Host::DeleteNodes(const std::vector<uint32_t>& pRoots) {
    // A child goes with its last parent; the walk is iterative.
    std::unordered_set<uint32_t> lDoomed;
    std::vector<uint32_t> lOrder;
    // Reversed, because the work list is popped from the back; the roots are thus taken in the
    // order given.
    std::vector<uint32_t> lWork(pRoots.rbegin(), pRoots.rend());
    while (!lWork.empty()) {
        uint32_t lId = lWork.back();
        lWork.pop_back();
        Node* lNode = GetNode(lId);
        if (!lNode || lNode->kind->world || !lDoomed.insert(lId).second) continue;
        lOrder.push_back(lId);
        for (auto lChild = lNode->children.rbegin(); lChild != lNode->children.rend(); ++lChild) {
            Node* lChildNode = GetNode(*lChild);
            if (!lChildNode) continue;
            // With parents A and B, a child is passed over while only A is doomed. If B is doomed
            // too, the child is queued when B's children are looked at.
            bool lAllDoomed = true;
            for (uint32_t lParent : lChildNode->parents)
                if (!lDoomed.count(lParent)) lAllDoomed = false;
            if (lAllDoomed) lWork.push_back(*lChild);
        }
    }
    // No node is freed in this pass, so GetNode still finds doomed parents and children while
    // links are undone.
    for (uint32_t lId : lOrder) {
        Node* lNode = GetNode(lId);
        DropConnections(lNode);
        scene.geometry.erase(lId);
        scene.skins.erase(lId);
        scene.blends.erase(lId);
        scene.keyOrders.erase(lId);
        UnindexName(lNode);
        // The cached path is a counted reference the node holds through a plain pointer. Links
        // held elsewhere live on, and LinkValid turns them down once the node is gone.
        if (lNode->firstPath) {
            Release(lNode->firstPath);
            lNode->firstPath = nullptr;
        }
        if (lNode->parents.size() > 1) --scene.multiParent;
        for (uint32_t lParent : lNode->parents) {
            // A doomed parent's children list needs no trimming, since it goes with the parent.
            if (lDoomed.count(lParent)) continue;
            Node* lParentNode = GetNode(lParent);
            if (lParentNode) lParentNode->children.erase(std::remove(lParentNode->children.begin(), lParentNode->children.end(), lId), lParentNode->children.end());
        }
        for (uint32_t lChild : lNode->children) {
            if (lDoomed.count(lChild)) continue;
            // An instance that keeps another parent loses this one.
            Node* lChildNode = GetNode(lChild);
            if (!lChildNode) continue;
            UnindexName(lChildNode);
            // Compared before and after, so the count drops once only: if two of three parents are
            // deleted, 3 to 2 changes nothing and 2 to 1 takes one off.
            bool lWasMulti = lChildNode->parents.size() > 1;
            lChildNode->parents.erase(std::remove(lChildNode->parents.begin(), lChildNode->parents.end(), lId), lChildNode->parents.end());
            if (lWasMulti && lChildNode->parents.size() <= 1) --scene.multiParent;
            IndexName(lChildNode);
        }
    }
    scene.selection.erase(std::remove_if(scene.selection.begin(), scene.selection.end(),
                                         [&](const SelectionItem& p) { return lDoomed.count(p.node) != 0; }),
                          scene.selection.end());
    // A surviving instance may have its first path cached through a deleted parent; the new
    // generation makes FirstPath build it again.
    if (!lOrder.empty()) ++scene.dagGeneration;
    // The slot is emptied, not removed, so the other nodes keep their place at id minus base.
    for (uint32_t lId : lOrder) scene.nodes[lId - scene.base].reset();
    if (!lOrder.empty()) Touch();
}

bool Host::NamespaceExists(const std::string& pName) const { return pName.empty() || scene.namespaces.count(pName) != 0; }

// ---- Paths and names -----------------------------------------------------------

bool Host::LinkValid(const PathLink* pLink) const {
    if (!pLink) return false;
    Node* lNode = GetNode(pLink->node);
    if (!lNode) return false;
    // A link without a parent is valid only as the world. For others just this step is tested: the
    // node is alive and still a child of the parent node; links higher up are not looked at.
    if (!pLink->parent) return lNode->kind->world;
    if (!GetNode(pLink->parent->node)) return false;
    return std::find(lNode->parents.begin(), lNode->parents.end(), pLink->parent->node) != lNode->parents.end();
}

// Names are read at the time of the call, so a rename shows at once. The world adds nothing, so
// its own link gives an empty string, as does a path with a deleted node in it.
std::string Host::FullPathName(PathLink* pLink) const {
    std::vector<const std::string*> lNames;
    for (PathLink* l = pLink; l && l->parent; l = l->parent) {
        Node* lNode = GetNode(l->node);
        if (!lNode) return std::string();
        lNames.push_back(&lNode->name);
    }
    std::string lOut;
    for (auto lIt = lNames.rbegin(); lIt != lNames.rend(); ++lIt) lOut += "|" + **lIt;
    return lOut;
}

namespace {

// Paths from the world to a node, one per instance, as retained links.
std::vector<PathLink*> AllPaths(Host& pHost, uint32_t pNode, PathLink* pWorldLink) {
    std::unordered_map<uint32_t, std::vector<PathLink*>> lMemo;
    lMemo[pHost.scene.world] = {pWorldLink};
    // The memo holds a reference on each link in it and gives them all up at the end; this one
    // balances that for the borrowed world link.
    Retain(pWorldLink);
    std::vector<uint32_t> lStack{pNode};
    while (!lStack.empty()) {
        uint32_t lId = lStack.back();
        if (lMemo.count(lId)) {
            lStack.pop_back();
            continue;
        }
        Node* lNode = pHost.GetNode(lId);
        if (!lNode) {
            lMemo[lId] = {};
            lStack.pop_back();
            continue;
        }
        bool lReady = true;
        // A node stays on the stack until the paths of all its parents are known and is then met
        // again. One pushed by several children is dropped by the memo test above on later
        // meetings.
        for (uint32_t lParent : lNode->parents)
            if (!lMemo.count(lParent)) {
                lStack.push_back(lParent);
                lReady = false;
            }
        if (!lReady) continue;
        std::vector<PathLink*> lPaths;
        // Each path of each parent is extended by this node, so parents with 2 and 3 paths give it
        // 5.
        for (uint32_t lParent : lNode->parents)
            for (PathLink* lUp : lMemo[lParent]) lPaths.push_back(NewLink(lId, lUp));
        lMemo[lId] = lPaths;
        lStack.pop_back();
    }
    std::vector<PathLink*> lResult = lMemo[pNode];
    // Must come before the memo lets go, or the results would be freed with it. The links above
    // them live on through the references their children hold. The caller releases each result.
    for (PathLink* l : lResult) Retain(l);
    for (auto& lEntry : lMemo)
        for (PathLink* l : lEntry.second) Release(l);
    return lResult;
}

PathLink* WorldLinkOf(Host& pHost) {
    static PathLink* sLink = nullptr;
    static uint32_t sWorld = 0;
    // The link is shared and lent: a caller that keeps it must retain it. A new scene's world has
    // a new id, which is what gets the link remade.
    if (!sLink || sWorld != pHost.scene.world) {
        Release(sLink);
        sLink = NewLink(pHost.scene.world, nullptr);
        sWorld = pHost.scene.world;
    }
    return sLink;
}

// Paths whose last names are the given ones (deepest first), counted
// (stops past 2).
size_t CountSuffix(Host& pHost, const std::vector<const std::string*>& pNames) {
    // The list of names must not be empty. Only nodes that bear the last name are tried, and each
    // is then followed upwards.
    auto lIt = pHost.scene.byName.find(*pNames.front());
    if (lIt == pHost.scene.byName.end()) return 0;
    size_t lCount = 0;
    for (uint32_t lCandidate : lIt->second) {
        Node* lNode = pHost.GetNode(lCandidate);
        if (!lNode || !lNode->kind->dag) continue;
        // (node, how many names matched so far)
        std::vector<std::pair<uint32_t, size_t>> lWork{{lCandidate, 1}};
        while (!lWork.empty() && lCount < 2) {
            auto lItem = lWork.back();
            lWork.pop_back();
            if (lItem.second == pNames.size()) {
                // Without instances each node has exactly one path, so a match counts as one and
                // no links need to be built.
                if (pHost.scene.multiParent == 0) {
                    ++lCount;
                    continue;
                }
                std::vector<PathLink*> lAbove = AllPaths(pHost, lItem.first, WorldLinkOf(pHost));
                // The names given are matched, but the node reached may itself lie on several
                // paths, and each of them is a separate match.
                lCount += lAbove.size();
                for (PathLink* l : lAbove) Release(l);
                continue;
            }
            Node* lAt = pHost.GetNode(lItem.first);
            const std::string& lWanted = *pNames[lItem.second];
            for (uint32_t lParent : lAt->parents) {
                Node* lParentNode = pHost.GetNode(lParent);
                if (lParentNode && !lParentNode->kind->world && lParentNode->name == lWanted) lWork.push_back({lParent, lItem.second + 1});
            }
        }
        if (lCount >= 2) break;
    }
    return lCount;
}

}  // namespace

std::vector<PathLink*> Host::AllPathsOf(uint32_t pNode) {
    Node* lNode = GetNode(pNode);
    if (!lNode || !lNode->kind->dag) return {};
    // With no instances in the scene the cached first path is the only one. Either way the caller
    // owns a reference on each link returned.
    if (scene.multiParent == 0) {
        PathLink* lLink = FirstPath(pNode);
        return lLink ? std::vector<PathLink*>{lLink} : std::vector<PathLink*>{};
    }
    return AllPaths(*this, pNode, WorldLinkOf(*this));
}

// Follows the first parent at each step. The caller must release the link returned; null means the
// node is not in the DAG or the climb did not end.
PathLink* Host::FirstPath(uint32_t pNode) {
    Node* lNode = GetNode(pNode);
    if (!lNode || !lNode->kind->dag) return nullptr;
    // Up to the nearest node whose first path is known, then down again:
    // asking each node of a deep chain in turn costs one step each.
    std::vector<uint32_t>& lChain = pathChain;
    // The buffer belongs to the host and is reused to spare an allocation per call, so it still
    // holds the ids of the last one.
    lChain.clear();
    PathLink* lLink = nullptr;
    for (Node* l = lNode; l && !l->kind->world; l = l->parents.empty() ? nullptr : GetNode(l->parents.front())) {
        if (l->firstPath && l->firstPathGeneration == scene.dagGeneration) {
            lLink = l->firstPath;
            break;
        }
        // A walk longer than the scene has nodes goes round a loop.
        if (lChain.size() > scene.nodes.size()) return nullptr;
        lChain.push_back(l->id);
    }
    if (!lLink) lLink = WorldLinkOf(*this);
    Retain(lLink);
    // Each new link carries two references, the local one and the one cached on its node. The
    // local one is dropped once the next link holds its parent, and the last is handed to the
    // caller.
    for (auto lIt = lChain.rbegin(); lIt != lChain.rend(); ++lIt) {
        PathLink* lNext = NewLink(*lIt, lLink);
        Release(lLink);
        lLink = lNext;
        Node* lAt = GetNode(*lIt);
        if (lAt->firstPath) Release(lAt->firstPath);
        Retain(lLink);
        lAt->firstPath = lLink;
        lAt->firstPathGeneration = scene.dagGeneration;
    }
    return lLink;
}

void Host::ForgetPaths() {
    for (std::unique_ptr<Node>& lNode : scene.nodes)
        if (lNode && lNode->firstPath) {
            Release(lNode->firstPath);
            lNode->firstPath = nullptr;
        }
    ++scene.dagGeneration;
}

std::string Host::PartialPathName(PathLink* pLink) const {
    Host& lSelf = const_cast<Host&>(*this);
    // Names from the last node up, only as far as the shortest unique tail
    // needs: a unique name costs one step whatever the depth.
    std::vector<const std::string*> lUp;  // deepest first
    // With |a|c and |b|c in the scene, "c" matches twice, so the next name up is added; "a|c"
    // matches once and is returned.
    for (PathLink* l = pLink; l && l->parent; l = l->parent) {
        Node* lNode = GetNode(l->node);
        if (!lNode) return std::string();
        lUp.push_back(&lNode->name);
        bool const lTop = !l->parent->parent;
        if (lTop || CountSuffix(lSelf, lUp) == 1) {
            std::string lOut;
            for (auto lIt = lUp.rbegin(); lIt != lUp.rend(); ++lIt) lOut += (lIt == lUp.rbegin() ? "" : "|") + **lIt;
            return lOut;
        }
    }
    return std::string();
}

// A leading bar means a full path from the world, which gives at most one result; other names
// match the end of a path and may give several. The caller releases each link; on failure the list
// is empty.
MStatus Host::FindPaths(const std::string& pName, std::vector<PathLink*>& pPaths, std::string* pError) {
    pPaths.clear();
    if (pName.empty() || pName == "|") {
        if (pError) *pError = "No object matches name: " + pName;
        return MStatus::kNotFound;
    }
    if (pName[0] == '|') {
        std::vector<std::string> lParts = SplitBars(pName.substr(1));
        uint32_t lAt = scene.world;
        PathLink* lLink = WorldLinkOf(*this);
        Retain(lLink);
        for (const std::string& lPart : lParts) {
            // An empty part, as in "|a||b", is treated as a child that does not exist.
            uint32_t const lFound = lPart.empty() ? 0 : ChildNamed(lAt, lPart);
            if (!lFound) {
                Release(lLink);
                if (pError) *pError = "No object matches name: " + pName;
                return MStatus::kNotFound;
            }
            lAt = lFound;
            PathLink* lNext = NewLink(lAt, lLink);
            Release(lLink);
            lLink = lNext;
        }
        pPaths.push_back(lLink);
        return MStatus::kSuccess;
    }
    std::vector<std::string> lParts = SplitBars(pName);
    for (const std::string& lPart : lParts)
        if (lPart.empty()) {
            if (pError) *pError = "Malformed name: " + pName;
            return MStatus::kInvalidParameter;
        }
    auto lIt = scene.byName.find(lParts.back());
    if (lIt == scene.byName.end()) {
        if (pError) *pError = "No object matches name: " + pName;
        return MStatus::kNotFound;
    }
    for (uint32_t lCandidate : lIt->second) {
        Node* lNode = GetNode(lCandidate);
        if (!lNode || !lNode->kind->dag) continue;
        std::vector<PathLink*> lAll = AllPathsOf(lCandidate);
        for (PathLink* lPath : lAll) {
            bool lMatch = true;
            PathLink* l = lPath;
            // Compares from the last name up: "b|c" fits |a|b|c. The test of l->parent stops at
            // the world, so a name with more parts than the path has nodes fails.
            for (size_t k = lParts.size(); k-- > 0;) {
                Node* lAt = l && l->parent ? GetNode(l->node) : nullptr;
                if (!lAt || lAt->name != lParts[k]) {
                    lMatch = false;
                    break;
                }
                l = l->parent;
            }
            if (lMatch)
                pPaths.push_back(lPath);
            else
                Release(lPath);
        }
    }
    if (pPaths.empty()) {
        if (pError) *pError = "No object matches name: " + pName;
        return MStatus::kNotFound;
    }
    return MStatus::kSuccess;
}

MStatus Host::ResolveNode(const std::string& pName, uint32_t& pNode, MDagPath* pPath, std::string* pError) {
    pNode = 0;
    // A name without a bar is tried outside the DAG first. pPath is then left untouched, as such a
    // node has no path.
    if (pName.find('|') == std::string::npos) {
        auto lIt = scene.byName.find(pName);
        if (lIt != scene.byName.end()) {
            for (uint32_t lId : lIt->second) {
                Node* lNode = GetNode(lId);
                if (lNode && !lNode->kind->dag) {
                    pNode = lId;
                    return MStatus::kSuccess;
                }
            }
        }
    }
    std::vector<PathLink*> lPaths;
    MStatus lStatus = FindPaths(pName, lPaths, pError);
    if (!lStatus) return lStatus;
    // Several paths to one instanced node are ambiguous too, not just several nodes of the same
    // name.
    if (lPaths.size() > 1) {
        for (PathLink* l : lPaths) Release(l);
        if (pError) *pError = "More than one object matches name: " + pName;
        return MStatus::kInvalidParameter;
    }
    pNode = lPaths[0]->node;
    if (pPath) *pPath = Access::FromLink(lPaths[0]);
    Release(lPaths[0]);
    return MStatus::kSuccess;
}

MDagPath Access::FromLink(PathLink* pLink) {
    MDagPath lPath;
    // The path object gets a reference of its own, so the caller still has to release the one it
    // holds, as ResolveNode does.
    Retain(pLink);
    lPath.mLink = pLink;
    return lPath;
}

}  // namespace detail
}  // namespace vesk
