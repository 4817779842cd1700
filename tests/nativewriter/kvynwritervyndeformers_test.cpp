// Deformer blocks (version 6), skin links (version 5) and shapes (both
// layouts): the fields and their normal-form matrices, degenerate factors,
// the listed-index and normal-validity rules of shapes over a table of
// pivots, FindShapeValidIndices, the scene's own deformers across a write,
// and link round trips through the project's reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "attributes/kvyndeformer.h"
#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynlink.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynnull.h"
#include "attributes/kvynnurb.h"
#include "attributes/kvynpatch.h"
#include "attributes/kvynshape.h"
#include "kernel/math/kvynmatrix.h"
#include "kernel/math/kvynxmatrix.h"
#include "object/kproperty.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/nativewriter/writerblocks.h"
#include "tests/support/scenedump.h"
#include "tests/support/testsupport.h"
#include "tests/support/writerroundtrip.h"

using namespace vynsdk_400;
using vyntest::Doubles;
using vyntest::FieldNames;
using vyntest::Ints;
using vyntest::Strings;

namespace {

using Names = std::vector<std::string>;
// Compares unequal to everything, itself included, so the cases that use it check with isnan,
// AllFinite or a list of indices instead of comparing the value.
double const kNaN = std::numeric_limits<double>::quiet_NaN();

// The fourth component is 0, which suits translations, rotations and scales. Control points with a
// weight are spelled out as KVynVector4 with 1 in the last place.
KVynVector4 V(double pX, double pY, double pZ) { return KVynVector4(pX, pY, pZ, 0.0); }

bool HasWritervyndeformers(Names const& pNames, char const* pName) {
    return std::find(pNames.begin(), pNames.end(), pName) != pNames.end();
}

// Uses the matrix's conversion to a pointer to its 16 values, laid out row by row. The translation
// is the last row, so x, y and z sit at 12, 13 and 14.
std::vector<double> Flat(KVynXMatrix const& pMatrix) {
    double const* lValues = pMatrix;
    return std::vector<double>(lValues, lValues + 16);
}

std::vector<double> Identity() { return Flat(KVynXMatrix()); }

// The ASSERT on the sizes leaves this helper before the loop can read past the shorter list, but
// the calling test goes on. A field that reads back empty fails here, not in AllFinite.
void ExpectNear(std::vector<double> const& pExpected, std::vector<double> const& pActual, double pTolerance = 1e-9) {
    ASSERT_EQ(pExpected.size(), pActual.size());
    for (size_t i = 0; i < pExpected.size(); ++i) EXPECT_NEAR(pExpected[i], pActual[i], pTolerance) << "value " << i;
}

// True for an empty list, so it says nothing about whether a field was found. The tests pair it
// with a comparison of sizes or values.
bool AllFinite(std::vector<double> const& pValues) {
    return std::all_of(pValues.begin(), pValues.end(), [](double v) { return std::isfinite(v); });
}

KVynXMatrix XTRS(KVynVector4 const& pT, KVynVector4 const& pR, KVynVector4 const& pS) { return KVynXMatrix(pT, pR, pS); }

// b applied first, then the inverse of a: row vectors.
KVynXMatrix ThenInverse(KVynXMatrix const& pFirst, KVynXMatrix const& pInverted) {
    // The matrix applied first stands on the right of the product. Swapping the operands changes
    // the result as soon as rotation and translation mix; two equal matrices give the identity
    // either way.
    return pInverted.Inverse() * pFirst;
}

// A null attribute is skipped and leaves a plain node. The node comes back so that callers can use
// it as a parent or as the target of a link.
KVynNode* Attach(KVynSdkManager& pManager, KVynNode* pParent, char const* pName, KVynNodeAttribute* pAttribute) {
    KVynNode* lNode = pManager.CreateKVynNode(pName);
    if (pAttribute) lNode->SetNodeAttribute(pAttribute);
    pParent->AddChild(lNode);
    return lNode;
}

// The tests build objects in mSource, write blocks through a WriterVynCommon callback, then reopen
// the file and read the fields back. The reader keeps a current position, so each field that is
// begun must be ended before the next one of the same level is looked for.
struct DeformerWriting : vyntest::WriterBlockTest {
    // The order of the calls matters: the cluster added as the i-th deformer is the one that
    // Enter(i) is expected to find. The name is given bare, and the block header is later expected
    // to carry it behind "SubDeformer::".
    KVynDeformer* AddCluster(char const* pName) {
        KVynDeformer* lCluster = mSource.CreateKVynDeformer(pName, "Cluster");
        EXPECT_TRUE(mSourceScene->AddDeformer(lCluster));
        return lCluster;
    }
    // The scene's deformer blocks written into "Objects" and opened; the
    // i-th block is entered by Enter.
    KVyn& WriteDeformerBlocks() {
        // The first argument picks the layout, false meaning version 6, and OpenFile has to be
        // given the same choice. The callback's EXPECT reports a refused write before any field is
        // read.
        std::string const lPath =
            WriteFile(false, true, [&](KVynWriterVynCommon& w) { EXPECT_TRUE(w.WriteDeformers(*mSourceScene)); });
        return OpenFile(lPath, false);
    }
    // Returns false when there is no block with that index, which the callers turn into an ASSERT
    // so that they don't read fields of the wrong level. A true result must be matched by Leave.
    bool Enter(int pIndex, Names* pHeader = nullptr) {
        if (!mFile.FieldReadBegin("Deformer", pIndex)) return false;
        if (pHeader) {
            pHeader->clear();
            // The header values are taken before the block is entered, while the field itself is
            // still current. The count is read once and then counted down, as FieldReadC steps
            // through the values in their order.
            for (int i = mFile.FieldReadGetCount(); i > 0; --i) pHeader->push_back(mFile.FieldReadC());
        }
        return mFile.FieldReadBlockBegin();
    }
    // Closes in the reverse order of Enter: the block first, then the field that holds it.
    // Skipping it would leave the next Enter searching inside this deformer.
    void Leave() {
        mFile.FieldReadBlockEnd();
        mFile.FieldReadEnd();
    }
    // Returns the text the writer of that version has gathered; an empty string means that it had
    // nothing to warn of. Tests that write in a loop and look at the text clear it first, so that
    // a case sees only its own warnings.
    std::string Message(bool pVersion5) {
        KString lMessage;
        Writer(pVersion5).GetMessage(lMessage);
        return lMessage.ToChars();
    }
};

// ---- Deformer blocks

TEST_F(DeformerWriting, SkinWritesTheCommonFieldsAndItsAccuracy) {
    KVynDeformer* lSkin = mSource.CreateKVynDeformer("Skin Body", "Skin");
    // 62.5 has an exact binary form, so the value read back can be compared with EXPECT_EQ and no
    // tolerance.
    lSkin->SetLinkDeformAccuracy(62.5);
    lSkin->SetMultiLayer(true);
    mSourceScene->AddDeformer(lSkin);
    KVyn& lFile = WriteDeformerBlocks();
    Names lHeader;
    ASSERT_TRUE(Enter(0, &lHeader));
    // The expected name comes from the object, not from the literal above, so the check holds for
    // whatever form of the name the object keeps.
    EXPECT_EQ((Names{lSkin->GetName(), "Skin"}), lHeader);
    Names lFields = FieldNames(lFile);
    // Sorting makes the test fix the set of fields and leave their order open. The expected list
    // must therefore stay in alphabetical order.
    std::sort(lFields.begin(), lFields.end());
    // The names are matched letter for letter, so "Link_DeformAcuracy" has to keep this spelling
    // as long as the writer uses it.
    EXPECT_EQ((Names{"Link_DeformAcuracy", "MultiLayer", "Properties60", "Type", "Version"}), lFields);
    EXPECT_EQ(100, lFile.FieldReadI("Version"));
    EXPECT_EQ(1, lFile.FieldReadI("MultiLayer"));
    EXPECT_EQ((Names{"Skin"}), Strings(lFile, "Type"));
    EXPECT_EQ(62.5, lFile.FieldReadD("Link_DeformAcuracy"));
    Leave();
}

// All clusters go into one file and are read back by index afterwards. The three matrices have
// scales of equal size on every axis, with at most a mirrored one, so the normal form loses
// nothing and the expected values can be worked out with plain products.
TEST_F(DeformerWriting, ClusterFieldsAndNormalForms) {
    KVynNode* lModel = AddNode("Model::Model");
    KVynXMatrix const lLink = XTRS(V(1, 2, 3), V(10, 20, 30), V(2, 2, 2));
    KVynXMatrix const lMirror = XTRS(V(0, 5, 0), V(0, 0, 0), V(-1, 1, 1));
    KVynXMatrix const lOther = XTRS(V(4, 0, 0), V(0, 90, 0), V(1, 1, 1));
    KVynMatrix lLinkMatrix, lMirrorMatrix, lOtherMatrix;
    // Copies value by value into the other matrix type, with i / 4 as the row and i % 4 as the
    // column. For i = 13 that is row 3, column 1, which holds the 2 of the link's translation (1,
    // 2, 3).
    for (int i = 0; i < 16; ++i) {
        lLinkMatrix.Set(i / 4, i % 4, Flat(lLink)[i]);
        lMirrorMatrix.Set(i / 4, i % 4, Flat(lMirror)[i]);
        lOtherMatrix.Set(i / 4, i % 4, Flat(lOther)[i]);
    }
    // One cluster per row, with the expected matrices worked out beside the inputs. mAssociate
    // connects a model and mParent sets a parent matrix; each also says whether the matching field
    // must be in the block.
    struct Case {
        char const* mName;
        int mMode;
        char const* mModeWord;  // null: no "Mode"
        KVynMatrix mTransform, mTransformLink;
        bool mAssociate, mParent;
        std::vector<double> mExpectedTransform, mExpectedLink;
    } const kCases[] = {
        // The transform equal to the transform link: the identity.
        {"Equal", 0, nullptr, lLinkMatrix, lLinkMatrix, false, false, Identity(), Flat(lLink)},
        {"Additive", 1, "Additive", lOtherMatrix, lLinkMatrix, true, false, Flat(ThenInverse(lOther, lLink)),
         Flat(lLink)},
        // A mirrored link: its rows a proper rotation times the negated
        // lengths, which gives the matrix back.
        {"Mirror", 2, "Total1", lOtherMatrix, lMirrorMatrix, false, true, Flat(ThenInverse(lOther, lMirror)),
         Flat(lMirror)},
    };
    for (Case const& lCase : kCases) {
        KVynDeformer* lCluster = AddCluster(lCase.mName);
        lCluster->SetLinkMode(lCase.mMode);
        lCluster->SetUserData("Id", lCase.mName);
        // The count comes before the loop because the index and weight arrays are filled through
        // raw pointers and need room for three entries.
        ASSERT_TRUE(lCluster->SetControlPointIndicesCount(3));
        for (int i = 0; i < 3; ++i) {
            // Gives the indices 1, 3, 5 and the weights 0.25, 0.5, 0.75. Gaps between the indices
            // show that they are stored values and not positions, and the weights are exact in
            // binary.
            lCluster->GetControlPointIndices()[i] = 2 * i + 1;
            lCluster->GetControlPointWeights()[i] = 0.25 * (i + 1);
        }
        lCluster->SetTransform(lCase.mTransform);
        lCluster->SetTransformLink(lCase.mTransformLink);
        // Set on all the clusters although only "Additive" connects a model. The matrix alone must
        // not bring an AssociateModel block into the file.
        lCluster->SetTransformAssociateModel(lOtherMatrix);
        if (lCase.mParent) lCluster->SetTransformParent(lMirrorMatrix);
        if (lCase.mAssociate) {
            // The associate model is held as a connection to this property and not as a plain
            // pointer. The lookup by name can come back null, so it is asserted before use.
            KProperty* lReference = lCluster->GetPropertyHandler()->FindPropertyByName("SrcModelReference");
            ASSERT_NE(nullptr, lReference);
            ASSERT_TRUE(lReference->ConnectSrc(lModel->GetPropertyHandler()));
        }
    }
    KVyn& lFile = WriteDeformerBlocks();
    // Checks the input of the "Mirror" case: if the matrix had not kept the negative scale, the
    // case would pass without testing a mirror at all.
    EXPECT_EQ(-1.0, lMirror.Get(0, 0));
    for (size_t c = 0; c < sizeof(kCases) / sizeof(kCases[0]); ++c) {
        Case const& lCase = kCases[c];
        SCOPED_TRACE(lCase.mName);
        Names lHeader;
        // The blocks lie in the order in which the clusters were added, so c serves both as the
        // row of the table and as the index of the block.
        ASSERT_TRUE(Enter(static_cast<int>(c), &lHeader));
        EXPECT_EQ((Names{std::string("SubDeformer::") + lCase.mName, "Cluster"}), lHeader);
        Names const lFields = FieldNames(lFile);
        EXPECT_EQ(lCase.mModeWord != nullptr, HasWritervyndeformers(lFields, "Mode"));
        if (lCase.mModeWord) {
            EXPECT_EQ((Names{lCase.mModeWord}), Strings(lFile, "Mode"));
        }
        EXPECT_EQ((Names{"Id", lCase.mName}), Strings(lFile, "UserData"));
        EXPECT_EQ((std::vector<int>{1, 3, 5}), Ints(lFile, "Indexes"));
        EXPECT_EQ((std::vector<double>{0.25, 0.5, 0.75}), Doubles(lFile, "Weights"));
        ExpectNear(lCase.mExpectedTransform, Doubles(lFile, "Transform"));
        ExpectNear(lCase.mExpectedLink, Doubles(lFile, "TransformLink"));
        EXPECT_EQ(lCase.mAssociate, HasWritervyndeformers(lFields, "AssociateModel"));
        if (lCase.mAssociate && lFile.FieldReadBegin("AssociateModel", 0)) {
            // In this layout the field carries no value of its own, only a block with the matrix.
            // In version 5 the same field names the model, as LinkFields checks.
            EXPECT_EQ(0, lFile.FieldReadGetCount());
            ASSERT_TRUE(lFile.FieldReadBlockBegin());
            // N(associate model) then the inverse of N(transform link).
            ExpectNear(Flat(ThenInverse(lOther, lLink)), Doubles(lFile, "Transform"));
            lFile.FieldReadBlockEnd();
            lFile.FieldReadEnd();
        }
        EXPECT_EQ(lCase.mParent, HasWritervyndeformers(lFields, "TransformParent"));
        // The parent matrix is written in its normal form alone; unlike the transform it is not
        // combined with the inverse of the link.
        if (lCase.mParent) ExpectNear(Flat(lMirror), Doubles(lFile, "TransformParent"));
        Leave();
    }
    // Every factor here has an inverse, so no warning may have been gathered.
    EXPECT_EQ("", Message(false));
}

// Takes one good matrix and spoils it in three ways: a row of zeros, a NaN and an infinity. A
// spoiled factor must count as the identity, be named in a warning and leave the other factor of
// the product untouched.
TEST_F(DeformerWriting, AFactorWithoutInverseIsWrittenAsTheIdentity) {
    KVynMatrix lGood(V(1, 2, 3), V(0, 30, 0), V(1, 1, 1));
    KVynMatrix lZeroRow = lGood;
    // Clears the three columns of the rotation and scale part in row 1. The translation in row 3
    // stays, so the matrix is singular without being all zeros.
    for (int j = 0; j < 3; ++j) lZeroRow.Set(1, j, 0.0);
    KVynMatrix lNaN = lGood;
    lNaN.Set(2, 1, kNaN);
    KVynMatrix lInfinite = lGood;
    lInfinite.Set(3, 0, std::numeric_limits<double>::infinity());
    KVynXMatrix lGoodX;
    // The cast gives a writable view of the 16 values, so that the expected results can use the
    // Inverse and Flat of the other matrix type.
    for (int i = 0; i < 16; ++i) static_cast<double*>(lGoodX)[i] = lGood.Get(i / 4, i % 4);
    // mFactor is the wording by which the warning names the bad matrix. When the transform is the
    // bad one, the identity takes its place and the product shrinks to the inverse of the link,
    // hence lGoodX.Inverse() in the last two rows.
    struct Case {
        char const* mName;
        KVynMatrix mTransform, mLink;
        std::vector<double> mExpectedTransform, mExpectedLink;
        char const* mFactor;
    } const kCases[] = {
        // A singular link: identity, so the transform is written alone.
        {"SingularLink", lGood, lZeroRow, Flat(lGoodX), Identity(), "transform link"},
        {"NaNLink", lGood, lNaN, Flat(lGoodX), Identity(), "transform link"},
        {"ZeroRowTransform", lZeroRow, lGood, Flat(lGoodX.Inverse()), Flat(lGoodX), "transform matrix"},
        {"InfiniteTransform", lInfinite, lGood, Flat(lGoodX.Inverse()), Flat(lGoodX), "transform matrix"},
    };
    for (Case const& lCase : kCases) {
        KVynDeformer* lCluster = AddCluster(lCase.mName);
        lCluster->SetTransform(lCase.mTransform);
        lCluster->SetTransformLink(lCase.mLink);
        // The parent is singular in all the cases, so each cluster must give two warnings, one for
        // its own bad factor and one for the parent. This shows that the first does not hide the
        // second.
        lCluster->SetTransformParent(lZeroRow);
    }
    KVyn& lFile = WriteDeformerBlocks();
    // One text holds the warnings for all four clusters, so the loop searches it for lines that
    // carry the cluster's name.
    std::string const lMessage = Message(false);
    for (size_t c = 0; c < sizeof(kCases) / sizeof(kCases[0]); ++c) {
        Case const& lCase = kCases[c];
        SCOPED_TRACE(lCase.mName);
        ASSERT_TRUE(Enter(static_cast<int>(c)));
        std::vector<double> const lTransform = Doubles(lFile, "Transform");
        std::vector<double> const lLink = Doubles(lFile, "TransformLink");
        std::vector<double> const lParent = Doubles(lFile, "TransformParent");
        EXPECT_TRUE(AllFinite(lTransform) && AllFinite(lLink) && AllFinite(lParent));
        ExpectNear(lCase.mExpectedTransform, lTransform);
        ExpectNear(lCase.mExpectedLink, lLink);
        ExpectNear(Identity(), lParent);
        Leave();
        // For the second case the text looked for is: Deformer "SubDeformer::NaNLink": the
        // transform link. The factor's wording is appended to this common start.
        std::string const lLine = std::string("Deformer \"SubDeformer::") + lCase.mName + "\": the ";
        EXPECT_NE(std::string::npos, lMessage.find(lLine + lCase.mFactor)) << lMessage;
        EXPECT_NE(std::string::npos, lMessage.find(lLine + "transform parent")) << lMessage;
    }
}

// ---- Links (version 5)

TEST_F(DeformerWriting, LinkFields) {
    KVynNode* lBone = AddNode("Model::Bone");
    KVynNode* lModel = AddNode("Model::Model");
    // This link gets no node. Writing it must return false and put nothing into the file, which is
    // why only one "Link" field is expected later.
    KVynLink* lBare = mSource.CreateKVynLink();
    KVynLink* lLink = mSource.CreateKVynLink();
    lLink->SetLink(lBone);
    lLink->SetAssociateModel(lModel);
    lLink->SetUserData("Kind", "Soft");
    lLink->AddControlPointIndex(4, 0.5);
    // Both weights are exact in binary, so they can be compared without a tolerance.
    lLink->AddControlPointIndex(9, 0.125);
    KVynXMatrix const lLinkMatrix = XTRS(V(1, 0, 0), V(0, 0, 45), V(3, 3, 3));
    KVynXMatrix const lAssociate = XTRS(V(0, 1, 0), V(90, 0, 0), V(1, 1, 1));
    // The setters are given this non-const copy, which is refilled for the last one. The two const
    // originals stay as they are for the expected values below.
    KVynXMatrix lCopy = lLinkMatrix;
    lLink->SetTransformMatrix(lCopy);
    // The transform and the transform link are the same matrix, so the written "Transform" must
    // come out as the identity.
    lLink->SetTransformLinkMatrix(lCopy);
    lCopy = lAssociate;
    lLink->SetTransformAssociateModelMatrix(lCopy);
    // Names written are the nodes' current ones.
    lBone->SetName("Model::Arm");
    lModel->SetName("Model::Body");

    // Starts as true so that the EXPECT_FALSE after the write can only pass if the callback ran
    // and the call returned false.
    bool lBareWritten = true;
    std::string const lPath = WriteFile(true, true, [&](KVynWriterVynCommon& w) {
        lBareWritten = w.WriteKVynLink(*lBare);
        EXPECT_TRUE(w.WriteKVynLink(*lLink));
    });
    EXPECT_FALSE(lBareWritten);
    // The same link is written again to a second file, the one TextFieldOrder reads to check the
    // order of the fields. The values are read from the first file.
    std::string const lTextPath =
        WriteFile(true, false, [&](KVynWriterVynCommon& w) { EXPECT_TRUE(w.WriteKVynLink(*lLink)); });
    EXPECT_EQ("Model::Arm", std::string(lLink->GetLinkName().ToChars()));
    EXPECT_EQ("Model::Body", std::string(lLink->GetAssociateModelName().ToChars()));
    KVyn& lFile = OpenFile(lPath, true);
    EXPECT_EQ(1, lFile.FieldGetInstanceCount("Link"));
    EXPECT_EQ((Names{"Model::Arm"}), Strings(lFile, "Link"));
    ASSERT_TRUE(lFile.FieldReadBegin("Link", 0));
    ASSERT_TRUE(lFile.FieldReadBlockBegin());
    // Here the order of the fields is fixed too, unlike in the skin test, where the names are
    // sorted first.
    EXPECT_EQ((Names{"Mode", "UserData", "Indexes", "Weights", "Transform", "TransformLink", "AssociateModel"}),
              vyntest::TextFieldOrder(lTextPath, "Link"));
    // No mode is set on this link, yet "Additive" is expected. A link set to mode 0 in the next
    // test writes no Mode field at all.
    EXPECT_EQ((Names{"Additive"}), Strings(lFile, "Mode"));
    EXPECT_EQ((Names{"Kind", "Soft"}), Strings(lFile, "UserData"));
    EXPECT_EQ((std::vector<int>{4, 9}), Ints(lFile, "Indexes"));
    EXPECT_EQ((std::vector<double>{0.5, 0.125}), Doubles(lFile, "Weights"));
    ExpectNear(Identity(), Doubles(lFile, "Transform"));
    ExpectNear(Flat(lLinkMatrix), Doubles(lFile, "TransformLink"));
    EXPECT_EQ((Names{"Model::Body"}), Strings(lFile, "AssociateModel"));
    ASSERT_TRUE(lFile.FieldReadBegin("AssociateModel", 0));
    ASSERT_TRUE(lFile.FieldReadBlockBegin());
    // The nested block has a "Transform" of its own, made from the associate model's matrix and
    // the inverse of the link's. It can only be told from the outer one by entering this block.
    ExpectNear(Flat(ThenInverse(lAssociate, lLinkMatrix)), Doubles(lFile, "Transform"));
    lFile.FieldReadBlockEnd();
    lFile.FieldReadEnd();
    // Closes the "Link" block and field, after the two calls above have closed the nested ones.
    lFile.FieldReadBlockEnd();
    lFile.FieldReadEnd();
    // Neither link was added to a geometry, so the test destroys them itself.
    mSource.DestroyKVynLink(lBare);
    mSource.DestroyKVynLink(lLink);
}

// Each row gets a link and a file of its own, so a warning or a field can only come from that row.
// The rows cover the three modes, a parent matrix and a link transform without an inverse.
TEST_F(DeformerWriting, LinkModesParentAndSingularMatrices) {
    KVynNode* lBone = AddNode("Model::Bone");
    struct Case {
        int mMode;
        char const* mWord;
        bool mParent;
        bool mSingular;  // zero scale in the link transform
    } const kCases[] = {{0, nullptr, false, false}, {1, "Additive", true, false}, {2, "Total1", false, true}};
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mMode);
        KVynLink* lLink = mSource.CreateKVynLink();
        lLink->SetLink(lBone);
        lLink->SetLinkMode(static_cast<KVynLink::ELinkMode>(lCase.mMode));
        lLink->SetTransformT(V(1, 1, 1));
        lLink->SetTransformS(V(1, 1, 1));
        // A zero in y alone is enough to make the link transform singular. The other rows use a
        // scale of 2, whose inverse is exact.
        lLink->SetTransformLinkS(lCase.mSingular ? V(1, 0, 1) : V(2, 2, 2));
        if (lCase.mParent) {
            KVynXMatrix lParent = XTRS(V(0, 0, 7), V(0, 0, 0), V(1, 1, 1));
            lLink->SetTransformParentMatrix(lParent);
        }
        // Drops the text gathered by the row before, otherwise the check for an empty message
        // would see old warnings.
        Writer(true).ClearMessage();
        std::string const lPath =
            WriteFile(true, false, [&](KVynWriterVynCommon& w) { EXPECT_TRUE(w.WriteKVynLink(*lLink)); });
        KVyn& lFile = OpenFile(lPath, true);
        ASSERT_TRUE(lFile.FieldReadBegin("Link", 0));
        ASSERT_TRUE(lFile.FieldReadBlockBegin());
        Names const lFields = FieldNames(lFile);
        EXPECT_EQ(lCase.mWord != nullptr, HasWritervyndeformers(lFields, "Mode"));
        if (lCase.mWord) {
            EXPECT_EQ((Names{lCase.mWord}), Strings(lFile, "Mode"));
        }
        EXPECT_EQ(lCase.mParent, HasWritervyndeformers(lFields, "TransformParent"));
        if (lCase.mParent) {
            // Index 14 is row 3, column 2: the z of the parent's translation (0, 0, 7).
            EXPECT_EQ(7.0, Doubles(lFile, "TransformParent")[14]);
        }
        std::vector<double> const lTransform = Doubles(lFile, "Transform");
        EXPECT_TRUE(AllFinite(lTransform));
        if (lCase.mSingular) {
            ExpectNear(Identity(), Doubles(lFile, "TransformLink"));
            // A link has no name of its own in the warning; it is identified by the node that it
            // points to.
            EXPECT_NE(std::string::npos, Message(true).find("Link to \"Model::Bone\": the transform link")) << Message(true);
        } else {
            // The transform has scale 1 and the link scale 2, so the first value is 1 / 2. No
            // rotation is involved, which is why it can be compared exactly.
            EXPECT_EQ(0.5, lTransform[0]);
            EXPECT_EQ("", Message(true));
        }
        lFile.FieldReadBlockEnd();
        lFile.FieldReadEnd();
        // The file is closed here because the next row opens another one through the same reader.
        CloseFile();
        mSource.DestroyKVynLink(lLink);
    }
}

