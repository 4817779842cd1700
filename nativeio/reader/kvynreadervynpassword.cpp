// The password check made before a protected file's sections are read, the
// "SceneGenericPersistence" section (poses and scene information) and the
// small name lookups of the section readers.
#include <cstring>

#include "kernel/vyn/kvynreadblock.h"
#include "nativeio/ivynobject.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "nativeio/kvynobjectmanager.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "scene/kvynscene.h"

namespace vynsdk_400 {

namespace {

char const kModelPrefix[] = "Model::";

// Every producer camera the global camera settings own, and the switcher.
char const* const kProducerCameraNames[] = {
    "Producer Perspective", "Producer Top",  "Producer Bottom", "Producer Front",
    "Producer Back",        "Producer Right", "Producer Left",   "Camera Switcher",
};

}  // namespace

int FindTypeIndex(KString& pName, KArrayTemplate<ObjectTypeInfo*>& pList) {
    for (int i = 0; i < pList.GetCount(); ++i) {
        ObjectTypeInfo* lInfo = pList[i];
        if (lInfo && lInfo->mTypeName == pName) return i;
    }
    return -1;
}

bool KVynReaderVyn::ReadPassword(KString const& pPassword) {
    if (!mObject) return false;
    // The token layer passes any password for an unprotected section.
    if (mObject->CheckPassword(pPassword.ToChars())) return true;
    KVynObject_GenerateEvent(mObject, kVynObjectEventWrongPassword);
    // A listener that lifted the protection makes the check pass now; one
    // that did not leaves the same mismatch.
    return mObject->CheckPassword(pPassword.ToChars());
}

void KVynReaderVyn::ReadSceneGenericPersistenceSection(KVynScene& pScene) {
    if (!mObject || !mObject->FieldReadBegin("SceneGenericPersistence")) return;
    {
        KVynReadBlock lBlock(*mObject);
        if (lBlock.IsOpen()) {
            bool const lCharacters = mOptions && mOptions->GetOption(KStreamOptionsVyn::kCharacters);
            // The character pose reader takes the bind and rest poses as well
            // and says whether it met any; the pose reader then finds none left.
            if (!lCharacters || !ReadCharacterPose(pScene)) ReadPose(pScene);
            pScene.SetSceneInfo(ReadSceneInfo());
        }
    }
    mObject->FieldReadEnd();
}

int KVynReaderVyn::ReadPoses(KVynScene& pScene) {
    if (mOptions && mOptions->GetOption(KStreamOptionsVyn::kCharacters)) return ReadCharacterPose(pScene) ? 1 : 0;
    return 0;
}

KString KVynReaderVyn::ConvertCameraName(KString const& pName) {
    char const* lName = pName.ToChars();
    size_t const lPrefix = sizeof(kModelPrefix) - 1;
    if (lName && strncmp(lName, kModelPrefix, lPrefix) == 0) {
        for (char const* lProducer : kProducerCameraNames)
            if (strcmp(lName + lPrefix, lProducer) == 0) return KString(lProducer);
    }
    return pName;
}

}  // namespace vynsdk_400
