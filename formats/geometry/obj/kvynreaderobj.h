// KVynReaderObj: the reader of Quarn OBJ geometry files (import format 16)
// and the material libraries they name. Vertices, texture vertices and
// normals fill three lists; faces are collected per group and, at the end
// of the file, each group becomes a mesh node (kvynreaderobjmesh.cpp);
// rational B-spline surfaces become NURBS nodes as they are read
// (kvynreaderobjsurface.cpp). Warnings go to the message text; the read
// goes on after them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "attributes/kvyncolor.h"
#include "formats/geometry/obj/kobjcornertable.h"
#include "formats/geometry/obj/kobjlinereader.h"
#include "formats/geometry/obj/kobjmateriallibrary.h"
#include "formats/geometry/obj/kobjmesh.h"
#include "formats/geometry/obj/kobjsurf.h"
#include "kernel/containers/karraytemplate.h"
#include "kernel/containers/kcharptrset.h"
#include "kernel/math/kvynvector2.h"
#include "kernel/math/kvynvector4.h"
#include "kernel/strings/krenamingstrategy.h"
#include "nativeio/kvynreader.h"

namespace vynsdk_400 {

class KVynMaterial;
class KVynMesh;
class KVynNode;
class KVynNodeAttribute;
class KVynTexture;

class KVynReaderObj : public KVynReader {
public:
    explicit KVynReaderObj(KVynSdkManager& pManager);
    ~KVynReaderObj() override;

    // Opens a regular file only (a FIFO is refused, never waited on).
    bool FileOpen(char const* pName) override;
    bool FileClose() override;
    bool IsFileOpen() override;
    // A new KStreamOptionsObj owned by the caller.
    KStreamOptions* GetReadOptions(bool pParseFile) override;
    // Reads the whole file from its start into the scene.
    bool Read(KVynScene& pScene, KStreamOptions* pOptions) override;

    // A 1-based (or, negative, counted back) file index against the number
    // of items read so far: the 0-based index, or -1 when it names none.
    static int32_t ConvertIndex(int64_t pIndex, int64_t pCount);
    // A corner word "v", "v/vt", "v/vt/vn" or "v//vn": pieces that are
    // missing or unreadable give 0. False when the vertex index is 0.
    static bool ParseVertexGroup(char const* pWord, char const* pWordEnd, int64_t& pVertex, int64_t& pTextureVertex,
                                 int64_t& pNormal);
    // Where OBJ control vertex i (u fastest) goes in the NURBS grid (U, the
    // OBJ v direction, fastest): i / pColumns + pRows * (i mod pColumns).
    static int SwapArrayIndex(int pIndex, int pRows, int pColumns);

    // What the last read's groups held in face and corner records when the
    // file was parsed, reserved room included: what a file of many small
    // groups costs before its meshes are made.
    int64_t GetGroupRecordBytes() const { return mGroupRecordBytes; }

protected:
    // Builds the scene from the groups read; virtual so a benchmark can time
    // it apart from the parsing.
    virtual bool LoadScene(KVynScene& pScene);

private:
    KVynReaderObj(KVynReaderObj const&) = delete;
    KVynReaderObj& operator=(KVynReaderObj const&) = delete;

    // The (material, texture) pair that faces and surfaces refer to by
    // number; slot 0 is no material and no texture.
    typedef std::pair<KVynMaterial*, KVynTexture*> KMaterialSlot;

    // ---- Statements
    // The next statement: keyword and rest (trimmed, continuation lines
    // joined); false at the end of the file.
    bool ReadLine(char const*& pKeyword, char const*& pKeywordEnd, char const*& pRest, char const*& pRestEnd);
    // One statement of the file; false ends the read with failure.
    bool HandleStatement(KVynScene& pScene, char const* pKeyword, char const* pKeywordEnd, char const* pRest,
                         char const* pRestEnd);
    void HandleUseMaterial(char const* pRest, char const* pRestEnd);
    void HandleGroup(char const* pRest, char const* pRestEnd);
    void HandleObject(char const* pRest, char const* pRestEnd);
    void HandleFace(char const* pRest, char const* pRestEnd);
    bool ParseObjFace(KObjFace& pFace, char const* pRest, char const* pRestEnd);
    // Counts a statement of a kind the reader does not read.
    void NoteUnsupported(char const* pKeyword, char const* pKeywordEnd);
    // Counts a statement that ends the read and says why.
    bool FailStatement(char const* pKeyword, char const* pKeywordEnd);
    // Notes the line when it holds a NUL byte.
    bool HasNul(char const* pLine, char const* pLineEnd);

