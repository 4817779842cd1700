// Scene objects beside the nodes: namespaces, deformers and links, gobos,
// generic nodes and the global settings.
#include <gtest/gtest.h>

#include <memory>

#include "attributes/kvyndeformer.h"
#include "attributes/kvyndeformerproperties.h"
#include "attributes/kvyngenericnode.h"
#include "attributes/kvyngloballightsettings.h"
#include "attributes/kvynglobaltimesettings.h"
#include "attributes/kvyngobo.h"
#include "attributes/kvynlink.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynmaterialproperties.h"
#include "attributes/kvyntexture.h"
#include "character/kvynactor.h"
#include "character/kvyncharacter.h"
#include "character/kvyncharacterpose.h"
#include "character/kvyncontrolsetplug.h"
#include "character/kvynmarkerset.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

// Checks scene objects that hang beside the nodes, mostly by setting values and reading them back
// through the public getters. The deformer tests push a link into a cluster and out again, which
// shows what survives the conversion and what a skin drops. The global settings tests follow one
// pattern: change values, copy them, then restore the defaults and see the lists emptied. Objects
// built on a manager are declared after it, so they are destroyed before it.
TEST(SceneObjects, NameSpaceValues) {
    KVynSdkManager lManager;
    // The base class pointer lets one table hold every kind of object, so GetNameSpace is checked
    // through KVynObject.
    struct Case {
        std::unique_ptr<KVynObject> mObject;
        int mNameSpace;
    };
    // Deformer and generic node share the value 10, so a namespace value alone does not identify
    // the class.
    Case lCases[] = {
        {std::make_unique<KVynTexture>(lManager, "Texture::Wood"), 2},
        {std::make_unique<KVynMaterial>(lManager, "Material::Red"), 3},
        {std::make_unique<KVynGobo>(lManager, "Spot"), 4},
        {std::make_unique<KVynActor>(lManager, "Constraint::Actor"), 6},
        {std::make_unique<KVynMarkerSet>(lManager, "MarkerSet::Set"), 7},
        {std::make_unique<KVynCharacter>(lManager, "Constraint::Hero"), 8},
        {std::make_unique<KVynCharacterPose>(lManager, "Pose::Rest"), 9},
        {std::make_unique<KVynDeformer>(lManager, "Skin", "Skin"), 10},
        {std::make_unique<KVynGenericNode>(lManager, "Generic"), 10},
        {std::make_unique<KVynControlSetPlug>(lManager, "ControlSetPlug::Plug"), 12},
    };
    // The object's name labels a failure, since the rows are otherwise told apart only by number.
    for (Case& lCase : lCases) {
        SCOPED_TRACE(lCase.mObject->GetName());
        EXPECT_EQ(lCase.mObject->GetNameSpace(), lCase.mNameSpace);
    }
    // The gobo keeps its name as given.
    EXPECT_STREQ(lCases[2].mObject->GetName(), "Spot");
    // Destruct is called while the unique_ptrs still own the objects, so the names and namespaces
    // have to be read before this loop.
    for (Case& lCase : lCases) lCase.mObject->Destruct();
}

