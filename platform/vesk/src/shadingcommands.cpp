// Shading commands: "sets" (create, edit membership, query), "shadingNode"
// and "connectAttr".
#include "geometry.h"
#include "host.h"
#include "sets.h"

namespace vesk {
namespace detail {

namespace {

// Kinds by the category "shadingNode" makes them as.
struct Category {
    // Without the leading dash: the same text is looked up with pCall.Has and put after "-" in the
    // error message.
    const char* flag;
    std::vector<const char*> kinds;
};
// Each flag here also stands in the shadingNode entry of kSpecs below; a new category has to go
// into both, and into the texts of ShadingNodeCommand's two flag errors.
const Category kCategories[] = {
    {"asShader", {"lambert", "phong", "blinn", "surfaceShader"}},
    {"asTexture", {"file", "layeredTexture"}},
    {"asUtility", {"place2dTexture"}},
    {"asLight", {"ambientLight", "pointLight", "directionalLight", "spotLight", "volumeLight"}},
};

// Turns a name into the id of a set, reporting failure through pCall. pSet may already hold the id
// of a node that is not a set when this fails, so callers use it on success alone.
MStatus ResolveSet(Invocation& pCall, const std::string& pName, uint32_t& pSet) {
    std::string lError;
    MStatus s = H().ResolveNode(pName, pSet, nullptr, &lError);
    if (!s) return pCall.Fail(s.statusCode(), lError);
    Node* n = H().GetNode(pSet);
    if (!n->kind->IsA(MFn::kSet)) return pCall.Fail(MStatus::kInvalidParameter, "Not a set: " + pName);
    return MStatus::kSuccess;
}

// Every member text resolved before anything changes, so a bad name
// anywhere changes nothing.
MStatus ResolveAll(Invocation& pCall, uint32_t pSet, std::vector<MemberRef>& pRefs) {
    // The set decides how names are read: for a shading group a transform stands for its direct
    // shapes, for a plain set it stands for itself.
    bool lRenderable = IsShadingGroup(H().GetNode(pSet));
    for (const Value& v : pCall.positional) {
        std::string lError;
        MStatus s = ResolveMembers(v.Text(), lRenderable, pRefs, &lError);
        if (!s) return pCall.Fail(s.statusCode(), lError);
    }
    return MStatus::kSuccess;
}

// Writes a member as text that names it again: the node name, the path of its instance, or that
// path with polygon ranges. Faces {0, 1, 2, 5} of "shape" give "shape.f[0:2] shape.f[5]". A node
// that no longer exists gives an empty string, which the query turns into no entry.
std::string MemberText(const SetMember& m) {
    Host& lHost = H();
    Node* n = lHost.GetNode(m.node);
    if (!n) return std::string();
    if (!n->kind->dag) return n->name;
    std::vector<PathLink*> lAll = lHost.AllPathsOf(m.node);
    // Instance -1 (a node without instances) falls back to the first path; an index beyond the
    // paths found falls back to the bare node name.
    size_t lInstance = m.instance < 0 ? 0 : static_cast<size_t>(m.instance);
    std::string lText = lInstance < lAll.size() ? lHost.PartialPathName(lAll[lInstance]) : n->name;
    // The links are released after lText is built from them, and on every route past AllPathsOf;
    // lAll must not be read below this.
    for (PathLink* p : lAll) Release(p);
    if (m.faces.empty()) return lText;
    // Runs of polygons as ranges.
    std::string lOut;
    // No increment in the header: i jumps past each run at the end of the body. With {0, 1, 2, 5},
    // j stops at index 2, i becomes 3, and 5 stands alone without a colon. Faces out of order
    // still come out right, just in more ranges.
    for (size_t i = 0; i < m.faces.size();) {
        size_t j = i;
        while (j + 1 < m.faces.size() && m.faces[j + 1] == m.faces[j] + 1) ++j;
        // SetsCommand splits the text at this space, so the separator must stay the same in both
        // places.
        if (!lOut.empty()) lOut += ' ';
        lOut += lText + ".f[" + std::to_string(m.faces[i]) + (j > i ? ":" + std::to_string(m.faces[j]) : std::string()) + "]";
        i = j + 1;
    }
    return lOut;
}

// Runs in one of three modes, tested in this order: query lists the members, edit changes the
// membership of an existing set, and otherwise a new set is created and its name returned.
MStatus SetsCommand(Invocation& pCall, Value& pResult) {
    Host& lHost = H();
    if (pCall.query) {
        if (pCall.positional.size() != 1) return pCall.Fail(MStatus::kInvalidParameter, "sets -q takes one set");
        uint32_t lSet = 0;
        MStatus s = ResolveSet(pCall, pCall.positional[0].Text(), lSet);
        if (!s) return s;
        pResult.type = Value::kStringArray;
        for (const SetMember& m : MembersOf(lSet)) {
            std::string lText = MemberText(m);
            size_t lStart = 0;
            // One entry per polygon range.
            while (lStart < lText.size()) {
                size_t lSpace = lText.find(' ', lStart);
                if (lSpace == std::string::npos) lSpace = lText.size();
                pResult.sa.push_back(lText.substr(lStart, lSpace - lStart));
                // Skips the space. After the last piece lStart is size + 1, which ends the loop:
                // in "s.f[0:2] s.f[5]" (15 characters) it goes 0, 9, 16.
                lStart = lSpace + 1;
            }
        }
        return MStatus::kSuccess;
    }
    if (pCall.edit) {
        // The order matters: index 0 becomes pForce for AddRef and index 2 selects removal in the
        // loop below.
        const char* lFlags[3] = {"forceElement", "addElement", "remove"};
        const ParsedFlag* lFlag = nullptr;
        int lWhich = -1;
        for (int i = 0; i < 3; ++i)
            if (const ParsedFlag* f = pCall.Get(lFlags[i])) {
                if (lFlag) return pCall.Fail(MStatus::kInvalidParameter, "sets -e takes one of -forceElement, -addElement, -remove");
                lFlag = f;
                lWhich = i;
            }
        if (!lFlag) return pCall.Fail(MStatus::kInvalidParameter, "sets -e needs -forceElement, -addElement or -remove");
        if (pCall.positional.empty()) return pCall.Fail(MStatus::kInvalidParameter, "sets -e: no members given");
        uint32_t lSet = 0;
        // In edit mode the flag's argument names the set, and the positional arguments are the
        // members.
        MStatus s = ResolveSet(pCall, lFlag->args[0].Text(), lSet);
        if (!s) return s;
        std::vector<MemberRef> lRefs;
        s = ResolveAll(pCall, lSet, lRefs);
        if (!s) return s;
        for (const MemberRef& r : lRefs) {
            std::string lError;
            if (lWhich == 2) {
                s = RemoveMember(lSet, r.node, r.instance, &lError);
            } else {
                s = AddRef(lSet, r, lWhich == 0, &lError);
            }
            if (!s) return pCall.Fail(s.statusCode(), lError);
        }
        lHost.Touch();
        return MStatus::kSuccess;
    }
    for (const char* f : {"forceElement", "addElement", "remove"})
        if (pCall.Has(f)) return pCall.Fail(MStatus::kInvalidParameter, std::string("-") + f + " works in edit mode only");
    bool lRenderable = false;
    if (const ParsedFlag* f = pCall.Get("renderable")) ToBool(f->args[0], lRenderable);
    bool lEmpty = pCall.Has("empty");
    if (lEmpty && !pCall.positional.empty()) return pCall.Fail(MStatus::kInvalidParameter, "sets -empty takes no members");
    std::vector<MemberRef> lRefs;
    std::vector<std::string> lTexts;
    if (!lEmpty) {
        if (pCall.positional.empty()) {
            // Without names the set takes the selection.
            for (const SelectionItem& lItem : lHost.scene.selection) {
                // The full path keeps the selected instance and tells apart nodes of the same
                // name; an item without a path goes by node name. Either text is then resolved
                // just like a typed one.
                PathLink* l = Access::Link(lItem.path);
                Node* n = lHost.GetNode(lItem.node);
                if (n) lTexts.push_back(l ? lHost.FullPathName(l) : n->name);
            }
        } else {
            for (const Value& v : pCall.positional) lTexts.push_back(v.Text());
        }
        // Resolved before the set is created, so a bad name leaves no new node behind.
        for (const std::string& t : lTexts) {
            std::string lError;
            MStatus s = ResolveMembers(t, lRenderable, lRefs, &lError);
            if (!s) return pCall.Fail(s.statusCode(), lError);
        }
    }
    std::string lName = pCall.Has("name") ? pCall.Get("name")->args[0].Text() : std::string();
    Node* lSet = lHost.CreateNode(FindKind(lRenderable ? "shadingEngine" : "objectSet"), lName, 0);
    for (const MemberRef& r : lRefs) {
        std::string lError;
        // Not forced: a member that already belongs to another shading group is refused, and the
        // new set is deleted again below.
        MStatus s = AddRef(lSet->id, r, false, &lError);
        if (!s) {
            lHost.DeleteNodes({lSet->id});
            return pCall.Fail(s.statusCode(), lError);
        }
    }
    lHost.Touch();
    // Read from the node, since lName is empty when -name was not given.
    pResult = Value::String(lSet->name);
    return MStatus::kSuccess;
}

// Makes one node of a kind that its category flag allows and returns its name. The first
// positional argument is read unchecked, so it must be present before this runs.
MStatus ShadingNodeCommand(Invocation& pCall, Value& pResult) {
    Host& lHost = H();
    const Category* lCategory = nullptr;
    // Goes through the whole table instead of stopping at the first match, so that a second
    // category flag is noticed and refused.
    for (const Category& c : kCategories)
        if (pCall.Has(c.flag)) {
            if (lCategory) return pCall.Fail(MStatus::kInvalidParameter, "shadingNode takes one of -asShader, -asTexture, -asUtility, -asLight");
            lCategory = &c;
        }
    if (!lCategory) return pCall.Fail(MStatus::kInvalidParameter, "shadingNode needs -asShader, -asTexture, -asUtility or -asLight");
    std::string lType = pCall.positional[0].Text();
    bool lKnown = false;
    for (const char* k : lCategory->kinds) lKnown = lKnown || lType == k;
    const KindInfo* lKind = FindKind(lType);
    // The kind must be both listed under the category and known to the host; the second test also
    // keeps lKind from being null below.
    if (!lKnown || !lKind) return pCall.Fail(MStatus::kInvalidParameter, lType + " cannot be made with -" + lCategory->flag);
    std::string lName = pCall.Has("name") ? pCall.Get("name")->args[0].Text() : std::string();
    uint32_t lParent = 0;
    // A shape kind needs a transform above it. The transform is made without a given name; -name
    // and the returned name belong to the shape.
    if (lKind->shape) lParent = lHost.CreateNode(FindKind("transform"), std::string(), 0)->id;
    Node* lNode = lHost.CreateNode(lKind, lName, lParent);
    lHost.Touch();
    pResult = Value::String(lNode->name);
    return MStatus::kSuccess;
}

// Connects two plugs, replacing an existing source with -force. Both plugs are resolved before
// anything is disconnected, so a bad name leaves the connections as they were.
MStatus ConnectAttrCommand(Invocation& pCall, Value& pResult) {
    Host& lHost = H();
    Plug lSource, lDestination;
    std::string lError;
    MStatus s = lHost.ResolvePlug(pCall.positional[0].Text(), lSource, &lError);
    if (!s) return pCall.Fail(s.statusCode(), lError);
    s = lHost.ResolvePlug(pCall.positional[1].Text(), lDestination, &lError);
    if (!s) return pCall.Fail(s.statusCode(), lError);
    // Stays null unless a connection is taken away, which is how the failure branch knows whether
    // there is one to restore.
    Plug lOld;
    if (const Connection* c = lHost.SourceOf(lDestination)) {
        // Tested before -force, so repeating an existing connection fails even when forced.
        if (c->srcNode == lSource.node && c->src == lSource.Key())
            return pCall.Fail(MStatus::kFailure, "already connected: " + pCall.positional[0].Text() + " -> " + pCall.positional[1].Text());
        if (!pCall.Has("force")) return pCall.Fail(MStatus::kFailure, pCall.positional[1].Text() + " already has an incoming connection");
        if (lHost.IsLocked(lDestination)) return pCall.Fail(MStatus::kFailure, "destination is locked: " + pCall.positional[1].Text());
        // Copied out before Disconnect, because c points at the connection being removed.
        lOld = Plug{c->srcNode, c->srcAttr, c->src.attr, c->src.i0, c->src.i1};
        s = lHost.Disconnect(lOld, lDestination, &lError);
        if (!s) return pCall.Fail(s.statusCode(), lError);
    }
    s = lHost.Connect(lSource, lDestination, &lError);
    if (!s) {
        // A refused connection leaves the one it was to replace.
        if (!lOld.IsNull()) lHost.Connect(lOld, lDestination, nullptr);
        return pCall.Fail(s.statusCode(), lError);
    }
    pResult = Value::String("Connected " + lHost.PlugName(lSource, true, false) + " to " + lHost.PlugName(lDestination, true, false) + ".");
    return MStatus::kSuccess;
}

}  // namespace

void AddShadingCommands(Host& pHost) {
    // Static, so the table is built on the first call and outlives it. Flags marked "s" are read
    // as text and -renderable's "b" through ToBool, while those with an empty type are tested by
    // presence alone.
    static const std::vector<CommandSpec> kSpecs = {
        {"sets",
         {{"renderable", "r", "b", false},
          {"noSurfaceShader", "nss", "b", false},
          {"empty", "em", "", false},
          {"name", "n", "s", false},
          {"forceElement", "fe", "s", false},
          {"addElement", "add", "s", false},
          {"remove", "rm", "s", false}},
         true, 0, -1, SetsCommand},
        {"shadingNode",
         {{"asShader", "as", "", false}, {"asTexture", "at", "", false}, {"asUtility", "au", "", false}, {"asLight", "al", "", false},
          {"name", "n", "s", false}},
         false, 1, 1, ShadingNodeCommand},
        {"connectAttr", {{"force", "f", "", false}}, false, 2, 2, ConnectAttrCommand},
    };
    AddBuiltinCommands(pHost, kSpecs);
}

}  // namespace detail
}  // namespace vesk
