// The REGEDIT4 file that records the configuration.

#include "core/registryfile.h"
#include "platform/bytetext.h"
#include "platform/host.h"
#include "platform/textmode.h"
#include "tests/support/hostfixture.h"

#include <QFile>
#include <QTest>

using namespace core;

namespace {

// Gives the value lines in the order the file must have them. An empty host name leaves the host
// line out, and the simulation line is added at the end only when asked for.
QStringList valueBlock(const QString &target, const QString &winVer, const QString &host, const QString &lxi,
                       const QString &material, bool simulation)
{
    QStringList block{"\"T&O AllUsers\"=\"2\"", "\"T&O Target\"=\"" + target + "\"",
                      "\"T&O WinVer\"=\"" + winVer + "\"", "\"T&O InstallReboot\"=\"Force\"",
                      "\"T&O RebootMsg\"=\"Suppress\"", "\"T&O Version\"=\"1.5.0\""};
    if (!host.isEmpty())
        block << "\"T&O Host\"=\"" + host + "\"";
    block << "\"T&O LxiSupport\"=\"" + lxi + "\"" << "\"targetMaterial\"=\"" + material + "\"";
    if (simulation)
        block << "\"SimulationMode\"=\"true\"";
    return block;
}

// Puts the expected file together: the same block under two keys, then the Hardware key with a
// leading minus, which deletes it on import. The lines in "hardware" create it anew, so that no
// entries of an earlier configuration remain; an empty list leaves it deleted.
QStringList file(const QStringList &block, const QStringList &hardware)
{
    return QStringList{"REGEDIT4", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvik-Olm\\KVx Firmware]"} + block
           + QStringList{"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvik&Olm]"} + block
           + QStringList{"[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvik&Olm\\Hardware]"} + hardware;
}

// Four backslashes in the source are two in the file, and the import reads those as one. The
// registry's value name is thus PCI\VEN_1093 and so on.
const QString Gpib = "\"PCI\\\\VEN_1093&DEV_C801&SUBSYS_00000000\"=\"T&O GPIB(TNT5004) Controller & Talker/Listener Mode\"";
const QString PciGpib = "\"PCI\\\\VEN_1093&DEV_C850\"=\"T&O PCI-GPIB (5002) Talker/Listener Mode\"";
const QString AtGpib = "\"root\\\\tnt488\"=\"T&O AT-GPIB (TNT4882C) Talker/Listener Mode\"";
const QString Plx = "\"PCI\\\\VEN_10B5&DEV_2380&CC_0C03\"=\"T&O UsbTmc Driver for Talker/Listener Mode (PLX 2380)\"";
const QString Netchip = "\"PCI\\\\VEN_17CC&DEV_2280\"=\"T&O USBTMC-USB488 Talker/Listener for Netchip 2280 USB V2.0\"";
const QString Dsp = "\"PCI\\\\VEN_10B5&DEV_5406\"=\"T&O KVA DSP-Modul Driver\"";
// "@" stands for the key's default value. The key line must come before the hardware lines, since
// a value belongs to the last key line above it.
const QStringList HardwareKey{"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvik&Olm\\Hardware]", "@=\"1.0\""};
// This opens a key of its own, so it has to follow the hardware values; any of them placed after
// it would end up under ialm.
const QStringList Ialm{"[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\ialm]", "\"Start\"=dword:00000003"};

} // namespace

// Follows a Configuration through registryRecords() and registryFileText() to the REGEDIT4 file
// and back. Two examples are compared byte for byte, a table of configurations line by line, and
// the last test imports the file into the simulated registry and asks which key did not arrive.
// The records are the common source: the file text is made from them, and the read-back is checked
// against them.
class TestRegistryFile : public QObject
{
    Q_OBJECT

private slots:
    void workedExamplesByteForByte();
    void linesByConfiguration_data();
    void linesByConfiguration();
    void readBackOfTheImportedRecords_data();
    void readBackOfTheImportedRecords();
};

