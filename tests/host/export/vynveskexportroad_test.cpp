// The export road end to end: one host scene with a namespace, user
// attributes, limits, pivots, user and weighted tangents, a shaded and
// textured animated mesh, a NURBS patch, an aimed camera and a spot light
// is exported, read back by the native reader and compared with what the
// export built and with the host; the host scene is left as found, the
// log is clean, and host names reach commands only quoted.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "attributes/kvyncamera.h"
#include "attributes/kvynlight.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynnurb.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvekey.h"
#include "exporttest.h"
#include "host/export/vynveskexport.h"
#include "host/vynvesknode.h"
#include "kernel/time/ktime.h"
#include "fronts/kvynimporter.h"
#include "scene/kvynnodelimits.h"
#include "scene/kvynscene.h"
#include "scene/kvyntakenode.h"
#include "scene/kvynuserproperty.h"
#include "vesk/mfnanimcurve.h"
#include "vesk/mfnattribute.h"
#include "vesk/mfndependencynode.h"
#include "vesk/mfntransform.h"
#include "vesk/mitdependencynodes.h"
#include "vesk/mplug.h"
#include "vesk/mselectionlist.h"
#include "vesk/munits.h"
#include "vesk/veskhost.h"
#include "vesktest.h"
#include "vesktestroad.h"
#include "vesktestscene.h"
#include "vesktestsurface.h"

namespace vynsdk_400 {
namespace {

using vesktest::Cmd;
using vesktest::CmdArray;

// Every numeric plug value and text of every node, the nodes' names and
// the selection: what "left as found" compares.
std::vector<std::string> HostState() {
    std::vector<std::string> lState = CmdArray("ls -l");
    for (std::string const& s : CmdArray("ls -sl -l")) lState.push_back("selected " + s);
    for (MItDependencyNodes it; !it.isDone(); it.next()) {
        MFnDependencyNode n(it.item());
        std::string lName = n.name().asChar();
        unsigned lCount = n.attributeCount();
        for (unsigned i = 0; i < lCount; ++i) {
            MStatus s;
            MPlug p = n.findPlug(n.attribute(i), &s);
            if (!s || p.isArray() || p.isCompound()) continue;
            double v = 0.0;
            MString t;
            if (p.getValue(v)) {
                std::ostringstream lText;
                lText.precision(17);
                lText << v;
                lState.push_back(lName + "." + p.partialName().asChar() + " " + lText.str());
            }
            else if (p.getValue(t)) lState.push_back(lName + "." + p.partialName().asChar() + " '" + t.asChar() + "'");
        }
    }
    return lState;
}

// Occurrences of pText in pCommand outside double-quoted literals.
bool Unquoted(std::string const& pCommand, std::string const& pText) {
    bool lInside = false;
    for (size_t i = 0; i < pCommand.size(); ++i) {
        char c = pCommand[i];
        if (lInside && c == '\\') {
            ++i;
            continue;
        }
        if (c == '"') {
            lInside = !lInside;
            continue;
        }
        if (!lInside && pCommand.compare(i, pText.size(), pText) == 0) return true;
    }
    return false;
}

std::string const kCameraTrio =
    "camera -centerOfInterest 5 -focalLength 35 -lensSqueezeRatio 1 -cameraScale 1 -horizontalFilmAperture 1.41732 "
    "-horizontalFilmOffset 0 -verticalFilmAperture 0.94488 -verticalFilmOffset 0 -filmFit Horizontal -overscan 1 -motionBlur 0 "
    "-shutterAngle 144 -nearClipPlane 0.01 -farClipPlane 1000 -orthographic 0 -orthographicWidth 30; objectMoveCommand; cameraMakeNode 3 \"\"";

class ExportRoad : public ExportTest {
protected:
    void BuildScene() {
        // A namespace with a chain, a user attribute, limits, pivots and
        // curves with user and weighted tangents.
        ASSERT_TRUE(vesktest::MakeRoadRig());

        // A shaded, textured mesh whose shader and placement are animated;
        // its file name would run a command if it reached one unquoted.
        vesktest::MakeRoadFloor("\"tiles\\\"; VYNCANARY; \\\".tif\"");
        MFnAnimCurve lRise;
        lRise.create(vesktest::PlugNamed("floor.translateY"));
        lRise.addKey(MTime(0.0, MTime::kSeconds), 0.0);
        lRise.addKey(MTime(2.0, MTime::kSeconds), 1.0);

        vesktest::MakeNurbsPatch("patch", 4, 5, 3, 2);
        CmdArray(kCameraTrio);
        Cmd("setAttr camera1.translateZ 10");
        Cmd("createNode transform -n spot");
        Cmd("createNode spotLight -n spotShape -p spot");
        Cmd("setAttr spotShape.intensity 2");
        Cmd("select -cl");
    }

