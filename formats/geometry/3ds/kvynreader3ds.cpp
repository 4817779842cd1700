/*
 * Turns a 3DS file into scene nodes through the C toolkit whose global error flag is tested
 * between steps. Read fetches the toolkit's records into a temporary KVynReader3DSImport, then
 * makes attributes, then nodes, then parents, tracks and the take, and finally releases the
 * records and closes the file. The steps share parallel vectors: the index of a motion record is
 * also the index of its names and its node. Parents are named by text in the file, so nodes are
 * registered under the file's names before the hierarchy is built.
 */
#include "formats/geometry/3ds/kvynreader3ds.h"

#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>

#include "attributes/kvyncamera.h"
#include "attributes/kvyncolor.h"
#include "attributes/kvynglobalcamerasettings.h"
#include "attributes/kvyngloballightsettings.h"
#include "attributes/kvyntexture.h"
#include "attributes/kvyngobo.h"
#include "attributes/kvynlight.h"
#include "attributes/kvynmarker.h"
#include "attributes/kvynmesh.h"
#include "formats/geometry/3ds/kstreamoptions3ds.h"
#include "formats/geometry/3ds/kvynreader3dsimport.h"
#include "formats/motion/common/kvynmotiontake.h"
#include "kernel/time/ktime.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakeinfo.h"

