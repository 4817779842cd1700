// The layer container: layers by kind, control points and normals,
// materials and textures per layer with the entity's use counts, and copy.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "attributes/kvynentity.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynshape.h"
#include "attributes/kvyntexture.h"
#include "scene/kvynnode.h"
#include "scene/kvynpropertyhandler.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

typedef KVynLayerElement E;

// A shape is the bare container.
struct ContainerFixture : ::testing::Test {
    ContainerFixture() : mContainer(mManager) {}
    // Members are built in declaration order and destroyed in reverse, so the manager must stay
    // above the container that is constructed from it.
    KVynSdkManager mManager;
    KVynShape mContainer;
};

TEST_F(ContainerFixture, LayersByKind) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(mContainer.CreateLayer(), i);
    // UVs go to layers 1 and 3 and normals to layer 2, which makes the position among all layers
    // differ from the position among layers of one kind.
    mContainer.GetLayer(1)->SetUVs(new KVynLayerElementUV);
    mContainer.GetLayer(3)->SetUVs(new KVynLayerElementUV);
    mContainer.GetLayer(2)->SetNormals(new KVynLayerElementNormal);

    // Maps a layer index to its position among the UV layers. The result is the number of UV
    // layers up to and including that index, minus one: index 2 has no UVs itself but follows
    // layer 1, so it gives 0, and index 3 gives 1. Indexes outside the four layers give -1 and are
    // not clamped to the last layer.
    struct Case {
        int mIndex;
        int mTyped;
    } const kTyped[] = {{-1, -1}, {0, -1}, {1, 0}, {2, 0}, {3, 1}, {4, -1}, {INT_MAX, -1}};
    for (Case const& lCase : kTyped)
        EXPECT_EQ(mContainer.GetLayerTypedIndex(lCase.mIndex, E::kUVsElement), lCase.mTyped) << lCase.mIndex;
    EXPECT_EQ(mContainer.GetLayerTypedIndex(2, E::kNormalsElement), 0);
    EXPECT_EQ(mContainer.GetLayerTypedIndex(1, E::kNormalsElement), -1);

    EXPECT_EQ(mContainer.GetLayerCount(), 4);
    EXPECT_EQ(mContainer.GetLayerCount(E::kUVsElement), 2);
    EXPECT_EQ(mContainer.GetLayerCount(E::kVertexColorsElement), 0);
    EXPECT_EQ(mContainer.GetLayer(1, E::kUVsElement), mContainer.GetLayer(3));
    // GetLayerIndex goes the other way, from the position within a kind to the overall index: UV
    // positions 0 and 1 are layers 1 and 3, and position 2 does not exist.
    EXPECT_EQ(mContainer.GetLayerIndex(0, E::kUVsElement), 1);
    EXPECT_EQ(mContainer.GetLayerIndex(1, E::kUVsElement), 3);
    EXPECT_EQ(mContainer.GetLayerIndex(2, E::kUVsElement), -1);
    EXPECT_EQ(mContainer.GetLayerIndex(-1, E::kUVsElement), -1);
    EXPECT_EQ(mContainer.GetLayer(0, static_cast<E::ELayerElementType>(7)), nullptr);
    EXPECT_EQ(mContainer.GetLayer(4), nullptr);
    EXPECT_EQ(mContainer.GetLayer(-1), nullptr);

    mContainer.ClearLayers();
    EXPECT_EQ(mContainer.GetLayerCount(), 0);
}

