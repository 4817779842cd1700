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

// A strip of two rows of pColumns vertices (the first row slightly waved)
// and 2 x (pColumns - 1) faces, the smoothing mask moving one bit every 16
// faces; with pUVs each vertex gets texture coordinates too.
inline void FillQuadStrip(mesh3ds* pMesh, ulong3ds pColumns, bool pUVs) {
    for (ulong3ds i = 0; i < pColumns; ++i) {
        float const x = 0.01f * static_cast<float>(i);
        pMesh->vertexarray[i] = {x, 0, 0.001f * static_cast<float>(i % 17)};
        pMesh->vertexarray[pColumns + i] = {x, 1, 0};
        if (!pUVs) continue;
        pMesh->textarray[i] = {x, 0};
        pMesh->textarray[pColumns + i] = {x, 1};
    }
    if (pUVs) pMesh->ntextverts = static_cast<ushort3ds>(2 * pColumns);
    for (ulong3ds i = 0; i + 1 < pColumns; ++i) {
        ushort3ds const a = static_cast<ushort3ds>(i), b = static_cast<ushort3ds>(i + 1);
        ushort3ds const c = static_cast<ushort3ds>(pColumns + i + 1), d = static_cast<ushort3ds>(pColumns + i);
        pMesh->facearray[2 * i] = {a, b, c, 7};
        pMesh->facearray[2 * i + 1] = {a, c, d, 7};
        pMesh->smootharray[2 * i] = pMesh->smootharray[2 * i + 1] = 1u << ((i / 8) % 32);
    }
}

}  // namespace vynbench
