#include "core/stick/stickcheck.h"
#include "core/stick/startscript.h"
#include "core/stick/neverchosen.h"
#include "platform/failuretext.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace core {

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

Result<SetupFile> SetupFile::open(const QString &chosen)
{
    SetupFile setup;
    if (isNeverChosen(chosen))
        return setup;
    setup.path = QFileInfo(chosen).absoluteFilePath();
    setup.name = QFileInfo(chosen).fileName();
    const Result<int> descriptor = platform::openRegularFile(setup.path.toStdString());
    if (!descriptor)
        return failureOf(setupUnreadableText(setup.path, reasonText(descriptor.failure())));
    auto file = std::make_unique<QFile>();
    if (!file->open(*descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return failureOf(setupUnreadableText(setup.path, file->errorString()));
    const auto opened = platform::stampOf(*descriptor);
    if (!opened)
        return failureOf(setupUnreadableText(setup.path, QStringLiteral("its size cannot be told")));
    setup.file = std::move(file);
    setup.stamp = *opened;
    return setup;
}

QString windowsSpelling(QString name)
{
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    return name.toCaseFolded();
}

std::optional<QString> sharedName(const QStringList &setupPaths)
{
    for (int later = 1; later < setupPaths.size(); ++later)
        for (int earlier = 0; earlier < later; ++earlier) {
            const QString &a = setupPaths[earlier], &b = setupPaths[later];
            // Rows never chosen are one and the same name to the script, which a setup of
            // that name would answer.
            const bool sameFile = isNeverChosen(a) || isNeverChosen(b) ? isNeverChosen(a) && isNeverChosen(b)
                                                                       : QFileInfo(a) == QFileInfo(b);
            if (windowsSpelling(calledName(a)) == windowsSpelling(calledName(b)) && !sameFile)
                return calledName(b);
        }
    return std::nullopt;
}

Result<> stickCanTake(const QList<StickFile> &files, qint64 room, qint64 clusterBytes, const QString &fileSystem)
{
    // Room cannot help a file the file system cannot hold: that comes first.
    if (fileSystem.startsWith(QLatin1String("FAT"), Qt::CaseInsensitive))
        for (const StickFile &file : files)
            if (file.second > LargestFatFile)
                return failureOf(QStringLiteral("%1 is %2: the stick's %3 file system holds files up to 4 GB. Use a "
                                                "stick formatted with NTFS or exFAT.")
                                     .arg(file.first, sizeText(file.second, Rounding::Up, file.second), fileSystem));
    const qint64 cluster = qMax<qint64>(clusterBytes, 1);
    qint64 needed = 0;
    for (const StickFile &file : files)
        needed += (file.second + cluster - 1) / cluster * cluster;
    if (needed <= room)
        return {};
    // Both in the unit of the need, so that they compare at a glance.
    return failureOf(
        QStringLiteral("The setups need %1; the stick has %2 free.")
            .arg(sizeText(needed, Rounding::Up, needed), sizeText(qMax<qint64>(room, 0), Rounding::Down, needed)));
}

} // namespace core
