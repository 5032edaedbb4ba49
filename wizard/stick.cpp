// Writing an installation stick: the setups and the start script that runs them.

#include "CSetupDialog.h"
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

// True when the stick directory can be used: an existing real directory, or a new one.
// An entry of its name that is a file or a link is left alone.
bool prepareStickDirectory(const QString &baseDirectory, const QString &name, QWidget *parent)
{
    const QFileInfo entry(baseDirectory + name);
    if (entry.exists() || entry.isSymLink()) {
        if (entry.isDir() && !entry.isSymLink()) {
            cleanStickDirectory(entry.filePath());
            return true;
        }
        QMessageBox::critical(parent, QStringLiteral("warning"),
                              QStringLiteral("%1 is not a folder. The stick was not changed; please "
                                             "remove or rename that entry and try again.")
                                  .arg(QDir::toNativeSeparators(entry.filePath())));
        return false;
    }
    QDir(baseDirectory).mkdir(name);
    return true;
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
    const QString baseDirectory = installationImage ? stickRoot + QStringLiteral("Installation/") : stickRoot;
    const QString name = installationImage ? QStringLiteral("autoinstall") : QStringLiteral("autorun");

    // Names are checked first, so a stick is not emptied for a script that cannot be written.
    QStringList sources = {toolLabel->text(), vortanLabel->text(), firmwareLabel->text()};
    if (addonSelected)
        sources << addonLabel->text();
    QStringList names;
    for (const QString &source : std::as_const(sources))
        names << QFileInfo(source).fileName();
    QString problem;
    const QByteArray script = startScript(names, &problem);
    if (script.isEmpty())
        QMessageBox::critical(this, QStringLiteral("warning"), problem);
    else if (prepareStickDirectory(baseDirectory, name, this))
        writeStick(stickRoot, baseDirectory + name, sources, script);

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

    for (const QFileInfo &setup : std::as_const(setups)) {
        if (!copyFile(setup.absoluteFilePath(), stickDirectory + QLatin1Char('/') + setup.fileName())) {
            QMessageBox::critical(this, QStringLiteral("copy error"),
                                  QStringLiteral("destination stick is full. Please remove some files."));
            offerRemovals(stickRoot);
            return;
        }
    }

    if (!replaceFile(stickDirectory + QStringLiteral("/autorun.cmd"), script).isEmpty())
        return;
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
