#include "platform/sim/hivelock.h"
#include "platform/sim/systemfailure.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace sim {
namespace {

// How long a lock held by another is left before it is tried again.
constexpr std::chrono::milliseconds RetryPause(10);

} // namespace

Result<HiveLock> HiveLock::take(const std::string &path, int waitMilliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
    for (;;) {
        // Opened without waiting (a pipe would wait for a writer) and never through a link.
        const int opened = open(path.c_str(), O_RDONLY | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (opened < 0)
            return errno == ELOOP ? Failure{"it is a link", Failure::Kind::Link} : systemFailure(errno);
        struct stat locked, there;
        if (fstat(opened, &locked) != 0 || !S_ISREG(locked.st_mode)) {
            close(opened);
            return Failure{"it is not a file", Failure::Kind::WrongType};
        }
        if (flock(opened, LOCK_EX | LOCK_NB) == 0) {
            // The holder before removed the file it held: a lock on that one guards nothing.
            if (lstat(path.c_str(), &there) == 0 && there.st_dev == locked.st_dev && there.st_ino == locked.st_ino)
                return HiveLock(path, opened);
        } else if (errno != EWOULDBLOCK) {
            const Failure failure = systemFailure(errno);
            close(opened);
            return failure;
        }
        close(opened);
        if (std::chrono::steady_clock::now() >= deadline)
            return Failure{"another program held it for " + std::to_string(waitMilliseconds / 1000) + " s"};
        std::this_thread::sleep_for(RetryPause);
    }
}

HiveLock::~HiveLock()
{
    if (file < 0)
        return;
    // Removed while it is held, so that the next holder takes a file of its own.
    unlink(path.c_str());
    close(file);
}

} // namespace sim
