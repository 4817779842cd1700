// libFuzzer entry for the whole import road: the bytes become a native file
// that the import driver reads into the stand-in host, in each of the three
// modes by turn. Nothing may crash or run the canary, and the input file is
// left as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

#include "host/vynveskuserparams.h"
#include "hostimport/import/vynveskimport.h"
#include "kernel/base/kbaselib.h"
#include "tests/fuzz/fuzzinput.h"
#include "vesk/veskhost.h"

using namespace vynsdk_400;

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t pSize) {
    static bool const sReady = [] {
        // The log goes beside the input; no window, no dialog.
        KLib_SetMasterDirectory((fuzzinput::Directory() + "/").c_str());
        VynVeskUserParams::Instance().Reset();
        VynVeskUserParams::Instance().SetBoolParam(VynVeskUserParams::kImportShowUI, false);
        return true;
    }();
    (void)sReady;
    std::string const lPath = fuzzinput::WriteInput("input.vyn", pData, pSize);
    if (lPath.empty()) return 0;
    // Read-only: a binary file without a summary would otherwise get one
    // written back, and the file must then read back byte for byte.
    chmod(lPath.c_str(), 0444);
    vesk::ResetSession();
    static uint32_t sRound = 0;
    VynVeskUserParams::Instance().SetImportType(static_cast<KVynUserParams::ELoadMode>(sRound++ % 3));
    {
        VynVeskImport lImport;
        lImport.SetDiscardChanges(true);
        if (lImport.OpenProject(MString(lPath.c_str()))) lImport.Import();
    }
    if (vesk::CanaryRuns() != 0) abort();
    FILE* lFile = fopen(lPath.c_str(), "rb");
    if (!lFile) abort();
    bool lSame = true;
    for (size_t i = 0; i < pSize && lSame; ++i) lSame = fgetc(lFile) == pData[i];
    lSame = lSame && fgetc(lFile) == EOF;
    fclose(lFile);
    if (!lSame) abort();
    return 0;
}
