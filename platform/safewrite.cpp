#include "platform/safewrite.h"
#include "platform/failuretext.h"
#include "platform/host.h"
#include "platform/wholewrite.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Writes bytes whole at the file's position, through the loop every writer shares.
bool writeAll(QFileDevice &file, const char *data, qint64 size)
{
    const auto writeSome = [&file](const char *rest, std::size_t left) { return file.write(rest, qint64(left)); };
    return platform::writeWhole(data, std::size_t(size), writeSome) == std::size_t(size);
}

Failure writeFailure(const QFileDevice &file)
{
    return failureOf(file.error() == QFileDevice::NoError ? QStringLiteral("The medium took fewer bytes than were written.")
                                                          : file.errorString());
}

// Overwrites an existing file and cuts it to the new size. Unbuffered and with every count
// checked, as the atomic way, so that no write error hides in a buffer. The room for the new
// content is taken first, with zeros after the old end, and made sure on the medium: when it
// cannot be had, the file is cut back to its old length with every old byte in place.
Result<> writeInPlace(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered))
        return failureOf(file.errorString());
    const qint64 oldSize = file.size();
    if (bytes.size() > oldSize) {
        const QByteArray zeros(qMin<qint64>(bytes.size() - oldSize, 65536), '\0');
        bool reserved = file.seek(oldSize);
        for (qint64 left = bytes.size() - oldSize; reserved && left > 0; left -= zeros.size())
            reserved = writeAll(file, zeros.constData(), qMin<qint64>(left, zeros.size()));
        reserved = reserved && bool(platform::flushToMedium(file.handle()));
        if (!reserved) {
            const Failure failure = writeFailure(file);
            file.resize(oldSize);
            return Failure{"There is no room for the new content (" + failure.reason + "); the old content was kept."};
        }
    }
    if (!file.seek(0) || !writeAll(file, bytes.constData(), bytes.size()) || !file.resize(bytes.size()))
        return writeFailure(file);
    if (!platform::flushToMedium(file.handle()))
        return Failure{"The file could not be written through to the medium."};
    return {};
}

} // namespace

Result<> replaceOrOverwriteFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // Unbuffered, so that a write error cannot hide in a buffer flushed only by commit().
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        // An open error here means the new file could not be made beside the old one (the
        // checks of the old file itself report other errors). QSaveFile's own direct-write
        // fallback covers only Unix systems, so this one serves both.
        if (file.error() == QFileDevice::OpenError && QFileInfo(path).isFile())
            return writeInPlace(path, bytes);
        return failureOf(file.errorString());
    }
    if (!writeAll(file, bytes.constData(), bytes.size())) {
        const Failure failure = writeFailure(file);
        file.cancelWriting();
        file.commit();
        return failure;
    }
    if (!file.commit())
        return failureOf(file.errorString());
    return {};
}
