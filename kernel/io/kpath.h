// Path texts, files and directories: taking paths apart and putting them
// together, cleaning and relating them, copying files, creating and removing
// directories, the temporary directory and temporary names.
//
// Paths use "/" as separator; most functions also accept "\". Results are
// owned KString values; texts of any length are handled (no fixed buffers).
// A null path argument gives the error string (reads as empty, IsOK false)
// unless a function states otherwise.
#pragma once

#include <cstdio>

#include "kernel/strings/kstring.h"

// Path texts.
KString MakeFullPath(char const* pDirectory, char const* pPath);
KString KCleanPath(char const* pPath);
// As KCleanPath, but a ".." above the root of an absolute path is dropped,
// as the system resolves it ("/../etc" is "/etc"), where KCleanPath gives up.
KString KCleanPathStoppingAtRoot(char const* pPath);
KString KFullPath(char const* pPath);
// As KFullPath, a ".." above the root dropped as in KCleanPathStoppingAtRoot.
KString KFullPathStoppingAtRoot(char const* pPath);
bool GetIsRelativePath(char const* pPath);
KString ExtractFileName(char const* pPath, bool pWithExtension = true);
KString ExtractFileExtension(char const* pPath);
KString ChangeFileExtension(char const* pPath, char const* pExtension);
KString ExtractDirectory(char const* pPath);
KString ExtractDirectoryFromFilePath(char const* pPath);
// pIndex -1: as ExtractDirectory; n >= 0: the component after the (n+1)-th
// separator; the error string when there are not enough separators.
KString ExtractParentDirectory(char const* pPath, int pIndex);
KString ExtractDrive(char const* pPath);
KString ExtractFilePathNoDrive(char const* pPath);
// Replaces every "/" and "\" of pPath by a terminator and stores a pointer to
// the text after each, at most pCapacity of them. Returns the number of
// separators less one; a result >= pCapacity means the array was too small
// (the pointers past pCapacity were not stored).
int SplitDirs(KString& pPath, char** pParts, int pCapacity);
KString GetRelativePath(char const* pFrom, char const* pTo);
KString GetRelativeFilePath(char const* pBase, char const* pFile);
// pOut receives the path moved from below pFromRoot to below pToRoot's
// directory (true), or the path unchanged (false). Nothing is touched when
// an argument is null or one of the texts is empty.
bool KTranslateSubPath(KString& pOut, char const* pPath, char const* pFromRoot, char const* pToRoot);
void GetNameAndIndex(KString const& pName, KString& pBase, int& pIndex);
bool TestFileExtension(char const* pPath, char const* pExtension);
bool IsPathHidden(char const* pPath);

// Files and directories.
// True for a path that opens for reading and is not a directory.
bool FileExist(char const* pPath);
bool FileIsReadOnly(char const* pPath);
// Copies the whole file; true when every byte (possibly none) was copied.
bool KCopyFile(char const* pTo, char const* pFrom);
bool KDirectoryExist(char const* pPath);
// Both return true on FAILURE; callers rely on it.
bool KDirectoryRename(char const* pFrom, char const* pTo);
// Never follows a symbolic link: links inside the tree are unlinked, their
// targets are left alone.
bool KDirectoryRemove(char const* pPath, bool pRecursive);
// Creates the missing directories before the path's last "/"; true when that
// directory exists afterwards (or the path has no "/").
bool KEnsureDirectoryExistance(char const* pPath);
KString KGetCurrentDirectory();
void KGetCurrentDirectory(KString& pDirectory);
KString KGetCurrentDirectoryWithHostName();
// One line of at most pSize-1 characters; a line ends after "\n", "\r\n" or
// a lone "\r". Null when pSize <= 0 or at end of file before any character.
char* KFgets(char* pBuffer, int pSize, FILE* pFile);
// These report nothing about the file.
int GetFileSize(char const* pPath);
int GetFileLastDate(char const* pPath);
KString GetFileSizeString(char const* pPath, bool pNumberOnly);
KString GetFileLastDateString(char const* pPath);

// Temporary directory and names.
// TMPDIR with a trailing "/", else "/tmp/"; 0 (nothing written) when the
// text would not fit with its terminator.
unsigned int GetTempPath(unsigned int pSize, char* pBuffer);
// As GetTempPath, but "/" without TMPDIR.
unsigned int GetDevPath(unsigned int pSize, char* pBuffer);
// A new, unique, owner-only empty file in the directory (the temporary
// directory when null or empty) whose name begins with the prefix; the file
// is created atomically, so nobody else can claim the name first. The caller
// removes it. The error string when it cannot be made or the prefix holds a
// separator.
KString GetTempName(char const* pDirectory, char const* pPrefix);
// The same with a fixed ending (".tif"), created atomically as well.
KString GetTempNameWithSuffix(char const* pDirectory, char const* pPrefix, char const* pSuffix);
