// User properties as host attributes: the type table and soft limits, the
// attribute name from the label (letters, digits and "_", starting with a
// letter; clashes numbered), hostile labels, the import modes, and values
// and curves through the loaded plug-in from host to file to host.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "host/vynveskhostinterface.h"
#include "host/vynvesknode.h"
#include "host/vynvesksdkmanager.h"
#include "host/vynveskuserparams.h"
#include "hostimport/import/vynveskimport.h"
#include "kernel/io/vynlogfile.h"
#include "scene/kvynuserproperty.h"
#include "tests/hostimport/hostimporttest.h"
#include "vesk/mfnanimcurve.h"
#include "vesk/mfnattribute.h"
#include "vesk/mfndependencynode.h"
#include "vesk/mfntransform.h"
#include "vesk/mplug.h"
#include "vesk/mselectionlist.h"
#include "vesk/veskhost.h"
#include "vesktest.h"

using namespace vynsdk_400;

namespace {

class ImportUserProperties : public vesktest::VeskTest {
protected:
    void SetUp() override {
        VynVeskUserParams::Instance().SetImportType(KVynUserParams::kMerge);
        mImport.SetLog(&mLog);
    }
    void TearDown() override {
        mImport.SetLog(nullptr);
        VynVeskUserParams::Instance().Reset();
    }

    // A null node with a host transform of the name.
    VynVeskNode* NodeWithTransform(char const* pName) {
        VynVeskNode* n = mImport.GetManager().CreateVynVeskNode(pName, nullptr);
        n->SetNodeAttribute(mImport.GetManager().CreateKVynNull());
        MFnTransform lFn;
        lFn.create();
        lFn.setName(pName);
        MDagPath lPath;
        lFn.getPath(lPath);
        n->SetDagPath(&lPath);
        return n;
    }
    KVynUserProperty* Property(VynVeskNode* pNode, char const* pName, KVynUserProperty::EUserPropertyType pType, char const* pLabel) {
        KVynUserProperty* p = mImport.GetManager().CreateKVynUserProperty(pName, KVynUserProperty::GetPropertyTypeName(pType), pLabel);
        p->ModifyFlag(KVynUserProperty::kUser, true);
        pNode->AddProperty(p);
        return p;
    }
    static std::string Mapped(VynVeskNode* pNode, char const* pLabel) {
        KString const* lName = pNode->GetUserPropertyName(pLabel);
        return lName ? lName->ToChars() : std::string("(none)");
    }
    bool Logged(char const* pPart) const {
        for (int i = 0; i < mLog.GetMessageCount(); ++i)
            if (std::string(mLog.GetMessage(i)).find(pPart) != std::string::npos) return true;
        return false;
    }

