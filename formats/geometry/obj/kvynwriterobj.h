// KVynWriterObj: the writer of Quarn OBJ geometry files (export format 18).
// Every mesh node becomes a group of vertices, texture vertices, normals
// and faces in global coordinates; numbers run across the whole file. When
// some geometry carries a material or texture, a material library is
// written beside the file and the texture files are copied next to it.
//
// Writing changes the scene it is given: NURBS and patches are triangulated
// in place (meshes too under option 2), and under option 3 the blend-shape
// and skin deformations are applied to the mesh's own control points and
// normals.
//
// The library is named after the file's final name (the target name the
// export front sets, else the created path) and written under a temporary
// name of its own; it replaces an older library only when the file closes
// after a successful write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "formats/geometry/common/kvyngeometrywriteroutput.h"
#include "formats/geometry/common/kvyntexturecopy.h"
#include "formats/geometry/common/kvynwriterdeformation.h"
#include "kernel/strings/krenamingstrategy.h"
#include "kernel/strings/kstring.h"
#include "nativeio/kvynwriter.h"

namespace vynsdk_400 {

class KVynGeometryConverter;
class KVynMaterial;
class KVynMesh;
class KVynTexture;

class KVynWriterObj : public KVynWriter, public KVynWriterDeformation {
public:
    // One "newmtl" block: a pair of material and texture (or none) and the
    // name written for it.
    struct KObjMaterial {
        KObjMaterial(char const* pName, KVynMaterial* pMaterial, KVynTexture* pTexture)
            : mMaterial(pMaterial), mTexture(pTexture), mName(pName) {}
        KVynMaterial* mMaterial;
        KVynTexture* mTexture;
        KString mName;
    };

    explicit KVynWriterObj(KVynSdkManager& pManager);
    ~KVynWriterObj() override;

    // Creates the missing directories and replaces an existing file; error
    // 1 "File not opened" when the path cannot be opened for writing.
    bool FileCreate(char const* pName) override;
    // Closes the file; a library written by a successful Write then
    // replaces the old one, otherwise it is thrown away. False when closing
    // or putting the library in place failed.
    bool FileClose() override;
    bool IsFileOpen() override;
    // New OBJ options with their defaults; the caller owns them.
    KStreamOptions* GetWriteOptions() override;
    // The whole scene. Error 4 for options that are not OBJ options
    // (nothing written), 1 with no file open, 5 without a root node, 3 when
    // the file or the library failed to take the text.
    bool Write(KVynScene& pScene, KStreamOptions* pOptions) override;

    // Triangulates what needs it and notes whether any geometry carries a
    // material or texture; the subtree is walked without recursion.
    bool InitNodes(KVynNode* pNode);
    // Mesh, NURBS or patch.
    bool IsGeometryNode(KVynNode* pNode);
    // NURBS and patches always, meshes under option 2.
    bool TriangulateGeometry(KVynNode* pNode);
    void CheckMaterials(KVynNode* pNode);
    // Opens the library (under its temporary name) and writes its head;
    // false when it cannot be created.
    bool InitMtlLib();
    // The node's group when it holds a mesh; with pRecursive then its whole
    // subtree, depth first, children in order, walked without recursion.
    void WriteNode(KVynNode* pNode, bool pRecursive);
    // Index of the entry of exactly that pair; -1 when none.
    int FindObjMaterial(KVynMaterial* pMaterial, KVynTexture* pTexture);
    bool WriteMaterial(char const* pName, KVynMaterial* pMaterial, KVynTexture* pTexture);
    // Copies a regular file of the OBJ file's folder tree, or of pTree (the
    // one its name was read from), beside it unless one of that name is
    // there already; a warning and false when it cannot, a count for the one
    // warning when the file lies outside the trees. A copy it makes is
    // removed again when the write fails.
    bool CopyTextureFile(char const* pPath, char const* pTree);
    // What "map_Kd" names for a map left where it is: the texture's
    // relative name when it leads from the written file's folder to the
    // map, the path below that folder when the map lies in it, else the
    // path held made absolute. Never a bare name that names no file.
    KString MapReference(char const* pPath, char const* pRelative) const;
    // Forgets the entries and closes the library file.
    void DestroyObjMaterials();

