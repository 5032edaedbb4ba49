// The precondition analysis that prepares the dialog before it is shown.

#include "core/analysis.h"
#include "core/devicechoice.h"
#include "core/devices.h"
#include "core/installedoptionsfile.h"
#include "core/probe.h"
#include "core/version.h"
#include "platform/hostpath.h"
#include "platform/settingsstore.h"
#include "platform/textmode.h"

#include <QFileInfo>

#include <cstring>

namespace core {

namespace {

const platform::WindowsPath ProgramFiles{"C:\\Program Files"};
const platform::WindowsPath OldFirmwareStartFile{"C:\\KVA\\bin\\Startup.exe"};
const char *const Firmware318StartFile = "\\Tarvik-Olm\\KVX\\3.18\\Startup.exe"; // below ProgramFiles

const char *const DeinstallOldWithBaseSuite =
    "you must deinstall the old KVA Firmware and the 'T&O BaseSuite' software\n"
    "and run this application again before you can use the new KVA firmware!";
const char *const DeinstallOldWithFramework =
    "you must deinstall the old KVA Firmware and the 'T&O Framework' software\n"
    "and run this application again before you can use the new KVA firmware!";
const char *const DeinstallOldFirmware =
    "you must deinstall the old KVA Firmware software, then\n"
    "run this application again before you can use the new KVA firmware!";
const char *const DeinstallOldThenInstallVortan =
    "you must deinstall the old KVA Firmware software, then\n"
    "1) run this application again and\n"
    "2) install the 'T&O VORTAN 3.1.18.21' framework\n"
    "before you can use the new KVA firmware!";
const char *const DeinstallBaseSuite =
    "you must deinstall the 'T&O BaseSuite' software, then\n"
    "1) run this application again and\n"
    "2) install the 'T&O VORTAN 3.1.18.21' framework\n"
    "before you can use the new KVA firmware!";
const char *const DeinstallFramework =
    "you must deinstall the 'T&O Framework' software, then\n"
    "1) run this application again and\n"
    "2) install the 'T&O VORTAN 3.1.18.21' software\n"
    "before you can use the new KVA firmware!";

platform::WindowsPath serviceBrokerPath(const QString &programFiles)
{
    return windowsPath(programFiles + "\\Tarvik&Olm\\BaseSuite\\bin" + "\\ServiceBroker.exe");
}

platform::WindowsPath gpibDriverPath(const QString &programFiles)
{
    return windowsPath(programFiles + "\\Tarvik-Olm\\KVX\\3.18\\Drivers\\TvGpib\\i386" + "\\TvGpib.sys");
}

bool exists(const platform::WindowsPath &path)
{
    return QFileInfo::exists(hostPath(path));
}

std::optional<QDateTime> lastModified(const platform::WindowsPath &path)
{
    const QFileInfo file(hostPath(path));
    return file.exists() ? std::optional<QDateTime>(file.lastModified()) : std::nullopt;
}

// Strictly earlier than local midnight of the ISO date.
bool isOlderThan(const QDateTime &modified, const char *isoDate)
{
    return modified < QDateTime::fromString(QLatin1String(isoDate), Qt::ISODate);
}

// The refusal that blocks the installation, or nullptr when it may go on.
const char *refusal(const AnalysisFacts &facts, Framework framework, Host::Code host)
{
    const bool baseSuite = framework == Framework::BaseSuite;
    const bool vortan2 = framework == Framework::Vortan2 || framework == Framework::Vortan2From20081116;
    if (facts.oldFirmware)
        return baseSuite ? DeinstallOldWithBaseSuite : vortan2 ? DeinstallOldWithFramework : nullptr;
    if (facts.firmware318) {
        if (framework == Framework::Vortan3WithOldDriver)
            return DeinstallOldFirmware;
        return host != Host::SimulationPc ? DeinstallOldThenInstallVortan : nullptr;
    }
    return baseSuite ? DeinstallBaseSuite : vortan2 ? DeinstallFramework : nullptr;
}

// The framework by the dates of its key files, and the button that shows it. Without a
// platform server, a current GPIB driver changes nothing.
void detectFramework(ToolViewModel &state, const AnalysisFacts &facts)
{
    if (facts.serviceBroker) {
        if (isOlderThan(*facts.serviceBroker, "2006-01-01")) {
            state.frameworkType = Framework::BaseSuite;
            state.frameworkChecked = FrameworkButton::BaseSuite;
        } else {
            state.frameworkType =
                isOlderThan(*facts.serviceBroker, "2008-11-16") ? Framework::Vortan2 : Framework::Vortan2From20081116;
            state.frameworkChecked = FrameworkButton::Vortan;
        }
    } else if (facts.gpibDriver) {
        if (isOlderThan(*facts.gpibDriver, "2015-04-01")) {
            state.frameworkType = Framework::Vortan3WithOldDriver;
            state.frameworkChecked = FrameworkButton::VortanNew;
        }
    } else {
        state.frameworkChecked = FrameworkButton::NotInstalled;
    }
}

// Checks or opens the device choices for the stored or requested target.
void preselectDevice(ToolViewModel &state)
{
    if (state.target == QLatin1String(StickTarget)) {
        setDeviceChoiceEnabled(state, false);
        state.optionsEnabled = false;
    } else if (state.target == QLatin1String(NoDeviceTarget)) {
        setDeviceChoiceEnabled(state, true);
        state.optionsEnabled = true;
    } else if (const Device *device = findDevice(&Device::target, state.target.toStdString())) {
        checkDevice(state, *device);
        // A stored KVB keeps LXI on and, unless devices may be chosen here, its variant.
        if (device->kvbVariant >= 0) {
            state.lxiChecked = true;
            if (!state.deviceSelectable)
                state.kvbVariantEnabled = false;
        }
    } else {
        // No known device stored or asked for: open the choices that fit this host.
        state.runAudioAnalyzer = true;
        if (state.hostType == Host::Pnx) {
            state.lxiChecked = true;
            state.kvbEnabled = true;
            state.kvbVariantEnabled = true;
        } else if (state.hostType == Host::SimulationPc) {
            state.lxiChecked = false;
            setDeviceChoiceEnabled(state, true);
        } else {
            state.lxiChecked = false;
            state.kvaEnabled = true;
            state.kva66Enabled = true;
            state.lxiEnabled = true;
        }
    }
}

} // namespace

AnalysisRequest AnalysisRequest::fromArgument(const char *argument)
{
    if (argument && std::strcmp(argument, "-lab") == 0)
        return {Kind::Lab, QString()};
    if (argument && std::strncmp(argument, "-dev:", 5) == 0)
        return device(QString::fromLocal8Bit(argument + 5));
    return {};
}

AnalysisFacts readAnalysisFacts()
{
    AnalysisFacts facts;
    facts.host = probeHost();
    facts.windows = probeWindows();
    const SettingsStore settings;
    facts.lxiSupport = settings.value(QStringLiteral("T&O LxiSupport"));
    facts.storedVersion = settings.value(QStringLiteral("T&O Version"));
    facts.storedTarget = settings.value(QStringLiteral("T&O Target"));
    const QString programFiles = windowsText(ProgramFiles);
    facts.serviceBroker = lastModified(serviceBrokerPath(programFiles));
    facts.gpibDriver = lastModified(gpibDriverPath(programFiles));
    facts.oldFirmware = exists(OldFirmwareStartFile);
    facts.firmware318 = exists(windowsPath(programFiles + QLatin1String(Firmware318StartFile)));
    facts.masterFileExists = exists(InstalledOptions::MasterPath);
    // Opened as the regeneration opens it: a FIFO in its place must not block the start.
    facts.masterFileOpens = bool(TextModeReader::open(platform::localPath(InstalledOptions::MasterPath).text()));
    return facts;
}

Analysis analysePreconditions(const AnalysisFacts &facts, const AnalysisRequest &request, ToolViewModel state)
{
    state.hostType = facts.host;
    state.winVersion = facts.windows;
    state.programFiles = windowsText(ProgramFiles);
    state.serviceBrokerPath = windowsText(serviceBrokerPath(state.programFiles));
    state.gpibDriverPath = windowsText(gpibDriverPath(state.programFiles));
    detectFramework(state, facts);

    if (facts.lxiSupport.isEmpty())
        state.lxiChecked = false;
    else if (facts.lxiSupport == QLatin1String("Enabled"))
        state.lxiChecked = true;

    // A configuration stored by this version, naming a target, may be cancelled; any other is
    // tested against the preconditions.
    state.storedVersion = facts.storedVersion;
    const bool storedByThisVersion = state.storedVersion == QLatin1String(ToolVersion);
    if (!storedByThisVersion)
        state.cancelShown = false;
    state.target = facts.storedTarget;
    if (state.target.isEmpty() || !storedByThisVersion) {
        if (const char *message = refusal(facts, state.frameworkType, state.hostType))
            return {state, Message{Message::Kind::Warning, QStringLiteral("warning"), QString::fromLatin1(message)}};
        state.cancelShown = false;
    }

    state.labMode = request.kind == AnalysisRequest::Kind::Lab;
    state.deviceSelectable = state.labMode || facts.masterFileExists;
    if (state.labMode)
        state.hostButtonsEnabled = true;
    if (state.deviceSelectable)
        state.lxiEnabled = true;
    else
        setDeviceChoiceEnabled(state, false);

    state.stickShown = false;
    state.hostChecked = state.hostType;
    // A QMB6 always carries a KVA: no stored or requested device changes that.
    const bool deviceStepRuns = state.hostType != Host::Qmb6WithTnt488 && state.hostType != Host::Qmb6;
    if (!deviceStepRuns)
        checkDevice(state, Devices[DeviceType::Kva]);
    if (Host::isNamed(state.hostType)) {
        state.showFrameworkHint = true;
    } else {
        state.stickShown = true;
        if (state.frameworkType != Framework::None)
            state.showFrameworkHint = true;
    }

    state.windowsVersionText = state.winVersion == WindowsVersion::Older ? QStringLiteral("W-XP")
                                                                         : QStringLiteral("WIN7");

    if (request.kind == AnalysisRequest::Kind::Device) {
        state.target = request.target;
        state.showFrameworkHint = false;
        state.runAudioAnalyzer = true;
    }

    if (deviceStepRuns)
        preselectDevice(state);

    // "SW Options..." only on a simulation PC whose master file can be read.
    state.optionsShown = false;
    if (facts.masterFileOpens && state.hostType == Host::SimulationPc) {
        setDeviceChoiceEnabled(state, true);
        state.optionsShown = true;
    }

    state.deviceChanged = false;
    return {state, std::nullopt};
}

} // namespace core
