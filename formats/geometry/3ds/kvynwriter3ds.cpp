/*
 * Thin front of the 3DS writer: it keeps the file name and error codes and passes the work to its
 * KVynWriter3DSExport. FileCreate has to succeed before Write, which otherwise fails with
 * eFileNotOpened.
 */
#include "formats/geometry/3ds/kvynwriter3ds.h"

#include "formats/geometry/3ds/kstreamoptions3ds.h"
#include "formats/geometry/3ds/kvynwriter3dsexport.h"

namespace vynsdk_400 {

KVynWriter3DS::KVynWriter3DS(KVynSdkManager& pManager)
    : KVynWriter(pManager), mExport(new KVynWriter3DSExport(*this)) {}

KVynWriter3DS::~KVynWriter3DS() {
    FileClose();
    delete mExport;
}

bool KVynWriter3DS::FileCreate(char const* pName) {
    // Whatever an earlier file left is dropped first, so a failed open leaves no file held and an
    // empty name.
    mExport->ReleaseToolkit();
    mFileName.Empty();
    if (!pName || !*pName || !mExport->OpenFile(pName)) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    mFileName = pName;
    return true;
}

bool KVynWriter3DS::FileClose() {
    mExport->ReleaseToolkit();
    return true;
}

bool KVynWriter3DS::IsFileOpen() { return mExport->HasFile(); }

KStreamOptions* KVynWriter3DS::GetWriteOptions() {
    KStreamOptions3ds* lOptions = KStreamOptions3dsCreate();
    if (lOptions) lOptions->Reset();
    return lOptions;
}

bool KVynWriter3DS::Write(KVynScene& pScene, KStreamOptions* pOptions) {
    if (!mExport->HasFile()) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    return mExport->Write(pScene, pOptions);
}

}  // namespace vynsdk_400
