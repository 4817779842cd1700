/*
 * Takes path texts apart, cleans and joins them, and does the directory, copy and temporary-file
 * work that goes with them. The public text functions mostly turn away null arguments with
 * ErrorString, hand a std::string to a helper in the unnamed namespace and convert the result with
 * ToK. Full paths end in CleanPath, which accepts both separators but writes "/". Relative paths
 * are built from Drive, FilePathNoDrive and Components. The meaning of a bool result differs: the
 * directory rename and remove functions return true on failure, the others true on success.
 */
#include "kernel/io/kpath.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool IsSep(char pChar) { return pChar == '/' || pChar == '\\'; }

KString ErrorString() { return KString(static_cast<char const*>(nullptr)); }

KString ToK(std::string const& pText) {
    return KString(pText.data(), static_cast<unsigned int>(pText.size()));
}

// Index of the last "/" or "\", npos when there is none.
size_t LastSep(std::string const& pText) { return pText.find_last_of("/\\"); }

// Index of the extension's ".", npos when the file name has none.
size_t ExtensionDot(std::string const& pText) {
    size_t lDot = pText.rfind('.');
    if (lDot == std::string::npos) return lDot;
    size_t lSep = LastSep(pText);
    // A dot before the last separator belongs to a directory name: "a.b/c" has no extension.
    if (lSep != std::string::npos && lSep > lDot) return std::string::npos;
    return lDot;
}

std::string CurrentDirectory() {
    std::vector<char> lBuffer(256);
    for (;;) {
        if (getcwd(lBuffer.data(), lBuffer.size())) return std::string(lBuffer.data());
        // ERANGE means only that the buffer was too small, so it is doubled from 256 bytes; the
        // last try uses 2 MiB. Any other error gives an empty text, which callers have to expect.
        if (errno != ERANGE || lBuffer.size() > (1u << 20)) return std::string();
        lBuffer.resize(lBuffer.size() * 2);
    }
}

std::string HostName(bool& pOk) {
    char lName[256];
    pOk = gethostname(lName, sizeof(lName)) == 0;
    if (!pOk) return std::string();
    // A name cut to fit the buffer may come back without a terminating zero.
    lName[sizeof(lName) - 1] = 0;
    return std::string(lName);
}

// pStopAtRoot: a ".." above the root of an absolute path is dropped, as the
// system resolves it, instead of giving up.
std::string CleanPath(std::string const& pPath, bool pStopAtRoot = false) {
    // Only a leading "/" makes a path absolute; a leading "\" is just a separator and disappears.
    bool lAbsolute = !pPath.empty() && pPath[0] == '/';
    std::vector<std::string> lKept;
    size_t lStart = 0;
    // The bound includes the size itself, so a path ending in a separator yields one last empty
    // part, which is skipped; the next start lies past the end and stops the loop.
    while (lStart <= pPath.size()) {
        size_t lEnd = pPath.find_first_of("/\\", lStart);
        if (lEnd == std::string::npos) lEnd = pPath.size();
        std::string lPart = pPath.substr(lStart, lEnd - lStart);
        lStart = lEnd + 1;
        if (lPart.empty() || lPart == ".") continue;
        if (lPart == "..") {
            // A ".." cancels the name before it, but not an earlier ".." that was kept:
            // "../a/../.." becomes "../..".
            if (!lKept.empty() && lKept.back() != "..") {
                lKept.pop_back();
            } else if (lAbsolute) {
                // "/../a" becomes "/a" here; without pStopAtRoot the whole result is empty.
                if (pStopAtRoot) continue;
                return std::string();  // climbs above the root
            } else {
                lKept.push_back(lPart);
            }
            continue;
        }
        lKept.push_back(lPart);
    }
    // With no parts left, an absolute path is still "/", while a relative one such as "a/.."
    // becomes empty.
    std::string lResult = lAbsolute ? "/" : "";
    for (size_t i = 0; i < lKept.size(); ++i) {
        if (i) lResult += '/';
        lResult += lKept[i];
    }
    return lResult;
}

