// Host to file to host through the loaded plug-in only: a scene of
// transforms, joints with identifiers, a locator, a mesh with its own
// normals and two UV sets, a NURBS patch and a namespace is exported
// through the translator, and imported back in each mode; what the host
// holds afterwards is compared with the original, node by node. The export
// road's scene (shaded, textured, coloured and animated, with a camera, a
// light, limits, pivots and user attributes) is compared fact by fact:
// every plug value and connection of every node and every curve key.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "host/vynveskhostinterface.h"
#include "fronts/kvynimporter.h"
#include "scene/kvynsdkmanager.h"
#include "tests/support/testsupport.h"
#include "vesk/mdagpath.h"
#include "vesk/mfnanimcurve.h"
#include "vesk/mfnattribute.h"
#include "vesk/mfndagnode.h"
#include "vesk/mfndependencynode.h"
#include "vesk/mfnmesh.h"
#include "vesk/mfnnurbssurface.h"
#include "vesk/mitdag.h"
#include "vesk/mitdependencynodes.h"
#include "vesk/mplug.h"
#include "vesk/mselectionlist.h"
#include "vesk/munits.h"
#include "vesk/veskhost.h"
#include "loadedplugin.h"
#include "vesktest.h"
#include "vesktestroad.h"
#include "vesktestscene.h"
#include "vesktestsurface.h"

