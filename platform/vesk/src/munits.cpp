// Units and the current time.
#include "host.h"
#include "vesk/munits.h"

using vesk::detail::H;

// Converts distances, angles and times between units, and reads and sets the host's display units
// and animation times. Each type has one table giving the size of a unit in a base unit
// (centimeters, radians or seconds) and 0.0 for a unit it does not know. The conversions and the
// display unit setters both rely on that zero to refuse a bad unit. Animation times are kept in
// the host as seconds, so changing the display unit does not move them.
double MDistance::CentimetersPer(Unit pUnit) {
    switch (pUnit) {
    case kInches: return 2.54;
    case kFeet: return 30.48;
    case kYards: return 91.44;
    case kMiles: return 160934.4;
    case kMillimeters: return 0.1;
    case kCentimeters: return 1.0;
    case kKilometers: return 100000.0;
    case kMeters: return 100.0;
    default: return 0.0;
    }
}

double MDistance::as(Unit pUnit, MStatus* pStatus) const {
    double lFrom = CentimetersPer(mUnit), lTo = CentimetersPer(pUnit);
    // Zero marks an unknown unit; testing both sides here also keeps the division below from
    // dividing by zero.
    if (lFrom == 0.0 || lTo == 0.0) {
        if (pStatus) *pStatus = MStatus(MStatus::kInvalidParameter, "invalid distance unit");
        return 0.0;
    }
    if (pStatus) *pStatus = MStatus::kSuccess;
    // Goes through centimeters: 12 inches in feet is 12 * 2.54 / 30.48 = 1.
    return mValue * lFrom / lTo;
}

MDistance::Unit MDistance::uiUnit() {
    VESK_CALL("MDistance::uiUnit", nullptr);
    return static_cast<Unit>(H().distanceUnit);
}

MStatus MDistance::setUIUnit(Unit pUnit) {
    VESK_CALL("MDistance::setUIUnit", nullptr);
    if (lCall.Failed()) return lCall.Status();
    // Checked before the store, so a refused unit leaves the current one in force. Changing it
    // converts no MDistance, since each carries its own unit.
    if (CentimetersPer(pUnit) == 0.0) return lCall.Done(MStatus::kInvalidParameter, "invalid distance unit");
    H().distanceUnit = pUnit;
    return lCall.Done(MStatus::kSuccess);
}

double MAngle::RadiansPer(Unit pUnit) {
    switch (pUnit) {
    case kRadians: return 1.0;
    // Pi / 180. The next two units divide it by 60 and 3600, so 5400 minutes of arc come out as 90
    // degrees.
    case kDegrees: return 0.017453292519943295;
    case kAngMinutes: return 0.017453292519943295 / 60.0;
    case kAngSeconds: return 0.017453292519943295 / 3600.0;
    default: return 0.0;
    }
}

double MAngle::as(Unit pUnit, MStatus* pStatus) const {
    double lFrom = RadiansPer(mUnit), lTo = RadiansPer(pUnit);
    if (lFrom == 0.0 || lTo == 0.0) {
        if (pStatus) *pStatus = MStatus(MStatus::kInvalidParameter, "invalid angle unit");
        return 0.0;
    }
    if (pStatus) *pStatus = MStatus::kSuccess;
    return mValue * lFrom / lTo;
}

MAngle::Unit MAngle::uiUnit() {
    VESK_CALL("MAngle::uiUnit", nullptr);
    return static_cast<Unit>(H().angleUnit);
}

MStatus MAngle::setUIUnit(Unit pUnit) {
    VESK_CALL("MAngle::setUIUnit", nullptr);
    if (lCall.Failed()) return lCall.Status();
    if (RadiansPer(pUnit) == 0.0) return lCall.Done(MStatus::kInvalidParameter, "invalid angle unit");
    H().angleUnit = pUnit;
    return lCall.Done(MStatus::kSuccess);
}

