// KVynMarkerProperties: a marker's display settings under the names the
// native file stores: "Look", "Size", "Color", "ShowLabel", "IKPivot".
#pragma once

#include <cstdint>

#include "kernel/math/kgemath.h"
#include "object/kgecolor.h"
#include "object/kobject.h"
#include "object/kpropertytemplate.h"

namespace vynsdk_400 {

struct KVynMarkerTypes {
    enum ELook : int32_t { eCube = 0, eHardCross = 1, eLightCross = 2, eSphere = 3 };
};

class KVynMarkerProperties : public KObject {
    KCLASSID_DECLARE(KVynMarkerProperties)

public:
    KVynMarkerProperties();
    ~KVynMarkerProperties() override;

    using KObject::Is;

    // Silent: values are stored and returned unchanged.
    virtual void LookSet(KVynMarkerTypes::ELook pValue) { mLook = pValue; }
    virtual KVynMarkerTypes::ELook LookGet() { return mLook; }
    virtual void SizeSet(double pValue) { mSize = pValue; }
    virtual double SizeGet() { return mSize; }
    virtual void ColorSet(KgeRGBVector pValue) { mColor = pValue; }
    virtual KgeRGBVector ColorGet() { return mColor; }
    virtual void ShowLabelSet(bool pValue) { mShowLabel = pValue; }
    virtual bool ShowLabelGet() { return mShowLabel; }
    virtual void IKPivotSet(KgeTVector pValue) { mIKPivot = pValue; }
    virtual KgeTVector IKPivotGet() { return mIKPivot; }

    // "Cube", "Hard Cross", "Light Cross", "Sphere"; null for other values.
    char const* LookAsString(int pValue);

    KPropertyTemplate<KVynMarkerTypes::ELook> Look;
    KPropertyTemplate<double> Size;
    KPropertyTemplate<KgeRGBVector> Color;
    KPropertyTemplate<bool> ShowLabel;
    KPropertyTemplate<KgeTVector> IKPivot;

private:
    KVynMarkerProperties(KVynMarkerProperties const&) = delete;
    KVynMarkerProperties& operator=(KVynMarkerProperties const&) = delete;

    KVynMarkerTypes::ELook mLook;
    double mSize;
    KgeRGBVector mColor;
    bool mShowLabel;
    KgeTVector mIKPivot;
};

}  // namespace vynsdk_400
