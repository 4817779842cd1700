/*
 * Keeps an initial name in an inline buffer or a heap block, and a separate current name once a
 * different one is set. Changes of the initial name go through StoreInitial, which relies on the
 * last inline byte to tell whether an old block must be freed. The free functions trim a name,
 * find where its trailing digits start and print a number at a given position, so a caller can
 * split and rebuild numbered names.
 */
#include "kernel/strings/kname.h"

#include <cstdio>
#include <cstring>
#include <new>

KName::KName(char const* pName) {
    mText.mInline[0] = 0;
    // StoreInitial calls FreeInitial, which reads this byte: a stray heap mark here would make it
    // delete a garbage pointer.
    mText.mInline[kInlineSize - 1] = 0;
    StoreInitial(pName ? pName : "");
}

KName::KName(KName const& pOther)
    : mCurrentName(pOther.mCurrentName ? new KString(*pOther.mCurrentName) : nullptr) {
    mText.mInline[0] = 0;
    mText.mInline[kInlineSize - 1] = 0;
    StoreInitial(pOther.GetInitialName());
}

KName::~KName() { FreeInitial(); }

void KName::FreeInitial() {
    if (IsHeap()) delete[] HeapText();
    mText.mInline[0] = 0;
    mText.mInline[kInlineSize - 1] = 0;
}

void KName::StoreInitial(char const* pName) {
    size_t const lLength = std::strlen(pName);
    // The new text is made before the old one goes: pName may be it.
    if (lLength < kInlineSize) {
        char lAside[kInlineSize];
        std::memcpy(lAside, pName, lLength + 1);
        FreeInitial();
        // FreeInitial has zeroed the last byte, so no old heap mark survives. A text of 23
        // characters puts its own terminator there; one of 24 goes to the heap.
        std::memcpy(mText.mInline, lAside, lLength + 1);
        return;
    }
    char* lBlock = new (std::nothrow) char[lLength + 1];
    // Out of memory the name reads empty, as a failed string does.
    if (!lBlock) {
        FreeInitial();
        return;
    }
    std::memcpy(lBlock, pName, lLength + 1);
    FreeInitial();
    mText.mHeap = lBlock;
    mText.mInline[kInlineSize - 1] = kHeapMark;
}

void KName::SetInitialName(char const* pName) {
    if (!pName) pName = "";
    StoreInitial(pName);
    mCurrentName.reset();
}

void KName::SetCurrentName(char const* pName) {
    if (!pName) pName = "";
    // Once made, the KString is kept even when the name goes back to the initial one, which is why
    // IsRenamed compares the texts.
    if (mCurrentName)
        *mCurrentName = pName;  // may be its own text
    else if (std::strcmp(GetInitialName(), pName) != 0)
        mCurrentName.reset(new KString(pName));
}

KName& KName::operator=(KName const& pOther) {
    if (this != &pOther) {
        StoreInitial(pOther.GetInitialName());
        if (pOther.mCurrentName)
            SetCurrentName(pOther.mCurrentName->ToChars());
        else
            mCurrentName.reset();
    }
    return *this;
}

bool KName::IsRenamed() const {
    return mCurrentName && std::strcmp(GetInitialName(), mCurrentName->ToChars()) != 0;
}

char const* const mGExceptionString[3] = {".sd", ".mp", ".mpg"};
unsigned int const mGExceptionStringLentgh[3] = {3, 3, 4};

namespace {

bool IsDigit(char pChar) {
    return pChar >= '0' && pChar <= '9';
}

// Trims pName; gives the start and length of what is kept (pointing at
// "Default" when nothing is).
void TrimName(char const* pName, char const*& pStart, unsigned int& pLength) {
    if (!pName) pName = "";
    while (*pName == ' ') ++pName;
    size_t lLength = std::strlen(pName);
    while (lLength > 0 && pName[lLength - 1] == ' ') --lLength;
    if (lLength == 0) {
        pStart = "Default";
        pLength = 7;
        return;
    }
    pStart = pName;
    pLength = static_cast<unsigned int>(lLength);
}

unsigned int FindNumberStart(char const* pText, unsigned int pLength) {
    unsigned int lStart = pLength;
    while (lStart > 0 && IsDigit(pText[lStart - 1])) --lStart;
    if (lStart == pLength || lStart < 3) return lStart;
    for (int i = 0; i < 3; ++i) {
        unsigned int lExtLength = mGExceptionStringLentgh[i];
        // In "clip.mp3" the digits start at 7, right after ".mp", so 8 is returned, which is the
        // length: no number. "clip.mp34" also gives 8, leaving the number 4.
        if (lStart >= lExtLength && std::memcmp(pText + lStart - lExtLength, mGExceptionString[i], lExtLength) == 0) {
            return lStart + 1;
        }
    }
    return lStart;
}

}  // namespace

unsigned int UnSpaceBeginEndStringAndFindDigit(char const* pName, KString& pResult, unsigned int& pNumberStart) {
    char const* lStart;
    unsigned int lLength;
    TrimName(pName, lStart, lLength);
    pResult = KString(lStart, lLength);
    pNumberStart = FindNumberStart(lStart, lLength);
    return lLength;
}

unsigned int UnSpaceBeginEndStringAndFindDigit(char const* pName, char* pResult, unsigned int pResultSize,
                                               unsigned int& pNumberStart) {
    char const* lStart;
    unsigned int lLength;
    TrimName(pName, lStart, lLength);
    // The terminator needs a byte too: a name of 7 characters fails with a buffer of 7 and returns
    // 8.
    if (!pResult || lLength >= pResultSize) {
        if (pResult && pResultSize > 0) pResult[0] = 0;
        pNumberStart = 0;
        return lLength + 1;
    }
    std::memcpy(pResult, lStart, lLength);
    pResult[lLength] = 0;
    pNumberStart = FindNumberStart(pResult, lLength);
    return lLength;
}

unsigned int PutEndDigitString(char* pText, unsigned int pPosition, unsigned int pNumber) {
    if (!pText) return 0;
    // Twelve bytes hold the longest int, -2147483648, and its terminator.
    int lWritten = std::snprintf(pText + pPosition, 12, "%d", static_cast<int>(pNumber));
    return lWritten < 0 ? 0 : static_cast<unsigned int>(lWritten);
}
