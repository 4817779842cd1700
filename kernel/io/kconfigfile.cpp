#include "kernel/io/kconfigfile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "kernel/base/kbaselib.h"
#include "kernel/containers/kcharptrset.h"

namespace {

const int kSetBlock = 20;
char const kBackupName[] = "backupfile.ini";

// Control characters and the blank; bytes above 127 are text (a value may
// end in a non-ASCII letter).
bool IsBlank(char pChar) {
    unsigned char lByte = static_cast<unsigned char>(pChar);
    return lByte >= 1 && lByte <= 32;
}

void TrimRight(std::string& pText) {
    size_t lEnd = pText.size();
    while (lEnd > 0 && IsBlank(pText[lEnd - 1])) --lEnd;
    pText.resize(lEnd);
}

// Reads physical lines of any length. Only the first kMaxLineLength
// characters of a line are interpreted; the whole line is what a rewrite
// copies, so a long line is never split or merged.
class LineReader {
public:
    LineReader() : mBuffer(nullptr), mCapacity(0), mLength(0) {}
    ~LineReader() { free(mBuffer); }
    LineReader(LineReader const&) = delete;
    LineReader& operator=(LineReader const&) = delete;

    bool Read(FILE* pFile) {
        ssize_t lRead = getline(&mBuffer, &mCapacity, pFile);
        if (lRead < 0) return false;
        mLength = static_cast<size_t>(lRead);
        return true;
    }

    char const* Text() const { return mBuffer; }
    size_t Length() const { return mLength; }
    bool EndsLine() const { return mLength > 0 && mBuffer[mLength - 1] == '\n'; }

    // The interpreted part: at most the line limit, cut at the comment (or
    // at a 0 byte).
    std::string Content() const {
        size_t lLimit = mLength < static_cast<size_t>(KConfigFile::kMaxLineLength)
                            ? mLength
                            : static_cast<size_t>(KConfigFile::kMaxLineLength);
        size_t lEnd = 0;
        while (lEnd < lLimit && mBuffer[lEnd] != ';' && mBuffer[lEnd] != '\0') ++lEnd;
        return std::string(mBuffer, lEnd);
    }

private:
    char* mBuffer;
    size_t mCapacity;
    size_t mLength;
};

// "[name]" anywhere on the line; the name runs from the first "[" to the
// first "]" after it.
bool IsSectionLine(std::string const& pLine, std::string& pName) {
    size_t lOpen = pLine.find('[');
    if (lOpen == std::string::npos || pLine.find(']') == std::string::npos) return false;
    size_t lClose = pLine.find(']', lOpen + 1);
    if (lClose == std::string::npos) lClose = pLine.size();
    pName.assign(pLine, lOpen + 1, lClose - lOpen - 1);
    return true;
}

// Key and value of a line holding "=".
bool SplitKeyLine(std::string const& pLine, std::string& pKey, std::string& pValue) {
    size_t lEqual = pLine.find('=');
    if (lEqual == std::string::npos) return false;
    size_t lStart = 0;
    while (lStart < lEqual && IsBlank(pLine[lStart])) ++lStart;
    pKey.assign(pLine, lStart, lEqual - lStart);
    TrimRight(pKey);
    size_t lValue = lEqual + 1;
    while (lValue < pLine.size() && (IsBlank(pLine[lValue]) || pLine[lValue] == '=')) ++lValue;
    pValue.assign(pLine, lValue, std::string::npos);
    TrimRight(pValue);
    return true;
}

bool SameName(std::string const& pA, char const* pB) { return strcasecmp(pA.c_str(), pB) == 0; }

bool HasAny(char const* pText, char const* pCharacters) {
    return pText != nullptr && strpbrk(pText, pCharacters) != nullptr;
}

// A whole new file written next to the target and renamed over it, so the
// target is either the old file or the complete new one.
class AtomicWriter {
public:
    AtomicWriter() : mFile(nullptr), mFailed(false) {}
    ~AtomicWriter() { Abandon(); }
    AtomicWriter(AtomicWriter const&) = delete;
    AtomicWriter& operator=(AtomicWriter const&) = delete;

