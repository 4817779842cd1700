// KVynNodeLimits: a node's translation, rotation and scaling limits, with
// one limit-active flag per kind (inactive means automatic). The rotation
// default, axis and type are the node's source pivot set's pre-rotation,
// post-rotation and order; while the node's pivot pair is not made, they
// are held here instead, so that a skeleton's limits do not make it.
#pragma once

#include <cstdint>
#include <cstddef>

#include "kernel/containers/kslotpool.h"
#include "kernel/math/kvynvector4.h"
#include "scene/kvynlimits.h"

namespace vynsdk_400 {

class KVynNode;

class KVynNodeLimits {
public:
    // Most joints of a skeleton file have limits: from a slot pool.
    KSLOTPOOL_CLASS_OPERATORS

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
    // What a limit turned active or automatic does to the node, wherever
    // the flag is kept.
    static void ActiveChanged(KVynNode* pNode, ELimitType pType, bool pAutomatic);
    KVynLimits* LimitsOf(ELimitType pType);
    KVynLimits const* LimitsOf(ELimitType pType) const;

    // The node's pivot code reads and writes the held values while its pair
    // is not made, and moves them into the pair when it is made.
    friend struct KVynHeldRotation;
    friend class KVynNodeLimitsSlot;

    KVynNode* mNode;
    double mAxisLength;
    KVynVector4 mHeldPreRotation;
    KVynVector4 mHeldPostRotation;
    int32_t mHeldRotationOrder;  // ERotationOrder
    bool mTranslationLimitActive;
    bool mRotationLimitActive;
    bool mScalingLimitActive;
};

// Where a node keeps its limits: none, the whole object, or, while they
// differ from fresh limits only in the three limit-active flags and an axis
// length of 0 (a skeleton file's end sites), those few bits. The object is
// made from the bits when it is first asked for.
class KVynNodeLimitsSlot {
public:
    KVynNodeLimitsSlot() = default;
    ~KVynNodeLimitsSlot() { Clear(); }
    KVynNodeLimitsSlot(KVynNodeLimitsSlot const&) = delete;
    KVynNodeLimitsSlot& operator=(KVynNodeLimitsSlot const&) = delete;

    // Made on first call.
    KVynNodeLimits& Get(KVynNode* pNode);
    // Null while the node has none (they then read as fresh limits).
    KVynNodeLimits* Find(KVynNode* pNode);
    bool IsEmpty() const { return mHeld == 0; }
    void Clear();

    // As the object's own operations, kept in the bits when they can be.
    void SetAuto(KVynNode* pNode, KVynNodeLimits::ELimitType pType, bool pAutomatic);
    void SetAxisLength(KVynNode* pNode, double pLength);

private:
    static constexpr uintptr_t kBits = 1;
    static constexpr uintptr_t kAxisLengthZero = 2;
    // Active bit of a limit type: 4 << type.
    static uintptr_t ActiveBit(KVynNodeLimits::ELimitType pType) { return uintptr_t(4) << pType; }
    bool HoldsBits() const { return (mHeld & kBits) != 0; }

    // A pointer to the object, or bits with kBits set.
    uintptr_t mHeld = 0;
};

}  // namespace vynsdk_400
