// One "Model" block into a node: display settings, targets, child names,
// the attribute, limits and pivots (version 5) or the property list
// (version 6), take settings, default channel values, user properties and
// the published properties. The attribute readers are in
// kvynreadervynnodeattributes.cpp.
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "attributes/kvyncamera.h"
#include "attributes/kvyncolor.h"
#include "attributes/kvyngeometry.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvenode.h"
#include "kernel/math/kvynvector4.h"
#include "kernel/vyn/kvynreadblock.h"
#include "nativeio/ivynobject.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "object/kproperty.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodelimits.h"
#include "scene/kvynpropertyhandler.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"
#include "scene/kvynuserproperty.h"

namespace vynsdk_400 {

namespace {

// Three doubles of a field into components 0 to 2 of a vector, the fourth
// kept; false, the vector untouched, when the field is absent.
bool ReadXYZ(IVynObject& pLayer, char const* pField, KVynVector4& pVector) {
    // An absent field returns before anything is opened, so there is no FieldReadEnd to pair with
    // it. Once the field is open, the three values are taken in stored order, X first, and
    // component 3 is never written.
    if (!pLayer.FieldReadBegin(pField)) return false;
    for (int i = 0; i < 3; ++i) pVector[i] = pLayer.FieldReadD();
    pLayer.FieldReadEnd();
    return true;
}

// Three doubles, each with its default when the field is absent.
KVynVector4 ReadXYZOr(IVynObject& pLayer, char const* pField, double pDefault) {
    double lValues[3];
    // FieldReadDn takes one default per value, so the single default is repeated three times. The
    // fourth component of the result is fixed at 0.0.
    double const lDefaults[3] = {pDefault, pDefault, pDefault};
    pLayer.FieldReadDn(pField, lValues, lDefaults, 3);
    return KVynVector4(lValues[0], lValues[1], lValues[2], 0.0);
}

// Three doubles from separate fields (prefix, axis letter, suffix), each
// with the default when absent.
KVynVector4 ReadAxes(IVynObject& pLayer, char pPrefix, char const* pSuffix, double pDefault) {
    KVynVector4 lVector;
    static char const kAxes[3] = {'X', 'Y', 'Z'};
    for (int i = 0; i < 3; ++i) {
        // The field name is put together per axis: prefix 'T', axis 'X' and suffix "Min" give
        // "TXMin". Each axis is its own field, so a file may give one of them and leave the other
        // two at the default.
        std::string lName(1, pPrefix);
        lName += kAxes[i];
        lName += pSuffix;
        lVector[i] = pLayer.FieldReadD(lName.c_str(), pDefault);
    }
    return lVector;
}

// Names compare as the curve tree's recursive search compares them: ASCII
// letters without case.
std::string LowerAscii(char const* pText) {
    // Building a std::string from a null pointer is undefined, so a null name is turned into an
    // empty string first.
    std::string lText(pText ? pText : "");
    for (char& c : lText) {
        // Only the bytes 'A' to 'Z' change, whatever the locale, and bytes outside ASCII pass
        // through as they are. "Lcl Rotation" becomes "lcl rotation".
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lText;
}

// The first channel of each name below a tree's root, in the order of the
// tree's own depth-first search, found without walking the tree once per
// name. Paths and the "T", "R", "S" shorthands, which also match by data
// type, are left to the tree's search.
class KChannelIndex {
public:
    explicit KChannelIndex(KFCurveNode& pRoot) : mRoot(pRoot) {
        // An explicit stack stands in for recursion. Children are pushed last to first so that the
        // first child is popped first: for a root with children A and B, where A has a child A1,
        // the visit goes A, A1, B. The root itself is not entered in the index.
        std::vector<KFCurveNode*> lStack;
        for (int i = pRoot.GetCount() - 1; i >= 0; --i)
            if (KFCurveNode* c = pRoot.Get(i)) lStack.push_back(c);
        while (!lStack.empty()) {
            KFCurveNode* n = lStack.back();
            lStack.pop_back();
            // emplace leaves an existing entry alone, so with duplicate names the node met first
            // in the walk stays. Assigning through operator[] would keep the last one instead and
            // break the match with the tree's search.
            mFirst.emplace(LowerAscii(n->GetName()), n);
            for (int i = n->GetCount() - 1; i >= 0; --i)
                if (KFCurveNode* c = n->Get(i)) lStack.push_back(c);
        }
    }
    KFCurveNode* Find(char const* pName) const {
        if (!pName) return nullptr;
        std::string const lName(pName);
        // These names have to be turned away before the map is asked, because its keys are single
        // node names: a path such as "Transform/T" would not be found there as a path.
        if (lName.find('/') != std::string::npos || lName == "T" || lName == "R" || lName == "S")
            return mRoot.FindRecursive(pName);
        auto lAt = mFirst.find(LowerAscii(pName));
        return lAt == mFirst.end() ? nullptr : lAt->second;
    }

private:
    // The index holds a reference to the tree and bare pointers to its nodes, so it must not
    // outlive them. Nodes added or renamed after construction are not seen by the map.
    KFCurveNode& mRoot;
    std::unordered_map<std::string, KFCurveNode*> mFirst;
};

// A null node and a node without a curve both give pMissing, so the result of a child lookup can
// be passed in without a check of its own.
double CurveValue(KFCurveNode* pNode, double pMissing) {
    KFCurve* lCurve = pNode ? pNode->FCurveGet() : nullptr;
    return lCurve ? static_cast<double>(lCurve->GetValue()) : pMissing;
}

// The three children's curve values as a vector default.
void SetDefaultFromChildren(KVynUserProperty& pProperty, KFCurveNode& pChannel, double pMissing) {
    // The children are taken by position, not by name. Both callers first check that the channel
    // has exactly three.
    pProperty.SetDefaultValue(CurveValue(pChannel.Get(0), pMissing), CurveValue(pChannel.Get(1), pMissing),
                              CurveValue(pChannel.Get(2), pMissing));
}

// One "UserProperty" block, the reader inside it.
void ReadUserProperty(IVynObject& pLayer, KVynSdkManager& pManager, KVynNode& pNode) {
    KString lName(pLayer.FieldReadC("Name", "UserProp"));
    KString const lType(pLayer.FieldReadC("Type", ""));
    KString const lLabel(pLayer.FieldReadC("Label", ""));
    // The scene's user property names carry their type; the writers take
    // it off again.
    if (lType.CompareNoCase("Vector") != 0) {
        // A property "Speed" of type "Real" is made as "Speed (Real)". A type of "Vector", in any
        // letter case, leaves the name bare.
        lName += " (";
        lName += lType;
        lName += ")";
    }
    KVynUserProperty* lProperty = pManager.CreateKVynUserProperty(lName.ToChars(), lType.ToChars(), lLabel.ToChars());
    // Without a property there is nothing to set. The caller still closes the block and the field,
    // so the next block can be read.
    if (!lProperty) return;
    lProperty->ModifyFlag(KVynUserProperty::kUser, true);
    lProperty->ModifyFlag(KVynUserProperty::kAnimatable, true);
    pNode.AddProperty(lProperty);
    // The type of the property that was made, not the word in the file, decides how the "Value"
    // field is read. A type not listed here keeps the default value it was created with, but still
    // gets its limits below.
    switch (lProperty->GetPropertyType()) {
        case KVynUserProperty::kBool: lProperty->SetDefaultValue(pLayer.FieldReadI("Value", 0) != 0); break;
        case KVynUserProperty::kReal: lProperty->SetDefaultValue(pLayer.FieldReadD("Value", 0.0)); break;
        case KVynUserProperty::kColor: {
            KVynVector4 lRGB;
            // For colours and vectors an absent "Value" leaves the created default in place, while
            // the numeric cases above and below set 0. The file gives three components, so alpha
            // is set to 1.0.
            if (ReadXYZ(pLayer, "Value", lRGB)) {
                KVynColor lColor(lRGB[0], lRGB[1], lRGB[2], 1.0);
                lProperty->SetDefaultValue(lColor);
            }
            break;
        }
        case KVynUserProperty::kInteger: lProperty->SetDefaultValue(pLayer.FieldReadI("Value", 0)); break;
        case KVynUserProperty::kVector: {
            KVynVector4 lXYZ;
            if (ReadXYZ(pLayer, "Value", lXYZ)) lProperty->SetDefaultValue(lXYZ[0], lXYZ[1], lXYZ[2]);
            break;
        }
        default: break;
    }
    // A missing limit becomes an infinity of the matching sign, which no finite value can pass, so
    // the property is unbounded on that side.
    lProperty->SetMinLimit(pLayer.FieldReadD("Min", -std::numeric_limits<double>::infinity()));
    lProperty->SetMaxLimit(pLayer.FieldReadD("Max", std::numeric_limits<double>::infinity()));
}

// One pivot block ("Package" or "File") into one pivot set.
void ReadPivotSet(IVynObject& pLayer, KVynNode& pNode, KVynNode::EPivotSet pSet) {
    // Three outcomes: an absent field leaves the set's state alone, 0 makes it kPivotReference,
    // and any other number makes it kPivotActive.
    if (pLayer.FieldReadBegin("PivotEnabled")) {
        int const lEnabled = pLayer.FieldReadI();
        pLayer.FieldReadEnd();
        pNode.SetPivotState(pSet, lEnabled != 0 ? KVynNode::kPivotActive : KVynNode::kPivotReference);
    }
    // Each vector is loaded from the node before it is read, because ReadXYZ fills only components
    // 0 to 2 and the fourth has to go back unchanged. A setter runs only when its field is
    // present, so the other values in the set stay as they were.
    KVynVector4 lVector = pNode.GetRotationOffset(pSet);
    if (ReadXYZ(pLayer, "TranslationOffset", lVector)) pNode.SetRotationOffset(pSet, lVector);
    lVector = pNode.GetRotationPivot(pSet);
    if (ReadXYZ(pLayer, "RotationPivot", lVector)) pNode.SetRotationPivot(pSet, lVector);
    lVector = pNode.GetPreRotation(pSet);
    if (ReadXYZ(pLayer, "PreRotation", lVector)) pNode.SetPreRotation(pSet, lVector);
    lVector = pNode.GetPostRotation(pSet);
    if (ReadXYZ(pLayer, "PostRotation", lVector)) pNode.SetPostRotation(pSet, lVector);
    lVector = pNode.GetScalingPivot(pSet);
    if (ReadXYZ(pLayer, "ScalingPivot", lVector)) pNode.SetScalingPivot(pSet, lVector);
}

}  // namespace

// Runs the step readers on the block mObject stands in; with no object the node is left as it is
// and the result is still true. The order matters: the attribute step also makes the version 5
// user properties, the channel step then fills the default take, and only after that can property
// defaults be copied from channels. The results of the steps are not looked at.
bool KVynReaderVyn::ReadKVynNode(KVynNode& pNode) {
    if (!mObject) return true;
    bool const lVersion5 = mObject->IsBeforeVersion6();
    ReadKVynNodeShading(pNode);
    ReadKVynNodeCullingType(pNode);
    ReadKVynNodeTarget(pNode);
    ReadKVynNodeChildrenName(pNode);
    ReadKVynNodeAttribute(pNode);
    if (lVersion5) {
        ReadKVynNodeLimits(pNode);
        // Missing options count as a yes: pivots are skipped only when options are given and their
        // kPivots option is off.
        if (!mOptions || mOptions->GetOption(KStreamOptionsVyn::kPivots)) ReadKVynNodePivots(pNode);
    } else {
        ReadKVynNodeProperties(pNode);
    }
    ReadKVynNodeAnimationSettings(pNode);
    ReadKVynNodeDefaultAttributes(pNode);
    // This has to follow the channel step above, since it copies curve values into the properties.
    // Run earlier, it would find the curves before the file's values were in them.
    if (lVersion5) UpdatePropertiesDefaultValues(pNode);
    PublishKVynProperties(pNode);
    if (lVersion5) {
        // Older files kept shape channels on the node; they move to the shapes.
        if (KVynGeometry* lGeometry = pNode.GetGeometry()) lGeometry->CleanShapeChannels(pNode.GetDefaultTakeNode());
    }
    return true;
}

bool KVynReaderVyn::ReadKVynNodeShading(KVynNode& pNode) {
    IVynObject& lLayer = *mObject;
    // Visibility is reset first, so the result depends on the block alone and not on what the node
    // held before. Only the word "True", in any letter case, hides the node.
    pNode.SetVisibility(true);
    if (lLayer.FieldReadBegin("Hidden")) {
        KString const lHidden(lLayer.FieldReadC());
        lLayer.FieldReadEnd();
        if (lHidden.CompareNoCase("True") == 0) pNode.SetVisibility(false);
    }
    pNode.SetShadingMode(KVynNode::eHardShading);
    if (lLayer.FieldReadBegin("Shading")) {
        char const lLetter = lLayer.FieldReadCH();
        lLayer.FieldReadEnd();
        // A letter outside this list falls to the default case and keeps the hard shading set just
        // above, as does an absent field.
        switch (lLetter) {
            case 'W': pNode.SetShadingMode(KVynNode::eWireFrame); break;
            case 'F': pNode.SetShadingMode(KVynNode::eFlatShading); break;
            case 'Y': pNode.SetShadingMode(KVynNode::eLightShading); break;
            case 'T': pNode.SetShadingMode(KVynNode::eTextureShading); break;
            case 'U': pNode.SetShadingMode(KVynNode::eFullShading); break;
            default: break;
        }
    }
    return true;
}

bool KVynReaderVyn::ReadKVynNodeCullingType(KVynNode& pNode) {
    // An absent field reads as an empty word and ends in the last branch with 0, the same as a
    // word that is neither of the two.
    KString const lCulling(mObject->FieldReadC("Culling", ""));
    if (lCulling == "CullingOnCCW")
        pNode.mCullingType = 1;
    else if (lCulling == "CullingOnCW")
        pNode.mCullingType = 2;
    else
        pNode.mCullingType = 0;
    return true;
}

bool KVynReaderVyn::ReadKVynNodeTarget(KVynNode& pNode) {
    IVynObject& lLayer = *mObject;
    // Targets are resolved by name once every model is read.
    if (lLayer.FieldReadBegin("LookAtModel")) {
        KString const lName(lLayer.FieldReadC());
        lLayer.FieldReadEnd();
        // The node is stored as an integer made from its address, so the entry is of use only
        // while the node stays alive at that address. The up-vector array below follows the same
        // rule.
        mTargetArray.Add(lName.ToChars(), reinterpret_cast<uintptr_t>(&pNode));
    }
    // Unlike the target names, both rotations are set in any case: an absent field writes zeros
    // over what the node had.
    pNode.SetPostTargetRotation(ReadXYZOr(lLayer, "PostTargetRotation", 0.0));
    pNode.SetTargetUpVector(ReadXYZOr(lLayer, "UpTargetRotation", 0.0));
    if (lLayer.FieldReadBegin("UpVectorModel")) {
        KString const lName(lLayer.FieldReadC());
        lLayer.FieldReadEnd();
        mUpNodeArray.Add(lName.ToChars(), reinterpret_cast<uintptr_t>(&pNode));
    }
    return true;
}

bool KVynReaderVyn::ReadKVynNodeChildrenName(KVynNode& pNode) {
    IVynObject& lLayer = *mObject;
    if (!lLayer.FieldReadBegin("Children")) return true;
    // The count is an upper bound, since a null or empty name ends the list early. That exit is a
    // break and not a return, so FieldReadEnd still closes the field.
    int const lCount = lLayer.FieldReadGetCount();
    for (int i = 0; i < lCount; ++i) {
        char const* lName = lLayer.FieldReadC();
        if (!lName || !*lName) break;
        pNode.AddChildName(lName);
    }
    lLayer.FieldReadEnd();
    return true;
}

bool KVynReaderVyn::ReadKVynNodeLimits(KVynNode& pNode) {
    IVynObject& lLayer = *mObject;
    if (!lLayer.FieldReadBegin("Limits")) return true;
    {
        // The extra braces end the life of lBlock before FieldReadEnd is called, so the block is
        // let go first and the field that holds it afterwards. The other block readers nest the
        // same way.
        KVynReadBlock lBlock(lLayer);
        if (lBlock.IsOpen()) {
            KVynNodeLimits& lLimits = pNode.GetLimits();
            static char const kPrefixes[3] = {'T', 'R', 'S'};
            // Scaling falls back to 1 and the other two to 0, for default, minimum and maximum
            // alike: a missing "SXMin" gives 1.0, a missing "TXMin" gives 0.0.
            static double const kDefaults[3] = {0.0, 0.0, 1.0};
            static char const* const kAuto[3] = {"TAuto", "RAuto", "SAuto"};
            static char const* const kEnable[3] = {"TEnable", "REnable", "SEnable"};
            KVynNodeLimits::ELimitType const kTypes[3] = {KVynNodeLimits::kTranslation, KVynNodeLimits::kRotation,
                                                          KVynNodeLimits::kScaling};
            // The prefix, default, name and type arrays are parallel: index 0 is translation, 1
            // rotation, 2 scaling, so an entry moved in one must move in all. When the fields are
            // absent, auto is on and enable is off.
            for (int t = 0; t < 3; ++t) lLimits.SetAuto(kTypes[t], lLayer.FieldReadI(kAuto[t], 1) != 0);
            for (int t = 0; t < 3; ++t) lLimits.SetEnable(kTypes[t], lLayer.FieldReadI(kEnable[t], 0) != 0);
            for (int t = 0; t < 3; ++t)
                lLimits.SetDefault(kTypes[t], ReadAxes(lLayer, kPrefixes[t], "Default", kDefaults[t]));
            for (int t = 0; t < 3; ++t) lLimits.SetMin(kTypes[t], ReadAxes(lLayer, kPrefixes[t], "Min", kDefaults[t]));
            for (int t = 0; t < 3; ++t) lLimits.SetMax(kTypes[t], ReadAxes(lLayer, kPrefixes[t], "Max", kDefaults[t]));
            // The stored number is cast straight to the enum, so the values of ERotationType and
            // ERotationClampType are tied to the numbers in files and cannot be reordered freely.
            lLimits.SetRotationType(static_cast<KVynNodeLimits::ERotationType>(lLayer.FieldReadI("RType", 1)));
            lLimits.SetRotationClampType(
                static_cast<KVynNodeLimits::ERotationClampType>(lLayer.FieldReadI("RClampType", 0)));
            // This reads "RXAxis", "RYAxis" and "RZAxis", three separate fields like the limits
            // above.
            lLimits.SetRotationAxis(ReadAxes(lLayer, 'R', "Axis", 0.0));
            lLimits.SetAxisLength(lLayer.FieldReadD("AxisLen", 1.0));
        }
    }
    lLayer.FieldReadEnd();
    return true;
}

bool KVynReaderVyn::ReadKVynNodePivots(KVynNode& pNode) {
    IVynObject& lLayer = *mObject;
    if (!lLayer.FieldReadBegin("Pivots")) return true;
    {
        KVynReadBlock lBlock(lLayer);
        if (lBlock.IsOpen()) {
            lLayer.FieldReadI("Version", 0);
            struct SetField {
                char const* mName;
                KVynNode::EPivotSet mSet;
            } const kSets[2] = {{"Package", KVynNode::kSourcePivotSet}, {"File", KVynNode::kDestinationPivotSet}};
            for (SetField const& lSet : kSets) {
                // Either set may be missing. The continue is taken before anything is opened, so
                // it skips no closing call.
                if (!lLayer.FieldReadBegin(lSet.mName)) continue;
                {
                    KVynReadBlock lSetBlock(lLayer);
                    if (lSetBlock.IsOpen()) ReadPivotSet(lLayer, pNode, lSet.mSet);
                }
                lLayer.FieldReadEnd();
            }
        }
    }
    lLayer.FieldReadEnd();
    return true;
}

bool KVynReaderVyn::ReadKVynNodeProperties(KVynNode& pNode) {
    // A node lists some fifty properties: one block holds them.
    KArrayTemplate<KProperty*> lOwn(64);
    // The member list is reused from node to node to save an allocation each time. If a call
    // starts while another one is still using it, the busy flag sends the inner call to its own
    // local list, so the outer call's entries are not emptied under it.
    bool const lShared = !mNodePropertyListBusy;
    KArrayTemplate<KProperty*>& lList = lShared ? mNodePropertyList : lOwn;
    lList.Empty();
    mNodePropertyListBusy = true;
    // Built-ins whose records only set a value are never made.
    pNode.FillPropertyEntries(&lList);
    mObject->FieldReadPropertiesList(lList, pNode.GetPropertyHandler());
    if (lShared) {
        // Emptied so that no pointers to this node's properties remain in the member list. Only
        // the call that took the shared list clears the flag; an inner call leaves it set for the
        // outer one.
        lList.Empty();
        mNodePropertyListBusy = false;
    }
    // The take, the pivots and the limits are derived from the properties, so these calls must
    // come after the list has been read.
    pNode.UpdateDefaultTakeFromProperties();
    pNode.UpdatePivotsAndLimitsFromProperties();
    // The camera's channels follow its properties with their full
    // precision, as after its own reader.
    if (KVynCamera* lCamera = pNode.GetCamera()) lCamera->UpdateDefaultTakeFromProperties();
    return true;
}

bool KVynReaderVyn::ReadKVynNodeAnimationSettings(KVynNode& pNode) {
    // Absent fields are not neutral here: they turn multi-layer on and set the multi-take mode to
    // the enum value 0.
    pNode.SetMultiLayer(mObject->FieldReadI("MultiLayer", 1) != 0);
    pNode.SetMultiTakeMode(static_cast<KVynNode::EMultiTakeMode>(mObject->FieldReadI("MultiTake", 0)));
    return true;
}

bool KVynReaderVyn::ReadKVynNodeDefaultAttributes(KVynNode& pNode) {
    // Without a "Channel" field there is nothing to read into the default
    // take, which is then left to be made when first reached.
    if (mObject->FieldGetInstanceCount("Channel") <= 0) return true;
    KVynTakeNode* lDefault = pNode.GetDefaultTakeNode();
    // The take or its curve tree may be missing. The channels are then left unread and the model
    // still counts as read.
    KFCurveNode* lTree = lDefault ? lDefault->GetKFCurveNode() : nullptr;
    if (!lTree) return true;
    // Each call takes the next "Channel" field; defaults only.
    while (KFCurveNodeCreate(mObject, lTree, true, true, false)) {
    }
    return true;
}

// Each FieldReadBegin moves on to the next "UserProperty" field and the loop ends when there is
// none left. A block that does not open is passed over, and its field is still closed so the loop
// can go on.
bool KVynReaderVyn::ReadUserProperties(KVynNode& pNode) {
    IVynObject& lLayer = *mObject;
    if (!lLayer.IsBeforeVersion6()) return true;
    while (lLayer.FieldReadBegin("UserProperty")) {
        {
            KVynReadBlock lBlock(lLayer);
            if (lBlock.IsOpen()) ReadUserProperty(lLayer, mManager, pNode);
        }
        lLayer.FieldReadEnd();
    }
    return true;
}

// Copies channel values into property defaults in two passes: first the file's user properties,
// looked up by name in the current take's tree, then the three local transform properties, looked
// up under "Transform". A node without a take or a tree is left alone.
bool KVynReaderVyn::UpdatePropertiesDefaultValues(KVynNode& pNode) {
    KVynTakeNode* lTake = pNode.GetCurrentTakeNode();
    KFCurveNode* lTree = lTake ? lTake->GetKFCurveNode() : nullptr;
    if (!lTree) return true;
    // Built once and used by the loop and by the "Transform" lookup. The tree must not change
    // while the index is in use, and nothing below alters it.
    KChannelIndex const lIndex(*lTree);
    int const lCount = pNode.GetPropertyCountToScanFor(KVynUserProperty::kUser);
    for (int i = 0; i < lCount; ++i) {
        KVynUserProperty* lProperty = pNode.GetProperty(i);
        // The file's own user properties only: the node's properties are
        // published from its making, and their channels do not follow what
        // the reader set ("Hidden" would come undone).
        if (!lProperty || !lProperty->GetFlag(KVynUserProperty::kUser)) continue;
        KString const lName = lProperty->GetName();
        KFCurveNode* lChannel = lIndex.Find(lName.ToChars());
        if (!lChannel) continue;
        // Three children are read as a vector, where a child without a curve counts as 0.0.
        // Otherwise the channel's own curve gives a single number, and a channel with neither
        // leaves the property's default as it was.
        if (lChannel->GetCount() == 3)
            SetDefaultFromChildren(*lProperty, *lChannel, 0.0);
        else if (KFCurve* lCurve = lChannel->FCurveGet())
            lProperty->SetDefaultValue(static_cast<double>(lCurve->GetValue()));
    }

    KVynPropertyHandler* lHandler = pNode.GetPropertyHandler();
    KFCurveNode* lTransform = lIndex.Find("Transform");
    if (!lHandler || !lTransform) return true;
    struct Transform {
        char const* mProperty;
        char const* mChannel;
        // What an axis gets when its child has no curve. It is 1 for scaling because 0 would
        // flatten the node along that axis.
        double mMissing;
    } const kTransforms[3] = {{"Lcl Translation", "T", 0.0}, {"Lcl Rotation", "R", 0.0}, {"Lcl Scaling", "S", 1.0}};
    for (Transform const& lEntry : kTransforms) {
        // The property must be known both to the handler and to the node. If either lookup fails,
        // the entry is skipped and the next one is tried.
        if (!lHandler->FindPropertyByName(lEntry.mProperty)) continue;
        KVynUserProperty* lProperty = pNode.FindPropertyByName(lEntry.mProperty);
        if (!lProperty) continue;
        // The search starts at the transform node and not at the root, so a "T" elsewhere in the
        // tree cannot be taken. Find gives an index, negative when there is no match, so it is
        // tested before Get.
        int const lAt = lTransform->Find(lEntry.mChannel);
        KFCurveNode* lChannel = lAt >= 0 ? lTransform->Get(lAt) : nullptr;
        if (lChannel && lChannel->GetCount() == 3) SetDefaultFromChildren(*lProperty, *lChannel, lEntry.mMissing);
    }
    return true;
}

}  // namespace vynsdk_400
