#pragma once

#include "platform/host.h"

namespace core {

// The installed-options file of the analyzer and the master file it is made from.
namespace InstalledOptions {
inline const platform::WindowsPath Path{"c:\\KVA\\Config\\installedOptions.txt"};
inline const platform::WindowsPath MasterPath{"c:\\KVA\\Config\\installedOptions.tx_"};
} // namespace InstalledOptions

} // namespace core