namespace vynsdk_400 {
namespace {

using vesktest::Cmd;
using vesktest::CmdArray;
using vesktest::NodeNamed;
using vesktest::PlugNamed;

// The identifier the import leaves on the nodes it makes; 0 without one.
int IdentifierOf(MObject const& pNode) {
    MFnDependencyNode n(pNode);
    MStatus s;
    MPlug p = n.findPlug("pelloryTypeID", &s);
    int v = 0;
    if (!s || !p.getValue(v)) return 0;
    return v;
}

void SetIdentifier(std::string const& pNode, int pId) {
    MFnDependencyNode n(NodeNamed(pNode));
    MFnNumericAttribute a;
    MObject lAttribute = a.create("pelloryTypeID", "vynID", MFnNumericData::kShort, 0.0);
    ASSERT_TRUE(n.addAttribute(lAttribute));
    ASSERT_TRUE(PlugNamed(pNode + ".pelloryTypeID").setValue(pId));
}

// What one transform or joint of the host is, as far as the file carries
// it: discrete facts as text, measured ones as numbers with the
// tolerance each needs.
struct NodeView {
    std::string mText;
    std::vector<double> mFloats;  // single-precision data: points, normals, UVs
    std::vector<double> mKnots;
    std::vector<std::vector<double>> mUVSets;  // per set in order: (u, v) of every polygon vertex
};

std::string Number(double v) {
    char lText[32];
    std::snprintf(lText, sizeof lText, "%d", static_cast<int>(v));
    return lText;
}

void DescribeMesh(MObject const& pShape, NodeView& pView) {
    MFnMesh m(pShape);
    pView.mText += " mesh v" + Number(m.numVertices()) + " f" + Number(m.numPolygons());
    int const lPolygons = m.numPolygons();
    for (int f = 0; f < lPolygons; ++f) {
        MIntArray lVertices;
        m.getPolygonVertices(f, lVertices);
        pView.mText += " (";
        for (unsigned k = 0; k < lVertices.length(); ++k) pView.mText += (k ? " " : "") + Number(lVertices[k]);
        pView.mText += ")";
    }
    MPointArray lPoints;
    m.getPoints(lPoints);
    for (unsigned i = 0; i < lPoints.length(); ++i) {
        pView.mFloats.push_back(lPoints[i].x);
        pView.mFloats.push_back(lPoints[i].y);
        pView.mFloats.push_back(lPoints[i].z);
    }
    for (int i = 0; i < m.numVertices(); ++i) {
        MVector n;
        m.getVertexNormal(i, n);
        pView.mFloats.push_back(n.x);
        pView.mFloats.push_back(n.y);
        pView.mFloats.push_back(n.z);
    }
    // UV sets in order, each by the value every polygon vertex gets (the
    // ids themselves may be numbered anew).
    MStringArray lSets;
    m.getUVSetNames(lSets);
    for (unsigned s = 0; s < lSets.length(); ++s) {
        pView.mUVSets.emplace_back();
        MFloatArray u, v;
        m.getUVs(u, v, &lSets[s]);
        for (int f = 0; f < lPolygons; ++f)
            for (int k = 0; k < m.polygonVertexCount(f); ++k) {
                int lId = -1;
                if (!m.getPolygonUVid(f, k, lId, &lSets[s]) || lId < 0 || static_cast<unsigned>(lId) >= u.length()) {
                    pView.mText += " nouv";
                    continue;
                }
                pView.mUVSets.back().push_back(u[static_cast<unsigned>(lId)]);
                pView.mUVSets.back().push_back(v[static_cast<unsigned>(lId)]);
            }
    }
}

void DescribeSurface(MObject const& pShape, NodeView& pView) {
    MFnNurbsSurface n(pShape);
    pView.mText += " nurbs d" + Number(n.degreeU()) + "," + Number(n.degreeV()) + " form" + Number(n.formInU()) + "," +
                   Number(n.formInV()) + " cvs" + Number(n.numCVsInU()) + "," + Number(n.numCVsInV());
    MDoubleArray u, v;
    n.getKnotsInU(u);
    n.getKnotsInV(v);
    pView.mText += " knots" + Number(u.length()) + "," + Number(v.length());
    for (unsigned i = 0; i < u.length(); ++i) pView.mKnots.push_back(u[i]);
    for (unsigned i = 0; i < v.length(); ++i) pView.mKnots.push_back(v[i]);
    MPointArray lCvs;
    n.getCVs(lCvs);
    for (unsigned i = 0; i < lCvs.length(); ++i) {
        pView.mFloats.push_back(lCvs[i].x);
        pView.mFloats.push_back(lCvs[i].y);
        pView.mFloats.push_back(lCvs[i].z);
    }
}

// Every transform and joint of the host by full path (namespaces
// included), less the host's own cameras.
std::map<std::string, NodeView> HostView() {
    std::map<std::string, NodeView> lView;
    for (MItDag it(MItDag::kDepthFirst, MFn::kTransform); !it.isDone(); it.next()) {
        MDagPath lPath;
        it.getPath(lPath);
        MFnDagNode lNode(lPath);
        NodeView v;
        v.mText = std::string(lNode.typeName().asChar()) + " id" + Number(IdentifierOf(lPath.node()));
        bool lCamera = false;
        for (unsigned c = 0; c < lNode.childCount(); ++c) {
            MObject lChild = lNode.child(c);
            if (!lChild.hasFn(MFn::kShape)) continue;
            lCamera = lCamera || lChild.hasFn(MFn::kCamera);
            v.mText += std::string(" [") + MFnDependencyNode(lChild).typeName().asChar() + "]";
            if (lChild.hasFn(MFn::kMesh)) DescribeMesh(lChild, v);
            if (lChild.hasFn(MFn::kNurbsSurface)) DescribeSurface(lChild, v);
        }
        if (!lCamera) lView[lNode.fullPathName().asChar()] = v;
    }
    return lView;
}

// Single precision: what the file and the host carry of points, normals and UVs.
void ExpectNear(std::vector<double> const& pGot, std::vector<double> const& pWant) {
    ASSERT_EQ(pGot.size(), pWant.size());
    for (size_t i = 0; i < pGot.size(); ++i) EXPECT_NEAR(pGot[i], pWant[i], 1e-6 * (1.0 + std::fabs(pWant[i]))) << "value " << i;
}

void ExpectSameView(std::map<std::string, NodeView> const& pWant, std::map<std::string, NodeView> const& pGot) {
    std::vector<std::string> lWantPaths, lGotPaths;
    for (auto const& e : pWant) lWantPaths.push_back(e.first);
    for (auto const& e : pGot) lGotPaths.push_back(e.first);
    ASSERT_EQ(lGotPaths, lWantPaths);
    for (auto const& e : pWant) {
        SCOPED_TRACE(e.first);
        NodeView const& g = pGot.at(e.first);
        EXPECT_EQ(g.mText, e.second.mText);
        ExpectNear(g.mFloats, e.second.mFloats);
        ASSERT_EQ(g.mUVSets.size(), e.second.mUVSets.size());
        for (size_t i = 0; i < g.mUVSets.size(); ++i) ExpectNear(g.mUVSets[i], e.second.mUVSets[i]);
        ASSERT_EQ(g.mKnots.size(), e.second.mKnots.size());
        for (size_t i = 0; i < g.mKnots.size(); ++i) EXPECT_NEAR(g.mKnots[i], e.second.mKnots[i], 1e-6) << "knot " << i;
    }
}

// ---- The whole host graph as facts: every plug value and connection of
// every node, and every key of every animation curve. Nodes the host
// names itself are named by what they serve, so that two scenes built
// alike compare alike.
enum class TripTolerance { kExact, kSingle, kTangent, kWeight, kTime };

struct TripFact {
    bool mIsNumber = false;
    double mNumber = 0.0;
    std::string mText;
    TripTolerance mTolerance = TripTolerance::kExact;
};

using TripFacts = std::map<std::string, TripFact>;

std::string TripNodeKey(MObject const& pNode);

// The plug that a node's named output drives first, as "node.plug"; empty without one.
std::string TripFirstDestination(MObject const& pNode, char const* pOutput) {
    MStatus s;
    MPlug lOut = MFnDependencyNode(pNode).findPlug(pOutput, &s);
    if (!s) return std::string();
    MPlugArray lTargets;
    if (!lOut.connectedTo(lTargets, false, true) || !lTargets.length()) return std::string();
    return TripNodeKey(lTargets[0].node()) + "." + lTargets[0].partialName(false, true).asChar();
}

std::string TripNodeKey(MObject const& pNode) {
    if (pNode.hasFn(MFn::kDagNode)) {
        MDagPath p;
        if (MDagPath::getAPathTo(pNode, p)) return p.fullPathName().asChar();
    }
    if (pNode.hasFn(MFn::kAnimCurve)) return "curve(" + TripFirstDestination(pNode, "output") + ")";
    if (pNode.hasFn(MFn::kPlace2dTexture)) return "placement(" + TripFirstDestination(pNode, "outUV") + ")";
    MFnDependencyNode n(pNode);
    if (std::string(n.typeName().asChar()) == "layeredTexture") return "layered(" + TripFirstDestination(pNode, "outColor") + ")";
    return n.name().asChar();
}

void TripNumber(TripFacts& pFacts, std::string const& pKey, double pValue, TripTolerance pTolerance) {
    TripFact f;
    f.mIsNumber = true;
    f.mNumber = pValue;
    f.mTolerance = pTolerance;
    pFacts[pKey] = f;
}

void TripText(TripFacts& pFacts, std::string const& pKey, std::string const& pText) {
    TripFact f;
    f.mText = pText;
    pFacts[pKey] = f;
}

void TripPlug(TripFacts& pFacts, std::string const& pNodeKey, MPlug const& pPlug, TripTolerance pTolerance) {
    std::string const lKey = pNodeKey + "." + pPlug.partialName(false, true).asChar();
    MPlugArray lSources;
    if (pPlug.connectedTo(lSources, true, false) && lSources.length())
        TripText(pFacts, lKey + " <-", TripNodeKey(lSources[0].node()) + "." + lSources[0].partialName(false, true).asChar());
    if (pPlug.isArray()) {
        std::vector<int> lIndices;
        pPlug.getExistingArrayAttributeIndices(lIndices);
        for (int i : lIndices) TripPlug(pFacts, pNodeKey, pPlug.elementByLogicalIndex(static_cast<unsigned>(i)), pTolerance);
        return;
    }
    if (pPlug.isCompound()) {
        for (unsigned c = 0; c < pPlug.numChildren(); ++c) TripPlug(pFacts, pNodeKey, pPlug.child(c), pTolerance);
        return;
    }
    double v = 0.0;
    MString t;
    if (pPlug.getValue(v)) TripNumber(pFacts, lKey, v, pTolerance);
    else if (pPlug.getValue(t)) TripText(pFacts, lKey, t.asChar());
}

void TripCurve(TripFacts& pFacts, std::string const& pKey, MObject const& pNode) {
    MFnAnimCurve c(pNode);
    TripText(pFacts, pKey + " weighted", c.isWeighted() ? "yes" : "no");
    TripText(pFacts, pKey + " keys", std::to_string(c.numKeys()));
    for (unsigned i = 0; i < c.numKeys(); ++i) {
        std::string const k = pKey + " key" + std::to_string(i);
        TripNumber(pFacts, k + " time", c.time(i).as(MTime::kSeconds), TripTolerance::kTime);
        TripNumber(pFacts, k + " value", c.value(i), TripTolerance::kSingle);
        TripText(pFacts, k + " types", std::to_string(c.inTangentType(i)) + " " + std::to_string(c.outTangentType(i)));
        TripText(pFacts, k + " locks", std::string(c.tangentsLocked(i) ? "T" : "t") + (c.weightsLocked(i) ? "W" : "w"));
        for (bool lIn : {true, false}) {
            double x = 0.0, y = 0.0;
            c.getTangent(i, x, y, lIn);
            std::string const lSide = k + (lIn ? " in" : " out");
            if (c.isWeighted()) {
                // A weighted handle: its slope holds to the file's single
                // precision, its length only to the four decimals of the
                // file's weights.
                TripNumber(pFacts, lSide + " slope", x != 0.0 ? y / x : y, TripTolerance::kTangent);
                TripNumber(pFacts, lSide + " length", std::sqrt(x * x + y * y), TripTolerance::kWeight);
            } else {
                // Unweighted, a handle is only a direction.
                TripNumber(pFacts, lSide + " slope", x != 0.0 ? y / x : y, TripTolerance::kTangent);
            }
        }
    }
}

// Vertex colours by polygon vertex.
void TripColours(TripFacts& pFacts, std::string const& pKey, MObject const& pShape) {
    MFnMesh m(pShape);
    MColorArray lColours;
    m.getFaceVertexColors(lColours);
    int lCorner = 0;
    for (int f = 0; f < m.numPolygons(); ++f)
        for (int k = 0; k < m.polygonVertexCount(f); ++k, ++lCorner) {
            int lId = -1;
            std::string const lName = pKey + " colour" + std::to_string(lCorner);
            if (!m.getFaceVertexColorIndex(f, k, lId) || lId < 0 || static_cast<unsigned>(lId) >= lColours.length()) {
                TripText(pFacts, lName, "none");
                continue;
            }
            MColor const& c = lColours[static_cast<unsigned>(lId)];
            TripNumber(pFacts, lName + " r", c.r, TripTolerance::kSingle);
            TripNumber(pFacts, lName + " g", c.g, TripTolerance::kSingle);
            TripNumber(pFacts, lName + " b", c.b, TripTolerance::kSingle);
            TripNumber(pFacts, lName + " a", c.a, TripTolerance::kSingle);
        }
}

TripFacts TripHostFacts() {
    TripFacts lFacts;
    for (MItDependencyNodes it; !it.isDone(); it.next()) {
        MObject lNode = it.item();
        MFnDependencyNode n(lNode);
        std::string const lKey = TripNodeKey(lNode);
        TripText(lFacts, lKey, n.typeName().asChar());
        // What the file holds in single precision: shader colours and
        // texture placements.
        TripTolerance const lTolerance =
            lNode.hasFn(MFn::kPlace2dTexture) || lNode.hasFn(MFn::kLambert) ? TripTolerance::kSingle : TripTolerance::kExact;
        // A curve by its keys (its key plugs say the same in the host's own
        // storage); its output by what it drives.
        if (lNode.hasFn(MFn::kAnimCurve)) {
            TripCurve(lFacts, lKey, lNode);
            continue;
        }
        for (unsigned i = 0; i < n.attributeCount(); ++i) {
            MStatus s;
            MPlug p = n.findPlug(n.attribute(i), &s);
            if (s && !p.isChild()) TripPlug(lFacts, lKey, p, lTolerance);
        }
        if (lNode.hasFn(MFn::kMesh)) TripColours(lFacts, lKey, lNode);
    }
    return lFacts;
}

bool TripSame(TripFact const& a, TripFact const& b) {
    if (a.mIsNumber != b.mIsNumber) return false;
    if (!a.mIsNumber) return a.mText == b.mText;
    double const d = std::fabs(a.mNumber - b.mNumber);
    switch (a.mTolerance) {
        case TripTolerance::kExact: return d <= 1e-12 * (1.0 + std::fabs(a.mNumber));
        case TripTolerance::kSingle: return d <= 1e-6 * (1.0 + std::fabs(a.mNumber));
        case TripTolerance::kTangent: return d <= 1e-5 * (1.0 + std::fabs(a.mNumber));
        case TripTolerance::kWeight: return d <= 1e-3 * (1.0 + std::fabs(a.mNumber));
        case TripTolerance::kTime: return d <= 0.5 / 46186158000.0;
    }
    return false;
}

std::string TripShow(TripFact const* f) {
    if (!f) return "(absent)";
    if (!f->mIsNumber) return "'" + f->mText + "'";
    char lText[40];
    std::snprintf(lText, sizeof lText, "%.10g", f->mNumber);
    return lText;
}

// Every fact that differs: "key: before -> after".
std::vector<std::string> TripDifferences(TripFacts const& pBefore, TripFacts const& pAfter) {
    std::vector<std::string> lOut;
    for (auto const& e : pBefore) {
        auto it = pAfter.find(e.first);
        if (it == pAfter.end() || !TripSame(e.second, it->second))
            lOut.push_back(e.first + ": " + TripShow(&e.second) + " -> " + TripShow(it == pAfter.end() ? nullptr : &it->second));
    }
    for (auto const& e : pAfter)
        if (!pBefore.count(e.first)) lOut.push_back(e.first + ": (absent) -> " + TripShow(&e.second));
    return lOut;
}

std::vector<std::string> UVSetsOf(std::string const& pTransform) {
    MSelectionList l;
    l.add(pTransform.c_str());
    MDagPath p;
    l.getDagPath(0, p);
    p.extendToShape();
    MStringArray lSets;
    MFnMesh(p).getUVSetNames(lSets);
    std::vector<std::string> lNames;
    for (unsigned i = 0; i < lSets.length(); ++i) lNames.push_back(lSets[i].asChar());
    return lNames;
}

// The take count the test's own reader finds; -1 when it cannot open the file.
int HostImportTakeCount(std::string const& pPath) {
    KVynSdkManager lManager;
    KVynImporter lImporter(lManager);
    return lImporter.Initialize(pPath.c_str()) ? lImporter.GetTakeCount() : -1;
}

class PluginRoundTrip : public loadedplugin::PluginTest {
protected:
    void TearDown() override {
        vesk::SetBatchMode(false);
        loadedplugin::PluginTest::TearDown();
    }

