#pragma once

#include <QStringList>

// What a folder holds, sorted, hidden entries included, links not followed: "path:size" for a
// file, "path/" for a folder, "path@" for a link; paths relative to the folder.
QStringList fileTree(const QString &folder);
