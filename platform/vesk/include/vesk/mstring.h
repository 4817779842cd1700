// Host strings. Numbers appended or converted use the host's number
// formatting: integers in decimal, doubles in the shortest text that reads
// back to the same double ("0.1", "1", "1e+21", "-0", "nan", "inf").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vesk/mstatus.h"

class MStringArray;

class MString {
public:
    MString() = default;
    MString(const char* pText) : mText(pText ? pText : "") {}
    MString(const char* pText, int pLength) : mText(pText ? std::string(pText, pLength > 0 ? static_cast<size_t>(pLength) : 0) : std::string()) {}
    MString(const std::string& pText) : mText(pText) {}

    const char* asChar() const { return mText.c_str(); }
    const std::string& str() const { return mText; }
    unsigned length() const { return static_cast<unsigned>(mText.size()); }
    unsigned numChars() const { return length(); }

    MString& operator+=(const MString& pOther) { mText += pOther.mText; return *this; }
    MString& operator+=(const char* pText) { if (pText) mText += pText; return *this; }
    MString& operator+=(char pChar) { mText += pChar; return *this; }
    MString& operator+=(int pValue);
    MString& operator+=(unsigned pValue);
    MString& operator+=(double pValue);
    MString operator+(const MString& pOther) const { MString lCopy(*this); lCopy += pOther; return lCopy; }
    MString operator+(const char* pText) const { MString lCopy(*this); lCopy += pText; return lCopy; }
    MString operator+(int pValue) const { MString lCopy(*this); lCopy += pValue; return lCopy; }
    MString operator+(unsigned pValue) const { MString lCopy(*this); lCopy += pValue; return lCopy; }
    MString operator+(double pValue) const { MString lCopy(*this); lCopy += pValue; return lCopy; }

    bool operator==(const MString& pOther) const { return mText == pOther.mText; }
    bool operator!=(const MString& pOther) const { return mText != pOther.mText; }
    bool operator==(const char* pText) const { return mText == (pText ? pText : ""); }
    bool operator!=(const char* pText) const { return !(*this == pText); }
    bool operator<(const MString& pOther) const { return mText < pOther.mText; }
    char operator[](unsigned pIndex) const { return pIndex < mText.size() ? mText[pIndex] : '\0'; }

    // Copies in the other case; the string itself is unchanged.
    MString toLowerCase() const;
    MString toUpperCase() const;
    // Characters pStart to pEnd, both included, clamped to the text.
    MString substring(int pStart, int pEnd) const;
    // First / last position of the character, -1 when absent.
    int index(char pChar) const;
    int rindex(char pChar) const;
    // Pieces between the separator characters; runs of separators give no
    // empty pieces.
    MStatus split(char pSeparator, MStringArray& pPieces) const;
    // Whole-text numbers only ("12", "-1.5e3"); no leading or trailing blanks.
    bool isInt() const;
    bool isDouble() const;
    int asInt(MStatus* pStatus = nullptr) const;
    double asDouble(MStatus* pStatus = nullptr) const;
    // Replaces the text by the number in host number formatting.
    MString& set(double pValue);
    MString& set(int pValue);
    void clear() { mText.clear(); }

    // The host's number formatting, shared by every conversion above.
    static std::string FormatDouble(double pValue);

private:
    std::string mText;
};

MString operator+(const char* pText, const MString& pString);

class MStringArray {
public:
    MStringArray() = default;
    MStringArray(unsigned pLength, const MString& pValue) : mItems(pLength, pValue) {}
    unsigned length() const { return static_cast<unsigned>(mItems.size()); }
    MString& operator[](unsigned pIndex) { return mItems[pIndex]; }
    const MString& operator[](unsigned pIndex) const { return mItems[pIndex]; }
    MStatus append(const MString& pValue) { mItems.push_back(pValue); return MStatus::kSuccess; }
    MStatus remove(unsigned pIndex);
    MStatus insert(const MString& pValue, unsigned pIndex);
    MStatus setLength(unsigned pLength) { mItems.resize(pLength); return MStatus::kSuccess; }
    MStatus clear() { mItems.clear(); return MStatus::kSuccess; }
    const std::vector<MString>& items() const { return mItems; }

private:
    std::vector<MString> mItems;
};