    // A body in the namespace "rig" with a chain of joints carrying
    // identifiers (the last without one, as a hand-made joint), a locator
    // under the body, a mesh with tilted normals and two UV sets, a NURBS
    // patch, and one animated channel.
    static void BuildScene() {
        Cmd("namespace -add rig");
        Cmd("namespace -set rig");
        Cmd("createNode transform -n body");
        Cmd("createNode joint -n hips -p rig:body");
        Cmd("createNode joint -n knee -p rig:hips");
        Cmd("createNode joint -n ankle -p rig:knee");
        Cmd("createNode transform -n marker -p rig:body");
        Cmd("createNode locator -n markerShape -p rig:marker");
        Cmd("namespace -set \":\"");
        SetIdentifier("rig:hips", 2);
        SetIdentifier("rig:knee", 4);
        Cmd("setAttr rig:body.translate 1 2 3");
        Cmd("setAttr rig:knee.translate 0 -4 0.5");
        Cmd("setAttr rig:ankle.translate 0 -4 0");

        vesktest::MakeQuadGrid("floor", 2, 2, true, true, false);
        MSelectionList l;
        l.add("floor");
        MDagPath p;
        l.getDagPath(0, p);
        p.extendToShape();
        MFnMesh lMesh(p);
        MVectorArray lNormals;
        MIntArray lVertices;
        for (int i = 0; i < lMesh.numVertices(); ++i) {
            MVector n(0.1 * (i % 3), 1.0, -0.05 * i);
            lNormals.append(n.normal());
            lVertices.append(i);
        }
        ASSERT_TRUE(lMesh.setVertexNormals(lNormals, lVertices));

        vesktest::MakeNurbsPatch("patch", 4, 5, 3, 2);
        Cmd("setAttr patch.translate -3 0 1");

        MFnAnimCurve lMove;
        lMove.create(PlugNamed("rig:body.translateX"));
        lMove.addKey(MTime(0.0, MTime::kSeconds), 1.0);
        lMove.addKey(MTime(2.0, MTime::kSeconds), 5.0);
        Cmd("select -cl");
    }

