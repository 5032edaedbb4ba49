// The image wizard: its form, the source choices, the block copy and the stick.

#include "forms/CSetupBase.h"
#include "wizard/CSetupDialog.h"
#include "tool/CToolDialog.h"
#include "tests/support/filetree.h"
#include "tests/support/hostfixture.h"
#include "tests/support/loopmedium.h"
#include "tests/support/modalanswerer.h"
#include "wizard/progressscale.h"
#include "tests/support/smallmedium.h"
#include "core/stick/startscript.h"
#include "core/stick/stickcheck.h"

#include <QApplication>
#include <QDir>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class RecordingSetupBase : public CSetupBase
{
public:
    QStringList calls;

protected:
    void toolSlot() override { calls << "toolSlot"; }
    void vortanSlot() override { calls << "vortanSlot"; }
    void firmwareSlot() override { calls << "firmwareSlot"; }
    void addonSlot() override { calls << "addonSlot"; }
    void createSlot() override { calls << "createSlot"; }
};

// Writes size bytes of fill; a file of more than 64 MiB is made sparse, all zeros.
void writeBytes(const QString &path, qint64 size, char fill = 'x')
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    if (size > (qint64(64) << 20))
        QVERIFY(file.resize(size));
    else
        QVERIFY(file.write(QByteArray(size, fill)) == size);
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

const QByteArray ScriptStart = "timeout /t 30\r\nd:\r\ncd autoinstall\r\n";
const QByteArray ScriptEnd = "shutdown /f /r /t 0\r\n";
const QString Ready = "information||the boot stick is ready to use now. Please remove it from your computer.";
// The box for a stick that cannot take the setups; the reason follows on a line of its own.
const QString Full = "critical|copy error|destination stick is full. Please remove some files.\n";
const QString Damaged = "critical|copy error|the stick returned other data than was written: it may be damaged or "
                        "smaller than it claims. Please use another stick.";

} // namespace

class TestWizard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }
    void form_data();
    void form();
    void formConnections();
    void selection();
    void copyFileBlocks_data();
    void copyFileBlocks();
    void copyFileUnopened_data();
    void copyFileUnopened();
    void progressScaleFitsTheBar();
    void startScriptNames_data();
    void startScriptNames();
    void stickRoom_data();
    void stickRoom();
    void createStick_data();
    void createStick();
    void stickFolderSwappedForALinkDuringTheCopy();
    void progressBarCountsEverySource();
    void wizardEndDecidesForToolDialog_data();
    void wizardEndDecidesForToolDialog();
    void cancelledDirectoryChangesNothing();
    void stickThatCannotTakeTheData_data();
    void stickThatCannotTakeTheData();
};

void TestWizard::form_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    const struct
    {
        const char *name, *cls;
        QRect geometry;
        const char *text;
    } rows[] = {
        {"toolButton", "QPushButton", {10, 20, 110, 21}, "select Tool..."},
        {"vortanButton", "QPushButton", {10, 60, 110, 21}, "select VORTAN..."},
        {"toolLabel", "QLabel", {130, 20, 580, 20}, "---"},
        {"vortanLabel", "QLabel", {130, 60, 580, 20}, "---"},
        {"okbutt", "QPushButton", {600, 180, 101, 26}, "OK"},
        {"firmwareLabel", "QLabel", {130, 100, 580, 20}, "---"},
        {"firmwareButton", "QPushButton", {10, 100, 110, 21}, "select Firmware..."},
        {"createbutt", "QPushButton", {10, 180, 110, 26}, "Create Stick..."},
        {"copyProgress", "QProgressBar", {130, 180, 471, 23}, ""},
        {"addonButton", "QPushButton", {10, 140, 110, 21}, "select Add Ons.."},
        {"addonLabel", "QLabel", {130, 140, 580, 20}, "---"},
    };
    for (const auto &row : rows)
        QTest::newRow(row.name) << QString(row.name) << QString(row.cls) << row.geometry << QString(row.text);
}

void TestWizard::form()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    CSetupDialog wizard;
    QStringList order;
    for (QObject *child : wizard.children())
        if (child->isWidgetType())
            order << child->objectName();
    QCOMPARE(order, (QStringList{"toolButton", "vortanButton", "toolLabel", "vortanLabel", "okbutt", "firmwareLabel",
                                 "firmwareButton", "createbutt", "copyProgress", "addonButton", "addonLabel"}));
    auto *widget = wizard.findChild<QWidget *>(name);
    QCOMPARE(widget->metaObject()->className(), className);
    QCOMPARE(widget->geometry(), geometry);
    QVERIFY(widget->isEnabled());
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        QCOMPARE(label->text(), text);
        QVERIFY(!label->wordWrap());
    } else if (auto *button = qobject_cast<QPushButton *>(widget)) {
        QCOMPARE(button->text(), text);
        QCOMPARE(button->isDefault(), name == "okbutt");
    } else {
        QCOMPARE(wizard.copyProgress->value(), 0);
        QCOMPARE(wizard.copyProgress->maximum(), 100);
    }
    QCOMPARE(wizard.windowTitle(), QString("KVx Image Wizard"));
    QCOMPARE(wizard.size(), QSize(714, 220));
    QVERIFY(!wizard.addonSelected);
}

