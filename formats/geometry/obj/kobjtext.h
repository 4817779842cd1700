// KObjText_: the word and number scanning of the OBJ reader and its
// material libraries. Texts are ranges [begin, end) of a line already
// stripped of its line end, so no terminator is needed and a NUL byte is an
// ordinary character. Numbers are read like the C "%d" and "%lf"
// conversions (a number prefix of the text at the cursor, leading blanks
// skipped), except that integers are taken in 64 bits and saturate far
// outside the 32-bit range, and numbers that are not finite are unreadable.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vynsdk_400 {

// Integers saturate here: a negative index of this size still counts back
// without overflow and lies outside every list.
constexpr int64_t kObjIntegerLimit = int64_t(1) << 62;

// Blanks between words: space, tab, vertical tab, form feed, carriage return
// and line feed.
inline bool KObjText_IsBlank(char pChar) {
    return pChar == ' ' || pChar == '\t' || pChar == '\r' || pChar == '\n' || pChar == '\v' || pChar == '\f';
}

// Moves pBegin past leading blanks and pEnd before trailing ones.
void KObjText_Trim(char const*& pBegin, char const*& pEnd);

// The next word at or after pCursor: false when only blanks are left.
// pCursor ends just past the word.
bool KObjText_NextWord(char const*& pCursor, char const* pEnd, char const*& pWord, char const*& pWordEnd);

// Counts the words of the range.
int KObjText_CountWords(char const* pBegin, char const* pEnd);

// An optional sign and decimal digits after leading blanks; saturates at
// +-kObjIntegerLimit. False, cursor and value unchanged, without a digit.
bool KObjText_ReadInteger(char const*& pCursor, char const* pEnd, int64_t& pValue);

// A decimal floating number after leading blanks. False, cursor and value
// unchanged, when there is none or it is not finite (nan, inf, overflow).
bool KObjText_ReadDouble(char const*& pCursor, char const* pEnd, double& pValue);
// The same by the full conversion alone, without the one-pass form for
// plain decimals (which gives the same bits).
bool KObjText_ReadDoubleFull(char const*& pCursor, char const* pEnd, double& pValue);

// A face corner of the plain forms "v", "v/t", "v/t/n" and "v//n"
// (indexes of unsigned digits, the vertex not 0), the whole word, read in
// one pass with the values KVynReaderObj::ParseVertexGroup gives (0 for a
// piece not there). False for any other form, which the full parse then
// takes.
bool KObjText_ReadPlainCorner(char const* pWord, char const* pWordEnd, int64_t& pVertex, int64_t& pTextureVertex,
                              int64_t& pNormal);

// Keywords are cut after this many characters; the rest of the word then
// begins the statement's rest.
constexpr int kObjKeywordLength = 20;

// Splits a line into its keyword (the first word, at most
// kObjKeywordLength characters) and the rest, trimmed at both ends. False
// for a line of blanks only.
bool KObjText_SplitStatement(char const* pLine, char const* pLineEnd, char const*& pKeyword, char const*& pKeywordEnd,
                             char const*& pRest, char const*& pRestEnd);

// True when the range equals the C text exactly.
bool KObjText_Equals(char const* pBegin, char const* pEnd, char const* pText);

}  // namespace vynsdk_400
