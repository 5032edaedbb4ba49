#pragma once

#include "core/hosts.h"
#include "core/windowsversion.h"

namespace core {

// The host computer: by its nominal processor clock, failing that by the model line of the OEM
// information file in the system folder.
Host::Code probeHost();

// Windows 7 or an older Windows, by the version the registry records.
WindowsVersion probeWindows();

} // namespace core
