// Function sets of light shapes: MFnLight for every light, and the
// point, directional and spot sets. Attached through a transform's path
// they answer for the transform's first light of their kind.
#pragma once

#include "vesk/mfndagnode.h"
#include "vesk/mvector.h"

class MFnLight : public MFnDagNode {
public:
    MFnLight() = default;
    MFnLight(const MObject& pObject, MStatus* pStatus = nullptr);
    MFnLight(const MDagPath& pPath, MStatus* pStatus = nullptr);
    MFn::Type type() const override { return MFn::kLight; }
    MColor color(MStatus* pStatus = nullptr) const;
    MStatus setColor(const MColor& pColor);
    float intensity(MStatus* pStatus = nullptr) const;
    MStatus setIntensity(float pValue);

protected:
    MStatus AttachPath(const MDagPath& pPath);
};

class MFnNonAmbientLight : public MFnLight {
public:
    MFnNonAmbientLight() = default;
    MFnNonAmbientLight(const MObject& pObject, MStatus* pStatus = nullptr);
    MFnNonAmbientLight(const MDagPath& pPath, MStatus* pStatus = nullptr);
    MFn::Type type() const override { return MFn::kNonAmbientLight; }
};

class MFnPointLight : public MFnNonAmbientLight {
public:
    MFnPointLight() = default;
    MFnPointLight(const MObject& pObject, MStatus* pStatus = nullptr);
    MFnPointLight(const MDagPath& pPath, MStatus* pStatus = nullptr);
    MFn::Type type() const override { return MFn::kPointLight; }
    // A light shape under a new transform under pParent (the world when
    // null); answers the shape.
    MObject create(const MObject& pParent = MObject::kNullObj, bool pUIVisible = true, MStatus* pStatus = nullptr);
};

class MFnDirectionalLight : public MFnNonAmbientLight {
public:
    MFnDirectionalLight() = default;
    MFnDirectionalLight(const MObject& pObject, MStatus* pStatus = nullptr);
    MFnDirectionalLight(const MDagPath& pPath, MStatus* pStatus = nullptr);
    MFn::Type type() const override { return MFn::kDirectionalLight; }
    // A light shape under a new transform under pParent (the world when
    // null); answers the shape.
    MObject create(const MObject& pParent = MObject::kNullObj, bool pUIVisible = true, MStatus* pStatus = nullptr);
};

class MFnSpotLight : public MFnNonAmbientLight {
public:
    MFnSpotLight() = default;
    MFnSpotLight(const MObject& pObject, MStatus* pStatus = nullptr);
    MFnSpotLight(const MDagPath& pPath, MStatus* pStatus = nullptr);
    MFn::Type type() const override { return MFn::kSpotLight; }
    // A light shape under a new transform under pParent (the world when
    // null); answers the shape.
    MObject create(const MObject& pParent = MObject::kNullObj, bool pUIVisible = true, MStatus* pStatus = nullptr);
    // Radians.
    double coneAngle(MStatus* pStatus = nullptr) const;
    MStatus setConeAngle(double pValue);
};
