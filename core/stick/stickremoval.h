#pragma once

// What the user chooses to remove from the stick to make room for the setups.

#include "platform/result.h"

#include <QString>

namespace core {

// Removes the file or link chosen (its path as the chooser gave it, not resolved) from the stick
// below stickRoot (which ends in "/"), as "del /f" removes it: read-only or not, a link itself
// and never what it leads to. It is reached through the stick's folders opened from the root,
// never through a link on the way, so a chooser's path cannot lead the removal elsewhere on the
// PC. A path outside the stick is refused. The failure is the text of the box that tells why.
Result<> removeFromStick(const QString &stickRoot, const QString &chosen);

} // namespace core
