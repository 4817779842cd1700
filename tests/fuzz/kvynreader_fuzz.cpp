// libFuzzer entry for the native file's readers. The bytes are opened as a
// whole file (header, sections, every field, value and block read through
// the field interface) and parsed on their own as one field list in each
// form. Bad input must end in an error, never a crash or a read outside the
// bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kernel/io/kchainedfile.h"
#include "kernel/vyn/kvyn.h"
#include "kernel/vyn/kvynfieldlist.h"

namespace {

const int kMaxDepth = 64;

void WalkList(KVynFieldList* pList, int pDepth) {
    if (!pList->Parse() || pDepth > kMaxDepth) return;
    for (int i = 0; i < pList->GetFieldCount(); ++i) {
        KVynField* lField = pList->GetField(i);
        pList->SetCurrentField(i);
        for (int j = 0; j < lField->GetInstanceCount(); ++j) {
            KVynFieldInstance* lInstance = lField->GetInstance(j);
            for (int v = 0; v <= lInstance->GetValueCount(); ++v) {
                int lSize = 0;
                lInstance->GetValueC(v, false);
                lInstance->GetValueCH(v, false);
                lInstance->GetValueLL(v, true);
                lInstance->GetValueD(v, false);
                lInstance->GetValueF(v, true);
                lInstance->GetValueR(v, false, &lSize);
            }
            if (lInstance->GetExtensionPosition() != 0) {
                lField->SetReadCurrent(j);
                WalkList(pList->CreateChildFieldList(lInstance->GetExtensionPosition()), pDepth + 1);
                pList->DeleteChildFieldList();
            }
        }
    }
}

void WalkSection(KVyn& pVyn, int pDepth) {
    for (int i = 0; i < pVyn.FieldGetCount(); ++i) {
        for (int j = 0; j < pVyn.FieldGetInstanceCount(pVyn.FieldGetName(i)); ++j) {
            if (!pVyn.FieldReadBegin(i, j)) continue;
            while (pVyn.FieldReadGetRemain() > 0) {
                switch (pVyn.FieldReadGetType()) {
                    case 'R': {
                        int lSize = 0;
                        pVyn.FieldReadR(&lSize);
                        break;
                    }
                    case 'D': pVyn.FieldReadD(); break;
                    case 'L': pVyn.FieldReadT(); break;
                    default: pVyn.FieldReadC(); break;
                }
            }
            // A block that could not be entered is not left: leaving it would
            // climb out of the list being walked.
            if (pVyn.FieldReadIsBlock() && pDepth < kMaxDepth && pVyn.FieldReadBlockBegin()) {
                WalkSection(pVyn, pDepth + 1);
                pVyn.FieldReadBlockEnd();
            }
            pVyn.FieldReadEnd();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t pSize) {
    if (pSize > (1u << 24)) return 0;
    // A copy with one byte to spare, so an empty input has a buffer too.
    std::vector<uint8_t> lBytes(pData, pData + pSize);
    lBytes.push_back(0);
    unsigned int lSize = static_cast<unsigned int>(pSize);
    {
        KVyn lVyn;
        if (lVyn.ProjectOpen(lBytes.data(), lSize, true, true, nullptr)) {
            WalkSection(lVyn, 0);
            for (int i = 0; i < lVyn.ProjectGetExtensionSectionCount(); ++i) {
                if (lVyn.ProjectOpenExtensionSection(i)) WalkSection(lVyn, 0);
            }
        }
        lVyn.ProjectClose();
    }
    for (bool lBinary : {true, false}) {
        KChainedFile lFile(0, nullptr, KChainedFile::kRead, false);
        if (!lFile.Open(lBytes.data(), lSize)) continue;
        KVynFieldList lList(&lFile, 0, lBinary, false);
        WalkList(&lList, 0);
        lFile.Close();
    }
    return 0;
}
