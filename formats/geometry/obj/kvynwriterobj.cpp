/*
 * Writes the meshes of a scene as OBJ text and, when some geometry has materials or textures, a
 * material library beside it together with copies of the texture maps. The calls run FileCreate,
 * Write, FileClose: Write first walks the nodes to triangulate them and to find out whether a
 * library is needed, then writes mesh after mesh, adding a library entry the first time a material
 * and texture pair is used. The library grows under a temporary name and takes its real name in
 * FileClose, provided Write succeeded and the OBJ file closed without error. After a failure the
 * temporary library and the maps copied by this writer are removed. Vertex, texture vertex and
 * normal numbers run on from one mesh to the next, because OBJ numbers them through the whole
 * file.
 */
#include "formats/geometry/obj/kvynwriterobj.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "attributes/kvyncolor.h"
#include "attributes/kvyngeometryconverter.h"
#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvyntexture.h"
#include "formats/geometry/common/kvyngeometrywritersupport.h"
#include "formats/geometry/common/kvyntexturecopy.h"
#include "formats/geometry/obj/kstreamoptionsobj.h"
#include "kernel/io/kpath.h"
#include "kernel/math/kvynxmatrix.h"
#include "kernel/strings/kname.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodeattribute.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

namespace {

char const kObjHead[] = "# \n# Dravelon OBJ file\n# Created with Tolvane VYN\n# \n";
char const kLibraryHead[] = "# \n# Dravelon material file\n# Created with Tolvane VYN\n# \n";
char const kDefaultMaterialName[] = "default";

// FormatDouble returns the end of the text it wrote, so the length comes from the pointer
// difference and no terminating zero is needed.
void AppendDouble(std::string& pText, double pValue) {
    char lBuffer[KVynGeometryWriterOutput::kLongestNumber];
    pText.append(lBuffer, static_cast<size_t>(KVynGeometryWriterOutput::FormatDouble(lBuffer, pValue) - lBuffer));
}

void AppendColor(std::string& pText, char const* pKey, KVynColor const& pColor) {
    pText += pKey;
    pText += ' ';
    AppendDouble(pText, pColor.mRed);
    pText += ' ';
    AppendDouble(pText, pColor.mGreen);
    pText += ' ';
    AppendDouble(pText, pColor.mBlue);
    pText += '\n';
}

// A new file made under a temporary name is owner-only: it gets the mode
// (and, where allowed, the owner) of the file it replaces, or the usual mode
// of a new file.
void GiveFinalPermissions(char const* pTemp, char const* pFinal) {
    struct stat lOld;
    if (stat(pFinal, &lOld) == 0) {
        // The mask strips the file type from the mode and keeps the permission bits: 0100644
        // becomes 0644.
        chmod(pTemp, lOld.st_mode & 07777);
        if (chown(pTemp, lOld.st_uid, lOld.st_gid) != 0) {
            // Not ours to give away: the file stays the writer's.
        }
        return;
    }
    // The umask can only be read by setting it, so it is put back at once. With a mask of 022 the
    // new file gets 0666 & ~022 = 0644.
    mode_t const lMask = umask(0);
    umask(lMask);
    chmod(pTemp, 0666 & ~lMask);
}

// The path a replacement must take so that a symbolic link keeps pointing at
// the new file: the link's target when pPath is a link, else pPath.
KString ResolveLink(KString const& pPath) {
    // lstat looks at the link itself, where stat would follow it. If the target cannot be
    // resolved, as with a dangling link, the path is returned as given and the link itself is what
    // gets replaced.
    struct stat lStat;
    if (lstat(pPath, &lStat) != 0 || !S_ISLNK(lStat.st_mode)) return pPath;
    char* lReal = realpath(pPath, nullptr);
    if (!lReal) return pPath;
    KString lResult(lReal);
    // realpath allocates the text when its second argument is null, so it is freed here, after
    // lResult has been built from it.
    free(lReal);
    return lResult;
}

KString DirectoryOf(char const* pPath) {
    KString lDirectory = ExtractDirectoryFromFilePath(pPath);
    // A bare file name has no directory part; "." keeps the paths built from the result in the
    // working directory.
    if (!lDirectory.IsOK() || lDirectory.IsEmpty()) lDirectory = ".";
    return lDirectory;
}

// The path made absolute against the working directory, "." and ".."
// taken out of its text (a ".." above the root stays at the root).
KString AbsolutePath(char const* pPath) {
    if (!pPath || !*pPath) return KString();
    KString const lPath = KFullPathStoppingAtRoot(pPath);
    return lPath.IsOK() ? lPath : KString();
}

// An empty temporary file beside pFinal, named after it.
KString TempBeside(KString const& pFinal) {
    // For "scene.mtl" the prefix is ".scene.mtl~". The file is made in the same directory as
    // pFinal so that the later rename stays within one file system, where it replaces the old file
    // in a single step.
    KString lPrefix(".");
    lPrefix += ExtractFileName(pFinal, true);
    lPrefix += "~";
    return GetTempNameWithSuffix(DirectoryOf(pFinal), lPrefix, ".tmp");
}

}  // namespace

// The three counters start at 1 because OBJ numbers from 1. That leaves 0 free to mean "not
// written" or "none" in WriteMesh.
KVynWriterObj::KVynWriterObj(KVynSdkManager& pManager)
    : KVynWriter(pManager),
      mLibrary(nullptr),
      mTriangulate(false),
      mDeform(false),
      mMaterials(false),
      mLibraryFailed(false),
      mWritten(false),
      mDefaultNamed(false),
      mSceneDefault(nullptr),
      mBlankNames(0),
      mNextVertex(1),
      mNextTextureVertex(1),
      mNextNormal(1),
      mDefaultMaterial(nullptr),
      mConverter(nullptr) {}

KVynWriterObj::~KVynWriterObj() {
    // Closed without a successful write: its copies go.
    if (!mWritten) RemoveCopies();
    // If Write succeeded and the caller did not close the file, this call still puts the library
    // in place, as mWritten is true until FileClose resets it.
    FileClose();
    DestroyObjMaterials();
    DiscardLibrary();
}