    // pStem names the temporary file (a unique ending is added); pModeFrom
    // is the file whose permissions the result keeps, or null.
    bool Open(char const* pStem, FILE* pModeFrom) {
        mTempPath = std::string(pStem) + ".XXXXXX";
        int lDescriptor = mkstemp(&mTempPath[0]);
        if (lDescriptor < 0) {
            mTempPath.clear();
            return false;
        }
        mode_t lMode;
        struct stat lStat;
        if (pModeFrom && fstat(fileno(pModeFrom), &lStat) == 0) {
            lMode = lStat.st_mode & 07777;
        } else {
            mode_t lMask = umask(022);
            umask(lMask);
            lMode = 0666 & ~lMask;
        }
        fchmod(lDescriptor, lMode);
        mFile = fdopen(lDescriptor, "w");
        if (mFile == nullptr) {
            close(lDescriptor);
            Abandon();
            return false;
        }
        return true;
    }

    void Write(char const* pText, size_t pLength) {
        if (mFile && !mFailed && pLength > 0 && fwrite(pText, 1, pLength, mFile) != pLength) mFailed = true;
    }
    void Write(std::string const& pText) { Write(pText.data(), pText.size()); }
    void Write(char const* pText) { Write(pText, strlen(pText)); }

    bool Commit(char const* pTarget) {
        if (mFile == nullptr) return false;
        bool lOk = !mFailed && fflush(mFile) == 0 && !ferror(mFile);
        if (fclose(mFile) != 0) lOk = false;
        mFile = nullptr;
        if (lOk && rename(mTempPath.c_str(), pTarget) != 0) lOk = false;
        if (lOk) mTempPath.clear();
        Abandon();
        return lOk;
    }

    void Abandon() {
        if (mFile) {
            fclose(mFile);
            mFile = nullptr;
        }
        if (!mTempPath.empty()) {
            unlink(mTempPath.c_str());
            mTempPath.clear();
        }
    }

private:
    FILE* mFile;
    bool mFailed;
    std::string mTempPath;
};

// The input of a rewrite: the file, or nothing when it does not exist yet.
// False when it exists but cannot be read (it must not be replaced blind).
bool OpenExisting(char const* pPath, FILE*& pFile) {
    pFile = fopen(pPath, "r");
    return pFile != nullptr || errno == ENOENT;
}

// Stem of the temporary file of a rewrite: the backup file's name in the
// settings file's own directory, so the final rename stays in one directory.
std::string TempStem(char const* pFilePath, char const* pBackupPath) {
    std::string lFile = pFilePath;
    std::string lBackup = pBackupPath;
    size_t lFileSlash = lFile.rfind('/');
    size_t lBackupSlash = lBackup.rfind('/');
    std::string lDirectory = lFileSlash == std::string::npos ? std::string() : lFile.substr(0, lFileSlash + 1);
    return lDirectory + (lBackupSlash == std::string::npos ? lBackup : lBackup.substr(lBackupSlash + 1));
}

char* CopyText(char const* pText) {
    size_t lLength = strlen(pText) + 1;
    char* lCopy = static_cast<char*>(malloc(lLength));
    if (lCopy) memcpy(lCopy, pText, lLength);
    return lCopy;
}

KCharPtrSet* AsSet(uintptr_t pValue) { return reinterpret_cast<KCharPtrSet*>(pValue); }
char* AsText(uintptr_t pValue) { return reinterpret_cast<char*>(pValue); }

}  // namespace

KConfigFile::KConfigFile(char const* pName, bool pVirtualMode) : mSections(nullptr), mChanged(false) {
    mValue[0] = '\0';
    BuildPaths(KLib_GetConfigDirectory(), pName);
    if (pVirtualMode) {
        mSections = new (std::nothrow) KCharPtrSet(kSetBlock);
        if (mSections) VirtualFileLoad(mSections);
    }
}

