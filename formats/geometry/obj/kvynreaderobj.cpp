/*
 * Parses a text geometry file one statement at a time and builds mesh nodes from its faces.
 * FileOpen has to succeed before Read, which resets the per-read state and then loops over
 * ReadLine and HandleStatement. Statements append to the vertex lists, switch the current group,
 * object or material slot, or file a face into the current KObjMesh. Those meshes belong to
 * mGroups or mObjects until LoadScene, run after the last statement, converts and deletes them.
 * Unusable faces and unknown keywords are only counted for the message, whereas a malformed vertex
 * statement, a NUL byte or a read error fails the read and clears the scene.
 */
#include "formats/geometry/obj/kvynreaderobj.h"

#include <cstring>
#include <limits>

#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvyntexture.h"
#include "formats/geometry/obj/kobjtext.h"
#include "formats/geometry/obj/kstreamoptionsobj.h"
#include "kernel/io/kpath.h"
#include "kernel/strings/kname.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

namespace {

bool Is(char const* pBegin, char const* pEnd, char const* pText) { return KObjText_Equals(pBegin, pEnd, pText); }

// Up to pMax numbers; how many were read.
int ReadNumbers(char const* pRest, char const* pRestEnd, double* pValues, int pMax) {
    // The cursor moves past each number read, so reading stops at the first word that is not one.
    // Entries of pValues from the returned count on are left unset, and callers must check the
    // count before using them.
    char const* lCursor = pRest;
    int lCount = 0;
    while (lCount < pMax && KObjText_ReadDouble(lCursor, pRestEnd, pValues[lCount])) ++lCount;
    return lCount;
}

// A list's size as the count indexes are converted against; indexes are
// 32-bit.
int64_t CountOf(size_t pSize) {
    // With the count capped at 2^31 - 1, every index ConvertIndex accepts against it fits the
    // int32_t it is cast to.
    size_t const lMax = static_cast<size_t>(std::numeric_limits<int32_t>::max());
    return static_cast<int64_t>(pSize < lMax ? pSize : lMax);
}

void AppendCount(KString& pMessage, char const* pText, int64_t pCount) {
    // A count of zero adds no line, so Read can call this for each kind of warning without testing
    // first.
    if (pCount <= 0) return;
    char lNumber[32];
    snprintf(lNumber, sizeof(lNumber), "%lld", static_cast<long long>(pCount));
    pMessage += pText;
    pMessage += lNumber;
    pMessage += "\n";
}

}  // namespace

KVynReaderObj::KVynReaderObj(KVynSdkManager& pManager)
    : KVynReader(pManager),
      mFile(nullptr),
      mCreateReferenceNode(false),
      mLibraryFlag(false),
      mTexturedFlag(false),
      mGroups(16),
      mMaterialCache(16),
      mVertices(4096),
      mTextureVertices(4096),
      mNormals(4096),
      mCurrentMesh(nullptr),
      mInObject(false),
      mNulLine(0),
      mSmoothingGroup(0),
      mCurrentSlot(0),
      mCurveType(KObjSurf::eNone),
      mRational(false),
      mDegreeU(0),
      mDegreeV(0),
      mStepU(0),
      mStepV(0),
      mDefaultMaterial(nullptr),
      mEmptyTexture(nullptr),
      mSkippedFaces(0),
      mDroppedCorners(0),
      mIgnoredIndexes(0),
      mDroppedSurfaces(0),
      mGroupRecordBytes(0),
      mStamp(0) {
    // Slot 0 has to exist before any "usemtl", because mCurrentSlot starts at 0 and HandleFace
    // indexes the list with it unchecked.
    mMaterialSlots.push_back(KMaterialSlot(nullptr, nullptr));
}

KVynReaderObj::~KVynReaderObj() {
    FileClose();
    DeleteObjMeshes();
}

bool KVynReaderObj::FileOpen(char const* pName) {
    // Whatever was open is closed first, so a failed open leaves the reader with no file rather
    // than with the previous one.
    FileClose();
    mFile = KObjLineReader_OpenRegularFile(pName);
    if (!mFile) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    mPath = pName;
    return true;
}

