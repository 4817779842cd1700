// Plugs: views of the plug value store.
#include <cmath>

#include "blend.h"
#include "host.h"
#include "vesk/mfnattribute.h"
#include "vesk/mplug.h"

using namespace vesk::detail;

// Gives callers access to the host's plug values, connections and array structure through a small
// handle. A plug is a node, an attribute and up to two array indices, where a negative index means
// that no element is chosen at that level. A typical call copies the handle into a Plug, lets
// Check confirm that it still resolves, and then asks the Host. Methods that move to an element,
// child, parent or array edit the copy and return a new MPlug, leaving the original as it was.
// Numeric reads and writes of every width go through the double versions.
Plug Access::ToPlug(const MPlug& p) {
    Plug lPlug;
    lPlug.node = p.mNode;
    lPlug.attr = p.mAttr;
    lPlug.attrId = p.mAttrId;
    lPlug.i0 = p.mIndex[0];
    lPlug.i1 = p.mIndex[1];
    return lPlug;
}

MPlug Access::FromPlug(const Plug& p) {
    MPlug lPlug;
    lPlug.mNode = p.node;
    lPlug.mAttr = p.attr;
    lPlug.mAttrId = p.attrId;
    lPlug.mIndex[0] = p.i0;
    lPlug.mIndex[1] = p.i1;
    return lPlug;
}

namespace {

// The plug's node still exists and still has the attribute.
bool Check(ApiCall& pCall, const MPlug& pPlug, Plug& pOut) {
    // On failure Check has already recorded the status in pCall, so callers just return their
    // empty value.
    pOut = Access::ToPlug(pPlug);
    if (pOut.IsNull()) {
        pCall.Done(MStatus::kInvalidParameter, "null plug");
        return false;
    }
    Host& lHost = H();
    Node* lNode = lHost.GetNode(pOut.node);
    uint32_t lId;
    // The id is compared as well as looked up: a node that has the attribute under another id
    // doesn't count as a match for this plug.
    if (!lNode || !lHost.AttrId(lNode, pOut.attr.get(), lId) || lId != pOut.attrId) {
        pCall.Done(MStatus::kNotFound, "the plug's node or attribute no longer exists");
        return false;
    }
    return true;
}

size_t Levels(const Plug& p) { return H().ArrayLevels(p.attr.get()).size(); }

// Which index of the plug the attribute's own array level uses, or -1.
int OwnLevel(const Plug& p) {
    // An array attribute's own index is the last of its levels: with one level the result is 0 and
    // means i0, with two it is 1 and means i1. An attribute that isn't an array itself gives -1,
    // whatever indices the plug carries.
    if (!p.attr->array) return -1;
    return static_cast<int>(Levels(p)) - 1;
}

}  // namespace

// There is no status to report a mismatch. If the node is gone, the object is not an attribute, or
// the node lacks that attribute, the members keep their defaults, so callers should test the
// result with isNull.
MPlug::MPlug(const MObject& pNode, const MObject& pAttribute) {
    Host& lHost = H();
    Node* lNode = lHost.GetNode(Access::Node(pNode));
    const std::shared_ptr<ObjectBody>& lBody = Access::Body(pAttribute);
    uint32_t lId;
    if (lNode && lBody && lBody->kind == ObjectBody::kAttribute && lHost.AttrId(lNode, lBody->attr.get(), lId)) {
        mNode = lNode->id;
        mAttr = lBody->attr;
        mAttrId = lId;
    }
}

// Doesn't ask whether the node still exists. A plug can be non-null here and still be refused by
// Check in the other calls.
bool MPlug::isNull(MStatus* pStatus) const {
    if (pStatus) *pStatus = MStatus::kSuccess;
    return Access::ToPlug(*this).IsNull();
}

MObject MPlug::node(MStatus* pStatus) const {
    VESK_CALL("MPlug::node", pStatus);
    Plug p;
    if (lCall.Failed() || !Check(lCall, *this, p)) return MObject();
    lCall.Done(MStatus::kSuccess);
    return Access::FromNode(p.node);
}

MObject MPlug::attribute(MStatus* pStatus) const {
    VESK_CALL("MPlug::attribute", pStatus);
    Plug p;
    if (lCall.Failed() || !Check(lCall, *this, p)) return MObject();
    lCall.Done(MStatus::kSuccess);
    return Access::FromAttr(p.attr);
}

