// One side of a key's tangent, carried between the tangent operations of a curve.
#pragma once

struct KFCurveTangeantInfo {
    KFCurveTangeantInfo()
        : mDerivative(0.0f), mWeight(1.0f / 3.0f), mWeighted(false), mVelocity(0.0f), mHasVelocity(false),
          mAuto(0.0f) {}

    float mDerivative;  // value units per second
    float mWeight;
    bool mWeighted;
    float mVelocity;
    bool mHasVelocity;
    float mAuto;  // automatic-tangent parameter
};
