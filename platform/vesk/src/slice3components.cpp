// Components: the function sets and the names "a.vtx[...]" and "a.cv[...][...]".
#include <algorithm>
#include <cstdlib>

#include "geometry.h"
#include "host.h"
#include "vesk/mfncomponent.h"

using namespace vesk::detail;

namespace {

// Turns names such as a.vtx[3:7] into component objects and implements the function sets that
// create, fill and read them. Both routes end in an ObjectBody of kind kComponent whose flat
// indices vector holds the elements: one entry each for a single indexed component, consecutive u,
// v pairs for a double indexed one. componentType tells which layout applies, so code that reads
// or appends has to respect it. The element methods first fetch that body through Body, which
// fails the ApiCall when no component is attached, and then read or change it in place.
ObjectBody* Body(ApiCall& pCall, const MObject& pObject) {
    // An earlier failure keeps its own status; Done is not called a second time for it.
    if (pCall.Failed()) return nullptr;
    const std::shared_ptr<ObjectBody>& lBody = Access::Body(pObject);
    if (!lBody || lBody->kind != ObjectBody::kComponent) {
        pCall.Done(MStatus::kInvalidParameter, "no component attached");
        return nullptr;
    }
    // The raw pointer is only borrowed: it stays usable as long as some shared_ptr still owns the
    // body.
    return lBody.get();
}

// "12" or "3:7" (inclusive, ascending); digits only.
bool ParseRange(const std::string& pText, int32_t& pFirst, int32_t& pLast) {
    size_t lColon = pText.find(':');
    // Without a colon lB copies lA, so "12" gives first and last 12. A second colon, as in
    // "3:7:9", stays in lB and is refused by the digit test.
    std::string lA = pText.substr(0, lColon), lB = lColon == std::string::npos ? lA : pText.substr(lColon + 1);
    auto lNumber = [](const std::string& p, int32_t& pOut) {
        // Nine digits cap the value at 999999999, which fits int32_t, so the cast cannot overflow.
        // The empty test catches "3:" and ":7"; the digit test also refuses signs and blanks.
        if (p.empty() || p.size() > 9 || p.find_first_not_of("0123456789") != std::string::npos) return false;
        pOut = static_cast<int32_t>(std::strtol(p.c_str(), nullptr, 10));
        return true;
    };
    // pFirst may already be overwritten when the second number or the order check fails, so the
    // outputs count only when the result is true.
    return lNumber(lA, pFirst) && lNumber(lB, pLast) && pFirst <= pLast;
}

// The bracketed parts of "[a][b]..." in order; false when malformed.
bool Brackets(const std::string& pText, std::vector<std::string>& pParts) {
    size_t i = 0;
    // For "[2][0:3]" the parts become "2" and "0:3", with i landing just behind each closing
    // bracket. Text between or after the groups meets the '[' test and fails. The contents are not
    // checked here; an empty "[]" yields an empty part, which ParseRange refuses.
    while (i < pText.size()) {
        if (pText[i] != '[') return false;
        size_t lClose = pText.find(']', i);
        if (lClose == std::string::npos) return false;
        pParts.push_back(pText.substr(i + 1, lClose - i - 1));
        i = lClose + 1;
    }
    return !pParts.empty();
}

}  // namespace