void TestWizard::formConnections()
{
    RecordingSetupBase wizard;
    for (QPushButton *button : {wizard.toolButton, wizard.vortanButton, wizard.firmwareButton, wizard.addonButton,
                                wizard.createbutt})
        button->click();
    QCOMPARE(wizard.calls, (QStringList{"toolSlot", "vortanSlot", "firmwareSlot", "addonSlot", "createSlot"}));
    QSignalSpy accepted(&wizard, &QDialog::accepted);
    wizard.okbutt->click();
    QCOMPARE(accepted.count(), 1);
    QVERIFY(wizard.qt_metacast("Ui_CSetupBase"));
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
    wizard.addonButton->click(); // cancelled
    QVERIFY(!wizard.addonSelected);
    wizard.addonButton->click();
    wizard.addonButton->click(); // cancelled after a choice
    QVERIFY(wizard.addonSelected);
    QCOMPARE(wizard.addonLabel->text(), addonFolder + "/dolby.exe");
    wizard.vortanButton->click();
    wizard.firmwareButton->click();
    QCOMPARE(wizard.vortanLabel->text(), firmwareFolder + "/tool.exe");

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
    QTest::addColumn<QString>("source");      // below the folder; "---" names no file
    QTest::addColumn<QString>("destination"); // below the folder
    QTest::addColumn<bool>("copied");
    QTest::addColumn<QString>("problem"); // its start; <folder> stands for the folder
    QTest::newRow("a source never chosen is left out") << "---" << "stick/---" << true << QString();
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
    QDir().mkpath(folder.filePath("setups/folder.exe")); // exists, but no file can be read from it
    writeBytes(folder.filePath("setups/tool.exe"), 10);
    QCOMPARE(mkfifo(QFile::encodeName(folder.filePath("setups/pipe.exe")).constData(), 0600), 0);
    QVERIFY(QFile::link("/dev/zero", folder.filePath("setups/zero.exe")));
    CSetupDialog wizard;
    QString reported;
    QCOMPARE(wizard.copyFile(source == "---" ? source : folder.filePath(source), folder.filePath(destination), &reported),
             copied);
    if (copied)
        QVERIFY(reported.isEmpty());
    else
        QVERIFY2(reported.startsWith(problem.replace("<folder>", folder.path())), qPrintable(reported));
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

void TestWizard::startScriptNames_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QByteArray>("calls");  // empty when refused
    QTest::addColumn<QString>("refusal"); // how the message names the file and the reason
    const QString outsideAscii = "the name holds characters outside ASCII";
    const QString control = "the name holds a control character";
    const QString expanded = "the name holds %, ^, ! or \"";
    QTest::newRow("plain names") << QStringList{"A.exe", "B.exe", "C.exe", "D.exe"}
                                 << QByteArray("call A.exe /i\r\ncall B.exe /i\r\ncall C.exe /i0\r\ncall D.exe /i\r\n") << "";
    QTest::newRow("nothing chosen") << QStringList{"---", "---", "C.exe"}
                                    << QByteArray("call --- /i\r\ncall --- /i\r\ncall C.exe /i0\r\n") << "";
    QTest::newRow("spaces and operators are quoted")
        << QStringList{"My Setup.exe", "a&b.exe", "x(1).exe"}
        << QByteArray("call \"My Setup.exe\" /i\r\ncall \"a&b.exe\" /i\r\ncall \"x(1).exe\" /i0\r\n") << "";
    QTest::newRow("percent is refused") << QStringList{"a.exe", "50%.exe", "c.exe"} << QByteArray() << "\"50%.exe\": " + expanded;
    QTest::newRow("caret is refused") << QStringList{"a^b.exe", "b.exe", "c.exe"} << QByteArray() << "\"a^b.exe\": " + expanded;
    QTest::newRow("exclamation mark is refused") << QStringList{"a.exe", "b.exe", "c.exe", "go!.exe"} << QByteArray()
                                                 << "\"go!.exe\": " + expanded;
    // cmd.exe reads the script in the console's OEM code page: a Latin-1 byte names another file there.
    QTest::newRow("Latin-1 is refused") << QStringList{"a.exe", QString::fromUtf8("Über.exe"), "c.exe"} << QByteArray()
                                        << QString::fromUtf8("\"Über.exe\": ") + outsideAscii;
    QTest::newRow("beyond Latin-1 is refused") << QStringList{QString::fromUtf8("€.exe"), "b.exe", "c.exe"} << QByteArray()
                                               << QString::fromUtf8("\"€.exe\": ") + outsideAscii;
    // A line break would give the name lines of its own in a script that runs unattended.
    QTest::newRow("line feed is refused") << QStringList{"a.exe", "b.exe\nformat c:", "c.exe"} << QByteArray()
                                          << QString::fromUtf8("\"b.exe\uFFFDformat c:\": ") + control;
    QTest::newRow("carriage return is refused") << QStringList{"a.exe", "b.exe", "c.exe\r"} << QByteArray()
                                                << QString::fromUtf8("\"c.exe\uFFFD\": ") + control;
    QTest::newRow("tab is refused") << QStringList{"a\tb.exe", "b.exe", "c.exe"} << QByteArray()
                                    << QString::fromUtf8("\"a\uFFFDb.exe\": ") + control;
    QTest::newRow("delete is refused") << QStringList{"a.exe", "b.exe", "c.exe", "d\x7f.exe"} << QByteArray()
                                       << QString::fromUtf8("\"d\uFFFD.exe\": ") + control;
    // Windows keeps these names for devices in every folder, with any extension, in any case.
    const QString device = "the name is that of a Windows device";
    QTest::newRow("a device name is refused") << QStringList{"a.exe", "CON", "c.exe"} << QByteArray() << "\"CON\": " + device;
    QTest::newRow("a device name with an extension is refused") << QStringList{"a.exe", "b.exe", "lPt1.exe"} << QByteArray()
                                                               << "\"lPt1.exe\": " + device;
    QTest::newRow("the console input is refused") << QStringList{"CONIN$", "b.exe", "c.exe"} << QByteArray()
                                                  << "\"CONIN$\": " + device;
    QTest::newRow("the console output is refused") << QStringList{"a.exe", "conout$.exe", "c.exe"} << QByteArray()
                                                   << "\"conout$.exe\": " + device;
    QTest::newRow("names that only begin like devices are called")
        << QStringList{"CONSOLE.exe", "COM10.exe", "NULL.exe"}
        << QByteArray("call CONSOLE.exe /i\r\ncall COM10.exe /i\r\ncall NULL.exe /i0\r\n") << "";
    QTest::newRow("a trailing dot is refused") << QStringList{"tool.exe.", "b.exe", "c.exe"} << QByteArray()
                                               << "\"tool.exe.\": the name ends in a dot or a space";
    QTest::newRow("a trailing space is refused") << QStringList{"a.exe", "tool.exe ", "c.exe"} << QByteArray()
                                                 << "\"tool.exe \": the name ends in a dot or a space";
    // Linux names may hold what Windows names cannot: "call a?b.exe" would look for a pattern,
    // and a copy onto a FAT stick would fail after the stick was emptied.
    QTest::newRow("characters Windows names cannot hold are refused")
        << QStringList{"a.exe", "b.exe", "setup?.exe"} << QByteArray()
        << "\"setup?.exe\": the name holds \\, /, :, *, ?, <, > or |";
    // "CON:" is the device, and a colon elsewhere names a stream on NTFS.
    QTest::newRow("a drive or stream mark is refused") << QStringList{"CON:", "b.exe", "c.exe"} << QByteArray()
                                                       << "\"CON:\": the name holds \\, /, :, *, ?, <, > or |";
    QTest::newRow("the start script's own name is refused") << QStringList{"a.exe", "b.exe", "c.exe", "AutoRun.CMD"}
                                                            << QByteArray() << "\"AutoRun.CMD\": the name is that of the start script";
    // The script is written under this name first: the copy of the setup would be replaced.
    QTest::newRow("the start script's name while it is written is refused")
        << QStringList{"a.exe", "autorun.cmd.NEW", "c.exe"} << QByteArray()
        << "\"autorun.cmd.NEW\": the name is the one the start script is written under";
}

