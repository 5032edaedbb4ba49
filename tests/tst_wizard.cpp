// The image wizard as the user meets it: its form, the source choices, the block copy with its
// bar, and the stick's creation around the core's work (tst_stickcreation.cpp): the choosers, the
// bar, the buttons and the boxes.

#include "wizard/CSetupDialog.h"
#include "tool/CToolDialog.h"
#include "tests/support/filebytes.h"
#include "tests/support/filetree.h"
#include "tests/support/hostfixture.h"
#include "tests/support/loopmedium.h"
#include "tests/support/modalanswerer.h"
#include "wizard/progressscale.h"
#include "tests/support/smallmedium.h"
#include "tests/support/nonfile.h"
#include "platform/failuretext.h"

#include <QApplication>
#include <QDir>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const QByteArray ScriptStart = "timeout /t 30\r\nd:\r\ncd autoinstall\r\n";
const QString Ready = "information||the boot stick is ready to use now. Please remove it from your computer.";
// The box for a stick that cannot take the setups; the reason follows on a line of its own.
const QString Full = "critical|copy error|destination stick is full. Please remove some files.\n";
const QString Damaged = "critical|copy error|the stick returned other data than was written: it may be damaged or "
                        "smaller than it claims. Please use another stick.";

// The earlier stick's start script and the setups it calls, which the clean-up removes.
const QByteArray OldScript = "timeout /t 30\r\nd:\r\ncd autoinstall\r\ncall OLDTOOL.exe /i\r\ncall OLDVORTAN.exe /i\r\n"
                             "call OLDFW.exe /i0\r\nshutdown /f /r /t 0\r\n";
const QStringList OldSetups{"OLDFW.exe", "OLDTOOL.exe", "OLDVORTAN.exe"};

// The setups that the start script in stickDirectory calls and the folder does not hold: on the
// target PC the script would fail to run them and restart the PC, every time.
QStringList callsOfMissingSetups(const QString &stickDirectory)
{
    QStringList missing;
    for (const QByteArray &line : contents(stickDirectory + "/autorun.cmd").split('\n'))
        if (line.startsWith("call ")) {
            const QString name = QString::fromLatin1(line.mid(5)).section(' ', 0, 0);
            if (name != "---" && !QFileInfo::exists(stickDirectory + '/' + name))
                missing << name;
        }
    return missing;
}

} // namespace

class TestWizard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }
    void form();
    void selection();
    void copyFileBlocks_data();
    void copyFileBlocks();
    void copyFileUnopened_data();
    void copyFileUnopened();
    void progressScaleFitsTheBar();
    void progressBarCountsEverySource();
    void wizardEndDecidesForToolDialog_data();
    void wizardEndDecidesForToolDialog();
    void cancelledDirectoryChangesNothing();
    void stickThatCannotTakeTheData_data();
    void stickThatCannotTakeTheData();
    void removalsOnlyFromTheStick_data();
    void removalsOnlyFromTheStick();
};

// What the user sees of the form: the window, where each control is and what it says, and the
// order in which Tab goes through the controls. The texts fit their widgets: tst_textfit.
void TestWizard::form()
{
    CSetupDialog wizard;
    QCOMPARE(wizard.windowTitle(), QString("KVx Image Wizard"));
    QCOMPARE(wizard.size(), QSize(714, 220));
    const struct
    {
        QWidget *widget;
        QRect geometry;
        const char *text;
    } rows[] = {
        {wizard.toolButton, {10, 20, 110, 21}, "select Tool..."},
        {wizard.toolLabel, {130, 20, 580, 20}, "---"},
        {wizard.vortanButton, {10, 60, 110, 21}, "select VORTAN..."},
        {wizard.vortanLabel, {130, 60, 580, 20}, "---"},
        {wizard.firmwareButton, {10, 100, 110, 21}, "select Firmware..."},
        {wizard.firmwareLabel, {130, 100, 580, 20}, "---"},
        {wizard.addonButton, {10, 140, 110, 21}, "select Add Ons.."},
        {wizard.addonLabel, {130, 140, 580, 20}, "---"},
        {wizard.createbutt, {10, 180, 110, 26}, "Create Stick..."},
        {wizard.copyProgress, {130, 180, 471, 23}, "0%"},
        {wizard.okbutt, {600, 180, 101, 26}, "OK"},
    };
    for (const auto &row : rows) {
        QCOMPARE(row.widget->geometry(), row.geometry);
        QVERIFY(row.widget->isEnabled());
        if (auto *label = qobject_cast<QLabel *>(row.widget))
            QCOMPARE(label->text(), QString(row.text));
        else if (auto *button = qobject_cast<QPushButton *>(row.widget))
            QCOMPARE(button->text(), QString(row.text));
        else
            QCOMPARE(wizard.copyProgress->text(), QString(row.text));
    }
    QVERIFY(wizard.okbutt->isDefault());
    QList<QWidget *> tabOrder;
    for (QWidget *widget = wizard.toolButton; tabOrder.isEmpty() || widget != wizard.toolButton;
         widget = widget->nextInFocusChain())
        if (widget->focusPolicy() & Qt::TabFocus)
            tabOrder << widget;
    QCOMPARE(tabOrder, (QList<QWidget *>{wizard.toolButton, wizard.vortanButton, wizard.okbutt, wizard.firmwareButton,
                                         wizard.createbutt, wizard.addonButton}));
}