    // The export road's scene: a namespace with a chain, a user attribute
    // with soft limits, limits, pivots, a rotation order, curves with user
    // and weighted tangents, a shaded, textured, coloured mesh whose
    // height is animated, a NURBS patch kept hidden, an aimed camera and a
    // spot light.
    static void BuildRoadScene() {
        ASSERT_TRUE(vesktest::MakeRoadRig());
        Cmd("setAttr rig:hand.rotateOrder 3");
        vesktest::MakeRoadFloor("\"/textures/tiles.tif\"");
        Cmd("setAttr tilesPlace.repeatU 2");
        Cmd("setAttr tilesPlace.offsetV 0.25");
        Cmd("setAttr tilesPlace.rotateFrame 30");
        // A wall under a layered texture of two placed files.
        vesktest::MakeQuadGrid("wall", 1, 1, true, false, false);
        Cmd("shadingNode -as phong -n wallPhong");
        Cmd("sets -renderable true -noSurfaceShader true -empty -name wallSG");
        Cmd("connectAttr -f wallPhong.outColor wallSG.surfaceShader");
        Cmd("sets -e -forceElement wallSG wall");
        Cmd("shadingNode -at layeredTexture -n wallStack");
        Cmd("connectAttr wallStack.outColor wallPhong.color");
        char const* const kLayers[2][2] = {{"moss", "/textures/moss.tif"}, {"bricks", "/textures/bricks.tif"}};
        for (int e = 0; e < 2; ++e) {
            std::string const lName = kLayers[e][0];
            Cmd("shadingNode -at file -n " + lName);
            Cmd("setAttr -type \"string\" " + lName + ".fileTextureName \"" + kLayers[e][1] + "\"");
            Cmd("shadingNode -au place2dTexture -n " + lName + "Place");
            Cmd("connectAttr " + lName + "Place.outUV " + lName + ".uvCoord");
            Cmd("connectAttr " + lName + ".outColor wallStack.inputs[" + std::to_string(e) + "].color");
        }
        Cmd("setAttr wallStack.inputs[0].blendMode 6");
        Cmd("setAttr wallStack.inputs[0].alpha 0.5");
        Cmd("setAttr mossPlace.repeatV 3");
        Cmd("setAttr mossPlace.offsetU 0.125");
        MFnAnimCurve lRise;
        lRise.create(PlugNamed("floor.translateY"));
        lRise.addKey(MTime(0.0, MTime::kSeconds), 0.0);
        lRise.addKey(MTime(2.0, MTime::kSeconds), 1.0);

        vesktest::MakeNurbsPatch("patch", 4, 5, 3, 2);
        Cmd("setAttr patch.visibility 0");
        CmdArray(
            "camera -centerOfInterest 5 -focalLength 35 -lensSqueezeRatio 1 -cameraScale 1 -horizontalFilmAperture 1.41732 "
            "-horizontalFilmOffset 0 -verticalFilmAperture 0.94488 -verticalFilmOffset 0 -filmFit Horizontal -overscan 1 "
            "-motionBlur 0 -shutterAngle 144 -nearClipPlane 0.01 -farClipPlane 1000 -orthographic 0 -orthographicWidth 30; "
            "objectMoveCommand; cameraMakeNode 3 \"\"");
        Cmd("setAttr camera1.translateZ 10");
        Cmd("createNode transform -n spot");
        Cmd("createNode spotLight -n spotShape -p spot");
        Cmd("setAttr spotShape.intensity 2");
        Cmd("select -cl");
    }

