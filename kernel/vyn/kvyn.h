// The token layer: one object per native file being read or written, in the
// binary form (plain or enciphered) or the text form. A file is a main
// section and optional extension sections; each section is a tree of named
// fields whose instances carry typed values and nested blocks. Reading parses
// a section into field lists and reads fields by name; writing is strictly
// sequential.
//
// Errors are sticky: once the error holder holds an error, every field write
// does nothing until a caller clears it through GetError().
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kernel/base/kbaselib.h"
#include "kernel/base/kerror.h"
#include "kernel/strings/kstring.h"
#include "kernel/time/ktime.h"
#include "kernel/time/ktimespan.h"
#include "kernel/vyn/kvynfileheaderinfo.h"

class KChainedFile;
class KVynFieldList;
class KVynFieldInstance;

class KVyn {
public:
    enum EError {
        eFileCorrupted = 0,
        eFileVersionNotSupportedYet = 1,
        eFileVersionNotSupportedAnymore = 2,
        eFileNotOpened = 3,
        eFileNotCreated = 4,
        eDirectoryNotCreated = 5,
        eCrcCheckFailed = 6,
        eSectionNotExist = 7,
        eOperationCanceled = 8,
        eCountError = 9,
        eInvalidData = 10,
        eNoSpaceLeftOnDevice = 11,
        eReadError = 12,
        eErrorCount = 13
    };

    enum EOpenMode { kOpenRead = 0, kOpenCreate = 1, kOpenReadWrite = 2 };

    // The top level and 199 nested blocks.
    static const int kRecordStackSize = 200;
    static const int kHeaderSize = 27;
    static const int kNullRecordSize = 13;
    static const int kTrailerSize = 128;
    static const int kEmbeddedCopySize = 524288;
    // Positions are 32-bit in the binary form and read as signed: no binary
    // file may grow past this many bytes.
    static constexpr int64_t kMaxBinaryFileSize = INT32_MAX;
    // The text of error 11 when a binary file would pass that size.
    static char const* const kFileTooLargeText;

    KVyn();
    virtual ~KVyn();

    // ---- Project life cycle (true on success) ----
    bool ProjectOpen(char const* pName, bool pCheckCRC = false, bool pOpenMainSection = true,
                     KVynFileHeaderInfo* pInfo = nullptr);
    // Over a memory block; the block is only ever read.
    bool ProjectOpen(void* pBuffer, unsigned int pSize, bool pCheckCRC = false, bool pOpenMainSection = true,
                     KVynFileHeaderInfo* pInfo = nullptr);
    bool ProjectOpenDirect(char const* pPath, bool pCheckCRC = false, bool pOpenMainSection = true,
                           KVynFileHeaderInfo* pInfo = nullptr);
    bool ProjectCreate(char const* pName, bool pBinary = true, bool pEncrypted = false,
                       KVynFileHeaderInfo* pInfo = nullptr);
    bool ProjectCreateDirect(char const* pPath, bool pBinary = true, bool pEncrypted = false,
                             KVynFileHeaderInfo* pInfo = nullptr);
    bool ProjectClose();
    void ProjectClear();
    void ProjectReset();

    // ---- Sections ----
    bool ProjectOpenMainSection();
    int ProjectGetExtensionSectionCount() const;
    bool ProjectOpenExtensionSection(int pIndex);
    bool ProjectOpenSection(int pIndex);
    bool ProjectCreateExtensionSection(bool pReplaceLast = false);
    bool ProjectCloseSection();
    bool ProjectClearSection();
    bool ProjectRemoveLastExtensionSection();
    // Additions a read makes to its file (the upgrade of an old main
    // section, a summary) are built in a copy. With the hold on, a finished
    // copy waits: ProjectCommitReplacement puts it in place and ends the
    // hold, and closing the file without it leaves the file as it was. An
    // importer holds them until its read has passed the password check and
    // succeeded. The hold ends with the file.
    void ProjectHoldReplacement(bool pHold);
    // True when a waiting copy took the file's place.
    bool ProjectCommitReplacement();
    int ProjectGetSectionVersion(int pIndex) const;
    int ProjectGetCurrentSection() const { return mCurrentSection; }
    static void ProjectConvertVersionNumber(int pVersion, int& pMajor, int& pMinor, int& pRevision);
    // The name ProjectOpen reads: pName with ".vyn" added, unless no such
    // file exists and pName is a file itself (a scene kept under another
    // extension).
    static KString ProjectNameToRead(char const* pName);

