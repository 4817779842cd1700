// Skeleton: which setters a type accepts, the root colour not being saved,
// and copies carrying the is-set flags.
#include <gtest/gtest.h>

#include "attributes/kvynmarkerproperties.h"
#include "attributes/kvynskeleton.h"
#include "kernel/containers/karraytemplate.h"
#include "object/kproperty.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

// Tests how a skeleton's type decides which setters take effect, whether the colour is saved, and
// what a copy carries over. The helper reads the not-savable flag from the colour property, which
// most of the tests follow through type changes, resets and copies. A refused setter returns false
// and leaves both the value and its is-set flag alone. Values stay stored when the type changes
// later, so the order of setting type and values matters.
bool ColorNotSavable(KVynSkeleton& pSkeleton) {
    return pSkeleton.GetPropertyHandler()->Color.GetPropertyFlag(kPropertyFlagNotSavable);
}

TEST(Skeleton, NewSkeletonIsAGreyRoot) {
    KVynSdkManager lManager;
    KVynSkeleton lSkeleton(lManager);
    EXPECT_EQ(lSkeleton.GetSkeletonType(), KVynSkeleton::eRoot);
    EXPECT_DOUBLE_EQ(lSkeleton.GetLimbNodeSize(), 100.0);
    EXPECT_DOUBLE_EQ(lSkeleton.GetLimbLength(), 1.0);
    EXPECT_EQ(lSkeleton.GetLimbNodeColor(), KVynColor(0.8, 0.8, 0.8, 1.0));
    // The getters above return defaults, and the flags tell those apart from values somebody set,
    // even when the two are equal.
    EXPECT_FALSE(lSkeleton.GetSkeletonTypeIsSet() || lSkeleton.GetLimbLengthIsSet() ||
                 lSkeleton.GetLimbNodeSizeIsSet() || lSkeleton.GetLimbNodeColorIsSet());
    EXPECT_TRUE(ColorNotSavable(lSkeleton));
    EXPECT_TRUE(lSkeleton.GetPropertyHandler()->LimbLength.GetPropertyFlag(kPropertyFlagScene));

    KArrayTemplate<KProperty*> lList;
    lSkeleton.FillPropertyList(&lList);
    // Size, LimbLength and Color come in this fixed order, which the late property set test relies
    // on when it reads the list by index.
    ASSERT_EQ(lList.GetCount(), 3);
    EXPECT_STREQ(lList[0]->GetPropertyName(), "Size");
    EXPECT_STREQ(lList[1]->GetPropertyName(), "LimbLength");
    EXPECT_STREQ(lList[2]->GetPropertyName(), "Color");
    EXPECT_EQ(lList[2]->GetPropertyType(), kPropertyTypeColorRGB);
    KVynSkeletonProperties* lSet = lSkeleton.GetPropertyHandler();
    EXPECT_GT(KVynSkeletonProperties::ClassId, 0);
    EXPECT_EQ(lSet->GetClassId(), KVynSkeletonProperties::ClassId);
    // The IDs must differ, or a skeleton's property set could be taken for a marker's.
    EXPECT_NE(KVynSkeletonProperties::ClassId, KVynMarkerProperties::ClassId);
}

