// Writing an installation stick without a dialog: the setups and the stick as they are in, the
// boxes, the offers to make room, the stick's contents and the outcome out.

#include "core/runlog.h"
#include "core/stick/checksum.h"
#include "core/stick/startscript.h"
#include "core/stick/stickcheck.h"
#include "core/stick/stickcreation.h"
#include "platform/failuretext.h"
#include "tests/support/filebytes.h"
#include "tests/support/filetree.h"
#include "tests/support/loopmedium.h"
#include "tests/support/smallmedium.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <unistd.h>

using namespace core;

namespace {

const QByteArray ScriptStart = "timeout /t 30\r\nd:\r\ncd autoinstall\r\n";
const QByteArray ScriptEnd = "shutdown /f /r /t 0\r\n";
const QString Ready = "information||the boot stick is ready to use now. Please remove it from your computer.";
// The box for a stick that cannot take the setups; the reason follows on a line of its own.
const QString Full = "critical|copy error|destination stick is full. Please remove some files.\n";

// A stick creation's feedback that records what the user would see: the boxes as
// "kind|title|text" lines and the stick roots of the offers to remove files.
struct Recorder
{
    QStringList boxes;
    QStringList removalOffers;
    StickFeedback feedback()
    {
        StickFeedback feedback;
        feedback.tell = [this](const Message &message) {
            const char *kind = message.kind == Message::Kind::Information ? "information"
                               : message.kind == Message::Kind::Warning   ? "warning"
                                                                          : "critical";
            boxes << QString(kind) + '|' + message.title + '|' + message.text;
        };
        feedback.offerRemovals = [this](const QString &stickRoot) { removalOffers << stickRoot; };
        feedback.copyStarts = [](qint64) {};
        feedback.blockCopied = [](qint64) {};
        feedback.verifyStarts = [](qint64) {};
        feedback.blockVerified = [](qint64) {};
        feedback.verifyEnds = [] {};
        return feedback;
    }
};

} // namespace

class TestStickCreation : public QObject
{
    Q_OBJECT

private slots:
    void startScriptNames_data();
    void startScriptNames();
    void stickRoom_data();
    void stickRoom();
    void stickRoot_data();
    void stickRoot();
    void createStick_data();
    void createStick();
    void stickFolderSwappedForALinkDuringTheCopy();
    void stickCreationIsLogged();
    void stickEntriesReachTheMedium();
    void stickFolderSwappedForALinkDuringTheReadBack();
    void hardLinkedOldSetupsFreeTheirRoom();
};

void TestStickCreation::startScriptNames_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QByteArray>("calls");  // empty when refused
    QTest::addColumn<QString>("refusal"); // how the message names the file and the reason
    const QString outsideAscii = "the name holds characters outside ASCII";
    const QString control = "the name holds a control character";
    const QString expanded = "the name holds %, ^, ! or \"";
    QTest::newRow("plain names") << QStringList{"A.exe", "B.exe", "C.exe", "D.exe"}
                                 << QByteArray("call A.exe /i\r\ncall B.exe /i\r\ncall C.exe /i0\r\ncall D.exe /i\r\n") << "";
    QTest::newRow("nothing chosen") << QStringList{calledName(""), calledName(""), calledName("/setups/C.exe")}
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

void TestStickCreation::stickRoom_data()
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

void TestStickCreation::stickRoom()
{
    QFETCH(QList<StickFile>, files);
    QFETCH(qint64, room);
    QFETCH(qint64, cluster);
    QFETCH(QString, fileSystem);
    QFETCH(QString, reason);
    const Result<> canTake = stickCanTake(files, room, cluster, fileSystem);
    QCOMPARE(canTake ? QString() : reasonText(canTake.failure()), reason);
}

void TestStickCreation::startScriptNames()
{
    QFETCH(QStringList, names);
    QFETCH(QByteArray, calls);
    QFETCH(QString, refusal);
    const Result<QByteArray> script = startScript(names);
    if (calls.isEmpty()) {
        QVERIFY(!script);
        const QString problem = reasonText(script.failure());
        QVERIFY2(problem.contains(refusal), qPrintable(problem));
    } else {
        QVERIFY(script);
        QCOMPARE(*script, ScriptStart + calls + ScriptEnd);
    }
}

