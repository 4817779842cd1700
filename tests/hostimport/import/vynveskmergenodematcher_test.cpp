// The merge matcher against small host scenes: names and namespaces,
// repeated names told apart by their ancestors, root markers, shapes left
// alone, and the host attributes that carry user properties.
#include "hostimport/import/vynveskmergenodematcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "attributes/kvyncamera.h"
#include "attributes/kvynnull.h"
#include "host/kvynpluginbase.h"
#include "host/vynvesknode.h"
#include "host/vynvesksdkmanager.h"
#include "scene/kvynscene.h"
#include "scene/kvynuserproperty.h"
#include "vesk/mfnattribute.h"
#include "vesk/mfndependencynode.h"
#include "vesk/mselectionlist.h"
#include "vesktest.h"

namespace vynsdk_400 {
namespace {

using vesktest::Cmd;

class MergeMatcher : public vesktest::VeskTest {
protected:
    MergeMatcher() : mManager(VynVeskSdkManager::eImport) {
        mScene = mManager.CreateKVynScene();
        mRoot = mScene->GetRootNode();
    }

    VynVeskNode* Node(char const* pName, KVynNode* pParent = nullptr, char const* pNamespace = "") {
        VynVeskNode* n = mManager.CreateVynVeskNode(pName, nullptr);
        (pParent ? pParent : mRoot)->AddChild(n);
        n->mNamespace = pNamespace;
        return n;
    }
    void Apply() {
        VynVeskMergeNodeMatcher* lMatcher = mManager.CreateVynVeskMergeNodeMatcher();
        lMatcher->SetImportDriver(&mPlugin);
        EXPECT_TRUE(lMatcher->Apply(mRoot, MFn::kInvalid));
    }
    static std::string PathOf(VynVeskNode* pNode) {
        MDagPath* p = pNode->GetDagPath();
        return p ? std::string(p->fullPathName().asChar()) : std::string();
    }
    static MObject ObjectOf(char const* pName) {
        MSelectionList l;
        l.add(pName);
        MObject o;
        l.getDependNode(0, o);
        return o;
    }
    static void AddNumeric(char const* pNode, char const* pAttribute, MFnNumericData::Type pType) {
        MFnDependencyNode lFn(ObjectOf(pNode));
        MFnNumericAttribute n;
        MObject a = n.create(pAttribute, pAttribute, pType, 0.0);
        ASSERT_TRUE(lFn.addAttribute(a)) << pAttribute;
    }
    KVynUserProperty* UserProperty(VynVeskNode* pNode, char const* pLabel, KVynUserProperty::EUserPropertyType pType) {
        // Made through the manager, which owns it.
        KVynUserProperty* p =
            mManager.CreateKVynUserProperty(pLabel, KVynUserProperty::GetPropertyTypeName(pType), pLabel);
        p->ModifyFlag(KVynUserProperty::kUser, true);
        pNode->AddProperty(p);
        return p;
    }

