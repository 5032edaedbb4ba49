#pragma once

#include "core/devices.h"
#include "core/hosts.h"
#include "core/windowsversion.h"

namespace core {

// The configuration a commit records, resolved from the dialog's choices and the probes.
struct Configuration
{
    const Device *device;      // the chosen device; nullptr records "XXX" (only a simulation PC allows it)
    int deviceType;            // row whose order number is recorded: the chosen device, else the last one chosen
    Host::Code hostType;       // host code after the commit resolved it
    bool hostNamed;            // known before the commit; a re-probed host is recorded without its name
    WindowsVersion winVersion; // as probed
    bool lxiEnabled;           // LXI support, always on for a device that forces it
};

} // namespace core