void TestWizard::stickRoom_data()
{
    QTest::addColumn<QList<StickFile>>("files");
    QTest::addColumn<qint64>("room");
    QTest::addColumn<qint64>("cluster");
    QTest::addColumn<QString>("fileSystem");
    QTest::addColumn<QString>("reason"); // empty: the stick takes them
    const qint64 MB = 1 << 20, GB = qint64(1) << 30;
    const QList<StickFile> working{{"tool.exe", 4190000}, {"vortan.exe", 4190000}, {"fw.exe", 4190000}, {"autorun.cmd", 120}};
    const QString fat = ": the stick's %1 file system holds files up to 4 GB. Use a stick formatted with NTFS or exFAT.";
    // clang-format off
    QTest::newRow("setups that fit") << working << 12 * MB << qint64(4096) << "NTFS" << "";
    // Figures in Windows' megabytes of 1024 KB, to a tenth: the need rounded up, the room down.
    QTest::newRow("setups that do not fit") << working << 2045 * qint64(4096) << qint64(4096) << "FAT32"
        << "The setups need 12.0 MB; the stick has 7.9 MB free.";
    QTest::newRow("the figures never meet") << QList<StickFile>{{"a.exe", 8 * MB - 40000}} << 8 * MB - 50000 << qint64(1) << ""
        << "The setups need 8.0 MB; the stick has 7.9 MB free.";
    // A file takes whole clusters, the script too.
    QTest::newRow("every file takes whole clusters") << QList<StickFile>{{"a.exe", 1}, {"autorun.cmd", 100}} << qint64(32768)
        << qint64(32768) << "FAT32" << "The setups need 64.0 KB; the stick has 32.0 KB free.";
    QTest::newRow("an empty setup takes no cluster") << QList<StickFile>{{"a.exe", 0}, {"autorun.cmd", 100}} << qint64(32768)
        << qint64(32768) << "FAT32" << "";
    QTest::newRow("a stick with no room") << QList<StickFile>{{"autorun.cmd", 100}} << qint64(0) << qint64(4096) << ""
        << "The setups need 4.0 KB; the stick has 0.0 KB free.";
    // Both figures in the unit of the need, so that they compare at a glance.
    QTest::newRow("less than a megabyte free") << QList<StickFile>{{"a.exe", 10 * MB}} << qint64(500000) << qint64(4096)
        << "FAT32" << "The setups need 10.0 MB; the stick has 0.4 MB free.";
    QTest::newRow("gigabytes") << QList<StickFile>{{"a.exe", 5 * GB}} << 2 * GB + GB / 2 << qint64(4096) << "NTFS"
        << "The setups need 5.0 GB; the stick has 2.5 GB free.";
    // FAT keeps a size in 32 bits; Windows names FAT12 and FAT16 "FAT", Linux any FAT.
    QTest::newRow("4 GiB and one byte on FAT32") << QList<StickFile>{{"tool.exe", 10}, {"FW.exe", 4 * GB + 1}} << 100 * GB
        << qint64(32768) << "FAT32" << "FW.exe is 4.1 GB" + fat.arg("FAT32");
    QTest::newRow("4.2 GB on FAT") << QList<StickFile>{{"FW.exe", 4 * GB + GB / 5}} << 100 * GB << qint64(32768) << "FAT"
        << "FW.exe is 4.2 GB" + fat.arg("FAT");
    QTest::newRow("4 GiB on FAT32") << QList<StickFile>{{"FW.exe", 4 * GB}} << 100 * GB << qint64(32768) << "FAT32"
        << "FW.exe is 4.0 GB" + fat.arg("FAT32");
    QTest::newRow("the largest file FAT32 holds") << QList<StickFile>{{"FW.exe", 4 * GB - 1}} << 100 * GB << qint64(32768)
        << "FAT32" << "";
    QTest::newRow("4 GiB and one byte on exFAT") << QList<StickFile>{{"FW.exe", 4 * GB + 1}} << 100 * GB << qint64(32768)
        << "exFAT" << "";
    QTest::newRow("4 GiB and one byte on NTFS") << QList<StickFile>{{"FW.exe", 4 * GB + 1}} << 100 * GB << qint64(4096)
        << "NTFS" << "";
    // Room cannot help a file the file system cannot hold.
    QTest::newRow("a file FAT cannot hold comes before room") << QList<StickFile>{{"FW.exe", 5 * GB}} << GB << qint64(32768)
        << "FAT32" << "FW.exe is 5.0 GB" + fat.arg("FAT32");
    // clang-format on
}

