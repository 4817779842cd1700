// File layers for the token layer's tests: a token file object over a bottom
// layer of the test's choosing, and layers that fail their writes or place
// the file's bytes at a large position.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>

#include "kernel/io/kchainedfile.h"
#include "kernel/vyn/kvyn.h"

namespace vyntest {

// Every open or create goes through the layer the maker gives.
class LayeredVyn : public KVyn {
public:
    explicit LayeredVyn(std::function<KChainedFile*()> pMake) : mMake(std::move(pMake)) {}
    ~LayeredVyn() override { ProjectClose(); }

protected:
    KChainedFile* NewBottomFile() override { return mMake(); }

private:
    std::function<KChainedFile*()> mMake;
};

// Reads pass through; every write fails, as on a full disk.
class FailingWriteFile : public KChainedFile {
public:
    FailingWriteFile() : KChainedFile(0, nullptr, kClosed, false) {}
    unsigned int Write(void const*, unsigned int) override {
        mFailed = true;
        return 0;
    }
    int GetError() override { return mFailed ? 1 : KChainedFile::GetError(); }
    void ClearError() override {
        mFailed = false;
        KChainedFile::ClearError();
    }

private:
    bool mFailed = false;
};

// The file's byte 0 is reported at position pShift: a file that already holds
// pShift bytes, without writing them.
class ShiftedFile : public KChainedFile {
public:
    explicit ShiftedFile(int64_t pShift) : KChainedFile(0, nullptr, kClosed, false), mShift(pShift) {}
    long GetPosition() override {
        int64_t lPosition = KChainedFile::GetPosition() + mShift;
        return lPosition > LONG_MAX ? LONG_MAX : static_cast<long>(lPosition);
    }
    void SetPosition(long pPosition) override {
        KChainedFile::SetPosition(pPosition < mShift ? 0 : static_cast<long>(pPosition - mShift));
    }

private:
    int64_t mShift;
};

}  // namespace vyntest
