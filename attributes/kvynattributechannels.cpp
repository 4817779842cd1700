/*
 * Finds, creates and deletes channels directly below the root that Root takes from a take node.
 * AddVectorChannel makes a parent and lets AddCurveChannel build its three component children, so
 * both share the same find-or-create path. A null root is answered with null or false, which lets
 * callers chain the calls without checking in between.
 */
#include "attributes/kvynattributechannels.h"

#include "curves/kfcurve.h"
#include "curves/kfcurvenode.h"
#include "kernel/strings/kstring.h"
#include "object/kdatatype.h"
#include "scene/kvyntakenode.h"

namespace vynsdk_400 {
namespace attributechannels {

namespace {
float const kComponentColors[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
char const* const kComponentNames[3] = {"X", "Y", "Z"};
}  // namespace

KFCurveNode* Root(KVynTakeNode* pTakeNode) { return pTakeNode ? pTakeNode->GetKFCurveNode() : nullptr; }

bool IsDefaultTake(KVynTakeNode* pTakeNode) {
    return pTakeNode && KString(pTakeNode->GetName()).CompareNoCase("Default") == 0;
}

KFCurve* AddCurveChannel(KFCurveNode* pRoot, char const* pName, float pDefault, float const* pColor) {
    if (!pRoot) return nullptr;
    KFCurveNode* lNode = pRoot->FindOrCreate(pName, true);
    if (!lNode) return nullptr;
    // A curve that is already there is kept and only gets the new value and colour, so calling
    // again does not swap the curve object.
    KFCurve* lCurve = lNode->FCurveGet();
    if (!lCurve) {
        lCurve = KFCurveCreate();
        lNode->FCurveReplace(lCurve);
    }
    lCurve->SetValue(pDefault);
    if (pColor) lCurve->SetColor(pColor);
    return lCurve;
}

KFCurveNode* AddVectorChannel(KFCurveNode* pRoot, char const* pName, float const* pDefaults) {
    if (!pRoot) return nullptr;
    KFCurveNode* lNode = pRoot->FindOrCreate(pName, false);
    if (!lNode) return nullptr;
    for (int i = 0; i < 3; ++i) AddCurveChannel(lNode, kComponentNames[i], pDefaults[i], kComponentColors[i]);
    return lNode;
}

bool RemoveChannel(KFCurveNode* pRoot, char const* pName) {
    if (!pRoot) return false;
    int const lIndex = pRoot->Find(pName);
    if (lIndex < 0) return false;
    pRoot->Delete(lIndex);
    return true;
}

bool RemoveChannelOfType(KFCurveNode* pRoot, char const* pDataTypeName) {
    if (!pRoot) return false;
    KDataType* lType = KDataTypeGet(pDataTypeName);
    // Leaving here keeps an unknown type name from matching a child whose data type is null.
    if (!lType) return false;
    for (int i = 0; i < pRoot->GetCount(); ++i) {
        if (pRoot->Get(i) && pRoot->Get(i)->GetDataType() == lType) {
            pRoot->Delete(i);
            // Returning at once matters, because the loop index is not adjusted after a deletion.
            return true;
        }
    }
    return false;
}

}  // namespace attributechannels
}  // namespace vynsdk_400
