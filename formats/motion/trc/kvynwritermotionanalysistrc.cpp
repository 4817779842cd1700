/*
 * Supplies the motion writer base with a TRC file opened for writing and with the export options
 * of this format. CreateFileObject hands out the file as its IVynFileMotionBase interface, and
 * SetWriteOptions fixes three options, doing nothing when given null.
 */
#include "formats/motion/trc/kvynwritermotionanalysistrc.h"

#include "formats/motion/trc/kvynfilemotionanalysistrc.h"

namespace vynsdk_400 {

KVynWriterMotionAnalysisTrc::KVynWriterMotionAnalysisTrc(KVynSdkManager& pManager) : KVynWriterMotionBase(pManager) {
    mDescription = "Motion Analysis TRC File Exporter";
}

KVynWriterMotionAnalysisTrc::~KVynWriterMotionAnalysisTrc() {}

IVynFileMotionBase* KVynWriterMotionAnalysisTrc::CreateFileObject(char* pPath) {
    KVynFileMotionAnalysisTrc* lFile = new KVynFileMotionAnalysisTrc;
    if (lFile->Open(pPath, "w") != 0) {
        // After a failed open nobody else holds the object, so it is destroyed here and the caller
        // sees null.
        lFile->Destroy(0);
        return nullptr;
    }
    return static_cast<IVynFileMotionBase*>(lFile->IQuery(IVynFileMotionBase::kInterfaceId, 0));
}

void KVynWriterMotionAnalysisTrc::SetWriteOptions(KStreamOptionsMotion* pOptions) {
    if (!pOptions) return;
    pOptions->SetOption(KStreamOptionsMotion::eUnusedSegments, KStreamOptionsMotion::eOn);
    pOptions->SetOption(KStreamOptionsMotion::eExportGapsAsValidData, KStreamOptionsMotion::eOff);
    pOptions->SetOption(KStreamOptionsMotion::eExportFromGlobalPosition, KStreamOptionsMotion::eOff);
}

}  // namespace vynsdk_400
