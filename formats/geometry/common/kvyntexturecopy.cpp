/*
 * Decides which texture files may be read and copies them beside a written file. Reset resolves
 * the folder trees, Open resolves a path and finds the tree holding it, and OpenBelow walks down
 * from that tree to a descriptor, which Copy reads into a temporary file that it then renames.
 * Refused paths collect in the object until AppendRefusedWarning prints and clears them, so that
 * call belongs after the last copy of a batch. Resolved trees are remembered until the next Reset.
 */
#include "formats/geometry/common/kvyntexturecopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "kernel/io/kpath.h"

namespace vynsdk_400 {

namespace {

size_t const kCopyBlock = 1 << 16;

// The path with every link followed and every "." and ".." taken away;
// empty when some part of it does not exist.
std::string Resolved(char const* pPath) {
    if (!pPath || !*pPath) return std::string();
    // Given a null buffer, realpath allocates the result itself, so it has to be freed here once
    // copied.
    char* lReal = realpath(pPath, nullptr);
    if (!lReal) return std::string();
    std::string lResult(lReal);
    free(lReal);
    return lResult;
}

// The folder a file name stands in: "/" for a file at the top, "." for a
// bare name.
std::string FolderOf(char const* pFile) {
    std::string const lFile = pFile ? pFile : "";
    KString const lDirectory = ExtractDirectoryFromFilePath(lFile.c_str());
    if (lDirectory.IsOK() && !lDirectory.IsEmpty()) return lDirectory.ToChars();
    if (!lFile.empty() && lFile[0] == '/') return "/";
    return ".";
}

// The part of pPath below pTree, without its leading separator; false when
// pPath is not strictly below pTree. Both are resolved paths.
bool PartBelow(std::string const& pPath, std::string const& pTree, std::string& pPart) {
    // The root needs its own case: its text already ends in the separator, so the general test
    // below would look for a second one at index 1 and refuse "/tmp/a.png".
    if (pTree == "/") {
        if (pPath.size() < 2 || pPath[0] != '/') return false;
        pPart = pPath.substr(1);
        return true;
    }
    // The separator test keeps out siblings that share a prefix. With the tree "/out",
    // "/output/a.png" matches four characters but has 'p' at index 4, while "/out/a.png" passes
    // and leaves "a.png".
    if (pPath.size() <= pTree.size() + 1 || pPath.compare(0, pTree.size(), pTree) != 0 ||
        pPath[pTree.size()] != '/')
        return false;
    pPart = pPath.substr(pTree.size() + 1);
    return true;
}

// Opens pPart below the tree one name at a time, never through a link: a
// link met now was put there after the path was resolved.
KVynTextureCopy::EAdmission OpenBelow(std::string const& pTree, std::string const& pPart, int& pDescriptor) {
    pDescriptor = -1;
    int lAt = open(pTree.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lAt < 0) return KVynTextureCopy::eMissing;
    size_t lStart = 0;
    for (;;) {
        // For "maps/wood.png" the first round opens "maps" as a folder and moves lStart to 5, and
        // the second opens "wood.png" as the file.
        size_t const lSlash = pPart.find('/', lStart);
        bool const lLast = lSlash == std::string::npos;
        std::string const lName = pPart.substr(lStart, lLast ? std::string::npos : lSlash - lStart);
        // O_NOFOLLOW guards only the last name of a path, hence one name per call. O_NONBLOCK
        // keeps the open from hanging on a named pipe, whose type is only seen afterwards.
        int const lFlags = lLast ? O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC
                                 : O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int const lNext = lName.empty() ? -1 : openat(lAt, lName.c_str(), lFlags);
        // Saved before close, which may overwrite errno.
        int const lError = errno;
        close(lAt);
        if (lNext < 0) {
            // A link refused by O_NOFOLLOW shows up as ELOOP, or as ENOTDIR where a folder was
            // asked for. A plain file standing where a folder should be gives ENOTDIR too and so
            // also counts as outside.
            return lError == ELOOP || lError == ENOTDIR ? KVynTextureCopy::eOutside : KVynTextureCopy::eMissing;
        }
        if (lLast) {
            struct stat lStat;
            // Asked of the open descriptor and not of the name, so the answer concerns the very
            // file that will be read. Folders, pipes and devices end as eMissing.
            if (fstat(lNext, &lStat) != 0 || !S_ISREG(lStat.st_mode)) {
                close(lNext);
                return KVynTextureCopy::eMissing;
            }
            pDescriptor = lNext;
            return KVynTextureCopy::eAdmitted;
        }
        // The folder just opened becomes the new starting point; the previous one is already
        // closed, so on success only the file's descriptor is left open.
        lAt = lNext;
        lStart = lSlash + 1;
    }
}

// One hook shared by all KVynTextureCopy objects.
void (*gReadHook)(char const*) = nullptr;

}  // namespace

void KVynTextureCopy::SetReadHook(void (*pHook)(char const*)) { gReadHook = pHook; }

void KVynTextureCopy::BeforeRead(char const* pPath) {
    if (gReadHook) gReadHook(pPath);
}

KVynTextureCopy::KVynTextureCopy(char const* pWrittenFile, char const* pSourceFile) {
    Reset(pWrittenFile, pSourceFile);
}

void KVynTextureCopy::Reset(char const* pWrittenFile, char const* pSourceFile) {
    mWrittenFile = pWrittenFile ? pWrittenFile : "";
    mTrees.clear();
    mOwnTrees.clear();
    mRefusedCount = 0;
    mFirstRefused.clear();
    mRefusedTrees.clear();
    // The test for an empty name matters: FolderOf would turn it into ".", and the working
    // directory would become an admitted tree. A folder that does not exist yet gives an empty
    // tree and stays so until the next Reset.
    mWrittenTree = pWrittenFile && *pWrittenFile ? Resolved(FolderOf(pWrittenFile).c_str()) : std::string();
    mSourceTree = pSourceFile && *pSourceFile ? Resolved(FolderOf(pSourceFile).c_str()) : std::string();
    if (!mWrittenTree.empty()) mTrees.push_back(mWrittenTree);
    if (!mSourceTree.empty() && mSourceTree != mWrittenTree) mTrees.push_back(mSourceTree);
}

std::string const& KVynTextureCopy::OwnTree(char const* pTree) const {
    if (!pTree || !*pTree) return mSourceTree;
    // Resolved as it stands now, once per tree for the whole write.
    auto lKnown = mOwnTrees.find(pTree);
    // A tree that cannot be resolved is remembered as an empty string, so it is not tried again.
    // References into the map survive later insertions, so the one returned holds until Reset
    // clears it.
    if (lKnown == mOwnTrees.end()) lKnown = mOwnTrees.emplace(pTree, Resolved(pTree)).first;
    return lKnown->second;
}

KVynTextureCopy::EAdmission KVynTextureCopy::Open(char const* pPath, char const* pTree, int& pDescriptor) const {
    pDescriptor = -1;
    std::string const lPath = Resolved(pPath);
    if (lPath.empty()) return eMissing;
    std::string lPart;
    for (std::string const* lTree : {&mWrittenTree, &OwnTree(pTree)}) {
        // An empty tree must be skipped and not compared: PartBelow would find its empty text at
        // the start of every absolute path and admit the whole file system.
        if (lTree->empty()) continue;
        // The first tree that contains the path decides. If opening fails there, the other tree is
        // not tried.
        if (PartBelow(lPath, *lTree, lPart)) return OpenBelow(*lTree, lPart, pDescriptor);
        // The tree's folder itself is no file.
        if (lPath == *lTree) return eMissing;
    }
    return eOutside;
}

KVynTextureCopy::EAdmission KVynTextureCopy::Check(char const* pPath, char const* pTree) const {
    int lDescriptor = -1;
    // The answer holds only for this moment, since the file is closed again. Code that goes on to
    // read needs Open and its descriptor.
    EAdmission const lAdmission = Open(pPath, pTree, lDescriptor);
    if (lDescriptor >= 0) close(lDescriptor);
    return lAdmission;
}

void KVynTextureCopy::CountRefused(char const* pPath, char const* pTree) {
    if (mRefusedCount++ == 0) mFirstRefused = pPath ? pPath : "";
    std::string const& lTree = OwnTree(pTree);
    // The written file's tree is named by the warning anyway, so storing it here would print it
    // twice.
    if (lTree.empty() || lTree == mWrittenTree) return;
    for (std::string const& lKnown : mRefusedTrees)
        if (lKnown == lTree) return;
    mRefusedTrees.push_back(lTree);
}

void KVynTextureCopy::AppendRefusedWarning(KString& pMessage, char const* pWhat, char const* pDone,
                                           char const* pEnd) {
    // Without refusals nothing is appended, so this may be called after any batch.
    if (mRefusedCount == 0) return;
    pMessage += pWhat ? pWhat : "";
    std::vector<std::string const*> lTrees;
    if (!mWrittenTree.empty()) lTrees.push_back(&mWrittenTree);
    for (std::string const& lTree : mRefusedTrees) lTrees.push_back(&lTree);
    pMessage += lTrees.size() > 1 ? " outside the folder trees of " : " outside the folder tree of ";
    // When the written file's folder could not be resolved, it is named as the caller gave it,
    // ahead of the other trees.
    if (mWrittenTree.empty()) {
        pMessage += "\"";
        pMessage += FolderOf(mWrittenFile.c_str()).c_str();
        pMessage += "\"";
        if (!lTrees.empty()) pMessage += " and ";
    }
    for (size_t i = 0; i < lTrees.size(); ++i) {
        if (i) pMessage += " and ";
        pMessage += "\"";
        pMessage += lTrees[i]->c_str();
        pMessage += "\"";
    }
    pMessage += " ";
    pMessage += pDone ? pDone : "";
    pMessage += ": ";
    pMessage += KString(mRefusedCount);
    pMessage += " (the first \"";
    pMessage += mFirstRefused.c_str();
    pMessage += "\")";
    pMessage += pEnd ? pEnd : "";
    // Cleared only now, because lTrees points into mRefusedTrees while the line is built.
    mRefusedCount = 0;
    mFirstRefused.clear();
    mRefusedTrees.clear();
}

bool KVynTextureCopy::Copy(char const* pPath, char const* pTree, KString& pMessage) {
    KString const lName = ExtractFileName(pPath ? pPath : "", true);
    std::string const lFolder = FolderOf(mWrittenFile.c_str());
    KString const lTarget = MakeFullPath(lFolder.c_str(), lName);
    auto lUnableToLocate = [&]() {
        pMessage += "Unable to locate texture file \"";
        pMessage += pPath ? pPath : "";
        pMessage += "\".\n";
        return false;
    };
    auto lErrorWriting = [&]() {
        pMessage += "Error writing texture file \"";
        pMessage += lTarget;
        pMessage += "\".\n";
        return false;
    };
    if (!pPath || !*pPath || lName.IsEmpty()) return lUnableToLocate();

    // A file already there is kept, and the source is not even looked at.
    struct stat lStat;
    // lstat does not follow links, so even a link that leads nowhere counts as a file already
    // there and is left alone.
    if (lstat(lTarget, &lStat) == 0) return true;
    int lSource = -1;
    EAdmission const lAdmission = Open(pPath, pTree, lSource);
    // No message line here: the refusal is only counted, and it is reported when
    // AppendRefusedWarning is called.
    if (lAdmission == eOutside) {
        CountRefused(pPath, pTree);
        return false;
    }
    if (lAdmission != eAdmitted) return lUnableToLocate();
    BeforeRead(pPath);

    // Copied under a temporary name beside the target, renamed when whole.
    KString lPrefix(".");
    lPrefix += lName;
    lPrefix += "~";
    // The temporary file shares the target's folder so that the rename stays within one file
    // system and puts the finished copy in place in one step. For "wood.png" the prefix is
    // ".wood.png~".
    KString const lTemp = GetTempNameWithSuffix(lFolder.c_str(), lPrefix, ".tmp");
    FILE* lOut = lTemp.IsOK() && !lTemp.IsEmpty() ? std::fopen(lTemp, "wb") : nullptr;
    if (!lOut) {
        close(lSource);
        if (lTemp.IsOK() && !lTemp.IsEmpty()) std::remove(lTemp);
        return lErrorWriting();
    }
    std::vector<char> lBlock(kCopyBlock);
    bool lCopied = true;
    for (;;) {
        ssize_t const lRead = read(lSource, lBlock.data(), lBlock.size());
        // A read interrupted by a signal has moved no data and is simply repeated.
        if (lRead < 0 && errno == EINTR) continue;
        if (lRead < 0) {
            lCopied = false;
            break;
        }
        if (lRead == 0) break;
        if (std::fwrite(lBlock.data(), 1, static_cast<size_t>(lRead), lOut) != static_cast<size_t>(lRead)) {
            lCopied = false;
            break;
        }
    }
    close(lSource);
    // fclose writes out what is still buffered, so a full disk may show only here. Its result must
    // be known before the rename.
    if (std::fclose(lOut) != 0) lCopied = false;
    if (lCopied) {
        // The permissions a newly created file would have had.
        mode_t const lMask = umask(0);
        // umask can only be read by setting it, so the old value is put back at once.
        umask(lMask);
        // With a mask of 022 this gives 0644.
        chmod(lTemp, 0666 & ~lMask);
        lCopied = std::rename(lTemp, lTarget) == 0;
    }
    if (!lCopied) {
        // Covers a failed read, write, close or rename, so no partial file is left behind.
        std::remove(lTemp);
        return lErrorWriting();
    }
    return true;
}

bool KVynCopyTextureBeside(char const* pPath, char const* pWrittenFile, KString& pMessage,
                           char const* pSourceFile, char const* pTree) {
    // A fresh object for each call, so a refusal is reported right below with a count of 1.
    KVynTextureCopy lCopy(pWrittenFile, pSourceFile);
    bool const lCopied = lCopy.Copy(pPath, pTree, pMessage);
    lCopy.AppendRefusedWarning(pMessage, "Texture files", "not copied, kept as references", ".\n");
    return lCopied;
}

}  // namespace vynsdk_400
