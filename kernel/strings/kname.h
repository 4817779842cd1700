// A name as first given and as it is now, and helpers for names that end in
// a number.
#pragma once

#include <cstdint>
#include <memory>

#include "kernel/strings/kstring.h"

class KName {
public:
    KName(char const* pName);
    KName(KName const& pOther);
    ~KName();

    char const* GetInitialName() const { return IsHeap() ? HeapText() : mText.mInline; }
    // Sets both the initial and the current name.
    void SetInitialName(char const* pName);
    char const* GetCurrentName() const { return mCurrentName ? mCurrentName->ToChars() : GetInitialName(); }
    void SetCurrentName(char const* pName);
    KName& operator=(KName const& pOther);
    // True when the current name differs from the initial one.
    bool IsRenamed() const;

private:
    // Every scene object holds a name, most of them short: the initial name
    // is kept inside up to kInlineSize - 1 characters, in a heap block of
    // its own length beyond. The last inline byte tells which (a shorter
    // text leaves it 0, a text of the full inline length ends there).
    static const unsigned int kInlineSize = 24;
    static const char kHeapMark = static_cast<char>(0xFF);

    bool IsHeap() const { return mText.mInline[kInlineSize - 1] == kHeapMark; }
    char* HeapText() const { return mText.mHeap; }
    // Stores a copy of pName (never null) in place of the current text.
    void StoreInitial(char const* pName);
    void FreeInitial();

    union Text {
        char mInline[kInlineSize];
        char* mHeap;
    } mText;
    // Null while the current name is the initial one: most objects are
    // never renamed, and every object holds a name.
    std::unique_ptr<KString> mCurrentName;
};

// Extensions whose last letter is followed by a digit that belongs to the
// name ("clip.mp3" does not end in the number 3).
extern char const* const mGExceptionString[3];
extern unsigned int const mGExceptionStringLentgh[3];

// Copies pName without leading and trailing spaces into pResult ("Default"
// when nothing is left) and finds where its trailing number starts:
// pNumberStart is the index of its first digit, or the length when there is
// no number. Returns the length of pResult.
unsigned int UnSpaceBeginEndStringAndFindDigit(char const* pName, KString& pResult, unsigned int& pNumberStart);
// The same into a caller's buffer of pResultSize bytes. When the result does
// not fit, pResult gets the empty text (if it has room for it), pNumberStart 0,
// and the length the result needs is returned, which is >= pResultSize.
unsigned int UnSpaceBeginEndStringAndFindDigit(char const* pName, char* pResult, unsigned int pResultSize,
                                               unsigned int& pNumberStart);

// Writes the decimal text of pNumber (as a signed int) at pText + pPosition,
// terminated; pText must hold pPosition + 12 bytes. Returns the characters
// written, the terminator excluded.
unsigned int PutEndDigitString(char* pText, unsigned int pPosition, unsigned int pNumber);
