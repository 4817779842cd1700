// Function sets of transforms and joints; their values live in the plugs.
#include <cmath>

#include "host.h"
#include "mathutil.h"
#include "vesk/mfnikjoint.h"
#include "vesk/mfntransform.h"

using namespace vesk::detail;

namespace {

// Indexed by axis number, 0 to 2. Each entry must stay a single letter: NamesAxis compares just
// its first character, while the plug and limit names append the whole string.
const char* kAxes[3] = {"X", "Y", "Z"};

// Entry check shared by the methods below. A null return means the call already carries its
// status: an earlier failure is kept, id 0 gives kInvalidParameter, and an id that no longer finds
// a node gives kNotFound. Callers leave at once on null, so that this status is the one reported.
Node* TransformAttached(ApiCall& pCall, const MObject& pObject) {
    if (pCall.Failed()) return nullptr;
    uint32_t lId = Access::Node(pObject);
    if (!lId) {
        pCall.Done(MStatus::kInvalidParameter, "no transform attached");
        return nullptr;
    }
    Node* lNode = H().GetNode(lId);
    if (!lNode) pCall.Done(MStatus::kNotFound, "Object does not exist");
    return lNode;
}

// Reads the plugs one by one by full name, so the stem "rotate" reads rotateX, rotateY and
// rotateZ. No status comes back; callers check the node first and pass a stem that fits its kind.
void GetTriple(uint32_t pNode, const std::string& pName, double pOut[3]) {
    for (int i = 0; i < 3; ++i) pOut[i] = H().Leaf(pNode, (pName + kAxes[i]).c_str());
}

// The three axis attributes of a kind's own compound as found last: a
// transform is mostly given its vectors node after node, and their names
// need not be looked up each time. A hit is checked against the kind's
// list, so a kind made anew where an old one was is looked up afresh.
struct AxisIds {
    // Null marks a slot not yet used. KindAxes turns away a null kind before it searches, so such
    // a slot cannot match. The pointer is compared but not followed, which lets an entry outlast
    // its kind.
    const KindInfo* kind = nullptr;
    std::string stem;
    // Positions in the kind's attrs list, in X, Y, Z order.
    uint32_t ids[3] = {0, 0, 0};
};

// Tells whether an id still names the wanted axis. The range and null tests come first because a
// remembered id may not fit the present list. For stem "translate" and axis 1, "translateY"
// passes: 10 characters against 9 + 1, last letter Y, first nine equal. The length test also
// ensures that back() is not called on an empty name.
bool NamesAxis(const KindInfo& pKind, uint32_t pId, const std::string& pStem, int pAxis) {
    if (pId >= pKind.attrs.size() || !pKind.attrs[pId]) return false;
    const std::string& lName = pKind.attrs[pId]->longName;
    return lName.size() == pStem.size() + 1 && lName.back() == kAxes[pAxis][0] && lName.compare(0, pStem.size(), pStem) == 0;
}

// False when the kind has no such static attributes (a dynamic one may
// still hold the name).
bool KindAxes(const Node& pNode, const std::string& pStem, uint32_t pIds[3]) {
    // Each thread has its own four slots, so the cache needs no lock. A slot is keyed by kind and
    // stem together, since "translate" and "rotate" of one kind have different ids.
    thread_local AxisIds tSeen[4];
    thread_local unsigned tNext = 0;
    const KindInfo* lKind = pNode.kind;
    if (!lKind) return false;
    for (const AxisIds& lSeen : tSeen) {
        if (lSeen.kind != lKind || lSeen.stem != pStem) continue;
        // One id that no longer fits discards the whole entry: the break goes on to the lookup by
        // name, which stores fresh ids.
        if (!NamesAxis(*lKind, lSeen.ids[0], pStem, 0) || !NamesAxis(*lKind, lSeen.ids[1], pStem, 1) ||
            !NamesAxis(*lKind, lSeen.ids[2], pStem, 2))
            break;
        for (int i = 0; i < 3; ++i) pIds[i] = lSeen.ids[i];
        return true;
    }
    // On a false return pIds may be partly filled, so callers may use it only after true. A failed
    // lookup is not remembered, because the slot is written once all three names are found.
    for (int i = 0; i < 3; ++i) {
        auto lIt = lKind->byName.find(pStem + kAxes[i]);
        if (lIt == lKind->byName.end()) return false;
        pIds[i] = lIt->second;
    }
    // Slots are overwritten in turn, so the fifth entry stored replaces the first. The counter may
    // wrap without upsetting the turn, as its range is a multiple of 4.
    AxisIds& lSlot = tSeen[tNext++ % 4];
    lSlot.kind = lKind;
    lSlot.stem = pStem;
    for (int i = 0; i < 3; ++i) lSlot.ids[i] = pIds[i];
    return true;
}

// Sets the three plugs; the first refusal (locked, connected) ends it.
MStatus SetTriple(uint32_t pNode, const std::string& pName, const double pValues[3]) {
    Host& lHost = H();
    Node* lNode = lHost.GetNode(pNode);
    uint32_t lIds[3];
    // When this is true, lNode is not null and lIds is filled; the loop relies on both. Otherwise
    // each axis is looked up by name, which also covers dynamic attributes.
    bool const lKnown = lNode && KindAxes(*lNode, pName, lIds);
    for (int i = 0; i < 3; ++i) {
        AttrPtr lAttr;
        uint32_t lId;
        if (lKnown) {
            lId = lIds[i];
            lAttr = lNode->kind->attrs[lId];
        } else if (!lHost.FindAttr(lNode, pName + kAxes[i], lAttr, lId)) {
            return MStatus(MStatus::kNotFound, "no plug " + pName + kAxes[i]);
        }
        std::string lError;
        // The axes are written separately and nothing is put back: if Y is refused, X already has
        // its new value and Z keeps its old one.
        MStatus lStatus = lHost.SetNumber(lHost.MakePlug(pNode, lAttr, lId), pValues[i], &lError);
        // SetNumber hands its message over apart from the status, so the status is built again
        // from the code and that text.
        if (!lStatus) return MStatus(lStatus.statusCode(), lError);
    }
    return MStatus::kSuccess;
}

// Counterpart of SetTriple for one full attribute name, used for shear, limits and rotateOrder. It
// keeps no cache and looks the name up on each call.
MStatus SetOne(uint32_t pNode, const std::string& pName, double pValue) {
    Host& lHost = H();
    AttrPtr lAttr;
    uint32_t lId;
    if (!lHost.FindAttr(lHost.GetNode(pNode), pName, lAttr, lId)) return MStatus(MStatus::kNotFound, "no plug " + pName);
    std::string lError;
    MStatus lStatus = lHost.SetNumber(lHost.MakePlug(pNode, lAttr, lId), pValue, &lError);
    return lStatus ? lStatus : MStatus(lStatus.statusCode(), lError);
}

// Gives the order in which the node's "rotate" angles are to be read or written. The angles mean
// nothing without it, so code that changes rotateOrder must ask for the old order first.
MEulerRotation::RotationOrder NodeOrder(uint32_t pNode) {
    // The kind's own attribute found last, checked on each use as the axis
    // ids are: a rotation set node after node asks this each time.
    thread_local const KindInfo* tKind = nullptr;
    thread_local uint32_t tId = 0;
    Host& lHost = H();
    const Node* lNode = lHost.GetNode(pNode);
    const KindInfo* lKind = lNode ? lNode->kind : nullptr;
    double lValue = 0.0;
    // The name is looked up again unless the remembered id still names rotateOrder in this very
    // kind. A kind without the attribute resets tKind to null, so the next call searches afresh.
    if (lKind && !(lKind == tKind && tId < lKind->attrs.size() && lKind->attrs[tId] && lKind->attrs[tId]->longName == "rotateOrder")) {
        auto lIt = lKind->byName.find("rotateOrder");
        tKind = lIt == lKind->byName.end() ? nullptr : lKind;
        tId = lIt == lKind->byName.end() ? 0 : lIt->second;
    }
    // The test for a null lKind matters: with no node, lKind and tKind can both be null and would
    // compare equal, and the next line would follow the null pointer. Kinds without a static
    // rotateOrder are read by name instead.
    if (lKind && lKind == tKind)
        lHost.GetNumber(lHost.MakePlug(pNode, lKind->attrs[tId], tId), lValue, nullptr);
    else
        lValue = lHost.Leaf(pNode, "rotateOrder");
    // The fraction is cut off, and a result outside 0 to 5 falls back to 0 so that the cast yields
    // a usable order: 2 stays 2, while 7 and -1 both become 0.
    int lOrder = static_cast<int>(lValue);
    return static_cast<MEulerRotation::RotationOrder>(lOrder >= 0 && lOrder < 6 ? lOrder : 0);
}

// Attribute names of a limit type: value and enable flag.
bool LimitNames(MFnTransform::LimitType pType, std::string& pValue, std::string& pEnable) {
    // The numeric values of LimitType are relied on here: three blocks of six, with a gap from 6
    // to 11. Values in the gap or outside 0 to 23 return false and leave both strings untouched.
    int t = static_cast<int>(pType);
    const char* lChannel;
    if (t >= 0 && t <= 5)
        lChannel = "Scale";
    else if (t >= 12 && t <= 17)
        lChannel = "Rotate";
    else if (t >= 18 && t <= 23)
        lChannel = "Translate";
    else
        return false;
    int lBase = t <= 5 ? 0 : t <= 17 ? 12 : 18;
    // Within a block even offsets are minima and odd ones maxima, and each pair moves on one axis.
    // Type 15 has base 12 and offset 3, so the side is "max" and the axis index 3 / 2 = 1, giving
    // maxRotateLimitY and maxRotateLimitEnableY.
    int lOffset = t - lBase;
    std::string lSide = lOffset % 2 == 0 ? "min" : "max";
    std::string lAxis = kAxes[lOffset / 2];
    pValue = lSide + lChannel + "Limit" + lAxis;
    pEnable = lSide + lChannel + "LimitEnable" + lAxis;
    return true;
}

}  // namespace

