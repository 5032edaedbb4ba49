// The simulated Windows host: path mapping, REGEDIT4 hives, their import under the hive's
// lock, the settings store, the host root.

#include "platform/failuretext.h"
#include "platform/folder.h"
#include "platform/host.h"
#include "tests/support/filetree.h"
#include "tests/support/hostfixture.h"
#include "platform/settingsstore.h"
#include "platform/sim/filesystems.h"
#include "platform/sim/regedit4.h"
#include "tests/support/smallmedium.h"
#include "tests/support/nonfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <string>
#include <type_traits>

#include <sys/stat.h>
#include <unistd.h>

// Failure::Kind travels through QVariant in the addColumn, newRow and QFETCH calls of the folder
// tests. The macro specialises a Qt template, so it stands at global scope, outside the unnamed
// namespace, and ahead of the first use of the type.
Q_DECLARE_METATYPE(Failure::Kind)

namespace {

// Writes bytes to a new file in folder; returns its path.
QString writeTemporary(const QString &folder, const QByteArray &bytes)
{
    // The name comes from a hash of the content, so writing the same text twice into one folder
    // gives the same path and simply rewrites the file, while different texts normally lie side by
    // side.
    const QString path = folder + "/file-" + QString::number(qHash(bytes)) + ".txt";
    QFile file(path);
    // Comparing the written count with the size also catches a short write. The check ends the
    // whole program through qFatal because QVERIFY returns without a value, which a function
    // returning QString cannot do.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    // The file is closed and its buffer flushed as the local QFile goes out of scope, so the
    // caller finds the complete text under the returned path.
    return path;
}

// Imports a REGEDIT4 text through the host's registry editor.
void importText(const HostFixture &host, const QByteArray &text)
{
    // This asks only that the import did not fail. An import that changes nothing, for instance of
    // a text that is not REGEDIT4, passes too, so callers compare the hive afterwards. A failing
    // QVERIFY here leaves this helper, not the test that called it; the test is marked as failed
    // but runs on.
    QVERIFY(platform::importRegistryFile(writeTemporary(host.root(), text).toStdString()));
}

// Puts the text in place as the machine hive byte for byte, over any hive already there. No header
// is added, so a caller that wants a readable hive begins the text with REGEDIT4, and one that
// wants a broken hive can write anything.
void writeMachineHive(const HostFixture &host, const QByteArray &text)
{
    // The folder may exist already, which mkpath counts as success. If it cannot be made, opening
    // the hive below fails and reports it.
    QDir().mkpath(host.root() + "/registry");
    QFile hive(host.root() + "/registry/HKEY_LOCAL_MACHINE.reg");
    if (!hive.open(QIODevice::WriteOnly) || hive.write(text) != text.size())
        qFatal("cannot write the hive");
}

// What a hive file says, read the way the program reads it.
regedit4::Hive hiveOf(const HostFixture &host, const char *rootName)
{
    // The hive starts empty and the parsed text is applied to it as a list of operations, just as
    // an import would be. A text that does not parse leaves it empty, so a test then sees missing
    // keys and values rather than a crash.
    regedit4::Hive hive(rootName);
    if (const auto operations = regedit4::parse(host.hiveText(rootName).toStdString()))
        hive.apply(*operations);
    return hive;
}

} // namespace

// Qt Test runs the private slots in the order they are declared and calls a function once for each
// row of the slot with the same name and "_data" after it. The tests build their own host or
// scratch folder, but environment variables belong to the whole process, so a test that changes
// one puts it back.
class TestSimulatedHost : public QObject
{
    Q_OBJECT

private slots:
    void pathMapping_data();
    void pathMapping();
    void systemRootDefaultsToWindowsFolder();
    void hiveReading_data();
    void hiveReading();
    void unreadableHiveCannotBeOpened_data();
    void unreadableHiveCannotBeOpened();
    void importAppliesRegedit4_data();
    void importAppliesRegedit4();
    void importKeepsLinesItDoesNotName_data();
    void importKeepsLinesItDoesNotName();
    void importKeepsKeysAbove();
    void deepKeysImportAndReadBack_data();
    void deepKeysImportAndReadBack();
    void concurrentImportsLoseNothing();
    void importOfNonRegedit4ChangesNothing();
    void importLeavesUnparsableHiveWhole();
    void importKeepsPermissionsAndTidiesUp();
    void hiveLockIsTakenWithoutWaitingOnIt_data();
    void hiveLockIsTakenWithoutWaitingOnIt();
    void settingsFallBackInQtsOrder_data();
    void settingsFallBackInQtsOrder();
    void settingsRemovalActsOnUserKey();
    void settingsRemovalActsWhereTheValueIsRead_data();
    void settingsRemovalActsWhereTheValueIsRead();
    void settingsRemovalFromAReadOnlyHiveFails_data();
    void settingsRemovalFromAReadOnlyHiveFails();
    void hostRootMustBeAFolder_data();
    void hostRootMustBeAFolder();
    void folderOpensNoLink_data();
    void folderOpensNoLink();
    void fileSystemAsWindowsNamesIt_data();
    void fileSystemAsWindowsNamesIt();
    void importWithoutAnEditorImportsNothing_data();
    void importWithoutAnEditorImportsNothing();
    void folderChainOpensNoLink_data();
    void folderChainOpensNoLink();
    void folderChainRemovesEmptyFoldersInnermostFirst();
    void replaceFileThroughFolder_data();
    void replaceFileThroughFolder();
    void replacementRacedByAnotherRun();
    void privateFileIsPrivateFromItsCreation();
};

// Neither kind of path becomes the other, nor is one made of a bare string or read as one,
// without saying so: a Windows path is opened only once mapped.
static_assert(!std::is_convertible_v<platform::WindowsPath, platform::LocalPath>);
static_assert(!std::is_convertible_v<platform::LocalPath, platform::WindowsPath>);
// is_convertible looks at implicit conversion alone. Building a WindowsPath from a string by name,
// as pathMapping does, remains possible; what must not compile is passing a bare string where a
// path is expected.
static_assert(!std::is_convertible_v<std::string, platform::WindowsPath>);
static_assert(!std::is_convertible_v<std::string, platform::LocalPath>);
static_assert(!std::is_convertible_v<platform::WindowsPath, std::string>);
static_assert(!std::is_convertible_v<platform::LocalPath, std::string>);

// The second column is the expected path below the host root, or platform::RefusedPath itself for
// a path that may not be mapped. The drive becomes a folder "drive_" with the letter in lower
// case, backslashes become slashes, and the remaining letters keep their case.
void TestSimulatedHost::pathMapping_data()
{
    QTest::addColumn<QString>("windowsPath");
    QTest::addColumn<QString>("relative");
    QTest::newRow("drive C") << QString("C:\\KVA\\bin\\Startup.exe") << QString("/drive_c/KVA/bin/Startup.exe");
    QTest::newRow("lower-case drive") << QString("c:\\KVA\\Config\\x.txt") << QString("/drive_c/KVA/Config/x.txt");
    QTest::newRow("other drive") << QString("X:\\PROJECT\\KVA") << QString("/drive_x/PROJECT/KVA");
    QTest::newRow("no drive is drive C") << QString("\\system32\\OEMINFO.INI") << QString("/drive_c/system32/OEMINFO.INI");
    QTest::newRow("trailing separator") << QString("C:\\KVA\\Testbench\\") << QString("/drive_c/KVA/Testbench/");
    // A name listed in a folder may hold "\\" on Linux: it must not lead out of the host.
    const QString refused = platform::RefusedPath;
    // Refusal goes by the component, not by where the path would end. The three ".." here cancel
    // x, Testbench and KVA and would reach victim.txt in the drive's own root, still inside the
    // host, yet the path is refused.
    QTest::newRow("a .. component is refused") << QString("C:\\KVA\\Testbench\\x\\..\\..\\..\\victim.txt") << refused;
    QTest::newRow("a . component is refused") << QString("C:\\KVA\\.\\Testbench") << refused;
    QTest::newRow("a component holding / is refused") << QString("C:\\KVA\\Testbench\\sub/keep.txt") << refused;
    // Only a component that is exactly "." or ".." is refused. "..x" and "a..b" are ordinary
    // names, so a plain search for two dots would refuse too much.
    QTest::newRow("dots within a name are kept") << QString("C:\\KVA\\..x\\a..b") << QString("/drive_c/KVA/..x/a..b");
}

