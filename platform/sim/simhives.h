#pragma once

// The hive files of the simulated host: <root>/registry/<ROOT NAME>.reg.

#include "platform/result.h"
#include "platform/sim/regedit4.h"

#include <optional>
#include <string>
#include <vector>

namespace sim {

// The whole content of a local file; a Failure when it cannot be opened or read, or is no
// regular file (a pipe or a device would never end, or never begin).
Result<std::string> readWholeFile(const std::string &path);
// The same of a regular file opened for reading, which is closed here.
Result<std::string> readWholeFile(int fileDescriptor);

// The host root folder (KVX_HOST_ROOT, or the per-user default, created on first use).
std::string hostRoot();
// Whether the host root can be used; the failure is a message for the user. A KVX_HOST_ROOT
// that names no folder is an error, never a new empty PC.
Result<> hostRootUsable();

// The hive as the program reads it; the failure of its file when that exists but cannot be
// read (its keys cannot be opened). A missing file, or one that is no REGEDIT4 text, is an empty hive.
Result<regedit4::Hive> loadHive(const std::string &rootName);

// Applies operations to a hive file as regedit applies them, keeping every line they do not
// name. Programs on one host take turns (a lock file beside the hive), so none loses
// another's update. The file is replaced atomically: a new file is written, flushed and
// renamed over the old one, so a failure leaves the old hive whole. A file that cannot be
// read or is no REGEDIT4 text is left alone. LeftAlone where regedit too would keep it to
// itself (a hive that cannot be read or written, a lock denied for want of the right to write
// there: the read-back tells those); a Failure names a lock that could not be had otherwise,
// which is told on stderr as well.
enum class HiveUpdate { Updated, LeftAlone };
Result<HiveUpdate> updateHive(const std::string &rootName, const std::vector<regedit4::Operation> &operations);

} // namespace sim
