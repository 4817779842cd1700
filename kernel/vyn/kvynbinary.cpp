// KVyn: the write buffer, the binary record stack, the binary header, section
// header and footer, the origin test's scrambling and the key block.
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <new>
#include <random>

#include "kernel/io/kchainedfile.h"
#include "kernel/io/kcrcfile.h"
#include "kernel/io/kencryptedfile.h"
#include "kernel/io/kfile.h"
#include "kernel/vyn/kvyn.h"
#include "kernel/vyn/kvynbyteorder.h"
#include "kernel/vyn/kvynconstants.h"

using KVynByteOrder::PutU32;

// ---------------------------------------------------------------------------
// Write buffer

void KVyn::WriteBytesSlow(void const* pData, uint32_t pCount) {
    // An empty piece or a null pointer is ignored, so callers need not test for either.
    if (pCount == 0 || !pData) return;
    // Flush only when the new piece would push the buffer past its limit. An empty buffer is not
    // flushed, as there is nothing to send ahead of the piece.
    if (!mWriteBuffer.empty() && mWriteBuffer.size() + pCount > kWriteFlushSize) FlushWrite();
    // The buffer must be empty here, otherwise the large piece would reach the file ahead of bytes
    // written earlier. The flush above sees to that, since it clears the buffer even when its
    // write fails.
    if (pCount >= kWriteFlushSize && mWriteBuffer.empty()) {
        // Large pieces go straight to the file.
        if (!mTopFile) return;
        bool lFits = FitsBinaryFile(mWriteBase + pCount);
        unsigned int lWritten = lFits ? mTopFile->Write(pData, pCount) : 0;
        // The base advances even if the write failed or was refused, so later positions keep
        // counting as if the bytes were there.
        mWriteBase += pCount;
        // When the size limit refused the piece, FitsBinaryFile has already recorded its own text,
        // which must not be replaced by the general error.
        if (lFits && (lWritten != pCount || mTopFile->GetError())) mError.SetLastErrorID(eNoSpaceLeftOnDevice);
        return;
    }
    if (!mWriteBuffer.append(pData, pCount)) mError.SetLastErrorID(eNoSpaceLeftOnDevice);
}

bool KVyn::WriteBuffer::Grow(size_t pCount) {
    // Bounding the total to a quarter of the address range keeps the doubling below from wrapping
    // around to a small capacity or looping forever.
    if (pCount > SIZE_MAX / 4 - mSize) return false;
    size_t lNeeded = mSize + pCount;
    // Capacity doubles from 4096 until the request fits: an empty buffer asked for 5000 bytes gets
    // 8192.
    size_t lCapacity = mCapacity ? mCapacity : 4096;
    while (lCapacity < lNeeded) lCapacity *= 2;
    // The new block is obtained before the old one is released, so a failed allocation returns
    // false with the existing contents and capacity intact.
    std::unique_ptr<uint8_t[]> lData(new (std::nothrow) uint8_t[lCapacity]);
    if (!lData) return false;
    if (mSize) memcpy(lData.get(), mData.get(), mSize);
    mData = std::move(lData);
    mCapacity = lCapacity;
    return true;
}

void KVyn::WriteFormat(char const* pFormat, ...) {
    char lSmall[256];
    va_list lArgs;
    va_start(lArgs, pFormat);
    // vsnprintf returns the full length of the text even when it had to cut it, which tells how
    // large the second buffer must be.
    int lLength = vsnprintf(lSmall, sizeof(lSmall), pFormat, lArgs);
    va_end(lArgs);
    if (lLength < 0) return;
    // Strictly smaller, because the terminator needs a place too: 255 characters fit the local
    // buffer, 256 take the second pass.
    if (static_cast<size_t>(lLength) < sizeof(lSmall)) {
        WriteBytes(lSmall, static_cast<uint32_t>(lLength));
        return;
    }
    std::vector<char> lBig(static_cast<size_t>(lLength) + 1);
    // The first pass used up the argument list, so it has to be started again before formatting a
    // second time.
    va_start(lArgs, pFormat);
    vsnprintf(lBig.data(), lBig.size(), pFormat, lArgs);
    va_end(lArgs);
    WriteBytes(lBig.data(), static_cast<uint32_t>(lLength));
}

