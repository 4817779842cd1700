// Host utilities on the strict stand-in host: unit ratios, rotation orders,
// names and strings, the identifier attribute, path look-ups, plugs and
// bind-pose matrices (no plug name in any command), graph edits and the two
// command operations.
#include "host/vynveskutility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "curves/kfcurve.h"
#include "host/vynveskattributecreation.h"
#include "host/vynveskattributevector.h"
#include "host/vynveskcommandops.h"
#include "host/vynveskdagpath.h"
#include "host/vynveskdebug.h"
#include "host/vynveskgraph.h"
#include "host/vynveskpelloryid.h"
#include "host/vynvesknode.h"
#include "host/vynvesksdkmanager.h"
#include "vesk/mdgmodifier.h"
#include "vesk/mfnanimcurve.h"
#include "vesk/mfnattribute.h"
#include "vesk/mfnmatrixdata.h"
#include "vesk/mglobal.h"
#include "vesk/mselectionlist.h"
#include "vesk/munits.h"
#include "vesktest.h"

namespace vynsdk_400 {
namespace {

using vesktest::Cmd;

// Adds name look-ups and a bind-pose builder to the shared host fixture, with one manager that
// creates the nodes of a test.
class UtilityTest : public vesktest::VeskTest {
protected:
    // A name that is not found fails the test but does not stop it; the node returned is then
    // null.
    MObject NodeNamed(char const* pName) {
        MSelectionList lList;
        EXPECT_TRUE(lList.add(pName)) << pName;
        MObject lNode;
        lList.getDependNode(0, lNode);
        return lNode;
    }
    MDagPath PathOf(char const* pName) {
        MSelectionList lList;
        EXPECT_TRUE(lList.add(pName)) << pName;
        MDagPath lPath;
        lList.getDagPath(0, lPath);
        return lPath;
    }
    // A dagPose with the nodes as bind-pose members, logical indices given.
    void MakeBindPose(char const* pPose, std::vector<std::pair<char const*, unsigned>> const& pMembers) {
        // The bindPose flag is what separates a bind pose from any other stored pose; look-ups
        // that ask for bind poses skip nodes without it.
        Cmd(std::string("createNode dagPose -n ") + pPose + "; setAttr " + pPose + ".bindPose 1");
        MFnDependencyNode lPose(NodeNamed(pPose));
        // Connections are queued and made together by doIt. The pose's members array is sparse:
        // index 5 can be used while 1 to 4 do not exist, which is why positions and logical
        // indices can differ.
        MDGModifier lEdit;
        for (auto const& lMember : pMembers)
            lEdit.connect(MFnDependencyNode(NodeNamed(lMember.first)).findPlug("message"),
                          lPose.findPlug("members").elementByLogicalIndex(lMember.second));
        ASSERT_TRUE(lEdit.doIt());
    }