    static KVynScene* ReadBack(KVynSdkManager& pManager, std::string const& pPath) {
        KVynImporter lImporter(pManager);
        if (!lImporter.Initialize(pPath.c_str())) return nullptr;
        KVynScene* lScene = pManager.CreateKVynScene();
        return lImporter.Import(*lScene, nullptr) ? lScene : nullptr;
    }

    // A node's name without the object-kind prefix ("Model::").
    static std::string Plain(KVynNode const* pNode) {
        if (!pNode) return std::string();
        std::string lName = pNode->GetName();
        size_t k = lName.find("::");
        return k == std::string::npos ? lName : lName.substr(k + 2);
    }

    // The keyed curves of a node's take, by channel; none without the take.
    static std::map<int, KFCurve*> Keyed(KVynNode* pNode, char const* pTake) {
        std::map<int, KFCurve*> lOut;
        if (!pNode->SetCurrentTakeNode(pTake)) return lOut;
        for (int c = 0; c < KVynTakeNode::eChannelCount; ++c) {
            KFCurve* k = pNode->GetCurrentTakeNode()->GetChannel(static_cast<KVynTakeNode::EChannel>(c));
            if (k && k->KeyGetCount() > 0) lOut[c] = k;
        }
        return lOut;
    }

    // Nodes by name below the root, without recursion.
    static std::map<std::string, KVynNode*> ByName(KVynNode* pRoot) {
        std::map<std::string, KVynNode*> lOut;
        std::vector<KVynNode*> lStack{pRoot};
        while (!lStack.empty()) {
            KVynNode* n = lStack.back();
            lStack.pop_back();
            if (n != pRoot) lOut[Plain(n)] = n;
            for (int i = 0; i < n->GetChildCount(); ++i) lStack.push_back(n->GetChild(i));
        }
        return lOut;
    }

    static void ExpectSameVector(KVynVector4 const& a, KVynVector4 const& b, char const* pWhat) {
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], 1e-9) << pWhat << " " << k;
    }

    static void ExpectSameCurve(KFCurve* a, KFCurve* b, std::string const& pWhat) {
        SCOPED_TRACE(pWhat);
        ASSERT_EQ(a == nullptr || a->KeyGetCount() == 0, b == nullptr || b->KeyGetCount() == 0);
        if (!a || a->KeyGetCount() == 0) return;
        ASSERT_EQ(a->KeyGetCount(), b->KeyGetCount());
        for (int i = 0; i < a->KeyGetCount(); ++i) {
            KFCurveKey* x = a->KeyGetPtr(i);
            KFCurveKey* y = b->KeyGetPtr(i);
            EXPECT_EQ(x->GetTime(), y->GetTime()) << i;
            EXPECT_FLOAT_EQ(x->GetValue(), y->GetValue()) << i;
            EXPECT_EQ(x->GetInterpolation(), y->GetInterpolation()) << i;
            // Tangents count only where the key is cubic: the file keeps
            // no tangent mode for constant and linear keys.
            if (x->GetInterpolation() != KFCURVE_INTERPOLATION_CUBIC) continue;
            EXPECT_EQ(x->GetTangeantMode(), y->GetTangeantMode()) << i;
            EXPECT_FLOAT_EQ(a->KeyGetLeftDerivative(i), b->KeyGetLeftDerivative(i)) << i;
            EXPECT_FLOAT_EQ(a->KeyGetRightDerivative(i), b->KeyGetRightDerivative(i)) << i;
            EXPECT_FLOAT_EQ(a->KeyGetLeftTangeantWeight(i), b->KeyGetLeftTangeantWeight(i)) << i;
            EXPECT_FLOAT_EQ(a->KeyGetRightTangeantWeight(i), b->KeyGetRightTangeantWeight(i)) << i;
        }
    }
};