// Overwrites bytes already written, wherever they are now: in the buffer, on disk, or split
// between the two. With a base of 1000, 12 bytes at 994 put their first 6 on disk and their last 6
// at buffer indices 0 to 5. The write position does not change.
void KVyn::PatchBytes(int64_t pPosition, void const* pData, uint32_t pCount) {
    uint8_t const* lBytes = static_cast<uint8_t const*>(pData);
    int64_t lEnd = pPosition + pCount;
    // The part still in the buffer.
    if (pPosition >= mWriteBase && lEnd <= WritePosition()) {
        memcpy(mWriteBuffer.data() + (pPosition - mWriteBase), lBytes, pCount);
    } else if (lEnd > mWriteBase) {
        int64_t lFrom = pPosition > mWriteBase ? pPosition : mWriteBase;
        for (int64_t p = lFrom; p < lEnd; ++p) {
            size_t lIndex = static_cast<size_t>(p - mWriteBase);
            // The index check drops bytes beyond the buffered data, so a patch can never extend
            // the buffer.
            if (lIndex < mWriteBuffer.size()) mWriteBuffer[lIndex] = lBytes[p - pPosition];
        }
    }
    // The part already on disk: only records left open across a flush (at
    // most one per nesting level) get here.
    if (pPosition < mWriteBase && mTopFile) {
        int64_t lDiskEnd = lEnd < mWriteBase ? lEnd : mWriteBase;
        mTopFile->SetPosition(static_cast<long>(pPosition));
        unsigned int lCount = static_cast<unsigned int>(lDiskEnd - pPosition);
        if (mTopFile->Write(lBytes, lCount) != lCount) mError.SetLastErrorID(eNoSpaceLeftOnDevice);
        // Go back to the end of the flushed data, or the next flush would land in the middle of
        // the file.
        mTopFile->SetPosition(static_cast<long>(mWriteBase));
    }
}

bool KVyn::FitsBinaryFile(int64_t pEnd) {
    // The limit holds for the binary form only, and an end exactly at the maximum still fits.
    if (!mBinary || pEnd <= kMaxBinaryFileSize) return true;
    mError.SetLastError(eNoSpaceLeftOnDevice, kFileTooLargeText);
    return false;
}

bool KVyn::FlushWrite() {
    // Nothing buffered counts as success, even without an open file.
    if (mWriteBuffer.empty()) return true;
    bool lOk = false;
    bool lFits = mTopFile && FitsBinaryFile(WritePosition());
    if (lFits) {
        unsigned int lCount = static_cast<unsigned int>(mWriteBuffer.size());
        lOk = mTopFile->Write(mWriteBuffer.data(), lCount) == lCount && !mTopFile->GetError();
    }
    // Success or not, the bytes are dropped and the base moves past them. Positions stay
    // consistent, and a failed piece is not tried again by the next flush.
    mWriteBase += static_cast<int64_t>(mWriteBuffer.size());
    mWriteBuffer.clear();
    // A file past the format's size keeps the text that says so.
    if (!lOk && (lFits || !mTopFile)) mError.SetLastErrorID(eNoSpaceLeftOnDevice);
    return lOk;
}

void KVyn::SyncWritePosition() {
    // Buffered bytes are discarded, not written, so anything still wanted must be flushed before
    // this call. Afterwards the base matches the file's real position.
    mWriteBuffer.clear();
    mWriteBase = mTopFile ? mTopFile->GetPosition() : 0;
}

