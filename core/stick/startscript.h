#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The start script "autorun.cmd" that runs the setups on the target PC and restarts it.
// The names are those of the tool, framework and firmware setups and, when chosen, the
// add-on. Returns the script's bytes (ASCII, which every OEM code page reads alike; CR LF),
// or an empty array with problem set, naming the file and the reason, when a name cannot be
// called reliably by cmd.exe.
QByteArray startScript(const QStringList &setupFileNames, QString *problem);