bool KVynReaderObj::FileClose() {
    if (!mFile) return true;
    // The line reader lets go of the stream before fclose ends it.
    mLines.Detach();
    bool const lClosed = fclose(mFile) == 0;
    // Cleared even when fclose reports an error, since the stream may not be used again after
    // fclose either way.
    mFile = nullptr;
    mPath.Empty();
    return lClosed;
}

bool KVynReaderObj::IsFileOpen() { return mFile != nullptr; }

KStreamOptions* KVynReaderObj::GetReadOptions(bool) { return KStreamOptionsObjCreate(); }

int32_t KVynReaderObj::ConvertIndex(int64_t pIndex, int64_t pCount) {
    // With 8 items read, -1 gives 7 and -8 gives 0; -9 reaches past the start and falls through to
    // the -1 below.
    if (pIndex < 0 && pCount >= -pIndex) return static_cast<int32_t>(pCount + pIndex);
    // Index 0, which stands for a missing piece, ends here too. With 8 items, 8 passes and becomes
    // 7 while 9 is refused, so an item has to be read before a face can name it.
    if (pIndex <= 0 || pIndex > pCount) return -1;
    return static_cast<int32_t>(pIndex - 1);
}

bool KVynReaderObj::ParseVertexGroup(char const* pWord, char const* pWordEnd, int64_t& pVertex,
                                     int64_t& pTextureVertex, int64_t& pNormal) {
    pVertex = pTextureVertex = pNormal = 0;
    bool lDoubleSlash = false;
    // A double slash has to be found before the pieces are split, because the split skips empty
    // pieces and would see "5//7" and "5/7" alike.
    for (char const* lAt = pWord; lAt + 1 < pWordEnd; ++lAt) {
        if (lAt[0] == '/' && lAt[1] == '/') {
            lDoubleSlash = true;
            break;
        }
    }
    int lPiece = 0;
    char const* lAt = pWord;
    while (lAt < pWordEnd && lPiece < 3) {
        // Empty pieces are skipped.
        while (lAt < pWordEnd && *lAt == '/') ++lAt;
        if (lAt >= pWordEnd) break;
        char const* lPieceEnd = lAt;
        while (lPieceEnd < pWordEnd && *lPieceEnd != '/') ++lPieceEnd;
        int64_t lValue = 0;
        char const* lCursor = lAt;
        // An unreadable piece still takes up its position: "5/x/7" gives vertex 5, texture vertex
        // 0 and normal 7.
        if (!KObjText_ReadInteger(lCursor, lPieceEnd, lValue)) lValue = 0;
        if (lPiece == 0) {
            pVertex = lValue;
        } else if (lPiece == 1) {
            (lDoubleSlash ? pNormal : pTextureVertex) = lValue;
        } else if (!lDoubleSlash) {
            // After a double slash the second piece was already the normal, so a third piece is
            // ignored.
            pNormal = lValue;
        }
        ++lPiece;
        lAt = lPieceEnd;
    }
    return pVertex != 0;
}

// With 3 rows and 4 columns, index 5 goes to 5 / 4 + 3 * (5 mod 4) = 4, and the last index, 11,
// stays at 11. A column count of zero or less gives 0 instead of a division by zero.
int KVynReaderObj::SwapArrayIndex(int pIndex, int pRows, int pColumns) {
    if (pColumns <= 0) return 0;
    return pIndex / pColumns + pRows * (pIndex % pColumns);
}

// ---- Reading

void KVynReaderObj::NoteUnsupported(char const* pKeyword, char const* pKeywordEnd) {
    // Counted by keyword for one line at the end; a file naming endless
    // keywords keeps a bounded list.
    size_t const kKindLimit = 64;
    // Keywords that agree in their first 20 characters share one count.
    size_t const kKeywordLimit = 20;
    size_t const lLength = static_cast<size_t>(pKeywordEnd - pKeyword);
    std::string lKind(pKeyword, lLength < kKeywordLimit ? lLength : kKeywordLimit);
    // Once 64 kinds are listed, a new one is counted under "others", so the map holds at most 65
    // entries.
    if (mUnsupported.size() >= kKindLimit && mUnsupported.find(lKind) == mUnsupported.end()) lKind = "others";
    ++mUnsupported[lKind];
}