void TestWizard::selection()
{
    HostFixture host;
    const QString firmwareFolder = host.local("X:\\PROJECT\\KVA\\Firmware\\CurrentVersion\\VORTAN_3_x");
    const QString addonFolder = host.local("X:\\PROJECT\\KVB\\KVB-Dolby\\Setups");
    writeBytes(firmwareFolder + "/tool.exe", 1);
    writeBytes(firmwareFolder + "/tool2.exe", 1);
    writeBytes(addonFolder + "/dolby.exe", 1);

    ModalAnswerer answerer;
    CSetupDialog wizard;
    answerer.chooserAnswers = QStringList{"", firmwareFolder + "/tool.exe", firmwareFolder + "/tool2.exe", "",
                               addonFolder + "/dolby.exe", "", firmwareFolder + "/tool.exe", firmwareFolder + "/tool.exe"};
    wizard.toolButton->click(); // cancelled on a fresh wizard
    QCOMPARE(wizard.toolLabel->text(), QString("---"));
    wizard.toolButton->click();
    wizard.toolButton->click(); // replaces the first choice
    QCOMPARE(wizard.toolLabel->text(), firmwareFolder + "/tool2.exe");
    QCOMPARE(wizard.toolSetup, firmwareFolder + "/tool2.exe");
    wizard.addonButton->click(); // cancelled
    QVERIFY(!wizard.addonSelected);
    wizard.addonButton->click();
    wizard.addonButton->click(); // cancelled after a choice
    QVERIFY(wizard.addonSelected);
    QCOMPARE(wizard.addonLabel->text(), addonFolder + "/dolby.exe");
    QCOMPARE(wizard.addonSetup, addonFolder + "/dolby.exe");
    wizard.vortanButton->click();
    wizard.firmwareButton->click();
    QCOMPARE(wizard.vortanLabel->text(), firmwareFolder + "/tool.exe");
    QCOMPARE(wizard.vortanSetup, firmwareFolder + "/tool.exe");
    QCOMPARE(wizard.firmwareSetup, firmwareFolder + "/tool.exe");

    QStringList captions, folders;
    for (const SeenWindow &window : std::as_const(answerer.seen)) {
        QVERIFY(window.hasParent);
        captions << window.title;
        folders << (window.text == firmwareFolder ? "firmware" : window.text == addonFolder ? "addon" : window.text);
    }
    QCOMPARE(captions, (QStringList{"---", "---", firmwareFolder + "/tool.exe", "---", "---", addonFolder + "/dolby.exe",
                                    "---", "---"}));
    QCOMPARE(folders, (QStringList{"firmware", "firmware", "firmware", "addon", "addon", "addon", "firmware", "firmware"}));
}

void TestWizard::copyFileBlocks_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QList<int>>("progress");
    QTest::newRow("empty") << qint64(0) << QList<int>{};
    QTest::newRow("one block") << qint64(5242880) << QList<int>{5242880};
    QTest::newRow("one byte more") << qint64(5242881) << QList<int>{5242880, 5242881};
}

