// Faults of the machine around the tool: a full temporary folder, a read-only host, a hive
// changed by someone else between two runs, a stick that fails in the middle of a copy, an
// options folder that takes no new file.

#include "wizard/CSetupDialog.h"
#include "tool/CToolDialog.h"
#include "tests/support/hostfixture.h"
#include "tests/support/modalanswerer.h"
#include "platform/settingsstore.h"
#include "tests/support/smallmedium.h"
#include "tests/support/userchoices.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>

#include <optional>
#include <utility>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

const QString AppKey = "SOFTWARE\\Tarvik-Olm\\KVx Firmware";
const QString NotInRegistry = "warning|warning|The configuration is not in the registry: HKEY_LOCAL_MACHINE\\SOFTWARE\\"
                              "Tarvik-Olm\\KVx Firmware does not hold the values this tool imported.\n\nThis tool must "
                              "run as administrator.";
const QString DeviceChanged = "warning|information|Installed simulated device was changed. Please run this tool again "
                              "in order to change simulated options.";

// While it lives, this thread meets file permissions as a user without administrator rights
// does, even when the tests run as root: the rights to pass over them are set aside.
class WithoutOverridingPermissions
{
public:
    WithoutOverridingPermissions()
    {
        syscall(SYS_capget, &header, saved);
        __user_cap_data_struct lowered[2] = {saved[0], saved[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        syscall(SYS_capset, &header, lowered);
    }
    ~WithoutOverridingPermissions() { syscall(SYS_capset, &header, saved); }
    WithoutOverridingPermissions(const WithoutOverridingPermissions &) = delete;
    WithoutOverridingPermissions &operator=(const WithoutOverridingPermissions &) = delete;

private:
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved[2] = {};
};

} // namespace

class TestFaults : public QObject
{
    Q_OBJECT

private slots:
    void fullTemporaryFolderImportsNothing();
    void readOnlyHostKeepsItsHives();
    void hiveChangedBetweenRunsIsReadAfresh();
    void hiveLockThatCannotBeHad();
    void stickPulledDuringCopy_data();
    void stickPulledDuringCopy();
    void optionsFolderTakesNoNewFile_data();
    void optionsFolderTakesNoNewFile();
};

void TestFaults::fullTemporaryFolderImportsNothing()
{
    HostFixture host;
    QTemporaryDir folder;
    SmallMedium temporary(folder.filePath("tmp"), "16k");
    if (!temporary.mounted())
        QSKIP("mounting a small tmpfs is not allowed here, so a full folder cannot be simulated");
    temporary.fill();
    qputenv("TMPDIR", QFile::encodeName(folder.filePath("tmp")));
    ModalAnswerer answerer;
    QCOMPARE(commitKvaOnSimulationPc(), int(QDialog::Accepted));
    qunsetenv("TMPDIR");
    // No half-written configuration was imported, the user was told why, and nothing was left
    // behind.
    QVERIFY(!host.hiveString("HKEY_LOCAL_MACHINE", AppKey, "T&O Target"));
    QCOMPARE(answerer.boxes().size(), 1);
    QVERIFY2(answerer.boxes().first().contains("the registry file could not be written")
                 && answerer.boxes().first().contains("No space left on device"),
             qPrintable(answerer.boxes().first()));
    QCOMPARE(QDir(folder.filePath("tmp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"filler"});
}

void TestFaults::readOnlyHostKeepsItsHives()
{
    HostFixture host;
    host.setWindowsVersion("6.1");
    host.setUserSetting("T&O AutoInstall", "KVA");
    const QByteArray machine = host.hiveText("HKEY_LOCAL_MACHINE");
    QTemporaryDir copy;
    QDir().rename(host.root() + "/registry", copy.filePath("registry"));
    SmallMedium registry(host.root() + "/registry", "1m");
    if (!registry.mounted())
        QSKIP("mounting a small tmpfs is not allowed here, so a read-only host cannot be simulated");
    for (const char *hive : {"HKEY_LOCAL_MACHINE.reg", "HKEY_CURRENT_USER.reg"})
        QFile::copy(copy.filePath(QString("registry/") + hive), host.root() + "/registry/" + hive);
    QVERIFY(registry.remountReadOnly());

    ModalAnswerer answerer;
    QCOMPARE(commitKvaOnSimulationPc(), int(QDialog::Accepted));
    QCOMPARE(host.hiveText("HKEY_LOCAL_MACHINE"), machine);
    // The import failed without a word from the registry editor: only the read-back tells.
    QCOMPARE(answerer.boxes(), QStringList{NotInRegistry});
    QVERIFY(!SettingsStore().remove("T&O AutoInstall"));
    QCOMPARE(SettingsStore().value("T&O AutoInstall"), QString("KVA"));
}

void TestFaults::hiveChangedBetweenRunsIsReadAfresh()
{
    HostFixture host;
    ModalAnswerer answerer;
    QCOMPARE(commitKvaOnSimulationPc(), int(QDialog::Accepted));
    {
        CToolDialog second;
        QVERIFY(second.analyse(nullptr));
        QVERIFY(second.kvabutt->isChecked());
        QVERIFY(second.cancelbutt->isVisibleTo(&second));
    }
    // Another installer rewrites the hive, in another style, between two runs.
    QFile hive(host.root() + "/registry/HKEY_LOCAL_MACHINE.reg");
    QVERIFY(hive.open(QIODevice::WriteOnly));
    hive.write("REGEDIT4\r\n\r\n[hkey_local_machine\\software\\tarvik-olm\\kvx firmware]\r\n"
               "\"t&o target\"=\"KVB08\"\r\n\"T&O VERSION\"=\"1.5.0\"\r\n");
    hive.close();
    CToolDialog third;
    QVERIFY(third.analyse(nullptr));
    QVERIFY(third.kvbbutt->isChecked());
    QCOMPARE(third.kvbCheck->currentIndex(), 2);
    QCOMPARE(answerer.boxes(), QStringList());
}

void TestFaults::hiveLockThatCannotBeHad()
{
    // A lock that no process holds and none can take over: a folder in the lock file's place.
    HostFixture host;
    host.setWindowsVersion("6.1");
    const QByteArray machine = host.hiveText("HKEY_LOCAL_MACHINE");
    QVERIFY(QDir().mkpath(host.root() + "/registry/HKEY_LOCAL_MACHINE.reg.lock"));
    QTemporaryFile errors;
    QVERIFY(errors.open());
    const int savedStderr = dup(STDERR_FILENO);
    dup2(errors.handle(), STDERR_FILENO);
    ModalAnswerer answerer;
    QElapsedTimer clock;
    clock.start();
    const int result = commitKvaOnSimulationPc();
    const qint64 waited = clock.elapsed();
    dup2(savedStderr, STDERR_FILENO);
    close(savedStderr);

    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY2(waited < 40000, qPrintable(QString::number(waited)));
    QCOMPARE(host.hiveText("HKEY_LOCAL_MACHINE"), machine);
    QCOMPARE(answerer.boxes(), QStringList{NotInRegistry});
    QVERIFY(QFileInfo(host.root() + "/registry/HKEY_LOCAL_MACHINE.reg.lock").isDir());
    QFile written(errors.fileName()); // the descriptor the messages went through stands at their end
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray told = written.readAll();
    QVERIFY2(told.contains("HKEY_LOCAL_MACHINE.reg was left alone: its lock ") && told.contains("could not be taken"),
             told.constData());
}

void TestFaults::stickPulledDuringCopy_data()
{
    // "fill" the stick, "pull" it (its folder goes), or "shrink" the setup being copied
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("problem");
    QTest::newRow("stick full between two blocks") << "fill" << "destination stick is full. Please remove some files.";
    QTest::newRow("stick gone between two copies") << "pull" << "<stick>/autorun/vortan.exe cannot be created on the stick: ";
    // Not a full stick: the copy would not be the setup as it was opened.
    QTest::newRow("setup shrinks between two blocks")
        << "shrink" << "setup <folder>/tool.exe cannot be read: it changed while it was copied.";
}

void TestFaults::stickPulledDuringCopy()
{
    QFETCH(QString, fault);
    QFETCH(QString, problem);
    QTemporaryDir folder;
    const QString stick = folder.filePath("stick");
    QDir().mkpath(stick);
    std::optional<SmallMedium> medium;
    if (fault == "fill") {
        medium.emplace(stick, "16m");
        if (!medium->mounted())
            QSKIP("mounting a small tmpfs is not allowed here, so a stick that fills cannot be simulated");
    }
    for (const char *name : {"tool.exe", "vortan.exe", "fw.exe"}) {
        QFile source(folder.filePath(name));
        QVERIFY(source.open(QIODevice::WriteOnly));
        source.write(QByteArray(5242880 + 100000, 's')); // two blocks, so the fault comes between them
    }
    ModalAnswerer answerer;
    answerer.chooserAnswers = QStringList{stick};
    CSetupDialog wizard;
    wizard.toolLabel->setText(folder.filePath("tool.exe"));
    wizard.vortanLabel->setText(folder.filePath("vortan.exe"));
    wizard.firmwareLabel->setText(folder.filePath("fw.exe"));
    bool struck = false;
    connect(wizard.copyProgress, &QProgressBar::valueChanged, this, [&](int value) {
        if (value == 0 || std::exchange(struck, true))
            return;
        if (fault == "fill")
            medium->fill();
        else if (fault == "pull")
            QDir(stick).removeRecursively();
        else
            QFile::resize(folder.filePath("tool.exe"), 5242880 + 10);
    });
    QSignalSpy rejected(&wizard, &QDialog::rejected);
    wizard.createbutt->click();

    // The copy error is told and removals offered; nothing claims a ready stick, and the
    // wizard stays open for another try.
    QVERIFY(struck);
    const QStringList boxes = answerer.boxes();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().startsWith("critical|copy error|" + problem.replace("<stick>", stick).replace("<folder>", folder.path())), qPrintable(boxes.first()));
    QCOMPARE(answerer.seen.last().kind, QString("file"));
    QCOMPARE(rejected.count(), 0);
    QVERIFY(wizard.createbutt->isEnabled() && wizard.okbutt->isEnabled());
    // No partial copy and no script stay behind.
    QCOMPARE(QDir(stick + "/autorun").entryList(QDir::Files), QStringList());
}

void TestFaults::optionsFolderTakesNoNewFile_data()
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

void TestFaults::optionsFolderTakesNoNewFile()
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
        medium.emplace(config, "64k");
        if (!medium->mounted())
            QSKIP("mounting a small tmpfs is not allowed here, so a full medium cannot be simulated");
        master.clear();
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
    QFile::setPermissions(config, QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    ModalAnswerer answerer;
    {
        WithoutOverridingPermissions user;
        CToolDialog dialog;
        dialog.hostType = 7;
        dialog.kvbbutt->setChecked(true); // sets deviceChanged, as the user's click does
        dialog.kvbCheck->setCurrentIndex(2);
        dialog.okClicked();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    QFile::setPermissions(config, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QCOMPARE(host.readFile(installedPath), written ? QByteArray("OptB08\r\n") : old);
    QCOMPARE(QDir(config).entryList(QDir::Files | QDir::Hidden).size(), medium ? 3 : 2); // nothing left beside them
    const QStringList boxes = answerer.boxes();
    QCOMPARE(boxes.size(), 1);
    if (written) {
        QCOMPARE(boxes.first(), DeviceChanged);
    } else {
        const QString told = "warning|warning|The installed options of the new device could not be written to "
                             "c:\\KVA\\Config\\installedOptions.txt:\n";
        QVERIFY2(boxes.first().startsWith(told + reason) && boxes.first().size() > told.size(), qPrintable(boxes.first()));
        QVERIFY(!answerer.seen.first().hasParent);
    }
}

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
