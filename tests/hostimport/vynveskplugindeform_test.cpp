// Deformers and characters through the loaded plug-in only: a mesh
// smooth-skinned to a joint chain, a mesh held by a relative cluster whose
// handle has a parent, a mesh with a blend shape of two keyed weights, and
// a host character of the solver's procedures go out through the
// translator, are read back by the native reader, and come back in each
// import mode; the log and the settings file are checked on the way.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "attributes/kvyngeometry.h"
#include "attributes/kvynlink.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynshape.h"
#include "attributes/kvynmaterial.h"
#include "character/kvyncharacter.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvekey.h"
#include "scene/kvyntakenode.h"
#include "host/vynveskhostinterface.h"
#include "kernel/math/kvynmatrix.h"
#include "kernel/math/kvynxmatrix.h"
#include "fronts/kvynimporter.h"
#include "scene/kvynnode.h"
#include "scene/kvynpose.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/support/testsupport.h"
#include "vesk/mdagpath.h"
#include "vesk/mfnanimcurve.h"
#include "vesk/mfnblendshapedeformer.h"
#include "vesk/mfncomponent.h"
#include "vesk/mfndependencynode.h"
#include "vesk/mfngeometryfilter.h"
#include "vesk/mfnmatrixdata.h"
#include "vesk/mfnmesh.h"
#include "vesk/mfnset.h"
#include "vesk/mitdag.h"
#include "vesk/mfndagnode.h"
#include "vesk/mitdependencynodes.h"
#include "vesk/mplug.h"
#include "vesk/mselectionlist.h"
#include "vesk/munits.h"
#include "vesk/veskhost.h"
#include "loadedplugin.h"
#include "vesktest.h"
#include "vesktestscene.h"
#include "vesktestskin.h"

namespace vynsdk_400 {
namespace {

using vesktest::Cmd;
using vesktest::CmdArray;
using vesktest::NodeNamed;
using vesktest::PathNamed;
using vesktest::PlugNamed;

std::vector<double> MatrixOfDeformPlug(MPlug const& pPlug) {
    MObject lData;
    std::vector<double> v;
    if (!pPlug.getValue(lData)) return v;
    MStatus s;
    MMatrix m = MFnMatrixData(lData).matrix(&s);
    if (!s) return v;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) v.push_back(m(i, j));
    return v;
}

std::vector<double> MatrixValues(KVynMatrix const& pMatrix) {
    std::vector<double> v;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) v.push_back(pMatrix.Get(i, j));
    return v;
}

std::vector<double> MatrixValues(KVynXMatrix const& pMatrix) {
    double const* d = pMatrix;
    return std::vector<double>(d, d + 16);
}

std::string DagNameOf(MObject const& pNode) {
    MDagPath p;
    if (!MDagPath::getAPathTo(pNode, p)) return MFnDependencyNode(pNode).name().str();
    return p.fullPathName().str();
}

// The transform above a shape, by full path.
std::string TransformOfShape(MObject const& pShape) {
    MDagPath p;
    if (!MDagPath::getAPathTo(pShape, p)) return std::string();
    p.pop();
    return p.fullPathName().str();
}

// What the host holds of deformation, as the file carries it: facts as
// text, matrices (to 1e-9) and weights (to 1e-6) as numbers, by key.
// Deformer nodes are known by what they deform and by what drives them,
// not by their names.
struct DeformView {
    std::vector<std::string> mFacts;
    std::map<std::string, std::vector<double>> mMatrices;
    std::map<std::string, std::vector<double>> mWeights;  // skin and cluster weights, blend-shape target points
    std::map<std::string, std::vector<double>> mCurves;   // blend-shape weight keys: time, value, slope out
};

// Keys of a plug's curve as (seconds, value, slope out) but the last
// key's slope; the plug's value alone without a curve.
std::vector<double> DeformCurveOf(MPlug const& pPlug) {
    MStatus s;
    MFnAnimCurve c(pPlug, &s);
    if (!s) {
        double lValue = 0.0;
        pPlug.getValue(lValue);
        return {lValue};
    }
    return loadedplugin::KeysOfCurve(c);
}

