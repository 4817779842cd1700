// Function-set type numbers: every node kind, attribute kind and data kind
// answers one, and is-a the numbers of the kinds it derives from. The
// numbers the plug-in relies on are fixed; the others are this host's.
#pragma once

#include <cstdint>

class MFn {
public:
    enum Type {
        kInvalid = 0,            // as a filter: no filter
        kBase = 1,
        kDependencyNode = 4,
        kDagNode = 106,          // walk filter: every DAG node
        kTransform = 109,
        kLookAt = 111,
        kJoint = 120,
        kCamera = 242,
        kClusterHandle = 243,
        kWorld = 250,
        kShape = 248,
        kLocator = 281,
        kNurbsSurface = 285,
        kNurbsSurfaceGeom = 286,
        kMesh = 287,
        kLight = 293,
        kAmbientLight = 294,
        kNonAmbientLight = 296,
        kDirectionalLight = 299,
        kPointLight = 300,
        kSpotLight = 301,
        kBlendShape = 327,
        kAnimCurve = 400,
        kSet = 450,
        kDoubleIndexedComponent = 521,
        kSingleIndexedComponent = 533,
        kAttribute = 540,
        kCompoundAttribute = 541,
        kEnumAttribute = 542,
        kMatrixAttribute = 543,
        kNumericAttribute = 544,
        kMessageAttribute = 545,
        kTypedAttribute = 546,
        kUnitAttribute = 547,
        kData = 580,
        kMatrixData = 581,
        kStringData = 582,
        kPlugin = 590,
        kLambert = 362,
        kReflect = 366,
        kPhong = 367,
        kBlinn = 365,
        kSurfaceShader = 368,
        kShadingEngine = 320,
        kGeometryFilter = 334,
        kCluster = 335,
        kClusterFilter = 336,
        kComponent = 514,        // selection-list filter: any component
        kFileTexture = 479,
        kPlace2dTexture = 452,
        kSkinCluster = 660,
        kDagPose = 662,
        kSmoothFacet = 671,
        kWrapDeformer = 708,
        kAttribute3Double = 715,
        kAttribute3Float = 716,
        kLayeredTexture = 761,
        kVolumeLight = 853
    };
};

// Identifier of a node kind, as the host answers it (MFnDependencyNode::typeId).
class MTypeId {
public:
    MTypeId() = default;
    explicit MTypeId(uint32_t pId) : mId(pId) {}
    uint32_t id() const { return mId; }
    bool operator==(const MTypeId& p) const { return mId == p.mId; }
    bool operator!=(const MTypeId& p) const { return mId != p.mId; }

private:
    uint32_t mId = 0;
};
