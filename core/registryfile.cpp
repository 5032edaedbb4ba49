// The registry values that record the configuration, as the REGEDIT4 file that imports them
// and as what the import must have left in the registry.

#include "core/registryfile.h"
#include "core/version.h"
#include "platform/host.h"

#include <vector>

namespace core {

namespace {

const QString MachineRoot = QStringLiteral("HKEY_LOCAL_MACHINE\\");

// The drivers of the hardware section, named by their hardware IDs.
const RegistryValue GpibController{"PCI\\VEN_1093&DEV_C801&SUBSYS_00000000",
                                   "T&O GPIB(TNT5004) Controller & Talker/Listener Mode", std::nullopt};
const RegistryValue PciGpib{"PCI\\VEN_1093&DEV_C850", "T&O PCI-GPIB (5002) Talker/Listener Mode", std::nullopt};
const RegistryValue AtGpib{"root\\tnt488", "T&O AT-GPIB (TNT4882C) Talker/Listener Mode", std::nullopt};
const RegistryValue UsbTmcPlx{"PCI\\VEN_10B5&DEV_2380&CC_0C03",
                              "T&O UsbTmc Driver for Talker/Listener Mode (PLX 2380)", std::nullopt};
const RegistryValue UsbTmcNetchip{"PCI\\VEN_17CC&DEV_2280",
                                  "T&O USBTMC-USB488 Talker/Listener for Netchip 2280 USB V2.0", std::nullopt};
const RegistryValue DspModule{"PCI\\VEN_10B5&DEV_5406", "T&O KVA DSP-Modul Driver", std::nullopt};

RegistryValue text(const char *name, const QString &data) { return {QLatin1String(name), data, std::nullopt}; }

QList<RegistryValue> valueBlock(const Configuration &c)
{
    QList<RegistryValue> block{
        text("T&O AllUsers", "2"),
        text("T&O Target", QLatin1String(c.device ? c.device->target : NoDeviceTarget)),
        text("T&O WinVer", c.winVersion == WindowsVersion::Windows7 ? "WIN7" : "WINXP"),
        text("T&O InstallReboot", "Force"),
        text("T&O RebootMsg", "Suppress"),
        text("T&O Version", QLatin1String(ToolVersion)),
    };
    if (c.hostNamed)
        block << text("T&O Host", QLatin1String(Host::name(c.hostType)));
    block << text("T&O LxiSupport", c.lxiEnabled ? "Enabled" : "Disabled");
    block << text("targetMaterial", QLatin1String(deviceRow(c.deviceType).orderNumber));
    if (c.hostType == Host::SimulationPc)
        block << text("SimulationMode", "true");
    return block;
}

// The drivers a host's hardware section names; none for a host that is not the maker's.
QList<RegistryValue> drivers(Host::Code hostType)
{
    switch (hostType) {
    case Host::Qmb11: return {GpibController, UsbTmcPlx, DspModule};
    case Host::Qmb9:
    case Host::Qmb7: return {GpibController, UsbTmcNetchip, DspModule};
    case Host::Pnx: return {PciGpib, UsbTmcNetchip};
    case Host::Qmb6WithTnt488:
    case Host::Qmb6: return {AtGpib, DspModule};
    default: return {};
    }
}

// A name or data in the quotes of a REGEDIT4 line, with its escapes.
QByteArray quoted(const QString &text)
{
    QByteArray bytes = text.toLatin1();
    bytes.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + bytes + '"';
}

QByteArray valueLine(const RegistryValue &value)
{
    const QByteArray name = value.name.isEmpty() ? QByteArray("@") : quoted(value.name);
    if (value.dword)
        return name + "=dword:" + QByteArray::number(*value.dword, 16).rightJustified(8, '0') + '\n';
    return name + '=' + quoted(value.text) + '\n';
}

QString fullKey(const QString &path) { return MachineRoot + path; }

} // namespace

RegistryRecords registryRecords(const Configuration &configuration)
{
    const QList<RegistryValue> block = valueBlock(configuration);
    RegistryRecords records{
        {QStringLiteral("SOFTWARE\\Tarvik-Olm\\KVx Firmware"), false, block},
        {QStringLiteral("SOFTWARE\\Tarvik&Olm"), false, block},
        {QStringLiteral("SOFTWARE\\Tarvik&Olm\\Hardware"), true, {}},
    };
    const QList<RegistryValue> hardware = drivers(configuration.hostType);
    if (hardware.isEmpty())
        return records;
    records.append({QStringLiteral("SOFTWARE\\Tarvik&Olm\\Hardware"), false,
                    QList<RegistryValue>{{QString(), "1.0", std::nullopt}} + hardware});
    // The hosts with Intel graphics start its service on demand.
    if (configuration.hostType == Host::Qmb9 || configuration.hostType == Host::Qmb7)
        records.append({QStringLiteral("SYSTEM\\CurrentControlSet\\Services\\ialm"), false,
                        {{QStringLiteral("Start"), QString(), 3}}});
    return records;
}

QByteArray registryFileText(const RegistryRecords &records)
{
    QByteArray text = "REGEDIT4\n";
    for (const RegistryKey &key : records) {
        text += (key.removed ? "[-" : "[") + fullKey(key.path).toLatin1() + "]\n";
        for (const RegistryValue &value : key.values)
            text += valueLine(value);
    }
    return text;
}

std::optional<QString> keyNotInRegistry(const RegistryRecords &records)
{
    std::vector<platform::MachineValue> values;
    std::vector<QString> keys; // the key of each value
    for (const RegistryKey &key : records)
        for (const RegistryValue &value : key.values) {
            values.push_back({key.path.toStdWString(), value.name.toStdWString(), value.dword, value.text.toStdWString()});
            keys.push_back(key.path);
        }
    const auto missing = platform::firstValueNotAsSet(values);
    return missing ? std::optional<QString>(fullKey(keys[*missing])) : std::nullopt;
}

std::optional<QString> firstKeyOf(const RegistryRecords &records)
{
    for (const RegistryKey &key : records)
        if (!key.values.isEmpty())
            return fullKey(key.path);
    return std::nullopt;
}

} // namespace core
