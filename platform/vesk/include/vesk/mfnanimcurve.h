// Function set of animation curves. A curve node drives the plug it is
// connected to; its keys live in its own plugs "keyTime" (seconds) and
// "keyValue", their tangents beside them. The curve evaluates by its
// tangents between keys and holds its end values outside them.
#pragma once

#include "vesk/mfnbase.h"
#include "vesk/mplug.h"
#include "vesk/munits.h"

class MFnAnimCurve : public MFnBase {
public:
    enum TangentType {
        kTangentGlobal = 0, kTangentFixed, kTangentLinear, kTangentFlat, kTangentSmooth, kTangentStep, kTangentSlow, kTangentFast,
        kTangentClamped
    };
    // Time to angle, distance, time or unitless; unitless input to the same.
    // A fixed underlying type: any int a caller passes is a value to check.
    enum AnimCurveType : int {
        kAnimCurveTA = 0, kAnimCurveTL, kAnimCurveTT, kAnimCurveTU, kAnimCurveUA, kAnimCurveUL, kAnimCurveUT, kAnimCurveUU, kAnimCurveUnknown
    };

    MFnAnimCurve() = default;
    MFnAnimCurve(const MObject& pCurve, MStatus* pStatus = nullptr);
    // Attaches to the curve that drives the plug; kNotFound when none does.
    MFnAnimCurve(const MPlug& pPlug, MStatus* pStatus = nullptr);
    MFn::Type type() const override { return MFn::kAnimCurve; }

    // A new curve node connected to the plug (which must be free and not
    // locked).
    MObject create(const MPlug& pPlug, MStatus* pStatus = nullptr);
    // The same, the curve of the kind given (kAnimCurveUnknown: by the plug).
    MObject create(const MPlug& pPlug, AnimCurveType pType, MStatus* pStatus = nullptr);
    unsigned numKeys(MStatus* pStatus = nullptr) const;
    unsigned numKeyframes(MStatus* pStatus = nullptr) const { return numKeys(pStatus); }
    // Keys stay sorted by time; a key at an existing time replaces its value.
    unsigned addKey(const MTime& pTime, double pValue, MStatus* pStatus = nullptr);
    MStatus remove(unsigned pIndex);
    MTime time(unsigned pIndex, MStatus* pStatus = nullptr) const;
    double value(unsigned pIndex, MStatus* pStatus = nullptr) const;
    MStatus setValue(unsigned pIndex, double pValue);
    double evaluate(const MTime& pTime, MStatus* pStatus = nullptr) const;
    MStatus evaluate(const MTime& pTime, double& pValue) const;

    // Tangents. New keys are linear on both sides. Fixed tangents keep the
    // vector given; the others are worked out from the neighbouring keys
    // (x the segment's duration, y the slope times x). getTangent and
    // setTangent take x in the user-interface time unit and y in the
    // channel's user-interface value unit; the curve keeps seconds and
    // internal units. Setting a tangent makes that side fixed.
    unsigned addKey(const MTime& pTime, double pValue, TangentType pIn, TangentType pOut, MStatus* pStatus = nullptr);
    AnimCurveType animCurveType(MStatus* pStatus = nullptr) const;
    TangentType inTangentType(unsigned pIndex, MStatus* pStatus = nullptr) const;
    TangentType outTangentType(unsigned pIndex, MStatus* pStatus = nullptr) const;
    MStatus setInTangentType(unsigned pIndex, TangentType pType);
    MStatus setOutTangentType(unsigned pIndex, TangentType pType);
    MStatus getTangent(unsigned pIndex, float& pX, float& pY, bool pInTangent) const;
    MStatus getTangent(unsigned pIndex, double& pX, double& pY, bool pInTangent) const;
    MStatus setTangent(unsigned pIndex, double pX, double pY, bool pInTangent);
    bool tangentsLocked(unsigned pIndex, MStatus* pStatus = nullptr) const;
    MStatus setTangentsLocked(unsigned pIndex, bool pLocked);
    // Whether a key's two weights move together; kept per key, locked for
    // new keys.
    bool weightsLocked(unsigned pIndex, MStatus* pStatus = nullptr) const;
    MStatus setWeightsLocked(unsigned pIndex, bool pLocked);
    // Weighted curves take the tangents' lengths as Bezier handles (a third
    // of x and y); unweighted ones only their slopes.
    bool isWeighted(MStatus* pStatus = nullptr) const;
    MStatus setIsWeighted(bool pWeighted);
};