void KVynReaderObj::ResetReadState() {
    DeleteObjMeshes();
    // The cache holds slot numbers, so it has to be emptied together with the slot list; a
    // leftover number would point at another material or past the end.
    mMaterialCache.Clear();
    mMaterialSlots.assign(1, KMaterialSlot(nullptr, nullptr));
    mLibraries.Clear();
    mVertices.Clear();
    mTextureVertices.Clear();
    mNormals.Clear();
    mVertexColors.clear();
    mLibraryFlag = false;
    mTexturedFlag = false;
    // Faces that come before any "g" or "o" are filed in the group "default".
    mGroupName = "default";
    mCurrentMesh = nullptr;
    mInObject = false;
    mNulLine = 0;
    mSmoothingGroup = 0;
    mCurrentSlot = 0;
    mCurveType = KObjSurf::eNone;
    mRational = false;
    mDegreeU = mDegreeV = 0;
    mStepU = mStepV = 0;
    mDefaultMaterial = nullptr;
    mEmptyTexture = nullptr;
    mSkippedFaces = mDroppedCorners = mIgnoredIndexes = mDroppedSurfaces = 0;
    mGroupRecordBytes = 0;
    mUnsupported.clear();
}

bool KVynReaderObj::Read(KVynScene& pScene, KStreamOptions* pOptions) {
    if (!pOptions || !pOptions->Is(KStreamOptionsObj::StaticClassId())) {
        mError.SetLastErrorID(eStreamOptionsNotSet);
        return false;
    }
    if (!mFile) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    KStreamOptionsObj* lOptions = static_cast<KStreamOptionsObj*>(pOptions);
    mCreateReferenceNode = lOptions->GetOption(KStreamOptionsBase::kOptionCreateReferenceNode) == 1;

    ResetReadState();
    // Rewinding lets the same open file be read more than once. It comes before Attach so that the
    // line reader starts on the first line.
    rewind(mFile);
    mLines.Attach(mFile);

    bool lRead = true;
    char const *lKeyword, *lKeywordEnd, *lRest, *lRestEnd;
    while (ReadLine(lKeyword, lKeywordEnd, lRest, lRestEnd)) {
        if (!HandleStatement(pScene, lKeyword, lKeywordEnd, lRest, lRestEnd)) {
            lRead = false;
            break;
        }
    }
    // ReadLine returns false for a NUL byte just as it does at the end of the file; only mNulLine
    // tells the two apart.
    if (lRead && mNulLine > 0) {
        // Text statements end at a NUL byte: what follows could not be
        // told apart from garbage, nor named in a message.
        mMessage += ("Not a text file, NUL byte at line " + std::to_string(mNulLine) + "\n").c_str();
        lRead = false;
    }
    // A read error also ends the loop like a normal end of file, and has to be asked for
    // separately or a truncated file would load as a complete one.
    if (lRead && mLines.HadReadError()) {
        mMessage += "Unable to read the file to its end\n";
        lRead = false;
    }
    // The libraries can go before the scene is built, because each material was created and filled
    // in when its "usemtl" was handled.
    CloseMtlLibrary();
    // The sizes are summed here because LoadScene deletes the group meshes as it converts them.
    for (int i = 0; i < mGroups.GetCount(); ++i) {
        KObjMesh const* lObjMesh = reinterpret_cast<KObjMesh const*>(mGroups.GetFromIndex(i));
        if (lObjMesh) mGroupRecordBytes += lObjMesh->GetRecordBytes();
    }
    for (auto const& lObject : mObjects) mGroupRecordBytes += lObject.second->GetRecordBytes();

    bool lLoaded = false;
    if (lRead) {
        lLoaded = LoadScene(pScene);
    } else {
        DeleteObjMeshes();
        // The cause is the message's last line; a failed read leaves the
        // scene as a failed import does: cleared, surfaces read before the
        // fault too.
        std::string lCause = mMessage.Buffer();
        while (!lCause.empty() && lCause.back() == '\n') lCause.pop_back();
        // For a message of "A\nB\n" the trimmed text is "A\nB", and cutting up to the last newline
        // leaves "B".
        size_t const lLastLine = lCause.rfind('\n');
        if (lLastLine != std::string::npos) lCause.erase(0, lLastLine + 1);
        mError.SetLastError(eFileCorrupted, (lCause + ": " + mPath.Buffer()).c_str());
        pScene.Clear();
    }
    if (!mUnsupported.empty()) {
        int64_t lTotal = 0;
        std::string lKinds;
        // Three "l" and two "p" statements give "5 (3 l, 2 p)"; the map keeps the kinds in keyword
        // order.
        for (auto const& lKind : mUnsupported) {
            lTotal += lKind.second;
            lKinds += lKinds.empty() ? " (" : ", ";
            lKinds += std::to_string(lKind.second) + " " + lKind.first;
        }
        mMessage += ("Statements of kinds not read were skipped: " + std::to_string(lTotal) + lKinds + ")\n").c_str();
    }
    AppendCount(mMessage, "Faces with fewer than 3 usable vertices skipped: ", mSkippedFaces);
    AppendCount(mMessage, "Face vertices out of range dropped: ", mDroppedCorners);
    AppendCount(mMessage, "Texture vertex or normal indexes out of range ignored: ", mIgnoredIndexes);
    AppendCount(mMessage, "Surfaces of invalid size dropped: ", mDroppedSurfaces);

    // The lists are rebuilt by every read: nothing to hold on to.
    mVertices.Clear();
    mTextureVertices.Clear();
    mNormals.Clear();
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity
    // until the next read.
    std::vector<KVynColor>().swap(mVertexColors);
    std::vector<uint32_t>().swap(mVertexStamp);
    std::vector<int32_t>().swap(mVertexEntry);
    mJoined.clear();
    mJoined.shrink_to_fit();
    std::vector<int>().swap(mRunPoints);
    std::vector<int>().swap(mRunMaterials);
    std::vector<int>().swap(mRunTextures);
    // The warnings above do not change the result: a file with skipped faces still counts as read.
    return lRead && lLoaded;
}