void TestStickCreation::stickRoot_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("root");
    QTest::newRow("a drive's root stays as it is") << "E:/" << "E:/";
    QTest::newRow("a folder gets one slash") << "E:/stick" << "E:/stick/";
}

void TestStickCreation::stickRoot()
{
    QFETCH(QString, chosen);
    QFETCH(QString, root);
    QCOMPARE(stickRootOf(chosen), root);
}

void TestStickCreation::createStick_data()
{
    // "plain", "image", "used" (a working set: the script, old.exe, a hidden file and a
    // subfolder), "used on 8 MB" (the same on an 8 MB stick), "used on FAT32" (the same where the
    // simulated host reports FAT32), "plain write-protected" and "used write-protected" (on a
    // medium mounted read-only), "file", "link", "image link", "stick link" (the stick folder
    // chosen is a link), "script link", "script folder" (a folder "AutoRun.CMD" in the stick
    // directory), "setup folder link" (a link "tool.exe" to a folder outside), "hidden setup link",
    // "hidden setup hard link", "pulled" (the stick folder chosen is gone)
    QTest::addColumn<QString>("stickKind");
    // tool, framework, firmware[, add-on]: "name:size", "---" for none, "<stick>name" a file in
    // the stick directory, "<folder>name" a folder where the setup should be, "<gone>name" a
    // setup that was chosen and is no longer there, "name@target" a link to the entry target of
    // the stick directory, "name=target" a hard link to it
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QStringList>("expectedTree"); // "<script>" stands for the script's size
    QTest::addColumn<QByteArray>("script");   // script bytes in the stick directory; empty: none
    // "kind|title|text"; <stick> and <sources> stand for those folders, a final * for any rest
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("ready");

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
        << usedTree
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
    // The stick root is never made: gone, it was pulled, which no write protection explains.
    QTest::newRow("a stick pulled since its folder was chosen") << "pulled" << three << QStringList() << QByteArray()
        << QStringList{"critical|warning|the folder <stick> that was chosen is no longer there: was the stick removed?*"}
        << false;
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
        << usedTree
        << QByteArray("xxx") << QStringList{"critical|warning|The start script cannot call \"50%.exe\"*"} << false;
    // The stick, as Windows, compares names ignoring case: it would keep the later copy only.
    QTest::newRow("two setups of one name leave the stick alone") << "used" << QStringList{"a/setup.exe:10", "b/Setup.exe:20", "fw.exe:30"}
        << usedTree
        << QByteArray("xxx") << QStringList{"critical|warning|two of the setups are named \"Setup.exe\"*"} << false;
    QTest::newRow("names Windows takes for one leave the stick alone") << "used" << QStringList{"a/tool.exe:10", "b/TOOL.exe.:20", "fw.exe:30"}
        << usedTree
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
    // The old script always goes first; a setup that is the script, by whatever name, would
    // be lost with it, and shielding it would keep a script that calls removed setups.
    QTest::newRow("a setup that is the start script through a link is refused") << "used"
        << QStringList{"tool.exe@autorun.cmd", "vortan.exe:20", "fw.exe:30"} << usedTree << QByteArray("xxx")
        << QStringList{"critical|warning|setup <sources>/tool.exe is the stick's start script*"} << false;
    QTest::newRow("a setup that is the start script through a hard link is refused") << "used"
        << QStringList{"tool.exe:10", "vortan.exe=autorun.cmd", "fw.exe:30"} << usedTree << QByteArray("xxx")
        << QStringList{"critical|warning|setup <sources>/vortan.exe is the stick's start script*"} << false;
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
    // The folder is found as Windows finds a name, ignoring case, and is named as it is written.
    QTest::newRow("a folder Windows takes for the start script leaves the stick alone") << "script folder" << three
        << QStringList{"autorun/", "autorun/AutoRun.CMD/", "other.txt:1"} << QByteArray()
        << QStringList{"critical|warning|<stick>/autorun/autorun.cmd is a folder where a file of that name is to be written" + unchanged}
        << false;
    // A link is no folder in the way: the clean-up removes the link itself, not what it leads to.
    QTest::newRow("a link to a folder of a setup's name is replaced, not followed") << "setup folder link" << three
        << QStringList{"autorun/", "autorun/autorun.cmd:<script>", "autorun/fw.exe:30", "autorun/tool.exe:10",
                       "autorun/vortan.exe:20", "other.txt:1"}
        << ScriptStart + threeCalls + ScriptEnd << QStringList{Ready} << true;
    // The check before the stick changes: the working set stays where the setups cannot go. The
    // room counts what the clean-up frees (old.exe); the 8 MB stick holds four pages of files.
    QTest::newRow("an 8 MB stick keeps its working set") << "used on 8 MB"
        << QStringList{"tool.exe:4190000", "vortan.exe:4190000", "fw.exe:4190000"} << usedTree << QByteArray("xxx")
        << QStringList{Full + "The setups need 12.0 MB; the stick has 7.9 MB free."} << false;
    // The folder cannot be made: the medium's own reason, not the failed open's.
    QTest::newRow("a write-protected stick without its folder says why") << "plain write-protected" << three
        << QStringList{"other.txt:1"} << QByteArray()
        << QStringList{"critical|warning|the folder <stick>/autorun cannot be made: Read-only file system. The stick was "
                       "not changed; please check that it is not write-protected and try again."} << false;
    // Every entry that is to go is checked first: on a write-protected stick none can, and the
    // stick is left as it was, its script with it.
    QTest::newRow("a write-protected used stick is left as it was") << "used write-protected" << three << usedTree
        << QByteArray("xxx")
        << QStringList{"critical|warning|<stick>/autorun/autorun.cmd cannot be removed from the stick: Read-only file "
                       "system. The stick was not changed;*"} << false;
    QTest::newRow("a setup of 4 GiB and one byte on a FAT stick is refused") << "used on FAT32"
        << QStringList{"tool.exe:10", "vortan.exe:20", "FW.exe:4294967297"} << usedTree << QByteArray("xxx")
        << QStringList{Full + "FW.exe is 4.1 GB: the stick's FAT32 file system holds files up to 4 GB. Use a stick "
                              "formatted with NTFS or exFAT."} << false;
    // clang-format on
}

