// Reading the stick back: cheap and counterfeit sticks accept a write and a flush, then
// return other bytes (worn flash, or less capacity than they claim, so that later data
// overwrites earlier data).

#include "wizard/CSetupDialog.h"
#include "core/stick/checksum.h"
#include "platform/host.h"
#include "wizard/progressscale.h"

#include <QCoreApplication>
#include <QDir>

bool CSetupDialog::verifyWrittenFiles(QString *damaged)
{
    // Events are processed between blocks: the list read is the one of this moment.
    const QList<WrittenFile> files = writtenFiles;
    qint64 total = 0;
    for (const WrittenFile &file : files)
        total += file.size;
    const int shift = progressShift(total);
    const QString usualFormat = copyProgress->format();
    copyProgress->setFormat(QStringLiteral("verifying %p%"));
    copyProgress->setMaximum(int(total >> shift));
    copyProgress->setValue(0);

    bool allMatch = true;
    qint64 verified = 0;
    for (const WrittenFile &file : files) {
        Checksum readBack;
        const auto read = host::readBackFromMedium(
            QDir::toNativeSeparators(file.path).toUtf8().toStdString(), [&](const char *data, std::size_t size) {
                readBack.addData(data, qint64(size));
                verified += qint64(size);
                copyProgress->setValue(int(qMin(verified, total) >> shift));
                QCoreApplication::processEvents();
            });
        if (!read || readBack.result() != file.checksum) {
            *damaged = file.path;
            allMatch = false;
            break;
        }
    }
    copyProgress->setFormat(usualFormat);
    return allMatch;
}
