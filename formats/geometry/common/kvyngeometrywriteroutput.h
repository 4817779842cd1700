// KVynGeometryWriterOutput: the buffered text file the geometry writers
// print into. A failed write is remembered until Finish or Close reports it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace vynsdk_400 {

class KVynGeometryWriterOutput {
public:
    // Longest text one number may take: a fixed-point double near the
    // largest magnitude has 309 integer digits.
    static constexpr size_t kLongestNumber = 400;

    KVynGeometryWriterOutput();
    ~KVynGeometryWriterOutput();
    KVynGeometryWriterOutput(KVynGeometryWriterOutput const&) = delete;
    KVynGeometryWriterOutput& operator=(KVynGeometryWriterOutput const&) = delete;

    // Creates pName for writing text; false for a null or empty name or a
    // file that cannot be created. Any file still open must be closed first.
    bool Open(char const* pName);
    // Flushes and closes; false when the close or what was written since the
    // last Finish failed. Nothing left buffered or failed afterwards.
    bool Close();
    bool IsOpen() const { return mFile != nullptr; }
    // Everything buffered handed to the file and the stream flushed; false
    // when anything written failed. Needs an open file.
    bool Finish();

    // Room for pLength bytes at the buffer's end (flushing first when it is
    // short); the caller then calls Advance with what it used.
    char* Reserve(size_t pLength);
    void Advance(size_t pLength) { mBuffered += pLength; }
    void Put(char const* pText, size_t pLength);
    void Put(char const* pText);
    void PutInt(int64_t pValue);
    // "%lf": fixed, six decimals.
    void PutDouble(double pValue);
    void Flush();

    // "%lf" of pValue at pOut, which has room for kLongestNumber bytes;
    // returns the end (pOut when it cannot be printed). The same text
    // whatever the process locale says a decimal point is.
    static char* FormatDouble(char* pOut, double pValue);

private:
    FILE* mFile;
    bool mFailed;
    std::vector<char> mBuffer;
    size_t mBuffered;
};

}  // namespace vynsdk_400
