// Helpers of the 3DS toolkit tests: files written and loaded through the
// toolkit, chunks built byte by byte, and a walk that fetches every record
// and checks that every index it holds lies within its arrays.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ftk3ds/ftk3ds.h"
#include "tests/support/testsupport.h"

namespace ftk3dstest {

// Writes db to pPath; false on a toolkit error.
inline bool Save(database3ds* pDb, std::string const& pPath) {
    file3ds* lFile = OpenFile3ds(pPath.c_str(), "wb");
    if (!lFile) return false;
    WriteDatabase3ds(lFile, pDb);
    // The error state is read once before the close and again after it, so a failure in writing or
    // in closing makes the result false. The file is closed even when the write failed.
    bool const lOk = !ftkerr3ds;
    CloseFile3ds(lFile);
    return lOk && !ftkerr3ds;
}

// A new database loaded from pPath (null on a toolkit error, released).
inline database3ds* Load(std::string const& pPath) {
    file3ds* lFile = OpenFile3ds(pPath.c_str(), "rb");
    if (!lFile) return nullptr;
    database3ds* lDb = nullptr;
    InitDatabase3ds(&lDb);
    CreateDatabase3ds(lFile, lDb);
    bool const lOk = !ftkerr3ds;
    CloseFile3ds(lFile);
    // The file is closed first on both paths. The release takes the address of lDb, and the null
    // result on an error depends on the pointer being cleared through it. On success the caller
    // owns the database and must release it.
    if (!lOk) ReleaseDatabase3ds(&lDb);
    return lDb;
}

// Writes the bytes under one fixed name, so a second call with the same directory replaces the
// first file. Null means either that the write failed or that the toolkit reported an error; the
// caller can't tell which.
inline database3ds* LoadBytes(vyntest::TempDir const& pDir, std::vector<uint8_t> const& pBytes) {
    std::string const lPath = pDir.File("in.3ds");
    if (!vyntest::WriteBytes(lPath, pBytes)) return nullptr;
    return Load(lPath);
}

// Chunks byte by byte: Begin/End nest, End patches the length (or leaves
// the one given with EndAs).
class Bytes {
public:
    Bytes& U8(uint8_t v) {
        mData.push_back(v);
        return *this;
    }
    // Low byte first: 0x1234 is stored as 34 12. U32 builds on this with the low half first, so
    // 0x11223344 becomes 44 33 22 11.
    Bytes& U16(uint16_t v) { return U8(static_cast<uint8_t>(v)).U8(static_cast<uint8_t>(v >> 8)); }
    Bytes& U32(uint32_t v) { return U16(static_cast<uint16_t>(v)).U16(static_cast<uint16_t>(v >> 16)); }
    Bytes& F32(float f) {
        uint32_t u;
        // Copies the bit pattern rather than converting the value: 1.0f goes out as 00 00 80 3F.
        memcpy(&u, &f, sizeof u);
        return U32(u);
    }
    Bytes& Text(char const* p) {
        while (*p) U8(static_cast<uint8_t>(*p++));
        return U8(0);
    }
    // Remembers where the chunk starts, then writes a six-byte header: the id and a zero length
    // that stands until the matching End or EndAs.
    Bytes& Begin(uint16_t pId) {
        mOpen.push_back(mData.size());
        return U16(pId).U32(0);
    }
    // The length runs from the id, so it counts the header and all nested chunks: an empty chunk
    // gives 6, one holding a single U16 gives 8. Needs an open Begin, and inner chunks must be
    // closed before outer ones.
    Bytes& End() { return EndAs(static_cast<uint32_t>(mData.size() - mOpen.back())); }
    // Stores the length as given, without comparing it to the bytes written, so a test can build a
    // chunk that claims too much or too little.
    Bytes& EndAs(uint32_t pLength) {
        // Skips the two id bytes to reach the length field.
        size_t const lAt = mOpen.back() + 2;
        mOpen.pop_back();
        for (int i = 0; i < 4; ++i) mData[lAt + static_cast<size_t>(i)] = static_cast<uint8_t>(pLength >> (8 * i));
        return *this;
    }
    std::vector<uint8_t> const& Data() const { return mData; }

private:
    std::vector<uint8_t> mData;
    // Start offsets of the open chunks, innermost last. Offsets stay valid when mData reallocates,
    // where pointers would not.
    std::vector<size_t> mOpen;
};

// Every record of every kind fetched, checked and released; the number of
// records fetched.
inline size_t FetchAll(database3ds* pDb) {
    size_t lCount = 0;
    for (ulong3ds i = 0; i < GetMeshCount3ds(pDb); ++i) {
        mesh3ds* m = nullptr;
        GetMeshByIndex3ds(pDb, i, &m);
        // A mesh that can't be fetched is no test failure here; it only lowers the returned count,
        // which the caller can compare with what it expects.
        if (!m) continue;
        ++lCount;
        EXPECT_TRUE(m->nvertices == 0 || m->vertexarray);
        // There may be more texture vertices than vertices, but not fewer, unless there are none
        // at all.
        EXPECT_TRUE(m->ntextverts == 0 || (m->textarray && m->ntextverts >= m->nvertices));
        for (ushort3ds f = 0; f < m->nfaces; ++f) {
            face3ds const& lFace = m->facearray[f];
            EXPECT_LT(lFace.v1, m->nvertices);
            EXPECT_LT(lFace.v2, m->nvertices);
            EXPECT_LT(lFace.v3, m->nvertices);
            // The value is dropped; the read itself matters, as a memory checker can then catch an
            // array shorter than nfaces.
            if (m->smootharray) (void)m->smootharray[f];
        }
        // Each material lists faces by index, so the bound is the mesh's face count, not its
        // vertex count.
        for (ushort3ds g = 0; g < m->nmats; ++g)
            for (ushort3ds k = 0; k < m->matarray[g].nfaces; ++k) EXPECT_LT(m->matarray[g].faceindex[k], m->nfaces);
        RelMeshObj3ds(&m);
    }
    for (ulong3ds i = 0; i < GetMaterialCount3ds(pDb); ++i) {
        material3ds* m = nullptr;
        GetMaterialByIndex3ds(pDb, i, &m);
        lCount += m != nullptr;
        ReleaseMaterial3ds(&m);
    }
    for (ulong3ds i = 0; i < GetOmnilightCount3ds(pDb); ++i) {
        light3ds* l = nullptr;
        GetOmnilightByIndex3ds(pDb, i, &l);
        lCount += l != nullptr;
        ReleaseLight3ds(&l);
    }
    for (ulong3ds i = 0; i < GetSpotlightCount3ds(pDb); ++i) {
        light3ds* l = nullptr;
        GetSpotlightByIndex3ds(pDb, i, &l);
        if (l) {
            EXPECT_TRUE(l->spot);
        }
        lCount += l != nullptr;
        ReleaseLight3ds(&l);
    }
    for (ulong3ds i = 0; i < GetCameraCount3ds(pDb); ++i) {
        camera3ds* c = nullptr;
        GetCameraByIndex3ds(pDb, i, &c);
        lCount += c != nullptr;
        ReleaseCamera3ds(&c);
    }
    // A track with keys needs both its key headers and its values; an empty one may have null for
    // either. Only the pointers are tested, which lets void* cover every value type.
    auto lTrack = [](ulong3ds n, keyheader3ds* k, void* v) { EXPECT_TRUE(n == 0 || (k && v)); };
    for (ulong3ds i = 0; i < GetObjectNodeCount3ds(pDb); ++i) {
        kfmesh3ds* n = nullptr;
        GetObjectMotionByIndex3ds(pDb, i, &n);
        if (!n) continue;
        ++lCount;
        lTrack(n->npkeys, n->pkeys, n->pos);
        lTrack(n->nrkeys, n->rkeys, n->rot);
        lTrack(n->nskeys, n->skeys, n->scale);
        lTrack(n->nmkeys, n->mkeys, n->morph);
        // These keys are checked for headers alone, with no value array beside them, so lTrack
        // doesn't fit.
        EXPECT_TRUE(n->nhkeys == 0 || n->hkeys);
        ReleaseObjectMotion3ds(&n);
    }
    for (ulong3ds i = 0; i < GetOmnilightNodeCount3ds(pDb); ++i) {
        kfomni3ds* n = nullptr;
        GetOmnilightMotionByIndex3ds(pDb, i, &n);
        if (!n) continue;
        ++lCount;
        lTrack(n->npkeys, n->pkeys, n->pos);
        lTrack(n->nckeys, n->ckeys, n->color);
        ReleaseOmnilightMotion3ds(&n);
    }
    for (ulong3ds i = 0; i < GetSpotlightNodeCount3ds(pDb); ++i) {
        kfspot3ds* n = nullptr;
        GetSpotlightMotionByIndex3ds(pDb, i, &n);
        if (!n) continue;
        ++lCount;
        lTrack(n->npkeys, n->pkeys, n->pos);
        lTrack(n->ntkeys, n->tkeys, n->tpos);
        lTrack(n->nhkeys, n->hkeys, n->hot);
        ReleaseSpotlightMotion3ds(&n);
    }
    for (ulong3ds i = 0; i < GetCameraNodeCount3ds(pDb); ++i) {
        kfcamera3ds* n = nullptr;
        GetCameraMotionByIndex3ds(pDb, i, &n);
        if (!n) continue;
        ++lCount;
        lTrack(n->npkeys, n->pkeys, n->pos);
        lTrack(n->nfkeys, n->fkeys, n->fov);
        lTrack(n->ntkeys, n->tkeys, n->tpos);
        ReleaseCameraMotion3ds(&n);
    }
    return lCount;
}

}  // namespace ftk3dstest