MFnTransform::MFnTransform(const MObject& pNode, MStatus* pStatus) {
    VESK_CALL("MFnTransform::MFnTransform", pStatus);
    if (lCall.Failed()) return;
    // Attach reports into a local status, and lCall then passes it to the caller's pStatus, so the
    // result is delivered through the one call object.
    MStatus lStatus;
    Attach(pNode, &lStatus);
    lCall.Done(lStatus);
}

MFnTransform::MFnTransform(const MDagPath& pPath, MStatus* pStatus) {
    VESK_CALL("MFnTransform::MFnTransform(path)", pStatus);
    if (lCall.Failed()) return;
    lCall.Done(setObject(pPath));
}

// These three spaces are treated alike and mean the values as stored in the node's own plugs. Most
// methods that test the space refuse whatever fails this; getTranslation also answers kWorld.
bool MFnTransform::SpaceIsLocal(MSpace::Space pSpace) const {
    return pSpace == MSpace::kTransform || pSpace == MSpace::kPreTransform || pSpace == MSpace::kPostTransform;
}

MObject MFnTransform::create(const MObject& pParent, MStatus* pStatus) { return MFnDagNode::create("transform", pParent, pStatus); }

// Gathers the separate plugs into one matrix object, the reverse of set(). A failed call returns a
// default matrix, so the status has to be looked at to tell it from a real one.
MTransformationMatrix MFnTransform::transformation(MStatus* pStatus) const {
    VESK_CALL("MFnTransform::transformation", pStatus);
    Node* lNode = TransformAttached(lCall, mObject);
    MTransformationMatrix lOut;
    if (!lNode) return lOut;
    double t[3], r[3], s[3], sh[3], rp[3], rpt[3], sp[3], spt[3], ra[3];
    GetTriple(lNode->id, "translate", t);
    GetTriple(lNode->id, "rotate", r);
    GetTriple(lNode->id, "scale", s);
    GetTriple(lNode->id, "rotatePivot", rp);
    GetTriple(lNode->id, "rotatePivotTranslation", rpt);
    GetTriple(lNode->id, "scalePivot", sp);
    GetTriple(lNode->id, "scalePivotTranslation", spt);
    GetTriple(lNode->id, "rotateAxis", ra);
    // Shear attributes are named by axis pairs, so GetTriple cannot read them. The array order XY,
    // XZ, YZ must match set(), getShear and setShear.
    sh[0] = H().Leaf(lNode->id, "shearXY");
    sh[1] = H().Leaf(lNode->id, "shearXZ");
    sh[2] = H().Leaf(lNode->id, "shearYZ");
    lOut.setTranslation(MVector(t));
    // The angles go in as read, with no change of unit here, and must be paired with the node's
    // own order or they would describe another rotation.
    lOut.rotateTo(MEulerRotation(r[0], r[1], r[2], NodeOrder(lNode->id)));
    lOut.setScale(s);
    lOut.setShear(sh);
    lOut.setRotatePivot(MPoint(rp[0], rp[1], rp[2]));
    lOut.setRotatePivotTranslation(MVector(rpt));
    lOut.setScalePivot(MPoint(sp[0], sp[1], sp[2]));
    lOut.setScalePivotTranslation(MVector(spt));
    // No order is named for rotateAxis, as it does not follow the node's rotateOrder; set()
    // decomposes it in XYZ.
    lOut.setRotateOrientation(MEulerRotation(ra[0], ra[1], ra[2]).asQuaternion());
    lCall.Done(MStatus::kSuccess);
    return lOut;
}

