// Function set of NURBS surfaces. A surface keeps its degree, form and knot
// vector per direction and a grid of control vertices (u major). In each
// direction the knot count is the CV count + degree - 1; a periodic
// direction's last degree CVs repeat its first ones. Attached through a
// transform's path it answers for the transform's first surface shape.
#pragma once

#include "vesk/marrays.h"
#include "vesk/mfndagnode.h"
#include "vesk/mspace.h"
#include "vesk/mvector.h"

class MFnNurbsSurface : public MFnDagNode {
public:
    enum Form { kInvalid = 0, kOpen = 1, kClosed = 2, kPeriodic = 3, kLast = 4 };

    MFnNurbsSurface() = default;
    MFnNurbsSurface(const MObject& pObject, MStatus* pStatus = nullptr);
    MFnNurbsSurface(const MDagPath& pPath, MStatus* pStatus = nullptr);
    MFn::Type type() const override { return MFn::kNurbsSurface; }

    // A surface shape under the parent transform (a new transform when
    // null); answers the transform when one was made, else the shape.
    // pControlVertices holds numCVsInU x numCVsInV points, u major (the CV
    // (u, v) at u * numCVsInV + v). Degrees 1 to 7, knots non-decreasing.
    MObject create(const MPointArray& pControlVertices, const MDoubleArray& pKnotsU, const MDoubleArray& pKnotsV, unsigned pDegreeU,
                   unsigned pDegreeV, Form pFormU, Form pFormV, bool pCreateRational, const MObject& pParent = MObject::kNullObj,
                   MStatus* pStatus = nullptr);

    int degreeU(MStatus* pStatus = nullptr) const;
    int degreeV(MStatus* pStatus = nullptr) const;
    // A call that fails answers kInvalid.
    Form formInU(MStatus* pStatus = nullptr) const;
    Form formInV(MStatus* pStatus = nullptr) const;
    int numCVsInU(MStatus* pStatus = nullptr) const;
    int numCVsInV(MStatus* pStatus = nullptr) const;
    int numKnotsInU(MStatus* pStatus = nullptr) const;
    int numKnotsInV(MStatus* pStatus = nullptr) const;
    int numSpansInU(MStatus* pStatus = nullptr) const;
    int numSpansInV(MStatus* pStatus = nullptr) const;
    MStatus getKnotsInU(MDoubleArray& pKnots) const;
    MStatus getKnotsInV(MDoubleArray& pKnots) const;
    double knotInU(int pIndex, MStatus* pStatus = nullptr) const;
    double knotInV(int pIndex, MStatus* pStatus = nullptr) const;
    // Object space only: world space needs a path.
    MStatus getCV(int pU, int pV, MPoint& pPoint, MSpace::Space pSpace = MSpace::kObject) const;
    MStatus setCV(int pU, int pV, const MPoint& pPoint, MSpace::Space pSpace = MSpace::kObject);
    MStatus getCVs(MPointArray& pPoints, MSpace::Space pSpace = MSpace::kObject) const;
};
