// KVynNodeLimits: a node's translation, rotation and scaling limits, with
// one limit-active flag per kind (inactive means automatic). The rotation
// default, axis and type are the node's source pivot set's pre-rotation,
// post-rotation and order; while the node's pivot pair is not made, they
// are held here instead, so that a skeleton's limits do not make it.
#pragma once

#include <cstdint>

#include "kernel/math/kvynvector4.h"
#include "scene/kvynlimits.h"

namespace vynsdk_400 {

class KVynNode;

class KVynNodeLimits {
public:
    // Operations taking a type ignore any other value.
    enum ELimitType : int32_t { kTranslation = 0, kRotation = 1, kScaling = 2 };

    explicit KVynNodeLimits(KVynNode* pNode);

    void SetTranslationLimitActive(bool pActive) { mTranslationLimitActive = pActive; }
    bool GetTranslationLimitActive() const { return mTranslationLimitActive; }
    void SetRotationLimitActive(bool pActive) { mRotationLimitActive = pActive; }
    bool GetRotationLimitActive() const { return mRotationLimitActive; }
    void SetScalingLimitActive(bool pActive) { mScalingLimitActive = pActive; }
    bool GetScalingLimitActive() const { return mScalingLimitActive; }

    // The negation of the type's limit-active flag; true for other types.
    bool GetAuto(ELimitType pType) const;
    // Sets all six active flags of the type to pEnable unless the type's
    // GetLimitSomethingActive() already equals it.
    void SetEnable(ELimitType pType, bool pEnable);
    bool GetEnable(ELimitType pType) const;
    void SetMin(ELimitType pType, KVynVector4 pMin);
    void SetMax(ELimitType pType, KVynVector4 pMax);
    // (0, 0, 0, 0) for other types.
    KVynVector4 GetMin(ELimitType pType) const;
    KVynVector4 GetMax(ELimitType pType) const;
    void SetAxisLength(double pLength) { mAxisLength = pLength; }
    double GetAxisLength() const { return mAxisLength; }

    // ---- Through the node's source pivot set (no node: stored nowhere,
    // read as neutral)
    // The type's limit-active flag becomes !pAutomatic; manual rotation
    // also makes the source set use its rotation space for limits only.
    void SetAuto(ELimitType pType, bool pAutomatic);
    // Translation and scaling: both minimum and maximum; rotation: the
    // source pre-rotation.
    void SetDefault(ELimitType pType, KVynVector4 pValue);
    KVynVector4 GetDefault(ELimitType pType) const;
    enum ERotationType : int32_t { kRotationSpheric = 0, kRotationEuler = 1 };
    enum ERotationClampType : int32_t { kRotationClampRectangular = 0, kRotationClampElipsoid = 1 };
    // 0: source rotation order "Spheric XYZ"; any other: "Euler XYZ".
    void SetRotationType(ERotationType pType);
    ERotationType GetRotationType() const;
    // No effect; the clamp type follows the rotation order.
    void SetRotationClampType(ERotationClampType pType);
    ERotationClampType GetRotationClampType() const;
    // The source post-rotation.
    void SetRotationAxis(KVynVector4 pAxis);
    KVynVector4 GetRotationAxis() const;

    KVynNode* GetNode() const { return mNode; }

    // Every automatic limit type from the node's pose in the default take.
    // Writers call it only after they have taken the node's matrices: it
    // rewrites the source set's pre-/post-rotation.
    void UpdateAutomatic(KVynNode* pNode);
    // Where the bone the node stands for ends, in its local space.
    KVynVector4 GetEndPointTranslation(KVynNode* pNode);
    // The farthest control point of the node's geometry.
    KVynVector4 GetEndSite(KVynNode* pNode);

    KVynLimits mTranslationLimits;
    KVynLimits mRotationLimits;  // degrees
    KVynLimits mScalingLimits;

private:
    // The source set's pre- (post-) rotation, read without making the pair.
    KVynVector4 HeldOrMade(bool pPost) const;
    KVynLimits* LimitsOf(ELimitType pType);
    KVynLimits const* LimitsOf(ELimitType pType) const;

    // The node's pivot code reads and writes the held values while its pair
    // is not made, and moves them into the pair when it is made.
    friend struct KVynHeldRotation;

    KVynNode* mNode;
    double mAxisLength;
    KVynVector4 mHeldPreRotation;
    KVynVector4 mHeldPostRotation;
    int32_t mHeldRotationOrder;  // ERotationOrder
    bool mTranslationLimitActive;
    bool mRotationLimitActive;
    bool mScalingLimitActive;
};

}  // namespace vynsdk_400
