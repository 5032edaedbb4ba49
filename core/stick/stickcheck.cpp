#include "core/stick/stickcheck.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace {

// FAT keeps a file's size in 32 bits.
constexpr qint64 LargestFatFile = (qint64(1) << 32) - 1;

// A size in kilo-, mega- or gigabytes of 1024 as Windows shows them, to a tenth, in the unit that
// suits unitOf: what is needed rounded up, what is free rounded down, so that a shortfall always
// shows in the figures.
enum class Rounding { Up, Down };
QString sizeText(qint64 bytes, Rounding rounding, qint64 unitOf)
{
    static const char *const units[] = {"KB", "MB", "GB", "TB"};
    int unit = 0;
    double scale = 1024;
    while (unit < 3 && unitOf >= scale * 1024) {
        scale *= 1024;
        ++unit;
    }
    const double exact = double(bytes) * 10 / scale;
    const qint64 tenths = qint64(rounding == Rounding::Up ? std::ceil(exact) : std::floor(exact));
    return QStringLiteral("%1.%2 %3").arg(tenths / 10).arg(tenths % 10).arg(QLatin1String(units[unit]));
}

} // namespace

QString setupUnreadableText(const QString &path, const QString &reason)
{
    return QStringLiteral("setup %1 cannot be read: %2. Please check the file and try again.")
        .arg(QDir::toNativeSeparators(path), reason);
}

SetupFile::SetupFile(const QString &chosen)
    : path(isChosenSource(chosen) ? QFileInfo(chosen).absoluteFilePath() : chosen),
      name(QFileInfo(chosen).fileName())
{
    if (!isChosen())
        return;
    const auto opened = host::openRegularFile(path.toStdString());
    if (!opened) {
        problem = QString::fromStdString(opened.failure().reason);
        return;
    }
    const int descriptor = *opened;
    file = std::make_unique<QFile>();
    if (!file->open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        problem = file->errorString();
        file.reset();
        return;
    }
    const auto told = host::stampOf(descriptor);
    if (!told) {
        problem = QStringLiteral("its size cannot be told");
        file.reset();
        return;
    }
    stamp = *told;
}

bool SetupFile::isChosen() const { return isChosenSource(path); }

QString whyStickCannotTake(const QList<StickFile> &files, qint64 room, qint64 clusterBytes, const QString &fileSystem)
{
    // Room cannot help a file the file system cannot hold: that comes first.
    if (fileSystem.startsWith(QLatin1String("FAT"), Qt::CaseInsensitive))
        for (const StickFile &file : files)
            if (file.second > LargestFatFile)
                return QStringLiteral("%1 is %2: the stick's %3 file system holds files up to 4 GB. Use a stick "
                                      "formatted with NTFS or exFAT.")
                    .arg(file.first, sizeText(file.second, Rounding::Up, file.second), fileSystem);
    const qint64 cluster = qMax<qint64>(clusterBytes, 1);
    qint64 needed = 0;
    for (const StickFile &file : files)
        needed += (file.second + cluster - 1) / cluster * cluster;
    if (needed <= room)
        return QString();
    // Both in the unit of the need, so that they compare at a glance.
    return QStringLiteral("The setups need %1; the stick has %2 free.")
        .arg(sizeText(needed, Rounding::Up, needed), sizeText(qMax<qint64>(room, 0), Rounding::Down, needed));
}