    VynVeskSdkManager mManager;
    KVynScene* mScene;
    KVynNode* mRoot;
    KVynPluginBase mPlugin;
};

// Namespaces must agree exactly; a host name splits at its first ":".
TEST_F(MergeMatcher, NamespacesDecide) {
    Cmd("namespace -add rig");
    Cmd("createNode transform -n rig:arm");
    struct Case {
        char const* mNamespace;
        bool mPaired;
    } const kCases[] = {{"rig", true}, {"", false}, {"other", false}};
    for (Case const& c : kCases) {
        VynVeskNode* lArm = Node("arm", nullptr, c.mNamespace);
        Apply();
        EXPECT_EQ(lArm->mMatched, c.mPaired) << c.mNamespace;
        EXPECT_EQ(PathOf(lArm), c.mPaired ? "|rig:arm" : "") << c.mNamespace;
        mRoot->RemoveChild(lArm);
    }
}

// One scene node, two host nodes of its name: the first in walk order wins.
TEST_F(MergeMatcher, FirstHostNodeOfANameWins) {
    Cmd("createNode transform -n g1");
    Cmd("createNode transform -n g2");
    Cmd("createNode transform -n arm -p g1");
    Cmd("createNode transform -n arm -p g2");
    VynVeskNode* lArm = Node("arm");
    Apply();
    EXPECT_TRUE(lArm->mMatched);
    EXPECT_EQ(PathOf(lArm), "|g1|arm");
}

// Repeated scene names are told apart by their ancestors' names, which the
// class prefix must not hide.
TEST_F(MergeMatcher, RepeatedNamesPairByPath) {
    Cmd("createNode transform -n left");
    Cmd("createNode transform -n right");
    Cmd("createNode transform -n arm -p right");
    Cmd("createNode transform -n arm -p left");
    VynVeskNode* lLeft = Node("left");
    VynVeskNode* lRight = Node("right");
    VynVeskNode* lLeftArm = Node("arm", lLeft);
    VynVeskNode* lRightArm = Node("arm", lRight);
    Apply();
    EXPECT_EQ(PathOf(lLeftArm), "|left|arm");
    EXPECT_EQ(PathOf(lRightArm), "|right|arm");
    EXPECT_EQ(PathOf(lLeft), "|left");

    VynNameClashTable lTable(mRoot);
    ASSERT_NE(lTable.Find("arm"), nullptr);
    EXPECT_EQ(lTable.Find("arm")->mNodes.GetCount(), 2);
    EXPECT_EQ(lTable.Find("arm")->mNodes[0], lLeftArm);
    EXPECT_EQ(lTable.Find("Model::arm"), nullptr);
    EXPECT_EQ(lTable.Find("left"), nullptr);
    EXPECT_EQ(lTable.FindUnique("left"), lLeft);
}

// A repeated name whose ancestors differ from every host instance: no pair;
// a host node deeper or shallower than the scene node: no pair.
TEST_F(MergeMatcher, RepeatedNamesNeedTheSameAncestry) {
    Cmd("createNode transform -n other");
    Cmd("createNode transform -n arm -p other");
    Cmd("createNode transform -n deep -p other");
    Cmd("createNode transform -n hand -p |other|deep");
    VynVeskNode* lA = Node("arm", Node("left"));
    VynVeskNode* lB = Node("arm", Node("right"));
    VynVeskNode* lHand1 = Node("hand");
    VynVeskNode* lHand2 = Node("hand", Node("deep"));
    Apply();
    EXPECT_FALSE(lA->mMatched);
    EXPECT_FALSE(lB->mMatched);
    EXPECT_FALSE(lHand1->mMatched);
    EXPECT_FALSE(lHand2->mMatched);  // host |other|deep|hand is one level deeper
}

// Root markers pair only with a host node sharing a child name.
TEST_F(MergeMatcher, RootMarkerNeedsACommonChild) {
    Cmd("createNode transform -n Vyn_Root");
    Cmd("createNode transform -n spine -p Vyn_Root");
    VynVeskNode* lMarker = Node("Vyn_Root");
    Node("hips", lMarker);
    Apply();
    EXPECT_FALSE(lMarker->mMatched);
    Cmd("createNode transform -n hips -p Vyn_Root");
    Apply();
    EXPECT_TRUE(lMarker->mMatched);
}

// Shapes are never paired: a locator named like a scene node stays apart.
TEST_F(MergeMatcher, ShapesStayUnpaired) {
    Cmd("createNode transform -n holder");
    Cmd("createNode locator -n box -p holder");
    VynVeskNode* lBox = Node("box");
    VynVeskNode* lHolder = Node("holder");
    Apply();
    EXPECT_FALSE(lBox->mMatched);
    EXPECT_TRUE(lHolder->mMatched);
}

// Cameras get the host shape; a node without attribute gets none.
TEST_F(MergeMatcher, CameraKeepsItsShape) {
    Cmd("createNode transform -n shot");
    Cmd("createNode camera -n shotShape -p shot");
    Cmd("createNode transform -n plain");
    VynVeskNode* lShot = Node("shot");
    lShot->SetNodeAttribute(mManager.CreateKVynCamera());
    VynVeskNode* lPlain = Node("plain");
    Apply();
    ASSERT_TRUE(lShot->mMatched);
    ASSERT_NE(lShot->GetShapeObject(), nullptr);
    EXPECT_EQ(lShot->GetShapeObject()->apiType(), MFn::kCamera);
    EXPECT_TRUE(lPlain->mMatched);
    EXPECT_EQ(lPlain->GetShapeObject(), nullptr);
}

// Which host attribute carries a user property: the label with "_" for
// spaces, else the label and 1 to 10, and only of a matching type.
TEST_F(MergeMatcher, UserPropertiesFindTheirAttributes) {
    struct Case {
        char const* mAttribute;
        MFnNumericData::Type mHostType;
        KVynUserProperty::EUserPropertyType mType;
        char const* mFound;  // null: no entry
    } const kCases[] = {
        {"my_prop", MFnNumericData::kDouble, KVynUserProperty::kReal, "my_prop"},
        {"my_prop3", MFnNumericData::kDouble, KVynUserProperty::kReal, "my_prop3"},
        {"my_prop10", MFnNumericData::kFloat, KVynUserProperty::kReal, "my_prop10"},
        {"my_prop11", MFnNumericData::kDouble, KVynUserProperty::kReal, nullptr},
        {"my_prop", MFnNumericData::kFloat, KVynUserProperty::kBool, nullptr},
        {"my_prop", MFnNumericData::kBoolean, KVynUserProperty::kBool, "my_prop"},
        {"my_prop", MFnNumericData::kInt, KVynUserProperty::kInteger, "my_prop"},
        {"my_prop", MFnNumericData::k3Double, KVynUserProperty::kVector, "my_prop"},
    };
    int lIndex = 0;
    for (Case const& c : kCases) {
        std::string const lHost = "box" + std::to_string(lIndex++);
        Cmd("createNode transform -n " + lHost);
        AddNumeric(lHost.c_str(), c.mAttribute, c.mHostType);
        VynVeskNode* lNode = Node(lHost.c_str());
        lNode->SetNodeAttribute(mManager.CreateKVynNull());
        UserProperty(lNode, "my prop", c.mType);
        Apply();
        ASSERT_TRUE(lNode->mMatched) << lHost;
        KString const* lName = lNode->GetUserPropertyName("my prop");
        if (c.mFound) {
            ASSERT_NE(lName, nullptr) << c.mAttribute;
            EXPECT_STREQ(lName->ToChars(), c.mFound);
        } else {
            EXPECT_EQ(lName, nullptr) << c.mAttribute;
        }
    }
}

// Without node attribute a node is paired but its properties are not
// looked at.
TEST_F(MergeMatcher, NoAttributeNoPropertyNames) {
    Cmd("createNode transform -n box");
    AddNumeric("box", "weight", MFnNumericData::kDouble);
    VynVeskNode* lNode = Node("box");
    UserProperty(lNode, "weight", KVynUserProperty::kReal);
    Apply();
    EXPECT_TRUE(lNode->mMatched);
    EXPECT_EQ(lNode->GetUserPropertyName("weight"), nullptr);
}

// Records keep name order whatever order they are added in.
TEST_F(MergeMatcher, ClashTableKeepsNameOrder) {
    VynNameClashTable lTable(nullptr);
    for (char const* lName : {"m", "b", "z", "b"}) {
        VynNameClashTable::Clash* c = new VynNameClashTable::Clash;
        c->mName = lName;
        lTable.Add(c);
    }
    ASSERT_EQ(lTable.GetCount(), 4);
    std::string lOrder;
    for (int i = 0; i < lTable.GetCount(); ++i) lOrder += lTable.GetClash(i)->mName.ToChars();
    EXPECT_EQ(lOrder, "bbmz");
    ASSERT_NE(lTable.Find("b"), nullptr);
    EXPECT_STREQ(lTable.Find("b")->mName.ToChars(), "b");
    EXPECT_EQ(lTable.Find("q"), nullptr);
}

}  // namespace
}  // namespace vynsdk_400
