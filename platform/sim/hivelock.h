#pragma once

// The lock beside a hive file through which the programs on one simulated host take turns.

#include <string>

namespace sim {

// An exclusive lock on the regular file at path, taken within a time limit. The system lets it
// go when its holder ends, however that happens, so a lock file a killed program left is no
// lock held. Nothing at path is ever waited on: a named pipe, a device, a folder or a link
// there is refused at once.
class HiveLock
{
public:
    HiveLock(const std::string &path, int waitMilliseconds);
    // Removes the lock file, then lets the lock go.
    ~HiveLock();
    HiveLock(const HiveLock &) = delete;
    HiveLock &operator=(const HiveLock &) = delete;

    bool isHeld() const { return file >= 0; }
    // Why the lock could not be taken, in words.
    const std::string &failure() const { return reason; }
    // True when it could not be taken for want of the right to make or open the lock file.
    bool isDenied() const { return denied; }

private:
    std::string path;
    int file = -1;
    std::string reason;
    bool denied = false;
};

} // namespace sim
