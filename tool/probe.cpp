// Recognising the host computer and the Windows version.

#include "CToolDialog.h"
#include "hostclocks.h"
#include "hostpath.h"
#include "textmode.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// "SystemRoot" followed by "\system32"; just "\system32" when the variable is missing.
std::string systemDirectory()
{
    return host::environmentVariable("SystemRoot").value_or("") + "\\system32";
}

// The host named by the first OEM line that contains "Model"; 7 when none does.
int hostFromModelLine(const std::string &line)
{
    if (line.find("QMB7KVA") != std::string::npos)
        return 4;
    if (line.find("ZETCAB") != std::string::npos)
        return 2;
    if (line.find("QMB6SPC") != std::string::npos) {
        const std::string driver = systemDirectory() + "\\drivers\\tvtnt488.sys";
        return QFileInfo::exists(QString::fromStdString(host::localPath(driver))) ? 5 : 6;
    }
    return 7;
}

} // namespace

int CToolDialog::probeHost()
{
    const std::uint32_t megahertz =
        host::readMachineDword(L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", L"~MHz")
            .value_or(0xFFFFFFFFu);
    if (const auto host = hostForClock(megahertz))
        return *host;

    const std::string oemFile = host::localPath(systemDirectory() + "\\OEMINFO.INI");
    if (!QFileInfo::exists(QString::fromStdString(oemFile)))
        return 7;
    TextModeReader reader(oemFile);
    if (!reader.isOpen())
        return 0;
    // Lines come in pieces of at most 2047 characters; each piece counts as a line.
    std::string line;
    while (reader.readPiece(line, 2047)) {
        line.erase(std::remove(line.begin(), line.end(), '\n'), line.end());
        if (line.find("Model") != std::string::npos)
            return hostFromModelLine(line);
    }
    return 7;
}

int CToolDialog::probeWindows()
{
    const auto version =
        host::readMachineString(L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", L"CurrentVersion");
    // The value is taken as a zero-terminated string.
    return version && version->substr(0, version->find(L'\0')) == L"6.1" ? 1 : 0;
}
