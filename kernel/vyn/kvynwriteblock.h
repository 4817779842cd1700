// KVynWriteBlock: opens the block of the field being written for the life
// of the scope, the writing twin of KVynReadBlock. On every way out it
// closes its block and any deeper one a callee left open, so an early
// return never leaves the record stack unbalanced. Once the token layer
// holds an error nothing more is written, and the guard writes nothing
// either.
#pragma once

#include "kernel/vyn/kvyn.h"

class KVynWriteBlock {
public:
    explicit KVynWriteBlock(KVyn& pFile) : mFile(pFile), mLevel(pFile.FieldWriteGetBlockLevel()) {
        pFile.FieldWriteBlockBegin();
        mEntered = pFile.FieldWriteGetBlockLevel() > mLevel;
    }
    ~KVynWriteBlock() {
        if (!mEntered) return;
        // Down to and including this guard's own block.
        while (mFile.FieldWriteGetBlockLevel() > mLevel && mFile.GetLastErrorID() == -1) {
            if (mFile.FieldWriteIsOpen()) mFile.FieldWriteEnd();
            mFile.FieldWriteBlockEnd();
            if (mFile.FieldWriteGetBlockLevel() > mLevel) mFile.FieldWriteEnd();
        }
    }
    bool IsOpen() const { return mEntered; }

private:
    KVynWriteBlock(KVynWriteBlock const&) = delete;
    KVynWriteBlock& operator=(KVynWriteBlock const&) = delete;

    KVyn& mFile;
    int mLevel;
    bool mEntered;
};
