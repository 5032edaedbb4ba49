// The precondition analysis that prepares the dialog before it is shown.

#include "tool/CToolDialog.h"
#include "core/devices.h"
#include "core/version.h"
#include "platform/hostpath.h"
#include "core/installedoptionsfile.h"
#include "platform/settingsstore.h"
#include "platform/textmode.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMessageBox>

#include <cstring>

namespace {

const char *const OldFirmwareStartFile = "C:\\KVA\\bin\\Startup.exe";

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

bool exists(const QString &windowsPath) { return QFileInfo::exists(hostPath(windowsPath)); }

// Strictly earlier than local midnight of the ISO date.
bool isOlderThan(const QString &windowsPath, const char *isoDate)
{
    return QFileInfo(hostPath(windowsPath)).lastModified()
           < QDateTime::fromString(QLatin1String(isoDate), Qt::ISODate);
}

// The refusal that blocks the installation, or nullptr when it may go on.
const char *refusal(const QString &programFiles, int framework, int host)
{
    const bool baseSuite = framework == 1;
    const bool vortan2 = framework == 2 || framework == 3;
    if (exists(QLatin1String(OldFirmwareStartFile)))
        return baseSuite ? DeinstallOldWithBaseSuite : vortan2 ? DeinstallOldWithFramework : nullptr;
    if (exists(programFiles + "\\Tarvik-Olm\\KVX\\3.18\\Startup.exe")) {
        if (framework == 4)
            return DeinstallOldFirmware;
        return host != Host::SimulationPc ? DeinstallOldThenInstallVortan : nullptr;
    }
    return baseSuite ? DeinstallBaseSuite : vortan2 ? DeinstallFramework : nullptr;
}

} // namespace

bool CToolDialog::analyse(const char *argument)
{
    hostType = probeHost();
    winVersion = probeWindows();
    const SettingsStore settings;

    programFiles = QStringLiteral("C:\\Program Files");
    serviceBrokerPath = programFiles + "\\Tarvik&Olm\\BaseSuite\\bin" + "\\ServiceBroker.exe";
    gpibDriverPath = programFiles + "\\Tarvik-Olm\\KVX\\3.18\\Drivers\\TvGpib\\i386" + "\\TvGpib.sys";

    if (exists(serviceBrokerPath)) {
        if (isOlderThan(serviceBrokerPath, "2006-01-01")) {
            frameworkType = 1;
            bsuitebutt->setChecked(true);
        } else {
            frameworkType = isOlderThan(serviceBrokerPath, "2008-11-16") ? 2 : 3;
            vortanbutt->setChecked(true);
        }
    } else if (exists(gpibDriverPath)) {
        if (isOlderThan(gpibDriverPath, "2015-04-01")) {
            frameworkType = 4;
            vortanNewButt->setChecked(true);
        }
    } else {
        nonebutt->setChecked(true);
    }

    target = settings.value(QStringLiteral("T&O LxiSupport"));
    if (target.isEmpty())
        lxibutt->setChecked(false);
    else if (target == QLatin1String("Enabled"))
        lxibutt->setChecked(true);

    storedVersion = settings.value(QStringLiteral("T&O Version"));
    if (storedVersion != QLatin1String(ToolVersion))
        cancelbutt->hide();

    target = settings.value(QStringLiteral("T&O Target"));

    if (target.isEmpty() || storedVersion != QLatin1String(ToolVersion)) {
        if (const char *message = refusal(programFiles, frameworkType, hostType)) {
            QMessageBox::warning(nullptr, QStringLiteral("warning"), QString::fromLatin1(message));
            return false;
        }
        cancelbutt->hide();
    }

    labMode = argument && std::strcmp(argument, "-lab") == 0;
    deviceSelectable = labMode || exists(QLatin1String(InstalledOptions::MasterPath));
    if (labMode)
        for (QWidget *button : {qmb6butt, qmb7butt, qmb9butt, qmb11butt, pnxbutt, simulbutt})
            button->setEnabled(true);
    if (deviceSelectable)
        lxibutt->setEnabled(true);
    else
        setDeviceWidgetsEnabled(false);

    stickbutt->hide();
    checkHost(hostType);
    // A QMB6 always carries a KVA: no stored or requested device changes that.
    const bool deviceStepRuns = hostType != Host::Qmb6WithTnt488 && hostType != Host::Qmb6;
    if (!deviceStepRuns)
        checkDevice(Devices[DeviceType::Kva]);
    if (Host::isNamed(hostType)) {
        showFrameworkHint = true;
    } else {
        stickbutt->show();
        if (frameworkType != 0)
            showFrameworkHint = true;
    }

    winLabel->setText(winVersion == 0 ? QStringLiteral("W-XP") : QStringLiteral("WIN7"));

    if (argument && std::strncmp(argument, "-dev:", 5) == 0) {
        target = QString::fromLocal8Bit(argument + 5);
        showFrameworkHint = false;
        runAudioAnalyzer = true;
    }

    if (deviceStepRuns)
        preselectDevice();

    offerOptionsEditor();

    deviceChanged = false;
    return true;
}

void CToolDialog::setDeviceWidgetsEnabled(bool enabled)
{
    for (QWidget *widget : std::initializer_list<QWidget *>{kvabutt, kva66butt, kvbbutt, kvbCheck, lxibutt})
        widget->setEnabled(enabled);
}

void CToolDialog::preselectDevice()
{
    if (target == QLatin1String(StickTarget)) {
        setDeviceWidgetsEnabled(false);
        optionsbutt->setEnabled(false);
    } else if (target == QLatin1String(NoDeviceTarget)) {
        setDeviceWidgetsEnabled(true);
        optionsbutt->setEnabled(true);
    } else if (const Device *device = findDevice(&Device::target, target.toStdString())) {
        checkDevice(*device);
        // A stored KVB keeps LXI on and, unless devices may be chosen here, its variant.
        if (device->kvbVariant >= 0) {
            lxibutt->setChecked(true);
            if (!deviceSelectable)
                kvbCheck->setEnabled(false);
        }
    } else {
        // No known device stored or asked for: open the choices that fit this host.
        runAudioAnalyzer = true;
        if (hostType == Host::Pnx) {
            lxibutt->setChecked(true);
            kvbbutt->setEnabled(true);
            kvbCheck->setEnabled(true);
        } else if (hostType == Host::SimulationPc) {
            lxibutt->setChecked(false);
            setDeviceWidgetsEnabled(true);
        } else {
            lxibutt->setChecked(false);
            kvabutt->setEnabled(true);
            kva66butt->setEnabled(true);
            lxibutt->setEnabled(true);
        }
    }
}

void CToolDialog::offerOptionsEditor()
{
    optionsbutt->hide();
    // Opened as the regeneration opens it: a FIFO in its place must not block the start.
    if (TextModeReader(host::localPath(InstalledOptions::MasterPath)).isOpen() && hostType == Host::SimulationPc) {
        setDeviceWidgetsEnabled(true);
        optionsbutt->show();
    }
}
