/*
 * Exercises KVynTakeNode, a named tree of curve nodes: how channels are found by getter, names,
 * path, data type or property, how names and copies stay apart, how the translation curves are
 * turned, and how channels fold. ChannelCases is the shared table; MakePath builds a tree from it
 * and mLeaves keeps the leaves in the same order, so bare indices in the tests depend on that
 * order. The fold tests work by comparison: two takes are made alike, one is folded and reached
 * again, and DescribeTree must give the same text for both. Reaching the tree unfolds it, so those
 * tests read the fold masks first and the tree afterwards.
 */
#include "scene/kvyntakenode.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "curves/kfcurve.h"
#include "curves/kfcurvenode.h"
#include "object/kdatatype.h"
#include "scene/kvynnode.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvynuserproperty.h"
#include "tests/support/curvekeys.h"

using vynsdk_400::KVynNode;
using vynsdk_400::KVynSdkManager;
using vynsdk_400::KVynTakeNode;
using vynsdk_400::KVynUserProperty;

namespace {

KTime Seconds(int pSeconds) { return KTime(KTime::kOneSecond * pSeconds); }

// The node at a path of direct children, made with a curve at the leaf when
// missing.
KFCurveNode* MakePath(KFCurveNode* pRoot, std::vector<char const*> const& pPath, KDataType* pLeafType = nullptr) {
    KFCurveNode* lNode = pRoot;
    for (size_t i = 0; i < pPath.size(); ++i) {
        // Find gives a negative index for a missing child and Add gives the index of the new one,
        // so lIndex is ready for Get on either way.
        int lIndex = lNode->Find(pPath[i]);
        if (lIndex < 0) {
            // Only the last name takes the data type. For Transform, T, X the nodes at i = 0 and 1
            // are made with a null type, and i = 2 gets pLeafType since 2 + 1 is the path's size.
            // A node that is already there keeps the type it has.
            KDataType* lType = i + 1 == pPath.size() ? pLeafType : nullptr;
            lIndex = lNode->Add(KFCurveNodeCreate(pPath[i], lType, 0, 0));
        }
        lNode = lNode->Get(lIndex);
    }
    // A leaf that already has a curve keeps it, so asking twice for one path gives the same curve
    // with its keys. An empty pPath would put the curve on pRoot itself.
    if (!lNode->FCurveGet()) lNode->FCurveReplace(KFCurveCreate());
    return lNode;
}

using vyntest::AddKey;

// A pointer to a member function lets one loop run over the whole table; it is called as
// (lTake.*lCase.mGetter)().
typedef KFCurve* (KVynTakeNode::*Getter)();

// Where each getter's channel lives: a path of names, or a root child of a
// data type.
struct ChannelCase {
    char const* mLabel;
    Getter mGetter;
    std::vector<char const*> mPath;
    // Passed to MakePath for the leaf; null where the path of names is enough to find the channel.
    KDataType* mType;
};

// The order of the rows matters. FullTakeNode fills mLeaves in step with them, and tests use the
// numbers directly: 0 to 2 are the translation, 3 to 5 the rotation, 8 is ScaleZ, 9 Visibility, 11
// ColorG, 12 ColorB, 21 CameraRoll and 27 Occlusion. A row put in the middle would shift the later
// ones and make those tests look at the wrong leaf.
std::vector<ChannelCase> const& ChannelCases() {
    // Built at the first call and kept until the program ends, so references to the rows stay good
    // in whatever test takes them.
    static std::vector<ChannelCase> const kCases = {
        {"TranslationX", &KVynTakeNode::GetTranslationX, {"Transform", "T", "X"}, nullptr},
        {"TranslationY", &KVynTakeNode::GetTranslationY, {"Transform", "T", "Y"}, nullptr},
        {"TranslationZ", &KVynTakeNode::GetTranslationZ, {"Transform", "T", "Z"}, nullptr},
        {"EulerRotationX", &KVynTakeNode::GetEulerRotationX, {"Transform", "R", "X"}, nullptr},
        {"EulerRotationY", &KVynTakeNode::GetEulerRotationY, {"Transform", "R", "Y"}, nullptr},
        {"EulerRotationZ", &KVynTakeNode::GetEulerRotationZ, {"Transform", "R", "Z"}, nullptr},
        {"ScaleX", &KVynTakeNode::GetScaleX, {"Transform", "S", "X"}, nullptr},
        {"ScaleY", &KVynTakeNode::GetScaleY, {"Transform", "S", "Y"}, nullptr},
        {"ScaleZ", &KVynTakeNode::GetScaleZ, {"Transform", "S", "Z"}, nullptr},
        {"Visibility", &KVynTakeNode::GetVisibility, {"Visibility"}, &gKDataTypeVisibility},
        {"ColorR", &KVynTakeNode::GetColorR, {"Color", "X"}, nullptr},
        {"ColorG", &KVynTakeNode::GetColorG, {"Color", "Y"}, nullptr},
        {"ColorB", &KVynTakeNode::GetColorB, {"Color", "Z"}, nullptr},
        {"LightIntensity", &KVynTakeNode::GetLightIntensity, {"Intensity"}, nullptr},
        {"LightConeAngle", &KVynTakeNode::GetLightConeAngle, {"Cone angle"}, nullptr},
        {"LightFog", &KVynTakeNode::GetLightFog, {"Fog"}, nullptr},
        {"CameraFieldOfView", &KVynTakeNode::GetCameraFieldOfView, {"FieldOfView"}, nullptr},
        {"CameraFieldOfViewX", &KVynTakeNode::GetCameraFieldOfViewX, {"FieldOfViewX"}, nullptr},
        {"CameraFieldOfViewY", &KVynTakeNode::GetCameraFieldOfViewY, {"FieldOfViewY"}, nullptr},
        {"CameraOpticalCenterX", &KVynTakeNode::GetCameraOpticalCenterX, {"OpticalCenterX"}, nullptr},
        {"CameraOpticalCenterY", &KVynTakeNode::GetCameraOpticalCenterY, {"OpticalCenterY"}, nullptr},
        {"CameraRoll", &KVynTakeNode::GetCameraRoll, {"Roll"}, nullptr},
        {"CameraTurnTable", &KVynTakeNode::GetCameraTurnTable, {"TurnTable"}, nullptr},
        {"BackgroundColorR", &KVynTakeNode::GetBackgroundColorR, {"BackgroundColor (Color)", "X"}, nullptr},
        {"BackgroundColorG", &KVynTakeNode::GetBackgroundColorG, {"BackgroundColor (Color)", "Y"}, nullptr},
        {"BackgroundColorB", &KVynTakeNode::GetBackgroundColorB, {"BackgroundColor (Color)", "Z"}, nullptr},
        {"CameraIndex", &KVynTakeNode::GetCameraIndex, {"Camera Index"}, nullptr},
        {"Occlusion", &KVynTakeNode::GetOcclusion, {"Occlusion"}, &gKDataTypeOcclusion},
        {"IKReachTranslation", &KVynTakeNode::GetIKReachTranslation, {"IK Reach T"}, &gKDataTypeIKReachTranslation},
        {"IKReachRotation", &KVynTakeNode::GetIKReachRotation, {"IK Reach R"}, &gKDataTypeIKReachRotation},
        {"TextureTranslationX", &KVynTakeNode::GetTextureTranslationX, {"Translation", "X"}, nullptr},
        {"TextureTranslationY", &KVynTakeNode::GetTextureTranslationY, {"Translation", "Y"}, nullptr},
        {"TextureTranslationZ", &KVynTakeNode::GetTextureTranslationZ, {"Translation", "Z"}, nullptr},
        {"TextureEulerRotationX", &KVynTakeNode::GetTextureEulerRotationX, {"Rotation", "X"}, nullptr},
        {"TextureEulerRotationY", &KVynTakeNode::GetTextureEulerRotationY, {"Rotation", "Y"}, nullptr},
        {"TextureEulerRotationZ", &KVynTakeNode::GetTextureEulerRotationZ, {"Rotation", "Z"}, nullptr},
        {"TextureScaleX", &KVynTakeNode::GetTextureScaleX, {"Scaling", "X"}, nullptr},
        {"TextureScaleY", &KVynTakeNode::GetTextureScaleY, {"Scaling", "Y"}, nullptr},
        {"TextureScaleZ", &KVynTakeNode::GetTextureScaleZ, {"Scaling", "Z"}, nullptr},
        {"TextureAlpha", &KVynTakeNode::GetTextureAlpha, {"Alpha"}, nullptr},
        {"MaterialEmissiveColorR", &KVynTakeNode::GetMaterialEmissiveColorR, {"Emissive", "X"}, nullptr},
        {"MaterialEmissiveColorG", &KVynTakeNode::GetMaterialEmissiveColorG, {"Emissive", "Y"}, nullptr},
        {"MaterialEmissiveColorB", &KVynTakeNode::GetMaterialEmissiveColorB, {"Emissive", "Z"}, nullptr},
        {"MaterialAmbientColorR", &KVynTakeNode::GetMaterialAmbientColorR, {"Ambient", "X"}, nullptr},
        {"MaterialAmbientColorG", &KVynTakeNode::GetMaterialAmbientColorG, {"Ambient", "Y"}, nullptr},
        {"MaterialAmbientColorB", &KVynTakeNode::GetMaterialAmbientColorB, {"Ambient", "Z"}, nullptr},
        {"MaterialDiffuseColorR", &KVynTakeNode::GetMaterialDiffuseColorR, {"Diffuse", "X"}, nullptr},
        {"MaterialDiffuseColorG", &KVynTakeNode::GetMaterialDiffuseColorG, {"Diffuse", "Y"}, nullptr},
        {"MaterialDiffuseColorB", &KVynTakeNode::GetMaterialDiffuseColorB, {"Diffuse", "Z"}, nullptr},
        {"MaterialSpecularColorR", &KVynTakeNode::GetMaterialSpecularColorR, {"Specular", "X"}, nullptr},
        {"MaterialSpecularColorG", &KVynTakeNode::GetMaterialSpecularColorG, {"Specular", "Y"}, nullptr},
        {"MaterialSpecularColorB", &KVynTakeNode::GetMaterialSpecularColorB, {"Specular", "Z"}, nullptr},
        {"MaterialOpacity", &KVynTakeNode::GetMaterialOpacity, {"Opacity"}, nullptr},
        {"MaterialReflectivity", &KVynTakeNode::GetMaterialReflectivity, {"Reflectivity"}, nullptr},
        {"MaterialShininess", &KVynTakeNode::GetMaterialShininess, {"Shininess"}, nullptr},
    };
    return kCases;
}

// A take node whose tree holds every named channel.
class FullTakeNode : public ::testing::Test {
protected:
    // gtest makes a new fixture object for each test, so one test may remove or destroy nodes
    // without any effect on the next. Rows with a common start share their parents: "Transform" is
    // made for the first row and found again for the eight after it.
    void SetUp() override {
        for (ChannelCase const& lCase : ChannelCases())
            mLeaves.push_back(MakePath(mTake.GetKFCurveNode(), lCase.mPath, lCase.mType));
    }
    KVynTakeNode mTake{"Take 001"};
    // Bare pointers into the tree of mTake. A test that destroys a leaf must not use its entry
    // afterwards.
    std::vector<KFCurveNode*> mLeaves;
};

TEST(KVynTakeNode, NewTakeNodeHasOnlyItsRootAndFindsNoChannel) {
    KVynTakeNode lTake("Walk");
    EXPECT_STREQ(lTake.GetName(), "Walk");
    ASSERT_NE(lTake.GetKFCurveNode(), nullptr);
    EXPECT_STREQ(lTake.GetKFCurveNode()->GetName(), "Defaults");
    EXPECT_EQ(lTake.GetKFCurveNode()->GetCount(), 0);
    EXPECT_EQ(lTake.GetKFCurveNode()->GetDataType(), nullptr);
    EXPECT_EQ(lTake.GetLastErrorID(), -1);
    // Ties the table to the enum, so a channel added to one and not to the other fails here
    // instead of going untested.
    EXPECT_EQ(static_cast<int>(ChannelCases().size()), KVynTakeNode::eChannelCount);
    for (ChannelCase const& lCase : ChannelCases()) {
        SCOPED_TRACE(lCase.mLabel);
        // Cleared before each getter, so that the error read below comes from this call and not
        // from the row before.
        lTake.GetError().ClearLastError();
        EXPECT_EQ((lTake.*lCase.mGetter)(), nullptr);
        EXPECT_EQ(lTake.GetLastErrorID(), KVynTakeNode::eCurveNotFound);
        EXPECT_STREQ(lTake.GetLastErrorString(), "Curve not found");
    }
    // 5 and 6 are marks that no key could have produced: without keys the call returns false and
    // has to leave both arguments as the caller set them.
    KTime lStart(5), lStop(6);
    EXPECT_FALSE(lTake.GetAnimationInterval(lStart, lStop));
    EXPECT_EQ(lStart.Get(), 5);
    EXPECT_EQ(lStop.Get(), 6);
}

// Take nodes of one name share its text: each keeps its own name through
// renames, copies and the others going, in any order.
TEST(KVynTakeNode, NamesStayTheirOwnWhileShared) {
    std::string const lLong = "a_take_name_longer_than_any_inline_room_0123456789";
    // Slots 0 to 5 hold the long name, 6 is a copy of slot 0, 7 is a copy of slot 1 under the name
    // "Other", and 8 is made from a null name, which reads as an empty one.
    std::vector<std::unique_ptr<KVynTakeNode>> lTakes;
    for (int i = 0; i < 6; ++i) lTakes.emplace_back(new KVynTakeNode(lLong.c_str()));
    lTakes.emplace_back(new KVynTakeNode(*lTakes[0]));
    lTakes.emplace_back(new KVynTakeNode(*lTakes[1], "Other"));
    lTakes.emplace_back(new KVynTakeNode(nullptr));
    struct Rename {
        size_t mAt;
        char const* mName;  // null: the take's own current text
        char const* mExpected;
    };
    Rename const kRenames[] = {
        {0, "Walk", "Walk"},
        {1, nullptr, lLong.c_str()},
        {2, "Other", "Other"},
        {3, "", ""},
        {8, "Run", "Run"},
        {8, nullptr, "Run"},  // its only holder
        {5, lLong.c_str(), lLong.c_str()},
    };
    for (Rename const& lCase : kRenames) {
        SCOPED_TRACE(lCase.mExpected);
        KVynTakeNode& lTake = *lTakes[lCase.mAt];
        // With a null mName the argument points into the take's own current text, so SetName must
        // be done with the argument before it lets go of the old name. The second row for slot 8
        // is the hardest case: no other take holds "Run", so nothing else keeps that text alive.
        lTake.SetName(lCase.mName ? lCase.mName : lTake.GetName());
        EXPECT_STREQ(lTake.GetName(), lCase.mExpected);
    }
    std::vector<std::string> lExpected = {"Walk", lLong, "Other", "", lLong, lLong, lLong, "Other", "Run"};
    // Dropped from the middle, the ends, then the rest: the others keep their names.
    for (size_t lDrop : {size_t(4), size_t(0), size_t(6), size_t(1), size_t(0), size_t(0)}) {
        // Each index counts in the list as the earlier drops left it. After 4 has gone from the
        // middle, 0 drops "Walk", 6 drops "Run" at the end, 1 drops the first "Other", and two
        // more from the front leave the long name twice and one "Other". Both lists are cut at the
        // same place so that they stay in step.
        lTakes.erase(lTakes.begin() + static_cast<std::ptrdiff_t>(lDrop));
        lExpected.erase(lExpected.begin() + static_cast<std::ptrdiff_t>(lDrop));
        for (size_t i = 0; i < lTakes.size(); ++i) EXPECT_EQ(lTakes[i]->GetName(), lExpected[i]) << i;
    }
    lTakes.clear();
    // A name whose holders all went is made again.
    KVynTakeNode lAgain(lLong.c_str());
    EXPECT_EQ(lAgain.GetName(), lLong);
    // The temporary take lives until the whole comparison is done, so the text it returns is still
    // there to be read.
    EXPECT_STREQ(KVynTakeNode(nullptr).GetName(), "");
}

// Take nodes made, renamed and dropped on many threads at once, a few names
// shared between them.
TEST(KVynTakeNode, SharedNamesAcrossThreads) {
    // Mismatches are counted here from four threads, which takes an atomic, and the expectation is
    // checked once at the end in the main thread.
    std::atomic<int> lWrong{0};
    std::vector<std::thread> lThreads;
    for (int t = 0; t < 4; ++t)
        lThreads.emplace_back([t, &lWrong] {
            for (int i = 0; i < 2000; ++i) {
                // Three shared names for all the threads, so the same texts are being made and
                // dropped at the same moment. The names in lOwn carry t, so no other thread uses
                // them; a take found under a foreign name would point to mixed-up storage.
                std::string const lName = "shared take " + std::to_string(i % 3);
                std::string const lOwn = "take of thread " + std::to_string(t) + " " + std::to_string(i % 5);
                KVynTakeNode lTake(lName.c_str());
                KVynTakeNode lCopy(lTake);
                lTake.SetName(lOwn.c_str());
                if (lTake.GetName() != lOwn || lCopy.GetName() != lName) ++lWrong;
            }
        });
    // The lambdas hold lWrong by reference, so the threads have to end before it does, and before
    // the count is read. Destroying a thread that was not joined would also end the program.
    for (std::thread& lThread : lThreads) lThread.join();
    EXPECT_EQ(lWrong.load(), 0);
}

TEST_F(FullTakeNode, EveryGetterFindsItsChannelAndFailsWithoutIt) {
    std::vector<ChannelCase> const& lCases = ChannelCases();
    for (size_t i = 0; i < lCases.size(); ++i) {
        SCOPED_TRACE(lCases[i].mLabel);
        mTake.GetError().ClearLastError();
        EXPECT_EQ((mTake.*lCases[i].mGetter)(), mLeaves[i]->FCurveGet());
        // A look-up that succeeds leaves the error state untouched.
        EXPECT_EQ(mTake.GetLastErrorID(), -1);
    }
    // Each channel taken out in turn: only its getter fails.
    for (size_t i = 0; i < lCases.size(); ++i) {
        SCOPED_TRACE(lCases[i].mLabel);
        KFCurveNode* lLeaf = mLeaves[i];
        KFCurveNode* lParent = lLeaf->GetParent();
        // Remove only detaches the node, so lLeaf and its curve stay alive and go back with Add at
        // the end of the round. Without that, the channels taken out would pile up and the inner
        // loop would fail for the earlier ones.
        lParent->Remove(lParent->Find(lLeaf));
        mTake.GetError().ClearLastError();
        EXPECT_EQ((mTake.*lCases[i].mGetter)(), nullptr);
        EXPECT_STREQ(mTake.GetLastErrorString(), "Curve not found");
        // Many channels end in the same names, "X" for one being found under T, R, S and the
        // colours. With one of them out, the other getters must still give their own curves and
        // none may slip over to a neighbour.
        for (size_t j = 0; j < lCases.size(); ++j)
            if (j != i) {
                EXPECT_EQ((mTake.*lCases[j].mGetter)(), mLeaves[j]->FCurveGet()) << lCases[j].mLabel;
            }
        lParent->Add(lLeaf);
    }
}

TEST_F(FullTakeNode, LookUpsStayUnderTheNamedNodes) {
    // A "Roll" deep inside another channel is found when it is the only one.
    KFCurveNode* lRoot = mTake.GetKFCurveNode();
    KFCurveNode* lRoll = mLeaves[21];
    // The "Roll" under the root has to go first, or the deep one made next would not be the only
    // match.
    lRoot->Remove(lRoot->Find(lRoll));
    KFCurveNode* lDeep = MakePath(lRoot, {"Camera", "Settings", "Roll"});
    // With both outer names null the search is not tied to the root's direct children and goes
    // down through "Camera" and "Settings", nodes that MakePath made without curves.
    EXPECT_EQ(mTake.GetKFCurve(nullptr, nullptr, "Roll"), lDeep->FCurveGet());
    // After Remove the node has no parent that would delete it, so the test destroys it itself.
    lRoll->Destroy();

    // An "X" outside Transform/T is never taken for the translation.
    KFCurveNode* lTX = mLeaves[0];
    KFCurveNode* lT = lTX->GetParent();
    // Y and Z remain under T, and R and S still have an "X" of their own. Neither the look-up by
    // names nor the getter may settle for one of those.
    lT->Remove(lT->Find(lTX));
    EXPECT_EQ(mTake.GetKFCurve("Transform", "T", "X"), nullptr);
    EXPECT_EQ(mTake.GetTranslationX(), nullptr);
    lTX->Destroy();

    // A node without a curve is no channel.
    EXPECT_EQ(mTake.GetKFCurve("Transform", "T", static_cast<char const*>(nullptr)), nullptr);
    EXPECT_EQ(mTake.GetKFCurve("Transform", "T", "Y"), mLeaves[1]->FCurveGet());
    // Names match here whatever their case.
    EXPECT_EQ(mTake.GetKFCurve("transform", "t", "y"), mLeaves[1]->FCurveGet());
    EXPECT_EQ(mTake.GetKFCurve(nullptr, nullptr, &gKDataTypeOcclusion), mLeaves[27]->FCurveGet());
    // There is a node named "Fog", but the table gives it no data type, so a search by type has to
    // miss it.
    EXPECT_EQ(mTake.GetKFCurve(nullptr, nullptr, &gKDataTypeFog), nullptr);
}

TEST_F(FullTakeNode, ChannelsByPathOfDirectChildren) {
    // A path is followed from child to child, starting below the root. An empty part is not
    // skipped but counts as a name nothing has, so a doubled slash, a slash at the end and an
    // empty path all lead to null.
    struct PathCase {
        char const* mPath;
        int mLeaf;  // index into mLeaves, -1 for none
    } const lCases[] = {
        {"Transform/T/X", 0}, {"transform/s/z", 8}, {"Color/Y", 11}, {"Roll", 21},
        {"X", -1},  // not a direct child of the root
        {"Transform//X", -1}, {"Transform/T/X/", -1}, {"", -1}, {"Transform/Q", -1},
    };
    for (PathCase const& lCase : lCases) {
        SCOPED_TRACE(lCase.mPath);
        KFCurveNode* lExpected = lCase.mLeaf < 0 ? nullptr : mLeaves[static_cast<size_t>(lCase.mLeaf)];
        EXPECT_EQ(mTake.FindChannel(lCase.mPath), lExpected);
    }
    EXPECT_EQ(mTake.FindChannel(nullptr), nullptr);
    // "T" also finds a translation node known by its data type.
    KVynTakeNode lTyped("Typed");
    KFCurveNode* lXform = KFCurveNodeCreate("Xform", nullptr, 0, 0);
    lTyped.GetKFCurveNode()->Add(lXform);
    // Named "Lcl Translation" and not "T", so the data type is all that can make "T" lead here.
    KFCurveNode* lTypedT = KFCurveNodeCreate("Lcl Translation", &gKDataTypeLclTranslation, 0, 0);
    lTypedT->Add(KFCurveNodeCreate("X", nullptr, 0, 0));
    lXform->Add(lTypedT);
    EXPECT_EQ(lTyped.FindChannel("Xform/T/X"), lTypedT->Get(0));
    // The short form "T" for the data type must be upper case, although plain names match in
    // either case, as "transform/s/z" does above.
    EXPECT_EQ(lTyped.FindChannel("Xform/t/X"), nullptr);
}

TEST_F(FullTakeNode, ChannelIsAnimatedOnlyWithKeys) {
    // Every leaf has had a curve since SetUp, so having a curve is not enough to count as
    // animated.
    EXPECT_FALSE(mTake.IsChannelAnimated("Transform", "R", "Z"));
    AddKey(mTake.GetEulerRotationZ(), Seconds(1), 45.0f);
    EXPECT_TRUE(mTake.IsChannelAnimated("Transform", "R", "Z"));
    EXPECT_FALSE(mTake.IsChannelAnimated(nullptr, nullptr, &gKDataTypeVisibility));
    AddKey(mTake.GetVisibility(), Seconds(2), 1.0f);
    EXPECT_TRUE(mTake.IsChannelAnimated(nullptr, nullptr, &gKDataTypeVisibility));
    // A missing channel counts as not animated, and the failed look-up still leaves its error
    // behind.
    EXPECT_FALSE(mTake.IsChannelAnimated(nullptr, "Nothing", "X"));
    EXPECT_STREQ(mTake.GetLastErrorString(), "Curve not found");

    // The interval is widened, not replaced. It comes in as 2.5 s to 3 s while the keys lie at 1 s
    // and 2 s: the start moves down to 1 s, and the stop stays at 3 s because the last key lies
    // before it.
    KTime lStart(KTime::kOneSecond * 5 / 2), lStop(KTime::kOneSecond * 3);
    EXPECT_TRUE(mTake.GetAnimationInterval(lStart, lStop));
    EXPECT_EQ(lStart.Get(), Seconds(1).Get());
    EXPECT_EQ(lStop.Get(), Seconds(3).Get());
}

TEST_F(FullTakeNode, CopyIsDeepWithKeys) {
    AddKey(mTake.GetTranslationX(), Seconds(1), 2.0f);
    // The curve's own value, 7, and the value of its key, 2, are set apart from each other so that
    // the copy has to carry both.
    mTake.GetTranslationX()->SetValue(7.0f);
    KVynTakeNode lCopy(mTake);
    EXPECT_STREQ(lCopy.GetName(), "Take 001");
    EXPECT_EQ(lCopy.GetLastErrorID(), -1);
    KFCurve* lCopied = lCopy.GetTranslationX();
    ASSERT_NE(lCopied, nullptr);
    EXPECT_NE(lCopied, mTake.GetTranslationX());
    ASSERT_EQ(lCopied->KeyGetCount(), 1);
    EXPECT_FLOAT_EQ(lCopied->GetValue(), 7.0f);
    // From here on only the copy is changed, by a new key value of 9 and a second key. The source
    // must still have its one key with the value 2, which it would not if the two shared a curve
    // or a key.
    lCopied->KeyGetPtr(0)->SetValue(9.0f);
    AddKey(lCopied, Seconds(2), 3.0f);
    EXPECT_EQ(mTake.GetTranslationX()->KeyGetCount(), 1);
    EXPECT_FLOAT_EQ(mTake.GetTranslationX()->KeyGetPtr(0)->GetValue(), 2.0f);
    for (ChannelCase const& lCase : ChannelCases()) EXPECT_NE((lCopy.*lCase.mGetter)(), nullptr) << lCase.mLabel;
}

TEST(KVynTakeNode, ContainerChildrenAreDeletedWithTheTake) {
    // Children of container nodes are only referenced by their parent; the
    // take node deletes them itself (a leak or a double free shows under the
    // sanitizer).
    KVynTakeNode* lTake = new KVynTakeNode("Containers");
    KFCurveNode* lRoot = lTake->GetKFCurveNode();
    lRoot->SetContainerType(KFCURVENODE_CONTAINER);
    KFCurveNode* lOuter = KFCurveNodeCreate("Outer", nullptr, 0, 0);
    lOuter->SetContainerType(KFCURVENODE_CONTAINER);
    // Containers inside a container, each inner one with a curve, so the deletion has to go deeper
    // than the root's direct children.
    for (int i = 0; i < 3; ++i) {
        KFCurveNode* lInner = KFCurveNodeCreate("Inner", nullptr, 0, 0);
        lInner->SetContainerType(KFCURVENODE_CONTAINER);
        lInner->FCurveReplace(KFCurveCreate());
        lOuter->Add(lInner);
    }
    lRoot->Add(lOuter);
    KFCurveNode* lSecond = KFCurveNodeCreate("Second", nullptr, 0, 0);
    lSecond->SetContainerType(KFCURVENODE_CONTAINER);
    lRoot->Add(lSecond);
    // No expectation follows, since the test lies in getting through this delete.
    delete lTake;
}

// Adds the manager that the user properties are made with. The properties are locals of the test
// bodies, so they are gone before mManager is.
class PropertyAnimation : public FullTakeNode {
protected:
    KVynSdkManager mManager;
};

TEST_F(PropertyAnimation, LocalRotationComponentsAreTheChildrenOfR) {
    // No node in the tree is named "Lcl Rotation". The property stands for Transform/R, and
    // component c gives its child X, Y or Z, which is row 3 + c of the table.
    KVynUserProperty lRotation(mManager, "Lcl Rotation", "Vector", "");
    for (unsigned int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(mTake.GetPropertyAnimation(&lRotation, c), mLeaves[3 + c]->FCurveGet());
    }
    // Components run from 0 to 2; one past the end gives null.
    EXPECT_EQ(mTake.GetPropertyAnimation(&lRotation, 3), nullptr);
    KVynUserProperty lTranslation(mManager, "Lcl Translation", "Vector", "");
    EXPECT_EQ(mTake.GetPropertyAnimation(&lTranslation, 1), mLeaves[1]->FCurveGet());
    KVynUserProperty lScaling(mManager, "Lcl Scaling", "Vector", "");
    EXPECT_EQ(mTake.GetPropertyAnimation(&lScaling, 2), mLeaves[8]->FCurveGet());
    EXPECT_EQ(mTake.GetPropertyAnimation(nullptr, 0), nullptr);
    // Cleared to show that a property without a channel sets no error: the ID is still -1
    // afterwards. The channel getters differ here, as they report a missing curve as an error.
    mTake.GetError().ClearLastError();
    KVynUserProperty lMissing(mManager, "Nothing", "Real", "");
    EXPECT_EQ(mTake.GetPropertyAnimation(&lMissing, 0), nullptr);
    EXPECT_EQ(mTake.GetLastErrorID(), -1);
}

TEST_F(PropertyAnimation, OwnChannelOfAUserPropertyOnly) {
    KFCurveNode* lWeight = MakePath(mTake.GetKFCurveNode(), {"Weight"});
    KVynUserProperty lProperty(mManager, "Weight", "Real", "");
    // A property with a single curve has it on its own node, so component 0 finds it and component
    // 1 finds nothing.
    EXPECT_EQ(mTake.GetPropertyAnimation(&lProperty, 0), lWeight->FCurveGet());
    EXPECT_EQ(mTake.GetPropertyAnimation(&lProperty, 1), nullptr);
    // A property named like a component of a built-in channel does not
    // reach that channel.
    KVynUserProperty lX(mManager, "X", "Real", "");
    EXPECT_EQ(mTake.GetPropertyAnimation(&lX, 0), nullptr);
    KVynUserProperty lColor(mManager, "Color", "Color", "");
    // Component 2 of the colour is the child "Z", row 12 of the table.
    EXPECT_EQ(mTake.GetPropertyAnimation(&lColor, 2), mLeaves[12]->FCurveGet());
}

// ---------------------------------------------------------------- rotation

class RotateTranslation : public ::testing::Test {
protected:
    // Only Transform/T and its three children exist in this take. The curves are turned in place,
    // so the tests can read the results through the pointers taken here.
    void SetUp() override {
        for (int i = 0; i < 3; ++i) mCurves[i] = MakePath(mTake.GetKFCurveNode(), {"Transform", "T", kAxes[i]})->FCurveGet();
    }
    // Gives the times as whole units, so that a key off by a single unit already differs from the
    // expected list.
    std::vector<int64_t> Times(int pAxis) const {
        std::vector<int64_t> lTimes;
        for (int k = 0; k < mCurves[pAxis]->KeyGetCount(); ++k)
            lTimes.push_back(mCurves[pAxis]->KeyGetPtr(k)->GetTime().Get());
        return lTimes;
    }
    static constexpr char const* kAxes[3] = {"X", "Y", "Z"};
    KVynTakeNode mTake{"Take"};
    KFCurve* mCurves[3] = {nullptr, nullptr, nullptr};
};
// Indexing the array needs it to have a definition. Before C++17 the one inside the class is only
// a declaration, so it is defined here; from C++17 on this line is redundant but still allowed.
constexpr char const* RotateTranslation::kAxes[3];

TEST_F(RotateTranslation, KeysAtTheUnionOfTheKeyTimes) {
    struct Case {
        char const* mLabel;
        std::vector<int> mKeys[3];  // seconds
        std::vector<int> mUnion;
    } const lCases[] = {
        {"X {0, 10}, Y {10}, Z none", {{0, 10}, {10}, {}}, {0, 10}},
        {"all apart", {{1}, {2}, {3}}, {1, 2, 3}},
        {"shared", {{4, 5}, {4, 5}, {4, 5}}, {4, 5}},
        {"no key", {{}, {}, {}}, {}},
    };
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mLabel);
        for (int i = 0; i < 3; ++i) {
            // The cases run on the same curves, so each round starts by dropping the old keys and
            // setting the defaults to 1, 2 and 3. Key values are the second plus the axis, so keys
            // at 4 s get 4, 5 and 6, and a curve that took its neighbour's values would show.
            mCurves[i]->KeyClear();
            mCurves[i]->SetValue(static_cast<float>(i + 1));
            for (int s : lCase.mKeys[i]) AddKey(mCurves[i], Seconds(s), static_cast<float>(s + i));
        }
        // Expected values: each curve evaluated at each union time, before.
        std::vector<float> lBefore[3];
        // Has to be taken before the call, which rewrites the keys. In the first case the union is
        // 0 s and 10 s, so Y is read at 0 s, where it has no key, and Z, with no keys, is read at
        // both times.
        for (int i = 0; i < 3; ++i)
            for (int s : lCase.mUnion) lBefore[i].push_back(mCurves[i]->Evaluate(Seconds(s)));

