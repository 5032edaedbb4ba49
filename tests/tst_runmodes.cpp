// Choosing the run mode from "INSTALL.CFG", the command line and the settings store; the
// program itself on a host that cannot be used.

#include "tests/support/hostfixture.h"
#include "tests/support/modalanswerer.h"
#include "tests/support/filetree.h"
#include "tests/support/nonfile.h"
#include "tests/support/standarderror.h"
#include "tests/support/withoutoverridingpermissions.h"
#include "app/runmodes.h"
#include "platform/bytetext.h"

#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <optional>

namespace {

// Runs the whole tool inside the test process, with a simulated host and a temporary working
// folder, and checks which run mode it chose by what it leaves behind. Each row sets up
// "INSTALL.CFG", the arguments and the stored settings; a ModalAnswerer then closes every dialog,
// since runTool returns only when its windows are done. Afterwards the window titles, the values
// in the machine hive and the fate of the AutoInstall request are compared. One further test
// starts the real program as a process of its own, on a host folder that does not exist.
const QString AppKey = "SOFTWARE\\Tarvik-Olm\\KVx Firmware";
const QString UserAppKey = "Software\\Tarvik-Olm\\KVx Firmware";
const QString ToolTitle = "KVA Installation Information V1.5.0";

// Builds a C style argv: the program name first, a null pointer last and not counted. All the
// strings are stored before the first pointer is taken, because a growing list could move them,
// and storage must outlive the call to runTool.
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
    // Gives the path with links resolved, as /proc/self/fd shows it, or an empty string if there
    // is no such file. The test in the loop keeps that empty string from matching a descriptor
    // without a link target.
    const QString file = QFileInfo(path).canonicalFilePath();
    for (const QFileInfo &descriptor : QDir("/proc/self/fd").entryInfoList(QDir::Files | QDir::System))
        if (!file.isEmpty() && descriptor.symLinkTarget() == file)
            return true;
    return false;
}

// Puts INSTALL.CFG into the working folder as a row names it: "<none>" for none, "<kind>" for an
// entry that is no file (tests/support/nonfile.h), else the file's bytes.
bool placeBatchFile(const QTemporaryDir &workingFolder, const QByteArray &installCfg)
{
    if (installCfg == "<none>")
        return true;
    const QString path = workingFolder.filePath("INSTALL.CFG");
    if (installCfg.startsWith('<'))
        return makeNonFile(QString::fromLatin1(installCfg.mid(1, installCfg.size() - 2)), path);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(installCfg) == installCfg.size();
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
    void init();
    void runModes_data();
    void runModes();
    void quietRuns_data();
    void quietRuns();
    void quietRunLeavesNoWindowToOthers();
    void logOfARun_data();
    void logOfARun();
    void checkChangesNothing_data();
    void checkChangesNothing();
    void autoRemovesTheRequestWhereItWasRead_data();
    void autoRemovesTheRequestWhereItWasRead();
    void programLeavesMissingHostRootAlone();

private:
    std::optional<QTemporaryDir> temporaryFolder;
};

// Every run leaves its log in the temporary folder: each case gets its own.
void TestRunModes::init()
{
    static const QString outerTemporaryPath = QDir::tempPath();
    temporaryFolder.reset();
    temporaryFolder.emplace(outerTemporaryPath + "/tst_runmodes-XXXXXX");
    QVERIFY(temporaryFolder->isValid());
    qputenv("TMPDIR", QFile::encodeName(temporaryFolder->path()));
}

