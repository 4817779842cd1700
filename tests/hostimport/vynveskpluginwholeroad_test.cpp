// The whole road through the loaded plug-in: one scene of every kind the
// plug-in carries (a hierarchy with pivots, rotate axes, joint orients and
// rotation orders; meshes with hard edges, UVs and shared materials; a
// texture file; a skin of three joints behind a rigid cluster; a blend
// shape; the three light kinds with children; a camera; two takes; user
// attributes of every kind) goes host -> file -> host -> file -> host, the
// second file in another folder, with pivots as nulls and without, into
// each import mode. What the host holds at the end is what it held at the
// start, but for the README's table of what a round trip does not bring
// back; no error line is printed on the way.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "attributes/kvyncamera.h"
#include "attributes/kvynlight.h"
#include "attributes/kvynnull.h"
#include "fronts/kvynexporter.h"
#include "fronts/kvynimporter.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakeinfo.h"
#include "scene/kvynnode.h"
#include "scene/kvyntakenode.h"
#include "curves/kfcurve.h"
#include "tests/support/curvekeys.h"
#include "tests/support/testsupport.h"
#include "vesk/mdagpath.h"
#include "vesk/mfnanimcurve.h"
#include "vesk/mfnattribute.h"
#include "vesk/mfnblendshapedeformer.h"
#include "vesk/mfncomponent.h"
#include "vesk/mfndagnode.h"
#include "vesk/mfndependencynode.h"
#include "vesk/mfngeometryfilter.h"
#include "vesk/mfnmesh.h"
#include "vesk/mfnset.h"
#include "vesk/mglobal.h"
#include "vesk/mimage.h"
#include "vesk/mitdag.h"
#include "vesk/mitdependencynodes.h"
#include "vesk/mitmeshvertex.h"
#include "vesk/mplug.h"
#include "vesk/mselectionlist.h"
#include "vesk/munits.h"
#include "vesk/veskhost.h"
#include "loadedplugin.h"
#include "vesktest.h"
#include "vesktestblend.h"
#include "vesktestscene.h"

