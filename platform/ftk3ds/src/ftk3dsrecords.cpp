// Records: their Init and Release operations and deep copies.
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>

#include "ftk3dsinternal.h"

namespace ftk3ds {

namespace {

// Records come zeroed from calloc and no constructor runs, so this suits plain data types only,
// and std::free must release them. Callers rely on the zeroes: pointers not yet filled in are null
// and counts are 0, so a half-built record can be freed at any point.
template <class T>
T* NewRecord() {
    T* lRecord = static_cast<T*>(std::calloc(1, sizeof(T)));
    if (!lRecord) SetError(ErrNoMemory3ds, "out of memory");
    return lRecord;
}

// Copies pCount items of pFrom into a new array; true also for none.
template <class T>
bool CopyArray(T*& pTo, T const* pFrom, size_t pCount) {
    // Set before any return, so pTo is null after a failure or an empty copy. No error is reported
    // here, since false is all the caller gets; CopyMesh turns it into ErrNoMemory3ds.
    pTo = nullptr;
    if (!pFrom || pCount == 0) return true;
    // Every byte is copied over: no zeroing first.
    if (pCount > SIZE_MAX / sizeof(T)) return false;
    pTo = static_cast<T*>(std::malloc(pCount * sizeof(T)));
    if (!pTo) return false;
    std::memcpy(pTo, pFrom, pCount * sizeof(T));
    return true;
}

// The record pointer of an Init operation must be given.
template <class T>
bool CheckInit(T** pRecord, char const* pWhat) {
    if (pRecord) return true;
    SetError(ErrBadArgument3ds, pWhat);
    return false;
}

}  // namespace

// Gives the bytes per key in a track's value array. 0 means the track has key headers but no
// values, and AllocTrack and CopyMotion test for that before they touch the value array.
size_t ValueSize(ValueKind pKind) {
    switch (pKind) {
        case eFloat: return sizeof(float3ds);
        case ePoint: return sizeof(point3ds);
        case eRotation: return sizeof(kfrotkey3ds);
        case eColor: return sizeof(fcolor3ds);
        case eMorph: return sizeof(kfmorphname3ds);
        case eNone: return 0;
    }
    // Reached only if pKind holds a number outside the enumeration; such a track is treated as one
    // without values.
    return 0;
}

// The slot is the address of a record's typed pointer, such as a point3ds* or a float3ds* member.
// Copying its bytes reads any of these as void* without accessing the member through a wrong
// pointer type. A track without a slot yields null.
void* Track::Values() const {
    void* lValues = nullptr;
    if (mValuesSlot) std::memcpy(&lValues, mValuesSlot, sizeof lValues);
    return lValues;
}

// Const because it writes into the record the track refers to, not into the track itself. Without
// a slot the value is dropped, so FreeTrack and AllocTrack need no special case for eNone tracks.
void Track::SetValues(void* pValues) const {
    if (mValuesSlot) std::memcpy(mValuesSlot, &pValues, sizeof pValues);
}

// Each TracksOf overload lists a record's tracks as addresses of its count, key and value members,
// so generic code can work on the record in place. The caller provides room for kMaxTracks
// entries, and the record must outlive them. The order is a contract: InitMotion matches its list
// of counts to these indices, so a reordering here needs the same change in the Init function.
size_t TracksOf(kfmesh3ds& r, Track* t) {
    t[0] = {&r.npkeys, &r.pkeys, &r.pos, ePoint};
    t[1] = {&r.nrkeys, &r.rkeys, &r.rot, eRotation};
    t[2] = {&r.nskeys, &r.skeys, &r.scale, ePoint};
    t[3] = {&r.nmkeys, &r.mkeys, &r.morph, eMorph};
    // This track has key headers only: no value slot, and eNone makes ValueSize return 0.
    t[4] = {&r.nhkeys, &r.hkeys, nullptr, eNone};
    return 5;
}

size_t TracksOf(kfomni3ds& r, Track* t) {
    t[0] = {&r.npkeys, &r.pkeys, &r.pos, ePoint};
    t[1] = {&r.nckeys, &r.ckeys, &r.color, eColor};
    return 2;
}

// The longest list, so kMaxTracks may not be less than 6.
size_t TracksOf(kfspot3ds& r, Track* t) {
    t[0] = {&r.npkeys, &r.pkeys, &r.pos, ePoint};
    t[1] = {&r.nckeys, &r.ckeys, &r.color, eColor};
    t[2] = {&r.nhkeys, &r.hkeys, &r.hot, eFloat};
    t[3] = {&r.nfkeys, &r.fkeys, &r.fall, eFloat};
    t[4] = {&r.nrkeys, &r.rkeys, &r.roll, eFloat};
    t[5] = {&r.ntkeys, &r.tkeys, &r.tpos, ePoint};
    return 6;
}

size_t TracksOf(kfcamera3ds& r, Track* t) {
    t[0] = {&r.npkeys, &r.pkeys, &r.pos, ePoint};
    t[1] = {&r.nfkeys, &r.fkeys, &r.fov, eFloat};
    t[2] = {&r.nrkeys, &r.rkeys, &r.roll, eFloat};
    t[3] = {&r.ntkeys, &r.tkeys, &r.tpos, ePoint};
    return 4;
}

// Replaces a track's arrays with new ones for pCount keys. The old arrays go first, so the track
// ends up either complete or empty, with count 0 and null pointers, also when memory runs out. The
// track's pointers must therefore be null or its own on entry.
bool AllocTrack(Track const& pTrack, ulong3ds pCount) {
    FreeTrack(pTrack);
    if (pCount == 0) return true;
    keyheader3ds* lKeys = static_cast<keyheader3ds*>(AllocArray(pCount, sizeof(keyheader3ds)));
    size_t const lSize = ValueSize(pTrack.mKind);
    void* lValues = lSize ? AllocArray(pCount, lSize) : nullptr;
    // For an eNone track a null lValues is expected and no failure. If just one of the two
    // allocations worked, both pointers can still go to std::free, which ignores null.
    if (!lKeys || (lSize && !lValues)) {
        std::free(lKeys);
        std::free(lValues);
        SetError(ErrNoMemory3ds, "out of memory for a track");
        return false;
    }
    *pTrack.mKeys = lKeys;
    pTrack.SetValues(lValues);
    *pTrack.mCount = pCount;
    return true;
}

// Clears the pointers and the count after freeing, so a second call on the same track frees
// nothing and AllocTrack can start from an empty track.
void FreeTrack(Track const& pTrack) {
    std::free(*pTrack.mKeys);
    *pTrack.mKeys = nullptr;
    std::free(pTrack.Values());
    pTrack.SetValues(nullptr);
    *pTrack.mCount = 0;
}

namespace {

// The tracks of pTo (a byte copy of pFrom) get arrays of their own; a track
// whose arrays are missing in pFrom becomes empty.
template <class T>
T* CopyMotion(T const& pFrom, size_t pNameSizes) {
    (void)pNameSizes;
    T* lTo = NewRecord<T>();
    if (!lTo) return nullptr;
    // From here until the loop below has run, lTo points at the arrays of pFrom. Nothing may free
    // a track of lTo in that time, or the source would lose its keys.
    std::memcpy(lTo, &pFrom, sizeof(T));
    Track lTracks[kMaxTracks];
    Track lSource[kMaxTracks];
    size_t const n = TracksOf(*lTo, lTracks);
    // The const_cast is needed because TracksOf takes a modifiable record; lSource is only read
    // from.
    TracksOf(const_cast<T&>(pFrom), lSource);
    // All tracks are detached before the first AllocTrack. That function starts by freeing the
    // track's arrays, and FreeMotion on failure goes over the record too; both would otherwise
    // release memory of pFrom.
    for (size_t i = 0; i < n; ++i) {
        *lTracks[i].mKeys = nullptr;
        lTracks[i].SetValues(nullptr);
    }
    bool lOk = true;
    for (size_t i = 0; i < n; ++i) {
        Track const& d = lTracks[i];
        Track const& s = lSource[i];
        ulong3ds const lCount = *s.mCount;
        *d.mCount = 0;
        // The loop runs on after a failure so that the remaining counts also become 0 and match
        // their null arrays. A track with a count of 5 but no key headers, or without the values
        // its kind needs, is left empty in the copy.
        if (!lOk || lCount == 0 || !*s.mKeys || (ValueSize(s.mKind) && !s.Values())) continue;
        if (!AllocTrack(d, lCount)) {
            lOk = false;
            continue;
        }
        std::memcpy(*d.mKeys, *s.mKeys, lCount * sizeof(keyheader3ds));
        // With 3 keys in an ePoint track, 3 key headers were copied above and 3 * sizeof(point3ds)
        // bytes are copied here. An eNone track has size 0 and skips this.
        if (size_t const lSize = ValueSize(s.mKind)) std::memcpy(d.Values(), s.Values(), lCount * lSize);
    }
    if (!lOk) {
        FreeMotion(lTo);
        return nullptr;
    }
    return lTo;
}

}  // namespace

// Returns a mesh that shares no array with pMesh, or null with the error set. The caller owns it
// and releases it with FreeMesh.
mesh3ds* CopyMesh(mesh3ds const& pMesh) {
    mesh3ds* lTo = NewRecord<mesh3ds>();
    if (!lTo) return nullptr;
    *lTo = pMesh;
    CopyName(lTo->name, sizeof lTo->name, pMesh.name);
    // The assignment copied the source's pointers. They are cleared before anything can fail,
    // because FreeMesh on the error path would otherwise free the arrays of pMesh.
    lTo->vertexarray = nullptr;
    lTo->textarray = nullptr;
    lTo->facearray = nullptr;
    lTo->smootharray = nullptr;
    lTo->matarray = nullptr;
    // Counts without their arrays become 0; texture vertices and smoothing
    // groups are kept only with as many items as the vertices and faces.
    if (!pMesh.vertexarray) lTo->nvertices = 0;
    if (!pMesh.facearray) lTo->nfaces = 0;
    // Compares with the count already corrected above. With 8 vertices, a source of 6 texture
    // vertices is dropped and ntextverts becomes 0, while a source of 10 is copied with all 10.
    if (!pMesh.textarray || pMesh.ntextverts < lTo->nvertices) lTo->ntextverts = 0;
    if (!pMesh.matarray) lTo->nmats = 0;
    // Stops at the first failure; the arrays after it are still null, so FreeMesh can handle the
    // partial copy. The smoothing array has no count of its own and must hold nfaces items in the
    // source.
    bool lOk = CopyArray(lTo->vertexarray, pMesh.vertexarray, lTo->nvertices) &&
               CopyArray(lTo->textarray, pMesh.textarray, lTo->ntextverts) &&
               CopyArray(lTo->facearray, pMesh.facearray, lTo->nfaces) &&
               (lTo->nfaces == 0 || CopyArray(lTo->smootharray, pMesh.smootharray, lTo->nfaces));
    if (lOk && lTo->nmats) {
        // FreeMesh goes through all nmats groups even if copying stopped halfway, so the faceindex
        // of groups not yet reached must be null. This depends on AllocArray returning zeroed
        // memory.
        lTo->matarray = static_cast<objmat3ds*>(AllocArray(lTo->nmats, sizeof(objmat3ds)));
        lOk = lTo->matarray != nullptr;
        for (ushort3ds i = 0; lOk && i < lTo->nmats; ++i) {
            objmat3ds const& s = pMesh.matarray[i];
            objmat3ds& d = lTo->matarray[i];
            CopyName(d.name, sizeof d.name, s.name);
            // A group without a face list gets count 0, whatever the source says, so count and
            // list agree in the copy.
            d.nfaces = s.faceindex ? s.nfaces : 0;
            lOk = CopyArray(d.faceindex, s.faceindex, d.nfaces);
        }
    }
    if (!lOk) {
        SetError(ErrNoMemory3ds, "out of memory for a mesh");
        FreeMesh(lTo);
        return nullptr;
    }
    return lTo;
}

// Frees the face lists before the array that holds their pointers. A mesh may have nmats set while
// matarray is still null, hence the test before the loop.
void FreeMesh(mesh3ds* pMesh) {
    if (!pMesh) return;
    std::free(pMesh->vertexarray);
    std::free(pMesh->textarray);
    std::free(pMesh->facearray);
    std::free(pMesh->smootharray);
    if (pMesh->matarray)
        for (ushort3ds i = 0; i < pMesh->nmats; ++i) std::free(pMesh->matarray[i].faceindex);
    std::free(pMesh->matarray);
    std::free(pMesh);
}

material3ds* CopyMaterial(material3ds const& pMaterial) {
    material3ds* lTo = NewRecord<material3ds>();
    if (!lTo) return nullptr;
    *lTo = pMaterial;
    CopyName(lTo->name, sizeof lTo->name, pMaterial.name);
    CopyName(lTo->texture.name, sizeof lTo->texture.name, pMaterial.texture.name);
    CopyName(lTo->texture2.name, sizeof lTo->texture2.name, pMaterial.texture2.name);
    return lTo;
}

// pSpot alone decides whether the copy is a spotlight. With false, a spot part in pLight is left
// out; with true and no spot part in pLight, the copy gets a zeroed one with an empty projector
// name.
light3ds* CopyLight(light3ds const& pLight, bool pSpot) {
    light3ds* lTo = NewRecord<light3ds>();
    if (!lTo) return nullptr;
    *lTo = pLight;
    CopyName(lTo->name, sizeof lTo->name, pLight.name);
    // Drops the pointer copied from pLight, so that the two lights never own the same spot part
    // and FreeLight releases each one once.
    lTo->spot = nullptr;
    if (pSpot) {
        lTo->spot = NewRecord<spotlight3ds>();
        if (!lTo->spot) {
            std::free(lTo);
            return nullptr;
        }
        if (pLight.spot) *lTo->spot = *pLight.spot;
        CopyName(lTo->spot->projectorname, sizeof lTo->spot->projectorname,
                 pLight.spot ? pLight.spot->projectorname : "");
    }
    return lTo;
}

void FreeLight(light3ds* pLight) {
    if (!pLight) return;
    std::free(pLight->spot);
    std::free(pLight);
}

camera3ds* CopyCamera(camera3ds const& pCamera) {
    camera3ds* lTo = NewRecord<camera3ds>();
    if (!lTo) return nullptr;
    *lTo = pCamera;
    CopyName(lTo->name, sizeof lTo->name, pCamera.name);
    return lTo;
}

kfmesh3ds* CopyObjectMotion(kfmesh3ds const& pNode) {
    kfmesh3ds* lTo = CopyMotion(pNode, 0);
    if (!lTo) return nullptr;
    CopyName(lTo->name, sizeof lTo->name, pNode.name);
    CopyName(lTo->parent, sizeof lTo->parent, pNode.parent);
    CopyName(lTo->instance, sizeof lTo->instance, pNode.instance);
    // CopyMotion leaves morph null if the source lacked keys or values, so a non-null morph means
    // that pNode.morph exists too and has the same nmkeys entries.
    for (ulong3ds i = 0; lTo->morph && i < lTo->nmkeys; ++i)
        CopyName(lTo->morph[i].name, sizeof lTo->morph[i].name, pNode.morph[i].name);
    return lTo;
}

kfomni3ds* CopyOmniMotion(kfomni3ds const& pNode) {
    kfomni3ds* lTo = CopyMotion(pNode, 0);
    if (!lTo) return nullptr;
    CopyName(lTo->name, sizeof lTo->name, pNode.name);
    CopyName(lTo->parent, sizeof lTo->parent, pNode.parent);
    return lTo;
}

kfspot3ds* CopySpotMotion(kfspot3ds const& pNode) {
    kfspot3ds* lTo = CopyMotion(pNode, 0);
    if (!lTo) return nullptr;
    CopyName(lTo->name, sizeof lTo->name, pNode.name);
    CopyName(lTo->parent, sizeof lTo->parent, pNode.parent);
    CopyName(lTo->tparent, sizeof lTo->tparent, pNode.tparent);
    return lTo;
}

kfcamera3ds* CopyCameraMotion(kfcamera3ds const& pNode) {
    kfcamera3ds* lTo = CopyMotion(pNode, 0);
    if (!lTo) return nullptr;
    CopyName(lTo->name, sizeof lTo->name, pNode.name);
    CopyName(lTo->parent, sizeof lTo->parent, pNode.parent);
    CopyName(lTo->tparent, sizeof lTo->tparent, pNode.tparent);
    return lTo;
}

// Returned by value and owning nothing; members not set here are zero through the empty braces.
// InitMeshSet3ds copies it into an allocated record.
meshset3ds DefaultMeshSet() {
    meshset3ds lSet{};
    lSet.masterscale = 1.0f;
    lSet.shadowbias = 1.0f;
    lSet.raytracebias = 1.0f;
    lSet.shadowsize = 512;
    lSet.shadowfilter = 3.0f;
    return lSet;
}

kfsets3ds DefaultKfSets() {
    kfsets3ds lSets{};
    // The segment from 0 to 100 ends at the same number as anim, so a change to one default should
    // consider the other.
    lSets.anim = 100;
    lSets.segbegin = 0;
    lSets.segend = 100;
    return lSets;
}

}  // namespace ftk3ds

