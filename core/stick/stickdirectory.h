#pragma once

// The folder on the stick that the setups and the start script go into, opened through every
// folder on the way, and what is checked of its entries before it changes.

#include "core/stick/stickcheck.h"
#include "platform/folder.h"
#include "platform/result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The stick directory below the stick root: "Installation/autoinstall" on a stick that holds an
// installation image (a file "Installation/autoinstall/AutoRun.cmd"), else "autorun".
QString stickDirectoryPath(const QString &stickRoot);

// Opens the stick directory (stickPath below stickRoot, which ends in "/") through every folder
// on the way, making a missing last one. Every folder on the way must be a real one, for a link,
// junction or other reparse point would lead the clean-up to files elsewhere. The folders stay
// open as long as the chain lives: all that is written goes through the last, which is the one
// checked. The failure is the text of the "warning" box that tells why it cannot be used.
Result<host::FolderChain> openStickDirectory(const QString &stickRoot, const QString &stickPath);

// The chosen setup that is itself the file its copy would replace in the stick directory (found
// by identity: another name, a hard link), or nullptr. Its copy would destroy it.
const SetupFile *setupOnItsOwnPlace(const std::vector<SetupFile> &setups, const host::Folder &stickDirectory);

// The path of the entry of the stick directory that is a folder where a file is to be written (a
// setup's copy, the start script or its new copy); nullopt when there is none. No file replaces a
// folder, so the write would fail only after the clean-up.
std::optional<QString> folderInTheWay(const host::Folder &stickDirectory, const std::vector<SetupFile> &setups);

// The entries the clean-up removes: all but "autorun.cmd", which the new script replaces, and
// the chosen setups themselves, by identity, whatever name or link they were chosen through.
// Subdirectories, hidden and system files are not listed, and a subdirectory does not go.
QStringList entriesToClean(const host::Folder &stickDirectory, const std::vector<SetupFile> &setups);

// Whether the stick can take the setups and the script; the failure is the line the "copy error"
// box adds to its first sentence. The room counts what goes before anything is written: the
// clean-up's entries and the entries the copies replace. A stick that tells nothing of itself is
// not refused: a copy that fails still says so.
Result<> stickHasRoom(const host::Folder &stickDirectory, const std::vector<SetupFile> &setups,
                      const QStringList &cleaned, const QByteArray &script);
