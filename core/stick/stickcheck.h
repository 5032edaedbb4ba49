#pragma once

// What is checked before a stick is changed: every chosen setup opened as a file, and the
// stick's room and file system against what will be written.

#include "platform/host.h"

#include <QFile>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

// False for "---", the text a source's label keeps while nothing was chosen for it.
inline bool isChosenSource(const QString &source) { return source != QLatin1String("---"); }

// The first sentence of the "copy error" box for a stick that cannot take the setups; the
// reason follows on a line of its own.
inline QString stickFullText() { return QStringLiteral("destination stick is full. Please remove some files."); }

// Why the setup at path cannot be read, as the "copy error" box says it.
QString setupUnreadableText(const QString &path, const QString &reason);

// A chosen setup, opened once before the stick changes and copied from what was opened, so that
// the file checked is the file copied. A row never chosen ("---") is not opened and counts 0.
class SetupFile
{
public:
    explicit SetupFile(const QString &chosen);

    bool isChosen() const;
    bool isOpen() const { return file != nullptr; }
    // The absolute path of a chosen setup; "---" for a row never chosen.
    QString path;
    // The last component of the chosen path: the copy's name on the stick and the name the
    // start script calls.
    QString name;
    // The file opened for reading; none when it is not open.
    std::unique_ptr<QFile> file;
    // The file as it was opened: its size is what the copy takes, and the copy is the setup only
    // while the stamp stays the same.
    host::FileStamp stamp;
    // Why a chosen setup did not open, in words.
    QString problem;
};

// A file as it will be on the stick: its name and size.
using StickFile = QPair<QString, qint64>;

// Why the stick cannot take files (each name once), as the line the "copy error" box adds to its
// first sentence; an empty string when it can. room is what the stick has free for them, counting
// what the clean-up frees; every file takes whole clusters. A FAT file system (fileSystem as
// Windows names it: "FAT", "FAT32") holds no file of 4 GiB or more, whatever the room.
QString whyStickCannotTake(const QList<StickFile> &files, qint64 room, qint64 clusterBytes, const QString &fileSystem);
