/*
 * Finds where a take file really lies and supplies a bottom file whose Open overrides accept only
 * read modes. KVynRealDirectoryOf turns a file's path into a root directory, and
 * KVynConfinedTakeFilePath joins a stored name to such a root and checks the resolved path against
 * it. Both answer failure with an empty string, and an empty root makes the second fail too, so
 * the two can be chained without a test between them.
 */
#include "nativeio/reader/kvyntakefile.h"

#include <sys/stat.h>

#include <cstdlib>

#include "kernel/io/kchainedfile.h"

namespace vynsdk_400 {

namespace {

class KVynReadOnlyFile : public KChainedFile {
public:
    KVynReadOnlyFile() : KChainedFile(0, nullptr, KChainedFile::kClosed, false) {}
    bool Open(KString const& pPath, kFileMode pMode, bool pText) override {
        return pMode == kFileRead && KChainedFile::Open(pPath, pMode, pText);
    }
    bool Open(KString const& pPath, KString const& pModeText) override {
        return pModeText == "rb" && KChainedFile::Open(pPath, pModeText);
    }
    using KChainedFile::Open;
};

bool IsSeparator(char pChar) { return pChar == '/' || pChar == '\\'; }

}  // namespace

KChainedFile* KVynReadOnlyProject::NewBottomFile() { return new KVynReadOnlyFile; }

std::string KVynRealDirectoryOf(char const* pFilePath) {
    if (!pFilePath || !*pFilePath) return std::string();
    char* lReal = realpath(pFilePath, nullptr);
    if (!lReal) return std::string();
    std::string lPath(lReal);
    free(lReal);
    size_t lSlash = lPath.rfind('/');
    if (lSlash == std::string::npos) return std::string();
    // For "/a" the slash is at 0, and cutting there would give an empty path, which means failure
    // to callers.
    return lSlash == 0 ? std::string("/") : lPath.substr(0, lSlash);
}

std::string KVynConfinedTakeFilePath(std::string const& pRoot, char const* pName) {
    std::string lName(pName ? pName : "");
    if (lName.empty() || pRoot.empty() || IsSeparator(lName[0])) return std::string();
    // A drive letter is as absolute as a leading separator.
    if (lName.size() >= 2 && lName[1] == ':') return std::string();
    size_t lStart = 0;
    // Runs one step past the end so the last component is checked too. "a\..\b" fails on its
    // middle part, while a name such as "..a" passes.
    for (size_t i = 0; i <= lName.size(); ++i) {
        if (i < lName.size() && !IsSeparator(lName[i])) continue;
        if (lName.compare(lStart, i - lStart, "..") == 0 && i - lStart == 2) return std::string();
        if (i < lName.size()) lName[i] = '/';
        lStart = i + 1;
    }
    std::string lJoined = pRoot + "/" + lName;
    char* lReal = realpath(lJoined.c_str(), nullptr);
    if (!lReal) return std::string();
    std::string lResult(lReal);
    free(lReal);
    // The closing slash keeps a root "/data/set" from matching "/data/set2/x".
    std::string lPrefix = pRoot == "/" ? pRoot : pRoot + "/";
    if (lResult.compare(0, lPrefix.size(), lPrefix) != 0 || lResult.size() == lPrefix.size()) return std::string();
    struct stat lStat;
    if (stat(lResult.c_str(), &lStat) != 0 || !S_ISREG(lStat.st_mode)) return std::string();
    return lResult;
}

}  // namespace vynsdk_400
