// KVynSkeletonProperties: a skeleton's display size "Size", its limb length
// "LimbLength" and its limb node colour "Color".
#pragma once

#include "object/kgecolor.h"
#include "object/kobject.h"
#include "object/kpropertytemplate.h"

namespace vynsdk_400 {

class KVynSkeletonProperties : public KObject {
    KCLASSID_DECLARE(KVynSkeletonProperties)

public:
    KVynSkeletonProperties();
    ~KVynSkeletonProperties() override;

    using KObject::Is;

    // Silent: values are stored and returned unchanged.
    virtual void SizeSet(double pValue) { mSize = pValue; }
    virtual double SizeGet() { return mSize; }
    virtual void LimbLengthSet(double pValue) { mLimbLength = pValue; }
    virtual double LimbLengthGet() { return mLimbLength; }
    virtual void ColorSet(KgeRGBVector pValue) { mColor = pValue; }
    virtual KgeRGBVector ColorGet() { return mColor; }

    KPropertyTemplate<double> Size;
    KPropertyTemplate<double> LimbLength;
    KPropertyTemplate<KgeRGBVector> Color;

private:
    KVynSkeletonProperties(KVynSkeletonProperties const&) = delete;
    KVynSkeletonProperties& operator=(KVynSkeletonProperties const&) = delete;

    double mSize;
    double mLimbLength;
    KgeRGBVector mColor;
};

}  // namespace vynsdk_400