bool KVynReaderObj::HasNul(char const*, char const*) {
    // The line is the line reader's last: it scans ahead once for many.
    if (!mLines.LineHasNul()) return false;
    mNulLine = mLines.GetLineNumber();
    return true;
}

bool KVynReaderObj::ReadLine(char const*& pKeyword, char const*& pKeywordEnd, char const*& pRest,
                             char const*& pRestEnd) {
    char const* lLine;
    char const* lLineEnd;
    // Lines that hold no statement are passed over here, so a false result means the end of the
    // input, a read error or a NUL byte.
    for (;;) {
        if (!mLines.NextLine(lLine, lLineEnd)) return false;
        if (HasNul(lLine, lLineEnd)) return false;
        if (KObjText_SplitStatement(lLine, lLineEnd, pKeyword, pKeywordEnd, pRest, pRestEnd)) break;
    }
    // Without a continuation the four pointers lead into the line reader's buffer and hold only
    // until the next line is read.
    if (pRest == pRestEnd || pRestEnd[-1] != '\\') return true;

    // Continued: the next lines overwrite the line buffer, so keyword and
    // rest move into a buffer of their own ("keyword\0rest").
    size_t const lKeywordLength = static_cast<size_t>(pKeywordEnd - pKeyword);
    mJoined.assign(pKeyword, pKeywordEnd);
    mJoined.push_back('\0');
    mJoined.append(pRest, pRestEnd);
    // The size test keeps the keyword and its '\0' from being eaten when the rest is empty. Lines
    // are joined for as long as the joined text ends in a backslash.
    while (mJoined.size() > lKeywordLength + 1 && mJoined.back() == '\\') {
        // The backslash becomes a blank so that words on either side stay apart: "f 1 2\" followed
        // by "3" reads as 1, 2, 3 and not as 1, 23.
        mJoined.back() = ' ';
        // When the file ends right after a backslash, the statement is returned with what it has
        // so far.
        if (!mLines.NextLine(lLine, lLineEnd)) break;
        if (HasNul(lLine, lLineEnd)) return false;
        mJoined.append(lLine, lLineEnd);
        while (mJoined.size() > lKeywordLength + 1 && KObjText_IsBlank(mJoined.back())) mJoined.pop_back();
    }
    while (mJoined.size() > lKeywordLength + 1 && KObjText_IsBlank(mJoined.back())) mJoined.pop_back();
    // The pointers are taken only after the last append, which may move the string's memory. They
    // stay valid until mJoined is changed by a later ReadLine.
    pKeyword = mJoined.data();
    pKeywordEnd = pKeyword + lKeywordLength;
    pRest = pKeywordEnd + 1;
    pRestEnd = mJoined.data() + mJoined.size();
    return true;
}

