// The database: its life, loading and writing through files, and the get
// and put operations of every kind.
#include <cstring>
#include <new>

#include "ftk3dsinternal.h"

using namespace ftk3ds;

// Keeps a set of 3DS records and serves them through C functions that report trouble with SetError
// instead of a return value. Puts store a copy made by the Copy functions and gets hand out a
// fresh copy, so the caller keeps ownership of what it passed in and owns what it receives.
// Meshes, materials, lights and cameras are replaced by name, while motion nodes are appended. A
// load parses into a temporary database and swaps it in on success; a write serializes into memory
// before it touches the file. InitDatabase3ds comes first, ReleaseDatabase3ds last.
database3ds::database3ds()
    : mMeshSet(DefaultMeshSet()), mBackground{}, mKfSets(DefaultKfSets()) {}

database3ds::~database3ds() { Clear(); }

// Frees each record with the routine that fits its kind: materials and cameras are one block each,
// while meshes, lights and motion nodes go through functions that also release what hangs from
// them.
void database3ds::Clear() {
    for (mesh3ds* p : mMeshes) FreeMesh(p);
    for (material3ds* p : mMaterials) std::free(p);
    for (light3ds* p : mOmnis) FreeLight(p);
    for (light3ds* p : mSpots) FreeLight(p);
    for (camera3ds* p : mCameras) std::free(p);
    for (kfmesh3ds* p : mObjectNodes) FreeMotion(p);
    for (kfomni3ds* p : mOmniNodes) FreeMotion(p);
    for (kfspot3ds* p : mSpotNodes) FreeMotion(p);
    for (kfcamera3ds* p : mCameraNodes) FreeMotion(p);
    // The lists are emptied once their pointers are freed, so a later Clear, such as the one in
    // the destructor, finds nothing to free twice.
    mMeshes.clear();
    mMaterials.clear();
    mOmnis.clear();
    mSpots.clear();
    mCameras.clear();
    mObjectNodes.clear();
    mOmniNodes.clear();
    mSpotNodes.clear();
    mCameraNodes.clear();
    // The indexes hold positions in the lists just emptied. A position left behind would make the
    // next put of that name replace an item that is no longer there.
    for (NameIndex* lIndex : {&mMeshNames, &mMaterialNames, &mOmniNames, &mSpotNames, &mCameraNames}) *lIndex = NameIndex();
    mMeshSet = DefaultMeshSet();
    mBackground = background3ds{};
    mKfSets = DefaultKfSets();
}

// Exchanges the lists by their pointers, so no record is copied. The name indexes travel with
// their lists because their positions mean nothing for another list. Afterwards the other database
// owns the former contents and frees them when it goes.
void database3ds::Swap(database3ds& o) {
    std::swap(mMeshSet, o.mMeshSet);
    std::swap(mBackground, o.mBackground);
    std::swap(mKfSets, o.mKfSets);
    mMeshes.swap(o.mMeshes);
    mMaterials.swap(o.mMaterials);
    mOmnis.swap(o.mOmnis);
    mSpots.swap(o.mSpots);
    mCameras.swap(o.mCameras);
    mObjectNodes.swap(o.mObjectNodes);
    mOmniNodes.swap(o.mOmniNodes);
    mSpotNodes.swap(o.mSpotNodes);
    mCameraNodes.swap(o.mCameraNodes);
    std::swap(mMeshNames, o.mMeshNames);
    std::swap(mMaterialNames, o.mMaterialNames);
    std::swap(mOmniNames, o.mOmniNames);
    std::swap(mSpotNames, o.mSpotNames);
    std::swap(mCameraNames, o.mCameraNames);
}

