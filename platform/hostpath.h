#pragma once

#include "platform/host.h"

#include <QDir>
#include <QString>

// A fixed Windows path as a path Qt's file classes can open on this host.
inline QString hostPath(const QString &windowsPath)
{
    return QString::fromStdString(host::localPath(windowsPath.toStdString()));
}

// True when the local path is a symbolic link, a junction or any other reparse point.
inline bool isLink(const QString &localPath)
{
    return host::isLink(QDir::cleanPath(localPath).toStdString());
}