// Splits the matrix object into the values that transformation() reads and writes them plug by
// plug. The node's rotateOrder is left as it is, and the rotation is adapted to it.
MStatus MFnTransform::set(const MTransformationMatrix& pMatrix) {
    VESK_CALL("MFnTransform::set", nullptr);
    Node* lNode = TransformAttached(lCall, mObject);
    if (!lNode) return lCall.Status();
    uint32_t n = lNode->id;
    double t[3], r[3], s[3], sh[3], rp[3], rpt[3], sp[3], spt[3], ra[3];
    pMatrix.getTranslation().get(t);
    // The matrix may carry its rotation in another order than the node. Writing its angles without
    // reordering would turn the node differently.
    MEulerRotation lRotation = pMatrix.eulerRotation().reorder(NodeOrder(n));
    r[0] = lRotation.x;
    r[1] = lRotation.y;
    r[2] = lRotation.z;
    pMatrix.getScale(s);
    pMatrix.getShear(sh);
    MPoint lRp = pMatrix.rotatePivot(), lSp = pMatrix.scalePivot();
    for (int i = 0; i < 3; ++i) {
        rp[i] = lRp[i];
        sp[i] = lSp[i];
        rpt[i] = pMatrix.rotatePivotTranslation()[i];
        spt[i] = pMatrix.scalePivotTranslation()[i];
    }
    // The rotate orientation is a quaternion while the plugs hold angles, so it goes through a
    // matrix. The order is fixed to XYZ whatever the node's rotateOrder is.
    MEulerRotation lAxis = MEulerRotation::decompose(pMatrix.rotateOrientation().asMatrix(), MEulerRotation::kXYZ);
    ra[0] = lAxis.x;
    ra[1] = lAxis.y;
    ra[2] = lAxis.z;
    MStatus lStatus;
    // Each assignment sits inside the test, so the chain stops at the first refusal and lStatus
    // holds its reason. Channels earlier in the chain stay written: if "scale" is refused,
    // translate and rotate are already changed, and pivots, rotateAxis and shear are not.
    if (!(lStatus = SetTriple(n, "translate", t)) || !(lStatus = SetTriple(n, "rotate", r)) || !(lStatus = SetTriple(n, "scale", s)) ||
        !(lStatus = SetTriple(n, "rotatePivot", rp)) || !(lStatus = SetTriple(n, "rotatePivotTranslation", rpt)) ||
        !(lStatus = SetTriple(n, "scalePivot", sp)) || !(lStatus = SetTriple(n, "scalePivotTranslation", spt)) ||
        !(lStatus = SetTriple(n, "rotateAxis", ra)) || !(lStatus = SetOne(n, "shearXY", sh[0])) || !(lStatus = SetOne(n, "shearXZ", sh[1])) ||
        !(lStatus = SetOne(n, "shearYZ", sh[2])))
        return lCall.Done(lStatus);
    return lCall.Done(MStatus::kSuccess);
}