namespace {

// Takes the whole error text in pWhat, so the message names the public function that was called
// and not this helper.
bool CheckDb(database3ds* pDb, char const* pWhat) {
    if (pDb) return true;
    SetError(ErrBadArgument3ds, pWhat);
    return false;
}

// Appends pRecord to pList, or replaces the first item of the same name.
template <class T, class Free>
void PutNamed(std::vector<T*>& pList, database3ds::NameIndex& pIndex, T* pRecord, Free pFree) {
    // A null record comes from a copy that ran out of memory and has set the error already; the
    // list stays as it was.
    if (!pRecord) return;
    // Brings the index up to date first. After a load of three meshes mIndexed is 0, and the first
    // put adds positions 0, 1 and 2. emplace keeps the earlier entry, so with a duplicate name the
    // first item is the one replaced.
    for (; pIndex.mIndexed < pList.size(); ++pIndex.mIndexed)
        pIndex.mAt.emplace(pList[pIndex.mIndexed]->name, pIndex.mIndexed);
    // The name searched for is that of the copy, already cut to its field, so it compares equal to
    // stored names that were cut the same way.
    auto lIt = pIndex.mAt.find(pRecord->name);
    if (lIt != pIndex.mAt.end()) {
        // The new record takes over the position of the old one. Name and position stay the same,
        // so the index needs no change and the indexes callers use keep their meaning.
        pFree(pList[lIt->second]);
        pList[lIt->second] = pRecord;
        return;
    }
    // The new item is not indexed here; it lies past mIndexed and the loop above picks it up on
    // the next put.
    pList.push_back(pRecord);
}

// Shared body of the get functions that take an index. pList names the member list and pCopy makes
// the caller's own copy. If the copy fails, the caller's pointer is simply null again and the
// error has been set by the copier.
template <class T, class Copy>
void GetByIndex(database3ds* pDb, std::vector<T*> database3ds::*pList, ulong3ds pIndex, T** pRecord, Copy pCopy,
                char const* pWhat) {
    if (!CheckDb(pDb, pWhat)) return;
    if (!pRecord) {
        SetError(ErrBadArgument3ds, pWhat);
        return;
    }
    // The caller must pass a pointer set to null. Overwriting one that still points to a record
    // would lose that record.
    if (*pRecord) {
        SetError(ErrRecordInUse3ds, pWhat);
        return;
    }
    std::vector<T*> const& lList = pDb->*pList;
    // Valid indexes run from 0 to the size less one: with three records, 2 is accepted and 3 is
    // refused.
    if (pIndex >= lList.size()) {
        SetError(ErrIndexRange3ds, pWhat);
        return;
    }
    *pRecord = pCopy(*lList[pIndex]);
}

// Takes a void pointer, so the same function releases both materials and cameras for PutNamed.
void FreePlain(void* p) { std::free(p); }

// The arrays a mesh's counts promise are there.
bool MeshUsable(mesh3ds const& m) {
    // Only arrays with a count above zero are required; a null array with a zero count is fine.
    // The smoothing array is not asked for, so a mesh may come without one.
    if (m.nvertices && !m.vertexarray) return false;
    if (m.nfaces && !m.facearray) return false;
    if (m.ntextverts && !m.textarray) return false;
    if (m.nmats && !m.matarray) return false;
    // Each material group has a count and an index array of its own, which are held to the same
    // rule. The test of matarray keeps the loop from running over a null array.
    for (ushort3ds i = 0; m.matarray && i < m.nmats; ++i)
        if (m.matarray[i].nfaces && !m.matarray[i].faceindex) return false;
    return true;
}

// Lets one check serve every motion record, since TracksOf presents the tracks of each kind in the
// same form. The const_cast is needed because a Track holds addresses of writable members; nothing
// is written through them here.
template <class T>
bool MotionUsable(T const& pNode) {
    Track lTracks[kMaxTracks];
    size_t const n = TracksOf(const_cast<T&>(pNode), lTracks);
    for (size_t i = 0; i < n; ++i) {
        Track const& t = lTracks[i];
        // The keys are required as soon as the count is above zero. The values are required only
        // for kinds with a size, since a kind whose ValueSize is 0 has keys alone.
        if (*t.mCount && (!*t.mKeys || (ValueSize(t.mKind) && !t.Values()))) return false;
    }
    return true;
}

// Appends without looking at names, so nodes of the same name stay side by side in the order they
// were put. The null test catches a failed copy.
template <class T>
bool Push(std::vector<T*>& pList, T* pRecord) {
    if (!pRecord) return false;
    pList.push_back(pRecord);
    return true;
}

}  // namespace

