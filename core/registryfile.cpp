// The REGEDIT4 file that records the configuration.

#include "core/registryfile.h"
#include "core/version.h"

#include <QList>
#include <QString>

namespace {

const char *const GpibController =
    "\"PCI\\\\VEN_1093&DEV_C801&SUBSYS_00000000\"=\"T&O GPIB(TNT5004) Controller & Talker/Listener Mode\"";
const char *const PciGpib = "\"PCI\\\\VEN_1093&DEV_C850\"=\"T&O PCI-GPIB (5002) Talker/Listener Mode\"";
const char *const AtGpib = "\"root\\\\tnt488\"=\"T&O AT-GPIB (TNT4882C) Talker/Listener Mode\"";
const char *const UsbTmcPlx =
    "\"PCI\\\\VEN_10B5&DEV_2380&CC_0C03\"=\"T&O UsbTmc Driver for Talker/Listener Mode (PLX 2380)\"";
const char *const UsbTmcNetchip =
    "\"PCI\\\\VEN_17CC&DEV_2280\"=\"T&O USBTMC-USB488 Talker/Listener for Netchip 2280 USB V2.0\"";
const char *const DspModule = "\"PCI\\\\VEN_10B5&DEV_5406\"=\"T&O KVA DSP-Modul Driver\"";

QByteArray stringValue(const char *name, const QString &data)
{
    return QByteArray("\"") + name + "\"=\"" + data.toLatin1() + "\"\n";
}

QByteArray valueBlock(const Configuration &c)
{
    QByteArray block = stringValue("T&O AllUsers", "2");
    block += stringValue("T&O Target", QLatin1String(c.device ? c.device->target : NoDeviceTarget));
    block += stringValue("T&O WinVer", c.winVersion == 1 ? "WIN7" : "WINXP");
    block += stringValue("T&O InstallReboot", "Force");
    block += stringValue("T&O RebootMsg", "Suppress");
    block += stringValue("T&O Version", QLatin1String(ToolVersion));
    if (c.hostNamed)
        block += stringValue("T&O Host", QLatin1String(Host::name(c.hostType)));
    block += stringValue("T&O LxiSupport", c.lxiEnabled ? "Enabled" : "Disabled");
    block += stringValue("targetMaterial", QLatin1String(deviceRow(c.deviceType).orderNumber));
    if (c.hostType == Host::SimulationPc)
        block += stringValue("SimulationMode", "true");
    return block;
}

QByteArray hardwareSection(int hostType)
{
    QList<const char *> drivers;
    bool serviceIalm = false;
    switch (hostType) {
    case Host::Qmb11: drivers = {GpibController, UsbTmcPlx, DspModule}; break;
    case Host::Qmb9:
    case Host::Qmb7:
        drivers = {GpibController, UsbTmcNetchip, DspModule};
        serviceIalm = true;
        break;
    case Host::Pnx: drivers = {PciGpib, UsbTmcNetchip}; break;
    case Host::Qmb6WithTnt488:
    case Host::Qmb6: drivers = {AtGpib, DspModule}; break;
    default: return QByteArray();
    }
    QByteArray section = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvik&Olm\\Hardware]\n@=\"1.0\"\n";
    for (const char *driver : drivers)
        section += QByteArray(driver) + '\n';
    if (serviceIalm)
        section += "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\ialm]\n\"Start\"=dword:00000003\n";
    return section;
}

} // namespace

QByteArray registryFileText(const Configuration &configuration)
{
    QByteArray text = "REGEDIT4\n";
    text += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvik-Olm\\KVx Firmware]\n" + valueBlock(configuration);
    text += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvik&Olm]\n" + valueBlock(configuration);
    text += "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvik&Olm\\Hardware]\n";
    return text + hardwareSection(configuration.hostType);
}
