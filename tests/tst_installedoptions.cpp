// Regenerating the installed-options file from the master file, and what the commit tells when
// the file cannot take the new options.

#include "core/installedoptions.h"
#include "tool/CToolDialog.h"
#include "tests/support/userchoices.h"
#include "tests/support/hostfixture.h"
#include "tests/support/modalanswerer.h"
#include "tests/support/smallmedium.h"
#include "tests/support/withoutoverridingpermissions.h"
#include "tests/support/nonfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <optional>

#include <unistd.h>

using namespace core;

Q_DECLARE_METATYPE(core::OptionsRegeneration)

namespace {

// Both constants are paths as the tool spells them; the tests reach the files through HostFixture,
// whose local() gives the path to open on the test machine.
const QString Installed = "c:\\KVA\\Config\\installedOptions.txt";
const QString Master = "c:\\KVA\\Config\\installedOptions.tx_";

// One line per rule: tokens at positions 3-7, option text from position 10.
const QByteArray MasterFile = "..KVA02..OptA02\r\n"
                              "..kva66..OptA66\r\n"
                              "..KVAXX..OptAXX\r\n"
                              "..KVBxx..OptBXX\r\n"
                              "..KVB04..OptB04\r\n"
                              "..KVB08..OptB08\r\n"
                              "..KVAXB..NotWild\r\n"
                              "..KVB02..OptB02\r\n"
                              "..KVB04..Second B04\r\n"
                              "..KVA02\r\n"           // 8 characters with LF: contributes nothing
                              "..KVA02.\r\n"          // 9 characters with LF: contributes nothing
                              "KVA02\r\n"             // 6 characters: never matches
                              "..KVBXX..\r\n";        // 10 characters with LF: an empty option line

// The box expected after a successful commit, in the form ModalAnswerer lists boxes: fields joined
// by bars, the message last.
const QString DeviceChanged = "warning|information|Installed simulated device was changed. Please run this tool again "
                              "in order to change simulated options.";

// The configuration the regeneration is given for KVA on a simulation PC.
Configuration kvaOnSimulationPc()
{
    // The first two members must name the same device, because the table entry and the type are
    // passed separately.
    return {&Devices[DeviceType::Kva], DeviceType::Kva, Host::SimulationPc, false, WindowsVersion::Older, false};
}

} // namespace

class TestInstalledOptions : public QObject
{
    Q_OBJECT

private slots:
    void filterByDevice_data();
    void filterByDevice();
    void longLinesAreReadInPieces();
    void masterReadAsTheCRuntimeReads_data();
    void masterReadAsTheCRuntimeReads();
    void unreadableMasterChangesNothing_data();
    void unreadableMasterChangesNothing();
    void unwritableTargetKeepsOldFile();
    void optionsFolderTakesNoNewFile_data();
    void optionsFolderTakesNoNewFile();
    void linkOnTheWayIsNotWrittenThrough_data();
    void linkOnTheWayIsNotWrittenThrough();
    void replacedFileKeepsItsPermissions();
};

// The rows share MasterFile and differ in the device. A tag ending in XX, in either case, fits
// every variant of its family: KVB02 takes the lines tagged KVBxx and KVB02, whereas KVAXB fits no
// row. Output follows master order, so OptBXX comes before OptB02. The last master line has only
// its line end from position 10 on, so the KVB rows close with an empty line and the KVA rows do
// not.
void TestInstalledOptions::filterByDevice_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("lxiAfter");
    QTest::newRow("KVA") << QString("KVA") << QByteArray("OptA02\r\nOptAXX\r\n") << false;
    QTest::newRow("KVA66, lower-case tag") << QString("KVA66") << QByteArray("OptA66\r\nOptAXX\r\n") << true;
    QTest::newRow("KVB02") << QString("KVB02") << QByteArray("OptBXX\r\nOptB02\r\n\r\n") << true;
    QTest::newRow("KVB04 in master order") << QString("KVB04") << QByteArray("OptBXX\r\nOptB04\r\nSecond B04\r\n\r\n") << true;
    QTest::newRow("KVB08") << QString("KVB08") << QByteArray("OptBXX\r\nOptB08\r\n\r\n") << true;
}