using namespace ftk3ds;

namespace {

// Makes each track of a new motion record; the record is freed on failure.
template <class T>
T* InitMotion(T** pNode, std::initializer_list<ulong3ds> pCounts, char const* pWhat) {
    // Only the pointer itself is checked here, and *pNode is neither read nor changed. The Init
    // functions pass the finished record to Store, so a failure leaves the caller's old record in
    // place.
    if (!CheckInit(pNode, pWhat)) return nullptr;
    T* lNode = NewRecord<T>();
    if (!lNode) return nullptr;
    Track lTracks[kMaxTracks];
    size_t const n = TracksOf(*lNode, lTracks);
    size_t i = 0;
    for (ulong3ds lCount : pCounts) {
        // Counts pair with tracks by position: for a camera {npkeys, nfkeys, nrkeys, ntkeys} goes
        // to tracks 0 to 3 of TracksOf. Counts beyond the last track are ignored. On failure the
        // later tracks are still zero from NewRecord, so the record can be freed whole.
        if (i < n && !AllocTrack(lTracks[i], lCount)) {
            FreeMotion(lNode);
            return nullptr;
        }
        ++i;
    }
    return lNode;
}

// The type of pFree is a free template parameter, so FreePlain with its void* argument fits any
// record. The caller's pointer is cleared afterwards, and a repeated release passes null to pFree.
template <class T, class F>
void Release(T** pRecord, F pFree) {
    if (!pRecord) return;
    pFree(*pRecord);
    *pRecord = nullptr;
}

// A new record replaces what the pointer held.
template <class T>
void Store(T** pRecord, T* pNew, void (*pFree)(T*)) {
    // A failed creation keeps the old record. Otherwise the old one is freed just before it is
    // replaced, so *pRecord must be null or a record allocated by these functions; an
    // uninitialized pointer would be freed as if it were one.
    if (!pNew) return;
    if (*pRecord) pFree(*pRecord);
    *pRecord = pNew;
}

void FreePlain(void* p) { std::free(p); }

}  // namespace

