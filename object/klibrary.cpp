/*
 * Opens shared libraries by path, keeps their handles in one process-wide cache, and scans
 * directories for library files to initialise or to name. KDlOpen fills the cache; loading,
 * initialising and symbol lookup by path all pass through it, so a path opened twice gives the
 * same handle without a second dlopen. The two directory functions share one scan and differ in
 * the visitor they hand to it. Object_LibraryGetProc stands apart: it opens its library outside
 * the cache.
 */
#include "object/klibrary.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>

#include "kernel/containers/kcharptrset.h"
#include "kernel/strings/kstring.h"
#include "object/kprogress.h"

namespace {

// Path to handle of every library KDlOpen opened; lives to the end of the process.
KCharPtrSet& LibraryCache() {
    static KCharPtrSet* sCache = new KCharPtrSet(20);
    return *sCache;
}

KString JoinPath(char const* pDirectory, char const* pName) {
    KString lPath(pDirectory);
    lPath += "/";
    lPath += pName;
    return lPath;
}

// Follows links: a link to a library counts as the library.
bool IsRegularFile(char const* pPath) {
    struct stat lInfo;
    return stat(pPath, &lInfo) == 0 && S_ISREG(lInfo.st_mode);
}

// Calls pVisit(name, path) for every library file of the directory in the
// order the system lists them, until it answers false. False when the
// directory cannot be opened.
template <class F>
bool ForEachLibraryFile(char const* pDirectory, F pVisit) {
    if (!pDirectory) return false;
    DIR* lDir = opendir(pDirectory);
    if (!lDir) return false;
    while (dirent* lEntry = readdir(lDir)) {
        if (!Object_IsLibraryFileName(lEntry->d_name)) continue;
        KString lPath = JoinPath(pDirectory, lEntry->d_name);
        // A directory can carry a library's name too, so the name test alone is not enough.
        if (!IsRegularFile(lPath)) continue;
        // Leaves the loop rather than the function, so that the directory is still closed below.
        if (!pVisit(lEntry->d_name, lPath)) break;
    }
    closedir(lDir);
    return true;
}

}  // namespace

bool Object_IsLibraryFileName(char const* pName) {
    if (!pName) return false;
    size_t lLen = strlen(pName);
    // Strip numeric version parts from the end: "libx.so.1.2" -> "libx.so".
    for (;;) {
        // Each round drops one version part: "libx.so.1.2" has length 11, then 9, then 7, where
        // the last character is no digit and the loop ends.
        size_t lDigits = 0;
        while (lDigits < lLen && pName[lLen - 1 - lDigits] >= '0' && pName[lLen - 1 - lDigits] <= '9') ++lDigits;
        // The test for a name made of digits alone must come before the look at the character in
        // front of them: there is none.
        if (lDigits == 0 || lDigits == lLen || pName[lLen - 1 - lDigits] != '.') break;
        lLen -= lDigits + 1;
    }
    return lLen > 3 && memcmp(pName + lLen - 3, ".so", 3) == 0;
}

void* KDlOpen(char const* pPath) {
    if (!pPath) return nullptr;
    KCharPtrSet& lCache = LibraryCache();
    if (void* lCached = reinterpret_cast<void*>(lCache.Get(pPath))) return lCached;
    void* lHandle = dlopen(pPath, RTLD_LAZY);
    // A failure is not cached, so a later call for the same path tries again.
    if (lHandle) lCache.Add(pPath, reinterpret_cast<uintptr_t>(lHandle));
    return lHandle;
}

int Object_LibraryLoad(char const* pPath) { return KDlOpen(pPath) ? 0 : 1; }

int Object_LibraryInit(char const* pPath, IError* pError) {
    void* lInit = Object_LibraryGetProcAddress(pPath, "LIBRARY_INIT");
    if (!lInit) return 1;
    return reinterpret_cast<KLibraryInitFunction>(lInit)(pError);
}

void* Object_LibraryGetProcAddress(char const* pPath, char const* pSymbol) {
    if (!pSymbol) return nullptr;
    void* lHandle = KDlOpen(pPath);
    return lHandle ? dlsym(lHandle, pSymbol) : nullptr;
}

int Object_LibraryFree(char const* pPath) {
    if (!pPath) return 1;
    KCharPtrSet& lCache = LibraryCache();
    void* lHandle = reinterpret_cast<void*>(lCache.Get(pPath));
    if (!lHandle) return 1;
    // Forgotten before it is closed, so the cache never holds a closed handle.
    lCache.Remove(pPath);
    dlclose(lHandle);
    return 0;
}

KString Object_LibraryInitMessage(char const* pName) {
    KString lMessage("Initialization... (");
    lMessage += pName ? pName : "";
    lMessage += ")";
    return lMessage;
}

int Object_GetLoadedLibraryCount() { return LibraryCache().GetCount(); }

int Object_LibrariesInit(char const* pDirectory, IError* pError) {
    bool lFailed = false;
    bool lOpened = ForEachLibraryFile(pDirectory, [&](char const* pName, KString const& pPath) {
        if (IProgress* lProgress = KGetGlobalProgress())
            lProgress->SetProgressInfo(Object_LibraryInitMessage(pName), "Please wait!", 0);
        // A failure does not stop the scan. A library without the entry also answers 1 and so
        // counts as failed, while other nonzero results do not.
        if (Object_LibraryInit(pPath, pError) == 1) lFailed = true;
        return true;
    });
    return (!lOpened || lFailed) ? 1 : 0;
}

char const* Object_LibraryGet(char const* pDirectory, int pIndex, IError*) {
    static KString sLibraryName;
    if (pIndex < 0) return nullptr;
    int lSeen = 0;
    bool lFound = false;
    ForEachLibraryFile(pDirectory, [&](char const* pName, KString const&) {
        // With pIndex 2 the files seen as 0 and 1 are passed over and the third one is taken.
        if (lSeen++ < pIndex) return true;
        sLibraryName = pName;
        lFound = true;
        return false;
    });
    return lFound ? sLibraryName.ToChars() : nullptr;
}

void* Object_LibraryGetProc(char const* pDirectory, char const* pLibrary, char const* pSymbol) {
    if (!pDirectory || !pLibrary || !pSymbol) return nullptr;
    // The library is named within the directory; a "/" would reach outside it.
    if (strchr(pLibrary, '/')) return nullptr;
    KString lPath = JoinPath(pDirectory, pLibrary);
    // "foo" becomes "foo.so", while "foo.so.1" is left as it is.
    if (!strstr(pLibrary, ".so")) lPath += ".so";
    void* lHandle = dlopen(lPath, RTLD_LAZY);
    return lHandle ? dlsym(lHandle, pSymbol) : nullptr;
}