KConfigFile::KConfigFile(char const* pName, char const* pDirectory) : mSections(nullptr), mChanged(false) {
    mValue[0] = '\0';
    BuildPaths(pDirectory, pName);
}

KConfigFile::~KConfigFile() {
    if (mSections) {
        if (mChanged) VirtualFileDump(mSections);
        VirtualFileClear(mSections);
        delete mSections;
    }
}

void KConfigFile::BuildPaths(char const* pDirectory, char const* pName) {
    std::string lDirectory = pDirectory ? pDirectory : "";
    std::string lName = pName ? pName : "";
    std::string lFile;
    std::string lBackup;
    if (!lName.empty() && lName[0] == '@') {
        char lHost[256];
        if (!KLib_GetComputerName(lHost, sizeof lHost)) strcpy(lHost, "?");
        lHost[sizeof lHost - 1] = '\0';
        // The host name becomes part of a file name: it must not lead elsewhere.
        for (char* lAt = lHost; *lAt; ++lAt) {
            if (*lAt == '/') *lAt = '_';
        }
        lFile = lDirectory + "/" + lHost + "." + lName.substr(1);
        lBackup = lDirectory + "/" + lHost + "." + kBackupName;
    } else {
        lFile = lDirectory + "/" + lName;
        lBackup = lDirectory + "/" + kBackupName;
    }
    mFilePath = lFile.c_str();
    mBackupPath = lBackup.c_str();
}

bool KConfigFile::IsStorable(char const* pSection, char const* pKey, char const* pValue, char const* pComment) {
    if (pSection == nullptr || pKey == nullptr || pValue == nullptr) return false;
    if (HasAny(pSection, "\r\n;]") || HasAny(pKey, "\r\n;=") || HasAny(pValue, "\r\n;") ||
        HasAny(pComment, "\r\n"))
        return false;
    // A key line holding both brackets would read as a section line.
    bool lOpen = HasAny(pKey, "[") || HasAny(pValue, "[");
    bool lClose = HasAny(pKey, "]") || HasAny(pValue, "]");
    if (lOpen && lClose) return false;
    return strlen(pKey) + 3 + strlen(pValue) <= static_cast<size_t>(kMaxLineLength);
}

char const* KConfigFile::Get(char const* pSection, char const* pKey, char const* pFallback) {
    if (mSections) return VirtualFileGet(mSections, pSection, pKey, pFallback);

    if (pFallback) {
        strncpy(mValue, pFallback, kMaxLineLength);
        mValue[kMaxLineLength] = '\0';
    }
    bool lFound = false;
    FILE* lFile = (pSection && pKey) ? fopen(mFilePath, "r") : nullptr;
    if (lFile) {
        size_t lKeyLength = strlen(pKey);
        bool lInside = false;
        LineReader lReader;
        std::string lName;
        while (!lFound && lReader.Read(lFile)) {
            std::string lLine = lReader.Content();
            if (IsSectionLine(lLine, lName)) {
                lInside = SameName(lName, pSection);
                continue;
            }
            if (!lInside) continue;
            char const* lAt = lLine.c_str();
            while (IsBlank(*lAt)) ++lAt;
            if (strncasecmp(lAt, pKey, lKeyLength) != 0) continue;
            lAt += lKeyLength;
            if (*lAt != '\0' && !IsBlank(*lAt) && *lAt != '=') continue;
            while (IsBlank(*lAt) || *lAt == '=') ++lAt;
            std::string lValue = lAt;
            TrimRight(lValue);
            memcpy(mValue, lValue.c_str(), lValue.size() + 1);  // fits: the line is bounded
            lFound = true;
        }
        fclose(lFile);
    }
    return (lFound || pFallback) ? mValue : nullptr;
}

