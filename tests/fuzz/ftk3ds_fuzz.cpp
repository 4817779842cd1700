// libFuzzer entry for the 3DS toolkit: the input is loaded into a database
// (written to a file first: OpenFile3ds takes a name), every record of every
// kind is fetched and released.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ftk3ds/ftk3ds.h"
#include "tests/fuzz/fuzzinput.h"

namespace {

// T can't be deduced from the arguments, so each call names it. The pointer starts null for each
// index and its record is released before the next fetch, so no two records are held at once.
template <class T, class Get, class Release>
void FetchEach(database3ds* pDb, ulong3ds pCount, Get pGet, Release pRelease) {
    for (ulong3ds i = 0; i < pCount; ++i) {
        T* lRecord = nullptr;
        pGet(pDb, i, &lRecord);
        pRelease(&lRecord);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t pSize) {
    std::string const lPath = fuzzinput::WriteInput("input.3ds", pData, pSize);
    // An empty path means the input could not be written, so there is nothing to load.
    if (lPath.empty()) return 0;
    file3ds* lFile = OpenFile3ds(lPath.c_str(), "rb");
    if (!lFile) return 0;
    database3ds* lDb = nullptr;
    InitDatabase3ds(&lDb);
    CreateDatabase3ds(lFile, lDb);
    // The file is needed only for the load; all that follows reads from the database.
    CloseFile3ds(lFile);
    FetchEach<mesh3ds>(lDb, GetMeshCount3ds(lDb), GetMeshByIndex3ds, RelMeshObj3ds);
    FetchEach<material3ds>(lDb, GetMaterialCount3ds(lDb), GetMaterialByIndex3ds, ReleaseMaterial3ds);
    // Omni and spot lights share one record type and release call; only the count and getter
    // differ.
    FetchEach<light3ds>(lDb, GetOmnilightCount3ds(lDb), GetOmnilightByIndex3ds, ReleaseLight3ds);
    FetchEach<light3ds>(lDb, GetSpotlightCount3ds(lDb), GetSpotlightByIndex3ds, ReleaseLight3ds);
    FetchEach<camera3ds>(lDb, GetCameraCount3ds(lDb), GetCameraByIndex3ds, ReleaseCamera3ds);
    FetchEach<kfmesh3ds>(lDb, GetObjectNodeCount3ds(lDb), GetObjectMotionByIndex3ds, ReleaseObjectMotion3ds);
    FetchEach<kfomni3ds>(lDb, GetOmnilightNodeCount3ds(lDb), GetOmnilightMotionByIndex3ds, ReleaseOmnilightMotion3ds);
    FetchEach<kfspot3ds>(lDb, GetSpotlightNodeCount3ds(lDb), GetSpotlightMotionByIndex3ds, ReleaseSpotlightMotion3ds);
    FetchEach<kfcamera3ds>(lDb, GetCameraNodeCount3ds(lDb), GetCameraMotionByIndex3ds, ReleaseCameraMotion3ds);
    // The mesh set is fetched once, without an index, and released while the database still
    // exists.
    meshset3ds* lSet = nullptr;
    GetMeshSet3ds(lDb, &lSet);
    ReleaseMeshSet3ds(&lSet);
    ReleaseDatabase3ds(&lDb);
    return 0;
}