void TestSimulatedHost::pathMapping()
{
    QFETCH(QString, windowsPath);
    QFETCH(QString, relative);
    HostFixture host;
    const QString local = QString::fromStdString(
        platform::localPath(platform::WindowsPath(windowsPath.toStdString())).text());
    // A refused path comes back as the constant alone, without the host root before it; any other
    // result must start with the root of this fixture.
    QCOMPARE(local, relative == platform::RefusedPath ? relative : host.root() + relative);
    if (relative == platform::RefusedPath) // names nothing, and nothing can be made there
        QVERIFY(!QFileInfo::exists(local) && !QDir().mkpath(local) && !QFile(local).open(QIODevice::WriteOnly));
}

// Three states of the variable are told apart: not set gives the usual C:\Windows, set gives its
// own value, and set but empty gives no value at all.
void TestSimulatedHost::systemRootDefaultsToWindowsFolder()
{
    HostFixture host;
    QCOMPARE(platform::environmentVariable("SystemRoot").value_or("none"), std::string("C:\\Windows"));
    qputenv("SystemRoot", "D:\\WINNT");
    QCOMPARE(platform::environmentVariable("SystemRoot").value_or("none"), std::string("D:\\WINNT"));
    // Empty is not the same as unset here: the default does not step in.
    // importWithoutAnEditorImportsNothing builds on this to get a host without a SystemRoot.
    qputenv("SystemRoot", "");
    QVERIFY(!platform::environmentVariable("SystemRoot"));
    // The variable would otherwise stay empty for the tests that run after this one in the same
    // process.
    qunsetenv("SystemRoot");
}

// Rows are whole hive files with what the two registry readers should find in them. A line that
// cannot be read costs that line alone, whereas a wrong header costs the whole file.
void TestSimulatedHost::hiveReading_data()
{
    QTest::addColumn<QByteArray>("hive");
    QTest::addColumn<qint64>("megahertz"); // -1: absent
    QTest::addColumn<QString>("version");  // "<none>": absent

    const QByteArray cpu = "[HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0]\r\n";
    const QByteArray nt = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion]\r\n";
    // The digits are hexadecimal: 0x834 is 8 * 256 + 52 = 2100.
    QTest::newRow("plain") << "REGEDIT4\r\n" + cpu + "\"~MHz\"=dword:00000834\r\n" + nt + "\"CurrentVersion\"=\"5.1\"\r\n"
                           << qint64(2100) << QString("5.1");
    // Blanks before the header and around "=" are accepted, and so is a dword with fewer than
    // eight digits: 0x893 is 2195.
    QTest::newRow("names ignore case, blanks around =")
        << QByteArray("  REGEDIT4\n[hkey_local_machine\\hardware\\description\\system\\centralprocessor\\0]\n\"~mhz\" = dword:893\n"
           "[HKEY_LOCAL_MACHINE\\software\\microsoft\\windows nt\\currentversion]\n\"currentVERSION\"=\"6.1\"\n")
        << qint64(2195) << QString("6.1");
    // chopped(2) takes the CR LF off the key line so that a single CR can end it, which leaves a
    // file without any LF. 0x3e8 is 1000.
    QTest::newRow("CR line ends and comments") << "REGEDIT4\r; comment\r" + cpu.chopped(2) + "\r\"~MHz\"=dword:3e8\r"
                                               << qint64(1000) << QString("<none>");
    // Once C++ has read the literal, the hive holds a\\b\"c between the quotes, and undoing the
    // registry's own escapes gives a\b"c.
    QTest::newRow("escapes in strings") << "REGEDIT4\n" + nt + "\"CurrentVersion\"=\"a\\\\b\\\"c\"\n"
                                        << qint64(-1) << QString("a\\b\"c");
    QTest::newRow("not REGEDIT4") << "Windows Registry Editor Version 5.00\n" + cpu + "\"~MHz\"=dword:00000834\n"
                                  << qint64(-1) << QString("<none>");
    // The string has no closing quote, so the value counts as absent instead of being read as
    // "6.".
    QTest::newRow("cut off") << "REGEDIT4\n" + nt + "\"CurrentVersion\"=\"6." << qint64(-1) << QString("<none>");
    // The three dwords have nine digits, a 0x prefix and no digits. None may be cut short or taken
    // as zero, so the clock stays absent, and the key after them is still read.
    QTest::newRow("malformed lines skipped, rest counts")
        << "REGEDIT4\n" + cpu + "\"~MHz\"=dword:123456789\n\"~MHz\"=dword:0x10\n\"~MHz\"=dword:\n" + nt
               + "\"CurrentVersion\"=\"6.1\"\n"
        << qint64(-1) << QString("6.1");
    // Made by count and character because a literal given as a C string would end at the NUL.
    const QByteArray nul(1, '\0');
    QTest::newRow("NUL bytes") << "REGEDIT4\n" + nul + nul + "[HKEY_LOCAL_MACHINE\\x]\n\"a" + nul + "b\"=\"c\"\n" + nt
                                      + "\"CurrentVersion\"=\"6.0\"\n"
                               << qint64(-1) << QString("6.0");
    // 4 << 20 is 4,194,304 characters after a quote that is not closed. The reader has to get over
    // the line and still find the key behind it.
    QTest::newRow("very long line") << "REGEDIT4\n\"" + QByteArray(4 << 20, 'x') + "\n" + nt + "\"CurrentVersion\"=\"6.1\"\n"
                                    << qint64(-1) << QString("6.1");
    QTest::newRow("value before any key") << QByteArray("REGEDIT4\n\"CurrentVersion\"=\"6.1\"\n") << qint64(-1) << QString("<none>");
    // A deleting key line opens no key, so the value line below it has nowhere to go and must not
    // land in the key that was just removed.
    QTest::newRow("values after a deleting key line are not written")
        << QByteArray("REGEDIT4\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion]\n\"CurrentVersion\"=\"6.1\"\n")
        << qint64(-1) << QString("<none>");
    QTest::newRow("value of another type") << "REGEDIT4\n" + cpu + "\"~MHz\"=\"2100\"\n" << qint64(-1) << QString("<none>");
    // Type 4 is REG_DWORD, stored with the lowest byte first: 34,08,0,00 is 0x00000834, again
    // 2100. The single "0" shows that a byte may be written with one digit.
    QTest::newRow("REG_DWORD as four bytes") << "REGEDIT4\n" + cpu + "\"~MHz\"=hex(4):34,08,0,00\n" << qint64(2100) << QString("<none>");
    QTest::newRow("REG_DWORD of three bytes") << "REGEDIT4\n" + cpu + "\"~MHz\"=hex(4):34,08,00\n" << qint64(-1) << QString("<none>");
    // Type 3 is REG_BINARY. The bytes are those of a valid dword, but the type decides, so reading
    // it as a number finds nothing.
    QTest::newRow("four bytes of another type") << "REGEDIT4\n" + cpu + "\"~MHz\"=hex(3):34,08,00,00\n" << qint64(-1) << QString("<none>");
}

