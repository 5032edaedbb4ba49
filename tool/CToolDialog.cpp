// The "KVA Installation Information" dialog: its options, the analysis that prepares it, the
// commit behind OK, the device handlers and the image wizard it opens.

#include "tool/CToolDialog.h"
#include "core/analysisreport.h"
#include "core/commit.h"
#include "core/devicechoice.h"
#include "core/installedoptions.h"
#include "core/probe.h"
#include "core/runlog.h"
#include "core/version.h"
#include "tool/messagebox.h"
#include "wizard/CSetupDialog.h"

#include <cstring>
#include <string_view>

using namespace core;

CToolDialog::CToolDialog()
    : showFrameworkHint(false)
    , runAudioAnalyzer(false)
    , hostType(Host::OemFileUnreadable)
    , frameworkType(Framework::None)
    , deviceType(0)
    , winVersion(WindowsVersion::NotProbed)
    , labMode(false)
    , deviceSelectable(false)
    , deviceChanged(false)
{
    setWindowTitle(QStringLiteral("KVA Installation Information V") + QLatin1String(ToolVersion));
    kvabutt->setChecked(false);
    kva66butt->setChecked(false);
    kvbbutt->setChecked(false);
    kvbCheck->setCurrentIndex(0);
    lxibutt->setChecked(false);
}

CToolDialog::~CToolDialog() = default;

bool CToolDialog::takesOption(const char *argument)
{
    const std::string_view option = argument ? argument : "";
    return Host::forOption(option) || findDevice(&Device::option, option) || option == "-lxi" || option == "-update";
}

bool CToolDialog::parseOptions(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const char *option = argv[i] ? argv[i] : "";
        const auto is = [option](const char *word) { return std::strcmp(option, word) == 0; };
        runlog::note(
            QStringLiteral("option %1: %2")
                .arg(runlog::quoted(QString::fromLocal8Bit(option)),
                     takesOption(option) ? QStringLiteral("taken") : QStringLiteral("ignored: not an option")));
        if (const HostModel *host = Host::forOption(option))
            hostType = host->code;
        if (const Device *device = findDevice(&Device::option, option)) {
            // A KVA model asked for by name runs the embedded analyzer; a KVB does not.
            if (device->kvbVariant < 0)
                runAudioAnalyzer = true;
            checkDevice(*device);
        }
        if (is("-lxi"))
            lxibutt->setChecked(true);
        if (is("-update"))
            analyse(nullptr);
    }
    return true;
}

// The precondition analysis that prepares the dialog before it is shown.

bool CToolDialog::analyse(const char *argument)
{
    return analyse(AnalysisRequest::fromArgument(argument));
}

bool CToolDialog::analyse(const AnalysisRequest &request)
{
    const AnalysisFacts facts = readAnalysisFacts();
    const Analysis analysis = analysePreconditions(facts, request, viewModel());
    runlog::note(QStringLiteral("analysis, asked for %1:\n").arg(requestDescription(request))
                 + analysisFactLines(facts).join(QLatin1Char('\n')) + QLatin1Char('\n')
                 + analysisDecisionLines(facts, analysis).join(QLatin1Char('\n')));
    showViewModel(analysis.view);
    if (analysis.refusal) {
        preconditionsRefused = true;
        showMessage(*analysis.refusal, nullptr);
        return false;
    }
    return true;
}

Host::Code CToolDialog::probeHost()
{
    return core::probeHost();
}

WindowsVersion CToolDialog::probeWindows()
{
    return core::probeWindows();
}

// The commit behind OK: host and device are resolved from the widgets, the core does the rest.

void CToolDialog::okClicked()
{
    if (target == QLatin1String(StickTarget)) {
        runlog::note(QStringLiteral("OK in the stick mode: nothing is committed"));
        accept();
        return;
    }

    if (labMode)
        hostType = chosenHost();
    // A batch run without "-update" ran no analysis: the Windows version is probed here, as the
    // host is, so that a Windows 7 is recorded as one and never gets the analyzer made for XP.
    if (winVersion == WindowsVersion::NotProbed)
        winVersion = probeWindows();
    Configuration configuration = chosenConfiguration();
    // A host the dialog could not name is probed again and recorded without a name.
    if (!configuration.hostNamed)
        configuration.hostType = hostType = probeHost();

    if (!configuration.device && hostType != Host::SimulationPc) {
        runlog::note(
            QStringLiteral("not committed: no device is chosen on the host %1").arg(hostDescription(hostType)));
        showMessage(
            {Message::Kind::Critical, QStringLiteral("warning"), QStringLiteral("you must select a Device type!")},
            nullptr);
        return;
    }
    deviceType = configuration.deviceType;
    // The dialog shows what is recorded: a device that needs LXI turns the switch on.
    showConfiguration(configuration);

    const CommitFacts facts{frameworkType, showFrameworkHint, runAudioAnalyzer, deviceChanged,
                            cancelbutt->isVisibleTo(this)};
    runlog::note(QStringLiteral("committing: device %1, host %2%3, LXI support %4, %5")
                     .arg(QLatin1String(configuration.device ? configuration.device->target : NoDeviceTarget),
                          hostDescription(configuration.hostType),
                          configuration.hostNamed ? QString() : QStringLiteral(" (probed, recorded without a name)"),
                          configuration.lxiEnabled ? QStringLiteral("on") : QStringLiteral("off"),
                          configuration.winVersion == WindowsVersion::Windows7
                              ? QStringLiteral("Windows 7")
                              : QStringLiteral("older than Windows 7")));
    commitOutcome = commitConfiguration(configuration, facts,
                                        [](const Message &message) { showMessage(message, nullptr); });
    accept();
}

bool CToolDialog::writeInstalledOptions(const Configuration &configuration)
{
    const Result<OptionsRegeneration> written = regenerateInstalledOptions(configuration);
    return written && *written == OptionsRegeneration::Written;
}

// Keeping the device widgets consistent, and opening the image wizard.

void CToolDialog::deviceToggled(DeviceButton button, bool on)
{
    ToolViewModel now = viewModel();
    core::deviceToggled(now, button, on);
    showViewModel(now);
}

void CToolDialog::kvaChecked(bool on)
{
    deviceToggled(DeviceButton::Kva, on);
}

void CToolDialog::kva66Checked(bool on)
{
    deviceToggled(DeviceButton::Kva66, on);
}

void CToolDialog::kvbChecked(bool on)
{
    deviceToggled(DeviceButton::Kvb, on);
}

void CToolDialog::usbClicked()
{
    CSetupDialog wizard;
    wizard.exec();
    if (wizard.result() == QDialog::Rejected)
        reject();
}
