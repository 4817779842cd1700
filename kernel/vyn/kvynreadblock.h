// KVynReadBlock: enters the block of the field being read for the life of
// the scope. A block that is there but cannot be parsed is entered as an
// empty list by the token layer, so its end is owed all the same; the guard
// pays it on every way out and reads nothing from such a block.
#pragma once

#include "kernel/vyn/kvyn.h"

class KVynReadBlock {
public:
    explicit KVynReadBlock(KVyn& pFile) : mFile(pFile), mLevel(pFile.FieldReadGetBlockLevel()) {
        mOpen = pFile.FieldReadBlockBegin();
        mEntered = pFile.FieldReadGetBlockLevel() > mLevel;
    }
    ~KVynReadBlock() {
        if (mEntered) mFile.FieldReadBlockEnd();
    }
    // True when the block was entered and can be read.
    bool IsOpen() const { return mOpen; }

private:
    KVynReadBlock(KVynReadBlock const&) = delete;
    KVynReadBlock& operator=(KVynReadBlock const&) = delete;

    KVyn& mFile;
    int mLevel;
    bool mOpen;
    bool mEntered;
};
