// What the import road needs beyond the second slice: curves made of a
// given kind, per-key weight locks, the camera setters, and light shapes
// made through their function sets.
#include <cmath>
#include <string>

#include "host.h"
#include "vesk/mfnanimcurve.h"
#include "vesk/mfncamera.h"
#include "vesk/mfnlight.h"

using namespace vesk::detail;

namespace {

// The plug of a per-key array of the curve node at a key's logical index.
bool SliceKeyPlug(const MObject& pCurve, const char* pName, unsigned pIndex, Plug& pPlug, std::string& pError) {
    Host& lHost = H();
    // The object may name no live node or a node of another kind, and both are reported as a
    // missing curve.
    Node* n = lHost.GetNode(Access::Node(pCurve));
    if (!n || !n->kind->IsA(MFn::kAnimCurve)) {
        pError = "no curve attached";
        return false;
    }
    // pIndex counts along this order, so its size is also the number of keys that can be
    // addressed.
    const std::vector<int32_t>& lOrder = lHost.KeyOrderOf(n->id);
    if (pIndex >= lOrder.size()) {
        pError = "key index out of range";
        return false;
    }
    AttrPtr a;
    uint32_t lId;
    if (!lHost.FindAttr(n, pName, a, lId)) {
        pError = std::string("no attribute ") + pName;
        return false;
    }
    pPlug = lHost.MakePlug(n->id, a, lId);
    // The array element is the one the order gives, not pIndex itself: with the order {2, 0, 1},
    // key 0 is held in element 2.
    pPlug.i0 = lOrder[pIndex];
    return true;
}

Node* SliceShapeOf(ApiCall& pCall, const MObject& pObject) {
    // A null return means pCall already carries the reason, so callers hand back its status
    // without setting one. A call that had failed before keeps its first error.
    if (pCall.Failed()) return nullptr;
    uint32_t lId = Access::Node(pObject);
    Node* n = lId ? H().GetNode(lId) : nullptr;
    // Id 0 means that nothing is attached and gives kInvalidParameter. Any other id without a node
    // belongs to an object that is gone and gives kNotFound.
    if (!n) pCall.Done(lId ? MStatus::kNotFound : MStatus::kInvalidParameter, lId ? "Object does not exist" : "no object attached");
    return n;
}

MStatus SliceWriteShape(ApiCall& pCall, const MObject& pObject, const char* pName, double pValue) {
    Node* n = SliceShapeOf(pCall, pObject);
    if (!n) return pCall.Status();
    // Infinities and NaN are turned away before the attribute is looked up, so the scene is
    // untouched.
    if (!std::isfinite(pValue)) return pCall.Done(MStatus::kInvalidParameter, "value is not finite");
    Host& lHost = H();
    AttrPtr a;
    uint32_t lId;
    if (!lHost.FindAttr(n, pName, a, lId)) return pCall.Done(MStatus::kFailure, std::string("no attribute ") + pName);
    std::string lError;
    MStatus s = lHost.SetNumber(lHost.MakePlug(n->id, a, lId), pValue, &lError);
    // A failure keeps the code from SetNumber and gains the text it left in lError.
    return pCall.Done(s ? s : MStatus(s.statusCode(), lError));
}

// "<kind><n>" under the parent with the shape "<kind>Shape<n>" under it,
// as the camera command names its nodes.
MObject SliceCreateLight(ApiCall& pCall, const char* pKind, const MObject& pParent, MObject& pShape) {
    if (pCall.Failed()) return MObject();
    Host& lHost = H();
    // 0 stands for no parent. The world node is mapped to it below, so passing the world and
    // passing a null object put the light in the same place.
    uint32_t lParent = 0;
    if (!pParent.isNull()) {
        Node* p = lHost.GetNode(Access::Node(pParent));
        if (!p) {
            pCall.Done(MStatus::kNotFound, "the parent does not exist");
            return MObject();
        }
        // Only a DAG node that is not itself a shape can hold the new transform.
        if (!p->kind->dag || p->kind->shape) {
            pCall.Done(MStatus::kInvalidParameter, "cannot parent under " + p->name);
            return MObject();
        }
        lParent = p->id == lHost.scene.world ? 0 : p->id;
    }
    Node* lTransform = lHost.CreateNode(FindKind("transform"), std::string(pKind) + "1", lParent);
    // The shape's name is built from the name the transform really got, which need not be the one
    // asked for.
    std::string lBase = lTransform->name;
    size_t lColon = lBase.rfind(':');
    if (lColon != std::string::npos) lBase = lBase.substr(lColon + 1);
    // Splits off the trailing number: for "pointLight12" this is 10, which gives "pointLight" +
    // "Shape" + "12". With no digits at the end the number part is empty, and with nothing but
    // digits npos + 1 wraps to 0.
    size_t lDigits = lBase.find_last_not_of("0123456789") + 1;
    Node* lShape = lHost.CreateNode(FindKind(pKind), lBase.substr(0, lDigits) + "Shape" + lBase.substr(lDigits), lTransform->id);
    // pShape is the function set's own mObject, so the set ends up attached to the new shape. The
    // transform is reached through the shape's parent.
    pShape = Access::FromNode(lShape->id);
    pCall.Done(MStatus::kSuccess);
    return pShape;
}

}  // namespace

