#pragma once

#include "forms/CSetupBase.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

namespace host {
class Folder;
}
class SetupFile;

// The "KVx Image Wizard": the user picks setup programs and has an installation stick written.
class CSetupDialog : public CSetupBase
{
    Q_OBJECT

public:
    CSetupDialog();

    // Source bytes read so far in the current stick creation; the progress bar shows them.
    qint64 copiedBytes;
    // True once the user has chosen an add-on setup.
    bool addonSelected;

    // Copies one file in 5 MiB blocks, moving the bar and keeping the window responsive.
    // True when the whole source, as it was when opened, reached the destination, or when the
    // source is "---" (a row never chosen). Otherwise false, with problem set to what the user
    // is told; a partial destination is removed.
    bool copyFile(const QString &source, const QString &destination, QString *problem = nullptr);

protected slots:
    void toolSlot() override;
    void vortanSlot() override;
    void firmwareSlot() override;
    void addonSlot() override;
    void createSlot() override;

private:
    // Lets the user choose a file for the source shown by label; true when one was chosen.
    bool chooseSource(QLabel *label, const char *startDirectory);
    // Sets the bar up for copying total bytes; the bar's range is an int, so large totals
    // are shown scaled down.
    void startProgress(qint64 total);
    void showProgress();
    // Opens the setups and checks them and the stick; only then empties the stick directory
    // and writes the stick. Nothing on the stick changes while a check fails.
    void prepareStick(const QString &stickRoot, const host::Folder &stickDirectory, const QStringList &sources,
                      const QByteArray &script);
    // Copies the opened setups into the stick directory, then writes the start script.
    void writeStick(const QString &stickRoot, const host::Folder &stickDirectory, std::vector<SetupFile> &setups,
                    const QByteArray &script);
    // copyFile for a setup opened before, into the entry name of an opened folder, created and
    // removed through it.
    bool copySetup(SetupFile &setup, const host::Folder &folder, const QString &name, QString *problem);
    // After a failed copy, or a check that found the stick unable to take the setups, the user
    // may delete files on the stick one by one.
    void offerRemovals(const QString &stickRoot);
    // Reads every written file back from the medium with the bar showing "verifying" and
    // compares it with what was written. True when all match; otherwise the first file that
    // differs or cannot be read is named in damaged.
    bool verifyWrittenFiles(QString *damaged);

    int progressBarShift = 0;

    // A file this stick creation wrote, with the checksum of the bytes it was written from.
    struct WrittenFile
    {
        QString path;
        qint64 size;
        QByteArray checksum;
    };
    // What the creation wrote so far, for the read-back at its end; copyFile adds each copy.
    QList<WrittenFile> writtenFiles;
};
