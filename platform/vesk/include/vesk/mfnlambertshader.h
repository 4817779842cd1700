// Function sets of the surface shaders: Lambert (colour, transparency,
// ambient colour), the reflective kinds (specular colour) and Phong (cosine
// power). Each attaches to its own kind and the kinds derived from it, so a
// Phong shader also takes the reflect and Lambert sets; a surface shader
// takes none of them.
#pragma once

#include "vesk/mfndependencynode.h"
#include "vesk/mvector.h"

class MFnLambertShader : public MFnDependencyNode {
public:
    MFnLambertShader() = default;
    MFnLambertShader(const MObject& pObject, MStatus* pStatus = nullptr);
    MFn::Type type() const override { return MFn::kLambert; }

    // A new shader of the set's kind, named after the kind ("lambert1"),
    // attached. The flag is kept for callers; this host shows no editor.
    MObject create(bool pUiShown = true, MStatus* pStatus = nullptr);

    MColor color(MStatus* pStatus = nullptr) const;
    MStatus setColor(const MColor& pColor);
    MColor transparency(MStatus* pStatus = nullptr) const;
    MStatus setTransparency(const MColor& pColor);
    MColor ambientColor(MStatus* pStatus = nullptr) const;
    MStatus setAmbientColor(const MColor& pColor);

protected:
    MObject CreateOfKind(const char* pKind, const char* pCallName, MStatus* pStatus);
};

class MFnReflectShader : public MFnLambertShader {
public:
    MFnReflectShader() = default;
    MFnReflectShader(const MObject& pObject, MStatus* pStatus = nullptr);
    MFn::Type type() const override { return MFn::kReflect; }
    // Reflective shaders are made through their own kinds' sets.
    MColor specularColor(MStatus* pStatus = nullptr) const;
    MStatus setSpecularColor(const MColor& pColor);
};

class MFnPhongShader : public MFnReflectShader {
public:
    MFnPhongShader() = default;
    MFnPhongShader(const MObject& pObject, MStatus* pStatus = nullptr);
    MFn::Type type() const override { return MFn::kPhong; }
    MObject create(bool pUiShown = true, MStatus* pStatus = nullptr);
    float cosPower(MStatus* pStatus = nullptr) const;
    MStatus setCosPower(float pValue);
};
