/*
 * Creates the C3D file object for the marker motion base, sets the export defaults and, once the
 * base has written, turns what the file object recorded into an error or a warning. A range error
 * makes the write fail whatever the base returned. Cut or missing names leave the result alone and
 * are told only after a successful write.
 */
#include "formats/motion/c3d/kvynwritervicon.h"

#include "formats/motion/c3d/kvynfilevicon.h"
#include "object/kstreamoptions.h"
#include "scene/kvynnode.h"

namespace vynsdk_400 {

KVynWriterVicon::KVynWriterVicon(KVynSdkManager& pManager) : KVynWriterMotionBase(pManager) {
    mDescription = "Vicon C3D File Exporter";
}

KVynWriterVicon::~KVynWriterVicon() {}

// Only CreateFileObject makes the file object, always a KVynFileVicon.
KVynFileVicon* KVynWriterVicon::GetFile() const {
    return mFileObject ? static_cast<KVynFileVicon*>(mFileObject) : nullptr;
}

IVynFileMotionBase* KVynWriterVicon::CreateFileObject(char* pPath) {
    KVynFileVicon* lFile = new KVynFileVicon();
    // A file that cannot be opened leaves no object behind: it is destroyed here and the caller
    // gets null.
    if (lFile->Open(pPath, "wb") != 0) {
        lFile->Destroy(0);
        return nullptr;
    }
    return static_cast<IVynFileMotionBase*>(lFile->IQuery(IVynFileMotionBase::kInterfaceId, 0));
}

KString KVynWriterVicon::ExportName(KVynNode* pNode) {
    // A null node gives an empty name.
    return pNode ? pNode->GetNameWithoutNameSpacePrefix() : KString();
}

void KVynWriterVicon::SetWriteOptions(KStreamOptionsMotion* pOptions) {
    pOptions->SetOption(KStreamOptionsMotion::eUnusedSegments, KStreamOptionsMotion::eOn);
    pOptions->SetOption(KStreamOptionsMotion::eExportGapsAsValidData, KStreamOptionsMotion::eOff);
    pOptions->SetOption(KStreamOptionsMotion::eExportC3DRealFormat, KStreamOptionsMotion::eOn);
    pOptions->SetOption(KStreamOptionsMotion::eExportFromGlobalPosition, KStreamOptionsMotion::eOff);
}

bool KVynWriterVicon::Write(KVynScene& pScene, KStreamOptions* pOptions) {
    bool const lResult = KVynWriterMotionBase::Write(pScene, pOptions);
    KVynFileVicon* lFile = GetFile();
    if (!lFile) return lResult;
    // Tested before lResult, so the text saying which limit was passed becomes the last error even
    // when the base itself has already failed.
    if (!lFile->GetRangeError().IsEmpty()) {
        mError.SetLastError(eUnidentifiedError, lFile->GetRangeError());
        return false;
    }
    // The two counts are independent. For 300 points with short names, 300 - 255 = 45 go without a
    // label and only the second sentence appears.
    if (lResult && (lFile->GetCutNameCount() > 0 || lFile->GetDroppedLabelCount() > 0)) {
        KString lText;
        if (lFile->GetCutNameCount() > 0) {
            lText += lFile->GetCutNameCount();
            lText += " marker name(s) cut to 254 characters.\n";
        }
        if (lFile->GetDroppedLabelCount() > 0) {
            lText += "A C3D file labels at most 255 points: ";
            lText += lFile->GetDroppedLabelCount();
            lText += " point(s) written without a name.\n";
        }
        pOptions->Message(1, "Warning", lText, "Ok", nullptr, nullptr, 0);
    }
    return lResult;
}

}  // namespace vynsdk_400
