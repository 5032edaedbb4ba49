#include "core/stick/stickcreation.h"
#include "core/stick/checksum.h"
#include "core/stick/neverchosen.h"
#include "core/stick/startscript.h"
#include "core/stick/stickcheck.h"
#include "core/stick/stickcopy.h"
#include "core/stick/stickdirectory.h"
#include "core/stick/stickverify.h"
#include "core/runlog.h"
#include "platform/bytetext.h"
#include "platform/failuretext.h"
#include "platform/folder.h"

#include <QDir>
#include <QFileInfo>

#include <vector>

namespace core {

namespace {

Message critical(const QString &title, const QString &text) { return Message{Message::Kind::Critical, title, text}; }

// Writes the stick directory's entries through to the medium: what the clean-up removed, the
// start script's final name. A file's own flush does not write them on FAT, and the stick may be
// pulled as soon as it is called ready. A failure is told as a copy's that did not reach the
// medium.
bool entriesReachedTheStick(const QString &stickRoot, const platform::Folder &stickDirectory,
                            const StickFeedback &feedback)
{
    const Result<> flushed = stickDirectory.flushEntries();
    if (flushed)
        return true;
    feedback.tell(critical(QStringLiteral("copy error"),
                           stickFullText() + QLatin1Char('\n')
                               + QStringLiteral("the folder %1 could not be written through to the stick: %2.")
                                     .arg(QDir::toNativeSeparators(QString::fromStdString(stickDirectory.path())),
                                          reasonText(flushed.failure()))));
    feedback.offerRemovals(stickRoot);
    return false;
}

// On Linux the folder could be swapped for a link meanwhile: what was written went into the
// folder that was checked, but the stick the user pulls out is what the path now shows.
bool stillAtItsPath(const platform::Folder &stickDirectory, const StickFeedback &feedback)
{
    if (stickDirectory.isStillAtPath())
        return true;
    feedback.tell(critical(QStringLiteral("copy error"),
                           QStringLiteral("the folder %1 was replaced while the stick was written; nothing was "
                                          "written elsewhere. The stick is not ready; please check it and try again.")
                               .arg(QDir::toNativeSeparators(QString::fromStdString(stickDirectory.path())))));
    return false;
}

// Copies the opened setups into the checked stick directory, writes the start script and reads
// everything back.
StickOutcome writeStick(const QString &stickRoot, const platform::Folder &stickDirectory,
                        std::vector<SetupFile> &setups, const QByteArray &script, const StickFeedback &feedback)
{
    qint64 total = 0;
    for (const SetupFile &setup : setups)
        total += setup.isChosen() ? setup.stamp.size : 0;
    feedback.copyStarts(total);

    QList<WrittenFile> written;
    for (SetupFile &setup : setups) {
        if (!setup.isChosen())
            continue;
        // Each copy is made new through the checked folder (Folder::createFile): an entry of
        // its name that the clean-up left (a hidden one, a link, a hard link) goes first and is
        // never written through.
        const Result<WrittenFile> copy = copySetup(setup, stickDirectory, setup.name, feedback.blockCopied);
        if (!copy) {
            feedback.tell(critical(QStringLiteral("copy error"), reasonText(copy.failure())));
            // Room on the stick cannot mend a setup that cannot be read or changed meanwhile.
            if (!setup.foundFaulty)
                feedback.offerRemovals(stickRoot);
            return StickOutcome::NotReady;
        }
        runlog::note(QStringLiteral("stick: copied %1 from %2: %3 bytes, checksum XXH3-128 %4")
                         .arg(setup.name, QDir::toNativeSeparators(setup.path))
                         .arg(copy->size)
                         .arg(QString::fromLatin1(copy->checksum.toHex())));
        written << *copy;
    }

    const QString stickPath = QString::fromStdString(stickDirectory.path());
    if (!stillAtItsPath(stickDirectory, feedback))
        return StickOutcome::NotReady;
    const QString scriptPath = stickPath + QLatin1Char('/') + QLatin1String(StartScriptName);
    const Result<> replaced = platform::replaceFile(stickDirectory, StartScriptName, script.toStdString());
    if (!replaced) {
        feedback.tell(critical(QStringLiteral("copy error"),
                               QStringLiteral("the start script %1 cannot be written: %2. The stick is not "
                                              "ready; please check that it is neither full nor write-protected.")
                                   .arg(QDir::toNativeSeparators(scriptPath), reasonText(replaced.failure()))));
        return StickOutcome::NotReady;
    }
    if (!entriesReachedTheStick(stickRoot, stickDirectory, feedback))
        return StickOutcome::NotReady;
    written << WrittenFile{scriptPath, script.size(), Checksum::of(script)};
    runlog::note(QStringLiteral("stick: start script %1 written, %2 bytes:\n")
                     .arg(QLatin1String(StartScriptName), QString::number(script.size()))
                 + latin1Text(script).trimmed());
    if (const auto damaged = firstDamagedFile(stickDirectory, written, feedback)) {
        runlog::note(QStringLiteral("stick: read back: %1 is not as written").arg(QDir::toNativeSeparators(*damaged)));
        // Without its start script a stick that failed runs nothing on the target PC; a script
        // that stays would call what is damaged, so the user must know.
        (void)stickDirectory.removeFile(QFileInfo(*damaged).fileName().toStdString());
        Result<> scriptGone = stickDirectory.removeFile(StartScriptName, platform::ReadOnly::Cleared);
        if (scriptGone)
            scriptGone = stickDirectory.flushEntries();
        QString text = QStringLiteral("the stick returned other data than was written: it may be damaged or smaller "
                                      "than it claims. Please use another stick.");
        if (!scriptGone)
            text += QStringLiteral(
                        "\nThe start script %1 could not be removed (%2): delete it before the stick is used.")
                        .arg(QDir::toNativeSeparators(scriptPath), reasonText(scriptGone.failure()));
        feedback.tell(critical(QStringLiteral("copy error"), text));
        return StickOutcome::NotReady;
    }
    if (!stillAtItsPath(stickDirectory, feedback))
        return StickOutcome::NotReady;
    runlog::note(QStringLiteral("stick: read back: every file as written; the stick is ready"));
    feedback.tell(Message{Message::Kind::Information, QString(),
                          QStringLiteral("the boot stick is ready to use now. Please remove it from your computer.")});
    return StickOutcome::Ready;
}

// Opens the setups and checks them and the stick; only then empties the stick directory and
// writes the stick. Nothing on the stick changes while a check fails.
StickOutcome prepareStick(const QString &stickRoot, const platform::Folder &stickDirectory,
                          const QStringList &setupPaths, const QByteArray &script, const StickFeedback &feedback)
{
    // Every setup is opened as it is chosen now, before the stick changes: a setup that cannot
    // be read leaves a working stick alone, and a choice made while the copies run changes
    // neither the copies nor the script.
    std::vector<SetupFile> setups;
    for (const QString &path : setupPaths) {
        Result<SetupFile> setup = SetupFile::open(path);
        if (!setup) {
            // A fault of the source: removing files from the stick cannot help.
            feedback.tell(critical(QStringLiteral("copy error"), reasonText(setup.failure())));
            return StickOutcome::NotReady;
        }
        setups.push_back(std::move(*setup));
    }
    if (const SetupFile *ownPlace = setupOnItsOwnPlace(setups, stickDirectory)) {
        feedback.tell(critical(QStringLiteral("warning"),
                               QStringLiteral("setup %1 is the very file its copy on the stick would replace: "
                                              "copying it would destroy it. The stick was not changed; please "
                                              "choose the setup from another place.")
                                   .arg(QDir::toNativeSeparators(ownPlace->path))));
        return StickOutcome::NotReady;
    }
    if (const SetupFile *script = setupThatIsTheStartScript(setups, stickDirectory)) {
        feedback.tell(critical(QStringLiteral("warning"),
                               QStringLiteral("setup %1 is the stick's start script, which is replaced when the stick "
                                              "is written. The stick was not changed; please choose the setup from "
                                              "another place.")
                                   .arg(QDir::toNativeSeparators(script->path))));
        return StickOutcome::NotReady;
    }
    if (const auto folder = folderInTheWay(stickDirectory, setups)) {
        feedback.tell(critical(QStringLiteral("warning"),
                               QStringLiteral("%1 is a folder where a file of that name is to be written. The stick "
                                              "was not changed; please remove or rename that entry and try again.")
                                   .arg(QDir::toNativeSeparators(*folder))));
        return StickOutcome::NotReady;
    }
    // Whatever is to go must be able to go before the first removal: an entry that stays would
    // fail its copy, or hold the room counted as freed, once the rest is gone.
    const QStringList going = entriesThatGo(stickDirectory, setups);
    if (const Result<> canGo = entriesCanGo(stickDirectory, going); !canGo) {
        feedback.tell(critical(QStringLiteral("warning"), reasonText(canGo.failure())));
        return StickOutcome::NotReady;
    }
    if (const Result<> room = stickHasRoom(stickDirectory, setups, going, script); !room) {
        feedback.tell(
            critical(QStringLiteral("copy error"), stickFullText() + QLatin1Char('\n') + reasonText(room.failure())));
        feedback.offerRemovals(stickRoot);
        return StickOutcome::NotReady;
    }
    // The old start script goes first: whatever ends the creation from here on (a copy that
    // fails, a stick pulled, the program ended), the stick calls no setup it no longer holds.
    const Result<> emptied = emptyStickDirectory(stickDirectory, going);
    runlog::note(going.isEmpty() ? QStringLiteral("stick: the clean-up had nothing to remove")
                 : emptied       ? QStringLiteral("stick: the clean-up removed ") + going.join(QStringLiteral(", "))
                                 : QStringLiteral("stick: the clean-up of ") + going.join(QStringLiteral(", "))
                                 + QStringLiteral(" stopped: ") + reasonText(emptied.failure()));
    if (!emptied) {
        feedback.tell(critical(QStringLiteral("copy error"), reasonText(emptied.failure())));
        return StickOutcome::NotReady;
    }
    if (!entriesReachedTheStick(stickRoot, stickDirectory, feedback))
        return StickOutcome::NotReady;
    return writeStick(stickRoot, stickDirectory, setups, script, feedback);
}

} // namespace

QString stickRootOf(const QString &chosenFolder)
{
    return chosenFolder.endsWith(QLatin1Char('/')) ? chosenFolder : chosenFolder + QLatin1Char('/');
}

StickOutcome createStick(const QString &stickRoot, const QStringList &setupPaths, const StickFeedback &feedback)
{
    const QString stickPath = stickDirectoryPath(stickRoot);
    runlog::note(QStringLiteral("stick: root %1, %2 layout, stick folder %3")
                     .arg(QDir::toNativeSeparators(stickRoot),
                          stickPath.endsWith(QLatin1String("autoinstall")) ? QStringLiteral("installation image")
                                                                           : QStringLiteral("plain"),
                          QDir::toNativeSeparators(stickPath)));
    for (const QString &path : setupPaths)
        runlog::note(QStringLiteral("stick: setup ")
                     + (isNeverChosen(path) ? QStringLiteral("not chosen") : QDir::toNativeSeparators(path)));
    // Names are checked first, so a stick is not emptied for a script that cannot be written.
    QStringList names;
    for (const QString &path : setupPaths)
        names << calledName(path);
    const Result<QByteArray> script = startScript(names);
    if (const auto shared = sharedName(setupPaths)) {
        feedback.tell(critical(QStringLiteral("warning"),
                               QStringLiteral("two of the setups are named \"%1\"; the stick can hold only one file of "
                                              "that name. The stick was not changed; please rename one of them and "
                                              "choose it again.")
                                   .arg(*shared)));
        return StickOutcome::NotReady;
    }
    if (!script) {
        feedback.tell(critical(QStringLiteral("warning"), reasonText(script.failure())));
        return StickOutcome::NotReady;
    }
    const Result<platform::FolderChain> folders = openStickDirectory(stickRoot, stickPath);
    if (!folders) {
        feedback.tell(critical(QStringLiteral("warning"), reasonText(folders.failure())));
        return StickOutcome::NotReady;
    }
    return prepareStick(stickRoot, folders->back(), setupPaths, *script, feedback);
}

} // namespace core
