#include "core/stick/stickdirectory.h"
#include "platform/hostpath.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

using host::FolderChain;

QString stickDirectoryPath(const QString &stickRoot)
{
    const bool installationImage = QFile::exists(stickRoot + QStringLiteral("Installation/autoinstall/AutoRun.cmd"));
    return installationImage ? QStringLiteral("Installation/autoinstall") : QStringLiteral("autorun");
}

Result<FolderChain> openStickDirectory(const QString &stickRoot, const QString &stickPath)
{
    const QStringList names = stickPath.split(QLatin1Char('/'));
    std::vector<std::string> folderNames;
    for (const QString &name : names)
        folderNames.push_back(name.toStdString());
    FolderChain chain = host::openFolderChain(stickRoot.toStdString(), folderNames, true);
    if (chain.back()->isOpen())
        return chain;
    // The folder that did not open as it is shown: the stick root without the "/" that ends it,
    // but for a drive's root; a folder below it by its path.
    const int below = int(chain.size()) - 1;
    const QString path = below > 0 ? stickRoot + names.mid(0, below).join(QLatin1Char('/'))
                         : stickRoot.endsWith(QLatin1String(":/")) || stickRoot == QLatin1String("/") ? stickRoot
                                                                                                    : stickRoot.chopped(1);
    // The folder's own words for a link or a file in its place, or the system's.
    const QString reason = QString::fromStdString(chain.back()->lastError());
    const QString what = reason.startsWith(QLatin1String("it is ")) ? reason.mid(6)
                                                                   : QStringLiteral("a folder that cannot be opened (%1)").arg(reason);
    return Failure{QStringLiteral("%1 is %2. The stick was not changed; please "
                                  "remove or rename that entry and try again.")
                       .arg(QDir::toNativeSeparators(path), what)
                       .toStdString()};
}

const SetupFile *setupOnItsOwnPlace(const std::vector<SetupFile> &setups, const host::Folder &stickDirectory)
{
    for (const SetupFile &setup : setups)
        if (setup.isChosen() && stickDirectory.holdsSameFile(setup.name.toStdString(), setup.file->handle()))
            return &setup;
    return nullptr;
}

std::optional<QString> folderInTheWay(const host::Folder &stickDirectory, const std::vector<SetupFile> &setups)
{
    QStringList names{QStringLiteral("autorun.cmd"), QStringLiteral("autorun.cmd") + QLatin1String(host::ReplacementSuffix)};
    for (const SetupFile &setup : setups)
        if (setup.isChosen())
            names << setup.name;
    const QString directory = QString::fromStdString(stickDirectory.path()) + QLatin1Char('/');
    for (const QString &name : std::as_const(names))
        if (QFileInfo(directory + name).isDir() && !isLink(directory + name))
            return directory + name;
    return std::nullopt;
}

QStringList entriesToClean(const host::Folder &stickDirectory, const std::vector<SetupFile> &setups)
{
    QStringList names;
    const QDir directory(QString::fromStdString(stickDirectory.path()));
    for (const QString &name : directory.entryList()) {
        if (name == QLatin1String(".") || name == QLatin1String("..") || name == QLatin1String("autorun.cmd"))
            continue;
        const bool aSetup = std::any_of(setups.begin(), setups.end(), [&](const SetupFile &setup) {
            return setup.isChosen() && stickDirectory.holdsSameFile(name.toStdString(), setup.file->handle());
        });
        if (!aSetup)
            names << name;
    }
    return names;
}

Result<> stickHasRoom(const host::Folder &stickDirectory, const std::vector<SetupFile> &setups,
                      const QStringList &cleaned, const QByteArray &script)
{
    const auto volume = stickDirectory.volume();
    if (!volume)
        return {};
    QList<StickFile> files;
    // Each entry that goes counts once, by its Windows spelling: on Windows "TOOL.EXE" on the
    // stick is the entry the copy "tool.exe" replaces, and its room is freed once. The name kept
    // is the first, the entry's own.
    QHash<QString, QString> goes;
    for (const QString &name : cleaned)
        goes.insert(windowsSpelling(name), name);
    for (const SetupFile &setup : setups) {
        // A setup chosen twice is one file on the stick.
        if (!setup.isChosen()
            || std::any_of(files.begin(), files.end(), [&](const StickFile &file) { return file.first == setup.name; }))
            continue;
        files << StickFile(setup.name, setup.stamp.size);
        // An entry of the copy's name that the clean-up leaves (a hidden one) goes before the
        // copy; none is a setup, which would have been refused as its own copy's place.
        if (!goes.contains(windowsSpelling(setup.name)))
            goes.insert(windowsSpelling(setup.name), setup.name);
    }
    files << StickFile(QStringLiteral("autorun.cmd"), script.size());
    qint64 freed = 0;
    for (const QString &name : std::as_const(goes))
        freed += stickDirectory.roomFreedByRemoving(name.toStdString());
    return stickCanTake(files, volume->freeBytes + freed, volume->clusterBytes,
                        QString::fromStdString(volume->fileSystem));
}