double MTime::SecondsPer(Unit pUnit) {
    switch (pUnit) {
    case kHours: return 3600.0;
    case kMinutes: return 60.0;
    case kSeconds: return 1.0;
    case kMilliseconds: return 0.001;
    case k15FPS: return 1.0 / 15.0;
    case k24FPS: return 1.0 / 24.0;
    case k30FPS:
    // Drop-frame time differs in how frames are labelled, not in their length here, so both units
    // share one value.
    case k30FPSDrop: return 1.0 / 30.0;
    case k48FPS: return 1.0 / 48.0;
    case k50FPS: return 1.0 / 50.0;
    case k60FPS: return 1.0 / 60.0;
    default: return 0.0;
    }
}

double MTime::as(Unit pUnit, MStatus* pStatus) const {
    double lFrom = SecondsPer(mUnit), lTo = SecondsPer(pUnit);
    if (lFrom == 0.0 || lTo == 0.0) {
        if (pStatus) *pStatus = MStatus(MStatus::kInvalidParameter, "invalid time unit");
        return 0.0;
    }
    if (pStatus) *pStatus = MStatus::kSuccess;
    // Frames are converted by duration: 12 frames at k24FPS last 0.5 seconds, which is 15 frames
    // at k30FPS. The result can be fractional, as nothing is rounded to a whole frame.
    return mValue * lFrom / lTo;
}

MStatus MTime::setUnit(Unit pUnit) {
    if (SecondsPer(pUnit) == 0.0) return MStatus(MStatus::kInvalidParameter, "invalid time unit");
    // The time stays the same; its value changes unit.
    mValue = as(pUnit);
    // Must come after the value is converted, because as() reads the old mUnit. A time of 24 at
    // k24FPS set to k30FPS becomes 30, still one second.
    mUnit = pUnit;
    return MStatus::kSuccess;
}

MTime::Unit MTime::uiUnit() {
    VESK_CALL("MTime::uiUnit", nullptr);
    return static_cast<Unit>(H().timeUnit);
}

MStatus MTime::setUIUnit(Unit pUnit) {
    VESK_CALL("MTime::setUIUnit", nullptr);
    if (lCall.Failed()) return lCall.Status();
    if (SecondsPer(pUnit) == 0.0) return lCall.Done(MStatus::kInvalidParameter, "invalid time unit");
    H().timeUnit = pUnit;
    return lCall.Done(MStatus::kSuccess);
}

MTime MAnimControl::currentTime() {
    VESK_CALL("MAnimControl::currentTime", nullptr);
    // Handed out in seconds whatever uiUnit says; a caller that wants frames converts with as().
    return MTime(H().currentTime, MTime::kSeconds);
}

MStatus MAnimControl::setCurrentTime(const MTime& pTime) {
    VESK_CALL("MAnimControl::setCurrentTime", nullptr);
    if (lCall.Failed()) return lCall.Status();
    // Stored in seconds: frame 48 at k24FPS becomes 2.0. The value is not held within minTime and
    // maxTime.
    H().currentTime = pTime.as(MTime::kSeconds);
    return lCall.Done(MStatus::kSuccess);
}

MTime MAnimControl::minTime() {
    VESK_CALL("MAnimControl::minTime", nullptr);
    return MTime(H().minTime, MTime::kSeconds);
}

MTime MAnimControl::maxTime() {
    VESK_CALL("MAnimControl::maxTime", nullptr);
    return MTime(H().maxTime, MTime::kSeconds);
}

MStatus MAnimControl::setMinTime(const MTime& pTime) {
    VESK_CALL("MAnimControl::setMinTime", nullptr);
    if (lCall.Failed()) return lCall.Status();
    // Sets this end alone: it is not compared with maxTime, and the current time stays where it
    // is.
    H().minTime = pTime.as(MTime::kSeconds);
    return lCall.Done(MStatus::kSuccess);
}

MStatus MAnimControl::setMaxTime(const MTime& pTime) {
    VESK_CALL("MAnimControl::setMaxTime", nullptr);
    if (lCall.Failed()) return lCall.Status();
    // Converted to seconds like the other times, so the two ends may be given in different units
    // and still compare directly.
    H().maxTime = pTime.as(MTime::kSeconds);
    return lCall.Done(MStatus::kSuccess);
}