DeformView DescribeDeformation() {
    DeformView v;
    for (MItDependencyNodes it(MFn::kSkinCluster); !it.isDone(); it.next()) {
        MFnSkinCluster lSkin(it.thisNode());
        MObjectArray lOutputs;
        lSkin.getOutputGeometry(lOutputs);
        for (unsigned g = 0; g < lOutputs.length(); ++g) {
            std::string const lKey = "skin " + TransformOfShape(lOutputs[g]);
            MDagPath lShape;
            MDagPath::getAPathTo(lOutputs[g], lShape);
            MDagPathArray lInfluences;
            lSkin.influenceObjects(lInfluences);
            std::string lFact = lKey + " influences";
            for (unsigned i = 0; i < lInfluences.length(); ++i) {
                std::string const lJoint = lInfluences[i].fullPathName().str();
                lFact += " " + lJoint;
                unsigned const lIndex = lSkin.indexForInfluenceObject(lInfluences[i]);
                v.mMatrices[lKey + " bindPreMatrix " + lJoint] = MatrixOfDeformPlug(lSkin.findPlug("bindPreMatrix").elementByLogicalIndex(lIndex));
                MDoubleArray w;
                lSkin.getWeights(lShape, MObject::kNullObj, lIndex, w);
                v.mWeights[lKey + " weights " + lJoint] = std::vector<double>(w.items().begin(), w.items().end());
            }
            v.mFacts.push_back(lFact);
            v.mMatrices[lKey + " geomMatrix"] = MatrixOfDeformPlug(lSkin.findPlug("geomMatrix"));
        }
    }
    for (MItDependencyNodes it(MFn::kCluster); !it.isDone(); it.next()) {
        MFnDependencyNode lCluster(it.thisNode());
        // The weighted node: a handle's transform, else the node whose
        // world matrix feeds the cluster.
        MPlugArray lHandles;
        lCluster.findPlug("clusterXforms").connectedTo(lHandles, true, false);
        if (lHandles.length() == 0) lCluster.findPlug("matrix").connectedTo(lHandles, true, false);
        std::string lHandle = "none";
        MDagPath lWeighted;
        if (lHandles.length() && MDagPath::getAPathTo(lHandles[0].node(), lWeighted))
            lHandle = lHandles[0].node().hasFn(MFn::kClusterHandle) ? TransformOfShape(lHandles[0].node()) : lWeighted.fullPathName().str();
        bool lRelative = false;
        lCluster.findPlug("relative").getValue(lRelative);
        MPlug lOutputs = lCluster.findPlug("outputGeometry");
        for (unsigned e = 0; e < lOutputs.numElements(); ++e) {
            MPlug lOutput = lOutputs.elementByPhysicalIndex(e);
            MPlugArray lFed;
            lOutput.connectedTo(lFed, false, true);
            std::string const lKey = "cluster " + lHandle + " on " + (lFed.length() ? TransformOfShape(lFed[0].node()) : std::string("none"));
            v.mFacts.push_back(lKey + (lRelative ? " relative" : " not relative"));
            MPlug lWeights = lCluster.findPlug("weightList").elementByLogicalIndex(lOutput.logicalIndex()).child(0);
            std::vector<int> lHeld;
            lWeights.getExistingArrayAttributeIndices(lHeld);
            std::vector<double>& lOut = v.mWeights[lKey];
            for (int h : lHeld) {
                double w = 0.0;
                lWeights.elementByLogicalIndex(static_cast<unsigned>(h)).getValue(w);
                lOut.push_back(h);
                lOut.push_back(w);
            }
        }
    }
    for (MItDependencyNodes it(MFn::kBlendShape); !it.isDone(); it.next()) {
        MFnBlendShapeDeformer lBlend(it.thisNode());
        MObjectArray lBases;
        lBlend.getBaseObjects(lBases);
        MIntArray lIndices;
        lBlend.weightIndexList(lIndices);
        MPlug lWeights = lBlend.findPlug("weight");
        for (unsigned b = 0; b < lBases.length(); ++b)
            for (unsigned w = 0; w < lIndices.length(); ++w) {
                MPlug lElement = lWeights.elementByLogicalIndex(static_cast<unsigned>(lIndices[w]));
                std::string const lKey = "blend on " + TransformOfShape(lBases[b]) + " weight " + lElement.name().str();
                MObjectArray lTargets;
                lBlend.getTargets(lBases[b], lIndices[w], lTargets);
                std::string lFact = lKey + " targets";
                for (unsigned t = 0; t < lTargets.length(); ++t) {
                    std::string const lTarget = TransformOfShape(lTargets[t]);
                    bool lVisible = true;
                    PlugNamed(lTarget + ".visibility").getValue(lVisible);
                    lFact += " " + lTarget + (lVisible ? "" : " (hidden)");
                    MPointArray lPoints;
                    MFnMesh(lTargets[t]).getPoints(lPoints);
                    std::vector<double>& lOut = v.mWeights[lKey + " points of " + lTarget];
                    for (unsigned k = 0; k < lPoints.length(); ++k) {
                        lOut.push_back(lPoints[k].x);
                        lOut.push_back(lPoints[k].y);
                        lOut.push_back(lPoints[k].z);
                    }
                }
                v.mFacts.push_back(lFact);
                v.mCurves[lKey] = DeformCurveOf(lElement);
            }
    }
    for (MItDependencyNodes it(MFn::kDagPose); !it.isDone(); it.next()) {
        MFnDependencyNode lPose(it.thisNode());
        bool lBind = false;
        lPose.findPlug("bindPose").getValue(lBind);
        std::string lFact = std::string("pose") + (lBind ? " bind" : "");
        MPlug lMembers = lPose.findPlug("members");
        std::vector<int> lIndices;
        lMembers.getExistingArrayAttributeIndices(lIndices);
        for (int i : lIndices) {
            MPlugArray lSources;
            lMembers.elementByLogicalIndex(static_cast<unsigned>(i)).connectedTo(lSources, true, false);
            if (!lSources.length()) continue;
            std::string const lMember = DagNameOf(lSources[0].node());
            lFact += " " + lMember;
            v.mMatrices["pose world " + lMember] = MatrixOfDeformPlug(lPose.findPlug("worldMatrix").elementByLogicalIndex(static_cast<unsigned>(i)));
            v.mMatrices["pose local " + lMember] = MatrixOfDeformPlug(lPose.findPlug("xformMatrix").elementByLogicalIndex(static_cast<unsigned>(i)));
        }
        v.mFacts.push_back(lFact);
    }
    // Every transform but the host's cameras: its shapes and local matrix.
    for (MItDag it(MItDag::kDepthFirst, MFn::kTransform); !it.isDone(); it.next()) {
        MDagPath lPath;
        it.getPath(lPath);
        MFnDagNode lNode(lPath);
        std::string lFact = lPath.fullPathName().str() + " " + lNode.typeName().str();
        bool lCamera = false;
        for (unsigned c = 0; c < lNode.childCount(); ++c) {
            MObject lChild = lNode.child(c);
            if (!lChild.hasFn(MFn::kShape)) continue;
            lCamera = lCamera || lChild.hasFn(MFn::kCamera);
            lFact += " [" + MFnDependencyNode(lChild).typeName().str() + "]";
        }
        if (lCamera) continue;
        v.mFacts.push_back(lFact);
        v.mMatrices["local " + lPath.fullPathName().str()] = MatrixOfDeformPlug(lNode.findPlug("matrix"));
    }
    std::sort(v.mFacts.begin(), v.mFacts.end());
    return v;
}

void ExpectNearByKey(std::map<std::string, std::vector<double>> const& pWant, std::map<std::string, std::vector<double>> const& pGot,
                     double pTolerance) {
    std::vector<std::string> lWantKeys, lGotKeys;
    for (auto const& e : pWant) lWantKeys.push_back(e.first);
    for (auto const& e : pGot) lGotKeys.push_back(e.first);
    ASSERT_EQ(lGotKeys, lWantKeys);
    for (auto const& e : pWant) {
        std::vector<double> const& g = pGot.at(e.first);
        ASSERT_EQ(g.size(), e.second.size()) << e.first;
        for (size_t i = 0; i < g.size(); ++i) EXPECT_NEAR(g[i], e.second[i], pTolerance) << e.first << " value " << i;
    }
}

