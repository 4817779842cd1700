// Selection lists.
#include "host.h"
#include "vesk/mselectionlist.h"

using namespace vesk::detail;

// Keeps an ordered list of nodes, DAG paths with an optional component, and plugs, each item
// tagged with its kind. A name is resolved when it is added, tried first as a component, then as a
// plug if it has a dot, and last as a node. The items hold handles, not the nodes themselves, so a
// node may vanish while its item stays; the readers look it up again where they need it. The index
// used by the getters is the position in mItems, which shifts after a remove.
MStatus MSelectionList::add(const MString& pName, bool) {
    VESK_CALL("MSelectionList::add(name)", nullptr);
    if (lCall.Failed()) return lCall.Status();
    Host& lHost = H();
    const std::string& lName = pName.str();
    std::string lError;
    {
        Item lItem;
        uint32_t lNode = 0;
        MStatus lStatus;
        // True means that the name has the form of a component, even if it failed to resolve;
        // lStatus tells which. A failure ends the call here, so the name is not tried again as a
        // plug or node.
        if (ResolveComponent(lName, lNode, lItem.path, lItem.component, lStatus, &lError)) {
            if (!lStatus) return lCall.Done(lStatus.statusCode(), lError);
            lItem.kind = Item::kPath;
            lItem.node = Access::FromNode(lNode);
            mItems.push_back(lItem);
            return lCall.Done(MStatus::kSuccess);
        }
    }
    // A dot settles the matter: a plug that can't be resolved is an error and is not retried as a
    // node name.
    if (lName.find('.') != std::string::npos) {
        Plug lPlug;
        MStatus lStatus = lHost.ResolvePlug(lName, lPlug, &lError);
        if (!lStatus) return lCall.Done(lStatus.statusCode(), lError);
        Item lItem;
        lItem.kind = Item::kPlug;
        lItem.node = Access::FromNode(lPlug.node);
        lItem.plug = Access::FromPlug(lPlug);
        mItems.push_back(lItem);
        return lCall.Done(MStatus::kSuccess);
    }
    uint32_t lNode = 0;
    MDagPath lPath;
    MStatus lStatus = lHost.ResolveNode(lName, lNode, &lPath, &lError);
    if (!lStatus) return lCall.Done(lStatus.statusCode(), lError);
    Item lItem;
    // Only a node resolved with a DAG path carries a link; any other is stored as a plain node.
    lItem.kind = Access::Link(lPath) ? Item::kPath : Item::kNode;
    lItem.node = Access::FromNode(lNode);
    lItem.path = lPath;
    mItems.push_back(lItem);
    return lCall.Done(MStatus::kSuccess);
}

MStatus MSelectionList::add(const MObject& pNode, bool pMerge) {
    VESK_CALL("MSelectionList::add(object)", nullptr);
    if (lCall.Failed()) return lCall.Status();
    if (!H().GetNode(Access::Node(pNode))) return lCall.Done(MStatus::kNotFound, "Object does not exist");
    // With pMerge a repeat succeeds without adding anything. The test also matches path items, so
    // a node already listed by one of its paths is not added again as an object.
    if (pMerge && hasItem(pNode)) return lCall.Done(MStatus::kSuccess);
    Item lItem;
    lItem.node = pNode;
    mItems.push_back(lItem);
    return lCall.Done(MStatus::kSuccess);
}

MStatus MSelectionList::add(const MDagPath& pPath, const MObject& pComponent, bool pMerge) {
    VESK_CALL("MSelectionList::add(path)", nullptr);
    if (lCall.Failed()) return lCall.Status();
    PathLink* l = Access::Link(pPath);
    // Refuses both an empty path and one whose link no longer holds in the scene.
    if (!l || !H().LinkValid(l)) return lCall.Done(MStatus::kNotFound, "the path does not exist");
    // Path and component must both match. The same path with two different components therefore
    // makes two items; the components are not joined into one.
    if (pMerge && hasItem(pPath, pComponent)) return lCall.Done(MStatus::kSuccess);
    Item lItem;
    lItem.kind = Item::kPath;
    lItem.node = Access::FromNode(l->node);
    lItem.path = pPath;
    lItem.component = pComponent;
    mItems.push_back(lItem);
    return lCall.Done(MStatus::kSuccess);
}

// The merge flag is ignored, so adding the same plug twice lists it twice.
MStatus MSelectionList::add(const MPlug& pPlug, bool) {
    VESK_CALL("MSelectionList::add(plug)", nullptr);
    if (lCall.Failed()) return lCall.Status();
    if (pPlug.isNull()) return lCall.Done(MStatus::kInvalidParameter, "null plug");
    Item lItem;
    lItem.kind = Item::kPlug;
    // The owning node is stored beside the plug so that getDependNode can answer for plug items
    // too.
    lItem.node = Access::FromNode(Access::ToPlug(pPlug).node);
    lItem.plug = pPlug;
    mItems.push_back(lItem);
    return lCall.Done(MStatus::kSuccess);
}