void TestStickCreation::createStick()
{
    QFETCH(QString, stickKind);
    QFETCH(QStringList, sources);
    QFETCH(QStringList, expectedTree);
    QFETCH(QByteArray, script);
    QFETCH(QStringList, boxes);
    QFETCH(bool, ready);

    QTemporaryDir folder;
    const QString stick = folder.filePath("stick");
    const QString outside = folder.filePath("outside");
    std::optional<SmallMedium> medium;
    if (stickKind.endsWith("on 8 MB") || stickKind.endsWith("write-protected")) {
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
    } else if (stickKind == "script folder") {
        QDir().mkpath(stickDirectory + "/AutoRun.CMD");
    } else if (stickKind == "setup folder link") {
        QDir().mkpath(stickDirectory);
        QVERIFY(QFile::link(outside, stickDirectory + "/tool.exe"));
    } else if (stickKind == "hidden setup link") {
        QDir().mkpath(stickDirectory);
        QVERIFY(QFile::link(outside + "/precious.txt", stickDirectory + "/.tool.exe")); // the clean-up leaves it
    } else if (stickKind == "pulled") {
        QVERIFY(QDir(stick).removeRecursively());
    } else if (stickKind == "stick link") {
        QVERIFY(QDir(stick).removeRecursively() && QFile::link(outside, stick));
    } else if (stickKind == "hidden setup hard link") {
        QDir().mkpath(stickDirectory);
        QCOMPARE(::link(QFile::encodeName(outside + "/precious.txt").constData(),
                        QFile::encodeName(stickDirectory + "/.tool.exe").constData()),
                 0);
    }
    if (stickKind.endsWith("write-protected"))
        QVERIFY(medium->remountReadOnly());
    const QStringList outsideBefore = fileTree(outside);

    QStringList setups;
    for (const QString &source : std::as_const(sources)) {
        if (source == "---") {
            setups << QString();
        } else if (source.startsWith("<stick>")) {
            setups << stickDirectory + '/' + source.mid(7);
        } else if (source.startsWith("<gone>")) {
            setups << folder.filePath("sources/" + source.mid(6));
        } else if (source.startsWith("<folder>")) {
            setups << folder.filePath("sources/" + source.mid(8));
            QDir().mkpath(setups.last());
        } else if (source.contains('=')) {
            setups << folder.filePath("sources/" + source.section('=', 0, 0));
            QDir().mkpath(folder.filePath("sources"));
            QCOMPARE(::link(QFile::encodeName(stickDirectory + '/' + source.section('=', 1)).constData(),
                            QFile::encodeName(setups.last()).constData()),
                     0);
        } else if (source.contains('@')) {
            setups << folder.filePath("sources/" + source.section('@', 0, 0));
            QDir().mkpath(folder.filePath("sources"));
            QVERIFY(QFile::link(stickDirectory + '/' + source.section('@', 1), setups.last()));
        } else {
            setups << folder.filePath("sources/" + source.section(':', 0, 0));
            writeBytes(setups.last(), source.section(':', 1).toLongLong());
        }
    }

    Recorder user;
    const StickOutcome outcome = core::createStick(stick + '/', setups, user.feedback());

    expectedTree.replaceInStrings("<script>", QString::number(script.size()));
    QCOMPARE(fileTree(stick), expectedTree);
    QCOMPARE(contents(stickDirectory + "/autorun.cmd"), script.isEmpty() ? QByteArray("<missing>") : script);
    QCOMPARE(fileTree(outside), outsideBefore);
    QCOMPARE(contents(outside + "/precious.txt"), QByteArray("x"));
    const QStringList &seen = user.boxes;
    QCOMPARE(seen.size(), boxes.size());
    for (int i = 0; i < boxes.size(); ++i) {
        QString expected = boxes[i];
        expected.replace("<stick>", stick).replace("<sources>", folder.filePath("sources"));
        if (expected.endsWith('*'))
            QVERIFY2(seen[i].startsWith(expected.chopped(1)), qPrintable(seen[i]));
        else
            QCOMPARE(seen[i], expected);
    }
    // A stick found unable to take the setups is followed by the offer to remove files from the
    // stick; a setup that cannot be read is not, since no room on the stick mends that.
    QCOMPARE(user.removalOffers, boxes.join('\n').contains(Full) ? QStringList{stick + '/'} : QStringList());
    QCOMPARE(outcome, ready ? StickOutcome::Ready : StickOutcome::NotReady);
}

