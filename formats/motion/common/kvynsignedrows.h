// The signed row lengths of a transform's rotation part, as the HTR file and
// writer use them to split scale from rotation: all three negated for a
// mirrored basis, so the rotation left after dividing them out is proper.
#pragma once

#include "kernel/math/kgemath.h"

namespace vynsdk_400 {

// The three lengths go to pS.
void SignedRowLengths(KgeAMatrix const& pMatrix, double* pS);
// Divides the three rotation rows by their signed lengths; the lengths go to
// pS when given.
void DivideBySignedRows(KgeAMatrix& pMatrix, double* pS = nullptr);

}  // namespace vynsdk_400
