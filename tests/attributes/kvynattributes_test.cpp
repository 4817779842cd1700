// Node attributes: type codes, names, channels, copies and the geometry's
// pivot.
#include <gtest/gtest.h>

#include <memory>

#include "attributes/kvyncamera.h"
#include "attributes/kvyncameraswitcher.h"
#include "attributes/kvyngeometry.h"
#include "attributes/kvynlayer.h"
#include "attributes/kvynlight.h"
#include "attributes/kvynmarker.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynnull.h"
#include "attributes/kvynnurb.h"
#include "attributes/kvynopticalreference.h"
#include "attributes/kvynpatch.h"
#include "attributes/kvynshape.h"
#include "attributes/kvynskeleton.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvenode.h"
#include "scene/kvynnode.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"

using namespace vynsdk_400;

namespace {

// Checks the type code, type name and first type flag of a newly made attribute for each code from
// 0 to 10. Name and flag need not agree: a fresh skeleton is named Root but flagged Null, and an
// optical reference is flagged Marker.
TEST(NodeAttributes, TypeCodesNamesAndFlags) {
    KVynSdkManager lManager;
    struct Case {
        std::unique_ptr<KVynNodeAttribute> mAttribute;
        int mType;
        char const* mName;
        char const* mFirstFlag;  // null: no flag
    };
    Case lCases[] = {
        {std::make_unique<KVynShape>(lManager), 0, "", nullptr},
        {std::make_unique<KVynNull>(lManager), 1, "Null", "Null"},
        {std::make_unique<KVynMarker>(lManager), 2, "Marker", "Marker"},
        {std::make_unique<KVynSkeleton>(lManager), 3, "Root", "Null"},
        {std::make_unique<KVynMesh>(lManager), 4, "Mesh", nullptr},
        {std::make_unique<KVynNurb>(lManager), 5, "Nurb", nullptr},
        {std::make_unique<KVynPatch>(lManager), 6, "Patch", nullptr},
        {std::make_unique<KVynCamera>(lManager), 7, "Camera", "Camera"},
        {std::make_unique<KVynCameraSwitcher>(lManager), 8, "", nullptr},
        {std::make_unique<KVynLight>(lManager), 9, "Light", "Light"},
        {std::make_unique<KVynOpticalReference>(lManager), 10, "Optical", "Marker"},
    };
    for (Case& lCase : lCases) {
        // Puts the type code into every failure message of this round, since all rows run through
        // the same checks.
        SCOPED_TRACE(lCase.mType);
        EXPECT_EQ(lCase.mAttribute->GetAttributeType(), lCase.mType);
        EXPECT_STREQ(lCase.mAttribute->GetTypeName().ToChars(), lCase.mName);
        KStringList lFlags = lCase.mAttribute->GetTypeFlags();
        if (lCase.mFirstFlag) {
            // Has to stop the test when the list is empty, because the next line reads entry 0.
            ASSERT_GE(lFlags.GetCount(), 1);
            EXPECT_STREQ(lFlags.GetStringAt(0), lCase.mFirstFlag);
        } else {
            EXPECT_EQ(lFlags.GetCount(), 0);
        }
    }
}

// Contrasts how the two classes treat their type value: a marker has a name for all five values
// tried, while a skeleton can end up with none, and its type also decides whether a limb length is
// accepted.
TEST(NodeAttributes, MarkerTypesAndSkeletonTypes) {
    KVynSdkManager lManager;
    KVynMarker lMarker(lManager);
    char const* const kMarkerNames[] = {"Marker", "OpticalMarker", "IKEffector", "FKEffector", "Marker"};
    // Value 4 is given back by GetType as it was stored, yet its name is the same Marker as for
    // value 0.
    for (int t = 0; t < 5; ++t) {
        lMarker.SetType(static_cast<KVynMarker::EType>(t));
        EXPECT_EQ(lMarker.GetType(), t);
        EXPECT_STREQ(lMarker.GetTypeName().ToChars(), kMarkerNames[t]);
    }

    KVynSkeleton lSkeleton(lManager);
    EXPECT_EQ(lSkeleton.GetSkeletonType(), 0);
    // A new skeleton, type 0, refuses a limb length: the setter returns false and the length still
    // reads 1. The same call succeeds once the type is eLimb.
    EXPECT_FALSE(lSkeleton.SetLimbLength(5.0));
    EXPECT_DOUBLE_EQ(lSkeleton.GetLimbLength(), 1.0);
    lSkeleton.SetSkeletonType(KVynSkeleton::eLimb);
    EXPECT_TRUE(lSkeleton.SetLimbLength(5.0));
    lSkeleton.SetSkeletonType(static_cast<KVynSkeleton::ESkeletonType>(7));
    // Type 7 yields an empty name and no flags instead of falling back to another type's.
    EXPECT_STREQ(lSkeleton.GetTypeName().ToChars(), "");
    EXPECT_EQ(lSkeleton.GetTypeFlags().GetCount(), 0);
}

// Assignment carries stored values and also whether they were set. The type travels with a
// skeleton or a light but not with a marker, so code that copies markers has to set the type
// itself.
TEST(NodeAttributes, AssignmentCopiesContent) {
    KVynSdkManager lManager;
    KVynNull lNullA(lManager), lNullB(lManager);
    lNullA.SetSize(5.0);
    lNullB = lNullA;
    EXPECT_DOUBLE_EQ(lNullB.GetSize(), 5.0);
    EXPECT_TRUE(lNullB.GetSizeIsSet());
    KVynNull lFresh(lManager);
    // Copying from an untouched null has to bring back the unset state as well: the size returns
    // from 5 to its default 100 and no longer counts as set. A copy that skipped unset values
    // would leave 5 here.
    lNullB = lFresh;
    EXPECT_DOUBLE_EQ(lNullB.GetSize(), 100.0);
    EXPECT_FALSE(lNullB.GetSizeIsSet());

    // A limb node keeps colour and size, not a limb length it refused.
    KVynSkeleton lLimbNode(lManager), lCopy(lManager);
    lLimbNode.SetSkeletonType(KVynSkeleton::eLimbNode);
    EXPECT_TRUE(lLimbNode.SetLimbNodeColor(KVynColor(0.1, 0.2, 0.3, 1.0)));
    lLimbNode.SetLimbNodeSize(7.0);
    lCopy = lLimbNode;
    EXPECT_EQ(lCopy.GetSkeletonType(), KVynSkeleton::eLimbNode);
    EXPECT_EQ(lCopy.GetLimbNodeColor(), KVynColor(0.1, 0.2, 0.3, 1.0));
    EXPECT_DOUBLE_EQ(lCopy.GetLimbNodeSize(), 7.0);
    EXPECT_FALSE(lCopy.GetLimbLengthIsSet());

    // The marker copy leaves the type alone.
    KVynMarker lMarkerA(lManager), lMarkerB(lManager);
    lMarkerA.SetType(KVynMarker::eOptical);
    lMarkerA.SetSize(3.0);
    lMarkerB = lMarkerA;
    EXPECT_EQ(lMarkerB.GetType(), KVynMarker::eStandard);
    EXPECT_DOUBLE_EQ(lMarkerB.GetSize(), 3.0);

    KVynLight lLightA(lManager), lLightB(lManager);
    lLightA.SetLightType(KVynLight::eSpot);
    lLightA.SetCastLight(false);
    lLightB = lLightA;
    EXPECT_EQ(lLightB.GetLightType(), KVynLight::eSpot);
    EXPECT_FALSE(lLightB.GetCastLight());
    EXPECT_EQ(lLightB.GetGobo(), nullptr);

    KVynCamera lCameraA(lManager), lCameraB(lManager);
    lCameraA.SetNearPlane(5000.0);
    // The near plane pushes the far plane ahead of it: 5000 lies beyond the default far distance
    // of 4000, so both end at 5000 and the planes never cross.
    EXPECT_DOUBLE_EQ(lCameraA.GetFarPlane(), 5000.0);
    lCameraB = lCameraA;
    EXPECT_DOUBLE_EQ(lCameraB.GetNearPlane(), 5000.0);
}

// The channels an attribute adds to a node's takes go again when it leaves.
TEST(NodeAttributes, ChannelsFollowAttachment) {
    KVynSdkManager lManager;
    KVynNode* lNode = lManager.CreateKVynNode("Lamp");
    ASSERT_NE(lNode, nullptr);
    // Attributes in this test are made with new. SetNodeAttribute(nullptr) detaches without
    // destroying, so the test deletes each one itself afterwards.
    KVynLight* lLight = new KVynLight(lManager);
    lLight->SetDefaultIntensity(20.0);
    EXPECT_DOUBLE_EQ(lLight->GetDefaultIntensity(), 20.0);
    lNode->SetNodeAttribute(lLight);
    KVynTakeNode* lTake = lNode->GetDefaultTakeNode();
    ASSERT_NE(lTake->GetLightIntensity(), nullptr);
    // Attaching starts the default take's curves from the light's settings.
    EXPECT_DOUBLE_EQ(lLight->GetDefaultIntensity(), 20.0);
    EXPECT_NE(lTake->GetColorR(), nullptr);
    lNode->SetNodeAttribute(nullptr);
    // Find answers an index, or -1 when the curve node has no such child. The take pointer remains
    // usable here because the take belongs to the node, not to the light.
    EXPECT_EQ(lTake->GetKFCurveNode()->Find("Intensity"), -1);
    EXPECT_EQ(lTake->GetKFCurveNode()->Find("Color"), -1);
    delete lLight;

    KVynCameraSwitcher* lSwitcher = new KVynCameraSwitcher(lManager);
    EXPECT_EQ(lSwitcher->GetDefaultCameraIndex(), 0);  // detached
    lNode->SetNodeAttribute(lSwitcher);
    // Attaching changes the answer from the detached 0 to 1. From then on the setter writes
    // through to the default take, whose camera index curve reads 3 afterwards.
    EXPECT_EQ(lSwitcher->GetDefaultCameraIndex(), 1);
    lSwitcher->SetDefaultCameraIndex(3);
    EXPECT_FLOAT_EQ(lTake->GetCameraIndex()->GetValue(), 3.0f);
    lNode->SetNodeAttribute(nullptr);
    delete lSwitcher;

    // A marker's channels follow its type while attached.
    KVynMarker* lMarker = new KVynMarker(lManager);
    lNode->SetNodeAttribute(lMarker);
    lMarker->SetType(KVynMarker::eIK_Effector);
    EXPECT_NE(lTake->GetIKReachTranslation(), nullptr);
    // The change of type must remove the channels of the old type as well as add those of the new
    // one: the reach group disappears and an occlusion curve takes its place.
    lMarker->SetType(KVynMarker::eOptical);
    EXPECT_EQ(lTake->GetKFCurveNode()->FindRecursive("IK Reach Translation"), nullptr);
    EXPECT_NE(lTake->GetOcclusion(), nullptr);
    lNode->SetNodeAttribute(nullptr);
    delete lMarker;
    lManager.DestroyKVynNode(lNode);
}

// Bakes a pivot made of translation, rotation and scaling into one point and one normal, then
// checks that the pivot itself is still stored.
TEST(Geometry, ApplyPivotOnPointsAndNormals) {
    KVynSdkManager lManager;
    struct Case {
        char const* mName;
        KVynVector4 mT, mR, mS;
        KVynVector4 mPoint;   // (1, 2, 3) transformed
        KVynVector4 mNormal;  // (0, 1, 1) turned
    };
    // Normals take no part in translation and keep their length under the uniform scaling by 2.
    // Mirroring x turns the point into (-1, 2, 3) and reverses the normal to (0, -1, -1), although
    // it has no x part, because a reflection flips the side a surface faces. The quarter turn maps
    // (x, y) to (-y, x): the point (1, 2, 3) becomes (-2, 1, 3) and the normal (0, 1, 1) becomes
    // (-1, 0, 1).
    Case const lCases[] = {
        {"translation", KVynVector4(1, 2, 3, 0), KVynVector4(0, 0, 0, 0), KVynVector4(1, 1, 1, 0),
         KVynVector4(2, 4, 6, 1), KVynVector4(0, 1, 1, 0)},
        {"scaling", KVynVector4(0, 0, 0, 0), KVynVector4(0, 0, 0, 0), KVynVector4(2, 2, 2, 0),
         KVynVector4(2, 4, 6, 1), KVynVector4(0, 1, 1, 0)},
        {"mirror x", KVynVector4(0, 0, 0, 0), KVynVector4(0, 0, 0, 0), KVynVector4(-1, 1, 1, 0),
         KVynVector4(-1, 2, 3, 1), KVynVector4(0, -1, -1, 0)},
        {"quarter turn about z", KVynVector4(0, 0, 0, 0), KVynVector4(0, 0, 90, 0), KVynVector4(1, 1, 1, 0),
         KVynVector4(-2, 1, 3, 1), KVynVector4(-1, 0, 1, 0)},
    };
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        KVynMesh lMesh(lManager);
        lMesh.InitControlPoints(1);
        lMesh.GetControlPoints()[0] = KVynVector4(1, 2, 3, 1);
        lMesh.InitNormals();
        lMesh.GetNormals()[0] = KVynVector4(0, 1, 1, 0);
        KVynXMatrix lPivot(lCase.mT, lCase.mR, lCase.mS);
        lMesh.SetPivot(lPivot);
        lMesh.ApplyPivot();
        KVynVector4 const& lPoint = lMesh.GetControlPoints()[0];
        KVynVector4 const& lNormal = lMesh.GetNormals()[0];
        // The tolerance is there for the quarter turn, since the cosine of 90 degrees does not
        // come out as exactly 0 in double arithmetic. Only x, y and z are compared.
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(lPoint[i], lCase.mPoint[i], 1e-9) << i;
            EXPECT_NEAR(lNormal[i], lCase.mNormal[i], 1e-9) << i;
        }
        EXPECT_DOUBLE_EQ(lPoint[3], 1.0);  // w carried along
        KVynXMatrix lAfter;
        // ApplyPivot does not reset the pivot to identity; it reads back equal to the one set
        // before.
        EXPECT_TRUE(lMesh.GetPivot(lAfter) == lPivot);
    }
}