MString MPlug::info(MStatus* pStatus) const {
    VESK_CALL("MPlug::info", pStatus);
    Plug p;
    if (lCall.Failed() || !Check(lCall, *this, p)) return MString();
    lCall.Done(MStatus::kSuccess);
    // The second argument asks for long names, as partialName shows, so info differs from name in
    // that respect.
    return MString(H().PlugName(p, true, false));
}

MString MPlug::name(MStatus* pStatus) const {
    VESK_CALL("MPlug::name", pStatus);
    Plug p;
    if (lCall.Failed() || !Check(lCall, *this, p)) return MString();
    lCall.Done(MStatus::kSuccess);
    // A blend shape's weight element answers the name of its target.
    std::string lWeightName;
    // Has to be tried before PlugName, which would otherwise answer with the ordinary plug name.
    if (BlendWeightName(p, lWeightName)) return MString(lWeightName);
    return MString(H().PlugName(p, false, false));
}

// Only the node-name and long-names flags have an effect; the unnamed ones are accepted and
// ignored.
MString MPlug::partialName(bool pIncludeNodeName, bool, bool, bool, bool, bool pUseLongNames, MStatus* pStatus) const {
    VESK_CALL("MPlug::partialName", pStatus);
    Plug p;
    if (lCall.Failed() || !Check(lCall, *this, p)) return MString();
    std::string lName = H().PlugName(p, pUseLongNames, false);
    // Cuts through the first dot, so "node.a.b" becomes "a.b". Without a dot, find returns npos,
    // adding 1 wraps to 0, and the whole name stays.
    if (!pIncludeNodeName) lName = lName.substr(lName.find('.') + 1);
    lCall.Done(MStatus::kSuccess);
    return MString(lName);
}

bool MPlug::isArray(MStatus* pStatus) const {
    VESK_CALL("MPlug::isArray", pStatus);
    Plug p;
    if (lCall.Failed() || !Check(lCall, *this, p)) return false;
    int lLevel = OwnLevel(p);
    lCall.Done(MStatus::kSuccess);
    // An array attribute is an array plug only while its own index is unset: at level 0, i0 = -1
    // is the array and i0 = 3 one of its elements. An attribute that isn't an array is neither.
    return lLevel >= 0 && (lLevel == 0 ? p.i0 : p.i1) < 0;
}

bool MPlug::isElement(MStatus* pStatus) const {
    VESK_CALL("MPlug::isElement", pStatus);
    Plug p;
    if (lCall.Failed() || !Check(lCall, *this, p)) return false;
    int lLevel = OwnLevel(p);
    lCall.Done(MStatus::kSuccess);
    return lLevel >= 0 && (lLevel == 0 ? p.i0 : p.i1) >= 0;
}

bool MPlug::isCompound(MStatus* pStatus) const {
    VESK_CALL("MPlug::isCompound", pStatus);
    Plug p;
    if (lCall.Failed() || !Check(lCall, *this, p)) return false;
    lCall.Done(MStatus::kSuccess);
    return !p.attr->children.empty();
}

bool MPlug::isChild(MStatus* pStatus) const {
    VESK_CALL("MPlug::isChild", pStatus);
    Plug p;
    if (lCall.Failed() || !Check(lCall, *this, p)) return false;
    lCall.Done(MStatus::kSuccess);
    // The parent link is weak, so this is false both for an attribute that never had a parent and
    // for one whose parent has been destroyed.
    return !p.attr->parent.expired();
}

// A failure returns 0, which is also a valid index; the status is what tells them apart.
unsigned MPlug::logicalIndex(MStatus* pStatus) const {
    VESK_CALL("MPlug::logicalIndex", pStatus);
    Plug p;
    if (lCall.Failed() || !Check(lCall, *this, p)) return 0;
    int lLevel = OwnLevel(p);
    int32_t lIndex = lLevel == 0 ? p.i0 : lLevel == 1 ? p.i1 : -1;
    if (lIndex < 0) {
        lCall.Done(MStatus::kInvalidParameter, "not an array element");
        return 0;
    }
    lCall.Done(MStatus::kSuccess);
    return static_cast<unsigned>(lIndex);
}

