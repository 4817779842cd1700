/*
 * Gives marker text formats their interface lookup, opening and closing, word-by-word parsing of
 * the current line, and a write-failure flag that lasts until the next Open.
 */
#include "formats/motion/common/kvynmotionmarkertextfile.h"

#include <cstdio>
#include <strings.h>

namespace vynsdk_400 {

KVynMotionMarkerTextFile::KVynMotionMarkerTextFile(char const* pType, char const* pDelimiters)
    : KVynMotionTextFile(pType, pDelimiters), mWriteFailed(false) {}

KVynMotionMarkerTextFile::~KVynMotionMarkerTextFile() { KTextFile::Close(); }

void* KVynMotionMarkerTextFile::IQuery(unsigned long pInterfaceId, int) {
    // The cast must precede the conversion to void*: with two base classes the interface's address
    // can differ from this.
    if (pInterfaceId == 0 || pInterfaceId == static_cast<unsigned long>(kInterfaceId))
        return static_cast<IVynFileMotionBase*>(this);
    return nullptr;
}

void KVynMotionMarkerTextFile::Destroy(int) { delete this; }

int KVynMotionMarkerTextFile::Open(char const* pPath, char const* pMode) {
    mWriteFailed = false;
    int const lResult = KTextFile::Open(pPath, pMode);
    // Opening reads a first line, which fails on a stream opened for
    // writing: that is no write error.
    if (lResult == 0 && mFile) clearerr(mFile);
    return lResult;
}

void KVynMotionMarkerTextFile::Close() { KTextFile::Close(); }

// At the end of the line pWord keeps its previous content.
bool KVynMotionMarkerTextFile::TakeWord(KString& pWord) {
    if (mCursor == nullptr || *mCursor == '\0') return false;
    char* lEnd = mCursor;
    while (*lEnd && !Find(mDelimiters, *lEnd)) ++lEnd;
    pWord.Copy(static_cast<int>(lEnd - mCursor), mCursor);
    mCursor = Strip(lEnd);
    return true;
}

// The word is consumed even when it does not match, so a second keyword cannot be tried on it.
bool KVynMotionMarkerTextFile::TakeKeyword(char const* pKeyword) {
    KString lWord;
    return TakeWord(lWord) && strcasecmp(lWord.ToChars(), pKeyword) == 0;
}

bool KVynMotionMarkerTextFile::Printed(int pResult) {
    // One failure makes each later call return false, so a writer may test just its last print.
    if (pResult < 0 || mFile == nullptr || ferror(mFile)) mWriteFailed = true;
    return !mWriteFailed;
}

}  // namespace vynsdk_400
