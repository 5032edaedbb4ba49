#pragma once

// Bytes as text, every one of them. Qt 5's QString::fromLatin1(const QByteArray &), its
// fromUtf8 and fromLocal8Bit, QLatin1String(const QByteArray &) and the QString operators
// that take a QByteArray stop at the first NUL byte; Qt 6's take the whole array. The Windows
// program is built with Qt 5 and the Linux one with Qt 6, so bytes become text here, with
// their length, and both programs read alike.

#include <QByteArray>
#include <QString>

inline QString latin1Text(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.constData(), bytes.size());
}
inline QString utf8Text(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes.constData(), bytes.size());
}
inline QString local8BitText(const QByteArray &bytes)
{
    return QString::fromLocal8Bit(bytes.constData(), bytes.size());
}
