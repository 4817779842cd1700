// One import of a file through the host import driver into a fresh, unrecorded
// stand-in host session, for the import benchmarks: the session reset is left
// out of the timing; the stand-in's call and command counts are the import's.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "hostimport/vynveskimport.h"
#include "vesk/mstring.h"
#include "vesk/veskhost.h"

namespace vynbench {

// False (and the state skipped with an error) when the import failed.
inline bool ImportIntoFreshHost(benchmark::State& pState, std::string const& pPath) {
    pState.PauseTiming();
    vesk::ResetSession();
    vesk::SetRecording(false);
    vesk::ClearCounters();
    pState.ResumeTiming();
    vynsdk_400::VynVeskImport lImport;
    if (lImport.OpenProject(MString(pPath.c_str())) && lImport.Import()) return true;
    pState.SkipWithError("the import failed");
    return false;
}

}  // namespace vynbench