// ---- Shapes

// n points, point i at (i, 0, 0), with layer-0 normals as asked.
void InitPoints(KVynLayerContainer& pContainer, int pCount, KVynLayerElement::EMappingMode pMapping,
                KVynLayerElement::EReferenceMode pReference, int pNormals) {
    pContainer.InitControlPoints(pCount);
    for (int i = 0; i < pCount; ++i) pContainer.GetControlPoints()[i] = KVynVector4(i, 0, 0, 1);
    // A negative count means no normals at all, not even a layer. This differs from 0, which would
    // attach an empty normal element.
    if (pNormals < 0) return;
    if (pContainer.GetLayerCount() == 0) pContainer.CreateLayer();
    KVynLayerElementNormal* lNormals = new KVynLayerElementNormal;
    lNormals->mappingMode = pMapping;
    lNormals->referenceMode = pReference;
    // All normals start as (0, 0, 1). Two containers filled this way have no normal offsets until
    // a test edits one of them.
    for (int i = 0; i < pNormals; ++i) lNormals->directArray.Add(KVynVector4(0, 0, 1, 0));
    // The index array maps i to i, so an indexed element describes the same normals as a direct
    // one. Only the reference mode differs, which is what the validity cases want to test.
    if (pReference != KVynLayerElement::kDirect)
        for (int i = 0; i < pNormals; ++i) lNormals->indexArray.Add(i);
    pContainer.GetLayer(0)->SetNormals(lNormals);
}