    static void Import(std::string const& pPath, char const* pMode) {
        Cmd(std::string("VYNImportMode -v ") + pMode);
        EXPECT_EQ(Cmd("file -i -type \"Vyn\" " + Lit(pPath)), pPath) << LastError();
    }
    static size_t DagCount() {
        size_t n = 0;
        for (MItDag it; !it.isDone(); it.next()) ++n;
        return n;
    }
};

TEST_F(PluginRoundTrip, NewSceneGetsTheSceneBack) {
    BuildScene();
    std::map<std::string, NodeView> const lOriginal = HostView();
    std::vector<std::string> const lNamespaces = CmdArray("namespaceInfo -lon");
    ASSERT_EQ(lOriginal.size(), 7u);
    std::string const lPath = Export("round trip.vyn");
    std::vector<uint8_t> const lBytes = vyntest::ReadBytes(lPath);
    ASSERT_FALSE(lBytes.empty());

    ASSERT_EQ(Cmd("file -f -new"), "");
    ASSERT_TRUE(HostView().empty());
    Import(lPath, "add");

    // The joint without identifier went out as a limb node and so comes
    // back marked as one; the rest as they were (a bare transform bare).
    std::map<std::string, NodeView> lWant = lOriginal;
    ASSERT_EQ(lWant.at("|rig:body").mText, "transform id0");
    NodeView& lAnkle = lWant.at("|rig:body|rig:hips|rig:knee|rig:ankle");
    ASSERT_EQ(lAnkle.mText, "joint id0");
    lAnkle.mText = "joint id5";
    // UV sets go to the layers of the textures they are linked with, and
    // the ones linked with none share layer 0, where the last set wins: the
    // file holds the second set, which comes back as the first.
    NodeView& lFloor = lWant.at("|floor");
    ASSERT_EQ(lFloor.mUVSets.size(), 2u);
    ASSERT_NE(lFloor.mUVSets[0], lFloor.mUVSets[1]);
    lFloor.mUVSets.erase(lFloor.mUVSets.begin());
    ExpectSameView(lWant, HostView());
    EXPECT_EQ(CmdArray("namespaceInfo -lon"), lNamespaces);
    // The sets are named by their rank in the file.
    EXPECT_EQ(UVSetsOf("floor"), (std::vector<std::string>{"uvSet1"}));
    EXPECT_EQ(vyntest::ReadBytes(lPath), lBytes);
}

// Static transform values keep the host's doubles: they travel as the
// node's default values, not as curve keys. "still" has no curve at all;
// "turning" has its rotation keyed, so its other channels also sit in a
// take as curves without keys.
TEST_F(PluginRoundTrip, StaticTransformValuesKeepDoublePrecision) {
    for (char const* lNode : {"still", "turning"}) {
        Cmd(std::string("createNode transform -n ") + lNode);
        Cmd(std::string("setAttr ") + lNode + ".translate 2.2 -2.2 0.1");
        Cmd(std::string("setAttr ") + lNode + ".rotate 33.3 -12.7 101.1");
        Cmd(std::string("setAttr ") + lNode + ".scale 1.1 0.7 2.3");
    }
    MFnAnimCurve lTurn;
    lTurn.create(PlugNamed("turning.rotateY"));
    lTurn.addKey(MTime(0.0, MTime::kSeconds), 0.0);
    lTurn.addKey(MTime(2.0, MTime::kSeconds), 1.0);
    struct Checked {
        char const* mNode;
        std::vector<char const*> mPlugs;
    };
    std::vector<Checked> const kChecked = {{"still", {"tx", "ty", "tz", "rx", "ry", "rz", "sx", "sy", "sz"}},
                                           {"turning", {"tx", "ty", "tz", "rx", "rz", "sx", "sy", "sz"}}};
    std::map<std::string, double> lBefore;
    for (Checked const& c : kChecked)
        for (char const* p : c.mPlugs) {
            std::string const lPlug = std::string(c.mNode) + "." + p;
            ASSERT_TRUE(PlugNamed(lPlug).getValue(lBefore[lPlug])) << lPlug;
        }
    std::string const lPath = Export("static values.vyn");
    ASSERT_EQ(Cmd("file -f -new"), "");
    Import(lPath, "add");
    for (auto const& e : lBefore) {
        double v = 0.0;
        ASSERT_TRUE(PlugNamed(e.first).getValue(v)) << e.first;
        EXPECT_NEAR(v, e.second, 1e-12) << e.first;
    }
}

// Merging into the scene the file came from pairs every node with the host
// node it came from: nothing is made twice or made anew. The exclusive
// merge makes nothing, into an empty scene as into the full one.
TEST_F(PluginRoundTrip, MergeModesPairInsteadOfCreating) {
    BuildScene();
    std::map<std::string, NodeView> const lOriginal = HostView();
    std::string const lPath = Export("merge.vyn");
    std::vector<uint8_t> const lBytes = vyntest::ReadBytes(lPath);
    size_t const lNodes = DagCount();
    std::vector<std::string> const kNodes = {"rig:body", "rig:hips", "rig:knee", "rig:ankle", "rig:marker", "floor", "patch"};
    std::vector<MObject> lObjects;
    for (std::string const& n : kNodes) lObjects.push_back(NodeNamed(n));

    // The merge through the translator, the exclusive merge through the
    // import window's choice and button.
    struct Case {
        char const* mMode;
        char const* mWindowChoice;
    } const kCases[] = {{"merge", nullptr}, {"exmerge", nullptr}, {"add", "$rb1_ExclusiveMerge"}, {"add", "$rb3_Merge"}};
    for (Case const& c : kCases) {
        SCOPED_TRACE(std::string(c.mMode) + " " + (c.mWindowChoice ? c.mWindowChoice : ""));
        if (!c.mWindowChoice) {
            Import(lPath, c.mMode);
        } else {
            Cmd(std::string("VYNImportMode -v ") + c.mMode);
            Cmd("VYNImportShowUI -v true");
            ASSERT_EQ(Cmd("VYNImport -f " + Lit(lPath)), "");
            ASSERT_TRUE(vesk::WindowShown("VYNIMPORTWINDOW"));
            Cmd(std::string("radioCollection -e -select ") + c.mWindowChoice + " $collection1");
            EXPECT_TRUE(vesk::PressButton("VYNVESKBUTTON")) << LastError();
            EXPECT_FALSE(vesk::ControlExists("VYNIMPORTWINDOW"));
            Cmd("VYNImportShowUI -v false");
        }
        EXPECT_EQ(DagCount(), lNodes);
        ExpectSameView(lOriginal, HostView());
        EXPECT_TRUE(CmdArray("ls rig:body1").empty());
        EXPECT_TRUE(CmdArray("ls floor1").empty());
        for (size_t i = 0; i < kNodes.size(); ++i) EXPECT_TRUE(NodeNamed(kNodes[i]) == lObjects[i]) << kNodes[i];
        EXPECT_EQ(vyntest::ReadBytes(lPath), lBytes);
    }

    ASSERT_EQ(Cmd("file -f -new"), "");
    size_t const lEmpty = DagCount();
    Import(lPath, "exmerge");
    EXPECT_EQ(DagCount(), lEmpty);
    EXPECT_TRUE(HostView().empty());
}

// A file of one take: in batch, no take named means no animation read
// (the time range stays the default single frame); "-t 0" reads the take.
TEST_F(PluginRoundTrip, BatchOneTakeAnimatesOnlyWhenNamed) {
    BuildScene();
    std::string const lPath = Export("one take.vyn");
    ASSERT_EQ(HostImportTakeCount(lPath), 1);
    std::vector<uint8_t> const lBytes = vyntest::ReadBytes(lPath);
    Cmd("VYNImportMode -v add");
    vesk::SetBatchMode(true);
    struct Case {
        char const* mTake;
        double mMaxSeconds;
    } const kCases[] = {{"", 1.0 / 24.0}, {" -t 0", 2.0}, {" -t -3", 1.0 / 24.0}};
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.mTake);
        EXPECT_EQ(Cmd("VYNImport -f " + Lit(lPath) + c.mTake + " -discardChanges"), "Success") << LastError();
        EXPECT_NEAR(MAnimControl::maxTime().as(MTime::kSeconds), c.mMaxSeconds, 1e-9);
        EXPECT_EQ(CmdArray("ls rig:body"), (std::vector<std::string>{"rig:body"}));
        EXPECT_EQ(vyntest::ReadBytes(lPath), lBytes);
    }
    EXPECT_TRUE(vesktest::CmdFails("VYNImport -f " + Lit(lPath) + " -t 1 -discardChanges"));
}

