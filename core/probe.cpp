// Recognising the host computer and the Windows version.

#include "core/probe.h"
#include "core/hostclocks.h"
#include "platform/hostpath.h"
#include "core/oemmodel.h"
#include "platform/textmode.h"

#include <QFileInfo>

namespace {

// "SystemRoot" followed by "\system32"; just "\system32" when the variable is missing.
std::string systemDirectory()
{
    return host::environmentVariable("SystemRoot").value_or("") + "\\system32";
}

} // namespace

Host::Code probeHost()
{
    const std::uint32_t megahertz =
        host::readMachineDword(L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", L"~MHz")
            .value_or(0xFFFFFFFFu);
    if (const auto host = hostForClock(megahertz))
        return *host;

    const std::string oemFile = host::localPath(systemDirectory() + "\\OEMINFO.INI");
    if (!QFileInfo::exists(QString::fromStdString(oemFile)))
        return Host::SimulationPc;
    TextModeReader reader(oemFile);
    if (!reader.isOpen())
        return Host::OemFileUnreadable;
    return hostFromOemFile(reader, [] {
        const std::string driver = systemDirectory() + "\\drivers\\tvtnt488.sys";
        return QFileInfo::exists(QString::fromStdString(host::localPath(driver)));
    });
}

WindowsVersion probeWindows()
{
    const auto version =
        host::readMachineString(L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", L"CurrentVersion");
    // The value is taken as a zero-terminated string.
    return version && version->substr(0, version->find(L'\0')) == L"6.1" ? WindowsVersion::Windows7 : WindowsVersion::Older;
}
