/*
 * Enciphers everything from mStartOffset onward in fixed-size blocks, each transformed on its own,
 * so callers can read, write and seek by byte. Transfer cuts a request at block borders and hands
 * the pieces to ReadBlock or WriteBlock, which work on one held plain block in mPlain. FetchBlock
 * fills that block from the inner layer and FlushBlock writes it back, when another block is
 * needed or on Close. mPosition is the caller's byte position; the inner layer's own position
 * moves by blocks and generally differs from it.
 */
#include "kernel/io/kencryptedfile.h"

#include <climits>

KEncryptedFile::KEncryptedFile(char const* pKey, int pStartOffset, KChainedFile* pInner, KChainedFile::EMode pMode,
                               bool pOwnsInner)
    : KChainedFile(pStartOffset < 0 ? 0 : pStartOffset, pInner, pMode, pOwnsInner) {
    ResetBlockState();
    mLastBlock = -1;
    std::memset(mPlain, 0, sizeof(mPlain));
    std::memset(mCipher, 0, sizeof(mCipher));
    // An inner file that is already open is joined at its current position; one that does not fit
    // 32 bits falls back to mStartOffset.
    if (mMode != kClosed && mInner && mInner->IsOpened()) {
        long lPosition = mInner->GetPosition();
        long long lWide = lPosition;
        mPosition = (lWide >= 0 && lWide <= INT32_MAX) ? static_cast<int32_t>(lWide) : mStartOffset;
        FindLastBlockIndex();
    }
    uint8_t lKey[KTwofish::kKeySize] = {};
    // The key is raw bytes, not text: pKey must point to at least kKeySize readable bytes,
    // whatever zeros they contain.
    if (pKey) std::memcpy(lKey, pKey, sizeof(lKey));
    mCipherState.SetKey(lKey);
    std::memset(lKey, 0, sizeof(lKey));
}

KEncryptedFile::~KEncryptedFile() {}

void KEncryptedFile::ResetBlockState() {
    mLastDirection = kDirectionNone;
    mPosition = mStartOffset;
    mHeldBlock = -1;
    mLastTransferredBlock = -1;
    mHeldDirty = false;
}

bool KEncryptedFile::Open(KString const& pPath, kFileMode pMode, bool pText) {
    ResetBlockState();
    // Writing also needs read access, because changing part of a block means fetching and
    // deciphering the rest of it first.
    if (!KChainedFile::Open(pPath, pMode == kFileRead ? kFileRead : kFileReadWrite, pText)) {
        mLastBlock = -1;
        return false;
    }
    FindLastBlockIndex();
    KChainedFile::SetPosition(mStartOffset);
    return true;
}

bool KEncryptedFile::Open(KString const& pPath, KString const& pModeText) {
    return Open(pPath, pModeText.Find('r') >= 0 ? kFileRead : kFileReadWrite, pModeText.Find('t') >= 0);
}

void KEncryptedFile::Close() {
    // The last changed block may exist in mPlain alone, so it has to go out before the inner layer
    // closes.
    if (mMode == kWrite && mHeldBlock >= 0 && mHeldDirty) FlushBlock(mHeldBlock);
    mHeldBlock = -1;
    mHeldDirty = false;
    mLastTransferredBlock = -1;
    KChainedFile::Close();
}

// If kBlockSize is 16 and mStartOffset 0, 20 bytes at position 10 move as 6 bytes in block 0 and
// 14 in block 1. A failing piece ends the transfer with the count moved so far, and mPosition
// stands just after those bytes.
template <typename Byte>
unsigned int KEncryptedFile::Transfer(Byte* pBuffer, unsigned int pCount,
                                      bool (KEncryptedFile::*pMove)(int, int, int, Byte*)) {
    // Nothing lies before the enciphered region.
    if (!pBuffer || pCount == 0 || mPosition < mStartOffset) return 0;
    // Positions are 32-bit: never run past the largest one.
    unsigned int lRoom = static_cast<unsigned int>(INT32_MAX - mPosition);
    if (pCount > lRoom) pCount = lRoom;
    unsigned int lDone = 0;
    while (lDone < pCount) {
        int lBlock = GetNearestBlockIndex(mPosition);
        int lOffset = GetOffsetInBlock(mPosition);
        unsigned int lPiece = static_cast<unsigned int>(kBlockSize - lOffset);
        if (lPiece > pCount - lDone) lPiece = pCount - lDone;
        if (!(this->*pMove)(lBlock, lOffset, static_cast<int>(lPiece), pBuffer + lDone)) return lDone;
        mPosition += static_cast<int32_t>(lPiece);
        lDone += lPiece;
    }
    return lDone;
}