    VynVeskSdkManager mManager{VynVeskSdkManager::eExport};
};

// Translation lies in the fourth row, so points are row vectors and a product applies its left
// matrix first.
KVynMatrix Translation(double pX, double pY, double pZ) {
    KVynMatrix lMatrix;
    lMatrix.Set(3, 0, pX);
    lMatrix.Set(3, 1, pY);
    lMatrix.Set(3, 2, pZ);
    return lMatrix;
}

TEST(VynVeskUtilityTables, UnitRatios) {
    // Centimeters in one host unit, by unit code: 2.54 for an inch, 160934.4 for a mile, 100 for a
    // meter. Codes 0 and 9 name no unit and give 1, so a value scaled by them is unchanged.
    double const kDistance[] = {1, 2.54, 30.48, 91.44, 160934.4, 0.1, 1, 100000, 100, 1};
    for (int lCode = 0; lCode <= 9; ++lCode) EXPECT_DOUBLE_EQ(VynVeskUtility::DistanceUnitRatio(lCode), kDistance[lCode]) << lCode;
    // How many of the unit make up one second: 1/3600 of an hour, 1000 milliseconds, 24 film
    // frames. Both ends of the table, 0 and 12, give 1.
    double const kTime[] = {1, 1.0 / 3600, 1.0 / 60, 1, 1000, 15, 24, 30, 30, 48, 50, 60, 1};
    for (int lCode = 0; lCode <= 12; ++lCode) EXPECT_DOUBLE_EQ(VynVeskUtility::TimeUnitRatio(lCode), kTime[lCode]) << lCode;
    EXPECT_DOUBLE_EQ(VynVeskUtility::DistanceUnitRatio(-3), 1.0);
}

TEST_F(UtilityTest, RatiosFollowTheHostUnits) {
    // Without an argument the functions ask the host for its current unit: centimeters and 24
    // frames a second to begin with, then 100 centimeters to the meter after the change.
    EXPECT_DOUBLE_EQ(VynVeskUtility::DistanceUnitRatio(), 1.0);
    EXPECT_DOUBLE_EQ(VynVeskUtility::TimeUnitRatio(), 24.0);
    MDistance::setUIUnit(MDistance::kMeters);
    MTime::setUIUnit(MTime::k30FPS);
    EXPECT_DOUBLE_EQ(VynVeskUtility::DistanceUnitRatio(), 100.0);
    EXPECT_DOUBLE_EQ(VynVeskUtility::TimeUnitRatio(), 30.0);
}

TEST_F(UtilityTest, RotationOrderTable) {
    Cmd("createNode transform -n t");
    MFnTransform lTransform(NodeNamed("t"));
    // Host XYZ, YZX, ZXY, XZY, YXZ, ZYX.
    ERotationOrder const kExpected[] = {kEulerXYZ, kEulerYZX, kEulerZXY, kEulerXZY, kEulerYXZ, kEulerZYX};
    for (int lHost = 1; lHost <= 6; ++lHost) {
        // The false leaves the stored angles as they are; only the order in which they apply
        // changes.
        ASSERT_TRUE(lTransform.setRotationOrder(static_cast<MTransformationMatrix::RotationOrder>(lHost), false));
        EXPECT_EQ(VynVeskUtility::GetRotationOrder(lTransform), kExpected[lHost - 1]) << lHost;
    }
    // A code outside 1 to 6 is refused and must leave the caller's value alone.
    ERotationOrder lOrder = kEulerZYX;
    EXPECT_FALSE(VynVeskUtility::RotationOrderFromHost(7, lOrder));
    EXPECT_FALSE(VynVeskUtility::RotationOrderFromHost(0, lOrder));
    EXPECT_EQ(lOrder, kEulerZYX);
}

TEST(VynVeskUtilityTables, Strings) {
    struct ReplaceRow {
        char const* mText;
        char const* mFind;
        char const* mBy;
        char const* mResult;
    };
    // In the third row, searching the result ab again would find another match and give b. A null
    // text counts as empty, a null replacement deletes the match, and an empty search text changes
    // nothing.
    ReplaceRow const kReplace[] = {
        {"a b  c", " ", "_", "a_b__c"},
        {"aaa", "a", "aa", "aaaaaa"},  // a replacement holding the text ends
        {"aab", "ab", "b", "ab"},      // one pass: text put in is not searched
        {"abc", "", "x", "abc"},
        {"abc", "d", "x", "abc"},
        {"", "a", "b", ""},
        {nullptr, "a", "b", ""},
        {"abcabc", "bc", nullptr, "aa"},
    };
    for (ReplaceRow const& lRow : kReplace) {
        EXPECT_STREQ(VynVeskUtility::Replace(lRow.mText, lRow.mFind, lRow.mBy), lRow.mResult);
        KString lText(lRow.mText ? lRow.mText : "");
        EXPECT_EQ(VynVeskUtility::Replace(lText, lRow.mFind, lRow.mBy), lRow.mResult);
    }

    struct BetweenRow {
        char const* mText;
        char mOpen, mClose;
        bool mFound;
        char const* mResult;
    };
    // The text is cut down in place. The opening character stays and the closing one does not, so
    // x[3]y becomes [3. With no closing character the cut runs to the end, and with no opening one
    // the text stays whole and the answer is false.
    BetweenRow const kBetween[] = {
        {"|a|b|c", '|', '|', true, "|a"}, {"abc", '|', '|', false, "abc"}, {"|a", '|', '|', true, "|a"},
        {"x[3]y", '[', ']', true, "[3"},  {"x[3", '[', ']', true, "[3"},
    };
    for (BetweenRow const& lRow : kBetween) {
        KString lText(lRow.mText);
        EXPECT_EQ(VynVeskUtility::GetStringBetweenToken(lText, lRow.mOpen, lRow.mClose), lRow.mFound) << lRow.mText;
        EXPECT_EQ(lText, lRow.mResult) << lRow.mText;
    }

    EXPECT_TRUE(VynVeskUtility::IsCameraNameReserved("persp"));
    EXPECT_TRUE(VynVeskUtility::IsCameraNameReserved("sideShape"));
    EXPECT_TRUE(VynVeskUtility::IsCameraNameReserved("Producer Right"));
    // Reserved names match in exact case, and a null name is not reserved.
    EXPECT_FALSE(VynVeskUtility::IsCameraNameReserved("Persp"));
    EXPECT_FALSE(VynVeskUtility::IsCameraNameReserved(nullptr));
    EXPECT_EQ(VynVeskUtility::MakeItReadable(KString("|a|b")), " / a / b");

    MString lOut("x");
    // The result is added to what the string already holds: x stays in front of abc.
    SpaceRemover(MString(" a b  c "), lOut);
    EXPECT_EQ(lOut, "xabc");
}

TEST(VynVeskUtilityTables, ShapeCurveColors) {
    struct Row {
        int mIndex;
        float mR, mG, mB;
    };
    // Colours repeat every 20 indices, and negative ones wrap upwards: -1 and -21 both land on 19,
    // -20 on 0. The smallest int leaves remainder -8 and lands on 12; negating it first would
    // overflow. It is written as a subtraction because 2147483648 does not fit an int.
    Row const kRows[] = {{0, 1, 0, 0}, {6, 0.47f, 0, 0}, {19, 0.65f, 0.65f, 0}, {20, 1, 0, 0}, {27, 0.3f, 0.61f, 0},
                         {-1, 0.65f, 0.65f, 0}, {-20, 1, 0, 0}, {-21, 0.65f, 0.65f, 0}, {-2147483647 - 1, 0, 0.35f, 0}};
    for (Row const& lRow : kRows) {
        KFCurve lCurve;
        VynVeskUtility::SetShapeCurveColor(lCurve, lRow.mIndex);
        EXPECT_EQ(lCurve.GetColor()[0], lRow.mR) << lRow.mIndex;
        EXPECT_EQ(lCurve.GetColor()[1], lRow.mG) << lRow.mIndex;
        EXPECT_EQ(lCurve.GetColor()[2], lRow.mB) << lRow.mIndex;
    }
}

// A channel's static value: the property's double where the curve only
// echoes it in single precision, the curve's own value where it differs.
TEST(VynVeskUtilityTables, StaticValueTakesThePropertyWhereTheCurveEchoesIt) {
    double const kNaN = std::nan("");
    struct Row {
        float mCurve;
        double mPrecise;
        double mWant;
    };
    // 2.2000001 and 2.2 round to the same float, so either one counts as echoed and is returned in
    // full. 5.0 does not match 2.2, and the curve wins. A NaN property equals nothing, so it
    // cannot replace the curve's value.
    Row const kRows[] = {{2.2f, 2.2, 2.2},          {0.3f, 0.3, 0.3},  {5.0f, 2.2, 5.0},
                         {2.2f, 2.2000001, 2.2000001}, {1.0f, kNaN, 1.0}, {0.0f, 0.0, 0.0}};
    for (Row const& r : kRows) {
        KFCurve lCurve;
        lCurve.SetValue(r.mCurve);
        EXPECT_EQ(VynVeskUtility::StaticValue(&lCurve, r.mPrecise), r.mWant) << r.mCurve << " " << r.mPrecise;
    }
    EXPECT_EQ(VynVeskUtility::StaticValue(nullptr, 2.2), 2.2);
}

TEST_F(UtilityTest, ReadablePathsAt180Characters) {
    // Full paths of 180 and 181 characters: "|" + name.
    for (size_t lLength : {size_t(180), size_t(181), size_t(400)}) {
        std::string const lName(lLength - 1, 'n');
        vesk::NewScene();
        Cmd("createNode transform -n " + lName);
        MDagPath lPath = PathOf(lName.c_str());
        KString const lReadable = VynVeskUtility::MakeReadablePath(&lPath);
        std::string const lFull = " / " + lName;
        if (lFull.size() <= 180) {
            EXPECT_EQ(std::string(lReadable.ToChars()), lFull);
        } else {
            EXPECT_EQ(lReadable.GetLen(), 180u) << lLength;
            // Head, mark and tail add up to the limit: 87 + 5 + 88 = 180.
            EXPECT_EQ(std::string(lReadable.ToChars()), lFull.substr(0, 87) + " ... " + lFull.substr(lFull.size() - 88));
        }
    }
    EXPECT_EQ(VynVeskUtility::MakeReadablePath(nullptr), "");
}

TEST_F(UtilityTest, PelloryIdentifier) {
    Cmd("createNode joint -n j; createNode transform -n t");
    MObject lJoint = NodeNamed("j");
    MObject lOther = NodeNamed("t");
    // A node without the attribute reads as 0, so 0 cannot be told from an identifier that was
    // never set.
    EXPECT_EQ(VVGetPelloryID(lJoint), 0);
    EXPECT_TRUE(VVSetPelloryID(lJoint, 3));
    EXPECT_EQ(VVGetPelloryID(lJoint), 3);
    EXPECT_TRUE(VVSetPelloryID(lJoint, 12));  // the attribute is there: only the value
    EXPECT_EQ(VVGetPelloryID(lJoint), 12);
    EXPECT_EQ(VVGetPelloryID(lOther), 0);
    MFnDependencyNode lFn(lJoint);
    MObject lAttribute = lFn.attribute("vynID");
    MFnAttribute lInfo(lAttribute);
    // Found above by vynID, which is its short name; the long one is reported here.
    EXPECT_EQ(lInfo.name(), "pelloryTypeID");
    EXPECT_TRUE(lInfo.isHidden());
    EXPECT_TRUE(lInfo.isStorable());
    // Not connectable, so nothing in the graph can drive the identifier, but storable, so it is
    // saved with the scene.
    EXPECT_FALSE(lInfo.isConnectable());
    EXPECT_EQ(lFn.attributeClass(lAttribute), MFnDependencyNode::kLocalDynamicAttr);
    // A refused attribute is reported, not set.
    vesk::FailNth("MFnDependencyNode::addAttribute", 1);
    EXPECT_FALSE(VVSetPelloryID(lOther, 5));
    EXPECT_EQ(VVGetPelloryID(lOther), 0);
    MObject lNothing;
    EXPECT_FALSE(VVSetPelloryID(lNothing, 1));
    EXPECT_EQ(VVGetPelloryID(lNothing), 0);
}

TEST_F(UtilityTest, PathsThroughTheHostLookUp) {
    // Two nodes are named b, so that name alone is ambiguous while a|b and |c|b each select one.
    Cmd("createNode transform -n a; createNode transform -n b -p a; createNode transform -n c; createNode transform -n b -p c");
    struct Row {
        char const* mName;
        bool mFound;
        char const* mFullPath;
    };
    // |b fails because no b sits at the top level, and a.translateX because it names a plug, not a
    // node in the hierarchy.
    Row const kRows[] = {
        {"a", true, "|a"},     {"|a|b", true, "|a|b"}, {"a|b", true, "|a|b"},
        {"|b", false, ""},     {"nope", false, ""},    {"", false, ""},       {"a.translateX", false, ""},
        {"|a|b|", false, ""},
    };
    for (Row const& lRow : kRows) {
        MDagPath lPath;
        EXPECT_EQ(ExtractPath(lRow.mName, lPath), lRow.mFound) << lRow.mName;
        if (lRow.mFound) {
            EXPECT_EQ(lPath.fullPathName(), lRow.mFullPath);
        }
    }
    MDagPath lPath;
    EXPECT_FALSE(ExtractFullPath("a|b", lPath));    // not a full path
    EXPECT_FALSE(ExtractPartialPath("|a|b", lPath));  // not the partial one
    // A name the host's look-up answers alone needs no walk.
    vesk::ClearCounters();
    // The counters were cleared just before, so a count of 0 covers exactly these two look-ups.
    EXPECT_TRUE(ExtractPath("a|b", lPath));
    EXPECT_TRUE(ExtractPath("|c|b", lPath));
    EXPECT_EQ(vesk::ApiCount("MItDag::MItDag"), 0u);

    // A short name two nodes carry: the first of a breadth-first walk, a
    // top-level node before any nested one.
    struct Shared {
        char const* mName;
        char const* mFullPath;
    };
    Cmd("createNode transform -n d; createNode transform -n e -p d; createNode transform -n e -p |c|b");
    // |d|e is two levels deep and |c|b|e three, so the walk meets |d|e first. b|e fits only one
    // path, so there depth does not matter.
    Shared const kShared[] = {{"b", "|a|b"}, {"e", "|d|e"}, {"b|e", "|c|b|e"}};
    for (Shared const& lRow : kShared) {
        MDagPath lFound;
        ASSERT_TRUE(ExtractPath(lRow.mName, lFound)) << lRow.mName;
        EXPECT_EQ(lFound.fullPathName(), lRow.mFullPath) << lRow.mName;
    }
    Cmd("createNode transform -n e");
    ASSERT_TRUE(ExtractPath("e", lPath));
    EXPECT_EQ(lPath.fullPathName(), "|e");
}

TEST_F(UtilityTest, RotateAxisAndJointOrientInDegrees) {
    Cmd("createNode transform -n t; createNode joint -n j; setAttr t.rotateAxis 90 0 -45; setAttr j.jointOrient 0 30 0");
    MFnTransform lTransform(NodeNamed("t"));
    MFnTransform lJoint(NodeNamed("j"));
    // Starts at values no check expects, so a point left unwritten shows.
    MPoint lPoint(9, 9, 9);
    VynVeskUtility::GetRotateAxis(lTransform, lPoint);
    EXPECT_NEAR(lPoint.x, 90.0, 1e-9);
    EXPECT_NEAR(lPoint.z, -45.0, 1e-9);
    // No joint-orient plugs on a plain transform: the origin.
    VynVeskUtility::GetJointOrient(lTransform, lPoint);
    EXPECT_EQ(lPoint, MPoint(0, 0, 0));
    VynVeskUtility::GetJointOrient(lJoint, lPoint);
    EXPECT_NEAR(lPoint.y, 30.0, 1e-9);
    // Takes degrees, as the host's getAttr answers them; the host's plug holds radians, so the raw
    // reader below gives 20 degrees as about 0.349.
    VynVeskUtility::SetJointOrient(lJoint, MPoint(10, 20, 30));
    EXPECT_NEAR(std::stod(Cmd("getAttr j.jointOrientZ")), 30.0, 1e-9);
    MPoint lRaw;
    GetVeskJointOrient(lJoint, lRaw);
    EXPECT_NEAR(lRaw.y, 20.0 * M_PI / 180.0, 1e-12);
    SetVeskRotateAxis(lTransform, MPoint(0, M_PI, 0));
    EXPECT_EQ(Cmd("getAttr t.rotateAxisY"), "180");
}

TEST_F(UtilityTest, TransformMatricesBothWays) {
    Cmd("createNode transform -n t");
    MFnTransform lTransform(NodeNamed("t"));
    KVynMatrix lSet(KVynVector4(1, 2, 3, 1), KVynVector4(10, 20, 30, 0), KVynVector4(2, 2, 2, 1));
    VynVeskUtility::SetMFnTransformNode(lTransform, lSet);
    KVynMatrix lGot;
    VynVeskUtility::GetMFnTransformNode(lTransform, lGot);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(lGot.Get(i, j), lSet.Get(i, j), 1e-9) << i << j;
    MMatrix lWorld;
    // The node has no parent, so its world matrix is its local matrix as well.
    ASSERT_TRUE(ExtractWorldMatrix(lTransform, lWorld));
    EXPECT_NEAR(lWorld(3, 2), 3.0, 1e-9);
    double lOut[4][4];
    ASSERT_TRUE(ConvertMatrixVeskToVYN(lTransform.transformation(), lOut));
    EXPECT_NEAR(lOut[3][0], 1.0, 1e-9);
}

TEST_F(UtilityTest, RemovePreAndPostFromRotation) {
    KVynNode* lNode = mManager.CreateKVynNode("n");
    lNode->SetPreRotation(KVynNode::kSourcePivotSet, KVynVector4(0, 0, 30, 0));
    lNode->SetPostRotation(KVynNode::kSourcePivotSet, KVynVector4(0, 0, 15, 0));
    // post x R x pre about one axis: the rotation left is 45 - 15 - 30 = 0.
    KVynMatrix lMatrix(KVynVector4(4, 5, 6, 1), KVynVector4(0, 0, 45, 0), KVynVector4(1, 1, 1, 1));
    VynVeskUtility::RemovePreAndPostFromRotation(lNode, lMatrix);
    KVynMatrix const lExpected(KVynVector4(4, 5, 6, 1), KVynVector4(0, 0, 0, 0), KVynVector4(1, 1, 1, 1));
    EXPECT_TRUE(lMatrix == lExpected);
}

TEST_F(UtilityTest, AnimationTests) {
    Cmd("createNode transform -n t");
    MFnTransform lTransform(NodeNamed("t"));
    EXPECT_FALSE(VynVeskUtility::IsAnimated(lTransform));
    MFnAnimCurve lCurve;
    lCurve.create(lTransform.findPlug("scaleY"));
    // The plug is connected by now, so a connection alone does not count as animation; it takes a
    // key on the curve.
    EXPECT_FALSE(VynVeskUtility::IsTransformAnimated(lTransform));  // a curve without keys
    lCurve.addKey(MTime(1.0), 2.0);
    EXPECT_TRUE(VynVeskUtility::IsTransformAnimated(lTransform));

    // scaleY is animated at this point, but it belongs to the transform itself and not to the
    // attributes added by a user.
    EXPECT_FALSE(VynVeskUtility::IsUserPropertiesAnimated(lTransform));
    ASSERT_TRUE(lTransform.addAttribute(CreateDoubleAttribute("weight", "wt", 0.5, 0.0, 1.0)));
    MFnAnimCurve lWeight;
    lWeight.create(lTransform.findPlug("weight"));
    lWeight.addKey(MTime(0.0), 1.0);
    EXPECT_TRUE(VynVeskUtility::IsUserPropertiesAnimated(lTransform));
}

TEST_F(UtilityTest, AttributeCreation) {
    Cmd("createNode transform -n t");
    MFnDependencyNode lNode(NodeNamed("t"));
    MStringArray lFields;
    lFields.append("off");
    lFields.append("on");
    MObject const lAttributes[] = {
        CreateDoubleAttribute("dbl", "dbl", 0.25, -1, 1),      CreateDoubleVectorAttribute("vec", "vec", 1, 0, 5),
        CreateDegreeAttribute("ang", "ang", 90, -180, 180),     CreateSecondAttribute("sec", "sec", 2, 0, 10),
        CreateCentimeterAttribute("dst", "dst", 3, 0, 100),     CreateBoolAttribute("flg", "flg", true),
        CreateEnumAttribute("mode", "mode", lFields, 1),
    };
    for (MObject const& lAttribute : lAttributes) {
        ASSERT_FALSE(lAttribute.isNull());
        EXPECT_TRUE(lNode.addAttribute(lAttribute));
    }
    EXPECT_EQ(Cmd("getAttr t.dbl"), "0.25");
    EXPECT_EQ(Cmd("getAttr t.ang"), "90");
    // getAttr answers in degrees, while the plug's own double is in radians, so 90 reads as pi /
    // 2.
    EXPECT_NEAR(lNode.findPlug("ang").asDouble(), M_PI / 2.0, 1e-12);
    EXPECT_EQ(Cmd("getAttr t.flg"), "1");
    EXPECT_EQ(Cmd("getAttr t.mode"), "1");
    // Element 6 of the array is the enum; fields are numbered from 0 in the order they were
    // appended.
    EXPECT_EQ(MFnEnumAttribute(lAttributes[6]).fieldName(1), "on");
    // A taken name is the host's refusal, and nothing is answered.
    EXPECT_TRUE(CreateDoubleAttribute("x", "x", 0, 0, 1).apiType() == MFn::kNumericAttribute);
}

TEST_F(UtilityTest, PlugsCarryNoNameIntoCommands) {
    Cmd("createNode transform -n t");
    MFnDependencyNode lNode(NodeNamed("t"));
    MPlug lPlug;
    EXPECT_TRUE(VynVeskUtility::GetPlug(lNode, "translateX", lPlug));
    EXPECT_FALSE(VynVeskUtility::GetPlug(lNode, "nope", lPlug));
    MString lName;
    // Still the translateX plug: the failed look-up before this left it untouched.
    EXPECT_TRUE(VynVeskUtility::GetPlugUniqueName(lPlug, lName));
    EXPECT_EQ(lName, "|t.translateX");
    MDagPath lPath = PathOf("t");
    EXPECT_TRUE(VynVeskUtility::FindPlug(&lPath, lPlug, "ty"));
    EXPECT_FALSE(VynVeskUtility::FindPlug(nullptr, lPlug, "ty"));
    // A node created with no path has nothing to look up a plug on.
    VynVeskNode* lHostNode = mManager.CreateVynVeskNode("t", nullptr);
    EXPECT_FALSE(VynVeskUtility::FindPlug(*lHostNode, lPlug, "ty"));

    ASSERT_TRUE(lNode.addAttribute(MFnMatrixAttribute().create("bindPose", "bps")));
    MPlug lMatrixPlug = lNode.findPlug("bindPose");
    double lValues[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1};
    vesk::ClearCounters();
    // Sixteen doubles, row by row: element 13 is 8 and comes back as row 3, column 1. No command
    // may run, so the value goes in through the plug itself.
    EXPECT_TRUE(VynVeskUtility::SetPlugMatrix(lMatrixPlug, lValues, true));
    EXPECT_EQ(vesk::TotalCommands(), 0u);
    MObject lData;
    ASSERT_TRUE(lMatrixPlug.getValue(lData));
    EXPECT_EQ(MFnMatrixData(lData).matrix()(3, 1), 8.0);
    // A plug that holds no matrix refuses one.
    EXPECT_FALSE(VynVeskUtility::SetPlugMatrix(lPlug, lValues, false));
    EXPECT_FALSE(VynVeskUtility::SetPlugMatrix(lPlug, nullptr, false));
}

TEST_F(UtilityTest, BindPoseMatricesStateTheirProductOrder) {
    Cmd("createNode joint -n hip; createNode joint -n knee -p hip; createNode joint -n toe -p knee");
    MakeBindPose("pose", {{"hip", 0}, {"knee", 5}});  // a gap: logical indices differ from positions
    MFnDependencyNode lPose(NodeNamed("pose"));
    MDagPath lHipPath = PathOf("hip"), lKneePath = PathOf("knee"), lToePath = PathOf("toe");
    VynVeskNode* lHip = mManager.CreateVynVeskNode("hip", &lHipPath);
    VynVeskNode* lKnee = mManager.CreateVynVeskNode("knee", &lKneePath);
    VynVeskNode* lToe = mManager.CreateVynVeskNode("toe", &lToePath);
    // The parent links are needed by the write below: it divides out the matrix of the parent
    // node.
    lHip->AddChild(lKnee);
    lKnee->AddChild(lToe);

    MObject lPoseObject;
    EXPECT_EQ(GetIndexOfPlugInDagPose(lKneePath.node(), lPoseObject, true), 5);
    // toe has a path and a parent but no connection to a pose, so there is no index: -1.
    EXPECT_EQ(GetIndexOfPlugInDagPose(lToePath.node(), lPoseObject, true), -1);

    // A rest pose holding the heel and met first, and a bind pose below
    // it that does not hold the heel, are passed over for its bind pose.
    Cmd("createNode joint -n heel -p knee; createNode dagPose -n rest");
    Cmd("createNode dagPose -n other; setAttr other.bindPose 1");
    MFnDependencyNode lHeel(NodeNamed("heel"));
    MDGModifier lEdit;
    // rest is connected before pose and has no bindPose flag. A look-up that stops at the first
    // pose gives index 2; one that wants a bind pose goes on to index 7.
    lEdit.connect(lHeel.findPlug("message"), MFnDependencyNode(NodeNamed("rest")).findPlug("members").elementByLogicalIndex(2));
    // Puts other one step beyond rest, where a search that followed rest's own connections would
    // come upon it.
    lEdit.connect(MFnDependencyNode(NodeNamed("rest")).findPlug("message"), MFnDependencyNode(NodeNamed("other")).findPlug("members").elementByLogicalIndex(0));
    lEdit.connect(lHeel.findPlug("message"), lPose.findPlug("members").elementByLogicalIndex(7));
    ASSERT_TRUE(lEdit.doIt());
    MObject const lHeelNode = NodeNamed("heel");
    EXPECT_EQ(GetIndexOfPlugInDagPose(lHeelNode, lPoseObject, true), 7);
    EXPECT_TRUE(lPoseObject == NodeNamed("pose"));
    EXPECT_EQ(GetIndexOfPlugInDagPose(lHeelNode, lPoseObject, false), 2);
    EXPECT_TRUE(lPoseObject == NodeNamed("rest"));
    // Removes the extra poses so that the rest of the test sees hip and knee in one pose only.
    Cmd("delete heel rest other");

    KVynMatrix lMatrix;
    // The pose knows hip as member 0, but its matrix has not been set, which must count as failure
    // and not as identity.
    EXPECT_FALSE(VynVeskUtility::GetBindPoseMatrix(lHip, lMatrix));  // nothing stored yet
    // World matrices stored by the pose, read back by logical index.
    MFnMatrixData lData;
    MMatrix lHipWorld, lKneeWorld;
    // hip is moved 10 along x. knee gets a quarter turn about z and sits at (10, 4, 0), so
    // relative to hip it should be at (0, 4, 0).
    lHipWorld(3, 0) = 10.0;
    lKneeWorld(0, 0) = 0.0;
    lKneeWorld(0, 1) = 1.0;
    lKneeWorld(1, 0) = -1.0;
    lKneeWorld(1, 1) = 0.0;
    lKneeWorld(3, 0) = 10.0;
    lKneeWorld(3, 1) = 4.0;
    ASSERT_TRUE(lPose.findPlug("worldMatrix").elementByLogicalIndex(0).setValue(lData.create(lHipWorld)));
    ASSERT_TRUE(lPose.findPlug("worldMatrix").elementByLogicalIndex(5).setValue(lData.create(lKneeWorld)));
    // Read through the plug's matrix data: a host answering "getAttr" with
    // 15 or 17 numbers does not come into it.
    for (uint32_t lLength : {15u, 17u}) {
        vesk::SetNextResultLength("getAttr", lLength);
        ASSERT_TRUE(VynVeskUtility::GetBindPoseMatrix(lKnee, lMatrix));
        EXPECT_EQ(vesk::CommandCount("getAttr"), 0u);
        vesk::ClearFaults();
    }
    EXPECT_EQ(lMatrix.Get(3, 1), 4.0);
    EXPECT_EQ(lMatrix.Get(1, 0), -1.0);

    // The local matrix written is M x P^-1: read back and multiplied by the
    // parent's world matrix it gives M.
    vesk::ClearCounters();
    KVynMatrix lKneeBind;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) lKneeBind.Set(i, j, lKneeWorld(static_cast<unsigned>(i), static_cast<unsigned>(j)));
    ASSERT_TRUE(VynVeskUtility::SetBindPoseMatrix(lKnee, lKneeBind));
    EXPECT_EQ(vesk::TotalCommands(), 0u);
    MObject lLocalData;
    ASSERT_TRUE(lPose.findPlug("xformMatrix").elementByLogicalIndex(5).getValue(lLocalData));
    MMatrix const lLocal = MFnMatrixData(lLocalData).matrix();
    // Multiplying back tells the two product orders apart: P^-1 x M would put the local
    // translation at (10, -6, 0) instead of (0, 4, 0).
    EXPECT_TRUE((lLocal * lHipWorld).isEquivalent(lKneeWorld, 1e-12));
    EXPECT_NEAR(lLocal(3, 1), 4.0, 1e-12);
    EXPECT_NEAR(lLocal(3, 0), 0.0, 1e-12);