// The values of one written shape, copied out so that they outlive the open file. mHasNormals
// tells a field that is absent from one that is there.
struct ShapeBlock {
    std::vector<int> mIndexes;
    std::vector<double> mVertices;
    std::vector<double> mNormals;
    bool mHasNormals = false;
};

struct ShapeWriting : DeformerWriting {
    // Writes one shape against its geometry, reads it back and closes the file, so it can be
    // called repeatedly within a test. If the block can't be entered, the returned lists stay
    // empty and the caller's comparisons fail.
    ShapeBlock Write(KVynShape& pShape, KVynGeometry& pGeometry, bool pVersion5) {
        // The name "Blink" is handed to the writer as an argument; the shape itself is never given
        // one in these tests.
        std::string const lPath = WriteFile(pVersion5, true, [&](KVynWriterVynCommon& w) {
            EXPECT_TRUE(w.WriteKVynShape(pShape, KString("Blink"), pGeometry));
        });
        KVyn& lFile = OpenFile(lPath, pVersion5);
        ShapeBlock lBlock;
        EXPECT_EQ((Names{"Blink"}), Strings(lFile, "Shape"));
        if (lFile.FieldReadBegin("Shape", 0) && lFile.FieldReadBlockBegin()) {
            lBlock.mIndexes = Ints(lFile, "Indexes");
            lBlock.mVertices = Doubles(lFile, "Vertices");
            lBlock.mHasNormals = HasWritervyndeformers(FieldNames(lFile), "Normals");
            lBlock.mNormals = Doubles(lFile, "Normals");
            lFile.FieldReadBlockEnd();
            lFile.FieldReadEnd();
        }
        CloseFile();
        return lBlock;
    }
};