std::string DirectoryFromFilePath(std::string const& pPath) {
    // "/" takes precedence, and "\" is looked for only when there is none: "a/b\c" gives "a". The
    // separator is cut off too, so "/a" gives an empty text and callers add "/" back themselves.
    size_t lPos = pPath.rfind('/');
    if (lPos == std::string::npos) lPos = pPath.rfind('\\');
    if (lPos == std::string::npos) return std::string();
    return pPath.substr(0, lPos);
}

std::string FileName(std::string const& pPath, bool pWithExtension) {
    size_t lSep = LastSep(pPath);
    std::string lName = lSep == std::string::npos ? pPath : pPath.substr(lSep + 1);
    if (!pWithExtension) {
        // Only the last extension goes: "a.tar.gz" becomes "a.tar". A name whose only dot comes
        // first becomes empty, which IsPathHidden relies on.
        size_t lDot = lName.rfind('.');
        if (lDot != std::string::npos) lName.erase(lDot);
    }
    return lName;
}

std::string Drive(std::string const& pPath) {
    // Everything up to the last colon counts, so "C:\a" gives "C:" and a host prefix such as
    // "host:/a" gives "host:".
    size_t lColon = pPath.rfind(':');
    if (lColon != std::string::npos) return pPath.substr(0, lColon + 1);
    if (pPath.size() >= 2 && IsSep(pPath[0]) && IsSep(pPath[1]) && pPath[0] == pPath[1]) {
        int lCount = 0;
        for (size_t i = 0; i < pPath.size(); ++i) {
            // The fourth separator ends the share name: "\\s\share\dir" gives "\\s\share". The two
            // leading ones must be the same character.
            if (IsSep(pPath[i]) && ++lCount == 4) return pPath.substr(0, i);
        }
        // Server and share only; a bare server name is no drive.
        return lCount == 3 ? pPath : std::string();
    }
    return std::string();
}

std::string FilePathNoDrive(std::string const& pPath) {
    std::string lDir;
    if (LastSep(pPath) == std::string::npos) {
        lDir = CurrentDirectory();
    } else {
        lDir = DirectoryFromFilePath(pPath) + "/";
    }
    size_t lDrive = Drive(pPath).size();
    // substr throws when it starts past the end. For "\\s\share" the drive is all 9 characters but
    // the directory "\\s/" only 4, so the result is empty.
    return lDrive >= lDir.size() ? std::string() : lDir.substr(lDrive);
}

// An absolute pPath ignores the directory. An empty directory still gets a "/", which makes the
// result absolute: "" and "a" give "/a".
std::string JoinFull(std::string const& pDirectory, std::string const& pPath) {
    if (!pPath.empty() && pPath[0] == '/') return CleanPath(pPath);
    std::string lJoined = pDirectory;
    if (lJoined.empty() || !IsSep(lJoined.back())) lJoined += '/';
    lJoined += pPath;
    return CleanPath(lJoined);
}

// The texts after each separator; a trailing empty one (the directory ended in
// a separator) is not a component.
std::vector<std::string> Components(std::string const& pDirectory) {
    std::vector<std::string> lParts;
    size_t lPos = pDirectory.find_first_of("/\\");
    while (lPos != std::string::npos) {
        size_t lNext = pDirectory.find_first_of("/\\", lPos + 1);
        size_t lEnd = lNext == std::string::npos ? pDirectory.size() : lNext;
        lParts.push_back(pDirectory.substr(lPos + 1, lEnd - lPos - 1));
        lPos = lNext;
    }
    if (!lParts.empty() && lParts.back().empty()) lParts.pop_back();
    return lParts;
}

std::string RelativePath(std::string const& pFrom, std::string const& pTo) {
    // No relative path leads from one drive to another, so the target is returned as it is.
    if (Drive(pFrom) != Drive(pTo)) return pTo;
    std::vector<std::string> lFrom = Components(FilePathNoDrive(pFrom));
    std::vector<std::string> lTo = Components(FilePathNoDrive(pTo));
    size_t lCommon = 0;
    while (lCommon < lFrom.size() && lCommon < lTo.size() &&
           strcasecmp(lFrom[lCommon].c_str(), lTo[lCommon].c_str()) == 0) {
        ++lCommon;
    }
    std::string lResult;
    // One "../" for each directory of pFrom past the common part, then the way down: from "/a/b/x"
    // to "/a/c/y" gives "../c/y". The last name in pFrom counts as a file unless a separator
    // follows it.
    for (size_t i = lCommon; i < lFrom.size(); ++i) lResult += "../";
    for (size_t i = lCommon; i < lTo.size(); ++i) lResult += lTo[i] + "/";
    return lResult + FileName(pTo, true);
}

