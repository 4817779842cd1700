// The round-trip table of the native layouts: one scene with what they hold
// (a hierarchy with transforms, pivots and rotation orders, a light set up
// before it is attached, a camera, a mesh with UV sets, materials and
// texture file names, user properties of every type, two takes with keys
// and frame ranges) goes scene -> file -> scene in every form of version 6
// and version 5 and must compare equal: the scene dump, what the dump leaves
// out (pivots, rotation orders, user properties, light settings, take
// spans) and every node's world matrix to 1e-6.
//
// What version 5 cannot hold is built only into the rows that expect it
// back, and each loss has a row of its own that shows it and the warning
// the writer gives for it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "attributes/kvyncamera.h"
#include "attributes/kvynentity.h"
#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynlight.h"
#include "attributes/kvynlightproperties.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynnull.h"
#include "attributes/kvyntexture.h"
#include "kernel/math/kvynxmatrix.h"
#include "fronts/kvynexporter.h"
#include "nativewriter/kvynwritervyn.h"
#include "nativewriter/kvynwritervyn6.h"
#include "object/kproperty.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakeinfo.h"
#include "scene/kvyntakenode.h"
#include "scene/kvynuserproperty.h"
#include "tests/nativewriter/writermesh.h"
#include "tests/support/curvekeys.h"
#include "tests/support/scenedump.h"
#include "tests/support/testsupport.h"
#include "tests/support/writerroundtrip.h"

using namespace vynsdk_400;