void TestRunModes::runModes_data()
{
    // "<none>": no file, "<fifo>": a FIFO, "<link to nothing>": a link that leads nowhere
    QTest::addColumn<QByteArray>("installCfg");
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
    QVERIFY(placeBatchFile(workingFolder, installCfg));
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

void TestRunModes::quietRuns_data()
{
    // "<none>": no file, "<fifo>": a FIFO, "<link to nothing>": a link that leads nowhere
    QTest::addColumn<QByteArray>("installCfg");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("autoInstall");
    QTest::addColumn<unsigned>("clock");
    // "old firmware", "no SystemRoot" (no registry editor), "no temporary folder", "user hive locked"
    // (its lock a folder, so that no update can have it), "registry read-only" (a folder this user
    // may not write), or ""
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("committed"); // "T&O Target/T&O Host", "-" for none
    QTest::addColumn<QString>("told");      // what standard error says, the start of one of its lines
    QTest::addColumn<bool>("autoInstallStays");

    const QByteArray none = "<none>";
    const QString refusal =
        "warning: warning: you must deinstall the old KVA Firmware and the 'T&O BaseSuite' software and run";
    // clang-format off
    QTest::newRow("0: a commit on QMB9") << none << QStringList{"-quiet", "-hqmb9", "-dkva66"} << "" << 0u << ""
        << 0 << "KVA66/QMB9" << "" << false;
    QTest::newRow("0: -update -quiet is -update alone") << none << QStringList{"-update", "-quiet"} << "" << 0u << ""
        << 0 << "XXX/-" << "" << false;
    QTest::newRow("0: the advice is told, not shown") << none << QStringList{"-quiet", "-update", "-dkva"} << "" << 2100u << ""
        << 0 << "KVA/QMB9" << "warning: warning: Please install the 'T&O VORTAN 3.1.18.21' framework. After that, please install the new KVA Firmware." << false;
    QTest::newRow("0: INSTALL.CFG asks for -quiet, with comments") << QByteArray("; configured by the script\n\n-quiet\n-hqmb7\n-dkvb400\n")
        << QStringList() << "" << 0u << "" << 0 << "KVB04/QMB7" << "" << false;
    // A script's echo leaves blanks: a line of them is a blank comment of the quiet run.
    QTest::newRow("0: INSTALL.CFG asks for -quiet, with a line of blanks") << QByteArray("-quiet \r\n \t\r\n-hqmb7\r\n-dkvb400\r\n")
        << QStringList() << "" << 0u << "" << 0 << "KVB04/QMB7" << "" << false;
    QTest::newRow("0: -auto -quiet is the automatic mode") << none << QStringList{"-auto", "-quiet"} << "KVB400" << 0u << ""
        << 0 << "KVB04/-" << "" << false;
    QTest::newRow("1: a batch refused commits all the same") << none << QStringList{"-quiet", "-update", "-dkva"} << "" << 0u << "old firmware"
        << 1 << "KVA/-" << refusal << false;
    QTest::newRow("1: an automatic installation refused changes nothing") << none << QStringList{"-auto", "-quiet"} << "KVA" << 0u << "old firmware"
        << 1 << "-" << refusal << true;
    QTest::newRow("2: a host without a device") << none << QStringList{"-quiet", "-update"} << "" << 2100u << ""
        << 2 << "-" << "critical: warning: you must select a Device type!" << false;
    QTest::newRow("2: an automatic installation of no device") << none << QStringList{"-auto", "-quiet"} << "KVB4" << 0u << ""
        << 2 << "-" << "" << true;
    QTest::newRow("3: no registry editor") << none << QStringList{"-quiet", "-hqmb9", "-dkva"} << "" << 0u << "no SystemRoot"
        << 3 << "-" << "warning: warning: The configuration is not in the registry: the registry editor was not found" << false;
    // The registry editor runs and tells nothing; only the read-back finds the values missing.
    QTest::newRow("3: a configuration that does not read back") << none << QStringList{"-quiet", "-hqmb9", "-dkva"} << "" << 0u << "registry read-only"
        << 3 << "-" << "warning: warning: The configuration did not arrive whole: HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvik-Olm\\KVx Firmware cannot be written" << false;
    // Nothing is imported and the analyzer does not run; there is no log either, which is said.
    QTest::newRow("3: a temporary folder that is not there") << none << QStringList{"-quiet", "-hqmb9", "-dkva66"} << "" << 0u << "no temporary folder"
        << 3 << "-" << "warning: warning: The configuration is not in the registry: the registry file could not be written (" << false;
    QTest::newRow("3: an automatic installation whose request cannot be removed") << none << QStringList{"-auto", "-quiet"} << "KVB400" << 0u << "user hive locked"
        << 3 << "KVB04/-" << "warning: warning: The automatic installation of KVB400 has run, but its request \"T&O AutoInstall\" could not be removed" << true;
    // A script's "echo -quiet >> INSTALL.CFG" leaves a blank before the line end: the run must not
    // fall back to boxes that wait on nobody.
    QTest::newRow("4: -quiet with a trailing blank in INSTALL.CFG") << QByteArray("-quiet \r\n-hqmb9 \r\n-dkva66 \r\n") << QStringList() << "" << 2100u << ""
        << 4 << "-" << "kvxtool: nothing done: INSTALL.CFG holds \"-hqmb9 \" (not an option)" << false;
    // A refusal in a batch is 1 only for a batch that then committed; one that committed nothing
    // or whose commit failed says so.
    QTest::newRow("2: a batch refused that commits nothing") << none << QStringList{"-quiet", "-update"} << "" << 2100u << "old firmware"
        << 2 << "-" << "critical: warning: you must select a Device type!" << false;
    QTest::newRow("3: a batch refused whose commit fails") << none << QStringList{"-quiet", "-update", "-dkva"} << "" << 0u << "old firmware, no SystemRoot"
        << 3 << "-" << "warning: warning: The configuration is not in the registry: the registry editor was not found" << false;
    // The request is what makes a later "-auto" install again: it stays while nothing arrived.
    QTest::newRow("3: an automatic installation that did not arrive keeps its request") << none << QStringList{"-auto", "-quiet"} << "KVB400" << 0u << "no SystemRoot"
        << 3 << "-" << "warning: warning: The configuration is not in the registry: the registry editor was not found" << true;
    // The registry names the new device, the installed options still the old one's.
    QTest::newRow("3: installed options whose master file cannot be read") << none << QStringList{"-quiet", "-update", "-dkvb400"} << "" << 0u << "master unreadable"
        << 3 << "KVB04/-" << "" << false;
    // A run with boxes takes "-dkva66" from the second piece of this comment line and commits
    // KVA66; the quiet run must not commit something else without a word.
    QTest::newRow("4: a long comment line whose piece is an option") << ";" + QByteArray(30, 'x') + "-dkva66\n-hqmb7\n" << QStringList{"-quiet"} << "" << 0u << ""
        << 4 << "-" << "kvxtool: nothing done: INSTALL.CFG" << false;
    QTest::newRow("4: a typo on the command line") << none << QStringList{"-quiet", "-dkva66", "-hqmb9x"} << "" << 0u << ""
        << 4 << "-" << "kvxtool: nothing done: the command line holds \"-hqmb9x\" (not an option)" << false;
    QTest::newRow("4: a run-mode switch a batch ignores") << none << QStringList{"-auto", "-dkva", "-quiet"} << "KVA" << 0u << ""
        << 4 << "-" << "kvxtool: nothing done: the command line holds \"-auto\" (an option this run mode does not take)" << true;
    QTest::newRow("4: a single argument that is no option") << none << QStringList{"-quiet", "-dkva6"} << "" << 0u << ""
        << 4 << "-" << "kvxtool: nothing done: the command line holds \"-dkva6\" (not an option)" << false;
    QTest::newRow("4: -log: without a path") << none << QStringList{"-quiet", "-log:", "-update"} << "" << 0u << ""
        << 4 << "-" << "kvxtool: nothing done: the command line holds \"-log:\" (names no file)" << false;
    QTest::newRow("4: a line of INSTALL.CFG that is no option") << QByteArray("-quiet\n-hqmb9\n-dkva66 \n") << QStringList() << "" << 0u << ""
        << 4 << "-" << "kvxtool: nothing done: INSTALL.CFG holds \"-dkva66 \" (not an option)" << false;
    QTest::newRow("4: a line cut into pieces") << "-quiet\n-hqmb9\n" + QByteArray(28, 'x') + "-dkva66\n" << QStringList() << "" << 0u << ""
        << 4 << "-" << "kvxtool: nothing done: INSTALL.CFG holds \"xxxxxxxxxxxxxxxxxxxxxxxxxxxx-dk\" (not an option), \"va66\" (not an option)" << false;
    QTest::newRow("4: an INSTALL.CFG that cannot be read") << QByteArray("<fifo>") << QStringList{"-quiet"} << "" << 0u << ""
        << 4 << "-" << "kvxtool: nothing done: INSTALL.CFG cannot be read" << false;
    QTest::newRow("4: an INSTALL.CFG that is a link to nothing") << QByteArray("<link to nothing>") << QStringList{"-quiet"} << "" << 0u << ""
        << 4 << "-" << "kvxtool: nothing done: INSTALL.CFG cannot be read" << false;
    QTest::newRow("4: a command line beside INSTALL.CFG") << QByteArray("-dkva\n") << QStringList{"-quiet", "-hqmb9"} << "" << 0u << ""
        << 4 << "-" << "kvxtool: nothing done: the command line is not looked at while INSTALL.CFG is in the working folder: \"-hqmb9\"" << false;
    QTest::newRow("5: interactive") << none << QStringList{"-quiet"} << "" << 0u << ""
        << 5 << "-" << "kvxtool: nothing done: the interactive mode needs the dialog" << false;
    QTest::newRow("5: -lab") << none << QStringList{"-lab", "-quiet"} << "" << 0u << ""
        << 5 << "-" << "kvxtool: nothing done: the interactive mode needs the dialog" << false;
    QTest::newRow("5: -usb") << none << QStringList{"-quiet", "-usb"} << "" << 0u << ""
        << 5 << "-" << "kvxtool: nothing done: the stick mode (-usb) needs the dialog" << false;
    QTest::newRow("5: -auto with nothing to install") << none << QStringList{"-quiet", "-auto"} << "" << 0u << ""
        << 5 << "-" << "kvxtool: nothing done: -auto: no automatic installation is asked for" << false;
    // clang-format on
}

// With -quiet no window shows in any mode; each message is one line on standard error, the run
// goes on as after OK, and the exit code tells the outcome.
void TestRunModes::quietRuns()
{
    QFETCH(QByteArray, installCfg);
    QFETCH(QStringList, arguments);
    QFETCH(QString, autoInstall);
    QFETCH(unsigned, clock);
    QFETCH(QString, fault);
    QFETCH(int, exitCode);
    QFETCH(QString, committed);
    QFETCH(QString, told);
    QFETCH(bool, autoInstallStays);

    HostFixture host;
    if (clock)
        host.setClock(clock);
    if (fault.startsWith("old firmware")) {
        host.writeFile("C:\\KVA\\bin\\Startup.exe");
        host.writeFile("C:\\Program Files\\Tarvik&Olm\\BaseSuite\\bin\\ServiceBroker.exe", {}, localDate("2005-01-01"));
    }
    if (fault == "master unreadable") // there, but no file: a folder in its place
        QVERIFY(QDir().mkpath(host.root() + "/drive_c/KVA/Config/installedOptions.tx_"));
    if (!autoInstall.isEmpty())
        host.setUserSetting("T&O AutoInstall", autoInstall);
    const QByteArray systemRoot = qgetenv("SystemRoot");
    if (fault.endsWith("no SystemRoot"))
        qputenv("SystemRoot", ""); // the simulated host's way of saying the variable is missing
    if (fault == "user hive locked")
        QVERIFY(QDir().mkdir(host.root() + "/registry/HKEY_CURRENT_USER.reg.lock"));
    if (fault == "registry read-only")
        QVERIFY(QDir().mkpath(host.root() + "/registry")
                && QFile::setPermissions(host.root() + "/registry", QFile::ReadOwner | QFile::ExeOwner));
    QTemporaryDir workingFolder;
    QVERIFY(placeBatchFile(workingFolder, installCfg));
    const QString previous = QDir::currentPath();
    QDir::setCurrent(workingFolder.path());
    ModalAnswerer answerer;
    StandardErrorCapture standardError;
    const QByteArray temporaryFolderPath = qgetenv("TMPDIR");
    if (fault == "no temporary folder")
        qputenv("TMPDIR", temporaryFolderPath + "/gone");
    std::optional<WithoutOverridingPermissions> user;
    if (fault == "registry read-only")
        user.emplace(); // as a user without administrator rights
    const int code = run(arguments);
    user.reset();
    qputenv("TMPDIR", temporaryFolderPath);
    const QString error = QString::fromLocal8Bit(standardError.text());
    QDir::setCurrent(previous);
    qputenv("SystemRoot", systemRoot);

    QCOMPARE(answerer.seen.size(), 0);
    QCOMPARE(code, exitCode);
    const QString target = host.hiveString("HKEY_LOCAL_MACHINE", AppKey, "T&O Target").value_or("-");
    const QString hostName = host.hiveString("HKEY_LOCAL_MACHINE", AppKey, "T&O Host").value_or("-");
    QCOMPARE(target == "-" ? QString("-") : target + '/' + hostName, committed);
    QCOMPARE(host.hiveString("HKEY_CURRENT_USER", UserAppKey, "T&O AutoInstall").has_value(), autoInstallStays);
    // Every line on standard error is one message, or the program's own word on why nothing was
    // done, that there is no log, or what the platform layer left alone.
    const QStringList lines = error.split('\n', Qt::SkipEmptyParts);
    if (told.isEmpty())
        QVERIFY2(lines.isEmpty(), qPrintable(error));
    else
        QVERIFY2(std::any_of(lines.begin(), lines.end(), [&](const QString &line) { return line.startsWith(told); }),
                 qPrintable(error));
    for (const QString &line : lines)
        QVERIFY2(QRegularExpression("^(information|warning|critical): [a-z ]*: |^kvxtool: ").match(line).hasMatch(),
                 qPrintable(line));
}

// A quiet run leaves the next run's boxes alone: a run in the same process without -quiet shows
// its boxes again.
void TestRunModes::quietRunLeavesNoWindowToOthers()
{
    HostFixture host;
    host.setClock(2100);
    ModalAnswerer answerer;
    StandardErrorCapture standardError;
    QCOMPARE(run({"-quiet", "-update"}), 2);
    QCOMPARE(answerer.boxes(), QStringList());
    QCOMPARE(run({"-update"}), 0);
    QCOMPARE(answerer.boxes(), QStringList{"critical|warning|you must select a Device type!"});
}

void TestRunModes::logOfARun_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("entries"); // what the log holds, in this order, each within a line
    // clang-format off
    QTest::newRow("a refusal") << QStringList{"-quiet", "-update", "-dkva"} << "old firmware" << QStringList{
        " kvxtool 1.5.0, command line: \"-quiet\" \"-update\" \"-dkva\"",
        " run mode: the command-line batch (more than one argument)",
        " option \"-update\": taken",
        " processor clock (~MHz): not readable",
        "OEM information file C:\\Windows\\system32\\OEMINFO.INI: not there: a simulation PC",
        "old firmware start file C:\\KVA\\bin\\Startup.exe: there",
        "framework: Base Suite 1.4.x",
        "refused: you must deinstall the old KVA Firmware and the 'T&O BaseSuite' software",
        " warning message (no box: -quiet) \"warning\":",
        "you must deinstall the old KVA Firmware and the 'T&O BaseSuite' software",
        " option \"-dkva\": taken",
        " committing: device KVA, host simulation PC (probed, recorded without a name), LXI support off, older than Windows 7",
        "\"T&O Target\"=\"KVA\"",
        " read back: every value as imported",
        " commit: every step succeeded",
        " exit code 1"};
    QTest::newRow("a commit that does not read back") << QStringList{"-hqmb9", "-dkva"} << "registry read-only" << QStringList{
        " run mode: the command-line batch (more than one argument)",
        " committing: device KVA, host QMB9, LXI support off, older than Windows 7",
        " registry file, in ",
        "\"T&O Target\"=\"KVA\"",
        " registry editor: ran",
        " read back: HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvik-Olm\\KVx Firmware does not hold the values imported",
        " warning box \"warning\":",
        " commit: a step did not succeed; registry FAILED, analyzer skipped (the configuration did not arrive whole), installed options not due, test bench not due",
        " exit code 0"};
    // clang-format on
}

