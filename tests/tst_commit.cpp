// The commit behind OK: registry import and what it tells when the configuration cannot be
// imported, embedded analyzer, advice, simulated options, the test bench, the next run.

#include "core/commit.h"
#include "tool/CToolDialog.h"
#include "platform/bytetext.h"
#include "tests/support/userchoices.h"
#include "tests/support/hostfixture.h"
#include "tests/support/modalanswerer.h"
#include "tests/support/filetree.h"
#include "tests/support/smallmedium.h"
#include "tests/support/nonfile.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <poll.h>
#include <sys/fanotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

using namespace core;

namespace {

const QString AppKey = "SOFTWARE\\Tarvik-Olm\\KVx Firmware";
const QString Refusal = "critical|warning|you must select a Device type!";
const QString AdviceNone = "warning|warning|Please install the 'T&O VORTAN 3.1.18.21' framework.\n\nAfter that, please "
                           "install the new KVA Firmware.";
const QString RegistryFileNotWritten = "warning|warning|The configuration is not in the registry: the registry file "
                                       "could not be written (";
const QString NotInRegistry = "warning|warning|The configuration is not in the registry: HKEY_LOCAL_MACHINE\\SOFTWARE\\"
                              "Tarvik-Olm\\KVx Firmware does not hold the values this tool imported.\n\nThis tool must "
                              "run as administrator.";
const QString EditorNotFound = "warning|warning|The configuration is not in the registry: the registry editor was not "
                               "found (it is looked for as %SystemRoot%\\regedit.exe, and ";
const QString NotWhole = "warning|warning|The configuration did not arrive whole: HKEY_LOCAL_MACHINE\\SOFTWARE\\"
                         "Tarvik-Olm\\KVx Firmware cannot be written (";
const QString LockNotHad = "warning|warning|The configuration is not in the registry: the registry hive ";
const QString AdviceBaseSuiteSimulation = "warning|warning|Please update the installed 'T&O BaseSuite' framework\nto the "
                                          "'T&O VORTAN 3.1.18.21' framework.\n\nAfter that, please install the new KVA Firmware.";
const QString AdviceBaseSuiteHost = "warning|warning|Please install the KVA Firmware Verion 2.0 update CD on this "
                                    "device.\n\nAfter that, you must run this tool again!";
const QString AdviceVortan = "warning|warning|Please update the installed 'T&O VORTAN' framework\nto the 'T&O VORTAN "
                             "3.1.18.21' framework.\n\nAfter that, please install the new KVA Firmware.";
const QString AnalyzerDidNotRun = "warning|warning|The analyzer did not run: it could not be ";
const QString AnalyzerEnded = "warning|warning|The analyzer did not finish within 30 seconds and was ended.\n\nPlease "
                              "run this tool again.";
const QString DeviceChanged = "warning|information|Installed simulated device was changed. Please run this tool again "
                              "in order to change simulated options.";

// One row of commit(): the first part is copied into a CToolDialog by prepare() or set up on the
// host, the second is compared after okClicked(). The rows are initialised by position, so a field
// added or moved here shifts every row of Cases.
struct Case
{
    const char *name;
    // The dialog as the analysis or the options left it.
    int hostType;
    const char *labHost; // host radio checked in lab mode, "" for none, nullptr: no lab mode
    const char *device;  // "KVA", "KVA66", "KVB02".."KVB08", "" for none
    // The switch before the commit. A device or host may overrule it: the KVA66 row starts with
    // false and still records Lxi=Enabled.
    bool lxi;
    int winVersion;
    bool runAudioAnalyzer;
    bool showFrameworkHint;
    int frameworkType;
    bool deviceChanged;
    bool cancelHidden;
    const char *target;
    unsigned probedClock; // what a re-probe finds: 0 a simulation PC
    bool masterFile;
    // What the commit must do.
    QStringList boxes;
    const char *registry; // "<none>" when nothing was imported
    bool analyzerRan;
    bool accepted;
    const char *testBench; // files left in the test bench, "" none, nullptr: folder gone
};

// The host codes can be read off the expected lines: 1 records QMB11, 2 QMB9, 3 PNX, 4 QMB7 and 6
// QMB6, while 7 outside lab and USB mode records SimulationMode instead of a host. Ialm=3 is
// expected for QMB9 and QMB7, and for the lab row whose re-probe finds the clock 2100.
const Case Cases[] = {
    {"USB mode only closes", 7, nullptr, "KVA", false, 0, true, true, 0, true, true, "USB", 0, true, {}, "<none>", false, true, "bench.log,sub"},
    {"KVA66 on QMB9 forces LXI and runs the analyzer", 2, nullptr, "KVA66", false, 0, true, false, 0, false, false, "", 2100, false, {},
     "Target=KVA66 Host=QMB9 Lxi=Enabled Sim=- Hardware=yes Ialm=3", true, true, "bench.log,sub"},
    {"QMB7 on Windows 7 runs nothing", 4, nullptr, "KVA", true, 1, true, false, 0, false, false, "", 0, false, {},
     "Target=KVA Host=QMB7 Lxi=Enabled Sim=- Hardware=yes Ialm=3", false, true, "bench.log,sub"},
    {"no device on a simulation PC", 0, nullptr, "", false, 0, true, false, 0, false, false, "", 0, false, {},
     "Target=XXX Host=- Lxi=Disabled Sim=true Hardware=no Ialm=-", false, true, "bench.log,sub"},
    {"no device on QMB9 is refused", 2, nullptr, "", false, 0, true, true, 0, false, false, "", 2100, false, {Refusal},
     "<none>", false, false, "bench.log,sub"},
    {"lab mode without host button re-probes", 2, "", "KVA", false, 0, true, false, 0, false, false, "", 2100, false, {},
     "Target=KVA Host=- Lxi=Disabled Sim=- Hardware=yes Ialm=3", true, true, "bench.log,sub"},
    {"lab mode takes the host button", 7, "pnxbutt", "KVB04", false, 0, false, false, 0, false, true, "", 0, false, {},
     "Target=KVB04 Host=PNX Lxi=Enabled Sim=- Hardware=yes Ialm=-", false, true, "sub"},
    {"advice without a framework", 1, nullptr, "KVA", false, 0, false, true, 0, false, false, "", 0, false, {AdviceNone},
     "Target=KVA Host=QMB11 Lxi=Disabled Sim=- Hardware=yes Ialm=-", false, true, "bench.log,sub"},
    {"advice for Base Suite on a simulation PC", 7, nullptr, "KVA", false, 0, false, true, 1, false, false, "", 0, false,
     {AdviceBaseSuiteSimulation}, "Target=KVA Host=- Lxi=Disabled Sim=true Hardware=no Ialm=-", false, true, "bench.log,sub"},
    {"advice for Base Suite on a host", 6, nullptr, "KVA", false, 0, false, true, 1, false, false, "", 0, false,
     {AdviceBaseSuiteHost}, "Target=KVA Host=QMB6 Lxi=Disabled Sim=- Hardware=yes Ialm=-", false, true, "bench.log,sub"},
    {"advice for VORTAN 2.1", 3, nullptr, "KVB02", false, 0, false, true, 3, false, false, "", 0, false, {AdviceVortan},
     "Target=KVB02 Host=PNX Lxi=Enabled Sim=- Hardware=yes Ialm=-", false, true, "bench.log,sub"},
    {"no advice for VORTAN 3.1", 3, nullptr, "KVB02", false, 0, false, true, 4, false, false, "", 0, false, {},
     "Target=KVB02 Host=PNX Lxi=Enabled Sim=- Hardware=yes Ialm=-", false, true, "bench.log,sub"},
    {"changed simulated device without master file", 7, nullptr, "KVA", false, 0, false, false, 0, true, false, "", 0, false, {},
     "Target=KVA Host=- Lxi=Disabled Sim=true Hardware=no Ialm=-", false, true, "bench.log,sub"},
    {"changed simulated device regenerates options", 7, nullptr, "KVB08", false, 0, false, false, 0, true, true, "", 0, true,
     {DeviceChanged}, "Target=KVB08 Host=- Lxi=Enabled Sim=true Hardware=no Ialm=-", false, true, "sub"},
    {"KVB with Cancel visible keeps the test bench", 2, nullptr, "KVB08", false, 0, false, false, 0, false, false, "", 0, false, {},
     "Target=KVB08 Host=QMB9 Lxi=Enabled Sim=- Hardware=yes Ialm=3", false, true, "bench.log,sub"},
};

// The values the import left in the machine hive, in one comparable line.
QString registryOf(const HostFixture &host)
{
    // An absent value reads as "-", the same mark the expected lines use, so a value that must not
    // be written is checked as strictly as one that must.
    const auto value = [&](const QString &name) {
        return host.hiveString("HKEY_LOCAL_MACHINE", AppKey, name).value_or("-");
    };
    if (value("T&O Target") == "-")
        return "<none>";
    // These two are searched for in the raw text of the hive. The hardware key lies under
    // "Tarvik&Olm", not under the "Tarvik-Olm" of AppKey, and the Start value counts wherever in
    // the machine hive it stands.
    const QByteArray hive = host.hiveText("HKEY_LOCAL_MACHINE");
    return QString("Target=%1 Host=%2 Lxi=%3 Sim=%4 Hardware=%5 Ialm=%6")
        .arg(value("T&O Target"), value("T&O Host"), value("T&O LxiSupport"), value("SimulationMode"),
             hive.contains("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvik&Olm\\Hardware]") ? "yes" : "no",
             hive.contains("\"Start\"=dword:00000003") ? "3" : "-");
}

// What the commit left in the temporary folder, besides the host itself.
QStringList leftovers(const HostFixture &host)
{
    // init() points TMPDIR at a folder made for this test, so everything listed here comes from
    // the test itself. Hidden entries are included, otherwise a leftover dot file would go
    // unnoticed.
    QStringList entries = QDir(QDir::tempPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    entries.removeOne(QFileInfo(host.root()).fileName());
    return entries;
}

// Commits KVB02 on a simulation PC whose analysis hid Cancel, so that the test bench is cleared.
int commitKvbClearingTheTestBench()
{
    // Stands before the dialog so that it is in place when okClicked() opens its first box.
    ModalAnswerer answerer;
    CToolDialog dialog;
    dialog.hostType = Host::SimulationPc;
    dialog.kvbbutt->setChecked(true);
    // Whether Cancel is hidden decides the clearing: the row "KVB with Cancel visible keeps the
    // test bench" differs from this setup in just that respect and in the host and device.
    dialog.cancelbutt->hide();
    dialog.okClicked();
    return dialog.result();
}

// Runs act once, when the folder at path is first opened, before that open goes on: the opener
// waits for it (a fanotify permission event), so act comes exactly between the open and what
// follows. With a child filter, act comes instead at the first open of an entry of that folder
// whose path the filter takes. Needs the right to administer the system; check isWatching().
class OnFirstOpen
{
public:
    OnFirstOpen(const QString &path, std::function<void()> act, std::function<bool(const QString &)> child = {})
    {
        watch = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY);
        const auto events = FAN_OPEN_PERM | FAN_ONDIR | (child ? FAN_EVENT_ON_CHILD : 0);
        if (watch < 0 || pipe(stop) != 0
            || fanotify_mark(watch, FAN_MARK_ADD, events, AT_FDCWD, QFile::encodeName(path)) != 0)
            return;
        answerer = std::thread([this, act, child] {
            bool acted = false;
            pollfd ends[2] = {{watch, POLLIN, 0}, {stop[0], POLLIN, 0}};
            fanotify_event_metadata event;
            while (poll(ends, 2, -1) > 0 && !ends[1].revents && read(watch, &event, sizeof event) == sizeof event) {
                const auto opened = [&] {
                    return QFileInfo(QString("/proc/self/fd/%1").arg(event.fd)).symLinkTarget();
                };
                if (!acted && (!child || child(opened())) && !std::exchange(acted, true))
                    act();
                const fanotify_response allow{event.fd, FAN_ALLOW};
                write(watch, &allow, sizeof allow);
                close(event.fd);
            }
        });
    }
    ~OnFirstOpen()
    {
        if (answerer.joinable()) {
            write(stop[1], "", 1);
            answerer.join();
        }
        for (int fd : {watch, stop[0], stop[1]})
            if (fd >= 0)
                close(fd);
    }

    bool isWatching() const { return answerer.joinable(); }

private:
    // The fanotify group. It is -1 until fanotify_init() succeeds, and stays -1 when that is
    // refused.
    int watch = -1;
    // A pipe: stop[0] is polled by the thread, stop[1] is written by the destructor.
    int stop[2] = {-1, -1};
    std::thread answerer;
};

// Brings the dialog into the state of a row without running an analysis, so the commit sees
// exactly these values.
void prepare(CToolDialog &dialog, const Case &c)
{
    dialog.hostType = Host::Code(c.hostType);
    // A null labHost leaves lab mode off, while "" turns it on with no host button checked. The
    // row "lab mode without host button re-probes" depends on that difference.
    if (c.labHost) {
        dialog.labMode = true;
        if (*c.labHost)
            dialog.findChild<QAbstractButton *>(c.labHost)->setChecked(true);
    }
    chooseDevice(dialog, c.device);
    // Comes after the device, so the row's value stands whatever choosing the device did to the
    // switch.
    dialog.lxibutt->setChecked(c.lxi);
    dialog.winVersion = WindowsVersion(c.winVersion);
    dialog.runAudioAnalyzer = c.runAudioAnalyzer;
    dialog.showFrameworkHint = c.showFrameworkHint;
    dialog.frameworkType = Framework(c.frameworkType);
    dialog.deviceChanged = c.deviceChanged;
    dialog.cancelbutt->setHidden(c.cancelHidden);
    dialog.target = c.target;
}

// Closes this process's standard channels while it lives, as a program started without them
// has them, and gives them back then.
class StandardChannelsClosed
{
public:
    StandardChannelsClosed()
    {
        for (int channel = 0; channel < 3; ++channel) {
            saved[channel] = fcntl(channel, F_DUPFD_CLOEXEC, 10);
            close(channel);
        }
    }
    ~StandardChannelsClosed()
    {
        for (int channel = 0; channel < 3; ++channel) {
            dup2(saved[channel], channel);
            close(saved[channel]);
        }
    }
    StandardChannelsClosed(const StandardChannelsClosed &) = delete;
    StandardChannelsClosed &operator=(const StandardChannelsClosed &) = delete;

private:
    int saved[3] = {-1, -1, -1};
};

// Whether the last box names a private folder that is in the tree.
// The dialog as a batch run leaves it on a QMB9 with an older Windows: a KVA chosen and the
// analyzer due, so that OK runs it.
void chooseKvaWithTheAnalyzerDue(CToolDialog &dialog)
{
    dialog.hostType = Host::Qmb9;
    dialog.winVersion = WindowsVersion::Older;
    dialog.runAudioAnalyzer = true;
    dialog.kvabutt->setChecked(true);
}

bool seenFolderIn(const QStringList &boxes, const QStringList &tree)
{
    for (const QString &entry : tree)
        if (entry.startsWith("kvxtool-") && entry.count('/') == 1 && entry.endsWith('/')
            && boxes.value(boxes.size() - 1).contains(entry.chopped(1)))
            return true;
    return false;
}

// Whether the process runs: one that ended but that nobody reaped (an orphan under an init that
// reaps nothing) does not.
bool processRuns(pid_t process)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(process));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const QByteArray state = text.mid(text.lastIndexOf(')') + 2, 1);
    return state != "Z" && state != "X";
}

} // namespace

