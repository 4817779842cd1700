// KVyn: the text form's header lines, indentation, comments, field names and
// value layout (separators and line wrapping).
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kernel/base/kfromchars.h"
#include "kernel/io/kchainedfile.h"
#include "kernel/vyn/kvyn.h"

namespace {

// The column is checked after a value is written, not before, so a line can pass 120 by the length
// of its last value.
const int kWrapColumn = 120;

// Reads back a number text the way strtof/strtod do (both round correctly),
// without their locale and setup costs for the usual case.
template <typename T>
T ReadBack(char const* pText, char const* pEnd) {
    T lValue = 0;
    std::from_chars_result lRead = KFromChars(pText, pEnd, lValue);
    if (lRead.ec == std::errc() && lRead.ptr == pEnd) return lValue;
    // Taken when the fast reading stops short of pEnd or reports an error. strtof and strtod look
    // for a terminating zero, so callers store one at pEnd first.
    return sizeof(T) == sizeof(float) ? static_cast<T>(strtof(pText, nullptr)) : static_cast<T>(strtod(pText, nullptr));
}

}  // namespace

bool KVyn::ASCIIWriteHeader() {
    int lMajor, lMinor, lRevision;
    ProjectConvertVersionNumber(mVersion, lMajor, lMinor, lRevision);
    WriteFormat("; VYN %d.%d.%d project file\n", lMajor, lMinor, lRevision);
    WriteText(";  Tolvane VYN scene interchange file, text form\n");
    WriteText(";  Written by the VYN token layer; keep its braces balanced when editing\n");
    WriteText("; ----------------------------------------------------\n");
    WriteText("\n");
    return true;
}

void KVyn::ASCIIWriteIndent() {
    if (mBinary || !CanWrite()) return;
    WriteBlanks(4 * mIndentLevel);
}

void KVyn::WriteBlanks(int pCount) {
    static const char sBlanks[] = "                                                                ";
    while (pCount > 0) {
        // A piece may not be longer than sBlanks: 100 blanks go out as 64 and then 36. A zero or
        // negative count writes nothing.
        int lPiece = pCount < 64 ? pCount : 64;
        WriteBytes(sBlanks, static_cast<uint32_t>(lPiece));
        pCount -= lPiece;
    }
}

void KVyn::WriteComments(char const* pText) {
    if (!mTopFile || !mTopFile->IsOpened()) {
        mError.SetLastErrorID(eFileNotOpened);
        return;
    }
    // Binary files carry no comments, so this returns without setting an error, unlike the
    // unopened file above.
    if (mBinary || !CanWrite()) return;
    char const* lText = pText ? pText : "";
    // A line end inside the comment starts another comment line, so the text
    // after it is never read as fields.
    do {
        // The text "a\r\nb" gives the lines ";a" and ";b". An empty piece gives a line without the
        // semicolon, and a null text gives one such line because the loop body runs at least once.
        size_t lLength = strcspn(lText, "\r\n");
        ASCIIWriteIndent();
        if (lLength > 0) {
            WriteText(";");
            WriteBytes(lText, static_cast<uint32_t>(lLength));
        }
        WriteText("\n");
        lText += lLength;
        // "\r\n" counts as one line end; stepping over just one of the two bytes would add an
        // empty line.
        if (*lText == '\r' && lText[1] == '\n') ++lText;
        if (*lText) ++lText;
    } while (*lText);
}

void KVyn::CheckValidityOfFieldName(char const*) {}

KString KVyn::SetToValidFieldName(char const* pName) {
    if (!pName || !*pName) return KString(pName ? pName : "");
    size_t lLength = strlen(pName);
    bool lStarts = pName[0] == '"';
    // The length test keeps a lone quote from serving as its own closing quote; it becomes a pair
    // of quotes.
    bool lEnds = lLength >= 2 && pName[lLength - 1] == '"';
    if (lStarts) return lEnds ? KString(pName) : KString(pName) + "\"";
    if (pName[lLength - 1] == '"') return KString("\"") + pName;
    if (strpbrk(pName, "@:;, \t\n\r")) return KString("\"") + pName + "\"";
    return KString(pName);
}

void KVyn::TextBeginValue(bool pIsText) {
    // The separator goes in front of each value after the first, so the last value of a field has
    // no comma behind it.
    if (mOpenFieldCounter > 1) WriteText(pIsText ? ", " : ",");
}