// What the log of a run holds, in the order of the run.
void TestRunModes::logOfARun()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, fault);
    QFETCH(QStringList, entries);
    HostFixture host;
    if (fault == "old firmware") {
        host.writeFile("C:\\KVA\\bin\\Startup.exe");
        host.writeFile("C:\\Program Files\\Tarvik&Olm\\BaseSuite\\bin\\ServiceBroker.exe", {}, localDate("2005-01-01"));
    }
    ModalAnswerer answerer;
    StandardErrorCapture standardError;
    {
        // A registry the program may not write, as for a user without administrator rights.
        std::optional<WithoutOverridingPermissions> user;
        if (fault == "registry read-only") {
            const QString registry = host.root() + "/registry";
            QVERIFY(QDir().mkpath(registry) && QFile::setPermissions(registry, QFile::ReadOwner | QFile::ExeOwner));
            user.emplace();
        }
        run(arguments);
    }
    const QStringList logs = QDir(temporaryFolder->path()).entryList({"kvxtool-*.log"});
    QCOMPARE(logs.size(), 1);
    QFile file(temporaryFolder->filePath(logs.first()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n");
    qsizetype at = 0;
    for (const QString &entry : std::as_const(entries)) {
        while (at < lines.size() && !lines[at].contains(entry))
            ++at;
        QVERIFY2(at < lines.size(),
                 qPrintable("not in the log, or not in this order: " + entry + "\n" + lines.join('\n')));
    }
}

void TestRunModes::checkChangesNothing_data()
{
    QTest::addColumn<QString>("example"); // a host of examples/hosts
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("verdict"); // the last line printed
    const QString mayGoAhead = "the installation may go ahead";
    QTest::newRow("an empty simulation PC") << "empty-simulation-pc" << QStringList{"-check"} << 0 << mayGoAhead;
    QTest::newRow("a simulation PC with options")
        << "simulation-pc-with-options" << QStringList{"-check"} << 0 << mayGoAhead;
    QTest::newRow("QMB7 under Windows 7") << "qmb7-windows7" << QStringList{"-check"} << 0 << mayGoAhead;
    QTest::newRow("QMB9 under Windows XP") << "qmb9-windows-xp" << QStringList{"-quiet", "-check"} << 0 << mayGoAhead;
    QTest::newRow("old firmware on QMB9")
        << "old-firmware-qmb9" << QStringList{"-check"} << 1
        << "refused: you must deinstall the old KVA Firmware and the 'T&O Framework' software and run this application "
           "again before you can use the new KVA firmware!";
    // Tried before INSTALL.CFG and every other mode; anything more on the command line is refused.
    QTest::newRow("-check with a device") << "qmb9-windows-xp" << QStringList{"-check", "-dkva"} << 4 << "";
}

// "-check" probes and analyses, prints the facts and the verdict, and changes nothing of the host
// (its registry, its files) nor anything but its log in the temporary folder, with INSTALL.CFG
// in the working folder too.
void TestRunModes::checkChangesNothing()
{
    QFETCH(QString, example);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, verdict);
    QTemporaryDir scratch;
    const QString host = scratch.filePath("host"), temporary = scratch.filePath("tmp"),
                  working = scratch.filePath("cwd");
    QVERIFY(QProcess::execute("cp", {"-a", EXAMPLE_HOSTS "/" + example, host}) == 0);
    QVERIFY(QDir().mkpath(temporary) && QDir().mkpath(working));
    QFile batch(working + "/INSTALL.CFG");
    QVERIFY(batch.open(QIODevice::WriteOnly) && batch.write("-hqmb9\n-dkva\n") > 0);
    batch.close();
    const QStringList hostBefore = fileTree(host), workingBefore = fileTree(working);

    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KVX_HOST_ROOT", host);
    environment.insert("TMPDIR", temporary);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    tool.setProcessEnvironment(environment);
    tool.setWorkingDirectory(working);
    tool.start(KVXTOOL, arguments);
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitCode(), exitCode);
    const QStringList printed = QString::fromLocal8Bit(tool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    if (verdict.isEmpty()) {
        QCOMPARE(printed, QStringList());
    } else {
        QCOMPARE(printed.last(), verdict);
        QVERIFY2(printed.first().startsWith("processor clock (~MHz): "), qPrintable(printed.join('\n')));
        QVERIFY(printed.contains("old firmware start file C:\\KVA\\bin\\Startup.exe: "
                                 + QString(exitCode ? "there" : "not there")));
    }
    QCOMPARE(fileTree(host), hostBefore);
    QCOMPARE(fileTree(working), workingBefore);
    const QStringList left = fileTree(temporary).filter(QRegularExpression("^kvxtool-.*\\.log:"));
    QCOMPARE(left.size(), 1);
    QCOMPARE(fileTree(temporary).filter(QRegularExpression("^(?!kvxtool-|runtime-)")), QStringList());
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
        for (const QString &part :
             QStringList{"\"T&O AutoInstall\" could not be removed", hive + "\\" + key + " cannot be written",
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

// Dialogs need a full GUI application, which QTEST_GUILESS_MAIN would not provide.
QTEST_MAIN(TestRunModes)
#include "tst_runmodes.moc"