    // ---- Headers and footers ----
    bool ProjectReadHeader(bool pStrict, bool pCheckCRC, bool pOpenMainSection, KVynFileHeaderInfo* pInfo);
    bool ProjectReadExtendedHeader(int& pPosition, KVynFileHeaderInfo* pInfo);
    bool BinaryReadHeader();
    bool ASCIIReadHeader();
    bool BinaryReadSectionPosition();
    bool ASCIIReadSectionPosition();
    bool ProjectWriteHeader(KVynFileHeaderInfo* pInfo);
    bool ProjectWriteExtendedHeader(KVynFileHeaderInfo* pInfo);
    bool BinaryWriteHeader();
    bool ASCIIWriteHeader();
    bool ProjectWriteSectionHeader();
    bool BinaryReadSectionHeader();
    int BinaryReadSectionFooter(char* pBuffer);
    bool BinaryReadExtensionCode(unsigned int pEnd, unsigned int& pStart, unsigned int& pVersion);
    bool BinaryWriteSectionFooter();
    bool BinaryWriteExtensionCode(unsigned int pStart, unsigned int pVersion);
    bool CheckCRC();
    void ReadEncryptionKey(char* pKey);
    void WriteEncryptionKey(char* pKey);
    KString GetCreationTime() const;
    void SetCreationTime(KString const& pTime);
    KString GetMangledCreationTime() const;
    void CreateSourceCheck(char* pCheck);
    bool TestSourceCheck(char const* pFooter, char const* pIdentifier);
    static void EncryptSourceCheck(char* pBlock, char const* pKey);
    static void DecryptSourceCheck(char* pBlock, char const* pKey);
    bool BinaryReadSectionPassword();
    static void EncryptPasswordV1(KString const& pPassword, KString& pResult);
    static void DecryptPasswordV1(KString const& pStored, KString& pResult);

    // ---- Password ----
    bool CheckPassword(char const* pPassword);
    bool WritePassword(char const* pPassword);

    // ---- Names and directories ----
    char const* GetFilename() const { return mShortName.ToChars(); }
    char const* GetDirectory(bool pCreate, char const* pExtension);
    char const* GetDataDirectory(bool pCreate) { return GetDirectory(pCreate, ".pwd"); }
    char const* GetMediaDirectory(bool pCreate) { return GetDirectory(pCreate, ".pwm"); }
    char const* GetRelativePath(char const* pPath);
    char const* GetRelativeFilePath(char const* pPath);
    char const* GetFullPath(char const* pPath);
    char const* GetFullFilePath(char const* pPath);
    char const* GetFullPathName() const { return mFullPath.ToChars(); }
    // Returned by value: no storage is shared between objects or threads.
    static KString GetTmpProjectName(char const* pName);
    // True when a problem was reported (the message, when a buffer is given,
    // holds at most pMessageSize - 1 characters).
    static bool SwapFromTmpProject(char const* pName, char* pMessage, int pMessageSize = 1024);

    // ---- Errors ----
    KError& GetError() { return mError; }
    int GetLastErrorID() const { return mError.GetLastErrorID(); }
    char const* GetLastErrorString() const { return mError.GetLastErrorString(); }