// A file that is still open is closed first, which also settles its library and copies. mWritten
// stays false until Write has run to its end, so closing right after this call keeps no library.
bool KVynWriterObj::FileCreate(char const* pName) {
    if (mOut.IsOpen()) FileClose();
    if (pName && *pName) KEnsureDirectoryExistance(pName);
    if (!mOut.Open(pName)) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    mFileName = pName;
    mWritten = false;
    return true;
}

// The OBJ file is closed first, because the library may replace an existing one only when the file
// that refers to it is complete. The result is false if either of them could not be finished.
// Members that belong to this one file are reset at the end, so the writer can take another.
bool KVynWriterObj::FileClose() {
    bool lClosed = mOut.Close();
    // Closing the stream flushes it and may set mLibraryFailed, so it has to come before that flag
    // is tested below.
    CloseLibraryFile();
    if (!mLibraryTemp.IsEmpty()) {
        if (lClosed && mWritten && mLibraryFailed) {
            lClosed = false;
        } else if (lClosed && mWritten) {
            // Permissions are set while the file still has its temporary name, so the library
            // appears under its real name with its final mode.
            GiveFinalPermissions(mLibraryTemp, mLibraryPath);
            if (rename(mLibraryTemp, mLibraryPath) == 0) {
                // The temporary name no longer exists after the rename; emptying it leaves
                // DiscardLibrary nothing to remove.
                mLibraryTemp.Empty();
            } else {
                FailLibrary("Unable to put material library", mLibraryPath, strerror(errno));
                lClosed = false;
            }
        }
        DiscardLibrary();
    }
    // The maps copied for a file that is not there go with it.
    if (!lClosed || !mWritten) RemoveCopies();
    // After a good write the maps stay on disk and are merely forgotten, so that a later failure
    // of this writer does not delete them.
    mCopies.clear();
    mFileName.Empty();
    mLibraryFailed = false;
    mWritten = false;
    return lClosed;
}

// Can be called in any state: a null stream and an empty name are skipped, and both are reset, so
// a second call does nothing. The stream is closed before its file is removed.
void KVynWriterObj::DiscardLibrary() {
    if (mLibrary) {
        fclose(mLibrary);
        mLibrary = nullptr;
    }
    if (!mLibraryTemp.IsEmpty()) remove(mLibraryTemp);
    mLibraryTemp.Empty();
}

// The same text goes to the message log and to the error object. The flag set here stops
// PutLibrary and makes Write or FileClose return false.
void KVynWriterObj::FailLibrary(char const* pWhat, KString const& pPath, char const* pCause) {
    KString lText(pWhat);
    lText += " \"";
    lText += pPath;
    lText += "\": ";
    lText += pCause;
    mMessage += lText;
    mMessage += ".\n";
    mError.SetLastError(eFileNotCreated, lText);
    mLibraryFailed = true;
}

void KVynWriterObj::RemoveCopies() {
    for (std::string const& lCopy : mCopies) remove(lCopy.c_str());
    mCopies.clear();
}

bool KVynWriterObj::IsFileOpen() { return mOut.IsOpen(); }

KStreamOptions* KVynWriterObj::GetWriteOptions() { return KStreamOptionsObjCreate(); }

// The target name, when one is set, wins over the name that was opened. The library and the copied
// maps are placed and named after this path.
KString KVynWriterObj::FinalFileName() const {
    char const* lTarget = GetTargetFileName();
    return lTarget && *lTarget ? KString(lTarget) : mFileName;
}

KVynWriterObj::KObjMaterial const* KVynWriterObj::GetObjMaterial(int pIndex) const {
    return pIndex >= 0 && pIndex < GetObjMaterialCount() ? mEntries[static_cast<size_t>(pIndex)] : nullptr;
}

// Changes the scene as well as reading it: InitNodes may triangulate geometry, and WriteMesh
// stores deformed points and normals in the meshes. On failure the copied maps are removed and
// mWritten stays false, so FileClose will discard the library.
bool KVynWriterObj::Write(KVynScene& pScene, KStreamOptions* pOptions) {
    if (!KVynStartGeometryWrite(pOptions, KStreamOptionsObj::StaticClassId(), mOut.IsOpen(), mError, mTriangulate,
                                mDeform))
        return false;
    mWritten = false;
    KVynNode* lRoot = pScene.GetRootNode();
    if (!lRoot) {
        mError.SetLastErrorID(eUnidentifiedError);
        return false;
    }

    mMaterials = false;
    mSceneDefault = nullptr;
    mBlankNames = 0;
    mFirstBlankName.Empty();
    // A second Write on the same open file drops the maps copied by the first.
    RemoveCopies();
    // Has to run before anything is written: it decides mMaterials, on which the "mtllib" line
    // depends, and finds mSceneDefault.
    InitNodes(lRoot);
    KVynWarnUnwrittenSurfaces(mMessage, lRoot);
    // One less than sizeof, so the terminating zero of the array is not written.
    Put(kObjHead, sizeof(kObjHead) - 1);

    // This also closes a library stream left from before, so it must come ahead of InitMtlLib,
    // which opens the new one.
    DestroyObjMaterials();
    mRenaming.Clear();
    mEntryNames.clear();
    if (mMaterials) {
        // Without its library the file would name materials and maps that
        // are nowhere: the write fails, before any map is copied.
        if (!InitMtlLib()) return false;
        Put("mtllib ");
        Put(LineText(mLibraryName, "material library"));
        Put("\n\n");
        // Its entry is always "default"; a material of that name is renamed.
        KName lName(kDefaultMaterialName);
        // Passing the name through mRenaming first makes it known there before any scene material
        // comes along. mEntryNames holds it too, as the list UniqueEntryName checks against.
        mRenaming.Rename(lName);
        mEntryNames.insert(kDefaultMaterialName);
        mDefaultNamed = false;
        // Exists just for this write, as the stand-by for polygons without a material, and is
        // destroyed once the nodes are written. It remains null in a file without materials, which
        // makes the usemtl helper in WriteMesh do nothing.
        mDefaultMaterial = mManager.CreateKVynMaterial(kDefaultMaterialName);
    }

    mTextureCopy.Reset(FinalFileName(), pScene.GetSourceFileName());
    WriteNode(lRoot, true);
    mTextureCopy.AppendRefusedWarning(mMessage, "Texture files", "not copied, kept as references", ".\n");
    if (mBlankNames > 0) {
        mMessage += "Material names written with '_' for their blanks: ";
        mMessage += std::to_string(mBlankNames).c_str();
        mMessage += " (the first \"";
        mMessage += mFirstBlankName;
        mMessage += "\")\n";
    }

    if (mDefaultMaterial) mManager.DestroyKVynMaterial(mDefaultMaterial);
    mDefaultMaterial = nullptr;
    // Closes the library stream, so an error that shows up at that point is already in
    // mLibraryFailed when the test below looks at it.
    DestroyObjMaterials();

    bool const lFinished = mOut.Finish();
    if (!lFinished || mLibraryFailed) {
        // A library failure has set its own text.
        if (!lFinished) mError.SetLastErrorID(eOutOfDiskSpace);
        RemoveCopies();
        return false;
    }
    // The one place that sets the flag. FileClose keeps the library and the copies only if it is
    // true.
    mWritten = true;
    return true;
}