TEST(Geometry, LayersNormalsAndLinks) {
    KVynSdkManager lManager;
    KVynMesh lMesh(lManager);
    lMesh.InitControlPoints(8);
    // A count of 0 means one normal for each control point, so 8 here. With 24 the array takes
    // that size and is mapped by polygon vertex, as a cube of 8 points needs: 6 faces with 4
    // corners each.
    lMesh.InitNormals(0);
    EXPECT_EQ(lMesh.GetLayer(0)->GetNormals()->mappingMode, KVynLayerElement::kByVertice);
    EXPECT_EQ(lMesh.GetLayer(0)->GetNormals()->directArray.GetCount(), 8);
    lMesh.InitNormals(24);
    EXPECT_EQ(lMesh.GetLayer(0)->GetNormals()->mappingMode, KVynLayerElement::kByPolygonVertex);
    EXPECT_EQ(lMesh.GetLayer(0)->GetNormals()->directArray.GetCount(), 24);
    EXPECT_EQ(lMesh.GetLayer(5), nullptr);
    EXPECT_EQ(lMesh.GetLayer(-1), nullptr);
    EXPECT_EQ(lMesh.GetLayerCount(KVynLayerElement::kNormalsElement), 1);
    EXPECT_EQ(lMesh.GetLayerTypedIndex(0, KVynLayerElement::kNormalsElement), 0);
    EXPECT_EQ(lMesh.GetMaterial(0, 0), nullptr);
    EXPECT_EQ(lMesh.GetMaterialCount(7), 0);

    KVynShape lShape(lManager);
    lShape.InitControlPoints(3);
    // A name made of blanks is refused even though the shape is valid. Failure is always reported
    // here as -1, so the last error ID is what tells one cause from another.
    EXPECT_EQ(lMesh.AddShape(&lShape, "  "), -1);
    EXPECT_EQ(lMesh.GetLastErrorID(), KVynGeometry::eShapeNameIsInvalid);
    EXPECT_EQ(lMesh.AddShape(nullptr, "Smile"), -1);
    EXPECT_EQ(lMesh.GetLastErrorID(), KVynGeometry::eParameterIsNull);
    // Both arguments are bad, a null take and index 4 on a mesh without shapes; the range error is
    // the one recorded.
    EXPECT_EQ(lMesh.GetShapeChannel(nullptr, 4), nullptr);
    EXPECT_EQ(lMesh.GetLastErrorID(), KVynGeometry::eParameterOutOfRange);

    EXPECT_EQ(lMesh.RemoveLink(5), nullptr);
    EXPECT_EQ(lMesh.GetLastErrorID(), KVynGeometry::eParameterOutOfRange);
    EXPECT_EQ(lMesh.GetLink(0), nullptr);
}