MStatus MSelectionList::getDependNode(unsigned pIndex, MObject& pNode) const {
    VESK_CALL("MSelectionList::getDependNode", nullptr);
    if (lCall.Failed()) return lCall.Status();
    if (pIndex >= mItems.size()) return lCall.Done(MStatus::kInvalidParameter, "index out of range");
    // The node may have been deleted since it was added; pNode is then left as it was.
    if (!H().GetNode(Access::Node(mItems[pIndex].node))) return lCall.Done(MStatus::kNotFound, "Object does not exist");
    pNode = mItems[pIndex].node;
    return lCall.Done(MStatus::kSuccess);
}

MStatus MSelectionList::getDagPath(unsigned pIndex, MDagPath& pPath, MObject& pComponent) const {
    VESK_CALL("MSelectionList::getDagPath", nullptr);
    if (lCall.Failed()) return lCall.Status();
    if (pIndex >= mItems.size()) return lCall.Done(MStatus::kInvalidParameter, "index out of range");
    const Item& lItem = mItems[pIndex];
    MDagPath lPath = lItem.path;
    // Items added as objects or plugs have no path of their own, so the path is found through the
    // node. A node with several paths yields the one FirstPath picks, which need not be the one
    // the user had in mind.
    if (!Access::Link(lPath)) {
        Host& lHost = H();
        Node* lNode = lHost.GetNode(Access::Node(lItem.node));
        if (!lNode || !lNode->kind->dag) return lCall.Done(MStatus::kInvalidParameter, "not a DAG item");
        PathLink* l = lHost.FirstPath(lNode->id);
        lPath = Access::FromLink(l);
        // The link from FirstPath is given back only once lPath has been made from it.
        Release(l);
    }
    // Both outputs are written after the last check, so a failed call leaves the caller's values
    // alone.
    pPath = lPath;
    pComponent = lItem.component;
    return lCall.Done(MStatus::kSuccess);
}

MStatus MSelectionList::getDagPath(unsigned pIndex, MDagPath& pPath) const {
    MObject lComponent;
    return getDagPath(pIndex, pPath, lComponent);
}

MStatus MSelectionList::getPlug(unsigned pIndex, MPlug& pPlug) const {
    VESK_CALL("MSelectionList::getPlug", nullptr);
    if (lCall.Failed()) return lCall.Status();
    if (pIndex >= mItems.size()) return lCall.Done(MStatus::kInvalidParameter, "index out of range");
    if (mItems[pIndex].kind != Item::kPlug) return lCall.Done(MStatus::kInvalidParameter, "not a plug item");
    pPlug = mItems[pIndex].plug;
    return lCall.Done(MStatus::kSuccess);
}

MStatus MSelectionList::getSelectionStrings(std::vector<MString>& pNames) const {
    VESK_CALL("MSelectionList::getSelectionStrings", nullptr);
    if (lCall.Failed()) return lCall.Status();
    Host& lHost = H();
    pNames.clear();
    for (const Item& lItem : mItems) {
        if (lItem.kind == Item::kPlug) {
            pNames.push_back(MString(lHost.PlugName(Access::ToPlug(lItem.plug), false, false)));
        } else if (lItem.kind == Item::kPath) {
            pNames.push_back(MString(lHost.PartialPathName(Access::Link(lItem.path))));
        } else {
            Node* lNode = lHost.GetNode(Access::Node(lItem.node));
            // A vanished node still adds an empty string, so that name i keeps matching item i.
            pNames.push_back(MString(lNode ? lNode->name : std::string()));
        }
    }
    return lCall.Done(MStatus::kSuccess);
}

// Plug items are passed over: a list holding only a plug of pNode does not count as holding the
// node.
bool MSelectionList::hasItem(const MObject& pNode) const {
    for (const Item& lItem : mItems)
        if (lItem.kind != Item::kPlug && lItem.node == pNode) return true;
    return false;
}

bool MSelectionList::hasItem(const MDagPath& pPath, const MObject& pComponent) const {
    for (const Item& lItem : mItems)
        if (lItem.kind == Item::kPath && lItem.path == pPath && lItem.component == pComponent) return true;
    return false;
}

MStatus MSelectionList::remove(unsigned pIndex) {
    if (pIndex >= mItems.size()) return MStatus::kInvalidParameter;
    // Later items move down by one, so a loop that removes several should run from the last index
    // to the first.
    mItems.erase(mItems.begin() + pIndex);
    return MStatus::kSuccess;
}