TEST_F(ContainerFixture, InitNormalsTable) {
    // Each row gives the control point count, the count asked for, and the resulting size and
    // mapping. Zero or a negative request falls back to the control point count, so 8 points and
    // -5 give 8 normals. A size equal to the point count maps by vertex; another size, such as 24
    // for 8 points or 3 for none, maps by polygon vertex.
    struct Case {
        int mPoints;
        int mAsked;
        int mCount;
        E::EMappingMode mMapping;
    } const kCases[] = {
        {8, 0, 8, E::kByVertice},  {8, 24, 24, E::kByPolygonVertex}, {8, 8, 8, E::kByVertice},
        {8, -5, 8, E::kByVertice}, {0, 0, 0, E::kByVertice},         {0, 3, 3, E::kByPolygonVertex},
    };
    for (Case const& lCase : kCases) {
        // A new container for each row starts without layers, so the one layer found below was
        // created by InitNormals.
        KVynShape lContainer(mManager);
        lContainer.InitControlPoints(lCase.mPoints);
        EXPECT_EQ(lContainer.GetControlPointsCount(), lCase.mPoints);
        lContainer.InitNormals(lCase.mAsked);
        ASSERT_EQ(lContainer.GetLayerCount(), 1);
        KVynLayerElementNormal* lNormals = lContainer.GetLayer(0)->GetNormals();
        ASSERT_NE(lNormals, nullptr);
        EXPECT_EQ(lNormals->mappingMode, lCase.mMapping) << lCase.mAsked;
        EXPECT_EQ(lNormals->referenceMode, E::kDirect);
        ASSERT_EQ(lNormals->directArray.GetCount(), lCase.mCount) << lCase.mAsked;
        for (int i = 0; i < lCase.mCount; ++i) EXPECT_EQ(lNormals->directArray[i], KVynVector4(0, 0, 0, 0));
        // GetNormals hands out the element's own storage, not a copy, and null when the array is
        // empty.
        EXPECT_EQ(lContainer.GetNormals(), lCase.mCount ? lNormals->directArray.GetArray() : nullptr);
    }
    // Earlier values go; the element and layer stay the same.
    mContainer.InitControlPoints(2);
    mContainer.InitNormals();
    KVynLayerElementNormal* lElement = mContainer.GetLayer(0)->GetNormals();
    // The mapping mode and one normal are changed on purpose, so that the second InitNormals has
    // something to reset. It asks for 2 normals on 2 points, which brings back the mapping by
    // vertex.
    lElement->mappingMode = E::kAllSame;
    mContainer.GetNormals()[1] = KVynVector4(0, 0, 1, 1);
    mContainer.InitNormals(2);
    EXPECT_EQ(mContainer.GetLayer(0)->GetNormals(), lElement);
    EXPECT_EQ(lElement->mappingMode, E::kByVertice);
    EXPECT_EQ(mContainer.GetNormals()[1], KVynVector4(0, 0, 0, 0));
    EXPECT_EQ(mContainer.GetLayerCount(), 1);
}

TEST_F(ContainerFixture, ControlPointsAndSetControlPointAt) {
    // A negative count is treated as zero, and an empty array is reported as a null pointer.
    mContainer.InitControlPoints(-3);
    EXPECT_EQ(mContainer.GetControlPointsCount(), 0);
    EXPECT_EQ(mContainer.GetControlPoints(), nullptr);
    mContainer.InitControlPoints(4);
    // Without layer-0 normals nothing changes.
    mContainer.SetControlPointAt(KVynVector4(1, 2, 3, 1), KVynVector4(0, 0, 1, 1), 10);
    EXPECT_EQ(mContainer.GetControlPointsCount(), 4);

    mContainer.InitNormals();
    // Index 10 lies past the 4 points, so points and normals both grow to 11 entries. The two
    // arrays have to grow together, or a point would have no normal at the same index.
    mContainer.SetControlPointAt(KVynVector4(1, 2, 3, 0.5), KVynVector4(0, 1, 0, 1), 10);
    ASSERT_EQ(mContainer.GetControlPointsCount(), 11);
    ASSERT_EQ(mContainer.GetLayer(0)->GetNormals()->directArray.GetCount(), 11);
    // Indexes 4 to 9 were skipped over by the growth and must read as zeros, w included, rather
    // than as leftover memory.
    for (int i = 4; i < 10; ++i) {
        EXPECT_EQ(mContainer.GetControlPoints()[i], KVynVector4(0, 0, 0, 0));
        EXPECT_EQ(mContainer.GetNormals()[i], KVynVector4(0, 0, 0, 0));
    }
    EXPECT_EQ(mContainer.GetControlPoints()[10], KVynVector4(1, 2, 3, 0.5));  // w kept as given
    EXPECT_EQ(mContainer.GetNormals()[10], KVynVector4(0, 1, 0, 1));
    // An index inside the array overwrites in place and leaves the count at 11.
    mContainer.SetControlPointAt(KVynVector4(7, 7, 7, 1), KVynVector4(1, 0, 0, 1), 2);
    EXPECT_EQ(mContainer.GetControlPointsCount(), 11);
    EXPECT_EQ(mContainer.GetControlPoints()[2], KVynVector4(7, 7, 7, 1));
    mContainer.SetControlPointAt(KVynVector4(7, 7, 7, 1), KVynVector4(1, 0, 0, 1), -1);
    // Growing to hold this index would need INT_MAX + 1 entries, which overflows an int, so the
    // call must be refused, just as the negative index is.
    mContainer.SetControlPointAt(KVynVector4(7, 7, 7, 1), KVynVector4(1, 0, 0, 1), INT_MAX);
    EXPECT_EQ(mContainer.GetControlPointsCount(), 11);
}

