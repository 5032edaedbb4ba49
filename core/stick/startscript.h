#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace core {

// The name the start script is written under in the stick directory.
inline constexpr char StartScriptName[] = "autorun.cmd";

// The name the start script calls for the setup at path: its file name, or for a row never
// chosen its NeverChosenName (core/stick/neverchosen.h).
QString calledName(const QString &path);

// The start script "autorun.cmd" that runs the setups on the target PC and restarts it.
// The names are those of the tool, framework and firmware setups and, when chosen, the
// add-on. Its bytes (ASCII, which every OEM code page reads alike; CR LF); the failure names
// the file and the reason when a name cannot be called reliably by cmd.exe.
Result<QByteArray> startScript(const QStringList &setupFileNames);

} // namespace core
