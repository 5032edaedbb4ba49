// Writing an installation stick: the setups and the start script that runs them.

#include "CSetupDialog.h"
#include "checksum.h"
#include "hostpath.h"
#include "progressscale.h"
#include "safewrite.h"
#include "startscript.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace {

// Empties the stick directory but for "autorun.cmd", which the new script replaces.
// Subdirectories, hidden and system files stay.
void cleanStickDirectory(const QString &stickDirectory)
{
    QStringList doomed;
    const QDir directory(stickDirectory);
    for (const QFileInfo &entry : directory.entryInfoList()) {
        const QString name = entry.fileName();
        if (name != QLatin1String(".") && name != QLatin1String("..") && name != QLatin1String("autorun.cmd"))
            doomed << entry.absoluteFilePath();
    }
    for (const QString &path : std::as_const(doomed))
        QFile::remove(path);
}

// True when the stick directory (a path below the stick root) can be used: every folder on
// the way must be a real one, for a link, junction or other reparse point would lead the
// clean-up to files elsewhere. An existing stick directory is emptied, a missing one made.
bool prepareStickDirectory(const QString &stickRoot, const QString &stickPath, QWidget *parent)
{
    QString path = stickRoot;
    for (const QString &name : stickPath.split(QLatin1Char('/'))) {
        path += name;
        const bool link = isLink(path);
        if (link || (QFileInfo::exists(path) && !QFileInfo(path).isDir())) {
            QMessageBox::critical(parent, QStringLiteral("warning"),
                                  QStringLiteral("%1 is %2. The stick was not changed; please "
                                                 "remove or rename that entry and try again.")
                                      .arg(QDir::toNativeSeparators(path),
                                           link ? QStringLiteral("a link, not a folder") : QStringLiteral("not a folder")));
            return false;
        }
        path += QLatin1Char('/');
    }
    if (QFileInfo::exists(stickRoot + stickPath))
        cleanStickDirectory(stickRoot + stickPath);
    else
        QDir(stickRoot).mkdir(stickPath);
    return true;
}

// The name that two different setups share, or an empty string. Windows compares file names
// ignoring case, so the stick would keep only the later copy and call it twice.
QString sharedName(const QStringList &sources)
{
    for (int later = 1; later < sources.size(); ++later)
        for (int earlier = 0; earlier < later; ++earlier) {
            const QFileInfo a(sources[earlier]), b(sources[later]);
            if (a.fileName().compare(b.fileName(), Qt::CaseInsensitive) == 0 && a != b)
                return b.fileName();
        }
    return QString();
}

// An entry of a written file's name that is a link goes itself, so that the file is written
// on the stick, never where the link points: the clean-up leaves "autorun.cmd" and hidden and
// system entries in place.
void removeLink(const QString &path)
{
    if (isLink(path))
        QFile::remove(path);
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
    if (script.isEmpty())
        QMessageBox::critical(this, QStringLiteral("warning"), problem);
    else if (!shared.isEmpty())
        QMessageBox::critical(this, QStringLiteral("warning"),
                              QStringLiteral("two of the setups are named \"%1\"; the stick can hold only one file of "
                                             "that name. The stick was not changed; please rename one of them and "
                                             "choose it again.")
                                  .arg(shared));
    else if (prepareStickDirectory(stickRoot, stickPath, this))
        writeStick(stickRoot, stickRoot + stickPath, sources, script);

    copyProgress->setValue(0);
    okbutt->setEnabled(true);
    createbutt->setEnabled(true);
}

void CSetupDialog::writeStick(const QString &stickRoot, const QString &stickDirectory,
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
        const QString copy = stickDirectory + QLatin1Char('/') + setup.fileName();
        removeLink(copy);
        QString problem;
        if (!copyFile(setup.absoluteFilePath(), copy, &problem)) {
            QMessageBox::critical(this, QStringLiteral("copy error"), problem);
            offerRemovals(stickRoot);
            return;
        }
    }

    const QString scriptPath = stickDirectory + QStringLiteral("/autorun.cmd");
    removeLink(scriptPath);
    const QString reason = replaceFile(scriptPath, script);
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
        QFile::remove(damaged);
        QFile::remove(scriptPath);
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
