// Writing an installation stick: the setups and the start script that runs them.

#include "wizard/CSetupDialog.h"
#include "core/stick/checksum.h"
#include "platform/folder.h"
#include "platform/hostpath.h"
#include "wizard/progressscale.h"
#include "core/stick/startscript.h"
#include "core/stick/stickcheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QHash>

#include <algorithm>

namespace {

using host::FolderChain;

// The entries the clean-up removes: all but "autorun.cmd", which the new script replaces, and
// the chosen setups themselves, by identity, whatever name or link they were chosen through.
// Subdirectories, hidden and system files are not listed, and a subdirectory does not go.
QStringList entriesToClean(const host::Folder &stickDirectory, const std::vector<SetupFile> &setups)
{
    QStringList names;
    const QDir directory(QString::fromStdString(stickDirectory.path()));
    for (const QString &name : directory.entryList()) {
        if (name == QLatin1String(".") || name == QLatin1String("..") || name == QLatin1String("autorun.cmd"))
            continue;
        const bool aSetup = std::any_of(setups.begin(), setups.end(), [&](const SetupFile &setup) {
            return setup.isOpen() && stickDirectory.holdsSameFile(name.toStdString(), setup.file->handle());
        });
        if (!aSetup)
            names << name;
    }
    return names;
}

// The Windows spelling of a file name: Windows compares names ignoring case and drops
// trailing dots and spaces.
QString windowsSpelling(QString name)
{
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    return name.toCaseFolded();
}

// Why the stick cannot take the setups and the script, or an empty string. The room counts what
// goes before anything is written: the clean-up's entries and the entries the copies replace.
// A stick that tells nothing of itself is not refused: a copy that fails still says so.
QString stickProblem(const host::Folder &stickDirectory, const std::vector<SetupFile> &setups,
                     const QStringList &cleaned, const QByteArray &script)
{
    const auto volume = stickDirectory.volume();
    if (!volume)
        return QString();
    QList<StickFile> files;
    // Each entry that goes counts once, by its Windows spelling: on Windows "TOOL.EXE" on the
    // stick is the entry the copy "tool.exe" replaces, and its room is freed once. The name kept
    // is the first, the entry's own.
    QHash<QString, QString> goes;
    for (const QString &name : cleaned)
        goes.insert(windowsSpelling(name), name);
    for (const SetupFile &setup : setups) {
        // A setup chosen twice is one file on the stick.
        if (!setup.isOpen()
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
    return whyStickCannotTake(files, volume->freeBytes + freed, volume->clusterBytes,
                              QString::fromStdString(volume->fileSystem));
}

// Opens the stick directory (a path below the stick root) through every folder on the way,
// making a missing last one. Every folder on the way must be a real one, for a link, junction
// or other reparse point would lead the clean-up to files elsewhere. The folders stay open
// for the whole creation: all that is written goes through the last, which is the one checked.
// Empty when the stick directory cannot be used; the user has been told why.
FolderChain openStickDirectory(const QString &stickRoot, const QString &stickPath, QWidget *parent)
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
    QMessageBox::critical(parent, QStringLiteral("warning"),
                          QStringLiteral("%1 is %2. The stick was not changed; please "
                                         "remove or rename that entry and try again.")
                              .arg(QDir::toNativeSeparators(path), what));
    return FolderChain();
}

// The name that two different setups share, or an empty string. The stick, as Windows,
// would keep only the later copy and call it twice.
QString sharedName(const QStringList &sources)
{
    for (int later = 1; later < sources.size(); ++later)
        for (int earlier = 0; earlier < later; ++earlier) {
            const QFileInfo a(sources[earlier]), b(sources[later]);
            if (windowsSpelling(a.fileName()) == windowsSpelling(b.fileName()) && a != b)
                return b.fileName();
        }
    return QString();
}

// The chosen setup that is itself the file its copy would replace in the stick directory
// (found by identity: another name, a hard link), or nullptr. Its copy would destroy it.
const SetupFile *setupOnItsOwnPlace(const std::vector<SetupFile> &setups, const host::Folder &stickDirectory)
{
    for (const SetupFile &setup : setups)
        if (setup.isOpen() && stickDirectory.holdsSameFile(setup.name.toStdString(), setup.file->handle()))
            return &setup;
    return nullptr;
}

// The entry of the stick directory that is a folder where a file is to be written (a setup's
// copy, the start script or its new copy), or an empty string. No file replaces a folder, so the
// write would fail only after the clean-up.
QString folderInTheWay(const host::Folder &stickDirectory, const std::vector<SetupFile> &setups)
{
    QStringList names{QStringLiteral("autorun.cmd"), QStringLiteral("autorun.cmd") + QLatin1String(host::ReplacementSuffix)};
    for (const SetupFile &setup : setups)
        if (setup.isOpen())
            names << setup.name;
    const QString directory = QString::fromStdString(stickDirectory.path()) + QLatin1Char('/');
    for (const QString &name : std::as_const(names))
        if (QFileInfo(directory + name).isDir() && !isLink(directory + name))
            return directory + name;
    return QString();
}

} // namespace

void CSetupDialog::startProgress(qint64 total)
{
    progressBarShift = progressShift(total);
    copyProgress->setMaximum(int(total >> progressBarShift));
    copiedBytes = 0;
}

void CSetupDialog::showProgress() { copyProgress->setValue(int(copiedBytes >> progressBarShift)); }

void CSetupDialog::createSlot()
{
    const QString chosen = QFileDialog::getExistingDirectory(nullptr, QString(), QString(),
                                                             QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty())
        return;
    okbutt->setEnabled(false);
    createbutt->setEnabled(false);
    QCoreApplication::processEvents();

    const QString stickRoot = chosen.endsWith(QLatin1Char('/')) ? chosen : chosen + QLatin1Char('/');
    const bool installationImage = QFile::exists(stickRoot + QStringLiteral("Installation/autoinstall/AutoRun.cmd"));
    const QString stickPath = installationImage ? QStringLiteral("Installation/autoinstall") : QStringLiteral("autorun");

    // Names are checked first, so a stick is not emptied for a script that cannot be written.
    QStringList sources = {toolLabel->text(), vortanLabel->text(), firmwareLabel->text()};
    if (addonSelected)
        sources << addonLabel->text();
    QStringList names;
    for (const QString &source : std::as_const(sources))
        names << QFileInfo(source).fileName();
    QString problem;
    const QByteArray script = startScript(names, &problem);
    const QString shared = sharedName(sources);
    if (!shared.isEmpty())
        QMessageBox::critical(this, QStringLiteral("warning"),
                              QStringLiteral("two of the setups are named \"%1\"; the stick can hold only one file of "
                                             "that name. The stick was not changed; please rename one of them and "
                                             "choose it again.")
                                  .arg(shared));
    else if (script.isEmpty())
        QMessageBox::critical(this, QStringLiteral("warning"), problem);
    else if (const FolderChain folders = openStickDirectory(stickRoot, stickPath, this); !folders.empty())
        prepareStick(stickRoot, *folders.back(), sources, script);

    copyProgress->setValue(0);
    okbutt->setEnabled(true);
    createbutt->setEnabled(true);
}

void CSetupDialog::prepareStick(const QString &stickRoot, const host::Folder &stickDirectory, const QStringList &sources,
                                const QByteArray &script)
{
    // Every setup is opened as it is chosen now, before the stick changes: a setup that cannot
    // be read leaves a working stick alone, and a choice made while the copies run changes
    // neither the copies nor the script.
    std::vector<SetupFile> setups;
    for (const QString &source : sources) {
        setups.emplace_back(source);
        const SetupFile &setup = setups.back();
        if (setup.isChosen() && !setup.isOpen()) {
            QMessageBox::critical(this, QStringLiteral("copy error"), setupUnreadableText(setup.path, setup.problem));
            offerRemovals(stickRoot);
            return;
        }
    }
    if (const SetupFile *ownPlace = setupOnItsOwnPlace(setups, stickDirectory)) {
        QMessageBox::critical(this, QStringLiteral("warning"),
                              QStringLiteral("setup %1 is the very file its copy on the stick would replace: "
                                             "copying it would destroy it. The stick was not changed; please "
                                             "choose the setup from another place.")
                                  .arg(QDir::toNativeSeparators(ownPlace->path)));
        return;
    }
    if (const QString folder = folderInTheWay(stickDirectory, setups); !folder.isEmpty()) {
        QMessageBox::critical(this, QStringLiteral("warning"),
                              QStringLiteral("%1 is a folder where a file of that name is to be written. The stick was "
                                             "not changed; please remove or rename that entry and try again.")
                                  .arg(QDir::toNativeSeparators(folder)));
        return;
    }
    const QStringList cleaned = entriesToClean(stickDirectory, setups);
    const QString reason = stickProblem(stickDirectory, setups, cleaned, script);
    if (!reason.isEmpty()) {
        QMessageBox::critical(this, QStringLiteral("copy error"), stickFullText() + QLatin1Char('\n') + reason);
        offerRemovals(stickRoot);
        return;
    }
    for (const QString &name : cleaned)
        stickDirectory.removeFile(name.toStdString());
    writeStick(stickRoot, stickDirectory, setups, script);
}

void CSetupDialog::writeStick(const QString &stickRoot, const host::Folder &stickDirectory,
                              std::vector<SetupFile> &setups, const QByteArray &script)
{
    qint64 total = 0;
    for (const SetupFile &setup : setups)
        total += setup.isOpen() ? setup.stamp.size : 0;
    startProgress(total);
    writtenFiles.clear();

    for (SetupFile &setup : setups) {
        // Each copy is made new through the checked folder (Folder::createFile): an entry of
        // its name that the clean-up left (a hidden one, a link, a hard link) goes first and is
        // never written through.
        QString problem;
        if (!copySetup(setup, stickDirectory, setup.name, &problem)) {
            QMessageBox::critical(this, QStringLiteral("copy error"), problem);
            offerRemovals(stickRoot);
            return;
        }
    }

    const QString stickPath = QString::fromStdString(stickDirectory.path());
    // On Linux the folder could be swapped for a link meanwhile: what was written went into the
    // folder that was checked, but the stick the user pulls out is what the path now shows.
    if (!stickDirectory.isStillAtPath()) {
        QMessageBox::critical(this, QStringLiteral("copy error"),
                              QStringLiteral("the folder %1 was replaced while the stick was written; nothing was "
                                             "written elsewhere. The stick is not ready; please check it and try again.")
                                  .arg(QDir::toNativeSeparators(stickPath)));
        return;
    }
    const QString scriptPath = stickPath + QStringLiteral("/autorun.cmd");
    const Result<> replaced = host::replaceFile(stickDirectory, "autorun.cmd", script.toStdString());
    if (!replaced) {
        QMessageBox::critical(this, QStringLiteral("copy error"),
                              QStringLiteral("the start script %1 cannot be written: %2. The stick is not "
                                             "ready; please check that it is neither full nor write-protected.")
                                  .arg(QDir::toNativeSeparators(scriptPath), QString::fromStdString(replaced.failure().reason)));
        return;
    }
    writtenFiles << WrittenFile{scriptPath, script.size(), Checksum::of(script)};
    QString damaged;
    if (!verifyWrittenFiles(&damaged)) {
        // Without its start script a stick that failed runs nothing on the target PC.
        stickDirectory.removeFile(QFileInfo(damaged).fileName().toStdString());
        stickDirectory.removeFile("autorun.cmd");
        QMessageBox::critical(this, QStringLiteral("copy error"),
                              QStringLiteral("the stick returned other data than was written: it may be damaged "
                                             "or smaller than it claims. Please use another stick."));
        return;
    }
    QMessageBox::information(this, QString(),
                             QStringLiteral("the boot stick is ready to use now. Please remove it from your computer."));
    reject();
}

void CSetupDialog::offerRemovals(const QString &stickRoot)
{
    QString path = QFileDialog::getOpenFileName(nullptr, QString(), QString(), QString());
    while (!path.isEmpty()) {
        QFile::remove(path);
        path = QFileDialog::getOpenFileName(this, stickRoot, QString(), QString());
    }
}