void TestWizard::stickRoom()
{
    QFETCH(QList<StickFile>, files);
    QFETCH(qint64, room);
    QFETCH(qint64, cluster);
    QFETCH(QString, fileSystem);
    QFETCH(QString, reason);
    QCOMPARE(whyStickCannotTake(files, room, cluster, fileSystem), reason);
}

void TestWizard::startScriptNames()
{
    QFETCH(QStringList, names);
    QFETCH(QByteArray, calls);
    QFETCH(QString, refusal);
    QString problem;
    const QByteArray script = startScript(names, &problem);
    if (calls.isEmpty()) {
        QVERIFY(script.isEmpty());
        QVERIFY2(problem.contains(refusal), qPrintable(problem));
    } else {
        QCOMPARE(script, ScriptStart + calls + ScriptEnd);
        QVERIFY(problem.isEmpty());
    }
}

void TestWizard::createStick_data()
{
    // "plain", "image", "used" (a working set: the script, old.exe, a hidden file and a
    // subfolder), "used on 8 MB" (the same on an 8 MB stick), "used on FAT32" (the same where the
    // simulated host reports FAT32), "file", "link", "image link", "stick link" (the stick folder
    // chosen is a link), "script link", "hidden setup link", "hidden setup hard link"
    QTest::addColumn<QString>("stickKind");
    // tool, framework, firmware[, add-on]: "name:size", "---" for none, "<stick>name" a file in
    // the stick directory, "<folder>name" a folder where the setup should be, "<gone>name" a
    // setup that was chosen and is no longer there, "name@target" a link to the entry target of
    // the stick directory
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QStringList>("expectedTree"); // "<script>" stands for the script's size
    QTest::addColumn<QByteArray>("script");   // script bytes in the stick directory; empty: none
    // "kind|title|text"; <stick> and <sources> stand for those folders, a final * for any rest
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("rejected");

    const QStringList all{"tool.exe:10", "vortan.exe:20", "fw.exe:30", "dolby.exe:5"};
    const QStringList three{"tool.exe:10", "vortan.exe:20", "fw.exe:30"};
    const QByteArray allCalls = "call tool.exe /i\r\ncall vortan.exe /i\r\ncall fw.exe /i0\r\ncall dolby.exe /i\r\n";
    const QByteArray threeCalls = "call tool.exe /i\r\ncall vortan.exe /i\r\ncall fw.exe /i0\r\n";
    const QString unchanged = ". The stick was not changed; please remove or rename that entry and try again.";
    const QStringList usedTree{"autorun/", "autorun/.hidden:1", "autorun/autorun.cmd:3", "autorun/old.exe:3", "autorun/sub/",
                               "autorun/sub/keep.txt:1", "other.txt:1"};
    // clang-format off
    QTest::newRow("plain stick") << "plain" << all
        << QStringList{"autorun/", "autorun/autorun.cmd:<script>",
                       "autorun/dolby.exe:5", "autorun/fw.exe:30", "autorun/tool.exe:10", "autorun/vortan.exe:20", "other.txt:1"}
        << ScriptStart + allCalls + ScriptEnd << QStringList{Ready} << true;
    QTest::newRow("installation image") << "image" << three
        << QStringList{"Installation/", "Installation/autoinstall/", "Installation/autoinstall/autorun.cmd:<script>",
                       "Installation/autoinstall/fw.exe:30", "Installation/autoinstall/tool.exe:10",
                       "Installation/autoinstall/vortan.exe:20", "Installation/other.txt:1", "other.txt:1"}
        << ScriptStart + threeCalls + ScriptEnd << QStringList{Ready} << true;
    QTest::newRow("used stick keeps folders and hidden files") << "used" << QStringList{"tool.exe:10", "---", "fw.exe:30"}
        << QStringList{"autorun/", "autorun/.hidden:1", "autorun/autorun.cmd:<script>", "autorun/fw.exe:30", "autorun/sub/",
                       "autorun/sub/keep.txt:1", "autorun/tool.exe:10", "other.txt:1"}
        << ScriptStart + "call tool.exe /i\r\ncall --- /i\r\ncall fw.exe /i0\r\n" + ScriptEnd << QStringList{Ready} << true;
    QTest::newRow("only the firmware chosen") << "plain" << QStringList{"---", "---", "fw.exe:30"}
        << QStringList{"autorun/", "autorun/autorun.cmd:<script>", "autorun/fw.exe:30", "other.txt:1"}
        << ScriptStart + "call --- /i\r\ncall --- /i\r\ncall fw.exe /i0\r\n" + ScriptEnd << QStringList{Ready} << true;
    // Opening the copy would empty the setup itself: refused before the stick is touched.
    QTest::newRow("a hidden setup of the stick directory is refused") << "used" << QStringList{"tool.exe:10", "<stick>.hidden", "fw.exe:30"}
        << QStringList{"autorun/", "autorun/.hidden:1", "autorun/autorun.cmd:3", "autorun/old.exe:3", "autorun/sub/",
                       "autorun/sub/keep.txt:1", "other.txt:1"}
        << QByteArray("xxx") << QStringList{"critical|warning|setup <stick>/autorun/.hidden is the very file its copy*"} << false;
    QTest::newRow("autorun that is a file is left alone") << "file" << three
        << QStringList{"autorun:4", "other.txt:1"} << QByteArray()
        << QStringList{"critical|warning|<stick>/autorun is not a folder" + unchanged} << false;
    QTest::newRow("autorun that is a link is not followed") << "link" << three
        << QStringList{"autorun@", "other.txt:1"} << QByteArray()
        << QStringList{"critical|warning|<stick>/autorun is a link, not a folder" + unchanged} << false;
    // The stick root ends in "/", which would have an open follow the link.
    QTest::newRow("a stick folder that is a link is not followed") << "stick link" << three
        << QStringList{"precious.txt:1"} << QByteArray()
        << QStringList{"critical|warning|<stick> is a link, not a folder" + unchanged} << false;
    QTest::newRow("Installation that is a link is not followed") << "image link" << three
        << QStringList{"Installation@", "other.txt:1"} << QByteArray()
        << QStringList{"critical|warning|<stick>/Installation is a link, not a folder" + unchanged} << false;
    QTest::newRow("autorun.cmd that is a link is replaced, not written through") << "script link" << three
        << QStringList{"autorun/", "autorun/autorun.cmd:<script>", "autorun/fw.exe:30", "autorun/tool.exe:10",
                       "autorun/vortan.exe:20", "other.txt:1"}
        << ScriptStart + threeCalls + ScriptEnd << QStringList{Ready} << true;
    QTest::newRow("a hidden link of a setup's name is replaced, not written through") << "hidden setup link"
        << QStringList{".tool.exe:10", "vortan.exe:20", "fw.exe:30"}
        << QStringList{"autorun/", "autorun/.tool.exe:10", "autorun/autorun.cmd:<script>", "autorun/fw.exe:30",
                       "autorun/vortan.exe:20", "other.txt:1"}
        << ScriptStart + "call .tool.exe /i\r\ncall vortan.exe /i\r\ncall fw.exe /i0\r\n" + ScriptEnd
        << QStringList{Ready} << true;
    QTest::newRow("a name cmd cannot call leaves the stick alone") << "used" << QStringList{"tool.exe:10", "50%.exe:20", "fw.exe:30"}
        << QStringList{"autorun/", "autorun/.hidden:1", "autorun/autorun.cmd:3", "autorun/old.exe:3", "autorun/sub/",
                       "autorun/sub/keep.txt:1", "other.txt:1"}
        << QByteArray("xxx") << QStringList{"critical|warning|The start script cannot call \"50%.exe\"*"} << false;
    // The stick, as Windows, compares names ignoring case: it would keep the later copy only.
    QTest::newRow("two setups of one name leave the stick alone") << "used" << QStringList{"a/setup.exe:10", "b/Setup.exe:20", "fw.exe:30"}
        << QStringList{"autorun/", "autorun/.hidden:1", "autorun/autorun.cmd:3", "autorun/old.exe:3", "autorun/sub/",
                       "autorun/sub/keep.txt:1", "other.txt:1"}
        << QByteArray("xxx") << QStringList{"critical|warning|two of the setups are named \"Setup.exe\"*"} << false;
    QTest::newRow("names Windows takes for one leave the stick alone") << "used" << QStringList{"a/tool.exe:10", "b/TOOL.exe.:20", "fw.exe:30"}
        << QStringList{"autorun/", "autorun/.hidden:1", "autorun/autorun.cmd:3", "autorun/old.exe:3", "autorun/sub/",
                       "autorun/sub/keep.txt:1", "other.txt:1"}
        << QByteArray("xxx") << QStringList{"critical|warning|two of the setups are named \"TOOL.exe.\"*"} << false;
    QTest::newRow("one setup chosen twice is copied once") << "plain" << QStringList{"tool.exe:10", "tool.exe:10", "fw.exe:30"}
        << QStringList{"autorun/", "autorun/autorun.cmd:<script>", "autorun/fw.exe:30", "autorun/tool.exe:10", "other.txt:1"}
        << ScriptStart + "call tool.exe /i\r\ncall tool.exe /i\r\ncall fw.exe /i0\r\n" + ScriptEnd << QStringList{Ready} << true;
    // Only a row never chosen is left out: a setup that cannot be read fails the stick, before it
    // changes.
    QTest::newRow("a setup that cannot be read leaves the stick alone") << "used" << QStringList{"tool.exe:10", "<folder>vortan.exe", "fw.exe:30"}
        << usedTree << QByteArray("xxx")
        << QStringList{"critical|copy error|setup <sources>/vortan.exe cannot be read: it is not a file.*"} << false;
    // A setup chosen, then deleted (or its share gone) before the copy: the stick must not call it.
    QTest::newRow("a chosen setup that is gone leaves the stick alone") << "used" << QStringList{"tool.exe:10", "<gone>vortan.exe", "fw.exe:30"}
        << usedTree << QByteArray("xxx")
        << QStringList{"critical|copy error|setup <sources>/vortan.exe cannot be read: it is not there any more.*"} << false;
    // The clean-up knows the setups by what was opened, whatever name reached them.
    QTest::newRow("a setup reached through a link into the stick folder stays") << "used"
        << QStringList{"tool.exe@old.exe", "vortan.exe:20", "fw.exe:30"}
        << QStringList{"autorun/", "autorun/.hidden:1", "autorun/autorun.cmd:<script>", "autorun/fw.exe:30", "autorun/old.exe:3",
                       "autorun/sub/", "autorun/sub/keep.txt:1", "autorun/tool.exe:3", "autorun/vortan.exe:20", "other.txt:1"}
        << ScriptStart + threeCalls + ScriptEnd << QStringList{Ready} << true;
    // Each copy is created new: the file of another name is not written through.
    QTest::newRow("a hidden hard link of a setup's name is replaced, not written through") << "hidden setup hard link"
        << QStringList{".tool.exe:10", "vortan.exe:20", "fw.exe:30"}
        << QStringList{"autorun/", "autorun/.tool.exe:10", "autorun/autorun.cmd:<script>", "autorun/fw.exe:30",
                       "autorun/vortan.exe:20", "other.txt:1"}
        << ScriptStart + "call .tool.exe /i\r\ncall vortan.exe /i\r\ncall fw.exe /i0\r\n" + ScriptEnd
        << QStringList{Ready} << true;
    // A folder where a copy is to be written would fail that copy after the clean-up.
    QTest::newRow("a folder of a setup's name leaves the stick alone") << "used"
        << QStringList{"tool.exe:10", "vortan.exe:20", "sub:30"} << usedTree << QByteArray("xxx")
        << QStringList{"critical|warning|<stick>/autorun/sub is a folder where a file of that name is to be written" + unchanged}
        << false;
    // The check before the stick changes: the working set stays where the setups cannot go. The
    // room counts what the clean-up frees (old.exe); the 8 MB stick holds four pages of files.
    QTest::newRow("an 8 MB stick keeps its working set") << "used on 8 MB"
        << QStringList{"tool.exe:4190000", "vortan.exe:4190000", "fw.exe:4190000"} << usedTree << QByteArray("xxx")
        << QStringList{Full + "The setups need 12.0 MB; the stick has 7.9 MB free."} << false;
    QTest::newRow("a setup of 4 GiB and one byte on a FAT stick is refused") << "used on FAT32"
        << QStringList{"tool.exe:10", "vortan.exe:20", "FW.exe:4294967297"} << usedTree << QByteArray("xxx")
        << QStringList{Full + "FW.exe is 4.1 GB: the stick's FAT32 file system holds files up to 4 GB. Use a stick "
                              "formatted with NTFS or exFAT."} << false;
    // clang-format on
}

