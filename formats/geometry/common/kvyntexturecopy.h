// The texture copy the geometry writers share: a map's file placed beside
// the file written, so that the two travel together.
#pragma once

#include "kernel/strings/kstring.h"

namespace vynsdk_400 {

// Copies the file pPath into the directory of pWrittenFile under its own
// name; a file already standing under that name is kept. Only a regular
// file is copied, and a copy cut short never stands under the texture's
// name. False, with a warning appended to pMessage, when pPath cannot be
// read or the copy cannot be written.
bool KVynCopyTextureBeside(char const* pPath, char const* pWrittenFile, KString& pMessage);

}  // namespace vynsdk_400
