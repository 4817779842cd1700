// Surface shader function sets: their values live in the shader's colour
// plugs ("colorR" ...), read and written in the plug store.
#include <cmath>

#include "host.h"
#include "vesk/mfnlambertshader.h"

using namespace vesk::detail;

namespace {

// Reads and writes shader values, a colour being three separate number plugs and the cosine power
// a single one. ShaderAttached resolves the node or records the error, Leaf turns an attribute
// name into a plug, and ReadColour and WriteColour run over the three colour children on top of
// them. The colour methods are stamped out by two macros that differ in the attribute name they
// pass. NewShader serves both create methods and leaves the function set attached to the new node.
Node* ShaderAttached(ApiCall& pCall, const MObject& pObject) {
    if (pCall.Failed()) return nullptr;
    uint32_t lId = Access::Node(pObject);
    Node* n = lId ? H().GetNode(lId) : nullptr;
    if (!n) pCall.Done(lId ? MStatus::kNotFound : MStatus::kInvalidParameter, lId ? "Object does not exist" : "no object attached");
    return n;
}

// Reports nothing itself: on false pPlug is untouched and the caller records the error in its own
// words.
bool Leaf(Node* pNode, const std::string& pName, Plug& pPlug) {
    Host& lHost = H();
    AttrPtr a;
    uint32_t lId;
    if (!lHost.FindAttr(pNode, pName, a, lId)) return false;
    pPlug = lHost.MakePlug(pNode->id, a, lId);
    return true;
}

// Joins the name and a suffix for each channel, so "color" reads "colorR", "colorG" and "colorB".
// A failure on one channel gives a default MColor, not a half-read colour; alpha is not stored and
// comes back as 1.
MColor ReadColour(ApiCall& pCall, const MObject& pObject, const char* pName) {
    Node* n = ShaderAttached(pCall, pObject);
    if (!n) return MColor();
    float lRgb[3] = {0.0f, 0.0f, 0.0f};
    static const char* const kSuffix[3] = {"R", "G", "B"};
    for (int i = 0; i < 3; ++i) {
        Plug lPlug;
        double v = 0.0;
        std::string lError;
        if (!Leaf(n, std::string(pName) + kSuffix[i], lPlug)) {
            pCall.Done(MStatus::kFailure, std::string("no attribute ") + pName);
            return MColor();
        }
        MStatus s = H().GetNumber(lPlug, v, &lError);
        if (!s) {
            pCall.Done(s.statusCode(), lError);
            return MColor();
        }
        lRgb[i] = static_cast<float>(v);
    }
    pCall.Done(MStatus::kSuccess);
    return MColor(lRgb[0], lRgb[1], lRgb[2], 1.0f);
}

// Works in three passes: finite check, lookup with lock check, then the writes. The alpha of
// pColour is ignored.
MStatus WriteColour(ApiCall& pCall, const MObject& pObject, const char* pName, const MColor& pColour) {
    Node* n = ShaderAttached(pCall, pObject);
    if (!n) return pCall.Status();
    const float lRgb[3] = {pColour.r, pColour.g, pColour.b};
    for (float v : lRgb)
        if (!std::isfinite(v)) return pCall.Done(MStatus::kInvalidParameter, "value is not finite");
    static const char* const kSuffix[3] = {"R", "G", "B"};
    // Locks checked before any is written; a driven colour refuses its first
    // child already.
    Plug lPlugs[3];
    // All three plugs are resolved first; were this merged with the writing loop, a lock on the
    // blue child would be found after red and green had changed.
    for (int i = 0; i < 3; ++i) {
        if (!Leaf(n, std::string(pName) + kSuffix[i], lPlugs[i])) return pCall.Done(MStatus::kFailure, std::string("no attribute ") + pName);
        if (H().IsLocked(lPlugs[i])) return pCall.Done(MStatus::kFailure, std::string(pName) + " is locked");
    }
    for (int i = 0; i < 3; ++i) {
        std::string lError;
        MStatus s = H().SetNumber(lPlugs[i], lRgb[i], &lError);
        if (!s) return pCall.Done(s.statusCode(), lError);
    }
    return pCall.Done(MStatus::kSuccess);
}

// A new node of the kind, attached to pObject; null on failure.
MObject NewShader(ApiCall& pCall, const char* pKind, MObject& pObject) {
    if (pCall.Failed()) return MObject();
    // The kind is looked up before the node is made, so an unknown name leaves the scene as it
    // was.
    const KindInfo* lKind = FindKind(pKind);
    if (!lKind) {
        pCall.Done(MStatus::kFailure, std::string("Unknown object type: ") + pKind);
        return MObject();
    }
    Node* lNode = H().CreateNode(lKind, std::string(), 0);
    H().Touch();
    // pObject is the function set's own mObject, passed by reference, so the setters work on the
    // new node straight after create.
    pObject = Access::FromNode(lNode->id);
    pCall.Done(MStatus::kSuccess);
    return pObject;
}

}  // namespace