TEST(SceneObjects, AnimatedOnesStartWithTheDefaultTake) {
    KVynSdkManager lManager;
    KVynMaterial lMaterial(lManager, "Material::Red");
    // The take exists straight after construction, without any CreateTakeNode call, which is what
    // lets the channel getters below return curves.
    EXPECT_EQ(lMaterial.GetTakeNodeCount(), 1);
    EXPECT_STREQ(lMaterial.GetTakeNodeName(0), "Default");
    EXPECT_NE(lMaterial.GetDefaultTakeNode()->GetMaterialDiffuseColorR(), nullptr);
    EXPECT_NE(lMaterial.GetDefaultTakeNode()->GetMaterialShininess(), nullptr);
    EXPECT_EQ(lMaterial.GetPropertyHandler()->GetPropertyCount(), 7);
    EXPECT_GT(KVynMaterial::GetClassID(), 0);
    // Class IDs are compared with each other and with zero, never with a fixed number, so the
    // order in which classes register does not matter.
    EXPECT_NE(KVynMaterial::GetClassID(), KVynTexture::GetClassID());
    EXPECT_STREQ(lMaterial.GetShadingModel(), "phong");

    KVynTexture lTexture(lManager, "Texture::Wood");
    EXPECT_STREQ(lTexture.GetTypeName().ToChars(), "TextureVideoClip");
    EXPECT_NE(lTexture.GetDefaultTakeNode()->GetTextureTranslationX(), nullptr);
    EXPECT_NE(lTexture.GetPropertyHandler(), nullptr);

    KVynGenericNode lGeneric(lManager, "Generic");
    EXPECT_EQ(lGeneric.GetTakeNodeCount(), 1);
    EXPECT_STREQ(lGeneric.GetTypeName().ToChars(), "GenericNode");
    // A generic node starts without an entity, and setting null is accepted as a valid value
    // rather than reported as a failure.
    EXPECT_EQ(lGeneric.GetEntity(), nullptr);
    EXPECT_TRUE(lGeneric.SetEntity(nullptr));
}

TEST(Deformer, ClusterOnlyForClusterInAnyCase) {
    KVynSdkManager lManager;
    struct Case {
        char const* mTypeName;
        KVynDeformer::EDeformerType mType;
        char const* mTypeText;
    };
    // The match covers the whole word and ignores case, so "CLUSTER" is a cluster but "Clusters"
    // is not. Empty, null and unknown names fall back to a skin, and the type name reads back in
    // its standard spelling, not as passed in.
    Case const lCases[] = {
        {"Cluster", KVynDeformer::eCluster, "Cluster"}, {"cluster", KVynDeformer::eCluster, "Cluster"},
        {"CLUSTER", KVynDeformer::eCluster, "Cluster"}, {"Skin", KVynDeformer::eSkin, "Skin"},
        {"", KVynDeformer::eSkin, "Skin"},              {"Clusters", KVynDeformer::eSkin, "Skin"},
        {nullptr, KVynDeformer::eSkin, "Skin"},
    };
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mTypeName ? lCase.mTypeName : "(null)");
        KVynDeformer lDeformer(lManager, "D", lCase.mTypeName);
        EXPECT_EQ(lDeformer.GetDeformerType(), lCase.mType);
        EXPECT_STREQ(lDeformer.GetTypeName().ToChars(), lCase.mTypeText);
        EXPECT_STREQ(lDeformer.GetTypeFlags().GetStringAt(0), "Deformer");
        // The source model reference property is present on clusters only, so code looking it up
        // must expect null for a skin.
        bool const lHasReference =
            lDeformer.GetPropertyHandler()->FindPropertyByName("SrcModelReference") != nullptr;
        EXPECT_EQ(lHasReference, lCase.mType == KVynDeformer::eCluster);
        EXPECT_DOUBLE_EQ(lDeformer.GetLinkDeformAccuracy(), 50.0);
        EXPECT_FALSE(lDeformer.GetMultiLayer());
        EXPECT_EQ(lDeformer.GetPropertyHandler()->GetClassId(), KVynDeformer::GetClassID());
    }
}