    // ---- Material libraries
    // Opens each library named; false when one could not be (each is named
    // in the message, with the path tried).
    bool OpenLibrary(char const* pRest, char const* pRestEnd);
    void CloseMtlLibrary();
    bool ReadMaterial(char const* pName, KVynMaterial*& pMaterial, KVynTexture*& pTexture);

    // ---- Scene
    void DeleteObjMeshes();
    // Per-read state back to its start.
    void ResetReadState();

    // ---- Meshes (kvynreaderobjmesh.cpp)
    KVynMesh* CreateVynMeshFromObjMesh(KObjMesh& pObjMesh);
    bool FillNormals(KObjMesh& pObjMesh);
    KVynVector4 ComputeDefaultNormal(KVynVector4 const* pPoints) const;
    // The default normal of a face from its first three corners.
    KVynVector4 FaceDefaultNormal(KIndexGroup const* pCorners) const;
    KVynMaterial* GetDefaultMaterial();
    KVynTexture* GetEmptyTexture();

    // ---- Surfaces (kvynreaderobjsurface.cpp)
    // Free-form statements; false ends the read with failure.
    bool HandleFreeForm(KVynScene& pScene, char const* pKeyword, char const* pKeywordEnd, char const* pRest,
                        char const* pRestEnd);
    bool ParseObjSurf(KObjSurf& pSurface, char const* pRest, char const* pRestEnd);
    // Skips statements up to and including the next "end".
    void SkipToEnd();
    KVynNodeAttribute* CreateVynGeometryFromObjSurf(KObjSurf& pSurface);

    FILE* mFile;
    KString mPath;
    bool mCreateReferenceNode;
    KNumberRenamingStrategy mRenaming;
    bool mLibraryFlag;
    bool mTexturedFlag;
    // Group name (case-insensitive) to KObjMesh*.
    KCharPtrSet mGroups;
    // Objects named by "o" with no "g" before their faces, in file order:
    // each a mesh of its own, whatever its name.
    std::vector<std::pair<std::string, KObjMesh*>> mObjects;
    // "usemtl" name (case-insensitive) to its material slot.
    KCharPtrSet mMaterialCache;
    std::vector<KMaterialSlot> mMaterialSlots;
    KObjMaterialLibrary mLibraries;
    KArrayTemplate<KVynVector4> mVertices;
    KArrayTemplate<KVynVector2> mTextureVertices;
    KArrayTemplate<KVynVector4> mNormals;
    // One per vertex once some vertex carried a colour; empty before.
    std::vector<KVynColor> mVertexColors;

    // ---- Read state
    KObjLineReader mLines;
    // Joined continuation lines.
    std::string mJoined;
    std::string mGroupName;
    // The current group's mesh once a face was filed under the name.
    KObjMesh* mCurrentMesh;
    // An "o" named the faces that follow, and no "g" came since.
    bool mInObject;
    // The first line holding a NUL byte (a binary or UTF-16 file); 0 for
    // none.
    int64_t mNulLine;
    int32_t mSmoothingGroup;
    int32_t mCurrentSlot;
    KObjFace mFace;
    KObjSurf::ECurveType mCurveType;
    bool mRational;
    int32_t mDegreeU;
    int32_t mDegreeV;
    int32_t mStepU;
    int32_t mStepV;
    // Made on first need during one read.
    KVynMaterial* mDefaultMaterial;
    KVynTexture* mEmptyTexture;
    // Counts for the one warning per kind and read.
    int64_t mSkippedFaces;
    int64_t mDroppedCorners;
    int64_t mIgnoredIndexes;
    int64_t mDroppedSurfaces;
    int64_t mGroupRecordBytes;
    // Statements not read, by keyword.
    std::map<std::string, int64_t> mUnsupported;
    // FillNormals' vertex index, reused by every smoothing group: an entry
    // is valid while its stamp is the group's.
    // The control point numbering, one group at a time.
    KObjCornerTable mCornerTable;
    // A run of polygons on its way to the mesh: corners' control points,
    // and each polygon's material and texture.
    std::vector<int> mRunPoints;
    std::vector<int> mRunMaterials;
    std::vector<int> mRunTextures;
    std::vector<uint32_t> mVertexStamp;
    std::vector<int32_t> mVertexEntry;
    uint32_t mStamp;
};

}  // namespace vynsdk_400
