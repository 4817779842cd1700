// Function set of matrix data: the value a matrix plug gives and takes.
#pragma once

#include "vesk/mfnbase.h"
#include "vesk/mmatrix.h"

class MFnMatrixData : public MFnBase {
public:
    MFnMatrixData() = default;
    MFnMatrixData(const MObject& pData, MStatus* pStatus = nullptr);
    MFn::Type type() const override { return MFn::kMatrixData; }
    MObject create(const MMatrix& pMatrix, MStatus* pStatus = nullptr);
    MObject create(MStatus* pStatus = nullptr);
    MMatrix matrix(MStatus* pStatus = nullptr) const;
    MStatus set(const MMatrix& pMatrix);
};