unsigned int KEncryptedFile::Read(void* pBuffer, unsigned int pCount) {
    return Transfer(static_cast<char*>(pBuffer), pCount, &KEncryptedFile::ReadBlock);
}

// Stops after a newline, which is kept, or at pSize - 1 characters. When data runs out first the
// result is null, though the characters read so far are in the buffer, terminated.
char* KEncryptedFile::ReadString(char* pBuffer, int pSize) {
    if (!pBuffer || pSize <= 0) return nullptr;
    int lStored = 0;
    while (lStored < pSize - 1) {
        char lChar;
        if (Read(&lChar, 1) != 1) {
            pBuffer[lStored] = 0;
            return nullptr;
        }
        pBuffer[lStored++] = lChar;
        if (lChar == '\n') break;
    }
    pBuffer[lStored] = 0;
    return pBuffer;
}

unsigned int KEncryptedFile::Write(void const* pBuffer, unsigned int pCount) {
    return Transfer(static_cast<char const*>(pBuffer), pCount, &KEncryptedFile::WriteBlock);
}

void KEncryptedFile::Seek(kSeekPos pOrigin, long pOffset) {
    long lBase = 0;
    if (pOrigin == kSeekCurrent) {
        lBase = mPosition;
    } else if (pOrigin == kSeekEnd) {
        // The end is the inner file's, so it is measured in enciphered bytes, the padding of the
        // last block included.
        KChainedFile::Seek(kSeekEnd, 0);
        lBase = KChainedFile::GetPosition();
    }
    // A target that does not fit is refused by SetPosition, never wrapped.
    long lTarget;
    if (__builtin_add_overflow(lBase, pOffset, &lTarget)) lTarget = -1;
    SetPosition(lTarget);
}

long KEncryptedFile::GetPosition() {
    if (!IsOpened()) return 0;
    if (KChainedFile::GetPosition() == -1) return -1;
    return mPosition;
}

void KEncryptedFile::SetPosition(long pPosition) {
    if (!IsOpened()) return;
    // Old errors are cleared so that the check after the inner seek reflects this seek alone; if
    // it fails, mPosition keeps its value.
    ClearError();
    mLastTransferredBlock = -1;
    // A position outside 0..2^31-1 is refused rather than wrapped.
    long long lPosition = pPosition;
    if (lPosition < 0 || lPosition > INT32_MAX) return;
    KChainedFile::SetPosition(pPosition);
    if (GetError() == 0) mPosition = static_cast<int32_t>(pPosition);
}

void KEncryptedFile::Format(char const* pFormat, ...) {
    va_list lArgs;
    va_start(lArgs, pFormat);
    KFormatBuffer lText(pFormat, lArgs);
    va_end(lArgs);
    Write(lText.Text(), lText.Length() + 1);
}

void KEncryptedFile::Encrypt(char const* pPlain, char* pCipher) const {
    mCipherState.EncryptBlock(reinterpret_cast<uint8_t const*>(pPlain), reinterpret_cast<uint8_t*>(pCipher));
}

void KEncryptedFile::Decrypt(char const* pCipher, char* pPlain) const {
    mCipherState.DecryptBlock(reinterpret_cast<uint8_t const*>(pCipher), reinterpret_cast<uint8_t*>(pPlain));
}

bool KEncryptedFile::ReadBlock(int pBlock, int pOffset, int pCount, char* pDestination) {
    if (pOffset < 0 || pCount < 0 || pOffset + pCount > kBlockSize) return false;
    if (pBlock != mHeldBlock) {
        // This is where reading meets the end of the file. A new block not yet flushed lies beyond
        // mLastBlock but is still readable while held, as it skips this branch.
        if (pBlock < 0 || pBlock > mLastBlock) return false;
        // A changed block is written back before its buffer is reused.
        if (mHeldBlock >= 0 && mHeldDirty && !FlushBlock(mHeldBlock)) return false;
        // FetchBlock overwrites mPlain, so the old index is dropped first: after a failed fetch,
        // no block may pass for held.
        mHeldBlock = -1;
        mHeldDirty = false;
        if (!FetchBlock(pBlock)) return false;
        mHeldBlock = pBlock;
    }
    std::memcpy(pDestination, mPlain + pOffset, static_cast<size_t>(pCount));
    return true;
}

bool KEncryptedFile::WriteBlock(int pBlock, int pOffset, int pCount, char const* pSource) {
    // Every block written must end at a 32-bit position.
    if (pBlock < 0 || pBlock > (INT32_MAX - mStartOffset) / kBlockSize - 1 || pOffset < 0 || pCount < 0 || pOffset + pCount > kBlockSize) return false;
    if (pBlock != mHeldBlock) {
        // When the flush fails the old block stays held and dirty, so its changes are not lost and
        // a later call can try again.
        if (mHeldBlock >= 0 && mHeldDirty && !FlushBlock(mHeldBlock)) return false;
        mHeldBlock = -1;
        mHeldDirty = false;
        // A whole-block write replaces every byte and needs no fetch; a partial one must keep the
        // neighbouring bytes.
        if (!(pOffset == 0 && pCount == kBlockSize) && !FetchBlock(pBlock)) return false;
        mHeldBlock = pBlock;
    }
    std::memcpy(mPlain + pOffset, pSource, static_cast<size_t>(pCount));
    mHeldDirty = true;
    return true;
}

