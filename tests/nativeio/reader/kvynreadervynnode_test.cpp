// Models read into nodes: display settings, targets, child names, the
// attribute chosen by "Type", version-5 limits, pivots and user properties,
// the version-6 property list, default channel values, markers, nulls,
// skeletons, cameras and generic nodes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "attributes/kvyncamera.h"
#include "attributes/kvyncolor.h"
#include "attributes/kvyngenericnode.h"
#include "attributes/kvynmarker.h"
#include "attributes/kvynnull.h"
#include "attributes/kvynskeleton.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvenode.h"
#include "object/kproperty.h"
#include "scene/kvynnodelimits.h"
#include "scene/kvynpropertyhandler.h"
#include "scene/kvyntakenode.h"
#include "scene/kvynuserproperty.h"
#include "tests/support/nativewholeread.h"

using namespace vynsdk_400;
using vyntest::NativeBody;
using vyntest::WriteDefinitions;
using vyntest::WriteDoubles;
using vyntest::WriteField;
using vyntest::WriteInts;
using vyntest::WriteModel;
using vyntest::WriteObject;
using vyntest::WriteString;

namespace {

// Wraps a block as the one model of a whole file, reads it and finds the node by name. A test may
// call it repeatedly: mReader.mCalls then holds the calls of the latest read alone, which is why
// tests can compare the whole list each time.
struct NodeReading : vyntest::NativeWholeRead {
    // One model "Model::N" of the given block, read in either layout.
    KVynNode* ReadModel(NativeBody const& pBlock, bool pVersion6 = false, bool pBinary = true) {
        // Version 6 needs the type listed in the definitions and the model placed inside
        // "Objects"; version 5 has the model at the top level. The block itself is passed on
        // unchanged, so one body can be tried in both versions.
        bool lRead = Read(
            [&](KVyn& f) {
                if (pVersion6) {
                    WriteDefinitions(f, {"Model"});
                    WriteField(f, "Objects", NativeBody(), [&](KVyn& o) { WriteObject(o, "Model", "Model::N", "", pBlock); });
                } else {
                    WriteModel(f, "Model::N", pBlock);
                }
            },
            pVersion6, pBinary);
        // These checks do not stop the test, so a failed read can still return null. Callers
        // assert on the result before using it.
        EXPECT_TRUE(lRead);
        KVynNode* lNode = mReader.FindNode("Model::N");
        EXPECT_NE(nullptr, lNode);
        return lNode;
    }
};

// A "Channel" field of a default value, with child channels.
void WriteChannel(KVyn& pFile, char const* pName, double pDefault, NativeBody const& pChildren = NativeBody()) {
    // The channel's name is the field's value and its default goes into the block. Children are
    // nested in the same block, so a translation is written as "Transform" holding "T" holding
    // "X", "Y" and "Z".
    WriteField(
        pFile, "Channel", [&](KVyn& v) { v.FieldWriteC(pName); },
        [&](KVyn& b) {
            WriteDoubles(b, "Default", {pDefault});
            if (pChildren) pChildren(b);
        });
}

// Name and type are written first, then whatever pMore adds, such as "Value", "Min" or "Max".
// Without pMore the property has no value of its own and must take a default.
void WriteUserProperty(KVyn& pFile, char const* pName, char const* pType, NativeBody const& pMore = NativeBody()) {
    WriteField(pFile, "UserProperty", NativeBody(), [&](KVyn& b) {
        WriteString(b, "Name", pName);
        WriteString(b, "Type", pType);
        if (pMore) pMore(b);
    });
}

// Gives -1 both for a null node and for a node without an attribute, matching the -1 that
// AttributeTypeTable uses for "none".
int AttributeType(KVynNode* pNode) {
    return pNode && pNode->GetNodeAttribute() ? pNode->GetNodeAttribute()->GetAttributeType() : -1;
}

}  // namespace

// A model without a "Type" field becomes a mesh. That is different from an empty or unknown type
// word, which gives no attribute at all; see AttributeTypeTable.
TEST_F(NodeReading, EmptyModelDefaults) {
    for (bool lVersion6 : {false, true}) {
        for (bool lBinary : {true, false}) {
            SCOPED_TRACE(std::string(lVersion6 ? "version 6" : "version 5") + (lBinary ? " binary" : " text"));
            KVynNode* lNode = ReadModel(NativeBody(), lVersion6, lBinary);
            ASSERT_NE(nullptr, lNode);
            EXPECT_TRUE(lNode->GetVisibility());
            EXPECT_EQ(KVynNode::eHardShading, lNode->GetShadingMode()) << "not the node's own default";
            EXPECT_EQ(0, lNode->mCullingType);
            EXPECT_EQ(0u, lNode->GetChildNameCount());
            EXPECT_EQ(KVynNodeAttribute::eMesh, AttributeType(lNode));
            // In these call names "-" marks an attribute not yet attached to its node when its
            // reader ran, and "+" one already attached. The mark records an order that the other
            // readers here depend on.
            EXPECT_EQ((std::vector<std::string>{"Mesh-"}), mReader.mCalls) << "read, then attached";
            EXPECT_TRUE(lNode->GetMultiLayer());
            EXPECT_EQ(KVynNode::eOneTake, lNode->GetMultiTakeMode());
            KVynVector4 lRotation = lNode->GetPostTargetRotation();
            EXPECT_EQ(0.0, lRotation[0] + lRotation[1] + lRotation[2]);
            // Every property of the node is published.
            KVynPropertyHandler* lSet = lNode->GetPropertyHandler();
            ASSERT_NE(nullptr, lSet);
            // Walks the properties in the handler and asks the node for each one, so a property
            // that was created but not published is reported by name.
            for (int i = 0; i < lSet->GetPropertyCount(); ++i)
                EXPECT_NE(nullptr, lNode->GetProperty(lSet->GetProperty(i))) << lSet->GetProperty(i)->GetPropertyName();
        }
    }
}