void TestStickCreation::stickFolderSwappedForALinkDuringTheCopy()
{
    QTemporaryDir folder;
    const QString stick = folder.filePath("stick"), outside = folder.filePath("outside");
    writeBytes(stick + "/autorun/old.exe", 3);
    writeBytes(stick + "/autorun/autorun.cmd", 3); // calls old.exe
    writeBytes(outside + "/vortan.exe", 7, 'p');
    writeBytes(outside + "/autorun.cmd", 7, 'p');
    writeBytes(outside + "/old.exe", 7, 'p');
    writeBytes(folder.filePath("sources/tool.exe"), 5242881); // two blocks: the swap comes between them
    writeBytes(folder.filePath("sources/vortan.exe"), 20);
    writeBytes(folder.filePath("sources/fw.exe"), 30);
    const QStringList outsideBefore = fileTree(outside);

    const QStringList setups{folder.filePath("sources/tool.exe"), folder.filePath("sources/vortan.exe"),
                             folder.filePath("sources/fw.exe")};
    // Another process's work, done while the copy processes events after its first block: the
    // checked stick directory goes aside and a link to another folder takes its name.
    bool swapped = false;
    Recorder user;
    StickFeedback feedback = user.feedback();
    feedback.blockCopied = [&](qint64) {
        if (!swapped)
            swapped = QDir().rename(stick + "/autorun", stick + "/autorun.checked") && QFile::link(outside, stick + "/autorun");
    };
    const StickOutcome outcome = core::createStick(stick + '/', setups, feedback);

    QVERIFY(swapped);
    QCOMPARE(fileTree(outside), outsideBefore);
    for (const char *name : {"vortan.exe", "autorun.cmd", "old.exe"})
        QCOMPARE(contents(outside + '/' + name), QByteArray(7, 'p'));
    QCOMPARE(outcome, StickOutcome::NotReady);
    // The folder that was emptied keeps no start script to call what it no longer holds.
    QCOMPARE(fileTree(stick + "/autorun.checked"), (QStringList{"fw.exe:30", "tool.exe:5242881", "vortan.exe:20"}));
    const QStringList &boxes = user.boxes;
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().startsWith("critical|copy error|the folder " + stick + "/autorun was replaced"), qPrintable(boxes.first()));
}