namespace vesk {
namespace detail {

// The result only says whether the name has the form of a component; whether it resolved is in
// pStatus. False leaves all outputs untouched, so the caller can try the name as something else.
// True with a failed pStatus means a component name that could not be resolved, and pNode, pPath
// and pComponent are then unchanged.
bool ResolveComponent(const std::string& pName, uint32_t& pNode, MDagPath& pPath, MObject& pComponent, MStatus& pStatus,
                      std::string* pError) {
    // The last dot ends the node name, so earlier dots remain part of it, and the bracket is
    // searched only behind that dot.
    size_t lDot = pName.rfind('.');
    if (lDot == std::string::npos) return false;
    size_t lOpen = pName.find('[', lDot);
    if (lOpen == std::string::npos) return false;
    std::string lKind = pName.substr(lDot + 1, lOpen - lDot - 1);
    if (lKind != "vtx" && lKind != "cv") return false;
    // Returns true although it reports an error, because by now the name is known to be meant as a
    // component.
    auto lFail = [&](MStatus::MStatusCode pCode, const std::string& pText) {
        if (pError) *pError = pText;
        pStatus = MStatus(pCode, pText);
        return true;
    };
    std::vector<std::string> lParts;
    // One bracket group belongs to vtx and two to cv, so a.vtx[1][2] and a.cv[1] are both refused
    // before any node is looked up.
    if (!Brackets(pName.substr(lOpen), lParts) || lParts.size() != (lKind == "vtx" ? 1u : 2u))
        return lFail(MStatus::kInvalidParameter, "Malformed component: " + pName);
    Host& lHost = H();
    uint32_t lNode = 0;
    MDagPath lPath;
    std::string lError;
    MStatus s = lHost.ResolveNode(pName.substr(0, lDot), lNode, &lPath, &lError);
    if (!s) return lFail(s.statusCode(), lError);
    MFn::Type lShapeKind = lKind == "vtx" ? MFn::kMesh : MFn::kNurbsSurface;
    MObject lShape;
    MDagPath lShapePath;
    // From here on the shape found, not the node as it was named, supplies the points and is what
    // the caller receives in pNode and pPath.
    s = AttachShapePath(lPath, lShapeKind, lShape, lShapePath);
    if (!s) return lFail(MStatus::kInvalidParameter, "No " + lKind + " components on " + pName.substr(0, lDot));
    std::shared_ptr<ObjectBody> lBody = std::make_shared<ObjectBody>();
    lBody->kind = ObjectBody::kComponent;
    uint32_t lShapeId = Access::Node(lShape);
    if (lKind == "vtx") {
        MeshData* lMesh = MeshOf(lShapeId);
        // A shape without mesh data counts as having zero points, so the range test below refuses
        // whatever index was asked for.
        int32_t lCount = lMesh ? static_cast<int32_t>(lMesh->points.size()) : 0;
        int32_t a = 0, b = 0;
        if (!ParseRange(lParts[0], a, b)) return lFail(MStatus::kInvalidParameter, "Malformed component: " + pName);
        // Testing b alone is enough: digits cannot give a negative a, and ParseRange guarantees a
        // <= b. With 8 points [3:7] passes and [3:8] does not.
        if (b >= lCount) return lFail(MStatus::kInvalidParameter, "Component out of range: " + pName);
        lBody->componentType = MFn::kSingleIndexedComponent;
        for (int32_t i = a; i <= b; ++i) lBody->indices.push_back(i);
    } else {
        SurfaceData* lSurface = SurfaceOf(lShapeId);
        int32_t lU = lSurface ? lSurface->cvsU : 0, lV = lSurface ? lSurface->cvsV : 0;
        int32_t a = 0, b = 0, c = 0, d = 0;
        if (!ParseRange(lParts[0], a, b) || !ParseRange(lParts[1], c, d))
            return lFail(MStatus::kInvalidParameter, "Malformed component: " + pName);
        if (b >= lU || d >= lV) return lFail(MStatus::kInvalidParameter, "Component out of range: " + pName);
        lBody->componentType = MFn::kDoubleIndexedComponent;
        // v runs fastest: [0:1][2:3] stores 0,2, 0,3, 1,2, 1,3, the same order that
        // setCompleteData produces.
        for (int32_t u = a; u <= b; ++u)
            for (int32_t v = c; v <= d; ++v) {
                lBody->indices.push_back(u);
                lBody->indices.push_back(v);
            }
    }
    pNode = lShapeId;
    pPath = lShapePath;
    pComponent = Access::FromBody(lBody);
    pStatus = MStatus::kSuccess;
    return true;
}

// Compares contents in stored order, so the same vertices added in another order, or one of them
// twice, make two components differ. Two objects without a body are equal; one with and one
// without are not.
bool SameComponent(const MObject& pA, const MObject& pB) {
    const std::shared_ptr<ObjectBody>& a = Access::Body(pA);
    const std::shared_ptr<ObjectBody>& b = Access::Body(pB);
    if (!a || !b) return !a && !b;
    return a == b || (a->kind == b->kind && a->componentType == b->componentType && a->indices == b->indices);
}

}  // namespace detail
}  // namespace vesk

// ---- Function sets -------------------------------------------------------------------------

int MFnComponent::elementCount(MStatus* pStatus) const {
    VESK_CALL("MFnComponent::elementCount", pStatus);
    ObjectBody* b = Body(lCall, mObject);
    // An empty component also counts 0, so only the status tells a failure apart.
    if (!b) return 0;
    lCall.Done(MStatus::kSuccess);
    size_t n = b->indices.size();
    // A pair takes two entries, so six stored values are three elements. Duplicates are counted
    // each time.
    return static_cast<int>(b->componentType == MFn::kDoubleIndexedComponent ? n / 2 : n);
}

