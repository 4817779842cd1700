// "Model" blocks of both layouts: the walk, the frame and field order, the
// display, limit, target, animated-channel, user-property and children
// fields, the attribute dispatch, and the scene information and thumbnail
// blocks; read back field by field and through the project's reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "attributes/kvyncamera.h"
#include "attributes/kvyncameraswitcher.h"
#include "attributes/kvynlight.h"
#include "attributes/kvynmarker.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynnull.h"
#include "attributes/kvynnurb.h"
#include "attributes/kvynopticalreference.h"
#include "attributes/kvynpatch.h"
#include "attributes/kvynskeleton.h"
#include "kernel/math/kvynvector4.h"
#include "scene/kvynnodelimits.h"
#include "scene/kvynsceneinfo.h"
#include "scene/kvyntakenode.h"
#include "scene/kvynthumbnail.h"
#include "scene/kvynuserproperty.h"
#include "tests/nativewriter/writerblocks.h"
#include "tests/support/curvekeys.h"
#include "tests/support/smallstack.h"
#include "tests/support/writerroundtrip.h"

using namespace vynsdk_400;
using vyntest::Doubles;
using vyntest::FieldNames;
using vyntest::Strings;

namespace {

using Names = std::vector<std::string>;

// Looks for an exact match anywhere in the list, so neither position nor repeats matter. The tests
// lean on it as much for a field's absence as for its presence.
bool HasWritervynmodel(Names const& pNames, char const* pName) {
    return std::find(pNames.begin(), pNames.end(), pName) != pNames.end();
}

// Adds no state of its own to the shared fixture. Options set on mWriteOptions stay set for later
// writes in the same test, so a test that switches one off must switch it on again before a write
// that needs it.
struct ModelWriting : vyntest::WriterBlockTest {};

// ---- The walk

TEST_F(ModelWriting, WalkWritesDescendantsInPreOrderAndCountsEveryNodeEntered) {
    // The tree is chosen so that the order tells the walk: pre-order gives a, a1, a2, b, while a
    // level-by-level walk would give a, b, a1, a2.
    KVynNode* lA = AddNode("a");
    AddNode("a1", lA);
    AddNode("a2", lA);
    AddNode("b");
    for (bool lVersion5 : {true, false}) {
        SCOPED_TRACE(lVersion5 ? "version 5" : "version 6");
        // The counter is read before and after the write and the difference compared, so whatever
        // was counted earlier does not matter.
        int const lBefore = WrittenModels(lVersion5);
        std::string const lPath = WriteFile(lVersion5, true, [&](KVynWriterVynCommon& w) {
            EXPECT_TRUE(w.WriteNode(*mSourceScene->GetRootNode()));
        });
        // The root is entered and counted but gets no block of its own: 1 + 4 nodes make 5 here,
        // against 4 "Model" instances in the file.
        EXPECT_EQ(5, WrittenModels(lVersion5) - lBefore);
        KVyn& lFile = OpenFile(lPath, lVersion5);
        ASSERT_EQ(4, lFile.FieldGetInstanceCount("Model"));
        Names lOrder;
        for (int i = 0; i < 4; ++i) lOrder.push_back(Strings(lFile, "Model", i).at(0));
        EXPECT_EQ((Names{"Model::a", "Model::a1", "Model::a2", "Model::b"}), lOrder);
        // The version-6 frame carries the type word after the name, and a node without an
        // attribute is "Null" there. The version-5 frame holds the name alone.
        EXPECT_EQ((lVersion5 ? Names{"Model::a"} : Names{"Model::a", "Null"}), Strings(lFile, "Model", 0));
        CloseFile();
    }
    // Only the root: no block, one more node entered.
    KVynSdkManager lOther;
    KVynScene* lEmpty = lOther.CreateKVynScene();
    // Taken afresh, because the loop above has already moved the version-6 counter on.
    int const lBefore = WrittenModels(false);
    std::string const lPath =
        WriteFile(false, true, [&](KVynWriterVynCommon& w) { w.WriteNode(*lEmpty->GetRootNode()); });
    // The root raises the count by one even when there is nothing below it to write.
    EXPECT_EQ(1, WrittenModels(false) - lBefore);
    EXPECT_EQ(0, OpenFile(lPath, false).FieldGetInstanceCount("Model"));
}

// The depth of the chain of first children under the root.
int ChainDepth(KVynScene& pScene) {
    // Steps down while a node has exactly one child, without counting the root: root, c0, c1 gives
    // 2. A leaf or a branching ends the loop, so a result equal to the written depth also shows
    // that no node on the way gained or lost a child. Being a loop, it can run on chains of any
    // length.
    int lDepth = 0;
    for (KVynNode* lNode = pScene.GetRootNode(); lNode->GetChildCount() == 1; lNode = lNode->GetChild(0)) ++lDepth;
    return lDepth;
}

// Runs the write and the read of both layouts on a 128 KiB stack. With 10000 nodes that leaves
// about 13 bytes a level, and with 2000 about 65, so one stack frame per node cannot fit.
TEST_F(ModelWriting, DeepChainIsWrittenAndReadBackOnASmallStack) {
    // Making and reading nodes is slow in this tree: 10k nodes in the
    // optimised native build, 2k in the sanitised and 32-bit ones, on a
    // stack a walk that recursed would overflow either way.
    int const lDepth = vyntest::kDeepChainDepth >= 100000 ? 10000 : 2000;
    // A null parent puts c0 directly under the root. Each later node goes under the one before it,
    // so the chain is exactly lDepth nodes long.
    KVynNode* lParent = nullptr;
    for (int i = 0; i < lDepth; ++i) lParent = AddNode(("c" + std::to_string(i)).c_str(), lParent);
    for (int lLayout : {5, 6}) {
        SCOPED_TRACE(lLayout);
        std::string const lPath = mDir.File("chain" + std::to_string(lLayout) + ".vyn");
        vyntest::WriteResult lWrite;
        // Just the writer call runs on the small stack. Its result is carried out through lWrite
        // so that the assertion runs on the normal one.
        vyntest::OnSmallStack([&] { lWrite = vyntest::WriteWithWriter(mSource, *mSourceScene, lLayout, 1, lPath); },
                              128 * 1024);
        ASSERT_TRUE(lWrite.Ok()) << lWrite.mText;
        // A separate manager and scene for each layout, so the measured chain can come from
        // nowhere but the file.
        KVynSdkManager lManager;
        KVynImporter lImporter(lManager);
        KVynReaderVyn lReader(lManager, lImporter);
        KVynScene* lScene = lManager.CreateKVynScene();
        KStreamOptionsVyn* lOptions = KStreamOptionsVynCreate();
        ASSERT_TRUE(lReader.FileOpen(lPath.c_str()));
        // The file is opened beforehand on the normal stack; the part under test is the read that
        // builds the nodes and links them.
        vyntest::OnSmallStack([&] { EXPECT_TRUE(lReader.Read(*lScene, lOptions)); }, 128 * 1024);
        lOptions->Destroy(0);
        EXPECT_EQ(lDepth, ChainDepth(*lScene));
    }
}

// Text the text form cannot hold fails the write under the name of the
// node whose block held it.
TEST_F(ModelWriting, UnsafeTextModeTextFailsNamingTheNode) {
    // The quotes are part of the node's name, which both layouts have to write, so this node fails
    // in both of them.
    KVynNode* lQuoted = AddNode("say\"hi\"");
    KVynNode* lLabelled = AddNode("labelled");
    // The line break sits in the property's value instead, while the node's name is harmless. This
    // shows that the error names the node and not the text that failed.
    KVynUserProperty* lProperty = mSource.CreateKVynUserProperty("Note (Real)", "Real", "two\nlines");
    lProperty->ModifyFlag(KVynUserProperty::kUser, true);
    lLabelled->AddProperty(lProperty);
    struct Case {
        // Supplies the name and tells which case needs the property. The scene that gets written
        // is built anew in the loop.
        KVynNode* mNode;
        int mLayout;
    } const kCases[] = {{lQuoted, 5}, {lQuoted, 6}, {lLabelled, 5}};
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(std::string(lCase.mNode->GetName()) + " " + std::to_string(lCase.mLayout));
        // Each case writes a scene with a single node under the root, so the name found in the
        // error text can only be that of the node at fault.
        KVynSdkManager lManager;
        KVynScene* lScene = lManager.CreateKVynScene();
        KVynNode* lNode = lManager.CreateKVynNode(lCase.mNode->GetName());
        if (lCase.mNode == lLabelled) {
            KVynUserProperty* lCopy = lManager.CreateKVynUserProperty("Note (Real)", "Real", "two\nlines");
            lCopy->ModifyFlag(KVynUserProperty::kUser, true);
            lNode->AddProperty(lCopy);
        }
        lScene->GetRootNode()->AddChild(lNode);
        // The running number gives each case its own file, so a result cannot rest on what an
        // earlier case left on disk.
        std::string const lPath = mDir.File("unsafe" + std::to_string(mFiles++) + ".vyn");
        // Mode 0 is the text form. The same scene goes out in mode 1 below, which shows that the
        // text form is what refuses it and not the scene.
        vyntest::WriteResult const lWrite = vyntest::WriteWithWriter(lManager, *lScene, lCase.mLayout, 0, lPath);
        EXPECT_FALSE(lWrite.mWritten);
        EXPECT_EQ(KVynWriter::eUnidentifiedError, lWrite.mError);
        // The name is searched for as it stands, so for the first node the message has to hold the
        // quotes too.
        EXPECT_NE(std::string::npos, lWrite.mText.find(lNode->GetName())) << lWrite.mText;
        // Binary holds any text.
        EXPECT_TRUE(vyntest::WriteWithWriter(lManager, *lScene, lCase.mLayout, 1, lPath + ".bin").Ok());
    }
}

