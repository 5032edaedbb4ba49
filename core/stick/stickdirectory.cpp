#include "core/stick/stickdirectory.h"
#include "platform/hostpath.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace core {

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
    // The stick root is chosen, never made: gone, it was most likely pulled since.
    if (chain.back()->isMissing() && below == 0)
        return Failure{QStringLiteral("the folder %1 that was chosen is no longer there: was the stick removed? Please "
                                      "insert it and choose its folder again.")
                           .arg(QDir::toNativeSeparators(path))
                           .toStdString()};
    if (chain.back()->isMissing())
        return Failure{QStringLiteral("the folder %1 cannot be made: %2. The stick was not changed; please check that "
                                      "it is not write-protected and try again.")
                           .arg(QDir::toNativeSeparators(path), reason)
                           .toStdString()};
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

const SetupFile *setupThatIsTheStartScript(const std::vector<SetupFile> &setups, const host::Folder &stickDirectory)
{
    for (const host::FolderEntry &entry : stickDirectory.entries()) {
        if (entry.kind != host::FolderEntry::Kind::File
            || windowsSpelling(QString::fromStdString(entry.name)) != QLatin1String("autorun.cmd"))
            continue;
        for (const SetupFile &setup : setups)
            if (setup.isChosen() && stickDirectory.holdsSameFile(entry.name, setup.file->handle()))
                return &setup;
    }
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

QStringList entriesThatGo(const host::Folder &stickDirectory, const std::vector<SetupFile> &setups)
{
    const QString script = QStringLiteral("autorun.cmd");
    QStringList written{script, script + QLatin1String(host::ReplacementSuffix)};
    for (const SetupFile &setup : setups)
        if (setup.isChosen())
            written << windowsSpelling(setup.name);
    QStringList scripts, others;
    for (const host::FolderEntry &entry : stickDirectory.entries()) {
        const QString name = QString::fromStdString(entry.name);
        if (entry.kind != host::FolderEntry::Kind::File && entry.kind != host::FolderEntry::Kind::Link)
            continue;
        // The old script goes whatever else it is: kept, it would call what the clean-up removed.
        if (windowsSpelling(name) == script) {
            scripts << name;
            continue;
        }
        const bool aSetup = std::any_of(setups.begin(), setups.end(), [&](const SetupFile &setup) {
            return setup.isChosen() && stickDirectory.holdsSameFile(entry.name, setup.file->handle());
        });
        if (aSetup)
            continue;
        if ((!entry.hidden && !entry.system) || written.contains(windowsSpelling(name)))
            others << name;
    }
    // Listed by name, ignoring case, as a listing shows them.
    std::sort(others.begin(), others.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return scripts + others;
}

std::optional<QString> entryThatCannotGo(const host::Folder &stickDirectory, const QStringList &going)
{
    for (const QString &name : going)
        if (!stickDirectory.canRemoveFile(name.toStdString()))
            return QStringLiteral("%1 cannot be removed from the stick: %2. The stick was not changed; please close "
                                  "the program that holds it, or make the stick writable, and try again.")
                .arg(QDir::toNativeSeparators(QString::fromStdString(stickDirectory.path()) + QLatin1Char('/') + name),
                     QString::fromStdString(stickDirectory.lastError()));
    return std::nullopt;
}

Result<> emptyStickDirectory(const host::Folder &stickDirectory, const QStringList &going)
{
    for (int i = 0; i < going.size(); ++i) {
        if (stickDirectory.removeFile(going[i].toStdString(), host::ReadOnly::Cleared))
            continue;
        const QString path = QDir::toNativeSeparators(QString::fromStdString(stickDirectory.path()) + QLatin1Char('/')
                                                      + going[i]);
        const QString reason = QString::fromStdString(stickDirectory.lastError());
        const QString outcome = i == 0 ? QStringLiteral("The stick was not changed")
                                       : QStringLiteral("The stick is not ready; it holds no start script");
        return Failure{QStringLiteral("%1 could not be removed from the stick: %2. %3; please check it and try again.")
                           .arg(path, reason, outcome)
                           .toStdString()};
    }
    return {};
}

Result<> stickHasRoom(const host::Folder &stickDirectory, const std::vector<SetupFile> &setups,
                      const QStringList &going, const QByteArray &script)
{
    const auto volume = stickDirectory.volume();
    if (!volume)
        return {};
    QList<StickFile> files;
    for (const SetupFile &setup : setups) {
        // A setup chosen twice is one file on the stick.
        if (!setup.isChosen()
            || std::any_of(files.begin(), files.end(), [&](const StickFile &file) { return file.first == setup.name; }))
            continue;
        files << StickFile(setup.name, setup.stamp.size);
    }
    files << StickFile(QStringLiteral("autorun.cmd"), script.size());
    std::vector<std::string> names;
    for (const QString &name : going)
        names.push_back(name.toStdString());
    const qint64 freed = stickDirectory.roomFreedByRemoving(names);
    return stickCanTake(files, volume->freeBytes + freed, volume->clusterBytes,
                        QString::fromStdString(volume->fileSystem));
}

} // namespace core
