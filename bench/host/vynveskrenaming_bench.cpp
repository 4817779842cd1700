// Name conversion and the settings file at 12.5k to 100k by doublings: the
// time per name (per file line for the settings) should stay flat, at most
// some 2.3 times more per doubling of the whole.
//
// Towards the file: the export's two passes (case clashes, then exact
// duplicates) over names that clash both ways, over one name repeated, and
// over real names that look like the markers the passes write. From the
// file: the markers the export wrote. Settings: Save and Load of a file
// whose other section holds that many lines.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "host/kvynpluginrenamingstrategy.h"
#include "host/vynveskrenamingstrategy.h"
#include "host/vynveskuserparams.h"
#include "kernel/base/kbaselib.h"

namespace {

using vynsdk_400::KVynPluginRenamingStrategy;
using vynsdk_400::VynVeskRenamingStrategy;
using vynsdk_400::VynVeskUserParams;

enum Mix { kMixed, kOneName, kMarkerLike };

std::vector<std::string> HostNames(int pCount, Mix pMix) {
    std::vector<std::string> lNames;
    lNames.reserve(static_cast<size_t>(pCount));
    for (int i = 0; i < pCount; ++i) {
        std::string lName;
        switch (pMix) {
            case kOneName: lName = "Joint"; break;
            case kMarkerLike: lName = i % 2 ? "Joint" : "Joint_ncl1_" + std::to_string(i / 2 + 1); break;
            default: {
                // Four spellings per base: the same twice, lower and upper case.
                static char const* const kSpellings[] = {"rig:Joint", "rig:Joint", "rig:joint", "rig:JOINT"};
                lName = std::string(kSpellings[i % 4]) + std::to_string(i / 4);
                break;
            }
        }
        lNames.push_back("Model::" + lName);
    }
    return lNames;
}

std::vector<std::string> ExportPasses(std::vector<std::string> pNames) {
    VynVeskRenamingStrategy lStrategy(KVynPluginRenamingStrategy::kToVyn, false);
    for (auto lType : {KVynPluginRenamingStrategy::kCaseClashes, KVynPluginRenamingStrategy::kDuplicateClashes}) {
        lStrategy.SetClashSoverType(lType);
        for (std::string& lText : pNames) {
            KName lName(lText.c_str());
            lStrategy.Rename(lName);
            lText = lName.GetCurrentName();
        }
    }
    return pNames;
}

void BM_RenameToVYN(benchmark::State& pState, Mix pMix) {
    std::vector<std::string> const lNames = HostNames(static_cast<int>(pState.range(0)), pMix);
    for (auto _ : pState) benchmark::DoNotOptimize(ExportPasses(lNames));
    pState.SetItemsProcessed(pState.iterations() * pState.range(0));
}
BENCHMARK_CAPTURE(BM_RenameToVYN, mixed, kMixed)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenameToVYN, one_name, kOneName)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenameToVYN, marker_like, kMarkerLike)
    ->Arg(12500)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

void BM_RenameFromVYN(benchmark::State& pState) {
    std::vector<std::string> lFile = ExportPasses(HostNames(static_cast<int>(pState.range(0)), kMixed));
    for (std::string& lName : lFile) lName = KVynPluginRenamingStrategy::NoPrefixName(lName.c_str()).ToChars();
    for (auto _ : pState) {
        VynVeskRenamingStrategy lStrategy(KVynPluginRenamingStrategy::kFromVyn, false);
        for (std::string const& lText : lFile) {
            KName lName(lText.c_str());
            benchmark::DoNotOptimize(lStrategy.Rename(lName));
        }
    }
    pState.SetItemsProcessed(pState.iterations() * pState.range(0));
}
BENCHMARK(BM_RenameFromVYN)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A settings file whose other section holds pLines keys, in a scratch
// configuration directory.
struct SettingsFixture {
    explicit SettingsFixture(int pLines) {
        char lTemplate[] = "/tmp/vynveskbenchXXXXXX";
        if (mkdtemp(lTemplate)) mDirectory = lTemplate;
        mFile = mDirectory + "/" + VynVeskUserParams::GetRegistryPath().ToChars();
        std::ofstream lOut(mFile);
        lOut << "[Other]\n";
        for (int i = 0; i < pLines; ++i) lOut << "key" << i << " = value " << i << "\n";
        KLib_SetConfigDirectory(mDirectory.c_str());
    }
    ~SettingsFixture() {
        KLib_SetConfigDirectory("");
        std::remove(mFile.c_str());
        rmdir(mDirectory.c_str());
    }
    std::string mDirectory;
    std::string mFile;
};

void BM_SettingsSave(benchmark::State& pState) {
    SettingsFixture lFixture(static_cast<int>(pState.range(0)));
    VynVeskUserParams lParams;
    for (auto _ : pState) benchmark::DoNotOptimize(lParams.Save());
    pState.SetItemsProcessed(pState.iterations() * pState.range(0));
}
BENCHMARK(BM_SettingsSave)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SettingsLoad(benchmark::State& pState) {
    SettingsFixture lFixture(static_cast<int>(pState.range(0)));
    VynVeskUserParams lParams;
    lParams.Save();
    for (auto _ : pState) benchmark::DoNotOptimize(lParams.Load());
    pState.SetItemsProcessed(pState.iterations() * pState.range(0));
}
BENCHMARK(BM_SettingsLoad)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