// ---- Frame and field order

TEST_F(ModelWriting, FieldsFollowEachLayoutsOrder) {
    // The node gets a child, an attribute, a target, a shading mode and no visibility, so that the
    // fields which depend on these appear and take their place in the order.
    KVynNode* lNode = AddNode("n");
    KVynNode* lTarget = AddNode("t");
    AddNode("kid", lNode);
    lNode->SetNodeAttribute(mSource.CreateKVynNull());
    lNode->SetVisibility(false);
    lNode->SetShadingMode(KVynNode::eFlatShading);
    lNode->SetTarget(lTarget);

    // Written as text, because the order is then taken from the file's own text. Reading fields by
    // name would not show it.
    KVyn& lFile6 = WriteAndOpenBlock(*lNode, false, false);
    EXPECT_EQ((Names{"Version", "Properties60", "MultiLayer", "MultiTake", "Hidden", "Shading", "Culling", "Type",
                     "TypeFlags"}),
              vyntest::TextFieldOrder(mLastPath, "Model"));
    EXPECT_EQ(231, lFile6.FieldReadI("Version"));
    CloseFile();

    // The same node in version 5 keeps "MultiLayer" to "Culling" in the same sequence, then puts
    // limits, pivots and target before the type and ends with the children. "Pivots" appears
    // although the test sets no option for it.
    KVyn& lFile5 = WriteAndOpenBlock(*lNode, true, false);
    Names lNames = vyntest::TextFieldOrder(mLastPath, "Model");
    Names const lExpected{"Version", "MultiLayer",       "MultiTake", "Hidden", "Shading", "Culling",
                          "Limits",  "Pivots",           "LookAtModel", "AnimatedProperty", "Animated",
                          "Type",    "TypeFlags",        "Properties",  "Channel",          "Children"};
    EXPECT_EQ(lExpected, lNames);
    EXPECT_EQ(194, lFile5.FieldReadI("Version"));
    // Children and targets are named with the "Model::" prefix, the same form as the name in a
    // block's frame, which is what lets a reader match them up.
    EXPECT_EQ((Names{"Model::kid"}), Strings(lFile5, "Children"));
    EXPECT_EQ((Names{"Model::t"}), Strings(lFile5, "LookAtModel"));
    CloseFile();
}

