// Recognising the host computer and the Windows version.

#include "core/probe.h"
#include "core/hostclocks.h"
#include "platform/hostpath.h"
#include "core/oemmodel.h"
#include "core/runlog.h"
#include "platform/textmode.h"

#include <QFileInfo>

namespace core {

namespace {

// "SystemRoot" followed by "\system32" and below (which begins with "\"); just "\system32" and
// below when the variable is missing.
platform::WindowsPath inSystemDirectory(const char *below)
{
    return platform::WindowsPath(platform::environmentVariable("SystemRoot").value_or("") + "\\system32" + below);
}

} // namespace

Host::Code probeHost()
{
    const std::uint32_t megahertz = platform::readMachineDword(L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0",
                                                               L"~MHz")
                                        .value_or(0xFFFFFFFFu);
    const QString clock = megahertz == 0xFFFFFFFFu ? QStringLiteral("processor clock (~MHz): not readable")
                                                   : QStringLiteral("processor clock (~MHz): %1 MHz").arg(megahertz);
    if (const auto host = hostForClock(megahertz)) {
        runlog::note(clock + QStringLiteral(", the clock of a ") + QLatin1String(Host::name(*host)));
        return *host;
    }

    const platform::WindowsPath oemPath = inSystemDirectory("\\OEMINFO.INI");
    const platform::LocalPath oemFile = platform::localPath(oemPath);
    const QString oemName = windowsText(oemPath);
    Result<TextModeReader> reader = TextModeReader::open(oemFile.text());
    // A link that leads nowhere is no file there, as for a missing one.
    if (!reader && (reader.failure().kind == Failure::Kind::NotThere || reader.failure().kind == Failure::Kind::Link)) {
        runlog::note(clock
                     + QStringLiteral(", no host's; OEM information file %1: not there: a simulation PC").arg(oemName));
        return Host::SimulationPc;
    }
    if (!reader) {
        runlog::note(clock + QStringLiteral(", no host's; OEM information file %1: cannot be read").arg(oemName));
        return Host::OemFileUnreadable;
    }
    std::string modelLine;
    const Host::Code host = hostFromOemFile(
        *reader, [] { return QFileInfo::exists(hostPath(inSystemDirectory("\\drivers\\tvtnt488.sys"))); }, &modelLine);
    runlog::note(clock
                 + QStringLiteral(", no host's; OEM information file %1: %2: %3")
                       .arg(oemName,
                            modelLine.empty()
                                ? QStringLiteral("no model line")
                                : QStringLiteral("model line \"%1\"").arg(QString::fromLocal8Bit(modelLine.c_str())),
                            host == Host::SimulationPc     ? QStringLiteral("a simulation PC")
                            : host == Host::Qmb6WithTnt488 ? QStringLiteral("QMB6 with its TNT488 driver")
                                                           : QLatin1String(Host::name(host))));
    return host;
}

WindowsVersion probeWindows()
{
    const auto version = platform::readMachineString(L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                                                     L"CurrentVersion");
    // The value is taken as a zero-terminated string.
    const bool windows7 = version && version->substr(0, version->find(L'\0')) == L"6.1";
    runlog::note(QStringLiteral("Windows version (CurrentVersion): %1: %2")
                     .arg(version ? QStringLiteral("\"%1\"").arg(
                              QString::fromStdWString(version->substr(0, version->find(L'\0'))))
                                  : QStringLiteral("not readable"),
                          windows7 ? QStringLiteral("Windows 7") : QStringLiteral("older than Windows 7")));
    return windows7 ? WindowsVersion::Windows7 : WindowsVersion::Older;
}

} // namespace core