// Returns false in all cases, so that a handler can write its message and end the read in one
// return statement.
bool KVynReaderObj::FailStatement(char const* pKeyword, char const* pKeywordEnd) {
    char lLine[32];
    snprintf(lLine, sizeof(lLine), "%lld", static_cast<long long>(mLines.GetLineNumber()));
    mMessage += "Unable to read \"";
    mMessage += KString(pKeyword, static_cast<unsigned int>(pKeywordEnd - pKeyword));
    mMessage += "\" statement at line ";
    mMessage += lLine;
    mMessage += "\n";
    return false;
}

bool KVynReaderObj::HandleStatement(KVynScene& pScene, char const* pKeyword, char const* pKeywordEnd,
                                    char const* pRest, char const* pRestEnd) {
    size_t const lLength = static_cast<size_t>(pKeywordEnd - pKeyword);
    char const lFirst = *pKeyword;
    if (lFirst == '#') return true;
    // Seven values are enough for the longest form read, "x y z w r g b".
    double lValues[7];
    if (lLength == 1 && lFirst == 'v') {
        int const lCount = ReadNumbers(pRest, pRestEnd, lValues, 7);
        if (lCount < 3) return FailStatement(pKeyword, pKeywordEnd);
        // "x y z r g b" (or with w, "x y z w r g b") carries a colour.
        bool const lColored = lCount >= 6;
        // The colour starts at index 3 when there are six numbers and at index 4 when there are
        // seven, as w then comes before it.
        double const* const lColor = lValues + (lCount == 7 ? 4 : 3);
        KObjMesh::MakeRoom(mVertices, 1);
        // The fourth number is taken as w only when there are four or seven. With five, the last
        // two are ignored and w is 1; with six, the fourth is red.
        mVertices.Add(KVynVector4(lValues[0], lValues[1], lValues[2], lCount == 4 || lCount == 7 ? lValues[3] : 1.0));
        // From the first colour on, this list keeps the length of mVertices. If the third vertex
        // is the first coloured one, the resize makes three white entries and the last is then
        // overwritten.
        if (lColored || !mVertexColors.empty()) {
            // Vertices before the first colour are white.
            mVertexColors.resize(static_cast<size_t>(mVertices.GetCount()), KVynColor(1.0, 1.0, 1.0, 1.0));
            if (lColored) mVertexColors.back() = KVynColor(lColor[0], lColor[1], lColor[2], 1.0);
        }
        return true;
    }
    if (lLength == 1 && lFirst == 'f') {
        HandleFace(pRest, pRestEnd);
        return true;
    }
    if (Is(pKeyword, pKeywordEnd, "vn")) {
        if (ReadNumbers(pRest, pRestEnd, lValues, 3) < 3) return FailStatement(pKeyword, pKeywordEnd);
        KObjMesh::MakeRoom(mNormals, 1);
        mNormals.Add(KVynVector4(lValues[0], lValues[1], lValues[2], 0.0));
        return true;
    }
    if (Is(pKeyword, pKeywordEnd, "vt")) {
        int const lCount = ReadNumbers(pRest, pRestEnd, lValues, 3);
        if (lCount < 1) return FailStatement(pKeyword, pKeywordEnd);
        KObjMesh::MakeRoom(mTextureVertices, 1);
        // A missing second coordinate becomes 0, and a third one is read but dropped.
        mTextureVertices.Add(KVynVector2(lValues[0], lCount >= 2 ? lValues[1] : 0.0));
        return true;
    }
    if (Is(pKeyword, pKeywordEnd, "vp")) {
        // The statement is checked for at least one number, but its values are not stored.
        if (ReadNumbers(pRest, pRestEnd, lValues, 3) < 1) return FailStatement(pKeyword, pKeywordEnd);
        return true;
    }
    if (Is(pKeyword, pKeywordEnd, "g")) {
        HandleGroup(pRest, pRestEnd);
        return true;
    }
    if (Is(pKeyword, pKeywordEnd, "s")) {
        char const* lCursor = pRest;
        int64_t lNumber;
        // A number outside the 32-bit range goes to the word test below, which leaves the
        // smoothing group as it was, as does any word other than "off".
        if (KObjText_ReadInteger(lCursor, pRestEnd, lNumber) && lNumber >= std::numeric_limits<int32_t>::min() &&
            lNumber <= std::numeric_limits<int32_t>::max()) {
            mSmoothingGroup = static_cast<int32_t>(lNumber);
        } else {
            char const *lWord, *lWordEnd;
            // The cursor goes back to the start because the attempt to read a number may have
            // moved it.
            lCursor = pRest;
            if (KObjText_NextWord(lCursor, pRestEnd, lWord, lWordEnd) && Is(lWord, lWordEnd, "off"))
                mSmoothingGroup = 0;
        }
        return true;
    }
    if (Is(pKeyword, pKeywordEnd, "usemtl")) {
        HandleUseMaterial(pRest, pRestEnd);
        return true;
    }
    if (Is(pKeyword, pKeywordEnd, "mtllib")) {
        mLibraryFlag = true;
        // Each library that cannot be read is named in the message.
        OpenLibrary(pRest, pRestEnd);
        return true;
    }
    if (Is(pKeyword, pKeywordEnd, "o")) {
        HandleObject(pRest, pRestEnd);
        return true;
    }
    // Accepted without effect, and left out of the count of statements that were not read.
    if (Is(pKeyword, pKeywordEnd, "mg") || Is(pKeyword, pKeywordEnd, "bmat")) return true;
    if (Is(pKeyword, pKeywordEnd, "cstype") || Is(pKeyword, pKeywordEnd, "deg") || Is(pKeyword, pKeywordEnd, "step") ||
        Is(pKeyword, pKeywordEnd, "curv") || Is(pKeyword, pKeywordEnd, "curv2") || Is(pKeyword, pKeywordEnd, "surf"))
        return HandleFreeForm(pScene, pKeyword, pKeywordEnd, pRest, pRestEnd);
    NoteUnsupported(pKeyword, pKeywordEnd);
    return true;
}