        // A rotation by zero leaves the values alone, so what shows is the placing of the keys:
        // each of the three curves gets a key at every time at which any of them had one.
        ASSERT_TRUE(mTake.AddRotationToTranslation(KVynVector4(0.0, 0.0, 0.0, 0.0)));
        std::vector<int64_t> lUnion;
        for (int s : lCase.mUnion) lUnion.push_back(Seconds(s).Get());
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(Times(i), lUnion);
            for (size_t k = 0; k < lUnion.size(); ++k) {
                KFCurveKey* lKey = mCurves[i]->KeyGetPtr(static_cast<int>(k));
                EXPECT_FLOAT_EQ(lKey->GetValue(), lBefore[i][k]);
                // The keys come out as cubic with automatic tangents on every axis; the casts only
                // give both sides of the comparison the same unsigned type.
                EXPECT_EQ(lKey->GetInterpolation(), static_cast<unsigned int>(KFCURVE_INTERPOLATION_CUBIC));
                EXPECT_EQ(lKey->GetTangeantMode(), static_cast<unsigned int>(KFCURVE_TANGEANT_AUTO));
            }
            // When no axis has a key, no key is made either, and the defaults 1, 2 and 3 remain.
            if (lUnion.empty()) {
                EXPECT_FLOAT_EQ(mCurves[i]->GetValue(), static_cast<float>(i + 1));
            }
        }
    }
}

