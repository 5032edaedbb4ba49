#pragma once

#include "platform/folder.h"
#include "platform/result.h"

#include <string>

namespace platform {

// Replaces the entry name of folder with bytes through the folder, never through a link, all or
// nothing where the folder takes a new file: as replaceFile, a link of that name goes, the bytes
// are written beside it, flushed to the medium and renamed over it; on failure the old file stays
// whole. A file there that this user may not write is kept, as Windows keeps a read-only file
// from being replaced. Where the folder takes no new file but the file itself may be written, the
// bytes are written over it in place instead, opened within the folder and never through a link:
// the file is first extended to the new size, so that a medium without room fails before any old
// byte is overwritten, and only then written and cut to length; a failure after that may leave it
// half written. For the installed options: a user without administrator rights may be allowed to
// write that file in a folder where no new file may be made.
Result<> replaceOrOverwriteFile(const Folder &folder, const std::string &name, const std::string &bytes);

} // namespace platform