MVector MFnTransform::getTranslation(MSpace::Space pSpace, MStatus* pStatus) const {
    VESK_CALL("MFnTransform::getTranslation", pStatus);
    Node* lNode = TransformAttached(lCall, mObject);
    if (!lNode) return MVector();
    // Local spaces return the plug values directly; kWorld is worked out from the path below, and
    // other spaces are refused.
    if (SpaceIsLocal(pSpace)) {
        double t[3];
        GetTriple(lNode->id, "translate", t);
        lCall.Done(MStatus::kSuccess);
        return MVector(t);
    }
    if (pSpace != MSpace::kWorld) {
        lCall.Done(MStatus::kInvalidParameter, "invalid space");
        return MVector();
    }
    // World space depends on the path, as a node may be reached by more than one. The function
    // set's own path is used if it has one, otherwise the node's first.
    PathLink* l = Access::Link(mPath);
    bool lOwn = !l;
    if (lOwn) l = H().FirstPath(lNode->id);
    MMatrix m = H().PathMatrix(l, true);
    // Only a link fetched here through FirstPath is released. One taken from mPath still belongs
    // to mPath, and releasing it would drop a reference this method does not own.
    if (lOwn) Release(l);
    lCall.Done(MStatus::kSuccess);
    // Vectors are rows in this matrix layout, so the translation stands in the fourth row, columns
    // 0 to 2.
    return MVector(m(3, 0), m(3, 1), m(3, 2));
}

