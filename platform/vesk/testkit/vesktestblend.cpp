/*
 * Makes meshes that differ from their source only by a lift in y, as targets of a blend shape or
 * as a single copy. MakeBlendedGrid makes the grid, puts the deformer on its shape, then copies
 * and lifts that shape once per target.
 */
#include "vesktestblend.h"

#include "vesk/mfnblendshapedeformer.h"
#include "vesk/mfndagnode.h"
#include "vesk/mfnmesh.h"
#include "vesktest.h"
#include "vesktestscene.h"

namespace vesktest {

std::string MakeBlendedGrid(const std::string& pName, int pNx, int pNy, int pTargets) {
    MObject lGrid = MakeQuadGrid(pName, pNx, pNy, false);
    MFnDagNode lGridFn(lGrid);
    // The mesh is the first child of the grid's transform; without one there is nothing to deform.
    if (lGridFn.childCount() == 0) return std::string();
    MObject lBase = lGridFn.child(0);
    MFnBlendShapeDeformer lBlend;
    MStatus s;
    MObject lNode = lBlend.create(lBase, MFnBlendShapeDeformer::kLocalOrigin, &s);
    if (!s) return std::string();
    // Read once, before any target is added, so all targets start from the same points.
    MPointArray lPoints;
    MFnMesh lBaseMesh(lBase);
    if (!lBaseMesh.getPoints(lPoints)) return std::string();
    for (int k = 0; k < pTargets; ++k) {
        MFnDagNode lDag;
        MObject lTransform = lDag.create("transform", MString((pName + "_t" + std::to_string(k)).c_str()));
        MFnMesh lTarget;
        lTarget.copy(lBase, lTransform, &s);
        if (!s) return std::string();
        MPointArray lMoved(lPoints);
        // Target 0 rises by 1 and target 2 by 3; a lift of k alone would leave target 0 equal to
        // the base.
        for (unsigned i = 0; i < lMoved.length(); ++i) lMoved[i].y += k + 1;
        if (!lTarget.setPoints(lMoved) || !lBlend.addTarget(lBase, k, lTarget.object(), 1.0)) return std::string();
    }
    return lBlend.name().asChar();
}

MObject MakeRaisedCopy(const char* pSource, const char* pName, double pLift, const char* pParent) {
    MFnDagNode lDag;
    MObject lTransform = lDag.create("transform", pName, pParent ? NodeNamed(pParent) : MObject::kNullObj);
    MFnMesh lMesh;
    lMesh.copy(NodeNamed(pSource), lTransform);
    MPointArray p;
    lMesh.getPoints(p);
    for (unsigned i = 0; i < p.length(); ++i) p[i].y += pLift;
    lMesh.setPoints(p);
    return lMesh.object();
}

}  // namespace vesktest
