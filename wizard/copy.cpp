// Copying one setup onto the stick in large blocks.

#include "CSetupDialog.h"
#include "host.h"
#include "checksum.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// One buffer for every block of every copy: copies never overlap, since they run on the
// GUI thread and "Create Stick..." is disabled while one runs.
constexpr qint64 BlockSize = 5242880;
char copyBuffer[BlockSize];

bool failed(QString *problem, const QString &text)
{
    if (problem)
        *problem = text;
    return false;
}

QString cannotRead(const QString &source, const QString &reason)
{
    return QStringLiteral("setup %1 cannot be read: %2. Please check the file and try again.")
        .arg(QDir::toNativeSeparators(source), reason);
}

} // namespace

bool CSetupDialog::copyFile(const QString &source, const QString &destination, QString *problem)
{
    // Only a source that names no file (a row never chosen reads "---") is left out; a setup
    // that exists but cannot be read would leave a stick that calls a missing file.
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.exists())
        return true;
    // A named pipe would hold the open until some writer comes, a device would be read forever
    // or give nothing: only a file is a setup.
    if (!sourceInfo.isFile())
        return failed(problem, cannotRead(source, QStringLiteral("it is not a file")));
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return failed(problem, cannotRead(source, in.errorString()));
    const qint64 size = sourceInfo.size();
    QFile out(destination);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failed(problem, QStringLiteral("%1 cannot be created on the stick: %2. "
                                              "Please check that the stick is not write-protected.")
                                   .arg(QDir::toNativeSeparators(destination), out.errorString()));

    qint64 written = 0;
    bool readFailed = false;
    // The bytes as read from the source: the read-back at the end of the creation compares
    // the copy with them.
    Checksum sourceHash;
    while (!in.atEnd()) {
        const qint64 read = in.read(copyBuffer, BlockSize);
        if (read <= 0) {
            readFailed = true; // ends the copy rather than trying the same read again
            break;
        }
        sourceHash.addData(copyBuffer, read);
        written += qMax<qint64>(0, out.write(copyBuffer, read));
        copiedBytes += read;
        showProgress();
        QCoreApplication::processEvents();
    }
    // The stick may be pulled as soon as the user is told it is ready: the data must be on it.
    const bool onMedium = host::flushToMedium(out.handle());
    out.close();
    if (readFailed || size > written || !onMedium) {
        out.remove();
        return failed(problem, readFailed ? cannotRead(source, in.errorString())
                                          : QStringLiteral("destination stick is full. Please remove some files."));
    }
    writtenFiles << WrittenFile{destination, written, sourceHash.result()};
    return true;
}