void KVyn::TextAddColumn(int pWritten) {
    mColumn += pWritten;
    if (mColumn > kWrapColumn) {
        WriteText("\n");
        WriteBlanks(mWrapIndent);
        mColumn = mWrapIndent;
    }
}

void KVyn::WriteTextValueToken(char const* pToken, int pLength) {
    bool lFirst = mOpenFieldCounter <= 1;
    TextBeginValue(false);
    WriteBytes(pToken, static_cast<uint32_t>(pLength));
    // The extra column is the comma that TextBeginValue wrote before this token.
    TextAddColumn(pLength + (lFirst ? 0 : 1));
}

// Number texts: the shortest that reads back to the same value, so the text
// form keeps every value the binary form keeps.

int KVyn::FormatFloatText(float pValue, char* pOut, size_t pSize) {
    // Finite values: the same texts as the printf forms below (which the
    // conversions are defined to equal), written and read back much faster.
    if (std::isfinite(pValue) && pOut && pSize >= 64) {
        // One byte is held back for the terminating zero, which to_chars does not write.
        char* lEnd = pOut + pSize - 1;
        std::to_chars_result lPut = std::to_chars(pOut, lEnd, static_cast<double>(pValue), std::chars_format::fixed, 6);
        if (lPut.ec == std::errc()) {
            // 1.500000 is cut to 1.5, and 100.000000 to 100: the point stops the loop before it
            // reaches the zeros of the whole part.
            char* lLast = lPut.ptr;
            while (lLast > pOut && lLast[-1] == '0') --lLast;
            if (lLast > pOut && lLast[-1] == '.') --lLast;
            *lLast = 0;
            // Six decimals lose small values: 1e-7 becomes "0", which does not read back, so the
            // loop below writes it as "1e-07".
            if (ReadBack<float>(pOut, lLast) == pValue) return static_cast<int>(lLast - pOut);
            for (int lDigits = 6; lDigits <= 9; ++lDigits) {
                lPut = std::to_chars(pOut, lEnd, static_cast<double>(pValue), std::chars_format::general, lDigits);
                if (lPut.ec != std::errc()) break;
                *lPut.ptr = 0;
                // Nine significant digits identify any float, so the last round needs no reading
                // back.
                if (lDigits == 9 || ReadBack<float>(pOut, lPut.ptr) == pValue) return static_cast<int>(lPut.ptr - pOut);
            }
        }
    }
    int lLength = snprintf(pOut, pSize, "%f", static_cast<double>(pValue));
    // Texts such as "inf" and "nan" have no point and must stay untrimmed.
    if (strchr(pOut, '.')) {
        while (lLength > 0 && pOut[lLength - 1] == '0') pOut[--lLength] = 0;
        if (lLength > 0 && pOut[lLength - 1] == '.') pOut[--lLength] = 0;
    }
    float lBack = strtof(pOut, nullptr);
    // NaN differs from itself, so two NaNs are accepted as a match explicitly.
    if (lBack == pValue || (lBack != lBack && pValue != pValue)) return lLength;
    for (int lDigits = 6; lDigits <= 9; ++lDigits) {
        lLength = snprintf(pOut, pSize, "%.*g", lDigits, static_cast<double>(pValue));
        if (strtof(pOut, nullptr) == pValue) break;
    }
    return lLength;
}

int KVyn::FormatDoubleText(double pValue, char* pOut, size_t pSize) {
    if (std::isfinite(pValue) && pOut && pSize >= 32) {
        char* lEnd = pOut + pSize - 1;
        // 0.1 is settled with 15 digits, while the sum 0.1 + 0.2 needs 17: 0.30000000000000004.
        for (int lDigits = 15; lDigits <= 17; ++lDigits) {
            std::to_chars_result lPut = std::to_chars(pOut, lEnd, pValue, std::chars_format::general, lDigits);
            if (lPut.ec != std::errc()) break;
            *lPut.ptr = 0;
            if (lDigits == 17 || ReadBack<double>(pOut, lPut.ptr) == pValue) return static_cast<int>(lPut.ptr - pOut);
        }
    }
    int lLength = 0;
    for (int lDigits = 15; lDigits <= 17; ++lDigits) {
        lLength = snprintf(pOut, pSize, "%.*g", lDigits, pValue);
        double lBack = strtod(pOut, nullptr);
        // A NaN would fail each comparison, so it leaves after the first round.
        if (lBack == pValue || pValue != pValue) break;
    }
    return lLength;
}