namespace {

using TableElement = KVynLayerElement;

// What the table scene holds beyond what both layouts keep.
struct TableExtras {
    // A node turning in an Euler order other than XYZ: version 5 has no
    // place for it.
    bool mEulerOrder = true;
    // Version 5 keeps polygon groups on the polygons as well as in the
    // layer element; version 6 in the element only.
    bool mGroupsOnPolygons = false;
    // Materials in the mesh's second layer: version 5 keeps the first
    // layer's only.
    bool mLayerMaterials = true;
    // A scaling offset and a geometric transform: version 5 has no place
    // for them.
    bool mGeometricPivots = true;
    // Where the file goes; the textures are named beside it.
    std::string mDirectory;
};

// A null pAttribute gives the node a fresh null attribute, so each node made here carries an
// attribute. The node goes into pParent's children at once, and callers set its transform and
// other values through the returned pointer.
KVynNode* TableNode(KVynSdkManager& pManager, KVynNode* pParent, char const* pName, KVynNodeAttribute* pAttribute) {
    KVynNode* lNode = pManager.CreateKVynNode(pName);
    lNode->SetNodeAttribute(pAttribute ? pAttribute : pManager.CreateKVynNull());
    pParent->AddChild(lNode);
    return lNode;
}

// pScale gives the two pivoted nodes different values, so pivots landing on the wrong node change
// the dump. With 1.0, as for "Arm", the rotation pivot is (1 2 3) and the pre-rotation (10 0 -20);
// with -2.0, as for "Ball", they are (1 -4 3) and (10 0 40).
void TablePivots(KVynNode& pNode, double pScale) {
    KVynNode::EPivotSet const kSet = KVynNode::kSourcePivotSet;
    pNode.SetPivotState(kSet, KVynNode::kPivotActive);
    pNode.SetRotationOffset(kSet, KVynVector4(0.5 * pScale, 0, -0.25, 1));
    pNode.SetRotationPivot(kSet, KVynVector4(1, 2 * pScale, 3, 1));
    pNode.SetPreRotation(kSet, KVynVector4(10, 0, -20 * pScale, 1));
    pNode.SetPostRotation(kSet, KVynVector4(0, 5 * pScale, 0, 1));
    pNode.SetScalingPivot(kSet, KVynVector4(-1, 0.5, 0.25 * pScale, 1));
}

// Each value differs from what the version-5 loss row expects back, zero vectors and a scaling of
// (1 1 1), so a dropped value shows. The pivot state is not touched here: "Arm" has it set active
// by TablePivots, while the loss scene leaves it as the node was created.
void TableGeometricPivots(KVynNode& pNode) {
    KVynNode::EPivotSet const kSet = KVynNode::kSourcePivotSet;
    pNode.SetScalingOffset(kSet, KVynVector4(0.25, -0.5, 1, 1));
    pNode.SetGeometricTranslation(kSet, KVynVector4(0, 3, 0, 1));
    pNode.SetGeometricRotation(kSet, KVynVector4(0, 0, 90, 1));
    pNode.SetGeometricScaling(kSet, KVynVector4(2, 2, 2, 1));
}

// Returns void because ASSERT_NE needs that. A failed assertion leaves only this function, so the
// test has to check HasFatalFailure after the scene is built.
void TableUserProperties(KVynSdkManager& pManager, KVynNode& pNode) {
    struct Entry {
        char const* mName;
        char const* mType;
        bool mAnimatable;
    } const kEntries[] = {
        {"Weight (Real)", "Real", false}, {"Enabled (Bool)", "Bool", false}, {"Count (Integer)", "Integer", false},
        {"Tint (Color)", "Color", false}, {"Aim", "Vector", false},          {"Speed (Real)", "Real", true},
        {"Glow (Color)", "Color", true},  {"Offset", "Vector", true},
    };
    for (Entry const& lEntry : kEntries) {
        KVynUserProperty* lProperty = pManager.CreateKVynUserProperty(lEntry.mName, lEntry.mType, "");
        ASSERT_NE(nullptr, lProperty) << lEntry.mName;
        // TableExtraDump prints only properties with this flag, so without it the property would
        // drop out of the comparison on both sides.
        lProperty->ModifyFlag(KVynUserProperty::kUser, true);
        // Only an animatable property has channels that carry its value.
        lProperty->ModifyFlag(KVynUserProperty::kAnimatable, lEntry.mAnimatable);
        pNode.AddProperty(lProperty);
        // The case comes from the type the property reports, not from the mType text. Where a
        // still and an animatable entry share a type they get different values, 2.25 for "Weight
        // (Real)" and 4.5 for "Speed (Real)", so swapping the two shows in the dump.
        switch (lProperty->GetPropertyType()) {
            case KVynUserProperty::kReal: lProperty->SetDefaultValue(lEntry.mAnimatable ? 4.5 : 2.25); break;
            case KVynUserProperty::kBool: lProperty->SetDefaultValue(true); break;
            case KVynUserProperty::kInteger: lProperty->SetDefaultValue(7); break;
            case KVynUserProperty::kColor: {
                KVynColor lColor(0.25, 0.5, lEntry.mAnimatable ? 1.0 : 0.75, 1.0);
                lProperty->SetDefaultValue(lColor);
                break;
            }
            case KVynUserProperty::kVector: lProperty->SetDefaultValue(1.5, -2.0, lEntry.mAnimatable ? 8.0 : 3.0); break;
            default: break;
        }
        // Limits are set on reals only, but the dump prints the range of every user property, so
        // the other types are compared with the limits they were created with.
        if (lProperty->GetPropertyType() == KVynUserProperty::kReal) lProperty->SetLimits(-10.0, 10.0);
    }
}

// A quad and a triangle with two UV sets (by polygon vertex through
// indexes, and by control point) and a material and texture per layer.
KVynMesh* TableMesh(KVynSdkManager& pManager, KVynScene& pScene, TableExtras const& pExtras) {
    KVynMesh* lMesh = vyntest::MakeMesh(pManager, 5, {});
    // The quad has four corners and the triangle three, seven polygon vertices in all. The index
    // list of the first UV set needs one entry for each of them. Points 2 and 3 are shared by both
    // polygons.
    vyntest::Polygons const lPolygons = {{0, 1, 2, 3}, {3, 2, 4}};
    for (size_t p = 0; p < lPolygons.size(); ++p) {
        // A group of -1 means none. With mGroupsOnPolygons the quad gets group 0 and the triangle
        // group 1, the same numbers as the {0, 1} of the layer element set below; the two have to
        // agree.
        lMesh->BeginPolygon(-1, -1, pExtras.mGroupsOnPolygons ? static_cast<int>(p) : -1);
        for (int lPoint : lPolygons[p]) lMesh->AddPolygon(lPoint);
        lMesh->EndPolygon();
    }
    vyntest::LayerAt(*lMesh, 0)->SetPolygonGroups(
        vyntest::NewElement<KVynLayerElementPolygonGroup>(TableElement::kByPolygon, TableElement::kIndex, {0, 1}));
    // One row per layer: material name, texture name, then texture file name.
    char const* const kNames[2][3] = {{"Paint", "Bricks", "bricks.tif"}, {"Grime", "Dirt", "dirt.png"}};
    for (int l = 0; l < 2; ++l) {
        KVynLayer* lLayer = vyntest::LayerAt(*lMesh, l);
        // Layer 0 has four UVs reached through seven indexes, where the triangle's corners, points
        // 3, 2 and 4, take UVs 3, 2 and 1. Layer 1 has one UV for each of the five control points
        // and no indexes. Together they cover both ways of mapping and of referencing.
        if (l == 0)
            lLayer->SetUVs(vyntest::NewUVs(TableElement::kByPolygonVertex, TableElement::kIndexToDirect,
                                           vyntest::PointUVs(4), {0, 1, 2, 3, 3, 2, 1}));
        else
            lLayer->SetUVs(vyntest::NewUVs(TableElement::kByVertice, TableElement::kDirect, vyntest::PointUVs(5)));
        // Without mLayerMaterials the second layer still gets its UVs and texture, so the mesh
        // keeps two layers and only the material is missing.
        if (l == 0 || pExtras.mLayerMaterials) {
            KVynMaterial* lMaterial = pManager.CreateKVynMaterial(kNames[l][0]);
            // Green is 0.5 in layer 0 and 0.25 in layer 1, which tells the two materials apart by
            // colour as well as by name.
            lMaterial->SetDiffuse(KVynColor(0.75, 0.5 - 0.25 * l, 0.25, 1.0));
            // The material is registered with the scene's entity and also put in the layer
            // element's direct array below; the texture further down is handled the same way.
            pScene.GetEntity()->AddMaterial(lMaterial);
            auto* lMaterials = vyntest::NewElement<KVynLayerElementMaterial>(TableElement::kAllSame,
                                                                             TableElement::kIndexToDirect, {0});
            // The single index 0 counts in this element's own direct array, not in the entity's
            // list. That is why both layers use {0}, although "Grime" is the second material added
            // to the entity.
            lMaterials->directArray.Add(lMaterial);
            lLayer->SetMaterials(lMaterials);
        }
        // Beside the file: the reader gives back the name relative to it.
        KVynTexture* lTexture = pManager.CreateKVynTexture(kNames[l][1]);
        lTexture->SetFileName((pExtras.mDirectory + "/" + kNames[l][2]).c_str());
        lTexture->SetRelativeFileName(kNames[l][2]);
        pScene.GetEntity()->AddTexture(lTexture);
        auto* lTextures = vyntest::NewElement<KVynLayerElementTexture>(TableElement::kAllSame,
                                                                       TableElement::kIndexToDirect, {0});
        lTextures->directArray.Add(lTexture);
        lLayer->SetTextures(lTextures);
    }
    return lMesh;
}

void TableKeys(KVynNode& pNode, char const* pTake, double pStart, double pStop, float pValue) {
    ASSERT_TRUE(pNode.SetCurrentTakeNode(pTake));
    KVynTakeNode* lTake = pNode.GetCurrentTakeNode();
    ASSERT_NE(nullptr, lTake);
    for (KFCurve* lCurve : {lTake->GetTranslationX(), lTake->GetEulerRotationY(), lTake->GetScaleZ()}) {
        ASSERT_NE(nullptr, lCurve);
        vyntest::AddKey(lCurve, vyntest::Seconds(pStart), 1.0f);
        vyntest::AddKey(lCurve, vyntest::Seconds((pStart + pStop) / 2), pValue);
        vyntest::AddKey(lCurve, vyntest::Seconds(pStop), 1.0f);
    }
}

// The reference span is set equal to the local one. TableExtraDump prints only the local span.
void TableTakeInfo(KVynScene& pScene, char const* pName, double pStart, double pStop) {
    KVynTakeInfo lInfo;
    lInfo.mName = pName;
    lInfo.mLocalTimeSpanStart = vyntest::Seconds(pStart);
    lInfo.mLocalTimeSpanStop = vyntest::Seconds(pStop);
    lInfo.mReferenceTimeSpanStart = lInfo.mLocalTimeSpanStart;
    lInfo.mReferenceTimeSpanStop = lInfo.mLocalTimeSpanStop;
    ASSERT_TRUE(pScene.SetTakeInfo(lInfo));
}

// Builds "Rig" holding "Arm", "Lamp" and "Eye", with "Ball" and "Wall" under "Arm". Takes are
// created once all nodes exist, then keyed, then given their spans. A fatal failure in a helper
// ends only that helper and the build goes on, so callers must check HasFatalFailure before using
// the scene.
void BuildTableScene(KVynSdkManager& pManager, KVynScene& pScene, TableExtras const& pExtras) {
    // One node under the root: version 5 keeps the order of a node's
    // children but not of the root's.
    KVynNode* lRig = TableNode(pManager, pScene.GetRootNode(), "Rig", nullptr);
    lRig->SetDefaultT(KVynVector4(1, 2, 3, 0));
    KVynNode* lArm = TableNode(pManager, lRig, "Arm", nullptr);
    lArm->SetDefaultT(KVynVector4(0.5, -1.5, 2, 0));
    // Three different angles together with a non-uniform scale make the world matrix depend on the
    // rotation order and on where the pivots apply, which is what the matrix comparison has to
    // notice.
    lArm->SetDefaultR(KVynVector4(15, 30, -45, 0));
    lArm->SetDefaultS(KVynVector4(1, 2, 0.5, 0));
    TablePivots(*lArm, 1.0);
    if (pExtras.mGeometricPivots) TableGeometricPivots(*lArm);
    if (pExtras.mEulerOrder) lArm->SetRotationOrder(KVynNode::kSourcePivotSet, kEulerZXY);
    TableUserProperties(pManager, *lArm);
    KVynNode* lBall = TableNode(pManager, lArm, "Ball", nullptr);
    lBall->SetDefaultR(KVynVector4(0, 90, 0, 0));
    TablePivots(*lBall, -2.0);
    // Set whatever mEulerOrder says, so version 5 is expected to bring a spheric order back and to
    // write it without a message; its loss concerns Euler orders only.
    lBall->SetRotationOrder(KVynNode::kSourcePivotSet, kSphericXYZ);

    // Set up before it is attached, as readers and hosts build lights.
    KVynLight* lLight = pManager.CreateKVynLight();
    lLight->SetLightType(KVynLight::eSpot);
    lLight->SetCastLight(false);
    KVynColor lWarm(1.0, 0.75, 0.5, 1.0);
    lLight->SetDefaultColor(lWarm);
    lLight->SetDefaultIntensity(62.5);
    lLight->SetDefaultConeAngle(27.5);
    lLight->SetDefaultFog(12.0);
    // The light gets its node only here, after all its settings. If attaching reset or lost any of
    // them, the written scene itself would no longer hold the values set above.
    KVynNode* lLamp = TableNode(pManager, lRig, "Lamp", lLight);
    lLamp->SetDefaultT(KVynVector4(0, 10, 0, 0));

    KVynCamera* lCamera = pManager.CreateKVynCamera();
    lCamera->SetNearPlane(2.5);
    lCamera->SetFarPlane(900.0);
    TableNode(pManager, lRig, "Eye", lCamera)->SetDefaultT(KVynVector4(0, 1, 8, 0));

    TableNode(pManager, lArm, "Wall", TableMesh(pManager, pScene, pExtras));

    for (char const* lTake : {"Walk", "Wave"}) ASSERT_TRUE(pScene.CreateTake(lTake));
    TableKeys(*lArm, "Walk", 0.0, 1.0, 3.0f);
    TableKeys(*lBall, "Wave", 0.5, 2.0, -2.0f);
    TableTakeInfo(pScene, "Walk", 0.0, 1.0);
    // The span runs to 2.5 seconds while the last "Wave" key is at 2.0, so a span worked out from
    // the keys instead of read from the file would not match.
    TableTakeInfo(pScene, "Wave", 0.5, 2.5);
    // The reader makes the first take current.
    ASSERT_TRUE(pScene.SetCurrentTake("Walk"));
}

// ---- What the scene dump leaves out

std::string TableNumber(double pValue) {
    // Rounding noise and negative zero both become plain zero. Otherwise -0.0 would print as "-0"
    // and 3e-17 as "3e-17", and equal scenes would give different text.
    if (std::fabs(pValue) < 1e-9) pValue = 0.0;
    char lText[32];
    // Six significant digits set the precision of every text comparison built on this: 62.5 prints
    // in full, while 900.0000001 and 900 both print as "900".
    std::snprintf(lText, sizeof lText, "%.6g", pValue);
    return lText;
}

// The fourth component is left out, so vectors built with a last value of 0 and of 1 compare equal
// here.
std::string TableVector(KVynVector4 const& pVector) {
    return "(" + TableNumber(pVector[0]) + " " + TableNumber(pVector[1]) + " " + TableNumber(pVector[2]) + ")";
}

// Reads the value through the GetDefaultValue overload that fits the reported type. A type without
// a case leaves the value text empty, but its name, type name and range are still compared.
std::string TableUserPropertyText(KVynUserProperty& pProperty) {
    std::string lText = std::string("  property \"") + pProperty.GetName().ToChars() + "\" type " +
                        KVynUserProperty::GetPropertyTypeName(pProperty.GetPropertyType()) + " value ";
    switch (pProperty.GetPropertyType()) {
        case KVynUserProperty::kBool: {
            bool lValue = false;
            pProperty.GetDefaultValue(lValue);
            lText += lValue ? "true" : "false";
            break;
        }
        case KVynUserProperty::kReal: {
            double lValue = 0.0;
            pProperty.GetDefaultValue(lValue);
            lText += TableNumber(lValue);
            break;
        }
        case KVynUserProperty::kInteger: {
            int lValue = 0;
            pProperty.GetDefaultValue(lValue);
            lText += std::to_string(lValue);
            break;
        }
        case KVynUserProperty::kColor: {
            KVynColor lColor;
            pProperty.GetDefaultValue(lColor);
            // Only red, green and blue reach the text; alpha takes no part in the comparison.
            lText += TableVector(KVynVector4(lColor.mRed, lColor.mGreen, lColor.mBlue, 0));
            break;
        }
        case KVynUserProperty::kVector: {
            double lX = 0, lY = 0, lZ = 0;
            pProperty.GetDefaultValue(lX, lY, lZ);
            lText += TableVector(KVynVector4(lX, lY, lZ, 0));
            break;
        }
        default: break;
    }
    // The animatable flag is left out: version 5 reads every user property
    // back animatable (a row of the losses below).
    return lText + " range " + TableNumber(pProperty.GetMinLimit()) + " " + TableNumber(pProperty.GetMaxLimit()) + "\n";
}

// Gives one text for the whole scene, which the test compares in one piece. Nodes come in walk
// order, so children read back in another order make the texts differ even when each node is
// intact.
std::string TableExtraDump(KVynScene& pScene) {
    std::string lText;
    auto const lNodes = vyntest::scenedump_detail::WalkNodes(pScene.GetRootNode(), nullptr);
    for (auto const& lEntry : lNodes) {
        KVynNode& lNode = *lEntry.first;
        KVynNode::EPivotSet const kSet = KVynNode::kSourcePivotSet;
        // Start values for the out-parameters, here and for the pivot state below: a call that
        // leaves its argument alone gives "order 0" and "reference" instead of an uninitialised
        // number.
        ERotationOrder lOrder = kEulerXYZ;
        lNode.GetRotationOrder(kSet, lOrder);
        KVynNode::EPivotState lState = KVynNode::kPivotReference;
        lNode.GetPivotState(kSet, lState);
        lText += std::string("node ") + lNode.GetName() + " order " + std::to_string(lOrder) + " pivots " +
                 (lState == KVynNode::kPivotActive ? "active" : "reference") + "\n";
        lText += "  offset " + TableVector(lNode.GetRotationOffset(kSet)) + " pivot " +
                 TableVector(lNode.GetRotationPivot(kSet)) + " pre " + TableVector(lNode.GetPreRotation(kSet)) +
                 " post " + TableVector(lNode.GetPostRotation(kSet)) + " scaling pivot " +
                 TableVector(lNode.GetScalingPivot(kSet)) + "\n";
        lText += "  scaling offset " + TableVector(lNode.GetScalingOffset(kSet)) + " geometric " +
                 TableVector(lNode.GetGeometricTranslation(kSet)) + " " + TableVector(lNode.GetGeometricRotation(kSet)) +
                 " " + TableVector(lNode.GetGeometricScaling(kSet)) + "\n";
        for (int i = 0; i < lNode.GetPropertyCount(); ++i) {
            KVynUserProperty* lProperty = lNode.GetProperty(i);
            if (lProperty && lProperty->GetFlag(KVynUserProperty::kUser)) lText += TableUserPropertyText(*lProperty);
        }
        if (KVynLight* lLight = lNode.GetLight()) {
            KVynLightProperties* lSet = lLight->GetProperties();
            // Intensity, cone angle and fog are read through the light's property set, and fog a
            // second time through the light's own getter. Both ways of reaching fog have to give
            // the value back after the round trip.
            lText += "  light settings intensity " + TableNumber(lSet->Intensity->AsDouble()) + " cone " +
                     TableNumber(lSet->ConeAngle->AsDouble()) + " fog " + TableNumber(lSet->Fog->AsDouble()) +
                     " fog curve " + TableNumber(lLight->GetDefaultFog()) + "\n";
        }
    }
    // Takes are listed by sorted name, so the order in which a layout stores them does not matter.
    for (std::string const& lName : vyntest::scenedump_detail::SortedTakeNames(pScene)) {
        KVynTakeInfo* lInfo = pScene.GetTakeInfo(KString(lName.c_str()));
        // A take without information gets no line. If only one of the two scenes has lost it, the
        // texts differ by that line.
        if (!lInfo) continue;
        lText += "take " + lName + " local " + TableNumber(lInfo->mLocalTimeSpanStart.GetSecondDouble()) + " " +
                 TableNumber(lInfo->mLocalTimeSpanStop.GetSecondDouble()) + "\n";
    }
    return lText;
}

// Every node's world matrix (default take) by name.
std::map<std::string, std::vector<double>> TableWorldMatrices(KVynScene& pScene) {
    // The key is the node name, so names must be unique in a scene: a second node of the same name
    // would replace the first one's matrix. The names given in BuildTableScene are all different.
    std::map<std::string, std::vector<double>> lMatrices;
    auto const lNodes = vyntest::scenedump_detail::WalkNodes(pScene.GetRootNode(), nullptr);
    for (auto const& lEntry : lNodes) {
        KVynXMatrix const& lMatrix = lEntry.first->GetGlobalFromDefaultTake();
        double const* lValues = static_cast<double const*>(lMatrix);
        // The sixteen values are copied out, so the map does not depend on the matrix reference
        // staying valid or unchanged.
        lMatrices[lEntry.first->GetName()] = std::vector<double>(lValues, lValues + 16);
    }
    return lMatrices;
}

// Nodes are matched by name, and a missing one is reported without ending the check, so one run
// shows every node that differs. Only the expected scene's nodes are looped over; an extra node in
// the read scene has to show in the dumps.
void ExpectSameWorldMatrices(KVynScene& pExpected, KVynScene& pRead) {
    auto const lExpected = TableWorldMatrices(pExpected);
    auto const lRead = TableWorldMatrices(pRead);
    for (auto const& lEntry : lExpected) {
        auto const lFound = lRead.find(lEntry.first);
        if (lFound == lRead.end()) {
            ADD_FAILURE() << "node " << lEntry.first << " not read back";
            continue;
        }
        for (size_t i = 0; i < 16; ++i)
            EXPECT_NEAR(lEntry.second[i], lFound->second[i], 1e-6) << lEntry.first << " element " << i;
    }
}

struct TableForm {
    int mLayout;
    int mMode;  // text, binary, enciphered binary
};

// Each layout in each of the three modes. The mode is also the index into kModes in TableFormName,
// so it must stay within 0 to 2.
TableForm const kTableForms[] = {{6, 0}, {6, 1}, {6, 2}, {5, 0}, {5, 1}, {5, 2}};

std::string TableFormName(TableForm const& pForm) {
    static char const* const kModes[3] = {"text", "binary", "enciphered"};
    return "version " + std::to_string(pForm.mLayout) + " " + kModes[pForm.mMode];
}

// What the writer left for the caller.
std::string TableWriteMessage(KVynSdkManager& pManager, KVynScene& pScene, int pLayout, std::string const& pPath) {
    // Both writers are built but only the chosen one opens the file. The static_cast lets the two
    // sides of the conditional meet in the common base. The checks are EXPECT and not ASSERT
    // because the function returns a string, which ASSERT does not allow.
    KVynExporter lExporter(pManager);
    KVynWriterVyn lWriter5(pManager, lExporter);
    KVynWriterVyn6 lWriter6(pManager, lExporter);
    KVynWriterVynCommon& lWriter = pLayout == 5 ? static_cast<KVynWriterVynCommon&>(lWriter5) : lWriter6;
    KStreamOptionsVyn lOptions;
    EXPECT_TRUE(lWriter.FileCreate(pPath.c_str()));
    EXPECT_TRUE(lWriter.Write(pScene, &lOptions));
    EXPECT_TRUE(lWriter.FileClose());
    KString lMessage;
    // Asked for after Write and FileClose, so whatever either of them reports is included.
    lWriter.GetMessage(lMessage);
    return lMessage.ToChars();
}

// For each form a new manager builds the scene, writes it, reads the file into a second scene of
// the same manager and compares the two by dump, extra dump and world matrices. Nothing carries
// over from one form to the next except the directory.
TEST(NativeRoundTripTable, EveryFormGivesTheSceneBack) {
    vyntest::TempDir lDir;
    for (TableForm const& lForm : kTableForms) {
        SCOPED_TRACE(TableFormName(lForm));
        KVynSdkManager lManager;
        KVynScene* lScene = lManager.CreateKVynScene();
        TableExtras lExtras;
        // The extras follow the layout, so each form is given only what it is expected to bring
        // back: polygon groups on the polygons for version 5, and for version 6 the Euler order,
        // second-layer materials and geometric pivots.
        lExtras.mEulerOrder = lForm.mLayout == 6;
        lExtras.mGroupsOnPolygons = lForm.mLayout == 5;
        lExtras.mLayerMaterials = lForm.mLayout == 6;
        lExtras.mGeometricPivots = lForm.mLayout == 6;
        lExtras.mDirectory = lDir.Path();
        BuildTableScene(lManager, *lScene, lExtras);
        // An ASSERT inside BuildTableScene or its helpers does not end this test by itself; this
        // line stops it before a half-built scene is written.
        ASSERT_FALSE(HasFatalFailure());
        std::string const lPath =
            lDir.File("table" + std::to_string(lForm.mLayout) + std::to_string(lForm.mMode) + ".vyn");
        vyntest::WriteResult const lWrite = vyntest::WriteWithWriter(lManager, *lScene, lForm.mLayout, lForm.mMode, lPath);
        ASSERT_TRUE(lWrite.Ok()) << lWrite.mText;
        KVynScene* lRead = lManager.CreateKVynScene();
        std::string lError;
        ASSERT_TRUE(vyntest::ReadWithReader(lManager, *lRead, lPath, &lError)) << lError;
        EXPECT_EQ("", vyntest::CompareDumps(vyntest::DumpScene(*lScene), vyntest::DumpScene(*lRead)));
        EXPECT_EQ(TableExtraDump(*lScene), TableExtraDump(*lRead));
        ExpectSameWorldMatrices(*lScene, *lRead);
        lManager.DestroyKVynScene(lRead, true);
        lManager.DestroyKVynScene(lScene, true);
    }
}

// ---- What version 5 cannot hold

// A group under the root holding one node, as the rows build it.
KVynNode* LossNode(KVynSdkManager& pManager, KVynScene& pScene, KVynNodeAttribute* pAttribute) {
    KVynNode* lGroup = TableNode(pManager, pScene.GetRootNode(), "Group", nullptr);
    return TableNode(pManager, lGroup, "Thing", pAttribute);
}

// Follows the shape LossNode builds, one child under the root and one under that, and returns null
// if either count is not exactly one. The probes must allow for null.
KVynNode* LossRead(KVynScene& pScene) {
    KVynNode* lRoot = pScene.GetRootNode();
    KVynNode* lGroup = lRoot->GetChildCount() == 1 ? lRoot->GetChild(0) : nullptr;
    return lGroup && lGroup->GetChildCount() == 1 ? lGroup->GetChild(0) : nullptr;
}

void EulerOrderScene(KVynSdkManager& pManager, KVynScene& pScene) {
    LossNode(pManager, pScene, nullptr)->SetRotationOrder(KVynNode::kSourcePivotSet, kEulerYXZ);
}

std::string EulerOrderProbe(KVynScene& pScene) {
    ERotationOrder lOrder = kEulerXYZ;
    if (KVynNode* lNode = LossRead(pScene)) lNode->GetRotationOrder(KVynNode::kSourcePivotSet, lOrder);
    return "order " + std::to_string(lOrder);
}

// Uses the TableExtras defaults, of which only the materials in both layers and the missing
// polygon groups matter to the mesh. The textures are named in the current directory.
void LayerMaterialScene(KVynSdkManager& pManager, KVynScene& pScene) {
    TableExtras lExtras;
    lExtras.mDirectory = ".";
    LossNode(pManager, pScene, TableMesh(pManager, pScene, lExtras));
}

// Gives the layer count and then the material count of each layer: "layers 2 1 1" for the scene as
// built, "layers 2 1 0" once the second layer's material is gone.
std::string LayerMaterialProbe(KVynScene& pScene) {
    KVynNode* lNode = LossRead(pScene);
    KVynMesh* lMesh = lNode ? lNode->GetMesh() : nullptr;
    if (!lMesh) return "no mesh";
    std::string lText = "layers " + std::to_string(lMesh->GetLayerCount());
    for (int i = 0; i < lMesh->GetLayerCount(); ++i)
        lText += " " + std::to_string(lMesh->GetMaterialCount(static_cast<unsigned int>(i)));
    return lText;
}

void GeometricPivotScene(KVynSdkManager& pManager, KVynScene& pScene) {
    TableGeometricPivots(*LossNode(pManager, pScene, nullptr));
}

// For the scene as built this gives "scaling offset (0.25 -0.5 1) geometric (0 3 0) (0 0 90) (2 2
// 2)", which a version 6 round trip must repeat exactly.
std::string GeometricPivotProbe(KVynScene& pScene) {
    KVynNode* lNode = LossRead(pScene);
    if (!lNode) return "no node";
    KVynNode::EPivotSet const kSet = KVynNode::kSourcePivotSet;
    return "scaling offset " + TableVector(lNode->GetScalingOffset(kSet)) + " geometric " +
           TableVector(lNode->GetGeometricTranslation(kSet)) + " " + TableVector(lNode->GetGeometricRotation(kSet)) +
           " " + TableVector(lNode->GetGeometricScaling(kSet));
}

// The animatable flag is left as creation gives it. The test requires the probe's text to differ
// from "value 0.5 animatable" before writing, so the flag has to start out off.
void StillPropertyScene(KVynSdkManager& pManager, KVynScene& pScene) {
    KVynNode* lNode = LossNode(pManager, pScene, nullptr);
    KVynUserProperty* lProperty = pManager.CreateKVynUserProperty("Still (Real)", "Real", "");
    lProperty->ModifyFlag(KVynUserProperty::kUser, true);
    lNode->AddProperty(lProperty);
    lProperty->SetDefaultValue(0.5);
}

std::string StillPropertyProbe(KVynScene& pScene) {
    KVynNode* lNode = LossRead(pScene);
    KVynUserProperty* lProperty = lNode ? lNode->FindPropertyByName("Still (Real)") : nullptr;
    if (!lProperty) return "no property";
    double lValue = 0.0;
    lProperty->GetDefaultValue(lValue);
    return "value " + TableNumber(lValue) +
           (lProperty->GetFlag(KVynUserProperty::kAnimatable) ? " animatable" : " not animatable");
}

// mProbe runs on the built scene and again on each scene read back, so it must give text that
// depends on the scene's content alone.
struct LossRow {
    char const* mWhat;
    void (*mBuild)(KVynSdkManager&, KVynScene&);
    std::string (*mProbe)(KVynScene&);
    char const* mVersion5;  // what the probe gives after a version-5 round trip
    char const* mWarning;   // the writer's line for it; empty: none
};

// The "order 0" of the first row is the number of kEulerXYZ, as EulerOrderProbe prints it. The
// warnings are compared as whole strings, line end included, so a change of wording in the writer
// has to be made here too.
LossRow const kLossRows[] = {
    {"an Euler order other than XYZ comes back XYZ", EulerOrderScene, EulerOrderProbe, "order 0",
     "Rotation order not kept: 1 node turns in an Euler order other than XYZ, which this layout cannot hold; "
     "written as XYZ\n"},
    {"materials of a layer past the first are left out", LayerMaterialScene, LayerMaterialProbe, "layers 2 1 0",
     "Materials not kept: 1 geometry has materials in layers past the first, which this layout cannot hold; "
     "left out\n"},
    {"a scaling offset and a geometric transform are left out", GeometricPivotScene, GeometricPivotProbe,
     "scaling offset (0 0 0) geometric (0 0 0) (0 0 0) (1 1 1)",
     "Pivots not kept: 1 node has a scaling offset or a geometric transform, which this layout cannot hold; "
     "left out\n"},
    // A flag, not a value: the value comes back.
    {"a user property comes back animatable", StillPropertyScene, StillPropertyProbe, "value 0.5 animatable", ""},
};

TEST(NativeRoundTripTable, WhatVersion5CannotHoldIsToldAndVersion6Keeps) {
    vyntest::TempDir lDir;
    for (LossRow const& lRow : kLossRows) {
        SCOPED_TRACE(lRow.mWhat);
        KVynSdkManager lManager;
        KVynScene* lScene = lManager.CreateKVynScene();
        lRow.mBuild(lManager, *lScene);
        std::string const lWritten = lRow.mProbe(*lScene);
        // The probe must be able to see the loss. If the built scene already gave the version-5
        // text, the comparison below would pass even with nothing lost.
        EXPECT_NE(lWritten, lRow.mVersion5);
        for (int lLayout : {6, 5}) {
            SCOPED_TRACE("version " + std::to_string(lLayout));
            std::string const lPath = lDir.File("loss" + std::to_string(lLayout) + ".vyn");
            // Version 6 must write each of these scenes without a message; version 5 must give
            // exactly the row's warning and no other line.
            EXPECT_EQ(lLayout == 5 ? lRow.mWarning : "", TableWriteMessage(lManager, *lScene, lLayout, lPath));
            KVynScene* lRead = lManager.CreateKVynScene();
            ASSERT_TRUE(vyntest::ReadWithReader(lManager, *lRead, lPath));
            // Version 6 has to repeat the text of the built scene, version 5 the row's reduced
            // text. The std::string around mVersion5 gives both sides of the conditional one type.
            EXPECT_EQ(lLayout == 5 ? std::string(lRow.mVersion5) : lWritten, lRow.mProbe(*lRead));
            lManager.DestroyKVynScene(lRead, true);
        }
        lManager.DestroyKVynScene(lScene, true);
    }

    // The table's version-5 scene, without those, writes without a message.
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    TableExtras lExtras;
    lExtras.mEulerOrder = false;
    lExtras.mLayerMaterials = false;
    lExtras.mGeometricPivots = false;
    lExtras.mGroupsOnPolygons = true;
    lExtras.mDirectory = lDir.Path();
    BuildTableScene(lManager, *lScene, lExtras);
    ASSERT_FALSE(HasFatalFailure());
    // The scene still holds the spheric order of "Ball", the plain pivots and user properties that
    // are not animatable, so none of these may cause a message in version 5.
    EXPECT_EQ("", TableWriteMessage(lManager, *lScene, 5, lDir.File("quiet.vyn")));
}

}  // namespace