TEST_F(RotateTranslation, TurnsValuesAndDefaults) {
    for (int i = 0; i < 3; ++i) mCurves[i]->SetValue(0.0f);
    mCurves[0]->SetValue(1.0f);
    // Without keys only the default values turn: (1, 0, 0) by 90 degrees
    // about Z is (0, 1, 0).
    ASSERT_TRUE(mTake.AddRotationToTranslation(KVynVector4(0.0, 0.0, 90.0, 0.0)));
    EXPECT_NEAR(mCurves[0]->GetValue(), 0.0f, 1e-6);
    EXPECT_NEAR(mCurves[1]->GetValue(), 1.0f, 1e-6);
    EXPECT_NEAR(mCurves[2]->GetValue(), 0.0f, 1e-6);

    // The first turn has left the defaults near (0, 1, 0). This key makes X the only curve with a
    // key, so the union of times is just 1 s.
    AddKey(mCurves[0], Seconds(1), 2.0f);  // the others hold their defaults
    // All three old values are needed for each new one. X becomes -1 from the old Y, and Y becomes
    // 2 from the old X; taking the new X for it would give -1 instead.
    ASSERT_TRUE(mTake.AddRotationToTranslation(KVynVector4(0.0, 0.0, 90.0, 0.0)));
    // At 1 s the point was (2, 1, 0): Y without keys counts with its value
    // before the turn. Turned it is (-1, 2, 0).
    ASSERT_EQ(mCurves[1]->KeyGetCount(), 1);
    EXPECT_NEAR(mCurves[0]->KeyGetPtr(0)->GetValue(), -1.0f, 1e-5);
    EXPECT_NEAR(mCurves[1]->KeyGetPtr(0)->GetValue(), 2.0f, 1e-5);
    EXPECT_NEAR(mCurves[2]->KeyGetPtr(0)->GetValue(), 0.0f, 1e-5);
}