void TestRegistryFile::workedExamplesByteForByte()
{
    // The bytes are written out in full instead of being built with valueBlock() and file(), so a
    // mistake in those helpers cannot hide here.
    const QByteArray kva66OnQmb9 =
        "REGEDIT4\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvik-Olm\\KVx Firmware]\r\n"
        "\"T&O AllUsers\"=\"2\"\r\n\"T&O Target\"=\"KVA66\"\r\n\"T&O WinVer\"=\"WINXP\"\r\n"
        "\"T&O InstallReboot\"=\"Force\"\r\n\"T&O RebootMsg\"=\"Suppress\"\r\n\"T&O Version\"=\"1.5.0\"\r\n"
        "\"T&O Host\"=\"QMB9\"\r\n\"T&O LxiSupport\"=\"Enabled\"\r\n\"targetMaterial\"=\"5521.7004k66\"\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvik&Olm]\r\n"
        "\"T&O AllUsers\"=\"2\"\r\n\"T&O Target\"=\"KVA66\"\r\n\"T&O WinVer\"=\"WINXP\"\r\n"
        "\"T&O InstallReboot\"=\"Force\"\r\n\"T&O RebootMsg\"=\"Suppress\"\r\n\"T&O Version\"=\"1.5.0\"\r\n"
        "\"T&O Host\"=\"QMB9\"\r\n\"T&O LxiSupport\"=\"Enabled\"\r\n\"targetMaterial\"=\"5521.7004k66\"\r\n"
        "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvik&Olm\\Hardware]\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvik&Olm\\Hardware]\r\n"
        "@=\"1.0\"\r\n"
        "\"PCI\\\\VEN_1093&DEV_C801&SUBSYS_00000000\"=\"T&O GPIB(TNT5004) Controller & Talker/Listener Mode\"\r\n"
        "\"PCI\\\\VEN_17CC&DEV_2280\"=\"T&O USBTMC-USB488 Talker/Listener for Netchip 2280 USB V2.0\"\r\n"
        "\"PCI\\\\VEN_10B5&DEV_5406\"=\"T&O KVA DSP-Modul Driver\"\r\n"
        "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\ialm]\r\n"
        "\"Start\"=dword:00000003\r\n";
    const Configuration kva66{&Devices[DeviceType::Kva66], 1, Host::Qmb9, true, WindowsVersion::Older, true};
    // registryFileText() ends its lines with LF alone; toTextModeBytes() makes each of them CR LF,
    // as the file on disk has them.
    const std::string first = toTextModeBytes(registryFileText(registryRecords(kva66)).toStdString());
    QCOMPARE(QByteArray::fromStdString(first), kva66OnQmb9);
    // Counts the example's own lines: the header, two keys with 9 values each, the deleted key,
    // the Hardware key with 4 lines, and the ialm key with 1 value make 1 + 20 + 1 + 5 + 2 = 29.
    QCOMPARE(kva66OnQmb9.count("\r\n"), 29);

    const QByteArray block = "\"T&O AllUsers\"=\"2\"\r\n\"T&O Target\"=\"KVB08\"\r\n\"T&O WinVer\"=\"WIN7\"\r\n"
                             "\"T&O InstallReboot\"=\"Force\"\r\n\"T&O RebootMsg\"=\"Suppress\"\r\n"
                             "\"T&O Version\"=\"1.5.0\"\r\n\"T&O LxiSupport\"=\"Enabled\"\r\n"
                             "\"targetMaterial\"=\"6630.2008k08\"\r\n\"SimulationMode\"=\"true\"\r\n";
    // A simulation PC gets no host line but a SimulationMode line, so the block again has 9
    // values. The file ends with the deleted Hardware key, as there is no hardware to list.
    const QByteArray kvb08OnSimulationPc = "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvik-Olm\\KVx Firmware]\r\n" + block
                                           + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvik&Olm]\r\n" + block
                                           + "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvik&Olm\\Hardware]\r\n";
    const Configuration kvb08{&Devices[DeviceType::Kvb08], 4, Host::SimulationPc, false, WindowsVersion::Windows7, true};
    const std::string second = toTextModeBytes(registryFileText(registryRecords(kvb08)).toStdString());
    QCOMPARE(QByteArray::fromStdString(second), kvb08OnSimulationPc);
    // The header, two keys with 9 values each and the deleted key make 1 + 20 + 1 = 22 lines.
    QCOMPARE(kvb08OnSimulationPc.count("\r\n"), 22);
}