// Offsets are the shape's point minus the mesh's point, and only points that differ are listed. A
// shape without any difference still lists index 0 with a zero offset, so the block is never
// empty.
TEST_F(ShapeWriting, ListedIndexesAndDeltas) {
    KVynMesh* lMesh = mSource.CreateKVynMesh();
    InitPoints(*lMesh, 10, KVynLayerElement::kByVertice, KVynLayerElement::kDirect, 10);
    AddNode("Model::Face")->SetNodeAttribute(lMesh);
    // With 12 points against the mesh's 10 nothing is compared: point 3 has moved, yet the
    // expected result is index 0, zeros and a warning. The "nan" row leaves mVertices empty
    // because a NaN can't be compared with ==.
    struct Case {
        char const* mName;
        int mPoints;
        void (*mEdit)(KVynShape&);
        std::vector<int> mIndexes;
        std::vector<double> mVertices;  // empty: checked apart
        bool mWarning;
    } const kCases[] = {
        {"equal", 10, [](KVynShape&) {}, {0}, {0, 0, 0}, false},
        {"moved", 10,
         [](KVynShape& s) {
             // Point 3 goes from (3, 0, 0) to (4, 0, 0), which gives the offset (1, 0, 0). Point 7
             // gets the same, so the two triples follow each other in the order of the indices.
             s.GetControlPoints()[3][0] += 1.0;
             s.GetControlPoints()[7][0] += 1.0;
         },
         {3, 7}, {1, 0, 0, 1, 0, 0}, false},
        // Only x, y and z count.
        {"weight only", 10, [](KVynShape& s) { s.GetControlPoints()[5][3] = 9.0; }, {0}, {0, 0, 0}, false},
        {"other count", 12, [](KVynShape& s) { s.GetControlPoints()[3][0] += 1.0; }, {0}, {0, 0, 0}, true},
        {"nan", 10, [](KVynShape& s) { s.GetControlPoints()[2][1] = kNaN; }, {2}, {}, false},
    };
    for (Case const& lCase : kCases) {
        for (bool lVersion5 : {true, false}) {
            SCOPED_TRACE(std::string(lCase.mName) + (lVersion5 ? " v5" : " v6"));
            KVynShape* lShape = mSource.CreateKVynShape();
            InitPoints(*lShape, lCase.mPoints, KVynLayerElement::kByVertice, KVynLayerElement::kDirect,
                       lCase.mPoints);
            lCase.mEdit(*lShape);
            // Keeps the warning of the "other count" row from being found again in the row after
            // it, which expects none.
            Writer(lVersion5).ClearMessage();
            ShapeBlock const lBlock = Write(*lShape, *lMesh, lVersion5);
            EXPECT_EQ(lCase.mIndexes, lBlock.mIndexes);
            if (!lCase.mVertices.empty()) {
                EXPECT_EQ(lCase.mVertices, lBlock.mVertices);
            } else {
                // The size has to be right before element 1 is read. That element is the y of the
                // only listed point, where the NaN was put.
                ASSERT_EQ(3u, lBlock.mVertices.size());
                EXPECT_TRUE(std::isnan(lBlock.mVertices[1]));
            }
            EXPECT_TRUE(lBlock.mHasNormals);
            // Both sides have the same normals, so the offsets are zero, with three values per
            // listed index: six zeros for {3, 7}. In the row with 12 points, zeros for index 0 are
            // expected as well.
            EXPECT_EQ(std::vector<double>(3 * lCase.mIndexes.size(), 0.0), lBlock.mNormals);
            std::string const lMessage = Message(lVersion5);
            EXPECT_EQ(lCase.mWarning, lMessage.find("Shape \"Blink\" of \"Model::Face\" has 12 control points") !=
                                          std::string::npos)
                << lMessage;
            mSource.DestroyKVynShape(lShape);
        }
    }
}