void ExpectSameDeformation(DeformView const& pWant, DeformView const& pGot) {
    EXPECT_EQ(pGot.mFacts, pWant.mFacts);
    ExpectNearByKey(pWant.mMatrices, pGot.mMatrices, 1e-9);
    ExpectNearByKey(pWant.mWeights, pGot.mWeights, 1e-6);
    // Curves as the curve round trips hold them: relative 1e-5.
    std::vector<std::string> lWantKeys, lGotKeys;
    for (auto const& e : pWant.mCurves) lWantKeys.push_back(e.first);
    for (auto const& e : pGot.mCurves) lGotKeys.push_back(e.first);
    ASSERT_EQ(lGotKeys, lWantKeys);
    for (auto const& e : pWant.mCurves) {
        std::vector<double> const& g = pGot.mCurves.at(e.first);
        ASSERT_EQ(g.size(), e.second.size()) << e.first;
        for (size_t i = 0; i < g.size(); ++i) EXPECT_NEAR(g[i], e.second[i], 1e-5 * (1.0 + std::fabs(e.second[i]))) << e.first << " value " << i;
    }
}

// Every numeric and text plug of every node, and the node list: what
// "left as found" compares.
std::vector<std::string> DeformHostState() {
    std::vector<std::string> lState = CmdArray("ls -l");
    for (MItDependencyNodes it; !it.isDone(); it.next()) {
        MFnDependencyNode n(it.item());
        std::string const lName = n.name().str();
        for (unsigned i = 0; i < n.attributeCount(); ++i) {
            MStatus s;
            MPlug p = n.findPlug(n.attribute(i), &s);
            if (!s || p.isArray() || p.isCompound()) continue;
            double d = 0.0;
            MString t;
            char lText[40];
            if (p.getValue(d)) {
                std::snprintf(lText, sizeof lText, "%.17g", d);
                lState.push_back(lName + "." + p.partialName().str() + " " + lText);
            } else if (p.getValue(t)) {
                lState.push_back(lName + "." + p.partialName().str() + " '" + t.str() + "'");
            }
        }
    }
    return lState;
}

// ---- The solver ---------------------------------------------------------------------------

// The host's character solver, as test-defined procedures: characters
// by index in the order they were made, each with its node links by
// address ("-lti t -li l"); queries and set commands alike address them by
// that index.
struct DeformSolver {
    struct Character {
        std::string mName;
        std::map<std::string, std::string> mLinks;
        std::map<std::string, std::string> mOffsets;
        int mCharacterized = 0;
    };
    std::vector<Character> mCharacters;
};

std::string SolverWord(std::vector<std::string> const& pWords, char const* pFlag) {
    for (size_t i = 0; i + 1 < pWords.size(); ++i)
        if (pWords[i] == pFlag) return pWords[i + 1];
    return std::string();
}

DeformSolver::Character* SolverCharacter(std::vector<std::string> const& pWords, void* pData) {
    DeformSolver* s = static_cast<DeformSolver*>(pData);
    std::string const lIndex = SolverWord(pWords, "-ci");
    char* lEnd = nullptr;
    long const i = std::strtol(lIndex.c_str(), &lEnd, 10);
    if (lIndex.empty() || *lEnd || i < 0 || static_cast<size_t>(i) >= s->mCharacters.size()) return nullptr;
    return &s->mCharacters[static_cast<size_t>(i)];
}

std::string SolverAddress(std::vector<std::string> const& pWords) {
    return "-lti " + SolverWord(pWords, "-lti") + " -li " + SolverWord(pWords, "-li");
}

void DefineDeformSolver(DeformSolver& pSolver) {
    vesk::DefineProcedure("ZRACreateCharacter", [](std::vector<std::string> const& w, void* d) -> std::vector<std::string> {
        DeformSolver::Character c;
        c.mName = w.empty() ? std::string() : w[0];
        static_cast<DeformSolver*>(d)->mCharacters.push_back(c);
        return {};
    }, &pSolver);
    vesk::DefineProcedure("ZRASetCharacterNodeLink", [](std::vector<std::string> const& w, void* d) -> std::vector<std::string> {
        if (DeformSolver::Character* c = SolverCharacter(w, d)) c->mLinks[SolverAddress(w)] = SolverWord(w, "-nn");
        return {};
    }, &pSolver);
    vesk::DefineProcedure("ZRASetCharacterNodeLinkTRS", [](std::vector<std::string> const& w, void* d) -> std::vector<std::string> {
        DeformSolver::Character* c = SolverCharacter(w, d);
        if (!c) return {};
        std::string lText;
        for (size_t i = 6; i < w.size(); ++i) lText += (i > 6 ? " " : "") + w[i];
        c->mOffsets[SolverAddress(w)] = lText;
        return {};
    }, &pSolver);
    vesk::DefineProcedure("ZRACharacterize", [](std::vector<std::string> const& w, void* d) -> std::vector<std::string> {
        if (DeformSolver::Character* c = SolverCharacter(w, d)) ++c->mCharacterized;
        return {};
    }, &pSolver);
    vesk::DefineProcedure("ZRAGetCharacterCount", [](std::vector<std::string> const&, void* d) -> std::vector<std::string> {
        return {std::to_string(static_cast<DeformSolver*>(d)->mCharacters.size())};
    }, &pSolver);
    vesk::DefineProcedure("ZRAGetCharacterName", [](std::vector<std::string> const& w, void* d) -> std::vector<std::string> {
        DeformSolver::Character* c = SolverCharacter(w, d);
        return c ? std::vector<std::string>{c->mName} : std::vector<std::string>{};
    }, &pSolver);
    vesk::DefineProcedure("ZRAGetCharacterNodeLink", [](std::vector<std::string> const& w, void* d) -> std::vector<std::string> {
        DeformSolver::Character* c = SolverCharacter(w, d);
        if (!c) return {};
        auto lIt = c->mLinks.find(SolverAddress(w));
        return lIt == c->mLinks.end() ? std::vector<std::string>{} : std::vector<std::string>{lIt->second};
    }, &pSolver);
}

// The solver's address of a grouped node id.
std::string DeformAddress(int pId) {
    ECharacterGroupId lGroup = 0;
    int lIndex = 0;
    if (!KVynCharacter::GetCharacterGroupIndexByElement(static_cast<ECharacterNodeId>(pId), lGroup, lIndex)) return "-lti 0 -li 0";
    return "-lti " + std::to_string(lGroup + 1) + " -li " + std::to_string(lIndex);
}