// The facts of pFrom whose key begins with pPrefix, copied into pInto.
void TripCopyPrefixed(TripFacts& pInto, TripFacts const& pFrom, std::string const& pPrefix) {
    for (auto const& e : pFrom)
        if (e.first.compare(0, pPrefix.size(), pPrefix) == 0) pInto[e.first] = e.second;
}

// Every fact of pFacts under pFrom moved under pTo.
void TripRename(TripFacts& pFacts, std::string const& pFrom, std::string const& pTo) {
    TripFacts lMoved;
    for (auto it = pFacts.begin(); it != pFacts.end();) {
        if (it->first.compare(0, pFrom.size(), pFrom) == 0) {
            lMoved[pTo + it->first.substr(pFrom.size())] = it->second;
            it = pFacts.erase(it);
        } else {
            ++it;
        }
    }
    pFacts.insert(lMoved.begin(), lMoved.end());
}

// What a weighted curve's import changes by design (see above): its
// weights come unlocked and its outer handles, which the file does not
// keep, take the import's length; left out of both sides.
void TripForgiveWeightedCurve(TripFacts& pWant, TripFacts& pGot, std::string const& pCurve, int pKeys) {
    for (int i = 0; i < pKeys; ++i) {
        std::string const lLocks = pCurve + " key" + std::to_string(i) + " locks";
        ASSERT_EQ(TripShow(pWant.count(lLocks) ? &pWant.at(lLocks) : nullptr), "'TW'") << lLocks;
        pWant[lLocks].mText = "Tw";
    }
    for (std::string const& lOuter : {pCurve + " key0 in length", pCurve + " key" + std::to_string(pKeys - 1) + " out length"}) {
        ASSERT_EQ(pWant.erase(lOuter), 1u) << lOuter;
        ASSERT_EQ(pGot.erase(lOuter), 1u) << lOuter;
    }
}

