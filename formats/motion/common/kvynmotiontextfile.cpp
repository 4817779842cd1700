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

// As GetDouble reads a number, without its search of the delimiters: the
// infinities it names are no keyable values either way.
bool KVynMotionTextFile::GetKeyValue(double& pValue) {
    if (mCursor == nullptr) return false;
    char* lEnd = nullptr;
    double const lValue = strtod(mCursor, &lEnd);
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
