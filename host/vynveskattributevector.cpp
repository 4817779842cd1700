/*
 * Moves values between host transforms and plain points or matrices. The rotate axis and joint
 * orient functions only choose a table of plug names and hand it to GetAttributeVector or
 * SetAttributeVector, which look each plug up by name on every call. ExtractWorldMatrix instead
 * reads a matrix plug, following the instance that the transform's path names.
 */
#include "host/vynveskattributevector.h"

#include "host/vynveskdebug.h"
#include "vesk/mdagpath.h"
#include "vesk/mfnmatrixdata.h"
#include "vesk/mplug.h"
#include "vesk/mpxtransform.h"

namespace vynsdk_400 {

namespace {

// Made on first use: nothing here runs before the library's own start.
MString const* RotateAxisNames() {
    // The order must stay X, Y, Z: the loops pair entry i with component i of the point.
    static MString const sNames[3] = {"rotateAxisX", "rotateAxisY", "rotateAxisZ"};
    return sNames;
}

MString const* JointOrientNames() {
    static MString const sNames[3] = {"jointOrientX", "jointOrientY", "jointOrientZ"};
    return sNames;
}

}  // namespace

// pNames must point to three names; null changes nothing. Failures are silent, so the caller
// should fill pPoint with sensible values first.
void GetAttributeVector(MFnTransform const& pTransform, MString const* pNames, MPoint& pPoint) {
    if (!pNames) return;
    double* lComponents[3] = {&pPoint.x, &pPoint.y, &pPoint.z};
    for (int i = 0; i < 3; ++i) {
        MStatus lStatus;
        MPlug lPlug = pTransform.findPlug(pNames[i], &lStatus);
        double lValue = 0.0;
        // Read into a local, so a failed read cannot disturb the component.
        if (lStatus && lPlug.getValue(lValue)) *lComponents[i] = lValue;
    }
}

// The three plugs are written one by one: if one is refused, the others are still set. A plug that
// is not found is skipped without a message, while a refused value is printed.
void SetAttributeVector(MFnTransform const& pTransform, MString const* pNames, MPoint const& pPoint) {
    if (!pNames) return;
    double const lComponents[3] = {pPoint.x, pPoint.y, pPoint.z};
    for (int i = 0; i < 3; ++i) {
        MStatus lStatus;
        MPlug lPlug = pTransform.findPlug(pNames[i], &lStatus);
        if (lStatus) DebugCheckStatus(lPlug.setValue(lComponents[i]));
    }
}

void GetVeskRotateAxis(MFnTransform const& pTransform, MPoint& pPoint) { GetAttributeVector(pTransform, RotateAxisNames(), pPoint); }
void SetVeskRotateAxis(MFnTransform const& pTransform, MPoint const& pPoint) { SetAttributeVector(pTransform, RotateAxisNames(), pPoint); }
void GetVeskJointOrient(MFnTransform const& pTransform, MPoint& pPoint) { GetAttributeVector(pTransform, JointOrientNames(), pPoint); }
void SetVeskJointOrient(MFnTransform const& pTransform, MPoint const& pPoint) { SetAttributeVector(pTransform, JointOrientNames(), pPoint); }

bool ConvertMatrixVeskToVYN(MTransformationMatrix const& pMatrix, double pOut[4][4]) {
    MMatrix const lMatrix = pMatrix.asMatrix();
    // Indices are kept, with no transposing: a translation of (1, 2, 3) lands in pOut[3][0] to
    // pOut[3][2].
    for (unsigned i = 0; i < 4; ++i)
        for (unsigned j = 0; j < 4; ++j) pOut[i][j] = lMatrix(i, j);
    return true;
}

bool ConvertMatrixVYNToVesk(double const pValues[4][4], MTransformationMatrix& pMatrix) {
    pMatrix.reorderRotation(MTransformationMatrix::kXYZ);
    pMatrix = MMatrix(pValues);
    return true;
}

// pMatrix is written only at the very end, so it keeps its old value whenever the answer is false.
bool ExtractWorldMatrix(MFnTransform const& pTransform, MMatrix& pMatrix) {
    MStatus lStatus;
    MObject const lNode = pTransform.object(&lStatus);
    if (!lStatus) {
        DebugCheckStatus(lStatus, "ownerEmitter::getWorldPosition: get matrixObject");
        return false;
    }
    // Stays 0, the first instance, when there is no valid path; that is not treated as an error.
    unsigned lInstance = 0;
    MDagPath const lPath = pTransform.dagPath(&lStatus);
    if (lStatus && lPath.isValid()) lInstance = lPath.instanceNumber();
    MPlug lPlug(lNode, MPxTransform::worldMatrix);
    // The world matrix plug is an array with one element per instance, since a node under two
    // parents has two world positions. A path of instance number 1 reads element 1.
    lPlug = lPlug.elementByLogicalIndex(lInstance, &lStatus);
    MObject lData;
    // Runs only if the element was found, so the one check below covers both steps and prints the
    // first failure.
    if (lStatus) lStatus = lPlug.getValue(lData);
    if (!lStatus) {
        DebugCheckStatus(lStatus, "ownerEmitter::getWorldPosition: get matrixObject");
        return false;
    }
    MFnMatrixData lMatrixData(lData, &lStatus);
    if (!lStatus) {
        DebugCheckStatus(lStatus, "ownerEmitter::getWorldPosition: get worldMatrixData");
        return false;
    }
    MMatrix const lMatrix = lMatrixData.matrix(&lStatus);
    if (!lStatus) {
        DebugCheckStatus(lStatus, "ownerEmitter::getWorldPosition: get worldMatrix");
        return false;
    }
    pMatrix = lMatrix;
    return true;
}

}  // namespace vynsdk_400
