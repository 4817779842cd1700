// Matrix data.
#include "host.h"
#include "vesk/mfnmatrixdata.h"

using namespace vesk::detail;

// Wraps a single matrix in an object body tagged as matrix data. The create methods make such a
// body and attach the function set to it, while matrix and set work on the attached body after
// checking its tag.
MFnMatrixData::MFnMatrixData(const MObject& pData, MStatus* pStatus) {
    VESK_CALL("MFnMatrixData::MFnMatrixData", pStatus);
    if (lCall.Failed()) return;
    MStatus lStatus;
    Attach(pData, &lStatus);
    lCall.Done(lStatus);
}

MObject MFnMatrixData::create(const MMatrix& pMatrix, MStatus* pStatus) {
    VESK_CALL("MFnMatrixData::create", pStatus);
    if (lCall.Failed()) return MObject();
    std::shared_ptr<ObjectBody> lBody = std::make_shared<ObjectBody>();
    lBody->kind = ObjectBody::kMatrixData;
    lBody->matrix = pMatrix;
    mObject = Access::FromBody(lBody);
    lCall.Done(MStatus::kSuccess);
    return mObject;
}

// The default-constructed matrix goes through the other overload, which also does the status
// reporting.
MObject MFnMatrixData::create(MStatus* pStatus) { return create(MMatrix(), pStatus); }

MMatrix MFnMatrixData::matrix(MStatus* pStatus) const {
    VESK_CALL("MFnMatrixData::matrix", pStatus);
    const std::shared_ptr<ObjectBody>& lBody = Access::Body(mObject);
    if (lCall.Failed()) return MMatrix();
    // An object with no body and one whose body holds another kind of data are refused alike; the
    // matrix member is read only behind this tag.
    if (!lBody || lBody->kind != ObjectBody::kMatrixData) {
        lCall.Done(MStatus::kInvalidParameter, "no matrix data attached");
        return MMatrix();
    }
    lCall.Done(MStatus::kSuccess);
    return lBody->matrix;
}

MStatus MFnMatrixData::set(const MMatrix& pMatrix) {
    VESK_CALL("MFnMatrixData::set", nullptr);
    if (lCall.Failed()) return lCall.Status();
    const std::shared_ptr<ObjectBody>& lBody = Access::Body(mObject);
    if (!lBody || lBody->kind != ObjectBody::kMatrixData) return lCall.Done(MStatus::kInvalidParameter, "no matrix data attached");
    // The body is changed in place, not replaced, so other holders of the same body see the new
    // matrix.
    lBody->matrix = pMatrix;
    return lCall.Done(MStatus::kSuccess);
}
