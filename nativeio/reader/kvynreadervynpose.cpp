// Poses and character poses. Bind and rest poses are lists of node matrices;
// a character pose holds a whole small scene, which is read by a second
// importer running on the same open object layer, positioned in the pose's
// block. That nesting is bounded: a file whose character poses hold
// character poses deeper than kMaxCharacterPoseDepth loses the deeper ones,
// so a crafted file cannot exhaust the stack.
#include <cstdint>
#include <cstring>

#include "character/kvyncharacterpose.h"
#include "kernel/math/kvynmatrix.h"
#include "kernel/strings/kstring.h"
#include "kernel/vyn/kvynreadblock.h"
#include "nativeio/ivynobject.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "nativeio/kvynreaderfront.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "scene/kvynpose.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

namespace {

char const kPose[] = "Pose";
char const kType[] = "Type";
char const kPoseScene[] = "PoseScene";
char const kBindPose[] = "BindPose";
char const kRestPose[] = "RestPose";
char const kCharacterPose[] = "CharacterPose";

const int kMatrixValueCount = 16;

// Counts one nested read on the object layer for the length of a scope, and
// leaves the layer at the block level it found, whatever the nested read
// left behind.
class KNestedRead {
public:
    explicit KNestedRead(IVynObject& pLayer) : mLayer(pLayer), mLevel(pLayer.FieldReadGetBlockLevel()) {
        mLayer.SetNestedReadDepth(mLayer.GetNestedReadDepth() + 1);
    }
    ~KNestedRead() {
        while (mLayer.FieldReadGetBlockLevel() > mLevel) {
            if (!mLayer.FieldReadBlockEnd()) break;
        }
        mLayer.SetNestedReadDepth(mLayer.GetNestedReadDepth() - 1);
    }

private:
    KNestedRead(KNestedRead const&) = delete;
    KNestedRead& operator=(KNestedRead const&) = delete;

    IVynObject& mLayer;
    int mLevel;
};

// A bind or rest pose of the current "Pose" block, kept by the scene when
// it was read.
void ReadBindOrRestPose(KVynReaderVyn& pReader, KVynScene& pScene, char const* pName, bool pIsBindPose) {
    KVynSdkManager& lManager = pReader.GetSdkManager();
    KVynPose* lPose = lManager.CreateKVynPose(pName, pIsBindPose);
    if (!lPose) return;
    if (!pReader.ReadKVynPose(lPose, pIsBindPose) || !pScene.AddPose(lPose)) lManager.DestroyKVynPose(lPose);
}

// The current block holds no field, or only its "Type".
bool HoldsOnlyType(IVynObject& pLayer) {
    int const lCount = pLayer.FieldGetCount();
    for (int i = 0; i < lCount; ++i) {
        char const* lName = pLayer.FieldGetName(i);
        if (!lName || strcmp(lName, kType) != 0) return false;
    }
    return true;
}

}  // namespace

void KVynReaderVyn::ReadPose(KVynScene& pScene) {
    if (!mObject) return;
    IVynObject& lLayer = *mObject;
    while (lLayer.FieldReadBegin(kPose)) {
        KString const lName(lLayer.FieldReadC());
        {
            KVynReadBlock lBlock(lLayer);
            if (lBlock.IsOpen()) {
                KString const lType(lLayer.FieldReadC(kType, ""));
                if (lType == kBindPose || lType == kRestPose)
                    ReadBindOrRestPose(*this, pScene, lName.ToChars(), lType == kBindPose);
            }
        }
        lLayer.FieldReadEnd();
    }
}

