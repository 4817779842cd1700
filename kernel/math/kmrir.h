// Rotation times the transpose of another: the relative rotation of b to a.
#pragma once

// out's 3x3 part = b * transpose(a) (element (i, j) is row i of b dotted with
// row j of a); the rest of out is untouched. out may be a or b.
void KmRiR(double pOut[4][4], double const pA[4][4], double const pB[4][4]);
