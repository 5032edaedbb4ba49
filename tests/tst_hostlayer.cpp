// The simulated Windows host: path mapping, REGEDIT4 hives and their import, the settings
// store, text-mode files.

#include "host.h"
#include "hostfixture.h"
#include "settingsstore.h"
#include "sim/regedit4.h"
#include "textmode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

namespace {

// Writes bytes to a new file in folder; returns its path.
QString writeTemporary(const QString &folder, const QByteArray &bytes)
{
    // The name is a hash of the contents, so files with different bytes can share a folder, while
    // the same bytes written twice land in one file that is truncated and rewritten.
    const QString path = folder + "/file-" + QString::number(qHash(bytes)) + ".txt";
    QFile file(path);
    // A short write counts as a failure too. It ends the whole run, because QVERIFY expands to a
    // bare return, which a function returning QString cannot use.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    // Leaving the function destroys the QFile, which flushes and closes it, so the caller finds
    // the full contents under the path.
    return path;
}

// Imports a REGEDIT4 text through the host's registry editor.
void importText(const HostFixture &host, const QByteArray &text)
{
    // The editor is named by a Windows path but the text by a local one, since it lies directly
    // under the host's root and outside the drive folders.
    host::importRegistryFile("C:\\Windows\\regedit.exe", writeTemporary(host.root(), text).toStdString());
}

// Replaces the machine hive byte for byte, with no check of the text, so that tests can plant
// malformed hives. Whatever the hive held before is lost, so call it before adding values through
// the fixture.
void writeMachineHive(const HostFixture &host, const QByteArray &text)
{
    // QFile does not create missing parent folders, so the registry folder has to exist before the
    // open.
    QDir().mkpath(host.root() + "/registry");
    QFile hive(host.root() + "/registry/HKEY_LOCAL_MACHINE.reg");
    if (!hive.open(QIODevice::WriteOnly) || hive.write(text) != text.size())
        qFatal("cannot write the hive");
}

// The pieces a text-mode reader makes of bytes.
QStringList piecesOf(const QByteArray &bytes, std::size_t maxCharacters)
{
    // Declared before the reader so that it is destroyed after it: the file stays in place for as
    // long as the reader lives.
    QTemporaryDir folder;
    TextModeReader reader(writeTemporary(folder.path(), bytes).toStdString());
    QStringList pieces;
    std::string piece;
    // A file without text gives an empty list, as the first call already returns false. The
    // conversion goes by the string's length, so a NUL inside a piece survives.
    while (reader.readPiece(piece, maxCharacters))
        pieces << QString::fromStdString(piece);
    return pieces;
}

} // namespace

// Qt Test runs these slots in the order declared and calls a slot ending in _data before its
// namesake, to fill the table that QFETCH reads from. The class has no members: what a test needs
// it builds locally, as a HostFixture or a temporary folder.
class TestHostLayer : public QObject
{
    Q_OBJECT

private slots:
    void pathMapping_data();
    void pathMapping();
    void systemRootDefaultsToWindowsFolder();
    void hiveReading_data();
    void hiveReading();
    void unreadableHiveCannotBeOpened();
    void importAppliesRegedit4_data();
    void importAppliesRegedit4();
    void importOfNonRegedit4ChangesNothing();
    void importLeavesUnparsableHiveWhole();
    void settingsFallBackInQtsOrder_data();
    void settingsFallBackInQtsOrder();
    void settingsRemovalActsOnUserKey();
    void textModeWriting();
    void textModeReading_data();
    void textModeReading();
    void textModeOpensOnlyRegularFiles_data();
    void textModeOpensOnlyRegularFiles();
};

void TestHostLayer::pathMapping_data()
{
    QTest::addColumn<QString>("windowsPath");
    QTest::addColumn<QString>("relative");
    QTest::newRow("drive C") << QString("C:\\KVA\\bin\\Startup.exe") << QString("/drive_c/KVA/bin/Startup.exe");
    // The drive letter is lowered to name the folder, so C: and c: meet in drive_c, while the case
    // of the remaining path is kept.
    QTest::newRow("lower-case drive") << QString("c:\\KVA\\Config\\x.txt") << QString("/drive_c/KVA/Config/x.txt");
    QTest::newRow("other drive") << QString("X:\\PROJECT\\KVA") << QString("/drive_x/PROJECT/KVA");
    QTest::newRow("no drive is drive C") << QString("\\system32\\OEMINFO.INI") << QString("/drive_c/system32/OEMINFO.INI");
    // The last separator must survive as a slash, not be trimmed away.
    QTest::newRow("trailing separator") << QString("C:\\KVA\\Testbench\\") << QString("/drive_c/KVA/Testbench/");
}

