// User properties of scene nodes as dynamic attributes of their host
// transforms: made when the node's transform is made, given their values
// and animation from the current take by the animation pass.
//
// A property's label becomes an attribute name only through the letters,
// digits and "_" of its text, so no label can name something else or reach
// a command; the node's name map keeps the label as it is.
#include "hostimport/import/vynveskimport.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "curves/kfcurve.h"
#include "curves/kfcurvenode.h"
#include "host/kvynpluginrenamingstrategy.h"
#include "host/vynveskdebug.h"
#include "host/vynvesknode.h"
#include "host/vynveskuserparams.h"
#include "host/vynveskutility.h"
#include "kernel/io/vynlogfile.h"
#include "scene/kvyntakenode.h"
#include "scene/kvynuserproperty.h"
#include "vesk/mfnattribute.h"
#include "vesk/mfndependencynode.h"
#include "vesk/mplug.h"

namespace vynsdk_400 {

namespace {

// Attempts per property: the label, then the label with 1 to 9.
int const kNameAttempts = 10;

// Colour does not come through here, since AddUserProperty makes it with createColor. kReal and
// any type without a case of its own become a double.
MFnNumericData::Type NumericTypeOf(KVynUserProperty::EUserPropertyType pType) {
    switch (pType) {
        case KVynUserProperty::kBool:
            return MFnNumericData::kBoolean;
        case KVynUserProperty::kInteger:
            return MFnNumericData::kInt;
        case KVynUserProperty::kVector:
            return MFnNumericData::k3Double;
        default:
            return MFnNumericData::kDouble;
    }
}

// A curve counts as animated with keys or a default value other than 0.
bool IsAnimated(KFCurve const* pCurve) { return pCurve && (pCurve->KeyGetCount() > 0 || pCurve->GetValue() != 0.0f); }

}  // namespace

// The merge matcher calls this too when it looks for attributes that already exist, so a change to
// the result changes which host attributes a merge finds. The name must start with a letter:
// "9lives" becomes "prop_9lives", "_size" becomes "prop_size" without a second underscore, and an
// empty label becomes plain "prop".
KString VynVeskImport::UserPropertyAttributeName(KString const& pLabel) {
    KString lName(pLabel);
    KVynPluginRenamingStrategy lStrategy(KVynPluginRenamingStrategy::kFromVyn, false);
    lStrategy.ReplaceNonAlphaNum(lName, "_");
    char const lFirst = lName.GetLen() > 0 ? static_cast<char const*>(lName)[0] : '\0';
    bool const lLetter = (lFirst >= 'a' && lFirst <= 'z') || (lFirst >= 'A' && lFirst <= 'Z');
    if (!lLetter) lName = KString("prop") + (lName.GetLen() > 0 && lFirst != '_' ? "_" : "") + lName;
    return lName;
}

// A node without a node attribute gets nothing here, and ImportUserProperties passes over such
// nodes as well. The result of AddUserProperty is dropped, so one property left without a name
// does not stop the others.
void VynVeskImport::AddUserProperties(MFnTransform& pTransform, VynVeskNode* pNode) {
    if (!pNode || !pNode->GetNodeAttribute()) return;
    int const lCount = pNode->UserPropertyScanCount();
    for (int i = 0; i < lCount; ++i) {
        KVynUserProperty* lProperty = pNode->GetProperty(i);
        if (lProperty && lProperty->GetFlag(KVynUserProperty::kUser)) AddUserProperty(lProperty, pTransform, pNode);
    }
}

// True means that the host took the attribute and the label is in the node's name map. False
// covers a null argument, the reserved labels and a full round of refused names.
bool VynVeskImport::AddUserProperty(KVynUserProperty* pProperty, MFnTransform& pTransform, VynVeskNode* pNode) {
    if (!pProperty || !pNode) return false;
    KVynUserProperty::EUserPropertyType const lType = pProperty->GetPropertyType();
    KString const lLabel = pProperty->GetLabel(true);
    // The node identifier is the plug-in's own attribute, which the export
    // reads as a user attribute: the creation pass sets it, no copy is made.
    if (lLabel == "vynID" || lLabel == "pelloryTypeID") return false;
    KString const lBase = UserPropertyAttributeName(lLabel);
    bool const lRanged = lType == KVynUserProperty::kReal || lType == KVynUserProperty::kInteger;
    double const lMin = pProperty->GetMinLimit(), lMax = pProperty->GetMaxLimit();

    KString lName = lBase;
    // For the base "Size" the tries are "Size", then "Size1" up to "Size9". The last pass still
    // builds "Size10", but the loop ends before using it.
    for (int n = 1; n <= kNameAttempts; ++n) {
        MStatus lStatus;
        MFnNumericAttribute lAttribute;
        MString const lHostName(static_cast<char const*>(lName));
        // Colour needs its own creation call because NumericTypeOf has no case for it and would
        // give a single double.
        MObject lObject = lType == KVynUserProperty::kColor ? lAttribute.createColor(lHostName, lHostName, &lStatus)
                                                             : lAttribute.create(lHostName, lHostName, NumericTypeOf(lType), 0.0, &lStatus);
        if (lStatus) {
            lAttribute.setHidden(false);
            lAttribute.setKeyable(true);
            // Only finite limits become the slider range.
            if (lRanged && std::isfinite(lMin)) lAttribute.setSoftMin(lMin);
            if (lRanged && std::isfinite(lMax)) lAttribute.setSoftMax(lMax);
            lStatus = pTransform.addAttribute(lObject, MFnDependencyNode::kLocalDynamicAttr);
            if (lStatus) {
                // Entered only after the host has taken the attribute, and under the final name,
                // which may carry a number.
                pNode->AddUserPropertyName(static_cast<char const*>(lLabel), static_cast<char const*>(lName));
                return true;
            }
        }
        // Taken (or refused): the next numbered name. A refused attribute
        // object was never added, so nothing of it stays in the host.
        lName = lBase + KString(n);
    }
    if (mLog)
        *mLog += (KString("User property \"") + lLabel + "\" of " + pNode->GetNameWithoutNameSpacePrefix() +
                  ": no attribute name was accepted; the property is left out.")
                     .ToChars();
    return false;
}

// Takes a name and not a plug: the caller passes the mapped name for a single value, and the name
// of each child for a colour or vector.
void VynVeskImport::ConnectUserPropertyCurve(MFnTransform& pTransform, KString const& pAttributeName, KFCurve& pCurve) {
    SetVeskCurve(pTransform, static_cast<char const*>(pAttributeName), pCurve, MFnAnimCurve::kAnimCurveTU, 1.0, 1.0);
}

// Finds or makes the attribute of each user property, connects its curves and writes one static
// value. A property that cannot be resolved is skipped and the loop goes on; failing to reach the
// transform ends the method.
MStatus VynVeskImport::ImportUserProperties(VynVeskNode& pNode) {
    MStatus lStatus = MStatus::kSuccess;
    // Without user properties the host is not even asked for the transform.
    if (!pNode.GetNodeAttribute() || !pNode.GetDagPath() || pNode.UserPropertyScanCount() == 0) return lStatus;
    MFnTransform lTransform(*pNode.GetDagPath(), &lStatus);
    if (!lStatus) return lStatus;
    MObject const lTransformObject = pNode.GetDagPath()->transform(&lStatus);
    if (!lStatus) return lStatus;
    bool const lExclusive = GetImportMode() == kExclusiveMerge;

    int const lCount = pNode.UserPropertyScanCount();
    for (int i = 0; i < lCount; ++i) {
        KVynUserProperty* lProperty = pNode.GetProperty(i);
        if (!lProperty || !lProperty->GetFlag(KVynUserProperty::kUser)) continue;
        KString const lLabel = lProperty->GetLabel(true);
        KString const* lMapped = pNode.GetUserPropertyName(static_cast<char const*>(lLabel));
        if (!lMapped) {
            // Exclusive merge only animates what the matcher paired.
            if (lExclusive) continue;
            AddUserProperty(lProperty, lTransform, &pNode);
            // The map is read again because the final name may be numbered and AddUserProperty
            // returns only a bool. There is still no entry for a reserved label or after refused
            // names.
            lMapped = pNode.GetUserPropertyName(static_cast<char const*>(lLabel));
            if (!lMapped) continue;
        }
        KString const lName = *lMapped;
        MObject const lAttribute = lTransform.attribute(MString(static_cast<char const*>(lName)), &lStatus);
        if (!lStatus || lAttribute.isNull()) continue;
        KVynTakeNode* lTake = pNode.GetCurrentTakeNode();
        KFCurveNode* lCurves = lTake ? lTake->GetKFCurveNode() : nullptr;
        // Without a take or its curve node nothing is written, and the attribute keeps the value
        // it has.
        if (!lCurves) continue;

        MPlug lPlug(lTransformObject, lAttribute);
        MFnNumericAttribute lNumeric(lAttribute, &lStatus);
        // The attribute may be one the matcher found and not one made here, so its actual unit
        // decides how values are written below: a kReal property can sit on a float, a kInteger
        // one on a short or a byte.
        MFnNumericData::Type const lUnit = lStatus ? lNumeric.unitType(&lStatus) : MFnNumericData::kInvalid;
        // Curves are found by the property's name, while the attribute map is keyed by its label.
        KFCurveNode* lNode = lCurves->FindRecursive(static_cast<char const*>(lProperty->GetName()));
        KVynUserProperty::EUserPropertyType const lType = lProperty->GetPropertyType();

        switch (lType) {
            case KVynUserProperty::kBool:
            case KVynUserProperty::kReal:
            case KVynUserProperty::kInteger: {
                if (!lNode) break;
                KFCurve* lCurve = lNode->FCurveGet();
                if (lCurve) ConnectUserPropertyCurve(lTransform, lName, *lCurve);
                bool const lAnimated = IsAnimated(lCurve);
                // The 0.0 is only a filler: without a curve lAnimated is false, and the branches
                // below read the property's default instead.
                double const lCurveValue = lCurve ? static_cast<double>(lCurve->GetValue()) : 0.0;
                if (lType == KVynUserProperty::kBool) {
                    bool lValue = false;
                    if (lAnimated)
                        lValue = lCurveValue > 0.0;
                    else
                        lProperty->GetDefaultValue(lValue);
                    if (lUnit == MFnNumericData::kBoolean) lStatus = lPlug.setValue(lValue);
                } else if (lType == KVynUserProperty::kReal) {
                    double lValue = 0.0;
                    lProperty->GetDefaultValue(lValue);
                    if (lAnimated) lValue = VynVeskUtility::StaticValue(lCurve, lValue);
                    lStatus = lUnit == MFnNumericData::kDouble ? lPlug.setValue(lValue) : lPlug.setValue(static_cast<float>(lValue));
                } else {
                    int lValue = 0;
                    if (lAnimated) {
                        // Truncated toward zero, within the host's integers.
                        double const lLimited = std::fmax(-2147483648.0, std::fmin(2147483647.0, lCurveValue));
                        // 3.9 becomes 3, -2.7 becomes -2 and 5e9 becomes 2147483647. The limits
                        // come before the cast because casting a double outside the range of int
                        // is undefined in C++. NaN and the infinities give 0.
                        lValue = std::isfinite(lCurveValue) ? static_cast<int>(lLimited) : 0;
                    } else {
                        lProperty->GetDefaultValue(lValue);
                    }
                    // Byte and char attributes get the low eight bits read as a signed number: 100
                    // stays 100, 200 arrives as -56. With a unit not listed here nothing is
                    // written.
                    if (lUnit == MFnNumericData::kInt || lUnit == MFnNumericData::kShort)
                        lStatus = lPlug.setValue(lValue);
                    else if (lUnit == MFnNumericData::kByte || lUnit == MFnNumericData::kChar)
                        lStatus = lPlug.setValue(static_cast<int>(static_cast<signed char>(lValue & 0xff)));
                }
                break;
            }
            case KVynUserProperty::kColor:
            case KVynUserProperty::kVector: {
                static char const* const kChannels[3] = {"X", "Y", "Z"};
                double lValues[3] = {0.0, 0.0, 0.0};
                double lPrecise[3] = {0.0, 0.0, 0.0};
                // The defaults serve twice: channel by channel as the second argument of
                // StaticValue, and as the whole result when no channel counts as animated, which
                // includes a missing curve node.
                lProperty->GetDefaultValue(lPrecise[0], lPrecise[1], lPrecise[2]);
                bool lAnyAnimated = false;
                unsigned const lChildren = lPlug.numChildren();
                for (unsigned c = 0; c < 3 && lNode; ++c) {
                    KFCurveNode* lChannel = lNode->FindRecursive(kChannels[c]);
                    KFCurve* lCurve = lChannel ? lChannel->FCurveGet() : nullptr;
                    if (!lCurve) continue;
                    if (c < lChildren) {
                        // The child's name is asked of the host, because the children of a colour
                        // need not be named after the X, Y and Z of the curve channels.
                        MString const lChildName = lPlug.child(c).partialName(false, false, false, false, false, false);
                        ConnectUserPropertyCurve(lTransform, KString(lChildName.asChar()), *lCurve);
                    }
                    lValues[c] = VynVeskUtility::StaticValue(lCurve, lPrecise[c]);
                    lAnyAnimated = lAnyAnimated || IsAnimated(lCurve);
                }
                // A default of (0.2, 0.4, 0.6) with three keyless curves at 0 is written as (0.2,
                // 0.4, 0.6), whatever StaticValue gave for them.
                if (!lAnyAnimated) std::copy(lPrecise, lPrecise + 3, lValues);
                for (unsigned c = 0; c < 3 && c < lChildren; ++c) {
                    MPlug lChild = lPlug.child(c);
                    lStatus = lUnit == MFnNumericData::k3Double ? lChild.setValue(lValues[c]) : lChild.setValue(static_cast<float>(lValues[c]));
                }
                break;
            }
            default:
                break;
        }
    }
    return lStatus;
}

}  // namespace vynsdk_400