// The shape has a valid normal for each point, so the field can only be left out because the
// geometry is a NURBS surface. Points are still listed and offset as for a mesh.
TEST_F(ShapeWriting, NurbShapesWriteNoNormals) {
    KVynNurb* lNurb = mSource.CreateKVynNurb();
    lNurb->SetOrder(2, 2);
    // 3 by 2 gives 6 control points, matching the loop below and the shape's count. Another count
    // on either side would lead to the mismatch case instead of to index 4.
    lNurb->InitControlPoints(3, KVynNurb::eOpen, 2, KVynNurb::eOpen);
    for (int i = 0; i < 6; ++i) lNurb->GetControlPoints()[i] = KVynVector4(i, 0, 0, 1);
    AddNode("Model::Sheet")->SetNodeAttribute(lNurb);
    KVynShape* lShape = mSource.CreateKVynShape();
    InitPoints(*lShape, 6, KVynLayerElement::kByVertice, KVynLayerElement::kDirect, 6);
    lShape->GetControlPoints()[4][2] = 2.0;
    for (bool lVersion5 : {true, false}) {
        ShapeBlock const lBlock = Write(*lShape, *lNurb, lVersion5);
        EXPECT_EQ((std::vector<int>{4}), lBlock.mIndexes);
        EXPECT_EQ((std::vector<double>{0, 0, 2}), lBlock.mVertices);
        EXPECT_FALSE(lBlock.mHasNormals);
    }
    mSource.DestroyKVynShape(lShape);
}

