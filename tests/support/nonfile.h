#pragma once

#include <QString>

// Puts at path, with the folders above it, what stands where a file is expected and is none:
// "folder", "fifo" (a named pipe: an open that waits for a writer would hang the program) or
// "device" (a link to /dev/zero, whose reads never end). False when it cannot be made.
bool makeNonFile(const QString &kind, const QString &path);