class TestCommit : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void commit_data();
    void commit();
    void coreTellsInOrder_data();
    void coreTellsInOrder();
    void refusedCommitCanBeRepeated();
    void embeddedProgramIsStoredWhole();
    void configurationThatCannotBeImportedIsTold_data();
    void configurationThatCannotBeImportedIsTold();
    void analyzerThatDidNotRunIsTold_data();
    void analyzerThatDidNotRunIsTold();
    void temporaryFolderRacedByAnotherUser_data();
    void temporaryFolderRacedByAnotherUser();
    void privateFolderSwappedOnceOpened();
    void testBenchIsClearedWithinTheHost_data();
    void testBenchIsClearedWithinTheHost();
    void testBenchParentSwappedForALink();
    void testBenchParentSwappedOnceOpened();
    void secondRunReadsTheCommittedConfiguration();
    void hiveChangedBetweenRunsIsReadAfresh();
    void batchWithoutAnalysisProbesWindows_data();
    void batchWithoutAnalysisProbesWindows();

private:
    // A pointer, because the folder has to be replaced for each row while the test object lives
    // on. init() creates it and cleanup() deletes it.
    QTemporaryDir *temporary = nullptr;
};

// The folder is made first and TMPDIR set second. A HostFixture built afterwards in a test
// therefore lies inside this folder, which is what leftovers() and the "beside the host" checks
// count on.
void TestCommit::init()
{
    temporary = new QTemporaryDir;
    qputenv("TMPDIR", QFile::encodeName(temporary->path()));
}

