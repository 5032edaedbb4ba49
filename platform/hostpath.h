#pragma once

#include "platform/host.h"

#include <QDir>
#include <QString>

// The Qt side of the two kinds of path (platform/host.h): a Windows path is named in a box or
// the run's log as Windows names it; only a local path is opened, by Qt's file classes.

// Text the program holds as a Windows path, and a Windows path as the text that names it.
inline host::WindowsPath windowsPath(const QString &text)
{
    return host::WindowsPath(text.toStdString());
}
inline QString windowsText(const host::WindowsPath &path)
{
    return QString::fromStdString(path.text());
}

// A local path as Qt's file classes open it.
inline QString hostPath(const host::LocalPath &localPath)
{
    return QString::fromStdString(localPath.text());
}

// A fixed Windows path as a path Qt's file classes can open on this host.
inline QString hostPath(const host::WindowsPath &path)
{
    return hostPath(host::localPath(path));
}

// True when the local path is a symbolic link, a junction or any other reparse point.
inline bool isLink(const QString &localPath)
{
    return host::isLink(QDir::cleanPath(localPath).toStdString());
}
