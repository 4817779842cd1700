// Three named plugs of a transform read and written as one point, and host
// matrices to and from the toolkit's form (both row-major, points as row
// vectors, translation in row 4).
#pragma once

#include "vesk/mfntransform.h"
#include "vesk/mmatrix.h"
#include "vesk/mstring.h"
#include "vesk/mvector.h"

namespace vynsdk_400 {

// x, y, z from the three plugs, as stored (no unit conversion); a plug that
// is not found leaves its component as it was.
void GetAttributeVector(MFnTransform const& pTransform, MString const* pNames, MPoint& pPoint);
void SetAttributeVector(MFnTransform const& pTransform, MString const* pNames, MPoint const& pPoint);
// The rotate axis and joint orient in the host's own values (radians).
void GetVeskRotateAxis(MFnTransform const& pTransform, MPoint& pPoint);
void SetVeskRotateAxis(MFnTransform const& pTransform, MPoint const& pPoint);
void GetVeskJointOrient(MFnTransform const& pTransform, MPoint& pPoint);
void SetVeskJointOrient(MFnTransform const& pTransform, MPoint const& pPoint);

bool ConvertMatrixVeskToVYN(MTransformationMatrix const& pMatrix, double pOut[4][4]);
// The rotation is put in order XYZ first.
bool ConvertMatrixVYNToVesk(double const pValues[4][4], MTransformationMatrix& pMatrix);

// The world matrix of the transform's instance (the one its path names; the
// first when attached without a path). False, with a message, when it
// cannot be read.
bool ExtractWorldMatrix(MFnTransform const& pTransform, MMatrix& pMatrix);

}  // namespace vynsdk_400