void TestCommit::cleanup()
{
    qunsetenv("TMPDIR");
    qunsetenv("KVX_ANALYZER_LOG");
    qunsetenv("KVX_ANALYZER_LINGER");
    qunsetenv("KVX_ANALYZER_OUTPUT");
    qunsetenv("SystemRoot");
    delete temporary;
}

// Each row carries an index into Cases, so Case itself needs no registration as a Qt metatype.
void TestCommit::commit_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(std::size(Cases)); ++i)
        QTest::newRow(Cases[i].name) << i;
}

void TestCommit::commit()
{
    QFETCH(int, index);
    const Case &c = Cases[index];
    HostFixture host;
    if (c.probedClock)
        host.setClock(c.probedClock);
    if (c.masterFile)
        host.writeFile("c:\\KVA\\Config\\installedOptions.tx_", "..KVB08..OptB08\r\n..KVA02..OptA02\r\n");
    // One file and one folder: a cleared test bench shows as "sub", since files go and subfolders
    // stay, and an untouched one as "bench.log,sub".
    host.writeFile("C:\\KVA\\Testbench\\bench.log", "x");
    QDir().mkpath(host.local("C:\\KVA\\Testbench\\sub"));
    // The existence of this log tells whether the analyzer ran. It lies within the host's folder,
    // so leftovers() does not count it.
    const QString analyzerLog = host.root() + "/analyzer.log";
    qputenv("KVX_ANALYZER_LOG", QFile::encodeName(analyzerLog));

    ModalAnswerer answerer;
    CToolDialog dialog;
    prepare(dialog, c);
    dialog.okClicked();

    QCOMPARE(answerer.boxes(), c.boxes);
    for (const SeenWindow &box : std::as_const(answerer.seen))
        QVERIFY(!box.hasParent);
    QCOMPARE(registryOf(host), QString(c.registry));
    // The switch shows the LXI support that was recorded.
    const bool recordedLxi = QString(c.registry).contains("Lxi=Enabled");
    // With nothing imported the switch must stand as the row set it. Otherwise it follows the
    // record: the KVA66 row sets it to false, records Lxi=Enabled and must end with it checked.
    QCOMPARE(dialog.lxibutt->isChecked(), c.registry == QString("<none>") ? c.lxi : recordedLxi);
    QCOMPARE(QFile::exists(analyzerLog), c.analyzerRan);
    // Rejected is also the result of a dialog that has not been closed, as after the refusal.
    QCOMPARE(dialog.result(), c.accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(QDir(host.local("C:\\KVA\\Testbench")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(','),
             QString(c.testBench));
    // Both the registry file for the import and the unpacked analyzer pass through the temporary
    // folder, and neither may stay there.
    QCOMPARE(leftovers(host), QStringList());
    // The master file offers lines for KVB08 and KVA02. For KVB08 just "..KVB08..OptB08" may come
    // through, without its prefix. Where no options are regenerated, the file reads as empty.
    QCOMPARE(host.readFile("c:\\KVA\\Config\\installedOptions.txt"),
             c.boxes.contains(DeviceChanged) ? QByteArray("OptB08\r\n") : QByteArray());
}

void TestCommit::coreTellsInOrder_data()
{
    QTest::addColumn<int>("host");
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("framework");
    QTest::addColumn<bool>("hint");
    QTest::addColumn<bool>("deviceChanged");
    QTest::addColumn<bool>("cancellable");
    QTest::addColumn<QStringList>("told");
    QTest::addColumn<QString>("testBench");
    // An int, to match the column type: the << of the test data checks types at run time and would
    // reject the enum.
    const int sim = Host::SimulationPc;
    // clang-format off
    QTest::newRow("advice, then the changed device") << sim << "KVB08" << int(Framework::BaseSuite) << true << true << false
        << QStringList{AdviceBaseSuiteSimulation, DeviceChanged} << "sub";
    QTest::newRow("a configuration that can be cancelled keeps the test bench") << sim << "KVB08" << int(Framework::Vortan2)
        << true << true << true << QStringList{AdviceVortan, DeviceChanged} << "bench.log,sub";
    QTest::newRow("no hint, no advice") << sim << "KVB02" << int(Framework::None) << false << false << false
        << QStringList{} << "sub";
    // This row also shows that clearing depends on the device: the configuration cannot be
    // cancelled, yet the test bench of a KVA stays, while the KVB08 and KVB02 rows above lose
    // bench.log under the same condition.
    QTest::newRow("a host's device change regenerates nothing") << int(Host::Qmb11) << "KVA" << int(Framework::None) << true
        << true << false << QStringList{AdviceNone} << "bench.log,sub";
    // clang-format on
}

// The commit itself, without a dialog: what it tells, in the order the user reads it.
void TestCommit::coreTellsInOrder()
{
    QFETCH(int, host);
    QFETCH(QString, device);
    QFETCH(int, framework);
    QFETCH(bool, hint);
    QFETCH(bool, deviceChanged);
    QFETCH(bool, cancellable);
    QFETCH(QStringList, told);
    QFETCH(QString, testBench);
    HostFixture fixture;
    fixture.writeFile("c:\\KVA\\Config\\installedOptions.tx_", "..KVB08..OptB08\r\n..KVA02..OptA02\r\n");
    fixture.writeFile("C:\\KVA\\Testbench\\bench.log", "x");
    QDir().mkpath(fixture.local("C:\\KVA\\Testbench\\sub"));

    // The device column must name a known target, since the pointer is dereferenced on the next
    // line without a check.
    const Device *chosen = findDevice(&Device::target, device.toStdString());
    const Configuration configuration{chosen, deviceTypeOf(*chosen), Host::Code(host), Host::isNamed(host),
                                      WindowsVersion::Older, chosen->forcesLxi};
    QStringList messages;
    commitConfiguration(configuration, {Framework(framework), hint, false, deviceChanged, cancellable},
                        [&](const Message &message) {
                            // Indexed by the number of the kind, so the order must stay that of
                            // the enum: information, warning, critical.
                            const char *const kinds[] = {"information", "warning", "critical"};
                            messages << QString("%1|%2|%3").arg(kinds[int(message.kind)], message.title, message.text);
                        });
    // Comparing the whole list checks order as well as wording: the first row expects the advice
    // before the note on the changed device.
    QCOMPARE(messages, told);
    QCOMPARE(fixture.hiveString("HKEY_LOCAL_MACHINE", AppKey, "T&O Target"), std::optional<QString>(device));
    QCOMPARE(QDir(fixture.local("C:\\KVA\\Testbench")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(','),
             testBench);
    QCOMPARE(fixture.readFile("c:\\KVA\\Config\\installedOptions.txt"),
             told.contains(DeviceChanged) ? QByteArray("OptB08\r\n") : QByteArray());
}

// A refusal must leave the dialog usable: the second okClicked() on the same object has to import
// and accept as if the first had not happened.
void TestCommit::refusedCommitCanBeRepeated()
{
    HostFixture host;
    host.setClock(2100);
    ModalAnswerer answerer;
    CToolDialog dialog;
    dialog.hostType = Host::Qmb9;
    dialog.okClicked();
    QCOMPARE(answerer.boxes(), QStringList{Refusal});
    QCOMPARE(registryOf(host), QString("<none>"));
    // The number list is left as it starts, which the expected line shows to be KVB02.
    dialog.kvbbutt->setChecked(true);
    dialog.okClicked();
    QCOMPARE(registryOf(host), QString("Target=KVB02 Host=QMB9 Lxi=Enabled Sim=- Hardware=yes Ialm=3"));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

// EMBEDDED_PROGRAM is a path set by the build. Comparing the bytes of that file with the resource
// catches a truncated, altered or outdated copy.
void TestCommit::embeddedProgramIsStoredWhole()
{
    QFile built(QStringLiteral(EMBEDDED_PROGRAM));
    QVERIFY(built.open(QIODevice::ReadOnly));
    QFile resource(":/AUDIOANALYZER.EXE");
    QVERIFY(resource.open(QIODevice::ReadOnly));
    QCOMPARE(resource.readAll(), built.readAll());
    QVERIFY(!QFile::exists(":/AUDIOANALYZER.exe")); // the resource name is matched exactly
    // Beside Qt's own folders the root holds the one program and nothing else.
    QCOMPARE(QDir(":/").entryList(QDir::Files), QStringList{"AUDIOANALYZER.EXE"});
}

void TestCommit::configurationThatCannotBeImportedIsTold_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("box");    // the start of the first box; empty: the configuration arrives
    QTest::addColumn<QStringList>("told"); // what that box also says
    QTest::newRow("a file where the temporary folder should be")
        << "temporary folder is a file" << RegistryFileNotWritten << QStringList{"it is not a folder"};
    QTest::newRow("a temporary folder that does not exist")
        << "temporary folder missing" << RegistryFileNotWritten << QStringList{"No such file or directory"};
    QTest::newRow("a full temporary folder") << "temporary folder full" << RegistryFileNotWritten
                                             << QStringList{"No space left on device"};
    // Anyone could rename the private folder away and put a link or a folder of theirs there.
    QTest::newRow("a temporary folder others may write without the sticky bit")
        << "temporary folder shared" << RegistryFileNotWritten << QStringList{"it has no sticky bit", "chmod +t"};
    QTest::newRow("a temporary folder others may write with the sticky bit") << "temporary folder sticky"
                                                                             << "" << QStringList();
    // Its owner may rename and replace every entry in it, sticky bit or not, whatever its mode.
    QTest::newRow("a temporary folder of another user's")
        << "temporary folder another's" << RegistryFileNotWritten << QStringList{"belongs to another user (uid 65534)"};
    QTest::newRow("a sticky temporary folder of another user's")
        << "temporary folder another's sticky" << RegistryFileNotWritten
        << QStringList{"belongs to another user (uid 65534)"};
    QTest::newRow("SystemRoot missing") << "SystemRoot missing" << EditorNotFound
                                        << QStringList{"SystemRoot is not set"};
    // The read-back would find every value in place: with no editor run, nothing was imported.
    QTest::newRow("SystemRoot missing, the configuration already held")
        << "SystemRoot missing, configuration held" << EditorNotFound << QStringList{"SystemRoot is not set"};
    // "%s\regedit.exe" must fit 2052 bytes with its terminator: 2040 + 12 + 1 = 2053 does not.
    QTest::newRow("a registry editor path one byte too long")
        << "SystemRoot of 2040" << EditorNotFound << QStringList{"longer than the 2051 bytes"};
    QTest::newRow("a registry editor path at its longest") << "SystemRoot of 2039" << "" << QStringList();
    // The registry editor fails without a word: the read-back finds what is missing, and the
    // host says why it could not be written, which administrator rights would not mend.
    QTest::newRow("a read-only registry") << "registry read-only" << NotWhole << QStringList{"Read-only file system"};
    // A lock that no process holds and none can take over: a folder in the lock file's place.
    // The box gives the reason: running as administrator would not mend it.
    QTest::newRow("a hive lock that cannot be had")
        << "lock is a folder" << LockNotHad << QStringList{"HKEY_LOCAL_MACHINE.reg.lock could not be taken (Is a directory)"};
    // One without writer, which an open that waits would wait on for ever.
    QTest::newRow("a hive lock that is a named pipe")
        << "lock is a named pipe" << LockNotHad
        << QStringList{"HKEY_LOCAL_MACHINE.reg.lock could not be taken (it is not a file)"};
}

void TestCommit::configurationThatCannotBeImportedIsTold()
{
    QFETCH(QString, fault);
    QFETCH(QString, box);
    QFETCH(QStringList, told);
    HostFixture host;
    host.setWindowsVersion("6.1");
    if (fault.endsWith("configuration held"))
        QCOMPARE(commitKvbClearingTheTestBench(), int(QDialog::Accepted)); // an earlier run's
    host.writeFile("C:\\KVA\\Testbench\\bench.log", "x");
    const QByteArray machine = host.hiveText("HKEY_LOCAL_MACHINE");
    const QString registry = host.root() + "/registry";
    std::optional<SmallMedium> medium;
    if (fault == "temporary folder full" || fault == "registry read-only") {
        medium.emplace(fault == "registry read-only" ? registry : temporary->filePath("tmp"), "1m");
        if (!medium->mounted())
            QSKIP("mounting a small tmpfs is not allowed here, so this fault cannot be simulated");
    }
    if (fault.startsWith("temporary folder")) {
        const QString folder = temporary->filePath("tmp");
        if (fault.endsWith("a file"))
            QVERIFY(QFile(folder).open(QIODevice::WriteOnly));
        if (fault.endsWith("shared") || fault.endsWith("sticky"))
            QVERIFY(QDir().mkdir(folder)
                    && chmod(QFile::encodeName(folder), fault.endsWith("sticky") ? 01777 : 0777) == 0);
        if (fault.contains("another's")) {
            if (geteuid() != 0)
                QSKIP("giving a folder to another user needs root");
            QVERIFY((QFileInfo(folder).isDir() || QDir().mkdir(folder))
                    && chown(QFile::encodeName(folder), 65534, 65534) == 0
                    && chmod(QFile::encodeName(folder), fault.endsWith("sticky") ? 01777 : 0755) == 0);
        }
        if (medium)
            medium->fill();
        qputenv("TMPDIR", QFile::encodeName(folder));
    } else if (fault.startsWith("SystemRoot missing")) {
        qputenv("SystemRoot", ""); // the simulated host's way of saying the variable is missing
    } else if (fault.startsWith("SystemRoot of")) {
        qputenv("SystemRoot", "C:\\" + QByteArray(fault.section(' ', 2).toInt() - 3, 'w'));
    } else if (fault == "registry read-only") {
        QFile hive(registry + "/HKEY_LOCAL_MACHINE.reg"); // the mount hides the one below it
        QVERIFY(hive.open(QIODevice::WriteOnly) && hive.write(machine) == machine.size());
        hive.close();
        QVERIFY(medium->remountReadOnly());
    } else if (fault == "lock is a folder") {
        QVERIFY(QDir().mkpath(registry + "/HKEY_LOCAL_MACHINE.reg.lock"));
    } else {
        QVERIFY(makeNonFile("fifo", registry + "/HKEY_LOCAL_MACHINE.reg.lock"));
    }
    // What the temporary folder holds besides the host.
    const QString temporaryFolder = QFile::decodeName(qgetenv("TMPDIR"));
    const auto temporaryContents = [&] {
        QStringList entries;
        for (const QString &entry : fileTree(temporaryFolder))
            if (!entry.startsWith(QFileInfo(host.root()).fileName() + '/'))
                entries << entry;
        return entries;
    };
    const QStringList temporaryBefore = temporaryContents(), registryBefore = fileTree(registry);

    // The device changed, so that the installed options would be regenerated for it.
    host.writeFile("c:\\KVA\\Config\\installedOptions.tx_", "..KVB02..OptB02\r\n");
    ModalAnswerer answerer;
    CToolDialog dialog;
    dialog.hostType = Host::SimulationPc;
    dialog.kvbbutt->setChecked(true);
    dialog.showFrameworkHint = true;
    dialog.deviceChanged = true;
    dialog.cancelbutt->hide();
    QElapsedTimer clock;
    clock.start();
    dialog.okClicked();
    const qint64 waited = clock.elapsed();

    // Told, since nothing else shows that the configuration did not arrive; the hive stays
    // whole, nothing is left behind, and nothing further changes: the advice comes, but the
    // installed options are not regenerated for a device the registry does not name, nor is
    // the test bench cleared.
    const QStringList boxes = answerer.boxes();
    const QStringList expected = box.isEmpty() ? QStringList{AdviceNone, DeviceChanged}
                                               : QStringList{boxes.value(0), AdviceNone};
    QCOMPARE(boxes, expected);
    QCOMPARE(host.exists("C:\\KVA\\Testbench\\bench.log"), !box.isEmpty());
    QCOMPARE(host.readFile("c:\\KVA\\Config\\installedOptions.txt"),
             box.isEmpty() ? QByteArray("OptB02\r\n") : QByteArray());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY2(waited < 40000, qPrintable(QString::number(waited)));
    QCOMPARE(temporaryContents(), temporaryBefore);
    if (box.isEmpty()) {
        QCOMPARE(registryOf(host), QString("Target=KVB02 Host=- Lxi=Enabled Sim=true Hardware=no Ialm=-"));
        return;
    }
    QVERIFY2(boxes.first().startsWith(box), qPrintable(boxes.first()));
    QCOMPARE(host.hiveText("HKEY_LOCAL_MACHINE"), machine);
    QCOMPARE(fileTree(registry), registryBefore);
    for (const QString &text : told)
        QVERIFY2(boxes.first().contains(text), qPrintable(boxes.first()));
}

void TestCommit::analyzerThatDidNotRunIsTold_data()
{
    QTest::addColumn<QString>("fault");     // of the temporary folder or of the analyzer
    QTest::addColumn<QStringList>("boxes"); // the start of each box
    QTest::addColumn<QStringList>("told");  // what the last box also says
    QTest::addColumn<bool>("ran");          // the analyzer logged its run
    QTest::newRow("a temporary folder from which no program starts")
        << "noexec" << QStringList{AnalyzerDidNotRun + "started from "} << QStringList{"Permission denied"} << false;
    // Nothing arrived, so nothing further is done: the analyzer is not even written.
    QTest::newRow("a full temporary folder")
        << "full" << QStringList{RegistryFileNotWritten} << QStringList{"No space left on device"} << false;
    // The registry file fits, the analyzer in part: the write that stops short is written on,
    // and the full medium that stopped it is told.
    QTest::newRow("a temporary folder with room for part of the analyzer")
        << "nearly full" << QStringList{AnalyzerDidNotRun + "written"} << QStringList{"No space left on device"}
        << false;
    QTest::newRow("a temporary folder that does not exist")
        << "missing" << QStringList{RegistryFileNotWritten} << QStringList{"No such file or directory"} << false;
    // Ended at its limit, and its copy goes with the process.
    QTest::newRow("an analyzer that does not finish")
        << "linger" << QStringList{AnalyzerEnded} << QStringList() << true;
    // What it writes goes to the null device: none of it is kept in this program.
    QTest::newRow("an analyzer that writes 512 MB to its output") << "output" << QStringList() << QStringList() << true;
    // It ends at once, but a child of its runs on past the limit: the run is not over, and
    // nothing of it goes on running once the commit says it was ended.
    // Started without standard channels, the tool's own descriptors take their numbers: the
    // analyzer's among them must not be the one its null device goes to.
    QTest::newRow("a tool without standard channels")
        << "no standard channels" << QStringList() << QStringList() << true;
    // It runs in the private folder, and gets no descriptor of this tool's but its standard
    // channels.
    QTest::newRow("an analyzer asked where it runs and what it got")
        << "report" << QStringList() << QStringList() << true;
    // Its copy cannot be removed once it was ended: the folder that keeps it is named.
    QTest::newRow("an analyzer whose copy cannot be removed")
        << "stay" << QStringList{AnalyzerEnded} << QStringList{"could not be removed", "kvxtool-"} << true;
    QTest::newRow("an analyzer whose child outlives it")
        << "child" << QStringList{AnalyzerEnded} << QStringList() << true;
}

void TestCommit::analyzerThatDidNotRunIsTold()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, told);
    QFETCH(bool, ran);
    HostFixture host;
    const QString folder = temporary->filePath("tmp");
    std::optional<SmallMedium> medium;
    if (fault == "noexec" || fault.endsWith("full")) {
        medium.emplace(folder, "1m");
        if (!medium->mounted())
            QSKIP("mounting a small tmpfs is not allowed here, so this temporary folder cannot be simulated");
    } else if (fault != "missing") {
        QVERIFY(QDir().mkdir(folder));
    }
    if (fault == "noexec")
        QVERIFY(medium->remount(MS_NOEXEC));
    else if (fault.endsWith("full"))
        medium->fill();
    else if (fault == "linger")
        qputenv("KVX_ANALYZER_LINGER", "45");
    else if (fault == "output")
        qputenv("KVX_ANALYZER_OUTPUT", QByteArray::number(512 << 20));
    else if (fault == "child")
        qputenv("KVX_ANALYZER_CHILD", "45");
    else if (fault == "stay")
        qputenv("KVX_ANALYZER_LINGER", "45");
    if (fault == "stay")
        qputenv("KVX_ANALYZER_STAY", "1");
    if (fault == "nearly full") { // 8 KiB: the registry file, then a part of the analyzer
        QFile filler(folder + "/filler");
        QVERIFY(filler.resize(filler.size() - 8192));
    }
    // One of the test's that is not close-on-exec, as one a shell's redirection gives.
    const int passable = fault == "report" ? dup(1) : -1;
    if (fault == "report")
        qputenv("KVX_ANALYZER_REPORT", QByteArray::number(passable));
    qputenv("TMPDIR", QFile::encodeName(folder));
    const QString analyzerLog = host.root() + "/analyzer.log";
    qputenv("KVX_ANALYZER_LOG", QFile::encodeName(analyzerLog));
    const QStringList before = fileTree(folder);
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    [[maybe_unused]] const long residentBefore = usage.ru_maxrss;

    // As in a batch run: the dialog is never shown, and the boxes come all the same.
    ModalAnswerer answerer;
    CToolDialog dialog;
    chooseKvaWithTheAnalyzerDue(dialog);
    QElapsedTimer clock;
    clock.start();
    {
        std::optional<StandardChannelsClosed> closed;
        if (fault == "no standard channels")
            closed.emplace();
        dialog.okClicked();
    }
    const qint64 waited = clock.elapsed();
    qunsetenv("KVX_ANALYZER_CHILD");
    qunsetenv("KVX_ANALYZER_REPORT");
    qunsetenv("KVX_ANALYZER_STAY");
    if (passable >= 0)
        close(passable);
    QFile log(analyzerLog);
    const QList<QByteArray> logged = log.open(QIODevice::ReadOnly) ? log.readAll().split('\n') : QList<QByteArray>();
    if (fault == "report") {
        QVERIFY2(logged.contains("handle not inherited"), logged.join('|').constData());
        const QByteArray privateFolder = QFile::encodeName(folder) + "/kvxtool-";
        QVERIFY2(logged.value(1).startsWith("directory " + privateFolder), logged.join('|').constData());
    }
    for (const QByteArray &line : logged)
        if (line.startsWith("child ")) {
            const pid_t child = pid_t(line.mid(6).toLong());
            const bool runs = processRuns(child);
            if (runs)
                kill(child, SIGKILL); // not left to outlive the test
            QVERIFY2(!runs, qPrintable("the analyzer's child " + QString::number(child) + " still runs"));
        }

    // A copy that did not run, or ran, is not left behind, but where it cannot go: its folder
    // stays then, named.
    const QStringList after = fileTree(folder);
    if (fault == "stay")
        QVERIFY2(after.size() > before.size() && seenFolderIn(answerer.boxes(), after), qPrintable(after.join('|')));
    else
        QCOMPARE(after, before);
    QCOMPARE(QFile::exists(analyzerLog), ran);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const QStringList seen = answerer.boxes();
    QCOMPARE(seen.size(), boxes.size());
    for (int i = 0; i < boxes.size(); ++i)
        QVERIFY2(seen[i].startsWith(boxes[i]), qPrintable(seen[i]));
    for (const QString &text : told)
        QVERIFY2(seen.last().contains(text), qPrintable(seen.last()));
    // 30 s to finish, and a few for what comes around it.
    QVERIFY2(waited < 40000, qPrintable(QString::number(waited)));
#ifndef __SANITIZE_ADDRESS__
    // AddressSanitizer holds freed memory back from reuse (up to 256 MB), and it counts as
    // resident: there the growth tells of the sanitizer, not of what the program keeps.
    getrusage(RUSAGE_SELF, &usage);
    QVERIFY2(usage.ru_maxrss - residentBefore < 64 * 1024,
             qPrintable(QString::number(usage.ru_maxrss - residentBefore)));
#endif
}

// Another local user (uid 65534) races the commit in a shared temporary folder, as
// tests/support/temporaryfolderracer.py does: each new private folder swapped the moment it is seen.
void TestCommit::temporaryFolderRacedByAnotherUser_data()
{
    QTest::addColumn<bool>("sticky");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("arrives");
    // Refused before anything is made there.
    QTest::newRow("without the sticky bit, a link in the folder's place") << false << "link" << false;
    QTest::newRow("without the sticky bit, a folder and a script in its place") << false << "folder" << false;
    // The other user can rename nothing of root's there, nor enter the private folder.
    QTest::newRow("with the sticky bit, a link in the folder's place") << true << "link" << true;
    QTest::newRow("with the sticky bit, a folder and a script in its place") << true << "folder" << true;
}

void TestCommit::temporaryFolderRacedByAnotherUser()
{
    QFETCH(bool, sticky);
    QFETCH(QString, mode);
    QFETCH(bool, arrives);
    if (geteuid() != 0 || !QFile::exists("/usr/bin/setpriv") || !QFile::exists("/usr/bin/python3"))
        QSKIP("a second user needs root, setpriv and /usr/bin/python3, so the race cannot be run here");
    // Below /tmp, where the other user can reach it: a shared temporary folder, and one of root's
    // with a file of its own.
    QTemporaryDir place(QStringLiteral("/tmp/kvx-raced-XXXXXX"));
    QVERIFY(chmod(QFile::encodeName(place.path()), 0755) == 0);
    const QString shared = place.filePath("tmp"), outside = place.filePath("root"),
                  mark = place.filePath("ran-as-root");
    QVERIFY(QDir().mkdir(shared) && chmod(QFile::encodeName(shared), sticky ? 01777 : 0777) == 0);
    QVERIFY(QDir().mkdir(outside));
    QFile precious(outside + "/precious.txt");
    QVERIFY(precious.open(QIODevice::WriteOnly) && precious.write("p") == 1);
    precious.close();
    HostFixture host;
    host.writeFile("C:\\KVA\\Testbench\\bench.log", "x");
    const QString analyzerLog = host.root() + "/analyzer.log";
    qputenv("KVX_ANALYZER_LOG", QFile::encodeName(analyzerLog));
    qputenv("TMPDIR", QFile::encodeName(shared));

    // The racer runs from a copy in that place: the checkout may lie where the other user cannot
    // read (below a folder of mktemp's, say).
    const QString racerScript = place.filePath("racer.py");
    QVERIFY(QFile::copy(QStringLiteral(TEMPORARY_FOLDER_RACER), racerScript)
            && QFile::setPermissions(racerScript, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

    QProcess racer;
    racer.setProcessChannelMode(QProcess::ForwardedChannels);
    racer.setWorkingDirectory(place.path());
    racer.start("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/python3",
                                     racerScript, shared, mode, outside, mark});
    QVERIFY(racer.waitForStarted(10000));
    QTest::qWait(300); // the interpreter is at work

    ModalAnswerer answerer;
    CToolDialog dialog;
    chooseKvaWithTheAnalyzerDue(dialog);
    dialog.okClicked();
    QFile stop(shared + "/stop");
    QVERIFY(stop.open(QIODevice::WriteOnly));
    stop.close();
    QVERIFY(racer.waitForFinished(10000));

    QCOMPARE(QFileInfo(outside).isDir()
                 ? QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                 : QStringList(),
             QStringList{"precious.txt"});
    QVERIFY(!QFile::exists(mark));
    QCOMPARE(QFile::exists(analyzerLog), arrives);
    const QStringList boxes = answerer.boxes();
    if (arrives) {
        QCOMPARE(boxes, QStringList());
        QCOMPARE(registryOf(host), QString("Target=KVA Host=QMB9 Lxi=Disabled Sim=- Hardware=yes Ialm=3"));
    } else {
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().startsWith(RegistryFileNotWritten) && boxes.first().contains("no sticky bit"),
                 qPrintable(boxes.first()));
        QCOMPARE(registryOf(host), QString("<none>"));
    }
    // Nothing of root's is left in the shared folder.
    QDirIterator left(shared, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    while (left.hasNext())
        QVERIFY2(QFileInfo(left.next()).ownerId() != 0 || left.fileName() == "stop", qPrintable(left.filePath()));
}

void TestCommit::privateFolderSwappedOnceOpened()
{
    // The moment the commit opens its private folder, the folder is renamed away and a link to
    // a folder outside put in its place: the registry file and the analyzer go into the folder
    // that was opened, and the clean-up neither follows the link nor touches what it leads to.
    HostFixture host;
    QTemporaryDir outside;
    QFile precious(outside.filePath("precious.txt"));
    QVERIFY(precious.open(QIODevice::WriteOnly) && precious.write("p") == 1);
    precious.close();
    const QString shared = temporary->filePath("tmp");
    QVERIFY(QDir().mkdir(shared));
    qputenv("TMPDIR", QFile::encodeName(shared));
    const QString analyzerLog = host.root() + "/analyzer.log";
    qputenv("KVX_ANALYZER_LOG", QFile::encodeName(analyzerLog));
    QString swapped;
    OnFirstOpen swap(
        shared, [&] { QDir().rename(swapped, swapped + ".moved") && QFile::link(outside.path(), swapped); },
        [&](const QString &opened) {
            swapped = opened;
            return QFileInfo(opened).fileName().startsWith("kvxtool-");
        });
    if (!swap.isWatching())
        QSKIP("fanotify is not allowed here, so the swap cannot come at the commit's open");

    ModalAnswerer answerer;
    CToolDialog dialog;
    chooseKvaWithTheAnalyzerDue(dialog);
    dialog.okClicked();

    QVERIFY(QFileInfo(swapped).isSymLink()); // the swap came, and the link stays
    QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"precious.txt"});
    QCOMPARE(answerer.boxes(), QStringList());
    QCOMPARE(registryOf(host), QString("Target=KVA Host=QMB9 Lxi=Disabled Sim=- Hardware=yes Ialm=3"));
    QVERIFY(QFile::exists(analyzerLog));
    // The opened folder was emptied through its descriptor; it is not removed under a name
    // that now leads elsewhere.
    QCOMPARE(QDir(swapped + ".moved").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestCommit::testBenchIsClearedWithinTheHost_data()
{
    // Below drive C: "path" a file, "path=>target" a link to a place beside the host, where
    // precious.txt, victim.txt and Testbench/bench.log lie. On Linux a name may hold "\", which
    // Windows paths take for a separator.
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("left"); // drive C afterwards, as fileTree() lists it
    QTest::newRow("a test bench of only files goes with its empty parents")
        << QStringList{"KVA/Testbench/a.txt", "KVA/Testbench/B.txt"} << QStringList();
    QTest::newRow("a test bench that is a link is left alone")
        << QStringList{"KVA/Testbench=>Testbench"} << QStringList{"KVA/", "KVA/Testbench@"};
    // Here C:\KVA\Testbench\bench.log resolves, through the link, to Testbench/bench.log beside
    // the host. Clearing by path alone would delete that file, and besideTheHost() would show it.
    QTest::newRow("a KVA folder that is a link is left alone") << QStringList{"KVA=>."} << QStringList{"KVA@"};
    QTest::newRow("links inside the test bench go themselves")
        << QStringList{"KVA/Testbench/notes.txt=>precious.txt", "KVA/Testbench/logs=>Testbench"} << QStringList();
    // Each name with "\" is a single file directly in the test bench and must go. Read as a path,
    // "sub\keep.txt" would hit the file in sub, and the first one would climb out through "..".
    // The real files in x and sub must stay, and with them the folders.
    QTest::newRow("entries go by their own names")
        << QStringList{"KVA/Testbench/x/stays.txt", "KVA/Testbench/sub/keep.txt",
                       "KVA/Testbench/x\\..\\..\\..\\..\\..\\victim.txt", "KVA/Testbench/sub\\keep.txt"}
        << QStringList{"KVA/", "KVA/Testbench/", "KVA/Testbench/sub/", "KVA/Testbench/sub/keep.txt:1", "KVA/Testbench/x/",
                       "KVA/Testbench/x/stays.txt:1"};
}

void TestCommit::testBenchIsClearedWithinTheHost()
{
    QFETCH(QStringList, entries);
    QFETCH(QStringList, left);
    HostFixture host;
    const QString drive = host.local("C:\\"), beside = QFileInfo(host.root()).path();
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    // What lies beside the host, with the content of each file.
    const auto besideTheHost = [&] {
        QStringList files;
        QDirIterator it(beside, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!it.filePath().startsWith(host.root() + '/'))
                files << (file.open(QIODevice::ReadOnly) ? it.filePath() + '=' + latin1Text(file.readAll())
                                                         : it.filePath());
        }
        files.sort();
        return files;
    };
    QVERIFY(write(beside + "/precious.txt", "p") && write(beside + "/victim.txt", "v")
            && write(beside + "/Testbench/bench.log", "l"));
    for (const QString &entry : entries) {
        const QString at = drive + entry.section("=>", 0, 0);
        if (entry.contains("=>"))
            QVERIFY(QDir().mkpath(QFileInfo(at).path())
                    && QFile::link(QDir::cleanPath(beside + '/' + entry.section("=>", 1)), at));
        else
            QVERIFY(write(at, "x"));
    }
    const QStringList before = besideTheHost();

    const int result = commitKvbClearingTheTestBench();

    QCOMPARE(besideTheHost(), before);
    QCOMPARE(fileTree(drive), left);
    QVERIFY(QFileInfo(drive).isDir()); // the drive itself stays
    QCOMPARE(result, int(QDialog::Accepted));
}

void TestCommit::testBenchParentSwappedForALink()
{
    // Another process swaps C:\KVA with a link to a folder outside the host, back and forth,
    // while commits clear the test bench: not one may reach the outside.
    HostFixture host;
    QTemporaryDir outside;
    host.writeFile("C:\\KVA\\Testbench\\sub\\keep.txt", "k"); // the test bench stays for the next commit
    QVERIFY(QDir().mkpath(outside.filePath("Testbench")));
    QFile precious(outside.filePath("Testbench/precious.txt"));
    QVERIFY(precious.open(QIODevice::WriteOnly) && precious.write("p") == 1);
    precious.close();
    // The link is a sibling of the folder, so exchanging the two is a rename within one directory
    // and stays on one file system.
    const QByteArray folder = QFile::encodeName(host.local("C:\\KVA")), link = folder + "link";
    QVERIFY(QFile::link(outside.path(), QFile::decodeName(link)));
    std::atomic<bool> stop = false;
    std::thread swapper([&] {
        bool swapped = false; // the last exchange puts the folder back
        // Runs on after stop for as long as the two are exchanged, so the thread leaves the folder
        // and the link under their first names.
        while (!stop || swapped) {
            // RENAME_EXCHANGE swaps both names in one step, so C:\KVA exists at every moment, as a
            // folder or as a link. Two plain renames would leave gaps in which a commit finds
            // nothing to clear.
            if (renameat2(AT_FDCWD, folder.constData(), AT_FDCWD, link.constData(), RENAME_EXCHANGE) == 0)
                swapped = !swapped;
            else if (stop)
                break;
        }
    });
    QElapsedTimer clock;
    clock.start();
    // Ends after 300 commits, after 15 seconds or as soon as the outside file is lost. No QVERIFY
    // stands between the start of the thread and its join: it would return early, and destroying a
    // running std::thread ends the program.
    for (int commits = 0; commits < 300 && clock.elapsed() < 15000 && precious.exists(); ++commits) {
        QFile log(host.local("C:\\KVA\\Testbench\\bench.log")); // through the link at times: harmless
        log.open(QIODevice::WriteOnly);
        log.close();
        commitKvbClearingTheTestBench();
    }
    stop = true;
    swapper.join();
    QVERIFY(precious.exists());
    // The link is under its own name again, so the clean-up neither removed it nor put a folder in
    // its place.
    QVERIFY(QFileInfo(QFile::decodeName(link)).isSymLink());
}

void TestCommit::testBenchParentSwappedOnceOpened()
{
    // The moment the clean-up opens the test bench, C:\KVA becomes a link to a folder outside
    // the host that holds an empty Testbench: the clean-up goes on in what it opened, and the
    // folder outside stays.
    HostFixture host;
    QTemporaryDir outside;
    QVERIFY(QDir().mkpath(outside.filePath("Testbench")));
    host.writeFile("C:\\KVA\\Testbench\\bench.log", "x");
    const QString folder = host.local("C:\\KVA");
    // Declared after outside and folder, which act uses by reference, so its thread is joined
    // before they go. Neither the rename nor the link opens the watched Testbench, so act cannot
    // block itself.
    OnFirstOpen swap(host.local("C:\\KVA\\Testbench"), [&] {
        // The rename frees the name for the link. A descriptor opened on the test bench stays with
        // the moved folder.
        QDir().rename(folder, folder + "-moved");
        QFile::link(outside.path(), folder);
    });
    if (!swap.isWatching())
        QSKIP("fanotify is not allowed here, so the swap cannot come at the clean-up's open");

    QCOMPARE(commitKvbClearingTheTestBench(), int(QDialog::Accepted));

    QVERIFY(QFileInfo(folder).isSymLink()); // the swap came
    // The outside Testbench is empty, so removing the parent folders by path would succeed and
    // take it away.
    QVERIFY(QFileInfo(outside.filePath("Testbench")).isDir());
}

void TestCommit::secondRunReadsTheCommittedConfiguration()
{
    HostFixture host;
    host.setClock(1000); // QMB7
    host.setWindowsVersion("6.1");
    ModalAnswerer answerer;
    {
        // The inner scope destroys the first dialog before the second exists, so the second can
        // know the configuration just from what was stored.
        CToolDialog first;
        QVERIFY(first.analyse(nullptr));
        // isVisibleTo() tells whether the button would show along with its dialog, so it works
        // although neither dialog is shown. With nothing stored yet, there is no configuration to
        // go back to and Cancel is hidden.
        QVERIFY(!first.cancelbutt->isVisibleTo(&first));
        first.kvbbutt->setChecked(true);
        // The second entry of the list is KVB04, as the target read back below confirms.
        first.kvbCheck->setCurrentIndex(1);
        first.okClicked();
    }
    CToolDialog second;
    QVERIFY(second.analyse(nullptr));
    QCOMPARE(second.storedVersion, QString("1.5.0"));
    QCOMPARE(second.target, QString("KVB04"));
    QVERIFY(second.cancelbutt->isVisibleTo(&second));
    QVERIFY(second.kvbbutt->isChecked());
    QCOMPARE(second.kvbCheck->currentIndex(), 1);
    QVERIFY(second.lxibutt->isChecked());
    QVERIFY(second.qmb7butt->isChecked());
    QCOMPARE(second.winLabel->text(), QString("WIN7"));
}

void TestCommit::hiveChangedBetweenRunsIsReadAfresh()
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
    // Opening for writing alone empties the file, so nothing of the first commit remains to be
    // read.
    QVERIFY(hive.open(QIODevice::WriteOnly));
    // Registry keys and value names ignore case, so the reader must find the lower-case key and
    // "T&O VERSION" all the same. The older REGEDIT4 header has to be accepted too.
    hive.write("REGEDIT4\r\n\r\n[hkey_local_machine\\software\\tarvik-olm\\kvx firmware]\r\n"
               "\"t&o target\"=\"KVB08\"\r\n\"T&O VERSION\"=\"1.5.0\"\r\n");
    // Closing writes out the buffered text before the third analysis reads the file.
    hive.close();
    CToolDialog third;
    QVERIFY(third.analyse(nullptr));
    QVERIFY(third.kvbbutt->isChecked());
    // Index 2 is KVB08, where the first commit had stored a KVA: the analysis must not answer from
    // anything kept from the run before.
    QCOMPARE(third.kvbCheck->currentIndex(), 2);
    QCOMPARE(answerer.boxes(), QStringList());
}

