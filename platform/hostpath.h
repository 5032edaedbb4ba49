#pragma once

#include "platform/host.h"

#include <QString>

// The Qt side of the two kinds of path (platform/host.h): a Windows path is named in a box or
// the run's log as Windows names it; only a local path is opened, by Qt's file classes.

// Text the program holds as a Windows path, and a Windows path as the text that names it.
inline platform::WindowsPath windowsPath(const QString &text)
{
    return platform::WindowsPath(text.toStdString());
}
inline QString windowsText(const platform::WindowsPath &path)
{
    return QString::fromStdString(path.text());
}

// A local path as Qt's file classes open it.
inline QString hostPath(const platform::LocalPath &localPath)
{
    return QString::fromStdString(localPath.text());
}

// A fixed Windows path as a path Qt's file classes can open on this host.
inline QString hostPath(const platform::WindowsPath &path)
{
    return hostPath(platform::localPath(path));
}
