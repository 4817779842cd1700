/*
 * Builds numeric, unit and enum attributes through the host's function sets. Each function creates
 * the attribute, sets its limits or fields only if that worked, and passes object and status
 * through Checked, which settles what the caller gets. No state is shared between calls.
 */
#include "host/vynveskattributecreation.h"

#include <limits>

#include "host/vynveskdebug.h"
#include "vesk/mfnattribute.h"
#include "vesk/munits.h"

namespace vynsdk_400 {

namespace {

// Reports the creation status and replaces the object by a null one on failure, so callers need to
// test only the object.
MObject Checked(MObject const& pAttribute, MStatus const& pStatus) {
    DebugCheckStatus(pStatus);
    return pStatus ? pAttribute : MObject();
}

// A unit attribute whose default and limits are in pUnit of TValue.
template <class TValue>
MObject CreateUnitAttribute(MString const& pLongName, MString const& pShortName, double pDefault, double pMin, double pMax,
                            typename TValue::Unit pUnit) {
    // Holds the status of create alone. The later setters report their own, so a refused limit is
    // printed but the attribute is still returned.
    MStatus lStatus;
    MFnUnitAttribute lAttribute;
    // The number travels with its unit: a default of 45 for an angle goes in as TValue(45,
    // kDegrees), whatever unit the host shows. The limits below must use the same unit to be
    // comparable.
    MObject const lObject = lAttribute.create(pLongName, pShortName, TValue(pDefault, pUnit), &lStatus);
    if (lStatus) {
        DebugCheckStatus(lAttribute.setMin(TValue(pMin, pUnit)));
        DebugCheckStatus(lAttribute.setMax(TValue(pMax, pUnit)));
    }
    return Checked(lObject, lStatus);
}

}  // namespace

MObject CreateDoubleAttribute(MString const& pLongName, MString const& pShortName, double pDefault, double pMin, double pMax) {
    MStatus lStatus;
    MFnNumericAttribute lAttribute;
    MObject const lObject = lAttribute.create(pLongName, pShortName, MFnNumericData::kDouble, pDefault, &lStatus);
    // Limits are set only on an attribute that exists; after a failed create the function set has
    // nothing to act on.
    if (lStatus) DebugCheckStatus(lAttribute.setMin(pMin));
    if (lStatus) DebugCheckStatus(lAttribute.setMax(pMax));
    return Checked(lObject, lStatus);
}

MObject CreateDoubleVectorAttribute(MString const& pLongName, MString const& pShortName, double pDefault, double pMin,
                                    double pMax) {
    MStatus lStatus;
    MFnNumericAttribute lAttribute;
    MObject const lObject = lAttribute.create(pLongName, pShortName, MFnNumericData::k3Double, pDefault, &lStatus);
    if (lStatus) {
        // create takes a single number, so the default is given again for all three components. A
        // default of 1 means (1, 1, 1).
        DebugCheckStatus(lAttribute.setDefault(pDefault, pDefault, pDefault));
        DebugCheckStatus(lAttribute.setMin(pMin, pMin, pMin));
        DebugCheckStatus(lAttribute.setMax(pMax, pMax, pMax));
    }
    return Checked(lObject, lStatus);
}

MObject CreateDegreeAttribute(MString const& pLongName, MString const& pShortName, double pDefault, double pMin, double pMax) {
    return CreateUnitAttribute<MAngle>(pLongName, pShortName, pDefault, pMin, pMax, MAngle::kDegrees);
}

MObject CreateSecondAttribute(MString const& pLongName, MString const& pShortName, double pDefault, double pMin, double pMax) {
    return CreateUnitAttribute<MTime>(pLongName, pShortName, pDefault, pMin, pMax, MTime::kSeconds);
}

MObject CreateCentimeterAttribute(MString const& pLongName, MString const& pShortName, double pDefault, double pMin,
                                  double pMax) {
    return CreateUnitAttribute<MDistance>(pLongName, pShortName, pDefault, pMin, pMax, MDistance::kCentimeters);
}

MObject CreateBoolAttribute(MString const& pLongName, MString const& pShortName, bool pDefault) {
    MStatus lStatus;
    MFnNumericAttribute lAttribute;
    // The numeric create takes its default as a double, hence 1.0 or 0.0 for the flag. A boolean
    // needs no limits.
    MObject const lObject =
        lAttribute.create(pLongName, pShortName, MFnNumericData::kBoolean, pDefault ? 1.0 : 0.0, &lStatus);
    return Checked(lObject, lStatus);
}

MObject CreateEnumAttribute(MString const& pLongName, MString const& pShortName, MStringArray const& pFields, int pDefault) {
    MStatus lStatus;
    MFnEnumAttribute lAttribute;
    int const lMax = std::numeric_limits<short>::max();
    // Clamped before the cast, because narrowing alone would wrap: with a 16-bit short, 40000
    // becomes 32767 here rather than -25536. A negative default becomes 0, the first field.
    short const lDefault = static_cast<short>(pDefault < 0 ? 0 : (pDefault > lMax ? lMax : pDefault));
    MObject const lObject = lAttribute.create(pLongName, pShortName, lDefault, &lStatus);
    if (lStatus) {
        // Values start at 0, so one more field fits than the largest short: 32768 fields, valued 0
        // to 32767, for a 16-bit short. The sum is done in unsigned, and strings past that count
        // are left out.
        unsigned const lCount = pFields.length() < static_cast<unsigned>(lMax) + 1 ? pFields.length() : static_cast<unsigned>(lMax) + 1;
        for (unsigned i = 0; i < lCount; ++i) DebugCheckStatus(lAttribute.addField(pFields[i], static_cast<short>(i)));
    }
    return Checked(lObject, lStatus);
}

}  // namespace vynsdk_400
