/*
 * Passes each file operation down a stack of layers: a layer with an inner layer hands the call
 * on, and the bottom one hands it to the file it created in Open. Reads, writes and positions thus
 * act on one shared file, whichever layer is called. Open and Close also set the mode of each
 * layer they pass through, while the other calls neither check nor change it.
 */
#include "kernel/io/kchainedfile.h"

#include "kernel/io/kmemoryfile.h"

// Nothing is opened here: pMode is taken as given, so a layer can be put over an inner one that is
// already open.
KChainedFile::KChainedFile(int pStartOffset, KChainedFile* pInner, EMode pMode, bool pOwnsInner)
    : mStartOffset(pStartOffset), mInner(pInner), mMode(pMode), mOwnsInner(pOwnsInner), mOwnFile(nullptr) {}

KChainedFile::~KChainedFile() {
    if (mInner && mOwnsInner) delete mInner;
    delete mOwnFile;
}

bool KChainedFile::Open(KString const& pPath, kFileMode pMode, bool pText) {
    bool lOk;
    if (mInner) {
        lOk = mInner->Open(pPath, pMode, pText);
    } else {
        // The former file goes before the new one is tried, so a failed reopen does not bring it
        // back.
        delete mOwnFile;
        mOwnFile = new KFile;
        lOk = mOwnFile->Open(pPath, pMode, pText);
    }
    mMode = !lOk ? kClosed : pMode == kFileRead ? kRead : kWrite;
    return lOk;
}

bool KChainedFile::Open(KString const& pPath, KString const& pModeText) {
    bool lOk;
    if (mInner) {
        lOk = mInner->Open(pPath, pModeText);
    } else {
        delete mOwnFile;
        mOwnFile = new KFile;
        lOk = mOwnFile->Open(pPath, pModeText);
    }
    // Only the letter counts: "rb" and "r+" both give kRead, "wb" and "ab" give kWrite.
    mMode = !lOk ? kClosed : pModeText.Find('r') >= 0 ? kRead : kWrite;
    return lOk;
}

bool KChainedFile::Open(void* pBuffer, unsigned int pSize) {
    bool lOk;
    if (mInner) {
        lOk = mInner->Open(pBuffer, pSize);
    } else {
        delete mOwnFile;
        KMemoryFile* lMemory = new KMemoryFile;
        // Stored before the open, so that a failed one still leaves the object to the next Open or
        // the destructor to delete.
        mOwnFile = lMemory;
        lOk = lMemory->Open(pBuffer, pSize);
    }
    mMode = lOk ? kRead : kClosed;
    return lOk;
}

void KChainedFile::Close() {
    if (mInner)
        mInner->Close();
    else if (mOwnFile)
        mOwnFile->Close();
    // The own file object is kept after closing, so later calls still reach it instead of the null
    // defaults.
    mMode = kClosed;
}

// A bottom layer that was never opened answers as a closed file.

unsigned int KChainedFile::Read(void* pBuffer, unsigned int pCount) {
    if (mInner) return mInner->Read(pBuffer, pCount);
    return mOwnFile ? mOwnFile->Read(pBuffer, pCount) : 0;
}

char* KChainedFile::ReadString(char* pBuffer, int pSize) {
    if (mInner) return mInner->ReadString(pBuffer, pSize);
    return mOwnFile ? mOwnFile->ReadString(pBuffer, pSize) : nullptr;
}

unsigned int KChainedFile::Write(void const* pBuffer, unsigned int pCount) {
    if (mInner) return mInner->Write(pBuffer, pCount);
    return mOwnFile ? mOwnFile->Write(pBuffer, pCount) : 0;
}

void KChainedFile::Seek(kSeekPos pOrigin, long pOffset) {
    if (mInner)
        mInner->Seek(pOrigin, pOffset);
    else if (mOwnFile)
        mOwnFile->Seek(pOrigin, pOffset);
}

long KChainedFile::GetPosition() {
    if (mInner) return mInner->GetPosition();
    return mOwnFile ? mOwnFile->GetPosition() : 0;
}

void KChainedFile::SetPosition(long pPosition) {
    if (mInner)
        mInner->SetPosition(pPosition);
    else if (mOwnFile)
        mOwnFile->SetPosition(pPosition);
}

bool KChainedFile::IsOpened() {
    // Asks the bottom file, not mMode, which goes stale when an inner layer is closed directly.
    if (mInner) return mInner->IsOpened();
    return mOwnFile ? mOwnFile->IsOpened() : false;
}

int KChainedFile::GetError() {
    if (mInner) return mInner->GetError();
    return mOwnFile ? mOwnFile->GetError() : 0;
}

void KChainedFile::ClearError() {
    if (mInner)
        mInner->ClearError();
    else if (mOwnFile)
        mOwnFile->ClearError();
}

bool KChainedFile::EndOfFile() {
    if (mInner) return mInner->EndOfFile();
    return mOwnFile ? mOwnFile->EndOfFile() : false;
}

void KChainedFile::Format(char const* pFormat, ...) {
    va_list lArgs;
    va_start(lArgs, pFormat);
    // Variable arguments cannot be passed on through "...", so the text is built here and goes
    // down by Write; an inner layer's Format is not called.
    KFormatBuffer lText(pFormat, lArgs);
    va_end(lArgs);
    if (mInner)
        mInner->Write(lText.Text(), lText.Length());
    else if (mOwnFile)
        mOwnFile->Write(lText.Text(), lText.Length());
}

int KChainedFile::Truncate(unsigned int pLength) {
    if (mInner) return mInner->Truncate(pLength);
    return mOwnFile ? mOwnFile->Truncate(pLength) : -1;
}