TEST_F(NodeReading, ShadingCullingAndHiddenWords) {
    // The three words follow different rules. "Hidden" matches "true" in any letter case but needs
    // the exact length, so "Yes" and "TRUE " leave the node visible. "Shading" is one letter and
    // case matters: 'W' is wire frame, 'w' and the unknown 'X' fall back to hard shading.
    // "Culling" is matched exactly, so "cullingoncw" and "Culling" both give 0.
    struct Case {
        char const* mHidden;  // null: no field
        char mShading;        // 0: no field
        char const* mCulling;
        bool mVisible;
        KVynNode::EShadingMode mMode;
        // 0 is off, 1 counter-clockwise and 2 clockwise, judging by the words that give them.
        // Unknown words give 0 as well.
        int mCullingType;
    } const kCases[] = {
        {nullptr, 0, nullptr, true, KVynNode::eHardShading, 0},
        {"True", 'W', "CullingOff", false, KVynNode::eWireFrame, 0},
        {"tRUE", 'F', "CullingOnCCW", false, KVynNode::eFlatShading, 1},
        {"Yes", 'Y', "CullingOnCW", true, KVynNode::eLightShading, 2},
        {"False", 'T', "cullingoncw", true, KVynNode::eTextureShading, 0},
        {"", 'U', "Culling", true, KVynNode::eFullShading, 0},
        {"TRUE ", 'X', "", true, KVynNode::eHardShading, 0},
        {nullptr, 'w', nullptr, true, KVynNode::eHardShading, 0},
    };
    for (bool lBinary : {true, false}) {
        for (Case const& lCase : kCases) {
            SCOPED_TRACE(std::string(lCase.mHidden ? lCase.mHidden : "(none)") + " " +
                         (lCase.mShading ? std::string(1, lCase.mShading) : "(none)") + (lBinary ? " binary" : " text"));
            KVynNode* lNode = ReadModel(
                [&](KVyn& b) {
                    if (lCase.mHidden) WriteString(b, "Hidden", lCase.mHidden);
                    // Written as a character value and not a string; HostileValuesAreHarmless
                    // covers a string in its place.
                    if (lCase.mShading) WriteField(b, "Shading", [&](KVyn& v) { v.FieldWriteCH(lCase.mShading); });
                    if (lCase.mCulling) WriteString(b, "Culling", lCase.mCulling);
                },
                false, lBinary);
            ASSERT_NE(nullptr, lNode);
            EXPECT_EQ(lCase.mVisible, lNode->GetVisibility());
            EXPECT_EQ(lCase.mMode, lNode->GetShadingMode());
            EXPECT_EQ(lCase.mCullingType, lNode->mCullingType);
        }
    }
}

TEST_F(NodeReading, TargetsChildrenAndTakeSettings) {
    KVynNode* lNode = ReadModel([](KVyn& b) {
        // Neither target model is in this file. The reader just notes the wanted name together
        // with the node that asked for it.
        WriteString(b, "LookAtModel", "Model::Aim");
        WriteDoubles(b, "PostTargetRotation", {10, 20, 30});
        // Two of three components are given, so the last one has to be filled in.
        WriteDoubles(b, "UpTargetRotation", {0, 1});
        WriteString(b, "UpVectorModel", "Model::Up");
        WriteField(b, "Children", [](KVyn& v) {
            v.FieldWriteC("Model::A");
            v.FieldWriteC("Model::B");
            // An empty name ends the list, so "Model::After" is never added even though it is a
            // good name.
            v.FieldWriteC("");
            v.FieldWriteC("Model::After");
        });
        // Both settings are the opposite of what an empty model gets, multi-layer on and one take,
        // so the checks fail if either field is skipped.
        WriteInts(b, "MultiLayer", {0});
        WriteInts(b, "MultiTake", {1});
    });
    ASSERT_NE(nullptr, lNode);
    // The pending entry is keyed by the target's name and holds the node's pointer as an integer.
    // Look-at and up targets have separate tables, so the two links cannot be mixed up.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(lNode), mReader.mTargetArray.Get("Model::Aim"));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(lNode), mReader.mUpNodeArray.Get("Model::Up"));
    KVynVector4 lPost = lNode->GetPostTargetRotation();
    EXPECT_EQ(10.0, lPost[0]);
    EXPECT_EQ(30.0, lPost[2]);
    KVynVector4 lUp = lNode->GetTargetUpVector();
    EXPECT_EQ(1.0, lUp[1]);
    EXPECT_EQ(0.0, lUp[2]) << "a missing value reads as 0";
    ASSERT_EQ(2u, lNode->GetChildNameCount()) << "the list ends at the first empty name";
    EXPECT_STREQ("Model::B", lNode->GetChildName(1));
    EXPECT_FALSE(lNode->GetMultiLayer());
    EXPECT_EQ(KVynNode::eMultiTake, lNode->GetMultiTakeMode());
}