// The links an import sends for the fixture's character: the nodes by name.
std::map<std::string, std::string> HeroLinksBack() {
    return {{DeformAddress(1), "body_j0"}, {DeformAddress(2), "body_j1"}, {DeformAddress(67), "arm"}};
}

// ---- The fixture ---------------------------------------------------------------------------

class PluginDeform : public loadedplugin::PluginTest {
protected:
    void SetUp() override {
        loadedplugin::PluginTest::SetUp();
        if (HasFatalFailure()) return;
        DefineDeformSolver(mSolver);
    }
    // Every key of the face's weight curves set to 0.5.
    static void DamageBlendWeights() {
        for (MItDependencyNodes it(MFn::kBlendShape); !it.isDone(); it.next()) {
            MFnBlendShapeDeformer lBlend(it.thisNode());
            MIntArray lIndices;
            lBlend.weightIndexList(lIndices);
            for (unsigned w = 0; w < lIndices.length(); ++w) {
                MFnAnimCurve c(lBlend.findPlug("weight").elementByLogicalIndex(static_cast<unsigned>(lIndices[w])));
                for (unsigned k = 0; k < c.numKeys(); ++k) ASSERT_TRUE(c.setValue(k, 0.5));
            }
        }
    }

    // A 3 x 1 grid "body" bound to the chain body_j0 .. body_j2 with
    // weights shared between neighbours, the chain bent and the body moved
    // after binding; a 2 x 1 grid "lid" held by the relative cluster
    // "gripCluster" of the handle "grip" under "arm"; a 2 x 1 grid "face"
    // with a blend shape; the character "Hero" on three nodes.
    void BuildScene() {
        ASSERT_EQ(vesktest::MakeSkinnedGrid("body", 3, 1, 3), "skinCluster1");
        MFnSkinCluster lSkin(NodeNamed("skinCluster1"));
        MDagPath const lShape = PathNamed("bodyShape");
        // Eight points, x = 0..3 twice, each shared by two joints; weights
        // a float does not hold exactly among them.
        MFnSingleIndexedComponent c;
        MObject lAll = c.create(MFn::kSingleIndexedComponent);
        c.setCompleteData(8);
        MIntArray lInfluences;
        for (int i = 0; i < 3; ++i) lInfluences.append(i);
        double const kByX[4][3] = {{0.7, 0.3, 0.0}, {0.6, 0.4, 0.0}, {0.0, 2.0 / 3.0, 1.0 / 3.0}, {0.0, 0.55, 0.45}};
        MDoubleArray lWeights;
        for (int p = 0; p < 8; ++p)
            for (int j = 0; j < 3; ++j) lWeights.append(kByX[p % 4][j]);
        ASSERT_TRUE(lSkin.setWeights(lShape, lAll, lInfluences, lWeights, false));
        Cmd("setAttr body_j1.rotateZ 30");
        Cmd("setAttr body_j2.rotateY -20");
        Cmd("setAttr body.translateZ 5");

        vesktest::MakeQuadGrid("lid", 2, 1, false);
        Cmd("setAttr lid.translateX 6");
        Cmd("createNode transform -n arm");
        Cmd("setAttr arm.translate 6 2 0");
        Cmd("createNode transform -n grip -p arm");
        Cmd("setAttr grip.translateY 1");
        EXPECT_EQ(CmdArray("cluster -n gripCluster -rel -bf -bs 1.0 -wn grip grip"), (std::vector<std::string>{"gripCluster", "grip"}));
        MSelectionList lMembers;
        for (int v = 0; v < 4; ++v) lMembers.add(("lid.vtx[" + std::to_string(v) + "]").c_str());
        ASSERT_TRUE(MFnSet(NodeNamed("gripClusterSet")).addMembers(lMembers));
        Cmd("percent -v 0.5 gripCluster lid.vtx[0:2]");
        // More digits than the import's weight commands carry.
        Cmd("percent -v 0.3333333333333333 gripCluster lid.vtx[3]");

        // A blend shape on "face" with two hidden targets on sparse weights
        // (frown 1, smile 3), both weights keyed.
        vesktest::MakeQuadGrid("face", 2, 1, false);
        Cmd("setAttr face.translateX -6");
        MObject const lBase = NodeNamed("faceShape");
        MFnBlendShapeDeformer lBlend;
        ASSERT_FALSE(lBlend.create(lBase).isNull());
        struct Target {
            char const* mName;
            int mWeight;
            double mLift[3];
        } const kTargets[] = {{"smile", 3, {0.0, 1.0, 0.0}}, {"frown", 1, {0.5, -1.0, 0.25}}};
        for (Target const& t : kTargets) {
            MFnDagNode lDag;
            MObject lTransform = lDag.create("transform", t.mName);
            MFnMesh lTarget;
            ASSERT_FALSE(lTarget.copy(lBase, lTransform).isNull());
            MPointArray lPoints;
            lTarget.getPoints(lPoints);
            for (unsigned i = 0; i < lPoints.length(); ++i) {
                lPoints[i].x += t.mLift[0] * i;
                lPoints[i].y += t.mLift[1];
                lPoints[i].z += t.mLift[2] / 3.0;
            }
            ASSERT_TRUE(lTarget.setPoints(lPoints));
            ASSERT_TRUE(lBlend.addTarget(lBase, t.mWeight, lTarget.object(), 1.0));
            Cmd(std::string("setAttr ") + t.mName + ".visibility 0");
        }
        std::string const lBlendName = lBlend.name().str();
        MFnAnimCurve lSmile, lFrown;
        lSmile.create(PlugNamed(lBlendName + ".weight[3]"));
        lSmile.addKey(MTime(0.0, MTime::kSeconds), 0.0);
        lSmile.addKey(MTime(1.0, MTime::kSeconds), 1.0);
        lSmile.addKey(MTime(2.0, MTime::kSeconds), 0.35);
        lFrown.create(PlugNamed(lBlendName + ".weight[1]"));
        lFrown.addKey(MTime(0.0, MTime::kSeconds), 0.25, MFnAnimCurve::kTangentLinear, MFnAnimCurve::kTangentLinear);
        lFrown.addKey(MTime(2.0, MTime::kSeconds), 0.75, MFnAnimCurve::kTangentLinear, MFnAnimCurve::kTangentLinear);

        DeformSolver::Character lHero;
        lHero.mName = "Hero";
        lHero.mLinks[DeformAddress(1)] = "body_j0";
        lHero.mLinks[DeformAddress(2)] = "|body_j0|body_j1";
        lHero.mLinks[DeformAddress(67)] = "arm";
        mSolver.mCharacters.push_back(lHero);
        Cmd("select -cl");
    }

