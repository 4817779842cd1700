// Cameras and lights: their values live in the shape's plugs.
#include <cmath>

#include "geometry.h"
#include "host.h"
#include "vesk/mfncamera.h"
#include "vesk/mfnlight.h"

using namespace vesk::detail;

namespace {

// Turns the attached object into its live Node, or records why that is impossible. An id of 0
// means nothing was attached and gives kInvalidParameter; a non-zero id that the host cannot find
// gives kNotFound. A call that has already failed gets null and keeps its earlier status. On
// success nothing is recorded, so the caller must still call Done.
Node* ShapeAttached(ApiCall& pCall, const MObject& pObject) {
    if (pCall.Failed()) return nullptr;
    uint32_t lId = Access::Node(pObject);
    Node* n = lId ? H().GetNode(lId) : nullptr;
    if (!n) pCall.Done(lId ? MStatus::kNotFound : MStatus::kInvalidParameter, lId ? "Object does not exist" : "no object attached");
    return n;
}

// Looks the attribute up by name on every call and reads its number through a plug, leaving the
// outcome in pCall. If the node or the attribute is missing, pValue keeps what the caller put
// there, so callers must initialise it.
bool Read(ApiCall& pCall, const MObject& pObject, const char* pName, double& pValue) {
    Node* n = ShapeAttached(pCall, pObject);
    if (!n) return false;
    Host& lHost = H();
    AttrPtr a;
    uint32_t lId;
    std::string lError;
    if (!lHost.FindAttr(n, pName, a, lId)) {
        pCall.Done(MStatus::kFailure, std::string("no attribute ") + pName);
        return false;
    }
    MStatus s = lHost.GetNumber(lHost.MakePlug(n->id, a, lId), pValue, &lError);
    // A failed status is rebuilt with the same code so that the text in lError travels with it; a
    // good one passes unchanged.
    pCall.Done(s ? s : MStatus(s.statusCode(), lError));
    return static_cast<bool>(s);
}

MStatus Write(ApiCall& pCall, const MObject& pObject, const char* pName, double pValue) {
    Node* n = ShapeAttached(pCall, pObject);
    if (!n) return pCall.Status();
    // Rejects NaN and the infinities before any attribute is looked up, so a refused value leaves
    // the plug as it was.
    if (!std::isfinite(pValue)) return pCall.Done(MStatus::kInvalidParameter, "value is not finite");
    Host& lHost = H();
    AttrPtr a;
    uint32_t lId;
    std::string lError;
    if (!lHost.FindAttr(n, pName, a, lId)) return pCall.Done(MStatus::kFailure, std::string("no attribute ") + pName);
    MStatus s = lHost.SetNumber(lHost.MakePlug(n->id, a, lId), pValue, &lError);
    return pCall.Done(s ? s : MStatus(s.statusCode(), lError));
}

}  // namespace