bool KConfigFile::Set(char const* pSection, char const* pKey, char const* pValue, char const* pComment) {
    if (!IsStorable(pSection, pKey, pValue, pComment)) return false;
    if (mSections) {
        if (!VirtualFileSet(mSections, pSection, pKey, pValue)) return false;
        mChanged = true;
        return true;
    }

    std::string lNewLine = std::string(pKey) + " = " + pValue;
    if (pComment) lNewLine += std::string(" ; ") + pComment;
    lNewLine += "\n";

    FILE* lInput = nullptr;
    if (!OpenExisting(mFilePath, lInput)) return false;
    bool lExisted = lInput != nullptr;
    AtomicWriter lOutput;
    if (!lOutput.Open(TempStem(mFilePath, mBackupPath).c_str(), lInput)) {
        if (lInput) fclose(lInput);
        return false;
    }

    int lLinesRead = 0;
    bool lInTarget = false;
    bool lSectionFound = false;
    bool lWritten = false;
    if (lInput) {
        LineReader lReader;
        std::string lName;
        std::string lKey;
        std::string lValue;
        while (lReader.Read(lInput)) {
            ++lLinesRead;
            if (lReader.Length() == 0 || (lReader.Length() == 1 && lReader.EndsLine())) continue;
            std::string lLine = lReader.Content();
            if (IsSectionLine(lLine, lName)) {
                if (lInTarget && !lWritten) {
                    lOutput.Write(lNewLine);
                    lWritten = true;
                }
                if (lLinesRead != 1) lOutput.Write("\n");
                lInTarget = SameName(lName, pSection);
                if (lInTarget) lSectionFound = true;
            } else if (lInTarget && !lWritten && SplitKeyLine(lLine, lKey, lValue) && SameName(lKey, pKey)) {
                lOutput.Write(lNewLine);
                lWritten = true;
                continue;
            }
            lOutput.Write(lReader.Text(), lReader.Length());
            // A last line without its line end must not run into what follows.
            if (!lReader.EndsLine()) lOutput.Write("\n");
        }
        bool lReadFailed = ferror(lInput) != 0;
        fclose(lInput);
        if (lReadFailed) return false;  // the writer removes its temporary file
    }
    if (!lSectionFound) {
        if (lLinesRead > 0) lOutput.Write("\n");
        lOutput.Write("[" + std::string(pSection) + "]\n");
    }
    if (!lWritten) lOutput.Write(lNewLine);
    if (!lExisted) lOutput.Write("\n");
    return lOutput.Commit(mFilePath);
}

bool KConfigFile::GetOrSet(char const* pSection, char const* pKey, char const* pValue, char const* pComment) {
    if (Get(pSection, pKey, nullptr)) return true;
    return Set(pSection, pKey, pValue, pComment);
}

bool KConfigFile::ClearFile() {
    if (mSections) {
        VirtualFileClear(mSections);
        return true;
    }
    remove(mFilePath);
    FILE* lFile = fopen(mFilePath, "w+");
    if (lFile == nullptr) return false;
    return fclose(lFile) == 0;
}

bool KConfigFile::VirtualFileLoad(KCharPtrSet* pSections) {
    if (pSections == nullptr) return false;
    FILE* lFile = fopen(mFilePath, "r");
    if (lFile == nullptr) return errno == ENOENT;
    LineReader lReader;
    KCharPtrSet* lCurrent = nullptr;
    std::string lName;
    std::string lKey;
    std::string lValue;
    bool lOk = true;
    while (lReader.Read(lFile)) {
        std::string lLine = lReader.Content();
        if (lLine.find_first_not_of(" \t\r\n") == std::string::npos) continue;
        if (IsSectionLine(lLine, lName)) {
            lCurrent = new (std::nothrow) KCharPtrSet(kSetBlock);
            if (lCurrent == nullptr) {
                lOk = false;
                continue;
            }
            if (pSections->Add(lName.c_str(), reinterpret_cast<uintptr_t>(lCurrent)) == 0) {
                delete lCurrent;  // not stored: nothing else would free it
                lCurrent = nullptr;
                lOk = false;
            }
        } else if (lCurrent && SplitKeyLine(lLine, lKey, lValue)) {
            char* lCopy = CopyText(lValue.c_str());
            if (lCopy == nullptr) {
                lOk = false;
                continue;
            }
            if (lCurrent->Add(lKey.c_str(), reinterpret_cast<uintptr_t>(lCopy)) == 0) {
                free(lCopy);
                lOk = false;
            }
        }
    }
    if (ferror(lFile)) lOk = false;
    fclose(lFile);
    return lOk;
}

