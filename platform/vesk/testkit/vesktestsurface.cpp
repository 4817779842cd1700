/*
 * Builds a NURBS surface whose points follow a formula, so that a test can work out the expected
 * value of each CV.
 */
#include "vesktestsurface.h"

#include "vesk/mfndagnode.h"

namespace vesktest {

MObject MakeNurbsPatch(const std::string& pName, int pCvsU, int pCvsV, int pDegreeU, int pDegreeV, MFnNurbsSurface::Form pFormU,
                       MFnNurbsSurface::Form pFormV) {
    if (pCvsU < 1 || pCvsV < 1 || pDegreeU < 1 || pDegreeV < 1) return MObject();
    MFnDagNode lDag;
    MObject lTransform = lDag.create("transform", MString(pName.c_str()));
    auto Wrapped = [](int i, int pCount, int pDegree, MFnNurbsSurface::Form pForm) {
        // With 7 CVs of degree 3 in a periodic direction, indices 4, 5, 6 become 0, 1, 2; other
        // forms keep i.
        return pForm == MFnNurbsSurface::kPeriodic && i >= pCount - pDegree ? i - (pCount - pDegree) : i;
    };
    MPointArray lPoints;
    lPoints.setLength(static_cast<unsigned>(pCvsU * pCvsV));
    for (int u = 0; u < pCvsU; ++u)
        for (int v = 0; v < pCvsV; ++v) {
            double a = Wrapped(u, pCvsU, pDegreeU, pFormU), b = Wrapped(v, pCvsV, pDegreeV, pFormV);
            // V runs fastest: with 4 CVs in v, CV (2, 1) is at index 9.
            lPoints[static_cast<unsigned>(u * pCvsV + v)] = MPoint(a, b * b / 10.0, b, 1.0 + a / 10.0);
        }
    MDoubleArray lKnotsU, lKnotsV;
    // The host counts CVs + degree - 1 knots: 4 CVs of degree 3 take 6, from 0 to 5.
    for (int k = 0; k < pCvsU + pDegreeU - 1; ++k) lKnotsU.append(k);
    for (int k = 0; k < pCvsV + pDegreeV - 1; ++k) lKnotsV.append(k);
    MFnNurbsSurface lSurface;
    MStatus s;
    lSurface.create(lPoints, lKnotsU, lKnotsV, static_cast<unsigned>(pDegreeU), static_cast<unsigned>(pDegreeV), pFormU, pFormV, true,
                    lTransform, &s);
    return s ? lTransform : MObject();
}

}  // namespace vesktest