// Generates a getter on top of Read. The bool result is dropped because lCall already carries the
// outcome; with no node attached the caller gets 0.0 cast to pType, which is 0, false or the
// enumerator of value 0. The same cast turns a stored 1.0 into true for a bool attribute.
#define GETTER(pClass, pMethod, pAttr, pType)                        \
    pType pClass::pMethod(MStatus* pStatus) const {                   \
        VESK_CALL(#pClass "::" #pMethod, pStatus);                    \
        double v = 0.0;                                              \
        Read(lCall, mObject, pAttr, v);                              \
        return static_cast<pType>(v);                                \
    }
// Generates a setter on top of Write. Bool, float and enum arguments all travel as double, so
// setIsOrtho(true) hands over 1.0. No range is checked at this level, only finiteness inside
// Write.
#define SETTER(pClass, pMethod, pAttr, pType)                        \
    MStatus pClass::pMethod(pType pValue) {                          \
        VESK_CALL(#pClass "::" #pMethod, nullptr);                   \
        return Write(lCall, mObject, pAttr, static_cast<double>(pValue)); \
    }

// Attaches by object, with no instance path given. Without a valid link in mPath, the world-space
// directions fall back to the node's first path.
MFnCamera::MFnCamera(const MObject& pObject, MStatus* pStatus) {
    VESK_CALL("MFnCamera::MFnCamera", pStatus);
    if (lCall.Failed()) return;
    MStatus s;
    Attach(pObject, &s);
    lCall.Done(s);
}

// Attaches by path and has AttachShapePath fill both mObject and mPath, so that world-space
// directions can follow this particular instance.
MFnCamera::MFnCamera(const MDagPath& pPath, MStatus* pStatus) {
    VESK_CALL("MFnCamera::MFnCamera(path)", pStatus);
    if (lCall.Failed()) return;
    lCall.Done(AttachShapePath(pPath, MFn::kCamera, mObject, mPath));
}

GETTER(MFnCamera, focalLength, "focalLength", double)
SETTER(MFnCamera, setFocalLength, "focalLength", double)
GETTER(MFnCamera, nearClippingPlane, "nearClipPlane", double)
SETTER(MFnCamera, setNearClippingPlane, "nearClipPlane", double)
GETTER(MFnCamera, farClippingPlane, "farClipPlane", double)
SETTER(MFnCamera, setFarClippingPlane, "farClipPlane", double)
GETTER(MFnCamera, lensSqueezeRatio, "lensSqueezeRatio", double)
GETTER(MFnCamera, horizontalFilmAperture, "horizontalFilmAperture", double)
SETTER(MFnCamera, setHorizontalFilmAperture, "horizontalFilmAperture", double)
GETTER(MFnCamera, verticalFilmAperture, "verticalFilmAperture", double)
SETTER(MFnCamera, setVerticalFilmAperture, "verticalFilmAperture", double)
GETTER(MFnCamera, filmFit, "filmFit", MFnCamera::FilmFit)
SETTER(MFnCamera, setFilmFit, "filmFit", FilmFit)
GETTER(MFnCamera, isOrtho, "orthographic", bool)
SETTER(MFnCamera, setIsOrtho, "orthographic", bool)
GETTER(MFnCamera, focusDistance, "focusDistance", double)

namespace {

// Carries a local axis into the requested space. The node must be alive even when no matrix is
// needed, and each space other than kWorld gets pLocal back unchanged.
MVector Direction(ApiCall& pCall, const MObject& pObject, const MDagPath& pPath, MSpace::Space pSpace, const MVector& pLocal) {
    Node* n = ShapeAttached(pCall, pObject);
    if (!n) return MVector();
    if (pSpace != MSpace::kWorld) {
        pCall.Done(MStatus::kSuccess);
        return pLocal;
    }
    Host& lHost = H();
    PathLink* l = Access::Link(pPath);
    bool lOwn = false;
    // A link from pPath is only borrowed, while FirstPath hands over a retained one. lOwn
    // remembers which case applies, so that only the retained link is released below.
    if (!l || !lHost.LinkValid(l)) {
        l = lHost.FirstPath(n->id);
        lOwn = true;
    }
    if (!l) {
        pCall.Done(MStatus::kFailure, "the camera is not in the scene");
        return MVector();
    }
    MMatrix m = lHost.PathMatrix(l, true);
    if (lOwn) Release(l);
    // Row-vector product with the upper 3x3 part of the matrix; the translation row is left out
    // because a direction has no position. For the view axis (0, 0, -1) the result is row 2
    // negated.
    MVector v(pLocal.x * m(0, 0) + pLocal.y * m(1, 0) + pLocal.z * m(2, 0), pLocal.x * m(0, 1) + pLocal.y * m(1, 1) + pLocal.z * m(2, 1),
              pLocal.x * m(0, 2) + pLocal.y * m(1, 2) + pLocal.z * m(2, 2));
    double lLength = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    pCall.Done(MStatus::kSuccess);
    // Normalising removes scale: under a uniform scale of 2 the view axis becomes (0, 0, -2) and
    // is divided by 2. A zero vector is returned as it is, to avoid dividing by zero.
    return lLength > 0 ? MVector(v.x / lLength, v.y / lLength, v.z / lLength) : v;
}

}  // namespace

MVector MFnCamera::upDirection(MSpace::Space pSpace, MStatus* pStatus) const {
    VESK_CALL("MFnCamera::upDirection", pStatus);
    return Direction(lCall, mObject, mPath, pSpace, MVector(0, 1, 0));
}

MVector MFnCamera::viewDirection(MSpace::Space pSpace, MStatus* pStatus) const {
    VESK_CALL("MFnCamera::viewDirection", pStatus);
    return Direction(lCall, mObject, mPath, pSpace, MVector(0, 0, -1));
}

// ---- lights ----------------------------------------------------------------

MStatus MFnLight::AttachPath(const MDagPath& pPath) { return AttachShapePath(pPath, type(), mObject, mPath); }

// Generates the object and path constructors of a light class. The path form goes through
// AttachPath, which takes the kind to look for from type(). Both leave early if the call has
// already failed, which keeps that first status.
#define LIGHT_CTORS(pClass)                                          \
    pClass::pClass(const MObject& pObject, MStatus* pStatus) {        \
        VESK_CALL(#pClass "::" #pClass, pStatus);                     \
        if (lCall.Failed()) return;                                  \
        MStatus s;                                                   \
        Attach(pObject, &s);                                         \
        lCall.Done(s);                                               \
    }                                                                \
    pClass::pClass(const MDagPath& pPath, MStatus* pStatus) {        \
        VESK_CALL(#pClass "::" #pClass "(path)", pStatus);            \
        if (lCall.Failed()) return;                                  \
        lCall.Done(AttachPath(pPath));                               \
    }

LIGHT_CTORS(MFnLight)
LIGHT_CTORS(MFnNonAmbientLight)
LIGHT_CTORS(MFnPointLight)
LIGHT_CTORS(MFnDirectionalLight)
LIGHT_CTORS(MFnSpotLight)

MColor MFnLight::color(MStatus* pStatus) const {
    VESK_CALL("MFnLight::color", pStatus);
    double r = 0, g = 0, b = 0;
    MStatus s;
    {
        if (!Read(lCall, mObject, "colorR", r)) return MColor();
    }
    // The first read recorded the outcome; the others use the same node.
    Node* n = H().GetNode(Access::Node(mObject));
    Host& lHost = H();
    AttrPtr a;
    uint32_t lId;
    // Green and blue are read without recording a status, so a lookup that fails here leaves the 0
    // set above.
    if (lHost.FindAttr(n, "colorG", a, lId)) lHost.GetNumber(lHost.MakePlug(n->id, a, lId), g, nullptr);
    if (lHost.FindAttr(n, "colorB", a, lId)) lHost.GetNumber(lHost.MakePlug(n->id, a, lId), b, nullptr);
    return MColor(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), 1.0f);
}

// Writes the three channels as separate plugs and ignores the alpha of pColor, just as color()
// reports a fixed alpha of 1.
MStatus MFnLight::setColor(const MColor& pColor) {
    VESK_CALL("MFnLight::setColor", nullptr);
    Node* n = ShapeAttached(lCall, mObject);
    if (!n) return lCall.Status();
    Host& lHost = H();
    const char* lNames[3] = {"colorR", "colorG", "colorB"};
    float lValues[3] = {pColor.r, pColor.g, pColor.b};
    for (int i = 0; i < 3; ++i) {
        AttrPtr a;
        uint32_t lId;
        std::string lError;
        if (!lHost.FindAttr(n, lNames[i], a, lId)) return lCall.Done(MStatus::kFailure, "no colour");
        MStatus s = lHost.SetNumber(lHost.MakePlug(n->id, a, lId), lValues[i], &lError);
        // Stops at the first channel that fails and reports its code and text; the later channels
        // are then not written.
        if (!s) return lCall.Done(s.statusCode(), lError);
    }
    return lCall.Done(MStatus::kSuccess);
}

GETTER(MFnLight, intensity, "intensity", float)
SETTER(MFnLight, setIntensity, "intensity", float)
GETTER(MFnSpotLight, coneAngle, "coneAngle", double)
SETTER(MFnSpotLight, setConeAngle, "coneAngle", double)