TEST(Skeleton, SettersAcceptedByType) {
    KVynSdkManager lManager;
    // The colour is marked not savable in just those rows where its setter is refused. Only type 1
    // accepts a length.
    struct Case {
        int mType;
        bool mLength, mColor, mNotSavable;
    } const kCases[] = {
        {0, false, false, true}, {1, true, true, false}, {2, false, true, false},
        {3, false, false, true}, {7, false, false, true},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mType);
        KVynSkeleton lSkeleton(lManager);
        // The cast lets the table pass 7 as a plain number; it behaves like types 0 and 3.
        lSkeleton.SetSkeletonType(static_cast<KVynSkeleton::ESkeletonType>(lCase.mType));
        EXPECT_TRUE(lSkeleton.GetSkeletonTypeIsSet());
        EXPECT_EQ(ColorNotSavable(lSkeleton), lCase.mNotSavable);
        EXPECT_EQ(lSkeleton.SetLimbLength(5.0), lCase.mLength);
        // A refused length leaves the default 1.0 in place instead of storing 5.0 for later.
        EXPECT_DOUBLE_EQ(lSkeleton.GetLimbLength(), lCase.mLength ? 5.0 : 1.0);
        EXPECT_EQ(lSkeleton.GetLimbLengthIsSet(), lCase.mLength);
        KVynColor const lRed(1.0, 0.0, 0.0, 0.25);
        EXPECT_EQ(lSkeleton.SetLimbNodeColor(lRed), lCase.mColor);
        // The alpha of 0.25 is not kept: an accepted colour reads back with alpha 1.0.
        EXPECT_EQ(lSkeleton.GetLimbNodeColor(),
                  lCase.mColor ? KVynColor(1.0, 0.0, 0.0, 1.0) : KVynColor(0.8, 0.8, 0.8, 1.0));
        EXPECT_EQ(lSkeleton.GetLimbNodeColorIsSet(), lCase.mColor);
        // The size is taken by every type.
        EXPECT_TRUE(lSkeleton.SetLimbNodeSize(9.0));
        EXPECT_DOUBLE_EQ(lSkeleton.GetLimbNodeSize(), 9.0);
    }
}

TEST(Skeleton, ColorFlagTogglesWithType) {
    KVynSdkManager lManager;
    KVynSkeleton lSkeleton(lManager);
    lSkeleton.SetSkeletonType(KVynSkeleton::eLimbNode);
    EXPECT_FALSE(ColorNotSavable(lSkeleton));
    // The flag is worked out anew on each type change, in both directions, so an earlier limb type
    // leaves no trace.
    lSkeleton.SetSkeletonType(KVynSkeleton::eEffector);
    EXPECT_TRUE(ColorNotSavable(lSkeleton));
    lSkeleton.SetSkeletonType(KVynSkeleton::eLimb);
    EXPECT_FALSE(ColorNotSavable(lSkeleton));
    // Reset goes back to a root, so the flag has to return with the type.
    lSkeleton.Reset();
    EXPECT_TRUE(ColorNotSavable(lSkeleton));
}

TEST(Skeleton, CopyTakesIsSetFlagsEvenWhereSettersRefuse) {
    KVynSdkManager lManager;
    // A limb with length and colour set, then turned into a limb node.
    KVynSkeleton lSource(lManager), lCopy(lManager);
    // The source must be a limb while the length is set, as no other type accepts it. Switching to
    // a limb node afterwards keeps the length's is-set flag, a state the setters alone could not
    // reach on a limb node.
    lSource.SetSkeletonType(KVynSkeleton::eLimb);
    ASSERT_TRUE(lSource.SetLimbLength(4.0));
    ASSERT_TRUE(lSource.SetLimbNodeColor(KVynColor(0.1, 0.2, 0.3, 1.0)));
    lSource.SetSkeletonType(KVynSkeleton::eLimbNode);
    lCopy = lSource;
    EXPECT_EQ(lCopy.GetSkeletonType(), KVynSkeleton::eLimbNode);
    EXPECT_EQ(lCopy.GetLimbNodeColor(), KVynColor(0.1, 0.2, 0.3, 1.0));
    EXPECT_DOUBLE_EQ(lCopy.GetLimbLength(), 1.0);  // refused for a limb node
    EXPECT_TRUE(lCopy.GetLimbLengthIsSet());       // but the flag is the source's
    EXPECT_TRUE(lCopy.GetLimbNodeColorIsSet());
    EXPECT_FALSE(lCopy.GetLimbNodeSizeIsSet());  // the copy's own SetLimbNodeSize does not count
    EXPECT_FALSE(ColorNotSavable(lCopy));

    // A fresh root copied over it: everything back, flags clear.
    KVynSkeleton lRoot(lManager);
    // A root refuses colours through its setter, yet the copy has to lose the old one and return
    // to grey.
    lCopy = lRoot;
    EXPECT_EQ(lCopy.GetSkeletonType(), KVynSkeleton::eRoot);
    EXPECT_FALSE(lCopy.GetSkeletonTypeIsSet());
    EXPECT_FALSE(lCopy.GetLimbLengthIsSet());
    EXPECT_FALSE(lCopy.GetLimbNodeColorIsSet());
    EXPECT_EQ(lCopy.GetLimbNodeColor(), KVynColor(0.8, 0.8, 0.8, 1.0));
    EXPECT_TRUE(ColorNotSavable(lCopy));
}

