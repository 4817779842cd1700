// Layout helpers: fitting a rectangle into another and the triangle fan of
// a convex polygon.
#pragma once

// Places a box of size w x h in the box at (x0, y0) of size W x H.  Without
// pFit the size is kept; with pFit alone it becomes W x H; with pFit and
// pKeepRatio it is scaled to fit inside (or, with pCover, to cover) the
// target.  pCenter centres it, otherwise it sits at (x0, y0).  The fifth flag
// is accepted and ignored.  A scale that cannot be formed (a side of 0) falls
// back to the other side's scale, or to 1.
void KFitBoxInBox(double w, double h, double x0, double y0, double W, double H, bool pCenter, bool pFit,
                  bool pKeepRatio, bool pCover, bool pUnused, double* pOutX, double* pOutY, double* pOutW,
                  double* pOutH);

// Writes the 3 * (n - 2) corner indexes of the triangles of a convex polygon
// with n corners, zig-zagging from both ends, and returns their count.  pOut
// must hold that many ints.  Fewer than 3 corners (or a null pOut, or a
// count whose index total does not fit an int) write nothing and return 0.
int KTriangulation(int* pOut, int n);
