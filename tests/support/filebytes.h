#pragma once

#include <QByteArray>
#include <QString>

// Writes a file of size bytes of fill, making its folder; one of more than 64 MiB is made sparse,
// all zeros. A failure fails the test.
void writeBytes(const QString &path, qint64 size, char fill = 'x');

// The bytes of the file at path, or "<missing>" when it cannot be read.
QByteArray contents(const QString &path);