extern "C" {

// Like the other Init functions it returns nothing: success shows in the pointer, failure in the
// error set by SetError. *settings must be null or an earlier record on entry, as it is freed once
// the new one is ready.
void InitMeshSet3ds(meshset3ds** settings) {
    if (!CheckInit(settings, "InitMeshSet3ds: no record pointer")) return;
    meshset3ds* lSet = NewRecord<meshset3ds>();
    if (!lSet) return;
    *lSet = DefaultMeshSet();
    std::free(*settings);
    *settings = lSet;
}

void ReleaseMeshSet3ds(meshset3ds** settings) { Release(settings, FreePlain); }

void InitBackground3ds(background3ds** background) {
    if (!CheckInit(background, "InitBackground3ds: no record pointer")) return;
    // The default background is the zeroed record itself; no member needs another value.
    background3ds* lBackground = NewRecord<background3ds>();
    if (!lBackground) return;
    std::free(*background);
    *background = lBackground;
}

void ReleaseBackground3ds(background3ds** background) { Release(background, FreePlain); }

void InitKfSets3ds(kfsets3ds** settings) {
    if (!CheckInit(settings, "InitKfSets3ds: no record pointer")) return;
    kfsets3ds* lSets = NewRecord<kfsets3ds>();
    if (!lSets) return;
    *lSets = DefaultKfSets();
    std::free(*settings);
    *settings = lSets;
}

void ReleaseKfSets3ds(kfsets3ds** settings) { Release(settings, FreePlain); }

void InitMeshObj3ds(mesh3ds** mesh, ulong3ds nvertices, ulong3ds nfaces, ulong3ds fields) {
    if (!CheckInit(mesh, "InitMeshObj3ds: no record pointer")) return;
    // The record keeps its counts as ushort3ds. Without this test 65536 vertices would be cast to
    // 0 and the mesh would look empty.
    if (nvertices > 0xFFFFu || nfaces > 0xFFFFu) {
        SetError(ErrCountTooLarge3ds, "InitMeshObj3ds: a mesh holds at most 65535 vertices and faces");
        return;
    }
    mesh3ds* lMesh = NewRecord<mesh3ds>();
    if (!lMesh) return;
    lMesh->nvertices = static_cast<ushort3ds>(nvertices);
    lMesh->nfaces = static_cast<ushort3ds>(nfaces);
    // The identity: axes along X, Y, Z at the origin.
    lMesh->locmatrix[0] = lMesh->locmatrix[4] = lMesh->locmatrix[8] = 1.0f;
    // The counts must be set by now, because this call takes the array sizes from the record. A
    // new mesh has nmats 0, so InitMatArray3ds has no effect here; set nmats first and then call
    // InitMeshObjField3ds again.
    InitMeshObjField3ds(lMesh, fields);
    // A mesh is given up only if a requested vertex or face array with a nonzero count is missing.
    // The caller's previous mesh then stays as it was, since it is replaced only further down.
    if (ftkerr3ds && ((fields & InitVertexArray3ds && nvertices && !lMesh->vertexarray) ||
                      (fields & InitFaceArray3ds && nfaces && !lMesh->facearray))) {
        FreeMesh(lMesh);
        return;
    }
    if (*mesh) FreeMesh(*mesh);
    *mesh = lMesh;
}

// Adds the requested arrays to an existing mesh. Arrays already there are kept with their contents
// and not resized, so a changed count needs the old array to be freed and its pointer cleared
// first. One failed array does not stop the others, and the error is reported once at the end.
void InitMeshObjField3ds(mesh3ds* mesh, ulong3ds fields) {
    if (!mesh) {
        SetError(ErrBadArgument3ds, "InitMeshObjField3ds: no record");
        return;
    }
    bool lOk = true;
    // Dereferencing a pointer gives a reference type, so the reference is stripped to get the
    // element type for sizeof and the cast.
    auto lMake = [&lOk](auto*& pArray, size_t pCount) {
        using T = std::remove_reference_t<decltype(*pArray)>;
        if (pArray || pCount == 0) return;
        pArray = static_cast<T*>(AllocArray(pCount, sizeof(T)));
        if (!pArray) lOk = false;
    };
    if (fields & InitVertexArray3ds) lMake(mesh->vertexarray, mesh->nvertices);
    // Texture vertices and smoothing groups are sized by nvertices and nfaces, one item for each
    // vertex or face.
    if (fields & InitTextArray3ds) lMake(mesh->textarray, mesh->nvertices);
    if (fields & InitFaceArray3ds) lMake(mesh->facearray, mesh->nfaces);
    if (fields & InitSmoothArray3ds) lMake(mesh->smootharray, mesh->nfaces);
    if (fields & InitMatArray3ds) lMake(mesh->matarray, mesh->nmats);
    if (!lOk) SetError(ErrNoMemory3ds, "InitMeshObjField3ds: out of memory");
}

// Gives one material group a new face list in place of its old one, whose contents are lost.
// matarray must exist already, through nmats and InitMatArray3ds. A null mesh or a missing
// matarray is reported with the same range error as a bad index.
void InitMatArrayIndex3ds(mesh3ds* mesh, ulong3ds index, ulong3ds nfaces) {
    if (!mesh || !mesh->matarray || index >= mesh->nmats) {
        SetError(ErrIndexRange3ds, "InitMatArrayIndex3ds: no such material group");
        return;
    }
    if (nfaces > 0xFFFFu) {
        SetError(ErrCountTooLarge3ds, "InitMatArrayIndex3ds: a group lists at most 65535 faces");
        return;
    }
    objmat3ds& lGroup = mesh->matarray[index];
    std::free(lGroup.faceindex);
    lGroup.faceindex = static_cast<ushort3ds*>(AllocArray(nfaces, sizeof(ushort3ds)));
    // The count follows the allocation, so a failed one leaves the group with 0 faces and a null
    // list. A request for 0 faces empties the group and is no error.
    lGroup.nfaces = lGroup.faceindex ? static_cast<ushort3ds>(nfaces) : 0;
    if (nfaces && !lGroup.faceindex) SetError(ErrNoMemory3ds, "InitMatArrayIndex3ds: out of memory");
}

void RelMeshObj3ds(mesh3ds** mesh) { Release(mesh, FreeMesh); }

void InitMaterial3ds(material3ds** material) {
    if (!CheckInit(material, "InitMaterial3ds: no record pointer")) return;
    material3ds* lMaterial = NewRecord<material3ds>();
    if (!lMaterial) return;
    for (bitmap3ds* lMap : {&lMaterial->texture, &lMaterial->texture2}) {
        lMap->percent = 1.0f;
        lMap->tiling = 1;
        lMap->uscale = lMap->vscale = 1.0f;
    }
    // Store deduces its type from the function pointer, which FreePlain with void* does not match.
    // The plus sign turns the lambda into a pointer of the exact type.
    Store(material, lMaterial, +[](material3ds* p) { std::free(p); });
}

void ReleaseMaterial3ds(material3ds** material) { Release(material, FreePlain); }

// The spot part stays null from NewRecord, which is what makes this light an omni light for
// FreeLight and CopyLight callers.
void InitLight3ds(light3ds** light) {
    if (!CheckInit(light, "InitLight3ds: no record pointer")) return;
    light3ds* lLight = NewRecord<light3ds>();
    if (!lLight) return;
    lLight->color = {1.0f, 1.0f, 1.0f};
    lLight->multiplier = 1.0f;
    Store(light, lLight, FreeLight);
}

void InitSpotlight3ds(light3ds** light) {
    if (!CheckInit(light, "InitSpotlight3ds: no record pointer")) return;
    light3ds* lLight = NewRecord<light3ds>();
    if (!lLight) return;
    // Allocated before any default is set, so on failure only the light itself has to be freed and
    // the caller's old light is untouched.
    lLight->spot = NewRecord<spotlight3ds>();
    if (!lLight->spot) {
        std::free(lLight);
        return;
    }
    lLight->color = {1.0f, 1.0f, 1.0f};
    lLight->multiplier = 1.0f;
    lLight->spot->target = {1.0f, 1.0f, 1.0f};
    lLight->spot->hotspot = 44.0f;
    lLight->spot->falloff = 45.0f;
    Store(light, lLight, FreeLight);
}

void ReleaseLight3ds(light3ds** light) { Release(light, FreeLight); }

void InitCamera3ds(camera3ds** camera) {
    if (!CheckInit(camera, "InitCamera3ds: no record pointer")) return;
    camera3ds* lCamera = NewRecord<camera3ds>();
    if (!lCamera) return;
    lCamera->target = {1.0f, 1.0f, 1.0f};
    lCamera->roll = 0.0f;
    lCamera->fov = 45.0f;
    lCamera->farrange = 1000.0f;
    Store(camera, lCamera, +[](camera3ds* p) { std::free(p); });
}

void ReleaseCamera3ds(camera3ds** camera) { Release(camera, FreePlain); }

void InitObjectMotion3ds(kfmesh3ds** node, ulong3ds npkeys, ulong3ds nrkeys, ulong3ds nskeys, ulong3ds nmkeys,
                         ulong3ds nhkeys) {
    // The counts stand in the order of TracksOf for kfmesh3ds: position, rotation, scale, morph,
    // hide. A count of 0 leaves that track without arrays.
    kfmesh3ds* lNode = InitMotion(node, {npkeys, nrkeys, nskeys, nmkeys, nhkeys}, "InitObjectMotion3ds: no record pointer");
    if (lNode) Store(node, lNode, FreeMotion<kfmesh3ds>);
}

void ReleaseObjectMotion3ds(kfmesh3ds** node) { Release(node, FreeMotion<kfmesh3ds>); }

void InitOmnilightMotion3ds(kfomni3ds** node, ulong3ds npkeys, ulong3ds nckeys) {
    kfomni3ds* lNode = InitMotion(node, {npkeys, nckeys}, "InitOmnilightMotion3ds: no record pointer");
    if (lNode) Store(node, lNode, FreeMotion<kfomni3ds>);
}

void ReleaseOmnilightMotion3ds(kfomni3ds** node) { Release(node, FreeMotion<kfomni3ds>); }

void InitSpotlightMotion3ds(kfspot3ds** node, ulong3ds npkeys, ulong3ds nckeys, ulong3ds nhkeys, ulong3ds nfkeys,
                            ulong3ds nrkeys, ulong3ds ntkeys) {
    // Six counts for the six tracks of kfspot3ds. All are ulong3ds, so the compiler would not
    // notice two of them swapped.
    kfspot3ds* lNode = InitMotion(node, {npkeys, nckeys, nhkeys, nfkeys, nrkeys, ntkeys},
                                  "InitSpotlightMotion3ds: no record pointer");
    if (lNode) Store(node, lNode, FreeMotion<kfspot3ds>);
}

void ReleaseSpotlightMotion3ds(kfspot3ds** node) { Release(node, FreeMotion<kfspot3ds>); }

void InitCameraMotion3ds(kfcamera3ds** node, ulong3ds npkeys, ulong3ds nfkeys, ulong3ds nrkeys, ulong3ds ntkeys) {
    kfcamera3ds* lNode = InitMotion(node, {npkeys, nfkeys, nrkeys, ntkeys}, "InitCameraMotion3ds: no record pointer");
    if (lNode) Store(node, lNode, FreeMotion<kfcamera3ds>);
}

void ReleaseCameraMotion3ds(kfcamera3ds** node) { Release(node, FreeMotion<kfcamera3ds>); }

}  // extern "C"
