#pragma once

#include <QByteArray>
#include <QString>

namespace host {
class Folder;
}

// Replaces the file at path with bytes, all or nothing: they are written beside it, flushed
// to the medium and renamed over it; on failure the old file stays whole. Where the folder
// takes no new file but the file itself may be written, the bytes are written over it in
// place instead: the file is first extended to the new size, so that a medium without room
// fails before any old byte is overwritten, and only then written and cut to length. Returns
// the reason of a failure in words, or an empty string.
QString replaceFile(const QString &path, const QByteArray &bytes);

// What the new content's file is named while it is written beside the file it replaces: the
// file's name with this added.
inline constexpr char ReplacementSuffix[] = ".new";

// Replaces the entry name of an opened folder the same way, all or nothing, through the folder
// itself: the new file is written as name + ReplacementSuffix beside it and renamed over it.
QString replaceFile(const host::Folder &folder, const QString &name, const QByteArray &bytes);