    // ---- Form and state ----
    bool IsBinary() const { return mBinary; }
    bool IsEncrypted() const { return mEncrypted; }
    bool IsByteSwapped() const { return mByteSwap; }
    int GetVersion() const { return mVersion; }
    int GetOpenMode() const { return mOpenMode; }
    kLocalTime const& GetCreationTimeRecord() const { return mCreationTime; }
    void SetCreationTimeRecord(kLocalTime const& pTime) { mCreationTime = pTime; }

    // ---- Field reading ----
    void FieldReadResetPosition();
    int FieldGetCount();
    int FieldGetInstanceCount(char const* pFieldName);
    // The field's index in the current list for FieldReadBegin(int, int),
    // so that a run of one field's instances is read without a look-up by
    // name each; -1 when absent.
    int FieldGetIndex(char const* pFieldName);
    char const* FieldGetName(int pIndex);
    bool FieldReadBegin(char const* pFieldName);
    bool FieldReadBegin(char const* pFieldName, int pInstance);
    bool FieldReadBegin(int pFieldIndex, int pInstance);
    void FieldReadEnd();
    bool FieldReadIsBlock();
    // False when the field has no block, and also when it has one that
    // cannot be parsed: that one is not entered (no FieldReadBlockEnd is
    // owed), error 0 is set and the damaged-block count goes up.
    bool FieldReadBlockBegin();
    // How many read blocks are open.
    int FieldReadGetBlockLevel() const { return mReadBlockLevel; }
    // Blocks met since the file was opened that could not be parsed: a read
    // that went on past one is incomplete, whatever it answered.
    int FieldReadGetDamagedBlockCount() const { return mDamagedBlocks; }
    KVynFieldList* FieldReadBlockEnd();
    int FieldReadGetCount();
    int FieldReadGetRemain();
    char FieldReadGetType();

    char FieldReadCH();
    char const* FieldReadC();
    int FieldReadI();
    long long FieldReadLL();
    float FieldReadF();
    double FieldReadD();
    void const* FieldReadR(int* pSize);
    KTime FieldReadT();
    KTimeSpan FieldReadTS();

    char FieldReadCH(char const* pFieldName, char pDefault = 0);
    char const* FieldReadC(char const* pFieldName, char const* pDefault = "");
    int FieldReadI(char const* pFieldName, int pDefault = 0);
    long long FieldReadLL(char const* pFieldName, long long pDefault = 0);
    float FieldReadF(char const* pFieldName, float pDefault = 0.0f);
    double FieldReadD(char const* pFieldName, double pDefault = 0.0);
    KTime FieldReadT(char const* pFieldName);
    KTimeSpan FieldReadTS(char const* pFieldName);
    void const* FieldReadR(char const* pFieldName, int* pSize);
    void FieldReadFn(char const* pFieldName, float* pValues, float const* pDefaults, unsigned int pCount);
    void FieldReadDn(char const* pFieldName, double* pValues, double const* pDefaults, unsigned int pCount);

    // ---- Field writing ----
    void FieldWriteBegin(char const* pFieldName);
    void FieldWriteCH(char pValue);
    void FieldWriteC(char const* pValue);
    void FieldWriteI(int pValue);
    void FieldWriteLL(long long pValue);
    void FieldWriteF(float pValue);
    void FieldWriteD(double pValue);
    void FieldWriteT(KTime pTime);
    void FieldWriteTS(KTimeSpan pSpan);
    // Runs of values: the same bytes and text wrapping as one single write
    // per value, with the checks made once for the run.
    void FieldWriteIn(int const* pValues, unsigned int pCount);
    void FieldWriteDn(double const* pValues, unsigned int pCount);
    bool FieldWriteR(void const* pData, int pSize);
    bool BinaryWriteRawSize(int pSize);
    bool BinaryWriteRawBlock(void const* pData, int pSize);
    void FieldWriteEnd();
    void FieldWriteBlockBegin();
    void FieldWriteBlockBegin(char const* pName);
    void FieldWriteBlockEnd();
    // How many write blocks are open.
    int FieldWriteGetBlockLevel() const { return mIndentLevel; }
    // Whether a field is open for values.
    bool FieldWriteIsOpen() const { return mOpenFieldCounter != 0; }
    void FieldWriteObjectBegin(char const* pFieldName, char const* pObjectName, char const* pType = nullptr);
    void FieldWriteObjectEnd();
    void WriteComments(char const* pText);
    void ASCIIWriteIndent();
    void BinaryCompleteLastField(int pEndOffset);
    void BinaryCloseFieldList();
    bool FieldWriteEmbeddedFile(KString pPath, KString pAlternativePath);
    // The regular file open on pDescriptor (read from its start, never
    // closed here) embedded under pName: what was checked is what goes in,
    // whatever stands under the name by now.
    bool FieldWriteEmbeddedDescriptor(int pDescriptor, KString pName);