    // The file's one take, with its animation: a file of one take read
    // without a take named brings no animation.
    static void Import(std::string const& pPath, char const* pMode) {
        Cmd(std::string("VYNImportMode -v ") + pMode);
        EXPECT_EQ(Cmd("VYNImport -f " + Lit(pPath) + " -t 0"), "Success") << LastError();
    }
    static KVynScene* ReadBack(KVynSdkManager& pManager, std::string const& pPath) {
        KVynImporter lImporter(pManager);
        if (!lImporter.Initialize(pPath.c_str())) return nullptr;
        KVynScene* lScene = pManager.CreateKVynScene();
        return lImporter.Import(*lScene, nullptr) ? lScene : nullptr;
    }

    DeformSolver mSolver;
};

// The link of a geometry driven by the node of that plain name; null if none.
KVynLink* DeformLinkOf(KVynNode* pNode, char const* pDriver, int pMode) {
    KVynGeometry* g = pNode ? pNode->GetGeometry() : nullptr;
    for (int i = 0; g && i < g->GetLinkCount(); ++i) {
        KVynLink* l = g->GetLink(i);
        if (l->GetLink() && std::string(l->GetLink()->GetName()) == std::string("Model::") + pDriver && l->GetLinkMode() == pMode) return l;
    }
    return nullptr;
}

KVynNode* DeformSceneNode(KVynScene* pScene, char const* pName) {
    return pScene->GetRootNode()->FindChild((std::string("Model::") + pName).c_str(), true, false);
}

void ExpectNearValues(std::vector<double> const& pGot, std::vector<double> const& pWant, double pTolerance, std::string const& pWhat) {
    ASSERT_EQ(pGot.size(), pWant.size()) << pWhat;
    for (size_t i = 0; i < pGot.size(); ++i) EXPECT_NEAR(pGot[i], pWant[i], pTolerance) << pWhat << " value " << i;
}

// The host's world matrix of a node.
std::vector<double> DeformWorldMatrix(char const* pName) { return MatrixOfDeformPlug(PlugNamed(std::string(pName) + ".worldMatrix[0]")); }

