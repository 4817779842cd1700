// File layers for tests of the token layer and its writers: a token file or
// an object layer over a bottom layer of the test's choosing, and layers
// that fail their writes or place the file's bytes at a large position.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>

#include "kernel/io/kchainedfile.h"
#include "kernel/vyn/kvyn.h"
#include "nativeio/ivynobject.h"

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

// The same for an object layer, as a writer's three-argument Write takes it.
class LayeredObject : public vynsdk_400::IVynObject {
public:
    explicit LayeredObject(std::function<KChainedFile*()> pMake) : mMake(std::move(pMake)) {}
    ~LayeredObject() override { ProjectClose(); }

protected:
    KChainedFile* NewBottomFile() override { return mMake(); }

private:
    std::function<KChainedFile*()> mMake;
};

// Reads pass through; writes fail, as on a full disk: every one, or (with
// a budget) every one after the first pBudget bytes went out.
class FailingWriteFile : public KChainedFile {
public:
    explicit FailingWriteFile(int64_t pBudget = 0) : KChainedFile(0, nullptr, kClosed, false), mBudget(pBudget) {}
    unsigned int Write(void const* pData, unsigned int pCount) override {
        if (!mFailed && static_cast<int64_t>(pCount) <= mBudget) {
            unsigned int lWritten = KChainedFile::Write(pData, pCount);
            mBudget -= lWritten;
            return lWritten;
        }
        mFailed = true;
        return 0;
    }
    int GetError() override { return mFailed ? 1 : KChainedFile::GetError(); }
    void ClearError() override {
        mFailed = false;
        KChainedFile::ClearError();
    }

private:
    int64_t mBudget;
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
