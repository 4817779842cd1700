/*
 * Supplies the marker motion base with a file object opened for writing and the export option this
 * format needs; the flag reaches only the description and IsSuperfluo.
 */
#include "formats/motion/aoa/kvynwriteradaptiveoptics.h"

#include "formats/motion/aoa/kvynfileadaptiveoptics.h"

namespace vynsdk_400 {

KVynWriterAdaptiveOptics::KVynWriterAdaptiveOptics(KVynSdkManager& pManager, bool pSuperfluo)
    : KVynWriterMotionBase(pManager), mSuperfluo(pSuperfluo) {
    mDescription = pSuperfluo ? "Superfluo MCD File Exporter" : "Adaptive Optics AOA File Exporter";
}

KVynWriterAdaptiveOptics::~KVynWriterAdaptiveOptics() {}

IVynFileMotionBase* KVynWriterAdaptiveOptics::CreateFileObject(char* pPath) {
    KVynFileAdaptiveOptics* lFile = new KVynFileAdaptiveOptics;
    if (lFile->Open(pPath, "w") != 0) {
        // A file that could not be opened is destroyed here, so the null result leaves the caller
        // nothing to release.
        lFile->Destroy(0);
        return nullptr;
    }
    return static_cast<IVynFileMotionBase*>(lFile->IQuery(IVynFileMotionBase::kInterfaceId, 0));
}

void KVynWriterAdaptiveOptics::SetWriteOptions(KStreamOptionsMotion* pOptions) {
    if (!pOptions) return;
    pOptions->SetOption(KStreamOptionsMotion::eExportFromGlobalPosition, KStreamOptionsMotion::eOff);
}

}  // namespace vynsdk_400