// The export road: the file read back by the toolkit's own reader holds
// every link with the host's weights and matrices, the bind pose, the
// blend shape's shapes and weights, and the solver's character; the host
// is left as it was.
TEST_F(PluginDeform, ExportReadsBackAsTheHostHoldsIt) {
    BuildScene();
    std::vector<std::string> const lBefore = DeformHostState();
    std::string const lPath = Export("deform.vyn");
    EXPECT_EQ(DeformHostState(), lBefore);
    ASSERT_EQ(mSolver.mCharacters.size(), 1u);

    KVynSdkManager lManager;
    KVynScene* lScene = ReadBack(lManager, lPath);
    ASSERT_NE(lScene, nullptr);

    // The skin: one link per joint, the host's weights above 0.001, the
    // joints' bind-pose matrices and the geometry matrix at binding.
    KVynNode* lBody = DeformSceneNode(lScene, "body");
    ASSERT_NE(lBody, nullptr);
    ASSERT_NE(lBody->GetMesh(), nullptr);
    EXPECT_EQ(lBody->GetMesh()->GetLinkCount(), 3);
    MFnSkinCluster lSkin(NodeNamed("skinCluster1"));
    MDagPath const lShape = PathNamed("bodyShape");
    std::vector<double> const lGeom = MatrixOfDeformPlug(lSkin.findPlug("geomMatrix"));
    MObject const lPose = NodeNamed("bindPose1");
    ASSERT_FALSE(lPose.isNull());
    char const* const kJoints[] = {"body_j0", "body_j1", "body_j2"};
    char const* const kJointPaths[] = {"|body_j0", "|body_j0|body_j1", "|body_j0|body_j1|body_j2"};
    for (int j = 0; j < 3; ++j) {
        SCOPED_TRACE(kJoints[j]);
        KVynLink* l = DeformLinkOf(lBody, kJoints[j], KVynLink::kLinkNormalize);
        ASSERT_NE(l, nullptr);
        MDoubleArray w;
        ASSERT_TRUE(lSkin.getWeights(lShape, MObject::kNullObj, lSkin.indexForInfluenceObject(PathNamed(kJointPaths[j])), w));
        std::vector<double> lWant, lGot;
        for (unsigned p = 0; p < w.length(); ++p)
            if (static_cast<float>(w[p]) > 0.001) lWant.push_back(p), lWant.push_back(w[p]);
        for (int i = 0; i < l->GetControlPointIndicesCount(); ++i) lGot.push_back(l->GetControlPointIndices()[i]), lGot.push_back(l->GetControlPointWeights()[i]);
        ExpectNearValues(lGot, lWant, 1e-7, "weights");
        KVynXMatrix m;
        l->GetTransformMatrix(m);
        ExpectNearValues(MatrixValues(m), lGeom, 1e-12, "geometry matrix");
        // The bind matrix: the pose's, not where the joint stands now.
        l->GetTransformLinkMatrix(m);
        std::vector<double> const lBind = MatrixOfDeformPlug(MFnDependencyNode(lPose).findPlug("worldMatrix").elementByLogicalIndex(static_cast<unsigned>(j)));
        ExpectNearValues(MatrixValues(m), lBind, 1e-12, "bind matrix");
        if (j > 0) {
            std::vector<double> const lNow = DeformWorldMatrix(kJoints[j]);
            double lApart = 0.0;
            for (size_t k = 0; k < lNow.size(); ++k) lApart = std::max(lApart, std::fabs(lNow[k] - lBind[k]));
            EXPECT_GT(lApart, 0.1);
        }
    }

    // One bind pose: the geometry at binding and the three joints.
    ASSERT_EQ(lScene->GetPoseCount(), 1);
    KVynPose* p = lScene->GetPose(0);
    EXPECT_TRUE(p->IsBindPose());
    EXPECT_STREQ(p->GetName(), "Pose::skinCluster1");
    ASSERT_EQ(p->GetCount(), 4);
    ASSERT_GE(p->Find("Model::body"), 0);
    ExpectNearValues(MatrixValues(p->GetMatrix(p->Find("Model::body"))), lGeom, 1e-12, "pose body");
    for (int j = 0; j < 3; ++j) {
        int const e = p->Find((std::string("Model::") + kJoints[j]).c_str());
        ASSERT_GE(e, 0) << kJoints[j];
        ExpectNearValues(MatrixValues(p->GetMatrix(e)),
                         MatrixOfDeformPlug(MFnDependencyNode(lPose).findPlug("worldMatrix").elementByLogicalIndex(static_cast<unsigned>(j))), 1e-12,
                         std::string("pose ") + kJoints[j]);
    }

    // The cluster: one additive link on its handle's transform, relative,
    // every held weight, the handle's parent as associate model.
    KVynNode* lLid = DeformSceneNode(lScene, "lid");
    ASSERT_NE(lLid, nullptr);
    ASSERT_NE(lLid->GetMesh(), nullptr);
    ASSERT_EQ(lLid->GetMesh()->GetLinkCount(), 1);
    KVynLink* c = DeformLinkOf(lLid, "grip", KVynLink::kLinkAdditive);
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->GetUserData().ToChars(), "WeightedRelativeCluster");
    std::vector<double> lCluster;
    for (int i = 0; i < c->GetControlPointIndicesCount(); ++i) lCluster.push_back(c->GetControlPointIndices()[i]), lCluster.push_back(c->GetControlPointWeights()[i]);
    ExpectNearValues(lCluster, {0, 0.5, 1, 0.5, 2, 0.5, 3, 0.3333333333333333}, 0.0, "cluster weights");
    ASSERT_NE(c->GetAssociateModel(), nullptr);
    EXPECT_STREQ(c->GetAssociateModel()->GetName(), "Model::arm");
    KVynXMatrix m;
    c->GetTransformLinkMatrix(m);
    ExpectNearValues(MatrixValues(m), DeformWorldMatrix("grip"), 1e-12, "handle matrix");
    c->GetTransformMatrix(m);
    ExpectNearValues(MatrixValues(m), DeformWorldMatrix("lid"), 1e-12, "lid matrix");
    c->GetTransformAssociateModelMatrix(m);
    ExpectNearValues(MatrixValues(m), DeformWorldMatrix("arm"), 1e-12, "associate matrix");

    // The blend shape: one shape per weight in index order, named after the
    // weight, holding its target's points; the weights in percent, keyed
    // in the animation take, their values now in the default take. The
    // targets travel only as shapes.
    KVynNode* lFace = DeformSceneNode(lScene, "face");
    ASSERT_NE(lFace, nullptr);
    KVynGeometry* lFaceGeometry = lFace->GetGeometry();
    ASSERT_NE(lFaceGeometry, nullptr);
    ASSERT_EQ(lFaceGeometry->GetShapeCount(), 2);
    EXPECT_EQ(DeformSceneNode(lScene, "smile"), nullptr);
    EXPECT_EQ(DeformSceneNode(lScene, "frown"), nullptr);
    struct Shape {
        char const* mName;
        std::vector<double> mKeys;  // seconds, percent, ...
        double mNow;
    } const kShapes[] = {{"frown", {0, 25, 2, 75}, 25}, {"smile", {0, 0, 1, 100, 2, 35}, 0}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(kShapes[i].mName);
        EXPECT_STREQ(lFaceGeometry->GetShapeName(i), kShapes[i].mName);
        KVynShape* lShape = lFaceGeometry->GetShape(i);
        ASSERT_NE(lShape, nullptr);
        MPointArray lPoints;
        MFnMesh(PathNamed(kShapes[i].mName)).getPoints(lPoints);
        ASSERT_EQ(lShape->GetControlPointsCount(), static_cast<int>(lPoints.length()));
        for (unsigned k = 0; k < lPoints.length(); ++k) {
            KVynVector4 const& q = lShape->GetControlPoints()[k];
            EXPECT_NEAR(q[0], lPoints[k].x, 1e-12) << k;
            EXPECT_NEAR(q[1], lPoints[k].y, 1e-12) << k;
            EXPECT_NEAR(q[2], lPoints[k].z, 1e-12) << k;
        }
        ASSERT_TRUE(lFace->SetCurrentTakeNode("Default"));
        KFCurve* lNow = lFaceGeometry->GetShapeChannel(lFace->GetCurrentTakeNode(), i);
        ASSERT_NE(lNow, nullptr);
        EXPECT_NEAR(lNow->GetValue(), kShapes[i].mNow, 1e-5);
        ASSERT_TRUE(lFace->SetCurrentTakeNode("Take 001"));
        KFCurve* lKeys = lFaceGeometry->GetShapeChannel(lFace->GetCurrentTakeNode(), i);
        ASSERT_NE(lKeys, nullptr);
        std::vector<double> lGot;
        for (int k = 0; k < lKeys->KeyGetCount(); ++k) lGot.push_back(lKeys->KeyGetPtr(k)->GetTime().GetSecondDouble()), lGot.push_back(lKeys->KeyGetPtr(k)->GetValue());
        ExpectNearValues(lGot, kShapes[i].mKeys, 1e-4, "keys");
    }

    // The character, its links to the scene's nodes by id.
    ASSERT_EQ(lScene->GetCharacterCount(), 1);
    KVynCharacter* lHero = lScene->GetCharacter(0);
    EXPECT_STREQ(lHero->GetName(), "Constraint::Hero");
    std::map<int, std::string> lLinks;
    for (int id = 0; id < KVynCharacter::kCharacterNodeCount; ++id) {
        KVynCharacterLink l;
        if (lHero->GetCharacterLink(id, &l) && l.mNode) lLinks[id] = l.mNode->GetName();
    }
    EXPECT_EQ(lLinks, (std::map<int, std::string>{{1, "Model::body_j0"}, {2, "Model::body_j1"}, {67, "Model::arm"}}));
}

// The links, weights, poses and character links a file holds, by name:
// what two exports of the same scene must share.
struct DeformFile {
    std::map<std::string, std::vector<double>> mWeights;   // per geometry and driver: index, weight, ...
    std::map<std::string, std::vector<double>> mMatrices;  // link and pose matrices
    std::vector<std::string> mFacts;                       // link modes, hints, associates, character links
};

