#include "nativewriter/kvynwritervyn6.h"

#include "nativeio/ivynobject.h"
#include "nativeio/kstreamoptionsvyn.h"

namespace vynsdk_400 {

KVynWriterVyn6::KVynWriterVyn6(KVynSdkManager& pManager, KVynExporter& pExporter)
    : KVynWriter(pManager),
      mObject(nullptr),
      mExporter(&pExporter),
      mCurrentOptions(nullptr),
      mExportMode(kBinary),
      mWrittenModelCount(0),
      mModelTotal(0),
      mTextureChannels(20),
      mMaterialChannels(20) {}

KVynWriterVyn6::~KVynWriterVyn6() {
    if (IsFileOpen()) FileClose();
}

bool KVynWriterVyn6::FileCreate(char const*) {
    mError.SetLastErrorID(eFileNotCreated);
    return false;
}

bool KVynWriterVyn6::FileClose() {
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

bool KVynWriterVyn6::IsFileOpen() { return mObject != nullptr; }

KStreamOptions* KVynWriterVyn6::GetWriteOptions() { return GetWriteOptions(nullptr); }

KStreamOptions* KVynWriterVyn6::GetWriteOptions(IVynObject*) { return KStreamOptionsVynCreate(); }

bool KVynWriterVyn6::Write(KVynScene& pScene, KStreamOptions* pOptions) { return Write(pScene, pOptions, nullptr); }

bool KVynWriterVyn6::Write(KVynScene&, KStreamOptions* pOptions, IVynObject* pObject) {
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
