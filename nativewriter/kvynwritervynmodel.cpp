// The "Model" blocks of both layouts: the walk over the node tree, the
// block frame and its fields in each layout's order, and the scene
// information and thumbnail blocks the summary borrows.
#include <cmath>
#include <limits>
#include <vector>

#include "attributes/kvyncamera.h"
#include "attributes/kvyncolor.h"
#include "attributes/kvynmarker.h"
#include "attributes/kvynskeleton.h"
#include "curves/kfcurvenode.h"
#include "kernel/math/kvynvector4.h"
#include "kernel/vyn/kvynfieldwriters.h"
#include "nativeio/ivynobject.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "nativeio/reader/kvynsummaryblocks.h"
#include "nativewriter/kvynnodewalk.h"
#include "nativewriter/kvynwritervyncommon.h"
#include "object/kdatatype.h"
#include "object/kproperty.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodeattribute.h"
#include "scene/kvynnodelimits.h"
#include "scene/kvyntakenode.h"
#include "scene/kvynuserproperty.h"

namespace vynsdk_400 {

namespace {

const int kModelVersion6 = 231;
const int kModelVersion5 = 194;
const int kPivotsVersion = 100;


// Whether a rotation triple differs from no rotation: some component off
// zero, and not every component a half turn (modulo whole turns), which
// also leaves the orientation as it was.
bool RotationWorthWriting(KVynVector4 const& pRotation) {
    double const kEpsilon = 1e-6;
    bool lNonZero = false;
    for (int i = 0; i < 3; ++i) lNonZero = lNonZero || std::fabs(pRotation[i]) > kEpsilon;
    if (!lNonZero) return false;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(std::fabs(std::fmod(pRotation[i], 360.0)) - 180.0) > kEpsilon) return true;
    }
    return false;
}

// The type word of the version-6 block frame, as the block's "Type": the
// attribute's, the skeleton effector under its own word, and "Null" where
// there is none or the geometry is left out (option 0 off).
KString FrameTypeName(KVynNode& pNode, bool pAttributes) {
    if (!pAttributes && pNode.GetGeometry()) return KString("Null");
    if (KVynSkeleton* lSkeleton = pNode.GetSkeleton()) {
        if (lSkeleton->GetSkeletonType() == KVynSkeleton::eEffector) return KString("Effector");
    }
    KString lName = pNode.GetTypeName();
    if (lName.IsEmpty()) lName = "Null";
    return lName;
}

// One pivot set in the block the reader takes for it.
void WritePivotSet(IVynObject& pFile, KVynNode& pNode, char const* pName, KVynNode::EPivotSet pSet) {
    pFile.FieldWriteBegin(pName);
    pFile.FieldWriteBlockBegin();
    KVynNode::EPivotState lState = KVynNode::kPivotActive;
    pNode.GetPivotState(pSet, lState);
    WriteIntField(pFile, "PivotEnabled", lState == KVynNode::kPivotActive ? 1 : 0);
    WriteXYZField(pFile, "TranslationOffset", pNode.GetRotationOffset(pSet));
    WriteXYZField(pFile, "RotationPivot", pNode.GetRotationPivot(pSet));
    WriteXYZField(pFile, "PreRotation", pNode.GetPreRotation(pSet));
    WriteXYZField(pFile, "PostRotation", pNode.GetPostRotation(pSet));
    WriteXYZField(pFile, "ScalingPivot", pNode.GetScalingPivot(pSet));
    pFile.FieldWriteBlockEnd();
    pFile.FieldWriteEnd();
}

// The version-5 "Pivots" block: without it the reader rebuilds the source
// set's pre- and post-rotation from the limits alone.
void WritePivots(IVynObject& pFile, KVynNode& pNode) {
    pFile.FieldWriteBegin("Pivots");
    pFile.FieldWriteBlockBegin();
    WriteIntField(pFile, "Version", kPivotsVersion);
    WritePivotSet(pFile, pNode, "Package", KVynNode::kSourcePivotSet);
    WritePivotSet(pFile, pNode, "File", KVynNode::kDestinationPivotSet);
    pFile.FieldWriteBlockEnd();
    pFile.FieldWriteEnd();
}

// The user properties the version-5 block lists and describes: those the
// file's user made (flag 2).
bool IsListedUserProperty(KVynUserProperty* pProperty) {
    return pProperty && pProperty->GetFlag(KVynUserProperty::kUser);
}

