/*
 * Reads a text file one content line at a time and takes values off that line from left to right.
 * Open loads the first line, and NextLine passes over comment lines and moves on. The line buffer
 * and the cursor into it are shared state: each successful getter or Handle moves the cursor past
 * what it used and the delimiters after it, so the next call starts on the next item. Messages
 * carry the current line number and go out through callbacks.
 */
#include "kernel/io/ktextfile.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "kernel/strings/kstring.h"

namespace {

char const kNoCharacters[] = "";

char const* OrEmpty(char const* pText) { return pText ? pText : kNoCharacters; }

// Infinity words at the start of a text: the value and the word's length,
// or 0 when the text does not begin with one.
int InfinityPrefix(char const* pText, double& pValue) {
    if (strncasecmp(pText, "-inf", 4) == 0) {
        pValue = -HUGE_VAL;
        return 4;
    }
    if (strncasecmp(pText, "inf", 3) == 0) {
        pValue = HUGE_VAL;
        return 3;
    }
    return 0;
}

}  // namespace

KTextFile::KTextFile(char const* pKindName, char const* pDelimiters, char const* pComments, bool pCaseSensitive,
                     bool pReport)
    : mFile(nullptr),
      mLineCount(0),
      mBufferSize(kInitialBufferSize),
      mLine(static_cast<char*>(malloc(kInitialBufferSize))),
      mCursor(nullptr),
      mReport(pReport),
      mCaseSensitive(pCaseSensitive),
      mDelimiters(OrEmpty(pDelimiters)),
      mStringDelimiters(OrEmpty(pDelimiters)),
      mComments(OrEmpty(pComments)),
      mKindName(OrEmpty(pKindName)),
      mEof(true),
      mLinesSkipped(false),
      mDebugCallback(nullptr),
      mWarningCallback(nullptr),
      mErrorCallback(nullptr) {
    // Without a buffer the object still exists, but Open refuses every file with 1.
    if (mLine == nullptr) mBufferSize = 0;
    EmptyLine();
}

KTextFile::~KTextFile() {
    Close();
    free(mLine);
}

// Puts the cursor on an empty text, so nothing from an earlier line can be read after a close, a
// reopen or the end of the file. The cursor is null only when there is no buffer.
void KTextFile::EmptyLine() {
    if (mLine) mLine[0] = '\0';
    mCursor = mLine;
}

int KTextFile::Open(char const* pPath, char const* pMode) {
    // A second Open must not leak the first stream.
    if (mFile) {
        fclose(mFile);
        mFile = nullptr;
    }
    mLineCount = 0;
    EmptyLine();
    if (pPath == nullptr || pMode == nullptr || mLine == nullptr) {
        mEof = true;
        return 1;
    }
    mFile = fopen(pPath, pMode);
    if (mFile == nullptr) {
        mEof = true;
        return 1;
    }
    mEof = false;
    // The result is ignored on purpose of the return value: Open reports 0 for an empty file or
    // one opened only for writing, and mEof then tells that no line was loaded.
    FirstLine();
    return 0;
}

// Returns 0 only when a file was open and fclose succeeded. A failed fclose can mean buffered
// output was lost, so the result matters after Print.
int KTextFile::Close() {
    int lResult = 1;
    if (mFile) {
        lResult = fclose(mFile) == 0 ? 0 : 1;
        mFile = nullptr;
    }
    mLineCount = 0;
    mEof = true;
    EmptyLine();
    return lResult;
}

// Returns the former set so that a caller can put it back. Null becomes the empty set, with which
// Strip skips nothing. The cursor stays where it is; the new set applies from the next Strip.
char const* KTextFile::SetDel(char const* pDelimiters) {
    char const* lOld = mDelimiters;
    mDelimiters = OrEmpty(pDelimiters);
    return lOld;
}

char const* KTextFile::SetStringDel(char const* pDelimiters) {
    char const* lOld = mStringDelimiters;
    mStringDelimiters = OrEmpty(pDelimiters);
    return lOld;
}

bool KTextFile::FirstLine() {
    if (mFile == nullptr || fseek(mFile, 0, SEEK_SET) != 0) return false;
    clearerr(mFile);
    // Back at the start: no longer at the end, unless the file has no content line.
    mEof = false;
    return NextLine();
}

