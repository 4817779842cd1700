// Line-oriented text file: reads token by token through a cursor into the
// current line, writes indented text.
//
// Lines that hold only delimiters, or whose first non-delimiter character is
// a comment character, are skipped. Keyword tables are matched in table
// order as case-insensitive prefixes. Open and Close return 0 on success and
// 1 on failure; the readers built on this class rely on that.
#pragma once

#include <cstdarg>
#include <cstdio>

class KString;

// One keyword of a table; a table ends with an entry whose text is "".
struct KToken {
    char const* mText;
    int mCount;
};

class KTextFile {
public:
    typedef void (*MessageCallback)(char const* pMessage);

    static const int kInitialBufferSize = 10240;
    static const int kMessageSize = 1024;

    // The sets and the kind name are not copied: they must outlive the object.
    KTextFile(char const* pKindName, char const* pDelimiters, char const* pComments, bool pCaseSensitive,
              bool pReport);
    virtual ~KTextFile();

    KTextFile(KTextFile const&) = delete;
    KTextFile& operator=(KTextFile const&) = delete;

    // 0 when opened (and the first content line read), 1 when not.
    int Open(char const* pPath, char const* pMode);
    // 0 when an open file was closed, 1 when there was none or closing failed.
    int Close();

    char const* SetDel(char const* pDelimiters);
    char const* SetStringDel(char const* pDelimiters);

    bool FirstLine();
    bool NextLine();

    // Keyword tables.
    int InitTokens(KToken* pTable);
    int Handle(KToken* pTable);
    int Check(KToken* pTable);
    char* CmpTok(char* pText, KToken& pToken);

    // Cursor reads.
    char* Strip(char* pText);
    bool Find(char const* pSet, char pChar);
    bool PeakChar(char& pChar);
    bool GetChar(char& pChar);
    bool GetString(char* pBuffer, int pCount);
    bool GetString(KString& pString);
    bool GetInteger(int& pValue);
    bool GetDouble(double& pValue, double pScale);
    bool GetPair(double* pValues, double pScale);
    bool GetVector(double* pValues, double pScale);

    // Messages, delivered only with reporting on and a callback set; the
    // results are fixed so that a reader can return Error's as its failure.
    int Debug(char const* pFormat, ...) __attribute__((format(printf, 2, 3)));
    int Warning(char const* pFormat, ...) __attribute__((format(printf, 2, 3)));
    int Error(char const* pFormat, ...) __attribute__((format(printf, 2, 3)));

    int Print(int pIndent, char const* pFormat, ...) __attribute__((format(printf, 3, 4)));

    void SetDebugCallback(MessageCallback pCallback) { mDebugCallback = pCallback; }
    void SetWarningCallback(MessageCallback pCallback) { mWarningCallback = pCallback; }
    void SetErrorCallback(MessageCallback pCallback) { mErrorCallback = pCallback; }

    bool LoadLineInBuffer(int pOffset);

    // State, for readers and tests.
    bool IsEof() const { return mEof; }
    bool GetLinesSkipped() const { return mLinesSkipped; }
    int GetLineCount() const { return mLineCount; }
    int GetBufferSize() const { return mBufferSize; }
    char const* GetLine() const { return mLine; }
    char const* GetCursor() const { return mCursor; }
    bool IsOpen() const { return mFile != nullptr; }

protected:
    FILE* mFile;
    int mLineCount;
    int mBufferSize;
    char* mLine;
    char* mCursor;
    bool mReport;
    bool mCaseSensitive;
    char const* mDelimiters;
    char const* mStringDelimiters;
    char const* mComments;
    char const* mKindName;
    bool mEof;
    bool mLinesSkipped;
    MessageCallback mDebugCallback;
    MessageCallback mWarningCallback;
    MessageCallback mErrorCallback;

private:
    void EmptyLine();
    bool AtLineEnd() const { return mCursor == nullptr || *mCursor == '\0'; }
    void Report(MessageCallback pCallback, char const* pPrefix, char const* pFormat, va_list pArgs)
        __attribute__((format(printf, 4, 0)));
};
