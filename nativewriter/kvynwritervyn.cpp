#include "nativewriter/kvynwritervyn.h"

#include "nativeio/ivynobject.h"
#include "nativeio/kstreamoptionsvyn.h"

namespace vynsdk_400 {

KVynWriterVyn::KVynWriterVyn(KVynSdkManager& pManager, KVynExporter& pExporter)
    : KVynWriter(pManager),
      mObject(nullptr),
      mExporter(&pExporter),
      mCurrentOptions(nullptr),
      mExportMode(kBinary),
      mWrittenModelCount(0),
      mModelTotal(0),
      mTextureChannels(20),
      mMaterialChannels(20) {}

KVynWriterVyn::~KVynWriterVyn() {
    if (IsFileOpen()) FileClose();
}

bool KVynWriterVyn::FileCreate(char const*) {
    mError.SetLastErrorID(eFileNotCreated);
    return false;
}

bool KVynWriterVyn::FileClose() {
    if (!mObject) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    bool lClosed = mObject->ProjectClose();
    if (!lClosed) {
        if (mObject->GetLastErrorID() == KVyn::eFileNotOpened)
            mError.SetLastErrorID(eFileNotOpened);
        else
            mError.SetLastError(eUnidentifiedError, mObject->GetLastErrorString());
    }
    mObject->Destroy(0);
    mObject = nullptr;
    return lClosed;
}

bool KVynWriterVyn::IsFileOpen() { return mObject != nullptr; }

KStreamOptions* KVynWriterVyn::GetWriteOptions() { return GetWriteOptions(nullptr); }

KStreamOptions* KVynWriterVyn::GetWriteOptions(IVynObject*) { return KStreamOptionsVynCreate(); }

bool KVynWriterVyn::Write(KVynScene& pScene, KStreamOptions* pOptions) { return Write(pScene, pOptions, nullptr); }

bool KVynWriterVyn::Write(KVynScene&, KStreamOptions* pOptions, IVynObject* pObject) {
    if (!pOptions || !pOptions->Is(KStreamOptionsVyn::StaticClassId())) {
        mError.SetLastErrorID(eStreamOptionsNotSet);
        return false;
    }
    // Nothing is written yet, into an own file or a given object layer.
    (void)pObject;
    mError.SetLastErrorID(eFileNotCreated);
    return false;
}

}  // namespace vynsdk_400