    // ---- Field names ----
    static void CheckValidityOfFieldName(char const* pName);
    static KString SetToValidFieldName(char const* pName);
    // Text-form numbers: the shortest text that reads back to the same value
    // ("%f" without trailing zeros for singles, "%.15g" for doubles, when they
    // do). Return the length written.
    static int FormatFloatText(float pValue, char* pOut, size_t pSize);
    static int FormatDoubleText(double pValue, char* pOut, size_t pSize);

    // ---- Embedded files ----
    virtual bool FieldReadEmbeddedFile(KString& pFileName, KString& pRelativeFileName, char const* pMediaDirectory,
                                       bool* pCreated);
    void GetUnusedEmbeddedName(KString const& pDirectory, KString const& pName, KString& pResult, bool pCreate);
    bool IsEmbeddedName(char const* pName) const;
    void AddEmbeddedName(char const* pName);

    KVyn(KVyn const&) = delete;
    KVyn& operator=(KVyn const&) = delete;

protected:
    // The file layer every open or create starts from (tests put a layer of
    // their own here).
    virtual KChainedFile* NewBottomFile();

    // Pending output bytes: an append is one copy into a block that grows
    // by doubling (and, once grown, stays for the object's life).
    class WriteBuffer {
    public:
        void clear() { mSize = 0; }
        bool empty() const { return mSize == 0; }
        size_t size() const { return mSize; }
        uint8_t* data() { return mData.get(); }
        uint8_t& operator[](size_t pIndex) { return mData[pIndex]; }
        // Room for pCount more bytes without growing.
        bool fits(size_t pCount) const { return pCount <= mCapacity - mSize; }
        void appendFitting(void const* pBytes, size_t pCount) {
            memcpy(mData.get() + mSize, pBytes, pCount);
            mSize += pCount;
        }
        // pCount bytes taken at the end, to be filled in place.
        uint8_t* reserveFitting(size_t pCount) {
            uint8_t* lAt = mData.get() + mSize;
            mSize += pCount;
            return lAt;
        }
        // False when the block cannot grow; nothing is appended then.
        bool append(void const* pBytes, size_t pCount) {
            if (pCount > mCapacity - mSize && !Grow(pCount)) return false;
            memcpy(mData.get() + mSize, pBytes, pCount);
            mSize += pCount;
            return true;
        }

    private:
        bool Grow(size_t pCount);
        std::unique_ptr<uint8_t[]> mData;
        size_t mSize = 0;
        size_t mCapacity = 0;
    };