TEST_F(NodeReading, AttributeTypeTable) {
    // Type words are matched exactly: "null" in lower case, "Mesh" and "" all leave the node
    // without an attribute. A mesh comes from leaving the field out, not from naming it.
    struct Case {
        char const* mType;
        int mAttribute;  // -1: none
        int mKindDetail;  // marker or skeleton type; -1 not checked
        // The separate attribute readers that must have run, in order. Nulls, markers, skeletons
        // and optical references involve none of them. Lights and cameras are attached before
        // their reader runs, nurbs and patches after it.
        std::vector<std::string> mCalls;
    } const kCases[] = {
        {"Null", KVynNodeAttribute::eNull, -1, {}},
        {"Marker", KVynNodeAttribute::eMarker, KVynMarker::eStandard, {}},
        {"OpticalMarker", KVynNodeAttribute::eMarker, KVynMarker::eOptical, {}},
        {"IKEffector", KVynNodeAttribute::eMarker, KVynMarker::eIK_Effector, {}},
        {"FKEffector", KVynNodeAttribute::eMarker, KVynMarker::eFK_Effector, {}},
        {"Root", KVynNodeAttribute::eSkeleton, KVynSkeleton::eRoot, {}},
        {"Limb", KVynNodeAttribute::eSkeleton, KVynSkeleton::eLimb, {}},
        {"LimbNode", KVynNodeAttribute::eSkeleton, KVynSkeleton::eLimbNode, {}},
        {"Effector", KVynNodeAttribute::eSkeleton, KVynSkeleton::eEffector, {}},
        {"Nurb", KVynNodeAttribute::eNurb, -1, {"Nurb-"}},
        {"Patch", KVynNodeAttribute::ePatch, -1, {"Patch-"}},
        {"Light", KVynNodeAttribute::eLight, -1, {"Light+"}},
        {"Camera", KVynNodeAttribute::eCamera, -1, {"Camera+"}},
        {"Optical", KVynNodeAttribute::eOpticalReference, -1, {}},
        {"null", -1, -1, {}},
        {"Mesh", -1, -1, {}},
        {"", -1, -1, {}},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mType);
        KVynNode* lNode = ReadModel([&](KVyn& b) {
            WriteString(b, "Type", lCase.mType);
            // Added to each model to show whether user properties were read. The property is found
            // under "Weight (Real)", the written name with its type behind it.
            WriteUserProperty(b, "Weight", "Real");
        });
        ASSERT_NE(nullptr, lNode);
        EXPECT_EQ(lCase.mAttribute, AttributeType(lNode));
        EXPECT_EQ(lCase.mCalls, mReader.mCalls);
        // User properties come with an attached attribute only.
        EXPECT_EQ(lCase.mAttribute >= 0, lNode->FindPropertyByName("Weight (Real)") != nullptr);
        // The attribute type has been compared above, so these guards just pick the getter that
        // suits the case; for each row at most one of the two blocks runs.
        if (lCase.mKindDetail >= 0 && lNode->GetMarker()) {
            EXPECT_EQ(lCase.mKindDetail, lNode->GetMarker()->GetType());
        }
        if (lCase.mKindDetail >= 0 && lNode->GetSkeleton()) {
            EXPECT_EQ(lCase.mKindDetail, lNode->GetSkeleton()->GetSkeletonType());
        }
        // None of these models has a texture, so nothing may be left waiting for one.
        EXPECT_EQ(0, mReader.mTexturePendingArray.GetCount());
    }
}

