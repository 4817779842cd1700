// Function sets of deformers that take geometry in through "input" elements
// and give it out through "outputGeometry": the geometry filter, and the
// skin cluster with its influences and weights.
#pragma once

#include "vesk/marrays.h"
#include "vesk/mdagpath.h"
#include "vesk/mfndependencynode.h"

class MFnGeometryFilter : public MFnDependencyNode {
public:
    MFnGeometryFilter() = default;
    MFnGeometryFilter(const MObject& pObject, MStatus* pStatus = nullptr);
    MFn::Type type() const override { return MFn::kGeometryFilter; }

    // The nodes feeding the "inputGeometry" of every existing input
    // element, in logical order; elements with nothing connected are left out.
    MStatus getInputGeometry(MObjectArray& pGeometry) const;
    // The nodes fed by "outputGeometry", in logical order.
    MStatus getOutputGeometry(MObjectArray& pGeometry) const;
    float envelope(MStatus* pStatus = nullptr) const;
    MStatus setEnvelope(float pEnvelope);
};

class MFnSkinCluster : public MFnGeometryFilter {
public:
    MFnSkinCluster() = default;
    MFnSkinCluster(const MObject& pObject, MStatus* pStatus = nullptr);
    MFn::Type type() const override { return MFn::kSkinCluster; }

    // The nodes feeding "matrix" elements, in logical order, as paths;
    // answers their count.
    unsigned influenceObjects(MDagPathArray& pPaths, MStatus* pStatus = nullptr) const;
    // The logical "matrix" element the influence feeds; kNotFound when none.
    unsigned indexForInfluenceObject(const MDagPath& pInfluence, MStatus* pStatus = nullptr) const;
    // Weights of one influence (logical index) at the component's points
    // (null component: every point) of the bound geometry, in component
    // order; 0 where none is held.
    MStatus getWeights(const MDagPath& pShape, const MObject& pComponents, unsigned pInfluence, MDoubleArray& pWeights) const;
    // Weights point by point, pInfluences.length() per point. With
    // pNormalize the other influences of each point are scaled so that the
    // point's weights sum to 1. Finite weights in [0, 1] only.
    MStatus setWeights(const MDagPath& pShape, const MObject& pComponents, const MIntArray& pInfluences, const MDoubleArray& pWeights,
                       bool pNormalize = true, MDoubleArray* pOldValues = nullptr);
};