// A node's shape channel: the geometry's curve in each take.
TEST(Geometry, ShapeChannelInEveryTake) {
    KVynSdkManager lManager;
    KVynNode* lNode = lManager.CreateKVynNode("Face");
    KVynMesh* lMesh = new KVynMesh(lManager);
    lNode->SetNodeAttribute(lMesh);
    KVynShape lShape(lManager);
    EXPECT_EQ(lMesh->AddShape(&lShape, " Smile "), 0);
    // The blanks around the name are trimmed before it is stored, and the channel below is looked
    // up under the trimmed name.
    EXPECT_STREQ(lMesh->GetShapeName(0), "Smile");
    // The check for duplicates goes by the shape object: a second add fails although the name is
    // new.
    EXPECT_EQ(lMesh->AddShape(&lShape, "Other"), -1);
    EXPECT_EQ(lMesh->GetLastErrorID(), KVynGeometry::eShapeAlreadyAdded);
    KVynTakeNode* lTake = lNode->GetDefaultTakeNode();
    KFCurve* lCurve = lMesh->GetShapeChannel(lTake, 0);
    ASSERT_NE(lCurve, nullptr);
    // Has to be the very curve held in the take's tree, not a copy, or changes made through it
    // would not reach the take.
    EXPECT_EQ(lCurve, lTake->GetKFCurveNode()->FindRecursive("Smile")->FCurveGet());
    EXPECT_TRUE(lMesh->RemoveShapeChannel(lTake, 0));
    // The shape stays in the mesh when its channel is removed, so index 0 is still in range and
    // the error is a missing curve instead.
    EXPECT_EQ(lMesh->GetShapeChannel(lTake, 0), nullptr);
    EXPECT_EQ(lMesh->GetLastErrorID(), KVynGeometry::eNoShapeCurveFound);
    // The shape is a local object of this test, so the mesh drops it before being deleted itself.
    lMesh->ClearShape();
    lNode->SetNodeAttribute(nullptr);
    delete lMesh;
    lManager.DestroyKVynNode(lNode);
}

