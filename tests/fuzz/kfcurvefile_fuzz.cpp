// libFuzzer entry for the curve reader: the bytes are opened as a native
// file and every field of the main section, and of each block one level
// down, is read as a curve. Bad input ends with fewer keys, never a crash.
#include <cstddef>
#include <cstdint>

#include "curves/kfcurve.h"
#include "kernel/vyn/kvyn.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t pSize) {
    KVyn lVyn;
    if (!lVyn.ProjectOpen(const_cast<uint8_t*>(pData), static_cast<unsigned int>(pSize))) return 0;
    KFCurve lCurve;
    lCurve.VynRetrieve(&lVyn);
    lCurve.Evaluate(KTime(0));
    for (int i = 0; i < lVyn.FieldGetCount(); ++i) {
        if (!lVyn.FieldReadBegin(i, 0)) continue;
        if (lVyn.FieldReadIsBlock() && lVyn.FieldReadBlockBegin()) {
            lCurve.VynRetrieve(&lVyn);
            lVyn.FieldReadBlockEnd();
        }
        lVyn.FieldReadEnd();
    }
    return 0;
}