namespace vynsdk_400 {
namespace {

using vesktest::Cmd;
using vesktest::CmdArray;
using vesktest::NodeNamed;
using vesktest::PathNamed;
using vesktest::PlugNamed;

double const kWholeDegree = 0.017453292519943295;

// ---- The scene -----------------------------------------------------------------------------

// A tiny real image: the host's raw form read back and written as TIFF.
bool WholeWriteImage(std::string const& pPath) {
    std::string lRaw = "VESKIMAGE 2 2\n";
    for (int i = 0; i < 16; ++i) lRaw += static_cast<char>(40 + i * 10);
    std::string const lRawPath = pPath + ".raw";
    if (!vyntest::WriteText(lRawPath, lRaw)) return false;
    MImage lImage;
    bool const lOk = lImage.readFromFile(lRawPath.c_str()) && lImage.writeToFile(pPath.c_str(), "tif");
    std::remove(lRawPath.c_str());
    return lOk;
}

bool WholeAddAttribute(char const* pNode, MObject const& pAttribute) {
    MFnDependencyNode n(NodeNamed(pNode));
    return static_cast<bool>(n.addAttribute(pAttribute));
}

// Keys at frames (24 a second) with values in the plug's internal unit.
void WholeKey(std::string const& pPlug, std::vector<std::pair<double, double>> const& pKeys) {
    MFnAnimCurve c;
    c.create(PlugNamed(pPlug));
    for (auto const& k : pKeys) c.addKey(MTime(k.first / 24.0, MTime::kSeconds), k.second);
}

void WholeShade(std::string const& pShader, std::string const& pGroup) {
    Cmd("shadingNode -as phong -n " + pShader);
    Cmd("sets -renderable true -noSurfaceShader true -empty -name " + pGroup);
    Cmd("connectAttr -f " + pShader + ".outColor " + pGroup + ".surfaceShader");
}

// The scene of the road; pTexture is the image's path as the host holds it.
// Transform values and keys are numbers single precision holds (the
// README's table: the scene's curves hold floats).
void WholeBuildScene(std::string const& pTexture) {
    // A hierarchy: pivots, rotate axes, joint orients, rotation orders.
    Cmd("createNode transform -n base");
    Cmd("setAttr base.translate 1 2 3");
    Cmd("setAttr base.rotate 10 20 30");
    Cmd("setAttr base.rotateOrder 1");
    Cmd("setAttr base.rotatePivot 0.5 0.25 -1");
    Cmd("setAttr base.scalePivot 0.25 0 0.5");
    Cmd("setAttr base.rotateAxis 5 10 15");
    Cmd("createNode joint -n hip -p base");
    Cmd("setAttr hip.translate 0 1 0");
    Cmd("setAttr hip.jointOrient 0 0 45");
    Cmd("setAttr hip.rotateAxis 0 30 0");
    Cmd("setAttr hip.rotateOrder 2");
    Cmd("setAttr hip.rotate 20 0 0");
    Cmd("createNode joint -n knee -p hip");
    Cmd("setAttr knee.translate 1 0 0");
    Cmd("setAttr knee.jointOrient 10 0 0");
    Cmd("setAttr knee.rotate 0 0 15");
    Cmd("setAttr knee.rotatePivot 0 0.5 0");
    Cmd("createNode joint -n foot -p knee");
    Cmd("setAttr foot.translate 1 0 0");
    Cmd("setAttr foot.rotateOrder 5");
    Cmd("createNode joint -n grip -p base");
    Cmd("setAttr grip.translate 0 0 2");

    // A mesh with UVs, a hard edge (the middle column's normals differ
    // from face to face: a normal per face vertex) and two materials, one
    // of them textured.
    vesktest::MakeQuadGrid("body", 2, 1, true);
    {
        MFnMesh lMesh(PathNamed("bodyShape"));
        MFloatVectorArray lNormals;
        MIntArray lIds;
        // Face vertices of (0 3 4 1) and (1 4 5 2): 1 and 4 are shared.
        float const kTable[8][3] = {{0, 1, 0}, {0, 1, 0}, {-0.6f, 0.8f, 0}, {-0.6f, 0.8f, 0}, {0.6f, 0.8f, 0}, {0.6f, 0.8f, 0}, {0, 1, 0}, {0, 1, 0}};
        for (int i = 0; i < 8; ++i) {
            lNormals.append(MFloatVector(kTable[i][0], kTable[i][1], kTable[i][2]));
            lIds.append(i);
        }
        lMesh.setNormalTable(lNormals, lIds);
    }
    WholeShade("skinPhong", "skinSG");
    Cmd("shadingNode -at file -n skinImage");
    Cmd("setAttr -type \"string\" skinImage.fileTextureName " + std::string(QuoteForCommand(pTexture.c_str()).ToChars()));
    Cmd("shadingNode -au place2dTexture -n skinPlace");
    Cmd("connectAttr skinPlace.outUV skinImage.uvCoord");
    Cmd("connectAttr skinImage.outColor skinPhong.color");
    WholeShade("clothPhong", "clothSG");
    Cmd("setAttr clothPhong.color 0.25 0.5 0.75");
    Cmd("sets -e -forceElement skinSG bodyShape.f[0]");
    Cmd("sets -e -forceElement clothSG bodyShape.f[1]");

    // A rigid cluster, then a skin of three joints.
    CmdArray("cluster -n pinch -wn grip grip");
    MSelectionList lMembers;
    lMembers.add("body.vtx[0]");
    lMembers.add("body.vtx[3]");
    MFnSet(NodeNamed("pinchSet")).addMembers(lMembers);
    Cmd("percent -v 0.5 pinch body.vtx[0]");
    Cmd("percent -v 0.25 pinch body.vtx[3]");
    Cmd("select -cl; select -tgl hip knee foot body");
    Cmd("newSkinCluster \"-toSelectedBones\"");
    Cmd("select -cl");
    {
        MFnSkinCluster lSkin(NodeNamed("skinCluster1"));
        MFnSingleIndexedComponent c;
        MObject lComponent = c.create(MFn::kSingleIndexedComponent);
        for (int v = 0; v < 6; ++v) c.addElement(v);
        MIntArray lInfluences;
        for (int i = 0; i < 3; ++i) lInfluences.append(i);
        MDoubleArray lWeights;
        double const kRows[6][3] = {{1, 0, 0}, {0.5, 0.5, 0}, {0, 0.75, 0.25}, {0.25, 0.75, 0}, {0, 0.5, 0.5}, {0, 0, 1}};
        for (auto const& r : kRows)
            for (double w : r) lWeights.append(w);
        lSkin.setWeights(PathNamed("bodyShape"), lComponent, lInfluences, lWeights, false);
    }

    // A second mesh over the shared material, with a blend shape.
    vesktest::MakeQuadGrid("lid", 1, 1, true);
    Cmd("setAttr lid.translate 0 3 0");
    Cmd("sets -e -forceElement clothSG lid");
    // A target whose name does not begin with its base's: such a name
    // gains an "s" on every export.
    vesktest::MakeRaisedCopy("lidShape", "opened", 0.5);
    {
        MFnBlendShapeDeformer lBlend;
        lBlend.create(NodeNamed("lidShape"));
        lBlend.addTarget(NodeNamed("lidShape"), 0, NodeNamed("openedShape"), 1.0);
    }

    // Lights with children, a camera.
    char const* const kLights[3][2] = {{"bulb", "pointLight"}, {"beam", "spotLight"}, {"sun", "directionalLight"}};
    int lRank = 0;
    for (auto const& l : kLights) {
        std::string const n = l[0];
        Cmd("createNode transform -n " + n);
        Cmd("createNode " + std::string(l[1]) + " -n " + n + "Shape -p " + n);
        Cmd("setAttr " + n + ".translate " + std::to_string(lRank) + " 4 -2");
        Cmd("setAttr " + n + ".rotate 10 " + std::to_string(20 + 10 * lRank) + " 30");
        Cmd("createNode transform -n " + n + "Child -p " + n);
        Cmd("setAttr " + n + "Child.translate 0 1 0.5");
        ++lRank;
    }
    CmdArray("camera");
    Cmd("setAttr camera1.translate 0 5 10");
    Cmd("setAttr camera1.rotate -20 0 0");

    // User attributes of every kind the plug-in carries.
    MFnNumericAttribute n;
    WholeAddAttribute("base", n.create("flag", "flag", MFnNumericData::kBoolean, 1.0));
    WholeAddAttribute("base", n.create("count", "count", MFnNumericData::kInt, 7.0));
    WholeAddAttribute("base", n.create("tiny", "tiny", MFnNumericData::kShort, 3.0));
    WholeAddAttribute("base", n.create("ratio", "ratio", MFnNumericData::kDouble, 2.5));
    WholeAddAttribute("base", n.create("gain", "gain", MFnNumericData::kFloat, 0.75));
    WholeAddAttribute("base", n.createPoint("aim", "aim"));
    MObject lColour = n.createColor("tint", "tint");
    WholeAddAttribute("base", lColour);
    Cmd("setAttr base.aim 1 2 3");
    Cmd("setAttr base.tint 0.5 0.25 1");

    // The take: keys of a transform, a joint, a user attribute and the
    // blend-shape weight (values the file's single precision holds).
    WholeKey("base.translateX", {{0, 1.0}, {12, 3.5}, {24, 2.0}});
    WholeKey("knee.rotateZ", {{0, 15 * kWholeDegree}, {24, 45 * kWholeDegree}});
    WholeKey("base.ratio", {{0, 2.5}, {24, 5.0}});
    Cmd("setAttr blendShape1.weight[0] 0.25");
    WholeKey("blendShape1.weight[0]", {{0, 0.25}, {24, 1.0}});
}

// ---- What the host holds --------------------------------------------------------------------

// The host as far as the file carries it: facts as text by key, numbers by
// key, each key's first word naming its tolerance.
struct WholeView {
    std::map<std::string, std::string> mFacts;
    std::map<std::string, std::vector<double>> mNumbers;
    std::set<std::string> mLocators;  // transforms holding a locator
};

std::vector<double> WholeMatrix(MMatrix const& m) {
    std::vector<double> v;
    for (unsigned i = 0; i < 4; ++i)
        for (unsigned j = 0; j < 4; ++j) v.push_back(m(i, j));
    return v;
}

std::vector<double> WholeTriple(MPlug const& pPlug) {
    std::vector<double> v;
    for (unsigned c = 0; c < pPlug.numChildren(); ++c) {
        double d = 0.0;
        pPlug.child(c).getValue(d);
        v.push_back(d);
    }
    return v;
}

std::string WholeTransformOf(MObject const& pShape) {
    MDagPath p;
    if (!MDagPath::getAPathTo(pShape, p)) return "none";
    p.pop();
    return p.fullPathName().str();
}

// The node feeding pPlug; null when none.
MObject WholeSource(MPlug const& pPlug) {
    MPlugArray lFrom;
    pPlug.connectedTo(lFrom, true, false);
    return lFrom.length() ? lFrom[0].node() : MObject();
}

bool WholeStartupCamera(std::string const& pPath) {
    for (char const* c : {"|persp", "|top", "|front", "|side"})
        if (pPath == c || pPath.compare(0, std::string(c).size() + 1, std::string(c) + "|") == 0) return true;
    return false;
}

void WholeDescribeMesh(WholeView& v, MDagPath const& pShape, std::string const& pKey) {
    MFnMesh m(pShape);
    std::string lTopology;
    for (int f = 0; f < m.numPolygons(); ++f) {
        MIntArray lVertices;
        m.getPolygonVertices(f, lVertices);
        lTopology += "(";
        for (unsigned k = 0; k < lVertices.length(); ++k) lTopology += (k ? " " : "") + std::to_string(lVertices[k]);
        lTopology += ")";
    }
    v.mFacts["mesh " + pKey] = lTopology;
    MPointArray lPoints;
    m.getPoints(lPoints);
    std::vector<double>& lP = v.mNumbers["float points " + pKey];
    for (unsigned i = 0; i < lPoints.length(); ++i) lP.insert(lP.end(), {lPoints[i].x, lPoints[i].y, lPoints[i].z});
    // Hard edges: the distinct normals around each vertex.
    std::vector<double>& lN = v.mNumbers["float normals " + pKey];
    for (MItMeshVertex it(pShape); !it.isDone(); it.next()) {
        MVectorArray lNormals;
        it.getNormals(lNormals);
        std::vector<std::vector<double>> lSorted;
        for (unsigned k = 0; k < lNormals.length(); ++k) lSorted.push_back({lNormals[k].x, lNormals[k].y, lNormals[k].z});
        std::sort(lSorted.begin(), lSorted.end());
        lN.push_back(static_cast<double>(lSorted.size()));
        for (auto const& n : lSorted) lN.insert(lN.end(), n.begin(), n.end());
    }
    MFloatArray u, w;
    m.getUVs(u, w);
    std::vector<double>& lUV = v.mNumbers["float uvs " + pKey];
    for (int f = 0; f < m.numPolygons(); ++f)
        for (int k = 0; k < m.polygonVertexCount(f); ++k) {
            int lId = -1;
            m.getPolygonUVid(f, k, lId);
            if (lId < 0 || static_cast<unsigned>(lId) >= u.length()) lUV.push_back(-1.0);
            else lUV.insert(lUV.end(), {u[static_cast<unsigned>(lId)], w[static_cast<unsigned>(lId)]});
        }
    // Materials by polygon: the shader, its colour, its texture's file.
    MObjectArray lGroups;
    MIntArray lIndices;
    m.getConnectedShaders(0, lGroups, lIndices);
    std::string lByPolygon;
    for (unsigned f = 0; f < lIndices.length(); ++f) {
        if (lIndices[f] < 0) {
            lByPolygon += " none";
            continue;
        }
        MObject lShader = WholeSource(MFnDependencyNode(lGroups[static_cast<unsigned>(lIndices[f])]).findPlug("surfaceShader"));
        MFnDependencyNode s(lShader);
        std::string const lName = lShader.isNull() ? "none" : s.name().str();
        lByPolygon += " " + lName;
        if (lShader.isNull()) continue;
        MObject lTexture = WholeSource(s.findPlug("color"));
        if (lTexture.isNull()) {
            v.mNumbers["double colour " + lName] = WholeTriple(s.findPlug("color"));
            continue;
        }
        MString lText;
        MFnDependencyNode(lTexture).findPlug("fileTextureName").getValue(lText);
        std::string const lFile = lText.str();
        // The name may change (relative to absolute); the file must exist.
        std::string const lBase = lFile.substr(lFile.find_last_of('/') + 1);
        v.mFacts["texture " + lName] = MFnDependencyNode(lTexture).name().str() + " " + lBase + (access(lFile.c_str(), R_OK) == 0 ? " exists" : " missing");
    }
    v.mFacts["materials " + pKey] = lByPolygon;
}

void WholeDescribeDeformers(WholeView& v) {
    for (MItDependencyNodes it(MFn::kSkinCluster); !it.isDone(); it.next()) {
        MFnSkinCluster lSkin(it.thisNode());
        MObjectArray lOutputs;
        lSkin.getOutputGeometry(lOutputs);
        for (unsigned g = 0; g < lOutputs.length(); ++g) {
            std::string const lKey = "skin on " + WholeTransformOf(lOutputs[g]);
            MDagPath lShape;
            MDagPath::getAPathTo(lOutputs[g], lShape);
            MDagPathArray lInfluences;
            lSkin.influenceObjects(lInfluences);
            std::string lFact;
            for (unsigned i = 0; i < lInfluences.length(); ++i) {
                std::string const lJoint = lInfluences[i].fullPathName().str();
                lFact += " " + lJoint;
                MDoubleArray w;
                lSkin.getWeights(lShape, MObject::kNullObj, lSkin.indexForInfluenceObject(lInfluences[i]), w);
                v.mNumbers["weight " + lKey + " " + lJoint] = std::vector<double>(w.items().begin(), w.items().end());
            }
            v.mFacts[lKey] = lFact;
        }
    }
    for (MItDependencyNodes it(MFn::kCluster); !it.isDone(); it.next()) {
        MFnDependencyNode lCluster(it.thisNode());
        MObject lDriver = WholeSource(lCluster.findPlug("matrix"));
        MDagPath lWeighted;
        std::string const lHandle = !lDriver.isNull() && MDagPath::getAPathTo(lDriver, lWeighted) ? lWeighted.fullPathName().str() : "none";
        MPlug lOutputs = lCluster.findPlug("outputGeometry");
        for (unsigned e = 0; e < lOutputs.numElements(); ++e) {
            MPlug lOutput = lOutputs.elementByPhysicalIndex(e);
            MFnGeometryFilter lFilter(it.thisNode());
            MObjectArray lShapes;
            lFilter.getOutputGeometry(lShapes);
            std::string const lKey = "cluster " + lHandle + " on " + (lShapes.length() ? WholeTransformOf(lShapes[0]) : std::string("none"));
            bool lRelative = false;
            lCluster.findPlug("relative").getValue(lRelative);
            v.mFacts[lKey] = lRelative ? "relative" : "not relative";
            MPlug lWeights = lCluster.findPlug("weightList").elementByLogicalIndex(lOutput.logicalIndex()).child(0);
            std::vector<int> lHeld;
            lWeights.getExistingArrayAttributeIndices(lHeld);
            std::vector<double>& lOut = v.mNumbers["weight " + lKey];
            for (int h : lHeld) {
                double w = 0.0;
                lWeights.elementByLogicalIndex(static_cast<unsigned>(h)).getValue(w);
                lOut.insert(lOut.end(), {static_cast<double>(h), w});
            }
        }
    }
    for (MItDependencyNodes it(MFn::kBlendShape); !it.isDone(); it.next()) {
        MFnBlendShapeDeformer lBlend(it.thisNode());
        MObjectArray lBases;
        lBlend.getBaseObjects(lBases);
        MIntArray lIndices;
        lBlend.weightIndexList(lIndices);
        for (unsigned b = 0; b < lBases.length(); ++b)
            for (unsigned w = 0; w < lIndices.length(); ++w) {
                std::string const lKey = "blend on " + WholeTransformOf(lBases[b]) + " weight " + std::to_string(lIndices[w]);
                MObjectArray lTargets;
                lBlend.getTargets(lBases[b], lIndices[w], lTargets);
                std::vector<double>& lOut = v.mNumbers["float target " + lKey];
                for (unsigned t = 0; t < lTargets.length(); ++t) {
                    MPointArray lPoints;
                    MFnMesh(lTargets[t]).getPoints(lPoints);
                    for (unsigned k = 0; k < lPoints.length(); ++k) lOut.insert(lOut.end(), {lPoints[k].x, lPoints[k].y, lPoints[k].z});
                }
                double lValue = 0.0;
                lBlend.findPlug("weight").elementByLogicalIndex(static_cast<unsigned>(lIndices[w])).getValue(lValue);
                v.mNumbers["weight " + lKey] = {lValue};
            }
    }
}

void WholeDescribeCurves(WholeView& v) {
    for (MItDependencyNodes it(MFn::kAnimCurve); !it.isDone(); it.next()) {
        MFnAnimCurve c(it.thisNode());
        MPlugArray lDriven;
        MFnDependencyNode(it.thisNode()).findPlug("output").connectedTo(lDriven, false, true);
        std::string lKey = "keys";
        for (unsigned i = 0; i < lDriven.length(); ++i) {
            // A deformer is known by what it deforms, not by its name.
            MObject lNode = lDriven[i].node();
            if (lNode.hasFn(MFn::kBlendShape)) {
                MObjectArray lBases;
                MFnBlendShapeDeformer(lNode).getBaseObjects(lBases);
                lKey += " blend on " + (lBases.length() ? WholeTransformOf(lBases[0]) : std::string("none")) + " " + lDriven[i].partialName().str();
            } else {
                lKey += " " + lDriven[i].info().str();
            }
        }
        std::vector<double>& lOut = v.mNumbers[lKey];
        for (unsigned k = 0; k < c.numKeys(); ++k) lOut.insert(lOut.end(), {c.time(k).as(MTime::kSeconds), c.value(k)});
    }
}

// A user attribute's kind as the file keeps it: the README's table says
// that narrower numbers come back as the file's integer and real.
std::string WholeAttributeKind(MFnNumericAttribute const& pAttribute) {
    switch (pAttribute.unitType()) {
    case MFnNumericData::kBoolean: return "bool";
    case MFnNumericData::kByte:
    case MFnNumericData::kChar:
    case MFnNumericData::kShort:
    case MFnNumericData::kInt: return "integer";
    case MFnNumericData::kFloat:
    case MFnNumericData::kDouble: return "real";
    default: return pAttribute.isUsedAsColor() ? "colour" : "vector " + std::to_string(static_cast<int>(pAttribute.unitType()));
    }
}

WholeView WholeDescribe() {
    WholeView v;
    std::set<std::string> lTargets;
    for (MItDependencyNodes it(MFn::kBlendShape); !it.isDone(); it.next()) {
        MFnBlendShapeDeformer lBlend(it.thisNode());
        MObjectArray lBases, lShapes;
        MIntArray lIndices;
        lBlend.getBaseObjects(lBases);
        lBlend.weightIndexList(lIndices);
        for (unsigned b = 0; b < lBases.length(); ++b)
            for (unsigned w = 0; w < lIndices.length(); ++w) {
                lBlend.getTargets(lBases[b], lIndices[w], lShapes);
                for (unsigned t = 0; t < lShapes.length(); ++t) {
                    MDagPath p;
                    if (MDagPath::getAPathTo(lShapes[t], p)) lTargets.insert(p.fullPathName().str());
                }
            }
    }
    for (MItDag it(MItDag::kDepthFirst); !it.isDone(); it.next()) {
        MDagPath lPath;
        it.getPath(lPath);
        std::string const lName = lPath.fullPathName().str();
        if (WholeStartupCamera(lName)) continue;
        MFnDagNode lNode(lPath);
        std::string const lKind = lNode.typeName().str();
        if (lPath.node().hasFn(MFn::kShape)) {
            std::string const lParent = WholeTransformOf(lPath.node());
            if (lKind == "locator") {
                v.mLocators.insert(lParent);
                continue;
            }
            // A camera's shape and a blend-shape target's are known by
            // their transforms only (the README's table).
            bool const lTarget = lTargets.count(lName) > 0;
            v.mFacts["node " + (lKind == "camera" ? lParent + "|(camera shape)" : lTarget ? lParent + "|(target shape)" : lName)] = lKind;
            // A target's points are compared with its blend shape.
            if (lPath.node().hasFn(MFn::kMesh) && !lTarget) WholeDescribeMesh(v, lPath, lParent);
            continue;
        }
        v.mFacts["node " + lName] = lKind;
        int lOrder = 0;
        lNode.findPlug("rotateOrder").getValue(lOrder);
        v.mFacts["order " + lName] = std::to_string(lOrder);
        for (char const* a : {"translate", "rotate", "scale", "rotatePivot", "scalePivot", "rotatePivotTranslation", "scalePivotTranslation",
                              "rotateAxis", "jointOrient"}) {
            MStatus s;
            MPlug p = lNode.findPlug(a, &s);
            if (s) v.mNumbers["double " + std::string(a) + " " + lName] = WholeTriple(p);
        }
        v.mNumbers["double world " + lName] = WholeMatrix(lPath.inclusiveMatrix());
        for (unsigned i = 0; i < lNode.attributeCount(); ++i) {
            MObject lAttribute = lNode.attribute(i);
            if (lNode.attributeClass(lAttribute) != MFnDependencyNode::kLocalDynamicAttr) continue;
            MFnAttribute a(lAttribute);
            std::string const lShort = a.shortName().str();
            // The plug-in's own identifier on joints (the README's table).
            if (lShort == "vynID" || lShort == "pelloryTypeID") continue;
            MStatus s;
            MPlug p = lNode.findPlug(lAttribute, &s);
            if (!s || !p.parent().isNull()) continue;
            MFnNumericAttribute lNumeric(lAttribute, &s);
            v.mFacts["attribute " + lName + "." + lShort] = s ? WholeAttributeKind(lNumeric) : "other";
            if (p.numChildren()) v.mNumbers["double attribute " + lName + "." + lShort] = WholeTriple(p);
            else {
                double d = 0.0;
                p.getValue(d);
                v.mNumbers["double attribute " + lName + "." + lShort] = {d};
            }
        }
    }
    WholeDescribeDeformers(v);
    WholeDescribeCurves(v);
    return v;
}

// Differences of two views, one line each; a locator under a transform
// that held no shape is one.
// With pivots as nulls (pNulls), the README's table lets a node's own
// transform values move into its nulls, and the rotation of a node whose
// post-rotation went to its "__Post_" null (a rotate axis, the aim of a
// light or camera) differ, as long as every node stays where it was; the
// node whose shape went under that null gets a locator.
std::vector<std::string> WholeDifferences(WholeView const& a, WholeView const& b, bool pNulls = false) {
    std::vector<std::string> d;
    auto lMovedIntoNulls = [&](std::string const& pKey) {
        if (!pNulls || pKey.compare(0, 7, "double ") != 0) return false;
        std::string const lWhat = pKey.substr(7, pKey.find(' ', 7) - 7);
        return lWhat != "world" && lWhat != "attribute" && lWhat != "colour";
    };
    auto lTurnedByNull = [&](std::string const& pNode) {
        if (!pNulls) return false;
        auto lAxis = a.mNumbers.find("double rotateAxis " + pNode);
        bool lTurned = lAxis != a.mNumbers.end() && std::any_of(lAxis->second.begin(), lAxis->second.end(), [](double x) { return x != 0.0; });
        for (auto const& f : a.mFacts)
            if (f.first.compare(0, 5 + pNode.size() + 1, "node " + pNode + "|") == 0 && f.first.find('|', 5 + pNode.size() + 1) == std::string::npos)
                lTurned = lTurned || f.second == "camera" || f.second.find("Light") != std::string::npos;
        return lTurned;
    };
    for (auto const& f : a.mFacts) {
        auto g = b.mFacts.find(f.first);
        if (g == b.mFacts.end()) d.push_back("lost " + f.first + " = " + f.second);
        else if (g->second != f.second) d.push_back(f.first + ": " + f.second + " -> " + g->second);
    }
    for (auto const& f : b.mFacts)
        if (!a.mFacts.count(f.first)) d.push_back("added " + f.first + " = " + f.second);
    for (auto const& n : a.mNumbers) {
        auto g = b.mNumbers.find(n.first);
        if (g == b.mNumbers.end()) {
            d.push_back("lost " + n.first);
            continue;
        }
        if (lMovedIntoNulls(n.first)) continue;
        double const lTolerance = n.first.compare(0, 6, "float ") == 0 ? 1e-6 : n.first.compare(0, 7, "weight ") == 0 ? 1e-6 : 1e-9;
        // Only the world position of a node its null turns.
        size_t const lFirst = n.first.compare(0, 13, "double world ") == 0 && lTurnedByNull(n.first.substr(13)) ? 12 : 0;
        bool lSame = g->second.size() == n.second.size();
        for (size_t i = lFirst; lSame && i < n.second.size(); ++i) lSame = std::fabs(g->second[i] - n.second[i]) <= lTolerance;
        if (!lSame) d.push_back(n.first + ": " + ::testing::PrintToString(n.second) + " -> " + ::testing::PrintToString(g->second));
    }
    for (auto const& n : b.mNumbers)
        if (!a.mNumbers.count(n.first)) d.push_back("added " + n.first);
    for (std::string const& l : b.mLocators)
        if (!a.mLocators.count(l) && !lTurnedByNull(l)) d.push_back("locator added under " + l);
    for (std::string const& l : a.mLocators)
        if (!b.mLocators.count(l)) d.push_back("locator lost under " + l);
    return d;
}

// A view of a host whose pivots came back as nulls, in the names of the
// host they came from: the nulls' own entries left out, their names taken
// out of every path.
WholeView WholeWithoutPivotNulls(WholeView const& pView) {
    auto lIsNull = [](std::string const& pPart) { return pPart.find("__Pre_") != std::string::npos || pPart.find("__Post_") != std::string::npos; };
    auto lStrip = [&](std::string const& pKey, bool& pNull) {
        std::string lOut;
        pNull = false;
        size_t i = 0;
        while (i < pKey.size()) {
            size_t const lBar = pKey.find('|', i + 1);
            size_t const lEnd = std::min({lBar, pKey.find(' ', i + 1), pKey.find('.', i + 1), pKey.size()});
            std::string const lPart = pKey.substr(i, lEnd - i);
            bool const lPath = lPart[0] == '|';
            if (lPath && lIsNull(lPart)) {
                pNull = lEnd == pKey.size() || pKey[lEnd] != '|';
            } else {
                lOut += lPart;
            }
            i = lEnd;
        }
        return lOut;
    };
    WholeView v;
    bool lNull = false;
    for (auto const& f : pView.mFacts) {
        std::string const k = lStrip(f.first, lNull);
        if (!lNull) v.mFacts[k] = lStrip(f.second, lNull);
    }
    for (auto const& n : pView.mNumbers) {
        std::string const k = lStrip(n.first, lNull);
        if (!lNull) v.mNumbers[k] = n.second;
    }
    for (std::string const& l : pView.mLocators) v.mLocators.insert(lStrip(l, lNull));
    return v;
}

std::vector<std::string> WholeTakeNames(std::string const& pPath) {
    KVynSdkManager lManager;
    KVynImporter lImporter(lManager);
    std::vector<std::string> lNames;
    if (!lImporter.Initialize(pPath.c_str())) return {"(no file)"};
    for (int i = 0; i < lImporter.GetTakeCount(); ++i) lNames.push_back(lImporter.GetTakeInfo(i)->mName.ToChars());
    return lNames;
}

// The host's file with a second take: its take renamed "Walk", and "Run"
// (the scene's values, base moving from 4 to 8 over a second) added, written
// again in the host's layout, which lists takes by name.
bool WholeAddSecondTake(std::string const& pPath) {
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    {
        KVynImporter lImporter(lManager);
        if (!lImporter.Initialize(pPath.c_str()) || !lImporter.Import(*lScene, nullptr)) return false;
    }
    KVynNode* lBase = lScene->GetRootNode()->FindChild("Model::base");
    KVynTakeInfo* lWalk = lScene->GetTakeInfo("Take 001");
    if (!lBase || !lWalk || !lScene->RenameTake("Take 001", "Walk") || !lScene->CreateTake("Run")) return false;
    KVynTakeInfo lRun(*lScene->GetTakeInfo("Walk"));
    lRun.mName = "Run";
    lScene->AppendTakeInfo(lRun);
    if (!lBase->SetCurrentTakeNode("Run") || !lBase->GetCurrentTakeNode()) return false;
    KFCurve* lCurve = lBase->GetCurrentTakeNode()->GetTranslationX();
    if (!lCurve) return false;
    lCurve->KeyClear();
    vyntest::AddLinearKey(lCurve, vyntest::Seconds(0.0), 4.0f);
    vyntest::AddLinearKey(lCurve, vyntest::Seconds(1.0), 8.0f);
    KVynExporter lExporter(lManager);
    lExporter.SetFileFormat(KVynExporter::kVynBinary);
    return lExporter.Initialize(pPath.c_str()) && lExporter.Export(*lScene, nullptr);
}

class PluginWholeRoad : public loadedplugin::PluginTest {
protected:
    // The plug-in reloaded with setting 15 (pivots as nulls) as asked.
    void SetPivotsAsNulls(bool pOn) {
        ASSERT_TRUE(vesk::UnloadPlugin("vynvesk"));
        std::string const lPath = File("vynplugins6.0registry.txt");
        std::string lText = vyntest::ReadText(lPath);
        std::string const lKey = "\nkExportPivotToNull = ";
        size_t const lAt = lText.find(lKey);
        if (lAt == std::string::npos) {
            // A plug-in pinned in memory (the leak-checked builds) saves
            // nothing at unload: the one key the load then reads is enough.
            lText = "[Vesk50]" + lKey + (pOn ? "1" : "0") + "\n";
        } else {
            lText[lAt + lKey.size()] = pOn ? '1' : '0';
        }
        ASSERT_TRUE(vyntest::WriteText(lPath, lText));
        ASSERT_TRUE(vesk::LoadPlugin("vynvesk")) << LastError();
    }
    void Import(std::string const& pPath, char const* pMode, int pTake = 0) {
        Cmd(std::string("VYNImportMode -v ") + pMode);
        ASSERT_EQ(Cmd("VYNImport -f " + Lit(pPath) + " -t " + std::to_string(pTake) + " -discardChanges"), "Success") << LastError();
    }
};

struct WholeBack {
    std::string mDir;
    ~WholeBack() { (void)!chdir(mDir.c_str()); }
};

TEST_F(PluginWholeRoad, SceneComesBackInEveryModeAndLayout) {
    vyntest::TempDir lRoot;
    std::string const lA = lRoot.File("a"), lB = lRoot.File("b");
    for (std::string const& d : {lA, lB}) ASSERT_EQ(mkdir(d.c_str(), 0755), 0) << d;
    char lOld[4096];
    ASSERT_NE(getcwd(lOld, sizeof lOld), nullptr);
    WholeBack lBack{lOld};
    ASSERT_TRUE(WholeWriteImage(lA + "/skin.tif"));

    ASSERT_EQ(chdir(lA.c_str()), 0);
    size_t const lErrors = vesk::Errors().size();
    WholeBuildScene("skin.tif");
    ASSERT_EQ(vesk::Errors().size(), lErrors) << LastError();
    WholeView const lBefore = WholeDescribe();
    // The scene holds what the road is to carry.
    auto lFact = [&lBefore](std::string const& k) { return lBefore.mFacts.count(k) ? lBefore.mFacts.at(k) : "(none)"; };
    auto lNumbers = [&lBefore](std::string const& k) { return lBefore.mNumbers.count(k) ? lBefore.mNumbers.at(k) : std::vector<double>{-1.0}; };
    EXPECT_EQ(lFact("materials |body"), " skinPhong clothPhong");
    EXPECT_EQ(lFact("materials |lid"), " clothPhong");
    EXPECT_EQ(lFact("texture skinPhong"), "skinImage skin.tif exists");
    EXPECT_EQ(lFact("skin on |body"), " |base|hip |base|hip|knee |base|hip|knee|foot");
    EXPECT_EQ(lNumbers("weight skin on |body |base|hip|knee"), (std::vector<double>{0, 0.5, 0.75, 0.75, 0.5, 0}));
    EXPECT_EQ(lNumbers("weight cluster |base|grip on |body"), (std::vector<double>{0, 0.5, 3, 0.25}));
    EXPECT_EQ(lNumbers("weight blend on |lid weight 0"), (std::vector<double>{0.25}));
    EXPECT_EQ(lNumbers("keys blend on |lid w[0]").size(), 4u);
    EXPECT_EQ(lNumbers("keys knee.rotateZ").size(), 4u);
    EXPECT_EQ(lNumbers("keys base.ratio").size(), 4u);
    EXPECT_EQ(lNumbers("float normals |body").size(), 6u + 3u * 8u);  // two vertices with two normals
    EXPECT_EQ(lFact("attribute |base.tint"), "colour");
    EXPECT_EQ(lFact("node |bulb|bulbShape"), "pointLight");
    int lAttributes = 0;
    for (auto const& f : lBefore.mFacts) lAttributes += f.first.compare(0, 16, "attribute |base.") == 0;
    EXPECT_EQ(lAttributes, 7);
    // Hard edges go out by polygon vertex, split, only when asked, and
    // their points are merged back when asked.
    ASSERT_EQ(Cmd("VYNExportHardEdges -v true"), "Success") << LastError();
    ASSERT_EQ(Cmd("VYNImportHardEdges -v true"), "Success") << LastError();
    std::string const lFirst = lA + "/scene.vyn";
    ASSERT_EQ(Cmd("file -exportAll -type \"Vyn\" " + Lit(lFirst)), lFirst) << LastError();
    ASSERT_TRUE(WholeAddSecondTake(lFirst));
    ASSERT_EQ(WholeTakeNames(lFirst), (std::vector<std::string>{"Run", "Walk"}));

    for (bool lNulls : {false, true}) {
        SCOPED_TRACE(lNulls ? "pivots as nulls" : "pivots kept");
        SetPivotsAsNulls(lNulls);
        if (HasFatalFailure()) return;
        // In from the first file by a relative path.
        ASSERT_EQ(chdir(lRoot.Path().c_str()), 0);
        ASSERT_EQ(Cmd("file -f -new"), "");
        Import("a/scene.vyn", "add", 1);
        for (std::string const& l : WholeDifferences(lBefore, WholeDescribe())) ADD_FAILURE() << "first import: " << l;
        // Out to the other folder, from another current directory.
        ASSERT_EQ(chdir(lB.c_str()), 0);
        std::string const lSecond = lB + (lNulls ? "/nulls.vyn" : "/pivots.vyn");
        ASSERT_EQ(Cmd("file -exportAll -type \"Vyn\" " + Lit(lSecond)), lSecond) << LastError();
        // One take, named after the one the host's curves came from.
        EXPECT_EQ(WholeTakeNames(lSecond), (std::vector<std::string>{"Walk"}));
        for (char const* lMode : {"add", "merge", "exmerge"}) {
            SCOPED_TRACE(lMode);
            bool const lAdd = std::string(lMode) == "add";
            // A merge goes onto the scene as it was built or, with pivots
            // as nulls, as the add made it: the host then holds the nulls,
            // and the merge pairs them with its own.
            if (lAdd || !lNulls) {
                ASSERT_EQ(Cmd("file -f -new"), "");
            }
            if (!lAdd && !lNulls) {
                ASSERT_EQ(chdir(lA.c_str()), 0);
                WholeBuildScene("skin.tif");
                ASSERT_EQ(chdir(lB.c_str()), 0);
            }
            Import(lSecond, lMode);
            // A merge keeps the host's own texture, named from folder a.
            if (!lAdd && !lNulls) {
                ASSERT_EQ(chdir(lA.c_str()), 0);
            }
            WholeView const lAfter = lNulls ? WholeWithoutPivotNulls(WholeDescribe()) : WholeDescribe();
            ASSERT_EQ(chdir(lB.c_str()), 0);
            for (std::string const& l : WholeDifferences(lBefore, lAfter, lNulls)) ADD_FAILURE() << lMode << ": " << l;
        }
        if (!lNulls) continue;
        // Merged onto the scene it came from, which holds no nulls: they go
        // back into their nodes, and every node keeps its rotate axes,
        // orients, pivots and world matrix; no node is added.
        for (char const* lMode : {"merge", "exmerge"}) {
            SCOPED_TRACE(std::string("onto the built scene, ") + lMode);
            ASSERT_EQ(Cmd("file -f -new"), "");
            ASSERT_EQ(chdir(lA.c_str()), 0);
            WholeBuildScene("skin.tif");
            ASSERT_EQ(chdir(lB.c_str()), 0);
            Import(lSecond, lMode);
            ASSERT_EQ(chdir(lA.c_str()), 0);
            WholeView const lAfter = WholeDescribe();
            ASSERT_EQ(chdir(lB.c_str()), 0);
            for (std::string const& l : WholeDifferences(lBefore, lAfter)) ADD_FAILURE() << lMode << " onto the built scene: " << l;
        }
    }

    // The other take: its own keys, its name on the way out.
    ASSERT_EQ(chdir(lRoot.Path().c_str()), 0);
    ASSERT_EQ(Cmd("file -f -new"), "");
    Cmd("VYNImportMode -v add");
    ASSERT_EQ(Cmd("VYNImport -f \"a/scene.vyn\" -t 0 -discardChanges"), "Success") << LastError();
    WholeView lRun = WholeDescribe();
    EXPECT_EQ(lRun.mNumbers["keys base.translateX"], (std::vector<double>{0.0, 4.0, 1.0, 8.0}));
    std::string const lRunFile = lB + "/run.vyn";
    ASSERT_EQ(Cmd("file -exportAll -type \"Vyn\" " + Lit(lRunFile)), lRunFile) << LastError();
    EXPECT_EQ(WholeTakeNames(lRunFile), (std::vector<std::string>{"Run"}));
    for (size_t i = lErrors; i < vesk::Errors().size(); ++i) ADD_FAILURE() << "error line: " << vesk::Errors()[i];
    // A polygon without texture travels as such: nothing was left out.
    for (vesk::RecordEntry const& e : vesk::Record())
        if (e.kind == vesk::RecordEntry::kWarning && e.text.find("texture reference") != std::string::npos)
            ADD_FAILURE() << "warning line: " << e.text;
}

// ---- Nodes from a file the host did not write ------------------------------------------------

// The aimed nodes of the file the toolkit writes: a camera, a spot light and
// a directional light.
char const* const kWholeAimed[3] = {"Cam", "Beam", "Sun"};

// A file the toolkit wrote, not the host: each aimed node turned -10
// degrees about X, without pre- or post-rotation, with a child.
bool WholeWriteAimedFile(std::string const& pPath) {
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    for (int i = 0; i < 3; ++i) {
        KVynNode* lNode = lManager.CreateKVynNode(kWholeAimed[i]);
        if (i == 0) {
            lNode->SetNodeAttribute(lManager.CreateKVynCamera());
        } else {
            KVynLight* lLight = lManager.CreateKVynLight();
            lLight->SetLightType(i == 1 ? KVynLight::eSpot : KVynLight::eDirectional);
            lNode->SetNodeAttribute(lLight);
        }
        lNode->SetDefaultT(KVynVector4(2.0 * i, 1.0, -3.0, 0.0));
        lNode->SetDefaultR(KVynVector4(-10.0, 0.0, 0.0, 0.0));
        KVynNode* lChild = lManager.CreateKVynNode((std::string(kWholeAimed[i]) + "Child").c_str());
        lChild->SetNodeAttribute(lManager.CreateKVynNull());
        lChild->SetDefaultT(KVynVector4(0.0, 1.0, 0.5, 0.0));
        lNode->AddChild(lChild);
        lScene->GetRootNode()->AddChild(lNode);
    }
    if (!lScene->CreateTake("Take 001")) return false;
    KVynTakeInfo lInfo;
    lInfo.mName = "Take 001";
    lScene->SetTakeInfo(lInfo);
    KVynExporter lExporter(lManager);
    return lExporter.Initialize(pPath.c_str()) && lExporter.Export(*lScene, nullptr);
}

// The pre- and post-rotation of every aimed node of a file, and the names
// of its pivot nulls.
std::vector<std::string> WholeAimedRotations(std::string const& pPath) {
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    KVynImporter lImporter(lManager);
    if (!lImporter.Initialize(pPath.c_str()) || !lImporter.Import(*lScene, nullptr)) return {"(not read)"};
    std::vector<std::string> lOut;
    std::vector<KVynNode*> lStack{lScene->GetRootNode()};
    while (!lStack.empty()) {
        KVynNode* n = lStack.back();
        lStack.pop_back();
        for (int i = 0; i < n->GetChildCount(); ++i) lStack.push_back(n->GetChild(i));
        std::string const lName = n->GetName();
        if (lName.find("__Pre_") != std::string::npos || lName.find("__Post_") != std::string::npos) lOut.push_back("null " + lName);
        for (char const* a : kWholeAimed) {
            if (lName != std::string("Model::") + a) continue;
            for (bool lPost : {false, true}) {
                KVynVector4 const v = lPost ? n->GetPostRotation(KVynNode::kSourcePivotSet) : n->GetPreRotation(KVynNode::kSourcePivotSet);
                char lText[128];
                std::snprintf(lText, sizeof lText, "%s %s %.6f %.6f %.6f", a, lPost ? "post" : "pre", v[0] + 0.0, v[1] + 0.0, v[2] + 0.0);
                lOut.push_back(lText);
            }
        }
    }
    std::sort(lOut.begin(), lOut.end());
    return lOut;
}

// Each aimed node's rotate axis and its child's world position in the host.
std::vector<double> WholeAimedPlaces() {
    std::vector<double> v;
    for (char const* a : kWholeAimed) {
        std::vector<double> const lAxis = WholeTriple(PlugNamed(std::string(a) + ".rotateAxis"));
        v.insert(v.end(), lAxis.begin(), lAxis.end());
        MMatrix const m = PathNamed(std::string(a) + "Child").inclusiveMatrix();
        v.insert(v.end(), {m(3, 0), m(3, 1), m(3, 2)});
    }
    return v;
}

// A camera and the lights that aim, from a file the host did not write,
// go file -> host -> file -> host three times: the import turns the host's
// rotate axis to its aiming axis and the export turns it back, so every
// file holds the first file's pre- and post-rotations (none, and no pivot
// null) and every import gives the rotate axes and the children's places
// of the first; with pivots as nulls and without.
TEST_F(PluginWholeRoad, AimedNodesFromAnotherFileKeepTheirTurn) {
    std::string const lFirst = File("aimed.vyn");
    ASSERT_TRUE(WholeWriteAimedFile(lFirst));
    std::vector<std::string> const lFileBefore = WholeAimedRotations(lFirst);
    ASSERT_EQ(lFileBefore.size(), 6u);
    EXPECT_EQ(lFileBefore[0], "Beam post 0.000000 0.000000 0.000000");
    for (bool lNulls : {false, true}) {
        SCOPED_TRACE(lNulls ? "pivots as nulls" : "pivots kept");
        SetPivotsAsNulls(lNulls);
        if (HasFatalFailure()) return;
        std::string lPath = lFirst;
        std::vector<double> lPlaces;
        for (int lTrip = 1; lTrip <= 3; ++lTrip) {
            SCOPED_TRACE("trip " + std::to_string(lTrip));
            ASSERT_EQ(Cmd("file -f -new"), "");
            Cmd("VYNImportMode -v add");
            ASSERT_EQ(Cmd("VYNImport -f " + Lit(lPath) + " -discardChanges"), "Success") << LastError();
            std::vector<double> const lNow = WholeAimedPlaces();
            if (lTrip == 1) {
                lPlaces = lNow;
                // The camera aims along its rotate axis, the lights along theirs.
                EXPECT_NEAR(lNow[1], 90.0 * kWholeDegree, 1e-12);
                EXPECT_NEAR(lNow[6], 90.0 * kWholeDegree, 1e-12);
            }
            ASSERT_EQ(lNow.size(), lPlaces.size());
            for (size_t k = 0; k < lNow.size(); ++k) EXPECT_NEAR(lNow[k], lPlaces[k], 1e-9) << kWholeAimed[k / 6] << " " << k % 6;
            lPath = File("aimed" + std::to_string(lTrip) + (lNulls ? "n" : "") + ".vyn");
            ASSERT_EQ(Cmd("file -exportAll -type \"Vyn\" " + Lit(lPath)), lPath) << LastError();
            EXPECT_EQ(WholeAimedRotations(lPath), lFileBefore);
        }
    }
}

// ---- What the road says --------------------------------------------------------------------

std::vector<std::string> WholeWarningsSince(size_t pFrom) {
    std::vector<std::string> lOut;
    for (size_t i = pFrom; i < vesk::Record().size(); ++i)
        if (vesk::Record()[i].kind == vesk::RecordEntry::kWarning) lOut.push_back(vesk::Record()[i].text);
    return lOut;
}

// Embedding asked for in a layout without media section: a scene without
// textures exports without a word; one texture file is said once, counted.
TEST_F(PluginWholeRoad, EmbeddingWarnsOnlyForTextureFiles) {
    ASSERT_EQ(Cmd("VYNExportEmbeddedTextures -v true"), "Success");
    Cmd("createNode transform -n plain");
    size_t lFrom = vesk::Record().size();
    std::string const lPlain = File("plain.vyn");
    ASSERT_EQ(Cmd("file -exportAll -type \"Vyn\" " + Lit(lPlain)), lPlain) << LastError();
    EXPECT_EQ(WholeWarningsSince(lFrom), std::vector<std::string>{});

    std::string const lImage = File("wood.tif");
    ASSERT_TRUE(WholeWriteImage(lImage));
    vesktest::MakeQuadGrid("board", 1, 1, true);
    WholeShade("woodPhong", "woodSG");
    Cmd("shadingNode -at file -n woodImage");
    Cmd("setAttr -type \"string\" woodImage.fileTextureName " + Lit(lImage));
    Cmd("connectAttr woodImage.outColor woodPhong.color");
    Cmd("sets -e -forceElement woodSG board");
    lFrom = vesk::Record().size();
    std::string const lTextured = File("textured.vyn");
    ASSERT_EQ(Cmd("file -exportAll -type \"Vyn\" " + Lit(lTextured)), lTextured) << LastError();
    std::vector<std::string> const lSaid = WholeWarningsSince(lFrom);
    ASSERT_EQ(lSaid.size(), 1u) << ::testing::PrintToString(lSaid);
    EXPECT_NE(lSaid[0].find("1 texture file written as a reference"), std::string::npos) << lSaid[0];
}

std::vector<std::string> WholeSolverCall(std::vector<std::string> const& pWords, void* pData) {
    std::string lCall = "ZRACreateCharacter";
    for (std::string const& w : pWords) lCall += " " + w;
    static_cast<std::vector<std::string>*>(pData)->push_back(lCall);
    return {};
}

// An import that fails gives the host no character, whether the file
// could not be read or the host scene could not be replaced: what was read
// is not handed on.
TEST_F(PluginWholeRoad, FailedImportMakesNoCharacter) {
    std::vector<std::string> lMade;
    vesk::DefineProcedure("ZRACreateCharacter", WholeSolverCall, &lMade);
    std::string const lPath = File("hero.vyn");
    {
        KVynSdkManager lManager;
        KVynScene* lScene = lManager.CreateKVynScene();
        KVynNode* lNode = lManager.CreateKVynNode("hips");
        lNode->SetNodeAttribute(lManager.CreateKVynNull());
        lScene->GetRootNode()->AddChild(lNode);
        ASSERT_GE(lScene->CreateCharacter("Hero"), 0);
        KVynExporter lExporter(lManager);
        ASSERT_TRUE(lExporter.Initialize(lPath.c_str()) && lExporter.Export(*lScene, nullptr));
    }
    // Whole, into a new scene, the file gives the host its character.
    Cmd("VYNImportMode -v add");
    ASSERT_EQ(Cmd("file -f -new"), "");
    ASSERT_EQ(Cmd("VYNImport -f " + Lit(lPath) + " -discardChanges"), "Success") << LastError();
    ASSERT_EQ(lMade, std::vector<std::string>{"ZRACreateCharacter Hero"});
    lMade.clear();
    // A host scene with unsaved changes is not replaced in batch: the
    // import fails after a sound read.
    Cmd("createNode transform -n unsaved");
    MString lResult;
    EXPECT_FALSE(MGlobal::executeCommand(MString("VYNImport -f " + Lit(lPath)), lResult));
    EXPECT_EQ(lMade, std::vector<std::string>{});
    // Cut short, the file cannot be read.
    std::vector<uint8_t> lBytes = vyntest::ReadBytes(lPath);
    lBytes.resize(lBytes.size() / 2);
    ASSERT_TRUE(vyntest::WriteBytes(lPath, lBytes));
    EXPECT_FALSE(MGlobal::executeCommand(MString("VYNImport -f " + Lit(lPath) + " -discardChanges"), lResult));
    EXPECT_EQ(lMade, std::vector<std::string>{});
    EXPECT_NE(Cmd("ls unsaved"), "");
    vesk::RemoveProcedure("ZRACreateCharacter");
}

}  // namespace
}  // namespace vynsdk_400