bool KVynWriterObj::InitNodes(KVynNode* pNode) {
    if (!pNode) return false;
    KVynWalkNodes(pNode, true, [&](KVynNode* pEach) {
        if (IsGeometryNode(pEach)) {
            // Triangulation comes before the material check, so that the check sees the geometry
            // the node will be written with.
            TriangulateGeometry(pEach);
            CheckMaterials(pEach);
        }
    });
    // The converter is handed to TriangulateGeometry for each node and shared between them, then
    // destroyed once after the walk.
    if (mConverter) mManager.DestroyKVynGeometryConverter(mConverter);
    mConverter = nullptr;
    return true;
}

// NURBS and patches are accepted here for conversion and for the material check. WriteNode writes
// meshes alone, so such a node reaches the file only if it has become a mesh by then.
bool KVynWriterObj::IsGeometryNode(KVynNode* pNode) {
    KVynNodeAttribute* lAttribute = pNode ? pNode->GetNodeAttribute() : nullptr;
    if (!lAttribute) return false;
    KVynNodeAttribute::EAttributeType const lType = lAttribute->GetAttributeType();
    return lType == KVynNodeAttribute::eMesh || lType == KVynNodeAttribute::eNurb ||
           lType == KVynNodeAttribute::ePatch;
}

bool KVynWriterObj::TriangulateGeometry(KVynNode* pNode) {
    return KVynTriangulateForWriting(mManager, pNode, mTriangulate, mConverter);
}

// Called once per geometry node; it can switch mMaterials on but not off, so one node with a
// material or texture is enough. The reset is in Write.
void KVynWriterObj::CheckMaterials(KVynNode* pNode) {
    KVynGeometry* lGeometry = pNode ? pNode->GetGeometry() : nullptr;
    if (!lGeometry) return;
    int const lCount = lGeometry->GetMaterialCount(0);
    if (lCount > 0 || lGeometry->GetTextureCount(0) > 0) mMaterials = true;
    // The first material named "default", ignoring its namespace, is kept and ends the search for
    // the later nodes too.
    for (int i = 0; !mSceneDefault && i < lCount; ++i) {
        KVynMaterial* lMaterial = lGeometry->GetMaterial(i, 0);
        if (lMaterial && lMaterial->GetNameWithoutNameSpacePrefix() == kDefaultMaterialName) mSceneDefault = lMaterial;
    }
}

// The file name is lower-cased and its ".obj" ending replaced, while the directory keeps its case:
// "Out/Scene.OBJ" gives "Out/scene.mtl". Another ending stays in place, so "part.v2" gives
// "part.v2.mtl". Both kinds of slash count as separators.
KString KVynWriterObj::MaterialLibraryPath(char const* pObjPath) {
    KString const lPath(pObjPath ? pObjPath : "");
    char const* lText = lPath.ToChars();
    size_t lNameStart = 0;
    for (size_t i = 0; lText[i]; ++i)
        if (lText[i] == '/' || lText[i] == '\\') lNameStart = i + 1;
    KString lName = KString(lText + lNameStart).Lower();
    unsigned const lLength = lName.GetLen();
    if (lLength >= 4 && strcmp(lName.ToChars() + lLength - 4, ".obj") == 0) lName = lName.Left(lLength - 4);
    lName += ".mtl";
    KString lResult(lText, static_cast<unsigned>(lNameStart));
    lResult += lName;
    return lResult;
}

// Opens the library under a temporary name and writes its heading. On false no library stream or
// temporary file remains and the error is already reported.
bool KVynWriterObj::InitMtlLib() {
    DiscardLibrary();
    KString const lPath = MaterialLibraryPath(FinalFileName());
    mLibraryName = ExtractFileName(lPath, true);
    // mLibraryName keeps the name as seen beside the OBJ file, for the "mtllib" line, whereas this
    // path follows a link so that the rename replaces its target and not the link.
    mLibraryPath = ResolveLink(lPath);
    mLibraryFailed = false;
    // What stands under the library's name must be a file the library can
    // replace; a folder there would only be found when the file closes.
    struct stat lStat;
    if (stat(mLibraryPath, &lStat) == 0 && !S_ISREG(lStat.st_mode)) {
        FailLibrary("Unable to create material library", lPath,
                    S_ISDIR(lStat.st_mode) ? "a folder stands under its name" : "something not a file stands under its name");
        return false;
    }
    // Cleared so that a failure without a system error can be told apart below: errno is then
    // still 0 and the fixed text is used.
    errno = 0;
    KString const lTemp = TempBeside(mLibraryPath);
    if (lTemp.IsOK() && !lTemp.IsEmpty()) {
        // Recorded before fopen, so that DiscardLibrary removes the file even when it cannot be
        // opened.
        mLibraryTemp = lTemp;
        mLibrary = fopen(lTemp, "w");
    }
    if (!mLibrary) {
        // Saved first, because the fclose and remove calls in DiscardLibrary may overwrite errno.
        int const lError = errno;
        DiscardLibrary();
        FailLibrary("Unable to create material library", lPath, lError ? strerror(lError) : "no temporary file beside it");
        return false;
    }
    PutLibrary(kLibraryHead);
    return true;
}

