// Host strings, statuses and their number formatting.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "host.h"
#include "vesk/mstring.h"

// Holds the text side of the host: number formatting and parsing, string editing, string arrays
// and the wording of statuses. Doubles are written through FormatDouble, whose digits read back to
// the same finite value. All number reading goes through ParseWhole, so isInt and asInt, or
// isDouble and asDouble, agree on which texts they accept.
std::string MString::FormatDouble(double pValue) {
    if (std::isnan(pValue)) return "nan";
    if (std::isinf(pValue)) return pValue < 0 ? "-inf" : "inf";
    // The longest text has a sign, 17 digits, a point and an exponent such as e-308: 24 characters
    // and the closing null. For example, 0.1 is done at 15 digits, while a third needs 16.
    char lBuffer[40];
    // The shortest of 15, 16 or 17 significant digits that reads back equal.
    for (int lDigits = 15; lDigits <= 17; ++lDigits) {
        std::snprintf(lBuffer, sizeof(lBuffer), "%.*g", lDigits, pValue);
        if (std::strtod(lBuffer, nullptr) == pValue) break;
    }
    return lBuffer;
}

MString& MString::operator+=(int pValue) {
    mText += std::to_string(pValue);
    return *this;
}

MString& MString::operator+=(unsigned pValue) {
    mText += std::to_string(pValue);
    return *this;
}

MString& MString::operator+=(double pValue) {
    mText += FormatDouble(pValue);
    return *this;
}

MString operator+(const char* pText, const MString& pString) { return MString(pText) + pString; }

MString MString::toLowerCase() const {
    std::string lOut = mText;
    // Only ASCII letters change; accented letters and the bytes of UTF-8 sequences pass through as
    // they are.
    for (char& c : lOut)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return MString(lOut);
}

MString MString::toUpperCase() const {
    std::string lOut = mText;
    for (char& c : lOut)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return MString(lOut);
}

MString MString::substring(int pStart, int pEnd) const {
    if (pStart < 0) pStart = 0;
    // pEnd is inclusive: (1, 3) on "abcdef" gives 3 - 1 + 1 = 3 characters, "bcd". On an empty
    // string it becomes -1, and the next test returns an empty result.
    if (pEnd >= static_cast<int>(mText.size())) pEnd = static_cast<int>(mText.size()) - 1;
    if (pEnd < pStart) return MString();
    return MString(mText.substr(static_cast<size_t>(pStart), static_cast<size_t>(pEnd - pStart + 1)));
}

int MString::index(char pChar) const {
    size_t lAt = mText.find(pChar);
    return lAt == std::string::npos ? -1 : static_cast<int>(lAt);
}

int MString::rindex(char pChar) const {
    size_t lAt = mText.rfind(pChar);
    return lAt == std::string::npos ? -1 : static_cast<int>(lAt);
}

MStatus MString::split(char pSeparator, MStringArray& pPieces) const {
    pPieces.clear();
    size_t lStart = 0;
    while (lStart < mText.size()) {
        size_t lEnd = mText.find(pSeparator, lStart);
        if (lEnd == std::string::npos) lEnd = mText.size();
        // Empty pieces are dropped: splitting "a||b|" at '|' gives "a" and "b", so a piece's
        // position does not tell its field number.
        if (lEnd > lStart) pPieces.append(MString(mText.substr(lStart, lEnd - lStart)));
        lStart = lEnd + 1;
    }
    return MStatus::kSuccess;
}

namespace {

bool ParseWhole(const std::string& pText, bool pIntegral, double& pOut) {
    if (pText.empty()) return false;
    // One number token must make up the whole text, so surrounding spaces or trailing letters make
    // it fail.
    std::vector<vesk::Token> lTokens;
    // Numbers read as the command language reads them.
    if (!vesk::Tokenize(pText, lTokens) || lTokens.size() != 1 || lTokens[0].type != vesk::Token::kNumber || lTokens[0].text != pText) return false;
    // Judged by spelling, not value: "1.0" and "1e3" are whole numbers but not integers here.
    if (pIntegral && pText.find_first_of(".eE") != std::string::npos) return false;
    pOut = std::strtod(pText.c_str(), nullptr);
    // A double holds each 32-bit integer exactly, so the limits are sharp: 2147483647 passes and
    // 2147483648 fails. The cast in asInt relies on this, since converting a double outside the
    // range is undefined.
    if (pIntegral && (pOut > 2147483647.0 || pOut < -2147483648.0)) return false;
    return true;
}

}  // namespace

bool MString::isInt() const {
    double v;
    return ParseWhole(mText, true, v);
}

bool MString::isDouble() const {
    double v;
    return ParseWhole(mText, false, v);
}

int MString::asInt(MStatus* pStatus) const {
    double v = 0.0;
    bool lOk = ParseWhole(mText, true, v);
    // A failure returns 0, which is also a valid number; only the status tells them apart.
    if (pStatus) *pStatus = lOk ? MStatus::kSuccess : MStatus::kInvalidParameter;
    return lOk ? static_cast<int>(v) : 0;
}

double MString::asDouble(MStatus* pStatus) const {
    double v = 0.0;
    bool lOk = ParseWhole(mText, false, v);
    if (pStatus) *pStatus = lOk ? MStatus::kSuccess : MStatus::kInvalidParameter;
    return lOk ? v : 0.0;
}

MString& MString::set(double pValue) {
    mText = FormatDouble(pValue);
    return *this;
}

MString& MString::set(int pValue) {
    mText = std::to_string(pValue);
    return *this;
}

MStatus MStringArray::remove(unsigned pIndex) {
    if (pIndex >= mItems.size()) return MStatus::kInvalidParameter;
    mItems.erase(mItems.begin() + pIndex);
    return MStatus::kSuccess;
}

MStatus MStringArray::insert(const MString& pValue, unsigned pIndex) {
    // An index equal to the size is allowed and appends, unlike in remove, where it names no
    // element.
    if (pIndex > mItems.size()) return MStatus::kInvalidParameter;
    mItems.insert(mItems.begin() + pIndex, pValue);
    return MStatus::kSuccess;
}

// ---- MStatus ----------------------------------------------------------------------

MString MStatus::errorString() const {
    // Text given with the status wins over the fixed wording for its code.
    if (!mText.empty()) return MString(mText);
    switch (mCode) {
    case kSuccess: return MString("Success");
    case kFailure: return MString("Failure");
    case kInvalidParameter: return MString("Invalid parameter");
    case kNotFound: return MString("Object not found");
    }
    return MString("Unknown status");
}

void MStatus::perror(const char* pText) const {
    // A null prefix counts as empty. perror("open") on a kNotFound status without text reports
    // "open: Object not found".
    vesk::detail::H().Error(std::string(pText ? pText : "") + ": " + errorString().asChar());
}

void MStatus::perror(const MString& pText) const { perror(pText.asChar()); }