void TestHostLayer::pathMapping()
{
    QFETCH(QString, windowsPath);
    QFETCH(QString, relative);
    HostFixture host;
    QCOMPARE(QString::fromStdString(host::localPath(windowsPath.toStdString())), host.root() + relative);
}

void TestHostLayer::systemRootDefaultsToWindowsFolder()
{
    HostFixture host;
    QCOMPARE(host::environmentVariable("SystemRoot").value_or("none"), std::string("C:\\Windows"));
    qputenv("SystemRoot", "D:\\WINNT");
    QCOMPARE(host::environmentVariable("SystemRoot").value_or("none"), std::string("D:\\WINNT"));
    // A variable that is set but empty gives no value at all, rather than the C:\Windows seen at
    // the start.
    qputenv("SystemRoot", "");
    QVERIFY(!host::environmentVariable("SystemRoot"));
    // The environment belongs to the process and outlives the fixture, so the empty value must not
    // reach the tests that follow.
    qunsetenv("SystemRoot");
}

void TestHostLayer::hiveReading_data()
{
    QTest::addColumn<QByteArray>("hive");
    // -1 can stand for absent because a registry dword is unsigned and, widened to 64 bits, is
    // never negative.
    QTest::addColumn<qint64>("megahertz"); // -1: absent
    QTest::addColumn<QString>("version");  // "<none>": absent

    const QByteArray cpu = "[HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0]\r\n";
    const QByteArray nt = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion]\r\n";
    // The digits are hexadecimal even without a prefix: 00000834 is 8*256 + 3*16 + 4 = 2100.
    QTest::newRow("plain") << "REGEDIT4\r\n" + cpu + "\"~MHz\"=dword:00000834\r\n" + nt + "\"CurrentVersion\"=\"5.1\"\r\n"
                           << qint64(2100) << QString("5.1");
    // Fewer than eight digits are accepted: 893 is 2048 + 144 + 3 = 2195.
    QTest::newRow("names ignore case, blanks around =")
        << QByteArray("  REGEDIT4\n[hkey_local_machine\\hardware\\description\\system\\centralprocessor\\0]\n\"~mhz\" = dword:893\n"
           "[HKEY_LOCAL_MACHINE\\software\\microsoft\\windows nt\\currentversion]\n\"currentVERSION\"=\"6.1\"\n")
        << qint64(2195) << QString("6.1");
    // chopped(2) takes the CR LF off the key line, so that a lone CR is the only line end in this
    // hive.
    QTest::newRow("CR line ends and comments") << "REGEDIT4\r; comment\r" + cpu.chopped(2) + "\r\"~MHz\"=dword:3e8\r"
                                               << qint64(1000) << QString("<none>");
    QTest::newRow("escapes in strings") << "REGEDIT4\n" + nt + "\"CurrentVersion\"=\"a\\\\b\\\"c\"\n"
                                        << qint64(-1) << QString("a\\b\"c");
    // The key and value lines are well formed; the first line alone makes the whole hive count for
    // nothing.
    QTest::newRow("not REGEDIT4") << "Windows Registry Editor Version 5.00\n" + cpu + "\"~MHz\"=dword:00000834\n"
                                  << qint64(-1) << QString("<none>");
    // A string whose closing quote never comes is dropped, not returned as the part read so far.
    QTest::newRow("cut off") << "REGEDIT4\n" + nt + "\"CurrentVersion\"=\"6." << qint64(-1) << QString("<none>");
    // The three bad values have nine digits, a character that is not a hex digit, and no digits.
    // Each is passed over without spoiling the valid key after them.
    QTest::newRow("malformed lines skipped, rest counts")
        << "REGEDIT4\n" + cpu + "\"~MHz\"=dword:123456789\n\"~MHz\"=dword:0x10\n\"~MHz\"=dword:\n" + nt
               + "\"CurrentVersion\"=\"6.1\"\n"
        << qint64(-1) << QString("6.1");
    // Built by count because a "\0" literal would be taken as an empty C string and add nothing.
    const QByteArray nul(1, '\0');
    QTest::newRow("NUL bytes") << "REGEDIT4\n" + nul + nul + "[HKEY_LOCAL_MACHINE\\x]\n\"a" + nul + "b\"=\"c\"\n" + nt
                                      + "\"CurrentVersion\"=\"6.0\"\n"
                               << qint64(-1) << QString("6.0");
    // The line is an opening quote and 4,194,304 characters with no closing quote; reading must
    // get past it to the next key.
    QTest::newRow("very long line") << "REGEDIT4\n\"" + QByteArray(4 << 20, 'x') + "\n" + nt + "\"CurrentVersion\"=\"6.1\"\n"
                                    << qint64(-1) << QString("6.1");
    QTest::newRow("value before any key") << QByteArray("REGEDIT4\n\"CurrentVersion\"=\"6.1\"\n") << qint64(-1) << QString("<none>");
    // A deleting key line does not become the current key, so the value below it belongs nowhere.
    QTest::newRow("values after a deleting key line are not written")
        << QByteArray("REGEDIT4\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion]\n\"CurrentVersion\"=\"6.1\"\n")
        << qint64(-1) << QString("<none>");
    // The type has to match: a string of digits is not converted to a number.
    QTest::newRow("value of another type") << "REGEDIT4\n" + cpu + "\"~MHz\"=\"2100\"\n" << qint64(-1) << QString("<none>");
}

