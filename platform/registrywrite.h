#pragma once

// Why a key of the configuration did not take what the registry editor was given: regedit tells
// nothing of it, so the host is asked itself.

#include "platform/result.h"

#include <string>

namespace platform {

// Whether values can be set under the key below HKEY_LOCAL_MACHINE and read back as this tool
// reads them, or the key is not there; the failure says why not in the system's words (its access
// list denies it, or denies full access; the hive is read-only).
Result<> machineKeyWritable(const std::wstring &key);

} // namespace platform