TEST_F(NodeReading, SkeletonAndNullSizes) {
    // "Size" has two meanings. Directly in a "LimbNode" model it is scaled by 100, so 0.5 becomes
    // 50. Inside "Properties" it is taken as it stands, so 0.5 stays 0.5. A "Root" ignores the
    // model's own field and keeps the default, but does take the one from "Properties".
    struct Case {
        char const* mType;
        NativeBody mBody;
        double mSize;
    } const kCases[] = {
        {"LimbNode", [](KVyn& b) { WriteDoubles(b, "Size", {0.5}); }, 50.0},
        {"LimbNode",
         [](KVyn& b) {
             // The model's value would give 25. The expected 0.5 therefore proves both that
             // "Properties" wins and that its value is not scaled.
             WriteDoubles(b, "Size", {0.25});
             WriteField(b, "Properties", NativeBody(), [](KVyn& p) { WriteDoubles(p, "Size", {0.5}); });
         },
         0.5},
        // A "Properties" block without "Size" still rules out the model's.
        {"LimbNode",
         [](KVyn& b) {
             WriteDoubles(b, "Size", {0.25});
             // This block holds a colour alone. The expected size is the skeleton's default, not
             // the 25 that the model's field would give.
             WriteField(b, "Properties", NativeBody(), [](KVyn& p) { WriteDoubles(p, "Color", {1, 0, 0}); });
         },
         KVynSkeleton::GetLimbNodeSizeDefaultValue()},
        {"Root", [](KVyn& b) { WriteDoubles(b, "Size", {0.5}); }, KVynSkeleton::GetLimbNodeSizeDefaultValue()},
        {"Root", [](KVyn& b) { WriteField(b, "Properties", NativeBody(), [](KVyn& p) { WriteDoubles(p, "Size", {7}); }); },
         7.0},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mType);
        KVynNode* lNode = ReadModel([&](KVyn& b) {
            WriteString(b, "Type", lCase.mType);
            lCase.mBody(b);
        });
        ASSERT_NE(nullptr, lNode);
        ASSERT_NE(nullptr, lNode->GetSkeleton());
        EXPECT_DOUBLE_EQ(lCase.mSize, lNode->GetSkeleton()->GetLimbNodeSize());
    }

    KVynNode* lLimb = ReadModel([](KVyn& b) {
        WriteString(b, "Type", "Limb");
        WriteDoubles(b, "LimbLength", {2.5});
        // Three components are written, and the alpha that the file does not give must come out as
        // 1.
        WriteField(b, "Properties", NativeBody(), [](KVyn& p) { WriteDoubles(p, "Color", {0.25, 0.5, 0.75}); });
    });
    ASSERT_NE(nullptr, lLimb->GetSkeleton());
    EXPECT_DOUBLE_EQ(2.5, lLimb->GetSkeleton()->GetLimbLength());
    KVynColor lColor = lLimb->GetSkeleton()->GetLimbNodeColor();
    EXPECT_DOUBLE_EQ(0.5, lColor.mGreen);
    EXPECT_DOUBLE_EQ(1.0, lColor.mAlpha);

    // A null reads its size from "Properties" unscaled, like the skeletons above.
    KVynNode* lNull = ReadModel([](KVyn& b) {
        WriteString(b, "Type", "Null");
        WriteField(b, "Properties", NativeBody(), [](KVyn& p) { WriteDoubles(p, "Size", {12}); });
    });
    ASSERT_NE(nullptr, lNull->GetNull());
    EXPECT_DOUBLE_EQ(12.0, lNull->GetNull()->GetSize());
}

TEST_F(NodeReading, Version5LimitsTakeEveryDefault) {
    // One field is present in the block, and every other limit must still be set to its default.
    // Minimum and maximum are equal: 0 for translation and 1 for scaling.
    KVynNode* lNode = ReadModel([](KVyn& b) {
        WriteString(b, "Type", "Null");
        WriteField(b, "Limits", NativeBody(), [](KVyn& l) { WriteInts(l, "TEnable", {1}); });
    });
    ASSERT_NE(nullptr, lNode);
    KVynNodeLimits& lLimits = lNode->GetLimits();
    EXPECT_TRUE(lLimits.GetEnable(KVynNodeLimits::kTranslation));
    EXPECT_FALSE(lLimits.GetEnable(KVynNodeLimits::kRotation));
    for (KVynNodeLimits::ELimitType lType : {KVynNodeLimits::kTranslation, KVynNodeLimits::kScaling}) {
        // The neutral scale is 1, so a default of 0 for all limit types would be wrong for
        // scaling.
        double const lExpected = lType == KVynNodeLimits::kScaling ? 1.0 : 0.0;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(lExpected, lLimits.GetMin(lType)[i]);
            EXPECT_EQ(lExpected, lLimits.GetMax(lType)[i]);
        }
    }
    EXPECT_EQ(1.0, lLimits.GetAxisLength());
    // Euler is the value for an absent "RType". The second model writes 0 and gets the spheric
    // type, so absent and 0 must not be treated alike.
    EXPECT_EQ(KVynNodeLimits::kRotationEuler, lLimits.GetRotationType());
    EXPECT_TRUE(lLimits.GetAuto(KVynNodeLimits::kRotation));

    // Each field sets one component and leaves the rest at their defaults: "SXMin" changes the X
    // minimum of scaling to 0.5 while Y stays at 1, and "TZMax" changes the Z maximum of
    // translation.
    KVynNode* lSet = ReadModel([](KVyn& b) {
        WriteString(b, "Type", "Null");
        WriteField(b, "Limits", NativeBody(), [](KVyn& l) {
            WriteDoubles(l, "SXMin", {0.5});
            WriteDoubles(l, "TZMax", {4});
            WriteDoubles(l, "AxisLen", {3});
            WriteInts(l, "RType", {0});
        });
    });
    KVynNodeLimits& lRead = lSet->GetLimits();
    EXPECT_EQ(0.5, lRead.GetMin(KVynNodeLimits::kScaling)[0]);
    EXPECT_EQ(1.0, lRead.GetMin(KVynNodeLimits::kScaling)[1]);
    EXPECT_EQ(4.0, lRead.GetMax(KVynNodeLimits::kTranslation)[2]);
    EXPECT_EQ(3.0, lRead.GetAxisLength());
    EXPECT_EQ(KVynNodeLimits::kRotationSpheric, lRead.GetRotationType());
}