// Host types are given as core::Host codes and Windows as 0 for older or 1 for Windows 7. Together
// the rows show which hardware lines go with which host.
void TestRegistryFile::linesByConfiguration_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<int>("hostType");
    QTest::addColumn<bool>("hostNamed");
    QTest::addColumn<int>("winVersion");
    QTest::addColumn<bool>("lxi");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("QMB11 KVA without LXI") << QString("KVA") << 0 << 1 << true << 0 << false
        << file(valueBlock("KVA", "WINXP", "QMB11", "Disabled", "5521.7004k02", false), HardwareKey + QStringList{Gpib, Plx, Dsp});
    // This host has the Netchip line where QMB11 has the PLX one, and the ialm key in addition.
    QTest::newRow("QMB7 KVB02 on Windows 7") << QString("KVB02") << 2 << 4 << true << 1 << true
        << file(valueBlock("KVB02", "WIN7", "QMB7", "Enabled", "6630.2008k02", false), HardwareKey + QStringList{Gpib, Netchip, Dsp} + Ialm);
    // PNX has a GPIB line of its own, and neither the DSP line nor the ialm key.
    QTest::newRow("PNX KVB04") << QString("KVB04") << 3 << 3 << true << 0 << true
        << file(valueBlock("KVB04", "WINXP", "PNX", "Enabled", "6630.2008k04", false), HardwareKey + QStringList{PciGpib, Netchip});
    QTest::newRow("QMB6 with driver") << QString("KVA") << 0 << 5 << true << 0 << true
        << file(valueBlock("KVA", "WINXP", "QMB6", "Enabled", "5521.7004k02", false), HardwareKey + QStringList{AtGpib, Dsp});
    // Codes 5 and 6 differ only in whether the driver was found; both give the name QMB6 and the
    // same hardware.
    QTest::newRow("QMB6 without driver is the same") << QString("KVA") << 0 << 6 << true << 0 << true
        << file(valueBlock("KVA", "WINXP", "QMB6", "Enabled", "5521.7004k02", false), HardwareKey + QStringList{AtGpib, Dsp});
    // Without hostNamed only the host line is missing. The hardware still follows from code 2.
    QTest::newRow("re-probed QMB9: hardware, no host name") << QString("KVA") << 0 << 2 << false << 0 << false
        << file(valueBlock("KVA", "WINXP", "", "Disabled", "5521.7004k02", false), HardwareKey + QStringList{Gpib, Netchip, Dsp} + Ialm);
    // Code 0 has no hardware, like a simulation PC, but it does not get the SimulationMode line.
    QTest::newRow("re-probed code 0") << QString("KVA66") << 1 << 0 << false << 0 << true
        << file(valueBlock("KVA66", "WINXP", "", "Enabled", "5521.7004k66", false), QStringList());
    QTest::newRow("no device on a simulation PC") << QString("XXX") << 0 << 7 << false << 0 << false
        << file(valueBlock("XXX", "WINXP", "", "Disabled", "5521.7004k02", true), QStringList());
    // The target and the order number come from different fields: the target is XXX, while device
    // type 3 still gives 6630.2008k04. The row above has type 0 and so 5521.7004k02.
    QTest::newRow("no device keeps the last device's order number") << QString("XXX") << 3 << 7 << false << 0 << false
        << file(valueBlock("XXX", "WINXP", "", "Disabled", "6630.2008k04", true), QStringList());
}

