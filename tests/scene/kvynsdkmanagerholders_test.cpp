#include <gtest/gtest.h>

#include "attributes/kvynentity.h"
#include "attributes/kvynmaterial.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

// An entity holding an object many times over still hears of its renames
// and its end until it has let go of every reference, however many.
TEST(KVynSdkManagerHolders, EveryReferenceCountsUntilTheLast) {
    int const kExtra[] = {0, 1, 2, 3, 6, 7, 8, 9, 30};
    for (int lExtra : kExtra) {
        KVynSdkManager lManager;
        KVynEntity lEntity(lManager);
        KVynEntity lOther(lManager);
        KVynMaterial* lMaterial = lManager.CreateKVynMaterial("Held");
        ASSERT_TRUE(lEntity.AddMaterial(lMaterial));
        ASSERT_TRUE(lOther.AddMaterial(lMaterial));
        for (int i = 0; i < lExtra; ++i) lManager.HoldObject(lMaterial, &lEntity);
        for (int i = 0; i < lExtra; ++i) lManager.ReleaseObject(lMaterial, &lEntity);
        // A look-up files the names, so a rename nobody hears would show.
        EXPECT_EQ(lEntity.GetMaterial(KString(lMaterial->GetName())), lMaterial) << lExtra;
        lMaterial->SetName("Renamed");
        EXPECT_EQ(lEntity.GetMaterial(KString(lMaterial->GetName())), lMaterial) << lExtra;
        ASSERT_TRUE(lManager.DestroyKVynMaterial(lMaterial));
        EXPECT_EQ(lEntity.GetMaterialCount(), 0) << lExtra;
        EXPECT_EQ(lOther.GetMaterialCount(), 0) << lExtra;
    }
}
