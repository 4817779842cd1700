// KVynReader3DSImport: what one 3DS read holds between fetching the
// toolkit's records and building the scene from them, and the lookups that
// keep the build linear: names hashed, this read's nodes apart from those of
// earlier imports. Included by the reader's .cpp files only (it holds the
// toolkit's types).
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "formats/geometry/3ds/kvynreader3dsnames.h"
#include "ftk3ds/ftk3ds.h"

namespace vynsdk_400 {

class KVynCamera;
class KVynLight;
class KVynMarker;
class KVynMaterial;
class KVynMesh;
class KVynNode;
class KVynTexture;

// A record's name as a string (the field need not be terminated).
inline std::string KVyn3ds_Name(char const* pField, size_t pSize) {
    size_t n = 0;
    while (n < pSize && pField[n] != '\0') ++n;
    return std::string(pField, n);
}

struct KVynReader3DSImport {
    typedef std::unordered_map<std::string, int> KNameIndex;
    typedef std::pair<KVynTexture*, KVynTexture*> KTexturePair;

    KVynReader3DSImport() = default;
    ~KVynReader3DSImport() { Release(); }
    KVynReader3DSImport(KVynReader3DSImport const&) = delete;
    KVynReader3DSImport& operator=(KVynReader3DSImport const&) = delete;

    // Every toolkit record and the database released.
    void Release();

    // A float of the file as a double; a value that is not finite reads as
    // 0 and is counted.
    double F(float pValue) {
        if (std::isfinite(pValue)) return pValue;
        ++mNonFinite;
        return 0.0;
    }

    // The first index a name was added under; -1 when none.
    static int Find(KNameIndex const& pIndex, std::string const& pName) {
        KNameIndex::const_iterator lIt = pIndex.find(pName);
        return lIt == pIndex.end() ? -1 : lIt->second;
    }

    database3ds* mDatabase = nullptr;
    meshset3ds* mSettings = nullptr;

    // Meshes in file order; a record is released once converted, its name
    // stays.
    std::vector<mesh3ds*> mMeshRecords;
    std::vector<std::string> mMeshNames;
    std::vector<KVynMesh*> mMeshes;
    // Meshes by whole name, in file order: the k-th object node of a name
    // takes the k-th mesh of that name.
    std::unordered_map<std::string, std::vector<int>> mMeshByName;
    // The whole names of the lights and cameras, in record order.
    std::vector<std::string> mOmniNames;
    std::vector<std::string> mSpotNames;
    std::vector<std::string> mCameraNames;
    // Per material record: its maps' whole file names.
    std::vector<std::pair<std::string, std::string>> mMapNames;

    std::vector<light3ds*> mOmniRecords;
    std::vector<KVynLight*> mOmnis;
    KNameIndex mOmniByName;
    std::vector<light3ds*> mSpotRecords;
    std::vector<KVynLight*> mSpots;
    std::vector<KVynMarker*> mSpotMarkers;
    KNameIndex mSpotByName;
    std::vector<camera3ds*> mCameraRecords;
    std::vector<KVynCamera*> mCameras;
    std::vector<KVynMarker*> mCameraMarkers;
    KNameIndex mCameraByName;

    std::vector<material3ds*> mMaterialRecords;
    // The material made for each record, null when none was.
    std::vector<KVynMaterial*> mMaterials;
    std::vector<KTexturePair> mTexturePairs;
    // The materials whose records are two-sided.
    std::unordered_set<KVynMaterial const*> mTwoSided;
    // Material record by name: exactly, and without regard to case.
    KNameIndex mMaterialByName;
    KNameIndex mMaterialByFoldedName;

    // The whole names of each key-frame record (name, instance, parents).
    std::vector<KVynReader3DSNames::KMotion> mObjectNames;
    std::vector<KVynReader3DSNames::KMotion> mOmniMotionNames;
    std::vector<KVynReader3DSNames::KMotion> mSpotMotionNames;
    std::vector<KVynReader3DSNames::KMotion> mCameraMotionNames;

    std::vector<kfmesh3ds*> mObjectMotions;
    std::vector<KVynNode*> mObjectNodes;
    std::vector<kfomni3ds*> mOmniMotions;
    std::vector<KVynNode*> mOmniNodes;
    std::vector<kfspot3ds*> mSpotMotions;
    std::vector<KVynNode*> mSpotNodes;
    std::vector<KVynNode*> mSpotTargets;
    std::vector<kfcamera3ds*> mCameraMotions;
    std::vector<KVynNode*> mCameraNodes;
    std::vector<KVynNode*> mCameraTargets;

    // This read's nodes, by the name the file knows each by (the first of a
    // name wins), and the top of each one's tree among them: a node is never
    // hung below a node whose top it is.
    std::vector<KVynNode*> mNodes;
    std::unordered_map<KVynNode*, int> mNodeIndex;
    KNameIndex mNodeByName;
    std::vector<int> mTop;
    // The names this read gave its nodes.
    std::unordered_set<std::string> mGivenNames;
    std::unordered_map<std::string, uint64_t> mNextSuffix;

    // Counted for the warnings.
    uint64_t mNonFinite = 0;
    uint64_t mBadFaces = 0;
    uint64_t mBadGroupEntries = 0;
    uint64_t mRefusedParents = 0;
    uint64_t mBadTracks = 0;
    uint64_t mNamesMadeUnique = 0;
    uint64_t mFoldedDummies = 0;
};

// A value held within the float range (curves and many properties keep
// floats).
inline double KVyn3ds_FloatRange(double pValue) {
    double const lMax = 3.4028234663852886e38;
    return pValue > lMax ? lMax : (pValue < -lMax ? -lMax : pValue);
}

// Lower-cased copy for the case-insensitive lookups.
std::string KVyn3ds_Fold(std::string const& pName);

}  // namespace vynsdk_400
