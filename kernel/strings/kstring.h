// Owned 8-bit character string with an error state instead of exceptions.
//
// Short texts (up to 62 bytes) live inside the object; longer ones in a heap
// block. A null source, a failed allocation or an impossible sub-string turns
// the string into the error string: it reads as an empty text, answers IsOK()
// with false and spreads through copies, assignments and concatenations.
#pragma once

#include <cstdint>
#include <type_traits>

class KString {
public:
    enum PaddingType { ePadRight = 0, ePadLeft = 1, ePadBoth = 2 };

    // Construction and destruction.
    constexpr KString() : mData(ksNilString), mLen(0), mAllocLen(0), mCapacity(0), mInline{} {}
    KString(KString const& pOther);
    KString(KString&& pOther) noexcept;
    KString(char const* pText);
    KString(char const* pText, unsigned int pCount);
    KString(char pChar, unsigned int pCount);
    explicit KString(int pValue);
    explicit KString(float pValue);
    explicit KString(double pValue);
    ~KString();

    // Assignment and state.
    KString& operator=(KString const& pOther);
    KString& operator=(KString&& pOther) noexcept;
    KString& operator=(char const* pText);
    KString& operator=(char pChar);
    KString& operator=(int pValue);
    KString& operator=(float pValue);
    KString& operator=(double pValue);
    KString& Copy(int pCount, char const* pText);
    KString& Empty();
    bool IsOK() const { return mData != ksErrorString; }
    bool IsEmpty() const { return mLen == 0; }
    unsigned int GetLen() const { return mLen; }

    // Appending.
    KString& operator+=(KString const& pOther);
    KString& operator+=(char const* pText);
    KString& Append(char const* pText);
    KString& AppendN(char const* pText, unsigned int pCount);
    KString& operator+=(char pChar);
    KString& operator+=(int pValue);
    KString& operator+=(float pValue);

    // Access.
    operator char const*() const { return mData; }
    char const* ToChars() const { return mData; }
    char* Buffer() { return mData; }
    char* GetBuffer() { return mData; }
    char& operator[](unsigned int pIndex);
    char operator[](unsigned int pIndex) const;
    // Any other integer index type: without these, s[0] would be ambiguous
    // with the built-in index through the char const* conversion.
    template <class I, class = typename std::enable_if<std::is_integral<I>::value>::type>
    char& operator[](I pIndex) { return (*this)[ClampIndex(pIndex)]; }
    template <class I, class = typename std::enable_if<std::is_integral<I>::value>::type>
    char operator[](I pIndex) const { return (*this)[ClampIndex(pIndex)]; }

    // Searching (on the C text: stops at the first 0 byte).
    int Find(char pChar, unsigned int pStart = 0) const;
    int ReverseFind(char pChar) const;
    int Find(char const* pPattern, unsigned int pStart = 0) const;
    int FindOneOf(char const* pSet, unsigned int pStart = 0) const;
    bool FindAndReplace(char const* pSearch, char const* pReplacement, unsigned int pStart = 0);

    // Tokens: maximal runs of characters not in the delimiter set.
    int GetTokenCount(char const* pDelimiters) const;
    KString GetToken(int pIndex, char const* pDelimiters) const;

    // Comparison, as the C library's byte comparison.
    int Compare(char const* pText) const;
    int CompareNoCase(char const* pText) const;
    bool operator==(KString const& pOther) const { return Compare(pOther.mData) == 0; }
    bool operator==(char const* pText) const { return Compare(pText) == 0; }
    bool operator!=(KString const& pOther) const { return Compare(pOther.mData) != 0; }
    bool operator!=(char const* pText) const { return Compare(pText) != 0; }
    bool operator<(KString const& pOther) const { return Compare(pOther.mData) < 0; }
    bool operator<(char const* pText) const { return Compare(pText) < 0; }
    bool operator<=(KString const& pOther) const { return Compare(pOther.mData) <= 0; }
    bool operator<=(char const* pText) const { return Compare(pText) <= 0; }
    bool operator>=(KString const& pOther) const { return Compare(pOther.mData) >= 0; }
    bool operator>=(char const* pText) const { return Compare(pText) >= 0; }
    bool operator>(KString const& pOther) const { return Compare(pOther.mData) > 0; }
    bool operator>(char const* pText) const { return Compare(pText) > 0; }

    // Sub-strings and transformed copies.
    KString Mid(unsigned int pStart, unsigned int pCount) const;
    KString Mid(unsigned int pStart) const;
    KString Left(unsigned int pCount) const;
    KString Right(unsigned int pCount) const;
    KString Upper() const;
    KString Lower() const;
    KString Reverse() const;
    KString Pad(PaddingType pType, unsigned int pWidth, char pFill = ' ') const;
    KString UnPad(PaddingType pType) const;
    KString ConvertToUnix() const;
    KString ConvertToWindows() const;

    // The shared texts behind the empty and the error string.
    static char ksNilString[1];
    static char ksErrorString[1];

private:
    static const unsigned int kInlineSize = 64;

    // Negative or too large indexes map to one that is always past the end.
    template <class I>
    static unsigned int ClampIndex(I pIndex) {
        long long lSigned = static_cast<long long>(pIndex);
        if (std::is_signed<I>::value && lSigned < 0) return 0xFFFFFFFFu;
        unsigned long long lValue = static_cast<unsigned long long>(pIndex);
        return lValue > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<unsigned int>(lValue);
    }

    void Init();
    void Invalidate();
    void FreeBuffer(char*& pOld);
    void FreeBuffer();
    int AllocBuffer(unsigned int pLen, char*& pOld);
    int AllocBuffer(unsigned int pLen);
    int AllocCopy(KString& pDest, unsigned int pCount, unsigned int pStart) const;
    int AssignCopy(unsigned int pLen, char const* pBytes);
    int ConcatCopy(unsigned int pLen1, char const* pBytes1, unsigned int pLen2, char const* pBytes2);
    int ConcatInPlace(unsigned int pLen, char const* pBytes);
    static bool IsIn(char pChar, char const* pSet);
    bool IsHeap() const { return mData != ksNilString && mData != ksErrorString && mData != mInline; }
    void AssignNumber(char const* pFormat, double pValue);

    char* mData;              // never null; always 0-terminated at mLen
    uint32_t mLen;            // bytes of text, embedded 0 bytes included
    uint32_t mAllocLen;       // text length the buffer was last allocated for
    uint32_t mCapacity;       // bytes a heap block can hold before its terminator
    char mInline[kInlineSize];
};

// Concatenation.
KString operator+(KString const& pLeft, KString const& pRight);
KString operator+(KString const& pLeft, char pRight);
KString operator+(KString const& pLeft, char const* pRight);
KString operator+(KString const& pLeft, int pRight);
KString operator+(KString const& pLeft, float pRight);

// The global empty string, usable from load to unload.
extern KString kStringEmpty;

// Single-byte copy of a UTF-8 text: every multi-byte sequence becomes one
// replacement character; always terminated when pSize > 0.
void UTF8_to_ANSI(char const* pSource, char* pDest, int pSize, char pReplacement);