TEST_F(NodeReading, Version5PivotsAndTheirOption) {
    // "Package" fills the source pivot set and "File" the destination set. Each block carries
    // different numbers and different fields, so a swap of the two sets would show. The body is
    // kept in a variable because it is read twice, with the pivot option on and then off.
    auto lBody = [](KVyn& b) {
        WriteString(b, "Type", "Null");
        WriteField(b, "Pivots", NativeBody(), [](KVyn& p) {
            WriteInts(p, "Version", {100});
            WriteField(p, "Package", NativeBody(), [](KVyn& s) {
                WriteInts(s, "PivotEnabled", {0});
                WriteDoubles(s, "TranslationOffset", {1, 2, 3});
                WriteDoubles(s, "ScalingPivot", {4, 5, 6});
            });
            WriteField(p, "File", NativeBody(), [](KVyn& s) {
                // Any non-zero number seems odd for a flag, but 5 must count as enabled, while the
                // 0 in the other block gives the reference state.
                WriteInts(s, "PivotEnabled", {5});
                WriteDoubles(s, "RotationPivot", {7, 8, 9});
                WriteDoubles(s, "PreRotation", {10, 0, 0});
                WriteDoubles(s, "PostRotation", {0, 11, 0});
            });
        });
    };
    KVynNode* lNode = ReadModel(lBody);
    ASSERT_NE(nullptr, lNode);
    // Starts at the state that is not expected, so a getter that wrote nothing would fail the
    // first check. After that check it holds the reference state, which serves the second one in
    // the same way.
    KVynNode::EPivotState lState = KVynNode::kPivotActive;
    lNode->GetPivotState(KVynNode::kSourcePivotSet, lState);
    EXPECT_EQ(KVynNode::kPivotReference, lState);
    lNode->GetPivotState(KVynNode::kDestinationPivotSet, lState);
    EXPECT_EQ(KVynNode::kPivotActive, lState);
    // The field "TranslationOffset" of the file is read back as the rotation offset of the node.
    EXPECT_EQ(2.0, lNode->GetRotationOffset(KVynNode::kSourcePivotSet)[1]);
    EXPECT_EQ(6.0, lNode->GetScalingPivot(KVynNode::kSourcePivotSet)[2]);
    EXPECT_EQ(9.0, lNode->GetRotationPivot(KVynNode::kDestinationPivotSet)[2]);
    EXPECT_EQ(10.0, lNode->GetPreRotation(KVynNode::kDestinationPivotSet)[0]);
    EXPECT_EQ(11.0, lNode->GetPostRotation(KVynNode::kDestinationPivotSet)[1]);

    // From here on the reader must skip the pivots. The same block is read again, so any
    // difference comes from the option.
    mOptions->SetOption(KStreamOptionsVyn::kPivots, false);
    KVynNode* lUntouched = ReadModel(lBody);
    KVynNode::EPivotState lFresh = KVynNode::kPivotActive;
    // A newly made node supplies the expected state, which keeps the test free of an assumption
    // about what that default is.
    mManager.CreateKVynNode("Fresh")->GetPivotState(KVynNode::kSourcePivotSet, lFresh);
    lUntouched->GetPivotState(KVynNode::kSourcePivotSet, lState);
    EXPECT_EQ(lFresh, lState);
    // The same getter gave 2 while the option was on.
    EXPECT_EQ(0.0, lUntouched->GetRotationOffset(KVynNode::kSourcePivotSet)[1]);
}