void TestSimulatedHost::hiveReading()
{
    QFETCH(QByteArray, hive);
    QFETCH(qint64, megahertz);
    QFETCH(QString, version);
    HostFixture host;
    writeMachineHive(host, hive);

    const auto clock = platform::readMachineDword(L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", L"~MHz");
    // Widening to qint64 lets -1 stand for "absent" without clashing with a value, since a dword
    // covers the full unsigned 32-bit range.
    QCOMPARE(clock ? qint64(*clock) : qint64(-1), megahertz);
    const auto current = platform::readMachineString(L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                                                     L"CurrentVersion");
    QCOMPARE(current ? QString::fromStdWString(*current) : QStringLiteral("<none>"), version);
}

void TestSimulatedHost::unreadableHiveCannotBeOpened_data()
{
    // A folder cannot be read even by root; a pipe without writer or a device never ends.
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder") << QString("folder");
    QTest::newRow("named pipe") << QString("fifo");
    QTest::newRow("device") << QString("device");
}

// Puts something that is not a regular file where the machine hive belongs, and later where the
// import file belongs. Reads must come back as absent, imports must end without hanging, and what
// lies there must not be replaced.
void TestSimulatedHost::unreadableHiveCannotBeOpened()
{
    QFETCH(QString, kind);
    HostFixture host;
    const QString hive = host.root() + "/registry/HKEY_LOCAL_MACHINE.reg";
    QVERIFY(makeNonFile(kind, hive));
    host.setUserSetting("T&O Target", "KVA");
    QVERIFY(!platform::readMachineDword(L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", L"~MHz"));
    // The user's hive is a file of its own, so a machine hive that cannot be read must not cost
    // the user's settings.
    QCOMPARE(SettingsStore().value("T&O Target"), QString("KVA"));
    // importText requires success, so an import into a hive that cannot be read counts as done
    // although nothing is stored.
    importText(host, "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n\"v\"=\"1\"\n");
    QVERIFY(QFileInfo::exists(hive) && !QFileInfo(hive).isFile());

    // The same thing as the file to import imports nothing, and ends.
    const QByteArray userHive = host.hiveText("HKEY_CURRENT_USER");
    const QString importFile = host.root() + "/import.reg";
    QVERIFY(makeNonFile(kind, importFile));
    const auto imported = platform::importRegistryFile(importFile.toStdString());
    // Ran says that the editor was there and ran, not that it imported anything; the comparison of
    // the user hive below shows that nothing changed.
    QVERIFY(imported && *imported == platform::RegistryImport::Ran);
    QCOMPARE(host.hiveText("HKEY_CURRENT_USER"), userHive);
}

// Rows give a machine hive, a text to import and single values to look up afterwards. An empty
// first column means that there is no hive file yet.
void TestSimulatedHost::importAppliesRegedit4_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("import");
    // The key is relative to HKEY_LOCAL_MACHINE. An empty name stands for the key's default value,
    // written "@" in a hive, so "SOFTWARE\New\Key||1.0" expects @="1.0".
    QTest::addColumn<QStringList>("expected"); // "key|name|value" or "key|name|<none>"

    // The keys A and AB share their first letters, and A has a subkey two levels down. Removing A
    // by comparing the start of the path alone would take AB along with it.
    const QByteArray base = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n\"keep\"=\"1\"\n\"change\"=\"old\"\n"
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\A\\Sub\\Deeper]\n\"x\"=\"y\"\n"
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\AB]\n\"z\"=\"w\"\n";
    QTest::newRow("set values, keep others")
        << base << QByteArray("REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\software\\a]\r\n\"CHANGE\"=\"new\"\r\n\"added\"=\"2\"\r\n")
        << QStringList{"SOFTWARE\\A|keep|1", "SOFTWARE\\A|change|new", "SOFTWARE\\A|added|2"};
    QTest::newRow("create missing key")
        << QByteArray() << QByteArray("REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\New\\Key]\n@=\"1.0\"\n\"v\"=\"w\"\n")
        << QStringList{"SOFTWARE\\New\\Key||1.0", "SOFTWARE\\New\\Key|v|w"};
    // The operations apply in order. A goes with Sub and Deeper, the value below the deleting line
    // is dropped, and then A\Sub is made anew with n alone, so the old Deeper must not come back
    // with it.
    QTest::newRow("remove key with subkeys, not its namesakes")
        << base << QByteArray("REGEDIT4\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n\"ignored\"=\"1\"\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\A\\Sub]\n\"n\"=\"m\"\n")
        << QStringList{"SOFTWARE\\A|keep|<none>", "SOFTWARE\\A\\Sub\\Deeper|x|<none>", "SOFTWARE\\A|ignored|<none>",
                       "SOFTWARE\\A\\Sub|n|m", "SOFTWARE\\AB|z|w"};
    // The root is refused in both spellings, also in lower case with a backslash after it. The
    // last expectation looks for "ignored" directly under the root, where a value line after a
    // refused deletion might end up.
    QTest::newRow("a whole hive cannot be removed, the rest counts")
        << base << QByteArray("REGEDIT4\n[-HKEY_LOCAL_MACHINE]\n\"ignored\"=\"1\"\n[-hkey_local_machine\\]\n"
                              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n\"added\"=\"2\"\n")
        << QStringList{"SOFTWARE\\A|keep|1", "SOFTWARE\\A\\Sub\\Deeper|x|y", "SOFTWARE\\AB|z|w", "SOFTWARE\\A|added|2",
                       "|ignored|<none>"};
    QTest::newRow("remove a value") << base << QByteArray("REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n\"keep\"=-\n")
                                    << QStringList{"SOFTWARE\\A|keep|<none>", "SOFTWARE\\A|change|old"};
    QTest::newRow("hex continues over lines and is kept")
        << base << QByteArray("REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n\"bin\"=hex:01,02,\\\n  03\n\"after\"=\"ok\"\n")
        << QStringList{"SOFTWARE\\A|after|ok", "SOFTWARE\\A|keep|1"};
}

void TestSimulatedHost::importAppliesRegedit4()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, import);
    QFETCH(QStringList, expected);
    HostFixture host;
    if (!before.isEmpty())
        writeMachineHive(host, before);
    importText(host, import);
    for (const QString &line : expected) {
        const QStringList parts = line.split('|');
        QCOMPARE(host.hiveString("HKEY_LOCAL_MACHINE", parts[0], parts[1]).value_or("<none>"), parts[2]);
    }
    // This value is binary, so the string lookup above cannot show it. The text shows that the two
    // lines were joined, the blanks before 03 dropped, and the bytes written on one line.
    if (QTest::currentDataTag() == QLatin1String("hex continues over lines and is kept"))
        QVERIFY(host.hiveText("HKEY_LOCAL_MACHINE").contains("\"bin\"=hex:01,02,03\n"));
}

// Rows compare whole files byte for byte. An import edits the lines it names within the existing
// text, so line ends, comments, spelling and values it cannot read must outlive it.
void TestSimulatedHost::importKeepsLinesItDoesNotName_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("import");
    QTest::addColumn<QByteArray>("after");

    // A hive written by hand: CR LF, comments, odd spellings and blanks, a value that cannot
    // be read, a section of the other hive.
    const QByteArray hive = "REGEDIT4\r\n"
                            "; written by hand\r\n"
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n"
                            "[hkey_local_machine\\Software\\A]\r\n"
                            "\"Keep\"  =  \"1\"\r\n"
                            "\"change\"=\"old\"\r\n"
                            "\"broken\"=dword:xyz\r\n"
                            "\r\n"
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\A\\Sub]\r\n"
                            "; about Sub\r\n"
                            "\"x\"=hex:01,\\\r\n"
                            "  02\r\n"
                            "[HKEY_CURRENT_USER\\Other]\r\n"
                            "\"v\"=\"w\"\r\n";
    // The common start of several rows, which add their own value lines below the key.
    const QByteArray imports = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n";
    // The expected text is the old one with a single stretch edited. The new value goes behind the
    // key's last value line and before the blank line, with the hive's CR LF, and dword:2 is
    // written out to eight digits. "Keep" is set to what it already holds, so its odd blanks stay.
    QByteArray changed = hive;
    changed.replace("\"change\"=\"old\"\r\n\"broken\"=dword:xyz\r\n",
                    "\"change\"=\"new\"\r\n\"broken\"=dword:xyz\r\n\"added\"=dword:00000002\r\n");
    QTest::newRow("value changed in its line, new value at the end of its key")
        << hive << imports + "\"CHANGE\"=\"new\"\n\"added\"=dword:2\n\"keep\"=\"1\"\n" << changed;
    // The import has LF line ends, but the hive has CR LF, and the added blank line, key and value
    // follow the hive.
    QTest::newRow("new key at the end") << hive << QByteArray("REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\B]\n\"n\"=\"m\"\n")
                                        << hive + "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\B]\r\n\"n\"=\"m\"\r\n";
    QTest::newRow("removed value loses its line only") << hive << imports + "\"keep\"=-\n"
                                                       << QByteArray(hive).replace("\"Keep\"  =  \"1\"\r\n", "");
    // The key lines of A and Sub go with their values, including the unreadable one and both lines
    // of the continued hex value. The blank line and the comment between them are no part of a key
    // and stay.
    QTest::newRow("removed key loses its own lines only")
        << hive << QByteArray("REGEDIT4\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n")
        << QByteArray("REGEDIT4\r\n; written by hand\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\r\n; about Sub\r\n"
                      "[HKEY_CURRENT_USER\\Other]\r\n\"v\"=\"w\"\r\n");
    // Setting an equal value, removing a value that is not there and removing a key that is not
    // there must leave the file identical.
    QTest::newRow("nothing new, nothing changes") << hive << imports + "\"keep\"=\"1\"\n\"gone\"=-\n[-HKEY_LOCAL_MACHINE\\X]\n"
                                                  << hive;
    // The old last line has to be ended first; otherwise the new value would be glued to it and
    // both would be lost.
    QTest::newRow("last line without line end")
        << QByteArray("REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n\"v\"=\"1\"") << imports + "\"w\"=\"2\"\n"
        << QByteArray("REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n\"v\"=\"1\"\n\"w\"=\"2\"\n");
    // A line after the trailing backslash would be read as its continuation. The ";" line takes
    // that place, so the new key line behind it is read as a key and not swallowed by the old
    // value.
    QTest::newRow("last line ends in a backslash that joins nothing")
        << QByteArray("REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n\"v\"=hex:01,\\\n")
        << QByteArray("REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\B]\n\"x\"=\"1\"\n")
        << QByteArray("REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n\"v\"=hex:01,\\\n;\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\B]\n"
                      "\"x\"=\"1\"\n");
    // Where a value stands twice, the later line is the one that counts, so changing the first
    // would have no effect on a read. The name keeps the spelling of the line that is changed.
    QTest::newRow("a value set twice changes its last line, spelt as there")
        << QByteArray("REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n\"Dup\"=\"1\"\n\"DUP\"=\"2\"\n") << imports + "\"dup\"=\"3\"\n"
        << QByteArray("REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n\"Dup\"=\"1\"\n\"DUP\"=\"3\"\n");
    // There are no line ends to follow here, so a new hive is written with LF even though the
    // import has CR LF.
    QTest::newRow("no hive yet") << QByteArray() << QByteArray("REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A]\r\n@=\"1\"\r\n")
                                 << QByteArray("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\A]\n@=\"1\"\n");
}

