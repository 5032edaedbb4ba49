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

namespace core {

// The stick directory below the stick root: "Installation/autoinstall" on a stick that holds an
// installation image (a file "Installation/autoinstall/AutoRun.cmd"), else "autorun".
QString stickDirectoryPath(const QString &stickRoot);

// Opens the stick directory (stickPath below stickRoot, which ends in "/") through every folder
// on the way, making a missing last one. Every folder on the way must be a real one, for a link,
// junction or other reparse point would lead the clean-up to files elsewhere. The folders stay
// open as long as the chain lives: all that is written goes through the last, which is the one
// checked. The failure is the text of the "warning" box that tells why it cannot be used.
Result<platform::FolderChain> openStickDirectory(const QString &stickRoot, const QString &stickPath);

// The chosen setup that is itself the file its copy would replace in the stick directory (found
// by identity: another name, a hard link), or nullptr. Its copy would destroy it.
const SetupFile *setupOnItsOwnPlace(const std::vector<SetupFile> &setups, const platform::Folder &stickDirectory);

// The chosen setup that is the stick's old start script (found by identity: through a link or a
// hard link elsewhere), or nullptr. The script goes first in the clean-up, so the setup could not
// be copied; kept instead, it would call what the clean-up removed once a copy failed.
const SetupFile *setupThatIsTheStartScript(const std::vector<SetupFile> &setups,
                                           const platform::Folder &stickDirectory);

// The path of the entry of the stick directory that is a folder where a file is to be written (a
// setup's copy, the start script or its new copy), found in its listing under any name Windows
// takes for that file's and named as the file is; nullopt when there is none. No file replaces
// a folder, so the write would fail only after the clean-up.
std::optional<QString> folderInTheWay(const platform::Folder &stickDirectory, const std::vector<SetupFile> &setups);

// The entries that go before the stick is written, in the order they go: first the old start
// script (any entry Windows takes for "autorun.cmd"), so that from the first removal on the stick
// calls no setup it may no longer hold; then every file and link a listing shows (no hidden or
// system entry; a subdirectory stays) and every entry of a name a copy or the script is written
// under, hidden or not. The chosen setups themselves stay, found by identity, whatever name or
// link they were chosen through, but for the old script, which always goes (a setup that is
// the script is refused before, see setupThatIsTheStartScript).
QStringList entriesThatGo(const platform::Folder &stickDirectory, const std::vector<SetupFile> &setups);

// Whether every one of going can be removed now, told before the stick changes; the failure is
// the text of the "warning" box for the first that cannot (a read-only medium, a file another
// program holds open, one being deleted). A read-only file can: it goes as "del /f" removes it.
Result<> entriesCanGo(const platform::Folder &stickDirectory, const QStringList &going);

// Removes going in order, read-only files as "del /f" does. Stops at the first that does not go
// (one another program opened since it was checked); the failure is the text of the "copy error"
// box, which says whether the stick changed.
Result<> emptyStickDirectory(const platform::Folder &stickDirectory, const QStringList &going);

// Whether the stick can take the setups and the script; the failure is the line the "copy error"
// box adds to its first sentence. The room counts what goes before anything is written (see
// entriesThatGo), each entry that a removal would free: one that cannot go has stopped the
// creation before. A stick that tells nothing of itself is not refused: a copy that fails still
// says so.
Result<> stickHasRoom(const platform::Folder &stickDirectory, const std::vector<SetupFile> &setups,
                      const QStringList &going, const QByteArray &script);

} // namespace core