// Walks through the shading modes and then the culling types in both layouts, with one value in
// each table that has no word of its own.
TEST_F(ModelWriting, ShadingAndCullingWords) {
    struct Case {
        // The raw number, cast to the mode when it is set. 7 has no letter, so it must leave the
        // field out rather than write a wrong one.
        int mShading;
        char mLetter;  // 0: no "Shading" field
    } const kShading[] = {{0, 0}, {1, 'W'}, {2, 'F'}, {3, 'Y'}, {4, 'T'}, {5, 'U'}, {7, 0}};
    struct Culling {
        // 5 has no word of its own and falls back to "CullingOff". Unlike shading, the culling
        // field is written for every value in this table.
        int mType;
        char const* mWord;
    } const kCulling[] = {{0, "CullingOff"}, {1, "CullingOnCCW"}, {2, "CullingOnCW"}, {5, "CullingOff"}};
    KVynNode* lNode = AddNode("n");
    for (bool lVersion5 : {true, false}) {
        for (Case const& lCase : kShading) {
            SCOPED_TRACE(std::to_string(lCase.mShading) + (lVersion5 ? " v5" : " v6"));
            lNode->SetShadingMode(static_cast<KVynNode::EShadingMode>(lCase.mShading));
            // The node is hidden just for mode 0, so that case has "Hidden" and no "Shading". Mode
            // 7 is visible and has no letter, so it has neither field.
            lNode->SetVisibility(lCase.mShading != 0);
            KVyn& lFile = WriteAndOpenBlock(*lNode, lVersion5);
            // Hidden and shading 0: "Hidden" and no "Shading".
            EXPECT_EQ(lCase.mShading == 0, HasWritervynmodel(FieldNames(lFile), "Hidden"));
            EXPECT_EQ(lCase.mLetter != 0, HasWritervynmodel(FieldNames(lFile), "Shading"));
            if (lCase.mLetter) {
                EXPECT_EQ(lCase.mLetter, lFile.FieldReadCH("Shading"));
            }
            CloseFile();
        }
        for (Culling const& lCase : kCulling) {
            // The member is a plain integer set directly, which is how the test can give it 5.
            lNode->mCullingType = lCase.mType;
            KVyn& lFile = WriteAndOpenBlock(*lNode, lVersion5);
            EXPECT_STREQ(lCase.mWord, lFile.FieldReadC("Culling"));
            CloseFile();
        }
    }
}

// ---- Version-5 limits, pivots and targets

TEST_F(ModelWriting, Version5LimitsWriteOnlyWhatIsNotAutomaticOrNeutral) {
    // One node is changed step by step, so each check builds on the limits left by the steps
    // before it.
    KVynNode* lNode = AddNode("n");
    KVynNodeLimits& lLimits = lNode->GetLimits();
    // Writes the node, steps into "Limits" and returns the names found there. It closes the file
    // each time, so it can be called again after the next change. Without a "Limits" block the
    // list comes back empty.
    auto lLimitFields = [&]() {
        KVyn& lFile = WriteAndOpenBlock(*lNode, true);
        Names lNames;
        if (lFile.FieldReadBegin("Limits") && lFile.FieldReadBlockBegin()) {
            lNames = FieldNames(lFile);
            lFile.FieldReadBlockEnd();
        }
        lFile.FieldReadEnd();
        CloseFile();
        return lNames;
    };
    for (auto lType : {KVynNodeLimits::kTranslation, KVynNodeLimits::kRotation, KVynNodeLimits::kScaling})
        lLimits.SetAuto(lType, true);
    // With all three kinds automatic, one flag each is all that is written, in the order rotation,
    // scaling, translation.
    EXPECT_EQ((Names{"RAuto", "SAuto", "TAuto"}), lLimitFields());

    lLimits.SetAuto(KVynNodeLimits::kScaling, false);
    // The neutral scale is 1, not 0. Of (1, 1, 2) only Z differs from it, so "SZDefault" is
    // written and the X and Y defaults are left out.
    lLimits.SetDefault(KVynNodeLimits::kScaling, KVynVector4(1, 1, 2, 0));
    Names lNames = lLimitFields();
    EXPECT_TRUE(HasWritervynmodel(lNames, "SEnable"));
    EXPECT_TRUE(HasWritervynmodel(lNames, "SZDefault"));
    EXPECT_FALSE(HasWritervynmodel(lNames, "SXDefault"));
    EXPECT_FALSE(HasWritervynmodel(lNames, "SYDefault"));
    // Translation and rotation are still automatic, so none of their manual fields may appear
    // beside their flags.
    EXPECT_FALSE(HasWritervynmodel(lNames, "TEnable"));
    EXPECT_FALSE(HasWritervynmodel(lNames, "RType"));

    // Manual rotation: its extra fields, each off its neutral value, and the
    // whole set read back as it was.
    lLimits.SetAuto(KVynNodeLimits::kScaling, true);
    // Now rotation alone is manual. Each component is compared with its neutral value separately:
    // minimum (-10, 0, 0) gives "RXMin" but no "RYMin", and maximum (10, 20, 0) gives "RXMax" and
    // "RYMax" but no "RZMax".
    lLimits.SetAuto(KVynNodeLimits::kRotation, false);
    lLimits.SetEnable(KVynNodeLimits::kRotation, true);
    lLimits.SetMin(KVynNodeLimits::kRotation, KVynVector4(-10, 0, 0, 0));
    lLimits.SetMax(KVynNodeLimits::kRotation, KVynVector4(10, 20, 0, 0));
    lLimits.SetDefault(KVynNodeLimits::kRotation, KVynVector4(0, 5, 0, 0));
    lLimits.SetRotationAxis(KVynVector4(0, 0, 7, 0));
    lLimits.SetAxisLength(2.5);
    lNames = lLimitFields();
    for (char const* lName : {"REnable", "RXMin", "RXMax", "RYMax", "RYDefault", "RZAxis", "AxisLen"})
        EXPECT_TRUE(HasWritervynmodel(lNames, lName)) << lName;
    // "SEnable" was there in the previous step. It has to go now that scaling is automatic again,
    // even though its default of (1, 1, 2) is still set.
    for (char const* lName : {"RYMin", "RZMax", "RXAxis", "RClampType", "SEnable"})
        EXPECT_FALSE(HasWritervynmodel(lNames, lName)) << lName;

    // With this option off no "Pivots" block is written, so what comes back below rests on the
    // "Limits" block.
    mWriteOptions->SetOption(KStreamOptionsVyn::kPivots, false);
    std::string const lPath = WriteFile(true, false, [&](KVynWriterVynCommon& w) { w.WriteKVynNode(*lNode); });
    ReadBack(lPath, true);
    // The node is looked up under its name with the prefix, as the version-5 file spells it.
    KVynNode* lRead = ReadNode("Model::n");
    ASSERT_NE(nullptr, lRead);
    KVynNodeLimits& lBack = lRead->GetLimits();
    EXPECT_FALSE(lBack.GetAuto(KVynNodeLimits::kRotation));
    EXPECT_TRUE(lBack.GetAuto(KVynNodeLimits::kTranslation));
    EXPECT_TRUE(lBack.GetEnable(KVynNodeLimits::kRotation));
    // Compares all three components, the left-out ones too. The minimum's Y was never written, so
    // it matches only if the reader starts from the same neutral value that the writer skips.
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(lLimits.GetMin(KVynNodeLimits::kRotation)[a], lBack.GetMin(KVynNodeLimits::kRotation)[a]);
        EXPECT_EQ(lLimits.GetMax(KVynNodeLimits::kRotation)[a], lBack.GetMax(KVynNodeLimits::kRotation)[a]);
        EXPECT_EQ(lLimits.GetDefault(KVynNodeLimits::kRotation)[a], lBack.GetDefault(KVynNodeLimits::kRotation)[a]);
        EXPECT_EQ(lLimits.GetRotationAxis()[a], lBack.GetRotationAxis()[a]);
    }
    EXPECT_EQ(2.5, lBack.GetAxisLength());
}