// Attach reports into a local status, which is then handed to the call; the two constructors below
// do the same.
MFnLambertShader::MFnLambertShader(const MObject& pObject, MStatus* pStatus) {
    VESK_CALL("MFnLambertShader::MFnLambertShader", pStatus);
    if (lCall.Failed()) return;
    MStatus s;
    Attach(pObject, &s);
    lCall.Done(s);
}

MFnReflectShader::MFnReflectShader(const MObject& pObject, MStatus* pStatus) {
    VESK_CALL("MFnReflectShader::MFnReflectShader", pStatus);
    if (lCall.Failed()) return;
    MStatus s;
    Attach(pObject, &s);
    lCall.Done(s);
}

MFnPhongShader::MFnPhongShader(const MObject& pObject, MStatus* pStatus) {
    VESK_CALL("MFnPhongShader::MFnPhongShader", pStatus);
    if (lCall.Failed()) return;
    MStatus s;
    Attach(pObject, &s);
    lCall.Done(s);
}

// The bool parameter has no name and does not affect the result.
MObject MFnLambertShader::create(bool, MStatus* pStatus) {
    VESK_CALL("MFnLambertShader::create", pStatus);
    return NewShader(lCall, "lambert", mObject);
}

MObject MFnPhongShader::create(bool, MStatus* pStatus) {
    VESK_CALL("MFnPhongShader::create", pStatus);
    return NewShader(lCall, "phong", mObject);
}

// Defines one const getter. The stringised names form the call's label, for instance
// "MFnLambertShader::color", and pAttr is the colour's name without its channel suffix.
#define COLOUR_GET(pClass, pMethod, pAttr)                 \
    MColor pClass::pMethod(MStatus* pStatus) const {      \
        VESK_CALL(#pClass "::" #pMethod, pStatus);        \
        return ReadColour(lCall, mObject, pAttr);         \
    }
// The setter twin of COLOUR_GET: it has no status parameter, so the call gets nullptr and the
// outcome is the return value.
#define COLOUR_SET(pClass, pMethod, pAttr)                 \
    MStatus pClass::pMethod(const MColor& pColour) {      \
        VESK_CALL(#pClass "::" #pMethod, nullptr);        \
        return WriteColour(lCall, mObject, pAttr, pColour); \
    }

COLOUR_GET(MFnLambertShader, color, "color")
COLOUR_SET(MFnLambertShader, setColor, "color")
COLOUR_GET(MFnLambertShader, transparency, "transparency")
COLOUR_SET(MFnLambertShader, setTransparency, "transparency")
COLOUR_GET(MFnLambertShader, ambientColor, "ambientColor")
COLOUR_SET(MFnLambertShader, setAmbientColor, "ambientColor")
COLOUR_GET(MFnReflectShader, specularColor, "specularColor")
COLOUR_SET(MFnReflectShader, setSpecularColor, "specularColor")

float MFnPhongShader::cosPower(MStatus* pStatus) const {
    VESK_CALL("MFnPhongShader::cosPower", pStatus);
    Node* n = ShaderAttached(lCall, mObject);
    if (!n) return 0.0f;
    Plug lPlug;
    double v = 0.0;
    std::string lError;
    // A single number, so no channel suffix is added; the attribute is spelled "cosinePower"
    // although the methods say cosPower.
    if (!Leaf(n, "cosinePower", lPlug)) {
        lCall.Done(MStatus::kFailure, "no attribute cosinePower");
        return 0.0f;
    }
    MStatus s = H().GetNumber(lPlug, v, &lError);
    lCall.Done(s ? s : MStatus(s.statusCode(), lError));
    return static_cast<float>(v);
}

MStatus MFnPhongShader::setCosPower(float pValue) {
    VESK_CALL("MFnPhongShader::setCosPower", nullptr);
    Node* n = ShaderAttached(lCall, mObject);
    if (!n) return lCall.Status();
    // Checked before the lookup, so a NaN or infinite value never reaches the plug.
    if (!std::isfinite(pValue)) return lCall.Done(MStatus::kInvalidParameter, "value is not finite");
    Plug lPlug;
    std::string lError;
    if (!Leaf(n, "cosinePower", lPlug)) return lCall.Done(MStatus::kFailure, "no attribute cosinePower");
    MStatus s = H().SetNumber(lPlug, pValue, &lError);
    return lCall.Done(s ? s : MStatus(s.statusCode(), lError));
}