TEST_F(NodeReading, Version5UserPropertiesNamesAndDefaults) {
    // The type is added to the name in brackets, as in "Weight (Real)", except for vectors, which
    // keep the bare name. The type word is matched in any letter case, so "vECTOR" counts as a
    // vector too.
    KVynNode* lNode = ReadModel([](KVyn& b) {
        WriteString(b, "Type", "Null");
        WriteUserProperty(b, "Weight", "Real", [](KVyn& p) {
            WriteDoubles(p, "Value", {2.5});
            WriteDoubles(p, "Min", {-1});
            WriteDoubles(p, "Max", {10});
        });
        WriteUserProperty(b, "Aim", "Vector", [](KVyn& p) { WriteDoubles(p, "Value", {1, 2, 3}); });
        WriteUserProperty(b, "Up", "vECTOR");
        // A 7 must read as true; for this flag any such non-zero value will do, unlike the mesh's
        // closed flags, which want exactly 1.
        WriteUserProperty(b, "On", "Bool", [](KVyn& p) { WriteInts(p, "Value", {7}); });
        WriteUserProperty(b, "Count", "Integer", [](KVyn& p) { WriteInts(p, "Value", {-4}); });
        WriteUserProperty(b, "Tint", "Color", [](KVyn& p) { WriteDoubles(p, "Value", {0.25, 0.5, 0.75}); });
        // No "Name" field at all: the property is still made, under the default name "UserProp"
        // with its type behind it.
        WriteField(b, "UserProperty", NativeBody(), [](KVyn& p) { WriteString(p, "Type", "Real"); });
        // An unknown type has no expected result of its own here. It stands last in the block to
        // show that the read still succeeds and the properties before it survive.
        WriteUserProperty(b, "Odd", "NoSuchType");
    });
    ASSERT_NE(nullptr, lNode);
    KVynUserProperty* lWeight = lNode->FindPropertyByName("Weight (Real)");
    ASSERT_NE(nullptr, lWeight);
    // A property from the file must be marked as the user's and as animatable, although the block
    // says neither.
    EXPECT_TRUE(lWeight->GetFlag(KVynUserProperty::kUser));
    EXPECT_TRUE(lWeight->GetFlag(KVynUserProperty::kAnimatable));
    double lValue = 0.0;
    lWeight->GetDefaultValue(lValue);
    EXPECT_DOUBLE_EQ(2.5, lValue);
    EXPECT_EQ(-1.0, lWeight->GetMinLimit());
    EXPECT_EQ(10.0, lWeight->GetMaxLimit());

    KVynUserProperty* lAim = lNode->FindPropertyByName("Aim");
    ASSERT_NE(nullptr, lAim) << "a vector keeps its bare name";
    EXPECT_NE(nullptr, lNode->FindPropertyByName("Up")) << "in any letter case";
    double lX = 0, lY = 0, lZ = 0;
    lAim->GetDefaultValue(lX, lY, lZ);
    EXPECT_EQ(3.0, lZ);
    // Without a "Max" field the limit is infinite, not 0, so the value 3 stays within it.
    EXPECT_TRUE(std::isinf(lAim->GetMaxLimit()));

    KVynUserProperty* lOn = lNode->FindPropertyByName("On (Bool)");
    ASSERT_NE(nullptr, lOn);
    bool lBool = false;
    lOn->GetDefaultValue(lBool);
    EXPECT_TRUE(lBool);
    KVynUserProperty* lCount = lNode->FindPropertyByName("Count (Integer)");
    ASSERT_NE(nullptr, lCount);
    int lInt = 0;
    lCount->GetDefaultValue(lInt);
    EXPECT_EQ(-4, lInt);
    KVynUserProperty* lTint = lNode->FindPropertyByName("Tint (Color)");
    ASSERT_NE(nullptr, lTint);
    KVynColor lColor;
    lTint->GetDefaultValue(lColor);
    EXPECT_DOUBLE_EQ(0.5, lColor.mGreen);
    EXPECT_NE(nullptr, lNode->FindPropertyByName("UserProp (Real)")) << "the default name";
}

TEST_F(NodeReading, Version5ChannelDefaultsReachTheProperties) {
    // The two user properties carry no "Value", so 4.5 and 7, 8, 9 can come from the channels
    // alone. A channel finds its property by the published name, which is why one says "Weight
    // (Real)" and the other plain "Aim".
    KVynNode* lNode = ReadModel([](KVyn& b) {
        WriteString(b, "Type", "Null");
        WriteUserProperty(b, "Weight", "Real");
        WriteUserProperty(b, "Aim", "Vector");
        // The translation sits two levels down, under "Transform" and "T". The outer defaults of 0
        // must not replace the values of the children.
        WriteChannel(b, "Transform", 0, [](KVyn& t) {
            WriteChannel(t, "T", 0, [](KVyn& c) {
                WriteChannel(c, "X", 1);
                WriteChannel(c, "Y", 2);
                WriteChannel(c, "Z", 3);
            });
        });
        WriteChannel(b, "Weight (Real)", 4.5);
        WriteChannel(b, "Aim", 0, [](KVyn& c) {
            WriteChannel(c, "X", 7);
            WriteChannel(c, "Y", 8);
            WriteChannel(c, "Z", 9);
        });
    });
    ASSERT_NE(nullptr, lNode);
    KVynVector4 lT;
    lNode->GetDefaultT(lT);
    EXPECT_EQ(1.0, lT[0]);
    EXPECT_EQ(3.0, lT[2]);
    double lWeight = 0;
    ASSERT_NE(nullptr, lNode->FindPropertyByName("Weight (Real)"));
    lNode->FindPropertyByName("Weight (Real)")->GetDefaultValue(lWeight);
    EXPECT_DOUBLE_EQ(4.5, lWeight);
    double lX = 0, lY = 0, lZ = 0;
    lNode->FindPropertyByName("Aim")->GetDefaultValue(lX, lY, lZ);
    EXPECT_DOUBLE_EQ(8.0, lY);
}

