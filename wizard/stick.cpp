// Writing an installation stick: the setups and the start script that runs them.

#include "wizard/CSetupDialog.h"
#include "wizard/checksum.h"
#include "platform/folder.h"
#include "platform/hostpath.h"
#include "wizard/progressscale.h"
#include "platform/safewrite.h"
#include "wizard/startscript.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace {

using host::FolderChain;

// Empties the stick directory but for "autorun.cmd", which the new script replaces.
// Subdirectories, hidden and system files stay. Each entry goes by its own name within the
// opened directory.
void cleanStickDirectory(const host::Folder &stickDirectory)
{
    const QDir directory(QString::fromStdString(stickDirectory.path()));
    for (const QString &name : directory.entryList())
        if (name != QLatin1String(".") && name != QLatin1String("..") && name != QLatin1String("autorun.cmd"))
            stickDirectory.removeFile(name.toStdString());
}

// Opens the stick directory (a path below the stick root) through every folder on the way,
// making a missing last one. Every folder on the way must be a real one, for a link, junction
// or other reparse point would lead the clean-up to files elsewhere. The folders stay open
// for the whole creation: all that is written goes through the last, which is the one checked.
// Empty when the stick directory cannot be used; the user has been told why.
FolderChain openStickDirectory(const QString &stickRoot, const QString &stickPath, QWidget *parent)
{
    FolderChain chain;
    chain.push_back(std::make_unique<host::Folder>(stickRoot.toStdString()));
    QString path = stickRoot;
    const auto refuse = [&](const QString &what) {
        QMessageBox::critical(parent, QStringLiteral("warning"),
                              QStringLiteral("%1 is %2. The stick was not changed; please "
                                             "remove or rename that entry and try again.")
                                  .arg(QDir::toNativeSeparators(path), what));
        return FolderChain();
    };
    for (const QString &name : stickPath.split(QLatin1Char('/'))) {
        path += name;
        const bool link = isLink(path);
        if (link || (QFileInfo::exists(path) && !QFileInfo(path).isDir()))
            return refuse(link ? QStringLiteral("a link, not a folder") : QStringLiteral("not a folder"));
        if (!QFileInfo::exists(path))
            chain.back()->makeFolder(name.toStdString());
        chain.push_back(std::make_unique<host::Folder>(*chain.back(), name.toStdString()));
        if (!chain.back()->isOpen())
            return refuse(QStringLiteral("a folder that cannot be opened (%1)")
                              .arg(QString::fromStdString(chain.back()->lastError())));
        path += QLatin1Char('/');
    }
    return chain;
}

// The Windows spelling of a file name: Windows compares names ignoring case and drops
// trailing dots and spaces.
QString windowsSpelling(QString name)
{
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    return name.toCaseFolded();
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
// (found by identity: another name, a hard link), or an empty string. Opening the copy would
// empty it.
QString setupOnItsOwnPlace(const QStringList &sources, const host::Folder &stickDirectory)
{
    for (const QString &source : sources)
        if (CSetupDialog::isChosen(source)
            && stickDirectory.holdsSameFile(QFileInfo(source).fileName().toStdString(), source.toStdString()))
            return source;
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
    else if (const FolderChain folders = openStickDirectory(stickRoot, stickPath, this); !folders.empty()) {
        const host::Folder &stickDirectory = *folders.back();
        const QString ownPlace = setupOnItsOwnPlace(sources, stickDirectory);
        if (!ownPlace.isEmpty()) {
            QMessageBox::critical(this, QStringLiteral("warning"),
                                  QStringLiteral("setup %1 is the very file its copy on the stick would replace: "
                                                 "copying it would destroy it. The stick was not changed; please "
                                                 "choose the setup from another place.")
                                      .arg(QDir::toNativeSeparators(ownPlace)));
        } else {
            cleanStickDirectory(stickDirectory);
            writeStick(stickRoot, stickDirectory, sources, script);
        }
    }

    copyProgress->setValue(0);
    okbutt->setEnabled(true);
    createbutt->setEnabled(true);
}

void CSetupDialog::writeStick(const QString &stickRoot, const host::Folder &stickDirectory,
                              const QStringList &sources, const QByteArray &script)
{
    // Taken once, after the clean-up: a choice made while the copies run changes neither
    // the copies nor the script.
    QList<QFileInfo> setups;
    for (const QString &source : sources)
        setups << QFileInfo(source);

    qint64 total = 0;
    for (const QFileInfo &setup : std::as_const(setups))
        total += setup.size();
    startProgress(total);
    writtenFiles.clear();

    for (const QFileInfo &setup : std::as_const(setups)) {
        // An entry of the copy's name that is a link goes itself, so that the file is written
        // on the stick, never where the link points: the clean-up leaves "autorun.cmd" and
        // hidden and system entries in place.
        stickDirectory.removeLink(setup.fileName().toStdString());
        QString problem;
        const QString source = isChosen(setup.filePath()) ? setup.absoluteFilePath() : setup.filePath();
        if (!copyFile(source, stickDirectory, setup.fileName(), &problem)) {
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
    const QString reason = replaceFile(stickDirectory, QStringLiteral("autorun.cmd"), script);
    if (!reason.isEmpty()) {
        QMessageBox::critical(this, QStringLiteral("copy error"),
                              QStringLiteral("the start script %1 cannot be written: %2. The stick is not "
                                             "ready; please check that it is neither full nor write-protected.")
                                  .arg(QDir::toNativeSeparators(scriptPath), reason));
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
