/*
 * Supplies the marker motion base with an opened file object and the import options suited to this
 * format; the constructor's flag changes only the texts, so both identities run through the same
 * code.
 */
#include "formats/motion/aoa/kvynreaderadaptiveoptics.h"

#include "formats/motion/aoa/kvynfileadaptiveoptics.h"

namespace vynsdk_400 {

KVynReaderAdaptiveOptics::KVynReaderAdaptiveOptics(KVynSdkManager& pManager, bool pSuperfluo)
    : KVynReaderMotionBase(pManager), mSuperfluo(pSuperfluo) {
    mDescription = pSuperfluo ? "Superfluo MCD File Importer" : "Adaptive Optics AOA File Importer";
    mFormatName = pSuperfluo ? "MCD" : "AOA";
}

KVynReaderAdaptiveOptics::~KVynReaderAdaptiveOptics() {}

IVynFileMotionBase* KVynReaderAdaptiveOptics::CreateFileObject(char* pPath) {
    KVynFileAdaptiveOptics* lFile = new KVynFileAdaptiveOptics;
    if (lFile->Open(pPath, "r") != 0) {
        // Open returns 0 on success; after a failure the object is still owned here and has to be
        // destroyed before null is returned.
        lFile->Destroy(0);
        return nullptr;
    }
    return static_cast<IVynFileMotionBase*>(lFile->IQuery(IVynFileMotionBase::kInterfaceId, 0));
}

void KVynReaderAdaptiveOptics::SetReadOptions(KStreamOptionsMotion* pOptions) {
    if (!pOptions) return;
    // These calls overwrite whatever the caller had set for the three options.
    pOptions->SetOption(KStreamOptionsMotion::eImportAsOpticalSegments, KStreamOptionsMotion::eOn);
    pOptions->SetOption(KStreamOptionsMotion::eImportExactZeroAsOccluded, KStreamOptionsMotion::eOn);
    pOptions->SetOption(KStreamOptionsMotion::eImportSetOccludedToLastValidPosition, KStreamOptionsMotion::eOn);
}

}  // namespace vynsdk_400
