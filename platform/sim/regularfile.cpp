// The one way this backend opens a file from outside for reading: a regular file only, and
// without ever waiting on what has been put in its place.

#include "platform/host.h"
#include "platform/sim/systemfailure.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

Result<int> openRegularFile(const std::string &path)
{
    // O_NONBLOCK: the open of a FIFO waits for a writer without it. O_NOCTTY: a terminal put
    // there does not become this process's own.
    const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0) {
        const int why = errno;
        Failure failure = sim::systemFailure(why);
        if (why == ENOENT)
            failure.reason = "it is not there any more";
        // What the entry itself is, as the failure is told: nothing this user can see, or a
        // link that leads nowhere (to nothing, or round in a circle).
        struct stat entry;
        if (lstat(path.c_str(), &entry) != 0)
            failure.kind = Failure::Kind::NotThere;
        else if (S_ISLNK(entry.st_mode) && (why == ENOENT || why == ELOOP))
            failure.kind = Failure::Kind::Link;
        return failure;
    }
    struct stat status;
    const bool told = fstat(file, &status) == 0;
    if (!told || !S_ISREG(status.st_mode)) {
        const Failure failure = told ? Failure{"it is not a file", Failure::Kind::WrongType}
                                     : sim::systemFailure(errno);
        close(file);
        return failure;
    }
    // A regular file's reads never wait anyway; the flag goes, so that none reports EAGAIN.
    fcntl(file, F_SETFL, fcntl(file, F_GETFL) & ~O_NONBLOCK);
    return file;
}

} // namespace platform
