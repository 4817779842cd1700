// Plain math records and the matrix and rotation kernels over bare arrays.
//
// Conventions: row-major 4x4 doubles, points are row vectors (p' = p * M),
// rows 0..2 are the images of the axes, row 3 the translation, the product
// A * B applies A first; right-handed rotations; angles in degrees at every
// interface; quaternions are (x, y, z, w) with w the scalar part.
//
// Every Km routine writes through its first argument and returns it; it
// touches only the elements it names.
#pragma once

#include <cstdint>
#include <type_traits>

typedef double KgeRow4[4];

// Row access of the 4x4 records (double m[4][4]).  They convert to the bare
// row pointer the Km routines take, so one can be handed to them directly.
#define KGE_ROW_ACCESS()                                                                \
    operator KgeRow4*() { return m; }                                                   \
    operator KgeRow4 const*() const { return m; }                                       \
    template <typename I, typename = std::enable_if_t<std::is_integral<I>::value>>      \
    double* operator[](I pRow) { return m[pRow]; }                                      \
    template <typename I, typename = std::enable_if_t<std::is_integral<I>::value>>      \
    double const* operator[](I pRow) const { return m[pRow]; }

// Affine transform, 4x4 row-major.
struct KgeAMatrix {
    double m[4][4];

    KGE_ROW_ACCESS()
};

// Rotation held in the 3x3 part of a 4x4 row-major array.
struct KgeRMatrix {
    double m[4][4];

    KGE_ROW_ACCESS()
};

#undef KGE_ROW_ACCESS

// Translation or point; routines use x, y, z.  Arrays of it have a stride of
// four doubles.
struct KgeTVector {
    double x, y, z, w;

    double& operator[](int pIndex) { return this->*Member(pIndex); }
    double operator[](int pIndex) const { return this->*Member(pIndex); }

private:
    static double KgeTVector::*Member(int pIndex) {
        static double KgeTVector::*const sMembers[4] = {&KgeTVector::x, &KgeTVector::y, &KgeTVector::z, &KgeTVector::w};
        return sMembers[pIndex & 3];
    }
};

// Rotation angles in degrees by axis: x about X, y about Y, z about Z.
struct KgeRVector {
    double x, y, z;

    double& operator[](int pIndex) { return pIndex == 0 ? x : (pIndex == 1 ? y : z); }
    double operator[](int pIndex) const { return pIndex == 0 ? x : (pIndex == 1 ? y : z); }
};

// Scaling factors by axis.
struct KgeSVector {
    double x, y, z;

    double& operator[](int pIndex) { return pIndex == 0 ? x : (pIndex == 1 ? y : z); }
    double operator[](int pIndex) const { return pIndex == 0 ? x : (pIndex == 1 ? y : z); }
};

// Quaternion (x, y, z, w), w the scalar part.
struct KgeQuaternion {
    double x, y, z, w;

    void ToArray(double* pOut) const { pOut[0] = x; pOut[1] = y; pOut[2] = z; pOut[3] = w; }
    void FromArray(double const* pIn) { x = pIn[0]; y = pIn[1]; z = pIn[2]; w = pIn[3]; }
};

// Compact single-precision point.
struct KgeVertex {
    float x, y, z;
};

// The 4x4 identity.
inline constexpr double KmIdentity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

// Axis indexes (0 X, 1 Y, 2 Z) of the rotation-order codes 0 to 11.  Bit 0 of
// a code selects the repeated-axis form, bit 1 the odd permutations, bits 2
// and 3 the first axis.
inline constexpr int32_t KmEulerAxis[12][3] = {
    {0, 1, 2}, {0, 1, 2}, {0, 2, 1}, {0, 2, 1}, {1, 2, 0}, {1, 2, 0},
    {1, 0, 2}, {1, 0, 2}, {2, 0, 1}, {2, 0, 1}, {2, 1, 0}, {2, 1, 0},
};

inline constexpr double KmDegToRad = 0.017453292519943295;
inline constexpr double KmRadToDeg = 57.29577951308232;
inline constexpr double KmDegToHalfRad = 0.008726646259971648;
inline constexpr double KmHalfRadToDeg = 114.59155902616465;

// 3x3 part of r = Rx(x) * Ry(y) * Rz(z).
KgeRow4* KmXYZtoR(KgeRow4* r, double x, double y, double z);
// 3x3 part of r = the rotation of code 0..11 with the angles in application
// order.  A code outside 0..11 is refused: r is left as it was.
KgeRow4* KmIJKtoR(KgeRow4* r, double a1, double a2, double a3, int pCode);
// XYZ Euler angles of the 3x3 part of r; in the gimbal cases (|r(0,2)| at
// least 0.999999) the whole free rotation goes into x and z is 0.
double* KmRtoVXYZ(double* v, KgeRow4 const* r);
// Angles in application order of code 0..11, the inverse of KmIJKtoR.  A
// code outside 0..11 is refused: v is left as it was.
double* KmRtoVord(double* v, KgeRow4 const* r, int pCode);
// Rotation of a quaternion of any non-zero length; the zero quaternion gives
// the identity.
KgeRow4* KmQtoR(KgeRow4* r, double const* q);
// Unit quaternion of the rotation in the 3x3 part (assumed orthonormal).
double* KmRtoQ(double* q, KgeRow4 const* r);
// Hamilton product a (x) b: b acts first, then a.  q may be a or b.
double* KmQQ(double* q, double const* a, double const* b);
// Affine product c = b * a (b acts first); column 3 of c untouched.
KgeRow4* KmAA(KgeRow4* c, KgeRow4 const* a, KgeRow4 const* b);
// Affine inverse, exact for mutually orthogonal rows.  A zero-length row
// gives a zero column (the pseudo-inverse), never a division by zero.
KgeRow4* KmAi(KgeRow4* c, KgeRow4 const* a);
// c = b * inverse(a).
KgeRow4* KmAiA(KgeRow4* c, KgeRow4 const* a, KgeRow4 const* b);
// 3x3 part of c = transpose of a's 3x3 part.
KgeRow4* KmRi(KgeRow4* c, KgeRow4 const* a);
// 3x3 part of c = b's 3x3 part times a's (b acts first).
KgeRow4* KmRR(KgeRow4* c, KgeRow4 const* a, KgeRow4 const* b);
// Row i of c's 3x3 part = row i of a's times s[i].
KgeRow4* KmRS(KgeRow4* c, KgeRow4 const* a, double const* s);
// Row i of c's 3x3 part = row i of a's divided by s[i].  Rows whose s[i] is 0
// are rebuilt from the others so that the result stays a rotation: one
// missing row is the cross product of the other two, a single remaining row
// is completed with two perpendicular unit rows, and no row at all gives the
// identity.  Never divides by zero.
KgeRow4* KmRSi(KgeRow4* c, KgeRow4 const* a, double const* s);
// Full 4x4 transpose.
KgeRow4* KmMt(KgeRow4* c, KgeRow4 const* a);
// Full 4x4 product c = b * a (b acts first).
KgeRow4* KmMM(KgeRow4* c, KgeRow4 const* a, KgeRow4 const* b);

// Forms over the quaternion record.
KgeRow4* KmQtoR(KgeRow4* r, KgeQuaternion const& q);
KgeQuaternion& KmRtoQ(KgeQuaternion& q, KgeRow4 const* r);
KgeQuaternion& KmQQ(KgeQuaternion& q, KgeQuaternion const& a, KgeQuaternion const& b);
