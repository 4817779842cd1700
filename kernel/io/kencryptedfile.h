// File layer that enciphers everything past its start offset with Twofish
// (128-bit key, ECB, one 16-byte block at a time). Callers see plain bytes at
// plain positions (file coordinates, the start offset included). One block is
// held in plain form; it is written back enciphered when it was changed and
// another block is needed, and at Close. The enciphered length is always a
// whole number of blocks: a partly written last block is completed with zeros.
#pragma once

#include <cstdint>

#include "kernel/io/kchainedfile.h"
#include "kernel/io/ktwofish.h"

class KEncryptedFile : public KChainedFile {
public:
    static constexpr int kBlockSize = 16;

    // pKey: 16 raw key bytes (null counts as all zeros).
    KEncryptedFile(char const* pKey, int pStartOffset, KChainedFile* pInner, KChainedFile::EMode pMode,
                   bool pOwnsInner);
    ~KEncryptedFile() override;

    // Any mode but read opens the chain for reading and writing ("w+"), so
    // that blocks can be read back while writing.
    bool Open(KString const& pPath, kFileMode pMode, bool pText) override;
    bool Open(KString const& pPath, KString const& pModeText) override;
    using KChainedFile::Open;
    // Writes back a changed held block in write mode, then closes the chain.
    void Close() override;

    // Stops at the last block: returns the bytes delivered.
    unsigned int Read(void* pBuffer, unsigned int pCount) override;
    // Null when a byte cannot be read, even if some were stored.
    char* ReadString(char* pBuffer, int pSize) override;
    // Returns fewer than pCount when a block cannot be written back.
    unsigned int Write(void const* pBuffer, unsigned int pCount) override;
    void Seek(kSeekPos pOrigin, long pOffset) override;
    long GetPosition() override;
    void SetPosition(long pPosition) override;
    // Writes the text followed by its terminating zero byte.
    void Format(char const* pFormat, ...) override
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;

    void Encrypt(char const* pPlain, char* pCipher) const;
    void Decrypt(char const* pCipher, char* pPlain) const;

    bool ReadBlock(int pBlock, int pOffset, int pCount, char* pDestination);
    bool WriteBlock(int pBlock, int pOffset, int pCount, char const* pSource);
    bool FlushBlock(int pBlock);
    bool FetchBlock(int pBlock);
    void FindLastBlockIndex();

    int GetNearestBlockIndex(int pPosition) const;
    int GetBlockBoundary(int pBlock) const;
    int GetNearestBlockBoundary(int pPosition) const;
    int GetOffsetInBlock(int pPosition) const;

    int GetLastBlockIndex() const { return mLastBlock; }
    int GetHeldBlockIndex() const { return mHeldBlock; }

private:
    enum { kDirectionNone = 0, kDirectionRead = 1, kDirectionWrite = 2 };

    void ResetBlockState();
    // Moves pCount bytes at the position block by block through pMove
    // (ReadBlock or WriteBlock); returns the bytes moved.
    template <typename Byte>
    unsigned int Transfer(Byte* pBuffer, unsigned int pCount, bool (KEncryptedFile::*pMove)(int, int, int, Byte*));

    int32_t mLastDirection;
    int32_t mPosition;
    int32_t mHeldBlock;
    int32_t mLastTransferredBlock;
    int32_t mLastBlock;
    // The held block differs from what the file holds; only then is it
    // written back, so reading never rewrites the file.
    bool mHeldDirty;
    uint8_t mPlain[kBlockSize];
    uint8_t mCipher[kBlockSize];
    KTwofish mCipherState;
};
