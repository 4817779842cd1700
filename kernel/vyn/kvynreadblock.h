// KVynReadBlock: enters the block of the field being read for the life of
// the scope and leaves it on every way out. A block that cannot be parsed is
// not entered by the token layer; the guard then owes nothing, and IsOpen
// tells the caller to read nothing of it.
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