TEST_F(ExportRoad, SceneReadsBackAsExported) {
    BuildScene();
    std::vector<std::string> const lBefore = HostState();
    vesk::ClearRecord();
    std::string const lFile = mDir.File("road.vyn");
    VynVeskExport e;
    ASSERT_TRUE(e.Export(lFile.c_str()));

    // The host as it was; host names only quoted in the commands run.
    EXPECT_EQ(HostState(), lBefore);
    for (std::string const& c : vesk::Commands())
        for (char const* lName : {"rig:arm", "rig:hand", "floor", "tiles", "patch", "camera1", "spot", "VYNCANARY"}) {
            EXPECT_FALSE(Unquoted(c, lName)) << c;
        }
    EXPECT_EQ(vesk::CanaryRuns(), 0u);
    std::string const lLog = LogText();
    EXPECT_EQ(lLog.find("File Export Failed."), std::string::npos) << lLog;
    EXPECT_EQ(lLog.find("not exported"), std::string::npos) << lLog;

    KVynSdkManager lManager;
    KVynScene* lRead = ReadBack(lManager, lFile);
    ASSERT_NE(lRead, nullptr);
    std::map<std::string, KVynNode*> lMine = ByName(e.GetScene()->GetRootNode());
    std::map<std::string, KVynNode*> lTheirs = ByName(lRead->GetRootNode());
    std::set<std::string> lNames, lReadNames;
    for (auto const& p : lMine) lNames.insert(p.first);
    for (auto const& p : lTheirs) lReadNames.insert(p.first);
    ASSERT_EQ(lNames, lReadNames);
    for (char const* lExpected : {"rig:arm", "rig:hand", "floor", "patch", "camera1_group", "camera1", "camera1_aim", "camera1_up", "spot"})
        EXPECT_EQ(lNames.count(lExpected), 1u) << lExpected;

    for (auto const& p : lMine) {
        SCOPED_TRACE(p.first);
        KVynNode* a = p.second;
        KVynNode* b = lTheirs[p.first];
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(Plain(a->GetParent()), Plain(b->GetParent()));
        // A node without attribute is written as a null.
        if (!a->GetNodeAttribute()) {
            EXPECT_TRUE(!b->GetNodeAttribute() || b->GetNodeAttribute()->GetAttributeType() == KVynNodeAttribute::eNull);
        } else {
            ASSERT_NE(b->GetNodeAttribute(), nullptr);
            EXPECT_EQ(a->GetNodeAttribute()->GetAttributeType(), b->GetNodeAttribute()->GetAttributeType());
        }
        KVynVector4 x, y;
        ExpectSameVector(a->GetDefaultT(x), b->GetDefaultT(y), "T");
        ExpectSameVector(a->GetDefaultR(x), b->GetDefaultR(y), "R");
        ExpectSameVector(a->GetDefaultS(x), b->GetDefaultS(y), "S");
        ExpectSameVector(a->GetRotationPivot(KVynNode::kSourcePivotSet), b->GetRotationPivot(KVynNode::kSourcePivotSet), "rotation pivot");
        ExpectSameVector(a->GetScalingPivot(KVynNode::kSourcePivotSet), b->GetScalingPivot(KVynNode::kSourcePivotSet), "scaling pivot");
        ExpectSameVector(a->GetPreRotation(KVynNode::kSourcePivotSet), b->GetPreRotation(KVynNode::kSourcePivotSet), "pre-rotation");
        ExpectSameVector(a->GetPostRotation(KVynNode::kSourcePivotSet), b->GetPostRotation(KVynNode::kSourcePivotSet), "post-rotation");
        for (KVynNodeLimits::ELimitType t : {KVynNodeLimits::kTranslation, KVynNodeLimits::kRotation, KVynNodeLimits::kScaling}) {
            EXPECT_EQ(a->GetLimits().GetEnable(t), b->GetLimits().GetEnable(t)) << t;
            ExpectSameVector(a->GetLimits().GetMin(t), b->GetLimits().GetMin(t), "limit min");
            ExpectSameVector(a->GetLimits().GetMax(t), b->GetLimits().GetMax(t), "limit max");
        }
        EXPECT_EQ(Plain(a->GetTarget()), Plain(b->GetTarget()));
        EXPECT_EQ(Plain(a->GetTargetUp()), Plain(b->GetTargetUp()));
        std::map<int, KFCurve*> lKeysA = Keyed(a, "Take 001"), lKeysB = Keyed(b, "Take 001");
        ASSERT_EQ(lKeysA.size(), lKeysB.size());
        for (auto const& c : lKeysA) ExpectSameCurve(c.second, lKeysB[c.first], "channel " + std::to_string(c.first));
    }

    // The patch whole: orders, counts, knots and every control point.
    KVynNurb* lPatch = lTheirs["patch"]->GetNurb();
    KVynNurb* lMinePatch = lMine["patch"]->GetNurb();
    ASSERT_NE(lPatch, nullptr);
    ASSERT_NE(lMinePatch, nullptr);
    EXPECT_EQ(lPatch->GetUOrder(), 3u);  // the host's V degree 2
    EXPECT_EQ(lPatch->GetVOrder(), 4u);
    ASSERT_EQ(lPatch->GetUCount(), 5);
    ASSERT_EQ(lPatch->GetVCount(), 4);
    for (int i = 0; i < lPatch->GetUKnotCount(); ++i) EXPECT_DOUBLE_EQ(lPatch->GetUKnotVector()[i], lMinePatch->GetUKnotVector()[i]);
    for (int i = 0; i < lPatch->GetVKnotCount(); ++i) EXPECT_DOUBLE_EQ(lPatch->GetVKnotVector()[i], lMinePatch->GetVKnotVector()[i]);
    for (int i = 0; i < 20; ++i)
        for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(lPatch->GetControlPoints()[i][k], lMinePatch->GetControlPoints()[i][k]) << i;
    EXPECT_EQ(lPatch->GetUStep(), 4);

    // Against the host: namespace, limits, pivots, tangents, the aimed camera, the light.
    KVynNode* lArm = lTheirs["rig:arm"];
    EXPECT_TRUE(lArm->GetLimits().GetEnable(KVynNodeLimits::kTranslation));
    EXPECT_DOUBLE_EQ(lArm->GetLimits().GetMin(KVynNodeLimits::kTranslation)[0], -1.0);
    EXPECT_DOUBLE_EQ(lArm->GetLimits().GetMax(KVynNodeLimits::kRotation)[1], 45.0);
    EXPECT_DOUBLE_EQ(lArm->GetRotationPivot(KVynNode::kSourcePivotSet)[2], 3.0);
    ASSERT_TRUE(lArm->SetCurrentTakeNode("Take 001"));
    ASSERT_TRUE(lTheirs["rig:hand"]->SetCurrentTakeNode("Take 001"));
    KFCurve* lX = lArm->GetCurrentTakeNode()->GetTranslationX();
    MFnAnimCurve lHostX(vesktest::PlugNamed("rig:arm.translateX"));
    KFCurve* lZ = lTheirs["rig:hand"]->GetCurrentTakeNode()->GetEulerRotationZ();
    MFnAnimCurve lHostZ(vesktest::PlugNamed("rig:hand.rotateZ"));
    ASSERT_NE(lX, nullptr);
    ASSERT_NE(lZ, nullptr);
    // Copied key by key: the user tangent and the weight (12 frames of a
    // 1.5 s segment at 24 fps) as set.
    ASSERT_EQ(lX->KeyGetCount(), 3);
    EXPECT_EQ(lX->KeyGetPtr(1)->GetTangeantMode(), static_cast<unsigned>(KFCURVE_TANGEANT_USER));
    ASSERT_EQ(lZ->KeyGetCount(), 2);
    // Weights are kept to four decimals.
    EXPECT_NEAR(lZ->KeyGetRightTangeantWeight(0), 0.5 / 4.5, 1e-4);
    EXPECT_NEAR(lZ->KeyGetLeftTangeantWeight(1), 0.25 / 4.5, 1e-4);
    for (double t : {0.3, 0.5, 1.25, 1.8}) {
        KTime k;
        k.SetSecondDouble(t);
        EXPECT_NEAR(lX->Evaluate(k), lHostX.evaluate(MTime(t, MTime::kSeconds)), 1e-3) << t;
        if (t < 1.5) {
            EXPECT_NEAR(lZ->Evaluate(k), lHostZ.evaluate(MTime(t, MTime::kSeconds)) * 57.29577951308232, 1e-2) << t;
        }
    }
    KVynNode* lCamera = lTheirs["camera1"];
    ASSERT_NE(lCamera->GetCamera(), nullptr);
    ASSERT_NE(lCamera->GetTarget(), nullptr);
    EXPECT_EQ(Plain(lCamera->GetTarget()), "camera1_aim");
    ASSERT_NE(lCamera->GetTargetUp(), nullptr);
    EXPECT_EQ(Plain(lCamera->GetTargetUp()), "camera1_up");
    ASSERT_NE(lTheirs["spot"]->GetLight(), nullptr);
    EXPECT_EQ(lTheirs["spot"]->GetLight()->GetLightType(), KVynLightTypes::eSpot);
    KVynUserProperty* lPower = nullptr;
    for (int i = 0; i < lArm->GetPropertyCount(); ++i) {
        KVynUserProperty* p = lArm->GetProperty(i);
        if (std::string(p->GetName().ToChars()) == "pw") lPower = p;
    }
    EXPECT_NE(lPower, nullptr);

    // The floor: a mesh with its material and its texture in a layer.
    KVynMesh* lFloor = lTheirs["floor"]->GetMesh();
    ASSERT_NE(lFloor, nullptr);
    EXPECT_EQ(lFloor->GetControlPointsCount(), 9);
    EXPECT_GE(lFloor->GetMaterialCount(0), 1);
    EXPECT_GE(lFloor->GetTextureCount(0), 1);
}