// Starts from a pair in which both sides have one direct normal per point and breaks one condition
// per row. A broken row still writes the Normals field, filled with zeros, and its points are not
// affected.
TEST_F(ShapeWriting, NormalsOnlyWhereBothSidesHoldOnePerPoint) {
    using E = KVynLayerElement;
    struct Side {
        E::EMappingMode mMapping;
        E::EReferenceMode mReference;
        int mCount;  // -1: no normals
    };
    Side const kGood = {E::kByVertice, E::kDirect, 8};
    struct Case {
        char const* mName;
        Side mGeometry, mShape;
        bool mValid;
    } const kCases[] = {
        {"both per point", kGood, kGood, true},
        {"geometry by polygon vertex", {E::kByPolygonVertex, E::kDirect, 8}, kGood, false},
        {"geometry index to direct", {E::kByVertice, E::kIndexToDirect, 8}, kGood, false},
        {"geometry too few", {E::kByVertice, E::kDirect, 7}, kGood, false},
        {"shape without normals", kGood, {E::kByVertice, E::kDirect, -1}, false},
        {"shape too many", kGood, {E::kByVertice, E::kDirect, 9}, false},
    };
    // Gives each mesh a node name of its own within the one source scene: m0, m1 and so on.
    int lIndex = 0;
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mName);
        KVynMesh* lMesh = mSource.CreateKVynMesh();
        InitPoints(*lMesh, 8, lCase.mGeometry.mMapping, lCase.mGeometry.mReference, lCase.mGeometry.mCount);
        AddNode(("Model::m" + std::to_string(lIndex++)).c_str())->SetNodeAttribute(lMesh);
        KVynShape* lShape = mSource.CreateKVynShape();
        InitPoints(*lShape, 8, lCase.mShape.mMapping, lCase.mShape.mReference, lCase.mShape.mCount);
        lShape->GetControlPoints()[6][0] += 2.0;
        // Guards the write to element 6 in the row whose shape has no normals, where there is no
        // element to fetch.
        if (lCase.mShape.mCount > 6) lShape->GetLayer(0)->GetNormals()->directArray[6] = KVynVector4(0, 1, 0, 0);
        // The normal check stands apart from the points': index 0 of an
        // unmoved shape carries its normal offset too.
        if (lCase.mShape.mCount > 0) lShape->GetLayer(0)->GetNormals()->directArray[0] = KVynVector4(1, 0, 1, 0);
        for (bool lVersion5 : {true, false}) {
            ShapeBlock const lBlock = Write(*lShape, *lMesh, lVersion5);
            // Point 0 has a changed normal but hasn't moved, so it is not listed. The choice of
            // indices depends on the points alone.
            EXPECT_EQ((std::vector<int>{6}), lBlock.mIndexes);
            EXPECT_EQ((std::vector<double>{2, 0, 0}), lBlock.mVertices);
            // The shape's normal (0, 1, 0) minus the mesh's (0, 0, 1) gives (0, 1, -1).
            EXPECT_EQ(lCase.mValid ? (std::vector<double>{0, 1, -1}) : (std::vector<double>{0, 0, 0}),
                      lBlock.mNormals);
        }
        // An unmoved shape: index 0, no point offset, the normal's.
        KVynShape* lStill = mSource.CreateKVynShape();
        InitPoints(*lStill, 8, lCase.mShape.mMapping, lCase.mShape.mReference, lCase.mShape.mCount);
        if (lCase.mShape.mCount > 0) lStill->GetLayer(0)->GetNormals()->directArray[0] = KVynVector4(1, 0, 1, 0);
        ShapeBlock const lBlock = Write(*lStill, *lMesh, false);
        EXPECT_EQ((std::vector<int>{0}), lBlock.mIndexes);
        EXPECT_EQ((std::vector<double>{0, 0, 0}), lBlock.mVertices);
        // Index 0 is listed only because nothing moved, and its normal offset is (1, 0, 1) - (0,
        // 0, 1) = (1, 0, 0). Its point offset stays zero.
        EXPECT_EQ(lCase.mValid ? (std::vector<double>{1, 0, 0}) : (std::vector<double>{0, 0, 0}), lBlock.mNormals);
        mSource.DestroyKVynShape(lShape);
        mSource.DestroyKVynShape(lStill);
    }
}