// Checks first that the option decides whether the block is there, then that what is in the block
// comes back into the right set and component.
TEST_F(ModelWriting, Version5PivotsGoUnderOption9InTheReadersLayout) {
    KVynNode* lNode = AddNode("n");
    lNode->SetPreRotation(KVynNode::kSourcePivotSet, KVynVector4(10, 20, 30, 0));
    lNode->SetRotationPivot(KVynNode::kSourcePivotSet, KVynVector4(1, 2, 3, 0));
    lNode->SetScalingPivot(KVynNode::kDestinationPivotSet, KVynVector4(4, 5, 6, 0));
    // The two sets get different states, so a reader that swapped them or read one state for both
    // would be caught.
    lNode->SetPivotState(KVynNode::kSourcePivotSet, KVynNode::kPivotActive);
    lNode->SetPivotState(KVynNode::kDestinationPivotSet, KVynNode::kPivotReference);
    for (bool lPivots : {true, false}) {
        SCOPED_TRACE(lPivots ? "option 9 on" : "option 9 off");
        mWriteOptions->SetOption(KStreamOptionsVyn::kPivots, lPivots);
        EXPECT_EQ(lPivots, HasWritervynmodel(FieldNames(WriteAndOpenBlock(*lNode, true)), "Pivots"));
        CloseFile();
    }
    mWriteOptions->SetOption(KStreamOptionsVyn::kPivots, true);
    // The option was left off by the last turn of the loop and is back on here; without that the
    // file would hold no pivots to read.
    ReadBack(WriteFile(true, true, [&](KVynWriterVynCommon& w) { w.WriteKVynNode(*lNode); }), true);
    KVynNode* lRead = ReadNode("Model::n");
    ASSERT_NE(nullptr, lRead);
    for (int a = 0; a < 3; ++a) {
        // Automatic rotation limits alone would have cleared the pre-rotation.
        EXPECT_EQ(10.0 * (a + 1), lRead->GetPreRotation(KVynNode::kSourcePivotSet)[a]);
        // The loop index rebuilds the source values: a + 1 gives 1, 2, 3 for the rotation pivot, a
        // + 4 gives 4, 5, 6 for the scaling pivot, and 10 * (a + 1) gives 10, 20, 30 above.
        EXPECT_EQ(a + 1.0, lRead->GetRotationPivot(KVynNode::kSourcePivotSet)[a]);
        EXPECT_EQ(a + 4.0, lRead->GetScalingPivot(KVynNode::kDestinationPivotSet)[a]);
    }
    // Starts as the opposite of the expected state, so a getter that left it untouched would fail.
    // The second check works the same way, since by then the variable should hold kPivotReference.
    KVynNode::EPivotState lState = KVynNode::kPivotActive;
    lRead->GetPivotState(KVynNode::kDestinationPivotSet, lState);
    EXPECT_EQ(KVynNode::kPivotReference, lState);
    lRead->GetPivotState(KVynNode::kSourcePivotSet, lState);
    EXPECT_EQ(KVynNode::kPivotActive, lState);
}

// A rotation is written only if it turns something. 5e-7 counts as zero, and half turns about all
// three axes cancel out: -180 + 360 and 540 - 360 are both 180, so (180, -180, 540) is no
// rotation. A single half turn, (180, 0, 0), is one.
TEST_F(ModelWriting, Version5TargetRotationsPassTheRotationTest) {
    struct Case {
        KVynVector4 mRotation;
        bool mWritten;
    } const kCases[] = {
        {KVynVector4(0, 0, 0, 0), false},
        {KVynVector4(0, 5e-7, 0, 0), false},
        // Every component a half turn modulo whole turns.
        {KVynVector4(180, -180, 540, 0), false},
        {KVynVector4(180, 0, 0, 0), true},
        {KVynVector4(0, 90, 0, 0), true},
    };
    KVynNode* lNode = AddNode("n");
    KVynNode* lTarget = AddNode("t");
    KVynNode* lUp = AddNode("u");
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(std::to_string(lCase.mRotation[0]) + " " + std::to_string(lCase.mRotation[1]) + " " +
                     std::to_string(lCase.mRotation[2]));
        // The target has to be set for the rotations to be considered at all, as the last check of
        // this test shows.
        lNode->SetTarget(lTarget);
        lNode->SetTargetUp(lUp);
        lNode->SetPostTargetRotation(lCase.mRotation);
        // Both rotations get the same value, so the two fields must appear or be missing together.
        lNode->SetTargetUpVector(lCase.mRotation);
        KVyn& lFile = WriteAndOpenBlock(*lNode, true);
        Names const lNames = FieldNames(lFile);
        EXPECT_EQ(lCase.mWritten, HasWritervynmodel(lNames, "PostTargetRotation"));
        EXPECT_EQ(lCase.mWritten, HasWritervynmodel(lNames, "UpTargetRotation"));
        // The up node is named in every case: its field does not depend on the rotation beside it.
        EXPECT_EQ((Names{"Model::u"}), Strings(lFile, "UpVectorModel"));
        if (lCase.mWritten) {
            std::vector<double> const lValues = Doubles(lFile, "PostTargetRotation");
            EXPECT_EQ((std::vector<double>{lCase.mRotation[0], lCase.mRotation[1], lCase.mRotation[2]}), lValues);
        }
        CloseFile();
    }
    // Without a target no rotation either.
    KVynNode* lFree = AddNode("free");
    // (0, 90, 0) was written in the last case above, so here the missing target is what keeps it
    // out.
    lFree->SetPostTargetRotation(KVynVector4(0, 90, 0, 0));
    EXPECT_FALSE(HasWritervynmodel(FieldNames(WriteAndOpenBlock(*lFree, true)), "PostTargetRotation"));
}

