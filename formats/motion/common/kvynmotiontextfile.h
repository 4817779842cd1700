// KVynMotionTextFile: the text file under the small motion formats (VPM, MOV,
// BRD). It adds what their readers and writers need beyond the text file:
// how many bytes a header's counts could still be backed by, and whether
// everything written so far reached the file.
#pragma once

#include <cstdint>

#include "kernel/io/ktextfile.h"

namespace vynsdk_400 {

class KVynMotionTextFile : public KTextFile {
public:
    KVynMotionTextFile(char const* pKindName);
    // Other delimiters than the default ones; both texts are kept, not copied.
    KVynMotionTextFile(char const* pKindName, char const* pDelimiters);
    // Other delimiters and comment characters (the first character of a
    // line); all texts are kept, not copied.
    KVynMotionTextFile(char const* pKindName, char const* pDelimiters, char const* pComments);
    ~KVynMotionTextFile() override;

    // Opens the file for writing: 0 on success, 1 when it cannot be made.
    int Create(char const* pPath);
    // Bytes between the read position and the end of the file; 0 without a
    // file or when the size cannot be told.
    int64_t GetBytesLeft();
    // A number that curves can key: finite and within single precision.
    // Anything else does not parse (the cursor stays before it).
    bool GetKeyValue(double& pValue);
    // Three such numbers, read as GetVector reads them.
    bool GetKeyVector(double* pValues);
    // Flushes what was printed; false when any write so far failed.
    bool Flush();

    // Blank, tab, carriage return and line feed.
    static char const* const sDelimiters;

private:
    void MakeDelimiterTable();

    // Whether each byte is one of the delimiters, as the text file matches
    // them: a frame line's numbers are stepped over without a search.
    bool mIsDelimiter[256];
};

}  // namespace vynsdk_400
