// Choosing the run mode from "INSTALL.CFG", the command line and the settings store; the
// program itself on a host that cannot be used.

#include "tests/support/hostfixture.h"
#include "tests/support/modalanswerer.h"
#include "tests/support/nonfile.h"
#include "app/runmodes.h"
#include "platform/bytetext.h"

#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QTest>

namespace {

const QString AppKey = "SOFTWARE\\Tarvik-Olm\\KVx Firmware";
const QString UserAppKey = "Software\\Tarvik-Olm\\KVx Firmware";
const QString ToolTitle = "KVA Installation Information V1.5.0";

int run(const QStringList &arguments)
{
    QList<QByteArray> storage{"kvxtool"};
    for (const QString &argument : arguments)
        storage << argument.toLocal8Bit();
    std::vector<char *> argv;
    for (QByteArray &bytes : storage)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);
    return runTool(int(storage.size()), argv.data());
}

// Whether this process holds the file open.
bool isOpenHere(const QString &path)
{
    const QString file = QFileInfo(path).canonicalFilePath();
    for (const QFileInfo &descriptor : QDir("/proc/self/fd").entryInfoList(QDir::Files | QDir::System))
        if (!file.isEmpty() && descriptor.symLinkTarget() == file)
            return true;
    return false;
}

// Text in UTF-16, little-endian, with its byte-order mark.
QByteArray utf16(const QString &text)
{
    QByteArray bytes("\xFF\xFE");
    for (QChar unit : text) {
        bytes += char(unit.unicode() & 0xFF);
        bytes += char(unit.unicode() >> 8);
    }
    return bytes;
}

} // namespace

class TestRunModes : public QObject
{
    Q_OBJECT

private slots:
    void runModes_data();
    void runModes();
    void autoRemovesTheRequestWhereItWasRead_data();
    void autoRemovesTheRequestWhereItWasRead();
    void programLeavesMissingHostRootAlone();
};