TEST_F(ContainerFixture, AddTextureCreatesLayersUpToItsIndex) {
    KVynTexture* lTexture = mManager.CreateKVynTexture("Wood");
    // The return value is the position in that layer's direct array, not the layer index: the
    // first texture of layer 2 gets 0. Layers 0 and 1 are created on the way but receive no
    // texture element.
    EXPECT_EQ(mContainer.AddTexture(lTexture, 2), 0);
    ASSERT_EQ(mContainer.GetLayerCount(), 3);
    EXPECT_EQ(mContainer.GetLayer(0)->GetTextures(), nullptr);
    EXPECT_EQ(mContainer.GetLayer(1)->GetTextures(), nullptr);
    KVynLayerElementTexture* lElement = mContainer.GetLayer(2)->GetTextures();
    ASSERT_NE(lElement, nullptr);
    EXPECT_EQ(lElement->mappingMode, E::kNoMappingInformation);
    EXPECT_EQ(lElement->referenceMode, E::kIndexToDirect);
    EXPECT_EQ(lElement->blendMode, KVynLayerElementTexture::kTranslucent);
    EXPECT_EQ(lElement->alpha, 1.0);
    // Again: the same index, nothing added.
    EXPECT_EQ(mContainer.AddTexture(lTexture, 2), 0);
    EXPECT_EQ(lElement->directArray.GetCount(), 1);
    EXPECT_EQ(mContainer.GetTextureCount(2), 1);
    EXPECT_EQ(mContainer.GetTexture(0, 2), lTexture);
    EXPECT_EQ(mContainer.GetTexture(1, 2), nullptr);
    EXPECT_EQ(mContainer.GetTexture(-1, 2), nullptr);
    // A layer without a texture element and a layer that does not exist both give null, so callers
    // need not check the layer first.
    EXPECT_EQ(mContainer.GetTexture(0, 1), nullptr);
    EXPECT_EQ(mContainer.GetTexture(0, 9), nullptr);
    EXPECT_EQ(mContainer.GetTextureCount(9), 0);

    KVynMaterial* lMaterial = mManager.CreateKVynMaterial("Red");
    EXPECT_EQ(mContainer.AddMaterial(lMaterial, 0), 0);
    EXPECT_EQ(mContainer.GetLayer(0)->GetMaterials()->mappingMode, E::kNoMappingInformation);
    EXPECT_EQ(mContainer.GetLayer(0)->GetMaterials()->referenceMode, E::kDirect);
    // Materials treat a repeat differently from textures: adding the same material again returns
    // -1, while a repeated texture returns its existing index. A caller therefore cannot take -1
    // from AddMaterial to mean that the material is absent.
    EXPECT_EQ(mContainer.AddMaterial(lMaterial, 0), -1);
    EXPECT_EQ(mContainer.GetMaterialCount(0), 1);
    EXPECT_EQ(mContainer.AddMaterial(nullptr, 0), -1);
    EXPECT_EQ(mContainer.AddTexture(nullptr, 0), -1);
}

