// The REGEDIT4 file that records the configuration.

#include "registryfile.h"
#include "CToolDialog.h"

namespace {

// Indexed by device type, 0 to 4, so the order must follow RegistryConfiguration::deviceType.
const char *const OrderNumbers[] = {"5521.7004k02", "5521.7004k66", "6630.2008k02",
                                    "6630.2008k04", "6630.2008k08"};

// These constants are whole value lines. The four backslashes become two in the file, which the
// import reads as one.
const char *const GpibController =
    "\"PCI\\\\VEN_1093&DEV_C801&SUBSYS_00000000\"=\"T&O GPIB(TNT5004) Controller & Talker/Listener Mode\"";
const char *const PciGpib = "\"PCI\\\\VEN_1093&DEV_C850\"=\"T&O PCI-GPIB (5002) Talker/Listener Mode\"";
const char *const AtGpib = "\"root\\\\tnt488\"=\"T&O AT-GPIB (TNT4882C) Talker/Listener Mode\"";
const char *const UsbTmcPlx =
    "\"PCI\\\\VEN_10B5&DEV_2380&CC_0C03\"=\"T&O UsbTmc Driver for Talker/Listener Mode (PLX 2380)\"";
const char *const UsbTmcNetchip =
    "\"PCI\\\\VEN_17CC&DEV_2280\"=\"T&O USBTMC-USB488 Talker/Listener for Netchip 2280 USB V2.0\"";
const char *const DspModule = "\"PCI\\\\VEN_10B5&DEV_5406\"=\"T&O KVA DSP-Modul Driver\"";

// Builds one line such as "T&O WinVer"="WIN7". Nothing is escaped, so name and data must hold no
// quote or backslash; characters outside Latin-1 are lost.
QByteArray stringValue(const char *name, const QString &data)
{
    return QByteArray("\"") + name + "\"=\"" + data.toLatin1() + "\"\n";
}

// The values without a key line, because registryFileText() puts the same block under two keys.
QByteArray valueBlock(const RegistryConfiguration &c)
{
    QByteArray block = stringValue("T&O AllUsers", "2");
    block += stringValue("T&O Target", c.target);
    block += stringValue("T&O WinVer", c.winVersion == 1 ? "WIN7" : "WINXP");
    block += stringValue("T&O InstallReboot", "Force");
    block += stringValue("T&O RebootMsg", "Suppress");
    block += stringValue("T&O Version", QLatin1String(CToolDialog::Version));
    if (!c.hostName.isEmpty())
        block += stringValue("T&O Host", c.hostName);
    block += stringValue("T&O LxiSupport", c.lxiEnabled ? "Enabled" : "Disabled");
    // Type 3 gives 6630.2008k04; a type out of range takes the nearest end of the table instead of
    // reading past it.
    block += stringValue("targetMaterial", QLatin1String(OrderNumbers[qBound(0, c.deviceType, 4)]));
    if (c.hostType == 7)
        block += stringValue("SimulationMode", "true");
    return block;
}

// Empty for host codes outside 1 to 6, so a simulation host, code 7, gets no driver lines.
QByteArray hardwareSection(int hostType)
{
    QList<const char *> drivers;
    bool serviceIalm = false;
    switch (hostType) {
    case 1: drivers = {GpibController, UsbTmcPlx, DspModule}; break;
    case 2:
    case 4:
        drivers = {GpibController, UsbTmcNetchip, DspModule};
        serviceIalm = true;
        break;
    case 3: drivers = {PciGpib, UsbTmcNetchip}; break;
    case 5:
    case 6: drivers = {AtGpib, DspModule}; break;
    default: return QByteArray();
    }
    QByteArray section = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvik&Olm\\Hardware]\n@=\"1.0\"\n";
    for (const char *driver : drivers)
        section += QByteArray(driver) + '\n';
    // This names a new key, so it must follow the driver lines: values belong to the last key
    // above them.
    if (serviceIalm)
        section += "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\ialm]\n\"Start\"=dword:00000003\n";
    return section;
}

} // namespace

// Codes 5 and 6 share a name, though hostType keeps them apart.
QString hostName(int hostType)
{
    switch (hostType) {
    case 1: return QStringLiteral("QMB11");
    case 2: return QStringLiteral("QMB9");
    case 3: return QStringLiteral("PNX");
    case 4: return QStringLiteral("QMB7");
    case 5:
    case 6: return QStringLiteral("QMB6");
    default: return QString();
    }
}

// The header must be the first line for the import to accept the file.
QByteArray registryFileText(const RegistryConfiguration &configuration)
{
    QByteArray text = "REGEDIT4\n";
    text += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvik-Olm\\KVx Firmware]\n" + valueBlock(configuration);
    text += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvik&Olm]\n" + valueBlock(configuration);
    // The minus deletes the key with its old values. It has to come before hardwareSection()
    // creates the key again, so that drivers recorded for another host do not remain. For host
    // code 6 only the AT-GPIB and DSP lines are left.
    text += "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvik&Olm\\Hardware]\n";
    return text + hardwareSection(configuration.hostType);
}