bool KVynReaderVyn::ReadCharacterPose(KVynScene& pScene) {
    if (!mObject) return true;
    IVynObject& lLayer = *mObject;
    bool lResult = true;
    while (lLayer.FieldReadBegin(kPose)) {
        KString const lName(lLayer.FieldReadC());
        {
            KVynReadBlock lBlock(lLayer);
            if (lBlock.IsOpen()) {
                KString const lType(lLayer.FieldReadC(kType, ""));
                if (lType == kCharacterPose) {
                    if (lLayer.FieldReadBegin(kPoseScene)) {
                        if (lLayer.FieldReadIsBlock()) {
                            KVynReadBlock lScene(lLayer);
                            if (lScene.IsOpen()) {
                                int const lIndex = pScene.CreateCharacterPose(lName.ToChars());
                                KVynCharacterPose* lPose = lIndex < 0 ? nullptr : pScene.GetCharacterPose(lIndex);
                                if (lIndex >= 0 && (!lPose || !ReadKVynCharacterPose(*lPose)))
                                    pScene.DestroyCharacterPose(lIndex);
                            }
                        }
                        lLayer.FieldReadEnd();
                    }
                } else if (lType == kBindPose || lType == kRestPose) {
                    ReadBindOrRestPose(*this, pScene, lName.ToChars(), lType == kBindPose);
                    lResult = false;
                }
            }
        }
        lLayer.FieldReadEnd();
    }
    return lResult;
}

bool KVynReaderVyn::ReadKVynPose(KVynPose* pPose, bool pIsBindPose) {
    if (!mObject) return true;
    IVynObject& lLayer = *mObject;
    int const lCount = lLayer.FieldReadI("NbPoseNodes", 0);
    // The count only caps the entries: the loop ends with the last
    // "PoseNode" the block holds, however large the count.
    for (int i = 0; i < lCount; ++i) {
        if (!lLayer.FieldReadBegin("PoseNode")) break;
        {
            KVynReadBlock lBlock(lLayer);
            if (lBlock.IsOpen()) {
                KString const lNode(lLayer.FieldReadC("Node", ""));
                KVynMatrix lMatrix;  // the identity
                if (lLayer.FieldReadBegin("Matrix")) {
                    // A short matrix keeps the identity's values past its end.
                    int lValues = lLayer.FieldReadGetCount();
                    if (lValues > kMatrixValueCount) lValues = kMatrixValueCount;
                    double* lData = lMatrix;
                    for (int v = 0; v < lValues; ++v) lData[v] = lLayer.FieldReadD();
                    lLayer.FieldReadEnd();
                }
                bool const lLocal = !pIsBindPose && lLayer.FieldReadI("Local", 0) != 0;
                if (pPose) pPose->Add(lNode.ToChars(), lMatrix, lLocal);
            }
        }
        lLayer.FieldReadEnd();
    }
    return true;
}

bool KVynReaderVyn::ReadKVynCharacterPose(KVynCharacterPose& pCharacterPose) {
    if (!mObject) return false;
    IVynObject& lLayer = *mObject;
    // Past the bound the pose is not read; the caller drops it.
    if (lLayer.GetNestedReadDepth() >= kMaxCharacterPoseDepth) return false;
    // A block that holds nothing but its type leaves the pose scene as it
    // is made: it is not made for nothing.
    if (!pCharacterPose.HasPoseScene() && HoldsOnlyType(lLayer)) return true;
    KVynScene* lScene = pCharacterPose.GetPoseScene();
    if (!lScene) return false;

    // The pose needs its skeleton and character only.
    KStreamOptionsVyn::EOption const kOff[] = {
        KStreamOptionsVyn::kAttributes, KStreamOptionsVyn::kMaterials, KStreamOptionsVyn::kTextures,
        KStreamOptionsVyn::kShapes,     KStreamOptionsVyn::kGobos,     KStreamOptionsVyn::kPivots,
        KStreamOptionsVyn::kAnimation,  KStreamOptionsVyn::kGlobalSettings,
    };
    KNestedRead lNested(lLayer);
    bool const lResult = mFront->ImportNested(*lScene, lLayer, kOff, static_cast<int>(sizeof(kOff) / sizeof(kOff[0])));
    return lResult;
}

}  // namespace vynsdk_400