// A layer index from a file cannot make a call create layers without bound.
TEST_F(ContainerFixture, LayerIndexBeyondReachIsRefused) {
    KVynTexture* lTexture = mManager.CreateKVynTexture("T");
    KVynMaterial* lMaterial = mManager.CreateKVynMaterial("M");
    // From an empty container, layer index n needs n + 1 new layers, so an index equal to the
    // limit is already one too many. The two largest values also catch careless arithmetic:
    // UINT_MAX + 1 wraps to 0, and INT_MAX + 1 does not fit an int.
    unsigned int const kRefused[] = {UINT_MAX, static_cast<unsigned int>(INT_MAX) + 1u, INT_MAX, 1u << 20,
                                     KVynLayerContainer::kMaxLayersCreatedPerCall};
    for (unsigned int lIndex : kRefused) {
        EXPECT_EQ(mContainer.AddTexture(lTexture, lIndex), -1) << lIndex;
        EXPECT_EQ(mContainer.AddMaterial(lMaterial, lIndex), -1) << lIndex;
        EXPECT_FALSE(mContainer.CanReachLayer(lIndex));
    }
    // A refused call must not leave some of the layers behind.
    EXPECT_EQ(mContainer.GetLayerCount(), 0);
    // The highest index reachable from empty, as it needs exactly the permitted number of new
    // layers. Afterwards lLast + 10 is within reach, because just ten more layers are missing.
    unsigned int const lLast = KVynLayerContainer::kMaxLayersCreatedPerCall - 1;
    EXPECT_EQ(mContainer.AddTexture(lTexture, lLast), 0);
    EXPECT_EQ(mContainer.GetLayerCount(), KVynLayerContainer::kMaxLayersCreatedPerCall);
    // Reach counts from the layers already there.
    EXPECT_EQ(mContainer.AddMaterial(lMaterial, lLast + 10), 0);
}

TEST_F(ContainerFixture, IndexByNameUsesThePrefixedName) {
    KVynTexture* lOak = mManager.CreateKVynTexture("Oak");
    KVynTexture* lWood = mManager.CreateKVynTexture("Wood");
    mContainer.AddTexture(lOak, 0);
    mContainer.AddTexture(lWood, 0);
    // A prefix in the given name is dropped and the one for textures is used, so "Other::Wood"
    // still finds "Wood". The rest must match in case: "texture::wood" is looked up as "wood" and
    // finds nothing. A null name gives -1.
    struct Case {
        char const* mName;
        int mIndex;
    } const kCases[] = {{"Wood", 1}, {"Texture::Wood", 1}, {"Other::Wood", 1}, {"texture::wood", -1},
                        {"wood", -1}, {"Oak", 0},          {"", -1},           {nullptr, -1}};
    for (Case const& lCase : kCases)
        EXPECT_EQ(mContainer.GetTextureIndex(lCase.mName, 0), lCase.mIndex) << (lCase.mName ? lCase.mName : "null");
    EXPECT_EQ(mContainer.GetTextureIndex("Wood", 1), -1);
    // Whatever the reference mode.
    mContainer.GetLayer(0)->GetTextures()->referenceMode = E::kIndex;
    EXPECT_EQ(mContainer.GetTextureIndex("Wood", 0), 1);

    KVynMaterial* lRed = mManager.CreateKVynMaterial("Red");
    mContainer.AddMaterial(lRed, 0);
    EXPECT_EQ(mContainer.GetMaterialIndex("Material::Red", 0), 0);
    // The same holds for materials: a texture prefix does not stop the look-up from finding the
    // material "Red".
    EXPECT_EQ(mContainer.GetMaterialIndex("Texture::Red", 0), 0);
    EXPECT_EQ(mContainer.GetMaterialIndex("red", 0), -1);
}