bool KVyn::CheckTopFileError() {
    // Having no file open is not an error here.
    if (mTopFile && mTopFile->GetError()) {
        mError.SetLastErrorID(eNoSpaceLeftOnDevice);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Record stack

void KVyn::BinaryBeginRecord(char const* pName, size_t pLength) {
    int64_t lPosition = WritePosition();
    // The record's header alone must fit; its end is checked when it is
    // completed.
    if (!FitsBinaryFile(lPosition + kNullRecordSize)) return;
    // The new record's start is the end of the previous record on this level. This must run before
    // the entry is overwritten, because it reads the old record's start and counters from it.
    BinaryCompleteLastField(static_cast<int>(lPosition));
    int32_t* lEntry = mRecordStack[mBlockLevel];
    // The start offset also marks the entry as open: 0 means the level has no record to complete.
    lEntry[0] = static_cast<int32_t>(lPosition);
    lEntry[1] = 0;
    lEntry[2] = 0;
    lEntry[3] = 0;
    // Twelve zero bytes hold the place of three words that BinaryCompleteLastField fills in later.
    // The thirteenth is the name length, and the name follows without a terminator.
    uint8_t lHead[13] = {};
    lHead[12] = static_cast<uint8_t>(pLength);
    WriteBytes(lHead, 13);
    WriteBytes(pName, static_cast<uint32_t>(pLength));
}

void KVyn::BinaryCompleteLastField(int pEndOffset) {
    if (!mBinary) return;
    int32_t* lEntry = mRecordStack[mBlockLevel];
    // No record was begun on this level, or its list is already closed, so there is nothing to
    // patch.
    if (lEntry[0] == 0) return;
    lEntry[1] = pEndOffset;
    uint8_t lWords[12];
    PutU32(lWords, static_cast<uint32_t>(pEndOffset), mByteSwap);
    PutU32(lWords + 4, static_cast<uint32_t>(lEntry[2]), mByteSwap);
    PutU32(lWords + 8, static_cast<uint32_t>(lEntry[3]), mByteSwap);
    // Only the three words are replaced; the name length and the name behind them stay as written.
    PatchBytes(lEntry[0], lWords, 12);
}

void KVyn::BinaryCloseFieldList() {
    if (!mBinary) return;
    int64_t lPosition = WritePosition();
    // An end offset that does not fit is never stored.
    if (!FitsBinaryFile(lPosition)) return;
    // The last record ends where the null record starts, so it is completed before the null record
    // is written.
    BinaryCompleteLastField(static_cast<int>(lPosition));
    // The null record is never completed: forget the last record of the level.
    mRecordStack[mBlockLevel][0] = 0;
    uint8_t lNull[kNullRecordSize] = {};
    WriteBytes(lNull, kNullRecordSize);
}

// ---------------------------------------------------------------------------
// Header, section header, footer

bool KVyn::BinaryWriteHeader() {
    // The layout is 20 bytes of magic, two fixed bytes, the byte order flag at offset 22 and the
    // version at 23 to 26. The flag is a single byte, so it reads the same in either order.
    uint8_t lHeader[kHeaderSize];
    memcpy(lHeader, KVynConstants::BinaryMagic(), 20);
    lHeader[20] = 0x00;
    lHeader[21] = 0x1A;
    lHeader[22] = mByteSwap ? 1 : 0;
    // All versions up to 5999 are stored as 3000, later ones as they are: 5800 becomes 3000, while
    // 7400 stays 7400.
    PutU32(lHeader + 23, mVersion <= 5999 ? 3000u : static_cast<uint32_t>(mVersion), mByteSwap);
    // A failed write does not show in the return value, only in mError.
    WriteBytes(lHeader, kHeaderSize);
    return true;
}

bool KVyn::ProjectWriteSectionHeader() {
    if (mBinary) {
        KString lKey = GetMangledCreationTime();
        char lId[16];
        memcpy(lId, KVynConstants::SourceCompanyId(), 16);
        // One pass with the time key. TestSourceCheck undoes exactly this pass, so the two must
        // change together.
        EncryptSourceCheck(lId, lKey.ToChars());
        FieldWriteBegin("FileId");
        FieldWriteR(lId, 16);
        FieldWriteEnd();
    }
    FieldWriteBegin("CreationTime");
    // The time is stored as readable text because a reader needs it to rebuild the key for the
    // FileId above and for the footer check.
    FieldWriteC(GetCreationTime().ToChars());
    FieldWriteEnd();
    FieldWriteBegin("Creator");
    FieldWriteC(KVynConstants::CreatorText());
    FieldWriteEnd();
    // Any error recorded earlier on this object also makes this fail, not just one from the fields
    // above.
    return mError.GetLastErrorID() == -1;
}

bool KVyn::BinaryWriteSectionFooter() {
    char lCheck[16];
    CreateSourceCheck(lCheck);
    WriteBytes(lCheck, 16);
    // Section 0 and an index outside the table keep the start at 0, which the trailer stores as
    // distance 0.
    unsigned int lStart = 0;
    if (mCurrentSection > 0 && mCurrentSection < static_cast<int>(mSectionStarts.size()))
        lStart = static_cast<unsigned int>(mSectionStarts[mCurrentSection]);
    return BinaryWriteExtensionCode(lStart, static_cast<unsigned int>(ProjectGetSectionVersion(mCurrentSection)));
}

bool KVyn::BinaryWriteExtensionCode(unsigned int pStart, unsigned int pVersion) {
    // At position 100 the padding is 12 and the trailer starts at 112. At position 112 it is 16
    // and the trailer starts at 128.
    int64_t lPosition = WritePosition();
    // 1 to 16 bytes: 16, never 0, when already aligned.
    int lPadding = 16 - static_cast<int>(lPosition % 16);
    uint8_t lZeros[16] = {};
    WriteBytes(lZeros, static_cast<uint32_t>(lPadding));
    int64_t lTrailer = WritePosition();
    uint8_t lBlock[kTrailerSize + 16] = {};
    // The start is stored as a distance back from the trailer: a section at 1000 with its trailer
    // at 5008 stores 4008. BinaryReadExtensionCode subtracts it again.
    uint32_t lDistance = pStart ? static_cast<uint32_t>(lTrailer - pStart) : 0;
    PutU32(lBlock, lDistance, mByteSwap);
    PutU32(lBlock + 4, pVersion, mByteSwap);
    memcpy(lBlock + kTrailerSize, KVynConstants::ExtensionCode(), 16);
    WriteBytes(lBlock, sizeof(lBlock));
    return mError.GetLastErrorID() == -1;
}

// Peeks at the next 16 bytes and puts the file position back. The result may be less than 16 near
// the end of the file, so callers have to check it.
int KVyn::BinaryReadSectionFooter(char* pBuffer) {
    if (!mTopFile || !pBuffer) return 0;
    long lPosition = mTopFile->GetPosition();
    int lCount = static_cast<int>(mTopFile->Read(pBuffer, 16));
    mTopFile->SetPosition(lPosition);
    return lCount;
}

bool KVyn::BinaryReadExtensionCode(unsigned int pEnd, unsigned int& pStart, unsigned int& pVersion) {
    // Both results are set first, so they are defined on every failing path.
    pStart = 0;
    pVersion = 0;
    if (!mTopFile) return false;
    // The end is rounded down to a multiple of 16, so 5190 counts as 5184. The signed 64-bit type
    // lets an end too close to the file start go negative and be rejected below instead of
    // wrapping.
    long long lTrailer = static_cast<long long>(pEnd & ~15u) - (kTrailerSize + 16);
    if (lTrailer < kHeaderSize) return false;
    long lRemembered = mTopFile->GetPosition();
    mTopFile->SetPosition(static_cast<long>(lTrailer));
    uint8_t lBlock[kTrailerSize + 16];
    unsigned int lGot = mTopFile->Read(lBlock, sizeof(lBlock));
    // The position is restored before the block is judged, so success and failure both leave the
    // file where it was.
    mTopFile->SetPosition(lRemembered);
    if (lGot != sizeof(lBlock) || memcmp(lBlock + kTrailerSize, KVynConstants::ExtensionCode(), 16) != 0) return false;
    uint32_t lDistance = KVynByteOrder::GetU32(lBlock, mByteSwap);
    uint32_t lVersion = KVynByteOrder::GetU32(lBlock + 4, mByteSwap);
    // The start itself is checked by the caller: a distance past the file
    // start gives a start of 0xFFFFFFFF, never a wrapped small number.
    pStart = lDistance == 0 ? 0 : (lDistance > lTrailer ? 0xFFFFFFFFu : static_cast<unsigned int>(lTrailer - lDistance));
    pVersion = lVersion;
    return true;
}

// ---------------------------------------------------------------------------
// Creation time, time key and scrambling

KString KVyn::GetCreationTime() const {
    // Seven numbers of at most 11 characters, six separators and the terminator need 84 bytes, so
    // even odd field values are not cut.
    char lText[96];
    snprintf(lText, sizeof(lText), "%04d-%02d-%02d %02d:%02d:%02d:%03d", mCreationTime.mYear, mCreationTime.mMonth,
             mCreationTime.mDay, mCreationTime.mHour, mCreationTime.mMinute, mCreationTime.mSecond,
             mCreationTime.mMillisecond);
    return KString(lText);
}

void KVyn::SetCreationTime(KString const& pTime) {
    // Parsing goes into a local, so text that does not begin with a number leaves the stored time
    // alone. The field order is that of GetCreationTime, and a text that stops early is still
    // accepted.
    kLocalTime lTime;
    if (sscanf(pTime.ToChars(), "%d-%d-%d %d:%d:%d:%d", &lTime.mYear, &lTime.mMonth, &lTime.mDay, &lTime.mHour,
               &lTime.mMinute, &lTime.mSecond, &lTime.mMillisecond) >= 1)
        mCreationTime = lTime;
}

KString KVyn::GetMangledCreationTime() const {
    // Every field is cut to its digit count, so any stored time gives
    // exactly 16 digits.
    auto lDigits = [](int pValue, int pWidth, unsigned pModulo, char* pOut) {
        // Widening before the negation keeps the lowest int from overflowing. The modulo then caps
        // the digits: with width 2, -5 gives 05 and 123 gives 23.
        unsigned lValue = static_cast<unsigned>(pValue < 0 ? -static_cast<long long>(pValue) : pValue) % pModulo;
        snprintf(pOut, 8, "%0*u", pWidth, lValue);
    };
    char lKey[32] = {};
    size_t lUsed = 0;
    for (int lField : KVynConstants::kTimeKeyOrder) {
        char lPart[8];
        switch (lField) {
            case KVynConstants::kKeyYear: lDigits(mCreationTime.mYear, 4, 10000, lPart); break;
            case KVynConstants::kKeyMonth: lDigits(mCreationTime.mMonth, 2, 100, lPart); break;
            case KVynConstants::kKeyDay: lDigits(mCreationTime.mDay, 2, 100, lPart); break;
            case KVynConstants::kKeyHour: lDigits(mCreationTime.mHour, 2, 100, lPart); break;
            case KVynConstants::kKeyMinute: lDigits(mCreationTime.mMinute, 2, 100, lPart); break;
            case KVynConstants::kKeySecond: lDigits(mCreationTime.mSecond, 2, 100, lPart); break;
            // Only hundredths of a second enter the key: 987 milliseconds give 98, and 45 give 04.
            // Times differing just in the last digit share a key.
            default: lDigits(mCreationTime.mMillisecond / 10, 2, 100, lPart); break;
        }
        size_t lLength = strlen(lPart);
        memcpy(lKey + lUsed, lPart, lLength);
        lUsed += lLength;
    }
    return KString(lKey, static_cast<unsigned int>(lUsed));
}

// Scrambles 16 bytes in place. Each output byte is the previous output XORed with the plain byte
// and the key byte, so a change in one byte carries into all that follow. The key must supply at
// least 16 bytes.
void KVyn::EncryptSourceCheck(char* pBlock, char const* pKey) {
    uint8_t lRunning = KVynConstants::kScrambleSeed;
    for (int i = 0; i < 16; ++i) {
        lRunning = static_cast<uint8_t>(lRunning ^ static_cast<uint8_t>(pBlock[i]) ^ static_cast<uint8_t>(pKey[i]));
        pBlock[i] = static_cast<char>(lRunning);
    }
}

void KVyn::DecryptSourceCheck(char* pBlock, char const* pKey) {
    uint8_t lPrevious = KVynConstants::kScrambleSeed;
    for (int i = 0; i < 16; ++i) {
        // The scrambled byte is saved before it is overwritten, because the next byte is chained
        // to it and not to the plain result.
        uint8_t lStored = static_cast<uint8_t>(pBlock[i]);
        pBlock[i] = static_cast<char>(lPrevious ^ lStored ^ static_cast<uint8_t>(pKey[i]));
        lPrevious = lStored;
    }
}

void KVyn::CreateSourceCheck(char* pCheck) {
    KString lKey = GetMangledCreationTime();
    memcpy(pCheck, KVynConstants::SourceCompanyId(), 16);
    // Three passes in the order time key, fixed code, time key. TestSourceCheck has to undo them
    // from last to first.
    EncryptSourceCheck(pCheck, lKey.ToChars());
    EncryptSourceCheck(pCheck, reinterpret_cast<char const*>(KVynConstants::EncryptionCode()));
    EncryptSourceCheck(pCheck, lKey.ToChars());
}

// Undoes three passes on the footer and one on the identifier, then compares. Both started from
// the same 16 bytes, so they match if neither was altered and the creation time is the one they
// were written with. That time must therefore be set before this call.
bool KVyn::TestSourceCheck(char const* pFooter, char const* pIdentifier) {
    KString lKey = GetMangledCreationTime();
    char lFooter[16], lId[16];
    // Decoding works in place, so it runs on copies and leaves the caller's buffers unchanged.
    memcpy(lFooter, pFooter, 16);
    memcpy(lId, pIdentifier, 16);
    DecryptSourceCheck(lFooter, lKey.ToChars());
    DecryptSourceCheck(lFooter, reinterpret_cast<char const*>(KVynConstants::EncryptionCode()));
    DecryptSourceCheck(lFooter, lKey.ToChars());
    DecryptSourceCheck(lId, lKey.ToChars());
    return memcmp(lFooter, lId, 16) == 0;
}

// ---------------------------------------------------------------------------
// Key block

void KVyn::WriteEncryptionKey(char* pKey) {
    // Seeded from the system's entropy source and the clock, so two files
    // written in the same second get different keys.
    std::random_device lDevice;
    uint64_t lClock = static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    std::seed_seq lSeed{lDevice(), lDevice(), lDevice(), static_cast<unsigned>(lClock),
                        static_cast<unsigned>(lClock >> 32)};
    std::mt19937 lGenerator(lSeed);
    uint8_t lBlock[KVynConstants::kKeyBlockSize];
    for (int i = 0; i < KVynConstants::kKeyBlockSize / 2; ++i) {
        uint16_t lNumber = static_cast<uint16_t>(lGenerator() & 0xFFFF);
        // Index of the high byte within each pair. Without swapping, 0x1234 is stored as 34 12;
        // with swapping, as 12 34.
        int lHigh = mByteSwap ? 0 : 1;
        lBlock[2 * i + lHigh] = static_cast<uint8_t>(lNumber >> 8);
        lBlock[2 * i + 1 - lHigh] = static_cast<uint8_t>(lNumber);
    }
    // The key is cut from the finished bytes, after byte ordering, so ReadEncryptionKey gets the
    // same 16 by copying from the same offset without any swapping.
    memcpy(pKey, lBlock + KVynConstants::kKeyOffsetInBlock, 16);
    WriteBytes(lBlock, sizeof(lBlock));
    memset(lBlock, 0, sizeof(lBlock));
}

void KVyn::ReadEncryptionKey(char* pKey) {
    // A missing file or a short read leaves the caller's key zeroed and reports nothing else, so
    // it cannot be mistaken for a partly read key.
    memset(pKey, 0, 16);
    if (!mTopFile) return;
    uint8_t lBlock[KVynConstants::kKeyBlockSize];
    if (mTopFile->Read(lBlock, sizeof(lBlock)) == sizeof(lBlock))
        memcpy(pKey, lBlock + KVynConstants::kKeyOffsetInBlock, 16);
    memset(lBlock, 0, sizeof(lBlock));
}

// ---------------------------------------------------------------------------
// Password scrambling (the file format's own reversible form)

void KVyn::EncryptPasswordV1(KString const& pPassword, KString& pResult) {
    char const* lKey = KVynConstants::PasswordKeyText();
    size_t lKeyLength = strlen(lKey);
    // The result keeps the input's length. The first byte is XORed with a constant, each later one
    // with a key character and the scrambled byte before it.
    unsigned int lLength = pPassword.GetLen();
    std::vector<char> lOut(lLength);
    for (unsigned int i = 0; i < lLength; ++i) {
        uint8_t lChar = static_cast<uint8_t>(pPassword.ToChars()[i]);
        // The key text repeats by position: with a key of 10 characters, byte 11 uses index 1.
        // Index 0 is first used at byte 10, since byte 0 takes the constant.
        if (i == 0)
            lOut[i] = static_cast<char>(lChar ^ KVynConstants::kPasswordFirstByte);
        else
            lOut[i] = static_cast<char>(lChar ^ static_cast<uint8_t>(lKey[i % lKeyLength]) ^ static_cast<uint8_t>(lOut[i - 1]));
    }
    // The length is passed along because scrambling can produce zero bytes, which would otherwise
    // end the text early. Assigning only now also lets input and result be the same object.
    pResult = KString(lOut.data(), lLength);
    std::fill(lOut.begin(), lOut.end(), 0);
}

void KVyn::DecryptPasswordV1(KString const& pStored, KString& pResult) {
    char const* lKey = KVynConstants::PasswordKeyText();
    size_t lKeyLength = strlen(lKey);
    unsigned int lLength = pStored.GetLen();
    std::vector<char> lOut(lLength);
    // The chain runs over the stored bytes, so each step looks back into the input. Using the
    // decoded output there would garble everything from the third byte on.
    char const* lIn = pStored.ToChars();
    for (unsigned int i = 0; i < lLength; ++i) {
        uint8_t lChar = static_cast<uint8_t>(lIn[i]);
        if (i == 0)
            lOut[i] = static_cast<char>(lChar ^ KVynConstants::kPasswordFirstByte);
        else
            lOut[i] = static_cast<char>(lChar ^ static_cast<uint8_t>(lKey[i % lKeyLength]) ^ static_cast<uint8_t>(lIn[i - 1]));
    }
    pResult = KString(lOut.data(), lLength);
    std::fill(lOut.begin(), lOut.end(), 0);
}
