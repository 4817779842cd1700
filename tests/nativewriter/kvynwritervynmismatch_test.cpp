// Writer-reader mismatches of the frame, model and attribute writers as
// round-trip rows: each scene once came back changed and now must come back
// exactly, in every form of its layouts.
#include <gtest/gtest.h>

#include "attributes/kvyncamera.h"
#include "attributes/kvynnull.h"
#include "attributes/kvynskeleton.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/support/testsupport.h"
#include "tests/support/writerroundtrip.h"

using namespace vynsdk_400;

namespace {

KVynNode* AddUnderGroup(KVynSdkManager& pManager, KVynScene& pScene, char const* pName,
                        KVynNodeAttribute* pAttribute) {
    // One parent keeps the order: the version-5 reader attaches the root's
    // children in its own order.
    KVynNode* lGroup = pScene.GetRootNode()->GetChildCount() ? pScene.GetRootNode()->GetChild(0) : nullptr;
    if (!lGroup) {
        lGroup = pManager.CreateKVynNode("Group");
        lGroup->SetNodeAttribute(pManager.CreateKVynNull());
        pScene.GetRootNode()->AddChild(lGroup);
    }
    KVynNode* lNode = pManager.CreateKVynNode(pName);
    lNode->SetNodeAttribute(pAttribute);
    lGroup->AddChild(lNode);
    return lNode;
}

// The version-5 camera block carries its own "Version" 220 before the
// model's 194; read with the model's, its settings came back as defaults.
void CameraWithSettings(KVynSdkManager& pManager, KVynScene& pScene) {
    KVynCamera* lCamera = pManager.CreateKVynCamera();
    lCamera->SetNearPlane(2.5);
    lCamera->SetFarPlane(900.0);
    lCamera->SetApertureWidth(1.25);
    lCamera->SetApertureHeight(0.75);
    AddUnderGroup(pManager, pScene, "Cam", lCamera);
}

// Format 9 had no word and came back as format 0.
void CameraFormat9(KVynSdkManager& pManager, KVynScene& pScene) {
    KVynCamera* lCamera = pManager.CreateKVynCamera();
    lCamera->SetFormat(static_cast<KVynCamera::ECameraFormat>(9));
    AddUnderGroup(pManager, pScene, "Square", lCamera);
}

// An effector was written with the root's words and came back a root.
void SkeletonKinds(KVynSdkManager& pManager, KVynScene& pScene) {
    for (int lType = 0; lType <= 3; ++lType) {
        KVynSkeleton* lSkeleton = pManager.CreateKVynSkeleton();
        lSkeleton->SetSkeletonType(static_cast<KVynSkeleton::ESkeletonType>(lType));
        AddUnderGroup(pManager, pScene, ("Bone" + std::to_string(lType)).c_str(), lSkeleton);
    }
}

vyntest::MismatchRow const kRows[] = {
    {"M7", "version-5 camera settings read with the model's version", 5, CameraWithSettings, true},
    {"M8", "camera format 9", 56, CameraFormat9, true},
    {"M9", "skeleton effector", 56, SkeletonKinds, true},
};

TEST(WriterMismatches, FrameModelAndAttributeRows) {
    vyntest::TempDir lDir;
    for (vyntest::MismatchRow const& lRow : kRows) vyntest::CheckMismatchRow(lRow, lDir.Path());
}

}  // namespace
