// Faults of the machine around the tool: a full temporary folder, a read-only host, a hive
// changed by someone else between two runs, a stick that fails in the middle of a copy, an
// options folder that takes no new file.

#include "CSetupDialog.h"
#include "CToolDialog.h"
#include "hostfixture.h"
#include "modalanswerer.h"
#include "settingsstore.h"
#include "smallmedium.h"
#include "userchoices.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <optional>
#include <utility>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

const QString AppKey = "SOFTWARE\\Tarvik-Olm\\KVx Firmware";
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
    // No half-written configuration was imported, and nothing was left behind.
    QVERIFY(!host.hiveString("HKEY_LOCAL_MACHINE", AppKey, "T&O Target"));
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

void TestFaults::stickPulledDuringCopy_data()
{
    QTest::addColumn<bool>("fills"); // else the stick's folder goes, as when the stick is pulled
    QTest::addColumn<QString>("problem");
    QTest::newRow("stick full between two blocks") << true << "destination stick is full. Please remove some files.";
    QTest::newRow("stick gone between two copies") << false << "<stick>/autorun/vortan.exe cannot be created on the stick: ";
}

void TestFaults::stickPulledDuringCopy()
{
    QFETCH(bool, fills);
    QFETCH(QString, problem);
    QTemporaryDir folder;
    const QString stick = folder.filePath("stick");
    QDir().mkpath(stick);
    std::optional<SmallMedium> medium;
    if (fills) {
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
        if (fills)
            medium->fill();
        else
            QDir(stick).removeRecursively();
    });
    QSignalSpy rejected(&wizard, &QDialog::rejected);
    wizard.createbutt->click();

    // The copy error is told and removals offered; nothing claims a ready stick, and the
    // wizard stays open for another try.
    QVERIFY(struck);
    const QStringList boxes = answerer.boxes();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().startsWith("critical|copy error|" + problem.replace("<stick>", stick)), qPrintable(boxes.first()));
    QCOMPARE(answerer.seen.last().kind, QString("file"));
    QCOMPARE(rejected.count(), 0);
    QVERIFY(wizard.createbutt->isEnabled() && wizard.okbutt->isEnabled());
    // No partial copy and no script stay behind.
    QCOMPARE(QDir(stick + "/autorun").entryList(QDir::Files), QStringList());
}

void TestFaults::optionsFolderTakesNoNewFile_data()
{
    QTest::addColumn<bool>("fileWritable");
    QTest::addColumn<QByteArray>("installed");
    QTest::newRow("a writable file is written in place") << true << QByteArray("OptB08\r\n");
    QTest::newRow("a read-only file is kept, and the user told") << false << QByteArray("old\r\n");
}

void TestFaults::optionsFolderTakesNoNewFile()
{
    QFETCH(bool, fileWritable);
    QFETCH(QByteArray, installed);
    HostFixture host;
    const QString installedPath = "c:\\KVA\\Config\\installedOptions.txt";
    host.writeFile("c:\\KVA\\Config\\installedOptions.tx_", "..KVB08..OptB08\r\n");
    host.writeFile(installedPath, "old\r\n");
    const QString config = host.local("c:\\KVA\\Config");
    QFile::setPermissions(host.local(installedPath), fileWritable ? QFileDevice::ReadOwner | QFileDevice::WriteOwner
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

    QCOMPARE(host.readFile(installedPath), installed);
    QCOMPARE(QDir(config).entryList(QDir::Files | QDir::Hidden).size(), 2); // nothing left beside them
    const QStringList boxes = answerer.boxes();
    QCOMPARE(boxes.size(), 1);
    if (fileWritable) {
        QCOMPARE(boxes.first(), DeviceChanged);
    } else {
        const QString told = "warning|warning|The installed options of the new device could not be written to "
                             "c:\\KVA\\Config\\installedOptions.txt:\n";
        QVERIFY2(boxes.first().startsWith(told) && boxes.first().size() > told.size(), qPrintable(boxes.first()));
        QVERIFY(!answerer.seen.first().hasParent);
    }
}

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
