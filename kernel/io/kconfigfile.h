// INI-style settings file: "[Section]" lines, "key = value" lines and ";"
// comments; section and key names compare without regard to case.
//
// In file mode every call reads or rewrites the file itself. In virtual mode
// the whole file is loaded into nested name sets at construction and written
// back, sorted and without comments, at destruction when a Set succeeded.
//
// A rewrite is built whole in memory, written to a new temporary file in
// the same directory (created exclusively, so no planted link is followed)
// and renamed over the settings file, keeping its permissions: a failed
// write leaves the old file as it was and is reported by the result.
// A settings file that is a symbolic link or has several hard links is
// written through in place instead, so the link and the other names keep
// seeing the settings; such a write is not atomic.
#pragma once

#include "kernel/strings/kstring.h"

class KCharPtrSet;
struct KConfigFileHeld;

class KConfigFile {
public:
    // Longest line the format holds, line end excluded.
    static const int kMaxLineLength = 4095;

    // In the configuration directory; a name beginning with "@" is put
    // behind the host name ("<dir>/<host>.<name without @>").
    KConfigFile(char const* pName, bool pVirtualMode);
    // The same in a given directory, always in file mode.
    KConfigFile(char const* pName, char const* pDirectory);
    // Writes changes that Save did not write (virtual mode's, or Sets held
    // in file mode) as a last resort whose failure nobody can be told of:
    // callers that care call Save and read its result.
    ~KConfigFile();

    KConfigFile(KConfigFile const&) = delete;
    KConfigFile& operator=(KConfigFile const&) = delete;

    // The value text, or the fallback when the key is missing (null when the
    // fallback is null). In file mode the result lives in the object until
    // the next Get.
    char const* Get(char const* pSection, char const* pKey, char const* pFallback);
    // False when the file cannot be rewritten (while changes are held: never
    // for that reason, Save tells), or when the text could not be
    // read back as given: a line end in any part, ";" in the section, key or
    // value, "=" in the key, "]" in the section, both "[" and "]" in the key
    // line, or a key line longer than kMaxLineLength.
    bool Set(char const* pSection, char const* pKey, char const* pValue, char const* pComment);
    // True when the key exists; otherwise the result of Set.
    bool GetOrSet(char const* pSection, char const* pKey, char const* pValue, char const* pComment);
    // File mode: the file becomes empty (changes held are dropped). Virtual
    // mode: forgets every section.
    bool ClearFile();

    // File mode: from now on Set only records the change (Get sees it) until
    // Save writes every change recorded in one rewrite, with the result that
    // the same Sets one by one would have left. Virtual mode always holds.
    void HoldChanges();
    bool IsHolding() const { return mHeld != nullptr || mSections != nullptr; }
    // Writes what is held: the recorded Sets in file mode, the sections when
    // changed in virtual mode. True when nothing was held or the file was
    // written; on failure the file is as it was and the changes stay held.
    bool Save();
    bool HasUnsavedChanges() const;
    // File mode: Save, then Sets write the file one by one again. False when
    // Save failed (the changes stay held, and so does holding). Virtual
    // mode: Save.
    bool WriteThrough();
    // Forgets what Save has not written: nothing is written at destruction.
    void DiscardChanges();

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
    bool Rewrite(KConfigFileHeld const& pChanges);

    KString mFilePath;
    KString mBackupPath;
    char mValue[kMaxLineLength + 1];
    KCharPtrSet* mSections;
    KConfigFileHeld* mHeld;  // file mode after HoldChanges, else null
    bool mChanged;
};