// ---- Animated channels and user properties

TEST_F(ModelWriting, Version5ListsAnimatedChannelsAndUserProperties) {
    // Follows property names through three spellings: the two animated lists, the "UserProperty"
    // blocks, and the names found after reading back.
    KVynNode* lNode = AddNode("n");
    // The light brings the intensity channel, which the node's own channels do not include.
    lNode->SetNodeAttribute(mSource.CreateKVynLight());
    struct Property {
        char const* mName;
        char const* mType;
        // "Loose" is animatable like the others but not a user property, so it must show up
        // neither in the animated lists nor as a "UserProperty" block.
        bool mUser;
    } const kProperties[] = {
        {"Weight (Real)", "Real", true},
        // The reader gives vectors back without a suffix: the name keeps it.
        {"Dir (Vector)", "Vector", true},
        {"Amount (Word)", "Real", true},
        {"Loose", "Integer", false},
    };
    for (Property const& lEntry : kProperties) {
        KVynUserProperty* lProperty = mSource.CreateKVynUserProperty(lEntry.mName, lEntry.mType, "");
        ASSERT_NE(nullptr, lProperty);
        lProperty->ModifyFlag(KVynUserProperty::kAnimatable, true);
        lProperty->ModifyFlag(KVynUserProperty::kUser, lEntry.mUser);
        lNode->AddProperty(lProperty);
        // Infinite limits are left out.
        if (std::string(lEntry.mName) == "Weight (Real)")
            lProperty->SetLimits(0.0, 2.0);
        else
            lProperty->SetLimits(-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity());
    }
    KVynTakeNode* lTake = lNode->CreateTakeNode("Take 001");
    // Intensity and visibility get a key each. Translation, rotation and scaling get none here and
    // are still expected in the lists.
    ASSERT_NE(nullptr, lTake);
    ASSERT_NE(nullptr, lTake->GetChannel(KVynTakeNode::eLightIntensity));
    vyntest::AddKey(lTake->GetChannel(KVynTakeNode::eLightIntensity), vyntest::Seconds(1), 50.0f);
    ASSERT_NE(nullptr, lTake->GetChannel(KVynTakeNode::eVisibility));
    vyntest::AddKey(lTake->GetChannel(KVynTakeNode::eVisibility), vyntest::Seconds(1), 0.0f);

    KVyn& lFile = WriteAndOpenBlock(*lNode, true);
    // The two lists run in parallel: entry 0 is "mTranslationProperty" here and "Lcl Translation"
    // there. User properties have the same name in both, cut short when the suffix equals the
    // type: "Weight (Real)" of type Real becomes "Weight", while "Amount (Word)" is also of type
    // Real and keeps its suffix.
    EXPECT_EQ((Names{"mTranslationProperty", "mRotationProperty", "mScalingProperty", "mVisibilityProperty",
                     "mIntensity", "Weight", "Dir", "Amount (Word)"}),
              Strings(lFile, "AnimatedProperty"));
    EXPECT_EQ((Names{"Lcl Translation", "Lcl Rotation", "Lcl Scaling", "Visibility", "Intensity", "Weight", "Dir",
                     "Amount (Word)"}),
              Strings(lFile, "Animated"));
    ASSERT_EQ(3, lFile.FieldGetInstanceCount("UserProperty"));
    Names lNames;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(lFile.FieldReadBegin("UserProperty", i));
        ASSERT_TRUE(lFile.FieldReadBlockBegin());
        lNames.push_back(lFile.FieldReadC("Name"));
        Names const lFields = FieldNames(lFile);
        // Only "Weight (Real)" has finite limits, 0 and 2, and it is the first block. The other
        // two have infinite ones and so neither field.
        EXPECT_EQ(i == 0, HasWritervynmodel(lFields, "Min"));
        EXPECT_EQ(i == 0, HasWritervynmodel(lFields, "Max"));
        if (i == 0) {
            EXPECT_STREQ("Real", lFile.FieldReadC("Type"));
            EXPECT_STREQ("Weight (Real)", lFile.FieldReadC("Label"));
            EXPECT_EQ(2.0, lFile.FieldReadD("Max"));
        }
        lFile.FieldReadBlockEnd();
        lFile.FieldReadEnd();
    }
    // Differs from the animated lists in one name: "Dir" is listed there without its suffix but
    // keeps it here.
    EXPECT_EQ((Names{"Weight", "Dir (Vector)", "Amount (Word)"}), lNames);
    CloseFile();

    // The reader adds back exactly what came off.
    ReadBack(WriteFile(true, true, [&](KVynWriterVynCommon& w) { w.WriteKVynNode(*lNode); }), true);
    KVynNode* lRead = ReadNode("Model::n");
    ASSERT_NE(nullptr, lRead);
    // The reader appends the type to scalar names, so "Weight" becomes "Weight (Real)" again and
    // "Amount (Word)" comes back as "Amount (Word) (Real)". The vector gets nothing appended and
    // is found under the name it was written with.
    for (char const* lName : {"Weight (Real)", "Dir (Vector)", "Amount (Word) (Real)"})
        EXPECT_NE(nullptr, lRead->FindPropertyByName(lName)) << lName;
}

// ---- Dispatch

template <class Writer>
class GeometryWatch : public vyntest::BlockWriter<Writer> {
public:
    using vyntest::BlockWriter<Writer>::BlockWriter;
    // Holds the last geometry writer reached and stays empty if none was. It is not reset here, so
    // the test clears it before each write.
    std::string mCalled;
    // The three overrides report success without writing anything, so empty meshes, nurbs and
    // patches can go through the dispatch without their own data mattering.
    bool WriteKVynMesh(KVynMesh&) override { return Note("Mesh"); }
    bool WriteKVynNurb(KVynNurb&) override { return Note("Nurb"); }
    bool WriteKVynPatch(KVynPatch&) override { return Note("Patch"); }

private:
    bool Note(char const* pKind) {
        mCalled = pKind;
        return true;
    }
};

