/*
 * Opens a C3D file for the marker motion base, switches on the import defaults and, once the base
 * has read the scene, turns the file object's mend counts into one warning. The counts are kept in
 * the file object, so Read fetches them through GetFile after the base returns. The warning leaves
 * the result of the read unchanged.
 */
#include "formats/motion/c3d/kvynreadervicon.h"

#include "formats/motion/c3d/kvynfilevicon.h"
#include "kernel/io/kpath.h"
#include "object/kstreamoptions.h"

namespace vynsdk_400 {

KVynReaderVicon::KVynReaderVicon(KVynSdkManager& pManager) : KVynReaderMotionBase(pManager) {
    mDescription = "Vicon C3D File Importer";
    mFormatName = "C3D";
}

KVynReaderVicon::~KVynReaderVicon() {}

// Only CreateFileObject makes the file object, always a KVynFileVicon.
KVynFileVicon* KVynReaderVicon::GetFile() const {
    return mFileObject ? static_cast<KVynFileVicon*>(mFileObject) : nullptr;
}

IVynFileMotionBase* KVynReaderVicon::CreateFileObject(char* pPath) {
    KVynFileVicon* lFile = new KVynFileVicon();
    if (lFile->Open(pPath, "rb") != 0) {
        lFile->Destroy(0);
        return nullptr;
    }
    // The void pointer is cast to the very interface asked for: KVynFileVicon has two bases, so
    // this address need not be that of lFile.
    return static_cast<IVynFileMotionBase*>(lFile->IQuery(IVynFileMotionBase::kInterfaceId, 0));
}

void KVynReaderVicon::SetReadOptions(KStreamOptionsMotion* pOptions) {
    pOptions->SetOption(KStreamOptionsMotion::eUnusedSegments, KStreamOptionsMotion::eOn);
    pOptions->SetOption(KStreamOptionsMotion::eImportAsOpticalSegments, KStreamOptionsMotion::eOn);
    pOptions->SetOption(KStreamOptionsMotion::eImportSetOccludedToLastValidPosition, KStreamOptionsMotion::eOn);
    pOptions->SetOption(KStreamOptionsMotion::eImportActorPrefix, KStreamOptionsMotion::eOn);
    // Without a file object the options' start stays as it was.
    if (KVynFileVicon* lFile = GetFile()) lFile->GetTimeOffset(pOptions);
}

bool KVynReaderVicon::Read(KVynScene& pScene, KStreamOptions* pOptions) {
    // Copied before the base reads, so the warning names the right file whatever happens to
    // mFileName meanwhile.
    KString const lFileName = mFileName;
    bool const lResult = KVynReaderMotionBase::Read(pScene, pOptions);
    KVynFileVicon* lFile = GetFile();
    if (!lResult || !lFile || !lFile->HasReadMends()) return lResult;
    KString lText = "Some data of ";
    lText += ExtractFileName(lFileName, true);
    lText += " could not be read and was left out:\n";
    // Each count adds its own line: 3 damaged values and 0 mended points give just the first one.
    if (lFile->GetDroppedValueCount() > 0) {
        lText += lFile->GetDroppedValueCount();
        lText += " parameter value(s) damaged, kept as far as they could be read\n";
    }
    if (lFile->GetMendedPointCount() > 0) {
        lText += lFile->GetMendedPointCount();
        lText += " point(s) without a finite position, read as occluded\n";
    }
    pOptions->Message(1, "Warning", lText, "Ok", nullptr, nullptr, 0);
    return lResult;
}

}  // namespace vynsdk_400
