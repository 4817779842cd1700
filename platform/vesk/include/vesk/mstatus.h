// Outcome of a host call. Host calls never throw: they answer a status that
// tests true on success.
#pragma once

#include <string>

class MString;

class MStatus {
public:
    enum MStatusCode {
        kSuccess = 0,
        kFailure = 1,
        kInvalidParameter = 3,  // also: an attribute name already taken
        kNotFound = 7
    };

    MStatus() = default;
    MStatus(MStatusCode pCode) : mCode(pCode) {}
    MStatus(MStatusCode pCode, const std::string& pText) : mCode(pCode), mText(pText) {}

    explicit operator bool() const { return mCode == kSuccess; }
    bool error() const { return mCode != kSuccess; }
    MStatusCode statusCode() const { return mCode; }
    bool operator==(MStatusCode pCode) const { return mCode == pCode; }
    bool operator!=(MStatusCode pCode) const { return mCode != pCode; }
    bool operator==(const MStatus& pOther) const { return mCode == pOther.mCode; }
    bool operator!=(const MStatus& pOther) const { return mCode != pOther.mCode; }

    // The host's text for this status: the failing call's own message, else
    // a text for the code.
    MString errorString() const;
    // Host error output: the text, ": " and errorString().
    void perror(const char* pText) const;
    void perror(const MString& pText) const;
    void clear() { mCode = kSuccess; mText.clear(); }

private:
    MStatusCode mCode = kSuccess;
    std::string mText;
};