// Enciphers whatever mPlain holds, so pBlock must be the held block.
bool KEncryptedFile::FlushBlock(int pBlock) {
    Encrypt(reinterpret_cast<char const*>(mPlain), reinterpret_cast<char*>(mCipher));
    // The seek is skipped just when the previous transfer wrote the block before this one: after
    // writing block 4, block 5 follows directly. Switching between reading and writing always
    // seeks.
    if (!(mLastDirection == kDirectionWrite && mLastTransferredBlock >= 0 && mLastTransferredBlock == pBlock - 1))
        KChainedFile::SetPosition(GetBlockBoundary(pBlock));
    if (KChainedFile::Write(mCipher, kBlockSize) < static_cast<unsigned int>(kBlockSize)) {
        // The inner position is now unknown: the next transfer must seek.
        mLastTransferredBlock = -1;
        return false;
    }
    mLastTransferredBlock = pBlock;
    mLastDirection = kDirectionWrite;
    // Writing past the old end extends the file, and later reads must be allowed to reach this
    // block.
    if (pBlock > mLastBlock) mLastBlock = pBlock;
    if (pBlock == mHeldBlock) mHeldDirty = false;
    return true;
}

bool KEncryptedFile::FetchBlock(int pBlock) {
    // A block beyond the end starts as zeros. Since whole blocks are written, the exact byte
    // length is not kept: with 16-byte blocks, 5 bytes written to a new file read back as 16, the
    // last 11 zero.
    if (pBlock > mLastBlock) {
        std::memset(mPlain, 0, sizeof(mPlain));
        return true;
    }
    if (!(mLastDirection == kDirectionRead && mLastTransferredBlock >= 0 && mLastTransferredBlock == pBlock - 1))
        KChainedFile::SetPosition(GetBlockBoundary(pBlock));
    // A partial trailing block is completed with zeros, never stale bytes.
    std::memset(mCipher, 0, sizeof(mCipher));
    unsigned int lGot = KChainedFile::Read(mCipher, kBlockSize);
    if (lGot == 0) {
        mLastTransferredBlock = -1;
        return false;
    }
    // After a short read the inner position is not at a block border, so the next transfer has to
    // seek.
    mLastTransferredBlock = lGot == static_cast<unsigned int>(kBlockSize) ? pBlock : -1;
    mLastDirection = kDirectionRead;
    Decrypt(reinterpret_cast<char const*>(mCipher), reinterpret_cast<char*>(mPlain));
    return true;
}

void KEncryptedFile::FindLastBlockIndex() {
    long lRemembered = KChainedFile::GetPosition();
    KChainedFile::Seek(kSeekEnd, 0);
    long long lEnd = KChainedFile::GetPosition();
    // The block of the last byte counts, hence lEnd - 1: with 16-byte blocks and no start offset,
    // an end of 32 gives block 1 and 33 gives block 2.
    if (lEnd <= mStartOffset)
        mLastBlock = -1;
    else
        mLastBlock = GetNearestBlockIndex(static_cast<int>(lEnd > INT32_MAX ? INT32_MAX : lEnd - 1));
    KChainedFile::SetPosition(lRemembered);
    mLastTransferredBlock = -1;
}

// pPosition must not lie before mStartOffset, or the unsigned difference wraps to a huge value;
// Transfer checks this beforehand.
int KEncryptedFile::GetNearestBlockIndex(int pPosition) const {
    return static_cast<int>((static_cast<uint32_t>(pPosition) - static_cast<uint32_t>(mStartOffset)) / kBlockSize);
}

// The block limit in WriteBlock keeps this sum within 32 bits.
int KEncryptedFile::GetBlockBoundary(int pBlock) const { return mStartOffset + kBlockSize * pBlock; }

int KEncryptedFile::GetNearestBlockBoundary(int pPosition) const {
    return GetBlockBoundary(GetNearestBlockIndex(pPosition));
}

// With mStartOffset 4 and 16-byte blocks, position 25 is 21 bytes in: block 1, offset 5.
int KEncryptedFile::GetOffsetInBlock(int pPosition) const {
    return static_cast<int>((static_cast<uint32_t>(pPosition) - static_cast<uint32_t>(mStartOffset)) % kBlockSize);
}
