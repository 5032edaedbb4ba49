#pragma once

// The lock beside a hive file through which the programs on one simulated host take turns.

#include "platform/result.h"

#include <string>
#include <utility>

namespace sim {

// An exclusive lock on the regular file at path, taken within a time limit. The system lets it
// go when its holder ends, however that happens, so a lock file a killed program left is no
// lock held. Nothing at path is ever waited on: a named pipe, a device, a folder or a link
// there is refused at once.
class HiveLock
{
public:
    // Takes the lock. It fails as Denied for want of the right to make or open the lock file.
    static Result<HiveLock> take(const std::string &path, int waitMilliseconds);
    HiveLock(HiveLock &&other) noexcept : path(std::move(other.path)), file(std::exchange(other.file, -1)) {}
    HiveLock &operator=(HiveLock &&) = delete;
    // Removes the lock file, then lets the lock go.
    ~HiveLock();

private:
    HiveLock(std::string path, int file) : path(std::move(path)), file(file) {}

    std::string path;
    int file = -1; // -1 once moved from
};

} // namespace sim