TEST_F(NodeReading, MarkerColourAndEffectorReach) {
    // Without "Properties" the colour comes from the "Color" channel's
    // defaults; a missing component keeps the current one.
    KVynNode* lNode = ReadModel([](KVyn& b) {
        WriteString(b, "Type", "Marker");
        WriteChannel(b, "Visibility", 1);
        WriteChannel(b, "Color", 0, [](KVyn& c) {
            // "W" must not end up in any colour component: red comes from "X", and green and blue
            // have no channel here.
            WriteChannel(c, "W", 0.9);
            WriteChannel(c, "X", 0.2);
        });
    });
    ASSERT_NE(nullptr, lNode);
    ASSERT_NE(nullptr, lNode->GetMarker());
    // A newly made marker shows which green and blue a marker starts with, so the test does not
    // repeat those numbers.
    KVynColor const lFresh = mManager.CreateKVynMarker()->GetColor();
    KVynColor lColor = lNode->GetMarker()->GetColor();
    EXPECT_NEAR(0.2, lColor.mRed, 1e-6);
    EXPECT_DOUBLE_EQ(lFresh.mGreen, lColor.mGreen);
    EXPECT_DOUBLE_EQ(lFresh.mBlue, lColor.mBlue);

    KVynNode* lEffector = ReadModel([](KVyn& b) {
        WriteString(b, "Type", "IKEffector");
        WriteField(b, "Properties", NativeBody(), [](KVyn& p) {
            WriteInts(p, "Look", {3});
            WriteDoubles(p, "Size", {42});
            WriteDoubles(p, "Color", {0, 1, 0});
            WriteDoubles(p, "IKPivot", {1, 2, 3});
            WriteInts(p, "ShowLabel", {1});
        });
        // The reach stands in the model itself, outside "Properties", and must be read even though
        // the look, size, colour and pivot come from that block.
        WriteDoubles(b, "IKReachTranslation", {30});
    });
    KVynMarker* lMarker = lEffector->GetMarker();
    ASSERT_NE(nullptr, lMarker);
    EXPECT_EQ(KVynMarker::eSphere, lMarker->GetLook());
    EXPECT_EQ(42.0, lMarker->GetSize());
    EXPECT_EQ(1.0, lMarker->GetColor().mGreen);
    EXPECT_EQ(0.0, lMarker->GetColor().mRed);
    EXPECT_EQ(2.0, lMarker->GetIKPivot()[1]);
    EXPECT_TRUE(lMarker->GetShowLabel());
    EXPECT_NEAR(30.0, lMarker->GetDefaultIKReachTranslation(), 1e-4);
    EXPECT_NE(nullptr, lMarker->GetPropertyHandler()->FindPropertyByName("IK Reach Translation"));
    // No rotation reach is written in the file, yet its property must exist on an effector just
    // like the translation one.
    EXPECT_NE(nullptr, lMarker->GetPropertyHandler()->FindPropertyByName("IK Reach Rotation"));
}