void TestSimulatedHost::importKeepsLinesItDoesNotName()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, import);
    QFETCH(QByteArray, after);
    HostFixture host;
    if (!before.isEmpty())
        writeMachineHive(host, before);
    importText(host, import);
    QCOMPARE(host.hiveText("HKEY_LOCAL_MACHINE"), after);
}

void TestSimulatedHost::importKeepsKeysAbove()
{
    // regedit makes every key above the one it opens; removing a key leaves them.
    HostFixture host;
    // A key line without values is enough to make the key and those above it.
    importText(host, "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A\\B\\C]\n");
    QVERIFY(hiveOf(host, "HKEY_LOCAL_MACHINE").hasKey("A\\B"));
    importText(host, "REGEDIT4\n[-HKEY_LOCAL_MACHINE\\A\\B\\C]\n");
    const regedit4::Hive hive = hiveOf(host, "HKEY_LOCAL_MACHINE");
    QVERIFY(hive.hasKey("A"));
    // A and B had no line of their own in either import, so they must have been kept for their own
    // sake and not merely as part of the path to C. The lookup in lower case finds them all the
    // same.
    QVERIFY(hive.hasKey("a\\b"));
    QVERIFY(!hive.hasKey("A\\B\\C"));
}

// The rows stretch the size in different directions: one very long path, many paths that each
// repeat the one before, and many values under one long path.
void TestSimulatedHost::deepKeysImportAndReadBack_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("eachLevelOpened"); // every key above has a line of its own, else only the deepest
    QTest::addColumn<int>("values");           // the deepest key's, besides "level"
    // Each name takes one letter and one backslash, so 40,000 names make a path of about 80,000
    // bytes.
    QTest::newRow("one key 40,000 levels deep, an 80 KB line") << 40000 << false << 0;
    // level(n) is 2n - 1 bytes long, so the 2,000 key lines together hold 2,000 * 2,000 =
    // 4,000,000 bytes of path.
    QTest::newRow("2,000 keys, each opened below the one before") << 2000 << true << 0;
    QTest::newRow("10,000 values of a key 40,000 levels deep") << 40000 << false << 10000;
}

void TestSimulatedHost::deepKeysImportAndReadBack()
{
    // A key costs its own name, not the whole path again for every key above it: a hive of
    // either shape imports, reads back and loses a subtree as regedit's would.
    QFETCH(int, depth);
    QFETCH(bool, eachLevelOpened);
    QFETCH(int, values);
    const auto level = [](int n) { // "A\a\A..." of n names, the case changing
        QByteArray path = "A";
        for (int i = 1; i < n; ++i)
            path += i % 2 ? "\\a" : "\\A";
        return path;
    };
    QByteArray import = "REGEDIT4\r\n\r\n";
    // Starting at depth writes a single key line, starting at 1 writes one for every level. The
    // value "level" holds the number of the key it stands in, in hexadecimal: 40000 is written
    // 9c40.
    for (int n = eachLevelOpened ? 1 : depth; n <= depth; ++n)
        import += "[HKEY_LOCAL_MACHINE\\" + level(n) + "]\r\n\"level\"=dword:" + QByteArray::number(n, 16) + "\r\n";
    // These lines follow the last key line, so they belong to the deepest key in both shapes.
    for (int i = 0; i < values; ++i)
        import += "\"v" + QByteArray::number(i) + "\"=dword:" + QByteArray::number(i, 16) + "\r\n";
    HostFixture host;
    importText(host, import);
    regedit4::Hive hive = hiveOf(host, "HKEY_LOCAL_MACHINE");
    // The path is asked for in lower case, and levels without a line of their own must be there
    // too, made on the way to the deepest key.
    for (const int n : {1, 2, depth / 2, depth})
        QVERIFY2(hive.hasKey(level(n).toLower().toStdString()), qPrintable(QString("level %1").arg(n)));
    QVERIFY(!hive.hasKey(level(depth + 1).toStdString()));
    QCOMPARE(hive.dwordValue(level(depth).toStdString(), "LEVEL"), std::optional<std::uint32_t>(depth));
    // The key in the middle exists in both shapes, but it holds a value only where it was opened
    // by a line of its own.
    QCOMPARE(hive.dwordValue(level(depth / 2).toStdString(), "level").has_value(), eachLevelOpened);
    // The last value stands for the rest: with 10,000 values it is v9999, asked for as V9999.
    if (values)
        QCOMPARE(hive.dwordValue(level(depth).toStdString(), "V" + std::to_string(values - 1)),
                 std::optional<std::uint32_t>(values - 1));

    // level(2) is "A\a", so everything from the second level down goes and A alone stays.
    importText(host, "REGEDIT4\n[-HKEY_LOCAL_MACHINE\\" + level(2) + "]\n");
    hive = hiveOf(host, "HKEY_LOCAL_MACHINE");
    QVERIFY(hive.hasKey("A"));
    for (const int n : {2, 3, depth})
        QVERIFY2(!hive.hasKey(level(n).toStdString()), qPrintable(QString("level %1").arg(n)));
    // The one key line left is what lets A be found when the text is read back. More than one
    // would mean that lines of removed keys stayed in the file.
    QCOMPARE(host.hiveText("HKEY_LOCAL_MACHINE").count("\n["), 1); // the lines of the keys below went too
}

void TestSimulatedHost::concurrentImportsLoseNothing()
{
    // Two programs import into one hive at once; each import must see the other's values.
    HostFixture host;
    const int count = 60;
    QProcess first;
    QProcess second;
    // HIVE_IMPORTER is the path of a helper program. A child inherits this process's environment,
    // and its arguments are a tag for its value names and the number of values.
    first.start(HIVE_IMPORTER, {"first", QString::number(count)});
    second.start(HIVE_IMPORTER, {"second", QString::number(count)});
    // The limit is 60,000 ms for each wait. The second one starts after the first program has
    // ended, while both programs have been running side by side.
    QVERIFY(first.waitForFinished(60000) && second.waitForFinished(60000));
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(second.exitCode(), 0);
    const regedit4::Hive hive = hiveOf(host, "HKEY_LOCAL_MACHINE");
    QStringList missing;
    // Program and number make up the name and the number is the data: "first 7" must hold 7. An
    // absent value compares unequal to any number, so lost and wrong values both land in the list,
    // and the failure names them together.
    for (const char *tag : {"first", "second"})
        for (int i = 0; i < count; ++i)
            if (hive.dwordValue("SOFTWARE\\Imports", tag + std::string(" ") + std::to_string(i)) != std::uint32_t(i))
                missing << QString("%1 %2").arg(tag).arg(i);
    QCOMPARE(missing, QStringList());
    // Neither a lock file nor a half-written new hive may be left beside the hive once both
    // programs are done.
    QCOMPARE(QDir(host.root() + "/registry").entryList(QDir::Files), QStringList{"HKEY_LOCAL_MACHINE.reg"});
}

void TestSimulatedHost::importOfNonRegedit4ChangesNothing()
{
    HostFixture host;
    host.setClock(2100);
    const QByteArray before = host.hiveText("HKEY_LOCAL_MACHINE");
    // With a REGEDIT4 header the second line would remove the whole HARDWARE key. The header
    // decides before any line is acted on.
    importText(host, "Windows Registry Editor Version 5.00\n[-HKEY_LOCAL_MACHINE\\HARDWARE]\n");
    QCOMPARE(host.hiveText("HKEY_LOCAL_MACHINE"), before);
    // An import that is not accepted must not leave an empty user hive behind either.
    QVERIFY(!QFile::exists(host.root() + "/registry/HKEY_CURRENT_USER.reg"));
}