void TestInstalledOptions::filterByDevice()
{
    QFETCH(QString, device);
    QFETCH(QByteArray, expected);
    QFETCH(bool, lxiAfter);
    HostFixture host;
    host.writeFile(Master, MasterFile);
    host.writeFile(Installed, "old content that must go\r\n");
    CToolDialog dialog;
    chooseDevice(dialog, device);
    // Cleared after the device is chosen, because choosing KVB already checks it. A checked switch
    // at the end therefore comes from the calls below.
    dialog.lxibutt->setChecked(false);
    // As the commit does: the dialog shows the configuration, then the file follows it.
    const Configuration configuration = dialog.chosenConfiguration();
    dialog.showConfiguration(configuration);
    QVERIFY(dialog.writeInstalledOptions(configuration));
    QCOMPARE(host.readFile(Installed), expected);
    QCOMPARE(dialog.lxibutt->isChecked(), lxiAfter);
    // The two files are the master and the target; a leftover temporary file, even a hidden one,
    // would make three.
    QCOMPARE(QDir(host.local("c:\\KVA\\Config")).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void TestInstalledOptions::longLinesAreReadInPieces()
{
    HostFixture host;
    // The rest of a line past 4095 characters is a line of its own, with its own tag.
    const QByteArray tail = "..KVA02..Tail";
    host.writeFile(Master, "..KVA02.." + QByteArray(4086, 'a') + tail + "\n");
    const Result<OptionsRegeneration> written = regenerateInstalledOptions(kvaOnSimulationPc());
    QVERIFY(written && *written == OptionsRegeneration::Written);
    QCOMPARE(host.readFile(Installed), QByteArray(4086, 'a') + "Tail\r\n");
}

// In the first row the NUL leaves a string of 7 characters, too short to hold an option, so only
// Opt is written. In the second the string ends after Cut and loses its LF, so the next option
// joins it as CutNext. In the third the line after Ctrl-Z carries a matching tag, so only the end
// of the file can keep it out.
void TestInstalledOptions::masterReadAsTheCRuntimeReads_data()
{
    QTest::addColumn<QByteArray>("master");
    QTest::addColumn<QByteArray>("expected");
    // A line is a C string: it ends at its first NUL, for the tag as for the option copied.
    QTest::newRow("NUL before the option: too short") << QByteArray("..KVA02") + '\0' + ".Hidden\n..KVA02..Opt\n"
                                                      << QByteArray("Opt\r\n");
    QTest::newRow("NUL inside the option cuts it with its line end")
        << QByteArray("..KVA02..Cut") + '\0' + "off\n..KVA02..Next\n" << QByteArray("CutNext\r\n");
    QTest::newRow("Ctrl-Z ends the file") << QByteArray("..KVA02..Before\r\n\x1A\r\n..KVA02..After\r\n")
                                          << QByteArray("Before\r\n");
}

void TestInstalledOptions::masterReadAsTheCRuntimeReads()
{
    QFETCH(QByteArray, master);
    QFETCH(QByteArray, expected);
    HostFixture host;
    host.writeFile(Master, master);
    const Result<OptionsRegeneration> written = regenerateInstalledOptions(kvaOnSimulationPc());
    QVERIFY(written && *written == OptionsRegeneration::Written);
    QCOMPARE(host.readFile(Installed), expected);
}

void TestInstalledOptions::unreadableMasterChangesNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<OptionsRegeneration>("expected");
    QTest::newRow("missing") << QString("missing") << OptionsRegeneration::NoMaster;
    QTest::newRow("a FIFO") << QString("fifo") << OptionsRegeneration::MasterUnreadable;
    QTest::newRow("a device that never ends") << QString("device") << OptionsRegeneration::MasterUnreadable;
    QTest::newRow("a folder") << QString("folder") << OptionsRegeneration::MasterUnreadable;
    QTest::newRow("a link to nothing") << QString("link to nothing") << OptionsRegeneration::MasterUnreadable;
}

void TestInstalledOptions::unreadableMasterChangesNothing()
{
    QFETCH(QString, kind);
    QFETCH(OptionsRegeneration, expected);
    HostFixture host;
    host.writeFile(Installed, "kept\r\n");
    if (kind != "missing")
        QVERIFY(makeNonFile(kind, host.local(Master)));
    CToolDialog dialog;
    dialog.kva66butt->setChecked(true);
    dialog.lxibutt->setChecked(false);
    // Nothing to regenerate from is no failure to tell; a master that is there but cannot be read
    // is told apart from a missing one, for the commit's outcome.
    const Result<OptionsRegeneration> written = regenerateInstalledOptions(dialog.chosenConfiguration());
    QVERIFY(written);
    QCOMPARE(int(*written), int(expected));
    QVERIFY(!dialog.writeInstalledOptions(dialog.chosenConfiguration()));
    QCOMPARE(host.readFile(Installed), QByteArray("kept\r\n"));
    QVERIFY(!dialog.lxibutt->isChecked());
}

void TestInstalledOptions::unwritableTargetKeepsOldFile()
{
    HostFixture host;
    host.writeFile(Master, MasterFile);
    // A folder in place of the installed-options file cannot be replaced by a file.
    QVERIFY(QDir().mkpath(host.local(Installed)));
    const Result<OptionsRegeneration> written = regenerateInstalledOptions(kvaOnSimulationPc());
    QVERIFY(!written);
    QVERIFY(!written.failure().reason.empty());
    QVERIFY(QFileInfo(host.local(Installed)).isDir());
}

void TestInstalledOptions::optionsFolderTakesNoNewFile_data()
{
    QTest::addColumn<QString>("file"); // "writable", "read-only", or "full": writable on a full medium
    QTest::addColumn<bool>("written");
    QTest::addColumn<QString>("reason"); // in the box of a failure
    QTest::newRow("a writable file is written in place") << "writable" << true << "";
    QTest::newRow("a read-only file is kept, and the user told") << "read-only" << false << "";
    // The new options need more room than the old file holds: the write must not begin.
    QTest::newRow("a file on a full medium is kept, and the user told why")
        << "full" << false << "There is no room for the new content (No space left on device)";
}

// With the folder closed to new files, a replacement cannot be prepared beside the target and
// renamed over it, so the commit has to write into the existing file or leave it untouched. The
// order of the setup matters: mount, create both files, fill the medium, and only then take the
// permissions away.
void TestInstalledOptions::optionsFolderTakesNoNewFile()
{
    QFETCH(QString, file);
    QFETCH(bool, written);
    QFETCH(QString, reason);
    HostFixture host;
    const QString installedPath = "c:\\KVA\\Config\\installedOptions.txt";
    const QString config = host.local("c:\\KVA\\Config");
    std::optional<SmallMedium> medium;
    QByteArray master = "..KVB08..OptB08\r\n", old = "old\r\n";
    if (file == "full") {
        // Mounted before the files are written, since a mount hides whatever the folder held
        // earlier.
        medium.emplace(config, "64k");
        if (!medium->mounted())
            QSKIP("mounting a small tmpfs is not allowed here, so a full medium cannot be simulated");
        master.clear();
        // The options come to 14490 bytes: 1200 lines of 9 fixed characters, line end included,
        // plus 3690 digits. The old file has 4998, so overwriting it in place would need further
        // space.
        for (int i = 0; i < 1200; ++i)
            master += "..KVB08..OptB08-" + QByteArray::number(i) + "\r\n";
        old = QByteArray(4998, 'o');
    }
    host.writeFile("c:\\KVA\\Config\\installedOptions.tx_", master);
    host.writeFile(installedPath, old);
    if (medium)
        medium->fill();
    QFile::setPermissions(host.local(installedPath), file != "read-only" ? QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                         : QFileDevice::ReadOwner);
    // The folder stays readable and searchable, so its files can still be opened, but without
    // write permission no entry can be added, renamed or removed.
    QFile::setPermissions(config, QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    ModalAnswerer answerer;
    {
        // Declared before the dialog and in a block of its own, so that it covers the whole commit
        // and has ended before the folder's permissions are restored.
        WithoutOverridingPermissions user;
        CToolDialog dialog;
        dialog.hostType = Host::SimulationPc;
        dialog.kvbbutt->setChecked(true); // sets deviceChanged, as the user's click does
        // Index 2 is the variant whose tag is KVB08, the one used in the master above.
        dialog.kvbCheck->setCurrentIndex(2);
        dialog.okClicked();
        // The dialog is accepted in every row: options that could not be written do not hold it
        // open.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    // Restored ahead of the checks below, because a failing check returns at once and would leave
    // the folder closed to the fixture's clean-up.
    QFile::setPermissions(config, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QCOMPARE(host.readFile(installedPath), written ? QByteArray("OptB08\r\n") : old);
    // On the small medium the third file is the one that fill() made.
    QCOMPARE(QDir(config).entryList(QDir::Files | QDir::Hidden).size(), medium ? 3 : 2); // nothing left beside them
    const QStringList boxes = answerer.boxes();
    // One box in either case: the message about a failed write takes the place of the one about
    // the changed device.
    QCOMPARE(boxes.size(), 1);
    if (written) {
        QCOMPARE(boxes.first(), DeviceChanged);
    } else {
        const QString told = "warning|warning|The installed options of the new device could not be written to "
                             "c:\\KVA\\Config\\installedOptions.txt:\n";
        // The size check matters for the read-only row, whose expected reason is empty: some text
        // must still follow the path, whatever its wording.
        QVERIFY2(boxes.first().startsWith(told + reason) && boxes.first().size() > told.size(), qPrintable(boxes.first()));
        QVERIFY(!answerer.seen.first().hasParent);
    }
}

void TestInstalledOptions::linkOnTheWayIsNotWrittenThrough_data()
{
    // "file": a link in the options file's place; "hard": the file there has another name, outside;
    // "folder": a link in the place of c:\KVA.
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("folderTakesNewFile");
    QTest::addColumn<bool>("written");
    QTest::newRow("a link in the file's place goes, and a file is written") << "file" << true << true;
    QTest::newRow("a link in the file's place stays where the folder takes no new file") << "file" << false << false;
    QTest::newRow("a hard link in the file's place is replaced by a file of its own") << "hard" << true << true;
    QTest::newRow("a hard link is not written over where the folder takes no new file") << "hard" << false << false;
    QTest::newRow("a link on the way to the folder is refused") << "folder" << true << false;
}

// An administrator's run writes the options of a user's computer: a link that anybody planted on
// the way must not lead the new options over a file elsewhere.
void TestInstalledOptions::linkOnTheWayIsNotWrittenThrough()
{
    QFETCH(QString, link);
    QFETCH(bool, folderTakesNewFile);
    QFETCH(bool, written);
    HostFixture host;
    const QString elsewhere = host.root() + "/elsewhere", target = elsewhere + "/Config/installedOptions.txt";
    const QByteArray theirs = "a file of somebody else's\r\n";
    QVERIFY(QDir().mkpath(elsewhere + "/Config"));
    QFile file(target);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(theirs) == theirs.size());
    file.close();
    if (link == "folder") {
        QVERIFY(QDir().mkpath(host.local("c:\\")));
        QVERIFY(QFile::link(elsewhere, host.local("c:\\KVA")));
        host.writeFile(Master, "..KVA02..OptA02\r\n");
    } else {
        host.writeFile(Master, "..KVA02..OptA02\r\n");
        if (link == "hard")
            QCOMPARE(
                ::link(QFile::encodeName(target).constData(), QFile::encodeName(host.local(Installed)).constData()), 0);
        else
            QVERIFY(QFile::link(target, host.local(Installed)));
    }
    const QString config = host.local("c:\\KVA\\Config");
    if (!folderTakesNewFile)
        QVERIFY(QFile::setPermissions(config, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    std::optional<Result<OptionsRegeneration>> regenerated;
    {
        WithoutOverridingPermissions user;
        regenerated.emplace(regenerateInstalledOptions(kvaOnSimulationPc()));
    }
    QFile::setPermissions(config, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QCOMPARE(bool(*regenerated), written);
    QFile kept(target);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), theirs);
    if (link == "hard" && !written)
        QCOMPARE(host.readFile(Installed), theirs);
    if (link == "file") {
        QCOMPARE(QFileInfo(host.local(Installed)).isSymLink(), !written);
        // Nothing is left beside them.
        QCOMPARE(QDir(config).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
    }
    if (written)
        QCOMPARE(host.readFile(Installed), QByteArray("OptA02\r\n"));
}

// The new file takes the old one's permissions, as a save that writes beside it and renames over
// it must: a user allowed to write the options keeps that right after an administrator's run.
void TestInstalledOptions::replacedFileKeepsItsPermissions()
{
    HostFixture host;
    host.writeFile(Master, MasterFile);
    host.writeFile(Installed, "old\r\n");
    const QFileDevice::Permissions shared = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                            | QFileDevice::WriteGroup | QFileDevice::ReadOther;
    QVERIFY(QFile::setPermissions(host.local(Installed), shared));
    const Result<OptionsRegeneration> regenerated = regenerateInstalledOptions(kvaOnSimulationPc());
    QVERIFY(regenerated && *regenerated == OptionsRegeneration::Written);
    QCOMPARE(host.readFile(Installed), QByteArray("OptA02\r\nOptAXX\r\n"));
    QCOMPARE(QFile::permissions(host.local(Installed)) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), shared);
}

QTEST_MAIN(TestInstalledOptions)
#include "tst_installedoptions.moc"
