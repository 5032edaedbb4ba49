#pragma once

// Why a key of the configuration did not take what the registry editor was given: regedit tells
// nothing of it, so the host is asked itself.

#include <optional>
#include <string>

namespace host {

// Why values cannot be set under the key below HKEY_LOCAL_MACHINE and read back as this tool reads
// them, in the system's words (its access list denies it, or denies full access; the hive is
// read-only); nullopt when they can, or the key is not there.
std::optional<std::string> machineKeyWriteProblem(const std::wstring &key);

} // namespace host
