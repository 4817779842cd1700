// Host attributes made free-standing, to be added to a node. Each answers
// the attribute (a null object when the host refused it, the failure
// printed).
#pragma once

#include "vesk/marrays.h"
#include "vesk/mobject.h"
#include "vesk/mstring.h"

namespace vynsdk_400 {

MObject CreateDoubleAttribute(MString const& pLongName, MString const& pShortName, double pDefault, double pMin, double pMax);
// Three doubles, the values for each component.
MObject CreateDoubleVectorAttribute(MString const& pLongName, MString const& pShortName, double pDefault, double pMin,
                                    double pMax);
// Values in degrees, seconds and centimetres.
MObject CreateDegreeAttribute(MString const& pLongName, MString const& pShortName, double pDefault, double pMin, double pMax);
MObject CreateSecondAttribute(MString const& pLongName, MString const& pShortName, double pDefault, double pMin, double pMax);
MObject CreateCentimeterAttribute(MString const& pLongName, MString const& pShortName, double pDefault, double pMin,
                                  double pMax);
MObject CreateBoolAttribute(MString const& pLongName, MString const& pShortName, bool pDefault);
// One field per string, valued 0, 1, 2, ... in order (as many as a short
// holds).
MObject CreateEnumAttribute(MString const& pLongName, MString const& pShortName, MStringArray const& pFields, int pDefault);

}  // namespace vynsdk_400
