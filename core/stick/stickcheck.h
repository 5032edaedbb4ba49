#pragma once

// What is checked of the setups before a stick is changed: every chosen setup opened as a file,
// their names, and the stick's room and file system against what will be written.

#include "platform/host.h"
#include "platform/result.h"

#include <QFile>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace core {

// The first sentence of the "copy error" box for a stick that cannot take the setups; the
// reason follows on a line of its own.
inline QString stickFullText() { return QStringLiteral("destination stick is full. Please remove some files."); }

// Why the setup at path cannot be read, as the "copy error" box says it.
QString setupUnreadableText(const QString &path, const QString &reason);

// A chosen setup, opened once before the stick changes and copied from what was opened, so that
// the file checked is the file copied. A row never chosen has an empty path, opens nothing and
// counts 0.
class SetupFile
{
public:
    // Opens the setup at path; an empty path gives the setup of a row never chosen. The failure
    // is the "copy error" box's text for a setup that cannot be read.
    static Result<SetupFile> open(const QString &path);

    bool isChosen() const { return file != nullptr; }
    // The absolute path of a chosen setup; empty for a row never chosen.
    QString path;
    // The last component of the chosen path: the copy's name on the stick.
    QString name;
    // The file opened for reading; none for a row never chosen.
    std::unique_ptr<QFile> file;
    // The file as it was opened: its size is what the copy takes, and the copy is the setup only
    // while the stamp stays the same.
    platform::FileStamp stamp;
    // Set by a copy that found the setup unreadable or changed since it was opened: a fault of
    // the source, which no room on the stick mends.
    bool foundFaulty = false;
};

// The Windows spelling of a file name: Windows compares names ignoring case and drops trailing
// dots and spaces.
QString windowsSpelling(QString name);

// The name that two different setups (paths, empty for a row never chosen) share as Windows
// spells names; nullopt when none do. The stick, as Windows, would keep only the later copy and
// call it twice.
std::optional<QString> sharedName(const QStringList &setupPaths);

// A file as it will be on the stick: its name and size.
using StickFile = QPair<QString, qint64>;

// Whether the stick can take files (each name once); the failure is the line the "copy error"
// box adds to its first sentence. room is what the stick has free for them, counting what the
// clean-up frees; every file takes whole clusters. A FAT file system (fileSystem as Windows names
// it: "FAT", "FAT32") holds no file of 4 GiB or more, whatever the room.
Result<> stickCanTake(const QList<StickFile> &files, qint64 room, qint64 clusterBytes, const QString &fileSystem);

} // namespace core