void TestWizard::copyFileBlocks()
{
    QFETCH(qint64, size);
    QFETCH(QList<int>, progress);
    QTemporaryDir folder;
    writeBytes(folder.filePath("source"), size, 's');
    writeBytes(folder.filePath("destination"), size + 100, 'd'); // overwritten and truncated
    CSetupDialog wizard;
    wizard.copyProgress->setMaximum(int(size) + 1);
    QSignalSpy bar(wizard.copyProgress, &QProgressBar::valueChanged);
    QVERIFY(wizard.copyFile(folder.filePath("source"), folder.filePath("destination")));
    QCOMPARE(contents(folder.filePath("destination")), QByteArray(size, 's'));
    QList<int> values;
    for (const QList<QVariant> &call : std::as_const(bar))
        values << call.first().toInt();
    QCOMPARE(values, progress);
    QCOMPARE(wizard.copiedBytes, size);
}

void TestWizard::copyFileUnopened_data()
{
    QTest::addColumn<QString>("source");      // below the folder; empty for a row never chosen
    QTest::addColumn<QString>("destination"); // below the folder
    QTest::addColumn<bool>("copied");
    QTest::addColumn<QString>("problem"); // its start; <folder> stands for the folder
    QTest::newRow("a row that still shows the form's \"---\" is one never chosen") << "---" << "stick/---" << true << QString();
    QTest::newRow("an empty source names no file") << "" << "stick/tool.exe" << false << "setup  cannot be read: ";
    QTest::newRow("a source that cannot be read fails") << "setups/folder.exe" << "stick/folder.exe" << false
                                                        << "setup <folder>/setups/folder.exe cannot be read: ";
    // Neither is read: the open of a pipe waits for a writer, and a device never ends or holds nothing.
    QTest::newRow("a named pipe as the setup fails") << "setups/pipe.exe" << "stick/pipe.exe" << false
                                                     << "setup <folder>/setups/pipe.exe cannot be read: ";
    QTest::newRow("a device as the setup fails") << "setups/zero.exe" << "stick/zero.exe" << false
                                                 << "setup <folder>/setups/zero.exe cannot be read: ";
    QTest::newRow("a copy that cannot be created fails") << "setups/tool.exe" << "gone/tool.exe" << false
                                                         << "<folder>/gone/tool.exe cannot be created on the stick: ";
}

void TestWizard::copyFileUnopened()
{
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(bool, copied);
    QFETCH(QString, problem);
    QTemporaryDir folder;
    QDir().mkpath(folder.filePath("stick"));
    QVERIFY(makeNonFile("folder", folder.filePath("setups/folder.exe"))); // exists, but no file can be read from it
    writeBytes(folder.filePath("setups/tool.exe"), 10);
    QVERIFY(makeNonFile("fifo", folder.filePath("setups/pipe.exe")));
    QVERIFY(makeNonFile("device", folder.filePath("setups/zero.exe")));
    CSetupDialog wizard;
    const bool asShown = source.isEmpty() || source == "---";
    const QString sourcePath = asShown ? source : folder.filePath(source);
    const Result<> copy = wizard.copySetupFile(sourcePath, folder.filePath(destination));
    QCOMPARE(bool(copy), copied);
    if (!copied) {
        const QString reported = reasonText(copy.failure());
        QVERIFY2(reported.startsWith(problem.replace("<folder>", folder.path())), qPrintable(reported));
    }
    QVERIFY(!QFileInfo::exists(folder.filePath(destination)));
    // The yes or no of the same copy, tried again: nothing was left to change it.
    QCOMPARE(wizard.copyFile(sourcePath, folder.filePath(destination)), copied);
    QVERIFY(!QFileInfo::exists(folder.filePath(destination)));
    QCOMPARE(wizard.copiedBytes, qint64(0));
    QCOMPARE(wizard.copyProgress->value(), 0);
}

void TestWizard::progressScaleFitsTheBar()
{
    for (qint64 total : {qint64(0), qint64(INT_MAX), qint64(INT_MAX) + 1, qint64(6) << 30, qint64(1) << 62}) {
        const int shift = progressShift(total);
        QVERIFY((total >> shift) <= INT_MAX);
        QVERIFY(shift == 0 || (total >> (shift - 1)) > INT_MAX);
    }
    QCOMPARE(progressShift(qint64(6) << 30), 2);
}
void TestWizard::progressBarCountsEverySource()
{
    QTemporaryDir folder;
    const QString stick = folder.filePath("stick");
    const qint64 sizes[] = {5242881, 10, 20}; // the tool's copy takes two blocks
    CSetupDialog wizard;
    QString *setups[] = {&wizard.toolSetup, &wizard.vortanSetup, &wizard.firmwareSetup};
    for (int i = 0; i < 3; ++i) {
        *setups[i] = folder.filePath(QString("setup%1.exe").arg(i));
        writeBytes(*setups[i], sizes[i]);
    }
    QDir().mkpath(stick);
    ModalAnswerer answerer;
    answerer.chooserAnswers = QStringList{stick};
    // The copies' values only: the read-back afterwards runs the bar again as "verifying".
    const QString copyFormat = wizard.copyProgress->format();
    QList<int> values;
    int copyMaximum = -1;
    connect(wizard.copyProgress, &QProgressBar::valueChanged, this, [&](int value) {
        if (wizard.copyProgress->format() != copyFormat)
            return;
        values << value;
        if (value > 0)
            copyMaximum = wizard.copyProgress->maximum();
    });
    wizard.createbutt->click();

    QCOMPARE(answerer.boxes(), QStringList{Ready});
    QCOMPARE(copyMaximum, 5242911);
    QCOMPARE(values, (QList<int>{5242880, 5242881, 5242891, 5242911, 0}));
}

