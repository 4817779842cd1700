// KVynReader3DS: the reader of 3D Studio 3DS scenes (import format 15).
// The 3DS file toolkit loads the whole file into its chunk database; the
// reader fetches the records by kind and builds materials and textures
// (kvynreader3dsmaterial.cpp), meshes split by smoothing group
// (kvynreader3dsmesh.cpp), lights, cameras and their targets, one node per
// key-frame node hung under its parent, and the key-frame tracks as curves
// of the take "default take" (kvynreader3dstracks.cpp). Problems that do not
// stop the read go to the message text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "nativeio/kvynreader.h"

struct file3ds;

namespace vynsdk_400 {

class KVynMesh;
class KVynNode;

// The records and lookups of one read; only the reader's .cpp files know
// them (they hold the toolkit's own types).
struct KVynReader3DSImport;

class KVynReader3DS : public KVynReader {
public:
    explicit KVynReader3DS(KVynSdkManager& pManager);
    ~KVynReader3DS() override;

    // Opens the file for the toolkit; false (error 3) when it cannot.
    bool FileOpen(char const* pName) override;
    bool FileClose() override;
    bool IsFileOpen() override;
    // A new KStreamOptions3ds, reset; the caller owns it.
    KStreamOptions* GetReadOptions(bool pParseFile) override;
    // Options of another class set error 6 and the read goes on with the
    // flags as they are. A file the toolkit cannot load sets error 0.
    bool Read(KVynScene& pScene, KStreamOptions* pOptions) override;

    // ---- Own virtual operations
    virtual bool ImportScene(KVynScene& pScene);
    virtual bool ImportAllObjects();

    // The length factor of the last read: 2.54 with "Rescale", times the
    // file's master scale when that is above 0.
    double GetScale() const { return mScale; }

private:
    KVynReader3DS(KVynReader3DS const&) = delete;
    KVynReader3DS& operator=(KVynReader3DS const&) = delete;

    // ---- Scene (kvynreader3ds.cpp)
    bool FetchRecords();
    // The names of the records whole, as the file holds them, where the
    // file's chunks agree with the records.
    void TakeWholeNames();
    // pName, or (once it is taken by a node of this read) pName and a
    // counter.
    std::string UniqueName(std::string const& pName);
    // Which object nodes are dummies the writer added for a camera's or
    // spot light's target: they are folded into the target node.
    void FindTargetDummies(std::vector<int>& pDummyOf);
    bool Create3DSNodeToKModelLookup();
    // Registers a node made by this read under the name the file knows it by.
    void RegisterNode(KVynNode* pNode, char const* pName);
    // Hangs the node under this read's node of that name, unless the name
    // names none or that node lies below pNode; false then.
    bool UniteWithParent(KVynNode* pNode, char const* pParentName);
    void HangNode(KVynNode* pNode, char const* pParentName, bool* pUnited);
    void ImportHierarchy();
    bool ImportAnimation();
    void ImportTake(KVynScene& pScene);
    bool ToolkitFailed() const;
    // Toolkit records, database and file released; false on a toolkit error.
    bool CleanupRead();

    // ---- Materials (kvynreader3dsmaterial.cpp)
    bool ImportMaterials();

    // ---- Meshes (kvynreader3dsmesh.cpp)
    bool ConvertMesh3DStoPW(int pMeshIndex, KVynMesh* pMesh);

    // ---- Tracks (kvynreader3dstracks.cpp): one per kind of record.
    void ImportObjectTracks(int pIndex);
    void ImportOmniTracks(int pIndex);
    void ImportSpotTracks(int pIndex);
    void ImportCameraTracks(int pIndex);

    // Appends the warnings counted during the read.
    void ReportCounts();

    file3ds* mFile;
    // The file's name as opened: map names are resolved against its folder.
    KString mPath;
    // The tree the maps it names may be copied from: its folder.
    std::shared_ptr<std::string const> mAdmittedTree;
    KVynReader3DSImport* mImport;
    double mScale;

    bool mTextureMapping;
    bool mMaterials;
    bool mAnimation;
    bool mGeometries;
    bool mLights;
    bool mCameras;
    bool mReduceKeys;
    bool mAmbientLight;
    bool mSmoothGroups;
    bool mReferenceNodeFlag;
    bool mRescale;

    KVynNode* mReferenceNode;
    // Where nodes without a parent of this read go: the reference node, or
    // the scene's root.
    KVynNode* mContainer;
};

}  // namespace vynsdk_400
