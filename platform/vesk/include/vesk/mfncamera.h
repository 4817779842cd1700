// Function set of camera shapes. Attached through a transform's path it
// answers for the transform's first camera shape. Apertures in inches,
// clipping planes and focus distance in internal units.
#pragma once

#include "vesk/mfndagnode.h"
#include "vesk/mspace.h"
#include "vesk/mvector.h"

class MFnCamera : public MFnDagNode {
public:
    enum FilmFit { kFillFilmFit = 0, kHorizontalFilmFit, kVerticalFilmFit, kOverscanFilmFit, kInvalid };

    MFnCamera() = default;
    MFnCamera(const MObject& pObject, MStatus* pStatus = nullptr);
    MFnCamera(const MDagPath& pPath, MStatus* pStatus = nullptr);
    MFn::Type type() const override { return MFn::kCamera; }

    double focalLength(MStatus* pStatus = nullptr) const;
    MStatus setFocalLength(double pValue);
    double nearClippingPlane(MStatus* pStatus = nullptr) const;
    MStatus setNearClippingPlane(double pValue);
    double farClippingPlane(MStatus* pStatus = nullptr) const;
    MStatus setFarClippingPlane(double pValue);
    double lensSqueezeRatio(MStatus* pStatus = nullptr) const;
    MStatus setLensSqueezeRatio(double pValue);
    // Clipping is always on in this host: the flag is taken and kept nowhere.
    MStatus setClippingPlanes(bool pOn);
    bool isClippingPlanes(MStatus* pStatus = nullptr) const;
    double horizontalFilmAperture(MStatus* pStatus = nullptr) const;
    MStatus setHorizontalFilmAperture(double pValue);
    double verticalFilmAperture(MStatus* pStatus = nullptr) const;
    MStatus setVerticalFilmAperture(double pValue);
    FilmFit filmFit(MStatus* pStatus = nullptr) const;
    MStatus setFilmFit(FilmFit pFit);
    bool isOrtho(MStatus* pStatus = nullptr) const;
    MStatus setIsOrtho(bool pOrtho);
    double focusDistance(MStatus* pStatus = nullptr) const;
    MStatus setFocusDistance(double pValue);
    // The camera's up (+y) and view (-z) directions; kWorld through the
    // attached path's matrix.
    MVector upDirection(MSpace::Space pSpace = MSpace::kObject, MStatus* pStatus = nullptr) const;
    MVector viewDirection(MSpace::Space pSpace = MSpace::kObject, MStatus* pStatus = nullptr) const;
};
