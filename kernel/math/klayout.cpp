/*
 * Computes where a scaled rectangle lands and how a convex polygon splits into triangles; the two
 * functions share no state.
 */
#include "kernel/math/klayout.h"

#include <climits>
#include <cmath>

void KFitBoxInBox(double w, double h, double x0, double y0, double W, double H, bool pCenter, bool pFit,
                  bool pKeepRatio, bool pCover, bool /*pUnused*/, double* pOutX, double* pOutY, double* pOutW,
                  double* pOutH) {
    double lW = w, lH = h;
    if (pFit && !pKeepRatio) {
        lW = W;
        lH = H;
    } else if (pFit) {
        double r = w / h, R = W / H;
        double lByWidth = W / w, lByHeight = H / h;
        // Fitting inside takes the smaller scale: 4 x 2 into 2 x 2 has r = 2 > R = 1, so k = 0.5
        // gives 2 x 1. Covering takes k = 1 and keeps 4 x 2.
        bool lUseWidth = pCover ? R > r : r > R;
        double k = lUseWidth ? lByWidth : lByHeight;
        if (!std::isfinite(k)) {
            k = lUseWidth ? lByHeight : lByWidth;
        }
        if (!std::isfinite(k)) {
            k = 1.0;
        }
        lW = w * k;
        lH = h * k;
    }
    double lX = x0, lY = y0;
    if (pCenter) {
        lX = x0 + (W - lW) * 0.5;
        lY = y0 + (H - lH) * 0.5;
    }
    if (pOutX) *pOutX = lX;
    if (pOutY) *pOutY = lY;
    if (pOutW) *pOutW = lW;
    if (pOutH) *pOutH = lH;
}

int KTriangulation(int* pOut, int n) {
    if (!pOut || n < 3 || n > INT_MAX / 3) {
        return 0;
    }
    int lTotal = 3 * (n - 2);
    int lCount = 0;
    auto lAppend = [&](int a, int b, int c) {
        pOut[lCount++] = a;
        pOut[lCount++] = b;
        pOut[lCount++] = c;
    };
    lAppend(0, 1, 2);
    // Edge c-b carries the next triangle while k and j close in from both ends: n = 6 gives
    // (0,1,2), (2,3,0), (0,3,5), (3,4,5).
    int c = 2, k = 3, b = 0, j = n - 1;
    while (k <= j && lCount < lTotal) {
        lAppend(c, k, b);
        // For even n, k meets j on the last pass; a second triangle would repeat a corner and
        // overrun the total.
        if (lCount >= lTotal) {
            break;
        }
        lAppend(b, k, j);
        c = k;
        b = j;
        ++k;
        --j;
    }
    return lCount;
}
