#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QString>

// Replaces the file at path with bytes, all or nothing where its folder takes a new file: they
// are written beside it, flushed to the medium and renamed over it; on failure the old file
// stays whole. Where the folder takes no new file but the file itself may be written, the bytes
// are written over it in place instead: the file is first extended to the new size, so that a
// medium without room fails before any old byte is overwritten, and only then written and cut
// to length; a failure after that may leave it half written. For the installed options: a user
// without administrator rights may be allowed to write that file in a folder where no new file
// may be made. A file of a folder that was opened and checked is replaced all or nothing with
// platform::replaceFile (platform/folder.h).
Result<> replaceOrOverwriteFile(const QString &path, const QByteArray &bytes);