DeformFile DescribeFile(KVynScene* pScene) {
    DeformFile f;
    std::vector<KVynNode*> lStack{pScene->GetRootNode()};
    while (!lStack.empty()) {
        KVynNode* n = lStack.back();
        lStack.pop_back();
        for (int i = 0; i < n->GetChildCount(); ++i) lStack.push_back(n->GetChild(i));
        KVynGeometry* g = n->GetGeometry();
        for (int i = 0; g && i < g->GetLinkCount(); ++i) {
            KVynLink* l = g->GetLink(i);
            std::string const lKey = std::string(n->GetName()) + " by " + (l->GetLink() ? l->GetLink()->GetName() : "none");
            f.mFacts.push_back(lKey + " mode " + std::to_string(l->GetLinkMode()) + " hint '" + l->GetUserData().ToChars() + "' associate " +
                               (l->GetAssociateModel() ? l->GetAssociateModel()->GetName() : "none"));
            std::vector<double>& w = f.mWeights[lKey];
            for (int k = 0; k < l->GetControlPointIndicesCount(); ++k) w.push_back(l->GetControlPointIndices()[k]), w.push_back(l->GetControlPointWeights()[k]);
            KVynXMatrix m;
            l->GetTransformMatrix(m);
            f.mMatrices[lKey + " transform"] = MatrixValues(m);
            l->GetTransformLinkMatrix(m);
            f.mMatrices[lKey + " link"] = MatrixValues(m);
            if (l->GetAssociateModel()) {
                l->GetTransformAssociateModelMatrix(m);
                f.mMatrices[lKey + " associate"] = MatrixValues(m);
            }
        }
    }
    for (int p = 0; p < pScene->GetPoseCount(); ++p) {
        KVynPose* lPose = pScene->GetPose(p);
        f.mFacts.push_back(std::string(lPose->GetName()) + (lPose->IsBindPose() ? " bind" : " rest") + " of " + std::to_string(lPose->GetCount()));
        for (int i = 0; i < lPose->GetCount(); ++i)
            f.mMatrices[std::string(lPose->GetName()) + " " + lPose->GetNodeName(i).ToChars()] = MatrixValues(lPose->GetMatrix(i));
    }
    for (int c = 0; c < pScene->GetCharacterCount(); ++c) {
        KVynCharacter* lCharacter = pScene->GetCharacter(c);
        for (int id = 0; id < KVynCharacter::kCharacterNodeCount; ++id) {
            KVynCharacterLink l;
            if (lCharacter->GetCharacterLink(id, &l) && l.mNode)
                f.mFacts.push_back(std::string(lCharacter->GetName()) + " " + std::to_string(id) + " " + l.mNode->GetName());
        }
    }
    std::sort(f.mFacts.begin(), f.mFacts.end());
    return f;
}

// Host to file to host into a new scene: the skin with its influences,
// weights and bind matrices, its bind pose, the cluster with its handle
// and weights, the blend shape with its targets and weight curves, every
// transform and the character come back; exported again, the file holds
// what the first one held.
TEST_F(PluginDeform, NewSceneGetsTheDeformersBack) {
    BuildScene();
    DeformView const lOriginal = DescribeDeformation();
    std::string const lPath = Export("deform.vyn");
    // A new scene holds no character.
    ASSERT_EQ(Cmd("file -f -new"), "");
    mSolver.mCharacters.clear();
    Import(lPath, "add");

    // Bare transforms come back bare.
    ExpectSameDeformation(lOriginal, DescribeDeformation());
    // The import sends cluster weights with six decimals: a third comes
    // back as 0.333333, inside the round trip's 1e-6.
    {
        MPlugArray lHeld;
        PlugNamed("grip.worldMatrix[0]").connectedTo(lHeld, false, true);
        ASSERT_EQ(lHeld.length(), 1u);
        double w = 0.0;
        ASSERT_TRUE(MFnDependencyNode(lHeld[0].node()).findPlug("weightList").elementByLogicalIndex(0).child(0).elementByLogicalIndex(3).getValue(w));
        EXPECT_EQ(w, 0.333333);
    }
    // The cluster binds at its handle's matrix.
    MPlugArray lClusters;
    PlugNamed("grip.worldMatrix[0]").connectedTo(lClusters, false, true);
    ASSERT_EQ(lClusters.length(), 1u);
    MMatrix const lBindPre = MFnMatrixData([&] {
        MObject o;
        MFnDependencyNode(lClusters[0].node()).findPlug("bindPreMatrix").getValue(o);
        return o;
    }()).matrix();
    std::vector<double> const lHandle = DeformWorldMatrix("grip");
    MMatrix lHandleMatrix;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) lHandleMatrix(static_cast<unsigned>(i), static_cast<unsigned>(j)) = lHandle[static_cast<size_t>(i * 4 + j)];
    MMatrix const lProduct = lBindPre * lHandleMatrix;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(lProduct(static_cast<unsigned>(i), static_cast<unsigned>(j)), i == j ? 1.0 : 0.0, 1e-12) << i << j;

    // The character: made once, its links sent with default offsets, then
    // characterized; known by the name the solver gave it.
    ASSERT_EQ(mSolver.mCharacters.size(), 1u);
    DeformSolver::Character const& lHero = mSolver.mCharacters[0];
    EXPECT_EQ(lHero.mName, "Hero");
    EXPECT_EQ(lHero.mCharacterized, 1);
    EXPECT_EQ(lHero.mLinks, HeroLinksBack());
    for (auto const& o : lHero.mOffsets) EXPECT_EQ(o.second, "-t 0 0 0 -r 0 0 0 -s 1 1 1") << o.first;
    EXPECT_EQ(lHero.mOffsets.size(), 3u);

    // Out again: what the file holds is what the first file held.
    std::string const lAgain = Export("again.vyn");
    KVynSdkManager lManager;
    KVynScene* lFirst = ReadBack(lManager, lPath);
    KVynScene* lSecond = ReadBack(lManager, lAgain);
    ASSERT_NE(lFirst, nullptr);
    ASSERT_NE(lSecond, nullptr);
    DeformFile const a = DescribeFile(lFirst), b = DescribeFile(lSecond);
    EXPECT_EQ(b.mFacts, a.mFacts);
    ExpectNearByKey(a.mMatrices, b.mMatrices, 1e-9);
    ExpectNearByKey(a.mWeights, b.mWeights, 1e-6);
}


