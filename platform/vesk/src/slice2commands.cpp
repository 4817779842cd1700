// Commands of the second slice: the camera trio ("camera",
// "objectMoveCommand", "cameraMakeNode"), "transformLimits",
// "setDrivenKeyframe" and the attribute-editor commands.
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "host.h"
#include "vesk/mfnattribute.h"
#include "vesk/munits.h"

namespace vesk {
namespace detail {

namespace {

// Internal value per user-interface unit of a unit attribute.
double UiScale(const AttrDef* pAttr) {
    // Multiplying by this factor turns a typed value into the stored one, and dividing turns it
    // back. With metres as the distance unit the factor is 100, so a typed 2 is stored as 200
    // centimetres. An attribute that is not a unit attribute, or whose unit type is not listed
    // here, gets 1.0 and passes through unchanged.
    if (pAttr->kind != AttrKind::kUnit) return 1.0;
    Host& lHost = H();
    switch (pAttr->dataType) {
    case MFnUnitAttribute::kDistance: return MDistance::CentimetersPer(static_cast<MDistance::Unit>(lHost.distanceUnit));
    case MFnUnitAttribute::kAngle: return MAngle::RadiansPer(static_cast<MAngle::Unit>(lHost.angleUnit));
    case MFnUnitAttribute::kTime: return MTime::SecondsPer(static_cast<MTime::Unit>(lHost.timeUnit));
    default: return 1.0;
    }
}

// Finds the attribute by name on the node and builds its plug. False means that the node does not
// exist or has no such attribute, and pPlug then keeps whatever it held before.
bool LeafPlug(uint32_t pNode, const std::string& pName, Plug& pPlug) {
    Host& lHost = H();
    Node* n = lHost.GetNode(pNode);
    AttrPtr a;
    uint32_t lId;
    if (!n || !lHost.FindAttr(n, pName, a, lId)) return false;
    pPlug = lHost.MakePlug(pNode, a, lId);
    return true;
}

// A value in user-interface units into the node's attribute.
MStatus SetUi(Invocation& pCall, uint32_t pNode, const std::string& pName, double pValue) {
    // The scale depends on the attribute found, so the plug has to be resolved before the value
    // can be converted. SetNumber may refuse the value; its error text then becomes the command's
    // own failure message, and callers just pass the returned status on.
    Plug p;
    if (!LeafPlug(pNode, pName, p)) return pCall.Fail(MStatus::kInvalidParameter, "No attribute " + pName);
    std::string lError;
    MStatus s = H().SetNumber(p, pValue * UiScale(p.attr.get()), &lError);
    return s ? s : pCall.Fail(s.statusCode(), lError);
}

// The reverse of SetUi: reads the stored number and divides by the same scale. A missing node or
// attribute gives 0.0 and a failed read is not reported, so a caller for which 0 is no usable
// answer has to test for it, as cameraMakeNode does with the centre of interest.
double GetUi(uint32_t pNode, const std::string& pName) {
    Plug p;
    double v = 0.0;
    if (LeafPlug(pNode, pName, p)) H().GetNumber(p, v, nullptr);
    return LeafPlug(pNode, pName, p) ? v / UiScale(p.attr.get()) : 0.0;
}

// Replaces the whole selection; the order of pNodes becomes the selection order, which commands
// such as cameraMakeNode depend on when they take the first selected node.
void Select(const std::vector<uint32_t>& pNodes) {
    Host& lHost = H();
    lHost.scene.selection.clear();
    for (uint32_t n : pNodes) {
        SelectionItem lItem;
        lItem.node = n;
        lItem.path = Access::FromLink(lHost.FirstPath(n));
        // FirstPath hands its caller a reference that must be given back. The link is fetched out
        // of the path again because the pointer was not kept in a variable of its own.
        Release(Access::Link(lItem.path));
        lHost.scene.selection.push_back(lItem);
    }
}

// Looks at direct children, not deeper descendants, and returns the first match in child order. 0
// stands for "no node" here, so the result can be tested as a truth value.
uint32_t ChildOfKind(uint32_t pNode, MFn::Type pType) {
    Host& lHost = H();
    Node* n = lHost.GetNode(pNode);
    if (!n) return 0;
    for (uint32_t c : n->children) {
        Node* k = lHost.GetNode(c);
        if (k && k->kind->IsA(pType)) return c;
    }
    return 0;
}

// Cuts at the last colon, so nested namespaces go as well: "a:b:camera1" gives "camera1". Callers
// build the names of companion nodes from this short form.
std::string ShortName(const Node* pNode) {
    size_t lColon = pNode->name.rfind(':');
    return lColon == std::string::npos ? pNode->name : pNode->name.substr(lColon + 1);
}

// ---- camera, objectMoveCommand, cameraMakeNode -------------------------------------

struct CameraFlag {
    const char* flag;
    const char* attr;  // null: accepted, kept nowhere in this host
};
// The flags that take one plain number, matched to the shape's attributes. "filmFit" and
// "orthographic" are not in this table because they take a word and a boolean, and CameraCommand
// handles them by themselves.
const CameraFlag kCameraFlags[] = {
    {"centerOfInterest", "centerOfInterest"}, {"focalLength", "focalLength"},
    {"lensSqueezeRatio", "lensSqueezeRatio"}, {"cameraScale", nullptr},
    {"horizontalFilmAperture", "horizontalFilmAperture"}, {"horizontalFilmOffset", nullptr},
    {"verticalFilmAperture", "verticalFilmAperture"}, {"verticalFilmOffset", nullptr},
    {"overscan", nullptr}, {"shutterAngle", nullptr},
    {"nearClipPlane", "nearClipPlane"}, {"farClipPlane", "farClipPlane"},
    {"orthographicWidth", "orthographicWidth"},
};

MStatus CameraCommand(Invocation& pCall, Value& pResult) {
    Host& lHost = H();
    // -1 means that -filmFit was not given, which keeps it apart from the valid value 0 for
    // "fill".
    int16_t lFit = -1;
    if (const ParsedFlag* f = pCall.Get("filmFit")) {
        std::string lText = f->args[0].Text();
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which a plain char can hold for non-ASCII text.
        for (char& c : lText) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const char* kFits[4] = {"fill", "horizontal", "vertical", "overscan"};
        // The position in kFits is the number stored in the attribute, so the order of the words
        // matters: "Vertical" is lowered to "vertical" and gives 2.
        for (int16_t i = 0; i < 4; ++i)
            if (lText == kFits[i]) lFit = i;
        if (lFit < 0) return pCall.Fail(MStatus::kInvalidParameter, "Invalid film fit: " + f->args[0].Text());
    }
    // Runs before any node is made, so a bad number leaves the scene untouched. It also covers the
    // flags with a null attribute, which would otherwise accept an infinity without complaint.
    for (const CameraFlag& c : kCameraFlags)
        if (const ParsedFlag* f = pCall.Get(c.flag))
            if (!std::isfinite(f->args[0].Number())) return pCall.Fail(MStatus::kInvalidParameter, std::string("-") + c.flag + " needs a finite number");
    // "camera<n>" with the first n no node of the scene uses (so the trio's
    // names are unique too), its shape "cameraShape<n>".
    std::string lFree;
    // The lookup key carries the current namespace, while lFree stays without it. A name still
    // listed in byName with an empty node list counts as free. With "camera1" and "camera3" in use
    // the result is "camera2", since the search starts at 1 each time.
    for (uint32_t n = 1; lFree.empty(); ++n) {
        std::string lName = lHost.scene.currentNamespace.empty() ? std::string() : lHost.scene.currentNamespace + ":";
        lName += "camera" + std::to_string(n);
        auto lIt = lHost.scene.byName.find(lName);
        if (lIt == lHost.scene.byName.end() || lIt->second.empty()) lFree = "camera" + std::to_string(n);
    }
    Node* lTransform = lHost.CreateNode(FindKind("transform"), lFree, 0);
    // The shape's name is derived from the name the transform actually got, not from lFree, so the
    // two stay in step.
    std::string lBase = ShortName(lTransform);
    // Index of the first trailing digit. For "camera12" the last non-digit is at 5, so lDigits is
    // 6 and the name splits into "camera" and "12", giving "cameraShape12".
    size_t lDigits = lBase.find_last_not_of("0123456789") + 1;
    Node* lShape = lHost.CreateNode(FindKind("camera"), lBase.substr(0, lDigits) + "Shape" + lBase.substr(lDigits), lTransform->id);
    // A value the shape refuses takes the new camera away again.
    auto Undo = [&](MStatus pStatus) {
        lHost.DeleteNodes({lTransform->id});
        return pStatus;
    };
    // Values are set one at a time in table order, and the first refusal ends the command through
    // Undo. Table entries without an attribute are skipped here, having been checked for
    // finiteness above.
    for (const CameraFlag& c : kCameraFlags) {
        const ParsedFlag* f = pCall.Get(c.flag);
        if (!f || !c.attr) continue;
        MStatus s = SetUi(pCall, lShape->id, c.attr, f->args[0].Number());
        if (!s) return Undo(s);
    }
    if (lFit >= 0) {
        MStatus s = SetUi(pCall, lShape->id, "filmFit", lFit);
        if (!s) return Undo(s);
    }
    if (const ParsedFlag* f = pCall.Get("orthographic")) {
        bool b = false;
        ToBool(f->args[0], b);
        MStatus s = SetUi(pCall, lShape->id, "orthographic", b ? 1.0 : 0.0);
        if (!s) return Undo(s);
    }
    Select({lTransform->id});
    // The transform comes first and the shape second; the new camera's transform, not its shape,
    // is what ends up selected.
    pResult.type = Value::kStringArray;
    pResult.sa = {lTransform->name, lShape->name};
    return MStatus::kSuccess;
}

// The interactive move tool: nothing to do without a viewport.
MStatus ObjectMoveCommand(Invocation&, Value&) { return MStatus::kSuccess; }

// cameraMakeNode 1|2|3 "camera": 1 the camera alone; 2 adds an aim, 3 an aim
// and an up node, the camera and those under a look-at group
// "<camera>_group" (children camera, aim, up). The selection becomes the
// camera, then the up node, then the aim.
MStatus CameraMakeNodeCommand(Invocation& pCall, Value& pResult) {
    Host& lHost = H();
    int64_t lKind = 0;
    // The kind is checked before the camera is looked up. Positional arguments 0 and 1 can be read
    // without a size test because the command's entry in Specs demands exactly two.
    if (!ToInt(pCall.positional[0], lKind) || lKind < 1 || lKind > 3) return pCall.Fail(MStatus::kInvalidParameter, "cameraMakeNode takes 1, 2 or 3");
    uint32_t lCamera = 0;
    std::string lName = pCall.positional[1].Text();
    // An empty name means the first selected node. Further selected nodes are ignored, and the
    // node must still pass the camera test below.
    if (lName.empty()) {
        if (lHost.scene.selection.empty()) return pCall.Fail(MStatus::kInvalidParameter, "No camera selected.");
        lCamera = lHost.scene.selection.front().node;
    } else {
        std::string lError;
        MStatus s = lHost.ResolveNode(lName, lCamera, nullptr, &lError);
        if (!s) return pCall.Fail(s.statusCode(), lError);
    }
    Node* lCameraNode = lHost.GetNode(lCamera);
    // The node must be a transform with a camera directly below it, so naming the camera shape
    // itself is refused. lCameraNode may be null here, in which case the message falls back to the
    // typed name.
    if (!lCameraNode || !lCameraNode->kind->IsA(MFn::kTransform) || !ChildOfKind(lCamera, MFn::kCamera))
        return pCall.Fail(MStatus::kInvalidParameter, "Not a camera: " + (lCameraNode ? lCameraNode->name : lName));
    Node* lParentNode = lHost.GetNode(lCameraNode->parents.empty() ? 0 : lCameraNode->parents[0]);
    // A look-at node as first parent is taken as the sign of an earlier call with 2 or 3. This
    // test comes before the kind is considered, so even kind 1 is refused on an aimed camera.
    if (lParentNode && lParentNode->kind->IsA(MFn::kLookAt)) return pCall.Fail(MStatus::kInvalidParameter, lCameraNode->name + " is aimed already");
    pResult.type = Value::kStringArray;
    if (lKind == 1) {
        Select({lCamera});
        pResult.sa = {lCameraNode->name};
        return MStatus::kSuccess;
    }
    std::string lBase = ShortName(lCameraNode);
    // The group takes the camera's old place in the hierarchy. The parent has to be noted before
    // Reparent moves the camera under the group; the world node is translated to 0, the value
    // CreateNode is given for a node at the top.
    uint32_t lParent = lCameraNode->parents.empty() ? 0 : lCameraNode->parents[0];
    uint32_t lGroup = lHost.CreateNode(FindKind("lookAt"), lBase + "_group", lParent == lHost.scene.world ? 0 : lParent)->id;
    std::string lError;
    MStatus s = lHost.Reparent(lCamera, lGroup, false, &lError);
    if (!s) return pCall.Fail(s.statusCode(), lError);
    // The aim in front of the camera at its centre of interest; the up node above.
    double lInterest = GetUi(ChildOfKind(lCamera, MFn::kCamera), "centerOfInterest");
    // Written as a negated comparison so that NaN is caught along with zero and negative numbers.
    // GetUi also yields 0 when the attribute cannot be found, so that case gets the default
    // distance too.
    if (!(lInterest > 0.0)) lInterest = 5.0;
    // Read after the reparenting, so these are the camera's translations as a child of the group.
    // The aim and up nodes are children of the same group, so the numbers can be copied to them
    // directly.
    double t[3] = {lHost.Leaf(lCamera, "translateX"), lHost.Leaf(lCamera, "translateY"), lHost.Leaf(lCamera, "translateZ")};
    Node* lAim = lHost.CreateNode(FindKind("transform"), lBase + "_aim", lGroup);
    lHost.CreateNode(FindKind("locator"), ShortName(lAim) + "Shape", lAim->id);
    lHost.SetLeaf(lAim->id, "translateX", t[0]);
    lHost.SetLeaf(lAim->id, "translateY", t[1]);
    // The aim lies along negative Z from the camera. A camera at (0, 2, 10) with an interest of 5
    // gets its aim at (0, 2, 5), and its up node, when asked for, at (0, 3, 10).
    lHost.SetLeaf(lAim->id, "translateZ", t[2] - lInterest);
    std::vector<uint32_t> lSelection = {lCamera, lAim->id};
    pResult.sa = {lHost.GetNode(lGroup)->name, lCameraNode->name, lAim->name};
    if (lKind == 3) {
        Node* lUp = lHost.CreateNode(FindKind("transform"), lBase + "_up", lGroup);
        lHost.CreateNode(FindKind("locator"), ShortName(lUp) + "Shape", lUp->id);
        lHost.SetLeaf(lUp->id, "translateX", t[0]);
        lHost.SetLeaf(lUp->id, "translateY", t[1] + 1.0);
        lHost.SetLeaf(lUp->id, "translateZ", t[2]);
        // Selection and result differ in order: the selection is camera, up, aim, while the result
        // lists group, camera, aim, up. Scripts that index the returned array depend on the second
        // order.
        lSelection = {lCamera, lUp->id, lAim->id};
        pResult.sa.push_back(lUp->name);
    }
    Select(lSelection);
    return MStatus::kSuccess;
}

// ---- transformLimits ---------------------------------------------------------------

struct LimitFlag {
    const char* values;   // two numbers: minimum, maximum
    const char* enables;  // two booleans
    const char* channel;  // attribute stem
    char axis;
};
const LimitFlag kLimits[] = {
    {"translationX", "enableTranslationX", "Translate", 'X'}, {"translationY", "enableTranslationY", "Translate", 'Y'},
    {"translationZ", "enableTranslationZ", "Translate", 'Z'}, {"rotationX", "enableRotationX", "Rotate", 'X'},
    {"rotationY", "enableRotationY", "Rotate", 'Y'},          {"rotationZ", "enableRotationZ", "Rotate", 'Z'},
    {"scaleX", "enableScaleX", "Scale", 'X'},                 {"scaleY", "enableScaleY", "Scale", 'Y'},
    {"scaleZ", "enableScaleZ", "Scale", 'Z'},
};

// Builds the attribute name from its parts. The entry for translationX gives
// "minTranslateXLimit"-style names with the axis last: "minTranslateLimitX" for the value and
// "maxTranslateLimitEnableX" for the switch of the maximum.
std::string LimitAttr(const LimitFlag& l, bool pMax, bool pEnable) {
    return std::string(pMax ? "max" : "min") + l.channel + "Limit" + (pEnable ? "Enable" : "") + l.axis;
}

// Values in user-interface units (rotations in the angle unit), stored as
// given: a minimum above the maximum is kept.
MStatus TransformLimitsCommand(Invocation& pCall, Value& pResult) {
    Host& lHost = H();
    std::vector<uint32_t> lNodes;
    // Named nodes replace the selection rather than adding to it. A name that cannot be resolved
    // ends the command before any limit is read or set.
    if (pCall.positional.empty()) {
        for (const SelectionItem& s : lHost.scene.selection) lNodes.push_back(s.node);
    } else {
        for (const Value& v : pCall.positional) {
            uint32_t n = 0;
            std::string lError;
            MStatus s = lHost.ResolveNode(v.Text(), n, nullptr, &lError);
            if (!s) return pCall.Fail(s.statusCode(), lError);
            lNodes.push_back(n);
        }
    }
    if (lNodes.empty()) return pCall.Fail(MStatus::kInvalidParameter, "No transform given or selected.");
    // One node that is not a transform rejects the whole call, so limits are not set on some of
    // the nodes before the wrong one is met.
    for (uint32_t n : lNodes)
        if (!lHost.GetNode(n)->kind->IsA(MFn::kTransform)) return pCall.Fail(MStatus::kInvalidParameter, "Not a transform: " + lHost.GetNode(n)->name);
    if (pCall.query) {
        // One flag queried: its two values of the first node.
        for (const LimitFlag& l : kLimits) {
            // The first entry of kLimits with a flag present answers the query, whatever the order
            // of the flags in the call. If both the value flag and the enable flag of that entry
            // are given, the enable pair is returned.
            bool lValues = pCall.Has(l.values), lEnables = pCall.Has(l.enables);
            if (!lValues && !lEnables) continue;
            pResult.type = Value::kDoubleArray;
            // The minimum is pushed first, then the maximum, the same order in which the flags
            // take their two arguments.
            for (bool lMax : {false, true}) pResult.da.push_back(GetUi(lNodes[0], LimitAttr(l, lMax, lEnables)));
            if (lEnables) {
                pResult.type = Value::kIntArray;
                // The switches are read as numbers like the limits and then turned into integers,
                // so that a query of an enable flag returns an int array and not doubles. The
                // double array is emptied because the result is now carried by ia.
                for (double d : pResult.da) pResult.ia.push_back(d != 0.0 ? 1 : 0);
                pResult.da.clear();
            }
            return MStatus::kSuccess;
        }
        return pCall.Fail(MStatus::kInvalidParameter, "transformLimits -query needs a limit flag");
    }
    // Checked whole before anything is set.
    for (const ParsedFlag& f : pCall.flags)
        for (const Value& v : f.args)
            if (v.IsNumber() && !std::isfinite(v.Number())) return pCall.Fail(MStatus::kInvalidParameter, "-" + std::string(f.spec->longName) + " needs finite numbers");
    for (uint32_t n : lNodes)
        for (const LimitFlag& l : kLimits) {
            if (const ParsedFlag* f = pCall.Get(l.values))
                for (bool lMax : {false, true}) {
                    // Argument 0 is the minimum and argument 1 the maximum. SetUi applies the unit
                    // scale per attribute, so a rotation limit of 90 with degrees as the angle
                    // unit is stored as about 1.5708 radians.
                    MStatus s = SetUi(pCall, n, LimitAttr(l, lMax, false), f->args[lMax ? 1 : 0].Number());
                    if (!s) return s;
                }
            if (const ParsedFlag* f = pCall.Get(l.enables))
                for (bool lMax : {false, true}) {
                    bool b = false;
                    if (!ToBool(f->args[lMax ? 1 : 0], b)) return pCall.Fail(MStatus::kInvalidParameter, "a boolean is expected");
                    MStatus s = SetUi(pCall, n, LimitAttr(l, lMax, true), b ? 1.0 : 0.0);
                    if (!s) return s;
                }
        }
    return MStatus::kSuccess;
}

// ---- setDrivenKeyframe -------------------------------------------------------------

// The driver plugs of a plug: the "input" sources of the curves feeding it.
std::vector<std::string> DriversOf(const Plug& pDriven) {
    // Follows two connections backwards: from the driven plug to its curve, then from the curve's
    // "input" to the driver. The list stays empty when the plug has no source, when the source is
    // not an animation curve, or when the curve's input is unconnected. Otherwise it holds one
    // name.
    Host& lHost = H();
    std::vector<std::string> lOut;
    const Connection* c = lHost.SourceOf(pDriven);
    if (!c) return lOut;
    Node* lCurve = lHost.GetNode(c->srcNode);
    Plug lInput;
    if (!lCurve || !lCurve->kind->IsA(MFn::kAnimCurve) || !LeafPlug(lCurve->id, "input", lInput)) return lOut;
    if (const Connection* d = lHost.SourceOf(lInput))
        lOut.push_back(lHost.PlugName(Plug{d->srcNode, d->srcAttr, d->src.attr, d->src.i0, d->src.i1}, true, false));
    return lOut;
}

// -q -cd plug: its drivers, or "No drivers.". Else -cd driver [-dv x] [-v y]
// plug: a key (x, y) on the driven-key curve from the driver to the plug,
// made when missing; x and y default to the plugs' current values.
MStatus SetDrivenKeyframeCommand(Invocation& pCall, Value& pResult) {
    Host& lHost = H();
    std::string lError;
    Plug lDriven;
    MStatus s = lHost.ResolvePlug(pCall.positional[0].Text(), lDriven, &lError);
    if (!s) return pCall.Fail(s.statusCode(), lError);
    if (pCall.query) {
        if (!pCall.Has("currentDriver")) return pCall.Fail(MStatus::kInvalidParameter, "setDrivenKeyframe -query needs -currentDriver");
        pResult.type = Value::kStringArray;
        pResult.sa = DriversOf(lDriven);
        // A plug without a driver is not an error in a query; the caller gets this text as the
        // single array element.
        if (pResult.sa.empty()) pResult.sa.push_back("No drivers.");
        return MStatus::kSuccess;
    }
    const ParsedFlag* lDriverFlag = pCall.Get("currentDriver");
    if (!lDriverFlag) return pCall.Fail(MStatus::kInvalidParameter, "setDrivenKeyframe needs -currentDriver");
    Plug lDriver;
    s = lHost.ResolvePlug(lDriverFlag->args[0].Text(), lDriver, &lError);
    if (!s) return pCall.Fail(s.statusCode(), lError);
    if (lDriver.node == lDriven.node && lDriver.attrId == lDriven.attrId) return pCall.Fail(MStatus::kInvalidParameter, "a plug cannot drive itself");
    double x = 0.0, y = 0.0;
    // Both current values are read before any wiring. Once a new curve feeds the driven plug,
    // reading that plug would no longer give the value it held by itself, and the default for y
    // would be lost.
    if (!lHost.GetNumber(lDriver, x, &lError) || !lHost.GetNumber(lDriven, y, &lError)) return pCall.Fail(MStatus::kInvalidParameter, lError);
    // The flags are in user-interface units while GetNumber delivers stored values, so only the
    // flag values are scaled. Driver and driven may have different units, hence a scale for each.
    if (const ParsedFlag* f = pCall.Get("driverValue")) x = f->args[0].Number() * UiScale(lDriver.attr.get());
    if (const ParsedFlag* f = pCall.Get("value")) y = f->args[0].Number() * UiScale(lDriven.attr.get());
    if (!std::isfinite(x) || !std::isfinite(y)) return pCall.Fail(MStatus::kInvalidParameter, "values must be finite");
    // The curve in place, or a new one wired driver -> input, output -> driven.
    uint32_t lCurve = 0;
    if (const Connection* c = lHost.SourceOf(lDriven)) {
        Node* n = lHost.GetNode(c->srcNode);
        Plug lInput;
        // A curve counts as a driven-key curve when its "input" has a source. A curve with an
        // unconnected input, or a source of some other kind, is left alone and the command fails,
        // so existing connections are not replaced.
        if (!n || !n->kind->IsA(MFn::kAnimCurve) || !LeafPlug(n->id, "input", lInput) || !lHost.SourceOf(lInput))
            return pCall.Fail(MStatus::kInvalidParameter, "the plug is driven by something else: " + lHost.PlugName(lDriven, true, false));
        lCurve = n->id;
    } else {
        if (lHost.IsLocked(lDriven)) return pCall.Fail(MStatus::kInvalidParameter, "the plug is locked: " + lHost.PlugName(lDriven, true, false));
        Node* n = lHost.CreateNode(FindKind("animCurve"), lHost.GetNode(lDriven.node)->name + "_" + lDriven.attr->longName, 0);
        lCurve = n->id;
        Plug lInput, lOutput;
        LeafPlug(lCurve, "input", lInput);
        LeafPlug(lCurve, "output", lOutput);
        s = lHost.Connect(lDriver, lInput, &lError);
        if (s) s = lHost.Connect(lOutput, lDriven, &lError);
        if (!s) {
            // Either connection can fail. Deleting the new curve keeps a half-wired one from
            // staying in the scene.
            lHost.DeleteNodes({lCurve});
            return pCall.Fail(s.statusCode(), lError);
        }
    }
    // A key at the driver value x is replaced, else appended.
    Node* n = lHost.GetNode(lCurve);
    Plug lTimes, lValues;
    LeafPlug(lCurve, "keyTime", lTimes);
    LeafPlug(lCurve, "keyValue", lValues);
    std::vector<int32_t> lKeys = lHost.ExistingElements(lTimes);
    // Finds the element to write. With keys at indices 0, 1 and 4, lNext ends at 5; if one of them
    // holds time x its index is reused, otherwise the new key goes to 5. Gaps are not filled, and
    // an empty curve starts at 0.
    int32_t lIndex = -1, lNext = 0;
    for (int32_t k : lKeys) {
        Plug t = lTimes;
        t.i0 = k;
        double v = 0.0;
        lHost.GetNumber(t, v, nullptr);
        // An exact comparison on stored values: a driver value that differs by even a rounding
        // error makes a second key instead of replacing the first.
        if (v == x) lIndex = k;
        if (k >= lNext) lNext = k + 1;
    }
    if (lIndex < 0) lIndex = lNext;
    // Time and value of a key share one index in two parallel arrays, so both plugs must be moved
    // together.
    lTimes.i0 = lValues.i0 = lIndex;
    s = lHost.SetNumber(lTimes, x, &lError);
    if (s) s = lHost.SetNumber(lValues, y, &lError);
    if (!s) return pCall.Fail(s.statusCode(), lError);
    // The host is told of the new elements and of the changed key time after both numbers have
    // been stored, so a refused value is not announced.
    lHost.NoteElement(lTimes);
    lHost.NoteElement(lValues);
    lHost.KeyTimeWritten(lTimes, x);
    pResult = Value::String(n->name);
    return MStatus::kSuccess;
}

// ---- attribute editor ----------------------------------------------------------------

MStatus NeedsInterface(Invocation& pCall) {
    // Shared gate of the attribute-editor commands: a failure in batch mode, success otherwise.
    // Callers return the status as it is, so the message names the command that was typed.
    if (H().batch) return pCall.Fail(MStatus::kFailure, pCall.word + " needs the user interface; none in batch mode");
    return MStatus::kSuccess;
}

MStatus OpenAEWindowCommand(Invocation& pCall, Value&) {
    MStatus s = NeedsInterface(pCall);
    if (s) H().attributeEditorVisible = true;
    return s;
}

// Beyond the interface check there is no work to do, so outside batch mode this succeeds without
// changing anything.
MStatus RefreshAECommand(Invocation& pCall, Value&) { return NeedsInterface(pCall); }

MStatus SetAttributeEditorVisibleCommand(Invocation& pCall, Value&) {
    MStatus s = NeedsInterface(pCall);
    // The interface check comes before the argument is read, so in batch mode the caller hears
    // about the missing interface even if the argument is bad as well.
    if (!s) return s;
    bool b = false;
    if (!ToBool(pCall.positional[0], b)) return pCall.Fail(MStatus::kInvalidParameter, "a boolean is expected");
    H().attributeEditorVisible = b;
    return MStatus::kSuccess;
}

MStatus IsAttributeEditorVisibleCommand(Invocation& pCall, Value& pResult) {
    MStatus s = NeedsInterface(pCall);
    if (s) pResult = Value::Int(H().attributeEditorVisible ? 1 : 0);
    return s;
}

const std::vector<CommandSpec>& Specs() {
    // Each entry gives the name, the flags, whether -query is accepted, the least and greatest
    // number of positional arguments (-1 for no upper limit) and the handler. A flag's third
    // string has one letter per argument, so "dd" is two numbers. Handlers index positional
    // arguments and flag arguments without testing their number, so lowering a count or shortening
    // a string here breaks them.
    static const std::vector<CommandSpec> sSpecs = {
        {"camera",
         {{"centerOfInterest", "coi", "d", false}, {"focalLength", "fl", "d", false}, {"lensSqueezeRatio", "lsr", "d", false},
          {"cameraScale", "cs", "d", false}, {"horizontalFilmAperture", "hfa", "d", false}, {"horizontalFilmOffset", "hfo", "d", false},
          {"verticalFilmAperture", "vfa", "d", false}, {"verticalFilmOffset", "vfo", "d", false}, {"filmFit", "ff", "s", false},
          {"overscan", "ovr", "d", false}, {"motionBlur", "mb", "b", false}, {"shutterAngle", "sa", "d", false},
          {"nearClipPlane", "ncp", "d", false}, {"farClipPlane", "fcp", "d", false}, {"orthographic", "o", "b", false},
          {"orthographicWidth", "ow", "d", false}},
         false, 0, 0, CameraCommand},
        {"objectMoveCommand", {}, false, 0, 0, ObjectMoveCommand},
        {"cameraMakeNode", {}, false, 2, 2, CameraMakeNodeCommand},
        {"transformLimits",
         {{"translationX", "tx", "dd", false}, {"translationY", "ty", "dd", false}, {"translationZ", "tz", "dd", false},
          {"rotationX", "rx", "dd", false}, {"rotationY", "ry", "dd", false}, {"rotationZ", "rz", "dd", false},
          {"scaleX", "sx", "dd", false}, {"scaleY", "sy", "dd", false}, {"scaleZ", "sz", "dd", false},
          {"enableTranslationX", "etx", "bb", false}, {"enableTranslationY", "ety", "bb", false}, {"enableTranslationZ", "etz", "bb", false},
          {"enableRotationX", "erx", "bb", false}, {"enableRotationY", "ery", "bb", false}, {"enableRotationZ", "erz", "bb", false},
          {"enableScaleX", "esx", "bb", false}, {"enableScaleY", "esy", "bb", false}, {"enableScaleZ", "esz", "bb", false}},
         true, 0, -1, TransformLimitsCommand},
        {"setDrivenKeyframe", {{"currentDriver", "cd", "s", false}, {"driverValue", "dv", "d", false}, {"value", "v", "d", false}}, true, 1, 1,
         SetDrivenKeyframeCommand},
        {"openAEWindow", {}, false, 0, 0, OpenAEWindowCommand},
        {"refreshAE", {}, false, 0, 0, RefreshAECommand},
        {"setAttributeEditorVisible", {}, false, 1, 1, SetAttributeEditorVisibleCommand},
        {"isAttributeEditorVisible", {}, false, 0, 0, IsAttributeEditorVisibleCommand},
    };
    return sSpecs;
}

}  // namespace

void AddSlice2Commands(Host& pHost) { AddBuiltinCommands(pHost, Specs()); }

}  // namespace detail
}  // namespace vesk
