// The stick's creation as the wizard shows it: the choosers, the bar, the buttons and the boxes
// around the core's work (core/stick/stickcreation.h).

#include "wizard/CSetupDialog.h"
#include "tool/messagebox.h"
#include "core/stick/neverchosen.h"
#include "core/stick/stickcopy.h"
#include "core/stick/stickcreation.h"
#include "core/stick/stickremoval.h"
#include "platform/failuretext.h"
#include "platform/folder.h"
#include "wizard/progressscale.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

using namespace core;

void CSetupDialog::startProgress(qint64 total)
{
    // The shift is kept because later values must be scaled like the maximum. A total of
    // 5,000,000,000 bytes gives shift 2 and a maximum of 1,250,000,000.
    progressBarShift = progressShift(total);
    copyProgress->setMaximum(int(total >> progressBarShift));
}

void CSetupDialog::showCopied(qint64 bytes)
{
    // Takes the size of the new block, not a running total. The sum stays in unshifted bytes, so
    // the remainders of small blocks are not lost to rounding.
    copiedBytes += bytes;
    copyProgress->setValue(int(copiedBytes >> progressBarShift));
    QCoreApplication::processEvents();
}

Result<> CSetupDialog::copySetupFile(const QString &source, const QString &destination)
{
    // Two sources that name no file, and two situations. "---" is the text of a row never
    // chosen, the one the stick's creation would give for it: left out, as the creation leaves
    // such a row out. An empty path is no row's text (a row shows "---" until a choice, and
    // keeps one); given here, it names no file and fails as one that is not there, where the
    // core's SetupFile would take it for a row never chosen and hold no file to copy.
    if (source == QLatin1String(NeverChosenName))
        return {};
    Result<SetupFile> setup = isNeverChosen(source) ? Result<SetupFile>(
                                  failureOf(setupUnreadableText(source, QStringLiteral("it is not there any more"))))
                                                    : SetupFile::open(source);
    if (!setup)
        return setup.failure();
    const QFileInfo target(destination);
    const Result<platform::Folder> folder = platform::Folder::open(target.absolutePath().toStdString());
    if (!folder)
        return failureOf(copyNotCreatedText(target.absolutePath() + QLatin1Char('/') + target.fileName(),
                                            reasonText(folder.failure())));
    const Result<WrittenFile> copy = copySetup(*setup, *folder, target.fileName(),
                                               [this](qint64 bytes) { showCopied(bytes); });
    if (!copy)
        return copy.failure();
    return {};
}

bool CSetupDialog::copyFile(const QString &source, const QString &destination)
{
    return bool(copySetupFile(source, destination));
}

StickFeedback CSetupDialog::stickFeedback()
{
    // The callbacks capture this dialog, so the feedback must not be used after the dialog is
    // gone.
    StickFeedback feedback;
    feedback.tell = [this](const Message &message) { showMessage(message, this); };
    feedback.offerRemovals = [this](const QString &stickRoot) { offerRemovals(stickRoot); };
    feedback.copyStarts = [this](qint64 total) {
        startProgress(total);
        copiedBytes = 0;
    };
    // Copying reports each block's size, while blockVerified below receives the bytes done so far;
    // swapping the two would make the bar wrong.
    feedback.blockCopied = [this](qint64 bytes) { showCopied(bytes); };
    feedback.verifyStarts = [this](qint64 total) {
        // The usual format is held in copyFormat until verifyEnds puts it back, so the two calls
        // must come in pairs: a second start in between would save the verifying text as the usual
        // one.
        copyFormat = copyProgress->format();
        copyProgress->setFormat(QStringLiteral("verifying %p%"));
        startProgress(total);
        copyProgress->setValue(0);
    };
    feedback.blockVerified = [this](qint64 done) {
        copyProgress->setValue(int(done >> progressBarShift));
        QCoreApplication::processEvents();
    };
    feedback.verifyEnds = [this] { copyProgress->setFormat(copyFormat); };
    return feedback;
}

void CSetupDialog::createSlot()
{
    const QString chosen = QFileDialog::getExistingDirectory(nullptr, QString(), QString(),
                                                             QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty())
        return;
    // Progress updates process events while the stick is written, so an enabled button could start
    // a second creation inside the first.
    okbutt->setEnabled(false);
    createbutt->setEnabled(false);
    QCoreApplication::processEvents();

    // The order matters, and rows not chosen keep their place in the list; the add-on comes last
    // and only once its file was picked.
    QStringList setups = {toolSetup, vortanSetup, firmwareSetup};
    if (addonSelected)
        setups << addonSetup;
    // Only a ready stick closes the dialog; after any other outcome it stays open with the bar and
    // buttons reset for another try.
    if (createStick(stickRootOf(chosen), setups, stickFeedback()) == StickOutcome::Ready)
        reject();

    copyProgress->setValue(0);
    okbutt->setEnabled(true);
    createbutt->setEnabled(true);
}

void CSetupDialog::offerRemovals(const QString &stickRoot)
{
    // A shortcut or link chosen is itself removed, not the file it leads to (Windows' chooser
    // resolves one without this option).
    const QFileDialog::Options options = QFileDialog::DontResolveSymlinks;
    QString path = QFileDialog::getOpenFileName(nullptr, QString(), QString(), QString(), nullptr, options);
    while (!path.isEmpty()) {
        // One that stays, or one not on the stick, is told, so that the user does not count on
        // its room.
        if (const Result<> removed = removeFromStick(stickRoot, path); !removed)
            showMessage(Message{Message::Kind::Critical, QStringLiteral("warning"), reasonText(removed.failure())},
                        this);
        path = QFileDialog::getOpenFileName(this, stickRoot, QString(), QString(), nullptr, options);
    }
}