MStatus MFnTransform::setTranslation(const MVector& pValue, MSpace::Space pSpace) {
    VESK_CALL("MFnTransform::setTranslation", nullptr);
    Node* lNode = TransformAttached(lCall, mObject);
    if (!lNode) return lCall.Status();
    // Narrower than getTranslation: kWorld can be read but not set.
    if (!SpaceIsLocal(pSpace)) return lCall.Done(MStatus::kInvalidParameter, "translation is set in transform space");
    double t[3] = {pValue.x, pValue.y, pValue.z};
    return lCall.Done(SetTriple(lNode->id, "translate", t));
}

// Reads, adds and writes back in the same space, each half making its own checks. With kWorld the
// reading succeeds but setTranslation refuses, so the node stays unchanged and kInvalidParameter
// comes back.
MStatus MFnTransform::translateBy(const MVector& pValue, MSpace::Space pSpace) {
    MStatus lStatus;
    MVector lNow = getTranslation(pSpace, &lStatus);
    if (!lStatus) return lStatus;
    return setTranslation(lNow + pValue, pSpace);
}

// The result carries the node's order along with the angles. On failure pRotation is not touched.
MStatus MFnTransform::getRotation(MEulerRotation& pRotation) const {
    VESK_CALL("MFnTransform::getRotation", nullptr);
    Node* lNode = TransformAttached(lCall, mObject);
    if (!lNode) return lCall.Status();
    double r[3];
    GetTriple(lNode->id, "rotate", r);
    pRotation = MEulerRotation(r[0], r[1], r[2], NodeOrder(lNode->id));
    return lCall.Done(MStatus::kSuccess);
}

MStatus MFnTransform::setRotation(const MEulerRotation& pRotation) {
    VESK_CALL("MFnTransform::setRotation", nullptr);
    Node* lNode = TransformAttached(lCall, mObject);
    if (!lNode) return lCall.Status();
    // A rotation already in the node's order is written with exactly the angles given; any other
    // is first converted, since the plugs hold bare angles without an order.
    MEulerRotation lRotation = pRotation.order == NodeOrder(lNode->id) ? pRotation : pRotation.reorder(NodeOrder(lNode->id));
    double r[3] = {lRotation.x, lRotation.y, lRotation.z};
    return lCall.Done(SetTriple(lNode->id, "rotate", r));
}

// Goes through the Euler overload, which reports the status; the space is ignored. pRotation is
// assigned even on failure, then from a default Euler rotation, so callers should check the status
// before using it.
MStatus MFnTransform::getRotation(MQuaternion& pRotation, MSpace::Space) const {
    MEulerRotation e;
    MStatus lStatus = getRotation(e);
    pRotation = e.asQuaternion();
    return lStatus;
}

MStatus MFnTransform::setRotation(const MQuaternion& pRotation, MSpace::Space) {
    VESK_CALL("MFnTransform::setRotation(quaternion)", nullptr);
    Node* lNode = TransformAttached(lCall, mObject);
    if (!lNode) return lCall.Status();
    // A quaternion has no axis order, so the angles are taken out directly in the node's own order
    // and need no reordering afterwards.
    MEulerRotation e = MEulerRotation::decompose(pRotation.asMatrix(), NodeOrder(lNode->id));
    double r[3] = {e.x, e.y, e.z};
    return lCall.Done(SetTriple(lNode->id, "rotate", r));
}

// Splits the quaternion overload's result into four numbers. They are written whatever the status
// is, just as that overload assigns its result.
MStatus MFnTransform::getRotationQuaternion(double& pX, double& pY, double& pZ, double& pW, MSpace::Space pSpace) const {
    MQuaternion q;
    MStatus lStatus = getRotation(q, pSpace);
    pX = q.x;
    pY = q.y;
    pZ = q.z;
    pW = q.w;
    return lStatus;
}

MStatus MFnTransform::setRotationQuaternion(double pX, double pY, double pZ, double pW, MSpace::Space pSpace) {
    return setRotation(MQuaternion(pX, pY, pZ, pW), pSpace);
}