TEST(Deformer, LinkRoundTripThroughCluster) {
    KVynSdkManager lManager;
    KVynLink lLink;
    EXPECT_EQ(lLink.GetLinkMode(), KVynLink::eAdditive);
    // A negative index is dropped without adding an entry, so the count stays 0.
    lLink.AddControlPointIndex(-1, 0.5);
    EXPECT_EQ(lLink.GetControlPointIndicesCount(), 0);
    // Gives indices 0, 2, 4 with weights 0.25, 0.5, 0.75. Index and position differ, so mixing
    // them up shows in the checks below.
    for (int i = 0; i < 3; ++i) lLink.AddControlPointIndex(i * 2, 0.25 * (i + 1));
    lLink.SetLinkMode(KVynLink::eTotal1);
    lLink.SetUserData("Id", "Data");
    lLink.SetTransformT(KVynVector4(1, 2, 3, 1));
    lLink.SetTransformLinkR(KVynVector4(10, 20, 30, 1));
    EXPECT_FALSE(lLink.IsTransformParentSet());

    KVynDeformer lSkin(lManager, "S", "Skin");
    // Assigning a link to a skin leaves it without control points, because only a cluster takes
    // them.
    lSkin = lLink;
    EXPECT_EQ(lSkin.GetControlPointIndicesCount(), 0);

    KVynDeformer lCluster(lManager, "C", "Cluster");
    lCluster = lLink;
    ASSERT_EQ(lCluster.GetControlPointIndicesCount(), 3);
    // The third entry was added as 2 times 2, so 4 is the stored index and not the position.
    EXPECT_EQ(lCluster.GetControlPointIndices()[2], 4);

    KVynLink lBack;
    lBack = lCluster;
    EXPECT_EQ(lBack.GetLinkMode(), KVynLink::eTotal1);
    // The ID was stored as "Id" and is asked for as "ID", so the lookup ignores case. An unknown
    // ID gives an empty string, not null.
    EXPECT_STREQ(lBack.GetUserData("ID").ToChars(), "Data");
    EXPECT_STREQ(lBack.GetUserData("Other").ToChars(), "");
    ASSERT_EQ(lBack.GetControlPointIndicesCount(), 3);
    EXPECT_DOUBLE_EQ(lBack.GetControlPointWeights()[1], 0.5);
    // The parent values come from the matrix, the flag from the cluster.
    EXPECT_FALSE(lBack.IsTransformParentSet());
    // Translation and rotation are compared with a tolerance because they went through a matrix,
    // and rebuilding the angles from it need not be exact to the last bit.
    KVynVector4 lT, lR;
    lBack.GetTransformT(lT);
    lBack.GetTransformLinkR(lR);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(lT[i], (i + 1) * 1.0, 1e-9);
        EXPECT_NEAR(lR[i], (i + 1) * 10.0, 1e-9);
    }

    // A skin leaves the link reset.
    lBack = lSkin;
    // The link still held three entries from the cluster, so zero here means the assignment
    // cleared it first rather than leaving old data.
    EXPECT_EQ(lBack.GetControlPointIndicesCount(), 0);
    EXPECT_EQ(lBack.GetLinkMode(), KVynLink::eAdditive);

    KVynLink lCopy;
    lCopy = lLink;
    EXPECT_EQ(lCopy.GetControlPointIndicesCount(), 3);
    // Even a zero translation raises the flag: it records that the parent was set, not that it
    // differs from the default.
    lCopy.SetTransformParentT(KVynVector4(0, 0, 0, 1));
    EXPECT_TRUE(lCopy.IsTransformParentSet());
    lCopy.Reset();
    EXPECT_FALSE(lCopy.IsTransformParentSet());
}

TEST(Gobo, ComparesFileAndFlagsOnly) {
    KVynSdkManager lManager;
    KVynGobo lA(lManager, "A"), lB(lManager, "B");
    EXPECT_STREQ(lA.GetFileName(), "");
    EXPECT_FALSE(lA.GetGroundProjection());
    // The names "A" and "B" differ and the gobos still compare equal, so the name takes no part in
    // equality.
    EXPECT_TRUE(lA == lB);
    lA.SetFileName("spot.tif");
    EXPECT_FALSE(lA == lB);
    lB.SetFileName("spot.tif");
    // The file names match again by now, so only the volumetric flag can make the two unequal.
    lB.SetVolumetricProjection(true);
    EXPECT_FALSE(lA == lB);
}