// Removes every entry of the directory open as pDirFd, then nothing else; the
// caller removes the directory itself. Links are unlinked, never followed;
// directories are entered through descriptors opened without following links,
// so a swapped-in link cannot lead the removal out of the tree.
void RemoveEntries(int pDirFd, bool pRecursive) {
    // On success the stream owns pDirFd and closedir closes it; on failure it must be closed here.
    // Either way the caller must not use the descriptor again.
    DIR* lDir = fdopendir(pDirFd);
    if (!lDir) {
        close(pDirFd);
        return;
    }
    // Names are gathered before anything is removed, because deleting entries during a readdir
    // scan leaves open which ones it still reports.
    std::vector<std::string> lNames;
    while (dirent* lEntry = readdir(lDir)) {
        if (strcmp(lEntry->d_name, ".") == 0 || strcmp(lEntry->d_name, "..") == 0) continue;
        lNames.push_back(lEntry->d_name);
    }
    // Borrowed from the stream: valid until closedir, and not to be closed separately.
    int lFd = dirfd(lDir);
    for (std::string const& lName : lNames) {
        struct stat lStat;
        if (fstatat(lFd, lName.c_str(), &lStat, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISDIR(lStat.st_mode)) {
            unlinkat(lFd, lName.c_str(), 0);
        } else if (pRecursive) {
            int lSub = openat(lFd, lName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (lSub >= 0) RemoveEntries(lSub, true);
            // Tried even when the directory could not be opened, since an empty one can still be
            // removed. Failures are not reported here; they show when the caller's own removal
            // finds the directory not empty.
            unlinkat(lFd, lName.c_str(), AT_REMOVEDIR);
        }
    }
    closedir(lDir);
}

}  // namespace

KString MakeFullPath(char const* pDirectory, char const* pPath) {
    if (!pPath) return ErrorString();
    return ToK(JoinFull(pDirectory ? pDirectory : "", pPath));
}

KString KCleanPath(char const* pPath) {
    if (!pPath) return ErrorString();
    return ToK(CleanPath(pPath));
}

KString KCleanPathStoppingAtRoot(char const* pPath) {
    if (!pPath) return ErrorString();
    return ToK(CleanPath(pPath, true));
}

KString KFullPathStoppingAtRoot(char const* pPath) {
    if (!pPath) return ErrorString();
    if (!GetIsRelativePath(pPath)) return ToK(CleanPath(pPath, true));
    std::string const lCurrent = CurrentDirectory();
    // Without this check, an unknown current directory would make the path resolve against the
    // root.
    if (lCurrent.empty()) return ErrorString();
    return ToK(CleanPath(lCurrent + "/" + pPath, true));
}

// Climbing above the root gives an empty text: in "/a", "../../b" fails here, while
// KFullPathStoppingAtRoot returns "/b".
KString KFullPath(char const* pPath) {
    if (!pPath) return ErrorString();
    if (!GetIsRelativePath(pPath)) return ToK(CleanPath(pPath));
    return ToK(JoinFull(CurrentDirectory(), pPath));
}

// Null is not relative, and only a leading "/" makes a path absolute, so "C:\a" counts as
// relative.
bool GetIsRelativePath(char const* pPath) { return pPath && pPath[0] != '/'; }

KString ExtractFileName(char const* pPath, bool pWithExtension) {
    if (!pPath) return ErrorString();
    return ToK(FileName(pPath, pWithExtension));
}

KString ExtractFileExtension(char const* pPath) {
    if (!pPath) return ErrorString();
    std::string lPath(pPath);
    size_t lDot = ExtensionDot(lPath);
    // The extension comes without its dot.
    return ToK(lDot == std::string::npos ? std::string() : lPath.substr(lDot + 1));
}

KString ChangeFileExtension(char const* pPath, char const* pExtension) {
    if (!pPath || !pExtension) return ErrorString();
    std::string lPath(pPath);
    size_t lDot = ExtensionDot(lPath);
    if (lDot != std::string::npos) lPath.erase(lDot);
    // pExtension is appended as given and must bring its own dot: "a/b.txt" with ".bin" gives
    // "a/b.bin", with "bin" it gives "a/bbin".
    return ToK(lPath + pExtension);
}

KString ExtractDirectory(char const* pPath) {
    if (!pPath) return ErrorString();
    std::string lPath(pPath);
    // A text without a separator is returned whole, where ExtractDirectoryFromFilePath returns an
    // empty one.
    if (LastSep(lPath) == std::string::npos) return ToK(lPath);
    return ToK(DirectoryFromFilePath(lPath));
}

KString ExtractDirectoryFromFilePath(char const* pPath) {
    if (!pPath) return ErrorString();
    return ToK(DirectoryFromFilePath(pPath));
}

// Picks one component by index, counted from the first separator: in "/a/b/c", 0 gives "a", 2
// gives "c" and 3 fails. -1 asks for the whole directory instead. Text before the first separator
// is not counted, so index 0 of "a/b/c" is "b".
KString ExtractParentDirectory(char const* pPath, int pIndex) {
    if (!pPath) return ErrorString();
    if (pIndex == -1) return ExtractDirectory(pPath);
    if (pIndex < -1) return ErrorString();
    std::string lPath(pPath);
    // One separator is used for the whole path: a "/" anywhere makes "\" an ordinary character.
    char lSep = lPath.find('/') != std::string::npos ? '/' : '\\';
    size_t lPos = 0;
    if (lPath.size() >= 2 && lPath[0] == '\\' && lPath[1] == '\\') {
        // Skip the server and share names: counting starts at the separator
        // that follows the share.
        size_t lServerEnd = lPath.find(lSep, 2);
        if (lServerEnd == std::string::npos) return ErrorString();
        size_t lShareEnd = lPath.find(lSep, lServerEnd + 1);
        if (lShareEnd == std::string::npos) return ErrorString();
        // In "\\s\share\a\b" this is the separator at 9, so index 0 gives "a".
        lPos = lShareEnd;
    }
    size_t lFound = lPath.find(lSep, lPos);
    for (int i = 0; i < pIndex && lFound != std::string::npos; ++i) lFound = lPath.find(lSep, lFound + 1);
    if (lFound == std::string::npos) return ErrorString();
    size_t lEnd = lPath.find(lSep, lFound + 1);
    if (lEnd == std::string::npos) lEnd = lPath.size();
    return ToK(lPath.substr(lFound + 1, lEnd - lFound - 1));
}

KString ExtractDrive(char const* pPath) {
    if (!pPath) return ErrorString();
    return ToK(Drive(pPath));
}

KString ExtractFilePathNoDrive(char const* pPath) {
    if (!pPath) return ErrorString();
    return ToK(FilePathNoDrive(pPath));
}

// Cuts pPath in place, writing a zero over each separator; the stored pointers lead into its
// buffer and last only as long as that buffer does. The return value is the index of the last
// part: "/a/b" stores "a" and "b" and returns 1, and a text without separators returns -1. Text
// before the first separator is not stored.
int SplitDirs(KString& pPath, char** pParts, int pCapacity) {
    char* lText = pPath.Buffer();
    unsigned int lLen = pPath.GetLen();
    int lCount = 0;
    for (unsigned int i = 0; i < lLen; ++i) {
        if (!IsSep(lText[i])) continue;
        lText[i] = 0;
        if (pParts && lCount < pCapacity) pParts[lCount] = lText + i + 1;
        // Counts on past pCapacity, so the result can show that the array was too small.
        ++lCount;
    }
    return lCount - 1;
}

KString GetRelativePath(char const* pFrom, char const* pTo) {
    if (!pFrom || !pTo) return ErrorString();
    return ToK(RelativePath(pFrom, pTo));
}

KString GetRelativeFilePath(char const* pBase, char const* pFile) {
    if (!pBase || !pFile) return ErrorString();
    std::string lFile(pFile);
    std::string lDir = LastSep(lFile) == std::string::npos ? CurrentDirectory() : DirectoryFromFilePath(lFile) + "/";
    // When pFile names a directory, lDir ends in "/" and only the way to that directory comes
    // back: base "/a/b/x" and file "/a/c/y" give "../c/", and the join below makes "../c/y".
    std::string lRelative = RelativePath(pBase, lDir);
    std::string lName = FileName(lFile, true);
    // A file beside the base is its bare name; joining it to an empty
    // directory would make it absolute.
    if (lRelative.empty()) return ToK(lName);
    return ToK(JoinFull(lRelative, lName));
}

bool KTranslateSubPath(KString& pOut, char const* pPath, char const* pFromRoot, char const* pToRoot) {
    if (!pPath || !pFromRoot || !pToRoot || !*pPath || !*pFromRoot || !*pToRoot) return false;
    // The match runs character by character, without regard to whole names, and need not cover all
    // of pFromRoot.
    size_t lCommon = 0;
    while (pPath[lCommon] && pFromRoot[lCommon] && pPath[lCommon] == pFromRoot[lCommon]) ++lCommon;
    char const* lRest = pPath + lCommon;
    char const* lFirstSlash = strchr(pToRoot, '/');
    // Needs a slash in pToRoot with text after it; "/" or "q/" is refused, and pOut then receives
    // the path unchanged. The null and empty cases above leave pOut alone.
    if (lFirstSlash && lFirstSlash[1]) {
        char const* lSlash = strrchr(pToRoot, '/');
        // Whatever follows the last slash of pToRoot is dropped, so a root should end in one:
        // "/p/a/x.c" from "/p/a/" to "/q/b/" gives "/q/b/x.c".
        std::string lOut(pToRoot, lSlash + 1 - pToRoot);
        lOut += lRest;
        pOut = ToK(lOut);
        return true;
    }
    pOut = pPath;
    return false;
}

void GetNameAndIndex(KString const& pName, KString& pBase, int& pIndex) {
    pBase = pName;
    pIndex = 0;
    std::string lName(pName.ToChars(), pName.GetLen());
    if (lName.empty() || lName.back() != ')') return;
    size_t lOpen = lName.rfind('(');
    if (lOpen == std::string::npos) return;
    pBase = ToK(lName.substr(0, lOpen));
    // "Box (3)" gives the base "Box ", its space kept, and index 3. atoi stops at the ")", and
    // brackets without a number give 0.
    pIndex = atoi(lName.c_str() + lOpen + 1);
}

bool TestFileExtension(char const* pPath, char const* pExtension) {
    if (!pPath || !pExtension) return false;
    // Compared without the dot and ignoring case: "a.TXT" matches "txt" but not ".txt".
    return strcasecmp(ExtractFileExtension(pPath).ToChars(), pExtension) == 0;
}

bool IsPathHidden(char const* pPath) {
    if (!pPath) return true;
    std::string lName = FileName(pPath, false);
    // Both tests are needed: with its extension cut, ".profile" is empty, while ".a.b" is still
    // ".a". A path ending in a separator has an empty name and counts as hidden too.
    return lName.empty() || lName[0] == '.';
}

// Existence is tested by opening, so a file this process may not read counts as absent.
bool FileExist(char const* pPath) {
    if (!pPath || !*pPath) return false;
    FILE* lFile = fopen(pPath, "rb");
    if (!lFile) return false;
    // A directory opens for reading too, but is no file.
    struct stat lStat;
    bool lIsFile = fstat(fileno(lFile), &lStat) == 0 && !S_ISDIR(lStat.st_mode);
    fclose(lFile);
    return lIsFile;
}

bool FileIsReadOnly(char const* pPath) {
    struct stat lStat;
    if (!pPath || stat(pPath, &lStat) != 0) return false;
    // Looks at the owner's write bit only, not at whether this process could write. A file that
    // cannot be examined is reported as not read-only.
    return (lStat.st_mode & S_IWUSR) == 0;
}

bool KCopyFile(char const* pTo, char const* pFrom) {
    if (!pTo || !pFrom) return false;
    FILE* lIn = fopen(pFrom, "rb");
    if (!lIn) return false;
    // Copying a file onto itself would truncate it before reading.
    struct stat lInStat, lOutStat;
    // Equal device and inode numbers mean one file, even when it is reached through links or
    // differently spelled paths. The test has to come before the "wb" open, which empties the
    // target.
    if (fstat(fileno(lIn), &lInStat) == 0 && stat(pTo, &lOutStat) == 0 && lInStat.st_dev == lOutStat.st_dev &&
        lInStat.st_ino == lOutStat.st_ino) {
        fclose(lIn);
        return false;
    }
    FILE* lOut = fopen(pTo, "wb");
    if (!lOut) {
        fclose(lIn);
        return false;
    }
    std::vector<char> lBlock(1048576);
    bool lOk = true;
    for (;;) {
        size_t lRead = fread(lBlock.data(), 1, lBlock.size(), lIn);
        if (lRead > 0 && fwrite(lBlock.data(), 1, lRead, lOut) != lRead) {
            lOk = false;
            break;
        }
        // fread falls short only at the end or on an error, and ferror tells the two apart. A file
        // of exactly 1,048,576 bytes takes a second round that reads nothing.
        if (lRead < lBlock.size()) {
            if (ferror(lIn)) lOk = false;
            break;
        }
    }
    fclose(lIn);
    // Buffered bytes may reach the disk only here, so a full disk can first show in this result.
    if (fclose(lOut) != 0) lOk = false;
    return lOk;
}

bool KDirectoryExist(char const* pPath) {
    if (!pPath) return false;
    // An empty path stands for the current directory.
    if (!*pPath) return true;
    DIR* lDir = opendir(pPath);
    if (!lDir) return false;
    closedir(lDir);
    return true;
}

bool KDirectoryRename(char const* pFrom, char const* pTo) {
    if (!pFrom || !pTo) return true;
    // True means failure, as it does for a null argument.
    return rename(pFrom, pTo) != 0;
}

// True means failure. Without pRecursive the plain files are still deleted, but a subdirectory
// stays and makes the final rmdir fail. A link in place of the directory is not opened, so what it
// points to is not emptied.
bool KDirectoryRemove(char const* pPath, bool pRecursive) {
    if (!pPath || !*pPath) return true;
    int lFd = open(pPath, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (lFd >= 0) RemoveEntries(lFd, pRecursive);
    return rmdir(pPath) != 0;
}

bool KEnsureDirectoryExistance(char const* pPath) {
    if (!pPath) return false;
    std::string lPath(pPath);
    // What follows the last "/" is taken as a file name and not created: "/a/b/f" makes "/a" and
    // "/a/b". To have the last name created too, end the path in "/".
    size_t lSlash = lPath.rfind('/');
    if (lSlash == std::string::npos) return true;
    std::string lDir = lPath.substr(0, lSlash);
    if (lDir.empty() || KDirectoryExist(lDir.c_str())) return true;
    for (size_t lPos = lDir.find('/', 1); lPos != std::string::npos; lPos = lDir.find('/', lPos + 1)) {
        // The result is ignored because mkdir also fails for levels that already exist; the stat
        // at the end decides. The search starts at 1 to step over the root's slash.
        mkdir(lDir.substr(0, lPos).c_str(), 0777);
    }
    mkdir(lDir.c_str(), 0777);
    struct stat lStat;
    return stat(lDir.c_str(), &lStat) == 0 && S_ISDIR(lStat.st_mode);
}

KString KGetCurrentDirectory() { return ToK(CurrentDirectory()); }

void KGetCurrentDirectory(KString& pDirectory) { pDirectory = ToK(CurrentDirectory()); }

KString KGetCurrentDirectoryWithHostName() {
    bool lOk = false;
    std::string lHost = HostName(lOk);
    // The form is "host:/dir", with "?" for a host name that cannot be had; Drive reads the part
    // up to the colon as the drive.
    return ToK((lOk ? lHost : std::string("?")) + ":" + CurrentDirectory());
}

// Reads one line ended by "\n", "\r" or "\r\n" and keeps the ending. Null means the input ended
// before any character; a last line without an ending is still returned.
char* KFgets(char* pBuffer, int pSize, FILE* pFile) {
    if (!pBuffer || pSize <= 0 || !pFile) return nullptr;
    int lCount = 0;
    int lMax = pSize - 1;
    bool lEnded = false;
    while (lCount < lMax) {
        int lChar = getc(pFile);
        if (lChar == EOF) {
            lEnded = true;
            break;
        }
        pBuffer[lCount++] = static_cast<char>(lChar);
        if (lChar == '\n') break;
        if (lChar == '\r') {
            int lNext = getc(pFile);
            // A "\n" that no longer fits is pushed back: with pSize 3, "a\r\n" gives "a\r", and
            // the next call returns "\n" alone.
            if (lNext == '\n' && lCount < lMax) {
                pBuffer[lCount++] = '\n';
            } else if (lNext != EOF) {
                ungetc(lNext, pFile);
            }
            break;
        }
    }
    if (lEnded && lCount == 0) return nullptr;
    pBuffer[lCount] = 0;
    return pBuffer;
}

int GetFileSize(char const*) { return 0; }

int GetFileLastDate(char const*) { return 0; }

KString GetFileSizeString(char const*, bool pNumberOnly) {
    char lText[32];
    snprintf(lText, sizeof(lText), pNumberOnly ? "%d" : "%d bytes", 0);
    return KString(lText);
}

KString GetFileLastDateString(char const*) { return KString(""); }

namespace {

unsigned int WriteTempPath(unsigned int pSize, char* pBuffer, char const* pDefault) {
    if (!pBuffer) return 0;
    char const* lEnv = getenv("TMPDIR");
    std::string lPath;
    if (lEnv) {
        lPath = lEnv;
        if (lPath.empty() || lPath.back() != '/') lPath += '/';
    } else {
        lPath = pDefault;
    }
    // The terminating zero needs a byte as well: "/tmp/" has 5 characters and needs pSize 6. When
    // it does not fit, 0 is returned and the buffer is left untouched.
    if (lPath.size() >= pSize) return 0;
    memcpy(pBuffer, lPath.c_str(), lPath.size() + 1);
    return static_cast<unsigned int>(lPath.size());
}

KString MakeTempFile(char const* pDirectory, char const* pPrefix, char const* pSuffix) {
    char const* lPrefix = pPrefix ? pPrefix : "";
    char const* lSuffix = pSuffix ? pSuffix : "";
    // The name must stay inside the directory.
    if (strpbrk(lPrefix, "/\\") || strpbrk(lSuffix, "/\\")) return ErrorString();
    std::string lDir;
    if (pDirectory && *pDirectory) {
        lDir = pDirectory;
    } else {
        char const* lEnv = getenv("TMPDIR");
        lDir = lEnv && *lEnv ? lEnv : "/tmp";
    }
    if (lDir.back() != '/') lDir += '/';
    // mkstemps replaces the six X's, which must stand directly before the suffix whose length it
    // is given.
    std::string lTemplate = lDir + lPrefix + "XXXXXX" + lSuffix;
    // A writable copy, because the final name is written into the template itself.
    std::vector<char> lName(lTemplate.begin(), lTemplate.end());
    lName.push_back(0);
    int lFd = mkstemps(lName.data(), static_cast<int>(strlen(lSuffix)));
    if (lFd < 0) return ErrorString();
    // Only the descriptor is closed. The empty file stays and keeps the name taken, so removing it
    // is up to the caller.
    close(lFd);
    return KString(lName.data());
}

}  // namespace

unsigned int GetTempPath(unsigned int pSize, char* pBuffer) { return WriteTempPath(pSize, pBuffer, "/tmp/"); }

// TMPDIR comes first here too; only the fallback differs from GetTempPath.
unsigned int GetDevPath(unsigned int pSize, char* pBuffer) { return WriteTempPath(pSize, pBuffer, "/"); }

KString GetTempName(char const* pDirectory, char const* pPrefix) { return MakeTempFile(pDirectory, pPrefix, nullptr); }

KString GetTempNameWithSuffix(char const* pDirectory, char const* pPrefix, char const* pSuffix) {
    return MakeTempFile(pDirectory, pPrefix, pSuffix);
}