// An attribute of a type no writer knows.
class UnknownAttribute : public KVynNodeAttribute {
public:
    using KVynNodeAttribute::KVynNodeAttribute;
    // A number that none of the dispatch's cases takes, so the node has to come out as "Null" like
    // one without an attribute.
    EAttributeType GetAttributeType() const override { return static_cast<EAttributeType>(11); }
};

// Writes a node for each kind of attribute in four ways, both layouts with option kAttributes on
// and off. An expected word starting with "=" names the geometry writer that must be called; other
// words are the "Type" field, and an empty one means that the field is missing.
TEST_F(ModelWriting, AttributeDispatchByTypeLayoutAndOption0) {
    enum Kind { kNone, kNull, kMarker, kSkeleton, kMesh, kNurb, kPatch, kCamera, kSwitcher, kLight, kOptical, kOther };
    struct Case {
        Kind mKind;
        char const* mType6On;   // "Type" word, or the geometry writer called
        // Switching the option off turns mesh, nurb and patch into "Null" and leaves the other
        // kinds as they were.
        char const* mType6Off;
        char const* mType5On;
        char const* mType5Off;
    } const kCases[] = {
        {kNone, "Null", "Null", "Null", "Null"},
        {kNull, "Null", "Null", "Null", "Null"},
        {kMarker, "Marker", "Marker", "Marker", "Marker"},
        {kSkeleton, "Limb", "Limb", "Limb", "Limb"},
        {kMesh, "=Mesh", "Null", "=Mesh", "Null"},
        {kNurb, "=Nurb", "Null", "=Nurb", "Null"},
        {kPatch, "=Patch", "Null", "=Patch", "Null"},
        {kCamera, "Camera", "Camera", "Camera", "Camera"},
        // Version 6 cannot say what a switcher is; version 5 gives it no type.
        {kSwitcher, "Null", "Null", "", ""},
        {kLight, "Light", "Light", "Light", "Light"},
        {kOptical, "Optical", "Optical", "Optical", "Optical"},
        {kOther, "Null", "Null", "Null", "Null"},
    };
    // Writers of the test's own, because the calls are recorded in overrides that the fixture's
    // writers do not have. They have no file of their own and borrow the fixture's below.
    GeometryWatch<KVynWriterVyn> lWriter5(mSource, mExporter);
    GeometryWatch<KVynWriterVyn6> lWriter6(mSource, mExporter);
    for (Case const& lCase : kCases) {
        KVynNode* lNode = AddNode(("k" + std::to_string(lCase.mKind)).c_str());
        // Keeps the two attributes made with new rather than by the manager. It lives for one turn
        // of the outer loop, while the node lives on in the source scene.
        std::unique_ptr<KVynNodeAttribute> lOwned;
        switch (lCase.mKind) {
            case kNone: break;
            case kNull: lNode->SetNodeAttribute(mSource.CreateKVynNull()); break;
            case kMarker: lNode->SetNodeAttribute(mSource.CreateKVynMarker()); break;
            case kSkeleton: {
                KVynSkeleton* lSkeleton = mSource.CreateKVynSkeleton();
                lSkeleton->SetSkeletonType(KVynSkeleton::eLimb);
                lNode->SetNodeAttribute(lSkeleton);
                break;
            }
            case kMesh: lNode->SetNodeAttribute(mSource.CreateKVynMesh()); break;
            case kNurb: lNode->SetNodeAttribute(mSource.CreateKVynNurb()); break;
            case kPatch: lNode->SetNodeAttribute(mSource.CreateKVynPatch()); break;
            case kCamera: lNode->SetNodeAttribute(mSource.CreateKVynCamera()); break;
            case kSwitcher: lOwned.reset(new KVynCameraSwitcher(mSource)); break;
            case kLight: lNode->SetNodeAttribute(mSource.CreateKVynLight()); break;
            case kOptical: lNode->SetNodeAttribute(mSource.CreateKVynOpticalReference()); break;
            case kOther: lOwned.reset(new UnknownAttribute(mSource)); break;
        }
        if (lOwned) lNode->SetNodeAttribute(lOwned.get());
        for (bool lVersion5 : {true, false}) {
            for (bool lOption : {true, false}) {
                char const* lExpected = lVersion5 ? (lOption ? lCase.mType5On : lCase.mType5Off)
                                                  : (lOption ? lCase.mType6On : lCase.mType6Off);
                SCOPED_TRACE(std::to_string(lCase.mKind) + (lVersion5 ? " v5 " : " v6 ") +
                             (lOption ? "on" : "off"));
                mWriteOptions->SetOption(KStreamOptionsVyn::kAttributes, lOption);
                lWriter5.mCalled.clear();
                lWriter6.mCalled.clear();
                // WriteFile opens the file with the fixture's writer. The lambda ignores the
                // writer it is handed and lends that writer's object layer to the recording one,
                // so the block lands in the same file.
                std::string const lPath = WriteFile(lVersion5, true, [&](KVynWriterVynCommon&) {
                    IVynObject* lLayer = lVersion5 ? mWriter5.GetObjectLayer() : mWriter6.GetObjectLayer();
                    if (lVersion5) {
                        lWriter5.Use(lLayer, mWriteOptions);
                        lWriter5.WriteKVynNode(*lNode);
                        // Takes the borrowed layer and options back before the lambda returns, so
                        // the recording writer does not hold on to a layer whose file is about to
                        // be done with.
                        lWriter5.Use(nullptr, nullptr);
                    } else {
                        lWriter6.Use(lLayer, mWriteOptions);
                        lWriter6.WriteKVynNode(*lNode);
                        lWriter6.Use(nullptr, nullptr);
                    }
                });
                std::string const lCalled = lVersion5 ? lWriter5.mCalled : lWriter6.mCalled;
                KVyn& lFile = OpenFile(lPath, lVersion5);
                // The version-6 frame names the same type as the block.
                if (!lVersion5 && lExpected[0] != '=') {
                    EXPECT_EQ(lExpected, Strings(lFile, "Model").at(1));
                }
                ASSERT_TRUE(lFile.FieldReadBegin("Model", 0));
                ASSERT_TRUE(lFile.FieldReadBlockBegin());
                // For the geometry kinds the "Type" word is not checked, as it would come from the
                // writer that was replaced. The other kinds must not have reached a geometry
                // writer at all.
                if (lExpected[0] == '=') {
                    EXPECT_EQ(lExpected + 1, lCalled);
                } else {
                    EXPECT_EQ("", lCalled);
                    // The empty default makes a missing field readable as "", which is what
                    // version 5 gives for a switcher.
                    EXPECT_STREQ(lExpected, lFile.FieldReadC("Type", ""));
                }
                lFile.FieldReadBlockEnd();
                lFile.FieldReadEnd();
                CloseFile();
            }
        }
        mWriteOptions->SetOption(KStreamOptionsVyn::kAttributes, true);
        // The node must let go of the attribute before lOwned deletes it at the end of this turn,
        // or it would be left pointing at freed memory.
        if (lOwned) lNode->SetNodeAttribute(nullptr);
    }
}