// Doesn't check that the element exists in the store; the plug is merely pointed at that index. An
// element plug is refused, since its own index is already taken.
MPlug MPlug::elementByLogicalIndex(unsigned pIndex, MStatus* pStatus) const {
    VESK_CALL("MPlug::elementByLogicalIndex", pStatus);
    Plug p;
    if (lCall.Failed() || !Check(lCall, *this, p)) return MPlug();
    int lLevel = OwnLevel(p);
    // Indices are held as signed 32-bit values with negatives meaning unset, so anything above
    // 0x7FFFFFFF can't be represented.
    if (lLevel < 0 || (lLevel == 0 ? p.i0 : p.i1) >= 0 || pIndex > 0x7FFFFFFFu) {
        lCall.Done(MStatus::kInvalidParameter, "not an array plug");
        return MPlug();
    }
    (lLevel == 0 ? p.i0 : p.i1) = static_cast<int32_t>(pIndex);
    lCall.Done(MStatus::kSuccess);
    return Access::FromPlug(p);
}

unsigned MPlug::getExistingArrayAttributeIndices(std::vector<int>& pIndices, MStatus* pStatus) const {
    VESK_CALL("MPlug::getExistingArrayAttributeIndices", pStatus);
    Plug p;
    // Cleared before any check, so a failed call leaves the caller with an empty list and not
    // stale indices.
    pIndices.clear();
    if (lCall.Failed() || !Check(lCall, *this, p)) return 0;
    int lLevel = OwnLevel(p);
    if (lLevel < 0 || (lLevel == 0 ? p.i0 : p.i1) >= 0) {
        lCall.Done(MStatus::kInvalidParameter, "not an array plug");
        return 0;
    }
    std::vector<int32_t> lFound = H().ExistingElements(p);
    pIndices.assign(lFound.begin(), lFound.end());
    lCall.Done(MStatus::kSuccess);
    return static_cast<unsigned>(pIndices.size());
}

// Counts by building the full index list, so in a loop it is cheaper to fetch that list once.
// Errors come from the call it delegates to.
unsigned MPlug::numElements(MStatus* pStatus) const {
    std::vector<int> lIndices;
    return getExistingArrayAttributeIndices(lIndices, pStatus);
}

// The physical index is a position in the list of existing elements. If that list is 2, 5, 9, then
// physical index 1 gives the element with logical index 5. Positions can shift as the set of
// elements changes, while the returned plug keeps its logical index.
MPlug MPlug::elementByPhysicalIndex(unsigned pIndex, MStatus* pStatus) const {
    VESK_CALL("MPlug::elementByPhysicalIndex", pStatus);
    Plug p;
    if (lCall.Failed() || !Check(lCall, *this, p)) return MPlug();
    int lLevel = OwnLevel(p);
    if (lLevel < 0 || (lLevel == 0 ? p.i0 : p.i1) >= 0) {
        lCall.Done(MStatus::kInvalidParameter, "not an array plug");
        return MPlug();
    }
    std::vector<int32_t> lFound = H().ExistingElements(p);
    if (pIndex >= lFound.size()) {
        lCall.Done(MStatus::kInvalidParameter, "physical index out of range");
        return MPlug();
    }
    (lLevel == 0 ? p.i0 : p.i1) = lFound[pIndex];
    lCall.Done(MStatus::kSuccess);
    return Access::FromPlug(p);
}

// Answers for an array plug too, although child() then insists on an element first.
unsigned MPlug::numChildren(MStatus* pStatus) const {
    VESK_CALL("MPlug::numChildren", pStatus);
    Plug p;
    if (lCall.Failed() || !Check(lCall, *this, p)) return 0;
    lCall.Done(MStatus::kSuccess);
    return static_cast<unsigned>(p.attr->children.size());
}

MPlug MPlug::child(unsigned pIndex, MStatus* pStatus) const {
    VESK_CALL("MPlug::child", pStatus);
    Plug p;
    if (lCall.Failed() || !Check(lCall, *this, p)) return MPlug();
    if (pIndex >= p.attr->children.size()) {
        lCall.Done(MStatus::kInvalidParameter, "child index out of range");
        return MPlug();
    }
    // Without a chosen element there would be no way to tell which element's child is meant.
    if (p.attr->array && OwnLevel(p) >= 0 && (OwnLevel(p) == 0 ? p.i0 : p.i1) < 0) {
        lCall.Done(MStatus::kInvalidParameter, "children are reached through an element");
        return MPlug();
    }
    // Copying the plug carries the indices over, so a child of element 3 still refers to element
    // 3.
    Plug c = p;
    c.attr = p.attr->children[pIndex];
    // The id must be renewed along with the attribute, because Check compares the two and would
    // refuse a plug with the old id.
    H().AttrId(H().GetNode(p.node), c.attr.get(), c.attrId);
    lCall.Done(MStatus::kSuccess);
    return Access::FromPlug(c);
}