void TestHostLayer::hiveReading()
{
    QFETCH(QByteArray, hive);
    QFETCH(qint64, megahertz);
    QFETCH(QString, version);
    HostFixture host;
    writeMachineHive(host, hive);

    const auto clock = host::readMachineDword(L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", L"~MHz");
    QCOMPARE(clock ? qint64(*clock) : qint64(-1), megahertz);
    const auto current = host::readMachineString(L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", L"CurrentVersion");
    QCOMPARE(current ? QString::fromStdWString(*current) : QStringLiteral("<none>"), version);
}

void TestHostLayer::unreadableHiveCannotBeOpened()
{
    // A folder in place of the hive file cannot be read, even by root.
    HostFixture host;
    QVERIFY(QDir().mkpath(host.root() + "/registry/HKEY_LOCAL_MACHINE.reg"));
    // This setting is the user's, so it must still be found when the machine hive cannot be read.
    host.setUserSetting("T&O Target", "KVA");
    QVERIFY(!host::readMachineDword(L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", L"~MHz"));
    QCOMPARE(SettingsStore().value("T&O Target"), QString("KVA"));
    // The import has nowhere to store its value; it must neither crash nor replace the folder with
    // a file.
    importText(host, "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n\"v\"=\"1\"\n");
    QVERIFY(QFileInfo(host.root() + "/registry/HKEY_LOCAL_MACHINE.reg").isDir());
}

void TestHostLayer::importAppliesRegedit4_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("import");
    QTest::addColumn<QStringList>("expected"); // "key|name|value" or "key|name|<none>"

    // AB begins with the letters of A but is no subkey of it, which catches a removal that
    // compares bare prefixes. Sub has no line of its own and exists only through Deeper.
    const QByteArray base = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n\"keep\"=\"1\"\n\"change\"=\"old\"\n"
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\A\\Sub\\Deeper]\n\"x\"=\"y\"\n"
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\AB]\n\"z\"=\"w\"\n";
    // The import spells the key and one name in another case, yet must change the existing value
    // and leave "keep" alone.
    QTest::newRow("set values, keep others")
        << base << QByteArray("REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\software\\a]\r\n\"CHANGE\"=\"new\"\r\n\"added\"=\"2\"\r\n")
        << QStringList{"SOFTWARE\\A|keep|1", "SOFTWARE\\A|change|new", "SOFTWARE\\A|added|2"};
    // The @ line sets the key's default value, whose name is empty; hence the two bars in a row in
    // the expected line.
    QTest::newRow("create missing key")
        << QByteArray() << QByteArray("REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\New\\Key]\n@=\"1.0\"\n\"v\"=\"w\"\n")
        << QStringList{"SOFTWARE\\New\\Key||1.0", "SOFTWARE\\New\\Key|v|w"};
    // Lines apply in order: A goes with everything below it, then Sub is created afresh and holds
    // only "n". Deeper must not come back with it.
    QTest::newRow("remove key with subkeys, not its namesakes")
        << base << QByteArray("REGEDIT4\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n\"ignored\"=\"1\"\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\A\\Sub]\n\"n\"=\"m\"\n")
        << QStringList{"SOFTWARE\\A|keep|<none>", "SOFTWARE\\A\\Sub\\Deeper|x|<none>", "SOFTWARE\\A|ignored|<none>",
                       "SOFTWARE\\A\\Sub|n|m", "SOFTWARE\\AB|z|w"};
    QTest::newRow("remove a value") << base << QByteArray("REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n\"keep\"=-\n")
                                    << QStringList{"SOFTWARE\\A|keep|<none>", "SOFTWARE\\A|change|old"};
    QTest::newRow("hex continues over lines and is kept")
        << base << QByteArray("REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n\"bin\"=hex:01,02,\\\n  03\n\"after\"=\"ok\"\n")
        << QStringList{"SOFTWARE\\A|after|ok", "SOFTWARE\\A|keep|1"};
}

void TestHostLayer::importAppliesRegedit4()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, import);
    QFETCH(QStringList, expected);
    HostFixture host;
    // With an empty "before" no hive is planted, so the import has to cope without one from this
    // test.
    if (!before.isEmpty())
        writeMachineHive(host, before);
    importText(host, import);
    for (const QString &line : expected) {
        // split keeps empty parts, so "SOFTWARE\\New\\Key||1.0" still gives three, the middle one
        // naming the default value.
        const QStringList parts = line.split('|');
        QCOMPARE(host.hiveString("HKEY_LOCAL_MACHINE", parts[0], parts[1]).value_or("<none>"), parts[2]);
    }
    // The backslash at the line end and the indent of the next line must both be gone: "01,02,\"
    // and "  03" are stored as one line.
    if (QTest::currentDataTag() == QLatin1String("hex continues over lines and is kept"))
        QVERIFY(host.hiveText("HKEY_LOCAL_MACHINE").contains("\"bin\"=hex:01,02,03\n"));
}

