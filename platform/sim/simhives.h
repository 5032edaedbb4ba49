#pragma once

// The hive files of the simulated host: <root>/registry/<ROOT NAME>.reg.

#include "regedit4.h"

#include <optional>
#include <string>

namespace sim {

// The whole content of a local file; nullopt when it cannot be opened or read, or is no
// regular file (a pipe or a device would never end, or never begin).
std::optional<std::string> readWholeFile(const std::string &path);

// The host root folder (KVX_HOST_ROOT, or the per-user default, created on first use).
std::string hostRoot();
// Why the host root cannot be used, as a message for the user; nullopt when it can. A
// KVX_HOST_ROOT that names no folder is an error, never a new empty PC.
std::optional<std::string> hostRootProblem();

struct LoadedHive
{
    regedit4::Hive hive;
    // False when the file exists but cannot be read: its keys cannot be opened.
    bool readable = true;
    // False when the file is readable but is no REGEDIT4 text: it reads as empty, and an
    // import leaves it alone rather than replace what it cannot understand.
    bool replaceable = true;
};

LoadedHive loadHive(const std::string &rootName);

// Replaces the hive file atomically: a new file is written, flushed and renamed over the
// old one, so a failure leaves the old hive whole.
bool saveHive(const std::string &rootName, const regedit4::Hive &hive);

} // namespace sim