// The export road's scene through the plug-in and back into a new scene:
// every plug value and connection of every node, every key of every
// curve, the geometry and the vertex colours are as they were, with
// these differences, each by design:
// - the patch, which had no shader, gets the import's default Phong in a
//   group of its own;
// - the camera's shape takes the name the host gives it;
// - a layered input of the host's default blend (1) goes out translucent
//   and comes back as 0: the import gives every blend but add and
//   modulate code 0;
// - a user attribute comes back under its short name ("pw"), as both its
//   names: the file keeps only that one;
// - the patch's curve precision comes back one below the shaded precision
//   the export reads (the file's step);
// - a weighted curve comes back with its weights unlocked, and the outer
//   handles (before the first key, after the last) with the import's
//   default length: the file keeps a weight only inside a segment. The
//   inner handles hold their slope to 1e-5 and their length only to about
//   1e-3, as the file keeps weights to four decimals.
TEST_F(PluginRoundTrip, RoadSceneComesBackWhole) {
    BuildRoadScene();
    TripFacts const lBefore = TripHostFacts();
    std::map<std::string, NodeView> const lOriginal = HostView();
    std::vector<std::string> const lNamespaces = CmdArray("namespaceInfo -lon");
    std::string const lPath = Export("road.vyn");
    ASSERT_EQ(Cmd("file -f -new"), "");
    Cmd("VYNImportMode -v add");
    EXPECT_EQ(Cmd("VYNImport -f " + Lit(lPath) + " -t 0 -discardChanges"), "Success") << LastError();
    TripFacts lAfter = TripHostFacts();

    TripFacts lWant = lBefore;
    // Bare transforms come back bare.
    for (char const* lLocator : {"|rig:arm|rig:locator1", "|rig:arm|rig:hand|rig:locator1"})
        EXPECT_EQ(lAfter.count(lLocator), 0u) << lLocator;
    ASSERT_EQ(TripShow(lAfter.count("patchSG.ss <-") ? &lAfter.at("patchSG.ss <-") : nullptr), "'phong1.oc'");
    EXPECT_EQ(TripShow(&lAfter.at("phong1.cr")), "0.5");
    TripCopyPrefixed(lWant, lAfter, "patchSG");
    TripCopyPrefixed(lWant, lAfter, "phong1");
    TripRename(lWant, "|camera1_group|camera1|cameraShape1", "|camera1_group|camera1|camera1Shape");
    ASSERT_EQ(TripShow(&lWant.at("layered(wallPhong.c).cs[1].bm")), "1");
    lWant["layered(wallPhong.c).cs[1].bm"].mNumber = 0.0;
    ASSERT_EQ(TripShow(&lWant.at("|patch|patchShape.cp")), "4");
    lWant["|patch|patchShape.cp"].mNumber = 3.0;
    ASSERT_EQ(TripShow(&lWant.at("curve(|rig:arm|rig:hand.rz) weighted")), "'yes'");
    TripForgiveWeightedCurve(lWant, lAfter, "curve(|rig:arm|rig:hand.rz)", 2);
    // What the comparison covers, so that a fixture that lost a part shows.
    for (char const* lKey : {"|rig:arm.pw", "|rig:arm.rpz", "|rig:arm.spx", "|rig:arm.mntlex", "|rig:arm.mxrly", "|rig:arm|rig:hand.ro", "|patch.v", "|spot|spotShape.ca",
                             "|spot|spotShape.in", "floorPhong.c <-", "tiles.uv <-", "placement(tiles.uv).rf", "floorSG.ss <-",
                             "curve(|rig:arm.tx) key2 out slope", "curve(|rig:arm|rig:hand.rz) key0 out length",
                             "|floor|floorShape colour3 r", "|camera1_group|camera1|camera1Shape.fl", "|camera1_group|camera1_aim",
                             "|camera1_group|camera1_up", "layered(wallPhong.c).cs[0].a", "layered(wallPhong.c).cs[0].c <-",
                             "placement(moss.uv).rev", "placement(tiles.uv).ofv"})
        EXPECT_EQ(lWant.count(lKey), 1u) << lKey;
    std::vector<std::string> const lDiff = TripDifferences(lWant, lAfter);
    EXPECT_TRUE(lDiff.empty()) << ::testing::PrintToString(lDiff);

    // The user attribute's soft range, which no plug shows.
    MStatus s;
    MObject lPower = MFnDependencyNode(NodeNamed("rig:arm")).attribute("pw", &s);
    ASSERT_TRUE(s);
    MFnNumericAttribute lRange(lPower);
    double lMin = -1.0, lMax = -1.0;
    EXPECT_TRUE(lRange.hasSoftMin() && lRange.getSoftMin(lMin));
    EXPECT_TRUE(lRange.hasSoftMax() && lRange.getSoftMax(lMax));
    EXPECT_EQ(lMin, 0.0);
    EXPECT_EQ(lMax, 10.0);
    // The file names a user property by the attribute's short name alone.
    EXPECT_EQ(std::string(MFnAttribute(lPower).name().asChar()), "pw");

    // The geometry; the second UV set is the one the file holds (see above).
    std::map<std::string, NodeView> lGeometry = lOriginal;
    NodeView& lFloor = lGeometry.at("|floor");
    ASSERT_EQ(lFloor.mUVSets.size(), 2u);
    lFloor.mUVSets.erase(lFloor.mUVSets.begin());
    ExpectSameView(lGeometry, HostView());
    EXPECT_EQ(CmdArray("namespaceInfo -lon"), lNamespaces);
}

