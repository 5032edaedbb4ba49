// The one place that knows which widget shows which device, host and LXI choice.

#include "tool/CToolDialog.h"

namespace {

QRadioButton *deviceButton(const Ui_CToolBase &form, const Device &device)
{
    switch (deviceTypeOf(device)) {
    case DeviceType::Kva: return form.kvabutt;
    case DeviceType::Kva66: return form.kva66butt;
    default: return form.kvbbutt;
    }
}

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

} // namespace

Configuration CToolDialog::chosenConfiguration() const
{
    const int kvb = DeviceType::Kvb02 + qBound(0, kvbCheck->currentIndex(), 2);
    const Device *device = kvabutt->isChecked()     ? &Devices[DeviceType::Kva]
                           : kva66butt->isChecked() ? &Devices[DeviceType::Kva66]
                           : kvbbutt->isChecked()   ? &Devices[kvb]
                                                    : nullptr;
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

void CToolDialog::checkDevice(const Device &device)
{
    deviceButton(*this, device)->setChecked(true);
    if (device.kvbVariant >= 0)
        kvbCheck->setCurrentIndex(device.kvbVariant);
}

int CToolDialog::chosenHost() const
{
    // A QMB6 chosen by hand is one without the TNT488 driver; simulbutt itself is not consulted.
    for (const int host : {Host::Qmb6, Host::Qmb7, Host::Qmb9, Host::Qmb11, Host::Pnx})
        if (hostButton(*this, host)->isChecked())
            return host;
    return Host::SimulationPc;
}

void CToolDialog::checkHost(int host)
{
    hostButton(*this, host)->setChecked(true);
}