// The pivot acts on offsets, so its translation (5, 6, 7) must not show in any result. Points take
// scale and then rotation: (1, 2, 3) scaled by (2, 3, 4) is (2, 6, 12), and a quarter turn about Z
// maps (x, y, z) to (-y, x, z), giving (-6, 2, 12). The normal's (0, 1, -1) takes the turn alone
// and becomes (-1, 0, -1).
TEST_F(ShapeWriting, PivotTable) {
    // Point 1 moves by (1, 2, 3), its normal from (0, 0, 1) to (0, 1, 0).
    struct Case {
        char const* mName;
        KVynXMatrix mPivot;
        std::vector<double> mVertices;  // (1, 2, 3) through the 3x3 part
        std::vector<double> mNormals;   // (0, 1, -1) turned by the rotation alone
    } const kCases[] = {
        {"identity", KVynXMatrix(), {1, 2, 3}, {0, 1, -1}},
        {"rotated", XTRS(V(5, 6, 7), V(0, 0, 90), V(1, 1, 1)), {-2, 1, 3}, {-1, 0, -1}},
        {"rotated and scaled", XTRS(V(5, 6, 7), V(0, 0, 90), V(2, 3, 4)), {-6, 2, 12}, {-1, 0, -1}},
        // Mirrored in X: the points mirror, the normals turn by a proper
        // rotation (a half turn about X).
        {"mirrored", XTRS(V(0, 0, 0), V(0, 0, 0), V(-1, 1, 1)), {-1, 2, 3}, {0, -1, 1}},
        // No rotation to take from a flattened pivot: the normals stay.
        {"zero scale", XTRS(V(0, 0, 0), V(0, 0, 90), V(0, 1, 1)), {-2, 0, 3}, {0, 1, -1}},
    };
    int lIndex = 0;
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mName);
        KVynMesh* lMesh = mSource.CreateKVynMesh();
        InitPoints(*lMesh, 3, KVynLayerElement::kByVertice, KVynLayerElement::kDirect, 3);
        // SetPivot is given a local copy because the table row is const.
        KVynXMatrix lPivot = lCase.mPivot;
        lMesh->SetPivot(lPivot);
        AddNode(("Model::p" + std::to_string(lIndex++)).c_str())->SetNodeAttribute(lMesh);
        KVynShape* lShape = mSource.CreateKVynShape();
        InitPoints(*lShape, 3, KVynLayerElement::kByVertice, KVynLayerElement::kDirect, 3);
        // The point starts at (1, 0, 0), so the move to (2, 2, 3) is the offset (1, 2, 3). Points
        // 0 and 2 stay and must not be listed.
        lShape->GetControlPoints()[1] = KVynVector4(2, 2, 3, 1);
        lShape->GetLayer(0)->GetNormals()->directArray[1] = KVynVector4(0, 1, 0, 0);
        for (bool lVersion5 : {true, false}) {
            ShapeBlock const lBlock = Write(*lShape, *lMesh, lVersion5);
            EXPECT_EQ((std::vector<int>{1}), lBlock.mIndexes);
            // A tolerance is needed because the cosine of 90 degrees does not come out as exactly
            // zero in floating point. It can be tight, as only a few small products are involved.
            ExpectNear(lCase.mVertices, lBlock.mVertices, 1e-12);
            ExpectNear(lCase.mNormals, lBlock.mNormals, 1e-12);
        }
        mSource.DestroyKVynShape(lShape);
    }
}

// A point is listed when x, y or z compares unequal, with no tolerance: 3.0000001 against 3
// counts, and so does 1e-300 against 0. Plain floating-point comparison also explains the edge
// rows, since -0.0 equals 0 and a NaN differs even from a NaN.
TEST(ShapeValidIndices, ExactComparisonAppendedInOrder) {
    struct Case {
        char const* mName;
        std::vector<KVynVector4> mGeometry, mShape;
        std::vector<int> mExpected;
    } const kCases[] = {
        {"equal", {V(1, 2, 3), V(4, 5, 6)}, {V(1, 2, 3), V(4, 5, 6)}, {}},
        {"one component", {V(1, 2, 3), V(4, 5, 6), V(0, 0, 0)}, {V(1, 2, 3.0000001), V(4, 5, 6), V(0, 1e-300, 0)},
         {0, 2}},
        {"signed zero is equal", {V(0, 0, 0)}, {V(-0.0, 0, -0.0)}, {}},
        {"w is not compared", {KVynVector4(1, 1, 1, 1)}, {KVynVector4(1, 1, 1, 5)}, {}},
        {"nan differs, even from nan", {V(kNaN, 0, 0), V(1, 1, 1)}, {V(kNaN, 0, 0), V(1, kNaN, 1)}, {0, 1}},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mName);
        KArrayTemplate<KVynVector4> lGeometry, lShape;
        for (KVynVector4 const& p : lCase.mGeometry) lGeometry.Add(p);
        for (KVynVector4 const& p : lCase.mShape) lShape.Add(p);
        KArrayTemplate<int> lIndices;
        lIndices.Add(99);  // appended after what the list holds
        KVynWriterVynCommon::FindShapeValidIndices(lGeometry, lShape, lIndices);
        // Skips the 99 put in beforehand, which leaves just the indices the call added. When
        // nothing differs both ends meet and the list is empty, as the "equal" row expects.
        std::vector<int> lGot(lIndices.GetArray() + 1, lIndices.GetArray() + lIndices.GetCount());
        EXPECT_EQ(99, lIndices[0]);
        EXPECT_EQ(lCase.mExpected, lGot);
    }
}

// ---- The scene's deformers across a write

TEST(DeformerScene, ADeformerOfTheScenesOwnStaysAndTheBuiltOnesGo) {
    // Writing a scene with links makes a skin and clusters for them, which must be gone again
    // afterwards. The directory is shared by all modes, so the mode and the pass are both part of
    // the file name.
    vyntest::TempDir lDir;
    for (int lMode : {0, 1, 2}) {
        SCOPED_TRACE(lMode);
        KVynSdkManager lManager;
        KVynScene* lScene = lManager.CreateKVynScene();
        KVynNode* lBone = Attach(lManager, lScene->GetRootNode(), "Bone", lManager.CreateKVynNull());
        KVynPatch* lSurface = lManager.CreateKVynPatch();
        // A 2 by 2 patch has four control points, so the link's index 1 exists.
        lSurface->InitControlPoints(2, KVynPatch::eLinear, 2, KVynPatch::eLinear);
        Attach(lManager, lScene->GetRootNode(), "Surface", lSurface);
        KVynLink* lLink = lManager.CreateKVynLink();
        lLink->SetLink(lBone);
        lLink->AddControlPointIndex(1, 1.0);
        lSurface->AddLink(lLink);
        // The scene's own: a skin and a cluster named as the built ones
        // would be.
        KVynDeformer* lSkin = lManager.CreateKVynDeformer("Skin Surface", "Skin");
        KVynDeformer* lCluster = lManager.CreateKVynDeformer("SubDeformer::Cluster Bone", "Cluster");
        ASSERT_TRUE(lScene->AddDeformer(lSkin));
        ASSERT_TRUE(lScene->AddDeformer(lCluster));

        // The second pass writes the same scene again. Anything left over from the first would
        // show up as a wrong count or as a clash of names.
        for (int lPass = 0; lPass < 2; ++lPass) {
            std::string const lPath = lDir.File("own" + std::to_string(lMode) + std::to_string(lPass) + ".vyn");
            ASSERT_TRUE(vyntest::WriteWithWriter(lManager, *lScene, 6, lMode, lPath).Ok());
            // The scene is back to its own two deformers, in their old order, although the file
            // just written holds four.
            ASSERT_EQ(2, lScene->GetDeformerCount(0));
            EXPECT_EQ(lSkin, lScene->GetDeformer(0, 0));
            EXPECT_EQ(lCluster, lScene->GetDeformer(1, 0));
            // Looking up by name must find the scene's own skin too, and not one made for the
            // write under the same name.
            EXPECT_EQ(lSkin, lScene->GetDeformer(lSkin->GetName()));
            // Own and built deformers are all in the file.
            KVyn lFile;
            ASSERT_TRUE(lFile.ProjectOpen(lPath.c_str()));
            ASSERT_TRUE(lFile.FieldReadBegin("Objects"));
            ASSERT_TRUE(lFile.FieldReadBlockBegin());
            // Two of the scene's own, plus the skin and the cluster made for the patch with its
            // single link.
            EXPECT_EQ(4, lFile.FieldGetInstanceCount("Deformer"));
            // Built names stay clear of the scene's own: the connections
            // find deformers by name.
            std::vector<std::string> lNames;
            // The first header value is the deformer's name. at(0) throws when a header is empty,
            // where plain indexing would be undefined.
            for (int d = 0; d < 4; ++d) lNames.push_back(Strings(lFile, "Deformer", d).at(0));
            std::sort(lNames.begin(), lNames.end());
            // After sorting, equal names lie side by side, so adjacent_find reaching the end means
            // that all four differ.
            EXPECT_EQ(lNames.end(), std::adjacent_find(lNames.begin(), lNames.end()));
            lFile.FieldReadBlockEnd();
            lFile.FieldReadEnd();
            lFile.ProjectClose();
        }
        lManager.DestroyKVynScene(lScene, true);
    }
}