// After the first failure nothing more is written, so a full disk is reported once and not for
// every entry. The output is buffered, so some errors appear only in CloseLibraryFile.
void KVynWriterObj::PutLibrary(std::string const& pText) {
    if (!mLibrary || mLibraryFailed) return;
    if (fwrite(pText.data(), 1, pText.size(), mLibrary) != pText.size())
        FailLibrary("Unable to write material library", mLibraryPath, strerror(errno));
}

void KVynWriterObj::CloseLibraryFile() {
    if (!mLibrary) return;
    bool const lClosed = fclose(mLibrary) == 0;
    // After fclose the stream is gone whether or not the call succeeded, so the pointer is cleared
    // in both cases.
    mLibrary = nullptr;
    if (!lClosed && !mLibraryFailed) FailLibrary("Unable to write material library", mLibraryPath, strerror(errno));
}

// Deletes the entries and closes the stream but leaves the temporary file, which FileClose still
// has to rename or remove.
void KVynWriterObj::DestroyObjMaterials() {
    for (KObjMaterial* lEntry : mEntries) delete lEntry;
    mEntries.clear();
    mEntryIndex.clear();
    CloseLibraryFile();
}

// The key is the pair of pointers: one material used with two textures makes two entries, and a
// null texture is a key like any other.
int KVynWriterObj::FindObjMaterial(KVynMaterial* pMaterial, KVynTexture* pTexture) {
    auto const lFound = mEntryIndex.find(std::make_pair(pMaterial, pTexture));
    return lFound == mEntryIndex.end() ? -1 : lFound->second;
}

KString KVynWriterObj::LineText(KString const& pName, char const* pWhat) {
    return KVynOneLineName(pName, pWhat, &mMessage);
}

// mEntryNames has the last word: the loop ends only on a name it does not hold, and that name is
// added before returning, so no two entries of a file share a name.
KString KVynWriterObj::UniqueEntryName(KString const& pName) {
    KName lName(pName.ToChars());
    mRenaming.Rename(lName);
    std::string lCandidate = lName.GetCurrentName();
    // The strategy does not record the names it makes: a name it made may
    // still be taken by an entry named so from the start.
    while (mEntryNames.count(lCandidate)) {
        KName lNext(lCandidate.c_str());
        if (!mRenaming.Rename(lNext)) mRenaming.Rename(lNext);
        lCandidate = lNext.GetCurrentName();
    }
    mEntryNames.insert(lCandidate);
    return KString(lCandidate.c_str());
}

// The first use of a pair creates the entry and writes it to the library; later uses return the
// same name. pMaterial must not be null. The returned reference stays valid while further entries
// are added, since mEntries holds pointers, and ends with DestroyObjMaterials.
KString const& KVynWriterObj::UseObjMaterial(KVynMaterial* pMaterial, KVynTexture* pTexture) {
    int lIndex = FindObjMaterial(pMaterial, pTexture);
    if (lIndex < 0) {
        KString lName;
        // If the scene has its own "default" material, that one gets the plain name and the
        // writer's stand-by takes a renamed form of it. Otherwise the stand-by gets the plain
        // name.
        KVynMaterial* const lOwner = mSceneDefault ? mSceneDefault : mDefaultMaterial;
        if (pMaterial == lOwner && !mDefaultNamed) {
            // Reserved for the first entry of the scene's "default" or else
            // the writer's own; another texture gets a name of its own.
            lName = kDefaultMaterialName;
            mDefaultNamed = true;
        } else if (pMaterial == mDefaultMaterial) {
            lName = UniqueEntryName(KString(kDefaultMaterialName));
        } else {
            // Readers of the format take a name to its first blank: every
            // blank becomes '_' (counted), so none is cut short.
            lName = LineText(pMaterial->GetNameWithoutNameSpacePrefix(), "material");
            bool lMended = false;
            for (char* c = lName.GetBuffer(); c && *c; ++c) {
                if (*c == ' ' || *c == '\t') {
                    *c = '_';
                    lMended = true;
                }
            }
            // Counted once per entry, not per blank: "old red paint" adds one. The original name
            // of the first case is kept for the message in Write.
            if (lMended && mBlankNames++ == 0) mFirstBlankName = pMaterial->GetNameWithoutNameSpacePrefix();
            // Made unique after the blanks are replaced, because "red paint" and "red_paint"
            // become the same text only then.
            lName = UniqueEntryName(lName);
        }
        // The size before the push_back is the index of the new entry.
        lIndex = static_cast<int>(mEntries.size());
        mEntries.push_back(new KObjMaterial(lName, pMaterial, pTexture));
        mEntryIndex.emplace(std::make_pair(pMaterial, pTexture), lIndex);
        WriteMaterial(lName, pMaterial, pTexture);
    }
    return mEntries[static_cast<size_t>(lIndex)]->mName;
}

