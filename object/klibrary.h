// Loadable libraries: shared libraries opened by path and cached, the scan
// of a directory that initialises each library through its "LIBRARY_INIT"
// entry, and symbol lookup in such libraries.
//
// Loading a library runs its code, so the scan takes only files that are
// named as libraries (see Object_IsLibraryFileName), and freeing closes only
// libraries this cache opened. The functions answering int return 0 for
// success and 1 for failure.
#pragma once

#include "kernel/strings/kstring.h"

// Error object handed through to a library's "LIBRARY_INIT"; its members are
// the library's business.
class IError;

// The entry every loadable library may export (extern "C").
typedef int (*KLibraryInitFunction)(IError* pError);

// The cached handle of the path, else opens it (lazy binding) and caches a
// successful handle. Null when it cannot be opened.
void* KDlOpen(char const* pPath);
// 0 when the library opens, else 1.
int Object_LibraryLoad(char const* pPath);
// Opens the library and calls its "LIBRARY_INIT" with pError; the entry's
// result, or 1 when the library cannot be opened or has no such entry.
int Object_LibraryInit(char const* pPath, IError* pError);
// Address of the symbol in the (cached) library; null when either is missing.
void* Object_LibraryGetProcAddress(char const* pPath, char const* pSymbol);
// Closes a library that KDlOpen opened under this path and forgets it: 0.
// A path the cache does not hold is never opened here: 1.
int Object_LibraryFree(char const* pPath);
// Initialises every library file of the directory, in directory order,
// reporting each through the global progress reporter. 1 when the directory
// cannot be opened or an initialisation returned 1, else 0.
int Object_LibrariesInit(char const* pDirectory, IError* pError);
// Name of the n-th library file (from 0, directory order) of the directory;
// null when the directory cannot be opened or holds fewer. The text is kept
// until the next call.
char const* Object_LibraryGet(char const* pDirectory, int pIndex, IError* pError);
// Opens pDirectory "/" pLibrary (".so" appended when the name holds no
// ".so") outside the cache, never closed, and returns the symbol's address.
// Null when the library name holds a "/", the library cannot be opened or the
// symbol is missing.
void* Object_LibraryGetProc(char const* pDirectory, char const* pLibrary, char const* pSymbol);

// True for a name that ends in ".so", or in ".so" followed by numeric version
// parts (".so.1", ".so.1.2"), after at least one character.
bool Object_IsLibraryFileName(char const* pName);
// The progress text the scan reports for one library file:
// "Initialization... (" name ")".
KString Object_LibraryInitMessage(char const* pName);
// Number of libraries the cache holds open.
int Object_GetLoadedLibraryCount();