TEST_F(NodeReading, CamerasKeepTheirStoredValuesAfterTheirAttach) {
    // Version 5: the camera is attached before its reader, and its channels
    // then follow the properties the reader filled.
    mReader.mOnCamera = [](KVynCamera& pCamera) {
        KArrayTemplate<KProperty*> lList;
        pCamera.GetNode()->FillPropertyList(&lList);
        for (int i = 0; i < lList.GetCount(); ++i)
            if (lList[i] && std::string(lList[i]->GetPropertyName()) == "FieldOfView") lList[i]->SetDouble(33.3);
    };
    KVynNode* lNode = ReadModel([](KVyn& b) { WriteString(b, "Type", "Camera"); });
    ASSERT_NE(nullptr, lNode);
    ASSERT_NE(nullptr, lNode->GetCamera());
    EXPECT_EQ((std::vector<std::string>{"Camera+"}), mReader.mCalls);
    // The getter reads the channel, while the hook changed the property. The value 33.3 arrives
    // here only if the channel is brought up to date after the reader has run.
    EXPECT_NEAR(33.3, lNode->GetCamera()->GetDefaultFieldOfView(), 1e-4);
    // Cleared so that the version-6 half gets its 33.3 from the file and not from the hook.
    mReader.mOnCamera = nullptr;

    // Version 6: the property list after the attach, the double kept.
    KVynNode* lSix = ReadModel(
        [](KVyn& b) {
            WriteString(b, "Type", "Camera");
            WriteField(b, "Properties60", NativeBody(), [](KVyn& p) {
                // A listed property is its name, its type, a flag word and then its values: one
                // double for the field of view, three for the translation.
                WriteField(p, "Property", [](KVyn& v) {
                    v.FieldWriteC("FieldOfView");
                    v.FieldWriteC("FieldOfView");
                    v.FieldWriteC("A+");
                    v.FieldWriteD(33.3);
                });
                WriteField(p, "Property", [](KVyn& v) {
                    v.FieldWriteC("Lcl Translation");
                    v.FieldWriteC("Lcl Translation");
                    v.FieldWriteC("A+");
                    v.FieldWriteD(1);
                    v.FieldWriteD(2);
                    v.FieldWriteD(3);
                });
            });
        },
        true);
    ASSERT_NE(nullptr, lSix);
    ASSERT_NE(nullptr, lSix->GetCamera());
    EXPECT_NEAR(33.3, lSix->GetCamera()->GetDefaultFieldOfView(), 1e-4);
    KArrayTemplate<KProperty*> lList;
    lSix->FillPropertyList(&lList);
    // Guards against an empty search: without it, a list that lacks "FieldOfView" would pass
    // because the comparison never runs.
    bool lFound = false;
    for (int i = 0; i < lList.GetCount(); ++i) {
        if (lList[i] && std::string(lList[i]->GetPropertyName()) == "FieldOfView") {
            // Compared exactly, while the camera's own getter above is allowed a difference of
            // 1e-4. The stored double must not be overwritten by a value that has been through the
            // channel.
            EXPECT_EQ(33.3, lList[i]->AsDouble()) << "the property keeps the double";
            lFound = true;
        }
    }
    EXPECT_TRUE(lFound);
    KVynVector4 lT;
    lSix->GetDefaultT(lT);
    EXPECT_EQ(2.0, lT[1]);
}

TEST_F(NodeReading, Version6GenericNodesMakeEveryListedProperty) {
    // Read is called directly because ReadModel writes models and nothing else. The object type
    // has to appear in the definitions as well as in "Objects".
    ASSERT_TRUE(Read(
        [](KVyn& f) {
            WriteDefinitions(f, {"GenericNode"});
            WriteField(f, "Objects", NativeBody(), [](KVyn& o) {
                WriteObject(o, "GenericNode", "Extra", "", [](KVyn& b) {
                    WriteInts(b, "Version", {100});
                    WriteField(b, "Properties60", NativeBody(), [](KVyn& p) {
                        WriteField(p, "Property", [](KVyn& v) {
                            // "Gain" is not a property the test set up anywhere before the read,
                            // so finding it afterwards means the list itself created it.
                            v.FieldWriteC("Gain");
                            v.FieldWriteC("double");
                            v.FieldWriteC("");
                            v.FieldWriteD(0.75);
                        });
                    });
                });
            });
        },
        true));
    ASSERT_EQ(1, mScene->GetGenericNodeCount());
    KVynGenericNode* lNode = mScene->GetGenericNode(0);
    KProperty* lGain = lNode->GetPropertyHandler()->FindPropertyByName("Gain");
    ASSERT_NE(nullptr, lGain);
    EXPECT_EQ(0.75, lGain->AsDouble());
    EXPECT_NE(nullptr, lNode->GetProperty(lGain)) << "published";
}

TEST_F(NodeReading, HostileValuesAreHarmless) {
    // Each field has the wrong type, no values, no block or a number outside its range. What
    // counts is that ReadModel succeeds and that good fields later in the same model are still
    // read.
    KVynNode* lNode = ReadModel([](KVyn& b) {
        WriteString(b, "Type", "Limb");
        // The smallest int, spelled this way because 2147483648 does not fit an int as a literal.
        WriteInts(b, "MultiTake", {-2147483647 - 1});
        // An empty string where a single letter is expected, so there is no first character to
        // take.
        WriteField(b, "Shading", [](KVyn& v) { v.FieldWriteC(""); });
        WriteField(b, "Children", NativeBody());
        WriteField(b, "Limits", NativeBody(), [](KVyn& l) {
            WriteInts(l, "RType", {123456});
            WriteInts(l, "RClampType", {-9});
            WriteDoubles(l, "AxisLen", {NAN});
        });
        // A value but no block, where the reader expects a block with pivot sets; the next line
        // does the same to a user property.
        WriteField(b, "Pivots", [](KVyn& v) { v.FieldWriteI(3); });
        WriteField(b, "UserProperty", [](KVyn& v) { v.FieldWriteI(3); });
        // The user properties follow all the bad fields, and the check below looks for the last of
        // them, P999. The 500 channels after them match no property.
        for (int i = 0; i < 1000; ++i) WriteUserProperty(b, ("P" + std::to_string(i)).c_str(), "Real");
        for (int i = 0; i < 500; ++i) WriteChannel(b, ("C" + std::to_string(i)).c_str(), i);
    });
    ASSERT_NE(nullptr, lNode);
    EXPECT_EQ(0u, lNode->GetChildNameCount());
    EXPECT_NE(nullptr, lNode->FindPropertyByName("P999 (Real)"));
}