void TestSimulatedHost::importLeavesUnparsableHiveWhole()
{
    HostFixture host;
    writeMachineHive(host, "garbage that is not REGEDIT4\n");
    // The import itself is well formed; it is the hive that cannot be parsed. Writing the new
    // value would mean dropping text that the program does not understand, so the hive stays as it
    // is.
    importText(host, "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n\"v\"=\"1\"\n");
    QCOMPARE(host.hiveText("HKEY_LOCAL_MACHINE"), QByteArray("garbage that is not REGEDIT4\n"));
    QCOMPARE(QDir(host.root() + "/registry").entryList(QDir::Files), QStringList{"HKEY_LOCAL_MACHINE.reg"});
}

void TestSimulatedHost::importKeepsPermissionsAndTidiesUp()
{
    // A private hive reached through a link, and a new hive file that a killed import left.
    HostFixture host;
    QTemporaryDir elsewhere;
    const QString registry = host.root() + "/registry", target = elsewhere.filePath("machine.reg");
    QVERIFY(QDir().mkpath(registry));
    QFile hive(target);
    // 9 is the length of the header with its line end, so this also proves that the write was
    // complete.
    QVERIFY(hive.open(QIODevice::WriteOnly) && hive.write("REGEDIT4\n") == 9);
    hive.close();
    QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QVERIFY(QFile::link(target, registry + "/HKEY_LOCAL_MACHINE.reg"));
    // The user's own copy beside the hive, named like no file of the import, stays.
    for (const char *name : {"HKEY_LOCAL_MACHINE.reg.kvxtool-new.a1B2c3", "HKEY_LOCAL_MACHINE.reg.backup"}) {
        QFile file(registry + "/" + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    importText(host, "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n\"v\"=\"1\"\n");
    QVERIFY(hiveOf(host, "HKEY_LOCAL_MACHINE").stringValue("SOFTWARE\\A", "v") == std::string("1"));
    // Qt's permission flags use one hex digit for each class: owner, user, group, others. The mask
    // drops the owner digit, and 0x0600 is read and write for the user and nothing for group or
    // others. QFileInfo follows a link, so the check holds whether the name is still a link or
    // not.
    QCOMPARE(QFileInfo(registry + "/HKEY_LOCAL_MACHINE.reg").permissions() & 0x0777, QFileDevice::Permissions(0x0600));
    // The file with the ".kvxtool-new." name is gone and the backup is still there, so tidying
    // goes by the import's own naming and not by everything that starts with the hive's name.
    QCOMPARE(QDir(registry).entryList(QDir::Files), (QStringList{"HKEY_LOCAL_MACHINE.reg", "HKEY_LOCAL_MACHINE.reg.backup"}));
}

void TestSimulatedHost::hiveLockIsTakenWithoutWaitingOnIt_data()
{
    // What lies where the lock file of the machine hive belongs. A pipe without writer or a
    // device would hold an import that opens it for ever; a lock file that a killed import
    // left is no lock held.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("imported");
    QTest::newRow("folder") << QString("folder") << false;
    QTest::newRow("named pipe") << QString("fifo") << false;
    QTest::newRow("device") << QString("device") << false;
    QTest::newRow("a lock file a killed import left") << QString("file") << true;
}

void TestSimulatedHost::hiveLockIsTakenWithoutWaitingOnIt()
{
    QFETCH(QString, kind);
    QFETCH(bool, imported);
    HostFixture host;
    host.setClock(2100);
    const QByteArray machine = host.hiveText("HKEY_LOCAL_MACHINE");
    const QString registry = host.root() + "/registry", lock = registry + "/HKEY_LOCAL_MACHINE.reg.lock";
    // An empty file is enough to stand for a lock left behind: no process holds a lock on it, so
    // the import must take it over.
    if (kind == "file")
        QVERIFY(QFile(lock).open(QIODevice::WriteOnly));
    else
        QVERIFY(makeNonFile(kind, lock));
    // Taken after the obstacle is in place, so the comparison further down also shows that the
    // obstacle itself was left alone.
    const QStringList before = fileTree(registry);

    const QString file = writeTemporary(host.root(), "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n\"v\"=\"1\"\n");
    // A lock that cannot be taken makes the import fail, unlike a hive that cannot be read, which
    // still counts as an editor that ran.
    const auto result = platform::importRegistryFile(file.toStdString());
    QCOMPARE(bool(result), imported);
    const std::string failure = result ? std::string() : result.failure().reason;
    if (imported) {
        QCOMPARE(host.hiveString("HKEY_LOCAL_MACHINE", "SOFTWARE\\A", "v").value_or("<none>"), QString("1"));
        QCOMPARE(fileTree(registry).size(), 1); // the hive alone: the lock is not left behind
    } else {
        QCOMPARE(host.hiveText("HKEY_LOCAL_MACHINE"), machine);
        QCOMPARE(fileTree(registry), before);
        // The reason names the lock file in full. What follows the bracket depends on the kind of
        // obstacle, so the comparison stops there.
        QVERIFY2(failure.find("its lock " + lock.toStdString() + " could not be taken (") != std::string::npos,
                 failure.c_str());
    }
}

void TestSimulatedHost::settingsFallBackInQtsOrder_data()
{
    QTest::addColumn<QStringList>("places"); // "HIVE|key|value" lines, all for the name "T&O Target"
    QTest::addColumn<QString>("expected");
    const QString userApp = "HKEY_CURRENT_USER|Software\\Tarvik-Olm\\KVx Firmware";
    const QString userOrg = "HKEY_CURRENT_USER|Software\\Tarvik-Olm\\OrganizationDefaults";
    const QString machineApp = "HKEY_LOCAL_MACHINE|SOFTWARE\\Tarvik-Olm\\KVx Firmware";
    const QString machineOrg = "HKEY_LOCAL_MACHINE|Software\\Tarvik-Olm\\OrganizationDefaults";
    QTest::newRow("absent") << QStringList() << QString("");
    // The values give the rank of their place, and the places are filled from the last rank to the
    // first, so the right answer cannot come from taking whatever was written first. The rows
    // after this drop the winner one at a time.
    QTest::newRow("user application first")
        << QStringList{machineOrg + "|4", machineApp + "|3", userOrg + "|2", userApp + "|1"} << QString("1");
    QTest::newRow("then user organisation") << QStringList{machineOrg + "|4", machineApp + "|3", userOrg + "|2"} << QString("2");
    QTest::newRow("then machine application") << QStringList{machineOrg + "|4", machineApp + "|3"} << QString("3");
    QTest::newRow("then machine organisation") << QStringList{machineOrg + "|4"} << QString("4");
}

void TestSimulatedHost::settingsFallBackInQtsOrder()
{
    QFETCH(QStringList, places);
    QFETCH(QString, expected);
    HostFixture host;
    for (const QString &place : places) {
        const QStringList parts = place.split('|');
        const QString line = "\"T&O Target\"=\"" + parts[2] + "\"";
        if (parts[0] == "HKEY_CURRENT_USER")
            host.addUserValue(parts[1], line);
        else
            host.addMachineValue(parts[1], line);
    }
    QCOMPARE(SettingsStore().value("T&O Target"), expected);
    QCOMPARE(SettingsStore().value("t&o target"), expected); // names ignore case, as on Windows
}

// Removes a value that both hives hold. Only the user's copy may go, and the rest of the user's
// hive must stay as it was, byte for byte.
void TestSimulatedHost::settingsRemovalActsOnUserKey()
{
    HostFixture host;
    host.setUserSetting("T&O AutoInstall", "KVB400");
    host.setUserSetting("T&O Other", "stays");
    // The text goes in as two lines, a comment and a dword without digits. A removal that wrote
    // the hive anew from what it had parsed would lose both.
    host.addUserValue("Software\\Tarvik-Olm\\KVx Firmware", "; a comment and a value that cannot be read\n\"odd\"=dword:");
    host.setMachineSetting("T&O AutoInstall", "KVA");
    const QByteArray userHive = host.hiveText("HKEY_CURRENT_USER");
    SettingsStore settings;
    QVERIFY(settings.remove("T&O AutoInstall"));
    QCOMPARE(settings.value("T&O AutoInstall"), QString("KVA")); // the machine's value shows through
    QCOMPARE(settings.value("T&O Other"), QString("stays"));
    QCOMPARE(host.hiveString("HKEY_LOCAL_MACHINE", "SOFTWARE\\Tarvik-Olm\\KVx Firmware", "T&O AutoInstall").value_or(""),
             QString("KVA"));
    // The expected text is the old hive with a single line cut out, so any other difference in
    // spacing, order or comments fails here.
    QCOMPARE(host.hiveText("HKEY_CURRENT_USER"), QByteArray(userHive).replace("\"T&O AutoInstall\"=\"KVB400\"\n", ""));
}

void TestSimulatedHost::settingsRemovalActsWhereTheValueIsRead_data()
{
    // "HIVE|key" of each place that holds the value "T&O AutoInstall", the one a read takes first
    // first; the removal takes it from there alone.
    QTest::addColumn<QStringList>("places");
    const QString userApp = "HKEY_CURRENT_USER|Software\\Tarvik-Olm\\KVx Firmware";
    const QString userOrg = "HKEY_CURRENT_USER|Software\\Tarvik-Olm\\OrganizationDefaults";
    const QString machineApp = "HKEY_LOCAL_MACHINE|SOFTWARE\\Tarvik-Olm\\KVx Firmware";
    const QString machineOrg = "HKEY_LOCAL_MACHINE|Software\\Tarvik-Olm\\OrganizationDefaults";
    QTest::newRow("user application") << QStringList{userApp};
    QTest::newRow("user organisation") << QStringList{userOrg};
    QTest::newRow("machine application") << QStringList{machineApp};
    QTest::newRow("machine organisation") << QStringList{machineOrg};
    QTest::newRow("user organisation over the machine's") << QStringList{userOrg, machineApp};
    QTest::newRow("machine application over its organisation") << QStringList{machineApp, machineOrg};
}

void TestSimulatedHost::settingsRemovalActsWhereTheValueIsRead()
{
    QFETCH(QStringList, places);
    HostFixture host;
    const auto split = [](const QString &place) { return place.split('|'); };
    for (const QString &place : places) {
        const QStringList parts = split(place);
        // The value is the name of the hive that holds it, so a later read tells which hive it
        // came from.
        const QString line = "\"T&O AutoInstall\"=\"" + parts[0] + "\"";
        if (parts[0] == "HKEY_CURRENT_USER")
            host.addUserValue(parts[1], line);
        else
            host.addMachineValue(parts[1], line);
    }
    host.setMachineSetting("T&O Other", "stays");
    const auto removed = SettingsStore().remove("T&O AutoInstall");
    QVERIFY2(removed, removed ? "" : removed.failure().reason.c_str());
    const QStringList first = split(places.first());
    // The place that a read takes first must have lost the value. When both places are in the
    // machine hive they hold the same text, and this lookup is what tells them apart.
    QVERIFY(!host.hiveString(first[0].toLatin1().constData(), first[1], "T&O AutoInstall"));
    // A place further down the order shows through, as it would have without the first.
    const QString next = places.size() > 1 ? split(places[1])[0] : QString();
    // With a single place nothing is left to show through, and the null string compares equal to
    // the empty one that a missing setting gives.
    QCOMPARE(SettingsStore().value("T&O AutoInstall"), next);
    QCOMPARE(SettingsStore().value("T&O Other"), QString("stays"));
}

void TestSimulatedHost::settingsRemovalFromAReadOnlyHiveFails_data()
{
    QTest::addColumn<QString>("hive"); // that holds the value, in its application key
    QTest::newRow("the user's") << QString("HKEY_CURRENT_USER");
    QTest::newRow("the machine's") << QString("HKEY_LOCAL_MACHINE");
}

void TestSimulatedHost::settingsRemovalFromAReadOnlyHiveFails()
{
    QFETCH(QString, hive);
    HostFixture host;
    if (hive == "HKEY_CURRENT_USER")
        host.setUserSetting("T&O AutoInstall", "KVA");
    else
        host.setMachineSetting("T&O AutoInstall", "KVA");
    // Read before the mount, which covers the registry folder and hides the hive in it.
    const QByteArray hiveText = host.hiveText(hive.toLatin1().constData());
    const QString registry = host.root() + "/registry";
    // A read-only mount also stops a process running as root, which file permissions alone would
    // not.
    SmallMedium medium(registry, "1m");
    if (!medium.mounted())
        QSKIP("mounting a small tmpfs is not allowed here, so a read-only hive cannot be simulated");
    QFile file(registry + "/" + hive + ".reg"); // the mount hides the one below it
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(hiveText) == hiveText.size());
    file.close();
    // Comes after the hive has been written and closed; from here on no file in the folder can be
    // changed or made.
    QVERIFY(medium.remountReadOnly());
    const auto removed = SettingsStore().remove("T&O AutoInstall");
    QVERIFY(!removed);
    // The message gives the hive and the key that could not be written, so it differs between the
    // two rows only in its first part.
    QCOMPARE(reasonText(removed.failure()), hive + "\\Software\\Tarvik-Olm\\KVx Firmware cannot be written");
    QCOMPARE(SettingsStore().value("T&O AutoInstall"), QString("KVA"));
    QCOMPARE(host.hiveText(hive.toLatin1().constData()), hiveText);
}

// A path that was chosen must already be a folder: it is neither made nor replaced. Only the
// default, used when the variable is unset, is made on demand.
void TestSimulatedHost::hostRootMustBeAFolder_data()
{
    QTest::addColumn<QString>("chosen"); // KVX_HOST_ROOT below a scratch folder; "<unset>": not set
    QTest::addColumn<bool>("usable");
    QTest::newRow("missing") << QString("missing") << false;
    QTest::newRow("a file") << QString("file") << false;
    QTest::newRow("a folder") << QString("folder") << true;
    QTest::newRow("unset: the default is made") << QString("<unset>") << true;
}

void TestSimulatedHost::hostRootMustBeAFolder()
{
    QFETCH(QString, chosen);
    QFETCH(bool, usable);
    QTemporaryDir scratch;
    QVERIFY(QFile(scratch.filePath("file")).open(QIODevice::WriteOnly));
    QVERIFY(QDir(scratch.path()).mkdir("folder"));
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    // The default host root lies below this folder, as kvxtool/host, so the unset row stays inside
    // the scratch folder and away from the real data of whoever runs the test.
    qputenv("XDG_DATA_HOME", QFile::encodeName(scratch.path()));
    if (chosen == "<unset>")
        qunsetenv("KVX_HOST_ROOT");
    else
        qputenv("KVX_HOST_ROOT", QFile::encodeName(scratch.filePath(chosen)));

    // The answer is stored first and the environment put back before anything is checked, because
    // a failing check returns at once and would leave the changed variables to the tests that
    // follow.
    const Result<> hostUsable = platform::hostUsable();
    qunsetenv("KVX_HOST_ROOT");
    qputenv("XDG_DATA_HOME", dataHome);
    QCOMPARE(bool(hostUsable), usable);
    // The message must name the variable and the path as it was set, so that a user can see which
    // setting to correct.
    if (!hostUsable)
        QVERIFY2(reasonText(hostUsable.failure()).contains("KVX_HOST_ROOT=\"" + scratch.filePath(chosen) + "\""),
                 hostUsable.failure().reason.c_str());
    else if (chosen == "<unset>")
        QCOMPARE(QDir(scratch.filePath("kvxtool/host")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void TestSimulatedHost::folderOpensNoLink_data()
{
    QTest::addColumn<QString>("path");   // below a scratch folder holding a folder, a link to it and a file
    QTest::addColumn<bool>("throughParent"); // opened as an entry of the scratch folder, else by its path
    QTest::addColumn<QString>("reason"); // empty: it opens
    QTest::addColumn<Failure::Kind>("kind"); // of the failure: the chain makes a folder NotThere, the stick words each
    // Also fills the column in the rows that open, where there is no failure to take a kind from;
    // the test compares against the same value there.
    const auto other = Failure::Kind::Other;
    QTest::newRow("a folder") << "folder" << false << "" << other;
    QTest::newRow("a folder with a separator after it") << "folder/" << false << "" << other;
    QTest::newRow("a folder through its parent") << "folder" << true << "" << other;
    // O_DIRECTORY alone says "Not a directory" of a link, and a "/" after it follows it.
    const auto link = Failure::Kind::Link;
    QTest::newRow("a link") << "link" << false << "it is a link, not a folder" << link;
    QTest::newRow("a link with a separator after it") << "link/" << false << "it is a link, not a folder" << link;
    QTest::newRow("a link with separators after it") << "link//" << false << "it is a link, not a folder" << link;
    QTest::newRow("a link through its parent") << "link" << true << "it is a link, not a folder" << link;
    QTest::newRow("a file") << "file" << false << "it is not a folder" << Failure::Kind::WrongType;
    QTest::newRow("a file through its parent") << "file" << true << "it is not a folder" << Failure::Kind::WrongType;
    QTest::newRow("nothing") << "missing" << false << "No such file or directory" << Failure::Kind::NotThere;
    QTest::newRow("nothing through its parent")
        << "missing" << true << "No such file or directory" << Failure::Kind::NotThere;
    // Opening through a parent takes the name of a single entry. A name with a separator in it is
    // refused as such, with a reason of its own, although the path would lead to an existing
    // folder.
    QTest::newRow("no name of an entry") << "folder/.." << true << "\"folder/..\" is no name of a folder entry"
                                         << other;
}

void TestSimulatedHost::folderOpensNoLink()
{
    QFETCH(QString, path);
    QFETCH(bool, throughParent);
    QFETCH(QString, reason);
    QFETCH(Failure::Kind, kind);
    QTemporaryDir scratch;
    QVERIFY(QDir(scratch.path()).mkdir("folder"));
    QVERIFY(QFile::link(scratch.filePath("folder"), scratch.filePath("link")));
    QVERIFY(QFile(scratch.filePath("file")).open(QIODevice::WriteOnly));
    const Result<platform::Folder> parent = platform::Folder::open(scratch.path().toStdString());
    QVERIFY(parent);
    // The two overloads must agree on what they refuse: one takes a whole path, the other a name
    // within a folder that is already open.
    const Result<platform::Folder> folder = throughParent
                                                ? platform::Folder::open(*parent, path.toStdString())
                                                : platform::Folder::open(scratch.filePath(path).toStdString());
    QCOMPARE(bool(folder), reason.isEmpty());
    QCOMPARE(folder ? QString() : reasonText(folder.failure()), reason);
    QCOMPARE(folder ? Failure::Kind::Other : folder.failure().kind, kind);
}

void TestSimulatedHost::fileSystemAsWindowsNamesIt_data()
{
    QTest::addColumn<qulonglong>("magic"); // statfs's f_type
    QTest::addColumn<QString>("simulated"); // KVX_SIM_FILE_SYSTEM
    QTest::addColumn<QString>("name");
    // Linux tells no FAT12, FAT16 or FAT32 apart: each holds no file of 4 GiB.
    QTest::newRow("vfat or msdos") << qulonglong(0x4d44) << "" << "FAT";
    QTest::newRow("exFAT") << qulonglong(0x2011bab0) << "" << "exFAT";
    QTest::newRow("ntfs") << qulonglong(0x5346544e) << "" << "NTFS";
    QTest::newRow("ntfs3") << qulonglong(0x7366746e) << "" << "NTFS";
    QTest::newRow("ext4") << qulonglong(0xef53) << "" << "";
    QTest::newRow("tmpfs") << qulonglong(0x01021994) << "" << "";
    // FUSE can stand before many file systems and the number does not say which, so no name is
    // given rather than a wrong one.
    QTest::newRow("behind FUSE") << qulonglong(0x65735546) << "" << "";
    // A FAT stick where the kernel has no vfat.
    QTest::newRow("told by the simulated host") << qulonglong(0x01021994) << "FAT32" << "FAT32";
}

void TestSimulatedHost::fileSystemAsWindowsNamesIt()
{
    QFETCH(qulonglong, magic);
    QFETCH(QString, simulated);
    QFETCH(QString, name);
    // This function goes by the number alone. In the simulated row the number is that of tmpfs, so
    // it gives no name there, and the name in the row comes from the variable read by
    // reportedFileSystem.
    QCOMPARE(QString::fromStdString(sim::windowsFileSystemName(magic)), simulated.isEmpty() ? name : QString());
    // Most rows set the variable to an empty string, which must count as no override.
    qputenv("KVX_SIM_FILE_SYSTEM", simulated.toUtf8());
    QCOMPARE(QString::fromStdString(sim::reportedFileSystem(magic)), name);
    // What a folder's volume reports: a scratch folder is on tmpfs or a disk, never FAT here.
    QTemporaryDir scratch;
    // The volume has to be asked while the variable is still set. The variable is removed right
    // after, ahead of the checks, so that a failure does not leave it behind.
    const auto volume = platform::Folder::open(scratch.path().toStdString())->volume();
    qunsetenv("KVX_SIM_FILE_SYSTEM");
    QVERIFY(volume && volume->freeBytes > 0 && volume->clusterBytes > 0);
    QCOMPARE(QString::fromStdString(volume->fileSystem), simulated);
}

void TestSimulatedHost::importWithoutAnEditorImportsNothing_data()
{
    // "%SystemRoot%\regedit.exe" may have 2051 bytes: "C:\" + 2036 + "\regedit.exe".
    QTest::addColumn<QByteArray>("systemRoot"); // empty: not set
    QTest::addColumn<bool>("ran");
    QTest::newRow("SystemRoot not set") << QByteArray() << false;
    // 3 + 2037 + 12 = 2052 bytes, one over the limit; the row below has 2036 and comes to 2051
    // exactly.
    QTest::newRow("an editor path one byte too long") << "C:\\" + QByteArray(2037, 'w') << false;
    QTest::newRow("an editor path at its longest") << "C:\\" + QByteArray(2036, 'w') << true;
}

void TestSimulatedHost::importWithoutAnEditorImportsNothing()
{
    QFETCH(QByteArray, systemRoot);
    QFETCH(bool, ran);
    HostFixture host;
    const QByteArray machine = host.hiveText("HKEY_LOCAL_MACHINE");
    // For the first row this sets the variable to an empty string rather than removing it, which
    // is what makes SystemRoot count as absent; a removed variable would bring back the default.
    qputenv("SystemRoot", systemRoot);
    const auto imported = platform::importRegistryFile(
        writeTemporary(host.root(), "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n\"v\"=\"1\"\n").toStdString());
    qunsetenv("SystemRoot");
    // A missing editor is not a failure: the Result holds a value in all rows, and that value
    // tells whether the import ran.
    QVERIFY(imported);
    QCOMPARE(*imported, ran ? platform::RegistryImport::Ran : platform::RegistryImport::NoEditor);
    if (ran)
        QCOMPARE(host.hiveString("HKEY_LOCAL_MACHINE", "SOFTWARE\\A", "v").value_or("<none>"), QString("1"));
    else
        QCOMPARE(host.hiveText("HKEY_LOCAL_MACHINE"), machine);
}

void TestSimulatedHost::folderChainOpensNoLink_data()
{
    // The chain "a/b" below a scratch folder, with what lies at "a" before it is opened.
    QTest::addColumn<QString>("atA");       // "nothing", "folder", "link" (to a folder), "file"
    QTest::addColumn<bool>("makeMissing");
    QTest::addColumn<QString>("reason"); // why a folder did not open; empty: all three did
    QTest::addColumn<Failure::Kind>("kind");
    const auto other = Failure::Kind::Other;
    QTest::newRow("missing folders are made") << "nothing" << true << "" << other;
    QTest::newRow("a folder there is used") << "folder" << true << "" << other;
    QTest::newRow("missing folders are not made")
        << "nothing" << false << "No such file or directory" << Failure::Kind::NotThere;
    QTest::newRow("a link is not followed, nor made a folder")
        << "link" << true << "it is a link, not a folder" << Failure::Kind::Link;
    QTest::newRow("a file is not a folder") << "file" << true << "it is not a folder" << Failure::Kind::WrongType;
}

void TestSimulatedHost::folderChainOpensNoLink()
{
    QFETCH(QString, atA);
    QFETCH(bool, makeMissing);
    QFETCH(QString, reason);
    QFETCH(Failure::Kind, kind);
    // The second folder is where the link leads. It stays empty in all rows, so anything found in
    // it later was made through the link.
    QTemporaryDir scratch, elsewhere;
    if (atA == "folder")
        QVERIFY(QDir(scratch.path()).mkdir("a"));
    else if (atA == "link")
        QVERIFY(QFile::link(elsewhere.path(), scratch.filePath("a")));
    else if (atA == "file")
        QVERIFY(QFile(scratch.filePath("a")).open(QIODevice::WriteOnly));

    const Result<platform::FolderChain> chain = platform::openFolderChain(scratch.path().toStdString(), {"a", "b"},
                                                                          makeMissing);
    QCOMPARE(bool(chain), reason.isEmpty());
    QCOMPARE(chain ? QString() : reasonText(chain.failure()), reason);
    QCOMPARE(chain ? Failure::Kind::Other : chain.failure().kind, kind);
    if (chain) {
        // The chain holds the starting folder as well as a and b, outermost first, so back() is
        // the innermost.
        QCOMPARE(chain->size(), std::size_t(3));
        QCOMPARE(chain->back().path(), scratch.filePath("a/b").toStdString());
    }
    // In the link row missing folders may be made, so following the link would have left a new "b"
    // here.
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void TestSimulatedHost::folderChainRemovesEmptyFoldersInnermostFirst()
{
    QTemporaryDir scratch;
    QVERIFY(QDir(scratch.path()).mkpath("a/b/c"));
    QVERIFY(QFile(scratch.filePath("a/kept")).open(QIODevice::WriteOnly));
    Result<platform::FolderChain> chain = platform::openFolderChain(scratch.path().toStdString(), {"a", "b", "c"},
                                                                    false);
    QVERIFY(chain);
    // c and b go; a holds a file and stays, and the removal ends there: no failure.
    QVERIFY(platform::removeFolders(*chain));
    // Four folders were opened, the scratch folder with a, b and c below it. One is left in the
    // chain, although a is still on disk.
    QCOMPARE(chain->size(), std::size_t(1));
    QCOMPARE(fileTree(scratch.path()), (QStringList{"a/", "a/kept:0"}));

    // A folder swapped for a link after it was opened: the removal goes on through what was
    // opened, and the link and what it leads to stay.
    QTemporaryDir elsewhere;
    QVERIFY(QDir(elsewhere.path()).mkpath("b"));
    QVERIFY(QFile::remove(scratch.filePath("a/kept")));
    QVERIFY(QDir(scratch.path()).mkpath("a/b"));
    chain = platform::openFolderChain(scratch.path().toStdString(), {"a", "b"}, false);
    QVERIFY(chain);
    // The chain was opened before the swap. The opened folder is now called "moved", while its old
    // path leads through the link to another folder that has a "b" of its own. A removal by path
    // would take the wrong one.
    QVERIFY(QDir(scratch.path()).rename("a", "moved") && QFile::link(elsewhere.path(), scratch.filePath("a")));
    QVERIFY(platform::removeFolders(*chain));
    QVERIFY(QFileInfo(elsewhere.filePath("b")).isDir());
    // The "b" that went is the one that had been opened, found under the new name of its parent.
    QVERIFY(!QFileInfo::exists(scratch.filePath("moved/b")));
    QVERIFY(QFileInfo(scratch.filePath("a")).isSymLink());

    // The innermost that does not go is the failure, and the chain keeps it.
    QVERIFY(QDir(scratch.path()).mkpath("full/inner")
            && QFile(scratch.filePath("full/inner/kept")).open(QIODevice::WriteOnly));
    chain = platform::openFolderChain(scratch.path().toStdString(), {"full", "inner"}, false);
    QVERIFY(chain);
    // In the first case c and b had gone before a folder refused, which counts as success. Here
    // the very first removal is refused and nothing goes.
    QVERIFY(!platform::removeFolders(*chain));
    QCOMPARE(chain->size(), std::size_t(2));
    QVERIFY(QFileInfo::exists(scratch.filePath("full/inner/kept")));
}

void TestSimulatedHost::replaceFileThroughFolder_data()
{
    QTest::addColumn<QString>("there");   // what lies at "autorun.cmd": "nothing", "file", "link"
    QTest::addColumn<QString>("inTheWay"); // what lies at "autorun.cmd.new": "nothing", "file", "folder"
    QTest::addColumn<bool>("replaced");
    QTest::newRow("a new file") << "nothing" << "nothing" << true;
    QTest::newRow("over a file") << "file" << "nothing" << true;
    // The link goes itself: the file it leads to is never written through it.
    QTest::newRow("over a link") << "link" << "nothing" << true;
    QTest::newRow("over what a killed write left") << "file" << "file" << true;
    QTest::newRow("no new file can be made: the old one stays") << "file" << "folder" << false;
}

void TestSimulatedHost::replaceFileThroughFolder()
{
    QFETCH(QString, there);
    QFETCH(QString, inTheWay);
    QFETCH(bool, replaced);
    QTemporaryDir scratch, elsewhere;
    const QString target = scratch.filePath("autorun.cmd"), linked = elsewhere.filePath("other.cmd");
    // The file is closed as the lambda returns, so its content is complete on disk before the
    // replacement starts.
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    QVERIFY(write(linked, "elsewhere"));
    if (there == "file")
        QVERIFY(write(target, "old"));
    else if (there == "link")
        QVERIFY(QFile::link(linked, target));
    // The folder variant gets a folder inside it, so it is not empty and cannot be cleared away as
    // simply as a file left by an earlier write.
    if (inTheWay == "file")
        QVERIFY(write(target + ".new", "half"));
    else if (inTheWay == "folder")
        QVERIFY(QDir().mkpath(target + ".new/kept"));

    const Result<platform::Folder> folder = platform::Folder::open(scratch.path().toStdString());
    QVERIFY(folder);
    // The text goes to "autorun.cmd.new" first and takes the final name once it is complete, so a
    // failure on the way leaves the old file untouched.
    const Result<> result = platform::replaceFile(*folder, "autorun.cmd", "new\r\n");
    QCOMPARE(bool(result), replaced);
    QVERIFY(result || !result.failure().reason.empty());
    QFile written(target);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), replaced ? QByteArray("new\r\n") : QByteArray("old"));
    QVERIFY(!QFileInfo(target).isSymLink());
    // The intermediate name must be free again afterwards, except where a folder was already in
    // the way; that one is left where it was.
    QCOMPARE(QFileInfo(target + ".new").exists(), inTheWay == "folder");
    QFile other(linked);
    QVERIFY(other.open(QIODevice::ReadOnly));
    // A write through the link would show up here, in the file that the link pointed to.
    QCOMPARE(other.readAll(), QByteArray("elsewhere"));
}

// Two runs replacing one file: the second's new file takes the name while the first writes its
// own. The first is not told it replaced the file, and what the second writes is what stays.
void TestSimulatedHost::replacementRacedByAnotherRun()
{
    QTemporaryDir scratch;
    const Result<platform::Folder> folder = platform::Folder::open(scratch.path().toStdString());
    QVERIFY(folder);
    const Result<int> first = folder->createFile("options.txt.new");
    // Making the file succeeds a second time under the same name: the second call puts a new file
    // there, and the first descriptor now belongs to a file that the name no longer leads to.
    const Result<int> second = folder->createFile("options.txt.new");
    QVERIFY(first && second);
    // Descriptor and name are both passed, so the function can find out that they no longer belong
    // together. Going by the name alone would move the second run's file, still empty at this
    // point, into place.
    QVERIFY(!platform::completeReplacement(*folder, *first, "options.txt.new", "options.txt", "first\r\n"));
    QVERIFY(platform::completeReplacement(*folder, *second, "options.txt.new", "options.txt", "second\r\n"));
    QFile written(scratch.filePath("options.txt"));
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray("second\r\n"));
}

// A new hive file must not be readable by others between its creation and the mode it takes
// from the hive: a descriptor opened meanwhile would keep reading what is written.
void TestSimulatedHost::privateFileIsPrivateFromItsCreation()
{
    QTemporaryDir folder;
    const Result<platform::Folder> opened = platform::Folder::open(folder.path().toStdString());
    QVERIFY(opened);
    const mode_t usualMask = umask(0); // the widest mode a creation can give
    // The second argument asks for a private file. Without it, as in the next call, the file gets
    // the ordinary mode.
    const Result<int> privateCreated = opened->createFile("private", true);
    const Result<int> plainCreated = opened->createFile("plain");
    // The mask belongs to the whole process, so it is put back before the first check can leave
    // the function.
    umask(usualMask);
    QVERIFY(privateCreated && plainCreated);
    const int privateFile = *privateCreated, plainFile = *plainCreated;
    struct stat status;
    QCOMPARE(fstat(privateFile, &status), 0);
    // st_mode also holds the file type, which the mask 0777 cuts off to leave the permission bits.
    QCOMPARE(status.st_mode & 0777, mode_t(0600));
    QCOMPARE(fstat(plainFile, &status), 0);
    // With a mask of 022 this file would show 0644 instead; the cleared mask lets the mode asked
    // for at creation appear unchanged.
    QCOMPARE(status.st_mode & 0777, mode_t(0666));
    // createFile hands over plain descriptors, which do not close themselves.
    close(privateFile);
    close(plainFile);
}

// Runs the tests with a QCoreApplication, so no display is needed. The class is declared in this
// source file, hence the generated moc code is included below it.
QTEST_GUILESS_MAIN(TestSimulatedHost)
#include "tst_simulatedhost.moc"