void TestRunModes::runModes_data()
{
    QTest::addColumn<QByteArray>("installCfg"); // "<none>": no file, "<fifo>": a FIFO
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("autoInstall");
    QTest::addColumn<QString>("hostSetting");
    QTest::addColumn<unsigned>("clock");
    QTest::addColumn<bool>("oldFirmware");
    QTest::addColumn<bool>("pressOk");
    QTest::addColumn<QString>("committed"); // "T&O Target/T&O Host" in the machine hive, "-" for none
    QTest::addColumn<QStringList>("windows"); // titles of all modal windows shown, in order
    QTest::addColumn<bool>("autoInstallStays");

    const QByteArray none = "<none>";
    const QStringList noArguments;
    const QStringList tool{ToolTitle};
    // clang-format off
    QTest::newRow("batch file wins over -usb") << QByteArray("-hqmb9\n-dkva66\n") << QStringList{"-usb"} << "" << "" << 0u << false << false
        << "KVA66/QMB9" << QStringList() << false;
    QTest::newRow("batch file with CR LF") << QByteArray("-hqmb7\r\n-dkvb400\r\n") << noArguments << "" << "" << 0u << false << false
        << "KVB04/QMB7" << QStringList() << false;
    // Windows PowerShell's ">" and Out-File write UTF-16 with a byte-order mark.
    QTest::newRow("batch file in UTF-16") << utf16("-hqmb7\r\n-dkvb400\r\n") << noArguments << "" << "" << 0u << false << false
        << "KVB04/QMB7" << QStringList() << false;
    QTest::newRow("batch file in UTF-8 with a byte-order mark") << QByteArray("\xEF\xBB\xBF-hqmb9\r\n-dkva66\r\n") << noArguments << "" << "" << 0u << false << false
        << "KVA66/QMB9" << QStringList() << false;
    QTest::newRow("batch file with CR-only line ends") << QByteArray("-hqmb9\r-dkvb800\r") << noArguments << "" << "" << 0u << false << false
        << "KVB08/QMB9" << QStringList() << false;
    // 31 characters, whatever their bytes: the option after them is a piece of its own.
    QTest::newRow("a UTF-16 line comes in pieces of characters") << utf16("-hqmb9\n" + QString(16, QChar(0xE4)) + QString(15, 'x') + "-dkvb800\n")
        << noArguments << "" << "" << 0u << false << false << "KVB08/QMB9" << QStringList() << false;
    QTest::newRow("long batch line comes in pieces") << "-hqmb9\n" + QByteArray(31, 'x') + "-dkvb800\n" << noArguments << "" << "" << 0u << false << false
        << "KVB08/QMB9" << QStringList() << false;
    QTest::newRow("option cut by a piece boundary is lost") << "-hqmb9\n" + QByteArray(28, 'x') + "-dkva66\n" << noArguments << "" << "" << 0u << false << false
        << "-" << QStringList{"warning"} << false;
    QTest::newRow("Ctrl-Z ends the batch file") << QByteArray("-hqmb9\n-dkva66\x1A\n-dkvb800\n") << noArguments << "" << "" << 0u << false << false
        << "KVA66/QMB9" << QStringList() << false;
    QTest::newRow("a FIFO is no batch file") << QByteArray("<fifo>") << noArguments << "" << "" << 0u << false << false
        << "-" << tool << false;
    QTest::newRow("empty batch file commits at once") << QByteArray("") << noArguments << "" << "" << 0u << false << false
        << "XXX/-" << QStringList() << false;
    QTest::newRow("three arguments are a batch, -auto ignored") << none << QStringList{"-auto", "-dkva"} << "KVA" << "" << 0u << false << false
        << "KVA/-" << QStringList() << true;
    QTest::newRow("-update alone is a batch") << none << QStringList{"-update"} << "" << "" << 0u << false << false
        << "XXX/-" << QStringList() << false;
    QTest::newRow("-update with options") << none << QStringList{"-update", "-hqmb9", "-dkva"} << "" << "" << 0u << false << false
        << "KVA/QMB9" << QStringList() << false;
    QTest::newRow("-usb shows the dialog, OK only closes") << none << QStringList{"-usb"} << "" << "" << 0u << false << true
        << "-" << tool << false;
    QTest::newRow("-auto commits the requested device") << none << QStringList{"-auto"} << "KVB400" << "" << 0u << false << false
        << "KVB04/-" << QStringList() << false;
    QTest::newRow("-auto with an unknown device does nothing") << none << QStringList{"-auto"} << "KVB4" << "" << 0u << false << false
        << "-" << QStringList() << true;
    QTest::newRow("-auto with words in small letters does nothing") << none << QStringList{"-auto"} << "kva" << "" << 0u << false << false
        << "-" << QStringList() << true;
    QTest::newRow("-auto refused keeps the request") << none << QStringList{"-auto"} << "KVA" << "" << 0u << true << false
        << "-" << QStringList{"warning"} << true;
    QTest::newRow("-auto after a host commit is interactive") << none << QStringList{"-auto"} << "KVA" << "QMB9" << 2100u << false << false
        << "-" << tool << true;
    QTest::newRow("-auto without a request is interactive") << none << QStringList{"-auto"} << "" << "" << 0u << false << false
        << "-" << tool << false;
    QTest::newRow("interactive OK commits") << none << noArguments << "" << "" << 2100u << false << true
        << "KVA/QMB9" << QStringList{ToolTitle, "warning"} << false; // the framework advice follows
    QTest::newRow("interactive refusal shows no dialog") << none << noArguments << "" << "" << 0u << true << false
        << "-" << QStringList{"warning"} << false;
    QTest::newRow("-lab reaches the analysis") << none << QStringList{"-lab"} << "" << "" << 0u << false << false
        << "-" << tool << false;
    // clang-format on
}