bool KTextFile::LoadLineInBuffer(int pOffset) {
    if (mFile == nullptr || mLine == nullptr || pOffset < 0 || pOffset >= mBufferSize) return false;
    if (fgets(mLine + pOffset, mBufferSize - pOffset, mFile) == nullptr) return false;
    // With a 100-byte buffer, 99 characters and no newline at the end mean that fgets stopped for
    // lack of room, not at the end of the line.
    int lHeld = pOffset + static_cast<int>(strlen(mLine + pOffset));
    // A full buffer without a line end: grow and read on, so a line of any
    // length arrives whole.
    while (lHeld == mBufferSize - 1 && mLine[lHeld - 1] != '\n') {
        if (lHeld > INT_MAX - kInitialBufferSize) break;
        int lNewSize = lHeld + kInitialBufferSize;
        char* lGrown = static_cast<char*>(realloc(mLine, static_cast<size_t>(lNewSize)));
        if (lGrown == nullptr) break;  // the rest of the line comes as the next one
        mLine = lGrown;
        mBufferSize = lNewSize;
        // When the file ends exactly at the full buffer, this returns null and leaves the held
        // text intact, so the line still counts as loaded.
        if (fgets(mLine + lHeld, mBufferSize - lHeld, mFile) == nullptr) break;
        lHeld += static_cast<int>(strlen(mLine + lHeld));
    }
    return true;
}

bool KTextFile::NextLine() {
    mLinesSkipped = false;
    bool lFirst = true;
    while (LoadLineInBuffer(0)) {
        ++mLineCount;
        if (!lFirst) mLinesSkipped = true;
        lFirst = false;
        // Loading may have moved the buffer, so the cursor must be set from mLine again after each
        // load; older pointers into the line are no longer valid.
        mCursor = Strip(mLine);
        // The newline is still in place here, so a blank line is passed over only when the
        // delimiters include the newline.
        if (*mCursor == '\0' || Find(mComments, *mCursor)) continue;
        size_t lLen = strlen(mLine);
        if (lLen > 0 && mLine[lLen - 1] == '\n') mLine[lLen - 1] = '\0';
        return true;
    }
    mEof = true;
    EmptyLine();
    return false;
}

// Sets the counts that Handle raises back to zero. A table ends at the first entry whose text is
// null or empty, and Check relies on the same end mark.
int KTextFile::InitTokens(KToken* pTable) {
    if (pTable == nullptr) return 0;
    for (KToken* lToken = pTable; lToken->mText && lToken->mText[0]; ++lToken) lToken->mCount = 0;
    return 0;
}

// The first entry that begins the remaining text wins, whatever follows it. With "in" listed
// before "index", the text "index 3" matches "in", so longer words must come before their own
// prefixes. The cursor does not move.
int KTextFile::Check(KToken* pTable) {
    if (pTable == nullptr || mCursor == nullptr) return -1;
    for (int i = 0; pTable[i].mText && pTable[i].mText[0]; ++i) {
        if (CmpTok(mCursor, pTable[i])) return i;
    }
    return -1;
}

int KTextFile::Handle(KToken* pTable) {
    int lIndex = Check(pTable);
    if (lIndex < 0) return -1;
    mCursor = Strip(CmpTok(mCursor, pTable[lIndex]));
    ++pTable[lIndex].mCount;
    return lIndex;
}

// Compares without regard to case, whatever mCaseSensitive says, and returns the place just after
// the token, or null when it does not match.
char* KTextFile::CmpTok(char* pText, KToken& pToken) {
    if (pText == nullptr || pToken.mText == nullptr) return nullptr;
    size_t lLen = strlen(pToken.mText);
    if (strncasecmp(pText, pToken.mText, lLen) != 0) return nullptr;
    return pText + lLen;
}

char* KTextFile::Strip(char* pText) {
    if (pText == nullptr) return nullptr;
    while (*pText && Find(mDelimiters, *pText)) ++pText;
    return pText;
}

bool KTextFile::Find(char const* pSet, char pChar) {
    if (pSet == nullptr) return false;
    for (; *pSet; ++pSet) {
        if (pChar == static_cast<char>(tolower(static_cast<unsigned char>(*pSet)))) return true;
    }
    return false;
}

bool KTextFile::PeakChar(char& pChar) {
    if (AtLineEnd()) return false;
    pChar = *mCursor;
    return true;
}

bool KTextFile::GetChar(char& pChar) {
    if (AtLineEnd()) return false;
    pChar = *mCursor++;
    return true;
}

// pBuffer needs pCount + 1 bytes, since the terminator comes after up to pCount characters.
// Copying also stops at a string delimiter, a set apart from the one Strip then uses to reach the
// next item.
bool KTextFile::GetString(char* pBuffer, int pCount) {
    if (AtLineEnd() || pBuffer == nullptr) return false;
    int lCopied = 0;
    while (lCopied < pCount && mCursor[lCopied] && !Find(mStringDelimiters, mCursor[lCopied])) {
        pBuffer[lCopied] = mCursor[lCopied];
        ++lCopied;
    }
    pBuffer[lCopied] = '\0';
    mCursor = Strip(mCursor + lCopied);
    return true;
}

bool KTextFile::GetString(KString& pString) {
    char lBuffer[1024];
    // A longer text arrives in pieces of 1023 characters; the rest stays at the cursor for the
    // next call.
    if (!GetString(lBuffer, 1023)) return false;
    pString = lBuffer;
    return true;
}