// ---- Scene information and thumbnails

TEST_F(ModelWriting, ThumbnailOnlyWithAPictureAndSceneInfoAroundIt) {
    // Covers no size set, and one size in each of the two formats: 64 * 64 * 3 is 12288 bytes and
    // 128 * 128 * 4 is 65536.
    struct Case {
        KVynThumbnail::EDataFormat mFormat;
        KVynThumbnail::EImageSize mSize;
        int mBytes;  // 0: no block
    } const kCases[] = {{KVynThumbnail::kRGB, KVynThumbnail::kNotSet, 0},
                        {KVynThumbnail::kRGB, KVynThumbnail::k64x64, 64 * 64 * 3},
                        {KVynThumbnail::kRGBA, KVynThumbnail::k128x128, 128 * 128 * 4}};
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mBytes);
        KVynSceneInfo* lInfo = mSource.CreateKVynSceneInfo();
        KVynThumbnail* lThumbnail = mSource.CreateKVynThumbnail();
        lThumbnail->SetDataFormat(lCase.mFormat);
        lThumbnail->SetSize(lCase.mSize);
        // The extra byte keeps the buffer from being empty when there is no picture; it is not
        // part of the image. Multiples of 7 cut to a byte repeat only after 256 steps, so a lost
        // or shifted byte shows in the comparison.
        std::vector<unsigned char> lPicture(static_cast<size_t>(lCase.mBytes) + 1);
        for (size_t i = 0; i < lPicture.size(); ++i) lPicture[i] = static_cast<unsigned char>(i * 7);
        if (lCase.mBytes) {
            ASSERT_TRUE(lThumbnail->SetThumbnailImage(lPicture.data()));
        }
        lInfo->SetSceneThumbnail(lThumbnail);
        lInfo->mTitle = "Title";
        lInfo->mAuthor = "Me";
        lInfo->mComment = "Long comment";
        for (bool lBinary : {true, false}) {
            std::string const lPath = WriteFile(true, lBinary, [&](KVynWriterVynCommon& w) {
                // The thumbnail is written once by itself and once inside the scene information.
                // The null information must add nothing, which the count of one "SceneInfo"
                // checks.
                EXPECT_TRUE(w.WriteThumbnail(lThumbnail));
                w.WriteSceneInfo(lInfo);
                w.WriteSceneInfo(nullptr);
            });
            KVyn& lFile = OpenFile(lPath, true);
            // Counts at the outer level, so the copy inside "SceneInfo" is not included. Without a
            // picture the call still returns true but leaves no block.
            EXPECT_EQ(lCase.mBytes ? 1 : 0, lFile.FieldGetInstanceCount("Thumbnail"));
            EXPECT_EQ(1, lFile.FieldGetInstanceCount("SceneInfo"));
            if (lCase.mBytes) {
                ASSERT_TRUE(lFile.FieldReadBegin("Thumbnail"));
                ASSERT_TRUE(lFile.FieldReadBlockBegin());
                EXPECT_EQ(100, lFile.FieldReadI("Version"));
                EXPECT_EQ(lCase.mSize, lFile.FieldReadI("Size"));
                ASSERT_TRUE(lFile.FieldReadBegin("ImageData"));
                // "ImageData" holds one value per byte in the binary and the text form alike, so
                // the count is the picture's size.
                EXPECT_EQ(lCase.mBytes, lFile.FieldReadGetCount());
                lFile.FieldReadEnd();
                lFile.FieldReadBlockEnd();
                lFile.FieldReadEnd();
            }
            CloseFile();

            // The reader takes the information back, picture and all.
            if (mReader.IsFileOpen()) mReader.FileClose();
            ASSERT_TRUE(mReader.FileOpen(lPath.c_str()));
            // The scene information lies in the main section, which has to be opened before it can
            // be read.
            ASSERT_TRUE(mReader.GetObjectLayer()->ProjectOpenMainSection());
            KVynSceneInfo* lBack = mReader.ReadSceneInfo();
            ASSERT_NE(nullptr, lBack);
            EXPECT_EQ("Title", std::string(lBack->mTitle.ToChars()));
            EXPECT_EQ("Me", std::string(lBack->mAuthor.ToChars()));
            EXPECT_EQ("Long comment", std::string(lBack->mComment.ToChars()));
            KVynThumbnail* lPictureBack = lBack->GetSceneThumbnail();
            // The source had a thumbnail object in every case. Without a picture nothing was
            // written for it, so the reader gives back none.
            EXPECT_EQ(lCase.mBytes != 0, lPictureBack != nullptr);
            if (lPictureBack && lCase.mBytes) {
                // Must stop the test on a mismatch: the comparison below reads mBytes bytes from
                // the returned image and would run past a smaller one.
                ASSERT_EQ(lCase.mBytes, lPictureBack->GetSizeInBytes());
                EXPECT_TRUE(std::equal(lPicture.begin(), lPicture.begin() + lCase.mBytes,
                                       lPictureBack->GetThumbnailImage()));
            }
            // What was read belongs to the fixture's manager, while the original is destroyed
            // through mSource after both forms are done. Each is given back to the manager that
            // made it.
            mManager.DestroyKVynSceneInfo(lBack);
            mReader.FileClose();
        }
        mSource.DestroyKVynSceneInfo(lInfo);
    }
}

// ---- Round trip

