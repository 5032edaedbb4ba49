// Keeping the device choice consistent.

#include "core/devicechoice.h"

namespace core {

void deviceToggled(ToolViewModel &state, DeviceButton button, bool on)
{
    if (on && button == DeviceButton::Kva)
        state.lxiChecked = false;
    if (on && (button == DeviceButton::Kva66 || button == DeviceButton::Kvb))
        state.lxiChecked = true;
    if (button == DeviceButton::Kvb) {
        // Every KVB variant needs LXI, so the switch is locked while KVB is chosen.
        state.kvbVariantEnabled = on;
        state.lxiEnabled = !on;
    }
    state.deviceChanged = true;
}

DeviceButton buttonOf(const Device &device)
{
    switch (deviceTypeOf(device)) {
    case DeviceType::Kva: return DeviceButton::Kva;
    case DeviceType::Kva66: return DeviceButton::Kva66;
    default: return DeviceButton::Kvb;
    }
}

void checkDevice(ToolViewModel &state, const Device &device)
{
    const DeviceButton button = buttonOf(device);
    if (state.device != button) {
        const DeviceButton before = state.device;
        state.device = button;
        if (before != DeviceButton::None)
            deviceToggled(state, before, false);
        deviceToggled(state, button, true);
    }
    if (device.kvbVariant >= 0)
        state.kvbVariant = device.kvbVariant;
}

void setDeviceChoiceEnabled(ToolViewModel &state, bool enabled)
{
    state.kvaEnabled = state.kva66Enabled = state.kvbEnabled = state.kvbVariantEnabled = state.lxiEnabled = enabled;
}

} // namespace core