bool KTextFile::GetInteger(int& pValue) {
    if (AtLineEnd()) return false;
    char* lEnd = nullptr;
    long lValue = strtol(mCursor, &lEnd, 10);
    if (lEnd == mCursor) return false;
    if (lValue > INT_MAX) lValue = INT_MAX;
    if (lValue < INT_MIN) lValue = INT_MIN;
    pValue = static_cast<int>(lValue);
    // Conversion stops at the first character that is not a digit: "12.5" gives 12 and leaves ".5"
    // for the next call.
    mCursor = Strip(lEnd);
    return true;
}

bool KTextFile::GetDouble(double& pValue, double pScale) {
    if (mCursor == nullptr) return false;
    int (*lCompare)(char const*, char const*) = mCaseSensitive ? strcmp : strcasecmp;
    // The infinity word must be all that is left of the line to match here, and it is not scaled.
    if (lCompare(mCursor, "-inf") == 0 || lCompare(mCursor, "inf") == 0) {
        pValue = mCursor[0] == '-' ? -HUGE_VAL : HUGE_VAL;
        mCursor = Strip(mCursor + strlen(mCursor));
        return true;
    }
    char* lEnd = nullptr;
    double lValue = strtod(mCursor, &lEnd);
    if (lEnd == mCursor) return false;
    pValue = lValue * pScale;
    mCursor = Strip(lEnd);
    return true;
}

// Stores each value as soon as it is read, so a failure on the second leaves the first stored and
// the cursor past it. With a scale of 2, "-inf 2.5" gives minus infinity and 5.
bool KTextFile::GetPair(double* pValues, double pScale) {
    if (pValues == nullptr || mCursor == nullptr) return false;
    for (int i = 0; i < 2; ++i) {
        double lValue = 0.0;
        int lWord = InfinityPrefix(mCursor, lValue);
        if (lWord > 0) {
            mCursor += lWord;
        } else {
            char* lEnd = nullptr;
            lValue = strtod(mCursor, &lEnd);
            if (lEnd == mCursor) return false;
            lValue *= pScale;
            mCursor = lEnd;
        }
        pValues[i] = lValue;
        mCursor = Strip(mCursor);
    }
    return true;
}

bool KTextFile::GetVector(double* pValues, double pScale) {
    if (pValues == nullptr || mCursor == nullptr) return false;
    double lValues[3];
    // Works on a copy of the cursor, so "1 2 x" fails with both pValues and the cursor untouched.
    // Between the numbers only white space is skipped, by strtod itself; the delimiters are not
    // consulted until the end.
    char* lAt = mCursor;
    for (int i = 0; i < 3; ++i) {
        char* lEnd = nullptr;
        lValues[i] = strtod(lAt, &lEnd);
        if (lEnd == lAt) return false;
        lAt = lEnd;
    }
    for (int i = 0; i < 3; ++i) pValues[i] = lValues[i] * pScale;
    mCursor = Strip(lAt);
    return true;
}

void KTextFile::Report(MessageCallback pCallback, char const* pPrefix, char const* pFormat, va_list pArgs) {
    if (!mReport || pCallback == nullptr) return;
    char lText[kMessageSize];
    int lUsed = snprintf(lText, sizeof lText, pPrefix, mKindName, mLineCount);
    if (lUsed < 0) lUsed = 0;
    // snprintf returns the length the whole prefix would have had, which can exceed the buffer.
    // The message is appended only if room is left, and is cut to fit.
    if (lUsed < static_cast<int>(sizeof lText) - 1 && pFormat)
        vsnprintf(lText + lUsed, sizeof lText - static_cast<size_t>(lUsed), pFormat, pArgs);
    pCallback(lText);
}

int KTextFile::Debug(char const* pFormat, ...) {
    va_list lArgs;
    va_start(lArgs, pFormat);
    Report(mDebugCallback, "%s read debug (line %d): ", pFormat, lArgs);
    va_end(lArgs);
    return 0;
}

int KTextFile::Warning(char const* pFormat, ...) {
    va_list lArgs;
    va_start(lArgs, pFormat);
    Report(mWarningCallback, "%s read warning (line %d): ", pFormat, lArgs);
    va_end(lArgs);
    return 0;
}

// Returns 1 even when reporting is off or no callback is set, so a caller can pass the result on
// as its failure code; Debug and Warning return 0.
int KTextFile::Error(char const* pFormat, ...) {
    va_list lArgs;
    va_start(lArgs, pFormat);
    Report(mErrorCallback, "%s read error (line %d): ", pFormat, lArgs);
    va_end(lArgs);
    return 1;
}

int KTextFile::Print(int pIndent, char const* pFormat, ...) {
    if (mFile == nullptr || pFormat == nullptr) return -1;
    // Each level is two spaces, so 3 gives six. They are not part of the returned count, which
    // covers the formatted text alone.
    for (int i = 0; i < pIndent; ++i) fputs("  ", mFile);
    va_list lArgs;
    va_start(lArgs, pFormat);
    int lResult = vfprintf(mFile, pFormat, lArgs);
    va_end(lArgs);
    return lResult;
}