MFn::Type MFnComponent::componentType(MStatus* pStatus) const {
    VESK_CALL("MFnComponent::componentType", pStatus);
    ObjectBody* b = Body(lCall, mObject);
    if (!b) return MFn::kInvalid;
    lCall.Done(MStatus::kSuccess);
    return b->componentType;
}

// Serves both create methods, which pass the single kind they support as pAllowed. A mismatch also
// resets mObject, so the function set no longer refers to the component it held before.
MObject MFnComponent::Create(MFn::Type pKind, MFn::Type pAllowed, MStatus* pStatus) {
    if (pKind != pAllowed) {
        if (pStatus) *pStatus = MStatus(MStatus::kInvalidParameter, "unsupported component type");
        mObject = MObject();
        return MObject();
    }
    std::shared_ptr<ObjectBody> lBody = std::make_shared<ObjectBody>();
    lBody->kind = ObjectBody::kComponent;
    lBody->componentType = pKind;
    mObject = Access::FromBody(lBody);
    if (pStatus) *pStatus = MStatus::kSuccess;
    return mObject;
}

MFnSingleIndexedComponent::MFnSingleIndexedComponent(const MObject& pObject, MStatus* pStatus) {
    VESK_CALL("MFnSingleIndexedComponent::MFnSingleIndexedComponent", pStatus);
    if (lCall.Failed()) return;
    MStatus s;
    // Attach reports into a local status, which Done then takes over as the result of this call.
    Attach(pObject, &s);
    lCall.Done(s);
}

MObject MFnSingleIndexedComponent::create(MFn::Type pType, MStatus* pStatus) {
    VESK_CALL("MFnSingleIndexedComponent::create", pStatus);
    if (lCall.Failed()) return MObject();
    MStatus s;
    MObject o = Create(pType, MFn::kSingleIndexedComponent, &s);
    lCall.Done(s);
    return o;
}

// Appends without sorting or removing duplicates, so positions follow the order of the calls.
// There is no upper limit here because a component does not know its shape; the range has to be
// checked where it meets one.
MStatus MFnSingleIndexedComponent::addElement(int pIndex) {
    VESK_CALL("MFnSingleIndexedComponent::addElement", nullptr);
    ObjectBody* b = Body(lCall, mObject);
    if (!b) return lCall.Status();
    if (pIndex < 0) return lCall.Done(MStatus::kInvalidParameter, "negative element");
    b->indices.push_back(pIndex);
    return lCall.Done(MStatus::kSuccess);
}

MStatus MFnSingleIndexedComponent::addElements(const MIntArray& pIndices) {
    VESK_CALL("MFnSingleIndexedComponent::addElements", nullptr);
    ObjectBody* b = Body(lCall, mObject);
    if (!b) return lCall.Status();
    // The whole array is checked before the insert, so one negative value leaves the component as
    // it was.
    for (int i : pIndices.items())
        if (i < 0) return lCall.Done(MStatus::kInvalidParameter, "negative element");
    b->indices.insert(b->indices.end(), pIndices.items().begin(), pIndices.items().end());
    return lCall.Done(MStatus::kSuccess);
}

MStatus MFnSingleIndexedComponent::setCompleteData(int pCount) {
    VESK_CALL("MFnSingleIndexedComponent::setCompleteData", nullptr);
    ObjectBody* b = Body(lCall, mObject);
    if (!b) return lCall.Status();
    if (pCount < 0) return lCall.Done(MStatus::kInvalidParameter, "negative count");
    // Former elements are replaced, not extended: a count of 3 leaves 0, 1, 2, and a count of 0
    // empties the component.
    b->indices.resize(static_cast<size_t>(pCount));
    for (int i = 0; i < pCount; ++i) b->indices[static_cast<size_t>(i)] = i;
    return lCall.Done(MStatus::kSuccess);
}

// Failure gives -1, which cannot be mistaken for an element added here, since the adding methods
// refuse negative values.
int MFnSingleIndexedComponent::element(int pPosition, MStatus* pStatus) const {
    VESK_CALL("MFnSingleIndexedComponent::element", pStatus);
    ObjectBody* b = Body(lCall, mObject);
    if (!b) return -1;
    if (pPosition < 0 || static_cast<size_t>(pPosition) >= b->indices.size()) {
        lCall.Done(MStatus::kInvalidParameter, "position out of range");
        return -1;
    }
    lCall.Done(MStatus::kSuccess);
    return b->indices[static_cast<size_t>(pPosition)];
}

