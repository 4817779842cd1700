// libFuzzer entry for the plug-in's settings file: the bytes become the
// settings file of a scratch configuration directory and are loaded. Every
// load ends with 52 entries, a known import type, and rates and scales the
// drivers may use.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "host/vynveskuserparams.h"
#include "kernel/base/kbaselib.h"
#include "tests/fuzz/fuzzinput.h"

using vynsdk_400::VynVeskUserParams;

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t pSize) {
    std::string const lPath =
        fuzzinput::WriteInput(VynVeskUserParams::GetRegistryPath().ToChars(), pData, pSize);
    if (lPath.empty()) return 0;
    KLib_SetConfigDirectory(fuzzinput::Directory().c_str());
    static VynVeskUserParams* sParams = new VynVeskUserParams;
    sParams->Reset();
    sParams->Load();
    if (sParams->GetNbParameters() != VynVeskUserParams::kParamCount) abort();
    if (sParams->GetImportType() < 0 || sParams->GetImportType() > 2) abort();
    for (bool lImport : {false, true}) {
        if (!VynVeskUserParams::IsValidRate(sParams->GetResamplingRate(lImport))) abort();
        if (!VynVeskUserParams::IsValidMasterScale(sParams->GetMasterScale(lImport))) abort();
    }
    return 0;
}