void KVynReaderObj::HandleGroup(char const* pRest, char const* pRestEnd) {
    if (pRest == pRestEnd) {
        mGroupName = "default";
    } else {
        mGroupName.assign(pRest, pRestEnd);
        // Only the first blank or tab is replaced: "left arm upper" becomes "left_arm upper".
        for (char& lChar : mGroupName) {
            if (lChar == ' ' || lChar == '\t') {
                lChar = '_';
                break;
            }
        }
    }
    mInObject = false;
    // A name met before brings back its mesh, so faces of a group split over the file end up
    // together. For a new name this is null, and HandleFace makes the mesh.
    mCurrentMesh = reinterpret_cast<KObjMesh*>(mGroups.Get(mGroupName.c_str()));
}

void KVynReaderObj::HandleObject(char const* pRest, char const* pRestEnd) {
    // The whole name: objects are told apart by it, blanks and all. Its
    // mesh is made at its first face, unless a "g" names them first.
    mGroupName = pRest == pRestEnd ? std::string("default") : std::string(pRest, pRestEnd);
    mInObject = true;
    // Setting this to null makes the next face start a new mesh, so a repeated object name does
    // not continue the earlier one, unlike a repeated group name.
    mCurrentMesh = nullptr;
}

void KVynReaderObj::HandleFace(char const* pRest, char const* pRestEnd) {
    KVynTexture* const lTexture = mMaterialSlots[static_cast<size_t>(mCurrentSlot)].second;
    mFace.Reset(mCurrentSlot, lTexture != nullptr);
    // The corners are counted again after parsing because some may have been dropped. A quad that
    // loses one corner is kept as a triangle; a triangle that loses one is skipped, and both
    // warning counts go up.
    if (!ParseObjFace(mFace, pRest, pRestEnd) || mFace.GetCornerCount() < 3) {
        ++mSkippedFaces;
        return;
    }
    if (!mCurrentMesh) {
        // Made on the first face kept, so no group ends up without faces.
        mCurrentMesh = new KObjMesh;
        if (mInObject)
            mObjects.emplace_back(mGroupName, mCurrentMesh);
        else
            mGroups.Add(mGroupName.c_str(), reinterpret_cast<uintptr_t>(mCurrentMesh));
    }
    if (!mCurrentMesh->AddFace(mFace, mSmoothingGroup)) ++mSkippedFaces;
}