    // ---- Write buffer: everything written goes through it, so records are
    // completed in memory and the file receives large sequential writes ----
    // Pending bytes are handed to the file in pieces of about this size.
    static const uint32_t kWriteFlushSize = 1u << 20;
    void WriteBytes(void const* pData, uint32_t pCount) {
        // The common case, a small piece that fits: one copy.
        if (pData && pCount && mWriteBuffer.size() + pCount < kWriteFlushSize && mWriteBuffer.fits(pCount)) {
            mWriteBuffer.appendFitting(pData, pCount);
            return;
        }
        WriteBytesSlow(pData, pCount);
    }
    void WriteBytesSlow(void const* pData, uint32_t pCount);
    // Room for pCount bytes at the end of the pending ones, filled in place by
    // the caller; null when they do not fit without a flush or growth.
    uint8_t* ReserveBytes(uint32_t pCount) {
        if (mWriteBuffer.size() + pCount < kWriteFlushSize && mWriteBuffer.fits(pCount))
            return mWriteBuffer.reserveFitting(pCount);
        return nullptr;
    }
    // A number value of the binary form: code byte, then pSize (4 or 8)
    // bytes of pBits in the file's order; counted in the open record.
    void BinaryWriteNumber(uint8_t pCode, uint64_t pBits, uint32_t pSize);
    void WriteU8(uint8_t pValue) { WriteBytes(&pValue, 1); }
    void WriteText(char const* pText) { WriteBytes(pText, static_cast<uint32_t>(strlen(pText))); }
    void WriteFormat(char const* pFormat, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    // Overwrites bytes already written (in the buffer, or on disk when they
    // were flushed already).
    void PatchBytes(int64_t pPosition, void const* pData, uint32_t pCount);
    // Hands pending bytes to the top file; sets error 11 when it fails or
    // when a binary file would grow past kMaxBinaryFileSize (nothing of the
    // pending bytes is written then).
    bool FlushWrite();
    // False, with error 11, when a binary file would end past
    // kMaxBinaryFileSize.
    bool FitsBinaryFile(int64_t pEnd);
    int64_t WritePosition() const { return mWriteBase + static_cast<int64_t>(mWriteBuffer.size()); }
    // Drops pending bytes and places the write base at the top file's position.
    void SyncWritePosition();
    bool CheckTopFileError();
    bool CanWrite();
    // CanWrite() for an open field without asking the file again: it was
    // found open and writable when the field began, and only a section or
    // project change (which closes the field) changes that.
    bool FieldStaysWritable() const {
        return mOpenFieldCounter != 0 && mError.GetLastErrorID() == -1 && mWriting == 1;
    }
    bool CanWriteValue();
    // The name as stored: a quoted name without its quotes.
    void BinaryBeginRecord(char const* pName, size_t pLength);
    void BinaryAddValue(uint32_t pCountedBytes) {
        int32_t* lEntry = mRecordStack[mBlockLevel];
        lEntry[2] += 1;
        lEntry[3] = static_cast<int32_t>(static_cast<uint32_t>(lEntry[3]) + pCountedBytes);
    }
    void TextBeginValue(bool pIsText);
    void TextAddColumn(int pWritten);
    // pCount spaces, written in pieces.
    void WriteBlanks(int pCount);
    void WriteTextValueToken(char const* pToken, int pLength);

    // ---- Reading helpers ----
    // The instance being read: kept from the FieldReadBegin that found it,
    // found again from the current list after anything that may move it
    // (FieldReadEnd, a block entered or left, a section or list changed).
    KVynFieldInstance* ReadInstance() { return mReadCursor ? mReadCursor : FindReadInstance(); }
    KVynFieldInstance* FindReadInstance();
    // The current list changes: the kept instance goes with it.
    void SetCurrentList(KVynFieldList* pList) {
        mCurrentList = pList;
        mReadCursor = nullptr;
    }
    inline bool ReadValueIndex(KVynFieldInstance*& pInstance, int& pIndex);
    // The getters and reads are template arguments, so each use is a direct
    // call. The value at the read cursor through one of the instance's getters
    // (the cursor moves on); T() when no value is left.
    template <class T, T (KVynFieldInstance::*Get)(int, bool) const>
    T ReadCursorValue();
    // One value of the named field through a cursor read; pDefault when the
    // field is absent.
    template <class T, T (KVyn::*Read)()>
    T ReadNamedValue(char const* pFieldName, T pDefault);
    // pCount values of the named field, or the defaults (0 without them).
    template <class T, T (KVyn::*Read)()>
    void ReadNamedValues(char const* pFieldName, T* pValues, T const* pDefaults, unsigned int pCount);
    int64_t FileSize();
    bool OpenBottomFile(char const* pPath);
    bool UpgradeMainSection();
    // Completes a raw value its writer left short (zero bytes), so the record
    // stays walkable.
    void FinishRawValue();
    // Additions to an existing file go to a copy beside it that replaces the
    // original in one rename once complete.
    bool BeginShadowCopy();
    bool CommitShadowCopy();
    void AbortShadowCopy(bool pReopen = true);
    // Renames the finished copy over the original, only where that keeps
    // the file as it was: the same file still there, one link, its owner,
    // group and mode. Otherwise the copy goes and the original stays.
    bool ReplaceWithShadowCopy();
    void DropPendingReplacement();
    // Creates pTarget (pDirectory, maybe a numbered folder, a name)
    // exclusively, through real directories only and never through a link;
    // -1 on failure, with pExisted telling whether a regular file of that
    // name is there, and pRefused whether a link or a file stands where a
    // directory should.
    int CreateMediaFile(KString const& pDirectory, KString const& pTarget, bool& pExisted, bool& pRefused);
    // An owner-only directory made for this object, for media that cannot go
    // beside the file.
    KString PrivateTempDirectory();

    // State, in the order the format's owner keeps it.
    int32_t mVersion;
    int32_t mOpenMode;
    KChainedFile* mBottomFile;
    KChainedFile* mTopFile;
    bool mBinary;
    bool mByteSwap;
    bool mEncrypted;
    bool mMemoryBlock;  // opened over a caller's block: never written
    KString mDirectory;
    KString mFileName;
    KString mShortName;
    KString mFullPath;
    KString mPathResult;
    std::vector<int32_t> mSectionStarts;
    std::vector<int32_t> mSectionVersions;
    int32_t mCurrentSection;
    int32_t mWriting;
    kLocalTime mCreationTime;
    bool mPasswordFlag;
    bool mPasswordWritten;
    KString mStoredPassword;
    // Embedded or extracted media, compared without regard to case; and for
    // each stored name extracted, the file it went to.
    std::unordered_set<std::string> mEmbeddedNames;
    std::unordered_map<std::string, std::string> mExtractedFiles;
    // Per directory and name, the last number found taken by
    // GetUnusedEmbeddedName: names are only ever added, so the search goes on
    // from there and many clashes of one name stay linear.
    std::unordered_map<std::string, int> mUnusedNumbers;
    KVynFieldList* mRootList;
    KVynFieldList* mCurrentList;
    KVynFieldInstance* mReadCursor;  // see ReadInstance; null: not known yet
    bool mMainListCached;
    KVynFieldList* mCachedMainList;
    int32_t mOpenFieldCounter;
    int32_t mBlockLevel;
    int32_t mReadBlockLevel;
    int32_t mRecordStack[kRecordStackSize][4];
    int32_t mIndentLevel;
    int32_t mWrapIndent;
    int32_t mColumn;
    bool mRawOpen;          // a raw value is being filled
    uint32_t mRawRemaining;  // bytes it still expects
    KError mError;

    WriteBuffer mWriteBuffer;
    int64_t mWriteBase;
    bool mHeaderCorrupt;
    bool mShadowActive;
    KString mShadowPath;
    KString mShadowTarget;
    // The original as the copy was begun: the rename checks it is still
    // the same file.
    uint64_t mShadowDevice;
    uint64_t mShadowInode;
    bool mHoldReplacement;
    bool mReplacementPending;  // a finished copy waits for its commit
    int32_t mDamagedBlocks;
    KString mPrivateTempDirectory;
};
