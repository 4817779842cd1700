// Settings written key by key: each write through replaces the whole file,
// so n writes cost n rewrites of a file growing to n keys; held writes cost
// one rewrite. Printed at two sizes to show how far apart the two are.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include <unistd.h>

#include "kernel/base/kbaselib.h"
#include "kernel/io/kregistry.h"

namespace {

class ScratchDir {
public:
    ScratchDir() {
        char lTemplate[] = "/tmp/vyn_registry_bench_XXXXXX";
        char* lMade = mkdtemp(lTemplate);
        mPath = lMade ? lMade : "/tmp";
        mSaved = KLib_GetConfigDirectory();
        KLib_SetConfigDirectory(mPath.c_str());
    }
    ~ScratchDir() {
        KRegistry::Instance().Close();
        unlink((mPath + "/registry.txt").c_str());
        rmdir(mPath.c_str());
        KLib_SetConfigDirectory(mSaved.c_str());
    }
    ScratchDir(ScratchDir const&) = delete;
    ScratchDir& operator=(ScratchDir const&) = delete;

private:
    std::string mPath;
    std::string mSaved;
};

void WriteKeys(benchmark::State& pState, bool pHold) {
    ScratchDir lDir;
    int const lCount = static_cast<int>(pState.range(0));
    KRegistry& lRegistry = KRegistry::Instance();
    for (auto _ : pState) {
        lRegistry.Connect("registry.txt", "Vesk50");
        if (pHold) lRegistry.HoldWrites();
        bool lOk = true;
        for (int i = 0; i < lCount; ++i) lOk &= lRegistry.WriteInt("UserParams", ("k" + std::to_string(i)).c_str(), i);
        lOk &= lRegistry.Close();
        if (!lOk) pState.SkipWithError("a settings write failed");
    }
    pState.SetItemsProcessed(pState.iterations() * lCount);
}

void BM_KRegistry_WriteThrough(benchmark::State& pState) { WriteKeys(pState, false); }
void BM_KRegistry_HeldWrites(benchmark::State& pState) { WriteKeys(pState, true); }

}  // namespace

// 52 is what the plug-in writes; 520 a settings file ten times larger.
BENCHMARK(BM_KRegistry_WriteThrough)->Arg(52)->Arg(520)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KRegistry_HeldWrites)->Arg(52)->Arg(520)->Unit(benchmark::kMillisecond);