// The property set of a bone is made when first asked for: what it shows
// then is what the bone was given before, and what is written through it
// afterwards is what the bone reports.
TEST(Skeleton, PropertySetMadeLateShowsTheValuesSetBefore) {
    KVynSdkManager lManager;
    struct Case {
        KVynSkeleton::ESkeletonType mType;
        bool mNotSavable;
    } const kCases[] = {{KVynSkeleton::eRoot, true}, {KVynSkeleton::eLimb, false},
                        {KVynSkeleton::eLimbNode, false}, {KVynSkeleton::eEffector, true}};
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mType);
        KVynSkeleton lSkeleton(lManager);
        // Every case starts as a limb so that length and colour are accepted, and only then takes
        // its final type. Setting the final type first would leave a root with the defaults.
        lSkeleton.SetSkeletonType(KVynSkeleton::eLimb);
        lSkeleton.SetLimbLength(3.5);
        lSkeleton.SetLimbNodeColor(KVynColor(0.1, 0.2, 0.3, 1.0));
        lSkeleton.SetSkeletonType(lCase.mType);
        lSkeleton.SetLimbNodeSize(42.0);

        KArrayTemplate<KProperty*> lList;
        // This is the first request for the properties, so the values checked below were all set
        // before the property set was made.
        lSkeleton.FillPropertyList(&lList);
        ASSERT_EQ(lList.GetCount(), 3);
        EXPECT_DOUBLE_EQ(lList[0]->AsDouble(), 42.0);
        // 3.5 is expected for all four types, since changing the type does not discard a length
        // already stored.
        EXPECT_DOUBLE_EQ(lList[1]->AsDouble(), 3.5);
        KVynSkeletonProperties* lSet = lSkeleton.GetPropertyHandler();
        KgeRGBVector const lColor = lSet->Color.Get();
        EXPECT_DOUBLE_EQ(lColor.mRed, 0.1);
        EXPECT_DOUBLE_EQ(lColor.mGreen, 0.2);
        EXPECT_DOUBLE_EQ(lColor.mBlue, 0.3);
        EXPECT_EQ(ColorNotSavable(lSkeleton), lCase.mNotSavable);
        EXPECT_TRUE(lSet->LimbLength.GetPropertyFlag(kPropertyFlagScene));

        // Writing through the properties skips the type check of the setters, so even a root
        // reports the new length of 8 and the new colour.
        lSet->Size.Set(7.0);
        lSet->LimbLength.Set(8.0);
        lSet->Color.Set(KgeRGBVector{0.5, 0.6, 0.7, 1.0});
        EXPECT_DOUBLE_EQ(lSkeleton.GetLimbNodeSize(), 7.0);
        EXPECT_DOUBLE_EQ(lSkeleton.GetLimbLength(), 8.0);
        EXPECT_EQ(lSkeleton.GetLimbNodeColor(), KVynColor(0.5, 0.6, 0.7, 1.0));
        lSkeleton.Reset();
        // The pointer fetched before Reset is still used here: Reset writes the defaults into the
        // existing set rather than replacing it.
        EXPECT_DOUBLE_EQ(lSet->Size.Get(), 100.0);
        EXPECT_DOUBLE_EQ(lSet->LimbLength.Get(), 1.0);
        EXPECT_TRUE(ColorNotSavable(lSkeleton));
    }
}

}  // namespace