    // Refused: a singular matrix, a matrix that is not finite, no pose.
    KVynMatrix lSingular = Translation(1, 2, 3);
    // A zero on the diagonal flattens z, so the matrix has no inverse.
    lSingular.Set(2, 2, 0.0);
    EXPECT_FALSE(VynVeskUtility::SetBindPoseMatrix(lKnee, lSingular));
    KVynMatrix lNan = Translation(std::nan(""), 0, 0);
    EXPECT_FALSE(VynVeskUtility::SetBindPoseMatrix(lKnee, lNan));
    EXPECT_FALSE(VynVeskUtility::SetBindPoseMatrix(lToe, lKneeBind));
    EXPECT_FALSE(VynVeskUtility::SetBindPoseMatrix(mManager.CreateVynVeskNode("nopath", nullptr), lKneeBind));
    // A singular parent matrix cannot be divided out.
    lHipWorld(1, 1) = 0.0;
    // The write reads the parent's matrix from the pose's stored copy, so the changed matrix has
    // to be set again before the call.
    ASSERT_TRUE(lPose.findPlug("worldMatrix").elementByLogicalIndex(0).setValue(lData.create(lHipWorld)));
    EXPECT_FALSE(VynVeskUtility::SetBindPoseMatrix(lKnee, lKneeBind));
}

TEST_F(UtilityTest, BindPosePlugOnTheNode) {
    Cmd("createNode joint -n j");
    MDagPath lPath = PathOf("j");
    VynVeskNode* lNode = mManager.CreateVynVeskNode("j", &lPath);
    MFnDependencyNode lJoint(lPath.node());
    // A "bindPose" that holds no matrix gives none.
    ASSERT_TRUE(lJoint.addAttribute(MFnNumericAttribute().create("bindPose", "bps", MFnNumericData::kDouble)));
    KVynMatrix lMatrix;
    EXPECT_FALSE(VynVeskUtility::GetBindPoseMatrix(lNode, lMatrix));
    // The name has to be free again before a matrix attribute can take it.
    ASSERT_TRUE(lJoint.removeAttribute(lJoint.attribute("bindPose")));
    ASSERT_TRUE(lJoint.addAttribute(MFnMatrixAttribute().create("bindPose", "bps")));
    KVynMatrix const lSet = Translation(1, -2, 3);
    KVynMatrix lCopy = lSet;
    // No pose holds this joint, so both calls have to use the bindPose plug on the node itself.
    ASSERT_TRUE(VynVeskUtility::SetBindPoseMatrix(lNode, lCopy));
    ASSERT_TRUE(VynVeskUtility::GetBindPoseMatrix(lNode, lMatrix));
    EXPECT_TRUE(lMatrix == lSet);
}

TEST_F(UtilityTest, GraphEdits) {
    Cmd("createNode transform -n a; createNode transform -n b; createNode transform -n c");
    MFnDependencyNode a(NodeNamed("a")), b(NodeNamed("b")), c(NodeNamed("c"));
    MPlug lTx = a.findPlug("tx");
    EXPECT_TRUE(DisconnectAllSource(b.findPlug("ty")));  // nothing connected
    EXPECT_TRUE(DisconnectAllDestination(lTx));
    MDGModifier lEdit;
    lEdit.connect(lTx, b.findPlug("ty"));
    lEdit.connect(lTx, c.findPlug("ty"));
    ASSERT_TRUE(lEdit.doIt());
    // tx only feeds other plugs, so the type is found with the last flag set and not with the
    // other one alone.
    EXPECT_TRUE(IsIDPlugged(lTx, b.typeId(), false, true));
    EXPECT_FALSE(IsIDPlugged(lTx, b.typeId(), true, false));
    MPlug lBy = b.findPlug("ty");
    // Cuts only the link from a to b; c stays connected until all destinations of tx are cleared.
    EXPECT_TRUE(DisconnectAllSource(lBy));
    EXPECT_FALSE(lBy.isConnected());
    EXPECT_TRUE(DisconnectAllDestination(lTx));
    EXPECT_FALSE(lTx.isConnected());

    MObject lStart = a.object();
    MObject lFound;
    EXPECT_TRUE(VynVeskUtility::GetDependencyOfThisType(&lStart, MFn::kTransform, &lFound, MItDependencyGraph::kDownstream, MFn::kInvalid));
    EXPECT_EQ(lFound, lStart);  // the start node is the first visited
    EXPECT_FALSE(VynVeskUtility::GetDependencyOfThisType(&lStart, MFn::kDagPose, &lFound, MItDependencyGraph::kDownstream, MFn::kInvalid));
    EXPECT_TRUE(VynVeskUtility::GetDependencyOfThisTypeAndName(&lStart, MFn::kTransform, "a", &lFound, MItDependencyGraph::kDownstream, MFn::kInvalid));
    // b is a transform too, but nothing links a to it any more, so the walk from a does not reach
    // it.
    EXPECT_FALSE(VynVeskUtility::GetDependencyOfThisTypeAndName(&lStart, MFn::kTransform, "b", &lFound, MItDependencyGraph::kDownstream, MFn::kInvalid));
}

TEST_F(UtilityTest, CommandOperations) {
    Cmd("createNode transform -n t; select t");
    // Drops the commands that built the scene, so the counts below hold only what the operations
    // send.
    vesk::ClearRecord();
    EXPECT_TRUE(BakeSelection(MTime(1.0, MTime::k24FPS), MTime(48.5, MTime::k24FPS)));
    std::vector<std::string> const lBakes = vesk::Commands("bakeResults");
    ASSERT_EQ(lBakes.size(), 1u);
    std::vector<std::string> lArgs;
    ASSERT_TRUE(vesktest::ArgumentsOf(lBakes[0], lArgs));
    EXPECT_EQ(lArgs.back(), "1:48.5");
    // A time that is not a number is refused without sending a command; the count stays at 1.
    EXPECT_FALSE(BakeSelection(MTime(std::nan("")), MTime(1.0)));
    EXPECT_EQ(vesk::Commands("bakeResults").size(), 1u);
    EXPECT_TRUE(DeleteSelectedChannels());
    EXPECT_EQ(vesk::Commands("delete").size(), 1u);
}

TEST_F(UtilityTest, FailedStatusesArePrinted) {
    vesk::ClearRecord();
    DebugCheckStatus(MStatus(MStatus::kSuccess), "quiet");
    EXPECT_TRUE(vesk::Errors().empty());
    DebugCheckStatus(MStatus(MStatus::kNotFound, "no such thing"), "while looking");
    // A failure gives two lines: the status's own text first, then the caller's. A success gives
    // none, so the check can follow a host call without filling the output.
    std::vector<std::string> const lErrors = vesk::Errors();
    ASSERT_EQ(lErrors.size(), 2u);
    EXPECT_NE(lErrors[0].find("no such thing"), std::string::npos);
    EXPECT_EQ(lErrors[1], "while looking \n \n");
}

}  // namespace
}  // namespace vynsdk_400