void TestWizard::wizardEndDecidesForToolDialog_data()
{
    QTest::addColumn<bool>("okPressed");
    QTest::addColumn<bool>("toolDialogOpen");
    QTest::newRow("OK keeps the tool dialog open") << true << true;
    QTest::newRow("closing the wizard closes the tool dialog") << false << false;
}

void TestWizard::wizardEndDecidesForToolDialog()
{
    QFETCH(bool, okPressed);
    QFETCH(bool, toolDialogOpen);
    HostFixture host;
    ModalAnswerer answerer;
    answerer.onDialog = [&](QDialog *wizard) {
        QCOMPARE(wizard->windowTitle(), QString("KVx Image Wizard"));
        if (okPressed)
            static_cast<CSetupDialog *>(wizard)->okbutt->click();
        else
            wizard->reject();
    };
    CToolDialog tool;
    QVERIFY(tool.analyse(nullptr));
    QVERIFY(tool.stickbutt->isVisibleTo(&tool)); // an empty PC is a simulation PC
    QSignalSpy rejected(&tool, &QDialog::rejected);
    tool.show();
    tool.stickbutt->click();
    QCOMPARE(answerer.seen.size(), 1);
    QCOMPARE(tool.isVisible(), toolDialogOpen);
    QCOMPARE(rejected.count(), toolDialogOpen ? 0 : 1);
}

void TestWizard::cancelledDirectoryChangesNothing()
{
    ModalAnswerer answerer;
    answerer.chooserAnswers = QStringList{""};
    CSetupDialog wizard;
    wizard.copyProgress->setValue(7);
    wizard.createbutt->click();
    QCOMPARE(answerer.seen.size(), 1);
    QCOMPARE(wizard.copyProgress->value(), 7);
}