// ---- Round trips of link data

// A patch skinned to a bone with every link field: modes, user data, an
// associate model and a parent transform, uniform scales throughout.
void BuildLinkDetails(KVynSdkManager& pManager, KVynScene& pScene) {
    KVynNode* lGroup = Attach(pManager, pScene.GetRootNode(), "Group", pManager.CreateKVynNull());
    KVynNode* lBone = Attach(pManager, lGroup, "Bone", pManager.CreateKVynNull());
    KVynNode* lModel = Attach(pManager, lGroup, "Body", pManager.CreateKVynNull());
    KVynPatch* lPatch = pManager.CreateKVynPatch();
    // 3 by 2 gives the 6 points that the loop fills and that the links index from 0 to 5.
    lPatch->InitControlPoints(3, KVynPatch::eBezier, 2, KVynPatch::eBezier);
    for (int i = 0; i < 6; ++i) lPatch->GetControlPoints()[i] = KVynVector4(i, i * i, 1, 1);
    Attach(pManager, lGroup, "Surface", lPatch);
    // The first link follows the bone, is additive and has a parent matrix; the second follows the
    // body, is of the total kind and has none. So each form is tested with and without the
    // optional parent.
    for (int k = 0; k < 2; ++k) {
        KVynLink* lLink = pManager.CreateKVynLink();
        // In the second link lModel is both the linked node and the associate model, so the reader
        // has to restore two references to one node.
        lLink->SetLink(k == 0 ? lBone : lModel);
        lLink->SetLinkMode(k == 0 ? KVynLink::eAdditive : KVynLink::eTotal1);
        lLink->SetUserData("Kind", k == 0 ? "Soft" : "Hard");
        // The links share out the points: 0, 2, 4 with weights 0.1, 0.3, 0.5 for the first, and 1,
        // 3, 5 with 0.2, 0.4, 0.6 for the second.
        for (int i = k; i < 6; i += 2) lLink->AddControlPointIndex(i, 0.1 * (i + 1));
        lLink->SetTransformT(V(1, -2, 3));
        lLink->SetTransformR(V(15, -30, 60));
        // Equal scales on all axes, here and in the other matrices, keep the products free of
        // shear. With unequal ones the normal form would change the matrices and the round trip
        // would not match; BuildShearedLink shows that case.
        lLink->SetTransformS(V(1.5, 1.5, 1.5));
        lLink->SetTransformLinkT(V(0, 4, 0));
        lLink->SetTransformLinkR(V(-45, 10, 0));
        lLink->SetTransformLinkS(V(0.5, 0.5, 0.5));
        lLink->SetAssociateModel(lModel);
        lLink->SetTransformAssociateModelT(V(2, 0, 0));
        lLink->SetTransformAssociateModelR(V(0, 0, 30));
        lLink->SetTransformAssociateModelS(V(3, 3, 3));
        KVynXMatrix lParent = XTRS(V(0, 0, 9), V(5, 5, 5), V(1, 1, 1));
        if (k == 0) lLink->SetTransformParentMatrix(lParent);
        lPatch->AddLink(lLink);
    }
}

TEST(LinkRoundTrip, EveryLinkFieldInEveryFormAndLayout) {
    vyntest::TempDir lDir;
    for (int lLayout : {5, 6}) {
        for (int lMode : {0, 1, 2}) {
            SCOPED_TRACE("layout " + std::to_string(lLayout) + " mode " + std::to_string(lMode));
            KVynSdkManager lManager;
            KVynScene* lScene = lManager.CreateKVynScene();
            BuildLinkDetails(lManager, *lScene);
            // The dump is taken before the write, so it also serves to catch a change that writing
            // makes to the scene's data before it is read back.
            std::string const lWritten = vyntest::DumpScene(*lScene);
            std::string const lPath = lDir.File("links" + std::to_string(lLayout) + std::to_string(lMode) + ".vyn");
            // An empty string from CompareDumps means that the two dumps agree; otherwise its text
            // appears in the failure message.
            EXPECT_EQ("", vyntest::CompareDumps(lWritten, vyntest::RoundTripDump(lManager, *lScene, lLayout, lMode,
                                                                                 lPath)));
            lManager.DestroyKVynScene(lScene, true);
        }
    }
}

// Non-uniform scale with rotation: the products hold a shear, which the
// normal form drops.
void BuildShearedLink(KVynSdkManager& pManager, KVynScene& pScene) {
    KVynNode* lGroup = Attach(pManager, pScene.GetRootNode(), "Group", pManager.CreateKVynNull());
    KVynNode* lBone = Attach(pManager, lGroup, "Bone", pManager.CreateKVynNull());
    KVynPatch* lPatch = pManager.CreateKVynPatch();
    lPatch->InitControlPoints(2, KVynPatch::eLinear, 2, KVynPatch::eLinear);
    Attach(pManager, lGroup, "Surface", lPatch);
    KVynLink* lLink = pManager.CreateKVynLink();
    lLink->SetLink(lBone);
    lLink->AddControlPointIndex(0, 1.0);
    // The turns of 30 and 45 degrees leave 15 degrees between the two unequal scales. A single
    // scale followed by a rotation can't express that product, since the axes no longer line up;
    // at a multiple of 90 degrees they would, and nothing would be lost.
    lLink->SetTransformR(V(0, 0, 30));
    lLink->SetTransformS(V(1, 3, 1));
    lLink->SetTransformLinkR(V(0, 0, 45));
    lLink->SetTransformLinkS(V(2, 1, 1));
    lPatch->AddLink(lLink);
}

// Keeps a known loss on record as a table row with its own scene builder. A further one is added
// as another row, without a new test.
TEST(DeformerMismatchRows, ComeBackAsTheirRowsSay) {
    vyntest::MismatchRow const kRows[] = {
        // Not mended: the loss is the format's, documented where the
        // matrices are written.
        {"M24", "shear in cluster and link matrices is lost through the normal form", 56, BuildShearedLink, false},
    };
    // Created once ahead of the loop, so the directory outlives all the rows that write into it.
    vyntest::TempDir lDir;
    for (vyntest::MismatchRow const& lRow : kRows) vyntest::CheckMismatchRow(lRow, lDir.Path());
}

}  // namespace