TEST_F(RotateTranslation, RefusedWithoutAllThreeCurves) {
    AddKey(mCurves[0], Seconds(1), 2.0f);
    mCurves[1]->SetValue(5.0f);
    KFCurveNode* lZ = mTake.FindChannel("Transform/T/Z");
    // The node stays and only its curve goes, so finding the three nodes is not enough for the
    // call to go ahead. mCurves[2] is not to be used after this.
    lZ->FCurveReplace(nullptr);
    // The refusal comes before any change: the key on X keeps its 2 and the default of Y its 5, so
    // no caller is left with a translation that is half turned.
    EXPECT_FALSE(mTake.AddRotationToTranslation(KVynVector4(10.0, 20.0, 30.0, 0.0)));
    EXPECT_EQ(mCurves[0]->KeyGetCount(), 1);
    EXPECT_FLOAT_EQ(mCurves[0]->KeyGetPtr(0)->GetValue(), 2.0f);
    EXPECT_FLOAT_EQ(mCurves[1]->GetValue(), 5.0f);
    KVynTakeNode lEmpty("Empty");
    EXPECT_FALSE(lEmpty.AddRotationToTranslation(KVynVector4(10.0, 20.0, 30.0, 0.0)));
}

}  // namespace

namespace {

TEST(KVynTakeNode, DeepChainsAreWalkedWithoutRecursion) {
    KVynTakeNode lTake("Deep");
    KFCurveNode* lNode = lTake.GetKFCurveNode();
    // A walk that called itself once per level could run out of call stack on a chain this long.
    // The look-up, the interval, the copy and the end of both takes each have to get through all
    // the links.
    for (int i = 0; i < 100000; ++i) {
        KFCurveNode* lChild = KFCurveNodeCreate("Link", nullptr, 0, 0);
        lNode->Add(lChild);
        lNode = lChild;
    }
    KFCurveNode* lLeaf = KFCurveNodeCreate("Leaf", nullptr, 0, 0);
    lLeaf->FCurveReplace(KFCurveCreate());
    AddKey(lLeaf->FCurveGet(), Seconds(3), 1.0f);
    lNode->Add(lLeaf);
    EXPECT_EQ(lTake.GetKFCurve(nullptr, nullptr, "Leaf"), lLeaf->FCurveGet());
    // A miss cannot stop early, so this one visits the whole chain.
    EXPECT_EQ(lTake.GetKFCurve(nullptr, nullptr, "Missing"), nullptr);
    // An inverted span to begin with, start at the latest time and stop at the earliest, so that
    // the only key, at 3 s, can set both ends.
    KTime lStart(KTime::kInfinite), lStop(KTime::kMinusInfinite);
    EXPECT_TRUE(lTake.GetAnimationInterval(lStart, lStop));
    EXPECT_EQ(lStart.Get(), Seconds(3).Get());
    KVynTakeNode lCopy(lTake);
    EXPECT_TRUE(lCopy.IsChannelAnimated(nullptr, nullptr, "Leaf"));
}

// ---- Channels kept as their values

// Every node of a tree in depth-first order with what a caller can read of
// it: names, type, layer, curve value, colour and keys.
std::string DescribeTree(KFCurveNode* pNode) {
    std::string lText;
    // Holds each node with its depth, so that deep trees need no recursion and the depth can be
    // written as leading spaces.
    std::vector<std::pair<KFCurveNode*, int>> lStack{{pNode, 0}};
    while (!lStack.empty()) {
        KFCurveNode* lNode = lStack.back().first;
        int const lDepth = lStack.back().second;
        lStack.pop_back();
        lText += std::string(static_cast<size_t>(lDepth), ' ') + lNode->GetName() + " <" + lNode->GetTypeName() + "> " +
                 std::to_string(lNode->GetLayerType());
        // Nodes without a curve skip this part, so a missing or extra curve changes the text. Of
        // the keys only the number is written: two trees whose keys differ in time or value still
        // give the same text. Values and colours are written with six decimals, so smaller
        // differences do not show either.
        if (KFCurve* lCurve = lNode->FCurveGet()) {
            float const* lColor = lCurve->GetColor();
            lText += " value " + std::to_string(lCurve->GetValue()) + " colour " + std::to_string(lColor[0]) + "," +
                     std::to_string(lColor[1]) + "," + std::to_string(lColor[2]) + " keys " +
                     std::to_string(lCurve->KeyGetCount());
        }
        lText += "\n";
        // Pushed from last to first, so that the first child lies on top and is taken next. The
        // text thus follows the order of the children, and a tree with its nodes put back in
        // another order does not compare equal.
        for (int i = lNode->GetCount() - 1; i >= 0; --i) lStack.emplace_back(lNode->Get(i), lDepth + 1);
    }
    return lText;
}

// A node with distinct transform values and a take made from them.
KVynNode* MakeAnimatedNode(KVynSdkManager& pManager, char const* pName) {
    KVynNode* lNode = pManager.CreateKVynNode(pName);
    lNode->SetDefaultT(vynsdk_400::KVynVector4(1.5, -2.0, 3.25, 1.0));
    lNode->SetDefaultR(vynsdk_400::KVynVector4(10.0, 20.0, 30.0, 1.0));
    lNode->SetDefaultS(vynsdk_400::KVynVector4(2.0, 2.0, 0.5, 1.0));
    // Comes after the three defaults, because the take's channels are made from the values the
    // node has by then. Take 0 is the default take, so this one has the index 1 that the tests
    // use. It has no keys yet; tests that need some add them.
    lNode->CreateTakeNode("Take 001");
    return lNode;
}

// Each group alone, two mixed sets and all together. The mixed sets leave out the rotation, so its
// nodes stay in the tree while the translation and the scaling fold, and unfolding has to put
// those back in their old places around it.
uint32_t const kFoldMasks[] = {KVynTakeNode::kFoldTranslation,
                               KVynTakeNode::kFoldRotation,
                               KVynTakeNode::kFoldScaling,
                               KVynTakeNode::kFoldVisibility,
                               KVynTakeNode::kFoldTranslation | KVynTakeNode::kFoldScaling,
                               KVynTakeNode::kFoldTranslation | KVynTakeNode::kFoldScaling | KVynTakeNode::kFoldVisibility,
                               KVynTakeNode::kFoldAll};

// Ways a caller reaches a take's channels; each must find the tree whole.
struct ReachCase {
    char const* mLabel;
    std::function<void(KVynTakeNode&)> mReach;
};

// Each row checks its own result as far as it has one. In "copy" the folded take is the source and
// becomes whole by being copied. In "property" the argument is null and so is the answer, yet even
// that call has to bring the tree back.
std::vector<ReachCase> const& ReachCases() {
    static std::vector<ReachCase> const kCases = {
        {"root", [](KVynTakeNode& pTake) { pTake.GetKFCurveNode(); }},
        {"getter", [](KVynTakeNode& pTake) { EXPECT_NE(pTake.GetScaleY(), nullptr); }},
        {"path", [](KVynTakeNode& pTake) { EXPECT_NE(pTake.FindChannel("Transform/T/X"), nullptr); }},
        {"named", [](KVynTakeNode& pTake) { EXPECT_NE(pTake.GetKFCurve(nullptr, nullptr, "Visibility"), nullptr); }},
        {"animated", [](KVynTakeNode& pTake) { EXPECT_FALSE(pTake.IsChannelAnimated("Transform", "R", "Z")); }},
        {"copy", [](KVynTakeNode& pTake) { KVynTakeNode lCopy(pTake); EXPECT_NE(lCopy.GetTranslationX(), nullptr); }},
        {"property", [](KVynTakeNode& pTake) { EXPECT_EQ(pTake.GetPropertyAnimation(nullptr, 0), nullptr); }},
    };
    return kCases;
}

TEST(KVynTakeNodeFold, EveryReachFindsTheTreeAsMade) {
    KVynSdkManager lManager;
    KVynNode* lNode = MakeAnimatedNode(lManager, "Node");
    for (bool lMore : {false, true}) {
        for (uint32_t lMask : kFoldMasks) {
            for (ReachCase const& lCase : ReachCases()) {
                SCOPED_TRACE(std::string(lCase.mLabel) + (lMore ? " more " : " ") + std::to_string(lMask));
                // The node's channels, and with lMore a keyed channel after them.
                KVynTakeNode lKept("Take 002"), lFolded("Take 002");
                // Both takes go through the same steps in the same order, so any difference in the
                // texts at the end comes from the folding.
                for (KVynTakeNode* lTake : {&lKept, &lFolded}) {
                    lNode->AddChannels(lTake);
                    if (lMore) AddKey(MakePath(lTake->GetKFCurveNode(), {"Intensity"})->FCurveGet(), Seconds(1), 2.0f);
                }
                // The result is the set of groups that were folded. No channel in them has a key
                // here, so it equals the mask asked for.
                EXPECT_EQ(lFolded.FoldChannels(lMask), lMask);
                // Asking for the mask does not unfold the take, so it can be read before the
                // reach.
                EXPECT_EQ(lFolded.GetFoldedChannels(), lMask);
                lCase.mReach(lFolded);
                // One reach makes every group whole again, not just the one it asked for.
                EXPECT_EQ(lFolded.GetFoldedChannels(), 0u);
                EXPECT_EQ(DescribeTree(lFolded.GetKFCurveNode()), DescribeTree(lKept.GetKFCurveNode()));
            }
        }
    }
}

// A node's own take, folded through the node: the copy of the folded take
// is the copy of the whole one.
TEST(KVynTakeNodeFold, ANodesTakeFoldsAndCopiesWhole) {
    KVynSdkManager lManager;
    KVynNode* lKept = MakeAnimatedNode(lManager, "Kept");
    KVynNode* lFolded = MakeAnimatedNode(lManager, "Folded");
    EXPECT_EQ(lFolded->FoldTakeChannels(1, KVynTakeNode::kFoldAll), KVynTakeNode::kFoldAll);
    KVynTakeNode lCopy(*lFolded->GetTakeNode(1), "Copy");
    // Copying has unfolded the source. This is checked before GetKFCurveNode is called on it
    // below, which would unfold it too and hide a copy that did not.
    EXPECT_EQ(lFolded->GetTakeNode(1)->GetFoldedChannels(), 0u);
    std::string const lWhole = DescribeTree(lKept->GetTakeNode(1)->GetKFCurveNode());
    EXPECT_EQ(DescribeTree(lCopy.GetKFCurveNode()), lWhole);
    EXPECT_EQ(DescribeTree(lFolded->GetTakeNode(1)->GetKFCurveNode()), lWhole);
}

TEST(KVynTakeNodeFold, KeyedChannelsStayAndTheSpanNeedsNoTree) {
    KVynSdkManager lManager;
    KVynNode* lKept = MakeAnimatedNode(lManager, "Kept");
    KVynNode* lFolded = MakeAnimatedNode(lManager, "Folded");
    for (KVynNode* lNode : {lKept, lFolded}) {
        // Getters unfold a take, so the keys are added before the fold.
        AddKey(lNode->GetTakeNode(1)->GetEulerRotationY(), Seconds(2), 4.0f);
        AddKey(lNode->GetTakeNode(1)->GetEulerRotationY(), Seconds(5), 6.0f);
    }
    // The rotation carries keys: only the others are kept as values.
    EXPECT_EQ(lFolded->FoldTakeChannels(1, KVynTakeNode::kFoldAll),
              KVynTakeNode::kFoldAll & ~static_cast<uint32_t>(KVynTakeNode::kFoldRotation));
    KTime lStart(KTime::kInfinite), lStop(KTime::kMinusInfinite);
    EXPECT_TRUE(lFolded->GetTakeNode(1)->GetAnimationInterval(lStart, lStop));
    EXPECT_EQ(lStart.Get(), Seconds(2).Get());
    EXPECT_EQ(lStop.Get(), Seconds(5).Get());
    // Reading the span has left the take folded. DescribeTree's argument on the next line unfolds
    // it, so the mask must be read first.
    EXPECT_NE(lFolded->GetTakeNode(1)->GetFoldedChannels(), 0u);
    EXPECT_EQ(DescribeTree(lFolded->GetTakeNode(1)->GetKFCurveNode()),
              DescribeTree(lKept->GetTakeNode(1)->GetKFCurveNode()));

    // Folded whole, the take has no tree and no span; made again, the same.
    KVynNode* lBare = MakeAnimatedNode(lManager, "Bare");
    KVynNode* lBareKept = MakeAnimatedNode(lManager, "BareKept");
    EXPECT_EQ(lBare->FoldTakeChannels(1, KVynTakeNode::kFoldAll), KVynTakeNode::kFoldAll);
    // Only the start is set back. The call returns false, and the start has to be infinite
    // afterwards, which shows that a take without keys does not touch it.
    lStart = KTime(KTime::kInfinite);
    EXPECT_FALSE(lBare->GetTakeNode(1)->GetAnimationInterval(lStart, lStop));
    EXPECT_EQ(lStart.Get(), KTime::kInfinite);
    EXPECT_EQ(DescribeTree(lBare->GetTakeNode(1)->GetKFCurveNode()),
              DescribeTree(lBareKept->GetTakeNode(1)->GetKFCurveNode()));
}

TEST(KVynTakeNodeFold, RefusedWhereTheTakeIsNotAsAddChannelsMadeIt) {
    KVynSdkManager lManager;
    // Take 0 is tied to the properties.
    KVynNode* lNode = MakeAnimatedNode(lManager, "Default");
    EXPECT_EQ(lNode->FoldTakeChannels(0, KVynTakeNode::kFoldAll), 0u);
    // The node has only takes 0 and 1. An index past the last is answered with an empty mask, the
    // same as any other refusal.
    EXPECT_EQ(lNode->FoldTakeChannels(2, KVynTakeNode::kFoldAll), 0u);
    // Folded once, a take is not folded again before it is whole.
    EXPECT_EQ(lNode->FoldTakeChannels(1, KVynTakeNode::kFoldScaling), KVynTakeNode::kFoldScaling);
    // The translation was not folded before, yet it is refused: while one group is folded, the
    // take as a whole takes no further fold.
    EXPECT_EQ(lNode->FoldTakeChannels(1, KVynTakeNode::kFoldTranslation), 0u);
    // A take copied from a default take already made.
    KVynNode* lCopied = lManager.CreateKVynNode("Copied");
    // The call itself makes the default take, so it has to come before CreateTakeNode for that one
    // to copy from it.
    ASSERT_NE(lCopied->GetDefaultTakeNode(), nullptr);
    lCopied->CreateTakeNode("Take 001");
    EXPECT_EQ(lCopied->FoldTakeChannels(1, KVynTakeNode::kFoldAll), 0u);
    // A curve recoloured is not as made.
    KVynNode* lColoured = MakeAnimatedNode(lManager, "Coloured");
    float const lGrey[3] = {0.5f, 0.5f, 0.5f};
    lColoured->GetTakeNode(1)->GetScaleZ()->SetColor(lGrey);
    // Only ScaleZ was changed, but folding goes by whole groups, so X and Y of the scaling stay in
    // the tree with it while the other three groups fold.
    EXPECT_EQ(lColoured->FoldTakeChannels(1, KVynTakeNode::kFoldAll),
              KVynTakeNode::kFoldAll & ~static_cast<uint32_t>(KVynTakeNode::kFoldScaling));
    EXPECT_EQ(lColoured->GetTakeNode(1)->GetScaleZ()->GetColor()[0], 0.5f);
}

// Folded keeping its curves, a take holds those curves without their nodes:
// the pointers a reader took stay good for the keys it adds, the span is
// read without the tree, and any reach makes the tree whole with those
// very curves.
TEST(KVynTakeNodeFold, ChannelsKeptWithTheirCurves) {
    KVynSdkManager lManager;
    uint32_t const kKeep = KVynTakeNode::kFoldTranslation | KVynTakeNode::kFoldRotation;
    for (bool lKeyedBefore : {false, true}) {
        for (ReachCase const& lCase : ReachCases()) {
            SCOPED_TRACE(std::string(lCase.mLabel) + (lKeyedBefore ? " keyed before" : ""));
            KVynNode* lKept = MakeAnimatedNode(lManager, "Kept");
            KVynNode* lFolded = MakeAnimatedNode(lManager, "Folded");
            KFCurve* lCurves[2][2];
            KVynNode* const lNodes[2] = {lKept, lFolded};
            // Index 0 is the take left whole, index 1 the one to be folded. The pointers are taken
            // before the fold, since these getters would unfold the take if they were called after
            // it.
            for (int n = 0; n < 2; ++n) {
                lCurves[n][0] = lNodes[n]->GetTakeNode(1)->GetEulerRotationY();
                lCurves[n][1] = lNodes[n]->GetTakeNode(1)->GetTranslationX();
                if (lKeyedBefore) AddKey(lCurves[n][0], Seconds(2), 4.0f);
            }
            // The third argument names the groups to keep as curves. The result covers both kinds,
            // values and curves, while GetFoldedChannels below reports only the groups held as
            // values. A group kept as curves may have keys: in the second round the rotation has
            // one at 2 s and is still folded.
            EXPECT_EQ(lFolded->FoldTakeChannels(1, KVynTakeNode::kFoldAll, kKeep), KVynTakeNode::kFoldAll);
            KVynTakeNode* lTake = lFolded->GetTakeNode(1);
            EXPECT_EQ(lTake->GetFoldedChannels(), KVynTakeNode::kFoldAll & ~kKeep);
            EXPECT_EQ(lTake->GetChannelsKeptAsCurves(), kKeep);
            // Keyed through the pointers while folded, as the frames are read.
            for (int n = 0; n < 2; ++n) {
                // The same keys go to both takes, so that their trees can be compared at the end
                // of the round.
                AddKey(lCurves[n][0], Seconds(5), 6.0f);
                AddKey(lCurves[n][1], Seconds(3), 7.0f);
            }
            KTime lStart(KTime::kInfinite), lStop(KTime::kMinusInfinite);
            EXPECT_TRUE(lTake->GetAnimationInterval(lStart, lStop));
            // Keyed before, the rotation has keys at 2 s and 5 s and the translation one at 3 s,
            // so the span starts at 2 s. Without the early key it starts at 3 s. It ends at 5 s in
            // both rounds.
            EXPECT_EQ(lStart.Get(), Seconds(lKeyedBefore ? 2 : 3).Get());
            EXPECT_EQ(lStop.Get(), Seconds(5).Get());
            EXPECT_EQ(lTake->GetChannelsKeptAsCurves(), kKeep);

            lCase.mReach(*lTake);
            EXPECT_EQ(lTake->GetFoldedChannels(), 0u);
            EXPECT_EQ(lTake->GetChannelsKeptAsCurves(), 0u);
            EXPECT_EQ(DescribeTree(lTake->GetKFCurveNode()), DescribeTree(lKept->GetTakeNode(1)->GetKFCurveNode()));
            // The very curves handed out before the fold must be in the tree again, not copies
            // with the same content, or a reader's pointers would lead nowhere.
            EXPECT_EQ(lTake->GetEulerRotationY(), lCurves[1][0]);
            EXPECT_EQ(lTake->GetTranslationX(), lCurves[1][1]);
            lManager.DestroyKVynNode(lFolded, true);
            lManager.DestroyKVynNode(lKept, true);
        }
    }
    // Left folded, the take's end takes the kept curves with it; a keyed
    // channel not to be kept stays in the tree.
    KVynNode* lNode = MakeAnimatedNode(lManager, "Plain");
    AddKey(lNode->GetTakeNode(1)->GetScaleX(), Seconds(1), 3.0f);
    // The scaling has a key and is not named in the third argument, so it is left out of the
    // result. The rotation is kept as curves, and the translation and visibility become values.
    EXPECT_EQ(lNode->FoldTakeChannels(1, KVynTakeNode::kFoldAll, KVynTakeNode::kFoldRotation),
              KVynTakeNode::kFoldAll & ~static_cast<uint32_t>(KVynTakeNode::kFoldScaling));
    EXPECT_EQ(lNode->GetTakeNode(1)->GetFoldedChannels(),
              KVynTakeNode::kFoldTranslation | KVynTakeNode::kFoldVisibility);
    EXPECT_EQ(lNode->GetTakeNode(1)->GetChannelsKeptAsCurves(), static_cast<uint32_t>(KVynTakeNode::kFoldRotation));
    lManager.DestroyKVynNode(lNode, true);
}

// A take made straight into its folded form holds what folding the take
// CreateTakeNode makes would leave: the same values, the kept curves as
// made, and the same tree once reached.
TEST(KVynTakeNodeFold, TakeMadeFoldedIsTheFoldOfTheTakeMadeWhole) {
    KVynSdkManager lManager;
    uint32_t const kKeeps[] = {0u, KVynTakeNode::kFoldTranslation,
                               KVynTakeNode::kFoldRotation | KVynTakeNode::kFoldScaling, KVynTakeNode::kFoldAll};
    for (uint32_t lKeep : kKeeps) {
        for (bool lDefaultMade : {false, true}) {
            SCOPED_TRACE(std::to_string(lKeep) + (lDefaultMade ? " default take made" : ""));
            KVynNode* lWhole = MakeAnimatedNode(lManager, "Whole");
            // Not made by MakeAnimatedNode, which would already give it a whole "Take 001". The
            // defaults must be the same as in that function, or the trees would differ for a
            // reason that has nothing to do with folding.
            KVynNode* lNode = lManager.CreateKVynNode("Folded");
            lNode->SetDefaultT(vynsdk_400::KVynVector4(1.5, -2.0, 3.25, 1.0));
            lNode->SetDefaultR(vynsdk_400::KVynVector4(10.0, 20.0, 30.0, 1.0));
            lNode->SetDefaultS(vynsdk_400::KVynVector4(2.0, 2.0, 0.5, 1.0));
            if (lDefaultMade) {
                ASSERT_NE(lNode->GetDefaultTakeNode(), nullptr);
            }
            KVynTakeNode* lTake = lNode->CreateFoldedTakeNode("Take 001", lKeep);
            ASSERT_NE(lTake, nullptr);
            EXPECT_EQ(lNode->GetTakeNode(1), lTake);
            // The name is taken by now, so a second call gives null and adds no take.
            EXPECT_EQ(nullptr, lNode->CreateFoldedTakeNode("Take 001", lKeep));
            // A take copied from a made default take is not folded.
            EXPECT_EQ(lTake->GetFoldedChannels(), lDefaultMade ? 0u : KVynTakeNode::kFoldAll & ~lKeep);
            EXPECT_EQ(lTake->GetChannelsKeptAsCurves(), lDefaultMade ? 0u : lKeep);
            KFCurve* lKept[KVynTakeNode::eVisibility + 1] = {};
            for (int c = 0; c <= KVynTakeNode::eVisibility; ++c) {
                // Turns a channel number into its group's bit, three channels to a group: 0 to 2
                // give bit 0, 3 to 5 bit 1, 6 to 8 bit 2, and the visibility, 9, gives bit 3. For
                // c = 7 this is 1 << 2, the scaling. It holds only while the fold bits and the
                // channel enum keep the same order.
                uint32_t const lBit = 1u << (c / 3);
                if (!(lKeep & lBit)) continue;
                // Hands out a kept curve without making the tree, which the mask checked after the
                // loop confirms. GetChannel, used for the whole take below, counts as a reach and
                // would unfold this one.
                lKept[c] = lTake->GetChannelKeepingFolded(static_cast<KVynTakeNode::EChannel>(c));
                ASSERT_NE(lKept[c], nullptr);
                AddKey(lKept[c], Seconds(c + 1), static_cast<float>(c));
                AddKey(lWhole->GetTakeNode(1)->GetChannel(static_cast<KVynTakeNode::EChannel>(c)), Seconds(c + 1),
                       static_cast<float>(c));
            }
            EXPECT_EQ(lTake->GetChannelsKeptAsCurves(), lDefaultMade ? 0u : lKeep);
            std::string const lWholeTree = DescribeTree(lWhole->GetTakeNode(1)->GetKFCurveNode());
            // A copy, made first, is the whole take's copy.
            KVynTakeNode lCopy(*lTake, "Copy");
            EXPECT_EQ(DescribeTree(lCopy.GetKFCurveNode()), lWholeTree);
            EXPECT_EQ(DescribeTree(lTake->GetKFCurveNode()), lWholeTree);
            // Every kept curve must sit in the tree at its own channel with the address it had
            // while folded. Channels kept as values have no earlier pointer and are skipped.
            for (int c = 0; c <= KVynTakeNode::eVisibility; ++c) {
                if (!lKept[c]) continue;
                EXPECT_EQ(lTake->GetChannel(static_cast<KVynTakeNode::EChannel>(c)), lKept[c]) << c;
            }
            lManager.DestroyKVynNode(lNode, true);
            lManager.DestroyKVynNode(lWhole, true);
        }
    }
}

// Channels kept as curves later join those kept before: a reader's pointers
// to the earlier curves stay good, the new curves hold the values, and the
// tree once reached holds every kept curve in its place.
TEST(KVynTakeNodeFold, CurvesKeptLaterJoinTheEarlierOnes) {
    KVynSdkManager lManager;
    // mFirst is kept as curves from the start, mLater is asked for by KeepChannelsAsCurves. The
    // last row asks for the same group twice, which must change nothing, and the third begins with
    // no curves at all.
    struct Case {
        uint32_t mFirst;
        uint32_t mLater;
    };
    Case const lCases[] = {
        {KVynTakeNode::kFoldRotation, KVynTakeNode::kFoldTranslation},
        {KVynTakeNode::kFoldVisibility, KVynTakeNode::kFoldScaling | KVynTakeNode::kFoldTranslation},
        {0u, KVynTakeNode::kFoldAll},
        {KVynTakeNode::kFoldTranslation | KVynTakeNode::kFoldVisibility, KVynTakeNode::kFoldRotation},
        {KVynTakeNode::kFoldScaling, KVynTakeNode::kFoldScaling},
    };
    // In channel order: translation, rotation, scaling, then the visibility of 1 that the node has
    // without being told. All of them can be held exactly as floats, so comparing with EXPECT_EQ
    // below is sound.
    float const kValues[KVynTakeNode::eVisibility + 1] = {1.5f, -2.0f, 3.25f, 10.0f, 20.0f, 30.0f, 2.0f, 2.0f, 0.5f, 1.0f};
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(std::to_string(lCase.mFirst) + " then " + std::to_string(lCase.mLater));
        KVynNode* lNode = lManager.CreateKVynNode("Later");
        lNode->SetDefaultT(vynsdk_400::KVynVector4(kValues[0], kValues[1], kValues[2], 1.0));
        lNode->SetDefaultR(vynsdk_400::KVynVector4(kValues[3], kValues[4], kValues[5], 1.0));
        lNode->SetDefaultS(vynsdk_400::KVynVector4(kValues[6], kValues[7], kValues[8], 1.0));
        KVynTakeNode* lTake = lNode->CreateFoldedTakeNode("Take 001", lCase.mFirst);
        ASSERT_NE(lTake, nullptr);
        KFCurve* lKept[KVynTakeNode::eVisibility + 1] = {};
        // The single key marks an early curve. Further down, a curve with one key was kept from
        // the start and one without keys came later.
        for (int c = 0; c <= KVynTakeNode::eVisibility; ++c)
            if (lCase.mFirst & (1u << (c / 3)))
                AddKey(lKept[c] = lTake->GetChannelKeepingFolded(static_cast<KVynTakeNode::EChannel>(c)),
                       Seconds(c + 1), static_cast<float>(c));
        lTake->KeepChannelsAsCurves(lCase.mLater);
        uint32_t const lAll = lCase.mFirst | lCase.mLater;
        EXPECT_EQ(lTake->GetChannelsKeptAsCurves(), lAll);
        EXPECT_EQ(lTake->GetFoldedChannels(), KVynTakeNode::kFoldAll & ~lAll);
        for (int c = 0; c <= KVynTakeNode::eVisibility; ++c) {
            SCOPED_TRACE(c);
            // Groups still held as values are passed over here and looked at through the tree in
            // the last loop.
            if (!(lAll & (1u << (c / 3)))) continue;
            KFCurve* const lCurve = lTake->GetChannelKeepingFolded(static_cast<KVynTakeNode::EChannel>(c));
            ASSERT_NE(lCurve, nullptr);
            if (lKept[c]) {
                EXPECT_EQ(lCurve, lKept[c]);
                EXPECT_EQ(lCurve->KeyGetCount(), 1);
            } else {
                EXPECT_EQ(lCurve->GetValue(), kValues[c]);
                EXPECT_EQ(lCurve->KeyGetCount(), 0);
                // Noted as well, so that the last loop can ask for the same address from later
                // curves as from early ones.
                lKept[c] = lCurve;
            }
        }
        // Handing out curves has not unfolded the take. GetKFCurveNode on the next line does, and
        // after it the mask is empty.
        EXPECT_EQ(lTake->GetChannelsKeptAsCurves(), lAll);
        ASSERT_NE(lTake->GetKFCurveNode(), nullptr);
        EXPECT_EQ(lTake->GetChannelsKeptAsCurves(), 0u);
        for (int c = 0; c <= KVynTakeNode::eVisibility; ++c) {
            SCOPED_TRACE(c);
            KFCurve* const lCurve = lTake->GetChannel(static_cast<KVynTakeNode::EChannel>(c));
            ASSERT_NE(lCurve, nullptr);
            // An empty slot means the channel stayed a value all along, so its curve was made with
            // the tree and only the value can be compared.
            if (lKept[c])
                EXPECT_EQ(lCurve, lKept[c]);
            else
                EXPECT_EQ(lCurve->GetValue(), kValues[c]);
        }
        lManager.DestroyKVynNode(lNode, true);
    }
}