// The caller's array must hold three values. It is filled only after the node is found, so a
// failure leaves it as it was.
MStatus MFnTransform::getScale(double pScale[3]) const {
    VESK_CALL("MFnTransform::getScale", nullptr);
    Node* lNode = TransformAttached(lCall, mObject);
    if (!lNode) return lCall.Status();
    GetTriple(lNode->id, "scale", pScale);
    return lCall.Done(MStatus::kSuccess);
}

MStatus MFnTransform::setScale(const double pScale[3]) {
    VESK_CALL("MFnTransform::setScale", nullptr);
    Node* lNode = TransformAttached(lCall, mObject);
    if (!lNode) return lCall.Status();
    return lCall.Done(SetTriple(lNode->id, "scale", pScale));
}

MStatus MFnTransform::getShear(double pShear[3]) const {
    VESK_CALL("MFnTransform::getShear", nullptr);
    Node* lNode = TransformAttached(lCall, mObject);
    if (!lNode) return lCall.Status();
    pShear[0] = H().Leaf(lNode->id, "shearXY");
    pShear[1] = H().Leaf(lNode->id, "shearXZ");
    pShear[2] = H().Leaf(lNode->id, "shearYZ");
    return lCall.Done(MStatus::kSuccess);
}

// Writes XY, XZ and YZ in the order getShear returns them and stops at the first refusal, leaving
// the earlier ones written.
MStatus MFnTransform::setShear(const double pShear[3]) {
    VESK_CALL("MFnTransform::setShear", nullptr);
    Node* lNode = TransformAttached(lCall, mObject);
    if (!lNode) return lCall.Status();
    MStatus lStatus;
    if (!(lStatus = SetOne(lNode->id, "shearXY", pShear[0])) || !(lStatus = SetOne(lNode->id, "shearXZ", pShear[1])) ||
        !(lStatus = SetOne(lNode->id, "shearYZ", pShear[2])))
        return lCall.Done(lStatus);
    return lCall.Done(MStatus::kSuccess);
}

MTransformationMatrix::RotationOrder MFnTransform::rotationOrder(MStatus* pStatus) const {
    VESK_CALL("MFnTransform::rotationOrder", pStatus);
    Node* lNode = TransformAttached(lCall, mObject);
    if (!lNode) return MTransformationMatrix::kInvalid;
    lCall.Done(MStatus::kSuccess);
    // The matrix class has its own numbering of orders, so the node's Euler order is converted
    // here and converted back in setRotationOrder.
    return MTransformationMatrix::FromEulerOrder(NodeOrder(lNode->id));
}

// With pReorder the angles are rewritten so that the node keeps its orientation under the new
// order. Without it the angles stay as they are and are read in the new order, which can turn the
// node.
MStatus MFnTransform::setRotationOrder(MTransformationMatrix::RotationOrder pOrder, bool pReorder) {
    VESK_CALL("MFnTransform::setRotationOrder", nullptr);
    Node* lNode = TransformAttached(lCall, mObject);
    if (!lNode) return lCall.Status();
    if (pOrder < MTransformationMatrix::kXYZ || pOrder > MTransformationMatrix::kZYX) return lCall.Done(MStatus::kInvalidParameter, "invalid rotation order");
    MEulerRotation::RotationOrder lNew = MTransformationMatrix::ToEulerOrder(pOrder);
    if (pReorder) {
        double r[3];
        GetTriple(lNode->id, "rotate", r);
        // The old order is read here, before rotateOrder is written below. Changing the plug first
        // would make NodeOrder return the new order, and the angles would be taken for already
        // converted ones.
        MEulerRotation e = MEulerRotation(r[0], r[1], r[2], NodeOrder(lNode->id)).reorder(lNew);
        double n[3] = {e.x, e.y, e.z};
        MStatus lStatus = SetTriple(lNode->id, "rotate", n);
        // If the angles are refused, for instance because a plug is locked, the order is not
        // written either.
        if (!lStatus) return lCall.Done(lStatus);
    }
    return lCall.Done(SetOne(lNode->id, "rotateOrder", static_cast<double>(lNew)));
}