// Builds the whole entry in memory and passes it on in one piece. A true result means the entry
// was composed; whether it could be written shows in mLibraryFailed.
bool KVynWriterObj::WriteMaterial(char const* pName, KVynMaterial* pMaterial, KVynTexture* pTexture) {
    if (!mLibrary || !pMaterial) return false;
    std::string lText = "\nnewmtl ";
    lText += pName ? pName : "";
    lText += '\n';
    // A texture of another use gets no "map_Kd" line, though the pair still has its own entry.
    if (pTexture && pTexture->GetTextureUse() == KVynTexture::eStandard) {
        char const* lFile = pTexture->GetFileName();
        if (lFile && *lFile) {
            bool const lBeside = CopyTextureFile(lFile, pTexture->GetAdmittedFolder());
            KString const lName = ExtractFileName(lFile, true);
            if (!lName.IsEmpty()) {
                // Beside the file, by its name; else where it lies.
                lText += "map_Kd ";
                lText += LineText(lBeside ? lName : MapReference(lFile, pTexture->GetRelativeFileName()),
                                  "texture file")
                             .ToChars();
                lText += '\n';
            }
        }
    }
    AppendColor(lText, "Ka", pMaterial->GetAmbient());
    AppendColor(lText, "Kd", pMaterial->GetDiffuse());
    AppendColor(lText, "Ks", pMaterial->GetSpecular());
    lText += "illum 2\nNs ";
    // The exponent is written at 100 times the stored shininess: 0.2 becomes 20.
    AppendDouble(lText, pMaterial->GetShininess() * 100.0);
    lText += "\nd ";
    AppendDouble(lText, pMaterial->GetOpacity());
    lText += '\n';
    PutLibrary(lText);
    return true;
}

bool KVynWriterObj::CopyTextureFile(char const* pPath, char const* pTree) {
    // The place where the copy is expected: the map's file name in the folder of the final OBJ
    // file.
    KString const lTarget = MakeFullPath(DirectoryOf(FinalFileName()), ExtractFileName(pPath ? pPath : "", true));
    struct stat lStat;
    // Looked up before the copy, because afterwards a new file cannot be told from one that was
    // there already. lstat lets a dangling link count as present, and a path that could not be
    // built counts as present too, so neither leads to a removal later.
    bool const lThere = !lTarget.IsOK() || lstat(lTarget, &lStat) == 0;
    bool const lCopied = mTextureCopy.Copy(pPath, pTree, mMessage);
    // Recorded for removal only if the place was empty before and is filled now, so files the user
    // already had are not deleted by RemoveCopies.
    if (lCopied && !lThere && lstat(lTarget, &lStat) == 0) mCopies.push_back(lTarget.ToChars());
    return lCopied;
}

// Three forms are tried in turn: the texture's own relative path if it leads from the output
// folder to the same file, then the part of the path below that folder, then the absolute path.
// With the folder "/out", the map "/out/tex/a.png" becomes "tex/a.png". A path that cannot be made
// absolute is returned as given.
KString KVynWriterObj::MapReference(char const* pPath, char const* pRelative) const {
    KString const lHeld = AbsolutePath(pPath);
    if (!lHeld.IsOK() || lHeld.IsEmpty()) return KString(pPath);
    std::string const lFolder = AbsolutePath(DirectoryOf(FinalFileName())).ToChars();
    struct stat lMap, lThere;
    // Device and inode numbers are compared instead of text, so different spellings or links still
    // count as one file.
    if (pRelative && *pRelative && GetIsRelativePath(pRelative) && stat(lHeld, &lMap) == 0 &&
        stat(MakeFullPath(lFolder.c_str(), pRelative), &lThere) == 0 && lMap.st_dev == lThere.st_dev &&
        lMap.st_ino == lThere.st_ino)
        return KString(pRelative);
    std::string const lPath = lHeld.ToChars();
    // The character after the folder's length must be a slash; otherwise "/out2/a.png" would pass
    // as lying inside "/out". The length test on the folder leaves out the root "/", for which
    // that slash test does not fit.
    if (lFolder.size() > 1 && lPath.size() > lFolder.size() + 1 && lPath.compare(0, lFolder.size(), lFolder) == 0 &&
        lPath[lFolder.size()] == '/')
        return KString(lPath.c_str() + lFolder.size() + 1);
    return lHeld;
}

void KVynWriterObj::WriteNode(KVynNode* pNode, bool pRecursive) {
    KVynWalkNodes(pNode, pRecursive, [&](KVynNode* pEach) {
        KVynNodeAttribute* lAttribute = pEach->GetNodeAttribute();
        if (lAttribute && lAttribute->GetAttributeType() == KVynNodeAttribute::eMesh)
            WriteMesh(pEach, static_cast<KVynMesh*>(lAttribute));
    });
}