// Kept curves a reader left without keys in their own colours go back to
// values; the tree reached afterwards is the tree the kept curves make.
TEST(KVynTakeNodeFold, BareKeptCurvesFoldBackToValues) {
    KVynSdkManager lManager;
    struct Case {
        char const* mName;
        uint32_t mKeep;
        int mKeyed;      // slot given a key, -1 for none
        int mRecolored;  // slot given another colour, -1 for none
        // The groups expected to go back to values, which is also what FoldBareKeptCurves returns.
        uint32_t mTurned;
    };
    // One key or one other colour holds back its whole group, because a plain value could carry
    // neither. Slot 1 is in the translation, 9 is the visibility and 8 is in the scaling, so in
    // the last row the only kept group stays and the result is 0.
    Case const lCases[] = {
        {"rotation", KVynTakeNode::kFoldRotation, -1, -1, KVynTakeNode::kFoldRotation},
        {"a keyed channel stays", KVynTakeNode::kFoldTranslation | KVynTakeNode::kFoldRotation, 1, -1,
         KVynTakeNode::kFoldRotation},
        {"a recoloured channel stays", KVynTakeNode::kFoldAll, -1, 9,
         KVynTakeNode::kFoldAll & ~static_cast<uint32_t>(KVynTakeNode::kFoldVisibility)},
        {"nothing kept", 0u, -1, -1, 0u},
        {"scaling keyed", KVynTakeNode::kFoldScaling, 8, -1, 0u},
    };
    float const kRed[3] = {1.0f, 0.0f, 0.0f};
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        // Both are treated alike, but only the first take is folded back; the second keeps its
        // curves and serves as the measure.
        KVynNode* lNodes[2] = {lManager.CreateKVynNode("Refolded"), lManager.CreateKVynNode("Kept")};
        KVynTakeNode* lTakes[2];
        for (int n = 0; n < 2; ++n) {
            lNodes[n]->SetDefaultT(vynsdk_400::KVynVector4(1.5, -2.0, 3.25, 1.0));
            lTakes[n] = lNodes[n]->CreateFoldedTakeNode("Take 001", lCase.mKeep);
            ASSERT_NE(lTakes[n], nullptr);
            for (int c = 0; c <= KVynTakeNode::eVisibility; ++c) {
                if (!(lCase.mKeep & (1u << (c / 3)))) continue;
                // What a reader leaves: the constant of its frames as the value.
                KFCurve* lCurve = lTakes[n]->GetChannelKeepingFolded(static_cast<KVynTakeNode::EChannel>(c));
                ASSERT_NE(lCurve, nullptr);
                // Each slot gets a value of its own, 3.25 for slot 3 as an example, so folding
                // back has to take over what the curve holds now and not the node's default.
                lCurve->SetValue(static_cast<float>(c) + 0.25f);
                if (c == lCase.mKeyed) AddKey(lCurve, Seconds(1), 7.0f);
                if (c == lCase.mRecolored) lCurve->SetColor(kRed);
            }
        }
        EXPECT_EQ(lCase.mTurned, lTakes[0]->FoldBareKeptCurves());
        // In the second row the translation and rotation are kept and the rotation turns. That
        // leaves the translation as curves, and the values are then scaling, visibility and
        // rotation.
        EXPECT_EQ(lTakes[0]->GetChannelsKeptAsCurves(), lCase.mKeep & ~lCase.mTurned);
        EXPECT_EQ(lTakes[0]->GetFoldedChannels(), (KVynTakeNode::kFoldAll & ~lCase.mKeep) | lCase.mTurned);
        // What could turn has turned, so a second call finds nothing to do and returns 0.
        EXPECT_EQ(0u, lTakes[0]->FoldBareKeptCurves());
        // Comes last, because it reaches both trees and so ends the folded state that the checks
        // above read.
        EXPECT_EQ(DescribeTree(lTakes[1]->GetKFCurveNode()), DescribeTree(lTakes[0]->GetKFCurveNode()));
        for (KVynNode* lNode : lNodes) lManager.DestroyKVynNode(lNode, true);
    }
}

}  // namespace
