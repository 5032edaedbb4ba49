#include "safewrite.h"
#include "host.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Overwrites an existing file and cuts it to the new size. Unbuffered and with every count
// checked, as the atomic way, so that no write error hides in a buffer.
QString writeInPlace(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered))
        return file.errorString();
    if (file.write(bytes) != bytes.size() || !file.resize(bytes.size()))
        return file.errorString();
    if (!host::flushToMedium(file.handle()))
        return QStringLiteral("The file could not be written through to the medium.");
    return QString();
}

} // namespace

QString replaceFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // Unbuffered, so that a write error cannot hide in a buffer flushed only by commit().
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        // An open error here means the new file could not be made beside the old one (the
        // checks of the old file itself report other errors). QSaveFile's own direct-write
        // fallback covers only Unix systems, so this one serves both.
        if (file.error() == QFileDevice::OpenError && QFileInfo(path).isFile())
            return writeInPlace(path, bytes);
        return file.errorString();
    }
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        file.commit();
        return reason;
    }
    return file.commit() ? QString() : file.errorString();
}
