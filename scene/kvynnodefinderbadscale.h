// KVynNodeFinderBadScale: reports nodes whose scaling a host may not be
// able to represent: scale other than 1 on skeleton nodes with children,
// negative scale, and non-uniform scale on nodes with children. Each is
// checked on the default values (static) and on the current take's
// scaling curves, sampled at a fixed period (animated).
#pragma once

#include <cstdint>

#include "kernel/containers/karraytemplate.h"
#include "kernel/time/ktime.h"
#include "scene/kvynnodefinder.h"

class KFCurve;
class KFCurveNode;

namespace vynsdk_400 {

class KVynNodeFinderBadScale : public KVynNodeFinder {
public:
    // Verdicts of one scale value set.
    enum EVerdict { eScaleOk = 0, eBoneScale = 1, eNegativeScale = 2, eNonUniformScale = 3 };

    // Samples at 1/24 s; all three checks on, static and animated; epsilon
    // 2^-52.
    KVynNodeFinderBadScale();
    ~KVynNodeFinderBadScale() override;

    // Empties the six arrays and the result.
    void Reset() override;
    bool CheckNode(KVynNode& pNode) override;

    bool GetCheckBoneScale() const { return mCheckBoneScale; }
    void SetCheckBoneScale(bool pCheck) { mCheckBoneScale = pCheck; }
    bool GetCheckNegativeScale() const { return mCheckNegativeScale; }
    void SetCheckNegativeScale(bool pCheck) { mCheckNegativeScale = pCheck; }
    bool GetCheckNonUniformScale() const { return mCheckNonUniformScale; }
    void SetCheckNonUniformScale(bool pCheck) { mCheckNonUniformScale = pCheck; }
    // Off, the default values are not judged and the static arrays stay
    // empty: a node whose default take was never reached keeps it unbuilt.
    bool GetCheckStatic() const { return mCheckStatic; }
    void SetCheckStatic(bool pCheck) { mCheckStatic = pCheck; }
    double GetEpsilon() const { return mEpsilon; }
    void SetEpsilon(double pEpsilon) { mEpsilon = pEpsilon; }

    KArrayTemplate<KVynNode*>& BoneScaleStaticNodeArray() { return mBoneScaleStatic; }
    KArrayTemplate<KVynNode*>& BoneScaleAnimatedNodeArray() { return mBoneScaleAnimated; }
    KArrayTemplate<KVynNode*>& NegativeScaleStaticNodeArray() { return mNegativeScaleStatic; }
    KArrayTemplate<KVynNode*>& NegativeScaleAnimatedNodeArray() { return mNegativeScaleAnimated; }
    KArrayTemplate<KVynNode*>& NonUniformScaleStaticNodeArray() { return mNonUniformScaleStatic; }
    KArrayTemplate<KVynNode*>& NonUniformScaleAnimatedNodeArray() { return mNonUniformScaleAnimated; }

    // The most samples one scan takes; a longer span is sampled at a
    // proportionally wider step.
    static constexpr int64_t kMaxSamples = 1 << 20;

private:
    // The scaling curves under the take tree's first "S", judged and filed.
    bool CheckKFCurveNode(KVynNode& pNode, KFCurveNode* pRoot, KArrayTemplate<KVynNode*>& pBone,
                          KArrayTemplate<KVynNode*>& pNegative, KArrayTemplate<KVynNode*>& pNonUniform);
    // Default values first, then samples over the keys; any curve may be null.
    EVerdict CheckCurve(KFCurve* pX, KFCurve* pY, KFCurve* pZ);
    EVerdict CheckValue(double const* pValues, int pCount) const;

    KTime mSamplingPeriod;
    bool mCheckBoneScale;
    KArrayTemplate<KVynNode*> mBoneScaleStatic;
    KArrayTemplate<KVynNode*> mBoneScaleAnimated;
    bool mCheckNegativeScale;
    KArrayTemplate<KVynNode*> mNegativeScaleStatic;
    KArrayTemplate<KVynNode*> mNegativeScaleAnimated;
    bool mCheckNonUniformScale;
    KArrayTemplate<KVynNode*> mNonUniformScaleStatic;
    KArrayTemplate<KVynNode*> mNonUniformScaleAnimated;
    bool mCheckStatic;
    double mEpsilon;
};

}  // namespace vynsdk_400
