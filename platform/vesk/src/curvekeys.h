// Keys of an animation curve node with their tangents, read in one pass.
#pragma once

#include <cstdint>
#include <vector>

namespace vesk {
namespace detail {

struct Host;

struct CurveKey {
    double t = 0.0, v = 0.0;
    int32_t logical = 0;
    int32_t inType = 2, outType = 2;
    double ix = 0.0, iy = 0.0, ox = 0.0, oy = 0.0;  // fixed tangents: seconds, internal units
    bool locked = true;
};

struct CurveKeys {
    std::vector<CurveKey> keys;  // sorted by time: keys first .. first + keys.size() of total
    size_t first = 0, total = 0;
    bool weighted = false;
    int32_t kind = 3;
};

// Loads keys [pFirst, pEnd) in time order (clamped to the curve's keys);
// pEnd = -1 loads to the end.
bool LoadCurve(const Host& pHost, uint32_t pCurve, CurveKeys& pKeys, size_t pFirst = 0, size_t pEnd = static_cast<size_t>(-1));
// The tangent the curve uses on one side of loaded key i, worked out for the
// non-fixed types: seconds and internal units. Key i's neighbours must be
// loaded when they exist.
void EffectiveTangent(const CurveKeys& pKeys, size_t pIndex, bool pIn, double& pX, double& pY);
double CurveValueAt(const Host& pHost, uint32_t pCurve, double pTime);
double CurveValue(const CurveKeys& pKeys, double pTime);
// Moves a key's tangent values from one logical index to another (key
// removal keeps elements dense); Drop clears one.
void MoveKeyExtras(uint32_t pCurve, int32_t pFrom, int32_t pTo);
void DropKeyExtras(uint32_t pCurve, int32_t pLogical);

}  // namespace detail
}  // namespace vesk