TEST_F(ModelWriting, Version5NodeFieldsReadBackUnchanged) {
    // The child sits one level down and aims at a node outside its branch, so its parent and its
    // target both have to be found again by name.
    KVynNode* lParent = AddNode("p");
    KVynNode* lChild = AddNode("c", lParent);
    KVynNode* lTarget = AddNode("t");
    lChild->SetNodeAttribute(mSource.CreateKVynNull());
    // The default take's value: the version-5 layout keeps it there.
    lChild->SetDefaultVisibility(0.0);
    // Makes sure that the default value of 0 really hides the node, or the check after reading
    // would prove nothing.
    ASSERT_FALSE(lChild->GetVisibility());
    lChild->SetShadingMode(KVynNode::eTextureShading);
    lChild->mCullingType = 2;
    lChild->SetMultiLayer(false);
    lChild->SetMultiTakeMode(KVynNode::eMultiTake);
    lChild->SetTarget(lTarget);
    // Needs the target set above and a value that is a real turn; otherwise the field would be
    // left out and 45 could not come back.
    lChild->SetPostTargetRotation(KVynVector4(0, 45, 0, 0));
    lChild->SetDefaultT(KVynVector4(1, 2, 3, 0));
    lChild->SetDefaultS(KVynVector4(2, 2, 2, 0));
    for (bool lBinary : {true, false}) {
        SCOPED_TRACE(lBinary ? "binary" : "text");
        // Writes the whole tree from the root, since the parent and the target come back only if
        // their own blocks are in the file too.
        std::string const lPath =
            WriteFile(true, lBinary, [&](KVynWriterVynCommon& w) { w.WriteNode(*mSourceScene->GetRootNode()); });
        // A new manager and scene for each form, so nothing can be left over from the source or
        // from the binary turn.
        KVynSdkManager lManager;
        KVynImporter lImporter(lManager);
        KVynReaderVyn lReader(lManager, lImporter);
        KVynScene* lScene = lManager.CreateKVynScene();
        KStreamOptionsVyn* lOptions = KStreamOptionsVynCreate();
        ASSERT_TRUE(lReader.FileOpen(lPath.c_str()));
        EXPECT_TRUE(lReader.Read(*lScene, lOptions));
        lOptions->Destroy(0);
        KVynNode* lBack = lScene->GetRootNode()->FindChild("Model::c", true, false);
        ASSERT_NE(nullptr, lBack);
        // Stops here if the parent is missing, because the next line reads its name; the target is
        // guarded the same way below.
        ASSERT_NE(nullptr, lBack->GetParent());
        EXPECT_STREQ("Model::p", lBack->GetParent()->GetName());
        EXPECT_NE(nullptr, lBack->GetNull());
        EXPECT_FALSE(lBack->GetVisibility());
        EXPECT_EQ(KVynNode::eTextureShading, lBack->GetShadingMode());
        EXPECT_EQ(2, lBack->mCullingType);
        EXPECT_FALSE(lBack->GetMultiLayer());
        EXPECT_EQ(KVynNode::eMultiTake, lBack->GetMultiTakeMode());
        ASSERT_NE(nullptr, lBack->GetTarget());
        EXPECT_STREQ("Model::t", lBack->GetTarget()->GetName());
        EXPECT_EQ(45.0, lBack->GetPostTargetRotation()[1]);
        KVynVector4 lT, lS;
        lBack->GetDefaultT(lT);
        lBack->GetDefaultS(lS);
        EXPECT_EQ(1.0, lT[0]);
        EXPECT_EQ(3.0, lT[2]);
        EXPECT_EQ(2.0, lS[1]);
    }
}

// A node's default values are doubles, and the layout's property list
// holds doubles: they come back whole, also beside a take whose curves
// hold the same values as floats.
TEST_F(ModelWriting, Version6DefaultValuesKeepDoublePrecision) {
    // Values without an exact float form. 2.2 stored as a float comes back as about 2.20000005, an
    // error near 5e-8.
    KVynVector4 const lT(2.2, -2.2, 0.1, 0), lR(33.3, -12.7, 101.1, 0), lS(1.1, 0.7, 2.3, 0);
    KVynNode* lNode = AddNode("n");
    lNode->SetNodeAttribute(mSource.CreateKVynNull());
    lNode->SetDefaultT(lT);
    lNode->SetDefaultR(lR);
    lNode->SetDefaultS(lS);
    // The take has to exist and be made current first, because the visibility curve is fetched
    // from the node's current take.
    ASSERT_TRUE(mSourceScene->CreateTake("Take 001"));
    lNode->SetCurrentTakeNode("Take 001");
    KFCurve* lVisibility = lNode->GetCurrentTakeNode()->GetVisibility();
    ASSERT_NE(nullptr, lVisibility);
    vyntest::AddLinearKey(lVisibility, KTime(0), 1.0f);
    vyntest::AddLinearKey(lVisibility, KTime(46186158000LL), 0.0f);
    // The text form depends on how many digits are printed and the binary form on the width of the
    // stored value, so each can lose precision in its own way.
    for (int lMode : {0, 1}) {
        SCOPED_TRACE(lMode == 0 ? "text" : "binary");
        std::string const lPath = mDir.File("defaults" + std::to_string(lMode) + ".vyn");
        vyntest::WriteResult const lWrite = vyntest::WriteWithWriter(mSource, *mSourceScene, 6, lMode, lPath);
        ASSERT_TRUE(lWrite.Ok()) << lWrite.mText;
        KVynSdkManager lManager;
        KVynScene* lScene = lManager.CreateKVynScene();
        ASSERT_TRUE(vyntest::ReadWithReader(lManager, *lScene, lPath));
        // Here the node is found under its plain name, without the "Model::" prefix that the
        // version-5 tests need.
        KVynNode* lBack = lScene->GetRootNode()->FindChild("n", true, false);
        ASSERT_NE(nullptr, lBack);
        KVynVector4 t, r, s;
        lBack->GetDefaultT(t);
        lBack->GetDefaultR(r);
        lBack->GetDefaultS(s);
        for (int a = 0; a < 3; ++a) {
            // The tolerance leaves room for rounding in the last digits of a double but is far
            // below the 5e-8 that a detour through float would cost.
            EXPECT_NEAR(lT[a], t[a], 1e-12) << a;
            EXPECT_NEAR(lR[a], r[a], 1e-12) << a;
            EXPECT_NEAR(lS[a], s[a], 1e-12) << a;
        }
    }
}

}  // namespace
