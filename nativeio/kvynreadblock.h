// KVynReadBlock: enters the block of the current field of a file being read
// for the life of the scope. A block that is there but cannot be parsed is
// entered as an empty list, so its end is owed all the same; nothing is
// read from it. A field without a block enters nothing.
#pragma once

#include "kernel/vyn/kvyn.h"

namespace vynsdk_400 {

class KVynReadBlock {
public:
    explicit KVynReadBlock(KVyn& pFile)
        : mFile(pFile), mEntered(pFile.FieldReadIsBlock()), mParsed(mEntered && pFile.FieldReadBlockBegin()) {}
    ~KVynReadBlock() {
        if (mEntered) mFile.FieldReadBlockEnd();
    }
    bool IsOpen() const { return mParsed; }

private:
    KVynReadBlock(KVynReadBlock const&) = delete;
    KVynReadBlock& operator=(KVynReadBlock const&) = delete;

    KVyn& mFile;
    bool mEntered;
    bool mParsed;
};

}  // namespace vynsdk_400