void TestWizard::stickThatCannotTakeTheData_data()
{
    // "smaller": a stick smaller than the setups; "full": one filled; "read-only"; "pulled": the
    // stick's folder goes; "too large": a stick whose file system holds no file as large as the
    // tool's setup ("within a block": that size falls within a block of the copy); "setup
    // shrinks", "setup rewritten" (in place, its size and time kept): the tool's setup, not the
    // stick; "change NAME", "remove NAME", "change NAME on the device": the copy on the stick;
    // "fake": a stick that keeps 1 MB of what it takes; "none": a good stick
    QTest::addColumn<QString>("fault");
    // "before the copy", "in the first copy" (between its two blocks), "after the first copy",
    // or "at the read-back" (once the copies and the script are flushed)
    QTest::addColumn<QString>("strikes");
    QTest::addColumn<bool>("setupsChosen"); // else no row is chosen and only the script is written
    QTest::addColumn<QString>("box");       // its start; <stick> and <sources> stand for those folders
    QTest::addColumn<int>("removals"); // file choosers offered after the box to make room on the stick
    QTest::addColumn<QStringList>("left"); // the stick directory afterwards; "<script>" the script's size

    const QString oldScript = "autorun.cmd:" + QString::number(OldScript.size()), tool = "tool.exe:5342880",
                  vortan = "vortan.exe:2000", fw = "fw.exe:5242881";
    const QStringList oldSetups{"OLDFW.exe:1", "OLDTOOL.exe:1", "OLDVORTAN.exe:1"},
        oldStick = oldSetups + QStringList{oldScript};
    const QString created = "critical|copy error|<stick>/autorun/<name> cannot be created on the stick: ";
    const QString cannotGo = "critical|warning|<stick>/autorun/autorun.cmd cannot be removed from the stick: Read-only "
                             "file system. The stick was not changed;";
    // clang-format off
    const QString noRoom = "could not be written to the stick: No space left on device.";
    // A stick too small is found before it changes; both figures are told, the room the clean-up
    // frees counted. The user removes the earlier script through the offer.
    QTest::newRow("a stick smaller than the setups") << "smaller" << "before the copy" << true
        << Full + "The setups need 10.2 MB; the stick has 1.0 MB free." << 2 << oldSetups;
    // Filled from elsewhere after the check: the copy that fails tells why. The earlier script
    // went before the clean-up, so the offer finds it no more.
    QTest::newRow("a stick full between two blocks") << "full" << "in the first copy" << true << Full + "tool.exe " + noRoom
        << 1 << QStringList();
    // The tool's whole copy stays for the user to remove; the framework's partial copy is gone.
    QTest::newRow("a stick full at the next copy's first write") << "full" << "after the first copy" << true
        << Full + "vortan.exe " + noRoom << 1 << QStringList{tool};
    // Every write lands in the page cache: only the flush of the copy finds the data gone.
    QTest::newRow("a stick that keeps less than it takes") << "fake" << "before the copy" << true
        << Full + "tool.exe could not be written through to the stick." << 1 << QStringList();
    QTest::newRow("a stick that holds no file as large as a setup") << "too large" << "before the copy" << true
        << Full + "tool.exe could not be written to the stick: File too large." << 1 << QStringList();
    // The limit falls within the second block: its write stops short, and the one after it is refused.
    QTest::newRow("a stick whose largest file ends within a block") << "too large within a block" << "before the copy"
        << true << Full + "tool.exe could not be written to the stick: File too large." << 1 << QStringList();
    // A write-protected stick is found before it changes: nothing is removed, nothing offered.
    QTest::newRow("a write-protected stick, a setup to copy") << "read-only" << "before the copy" << true
        << cannotGo << 0 << oldStick;
    QTest::newRow("a write-protected stick, only the script") << "read-only" << "before the copy" << false << cannotGo << 0
        << oldStick;
    // The earlier script's own room takes the new one.
    QTest::newRow("a full stick, only the script") << "full" << "before the copy" << false << Ready << 0
        << QStringList{"autorun.cmd:<script>"};
    // Nothing is left to remove: the offer is cancelled.
    QTest::newRow("a stick pulled between two copies") << "pulled" << "in the first copy" << true
        << QString(created).replace("<name>", "vortan.exe") << 1 << QStringList();
    // Not the stick: the copy would not be the setup as it was opened, and no room on the stick
    // mends that, so no removal is offered.
    QTest::newRow("a setup that shrinks between two blocks") << "setup shrinks" << "in the first copy" << true
        << "critical|copy error|setup <sources>/tool.exe cannot be read: it changed while it was copied." << 0
        << QStringList();
    // Its size and modification time tell nothing; its change time cannot be set back.
    QTest::newRow("a setup rewritten between two blocks, its size and time kept") << "setup rewritten" << "in the first copy"
        << true << "critical|copy error|setup <sources>/tool.exe cannot be read: it changed while it was copied." << 0
        << QStringList();
    // The start script cannot be written: a folder takes the name it is written under the
    // moment the copies end.
    QTest::newRow("a start script that cannot be written") << "block autorun.cmd" << "after the copies" << true
        << "critical|copy error|the start script <stick>/autorun/autorun.cmd cannot be written: " << 0
        << QStringList{"autorun.cmd.new/", fw, tool, vortan};
    // A failed read-back leaves no start script, so the stick runs nothing on the target PC, and
    // offers no room, since room is not what is missing.
    QTest::newRow("a copy changed") << "change fw.exe" << "at the read-back" << true << Damaged << 0
        << QStringList{tool, vortan};
    QTest::newRow("the start script changed") << "change autorun.cmd" << "at the read-back" << true << Damaged << 0
        << QStringList{fw, tool, vortan};
    QTest::newRow("a copy that cannot be read back") << "remove vortan.exe" << "at the read-back" << true << Damaged << 0
        << QStringList{fw, tool};
    QTest::newRow("a copy changed beneath the page cache") << "change fw.exe on the device" << "at the read-back" << true
        << Damaged << 0 << QStringList{tool, vortan};
    QTest::newRow("a good stick") << "none" << "at the read-back" << true << Ready << 0
        << QStringList{"autorun.cmd:<script>", fw, tool, vortan};
    // clang-format on
}