    // The library path of an OBJ path: the file-name part lower-cased, its
    // ".obj" ending (any case) replaced by ".mtl" or, without one, ".mtl"
    // appended; the directory part as it is.
    static KString MaterialLibraryPath(char const* pObjPath);

    int GetObjMaterialCount() const { return static_cast<int>(mEntries.size()); }
    KObjMaterial const* GetObjMaterial(int pIndex) const;

private:
    KVynWriterObj(KVynWriterObj const&) = delete;
    KVynWriterObj& operator=(KVynWriterObj const&) = delete;

    struct KPairHash {
        size_t operator()(std::pair<KVynMaterial*, KVynTexture*> const& pPair) const {
            uintptr_t const a = reinterpret_cast<uintptr_t>(pPair.first);
            uintptr_t const b = reinterpret_cast<uintptr_t>(pPair.second);
            return static_cast<size_t>(a * 31u + (b ^ (b >> 7)));
        }
    };

    void WriteMesh(KVynNode* pNode, KVynMesh* pMesh);
    // The entry's name for a pair, made and written to the library the
    // first time the pair is used.
    KString const& UseObjMaterial(KVynMaterial* pMaterial, KVynTexture* pTexture);
    // A name unique among the entries, through the renaming strategy.
    KString UniqueEntryName(KString const& pName);
    // A name as one line of text: line breaks (which would start a new
    // statement) become '_', with a warning.
    KString LineText(KString const& pName, char const* pWhat);
    // The final file name the library and the texture copies go beside.
    KString FinalFileName() const;
    void DiscardLibrary();
    // The library failed: the message line and the error text name it and
    // the cause.
    void FailLibrary(char const* pWhat, KString const& pPath, char const* pCause);
    // Closes the library file; a close that fails fails the library.
    void CloseLibraryFile();
    // Takes back the texture copies this write made.
    void RemoveCopies();

    // ---- Output, buffered; a failed write is remembered until Write ends.
    void Put(char const* pText, size_t pLength) { mOut.Put(pText, pLength); }
    void Put(char const* pText) { mOut.Put(pText); }
    void Put(KString const& pText) { mOut.Put(pText.ToChars(), pText.GetLen()); }
    void PutInt(int64_t pValue) { mOut.PutInt(pValue); }
    // "%lf": fixed, six decimals, whatever the locale says.
    void PutDouble(double pValue) { mOut.PutDouble(pValue); }
    void PutLibrary(std::string const& pText);

    KVynGeometryWriterOutput mOut;
    FILE* mLibrary;
    KString mFileName;
    // The library's file name as "mtllib" gives it, its final path and the
    // temporary file it is written to until FileClose.
    KString mLibraryName;
    KString mLibraryPath;
    KString mLibraryTemp;
    bool mTriangulate;
    bool mDeform;
    bool mMaterials;
    bool mLibraryFailed;
    // Set by a Write that succeeded: only then may its library replace the
    // old one.
    bool mWritten;
    // Whether an entry already carries the name "default".
    bool mDefaultNamed;
    // A material of the scene named "default" (as the reader names the
    // material of faces without one): it keeps the name, and the writer's
    // own default takes another.
    KVynMaterial* mSceneDefault;
    // Material names whose blanks were written as '_'.
    int64_t mBlankNames;
    KString mFirstBlankName;
    // The OBJ numbers the next "v", "vt" and "vn" lines receive.
    int64_t mNextVertex;
    int64_t mNextTextureVertex;
    int64_t mNextNormal;
    KVynMaterial* mDefaultMaterial;
    KVynGeometryConverter* mConverter;
    std::vector<KObjMaterial*> mEntries;
    std::unordered_map<std::pair<KVynMaterial*, KVynTexture*>, int, KPairHash> mEntryIndex;
    std::unordered_set<std::string> mEntryNames;
    KNumberRenamingStrategy mRenaming;
    // The texture copies of one Write, and those refused for lying outside
    // the written file's tree.
    KVynTextureCopy mTextureCopy;
    // The copies this write made, undone when it fails.
    std::vector<std::string> mCopies;
    // Scratch reused from mesh to mesh.
    std::vector<KVynVector4> mTips;
    std::vector<int64_t> mCornerTexture;
    // The "vt" number written for each UV, unswapped and swapped (0: none).
    std::vector<int64_t> mUVNumbers;
    std::vector<uint8_t> mWritable;
};

}  // namespace vynsdk_400