TEST(GlobalSettings, LightClampsAndRestores) {
    KVynGlobalLightSettings lSettings;
    // Out-of-range values are pulled to the nearest limit instead of refused: 2000 becomes 1000,
    // -5 becomes 0, and a shadow intensity of 500 becomes 300.
    lSettings.SetFogStart(2000.0);
    EXPECT_DOUBLE_EQ(lSettings.GetFogStart(), 1000.0);
    lSettings.SetFogStart(-5.0);
    EXPECT_DOUBLE_EQ(lSettings.GetFogStart(), 0.0);
    lSettings.SetFogEnd(-1.0);
    EXPECT_DOUBLE_EQ(lSettings.GetFogEnd(), 0.0);
    lSettings.SetShadowIntensity(500.0);
    EXPECT_DOUBLE_EQ(lSettings.GetShadowIntensity(), 300.0);
    // With no planes yet, index 0 is already out of range, which returns null and sets the last
    // error.
    EXPECT_EQ(lSettings.GetShadowPlane(0), nullptr);
    EXPECT_STREQ(lSettings.GetLastErrorString(), "Index out of range.");
    for (int i = 0; i < 3; ++i) lSettings.AddShadowPlane(KVynGlobalLightSettings::KVynShadowPlane());
    EXPECT_TRUE(lSettings.GetShadowPlane(0)->mEnable);
    EXPECT_DOUBLE_EQ(lSettings.GetShadowPlane(0)->mNormal[1], 1.0);

    KVynGlobalLightSettings lCopy;
    lCopy = lSettings;
    EXPECT_EQ(lCopy.GetShadowPlaneCount(), 3);
    // Different addresses show that the copy owns its own planes, so changing or clearing one side
    // leaves the other intact.
    EXPECT_NE(lCopy.GetShadowPlane(0), lSettings.GetShadowPlane(0));

    lSettings.RestoreDefaultSettings();
    EXPECT_EQ(lSettings.GetShadowPlaneCount(), 0);
    // The default fog start is 0.3, not the lower limit of 0 that the clamping above produced.
    EXPECT_DOUBLE_EQ(lSettings.GetFogStart(), 0.3);
    EXPECT_DOUBLE_EQ(lSettings.GetFogEnd(), 1000.0);
    EXPECT_EQ(lSettings.GetAmbientColor(), KVynColor(0.4, 0.4, 0.4, 0.0));
}

TEST(GlobalSettings, TimeMarkersAndRestore) {
    KVynGlobalTimeSettings lSettings;
    EXPECT_EQ(lSettings.GetTimeMode(), 6);
    EXPECT_EQ(lSettings.GetTimeProtocol(), 1);
    // No marker exists yet, so even index 0 is refused.
    EXPECT_FALSE(lSettings.SetCurrentTimeMarker(0));
    EXPECT_EQ(lSettings.GetLastErrorID(), 0);
    KVynGlobalTimeSettings::KVynTimeMarker lMarker;
    lMarker.mName = "Start";
    lSettings.AddTimeMarker(lMarker);
    lSettings.AddTimeMarker(lMarker);
    // Adding markers selects none of them; the current marker stays -1 until it is set explicitly.
    // Two markers may also share a name.
    EXPECT_EQ(lSettings.GetCurrentTimeMarker(), -1);
    EXPECT_TRUE(lSettings.SetCurrentTimeMarker(1));
    // Two markers make 0 and 1 the valid indices, so 2 is the first one past the end.
    EXPECT_EQ(lSettings.GetTimeMarker(2), nullptr);
    lSettings.SetSnapOnFrame(true);
    lSettings.SetTimeMode(3);

    KVynGlobalTimeSettings lCopy;
    lCopy = lSettings;
    EXPECT_EQ(lCopy.GetTimeMarkerCount(), 2);
    // The selection is copied along with the list, while the markers themselves are separate
    // objects.
    EXPECT_EQ(lCopy.GetCurrentTimeMarker(), 1);
    EXPECT_NE(lCopy.GetTimeMarker(0), lSettings.GetTimeMarker(0));

    lSettings.RestoreDefaultSettings();
    EXPECT_EQ(lSettings.GetTimeMarkerCount(), 0);
    // The selection has to fall back to -1 together with the list, or it would point at a marker
    // that is gone.
    EXPECT_EQ(lSettings.GetCurrentTimeMarker(), -1);
    EXPECT_EQ(lSettings.GetTimeMode(), 6);
    EXPECT_FALSE(lSettings.GetSnapOnFrame());
}

}  // namespace
