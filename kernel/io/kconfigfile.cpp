#include "kernel/io/kconfigfile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fcntl.h>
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

bool SameFile(struct stat const& pA, struct stat const& pB) {
    return pA.st_dev == pB.st_dev && pA.st_ino == pB.st_ino;
}

bool WriteAll(int pDescriptor, std::string const& pText) {
    size_t lDone = 0;
    while (lDone < pText.size()) {
        ssize_t lWritten = write(pDescriptor, pText.data() + lDone, pText.size() - lDone);
        if (lWritten < 0 && errno == EINTR) continue;
        if (lWritten <= 0) return false;
        lDone += static_cast<size_t>(lWritten);
    }
    return true;
}

// A new file beside the target, created exclusively (an existing name, a
// planted link included, is never opened) with the mode umask allows.
int CreateTemporary(std::string const& pStem, std::string& pPath) {
    static unsigned sCounter = 0;
    char const kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int lTry = 0; lTry < 100; ++lTry) {
        struct timespec lNow;
        clock_gettime(CLOCK_REALTIME, &lNow);
        uint64_t lSeed = static_cast<uint64_t>(lNow.tv_nsec) * 2654435761u ^ static_cast<uint64_t>(getpid()) << 20 ^
                         ++sCounter * 40503u;
        pPath = pStem + ".";
        for (int i = 0; i < 6; ++i, lSeed /= 36) pPath += kDigits[lSeed % 36];
        int lDescriptor = open(pPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (lDescriptor >= 0 || errno != EEXIST) return lDescriptor;
    }
    return -1;
}

// The whole text in a temporary file renamed over the target, which is
// either the old file or the complete new one; pOld (the target as it
// stands, or null when there is none) gives the mode.
bool WriteAndRename(char const* pTarget, std::string const& pStem, std::string const& pText,
                    struct stat const* pOld) {
    std::string lTemp;
    int lDescriptor = CreateTemporary(pStem, lTemp);
    if (lDescriptor < 0) return false;
    bool lOk = (pOld == nullptr || fchmod(lDescriptor, pOld->st_mode & 07777) == 0) && WriteAll(lDescriptor, pText) &&
               fsync(lDescriptor) == 0;
    if (close(lDescriptor) != 0) lOk = false;
    if (lOk && rename(lTemp.c_str(), pTarget) != 0) lOk = false;
    if (!lOk) unlink(lTemp.c_str());
    return lOk;
}