// Into the scene the file came from, the merge and the exclusive merge pair
// every node: no deformer is made twice or changed, the skin keeps its
// weights and matrices, the blend shape its targets, its weights getting
// the file's curves by name. The exclusive merge into an empty scene makes
// nothing. The file's character is the host's own of that name: it takes
// the links again and no second one is made; a scene without it gets it.
TEST_F(PluginDeform, MergeModesKeepTheDeformers) {
    BuildScene();
    DeformView const lOriginal = DescribeDeformation();
    std::string const lPath = Export("deform.vyn");
    std::vector<std::string> const lNodes = CmdArray("ls -l");
    for (char const* lMode : {"merge", "exmerge"}) {
        SCOPED_TRACE(lMode);
        ASSERT_EQ(mSolver.mCharacters.size(), 1u);
        // The weights' keys changed in the host: the merge pairs the file's
        // shapes with the host's weights by name (they sit at 1 and 3, not
        // at the file's shape indices 0 and 1) and gives the keys back.
        DamageBlendWeights();
        ASSERT_NE(DescribeDeformation().mCurves, lOriginal.mCurves);
        Import(lPath, lMode);
        ExpectSameDeformation(lOriginal, DescribeDeformation());
        // Nothing made (limit values the merge may rewrite are not compared).
        EXPECT_EQ(CmdArray("ls -l"), lNodes);
        ASSERT_EQ(mSolver.mCharacters.size(), 1u);
        EXPECT_EQ(mSolver.mCharacters[0].mName, "Hero");
        EXPECT_EQ(mSolver.mCharacters[0].mLinks, HeroLinksBack());
    }
    EXPECT_EQ(mSolver.mCharacters[0].mCharacterized, 2);
    ASSERT_EQ(Cmd("file -f -new"), "");
    mSolver.mCharacters.clear();
    std::vector<std::string> const lEmpty = CmdArray("ls");
    Import(lPath, "exmerge");
    EXPECT_EQ(CmdArray("ls"), lEmpty);
    ASSERT_EQ(mSolver.mCharacters.size(), 1u);
    // No host node to link: the character is made and characterized bare.
    EXPECT_TRUE(mSolver.mCharacters.back().mLinks.empty());
    EXPECT_EQ(mSolver.mCharacters.back().mCharacterized, 1);
}


size_t DeformCount(std::string const& pText, std::string const& pPart) {
    size_t n = 0;
    for (size_t k = pText.find(pPart); k != std::string::npos; k = pText.find(pPart, k + 1)) ++n;
    return n;
}

// The log: a clean export and import of the deformers write no warning;
// joints without bind pose are logged one by one on export, and the file
// without a pose is logged by the imports that make or merge nodes. The
// settings the option commands set are saved when the plug-in unloads.
TEST_F(PluginDeform, LogAndSettingsFiles) {
    BuildScene();
    std::string const lLogFile = File("vynvesklog.txt");
    std::string const lPath = Export("deform.vyn");
    EXPECT_EQ(vyntest::ReadText(lLogFile).find("File Export"), std::string::npos);
    ASSERT_EQ(Cmd("file -f -new"), "");
    Import(lPath, "add");
    std::string lLog = vyntest::ReadText(lLogFile);
    EXPECT_EQ(DeformCount(lLog, "File import: " + lPath + "\n"), 1u) << lLog;
    for (char const* lWord : {"Warning", "warning", "rror", "BindPose", "ignored", "skin", "cluster", "singular", "not found", "blend shape"})
        EXPECT_EQ(lLog.find(lWord), std::string::npos) << lWord << "\n" << lLog;

    // The imported skin without its bind pose.
    Cmd("delete bindPose1");
    std::string const lBare = Export("bare.vyn");
    lLog = vyntest::ReadText(lLogFile);
    EXPECT_EQ(DeformCount(lLog, "File Export : " + lBare + "\n"), 1u) << lLog;
    for (char const* lJoint : {" / body_j0N", " / body_j0 / body_j1N", " / body_j0 / body_j1 / body_j2N"}) {
        EXPECT_EQ(DeformCount(lLog, std::string("VYN Export Warning: Could not retrieve bind pose for object : ") + lJoint +
                                        "o bind poses in the hierarchy containing the object will be exported.\n"),
                  1u)
            << lJoint << "\n" << lLog;
    }
    {
        KVynSdkManager lManager;
        KVynScene* lScene = ReadBack(lManager, lBare);
        ASSERT_NE(lScene, nullptr);
        EXPECT_EQ(lScene->GetPoseCount(), 0);
        KVynNode* lBody = DeformSceneNode(lScene, "body");
        ASSERT_NE(lBody, nullptr);
        ASSERT_NE(lBody->GetMesh(), nullptr);
        EXPECT_EQ(lBody->GetMesh()->GetLinkCount(), 3);
    }
    char const kNoPose[] = "\tThis .vyn file does not contain a BindPose section. \n\tExecuting the command 'Go to Bind Pose' may not give the expected results.\n";
    struct Case {
        char const* mMode;
        size_t mWarnings;
    } const kCases[] = {{"merge", 1}, {"exmerge", 0}};
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.mMode);
        size_t const lBefore = DeformCount(vyntest::ReadText(lLogFile), kNoPose);
        Import(lBare, c.mMode);
        EXPECT_EQ(DeformCount(vyntest::ReadText(lLogFile), kNoPose), lBefore + c.mWarnings);
    }

    Cmd("VYNImportMode -v merge");
    ASSERT_TRUE(vesk::UnloadPlugin("vynvesk"));
#ifndef VYN_LOADED_PLUGIN_LEAK_CHECKED
    std::string const lSettings = vyntest::ReadText(File("vynplugins6.0registry.txt"));
    for (char const* lLine : {"[Vesk50]\n", "\nkImportLoadMode = kMerge\n", "\nkExportBindPose = 1\n", "\nkExportSkins = 1\n", "\nkImportSkins = 1\n",
                              "\nkExportShapes = 1\n", "\nkImportShapes = 1\n", "\nkImportShowUI = 0\n", "\nkExportShowUI = 0\n"})
        EXPECT_NE(lSettings.find(lLine), std::string::npos) << lLine << lSettings;
#endif
}

}  // namespace
}  // namespace vynsdk_400
