/*
 * Builds a quad grid mesh: points row by row, then the faces that index them, then UVs and colours
 * on request. The count and connection arrays made for the faces are used again when UVs are
 * assigned.
 */
#include "vesktestscene.h"

#include "vesk/mfndagnode.h"
#include "vesk/mfnmesh.h"

namespace vesktest {

MObject MakeQuadGrid(const std::string& pName, int pNx, int pNy, bool pUvs, bool pSecondSet, bool pColours) {
    MFnDagNode lDag;
    MObject lTransform = lDag.create("transform", MString(pName.c_str()));
    MPointArray lPoints;
    MIntArray lCounts, lConnects;
    // A 2 x 2 grid has 3 * 3 = 9 points, 4 faces and 16 face vertices.
    lPoints.setLength(static_cast<unsigned>((pNx + 1) * (pNy + 1)));
    for (int j = 0; j <= pNy; ++j)
        for (int i = 0; i <= pNx; ++i) lPoints[static_cast<unsigned>(j * (pNx + 1) + i)] = MPoint(i, 0, j);
    lCounts.setLength(static_cast<unsigned>(pNx * pNy));
    lConnects.setLength(static_cast<unsigned>(4 * pNx * pNy));
    for (int j = 0; j < pNy; ++j)
        for (int i = 0; i < pNx; ++i) {
            unsigned q = static_cast<unsigned>(j * pNx + i);
            // The face's corner with the lowest x and z. For i = 1, j = 1 in a 2 x 2 grid, a = 4
            // and the corners are 4, 7, 8, 5.
            int a = j * (pNx + 1) + i;
            lCounts[q] = 4;
            // Counter-clockwise seen from +y: the normal points up.
            lConnects[4 * q] = a;
            lConnects[4 * q + 1] = a + pNx + 1;
            lConnects[4 * q + 2] = a + pNx + 2;
            lConnects[4 * q + 3] = a + 1;
        }
    MFnMesh lMesh;
    lMesh.create(static_cast<int>(lPoints.length()), static_cast<int>(lCounts.length()), lPoints, lCounts, lConnects, lTransform);
    if (pUvs) {
        MFloatArray u(lPoints.length()), v(lPoints.length());
        for (unsigned k = 0; k < lPoints.length(); ++k) {
            // Dividing by the grid's size brings the UVs into 0 .. 1: x = 1 of 2 gives 0.5.
            u[k] = static_cast<float>(lPoints[k].x / pNx);
            v[k] = static_cast<float>(lPoints[k].z / pNy);
        }
        lMesh.setUVs(u, v);
        // With one UV per point in point order, the vertex indices serve as UV ids too.
        lMesh.assignUVs(lCounts, lConnects);
        if (pSecondSet) {
            MString lSet = lMesh.createUVSet("uvSet");
            MFloatArray u2(lConnects.length()), v2(lConnects.length());
            MIntArray lIds(lConnects.length());
            for (unsigned k = 0; k < lConnects.length(); ++k) {
                // Corners 0 to 3 of each face get (0,0), (1,0), (1,1), (0,1), so every face covers
                // the whole unit square.
                u2[k] = static_cast<float>(k % 4 == 1 || k % 4 == 2);
                v2[k] = static_cast<float>(k % 4 >= 2);
                lIds[k] = static_cast<int>(k);
            }
            lMesh.setUVs(u2, v2, &lSet);
            lMesh.assignUVs(lCounts, lIds, &lSet);
        }
    }
    if (pColours) {
        MColorArray c(lConnects.length());
        MIntArray lIds(lConnects.length());
        for (unsigned k = 0; k < lConnects.length(); ++k) {
            // Red tells the corners apart: 0, 0.25, 0.5, 0.75.
            c[k] = MColor(static_cast<float>(k % 4) / 4.0f, 0.5f, 1.0f, 1.0f);
            lIds[k] = static_cast<int>(k);
        }
        lMesh.setColors(c);
        lMesh.assignColors(lIds);
    }
    return lTransform;
}

}  // namespace vesktest