MObject MFnAnimCurve::create(const MPlug& pPlug, AnimCurveType pType, MStatus* pStatus) {
    VESK_CALL("MFnAnimCurve::create(type)", pStatus);
    if (lCall.Failed()) return MObject();
    // The range test relies on kAnimCurveTA being the lowest enumerator and kAnimCurveUnknown the
    // highest. It runs before the curve is made, so a bad type leaves no node behind.
    if (pType < kAnimCurveTA || pType > kAnimCurveUnknown) {
        lCall.Done(MStatus::kInvalidParameter, "unknown curve type");
        return MObject();
    }
    MStatus s;
    MObject lCurve = create(pPlug, &s);
    if (!s) {
        lCall.Done(s);
        return MObject();
    }
    // kAnimCurveUnknown leaves the kind that the create without a type gave the curve. Any other
    // type is written over it as a number.
    if (pType != kAnimCurveUnknown) {
        Host& lHost = H();
        Node* n = lHost.GetNode(Access::Node(lCurve));
        AttrPtr a;
        uint32_t lId;
        if (n && lHost.FindAttr(n, "curveKind", a, lId)) lHost.SetNumber(lHost.MakePlug(n->id, a, lId), pType, nullptr);
    }
    lCall.Done(MStatus::kSuccess);
    return lCurve;
}

bool MFnAnimCurve::weightsLocked(unsigned pIndex, MStatus* pStatus) const {
    VESK_CALL("MFnAnimCurve::weightsLocked", pStatus);
    if (lCall.Failed()) return false;
    Plug p;
    std::string lError;
    if (!SliceKeyPlug(mObject, "weightLock", pIndex, p, lError)) {
        lCall.Done(MStatus::kInvalidParameter, lError);
        return false;
    }
    // Starting from the attribute's default gives v a defined value even if GetNumber writes
    // nothing.
    double v = p.attr->defaultValue;
    H().GetNumber(p, v, nullptr);
    lCall.Done(MStatus::kSuccess);
    return v != 0.0;
}

MStatus MFnAnimCurve::setWeightsLocked(unsigned pIndex, bool pLocked) {
    VESK_CALL("MFnAnimCurve::setWeightsLocked", nullptr);
    if (lCall.Failed()) return lCall.Status();
    Plug p;
    std::string lError;
    if (!SliceKeyPlug(mObject, "weightLock", pIndex, p, lError)) return lCall.Done(MStatus::kInvalidParameter, lError);
    // The lock is stored as the number 1 or 0, and weightsLocked reads anything other than 0 as
    // locked.
    MStatus s = H().SetNumber(p, pLocked ? 1.0 : 0.0, &lError);
    return lCall.Done(s ? s : MStatus(s.statusCode(), lError));
}

MStatus MFnCamera::setLensSqueezeRatio(double pValue) {
    VESK_CALL("MFnCamera::setLensSqueezeRatio", nullptr);
    return SliceWriteShape(lCall, mObject, "lensSqueezeRatio", pValue);
}

MStatus MFnCamera::setFocusDistance(double pValue) {
    VESK_CALL("MFnCamera::setFocusDistance", nullptr);
    return SliceWriteShape(lCall, mObject, "focusDistance", pValue);
}

MStatus MFnCamera::setClippingPlanes(bool) {
    VESK_CALL("MFnCamera::setClippingPlanes", nullptr);
    if (!SliceShapeOf(lCall, mObject)) return lCall.Status();
    return lCall.Done(MStatus::kSuccess);
}

bool MFnCamera::isClippingPlanes(MStatus* pStatus) const {
    VESK_CALL("MFnCamera::isClippingPlanes", pStatus);
    if (!SliceShapeOf(lCall, mObject)) return false;
    lCall.Done(MStatus::kSuccess);
    return true;
}

MObject MFnPointLight::create(const MObject& pParent, bool, MStatus* pStatus) {
    VESK_CALL("MFnPointLight::create", pStatus);
    // A path kept from an earlier attachment would not lead to the shape that is about to be made.
    mPath = MDagPath();
    return SliceCreateLight(lCall, "pointLight", pParent, mObject);
}

MObject MFnDirectionalLight::create(const MObject& pParent, bool, MStatus* pStatus) {
    VESK_CALL("MFnDirectionalLight::create", pStatus);
    mPath = MDagPath();
    return SliceCreateLight(lCall, "directionalLight", pParent, mObject);
}

MObject MFnSpotLight::create(const MObject& pParent, bool, MStatus* pStatus) {
    VESK_CALL("MFnSpotLight::create", pStatus);
    mPath = MDagPath();
    return SliceCreateLight(lCall, "spotLight", pParent, mObject);
}
