// INI-style settings file: "[Section]" lines, "key = value" lines and ";"
// comments; section and key names compare without regard to case.
//
// In file mode every call reads or rewrites the file itself. In virtual mode
// the whole file is loaded into nested name sets at construction and written
// back, sorted and without comments, at destruction when a Set succeeded.
//
// A rewrite goes through a new temporary file in the same directory that
// then replaces the settings file in one rename, so a failed write leaves
// the old file as it was and is reported by Set's result.
#pragma once

#include "kernel/strings/kstring.h"

class KCharPtrSet;

class KConfigFile {
public:
    // Longest line the format holds, line end excluded.
    static const int kMaxLineLength = 4095;

    // In the configuration directory; a name beginning with "@" is put
    // behind the host name ("<dir>/<host>.<name without @>").
    KConfigFile(char const* pName, bool pVirtualMode);
    // The same in a given directory, always in file mode.
    KConfigFile(char const* pName, char const* pDirectory);
    ~KConfigFile();

    KConfigFile(KConfigFile const&) = delete;
    KConfigFile& operator=(KConfigFile const&) = delete;

    // The value text, or the fallback when the key is missing (null when the
    // fallback is null). In file mode the result lives in the object until
    // the next Get.
    char const* Get(char const* pSection, char const* pKey, char const* pFallback);
    // False when the file cannot be rewritten, or when the text could not be
    // read back as given: a line end in any part, ";" in the section, key or
    // value, "=" in the key, "]" in the section, both "[" and "]" in the key
    // line, or a key line longer than kMaxLineLength.
    bool Set(char const* pSection, char const* pKey, char const* pValue, char const* pComment);
    // True when the key exists; otherwise the result of Set.
    bool GetOrSet(char const* pSection, char const* pKey, char const* pValue, char const* pComment);
    // File mode: the file becomes empty. Virtual mode: forgets every section.
    bool ClearFile();

    // The virtual-mode steps on a set of section name -> key set, where each
    // key set maps key name -> owned value text (a malloc'd copy).
    bool VirtualFileLoad(KCharPtrSet* pSections);
    bool VirtualFileDump(KCharPtrSet* pSections);
    void VirtualFileClear(KCharPtrSet* pSections);
    char const* VirtualFileGet(KCharPtrSet* pSections, char const* pSection, char const* pKey,
                               char const* pFallback);
    bool VirtualFileSet(KCharPtrSet* pSections, char const* pSection, char const* pKey, char const* pValue);

    char const* GetFilePath() const { return mFilePath; }
    char const* GetBackupPath() const { return mBackupPath; }
    bool IsVirtual() const { return mSections != nullptr; }
    bool IsChanged() const { return mChanged; }

    // Whether a Set of these texts would read back unchanged (see Set).
    static bool IsStorable(char const* pSection, char const* pKey, char const* pValue, char const* pComment);

private:
    void BuildPaths(char const* pDirectory, char const* pName);

    KString mFilePath;
    KString mBackupPath;
    char mValue[kMaxLineLength + 1];
    KCharPtrSet* mSections;
    bool mChanged;
};