void TestRegistryFile::linesByConfiguration()
{
    QFETCH(QString, target);
    QFETCH(int, deviceType);
    QFETCH(int, hostType);
    QFETCH(bool, hostNamed);
    QFETCH(int, winVersion);
    QFETCH(bool, lxi);
    QFETCH(QStringList, expected);
    // The device is looked up by its target name, and deviceType is passed separately, which lets
    // a row combine XXX with the type of an earlier device.
    const Configuration configuration{findDevice(&Device::target, target.toStdString()), deviceType,
                                      Host::Code(hostType), hostNamed, WindowsVersion(winVersion), lxi};
    const QString text = latin1Text(registryFileText(registryRecords(configuration)));
    QVERIFY(text.endsWith('\n'));
    // The last LF is cut off first, because split() would otherwise add an empty line at the end.
    QCOMPARE(text.chopped(1).split('\n'), expected);
}

void TestRegistryFile::readBackOfTheImportedRecords_data()
{
    QTest::addColumn<int>("hostType");
    QTest::addColumn<QString>("hiveAfterImport"); // a value line put over the imported one under the key below
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("notInRegistry"); // the key the read-back names, "" none
    const QString app = "SOFTWARE\\Tarvik-Olm\\KVx Firmware";
    const QString hardware = "SOFTWARE\\Tarvik&Olm\\Hardware";
    const QString ialm = "SYSTEM\\CurrentControlSet\\Services\\ialm";
    // The hardware IDs hold backslashes, which the file escapes and the registry does not.
    for (int host : {1, 2, 3, 5, 7})
        QTest::addRow("host %d reads back whole", host) << host << QString() << QString() << QString();
    // The import writes KVB04 as the target, and this line then puts KVA over it, so the read-back
    // must name the key that holds it.
    QTest::newRow("a setting that did not arrive") << 2 << "\"T&O Target\"=\"KVA\"" << app
                                                   << "HKEY_LOCAL_MACHINE\\" + app;
    // Host 3 is used because its hardware includes this ID. The name is there but its text
    // differs, which counts as not arrived.
    QTest::newRow("a driver of another description") << 3 << "\"PCI\\\\VEN_1093&DEV_C850\"=\"other\"" << hardware
                                                     << "HKEY_LOCAL_MACHINE\\" + hardware;
    // Host 4 is one of those that get the ialm key. The value reads 3 either way, so this row
    // shows that the type is compared as well.
    QTest::newRow("a dword that reads as a string") << 4 << "\"Start\"=\"3\"" << ialm << "HKEY_LOCAL_MACHINE\\" + ialm;
}

void TestRegistryFile::readBackOfTheImportedRecords()
{
    QFETCH(int, hostType);
    QFETCH(QString, hiveAfterImport);
    QFETCH(QString, key);
    QFETCH(QString, notInRegistry);
    HostFixture host;
    const Configuration configuration{&Devices[DeviceType::Kvb04], 3, Host::Code(hostType), true,
                                      WindowsVersion::Older, true};
    const RegistryRecords records = registryRecords(configuration);
    const QString file = host.root() + "/registry.reg";
    QFile text(file);
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write(QByteArray::fromStdString(toTextModeBytes(registryFileText(records).toStdString())));
    // Closing the file writes out what QFile still buffers; the import opens the file by its path
    // and would otherwise miss it.
    text.close();
    const Result<platform::RegistryImport> imported = platform::importRegistryFile(file.toStdString());
    QVERIFY(imported && *imported == platform::RegistryImport::Ran);
    // The value is changed after the import, since the import would overwrite one set before it.
    if (!hiveAfterImport.isEmpty())
        host.addMachineValue(key, hiveAfterImport);
    // No key at all becomes "", which is what the rows that read back whole expect.
    QCOMPARE(keyNotInRegistry(records).value_or(QString()), notInRegistry);
    // The first key is that of the records themselves, so it is the same in every row, whatever
    // was changed in the registry.
    QCOMPARE(firstKeyOf(records).value_or(QString()), QString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvik-Olm\\KVx Firmware"));
}

QTEST_GUILESS_MAIN(TestRegistryFile)
#include "tst_registryfile.moc"
