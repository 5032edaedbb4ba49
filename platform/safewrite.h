#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file at path with bytes, all or nothing: they are written beside it, flushed
// to the medium and renamed over it; on failure the old file stays whole. Where the folder
// takes no new file but the file itself may be written, the bytes are written over it in
// place instead: not all or nothing, but the only way left to save them. Returns the reason
// of a failure, or an empty string.
QString replaceFile(const QString &path, const QByteArray &bytes);
