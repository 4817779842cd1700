// Host to file to host through the loaded plug-in only: a scene of
// transforms, joints with identifiers, a locator, a mesh with its own
// normals and two UV sets, a NURBS patch and a namespace is exported
// through the translator, and imported back in each mode; what the host
// holds afterwards is compared with the original, node by node.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "host/vynveskhostinterface.h"
#include "nativeio/kvynimporter.h"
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
#include "vesk/mplug.h"
#include "vesk/mselectionlist.h"
#include "vesk/munits.h"
#include "vesk/veskhost.h"
#include "vesktest.h"
#include "vesktestscene.h"
#include "vesktestsurface.h"

namespace vynsdk_400 {
namespace {

using vesktest::Cmd;
using vesktest::CmdArray;

#if defined(__SANITIZE_ADDRESS__)
#define VYN_ROUNDTRIP_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VYN_ROUNDTRIP_LEAK_CHECKED 1
#endif
#endif

// Under the leak checker the plug-in stays mapped after unloading, so that
// its process-wide singletons are not taken for leaks.
void PinPluginWhenLeakChecked() {
#ifdef VYN_ROUNDTRIP_LEAK_CHECKED
    static void* sPinned = dlopen(VYN_PLUGIN_FILE, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    ASSERT_NE(sPinned, nullptr) << dlerror();
#endif
}

MObject NodeOf(std::string const& pName) {
    MSelectionList l;
    MObject o;
    if (l.add(pName.c_str())) l.getDependNode(0, o);
    return o;
}

MPlug PlugOf(std::string const& pName) {
    MSelectionList l;
    MPlug p;
    if (l.add(pName.c_str())) l.getPlug(0, p);
    return p;
}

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
    MFnDependencyNode n(NodeOf(pNode));
    MFnNumericAttribute a;
    MObject lAttribute = a.create("pelloryTypeID", "vynID", MFnNumericData::kShort, 0.0);
    ASSERT_TRUE(n.addAttribute(lAttribute));
    ASSERT_TRUE(PlugOf(pNode + ".pelloryTypeID").setValue(pId));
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

class PluginRoundTrip : public vesktest::VeskTest {
protected:
    void SetUp() override {
        ASSERT_EQ(symlink(VYN_PLUGIN_FILE, (mSession.PluginDir() + "/vynvesk.so").c_str()), 0);
        PinPluginWhenLeakChecked();
        ASSERT_TRUE(vesk::LoadPlugin("vynvesk")) << LastError();
        Cmd("VYNImportShowUI -v false");
        Cmd("VYNExportShowUI -v false");
    }
    void TearDown() override {
        vesk::SetBatchMode(false);
        if (!vesk::LoadedPlugins().empty()) vesk::UnloadPlugin("vynvesk");
    }
    std::string File(std::string const& pName) const { return mSession.PluginDir() + "/" + pName; }
    static std::string Lit(std::string const& pText) { return QuoteForCommand(pText.c_str()).ToChars(); }
    static std::string LastError() { return vesk::Errors().empty() ? std::string() : vesk::Errors().back(); }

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
        lMove.create(PlugOf("rig:body.translateX"));
        lMove.addKey(MTime(0.0, MTime::kSeconds), 1.0);
        lMove.addKey(MTime(2.0, MTime::kSeconds), 5.0);
        Cmd("select -cl");
    }

    std::string Export(std::string const& pName) {
        std::string const lPath = File(pName);
        EXPECT_EQ(Cmd("file -exportAll -type \"Vyn\" " + Lit(lPath)), lPath) << LastError();
        return lPath;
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
    // back marked as one; a bare transform went out as a null and comes
    // back as a locator; the rest as they were.
    std::map<std::string, NodeView> lWant = lOriginal;
    NodeView& lBody = lWant.at("|rig:body");
    ASSERT_EQ(lBody.mText, "transform id0");
    lBody.mText += " [locator]";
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
    for (std::string const& n : kNodes) lObjects.push_back(NodeOf(n));

    // The merge through the translator, the exclusive merge through the
    // import window's choice and button.
    struct Case {
        char const* mMode;
        char const* mWindowChoice;
    } const kCases[] = {{"merge", nullptr}, {"exmerge", nullptr}, {"add", "VYNIMPORTEXCLUSIVEMERGE"}, {"add", "VYNIMPORTMERGE"}};
    for (Case const& c : kCases) {
        SCOPED_TRACE(std::string(c.mMode) + " " + (c.mWindowChoice ? c.mWindowChoice : ""));
        if (!c.mWindowChoice) {
            Import(lPath, c.mMode);
        } else {
            Cmd(std::string("VYNImportMode -v ") + c.mMode);
            Cmd("VYNImportShowUI -v true");
            ASSERT_EQ(Cmd("VYNImport -f " + Lit(lPath)), "");
            ASSERT_TRUE(vesk::WindowShown("VYNIMPORTWINDOW"));
            Cmd(std::string("radioCollection -e -select ") + c.mWindowChoice + " VYNIMPORTMODECOLLECTION");
            EXPECT_TRUE(vesk::PressButton("VYNIMPORTBUTTON")) << LastError();
            EXPECT_FALSE(vesk::ControlExists("VYNIMPORTWINDOW"));
            Cmd("VYNImportShowUI -v false");
        }
        EXPECT_EQ(DagCount(), lNodes);
        ExpectSameView(lOriginal, HostView());
        EXPECT_TRUE(CmdArray("ls rig:body1").empty());
        EXPECT_TRUE(CmdArray("ls floor1").empty());
        for (size_t i = 0; i < kNodes.size(); ++i) EXPECT_TRUE(NodeOf(kNodes[i]) == lObjects[i]) << kNodes[i];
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

}  // namespace
}  // namespace vynsdk_400
