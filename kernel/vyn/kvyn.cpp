// KVyn: construction, opening and creating projects, headers, sections,
// passwords, names and the temporary-file swap.
#include "kernel/vyn/kvyn.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "kernel/io/kchainedfile.h"
#include "kernel/io/kcrcfile.h"
#include "kernel/io/kdir.h"
#include "kernel/io/kencryptedfile.h"
#include "kernel/io/kfile.h"
#include "kernel/io/kpath.h"
#include "kernel/vyn/kvynbyteorder.h"
#include "kernel/vyn/kvynconstants.h"
#include "kernel/vyn/kvynfieldlist.h"

char const* const KVyn::kFileTooLargeText = "file too large for the format";

namespace {

// The texts stand in the order of the KVyn error numbers, since mError is built on this table and
// eErrorCount. A new error needs its text at the matching place: one text too many does not
// compile, while one too few leaves a null pointer at the end.
char const* const* ErrorTable() {
    static char const* const sTable[KVyn::eErrorCount] = {
        "File is corrupted",
        "File version is not supported yet",
        "File version is not supported anymore",
        "File not opened",
        "File not created",
        "Directory not created",
        "CRC check failed",
        "Section does not exist",
        "Operation canceled",
        "Count error",
        "Invalid data",
        "No space left on device",
        "Read error"};
    return sTable;
}

// Opens the named file for writing where it is, emptied, never through a
// link: a file the caller made beforehand (the exporter's fresh, owner-only
// file beside its target) is written as it stands, keeping its inode and
// mode. A symbolic link at the name is refused, and so is a file with a
// second hard link, which would be written through under another name.
bool OpenInPlace(KChainedFile& pFile, KString const& pName, bool pBinary) {
    // The open itself must not empty the file: with O_TRUNC the content would be gone before the
    // link count below could refuse it. The mode 0666, less the umask, applies only when the file
    // is created here.
    int lFd = open(pName.ToChars(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (lFd < 0) return false;
    struct stat lInfo;
    bool lOk = fstat(lFd, &lInfo) == 0 && S_ISREG(lInfo.st_mode) && lInfo.st_nlink == 1;
    if (lOk) {
        // The stream is opened on the very file the descriptor holds; where
        // that way is missing, on the name, checked to be the same file.
        char lPath[48];
        snprintf(lPath, sizeof(lPath), "/proc/self/fd/%d", lFd);
        char const* lModeText = pBinary ? "r+b" : "r+t";
        lOk = pFile.Open(KString(lPath), lModeText);
        if (!lOk) {
            struct stat lNamed;
            lOk = pFile.Open(pName, lModeText) && lstat(pName.ToChars(), &lNamed) == 0 &&
                  lNamed.st_dev == lInfo.st_dev && lNamed.st_ino == lInfo.st_ino;
        }
        // The old content is dropped only now, with the type, link count and identity settled. The
        // stream has its own hold on the file, so closing lFd below leaves pFile usable.
        if (lOk) lOk = ftruncate(lFd, 0) == 0;
        if (!lOk && pFile.IsOpened()) pFile.Close();
    }
    close(lFd);
    return lOk;
}

// pFormat must hold exactly one %s and no other conversion. The argument takes the place of those
// two characters, so the buffer has two bytes to spare: "No %s" with "ab" gets 5 + 2 + 1 = 8 bytes
// and needs 6.
KString Formatted(char const* pFormat, char const* pArgument) {
    std::vector<char> lText(strlen(pFormat) + strlen(pArgument) + 1);
    snprintf(lText.data(), lText.size(), pFormat, pArgument);
    return KString(lText.data());
}

void SetFileCorrupted(KError& pError, KString const& pPath) {
    pError.SetLastError(KVyn::eFileCorrupted, Formatted("File is corrupted %s", pPath).ToChars());
}

bool HasExtension(char const* pName, char const* pExtension) {
    KString lExtension = ExtractFileExtension(pName);
    return lExtension.CompareNoCase(pExtension) == 0;
}

// The extension is compared without regard to case, so "a.VYN" stays as it is, while "shot.v2"
// becomes "shot.v2.vyn".
KString WithVynExtension(char const* pName) {
    KString lName(pName);
    if (!HasExtension(pName, "vyn")) lName += ".vyn";
    return lName;
}

bool IsRegularFile(char const* pPath) {
    struct stat lInfo;
    return stat(pPath, &lInfo) == 0 && S_ISREG(lInfo.st_mode);
}

KString DirectoryPart(char const* pPath) {
    KString lDirectory = ExtractDirectoryFromFilePath(pPath);
    return lDirectory.IsEmpty() ? KString(".") : lDirectory;
}

// Copies from the current offset of pFrom in chunks of 1 MiB. A negative pLength means up to the
// end of the input, as BeginShadowCopy asks; otherwise exactly pLength bytes must come, and an
// input that ends early is a failure.
bool CopyDescriptor(int pFrom, int pTo, int64_t pLength) {
    std::vector<char> lChunk(1u << 20);
    int64_t lDone = 0;
    while (pLength < 0 || lDone < pLength) {
        size_t lWant = lChunk.size();
        if (pLength >= 0 && static_cast<int64_t>(lWant) > pLength - lDone) lWant = static_cast<size_t>(pLength - lDone);
        ssize_t lGot = read(pFrom, lChunk.data(), lWant);
        if (lGot < 0) return false;
        if (lGot == 0) return pLength < 0;
        ssize_t lPut = 0;
        // write may take fewer bytes than it is given, so the rest of the chunk is offered again.
        // A result of zero counts as a failure, which keeps this loop from spinning.
        while (lPut < lGot) {
            ssize_t lNow = write(pTo, lChunk.data() + lPut, static_cast<size_t>(lGot - lPut));
            if (lNow <= 0) return false;
            lPut += lNow;
        }
        lDone += lGot;
    }
    return true;
}

}  // namespace

// Null is accepted. Only 6000 and 5800 are kept; another version becomes 6000 in the caller's own
// structure, so the caller can see which version is written.
void ValidateHeaderInfo(KVynFileHeaderInfo* pInfo) {
    if (pInfo && pInfo->mVersion != 6000 && pInfo->mVersion != 5800) pInfo->mVersion = 6000;
}

// ---------------------------------------------------------------------------
// Construction

KVyn::KVyn()
    : mVersion(6000),
      mOpenMode(kOpenRead),
      mBottomFile(nullptr),
      mTopFile(nullptr),
      mBinary(false),
      mByteSwap(false),
      mEncrypted(false),
      mMemoryBlock(false),
      mCurrentSection(-1),
      mWriting(0),
      mPasswordFlag(false),
      mPasswordWritten(false),
      mRootList(nullptr),
      mCurrentList(nullptr),
      mReadCursor(nullptr),
      mMainListCached(false),
      mCachedMainList(nullptr),
      mOpenFieldCounter(0),
      mBlockLevel(0),
      mReadBlockLevel(0),
      mRecordStack{},
      mIndentLevel(0),
      mWrapIndent(0),
      mColumn(0),
      mRawOpen(false),
      mRawRemaining(0),
      mError(ErrorTable(), eErrorCount),
      mWriteBase(0),
      mHeaderCorrupt(false),
      mShadowActive(false),
      mShadowDevice(0),
      mShadowInode(0),
      mHoldReplacement(false),
      mReplacementPending(false),
      mDamagedBlocks(0) {
    // The initial values above must be in place before this call, since ProjectClear tests the
    // shadow flags and deletes what the file and list pointers refer to.
    ProjectClear();
}

// Destroying the object finishes a section still being written, but a replacement held back by
// ProjectHoldReplacement and never committed is discarded.
KVyn::~KVyn() { ProjectClose(); }

// ---------------------------------------------------------------------------
// Life cycle

void KVyn::ProjectClear() {
    // The shadow copy goes first, while its paths are still known. Passing false skips reopening
    // the original, because the file objects are deleted a few lines below.
    if (mShadowActive) AbortShadowCopy(false);
    DropPendingReplacement();
    mHoldReplacement = false;
    mDamagedBlocks = 0;
    // This must precede the deletion of the cached list: ProjectClearSection compares mRootList
    // with mCachedMainList to tell whether it may delete the list. With the cache pointer already
    // null, the main list would be deleted twice.
    ProjectClearSection();
    if (mMainListCached || mCachedMainList) {
        delete mCachedMainList;
        mCachedMainList = nullptr;
        mMainListCached = false;
    }
    // The top layer owns the layers below it.
    if (mTopFile)
        delete mTopFile;
    else
        delete mBottomFile;
    mTopFile = nullptr;
    mBottomFile = nullptr;
    mBinary = mByteSwap = mEncrypted = mMemoryBlock = false;
    mVersion = 6000;
    mOpenMode = kOpenRead;
    mDirectory.Empty();
    mFileName.Empty();
    mShortName.Empty();
    mFullPath.Empty();
    mPathResult.Empty();
    mSectionStarts.clear();
    mSectionVersions.clear();
    mEmbeddedNames.clear();
    mExtractedFiles.clear();
    mUnusedNumbers.clear();
    mWriteBuffer.clear();
    mWriteBase = 0;
    mHeaderCorrupt = false;
}

// Ends the open section first, which for one being written adds its terminator and footer, then
// flushes and commits while the file is still open. The result is true even when a flush or commit
// fails.
bool KVyn::ProjectClose() {
    if (mCurrentSection != -1) ProjectCloseSection();
    if (mTopFile) {
        FlushWrite();
        if (mShadowActive) CommitShadowCopy();
        mTopFile->Close();
    }
    // A copy still waiting was never confirmed: the file stays as it was.
    DropPendingReplacement();
    ProjectClear();
    return true;
}

// Common first step of the open and create calls: it finishes the project still open, then sets up
// a closed bottom file with mTopFile on the same object. The two pointers stay equal until
// encryption adds layers.
void KVyn::ProjectReset() {
    ProjectClose();
    mBottomFile = NewBottomFile();
    mTopFile = mBottomFile;
}

KChainedFile* KVyn::NewBottomFile() { return new KChainedFile(0, nullptr, KChainedFile::kClosed, false); }

// mFullPath keeps the path last tried, which the callers put in their error messages. When only
// reading works, mOpenMode becomes kOpenRead, and that bars the later changes that ask for
// kOpenReadWrite.
bool KVyn::OpenBottomFile(char const* pPath) {
    mFullPath = pPath;
    // Never written through when the owner may not write it (also when we
    // run with rights that would let "r+b" succeed anyway).
    if (!FileIsReadOnly(pPath) && mBottomFile->Open(pPath, "r+b")) {
        mOpenMode = kOpenReadWrite;
        return true;
    }
    if (mBottomFile->Open(pPath, "rb")) {
        mOpenMode = kOpenRead;
        return true;
    }
    return false;
}

// The name with the extension wins: "scene" is read from "scene.vyn" if that exists, and from a
// plain file "scene" only if it does not. When neither exists, the result is "scene.vyn", so the
// error names that one.
KString KVyn::ProjectNameToRead(char const* pName) {
    KString const lName = WithVynExtension(pName);
    if (lName != pName && !IsRegularFile(lName.ToChars()) && IsRegularFile(pName)) return KString(pName);
    return lName;
}

bool KVyn::ProjectOpen(char const* pName, bool pCheckCRC, bool pOpenMainSection, KVynFileHeaderInfo* pInfo) {
    ProjectReset();
    if (!pName) {
        mError.SetLastError(eFileNotOpened, "Unable to open file (null)");
        return false;
    }
    mFileName = ProjectNameToRead(pName);
    bool lOpened = false;
    KString lData = GetDataDirectory(false);
    // A project with a data directory is read from Project.txt in it or, failing that, from
    // Project.bin; mFileName itself is not opened then. The names are appended directly, so lData
    // has to end in a slash.
    if (!lData.IsEmpty()) {
        mDirectory = lData;
        mShortName = "Project";
        lOpened = OpenBottomFile((lData + "Project.txt").ToChars()) || OpenBottomFile((lData + "Project.bin").ToChars());
    } else {
        mDirectory = DirectoryPart(mFileName);
        mShortName = ExtractFileName(mFileName, true);
        lOpened = OpenBottomFile(mFileName);
    }
    if (!lOpened) {
        mError.SetLastError(eFileNotOpened, Formatted("Unable to open file %s", mFullPath).ToChars());
        return false;
    }
    return ProjectReadHeader(true, pCheckCRC, pOpenMainSection, pInfo);
}

bool KVyn::ProjectOpen(void* pBuffer, unsigned int pSize, bool pCheckCRC, bool pOpenMainSection,
                       KVynFileHeaderInfo* pInfo) {
    ProjectReset();
    if (!pBuffer || !mBottomFile->Open(pBuffer, pSize)) {
        mError.SetLastError(eFileNotOpened, "Unable to open file (memory)");
        return false;
    }
    // The block counts as writable, yet mMemoryBlock keeps it out of the steps that work on a file
    // on disk: the upgrade on closing and the adding or removing of extension sections.
    mOpenMode = kOpenReadWrite;
    mMemoryBlock = true;
    return ProjectReadHeader(true, pCheckCRC, pOpenMainSection, pInfo);
}

bool KVyn::ProjectOpenDirect(char const* pPath, bool pCheckCRC, bool pOpenMainSection, KVynFileHeaderInfo* pInfo) {
    ProjectReset();
    if (!pPath) {
        mError.SetLastError(eFileNotOpened, "Unable to open file (null)");
        return false;
    }
    // The path is taken as it stands, without an added extension or a look at a data directory.
    // The call below is also not strict: a text file without a recognised header line is read as
    // version 1000, where ProjectOpen reports corruption.
    mFileName = pPath;
    mDirectory = DirectoryPart(pPath);
    mShortName = ExtractFileName(pPath, true);
    if (!OpenBottomFile(pPath)) {
        mError.SetLastError(eFileNotOpened, Formatted("Unable to open file %s", mFullPath).ToChars());
        return false;
    }
    return ProjectReadHeader(false, pCheckCRC, pOpenMainSection, pInfo);
}

bool KVyn::ProjectCreate(char const* pName, bool pBinary, bool pEncrypted, KVynFileHeaderInfo* pInfo) {
    ProjectReset();
    KLib_GetCurrentLocalTime(mCreationTime);
    // These settings must follow ProjectReset, which clears them. Encryption exists only in the
    // binary form, so pEncrypted has no effect on a text project.
    mBinary = pBinary;
    mEncrypted = pBinary && pEncrypted;
    if (pInfo) {
        ValidateHeaderInfo(pInfo);
        mVersion = pInfo->mVersion;
    }
    if (!pName) {
        mError.SetLastError(eFileNotCreated, "Unable to create file (null)");
        return false;
    }
    mFileName = pName;
    // "scene" becomes "scene.vyn", but "scene.tmp" is kept, so a project created under the name
    // from GetTmpProjectName can be found again by SwapFromTmpProject.
    if (!HasExtension(pName, "vyn") && !HasExtension(pName, "tmp")) mFileName += ".vyn";
    mDirectory = DirectoryPart(mFileName);
    mShortName = ExtractFileName(pName, true);
    mFullPath = mFileName;
    // The old project directory of the same name: only the extension is
    // replaced, never a ".vyn" inside a directory name.
    if (HasExtension(mFileName, "vyn")) {
        // For "scene.vyn" this is "scene.pwd". A ".tmp" project does not come here; its directory
        // of the same base name is removed by SwapFromTmpProject, after the new file is in place.
        KString lOld = ChangeFileExtension(mFileName, ".pwd");
        if (KDirectoryExist(lOld)) {
            KDir lDir;
            lDir.Delete(lOld);
        }
    }
    if (!OpenInPlace(*mBottomFile, mFileName, pBinary)) {
        mError.SetLastError(eFileNotCreated, Formatted("Unable to create file %s", mFileName).ToChars());
        return false;
    }
    mOpenMode = kOpenCreate;
    return ProjectWriteHeader(pInfo);
}

bool KVyn::ProjectCreateDirect(char const* pPath, bool pBinary, bool pEncrypted, KVynFileHeaderInfo* pInfo) {
    // Unlike ProjectCreate, which takes the current time, this call writes the creation time the
    // object already holds, so the value is carried over the reset.
    kLocalTime lKept = mCreationTime;
    ProjectReset();
    mCreationTime = lKept;
    mBinary = pBinary;
    mEncrypted = pBinary && pEncrypted;
    if (pInfo) {
        ValidateHeaderInfo(pInfo);
        mVersion = pInfo->mVersion;
    }
    if (!pPath) {
        mError.SetLastError(eFileNotCreated, "Unable to create file (null)");
        return false;
    }
    mFileName = pPath;
    mDirectory = DirectoryPart(pPath);
    mShortName = ExtractFileName(pPath, true);
    mFullPath = pPath;
    // The result is not tested here because ProjectWriteHeader begins by checking that the file is
    // open and sets the error if it is not.
    mBottomFile->Open(pPath, pBinary ? "w+b" : "w+t");
    mOpenMode = kOpenCreate;
    return ProjectWriteHeader(pInfo);
}

// ---------------------------------------------------------------------------
// Reading headers

int64_t KVyn::FileSize() {
    if (!mTopFile) return 0;
    // The size is found by seeking to the end, so the position is saved and put back for the
    // callers. Zero stands for no file as well as for a position that could not be obtained.
    long lPosition = mTopFile->GetPosition();
    mTopFile->Seek(kSeekEnd, 0);
    long lSize = mTopFile->GetPosition();
    mTopFile->SetPosition(lPosition);
    return lSize < 0 ? 0 : lSize;
}

bool KVyn::BinaryReadHeader() {
    mHeaderCorrupt = false;
    if (!mTopFile) return false;
    mTopFile->SetPosition(0);
    char lMagic[21];
    // The match covers 20 characters, without regard to case, and a closing zero byte. A short
    // read counts as no match, and the rewind lets ASCIIReadHeader start at the first byte.
    if (mTopFile->Read(lMagic, 21) != 21 || strncasecmp(lMagic, KVynConstants::BinaryMagic(), 20) != 0 || lMagic[20] != 0) {
        mTopFile->SetPosition(0);
        return false;
    }
    uint8_t lRest[6];
    if (mTopFile->Read(lRest, 6) != 6) {
        // The magic without the rest of the header: not a text file either.
        mHeaderCorrupt = true;
        return false;
    }
    // The byte-order flag has to be set before the version is decoded with it. The flag is byte 1
    // and the version bytes 2 to 5; byte 0 is read but not used.
    mByteSwap = lRest[1] != 0;
    mVersion = static_cast<int32_t>(KVynByteOrder::GetU32(lRest + 2, mByteSwap));
    mBinary = true;
    return true;
}

bool KVyn::ASCIIReadHeader() {
    if (!mTopFile) return false;
    mTopFile->SetPosition(0);
    char lLine[64] = {};
    if (!mTopFile->ReadString(lLine, sizeof(lLine))) {
        mTopFile->SetPosition(0);
        return false;
    }
    // Rewound before the line is examined, so on success and failure alike the next reader starts
    // at the first byte, where the main section of a text project begins.
    mTopFile->SetPosition(0);
    char lLead = 0, lSep1 = 0, lSep2 = 0;
    char lWord[64] = {}, lProject[64] = {}, lFile[64] = {};
    int lMajor = 0, lMinor = 0, lRevision = 0;
    bool lHeader = false;
    // Nine items come from a line such as "; Word 6.1.0 project file": the mark, a word, three
    // numbers with two separators between them, and the two closing words. The widths of 63 leave
    // room for the terminator in the 64-byte buffers.
    int lItems = sscanf(lLine, "%c %63s %d%c%d%c%d %63s %63s", &lLead, lWord, &lMajor, &lSep1, &lMinor, &lSep2,
                        &lRevision, lProject, lFile);
    if (lItems == 9) {
        lHeader = lLead == ';' && lSep1 == '.' && lSep2 == '.' && strcasecmp(lProject, "project") == 0 &&
                  strcasecmp(lFile, "file") == 0;
    }
    if (!lHeader) {
        // The two-part form, such as "; Word 4.5 project file", gives seven items and has no
        // revision, so a value left by the first scan is cleared.
        lRevision = 0;
        lItems = sscanf(lLine, "%c %63s %d%c%d %63s %63s", &lLead, lWord, &lMajor, &lSep1, &lMinor, lProject, lFile);
        if (lItems != 7 || lLead != ';' || lSep1 != '.' || strcasecmp(lProject, "project") != 0 ||
            strcasecmp(lFile, "file") != 0)
            return false;
        if (strcmp(lWord, "Pellory") == 0) {
            // These six pairs have numbers of their own that the formula below would not give: 4.5
            // is 4050 here, not 4500, and 2.7 is 2001, not 2700. A pair outside the table goes on
            // to the formula.
            static const int sOld[6][3] = {{1, 5, 1000}, {2, 7, 2001}, {3, 0, 3000},
                                           {4, 0, 4000}, {4, 1, 4001}, {4, 5, 4050}};
            for (auto const& lRow : sOld) {
                if (lRow[0] == lMajor && lRow[1] == lMinor) {
                    mVersion = lRow[2];
                    return true;
                }
            }
        }
    }
    // 6.1.0 gives 6 * 1000 + 1 * 100 + 0 = 6100. The remainder keeps the major number at 4294965
    // or less, so that its product with 1000 fits in 32 bits. The minor number keeps one digit and
    // the revision two.
    uint32_t lVersion = (static_cast<uint32_t>(lMajor) % 4294966u) * 1000u + static_cast<uint32_t>((lMinor % 10) * 100) +
                        static_cast<uint32_t>(lRevision % 100);
    mVersion = static_cast<int32_t>(lVersion);
    return true;
}

bool KVyn::ProjectReadHeader(bool pStrict, bool pCheckCRC, bool pOpenMainSection, KVynFileHeaderInfo* pInfo) {
    if (pInfo) {
        // Cleared up front, so that a set flag tells the caller the matching fields were really
        // supplied by the header extension.
        pInfo->mResolutionFlag = false;
        pInfo->mTimeStampFlag = false;
    }
    int lPosition = 0;
    // The order of steps matters: the fixed header settles form and byte order, the extension then
    // gives the version and encryption type, too new a version stops the reading, and only after
    // that are the decrypting layer and the section table set up.
    if (BinaryReadHeader()) {
        lPosition = kHeaderSize;
    } else if (mHeaderCorrupt) {
        SetFileCorrupted(mError, mFullPath);
        return false;
    } else {
        mBinary = false;
        if (!ASCIIReadHeader()) {
            if (pStrict) {
                SetFileCorrupted(mError, mFullPath);
                return false;
            }
            mVersion = 1000;
        }
    }
    if (!ProjectReadExtendedHeader(lPosition, pInfo)) return false;
    mTopFile->SetPosition(lPosition);

    // Versions from 7000 up are refused, and because the number is compared as unsigned, a
    // negative one is too. In the message 7150 reads as 7.1.50.
    if (static_cast<uint32_t>(mVersion) / 1000u >= 7u) {
        int lMajor, lMinor, lRevision;
        uint32_t lVersion = static_cast<uint32_t>(mVersion);
        lMajor = static_cast<int>(lVersion / 1000u);
        lMinor = static_cast<int>((lVersion % 1000u) / 100u);
        lRevision = static_cast<int>(lVersion % 100u);
        char lText[128];
        snprintf(lText, sizeof(lText), "VYN file version %u.%d.%d is not supported in this product",
                 static_cast<unsigned>(lMajor), lMinor, lRevision);
        mError.SetLastError(eFileVersionNotSupportedYet, lText);
        // With no start recorded, ProjectOpenSection cannot open anything, while
        // ProjectGetSectionVersion(0) still tells the caller which version was found.
        mSectionStarts.clear();
        mSectionVersions.assign(1, mVersion);
        return false;
    }

    if (mBinary && mEncrypted) {
        // The checksum is tested while the plain file is on top and before the key is read, so a
        // damaged file is reported as such rather than as a parse failure in wrongly decrypted
        // data.
        if (pCheckCRC && !CheckCRC()) return false;
        mTopFile->SetPosition(lPosition);
        if (FileSize() < static_cast<int64_t>(lPosition) + KVynConstants::kKeyBlockSize) {
            SetFileCorrupted(mError, mFullPath);
            return false;
        }
        char lKey[16];
        ReadEncryptionKey(lKey);
        lPosition += KVynConstants::kKeyBlockSize;
        // From here on reads and positions go through the decrypting layer, which owns the file
        // below it. lPosition has already moved past the key block, so the first section starts at
        // the first encrypted byte.
        mTopFile = new KEncryptedFile(lKey, lPosition, mTopFile, KChainedFile::kRead, true);
        memset(lKey, 0, sizeof(lKey));
        mTopFile->SetPosition(lPosition);
    }

    mSectionStarts.assign(1, lPosition);
    mSectionVersions.assign(1, mVersion);
    bool lLocated = mBinary ? BinaryReadSectionPosition() : ASCIIReadSectionPosition();
    if (!lLocated) return false;
    if (pOpenMainSection) return ProjectOpenMainSection();
    return true;
}

bool KVyn::ProjectReadExtendedHeader(int& pPosition, KVynFileHeaderInfo* pInfo) {
    int64_t lSize = FileSize();
    KVynFieldList* lList = new KVynFieldList(mTopFile, pPosition, mBinary, mByteSwap);
    int lMainStart = pPosition;
    // lMainStart goes in as the start of the search and, when the block is found, comes back as
    // the place where the main section of a binary file begins.
    if (!lList->SetPositionToFirstBlock("VYNHeaderExtension", lMainStart)) {
        delete lList;
        if (mBinary && pPosition >= lSize) {
            // Nothing after the header at all.
            SetFileCorrupted(mError, mFullPath);
            return false;
        }
        // A file without the extension is accepted: the version from the fixed header stands, and
        // the project counts as not encrypted.
        return true;
    }
    // In a binary file the main section must begin after the fixed header and no later than the
    // end of the file. Other values are refused here, before pPosition takes them over for the
    // reads that follow.
    if ((mBinary && (lMainStart <= pPosition || lMainStart > lSize)) || !lList->Parse()) {
        delete lList;
        SetFileCorrupted(mError, mFullPath);
        return false;
    }
    // The FieldRead calls work on the current list, so the extension's list takes that place for a
    // while. Both pointers must be restored before lList is deleted further down, or they would
    // refer to freed memory.
    KVynFieldList* lSavedRoot = mRootList;
    KVynFieldList* lSavedCurrent = mCurrentList;
    mRootList = lList;
    SetCurrentList(lList);
    int lHeaderVersion = FieldReadI("VYNHeaderVersion", 0);
    mVersion = FieldReadI("VYNVersion", 0);
    bool lOk = true;
    if (mBinary) {
        int lType = FieldReadI("EncryptionType", 0);
        // A missing field reads as 0, which means not encrypted. For an unknown type only lOk is
        // cleared, so that the list pointers are still restored before the function returns.
        if (lType == 0 || lType == 1) {
            mEncrypted = lType == 1;
        } else {
            mError.SetLastError(eFileVersionNotSupportedYet, "Encryption type is not supported");
            lOk = false;
        }
    }
    if (lOk && pInfo) {
        // The camera block needs header version 1001, the time stamp and creator 1002, so a header
        // of version 1001 supplies the camera alone. ProjectWriteExtendedHeader writes 1002.
        if (lHeaderVersion >= 1001 && FieldReadBegin("CurrentCameraResolution")) {
            if (FieldReadBlockBegin()) {
                pInfo->mCameraName = FieldReadC("CameraName", "");
                pInfo->mCameraResolutionMode = FieldReadC("CameraResolutionMode", "");
                pInfo->mCameraResolutionW = FieldReadD("CameraResolutionW", 0.0);
                pInfo->mCameraResolutionH = FieldReadD("CameraResolutionH", 0.0);
                pInfo->mResolutionFlag = true;
                FieldReadBlockEnd();
            }
            FieldReadEnd();
        }
        if (lHeaderVersion >= 1002) {
            if (FieldReadBegin("CreationTimeStamp")) {
                if (FieldReadBlockBegin()) {
                    if (FieldReadI("Version", 0) >= 1000) {
                        kLocalTime& lStamp = pInfo->mCreationTimeStamp;
                        lStamp.mYear = FieldReadI("Year", 0);
                        lStamp.mMonth = FieldReadI("Month", 0);
                        lStamp.mDay = FieldReadI("Day", 0);
                        lStamp.mHour = FieldReadI("Hour", 0);
                        lStamp.mMinute = FieldReadI("Minute", 0);
                        lStamp.mSecond = FieldReadI("Second", 0);
                        lStamp.mMillisecond = FieldReadI("Millisecond", 0);
                        pInfo->mTimeStampFlag = true;
                    }
                    FieldReadBlockEnd();
                }
                FieldReadEnd();
            }
            pInfo->mCreator = FieldReadC("Creator", "");
        }
    }
    // A failed nested parse inside the header extension is a corrupted file.
    mRootList = lSavedRoot;
    SetCurrentList(lSavedCurrent);
    mReadBlockLevel = 0;
    delete lList;
    if (!lOk) return false;
    if (mError.GetLastErrorID() == eFileCorrupted) {
        SetFileCorrupted(mError, mFullPath);
        return false;
    }
    // The text form's main section starts at the first byte; the header
    // extension stays one of its fields.
    if (mBinary) pPosition = lMainStart;
    return true;
}

bool KVyn::BinaryReadSectionPosition() {
    // Sections are located from the end backwards, since each footer names the start of its own
    // section. If the footer at the end, 900, says 600, the one ending at 600 says 400 and the one
    // ending at 400 says 0, the starts become the main section, 400 and 600.
    int64_t lEnd = FileSize();
    int32_t lMainStart = mSectionStarts.empty() ? kHeaderSize : mSectionStarts[0];
    // Each step moves the end strictly down, so the walk ends.
    for (;;) {
        unsigned int lStart = 0, lVersion = 0;
        if (lEnd <= 0 || lEnd > static_cast<int64_t>(UINT32_MAX)) break;
        if (!BinaryReadExtensionCode(static_cast<unsigned int>(lEnd), lStart, lVersion)) break;
        if (lStart == 0) {
            // Start 0 marks the footer of the main section and ends the walk. Its version replaces
            // the one from the header unless it is 0.
            if (lVersion != 0) mSectionVersions[0] = static_cast<int32_t>(lVersion);
            break;
        }
        // A start before the main section makes the whole file count as corrupted, whereas one at
        // or past the current end, tested next, merely ends the walk and keeps the sections found
        // so far.
        if (lStart == 0xFFFFFFFFu || static_cast<int64_t>(lStart) < lMainStart) {
            SetFileCorrupted(mError, mFullPath);
            return false;
        }
        if (static_cast<int64_t>(lStart) >= lEnd) break;
        // Sections turn up last first, so inserting at index 1 leaves the main section at 0 and
        // the others in file order. Both vectors grow together because they share their index. A
        // footer with version 0 counts as 4000.
        mSectionStarts.insert(mSectionStarts.begin() + 1, static_cast<int32_t>(lStart));
        mSectionVersions.insert(mSectionVersions.begin() + 1, lVersion ? static_cast<int32_t>(lVersion) : 4000);
        lEnd = lStart;
    }
    mTopFile->SetPosition(lMainStart);
    return true;
}

bool KVyn::ASCIIReadSectionPosition() {
    long lPosition = mTopFile ? mTopFile->GetPosition() : 0;
    // A text project has a single section, which starts at the current position; there are no
    // footers to look for.
    mSectionStarts.assign(1, static_cast<int32_t>(lPosition));
    mSectionVersions.assign(1, mVersion);
    return true;
}

bool KVyn::CheckCRC() {
    // Only an encrypted binary file is checked. For other files, for one being created and when
    // nothing is open, the answer is true, meaning that there is nothing to object to.
    if (mOpenMode == kOpenCreate || !mBottomFile || !mBottomFile->IsOpened() || !(mBinary && mEncrypted)) return true;
    long lPosition = mBottomFile->GetPosition();
    // The check reads mBottomFile directly, so it sees the stored bytes even if a decrypting layer
    // is on top. The last argument leaves ownership with KVyn, and the file stays open when lCheck
    // goes out of scope.
    KCrcFile lCheck(0, mBottomFile, KChainedFile::kRead, false);
    bool lOk = lCheck.CheckCrc();
    mBottomFile->SetPosition(lPosition);
    if (!lOk) mError.SetLastErrorID(eCrcCheckFailed);
    return lOk;
}

// ---------------------------------------------------------------------------
// Writing headers

bool KVyn::ProjectWriteHeader(KVynFileHeaderInfo* pInfo) {
    if (!mTopFile || !mTopFile->IsOpened()) {
        mError.SetLastError(eFileNotCreated, Formatted("Unable to create file %s", mFullPath).ToChars());
        return false;
    }
    SyncWritePosition();
    mBlockLevel = 0;
    mRecordStack[0][0] = 0;
    if (mBinary)
        BinaryWriteHeader();
    else
        ASCIIWriteHeader();
    // Set before the extension is written, because it goes out through the same FieldWrite calls
    // that callers use for the sections.
    mWriting = 1;
    ProjectWriteExtendedHeader(pInfo);
    if (mBinary && mEncrypted) {
        // The unencrypted part is closed as a list of its own. Its buffered bytes must reach the
        // plain file before new layers are stacked, or they would be written through those layers.
        BinaryCloseFieldList();
        mRecordStack[0][0] = 0;
        FlushWrite();
        KCrcFile* lCrc = new KCrcFile(0, mTopFile, KChainedFile::kWrite, true);
        mTopFile = lCrc;
        char lKey[16];
        // The key block passes through the checksum layer but not through encryption, since the
        // reader needs it before it can decrypt. The flush that follows keeps it out of the
        // encrypting layer.
        WriteEncryptionKey(lKey);
        FlushWrite();
        // The chain is now encryption, checksum, plain file, each layer owning the next. The
        // checksum therefore covers the bytes as stored, which is what CheckCRC reads.
        mTopFile = new KEncryptedFile(lKey, static_cast<int>(WritePosition()), lCrc, KChainedFile::kWrite, true);
        memset(lKey, 0, sizeof(lKey));
    }
    if (!FlushWrite() || !CheckTopFileError()) {
        mError.SetLastErrorID(eNoSpaceLeftOnDevice);
        return false;
    }
    mSectionStarts.assign(1, static_cast<int32_t>(WritePosition()));
    mSectionVersions.assign(1, mVersion);
    // The main section is left open for writing. ProjectCloseSection, which ProjectClose also
    // calls, has to follow, as it writes the end of the list and the footer.
    mCurrentSection = 0;
    ProjectWriteSectionHeader();
    return true;
}

bool KVyn::ProjectWriteExtendedHeader(KVynFileHeaderInfo* pInfo) {
    FieldWriteBegin("VYNHeaderExtension");
    FieldWriteBlockBegin();
    FieldWriteBegin("VYNHeaderVersion");
    // ProjectReadExtendedHeader decides by this number which fields to look for: at least 1002 is
    // needed for the time stamp and creator written below.
    FieldWriteI(1002);
    FieldWriteEnd();
    FieldWriteBegin("VYNVersion");
    FieldWriteI(mVersion);
    FieldWriteEnd();
    if (mBinary) {
        FieldWriteBegin("EncryptionType");
        FieldWriteI(mEncrypted ? 1 : 0);
        FieldWriteEnd();
    }
    // The camera block is written only with a resolution mode that is not empty. Without the block
    // the reader leaves mResolutionFlag false, so the caller can tell the difference.
    if (pInfo && pInfo->mResolutionFlag && !pInfo->mCameraResolutionMode.IsEmpty()) {
        FieldWriteBegin("CurrentCameraResolution");
        FieldWriteBlockBegin();
        FieldWriteBegin("CameraName");
        FieldWriteC(pInfo->mCameraName);
        FieldWriteEnd();
        FieldWriteBegin("CameraResolutionMode");
        FieldWriteC(pInfo->mCameraResolutionMode);
        FieldWriteEnd();
        FieldWriteBegin("CameraResolutionW");
        FieldWriteD(pInfo->mCameraResolutionW);
        FieldWriteEnd();
        FieldWriteBegin("CameraResolutionH");
        FieldWriteD(pInfo->mCameraResolutionH);
        FieldWriteEnd();
        FieldWriteBlockEnd();
        FieldWriteEnd();
    }
    FieldWriteBegin("CreationTimeStamp");
    FieldWriteBlockBegin();
    // The names must match those ProjectReadExtendedHeader asks for, and it ignores the stamp
    // unless Version is at least 1000. The values come from mCreationTime, not from the stamp in
    // pInfo.
    struct {
        char const* mName;
        int mValue;
    } const lStamp[] = {{"Version", 1000},
                        {"Year", mCreationTime.mYear},
                        {"Month", mCreationTime.mMonth},
                        {"Day", mCreationTime.mDay},
                        {"Hour", mCreationTime.mHour},
                        {"Minute", mCreationTime.mMinute},
                        {"Second", mCreationTime.mSecond},
                        {"Millisecond", mCreationTime.mMillisecond}};
    for (auto const& lField : lStamp) {
        FieldWriteBegin(lField.mName);
        FieldWriteI(lField.mValue);
        FieldWriteEnd();
    }
    FieldWriteBlockEnd();
    FieldWriteEnd();
    FieldWriteBegin("Creator");
    FieldWriteC(KVynConstants::CreatorText());
    FieldWriteEnd();
    FieldWriteBlockEnd();
    FieldWriteEnd();
    return mError.GetLastErrorID() == -1;
}

// ---------------------------------------------------------------------------
// Sections

bool KVyn::ProjectOpenMainSection() { return ProjectOpenSection(0); }

// Index 0 of the section table is the main section, so it is not counted; a project whose header
// was not accepted gives 0 rather than -1.
int KVyn::ProjectGetExtensionSectionCount() const {
    return mSectionStarts.empty() ? 0 : static_cast<int>(mSectionStarts.size()) - 1;
}

bool KVyn::ProjectOpenExtensionSection(int pIndex) { return ProjectOpenSection(pIndex + 1); }

int KVyn::ProjectGetSectionVersion(int pIndex) const {
    if (pIndex < 0 || pIndex >= static_cast<int>(mSectionVersions.size())) return 0;
    return mSectionVersions[pIndex];
}

// 5800 gives 5, 8 and 0. The revision takes the last two digits whole, so 4050 gives 4, 0 and 50.
void KVyn::ProjectConvertVersionNumber(int pVersion, int& pMajor, int& pMinor, int& pRevision) {
    pMajor = pVersion / 1000;
    pMinor = (pVersion % 1000) / 100;
    pRevision = pVersion % 100;
}

bool KVyn::ProjectOpenSection(int pIndex) {
    // One section can be open at a time; the current one must be closed with ProjectCloseSection
    // first. This refusal sets no error.
    if (mCurrentSection != -1) return false;
    if (pIndex < 0 || pIndex >= static_cast<int>(mSectionStarts.size())) {
        mError.SetLastErrorID(eSectionNotExist);
        return false;
    }
    // Set before parsing because BinaryReadSectionHeader uses it to tell whether this is the last
    // section of the file.
    mCurrentSection = pIndex;
    // The main section's list is parsed once and then kept until ProjectClear, so reopening it
    // neither reads the fields again nor repeats the header test. Its stored password is looked up
    // anew each time.
    if (pIndex == 0 && mMainListCached) {
        mRootList = mCachedMainList;
        SetCurrentList(mRootList);
    } else {
        mRootList = new KVynFieldList(mTopFile, mSectionStarts[pIndex], mBinary, mByteSwap);
        SetCurrentList(mRootList);
        bool lOk = mRootList->Parse();
        if (lOk && mBinary) lOk = BinaryReadSectionHeader();
        if (!lOk) {
            // The list just made is not in the cache yet, so ProjectClearSection deletes it and
            // resets mCurrentSection, which lets the caller try another section.
            ProjectClearSection();
            mError.SetLastErrorID(eFileCorrupted);
            return false;
        }
        if (pIndex == 0) {
            mCachedMainList = mRootList;
            mMainListCached = true;
        }
    }
    if (mBinary)
        BinaryReadSectionPassword();
    else {
        mStoredPassword.Empty();
        mPasswordFlag = false;
    }
    mWriting = 0;
    return true;
}

bool KVyn::BinaryReadSectionHeader() {
    if (!mRootList) return false;
    KVynField* lIdField = mRootList->FindField("FileId");
    if (!lIdField) lIdField = mRootList->FindField("Source");
    KVynField* lTimeField = mRootList->FindField("CreationTime");
    KVynFieldInstance* lId = lIdField ? lIdField->GetInstance(0) : nullptr;
    KVynFieldInstance* lTime = lTimeField ? lTimeField->GetInstance(0) : nullptr;
    char lFooter[16] = {};
    int lFooterCount = 0;
    if (mTopFile) {
        long lPosition = mTopFile->GetPosition();
        // The footer is expected right behind the section's field list, so the file is moved there
        // and back; the fields read later depend on the old position.
        mTopFile->SetPosition(mRootList->GetEndPosition());
        lFooterCount = BinaryReadSectionFooter(lFooter);
        mTopFile->SetPosition(lPosition);
    }
    if (lId && lTime) {
        int lSize = 0;
        void const* lBytes = lId->GetValueR(0, mByteSwap, &lSize);
        // An identifier is exactly 16 bytes; anything else is not ours.
        if (!lBytes || lSize != 16) return false;
        char lIdentifier[16];
        memcpy(lIdentifier, lBytes, 16);
        SetCreationTime(KString(lTime->GetValueC(0, mByteSwap)));
        // A section with both fields is accepted only if a full 16-byte footer follows it and
        // passes the check against the identifier.
        return lFooterCount == 16 && TestSourceCheck(lFooter, lIdentifier);
    }
    // One of the two fields without the other is refused. With neither, the section is accepted,
    // except when it is the last one and footer bytes are found behind it.
    if (lId || lTime) return false;
    bool lLast = mCurrentSection == static_cast<int>(mSectionStarts.size()) - 1;
    return !(lLast && lFooterCount > 0);
}

bool KVyn::BinaryReadSectionPassword() {
    mStoredPassword.Empty();
    mPasswordFlag = false;
    if (!mRootList) return false;
    KVynField* lField = mRootList->FindField("NodeId");
    if (!lField) lField = mRootList->FindField("Param2a");
    KVynFieldInstance* lInstance = lField ? lField->GetInstance(0) : nullptr;
    // A section without a password is normal, so false is no error here, and the caller does not
    // use it. A set mPasswordFlag means that a password is still to be given to CheckPassword.
    if (!lInstance) return false;
    mStoredPassword = lInstance->GetValueC(0, mByteSwap);
    mPasswordFlag = true;
    return true;
}

bool KVyn::ProjectClearSection() {
    if (mRootList) {
        // The cached main list belongs to the project and is only rewound for the next opening;
        // the list of an extension section belongs to the open section and is deleted.
        if (mRootList == mCachedMainList)
            mRootList->ResetPosition();
        else
            delete mRootList;
    }
    mRootList = nullptr;
    SetCurrentList(nullptr);
    mCurrentSection = -1;
    mWriting = 0;
    mPasswordFlag = false;
    mPasswordWritten = false;
    mStoredPassword.Empty();
    mOpenFieldCounter = 0;
    mBlockLevel = 0;
    mReadBlockLevel = 0;
    mRecordStack[0][0] = 0;
    mIndentLevel = 0;
    mWrapIndent = 0;
    mColumn = 0;
    mRawOpen = false;
    mRawRemaining = 0;
    return true;
}

bool KVyn::ProjectCloseSection() {
    bool lValid = mCurrentSection >= 0 && mCurrentSection < static_cast<int>(mSectionStarts.size());
    if (mWriting == 1 && lValid) {
        if (mBinary) {
            // The order is fixed: a raw value still open is finished, then the nested records are
            // closed, then the section's own list, and last comes the footer, which the reader
            // looks for directly behind the list.
            FinishRawValue();
            // Records left open by a caller are closed, so the file stays
            // walkable.
            while (mBlockLevel > 0) {
                BinaryCloseFieldList();
                --mBlockLevel;
            }
            BinaryCloseFieldList();
            BinaryWriteSectionFooter();
        }
        FlushWrite();
        CheckTopFileError();
        // An extension section added to an existing file was written to a shadow copy, and this is
        // the point where it takes effect. In a newly created file no copy is active.
        if (mShadowActive) CommitShadowCopy();
    } else if (mWriting == 0 && lValid && mBinary && mOpenMode == kOpenReadWrite && !mMemoryBlock && !mEncrypted &&
               mCurrentSection == 0 && mSectionStarts.size() == 1 && mRootList &&
               mError.GetLastErrorID() == -1) {
        // Merely reading can change a file: a writable, unencrypted binary project that has only
        // its main section and neither of these fields gets them, together with a footer, when the
        // section closes without an error.
        bool lHasId = mRootList->FindField("FileId") || mRootList->FindField("Source");
        bool lHasTime = mRootList->FindField("CreationTime") != nullptr;
        if (!lHasId && !lHasTime) UpgradeMainSection();
    }
    ProjectClearSection();
    return true;
}

bool KVyn::UpgradeMainSection() {
    // After one upgrade the file has grown while the cached list keeps its old end position. The
    // two no longer match, so closing the main section again does not repeat the work.
    int64_t lSize = FileSize();
    // Only when the main list's null record ends the file.
    if (!mRootList || lSize < kHeaderSize + kNullRecordSize || mRootList->GetEndPosition() != lSize) return false;
    if (!BeginShadowCopy()) return false;
    // The new fields have to lie inside the main list, so writing starts on top of its null
    // record; a new one follows from BinaryCloseFieldList below.
    mTopFile->SetPosition(static_cast<long>(lSize - kNullRecordSize));
    SyncWritePosition();
    mWriting = 1;
    mOpenFieldCounter = 0;
    mBlockLevel = 0;
    mRecordStack[0][0] = 0;
    ProjectWriteSectionHeader();
    BinaryCloseFieldList();
    BinaryWriteSectionFooter();
    mWriting = 0;
    bool lOk = FlushWrite() && CheckTopFileError() && mError.GetLastErrorID() == -1;
    if (!lOk) {
        AbortShadowCopy();
        // The original file is untouched and still readable, so the failed attempt is not reported
        // to the caller, who only asked to close the section.
        mError.ClearLastError();
        return false;
    }
    return CommitShadowCopy();
}

bool KVyn::ProjectCreateExtensionSection(bool pReplaceLast) {
    if (!mTopFile || !mTopFile->IsOpened() || mCurrentSection != -1 || !mBinary) return false;
    int lTaken = -1;
    if (mOpenMode == kOpenCreate) {
        FlushWrite();
    } else if (mOpenMode == kOpenReadWrite && !mEncrypted && !mMemoryBlock) {
        // From here until ProjectCloseSection the additions go into the copy. Each failure exit
        // below has to abort it, or the object would go on writing there.
        if (!BeginShadowCopy()) return false;
        int64_t lEnd = FileSize();
        mTopFile->SetPosition(static_cast<long>(lEnd));
        SyncWritePosition();
        unsigned int lStart = 0, lVersion = 0;
        if (!BinaryReadExtensionCode(static_cast<unsigned int>(lEnd), lStart, lVersion)) {
            // No footer yet: the main section gets one first.
            BinaryWriteExtensionCode(0, static_cast<unsigned int>(mVersion));
            FlushWrite();
        } else if (pReplaceLast && lStart != 0 && mSectionStarts.size() > 1) {
            int lLast = static_cast<int>(mSectionStarts.size()) - 1;
            // Cutting the copy at the start of the last section removes that section with its
            // footer, so the file again ends with the footer of the section before it. The new
            // section is then written at that same start.
            if (mTopFile->Truncate(static_cast<unsigned int>(mSectionStarts[lLast])) != 0) {
                mTopFile->ClearError();
                AbortShadowCopy();
                return false;
            }
            mTopFile->SetPosition(mSectionStarts[lLast]);
            SyncWritePosition();
            lTaken = lLast;
        }
    } else {
        return false;
    }
    int32_t lTakenVersion = 0;
    if (lTaken >= 0) {
        // The replaced section keeps its table entry and start; only its version changes, and the
        // old one is remembered in case the section header cannot be written.
        lTakenVersion = mSectionVersions[lTaken];
        mSectionVersions[lTaken] = mVersion;
        mCurrentSection = lTaken;
    } else {
        mSectionStarts.push_back(static_cast<int32_t>(WritePosition()));
        mSectionVersions.push_back(mVersion);
        mCurrentSection = static_cast<int>(mSectionStarts.size()) - 1;
    }
    mWriting = 1;
    mOpenFieldCounter = 0;
    mBlockLevel = 0;
    mRecordStack[0][0] = 0;
    if (!ProjectWriteSectionHeader()) {
        // Only an entry added here is dropped: a replaced section is still
        // in the file, which the aborted copy leaves as it was.
        if (lTaken >= 0) {
            mSectionVersions[lTaken] = lTakenVersion;
        } else {
            mSectionStarts.pop_back();
            mSectionVersions.pop_back();
        }
        mCurrentSection = -1;
        mWriting = 0;
        // Bytes still in the buffer belong to the failed section and must not reach the file with
        // the next flush.
        mWriteBuffer.clear();
        if (mShadowActive) AbortShadowCopy();
        return false;
    }
    return true;
}

bool KVyn::ProjectRemoveLastExtensionSection() {
    // At least two sections are required, so the main section cannot be removed. The cut is made
    // in the file mTopFile has open, without starting a shadow copy.
    if (!mTopFile || !mTopFile->IsOpened() || mCurrentSection != -1 || !mBinary || mOpenMode != kOpenReadWrite ||
        mEncrypted || mMemoryBlock || mSectionStarts.size() < 2)
        return false;
    FlushWrite();
    if (mTopFile->Truncate(static_cast<unsigned int>(mSectionStarts.back())) != 0) {
        mTopFile->ClearError();
        return false;
    }
    mSectionStarts.pop_back();
    mSectionVersions.pop_back();
    return true;
}

// ---------------------------------------------------------------------------
// Shadow copy: additions to an existing file are made in a copy beside it,
// which replaces the original only once complete. An interruption leaves the
// original as it was.

namespace {

// A copy may take the original's place only where nobody could tell: the
// original is a plain file with one link, and the copy gets its owner, group
// and mode.
bool CopyCanStandIn(struct stat const& pOriginal, int pCopy) {
    if (!S_ISREG(pOriginal.st_mode) || pOriginal.st_nlink != 1) return false;
    struct stat lCopy;
    if (fstat(pCopy, &lCopy) != 0) return false;
    // A new file may already have the right owner and group, and then fchown, which can need
    // privileges, is not called. It comes before fchmod because changing the owner may clear the
    // set-user and set-group bits.
    if ((lCopy.st_uid != pOriginal.st_uid || lCopy.st_gid != pOriginal.st_gid) &&
        fchown(pCopy, pOriginal.st_uid, pOriginal.st_gid) != 0)
        return false;
    return fchmod(pCopy, pOriginal.st_mode & 07777) == 0;
}

}  // namespace

bool KVyn::BeginShadowCopy() {
    if (mShadowActive) return true;
    if (mReplacementPending) {
        // More additions go on in the copy that waits.
        mReplacementPending = false;
        mShadowActive = true;
        return true;
    }
    if (mEncrypted || mTopFile != mBottomFile || mFullPath.IsEmpty()) return false;
    // The link is resolved first, so that the copy lies beside the real file, where a rename stays
    // within one file system, and a symbolic link at the project's name survives the replacement.
    char* lReal = realpath(mFullPath, nullptr);
    if (!lReal) return false;
    mShadowTarget = lReal;
    free(lReal);
    std::string lTemplate = std::string(mShadowTarget.ToChars()) + ".tmpXXXXXX";
    std::vector<char> lName(lTemplate.begin(), lTemplate.end());
    lName.push_back(0);
    int lOut = mkstemp(lName.data());
    if (lOut < 0) return false;
    int lIn = open(mShadowTarget, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat lStat;
    bool lOk = lIn >= 0 && fstat(lIn, &lStat) == 0 && CopyCanStandIn(lStat, lOut) && CopyDescriptor(lIn, lOut, -1);
    if (lIn >= 0) close(lIn);
    close(lOut);
    long lPosition = mBottomFile->GetPosition();
    if (lOk) {
        // ReplaceWithShadowCopy compares these two numbers with the file then at the name, to
        // notice if another file has taken its place in the meantime.
        mShadowDevice = static_cast<uint64_t>(lStat.st_dev);
        mShadowInode = static_cast<uint64_t>(lStat.st_ino);
        // The same KChainedFile object is moved over to the copy, so mTopFile and the field lists
        // that refer to it stay valid. If the copy cannot be opened, the object returns to the
        // original.
        mBottomFile->Close();
        lOk = mBottomFile->Open(lName.data(), "r+b");
        if (!lOk) mBottomFile->Open(mShadowTarget, "r+b");
    }
    if (!lOk) {
        unlink(lName.data());
        return false;
    }
    mBottomFile->SetPosition(lPosition);
    mShadowPath = lName.data();
    mShadowActive = true;
    return true;
}

bool KVyn::CommitShadowCopy() {
    if (!mShadowActive) return false;
    mShadowActive = false;
    // A refused write leaves the copy short: it never replaces the original.
    bool lOk = FlushWrite() && !mBottomFile->GetError() && mError.GetLastErrorID() != eNoSpaceLeftOnDevice;
    long lPosition = mBottomFile->GetPosition();
    mBottomFile->Close();
    int lFd = open(mShadowPath, O_RDWR | O_CLOEXEC);
    // The copy is forced to disk before it may be renamed over the original; otherwise a crash
    // soon after could leave the project's name on a file whose data was never stored.
    lOk = lOk && lFd >= 0 && fsync(lFd) == 0;
    if (lFd >= 0) close(lFd);
    if (!lOk) {
        unlink(mShadowPath);
        mError.SetLastError(eNoSpaceLeftOnDevice, Formatted("Unable to update file %s", mShadowTarget).ToChars());
        mBottomFile->Open(mShadowTarget, "r+b");
        mShadowPath.Empty();
    } else if (mHoldReplacement) {
        // Read on from the copy until its commit.
        mBottomFile->Open(mShadowPath, "r+b");
        // The result is still true here, although the original has not changed yet; that waits for
        // ProjectCommitReplacement.
        mReplacementPending = true;
    } else {
        lOk = ReplaceWithShadowCopy();
    }
    // The file was closed and opened again on each path above, so the reading position and the
    // write position have to be set up anew.
    mBottomFile->SetPosition(lPosition);
    SyncWritePosition();
    return lOk;
}

bool KVyn::ReplaceWithShadowCopy() {
    struct stat lNow, lCopy;
    // The caller must have closed mBottomFile. The replacement goes ahead only if the name still
    // leads to the very file that was copied, still with a single link, and the copy has the same
    // owner, group and mode.
    bool lSame = lstat(mShadowTarget, &lNow) == 0 && S_ISREG(lNow.st_mode) && lNow.st_nlink == 1 &&
                 static_cast<uint64_t>(lNow.st_dev) == mShadowDevice &&
                 static_cast<uint64_t>(lNow.st_ino) == mShadowInode && lstat(mShadowPath, &lCopy) == 0 &&
                 lCopy.st_uid == lNow.st_uid && lCopy.st_gid == lNow.st_gid &&
                 (lCopy.st_mode & 07777) == (lNow.st_mode & 07777);
    // A rename within one directory replaces the name in a single step, so another program sees
    // either the old file or the complete new one.
    bool lReplaced = lSame && rename(mShadowPath, mShadowTarget) == 0;
    if (lReplaced) {
        mBottomFile->Open(mShadowTarget, "r+b");
    } else {
        // The original stays untouched; this object reads on from the copy,
        // which matches its sections, until it closes.
        mBottomFile->Open(mShadowPath, "r+b");
        unlink(mShadowPath);
    }
    mShadowPath.Empty();
    return lReplaced;
}

// This has to be called after the project is opened, because opening resets the setting. While it
// is on, finished copies wait, and several additions can gather in one copy before it replaces the
// original.
void KVyn::ProjectHoldReplacement(bool pHold) { mHoldReplacement = pHold; }

bool KVyn::ProjectCommitReplacement() {
    mHoldReplacement = false;
    // False means either that nothing was waiting or that the replacement was refused. The hold
    // ends in both cases.
    if (!mReplacementPending) return false;
    mReplacementPending = false;
    FlushWrite();
    long lPosition = mBottomFile->GetPosition();
    mBottomFile->Close();
    bool lReplaced = ReplaceWithShadowCopy();
    mBottomFile->SetPosition(lPosition);
    SyncWritePosition();
    return lReplaced;
}

void KVyn::DropPendingReplacement() {
    if (!mReplacementPending) return;
    mReplacementPending = false;
    // Only the name is removed; ProjectClose has already closed the file by then, and in
    // ProjectClear the object that may still hold it is deleted afterwards.
    unlink(mShadowPath);
    mShadowPath.Empty();
}

void KVyn::AbortShadowCopy(bool pReopen) {
    if (!mShadowActive) return;
    mShadowActive = false;
    // The buffered bytes were meant for the copy. They are dropped before the original is opened
    // again, so that a later flush cannot put them there.
    mWriteBuffer.clear();
    if (mBottomFile && pReopen) {
        mBottomFile->Close();
        mBottomFile->Open(mShadowTarget, "r+b");
    }
    unlink(mShadowPath);
    mShadowPath.Empty();
    if (mTopFile && pReopen) SyncWritePosition();
}

// ---------------------------------------------------------------------------
// Password

bool KVyn::CheckPassword(char const* pPassword) {
    // Without a password, or once the right one has been given, the answer is true. A null
    // argument fails while a password is still pending.
    if (!mPasswordFlag) return true;
    if (!pPassword) return false;
    KString lPlain;
    DecryptPasswordV1(mStoredPassword, lPlain);
    bool lEqual = lPlain == pPassword;
    lPlain = KString(static_cast<char>(0), lPlain.GetLen());
    // The section counts as unlocked until it is opened again, when BinaryReadSectionPassword sets
    // the flag anew.
    if (lEqual) mPasswordFlag = false;
    return lEqual;
}

bool KVyn::WritePassword(char const* pPassword) {
    // A password can be written once per section, in a binary project, and only at the top level:
    // BinaryReadSectionPassword searches the root list, so a field inside a nested block would not
    // be found.
    if (!pPassword || !mBinary || mPasswordWritten || !mStoredPassword.IsEmpty() || mWriting != 1 ||
        mBlockLevel != 0 || mCurrentSection == -1)
        return false;
    KString lStored;
    EncryptPasswordV1(KString(pPassword), lStored);
    // The stored text ends at its first zero byte: a password that would
    // scramble into one cannot be kept.
    if (strlen(lStored.ToChars()) != lStored.GetLen() || lStored.IsEmpty()) return false;
    FieldWriteBegin("NodeId");
    FieldWriteC(lStored);
    FieldWriteEnd();
    mPasswordWritten = true;
    return mError.GetLastErrorID() == -1;
}

// ---------------------------------------------------------------------------
// Names and directories

char const* KVyn::GetDirectory(bool pCreate, char const* pExtension) {
    // The result points into mPathResult, which the other path methods overwrite, so a caller must
    // copy it to keep it. It is empty when the directory does not exist and pCreate is false.
    mPathResult.Empty();
    if (mFileName.IsEmpty() || !pExtension) return mPathResult.ToChars();
    KString lName = ChangeFileExtension(mFileName, pExtension);
    unsigned int lLength = lName.GetLen();
    if (lLength == 0 || (lName[lLength - 1] != '/' && lName[lLength - 1] != '\\')) lName += "/";
    if (KDirectoryExist(lName)) {
        mPathResult = lName;
    } else if (pCreate) {
        mPathResult = lName;
        KDir lDir;
        // On failure the path is still returned, and only mError tells that the directory is
        // missing.
        if (!lDir.Create(lName)) mError.SetLastError(eDirectoryNotCreated, Formatted("Unable to create directory %s", lName).ToChars());
    }
    return mPathResult.ToChars();
}

char const* KVyn::GetRelativePath(char const* pPath) {
    mPathResult = ::GetRelativePath(mDirectory, pPath ? pPath : "");
    return mPathResult.ToChars();
}

char const* KVyn::GetRelativeFilePath(char const* pPath) {
    // The added slash marks mDirectory as a directory for the file form of the function. Null is
    // treated as an empty path.
    mPathResult = ::GetRelativeFilePath((mDirectory + "/").ToChars(), pPath ? pPath : "");
    return mPathResult.ToChars();
}

char const* KVyn::GetFullPath(char const* pPath) {
    mPathResult = MakeFullPath(mDirectory, pPath ? pPath : "");
    return mPathResult.ToChars();
}

char const* KVyn::GetFullFilePath(char const* pPath) { return GetFullPath(pPath); }

KString KVyn::GetTmpProjectName(char const* pName) {
    if (!pName) return KString();
    // "scene" and "scene.vyn" both give "scene.tmp", so the name fits the final one that
    // SwapFromTmpProject builds.
    return ChangeFileExtension(WithVynExtension(pName), ".tmp");
}

bool KVyn::SwapFromTmpProject(char const* pName, char* pMessage, int pMessageSize) {
    // Note the sense of the result: true reports a problem, described in pMessage if a buffer is
    // given, and false means that the swap is complete.
    if (!pName) return true;
    KString lTmp = GetTmpProjectName(pName);
    KString lFinal = WithVynExtension(pName);
    auto lSay = [&](KString const& pText) {
        if (pMessage && pMessageSize > 0) snprintf(pMessage, static_cast<size_t>(pMessageSize), "%s", pText.ToChars());
    };
    struct stat lStat;
    // lstat sees a symbolic link itself, so a link whose target is missing still counts as an
    // existing file.
    bool lFinalExists = lstat(lFinal, &lStat) == 0;
    bool lTmpExists = FileExist(lTmp);
    if (lFinalExists) {
        // The new file replaces the old one in a single step: the old one is
        // never removed before its replacement is in place.
        if (FileIsReadOnly(lFinal) || !lTmpExists || KFile::Rename(lTmp, lFinal) != 0) {
            lSay(Formatted("Can't overwrite %s. File is read-only.", lFinal));
            return true;
        }
        // Both names share their base, so "scene.tmp" leads to "scene.pwd", the directory of the
        // old project. If removing it fails, the result is true even though the new file is
        // already in place.
        KString lOldData = ChangeFileExtension(lTmp, ".pwd");
        if (KDirectoryExist(lOldData) && KDirectoryRemove(lOldData, true)) {
            lSay(Formatted("Failed at remove the older version of the file %s. File will remain on disk",
                           ChangeFileExtension(lFinal, ".pwd")));
            return true;
        }
        return false;
    }
    if (lTmpExists && KFile::Rename(lTmp, lFinal) == 0) return false;
    // The message contains the temporary name twice and the final name once; the 128 extra bytes
    // hold the fixed text and the terminator.
    std::vector<char> lText(lTmp.GetLen() * 2 + lFinal.GetLen() + 128);
    snprintf(lText.data(), lText.size(),
             "Failed at renaming the new saved %s file to %s   Current saved file will be named %s", lTmp.ToChars(),
             lFinal.ToChars(), lTmp.ToChars());
    lSay(KString(lText.data()));
    return true;
}
