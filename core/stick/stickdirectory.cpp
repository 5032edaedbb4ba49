#include "core/stick/stickdirectory.h"
#include "core/stick/startscript.h"
#include "platform/failuretext.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace core {

using platform::FolderChain;

QString stickDirectoryPath(const QString &stickRoot)
{
    const bool installationImage = QFile::exists(stickRoot + QStringLiteral("Installation/autoinstall/AutoRun.cmd"));
    return installationImage ? QStringLiteral("Installation/autoinstall") : QStringLiteral("autorun");
}

namespace {

// The text of the "warning" box for the folder of the stick path that did not open: the one the
// first below of names lead to (0: the stick root itself), worded after its failure's kind.
Failure notOpened(const QString &stickRoot, const QStringList &names, int below, const Failure &failure)
{
    // The folder as it is shown: the stick root without the "/" that ends it, but for a drive's
    // root; a folder below it by its path.
    const QString path = QDir::toNativeSeparators(
        below > 0 ? stickRoot + names.mid(0, below).join(QLatin1Char('/'))
        : stickRoot.endsWith(QLatin1String(":/")) || stickRoot == QLatin1String("/") ? stickRoot
                                                                                     : stickRoot.chopped(1));
    const QString reason = reasonText(failure);
    // The stick root is chosen, never made: gone, it was most likely pulled since.
    if (failure.kind == Failure::Kind::NotThere && below == 0)
        return failureOf(QStringLiteral("the folder %1 that was chosen is no longer there: was the stick removed? "
                                        "Please insert it and choose its folder again.")
                             .arg(path));
    if (failure.kind == Failure::Kind::NotThere)
        return failureOf(QStringLiteral("the folder %1 cannot be made: %2. The stick was not changed; please check "
                                        "that it is not write-protected and try again.")
                             .arg(path, reason));
    const QString what = failure.kind == Failure::Kind::Link ? QStringLiteral("a link, not a folder")
                         : failure.kind == Failure::Kind::WrongType
                             ? QStringLiteral("not a folder")
                             : QStringLiteral("a folder that cannot be opened (%1)").arg(reason);
    return failureOf(QStringLiteral("%1 is %2. The stick was not changed; please "
                                    "remove or rename that entry and try again.")
                         .arg(path, what));
}

} // namespace

Result<FolderChain> openStickDirectory(const QString &stickRoot, const QString &stickPath)
{
    const QStringList names = stickPath.split(QLatin1Char('/'));
    Result<FolderChain> chain = platform::openFolderChain(stickRoot.toStdString(), {}, false);
    if (!chain)
        return notOpened(stickRoot, names, 0, chain.failure());
    for (int below = 0; below < names.size(); ++below)
        if (const Result<> opened = platform::openWithin(*chain, names[below].toStdString(), true); !opened)
            return notOpened(stickRoot, names, below + 1, opened.failure());
    return chain;
}

const SetupFile *setupOnItsOwnPlace(const std::vector<SetupFile> &setups, const platform::Folder &stickDirectory)
{
    for (const SetupFile &setup : setups)
        if (setup.isChosen() && stickDirectory.holdsSameFile(setup.name.toStdString(), setup.file->handle()))
            return &setup;
    return nullptr;
}

const SetupFile *setupThatIsTheStartScript(const std::vector<SetupFile> &setups, const platform::Folder &stickDirectory)
{
    // A folder that cannot be listed shows no script.
    const auto entries = stickDirectory.entries();
    if (!entries)
        return nullptr;
    for (const platform::FolderEntry &entry : *entries) {
        if (entry.kind != platform::FolderEntry::Kind::File
            || windowsSpelling(QString::fromStdString(entry.name)) != QLatin1String(StartScriptName))
            continue;
        for (const SetupFile &setup : setups)
            if (setup.isChosen() && stickDirectory.holdsSameFile(entry.name, setup.file->handle()))
                return &setup;
    }
    return nullptr;
}

std::optional<QString> folderInTheWay(const platform::Folder &stickDirectory, const std::vector<SetupFile> &setups)
{
    const QString script = QLatin1String(StartScriptName);
    QStringList names{script, script + QLatin1String(platform::ReplacementSuffix)};
    for (const SetupFile &setup : setups)
        if (setup.isChosen())
            names << setup.name;
    // The folder was opened with the right to list it, so a listing fails only where the medium
    // does: the copy that meets a folder then tells its own failure.
    const auto entries = stickDirectory.entries();
    if (!entries)
        return std::nullopt;
    // A link to a folder is no folder in the way: the clean-up removes the link itself.
    for (const QString &name : std::as_const(names))
        for (const platform::FolderEntry &entry : *entries)
            if (entry.kind == platform::FolderEntry::Kind::Folder
                && windowsSpelling(QString::fromStdString(entry.name)) == windowsSpelling(name))
                return QString::fromStdString(stickDirectory.path()) + QLatin1Char('/') + name;
    return std::nullopt;
}

QStringList entriesThatGo(const platform::Folder &stickDirectory, const std::vector<SetupFile> &setups)
{
    const QString script = QLatin1String(StartScriptName);
    QStringList written{script, script + QLatin1String(platform::ReplacementSuffix)};
    for (const SetupFile &setup : setups)
        if (setup.isChosen())
            written << windowsSpelling(setup.name);
    QStringList scripts, others;
    // A folder that cannot be listed shows nothing to remove.
    const auto entries = stickDirectory.entries();
    if (!entries)
        return scripts;
    for (const platform::FolderEntry &entry : *entries) {
        const QString name = QString::fromStdString(entry.name);
        if (entry.kind != platform::FolderEntry::Kind::File && entry.kind != platform::FolderEntry::Kind::Link)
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

Result<> entriesCanGo(const platform::Folder &stickDirectory, const QStringList &going)
{
    for (const QString &name : going)
        if (const Result<> can = stickDirectory.canRemoveFile(name.toStdString()); !can)
            return failureOf(
                QStringLiteral("%1 cannot be removed from the stick: %2. The stick was not changed; please close "
                               "the program that holds it, or make the stick writable, and try again.")
                    .arg(QDir::toNativeSeparators(QString::fromStdString(stickDirectory.path()) + QLatin1Char('/')
                                                  + name),
                         reasonText(can.failure())));
    return {};
}

Result<> emptyStickDirectory(const platform::Folder &stickDirectory, const QStringList &going)
{
    for (int i = 0; i < going.size(); ++i) {
        const Result<> removed = stickDirectory.removeFile(going[i].toStdString(), platform::ReadOnly::Cleared);
        if (removed)
            continue;
        const QString path = QDir::toNativeSeparators(QString::fromStdString(stickDirectory.path()) + QLatin1Char('/')
                                                      + going[i]);
        const QString outcome = i == 0 ? QStringLiteral("The stick was not changed")
                                       : QStringLiteral("The stick is not ready; it holds no start script");
        return failureOf(
            QStringLiteral("%1 could not be removed from the stick: %2. %3; please check it and try again.")
                .arg(path, reasonText(removed.failure()), outcome));
    }
    return {};
}

Result<> stickHasRoom(const platform::Folder &stickDirectory, const std::vector<SetupFile> &setups,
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
    files << StickFile(QLatin1String(StartScriptName), script.size());
    std::vector<std::string> names;
    for (const QString &name : going)
        names.push_back(name.toStdString());
    const qint64 freed = stickDirectory.roomFreedByRemoving(names);
    return stickCanTake(files, volume->freeBytes + freed, volume->clusterBytes,
                        QString::fromStdString(volume->fileSystem));
}

} // namespace core
