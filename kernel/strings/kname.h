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

    char const* GetInitialName() const { return mInitialName.ToChars(); }
    // Sets both the initial and the current name.
    void SetInitialName(char const* pName);
    char const* GetCurrentName() const { return mCurrentName ? mCurrentName->ToChars() : mInitialName.ToChars(); }
    void SetCurrentName(char const* pName);
    KName& operator=(KName const& pOther);
    // True when the current name differs from the initial one.
    bool IsRenamed() const;

private:
    KString mInitialName;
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