void TestWizard::stickThatCannotTakeTheData()
{
    QFETCH(QString, fault);
    QFETCH(QString, strikes);
    QFETCH(bool, setupsChosen);
    QFETCH(QString, box);
    QFETCH(int, removals);
    QFETCH(QStringList, left);
    QTemporaryDir folder;
    const QString stick = folder.filePath("stick"), stickDirectory = stick + "/autorun";
    QVERIFY(QDir().mkpath(stick));
    std::optional<SmallMedium> medium;
    std::optional<LoopMedium> device;
    if (fault.endsWith("on the device") || fault == "fake") {
        device.emplace(stick, fault == "fake" ? "1m" : nullptr);
        if (!device->mounted())
            QSKIP("no loop device can be mounted here, so a medium under the page cache cannot be changed");
    } else if (fault == "smaller" || fault == "full" || fault == "read-only") {
        medium.emplace(stick, fault == "smaller" ? "1m" : "16m");
        if (!medium->mounted())
            QSKIP("mounting a small tmpfs is not allowed here, so a stick that cannot take the data cannot be simulated");
    }
    // An earlier stick: its script and the setups it calls.
    QVERIFY(QDir().mkpath(stickDirectory));
    {
        QFile script(stickDirectory + "/autorun.cmd");
        QVERIFY(script.open(QIODevice::WriteOnly) && script.write(OldScript) == OldScript.size());
    }
    for (const QString &old : OldSetups)
        writeBytes(stickDirectory + '/' + old, 1);
    const QStringList setups{"tool.exe", "vortan.exe", "fw.exe"};
    const qint64 sizes[] = {5242880 + 100000, 2000, 5242881}; // the tool copies, the firmware reads back, in two blocks
    for (int i = 0; i < 3; ++i)
        writeBytes(folder.filePath("sources/" + setups[i]), sizes[i], char('a' + i));

    ModalAnswerer answerer;
    // The stick; then, where removals are offered, the earlier script if it is there, and no more.
    answerer.chooserAnswers = QStringList{stick, stickDirectory + "/autorun.cmd", ""};
    // What the start script calls that the stick does not hold, as the box of the end shows.
    std::optional<QStringList> missingCalls;
    answerer.onSight = [&](QWidget *) {
        if (answerer.seen.size() == 1) // the box
            missingCalls = callsOfMissingSetups(stickDirectory);
        if (answerer.seen.size() == 2 && !QFileInfo::exists(answerer.chooserAnswers.first()))
            answerer.chooserAnswers.first().clear();
    };
    CSetupDialog wizard;
    if (setupsChosen) {
        QString *chosen[] = {&wizard.toolSetup, &wizard.vortanSetup, &wizard.firmwareSetup};
        for (int i = 0; i < 3; ++i)
            *chosen[i] = folder.filePath("sources/" + setups[i]);
    }
    rlimit limitBefore{};
    getrlimit(RLIMIT_FSIZE, &limitBefore);
    const auto strike = [&] {
        const QString target = stickDirectory + '/' + fault.section(' ', 1, 1);
        QFile file(target);
        if (fault == "full")
            medium->fill();
        else if (fault == "read-only")
            return medium->remountReadOnly();
        else if (fault == "pulled")
            return QDir(stick).removeRecursively();
        else if (fault == "setup shrinks")
            return QFile::resize(folder.filePath("sources/tool.exe"), 5242880 + 10);
        else if (fault == "setup rewritten") {
            QFile setup(folder.filePath("sources/tool.exe"));
            const QDateTime modified = QFileInfo(setup).lastModified();
            QTest::qSleep(20); // past the clock's tick, which file times take
            return setup.open(QIODevice::ReadWrite) && setup.write("!") == 1 && setup.flush()
                   && setup.setFileTime(modified, QFileDevice::FileModificationTime)
                   && QFileInfo(setup).lastModified() == modified && QFileInfo(setup).size() == sizes[0];
        } else if (fault.startsWith("too large")) {
            // As FAT32 or a quota would refuse it: the setup, of 5 MiB and more, gets "File too large".
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{rlim_t(fault.endsWith("within a block") ? 5242880 + 50000 : 5242880),
                               limitBefore.rlim_max};
            return setrlimit(RLIMIT_FSIZE, &limit) == 0;
        } else if (fault.endsWith("on the device"))
            return device->changeOnDevice(target);
        else if (fault.startsWith("change"))
            return file.open(QIODevice::ReadWrite) && file.seek(file.size() - 1) && file.putChar('!');
        else if (fault.startsWith("remove"))
            return file.remove();
        else if (fault.startsWith("block"))
            return QDir().mkpath(target + QLatin1String(".new"));
        return true;
    };
    std::optional<bool> struck;
    if (strikes == "before the copy")
        struck = strike();
    const auto restoreLimit = qScopeGuard([&] { setrlimit(RLIMIT_FSIZE, &limitBefore); });
    const QString usualFormat = wizard.copyProgress->format();
    QList<int> verifying; // the bar's values while it says "verifying"
    bool busy = true, eventsDuringVerifying = false;
    connect(wizard.copyProgress, &QProgressBar::valueChanged, this, [&](int value) {
        const bool readingBack = wizard.copyProgress->format() == "verifying %p%";
        if (value > 0 || readingBack)
            busy = busy && !wizard.okbutt->isEnabled() && !wizard.createbutt->isEnabled();
        if (readingBack) {
            verifying << value;
            QTimer::singleShot(0, this, [&] { eventsDuringVerifying |= wizard.copyProgress->format() == "verifying %p%"; });
        }
        const bool now = readingBack
                             ? strikes == "at the read-back"
                             : (strikes == "in the first copy" && value > 0)
                                   || (strikes == "after the first copy" && value >= sizes[0])
                                   || (strikes == "after the copies" && value >= sizes[0] + sizes[1] + sizes[2]);
        if (now && !struck)
            struck = strike();
    });
    QSignalSpy rejectedSpy(&wizard, &QDialog::rejected);

    wizard.createbutt->click();

    QVERIFY(struck.value_or(false));
    const QStringList boxes = answerer.boxes();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().startsWith(QString(box).replace("<stick>", stick).replace("<sources>", folder.filePath("sources"))),
             qPrintable(boxes.first()));
    // No end leaves a start script that calls a setup the stick does not hold.
    QVERIFY(missingCalls);
    QVERIFY2(missingCalls->isEmpty(), qPrintable(missingCalls->join(' ')));
    // Where a copy failed, files may be removed from the stick, one after another; the later
    // choosers start in the stick.
    QCOMPARE(answerer.seen.size(), 2 + removals);
    // The stick's chooser has no parent; the box has the wizard as its parent.
    QCOMPARE(answerer.seen.first().kind, QString("directory"));
    QVERIFY(!answerer.seen.first().hasParent);
    QVERIFY(answerer.seen[1].hasParent);
    for (int i = 2; i < answerer.seen.size(); ++i) {
        QCOMPARE(answerer.seen[i].kind, QString("file"));
        QCOMPARE(answerer.seen[i].hasParent, i > 2);
        QCOMPARE(answerer.seen[i].title == stick + "/", i > 2);
    }
    // What is left on the stick is whole.
    const QByteArray newScript = contents(stickDirectory + "/autorun.cmd");
    const QString oldScriptEntry = "autorun.cmd:" + QString::number(OldScript.size());
    left.replaceInStrings("<script>", QString::number(newScript.size()));
    QCOMPARE(fileTree(stickDirectory), left);
    for (int i = 0; i < 3; ++i)
        if (QFileInfo::exists(stickDirectory + '/' + setups[i]))
            QCOMPARE(contents(stickDirectory + '/' + setups[i]), QByteArray(sizes[i], char('a' + i)));
    if (left.contains(oldScriptEntry))
        QCOMPARE(newScript, OldScript);
    // Only a good stick is ready and closes the wizard; the wizard is usable again either way.
    QCOMPARE(rejectedSpy.count(), box == Ready ? 1 : 0);
    QVERIFY(busy);
    QVERIFY(wizard.okbutt->isEnabled() && wizard.createbutt->isEnabled());
    QCOMPARE(wizard.copyProgress->format(), usualFormat);
    QCOMPARE(wizard.copyProgress->value(), 0);
    if (strikes == "at the read-back") {
        QVERIFY(eventsDuringVerifying);
        QCOMPARE(verifying.first(), 0);
        QVERIFY(std::is_sorted(verifying.begin(), verifying.end()));
    }
    if (box == Ready) {
        QCOMPARE(verifying.last(), wizard.copyProgress->maximum());
        QVERIFY(newScript.startsWith(ScriptStart));
    }
}