bool KConfigFile::VirtualFileDump(KCharPtrSet* pSections) {
    if (pSections == nullptr) return false;
    FILE* lInput = nullptr;
    if (!OpenExisting(mFilePath, lInput)) return false;
    AtomicWriter lOutput;
    bool lOpened = lOutput.Open(TempStem(mFilePath, mBackupPath).c_str(), lInput);
    if (lInput) fclose(lInput);
    if (!lOpened) return false;
    int lCount = pSections->GetCount();
    for (int i = 0; i < lCount; ++i) {
        char* lName = nullptr;
        KCharPtrSet* lKeys = AsSet(pSections->GetFromIndex(i, &lName));
        if (i > 0) lOutput.Write("\n");
        lOutput.Write("[" + std::string(lName ? lName : "") + "]\n");
        if (lKeys == nullptr) continue;
        int lKeyCount = lKeys->GetCount();
        for (int k = 0; k < lKeyCount; ++k) {
            char* lKey = nullptr;
            char const* lValue = AsText(lKeys->GetFromIndex(k, &lKey));
            lOutput.Write(std::string(lKey ? lKey : "") + " = " + (lValue ? lValue : "") + "\n");
        }
    }
    return lOutput.Commit(mFilePath);
}

void KConfigFile::VirtualFileClear(KCharPtrSet* pSections) {
    if (pSections == nullptr) return;
    int lCount = pSections->GetCount();
    for (int i = 0; i < lCount; ++i) {
        KCharPtrSet* lKeys = AsSet(pSections->GetFromIndex(i));
        if (lKeys == nullptr) continue;
        int lKeyCount = lKeys->GetCount();
        for (int k = 0; k < lKeyCount; ++k) free(AsText(lKeys->GetFromIndex(k)));
        lKeys->Clear();
        delete lKeys;
    }
    pSections->Clear();
}

char const* KConfigFile::VirtualFileGet(KCharPtrSet* pSections, char const* pSection, char const* pKey,
                                        char const* pFallback) {
    if (pSections == nullptr || pSection == nullptr || pKey == nullptr) return pFallback;
    KCharPtrSet* lKeys = AsSet(pSections->Get(pSection));
    if (lKeys == nullptr) return pFallback;
    char const* lValue = AsText(lKeys->Get(pKey));
    return lValue ? lValue : pFallback;
}

bool KConfigFile::VirtualFileSet(KCharPtrSet* pSections, char const* pSection, char const* pKey,
                                 char const* pValue) {
    if (pSections == nullptr || pSection == nullptr || pKey == nullptr || pValue == nullptr) return false;
    KCharPtrSet* lKeys = AsSet(pSections->Get(pSection));
    if (lKeys == nullptr) {
        lKeys = new (std::nothrow) KCharPtrSet(kSetBlock);
        if (lKeys == nullptr) return false;
        if (pSections->Add(pSection, reinterpret_cast<uintptr_t>(lKeys)) == 0) {
            delete lKeys;
            return false;
        }
    }
    char* lCopy = CopyText(pValue);
    if (lCopy == nullptr) return false;
    int lIndex = -1;
    if (lKeys->Get(pKey, &lIndex) != 0 && lIndex >= 0) {
        free(AsText((*lKeys)[lIndex]));
        (*lKeys)[lIndex] = reinterpret_cast<uintptr_t>(lCopy);
    } else if (lKeys->Add(pKey, reinterpret_cast<uintptr_t>(lCopy)) == 0) {
        free(lCopy);
        return false;
    }
    return true;
}