// Direct and IndexToDirect entries are counted by the entity, Index ones
// are not, both when the entity is set and when objects are added.
TEST_F(ContainerFixture, EntityUseCountsPerReferenceMode) {
    KVynEntity lEntity(mManager);
    // Layer i uses kModes[i], and kCounted below lists the expected use counts in the same order.
    E::EReferenceMode const kModes[] = {E::kDirect, E::kIndex, E::kIndexToDirect};
    std::vector<KVynMaterial*> lMaterials;
    std::vector<KVynTexture*> lTextures;
    for (int i = 0; i < 3; ++i) {
        std::string const lName = "Item" + std::to_string(i);
        // Each layer gets its own material and texture, so a use count points to exactly one layer
        // and one reference mode.
        lMaterials.push_back(mManager.CreateKVynMaterial(lName.c_str()));
        lTextures.push_back(mManager.CreateKVynTexture(lName.c_str()));
        mContainer.CreateLayer();
        KVynLayerElementMaterial* lMaterialElement = new KVynLayerElementMaterial;
        lMaterialElement->referenceMode = kModes[i];
        lMaterialElement->directArray.Add(lMaterials[i]);
        mContainer.GetLayer(i)->SetMaterials(lMaterialElement);
        KVynLayerElementTexture* lTextureElement = new KVynLayerElementTexture;
        lTextureElement->referenceMode = kModes[i];
        lTextureElement->directArray.Add(lTextures[i]);
        mContainer.GetLayer(i)->SetTextures(lTextureElement);
    }
    // The elements were filled directly, before an entity was set, so the counts checked next come
    // from SetEntity going through the existing layers.
    mContainer.SetEntity(&lEntity);
    EXPECT_EQ(mContainer.GetEntity(), &lEntity);
    int const kCounted[] = {1, 0, 1};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lEntity.GetMaterialUseCount(lMaterials[i]), kCounted[i]) << i;
        EXPECT_EQ(lEntity.GetTextureUseCount(lTextures[i]), kCounted[i]) << i;
    }
    // If the entries were counted a second time, the use count would be 2 and a single UnsetEntity
    // could not bring it back to 0.
    mContainer.SetEntity(&lEntity);  // the current one: nothing more
    EXPECT_EQ(lEntity.GetMaterialUseCount(lMaterials[0]), 1);

    // Added while the entity is set: counted unless the element is Index.
    KVynMaterial* lExtra = mManager.CreateKVynMaterial("Extra");
    KVynTexture* lExtraTexture = mManager.CreateKVynTexture("Extra");
    // The element already holds one entry, so the new one lands at index 1. The same material goes
    // into layer 0 (direct, counted) and layer 1 (index, not counted), which makes one use in
    // total.
    EXPECT_EQ(mContainer.AddMaterial(lExtra, 0), 1);
    EXPECT_EQ(mContainer.AddMaterial(lExtra, 1), 1);
    EXPECT_EQ(mContainer.AddTexture(lExtraTexture, 2), 1);
    EXPECT_EQ(lEntity.GetMaterialUseCount(lExtra), 1);
    EXPECT_EQ(lEntity.GetTextureUseCount(lExtraTexture), 1);

    // Must give back the uses taken by SetEntity as well as those added later. It also drops the
    // pointer to lEntity, which is destroyed before the fixture's container.
    mContainer.UnsetEntity();
    EXPECT_EQ(mContainer.GetEntity(), nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lEntity.GetMaterialUseCount(lMaterials[i]), 0) << i;
        EXPECT_EQ(lEntity.GetTextureUseCount(lTextures[i]), 0) << i;
    }
    EXPECT_EQ(lEntity.GetMaterialUseCount(lExtra), 0);
    EXPECT_EQ(lEntity.GetTextureUseCount(lExtraTexture), 0);
}

// Emptying the arrays while an entity counts them gives the uses back, so a
// later UnsetEntity leaves no use behind.
TEST_F(ContainerFixture, ClearingReleasesCountedUses) {
    KVynEntity lEntity(mManager);
    KVynMaterial* lMaterial = mManager.CreateKVynMaterial("Red");
    KVynTexture* lTexture = mManager.CreateKVynTexture("Wood");
    // The entity is set before there are any layers, so both uses below come from the Add calls.
    mContainer.SetEntity(&lEntity);
    mContainer.AddMaterial(lMaterial, 0);
    mContainer.AddTexture(lTexture, 1);
    EXPECT_EQ(lEntity.GetMaterialUseCount(lMaterial), 1);
    EXPECT_EQ(lEntity.GetTextureUseCount(lTexture), 1);
    mContainer.ClearMaterial();
    mContainer.ClearTexture();
    EXPECT_EQ(lEntity.GetMaterialUseCount(lMaterial), 0);
    EXPECT_EQ(lEntity.GetTextureUseCount(lTexture), 0);
    // Clearing empties the array but keeps the element, so its modes and pointers to it stay
    // usable.
    EXPECT_NE(mContainer.GetLayer(0)->GetMaterials(), nullptr);
    EXPECT_EQ(mContainer.GetMaterialCount(0), 0);
    // The material can be added again because the clear removed it from the duplicate check too.
    // Its use goes from 0 to 1 and back to 0 with UnsetEntity; a use left over from before the
    // clear would show up here.
    mContainer.AddMaterial(lMaterial, 0);
    mContainer.UnsetEntity();
    EXPECT_EQ(lEntity.GetMaterialUseCount(lMaterial), 0);
}

