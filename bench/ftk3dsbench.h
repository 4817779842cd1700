// The 3DS toolkit's whole-file load and save, as the 3DS benchmarks time and
// prepare their files with them.
#pragma once

#include <string>

#include "ftk3ds/ftk3ds.h"

namespace vynbench {

// A new database loaded from pPath; null (nothing left held) on an error.
inline database3ds* FtkLoad(std::string const& pPath) {
    file3ds* f = OpenFile3ds(pPath.c_str(), "rb");
    if (!f) return nullptr;
    database3ds* db = nullptr;
    InitDatabase3ds(&db);
    CreateDatabase3ds(f, db);
    bool const lOk = !ftkerr3ds;
    CloseFile3ds(f);
    if (!lOk) ReleaseDatabase3ds(&db);
    return db;
}

// pDb written to pPath; false on a toolkit error.
inline bool FtkSave(database3ds* pDb, std::string const& pPath) {
    file3ds* f = OpenFile3ds(pPath.c_str(), "wb");
    if (!f) return false;
    WriteDatabase3ds(f, pDb);
    bool const lOk = !ftkerr3ds;
    CloseFile3ds(f);
    return lOk && !ftkerr3ds;
}

}  // namespace vynbench