TEST(LayerElements, ReferenceAndMappingTexts) {
    char const* const kReference[] = {"Direct", "Index", "IndexToDirect"};
    for (int i = 0; i < 3; ++i)
        EXPECT_STREQ(KVynLayerElement::ReferenceModeText(static_cast<KVynLayerElement::EReferenceMode>(i)),
                     kReference[i]);
    // Out of the table: the word of value 0.
    EXPECT_STREQ(KVynLayerElement::ReferenceModeText(static_cast<KVynLayerElement::EReferenceMode>(3)), "Direct");
    EXPECT_STREQ(KVynLayerElement::ReferenceModeText(static_cast<KVynLayerElement::EReferenceMode>(-1)), "Direct");
    EXPECT_STREQ(KVynLayerElement::MappingModeText(KVynLayerElement::kByVertice), "ByVertice");
    EXPECT_STREQ(KVynLayerElement::MappingModeText(static_cast<KVynLayerElement::EMappingMode>(5)),
                 "NoMappingInformation");

    // The starting reference mode depends on the element: a texture begins as index to direct with
    // full alpha, a material as direct.
    KVynLayerElementTexture lTexture;
    EXPECT_EQ(lTexture.referenceMode, KVynLayerElement::kIndexToDirect);
    EXPECT_DOUBLE_EQ(lTexture.alpha, 1.0);
    KVynLayerElementMaterial lMaterial;
    EXPECT_EQ(lMaterial.referenceMode, KVynLayerElement::kDirect);
}

// The constructor clamps its channels to 0 through 1, so -0.5 becomes 0 and 2 becomes 1. Writing a
// member directly bypasses that, and IsValid then reports the colour as out of range.
TEST(Color, ClampsAndCompares) {
    KVynColor lColor(-0.5, 0.25, 2.0, 1.0);
    EXPECT_EQ(lColor, KVynColor(0.0, 0.25, 1.0, 1.0));
    EXPECT_TRUE(lColor.IsValid());
    lColor.mRed = 1.5;
    EXPECT_FALSE(lColor.IsValid());
    KVynColor lOther;
    // Assignment clamps as well, so the 1.5 written into red arrives as 1.
    lOther = lColor;
    EXPECT_DOUBLE_EQ(lOther.mRed, 1.0);
    // Equality has no tolerance: a difference of 1e-12 in alpha alone makes two colours unequal.
    EXPECT_NE(KVynColor(0.1, 0.2, 0.3, 0.4), KVynColor(0.1, 0.2, 0.3, 0.4 + 1e-12));
}

}  // namespace
