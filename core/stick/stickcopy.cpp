// Copying one setup onto the stick in large blocks.

#include "core/stick/stickcopy.h"
#include "core/stick/checksum.h"
#include "platform/failuretext.h"
#include "platform/host.h"
#include "platform/wholewrite.h"

#include <QDir>
#include <QFile>

namespace core {

namespace {

// One buffer for every block of every copy: copies never overlap, since they run on the
// GUI thread and "Create Stick..." is disabled while one runs.
constexpr qint64 BlockSize = 5242880;
char copyBuffer[BlockSize];

} // namespace

QString copyNotCreatedText(const QString &destination, const QString &reason)
{
    return QStringLiteral("%1 cannot be created on the stick: %2. Please check that the stick is not write-protected.")
        .arg(QDir::toNativeSeparators(destination), reason);
}

Result<WrittenFile> copySetup(SetupFile &setup, const platform::Folder &folder, const QString &name,
                              const std::function<void(qint64 bytes)> &blockCopied)
{
    QFile &in = *setup.file;
    const qint64 size = setup.stamp.size; // of the file as opened
    const QString destination = QString::fromStdString(folder.path()) + QLatin1Char('/') + name;
    const std::string entry = name.toStdString();
    QFile out;
    const Result<int> descriptor = folder.createFile(entry);
    if (!descriptor
        || !out.open(*descriptor, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle))
        return failureOf(
            copyNotCreatedText(destination, descriptor ? out.errorString() : reasonText(descriptor.failure())));

    qint64 copied = 0;
    qint64 written = 0;
    bool readFailed = false;
    bool changed = false; // the source shrank, grew or was written while it was copied
    QString writeError;   // why the stick took fewer bytes than were written, in the system's words
    // The bytes as read from the source: the read-back at the end of the creation compares
    // the copy with them.
    Checksum sourceHash;
    const auto writeSome = [&out](const char *rest, std::size_t left) { return out.write(rest, qint64(left)); };
    while (copied < size) {
        const qint64 read = in.read(copyBuffer, qMin(BlockSize, size - copied));
        if (read <= 0) {
            // ends the copy rather than trying the same read again
            (read < 0 ? readFailed : changed) = true;
            break;
        }
        copied += read;
        sourceHash.addData(copyBuffer, read);
        // Written whole, or up to the error that stopped it (a full stick, a file too large, a
        // failing medium): the one told.
        const qint64 taken = qint64(platform::writeWhole(copyBuffer, std::size_t(read), writeSome));
        written += taken;
        if (taken < read && writeError.isEmpty())
            writeError = out.errorString();
        blockCopied(read);
    }
    if (!readFailed && !changed) {
        const qint64 beyond = in.read(copyBuffer, 1);
        readFailed = beyond < 0;
        changed = beyond > 0;
    }
    // Written in place with its size kept, or its time set back: the change time still tells.
    const auto now = platform::stampOf(in.handle());
    changed = changed || !now || *now != setup.stamp;
    // The stick may be pulled as soon as the user is told it is ready: the data must be on it.
    const bool onMedium = written == copied && bool(platform::flushToMedium(out.handle()));
    out.close();
    if (readFailed || changed || written < copied || !onMedium) {
        (void)folder.removeFile(entry);
        setup.foundFaulty = readFailed || changed;
        const QString why = !writeError.isEmpty() ? QStringLiteral("%1 could not be written to the stick: %2.").arg(name, writeError)
                            : written < copied    ? QStringLiteral("the stick took fewer bytes of %1 than were written.").arg(name)
                                                  : QStringLiteral("%1 could not be written through to the stick.").arg(name);
        return failureOf(readFailed ? setupUnreadableText(setup.path, in.errorString())
                         : changed  ? setupUnreadableText(setup.path, QStringLiteral("it changed while it was copied"))
                                    : stickFullText() + QLatin1Char('\n') + why);
    }
    return WrittenFile{destination, written, sourceHash.result()};
}

} // namespace core