// The run's log holds the stick root and layout, what the clean-up removed, each setup copied
// with its size and checksum, the script and the read-back's outcome.
void TestStickCreation::stickCreationIsLogged()
{
    QTemporaryDir folder;
    const QString stick = folder.filePath("stick");
    writeBytes(stick + "/autorun/old.exe", 3);
    writeBytes(folder.filePath("sources/tool.exe"), 1000);
    writeBytes(folder.filePath("sources/vortan.exe"), 2000);
    writeBytes(folder.filePath("sources/firmware.exe"), 3000);
    const QString logPath = folder.filePath("run.log");
    runlog::open(logPath);
    Recorder user;
    const StickOutcome outcome = core::createStick(stick + '/',
                                                   {folder.filePath("sources/tool.exe"),
                                                    folder.filePath("sources/vortan.exe"),
                                                    folder.filePath("sources/firmware.exe")},
                                                   user.feedback());
    runlog::close();
    QCOMPARE(outcome, StickOutcome::Ready);

    QFile file(logPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(file.readAll());
    const QStringList expected{
        "stick: root " + stick + "/, plain layout, stick folder autorun",
        "stick: the clean-up removed old.exe",
        QStringLiteral("stick: copied vortan.exe from %1: 2000 bytes, checksum XXH3-128 %2")
            .arg(folder.filePath("sources/vortan.exe"),
                 QString::fromLatin1(Checksum::of(contents(folder.filePath("sources/vortan.exe"))).toHex())),
        "stick: start script autorun.cmd written, ",
        "call firmware.exe /i0",
        "stick: read back: every file as written; the stick is ready",
    };
    qsizetype at = 0;
    for (const QString &entry : expected) {
        at = log.indexOf(entry, at);
        QVERIFY2(at >= 0, qPrintable("not in the log, or not in this order: " + entry + "\n" + log));
    }
}

// The read-back goes through the folder written: a swap after the copies has it read what was
// written, and the stick the path now shows is not called ready.
void TestStickCreation::stickFolderSwappedForALinkDuringTheReadBack()
{
    QTemporaryDir folder;
    const QString stick = folder.filePath("stick"), outside = folder.filePath("outside");
    writeBytes(stick + "/autorun/old.exe", 3);
    writeBytes(outside + "/tool.exe", 5242881, 'p');
    writeBytes(outside + "/vortan.exe", 64 * 1024 * 1024 + 1, 'p');
    writeBytes(folder.filePath("sources/tool.exe"), 5242881);
    writeBytes(folder.filePath("sources/vortan.exe"), 20);
    writeBytes(folder.filePath("sources/fw.exe"), 30);
    const QStringList setups{folder.filePath("sources/tool.exe"), folder.filePath("sources/vortan.exe"),
                             folder.filePath("sources/fw.exe")};
    bool swapped = false;
    Recorder user;
    StickFeedback feedback = user.feedback();
    feedback.verifyStarts = [&](qint64) {
        swapped = QDir().rename(stick + "/autorun", stick + "/autorun.checked")
                  && QFile::link(outside, stick + "/autorun");
    };
    const StickOutcome outcome = core::createStick(stick + '/', setups, feedback);
    QVERIFY(swapped);
    QCOMPARE(outcome, StickOutcome::NotReady);
    QCOMPARE(user.boxes.size(), 1);
    QVERIFY2(user.boxes.first().startsWith("critical|copy error|the folder " + stick + "/autorun was replaced"),
             qPrintable(user.boxes.first()));
    // Nothing outside was read as the stick, nor removed as a damaged copy.
    QCOMPARE(QFileInfo(outside + "/tool.exe").size(), 5242881);
    QCOMPARE(fileTree(stick + "/autorun.checked"),
             (QStringList{"autorun.cmd:" + QString::number(QFileInfo(stick + "/autorun.checked/autorun.cmd").size()),
                          "fw.exe:30", "tool.exe:5242881", "vortan.exe:20"}));
}

// Two names of one old file in the stick folder both go: the file's room comes free, and a
// stick that can take the setups is not refused as full.
void TestStickCreation::hardLinkedOldSetupsFreeTheirRoom()
{
    QTemporaryDir folder;
    const QString stick = folder.filePath("stick");
    SmallMedium medium(stick, "8m");
    if (!medium.mounted())
        QSKIP("mounting a small tmpfs is not allowed here, so a stick without room cannot be simulated");
    writeBytes(stick + "/autorun/old.exe", 5 * 1024 * 1024);
    QCOMPARE(::link(QFile::encodeName(stick + "/autorun/old.exe").constData(),
                    QFile::encodeName(stick + "/autorun/old2.exe").constData()),
             0);
    writeBytes(folder.filePath("sources/tool.exe"), 5 * 1024 * 1024);
    writeBytes(folder.filePath("sources/vortan.exe"), 20);
    writeBytes(folder.filePath("sources/fw.exe"), 30);
    const QStringList setups{folder.filePath("sources/tool.exe"), folder.filePath("sources/vortan.exe"),
                             folder.filePath("sources/fw.exe")};
    Recorder user;
    const StickOutcome outcome = core::createStick(stick + '/', setups, user.feedback());
    QCOMPARE(user.boxes, QStringList{Ready});
    QCOMPARE(outcome, StickOutcome::Ready);
}

// A stick may be pulled as soon as it is called ready: what the clean-up removed and the start
// script's final name are on the medium then, not only the files' data: a file's flush does not
// write its folder's entries on FAT, nor a rename since on ext4.
void TestStickCreation::stickEntriesReachTheMedium()
{
    QTemporaryDir folder;
    const QString stick = folder.filePath("stick");
    LoopMedium medium(stick, nullptr, "ext4");
    if (!medium.mounted())
        QSKIP("no loop device can be mounted here, so what reaches the medium cannot be seen");
    writeBytes(stick + "/autorun/autorun.cmd", 3);
    writeBytes(stick + "/autorun/old.exe", 3);
    ::sync();
    writeBytes(folder.filePath("sources/tool.exe"), 10);
    writeBytes(folder.filePath("sources/vortan.exe"), 20);
    writeBytes(folder.filePath("sources/fw.exe"), 30);
    Recorder user;
    const StickOutcome outcome = core::createStick(
        stick + '/',
        {folder.filePath("sources/tool.exe"), folder.filePath("sources/vortan.exe"), folder.filePath("sources/fw.exe")},
        user.feedback());
    QCOMPARE(user.boxes, QStringList{Ready});
    QCOMPARE(outcome, StickOutcome::Ready);
    QCOMPARE(medium.entriesIfPulledNow("autorun"), (QStringList{"autorun.cmd", "fw.exe", "tool.exe", "vortan.exe"}));
}

QTEST_GUILESS_MAIN(TestStickCreation)
#include "tst_stickcreation.moc"