// In index mode the materials are those connected to the node, so the count is the number of
// distinct indexes, capped at the number of connected materials.
TEST_F(ContainerFixture, IndexModeCountsDistinctIndexesUpToTheConnected) {
    KVynNode* lNode = mManager.CreateKVynNode("Body");
    KVynShape* lAttached = mManager.CreateKVynShape();
    // The shape has to be attached to the node, since the connections sit on the node's property
    // handler and not on the shape.
    lNode->SetNodeAttribute(lAttached);
    KVynMaterial* lConnected[2] = {mManager.CreateKVynMaterial("A"), mManager.CreateKVynMaterial("B")};
    for (KVynMaterial* lMaterial : lConnected)
        ASSERT_TRUE(lNode->GetPropertyHandler()->ConnectSrc(lMaterial->GetPropertyHandler()));
    lAttached->CreateLayer();
    KVynLayerElementMaterial* lElement = new KVynLayerElementMaterial;
    lElement->referenceMode = E::kIndex;
    lAttached->GetLayer(0)->SetMaterials(lElement);
    // Two materials are connected, but with no index in use the count is still 0.
    EXPECT_EQ(lAttached->GetMaterialCount(0), 0);
    // Three entries with the same index count as one material.
    for (int lIndex : {1, 1, 1}) lElement->indexArray.Add(lIndex);
    EXPECT_EQ(lAttached->GetMaterialCount(0), 1);
    // The distinct indexes are now 0, 1, 5 and 7. That is four, but the two connected materials
    // limit the result to 2.
    for (int lIndex : {0, 5, 7, 0}) lElement->indexArray.Add(lIndex);
    EXPECT_EQ(lAttached->GetMaterialCount(0), 2);  // four distinct, two connected
    EXPECT_EQ(lAttached->GetMaterial(1, 0), lConnected[1]);
    // Position 2 is past the connected materials and gives null, although indexArray[2] holds the
    // valid index 1.
    EXPECT_EQ(lAttached->GetMaterial(2, 0), nullptr);
    // Detached: nothing is connected.
    lNode->SetNodeAttribute(nullptr);
    EXPECT_EQ(lAttached->GetMaterialCount(0), 0);
    EXPECT_EQ(lAttached->GetMaterial(0, 0), nullptr);
    // The shape was detached from the node above, so the test destroys it itself.
    mManager.DestroyKVynShape(lAttached);
}