// Through a link, into the file it names, so the link stays: not atomic.
bool WriteInPlace(char const* pTarget, std::string const& pText, struct stat const* pReadFrom) {
    int lDescriptor = open(pTarget, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (lDescriptor < 0) return false;
    struct stat lStat;
    bool lOk = fstat(lDescriptor, &lStat) == 0 && S_ISREG(lStat.st_mode) &&
               (pReadFrom == nullptr || SameFile(lStat, *pReadFrom)) && WriteAll(lDescriptor, pText) &&
               ftruncate(lDescriptor, static_cast<off_t>(pText.size())) == 0 && fsync(lDescriptor) == 0;
    if (close(lDescriptor) != 0) lOk = false;
    return lOk;
}

// Puts the text in place of the settings file. pReadFrom is the file the
// text was made from (null when none was read): when the name now leads
// elsewhere, nothing is written.
bool ReplaceFile(char const* pTarget, std::string const& pStem, std::string const& pText,
                 struct stat const* pReadFrom) {
    struct stat lLink;
    if (lstat(pTarget, &lLink) != 0) {
        if (errno != ENOENT || pReadFrom) return false;
        return WriteAndRename(pTarget, pStem, pText, nullptr);
    }
    // A rename would cut the link, or leave the other names with the old
    // settings: write through instead.
    if (S_ISLNK(lLink.st_mode) || (S_ISREG(lLink.st_mode) && lLink.st_nlink > 1))
        return WriteInPlace(pTarget, pText, pReadFrom);
    if (!S_ISREG(lLink.st_mode) || (pReadFrom && !SameFile(lLink, *pReadFrom))) return false;
    return WriteAndRename(pTarget, pStem, pText, &lLink);
}

// ASCII case folding, as names compare.
std::string Folded(char const* pText) {
    std::string lText = pText ? pText : "";
    for (char& lChar : lText) {
        if (lChar >= 'A' && lChar <= 'Z') lChar = static_cast<char>(lChar - 'A' + 'a');
    }
    return lText;
}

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

// The Sets of a rewrite, grouped by section in the order of their first Set;
// a later Set of the same key replaces the line and keeps its place.
struct KConfigFileHeld {
    struct Change {
        std::string mValue;
        std::string mLine;  // "key = value[ ; comment]\n"
    };
    struct Section {
        std::string mName;  // as first given
        std::vector<Change> mChanges;
        std::unordered_map<std::string, size_t> mByKey;  // folded key -> change
    };

    std::vector<Section> mSections;
    std::unordered_map<std::string, size_t> mBySection;  // folded name -> section
    size_t mSetCount = 0;

    bool Empty() const { return mSetCount == 0; }
    void Clear() {
        mSections.clear();
        mBySection.clear();
        mSetCount = 0;
    }

    void Add(char const* pSection, char const* pKey, char const* pValue, char const* pComment) {
        Change lChange;
        lChange.mValue = pValue;
        lChange.mLine = std::string(pKey) + " = " + pValue;
        if (pComment) lChange.mLine += std::string(" ; ") + pComment;
        lChange.mLine += "\n";
        auto lSection = mBySection.emplace(Folded(pSection), mSections.size());
        if (lSection.second) {
            mSections.emplace_back();
            mSections.back().mName = pSection;
        }
        Section& lTarget = mSections[lSection.first->second];
        auto lKey = lTarget.mByKey.emplace(Folded(pKey), lTarget.mChanges.size());
        if (lKey.second) {
            lTarget.mChanges.push_back(std::move(lChange));
        } else {
            lTarget.mChanges[lKey.first->second] = std::move(lChange);
        }
        ++mSetCount;
    }

    size_t FindSection(char const* pName) const {
        auto lAt = mBySection.find(Folded(pName));
        return lAt == mBySection.end() ? SIZE_MAX : lAt->second;
    }
    size_t FindKey(size_t pSection, char const* pKey) const {
        auto lAt = mSections[pSection].mByKey.find(Folded(pKey));
        return lAt == mSections[pSection].mByKey.end() ? SIZE_MAX : lAt->second;
    }
    Change const* Find(char const* pSection, char const* pKey) const {
        size_t lSection = FindSection(pSection);
        if (lSection == SIZE_MAX) return nullptr;
        size_t lKey = FindKey(lSection, pKey);
        return lKey == SIZE_MAX ? nullptr : &mSections[lSection].mChanges[lKey];
    }
};

KConfigFile::KConfigFile(char const* pName, bool pVirtualMode)
    : mSections(nullptr), mHeld(nullptr), mChanged(false) {
    mValue[0] = '\0';
    BuildPaths(KLib_GetConfigDirectory(), pName);
    if (pVirtualMode) {
        mSections = new (std::nothrow) KCharPtrSet(kSetBlock);
        if (mSections) VirtualFileLoad(mSections);
    }
}

KConfigFile::KConfigFile(char const* pName, char const* pDirectory)
    : mSections(nullptr), mHeld(nullptr), mChanged(false) {
    mValue[0] = '\0';
    BuildPaths(pDirectory, pName);
}

KConfigFile::~KConfigFile() {
    if (HasUnsavedChanges()) Save();
    if (mSections) {
        VirtualFileClear(mSections);
        delete mSections;
    }
    delete mHeld;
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

    if (mHeld && pSection && pKey) {
        if (KConfigFileHeld::Change const* lChange = mHeld->Find(pSection, pKey)) {
            memcpy(mValue, lChange->mValue.c_str(), lChange->mValue.size() + 1);  // fits: the line is bounded
            return mValue;
        }
    }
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
    if (mHeld) {
        mHeld->Add(pSection, pKey, pValue, pComment);
        return true;
    }
    KConfigFileHeld lOne;
    lOne.Add(pSection, pKey, pValue, pComment);
    return Rewrite(lOne);
}

void KConfigFile::HoldChanges() {
    // Without the memory to hold them, Sets go on writing one by one.
    if (mSections == nullptr && mHeld == nullptr) mHeld = new (std::nothrow) KConfigFileHeld;
}

bool KConfigFile::HasUnsavedChanges() const {
    if (mSections) return mChanged;
    return mHeld != nullptr && !mHeld->Empty();
}

void KConfigFile::DiscardChanges() {
    mChanged = false;
    if (mHeld) mHeld->Clear();
}

bool KConfigFile::Save() {
    if (!HasUnsavedChanges()) return true;
    if (mSections) {
        if (!VirtualFileDump(mSections)) return false;
        mChanged = false;
        return true;
    }
    if (!Rewrite(*mHeld)) return false;
    mHeld->Clear();
    return true;
}

bool KConfigFile::WriteThrough() {
    if (!Save()) return false;
    delete mHeld;
    mHeld = nullptr;
    return true;
}

// One pass over the file that leaves what the held Sets, made one by one in
// their order, would have left: each section's new keys go to the end of its
// first occurrence, new sections to the end of the file in the order of
// their first Set.
bool KConfigFile::Rewrite(KConfigFileHeld const& pChanges) {
    FILE* lInput = nullptr;
    if (!OpenExisting(mFilePath, lInput)) return false;
    struct stat lReadFrom;
    if (lInput && fstat(fileno(lInput), &lReadFrom) != 0) {
        fclose(lInput);
        return false;
    }
    bool const lExisted = lInput != nullptr;

    size_t const lSectionCount = pChanges.mSections.size();
    std::vector<std::vector<char>> lWritten(lSectionCount);
    for (size_t i = 0; i < lSectionCount; ++i) lWritten[i].assign(pChanges.mSections[i].mChanges.size(), 0);
    std::vector<char> lFound(lSectionCount, 0);
    std::string lOutput;
    auto WriteRemaining = [&](size_t pSection) {
        std::vector<KConfigFileHeld::Change> const& lChanges = pChanges.mSections[pSection].mChanges;
        for (size_t i = 0; i < lChanges.size(); ++i) {
            if (lWritten[pSection][i]) continue;
            lOutput += lChanges[i].mLine;
            lWritten[pSection][i] = 1;
        }
    };

    long lLinesRead = 0;
    size_t lCurrent = SIZE_MAX;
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
                if (lCurrent != SIZE_MAX) WriteRemaining(lCurrent);
                if (lLinesRead != 1) lOutput += "\n";
                lCurrent = pChanges.FindSection(lName.c_str());
                if (lCurrent != SIZE_MAX) lFound[lCurrent] = 1;
            } else if (lCurrent != SIZE_MAX && SplitKeyLine(lLine, lKey, lValue)) {
                size_t lChange = pChanges.FindKey(lCurrent, lKey.c_str());
                if (lChange != SIZE_MAX && !lWritten[lCurrent][lChange]) {
                    lOutput += pChanges.mSections[lCurrent].mChanges[lChange].mLine;
                    lWritten[lCurrent][lChange] = 1;
                    continue;
                }
            }
            lOutput.append(lReader.Text(), lReader.Length());
            // A last line without its line end must not run into what follows.
            if (!lReader.EndsLine()) lOutput += "\n";
        }
        bool lReadFailed = ferror(lInput) != 0;
        fclose(lInput);
        if (lReadFailed) return false;
    }
    if (lCurrent != SIZE_MAX) WriteRemaining(lCurrent);
    bool lAnyLine = lLinesRead > 0;
    for (size_t i = 0; i < lSectionCount; ++i) {
        if (lFound[i]) continue;
        if (lAnyLine) lOutput += "\n";
        lOutput += "[" + pChanges.mSections[i].mName + "]\n";
        WriteRemaining(i);
        lAnyLine = true;
    }
    // A file created by one Set ends in an empty line, which the next drops.
    if (!lExisted && pChanges.mSetCount == 1) lOutput += "\n";
    return ReplaceFile(mFilePath, TempStem(mFilePath, mBackupPath), lOutput, lExisted ? &lReadFrom : nullptr);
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
    if (mHeld) mHeld->Clear();
    return ReplaceFile(mFilePath, TempStem(mFilePath, mBackupPath), std::string(), nullptr);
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
    // An existing file that cannot be read is not replaced blind.
    FILE* lInput = nullptr;
    if (!OpenExisting(mFilePath, lInput)) return false;
    struct stat lReadFrom;
    bool lStated = lInput && fstat(fileno(lInput), &lReadFrom) == 0;
    if (lInput) fclose(lInput);
    if (lInput && !lStated) return false;
    std::string lOutput;
    int lCount = pSections->GetCount();
    for (int i = 0; i < lCount; ++i) {
        char* lName = nullptr;
        KCharPtrSet* lKeys = AsSet(pSections->GetFromIndex(i, &lName));
        if (i > 0) lOutput += "\n";
        lOutput += "[" + std::string(lName ? lName : "") + "]\n";
        if (lKeys == nullptr) continue;
        int lKeyCount = lKeys->GetCount();
        for (int k = 0; k < lKeyCount; ++k) {
            char* lKey = nullptr;
            char const* lValue = AsText(lKeys->GetFromIndex(k, &lKey));
            lOutput += std::string(lKey ? lKey : "") + " = " + (lValue ? lValue : "") + "\n";
        }
    }
    return ReplaceFile(mFilePath, TempStem(mFilePath, mBackupPath), lOutput, lStated ? &lReadFrom : nullptr);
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