void TestWizard::createStick()
{
    QFETCH(QString, stickKind);
    QFETCH(QStringList, sources);
    QFETCH(QStringList, expectedTree);
    QFETCH(QByteArray, script);
    QFETCH(QStringList, boxes);
    QFETCH(bool, rejected);

    QTemporaryDir folder;
    const QString stick = folder.filePath("stick");
    const QString outside = folder.filePath("outside");
    std::optional<SmallMedium> medium;
    if (stickKind.endsWith("on 8 MB")) {
        medium.emplace(stick, "8m");
        if (!medium->mounted())
            QSKIP("mounting a small tmpfs is not allowed here, so a stick without room cannot be simulated");
    }
    // The simulated host reports the file system it is told, as Windows names it.
    const QByteArray reported = qgetenv("KVX_SIM_FILE_SYSTEM");
    const auto restore = qScopeGuard([&] {
        if (reported.isNull())
            qunsetenv("KVX_SIM_FILE_SYSTEM");
        else
            qputenv("KVX_SIM_FILE_SYSTEM", reported);
    });
    qputenv("KVX_SIM_FILE_SYSTEM", stickKind.endsWith("on FAT32") ? "FAT32" : "");
    writeBytes(stick + "/other.txt", 1);
    writeBytes(outside + "/precious.txt", 1);
    QString stickDirectory = stick + "/autorun";
    if (stickKind == "image") {
        stickDirectory = stick + "/Installation/autoinstall";
        writeBytes(stickDirectory + "/AutoRun.cmd", 7);
        writeBytes(stickDirectory + "/stale.exe", 7);
        writeBytes(stick + "/Installation/other.txt", 1);
    } else if (stickKind.startsWith("used")) {
        writeBytes(stickDirectory + "/autorun.cmd", 3);
        writeBytes(stickDirectory + "/old.exe", 3);
        writeBytes(stickDirectory + "/.hidden", 1);
        writeBytes(stickDirectory + "/sub/keep.txt", 1);
    } else if (stickKind == "file") {
        writeBytes(stick + "/autorun", 4);
    } else if (stickKind == "link") {
        QVERIFY(QFile::link(outside, stick + "/autorun"));
    } else if (stickKind == "image link") {
        stickDirectory = stick + "/Installation/autoinstall";
        writeBytes(outside + "/Installation/autoinstall/AutoRun.cmd", 7);
        writeBytes(outside + "/Installation/autoinstall/stale.exe", 7);
        QVERIFY(QFile::link(outside + "/Installation", stick + "/Installation"));
    } else if (stickKind == "script link") {
        QDir().mkpath(stickDirectory);
        QVERIFY(QFile::link(outside + "/precious.txt", stickDirectory + "/autorun.cmd"));
    } else if (stickKind == "hidden setup link") {
        QDir().mkpath(stickDirectory);
        QVERIFY(QFile::link(outside + "/precious.txt", stickDirectory + "/.tool.exe")); // the clean-up leaves it
    } else if (stickKind == "stick link") {
        QVERIFY(QDir(stick).removeRecursively() && QFile::link(outside, stick));
    } else if (stickKind == "hidden setup hard link") {
        QDir().mkpath(stickDirectory);
        QCOMPARE(::link(QFile::encodeName(outside + "/precious.txt").constData(),
                        QFile::encodeName(stickDirectory + "/.tool.exe").constData()),
                 0);
    }
    const QStringList outsideBefore = fileTree(outside);

    ModalAnswerer answerer;
    answerer.chooserAnswers = QStringList{stick};
    CSetupDialog wizard;
    QLabel *labels[] = {wizard.toolLabel, wizard.vortanLabel, wizard.firmwareLabel, wizard.addonLabel};
    for (int i = 0; i < sources.size(); ++i) {
        const QString source = sources[i];
        if (source == "---")
            continue;
        if (source.startsWith("<stick>")) {
            labels[i]->setText(stickDirectory + '/' + source.mid(7));
            continue;
        }
        if (source.startsWith("<gone>")) {
            labels[i]->setText(folder.filePath("sources/" + source.mid(6)));
            continue;
        }
        if (source.startsWith("<folder>")) {
            labels[i]->setText(folder.filePath("sources/" + source.mid(8)));
            QDir().mkpath(labels[i]->text());
            continue;
        }
        if (source.contains('@')) {
            labels[i]->setText(folder.filePath("sources/" + source.section('@', 0, 0)));
            QDir().mkpath(folder.filePath("sources"));
            QVERIFY(QFile::link(stickDirectory + '/' + source.section('@', 1), labels[i]->text()));
            continue;
        }
        const QString path = folder.filePath("sources/" + source.section(':', 0, 0));
        writeBytes(path, source.section(':', 1).toLongLong());
        labels[i]->setText(path);
    }
    wizard.addonSelected = sources.size() == 4;
    bool busyWhileCopying = true;
    connect(wizard.copyProgress, &QProgressBar::valueChanged, this, [&](int value) {
        if (value > 0)
            busyWhileCopying = busyWhileCopying && !wizard.okbutt->isEnabled() && !wizard.createbutt->isEnabled();
    });
    QSignalSpy rejectedSpy(&wizard, &QDialog::rejected);

    wizard.createbutt->click();

    expectedTree.replaceInStrings("<script>", QString::number(script.size()));
    QCOMPARE(fileTree(stick), expectedTree);
    QCOMPARE(contents(stickDirectory + "/autorun.cmd"), script.isEmpty() ? QByteArray("<missing>") : script);
    QCOMPARE(fileTree(outside), outsideBefore);
    QCOMPARE(contents(outside + "/precious.txt"), QByteArray("x"));
    const QStringList seen = answerer.boxes();
    QCOMPARE(seen.size(), boxes.size());
    for (int i = 0; i < boxes.size(); ++i) {
        QString expected = boxes[i];
        expected.replace("<stick>", stick).replace("<sources>", folder.filePath("sources"));
        if (expected.endsWith('*'))
            QVERIFY2(seen[i].startsWith(expected.chopped(1)), qPrintable(seen[i]));
        else
            QCOMPARE(seen[i], expected);
    }
    // A failed copy is followed by the offer to remove files from the stick.
    if (boxes.join('\n').contains("|copy error|"))
        QCOMPARE(answerer.seen.last().kind, QString("file"));
    QCOMPARE(rejectedSpy.count(), rejected ? 1 : 0);
    QVERIFY(busyWhileCopying);
    QVERIFY(wizard.okbutt->isEnabled() && wizard.createbutt->isEnabled());
    QCOMPARE(wizard.copyProgress->value(), 0);
    QCOMPARE(answerer.seen.first().kind, QString("directory"));
    QVERIFY(!answerer.seen.first().hasParent);
}