MPlug MPlug::parent(MStatus* pStatus) const {
    VESK_CALL("MPlug::parent", pStatus);
    Plug p;
    if (lCall.Failed() || !Check(lCall, *this, p)) return MPlug();
    std::shared_ptr<AttrDef> lParent = p.attr->parent.lock();
    if (!lParent) {
        lCall.Done(MStatus::kInvalidParameter, "not a child plug");
        return MPlug();
    }
    Plug u = p;
    u.attr = lParent;
    H().AttrId(H().GetNode(p.node), lParent.get(), u.attrId);
    // Indices deeper than the parent's own levels are dropped. From a child at [3][7] whose parent
    // has one level, i1 is cleared and i0 stays 3, giving the parent's element 3. If the parent
    // has no levels, both are cleared.
    size_t lLevels = H().ArrayLevels(lParent.get()).size();
    if (lLevels < 2) u.i1 = -1;
    if (lLevels < 1) u.i0 = -1;
    lCall.Done(MStatus::kSuccess);
    return Access::FromPlug(u);
}

// Undoes elementByLogicalIndex by clearing only the plug's own index. For a nested array the outer
// index stays, so the result is the inner array of that same outer element.
MPlug MPlug::array(MStatus* pStatus) const {
    VESK_CALL("MPlug::array", pStatus);
    Plug p;
    if (lCall.Failed() || !Check(lCall, *this, p)) return MPlug();
    int lLevel = OwnLevel(p);
    if (lLevel < 0 || (lLevel == 0 ? p.i0 : p.i1) < 0) {
        lCall.Done(MStatus::kInvalidParameter, "not an array element");
        return MPlug();
    }
    (lLevel == 0 ? p.i0 : p.i1) = -1;
    lCall.Done(MStatus::kSuccess);
    return Access::FromPlug(p);
}

bool MPlug::isLocked(MStatus* pStatus) const {
    VESK_CALL("MPlug::isLocked", pStatus);
    Plug p;
    if (lCall.Failed() || !Check(lCall, *this, p)) return false;
    lCall.Done(MStatus::kSuccess);
    return H().IsLocked(p);
}

MStatus MPlug::setLocked(bool pLocked) {
    VESK_CALL("MPlug::setLocked", nullptr);
    Plug p;
    if (lCall.Failed() || !Check(lCall, *this, p)) return lCall.Status();
    return lCall.Done(H().SetLocked(p, pLocked));
}

bool MPlug::isKeyable(MStatus* pStatus) const {
    VESK_CALL("MPlug::isKeyable", pStatus);
    Plug p;
    if (lCall.Failed() || !Check(lCall, *this, p)) return false;
    lCall.Done(MStatus::kSuccess);
    // Read from the attribute definition, so the indices of the plug make no difference.
    return p.attr->keyable;
}

bool MPlug::isDestination(MStatus* pStatus) const {
    VESK_CALL("MPlug::isDestination", pStatus);
    Plug p;
    if (lCall.Failed() || !Check(lCall, *this, p)) return false;
    lCall.Done(MStatus::kSuccess);
    // A plug is asked for a single incoming connection, whereas outgoing ones come as a list.
    return H().SourceOf(p) != nullptr;
}

bool MPlug::isSource(MStatus* pStatus) const {
    VESK_CALL("MPlug::isSource", pStatus);
    Plug p;
    if (lCall.Failed() || !Check(lCall, *this, p)) return false;
    lCall.Done(MStatus::kSuccess);
    return !H().DestinationsOf(p).empty();
}

bool MPlug::isConnected(MStatus* pStatus) const {
    VESK_CALL("MPlug::isConnected", pStatus);
    Plug p;
    if (lCall.Failed() || !Check(lCall, *this, p)) return false;
    lCall.Done(MStatus::kSuccess);
    return H().SourceOf(p) != nullptr || !H().DestinationsOf(p).empty();
}