void TestHostLayer::importOfNonRegedit4ChangesNothing()
{
    HostFixture host;
    host.setClock(2100);
    const QByteArray before = host.hiveText("HKEY_LOCAL_MACHINE");
    // The deleting line is valid REGEDIT4 syntax, so only the header can be what stops it.
    importText(host, "Windows Registry Editor Version 5.00\n[-HKEY_LOCAL_MACHINE\\HARDWARE]\n");
    QCOMPARE(host.hiveText("HKEY_LOCAL_MACHINE"), before);
    QVERIFY(!QFile::exists(host.root() + "/registry/HKEY_CURRENT_USER.reg"));
}

void TestHostLayer::importLeavesUnparsableHiveWhole()
{
    HostFixture host;
    writeMachineHive(host, "garbage that is not REGEDIT4\n");
    importText(host, "REGEDIT4\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n\"v\"=\"1\"\n");
    QCOMPARE(host.hiveText("HKEY_LOCAL_MACHINE"), QByteArray("garbage that is not REGEDIT4\n"));
    // The listing also shows that no temporary or backup file is left beside the hive.
    QCOMPARE(QDir(host.root() + "/registry").entryList(QDir::Files), QStringList{"HKEY_LOCAL_MACHINE.reg"});
}

void TestHostLayer::settingsFallBackInQtsOrder_data()
{
    QTest::addColumn<QStringList>("places"); // "HIVE|key|value" lines, all for the name "T&O Target"
    QTest::addColumn<QString>("expected");
    const QString userApp = "HKEY_CURRENT_USER|Software\\Tarvik-Olm\\KVx Firmware";
    const QString userOrg = "HKEY_CURRENT_USER|Software\\Tarvik-Olm\\OrganizationDefaults";
    const QString machineApp = "HKEY_LOCAL_MACHINE|SOFTWARE\\Tarvik-Olm\\KVx Firmware";
    const QString machineOrg = "HKEY_LOCAL_MACHINE|Software\\Tarvik-Olm\\OrganizationDefaults";
    QTest::newRow("absent") << QStringList() << QString("");
    // The values 1 to 4 give the rank of each place. They are written lowest rank first, so the
    // order of writing cannot pass for the order of lookup, and each later row drops the place
    // that won before.
    QTest::newRow("user application first")
        << QStringList{machineOrg + "|4", machineApp + "|3", userOrg + "|2", userApp + "|1"} << QString("1");
    QTest::newRow("then user organisation") << QStringList{machineOrg + "|4", machineApp + "|3", userOrg + "|2"} << QString("2");
    QTest::newRow("then machine application") << QStringList{machineOrg + "|4", machineApp + "|3"} << QString("3");
    QTest::newRow("then machine organisation") << QStringList{machineOrg + "|4"} << QString("4");
}

void TestHostLayer::settingsFallBackInQtsOrder()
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

