#pragma once

// Reading the stick back: cheap and counterfeit sticks accept a write and a flush, then
// return other bytes (worn flash, or less capacity than they claim, so that later data
// overwrites earlier data).

#include "core/stick/stickcopy.h"
#include "core/stick/stickfeedback.h"
#include "platform/folder.h"

#include <QList>
#include <QString>

#include <optional>

namespace core {

// Reads every written file back from the medium through the stick directory they were written
// into (by name, never through a link), telling feedback how far it is, and compares it with what
// was written. The path of the first file that differs or cannot be read; nullopt when all match.
std::optional<QString> firstDamagedFile(const platform::Folder &stickDirectory, const QList<WrittenFile> &files,
                                        const StickFeedback &feedback);

} // namespace core
