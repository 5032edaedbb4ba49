#pragma once

#include "core/devices.h"
#include "core/toolstate.h"

// What the dialog does when a device radio button is checked or unchecked: LXI, which every
// device but the KVA needs, is switched on with it, and locked while KVB is chosen; kvbCheck
// is open only with KVB. Every change counts as the user's device change.
void deviceToggled(ToolState &state, DeviceButton button, bool on);

// Checks the device's radio button as the form does: when another one was checked it reports
// itself unchecked first, then the device's reports itself checked (nothing is reported when it
// was checked already); then a KVB's variant is set.
void checkDevice(ToolState &state, const Device &device);

// The radio button that chooses the device.
DeviceButton buttonOf(const Device &device);

// kvabutt, kva66butt, kvbbutt, kvbCheck and lxibutt together.
void setDeviceWidgetsEnabled(ToolState &state, bool enabled);
