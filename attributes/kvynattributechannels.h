// Channel building shared by the attributes: curve-carrying channels and
// three-component channels under a take node's root, found or created.
#pragma once

class KFCurve;
class KFCurveNode;

namespace vynsdk_400 {

class KVynTakeNode;

namespace attributechannels {

// The take node's root, or null.
KFCurveNode* Root(KVynTakeNode* pTakeNode);
// The take's name is "Default" in any case.
bool IsDefaultTake(KVynTakeNode* pTakeNode);
// The root's direct child of that name with a curve, found or created; the
// curve gets the default value and, when given, the colour.
KFCurve* AddCurveChannel(KFCurveNode* pRoot, char const* pName, float pDefault, float const* pColor);
// A child without curve of its own holding "X", "Y", "Z" with curves
// coloured red, green and blue.
KFCurveNode* AddVectorChannel(KFCurveNode* pRoot, char const* pName, float const* pDefaults);
// Deletes the root's direct child of that name; false when there is none.
bool RemoveChannel(KFCurveNode* pRoot, char const* pName);
// Deletes the root's first direct child of the data type named so.
bool RemoveChannelOfType(KFCurveNode* pRoot, char const* pDataTypeName);

}  // namespace attributechannels
}  // namespace vynsdk_400