void TestWizard::stickFolderSwappedForALinkDuringTheCopy()
{
    QTemporaryDir folder;
    const QString stick = folder.filePath("stick"), outside = folder.filePath("outside");
    writeBytes(stick + "/autorun/old.exe", 3);
    writeBytes(outside + "/vortan.exe", 7, 'p');
    writeBytes(outside + "/autorun.cmd", 7, 'p');
    writeBytes(outside + "/old.exe", 7, 'p');
    writeBytes(folder.filePath("sources/tool.exe"), 5242881); // two blocks: the swap comes between them
    writeBytes(folder.filePath("sources/vortan.exe"), 20);
    writeBytes(folder.filePath("sources/fw.exe"), 30);
    const QStringList outsideBefore = fileTree(outside);

    ModalAnswerer answerer;
    answerer.chooserAnswers = QStringList{stick};
    CSetupDialog wizard;
    wizard.toolLabel->setText(folder.filePath("sources/tool.exe"));
    wizard.vortanLabel->setText(folder.filePath("sources/vortan.exe"));
    wizard.firmwareLabel->setText(folder.filePath("sources/fw.exe"));
    // Another process's work, done while the copy processes events after its first block: the
    // checked stick directory goes aside and a link to another folder takes its name.
    bool swapped = false;
    connect(wizard.copyProgress, &QProgressBar::valueChanged, this, [&](int value) {
        if (value > 0 && !swapped)
            swapped = QDir().rename(stick + "/autorun", stick + "/autorun.checked") && QFile::link(outside, stick + "/autorun");
    });
    QSignalSpy rejectedSpy(&wizard, &QDialog::rejected);
    wizard.createbutt->click();

    QVERIFY(swapped);
    QCOMPARE(fileTree(outside), outsideBefore);
    for (const char *name : {"vortan.exe", "autorun.cmd", "old.exe"})
        QCOMPARE(contents(outside + '/' + name), QByteArray(7, 'p'));
    QCOMPARE(rejectedSpy.count(), 0);
    const QStringList boxes = answerer.boxes();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().startsWith("critical|copy error|the folder " + stick + "/autorun was replaced"), qPrintable(boxes.first()));
}