// Writes one mesh in a fixed order: group name, points, texture vertices, normals, then faces with
// their "usemtl" lines. The numbers used in the faces rely on the earlier passes having gone
// through the same polygons in the same order.
void KVynWriterObj::WriteMesh(KVynNode* pNode, KVynMesh* pMesh) {
    int const lPointCount = pMesh->GetControlPointsCount();
    KVynVector4* const lPoints = pMesh->GetControlPoints();
    int const lPolygonCount = pMesh->GetPolygonCount();
    int const lVertexCount = pMesh->GetPolygonVertexCount();
    int const* const lVertices = pMesh->GetPolygonVertices();
    int const lMaterialCount = pMesh->GetMaterialCount(0);
    int const lTextureCount = pMesh->GetTextureCount(0);
    KVynMesh::EMappingType const lMaterialMapping = pMesh->GetMaterialMappingType();
    KVynMesh::EMappingType const lTextureMapping = pMesh->GetTextureMappingType();
    KVynMesh::EMappingType const lUVMapping = pMesh->GetTextureUVMappingType();

    KVynLayer* const lLayer = pMesh->GetLayer(0);
    KVynLayerElementMaterial* const lMaterialElement = lLayer ? lLayer->GetMaterials() : nullptr;
    KVynLayerElementTexture* const lTextureElement = lLayer ? lLayer->GetTextures() : nullptr;
    KVynLayerElementUV* const lUVElement = lLayer ? lLayer->GetUVs() : nullptr;
    KVynLayerElementNormal* const lNormalElement = lLayer ? lLayer->GetNormals() : nullptr;
    int const* const lMaterialIndexes = lMaterialElement ? lMaterialElement->indexArray.GetArray() : nullptr;
    int const lMaterialIndexCount = lMaterialElement ? lMaterialElement->indexArray.GetCount() : 0;
    int const* const lTextureIndexes = lTextureElement ? lTextureElement->indexArray.GetArray() : nullptr;
    int const lTextureIndexCount = lTextureElement ? lTextureElement->indexArray.GetCount() : 0;
    KVynVector2 const* const lUVs = pMesh->GetTextureUV();
    // Without a UV array the count is 0, which switches off the texture vertices and the texture
    // numbers in the faces.
    int const lUVCount = lUVs ? pMesh->GetTextureUVCount() : 0;
    int const* const lUVIndexes = lUVElement ? lUVElement->indexArray.GetArray() : nullptr;
    int const lUVIndexCount = lUVElement ? lUVElement->indexArray.GetCount() : 0;

    // Normals one per control point, or (mapped by polygon vertex) one per
    // corner; an element too short for either counts as none.
    KVynVector4* const lNormals = lNormalElement && lNormalElement->directArray.GetCount() > 0
                                      ? lNormalElement->directArray.GetArray()
                                      : nullptr;
    int const lNormalCount = lNormals ? lNormalElement->directArray.GetCount() : 0;
    bool const lCornerNormals = lNormals && lNormalElement->mappingMode == KVynLayerElement::kByPolygonVertex &&
                                (lNormalElement->referenceMode != KVynLayerElement::kDirect ||
                                 lNormalCount >= lVertexCount);
    // Any mapping other than by polygon vertex is read as one normal per control point, straight
    // from the direct array. This excludes lCornerNormals, so at most one of the two is true.
    bool const lPointNormals = lNormals && lNormalElement->mappingMode != KVynLayerElement::kByPolygonVertex &&
                               lPointCount > 0 && lNormalCount >= lPointCount;
    int const* const lNormalIndexes =
        lCornerNormals && lNormalElement->referenceMode != KVynLayerElement::kDirect
            ? lNormalElement->indexArray.GetArray()
            : nullptr;
    int const lNormalIndexCount = lNormalIndexes ? lNormalElement->indexArray.GetCount() : 0;
    // The normal of the corner at polygon-vertex position k; null for none.
    auto lCornerNormal = [&](int k) -> KVynVector4 const* {
        // In direct mode the position itself is the index; otherwise it is looked up, and a
        // position past the end of the index array gives -1 and so null.
        int lIndex = k;
        if (lNormalIndexes) lIndex = k < lNormalIndexCount ? lNormalIndexes[k] : -1;
        return lIndex >= 0 && lIndex < lNormalCount ? &lNormals[lIndex] : nullptr;
    };

    // Kept before anything is written, these turn the mesh's own zero-based indexes into file
    // numbers. After a first mesh of 8 points the base is 9, so point 0 of the next mesh is vertex
    // 9.
    int64_t const lVertexBase = mNextVertex;
    int64_t const lTextureBase = mNextTextureVertex;
    int64_t const lNormalBase = mNextNormal;

    KVynXMatrix const lGlobal(pNode->GetGlobalT(KVynNode::kSourcePivotSet, false),
                              pNode->GetGlobalR(KVynNode::kSourcePivotSet, false),
                              pNode->GetGlobalS(KVynNode::kSourcePivotSet, false));
    // The inverse transpose keeps normals perpendicular under uneven scaling. With x doubled, the
    // surface direction (1,-1,0) becomes (2,-1,0) and the normal (1,1,0) becomes (0.5,1,0); their
    // dot product is 1 - 1 = 0, as before.
    KVynXMatrix const lNormalMatrix = lGlobal.Inverse().Transpose();

    // Polygons that can be written: at least 3 corners, each naming a point
    // of the mesh.
    mWritable.assign(static_cast<size_t>(lPolygonCount > 0 ? lPolygonCount : 0), 0);
    int lSkipped = 0;
    for (int p = 0; p < lPolygonCount; ++p) {
        int const lFirst = pMesh->GetPolygonVertexIndex(p);
        int const lSize = pMesh->GetPolygonSize(p);
        // The end of the polygon is tested with a subtraction, so a huge lFirst cannot overflow a
        // sum with lSize.
        bool lWritable = lPoints && lVertices && lSize >= 3 && lFirst >= 0 && lFirst <= lVertexCount - lSize;
        for (int v = 0; lWritable && v < lSize; ++v) {
            int const lPoint = lVertices[lFirst + v];
            lWritable = lPoint >= 0 && lPoint < lPointCount;
        }
        // Decided once and used by the texture, normal and face passes. If they disagreed on a
        // polygon, the normal numbers of all later corners would be shifted.
        mWritable[static_cast<size_t>(p)] = lWritable ? 1 : 0;
        if (!lWritable) ++lSkipped;
    }

    KString const lName = LineText(pNode->GetNameWithoutNameSpacePrefix(), "node");
    KVynWarnSkippedPolygons(mMessage, lName, lSkipped);
    Put("g ");
    Put(lName);
    Put("\n");

    // Deformation works on the mesh's own points and, through their tips,
    // on its normals. Shapes carry no normals: a shape moves each tip with
    // its point (mixing the tips toward the shape's points would shrink the
    // normals, to nothing at full weight). Links turn the tips with the
    // points.
    if (mDeform && lPoints) {
        if (pMesh->GetShapeCount() > 0) ComputeShapeDeformation(pNode, pMesh, lPoints);
        if (pMesh->GetLinkCount() > 0) {
            if (lPointNormals) {
                // The tips must be taken before the link deformation below moves lPoints. The
                // point (1,0,0) with normal (0,0,1) has its tip at (1,0,1); a quarter turn about x
                // leaves the point and takes the tip to (1,-1,0), so the new normal is (0,-1,0).
                mTips.resize(static_cast<size_t>(lPointCount));
                for (int i = 0; i < lPointCount; ++i) mTips[static_cast<size_t>(i)] = lPoints[i] + lNormals[i];
            }
            KVynXMatrix lMeshGlobal(lGlobal);
            ComputeLinkDeformation(lMeshGlobal, pMesh, lPoints);
            if (lPointNormals) {
                ComputeLinkDeformation(lMeshGlobal, pMesh, mTips.data());
                for (int i = 0; i < lPointCount; ++i) {
                    // The subtraction also changes the fourth component, so the old value is kept
                    // and put back.
                    double const lW = lNormals[i][3];
                    lNormals[i] = mTips[static_cast<size_t>(i)] - lPoints[i];
                    lNormals[i][3] = lW;
                }
            }
        }
    }

    // One "v" or "vn" line: the key and the first three coordinates.
    auto lPutXYZ = [&](char const* pKey, KVynVector4 const& pValue) {
        Put(pKey);
        PutDouble(pValue[0]);
        Put(" ");
        PutDouble(pValue[1]);
        Put(" ");
        PutDouble(pValue[2]);
        Put("\n");
    };
    // Colours by control point travel on the "v" lines ("v x y z r g b").
    KVynLayerElementVertexColor* const lColorElement = lLayer ? lLayer->GetVertexColors() : nullptr;
    bool const lPointColors = lColorElement && lColorElement->mappingMode == KVynLayerElement::kByVertice &&
                              lColorElement->referenceMode == KVynLayerElement::kDirect &&
                              lColorElement->directArray.GetCount() >= lPointCount;
    for (int i = 0; i < lPointCount && lPoints; ++i) {
        // Points are written in global space, since the file carries no node transform.
        KVynVector4 const lPoint = lGlobal.MultT(lPoints[i]);
        if (!lPointColors) {
            lPutXYZ("v ", lPoint);
            continue;
        }
        Put("v ");
        PutDouble(lPoint[0]);
        Put(" ");
        PutDouble(lPoint[1]);
        Put(" ");
        PutDouble(lPoint[2]);
        KVynColor const& lColor = lColorElement->directArray[i];
        double const lRGB[3] = {lColor.mRed, lColor.mGreen, lColor.mBlue};
        for (double lValue : lRGB) {
            Put(" ");
            PutDouble(lValue);
        }
        Put("\n");
    }
    // Advances by what was written: a mesh without points puts out no "v" lines, and its polygons
    // have been marked unwritable.
    if (lPoints) mNextVertex += lPointCount;

    auto lTextureAt = [&](int pIndex) -> KVynTexture* {
        return pIndex >= 0 && pIndex < lTextureCount ? pMesh->GetTexture(pIndex, 0) : nullptr;
    };
    auto lPutUV = [&](KVynVector2 const& pUV, bool pSwap) {
        Put("vt ");
        PutDouble(pSwap ? pUV[1] : pUV[0]);
        Put(" ");
        PutDouble(pSwap ? pUV[0] : pUV[1]);
        Put("\n");
    };
    // The UV index of one corner; -1 for none.
    auto lCornerUV = [&](int pPoint, int pPosition) -> int {
        // A mapping other than by control point or polygon vertex leaves -1, as does an index
        // outside the UVs; the face then has no texture number there.
        int lIndex = -1;
        if (lUVMapping == KVynMesh::kMeshByControlPoint)
            lIndex = pPoint;
        else if (lUVMapping == KVynMesh::kMeshByPolygonVertex)
            lIndex = lUVIndexes && pPosition < lUVIndexCount ? lUVIndexes[pPosition] : -1;
        return lIndex >= 0 && lIndex < lUVCount ? lIndex : -1;
    };

    // Textures mapped by polygon may swap the UVs of some polygons: one
    // texture vertex per UV and swap that the corners use, numbered in the
    // order first used, so UVs shared between corners stay shared.
    bool const lCornerTextures = lUVCount > 0 && lTextureCount > 0 && lTextureMapping == KVynMesh::kMeshByPolygon;
    if (lCornerTextures) {
        mCornerTexture.assign(static_cast<size_t>(lVertexCount), 0);
        // Two places per UV, 2i for plain and 2i + 1 for swapped: UV 5 uses 10 and 11. A value of
        // 0 means not written yet, which works because file numbers start at 1.
        mUVNumbers.assign(2 * static_cast<size_t>(lUVCount), 0);
        for (int p = 0; p < lPolygonCount; ++p) {
            if (!mWritable[static_cast<size_t>(p)]) continue;
            int const lFirst = pMesh->GetPolygonVertexIndex(p);
            int const lSize = pMesh->GetPolygonSize(p);
            KVynTexture* const lTexture =
                lTextureIndexes && p < lTextureIndexCount ? lTextureAt(lTextureIndexes[p]) : nullptr;
            bool const lSwap = lTexture && lTexture->GetSwapUV();
            // Matters for the other UV mappings: the index then stays at 0 and the corners use the
            // first UV.
            int lPrevious = 0;
            for (int v = 0; v < lSize; ++v) {
                int lIndex = lPrevious;
                if (lUVMapping == KVynMesh::kMeshByControlPoint || lUVMapping == KVynMesh::kMeshByPolygonVertex)
                    lIndex = lCornerUV(lVertices[lFirst + v], lFirst + v);
                lPrevious = lIndex;
                // The corner keeps the 0 from the assign above, which the face loop reads as
                // having no texture vertex.
                if (lIndex < 0 || lIndex >= lUVCount) continue;
                int64_t& lNumber = mUVNumbers[2 * static_cast<size_t>(lIndex) + (lSwap ? 1 : 0)];
                if (lNumber == 0) {
                    lPutUV(lUVs[lIndex], lSwap);
                    lNumber = mNextTextureVertex++;
                }
                mCornerTexture[static_cast<size_t>(lFirst + v)] = lNumber;
            }
        }
    } else if (lUVCount > 0) {
        // Here one swap setting holds for the whole mesh, taken from the last texture; without
        // textures the index is -1, the lookup gives null and nothing is swapped. All UVs are
        // written in order, so a corner's number is lTextureBase plus its index.
        KVynTexture* const lLast = lTextureAt(lTextureCount - 1);
        bool const lSwap = lLast && lLast->GetSwapUV();
        for (int i = 0; i < lUVCount; ++i) lPutUV(lUVs[i], lSwap);
        mNextTextureVertex += lUVCount;
    }

    if (lPointNormals) {
        for (int i = 0; i < lPointCount; ++i) {
            KVynVector4 n = lNormalMatrix.MultT(lNormals[i]);
            // The matrix may change the length of a normal, so it is brought back to unit length
            // after the multiplication.
            n.Normalize();
            lPutXYZ("vn ", n);
        }
        mNextNormal += lPointCount;
    }
    // Corner normals: one "vn" per written corner, numbered in that order.
    int64_t lNextCornerNormal = lNormalBase;
    if (lCornerNormals) {
        for (int p = 0; p < lPolygonCount; ++p) {
            if (!mWritable[static_cast<size_t>(p)]) continue;
            int const lFirst = pMesh->GetPolygonVertexIndex(p);
            int const lSize = pMesh->GetPolygonSize(p);
            for (int v = 0; v < lSize; ++v) {
                KVynVector4 const* lNormal = lCornerNormal(lFirst + v);
                // A corner without a normal still gets a "vn" line. Leaving it out would shift the
                // numbers of the corners after it, as the face loop simply counts on.
                KVynVector4 n = lNormal ? lNormalMatrix.MultT(*lNormal) : KVynVector4(0, 0, 0, 0);
                n.Normalize();
                lPutXYZ("vn ", n);
                ++mNextNormal;
            }
        }
    }

    // One material for the whole mesh, or one per polygon.
    bool const lHasMaterials = lMaterialCount > 0 || lTextureCount > 0;
    // A kind the mesh does not have cannot vary by polygon, so its absence counts as the same for
    // the whole mesh.
    bool const lAllAsOne = (lMaterialCount == 0 || lMaterialMapping == KVynMesh::kMeshAllSame) &&
                           (lTextureCount == 0 || lTextureMapping == KVynMesh::kMeshAllSame);
    auto lMaterialAt = [&](int pIndex) -> KVynMaterial* {
        KVynMaterial* lMaterial =
            pIndex >= 0 && pIndex < lMaterialCount ? pMesh->GetMaterial(pIndex, 0) : nullptr;
        // A missing or out-of-range material falls back to the writer's own default material.
        return lMaterial ? lMaterial : mDefaultMaterial;
    };
    auto lUse = [&](KVynMaterial* pMaterial, KVynTexture* pTexture) {
        if (!pMaterial) return;
        Put("usemtl ");
        Put(UseObjMaterial(pMaterial, pTexture));
        Put("\n");
    };
    if (lHasMaterials && lAllAsOne) {
        lUse(lMaterialAt(lMaterialCount - 1), lTextureAt(lTextureCount - 1));
    } else if (!lHasMaterials && mMaterials) {
        // In a file with materials the last "usemtl" stays in force, so a plain mesh has to name
        // the default or it would take on the material of the mesh before it.
        lUse(mDefaultMaterial, nullptr);
    }
    bool const lPerPolygon = lHasMaterials && !lAllAsOne;
    // Null is a valid texture for a polygon, so a separate flag marks that nothing has been chosen
    // yet and the first written polygon gets its "usemtl".
    bool lHaveCurrent = false;
    KVynMaterial* lCurrentMaterial = nullptr;
    KVynTexture* lCurrentTexture = nullptr;

    bool const lTextureNumbers = lUVCount > 0;
    for (int p = 0; p < lPolygonCount; ++p) {
        if (!mWritable[static_cast<size_t>(p)]) continue;
        int const lFirst = pMesh->GetPolygonVertexIndex(p);
        int const lSize = pMesh->GetPolygonSize(p);
        if (lPerPolygon) {
            KVynMaterial* lMaterial = mDefaultMaterial;
            if (lMaterialCount > 0) {
                if (lMaterialMapping == KVynMesh::kMeshByPolygon)
                    lMaterial = lMaterialAt(lMaterialIndexes && p < lMaterialIndexCount ? lMaterialIndexes[p] : -1);
                else if (lMaterialMapping == KVynMesh::kMeshByControlPoint)
                    // The first corner's point number is the material index.
                    lMaterial = lMaterialAt(lVertices[lFirst]);
                else
                    lMaterial = lMaterialAt(lMaterialCount - 1);
            }
            KVynTexture* lTexture = nullptr;
            if (lTextureCount > 0) {
                if (lTextureMapping == KVynMesh::kMeshByPolygon)
                    lTexture = lTextureIndexes && p < lTextureIndexCount ? lTextureAt(lTextureIndexes[p]) : nullptr;
                else
                    lTexture = lTextureAt(lTextureCount - 1);
            }
            // A "usemtl" line is written only where the pair changes; neighbouring polygons with
            // the same pair share one.
            if (!lHaveCurrent || lMaterial != lCurrentMaterial || lTexture != lCurrentTexture) {
                lHaveCurrent = true;
                lCurrentMaterial = lMaterial;
                lCurrentTexture = lTexture;
                lUse(lMaterial, lTexture);
            }
        }
        Put("f");
        for (int v = 0; v < lSize; ++v) {
            int const lPosition = lFirst + v;
            int const lPoint = lVertices[lPosition];
            Put(" ");
            PutInt(lVertexBase + lPoint);
            int64_t lTexture = 0;
            if (lCornerTextures) {
                lTexture = mCornerTexture[static_cast<size_t>(lPosition)];
            } else if (lTextureNumbers) {
                // Asks the same function as the texture pass, but the UVs were all written in
                // order here, so the base plus the index is the number; 0 stays for a corner
                // without one.
                int const lIndex = lCornerUV(lPoint, lPosition);
                if (lIndex >= 0) lTexture = lTextureBase + lIndex;
            }
            // Normals by control point share the point's offset. Corner normals take the next
            // number in turn, which matches the "vn" lines because both passes skip the same
            // polygons.
            int64_t lNormal = 0;
            if (lPointNormals)
                lNormal = lNormalBase + lPoint;
            else if (lCornerNormals)
                lNormal = lNextCornerNormal++;
            if (lTexture > 0) {
                Put("/");
                PutInt(lTexture);
            }
            if (lNormal > 0) {
                // The double slash keeps the place of a missing texture number: a corner reads
                // "1/2/3" with both, "1//3" with a normal alone, "1/2" with a texture vertex alone
                // and "1" with neither.
                Put(lTexture > 0 ? "/" : "//");
                PutInt(lNormal);
            }
        }
        Put("\n");
    }
}

}  // namespace vynsdk_400