void TestHostLayer::settingsRemovalActsOnUserKey()
{
    HostFixture host;
    host.setUserSetting("T&O AutoInstall", "KVB400");
    host.setUserSetting("T&O Other", "stays");
    host.setMachineSetting("T&O AutoInstall", "KVA");
    SettingsStore settings;
    // Only the user's value may go. The same store object is asked again afterwards, so it must
    // not answer from what it held before the removal.
    QVERIFY(settings.remove("T&O AutoInstall"));
    QCOMPARE(settings.value("T&O AutoInstall"), QString("KVA")); // the machine's value shows through
    QCOMPARE(settings.value("T&O Other"), QString("stays"));
    // Read from the hive itself, since the store's answer alone would not show where the value
    // came from.
    QCOMPARE(host.hiveString("HKEY_LOCAL_MACHINE", "SOFTWARE\\Tarvik-Olm\\KVx Firmware", "T&O AutoInstall").value_or(""),
             QString("KVA"));
}

void TestHostLayer::textModeWriting()
{
    // Each LF gains its own CR, also in an empty line, and a last line without LF gets no line end
    // added.
    QCOMPARE(toTextModeBytes("a\nb\n\nc"), std::string("a\r\nb\r\n\r\nc"));
}

void TestHostLayer::textModeReading_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("maxCharacters");
    QTest::addColumn<QStringList>("pieces");
    // As the C runtime's text mode reads: CR LF is LF, a lone CR stays, Ctrl-Z ends the file.
    QTest::newRow("line ends") << QByteArray("one\r\ntwo\nthree\rfour\r\n\r\n") << 100
                               << QStringList{"one\n", "two\n", "three\rfour\n", "\n"};
    // The limit counts the line end as a character: after "abcd" and "efgh" the LF comes as a
    // piece of its own. The last piece has no LF because the file ends there.
    QTest::newRow("long lines come in pieces") << QByteArray("abcdefgh\r\nxy") << 4 << QStringList{"abcd", "efgh", "\n", "xy"};
    QTest::newRow("Ctrl-Z ends the file") << QByteArray("one\r\ntwo\x1A\r\nthree\n") << 100 << QStringList{"one\n", "two"};
    // Telling a lone CR from CR LF takes a look at the next byte; when that is Ctrl-Z, the CR is
    // still delivered and the file ends.
    QTest::newRow("Ctrl-Z after a lone CR") << QByteArray("one\r\x1Atwo") << 100 << QStringList{"one\r"};
    QTest::newRow("Ctrl-Z first: no text") << QByteArray("\x1Aone\n") << 100 << QStringList();
    // Both lengths are given because a plain literal would stop at the NUL.
    QTest::newRow("a NUL is read like any byte") << QByteArray("a\0b\n", 4) << 100 << QStringList{QString::fromLatin1("a\0b\n", 4)};
}

void TestHostLayer::textModeReading()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, maxCharacters);
    QFETCH(QStringList, pieces);
    QCOMPARE(piecesOf(bytes, std::size_t(maxCharacters)), pieces);
}

void TestHostLayer::textModeOpensOnlyRegularFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a FIFO, opened without waiting for a writer") << QString("fifo");
    QTest::newRow("a device that never ends") << QString("device");
    QTest::newRow("a folder") << QString("folder");
    QTest::newRow("a link to a regular file opens") << QString("link");
}

void TestHostLayer::textModeOpensOnlyRegularFiles()
{
    QFETCH(QString, kind);
    QTemporaryDir folder;
    const QString path = folder.filePath("INSTALL.CFG");
    // A plain blocking open for reading would wait here until a writer came, and the test would
    // hang.
    if (kind == "fifo")
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == "device")
        QVERIFY(QFile::link("/dev/zero", path));
    else if (kind == "folder")
        QVERIFY(QDir().mkpath(path));
    else
        QVERIFY(QFile::link(writeTemporary(folder.path(), "-dkva\n"), path));
    TextModeReader reader(path.toStdString());
    // The device row is a link as well, so what counts is the file the link leads to, not the link
    // itself.
    QCOMPARE(reader.isOpen(), kind == "link");
    std::string piece;
    // Reading from a reader that did not open must simply return false. The limit of 31 leaves
    // room for the six characters of the linked file's line.
    QCOMPARE(reader.readPiece(piece, 31), kind == "link");
}

// The guiless main creates a QCoreApplication, so these tests run without a display.
QTEST_GUILESS_MAIN(TestHostLayer)
#include "tst_hostlayer.moc"