void TestWizard::removalsOnlyFromTheStick_data()
{
    // What the removal chooser gives: <stick> and <outside> stand for those folders
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("box");      // the start of the box that refuses it; empty: none
    QTest::addColumn<QStringList>("left"); // the stick afterwards

    const QStringList stickBefore{"autorun/", "autorun/autorun.cmd:1", "autorun/elsewhere.exe@", "autorun/old.exe:1",
                                  "outside@", "readme.txt:1"};
    const auto without = [&](const QString &entry) {
        QStringList left = stickBefore;
        left.removeAll(entry);
        return left;
    };
    QTest::newRow("a setup on the stick") << "<stick>/autorun/old.exe"
                                          << "" << without("autorun/old.exe:1");
    QTest::newRow("a file at the stick's root") << "<stick>/readme.txt"
                                                << "" << without("readme.txt:1");
    // The link itself goes; the file it leads to, elsewhere on the PC, stays.
    QTest::newRow("a link on the stick") << "<stick>/autorun/elsewhere.exe"
                                         << "" << without("autorun/elsewhere.exe@");
    QTest::newRow("a file elsewhere on the PC")
        << "<outside>/precious.txt"
        << "critical|warning|<outside>/precious.txt is not on the stick <stick>/" << stickBefore;
    QTest::newRow("a path that climbs out of the stick")
        << "<stick>/autorun/../../outside/precious.txt"
        << "critical|warning|<outside>/precious.txt is not on the stick <stick>/" << stickBefore;
    QTest::newRow("a stick's neighbour of a similar name")
        << "<stick>2/precious.txt"
        << "critical|warning|<stick>2/precious.txt is not on the stick <stick>/" << stickBefore;
    QTest::newRow("a file through a link to a folder elsewhere")
        << "<stick>/outside/precious.txt"
        << "critical|warning|<stick>/outside/precious.txt could not be removed: " << stickBefore;
}

