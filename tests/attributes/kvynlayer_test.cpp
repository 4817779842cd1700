// Layers: six owned slots, look-up by kind code, and the deep copy that
// shares material and texture pointers.
#include <gtest/gtest.h>

#include "attributes/kvynlayer.h"

using namespace vynsdk_400;

namespace {

typedef KVynLayerElement E;

// Stand-ins: the layer only copies and compares the pointers.
KVynMaterial* FakeMaterial(int pId) { return reinterpret_cast<KVynMaterial*>(static_cast<uintptr_t>(0x1000 + 16 * pId)); }
// Each id maps to its own address, 16 bytes apart: FakeTexture(7) is 0x9000 + 112 = 0x9070. With
// the small ids used here the material and texture ranges do not meet, and nothing may dereference
// these pointers.
KVynTexture* FakeTexture(int pId) { return reinterpret_cast<KVynTexture*>(static_cast<uintptr_t>(0x9000 + 16 * pId)); }

// Each Set call hands a new element to the layer, which then owns it, so there is no delete here.
// On a layer that is already full, all six elements are replaced by empty ones.
void Fill(KVynLayer& pLayer) {
    pLayer.SetNormals(new KVynLayerElementNormal);
    pLayer.SetMaterials(new KVynLayerElementMaterial);
    pLayer.SetTextures(new KVynLayerElementTexture);
    pLayer.SetPolygonGroups(new KVynLayerElementPolygonGroup);
    pLayer.SetUVs(new KVynLayerElementUV);
    pLayer.SetVertexColors(new KVynLayerElementVertexColor);
}

TEST(Layer, ElementOfTypeByCode) {
    KVynLayer lLayer;
    // Runs past both ends of the valid codes 1 to 6, so an empty layer has to answer null for
    // known and unknown codes alike.
    for (int lCode = -1; lCode <= 8; ++lCode)
        EXPECT_EQ(lLayer.GetLayerElementOfType(static_cast<E::ELayerElementType>(lCode)), nullptr) << lCode;
    EXPECT_EQ(lLayer.GetNormals(), nullptr);
    EXPECT_EQ(lLayer.GetVertexColors(), nullptr);

    Fill(lLayer);
    // The order must follow the kind codes, because code n is compared with kExpected[n - 1]: code
    // 5 is checked against kExpected[4], the UV element.
    KVynLayerElement* const kExpected[] = {lLayer.GetNormals(),       lLayer.GetMaterials(), lLayer.GetTextures(),
                                           lLayer.GetPolygonGroups(), lLayer.GetUVs(),       lLayer.GetVertexColors()};
    for (int lCode = 1; lCode <= 6; ++lCode) {
        // Without this check an unfilled slot would pass the next comparison as null equal to
        // null.
        ASSERT_NE(kExpected[lCode - 1], nullptr);
        EXPECT_EQ(lLayer.GetLayerElementOfType(static_cast<E::ELayerElementType>(lCode)), kExpected[lCode - 1]);
    }
    // Codes 0 and 7 name no slot even on a full layer.
    EXPECT_EQ(lLayer.GetLayerElementOfType(static_cast<E::ELayerElementType>(0)), nullptr);
    EXPECT_EQ(lLayer.GetLayerElementOfType(static_cast<E::ELayerElementType>(7)), nullptr);

    // The layer owned what kExpected points to, so those pointers are not to be read after Clear;
    // the loop asks the layer again instead.
    lLayer.Clear();
    for (int lCode = 1; lCode <= 6; ++lCode)
        EXPECT_EQ(lLayer.GetLayerElementOfType(static_cast<E::ELayerElementType>(lCode)), nullptr);
}

// Under the leak checker this shows that a replaced element is released.
TEST(Layer, ReplacingAFilledSlotReleasesTheOldElement) {
    KVynLayer lLayer;
    Fill(lLayer);
    KVynLayerElementUV* lFirst = lLayer.GetUVs();
    lLayer.SetUVs(lFirst);  // the same element: kept
    EXPECT_EQ(lLayer.GetUVs(), lFirst);
    // This write goes through the old pointer, so it needs the element to have survived being set
    // over itself. It also marks the element with one entry.
    EXPECT_EQ(lFirst->directArray.Add(KVynVector2(1.0, 2.0)), 0);
    Fill(lLayer);
    // A count of 0 shows that the marked element was replaced. Comparing addresses would prove
    // less, since the allocator may hand out the same one again.
    EXPECT_EQ(lLayer.GetUVs()->directArray.GetCount(), 0);
    lLayer.SetNormals(nullptr);
    EXPECT_EQ(lLayer.GetNormals(), nullptr);
}

// Gives each test a source with three filled slots (materials, textures, vertex colors) and three
// empty ones, so a copy has to carry both states.
struct CopyFixture : ::testing::Test {
    CopyFixture() {
        KVynLayerElementMaterial* lMaterials = new KVynLayerElementMaterial;
        lMaterials->mappingMode = E::kByPolygon;
        lMaterials->referenceMode = E::kIndexToDirect;
        for (int i = 0; i < 3; ++i) lMaterials->directArray.Add(FakeMaterial(i));
        // Four indexes into three direct entries, with 1 repeated, so the index count differs from
        // the direct count and a mix-up of the two arrays would show.
        for (int lIndex : {2, 0, 1, 1}) lMaterials->indexArray.Add(lIndex);
        mSource.SetMaterials(lMaterials);

        KVynLayerElementTexture* lTextures = new KVynLayerElementTexture;
        lTextures->mappingMode = E::kAllSame;
        lTextures->blendMode = KVynLayerElementTexture::kModulate2;
        lTextures->alpha = 0.25;
        lTextures->directArray.Add(FakeTexture(7));
        mSource.SetTextures(lTextures);

        KVynLayerElementVertexColor* lColors = new KVynLayerElementVertexColor;
        KVynColor lOutOfRange;
        lOutOfRange.mGreen = 3.0;  // kept as stored
        lColors->directArray.Add(lOutOfRange);
        mSource.SetVertexColors(lColors);
    }
    KVynLayer mSource;
};

TEST_F(CopyFixture, DeepArraysSharedPointers) {
    KVynLayer lCopy;
    EXPECT_EQ(&(lCopy = mSource), &lCopy);
    KVynLayerElementMaterial* lMaterials = lCopy.GetMaterials();
    ASSERT_NE(lMaterials, nullptr);
    EXPECT_NE(lMaterials, mSource.GetMaterials());
    EXPECT_EQ(lMaterials->mappingMode, E::kByPolygon);
    EXPECT_EQ(lMaterials->referenceMode, E::kIndexToDirect);
    ASSERT_EQ(lMaterials->directArray.GetCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(lMaterials->directArray[i], FakeMaterial(i));
    // The count is asserted first because the loop below indexes up to 3 and must not run over a
    // shorter array.
    ASSERT_EQ(lMaterials->indexArray.GetCount(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(lMaterials->indexArray[i], mSource.GetMaterials()->indexArray[i]);

    KVynLayerElementTexture* lTextures = lCopy.GetTextures();
    ASSERT_NE(lTextures, nullptr);
    EXPECT_EQ(lTextures->mappingMode, E::kAllSame);
    EXPECT_EQ(lTextures->blendMode, KVynLayerElementTexture::kModulate2);
    EXPECT_EQ(lTextures->alpha, 0.25);
    EXPECT_EQ(lTextures->directArray[0], FakeTexture(7));
    EXPECT_EQ(lCopy.GetVertexColors()->directArray[0].mGreen, 3.0);

    // The copy's arrays are its own.
    lMaterials->directArray.SetAt(0, FakeMaterial(9));
    lMaterials->indexArray.Add(5);
    // After these edits the copy holds material 9 in front, five indexes and no texture, while the
    // source must still show material 0, four indexes and one texture.
    lTextures->directArray.RemoveAt(0);
    EXPECT_EQ(mSource.GetMaterials()->directArray[0], FakeMaterial(0));
    EXPECT_EQ(mSource.GetMaterials()->indexArray.GetCount(), 4);
    EXPECT_EQ(mSource.GetTextures()->directArray.GetCount(), 1);
}

TEST_F(CopyFixture, EmptySlotsOfTheSourceEmptyTheTarget) {
    KVynLayer lOnlyUVs;
    lOnlyUVs.SetUVs(new KVynLayerElementUV);
    lOnlyUVs.GetUVs()->directArray.Add(KVynVector2(0.5, 0.75));
    KVynLayer lTarget;
    Fill(lTarget);
    lTarget = lOnlyUVs;
    // The target began with all six slots full, so five of them must have been emptied by the
    // assignment; a copy that skipped null source slots would leave them held.
    for (int lCode = 1; lCode <= 6; ++lCode) {
        bool const lHeld = lTarget.GetLayerElementOfType(static_cast<E::ELayerElementType>(lCode)) != nullptr;
        EXPECT_EQ(lHeld, lCode == E::kUVsElement) << lCode;
    }
    EXPECT_EQ(lTarget.GetUVs()->directArray[0], KVynVector2(0.5, 0.75));
}

TEST_F(CopyFixture, SelfAssignmentLeavesTheLayerUnchanged) {
    KVynLayerElementMaterial* lBefore = mSource.GetMaterials();
    // Assigning through a reference makes source and target the same object. An assignment that
    // cleared its target before reading the source would lose everything here.
    KVynLayer& lSame = mSource;
    mSource = lSame;
    // The same pointer, not just equal content: callers that hold an element keep it across a
    // self-assignment.
    EXPECT_EQ(mSource.GetMaterials(), lBefore);
    ASSERT_EQ(mSource.GetMaterials()->directArray.GetCount(), 3);
    EXPECT_EQ(mSource.GetMaterials()->directArray[2], FakeMaterial(2));
    EXPECT_EQ(mSource.GetTextures()->alpha, 0.25);
    EXPECT_EQ(mSource.GetNormals(), nullptr);
}

}  // namespace