MStatus MFnSingleIndexedComponent::getElements(MIntArray& pIndices) const {
    VESK_CALL("MFnSingleIndexedComponent::getElements", nullptr);
    ObjectBody* b = Body(lCall, mObject);
    if (!b) return lCall.Status();
    pIndices = MIntArray(b->indices.data(), static_cast<unsigned>(b->indices.size()));
    return lCall.Done(MStatus::kSuccess);
}

MFnDoubleIndexedComponent::MFnDoubleIndexedComponent(const MObject& pObject, MStatus* pStatus) {
    VESK_CALL("MFnDoubleIndexedComponent::MFnDoubleIndexedComponent", pStatus);
    if (lCall.Failed()) return;
    MStatus s;
    Attach(pObject, &s);
    lCall.Done(s);
}

MObject MFnDoubleIndexedComponent::create(MFn::Type pType, MStatus* pStatus) {
    VESK_CALL("MFnDoubleIndexedComponent::create", pStatus);
    if (lCall.Failed()) return MObject();
    MStatus s;
    MObject o = Create(pType, MFn::kDoubleIndexedComponent, &s);
    lCall.Done(s);
    return o;
}

MStatus MFnDoubleIndexedComponent::addElement(int pU, int pV) {
    VESK_CALL("MFnDoubleIndexedComponent::addElement", nullptr);
    ObjectBody* b = Body(lCall, mObject);
    if (!b) return lCall.Status();
    // Both values are checked before either is stored, because a lone u would shift the pairing of
    // all elements behind it.
    if (pU < 0 || pV < 0) return lCall.Done(MStatus::kInvalidParameter, "negative element");
    b->indices.push_back(pU);
    b->indices.push_back(pV);
    return lCall.Done(MStatus::kSuccess);
}

MStatus MFnDoubleIndexedComponent::setCompleteData(int pCountU, int pCountV) {
    VESK_CALL("MFnDoubleIndexedComponent::setCompleteData", nullptr);
    ObjectBody* b = Body(lCall, mObject);
    if (!b) return lCall.Status();
    if (pCountU < 0 || pCountV < 0) return lCall.Done(MStatus::kInvalidParameter, "negative count");
    b->indices.clear();
    // Widening before the multiplication keeps the product out of int arithmetic; 2 by 3 reserves
    // 12 entries. A zero in either direction leaves the component empty.
    b->indices.reserve(static_cast<size_t>(pCountU) * static_cast<size_t>(pCountV) * 2);
    for (int u = 0; u < pCountU; ++u)
        for (int v = 0; v < pCountV; ++v) {
            b->indices.push_back(u);
            b->indices.push_back(v);
        }
    return lCall.Done(MStatus::kSuccess);
}

MStatus MFnDoubleIndexedComponent::getElement(int pPosition, int& pU, int& pV) const {
    VESK_CALL("MFnDoubleIndexedComponent::getElement", nullptr);
    ObjectBody* b = Body(lCall, mObject);
    if (!b) return lCall.Status();
    // pPosition counts pairs, so position 2 reads entries 4 and 5. Testing the u entry is enough
    // as pairs are stored whole.
    if (pPosition < 0 || static_cast<size_t>(pPosition) * 2 >= b->indices.size())
        return lCall.Done(MStatus::kInvalidParameter, "position out of range");
    pU = b->indices[static_cast<size_t>(pPosition) * 2];
    pV = b->indices[static_cast<size_t>(pPosition) * 2 + 1];
    return lCall.Done(MStatus::kSuccess);
}

MStatus MFnDoubleIndexedComponent::getElements(MIntArray& pU, MIntArray& pV) const {
    VESK_CALL("MFnDoubleIndexedComponent::getElements", nullptr);
    ObjectBody* b = Body(lCall, mObject);
    if (!b) return lCall.Status();
    pU.clear();
    pV.clear();
    // The bound is written as i + 1 < size() because size() - 1 would wrap to a huge value on an
    // empty component.
    for (size_t i = 0; i + 1 < b->indices.size(); i += 2) {
        pU.append(b->indices[i]);
        pV.append(b->indices[i + 1]);
    }
    return lCall.Done(MStatus::kSuccess);
}