// The choosers that follow a full stick remove from the stick alone: a link chosen goes itself,
// and a file elsewhere on the PC, reached by its path or through a link, is refused.
void TestWizard::removalsOnlyFromTheStick()
{
    QFETCH(QString, chosen);
    QFETCH(QString, box);
    QFETCH(QStringList, left);
    QTemporaryDir folder;
    const QString stick = folder.filePath("stick"), outside = folder.filePath("outside");
    writeBytes(stick + "/autorun/autorun.cmd", 1);
    writeBytes(stick + "/autorun/old.exe", 1);
    writeBytes(stick + "/readme.txt", 1);
    writeBytes(outside + "/precious.txt", 1);
    writeBytes(stick + "2/precious.txt", 1);
    QVERIFY(QFile::link(outside + "/precious.txt", stick + "/autorun/elsewhere.exe"));
    QVERIFY(QFile::link(outside, stick + "/outside"));
    // A firmware FAT32 cannot hold: the stick is refused as full before it changes.
    writeBytes(folder.filePath("sources/fw.exe"), 4294967297);
    const QByteArray reported = qgetenv("KVX_SIM_FILE_SYSTEM");
    const auto restore = qScopeGuard([&] {
        if (reported.isNull())
            qunsetenv("KVX_SIM_FILE_SYSTEM");
        else
            qputenv("KVX_SIM_FILE_SYSTEM", reported);
    });
    qputenv("KVX_SIM_FILE_SYSTEM", "FAT32");

    ModalAnswerer answerer;
    const auto place = [&](QString text) { return text.replace("<stick>", stick).replace("<outside>", outside); };
    answerer.chooserAnswers = QStringList{stick, place(chosen), ""};
    CSetupDialog wizard;
    wizard.firmwareSetup = folder.filePath("sources/fw.exe");
    wizard.createbutt->click();

    const QStringList boxes = answerer.boxes();
    QCOMPARE(boxes.size(), box.isEmpty() ? 1 : 2);
    QVERIFY2(boxes.first().startsWith(Full), qPrintable(boxes.first()));
    if (!box.isEmpty())
        QVERIFY2(boxes.last().startsWith(place(box)), qPrintable(boxes.last()));
    QCOMPARE(fileTree(stick), left);
    QCOMPARE(contents(outside + "/precious.txt"), QByteArray("x"));
    QCOMPARE(contents(stick + "2/precious.txt"), QByteArray("x"));
    for (const SeenWindow &window : std::as_const(answerer.seen))
        if (window.kind == "file")
            QVERIFY(!window.resolvesLinks);
}

QTEST_MAIN(TestWizard)
#include "tst_wizard.moc"
