#include "tests/support/filebytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

void writeBytes(const QString &path, qint64 size, char fill)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    if (size > (qint64(64) << 20))
        QVERIFY(file.resize(size));
    else
        QVERIFY(file.write(QByteArray(size, fill)) == size);
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