bool KVynReaderObj::ParseObjFace(KObjFace& pFace, char const* pRest, char const* pRestEnd) {
    // The counts are taken as they stand at this face, since negative indexes count back from the
    // last item read before it.
    int64_t const lVertexCount = CountOf(static_cast<size_t>(mVertices.GetCount()));
    int64_t const lTextureCount = CountOf(static_cast<size_t>(mTextureVertices.GetCount()));
    int64_t const lNormalCount = CountOf(static_cast<size_t>(mNormals.GetCount()));
    int lWords = 0;
    // Drops are counted locally first, so a face rejected as a whole adds only to mSkippedFaces.
    int64_t lDropped = 0;
    int64_t lIgnored = 0;
    char const* lCursor = pRest;
    char const *lWord, *lWordEnd;
    while (KObjText_NextWord(lCursor, pRestEnd, lWord, lWordEnd)) {
        ++lWords;
        int64_t lVertex, lTextureVertex, lNormal;
        // The general parser is tried only when the plain form does not match. If it fails as
        // well, one bad corner rejects the whole face.
        if (!KObjText_ReadPlainCorner(lWord, lWordEnd, lVertex, lTextureVertex, lNormal) &&
            !ParseVertexGroup(lWord, lWordEnd, lVertex, lTextureVertex, lNormal))
            return false;
        KIndexGroup const lGroup(ConvertIndex(lVertex, lVertexCount), ConvertIndex(lTextureVertex, lTextureCount),
                                 ConvertIndex(lNormal, lNormalCount));
        // An index of 0 means that none was given and is not counted. A corner whose texture
        // vertex and normal are both out of range counts once.
        if ((lGroup.mTextureVertex < 0 && lTextureVertex != 0) || (lGroup.mNormal < 0 && lNormal != 0))
            ++lIgnored;
        if (!pFace.AddVertexGroup(lGroup)) ++lDropped;
    }
    if (lWords < 3) return false;
    mDroppedCorners += lDropped;
    mIgnoredIndexes += lIgnored;
    return true;
}

void KVynReaderObj::HandleUseMaterial(char const* pRest, char const* pRestEnd) {
    // The whole name, blanks inside it kept (the rest comes trimmed); an
    // empty one names the material of the empty name, as written for one.
    std::string const lName(pRest, pRestEnd);
    uintptr_t const lCached = mMaterialCache.Get(lName.c_str());
    // Slots handed out here start at 1, so a cached value of 0 can only mean that the name is new.
    if (lCached != 0) {
        mCurrentSlot = static_cast<int32_t>(lCached);
        return;
    }
    KVynMaterial* lMaterial = nullptr;
    KVynTexture* lTexture = nullptr;
    if (!ReadMaterial(lName.c_str(), lMaterial, lTexture)) {
        mMessage += "Unable to read material \"";
        mMessage += lName.c_str();
        mMessage += "\" in .mtl file\n";
    }
    if (lTexture) mTexturedFlag = true;
    // A material that could not be read gets a slot and a cache entry as well. Its warning
    // therefore appears once per name, and the result of the first lookup stands for the rest of
    // the read.
    mCurrentSlot = static_cast<int32_t>(mMaterialSlots.size());
    mMaterialSlots.push_back(KMaterialSlot(lMaterial, lTexture));
    mMaterialCache.Add(lName.c_str(), static_cast<uintptr_t>(mCurrentSlot));
}

// ---- Material libraries

bool KVynReaderObj::OpenLibrary(char const* pRest, char const* pRestEnd) {
    KString const lDirectory = ExtractDirectoryFromFilePath(mPath);
    bool lAll = true;
    bool lAny = false;
    char const* lCursor = pRest;
    char const *lWord, *lWordEnd;
    while (KObjText_NextWord(lCursor, pRestEnd, lWord, lWordEnd)) {
        lAny = true;
        std::string const lName(lWord, lWordEnd);
        // Against the OBJ file's folder only: what the working directory
        // holds has nothing to do with the file.
        KString const lFull = KObjMaterialLibrary_ResolveName(lDirectory, lName.c_str());
        std::string lCause;
        // A name that could not be resolved is not passed to the libraries; the message then shows
        // the name as written in the file instead of a full path.
        bool const lOpened = lFull.IsOK() && mLibraries.Add(lFull, &lCause);
        if (!lOpened) {
            lAll = false;
            mMessage += "Unable to load material library ";
            mMessage += lFull.IsOK() ? lFull.ToChars() : lName.c_str();
            // A library that is there but cannot be read says why.
            if (!lCause.empty()) {
                mMessage += ": ";
                mMessage += lCause.c_str();
            }
            mMessage += "\n";
        }
    }
    if (!lAny) mMessage += "Unable to load material library\n";
    return lAny && lAll;
}