// The merge into the scene the file came from pairs every node: nothing is
// made or renamed, no shader is made, and every fact is as it was, but the
// weighted curve's locks and outer handles (see above). Limits that the file holds switched off keep the bounds the
// host had for them.
TEST_F(PluginRoundTrip, RoadSceneMergesIntoItself) {
    BuildRoadScene();
    TripFacts const lBefore = TripHostFacts();
    std::string const lPath = Export("road merge.vyn");
    Cmd("VYNImportMode -v merge");
    EXPECT_EQ(Cmd("VYNImport -f " + Lit(lPath) + " -t 0 -discardChanges"), "Success") << LastError();
    TripFacts lAfter = TripHostFacts();
    TripFacts lWant = lBefore;
    TripForgiveWeightedCurve(lWant, lAfter, "curve(|rig:arm|rig:hand.rz)", 2);
    std::vector<std::string> const lDiff = TripDifferences(lWant, lAfter);
    EXPECT_TRUE(lDiff.empty()) << ::testing::PrintToString(lDiff);
}

// The exclusive merge into a scene that holds bare namesakes of the arm,
// the hand and the floor only: those three are animated, placed, limited
// and ordered as in the file; the arm gets no attribute for the file's
// user property (the matcher mapped none); no shader, group, texture or
// any other node is made.
TEST_F(PluginRoundTrip, RoadSceneExclusiveMergeAnimatesPairedNodesOnly) {
    BuildRoadScene();
    TripFacts const lBefore = TripHostFacts();
    std::string const lPath = Export("road exmerge.vyn");
    ASSERT_EQ(Cmd("file -f -new"), "");
    Cmd("namespace -add rig");
    Cmd("createNode transform -n rig:arm");
    Cmd("createNode transform -n rig:hand -p rig:arm");
    vesktest::MakeQuadGrid("floor", 2, 2, true, true, true);
    TripFacts const lBare = TripHostFacts();
    Cmd("VYNImportMode -v exmerge");
    EXPECT_EQ(Cmd("VYNImport -f " + Lit(lPath) + " -t 0 -discardChanges"), "Success") << LastError();
    TripFacts lAfter = TripHostFacts();

    // The paired transforms as in the original scene, with their curves.
    TripFacts lWant = lBare;
    for (char const* lPrefix : {"|rig:arm.", "|rig:arm|rig:hand.", "|floor.", "curve(|rig:arm.tx)", "curve(|rig:arm|rig:hand.rz)",
                                "curve(|floor.ty)"})
        TripCopyPrefixed(lWant, lBefore, lPrefix);
    ASSERT_EQ(lWant.erase("|rig:arm.pw"), 1u);
    TripForgiveWeightedCurve(lWant, lAfter, "curve(|rig:arm|rig:hand.rz)", 2);
    std::vector<std::string> const lDiff = TripDifferences(lWant, lAfter);
    EXPECT_TRUE(lDiff.empty()) << ::testing::PrintToString(lDiff);
    EXPECT_TRUE(CmdArray("ls -type phong").empty());
    EXPECT_TRUE(CmdArray("ls -type file").empty());
}

}  // namespace
}  // namespace vynsdk_400