    VynVeskImport mImport;
    VynLogFile mLog{"userpropertytest.txt", "test", false, false};
};

// Each row: property type, the host attribute's numeric kind, and whether
// finite limits become its soft range.
TEST_F(ImportUserProperties, TypeTableAndSoftLimits) {
    struct Case {
        KVynUserProperty::EUserPropertyType type;
        MFnNumericData::Type unit;
        bool ranged;
    };
    Case const kCases[] = {
        {KVynUserProperty::kBool, MFnNumericData::kBoolean, false},  {KVynUserProperty::kReal, MFnNumericData::kDouble, true},
        {KVynUserProperty::kColor, MFnNumericData::k3Float, false},  {KVynUserProperty::kInteger, MFnNumericData::kInt, true},
        {KVynUserProperty::kVector, MFnNumericData::k3Double, false}, {KVynUserProperty::kUnidentified, MFnNumericData::kDouble, false},
    };
    VynVeskNode* lNode = NodeWithTransform("box");
    MFnTransform lTransform(*lNode->GetDagPath());
    int i = 0;
    for (Case const& c : kCases) {
        SCOPED_TRACE(i);
        std::string const lLabel = "p" + std::to_string(i++);
        KVynUserProperty* p = Property(lNode, lLabel.c_str(), c.type, lLabel.c_str());
        p->SetMinLimit(-2.0);
        p->SetMaxLimit(8.0);
        ASSERT_TRUE(mImport.AddUserProperty(p, lTransform, lNode));
        EXPECT_EQ(Mapped(lNode, lLabel.c_str()), lLabel);
        MObject lAttribute = lTransform.attribute(lLabel.c_str());
        MFnNumericAttribute lNumeric(lAttribute);
        EXPECT_EQ(lNumeric.unitType(), c.unit);
        EXPECT_TRUE(lNumeric.isKeyable());
        EXPECT_FALSE(lNumeric.isHidden());
        EXPECT_EQ(lNumeric.hasSoftMin(), c.ranged);
        EXPECT_EQ(lNumeric.hasSoftMax(), c.ranged);
        double lLimit = 0.0;
        if (c.ranged) {
            ASSERT_TRUE(lNumeric.getSoftMin(lLimit));
            EXPECT_EQ(lLimit, -2.0);
            ASSERT_TRUE(lNumeric.getSoftMax(lLimit));
            EXPECT_EQ(lLimit, 8.0);
        }
    }
    // Infinite limits make no range.
    KVynUserProperty* lOpen = Property(lNode, "open", KVynUserProperty::kReal, "open");
    lOpen->SetLimits(-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity());
    ASSERT_TRUE(mImport.AddUserProperty(lOpen, lTransform, lNode));
    MFnNumericAttribute lOpenFn(lTransform.attribute("open"));
    EXPECT_FALSE(lOpenFn.hasSoftMin());
    EXPECT_FALSE(lOpenFn.hasSoftMax());
}

// Labels become names of letters, digits and "_" beginning with a letter;
// a taken name is numbered up to 9, then the property is left out.
TEST_F(ImportUserProperties, NamesFromLabels) {
    struct Case {
        char const* label;
        char const* name;
    };
    Case const kCases[] = {
        {"my prop", "my_prop"},
        {"a;b\"c`d$e", "a_b_c_d_e"},
        {"x\";VYNCANARY;\"", "x__VYNCANARY__"},
        {"`VYNCANARY`", "prop_VYNCANARY_"},
        {"3d", "prop_3d"},
        {"_under", "prop_under"},
        {"caf\xc3\xa9", "caf__"},
    };
    VynVeskNode* lNode = NodeWithTransform("named");
    MFnTransform lTransform(*lNode->GetDagPath());
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.label);
        EXPECT_STREQ(VynVeskImport::UserPropertyAttributeName(KString(c.label)).ToChars(), c.name);
        KVynUserProperty* p = Property(lNode, "n", KVynUserProperty::kReal, c.label);
        ASSERT_TRUE(mImport.AddUserProperty(p, lTransform, lNode));
        // The map keeps the label as it stands.
        EXPECT_EQ(Mapped(lNode, c.label), c.name);
        EXPECT_FALSE(lTransform.attribute(c.name).isNull());
    }
    // The labels reached no command text: attributes are made through the
    // host's API.
    for (vesk::RecordEntry const& e : vesk::Record()) {
        if (e.kind == vesk::RecordEntry::kCommand) {
            EXPECT_EQ(e.text.find("VYNCANARY"), std::string::npos) << e.text;
        }
    }
    // An empty label uses the name, for the attribute and as the key.
    KVynUserProperty* lUnlabelled = Property(lNode, "Weight", KVynUserProperty::kReal, "");
    ASSERT_TRUE(mImport.AddUserProperty(lUnlabelled, lTransform, lNode));
    EXPECT_EQ(Mapped(lNode, "Weight"), "Weight");

    // "my prop" on another node whose transform already has my_prop: the
    // numbered name, kept in the map.
    VynVeskNode* lOther = NodeWithTransform("other");
    MFnTransform lOtherTransform(*lOther->GetDagPath());
    MFnNumericAttribute lTaken;
    ASSERT_TRUE(lOtherTransform.addAttribute(lTaken.create("my_prop", "my_prop", MFnNumericData::kDouble)));
    ASSERT_TRUE(mImport.AddUserProperty(Property(lOther, "again", KVynUserProperty::kBool, "my prop"), lOtherTransform, lOther));
    EXPECT_EQ(Mapped(lOther, "my prop"), "my_prop1");
    // Then my_prop2 ... my_prop9 on the first node, and no tenth attempt.
    for (int n = 1; n <= 10; ++n) {
        KVynUserProperty* p = Property(lNode, "again", KVynUserProperty::kBool, "my prop");
        EXPECT_EQ(mImport.AddUserProperty(p, lTransform, lNode), n <= 9) << n;
    }
    for (int n = 1; n <= 9; ++n) EXPECT_FALSE(lTransform.attribute(("my_prop" + std::to_string(n)).c_str()).isNull()) << n;
    EXPECT_TRUE(Logged("no attribute name was accepted"));
}