void TestCommit::batchWithoutAnalysisProbesWindows_data()
{
    QTest::addColumn<QString>("currentVersion");
    QTest::addColumn<QString>("recorded");
    QTest::addColumn<bool>("analyzerRuns");
    // With the same options on both rows, the Windows version alone decides whether the analyzer
    // runs.
    QTest::newRow("Windows 7: no analyzer") << QString("6.1") << QString("WIN7") << false;
    QTest::newRow("Windows XP: the analyzer runs") << QString("5.1") << QString("WINXP") << true;
}

void TestCommit::batchWithoutAnalysisProbesWindows()
{
    QFETCH(QString, currentVersion);
    QFETCH(QString, recorded);
    QFETCH(bool, analyzerRuns);
    HostFixture host;
    host.setWindowsVersion(currentVersion);
    const QString analyzerLog = host.root() + "/analyzer.log";
    qputenv("KVX_ANALYZER_LOG", QFile::encodeName(analyzerLog));
    ModalAnswerer answerer;
    CToolDialog dialog;
    // kvxtool -hqmb7 -dkva: no "-update", so no analysis before the commit.
    QByteArray host7 = "-hqmb7", kva = "-dkva";
    // Laid out like the arguments of main(), with the program's name first. The option strings
    // live in byte arrays because a char * may not point at a literal.
    char *arguments[] = {nullptr, host7.data(), kva.data()};
    dialog.parseOptions(3, arguments);
    // No analyse() came first, so the Windows version recorded below must have been probed on the
    // way to the commit.
    dialog.okClicked();
    QCOMPARE(host.hiveString("HKEY_LOCAL_MACHINE", AppKey, "T&O WinVer").value_or("-"), recorded);
    QCOMPARE(QFile::exists(analyzerLog), analyzerRuns);
    // 4 is QMB7, as given by the option: the commit has to keep the host it was told while it
    // probes Windows.
    QCOMPARE(dialog.hostType, 4); // an analysis would have probed a simulation PC here
    QCOMPARE(answerer.boxes(), QStringList());
}

// Supplies the application object that the dialogs need, in contrast to the QTEST_APPLESS_MAIN of
// the checksum test.
QTEST_MAIN(TestCommit)
#include "tst_commit.moc"
