#pragma once

// The differences between Qt 6 (the Linux program) and Qt 5.15 (the Windows program) that
// matter here; nothing else in the code asks for the Qt version.

#include <QGuiApplication>

// The forms place their widgets at fixed pixel positions. Qt 6 scales them with the screen's
// DPI; Qt 5 does so only when asked, before the application object exists, and by default
// rounds 150 % up to 200 %. Both toolkits then scale alike.
inline void scaleWithScreenDpi()
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
#endif
}
