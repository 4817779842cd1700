#include "formats/geometry/common/kvyntexturecopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "kernel/io/kpath.h"

namespace vynsdk_400 {

namespace {

size_t const kCopyBlock = 1 << 16;

}  // namespace

bool KVynCopyTextureBeside(char const* pPath, char const* pWrittenFile, KString& pMessage) {
    KString const lName = ExtractFileName(pPath ? pPath : "", true);
    KString const lDirectory = ExtractDirectoryFromFilePath(pWrittenFile ? pWrittenFile : "");
    bool const lHasDirectory = lDirectory.IsOK() && !lDirectory.IsEmpty();
    KString const lTarget = lHasDirectory ? MakeFullPath(lDirectory, lName) : KString(lName);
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
    struct stat lStat;
    if (lstat(lTarget, &lStat) == 0) return true;

    // Opening without blocking means a FIFO or device under that name is
    // never waited on.
    int const lSource = open(pPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (lSource < 0) return lUnableToLocate();
    if (fstat(lSource, &lStat) != 0 || !S_ISREG(lStat.st_mode)) {
        close(lSource);
        return lUnableToLocate();
    }
    // Copied under a temporary name beside the target, renamed when whole.
    KString lPrefix(".");
    lPrefix += lName;
    lPrefix += "~";
    KString const lTemp = GetTempNameWithSuffix(lHasDirectory ? lDirectory.ToChars() : ".", lPrefix, ".tmp");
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
    if (std::fclose(lOut) != 0) lCopied = false;
    if (lCopied) {
        // The permissions a newly created file would have had.
        mode_t const lMask = umask(0);
        umask(lMask);
        chmod(lTemp, 0666 & ~lMask);
        lCopied = std::rename(lTemp, lTarget) == 0;
    }
    if (!lCopied) {
        std::remove(lTemp);
        return lErrorWriting();
    }
    return true;
}

}  // namespace vynsdk_400
