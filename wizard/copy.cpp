// Copying one setup onto the stick in large blocks.

#include "wizard/CSetupDialog.h"
#include "platform/folder.h"
#include "platform/host.h"
#include "wizard/checksum.h"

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
    const QFileInfo target(destination);
    return copyFile(source, host::Folder(target.absolutePath().toStdString()), target.fileName(), problem);
}

bool CSetupDialog::copyFile(const QString &source, const host::Folder &folder, const QString &name, QString *problem)
{
    // Only a row never chosen names no source; a chosen setup that is gone, or exists but
    // cannot be read, would leave a stick that calls a missing file.
    if (!isChosen(source))
        return true;
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.exists())
        return failed(problem, cannotRead(source, QStringLiteral("it is not there any more")));
    // A named pipe would hold the open until some writer comes, a device would be read forever
    // or give nothing: only a file is a setup.
    if (!sourceInfo.isFile())
        return failed(problem, cannotRead(source, QStringLiteral("it is not a file")));
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return failed(problem, cannotRead(source, in.errorString()));
    const qint64 size = in.size(); // of the file as opened
    const QString destination = QString::fromStdString(folder.path()) + QLatin1Char('/') + name;
    const std::string entry = name.toStdString();
    QFile out;
    const int descriptor = folder.createFile(entry);
    if (descriptor < 0 || !out.open(descriptor, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle))
        return failed(problem, QStringLiteral("%1 cannot be created on the stick: %2. "
                                              "Please check that the stick is not write-protected.")
                                   .arg(QDir::toNativeSeparators(destination), QString::fromStdString(folder.lastError())));

    qint64 copied = 0;
    qint64 written = 0;
    bool readFailed = false;
    bool changed = false; // the source shrank or grew while it was copied
    // The bytes as read from the source: the read-back at the end of the creation compares
    // the copy with them.
    Checksum sourceHash;
    while (copied < size) {
        const qint64 read = in.read(copyBuffer, qMin(BlockSize, size - copied));
        if (read <= 0) {
            // ends the copy rather than trying the same read again
            (read < 0 ? readFailed : changed) = true;
            break;
        }
        copied += read;
        sourceHash.addData(copyBuffer, read);
        written += qMax<qint64>(0, out.write(copyBuffer, read));
        copiedBytes += read;
        showProgress();
        QCoreApplication::processEvents();
    }
    if (!readFailed && !changed) {
        const qint64 beyond = in.read(copyBuffer, 1);
        readFailed = beyond < 0;
        changed = beyond > 0;
    }
    // The stick may be pulled as soon as the user is told it is ready: the data must be on it.
    const bool onMedium = host::flushToMedium(out.handle());
    out.close();
    if (readFailed || changed || written < copied || !onMedium) {
        folder.removeFile(entry);
        return failed(problem, readFailed ? cannotRead(source, in.errorString())
                               : changed  ? cannotRead(source, QStringLiteral("it changed while it was copied"))
                                          : QStringLiteral("destination stick is full. Please remove some files."));
    }
    writtenFiles << WrittenFile{destination, written, sourceHash.result()};
    return true;
}
