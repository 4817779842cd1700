// What the toolkit's parts share: the database's contents, error setting,
// record copies and the value kinds of key-frame tracks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "ftk3ds/ftk3ds.h"

namespace ftk3ds {

// Records the first error since the flags were cleared and sets ftkerr3ds.
void SetError(ftkerror3ds pCode, char const* pText);

// Copies at most pSize - 1 characters up to the first NUL, always terminated.
void CopyName(char* pTo, size_t pSize, char const* pFrom);

// calloc of pCount items of pSize bytes, null for 0 items or when the
// product overflows; never more than the caller can address.
void* AllocArray(size_t pCount, size_t pSize);

// The value of a key in a track, by the track's kind.
enum ValueKind { eFloat, ePoint, eRotation, eColor, eMorph, eNone };
size_t ValueSize(ValueKind pKind);

// A track of a record, seen through the addresses of its members.
struct Track {
    ulong3ds* mCount;
    keyheader3ds** mKeys;
    void* mValuesSlot;  // address of the value array pointer (any record type)
    ValueKind mKind;
    void* Values() const;
    void SetValues(void* pValues) const;
};

// The tracks of each motion record, in a fixed order.
size_t TracksOf(kfmesh3ds& pNode, Track* pOut);    // 5: pos, rot, scale, morph, hide
size_t TracksOf(kfomni3ds& pNode, Track* pOut);    // 2: pos, colour
size_t TracksOf(kfspot3ds& pNode, Track* pOut);    // 6: pos, colour, hot, fall, roll, target
size_t TracksOf(kfcamera3ds& pNode, Track* pOut);  // 4: pos, fov, roll, target
constexpr size_t kMaxTracks = 6;

// Makes a track of pCount keys (no arrays for 0); false when out of memory.
bool AllocTrack(Track const& pTrack, ulong3ds pCount);
void FreeTrack(Track const& pTrack);

// Deep copies (null when out of memory, with the error set) and frees. The
// copies cut names to their fields.
mesh3ds* CopyMesh(mesh3ds const& pMesh);
void FreeMesh(mesh3ds* pMesh);
material3ds* CopyMaterial(material3ds const& pMaterial);
light3ds* CopyLight(light3ds const& pLight, bool pSpot);
void FreeLight(light3ds* pLight);
camera3ds* CopyCamera(camera3ds const& pCamera);
kfmesh3ds* CopyObjectMotion(kfmesh3ds const& pNode);
kfomni3ds* CopyOmniMotion(kfomni3ds const& pNode);
kfspot3ds* CopySpotMotion(kfspot3ds const& pNode);
kfcamera3ds* CopyCameraMotion(kfcamera3ds const& pNode);
template <class T>
void FreeMotion(T* pNode) {
    if (!pNode) return;
    Track lTracks[kMaxTracks];
    size_t const n = TracksOf(*pNode, lTracks);
    for (size_t i = 0; i < n; ++i) FreeTrack(lTracks[i]);
    std::free(pNode);
}

// Default settings records.
meshset3ds DefaultMeshSet();
kfsets3ds DefaultKfSets();

}  // namespace ftk3ds

// The database: every record owned, by kind, in file (or put) order.
struct database3ds {
    meshset3ds mMeshSet;
    background3ds mBackground;
    kfsets3ds mKfSets;
    std::vector<mesh3ds*> mMeshes;
    std::vector<material3ds*> mMaterials;
    std::vector<light3ds*> mOmnis;
    std::vector<light3ds*> mSpots;
    std::vector<camera3ds*> mCameras;
    std::vector<kfmesh3ds*> mObjectNodes;
    std::vector<kfomni3ds*> mOmniNodes;
    std::vector<kfspot3ds*> mSpotNodes;
    std::vector<kfcamera3ds*> mCameraNodes;

    // Positions by name in the named lists, for puts that replace: items
    // past mIndexed (loaded ones) are indexed on the next put.
    struct NameIndex {
        std::unordered_map<std::string, size_t> mAt;
        size_t mIndexed = 0;
    };
    NameIndex mMeshNames, mMaterialNames, mOmniNames, mSpotNames, mCameraNames;

    database3ds();
    ~database3ds();
    void Clear();
    void Swap(database3ds& pOther);
    database3ds(database3ds const&) = delete;
    database3ds& operator=(database3ds const&) = delete;
};

struct file3ds {
    std::FILE* mFile;
    std::string mName;
    bool mWrite;
};

namespace ftk3ds {
// A byte buffer that is not zeroed before it is filled and grows through
// realloc (large blocks move without copying).
class Bytes {
public:
    Bytes() = default;
    ~Bytes() { std::free(mData); }
    Bytes(Bytes const&) = delete;
    Bytes& operator=(Bytes const&) = delete;
    uint8_t* Data() const { return mData; }
    size_t Size() const { return mSize; }
    // Room for pCapacity bytes in all; false (and nothing changed) when out of memory.
    bool Reserve(size_t pCapacity) {
        if (pCapacity <= mCapacity) return true;
        void* const p = std::realloc(mData, pCapacity);
        if (!p) return false;
        mData = static_cast<uint8_t*>(p);
        mCapacity = pCapacity;
        return true;
    }
    size_t Capacity() const { return mCapacity; }
    // Within the capacity only.
    void SetSize(size_t pSize) { mSize = pSize <= mCapacity ? pSize : mCapacity; }
    void Clear() { mSize = 0; }

private:
    uint8_t* mData = nullptr;
    size_t mSize = 0;
    size_t mCapacity = 0;
};

// Loads pBytes into pDb (emptied first); false with the error set.
bool LoadDatabase(uint8_t const* pBytes, size_t pSize, database3ds& pDb);
// The file's bytes; false with the error set.
bool SerializeDatabase(database3ds const& pDb, Bytes& pOut);
}  // namespace ftk3ds
