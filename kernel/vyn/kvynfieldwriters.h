// One-value fields: a field of the given name holding a single value, the
// form most blocks of the native file write.
#pragma once

#include "kernel/math/kvynvector4.h"
#include "kernel/vyn/kvyn.h"

namespace vynsdk_400 {

inline void WriteIntField(KVyn& pFile, char const* pName, int pValue) {
    pFile.FieldWriteBegin(pName);
    pFile.FieldWriteI(pValue);
    pFile.FieldWriteEnd();
}

inline void WriteDoubleField(KVyn& pFile, char const* pName, double pValue) {
    pFile.FieldWriteBegin(pName);
    pFile.FieldWriteD(pValue);
    pFile.FieldWriteEnd();
}

// A null text is written empty.
inline void WriteTextField(KVyn& pFile, char const* pName, char const* pValue) {
    pFile.FieldWriteBegin(pName);
    pFile.FieldWriteC(pValue ? pValue : "");
    pFile.FieldWriteEnd();
}

// x, y and z of the vector, as one run of three values.
inline void WriteXYZField(KVyn& pFile, char const* pName, KVynVector4 const& pVector) {
    double const lXYZ[3] = {pVector[0], pVector[1], pVector[2]};
    pFile.FieldWriteBegin(pName);
    pFile.FieldWriteDn(lXYZ, 3);
    pFile.FieldWriteEnd();
}

}  // namespace vynsdk_400
