// KVynSkeleton: marks a node as a bone: a root, a limb with a length, or a
// limb node with a display size and colour.
#pragma once

#include <cstdint>
#include <memory>

#include "attributes/kvyncolor.h"
#include "kernel/containers/kslotpool.h"
#include "attributes/kvynskeletonproperties.h"
#include "scene/kvynnodeattribute.h"

namespace vynsdk_400 {

class KVynSkeleton : public KVynNodeAttribute {
public:
    // One a joint of a skeleton file: from a slot pool, as the nodes.
    KSLOTPOOL_CLASS_OPERATORS

    enum ESkeletonType : int32_t { eRoot = 0, eLimb = 1, eLimbNode = 2, eEffector = 3 };

    explicit KVynSkeleton(KVynSdkManager& pManager);
    ~KVynSkeleton() override;

    EAttributeType GetAttributeType() const override { return eSkeleton; }
    // By type: "Root", "Limb", "LimbNode", "Root"; empty for other values.
    KString GetTypeName() override;
    KStringList GetTypeFlags() override;
    // Appends the set's properties to a KArrayTemplate<KProperty*>.
    void FillPropertyList(void* pList) override;
    // The set is made on the first ask, holding the values set until then:
    // most bones of a big skeleton are never looked at through properties.
    KVynSkeletonProperties* GetPropertyHandler() const;

    void Reset();
    // A root's colour is not saved: "Color" is flagged not savable unless
    // the type is a limb or a limb node.
    void SetSkeletonType(ESkeletonType pType);
    ESkeletonType GetSkeletonType() const { return mSkeletonType; }
    bool GetSkeletonTypeIsSet() const { return mSkeletonTypeIsSet; }
    static ESkeletonType GetSkeletonTypeDefaultValue() { return eRoot; }

    // Limbs only.
    bool SetLimbLength(double pLength);
    double GetLimbLength() const {
        return mProperties ? mProperties->LimbLengthGet() : mValues ? mValues->mLimbLength : GetLimbLengthDefaultValue();
    }
    bool GetLimbLengthIsSet() const { return mLimbLengthIsSet; }
    static double GetLimbLengthDefaultValue() { return 1.0; }

    bool SetLimbNodeSize(double pSize);
    double GetLimbNodeSize() const {
        return mProperties ? mProperties->SizeGet() : mValues ? mValues->mSize : GetLimbNodeSizeDefaultValue();
    }
    bool GetLimbNodeSizeIsSet() const { return mLimbNodeSizeIsSet; }
    static double GetLimbNodeSizeDefaultValue() { return 100.0; }

    // Limbs and limb nodes only; red, green and blue are kept.
    bool SetLimbNodeColor(KVynColor const& pColor);
    KVynColor GetLimbNodeColor() const;
    bool GetLimbNodeColorIsSet() const { return mLimbNodeColorIsSet; }
    static KVynColor GetLimbNodeColorDefaultValue() { return KVynColor(0.8, 0.8, 0.8, 1.0); }

    KVynSkeleton& operator=(KVynSkeleton& pOther);

private:
    KVynSkeleton(KVynSkeleton const&) = delete;

    void UpdateColorFlag();
    void SetColorValue(KgeRGBVector const& pColor);

    // The values set while the property set is not made; a skeleton
    // without them holds a reset one's (most bones of a file).
    struct Values {
        double mSize;
        double mLimbLength;
        KgeRGBVector mColor;
    };
    Values& MadeValues();

    ESkeletonType mSkeletonType;
    // Owned; null until asked for, mValues standing for it.
    mutable KVynSkeletonProperties* mProperties;
    std::unique_ptr<Values> mValues;
    bool mLimbLengthIsSet;
    bool mLimbNodeSizeIsSet;
    bool mLimbNodeColorIsSet;
    bool mSkeletonTypeIsSet;
};

}  // namespace vynsdk_400
