// Function set of animation curves. A curve node drives the plug it is
// connected to; its keys live in its own plugs "keyTime" (seconds) and
// "keyValue". The curve evaluates linearly between keys and holds its end
// values outside them.
#pragma once

#include "vesk/mfnbase.h"
#include "vesk/mplug.h"
#include "vesk/munits.h"

class MFnAnimCurve : public MFnBase {
public:
    MFnAnimCurve() = default;
    MFnAnimCurve(const MObject& pCurve, MStatus* pStatus = nullptr);
    // Attaches to the curve that drives the plug; kNotFound when none does.
    MFnAnimCurve(const MPlug& pPlug, MStatus* pStatus = nullptr);
    MFn::Type type() const override { return MFn::kAnimCurve; }

    // A new curve node connected to the plug (which must be free and not
    // locked).
    MObject create(const MPlug& pPlug, MStatus* pStatus = nullptr);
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
};
