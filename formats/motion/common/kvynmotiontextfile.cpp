#include "formats/motion/common/kvynmotiontextfile.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cfloat>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace vynsdk_400 {

char const* const KVynMotionTextFile::sDelimiters = " \t\r\n";

// No comment characters, case-sensitive numbers, and no reporting: the
// readers say what went wrong themselves.
KVynMotionTextFile::KVynMotionTextFile(char const* pKindName)
    : KTextFile(pKindName, sDelimiters, "", true, false) {
    MakeDelimiterTable();
}

KVynMotionTextFile::KVynMotionTextFile(char const* pKindName, char const* pDelimiters)
    : KTextFile(pKindName, pDelimiters, "", true, false) {
    MakeDelimiterTable();
}

KVynMotionTextFile::KVynMotionTextFile(char const* pKindName, char const* pDelimiters, char const* pComments)
    : KTextFile(pKindName, pDelimiters, pComments, true, false) {
    MakeDelimiterTable();
}

void KVynMotionTextFile::MakeDelimiterTable() {
    for (int i = 0; i < 256; ++i) mIsDelimiter[i] = false;
    // The text file compares a character with each delimiter in lower case.
    for (char const* lAt = mDelimiters; lAt && *lAt; ++lAt)
        mIsDelimiter[static_cast<unsigned char>(tolower(static_cast<unsigned char>(*lAt)))] = true;
    mIsDelimiter[0] = false;
}

KVynMotionTextFile::~KVynMotionTextFile() {}

int KVynMotionTextFile::Create(char const* pPath) {
    if (Open(pPath, "w") != 0) return 1;
    // Opening reads ahead for the first line, which a write-only stream
    // refuses: that is no write error.
    clearerr(mFile);
    return 0;
}

int64_t KVynMotionTextFile::GetBytesLeft() {
    if (mFile == nullptr) return 0;
    struct stat lStat;
    if (fstat(fileno(mFile), &lStat) != 0) return 0;
    off_t const lAt = ftello(mFile);
    if (lAt < 0 || lStat.st_size < lAt) return 0;
    return static_cast<int64_t>(lStat.st_size) - static_cast<int64_t>(lAt);
}

namespace {
bool Keyable(double pValue) { return std::isfinite(pValue) && std::fabs(pValue) <= FLT_MAX; }
}  // namespace

namespace {

double const kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                               1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A plain decimal ("-12.3456") of at most 15 digits ending at a delimiter:
// its digits and its power of ten are exact doubles, so one division gives
// the correctly rounded value, the same as strtod's. False (nothing read)
// for any other text, which strtod then reads.
bool PlainDecimal(char const* pText, bool const* pIsDelimiter, double& pValue, char const*& pEnd) {
    char const* lAt = pText;
    bool const lNegative = *lAt == '-';
    if (lNegative) ++lAt;
    uint64_t lDigits = 0;
    int lCount = 0, lFraction = 0;
    for (; *lAt >= '0' && *lAt <= '9'; ++lAt, ++lCount) lDigits = lDigits * 10 + static_cast<uint64_t>(*lAt - '0');
    if (*lAt == '.') {
        for (++lAt; *lAt >= '0' && *lAt <= '9'; ++lAt, ++lCount, ++lFraction)
            lDigits = lDigits * 10 + static_cast<uint64_t>(*lAt - '0');
    }
    if (lCount == 0 || lCount > 15 || (*lAt != '\0' && !pIsDelimiter[static_cast<unsigned char>(*lAt)])) return false;
    double const lValue = static_cast<double>(lDigits) / kPowersOfTen[lFraction];
    pValue = lNegative ? -lValue : lValue;
    pEnd = lAt;
    return true;
}

}  // namespace

// As GetDouble reads a number, without its search of the delimiters: the
// infinities it names are no keyable values either way.
bool KVynMotionTextFile::GetKeyValue(double& pValue) {
    if (mCursor == nullptr) return false;
    char* lEnd = nullptr;
    double lValue = 0.0;
    char const* lPlainEnd = nullptr;
    if (PlainDecimal(mCursor, mIsDelimiter, lValue, lPlainEnd))
        lEnd = mCursor + (lPlainEnd - mCursor);
    else
        lValue = strtod(mCursor, &lEnd);
    if (lEnd == mCursor || !Keyable(lValue)) return false;
    while (mIsDelimiter[static_cast<unsigned char>(*lEnd)]) ++lEnd;
    mCursor = lEnd;
    pValue = lValue;
    return true;
}

bool KVynMotionTextFile::GetKeyVector(double* pValues) {
    char* const lAt = mCursor;
    double lValues[3];
    if (!GetVector(lValues, 1.0)) return false;
    for (double lValue : lValues) {
        if (!Keyable(lValue)) {
            mCursor = lAt;
            return false;
        }
    }
    for (int i = 0; i < 3; ++i) pValues[i] = lValues[i];
    return true;
}

bool KVynMotionTextFile::Flush() {
    if (mFile == nullptr) return false;
    bool const lFlushed = fflush(mFile) == 0;
    return lFlushed && ferror(mFile) == 0;
}

}  // namespace vynsdk_400