namespace vynsdk_400 {

namespace {

char const kTakeName[] = "default take";

// Null slots are skipped, since a fetch that stops early leaves them behind. The release function
// gets the address of the slot, and the vector is emptied afterwards so that a second call finds
// nothing to free.
template <class T, class F>
void ReleaseAll(std::vector<T*>& pRecords, F pRelease) {
    for (T*& lRecord : pRecords)
        if (lRecord) pRelease(&lRecord);
    pRecords.clear();
}

// A count of 0 adds no line, so a read with nothing to report leaves the message as it was.
void AppendCount(KString& pMessage, char const* pText, uint64_t pCount) {
    if (pCount == 0) return;
    char lNumber[32];
    snprintf(lNumber, sizeof(lNumber), "%llu", static_cast<unsigned long long>(pCount));
    pMessage += pText;
    pMessage += lNumber;
    pMessage += "\n";
}

// Names into a lookup: the first of a name keeps it.
void IndexName(KVynReader3DSImport::KNameIndex& pIndex, std::string const& pName, int pAt) {
    pIndex.emplace(pName, pAt);
}

}  // namespace

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// plain char above 127 can have.
std::string KVyn3ds_Fold(std::string const& pName) {
    std::string lFolded(pName);
    for (char& c : lFolded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lFolded;
}

// Frees the records first and the mesh settings and database last. The scene objects made from the
// records are not touched here.
void KVynReader3DSImport::Release() {
    ReleaseAll(mMeshRecords, RelMeshObj3ds);
    ReleaseAll(mOmniRecords, ReleaseLight3ds);
    ReleaseAll(mSpotRecords, ReleaseLight3ds);
    ReleaseAll(mCameraRecords, ReleaseCamera3ds);
    ReleaseAll(mMaterialRecords, ReleaseMaterial3ds);
    ReleaseAll(mObjectMotions, ReleaseObjectMotion3ds);
    ReleaseAll(mOmniMotions, ReleaseOmnilightMotion3ds);
    ReleaseAll(mSpotMotions, ReleaseSpotlightMotion3ds);
    ReleaseAll(mCameraMotions, ReleaseCameraMotion3ds);
    if (mSettings) ReleaseMeshSet3ds(&mSettings);
    if (mDatabase) ReleaseDatabase3ds(&mDatabase);
}

KVynReader3DS::KVynReader3DS(KVynSdkManager& pManager)
    : KVynReader(pManager),
      mFile(nullptr),
      mImport(nullptr),
      mScale(1.0),
      mTextureMapping(true),
      mMaterials(true),
      mAnimation(true),
      mGeometries(true),
      mLights(true),
      mCameras(true),
      mReduceKeys(false),
      mAmbientLight(true),
      mSmoothGroups(true),
      mReferenceNodeFlag(false),
      mRescale(true),
      mReferenceNode(nullptr),
      mContainer(nullptr) {}

// mImport is null outside a running Read, and deleting null does nothing.
KVynReader3DS::~KVynReader3DS() {
    FileClose();
    delete mImport;
}

// The file held before is closed first, so a failed open leaves the reader without a file rather
// than with the old one. mPath is kept beside the handle because TakeWholeNames scans the file a
// second time by its path.
bool KVynReader3DS::FileOpen(char const* pName) {
    FileClose();
    mFile = pName ? OpenFile3ds(pName, "rb") : nullptr;
    mPath = pName && mFile ? pName : "";
    mAdmittedTree = mFile ? KVynAdmittedTreeOf(pName) : nullptr;
    if (!mFile) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    return true;
}

// Only this reader's own file: other toolkit files stay open.
bool KVynReader3DS::FileClose() {
    if (mFile) CloseFile3ds(mFile);
    mFile = nullptr;
    return true;
}

bool KVynReader3DS::IsFileOpen() { return mFile != nullptr; }

KStreamOptions* KVynReader3DS::GetReadOptions(bool) {
    KStreamOptions3ds* lOptions = KStreamOptions3dsCreate();
    if (lOptions) lOptions->Reset();
    return lOptions;
}

// The toolkit reports failure through a global flag rather than through what its calls return, so
// callers here test this after toolkit calls, before they use the results. With ignoreftkerr3ds
// set, no failure is seen.
bool KVynReader3DS::ToolkitFailed() const { return ftkerr3ds && !ignoreftkerr3ds; }

// Missing options or options of another class record an error, yet the read goes on with the
// switches the members hold: the constructor's defaults or those of the previous read. Without an
// open file it stops before any state of the read is made. A read that gets past that point closes
// the file, so another Read needs FileOpen first.
bool KVynReader3DS::Read(KVynScene& pScene, KStreamOptions* pOptions) {
    if (!pOptions || !pOptions->Is(KStreamOptions3ds::StaticClassId())) {
        mError.SetLastErrorID(eStreamOptionsNotSet);
    } else {
        KStreamOptions3ds* lOptions = static_cast<KStreamOptions3ds*>(pOptions);
        // A switch counts as on for the value 1 exactly; another nonzero value is off.
        auto lOn = [lOptions](KStreamOptionsBase::EOption pOption) { return lOptions->GetOption(pOption) == 1; };
        mTextureMapping = lOn(KStreamOptionsBase::kOptionTextureMapping);
        mMaterials = lOn(KStreamOptionsBase::kOptionMaterials);
        mAnimation = lOn(KStreamOptionsBase::kOptionAnim);
        mGeometries = lOn(KStreamOptionsBase::kOptionGeometries);
        mLights = lOn(KStreamOptionsBase::kOptionLights);
        mCameras = lOn(KStreamOptionsBase::kOptionCamera);
        mReduceKeys = lOn(KStreamOptionsBase::kOptionReduceKeys);
        mAmbientLight = lOn(KStreamOptionsBase::kOptionAmbientLight);
        mSmoothGroups = lOn(KStreamOptionsBase::kOptionSmoothGroup);
        mReferenceNodeFlag = lOn(KStreamOptionsBase::kOptionCreateReferenceNode);
        mRescale = lOn(KStreamOptionsBase::kOptionRescale);
        // Set before the file is read, so the caller finds the take name in the options even when
        // the read fails. ImportTake gives the take the same name.
        lOptions->SetTakeName(kTakeName);
    }
    if (!mFile) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    // Assigned afresh for each read because FetchRecords multiplies it by the file's master scale.
    // With Rescale on and a master scale of 2, it ends as 5.08.
    mScale = mRescale ? 2.54 : 1.0;
    mReferenceNode = nullptr;
    mContainer = nullptr;
    delete mImport;
    mImport = new KVynReader3DSImport;

    bool lRead = FetchRecords();
    if (!lRead) {
        mError.SetLastErrorID(eFileCorrupted);
    } else if (!ImportScene(pScene)) {
        lRead = false;
    }
    // Comes before the import data is deleted, since the counters live there. It runs after a
    // failed read too, so the message tells what was dropped up to the failure.
    ReportCounts();
    // Runs whether or not the import worked: records fetched before a failure have to be released
    // as well.
    bool const lCleaned = CleanupRead();
    // Nothing of the read is kept: the scene holds what it made.
    delete mImport;
    mImport = nullptr;
    // A toolkit failure during cleanup turns a good read into a failed one. A read that had failed
    // already keeps the error it recorded.
    if (lRead && !lCleaned) {
        mError.SetLastErrorID(eFileCorrupted);
        lRead = false;
    }
    return lRead;
}

void KVynReader3DS::ReportCounts() {
    KVynReader3DSImport& d = *mImport;
    AppendCount(mMessage, "Values that are not finite read as 0: ", d.mNonFinite);
    AppendCount(mMessage, "Faces naming a vertex past the mesh's vertices dropped: ", d.mBadFaces);
    AppendCount(mMessage, "Material group entries naming no face dropped: ", d.mBadGroupEntries);
    AppendCount(mMessage, "Parents that would put a node below itself ignored: ", d.mRefusedParents);
    AppendCount(mMessage, "Key-frame tracks without their keys read as empty: ", d.mBadTracks);
    AppendCount(mMessage, "Object names the file repeats or cuts made unique: ", d.mNamesMadeUnique);
}

// Fills the import data in dependent steps: database, settings, object records, key-frame records,
// names, and last the empty node vectors. On failure it returns at once and frees nothing, because
// CleanupRead releases what was fetched so far.
bool KVynReader3DS::FetchRecords() {
    KVynReader3DSImport& d = *mImport;
    InitDatabase3ds(&d.mDatabase);
    if (ToolkitFailed() || !d.mDatabase) return false;
    CreateDatabase3ds(mFile, d.mDatabase);
    if (ToolkitFailed()) return false;
    InitMeshSet3ds(&d.mSettings);
    if (ToolkitFailed() || !d.mSettings) return false;
    GetMeshSet3ds(d.mDatabase, &d.mSettings);
    if (ToolkitFailed()) return false;

    double const lMasterScale = d.F(d.mSettings->masterscale);
    // A master scale of zero or less is ignored, as it would collapse or mirror the scene.
    if (lMasterScale > 0.0) mScale *= lMasterScale;

    // Each kind: count, then every record by index, tested after each fetch.
    auto lFetch = [this](auto& pRecords, ulong3ds pCount, auto pGet) {
        // All slots start as null, so that after a fetch failing at index 2 of 5, Release frees
        // the first ones and skips those never filled.
        pRecords.assign(pCount, nullptr);
        for (ulong3ds i = 0; i < pCount; ++i) {
            pGet(mImport->mDatabase, i, &pRecords[i]);
            if (ToolkitFailed() || !pRecords[i]) return false;
        }
        return true;
    };
    // Meshes are fetched even with Geometries off, because a file without key-frame nodes gets its
    // object nodes from the mesh records. Lights and cameras that are switched off leave empty
    // vectors, over which the later loops simply do nothing.
    if (!lFetch(d.mMeshRecords, GetMeshCount3ds(d.mDatabase), GetMeshByIndex3ds)) return false;
    if (mLights) {
        if (!lFetch(d.mOmniRecords, GetOmnilightCount3ds(d.mDatabase), GetOmnilightByIndex3ds)) return false;
        if (!lFetch(d.mSpotRecords, GetSpotlightCount3ds(d.mDatabase), GetSpotlightByIndex3ds)) return false;
    }
    if (mCameras && !lFetch(d.mCameraRecords, GetCameraCount3ds(d.mDatabase), GetCameraByIndex3ds)) return false;
    if (!lFetch(d.mMaterialRecords, GetMaterialCount3ds(d.mDatabase), GetMaterialByIndex3ds)) return false;

    // Key-frame nodes; a file without them gets one empty record per object.
    auto lNamed = [](char* pField, std::string const& pName) {
        // Cuts at NameLen3ds - 1 characters and leaves the last place for the terminator.
        // TakeWholeNames puts the uncut name back where it can.
        size_t const n = pName.size() < NameLen3ds - 1 ? pName.size() : NameLen3ds - 1;
        memcpy(pField, pName.data(), n);
        pField[n] = '\0';
    };
    if (!lFetch(d.mObjectMotions, GetObjectNodeCount3ds(d.mDatabase), GetObjectMotionByIndex3ds)) return false;
    // Nodes are made from motion records, not from meshes, so without these empty records the
    // meshes of such a file would never reach the scene. This applies only when the file has no
    // object nodes whatever; a mesh missing from an existing list gets none. Lights and cameras
    // follow the same rule below.
    if (d.mObjectMotions.empty() && !d.mMeshRecords.empty()) {
        d.mObjectMotions.assign(d.mMeshRecords.size(), nullptr);
        for (size_t i = 0; i < d.mMeshRecords.size(); ++i) {
            InitObjectMotion3ds(&d.mObjectMotions[i], 0, 0, 0, 0, 0);
            if (ToolkitFailed() || !d.mObjectMotions[i]) return false;
            lNamed(d.mObjectMotions[i]->name, KVyn3ds_Name(d.mMeshRecords[i]->name, NameLen3ds));
        }
    }
    if (mLights) {
        if (!lFetch(d.mOmniMotions, GetOmnilightNodeCount3ds(d.mDatabase), GetOmnilightMotionByIndex3ds)) return false;
        if (d.mOmniMotions.empty() && !d.mOmniRecords.empty()) {
            d.mOmniMotions.assign(d.mOmniRecords.size(), nullptr);
            for (size_t i = 0; i < d.mOmniRecords.size(); ++i) {
                InitOmnilightMotion3ds(&d.mOmniMotions[i], 0, 0);
                if (ToolkitFailed() || !d.mOmniMotions[i]) return false;
                lNamed(d.mOmniMotions[i]->name, KVyn3ds_Name(d.mOmniRecords[i]->name, NameLen3ds));
            }
        }
        if (!lFetch(d.mSpotMotions, GetSpotlightNodeCount3ds(d.mDatabase), GetSpotlightMotionByIndex3ds)) return false;
        if (d.mSpotMotions.empty() && !d.mSpotRecords.empty()) {
            d.mSpotMotions.assign(d.mSpotRecords.size(), nullptr);
            for (size_t i = 0; i < d.mSpotRecords.size(); ++i) {
                InitSpotlightMotion3ds(&d.mSpotMotions[i], 0, 0, 0, 0, 0, 0);
                if (ToolkitFailed() || !d.mSpotMotions[i]) return false;
                lNamed(d.mSpotMotions[i]->name, KVyn3ds_Name(d.mSpotRecords[i]->name, NameLen3ds));
            }
        }
    }
    if (mCameras) {
        if (!lFetch(d.mCameraMotions, GetCameraNodeCount3ds(d.mDatabase), GetCameraMotionByIndex3ds)) return false;
        if (d.mCameraMotions.empty() && !d.mCameraRecords.empty()) {
            d.mCameraMotions.assign(d.mCameraRecords.size(), nullptr);
            for (size_t i = 0; i < d.mCameraRecords.size(); ++i) {
                InitCameraMotion3ds(&d.mCameraMotions[i], 0, 0, 0, 0);
                if (ToolkitFailed() || !d.mCameraMotions[i]) return false;
                lNamed(d.mCameraMotions[i]->name, KVyn3ds_Name(d.mCameraRecords[i]->name, NameLen3ds));
            }
        }
    }
    // Must follow the records made up above, since it reads their names and needs their final
    // number.
    TakeWholeNames();
    // One slot per motion record, null until a node is made. The hierarchy and the tracks reach
    // nodes by these same indexes.
    d.mObjectNodes.assign(d.mObjectMotions.size(), nullptr);
    d.mOmniNodes.assign(d.mOmniMotions.size(), nullptr);
    d.mSpotNodes.assign(d.mSpotMotions.size(), nullptr);
    d.mSpotTargets.assign(d.mSpotMotions.size(), nullptr);
    d.mCameraNodes.assign(d.mCameraMotions.size(), nullptr);
    d.mCameraTargets.assign(d.mCameraMotions.size(), nullptr);
    return true;
}

// Toolkit records hold names in fields of fixed length, so long names arrive cut. This scans the
// file for the whole names and uses them where they match the records; elsewhere the cut names
// stay. Each output vector ends as long as its record vector either way, so later code can index
// it without asking which source was used.
void KVynReader3DS::TakeWholeNames() {
    KVynReader3DSImport& d = *mImport;
    KVynReader3DSNames lWhole;
    bool const lScanned = lWhole.Scan(mPath.ToChars());
    // A list of whole names stands in for the records' names only when it
    // names the same records: as many, each cut to the record's name.
    auto lNames = [lScanned](auto const& pRecords, std::vector<std::string> const& pWhole,
                             std::vector<std::string>& pOut) {
        // The position in the list is the only link between a whole name and its record, so one
        // mismatch discards the whole list. With three records and two scanned names, all three
        // names come from the records.
        bool lAgree = lScanned && pWhole.size() == pRecords.size();
        for (size_t i = 0; lAgree && i < pRecords.size(); ++i)
            lAgree = KVynReader3DSNames::Agrees(pWhole[i], pRecords[i]->name, NameLen3ds);
        pOut.resize(pRecords.size());
        for (size_t i = 0; i < pRecords.size(); ++i)
            pOut[i] = lAgree ? pWhole[i] : KVyn3ds_Name(pRecords[i]->name, NameLen3ds);
    };
    lNames(d.mMeshRecords, lWhole.mMeshes, d.mMeshNames);
    lNames(d.mOmniRecords, lWhole.mOmnis, d.mOmniNames);
    lNames(d.mSpotRecords, lWhole.mSpots, d.mSpotNames);
    lNames(d.mCameraRecords, lWhole.mCameras, d.mCameraNames);

    // Both texture names of each material must agree, because a pair is replaced as a unit.
    bool lMapsAgree = lScanned && lWhole.mMaps.size() == d.mMaterialRecords.size();
    for (size_t i = 0; lMapsAgree && i < d.mMaterialRecords.size(); ++i) {
        material3ds const& m = *d.mMaterialRecords[i];
        lMapsAgree = KVynReader3DSNames::Agrees(lWhole.mMaps[i].first, m.texture.name, MapNameLen3ds) &&
                     KVynReader3DSNames::Agrees(lWhole.mMaps[i].second, m.texture2.name, MapNameLen3ds);
    }
    d.mMapNames.resize(d.mMaterialRecords.size());
    for (size_t i = 0; i < d.mMaterialRecords.size(); ++i) {
        material3ds const& m = *d.mMaterialRecords[i];
        d.mMapNames[i] = lMapsAgree ? lWhole.mMaps[i]
                                    : std::make_pair(KVyn3ds_Name(m.texture.name, MapNameLen3ds),
                                                     KVyn3ds_Name(m.texture2.name, MapNameLen3ds));
    }

    // Key-frame records; made up ones (a file without key-frame section)
    // take the whole names of their objects.
    typedef KVynReader3DSNames::KMotion KMotion;
    auto lMotions = [lScanned](auto const& pRecords, std::vector<KMotion> const& pWhole,
                               std::vector<std::string> const& pObjects, std::vector<KMotion>& pOut, auto pOwn) {
        pOut.resize(pRecords.size());
        // Starts from what the records say, so there is a complete answer before the scanned names
        // are considered.
        for (size_t i = 0; i < pRecords.size(); ++i) pOut[i] = pOwn(*pRecords[i]);
        bool lAgree = lScanned && pWhole.size() == pRecords.size();
        for (size_t i = 0; lAgree && i < pRecords.size(); ++i)
            lAgree = KVynReader3DSNames::Agrees(pWhole[i].mName, pRecords[i]->name, NameLen3ds) &&
                     KVynReader3DSNames::Agrees(pWhole[i].mInstance, pOut[i].mInstance.c_str(), NameLen3ds);
        if (lAgree) {
            for (size_t i = 0; i < pRecords.size(); ++i) {
                KMotion& m = pOut[i];
                KMotion const& w = pWhole[i];
                m.mName = w.mName;
                m.mInstance = w.mInstance;
                // Parents are checked one by one, apart from the list as a whole. When the cut
                // form of a parent differs from the record's, the record's parent stays while the
                // node still gets its whole name.
                if (KVynReader3DSNames::Agrees(w.mCutParent, m.mParent.c_str(), ParentNameLen3ds))
                    m.mParent = w.mParent;
                if (KVynReader3DSNames::Agrees(w.mCutTargetParent, m.mTargetParent.c_str(), ParentNameLen3ds))
                    m.mTargetParent = w.mTargetParent;
            }
        } else if (pWhole.empty() && pObjects.size() == pRecords.size()) {
            // No scanned motions but as many objects as records: the i-th name is taken over when
            // its cut form equals the record's name.
            for (size_t i = 0; i < pRecords.size(); ++i)
                if (KVynReader3DSNames::Agrees(pObjects[i], pRecords[i]->name, NameLen3ds))
                    pOut[i].mName = pObjects[i];
        }
    };
    lMotions(d.mObjectMotions, lWhole.mObjectMotions, d.mMeshNames, d.mObjectNames, [](kfmesh3ds const& r) {
        return KMotion{KVyn3ds_Name(r.name, NameLen3ds), KVyn3ds_Name(r.instance, NameLen3ds),
                       KVyn3ds_Name(r.parent, ParentNameLen3ds), std::string(), std::string(), std::string()};
    });
    lMotions(d.mOmniMotions, lWhole.mOmniMotions, d.mOmniNames, d.mOmniMotionNames, [](kfomni3ds const& r) {
        return KMotion{KVyn3ds_Name(r.name, NameLen3ds), std::string(), KVyn3ds_Name(r.parent, ParentNameLen3ds),
                       std::string(), std::string(), std::string()};
    });
    lMotions(d.mSpotMotions, lWhole.mSpotMotions, d.mSpotNames, d.mSpotMotionNames, [](kfspot3ds const& r) {
        return KMotion{KVyn3ds_Name(r.name, NameLen3ds), std::string(), KVyn3ds_Name(r.parent, ParentNameLen3ds),
                       KVyn3ds_Name(r.tparent, ParentNameLen3ds), std::string(), std::string()};
    });
    lMotions(d.mCameraMotions, lWhole.mCameraMotions, d.mCameraNames, d.mCameraMotionNames,
             [](kfcamera3ds const& r) {
                 return KMotion{KVyn3ds_Name(r.name, NameLen3ds),          std::string(),
                                KVyn3ds_Name(r.parent, ParentNameLen3ds),  KVyn3ds_Name(r.tparent, ParentNameLen3ds),
                                std::string(), std::string()};
             });
}

// Returns the name itself the first time and adds a running number later. "Box", "Box", "Box1"
// give "Box", "Box1", "Box11", since "Box1" was given out by then. The number runs on per base
// name, so a further "Box" tries 2 at once instead of starting over.
std::string KVynReader3DS::UniqueName(std::string const& pName) {
    KVynReader3DSImport& d = *mImport;
    if (d.mGivenNames.insert(pName).second) return pName;
    ++d.mNamesMadeUnique;
    uint64_t& lNext = d.mNextSuffix[pName];
    for (;;) {
        std::string lName = pName + std::to_string(++lNext);
        if (d.mGivenNames.insert(lName).second) return lName;
    }
}

// The order matters. Objects come before the nodes that take them as attributes, nodes before the
// hierarchy so that a parent may stand later in the file than its child, and tracks before the
// take, which may measure the span of the keys.
bool KVynReader3DS::ImportScene(KVynScene& pScene) {
    // Only within Read: the records are fetched there.
    if (!mImport || !mImport->mDatabase || !mImport->mSettings) return false;
    KVynReader3DSImport& d = *mImport;
    // Ambient light and the producer cameras' background.
    if (KVynGlobalLightSettings* lLights = pScene.GetGlobalLightSettings()) {
        double r = 0.0, g = 0.0, b = 0.0;
        // With ambient light off the colour is still written, as black, so an ambient colour
        // already in the scene does not remain.
        if (mAmbientLight) {
            r = d.F(d.mSettings->ambientlight.r);
            g = d.F(d.mSettings->ambientlight.g);
            b = d.F(d.mSettings->ambientlight.b);
        }
        lLights->SetAmbientColor(KVynColor(r, g, b, 1.0));
    }
    background3ds* lBackground = nullptr;
    GetBackground3ds(d.mDatabase, &lBackground);
    // Opaque black stands when the file gives no background.
    KVynColor lBackgroundColor(0.0, 0.0, 0.0, 1.0);
    if (lBackground)
        lBackgroundColor = KVynColor(d.F(lBackground->solid.r), d.F(lBackground->solid.g), d.F(lBackground->solid.b), 1.0);
    ReleaseBackground3ds(&lBackground);
    if (KVynGlobalCameraSettings* lCameras = pScene.GetGlobalCameraSettings()) {
        KVynCamera* const lProducers[7] = {lCameras->GetCameraProducerBack(),  lCameras->GetCameraProducerBottom(),
                                           lCameras->GetCameraProducerFront(), lCameras->GetCameraProducerLeft(),
                                           lCameras->GetCameraProducerPerspective(),
                                           lCameras->GetCameraProducerRight(), lCameras->GetCameraProducerTop()};
        for (KVynCamera* lProducer : lProducers)
            if (lProducer) lProducer->SetDefaultBackgroundColor(lBackgroundColor);
    }

    if (mMaterials && !ImportMaterials()) return false;
    if (!ImportAllObjects()) return false;
    if (!Create3DSNodeToKModelLookup()) return false;
    if (mReferenceNodeFlag) {
        mReferenceNode = mManager.CreateKVynNode("Vyn_Root");
        if (mReferenceNode) {
            if (KVynNode* lRoot = pScene.GetRootNode()) lRoot->AddChild(mReferenceNode);
            // The scale sits on this one node instead of in the data below it;
            // Create3DSNodeToKModelLookup uses a factor of 1 for pivots in that case.
            mReferenceNode->SetDefaultS(KVynVector4(mScale, mScale, mScale, 1.0));
        }
    }
    // Nodes without a usable parent are hung here. If the reference node was not wanted or could
    // not be created, that is the scene's root.
    mContainer = mReferenceNode ? mReferenceNode : pScene.GetRootNode();
    ImportHierarchy();
    if (!ImportAnimation()) return false;
    ImportTake(pScene);
    return true;
}

// Makes one attribute per record, still without nodes, and indexes it by name. The vectors match
// the records slot by slot and may hold null where the manager made nothing, so later steps test
// before use.
bool KVynReader3DS::ImportAllObjects() {
    if (!mImport || !mImport->mDatabase) return true;
    KVynReader3DSImport& d = *mImport;
    // Once per read: the mesh records go as they are converted.
    if (!d.mMeshes.empty()) return true;
    d.mMeshes.assign(d.mMeshRecords.size(), nullptr);
    d.mMeshNames.resize(d.mMeshRecords.size());
    for (size_t i = 0; i < d.mMeshRecords.size(); ++i) {
        mesh3ds* lRecord = d.mMeshRecords[i];
        if (!lRecord) continue;
        // Keeps the indexes of all meshes of a name in file order, unlike the lights and cameras,
        // where the first of a name wins. The node step hands them out one after another.
        d.mMeshByName[d.mMeshNames[i]].push_back(static_cast<int>(i));
        KVynMesh* lMesh = mManager.CreateKVynMesh();
        d.mMeshes[i] = lMesh;
        // A mesh without faces stays empty but keeps its slot, so indexes do not shift and its
        // node still gets an attribute.
        if (lMesh && lRecord->nfaces > 0) ConvertMesh3DStoPW(static_cast<int>(i), lMesh);
        // The mesh holds all it needs of the record now.
        RelMeshObj3ds(&d.mMeshRecords[i]);
    }

    d.mOmnis.assign(d.mOmniRecords.size(), nullptr);
    for (size_t i = 0; i < d.mOmniRecords.size(); ++i) {
        IndexName(d.mOmniByName, d.mOmniNames[i], static_cast<int>(i));
        KVynLight* lLight = mManager.CreateKVynLight();
        if (lLight) lLight->SetLightType(KVynLight::ePoint);
        d.mOmnis[i] = lLight;
    }
    d.mSpots.assign(d.mSpotRecords.size(), nullptr);
    d.mSpotMarkers.assign(d.mSpotRecords.size(), nullptr);
    for (size_t i = 0; i < d.mSpotRecords.size(); ++i) {
        light3ds* lRecord = d.mSpotRecords[i];
        IndexName(d.mSpotByName, d.mSpotNames[i], static_cast<int>(i));
        KVynLight* lLight = mManager.CreateKVynLight();
        d.mSpots[i] = lLight;
        // The marker is the attribute of the light's target node. It is made in step with the
        // light so that one index serves both.
        d.mSpotMarkers[i] = mManager.CreateKVynMarker();
        if (!lLight) continue;
        lLight->SetLightType(KVynLight::eSpot);
        if (lRecord->spot && lRecord->spot->projector) {
            std::string const lImage = KVyn3ds_Name(lRecord->spot->projectorname, FileNameLen3ds);
            if (KVynGobo* lGobo = mManager.CreateKVynGobo(lImage.c_str())) lLight->SetGobo(lGobo);
        }
    }
    d.mCameras.assign(d.mCameraRecords.size(), nullptr);
    d.mCameraMarkers.assign(d.mCameraRecords.size(), nullptr);
    if (!d.mCameraRecords.empty()) {
        background3ds* lBackground = nullptr;
        GetBackground3ds(d.mDatabase, &lBackground);
        KVynColor lColor(0.0, 0.0, 0.0, 1.0);
        if (lBackground)
            lColor = KVynColor(d.F(lBackground->solid.r), d.F(lBackground->solid.g), d.F(lBackground->solid.b), 1.0);
        ReleaseBackground3ds(&lBackground);
        for (size_t i = 0; i < d.mCameraRecords.size(); ++i) {
            camera3ds* lRecord = d.mCameraRecords[i];
            IndexName(d.mCameraByName, d.mCameraNames[i], static_cast<int>(i));
            KVynCamera* lCamera = mManager.CreateKVynCamera();
            d.mCameras[i] = lCamera;
            d.mCameraMarkers[i] = mManager.CreateKVynMarker();
            if (!lCamera) continue;
            lCamera->SetNearPlane(KVyn3ds_FloatRange(mScale * d.F(lRecord->nearrange)));
            lCamera->SetFarPlane(KVyn3ds_FloatRange(mScale * d.F(lRecord->farrange) * 10.0));
            // No angle, no lens: the camera keeps its own focal length.
            double const lFieldOfView = d.F(lRecord->fov);
            // A field of view of 48 gives a focal length of 50. The test above also avoids a
            // division by zero.
            if (lFieldOfView > 0.0) lCamera->SetFocalLength(2400.0 / lFieldOfView);
            lCamera->SetApertureMode(KVynCamera::eHorizontal);
            lCamera->SetDefaultBackgroundColor(lColor);
        }
    }
    return true;
}

// Gives the node an index valid in both mNodes and mTop, where an entry that points to itself is
// the top of its tree. Callers pass the name as the file has it, not the unique name given to the
// scene node, because parent references in the file use the former. A repeated name keeps leading
// to the first node registered.
void KVynReader3DS::RegisterNode(KVynNode* pNode, char const* pName) {
    if (!pNode) return;
    KVynReader3DSImport& d = *mImport;
    int const lAt = static_cast<int>(d.mNodes.size());
    d.mNodes.push_back(pNode);
    d.mTop.push_back(lAt);
    d.mNodeIndex.emplace(pNode, lAt);
    IndexName(d.mNodeByName, pName, lAt);
}

// Fills pDummyOf with the object index of the dummy that stands for each target, or -1. Spot
// targets take the first slots and camera targets follow: with 2 spots, camera 0 is at index 2.
// Candidates are gathered by parent and first position, then compared with the target tracks key
// by key.
void KVynReader3DS::FindTargetDummies(std::vector<int>& pDummyOf) {
    KVynReader3DSImport& d = *mImport;
    size_t const lSpots = d.mSpotMotions.size();
    pDummyOf.assign(lSpots + d.mCameraMotions.size(), -1);
    // The writer gives each target node of the scene a dummy of its own
    // name as well as the target track: a dummy that parents nothing, never
    // turns or scales, and moves as a target track does beside the same
    // parent is that target node.
    std::unordered_set<std::string> lParents;
    // Collects parents from all four kinds of node, since a dummy that anything hangs below must
    // remain a node of its own.
    auto lParentsOf = [&lParents](std::vector<KVynReader3DSNames::KMotion> const& pNames) {
        for (KVynReader3DSNames::KMotion const& m : pNames) {
            if (!m.mParent.empty()) lParents.insert(m.mParent);
            if (!m.mTargetParent.empty()) lParents.insert(m.mTargetParent);
        }
    };
    lParentsOf(d.mObjectNames);
    lParentsOf(d.mOmniMotionNames);
    lParentsOf(d.mSpotMotionNames);
    lParentsOf(d.mCameraMotionNames);
    auto lKey = [](std::string const& pParent, point3ds const& pFirst) {
        // The null character separates the parent's text from the raw bytes of the position, so
        // the two cannot run together. The first position must therefore match bit for bit; the
        // tolerance in lSame helps only the keys after it.
        std::string lKey(pParent);
        lKey.push_back('\0');
        lKey.append(reinterpret_cast<char const*>(&pFirst), sizeof pFirst);
        return lKey;
    };
    std::unordered_map<std::string, std::vector<int>> lCandidates;
    for (size_t i = d.mObjectMotions.size(); i-- > 0;) {
        kfmesh3ds const& r = *d.mObjectMotions[i];
        KVynReader3DSNames::KMotion const& n = d.mObjectNames[i];
        // An object named "$$$DUMMY" with instance "Aim" is looked up among the parents as
        // "$$$DUMMY.Aim", the same form in which nodes are registered.
        if (n.mName != "$$$DUMMY" || n.mInstance.empty() || lParents.count(n.mName + "." + n.mInstance)) continue;
        if (!r.pos || r.npkeys == 0 || r.pivot.x != 0.0f || r.pivot.y != 0.0f || r.pivot.z != 0.0f) continue;
        bool lStill = true;
        // Missing rotation or scale keys end these loops at once and count as no movement. One key
        // that turns or scales is enough to rule the dummy out.
        for (ulong3ds k = 0; lStill && r.rot && k < r.nrkeys; ++k) lStill = std::fabs(r.rot[k].angle) < 1e-6f;
        for (ulong3ds k = 0; lStill && r.scale && k < r.nskeys; ++k)
            lStill = std::fabs(r.scale[k].x - 1.0f) < 1e-6f && std::fabs(r.scale[k].y - 1.0f) < 1e-6f &&
                     std::fabs(r.scale[k].z - 1.0f) < 1e-6f;
        // Pushed last first: the first of a key is taken first.
        if (lStill) lCandidates[lKey(n.mParent, r.pos[0])].push_back(static_cast<int>(i));
    }
    if (lCandidates.empty()) return;
    auto lSame = [](kfmesh3ds const& pDummy, ulong3ds pCount, keyheader3ds const* pKeys, point3ds const* pValues) {
        // Compares as many keys as the shorter track has, so a dummy with one key can match a
        // target with five on its first position alone.
        ulong3ds const n = pCount < pDummy.npkeys ? pCount : pDummy.npkeys;
        for (ulong3ds k = 0; k < n; ++k) {
            point3ds const& a = pDummy.pos[k];
            point3ds const& b = pValues[k];
            // The tolerance grows with the value: at 100 it is about 0.001, near 0 it is 0.00001.
            auto lNear = [](float x, float y) { return std::fabs(x - y) <= 1e-5f * (1.0f + std::fabs(x)); };
            if ((pDummy.pkeys && pKeys && pDummy.pkeys[k].time != pKeys[k].time) || !lNear(a.x, b.x) ||
                !lNear(a.y, b.y) || !lNear(a.z, b.z))
                return false;
        }
        return true;
    };
    auto lMatch = [&](size_t pAt, std::string const& pParent, ulong3ds pCount, keyheader3ds const* pKeys,
                      point3ds const* pValues) {
        // A target without positions has nothing to compare and keeps -1, so it gets its own
        // \".Target\" name later.
        if (pCount == 0 || !pValues) return;
        auto lIt = lCandidates.find(lKey(pParent, pValues[0]));
        if (lIt == lCandidates.end()) return;
        std::vector<int>& lList = lIt->second;
        // Walks from the back, because the candidates were stored in reverse; the earliest
        // matching dummy of the file is taken.
        for (size_t k = lList.size(); k-- > 0;) {
            int const i = lList[k];
            if (!lSame(*d.mObjectMotions[static_cast<size_t>(i)], pCount, pKeys, pValues)) continue;
            pDummyOf[pAt] = i;
            // Removed once used, so that one dummy cannot stand for two targets.
            lList.erase(lList.begin() + static_cast<std::ptrdiff_t>(k));
            return;
        }
    };
    for (size_t j = 0; j < lSpots; ++j) {
        kfspot3ds const& r = *d.mSpotMotions[j];
        lMatch(j, d.mSpotMotionNames[j].mTargetParent, r.ntkeys, r.tkeys, r.tpos);
    }
    for (size_t j = 0; j < d.mCameraMotions.size(); ++j) {
        kfcamera3ds const& r = *d.mCameraMotions[j];
        lMatch(lSpots + j, d.mCameraMotionNames[j].mTargetParent, r.ntkeys, r.tkeys, r.tpos);
    }
}

// Makes and registers a node for each motion record and joins it to its attribute, but hangs none
// in the scene yet. That is left to ImportHierarchy, which needs every name registered first. Mesh
// use is counted in a pass of its own, as the number of copies must be known before the first
// pivot is applied.
bool KVynReader3DS::Create3DSNodeToKModelLookup() {
    KVynReader3DSImport& d = *mImport;
    // Dummies that stand for target nodes make no node of their own.
    std::vector<int> lDummyOf;
    FindTargetDummies(lDummyOf);
    // The reverse of lDummyOf, from object to target. Objects with an entry here are skipped in
    // both object loops, so they neither claim a mesh nor get a node.
    std::vector<int> lTargetOf(d.mObjectMotions.size(), -1);
    for (size_t t = 0; t < lDummyOf.size(); ++t)
        if (lDummyOf[t] >= 0) lTargetOf[static_cast<size_t>(lDummyOf[t])] = static_cast<int>(t);

    // Object nodes: the k-th node of a name takes the k-th mesh of that
    // name; nodes past the meshes of their name are instances of the first.
    // An instanced mesh gives each node its own copy, made before any pivot
    // moves the points.
    std::vector<int> lMeshOf(d.mObjectMotions.size(), -1);
    std::vector<int> lClaims(d.mMeshes.size(), 0);
    if (mGeometries) {
        std::unordered_map<std::string, size_t> lNextOfName;
        for (size_t i = 0; i < d.mObjectMotions.size(); ++i) {
            if (lTargetOf[i] >= 0) continue;
            auto lIt = d.mMeshByName.find(d.mObjectNames[i].mName);
            if (lIt == d.mMeshByName.end() || lIt->second.empty()) continue;
            size_t& lNext = lNextOfName[lIt->first];
            // With meshes 0 and 3 both named "Box" and three nodes of that name, the nodes get 0,
            // 3 and again 0. Mesh 0 then has two claims and needs one copy.
            int const m = lNext < lIt->second.size() ? lIt->second[lNext++] : lIt->second.front();
            if (d.mMeshes[static_cast<size_t>(m)]) {
                lMeshOf[i] = m;
                ++lClaims[static_cast<size_t>(m)];
            }
        }
    }
    std::vector<std::vector<KVynMesh*>> lCopies(d.mMeshes.size());
    std::vector<bool> lTaken(d.mMeshes.size(), false);
    // Tests the flag and not mReferenceNode, which is created only after this method has run. With
    // a reference node the scale is applied there, and scaling the pivot as well would count it
    // twice.
    double const s = mReferenceNodeFlag ? 1.0 : mScale;
    for (size_t i = 0; i < d.mObjectMotions.size(); ++i) {
        if (lTargetOf[i] >= 0) continue;
        kfmesh3ds* lRecord = d.mObjectMotions[i];
        KVynReader3DSNames::KMotion const& lNames = d.mObjectNames[i];
        std::string lName = lNames.mName;
        if (!lNames.mInstance.empty()) lName += "." + lNames.mInstance;
        // The scene gets the unique name, while the line below registers the name of the file for
        // parent lookups.
        KVynNode* lNode = mManager.CreateKVynNode(UniqueName(lName).c_str());
        d.mObjectNodes[i] = lNode;
        RegisterNode(lNode, lName.c_str());
        int const m = lMeshOf[i];
        if (!lNode || m < 0) continue;
        size_t const lM = static_cast<size_t>(m);
        KVynMesh* lMesh = nullptr;
        if (!lTaken[lM]) {
            lTaken[lM] = true;
            lMesh = d.mMeshes[lM];
            // Copies are made when the first node takes the mesh, while its points are still
            // unshifted. Later nodes take one copy each from the list and subtract their own pivot
            // from it.
            for (int c = 1; c < lClaims[lM]; ++c) {
                KVynMesh* lCopy = mManager.CreateKVynMesh();
                if (lCopy) *lCopy = *lMesh;
                lCopies[lM].push_back(lCopy);
            }
        } else if (!lCopies[lM].empty()) {
            lMesh = lCopies[lM].back();
            lCopies[lM].pop_back();
        }
        // Also reached when a copy could not be created: the node then stays without a mesh.
        if (!lMesh) continue;
        // Swaps the axes from the file's order: with a factor of 1, the pivot (1, 2, 3) becomes
        // (1, 3, -2). The points are then moved so that the pivot lies at the node's origin.
        KVynVector4 const lPivot(s * d.F(lRecord->pivot.x), s * d.F(lRecord->pivot.z), -s * d.F(lRecord->pivot.y), 0.0);
        KVynVector4* lPoints = lMesh->GetControlPoints();
        for (int p = 0; lPoints && p < lMesh->GetControlPointsCount(); ++p) {
            lPoints[p][0] -= lPivot[0];
            lPoints[p][1] -= lPivot[1];
            lPoints[p][2] -= lPivot[2];
        }
        lNode->SetNodeAttribute(lMesh);
        if (lMesh->GetTextureCount(0) >= 1) lNode->SetShadingMode(KVynNode::eTextureShading);
        // Back faces show when a material of the mesh is two-sided; a mesh
        // of one-sided materials culls them.
        if (lMesh->GetMaterialCount(0) > 0) {
            bool lTwoSided = false;
            for (int k = 0; k < lMesh->GetMaterialCount(0) && !lTwoSided; ++k)
                lTwoSided = d.mTwoSided.count(lMesh->GetMaterial(k, 0)) != 0;
            // Set for the whole node, so a single two-sided material turns culling off for the
            // one-sided ones too. A mesh without materials leaves the node's own value.
            lNode->mCullingType = lTwoSided ? 0 : 1;
        }
    }

    for (size_t i = 0; i < d.mOmniMotions.size(); ++i) {
        std::string const& lName = d.mOmniMotionNames[i].mName;
        KVynNode* lNode = mManager.CreateKVynNode(UniqueName(lName).c_str());
        d.mOmniNodes[i] = lNode;
        RegisterNode(lNode, lName.c_str());
        // Looks up the first light of the name, so several nodes of one name share a single light
        // object, where meshes would be copied.
        int const l = mLights ? KVynReader3DSImport::Find(d.mOmniByName, lName) : -1;
        if (lNode && l >= 0 && d.mOmnis[static_cast<size_t>(l)]) lNode->SetNodeAttribute(d.mOmnis[static_cast<size_t>(l)]);
    }
    // Spot lights and cameras: the node and its target, "<name>.Target" or
    // the name of the dummy that stood for it.
    auto lWithTarget = [this, &d, &lDummyOf](size_t pTarget, std::string const& pName, KVynNode*& pNode,
                                             KVynNode*& pTargetNode, KVynNodeAttribute* pAttribute,
                                             KVynNodeAttribute* pMarker) {
        pNode = mManager.CreateKVynNode(UniqueName(pName).c_str());
        RegisterNode(pNode, pName.c_str());
        std::string lTarget = pName + ".Target";
        int const lDummy = lDummyOf[pTarget];
        // A dummy with instance "Aim" names the target "Aim"; without a dummy, the target of
        // "Spot01" becomes "Spot01.Target".
        if (lDummy >= 0) lTarget = d.mObjectNames[static_cast<size_t>(lDummy)].mInstance;
        pTargetNode = mManager.CreateKVynNode(UniqueName(lTarget).c_str());
        RegisterNode(pTargetNode, lTarget.c_str());
        if (lDummy >= 0) {
            ++d.mFoldedDummies;
            // Registers the target under the dummy's name as well, because the dummy has no node
            // of its own to answer to it.
            RegisterNode(pTargetNode, ("$$$DUMMY." + lTarget).c_str());
        }
        // Without a light or camera of that name, both nodes still exist and can be placed and
        // parented, but neither gets an attribute.
        if (!pAttribute) return;
        if (pNode) pNode->SetNodeAttribute(pAttribute);
        if (pTargetNode && pMarker) pTargetNode->SetNodeAttribute(pMarker);
    };
    size_t const lSpots = d.mSpotMotions.size();
    for (size_t i = 0; i < lSpots; ++i) {
        std::string const& lName = d.mSpotMotionNames[i].mName;
        int const l = mLights ? KVynReader3DSImport::Find(d.mSpotByName, lName) : -1;
        KVynLight* lLight = l >= 0 ? d.mSpots[static_cast<size_t>(l)] : nullptr;
        KVynMarker* lMarker = l >= 0 ? d.mSpotMarkers[static_cast<size_t>(l)] : nullptr;
        lWithTarget(i, lName, d.mSpotNodes[i], d.mSpotTargets[i], lLight, lMarker);
    }
    for (size_t i = 0; i < d.mCameraMotions.size(); ++i) {
        std::string const& lName = d.mCameraMotionNames[i].mName;
        int const c = mCameras ? KVynReader3DSImport::Find(d.mCameraByName, lName) : -1;
        KVynCamera* lCamera = c >= 0 ? d.mCameras[static_cast<size_t>(c)] : nullptr;
        KVynMarker* lMarker = c >= 0 ? d.mCameraMarkers[static_cast<size_t>(c)] : nullptr;
        lWithTarget(lSpots + i, lName, d.mCameraNodes[i], d.mCameraTargets[i], lCamera, lMarker);
    }
    return true;
}

// Adds pNode to the node registered under the parent's name. False means it was not added: the
// name is empty or unknown, the node is not registered, the link would close a loop, or AddChild
// refused. It expects a node without a parent, so each node may be passed with success only once.
bool KVynReader3DS::UniteWithParent(KVynNode* pNode, char const* pParentName) {
    KVynReader3DSImport& d = *mImport;
    if (!pNode || !pParentName || !*pParentName) return false;
    int const lParent = KVynReader3DSImport::Find(d.mNodeByName, pParentName);
    if (lParent < 0) return false;
    std::unordered_map<KVynNode*, int>::const_iterator lSelf = d.mNodeIndex.find(pNode);
    if (lSelf == d.mNodeIndex.end()) return false;
    // The top of the parent's tree, paths halved on the way up. pNode has no
    // parent yet, so the parent lies below it exactly when its top is pNode.
    int lTop = lParent;
    while (d.mTop[static_cast<size_t>(lTop)] != lTop) {
        int& lUp = d.mTop[static_cast<size_t>(lTop)];
        lUp = d.mTop[static_cast<size_t>(lUp)];
        lTop = lUp;
    }
    // If A names B as parent and B names A, A goes below B first and the top of A becomes B. When
    // B then asks for A, the top found is B itself, so the link is refused and counted.
    if (lTop == lSelf->second) {
        ++d.mRefusedParents;
        return false;
    }
    if (!d.mNodes[static_cast<size_t>(lParent)]->AddChild(pNode)) return false;
    // Recorded only after AddChild succeeded; otherwise mTop would describe a tree the scene does
    // not have.
    d.mTop[static_cast<size_t>(lSelf->second)] = lTop;
    return true;
}

// Every node passed here ends below its named parent or, failing that, below the container, so a
// wrong parent name does not lose the node. pUnited tells which of the two happened.
void KVynReader3DS::HangNode(KVynNode* pNode, char const* pParentName, bool* pUnited) {
    bool const lUnited = pNode && UniteWithParent(pNode, pParentName);
    if (pUnited) *pUnited = lUnited;
    if (!pNode || lUnited) return;
    if (mContainer) mContainer->AddChild(pNode);
}

void KVynReader3DS::ImportHierarchy() {
    KVynReader3DSImport& d = *mImport;
    for (size_t i = 0; i < d.mObjectMotions.size(); ++i) {
        HangNode(d.mObjectNodes[i], d.mObjectNames[i].mParent.c_str(), nullptr);
    }
    for (size_t i = 0; i < d.mOmniMotions.size(); ++i) {
        HangNode(d.mOmniNodes[i], d.mOmniMotionNames[i].mParent.c_str(), nullptr);
    }
    auto lWithTarget = [this](KVynNode* pNode, KVynNode* pTarget, char const* pParent, char const* pTargetParent,
                              bool pSpot) {
        bool lUnited = false;
        HangNode(pNode, pParent, &lUnited);
        // A target without a parent name of its own follows its light or camera, but only if that
        // one really joined its parent. Otherwise the empty name sends the target to the
        // container, where its light or camera went too.
        if (pTarget) HangNode(pTarget, *pTargetParent ? pTargetParent : (lUnited ? pParent : ""), nullptr);
        if (!pNode) return;
        pNode->SetTarget(pTarget);
        // Applied to spot lights and not to cameras: an extra 90 degrees about the third axis on
        // top of the aim at the target.
        if (pSpot) pNode->SetPostTargetRotation(KVynVector4(0.0, 0.0, 90.0, 0.0));
    };
    for (size_t i = 0; i < d.mSpotMotions.size(); ++i) {
        KVynReader3DSNames::KMotion const& n = d.mSpotMotionNames[i];
        lWithTarget(d.mSpotNodes[i], d.mSpotTargets[i], n.mParent.c_str(), n.mTargetParent.c_str(), true);
    }
    for (size_t i = 0; i < d.mCameraMotions.size(); ++i) {
        KVynReader3DSNames::KMotion const& n = d.mCameraMotionNames[i];
        lWithTarget(d.mCameraNodes[i], d.mCameraTargets[i], n.mParent.c_str(), n.mTargetParent.c_str(), false);
    }
}

// Passes plain indexes, which stand for the motion record, its names and its node alike. The node
// may be null where creation failed.
bool KVynReader3DS::ImportAnimation() {
    KVynReader3DSImport& d = *mImport;
    for (size_t i = 0; i < d.mObjectNodes.size(); ++i) ImportObjectTracks(static_cast<int>(i));
    for (size_t i = 0; i < d.mOmniNodes.size(); ++i) ImportOmniTracks(static_cast<int>(i));
    for (size_t i = 0; i < d.mSpotNodes.size(); ++i) ImportSpotTracks(static_cast<int>(i));
    for (size_t i = 0; i < d.mCameraNodes.size(); ++i) ImportCameraTracks(static_cast<int>(i));
    return true;
}

void KVynReader3DS::ImportTake(KVynScene& pScene) {
    // The reversed infinite bounds mean that no span is known yet, and the tests below rely on
    // these exact values.
    KTime lStart(KTime::kInfinite);
    KTime lStop(-KTime::kInfinite);
    // The file's segment is the take: keys may cover only a part of it. A
    // file without one takes the span of its keys.
    kfsets3ds* lSets = nullptr;
    if (mImport && mImport->mDatabase) GetKfSets3ds(mImport->mDatabase, &lSets);
    if (lSets) {
        // Widened to 64 bits, so the tests hold whatever the toolkit's integer type is and the
        // casts to int cannot cut a value. A segment that is unused, negative, empty or too long
        // is passed over, and the keys decide instead.
        int64_t const lBegin = lSets->segbegin;
        int64_t const lEnd = lSets->segend;
        if (lSets->seguse && lBegin >= 0 && lBegin < lEnd && lEnd <= INT32_MAX) {
            lStart.SetTime(0, 0, 0, static_cast<int>(lBegin), 0, KTime::kFrames30);
            lStop.SetTime(0, 0, 0, static_cast<int>(lEnd), 0, KTime::kFrames30);
        }
        ReleaseKfSets3ds(&lSets);
    }
    if (lStart == KTime(KTime::kInfinite))
        if (KVynNode* lRoot = pScene.GetRootNode()) lRoot->GetAnimationInterval(lStart, lStop);
    // Static values leave keys at time 0 only (a light's colour, a camera's
    // field of view): a span of no length is no animation either.
    if (lStart == KTime(KTime::kInfinite) || lStop == KTime(-KTime::kInfinite) || !(lStart < lStop)) {
        // The fallback is frames 0 to 150, so the take has a length even when nothing in the scene
        // moves.
        lStart.SetTime(0, 0, 0, 0, 0, KTime::kFrames30);
        lStop.SetTime(0, 0, 0, 150, 0, KTime::kFrames30);
    }
    MotionTake_Add(pScene, KString(kTakeName), lStart, lStop);
}

bool KVynReader3DS::CleanupRead() {
    // The flag is read before the release, after it and after closing, so a failure at one of
    // these points is kept even if the next step succeeds. Releasing and closing are done in
    // either case.
    bool lClean = !ToolkitFailed();
    if (mImport) {
        mImport->Release();
        lClean = lClean && !ToolkitFailed();
    }
    FileClose();
    return lClean && !ToolkitFailed();
}

}  // namespace vynsdk_400
