// Distances, angles and times with their units. The host's internal units
// are centimetres, radians and seconds; the user-interface units are
// settings of the host (MDistance::uiUnit and its kin).
#pragma once

#include "vesk/mstatus.h"

// Pairs a plain number with the unit it was given in and leaves conversion to the moment of
// reading. Value and unit are stored as passed, and as() answers in the unit asked for. The
// user-interface units are static settings apart from any instance, and they play no part in the
// constructors: a bare number is taken in centimetres, radians or seconds. Times are compared
// through seconds, so their units may differ.
class MDistance {
public:
    enum Unit { kInvalid = 0, kInches = 1, kFeet = 2, kYards = 3, kMiles = 4, kMillimeters = 5, kCentimeters = 6, kKilometers = 7, kMeters = 8, kLast = 9 };

    MDistance() = default;
    MDistance(double pValue, Unit pUnit = kCentimeters) : mValue(pValue), mUnit(pUnit) {}
    double value() const { return mValue; }
    Unit unit() const { return mUnit; }
    double as(Unit pUnit, MStatus* pStatus = nullptr) const;
    double asCentimeters() const { return as(kCentimeters); }
    MStatus setValue(double p) { mValue = p; return MStatus::kSuccess; }
    // Relabels the number without converting it: 2 in kCentimeters becomes 2 in kMeters. To keep
    // the length, read as(new unit) first and set both halves.
    MStatus setUnit(Unit p) { mUnit = p; return MStatus::kSuccess; }

    static Unit uiUnit();
    static MStatus setUIUnit(Unit pUnit);
    static Unit internalUnit() { return kCentimeters; }
    // Centimetres in one unit; 0 for kInvalid and out-of-range codes.
    static double CentimetersPer(Unit pUnit);

private:
    double mValue = 0.0;
    Unit mUnit = kCentimeters;
};

class MAngle {
public:
    enum Unit { kInvalid = 0, kRadians = 1, kDegrees = 2, kAngMinutes = 3, kAngSeconds = 4, kLast = 5 };

    MAngle() = default;
    // Implicit, so a bare double passed as an angle counts as radians; 90 degrees needs kDegrees
    // spelled out.
    MAngle(double pValue, Unit pUnit = kRadians) : mValue(pValue), mUnit(pUnit) {}
    double value() const { return mValue; }
    Unit unit() const { return mUnit; }
    double as(Unit pUnit, MStatus* pStatus = nullptr) const;
    double asRadians() const { return as(kRadians); }
    double asDegrees() const { return as(kDegrees); }
    static Unit uiUnit();
    static MStatus setUIUnit(Unit pUnit);
    static Unit internalUnit() { return kRadians; }
    static double RadiansPer(Unit pUnit);

private:
    double mValue = 0.0;
    Unit mUnit = kRadians;
};

class MTime {
public:
    enum Unit {
        kInvalid = 0, kHours = 1, kMinutes = 2, kSeconds = 3, kMilliseconds = 4,
        // For these codes one unit is one frame, so a value of 12 in k24FPS is half a second.
        k15FPS = 5, k24FPS = 6, k30FPS = 7, k30FPSDrop = 8, k48FPS = 9, k50FPS = 10, k60FPS = 11, kLast = 12
    };

    MTime() = default;
    MTime(double pValue, Unit pUnit = kSeconds) : mValue(pValue), mUnit(pUnit) {}
    double value() const { return mValue; }
    Unit unit() const { return mUnit; }
    double as(Unit pUnit, MStatus* pStatus = nullptr) const;
    MStatus setValue(double p) { mValue = p; return MStatus::kSuccess; }
    MStatus setUnit(Unit p);
    // Exact comparison of doubles with no tolerance: 1 in kMinutes is meant to match 60 in
    // kSeconds, but frame counts whose conversion rounds differently can compare unequal.
    bool operator==(const MTime& p) const { return as(kSeconds) == p.as(kSeconds); }
    bool operator<(const MTime& p) const { return as(kSeconds) < p.as(kSeconds); }

    static Unit uiUnit();
    static MStatus setUIUnit(Unit pUnit);
    // Seconds in one unit; 0 for kInvalid and out-of-range codes.
    static double SecondsPer(Unit pUnit);

private:
    double mValue = 0.0;
    Unit mUnit = kSeconds;
};

// The host's current time and playback range.
class MAnimControl {
public:
    static MTime currentTime();
    static MStatus setCurrentTime(const MTime& pTime);
    static MTime minTime();
    static MTime maxTime();
    static MStatus setMinTime(const MTime& pTime);
    static MStatus setMaxTime(const MTime& pTime);
};