// The property's default value, which the reader takes from "Value": the
// default take's channels carry it only while the property is animatable.
void WriteUserPropertyValue(IVynObject& pFile, KVynUserProperty& pProperty) {
    switch (pProperty.GetPropertyType()) {
        case KVynUserProperty::kBool: {
            bool lValue = false;
            pProperty.GetDefaultValue(lValue);
            WriteIntField(pFile, "Value", lValue ? 1 : 0);
            break;
        }
        case KVynUserProperty::kReal: {
            double lValue = 0.0;
            pProperty.GetDefaultValue(lValue);
            WriteDoubleField(pFile, "Value", lValue);
            break;
        }
        case KVynUserProperty::kInteger: {
            int lValue = 0;
            pProperty.GetDefaultValue(lValue);
            WriteIntField(pFile, "Value", lValue);
            break;
        }
        case KVynUserProperty::kColor: {
            KVynColor lColor;
            pProperty.GetDefaultValue(lColor);
            WriteXYZField(pFile, "Value", KVynVector4(lColor.mRed, lColor.mGreen, lColor.mBlue, 0.0));
            break;
        }
        case KVynUserProperty::kVector: {
            double lX = 0.0, lY = 0.0, lZ = 0.0;
            pProperty.GetDefaultValue(lX, lY, lZ);
            WriteXYZField(pFile, "Value", KVynVector4(lX, lY, lZ, 0.0));
            break;
        }
        default: break;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// The walk

bool KVynWriterVynCommon::WriteNode(KVynNode& pNode) {
    ModelProgressStep();
    KVynVisitDescendants(pNode, [&](KVynNode& pChild) {
        // Errors are sticky: once one is held nothing more reaches the file.
        if (mObject && mObject->GetLastErrorID() != -1) return false;
        WriteKVynNode(pChild);
        ModelProgressStep();
        return true;
    });
    return true;
}

// ---------------------------------------------------------------------------
// One block

bool KVynWriterVynCommon::WriteKVynNode(KVynNode& pNode) {
    if (!mObject) return false;
    // A token error this node's data causes is reported under its name,
    // and only while its block is written.
    KString const lOuterName(GetCurrentObjectName());
    SetCurrentObjectName(pNode.GetName());
    WriteKVynNodeBegin(pNode);
    WriteKVynNodeParameters(pNode);
    if (Is5()) {
        WriteKVynNodeDefaultAttributes(pNode);
        WriteKVynNodeChildrenList(pNode);
    }
    WriteKVynNodeEnd(pNode);
    // A failed field stays the first error: the name goes back only while
    // none is held.
    if (mObject->GetLastErrorID() == -1) SetCurrentObjectName(lOuterName.ToChars());
    return true;
}

bool KVynWriterVynCommon::WriteKVynNodeBegin(KVynNode& pNode) {
    if (!mObject) return false;
    mObject->FieldWriteBegin("Model");
    mObject->FieldWriteC(pNode.GetName());
    if (Is6()) {
        bool const lAttributes = !mCurrentOptions || mCurrentOptions->GetOption(KStreamOptionsVyn::kAttributes);
        mObject->FieldWriteC(FrameTypeName(pNode, lAttributes).ToChars());
    }
    mObject->FieldWriteBlockBegin();
    return true;
}

bool KVynWriterVynCommon::WriteKVynNodeEnd(KVynNode&) {
    if (!mObject) return false;
    mObject->FieldWriteBlockEnd();
    mObject->FieldWriteEnd();
    return true;
}

bool KVynWriterVynCommon::WriteKVynNodeParameters(KVynNode& pNode) {
    if (!mObject) return false;
    WriteKVynNodeVersion(pNode);
    if (Is6()) {
        WriteKVynNodeProperties(pNode);
        WriteKVynNodeAnimationSettings(pNode);
        WriteKVynNodeShading(pNode);
        WriteKVynNodeCullingType(pNode);
        WriteKVynNodeAttribute(pNode);
        return true;
    }
    WriteKVynNodeAnimationSettings(pNode);
    WriteKVynNodeShading(pNode);
    WriteKVynNodeCullingType(pNode);
    WriteKVynNodeLimits(pNode);
    CountVersion5NodeLosses(pNode);
    if (!mCurrentOptions || mCurrentOptions->GetOption(KStreamOptionsVyn::kPivots)) WritePivots(*mObject, pNode);
    WriteKVynNodeTarget(pNode);
    WriteKVynNodeAnimatedProperties(pNode);
    WriteKVynNodeAttribute(pNode);
    WriteKVynNodeProperties(pNode);
    return true;
}

// The layout holds the source set's order only as spheric or Euler XYZ
// (the limits' rotation type); the other Euler orders come back XYZ. Its
// pivot blocks have no place for the scaling offset or the geometric
// transform.
void KVynWriterVynCommon::CountVersion5NodeLosses(KVynNode& pNode) {
    KVynNode::EPivotSet const kSet = KVynNode::kSourcePivotSet;
    ERotationOrder lOrder = kEulerXYZ;
    pNode.GetRotationOrder(kSet, lOrder);
    if (lOrder != kEulerXYZ && lOrder != kSphericXYZ) ++mRotationOrdersNotKept;
    KVynVector4 const lZero(0.0, 0.0, 0.0, 0.0), lOne(1.0, 1.0, 1.0, 0.0);
    auto lDiffers = [](KVynVector4 const& pValue, KVynVector4 const& pNeutral) {
        return pValue[0] != pNeutral[0] || pValue[1] != pNeutral[1] || pValue[2] != pNeutral[2];
    };
    if (lDiffers(pNode.GetScalingOffset(kSet), lZero) || lDiffers(pNode.GetGeometricTranslation(kSet), lZero) ||
        lDiffers(pNode.GetGeometricRotation(kSet), lZero) || lDiffers(pNode.GetGeometricScaling(kSet), lOne))
        ++mPivotsNotKept;
}

// ---------------------------------------------------------------------------
// The steps

bool KVynWriterVynCommon::WriteKVynNodeVersion(KVynNode&) {
    if (!mObject) return false;
    WriteIntField(*mObject, "Version", Is6() ? kModelVersion6 : kModelVersion5);
    return true;
}

bool KVynWriterVynCommon::WriteKVynNodeProperties(KVynNode& pNode) {
    if (!mObject) return false;
    // A file the version-5 writer made never holds a property list; a
    // version-6 file does, also for a scene nested in it.
    if (Is5() && mObject->IsBeforeVersion6()) return true;
    pNode.UpdatePropertiesFromPivotsAndLimits();
    KArrayTemplate<KProperty*> lList(16);
    // Built-ins not made yet are written from the values the node holds.
    pNode.FillPropertyEntries(&lList);
    mObject->FieldWritePropertiesList(lList, pNode.GetPropertyHandler());
    return true;
}

bool KVynWriterVynCommon::WriteKVynNodeAnimationSettings(KVynNode& pNode) {
    if (!mObject) return false;
    WriteIntField(*mObject, "MultiLayer", pNode.GetMultiLayer() ? 1 : 0);
    WriteIntField(*mObject, "MultiTake", pNode.GetMultiTakeMode());
    return true;
}

bool KVynWriterVynCommon::WriteKVynNodeShading(KVynNode& pNode) {
    if (!mObject) return false;
    if (!pNode.GetVisibility()) WriteTextField(*mObject, "Hidden", "True");
    static char const kLetters[6] = {0, 'W', 'F', 'Y', 'T', 'U'};
    int const lMode = pNode.GetShadingMode();
    if (lMode >= 1 && lMode <= 5) {
        mObject->FieldWriteBegin("Shading");
        mObject->FieldWriteCH(kLetters[lMode]);
        mObject->FieldWriteEnd();
    }
    return true;
}

bool KVynWriterVynCommon::WriteKVynNodeCullingType(KVynNode& pNode) {
    if (!mObject) return false;
    char const* lCulling = pNode.mCullingType == 1   ? "CullingOnCCW"
                           : pNode.mCullingType == 2 ? "CullingOnCW"
                                                     : "CullingOff";
    WriteTextField(*mObject, "Culling", lCulling);
    return true;
}

bool KVynWriterVynCommon::WriteKVynNodeAttribute(KVynNode& pNode) {
    if (!mObject) return false;
    KVynNodeAttribute* lAttribute = pNode.GetNodeAttribute();
    if (!lAttribute) return WriteKVynNull(nullptr);
    bool const lAttributes = !mCurrentOptions || mCurrentOptions->GetOption(KStreamOptionsVyn::kAttributes);
    switch (lAttribute->GetAttributeType()) {
        case KVynNodeAttribute::eNull: return WriteKVynNull(pNode.GetNull());
        case KVynNodeAttribute::eMarker: return WriteKVynMarker(pNode);
        case KVynNodeAttribute::eSkeleton: return WriteKVynSkeleton(*pNode.GetSkeleton());
        case KVynNodeAttribute::eMesh:
            return lAttributes ? WriteKVynMesh(*pNode.GetMesh()) : WriteKVynNull(nullptr);
        case KVynNodeAttribute::eNurb:
            return lAttributes ? WriteKVynNurb(*pNode.GetNurb()) : WriteKVynNull(nullptr);
        case KVynNodeAttribute::ePatch:
            return lAttributes ? WriteKVynPatch(*pNode.GetPatch()) : WriteKVynNull(nullptr);
        case KVynNodeAttribute::eCamera: return WriteKVynCamera(*pNode.GetCamera(), false);
        case KVynNodeAttribute::eCameraSwitcher:
            // The version-6 block cannot say what a switcher is: without a
            // type the reader would make a mesh of it.
            if (Is6()) return WriteKVynNull(nullptr);
            return WriteKVynCameraSwitcher(*pNode.GetCameraSwitcher());
        case KVynNodeAttribute::eLight: return WriteKVynLight(*pNode.GetLight());
        case KVynNodeAttribute::eOpticalReference:
            return WriteKVynOpticalReference(*pNode.GetOpticalReference());
        default:
            // Unidentified: written as what the reader can take back.
            return WriteKVynNull(nullptr);
    }
}

bool KVynWriterVynCommon::WriteKVynNodeLimits(KVynNode& pNode) {
    if (!mObject) return false;
    IVynObject& lFile = *mObject;
    KVynNodeLimits& lLimits = pNode.GetLimits();
    // Automatic limits are written as the flag alone: their values follow
    // the node's pose and are not brought up to date here
    // (KVynNodeLimits::UpdateAutomatic rewrites the source pivot set).
    static KVynNodeLimits::ELimitType const kTypes[3] = {KVynNodeLimits::kTranslation, KVynNodeLimits::kRotation,
                                                          KVynNodeLimits::kScaling};
    static char const kLetters[3] = {'T', 'R', 'S'};
    static char const kAxes[3] = {'X', 'Y', 'Z'};
    static double const kNeutral[3] = {0.0, 0.0, 1.0};
    static char const* const kAuto[3] = {"TAuto", "RAuto", "SAuto"};
    static char const* const kEnable[3] = {"TEnable", "REnable", "SEnable"};
    bool lAuto[3];
    for (int t = 0; t < 3; ++t) lAuto[t] = lLimits.GetAuto(kTypes[t]);

    lFile.FieldWriteBegin("Limits");
    lFile.FieldWriteBlockBegin();
    for (int t = 0; t < 3; ++t) WriteIntField(lFile, kAuto[t], lAuto[t] ? 1 : 0);
    for (int t = 0; t < 3; ++t)
        if (!lAuto[t]) WriteIntField(lFile, kEnable[t], lLimits.GetEnable(kTypes[t]) ? 1 : 0);
    static char const* const kGroups[3] = {"Default", "Min", "Max"};
    for (int g = 0; g < 3; ++g) {
        for (int t = 0; t < 3; ++t) {
            if (lAuto[t]) continue;
            KVynVector4 const lValue = g == 0   ? lLimits.GetDefault(kTypes[t])
                                       : g == 1 ? lLimits.GetMin(kTypes[t])
                                                : lLimits.GetMax(kTypes[t]);
            for (int a = 0; a < 3; ++a) {
                // Exact: the reader puts the neutral value back for an
                // absent field.
                if (lValue[a] == kNeutral[t]) continue;
                char lName[16] = {kLetters[t], kAxes[a], 0};
                KString lField(lName);
                lField += kGroups[g];
                WriteDoubleField(lFile, lField.ToChars(), lValue[a]);
            }
        }
    }
    // The rotation type is the one place this block has for the source
    // set's rotation order: spheric XYZ (0) or Euler XYZ (1). The reader
    // applies it whatever the automatic flag says.
    int const lType = lLimits.GetRotationType();
    if (lType != 1) WriteIntField(lFile, "RType", lType);
    if (!lAuto[1]) {
        int const lClamp = lLimits.GetRotationClampType();
        if (lClamp != 0) WriteIntField(lFile, "RClampType", lClamp);
        KVynVector4 const lAxis = lLimits.GetRotationAxis();
        static char const* const kAxisFields[3] = {"RXAxis", "RYAxis", "RZAxis"};
        for (int a = 0; a < 3; ++a)
            if (lAxis[a] != 0.0) WriteDoubleField(lFile, kAxisFields[a], lAxis[a]);
        if (lLimits.GetAxisLength() != 1.0) WriteDoubleField(lFile, "AxisLen", lLimits.GetAxisLength());
    }
    lFile.FieldWriteBlockEnd();
    lFile.FieldWriteEnd();
    return true;
}

bool KVynWriterVynCommon::WriteKVynNodeTarget(KVynNode& pNode) {
    if (!mObject) return false;
    IVynObject& lFile = *mObject;
    if (KVynNode* lTarget = pNode.GetTarget()) {
        WriteTextField(lFile, "LookAtModel", lTarget->GetName());
        KVynVector4 const lPost = pNode.GetPostTargetRotation();
        if (RotationWorthWriting(lPost)) WriteXYZField(lFile, "PostTargetRotation", lPost);
        KVynVector4 const lUp = pNode.GetTargetUpVector();
        if (RotationWorthWriting(lUp)) WriteXYZField(lFile, "UpTargetRotation", lUp);
    }
    if (KVynNode* lUpNode = pNode.GetTargetUp()) WriteTextField(lFile, "UpVectorModel", lUpNode->GetName());
    return true;
}

bool KVynWriterVynCommon::WriteKVynNodeAnimatedProperties(KVynNode& pNode) {
    if (!mObject) return false;
    IVynObject& lFile = *mObject;

    // The member and channel name of each animated channel, in the lists'
    // order; the user properties follow.
    struct Entry {
        char const* mMember;
        char const* mChannel;
    };
    std::vector<Entry> lEntries = {{"mTranslationProperty", "Lcl Translation"},
                                   {"mRotationProperty", "Lcl Rotation"},
                                   {"mScalingProperty", "Lcl Scaling"}};
    if (pNode.IsChannelAnimated(nullptr, nullptr, &gKDataTypeVisibility))
        lEntries.push_back({"mVisibilityProperty", "Visibility"});
    auto lAnyComponent = [&pNode](char const* pChannel) {
        return pNode.IsChannelAnimated(nullptr, pChannel, "X") || pNode.IsChannelAnimated(nullptr, pChannel, "Y") ||
               pNode.IsChannelAnimated(nullptr, pChannel, "Z");
    };
    auto lOne = [&pNode](char const* pChannel) { return pNode.IsChannelAnimated(nullptr, nullptr, pChannel); };
    if (pNode.GetLight()) {
        if (lAnyComponent("Color")) lEntries.push_back({"mLightColor", "Color"});
        if (lOne("Intensity")) lEntries.push_back({"mIntensity", "Intensity"});
        if (lOne("Cone angle")) lEntries.push_back({"mConeAngle", "Cone angle"});
        if (lOne("Fog")) lEntries.push_back({"mFog", "Fog"});
    } else if (pNode.GetCamera()) {
        static Entry const kCamera[] = {{"mRollProperty", "Roll"},
                                        {"mApertureProperty", "FieldOfView"},
                                        {"mFieldOfViewXProperty", "FieldOfViewX"},
                                        {"mFieldOfViewYProperty", "FieldOfViewY"},
                                        {"mOpticalCenterXProperty", "OpticalCenterX"},
                                        {"mOpticalCenterYProperty", "OpticalCenterY"},
                                        {"mTurnTableProperty", "TurnTable"}};
        for (Entry const& lEntry : kCamera)
            if (lOne(lEntry.mChannel)) lEntries.push_back(lEntry);
        if (lAnyComponent("BackgroundColor (Color)")) lEntries.push_back({"mBackColorProperty", "BackgroundColor"});
    } else if (KVynMarker* lMarker = pNode.GetMarker()) {
        if (lMarker->GetType() == KVynMarker::eOptical) {
            if (pNode.IsChannelAnimated(nullptr, nullptr, &gKDataTypeOcclusion))
                lEntries.push_back({"Occlusion", "Occlusion"});
        } else if (lMarker->GetType() == KVynMarker::eIK_Effector) {
            if (pNode.IsChannelAnimated(nullptr, nullptr, &gKDataTypeIKReachTranslation))
                lEntries.push_back({"IK Reach Translation", "IK Reach Translation"});
            if (pNode.IsChannelAnimated(nullptr, nullptr, &gKDataTypeIKReachRotation))
                lEntries.push_back({"IK Reach Rotation", "IK Reach Rotation"});
        }
    }

    std::vector<KString> lUserNames;
    int const lCount = pNode.GetPropertyCountToScanFor(KVynUserProperty::kUser);
    for (int i = 0; i < lCount; ++i) {
        KVynUserProperty* lProperty = pNode.GetProperty(i);
        if (!IsListedUserProperty(lProperty)) continue;
        KString lName = lProperty->GetName();
        RemoveTypeIdentifierFromName(lName);
        lUserNames.push_back(lName);
    }

    for (int lList = 0; lList < 2; ++lList) {
        lFile.FieldWriteBegin(lList == 0 ? "AnimatedProperty" : "Animated");
        for (Entry const& lEntry : lEntries) lFile.FieldWriteC(lList == 0 ? lEntry.mMember : lEntry.mChannel);
        for (KString const& lName : lUserNames) lFile.FieldWriteC(lName.ToChars());
        lFile.FieldWriteEnd();
    }

    for (int i = 0; i < lCount; ++i) {
        KVynUserProperty* lProperty = pNode.GetProperty(i);
        if (!IsListedUserProperty(lProperty)) continue;
        KVynUserProperty::EUserPropertyType const lType = lProperty->GetPropertyType();
        // Only the suffix the reader adds back for this type comes off.
        KString lName = lProperty->GetName();
        RemoveTypeIdentifierFromName(lName, lType);
        lFile.FieldWriteBegin("UserProperty");
        lFile.FieldWriteBlockBegin();
        WriteTextField(lFile, "Name", lName.ToChars());
        WriteTextField(lFile, "Type", KVynUserProperty::GetPropertyTypeName(lType));
        WriteTextField(lFile, "Label", lProperty->GetLabel(true).ToChars());
        WriteUserPropertyValue(lFile, *lProperty);
        double const lMin = lProperty->GetMinLimit();
        if (lMin > -std::numeric_limits<double>::infinity()) WriteDoubleField(lFile, "Min", lMin);
        double const lMax = lProperty->GetMaxLimit();
        if (lMax < std::numeric_limits<double>::infinity()) WriteDoubleField(lFile, "Max", lMax);
        lFile.FieldWriteBlockEnd();
        lFile.FieldWriteEnd();
    }
    return true;
}

bool KVynWriterVynCommon::WriteKVynNodeDefaultAttributes(KVynNode& pNode) {
    if (!mObject) return false;
    KVynTakeNode* lTake = pNode.GetDefaultTakeNode();
    KFCurveNode* lTree = lTake ? lTake->GetKFCurveNode() : nullptr;
    if (!lTree) return true;
    bool const lVersion5 = mObject->IsBeforeVersion6();
    for (int i = 0; i < lTree->GetCount(); ++i) {
        if (KFCurveNode* lChannel = lTree->Get(i))
            lChannel->VynStore(mObject, true, true, true, "Channel", true, lVersion5);
    }
    return true;
}

bool KVynWriterVynCommon::WriteKVynNodeChildrenList(KVynNode& pNode) {
    if (!mObject) return false;
    int const lCount = pNode.GetChildCount(false);
    if (lCount <= 0) return true;
    mObject->FieldWriteBegin("Children");
    for (int i = 0; i < lCount; ++i) {
        if (KVynNode* lChild = pNode.GetChild(i)) mObject->FieldWriteC(lChild->GetName());
    }
    mObject->FieldWriteEnd();
    return true;
}

// ---------------------------------------------------------------------------
// Blocks shared with the reader's summary update

bool KVynWriterVynCommon::WriteThumbnail(KVynThumbnail* pThumbnail) {
    return mObject ? KVynSummaryBlocks_WriteThumbnail(*mObject, pThumbnail) : true;
}

void KVynWriterVynCommon::WriteSceneInfo(KVynSceneInfo* pSceneInfo) {
    if (mObject) KVynSummaryBlocks_WriteSceneInfo(*mObject, pSceneInfo);
}

}  // namespace vynsdk_400
