// The export's scene walk: one fixture per row of the type table, the
// camera groups, visibility through transform and shape, selection-only
// parents, user properties, and envelopes given back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "attributes/kvyncamera.h"
#include "attributes/kvynlight.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynnull.h"
#include "attributes/kvynskeleton.h"
#include "exporttest.h"
#include "host/export/kveskexportcamerainfo.h"
#include "host/export/vynveskexport.h"
#include "host/vynveskhostrestore.h"
#include "host/vynvesknode.h"
#include "host/vynveskpelloryid.h"
#include "host/vynveskuserparams.h"
#include "kernel/base/kbaselib.h"
#include "scene/kvynscene.h"
#include "scene/kvynuserproperty.h"
#include "vesk/mdgmodifier.h"
#include "vesk/mfnattribute.h"
#include "vesk/mfndependencynode.h"
#include "vesk/mfnmesh.h"
#include "vesk/mselectionlist.h"
#include "vesk/veskhost.h"
#include "vesktest.h"
#include "vesktestscene.h"

namespace vynsdk_400 {
namespace {

using vesktest::Cmd;

// Builds small host scenes from commands and function sets, exports them, and inspects the nodes
// the driver still holds. Most tests look a node up by its full host path after the export, so a
// null result can itself be the expected outcome. The table tests reset the host session at the
// start of a row, then build the scene, set identifiers or settings, and act last. The FindObject
// test writes no file: it calls the function directly and checks the host scene before and after
// the restore object goes away.
class ExportWalk : public ExportTest {
protected:
    // Exports the host scene; the driver keeps its scene for inspection.
    void Export(VynVeskExport& pExport) { ASSERT_TRUE(pExport.Export(mDir.File("walk.vyn").c_str())); }

};

// One fixture per row: what node, if any, each host object gives.
TEST_F(ExportWalk, TypeTableRows) {
    // kNone expects no node at all, while kNoAttribute expects a node whose attribute pointer is
    // null. kNull is a third case: a node that does carry a null attribute.
    enum Attr { kNone, kNoAttribute, kNull, kMesh, kSkeleton, kLight, kCamera };
    // The commands run in the order given, so a transform comes before the shape that names it
    // with -p. A row without commands checks an object that it doesn't create itself.
    struct Row {
        char const* mWhat;
        std::vector<char const*> mCommands;
        char const* mPath;  // full path of the transform
        int mId;            // identifier attribute, -1 none
        Attr mAttr;
        int mSubType;       // skeleton or light type, -1 not checked
        bool mVisible;
    } const kRows[] = {
        {"plain transform", {"createNode transform -n t"}, "|t", -1, kNull, -1, true},
        {"locator: a plain transform", {"createNode transform -n l", "createNode locator -n lShape -p l"}, "|l", -1, kNull, -1, true},
        {"ground plane", {"createNode transform -n groundPlane_transform"}, "|groundPlane_transform", -1, kNone, -1, true},
        {"joint", {"createNode joint -n j"}, "|j", -1, kSkeleton, KVynSkeleton::eLimbNode, true},
        {"id 2: root skeleton", {"createNode transform -n r"}, "|r", 2, kSkeleton, KVynSkeleton::eRoot, true},
        {"id 3", {"createNode transform -n e"}, "|e", 3, kSkeleton, 3, true},
        {"id 4: limb", {"createNode transform -n b"}, "|b", 4, kSkeleton, KVynSkeleton::eLimb, true},
        {"id 6: nothing", {"createNode transform -n six"}, "|six", 6, kNone, -1, true},
        {"ambient light", {"createNode transform -n amb", "createNode ambientLight -n ambShape -p amb"}, "|amb", -1, kNoAttribute, -1, true},
        {"point light", {"createNode transform -n pt", "createNode pointLight -n ptShape -p pt"}, "|pt", -1, kLight, KVynLightTypes::ePoint, true},
        {"spot light", {"createNode transform -n sp", "createNode spotLight -n spShape -p sp"}, "|sp", -1, kLight, KVynLightTypes::eSpot, true},
        {"directional light", {"createNode transform -n dl", "createNode directionalLight -n dlShape -p dl"}, "|dl", -1, kLight,
         KVynLightTypes::eDirectional, true},
        {"volume light: hidden point", {"createNode transform -n vl", "createNode volumeLight -n vlShape -p vl"}, "|vl", -1, kLight,
         KVynLightTypes::ePoint, false},
        {"user camera", {"createNode transform -n cam", "createNode camera -n camShape -p cam"}, "|cam", -1, kCamera, -1, true},
        {"default camera", {}, "|persp", -1, kNone, -1, true},
        {"hidden shape's transform", {"createNode transform -n hid", "createNode pointLight -n hidShape -p hid", "setAttr hid.visibility 0"},
         "|hid", -1, kLight, KVynLightTypes::ePoint, false},
    };
    for (Row const& lRow : kRows) {
        SCOPED_TRACE(lRow.mWhat);
        vesk::ResetSession();
        for (char const* c : lRow.mCommands) Cmd(c);
        // The identifier goes on the transform, so this has to follow the commands that create it.
        // Rows with -1 skip the step and are typed by their host node alone.
        if (lRow.mId >= 0) {
            MObject o = vesktest::NodeNamed(lRow.mPath);
            ASSERT_TRUE(VVSetPelloryID(o, lRow.mId));
        }
        // With a display scale of 0.5 the skeleton rows other than the root expect a limb node
        // size of 50. It is set after the reset so that the row's own export sees it.
        Cmd("jointDisplayScale 0.5");
        VynVeskExport lExport;
        Export(lExport);
        VynVeskNode* lNode = lExport.FindByPath(lRow.mPath);
        // Must come before any use of the node: these rows expect null, and the checks below
        // dereference the pointer.
        if (lRow.mAttr == kNone) {
            EXPECT_EQ(lNode, nullptr);
            continue;
        }
        ASSERT_NE(lNode, nullptr);
        // Holds because the path in each row has one component. A row with a nested transform
        // would need another expected parent.
        EXPECT_EQ(lNode->GetParent(), lExport.GetRootNode());
        EXPECT_EQ(lNode->GetVisibility(), lRow.mVisible);
        KVynNodeAttribute* a = lNode->GetNodeAttribute();
        switch (lRow.mAttr) {
        case kNoAttribute: EXPECT_EQ(a, nullptr); break;
        case kNull: EXPECT_NE(lNode->GetNull(), nullptr); break;
        case kMesh: EXPECT_NE(lNode->GetMesh(), nullptr); break;
        case kSkeleton:
            ASSERT_NE(lNode->GetSkeleton(), nullptr);
            EXPECT_EQ(lNode->GetSkeleton()->GetSkeletonType(), lRow.mSubType);
            // The size is checked for limb nodes, limbs and type 3; a root skeleton is left out of
            // the check.
            if (lRow.mSubType != KVynSkeleton::eRoot) {
                EXPECT_DOUBLE_EQ(lNode->GetSkeleton()->GetLimbNodeSize(), 50.0);
            }
            break;
        case kLight:
            ASSERT_NE(lNode->GetLight(), nullptr);
            EXPECT_EQ(lNode->GetLight()->GetLightType(), lRow.mSubType);
            // Compares two truth values, so it demands a gobo on a spot light and equally demands
            // none on point and directional lights, including the point light that a volume light
            // becomes.
            EXPECT_EQ(lNode->GetLight()->GetGobo() != nullptr, lRow.mSubType == KVynLightTypes::eSpot);
            break;
        case kCamera: EXPECT_NE(lNode->GetCamera(), nullptr); break;
        default: break;
        }
        ETransformInheritType lInherit;
        lNode->GetTransformationInheritType(lInherit);
        // The expected type hangs on the row's label, so renaming the "joint" row changes what is
        // checked. Skeletons that come from an identifier on a plain transform keep kInheritRSrs,
        // since they are no host joints.
        EXPECT_EQ(lInherit, std::string(lRow.mWhat) == "joint" ? kInheritRrs : kInheritRSrs);
    }
}

// A mesh gives a mesh node with shape index 0.
TEST_F(ExportWalk, MeshRow) {
    vesktest::MakeQuadGrid("grid", 2, 2);
    VynVeskExport lExport;
    Export(lExport);
    VynVeskNode* lNode = lExport.FindByPath("|grid");
    ASSERT_NE(lNode, nullptr);
    EXPECT_NE(lNode->GetMesh(), nullptr);
    EXPECT_EQ(lNode->GetShapeIndex(), 0);
}

// A camera inside a look-at group: a plain node for the group, the camera
// node below it, one record shared under the group's key.
TEST_F(ExportWalk, CameraGroupSharesOneRecord) {
    Cmd("createNode lookAt -n rig");
    Cmd("createNode transform -n shot -p rig");
    Cmd("createNode camera -n shotShape -p shot");
    VynVeskExport lExport;
    Export(lExport);
    VynVeskNode* lGroup = lExport.FindByPath("|rig");
    VynVeskNode* lCamera = lExport.FindByPath("|rig|shot");
    ASSERT_NE(lGroup, nullptr);
    ASSERT_NE(lCamera, nullptr);
    // The group's node is there for the hierarchy and has no attribute, unlike a plain transform,
    // which gets a null attribute.
    EXPECT_EQ(lGroup->GetNodeAttribute(), nullptr);
    EXPECT_EQ(lCamera->GetParent(), lGroup);
    // The lookup uses the group's path, yet the record points to the camera node one level below
    // and holds both the look-at and the camera object.
    KVeskExportCameraInfo* lInfo = lExport.FindCameraInfo("|rig");
    ASSERT_NE(lInfo, nullptr);
    EXPECT_EQ(lInfo->mCameraNode, lCamera);
    EXPECT_FALSE(lInfo->mLookAt.isNull());
    EXPECT_FALSE(lInfo->mCamera.isNull());
    // The shape's path is cut back to the look-at group, so "|rig|shot|shotShape" gives "|rig".
    // The walk therefore reaches the same record from the group and from the camera.
    EXPECT_EQ(CameraGroupKey("|rig|shot|shotShape"), KString("|rig"));
}

// User attributes: numeric ones become properties with the plug's value and
// soft range; a colour compound a "Color"; enums and strings nothing.
TEST_F(ExportWalk, UserAttributesBecomeProperties) {
    Cmd("createNode transform -n box");
    MObject lBox = vesktest::NodeNamed("box");
    MFnDependencyNode lFn(lBox);
    MFnNumericAttribute n;
    MObject lWeight = n.create("weight", "wt", MFnNumericData::kFloat, 1.0);
    // The function set n works on the attribute it created last, so the soft range has to be set
    // before the next create call, or it would land on another attribute.
    n.setSoftMin(0.0);
    n.setSoftMax(10.0);
    ASSERT_TRUE(lFn.addAttribute(lWeight));
    MObject lFlag = n.create("flag", "fg", MFnNumericData::kBoolean, 1.0);
    ASSERT_TRUE(lFn.addAttribute(lFlag));
    MObject lTint = n.createColor("tint", "tn");
    ASSERT_TRUE(lFn.addAttribute(lTint));
    // Numeric like "weight", yet absent from the expected names below: a numeric type alone
    // doesn't make an attribute a property.
    MObject lMental = n.create("miSamples", "mis", MFnNumericData::kInt, 2.0);
    ASSERT_TRUE(lFn.addAttribute(lMental));
    MFnEnumAttribute e;
    MObject lMode = e.create("mode", "md");
    ASSERT_TRUE(lFn.addAttribute(lMode));
    // Moves the plug away from its default of 1.0, so that the 4.5 expected later can come from
    // the plug's current value and not from the attribute's default.
    Cmd("setAttr box.wt 4.5");
    Cmd("setAttr box.tint 0.25 0.5 0.75");
    VynVeskExport lExport;
    Export(lExport);
    VynVeskNode* lNode = lExport.FindByPath("|box");
    ASSERT_NE(lNode, nullptr);
    std::vector<std::string> lNames;
    KVynUserProperty* lWeightProperty = nullptr;
    KVynUserProperty* lTintProperty = nullptr;
    for (int i = 0; i < lNode->GetPropertyCount(); ++i) {
        KVynUserProperty* p = lNode->GetProperty(i);
        // A node may hold properties that don't come from user attributes, so those without the
        // user flag are left out of the comparison.
        if (!p->GetFlag(KVynUserProperty::kUser)) continue;
        lNames.push_back(p->GetName().ToChars());
        if (lNames.back() == "wt") lWeightProperty = p;
        if (lNames.back() == "tn") lTintProperty = p;
    }
    // Comparing the whole list checks three things at once: short names are used, the order of
    // adding is kept, and neither "mis" nor "md" slipped in.
    EXPECT_EQ(lNames, (std::vector<std::string>{"wt", "fg", "tn"}));
    ASSERT_NE(lWeightProperty, nullptr);
    ASSERT_NE(lTintProperty, nullptr);
    double v = 0.0;
    lWeightProperty->GetDefaultValue(v);
    EXPECT_DOUBLE_EQ(v, 4.5);
    EXPECT_EQ(lWeightProperty->GetPropertyType(), KVynUserProperty::kReal);
    EXPECT_DOUBLE_EQ(lWeightProperty->GetMinLimit(), 0.0);
    EXPECT_DOUBLE_EQ(lWeightProperty->GetMaxLimit(), 10.0);
    EXPECT_EQ(lTintProperty->GetPropertyType(), KVynUserProperty::kColor);
    double x = 0, y = 0, z = 0;
    lTintProperty->GetDefaultValue(x, y, z);
    EXPECT_DOUBLE_EQ(x, 0.25);
    EXPECT_DOUBLE_EQ(z, 0.75);
}

// FindObject: which shape a path gives and, with the bind-pose setting,
// the skin's input geometry as the geometry to read, the shape's
// visibility following its transform's until the restore.
TEST_F(ExportWalk, FindObjectTable) {
    // Resolves a name in the current host scene. It is called again after each reset, because a
    // path from an earlier row refers to a scene that is gone.
    auto PathTo = [](char const* pName) {
        MSelectionList l;
        MDagPath p;
        l.add(pName);
        l.getDagPath(0, p);
        return p;
    };
    // mChild is the index handed to FindObject. Under "|body" index 0 is bodyShape and 1 is
    // origShape, so 2 is past the end. Rows that find nothing leave the names null, as they are
    // not compared.
    struct Row {
        char const* mWhat;
        char const* mPath;
        int mChild;
        bool mBindPose;
        bool mFound;
        char const* mShape;       // expected shape, its name
        char const* mUndeformed;  // expected geometry to read
        char const* mPoints;      // expected point source, null: none
    } const kRows[] = {
        {"transform, child 0", "|body", 0, false, true, "bodyShape", "bodyShape", nullptr},
        {"transform, second child", "|body", 1, false, true, "origShape", "origShape", nullptr},
        {"transform, child past the last", "|body", 2, false, false, nullptr, nullptr, nullptr},
        {"transform, negative child", "|body", -1, false, false, nullptr, nullptr, nullptr},
        {"shape beside a sibling", "|body|bodyShape", 0, false, true, "bodyShape", "bodyShape", nullptr},
        {"only shape of its transform", "|lone|loneShape", 0, false, false, nullptr, nullptr, nullptr},
        {"empty transform", "|empty", 0, false, false, nullptr, nullptr, nullptr},
        {"skinned, setting on", "|body", 0, true, true, "bodyShape", "origShape", "origShape"},
        {"not skinned, setting on", "|lone", 0, true, true, "loneShape", "loneShape", nullptr},
    };
    // Turns a null object into an empty string, which lets a row without a point source be
    // compared with "".
    auto Name = [](MObject const& o) { return o.isNull() ? std::string() : std::string(MFnDependencyNode(o).name().asChar()); };
    for (Row const& r : kRows) {
        SCOPED_TRACE(r.mWhat);
        vesk::ResetSession();
        MObject lBody = vesktest::MakeQuadGrid("body", 1, 1);
        MObject lOrigGrid = vesktest::MakeQuadGrid("orig", 1, 1);
        MObject lOrig = MFnMesh(MDagPath(PathTo("|orig"))).object();
        // Appends at the end, which makes origShape child 1 behind bodyShape. The false moves the
        // shape instead of instancing it under both transforms.
        MFnDagNode(lBody).addChild(lOrig, MFnDagNode::kNextPos, false);
        // Has to follow the move: deleting the transform earlier would take its shape along.
        Cmd("delete orig");
        vesktest::MakeQuadGrid("lone", 1, 1);
        Cmd("createNode transform -n empty");
        MFnDependencyNode lFn;
        MObject lSkin = lFn.create("skinCluster", "skin");
        MDGModifier m;
        // Together with the next connection this wires origShape to the skin and the skin to
        // bodyShape. That makes bodyShape the deformed result and origShape the input geometry the
        // bind-pose rows look for.
        m.connect(MFnDependencyNode(lOrig).findPlug("outMesh"), MFnDependencyNode(lSkin).findPlug("input").elementByLogicalIndex(0).child(0));
        m.connect(MFnDependencyNode(lSkin).findPlug("outputGeometry").elementByLogicalIndex(0),
                  MFnDependencyNode(vesktest::NodeNamed("bodyShape")).findPlug("inMesh"));
        // The modifier only queues the connections; nothing is wired until doIt runs.
        ASSERT_TRUE(m.doIt());
        // Hides the transform but not its shapes, so a shape read as hidden later must have taken
        // the value from its transform.
        Cmd("setAttr body.visibility 0");
        // Written for every row, true or false, so one row's setting doesn't reach the next.
        VynVeskUserParams::Instance().SetBoolParam(14, r.mBindPose);

        MDagPath lPath = PathTo(r.mPath);
        MFnDagNode lDag(lPath);
        // Starts as a failure so that the success expected below must have been set by the call.
        MStatus s(MStatus::kFailure);
        MObject lShape, lUndeformed, lPoints;
        bool lShown = false;
        {
            // Lives in an inner block so that it is destroyed before the final visibility check,
            // which expects the shape's own value back.
            VynVeskHostRestore lRestore;
            bool lFound = FindObject(nullptr, lPath, lDag, s, r.mChild, lShape, lUndeformed, lPoints, &lRestore, lShown);
            // Finding nothing is no error: the status is a success in rows that return false too.
            EXPECT_TRUE(s);
            EXPECT_EQ(lFound, r.mFound);
            if (!r.mFound) continue;
            EXPECT_EQ(Name(lShape), r.mShape);
            EXPECT_EQ(Name(lUndeformed), r.mUndeformed);
            EXPECT_EQ(Name(lPoints), r.mPoints ? r.mPoints : "");
            bool lVisible = true;
            MFnDependencyNode(lShape).findPlug("visibility").getValue(lVisible);
            EXPECT_EQ(lVisible, !r.mPoints);  // a skinned shape takes the hidden transform's visibility
        }
        bool lVisible = false;
        MFnDependencyNode(lShape).findPlug("visibility").getValue(lVisible);
        EXPECT_TRUE(lVisible);
        // The flag stays false even in the skinned row, where the shape's visibility was changed
        // for a while.
        EXPECT_FALSE(lShown);
    }
}

}  // namespace
}  // namespace vynsdk_400