// A failure injected at the first call of each kind the export makes (every
// API call name and command word of a clean run): the export ends either
// way, and the host scene is as it was.
TEST_F(ExportRoad, FailuresLeaveTheHostAsFound) {
    BuildScene();
    std::vector<std::string> const lBefore = HostState();
    std::set<std::string> lKinds;
    vesk::ClearRecord();
    {
        VynVeskExport e;
        ASSERT_TRUE(e.Export(mDir.File("clean.vyn").c_str()));
    }
    for (vesk::RecordEntry const& r : vesk::Record()) {
        if (r.kind == vesk::RecordEntry::kApi) lKinds.insert(r.text);
        if (r.kind == vesk::RecordEntry::kCommand) lKinds.insert(r.word);
    }
    ASSERT_GT(lKinds.size(), 20u);
    // Counting goes on and faults still fire with the record off.
    vesk::SetRecording(false);
    for (std::string const& lKind : lKinds) {
        SCOPED_TRACE(lKind);
        vesk::FailNth(lKind, 1);
        {
            VynVeskExport e;
            e.Export(mDir.File("failed.vyn").c_str());
        }
        vesk::ClearFaults();
        EXPECT_EQ(HostState(), lBefore);
    }
    vesk::SetRecording(true);
}

}  // namespace
}  // namespace vynsdk_400
