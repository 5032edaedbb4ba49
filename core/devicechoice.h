#pragma once

#include "core/devices.h"
#include "core/toolviewmodel.h"

namespace core {

// What the dialog does when a device is chosen or unchosen: LXI, which every device but the KVA
// needs, is switched on with it, and locked while KVB is chosen; the KVB variant is open only
// with KVB. Every change counts as the user's device change.
void deviceToggled(ToolViewModel &state, DeviceButton button, bool on);

// Chooses the device as the form's radio buttons do: when another one was chosen it reports
// itself unchosen first, then the device reports itself chosen (nothing is reported when it was
// chosen already); then a KVB's variant is set.
void checkDevice(ToolViewModel &state, const Device &device);

// The choice that shows the device.
DeviceButton buttonOf(const Device &device);

// The three devices, the KVB variant and LXI support made selectable or not, together.
void setDeviceChoiceEnabled(ToolViewModel &state, bool enabled);

} // namespace core