extern "C" {

// Clears the error state before anything else, so whatever is reported afterwards comes from this
// call or a later one.
void InitDatabase3ds(database3ds** db) {
    ClearFtkError3ds();
    if (!db) {
        SetError(ErrBadArgument3ds, "InitDatabase3ds: no database pointer");
        return;
    }
    // Only a null pointer is accepted, so a database the caller still holds is not lost by being
    // overwritten.
    if (*db) {
        SetError(ErrRecordInUse3ds, "InitDatabase3ds: the database pointer is not null");
        return;
    }
    *db = new (std::nothrow) database3ds;
    if (!*db) SetError(ErrNoMemory3ds, "InitDatabase3ds: out of memory");
}

void CreateDatabase3ds(file3ds* file, database3ds* db) {
    if (!file || !file->mFile) {
        SetError(ErrBadArgument3ds, "CreateDatabase3ds: no file");
        return;
    }
    if (!CheckDb(db, "CreateDatabase3ds: no database")) return;
    if (file->mWrite) {
        SetError(ErrReadFile3ds, "CreateDatabase3ds: the file is open for writing");
        return;
    }
    // From here on the former contents are gone: a failed read or parse leaves an empty database.
    // The argument checks above return before this point and leave the contents alone.
    db->Clear();
    std::FILE* f = file->mFile;
    std::vector<uint8_t> lBytes;
    // Reading starts at the beginning whatever was read before, so the same open file can be
    // loaded more than once.
    if (std::fseek(f, 0, SEEK_SET) != 0) {
        SetError(ErrReadFile3ds, "CreateDatabase3ds: the file cannot be read");
        return;
    }
    // Read in blocks: no size is trusted before the bytes are there.
    uint8_t lBlock[65536];
    for (;;) {
        size_t const n = std::fread(lBlock, 1, sizeof lBlock, f);
        if (n) {
            // Written as a subtraction, so the sum cannot wrap where size_t has 32 bits. The limit
            // matches the 32-bit lengths that chunks carry.
            if (lBytes.size() > 0xFFFFFFFFull - n) {
                SetError(ErrTooLarge3ds, "CreateDatabase3ds: the file is past 2^32 bytes");
                return;
            }
            // The vector may throw while it grows. The exception is turned into an error here,
            // because callers reach this function through a C interface.
            try {
                lBytes.insert(lBytes.end(), lBlock, lBlock + n);
            } catch (...) {
                SetError(ErrNoMemory3ds, "CreateDatabase3ds: out of memory");
                return;
            }
        }
        // A block that is not full means the end of the file or a read error, and the ferror test
        // after the loop tells the two apart.
        if (n < sizeof lBlock) break;
    }
    if (std::ferror(f)) {
        SetError(ErrReadFile3ds, "CreateDatabase3ds: reading the file failed");
        return;
    }
    // The parse fills a local database, so db takes on new records only after all of them were
    // read and linked. After the swap the local one holds the emptied contents and is destroyed on
    // return.
    database3ds lLoaded;
    if (!LoadDatabase(lBytes.data(), lBytes.size(), lLoaded)) return;
    db->Swap(lLoaded);
}

// Frees all records and puts the settings back to their defaults. The second argument has no
// influence on the result.
void CreateNewDatabase3ds(database3ds* db, ulong3ds) {
    if (!CheckDb(db, "CreateNewDatabase3ds: no database")) return;
    db->Clear();
}

void WriteDatabase3ds(file3ds* file, database3ds* db) {
    if (!file || !file->mFile) {
        SetError(ErrBadArgument3ds, "WriteDatabase3ds: no file");
        return;
    }
    if (!CheckDb(db, "WriteDatabase3ds: no database")) return;
    if (!file->mWrite) {
        SetError(ErrWriteFile3ds, "WriteDatabase3ds: the file is open for reading");
        return;
    }
    Bytes lBytes;
    // The whole output is built in memory first, so when serializing fails the file has not been
    // touched.
    if (!SerializeDatabase(*db, lBytes)) return;
    std::FILE* f = file->mFile;
    // The flush makes a full disk or a similar failure show up here, where it can be reported as a
    // write error, and not first when the file is closed.
    if (std::fseek(f, 0, SEEK_SET) != 0 || std::fwrite(lBytes.Data(), 1, lBytes.Size(), f) != lBytes.Size() ||
        std::fflush(f) != 0)
        SetError(ErrWriteFile3ds, "WriteDatabase3ds: writing the file failed");
}

// Accepts a pointer that is already null. Setting it to null after the delete makes a second
// release harmless and lets InitDatabase3ds accept the same variable again.
void ReleaseDatabase3ds(database3ds** db) {
    if (!db) return;
    delete *db;
    *db = nullptr;
}

// Unlike the gets by index, this one fills a record the caller already has and creates one only
// when the pointer is null. The second test covers a creation that failed.
void GetMeshSet3ds(database3ds* db, meshset3ds** settings) {
    if (!CheckDb(db, "GetMeshSet3ds: no database") || !settings) return;
    if (!*settings) InitMeshSet3ds(settings);
    if (*settings) **settings = db->mMeshSet;
}

void PutMeshSet3ds(database3ds* db, meshset3ds* settings) {
    if (!CheckDb(db, "PutMeshSet3ds: no database")) return;
    if (!settings) {
        SetError(ErrBadArgument3ds, "PutMeshSet3ds: no record");
        return;
    }
    // The settings are assigned as a plain structure, and the caller still owns its record.
    db->mMeshSet = *settings;
}

void GetBackground3ds(database3ds* db, background3ds** background) {
    if (!CheckDb(db, "GetBackground3ds: no database") || !background) return;
    if (!*background) InitBackground3ds(background);
    if (*background) **background = db->mBackground;
}

void PutBackground3ds(database3ds* db, background3ds* background) {
    if (!CheckDb(db, "PutBackground3ds: no database")) return;
    if (!background) {
        SetError(ErrBadArgument3ds, "PutBackground3ds: no record");
        return;
    }
    db->mBackground = *background;
}

void GetKfSets3ds(database3ds* db, kfsets3ds** settings) {
    if (!CheckDb(db, "GetKfSets3ds: no database") || !settings) return;
    if (!*settings) InitKfSets3ds(settings);
    if (*settings) **settings = db->mKfSets;
}

void PutKfSets3ds(database3ds* db, kfsets3ds* settings) {
    if (!CheckDb(db, "PutKfSets3ds: no database")) return;
    if (!settings) {
        SetError(ErrBadArgument3ds, "PutKfSets3ds: no record");
        return;
    }
    db->mKfSets = *settings;
}

void PutMesh3ds(database3ds* db, mesh3ds* mesh) {
    if (!CheckDb(db, "PutMesh3ds: no database")) return;
    if (!mesh || !MeshUsable(*mesh)) {
        SetError(ErrBadArgument3ds, "PutMesh3ds: a count without its array");
        return;
    }
    // The list takes ownership of the copy, either at the end or in place of the mesh of that
    // name; the caller's mesh is left as it is.
    PutNamed(db->mMeshes, db->mMeshNames, CopyMesh(*mesh), FreeMesh);
}

// A null database counts as empty and sets no error, and the other count functions do the same.
ulong3ds GetMeshCount3ds(database3ds* db) { return db ? static_cast<ulong3ds>(db->mMeshes.size()) : 0; }

void GetMeshByIndex3ds(database3ds* db, ulong3ds index, mesh3ds** mesh) {
    GetByIndex(db, &database3ds::mMeshes, index, mesh, CopyMesh, "GetMeshByIndex3ds");
}

void PutMaterial3ds(database3ds* db, material3ds* material) {
    if (!CheckDb(db, "PutMaterial3ds: no database")) return;
    if (!material) {
        SetError(ErrBadArgument3ds, "PutMaterial3ds: no record");
        return;
    }
    PutNamed(db->mMaterials, db->mMaterialNames, CopyMaterial(*material), FreePlain);
}

ulong3ds GetMaterialCount3ds(database3ds* db) { return db ? static_cast<ulong3ds>(db->mMaterials.size()) : 0; }

void GetMaterialByIndex3ds(database3ds* db, ulong3ds index, material3ds** material) {
    GetByIndex(db, &database3ds::mMaterials, index, material, CopyMaterial, "GetMaterialByIndex3ds");
}

void PutOmnilight3ds(database3ds* db, light3ds* light) {
    if (!CheckDb(db, "PutOmnilight3ds: no database")) return;
    if (!light) {
        SetError(ErrBadArgument3ds, "PutOmnilight3ds: no record");
        return;
    }
    // Omnilights and spotlights have separate lists and indexes, so one name can stand in both
    // without either replacing the other. The flag tells CopyLight which kind to make.
    PutNamed(db->mOmnis, db->mOmniNames, CopyLight(*light, false), FreeLight);
}

void PutSpotlight3ds(database3ds* db, light3ds* light) {
    if (!CheckDb(db, "PutSpotlight3ds: no database")) return;
    if (!light) {
        SetError(ErrBadArgument3ds, "PutSpotlight3ds: no record");
        return;
    }
    PutNamed(db->mSpots, db->mSpotNames, CopyLight(*light, true), FreeLight);
}

ulong3ds GetOmnilightCount3ds(database3ds* db) { return db ? static_cast<ulong3ds>(db->mOmnis.size()) : 0; }
ulong3ds GetSpotlightCount3ds(database3ds* db) { return db ? static_cast<ulong3ds>(db->mSpots.size()) : 0; }

void GetOmnilightByIndex3ds(database3ds* db, ulong3ds index, light3ds** light) {
    // GetByIndex calls its copier with the record alone, so the lambda supplies the flag for the
    // kind of light.
    GetByIndex(db, &database3ds::mOmnis, index, light, [](light3ds const& l) { return CopyLight(l, false); },
               "GetOmnilightByIndex3ds");
}

void GetSpotlightByIndex3ds(database3ds* db, ulong3ds index, light3ds** light) {
    GetByIndex(db, &database3ds::mSpots, index, light, [](light3ds const& l) { return CopyLight(l, true); },
               "GetSpotlightByIndex3ds");
}

void PutCamera3ds(database3ds* db, camera3ds* camera) {
    if (!CheckDb(db, "PutCamera3ds: no database")) return;
    if (!camera) {
        SetError(ErrBadArgument3ds, "PutCamera3ds: no record");
        return;
    }
    PutNamed(db->mCameras, db->mCameraNames, CopyCamera(*camera), FreePlain);
}

ulong3ds GetCameraCount3ds(database3ds* db) { return db ? static_cast<ulong3ds>(db->mCameras.size()) : 0; }

void GetCameraByIndex3ds(database3ds* db, ulong3ds index, camera3ds** camera) {
    GetByIndex(db, &database3ds::mCameras, index, camera, CopyCamera, "GetCameraByIndex3ds");
}

// Builds the put, count and get functions of one motion record. The # operator turns the function
// name into text that joins the literal after it, so PutObjectMotion3ds reports
// "PutObjectMotion3ds: no database". A copy that fails is not appended, because Push refuses null.
#define FTK3DS_MOTION_OPS(Put, Count, Get, Type, List, Copy)                               \
    void Put(database3ds* db, Type* node) {                                                \
        if (!CheckDb(db, #Put ": no database")) return;                                    \
        if (!node || !MotionUsable(*node)) {                                               \
            SetError(ErrBadArgument3ds, #Put ": a track count without its arrays");        \
            return;                                                                        \
        }                                                                                  \
        Push(db->List, Copy(*node));                                                       \
    }                                                                                      \
    ulong3ds Count(database3ds* db) { return db ? static_cast<ulong3ds>(db->List.size()) : 0; } \
    void Get(database3ds* db, ulong3ds index, Type** node) {                               \
        GetByIndex(db, &database3ds::List, index, node, Copy, #Get);                       \
    }

// Each use yields three complete function definitions, hence no semicolon after it. The list and
// the copy function must belong to the record type named with them.
FTK3DS_MOTION_OPS(PutObjectMotion3ds, GetObjectNodeCount3ds, GetObjectMotionByIndex3ds, kfmesh3ds, mObjectNodes,
                  CopyObjectMotion)
FTK3DS_MOTION_OPS(PutOmnilightMotion3ds, GetOmnilightNodeCount3ds, GetOmnilightMotionByIndex3ds, kfomni3ds,
                  mOmniNodes, CopyOmniMotion)
FTK3DS_MOTION_OPS(PutSpotlightMotion3ds, GetSpotlightNodeCount3ds, GetSpotlightMotionByIndex3ds, kfspot3ds,
                  mSpotNodes, CopySpotMotion)
FTK3DS_MOTION_OPS(PutCameraMotion3ds, GetCameraNodeCount3ds, GetCameraMotionByIndex3ds, kfcamera3ds, mCameraNodes,
                  CopyCameraMotion)

}  // extern "C"
