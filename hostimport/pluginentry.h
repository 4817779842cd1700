// The plug-in's entry points (initializePlugin and uninitializePlugin,
// declared by the host in vesk/mfnplugin.h), the search for the plug-in's
// own directory, and the table of the 26 commands it registers.
//
// The directory becomes the kernel's master and configuration directory,
// where the settings file and the log file live. It is the first directory
// of VESK_PLUG_IN_PATH (";"-separated; relative entries taken from the
// current directory) that the user may write and that holds a file named
// "vynvesk*.so" (any letter case). Without one, a private directory of the
// user: "$HOME/.vynvesk/", or "vynvesk-<uid>/" in $TMPDIR (or /tmp) when
// HOME is unusable; created with mode 0700 and refused when it is a link,
// owned by another user or writable by group or others. A refused one is
// replaced by a new unique private directory in $TMPDIR (or /tmp), and the
// host is warned.
#pragma once

#include "kernel/strings/kstring.h"
#include "vesk/mfnplugin.h"

namespace vynsdk_400 {

// The plug-in's directory with a trailing "/", or the private fallback.
KString DetermineMasterDirectory();
// Whether the effective user may create files in the directory (write and
// search bits of the owner, group or others class the user falls in).
bool IsDirWritable(KString& pPath);
// The private per-user directory with a trailing "/"; pWarning receives why
// the usual one was refused (empty otherwise). Empty when none could be had.
KString PrivateFallbackDirectory(KString& pWarning);
// True when the path is a directory (not a link) of the effective user that
// neither group nor others may write.
bool IsPrivateDirectory(char const* pPath, KString& pWhy);

// The commands in registration order.
struct VynVeskCommandEntry {
    char const* mName;
    MCreatorFunction mCreator;
};
int GetVynVeskCommandCount();
VynVeskCommandEntry const& GetVynVeskCommand(int pIndex);

}  // namespace vynsdk_400
