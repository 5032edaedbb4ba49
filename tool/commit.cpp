// The commit behind OK: host and device are resolved from the widgets, the core does the rest.

#include "tool/CToolDialog.h"
#include "core/analysisreport.h"
#include "core/commit.h"
#include "core/installedoptions.h"
#include "core/probe.h"
#include "core/runlog.h"
#include "tool/messagebox.h"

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
        showMessage({Message::Kind::Critical, QStringLiteral("warning"), QStringLiteral("you must select a Device type!")},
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