void KVynReaderObj::CloseMtlLibrary() { mLibraries.Clear(); }

bool KVynReaderObj::ReadMaterial(char const* pName, KVynMaterial*& pMaterial, KVynTexture*& pTexture) {
    // The material is created before the libraries are asked, so a name they cannot supply still
    // leaves the caller a material of that name, along with the false result.
    pMaterial = mManager.CreateKVynMaterial(pName);
    pTexture = nullptr;
    if (!pMaterial) return false;
    return mLibraries.Apply(pName, mManager, *pMaterial, pTexture);
}

// ---- Scene

bool KVynReaderObj::LoadScene(KVynScene& pScene) {
    KVynNode* lParent = pScene.GetRootNode();
    bool lResult = lParent != nullptr;
    if (lResult && mCreateReferenceNode) {
        KString lName = ExtractFileName(mPath, false);
        lName += "_root";
        KVynNode* lReference = mManager.CreateKVynNode(lName);
        if (lReference) {
            lParent->AddChild(lReference);
            lParent = lReference;
        } else {
            lResult = false;
        }
    }
    // One mesh node; the group's records go as soon as its mesh stands.
    auto lAddMesh = [&](char const* pName, KObjMesh* pObjMesh) {
        // The name is changed in place by the renaming strategy, so the node has to take the
        // current name after that call.
        KName lName(pName);
        mRenaming.Rename(lName);
        KVynNode* lNode = mManager.CreateKVynNode(lName.GetCurrentName());
        if (!lNode) {
            // This helper owns pObjMesh from the moment it is called and deletes it on each way
            // out; callers must not touch it afterwards.
            delete pObjMesh;
            return false;
        }
        KVynMesh* lMesh = CreateVynMeshFromObjMesh(*pObjMesh);
        delete pObjMesh;
        if (!lMesh) {
            // The node has no parent yet at this point, so it has to be destroyed here.
            mManager.DestroyKVynNode(lNode, true);
            return false;
        }
        lNode->SetNodeAttribute(lMesh);
        // The flag covers the whole file: one textured material switches every mesh node to full
        // shading, including those that do not use it.
        if (mTexturedFlag) lNode->SetShadingMode(KVynNode::eFullShading);
        lParent->AddChild(lNode);
        return true;
    };
    for (int i = 0; lResult && i < mGroups.GetCount(); ++i) {
        char* lGroupName = nullptr;
        KObjMesh* lObjMesh = reinterpret_cast<KObjMesh*>(mGroups.GetFromIndex(i, &lGroupName));
        if (!lObjMesh || !lGroupName) continue;
        // The entry is zeroed before the mesh is handed over, otherwise DeleteObjMeshes below
        // would delete it a second time.
        mGroups[i] = 0;
        lResult = lAddMesh(lGroupName, lObjMesh);
    }
    // Objects after the groups, in the order the file gives them.
    for (size_t i = 0; lResult && i < mObjects.size(); ++i) {
        KObjMesh* const lObjMesh = mObjects[i].second;
        // Emptied for the same reason as the group entries above.
        mObjects[i].second = nullptr;
        lResult = lAddMesh(mObjects[i].first.c_str(), lObjMesh);
    }
    // After a failure this frees the meshes the loops did not reach; after a success it only
    // empties the two lists.
    DeleteObjMeshes();
    return lResult;
}

void KVynReaderObj::DeleteObjMeshes() {
    // Entries already handed to LoadScene are zero, and deleting a null pointer does nothing.
    for (int i = 0; i < mGroups.GetCount(); ++i) delete reinterpret_cast<KObjMesh*>(mGroups.GetFromIndex(i));
    mGroups.Clear();
    for (auto& lObject : mObjects) delete lObject.second;
    std::vector<std::pair<std::string, KObjMesh*>>().swap(mObjects);
    // This pointer does not own its mesh and would otherwise be left pointing at one deleted
    // above.
    mCurrentMesh = nullptr;
}

}  // namespace vynsdk_400
