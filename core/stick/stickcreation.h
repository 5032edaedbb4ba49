#pragma once

// Writing an installation stick: the setups and the start script that runs them.

#include "core/stick/stickfeedback.h"

#include <QString>
#include <QStringList>

namespace core {

// The stick root of the folder the user chose: the folder with one "/" appended unless it ends
// in one.
QString stickRootOf(const QString &chosenFolder);

// How a stick creation ended: Ready once the user was told the stick is ready to use; NotReady
// when it was left unwritten or unfinished, which the user has been told where a box says so.
enum class StickOutcome { Ready, NotReady };

// Writes the setups at setupPaths (tool, framework, firmware and, when chosen, the add-on; an
// empty path for a row never chosen, which is called by a placeholder and not copied) and the
// start script that runs them into the stick directory below stickRoot (see stickRootOf). The
// setups are opened and the names, the stick directory, its room and that every entry to go can
// go checked first: nothing on the stick changes while a check fails. Then the stick directory is
// emptied, its old start script first, the setups copied and the script written, and everything
// read back from the medium. Every end but Ready leaves no start script on a stick that changed.
StickOutcome createStick(const QString &stickRoot, const QStringList &setupPaths, const StickFeedback &feedback);

} // namespace core