TEST_F(ContainerFixture, ManyAddsFindEveryDuplicate) {
    // Enough entries for the duplicate check to work on a large array; the indexes must still come
    // back in order, from 0 to 2999.
    int const kCount = 3000;
    std::vector<KVynMaterial*> lMaterials;
    for (int i = 0; i < kCount; ++i) lMaterials.push_back(mManager.CreateKVynMaterial(("M" + std::to_string(i)).c_str()));
    for (int i = 0; i < kCount; ++i) ASSERT_EQ(mContainer.AddMaterial(lMaterials[i], 0), i);
    // Checks every seventh material, 429 in all, from the first entry to near the end.
    for (int i = 0; i < kCount; i += 7) ASSERT_EQ(mContainer.AddMaterial(lMaterials[i], 0), -1);
    // Entries written directly between adds are seen too.
    KVynLayerElementMaterial* lElement = mContainer.GetLayer(0)->GetMaterials();
    KVynMaterial* lDirect = mManager.CreateKVynMaterial("Direct");
    // Bypasses AddMaterial and puts the entry at index 3000, so a duplicate check that remembers
    // just its own adds would miss it.
    lElement->directArray.Add(lDirect);
    EXPECT_EQ(mContainer.AddMaterial(lDirect, 0), -1);
    KVynMaterial* lSwapped = mManager.CreateKVynMaterial("Swapped");
    // Replaces the last entry without changing the count, so comparing sizes is not enough to
    // notice the edit.
    lElement->directArray.SetLast(lSwapped);
    EXPECT_EQ(mContainer.AddMaterial(lSwapped, 0), -1);
    // lDirect was overwritten and counts as new again. The array holds 3001 entries at this point,
    // so it lands at index 3001, which is kCount + 1.
    EXPECT_EQ(mContainer.AddMaterial(lDirect, 0), kCount + 1);
    lElement->directArray.Clear();
    // After the direct Clear no old entry may be remembered: the material is accepted and starts
    // at index 0.
    EXPECT_EQ(mContainer.AddMaterial(lMaterials[5], 0), 0);

    KVynTexture* lTexture = mManager.CreateKVynTexture("T");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(mContainer.AddTexture(lTexture, 0), 0);
    mContainer.ClearTexture();
    EXPECT_EQ(mContainer.GetTextureCount(0), 0);
    EXPECT_NE(mContainer.GetLayer(0)->GetTextures(), nullptr);
    EXPECT_EQ(mContainer.AddTexture(lTexture, 0), 0);
}

TEST_F(ContainerFixture, CopyTakesLayersAndPointsNotTheEntity) {
    // Declared before lSource, so the entity is destroyed after the shape that refers to it.
    KVynEntity lEntity(mManager);
    KVynMaterial* lMaterial = mManager.CreateKVynMaterial("Red");
    KVynShape lSource(mManager);
    lSource.InitControlPoints(3);
    lSource.GetControlPoints()[2] = KVynVector4(1, 2, 3, 0.5);
    // Adding to layer 1 of an empty shape creates layers 0 and 1, which is why the copy must end
    // up with two layers.
    lSource.AddMaterial(lMaterial, 1);
    lSource.SetEntity(&lEntity);

    // The target starts with more points and layers than the source, 9 and 4 against 3 and 2, so a
    // copy that merged or kept the surplus would fail the counts below.
    mContainer.InitControlPoints(9);
    for (int i = 0; i < 4; ++i) mContainer.CreateLayer();
    mContainer.Copy(lSource, mManager);
    EXPECT_EQ(mContainer.GetEntity(), nullptr);
    // Still 1: the copy has no entity, so its material entry adds no use to the source's entity.
    EXPECT_EQ(lEntity.GetMaterialUseCount(lMaterial), 1);
    ASSERT_EQ(mContainer.GetControlPointsCount(), 3);
    EXPECT_EQ(mContainer.GetControlPoints()[2], KVynVector4(1, 2, 3, 0.5));
    ASSERT_EQ(mContainer.GetLayerCount(), 2);
    // The layers are separate objects, while the material inside them is the same shared pointer.
    EXPECT_NE(mContainer.GetLayer(1), lSource.GetLayer(1));
    EXPECT_EQ(mContainer.GetMaterial(0, 1), lMaterial);
    // The copy's duplicate check works on its own arrays.
    EXPECT_EQ(mContainer.AddMaterial(lMaterial, 1), -1);

    KVynShape lAssigned(mManager);
    // Assignment takes no manager argument but must carry over the same points and layers as Copy.
    lAssigned = lSource;
    EXPECT_EQ(lAssigned.GetControlPointsCount(), 3);
    EXPECT_EQ(lAssigned.GetMaterial(0, 1), lMaterial);
    // One UnsetEntity on the source brings the count from 1 to 0, which shows that neither the
    // copy nor the assignment took a use of its own.
    lSource.UnsetEntity();
    EXPECT_EQ(lEntity.GetMaterialUseCount(lMaterial), 0);
}

}  // namespace