// Body of the four pivot readers. Results come straight from the plugs, so spaces that
// SpaceIsLocal rejects are refused, and on failure a default pType is returned with the status
// set. pType needs a constructor from three numbers.
#define PIVOT_GET(pFunction, pAttr, pType)                                                         \
    pType MFnTransform::pFunction(MSpace::Space pSpace, MStatus* pStatus) const {                  \
        VESK_CALL("MFnTransform::" #pFunction, pStatus);                                           \
        Node* lNode = TransformAttached(lCall, mObject);                                           \
        if (!lNode) return pType();                                                                \
        if (!SpaceIsLocal(pSpace)) {                                                               \
            lCall.Done(MStatus::kInvalidParameter, "pivots are answered in transform space");      \
            return pType();                                                                        \
        }                                                                                          \
        double v[3];                                                                               \
        GetTriple(lNode->id, pAttr, v);                                                            \
        lCall.Done(MStatus::kSuccess);                                                             \
        return pType(v[0], v[1], v[2]);                                                            \
    }

// Body of the four pivot writers. The variable arguments are pasted straight after pSpace in the
// parameter list and must therefore bring their own comma.
#define PIVOT_SET(pFunction, pAttr, pType, ...)                                                     \
    MStatus MFnTransform::pFunction(const pType& pValue, MSpace::Space pSpace __VA_ARGS__) {            \
        VESK_CALL("MFnTransform::" #pFunction, nullptr);                                           \
        Node* lNode = TransformAttached(lCall, mObject);                                           \
        if (!lNode) return lCall.Status();                                                         \
        if (!SpaceIsLocal(pSpace)) return lCall.Done(MStatus::kInvalidParameter, "pivots are set in transform space"); \
        double v[3] = {pValue.x, pValue.y, pValue.z};                                              \
        return lCall.Done(SetTriple(lNode->id, pAttr, v));                                         \
    }

// In the setters the empty argument before bool supplies that comma: ", , bool" makes the
// signature end in "pSpace, bool", while a bare ", )" adds no parameter. The bool is unnamed, so
// its value has no effect.
PIVOT_GET(rotatePivot, "rotatePivot", MPoint)
PIVOT_GET(rotatePivotTranslation, "rotatePivotTranslation", MVector)
PIVOT_GET(scalePivot, "scalePivot", MPoint)
PIVOT_GET(scalePivotTranslation, "scalePivotTranslation", MVector)
PIVOT_SET(setRotatePivot, "rotatePivot", MPoint, , bool)
PIVOT_SET(setRotatePivotTranslation, "rotatePivotTranslation", MVector, )
PIVOT_SET(setScalePivot, "scalePivot", MPoint, , bool)
PIVOT_SET(setScalePivotTranslation, "scalePivotTranslation", MVector, )

MQuaternion MFnTransform::rotateOrientation(MSpace::Space, MStatus* pStatus) const {
    // The space is ignored here: rotateAxis is read as stored and turned into a quaternion.
    VESK_CALL("MFnTransform::rotateOrientation", pStatus);
    Node* lNode = TransformAttached(lCall, mObject);
    if (!lNode) return MQuaternion();
    double a[3];
    GetTriple(lNode->id, "rotateAxis", a);
    lCall.Done(MStatus::kSuccess);
    return MEulerRotation(a[0], a[1], a[2]).asQuaternion();
}

MStatus MFnTransform::setRotateOrientation(const MQuaternion& pRotation, MSpace::Space, bool) {
    VESK_CALL("MFnTransform::setRotateOrientation", nullptr);
    Node* lNode = TransformAttached(lCall, mObject);
    if (!lNode) return lCall.Status();
    // Fixed to XYZ rather than NodeOrder, because rotateAxis does not follow rotateOrder. The
    // space and the flag are unnamed and have no effect.
    MEulerRotation e = MEulerRotation::decompose(pRotation.asMatrix(), MEulerRotation::kXYZ);
    double a[3] = {e.x, e.y, e.z};
    return lCall.Done(SetTriple(lNode->id, "rotateAxis", a));
}

bool MFnTransform::isLimited(LimitType pType, MStatus* pStatus) const {
    VESK_CALL("MFnTransform::isLimited", pStatus);
    Node* lNode = TransformAttached(lCall, mObject);
    if (!lNode) return false;
    std::string lValue, lEnable;
    // A type without attributes counts as not limited and is still a success. limitValue, setLimit
    // and enableLimit refuse the same type with kInvalidParameter, as they have no plug to read or
    // write.
    if (!LimitNames(pType, lValue, lEnable)) {
        lCall.Done(MStatus::kSuccess);
        return false;
    }
    lCall.Done(MStatus::kSuccess);
    return H().Leaf(lNode->id, lEnable.c_str()) != 0.0;
}

// Returns the stored limit whether or not it is enabled; isLimited tells whether the flag is on. A
// 0.0 may be a real limit or a failure, which the status tells apart.
double MFnTransform::limitValue(LimitType pType, MStatus* pStatus) const {
    VESK_CALL("MFnTransform::limitValue", pStatus);
    Node* lNode = TransformAttached(lCall, mObject);
    if (!lNode) return 0.0;
    std::string lValue, lEnable;
    if (!LimitNames(pType, lValue, lEnable)) {
        lCall.Done(MStatus::kInvalidParameter, "no such limit in this host");
        return 0.0;
    }
    lCall.Done(MStatus::kSuccess);
    return H().Leaf(lNode->id, lValue.c_str());
}

// Writes the value alone and leaves the enable flag as it is, so a new limit needs enableLimit as
// well if the flag is off.
MStatus MFnTransform::setLimit(LimitType pType, double pValue) {
    VESK_CALL("MFnTransform::setLimit", nullptr);
    Node* lNode = TransformAttached(lCall, mObject);
    if (!lNode) return lCall.Status();
    std::string lValue, lEnable;
    if (!LimitNames(pType, lValue, lEnable)) return lCall.Done(MStatus::kInvalidParameter, "no such limit in this host");
    return lCall.Done(SetOne(lNode->id, lValue, pValue));
}

MStatus MFnTransform::enableLimit(LimitType pType, bool pFlag) {
    VESK_CALL("MFnTransform::enableLimit", nullptr);
    Node* lNode = TransformAttached(lCall, mObject);
    if (!lNode) return lCall.Status();
    std::string lValue, lEnable;
    if (!LimitNames(pType, lValue, lEnable)) return lCall.Done(MStatus::kInvalidParameter, "no such limit in this host");
    // The flag is stored as a number, 1 or 0; isLimited takes anything but zero as on.
    return lCall.Done(SetOne(lNode->id, lEnable, pFlag ? 1.0 : 0.0));
}

// ---- Joints --------------------------------------------------------------------

MFnIkJoint::MFnIkJoint(const MObject& pNode, MStatus* pStatus) {
    VESK_CALL("MFnIkJoint::MFnIkJoint", pStatus);
    if (lCall.Failed()) return;
    MStatus lStatus;
    Attach(pNode, &lStatus);
    lCall.Done(lStatus);
}

MFnIkJoint::MFnIkJoint(const MDagPath& pPath, MStatus* pStatus) {
    VESK_CALL("MFnIkJoint::MFnIkJoint(path)", pStatus);
    if (lCall.Failed()) return;
    lCall.Done(setObject(pPath));
}

MObject MFnIkJoint::create(const MObject& pParent, MStatus* pStatus) { return MFnDagNode::create("joint", pParent, pStatus); }

// Reads jointOrient, which is separate from the "rotate" plugs that getRotation reads. No order is
// passed, as the joint's rotateOrder does not apply to it.
MStatus MFnIkJoint::getOrientation(MEulerRotation& pRotation) const {
    VESK_CALL("MFnIkJoint::getOrientation", nullptr);
    Node* lNode = TransformAttached(lCall, mObject);
    if (!lNode) return lCall.Status();
    double o[3];
    GetTriple(lNode->id, "jointOrient", o);
    pRotation = MEulerRotation(o[0], o[1], o[2]);
    return lCall.Done(MStatus::kSuccess);
}

MStatus MFnIkJoint::setOrientation(const MEulerRotation& pRotation) {
    VESK_CALL("MFnIkJoint::setOrientation", nullptr);
    Node* lNode = TransformAttached(lCall, mObject);
    if (!lNode) return lCall.Status();
    // jointOrient is kept in XYZ whatever the joint's rotateOrder is, so other orders are
    // converted first. Angles already in XYZ are written exactly as given.
    MEulerRotation e = pRotation.order == MEulerRotation::kXYZ ? pRotation : pRotation.reorder(MEulerRotation::kXYZ);
    double o[3] = {e.x, e.y, e.z};
    return lCall.Done(SetTriple(lNode->id, "jointOrient", o));
}

// The Euler overload makes the checks and reports the status. As with getRotation, pRotation is
// assigned even when that call fails.
MStatus MFnIkJoint::getOrientation(MQuaternion& pRotation) const {
    MEulerRotation e;
    MStatus lStatus = getOrientation(e);
    pRotation = e.asQuaternion();
    return lStatus;
}

// Decomposes straight into XYZ, so the Euler overload finds the order it wants and does not
// reorder again.
MStatus MFnIkJoint::setOrientation(const MQuaternion& pRotation) {
    return setOrientation(MEulerRotation::decompose(pRotation.asMatrix(), MEulerRotation::kXYZ));
}
