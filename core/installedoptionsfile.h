#pragma once

namespace core {

// The installed-options file of the analyzer and the master file it is made from.
namespace InstalledOptions {
inline const char *const Path = "c:\\KVA\\Config\\installedOptions.txt";
inline const char *const MasterPath = "c:\\KVA\\Config\\installedOptions.tx_";
} // namespace InstalledOptions

} // namespace core
