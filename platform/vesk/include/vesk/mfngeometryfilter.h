// Function sets of deformers that take geometry in through "input" elements
// and give it out through "outputGeometry": the geometry filter, and the
// skin cluster (the cluster's influences are not kept by this host yet).
#pragma once

#include "vesk/marrays.h"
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
};
