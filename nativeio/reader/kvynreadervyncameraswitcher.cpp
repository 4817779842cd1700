// The camera switcher: its "Switcher" section, read before the objects, and
// the renumbering of its index curves once the cameras are known. The file
// counts cameras in the writer's order; after the read an index counts them
// in the order the reading scene gathers them.
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "attributes/kvyncameraswitcher.h"
#include "attributes/kvynentity.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvekey.h"
#include "kernel/containers/karraytemplate.h"
#include "kernel/vyn/kvynreadblock.h"
#include "nativeio/ivynobject.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "nativeio/reader/kvynreadervynvalues.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvyntakenode.h"

namespace vynsdk_400 {

namespace {

// The scene's switcher attribute; null when the node lacks one of that kind.
KVynCameraSwitcher* SwitcherOf(KVynScene& pScene) {
    KVynNode* lNode = pScene.GetCameraSwitcher();
    if (!lNode) return nullptr;
    KVynNodeAttribute* lAttribute = lNode->GetNodeAttribute();
    if (!lAttribute || lAttribute->GetAttributeType() != KVynNodeAttribute::eCameraSwitcher) return nullptr;
    return static_cast<KVynCameraSwitcher*>(lAttribute);
}

// The new number of a stored index value, or 0 when it stays. The value is
// checked as a float first: NaN, infinities and values past an int never
// reach the conversion.
int Renumbered(float pValue, std::vector<int> const& pMap) {
    double const lValue = pValue;
    if (!(lValue >= 1.0) || !(lValue < static_cast<double>(pMap.size()) + 1.0)) return 0;
    int const lEntry = pMap[static_cast<size_t>(static_cast<int>(lValue)) - 1];
    return lEntry > 0 ? lEntry : 0;
}

}  // namespace

void KVynReaderVyn::ReadCameraSwitcher(KVynScene& pScene) {
    if (!mObject) return;
    IVynObject& lFile = *mObject;
    if (!lFile.FieldReadBegin("Switcher")) return;
    {
        KVynReadBlock lBlock(lFile);
        KVynCameraSwitcher* lSwitcher = SwitcherOf(pScene);
        if (lBlock.IsOpen() && lSwitcher) {
            int lDefault = 0;
            if (lFile.FieldReadBegin("CameraId")) {
                if (FieldValueCount(lFile) > 0) lDefault = lFile.FieldReadI();
                lFile.FieldReadEnd();
            }
            lSwitcher->SetDefaultCameraIndex(lDefault);
            lSwitcher->ClearCameraNames();
            if (lFile.FieldReadBegin("CameraIndexName")) {
                // The count is that of the values the field holds.
                int const lCount = FieldValueCount(lFile);
                for (int i = 0; i < lCount; ++i) lSwitcher->AddCameraName(lFile.FieldReadC());
                lFile.FieldReadEnd();
            }
        }
    }
    lFile.FieldReadEnd();
}

void KVynReaderVyn::ReorderCameraSwitcherIndices(KVynScene& pScene) {
    KVynCameraSwitcher* lSwitcher = SwitcherOf(pScene);
    if (!lSwitcher) return;
    int const lNameCount = lSwitcher->GetCameraNameCount();
    if (lNameCount <= 0) return;

    KArrayTemplate<KVynNode*> lCameras;
    if (KVynEntity* lEntity = pScene.GetEntity())
        lEntity->FillNodeArray(lCameras, KVynNodeAttribute::eCamera, true);

    // Camera name -> 1-based position of its first node in the gathered
    // order; hashed so that many cameras and names stay linear.
    std::unordered_map<std::string, int> lPositions;
    lPositions.reserve(static_cast<size_t>(lCameras.GetCount()));
    for (int i = 0; i < lCameras.GetCount(); ++i) {
        KVynNode* lCamera = lCameras[i];
        char const* lName = lCamera ? lCamera->GetName() : nullptr;
        if (lName) lPositions.emplace(lName, i + 1);
    }
    std::vector<int> lMap(static_cast<size_t>(lNameCount), -1);
    for (int k = 0; k < lNameCount; ++k) {
        char const* lName = lSwitcher->GetCameraName(k);
        if (!lName) continue;
        auto lFound = lPositions.find(lName);
        if (lFound != lPositions.end()) lMap[static_cast<size_t>(k)] = lFound->second;
    }

    KVynNode* lNode = pScene.GetCameraSwitcher();
    for (int t = 0; t < lNode->GetTakeNodeCount(); ++t) {
        KVynTakeNode* lTake = lNode->GetTakeNode(t);
        KFCurve* lCurve = lTake ? lTake->GetCameraIndex() : nullptr;
        if (!lCurve) continue;
        if (int const lNew = Renumbered(lCurve->GetValue(), lMap)) lCurve->SetValue(static_cast<float>(lNew));
        int const lKeyCount = lCurve->KeyGetCount();
        if (lKeyCount <= 0) continue;
        // Values only: the times stay, so the keys are written in place.
        lCurve->KeyModifyBegin();
        for (int i = 0; i < lKeyCount; ++i) {
            KFCurveKey* lKey = lCurve->KeyGetPtr(i);
            if (int const lNew = Renumbered(lKey->GetValue(), lMap)) lKey->SetValue(static_cast<float>(lNew));
        }
        lCurve->KeyModifyEnd();
    }
}

}  // namespace vynsdk_400
