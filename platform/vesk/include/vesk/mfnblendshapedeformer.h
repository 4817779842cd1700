// Function set of blend-shape deformers. A blend shape deforms its base
// objects (mesh or surface shapes it feeds through "outputGeometry") towards
// targets, one group of targets per weight: "weight[i]" (logical index i,
// indices may be sparse) holds the weight, and each target of a weight has
// a full weight, the weight value at which it is reached in full (1 for the
// main target, less for in-between ones). Targets are kept beside the node
// per base object, not as connections; a deleted target drops out, its
// weight stays. No deformation is computed.
#pragma once

#include "vesk/marrays.h"
#include "vesk/mfngeometryfilter.h"

class MFnBlendShapeDeformer : public MFnGeometryFilter {
public:
    // A fixed underlying type: any int a caller passes is a value to check.
    enum Origin : int { kLocalOrigin = 0, kWorldOrigin = 1 };

    MFnBlendShapeDeformer() = default;
    MFnBlendShapeDeformer(const MObject& pObject, MStatus* pStatus = nullptr);
    MFn::Type type() const override { return MFn::kBlendShape; }

    // A new blend shape ("blendShape<n>") with pBaseObject (a mesh or surface
    // shape, or a transform standing for its first one) as its first base
    // object; the set attaches to it. Fails, making nothing, as
    // addBaseObject does, or for an origin other than the two.
    MObject create(const MObject& pBaseObject, Origin pOrigin = kLocalOrigin, MStatus* pStatus = nullptr);
    // Adds a base object: a mesh or surface shape with geometry (or its
    // transform) that no blend shape deforms yet (code 3). The deformer goes
    // last in the shape's deformer chain, with clusters and skin clusters.
    MStatus addBaseObject(const MObject& pObject);
    // The base objects (shapes) in the order they were added.
    MStatus getBaseObjects(MObjectArray& pObjects) const;
    // Adds pTarget (a shape of the base's kind, or its transform; not a base
    // object of the deformer) to weight pWeightIndex of the base, reached in
    // full at pFullWeight (finite, not 0). A weight index new to the deformer
    // makes "weight[pWeightIndex]" (value 0), named after the target's
    // transform. The target may have another point count than the base.
    // The same target twice on one weight, or two targets at the same full
    // weight, fail with code 3.
    MStatus addTarget(const MObject& pBaseObject, int pWeightIndex, const MObject& pTarget, double pFullWeight);
    // The targets of the base's weight that still exist, in the order they
    // were added. Code 3 when the object is no base object or the deformer
    // has no weight of that index.
    MStatus getTargets(const MObject& pBaseObject, int pWeightIndex, MObjectArray& pTargets) const;
    // The weights the deformer has (those that ever got a target).
    unsigned numWeights(MStatus* pStatus = nullptr) const;
    // Their logical indices, ascending.
    MStatus weightIndexList(MIntArray& pIndices) const;
    float weight(unsigned pIndex, MStatus* pStatus = nullptr) const;
    MStatus setWeight(unsigned pIndex, float pWeight);
    Origin origin(MStatus* pStatus = nullptr) const;
};
