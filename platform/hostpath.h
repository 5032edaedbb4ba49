#pragma once

#include "host.h"

#include <QString>

// A fixed Windows path as a path Qt's file classes can open on this host.
inline QString hostPath(const QString &windowsPath)
{
    return QString::fromStdString(host::localPath(windowsPath.toStdString()));
}
