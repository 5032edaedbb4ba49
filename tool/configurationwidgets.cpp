// The one place that knows which widget shows which device, host, framework and LXI choice.

#include "tool/CToolDialog.h"
#include "core/devicechoice.h"

#include <QSignalBlocker>

using namespace core;

namespace {

// Gives nullptr for None, so showState() tests the result first. checkDevice() does not, and
// therefore needs a device that has a button.
QRadioButton *deviceButton(const Ui_CToolBase &form, DeviceButton button)
{
    switch (button) {
    case DeviceButton::Kva: return form.kvabutt;
    case DeviceButton::Kva66: return form.kva66butt;
    case DeviceButton::Kvb: return form.kvbbutt;
    case DeviceButton::None: break;
    }
    return nullptr;
}

// Never null: any code without a case of its own, simulation included, gets simulbutt. The two
// QMB6 codes share one button, so the button alone cannot tell them apart.
QRadioButton *hostButton(const Ui_CToolBase &form, int host)
{
    switch (host) {
    case Host::Qmb11: return form.qmb11butt;
    case Host::Qmb9: return form.qmb9butt;
    case Host::Pnx: return form.pnxbutt;
    case Host::Qmb7: return form.qmb7butt;
    case Host::Qmb6WithTnt488:
    case Host::Qmb6: return form.qmb6butt;
    default: return form.simulbutt;
    }
}

// The nullptr is reached only by a value outside the enumeration; showState() uses the result
// without testing it.
QRadioButton *frameworkButton(const Ui_CToolBase &form, FrameworkButton button)
{
    switch (button) {
    case FrameworkButton::BaseSuite: return form.bsuitebutt;
    case FrameworkButton::Vortan: return form.vortanbutt;
    case FrameworkButton::NotInstalled: return form.nonebutt;
    case FrameworkButton::VortanNew: return form.vortanNewButt;
    }
    return nullptr;
}

} // namespace

// Reads the choice from the widgets, but host and Windows version from the members. With no device
// button checked, device is null and the type falls back to the deviceType member.
Configuration CToolDialog::chosenConfiguration() const
{
    // The combo box gives -1 when nothing is selected; the bound turns that into the first variant
    // and keeps the index into Devices within the KVB entries. Index 1, for example, gives Kvb02 +
    // 1.
    const int kvb = DeviceType::Kvb02 + qBound(0, kvbCheck->currentIndex(), 2);
    const Device *device = kvabutt->isChecked()     ? &Devices[DeviceType::Kva]
                           : kva66butt->isChecked() ? &Devices[DeviceType::Kva66]
                           : kvbbutt->isChecked()   ? &Devices[kvb]
                                                    : nullptr;
    // LXI counts as enabled when its box is checked or when the device forces it, so the result
    // can differ from the box until showConfiguration() writes it back.
    return {device,
            device ? deviceTypeOf(*device) : deviceType,
            hostType,
            Host::isNamed(hostType),
            winVersion,
            lxibutt->isChecked() || (device && device->forcesLxi)};
}

void CToolDialog::showConfiguration(const Configuration &configuration)
{
    lxibutt->setChecked(configuration.lxiEnabled);
}

ToolViewModel CToolDialog::viewModel() const
{
    ToolViewModel s;
    s.showFrameworkHint = showFrameworkHint;
    s.runAudioAnalyzer = runAudioAnalyzer;
    s.hostType = hostType;
    s.frameworkType = frameworkType;
    s.winVersion = winVersion;
    s.labMode = labMode;
    s.deviceSelectable = deviceSelectable;
    s.deviceChanged = deviceChanged;
    s.storedVersion = storedVersion;
    s.target = target;
    s.programFiles = programFiles;
    s.serviceBrokerPath = serviceBrokerPath;
    s.gpibDriverPath = gpibDriverPath;

    s.device = kvabutt->isChecked()     ? DeviceButton::Kva
               : kva66butt->isChecked() ? DeviceButton::Kva66
               : kvbbutt->isChecked()   ? DeviceButton::Kvb
                                        : DeviceButton::None;
    s.kvbVariant = kvbCheck->currentIndex();
    s.kvaEnabled = kvabutt->isEnabled();
    s.kva66Enabled = kva66butt->isEnabled();
    s.kvbEnabled = kvbbutt->isEnabled();
    s.kvbVariantEnabled = kvbCheck->isEnabled();
    s.lxiChecked = lxibutt->isChecked();
    s.lxiEnabled = lxibutt->isEnabled();

    s.optionsEnabled = optionsbutt->isEnabled();
    s.optionsShown = optionsbutt->isVisibleTo(this);
    s.cancelShown = cancelbutt->isVisibleTo(this);
    s.stickShown = stickbutt->isVisibleTo(this);
    return s;
}

void CToolDialog::showViewModel(const ToolViewModel &s)
{
    showFrameworkHint = s.showFrameworkHint;
    runAudioAnalyzer = s.runAudioAnalyzer;
    hostType = s.hostType;
    frameworkType = s.frameworkType;
    winVersion = s.winVersion;
    labMode = s.labMode;
    deviceSelectable = s.deviceSelectable;
    deviceChanged = s.deviceChanged;
    storedVersion = s.storedVersion;
    target = s.target;
    programFiles = s.programFiles;
    serviceBrokerPath = s.serviceBrokerPath;
    gpibDriverPath = s.gpibDriverPath;

    if (QRadioButton *device = deviceButton(*this, s.device); device && !device->isChecked()) {
        // The state already holds what the handlers made of the change.
        const QSignalBlocker kva(kvabutt), kva66(kva66butt), kvb(kvbbutt);
        device->setChecked(true);
    }
    kvbCheck->setCurrentIndex(s.kvbVariant);
    kvabutt->setEnabled(s.kvaEnabled);
    kva66butt->setEnabled(s.kva66Enabled);
    kvbbutt->setEnabled(s.kvbEnabled);
    kvbCheck->setEnabled(s.kvbVariantEnabled);
    lxibutt->setChecked(s.lxiChecked);
    lxibutt->setEnabled(s.lxiEnabled);

    optionsbutt->setEnabled(s.optionsEnabled);
    optionsbutt->setVisible(s.optionsShown);
    cancelbutt->setVisible(s.cancelShown);
    stickbutt->setVisible(s.stickShown);

    if (s.frameworkChecked)
        frameworkButton(*this, *s.frameworkChecked)->setChecked(true);
    if (s.hostChecked)
        hostButton(*this, *s.hostChecked)->setChecked(true);
    if (s.hostButtonsEnabled)
        for (QWidget *button : {qmb6butt, qmb7butt, qmb9butt, qmb11butt, pnxbutt, simulbutt})
            button->setEnabled(true);
    if (s.windowsVersionText)
        winLabel->setText(*s.windowsVersionText);
}

// Signals are not blocked here, unlike in showState(), so slots connected to the button run as if
// the user had clicked it. A negative kvbVariant leaves the combo box alone.
void CToolDialog::checkDevice(const Device &device)
{
    deviceButton(*this, buttonOf(device))->setChecked(true);
    if (device.kvbVariant >= 0)
        kvbCheck->setCurrentIndex(device.kvbVariant);
}

// The first entry of Hosts that has option set and whose button is checked wins, so the order of
// Hosts matters where two codes share a button.
Host::Code CToolDialog::chosenHost() const
{
    // simulbutt itself is not consulted.
    for (const HostModel &host : Hosts)
        if (host.option && hostButton(*this, host.code)->isChecked())
            return host.code;
    return Host::SimulationPc;
}