// pAsDestination collects the plug that feeds this one, and pAsSource the plugs it feeds, in that
// order. The array is emptied first, even if the call then fails. A false result with a success
// status means that nothing was found.
bool MPlug::connectedTo(MPlugArray& pPlugs, bool pAsDestination, bool pAsSource, MStatus* pStatus) const {
    VESK_CALL("MPlug::connectedTo", pStatus);
    pPlugs.clear();
    Plug p;
    if (lCall.Failed() || !Check(lCall, *this, p)) return false;
    Host& lHost = H();
    if (pAsDestination) {
        const Connection* c = lHost.SourceOf(p);
        if (c) pPlugs.append(Access::FromPlug(Plug{c->srcNode, c->srcAttr, c->src.attr, c->src.i0, c->src.i1}));
    }
    if (pAsSource)
        for (const Connection* c : lHost.DestinationsOf(p)) pPlugs.append(Access::FromPlug(Plug{c->dstNode, c->dstAttr, c->dst.attr, c->dst.i0, c->dst.i1}));
    lCall.Done(MStatus::kSuccess);
    return pPlugs.length() > 0;
}

// ---- Values -------------------------------------------------------------------

namespace {

// Shared body of the numeric reads. The call site is passed in so that the call runs under the
// public method's name and not this helper's.
MStatus GetNumber(const CallSite& pSite, const MPlug& pPlug, double& pValue) {
    ApiCall lCall(pSite, nullptr);
    Plug p;
    if (lCall.Failed() || !Check(lCall, pPlug, p)) return lCall.Status();
    std::string lError;
    MStatus lStatus = H().GetNumber(p, pValue, &lError);
    // On failure the host's status code is kept and its error text attached to it.
    return lCall.Done(lStatus ? lStatus : MStatus(lStatus.statusCode(), lError));
}

MStatus SetNumber(const CallSite& pSite, MPlug& pPlug, double pValue) {
    ApiCall lCall(pSite, nullptr);
    Plug p;
    if (lCall.Failed() || !Check(lCall, pPlug, p)) return lCall.Status();
    std::string lError;
    MStatus lStatus = H().SetNumber(p, pValue, &lError);
    return lCall.Done(lStatus ? lStatus : MStatus(lStatus.statusCode(), lError));
}

}  // namespace

MStatus MPlug::getValue(double& pValue) const {
    // Static, so the site is built once, on the first call, and reused by later ones.
    static const CallSite sSite("MPlug::getValue");
    return GetNumber(sSite, *this, pValue);
}

MStatus MPlug::getValue(float& pValue) const {
    // Starts at zero so that a read refused before it reaches the host still gives a defined
    // result.
    double v = 0.0;
    MStatus lStatus = getValue(v);
    pValue = static_cast<float>(v);
    return lStatus;
}

MStatus MPlug::getValue(int& pValue) const {
    double v = 0.0;
    MStatus lStatus = getValue(v);
    // Converting a double outside the integer's range is undefined in C++, so NaN, infinities and
    // values too large become 0, with the status left as the read gave it. Others are cut towards
    // zero: -2.7 becomes -2.
    pValue = std::isfinite(v) && std::fabs(v) < 2147483648.0 ? static_cast<int>(v) : 0;
    return lStatus;
}

MStatus MPlug::getValue(short& pValue) const {
    double v = 0.0;
    MStatus lStatus = getValue(v);
    // The same guard with the narrower limit: 40000 reads as 0 here, though the int version
    // returns it.
    pValue = std::isfinite(v) && std::fabs(v) < 32768.0 ? static_cast<short>(v) : 0;
    return lStatus;
}

MStatus MPlug::getValue(bool& pValue) const {
    double v = 0.0;
    MStatus lStatus = getValue(v);
    // No rounding is involved: 0.25 counts as true.
    pValue = v != 0.0;
    return lStatus;
}

MStatus MPlug::getValue(MString& pValue) const {
    VESK_CALL("MPlug::getValue(MString)", nullptr);
    Plug p;
    if (lCall.Failed() || !Check(lCall, *this, p)) return lCall.Status();
    std::string lText, lError;
    MStatus lStatus = H().GetText(p, lText, &lError);
    pValue = MString(lText);
    return lCall.Done(lStatus ? lStatus : MStatus(lStatus.statusCode(), lError));
}

// A message attribute answers with a node and any other kind is requested as a matrix, so a plug
// that can't supply one fails with the host's error. pValue is written only on success.
MStatus MPlug::getValue(MObject& pValue) const {
    VESK_CALL("MPlug::getValue(MObject)", nullptr);
    Plug p;
    if (lCall.Failed() || !Check(lCall, *this, p)) return lCall.Status();
    if (p.attr->kind == AttrKind::kMessage) {
        // Geometry travels along message plugs: the value is the node that
        // feeds the plug.
        const Connection* c = H().SourceOf(p);
        if (!c) return lCall.Done(MStatus::kFailure, "nothing connected to the plug");
        pValue = Access::FromNode(c->srcNode);
        return lCall.Done(MStatus::kSuccess);
    }
    MMatrix m;
    std::string lError;
    MStatus lStatus = H().GetMatrix(p, m, &lError);
    if (!lStatus) return lCall.Done(lStatus.statusCode(), lError);
    std::shared_ptr<ObjectBody> lBody = std::make_shared<ObjectBody>();
    lBody->kind = ObjectBody::kMatrixData;
    // The body holds its own copy of the matrix, so the returned object is a snapshot and doesn't
    // follow later changes to the plug.
    lBody->matrix = m;
    pValue = Access::FromBody(lBody);
    return lCall.Done(MStatus::kSuccess);
}