void TestWizard::progressBarCountsEverySource()
{
    QTemporaryDir folder;
    const QString stick = folder.filePath("stick");
    const qint64 sizes[] = {5242881, 10, 20}; // the tool's copy takes two blocks
    CSetupDialog wizard;
    QLabel *labels[] = {wizard.toolLabel, wizard.vortanLabel, wizard.firmwareLabel};
    for (int i = 0; i < 3; ++i) {
        labels[i]->setText(folder.filePath(QString("setup%1.exe").arg(i)));
        writeBytes(labels[i]->text(), sizes[i]);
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
    // tool's setup; "setup shrinks", "setup rewritten" (in place, its size and time kept): the
    // tool's setup, not the stick; "change NAME", "remove NAME", "change NAME on the device": the
    // copy on the stick; "none": a good stick
    QTest::addColumn<QString>("fault");
    // "before the copy", "in the first copy" (between its two blocks), "after the first copy",
    // or "at the read-back" (once the copies and the script are flushed)
    QTest::addColumn<QString>("strikes");
    QTest::addColumn<bool>("setupsChosen"); // else every row reads "---" and only the script is written
    QTest::addColumn<QString>("box");       // its start; <stick> and <sources> stand for those folders
    QTest::addColumn<int>("removals"); // file choosers offered after the box to make room on the stick
    QTest::addColumn<QStringList>("left"); // the stick directory afterwards; "<script>" the script's size

    const QString oldScript = "autorun.cmd:3", tool = "tool.exe:5342880", vortan = "vortan.exe:2000", fw = "fw.exe:5242881";
    const QString created = "critical|copy error|<stick>/autorun/<name> cannot be created on the stick: ";
    const QString script = "critical|copy error|the start script <stick>/autorun/autorun.cmd cannot be written: ";
    // clang-format off
    const QString noRoom = "could not be written to the stick: No space left on device.";
    // Where a copy failed, the user removes the earlier script through the offer. A stick too
    // small is found before it changes; both figures are told.
    QTest::newRow("a stick smaller than the setups") << "smaller" << "before the copy" << true
        << Full + "The setups need 10.2 MB; the stick has 0.9 MB free." << 2 << QStringList();
    // Filled from elsewhere after the check: the copy that fails tells why.
    QTest::newRow("a stick full between two blocks") << "full" << "in the first copy" << true << Full + "tool.exe " + noRoom
        << 2 << QStringList();
    // The tool's whole copy stays for the user to remove; the framework's partial copy is gone.
    QTest::newRow("a stick full at the next copy's first write") << "full" << "after the first copy" << true
        << Full + "vortan.exe " + noRoom << 2 << QStringList{tool};
    QTest::newRow("a stick that holds no file as large as a setup") << "too large" << "before the copy" << true
        << Full + "tool.exe could not be written to the stick: File too large." << 2 << QStringList();
    // A write-protected stick keeps what the user chose to remove.
    QTest::newRow("a write-protected stick, a setup to copy") << "read-only" << "before the copy" << true
        << QString(created).replace("<name>", "tool.exe") << 2 << QStringList{oldScript};
    // An earlier script stays whole where the new one cannot be written.
    QTest::newRow("a write-protected stick, only the script") << "read-only" << "before the copy" << false << script << 0
        << QStringList{oldScript};
    QTest::newRow("a full stick, only the script") << "full" << "before the copy" << false
        << Full + "The setups need 4.0 KB; the stick has 0.0 KB free." << 2 << QStringList();
    // Nothing is left to remove: the offer is cancelled.
    QTest::newRow("a stick pulled between two copies") << "pulled" << "in the first copy" << true
        << QString(created).replace("<name>", "vortan.exe") << 1 << QStringList();
    // Not the stick: the copy would not be the setup as it was opened.
    QTest::newRow("a setup that shrinks between two blocks") << "setup shrinks" << "in the first copy" << true
        << "critical|copy error|setup <sources>/tool.exe cannot be read: it changed while it was copied." << 2
        << QStringList();
    // Its size and modification time tell nothing; its change time cannot be set back.
    QTest::newRow("a setup rewritten between two blocks, its size and time kept") << "setup rewritten" << "in the first copy"
        << true << "critical|copy error|setup <sources>/tool.exe cannot be read: it changed while it was copied." << 2
        << QStringList();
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
    if (fault.endsWith("on the device")) {
        device.emplace(stick);
        if (!device->mounted())
            QSKIP("no loop device can be mounted here, so a medium under the page cache cannot be changed");
    } else if (fault == "smaller" || fault == "full" || fault == "read-only") {
        medium.emplace(stick, fault == "smaller" ? "1m" : "16m");
        if (!medium->mounted())
            QSKIP("mounting a small tmpfs is not allowed here, so a stick that cannot take the data cannot be simulated");
    }
    writeBytes(stickDirectory + "/autorun.cmd", 3); // the script of an earlier stick
    const QStringList setups{"tool.exe", "vortan.exe", "fw.exe"};
    const qint64 sizes[] = {5242880 + 100000, 2000, 5242881}; // the tool copies, the firmware reads back, in two blocks
    for (int i = 0; i < 3; ++i)
        writeBytes(folder.filePath("sources/" + setups[i]), sizes[i], char('a' + i));

    ModalAnswerer answerer;
    // The stick; then, where removals are offered, the earlier script if it is there, and no more.
    answerer.chooserAnswers = QStringList{stick, stickDirectory + "/autorun.cmd", ""};
    answerer.onSight = [&](QWidget *) {
        if (answerer.seen.size() == 2 && !QFileInfo::exists(answerer.chooserAnswers.first()))
            answerer.chooserAnswers.first().clear();
    };
    CSetupDialog wizard;
    if (setupsChosen) {
        QLabel *labels[] = {wizard.toolLabel, wizard.vortanLabel, wizard.firmwareLabel};
        for (int i = 0; i < 3; ++i)
            labels[i]->setText(folder.filePath("sources/" + setups[i]));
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
        } else if (fault == "too large") {
            // As FAT32 or a quota would refuse it: the setup, of 5 MiB and more, gets "File too large".
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{5242880, limitBefore.rlim_max};
            return setrlimit(RLIMIT_FSIZE, &limit) == 0;
        }
        else if (fault.endsWith("on the device"))
            return device->changeOnDevice(target);
        else if (fault.startsWith("change"))
            return file.open(QIODevice::ReadWrite) && file.seek(file.size() - 1) && file.putChar('!');
        else if (fault.startsWith("remove"))
            return file.remove();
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
        const bool now = readingBack ? strikes == "at the read-back"
                                     : (strikes == "in the first copy" && value > 0)
                                           || (strikes == "after the first copy" && value >= sizes[0]);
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
    // Where a copy failed, files may be removed from the stick, one after another; the later
    // choosers start in the stick.
    QCOMPARE(answerer.seen.size(), 2 + removals);
    QCOMPARE(answerer.seen.first().kind, QString("directory"));
    for (int i = 2; i < answerer.seen.size(); ++i) {
        QCOMPARE(answerer.seen[i].kind, QString("file"));
        QCOMPARE(answerer.seen[i].hasParent, i > 2);
        QCOMPARE(answerer.seen[i].title == stick + "/", i > 2);
    }
    // What is left on the stick is whole.
    const QByteArray newScript = contents(stickDirectory + "/autorun.cmd");
    left.replaceInStrings("<script>", QString::number(newScript.size()));
    QCOMPARE(fileTree(stickDirectory), left);
    for (int i = 0; i < 3; ++i)
        if (QFileInfo::exists(stickDirectory + '/' + setups[i]))
            QCOMPARE(contents(stickDirectory + '/' + setups[i]), QByteArray(sizes[i], char('a' + i)));
    if (left.contains("autorun.cmd:3"))
        QCOMPARE(newScript, QByteArray("xxx"));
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

QTEST_MAIN(TestWizard)
#include "tst_wizard.moc"