void TestRunModes::runModes()
{
    QFETCH(QByteArray, installCfg);
    QFETCH(QStringList, arguments);
    QFETCH(QString, autoInstall);
    QFETCH(QString, hostSetting);
    QFETCH(unsigned, clock);
    QFETCH(bool, oldFirmware);
    QFETCH(bool, pressOk);
    QFETCH(QString, committed);
    QFETCH(QStringList, windows);
    QFETCH(bool, autoInstallStays);

    HostFixture host;
    if (clock)
        host.setClock(clock);
    if (oldFirmware) {
        host.writeFile("C:\\KVA\\bin\\Startup.exe");
        host.writeFile("C:\\Program Files\\Tarvik&Olm\\BaseSuite\\bin\\ServiceBroker.exe", {}, localDate("2005-01-01"));
    }
    if (!autoInstall.isEmpty())
        host.setUserSetting("T&O AutoInstall", autoInstall);
    if (!hostSetting.isEmpty())
        host.setUserSetting("T&O Host", hostSetting);
    QTemporaryDir workingFolder;
    if (installCfg == "<fifo>") {
        QVERIFY(makeNonFile("fifo", workingFolder.filePath("INSTALL.CFG")));
    } else if (installCfg != "<none>") {
        QFile file(workingFolder.filePath("INSTALL.CFG"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(installCfg);
    }
    const QString previous = QDir::currentPath();
    QDir::setCurrent(workingFolder.path());

    ModalAnswerer answerer;
    // A script may delete or rename the batch file while our windows wait.
    bool batchFileOpenWhileShown = false;
    answerer.onSight = [&](QWidget *) { batchFileOpenWhileShown |= isOpenHere(workingFolder.filePath("INSTALL.CFG")); };
    bool labSeen = false;
    answerer.onDialog = [&](QDialog *dialog) {
        labSeen = dialog->findChild<QWidget *>("qmb9butt")->isEnabled();
        if (pressOk) {
            // A device must be chosen on a host; the stick mode has none to choose.
            if (auto *kva = dialog->findChild<QAbstractButton *>("kvabutt"); kva->isEnabled())
                kva->setChecked(true);
            dialog->findChild<QPushButton *>("okbutt")->click();
        } else {
            dialog->reject();
        }
    };
    const int exitCode = run(arguments);
    QDir::setCurrent(previous);

    QCOMPARE(exitCode, 0);
    QStringList titles;
    for (const SeenWindow &window : std::as_const(answerer.seen))
        titles << window.title;
    QCOMPARE(titles, windows);
    QVERIFY(!batchFileOpenWhileShown);
    const QString target = host.hiveString("HKEY_LOCAL_MACHINE", AppKey, "T&O Target").value_or("-");
    const QString hostName = host.hiveString("HKEY_LOCAL_MACHINE", AppKey, "T&O Host").value_or("-");
    QCOMPARE(target == "-" ? QString("-") : target + '/' + hostName, committed);
    QCOMPARE(host.hiveString("HKEY_CURRENT_USER", UserAppKey, "T&O AutoInstall").has_value(), autoInstallStays);
    QCOMPARE(labSeen, arguments == QStringList{"-lab"});
}

void TestRunModes::autoRemovesTheRequestWhereItWasRead_data()
{
    // A request left anywhere a read finds it would install again at every later "-auto".
    QTest::addColumn<QString>("hive");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("writable"); // false: the hive's lock is a folder, so no update can have it
    const QString organization = "Software\\Tarvik-Olm\\OrganizationDefaults";
    QTest::newRow("the user's application key") << "HKEY_CURRENT_USER" << UserAppKey << true;
    QTest::newRow("the user's organisation key") << "HKEY_CURRENT_USER" << organization << true;
    QTest::newRow("the machine's application key") << "HKEY_LOCAL_MACHINE" << AppKey << true;
    QTest::newRow("the machine's organisation key") << "HKEY_LOCAL_MACHINE" << organization << true;
    QTest::newRow("a user hive that cannot be written") << "HKEY_CURRENT_USER" << UserAppKey << false;
}

void TestRunModes::autoRemovesTheRequestWhereItWasRead()
{
    QFETCH(QString, hive);
    QFETCH(QString, key);
    QFETCH(bool, writable);
    HostFixture host;
    const QString line = "\"T&O AutoInstall\"=\"KVB400\"";
    if (hive == "HKEY_CURRENT_USER")
        host.addUserValue(key, line);
    else
        host.addMachineValue(key, line);
    if (!writable)
        QVERIFY(QDir().mkdir(host.root() + "/registry/" + hive + ".reg.lock"));
    ModalAnswerer answerer;
    QCOMPARE(run({"-auto"}), 0);
    QCOMPARE(host.hiveString("HKEY_LOCAL_MACHINE", AppKey, "T&O Target").value_or("-"), QString("KVB04"));
    const bool stays = host.hiveString(hive.toLatin1().constData(), key, "T&O AutoInstall").has_value();
    QCOMPARE(stays, !writable);
    // One that stays is told: it would replace whatever is configured after this run.
    QCOMPARE(answerer.seen.size(), writable ? 0 : 1);
    if (!writable) {
        const SeenWindow &box = answerer.seen.first();
        QCOMPARE(box.kind, QString("warning"));
        QCOMPARE(box.title, QString("warning"));
        for (const QString &part : QStringList{"\"T&O AutoInstall\" could not be removed", hive + "\\" + key + " cannot be written",
                                    "Every later \"-auto\" run will install KVB400 again"})
            QVERIFY2(box.text.contains(part), qPrintable(box.text));
    }
}

void TestRunModes::programLeavesMissingHostRootAlone()
{
    // A command-line batch would commit: with no host it says why on stderr and does nothing.
    QTemporaryDir scratch;
    const QString missing = scratch.filePath("no-such-host");
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KVX_HOST_ROOT", missing);
    environment.insert("QT_QPA_PLATFORM", "offscreen"); // it shows nothing either way
    tool.setProcessEnvironment(environment);
    tool.setWorkingDirectory(scratch.path());
    tool.start(KVXTOOL, {"-hqmb9", "-dkva"});
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 0);
    const QString error = local8BitText(tool.readAllStandardError());
    QVERIFY2(error.contains("kvxtool: the simulated host KVX_HOST_ROOT=\"" + missing + "\" cannot be used"), qPrintable(error));
    QCOMPARE(QDir(scratch.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

QTEST_MAIN(TestRunModes)
#include "tst_runmodes.moc"
