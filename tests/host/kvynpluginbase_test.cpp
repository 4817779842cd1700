// Root markers and the import base's sorting of them under the host's world
// transform.
#include "host/kvynpluginbase.h"

#include <gtest/gtest.h>

#include <cmath>

#include "host/kvynpluginimportbase.h"
#include "kernel/math/kvynvector4.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {
namespace {

// Supplies the two host hooks, so a test can change the world transform and switch the alternative
// root name on between calls.
class Driver : public KVynPluginImportBase {
public:
    void ComputeWorldTransform(KgeAMatrix& pMatrix) override {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) pMatrix.m[i][j] = mWorld[i][j];
    }
    // Compares with the class prefix in place: a node created as "vyn_root" answers GetName with
    // "Model::vyn_root".
    bool IsAlternativeVynRootNode(KVynNode* pNode) override {
        return mAlternative && pNode && KString(pNode->GetName()) == "Model::vyn_root";
    }

    // Row 3 carries the translation: setting [3][1] to 5 gives the root a Y translation of 5.
    double mWorld[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    bool mAlternative = false;
};

// The pattern may have text after it ("Vyn_Root1") or before it ("rig:Vyn_Root"), but its case has
// to match. A null node is not a marker.
TEST(KVynPluginBase, RootMarkersByName) {
    KVynSdkManager lManager;
    KVynPluginBase lBase;
    EXPECT_EQ(lBase.GetRootPattern(), "Vyn_Root");
    EXPECT_TRUE(lBase.IsVynRootNode(lManager.CreateKVynNode("Vyn_Root1")));
    EXPECT_TRUE(lBase.IsVynRootNode(lManager.CreateKVynNode("rig:Vyn_Root")));
    EXPECT_FALSE(lBase.IsVynRootNode(lManager.CreateKVynNode("vyn_root")));
    EXPECT_FALSE(lBase.IsVynRootNode(nullptr));
    Driver lDriver;
    KVynNode* lLower = lManager.CreateKVynNode("vyn_root");
    EXPECT_FALSE(lDriver.IsVynRootNode(lLower));
    // The same node changes its answer once the flag is on, so an earlier result must not be
    // cached.
    lDriver.mAlternative = true;
    EXPECT_TRUE(lDriver.IsVynRootNode(lLower));
}

TEST(KVynPluginImportBase, PreprocessSortsTheMarkers) {
    KVynSdkManager lManager;
    KVynNode* lRoot = lManager.CreateKVynScene()->GetRootNode();
    auto lAdd = [&](KVynNode* pParent, char const* pName) {
        KVynNode* lNode = lManager.CreateKVynNode(pName);
        EXPECT_TRUE(pParent->AddChild(lNode));
        return lNode;
    };
    KVynNode* lNeutral = lAdd(lRoot, "Vyn_Root");
    KVynNode* lA = lAdd(lNeutral, "a");
    KVynNode* lB = lAdd(lNeutral, "b");
    KVynNode* lNear = lAdd(lRoot, "Vyn_Root_near");
    // Half the 0.0001 tolerance, so this marker counts as neutral; the 0.0002 on the next one is
    // twice the tolerance and counts as a move.
    lNear->SetDefaultT(KVynVector4(0.00005, 0, 0, 0));
    KVynNode* lNearChild = lAdd(lNear, "c");
    KVynNode* lMoved = lAdd(lRoot, "Vyn_Root_moved");
    lMoved->SetDefaultT(KVynVector4(0.0002, 0, 0, 0));
    KVynNode* lMovedChild = lAdd(lMoved, "d");
    KVynNode* lOther = lAdd(lRoot, "other");
    KVynNode* lDeep = lAdd(lOther, "Vyn_Root_deep");  // not directly under the root

    Driver lDriver;
    lDriver.Preprocess(lRoot);
    EXPECT_FALSE(lDriver.NeedVynRoot(lNeutral));
    EXPECT_FALSE(lDriver.NeedVynRoot(lA));
    EXPECT_FALSE(lDriver.NeedVynRoot(lB));
    EXPECT_FALSE(lDriver.NeedVynRoot(lNear));  // within 0.0001 of the identity
    EXPECT_FALSE(lDriver.NeedVynRoot(lNearChild));
    EXPECT_TRUE(lDriver.IsExcludedVynRoot(lNeutral));
    EXPECT_FALSE(lDriver.NeedVynRoot(lMoved));  // kept
    EXPECT_FALSE(lDriver.IsExcludedVynRoot(lMoved));
    EXPECT_TRUE(lDriver.NeedVynRoot(lMovedChild));
    EXPECT_TRUE(lDriver.NeedVynRoot(lOther));
    EXPECT_TRUE(lDriver.NeedVynRoot(lDeep));
    // The marker that moves, plus a, b and c, whose parents are the two excluded markers: 1 + 3 =
    // 4. Node d is not listed because its own parent stays.
    EXPECT_EQ(lDriver.GetKeptList().GetCount(), 4);
    EXPECT_EQ(lDriver.GetExcludedRoots().GetCount(), 2);

    // A world transform that moves the markers keeps them all; the kept list
    // starts again, the excluded list does not.
    lDriver.mWorld[3][1] = 5.0;
    lDriver.Preprocess(lRoot);
    // Now the three markers themselves; a, b and c drop out, which is why a needs a root again
    // below.
    EXPECT_EQ(lDriver.GetKeptList().GetCount(), 3);
    EXPECT_EQ(lDriver.GetExcludedRoots().GetCount(), 2);
    EXPECT_TRUE(lDriver.NeedVynRoot(lA));
    // The world transform went onto the root.
    KVynVector4 lT;
    lRoot->GetDefaultT(lT);
    EXPECT_DOUBLE_EQ(lT[1], 5.0);
    // Nothing is compared afterwards: a null root just has to return without a crash.
    lDriver.Preprocess(nullptr);
}

TEST(KVynPluginImportBase, IdentityTest) {
    double lMatrix[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    EXPECT_TRUE(KVynPluginImportBase::IsIdentity(lMatrix));
    lMatrix[0][3] = 9.0;  // the fourth column is not compared
    lMatrix[3][3] = 9.0;
    EXPECT_TRUE(KVynPluginImportBase::IsIdentity(lMatrix));
    lMatrix[1][2] = 0.00011;
    EXPECT_FALSE(KVynPluginImportBase::IsIdentity(lMatrix));
    // Comparisons with NaN are false, so a check written as "difference above tolerance" would
    // take it for identity.
    lMatrix[1][2] = std::nan("");
    EXPECT_FALSE(KVynPluginImportBase::IsIdentity(lMatrix));
}

}  // namespace
}  // namespace vynsdk_400