MStatus MPlug::setValue(double pValue) {
    static const CallSite sSite("MPlug::setValue");
    return SetNumber(sSite, *this, pValue);
}

// The narrower types widen to double without losing anything, so all of them share one write path.
MStatus MPlug::setValue(float pValue) { return setValue(static_cast<double>(pValue)); }
MStatus MPlug::setValue(int pValue) { return setValue(static_cast<double>(pValue)); }
MStatus MPlug::setValue(short pValue) { return setValue(static_cast<double>(pValue)); }
// Stored as exactly 1 or 0, which getValue(bool) reads back unchanged.
MStatus MPlug::setValue(bool pValue) { return setValue(pValue ? 1.0 : 0.0); }

MStatus MPlug::setValue(const MString& pValue) {
    VESK_CALL("MPlug::setValue(MString)", nullptr);
    Plug p;
    if (lCall.Failed() || !Check(lCall, *this, p)) return lCall.Status();
    std::string lError;
    MStatus lStatus = H().SetText(p, pValue.str(), &lError);
    return lCall.Done(lStatus ? lStatus : MStatus(lStatus.statusCode(), lError));
}

MStatus MPlug::setValue(const MObject& pValue) {
    VESK_CALL("MPlug::setValue(MObject)", nullptr);
    Plug p;
    if (lCall.Failed() || !Check(lCall, *this, p)) return lCall.Status();
    const std::shared_ptr<ObjectBody>& lBody = Access::Body(pValue);
    // Only matrix data can be written this way; an object without such a body is turned down
    // before the host is involved.
    if (!lBody || lBody->kind != ObjectBody::kMatrixData) return lCall.Done(MStatus::kInvalidParameter, "matrix data expected");
    std::string lError;
    MStatus lStatus = H().SetMatrix(p, lBody->matrix, &lError);
    return lCall.Done(lStatus ? lStatus : MStatus(lStatus.statusCode(), lError));
}

// Without pStatus a failed read can look just like a stored zero, so pass it wherever that
// matters.
double MPlug::asDouble(MStatus* pStatus) const {
    double v = 0.0;
    MStatus lStatus = getValue(v);
    if (pStatus) *pStatus = lStatus;
    return v;
}

float MPlug::asFloat(MStatus* pStatus) const { return static_cast<float>(asDouble(pStatus)); }

// Goes through the int getter and not asDouble, so its range guard applies.
int MPlug::asInt(MStatus* pStatus) const {
    int v = 0;
    MStatus lStatus = getValue(v);
    if (pStatus) *pStatus = lStatus;
    return v;
}

short MPlug::asShort(MStatus* pStatus) const {
    short v = 0;
    MStatus lStatus = getValue(v);
    if (pStatus) *pStatus = lStatus;
    return v;
}

bool MPlug::asBool(MStatus* pStatus) const {
    bool v = false;
    MStatus lStatus = getValue(v);
    if (pStatus) *pStatus = lStatus;
    return v;
}

MString MPlug::asString(MStatus* pStatus) const {
    MString v;
    MStatus lStatus = getValue(v);
    if (pStatus) *pStatus = lStatus;
    return v;
}

MObject MPlug::asMObject(MStatus* pStatus) const {
    MObject v;
    // The type of v selects the getValue overload, here the one for nodes and matrix data.
    MStatus lStatus = getValue(v);
    if (pStatus) *pStatus = lStatus;
    return v;
}

// Compares the stored members without asking the host, so two handles to a deleted node can still
// be equal. Both indices count, which makes an array and its elements different plugs.
bool MPlug::operator==(const MPlug& p) const {
    return mNode == p.mNode && mAttrId == p.mAttrId && mIndex[0] == p.mIndex[0] && mIndex[1] == p.mIndex[1] && mAttr == p.mAttr;
}
