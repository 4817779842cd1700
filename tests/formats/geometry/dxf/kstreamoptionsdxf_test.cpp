// DXF options: the object derivation kept in step with option 6 (labels
// Layer 0, Block 1, Entity 2 against kByLayer 0, kByEntity 1, kByBlock 2).
#include <gtest/gtest.h>

#include "formats/geometry/dxf/kstreamoptionsdxf.h"

using namespace vynsdk_400;

namespace {

// Checks an object derivation that lives in two places, as a label index in option 6 and as a
// stored enum value. Setting the derivation writes the index; reading it maps the index back, and
// falls back on the stored value when the index is no label. The last test follows both, together
// with the block copy budget, through assignment and Reset, and shows which settings assignment
// leaves out.
typedef KStreamOptionsDxf D;

// Entity and block trade numbers between enum and list: kByEntity is 1 but its label is 2, and
// kByBlock is 2 but its label is 1. Writing the enum value unchanged would swap the two, while
// kByLayer, 0 in both, would hide it.
TEST(KStreamOptionsDxf, SetDerivationWritesTheLabelIndex) {
    struct Case {
        D::EObjectDerivation mDerivation;
        int mLabel;
    } const kCases[] = {{D::kByLayer, 0}, {D::kByEntity, 2}, {D::kByBlock, 1}};
    for (Case const& lCase : kCases) {
        D lOptions;
        lOptions.SetObjectDerivation(lCase.mDerivation);
        EXPECT_EQ(lOptions.GetOption(D::kOptionObjectDerivationList), lCase.mLabel);
        EXPECT_EQ(lOptions.GetObjectDerivation(), lCase.mDerivation);
    }
}

TEST(KStreamOptionsDxf, GetDerivationMapsOptionSix) {
    // Start from each derivation so "stored last" is visible for a value
    // that is no label.
    struct Case {
        int mValue;
        D::EObjectDerivation mAfterLayer;
        D::EObjectDerivation mAfterEntity;
    } const kCases[] = {
        {0, D::kByLayer, D::kByLayer},
        {1, D::kByBlock, D::kByBlock},
        {2, D::kByEntity, D::kByEntity},
        {5, D::kByLayer, D::kByEntity},
    };
    // For the value 5 the two starting points must disagree: fresh options answer kByLayer, and
    // options set to kByEntity keep answering that. For 0 to 2 the starting point makes no
    // difference.
    for (Case const& lCase : kCases) {
        D lFromLayer;
        lFromLayer.SetOption(D::kOptionObjectDerivationList, lCase.mValue);
        EXPECT_EQ(lFromLayer.GetObjectDerivation(), lCase.mAfterLayer) << lCase.mValue;
        D lFromEntity;
        lFromEntity.SetObjectDerivation(D::kByEntity);
        lFromEntity.SetOption(D::kOptionObjectDerivationList, lCase.mValue);
        EXPECT_EQ(lFromEntity.GetObjectDerivation(), lCase.mAfterEntity) << lCase.mValue;
        // Reading the derivation does not correct the option, so an index such as 5 is still there
        // afterwards.
        EXPECT_EQ(lFromEntity.GetOption(D::kOptionObjectDerivationList), lCase.mValue);
    }
    // A mapped value is stored: once option 6 leaves the labels again the
    // last mapped derivation answers.
    D lOptions;
    lOptions.SetOption(D::kOptionObjectDerivationList, 1);
    // This read sits between the two writes, so the 1 has been mapped before -4 replaces it.
    EXPECT_EQ(lOptions.GetObjectDerivation(), D::kByBlock);
    lOptions.SetOption(D::kOptionObjectDerivationList, -4);
    EXPECT_EQ(lOptions.GetObjectDerivation(), D::kByBlock);
}

TEST(KStreamOptionsDxf, ResetAndCopyCarryTheDerivationAndBudget) {
    D lSource;
    EXPECT_EQ(0, lSource.GetBlockCopyBudget());
    // A negative budget becomes 0, the same as the starting value.
    lSource.SetBlockCopyBudget(-5);
    EXPECT_EQ(0, lSource.GetBlockCopyBudget());
    lSource.SetBlockCopyBudget(77);
    lSource.SetObjectDerivation(D::kByBlock);
    lSource.SetOption(D::kOptionWeldVertices, 0);
    lSource.SetName(D::kOptionWeldVertices, "Merge");
    lSource.SetOverwriteExistingFiles(true);
    lSource.SetTakeName("ignored");

    D lTarget;
    // Set on the target alone, so its survival shows that assignment leaves this flag as it was.
    // The source's overwrite flag and take name, set above, must not arrive either.
    lTarget.SetAddPrefix(true);
    lTarget = lSource;
    EXPECT_EQ(lTarget.GetOption(D::kOptionWeldVertices), 0);
    EXPECT_EQ(std::string(lTarget.GetName(D::kOptionWeldVertices)), "Merge");
    EXPECT_EQ(lTarget.GetObjectDerivation(), D::kByBlock);
    EXPECT_EQ(77, lTarget.GetBlockCopyBudget());
    // Put option 6 off the labels: the copied stored derivation shows.
    lTarget.SetOption(D::kOptionObjectDerivationList, 9);
    EXPECT_EQ(lTarget.GetObjectDerivation(), D::kByBlock);
    EXPECT_FALSE(lTarget.GetOverwriteExistingFiles());
    EXPECT_TRUE(lTarget.GetAddPrefix());
    EXPECT_EQ(lTarget.GetTakeName(), nullptr);

    lTarget.Reset();
    EXPECT_EQ(0, lTarget.GetBlockCopyBudget());
    EXPECT_EQ(lTarget.GetOption(D::kOptionObjectDerivationList), 0);
    // No derivation is read between Reset and this write, so the kByLayer below comes from Reset
    // having cleared the stored value too, not just option 6.
    lTarget.SetOption(D::kOptionObjectDerivationList, 9);
    EXPECT_EQ(lTarget.GetObjectDerivation(), D::kByLayer);
}

}  // namespace