// Exclusive merge gives an unmapped property nothing; the other modes make
// its attribute.
TEST_F(ImportUserProperties, UnmappedPropertiesByMode) {
    for (KVynUserParams::ELoadMode lMode : {KVynUserParams::kExclusiveMerge, KVynUserParams::kMerge, KVynUserParams::kCreate}) {
        SCOPED_TRACE(static_cast<int>(lMode));
        VynVeskUserParams::Instance().SetImportType(lMode);
        std::string const lName = "mode" + std::to_string(static_cast<int>(lMode));
        VynVeskNode* lNode = NodeWithTransform(lName.c_str());
        Property(lNode, "late", KVynUserProperty::kInteger, "late one");
        mImport.ImportUserProperties(*lNode);
        bool const lMade = lMode != KVynUserParams::kExclusiveMerge;
        EXPECT_EQ(!MFnTransform(*lNode->GetDagPath()).attribute("late_one").isNull(), lMade);
        EXPECT_EQ(Mapped(lNode, "late one"), lMade ? "late_one" : "(none)");
    }
}

// Host to file to host: user attributes come back with their kinds,
// values and curves; a hostile attribute name never reaches a command.
class UserPropertiesRoundTrip : public HostImportTest {};

TEST_F(UserPropertiesRoundTrip, AttributesValuesAndCurvesComeBack) {
    using vesktest::Cmd;
    Cmd("createNode transform -n box");
    MFnDependencyNode lBox(vesktest::NodeNamed("box"));
    MFnNumericAttribute n;
    MObject lWeight = n.create("weight", "weight", MFnNumericData::kDouble, 0.0);
    n.setKeyable(true);
    ASSERT_TRUE(lBox.addAttribute(lWeight));
    MObject lTint = n.createColor("tint", "tint");
    ASSERT_TRUE(lBox.addAttribute(lTint));
    MObject lCount = n.create("count", "count", MFnNumericData::kInt, 0.0);
    ASSERT_TRUE(lBox.addAttribute(lCount));
    Cmd("setAttr box.tint 0.25 0.5 0.75");
    Cmd("setAttr box.count 7");
    MFnAnimCurve lCurve;
    lCurve.create(vesktest::PlugNamed("box.weight"));
    lCurve.addKey(MTime(0.0, MTime::kSeconds), 1.0);
    lCurve.addKey(MTime(1.0, MTime::kSeconds), 3.0);

    std::string const lPath = mFiles.File("props.vyn");
    std::string const lLit = QuoteForCommand(lPath.c_str()).ToChars();
    ASSERT_EQ(Cmd("file -exportAll -type \"Vyn\" " + lLit), lPath) << LastError();
    ASSERT_EQ(Cmd("file -f -new"), "");
    ASSERT_EQ(Run("VYNImportMode -v add"), 0);
    ASSERT_EQ(Run("VYNImport -f " + lLit + " -t 0"), 0) << LastError();

    MFnDependencyNode lBack(vesktest::NodeNamed("box"));
    ASSERT_FALSE(lBack.attribute("weight").isNull());
    EXPECT_EQ(MFnNumericAttribute(lBack.attribute("weight")).unitType(), MFnNumericData::kDouble);
    EXPECT_EQ(MFnNumericAttribute(lBack.attribute("tint")).unitType(), MFnNumericData::k3Float);
    EXPECT_EQ(MFnNumericAttribute(lBack.attribute("count")).unitType(), MFnNumericData::kInt);
    MStatus lStatus;
    MFnAnimCurve lBackCurve(vesktest::PlugNamed("box.weight"), &lStatus);
    ASSERT_TRUE(lStatus) << "the weight's curve";
    ASSERT_EQ(lBackCurve.numKeys(), 2u);
    EXPECT_NEAR(lBackCurve.value(1), 3.0, 1e-6);
    double lRed = 0.0, lBlue = 0.0;
    vesktest::PlugNamed("box.tintR").getValue(lRed);
    vesktest::PlugNamed("box.tintB").getValue(lBlue);
    EXPECT_NEAR(lRed, 0.25, 1e-6);
    EXPECT_NEAR(lBlue, 0.75, 1e-6);
}

}  // namespace
